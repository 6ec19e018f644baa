/*
 * Drives other windows of a dialog from a placeholder static. Showing the collected siblings is a
 * single blocking call, while the pop windows run on two timers. The focus timer polls the
 * keyboard focus and starts the animation timer when it changes; each animation pass moves the pop
 * windows by one fifth of their way, clips the siblings around the open one and arms the timer
 * again. A resize forces a pass, because the marker controls may have moved with the dialog.
 */
#include "pelmarlib/controls/CxPlace.h"

#include "pelmarlib/controls/CClientRect.h"
#include "pelmarlib/controls/CSizer.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/base/sys/Clock.h"
#include "platform/win/gdi/Region.h"
#include "platform/win/input/SendInput.h"
#include "platform/win/window/Paint.h"
#include "platform/win/window/WindowPos.h"

#include <algorithm>
#include <cmath>
#include <utility>

BEGIN_MESSAGE_MAP(CxPlace, CStatic)
ON_WM_ENABLE()
ON_WM_SIZE()
ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {

// A window region that clips nothing.
HRGN UnclippedRegion() {
    return ::CreateRectRgn(-32767, -32767, 32736, 32767);
}

constexpr int kPopSteps = 5;

} // namespace

CxPlace::CxPlace() = default;

CxPlace::~CxPlace() {
    m_popWindows.RemoveAll();
    m_insideWindows.RemoveAll();
}

void CxPlace::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    SetTimer(kPlaceFocusTimer, 50);
}

CRect CxPlace::PlaceRect() const {
    CRect rc = CWindowRect(this);
    if (CWnd* pParent = GetParent())
        pParent->ScreenToClient(&rc);
    return rc;
}

// Walks the map into a vector first, so that callers can send messages to the windows without
// holding a position in the map. Handles whose window has been destroyed since the collection are
// left out.
std::vector<HWND> CxPlace::InsideHandles() const {
    std::vector<HWND> out;
    for (POSITION pos = m_insideWindows.GetStartPosition(); pos != nullptr;) {
        HWND h = nullptr;
        char v = 0;
        m_insideWindows.GetNextAssoc(pos, h, v);
        if (::IsWindow(h))
            out.push_back(h);
    }
    return out;
}

// The pointer is kept even when either window does not exist yet; OnSize then places the sizing
// window at the next resize.
void CxPlace::SetSizingWindow(CWnd* pWnd) {
    m_pSizingWnd = pWnd;
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || m_hWnd == nullptr)
        return;
    pWnd->MoveWindow(PlaceRect(), TRUE);
    pWnd->SendMessage(WM_RESTORESPLITTERLAYOUT, 0, 0);
}

void CxPlace::LoadInsideWindows() {
    InsideWindowsMap fresh(10);
    if (m_hWnd != nullptr)
        ::GetInsideWindows(m_hWnd, fresh, 0, 1, 0);
    // The old entries go first, so that a sibling that has left the rectangle is no longer enabled
    // or shown with the placeholder.
    m_insideWindows.RemoveAll();
    for (POSITION pos = fresh.GetStartPosition(); pos != nullptr;) {
        HWND h = nullptr;
        char v = 0;
        fresh.GetNextAssoc(pos, h, v);
        m_insideWindows.SetAt(h, v);
    }
    const BOOL bEnabled = m_hWnd != nullptr && IsWindowEnabled();
    for (HWND h : InsideHandles())
        ::EnableWindow(h, bEnabled);
}

void CxPlace::OnEnable(BOOL bEnable) {
    for (HWND h : InsideHandles())
        ::EnableWindow(h, bEnable);
}

// The sliding mode blocks the caller: all steps run here, with a 10 ms sleep between them.
void CxPlace::ShowInsideWindows(int nShow, int nMode) {
    const std::vector<HWND> windows = InsideHandles();
    if (nMode == -1) {
        for (HWND h : windows)
            ::ShowWindow(h, nShow);
        return;
    }
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return;
    // The real rectangles have to be read before anything moves, since the slide squeezes the
    // windows and may start them at zero size.
    std::vector<std::pair<HWND, CRect>> kept;
    for (HWND h : windows) {
        CRect rc = CWindowRect(h);
        pParent->ScreenToClient(&rc);
        kept.emplace_back(h, rc);
    }
    const CRect rcPlace = PlaceRect();
    const int H = rcPlace.Height();
    const int nStep = H / kPopSteps;
    // d is how far the windows sit above their places. With a height of 100 the step is 20:
    // showing uses 80, 60, 40, 20, 0 and hiding uses 20, 40, 60, 80, 100.
    int d = nShow == SW_SHOW ? H - nStep : nStep;
    if (nShow == SW_SHOW) {
        // Shown at zero size, the windows do not flash at their final places before the first
        // step.
        for (HWND h : windows) {
            ::MoveWindow(h, 0, 0, 0, 0, TRUE);
            ::ShowWindow(h, SW_SHOW);
        }
        pParent->SendMessage(WM_SIZERRESIZE, 0, 0);
    }
    for (int step = 0; step < kPopSteps; ++step) {
        // Redrawing of the parent is off while the windows move, so that a step appears as one
        // change.
        pParent->SendMessage(WM_SETREDRAW, FALSE, 0);
        for (const auto& [h, rcKept] : kept) {
            CRect rc = rcKept;
            rc.OffsetRect(0, -d);
            // Squeezed against the placeholder's top edge.
            if (rc.top < rcPlace.top)
                rc.top = rcPlace.top;
            // With the placeholder's top at 50, a window at 60 to 90 becomes 50 to 70 for d = 20,
            // and an empty 50 to 50 for d = 60.
            if (rc.bottom <= rcPlace.top)
                rc.bottom = rcPlace.top;
            ::MoveWindow(h, rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
        }
        d += nShow != SW_HIDE ? -nStep : nStep;
        pParent->SendMessage(WM_SETREDRAW, TRUE, 0);
        for (HWND h : windows)
            ::UpdateWindow(h);
        pParent->Invalidate(TRUE);
        pParent->UpdateWindow();
        // After the last showing step d has passed below zero, so the final sleep is skipped.
        if (d < 0)
            break;
        ::Sleep(10);
    }
    if (nShow == SW_HIDE) {
        for (HWND h : windows)
            ::ShowWindow(h, SW_HIDE);
    }
    // Hidden windows go back to their full rectangles too; otherwise the next call would record
    // the squeezed ones as their places.
    for (const auto& [h, rcKept] : kept)
        ::MoveWindow(h, rcKept.left, rcKept.top, rcKept.Width(), rcKept.Height(), TRUE);
    pParent->SendMessage(WM_SIZERRESIZE, 0, 0);
}

CxPlace* CxPlace::RegisterMousePopWindow(CWnd* pWnd, UINT nPoppedID, UINT nRestingID) {
    RMPW r;
    r.pWnd = pWnd;
    r.nPoppedID = nPoppedID;
    r.nRestingID = nRestingID;
    m_popWindows.Add(r);
    // The focus timer kills itself when it fires with no pop window registered, so each
    // registration starts it again. Setting an id that is already running only restarts it.
    if (m_hWnd != nullptr)
        SetTimer(kPlaceFocusTimer, 50);
    return this;
}

// The handle stands in for the window under the cursor from the next pass on, until it is cleared
// here or a pass finds the focus in a pop window.
BOOL CxPlace::ForceOpen(CWnd* pWnd) {
    m_hForced = pWnd != nullptr ? pWnd->m_hWnd : nullptr;
    return TRUE;
}

void CxPlace::OnSize(UINT nType, int cx, int cy) {
    CStatic::OnSize(nType, cx, cy);
    if (m_pSizingWnd != nullptr && m_pSizingWnd->m_hWnd != nullptr)
        m_pSizingWnd->MoveWindow(PlaceRect(), TRUE);
    // Forces the pass to place even the pop windows that already rest at either end.
    m_bForce = 1;
    AnimationPass();
}

void CxPlace::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kPlaceFocusTimer) {
        // Only pop windows follow the focus and the mouse: a placeholder without them keeps no timer.
        if (m_popWindows.GetSize() == 0) {
            KillTimer(kPlaceFocusTimer);
            return;
        }
        const HWND hFocus = ::GetFocus();
        if (hFocus != m_hFocus) {
            SetTimer(kPlaceAnimationTimer, 2);
            m_hFocus = hFocus;
        }
        return;
    }
    if (nIDEvent == kPlaceAnimationTimer)
        AnimationPass();
    CStatic::OnTimer(nIDEvent);
}

// Works as a one-shot: the timer is killed first and set again at the end, to 2 ms while something
// changed, to 100 ms to keep watching the mouse, or not at all without pop windows.
void CxPlace::AnimationPass() {
    if (m_hWnd == nullptr)
        return;
    KillTimer(kPlaceAnimationTimer);
    int bChanged = m_bForce;
    CWnd* pParent = GetParent();
    HWND hTarget = m_hForced;
    if (hTarget == nullptr) {
        POINT pt{};
        ::GetCursorPos(&pt);
        hTarget = ::WindowFromPoint(pt);
    }
    if (hTarget == m_hWnd)
        hTarget = nullptr;
    const HWND hFocus = ::GetFocus();
    HWND hClosing = nullptr;
    bool bAnyActive = false;
    for (INT_PTR i = 0; pParent != nullptr && i < m_popWindows.GetSize(); ++i) {
        RMPW& r = m_popWindows[i];
        const HWND hWnd = r.pWnd != nullptr ? r.pWnd->m_hWnd : nullptr;
        CWnd* pPopped = pParent->GetDlgItem(static_cast<int>(r.nPoppedID));
        CWnd* pResting = pParent->GetDlgItem(static_cast<int>(r.nRestingID));
        if (hWnd == nullptr || !::IsWindow(hWnd) || pPopped == nullptr || pResting == nullptr)
            continue;
        const CWindowRect A(pPopped);
        const CWindowRect B(pResting);
        // The mouse over a child of the pop window (a panel's field) counts as over the window.
        bool bActive = r.bEnabled && hTarget != nullptr && (hTarget == hWnd || ::IsChild(hWnd, hTarget));
        if (bActive)
            hTarget = hWnd;
        // Focus wins over the mouse and ignores bEnabled. Because hTarget is replaced, later
        // entries are compared with this window and no longer with the one under the cursor.
        if (hFocus != nullptr && (hFocus == hWnd || ::IsChild(hWnd, hFocus))) {
            bActive = true;
            hTarget = hWnd;
            m_hForced = nullptr;
        }
        // Positions move in whole fifths, so that five passes always reach either end.
        const long nAt = std::lround(r.dPosition * kPopSteps);
        bool bMoved = false;
        if (bActive) {
            bAnyActive = true;
            if (nAt != kPopSteps || m_bForce) {
                // A position of 0.4 gives nAt = 2 and becomes 0.6. At the far end the limit keeps
                // it at 1, so a forced pass only recomputes the rectangle.
                r.dPosition = static_cast<double>(std::min<long>(nAt + 1, kPopSteps)) / kPopSteps;
                bMoved = true;
            }
        } else if (nAt != 0 || m_bForce) {
            r.dPosition = static_cast<double>(std::max<long>(nAt - 1, 0)) / kPopSteps;
            hClosing = hWnd;
            bMoved = true;
        }
        if (!bMoved)
            continue;
        const double p = r.dPosition;
        // Mixes the two marker rectangles in screen coordinates: with B.left = 100, A.left = 300
        // and p = 0.2 the left edge is 80 + 60 = 140.
        CRect rc(static_cast<int>((1 - p) * B.left + p * A.left),
                 static_cast<int>((1 - p) * B.top + p * A.top),
                 static_cast<int>((1 - p) * B.right + p * A.right),
                 static_cast<int>((1 - p) * B.bottom + p * A.bottom));
        pParent->ScreenToClient(&rc);
        r.pWnd->MoveWindow(&rc, TRUE);
        ::SetWindowRgn(hWnd, UnclippedRegion(), TRUE);
        bChanged = 1;
    }
    m_bForce = 0;
    // While a window slides back, the siblings stay clipped around it. Once it rests, hClosing
    // stays null, and the next pass gives the siblings their full regions back.
    if (!bAnyActive)
        hTarget = hClosing;
    if (pParent != nullptr && (hTarget != m_hPopped || bChanged)) {
        const CWindowRect rcTarget(hTarget);
        for (HWND h = ::GetWindow(pParent->m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
            if (h == m_hWnd || h == hTarget)
                continue;
            HRGN rgn = UnclippedRegion();
            if (hTarget != nullptr) {
                CRect rc = rcTarget;
                const CWindowRect rcChild(h);
                // A window region counts from the window's own corner: a target at (300, 200) over
                // a child at (250, 180) is cut out from (50, 20).
                rc.OffsetRect(-rcChild.left, -rcChild.top);
                HRGN cut = ::CreateRectRgnIndirect(&rc);
                ::CombineRgn(rgn, rgn, cut, RGN_DIFF);
                ::DeleteObject(cut);
            }
            // The window owns the region from now on.
            ::SetWindowRgn(h, rgn, TRUE);
        }
        m_hPopped = hTarget;
    }
    if (bChanged || m_popWindows.GetSize() != 0)
        SetTimer(kPlaceAnimationTimer, bChanged ? 2 : 100);
}
