/*
 * Shows HTML text through a drawer object that lays it out, paints it and follows its links,
 * inside a control that adds scroll bars, an optional frame and transparency. When it is attached
 * to an existing window, it posts itself a request to replace that window with one of its own
 * class. A new text or size starts a layout, which measures the text, shows or hides the bars and
 * repeats while a bar changes. Painting draws what the last layout prepared, shifted by the two
 * stored scroll positions. The drawer's repaint request moves the hot link rectangle, and a timer
 * clears it once the pointer is elsewhere.
 */
#include "pelmarlib/controls/CHTMLStatic.h"

#include <algorithm>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CCoWnd.h"

BEGIN_MESSAGE_MAP(CHTMLStatic, CxStatic)
ON_MESSAGE(WM_RECREATEWINDOW, &CHTMLStatic::OnRecreateWindow)
ON_MESSAGE(WM_HTMLSTATIC_REPAINT, &CHTMLStatic::OnRepaintRequest)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SETCURSOR()
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_MOUSEWHEEL()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

constexpr LPCWSTR kHTMLStaticClass = u"CHTMLStatic";
// The frame of the bordered look and its inner margin.
const COLORREF kBorderColor = RGB(170, 170, 170);
constexpr int kBorderMargin = 3;
// Showing one bar can call for the other; the layout settles within a few passes.
constexpr int kMaxLayoutPasses = 4;

} // namespace

CHTMLStatic::CHTMLStatic() {
    m_drawer.SetWindow(this);
}

CHTMLStatic::~CHTMLStatic() = default;

BOOL CHTMLStatic::OnParentEraseBG(CDC*) {
    return 1;
}

int CHTMLStatic::OnParentEraseBG(CDC* pDC, CWnd* pWnd) {
    if (m_bTransparent) {
        // Its text goes again over the background painted under it.
        if (m_hWnd != nullptr)
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        // The 0 is returned only after the whole client area was marked for repainting, without a
        // background erase.
        return 0;
    }
    return CxStatic::OnParentEraseBG(pDC, pWnd);
}

void* CHTMLStatic::GetBaseClass(UINT nID, LPCWSTR pszName) {
    // The pointer leaves as void*, so a caller that asked for this id must cast it back to exactly
    // CHTMLStatic*.
    if (nID == idHTMLStatic)
        return this;
    return CxStatic::GetBaseClass(nID, pszName);
}

CString CHTMLStatic::WindowText() const {
    CString sText;
    if (m_hWnd != nullptr)
        GetWindowText(sText);
    return sText;
}

// ---- creation

BOOL CHTMLStatic::Create(CWnd* pParent, LPCWSTR pszText, CRect rect, UINT nID) {
    // Set before the window exists, because CreateEx reaches PreSubclassWindow, which would
    // otherwise post a request to recreate the window being made.
    m_bCreated = 1;
    LPCWSTR pszClass = PelmarRegisterWndClass(kHTMLStaticClass, CS_DBLCLKS, nullptr, nullptr, nullptr);
    // WS_VISIBLE is not given, so the new window stays hidden until the caller shows it. A
    // transparency chosen before creation takes effect here.
    if (!CWnd::CreateEx(WS_EX_CONTROLPARENT | (m_bTransparent ? WS_EX_TRANSPARENT : 0), pszClass, pszText,
                        WS_CHILD, rect, pParent, nID))
        return FALSE;
    if (g_pThisAPP != nullptr) {
        if (CFont* pFont = g_pThisAPP->GetFont(0))
            SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*pFont)), TRUE);
        if (CCoWnd* pCoParent = pParent != nullptr ? g_pThisAPP->GetCoWnd(pParent) : nullptr)
            SetCoParent(pCoParent);
    }
    // The callback needs the window handle, so it can only be set after creation; the message
    // arrives in OnRepaintRequest.
    m_drawer.SetCallbackRepaint(m_hWnd, WM_HTMLSTATIC_REPAINT, 0);
    // Setting the text again lays it out now that the window is complete.
    SetWindowText(pszText != nullptr ? pszText : u"");
    return TRUE;
}

void CHTMLStatic::PreSubclassWindow() {
    CxStatic::PreSubclassWindow();
    // Posted rather than sent, so that the window is destroyed only after the subclassing under
    // way has finished.
    if (!m_bCreated)
        PostMessage(WM_RECREATEWINDOW, 0, 0);
}

LRESULT CHTMLStatic::OnRecreateWindow(WPARAM, LPARAM) {
    // Once in its own class the control stays.
    if (m_bCreated)
        return 0;
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return 0;
    // Everything the new window needs is read before DestroyWindow, since the handle, its styles
    // and its text are gone afterwards. The rectangle is converted to parent coordinates, as a
    // child window is created in those.
    CRect rect;
    GetWindowRect(&rect);
    pParent->ScreenToClient(&rect);
    const UINT nID = static_cast<UINT>(GetDlgCtrlID());
    // Create does not pass the client edge on; it survives only as this flag, which makes OnPaint
    // draw the flat frame.
    m_bBordered = (GetExStyle() & WS_EX_CLIENTEDGE) != 0 ? 1 : 0;
    const CString sText = WindowText();
    const HWND hPrevious = ::GetWindow(m_hWnd, GW_HWNDPREV);
    const BOOL bEnabled = IsWindowEnabled();
    const BOOL bVisible = (GetStyle() & WS_VISIBLE) != 0;
    DestroyWindow();
    if (!Create(pParent, sText.GetString(), rect, nID))
        return 0;
    // Back after the window that was before it; first when none was, where it stood.
    SetWindowPos(hPrevious != nullptr ? CWnd::FromHandle(hPrevious) : &CWnd::wndTop, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EnableWindow(bEnabled);
    ShowWindow(bVisible ? SW_SHOW : SW_HIDE);
    return 0;
}

LRESULT CHTMLStatic::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base runs first so that the new text is already stored when PrepareControl reads it back
    // from the window.
    const LRESULT result = CxStatic::DefWindowProc(message, wParam, lParam);
    if (message == WM_SETTEXT) {
        PrepareControl();
    } else if (message == WM_CHILDFOCUS) {
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(message, wParam, lParam);
    }
    return result;
}

// ---- layout

void CHTMLStatic::SetTransparent(BOOL bTransparent, DWORD dwColorID) {
    // Without a window only the two members change, and Create applies the style later. With one,
    // the extended style is switched at once and the control is repainted.
    m_bTransparent = bTransparent ? 1 : 0;
    m_dwBackgroundID = dwColorID;
    // A transparent static draws its text over what lies below it, which is painted first.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ModifyStyleEx(m_bTransparent ? 0 : WS_EX_TRANSPARENT, m_bTransparent ? WS_EX_TRANSPARENT : 0);
        Invalidate(TRUE);
    }
}

// Lays the text out at the present client width and returns the height that PrepareOutput leaves
// in the size; 0 without a window. The bars are not touched.
int CHTMLStatic::GetMinHeight() {
    if (m_hWnd == nullptr)
        return 0;
    CRect rc;
    GetClientRect(&rc);
    m_drawer.SetMaxWidth(rc.Width());
    CWindowDC dc(this);
    SIZE sz{rc.Width(), rc.Height()};
    m_drawer.PrepareOutput(dc.m_hDC, WindowText().GetString(), &sz);
    return sz.cy;
}

// Measures the height for a trial width, where -1 means the present client width; 0 without a
// window.
int CHTMLStatic::GetItemHeight(int nWidth) {
    if (m_hWnd == nullptr)
        return 0;
    CRect rc;
    GetClientRect(&rc);
    if (nWidth == -1)
        nWidth = rc.Width();
    m_drawer.SetMaxWidth(nWidth);
    int nHeight = 0;
    {
        CClientDC dc(this);
        SIZE sz{nWidth, rc.Height()};
        m_drawer.PrepareOutput(dc.m_hDC, WindowText().GetString(), &sz);
        nHeight = sz.cy;
    }
    // The trial layout has replaced the one used for painting, so the text is laid out again for
    // the real client width.
    PrepareControl();
    return nHeight;
}

void CHTMLStatic::PrepareControl() {
    PrepareControlPass(0);
}

void CHTMLStatic::PrepareControlPass(int nDepth) {
    if (m_hWnd == nullptr || !::IsWindow(m_hWnd))
        return;
    // While this count is above zero, OnSize starts no layout of its own; showing or hiding a bar
    // sends WM_SIZE from inside this pass.
    ++m_nPreparing;
    CRect rc;
    GetClientRect(&rc);
    m_drawer.SetMaxWidth(rc.Width());
    SIZE sz{rc.Width(), rc.Height()};
    {
        CClientDC dc(this);
        m_drawer.PrepareOutput(dc.m_hDC, WindowText().GetString(), &sz);
    }
    InvalidateInParent(rc);
    // Only one bar changes in a pass. If the horizontal one did, the vertical one waits, because
    // the client height measured above no longer holds.
    bool again = UpdateBar(SB_HORZ, kHTMLScrollHorz, rc.Width(), sz.cx);
    if (!again) {
        GetClientRect(&rc);
        again = UpdateBar(SB_VERT, kHTMLScrollVert, rc.Height(), sz.cy);
    }
    --m_nPreparing;
    // Depths 0 to 4 give at most five layouts. If a bar still changes in the last one, that layout
    // stands and is painted, so two bars that keep calling for each other cannot recurse without
    // end.
    if (again && nDepth < kMaxLayoutPasses) {
        PrepareControlPass(nDepth + 1);
        return;
    }
    Invalidate(TRUE);
}

// Returns true only when the bar was shown or hidden, which tells the caller that the client area
// changed and the text must be laid out again. A bar switched off by m_dwDisabledScroll counts as
// not needed, however large the text is.
bool CHTMLStatic::UpdateBar(int nBar, DWORD dwBit, int nClient, int nNeeded) {
    const bool shown = (m_dwShownScroll & dwBit) != 0;
    if (nClient >= nNeeded || (m_dwDisabledScroll & dwBit) != 0) {
        if (!shown)
            return false;
        // The bit changes before ShowScrollBar, and the position returns to 0 so that text which
        // fits is not painted shifted.
        m_dwShownScroll &= ~dwBit;
        (nBar == SB_VERT ? m_nVScrollPos : m_nHScrollPos) = 0;
        ShowScrollBar(static_cast<UINT>(nBar), FALSE);
        return true;
    }
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.nPage = static_cast<UINT>(std::max(nClient, 0));
    if (shown) {
        si.fMask = SIF_PAGE;
        SetScrollInfo(nBar, &si);
        return false;
    }
    m_dwShownScroll |= dwBit;
    ShowScrollBar(static_cast<UINT>(nBar), TRUE);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
    si.nMin = 0;
    // With a client height of 100 and a needed height of 250, the page is 100 and GetScrollLimit
    // gives 250 - 99 = 151.
    si.nMax = nNeeded;
    si.nPos = 0;
    si.nTrackPos = 0;
    SetScrollInfo(nBar, &si);
    (nBar == SB_VERT ? m_nVScrollPos : m_nHScrollPos) = 0;
    return true;
}

void CHTMLStatic::OnSize(UINT nType, int cx, int cy) {
    CxStatic::OnSize(nType, cx, cy);
    // A bar shown or hidden by the layout itself resizes the client area; that layout goes on.
    if (m_nPreparing == 0)
        PrepareControl();
}

// ---- painting

void CHTMLStatic::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // In this branch there is no buffer and no background fill, so what already lies in the window
    // stays visible around the text.
    if (m_bTransparent || m_drawer.HasControls()) {
        // Embedded controls are child windows: drawing goes straight on, under them.
        rc.OffsetRect(-m_nHScrollPos, -m_nVScrollPos);
        m_drawer.DrawPreparedOutput(dc.m_hDC, &rc, &dc.m_ps);
        return;
    }
    {
        // The buffer covers only the part to be repainted, or the whole client area if the clip
        // box does not meet it. The inner block ends the memory DC before the frame is drawn on
        // the window.
        const COLORREF crBack = m_bBordered ? RGB(255, 255, 255) : GetColor(m_dwBackgroundID);
        CRect rcClip;
        dc.GetClipBox(&rcClip);
        CRect rcBuffer;
        if (!rcBuffer.IntersectRect(&rc, &rcClip))
            rcBuffer = rc;
        CxMemDC mem(&dc, &rcBuffer, crBack);
        CRect rcText = rc;
        if (m_bBordered)
            rcText.DeflateRect(kBorderMargin, kBorderMargin);
        // For a bordered client area of 200 by 100 the text rectangle is 3, 3, 197, 97; scrolled
        // down by 20, its top moves to -17 and its bottom to 77.
        rcText.OffsetRect(-m_nHScrollPos, -m_nVScrollPos);
        m_drawer.DrawPreparedOutput(mem.m_hDC, &rcText, nullptr);
    }
    if (m_bBordered) {
        CPen pen(PS_SOLID, 1, kBorderColor);
        CPen* pOldPen = dc.SelectObject(&pen);
        CGdiObject* pOldBrush = dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(&rc);
        // The old objects go back before the pen is destroyed, as a pen still selected into a DC
        // cannot be deleted.
        dc.SelectObject(pOldBrush);
        dc.SelectObject(pOldPen);
    }
}

BOOL CHTMLStatic::OnEraseBkgnd(CDC* pDC) {
    if (!m_bTransparent && pDC != nullptr) {
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, GetColor(kHTMLStaticBackground));
    }
    return 0;
}

// ---- scrolling

int CHTMLStatic::ScrollTarget(int nBar, UINT nSBCode) {
    // Computes the new position without moving anything. Line and page commands share one step,
    // cut at both ends: with a limit of 151 and a position of 150, a line down moves by 1 at most.
    // Codes not listed, such as the end of scrolling, keep the position.
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    GetScrollInfo(nBar, &si, SIF_ALL);
    const int p = si.nPos;
    const int limit = GetScrollLimit(nBar);
    switch (nSBCode) {
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        return p + std::max(0, std::min(kHTMLStaticScrollStep, limit - p));
    case SB_LINEUP:
    case SB_PAGEUP:
        return p - std::max(0, std::min(kHTMLStaticScrollStep, p));
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The tracking position is read from the bar because the position in the scroll message
        // carries only 16 bits.
        return si.nTrackPos;
    default:
        return p;
    }
}

void CHTMLStatic::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    const int old = GetScrollPos(SB_VERT);
    const int target = ScrollTarget(SB_VERT, nSBCode);
    if (target != old)
        SetScrollPos(SB_VERT, target, nSBCode != SB_THUMBTRACK);
    // OnPaint shifts the text by this member, so it must hold the new position before UpdateWindow
    // paints. Scrolling from 20 to 50 moves the content by 20 - 50 = -30, that is upwards.
    m_nVScrollPos = target;
    ScrollWindow(0, old - target);
    CxStatic::OnVScroll(nSBCode, nPos, pScrollBar);
    CRect rc;
    GetClientRect(&rc);
    InvalidateInParent(rc);
    Invalidate(TRUE);
    UpdateWindow();
}

void CHTMLStatic::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    const int old = GetScrollPos(SB_HORZ);
    const int target = ScrollTarget(SB_HORZ, nSBCode);
    if (target != old)
        SetScrollPos(SB_HORZ, target, nSBCode != SB_THUMBTRACK);
    m_nHScrollPos = target;
    // ScrollWindow moves the child windows too, so embedded controls travel with the text.
    ScrollWindow(old - target, 0);
    CxStatic::OnHScroll(nSBCode, nPos, pScrollBar);
}

BOOL CHTMLStatic::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    const int old = GetScrollPos(SB_VERT);
    // Only the sign of the wheel delta counts: each message moves by one fixed step, cut at 0 and
    // at the scroll limit.
    const int target = zDelta < 0 ? std::min(old + kHTMLStaticWheelStep, GetScrollLimit(SB_VERT))
                                  : std::max(old - kHTMLStaticWheelStep, 0);
    // A text that has nowhere to scroll hands the wheel on to the form under the pointer.
    if (target == old)
        return CxStatic::OnMouseWheel(nFlags, zDelta, pt);
    SetScrollPos(SB_VERT, target);
    m_nVScrollPos = target;
    ScrollWindow(0, old - target);
    if (zDelta < 0)
        UpdateWindow();
    return TRUE;
}

// ---- links and the mouse

void CHTMLStatic::InvalidateInParent(const CRect& rcClient) {
    CWnd* pParent = GetParent();
    if (pParent == nullptr || rcClient.IsRectEmpty())
        return;
    // The way through screen coordinates turns the control's client rectangle into the parent's,
    // so the parent repaints the area beneath the control.
    CRect rc = rcClient;
    ClientToScreen(&rc);
    pParent->ScreenToClient(&rc);
    pParent->InvalidateRect(&rc, TRUE);
}

void CHTMLStatic::InvalidateHot() {
    if (m_rcHot.IsRectEmpty())
        return;
    InvalidateRect(&m_rcHot, TRUE);
    InvalidateInParent(m_rcHot);
}

BOOL CHTMLStatic::OnSetCursor(CWnd*, UINT, UINT) {
    CPoint pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    if (m_drawer.OnSetCursor(&pt)) {
        // Started when the drawer accepts the pointer position, so that OnTimer can notice the
        // pointer leaving. TRUE is returned in both cases, which keeps the default handling from
        // setting another cursor.
        SetTimer(kHTMLStaticHoverTimer, kHTMLStaticHoverDelay, nullptr);
    } else {
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    }
    return TRUE;
}

LRESULT CHTMLStatic::OnRepaintRequest(WPARAM wParam, LPARAM) {
    const int nIndex = static_cast<int>(static_cast<INT_PTR>(wParam));
    if (nIndex < 0)
        return 1;
    // The old rectangle must be invalidated before it is overwritten, since m_rcHot is its only
    // record; otherwise the previous link would keep its hot look. A negative index changes
    // nothing.
    InvalidateHot();
    CRect rc;
    m_drawer.GetHyperlinkRect(nIndex, &rc);
    m_rcHot = rc;
    InvalidateHot();
    return 1;
}

void CHTMLStatic::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kHTMLStaticHoverTimer) {
        // Each tick is used once and the timer restarts only while the pointer is inside the hot
        // rectangle. This polling is needed because mouse moves stop arriving once the pointer is
        // outside the window.
        KillTimer(kHTMLStaticHoverTimer);
        CPoint pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        if (m_rcHot.PtInRect(pt)) {
            SetTimer(kHTMLStaticHoverTimer, kHTMLStaticHoverDelay, nullptr);
        } else {
            // A point outside the client area tells the drawer that no link is under the pointer.
            // The rectangle is emptied last because InvalidateHot still needs it.
            CPoint away(-1, -1);
            m_drawer.OnSetCursor(&away);
            InvalidateHot();
            m_rcHot.SetRectEmpty();
        }
    }
    CxStatic::OnTimer(nIDEvent);
}

void CHTMLStatic::Click(const MSG& msg) {
    CPoint pt;
    ::GetCursorPos(&pt);
    const HWND hUnder = ::WindowFromPoint(pt);
    // A child window lying over the text gets the click itself, and the drawer does not see it.
    if (hUnder != nullptr && hUnder != m_hWnd && ::IsChild(m_hWnd, hUnder)) {
        ::SendMessage(hUnder, msg.message, msg.wParam, msg.lParam);
        return;
    }
    ScreenToClient(&pt);
    m_drawer.OnLButtonDown(&pt);
}

BOOL CHTMLStatic::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_MOUSEMOVE && pMsg->hwnd == m_hWnd) {
        // Setting a timer with the same id restarts its delay, so the check comes only after the
        // mouse has rested.
        SetTimer(kHTMLStaticHoverTimer, kHTMLStaticHoverDelay, nullptr);
    } else if (pMsg->message == WM_LBUTTONDOWN && pMsg->hwnd == m_hWnd) {
        Click(*pMsg);
        // TRUE stops the dispatch, so OnLButtonDown does not handle the same click again.
        return TRUE;
    }
    return CxStatic::PreTranslateMessage(pMsg);
}

void CHTMLStatic::OnLButtonDown(UINT nFlags, CPoint point) {
    // Reached only when no pre-translation ran (a pump without the framework's filter).
    MSG msg{};
    // Rebuilds the message from the handler's arguments, so that both routes end in the same
    // Click.
    msg.hwnd = m_hWnd;
    msg.message = WM_LBUTTONDOWN;
    msg.wParam = nFlags;
    msg.lParam = MAKELPARAM(point.x, point.y);
    Click(msg);
}
