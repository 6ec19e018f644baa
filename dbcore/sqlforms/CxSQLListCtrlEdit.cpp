/*
 * Turns the edit commands of a table list into open editors, in two variants. In both,
 * CanProcessCommand says whether the list takes a command, and for a row command ProcessCommand
 * checks the user's rights, then whether a row to be deleted may go, and then tells folders from
 * ordinary rows. CxSQLListCtrlEdit opens an edit form for a row and a dialog for a folder, with
 * m_bFolderEdit carrying the kind of a new record to OnPostAllocateDXRecord. CxSQLListCtrlEdit2
 * opens a document keyed by table and row id and leaves folders alone.
 */
#include "dbcore/sqlforms/CxSQLListCtrlEdit.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "dbcore/sqlforms/CMultiLevelDocument.h"
#include "dbcore/sqlforms/CxSQLMoveItemDlg.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/forms/CxFormView.h"
#include "platform/afx/CMenu.h"
#include "platform/base/crt/WideNumber.h"

IMPLEMENT_DYNAMIC(CxSQLListCtrlEdit, CxSQLListCtrl)
IMPLEMENT_DYNAMIC(CxSQLListCtrlEdit2, CxSQLListCtrl)

namespace {

constexpr DWORD kListStyle = 0x50310000; // child, visible, both scroll bars, tab stop

CString Decimal(long n) {
    CString s;
    s.Format(u"%ld", n);
    return s;
}

bool IsRowCommand(UINT nID) {
    return nID == eaChangeRecord || nID == eaRemoveRecord || nID == eaCopyRecord;
}

} // namespace

// ---- CxSQLListCtrlEdit

CxSQLListCtrlEdit::CxSQLListCtrlEdit() = default;

CxSQLListCtrlEdit::~CxSQLListCtrlEdit() = default;

// The list side is asked before the edit side, so it wins for an id both know. The untyped result
// must be cast to the class the id stands for.
void* CxSQLListCtrlEdit::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == classID)
        return this;
    if (void* p = CxSQLListCtrl::GetBaseClass(nID, pszName))
        return p;
    return CDXList::GetBaseClass(nID, pszName);
}

int CxSQLListCtrlEdit::StoreState() {
    return CxListCtrlBase::StoreState();
}

int CxSQLListCtrlEdit::RestoreState() {
    return CxListCtrlBase::RestoreState();
}

int CxSQLListCtrlEdit::CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pParent) {
    CWnd* pWnd = pParent != nullptr ? pParent : (pCoParent != nullptr ? pCoParent->GetWnd() : nullptr);
    return Create(pWnd, CRect(1, 1, 2, 2), static_cast<UINT>(-1), kListStyle);
}

// Keeps its own copy of the factory beside the base's, because GetAccessObject looks the access
// object up by it.
void CxSQLListCtrlEdit::SetDXEditorClass(DXEditorFactory factory) {
    CDXListSQL::SetDXEditorClass(factory);
    m_pEditorFactory = factory;
}

int CxSQLListCtrlEdit::GetAccessObject() {
    return CDXFormSelfReg::AccessObjectFor(
        m_pEditorFactory, m_pTable != nullptr ? m_pTable->GetTableName().GetString() : nullptr);
}

// Cases that break out of the switch are accepted only while isAllowDXEdit holds. Change and
// delete also need a selected row that GetRecord can deliver. Copy has no case here and is left to
// the base.
CCoWnd* CxSQLListCtrlEdit::CanProcessCommand(UINT nID) {
    switch (nID) {
    case ID_CREATE_FOLDER:
        if (!IsFoldersEnabled())
            return nullptr;
        break;
    case ID_SQLLIST_MOVE:
        if (!IsFoldersEnabled() || m_nSelectedID == -1)
            return nullptr;
        break;
    case eaChangeRecord:
    case eaRemoveRecord: {
        CxResult row;
        if (m_nSelectedID == -1 || !GetRecord(IMGetItemPos(m_nSelectedID), row))
            return nullptr;
        break;
    }
    case eaAddRecord:
        break;
    default:
        return CxSQLListCtrl::CanProcessCommand(nID);
    }
    return isAllowDXEdit() ? this : nullptr;
}

void CxSQLListCtrlEdit::OpenForm(EditActions action, LONG nRowID) {
    if (m_pTable == nullptr || !CheckEditAccess(GetAccessObject(), action))
        return;
    OpenDXEditForm(action, m_pTable->GetTableName(), nRowID, nullptr);
}

int CxSQLListCtrlEdit::IsSafeToRemove(LONG nRowID) {
    return IsSafeToDelete(m_pTable, nRowID, FALSE) ? 1 : 0;
}

void CxSQLListCtrlEdit::ProcessCommand(UINT nID) {
    // Each command starts as an ordinary edit; OnFolderEdit raises the flag again when a folder is
    // meant.
    m_bFolderEdit = 0;
    if (nID == eaAddRecord) {
        OpenForm(eaAddRecord, -1);
        return;
    }
    if (nID == ID_CREATE_FOLDER) {
        // Repeats the check for callers that did not ask first, so a list without folders ignores
        // the command.
        if (CanProcessCommand(ID_CREATE_FOLDER) != nullptr)
            OnFolderEdit(eaAddRecord);
        return;
    }
    if (nID == ID_SQLLIST_MOVE) {
        RunMoveDialog();
        return;
    }
    if (!IsRowCommand(nID)) {
        CxSQLListCtrl::ProcessCommand(nID);
        return;
    }
    const auto action = static_cast<EditActions>(nID);
    const LONG nRowID = m_nSelectedID;
    if (m_pTable == nullptr || nRowID == -1)
        return;
    // Rights first: a user who may not delete learns nothing of the rows that refer to this one.
    if (!CheckEditAccess(GetAccessObject(), action))
        return;
    if (action == eaRemoveRecord && !IsSafeToRemove(nRowID))
        return;
    if (!IsFoldersEnabled()) {
        OpenDXEditForm(action, m_pTable->GetTableName(), nRowID, nullptr);
        return;
    }
    CxResult row;
    if (!GetRecord(IMGetItemPos(nRowID), row))
        return;
    // A nonzero folder column marks a folder, which goes to the folder dialog for change and
    // delete; a copy command on it does nothing.
    if (row.LFieldValue(m_sFolderAlias) != 0) {
        if (action != eaCopyRecord)
            OnFolderEdit(nID);
        return;
    }
    OpenDXEditForm(action, m_pTable->GetTableName(), nRowID, nullptr);
}

int CxSQLListCtrlEdit::OnFolderEdit(UINT nAction) {
    const auto action = static_cast<EditActions>(nAction);
    if (m_pTable == nullptr || !CheckEditAccess(GetAccessObject(), action))
        return 1;
    // Raised before the record is allocated, because OnPostAllocateDXRecord passes the flag on to
    // a new record, and lowered once the dialog is done.
    m_bFolderEdit = 1;
    const LONG nRowID = action == eaAddRecord ? -1 : m_nSelectedID;
    CDXRecord* pRecord = AllocateDXRecord(m_pTable->GetTableName(), nRowID);
    if (pRecord != nullptr)
        RunFolderDialog(pRecord, action);
    m_bFolderEdit = 0;
    return 1;
}

void CxSQLListCtrlEdit::RunFolderDialog(CDXRecord* pRecord, EditActions action) {
    // Released, the dialog deletes itself and the record it owns.
    auto* pDialog = new CxEditFolder(this);
    pDialog->SetNameField(m_pNameField);
    pDialog->SetDXRecord(pRecord, action, this, FALSE);
    pDialog->DoDXForm();
    pDialog->ReleaseDXForm();
}

void CxSQLListCtrlEdit::RunMoveDialog() {
    if (m_nSelectedID == -1)
        return;
    CxSQLMoveItemDlg dlg(this, m_pNameField, m_pParentField, m_pFolderField, m_nSelectedID);
    dlg.DoModal();
}

// Gives a new record the current folder and whether it is a folder itself. A positive index is an
// existing row, so index 17 is left as it is while -1 gets the folder data.
void CxSQLListCtrlEdit::OnPostAllocateDXRecord(CDXRecord* pRecord) {
    auto* pSQLRecord = dynamic_cast<CDXRecordSQL*>(pRecord);
    if (pSQLRecord == nullptr || !IsFoldersEnabled() || _wtol(pRecord->GetDXIndex()) > 0)
        return;
    pSQLRecord->SetFolderData(m_nFolderID, m_bFolderEdit,
                              FieldNameFromFull(m_pFolderField->GetUpdateSQLFieldName()).GetString(),
                              m_pParentField);
}

// A missing key becomes -1, the id used for a new row, while a text without a number becomes 0.
CDXRecord* CxSQLListCtrlEdit::AllocateDXRecord(LPCWSTR pszKey) {
    if (m_pTable == nullptr)
        return nullptr;
    return CDXListSQL::AllocateDXRecord(m_pTable->GetTableName(), pszKey != nullptr ? _wtol(pszKey) : -1);
}

CDXRecord* CxSQLListCtrlEdit::AllocateDXRecord(LPCTSTR pszTable, LONG nRowID) {
    return CDXListSQL::AllocateDXRecord(pszTable, nRowID);
}

// A positive id such as 42 goes to SelectItemByID. A missing key, 0 or a negative id clears the
// selection instead and returns FALSE; the repaint is skipped while there is no window.
BOOL CxSQLListCtrlEdit::LocateDXRecord(LPCWSTR pszKey) {
    const long nID = pszKey != nullptr ? _wtol(pszKey) : 0;
    if (nID > 0)
        return SelectItemByID(nID);
    m_nSelectedID = -1;
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
    return FALSE;
}

void CxSQLListCtrlEdit::StartSelectMode(CBaseClass* pRequester, LPCWSTR pszText, LONG nValue) {
    CxSQLListCtrl::StartSelectMode(pRequester, pszText, nValue);
    if (nValue != -1)
        SelectItemByID(nValue);
}

// ---- CxSQLListCtrlEdit2

CxSQLListCtrlEdit2::CxSQLListCtrlEdit2() = default;

CxSQLListCtrlEdit2::~CxSQLListCtrlEdit2() = default;

void* CxSQLListCtrlEdit2::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == classID)
        return this;
    if (void* p = CxSQLListCtrl::GetBaseClass(nID, pszName))
        return p;
    return CRemovebleParent::GetBaseClass(nID, pszName);
}

int CxSQLListCtrlEdit2::StoreState() {
    return CxListCtrlBase::StoreState();
}

int CxSQLListCtrlEdit2::RestoreState() {
    return CxListCtrlBase::RestoreState();
}

int CxSQLListCtrlEdit2::GetAccessObject() {
    return CDXFormSelfReg::AccessObjectFor(nullptr, m_pTable != nullptr ? m_pTable->GetTableName().GetString()
                                                                        : nullptr);
}

// OK counts as changing the selected row. The cases that break out need an editor, so without
// m_pEditor the list refuses them, adding included.
CCoWnd* CxSQLListCtrlEdit2::CanProcessCommand(UINT nID) {
    switch (nID) {
    case eaChangeRecord:
    case IDOK:
    case eaRemoveRecord: {
        CxResult row;
        if (m_nSelectedID == -1 || !GetRecord(IMGetItemPos(m_nSelectedID), row))
            return nullptr;
        break;
    }
    case ID_SQLLIST_MOVE:
        if (!IsFoldersEnabled() || m_nSelectedID == -1)
            return nullptr;
        break;
    case eaAddRecord:
        break;
    case ID_CREATE_FOLDER:
        // Folders of a multi-level document's table are not made here.
        return nullptr;
    default:
        return CxSQLListCtrl::CanProcessCommand(nID);
    }
    return m_pEditor != nullptr ? this : nullptr;
}

void CxSQLListCtrlEdit2::ProcessCommand(UINT nID) {
    if (nID == eaAddRecord) {
        // An empty result stands for a new record: GoEditRecord finds no fetched row in it and
        // uses the id -1.
        CxResult none;
        GoEditRecord(none, eaAddRecord);
        return;
    }
    if (nID == ID_SQLLIST_MOVE) {
        RunMoveDialog();
        return;
    }
    // Mapped before the row command test, which does not know IDOK and would pass it to the base.
    if (nID == IDOK)
        nID = eaChangeRecord;
    if (!IsRowCommand(nID)) {
        CxSQLListCtrl::ProcessCommand(nID);
        return;
    }
    const LONG nRowID = m_nSelectedID;
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (m_pTable == nullptr || nRowID == -1 || pSQL == nullptr)
        return;
    if (!CheckEditAccess(GetAccessObject(), static_cast<EditActions>(nID)))
        return;
    if (nID == eaRemoveRecord && !IsSafeToDelete(m_pTable, nRowID, FALSE))
        return;
    // The editor gets the whole table row, read anew by its id and not from the list's page. When
    // the row has gone from the table meanwhile, nothing opens.
    CxResult row =
        pSQL->Query(u"SELECT * FROM " + m_pTable->GetTableName() + u" WHERE ROWID=" + Decimal(nRowID));
    if (!row.isValid() || !row.FetchRow(0))
        return;
    // Folders are not this list's to edit.
    if (IsFoldersEnabled() &&
        row.LFieldValue(FieldNameFromFull(m_pFolderField->GetUpdateSQLFieldName())) != 0)
        return;
    GoEditRecord(row, nID);
}

// The base adds the create-folder entry when the list has folders, so it is taken out afterwards
// by its command.
void CxSQLListCtrlEdit2::OnCreateContextMenuBefore(CMenu* pMenu, int& nCount, CWnd* pWnd) {
    CxSQLListCtrl::OnCreateContextMenuBefore(pMenu, nCount, pWnd);
    if (pMenu != nullptr)
        pMenu->DeleteMenu(ID_CREATE_FOLDER, MF_BYCOMMAND);
}

void CxSQLListCtrlEdit2::RunMoveDialog() {
    if (m_nSelectedID == -1)
        return;
    CxSQLMoveItemDlg dlg(this, m_pNameField, m_pParentField, m_pFolderField, m_nSelectedID);
    dlg.DoModal();
}

// Opens the document of the row, or activates the view of one already open; both return 1. Only
// the right to add is checked here, so for other actions the caller must check first, as
// ProcessCommand does.
int CxSQLListCtrlEdit2::GoEditRecord(CxResult& row, UINT nAction) {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr || m_pTable == nullptr || m_pEditor == nullptr)
        return 0;
    const auto action = static_cast<EditActions>(nAction);
    if (action == eaAddRecord && !CheckEditAccess(GetAccessObject(), action))
        return 0;
    const bool bPositioned = row.isValid() && row.isFetched();
    const long nID = bPositioned ? row.LFieldValue(u"ROWID") : -1;
    CString sKey;
    // Table Clients and row 42 give Clients:42, and a new record gives Clients:-1. New records of
    // one table thus share a key, which lets a second add find the document of the first.
    sKey.Format(u"%s:%d", m_pTable->GetTableInternalName(), static_cast<int>(nID));
    OpenDocumentData_ request;
    CDocument* pDoc = pApp->PreOpenDocument(sKey, m_pEditor, request);
    if (pDoc == nullptr)
        return 0;
    POSITION pos = pDoc->GetFirstViewPosition();
    CView* pView = pos != nullptr ? pDoc->GetNextView(pos) : nullptr;
    auto* pFormView = pView != nullptr && pView->IsKindOf(RUNTIME_CLASS(CxFormView)) ? pView : nullptr;
    CCoWnd* pViewCo = pFormView != nullptr ? pApp->GetCoWnd(pFormView) : nullptr;
    // Only a document made by this call is given a record and opened; one already open is not
    // loaded again.
    if (request.m_bCreated) {
        auto* pExt = pViewCo != nullptr ? static_cast<CMultiLevelDocumentEditExt*>(
                                              pViewCo->GetBaseClass(CMultiLevelDocumentEditExt::classID))
                                        : nullptr;
        if (pExt != nullptr) {
            CDXRecord* pRecord = pExt->MultiLevelDocument_GetRecord(&row, action);
            // A new record goes into the folder the list shows: folder 25 writes 25 to the parent
            // field, while 0 writes NULL. An existing row keeps its parent.
            if (pRecord != nullptr && !bPositioned && m_pParentField != nullptr) {
                const CString sParent = FieldNameFromFull(m_pParentField->GetUpdateSQLFieldName());
                if (m_nFolderID != 0)
                    pRecord->SetFieldValue(sParent, Decimal(m_nFolderID).GetString());
                else
                    pRecord->SetFieldNull(sParent);
            }
        }
        OnPreOpenEdit(pView);
        pApp->OpenDocument(request);
        return 1;
    }
    // Reached when the document existed already. For an add the user is told that a new record is
    // still open, and in either case its view is activated.
    if (action == eaAddRecord)
        pApp->AddErrorMessage(pApp->TranslateString(u"Вы уже добавляете запись в эту таблицу",
                                                    u"msgVyUjeDobavlyaeteVEtuTablicu"));
    if (pViewCo != nullptr)
        pViewCo->CoActivateWindow(nullptr);
    return 1;
}
