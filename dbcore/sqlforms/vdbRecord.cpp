/*
 * Carries row values between the database, in-memory records and the dialog controls bound to
 * them. On load, a table makes a record, adds it to its list and runs an exchange that fills the
 * fields; the binding calls then put those values into controls. On save, the controls are read
 * back into the fields first, and the record then sends its modified fields to a CDXRecordSQL. A
 * record is written before its sub-tables, because their rows may need the id it has just
 * received. The edit mode and the removed flag together decide which database action is run.
 */
#include "dbcore/sqlforms/vdbRecord.h"

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CAutoCompleteControl.h"
#include "pelmarlib/controls/CConnectedItemButton.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "platform/afx/CDialog.h"
#include "platform/base/crt/WideNumber.h"

#include <unordered_set>

namespace {

// Used as a mask on the field type, and both bits have to be set. The number equals kROWIDFieldID
// (0x10002 is 65538), but that one is compared with a field id.
constexpr DWORD kROWIDBits = 0x10002;
constexpr DWORD kReadOnly = 0x2;
constexpr DWORD kRequired = 0x1;
constexpr DWORD kSkipHidden = 0x100;
constexpr UINT kROWIDFieldID = 65538;

// Without an application object the source text is returned untranslated, so messages can still be
// built.
CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateStringEx(pszText, pszKey)) : CString(pszText);
}

// The cast is unchecked: nID has to be the identifier that belongs to T. Null comes back for a
// null window, a missing application or a window with no registered base object, so callers test
// the result.
template <class T> T* Part(CWnd* pWnd, UINT nID) {
    if (pWnd == nullptr || g_pThisAPP == nullptr)
        return nullptr;
    CBaseClass* pBase = g_pThisAPP->GetBaseClass(pWnd);
    return pBase != nullptr ? static_cast<T*>(pBase->GetBaseClass(nID)) : nullptr;
}

CString ColumnOf(const CxField* pField) {
    return pField->GetUpdateSQLFieldName();
}

// The control's window: the data exchange's dialog item.
CWnd* ItemOf(CDataExchange* pDX, UINT nID) {
    return pDX != nullptr && pDX->m_pDlgWnd != nullptr ? pDX->m_pDlgWnd->GetDlgItem(static_cast<int>(nID))
                                                       : nullptr;
}

CString Decimal(long n) {
    return LongToString(static_cast<LONG>(n));
}

} // namespace

// ---- vdbExchange

vdbExchange::vdbExchange(vdbRecord* pRecord, CxResult row) : m_row(row), m_pRecord(pRecord), m_bLoad(1) {}

vdbExchange::vdbExchange(vdbRecord* pRecord, CDXRecord* pDXRecord, int bLoad)
    : m_pRecord(pRecord), m_pDXRecord(pDXRecord), m_bLoad(bLoad) {}

// All three flags are needed for a copy. Marking it changed makes SaveRecord write a row even if
// no field was edited, copy-all sends unmodified fields too, and skip-keys keeps the source row's
// id out of the new row.
void vdbExchange::SetCopyMode() {
    m_bChanged = 1;
    m_bCopyAll = 1;
    m_bSkipKeys = 1;
}

// ---- vdbField: values

vdbField& vdbField::operator=(LPCWSTR pszValue) {
    // The last argument is the result code kept with the value: 1 for a value that is present, 2
    // for NULL. An empty string is a value, not NULL.
    Set(pszValue, nullptr, 0, pszValue != nullptr ? 1 : 2);
    return *this;
}

vdbField& vdbField::operator=(LONG nValue) {
    Set(nValue, nullptr, 0, 1);
    return *this;
}

// Takes over the value and the schema field only. The controls connected to the source are not
// assigned, and this field keeps its own.
vdbField& vdbField::operator=(const vdbField& src) {
    if (this != &src) {
        Set(src.Get(), nullptr, 0, src.Get() != nullptr ? 1 : 2);
        m_pField = src.m_pField;
    }
    return *this;
}

// Text with no leading number also gives 0, and parsing stops at the first character that is not a
// digit: "12a" gives 12. A caller that must tell NULL from zero has to look at Get().
LONG vdbField::GetLong() const {
    const LPCWSTR p = Get();
    return p != nullptr ? _wtol(p) : 0;
}

CString vdbField::GetFieldName() const {
    return m_pField != nullptr ? CString(m_pField->GetTitle()) : CString();
}

// Handles one field in either direction, as the exchange says. A field without a schema field
// takes no part. Loading overwrites the value; saving passes on only modified fields, or all of
// them in copy mode, with the row id as the special case.
void vdbField::Exchange(vdbExchange& ex) {
    if (m_pField == nullptr)
        return;
    if (ex.IsLoad()) {
        // The modified flag is put back after Set, so that filling a field from the database does
        // not count as an edit and cause a needless write later.
        const int bModified = IsModified();
        if (ex.GetDXRecord() != nullptr) {
            const CString value = ex.GetDXRecord()->SFieldValue(FieldNameFromFull(ColumnOf(m_pField)));
            // This source returns a CString, which cannot be null, so the result code is 1 here.
            // Only the query row below can deliver NULL.
            Set(value, nullptr, 0, 1);
        } else {
            const LPCWSTR value = ex.GetRow().RSFieldValue(FieldNameFromFull(ColumnOf(m_pField)));
            Set(value, nullptr, 0, value != nullptr ? 1 : 2);
        }
        SetModified(bModified);
        return;
    }
    // A copy must not write the source row's id. If PreGetIndex has reserved an id for the record,
    // the field already holds that new id and has to be written.
    if (ex.IsSkipKeys() && (m_pField->GetType() & kROWIDBits) == kROWIDBits &&
        !(ex.GetRecord() != nullptr && ex.GetRecord()->IsIndexReserved()))
        return;
    if (!IsModified() && !ex.isCopyMode())
        return;
    // The change is noted before the target is checked, so a saving exchange built without a
    // CDXRecord still reports whether anything was modified.
    if (IsModified())
        ex.SetChanged();
    CDXRecord* pTarget = ex.GetDXRecord();
    if (pTarget == nullptr)
        return;
    if (Get() != nullptr)
        pTarget->SetFieldValue(ColumnOf(m_pField), Get());
    else
        pTarget->SetFieldNull(ColumnOf(m_pField));
}

// ---- vdbField: controls

CWnd* vdbField::AttachElement(CDataExchange* pDX, UINT nID, CRuntimeClass* pClass) {
    // Stays 0 when the control was attached by an earlier pass, which keeps a repeated exchange
    // from connecting the same item again.
    int bCreated = 0;
    CWnd* pWnd = ::DDX(pDX, nID, &bCreated, pClass);
    if (pWnd != nullptr && bCreated)
        if (auto* pItem = Part<CConnectedItem>(pWnd, idConnectedItem))
            ConnectedField_ConnectCtrl(pItem);
    return pWnd;
}

// Shared last part of the DX variants. It makes sure the control is connected, sets its
// description and flags, then either shows the field's value or reads the control back into the
// field. The three bools switch on what differs between control kinds: skipping hidden controls,
// making the inner edit read-only, and enforcing a required value.
CConnectedItem* vdbField::Bind(CDataExchange* pDX, CWnd* pWnd, DWORD dwFlags, LPCWSTR pszDescription,
                               bool bHidden, bool bReadOnlyEdit, bool bRequired) {
    auto* pItem = Part<CConnectedItem>(pWnd, idConnectedItem);
    auto* pState = Part<CxStateInString>(pWnd, idStateInString);
    if (pItem == nullptr || pState == nullptr)
        return pItem;
    // Covers controls that were attached elsewhere, or were bound to another field's dialog pass,
    // and so are not connected yet.
    if (!ConnectedField_IsConnected(pItem))
        ConnectedField_ConnectCtrl(pItem);
    pItem->ConnectedItem_SetExtraData(new vdbFieldData(pszDescription));
    pState->SetDXFlags(dwFlags);
    if (!pDX->m_bSaveAndValidate) {
        pState->SISLoadState(Get() != nullptr ? Get() : u"");
        if (bReadOnlyEdit && (dwFlags & kReadOnly) != 0)
            if (auto* pEdit = Part<CWnd>(pWnd, idAutoCompleteEditWnd))
                pEdit->SendMessage(EM_SETREADONLY, TRUE, 0);
        return pItem;
    }
    // With this flag, a control that is hidden or disabled at save time is not read. The field is
    // cleared instead, to an empty string if kDXKeepEmpty is set and to NULL otherwise, so a value
    // the user can no longer see is not stored.
    if (bHidden && (dwFlags & kSkipHidden) != 0 && (!pWnd->IsWindowVisible() || !pWnd->IsWindowEnabled())) {
        Set((dwFlags & kDXKeepEmpty) != 0 ? u"" : nullptr, pItem, 0, 1);
        return pItem;
    }
    CxString value;
    const DX_RESULT nResult = pState->SISSaveState(value);
    // Result 4 means the control's content could not be accepted; the control itself supplies the
    // error text.
    if (nResult == 4)
        DXFail(pDX, pWnd, pState->SISGetLastError());
    // Result 2 means no value. Only the enumeration combos pass bRequired, so for the other kinds
    // the flag has no effect at this point.
    if (bRequired && nResult == 2 && (dwFlags & kRequired) != 0)
        CtrlFailRequired(pDX, pWnd, m_pField != nullptr ? m_pField->GetTitle() : u"");
    Set(value, pItem, bRequired ? (dwFlags | kDXInteger) : dwFlags, nResult);
    return pItem;
}

// Attaches the control, gives it its completion manager and leaves the transfer to Bind. Returns
// null if the dialog item could not be attached.
CConnectedItem* vdbField::DX(CDataExchange* pDX, UINT nID, DWORD dwFlags, LPCWSTR pszDescription,
                             CAutoCompleteManager* pManager, CRuntimeClass* pClass) {
    CWnd* pWnd = AttachElement(pDX, nID, pClass);
    if (pWnd == nullptr)
        return nullptr;
    // A read-only control is not read back on save, so the field keeps the value it had.
    if ((dwFlags & kReadOnly) != 0 && pDX->m_bSaveAndValidate)
        return Part<CConnectedItem>(pWnd, idConnectedItem);
    // The manager is set before Bind puts the value into the control.
    if (pManager != nullptr)
        if (auto* pAC = Part<CAutoCompleteControl>(pWnd, idAutoCompleteControl))
            pAC->ACCSetAutoCompleteManager(pManager);
    return Bind(pDX, pWnd, dwFlags, pszDescription, true, true, false);
}

// The first loading pass creates the combo; later passes find it through the window's permanent
// object. The value is handled as an integer whatever flags the caller gives.
CConnectedItem* vdbField::DX(CDataExchange* pDX, UINT nID, CxField* pLookupField, DWORD dwFlags,
                             LPCWSTR pszDescription) {
    dwFlags |= kDXInteger;
    CWnd* pWnd = ItemOf(pDX, nID);
    // No permanent object means that nothing wraps this dialog item yet. Creation is limited to
    // loading, since a combo made during a save would have no user choice to read.
    if (pWnd != nullptr && CWnd::FromHandlePermanent(pWnd->GetSafeHwnd()) == nullptr &&
        !pDX->m_bSaveAndValidate) {
        auto* pCombo = new CxSqlComboList;
        if (CCoWnd* pCoWnd = CoWndOf(pDX->m_pDlgWnd))
            pCoWnd->AddWindowAttachedObject(pCombo);
        pCombo->DX(pDX, nID, pLookupField, dwFlags);
        ConnectedField_ConnectCtrl(pCombo);
    }
    // Looked up again because the combo may have been attached just above. If there is still no
    // object, as when saving comes before any load, null is returned and the field is left alone.
    pWnd = ItemOf(pDX, nID);
    CWnd* pObject = pWnd != nullptr ? CWnd::FromHandlePermanent(pWnd->GetSafeHwnd()) : nullptr;
    return pObject != nullptr ? Bind(pDX, pObject, dwFlags, pszDescription, true, false, false) : nullptr;
}

// Works like the lookup variant, but pClass may name a class derived from CxComboList to be
// created instead. Bind is told to enforce kRequired here and not to skip hidden controls.
CConnectedItem* vdbField::DX(CDataExchange* pDX, UINT nID, CEnum2* pEnum, DWORD dwFlags,
                             LPCWSTR pszDescription, CRuntimeClass* pClass) {
    CWnd* pWnd = ItemOf(pDX, nID);
    if (pWnd != nullptr && CWnd::FromHandlePermanent(pWnd->GetSafeHwnd()) == nullptr &&
        !pDX->m_bSaveAndValidate) {
        CObject* pObject = pClass != nullptr ? pClass->CreateObject() : new CxComboList;
        auto* pCombo = dynamic_cast<CxComboList*>(pObject);
        // The class could not be created or is not a combo list. The object is deleted here
        // because no window has received it yet; deleting null does nothing.
        if (pCombo == nullptr) {
            delete pObject;
            return nullptr;
        }
        if (CCoWnd* pCoWnd = CoWndOf(pDX->m_pDlgWnd))
            pCoWnd->AddWindowAttachedObject(pCombo);
        pCombo->DX(pDX, nID, pEnum, dwFlags, nullptr);
        ConnectedField_ConnectCtrl(pCombo);
    }
    pWnd = ItemOf(pDX, nID);
    CWnd* pObject = pWnd != nullptr ? CWnd::FromHandlePermanent(pWnd->GetSafeHwnd()) : nullptr;
    return pObject != nullptr ? Bind(pDX, pObject, dwFlags, pszDescription, false, false, true) : nullptr;
}

// Loading makes a group object for the dialog and connection id and connects it to this field.
// Saving finds that same object among the field's items, so a save has to follow a load with the
// same dialog and id.
CConnectedItemButton* vdbField::DXButtonGroup(CDataExchange* pDX, DWORD dwFlags, DWORD dwConnectionID) {
    CWnd* pDialog = pDX->m_pDlgWnd;
    if (!pDX->m_bSaveAndValidate) {
        auto* pGroup = new CConnectedItemButton(pDialog, dwConnectionID);
        ConnectedField_ConnectCtrl(pGroup);
        pGroup->SetDXFlags(dwFlags);
        pGroup->SISLoadState(Get() != nullptr ? Get() : u"");
        return pGroup;
    }
    for (int i = 0; i < GetItemCount(); ++i) {
        auto* pGroup = static_cast<CConnectedItemButton*>(GetItem(i)->GetBaseClass(idConnectedItemButton));
        // One field can be connected to plain controls and to groups in several dialogs, so both
        // the item's kind and its dialog and id are checked.
        if (pGroup == nullptr || !pGroup->ConnectedItemButton_isThisConnection(pDialog, dwConnectionID))
            continue;
        pGroup->InitDone();
        CxString value;
        const DX_RESULT nResult = pGroup->SISSaveState(value);
        if (nResult == 4)
            DXFail(pDX, pGroup->ConnectedItemButton_GetFirstButton(), pGroup->SISGetLastError());
        Set(value, pGroup, dwFlags, nResult);
        return pGroup;
    }
    CString text = Tr(u"Подключение {connection} не найдено для текущего окна",
                      u"msgCoonectionIDOnCurrenWindowNotFound");
    // Reached only when no group matched. The id is put into the message, so connection 7 appears
    // as "7", and the exchange is failed.
    text.Replace(u"{connection}", Decimal(static_cast<long>(dwConnectionID)));
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(text);
    pDX->Fail();
    return nullptr;
}

// A check box is treated as a group holding a single button, where dwValue is the value tied to
// that button. Null means the group was not found on save.
CConnectedItemButton* vdbField::DXCheck(CDataExchange* pDX, UINT nID, DWORD dwFlags, DWORD dwConnectionID,
                                        DWORD dwValue) {
    CConnectedItemButton* pGroup = DXButtonGroup(pDX, dwFlags, dwConnectionID);
    if (pGroup != nullptr)
        pGroup->AddButton(nID, dwValue);
    return pGroup;
}

// Focus and tip come before Fail(), which in MFC throws and so ends the exchange. The text is
// passed as an argument to "%s" so that a percent sign in it is not read as a format.
void vdbField::CtrlFail(CDataExchange* pDX, CWnd* pControl, LPCWSTR pszText) {
    SetCtrlFocus(pControl);
    ShowErrorTip(pControl, u"%s", pszText);
    pDX->Fail();
}

void vdbField::CtrlFailRequired(CDataExchange* pDX, CWnd* pControl, LPCWSTR pszFieldTitle) {
    CString text = Tr(u"Обязательное поле <b>'{field}'</b> не заполнено или содержит ошибочное значение.\n"
                      u"Проверьте его значение и попробуйте сохранить данные еще раз.",
                      u"msgGen_obyazatel_n_577060158");
    text.Replace(u"{field}", pszFieldTitle != nullptr ? pszFieldTitle : u"");
    CtrlFail(pDX, pControl, text);
}

// Runs when a connected control changes. The field is updated first, so it gets the value even if
// the window checks below rule out a tip.
void vdbField::ConnectedField_OnItemChanged(CConnectedItem* pItem) {
    CWnd* pWnd = pItem != nullptr ? pItem->ConnectedItem_GetWnd() : nullptr;
    auto* pState =
        pItem != nullptr ? static_cast<CxStateInString*>(pItem->GetBaseClass(idStateInString)) : nullptr;
    if (pState == nullptr)
        return;
    CxString value;
    const DX_RESULT nResult = pState->SISSaveState(value);
    Set(value, pItem, 0, nResult);
    if (pWnd == nullptr || pWnd->GetParent() == nullptr)
        return;
    // Tips are shown only if the parent window has the CCoWndEx part.
    if (Part<CCoWndEx>(pWnd->GetParent(), idCoWndEx) == nullptr)
        return;
    // An error takes precedence; otherwise the description given at binding time is shown, if it
    // is not empty.
    if (nResult == 4) {
        ShowTip(pWnd, pState->SISGetLastError());
    } else if (auto* pData = dynamic_cast<vdbFieldData*>(pItem->ConnectedItem_GetExtraData())) {
        if (!pData->GetText().IsEmpty())
            ShowTip(pWnd, pData->GetText());
    }
}

// ---- vdbRecord

vdbRecord::vdbRecord(long nNDX, vdbTable* pTable) : m_nNDX(nNDX), m_pTable(pTable) {}

// Any failure inside SaveRecord, including one from a sub-table or from pExt, rolls the whole
// transaction back. TRUE is returned only after a successful commit.
BOOL vdbRecord::SaveChanges(vdbSaveExt* pExt) {
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr || !pSQL->StartTransaction())
        return FALSE;
    if (SaveRecord(pExt))
        return pSQL->Commit() ? TRUE : FALSE;
    pSQL->Rollback();
    return FALSE;
}

// Writes this row, then its sub-tables, then lets pExt have the last word. It opens no transaction
// itself, so a caller other than SaveChanges has to provide one.
BOOL vdbRecord::SaveRecord(vdbSaveExt* pExt) {
    // A new or copied record that was removed before being saved has no row to delete, so it
    // counts as saved, and its sub-tables and pExt are skipped.
    if (m_bRemoved && (m_nEditMode == eaAddRecord || m_nEditMode == eaCopyRecord))
        return TRUE;
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr || m_pTable == nullptr || m_pTable->GetXTable() == nullptr)
        return FALSE;
    CDXRecordSQL record(pSQL, m_pTable->GetXTable(), 0);
    record.CheckInit();
    // In copy mode m_nNDX may still be the source row's id; -1 keeps the source from being the
    // target. A reserved id reaches the new row through the ROWID field instead.
    record.SetDXIndex(static_cast<LONG>(m_nEditMode == eaCopyRecord ? -1 : m_nNDX));
    vdbExchange ex(this, &record, 0);
    if (m_nEditMode == eaCopyRecord)
        ex.SetCopyMode();
    DoExchange(ex);
    // An untouched record causes no statement of its own. Removal counts as a change even if no
    // field was modified.
    if (ex.isChanged() || m_bRemoved || m_nEditMode == eaRemoveRecord) {
        const auto action =
            static_cast<EditActions>(m_bRemoved ? static_cast<int>(eaRemoveRecord) : m_nEditMode);
        if (!record.ApplyDXRecordAction(action, nullptr, DXSQL_MAX_STATEMENT))
            return FALSE;
        // The id has to be current before the sub-tables are saved, as their rows may refer to it.
        if (m_nEditMode == eaReplaceRecord || m_nEditMode == eaAddRecord || m_nEditMode == eaCopyRecord)
            m_nNDX = record.GetLastInsertID();
    }
    // Runs even if this row was unchanged, since only nested rows may have been edited.
    if (!OnSaveSubTables())
        return FALSE;
    return pExt != nullptr ? pExt->OnAfterSaveRecord(this) : TRUE;
}

void vdbRecord::PreGetIndex(CDataExchange* pDX) {
    if (pDX == nullptr || pDX->m_bSaveAndValidate)
        return;
    PreGetIndex();
}

// Gets an id by inserting an almost empty row and deleting it at once; the table's automatic
// numbering has then moved past it. If the insert yields 42, the row 42 is deleted and the record,
// still unsaved, takes 42 as its index.
BOOL vdbRecord::PreGetIndex() {
    if (m_nEditMode != eaAddRecord && m_nEditMode != eaCopyRecord)
        return FALSE;
    CxSQL* pSQL = CxSQL::GetAppConnection();
    CxTable* pTable = m_pTable != nullptr ? m_pTable->GetXTable() : nullptr;
    CxField* pROWID = pTable != nullptr ? pTable->FindFieldByID(kROWIDFieldID) : nullptr;
    if (pSQL == nullptr || pTable == nullptr)
        return FALSE;
    // Held until the function returns. The foreign key setting belongs to the connection, so the
    // statements from switching it off to switching it on again must stay together.
    CxSQL::CLockSQL lock(pSQL);
    const CString table = pTable->GetTableName();
    const CString column = pROWID != nullptr ? FieldNameFromFull(ColumnOf(pROWID)) : CString(u"ROWID");
    // Each step runs only after the one before succeeded; the lock and the checks are always given
    // back, so a failure leaves no reserved id and no half-done state on the connection.
    BOOL bOK = pSQL->Query(u"SET foreign_key_checks=0").isValid();
    BOOL bLocked = FALSE;
    LONGLONG nID = -1;
    if (bOK)
        bOK = bLocked = pSQL->LockTable(table, 999999);
    // Foreign key checks are off because this row has no values for its reference columns. An id
    // of zero or less is treated as a failure.
    if (bOK)
        bOK = pSQL->Query(u"REPLACE INTO " + table + u" (" + column + u") values(NULL)", &nID).isValid() &&
              nID > 0;
    if (bOK)
        bOK = pSQL->Query(u"DELETE FROM " + table + u" WHERE " + column + u"=" +
                          Decimal(static_cast<long>(nID)))
                  .isValid();
    if (bLocked)
        pSQL->UnlockTable(table);
    const BOOL bChecks = pSQL->Query(u"SET foreign_key_checks=1").isValid();
    if (!bOK || !bChecks) {
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(
                Tr(u"Не удалось получить код новой записи", u"vdbRecord::PreGetIndex"));
        return FALSE;
    }
    // From here on Exchange writes the ROWID field even for a copy, so the row is inserted under
    // the reserved id.
    m_bIndexReserved = 1;
    m_nNDX = static_cast<long>(nID);
    if (pROWID != nullptr)
        if (vdbField* pField = FindField(pROWID))
            *pField = static_cast<LONG>(nID);
    return TRUE;
}

// ---- vdbTable

vdbTable::~vdbTable() {
    for (vdbRecord* p : m_records)
        delete p;
}

// Searches upwards from the parent, so this table itself is not considered even if it uses pTable.
vdbTable* vdbTable::FindParentTable(CxTable* pTable) {
    for (vdbTable* p = m_pParent; p != nullptr; p = p->m_pParent)
        if (p->m_pTable == pTable)
            return p;
    return nullptr;
}

// Marks only: the records stay in the list so that a later save can delete their rows.
void vdbTable::MarkAllRemoved() {
    for (vdbRecord* p : m_records)
        p->SetRemoved(1);
}

// The table owns the new record at once, so callers must not delete the pointer. AllocateRecord
// must only create the object; if it also added it to the list, the destructor would delete it
// twice.
vdbRecord* vdbTable::_AddRecord() {
    vdbRecord* p = AllocateRecord(-1);
    if (p == nullptr)
        return nullptr;
    p->SetEditMode(eaAddRecord);
    m_records.push_back(p);
    return p;
}

// An index of -1 asks for a new record. Null means that no row has this id, or that no record
// could be made.
vdbRecord* vdbTable::_EditRecord(long nNDX) {
    if (nNDX == -1)
        return _AddRecord();
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr || m_pTable == nullptr)
        return nullptr;
    CxResult row =
        pSQL->Query(u"SELECT * FROM " + m_pTable->GetTableName() + u" WHERE ROWID=" + Decimal(nNDX));
    if (!row.FetchRow(0))
        return nullptr;
    return _EditRecord(row);
}

vdbRecord* vdbTable::_EditRecord(CxResult& row) {
    vdbRecord* p = AllocateRecord(row.LFieldValue(u"ROWID"));
    if (p == nullptr)
        return nullptr;
    p->SetEditMode(eaChangeRecord);
    m_records.push_back(p);
    vdbExchange ex(p, row);
    p->DoExchange(ex);
    return p;
}

vdbRecord* vdbTable::_EditRecord(CDXRecord* pRecord) {
    vdbRecord* p = AllocateRecord(pRecord->GetROWIDIndex());
    if (p == nullptr)
        return nullptr;
    p->SetEditMode(eaChangeRecord);
    m_records.push_back(p);
    vdbExchange ex(p, pRecord, 1);
    p->DoExchange(ex);
    return p;
}

// Starts from a fetched row if there is one and from a blank record otherwise, then replaces the
// mode set by either path with nAction. With eaCopyRecord, for instance, the source values are
// loaded and later saved as a new row.
vdbRecord* vdbTable::_GoEditRecord(CxResult& row, int nAction) {
    vdbRecord* p = row.isFetched() ? _EditRecord(row) : _AddRecord();
    if (p != nullptr)
        p->SetEditMode(nAction);
    return p;
}

// Uses the first record as a model, which relies on all records of the table listing their fields
// in the same order. An empty table allocates a temporary record just for the search.
int vdbTable::FieldPosition(UINT nFieldID) {
    vdbRecord* pProbe = m_records.empty() ? AllocateRecord(-1) : m_records.front();
    if (pProbe == nullptr)
        return -1;
    int nPosition = -1;
    const auto& fields = pProbe->GetFieldsArray();
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->GetXField() != nullptr && fields[i]->GetXField()->GetID() == nFieldID) {
            nPosition = static_cast<int>(i);
            break;
        }
    // The temporary record was not added to the list, so an empty list shows that pProbe must be
    // deleted here.
    if (m_records.empty())
        delete pProbe;
    return nPosition;
}

// With records for 3 and 5 and wanted values 5, 8, 8, record 3 is marked removed, 5 is kept and
// one record is added for 8. Nothing is written to the database here. FALSE means the field was
// not found or a record could not be made; in the second case earlier marks and additions remain.
BOOL vdbTable::SetRecordsByValues(const std::vector<long>& values, UINT nFieldID, vdbSaveExt* pExt) {
    const int nPosition = FieldPosition(nFieldID);
    if (nPosition < 0)
        return FALSE;
    const std::unordered_set<long> wanted(values.begin(), values.end());
    std::unordered_set<long> seen(std::max<size_t>(17, values.size()));
    for (vdbRecord* p : m_records) {
        const long nValue = p->GetFieldsArray()[static_cast<size_t>(nPosition)]->GetLong();
        const bool bKept = wanted.count(nValue) != 0;
        if (!bKept)
            p->SetRemoved(1);
        if (pExt != nullptr)
            pExt->OnSetRecordsByMap(p, nValue, bKept ? eaChangeRecord : eaRemoveRecord);
        // Remembering the values already present prevents a second record for them in the next
        // loop.
        seen.insert(nValue);
    }
    for (const long nValue : values) {
        if (seen.count(nValue) != 0)
            continue;
        vdbRecord* p = _AddRecord();
        if (p == nullptr)
            return FALSE;
        *p->GetFieldsArray()[static_cast<size_t>(nPosition)] = static_cast<LONG>(nValue);
        // Called after the value is in the field, so pExt sees a record it can complete.
        if (pExt != nullptr)
            pExt->OnSetRecordsByMap(p, nValue, eaAddRecord);
        seen.insert(nValue);
    }
    return TRUE;
}

// Records marked removed are included as well, and a NULL field is entered under key 0. FALSE
// means only that the field was not found.
BOOL vdbTable::LoadMapFromRecords(CxMap<long, int>& map, UINT nFieldID) {
    const int nPosition = FieldPosition(nFieldID);
    if (nPosition < 0)
        return FALSE;
    for (size_t i = 0; i < m_records.size(); ++i)
        if (auto* p = map.AddElement(
                static_cast<long>(m_records[i]->GetFieldsArray()[static_cast<size_t>(nPosition)]->GetLong())))
            p->value = static_cast<int>(i);
    return TRUE;
}
