/*
 * Turns a tree into a page switcher: an item's record in m_pages holds its page, and SelectItem
 * creates, places and shows that page while hiding the previous one. A user's click is intercepted
 * in OnChildNotify and sent through SelectItem, so clicks and calls from code share one path with
 * the same right of refusal. UpdateClientArea lays the selected page over the placeholder, both on
 * selection and when the placeholder changes size. Records belong to the map, and are freed with
 * their items or, at the latest, in the destructor.
 */
#include "pelmarlib/forms/CxTreeTab.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/afx/CDialog.h"

IMPLEMENT_DYNAMIC(CxTreeTab, CxTreeCtrl)

LRESULT CxTreeTabPlace::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CStatic::WindowProc(message, wParam, lParam);
    // The base class handles the message first, so the placeholder has processed its new size
    // before the page is moved over it.
    if (message == WM_SIZE && m_hWnd != nullptr && m_pOwner != nullptr)
        m_pOwner->UpdateClientArea();
    return result;
}

CxTreeTab::CxTreeTab() = default;

CxTreeTab::~CxTreeTab() {
    // The items' records and the pages they own go with the items.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
    // Frees the records still in the map, for example when the tree window was already gone. Items
    // deleted through OnDeleteTreeItemData have removed their key, so no record is freed twice.
    for (POSITION pos = m_pages.GetStartPosition(); pos != nullptr;) {
        HTREEITEM hItem = nullptr;
        TAB_WINDOWS* pRecord = nullptr;
        m_pages.GetNextAssoc(pos, hItem, pRecord);
        // A page created from a class belongs to the tree tab whatever bOwns says; a ready page is
        // deleted only if it was handed over with bOwns set.
        if (pRecord != nullptr && (pRecord->bOwns != 0 || pRecord->pClass != nullptr)) {
            if (pRecord->pWnd != nullptr && pRecord->pWnd->m_hWnd != nullptr &&
                ::IsWindow(pRecord->pWnd->m_hWnd))
                pRecord->pWnd->DestroyWindow();
            delete pRecord->pWnd;
        }
        delete pRecord;
    }
    m_pages.RemoveAll();
    // Detaches the object from the dialog's control, since an MFC window object that is still
    // attached would destroy the window in its own destructor.
    if (m_place.m_hWnd != nullptr)
        m_place.UnsubclassWindow();
}

void* CxTreeTab::GetBaseClass(UINT nID, LPCWSTR pszName) {
    switch (nID) {
    case idTreeTab:
        return this;
    case idCoWnd:
        return static_cast<CCoWnd*>(this);
    case idCoForm:
        return static_cast<CCoForm*>(this);
    // Names the path through CCoForm so that the pointer refers to the CBaseClass part of that
    // base; the void return type leaves no later chance to adjust it.
    case idBaseClass:
        return static_cast<CBaseClass*>(static_cast<CCoForm*>(this));
    default:
        return CxTreeCtrl::GetBaseClass(nID, pszName);
    }
}

int CxTreeTab::DX(CDataExchange* pDX, UINT nTreeID, UINT nPlaceID) {
    DDX_Control(pDX, static_cast<int>(nTreeID), *this);
    if (pDX->m_bSaveAndValidate)
        return 0;
    // The check against this keeps the tree tab from becoming its own co-parent, which would close
    // the parent chain into a loop.
    if (CCoWnd* pFormCo = CoWndOf(pDX->m_pDlgWnd); pFormCo != nullptr && pFormCo != this)
        SetCoParent(pFormCo);
    if (m_hPlace == nullptr) {
        SetPlace(nPlaceID);
        // A hidden placeholder still has a window rectangle, and that is all UpdateClientArea
        // takes from it.
        if (m_hPlace != nullptr)
            ::ShowWindow(m_hPlace, SW_HIDE);
    }
    return 1;
}

void CxTreeTab::SetPlace(UINT nPlaceID) {
    m_place.m_pOwner = this;
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return;
    // The first placeholder found is kept for good: a later call with another id only lays out the
    // page again.
    if (m_hPlace == nullptr) {
        HWND hPlace = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nPlaceID));
        if (hPlace == nullptr)
            return;
        m_hPlace = hPlace;
        // A placeholder the form made a library control of keeps its object; the pages still lie on it,
        // only its size changes are not heard.
        if (CWnd::FromHandlePermanent(hPlace) == nullptr)
            m_place.SubclassWindow(hPlace);
    }
    UpdateClientArea();
}

CxTreeTab::TAB_WINDOWS* CxTreeTab::GetRecord(HTREEITEM hItem) {
    TAB_WINDOWS* pRecord = nullptr;
    if (hItem == nullptr || !m_pages.Lookup(hItem, pRecord))
        return nullptr;
    return pRecord;
}

// Takes over pRecord and deletes it if the tree refuses the item, so callers must not touch the
// record after a null result.
HTREEITEM CxTreeTab::InsertRecord(LPCWSTR pszTitle, TAB_WINDOWS* pRecord, HTREEITEM hParent,
                                  HTREEITEM hAfter) {
    HTREEITEM hItem = CTreeCtrl::InsertItem(pszTitle, hParent, hAfter);
    if (hItem == nullptr) {
        delete pRecord;
        return nullptr;
    }
    // The record must be in the map before SelectItem runs, because SelectItem finds the page
    // through GetRecord. With nothing selected yet, the new item is selected at once, which
    // creates its page.
    m_pages.SetAt(hItem, pRecord);
    if (GetSelectedItem() == nullptr)
        SelectItem(hItem);
    Invalidate(TRUE);
    return hItem;
}

// Stores just the class; the page object is made by SelectItem on the first selection. Until then
// GetTab answers null for the item and FindTab cannot find its page.
HTREEITEM CxTreeTab::InsertItem(LPCWSTR pszTitle, CRuntimeClass* pPageClass, UINT nData, HTREEITEM hParent,
                                HTREEITEM hAfter) {
    auto* pRecord = new TAB_WINDOWS;
    pRecord->pClass = pPageClass;
    pRecord->bOwns = 1;
    pRecord->sTitle = pszTitle;
    pRecord->dwData = nData;
    return InsertRecord(pszTitle, pRecord, hParent, hAfter);
}

HTREEITEM CxTreeTab::InsertItem(LPCWSTR pszTitle, CCoWnd* pPage, int bOwns, UINT nData, HTREEITEM hParent,
                                HTREEITEM hAfter) {
    auto* pRecord = new TAB_WINDOWS;
    pRecord->pCoWnd = pPage;
    pRecord->pWnd = pPage != nullptr ? pPage->GetWnd() : nullptr;
    pRecord->bOwns = bOwns;
    pRecord->sTitle = pszTitle;
    pRecord->dwData = nData;
    // Links a ready page to the tree tab at once, though its window may not exist until SelectItem
    // creates it.
    if (pPage != nullptr)
        pPage->SetCoParent(this);
    return InsertRecord(pszTitle, pRecord, hParent, hAfter);
}

// Sends synchronously and returns the receiver's answer, which SelectItem reads as a refusal when
// non-zero. A target without a window yields 0, so it cannot block a change.
LRESULT CxTreeTab::SendNotify(CWnd* pTarget, UINT nCode, HTREEITEM hOld, HTREEITEM hNew) {
    if (pTarget == nullptr || pTarget->m_hWnd == nullptr)
        return 0;
    NMTREETAB nm{};
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = nCode;
    nm.hOld = hOld;
    nm.hNew = hNew;
    return pTarget->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()),
                                reinterpret_cast<LPARAM>(&nm));
}

void CxTreeTab::SelectItem(HTREEITEM hItem) {
    HTREEITEM hOld = GetSelectedItem();
    if (hItem == hOld)
        return;
    // Marks the change as made by this method, so that OnChildNotify lets through the
    // TVN_SELCHANGING caused by TVM_SELECTITEM below. Each early return has to clear it again, or
    // later clicks would bypass the page switch.
    m_bSelecting = 1;
    CWnd* pParent = GetParent();
    if (SendNotify(pParent, ttnSelChanging, hOld, hItem) != 0) {
        m_bSelecting = 0;
        return;
    }
    TAB_WINDOWS* pOld = GetRecord(hOld);
    CWnd* pOldWnd =
        pOld != nullptr && pOld->pWnd != nullptr && pOld->pWnd->m_hWnd != nullptr ? pOld->pWnd : nullptr;
    // The parent is asked first and the page being left second. Both questions come before the
    // tree's selection moves, so a refusal needs nothing undone.
    if (pOldWnd != nullptr && SendNotify(pOldWnd, ttnPageLeave, hOld, hItem) != 0) {
        m_bSelecting = 0;
        return;
    }
    SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem));
    // Holds back the parent's drawing until the new page is up and the old one hidden, which
    // avoids flicker. The matching SetRedraw(TRUE) below depends on the same two pointers.
    if (pOldWnd != nullptr && pParent != nullptr)
        pParent->SetRedraw(FALSE);

    CWnd* pShown = nullptr;
    if (TAB_WINDOWS* pRecord = GetRecord(hItem)) {
        if (pRecord->pWnd == nullptr && pRecord->pClass != nullptr) {
            CObject* pObject = pRecord->pClass->CreateObject();
            // CreateObject may yield an object that is not a window; it is deleted, and the item
            // then stays without a page.
            pRecord->pWnd = dynamic_cast<CWnd*>(pObject);
            if (pRecord->pWnd == nullptr)
                delete pObject;
            pRecord->pCoWnd = pRecord->pWnd != nullptr ? CoWndOf(pRecord->pWnd) : nullptr;
            if (pRecord->pCoWnd != nullptr)
                pRecord->pCoWnd->SetCoParent(this);
        }
        if (pRecord->pWnd != nullptr && pRecord->pWnd->m_hWnd == nullptr && pRecord->pCoWnd != nullptr) {
            // Creating the page's window can move the focus, so it is remembered and given back if
            // that window still exists.
            HWND hFocus = ::GetFocus();
            pRecord->pCoWnd->CreateInplaceWindow(GetCoParent(), pParent);
            // Creation was handed the tree tab's own co-parent, so the page is tied to the tree
            // tab again afterwards.
            pRecord->pCoWnd->SetCoParent(this);
            // Puts the page directly behind the tree in the z-order, which is also the dialog's
            // tab order: the Tab key goes from the tree into its page.
            if (pRecord->pWnd->m_hWnd != nullptr)
                ::SetWindowPos(pRecord->pWnd->m_hWnd, m_hWnd, 0, 0, 0, 0,
                               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            if (hFocus != nullptr && ::IsWindow(hFocus))
                ::SetFocus(hFocus);
        }
        // The page gets its place before ttnPageShow and ShowWindow, so it does not appear at a
        // wrong position first.
        UpdateClientArea();
        if (pRecord->pWnd != nullptr && pRecord->pWnd->m_hWnd != nullptr && (m_nFlags & kNoShow) == 0) {
            SendNotify(pRecord->pWnd, ttnPageShow, hOld, hItem);
            pRecord->pWnd->ShowWindow(SW_SHOW);
            pRecord->pWnd->Invalidate(FALSE);
            pShown = pRecord->pWnd;
        }
    }
    UpdateClientArea();
    // Comparing with pShown matters when two items share one page, which would otherwise be hidden
    // right after being shown. If the new item has no page, the old one is still hidden.
    if (pOldWnd != nullptr && (m_nFlags & kNoShow) == 0 && pOldWnd != pShown && pOldWnd->m_hWnd != nullptr)
        pOldWnd->ShowWindow(SW_HIDE);
    if (pOldWnd != nullptr) {
        if (pParent != nullptr)
            pParent->SetRedraw(TRUE);
        Invalidate(TRUE);
    }
    if (pParent != nullptr)
        pParent->Invalidate(FALSE);
    if (pShown != nullptr) {
        pShown->Invalidate(TRUE);
        pShown->UpdateWindow();
    }
    // The answer is ignored, as the change is already complete.
    SendNotify(pParent, ttnSelChanged, hOld, hItem);
    m_bSelecting = 0;
}

void CxTreeTab::UpdateClientArea() {
    TAB_WINDOWS* pRecord = GetRecord(m_hWnd != nullptr ? GetSelectedItem() : nullptr);
    if (pRecord == nullptr || pRecord->pWnd == nullptr || pRecord->pWnd->m_hWnd == nullptr ||
        m_hPlace == nullptr || !::IsWindow(m_hPlace))
        return;
    // The rectangle comes in screen coordinates, while MoveWindow on a child expects those of its
    // parent. With the parent's client origin at (100,150), a placeholder at (300,200)-(700,500)
    // becomes (200,50)-(600,350), still 400 by 300.
    CRect rc;
    ::GetWindowRect(m_hPlace, &rc);
    if (CWnd* pParent = GetParent())
        pParent->ScreenToClient(&rc);
    pRecord->pWnd->MoveWindow(&rc, TRUE);
}

CCoWnd* CxTreeTab::GetTab(HTREEITEM hItem) {
    if (hItem == nullptr && m_hWnd != nullptr)
        hItem = GetSelectedItem();
    TAB_WINDOWS* pRecord = GetRecord(hItem);
    return pRecord != nullptr ? pRecord->pCoWnd : nullptr;
}

// Walks the whole map, because records are keyed by item and not by page. If several items share a
// page, the one met first in the map's order is returned.
HTREEITEM CxTreeTab::FindTab(CCoWnd* pPage) {
    if (pPage == nullptr)
        return nullptr;
    for (POSITION pos = m_pages.GetStartPosition(); pos != nullptr;) {
        HTREEITEM hItem = nullptr;
        TAB_WINDOWS* pRecord = nullptr;
        m_pages.GetNextAssoc(pos, hItem, pRecord);
        if (pRecord != nullptr && pRecord->pCoWnd == pPage)
            return hItem;
    }
    return nullptr;
}

CCoWnd* CxTreeTab::GetParentItem(CCoWnd* pPage) {
    HTREEITEM hItem = FindTab(pPage);
    if (hItem == nullptr)
        return nullptr;
    // Qualified because this class has a GetParentItem of its own that takes a page. The result is
    // null for a top-level item, and also when the parent item's page has not been created yet.
    HTREEITEM hParent = CTreeCtrl::GetParentItem(hItem);
    return hParent != nullptr ? GetTab(hParent) : nullptr;
}

void CxTreeTab::UpdateTitle(CCoWnd* pPage) {
    if (HTREEITEM hItem = FindTab(pPage))
        SetItemText(hItem, pPage->GetCoTitle());
}

void CxTreeTab::OnDeleteTreeItemData(HTREEITEM hItem) {
    if (TAB_WINDOWS* pRecord = GetRecord(hItem)) {
        // The same ownership rule as in the destructor: the window goes before its object, and a
        // ready page without bOwns is left to its supplier.
        if (pRecord->bOwns != 0 || pRecord->pClass != nullptr) {
            if (pRecord->pWnd != nullptr && pRecord->pWnd->m_hWnd != nullptr &&
                ::IsWindow(pRecord->pWnd->m_hWnd))
                pRecord->pWnd->DestroyWindow();
            delete pRecord->pWnd;
        }
        delete pRecord;
        m_pages.RemoveKey(hItem);
    }
    CxTreeCtrl::OnDeleteTreeItemData(hItem);
}

CCoWnd* CxTreeTab::CanProcessCommand(UINT nID) {
    CCoWnd* pPage = m_hWnd != nullptr ? GetTab(nullptr) : nullptr;
    return pPage != nullptr ? pPage->CanProcessCommand(nID) : nullptr;
}

void CxTreeTab::CoActivateWindow(CCoWnd* pChild) {
    // Selecting the child's item first brings its page to the front before activation continues in
    // the base class. SelectItem does nothing if the item is current already.
    if (pChild != nullptr)
        if (HTREEITEM hItem = FindTab(pChild))
            SelectItem(hItem);
    CxTreeCtrl::CoActivateWindow(pChild);
}

int CxTreeTab::CreateInplaceWindow(CCoWnd*, CWnd*) {
    return 0;
}

BOOL CxTreeTab::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == TVN_SELCHANGINGW) {
        // A non-zero result makes the tree refuse the change. A click therefore passes here twice:
        // first it is refused with 1 and handed to SelectItem, then the message sent there returns
        // with m_bSelecting set and is allowed with 0.
        if (m_bSelecting != 0) {
            if (pResult != nullptr)
                *pResult = 0;
            return TRUE;
        }
        // The user's change: refused natively and made through SelectItem instead.
        HTREEITEM hNew = reinterpret_cast<const NMTREEVIEWW*>(lParam)->itemNew.hItem;
        if (pResult != nullptr)
            *pResult = 1;
        SelectItem(hNew);
        return TRUE;
    }
    return CxTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
}
