/*
 * Stacks control bars along the sides of a frame. A dock bar keeps no list: the bars docked in it
 * are its child windows, in z-order, and its control id alone tells its side or that it floats.
 * DockControlBar moves a bar in, and a later WM_SIZEPARENT reaches OnSizeParent, which places the
 * bars and cuts the strip they need from the rectangle left to the frame. CControlBar finds its
 * way back to the frame through m_pDockBar.
 */
#include "platform/afx/CDockBar.h"

#include "platform/afx/CMiniDockFrameWnd.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CDockBar, CWnd)

CSize CControlBar::CalcFixedLayout(BOOL, BOOL) {
    // By default a bar keeps its present window size, whatever layout is asked for.
    CRect rc;
    GetWindowRect(&rc);
    return rc.Size();
}

CFrameWnd* CControlBar::GetDockingFrame() const {
    // A floating frame is a pop-up owned by the frame the bar belongs to.
    if (CMiniDockFrameWnd* pFloat = GetFloatingFrame()) {
        HWND hOwner = ::GetWindow(pFloat->m_hWnd, GW_OWNER);
        // Null when the owner has no CWnd object or is not a CFrameWnd.
        return dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(hOwner));
    }
    return AfxGetParentFrame(this);
}

BOOL CControlBar::IsFloating() const {
    return m_pDockBar != nullptr && m_pDockBar->GetSafeHwnd() != nullptr && m_pDockBar->IsFloating();
}

CMiniDockFrameWnd* CControlBar::GetFloatingFrame() const {
    if (!IsFloating())
        return nullptr;
    return dynamic_cast<CMiniDockFrameWnd*>(CWnd::FromHandlePermanent(::GetParent(m_pDockBar->m_hWnd)));
}

CSize CControlBar::CalcDynamicLayout(int, DWORD) {
    // A floating size counts only when both sides are positive; otherwise the fixed layout
    // decides.
    if (m_szFloat.cx > 0 && m_szFloat.cy > 0)
        return m_szFloat;
    return CalcFixedLayout(FALSE, TRUE);
}

// Gives 0 for the floating id as well as for unknown ids, so Create has to test for the floating
// one separately.
DWORD CDockBar::AlignOf(UINT nDockBarID) {
    switch (nDockBarID) {
    case AFX_IDW_DOCKBAR_TOP:
        return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_LEFT:
        return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT:
        return CBRS_ALIGN_RIGHT;
    case AFX_IDW_DOCKBAR_BOTTOM:
        return CBRS_ALIGN_BOTTOM;
    default:
        return 0;
    }
}

BOOL CDockBar::Create(CFrameWnd* pFrame, UINT nID) {
    if (pFrame == nullptr || (AlignOf(nID) == 0 && nID != AFX_IDW_DOCKBAR_FLOAT))
        return FALSE;
    LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
    // Starts with an empty rectangle; OnSizeParent gives a docked bar its real one.
    return CWnd::Create(cls, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                        CRect(0, 0, 0, 0), pFrame, nID);
}

DWORD CDockBar::GetAlign() const {
    return AlignOf(static_cast<UINT>(::GetDlgCtrlID(m_hWnd)));
}

BOOL CDockBar::IsFloating() const {
    return m_hWnd != nullptr && static_cast<UINT>(::GetDlgCtrlID(m_hWnd)) == AFX_IDW_DOCKBAR_FLOAT;
}

int CDockBar::GetBarCount() const {
    int n = 0;
    while (GetBar(n) != nullptr)
        ++n;
    return n;
}

CControlBar* CDockBar::GetBar(int nIndex) const {
    if (m_hWnd == nullptr)
        return nullptr;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        // The index goes down only on control bars, so other children do not count. With children
        // bar A, a plain window and bar B, GetBar(1) passes A (1 to 0), skips the window and
        // returns B. Hidden bars do count.
        if (auto* pBar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(h));
            pBar != nullptr && nIndex-- == 0)
            return pBar;
    }
    return nullptr;
}

void CDockBar::DockControlBar(CControlBar* pBar) {
    if (pBar == nullptr || pBar->GetSafeHwnd() == nullptr)
        return;
    // Status texts and commands keep going to the frame, not to the dock bar.
    CWnd* pOwner = pBar->GetOwner();
    // A bar already docked here keeps its place in the order. The former dock bar needs no notice,
    // since it finds its bars by walking its children.
    if (pBar->GetParent() != this) {
        pBar->SetParent(this);
        // A new bar goes after those already docked on the side.
        ::SetWindowPos(pBar->m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    pBar->SetOwner(pOwner);
    pBar->m_pDockBar = this;
}

void CDockBar::OnSizeParent(AFX_SIZEPARENTPARAMS* pLayout) {
    if (pLayout == nullptr)
        return;
    // A reference into the sender's structure: what is cut off below is gone for whoever is laid
    // out next.
    RECT& r = pLayout->rect;
    const DWORD align = GetAlign();
    const BOOL bHorz = IsHorz();
    const int length = bHorz ? r.right - r.left : r.bottom - r.top;
    int thickness = 0;
    for (int i = 0; CControlBar* pBar = GetBar(i); ++i) {
        // The bar's own style is tested, not its visibility on screen, so layout also works while
        // the frame is still hidden.
        if ((pBar->GetStyle() & WS_VISIBLE) == 0)
            continue;
        const CSize size = pBar->CalcFixedLayout(pLayout->bStretch, bHorz);
        const int across = std::max<int>(0, bHorz ? size.cy : size.cx);
        if (bHorz)
            pBar->SetWindowPos(nullptr, 0, thickness, length, across, SWP_NOZORDER | SWP_NOACTIVATE);
        else
            pBar->SetWindowPos(nullptr, thickness, 0, across, length, SWP_NOZORDER | SWP_NOACTIVATE);
        thickness += across;
    }
    // The strip never takes more than the space left; bars placed beyond it are clipped by this
    // window.
    thickness =
        std::min(thickness, bHorz ? static_cast<int>(r.bottom - r.top) : static_cast<int>(r.right - r.left));
    CRect at(r);
    switch (align) {
    case CBRS_ALIGN_TOP:
        // In a rectangle of 800 by 600, two bars 26 and 30 high lie at 0 and 26. The strip covers
        // 0 to 56, and the rest begins at top 56.
        at.bottom = r.top + thickness;
        r.top = at.bottom;
        break;
    case CBRS_ALIGN_BOTTOM:
        at.top = r.bottom - thickness;
        r.bottom = at.top;
        break;
    case CBRS_ALIGN_LEFT:
        at.right = r.left + thickness;
        r.left = at.right;
        break;
    default:
        at.left = r.right - thickness;
        r.right = at.left;
        break;
    }
    // Also done with thickness 0, so a side whose bars are all hidden collapses.
    SetWindowPos(nullptr, at.left, at.top, at.Width(), at.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CDockBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZEPARENT) {
        // The answer travels back in the structure behind lParam, not in the return value.
        OnSizeParent(reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam));
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
