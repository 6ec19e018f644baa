/*
 * Works on window handles and rectangles: it fits and draws, walks parent chains, sends WM_NOTIFY,
 * gathers the windows inside a frame and closes document windows. The one state kept between calls
 * is a word of compatibility flags. Both walks up the tree get the framework object of a handle
 * from ObjectOf and test it with IsOfClass. CloseAllWindows alternates close requests with Yell,
 * so that queued messages run before it looks at the active child again.
 */
#include "pelmarlib/core/WindowFunctions.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <unordered_set>

#include "pelmarlib/app/CxMDIFrameWnd.h"
#include "platform/afx/CWinApp.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/Yell.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/base/crt/WideString.h"
#include "platform/base/except/Exception.h"
#include "platform/base/res/Resource.h"
#include "platform/base/res/ResourceRegistry.h"

namespace {

// Atomic, so bits set by several threads at once are all kept; bits are only added until
// ResetCompatibilityFlags stores 0.
std::atomic<DWORD> s_compatibilityFlags{0};

// One axis of PutRectToRect: lo/hi of the rectangle against the bounds' lo/hi.
void FitAxis(LONG& lo, LONG& hi, LONG boundLo, LONG boundHi, bool shrink) {
    // The far edge is handled first, by a shift that keeps the length: 90..130 in 0..100 moves by
    // -30 to 60..100.
    if (hi > boundHi) {
        const LONG up = boundHi - hi;
        lo += up;
        hi += up;
        // The far edge now sits on its bound, so a near edge outside means the span is longer than
        // the bounds.
        if (lo < boundLo) {
            if (shrink) {
                lo = boundLo;
            } else {
                // hi moves before lo is overwritten, because the shift is computed from the old
                // lo. Without shrink, 10..160 in 0..100 first becomes -50..100 and then 0..150.
                hi += boundLo - lo;
                lo = boundLo;
            }
        }
    } else if (lo < boundLo) {
        hi += boundLo - lo;
        lo = boundLo;
        // Moving up from below can push the far edge out: -20..90 in 0..100 becomes 0..110, which
        // shrink cuts to 0..100.
        if (shrink && hi > boundHi) {
            hi = boundHi;
        }
    }
}

constexpr LONG kDownward = -900;
constexpr LONG kUpward = 900;
constexpr DWORD kCentre = 1;
constexpr DWORD kRight = 2;

} // namespace

RECT PutRectToRect(RECT rect, RECT bounds, int bShrink) {
    FitAxis(rect.top, rect.bottom, bounds.top, bounds.bottom, bShrink != 0);
    FitAxis(rect.left, rect.right, bounds.left, bounds.right, bShrink != 0);
    return rect;
}

void MakeRect(int x1, int x2, int y1, int y2, RECT& out) {
    out.left = std::min(x1, x2);
    out.right = std::max(x1, x2);
    out.top = std::min(y1, y2);
    out.bottom = std::max(y1, y2);
}

RECT GetNearestMonitorRect(RECT rect) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfo(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &mi)) {
        return platform::PrimaryWorkArea();
    }
    return mi.rcWork;
}

void DrawTextRect(HDC hDC, RECT& rect, LPCWSTR pszText, int nLength, DWORD dwFlags) {
    LOGFONTW lf{};
    HGDIOBJ font = GetCurrentObject(hDC, OBJ_FONT);
    // Without a complete LOGFONTW there is no escapement to choose the direction by, so nothing is
    // drawn.
    if (font == nullptr || GetObject(font, sizeof lf, &lf) != static_cast<int>(sizeof lf)) {
        return;
    }
    // The remainder drops whole turns and keeps the sign: 6300 becomes 2700, which the next step
    // turns into the equivalent -900.
    LONG escapement = lf.lfEscapement % 3600;
    if (escapement == 2700 || escapement == -2700) {
        escapement = escapement > 0 ? kDownward : kUpward;
    }
    if (escapement == 0) {
        DrawText(hDC, pszText, nLength, &rect,
                 DT_SINGLELINE | DT_END_ELLIPSIS | ((dwFlags & kCentre) ? DT_VCENTER : 0));
        return;
    }
    if (escapement != kDownward && escapement != kUpward) {
        return;
    }
    TEXTMETRICW tm{};
    GetTextMetrics(hDC, &tm);
    const LONG h = tm.tmHeight;
    // The line's extent measured as if it ran across a box turned by a quarter.
    RECT box{0, 0, rect.bottom - rect.top, rect.right - rect.left};
    DrawText(hDC, pszText, nLength, &box, DT_SINGLELINE | DT_CALCRECT);
    // Turned text runs along the rectangle's height, so that height caps its length: a line
    // measuring 140 in a rectangle 100 high gets 100, and the final call can end it with an
    // ellipsis.
    const LONG width = std::min<LONG>(box.right - box.left, rect.bottom - rect.top);
    const LONG height = box.bottom - box.top;
    LONG x = 0;
    LONG y = rect.top;
    if (escapement == kDownward) {
        // Downward text extends to the left of its anchor, so x is the right side of the line.
        // Centred in 10..50 with h = 16, x is (50 + 16 - 10) / 2 + 10 = 38 and the line covers
        // 22..38.
        x = (dwFlags & kRight)    ? rect.right
            : (dwFlags & kCentre) ? (rect.right + h - rect.left) / 2 + rect.left
                                  : rect.left + h;
    } else {
        // Upward text extends to the right of its anchor, so the same centred line starts at (50 -
        // 10 - 16) / 2 + 10 = 22 and again covers 22..38.
        x = (dwFlags & kRight)    ? rect.right - h
            : (dwFlags & kCentre) ? (rect.right - rect.left - h) / 2 + rect.left
                                  : rect.left;
        // Upward text starts at its lower end; starting one line length below the top makes it
        // finish at rect.top.
        y = rect.top + width;
    }
    RECT place{x, y, x + width, y + height};
    // The box is not turned with the text: its corner gives the anchor and its width the room for
    // the ellipsis. DT_NOCLIP is needed because the turned glyphs fall outside it.
    DrawText(hDC, pszText, nLength, &place, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
}

BOOL IsClipboardEmpty(HWND hWnd) {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(hWnd)) {
        return TRUE;
    }
    // Stays TRUE when the data handle or its lock cannot be had, so unreadable text counts as
    // empty.
    BOOL empty = TRUE;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        HGLOBAL mem = reinterpret_cast<HGLOBAL>(data);
        if (const auto* text = static_cast<const char16_t*>(GlobalLock(mem))) {
            empty = text[0] == 0 ? TRUE : FALSE;
            GlobalUnlock(mem);
        }
    }
    CloseClipboard();
    return empty;
}

LPCWSTR PelmarRegisterWndClass(LPCWSTR pszClassName, UINT nStyle, HCURSOR hCursor, HBRUSH hBackground,
                               HICON hIcon) {
    HINSTANCE instance = AfxGetInstanceHandle();
    WNDCLASS wc{};
    // An existing registration wins: the style, cursor, brush and icon of this call are then
    // ignored.
    if (GetClassInfo(instance, pszClassName, &wc)) {
        return pszClassName;
    }
    wc = WNDCLASS{};
    wc.style = nStyle;
    wc.lpfnWndProc = &DefWindowProc;
    wc.hInstance = instance;
    wc.hIcon = hIcon;
    wc.hCursor = hCursor;
    wc.hbrBackground = hBackground;
    wc.lpszClassName = pszClassName;
    if (RegisterClass(&wc) == 0) {
        AfxThrowResourceException();
    }
    return pszClassName;
}

BOOL PelmarAfxCompareClassName(HWND hWnd, LPCWSTR pszClassName) {
    char16_t name[32] = {};
    if (pszClassName == nullptr || GetClassName(hWnd, name, 32) == 0) {
        return FALSE;
    }
    return _wcsicmp(name, pszClassName) == 0 ? TRUE : FALSE;
}

BOOL IsChildEx(HWND hAncestor, HWND hWnd) {
    if (hAncestor == nullptr) {
        return FALSE;
    }
    for (HWND h = hWnd; h != nullptr; h = GetParent(h)) {
        if (h == hAncestor) {
            return TRUE;
        }
    }
    return FALSE;
}

void ExcludeChildShape(HDC hDC, HWND hChild, HWND hParent) {
    RECT rc{};
    GetWindowRect(hChild, &rc);
    // Both corners go from screen coordinates to the parent's client coordinates, the ones the
    // clipping below works in.
    MapWindowPoints(nullptr, hParent, reinterpret_cast<POINT*>(&rc), 2);
    // GetWindowRgn fills a region that already exists, so an empty one is created first.
    HRGN hShape = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(hChild, hShape) != ERROR) {
        // A window region is measured from the window's own top-left corner, so it must be moved
        // to the child's place before it is intersected with the rectangle.
        OffsetRgn(hShape, rc.left, rc.top);
        HRGN hRect = CreateRectRgnIndirect(&rc);
        CombineRgn(hShape, hShape, hRect, RGN_AND);
        DeleteObject(hRect);
        ExtSelectClipRgn(hDC, hShape, RGN_DIFF);
    } else {
        ExcludeClipRect(hDC, rc.left, rc.top, rc.right, rc.bottom);
    }
    // The clipping call works on a copy of the region, so the handle is still owned here and is
    // deleted on both paths.
    DeleteObject(hShape);
}

CxImageA* CreateImageFromResource(LPCWSTR pszName, imageTypes nType, HINSTANCE hModule) {
    if (hModule == nullptr) {
        hModule = AfxFindResourceHandle(pszName, RT_PELMAR_IMAGE);
        if (hModule == nullptr) {
            return nullptr;
        }
    }
    platform::ResourceData res{};
    if (!platform::FindResourceData(hModule, RT_PELMAR_IMAGE, pszName, res)) {
        return nullptr;
    }
    // The pointer frees the image when decoding fails; only a decoded image is released to the
    // caller.
    auto image = std::make_unique<CxImageA>();
    if (!image->Decode(static_cast<const BYTE*>(res.data), res.size, nType)) {
        return nullptr;
    }
    return image.release();
}

CxImageA* CreateImageFromResource(UINT nID, imageTypes nType, HINSTANCE hModule) {
    return CreateImageFromResource(MAKEINTRESOURCE(nID), nType, hModule);
}

HICON AfxLoadIcon(UINT nIconID) {
    LPCTSTR name = MAKEINTRESOURCE(nIconID);
    return LoadIcon(AfxFindResourceHandle(name, RT_GROUP_ICON), name);
}

BOOL IsTerminalServerSession() {
    return FALSE;
}

CString GetComputerNameW() {
    char host[256] = {};
    // The last byte is held back and stays zero, so the loop below finds an end even if the name
    // fills the buffer.
    if (gethostname(host, sizeof host - 1) != 0) {
        return CString();
    }
    CString name;
    for (int i = 0; i < 15 && host[i] != 0; ++i) {
        // Going through unsigned char keeps high bytes from being sign-extended: 0xE9 becomes
        // U+00E9, not U+FFE9.
        name += static_cast<char16_t>(static_cast<unsigned char>(host[i]));
    }
    return name;
}

void FIX_MEKT41_PROBLEMS(DWORD dwBits) {
    s_compatibilityFlags.fetch_or(dwBits);
}

BOOL IS_FIX_MEKT41(DWORD dwBits) {
    // One matching bit is enough: with flag 1 set, a query for 3 answers TRUE.
    return (s_compatibilityFlags.load() & dwBits) != 0 ? TRUE : FALSE;
}

void ResetCompatibilityFlags() {
    s_compatibilityFlags.store(0);
}

BOOL IsAllowed(int nObject, int nRight) {
    return GetAccessManager()->IsAllowed(nObject, nRight);
}

// ---- the window tree

namespace {

CWnd* ObjectOf(HWND hWnd) {
    if (hWnd == nullptr)
        return nullptr;
    CWnd* permanent = CWnd::FromHandlePermanent(hWnd);
    // The permanent object comes first because it carries the window's real class for IsKindOf; a
    // window without one gets the wrapper FromHandle supplies.
    return permanent != nullptr ? permanent : CWnd::FromHandle(hWnd);
}

bool IsOfClass(CWnd* pWnd, CRuntimeClass* pClass) {
    return pWnd != nullptr && pClass != nullptr && pWnd->IsKindOf(pClass);
}

} // namespace

CWnd* GetParentWindow(CWnd* pWnd, CRuntimeClass* pClass) {
    for (HWND h = pWnd != nullptr ? pWnd->m_hWnd : nullptr; h != nullptr; h = ::GetParent(h)) {
        CWnd* w = ObjectOf(h);
        if (IsOfClass(w, pClass))
            return w;
    }
    return nullptr;
}

CWnd* GetParentWindowUsingCoWnd(CWnd* pWnd, CRuntimeClass* pClass) {
    std::unordered_set<HWND> seen; // a co-parent pointing back down must not loop
    HWND h = pWnd != nullptr ? pWnd->m_hWnd : nullptr;
    while (h != nullptr && seen.insert(h).second) {
        CWnd* w = ObjectOf(h);
        if (IsOfClass(w, pClass))
            return w;
        HWND next = ::GetParent(h);
        if (CCoWnd* co = CoWndOf(w)) {
            // The co-parent replaces the real parent only when it has a window with a handle;
            // otherwise the walk keeps to GetParent.
            CWnd* owner = co->GetCoParent() != nullptr ? co->GetCoParent()->GetWnd() : nullptr;
            if (owner != nullptr && owner->m_hWnd != nullptr)
                next = owner->m_hWnd;
        }
        h = next;
    }
    return nullptr;
}

// ---- notifications

LRESULT SendNotify(CWnd* pTarget, CWnd* pSender, UINT nCode) {
    if (pTarget == nullptr || pTarget->m_hWnd == nullptr)
        return 0;
    NMHDR hdr{};
    hdr.hwndFrom = pSender != nullptr ? pSender->m_hWnd : nullptr;
    hdr.idFrom = hdr.hwndFrom != nullptr ? static_cast<UINT_PTR>(::GetDlgCtrlID(hdr.hwndFrom)) : 0;
    hdr.code = nCode;
    // SendMessage returns after the target has handled the message, so the header can live on the
    // stack.
    return pTarget->SendMessage(WM_NOTIFY, static_cast<WPARAM>(hdr.idFrom), reinterpret_cast<LPARAM>(&hdr));
}

NMHDREX::NMHDREX(CCoWnd* pSender, UINT nCode) : NMHDR{}, pCoWnd(pSender) {
    CWnd* w = pSender != nullptr ? pSender->GetWnd() : nullptr;
    hwndFrom = w != nullptr ? w->m_hWnd : nullptr;
    idFrom = hwndFrom != nullptr ? static_cast<UINT_PTR>(::GetDlgCtrlID(hwndFrom)) : 0;
    code = nCode;
}

LRESULT NMHDREX::SendNotify(CWnd* pTarget) {
    HWND hTarget = pTarget != nullptr ? pTarget->m_hWnd : nullptr;
    if (hTarget == nullptr && pCoWnd != nullptr) {
        if (CCoWnd* handler = pCoWnd->GetNotifyHandler(); handler != nullptr && handler->GetWnd() != nullptr)
            hTarget = handler->GetWnd()->m_hWnd;
    }
    if (hTarget == nullptr && hwndFrom != nullptr)
        hTarget = ::GetParent(hwndFrom);
    if (hTarget == nullptr)
        return 0;
    // The address of the whole object is sent: a handler can read it as a plain NMHDR, or as
    // NMHDREX to reach pCoWnd.
    return ::SendMessage(hTarget, WM_NOTIFY, static_cast<WPARAM>(idFrom), reinterpret_cast<LPARAM>(this));
}

// ---- controls inside a frame

int GetInsideWindows(HWND hWnd, InsideWindowsMap& map, int bPartial, int bCollect, int bChildren) {
    if (hWnd == nullptr)
        return 0;
    HWND hParent = bChildren ? hWnd : ::GetParent(hWnd);
    if (hParent == nullptr)
        return 0;
    // Dependents are gathered apart and merged after the walk, and they join wherever they lie,
    // since their position is not tested. The map is not cleared at any point, so the returned
    // count includes entries the caller already had in it.
    InsideWindowsMap dependents;
    if (bCollect) {
        RECT frame{};
        ::GetWindowRect(hWnd, &frame);
        auto inside = [&frame](POINT pt) {
            return pt.x >= frame.left && pt.x < frame.right && pt.y >= frame.top && pt.y < frame.bottom;
        };
        char value = 0;
        for (HWND h = ::GetWindow(hParent, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
            // The window is among its own siblings when bChildren is 0. A window already named as
            // a dependent is passed over and is not asked for dependents of its own.
            if (h == hWnd || dependents.Lookup(h, value))
                continue;
            RECT r{};
            ::GetWindowRect(h, &r);
            const bool topLeft = inside(POINT{r.left, r.top});
            // The bottom-right corner is the last pixel inside the rectangle.
            const bool bottomRight = inside(POINT{r.right - 1, r.bottom - 1});
            // In a frame of 0..100 on both axes, a child of 90..120 has only its top-left corner
            // inside: it counts with bPartial and not without.
            if (!(bPartial ? (topLeft || bottomRight) : (topLeft && bottomRight)))
                continue;
            // The map takes its values as char&, so a named variable is needed rather than a
            // literal.
            char zero = 0;
            map.SetAt(h, zero);
            if (auto* owner = dynamic_cast<IDependentWindowsOwner*>(CWnd::FromHandlePermanent(h)))
                owner->ExportDependetWindows(dependents, 1, 1);
        }
    }
    for (POSITION pos = dependents.GetStartPosition(); pos != nullptr;) {
        HWND h = nullptr;
        char v = 0;
        dependents.GetNextAssoc(pos, h, v);
        char zero = 0;
        map.SetAt(h, zero);
    }
    return static_cast<int>(map.GetCount());
}

BOOL CloseAllWindows() {
    CWnd* main = AfxGetMainWnd();
    CCoWnd* co = CoWndOf(main);
    auto* frame = co != nullptr && co->GetBaseClass(idCxMDIFrameWnd) != nullptr
                      ? dynamic_cast<CMDIFrameWnd*>(main)
                      : nullptr;
    if (frame == nullptr || frame->m_hWnd == nullptr)
        return TRUE;
    // The child asked last. With A and B open, A is asked, B becomes active and is asked in turn;
    // finding B active again means it refused.
    HWND hAsked = nullptr;
    for (;;) {
        CMDIChildWnd* child = frame->MDIGetActive();
        if (child == nullptr) {
            // Callers go on in a box of their own, whose loop updates no bar of the frame: the
            // closed documents' commands go now, from the frame and its bars as an idle pass does.
            frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
            frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
            return TRUE;
        }
        // Still active after its close request: it refused.
        if (child->m_hWnd == hAsked)
            return FALSE;
        hAsked = child->m_hWnd;
        child->SendMessage(WM_CLOSE, 0, 0);
        // Lets messages left in the queue by the close run before the active child is read again;
        // waiting user input ends this early.
        Yell(nullptr, 1);
    }
}
