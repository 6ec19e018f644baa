#include "pelmarlib/html/CPPToolTip.h"

#include <algorithm>
#include <map>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/html/CPPHtmlDrawer.h"
#include "platform/win/msg/Messages.h"

namespace {

constexpr UINT_PTR kShowTimer = 256;
constexpr UINT_PTR kHideTimer = 257;
constexpr DWORD kDelayAutoPop = 2;
constexpr DWORD kDelayInitial = 3;
constexpr const char16_t* kClassName = u"CPPToolTip";

// Messages after which no tip stays: presses of any button and keys.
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
    static std::vector<CPPToolTip*> tips;
    return tips;
}

platform::PumpFilter g_pNextFilter = nullptr;

bool OnPumped(MSG* pMsg) {
    if (pMsg != nullptr && EndsTips(pMsg->message)) {
        const std::vector<CPPToolTip*> tips = ShownHelpTips();
        for (CPPToolTip* pTip : tips) {
            pTip->HideTooltip();
        }
    }
    return g_pNextFilter != nullptr && g_pNextFilter(pMsg);
}

void WatchHelpTip(CPPToolTip* pTip) {
    auto& tips = ShownHelpTips();
    if (std::find(tips.begin(), tips.end(), pTip) == tips.end()) {
        tips.push_back(pTip);
    }
    if (platform::GetPumpFilter() != &OnPumped) {
        g_pNextFilter = platform::GetPumpFilter();
        platform::SetPumpFilter(&OnPumped);
    }
}

void UnwatchHelpTip(CPPToolTip* pTip) {
    auto& tips = ShownHelpTips();
    tips.erase(std::remove(tips.begin(), tips.end(), pTip), tips.end());
    if (tips.empty() && platform::GetPumpFilter() == &OnPumped) {
        platform::SetPumpFilter(g_pNextFilter);
        g_pNextFilter = nullptr;
    }
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

struct CPPToolTip::Impl {
    struct Tool {
        RECT rect{};
        CString sText;
        DWORD dwID = 0;
    };
    enum class Type { Tool, Help };

    explicit Impl(CPPToolTip& tip) : self(tip) {}

    CPPToolTip& self;
    HWND hParent = nullptr;
    int nMaxWidth = 0;
    // Margins between the edge and the text: the balloon's or the plain set.
    int nMarginX = 6;
    int nMarginY = 6;
    UINT nInitial = 500;
    UINT nAutoPop = 50000;

    std::map<HWND, std::vector<Tool>> tools;

    bool bShown = false;
    Type shownType = Type::Tool;
    CString sShown;
    // Draws the tip's HTML; the size of what it measured, without the drawer's extra pixel.
    CPPHtmlDrawer drawer;
    SIZE content{};

    // The tool whose tip was shown last; moving inside it does not bring the tip back.
    bool bDisplayed = false;
    HWND hDisplayed = nullptr;
    RECT rcDisplayed{};
    // The tool waiting for the show timer.
    HWND hNext = nullptr;
    Tool next;
    POINT ptLast{-100000, -100000};

    HWND Hwnd() const { return self.m_hWnd; }

    // The tool of the window at a client point: a lone whole-window tool matches anywhere.
    const Tool* FindTool(HWND hWnd, POINT client) const {
        const auto it = tools.find(hWnd);
        if (it == tools.end() || it->second.empty()) {
            return nullptr;
        }
        const std::vector<Tool>& list = it->second;
        if (list.size() == 1 && ::IsRectEmpty(&list.front().rect)) {
            return &list.front();
        }
        for (const Tool& t : list) {
            if (::PtInRect(&t.rect, client)) {
                return &t;
            }
        }
        return nullptr;
    }

    // The tool under a screen point, from the window the message went to up through its parents, so
    // the parts of a composite control show the control's tip.
    const Tool* ToolAt(HWND hWnd, POINT screen, HWND& hTool) const {
        for (HWND h = hWnd; h != nullptr && ::IsWindow(h); h = ::GetParent(h)) {
            if (tools.count(h) == 0) {
                continue;
            }
            POINT client = screen;
            ::ScreenToClient(h, &client);
            hTool = h;
            return FindTool(h, client);
        }
        return nullptr;
    }

    void ForgetDisplayed() {
        bDisplayed = false;
        hDisplayed = nullptr;
        rcDisplayed = RECT{};
    }

    void Hide() {
        if (Hwnd() == nullptr) {
            return;
        }
        ::KillTimer(Hwnd(), kShowTimer);
        ::KillTimer(Hwnd(), kHideTimer);
        if (!bShown) {
            return;
        }
        bShown = false;
        sShown.Empty();
        if (shownType == Type::Help) {
            UnwatchHelpTip(&self);
        }
        shownType = Type::Tool;
        ::ShowWindow(Hwnd(), SW_HIDE);
    }

    // The window's rectangle for a tip of the size at the point: above and to the right of it,
    // below or to the left where the work area ends, and inside the work area in any case.
    static RECT Place(POINT pt, int cx, int cy) {
        const RECT work = GetNearestMonitorRect(RECT{pt.x, pt.y, pt.x + 1, pt.y + 1});
        RECT r{pt.x, pt.y - cy, pt.x + cx, pt.y};
        if (r.top < work.top) {
            r.top = pt.y;
            r.bottom = pt.y + cy;
        }
        if (r.right > work.right) {
            r.left = pt.x - cx;
            r.right = pt.x;
        }
        return PutRectToRect(r, work, FALSE);
    }

    void Show(const CString& sText, POINT pt, Type type) {
        Hide();
        if (sText.IsEmpty() || Hwnd() == nullptr) {
            return;
        }
        {
            HDC dc = ::GetDC(Hwnd());
            drawer.SetMaxWidth(nMaxWidth);
            SIZE size{};
            drawer.PrepareOutput(dc, sText.GetString(), &size);
            content = SIZE{std::max<LONG>(size.cx - 1, 0), std::max<LONG>(size.cy - 1, 0)};
            ::ReleaseDC(Hwnd(), dc);
        }
        const RECT r = Place(pt, content.cx + 2 * nMarginX, content.cy + 2 * nMarginY);
        sShown = sText;
        bShown = true;
        shownType = type;
        if (type == Type::Help) {
            WatchHelpTip(&self);
        } else if (nAutoPop != 0) {
            ::SetTimer(Hwnd(), kHideTimer, nAutoPop, nullptr);
        }
        ::SetWindowPos(Hwnd(), HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOACTIVATE | SWP_SHOWWINDOW);
        ::InvalidateRect(Hwnd(), nullptr, TRUE);
        ::UpdateWindow(Hwnd());
    }

    void Paint(HDC dc) {
        RECT rc{};
        ::GetClientRect(Hwnd(), &rc);
        ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_INFOBK));
        ::FrameRect(dc, &rc, ::GetSysColorBrush(COLOR_INFOTEXT));
        if (bShown) {
            const RECT text{nMarginX, nMarginY, nMarginX + content.cx + 1, nMarginY + content.cy + 1};
            drawer.DrawPreparedOutput(dc, &text);
        }
    }

    void MouseMoved(HWND hWnd, POINT screen) {
        if (bShown && shownType == Type::Help) {
            return;
        }
        if (screen.x == ptLast.x && screen.y == ptLast.y) {
            return;
        }
        ptLast = screen;
        HWND hTool = nullptr;
        const Tool* pTool = ToolAt(hWnd, screen, hTool);
        if (pTool == nullptr) {
            ForgetDisplayed();
            Hide();
            return;
        }
        if (bDisplayed && hTool == hDisplayed && SameRect(pTool->rect, rcDisplayed)) {
            Hide();
            return;
        }
        Hide();
        hNext = hTool;
        next = *pTool;
        if (nInitial == 0) {
            ShowNext();
        } else {
            ::SetTimer(Hwnd(), kShowTimer, nInitial, nullptr);
        }
    }

    void ShowNext() {
        ::KillTimer(Hwnd(), kShowTimer);
        POINT now{};
        ::GetCursorPos(&now);
        if (now.x != ptLast.x || now.y != ptLast.y || !::IsWindow(hNext)) {
            Hide();
            return;
        }
        bDisplayed = true;
        hDisplayed = hNext;
        rcDisplayed = next.rect;
        Show(next.sText, ptLast, Type::Tool);
    }

    void ToolsGone(HWND hWnd) {
        if (hNext == hWnd) {
            ::KillTimer(Hwnd(), kShowTimer);
            hNext = nullptr;
        }
        if (bDisplayed && hDisplayed == hWnd) {
            ForgetDisplayed();
            if (shownType == Type::Tool) {
                Hide();
            }
        }
    }
};

CPPToolTip::CPPToolTip() : m_pImpl(new Impl(*this)) {
    PelmarRegisterWndClass(kClassName, CS_SAVEBITS);
}

CPPToolTip::~CPPToolTip() {
    UnwatchHelpTip(this);
    if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
        DestroyWindow();
    }
    delete m_pImpl;
}

BOOL CPPToolTip::Create(CWnd* pParentWnd, BOOL bBalloon) {
    if (pParentWnd == nullptr || pParentWnd->GetSafeHwnd() == nullptr) {
        return FALSE;
    }
    PelmarRegisterWndClass(kClassName, CS_SAVEBITS);
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClassName, u"", WS_POPUP, 0, 0, 0, 0,
                  pParentWnd->GetSafeHwnd(), nullptr)) {
        return FALSE;
    }
    m_pImpl->hParent = pParentWnd->GetSafeHwnd();
    m_pImpl->nMarginX = bBalloon ? 6 : 3;
    m_pImpl->nMarginY = bBalloon ? 6 : 1;
    return TRUE;
}

void CPPToolTip::ShowHelpTooltip(POINT* pt, LPCWSTR pszText, HICON) {
    POINT at{};
    if (pt != nullptr) {
        at = *pt;
    } else {
        GetCursorPos(&at);
    }
    m_pImpl->ptLast = at;
    m_pImpl->Show(CString(pszText), at, Impl::Type::Help);
}

void CPPToolTip::ShowHelpTooltip(CWnd* pWnd, LPCWSTR pszText, HICON hIcon) {
    if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr) {
        return;
    }
    RECT r{};
    ::GetWindowRect(pWnd->GetSafeHwnd(), &r);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ShowHelpTooltip(&centre, pszText, hIcon);
}

void CPPToolTip::HideTooltip() {
    m_pImpl->Hide();
}

void CPPToolTip::SetMaxTipWidth(int nWidth) {
    m_pImpl->nMaxWidth = std::max(0, nWidth);
}

int CPPToolTip::GetMaxTipWidth() const {
    return m_pImpl->nMaxWidth;
}

void CPPToolTip::AddTool(CWnd* pWnd, LPCWSTR pszText, const RECT* pRect, DWORD dwID) {
    Impl::Tool tool;
    if (pRect != nullptr) {
        tool.rect = *pRect;
    }
    tool.sText = pszText;
    tool.dwID = dwID;
    std::vector<Impl::Tool>& list = m_pImpl->tools[pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr];
    for (Impl::Tool& t : list) {
        if (SameRect(t.rect, tool.rect)) {
            t = tool;
            return;
        }
    }
    list.push_back(tool);
}

CString CPPToolTip::GetToolText(CWnd* pWnd) const {
    const auto it = m_pImpl->tools.find(pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr);
    if (it != m_pImpl->tools.end()) {
        for (const Impl::Tool& t : it->second) {
            if (::IsRectEmpty(&t.rect)) {
                return t.sText;
            }
        }
    }
    return CString();
}

void CPPToolTip::RemoveTool(CWnd* pWnd) {
    const HWND h = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
    m_pImpl->tools.erase(h);
    m_pImpl->ToolsGone(h);
}

void CPPToolTip::RemoveTool(CWnd* pWnd, const RECT* pRect) {
    if (pRect == nullptr) {
        RemoveTool(pWnd);
        return;
    }
    const HWND h = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
    auto it = m_pImpl->tools.find(h);
    if (it == m_pImpl->tools.end()) {
        return;
    }
    auto& list = it->second;
    const auto at =
        std::find_if(list.begin(), list.end(), [&](const Impl::Tool& t) { return SameRect(t.rect, *pRect); });
    if (at == list.end()) {
        return;
    }
    if (m_pImpl->bDisplayed && m_pImpl->hDisplayed == h && SameRect(m_pImpl->rcDisplayed, *pRect)) {
        m_pImpl->ToolsGone(h);
    }
    list.erase(at);
    if (list.empty()) {
        m_pImpl->tools.erase(it);
        m_pImpl->ToolsGone(h);
    }
}

void CPPToolTip::DelTool(CWnd* pWnd, DWORD dwID) {
    const HWND h = pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
    const auto it = m_pImpl->tools.find(h);
    if (it == m_pImpl->tools.end()) {
        return;
    }
    for (const Impl::Tool& t : it->second) {
        if (t.dwID == dwID) {
            const RECT r = t.rect;
            RemoveTool(pWnd, &r);
            return;
        }
    }
}

BOOL CPPToolTip::RelayEvent(MSG* pMsg) {
    if (pMsg == nullptr || m_hWnd == nullptr || m_pImpl->hParent == nullptr) {
        return FALSE;
    }
    if (EndsTips(pMsg->message)) {
        m_pImpl->Hide();
        return FALSE;
    }
    switch (pMsg->message) {
    case WM_MOUSEMOVE: {
        POINT screen{GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)};
        if (pMsg->hwnd != nullptr) {
            ::ClientToScreen(pMsg->hwnd, &screen);
        }
        m_pImpl->MouseMoved(pMsg->hwnd, screen);
        break;
    }
    case WM_MOUSELEAVE:
    case WM_NCMOUSEMOVE:
        if (!(m_pImpl->bShown && m_pImpl->shownType == Impl::Type::Help)) {
            m_pImpl->ptLast = POINT{-100000, -100000};
            m_pImpl->ForgetDisplayed();
            m_pImpl->Hide();
        }
        break;
    default:
        break;
    }
    return FALSE;
}

BOOL CPPToolTip::PreTranslateMessage(MSG* pMsg) {
    RelayEvent(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

void CPPToolTip::SetDelayTime(DWORD dwKind, DWORD dwMs) {
    if (dwKind == kDelayAutoPop) {
        m_pImpl->nAutoPop = dwMs;
    } else if (dwKind == kDelayInitial) {
        m_pImpl->nInitial = dwMs;
    }
}

DWORD CPPToolTip::GetDelayTime(DWORD dwKind) const {
    if (dwKind == kDelayAutoPop) {
        return m_pImpl->nAutoPop;
    }
    return dwKind == kDelayInitial ? m_pImpl->nInitial : 0;
}

CString CPPToolTip::GetShownText() const {
    return m_pImpl->sShown;
}

BOOL CPPToolTip::IsShown() const {
    return m_pImpl->bShown ? TRUE : FALSE;
}

LRESULT CPPToolTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        m_pImpl->Paint(dc);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kShowTimer) {
            m_pImpl->ShowNext();
            return 0;
        }
        if (wParam == kHideTimer) {
            m_pImpl->Hide();
            return 0;
        }
        break;
    case WM_ACTIVATEAPP:
        if (wParam == FALSE) {
            m_pImpl->Hide();
        }
        break;
    case WM_DESTROY:
        m_pImpl->Hide();
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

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
    CString sOut = sTitle + u"<br><hr color=blue><br>";
    if (bHeader) {
        const LPCWSTR pszHeader = u"Во время выполнения программы произошла ошибка:";
        sOut += g_pThisAPP != nullptr
                    ? CString(g_pThisAPP->TranslateString(pszHeader, u"PrepareToolTipText", TRUE))
                    : CString(pszHeader);
        sOut += u"\n\n<center><b>";
    }
    sOut += sRest;
    sOut += u"</b></center><br><br>";
    return sOut;
}
