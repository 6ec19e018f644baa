/*
 * Produces report text in a document and shows it in the HTML control of a form view. The view
 * asks the document for the page, the document fills m_html through OnInitHTML and keeps it until
 * cleared, and progress pages travel the other way, from document to view. On the view side a
 * build state ties together the build button, the pop-up parameter area and the displayed page.
 * Export uses the same m_html, as XML where the report supplies it and as HTML otherwise. The
 * pre-initialised pair at the end serves a report whose title and HTML are handed in ready-made.
 */
#include "pelmarlib/html/CRepDoc.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/Yell.h"
#include "pelmarlib/app/CxMDIFrameWnd.h"
#include "pelmarlib/html/ReportClone.h"
#include "pelmarlib/html/ReportExport.h"
#include "pelmarlib/resources/ReportDialogs.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/base/res/Resource.h"
#include "platform/base/string/CodePage.h"

// ---- CProgressStateClass

void CProgressStateClass::RegisterError(LPCTSTR pszText) {
    // Without an application object the error text is dropped.
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(pszText);
}

// The result is an untyped pointer to this subobject, so the caller must cast it back to
// CProgressStateClass and to no other class.
void* CProgressStateClass::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idCProgressStateClass)
        return this;
    return CBaseClass::GetBaseClass(nID, pszName);
}

// ---- the library's progress and error pages

void LoadReportPagesTemplate(CHTMLTemplate& tpl) {
    // A template that already has an ERROR section is used as it stands; the rest of the function
    // only supplies that section when it is absent.
    tpl.LoadTemplate(6492);
    if (!tpl.GetTemplate(u"ERROR").IsEmpty())
        return;
    // The library's own resource, past a program's replacement of the same id.
    HMODULE hLib = GetModuleHandle(u"pelmarlib");
    // Each lookup step passes a null on, so a failure anywhere ends at the bytes check and leaves
    // tpl as first loaded.
    HRSRC hInfo = hLib != nullptr ? FindResource(hLib, MAKEINTRESOURCE(6492), RT_HTML) : nullptr;
    HGLOBAL hData = hInfo != nullptr ? LoadResource(hLib, hInfo) : nullptr;
    const char* bytes = hData != nullptr ? static_cast<const char*>(LockResource(hData)) : nullptr;
    if (bytes == nullptr)
        return;
    // The length comes from the resource size, because resource data need not end with a zero.
    std::u16string text = Utf8ToUtf16(std::string_view(bytes, SizeofResource(hLib, hInfo)));
    // Text from the first {--} marker onward is cut off before parsing.
    const size_t cut = text.find(u"{--}");
    if (cut != std::u16string::npos)
        text.erase(cut);
    // Parsed into a separate template so that only ERROR is copied over and the program's other
    // sections stay in force.
    CHTMLTemplate own;
    own.LoadFromString(CString(std::move(text)));
    tpl.SetTemplate(u"ERROR", own.GetTemplate(u"ERROR"), 1);
}

namespace {

// Falls back to the untranslated text when there is no application object, so callers always have
// something to display.
LPCWSTR Tr(LPCWSTR text, LPCWSTR key) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(text, key) : text;
}

} // namespace

// ---- CRepDoc

IMPLEMENT_DYNCREATE(CRepDoc, CxFormDocument)

CRepDoc::CRepDoc() = default;

// Null when there is no view or when it is not a CRepView; callers must check.
CRepView* CRepDoc::GetView() const {
    return dynamic_cast<CRepView*>(CxDocument::GetView());
}

// Calls OnInitHTML only while m_html is empty, so a second call returns the kept text. To force a
// rebuild, clear the document first, as CRepView::OnBuild does. The view is left showing the
// loading page, and the caller puts the returned report in its place.
CString CRepDoc::GetHTML() {
    if (m_html.IsEmpty())
        OnInitHTML(m_html);
    CxString loading =
        g_pThisAPP != nullptr
            ? g_pThisAPP->TranslateStringEx(u"Загрузка отчета: <b>{title}</b>", u"CRepDoc::GetHTML")
            : CxString(u"Загрузка отчета: <b>{title}</b>");
    // The title is data and is escaped here, because the message around it is markup and goes on
    // with bEscape 0.
    loading.ReplaceEx(u"{title}", SafeHTML(GetReportTitle()));
    SetProgessMessage(loading, 0);
    return CString(m_html.GetString());
}

void CRepDoc::SetProgessMessage(LPCTSTR pszText, int bEscape) {
    const CString page = MakeProgressPage(pszText, bEscape);
    if (CRepView* pView = GetView()) {
        pView->SetHTML(page);
        Yell(nullptr, 1);
    }
}

// Draws a row of five cells with one selected and moves the selection at each call: with m_nStep
// at 7, 7 % 5 selects the cell at index 2, and the next call selects index 3.
CString CRepDoc::MakeProgressPage(LPCTSTR pszText, int bEscape) {
    CHTMLTemplate tpl;
    LoadReportPagesTemplate(tpl);
    CString cells;
    for (int i = 0; i < 5; ++i)
        cells += tpl.GetTemplate(i == m_nStep % 5 ? u"PROGRESS.ITEM.SEL" : u"PROGRESS.ITEM");
    ++m_nStep;
    // With bEscape 0 the text enters the page as markup, so the caller must have escaped any data
    // in it.
    const CString body = bEscape ? SafeHTML(CString(pszText)) : CString(pszText);
    CxString page = tpl.GetTemplate(u"PROGRESS");
    // StrTr takes marker and value pairs up to the closing nullptr. The values are raw pointers,
    // so cells and body must outlive the call.
    page.StrTr(u"%PROGRESS%", cells.GetString(), u"%BODY%", body.GetString(), nullptr);
    return page;
}

// Hands a true condition back unchanged, so it can wrap a test inside report code. On failure it
// appends an error box to m_html and returns 0; text already collected stays in front of the box.
int CRepDoc::RepCheckTrue(int bCondition, LPCTSTR pszText, LPCTSTR pszError) {
    if (bCondition)
        return bCondition;
    CHTMLTemplate tpl;
    LoadReportPagesTemplate(tpl);
    CxString box = tpl.GetTemplate(u"ERROR");
    const CString text = SafeHTML(CString(pszText));
    const CString error = SafeHTML(CString(pszError));
    box.StrTr(u"%BODY%", text.GetString(), u"%ERROR%", error.GetString(), u"%ERRTITLE%",
              Tr(u"Ошибка", u"CRepDoc::RepCheckTrue"), nullptr);
    m_html.Append(box);
    return 0;
}

// ---- CRepView

IMPLEMENT_DYNAMIC(CRepView, CxFormView)

BEGIN_MESSAGE_MAP(CRepView, CxFormView)
ON_COMMAND(ID_EXPORT_TO_EXCEL, &CRepView::OnExportToExcel)
END_MESSAGE_MAP()

CRepView::CRepView(UINT nIDTemplate) : CxFormView(nIDTemplate) {}
CRepView::CRepView(LPCWSTR pszTemplateName) : CxFormView(pszTemplateName) {}
CRepView::~CRepView() = default;

CRepDoc* CRepView::GetDocument() const {
    return dynamic_cast<CRepDoc*>(m_pDocument);
}

void CRepView::Clear() {
    if (CRepDoc* pDoc = GetDocument())
        pDoc->Clear();
}

// A view without a report document yields an empty page.
CString CRepView::GenerateHTML() {
    CRepDoc* pDoc = GetDocument();
    return pDoc != nullptr ? pDoc->GetHTML() : CString();
}

void CRepView::SetHTML(LPCTSTR pszText) {
    m_handOff.Forget(); // the page that said the file was handed off goes
    m_htmlCtrl.SetHTML(pszText);
}

// sBody goes in as markup, while the title is escaped.
CString CRepView::NoticePage(const CString& sBody) {
    CxString page = m_template.GetTemplate(u"HTML");
    const CString title = SafeHTML(GetReportTitle());
    page.StrTr(u"%STYLE%", m_template.GetTemplate(u"STYLE").GetString(), u"%BODY%", sBody.GetString(),
               u"%TITLE%", title.GetString(), nullptr);
    return page;
}

void CRepView::OnInitTemplate() {
    m_template.LoadTemplate(5558);
}

void CRepView::OnSetInitHTML(CAccStringT& acc) {
    OnAddInfoMessageLine(acc, Tr(u"Задайте параметры отчета и нажмите кнопку <b>\"Формировать\"</b>",
                                 u"msgSetReportParameters"));
}

void CRepView::OnCloned(CRepView*) {
    SetBuildState(bsIdle);
}

// Zero means the report has no XML form, and the export then falls back to HTML.
int CRepView::OnInitXML(CAccStringT& acc) {
    CRepDoc* pDoc = GetDocument();
    return pDoc != nullptr ? pDoc->OnInitXML(acc) : 0;
}

CString CRepView::GetReportTitle() {
    CRepDoc* pDoc = GetDocument();
    return pDoc != nullptr ? pDoc->GetReportTitle() : CString();
}

// acc may be the document's own m_html, as in the export. GetHTML returns a copy of that text, so
// emptying acc before appending loses nothing.
void CRepView::OnInitHTML(CAccStringT& acc) {
    const CString html = GenerateHTML();
    if (acc.GetString() != html.GetString()) {
        acc.Empty();
        acc.Append(html);
    }
}

// The rule goes between messages, not before the first: adding "a" and then "b" gives a<hr>b. The
// text is taken as markup.
void CRepView::OnAddInfoMessageLine(CAccStringT& acc, LPCTSTR pszText) {
    if (!acc.IsEmpty())
        acc.Append(u"<hr>");
    if (pszText != nullptr)
        acc.Append(pszText);
}

// A kind with no stored block gives an empty string.
CString CRepView::GetReportBlock(RB kind) const {
    auto it = m_blocks.find(kind);
    return it != m_blocks.end() ? it->second : CString();
}

// One button drives the whole cycle. Pressed on a built report it only returns to the parameters,
// a press during a build is ignored, and failed validation leaves the state as it was.
void CRepView::OnBuild() {
    if (m_buildState == bsBuilt) {
        SetBuildState(bsIdle);
        return;
    }
    if (m_buildState == bsBuilding || !UpdateData(TRUE))
        return;
    SetBuildState(bsBuilding);
    if (m_place.m_hWnd != nullptr)
        m_place.ForceOpen(&m_htmlCtrl);
    OnPreBuild();
    // Clearing must come before generating, otherwise GetHTML would find the old text in m_html
    // and return it without building.
    Clear();
    SetHTML(GenerateHTML());
    SetBuildState(bsBuilt);
}

void CRepView::OnCloneReport() {
    if (g_pThisAPP == nullptr || !UpdateData(TRUE))
        return;
    CDocument* pDoc = g_pThisAPP->OpenDocument(NextReportWindowString(), GetCloneClass(), nullptr);
    CRepView* pNew = nullptr;
    // Walks the new document's views and stops at the first CRepView. A null document skips the
    // loop and ends in the same error message as a document without such a view.
    for (POSITION pos = pDoc != nullptr ? pDoc->GetFirstViewPosition() : nullptr; pos != nullptr && !pNew;)
        pNew = dynamic_cast<CRepView*>(pDoc->GetNextView(pos));
    if (pNew == nullptr) {
        g_pThisAPP->AddErrorMessage(Tr(u"Ошибка создания нового окна", u"CRepView::OnCloneReport"));
        return;
    }
    // The settings are copied first; OnCloned then puts the new window into the idle state,
    // whatever state this one is in.
    CloneReportWindow(this, pNew);
    pNew->OnCloned(this);
}

// A form without a build button has no build cycle: the call returns at once and m_buildState does
// not change. Otherwise the button's caption, its visibility and the parameter area are brought in
// line with the state, and values other than idle and building count as built.
void CRepView::SetBuildState(int nState) {
    if (m_nBuildButtonID == 0)
        return;
    CWnd* pButton = GetDlgItem(static_cast<int>(m_nBuildButtonID));
    const bool bPlace = m_place.m_hWnd != nullptr;
    LPCWSTR text = nullptr;
    switch (nState) {
    case bsIdle:
        text = Tr(u"Формировать", u"CRepView::SetBuildState");
        if (bPlace)
            m_place.ForceOpen(nullptr);
        break;
    case bsBuilding:
        text = Tr(u"Прервать", u"CRepView::SetBuildState");
        if (bPlace)
            m_place.ForceOpen(&m_htmlCtrl);
        break;
    default:
        text = Tr(u"Изменить", u"CRepView::SetBuildState");
        if (bPlace)
            m_place.ForceOpen(&m_htmlCtrl);
        break;
    }
    if (pButton != nullptr) {
        pButton->ShowWindow(nState == bsBuilding ? SW_HIDE : SW_SHOW);
        pButton->SetWindowText(text);
    }
    m_buildState = static_cast<BUILD_STATE>(nState);
}

// Meant to be called from DoDataExchange. The controls are attached on either pass, but the pop-up
// area and command owner are set up only when data is loaded into the form. Zero for nPlaceID or
// nBuildButtonID means the form has no such control.
CHTMLCtrl* CRepView::InitHTMLCtrl(CDataExchange* pDX, UINT nHtmlID, UINT nPlaceID, UINT nOpenID,
                                  UINT nClosedID, UINT nBuildButtonID) {
    m_nBuildButtonID = nBuildButtonID;
    if (nPlaceID != 0)
        DDX(pDX, nPlaceID, m_place);
    DDX(pDX, nHtmlID, m_htmlCtrl);
    if (!pDX->m_bSaveAndValidate) {
        if (nPlaceID != 0)
            m_place.RegisterMousePopWindow(&m_htmlCtrl, nOpenID, nClosedID);
        m_htmlCtrl.SetCoParent(this);
        Yell();
        m_htmlCtrl.RegisterCommandOwnerEx(57607, 57609, 57605, 0);
    }
    SetModify(1);
    // This runs on the saving pass too, so UpdateData(TRUE) puts the form back to idle. OnBuild
    // and OnExportToExcel therefore set bsBuilding only after it.
    SetBuildState(bsIdle);
    return &m_htmlCtrl;
}

// Puts the prompt page in place of what is shown, since a report no longer matches changed
// parameters.
void CRepView::OnModify(int bModified, int bChanged) {
    CAccStringT acc;
    OnSetInitHTML(acc);
    if (bModified)
        SetModify(0);
    (void)bChanged;
    // The page frame itself is translatable; a translation must keep {body}, or the prompt has
    // nowhere to go.
    CxString page =
        Tr(u"<html>\n<head>\n<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\" "
           u"/>\n<body style='font-family:tahoma,arial;font-size:16px'>\n{body}\n</body>\n</html>",
           u"msgHTMLDefault");
    page.ReplaceEx(u"{body}", acc.GetString());
    SetHTML(page);
}

// The same message goes to the status bar, the page and the document title. With bWithTitle set,
// title "Stock" and text "loading" give "Stock: loading"; a null text counts as empty.
void CRepView::SetProgessMessage(LPCTSTR pszText, int bWithTitle) {
    CString message;
    if (bWithTitle)
        message.Format(u"%s: %s", GetReportTitle().GetString(), pszText != nullptr ? pszText : u"");
    else
        message = pszText != nullptr ? pszText : u"";
    if (g_pThisAPP != nullptr)
        if (auto* pFrame = dynamic_cast<CxMDIFrameWnd*>(g_pThisAPP->m_pMainWnd))
            pFrame->WriteStatusBar(message);
    // The message is plain text, so it is escaped for the page only; the status bar and the title
    // take it as it is.
    SetHTML(SafeHTML(message));
    if (CRepDoc* pDoc = GetDocument())
        pDoc->SetTitle(message);
    Yell(nullptr, 1);
}

void CRepView::OnInitialUpdate() {
    // A state name that is already set is kept; otherwise the document string is used, and it has
    // to be in place before the base class update.
    if (GetStateVariableName() == nullptr || *GetStateVariableName() == 0) {
        if (CRepDoc* pDoc = GetDocument())
            SetStateVariableName(pDoc->GetDocumentString());
    }
    OnInitTemplate();
    CxFormView::OnInitialUpdate();
    // The form loaded with modification suspended; a form that tracks it shows its prompt now.
    if (IsModifyEnabled() && m_htmlCtrl.m_hWnd != nullptr)
        SetModify(1);
}

void CRepView::OnInitialSetTitle(CDocument* pDoc) {
    if (auto* pRep = dynamic_cast<CRepDoc*>(pDoc))
        pRep->SetTitle(pRep->GetReportTitle());
}

// The document is asked before the form. The 1 marks a question and ProcessCommand passes 0 to
// execute, so an override must not act on the command here.
CCoWnd* CRepView::CanProcessCommand(UINT nID) {
    CRepDoc* pDoc = GetDocument();
    if (pDoc != nullptr && pDoc->ProcessRepViewCommand(nID, 1))
        return this;
    return CxFormView::CanProcessCommand(nID);
}

void CRepView::ProcessCommand(UINT nID) {
    CRepDoc* pDoc = GetDocument();
    if (pDoc != nullptr && pDoc->ProcessRepViewCommand(nID, 0))
        return;
    CxFormView::ProcessCommand(nID);
}

void* CRepView::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idCRepView)
        return this;
    if (void* p = CxFormView::GetBaseClass(nID, pszName))
        return p;
    // The cast matters: the caller gets an untyped pointer, which has to be the address of the
    // CProgressStateClass part and not of the view.
    if (nID == idCProgressStateClass)
        return static_cast<CProgressStateClass*>(this);
    return CBaseClass::GetBaseClass(nID, pszName);
}

void CRepView::OnExportToExcel() {
    // What the window shows (the report, once built) comes back when the notice must go.
    const CString shown = m_htmlCtrl.GetLastHTML();
    try {
        if (!UpdateData(TRUE))
            return;
        SetBuildState(bsBuilding);
        OnPreBuild();
        CRepDoc* pDoc = GetDocument();
        if (pDoc == nullptr)
            return;
        CString extension = u"html";
        CString notice;
        if (OnInitXML(pDoc->m_html)) {
            extension = u"xml";
            notice = Tr(u"Отчет переформирован и передан в MS Excel.", u"CRepView::OnExportToExcel");
            notice += Tr(u"Предупреждение о конфиденциальности: некоторые данные были сохранены во временной "
                         u"директории программы. При выходе, программа постарается удалить их, однако это не "
                         u"гарантировано",
                         u"CRepView::OnExportToExcel");
        } else {
            // A report that is already built is exported as it stands; only an empty one is
            // generated now.
            if (pDoc->m_html.IsEmpty())
                OnInitHTML(pDoc->m_html);
            SetHTML(pDoc->m_html.GetString());
        }
        SetBuildState(bsBuilt);
        // The file is written in UTF-8: a page that declares the UTF-16 text it is in memory would
        // be read by the spreadsheet program as UTF-16.
        CString text(pDoc->m_html.GetString());
        if (extension == u"html")
            text.Replace(u"charset=unicode", u"charset=utf-8");
        const CString path = WriteReportExportFile(OnGetExportFileName(), extension, text);
        // The notice says the spreadsheet program has the report: shown only when it got it. When
        // the desktop gives up on the file, at once or later, the report stays (the box or the
        // collected message says what failed).
        const bool bHandedOff = !path.IsEmpty() && OpenReportExportFile(path);
        if (!notice.IsEmpty() && bHandedOff) {
            SetHTML(NoticePage(notice));
            // Must follow SetHTML, which forgets the watched file. The callback can run after this
            // function has ended, so it holds its own copy of the earlier page.
            m_handOff.Watch(path, [this, shown](const CString&) { SetHTML(shown); });
        } else if (!notice.IsEmpty() && m_htmlCtrl.GetLastHTML() != shown) {
            // The hand-off failed, so the earlier page returns if another has replaced it.
            SetHTML(shown);
        }
    } catch (LPCWSTR pszError) {
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(pszError);
        // The build button is hidden while building; leaving that state after an error brings it
        // back.
        SetBuildState(bsBuilt);
    }
}

// ---- pre-initialised reports

IMPLEMENT_DYNCREATE(CRepDocPreInited, CRepDoc)

void CRepDocPreInited::SetReportData(LPCTSTR pszTitle, LPCTSTR pszHTML) {
    // The HTML is stored twice: m_html lets GetHTML return it at once, and m_sHTML lets OnInitHTML
    // supply it again after the document has been cleared.
    m_sTitle = pszTitle != nullptr ? pszTitle : u"";
    m_sHTML = pszHTML != nullptr ? pszHTML : u"";
    m_html.Empty();
    m_html.Append(m_sHTML);
}

CString CRepDocPreInited::GetReportTitle() {
    return m_sTitle.IsEmpty() ? CString(Tr(u"Отчет", u"CRepDocPreInited::GetReportTitle")) : m_sTitle;
}

void CRepDocPreInited::OnInitHTML(CAccStringT& acc) {
    acc.Empty();
    acc.Append(m_sHTML);
}

IMPLEMENT_DYNCREATE(CRepViewPreInited, CRepView)

CRepViewPreInited::CRepViewPreInited() : CRepView(IDD_REPVIEW_PREINITED) {}

void CRepViewPreInited::DoDataExchange(CDataExchange* pDX) {
    CxFormView::DoDataExchange(pDX);
    // The zeros mean no parameter area and no build button, so SetBuildState has no effect in this
    // form.
    InitHTMLCtrl(pDX, IDC_REPVIEW_PREINITED_HTML, 0, 0, 0, 0);
    if (!pDX->m_bSaveAndValidate) {
        DisableModify();
        // The report goes in last, over any prompt page that InitHTMLCtrl's SetModify may have
        // brought up.
        SetHTML(GenerateHTML());
    }
}

void CRepViewPreInited::OnFloatingInit(UINT nFlag) {
    CRepView::OnFloatingInit(nFlag);
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPVIEW_PREINITED_HTML, 15));
}
