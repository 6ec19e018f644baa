/*
 * Ties menu handles to CMenu objects through one handle map and passes most menu operations
 * straight to the system. An object that creates, loads or attaches a menu is entered as permanent
 * and owns it, while FromHandle makes temporary wrappers for menus owned elsewhere. Destruction
 * relies on that difference. The later part uses the same map to send owner-draw messages to the
 * right menu object, and AfxUpdateMenuPopup walks a pop-up to let command handlers set the state
 * of its items.
 */
#include "platform/afx/CMenu.h"

#include "platform/afx/AfxHandleMap.h"

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

afx_detail::HandleMap<HMENU, CMenu>& MenuMap() {
    // Allocated once and never freed, so that a static CMenu destroyed at program exit can still
    // look itself up.
    static auto* m = new afx_detail::HandleMap<HMENU, CMenu>;
    return *m;
}

// The menu among the window's bar and system menu (and their pop-ups) that holds the item id.
HMENU FindPopupOf(HMENU hMenu, UINT nID) {
    // The count is -1 for a null or invalid handle, so the loop does not run and the result is
    // null. OnMeasureItem relies on this for windows without a menu bar.
    const int n = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < n; ++i) {
        if (HMENU sub = ::GetSubMenu(hMenu, i)) {
            // Goes depth first and returns the innermost menu that directly holds the item, not
            // the bar it was reached from.
            if (HMENU found = FindPopupOf(sub, nID)) {
                return found;
            }
        } else if (::GetMenuItemID(hMenu, i) == nID) {
            return hMenu;
        }
    }
    return nullptr;
}

} // namespace

void afx_detail::ResetMenuMap() {
    MenuMap().Clear(
        [](CMenu* p) {
            // Clearing the handle first makes the destructor skip the map lookup and leave the
            // system menu alone. The second callback only clears the handle, as those objects
            // belong to others.
            p->m_hMenu = nullptr;
            delete p;
        },
        [](CMenu* p) { p->m_hMenu = nullptr; });
}

CMenu* afx_detail::MenuFromHandle(HMENU hMenu) {
    return CMenu::FromHandle(hMenu);
}

CMenu::~CMenu() {
    // Only the permanently mapped object destroys the menu. A temporary wrapper for the same
    // handle must leave it to its owner.
    if (m_hMenu != nullptr && MenuMap().LookupPermanent(m_hMenu) == this) {
        DestroyMenu();
    }
}

// The result may be a temporary wrapper that a later DeleteTempMap or ResetMenuMap deletes, so
// callers should neither keep nor delete it.
CMenu* CMenu::FromHandle(HMENU hMenu) {
    if (hMenu == nullptr) {
        return nullptr;
    }
    return MenuMap().FromHandle(hMenu, [](HMENU h) {
        auto* m = new CMenu;
        m->m_hMenu = h;
        return m;
    });
}

// Unlike FromHandle this creates nothing, so null means that no object has attached the menu.
CMenu* CMenu::FromHandlePermanent(HMENU hMenu) {
    return hMenu != nullptr ? MenuMap().LookupPermanent(hMenu) : nullptr;
}

void CMenu::DeleteTempMap() {
    MenuMap().Prune([](HMENU h) { return ::IsMenu(h) != FALSE; },
                    [](CMenu* p) {
                        // As in ResetMenuMap, the handle is dropped so that deleting the wrapper
                        // has no effect on a menu.
                        p->m_hMenu = nullptr;
                        delete p;
                    });
}

BOOL CMenu::Attach(HMENU hMenu) {
    return MenuMap().Attach(m_hMenu, hMenu, this);
}

HMENU CMenu::Detach() {
    return MenuMap().Detach(m_hMenu, this);
}

BOOL CMenu::CreateMenu() {
    return Attach(::CreateMenu());
}

BOOL CMenu::CreatePopupMenu() {
    return Attach(::CreatePopupMenu());
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
    return Attach(::LoadMenu(nullptr, lpszResourceName));
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
    return LoadMenu(MAKEINTRESOURCE(nIDResource));
}

BOOL CMenu::LoadMenuIndirect(const void* lpMenuTemplate) {
    return Attach(::LoadMenuIndirect(static_cast<const MENUTEMPLATE*>(lpMenuTemplate)));
}

BOOL CMenu::DestroyMenu() {
    if (m_hMenu == nullptr) {
        return FALSE;
    }
    // Detaching first takes the handle out of the map before it dies. The system may reuse its
    // value for another menu, which must not then find this object.
    return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem) {
    return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) {
    return ::RemoveMenu(m_hMenu, nPosition, nFlags);
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) {
    return ::DeleteMenu(m_hMenu, nPosition, nFlags);
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}

BOOL CMenu::CheckMenuRadioItem(UINT nIDFirst, UINT nIDLast, UINT nIDItem, UINT nFlags) {
    return ::CheckMenuRadioItem(m_hMenu, nIDFirst, nIDLast, nIDItem, nFlags);
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
    return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}

int CMenu::GetMenuItemCount() const {
    return ::GetMenuItemCount(m_hMenu);
}

UINT CMenu::GetMenuItemID(int nPos) const {
    return ::GetMenuItemID(m_hMenu, nPos);
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const {
    return ::GetMenuState(m_hMenu, nID, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, LPTSTR lpString, int nMaxCount, UINT nFlags) const {
    return ::GetMenuString(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
    // The first call, without a buffer, returns only the length. For the text Open that is 4, and
    // the buffer gets 5 characters to make room for the terminator.
    const int n = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
    LPTSTR buf = rString.GetBuffer(n + 1);
    const int got = ::GetMenuString(m_hMenu, nIDItem, buf, n + 1, nFlags);
    // Sets the string's length to what was really copied; an item that is not found gives 0 and an
    // empty string.
    rString.ReleaseBuffer(got);
    return got;
}

BOOL CMenu::GetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
    return ::GetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}

BOOL CMenu::SetMenuItemInfo(UINT uItem, LPMENUITEMINFO lpMenuItemInfo, BOOL fByPos) {
    return ::SetMenuItemInfo(m_hMenu, uItem, fByPos, lpMenuItemInfo);
}

BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) {
    return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos);
}

UINT CMenu::GetDefaultItem(UINT gmdiFlags, BOOL fByPos) {
    // The system function takes the position flag before the search flags, the reverse of this
    // method's order.
    return ::GetMenuDefaultItem(m_hMenu, fByPos, gmdiFlags);
}

CMenu* CMenu::GetSubMenu(int nPos) const {
    // An item that is not a pop-up has no submenu handle, and FromHandle turns that into null.
    return FromHandle(::GetSubMenu(m_hMenu, nPos));
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    // With TPM_RETURNCMD in the flags, the result is the chosen command's id, or 0 if none was
    // chosen, rather than a success flag.
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, AfxHwndOf(pWnd), lpRect);
}

BOOL CMenu::TrackPopupMenuEx(UINT fuFlags, int x, int y, CWnd* pWnd, LPTPMPARAMS lptpm) {
    return ::TrackPopupMenuEx(m_hMenu, fuFlags, x, y, AfxHwndOf(pWnd), lptpm);
}

// Does nothing by default; a derived class with owner-drawn items overrides it and is called from
// CWnd::OnDrawItem.
void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}

void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}

// The window's menus.

CMenu* CWnd::GetMenu() const {
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

BOOL CWnd::SetMenu(CMenu* pMenu) {
    return ::SetMenu(m_hWnd, (pMenu != nullptr ? pMenu->m_hMenu : nullptr));
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

void CWnd::DrawMenuBar() {
    ::DrawMenuBar(m_hWnd);
}

// Owner-drawn items: a menu object draws its own; a control's item goes back to the control.
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (lpDrawItemStruct->CtlType == ODT_MENU) {
        // For menus hwndItem holds the menu's handle. Only a permanent object can be of a derived
        // class that draws; a temporary wrapper has just the empty DrawItem, so without a
        // permanent one the message goes to Default.
        CMenu* pMenu = CMenu::FromHandlePermanent(reinterpret_cast<HMENU>(lpDrawItemStruct->hwndItem));
        if (pMenu != nullptr) {
            pMenu->DrawItem(lpDrawItemStruct);
            return;
        }
    } else if (ReflectLastMsg(lpDrawItemStruct->hwndItem)) {
        return;
    }
    Default();
}

void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    if (lpMeasureItemStruct->CtlType == ODT_MENU) {
        // The record names no menu: the one holding the item among the window's menus.
        HMENU found = FindPopupOf(::GetMenu(m_hWnd), lpMeasureItemStruct->itemID);
        if (found == nullptr) {
            // FALSE fetches the window's current system menu; TRUE would reset it to the standard
            // one.
            found = FindPopupOf(::GetSystemMenu(m_hWnd, FALSE), lpMeasureItemStruct->itemID);
        }
        if (CMenu* pMenu = CMenu::FromHandlePermanent(found)) {
            pMenu->MeasureItem(lpMeasureItemStruct);
            return;
        }
    } else if (HWND hCtl = ::GetDlgItem(m_hWnd, static_cast<int>(lpMeasureItemStruct->CtlID))) {
        // This record carries only the control's id, not its window as in OnDrawItem, hence the
        // lookup before reflecting.
        if (ReflectLastMsg(hCtl)) {
            return;
        }
    }
    Default();
}

void AfxUpdateMenuPopup(CCmdTarget* pTarget, CMenu* pMenu, BOOL bAutoMenuEnable) {
    CCmdUI state;
    state.m_pMenu = pMenu;
    state.m_nIndexMax = static_cast<UINT>(pMenu->GetMenuItemCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        // Yields 0 for a separator and -1 for an item that opens a pop-up, which the two tests
        // below tell apart.
        state.m_nID = pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0) {
            continue; // a separator
        }
        if (state.m_nID == static_cast<UINT>(-1)) {
            // A pop-up item follows its first item's command.
            state.m_pSubMenu = pMenu->GetSubMenu(static_cast<int>(state.m_nIndex));
            // Borrows the first item's id for the update. A pop-up that is empty, or starts with a
            // separator or another pop-up, offers no usable command and is left as it is.
            if (state.m_pSubMenu == nullptr || (state.m_nID = state.m_pSubMenu->GetMenuItemID(0)) == 0 ||
                state.m_nID == static_cast<UINT>(-1)) {
                continue;
            }
            // Automatic disabling is off here, so a pop-up whose first command has no handler can
            // still be opened.
            state.DoUpdate(pTarget, FALSE);
        } else {
            state.m_pSubMenu = nullptr;
            // Ids from 0xF000 up are system commands that the window handles itself, so finding no
            // handler must not disable them.
            state.DoUpdate(pTarget, bAutoMenuEnable && state.m_nID < 0xF000);
        }
        // A handler may have added or removed items: continue after the item just updated.
        const UINT nCount = static_cast<UINT>(pMenu->GetMenuItemCount());
        if (nCount < state.m_nIndexMax) {
            state.m_nIndex -= (state.m_nIndexMax - nCount);
            while (state.m_nIndex < nCount &&
                   pMenu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID) {
                ++state.m_nIndex;
            }
        }
        // Refreshed on every pass, so items a handler has added further down are visited too.
        state.m_nIndexMax = nCount;
    }
}
