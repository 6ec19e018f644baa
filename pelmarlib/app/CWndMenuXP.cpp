/*
 * Gives the system's pop-up menu windows a flat frame by subclassing them. A message hook on the
 * thread spots a new menu window, makes an object for it in ms_WndMenuMap and installs
 * SubClassMenuProc, with the previous procedure kept in a window property. That procedure passes
 * messages to the object, which deletes itself when the menu is hidden or destroyed. Where
 * BeforeXP holds, the window is also made four pixels larger and a shadow is painted into the
 * extra space. InitializeHook and UninitializeHook are counted and must be paired.
 */
#include "pelmarlib/app/CWndMenuXP.h"

#include <algorithm>

#include "pelmarlib/app/CMenuItem.h"
#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/controls/ColorFunctions.h"
#include "pelmarlib/core/DrawingScopes.h"
#include "pelmarlib/core/WindowFunctions.h"

std::unordered_map<HWND, CWndMenuXP*> CWndMenuXP::ms_WndMenuMap;
DWORD CWndMenuXP::ms_dwRefCount = 0;
HHOOK CWndMenuXP::ms_hHookOldMenuCbtFilter = nullptr;

namespace {

constexpr const char16_t* kMenuClass = u"#32768";
constexpr UINT kMenuCreated = 0x1E2; // what the system sends a menu window as it is set up
constexpr int kShadow = 4;

// Sizing, client area and painting all ask this one test; if they disagreed, the shadow would
// cover items or leave a gap.
bool BeforeXP() {
    return CXMenu::GetOsKind() < 4;
}

// Null means that the window is not subclassed.
WNDPROC StoredProc(HWND hWnd) {
    return reinterpret_cast<WNDPROC>(::GetProp(hWnd, XPWNDPROP_OLDPROC));
}

// The shadow along the right and bottom edges of a window of size w x h.
void ShadeWindow(HDC hDst, HDC hSrc, int w, int h) {
    for (int d = 0; d < kShadow; ++d) {
        const int x = w - 1 - d;
        // The columns stop where the bottom strip takes over, so no pixel is darkened twice. With
        // h = 100 the innermost column, d = 3, ends at y = 95, just above the strip's first row at
        // 96.
        for (int k = CMenuItem::ShadowStart(d); k < h - 5 - std::max(d, 1); ++k) {
            CMenuItem::DarkenPixel(hDst, x, 4 + k, CMenuItem::ShadowPercent(d, k), hSrc);
        }
    }
    for (int k = 0; k < w - 1; ++k) {
        // The limits cut both ends diagonally. With w = 100, k = 0 darkens depths 2 and 3, k = 1
        // depths 1 to 3, k = 2 to 92 all four, k = 93 depths 0 to 2 and k = 94 only depth 1; after
        // that from reaches to and nothing is drawn.
        const int from = k < 2 ? 2 - k : k > w - 7 ? k - w + 7 : 0;
        const int to = k > w - 8 ? w - 4 - k : 4;
        for (int d = from; d < to; ++d) {
            CMenuItem::DarkenPixel(hDst, k + 4, h - 1 - d, CMenuItem::ShadowPercent(d, k), hSrc);
        }
    }
}

} // namespace

CWndMenuXP::CWndMenuXP(HWND hWnd) : m_hWnd(hWnd) {}

CWndMenuXP::~CWndMenuXP() {
    if (::IsWindow(m_hWnd)) {
        // The old procedure goes back before the property is removed, since SubClassMenuProc
        // cannot find its way to it without the property.
        if (WNDPROC old = StoredProc(m_hWnd)) {
            ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        }
        ::RemoveProp(m_hWnd, XPWNDPROP_OLDPROC);
    }
    // The entry is erased only if it still belongs to this object.
    if (auto it = ms_WndMenuMap.find(m_hWnd); it != ms_WndMenuMap.end() && it->second == this) {
        ms_WndMenuMap.erase(it);
    }
    if (m_hBackground != nullptr) {
        ::DeleteObject(m_hBackground);
    }
}

// A new object is owned by the map until it deletes itself or UninitializeHook deletes it. With
// bExistingOnly an unknown window gives null.
CWndMenuXP* CWndMenuXP::FromHandle(HWND hWnd, BOOL bExistingOnly) {
    if (auto it = ms_WndMenuMap.find(hWnd); it != ms_WndMenuMap.end()) {
        return it->second;
    }
    if (bExistingOnly) {
        return nullptr;
    }
    auto* object = new CWndMenuXP(hWnd);
    ms_WndMenuMap[hWnd] = object;
    return object;
}

CRect CWndMenuXP::WindowRelativeRect() const {
    CRect rc;
    ::GetWindowRect(m_hWnd, &rc);
    rc.OffsetRect(-rc.left, -rc.top);
    return rc;
}

// Changes the requested position in place before the system applies it. The one-pixel shift
// upwards lets the drop-down overlap the open menu-bar item, which PaintFrame tests for. With
// SWP_NOMOVE the x and y in the structure do not count, so the window's present position is taken.
void CWndMenuXP::OnWindowPosChanging(WINDOWPOS* pPos) {
    if (pPos == nullptr) {
        return;
    }
    if (BeforeXP() && (pPos->flags & SWP_NOSIZE) == 0) {
        pPos->cx += kShadow; // room for the shadow
        pPos->cy += kShadow;
    }
    if ((pPos->flags & SWP_NOMOVE) == 0) {
        pPos->y -= 1;
        m_ptPos = CPoint(pPos->x, pPos->y);
    } else {
        CRect rc;
        ::GetWindowRect(m_hWnd, &rc);
        m_ptPos = rc.TopLeft();
    }
}

void CWndMenuXP::OnEraseBkgnd() {
    // The copy must be taken while the menu is hidden; later the screen would show the menu
    // itself.
    if (::IsWindowVisible(m_hWnd)) {
        return;
    }
    // This pair of values counts as a position not known yet.
    if (m_ptPos.x == -0xFFFF && m_ptPos.y == -0xFFFF) {
        CRect rc;
        ::GetWindowRect(m_hWnd, &rc);
        m_ptPos = rc.TopLeft();
    }
    CRect client;
    ::GetClientRect(m_hWnd, &client);
    // The margin takes in the frame and shadow outside the client area. As the copy starts at the
    // window's corner, its coordinates match those of the window DC.
    const int cx = client.Width() + 10;
    const int cy = client.Height() + 10;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    HBITMAP copy = ::CreateCompatibleBitmap(screen, cx, cy);
    if (mem != nullptr && copy != nullptr) {
        HGDIOBJ old = ::SelectObject(mem, reinterpret_cast<HGDIOBJ>(copy));
        ::BitBlt(mem, 0, 0, cx, cy, screen, m_ptPos.x, m_ptPos.y, SRCCOPY);
        ::SelectObject(mem, old);
        if (m_hBackground != nullptr) {
            ::DeleteObject(m_hBackground);
        }
        m_hBackground = copy;
        // m_hBackground owns the bitmap now; clearing copy keeps the cleanup below from deleting
        // it.
        copy = nullptr;
    }
    if (copy != nullptr) {
        ::DeleteObject(copy);
    }
    if (mem != nullptr) {
        ::DeleteDC(mem);
    }
    ::ReleaseDC(nullptr, screen);
}

// Draws one dark and two light nested outlines in window coordinates, then the shadow if needed.
// When printing, the shadow is computed from the saved background, otherwise from the pixels
// already in the window.
void CWndMenuXP::PaintFrame(HDC hDC, bool bPrint, bool bItemsDrawn) {
    const CRect full = WindowRelativeRect();
    CRect rc = full;
    const bool shadow = BeforeXP();
    if (shadow) {
        rc.right -= kShadow;
        rc.bottom -= kShadow;
    }
    {
        // A hollow brush keeps Rectangle from painting over the items inside.
        CBrushDC hollow(hDC, DRAWSCOPE_HOLLOW);
        CPenDC pen(hDC, ::GetSysColor(COLOR_3DDKSHADOW));
        ::Rectangle(hDC, rc.left, rc.top, rc.right, rc.bottom);
        pen.Color(HLS_Adjust(::GetSysColor(COLOR_BTNFACE), 0, 0.75, 0));
        for (int i = 0; i < 2; ++i) {
            rc.DeflateRect(1, 1);
            ::Rectangle(hDC, rc.left, rc.top, rc.right, rc.bottom);
        }
    }
    CRect window;
    ::GetWindowRect(m_hWnd, &window);
    const CRect& open = CMenuItem::ms_rcMRUMenuBarItem;
    // If the bar item ends at y = 40, its drop-down has its top at 39 after the shift in
    // OnWindowPosChanging.
    if (!open.IsRectEmpty() && open.bottom == window.top + 1 && (!bPrint || bItemsDrawn)) {
        // The drop-down hangs from the open menu-bar item: no line between them.
        CPenDC pen(hDC, HLS_Adjust(::GetSysColor(COLOR_BTNFACE), 0, 0.2, 0));
        ::MoveToEx(hDC, open.left - window.left - 3, 0, nullptr);
        ::LineTo(hDC, open.right - window.left - 5, 0);
    }
    if (!shadow) {
        return;
    }
    const int w = full.Width();
    const int h = full.Height();
    // The corner pieces that the shadow leaves uncovered are first filled from the saved
    // background, so what lies behind the menu shows there.
    if (bPrint && m_hBackground != nullptr) {
        HDC bg = ::CreateCompatibleDC(hDC);
        HGDIOBJ old = ::SelectObject(bg, reinterpret_cast<HGDIOBJ>(m_hBackground));
        ::BitBlt(hDC, 0, h - 4, 8, 4, bg, 0, h - 4, SRCCOPY);
        ::BitBlt(hDC, w - 4, h - 4, 4, 4, bg, w - 4, h - 4, SRCCOPY);
        ::BitBlt(hDC, w - 4, 0, 4, 8, bg, w - 4, 0, SRCCOPY);
        ShadeWindow(hDC, bg, w, h);
        ::SelectObject(bg, old);
        ::DeleteDC(bg);
    } else {
        ShadeWindow(hDC, hDC, w, h);
    }
}

void CWndMenuXP::OnPrint(HDC hDC, BOOL bItemsDrawn) {
    // Noted so that a following WM_NCPAINT does not draw the same frame again.
    m_rcPainted = WindowRelativeRect();
    PaintFrame(hDC, true, bItemsDrawn != FALSE);
}

void CWndMenuXP::OnNcPaint() {
    const CRect rc = WindowRelativeRect();
    // Both rectangles start at 0,0, so this really compares sizes.
    if (rc == m_rcPainted) {
        return; // nothing moved since the last frame
    }
    m_rcPainted = rc;
    CRect window;
    ::GetWindowRect(m_hWnd, &window);
    m_ptPos = window.TopLeft();
    HDC hDC = ::GetWindowDC(m_hWnd);
    if (hDC != nullptr) {
        PaintFrame(hDC, false, false);
        ::ReleaseDC(m_hWnd, hDC);
    }
}

void CWndMenuXP::OnShowWindow(BOOL bShow) {
    if (!bShow) {
        // The destructor also undoes the subclassing, so the object must not be touched after this
        // call.
        delete this;
    }
}

void CWndMenuXP::OnNcDestroy() {
    delete this;
}

// Runs before the window itself gets the message, and passes every call on to the next hook.
LRESULT CALLBACK CWndMenuXP::WindowsHook(int nCode, WPARAM wParam, LPARAM lParam) {
    const auto* cwp = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (nCode == HC_ACTION && cwp != nullptr && (cwp->message == WM_CREATE || cwp->message == kMenuCreated) &&
        CXMenu::GetXPLookNFeel(::GetForegroundWindow()) && PelmarAfxCompareClassName(cwp->hwnd, kMenuClass)) {
        FromHandle(cwp->hwnd, FALSE);
        // The window may come by twice, once for each message. Without this test the second pass
        // would store SubClassMenuProc as its own predecessor and it would call itself endlessly.
        if (::GetProp(cwp->hwnd, XPWNDPROP_OLDPROC) == nullptr) {
            const LONG_PTR old = ::GetWindowLongPtr(cwp->hwnd, GWLP_WNDPROC);
            ::SetProp(cwp->hwnd, XPWNDPROP_OLDPROC, reinterpret_cast<HANDLE>(old));
            if (::SetWindowLongPtr(cwp->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubClassMenuProc)) ==
                0) {
                ::RemoveProp(cwp->hwnd, XPWNDPROP_OLDPROC); // keeps the system look
            }
        }
    }
    return ::CallNextHookEx(ms_hHookOldMenuCbtFilter, nCode, wParam, lParam);
}

LRESULT CALLBACK CWndMenuXP::SubClassMenuProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    // Fetched before the switch because a handler may delete the object and with it the property;
    // the message can then still be forwarded through this local copy.
    const WNDPROC old = StoredProc(hWnd);
    if (old == nullptr) {
        return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
    }
    CWndMenuXP* self = FromHandle(hWnd, TRUE);
    switch (nMsg) {
    case WM_ERASEBKGND:
        if (self != nullptr) {
            self->OnEraseBkgnd();
        }
        break;
    case WM_SHOWWINDOW:
        if (self != nullptr) {
            self->OnShowWindow(wParam != 0);
        }
        break;
    case WM_WINDOWPOSCHANGING:
        if (self != nullptr) {
            self->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
        }
        break;
    case WM_NCDESTROY:
        if (self != nullptr) {
            self->OnNcDestroy();
        }
        break;
    case WM_NCCALCSIZE: {
        // The old procedure computes the client area first; taking off the shadow's width then
        // balances the enlargement in OnWindowPosChanging, so the items keep their space.
        const LRESULT r = ::CallWindowProc(old, hWnd, nMsg, wParam, lParam);
        if (BeforeXP() && lParam != 0) {
            // The client rectangle comes first in both forms of the message.
            auto* client = reinterpret_cast<RECT*>(lParam);
            client->right -= kShadow;
            client->bottom -= kShadow;
        }
        return r;
    }
    case WM_NCPAINT:
        if (self != nullptr) {
            self->OnNcPaint();
            // Not forwarded, so the system does not draw its own frame over this one.
            return 0;
        }
        break;
    case WM_PRINT: {
        // Only a change matters, as the counter wraps.
        const BYTE before = CMenuItem::ms_nCheck;
        const LRESULT r = ::CallWindowProc(old, hWnd, nMsg, wParam, lParam);
        if (self != nullptr) {
            self->OnPrint(reinterpret_cast<HDC>(wParam), before != CMenuItem::ms_nCheck);
        }
        return r;
    }
    default:
        break;
    }
    return ::CallWindowProc(old, hWnd, nMsg, wParam, lParam);
}

void CWndMenuXP::InitializeHook() {
    ++ms_dwRefCount;
    // If setting the hook failed, the handle is still null and the next call tries again.
    if (ms_hHookOldMenuCbtFilter == nullptr) {
        ms_hHookOldMenuCbtFilter =
            ::SetWindowsHookEx(WH_CALLWNDPROC, &WindowsHook, nullptr, ::GetCurrentThreadId());
    }
}

void CWndMenuXP::UninitializeHook() {
    // A surplus call is ignored, which keeps the unsigned count from wrapping.
    if (ms_dwRefCount == 0) {
        return;
    }
    if (--ms_dwRefCount != 0) {
        return;
    }
    // Each object takes itself out of the map as it goes.
    while (!ms_WndMenuMap.empty()) {
        // Each deletion erases its own map entry, so the loop takes the first one afresh instead
        // of holding an iterator.
        delete ms_WndMenuMap.begin()->second;
    }
    if (ms_hHookOldMenuCbtFilter != nullptr) {
        ::UnhookWindowsHookEx(ms_hHookOldMenuCbtFilter);
        ms_hHookOldMenuCbtFilter = nullptr;
    }
}
