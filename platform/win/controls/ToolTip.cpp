/*
 * Shows a small text window for the tool under the mouse and takes it away again. A tool is a
 * rectangle in a window, or a whole window, together with its text. Mouse messages handed over
 * with TTM_RELAYEVENT pick the current tool and start the show timer; when it fires, the text is
 * fetched and measured, the window placed and the pop timer started. Tracking tips are instead
 * switched and placed by their owner. The windows that own the tools hear of showing and hiding,
 * and may supply the text, through WM_NOTIFY.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/controls/CommonControls.h"
#include "platform/win/controls/ControlPaint.h"
#include "platform/win/controls/ControlSupport.h"

namespace platform::controls {
namespace {

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr int kPadding = 3;

// hwnd and id together name a tool. With TTF_IDISHWND in flags, id holds a window handle and rect
// plays no part in finding the tool under the mouse. While callback is set, text stays empty and
// the wording is asked for at each showing.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    bool callback = false;
    std::u16string text;
    LPARAM lParam = 0;
};

// current is an index into tools, or -1 for none, so removing a tool has to adjust it. showing is
// the text last fetched for display, which painting uses without asking the tool again. A maxWidth
// of zero or less means a single line.
struct TipState {
    std::vector<Tool> tools;
    bool active = true;
    int current = -1; // the tool the mouse is over
    bool shown = false;
    bool tracking = false;
    POINT trackAt{};
    int maxWidth = -1;
    UINT initial = 500;
    UINT autopop = 5000;
    HFONT font = nullptr;
    std::u16string showing;
};

StateTable<TipState>& States() {
    static StateTable<TipState> t;
    return t;
}

bool Same(const Tool& t, const TOOLINFO& ti) {
    return t.hwnd == ti.hwnd && t.id == ti.uId;
}

int Find(const TipState& s, const TOOLINFO* ti) {
    if (ti == nullptr) {
        return -1;
    }
    for (size_t i = 0; i < s.tools.size(); ++i) {
        if (Same(s.tools[i], *ti)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The callback marker is not a readable pointer, so it is sorted out before lpszText is read. A
// resource number is loaded from hinst, at most 511 characters; if that fails, the zeroed buffer
// leaves the text empty.
void SetText(Tool& t, const TOOLINFO& ti) {
    t.hinst = ti.hinst;
    t.callback = ti.lpszText == LPSTR_TEXTCALLBACK;
    t.text.clear();
    if (t.callback || ti.lpszText == nullptr) {
        return;
    }
    if (IS_INTRESOURCE(ti.lpszText)) {
        TCHAR buffer[512] = {};
        LoadString(ti.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(ti.lpszText)), buffer, 512);
        t.text = buffer;
    } else {
        t.text = ti.lpszText;
    }
}

// The tool's text, asked of its window when it gives it on demand.
std::u16string TextOf(HWND h, Tool& t) {
    if (!t.callback) {
        return t.text;
    }
    NMTTDISPINFO di{};
    di.hdr.hwndFrom = h;
    di.hdr.idFrom = t.id;
    di.hdr.code = TTN_GETDISPINFO;
    di.hinst = t.hinst;
    di.uFlags = t.flags;
    di.lParam = t.lParam;
    if (t.hwnd != nullptr) {
        SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&di));
    }
    std::u16string text;
    // The owner may answer with a string, a resource number or the text in szText. With no pointer
    // given szText counts, and its last place is set to zero so that reading stops within its 80
    // characters.
    if (di.lpszText != nullptr && di.lpszText != LPSTR_TEXTCALLBACK) {
        if (IS_INTRESOURCE(di.lpszText)) {
            TCHAR buffer[512] = {};
            LoadString(di.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(di.lpszText)), buffer, 512);
            text = buffer;
        } else {
            text = di.lpszText;
        }
    } else {
        di.szText[79] = u'\0';
        text = di.szText;
    }
    if ((di.uFlags & TTF_DI_SETITEM) != 0) {
        t.text = text;
        t.callback = false;
    }
    return text;
}

void Notify(HWND h, const Tool& t, UINT code) {
    NMHDR nm{h, t.id, code};
    if (t.hwnd != nullptr && IsWindow(t.hwnd)) {
        SendMessage(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&nm));
    }
}

// Measuring in Show and drawing in Paint both take their flags from here; if they differed, the
// text could wrap otherwise than the window was sized for.
UINT TextFlags(HWND h, const TipState& s) {
    UINT flags = DT_EXPANDTABS | ((StyleOf(h) & TTS_NOPREFIX) != 0 ? DT_NOPREFIX : 0);
    return flags | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
}

// Kills the timers even when nothing is shown, which cancels a tip still waiting to appear.
// TTN_POP goes to the tool in current, so callers change current or erase the tool only after this
// call.
void Hide(HWND h, TipState& s) {
    KillTimer(h, kShowTimer);
    KillTimer(h, kPopTimer);
    if (!s.shown) {
        return;
    }
    // Cleared before the window is hidden and the owner told, so a nested Hide from either call
    // returns early and sends no second TTN_POP.
    s.shown = false;
    ShowWindow(h, SW_HIDE);
    if (s.current >= 0 && s.current < static_cast<int>(s.tools.size())) {
        Notify(h, s.tools[static_cast<size_t>(s.current)], TTN_POP);
    }
}

void Show(HWND h, TipState& s, int index, POINT at) {
    if (index < 0 || index >= static_cast<int>(s.tools.size())) {
        return;
    }
    s.current = index;
    Tool& t = s.tools[static_cast<size_t>(index)];
    s.showing = TextOf(h, t);
    if (s.showing.empty() || !IsWindow(h)) {
        return;
    }
    HDC dc = GetDC(h);
    HFONT old = SelectObject(dc, ControlFont(s.font));
    RECT r{0, 0, s.maxWidth > 0 ? s.maxWidth : 0, 0};
    DrawText(dc, s.showing.c_str(), static_cast<int>(s.showing.size()), &r, TextFlags(h, s) | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    // Adds the padding and a one-pixel frame left and right: text 100 wide and 16 high gives a
    // window of 108 by 22, and Paint's insets of 4 and 3 leave 100 by 16 again.
    const int width = r.right - r.left + 2 * kPadding + 2;
    const int height = r.bottom - r.top + 2 * kPadding;
    Notify(h, t, TTN_SHOW);
    if (!IsWindow(h)) {
        return;
    }
    s.shown = true;
    SetWindowPos(h, HWND_TOPMOST, at.x, at.y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(h, nullptr, TRUE);
    if (!s.tracking) {
        SetTimer(h, kPopTimer, s.autopop, nullptr);
    }
}

// The tool under a point of the window's client area; -1 for none.
int ToolAt(const TipState& s, HWND hwnd, POINT pt) {
    // Tools are tried in the order they were added, so the first match wins where rectangles
    // overlap. Tracking tools are passed over because the mouse doesn't bring them up.
    for (size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& t = s.tools[i];
        if ((t.flags & TTF_TRACK) != 0) {
            continue;
        }
        if ((t.flags & TTF_IDISHWND) != 0) {
            if (reinterpret_cast<HWND>(t.id) == hwnd) {
                return static_cast<int>(i);
            }
        } else if (t.hwnd == hwnd && PtInRect(&t.rect, pt)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Relay(HWND h, TipState& s, const MSG& m) {
    if (!s.active || s.tracking) {
        return;
    }
    switch (m.message) {
    case WM_MOUSEMOVE: {
        const POINT pt{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        const int at = ToolAt(s, m.hwnd, pt);
        // Over the same tool without a tip the code goes on and sets the timer again, so the tip
        // appears only once the mouse has rested for the initial delay: with 500 ms, moves at 0
        // and 300 bring it at about 800.
        if (at == s.current && (s.shown || at < 0)) {
            return;
        }
        if (at != s.current) {
            Hide(h, s);
            s.current = at;
        }
        if (at >= 0) {
            SetTimer(h, kShowTimer, s.initial, nullptr);
        }
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCMOUSEMOVE:
    case WM_MOUSELEAVE:
        // A click takes the tip down but leaves current, so the next move over that tool starts
        // the delay anew. Moving onto the frame or leaving the window also forgets the tool.
        Hide(h, s);
        if (m.message != WM_NCMOUSEMOVE && m.message != WM_MOUSELEAVE) {
            return;
        }
        s.current = -1;
        return;
    default:
        return;
    }
}

void Paint(HWND h, const TipState& s, HDC dc) {
    RECT rc{};
    GetClientRect(h, &rc);
    FillRect(dc, &rc, GetSysColorBrush(COLOR_INFOBK));
    FrameRect(dc, &rc, GetSysColorBrush(COLOR_INFOTEXT));
    SelectObject(dc, ControlFont(s.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    RECT tr = rc;
    InflateRect(&tr, -kPadding - 1, -kPadding);
    tr.left = rc.left + kPadding + 1;
    DrawText(dc, s.showing.c_str(), static_cast<int>(s.showing.size()), &tr, TextFlags(h, s));
}

// The pair of hwnd and id has to be unique, as Find stops at the first match; a second tool with
// the same pair is refused with FALSE.
LRESULT AddTool(TipState& s, const TOOLINFO* ti) {
    if (ti == nullptr || Find(s, ti) >= 0) {
        return FALSE;
    }
    Tool t;
    t.flags = ti->uFlags;
    t.hwnd = ti->hwnd;
    t.id = ti->uId;
    t.rect = ti->rect;
    t.lParam = ti->lParam;
    SetText(t, *ti);
    s.tools.push_back(t);
    return TRUE;
}

} // namespace

LRESULT CALLBACK ToolTipWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto sp = States().Get(h);
    if (!sp) {
        if (msg != WM_NCCREATE) {
            return DefWindowProc(h, msg, wParam, lParam);
        }
        sp = States().Create(h);
    }
    TipState& s = *sp;
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, s, dc); });
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_TIMER:
        if (wParam == kShowTimer) {
            KillTimer(h, kShowTimer);
            POINT at{};
            GetCursorPos(&at);
            Show(h, s, s.current, POINT{at.x, at.y + 20});
        } else if (wParam == kPopTimer) {
            Hide(h, s);
        }
        return 0;
    case TTM_ACTIVATE:
        s.active = wParam != 0;
        if (!s.active) {
            Hide(h, s);
        }
        return 0;
    case TTM_SETDELAYTIME: {
        // The low word is read as signed, and a negative value restores the default.
        // TTDT_AUTOMATIC sets both times, the pop time ten times the initial one, so 300 gives 300
        // and 3000.
        const int ms = static_cast<short>(LOWORD(lParam));
        if (wParam == TTDT_INITIAL || wParam == TTDT_AUTOMATIC) {
            s.initial = ms < 0 ? 500u : static_cast<UINT>(ms);
        }
        if (wParam == TTDT_AUTOPOP || wParam == TTDT_AUTOMATIC) {
            s.autopop = ms < 0 ? 5000u : static_cast<UINT>(wParam == TTDT_AUTOMATIC ? ms * 10 : ms);
        }
        return 0;
    }
    case TTM_ADDTOOL:
        return AddTool(s, reinterpret_cast<const TOOLINFO*>(lParam));
    case TTM_DELTOOL: {
        const int i = Find(s, reinterpret_cast<const TOOLINFO*>(lParam));
        if (i >= 0) {
            // Hide comes first, while the tool is still in the list to receive TTN_POP. Removing
            // an earlier tool shifts the rest down: with current 3, deleting index 1 makes it 2.
            if (i == s.current) {
                Hide(h, s);
                s.current = -1;
            } else if (i < s.current) {
                --s.current;
            }
            s.tools.erase(s.tools.begin() + i);
        }
        return 0;
    }
    case TTM_NEWTOOLRECT:
    case TTM_SETTOOLINFO:
    case TTM_UPDATETIPTEXT: {
        const auto* ti = reinterpret_cast<const TOOLINFO*>(lParam);
        const int i = Find(s, ti);
        if (i < 0) {
            return 0;
        }
        Tool& t = s.tools[static_cast<size_t>(i)];
        if (msg != TTM_UPDATETIPTEXT) {
            t.rect = ti->rect;
        }
        if (msg == TTM_SETTOOLINFO) {
            t.flags = ti->uFlags;
            t.lParam = ti->lParam;
        }
        if (msg != TTM_NEWTOOLRECT) {
            SetText(t, *ti);
            // A visible tip is shown anew at its present corner, because a different text needs a
            // different window size.
            if (s.shown && i == s.current) {
                RECT wr{};
                GetWindowRect(h, &wr);
                Show(h, s, i, POINT{wr.left, wr.top});
            }
        }
        return 0;
    }
    case TTM_GETTOOLINFO:
    case TTM_GETTEXT: {
        auto* ti = reinterpret_cast<TOOLINFO*>(lParam);
        const int i = Find(s, ti);
        if (i < 0) {
            return FALSE;
        }
        const Tool& t = s.tools[static_cast<size_t>(i)];
        if (msg == TTM_GETTOOLINFO) {
            ti->uFlags = t.flags;
            ti->rect = t.rect;
            ti->hinst = t.hinst;
            ti->lParam = t.lParam;
            if (t.callback) {
                ti->lpszText = LPSTR_TEXTCALLBACK;
                return TRUE;
            }
        }
        if (ti->lpszText != nullptr && ti->lpszText != LPSTR_TEXTCALLBACK && !IS_INTRESOURCE(ti->lpszText)) {
            // Counts the terminator too, so 80 places hold 79 characters. TTM_GETTEXT gives the
            // size of its buffer in wParam; for TTM_GETTOOLINFO 80 is taken.
            const size_t room = msg == TTM_GETTEXT && wParam != 0 ? static_cast<size_t>(wParam) : 80;
            const size_t n = std::min(t.text.size(), room - 1);
            std::copy(t.text.begin(), t.text.begin() + static_cast<std::ptrdiff_t>(n), ti->lpszText);
            ti->lpszText[n] = u'\0';
        }
        return TRUE;
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(s.tools.size());
    case TTM_RELAYEVENT:
        if (const auto* m = reinterpret_cast<const MSG*>(lParam)) {
            Relay(h, s, *m);
        }
        return 0;
    case TTM_TRACKACTIVATE: {
        const int i = Find(s, reinterpret_cast<const TOOLINFO*>(lParam));
        // tracking is set before Show so that no pop timer is started. An unknown tool ends
        // tracking just as a zero wParam does.
        if (wParam != 0 && i >= 0) {
            s.tracking = true;
            Show(h, s, i, s.trackAt);
        } else {
            Hide(h, s);
            s.tracking = false;
        }
        return 0;
    }
    case TTM_TRACKPOSITION:
        s.trackAt = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (s.tracking && s.shown) {
            SetWindowPos(h, nullptr, s.trackAt.x, s.trackAt.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case TTM_SETMAXTIPWIDTH: {
        const int old = s.maxWidth;
        s.maxWidth = static_cast<int>(lParam);
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return s.maxWidth;
    case TTM_POP:
        Hide(h, s);
        return 0;
    case TTM_POPUP:
        if (s.current >= 0) {
            POINT at{};
            GetCursorPos(&at);
            Show(h, s, s.current, POINT{at.x, at.y + 20});
        }
        return 0;
    case TTM_UPDATE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
