/*
 * Shows one database row turned on its side: each known field becomes a grid line with its title
 * and value. Load fills the grid from g_pOrgInfoFields and Store walks the same list to write the
 * values back, so the line number is the only link between a grid line and its field. Load also
 * records whether the row exists, which decides between adding and changing when OnApply calls
 * Store. OnApply owns the transaction around the base dialog's apply, the database variables and
 * Store.
 */
#include "tandor2/orgs/COrgInfoView.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/config/CSettingsDialog.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"

#include <iterator>

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The second static is a placeholder: DoDataExchange attaches the grid to its id, and
// OnFloatingInit ties the same id to all four edges so that the grid follows the dialog's size.
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Информация об организации:", 0xFFFF, kChild, 0, 7, 7, 250, 8},
    {u"STATIC", u"", IDC_ORGINFO_GRID, kChild | WS_BORDER | WS_TABSTOP, 0, 7, 18, 250, 160},
};
const DLGTEMPLATE kTemplate{WS_CHILD | DS_CONTROL | DS_SETFONT,
                            0,
                            0,
                            0,
                            264,
                            185,
                            u"Информация об организации",
                            u"MS Shell Dlg",
                            8,
                            kItems,
                            std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program, IDD_ORGINFO,
                                              kTemplate);

constexpr int kValueColumn = 1;

// The literal name serves when the dictionary object has not been created; Load and Store both
// take the name from here, so they address the same table.
CString OrgInfoTable() {
    return g_pTableOrgInf != nullptr ? CString(g_pTableOrgInf->GetTableName()) : CString(u"orginf");
}

CSettingsSelfReg_COrgInfoView s_settingsPage;

} // namespace

IMPLEMENT_DYNCREATE(COrgInfoView, CxDialog)
IMPLEMENT_DYNAMIC(CSettingsSelfReg_COrgInfoView, CSettingsSelfReg)

CString CSettingsSelfReg_COrgInfoView::GetTabTitle() {
    return SQLTranslate(u"Информация об организации", u"msgOrgInfo");
}

COrgInfoView::COrgInfoView() : CxDialog(IDD_ORGINFO) {
    SetStateVariableName(u"OrgInfo");
    m_dbVariables.Init(this);
}

COrgInfoView::~COrgInfoView() = default;

void COrgInfoView::ShowModal(CWnd* pParent) {
    CSettingsDialog dialog(pParent);
    dialog.ShowOnly(RUNTIME_CLASS(COrgInfoView));
    dialog.DoModal();
}

void COrgInfoView::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(
            new CFloatingCtrl(IDC_ORGINFO_GRID, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight));
    CxDialog::OnFloatingInit(nFlag);
}

void COrgInfoView::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX(pDX, IDC_ORGINFO_GRID, m_grid);
    // Data exchange can run many times in a dialog's life. The flag limits loading to the first
    // pass towards the controls, so a later pass does not replace what the user has typed. It is
    // set before Load, which keeps a nested exchange from loading again.
    if (!pDX->m_bSaveAndValidate && !m_bLoaded) {
        m_bLoaded = true;
        Load();
    }
}

void COrgInfoView::Load() {
    m_grid.Begin();
    m_grid.RegisterColumn(SQLTranslate(u"Показатель", u"msgPokazatel"), 200, 0, 1, static_cast<UINT>(-1));
    m_grid.RegisterColumn(SQLTranslate(u"Значение", u"msgValue"), 300, 0, 1, static_cast<UINT>(-1));
    // Only the value column may be edited; Store reads nothing from the titles.
    m_grid.GetColumnDef(0)->SetReadOnly();
    m_grid.End();

    const CString table = OrgInfoTable();
    CxSQL* pSQL = CurrentSQL();
    CxResult row;
    if (pSQL != nullptr)
        row = pSQL->Query(u"SELECT * FROM " + table + u" WHERE " + table + u".ROWID=0");
    // Without a fetched row the titles are still listed with empty values, so the user can fill
    // them in, and Store will then add a record instead of changing one.
    const bool bRow = pSQL != nullptr && row.isValid() && row.FetchRow(-1);
    m_bRowMissing = !bRow;
    int nRow = 0;
    xOrgInfoFields* pFields = g_pOrgInfoFields.Get();
    for (POSITION pos = pFields->InitScan(); pFields->ScanNext(pos); ++nRow) {
        const sOrgInfoFields* pItem = pFields->Current(pos);
        m_grid.SetItemText(nRow, 0, pItem->Title);
        m_grid.SetItemText(nRow, kValueColumn, bRow ? row.SFieldValue(pItem->Name) : CString());
    }
    m_grid.SetItemCount(nRow);
}

// Must be called after Load, which fills the grid and sets m_bRowMissing. The field list has to be
// scanned exactly as Load scans it: skipping or reordering an entry in one of the two would write
// values into the wrong columns.
BOOL COrgInfoView::Store() {
    CxSQL* pSQL = CurrentSQL();
    CDXRecordSQL record(pSQL, OrgInfoTable());
    record.CheckInit();
    record.Push();
    record.SetDXIndex(u"0");
    int nRow = 0;
    xOrgInfoFields* pFields = g_pOrgInfoFields.Get();
    for (POSITION pos = pFields->InitScan(); pFields->ScanNext(pos); ++nRow) {
        CxString value;
        m_grid.IMGetItemText(nRow, kValueColumn, value);
        record.SetFieldValue(pFields->Current(pos)->Name, value.GetString());
    }
    // The key is written as a field too, so an added record carries the ROWID 0 by which Load
    // selects.
    record.SetFieldValue(u"ROWID", LONG{0});
    return record.ApplyDXRecordAction(m_bRowMissing ? eaAddRecord : eaChangeRecord, nullptr,
                                      DXSQL_MAX_STATEMENT);
}

// The steps stand or fall together: a refusal by the base dialog, the variables or Store rolls
// back whatever the others wrote. A page that was never loaded reports success, because its empty
// grid would otherwise blank the stored values.
int COrgInfoView::OnApply() {
    // A page never shown has nothing to write.
    if (!m_bLoaded)
        return 1;
    CxSQL* pSQL = CurrentSQL();
    if (pSQL == nullptr || !pSQL->StartTransaction())
        return 0;
    if (CxDialog::OnApply() == 0 || !m_dbVariables.ApplyDXRecordAction(eaChangeRecord, nullptr) || !Store()) {
        pSQL->Rollback();
        return 0;
    }
    if (!pSQL->Commit())
        return 0;
    // Cleared only after the commit; after a failed attempt the next apply must still add the row.
    // Once it exists, further applies of the same page change it.
    m_bRowMissing = false;
    return 1;
}
