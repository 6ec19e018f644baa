/*
 * Keeps control bars as tabs on a thin strip along one side of a frame and shows the selected one
 * in a floating window beside the strip. AddBar floats a bar and gives it a tab, RemoveBar takes
 * the tab away, and both resize the strip before the frame lays itself out. Strip notifications
 * and a hover timer choose the tab, and SlideOut places and shows its float. A watch timer then
 * re-arms itself until focus and cursor are elsewhere long enough for the hide timer to call
 * SlideBack. SlideOut and SlideBack both work on the strip's current tab.
 */
#include "pelmarlib/app/CAutoHideTabBar.h"

#include "platform/afx/CMDIFrameWnd.h"
#include "platform/win/WinApi.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CAutoHideTabBar, CExtControlBar)

namespace {
struct SideStyle {
    UINT nID;
    DWORD dwBar;
    DWORD dwStrip;
};
// The bar styles differ in one hex digit per side: 2 top, 1 left, 4 right, 8 bottom. The strip
// styles end in E0 for the horizontal sides and E1 for the vertical ones.
constexpr SideStyle kStyles[] = {
    {kAutoHideTop, 0x4600202C, 0x500100E0},
    {kAutoHideLeft, 0x4600102C, 0x500100E1},
    {kAutoHideRight, 0x4600402C, 0x500100E1},
    {kAutoHideBottom, 0x4600802C, 0x500100E0},
};
// Used for an ID outside the table. Its strip style is the horizontal one, which agrees with
// IsHorz for an unknown side.
constexpr SideStyle kOtherStyle{0, 0x4600002C, 0x500100E0};

const SideStyle& StyleOf(UINT nID) {
    for (const SideStyle& s : kStyles)
        if (s.nID == nID)
            return s;
    return kOtherStyle;
}

// The equality test is needed because IsChild is false for a window and itself. A null handle on
// either side counts as outside, so having no focus window does too.
bool IsInside(HWND hOuter, HWND h) {
    return hOuter != nullptr && h != nullptr && (h == hOuter || ::IsChild(hOuter, h));
}
} // namespace

CAutoHideTabBar::CAutoHideTabBar() = default;

// The ID picks the styles and also becomes the window's control ID, from which GetSide later reads
// the side. The strip comes second because it needs this window as its parent.
BOOL CAutoHideTabBar::Create(CFrameWnd* pParentWnd, UINT nID) {
    const SideStyle& style = StyleOf(nID);
    if (!CExtControlBar::Create(u"", pParentWnd, nID, style.dwBar))
        return FALSE;
    // The strip takes the application's font 0 as it is made.
    m_wndTab.Create(this, CRect(1, 1, 2, 2), kAutoHideStripID, style.dwStrip);
    EnableDocking(CBRS_ALIGN_ANY);
    return TRUE;
}

// The side is not stored but read from the control ID; without a window, or with an unknown ID, it
// is 0.
DWORD CAutoHideTabBar::GetSide() const {
    switch (m_hWnd != nullptr ? static_cast<UINT>(GetDlgCtrlID()) : 0) {
    case kAutoHideTop:
        return CBRS_ALIGN_TOP;
    case kAutoHideLeft:
        return CBRS_ALIGN_LEFT;
    case kAutoHideRight:
        return CBRS_ALIGN_RIGHT;
    case kAutoHideBottom:
        return CBRS_ALIGN_BOTTOM;
    default:
        return 0;
    }
}

// Side 0 counts as horizontal as well.
bool CAutoHideTabBar::IsHorz() const {
    const DWORD side = GetSide();
    return side != CBRS_ALIGN_LEFT && side != CBRS_ALIGN_RIGHT;
}

// A tab holds a plain pointer that does not keep the bar alive, so IsLiveCoWnd must come before
// the dynamic_cast, which would otherwise read a destroyed object. An index of -1 gives null, so
// callers may pass on "no selection".
CExtControlBar* CAutoHideTabBar::GetTabBar(int nIndex) const {
    if (m_wndTab.GetSafeHwnd() == nullptr || nIndex < 0 || nIndex >= m_wndTab.GetItemCount())
        return nullptr;
    CCoWnd* pCo = m_wndTab.GetTabData(nIndex)->m_pCoWnd;
    if (pCo == nullptr || !CCoWnd::IsLiveCoWnd(pCo))
        return nullptr;
    return dynamic_cast<CExtControlBar*>(pCo);
}

CExtControlBar* CAutoHideTabBar::GetSelectedBar() const {
    return m_wndTab.GetSafeHwnd() != nullptr ? GetTabBar(m_wndTab.GetCurrentIndex()) : nullptr;
}

// ---- size

CSize CAutoHideTabBar::CalcFixedLayout(BOOL, BOOL) {
    // Without tabs the bar asks for no room in the frame's layout.
    if (m_wndTab.GetSafeHwnd() == nullptr || m_wndTab.GetItemCount() == 0)
        return CSize(0, 0);
    CRect strip;
    m_wndTab.GetWindowRect(&strip);
    CRect client(0, 0, 0, 0);
    if (CFrameWnd* pFrame = GetDockingFrame())
        pFrame->GetClientRect(&client);
    // The length comes from the frame and the thickness from the strip's present window: a client
    // area 800 wide and a strip 23 high give 800 by 23. The strip must therefore be sized before
    // the frame is laid out.
    return IsHorz() ? CSize(client.Width(), strip.Height()) : CSize(strip.Width(), client.Height());
}

CSize CAutoHideTabBar::CalcDynamicLayout(int, DWORD) {
    return CalcFixedLayout(FALSE, IsHorz());
}

void CAutoHideTabBar::PlaceStrip(int cx, int cy) {
    if (m_wndTab.GetSafeHwnd() == nullptr)
        return;
    CRect place;
    if (!m_wndTab.GetTabPlaceRect(place))
        place.SetRect(0, 0, 2, 2);
    // Tabs 20 high make the strip 23 thick. The 2 by 2 fallback gives 5, which is raised to 16.
    const int across = std::max(16, (IsHorz() ? place.Height() : place.Width()) + 3);
    const int along = std::max(2, IsHorz() ? cx : cy);
    // A side without tabs takes no room, and its strip shows nowhere.
    const UINT show = m_wndTab.GetItemCount() > 0 ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    m_wndTab.SetWindowPos(nullptr, 0, 0, IsHorz() ? along : across, IsHorz() ? across : along,
                          SWP_NOZORDER | SWP_NOACTIVATE | show);
}

void CAutoHideTabBar::OnSize(UINT, int cx, int cy) {
    // A size message can arrive before Create has made the strip.
    if (m_wndTab.GetSafeHwnd() == nullptr)
        return;
    PlaceStrip(cx, cy);
    // The float follows at once, and again from the posted message, which is handled only after
    // the current chain of calls has returned, so the second pass measures the strip where the
    // layout left it.
    SlideOut();
    PostMessage(WM_AUTOHIDE_SLIDEOUT);
}

// ---- bars on the strip

void CAutoHideTabBar::AddBar(CExtControlBar* pBar) {
    if (pBar == nullptr || pBar == this || pBar->GetSafeHwnd() == nullptr ||
        m_wndTab.GetSafeHwnd() == nullptr)
        return;
    CFrameWnd* pFrame = GetDockingFrame();
    CRect rcBar;
    pBar->GetWindowRect(&rcBar);
    CRect T;
    GetWindowRect(&T);
    // The rectangle keeps the edge at the frame's side and takes the bar's own extent inwards: at
    // the right, with the outer edge at 1000 and a bar 200 wide, it runs from 800 to 1000.
    switch (GetSide()) {
    case CBRS_ALIGN_TOP:
        T.bottom = T.top + rcBar.Height();
        break;
    case CBRS_ALIGN_LEFT:
        T.right = T.left + rcBar.Width();
        break;
    case CBRS_ALIGN_RIGHT:
        T.left = T.right - rcBar.Width();
        break;
    case CBRS_ALIGN_BOTTOM:
        T.top = T.bottom - rcBar.Height();
        break;
    default:
        break;
    }
    pBar->SetFloatingSize(T.Size());
    if (pFrame != nullptr)
        pFrame->FloatControlBar(pBar, T.TopLeft(), CBRS_ALIGN_TOP);

    // A bar shown again while it still has its tab keeps that one tab.
    if (m_wndTab.FindTab(static_cast<CCoWnd*>(pBar)) < 0) {
        CString title;
        pBar->GetWindowText(title);
        const int n = m_wndTab.InsertItem(m_wndTab.GetItemCount(), title);
        m_wndTab.GetTabData(n)->m_pCoWnd = pBar;
        m_wndTab.UpdateTab();
    }
    // The strip's thickness comes from its laid-out tabs; the frame's layout takes it from the strip.
    m_wndTab.UpdateWindow();
    CRect rc;
    GetClientRect(&rc);
    PlaceStrip(rc.Width(), rc.Height());
    if (pFrame != nullptr) {
        pFrame->RecalcLayout();
        // A child frame is laid out again at its next idle update as well.
        if (pFrame->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)))
            pFrame->m_nIdleFlags |= CFrameWnd::idleLayout | CFrameWnd::idleNotify;
    }

    // Only the first bar selects itself; a later one gets its tab without taking the selection.
    if (m_wndTab.GetItemCount() == 1)
        m_wndTab.SetCurSel(0);
    if (CMiniDockFrameWnd* pFloat = pBar->GetFloatingFrame())
        pFloat->Invalidate(FALSE);
    SlideOut();

    const int nCurrent = m_wndTab.GetCurrentIndex();
    if (nCurrent >= 0 && GetTabBar(nCurrent) != pBar) {
        if (CMiniDockFrameWnd* pFloat = pBar->GetFloatingFrame())
            pFloat->ShowWindow(SW_HIDE);
        // The bar that was out goes back with its selection, so none stays out unwatched.
        SlideBack();
    }
}

// Returns the bar if it had a tab here, otherwise null. The bar itself is neither hidden nor
// destroyed.
CExtControlBar* CAutoHideTabBar::RemoveBar(CExtControlBar* pBar) {
    if (pBar == nullptr || m_wndTab.GetSafeHwnd() == nullptr)
        return nullptr;
    const int n = m_wndTab.FindTab(static_cast<CCoWnd*>(pBar));
    if (n < 0)
        return nullptr;
    // Remembered as a pointer because removal shifts the indices: with C selected at 2 among A, B,
    // C, removing A leaves C at 1. If the removed bar was the selected one, nothing stays
    // selected.
    CExtControlBar* pSelected = GetSelectedBar();
    // The strip picks a neighbour as current; only the tab that was selected may stay so.
    ++m_nQuiet;
    m_wndTab.RemoveTab(n);
    const int nKeep =
        pSelected != nullptr && pSelected != pBar ? m_wndTab.FindTab(static_cast<CCoWnd*>(pSelected)) : -1;
    if (m_wndTab.GetCurrentIndex() != nKeep) {
        m_wndTab.ClearCurSel();
        if (nKeep >= 0)
            m_wndTab.SetCurSel(nKeep);
    }
    // While the counter is above zero, OnStripNotify ignores selection changes, so it drops only
    // once the selection is final; otherwise the removal would show or hide floats on its way.
    --m_nQuiet;
    // The hot index may now mean another tab, so the pending hover is dropped with it.
    m_nHotTab = -1;
    StopTimer(kAutoHideHoverTimer, &m_nHoverPending);
    if (m_wndTab.GetItemCount() == 0) {
        StopTimer(kAutoHideHideTimer, &m_nHidePending);
        StopTimer(kAutoHideWatchTimer, &m_nWatchPending);
    }
    m_wndTab.UpdateTab();
    m_wndTab.UpdateWindow();
    CRect rc;
    GetClientRect(&rc);
    PlaceStrip(rc.Width(), rc.Height());
    if (CFrameWnd* pFrame = GetDockingFrame())
        pFrame->RecalcLayout();
    return pBar;
}

// This reads the bar's own style bit, which stays set while only its float is hidden. A bar that
// has slid back therefore keeps its tab.
void CAutoHideTabBar::ShowOrRemoveBar(CExtControlBar* pBar) {
    if (pBar == nullptr || pBar->GetSafeHwnd() == nullptr)
        return;
    if ((pBar->GetStyle() & WS_VISIBLE) != 0)
        AddBar(pBar);
    else
        RemoveBar(pBar);
}

// ---- sliding

void CAutoHideTabBar::SlideOut() {
    if (m_wndTab.GetSafeHwnd() == nullptr || m_wndTab.GetItemCount() == 0 || m_wndTab.GetCurrentIndex() < 0)
        return;
    CExtControlBar* pBar = GetSelectedBar();
    CMiniDockFrameWnd* pFloat = pBar != nullptr ? pBar->GetFloatingFrame() : nullptr;
    if (pFloat == nullptr)
        return;
    CRect R;
    // R starts as the strip's screen rectangle and is turned step by step into the place of the
    // float.
    m_wndTab.GetWindowRect(&R);
    int a = 0, b = 0, c = 0;
    pFloat->GetNcMetrics(a, b, c);
    const int cxBorder = ::GetSystemMetrics(SM_CXBORDER);
    const int cyBorder = ::GetSystemMetrics(SM_CYBORDER);
    const DWORD side = GetSide();
    // The float overlaps the strip by one border. At the left, a strip from (0,100) to (24,500)
    // with borders of 1 moves to (23,99)-(47,499). With b = 3 and c = 16 the bottom becomes 502
    // here and 483 after b + c is taken off below, leaving a height of 384.
    switch (side) {
    case CBRS_ALIGN_TOP:
        R.OffsetRect(-cxBorder, R.Height() - cyBorder);
        break;
    case CBRS_ALIGN_LEFT:
        R.OffsetRect(R.Width() - cxBorder, -cyBorder);
        R.bottom += b;
        break;
    case CBRS_ALIGN_RIGHT:
        R.OffsetRect(-cxBorder, -cyBorder);
        R.bottom += b;
        break;
    case CBRS_ALIGN_BOTTOM:
        R.OffsetRect(-cxBorder, 0);
        break;
    default:
        break;
    }
    // No room along the side for the frame's border: nothing to show. A top or bottom dock bar is
    // only as thick as its strip, so only its length counts.
    bool bEmpty = false;
    if (CDockBar* pDock = GetDockBar(); pDock != nullptr && pDock->GetSafeHwnd() != nullptr) {
        CRect rcDock;
        pDock->GetWindowRect(&rcDock);
        rcDock.DeflateRect(a, IsHorz() ? 0 : b);
        if (!IsHorz())
            rcDock.bottom -= c;
        if (rcDock.IsRectEmpty()) {
            bEmpty = true;
            R.SetRectEmpty();
        }
    }
    R.bottom -= b + c;
    // Only the dimension along the side follows the strip; the other stays as the bar had it, so a
    // width or height set by resizing survives.
    CSize size = pBar->GetFloatingSize();
    if (IsHorz())
        size.cx = R.Width();
    else
        size.cy = R.Height();
    pBar->SetFloatingSize(size);
    // At the right and bottom the float has to move back by its own extent. With the strip's left
    // edge at 976, a border of 1 and a bar 200 wide, it starts at 775. The bottom case also counts
    // the frame's b + c.
    if (side == CBRS_ALIGN_RIGHT)
        R.OffsetRect(-size.cx, 0);
    else if (side == CBRS_ALIGN_BOTTOM)
        R.OffsetRect(0, -(size.cy + b + c));
    pBar->SetFloatingPos(R.TopLeft());
    if (bEmpty) {
        pFloat->ShowWindow(SW_HIDE);
        m_wndTab.ClearCurSel();
    }
    pFloat->SetWindowPos(nullptr, R.left, R.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pFloat->RecalcLayout();
    pBar->Invalidate();
    // Shown without activation, so hovering over a tab does not take the focus from the window in
    // use.
    if (!bEmpty)
        pFloat->ShowWindow(SW_SHOWNOACTIVATE);
    // The first look comes after 50 ms, later ones every 300. If the selection was cleared above,
    // that first tick finds no bar and the watch ends.
    StartTimer(kAutoHideWatchTimer, 50, &m_nWatchPending);
}

// The float must be hidden before the selection is cleared, since the bar is found through the
// current tab. The tab stays, so the bar can come out again.
void CAutoHideTabBar::SlideBack() {
    if (CExtControlBar* pBar = GetSelectedBar()) {
        if (CMiniDockFrameWnd* pFloat = pBar->GetFloatingFrame())
            pFloat->ShowWindow(SW_HIDE);
    }
    m_wndTab.ClearCurSel();
}

// ---- timers and the strip's notifications

void CAutoHideTabBar::StartTimer(UINT_PTR nID, UINT nElapse, int* pPending) {
    // Setting a running timer again restarts its delay, so callers that must not postpone it test
    // the pending flag first.
    SetTimer(nID, nElapse, nullptr);
    *pPending = 1;
}

void CAutoHideTabBar::StopTimer(UINT_PTR nID, int* pPending) {
    if (*pPending != 0 && m_hWnd != nullptr)
        KillTimer(nID);
    *pPending = 0;
}

// Windows timers repeat, so each case stops its own timer first and acts once per start.
void CAutoHideTabBar::OnTimer(UINT_PTR nIDEvent) {
    switch (nIDEvent) {
    case kAutoHideHoverTimer:
        StopTimer(kAutoHideHoverTimer, &m_nHoverPending);
        // Checked again because tabs may have gone during the delay.
        if (m_nHotTab >= 0 && m_nHotTab < m_wndTab.GetItemCount())
            m_wndTab.SetCurSel(m_nHotTab);
        SlideOut();
        break;
    case kAutoHideWatchTimer: {
        StopTimer(kAutoHideWatchTimer, &m_nWatchPending);
        CExtControlBar* pBar = GetSelectedBar();
        // Leaving without a restart ends the watch; the next SlideOut begins it anew.
        if (pBar == nullptr || (pBar->GetStyle() & WS_VISIBLE) == 0)
            break;
        CMiniDockFrameWnd* pFloat = pBar->GetFloatingFrame();
        // Focus inside the bar keeps it out wherever the cursor is. Failing that, the cursor over
        // this window or the float does, as does a resize in progress, when the cursor may run
        // outside.
        bool bAway = !IsInside(pBar->m_hWnd, ::GetFocus());
        if (bAway) {
            CPoint pt;
            ::GetCursorPos(&pt);
            const HWND hUnder = ::WindowFromPoint(pt);
            const bool bOver =
                IsInside(m_hWnd, hUnder) || (pFloat != nullptr && IsInside(pFloat->m_hWnd, hUnder));
            bAway = !bOver && !(pFloat != nullptr && pFloat->IsResizing());
        }
        if (bAway) {
            // A pending hide is left running. The watch ticks every 300 ms too, so restarting the
            // 300 ms hide at each tick would keep putting it off.
            if (m_nHidePending == 0)
                StartTimer(kAutoHideHideTimer, 300, &m_nHidePending);
            StopTimer(kAutoHideHoverTimer, &m_nHoverPending);
        } else {
            // Coming back before the hide timer fires cancels the hide.
            StopTimer(kAutoHideHideTimer, &m_nHidePending);
        }
        StartTimer(kAutoHideWatchTimer, 300, &m_nWatchPending);
        break;
    }
    case kAutoHideHideTimer:
        StopTimer(kAutoHideHideTimer, &m_nHidePending);
        if (m_wndTab.GetCurrentIndex() >= 0)
            SlideBack();
        break;
    default:
        break;
    }
}

void CAutoHideTabBar::OnStripNotify(const TABNMHDR* pNotify) {
    switch (pNotify->hdr.code) {
    case tcnSelChanging:
        if (m_nQuiet == 0) {
            if (CExtControlBar* pBar = GetSelectedBar())
                if (CMiniDockFrameWnd* pFloat = pBar->GetFloatingFrame())
                    pFloat->ShowWindow(SW_HIDE);
        }
        break;
    case tcnSelChanged:
    case tcnTabClicked:
        if (m_nQuiet == 0 && m_wndTab.GetCurrentIndex() >= 0)
            SlideOut();
        break;
    case tcnHover: {
        if (m_wndTab.GetItemCount() == 0)
            break;
        // The second value is used as a tab index only when the first reports a hit on a tab.
        const int nTab = static_cast<UINT>(pNotify->nFirst) == tabHitTab ? pNotify->nSecond : -1;
        // Moving to another tab restarts the 300 ms delay and leaving the tabs cancels it, while
        // further moves over the same tab let the running delay finish.
        if (nTab != m_nHotTab || nTab == -1) {
            m_nHotTab = nTab;
            StopTimer(kAutoHideHoverTimer, &m_nHoverPending);
            if (nTab == -1)
                break;
        }
        if (m_nHoverPending == 0)
            StartTimer(kAutoHideHoverTimer, 300, &m_nHoverPending);
        break;
    }
    default:
        break;
    }
}

LRESULT CAutoHideTabBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        // The base class handles the new size first; the strip is then fitted to it.
        const LRESULT r = CExtControlBar::WindowProc(message, wParam, lParam);
        OnSize(static_cast<UINT>(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return r;
    }
    case WM_AUTOHIDE_SLIDEOUT:
        SlideOut();
        return 0;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        break; // the toolkit's own timer handling follows
    case WM_NOTIFY: {
        const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
        // Both the ID and the window must match, since control IDs need not be unique among
        // senders. Other codes from the strip go on to the base class.
        if (pHdr != nullptr && pHdr->idFrom == kAutoHideStripID && pHdr->hwndFrom == m_wndTab.GetSafeHwnd()) {
            const UINT code = pHdr->code;
            if (code == tcnSelChanging || code == tcnSelChanged || code == tcnTabClicked ||
                code == tcnHover) {
                OnStripNotify(reinterpret_cast<const TABNMHDR*>(pHdr));
                return 0;
            }
        }
        break;
    }
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
        // The strip is never torn off or docked elsewhere.
        return 0;
    default:
        break;
    }
    return CExtControlBar::WindowProc(message, wParam, lParam);
}
