/*
 * Two trees show one table's rows as folders and items and turn the menu commands add, change,
 * remove, move and select into work on the selected row. The shared base answers
 * CanProcessCommand, tests the same conditions again in ProcessCommand and hands add, change and
 * remove to the virtual OnFolderEdit. One tree implements that with a registered form or the
 * folder-name dialog, the other by opening a document. Both check access before they open an
 * editor, and both use the selected ID, where -1 means no selection, to find the row or the parent
 * of a new one.
 */
#include "dbcore/sqlforms/CxSQLEditTreeCtrl.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "dbcore/sqlforms/CMultiLevelDocument.h"
#include "dbcore/sqlforms/CxSQLMoveItemDlg.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "pelmarlib/forms/CxFormView.h"
#include "platform/base/crt/WideNumber.h"

// CxSQLEditTreeBase declares no runtime class, so both trees name CxSQLTreeCtrl as their runtime
// base. IsKindOf therefore steps straight from either tree to CxSQLTreeCtrl.
IMPLEMENT_DYNCREATE(CxSQLEditTreeCtrl, CxSQLTreeCtrl)
IMPLEMENT_DYNCREATE(CxSQLEditTreeCtrl2, CxSQLTreeCtrl)

// ---- commands of both trees

CxSQLEditTreeBase::CxSQLEditTreeBase() {
    // Editing through the tree never marks the form around it modified.
    DisableModify();
}

// Asks the three base classes in turn and returns the first part found. The result is an untyped
// pointer, so a caller has to cast it to exactly the class whose ID it asked for.
void* CxSQLEditTreeBase::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (void* pPart = CxSQLTreeCtrl::GetBaseClass(nID, pszName))
        return pPart;
    if (void* pPart = CDXListSQL::GetBaseClass(nID, pszName))
        return pPart;
    return CxSelWindow::GetBaseClass(nID, pszName);
}

// The factory is kept here as well because CheckAccess needs it to find the access object of the
// registered form.
void CxSQLEditTreeBase::SetDXEditorClass(DXEditorFactory factory) {
    CDXListSQL::SetDXEditorClass(factory);
    m_pFactory = factory;
}

// The window is tested first, so the tree can be asked before it is created and then answers
// FALSE. A selected item whose record cannot be read counts as no selection.
BOOL CxSQLEditTreeBase::HasSelectedRecord() {
    HTREEITEM h = m_hWnd != nullptr ? GetSelectedItem() : nullptr;
    CxResult row;
    return h != nullptr && GetRecord(h, row) ? TRUE : FALSE;
}

BOOL CxSQLEditTreeBase::CheckAccess(EditActions action) {
    CxTable* pTable = GetMainTable();
    return CheckEditAccess(CDXFormSelfReg::AccessObjectFor(
                               m_pFactory, pTable != nullptr ? pTable->GetTableName().GetString() : nullptr),
                           action);
}

// Returns the window that will carry out the command, or null when it cannot run now. Adding needs
// no selection, since a row may go to the top level, while changing and removing need the selected
// row's record and moving needs its ID.
CCoWnd* CxSQLEditTreeBase::CanProcessCommand(UINT nID) {
    switch (nID) {
    case eaAddRecord:
        return isAllowDXEdit() ? this : nullptr;
    case eaChangeRecord:
    case eaRemoveRecord:
        return HasSelectedRecord() && isAllowDXEdit() ? this : nullptr;
    case kMoveCommand:
        return GetSelectedID() != -1 && isAllowDXEdit() ? this : nullptr;
    case eaSelectRecord:
        return m_hWnd != nullptr && GetSelectedItem() != nullptr && IsSelectMode() ? this : nullptr;
    default:
        return CxSQLTreeCtrl::CanProcessCommand(nID);
    }
}

// Repeats the tests of CanProcessCommand, because the selection may have changed since or the
// command may arrive without that question being asked. A command whose conditions fail is dropped
// without a message.
void CxSQLEditTreeBase::ProcessCommand(UINT nID) {
    switch (nID) {
    case eaAddRecord:
        if (isAllowDXEdit())
            OnFolderEdit(eaAddRecord);
        return;
    case eaChangeRecord:
        if (HasSelectedRecord() && isAllowDXEdit())
            OnFolderEdit(eaChangeRecord);
        return;
    case eaRemoveRecord:
        // The deletion check comes last, so it runs only for a loaded row in a tree that allows
        // editing.
        if (HasSelectedRecord() && isAllowDXEdit() && IsSafeToDelete(GetMainTable(), GetSelectedID(), FALSE))
            OnFolderEdit(eaRemoveRecord);
        return;
    case kMoveCommand: {
        // This nID is the row's ID and hides the command parameter of the same name inside the
        // block.
        const long nID = GetSelectedID();
        if (nID == -1 || !isAllowDXEdit())
            return;
        CxSQLMoveItemDlg dlg(this, m_pNameField, m_pParentField, nullptr, nID);
        dlg.DoModal();
        return;
    }
    case eaSelectRecord: {
        const long nID = GetSelectedID();
        if (nID != -1 && IsSelectMode())
            ReturnSelect(nID);
        return;
    }
    default:
        CxSQLTreeCtrl::ProcessCommand(nID);
        return;
    }
}

// Reads the key as a decimal row ID: "42" gives 42 and TRUE, while a null or non-numeric key gives
// 0 and FALSE. The result only says that the key is a positive number, not that the row is in the
// tree.
BOOL CxSQLEditTreeBase::LocateDXRecord(LPCWSTR pszKey) {
    const long nID = pszKey != nullptr ? _wtol(pszKey) : 0;
    SetPendingSelectID(nID);
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
    return nID > 0 ? TRUE : FALSE;
}

// ---- the tree that edits through a form or the folder dialog

void* CxSQLEditTreeCtrl::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == classID)
        return this;
    return CxSQLEditTreeBase::GetBaseClass(nID, pszName);
}

// Fills in the parent of the record that the base class made. A row ID of -1 means a new row,
// which gets the selected folder as parent, or 0 without a selection. A record that is null or not
// a CDXRecordSQL is returned as it came.
CDXRecord* CxSQLEditTreeCtrl::AllocateDXRecord(LPCTSTR pszTable, LONG nRowID) {
    CDXRecord* pRecord = CDXListSQL::AllocateDXRecord(pszTable, nRowID);
    auto* pSQLRecord = dynamic_cast<CDXRecordSQL*>(pRecord);
    if (pSQLRecord == nullptr)
        return pRecord;
    if (nRowID == -1) {
        const long nSelected = GetSelectedID();
        pSQLRecord->SetFolderData(nSelected != -1 ? nSelected : 0, 0, nullptr, m_pParentField);
    } else if (m_pParentField != nullptr) {
        // An existing row is given the parent it already has, read from its own record under the
        // bare column name. A row stored under folder 17 is thus set to 17 again, whichever item
        // is selected.
        pSQLRecord->SetFolderData(
            static_cast<LONG>(_wtol(
                pSQLRecord->SFieldValue(FieldNameFromFull(m_pParentField->GetUpdateSQLFieldName()), u"0")
                    .GetString())),
            0, nullptr, m_pParentField);
    }
    return pRecord;
}

// Returns 0 when there is no table, access is refused or no record can be made, and 1 once an
// editor was started. A registered editor class takes precedence over the folder-name dialog.
int CxSQLEditTreeCtrl::OnFolderEdit(EditActions action) {
    CxTable* pTable = GetMainTable();
    if (pTable == nullptr)
        return 0;
    const long nSelected = GetSelectedID();
    if (HasEditorClass()) {
        // Without a selection the form can only add. The action is replaced before the access
        // check, so the right that is tested is the one for adding.
        if (nSelected == -1)
            action = eaAddRecord;
        if (!CheckAccess(action))
            return 0;
        OpenDXEditForm(action, pTable->GetTableName(), nSelected != -1 ? nSelected : 0);
        return 1;
    }
    if (!CheckAccess(action))
        return 0;
    const LONG nRowID = action == eaAddRecord ? -1 : static_cast<LONG>(nSelected);
    CDXRecord* pRecord = AllocateDXRecord(pTable->GetTableName(), nRowID);
    // No record for the row means that the tree may show outdated rows, so a reload is posted
    // instead of opening the dialog.
    if (pRecord == nullptr) {
        PostReloadData(kSQLTreeReloadRows, 50);
        return 0;
    }
    // The dialog names folders: in a tree of folders a new row must be one, or it would not be shown.
    auto* pSQLRecord = dynamic_cast<CDXRecordSQL*>(pRecord);
    if (action == eaAddRecord && pSQLRecord != nullptr && m_pFolderField != nullptr)
        pSQLRecord->SetFolderData(nSelected != -1 ? nSelected : 0, 1,
                                  FieldNameFromFull(m_pFolderField->GetUpdateSQLFieldName()), m_pParentField);
    // Released, the dialog deletes itself and the record it owns.
    auto* pDialog = new CxEditFolder(this);
    pDialog->SetNameField(m_pNameField);
    pDialog->SetDXRecord(pRecord, action, this, FALSE);
    pDialog->DoDXForm();
    pDialog->ReleaseDXForm();
    return 1;
}

// ---- the tree that opens documents

void* CxSQLEditTreeCtrl2::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == classID)
        return this;
    return CxSQLEditTreeBase::GetBaseClass(nID, pszName);
}

// Opens one document per table and row. PreOpenDocument finds or creates it, a new one gets its
// record and the OnPreOpenEdit hook, and OpenDocument finishes the request.
int CxSQLEditTreeCtrl2::OnFolderEdit(EditActions action) {
    CxTable* pTable = GetMainTable();
    CPelmarApp* pApp = g_pThisAPP;
    if (pTable == nullptr || pApp == nullptr || m_pEditor == nullptr)
        return 0;
    if (!CheckAccess(action))
        return 0;
    const long nSelected = GetSelectedID();
    CString key;
    // The key identifies the document, for example "Items:42" for row 42, or "Items:-1" when
    // nothing is selected.
    key.Format(u"%s:%ld", pTable->GetTableInternalName(), nSelected);
    OpenDocumentData_ request;
    CDocument* pDoc = pApp->PreOpenDocument(key, m_pEditor, request);
    if (pDoc == nullptr)
        return 0;
    POSITION pos = pDoc->GetFirstViewPosition();
    CView* pView = pos != nullptr ? pDoc->GetNextView(pos) : nullptr;
    auto* pForm = dynamic_cast<CxFormView*>(pView);
    // The document was open already, so its form is brought to the front and its record is left
    // alone. Loading the row again here could overwrite what the user has typed.
    if (!request.m_bCreated) {
        if (action == eaAddRecord)
            pApp->AddErrorMessage(pApp->TranslateString(u"Вы уже добавляете запись в эту таблицу",
                                                        u"msgVyUjeDobavlyaeteVEtuTablicu"));
        if (pForm != nullptr)
            pForm->CoActivateWindow(nullptr);
        return 1;
    }
    if (pForm != nullptr) {
        CxSQL* pSQL = CxSQL::GetAppConnection();
        CxResult row;
        BOOL bFetched = FALSE;
        // The selected row is read afresh from the database. A change edits this row, while an add
        // takes just its ID as the parent.
        if (pSQL != nullptr && nSelected != -1) {
            row = pSQL->Query(u"SELECT * FROM " + pTable->GetTableName() + u" WHERE ROWID=" +
                              LongToString(static_cast<LONG>(nSelected)));
            bFetched = row.isValid() && row.FetchRow(0) ? TRUE : FALSE;
        }
        // The edit part is found through the class ID lookup, and a form without one is opened
        // with no record set here.
        CCoWnd* pCoWnd = pApp->GetCoWnd(pForm);
        auto* pEdit = pCoWnd != nullptr ? static_cast<CMultiLevelDocumentEditExt*>(
                                              pCoWnd->GetBaseClass(CMultiLevelDocumentEditExt::classID))
                                        : nullptr;
        if (pEdit != nullptr) {
            CxResult empty;
            // An add, or a row that could not be read, gets the empty result, so the record starts
            // without values.
            CDXRecord* pRecord = pEdit->MultiLevelDocument_GetRecord(
                action != eaAddRecord && bFetched ? &row : &empty, action);
            // A new row starts in the selected folder.
            if (pRecord != nullptr && m_pParentField != nullptr && (action == eaAddRecord || !bFetched))
                pRecord->SetFieldValue(FieldNameFromFull(m_pParentField->GetUpdateSQLFieldName()),
                                       LongToString(bFetched ? row.RowID() : 0));
        }
        OnPreOpenEdit(pForm);
    }
    pApp->OpenDocument(request);
    return 1;
}
