/*
 * Carries the state that a command handler picks to whatever shows the command: a menu item
 * addressed by position, or a control window when there is no menu. DoUpdate sends the update
 * request through the target's OnCmdMsg with this object attached, and the handler answers by
 * calling Enable, SetCheck, SetRadio or SetText on it. Enable leaves a mark in m_bEnableChanged,
 * from which DoUpdate learns whether its own default is still wanted.
 */
#include "platform/afx/CCmdTarget.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/CWnd.h"
#include "platform/win/controls/ControlStyles.h"

void CCmdUI::Enable(BOOL bOn) {
    if (m_pMenu != nullptr) {
        if (m_pSubMenu == nullptr) { // a pop-up item is not changed through its first item
            m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
        }
    } else if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr) {
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
            // A control losing its enabled state must not keep the focus.
            if (HWND parent = ::GetParent(m_pOther->m_hWnd)) {
                ::SendMessage(parent, WM_NEXTDLGCTL, 0, FALSE);
            }
        }
        m_pOther->EnableWindow(bOn);
    }
    // Set even when nothing was switched, as for a pop-up item, so that DoUpdate does not override
    // the handler's decision.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pMenu != nullptr) {
        if (m_pSubMenu == nullptr) {
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck != 0 ? MF_CHECKED : MF_UNCHECKED));
        }
    } else if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr &&
               (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON) != 0) {
        // The value goes through unchanged, so 2 gives a three-state button its indeterminate
        // look; a menu item knows just checked and unchecked.
        m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
    }
}

void CCmdUI::SetRadio(BOOL bOn) {
    if (m_pMenu != nullptr) {
        if (m_pSubMenu == nullptr) {
            if (bOn) {
                // First, last and checked item are the same, so the bullet appears here without
                // clearing the neighbours; each of them is cleared by its own SetRadio(FALSE).
                m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
            } else {
                m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
            }
        }
        return;
    }
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText) {
    if (m_pMenu != nullptr) {
        if (m_pSubMenu == nullptr) {
            // The item keeps its state; only its text changes.
            UINT nState = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
            // These type bits would contradict the MF_STRING passed below; the checked and greyed
            // bits survive.
            nState &= ~static_cast<UINT>(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR);
            m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | nState, m_nID, lpszText);
        }
    } else if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr) {
        CString current;
        m_pOther->GetWindowText(current);
        if (current != lpszText) {
            m_pOther->SetWindowText(lpszText); // no flicker when it stays the same
        }
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF) {
        return TRUE; // separators and pop-ups are not updated
    }
    m_bEnableChanged = FALSE;
    const BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!handled && bDisableIfNoHndler && !m_bEnableChanged) {
        // Only a command somebody handles stays enabled.
        AFX_CMDHANDLERINFO info;
        // With an info record OnCmdMsg just looks for a command handler and does not run it, so
        // the result is whether one exists.
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
