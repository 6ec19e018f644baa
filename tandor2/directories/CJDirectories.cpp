/*
 * Builds the directories window from the rows of kTabs. On its load pass DoDataExchange attaches
 * the tab control and calls OnLoadTab, which adds one tab per row with a translated title, a
 * runtime class and an icon. When a tab's window is created, it opens a declaration on its table,
 * registers its fields, turns on folders and names its edit form. The macro supplies each tab's
 * code, table and form, while the field lists are written out at the end. A settings change
 * empties the window and fills it again through OnLoadTab.
 */
#include "tandor2/directories/CJDirectories.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/directories/CDDirForms.h"
#include "tandor2/directories/CDDirMat.h"
#include "tandor2/directories/CDDirMatGroup.h"

#include <iterator>

IMPLEMENT_DYNCREATE(CJDirectoriesDocument, CxTabFormDoc)
IMPLEMENT_DYNCREATE(CJDirectories, CxTabFormView)
IMPLEMENT_DYNAMIC(CJDirectoriesTab, CxSQLListCtrlEdit)

BEGIN_MESSAGE_MAP(CJDirectories, CxTabFormView)
ON_MESSAGE(WM_SETTINGSCHANGED, &CJDirectories::OnSettingsChangedRebuild)
END_MESSAGE_MAP()

namespace {

// The tab control stands 6 units from the left and top and 8 from the right and bottom: 332 - 6 -
// 318 = 8 and 128 - 6 - 114 = 8. A new size here needs the same change in kTemplate.
const DLGITEMTEMPLATE kItems[] = {
    {u"SysTabControl32", u"", IDC_DIRECTORIES_TABS, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 6, 6, 318, 114},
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
// Registered while the program's static objects are built, after the two tables above it in this
// file, so the template is known under IDD_DIRECTORIES before a window asks for it.
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_DIRECTORIES, kTemplate);

// Without an application object the given text is used untranslated, so a caller gets a usable
// title either way.
CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

// The title is kept untranslated and goes through Tr when the tab is added; that lets the same row
// give a title in another language after a settings change.
struct TabRow {
    LPCWSTR pszTitle;
    LPCWSTR pszKey;
    CRuntimeClass* pClass;
    UINT nIcon;
};

// The six directories in their usual order, then the material groups, which had no way in.
const TabRow kTabs[] = {
    {u"Раздаточные материалы и услуги", u"msgRazdMaterial", RUNTIME_CLASS(CJDirectoriesTab_Mat), 6993},
    {u"Пункты предоставления услуг", u"msgPunkPred", RUNTIME_CLASS(CJDirectoriesTab_Posh), 7020},
    {u"Наркотические вещества", u"msgDurgsVeshestva", RUNTIME_CLASS(CJDirectoriesTab_Drug), 7022},
    {u"Пакет услуг", u"msgBatchUslug", RUNTIME_CLASS(CJDirectoriesTab_MatPack), 6993},
    {u"Персонал проекта", u"msgProjectPersonal", RUNTIME_CLASS(CJDirectoriesTab_Soc), 7024},
    {u"Источники финансирования", u"msgDonorsFin", RUNTIME_CLASS(CJDirectoriesTab_Donors), 7036},
    {u"Группы материалов", u"msgMatGroups", RUNTIME_CLASS(CJDirectoriesTab_MatGroup), 7019},
};

} // namespace

// ---- the window

CJDirectories::CJDirectories() : CxTabFormView(IDD_DIRECTORIES) {
    SetStateVariableName(u"Directories");
}

CJDirectories::~CJDirectories() = default;

void CJDirectories::DoDataExchange(CDataExchange* pDX) {
    // PreSetStyle has to come before DDX ties m_tab to its control, and ModifyStyle after it,
    // since that call needs the control's window.
    CxTabFormView::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate)
        m_tab.PreSetStyle(1);
    DDX(pDX, IDC_DIRECTORIES_TABS, m_tab);
    // A save pass ends here; going on would add the tabs again each time the dialog's data is read
    // back.
    if (pDX->m_bSaveAndValidate)
        return;
    m_tab.ModifyStyle(0, 24);
    OnLoadTab();
}

void CJDirectories::OnLoadTab() {
    // The order of the rows is the order of the tabs.
    for (const TabRow& tab : kTabs)
        AddTab(Tr(tab.pszTitle, tab.pszKey), tab.pClass, tab.nIcon);
}

CString CJDirectories::GetTitleFormatString() {
    return Tr(u"Справочники: %s", u"msgDirectories");
}

// Titles are translated only when a tab is added, so a new language needs the tabs removed and
// added again.
LRESULT CJDirectories::OnSettingsChangedRebuild(WPARAM wParam, LPARAM lParam) {
    // The tabs behind a removed one move up, so taking index 0 until the count is 0 reaches them
    // all.
    while (m_tab.GetItemCount() > 0)
        m_tab.RemoveTab(0);
    // Cleared before OnLoadTab, so the names of the removed tabs do not stay beside those of the
    // new ones.
    m_pageClassNames.RemoveAll();
    OnLoadTab();
    if (m_tab.GetSafeHwnd() != nullptr && m_tab.GetItemCount() > 0)
        m_tab.SetCurSel(0);
    // The general handling of the message comes last and so meets the rebuilt tabs.
    return OnSettingsChanged(wParam, lParam);
}

// The tab control is registered only for flag 0 and ahead of the base class, which then runs with
// the registration in place.
void CJDirectories::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(new CFloatingCtrl(IDC_DIRECTORIES_TABS, 15));
    CxTabFormView::OnFloatingInit(nFlag);
}

// ---- the tabs

int CJDirectoriesTab::CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pParent) {
    if (!CxSQLListCtrlEdit::CreateInplaceWindow(pCoParent, pParent))
        return FALSE;
    CxTable* pTable = GetTable();
    // DeclareColumns reads fields through the same global table pointer that GetTable returns, so
    // this check must come first. A tab without its table still counts as created, but gets no
    // fields, folders or edit form.
    if (pTable == nullptr)
        return TRUE;
    // GetRuntimeClass is virtual, so every tab class passes its own name here; renaming a class
    // changes that name too.
    Begin(pTable, CString(GetRuntimeClass()->m_lpszClassName).GetString());
    // Fields are registered between Begin and End, so a subclass only lists them and leaves both
    // calls to this method.
    DeclareColumns();
    EnableFolders(pTable);
    End(nullptr, 0);
    SetDXEditorClass(GetEditor());
    return TRUE;
}

// The folders of all directories share one table, so a saved folder must carry its directory's
// code: one saved in the narcotics tab gets 4. Exchanges that are not saves are left alone.
void CJDirectoriesTab::OnPreCreateFolder(CDXX* pDXX) {
    if (pDXX == nullptr || !pDXX->IsSave() || g_pTableDir == nullptr)
        return;
    pDXX->SetField(g_pTableDir->m_pnDirType, GetDirType());
}

// The table argument is joined to g_pTable, so Materials reads g_pTableMaterials. The pointer is
// read at each call, not when the program starts, so a table object made later is still found.
#define TANDOR_DIRECTORY_TAB_BASICS(N, table, form, type)                                                    \
    IMPLEMENT_DYNCREATE(N, CJDirectoriesTab)                                                                 \
    LONG N::GetDirType() const {                                                                             \
        return type;                                                                                         \
    }                                                                                                        \
    CxTable* N::GetTable() const {                                                                           \
        return g_pTable##table;                                                                              \
    }                                                                                                        \
    DXEditorFactory N::GetEditor() const {                                                                   \
        return &CreateDirForm<form>;                                                                         \
    }

// The last argument is stored in folder records by OnPreCreateFolder, so a changed code would no
// longer match folders already saved. The codes do not follow the tab order: the third tab has 4
// and the fourth 11.
TANDOR_DIRECTORY_TAB_BASICS(CJDirectoriesTab_Mat, Materials, CDDirMat, 3)
TANDOR_DIRECTORY_TAB_BASICS(CJDirectoriesTab_Posh, WorkPlace, CDDirWorkPlace, 1)
TANDOR_DIRECTORY_TAB_BASICS(CJDirectoriesTab_Drug, DrugList, CDDirDrugs, 4)
TANDOR_DIRECTORY_TAB_BASICS(CJDirectoriesTab_MatPack, MatPack, CDDirMatPack, 11)
TANDOR_DIRECTORY_TAB_BASICS(CJDirectoriesTab_Soc, Workers, CDDirWorkers, 2)
TANDOR_DIRECTORY_TAB_BASICS(CJDirectoriesTab_Donors, Donors, CDDirDonors, 12)
TANDOR_DIRECTORY_TAB_BASICS(CJDirectoriesTab_MatGroup, MatGroups, CDDirMatGroup, 10)

#undef TANDOR_DIRECTORY_TAB_BASICS

void CJDirectoriesTab_Mat::DeclareColumns() {
    // Fields are registered in the order listed. The lists of all seven tabs begin with the ROWID
    // and end with cOrgID.
    CxTable_Materials* t = g_pTableMaterials;
    for (CxField* f :
         {t->m_pROWID, t->m_pcString, t->m_pcDescription, t->m_pnTypeText, t->m_pnTypeGroupText,
          t->m_pDonorName, t->m_pnPubTypeText, t->m_pnAuditoryText, t->m_pcOrgName, t->m_pcOrgID})
        RegisterField(f);
}

void CJDirectoriesTab_Posh::DeclareColumns() {
    CxTable_WorkPlace* t = g_pTableWorkPlace;
    for (CxField* f : {t->m_pROWID, t->m_pcString, t->m_pcDescription, t->m_pnTypeText, t->m_pcOrgName,
                       t->m_pTownName, t->m_pcOrgID})
        RegisterField(f);
}

void CJDirectoriesTab_Drug::DeclareColumns() {
    CxTable_DrugList* t = g_pTableDrugList;
    for (CxField* f : {t->m_pROWID, t->m_pcString, t->m_pcDescription, t->m_pnTypeText, t->m_pnUseTypeText,
                       t->m_pnProdTypeText, t->m_pcOrgName, t->m_pcOrgID})
        RegisterField(f);
}

void CJDirectoriesTab_MatPack::DeclareColumns() {
    CxTable_MatPack* t = g_pTableMatPack;
    for (CxField* f : {t->m_pROWID, t->m_pcString, t->m_pcDescription, t->m_pcOrgName, t->m_pcOrgID})
        RegisterField(f);
}

void CJDirectoriesTab_Soc::DeclareColumns() {
    CxTable_Workers* t = g_pTableWorkers;
    for (CxField* f : {t->m_pROWID, t->m_pcString, t->m_pcDescription, t->m_pnConfigGroupText, t->m_pcOrgName,
                       t->m_pcOrgID})
        RegisterField(f);
}

void CJDirectoriesTab_Donors::DeclareColumns() {
    CxTable_Donors* t = g_pTableDonors;
    for (CxField* f : {t->m_pROWID, t->m_pcString, t->m_pnConfigGroupText, t->m_pcOrgName, t->m_pcOrgID})
        RegisterField(f);
}

void CJDirectoriesTab_MatGroup::DeclareColumns() {
    CxTable_MatGroups* t = g_pTableMatGroups;
    for (CxField* f : {t->m_pROWID, t->m_pcString, t->m_pcDescription, t->m_pcOrgName, t->m_pcOrgID})
        RegisterField(f);
}
