/*
 * Ties a form to the record it edits, the action it was opened with and the list the record came
 * from. SetDXRecord stores these; ApplyDXFormAction runs the window exchange of the sub-forms
 * first, then applies the action to the record and has the list locate the result. Main form and
 * sub-forms hold plain pointers to each other, so attaching, moving or destroying one must update
 * both sides.
 */
#include "pelmarlib/forms/DXForm.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/forms/CCoWndEx.h"

CDXForm::CDXForm(CDXList* pList) {
    SetDXList(pList);
}

CDXForm::~CDXForm() {
    // A sub-form may go first: its main form must not reach it afterwards, nor it the main form.
    if (m_pMainForm != nullptr) {
        m_pMainForm->m_subForms.erase(this);
    }
    for (CDXForm* pSub : m_subForms) {
        if (pSub->m_pMainForm == this) {
            pSub->m_pMainForm = nullptr;
        }
    }
}

BOOL CDXForm::PreExchange(BOOL bSave, LPCWSTR pszField, CString& sValue) {
    (void)bSave;
    (void)pszField;
    (void)sValue;
    return TRUE;
}

void CDXForm::OnSetRecord(CDXRecord* pRecord, EditActions action, CDXList* pList, BOOL bKeepOwnership) {
    (void)pRecord;
    (void)action;
    (void)pList;
    (void)bKeepOwnership;
}

void CDXForm::SetDXList(CDXList* pList) {
    m_pList = pList;
    // Taken while the list is alive: GetDXList later asks the application about this pointer and
    // must not touch m_pList, which may be gone by then.
    m_pListBase = pList != nullptr ? static_cast<CBaseClass*>(pList->GetBaseClass(idBaseClass)) : nullptr;
}

CDXList* CDXForm::GetDXList() {
    if (m_pList == nullptr || m_pListBase == nullptr || g_pThisAPP == nullptr) {
        return nullptr;
    }
    return g_pThisAPP->IsObjectExists(m_pListBase, u"CDXList") ? m_pList : nullptr;
}

void CDXForm::SetDXRecord(CDXRecord* pRecord, EditActions action, CDXList* pList, BOOL bKeepOwnership) {
    m_pRecord = pRecord;
    m_action = action;
    if (pList != nullptr) {
        SetDXList(pList);
    }
    if (!bKeepOwnership) {
        m_recordOwner = pRecord;
    }
    OnSetRecord(pRecord, action, pList, bKeepOwnership);
}

void CDXForm::SetDXRecord(CDXForm* pMain) {
    if (pMain == nullptr || pMain == this) {
        return;
    }
    m_pRecord = pMain->m_pRecord;
    m_action = pMain->m_action;
    // The main form keeps ownership; this form borrows the record and gives up one it owned.
    m_recordOwner = nullptr;
    m_bSubForm = TRUE;
    if (m_pMainForm != nullptr && m_pMainForm != pMain) {
        m_pMainForm->m_subForms.erase(this);
    }
    m_pMainForm = pMain;
    pMain->m_subForms.insert(this);
}

BOOL CDXForm::ApplyDXFormAction() {
    if (m_bSubForm) {
        return TRUE; // the main form took the values
    }
    // Walks a copy, because an exchange that attaches or detaches a sub-form would invalidate an
    // iterator into m_subForms.
    for (CDXForm* pSub : std::set<CDXForm*>(m_subForms)) {
        if (pSub == this) {
            continue;
        }
        CCoWndEx* pCo = pSub->GetDXCoWndEx();
        CWnd* pWnd = pCo != nullptr ? pCo->GetWnd() : nullptr;
        if (pWnd != nullptr && pWnd->m_hWnd != nullptr && !pWnd->UpdateData(TRUE)) {
            return FALSE;
        }
    }
    if (m_pRecord == nullptr) {
        return FALSE;
    }
    const EditActions action = GetDXEditMode();
    if (action == eaNoAction || action == eaViewRecord) {
        return TRUE;
    }
    CDXList* pList = GetDXList();
    if (!m_pRecord->ApplyDXRecordAction(action, pList)) {
        if (CCoWndEx* pCo = GetDXCoWndEx()) {
            pCo->CoActivateWindow(nullptr);
        }
        return FALSE;
    }
    if (pList != nullptr) {
        // The index is read after the apply, so one that the apply sets is the one located.
        pList->LocateDXRecord(action == eaRemoveRecord ? CString(u"-1").GetString()
                                                       : m_pRecord->GetDXIndex().GetString());
    }
    return TRUE;
}

BOOL CDXForm::ApplyDXFormInTransaction() {
    if (!StartTransact()) {
        return FALSE;
    }
    // The hook must run after the apply and before the commit. The base StartTransact returns
    // FALSE, so a form that does not override it never gets this far.
    if (ApplyDXFormAction() && OnBeforeCommitTransact() && CommitTransact()) {
        return TRUE;
    }
    RollbackTransact();
    return FALSE;
}

void* CDXForm::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idDXForm) {
        return static_cast<CDXForm*>(this);
    }
    return CBaseClass::GetBaseClass(nID, pszName);
}
