#include "pelmarlib/core/PopupMenus.h"

#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CoWndLink.h"
#include "platform/afx/CDialog.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/afx/CView.h"
#include "platform/afx/CWinApp.h"
#include "platform/win/window/WindowHooks.h"

namespace {

constexpr DWORD kCoStateChecked = 2;

void SetByCoWnd(ICoWndLink& link, CCoWnd* pCoWnd, HMENU hMenu, int nPos, UINT nID) {
    const BOOL enabled = link.CanProcessCommand(pCoWnd, nID);
    ::EnableMenuItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION | (enabled ? MF_ENABLED : MF_GRAYED));
    const BOOL checked = enabled && (link.GetCoCommandState(pCoWnd, nID) & kCoStateChecked) != 0;
    ::CheckMenuItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void UpdateAllByCoWnd(ICoWndLink& link, CCoWnd* pCoWnd, CMenu* pMenu) {
    const int count = pMenu->GetMenuItemCount();
    for (int i = 0; i < count; ++i) {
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
        CCoWnd* dyn = (link != nullptr && g_pThisAPP != nullptr)
                          ? g_pThisAPP->GetDynMenuItemCoWnd(state.m_nID)
                          : nullptr;
        if (dyn != nullptr) {
            SetByCoWnd(*link, dyn, pMenu->m_hMenu, pos, state.m_nID);
        } else if (pOwner != nullptr) {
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

// The window a context menu is tracked for. The look makes every item owner-drawn; an owner that
// does not host the look itself leaves WM_MEASUREITEM, WM_DRAWITEM and WM_MENUCHAR to the default
// window procedure, which hands them to CXMenu for that window while its menu is open.
thread_local HWND t_hLookOwner = nullptr;

LRESULT LookDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool* handled) {
    if (hwnd == nullptr || hwnd != t_hLookOwner) {
        return 0;
    }
    switch (msg) {
    case WM_MEASUREITEM:
        *handled = CXMenu::OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) != FALSE;
        return *handled ? TRUE : 0;
    case WM_DRAWITEM:
        *handled = CXMenu::OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam), hwnd) != FALSE;
        return *handled ? TRUE : 0;
    case WM_MENUCHAR: {
        const HMENU menu = reinterpret_cast<HMENU>(lParam);
        if (!CXMenu::IsOwnerDrawn(menu)) {
            return 0;
        }
        *handled = true;
        return CXMenu::OnMenuChar(menu, LOWORD(wParam), HIWORD(wParam));
    }
    default:
        return 0;
    }
}

struct LookDefaultInstaller {
    LookDefaultInstaller() { platform::AddDefWindowProcExtension(&LookDefault); }
} s_lookDefault;

class CLookOwnerScope {
public:
    explicit CLookOwnerScope(HWND hwnd) : m_hPrev(t_hLookOwner) { t_hLookOwner = hwnd; }
    ~CLookOwnerScope() { t_hLookOwner = m_hPrev; }
    CLookOwnerScope(const CLookOwnerScope&) = delete;
    CLookOwnerScope& operator=(const CLookOwnerScope&) = delete;

private:
    HWND m_hPrev;
};

UINT Track(CMenu* pMenu, CWnd* pOwner, int x, int y) {
    CLookOwnerScope scope(pOwner->GetSafeHwnd());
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
