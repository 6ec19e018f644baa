/*
 * Sets the item states of a context menu, gives it the CXMenu look, tracks it and returns the
 * chosen command. Both XTrackPopupMenu overloads apply the look first, then call
 * UpdateMenuItemStates if the caller wants it, and end in Track. The states come either from one
 * co-window for the whole tree or item by item through UpdateByRouting. While the menu is open, a
 * CLookOwnerScope on the stack keeps the owner window subclassed; the scopes of a thread form a
 * chain, which LookProc searches to find who answers an item message.
 */
#include "pelmarlib/core/PopupMenus.h"

#include <unordered_map>

#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CoWndLink.h"
#include "platform/afx/CDialog.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/afx/CView.h"
#include "platform/afx/CWinApp.h"

namespace {

constexpr DWORD kCoStateChecked = 2;

void SetByCoWnd(ICoWndLink& link, CCoWnd* pCoWnd, HMENU hMenu, int nPos, UINT nID) {
    const BOOL enabled = link.CanProcessCommand(pCoWnd, nID);
    ::EnableMenuItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    // The state is asked only for an enabled item, so a greyed one loses its tick. Only bit 2
    // counts: a state of 3 ticks the item, a state of 1 does not.
    const BOOL checked = enabled && (link.GetCoCommandState(pCoWnd, nID) & kCoStateChecked) != 0;
    ::CheckMenuItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void UpdateAllByCoWnd(ICoWndLink& link, CCoWnd* pCoWnd, CMenu* pMenu) {
    const int count = pMenu->GetMenuItemCount();
    for (int i = 0; i < count; ++i) {
        // Sub-menus are handled before the id is read, because GetMenuItemID gives -1, not 0, for
        // an item that opens one.
        if (CMenu* sub = pMenu->GetSubMenu(i)) {
            UpdateAllByCoWnd(link, pCoWnd, sub);
            continue;
        }
        const UINT id = pMenu->GetMenuItemID(i);
        if (id != 0) {
            SetByCoWnd(link, pCoWnd, pMenu->m_hMenu, i, id);
        }
    }
}

void UpdateByRouting(CMenu* pMenu, CWnd* pOwner) {
    ICoWndLink* link = GetCoWndLink();
    CCmdUI state;
    state.m_pMenu = pMenu;
    state.m_nIndexMax = static_cast<UINT>(pMenu->GetMenuItemCount());
    // CCmdUI addresses the item by m_nIndex within m_pMenu, so the loop counts in the state object
    // itself and handlers act on the current position.
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        const int pos = static_cast<int>(state.m_nIndex);
        if (CMenu* sub = pMenu->GetSubMenu(pos)) {
            UpdateByRouting(sub, pOwner);
            continue;
        }
        state.m_nID = pMenu->GetMenuItemID(pos);
        if (state.m_nID == 0) {
            continue; // a separator
        }
        // A co-window is looked up only when there is a link, which is why the branch below can
        // dereference link once dyn is set.
        CCoWnd* dyn = (link != nullptr && g_pThisAPP != nullptr)
                          ? g_pThisAPP->GetDynMenuItemCoWnd(state.m_nID)
                          : nullptr;
        if (dyn != nullptr) {
            SetByCoWnd(*link, dyn, pMenu->m_hMenu, pos, state.m_nID);
        } else if (pOwner != nullptr) {
            // With a null m_pSubMenu the update acts on the item itself. The second argument of
            // DoUpdate greys an item without a handler; ids from 0xF000 on, where system commands
            // such as SC_CLOSE lie, keep their state instead.
            state.m_pSubMenu = nullptr;
            state.DoUpdate(pOwner, state.m_nID < 0xF000);
        }
        // An update handler may have removed items.
        state.m_nIndexMax = static_cast<UINT>(pMenu->GetMenuItemCount());
    }
}

bool IsFrame(CWnd* pWnd) {
    return pWnd->IsKindOf(RUNTIME_CLASS(CFrameWnd));
}

bool IsDialogViewOrFrame(CWnd* pWnd) {
    return pWnd->IsKindOf(RUNTIME_CLASS(CDialog)) || pWnd->IsKindOf(RUNTIME_CLASS(CView)) || IsFrame(pWnd);
}

// The look makes every item of a context menu owner-drawn, so its owner must hand the item
// messages to CXMenu. Not every owner hosts the look (and the framework gives a permanent menu
// object's items to that object), so while the menu is tracked the owner is subclassed and the item
// messages of the tracked menu go to CXMenu first; for an owner that hosts the look this changes
// nothing.
class CLookOwnerScope {
public:
    CLookOwnerScope(HWND hOwner, HMENU hMenu) : m_hOwner(hOwner), m_hMenu(hMenu), m_pPrev(t_pScope) {
        // Without an owner the scope stays inactive: it is not put on the chain and the destructor
        // does nothing.
        if (hOwner == nullptr) {
            return;
        }
        m_bActive = true;
        t_pScope = this;
        // A menu tracked inside another one's loop for the same owner finds it subclassed already.
        if (reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hOwner, GWLP_WNDPROC)) != &LookProc &&
            PassThrough().count(hOwner) == 0) {
            // Only the scope that installs LookProc gets an old procedure. In a nested scope for
            // the same window m_pfnOld stays null, and both LookProc and the destructor read that
            // as "not mine to restore".
            m_pfnOld = reinterpret_cast<WNDPROC>(
                ::SetWindowLongPtr(hOwner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LookProc)));
        }
    }
    ~CLookOwnerScope() {
        if (!m_bActive) {
            return;
        }
        // Taking the scope off the chain relies on scopes ending in reverse order of their
        // creation, which their life on the stack gives.
        t_pScope = m_pPrev;
        // The owner may have been destroyed while the menu was open; then there is no procedure
        // left to put back.
        if (m_pfnOld == nullptr || !::IsWindow(m_hOwner)) {
            return;
        }
        if (reinterpret_cast<WNDPROC>(::GetWindowLongPtr(m_hOwner, GWLP_WNDPROC)) == &LookProc) {
            ::SetWindowLongPtr(m_hOwner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnOld));
        } else {
            // Someone subclassed the owner meanwhile: stay in its chain and only pass on.
            PassThrough()[m_hOwner] = m_pfnOld;
        }
    }
    CLookOwnerScope(const CLookOwnerScope&) = delete;
    CLookOwnerScope& operator=(const CLookOwnerScope&) = delete;

private:
    // Old procedures of the windows in whose chain LookProc had to stay after its scope ended. An
    // entry lasts until WM_NCDESTROY reaches LookProc for that window.
    static std::unordered_map<HWND, WNDPROC>& PassThrough() {
        static std::unordered_map<HWND, WNDPROC> map;
        return map;
    }

    // Whether hMenu is hRoot or lies below it. The depth limit ends the recursion after 32 levels,
    // even if the menus were nested in a circle.
    static bool InTree(HMENU hRoot, HMENU hMenu, int nDepth = 0) {
        if (hRoot == hMenu) {
            return true;
        }
        const int count = ::GetMenuItemCount(hRoot);
        for (int i = 0; i < count && nDepth < 32; ++i) {
            if (HMENU sub = ::GetSubMenu(hRoot, i); sub != nullptr && InTree(sub, hMenu, nDepth + 1)) {
                return true;
            }
        }
        return false;
    }

    // The tracked menu's own item messages; false for anything else.
    bool Handle(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) const {
        switch (msg) {
        case WM_MEASUREITEM: {
            // This message carries no menu handle, so the item is recognised by its id:
            // GetMenuState by command also searches the sub-menus and gives -1 when the id is in
            // none of them.
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (mis == nullptr || mis->CtlType != ODT_MENU ||
                ::GetMenuState(m_hMenu, mis->itemID, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
                return false;
            }
            result = CXMenu::OnMeasureItem(mis);
            return true;
        }
        case WM_DRAWITEM: {
            // For a menu item hwndItem holds the menu's handle, not a window, so the tree can be
            // searched for it directly.
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            if (dis == nullptr || dis->CtlType != ODT_MENU ||
                !InTree(m_hMenu, reinterpret_cast<HMENU>(dis->hwndItem))) {
                return false;
            }
            result = CXMenu::OnDrawItem(dis, m_hOwner);
            return true;
        }
        case WM_MENUCHAR: {
            // The system cannot find the access keys of owner-drawn items by itself, so CXMenu
            // picks the item. A menu that is not owner-drawn is left to the owner's procedure.
            const HMENU menu = reinterpret_cast<HMENU>(lParam);
            if (!InTree(m_hMenu, menu) || !CXMenu::IsOwnerDrawn(menu)) {
                return false;
            }
            result = CXMenu::OnMenuChar(menu, LOWORD(wParam), HIWORD(wParam));
            return true;
        }
        default:
            return false;
        }
    }

    static LRESULT CALLBACK LookProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // The innermost scope of the window answers; the one that subclassed it passes on.
        const CLookOwnerScope* answering = nullptr;
        WNDPROC old = nullptr;
        // The walk goes from the innermost scope outwards and stops at the first one with an old
        // procedure. With scope B opened inside A for one window, B answers and A supplies the
        // procedure to pass on to.
        for (const CLookOwnerScope* s = t_pScope; s != nullptr && old == nullptr; s = s->m_pPrev) {
            if (s->m_hOwner == hwnd) {
                answering = answering != nullptr ? answering : s;
                old = s->m_pfnOld;
            }
        }
        LRESULT result = 0;
        if (answering != nullptr && answering->Handle(msg, wParam, lParam, result)) {
            return result;
        }
        if (old != nullptr) {
            return ::CallWindowProc(old, hwnd, msg, wParam, lParam);
        }
        // Reached when no scope of this window holds an old procedure: after its scope has ended,
        // or in a new scope that found the window already listed here.
        if (auto it = PassThrough().find(hwnd); it != PassThrough().end()) {
            old = it->second;
            // WM_NCDESTROY is the last message of a window, so its entry goes now, before the
            // handle can be reused. The procedure was copied out first, because erasing
            // invalidates the iterator.
            if (msg == WM_NCDESTROY) {
                PassThrough().erase(it);
            }
            return ::CallWindowProc(old, hwnd, msg, wParam, lParam);
        }
        return ::DefWindowProc(hwnd, msg, wParam, lParam);
    }

    // The innermost scope of this thread. One chain per thread is enough, because a window's
    // procedure runs on the thread that created the window.
    static thread_local CLookOwnerScope* t_pScope;

    HWND m_hOwner;
    HMENU m_hMenu;
    CLookOwnerScope* m_pPrev;
    bool m_bActive = false;
    WNDPROC m_pfnOld = nullptr;
};

thread_local CLookOwnerScope* CLookOwnerScope::t_pScope = nullptr;

UINT Track(CMenu* pMenu, CWnd* pOwner, int x, int y) {
    // The scope must outlive the call below, which runs its own message loop and returns only when
    // the menu is closed. With TPM_RETURNCMD the result is the chosen id, 0 when nothing was
    // chosen.
    CLookOwnerScope scope(pOwner->GetSafeHwnd(), pMenu->m_hMenu);
    return static_cast<UINT>(
        pMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RETURNCMD, x, y, pOwner));
}

} // namespace

void UpdateMenuItemStates(CMenu* pMenu, CWnd* pOwner, BOOL bModalSearch) {
    if (pMenu == nullptr) {
        return;
    }
    if (bModalSearch) {
        if (ICoWndLink* link = GetCoWndLink()) {
            // The search climbs from the owner and ends at the first frame. The first co-window
            // found sets the whole menu, and the routing below is then skipped.
            for (CWnd* w = pOwner; w != nullptr && !IsFrame(w); w = w->GetParent()) {
                if (CCoWnd* co = link->GetModalDialogCoWnd(w)) {
                    UpdateAllByCoWnd(*link, co, pMenu);
                    return;
                }
            }
        }
    }
    if (pOwner == nullptr) {
        if (CWnd* main = AfxGetMainWnd(); main != nullptr && IsFrame(main)) {
            pOwner = static_cast<CFrameWnd*>(main)->GetActiveFrame();
        }
    }
    // The owner can still be null here; then only dynamic items with a co-window are updated and
    // the others keep their state.
    UpdateByRouting(pMenu, pOwner);
}

UINT XTrackPopupMenu(CMenu* pMenu, CWnd* pAnchor, DWORD dwFlags) {
    if (pMenu == nullptr || pAnchor == nullptr) {
        return 0;
    }
    CWnd* owner = pAnchor->GetParent();
    if (dwFlags & xtpmReturnOnly) {
        while (owner != nullptr && !IsDialogViewOrFrame(owner)) {
            owner = owner->GetParent();
        }
    }
    CXMenu::SetXPLookNFeel(owner, pMenu->m_hMenu, TRUE);
    if (!(dwFlags & xtpmNoUpdate)) {
        UpdateMenuItemStates(pMenu, owner, (dwFlags & xtpmModalSearch) != 0);
    }
    CRect r;
    pAnchor->GetWindowRect(&r);
    // The layer's tracking needs a window for the menu's messages even when no owner was found.
    const UINT chosen = Track(pMenu, owner != nullptr ? owner : pAnchor, r.left, r.bottom);
    if (chosen != 0 && owner != nullptr && !(dwFlags & xtpmReturnOnly)) {
        // A zero high word and a zero lParam are the form in which a menu choice arrives, so the
        // owner's ordinary command handlers take it.
        owner->SendMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    }
    return chosen;
}

UINT XTrackPopupMenu(CMenu* pMenu, CWnd* pOwner, CPoint point, int bUpdateStates) {
    if (pMenu == nullptr || pOwner == nullptr) {
        return 0;
    }
    CXMenu::SetXPLookNFeel(pOwner, pMenu->m_hMenu, TRUE);
    if (bUpdateStates) {
        UpdateMenuItemStates(pMenu, pOwner, TRUE);
    }
    return Track(pMenu, pOwner, point.x, point.y);
}
