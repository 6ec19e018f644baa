/*
 * Takes a report from its parameters tab to its result tab, holding the built text in m_html and
 * the progress in m_nBuildState. _OnBuild is the centre: from state 0 it applies the parameters,
 * lets the dialog write the report and shows it; from any other state it only returns to the
 * parameters. The dialog reaches the view through its parent windows and resets the state when a
 * parameter changes. Export forces a new build through the same path before it writes a file, and
 * a new window receives the settings but no built report.
 */
#include "pelmarlib/html/CReport.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/html/CRepDoc.h"
#include "pelmarlib/html/ReportClone.h"
#include "pelmarlib/html/ReportExport.h"
#include "pelmarlib/resources/ReportDialogs.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/base/except/Exception.h"

namespace {

// Without an application object the source text itself is the answer.
LPCWSTR Tr(LPCWSTR text, LPCWSTR key) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(text, key) : text;
}

// The template is loaded for each call and gone on return; the section leaves by value, so callers
// can fill its placeholders freely.
CxString PagesSection(LPCTSTR pszName) {
    CHTMLTemplate tpl;
    LoadReportPagesTemplate(tpl);
    return tpl.GetTemplate(pszName);
}

} // namespace

IMPLEMENT_DYNCREATE(CReportDoc, CxDocument)

// ---- CReport_Dialog

IMPLEMENT_DYNAMIC(CReport_Dialog, CxDialog)

CReport_Dialog::CReport_Dialog(UINT nIDTemplate) : CxDialog(nIDTemplate) {}

// Null while the dialog has no window or no CReport lies above it, so callers must check the
// answer.
CReport* CReport_Dialog::GetReport() {
    CWnd* pParent = m_hWnd != nullptr ? GetParent() : nullptr;
    return dynamic_cast<CReport*>(GetParentWindow(pParent, RUNTIME_CLASS(CReport)));
}

void CReport_Dialog::SetProgessMessage(LPCTSTR pszText) {
    if (CReport* pReport = GetReport())
        pReport->SetProgessMessage(pszText);
}

// UpdateHTML ends in state 1, so a text set this way counts as a built report.
void CReport_Dialog::SetHTML(LPCTSTR pszText) {
    if (CReport* pReport = GetReport()) {
        pReport->m_html.Empty();
        pReport->m_html.Append(pszText);
        pReport->UpdateHTML();
    }
}

// pszError is plain text and gets escaped; pszBody is markup and goes in as it stands, so its
// writer escapes any plain text in it. A null body leaves its place empty.
CString CReport_Dialog::ErrorBox(LPCTSTR pszBody, LPCTSTR pszError) {
    CxString box = PagesSection(u"ERROR");
    const CString error = SafeHTML(CString(pszError));
    box.StrTr(u"%ERRTITLE%", Tr(u"Ошибка", u"CReport_Dialog::RepFatalMessage"), u"%ERROR%", error.GetString(),
              u"%BODY%", pszBody != nullptr ? pszBody : u"", nullptr);
    return box;
}

void CReport_Dialog::RepFatalMessage(LPCTSTR pszBody, LPCTSTR pszError) {
    // The box alone: the result page and the export put it into their page once.
    SetHTML(ErrorBox(pszBody, pszError));
    // Control does not come back to the caller. _OnBuild and ReloadHTML catch only CString, so
    // this exception passes them, their closing UpdateHTML is skipped and the box just shown
    // stays. An export under way ends here as well, before any file is written.
    AfxThrowUserException();
}

void CReport_Dialog::OnModify(int bModified, int bChanged) {
    CxDialog::OnModify(bModified, bChanged);
    if (!bModified || !bChanged)
        return;
    // The shown result no longer matches the parameters. The notice takes its place, and state 0
    // drops the text and makes the next press of the button build instead of going back to the
    // parameters.
    if (CReport* pReport = GetReport()) {
        pReport->m_genDlg.SetMessage(
            Tr(u"Некоторые параметры отчета были изменены, нажмите кнопку «Формировать»",
               u"msgReportSomeParametersChanged"));
        pReport->SetBuildState(0);
    }
}

// ---- CReport_GenDlg

IMPLEMENT_DYNAMIC(CReport_GenDlg, CxDialog)

CReport_GenDlg::CReport_GenDlg() : CxDialog(IDD_REPORT_RESULT) {}

void CReport_GenDlg::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX(pDX, IDC_REPORT_RESULT_HTML, m_htmlCtrl);
    // Each loading exchange puts the prompt back, so UpdateData(FALSE) on this dialog replaces a
    // shown report.
    if (!pDX->m_bSaveAndValidate)
        SetMessage(Tr(u"Задайте параметры отчета на предыдущей закладке и нажмите кнопку «Формировать»",
                      u"msgSetReportParametersAndPressBuild"));
}

void CReport_GenDlg::OnFloatingInit(UINT nFlag) {
    CxDialog::OnFloatingInit(nFlag);
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPORT_RESULT_HTML, 15));
}

void CReport_GenDlg::SetMessage(LPCTSTR pszText) {
    // Escaping comes first: done after the line breaks, it would turn the inserted tags into
    // visible text. "A\nB" ends up as "A<br>B". The notice goes straight to the control and leaves
    // the report's m_html alone.
    CString text = SafeHTML(CString(pszText));
    text.Replace(u"\n", u"<br>");
    CString page = u"<html><head><meta http-equiv='content-type' content='text/html; charset=utf-8'>"
                   u"<title>-</title></head><body><table style='height:100%;width:100%;"
                   u"font-family:Calibri,Tahoma,Arial'><tr><td align='center' valign='middle'>";
    page += text;
    page += u"</td></tr></table></body></HTML>";
    m_htmlCtrl.SetHTML(page);
}

// ---- CReport

IMPLEMENT_DYNAMIC(CReport, CxFormView)

BEGIN_MESSAGE_MAP(CReport, CxFormView)
ON_COMMAND(IDC_REPORT_BUILD, &CReport::OnBuild)
ON_COMMAND(IDC_REPORT_NEWWINDOW, &CReport::OnBnClickedBuildNew)
ON_COMMAND(ID_EXPORT_TO_EXCEL, &CReport::OnExportToExcel)
END_MESSAGE_MAP()

CReport::CReport() : CxFormView(IDD_REPORT) {}

void CReport::OnCloned(CReport*) {
    // The copy has the source's parameters but no report yet, so it starts ready to build.
    SetBuildState(0);
}

void CReport::OnFloatingInit(UINT nFlag) {
    CxFormView::OnFloatingInit(nFlag);
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPORT_BUILD, 10));
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPORT_NEWWINDOW, 10));
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPORT_TABS, 15));
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPORT_PROGRESS, 14));
}

void CReport::DoDataExchange(CDataExchange* pDX) {
    CxFormView::DoDataExchange(pDX);
    // The form itself never counts as modified; only its dialog does.
    DisableModify();
    if (DDX(pDX, IDC_REPORT_TABS, m_tabs)) {
        CReport_Dialog* pDialog = GetReportDialog();
        // The order of the tabs is fixed: _OnBuild selects them by index, 0 for the parameters and
        // 1 for the result.
        m_tabs.AddTab(Tr(u"Параметры отчета", u"msgRepSettings"), pDialog, 0, IDI_REPORT_PARAMETERS, 1);
        m_tabs.AddTab(Tr(u"Отчет", u"msgReport"), &m_genDlg, 0, IDI_REPORT_RESULT, 1);
        if (m_pDocument != nullptr && pDialog != nullptr)
            m_pDocument->SetTitle(pDialog->GetReportTitle());
    }
}

int CReport::OnProcessURL(LPCWSTR pszURL) {
    CReport_Dialog* pDialog = GetReportDialog();
    return pDialog != nullptr ? pDialog->OnProcessURL(pszURL) : 0;
}

void CReport::SetProgessMessage(LPCTSTR pszText) {
    if (CWnd* pText = GetDlgItem(IDC_REPORT_PROGRESS)) {
        pText->SetWindowText(pszText);
        // Painted at once, because a build keeps the thread busy and a normal repaint would wait
        // until it ends.
        pText->UpdateWindow();
    }
}

void CReport::SetBuildState(int nState) {
    m_handOff.Forget(); // the page that said the file was handed off goes
    m_nBuildState = nState;
    // Going to 0 loses the built text, so anything that still needs m_html must read it first.
    // Other states keep it.
    if (nState == 0)
        m_html.Empty();
    if (CWnd* pButton = GetDlgItem(IDC_REPORT_BUILD))
        pButton->SetWindowText(nState == 0 ? Tr(u"Формировать", u"msgGenerate")
                                           : Tr(u"Изменить", u"msgChange"));
}

void CReport::UpdateHTML() {
    SetProgessMessage(Tr(u"Загружается...", u"msgLoading"));
    const CString html = m_html.GetString();
    // A text containing exactly "<HTML>" is a complete page and is shown unchanged; anything else,
    // such as an error box, is a fragment and goes into the BODY section. The search is
    // case-sensitive. m_html itself stays unwrapped, which lets the export use its own frame.
    if (html.Find(u"<HTML>") >= 0) {
        GetHTMLCtrl()->SetHTML(html);
    } else {
        CxString page = PagesSection(u"BODY");
        page.ReplaceEx(u"%BODY%", html);
        GetHTMLCtrl()->SetHTML(page);
    }
    SetProgessMessage(Tr(u"Готово", u"msgDone"));
    SetBuildState(1);
}

void CReport::BuildHTML() {
    // From a built state OnBuild would only switch back to the parameters.
    SetBuildState(0);
    OnBuild();
}

void CReport::OnBuild() {
    BHTMLPARAM param = bhpShow;
    _OnBuild(param);
}

// param works both ways: the caller says what the build is for, and after BuildReport it tells
// whether m_html holds a page or a workbook.
void CReport::_OnBuild(BHTMLPARAM& param) {
    CReport_Dialog* pDialog = GetReportDialog();
    if (m_nBuildState != 0) {
        SetBuildState(0);
        m_tabs.SetCurSel(0);
        return;
    }
    // Leaves the state at 0, by which OnExportToExcel knows that nothing was built.
    if (pDialog == nullptr || !pDialog->Apply())
        return;
    SetProgessMessage(Tr(u"Подготовка...", u"msgPreparing"));
    pDialog->SetModify(0);
    // A title can name a parameter (the counting mode): the window shows the one being built.
    if (m_pDocument != nullptr)
        m_pDocument->SetTitle(pDialog->GetReportTitle());
    // Selected before the build because a tab's page is made on first selection, and the result
    // needs its HTML control.
    m_tabs.SetCurSel(1);
    m_html.Empty();
    try {
        pDialog->BuildReport(m_html, param);
    } catch (const CString& text) {
        // A thrown CString becomes the report itself, in place of whatever was written before it.
        // A thrown LPCWSTR passes through to the caller.
        m_html.Empty();
        m_html.Append(text);
    }
    if (param == bhpSpreadsheet) {
        // The workbook goes to the spreadsheet program; the shown page stays, and so must the state.
        SetProgessMessage(Tr(u"Готово", u"msgDone"));
        SetBuildState(1);
    } else {
        UpdateHTML();
    }
}

// Builds again without Apply, without the state check and without changing tabs, so the dialog's
// present values are used. With no dialog an empty report is shown.
void CReport::ReloadHTML() {
    CReport_Dialog* pDialog = GetReportDialog();
    m_html.Empty();
    if (pDialog != nullptr) {
        BHTMLPARAM param = bhpShow;
        try {
            pDialog->BuildReport(m_html, param);
        } catch (const CString& text) {
            m_html.Empty();
            m_html.Append(text);
        }
    }
    UpdateHTML();
}

void CReport::CloneWindow(CWnd* pSource, CWnd* pTarget) {
    CloneReportWindow(pSource, pTarget);
}

void CReport::OnBnClickedBuildNew() {
    // Brings the typed values into the members before they are copied; input that fails validation
    // opens no window.
    if (g_pThisAPP == nullptr || !UpdateData(TRUE))
        return;
    // The runtime class makes the new window the same derived report as this one.
    CDocument* pDoc = g_pThisAPP->OpenDocument(NextReportWindowString(), GetRuntimeClass(), nullptr);
    CReport* pNew = nullptr;
    for (POSITION pos = pDoc != nullptr ? pDoc->GetFirstViewPosition() : nullptr; pos != nullptr && !pNew;)
        pNew = dynamic_cast<CReport*>(pDoc->GetNextView(pos));
    if (pNew == nullptr) {
        g_pThisAPP->AddErrorMessage(Tr(u"Ошибка создания нового окна", u"CReport::OnBnClickedBuildNew"));
        return;
    }
    CloneWindow(this, pNew);
    CReport_Dialog* pFrom = GetReportDialog();
    CReport_Dialog* pTo = pNew->GetReportDialog();
    // The copy's pages are made on first selection; its parameters page must exist to take values.
    if (pTo != nullptr && pTo->m_hWnd == nullptr)
        pNew->m_tabs.CreateTabWindow(pNew->m_tabs.FindTab(pTo));
    if (pFrom != nullptr && pTo != nullptr)
        CloneWindow(pFrom, pTo);
    // Comes last so that an override finds the copied values in place.
    pNew->OnCloned(this);
}

void CReport::OnExportToExcel() {
    try {
        // Without this a report already built would make _OnBuild return to the parameters instead
        // of building.
        SetBuildState(0);
        BHTMLPARAM param = bhpExport;
        _OnBuild(param);
        if (m_nBuildState == 0)
            return;
        // The dialog chose to write a workbook, so the text goes out as xml with no page frame
        // around it.
        if (param == bhpSpreadsheet) {
            const CString path = WriteReportExportFile(u"rep", u"xml", m_html.GetString());
            if (!path.IsEmpty())
                OpenReportExportFile(path);
            m_html.Empty();
            return;
        }
        // Every placeholder of the page is filled: a file opened elsewhere shows no template marks.
        CHTMLTemplate frame(5558);
        CxString page = frame.GetTemplate(u"HTML");
        CReport_Dialog* pDialog = GetReportDialog();
        const CString title = SafeHTML(pDialog != nullptr ? pDialog->GetReportTitle() : CString());
        const CString body = m_html.GetString();
        page.StrTr(u"%BODY%", body.GetString(), u"%TITLE%", title.GetString(), u"%STYLE%",
                   frame.GetTemplate(u"STYLE").GetString(), nullptr);
        const CString path = WriteReportExportFile(u"rep", u"html", page);
        // Only a report the spreadsheet program got is said to be there; otherwise the page keeps
        // the report and the collected message tells what failed.
        if (!path.IsEmpty() && OpenReportExportFile(path)) {
            // Read before SetMessage replaces the page; afterwards the control would answer with
            // the notice and there would be no report to bring back.
            const CString report = GetHTMLCtrl()->GetLastHTML();
            m_genDlg.SetMessage(
                Tr(u"Отчет переформирован и передан в MS Excel.\nПредупреждение о конфиденциальности: "
                   u"некоторые данные были сохранены во временной директории программы. При выходе, "
                   u"программа постарается удалить их, однако это не гарантировано",
                   u"msgReportExportedToExcel"));
            // The desktop may give up on the file later (its box says so): the report comes back.
            m_handOff.Watch(path, [this, report](const CString&) { GetHTMLCtrl()->SetHTML(report); });
        }
        // The state stays 1 although the text is gone, so the next press of the build button leads
        // back to the parameters.
        m_html.Empty();
    } catch (LPCWSTR pszError) {
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(pszError);
    }
}
