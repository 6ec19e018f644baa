/*
 * Opens edit forms for table rows and decides whether the user may run an edit action.
 * OpenDXEditForm builds a key from table, row and editor number, asks CreateDXEditor for the form
 * under that key, and uses the form's edit mode to tell a fresh form from one already open. A
 * fresh form gets a newly allocated record and is shown; an open one keeps the record it has. The
 * access check is separate: OpenDXEditForm does not call it, so callers must run CheckEditAccess
 * first.
 */
#include "dbcore/sqlforms/CDXListSQL.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "pelmarlib/forms/DXForm.h"

#include <map>
#include <mutex>

namespace {

int EditorNumber(DXEditorFactory factory) {
    static std::mutex lock;
    static std::map<DXEditorFactory, int> numbers;
    if (factory == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(lock);
    // emplace leaves an existing entry alone, so a factory keeps its number for the whole run: the
    // first one seen gets 1, the next 2, and asking for the first again gives 1. Null gets 0 and
    // is not stored.
    auto [it, added] = numbers.emplace(factory, static_cast<int>(numbers.size()) + 1);
    return it->second;
}

void Report(LPCTSTR pszText) {
    if (CPelmarApp* pApp = g_pThisAPP)
        pApp->AddErrorMessage(pApp->TranslateString(pszText, u"CDXListSQL::OpenDXEditForm"));
}

// The access right an edit action needs; 0 for actions that open no form.
int RightOf(EditActions action) {
    switch (action) {
    case eaAddRecord:
    case eaCopyRecord:
        return 3;
    case eaChangeRecord:
        return 4;
    case eaRemoveRecord:
        return 5;
    case eaViewRecord:
        return 1;
    default:
        return 0;
    }
}

} // namespace

BOOL CheckEditAccess(int nAccessObject, EditActions action) {
    const int nRight = RightOf(action);
    if (nRight == 0)
        return TRUE;
    const CAccessManager* pManager = GetAccessManager();
    const BOOL bAllowed =
        nAccessObject == 0 ? pManager->IsAllowAll() : pManager->IsAllowed(nAccessObject, nRight);
    if (!bAllowed) {
        // Without an application the message is dropped, but the refusal is still returned.
        if (CPelmarApp* pApp = g_pThisAPP)
            pApp->AddErrorMessage(
                pApp->TranslateString(u"Недостаточно прав для этого действия с записью", u"CheckEditAccess"));
    }
    return bAllowed;
}

void* CDXListSQL::GetBaseClass(UINT nClassID, LPCWSTR pszName) {
    if (nClassID == classID)
        return this;
    return CDXList::GetBaseClass(nClassID, pszName);
}

void CDXListSQL::SetDXEditorClass(DXEditorFactory factory) {
    CDXList::SetDXEditorClass(factory);
    // The number must follow the factory, because FormKey uses it to keep two editors of the same
    // row apart. Until this is called it stays 0.
    m_nEditorID = EditorNumber(factory);
}

CDXRecord* CDXListSQL::AllocateDXRecord(LPCTSTR pszTable, LONG nRowID) {
    CDXRecord* pRecord = AllocateSQLDXRecord(pszTable, static_cast<ULONG>(nRowID), FALSE);
    if (pRecord != nullptr)
        OnPostAllocateDXRecord(pRecord);
    return pRecord;
}

void CDXListSQL::OnBeforeReleaseDXForm(CDXForm*) {}

void CDXListSQL::OnPostAllocateDXRecord(CDXRecord*) {}

CString CDXListSQL::FormKey(LPCTSTR pszTable, LONG nRowID) const {
    CString key;
    // Table ORDERS, row 12 and editor 2 give "ORDERS : 12 : 2".
    key.Format(u"%s : %d : %d", pszTable != nullptr ? pszTable : u"", nRowID, m_nEditorID);
    return key;
}

CDXForm* CDXListSQL::OpenDXEditForm(EditActions action, LPCTSTR pszTable, LONG nRowID, CStringArrayX* pArgs) {
    CDXForm* pForm = CreateDXEditor(FormKey(pszTable, nRowID));
    if (pForm == nullptr)
        return nullptr;
    pForm->SetURLArray(pArgs);
    // A form found open under the key already has its action.
    const bool bOpen = pForm->GetDXEditMode() != eaNoAction;
    auto show = [&]() {
        pForm->DoDXForm();
        OnBeforeReleaseDXForm(pForm);
        pForm->ReleaseDXForm();
    };

    switch (action) {
    case eaChangeRecord:
    case eaRemoveRecord:
    case eaCopyRecord: {
        // The row is loaded even when the form is already open, so a row that cannot be loaded
        // ends the request here. Only a fresh form is deleted then; an open one is still in use.
        CDXRecord* pRecord = AllocateDXRecord(pszTable, nRowID);
        if (pRecord == nullptr) {
            if (!bOpen)
                delete pForm;
            return nullptr;
        }
        if (bOpen) {
            if (pForm->GetDXEditMode() != EffectiveEditAction(action))
                Report(u"Закончите выполнять предыдущее действие с этой записью");
            // The open form keeps its own record, so the one just loaded is dropped. The form is
            // shown even after the message about another action, and null tells the caller that no
            // new form was opened.
            delete pRecord;
            show();
            return nullptr;
        }
        pForm->SetDXRecord(pRecord, action, this, FALSE);
        show();
        return pForm;
    }
    case eaAddRecord: {
        if (bOpen) {
            Report(u"Вы уже добавляете запись в эту таблицу");
            OnBeforeReleaseDXForm(pForm);
            pForm->ReleaseDXForm();
            if (CCoWndEx* pCoWnd = pForm->GetDXCoWndEx())
                pCoWnd->CoActivateWindow(nullptr);
            return pForm;
        }
        CDXRecord* pRecord = AllocateDXRecord(pszTable, -1);
        if (pRecord == nullptr) {
            delete pForm;
            return nullptr;
        }
        // The record is loaded empty as row -1, but its index takes the row number passed in: a
        // call with 15 gives the index "15".
        CString index;
        index.Format(u"%d", nRowID);
        pRecord->SetDXIndex(index);
        pForm->SetDXRecord(pRecord, eaAddRecord, this, FALSE);
        show();
        return pForm;
    }
    default:
        // Other actions open nothing. The form was created before the action was looked at, so a
        // fresh one must be deleted here, while an open one stays.
        if (!bOpen)
            delete pForm;
        return nullptr;
    }
}
