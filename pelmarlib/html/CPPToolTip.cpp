/*
 * Shows a popup tip with a pointed anchor, marked-up text, fades and a shadow, for windows,
 * toolbar buttons, menu items and on request as a help tip. Tools are kept per window handle with
 * a rectangle each; mouse messages given to RelayEvent find the tool under the pointer, and
 * SetNewTooltip takes it through the states hidden, appearing, showing and disappearing, which
 * window timers drive. PrepareDisplayTooltip turns the next tip into the displayed one and fixes
 * its text, direction, region, background and place, and RedrawTooltip composes the picture from
 * these. Create has to succeed before a tip can show, since timers, drawing and relayed messages
 * need the window.
 */
#include "pelmarlib/html/CPPToolTip.h"

#include <algorithm>
#include <cmath>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/CView.h"
#include "platform/afx/controls/CEdit.h"
#include "platform/kits/drawmanager/CPPDrawManager.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ToolbarStyles.h"
#include "platform/win/msg/Messages.h"

namespace {

// Timer ids that WindowProc tells apart. The first four drive the state machine; the animation
// timer runs beside it and is handled by SyncAnimationTimer.
constexpr UINT_PTR kTimerShow = 256;
constexpr UINT_PTR kTimerHide = 257;
constexpr UINT_PTR kTimerFadeIn = 258;
constexpr UINT_PTR kTimerFadeOut = 259;
constexpr UINT_PTR kTimerAnimation = 260;
// Percent of transparency per fade tick. From 100 down to 0 takes five ticks (80, 60, 40, 20, 0),
// so a full fade lasts five times the fade period.
constexpr BYTE kFadeStep = 20;
constexpr const char16_t* kClassName = u"CPPToolTip";

// Values go by position, in the order of the PPTTSZ_ indexes. SetDefaultSizes copies a whole
// table, so a new index needs an entry in both; one left out reads as 0.
constexpr int kBalloonSizes[PPTTSZ_MAX_SIZES] = {8, 8, 6, 6, 6, 8, 8, 0, 0};
constexpr int kPlainSizes[PPTTSZ_MAX_SIZES] = {0, 0, 3, 1, 0, 0, 0, 0, 0};

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The high nibble of a direction gives the side of the body that carries the anchor, the low
// nibble the place along that side: 0 the left or top end, 1 the right or bottom end, 2 the
// middle. So 0x12 is an anchor in the middle of the bottom edge, with the body above the point.
bool IsTopAnchor(DWORD d) {
    return (d & 0xF0) == 0x00;
}
bool IsBottomAnchor(DWORD d) {
    return (d & 0xF0) == 0x10;
}
bool IsLeftAnchor(DWORD d) {
    return (d & 0xF0) == 0x20;
}
bool IsRightAnchor(DWORD d) {
    return (d & 0xF0) == 0x30;
}

// Presses of any button, the wheel and keys take every tip away.
bool EndsTips(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDOWN:
    case WM_NCMBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

// Help tips on the screen. While there are any, the pump hands every message to OnPumped first, so
// a click or a key anywhere in the program takes them away, whether or not an owner relays it.
std::vector<CPPToolTip*>& ShownHelpTips() {
    // Holds plain pointers and owns nothing. A tip leaves the list through UnwatchHelpTip, at the
    // latest in its destructor, so no entry outlives its tip.
    static std::vector<CPPToolTip*> tips;
    return tips;
}

// The filter that was in place before OnPumped, put back by UnwatchHelpTip when the last help tip
// goes.
platform::PumpFilter g_pNextFilter = nullptr;

bool OnPumped(MSG* pMsg) {
    if (pMsg != nullptr && EndsTips(pMsg->message)) {
        // A copy, because RelayEvent ends in Pop, which takes the tip out of the shared list and
        // would invalidate the iterators of a loop over it.
        const std::vector<CPPToolTip*> tips = ShownHelpTips();
        for (CPPToolTip* pTip : tips) {
            // The tip's own click reaches its hyperlinks first.
            if (pMsg->message == WM_LBUTTONDOWN && pMsg->hwnd == pTip->GetSafeHwnd()) {
                continue;
            }
            pTip->RelayEvent(pMsg);
        }
    }
    return g_pNextFilter != nullptr && g_pNextFilter(pMsg);
}

void WatchHelpTip(CPPToolTip* pTip) {
    auto& tips = ShownHelpTips();
    if (std::find(tips.begin(), tips.end(), pTip) == tips.end()) {
        tips.push_back(pTip);
    }
    // Hooked in only when OnPumped is not the current filter; otherwise it would be stored as its
    // own successor and call itself without end.
    if (platform::GetPumpFilter() != &OnPumped) {
        g_pNextFilter = platform::GetPumpFilter();
        platform::SetPumpFilter(&OnPumped);
    }
}

void UnwatchHelpTip(CPPToolTip* pTip) {
    auto& tips = ShownHelpTips();
    // Does nothing for a tip that is not listed, so the destructor may call this for a tip that
    // never was a help tip.
    tips.erase(std::remove(tips.begin(), tips.end(), pTip), tips.end());
    // The former filter comes back only while OnPumped is the one installed; a filter that someone
    // set later is left in place.
    if (tips.empty() && platform::GetPumpFilter() == &OnPumped) {
        platform::SetPumpFilter(g_pNextFilter);
        g_pNextFilter = nullptr;
    }
}

// The format must hold three integer fields followed by one string field, in that order, as the
// arguments are passed unchecked. A null text becomes an empty one.
CString FormatText(LPCWSTR pszFormat, int a, int b, int c, LPCWSTR pszText) {
    CString s;
    s.Format(pszFormat, a, b, c, pszText != nullptr ? pszText : u"");
    return s;
}

// A debug table value: no tags, and long values shortened.
CString DebugValue(CString s) {
    s.Replace(u"<", u"?");
    if (s.GetLength() > 25) {
        // 21 characters and the four of the ending make 25 again, so a title of 60 characters
        // fills the limit exactly.
        s = s.Left(21) + u" ...";
    }
    return s;
}

CString DebugRow(LPCWSTR pszName, const CString& sValue) {
    CString s;
    s.Format(u"<tr><td width=70 bgcolor=buttonface>%s</td><td width=130 bgcolor=window>%s</td></tr>", pszName,
             DebugValue(sValue).GetString());
    return s;
}

CString WindowClassName(HWND h) {
    // Room for 127 characters and the terminator; longer names are cut. The buffer starts zeroed,
    // so a failed call gives an empty string.
    char16_t buf[128] = {};
    ::GetClassName(h, buf, 128);
    return CString(buf);
}

CString WindowTitle(HWND h) {
    char16_t buf[128] = {};
    ::GetWindowText(h, buf, 128);
    return CString(buf);
}

CString Hex8(DWORD v) {
    CString s;
    s.Format(u"0x%08X", v);
    return s;
}

CString Dec(int v) {
    CString s;
    s.Format(u"%d", v);
    return s;
}

} // namespace

// Takes the system's tip colours and a border of one pixel as defaults. The window comes only with
// Create, but a class that can't be registered already throws here.
CPPToolTip::CPPToolTip() {
    if (PelmarRegisterWndClass(kClassName, CS_SAVEBITS) == nullptr) {
        AfxThrowResourceException();
    }
    const COLORREF bk = ::GetSysColor(COLOR_INFOBK);
    m_crBegin = m_crMid = m_crEnd = bk;
    m_hBorderBrush = ::CreateSolidBrush(::GetSysColor(COLOR_INFOTEXT));
    m_nBorderWidth = 1;
    m_nBorderHeight = 1;
    SetDefaultSizes(TRUE);
}

CPPToolTip::~CPPToolTip() {
    // Taken off the pump's list first, so that no pumped message can reach a tip that is half torn
    // down.
    UnwatchHelpTip(this);
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        // Done here and not left to the base class: once this destructor has ended, the window's
        // last messages would no longer reach this WindowProc, which pops the tip and frees its
        // bitmaps.
        DestroyWindow();
    }
    FreeResources();
    RemoveAllTools();
    // The brush belongs to the object and not to a single tip, which is why FreeResources leaves
    // it alone.
    if (m_hBorderBrush != nullptr) {
        ::DeleteObject(m_hBorderBrush);
    }
}

// Fails without a parent window that already exists. On success the parent is remembered for
// converting coordinates and, until SetNotify says otherwise, gets the display notifications. The
// default sizes are loaded here too, so own sizes have to be set afterwards.
BOOL CPPToolTip::Create(CWnd* pParentWnd, BOOL bBalloon) {
    if (pParentWnd == nullptr || pParentWnd->GetSafeHwnd() == nullptr) {
        return FALSE;
    }
    PelmarRegisterWndClass(kClassName, CS_SAVEBITS);
    // Not activated by clicks either, so a tip never takes the focus from the form under it.
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClassName, u"", WS_POPUP, 0, 0, 0, 0,
                  pParentWnd->GetSafeHwnd(), nullptr)) {
        return FALSE;
    }
    m_hParent = pParentWnd->GetSafeHwnd();
    m_hNotify = m_hParent;
    SetDefaultSizes(bBalloon);
    // The drawer's requests for a repaint come back as this message and are answered in
    // WindowProc.
    m_drawer.SetCallbackRepaint(m_hWnd, UDM_TOOLTIP_REPAINT);
    // Sets only the period; the timer itself starts when a tip reaches the showing state.
    m_dwTimeAnimation = 100;
    return TRUE;
}

BOOL CPPToolTip::DestroyWindow() {
    if (m_hWnd == nullptr) {
        return FALSE;
    }
    // Popped while the handle is still valid: this stops the timers, hides the window and takes a
    // help tip off the pump's list.
    Pop();
    ::KillTimer(m_hWnd, kTimerAnimation);
    return CWnd::DestroyWindow();
}

BOOL CPPToolTip::IsVisible() const {
    // Tells whether the window is on the screen at all. Unlike IsShown, this is still true while a
    // tip fades out.
    return m_hWnd != nullptr && (::GetWindowLong(m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

// ---- Tools ----

void CPPToolTip::AddTool(CWnd* pWnd, PPTOOLTIP_INFO& ti) {
    ToolList& list = m_tools[Key(pWnd)];
    // A window holds one tool per rectangle: a tool with the same bounds is replaced, even under
    // another id. RemoveTool and DelTool rely on this. Ids are not checked, so two rectangles may
    // carry the same one.
    for (PPTOOLTIP_INFO& t : list) {
        if (SameRect(t.rectBounds, ti.rectBounds)) {
            t = ti;
            return;
        }
    }
    list.push_back(ti);
}

// The overloads with a string id, an icon or a bitmap only build the text and end up here, where
// the record is filled and handed to the first AddTool.
void CPPToolTip::AddTool(CWnd* pWnd, LPCWSTR pszText, const RECT* pRect, DWORD dwID) {
    PPTOOLTIP_INFO ti;
    ti.nIDTool = dwID;
    if (pRect != nullptr) {
        ti.rectBounds = *pRect;
    }
    ti.sTooltip = pszText;
    AddTool(pWnd, ti);
}

void CPPToolTip::AddTool(CWnd* pWnd, UINT nIdText, const RECT* pRect, DWORD dwID) {
    AddTool(pWnd, LoadText(nIdText).GetString(), pRect, dwID);
}

void CPPToolTip::AddTool(CWnd* pWnd, LPCWSTR pszText, HICON hIcon, const RECT* pRect, DWORD dwID) {
    CString s;
    // Only the handle's number goes into the markup, so the icon has to live as long as the tool
    // can be shown.
    s.Format(u"<table><tr><td><icon handle=0x%X></td><td>%s</td></tr></table>",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(hIcon)), pszText != nullptr ? pszText : u"");
    AddTool(pWnd, s.GetString(), pRect, dwID);
}

void CPPToolTip::AddTool(CWnd* pWnd, UINT nIdText, HICON hIcon, const RECT* pRect, DWORD dwID) {
    AddTool(pWnd, LoadText(nIdText).GetString(), hIcon, pRect, dwID);
}

void CPPToolTip::AddTool(CWnd* pWnd, LPCWSTR pszText, UINT nIdIcon, CSize szIcon, const RECT* pRect,
                         DWORD dwID) {
    const CString s =
        FormatText(u"<table><tr><td><icon idres=%d width=%d height=%d></td><td>%s</td></tr></table>",
                   static_cast<int>(nIdIcon), szIcon.cx, szIcon.cy, pszText);
    AddTool(pWnd, s.GetString(), pRect, dwID);
}

void CPPToolTip::AddTool(CWnd* pWnd, UINT nIdText, UINT nIdIcon, CSize szIcon, const RECT* pRect,
                         DWORD dwID) {
    AddTool(pWnd, LoadText(nIdText).GetString(), nIdIcon, szIcon, pRect, dwID);
}

void CPPToolTip::AddTool(CWnd* pWnd, LPCWSTR pszText, UINT nIdBitmap, COLORREF crMask, CSize szBitmap,
                         const RECT* pRect, DWORD dwID) {
    CString s;
    // The mask is written as a COLORREF, with red in the low byte: RGB(255, 0, 0) becomes 0xFF and
    // RGB(0, 0, 255) becomes 0xFF0000.
    s.Format(u"<table><tr><td><bmp idres=%d mask=0x%X width=%d height=%d></td><td>%s</td></tr></table>",
             static_cast<int>(nIdBitmap), static_cast<unsigned>(crMask), static_cast<int>(szBitmap.cx),
             static_cast<int>(szBitmap.cy), pszText != nullptr ? pszText : u"");
    AddTool(pWnd, s.GetString(), pRect, dwID);
}

void CPPToolTip::AddToolQ(CWnd* pWnd, LPCWSTR pszQuery, const RECT* pRect, DWORD dwID) {
    PPTOOLTIP_INFO ti;
    ti.nIDTool = dwID;
    if (pRect != nullptr) {
        ti.rectBounds = *pRect;
    }
    // The tilde and bQuery work together: PrepareDisplayTooltip sends the text behind the tilde as
    // a query whenever the tip is about to show, so the answer is fresh each time.
    ti.sTooltip = CString(u"~") + (pszQuery != nullptr ? pszQuery : u"");
    ti.bQuery = true;
    AddTool(pWnd, ti);
}

void CPPToolTip::RemoveTool(CWnd* pWnd, const RECT* pRect) {
    const HWND h = Key(pWnd);
    const auto it = m_tools.find(h);
    if (it == m_tools.end()) {
        return;
    }
    // Without a rectangle all tools of the window go; with one, only the tool with exactly these
    // bounds.
    if (pRect == nullptr) {
        m_tools.erase(it);
        return;
    }
    ToolList& list = it->second;
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const PPTOOLTIP_INFO& t) { return SameRect(t.rectBounds, *pRect); });
    if (at == list.end()) {
        return;
    }
    list.erase(at);
    // A window without tools leaves the map, so its handle does not linger there.
    if (list.empty()) {
        m_tools.erase(it);
    }
}

// Forgets the registered toolbars as well. A tip that is on the screen stays until the state
// machine or Pop takes it away.
void CPPToolTip::RemoveAllTools() {
    m_tools.clear();
    m_toolBars.clear();
}

// Looks up by id; the first match wins where an id is used twice. The caller's record is written
// only on success.
BOOL CPPToolTip::GetToolInfo(PPTOOLTIP_INFO& ti, CWnd* pWnd, DWORD dwID) {
    const auto it = m_tools.find(Key(pWnd));
    if (it == m_tools.end()) {
        return FALSE;
    }
    for (const PPTOOLTIP_INFO& t : it->second) {
        if (t.nIDTool == dwID) {
            ti = t;
            return TRUE;
        }
    }
    return FALSE;
}

// Compares whole rectangles and is no hit test: a point inside the bounds is FindTool's business.
BOOL CPPToolTip::GetToolInfo(PPTOOLTIP_INFO& ti, CWnd* pWnd, const RECT* pRect) {
    const auto it = m_tools.find(Key(pWnd));
    if (it == m_tools.end() || pRect == nullptr) {
        return FALSE;
    }
    for (const PPTOOLTIP_INFO& t : it->second) {
        if (SameRect(t.rectBounds, *pRect)) {
            ti = t;
            return TRUE;
        }
    }
    return FALSE;
}

// The changed copy keeps its rectangle, so AddTool overwrites the old entry in place. A query tool
// turns into plain text, an unknown id changes nothing, and a tip already on the screen keeps its
// old text.
void CPPToolTip::UpdateTipText(LPCWSTR pszText, CWnd* pWnd, DWORD dwID) {
    PPTOOLTIP_INFO ti;
    if (GetToolInfo(ti, pWnd, dwID)) {
        ti.sTooltip = pszText;
        ti.bQuery = false;
        AddTool(pWnd, ti);
    }
}

void CPPToolTip::SetToolRect(CWnd* pWnd, DWORD dwID, const RECT* pRect) {
    const auto it = m_tools.find(Key(pWnd));
    if (it == m_tools.end()) {
        return;
    }
    ToolList& list = it->second;
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const PPTOOLTIP_INFO& t) { return t.nIDTool == dwID; });
    if (at == list.end()) {
        return;
    }
    // No rectangle gives the empty one, which GetToolText, and FindTool for a window's only tool,
    // take to mean the whole window.
    const RECT r = pRect != nullptr ? *pRect : RECT{};
    // One tool per rectangle: a tool already on the new rectangle gives way to this one.
    PPTOOLTIP_INFO ti = *at;
    ti.rectBounds = r;
    // The erase invalidates the iterator, so from here on only the copy is used. With tool 1 on A
    // and tool 2 on B, moving tool 1 to B drops tool 2 and leaves tool 1 alone.
    list.erase(at);
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const PPTOOLTIP_INFO& t) { return SameRect(t.rectBounds, r); }),
               list.end());
    list.push_back(ti);
}

// Goes from the id to the rectangle, which names one tool, and removes by that. Where two tools
// share the id, the first one goes.
void CPPToolTip::DelTool(CWnd* pWnd, DWORD dwID) {
    PPTOOLTIP_INFO ti;
    if (GetToolInfo(ti, pWnd, dwID)) {
        RemoveTool(pWnd, &ti.rectBounds);
    }
}

// Keeps just the handle; the buttons are asked for when the pointer is over them, so later changes
// to the bar need no call here. Null and repeated bars are ignored.
void CPPToolTip::AddToolBar(CWnd* pBar) {
    const HWND h = Key(pBar);
    if (h == nullptr || std::find(m_toolBars.begin(), m_toolBars.end(), h) != m_toolBars.end()) {
        return;
    }
    m_toolBars.push_back(h);
}

CString CPPToolTip::GetToolText(CWnd* pWnd) const {
    const auto it = m_tools.find(Key(pWnd));
    if (it != m_tools.end()) {
        for (const PPTOOLTIP_INFO& t : it->second) {
            // Only a tool for the whole window counts. For a query tool the stored text comes
            // back, tilde included, and not the answer.
            if (::IsRectEmpty(&t.rectBounds)) {
                return t.sTooltip;
            }
        }
    }
    return CString();
}

CString CPPToolTip::LoadText(UINT nId) const {
    return m_drawer.GetStringFromResource(nId);
}

// ---- Help tips ----

void CPPToolTip::ShowHelpTooltip(POINT* pt, PPTOOLTIP_INFO& ti) {
    // Auto-pop is switched off, so a help tip stays up until a click, a key, the wheel or a call
    // takes it away.
    ti.nBehaviour = m_dwBehaviour | PPTOOLTIP_DISABLE_AUTOPOP;
    // The caller's own settings (a direction) stay.
    ti.nMask |= PPTOOLTIP_MASK_BEHAVIOUR;
    // A help text is never run as a query, whatever the caller's record says.
    ti.bQuery = false;
    POINT at{};
    if (pt != nullptr) {
        at = *pt;
    } else {
        ::GetCursorPos(&at);
    }
    // This is where the tip will point: OnShowTimer reads the real cursor only for tips of tools
    // and takes this point for the others.
    m_ptLast = at;
    // A help tip belongs to no window and has no delay, so it shows at once, or as soon as an
    // earlier tip has faded out.
    SetNewTooltip(nullptr, ti, FALSE, PPTOOLTIP_HELP);
}

void CPPToolTip::ShowHelpTooltip(POINT* pt, LPCWSTR pszText, HICON hIcon) {
    PPTOOLTIP_INFO ti;
    if (hIcon != nullptr) {
        ti.sTooltip.Format(u"<table><tr><td><icon handle=0x%X></td><td>%s</td></tr></table>",
                           static_cast<unsigned>(reinterpret_cast<uintptr_t>(hIcon)),
                           pszText != nullptr ? pszText : u"");
    } else {
        ti.sTooltip = pszText;
    }
    ShowHelpTooltip(pt, ti);
}

void CPPToolTip::ShowHelpTooltip(POINT* pt, LPCWSTR pszText, UINT nIdIcon, CSize szIcon) {
    const CString s =
        FormatText(u"<table><tr><td><icon idres=%d width=%d height=%d></td><td>%s</td></tr></table>",
                   static_cast<int>(nIdIcon), szIcon.cx, szIcon.cy, pszText);
    ShowHelpTooltip(pt, s.GetString(), static_cast<HICON>(nullptr));
}

void CPPToolTip::ShowHelpTooltip(POINT* pt, UINT nIdText, HICON hIcon) {
    ShowHelpTooltip(pt, LoadText(nIdText).GetString(), hIcon);
}

void CPPToolTip::ShowHelpTooltip(POINT* pt, UINT nIdText, UINT nIdIcon, CSize szIcon) {
    ShowHelpTooltip(pt, LoadText(nIdText).GetString(), nIdIcon, szIcon);
}

void CPPToolTip::ShowHelpTooltip(CWnd* pWnd, LPCWSTR pszText, HICON hIcon) {
    // The tip points at the centre of the window's screen rectangle, so a window that does not
    // exist yet can't have one.
    if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr) {
        return;
    }
    RECT r{};
    ::GetWindowRect(pWnd->GetSafeHwnd(), &r);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ShowHelpTooltip(&centre, pszText, hIcon);
}

// ---- Settings ----

void CPPToolTip::SetDelayTime(DWORD dwKind, DWORD dwMs) {
    // A zero switches the feature off: no initial delay, no auto-pop, no fade or no animation. The
    // fade times are the period of one step and not of the whole fade: 50 ms makes a full fade of
    // 250 ms.
    switch (dwKind) {
    case PPTOOLTIP_TIME_AUTOPOP:
        m_dwTimeAutoPop = dwMs;
        break;
    case PPTOOLTIP_TIME_INITIAL:
        m_dwTimeInitial = dwMs;
        break;
    case PPTOOLTIP_TIME_FADEIN:
        m_dwTimeFadeIn = dwMs;
        break;
    case PPTOOLTIP_TIME_FADEOUT:
        m_dwTimeFadeOut = dwMs;
        break;
    case PPTOOLTIP_TIME_ANIMATION:
        m_dwTimeAnimation = dwMs;
        m_bAnimating = false; // restarted with the new period
        SyncAnimationTimer();
        break;
    default:
        break;
    }
}

DWORD CPPToolTip::GetDelayTime(DWORD dwKind) const {
    switch (dwKind) {
    case PPTOOLTIP_TIME_AUTOPOP:
        return m_dwTimeAutoPop;
    case PPTOOLTIP_TIME_INITIAL:
        return m_dwTimeInitial;
    case PPTOOLTIP_TIME_FADEIN:
        return m_dwTimeFadeIn;
    case PPTOOLTIP_TIME_FADEOUT:
        return m_dwTimeFadeOut;
    default:
        return 0;
    }
}

void CPPToolTip::SetTransparency(BYTE nTransparency) {
    // A percentage, from 0 for opaque to 100 for invisible. Larger values are ignored and not cut
    // down to 100.
    if (nTransparency <= 100) {
        m_nTransparency = nTransparency;
    }
}

void CPPToolTip::SetColorBk(COLORREF color) {
    SetColorBk(color, color, color);
}

void CPPToolTip::SetColorBk(COLORREF clrBegin, COLORREF clrEnd) {
    SetColorBk(clrBegin, clrBegin, clrEnd);
}

// Defaults for tips shown from now on, tools added earlier included, since ApplyDefaults reads
// them only when a tip is prepared.
void CPPToolTip::SetColorBk(COLORREF clrBegin, COLORREF clrMid, COLORREF clrEnd) {
    m_crBegin = clrBegin;
    m_crMid = clrMid;
    m_crEnd = clrEnd;
}

void CPPToolTip::SetEffectBk(DWORD dwEffect, BYTE nGranularity) {
    m_dwEffect = dwEffect;
    m_nGranularity = nGranularity;
}

void CPPToolTip::SetBorder(COLORREF color, int nWidth, int nHeight) {
    SetBorder(::CreateSolidBrush(color), nWidth, nHeight);
}

// Takes over the brush, which is deleted with the next border, by HideBorder or in the destructor,
// and at once if the width or height is 0. The caller must neither delete it nor hand in the brush
// already in use, because HideBorder runs first.
void CPPToolTip::SetBorder(HBRUSH hBrush, int nWidth, int nHeight) {
    HideBorder();
    if (nWidth != 0 && nHeight != 0 && hBrush != nullptr) {
        m_hBorderBrush = hBrush;
        m_nBorderWidth = nWidth;
        m_nBorderHeight = nHeight;
    } else if (hBrush != nullptr) {
        ::DeleteObject(hBrush);
    }
}

void CPPToolTip::HideBorder() {
    if (m_hBorderBrush != nullptr) {
        ::DeleteObject(m_hBorderBrush);
    }
    m_hBorderBrush = nullptr;
    m_nBorderWidth = 0;
    m_nBorderHeight = 0;
}

// An index out of range is ignored here and reads as 0 in GetSize. A new size shows with the next
// tip that is prepared.
void CPPToolTip::SetSize(int nSizeIndex, int nValue) {
    if (nSizeIndex >= 0 && nSizeIndex < PPTTSZ_MAX_SIZES) {
        m_nSizes[nSizeIndex] = nValue;
    }
}

int CPPToolTip::GetSize(int nSizeIndex) const {
    return nSizeIndex >= 0 && nSizeIndex < PPTTSZ_MAX_SIZES ? m_nSizes[nSizeIndex] : 0;
}

// Overwrites the whole set, so a call of SetSize made before this, or before Create, is lost.
void CPPToolTip::SetDefaultSizes(BOOL bBalloonSize) {
    const int* sizes = bBalloonSize ? kBalloonSizes : kPlainSizes;
    std::copy(sizes, sizes + PPTTSZ_MAX_SIZES, m_nSizes);
}

void CPPToolTip::SetTooltipShadow(int nOffsetX, int nOffsetY, BYTE nDarkenPercent, BOOL bGradient,
                                  int nDepthX, int nDepthY) {
    m_nShadowDX = nOffsetX;
    m_nShadowDY = nOffsetY;
    // Above 100 percent, RedrawTooltip would compute a grey below 0. Offsets of 0 in both
    // directions mean no shadow at all.
    m_nShadowDarkness = std::min<BYTE>(nDarkenPercent, 100);
    m_bShadowGradient = bGradient;
    m_nShadowDepthX = nDepthX;
    m_nShadowDepthY = nDepthY;
}

void CPPToolTip::SetMaxTipWidth(int nWidth) {
    m_nMaxWidth = std::max(0, nWidth);
    m_drawer.SetMaxWidth(m_nMaxWidth);
}

void CPPToolTip::SetCallbackHyperlink(HWND hWnd, UINT nMessage, LPARAM lParam) {
    m_drawer.SetCallbackHyperlink(hWnd, nMessage, lParam);
}

// Needs the parent known from Create, and Create turns the parent's notifications on again, so
// this belongs after it.
void CPPToolTip::SetNotify(BOOL bParentNotify) {
    m_hNotify = bParentNotify ? m_hParent : nullptr;
}

void CPPToolTip::SetNotify(HWND hWnd) {
    m_hNotify = hWnd;
}

void CPPToolTip::SetImageList(UINT nIdBitmap, int cx, int cy, int nCount, COLORREF crMask) {
    m_drawer.SetImageList(nIdBitmap, cx, cy, nCount, crMask);
}

void CPPToolTip::SetImageList(HBITMAP hBitmap, int cx, int cy, int nCount, COLORREF crMask) {
    m_drawer.SetImageList(hBitmap, cx, cy, nCount, crMask);
}

// ---- What is shown ----

CString CPPToolTip::GetShownText() const {
    // The text as displayed, with a query already answered; empty when no tip is up or it is on
    // its way out.
    return IsShown() ? m_sShown : CString();
}

BOOL CPPToolTip::IsShown() const {
    // A tip that is fading out is on its way out already.
    return (m_nState == PPTOOLTIP_STATE_APPEARING || m_nState == PPTOOLTIP_STATE_SHOWING) && IsVisible();
}

// ---- The state machine ----

void CPPToolTip::KillTimers(bool bAnimationToo) {
    if (m_hWnd == nullptr) {
        return;
    }
    ::KillTimer(m_hWnd, kTimerShow);
    ::KillTimer(m_hWnd, kTimerHide);
    ::KillTimer(m_hWnd, kTimerFadeIn);
    ::KillTimer(m_hWnd, kTimerFadeOut);
    if (bAnimationToo) {
        ::KillTimer(m_hWnd, kTimerAnimation);
    }
}

// To be called after each change of the period and whenever the state enters or leaves showing. A
// timer that runs already is not set again, as that would start its period over.
void CPPToolTip::SyncAnimationTimer() {
    if (m_hWnd == nullptr) {
        return;
    }
    // Frames change only on a shown tip: a hidden one keeps no timer that would wake the program.
    const bool bWant = m_dwTimeAnimation != 0 && m_nState == PPTOOLTIP_STATE_SHOWING;
    if (bWant && !m_bAnimating) {
        ::SetTimer(m_hWnd, kTimerAnimation, m_dwTimeAnimation, nullptr);
    } else if (!bWant) {
        ::KillTimer(m_hWnd, kTimerAnimation);
    }
    m_bAnimating = bWant;
}

// Ends things at once: no fade, no waiting tip, no timers. It can be called in any state, and
// without a window too, where the calls that need a handle do nothing.
void CPPToolTip::Pop() {
    m_nState = PPTOOLTIP_STATE_HIDDEN;
    m_nShownType = PPTOOLTIP_TOOL;
    m_nNextType = PPTOOLTIP_TOOL;
    m_bNextPending = false;
    KillTimers();
    // KillTimers has stopped the animation timer, but the flag that it runs is cleared only here;
    // left set, the next tip would not animate.
    SyncAnimationTimer();
    if (m_bHelpWatched) {
        m_bHelpWatched = false;
        UnwatchHelpTip(this);
    }
    if (IsVisible()) {
        // Forgetting the displayed tool lets its tip come back at the next move over it. Otherwise
        // OnMouseMove knows the tool again and leaves the tip down until the pointer has been
        // elsewhere.
        if (m_tiDisplayed.nBehaviour & PPTOOLTIP_MULTIPLE_SHOW) {
            m_hDisplayed = nullptr;
            m_tiDisplayed.rectBounds = RECT{};
        }
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
    m_sShown.Empty();
}

// Starts the fade out of a tip that is up or coming up. It does not cancel a tip still waiting for
// its initial delay; OnMouseMove kills the show timer itself for that.
void CPPToolTip::HideTooltip() {
    if (m_nState == PPTOOLTIP_STATE_APPEARING) {
        ::KillTimer(m_hWnd, kTimerFadeIn);
        OnHideTimer();
    } else if (m_nState == PPTOOLTIP_STATE_SHOWING) {
        OnHideTimer();
    }
}

void CPPToolTip::SetNewTooltip(HWND hWnd, const PPTOOLTIP_INFO& ti, BOOL bDelayed, int nType) {
    // Cleared before the hide: without a fade out HideTooltip runs through OnFadeOutStep at once,
    // and that would bring up the older waiting tip.
    m_bNextPending = false;
    if (m_nState == PPTOOLTIP_STATE_APPEARING || m_nState == PPTOOLTIP_STATE_SHOWING) {
        HideTooltip();
    }
    // Set only after the hide, because OnFadeOutStep resets the next type when nothing is waiting.
    m_hNext = hWnd;
    m_nNextType = nType;
    m_tiNext = ti;
    const bool bWait = bDelayed && m_dwTimeInitial != 0;
    // Read again after the hide, which may have finished already. Hidden means that the new tip
    // can start its delay or show right away.
    if (m_nState == PPTOOLTIP_STATE_HIDDEN) {
        if (bWait) {
            ::SetTimer(m_hWnd, kTimerShow, m_dwTimeInitial, nullptr);
        } else {
            OnShowTimer();
        }
    } else {
        // The old tip is still fading. One tip can wait, so a later call replaces it, and
        // OnFadeOutStep picks up the last one.
        m_bNextPending = true;
        m_bNextDelayed = bWait;
    }
}

void CPPToolTip::SetAutoPopTimer() {
    // Setting a timer under the same id restarts it, so each call gives the tip its full time
    // again; OnMouseMove uses this to keep a tip up.
    if (m_dwTimeAutoPop != 0 && (m_tiDisplayed.nBehaviour & PPTOOLTIP_DISABLE_AUTOPOP) == 0) {
        ::SetTimer(m_hWnd, kTimerHide, m_dwTimeAutoPop, nullptr);
    }
}

void CPPToolTip::OnShowTimer() {
    if (m_hWnd == nullptr) {
        return;
    }
    ::KillTimer(m_hWnd, kTimerShow);
    POINT pt = m_ptLast;
    if (m_nNextType == PPTOOLTIP_TOOL) {
        ::GetCursorPos(&pt);
    }
    // A tool's tip shows only if the cursor still is where the last relayed move left it. If it
    // has moved on, the tool below may be another one, and the next relayed move starts a new
    // wait. Help and menu tips pass, as they compare the point with itself.
    if (pt.x != m_ptLast.x || pt.y != m_ptLast.y) {
        HideTooltip();
        return;
    }
    if (m_nState != PPTOOLTIP_STATE_HIDDEN) {
        return;
    }
    // Set before the preparation, which puts the state back to hidden if there is no text.
    m_nState = PPTOOLTIP_STATE_APPEARING;
    PrepareDisplayTooltip(pt);
    if (m_nState == PPTOOLTIP_STATE_HIDDEN) {
        return; // nothing to show
    }
    if (m_dwTimeFadeIn != 0) {
        ::SetTimer(m_hWnd, kTimerFadeIn, m_dwTimeFadeIn, nullptr);
    } else {
        // Without a fade in, the tip counts as showing at once. With one, OnFadeInStep does these
        // steps after the last tick, so the auto-pop time does not include the fade.
        m_nState = PPTOOLTIP_STATE_SHOWING;
        SyncAnimationTimer();
        SetAutoPopTimer();
    }
}

void CPPToolTip::OnHideTimer() {
    if (m_hWnd == nullptr) {
        return;
    }
    ::KillTimer(m_hWnd, kTimerShow);
    ::KillTimer(m_hWnd, kTimerFadeIn);
    ::KillTimer(m_hWnd, kTimerHide);
    // The fade out is running already; starting it again would set its timer back.
    if (m_nState == PPTOOLTIP_STATE_DISAPPEARING) {
        return;
    }
    m_nState = PPTOOLTIP_STATE_DISAPPEARING;
    SyncAnimationTimer();
    if (m_dwTimeFadeOut != 0) {
        ::SetTimer(m_hWnd, kTimerFadeOut, m_dwTimeFadeOut, nullptr);
    } else {
        // Starting from 100, a single call of OnFadeOutStep takes the branch that hides the
        // window.
        m_nCurTransparency = 100;
        OnFadeOutStep();
    }
}

// Goes from 100 down to the tip's own transparency. For a tip of 30 the ticks give 80, 60 and 40;
// the next would be 20, which is past the goal, so 30 is taken and the tip counts as showing.
void CPPToolTip::OnFadeInStep() {
    const int t = std::max(0, static_cast<int>(m_nCurTransparency) - kFadeStep);
    m_nCurTransparency = static_cast<BYTE>(t);
    if (t <= m_tiDisplayed.nTransparency) {
        m_nCurTransparency = m_tiDisplayed.nTransparency;
        ::KillTimer(m_hWnd, kTimerFadeIn);
        m_nState = PPTOOLTIP_STATE_SHOWING;
        SyncAnimationTimer();
        SetAutoPopTimer();
    }
    RedrawTooltip(m_nCurTransparency);
}

// Goes up from the present transparency, so a tip hidden halfway through its fade in does not
// jump. From 30 the ticks give 50, 70, 90 and then 100, where the window is hidden.
void CPPToolTip::OnFadeOutStep() {
    m_nCurTransparency = static_cast<BYTE>(std::min(100, m_nCurTransparency + kFadeStep));
    if (m_nCurTransparency < 100) {
        RedrawTooltip(m_nCurTransparency);
        return;
    }
    ::KillTimer(m_hWnd, kTimerFadeOut);
    if (m_tiDisplayed.nBehaviour & PPTOOLTIP_MULTIPLE_SHOW) {
        m_hDisplayed = nullptr;
        m_tiDisplayed.rectBounds = RECT{};
    }
    ::ShowWindow(m_hWnd, SW_HIDE);
    m_nState = PPTOOLTIP_STATE_HIDDEN;
    m_sShown.Empty();
    if (m_bHelpWatched) {
        m_bHelpWatched = false;
        UnwatchHelpTip(this);
    }
    // The tip that arrived during the fade has its turn now, and its initial delay, if it has one,
    // starts counting only here.
    if (m_bNextPending) {
        m_bNextPending = false;
        if (m_bNextDelayed) {
            ::SetTimer(m_hWnd, kTimerShow, m_dwTimeInitial, nullptr);
        } else {
            OnShowTimer();
        }
    } else {
        // Back to the plain type: after a help tip, OnMouseMove would otherwise go on ignoring the
        // mouse.
        m_nShownType = PPTOOLTIP_TOOL;
        m_nNextType = PPTOOLTIP_TOOL;
    }
}

// A mask bit says that the tip brings its own value; a group without its bit is filled from the
// object's settings. Granularity has no bit of its own and goes with the effect.
void CPPToolTip::ApplyDefaults(PPTOOLTIP_INFO& ti) const {
    if ((ti.nMask & PPTOOLTIP_MASK_STYLES) == 0) {
        ti.nStyles = m_dwStyles;
    }
    if ((ti.nMask & PPTOOLTIP_MASK_EFFECT) == 0) {
        ti.nEffect = m_dwEffect;
        ti.nGranularity = m_nGranularity;
    }
    if ((ti.nMask & PPTOOLTIP_MASK_COLORS) == 0) {
        ti.crBegin = m_crBegin;
        ti.crMid = m_crMid;
        ti.crEnd = m_crEnd;
    }
    if ((ti.nMask & PPTOOLTIP_MASK_DIRECTION) == 0) {
        ti.nDirection = m_dwDirection;
    }
    if ((ti.nMask & PPTOOLTIP_MASK_BEHAVIOUR) == 0) {
        ti.nBehaviour = m_dwBehaviour;
    }
    if ((ti.nMask & PPTOOLTIP_MASK_TRANSPARENCY) == 0) {
        ti.nTransparency = m_nTransparency;
    }
}

// Measures the text and leaves it prepared in the drawer for DrawPreparedOutput, so the last text
// measured is the one that gets painted. The body is the text with margins on both sides: a size
// of 101 by 21 from the drawer and margins of 8 give a text of 100 by 20 and a body of 116 by 36.
SIZE CPPToolTip::PrepareText(LPCWSTR pszText, RECT& rBody) {
    SIZE szText{};
    HDC dc = ::GetDC(m_hWnd);
    m_drawer.SetMaxWidth(m_nMaxWidth);
    m_drawer.PrepareOutput(dc, pszText, &szText);
    ::ReleaseDC(m_hWnd, dc);
    // The drawer's size counts one pixel past the text.
    szText.cx = std::max<LONG>(szText.cx - 1, 0);
    szText.cy = std::max<LONG>(szText.cy - 1, 0);
    rBody =
        RECT{0, 0, szText.cx + 2 * m_nSizes[PPTTSZ_MARGIN_CX], szText.cy + 2 * m_nSizes[PPTTSZ_MARGIN_CY]};
    return szText;
}

// Computes the screen rectangle a help tip would take at this point, its anchor's strip included
// but not the shadow, without showing it. The record comes by value, so the defaults do not reach
// the caller's copy.
RECT CPPToolTip::GetHelpTooltipRect(POINT pt, PPTOOLTIP_INFO ti) {
    ApplyDefaults(ti);
    RECT body{};
    PrepareText(ti.sTooltip.GetString(), body);
    // The drawer goes back to the text on the screen, which may still be painted.
    if (m_nState != PPTOOLTIP_STATE_HIDDEN && !m_sShown.IsEmpty()) {
        RECT shown{};
        PrepareText(m_sShown.GetString(), shown);
    }
    SIZE size{};
    POINT anchor{};
    GetTooltipDirection(ti.nDirection, pt, body, size, anchor);
    return RECT{pt.x - anchor.x, pt.y - anchor.y, pt.x - anchor.x + size.cx, pt.y - anchor.y + size.cy};
}

void CPPToolTip::PrepareDisplayTooltip(POINT pt) {
    // Filled in before the notification, so that the receiver sees the final values and its
    // changes are not overwritten.
    ApplyDefaults(m_tiNext);
    // The window may have been destroyed since it was set.
    if (m_hNotify != nullptr && ::IsWindow(m_hNotify)) {
        NM_PPTOOLTIP_DISPLAY nm{};
        nm.hdr.hwndFrom = m_hWnd;
        nm.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
        nm.hdr.code = UDM_TOOLTIP_DISPLAY;
        nm.hwndTool = m_hNext;
        // Point and record go by pointer and are read again after the call, so the receiver can
        // move the tip or change its text and look. SendMessage returns only when the message is
        // handled, so the address of a local is good for that long.
        nm.pt = &pt;
        nm.ti = &m_tiNext;
        ::SendMessage(m_hNotify, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    }
    CString sText = m_tiNext.sTooltip;
    // Only a tool made by AddToolQ runs its text; a plain text with a tilde is just text.
    if (m_tiNext.bQuery && !sText.IsEmpty() && sText[0] == u'~') {
        CxAppQuery::AQEDAnswer answer;
        // Any result but 0 counts as handled and its answer becomes the text; an empty answer then
        // shows no tip. A result of 0, or no application object, shows the word for an error.
        const int handled = g_pThisAPP != nullptr ? g_pThisAPP->AddAppQuery(sText.Mid(1), 0, &answer) : 0;
        if (handled != 0) {
            sText = answer.sAnswer;
        } else {
            sText =
                g_pThisAPP != nullptr
                    ? CString(g_pThisAPP->TranslateString(u"Ошибка", u"CPPToolTip::PrepareDisplayTooltip"))
                    : CString(u"Ошибка");
        }
    }
    // Nothing of the displayed tip has been touched yet, so giving up needs only the state.
    if (sText.IsEmpty()) {
        m_nState = PPTOOLTIP_STATE_HIDDEN;
        return;
    }
    m_hDisplayed = m_hNext;
    m_nShownType = m_nNextType;
    m_tiDisplayed = m_tiNext;
    m_sShown = sText;

    const SIZE szText = PrepareText(sText.GetString(), m_rcBody);
    const int mx = m_nSizes[PPTTSZ_MARGIN_CX];
    const int my = m_nSizes[PPTTSZ_MARGIN_CY];
    // In the body's own coordinates; an anchor above or to the left of the body shifts the text
    // further down.
    m_rcText = RECT{mx, my, mx + szText.cx, my + szText.cy};

    POINT anchor{};
    SIZE size{};
    // m_rcBody goes in as the measured body and comes back moved to make room for the anchor's
    // strip.
    m_dwShownDirection = GetTooltipDirection(m_tiDisplayed.nDirection, pt, m_rcBody, size, anchor, &m_rcBody);
    const int h = m_nSizes[PPTTSZ_HEIGHT_ANCHOR];
    if (IsTopAnchor(m_dwShownDirection)) {
        ::OffsetRect(&m_rcText, 0, h);
    } else if (IsLeftAnchor(m_dwShownDirection)) {
        ::OffsetRect(&m_rcText, h, 0);
    }

    // Also drops the copy of the screen, so RedrawTooltip takes a new one at the new place.
    FreeResources();
    m_hRgn = GetTooltipRgn(m_dwShownDirection, anchor, size.cx, size.cy);

    // The background: the effect over the body, the anchor's strip repeating the body's edge.
    {
        HDC screen = ::GetDC(m_hWnd);
        HDC mem = ::CreateCompatibleDC(screen);
        // At least one pixel each way, since CreateCompatibleBitmap gives a monochrome bitmap for
        // a size of 0.
        m_hBkBitmap =
            ::CreateCompatibleBitmap(screen, std::max<LONG>(size.cx, 1), std::max<LONG>(size.cy, 1));
        auto old = ::SelectObject(mem, m_hBkBitmap);
        CPPDrawManager* kit = m_drawer.GetDrawManager();
        kit->FillEffect(mem, static_cast<int>(m_tiDisplayed.nEffect), &m_rcBody, m_tiDisplayed.crBegin,
                        m_tiDisplayed.crMid, m_tiDisplayed.crEnd, m_tiDisplayed.nGranularity, 5);
        // The source is the line one pixel inside the body's edge. Right and bottom are exclusive,
        // so a body from 0 to 36 has its last row at 35 and bottom - 2 takes row 34, the
        // counterpart of top + 1.
        const RECT& b = m_rcBody;
        if (IsTopAnchor(m_dwShownDirection) && b.top > 0) {
            kit->MultipleCopy(mem, b.left, 0, b.right - b.left, b.top, mem, b.left, b.top + 1,
                              b.right - b.left, 1);
        } else if (IsBottomAnchor(m_dwShownDirection) && size.cy > b.bottom) {
            kit->MultipleCopy(mem, b.left, b.bottom, b.right - b.left, size.cy - b.bottom, mem, b.left,
                              b.bottom - 2, b.right - b.left, 1);
        } else if (IsLeftAnchor(m_dwShownDirection) && b.left > 0) {
            kit->MultipleCopy(mem, 0, b.top, b.left, b.bottom - b.top, mem, b.left + 1, b.top, 1,
                              b.bottom - b.top);
        } else if (IsRightAnchor(m_dwShownDirection) && size.cx > b.right) {
            kit->MultipleCopy(mem, b.right, b.top, size.cx - b.right, b.bottom - b.top, mem, b.right - 2,
                              b.top, 1, b.bottom - b.top);
        }
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
        ::ReleaseDC(m_hWnd, screen);
    }

    // Puts the window where the anchor's tip falls on the point.
    const POINT at{pt.x - anchor.x, pt.y - anchor.y};
    m_szTip = size;
    m_szWindow = size;
    // SetWindowRgn takes over the region it is given, which must not be used or deleted
    // afterwards. So the window gets a copy, and m_hRgn stays ours for drawing.
    HRGN hWindowRgn = ::CreateRectRgn(0, 0, 0, 0);
    ::CombineRgn(hWindowRgn, m_hRgn, nullptr, RGN_COPY);
    if (m_nShadowDX != 0 || m_nShadowDY != 0) {
        HRGN shadow = ::CreateRectRgn(0, 0, 0, 0);
        ::CombineRgn(shadow, m_hRgn, nullptr, RGN_COPY);
        ::OffsetRgn(shadow, m_nShadowDX, m_nShadowDY);
        ::CombineRgn(hWindowRgn, hWindowRgn, shadow, RGN_OR);
        ::DeleteObject(shadow);
        // Only the window grows by the shadow: a tip of 200 by 60 with offsets of 6 needs a window
        // of 206 by 66, while m_szTip keeps the size of the tip itself.
        m_szWindow.cx += m_nShadowDX;
        m_szWindow.cy += m_nShadowDY;
    }
    ::SetWindowRgn(m_hWnd, hWindowRgn, FALSE);

    // With a fade in the first paint is fully transparent, and the ticks bring the tip out from
    // there.
    m_nCurTransparency = m_dwTimeFadeIn != 0 ? 100 : m_tiDisplayed.nTransparency;
    UINT flags = SWP_NOACTIVATE | SWP_SHOWWINDOW;
    // With this flag SetWindowPos ignores HWND_TOPMOST, so a menu's tip keeps its place in the Z
    // order.
    if (m_nShownType == PPTOOLTIP_MENU) {
        flags |= SWP_NOZORDER;
    }
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, at.x, at.y, m_szWindow.cx, m_szWindow.cy, flags);
    // From here on the pump filter sees the program's clicks and keys for this tip. The flag pairs
    // each watch with one unwatch, in Pop or OnFadeOutStep.
    if (m_nShownType == PPTOOLTIP_HELP && !m_bHelpWatched) {
        m_bHelpWatched = true;
        WatchHelpTip(this);
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
}

// Finds a direction in which the window fits the screen at p and returns it, with the window's
// size including the anchor's strip and the anchor's tip relative to the window's corner. The
// horizontal fit comes first and the vertical one works on its result. Then the tip is placed, and
// last the window is pushed back inside.
DWORD CPPToolTip::GetTooltipDirection(DWORD d, POINT p, const RECT& rBody, SIZE& szWindow, POINT& a,
                                      RECT* pBodyOut) const {
    // The virtual screen spans all monitors, so its left and top can be negative and everything
    // below counts from them.
    const int sl = ::GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int st = ::GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int sr = sl + ::GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int sb = st + ::GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const int h = m_nSizes[PPTTSZ_HEIGHT_ANCHOR];
    const int m = m_nSizes[PPTTSZ_MARGIN_ANCHOR];
    int w = rBody.right - rBody.left;
    int ht = rBody.bottom - rBody.top;
    // The anchor's strip makes the window higher for a top or bottom anchor and wider for a left
    // or right one.
    if (IsTopAnchor(d) || IsBottomAnchor(d)) {
        ht += h;
    } else {
        w += h;
    }
    // Horizontal fit.
    switch (d) {
    case 0x00:
    case 0x10:
        // The bits do the moves: ^ 0x01 swaps the ends, ^ 0x10 swaps opposite sides, and | 0x02
        // from end 0 or ^ 0x03 from end 1 leads to the middle. On a screen from 0 to 1920 with p.x
        // = 1800, w = 300 and m = 16, the right edge would be 2084; to the left there is room down
        // to 1516, so 0x00 becomes 0x01.
        if (p.x + w - m > sr) {
            d = p.x - w + m < sl ? (d | 0x02) : (d ^ 0x01);
        }
        break;
    case 0x01:
    case 0x11:
        if (p.x - w + m < sl) {
            d = p.x + w - m > sr ? (d ^ 0x03) : (d ^ 0x01);
        }
        break;
    case 0x02:
    case 0x12:
        // Closer to the screen's edge than the anchor's margin, a middle anchor makes no sense:
        // near the left edge it becomes the left end, near the right edge the right end.
        if (m >= p.x - sl) {
            d ^= 0x02;
        } else if (sr - p.x <= m) {
            d ^= 0x03;
        }
        break;
    case 0x20:
    case 0x21:
    case 0x22:
        // A side anchor changes sides when the body would pass the screen's edge.
        if (p.x + w > sr) {
            d ^= 0x10;
        }
        break;
    case 0x30:
    case 0x31:
    case 0x32:
        if (p.x - w < sl) {
            d ^= 0x10;
        }
        break;
    default:
        break;
    }
    // Vertical fit.
    switch (d) {
    case 0x00:
    case 0x01:
    case 0x02:
        // With the screen's bottom at 1080, p.y = 1060 and a height of 44 would end at 1104, so
        // 0x00 becomes 0x10 and the tip stands above the point.
        if (p.y + ht > sb) {
            d ^= 0x10;
        }
        break;
    case 0x10:
    case 0x11:
    case 0x12:
        if (p.y - ht < st) {
            d ^= 0x10;
        }
        break;
    case 0x20:
    case 0x30:
        // The same choice as in the horizontal fit, turned by 90 degrees: a side anchor slides
        // along its edge, to the other end or, if neither fits, to the middle.
        if (p.y + ht - m > sb) {
            d = p.y - ht + m < st ? (d | 0x02) : (d ^ 0x01);
        }
        break;
    case 0x21:
    case 0x31:
        if (p.y - ht + m < st) {
            d = p.y + ht - m > sb ? (d ^ 0x03) : (d ^ 0x01);
        }
        break;
    case 0x22:
    case 0x32:
        if (m >= p.y - st) {
            d ^= 0x02;
        } else if (sb - p.y <= m) {
            d ^= 0x03;
        }
        break;
    default:
        break;
    }
    // The anchor's tip relative to the window's top-left corner.
    a = POINT{0, 0};
    // This gives the coordinate across the anchor's side; for top and left anchors it stays 0. The
    // switch below gives the one along the side.
    if (IsBottomAnchor(d)) {
        a.y = ht;
    } else if (IsRightAnchor(d)) {
        a.x = w;
    }
    switch (d) {
    case 0x00:
    case 0x10:
        a.x = m;
        break;
    case 0x01:
    case 0x11:
        a.x = w - m;
        break;
    case 0x20:
    case 0x30:
        a.y = m;
        break;
    case 0x21:
    case 0x31:
        a.y = ht - m;
        break;
    case 0x02:
    case 0x12:
        a.x = w / 2;
        // A centred window that passes the right edge is moved left by the overhang. With the edge
        // at 1920, p.x = 1850 and w = 300, the tip moves from 150 to 230 and the window covers
        // 1620 to 1920.
        if (p.x + w / 2 > sr && p.x - w / 2 >= sl) {
            a.x += p.x + w / 2 - sr;
        } else if (p.x - w / 2 < sl) {
            a.x = p.x - sl;
        }
        break;
    case 0x22:
    case 0x32:
        a.y = ht / 2;
        if (p.y + ht / 2 > sb && p.y - ht / 2 >= st) {
            a.y += p.y + ht / 2 - sb;
        } else if (p.y - ht / 2 < st) {
            a.y = p.y - st;
        }
        break;
    default:
        break;
    }
    // The window stays on the screen.
    switch (d) {
    case 0x00:
    case 0x02:
    case 0x10:
    case 0x12:
        // Moving the tip inside the window moves the window on the screen. With the left edge at
        // 0, p.x = 5 and a margin of 16 the window would start at -11; a.x = 5 lets it start at 0.
        if (p.x - a.x < sl) {
            a.x = p.x - sl;
        }
        break;
    case 0x01:
    case 0x11:
        // These anchors sit at the right end, so here the right edge is the one held to the
        // screen.
        if (p.x + w - a.x > sr) {
            a.x = p.x + w - sr;
        }
        break;
    case 0x20:
    case 0x22:
    case 0x30:
    case 0x32:
        if (p.y - a.y < st) {
            a.y = p.y - st;
        }
        break;
    case 0x21:
    case 0x31:
        if (p.y + ht - a.y > sb) {
            a.y = p.y + ht - sb;
        }
        break;
    default:
        break;
    }
    szWindow = SIZE{w, ht};
    if (pBodyOut != nullptr) {
        // Copied before anything is written, because PrepareDisplayTooltip passes the same
        // rectangle as rBody and pBodyOut.
        RECT b = rBody;
        if (IsTopAnchor(d)) {
            ::OffsetRect(&b, 0, h);
        } else if (IsLeftAnchor(d)) {
            ::OffsetRect(&b, h, 0);
        }
        *pBodyOut = b;
    }
    return d;
}

// Joins a rounded body and a triangle into one region, which belongs to the caller. The width and
// height include the anchor's strip, which is cut off again to get the body.
HRGN CPPToolTip::GetTooltipRgn(DWORD d, POINT a, int w, int h) const {
    const int ah = m_nSizes[PPTTSZ_HEIGHT_ANCHOR];
    const int aw = m_nSizes[PPTTSZ_WIDTH_ANCHOR];
    const int m = m_nSizes[PPTTSZ_MARGIN_ANCHOR];
    RECT body{0, 0, w, h};
    if (IsTopAnchor(d)) {
        body.top = ah;
    } else if (IsBottomAnchor(d)) {
        body.bottom = h - ah;
    } else if (IsLeftAnchor(d)) {
        body.left = ah;
    } else {
        body.right = w - ah;
    }
    // The region leaves out its right and bottom edge, hence the extra pixel.
    HRGN rgn = ::CreateRoundRectRgn(body.left, body.top, body.right + 1, body.bottom + 1,
                                    m_nSizes[PPTTSZ_ROUNDED_CX], m_nSizes[PPTTSZ_ROUNDED_CY]);
    // Without a height or a width there is no anchor, and the body alone is the shape.
    if (ah == 0 || aw == 0) {
        return rgn;
    }
    // The first corner is the tip itself; the other two lie on the body's edge, aw pixels apart.
    POINT tri[3] = {a, a, a};
    switch (d) {
    case 0x00:
    case 0x10:
    case 0x01:
    case 0x11:
    case 0x02:
    case 0x12: {
        int x1 = 0;
        // At an end the base keeps its margin from the corner even when the tip was pushed to stay
        // on the screen, which slants the anchor. In the middle the base is centred on the tip and
        // moves with it.
        if (d == 0x00 || d == 0x10) {
            x1 = body.left + m;
        } else if (d == 0x01 || d == 0x11) {
            x1 = body.right - m - aw;
        } else {
            x1 = a.x - aw / 2;
        }
        const int y = IsTopAnchor(d) ? body.top : body.bottom;
        tri[1] = POINT{x1, y};
        tri[2] = POINT{x1 + aw, y};
        break;
    }
    default: {
        int y1 = 0;
        if (d == 0x20 || d == 0x30) {
            y1 = body.top + m;
        } else if (d == 0x21 || d == 0x31) {
            y1 = body.bottom - m - aw;
        } else {
            y1 = a.y - aw / 2;
        }
        const int x = IsLeftAnchor(d) ? body.left : body.right;
        tri[1] = POINT{x, y1};
        tri[2] = POINT{x, y1 + aw};
        break;
    }
    }
    HRGN anchor = ::CreatePolygonRgn(tri, 3, WINDING);
    ::CombineRgn(rgn, rgn, anchor, RGN_OR);
    ::DeleteObject(anchor);
    return rgn;
}

// Frees what was made for one tip. The handles are set to null, so a second call does no harm, and
// RedrawTooltip draws nothing until the next tip is prepared.
void CPPToolTip::FreeResources() {
    if (m_hRgn != nullptr) {
        ::DeleteObject(m_hRgn);
        m_hRgn = nullptr;
    }
    if (m_hBkBitmap != nullptr) {
        ::DeleteObject(m_hBkBitmap);
        m_hBkBitmap = nullptr;
    }
    if (m_hScreenBitmap != nullptr) {
        ::DeleteObject(m_hScreenBitmap);
        m_hScreenBitmap = nullptr;
    }
}

void CPPToolTip::OnDrawBorder(HDC hDC, HRGN hRgn) {
    if (hRgn != nullptr && m_hBorderBrush != nullptr) {
        ::FrameRgn(hDC, hRgn, m_hBorderBrush, m_nBorderWidth, m_nBorderHeight);
    }
}

void CPPToolTip::OutputTooltipOnScreen(LPPOINT lpPoint, HDC) {
    if (lpPoint != nullptr && m_hWnd != nullptr) {
        ::SetWindowPos(m_hWnd, nullptr, lpPoint->x, lpPoint->y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Builds the whole picture in memory and copies it to the window in one go, so no half-drawn state
// is seen: the saved screen first, then the shadow, then the tip blended over both. The
// transparency is a percentage; without a DC the window's own is fetched and released.
void CPPToolTip::RedrawTooltip(BYTE t, HDC hDC) {
    if (m_hWnd == nullptr || m_hRgn == nullptr || m_hBkBitmap == nullptr) {
        return;
    }
    // Above 100 the opacity passed on as 100 - t would turn negative.
    t = std::min<BYTE>(t, 100);
    HDC dc = hDC != nullptr ? hDC : ::GetDC(m_hWnd);
    // cx and cy cover the window with its shadow, bw and bh only the tip.
    const int cx = m_szWindow.cx;
    const int cy = m_szWindow.cy;
    const int bw = m_szTip.cx;
    const int bh = m_szTip.cy;
    CPPDrawManager* kit = m_drawer.GetDrawManager();

    // The tip: background, text and border.
    HDC tipDC = ::CreateCompatibleDC(dc);
    HBITMAP tipBmp = ::CreateCompatibleBitmap(dc, cx, cy);
    auto oldTip = ::SelectObject(tipDC, tipBmp);
    {
        HDC bkDC = ::CreateCompatibleDC(dc);
        auto oldBk = ::SelectObject(bkDC, m_hBkBitmap);
        ::BitBlt(tipDC, 0, 0, bw, bh, bkDC, 0, 0, SRCCOPY);
        ::SelectObject(bkDC, oldBk);
        ::DeleteDC(bkDC);
    }
    RECT text = m_rcText;
    // Gives back the pixel that PrepareText took off the drawer's size, so the text gets the room
    // it was measured with.
    text.right += 1;
    text.bottom += 1;
    m_drawer.DrawPreparedOutput(tipDC, &text);
    if (m_hBorderBrush != nullptr && m_nBorderWidth != 0 && m_nBorderHeight != 0) {
        OnDrawBorder(tipDC, m_hRgn);
    }

    // What was behind the window when this tip was first drawn.
    if (m_hScreenBitmap == nullptr) {
        // Taken once per tip. A copy made at a later step of the fade would hold the tip itself,
        // and the blend would pile up on its own output.
        m_hScreenBitmap = ::CreateCompatibleBitmap(dc, cx, cy);
        HDC scrDC = ::CreateCompatibleDC(dc);
        auto oldScr = ::SelectObject(scrDC, m_hScreenBitmap);
        ::BitBlt(scrDC, 0, 0, cx, cy, dc, 0, 0, SRCCOPY);
        ::SelectObject(scrDC, oldScr);
        ::DeleteDC(scrDC);
    }

    HDC resDC = ::CreateCompatibleDC(dc);
    HBITMAP resBmp = ::CreateCompatibleBitmap(dc, cx, cy);
    auto oldRes = ::SelectObject(resDC, resBmp);
    {
        HDC scrDC = ::CreateCompatibleDC(dc);
        auto oldScr = ::SelectObject(scrDC, m_hScreenBitmap);
        ::BitBlt(resDC, 0, 0, cx, cy, scrDC, 0, 0, SRCCOPY);
        ::SelectObject(scrDC, oldScr);
        ::DeleteDC(scrDC);
    }
    if (m_nShadowDX != 0 || m_nShadowDY != 0) {
        HDC maskDC = ::CreateCompatibleDC(dc);
        HBITMAP mask = ::CreateCompatibleBitmap(dc, std::max(bw, 1), std::max(bh, 1));
        auto oldMask = ::SelectObject(maskDC, mask);
        const RECT all{0, 0, bw, bh};
        ::FillRect(maskDC, &all, reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        // The shadow's grey for an opaque tip, led towards white as the tip gets more transparent.
        // A darkness of 40 gives 153; at a transparency of 50 this becomes 153 + 102 * 50 / 100 =
        // 204, and at 100 it is 255.
        const int v = static_cast<int>(std::lround(255.0 * (100 - m_nShadowDarkness) / 100.0));
        const int g = v + (255 - v) * t / 100;
        HBRUSH grey = ::CreateSolidBrush(RGB(g, g, g));
        ::FillRgn(maskDC, m_hRgn, grey);
        ::DeleteObject(grey);
        ::SelectObject(maskDC, oldMask);
        ::DeleteDC(maskDC);
        kit->DrawShadow(resDC, m_nShadowDX, m_nShadowDY, bw, bh, mask, m_bShadowGradient, m_nShadowDepthX,
                        m_nShadowDepthY);
        ::DeleteObject(mask);
    }
    ::SelectClipRgn(resDC, m_hRgn);
    // The clip keeps the rectangular tip bitmap inside the region, so beside the anchor and at the
    // round corners the screen and the shadow stay visible. The last argument is the opacity, the
    // reverse of t.
    kit->AlphaBitBlt(resDC, 0, 0, bw, bh, tipDC, 0, 0, 100 - t);
    ::SelectClipRgn(resDC, nullptr);
    ::BitBlt(dc, 0, 0, cx, cy, resDC, 0, 0, SRCCOPY);

    ::SelectObject(resDC, oldRes);
    ::DeleteObject(resBmp);
    ::DeleteDC(resDC);
    ::SelectObject(tipDC, oldTip);
    ::DeleteObject(tipBmp);
    ::DeleteDC(tipDC);
    if (hDC == nullptr) {
        ::ReleaseDC(m_hWnd, dc);
    }
}

// ---- Finding tools ----

BOOL CPPToolTip::FindTool(HWND hWnd, POINT ptScreen, PPTOOLTIP_INFO& ti) const {
    const auto it = m_tools.find(hWnd);
    if (it == m_tools.end() || it->second.empty()) {
        return FALSE;
    }
    const ToolList& list = it->second;
    // An only tool without bounds covers the whole window and needs no hit test. Beside other
    // tools it is not found, as no point lies in an empty rectangle.
    if (list.size() == 1 && ::IsRectEmpty(&list.front().rectBounds)) {
        ti = list.front();
        return TRUE;
    }
    POINT client = ptScreen;
    ::ScreenToClient(hWnd, &client);
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // In a scroll view the bounds count from the start of the scrolled content: with the view
    // scrolled down by 200, a pointer at client height 50 looks for 250.
    if (pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CScrollView))) {
        const CPoint scroll = static_cast<CScrollView*>(pWnd)->GetScrollPosition();
        client.x += scroll.x;
        client.y += scroll.y;
    }
    // Where rectangles overlap, the tool earlier in the list wins.
    for (const PPTOOLTIP_INFO& t : list) {
        if (::PtInRect(&t.rectBounds, client)) {
            ti = t;
            return TRUE;
        }
    }
    return FALSE;
}

// Finds the window that a tip at this point belongs to, from a point in the parent's client
// coordinates. With bNeedTool the answer is null unless that window has a tool here; without it
// the window itself is returned, as the debug tip wants it.
HWND CPPToolTip::GetWndFromPoint(POINT ptParentClient, PPTOOLTIP_INFO& ti, BOOL bNeedTool) const {
    POINT screen = ptParentClient;
    ::ClientToScreen(m_hParent, &screen);
    // A top-level window counts too: a dialog without owner still has controls with tips.
    HWND hWnd = ::WindowFromPoint(screen);
    if (hWnd == nullptr) {
        return nullptr;
    }
    HWND hParentOfFound = ::GetParent(hWnd);
    HWND hFound = nullptr;
    // The edit inside a drop-down combo is a window of its own, but the tool belongs to the combo.
    // The style bits mean other things in other classes, so the class name is checked too;
    // comparing eight characters also accepts longer names such as ComboBoxEx32.
    if (hParentOfFound != nullptr && (::GetWindowLong(hParentOfFound, GWL_STYLE) & 0x3) == CBS_DROPDOWN &&
        WindowClassName(hParentOfFound).Left(8).CompareNoCase(u"combobox") == 0) {
        hFound = hParentOfFound;
    } else {
        POINT client = screen;
        ::ScreenToClient(hWnd, &client);
        // WindowFromPoint passes over disabled windows and gives the one behind them, so the child
        // is searched again here, which finds disabled ones too.
        hFound = ::ChildWindowFromPoint(hWnd, client);
        if (hFound == nullptr) {
            return nullptr;
        }
        // Disabled controls show no tip, except edits, known by their window class or by their C++
        // class.
        if (bNeedTool && !::IsWindowEnabled(hFound)) {
            CWnd* pFound = CWnd::FromHandlePermanent(hFound);
            const bool bEdit = WindowClassName(hFound).CompareNoCase(u"Edit") == 0 ||
                               (pFound != nullptr && pFound->IsKindOf(RUNTIME_CLASS(CEdit)));
            if (!bEdit) {
                return nullptr;
            }
        }
    }
    // The parts of a composite edit show the tip of the control they belong to.
    if (g_pThisAPP != nullptr) {
        CCoWnd* co = g_pThisAPP->GetCoWnd(CWnd::FromHandlePermanent(hFound));
        for (; co != nullptr; co = co->GetCoParent()) {
            // Goes up to the first control that is not a mere part of an edit. If that one has no
            // window, the window found before is kept.
            if (co->IsCoWndStyle(kCoWndEditControl) == 0) {
                if (CWnd* w = co->GetWnd(); w != nullptr && w->GetSafeHwnd() != nullptr) {
                    hFound = w->GetSafeHwnd();
                }
                break;
            }
        }
    }
    if (FindTool(hFound, screen, ti)) {
        return hFound;
    }
    return bNeedTool ? nullptr : hFound;
}

BOOL CPPToolTip::FindToolBarItem(POINT ptScreen, PPTOOLTIP_INFO& ti) const {
    if (m_toolBars.empty()) {
        return FALSE;
    }
    const HWND hBar = ::WindowFromPoint(ptScreen);
    if (std::find(m_toolBars.begin(), m_toolBars.end(), hBar) == m_toolBars.end()) {
        return FALSE;
    }
    POINT client = ptScreen;
    ::ScreenToClient(hBar, &client);
    const int count = static_cast<int>(::SendMessage(hBar, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        RECT r{};
        // The message returns 0 for a hidden button, which is skipped like one the pointer is not
        // over.
        if (::SendMessage(hBar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)) == 0 ||
            !::PtInRect(&r, client)) {
            continue;
        }
        TBBUTTONINFO info{};
        info.cbSize = sizeof(info);
        // TBIF_BYINDEX makes the message take the position; without it i would be read as a
        // command id.
        info.dwMask = TBIF_COMMAND | TBIF_BYINDEX;
        ::SendMessage(hBar, TB_GETBUTTONINFO, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&info));
        ti = PPTOOLTIP_INFO{};
        ti.nIDTool = static_cast<UINT>(info.idCommand);
        // The button's rectangle lets OnMouseMove tell one button from the next, as all of them
        // share the bar's handle.
        ti.rectBounds = r;
        ti.sTooltip = m_drawer.GetResCommandPrompt(static_cast<UINT>(info.idCommand), 1);
        return TRUE;
    }
    return FALSE;
}

bool CPPToolTip::IsCursorOverTooltip() const {
    if (!IsVisible()) {
        return false;
    }
    POINT pt{};
    ::GetCursorPos(&pt);
    return ::WindowFromPoint(pt) == m_hWnd;
}

// Describes the window under the point as a table in the tip's own markup, for the debug mode. The
// window counts with or without a tool; if there is none, its rows are left out and the owner's
// read N/A.
CString CPPToolTip::GetDebugInfoTool(POINT ptParentClient) const {
    PPTOOLTIP_INFO ti;
    const HWND hWnd = GetWndFromPoint(ptParentClient, ti, FALSE);
    POINT screen = ptParentClient;
    ::ClientToScreen(m_hParent, &screen);
    CString s = u"<table><tr><td><font color=darkblue>Window</font><table border=1>";
    if (hWnd != nullptr) {
        RECT r{};
        ::GetWindowRect(hWnd, &r);
        CString rect;
        rect.Format(u"(%d, %d)-(%d, %d)", r.left, r.top, r.right, r.bottom);
        PPTOOLTIP_INFO found;
        s += DebugRow(u"Class name", WindowClassName(hWnd));
        s += DebugRow(u"Title", WindowTitle(hWnd));
        s += DebugRow(u"Handle", Hex8(static_cast<DWORD>(reinterpret_cast<uintptr_t>(hWnd))));
        s += DebugRow(u"Control ID", Dec(::GetDlgCtrlID(hWnd)));
        s += DebugRow(u"Styles", Hex8(static_cast<DWORD>(::GetWindowLong(hWnd, GWL_STYLE))));
        s += DebugRow(u"RECT", rect);
        s += DebugRow(u"Width", Dec(r.right - r.left));
        s += DebugRow(u"Height", Dec(r.bottom - r.top));
        s += DebugRow(u"Has Tooltip", FindTool(hWnd, screen, found) ? u"Yes" : u"No");
    }
    s += u"</table></td><td><font color=darkblue>Window Owner</font><table border=1>";
    const HWND hOwner = hWnd != nullptr ? ::GetParent(hWnd) : nullptr;
    s += DebugRow(u"Class name", hOwner != nullptr ? WindowClassName(hOwner) : CString(u"N/A"));
    s += DebugRow(u"Title", hOwner != nullptr ? WindowTitle(hOwner) : CString(u"N/A"));
    s += DebugRow(u"Handle", Hex8(static_cast<DWORD>(reinterpret_cast<uintptr_t>(hOwner))));
    s += u"</table><br><font color=darkblue>Mouse Cursor</font><table border=1>";
    s += DebugRow(u"X", Dec(screen.x));
    s += DebugRow(u"Y", Dec(screen.y));
    s += u"</table></td></tr></table>";
    return s;
}

// ---- Messages ----

void CPPToolTip::OnMouseMove(MSG* pMsg) {
    // A help tip is not tied to the pointer, so moves neither hide nor replace it, even while it
    // still waits its turn.
    if (m_nShownType == PPTOOLTIP_HELP || m_nNextType == PPTOOLTIP_HELP) {
        return;
    }
    // The macros keep the sign, which matters on monitors left of or above the main one. A message
    // without a window carries screen coordinates already.
    POINT screen{GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)};
    if (pMsg->hwnd != nullptr) {
        ::ClientToScreen(pMsg->hwnd, &screen);
    }
    // Windows also sends moves when the pointer stands still, for instance when a window appears
    // under it; taken as real, they would close the tip just shown.
    if (screen.x == m_ptLast.x && screen.y == m_ptLast.y) {
        return;
    }
    m_ptLast = screen;
    POINT client = screen;
    ::ScreenToClient(m_hParent, &client);

    if (m_bDebug) {
        PPTOOLTIP_INFO ti;
        ti.sTooltip = GetDebugInfoTool(client);
        m_hDisplayed = nullptr;
        SetNewTooltip(m_hWnd, ti, TRUE, PPTOOLTIP_TOOL);
        return;
    }
    const bool bTracking = (m_tiDisplayed.nBehaviour & PPTOOLTIP_TRACKING_MOUSE) != 0;
    // Over the tip itself the search is skipped, as it would find the tip's window and not the
    // tool. A tip that follows the mouse may lie under the pointer, so there the search goes on.
    if (!IsCursorOverTooltip() || bTracking) {
        PPTOOLTIP_INFO ti;
        HWND hTool = nullptr;
        if (FindToolBarItem(screen, ti)) {
            hTool = ::WindowFromPoint(screen);
        } else {
            hTool = GetWndFromPoint(client, ti, TRUE);
        }
        if (hTool == nullptr) {
            // The displayed tool is forgotten, so coming back to it counts as a new visit, and a
            // tip still waiting for its delay is called off.
            m_hDisplayed = nullptr;
            m_tiDisplayed.rectBounds = RECT{};
            ::KillTimer(m_hWnd, kTimerShow);
            HideTooltip();
            return;
        }
        // The pointer moved within the tool shown last. Depending on its behaviour the tip
        // follows, stays with its time renewed, or starts over; with none of these the move takes
        // it away until the pointer has left the tool.
        if (hTool == m_hDisplayed && SameRect(ti.rectBounds, m_tiDisplayed.rectBounds)) {
            const UINT b = m_tiDisplayed.nBehaviour;
            if (b & PPTOOLTIP_TRACKING_MOUSE) {
                SetAutoPopTimer();
                POINT at = screen;
                OutputTooltipOnScreen(&at);
            } else if (b & PPTOOLTIP_CLOSE_LEAVEWND) {
                SetAutoPopTimer();
            } else if (b & PPTOOLTIP_MULTIPLE_SHOW) {
                SetNewTooltip(hTool, ti, TRUE, PPTOOLTIP_TOOL);
            } else {
                HideTooltip();
            }
            return;
        }
        // The displayed tool changes only when a tip comes up, so each move over a tool still
        // waiting gets here and restarts the delay: the tip appears once the pointer rests.
        SetNewTooltip(hTool, ti, TRUE, PPTOOLTIP_TOOL);
        return;
    }
    // The pointer is on the tip: either its time is renewed, so that a link in it can be reached,
    // or it goes.
    if (m_tiDisplayed.nBehaviour & PPTOOLTIP_NOCLOSE_OVER) {
        SetAutoPopTimer();
    } else {
        HideTooltip();
    }
}

BOOL CPPToolTip::RelayEvent(MSG* pMsg) {
    if (pMsg == nullptr || m_hWnd == nullptr || m_hParent == nullptr) {
        return FALSE;
    }
    switch (pMsg->message) {
    case WM_LBUTTONDOWN:
        // The drawer gets the click before Pop, while the tip is still up and its text prepared,
        // so a link can be hit. The result of this method is FALSE in every case; relaying does
        // not use the message up.
        if (IsCursorOverTooltip()) {
            POINT pt{};
            ::GetCursorPos(&pt);
            ::ScreenToClient(m_hWnd, &pt);
            m_drawer.OnLButtonDown(&pt);
        }
        Pop();
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(pMsg);
        break;
    case WM_MOUSELEAVE:
    case WM_NCMOUSEMOVE:
        // The pointer left the owner's windows: nothing under it has a tip of ours.
        if (m_nShownType != PPTOOLTIP_HELP && m_nNextType != PPTOOLTIP_HELP) {
            // A place the cursor can't be at, so the next move counts as a change even if it comes
            // back to the very same point.
            m_ptLast = POINT{-100000, -100000};
            m_hDisplayed = nullptr;
            m_tiDisplayed.rectBounds = RECT{};
            ::KillTimer(m_hWnd, kTimerShow);
            Pop();
        }
        break;
    default:
        if (EndsTips(pMsg->message)) {
            Pop();
        }
        break;
    }
    return FALSE;
}

BOOL CPPToolTip::PreTranslateMessage(MSG* pMsg) {
    // Messages to the tip's own window take the same way as those its owner relays.
    RelayEvent(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

HWND CPPToolTip::GetRunningMenuWnd() {
    HWND found = nullptr;
    for (HWND h = ::GetWindow(::GetDesktopWindow(), GW_CHILD); h != nullptr;
         h = ::GetWindow(h, GW_HWNDNEXT)) {
        // The class name the system gives to menu windows. The walk goes from the top of the Z
        // order down, so with submenus open the topmost one is found.
        if (WindowClassName(h) == u"#32768") {
            found = h;
            break;
        }
    }
    return found;
}

void CPPToolTip::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSubMenu) {
    // The low word 0xFFFF reports that the menu was closed; submenu entries and separators have no
    // tip either.
    if (LOWORD(nFlags) == 0xFFFF || (nFlags & MF_POPUP) != 0 || (nFlags & MF_SEPARATOR) != 0) {
        Pop();
        return;
    }
    if (nItemID == 0 || hSubMenu == nullptr) {
        return;
    }
    const HWND hMenuWnd = GetRunningMenuWnd();
    if (hMenuWnd == nullptr) {
        Pop();
        return;
    }
    RECT rcMenu{};
    ::GetWindowRect(hMenuWnd, &rcMenu);
    // Adds up the heights of the items above to find the item's top. With the menu at 100 and an
    // edge of 2 the first item starts at 103, and after two items of 22 the third starts at 147.
    int y = rcMenu.top + ::GetSystemMetrics(SM_CYEDGE) + 1;
    const int count = ::GetMenuItemCount(hSubMenu);
    for (int i = 0; i < count; ++i) {
        RECT rcItem{};
        ::GetMenuItemRect(hMenuWnd, hSubMenu, static_cast<UINT>(i), &rcItem);
        if (::GetMenuItemID(hSubMenu, i) != nItemID) {
            y += rcItem.bottom - rcItem.top;
            continue;
        }
        const bool bDisabled = (::GetMenuState(hSubMenu, nItemID, MF_BYCOMMAND) & MF_DISABLED) != 0;
        PPTOOLTIP_INFO ti;
        ti.rectBounds = rcItem;
        ti.sTooltip = m_drawer.GetResCommandPrompt(nItemID, bDisabled ? 2 : 0);
        POINT pt{rcMenu.left, y};
        const int w = rcItem.right - rcItem.left;
        const int h = rcItem.bottom - rcItem.top;
        // Without a flag the tip points at the item's left edge and, in the second choice, at its
        // top.
        if (m_dwMenuToolPos & PPTOOLTIP_MENU_CENTER) {
            pt.x += w / 2;
        } else if (m_dwMenuToolPos & PPTOOLTIP_MENU_RIGHT) {
            pt.x += w;
        }
        if (m_dwMenuToolPos & PPTOOLTIP_MENU_VCENTER) {
            pt.y += h / 2;
        } else if (m_dwMenuToolPos & PPTOOLTIP_MENU_BOTTOM) {
            pt.y += h;
        }
        m_nNextType = PPTOOLTIP_MENU;
        // The show timer takes this point as it is for a menu tip, wherever the mouse may be, so
        // selecting by keyboard works as well.
        m_ptLast = pt;
        SetNewTooltip(hMenuWnd, ti, TRUE, PPTOOLTIP_MENU);
        return;
    }
    // The menu has no item with this id, so a tip of an earlier item must not stay.
    Pop();
}

void CPPToolTip::OnEnterIdle(UINT nWhy, CWnd* pWho) {
    // While a menu is open its own loop takes the mouse messages, so RelayEvent does not hear of
    // the pointer leaving; the idle message stands in and hides the tip once the pointer is over
    // another window.
    if (nWhy != MSGF_MENU || m_nShownType != PPTOOLTIP_MENU || !IsShown()) {
        return;
    }
    POINT pt{};
    ::GetCursorPos(&pt);
    if (::WindowFromPoint(pt) != Key(pWho)) {
        HideTooltip();
    }
}

LRESULT CPPToolTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    // Reports the background as erased without painting, which avoids flicker and leaves the
    // pixels below for RedrawTooltip to copy.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        RedrawTooltip(m_nCurTransparency, dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_TIMER:
        switch (wParam) {
        case kTimerShow:
            OnShowTimer();
            return 0;
        case kTimerHide:
            OnHideTimer();
            return 0;
        case kTimerFadeIn:
            OnFadeInStep();
            return 0;
        case kTimerFadeOut:
            OnFadeOutStep();
            return 0;
        case kTimerAnimation:
            // Redrawn only when the drawer reports a change, so a text without animation costs no
            // painting.
            if (IsVisible() && m_nState == PPTOOLTIP_STATE_SHOWING && m_drawer.OnTimer()) {
                RedrawTooltip(m_nCurTransparency);
            }
            return 0;
        default:
            break;
        }
        break;
    case WM_SETCURSOR: {
        POINT pt{};
        ::GetCursorPos(&pt);
        ::ScreenToClient(m_hWnd, &pt);
        // The drawer may set a cursor of its own for what is under the pointer; if it does not,
        // the arrow is set.
        if (m_drawer.OnSetCursor(&pt)) {
            return TRUE;
        }
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
    }
    case WM_ACTIVATEAPP:
        // Another program comes to the front, and a topmost tip would stay above its windows.
        if (wParam == FALSE) {
            Pop();
        }
        break;
    case UDM_TOOLTIP_REPAINT:
        if (m_bHyperlinks) {
            RedrawTooltip(0);
        }
        return 0;
    // The system also destroys the window together with its owner, without a call of
    // DestroyWindow, so the clean-up is repeated here.
    case WM_DESTROY:
        Pop();
        FreeResources();
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Makes tip markup from a text whose first line is the title. Without a line feed the text comes
// back unchanged; with nothing behind the feed it is only set in bold.
CString PrepareToolTipText(LPCWSTR pszText, BOOL bHeader) {
    const CString sText(pszText);
    const int nFeed = sText.Find(u'\n');
    if (nFeed < 0) {
        return sText;
    }
    const CString sTitle = sText.Left(nFeed);
    const CString sRest = sText.Mid(nFeed + 1);
    if (sRest.IsEmpty()) {
        return u"<b>" + sTitle + u"</b>";
    }
    // For a text of Save, a line feed and Disk full, without the header, the result is the title,
    // a blue rule, the second line and two breaks. Later line feeds stay in the text as they are.
    CString sOut = sTitle + u"<br><hr color=blue><br>";
    if (!bHeader) {
        // The body closes only what it opened.
        return sOut + sRest + u"<br><br>";
    }
    const LPCWSTR pszHeader = u"Во время выполнения программы произошла ошибка:";
    // Without an application object the sentence, which announces an error during the program's
    // run, appears in Russian as written.
    sOut += g_pThisAPP != nullptr
                ? CString(g_pThisAPP->TranslateString(pszHeader, u"PrepareToolTipText", TRUE))
                : CString(pszHeader);
    sOut += u"\n\n<center><b>";
    sOut += sRest;
    sOut += u"</b></center><br><br>";
    return sOut;
}
