/*
 * Shows the table as a tree, lets the user pick a target and writes the moved row's new parent as
 * one record change. The dialog is also the tree's filter, which limits the targets to folders
 * when there is a folder field. Each change of selection goes through CanMoveTo to switch the move
 * button, and OnOK checks the target again before it writes. Id 0 stands for the top level
 * throughout and is stored as a NULL parent; -1 means that no target is selected.
 */
#include "dbcore/sqlforms/CxSQLMoveItemDlg.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/crt/WideNumber.h"

namespace {

constexpr LPCWSTR kKey = u"CxSQLMoveItemDlg::DoDataExchange";

LPCWSTR Tr(LPCWSTR pszText) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, kKey) : pszText;
}

} // namespace

// ---- the tree with its root item

HTREEITEM CxSQLMoveItemDlg::CxSQLTreeCtrlX::GetTopItem() {
    // The root is made on first demand and then reused; before the window exists there is nothing
    // to insert into, so the result is null.
    if (m_hTopItem != nullptr || m_hWnd == nullptr)
        return m_hTopItem;
    m_hTopItem = InsertItem(u"[\\]", TVI_ROOT, TVI_LAST);
    Lock();
    // The root is entered in both maps, id to item and item to id, so it can be looked up like an
    // ordinary row. The lock covers both entries together.
    m_ids[m_nTopGroupID] = m_hTopItem;
    m_items[m_hTopItem] = POSDATA{m_nTopGroupID, -1};
    Unlock();
    return m_hTopItem;
}

void CxSQLMoveItemDlg::CxSQLTreeCtrlX::OnReloadData() {
    // The old handle is forgotten before the base class reloads the rows, so that GetTopItem
    // inserts a new root instead of returning an item of the previous content.
    if ((m_dwReloadFlags & kSQLTreeReloadRows) != 0)
        m_hTopItem = nullptr;
    CxSQLTreeCtrl::OnReloadData();
    // The top level opens under the root at once.
    if (m_hTopItem != nullptr)
        Expand(m_hTopItem, TVE_EXPAND);
}

// ---- the dialog

CxSQLMoveItemDlg::CxSQLMoveItemDlg(CWnd* pParent, CxField* pName, CxField* pParentField, CxField* pFolder,
                                   long nMovedID)
    : CxDialog(IDD_MOVEITEM, pParent), m_pNameField(pName), m_pParentField(pParentField),
      m_pFolderField(pFolder), m_nMovedID(nMovedID) {
    // The ownership test needs the fields before the window is there.
    m_tree.Init(pName != nullptr ? pName->GetTable() : nullptr, pName, pParentField, nullptr);
}

// A NULL folder mark counts as 0, so of rows with 1, 0 and NULL only the first passes. Without a
// folder field the condition is empty and all rows stay.
CString CxSQLMoveItemDlg::OnApplyFilter(CxExecuter* pExecuter, int) {
    if (m_pFolderField == nullptr || pExecuter == nullptr)
        return CString();
    return u"IFNULL(" + pExecuter->RegisterField(m_pFolderField) + u",0)";
}

void CxSQLMoveItemDlg::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate)
        return;
    DDX(pDX, IDC_MOVEITEM_TREE, m_tree);
    // The filter is added before Init is called for the tree window, so that the condition is
    // already in place when the rows are set up.
    m_tree.AddFilter(this, 0);
    CxTable* pTable = m_pNameField != nullptr ? m_pNameField->GetTable() : nullptr;
    m_tree.Init(pTable, m_pNameField, m_pParentField, nullptr);

    // This text stays in the caption when the row cannot be read; the dialog opens all the same.
    CString name = Tr(u"Ошибка");
    CxSQL* pSQL = CxSQL::GetAppConnection();
    CxField* pRowID = pTable != nullptr ? pTable->FindField(static_cast<DWORD>(ftROWID)) : nullptr;
    if (pSQL != nullptr && pRowID != nullptr) {
        CxExecuter ex(pTable);
        // ASel returns the name under which the value is read from the result below.
        const CString column = ex.ASel(m_pNameField);
        ex.AWhere(ex.RegisterField(pRowID) + u"=" + LongToString(static_cast<LONG>(m_nMovedID)));
        CxResult row = pSQL->Query(ex.GetSelectSQL());
        if (row.isValid() && row.FetchRow(0))
            name = row.SFieldValue(column);
    }
    CString caption;
    caption.Format(Tr(u"Переместить запись или папку \"%s\" в:"), name.GetString());
    SetDlgItemText(IDC_MOVEITEM_CAPTION, caption);
    CString info;
    info.Format(
        Tr(u"Переместить запись или папку\nЗапись или папка \"%s\" будет перемещена в выбранную папку"),
        name.GetString());
    SetInfobarString(info);
    // Sets the button's first state, before any selection message has arrived.
    UpdateMoveButton();
}

void CxSQLMoveItemDlg::OnFloatingInit(UINT nFlag) {
    CxDialog::OnFloatingInit(nFlag);
    RegisterFloatCtrl(new CFloatingCtrl(IDOK, 0x0A));
    RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, 0x0A));
    RegisterFloatCtrl(new CFloatingCtrl(IDC_MOVEITEM_TREE, 0x0F));
}

// Refuses no selection, a target that the moved row owns and the parent the row already has. For a
// row under 3, target 3 is refused while 0 moves it to the top level. A row without a parent reads
// as 0, so for it the root is refused.
BOOL CxSQLMoveItemDlg::CanMoveTo(long nTarget) {
    if (nTarget == -1 || m_tree.IsOwner(nTarget, m_nMovedID))
        return FALSE;
    const long nParent = m_pParentField != nullptr
                             ? _wtol(m_pParentField->FieldValueByROWID(m_nMovedID, u"0").GetString())
                             : 0;
    return nParent != nTarget ? TRUE : FALSE;
}

void CxSQLMoveItemDlg::UpdateMoveButton() {
    if (CWnd* pButton = GetDlgItem(IDOK))
        pButton->EnableWindow(CanMoveTo(m_tree.GetSelectedID()));
}

BOOL CxSQLMoveItemDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr != nullptr && hdr->idFrom == IDC_MOVEITEM_TREE && hdr->code == TVN_SELCHANGED)
        UpdateMoveButton();
    return CxDialog::OnNotify(wParam, lParam, pResult);
}

void CxSQLMoveItemDlg::OnOK() {
    const long nTarget = m_tree.GetSelectedID();
    // Repeats the ownership test of CanMoveTo at the moment of writing; a refused target leaves
    // the dialog open and the row unchanged.
    if (nTarget == -1 || m_tree.IsOwner(nTarget, m_nMovedID))
        return;
    CxTable* pTable = m_pNameField != nullptr ? m_pNameField->GetTable() : nullptr;
    if (pTable == nullptr || m_pParentField == nullptr)
        return;
    CDXRecordSQL record(CxSQL::GetAppConnection(), pTable);
    record.CheckInit();
    record.Push();
    // The index makes the change apply to the moved row; only the fields set below are given new
    // values.
    record.SetDXIndex(m_nMovedID);
    CxField* pFlatCode = pTable->FindField(static_cast<DWORD>(ftFlatCode));
    // The flat code is cleared together with the parent change, but only when the field has no
    // joins.
    if (pFlatCode != nullptr && !pFlatCode->HasJoins())
        record.SetFieldNull(FieldNameFromFull(pFlatCode->GetUpdateSQLFieldName()));
    // The top level is written as NULL, not as 0; CanMoveTo reads such a row back as having parent
    // 0.
    if (nTarget != 0)
        record.SetFieldValue(FieldNameFromFull(m_pParentField->GetUpdateSQLFieldName()),
                             LongToString(static_cast<LONG>(nTarget)));
    else
        record.SetFieldNull(FieldNameFromFull(m_pParentField->GetUpdateSQLFieldName()));
    // The dialog closes only when the change was applied; after a failure it stays open with the
    // selection kept.
    if (record.ApplyDXRecordAction(eaChangeRecord, nullptr, DXSQL_MAX_STATEMENT))
        EndDialog(IDOK);
}
