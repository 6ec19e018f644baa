#include "platform/afx/CCmdTarget.h"
#include "platform/afx/CWnd.h"

namespace {
constexpr UINT kBmSetCheck = 0x00F1;
constexpr UINT kDlgcButton = 0x2000;
} // namespace

void CCmdUI::Enable(BOOL bOn) {
    if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr) {
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd) {
            // A control losing its enabled state must not keep the focus.
            if (HWND parent = ::GetParent(m_pOther->m_hWnd)) {
                ::SendMessage(parent, WM_NEXTDLGCTL, 0, FALSE);
            }
        }
        m_pOther->EnableWindow(bOn);
    }
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck) {
    if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr &&
        (m_pOther->SendMessage(WM_GETDLGCODE) & kDlgcButton) != 0) {
        m_pOther->SendMessage(kBmSetCheck, static_cast<WPARAM>(nCheck));
    }
}

void CCmdUI::SetRadio(BOOL bOn) {
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText) {
    if (m_pOther != nullptr && m_pOther->m_hWnd != nullptr) {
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
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
