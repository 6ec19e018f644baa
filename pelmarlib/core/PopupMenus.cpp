#include "pelmarlib/core/PopupMenus.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/CDialog.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/afx/CView.h"
#include "platform/afx/CWinApp.h"

namespace {

constexpr DWORD kCoStateChecked = 2;

void SetByCoWnd(CCoWnd* pCoWnd, HMENU hMenu, int nPos, UINT nID) {
    CCoWnd* handler = pCoWnd->CanProcessCommand(nID);
    ::EnableMenuItem(hMenu, static_cast<UINT>(nPos),
                     MF_BYPOSITION | (handler != nullptr ? MF_ENABLED : MF_GRAYED));
    const BOOL checked = handler != nullptr && (handler->GetCoCommandState(nID) & kCoStateChecked) != 0;
    ::CheckMenuItem(hMenu, static_cast<UINT>(nPos), MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void UpdateAllByCoWnd(CCoWnd* pCoWnd, CMenu* pMenu) {
    const int count = pMenu->GetMenuItemCount();
    for (int i = 0; i < count; ++i) {
        if (CMenu* sub = pMenu->GetSubMenu(i)) {
            UpdateAllByCoWnd(pCoWnd, sub);
            continue;
        }
        const UINT id = pMenu->GetMenuItemID(i);
        if (id != 0) {
            SetByCoWnd(pCoWnd, pMenu->m_hMenu, i, id);
        }
    }
}

void UpdateByRouting(CMenu* pMenu, CWnd* pOwner) {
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
        CCoWnd* dyn = g_pThisAPP != nullptr ? g_pThisAPP->GetDynMenuItemCoWnd(state.m_nID) : nullptr;
        if (dyn != nullptr) {
            SetByCoWnd(dyn, pMenu->m_hMenu, pos, state.m_nID);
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

UINT Track(CMenu* pMenu, CWnd* pOwner, int x, int y) {
    return static_cast<UINT>(
        pMenu->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_NONOTIFY | TPM_RETURNCMD, x, y, pOwner));
}

// The co-window of a dialog whose co-window says it runs modally.
CCoWnd* ModalDialogCoWnd(CWnd* pWnd) {
    if (!pWnd->IsKindOf(RUNTIME_CLASS(CDialog)))
        return nullptr;
    CCoWnd* co = CoWndOf(pWnd);
    return co != nullptr && co->IsModal() ? co : nullptr;
}

} // namespace

void UpdateMenuItemStates(CMenu* pMenu, CWnd* pOwner, BOOL bModalSearch) {
    if (pMenu == nullptr) {
        return;
    }
    if (bModalSearch) {
        for (CWnd* w = pOwner; w != nullptr && !IsFrame(w); w = w->GetParent()) {
            if (CCoWnd* co = ModalDialogCoWnd(w)) {
                UpdateAllByCoWnd(co, pMenu);
                return;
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
    if (bUpdateStates) {
        UpdateMenuItemStates(pMenu, pOwner, TRUE);
    }
    return Track(pMenu, pOwner, point.x, point.y);
}
