/*
 * Runs the small pop-up frame around a floating control bar, and the part of the main frame that
 * floats, shows, hides and finds bars. The frame holds a dock bar with the control bar in it and
 * supplies its own border, caption and border dragging, all measured with GetNcMetrics. Size flows
 * from the bar to the frame in RecalcLayout and from the mouse back to the bar in TrackResize.
 * CFrameWnd keeps the window handles of the floating frames it creates, and the command handlers
 * at the end work on the bar whose control id equals the command id.
 */
#include "platform/afx/CMiniDockFrameWnd.h"

#include "platform/win/WinApi.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CMiniDockFrameWnd, CFrameWnd)

namespace {
// Smallest client width and height a border drag can leave, so the frame can still be grabbed and
// enlarged again.
constexpr int kMinClient = 16;

// A corner code satisfies two of these four tests: HTTOPLEFT is both a left and a top hit, so
// TrackResize moves both edges with one drag.
bool SizesLeft(UINT hit) {
    return hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
}
bool SizesRight(UINT hit) {
    return hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
}
bool SizesTop(UINT hit) {
    return hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
}
bool SizesBottom(UINT hit) {
    return hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
}
} // namespace

// Leaves the frame hidden and zero-sized; RecalcLayout gives it a size once a bar is inside. FALSE
// can also mean that the window existed and was destroyed again here, so the caller must not touch
// the frame after a failure.
BOOL CMiniDockFrameWnd::Create(CWnd* pParent, DWORD) {
    LPCTSTR cls =
        AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
    if (!CWnd::CreateEx(WS_EX_TOOLWINDOW, cls, u"", WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                        CRect(0, 0, 0, 0), pParent, 0))
        return FALSE;
    if (!m_wndDockBar.Create(this, AFX_IDW_DOCKBAR_FLOAT)) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

// Tests the dock bar's window first, as this can be called before the dock bar exists; the result
// is then null.
CControlBar* CMiniDockFrameWnd::GetControlBar() const {
    return m_wndDockBar.GetSafeHwnd() != nullptr ? m_wndDockBar.GetBar(0) : nullptr;
}

// Hit testing, painting, layout and WM_NCCALCSIZE all take their numbers from here, so an override
// changes them together.
void CMiniDockFrameWnd::GetNcMetrics(int& nBorder, int& nTop, int& nBottom) const {
    nBorder = 3;
    nTop = 3 + ::GetSystemMetrics(SM_CYSMCAPTION);
    nBottom = 3;
}

// SetWindowPos sends its messages before it returns, and a layout started by one of them would
// come back in here; the counter makes that inner call return at once.
void CMiniDockFrameWnd::RecalcLayout(BOOL) {
    if (m_hWnd == nullptr || m_bInLayout != 0)
        return;
    ++m_bInLayout;
    if (CControlBar* pBar = GetControlBar()) {
        CString title;
        pBar->GetWindowText(title);
        CString old;
        GetWindowText(old);
        // SWP_FRAMECHANGED makes the system recalculate the non-client part, so the caption band
        // gets redrawn with the new title. An unchanged title skips this.
        if (old != title) {
            SetWindowText(title);
            SetWindowPos(nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
        const CSize size = pBar->CalcDynamicLayout(-1, 0);
        int a = 0, b = 0, c = 0;
        GetNcMetrics(a, b, c);
        // With a border of 3, a bar 200 wide needs a window 206 wide. A negative size from the bar
        // counts as 0.
        const int cx = std::max<int>(size.cx, 0) + 2 * a;
        const int cy = std::max<int>(size.cy, 0) + b + c;
        CRect rc;
        GetWindowRect(&rc);
        if (rc.Width() != cx || rc.Height() != cy)
            SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Runs even when the window size did not change, because a bar just docked here still has its
    // old place and size.
    LayoutClient();
    --m_bInLayout;
}

void CMiniDockFrameWnd::LayoutClient() {
    if (m_wndDockBar.GetSafeHwnd() == nullptr)
        return;
    CRect rc;
    GetClientRect(&rc);
    m_wndDockBar.SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    for (int i = 0; CControlBar* pBar = m_wndDockBar.GetBar(i); ++i)
        pBar->SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// Works on window coordinates on the screen, not on the client area. What is neither client nor
// border is the caption, by which the user moves the frame.
UINT CMiniDockFrameWnd::HitTest(CPoint pt) const {
    CRect w;
    GetWindowRect(&w);
    if (!w.PtInRect(pt))
        return HTNOWHERE;
    int a = 0, b = 0, c = 0;
    GetNcMetrics(a, b, c);
    const CRect client(w.left + a, w.top + b, w.right - a, w.bottom - c);
    if (client.PtInRect(pt))
        return HTCLIENT;
    const bool left = pt.x < w.left + a;
    const bool right = pt.x >= w.right - a;
    // Uses the border width, not the full top height, so only the outermost strip resizes. With
    // the window top at 100 and a border of 3, y = 102 is a top border hit while y = 103 is
    // already caption.
    const bool top = pt.y < w.top + a;
    const bool bottom = pt.y >= w.bottom - c;
    if (top)
        return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    if (bottom)
        return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    if (left)
        return HTLEFT;
    if (right)
        return HTRIGHT;
    return HTCAPTION;
}

void CMiniDockFrameWnd::PaintNonClient() {
    // The origin of a window DC is the top left corner of the whole window, hence the rectangles
    // below start at 0, 0 and not at the screen position.
    HDC hdc = ::GetWindowDC(m_hWnd);
    if (hdc == nullptr)
        return;
    CRect w;
    GetWindowRect(&w);
    const CRect all(0, 0, w.Width(), w.Height());
    int a = 0, b = 0, c = 0;
    GetNcMetrics(a, b, c);
    HBRUSH face = ::GetSysColorBrush(COLOR_3DFACE);
    // Top and bottom bands take the full width and the side bands fit between them. The client
    // area is left out, since the bars paint it.
    const RECT bands[] = {{0, 0, all.right, b},
                          {0, all.bottom - c, all.right, all.bottom},
                          {0, b, a, all.bottom - c},
                          {all.right - a, b, all.right, all.bottom - c}};
    for (const RECT& r : bands)
        ::FillRect(hdc, &r, face);
    ::FrameRect(hdc, &all, ::GetSysColorBrush(COLOR_3DSHADOW));
    RECT caption{a, a, all.right - a, b - 1};
    ::FillRect(hdc, &caption, ::GetSysColorBrush(COLOR_ACTIVECAPTION));
    CString title;
    GetWindowText(title);
    if (!title.IsEmpty()) {
        HGDIOBJ oldFont = ::SelectObject(hdc, ::GetStockObject(DEFAULT_GUI_FONT));
        ::SetBkMode(hdc, TRANSPARENT);
        ::SetTextColor(hdc, ::GetSysColor(COLOR_CAPTIONTEXT));
        caption.left += 3;
        ::DrawTextW(hdc, title.GetString(), title.GetLength(), &caption,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        ::SelectObject(hdc, oldFont);
    }
    ::ReleaseDC(m_hWnd, hdc);
}

// Each move is computed from the rectangle and mouse position saved at the button press, not from
// the last move, so nothing accumulates when the size hits its limit.
void CMiniDockFrameWnd::TrackResize(CPoint pt) {
    CRect rc = m_rcResizeStart;
    const int dx = pt.x - m_ptResizeStart.x;
    const int dy = pt.y - m_ptResizeStart.y;
    int a = 0, b = 0, c = 0;
    GetNcMetrics(a, b, c);
    const int minW = 2 * a + kMinClient;
    const int minH = b + c + kMinClient;
    // The dragged edge stops at the minimum while the opposite edge stays put. With a border of 3
    // the minimum width is 22: dragging the right edge of a window spanning 0 to 200 by -190 gives
    // max(10, 22) = 22.
    if (SizesLeft(m_nResizeHit))
        rc.left = std::min<LONG>(rc.left + dx, rc.right - minW);
    if (SizesRight(m_nResizeHit))
        rc.right = std::max<LONG>(rc.right + dx, rc.left + minW);
    if (SizesTop(m_nResizeHit))
        rc.top = std::min<LONG>(rc.top + dy, rc.bottom - minH);
    if (SizesBottom(m_nResizeHit))
        rc.bottom = std::max<LONG>(rc.bottom + dy, rc.top + minH);
    // The bar learns its new size before the window changes, so a layout that runs during
    // SetWindowPos already asks for the new size and does not undo the drag.
    if (CControlBar* pBar = GetControlBar())
        pBar->SetFloatingSize(CSize(rc.Width() - 2 * a, rc.Height() - b - c));
    SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMiniDockFrameWnd::EndResizing() {
    if (m_nResizeHit == 0)
        return;
    // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED
    // straight back to this window.
    m_nResizeHit = 0;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

LRESULT CMiniDockFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // With wParam set, the first rectangle of the parameters is the proposed window rectangle;
    // otherwise lParam points to it directly. It is shrunk in place to the client area, and the
    // max calls keep a tiny window from getting an inverted one: from 0 to 4 with a border of 3
    // gives 3 to 3.
    case WM_NCCALCSIZE: {
        RECT* r =
            wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (r != nullptr) {
            int a = 0, b = 0, c = 0;
            GetNcMetrics(a, b, c);
            r->left += a;
            r->right = std::max(r->left, r->right - a);
            r->top += b;
            r->bottom = std::max(r->top, r->bottom - c);
        }
        return 0;
    }
    case WM_NCHITTEST:
        return HitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    case WM_NCPAINT:
        PaintNonClient();
        return 0;
    // wParam is the code HitTest returned. Presses on the caption are not taken here and go on to
    // the base class, which handles moving the window.
    case WM_NCLBUTTONDOWN:
        if (SizesLeft(static_cast<UINT>(wParam)) || SizesRight(static_cast<UINT>(wParam)) ||
            SizesTop(static_cast<UINT>(wParam)) || SizesBottom(static_cast<UINT>(wParam))) {
            m_nResizeHit = static_cast<UINT>(wParam);
            m_ptResizeStart = CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            GetWindowRect(&m_rcResizeStart);
            // With the capture, mouse moves and the button release arrive here even when the
            // pointer is outside the window.
            SetCapture();
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (m_nResizeHit != 0) {
            CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            // Captured moves come in client coordinates, whose origin shifts when the left or top
            // edge is dragged. Screen coordinates match the saved start point.
            ClientToScreen(&pt);
            TrackResize(pt);
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (m_nResizeHit != 0) {
            EndResizing();
            return 0;
        }
        break;
    // Covers a drag that ends because another window took the capture; the frame keeps the size it
    // has reached.
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != m_hWnd)
            m_nResizeHit = 0;
        break;
    default:
        break;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

// ---- floating bars of a frame

CMiniDockFrameWnd* CFrameWnd::CreateFloatingFrame(DWORD dwStyle) {
    // A frame can supply its own floating frame class, but it must derive from CMiniDockFrameWnd:
    // an object of another type is deleted and null returned.
    CRuntimeClass* pClass =
        m_pFloatingFrameClass != nullptr ? m_pFloatingFrameClass : RUNTIME_CLASS(CMiniDockFrameWnd);
    CObject* pObject = pClass->CreateObject();
    auto* pFrame = dynamic_cast<CMiniDockFrameWnd*>(pObject);
    if (pFrame == nullptr) {
        delete pObject;
        return nullptr;
    }
    // A failed creation deletes the frame (PostNcDestroy).
    if (!pFrame->Create(this, dwStyle))
        return nullptr;
    // Stores the handle and not the pointer, so that GetControlBar can recognise frames destroyed
    // in the meantime with IsWindow.
    m_floatingFrames.push_back(pFrame->m_hWnd);
    return pFrame;
}

// A bar that already floats is only moved; otherwise it gets a new frame and is docked into that
// frame's dock bar.
void CFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle) {
    if (pBar == nullptr || pBar->GetSafeHwnd() == nullptr)
        return;
    CMiniDockFrameWnd* pFloat = pBar->GetFloatingFrame();
    // Read before the bar is moved to its new dock bar, since afterwards the old side could no
    // longer be told.
    CDockBar* pOld = pBar->GetDockBar();
    if (pFloat == nullptr) {
        // A bar without a usable floating size starts with the size its window has now; an earlier
        // floating size is kept.
        if (pBar->GetFloatingSize().cx <= 0 || pBar->GetFloatingSize().cy <= 0) {
            CRect rc;
            pBar->GetWindowRect(&rc);
            pBar->SetFloatingSize(rc.Size());
        }
        pFloat = CreateFloatingFrame(dwStyle);
        if (pFloat == nullptr)
            return;
        pFloat->GetDockBar()->DockControlBar(pBar);
    }
    pBar->SetFloatingPos(point);
    pFloat->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pFloat->RecalcLayout();
    // The side it left (a dock bar's, or its own as a direct child) gives its room back.
    if (pOld == nullptr || !pOld->IsFloating())
        RecalcLayout();
    // The frame follows the bar's own visible style, so floating a hidden bar does not bring up an
    // empty-looking frame.
    if ((pBar->GetStyle() & WS_VISIBLE) != 0)
        pFloat->SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay) {
    if (pBar == nullptr || pBar->GetSafeHwnd() == nullptr)
        return;
    pBar->ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (CMiniDockFrameWnd* pFloat = pBar->GetFloatingFrame()) {
        if (bShow) {
            // Laid out before it is shown, so the frame appears with its final size and title.
            pFloat->RecalcLayout();
            pFloat->ShowWindow(SW_SHOWNOACTIVATE);
        } else {
            pFloat->ShowWindow(SW_HIDE);
        }
        return;
    }
    // A docked bar changes the room left for its neighbours, so its frame is laid out again, at
    // once or later as bDelay asks.
    if (CFrameWnd* pFrame = pBar->GetDockingFrame()) {
        if (bDelay)
            pFrame->DelayRecalcLayout();
        else
            pFrame->RecalcLayout();
    }
}

// Looks at direct children first, then at the bars inside dock bars, then at floating frames, and
// returns the first match. Hidden bars are found too, which OnBarCheck needs to show them again.
CControlBar* CFrameWnd::GetControlBar(UINT nID) {
    if (m_hWnd == nullptr || nID == 0)
        return nullptr;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        CWnd* pWnd = CWnd::FromHandlePermanent(h);
        if (auto* pBar = dynamic_cast<CControlBar*>(pWnd);
            pBar != nullptr && ::GetDlgCtrlID(h) == static_cast<int>(nID))
            return pBar;
        if (auto* pDock = dynamic_cast<CDockBar*>(pWnd)) {
            for (int i = 0; CControlBar* pBar = pDock->GetBar(i); ++i)
                if (::GetDlgCtrlID(pBar->m_hWnd) == static_cast<int>(nID))
                    return pBar;
        }
    }
    // Handles of destroyed frames are dropped here, before the list is walked.
    m_floatingFrames.erase(std::remove_if(m_floatingFrames.begin(), m_floatingFrames.end(),
                                          [](HWND h) { return !::IsWindow(h); }),
                           m_floatingFrames.end());
    for (HWND h : m_floatingFrames) {
        auto* pFloat = dynamic_cast<CMiniDockFrameWnd*>(CWnd::FromHandlePermanent(h));
        CControlBar* pBar = pFloat != nullptr ? pFloat->GetControlBar() : nullptr;
        if (pBar != nullptr && ::GetDlgCtrlID(pBar->m_hWnd) == static_cast<int>(nID))
            return pBar;
    }
    return nullptr;
}

// Toggles the bar whose id is the command id; FALSE says that there is no such bar.
BOOL CFrameWnd::OnBarCheck(UINT nID) {
    CControlBar* pBar = GetControlBar(nID);
    if (pBar == nullptr)
        return FALSE;
    ShowControlBar(pBar, (pBar->GetStyle() & WS_VISIBLE) == 0, FALSE);
    return TRUE;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* pCmdUI) {
    CControlBar* pBar = pCmdUI != nullptr ? GetControlBar(pCmdUI->m_nID) : nullptr;
    if (pBar == nullptr) {
        if (pCmdUI != nullptr)
            pCmdUI->ContinueRouting();
        return;
    }
    // Reads the same style bit that OnBarCheck toggles, so the check mark and the next click
    // agree.
    pCmdUI->SetCheck((pBar->GetStyle() & WS_VISIBLE) != 0);
}
