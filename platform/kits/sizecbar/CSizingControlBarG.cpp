/*
 * Reserves a strip of the bar's non-client area for a gripper and draws a close button in it. The
 * gripper and docking flags decide whether the strip exists and on which side; changing either one
 * makes Windows recompute the frame. WindowProc then cuts the strip out of the client area, and
 * the next non-client paint places the button from the resulting client rectangle.
 */
#include "platform/kits/sizecbar/CSizingControlBarG.h"

#include "platform/afx/CCmdTarget.h"
#include "platform/win/WinApi.h"

IMPLEMENT_DYNAMIC(CSizingControlBarG, CWnd)

BOOL CSizingControlBarG::Create(LPCTSTR lpszWindowName, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
    LPCTSTR cls =
        AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
    return CWnd::Create(cls, lpszWindowName, dwStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

void CSizingControlBarG::SetGripper(BOOL bGripper) {
    m_bGripper = bGripper;
    // Before the window exists only the flag is stored; SWP_FRAMECHANGED later forces the
    // WM_NCCALCSIZE that reads it.
    if (m_hWnd != nullptr)
        SetWindowPos(nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CSizingControlBarG::SetHorzDocked(BOOL bHorz) {
    m_bHorzDocked = bHorz;
    if (m_hWnd != nullptr)
        SetWindowPos(nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void CSizingControlBarG::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

void CSizingControlBarG::NcPaintGripper(CDC* pDC, CRect) {
    CRect button = GetCloseButtonRect();
    ::DrawFrameControl(pDC->GetSafeHdc(), &button, DFC_CAPTION, DFCS_CAPTIONCLOSE);
}

void CSizingControlBarG::PaintNonClient() {
    CRect window;
    GetWindowRect(&window);
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    // Window coordinates, because CWindowDC has its origin at the window's corner.
    client.OffsetRect(-window.left, -window.top);
    // The button sits at the start of the gripper band, on the far side from the caption's text.
    m_ptCloseOrg = m_bHorzDocked ? CPoint(client.left - m_cyGripper - 1, client.top)
                                 : CPoint(client.right - 11, client.top - m_cyGripper - 1);
    if (!m_bGripper)
        return;
    CWindowDC dc(this);
    NcPaintGripper(&dc, client);
}

LRESULT CSizingControlBarG::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCALCSIZE: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        // rgrc[0] is valid for either wParam, since a plain RECT sits at the same address. A size
        // of 12 takes 14 pixels, clamped so a tiny bar never gets an inverted rectangle.
        if (m_bGripper && lParam != 0) {
            RECT& rc = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
            if (m_bHorzDocked)
                rc.left = std::min(rc.right, rc.left + m_cyGripper + 2);
            else
                rc.top = std::min(rc.bottom, rc.top + m_cyGripper + 2);
        }
        return r;
    }
    case WM_NCPAINT: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        PaintNonClient();
        return r;
    }
    case WM_IDLEUPDATECMDUI:
        // The target is null when the parent is not a CFrameWnd, so overrides must allow for that.
        OnUpdateCmdUI(dynamic_cast<CFrameWnd*>(GetParent()), static_cast<BOOL>(wParam));
        return 0;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
