/*
 * Supplies the shared behaviour of the in-place interfaces: the window defaults act on whatever
 * IOGetWnd returns and do nothing unless it is a live window. Identity queries are answered by the
 * class that knows the id, or else passed to its base.
 */
#include "pelmarlib/lists/CxInplaceObject.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/afx/CWnd.h"

void* CxInplaceObject::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idInplaceObject)
        return static_cast<CxInplaceObject*>(this);
    return CBaseClass::GetBaseClass(nID, pszName);
}

void CxInplaceObject::IOSetWindowRgn(CRgn& rgn) {
    CWnd* pWnd = IOGetWnd();
    // Detach stops the CRgn from deleting a region the system now owns. Without a live window
    // nothing is detached, and the region stays with the caller.
    if (pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr)
        ::SetWindowRgn(pWnd->GetSafeHwnd(), reinterpret_cast<HRGN>(rgn.Detach()),
                       TRUE); // the window owns it now
}

void CxInplaceObject::IOBeginEdit() {
    CWnd* pWnd = IOGetWnd();
    if (pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr) {
        pWnd->SetFocus();
        pWnd->SetWindowText(u"");
    }
}

void CxInplaceObject::IOSetReadonly(int bReadonly) {
    CWnd* pWnd = IOGetWnd();
    if (pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr)
        pWnd->EnableWindow(bReadonly == 0);
}

CxInplaceObject* FindInplaceInterface(CObject* pObject) {
    if (pObject == nullptr || g_pThisAPP == nullptr)
        return nullptr;
    CBaseClass* pBase = g_pThisAPP->GetBaseClass(pObject);
    if (pBase == nullptr)
        return nullptr;
    // The static_cast from void is valid only because the answer to this id was cast to
    // CxInplaceObject first.
    return static_cast<CxInplaceObject*>(pBase->GetBaseClass(idInplaceObject));
}

void* CxListItemManagerBase::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idListItemManager)
        return static_cast<CxListItemManagerBase*>(this);
    return CxInplaceObject::GetBaseClass(nID, pszName);
}
