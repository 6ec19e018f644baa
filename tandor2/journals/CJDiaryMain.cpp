/*
 * Provides the window for the report journals, whose single tab lists the client visit statements,
 * and the command that loads statements into a folder of that list. The window creates its page
 * from the runtime class given to AddTab and rebuilds its tabs when the settings change. The list
 * declares its columns once its window exists. For a load it offers a menu item, claims the
 * command, works out the target folder, asks the user and then runs the CXMLLoad wizard.
 */
#include "tandor2/journals/CJDiaryMain.h"

#include "tandor2/exchange/CXMLLoad.h"

#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/afx/CMenu.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/database/DataDictionary.h"

#include <iterator>

IMPLEMENT_DYNCREATE(CJDiaryMainDocument, CxTabFormDoc)
IMPLEMENT_DYNCREATE(CJDiaryMain, CxTabFormView)
IMPLEMENT_DYNCREATE(CJDiary, CxSQLListCtrlEdit)

BEGIN_MESSAGE_MAP(CJDiaryMain, CxTabFormView)
ON_MESSAGE(WM_SETTINGSCHANGED, &CJDiaryMain::OnSettingsChangedRebuild)
END_MESSAGE_MAP()

namespace {

const DLGITEMTEMPLATE kItems[] = {
    {u"SysTabControl32", u"", IDC_JOURNAL_TABS, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 6, 6, 318, 114},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 332,
                            .cy = 128,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_JOURNAL_TABS, kTemplate);

constexpr UINT kStatementsTabIcon = 5220;

// Falls back to the untranslated text when there is no application object, so callers always have
// something to show.
CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

} // namespace

// ---- the window

CJDiaryMain::CJDiaryMain() : CxTabFormView(IDD_JOURNAL_TABS) {
    SetStateVariableName(u"DiaryMain");
}

CJDiaryMain::~CJDiaryMain() = default;

void CJDiaryMain::DoDataExchange(CDataExchange* pDX) {
    CxTabFormView::DoDataExchange(pDX);
    DDX(pDX, IDC_JOURNAL_TABS, m_tab);
    if (pDX->m_bSaveAndValidate)
        return;
    m_tab.ModifyStyle(0, 24);
    OnLoadTab();
}

void CJDiaryMain::OnLoadTab() {
    AddTab(Tr(u"Визиты клиентов", u"CJDiaryMain::OnLoadTab"), RUNTIME_CLASS(CJDiary), kStatementsTabIcon);
}

CString CJDiaryMain::GetTitleFormatString() {
    // A translation must keep the %s, since the result is used as a format string.
    return Tr(u"Отчетные журналы: %s", u"CJDiaryMain::GetTitleFormatString");
}

LRESULT CJDiaryMain::OnSettingsChangedRebuild(WPARAM wParam, LPARAM lParam) {
    // Removing a tab moves the later ones down, so index 0 is taken each time: three tabs go in
    // three rounds.
    while (m_tab.GetItemCount() > 0)
        m_tab.RemoveTab(0);
    // Cleared along with the tabs, so no names of removed pages remain when OnLoadTab adds the
    // pages anew.
    m_pageClassNames.RemoveAll();
    OnLoadTab();
    if (m_tab.GetSafeHwnd() != nullptr && m_tab.GetItemCount() > 0)
        m_tab.SetCurSel(0);
    // The usual handling runs last and so meets the rebuilt tabs.
    return OnSettingsChanged(wParam, lParam);
}

void CJDiaryMain::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_JOURNAL_TABS, 15));
        RegisterFloatCtrl(new CFloatingCtrl(IDOK, 10));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, 10));
    }
    CxTabFormView::OnFloatingInit(nFlag);
}

// ---- the statement list

CDXForm* CJDiary::CreateDXForm_CDDiary(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass*) {
    // The statement form registers itself under its name; the journal does not link it.
    if (CDXFormSelfReg* pForm = CDXFormSelfReg::Find(u"CDDiary"))
        return pForm->CreateEditorForm(pCoWnd, pszKey);
    // Reached when no form is registered under that name. The user gets an error message and the
    // caller a null pointer, which it has to expect.
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(
            Tr(u"Ошибка создания документа", u"CxSQLEditForm::CreateDXForm_CxSQLEditForm").GetString());
    return nullptr;
}

int CJDiary::CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pParent) {
    if (!CxSQLListCtrlEdit::CreateInplaceWindow(pCoParent, pParent))
        return FALSE;
    // The window already exists here, so a missing table still counts as success and leaves a list
    // without these columns.
    CxTable_DailyReport* t = g_pTableDailyReport;
    if (t == nullptr)
        return TRUE;
    Begin(t, u"CJDiary");
    for (CxField* pField :
         {t->m_pROWID, t->m_pWorkplaceName, t->m_pWorker1Name, t->m_pWorker2Name, t->m_pWorker3Name,
          t->m_pnProjectText, t->m_pdDate, t->m_pcComment, t->m_pcOrgID, t->m_pcOrgName})
        RegisterField(pField);
    End(nullptr, 0);
    EnableFolders(t->m_pcComment, t->m_pbIsFolder, t->m_pnGroupID);
    SetDXEditorClass(&CJDiary::CreateDXForm_CDDiary);
    return TRUE;
}

void CJDiary::OnCreateContextMenuAfter(CMenu* pMenu, int& nCount, CWnd* pWnd) {
    CxSQLListCtrlEdit::OnCreateContextMenuAfter(pMenu, nCount, pWnd);
    if (pMenu == nullptr)
        return;
    // The separator is added only below existing items and is not counted. With nCount at 3 the
    // menu gets a separator and the item, and nCount becomes 4; with 0 it gets the item alone and
    // nCount becomes 1.
    if (nCount != 0)
        pMenu->AppendMenu(MF_SEPARATOR, 0, static_cast<LPCWSTR>(nullptr));
    pMenu->AppendMenu(
        MF_STRING, ID_LOAD_STATEMENTS_TO_FOLDER,
        Tr(u"Загрузить ведомость в эту папку", u"CJDiary::OnCreateContextMenuAfter").GetString());
    ++nCount;
}

// Must accept the same ID that ProcessCommand handles, as the two work as a pair.
CCoWnd* CJDiary::CanProcessCommand(UINT nID) {
    if (nID == ID_LOAD_STATEMENTS_TO_FOLDER)
        return this;
    return CxSQLListCtrlEdit::CanProcessCommand(nID);
}

// Returns the folder's ROWID and its name, or 0 for the top of the list. The root name is set
// first, so the early exits and a failed lookup leave it in place.
int CJDiary::TargetFolder(CString& sName) {
    sName = Tr(u"КОРНЕВАЯ", u"CJDiary::ProcessCommand");
    int nFolder = static_cast<int>(GetFolderID());
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    CxTable_DailyReport* t = g_pTableDailyReport;
    if (pSQL == nullptr || t == nullptr)
        return 0;
    CString sQuery;
    sQuery.Format(u"SELECT %s.cComment FROM %s WHERE ROWID=%d", t->GetTableName().GetString(),
                  t->GetTableName().GetString(), nFolder);
    CxResult r = pSQL->Query(sQuery);
    if (r.isValid() && r.FetchRow()) {
        LPCTSTR pszName = r.FieldsCount() > 0 ? r.RSFieldValue(static_cast<LONG>(0)) : nullptr;
        // A folder without a comment is still a valid target: its name becomes empty but its ID is
        // returned.
        sName = pszName != nullptr ? CString(pszName) : CString();
        return nFolder;
    }
    // A deleted folder, or the top of the list: the statements go to the top.
    return 0;
}

void CJDiary::ProcessCommand(UINT nID) {
    if (nID == ID_LOAD_STATEMENTS_TO_FOLDER) {
        CString sName;
        // Folder and name are fetched together before the question, so the load goes to the folder
        // the user was asked about.
        const int nFolder = TargetFolder(sName);
        // The box shows markup: the folder's name is shown as typed.
        CString sQuestion = Tr(u"Начать загрузку ведомостей в папку \"{folder}\"?", u"msgLoadXMLStartFolder");
        // The name is put in by replacement, not formatting, so a percent sign in it stays plain
        // text and a translation may place {folder} anywhere.
        sQuestion.Replace(u"{folder}", sName.IsEmpty() ? CString() : SafeHTML(sName, SAFEHTML_KEEPSPACE));
        if (YesNo(sQuestion) != IDYES)
            return;
        CXMLLoad wizard(nFolder, AfxGetMainWnd());
        wizard.DoModal();
        // The wizard is a local object, so a window that outlasts DoModal is destroyed before the
        // object goes out of scope.
        if (wizard.m_hWnd != nullptr && ::IsWindow(wizard.m_hWnd))
            wizard.DestroyWindow();
        return;
    }
    CxSQLListCtrlEdit::ProcessCommand(nID);
}
