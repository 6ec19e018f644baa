/*
 * Implements the status bar as a row of parts, each with a right edge, a text and a drawing kind.
 * Messages change the parts and invalidate; Paint and the rectangle queries both go through
 * PartRect, so what is drawn and what is reported agree. There is at least one part at any time,
 * and the text of part 0 is also kept as the window text.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlPaint.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/StatusStyles.h"

namespace platform::controls {
namespace {

// Text messages carry the part index in the low byte of wParam, which can address exactly parts 0
// to 255.
constexpr size_t kMaxParts = 256;

struct StatusPart {
    int right = -1;
    std::u16string text;
    // Bits 8 to 15 of the SB_SETTEXT wParam, kept in place so they compare directly with the SBT_
    // constants.
    UINT kind = 0;
};

struct StatusState {
    // Starts with one part that fills the bar; SB_SETPARTS refuses a count of zero, so parts[0] is
    // always there for WM_SETTEXT.
    std::vector<StatusPart> parts{StatusPart{}};
    HFONT font = nullptr;
};

StateTable<StatusState>& States() {
    static StateTable<StatusState> t;
    return t;
}

// A part runs from its left neighbour's edge to its own, clipped to the client. With edges 100,
// 200, -1 in a client 300 wide, the parts span 0..100, 100..200 and 200..300. The index must be
// below parts.size().
RECT PartRect(HWND h, const StatusState& s, size_t i) {
    RECT client{};
    GetClientRect(h, &client);
    RECT r = client;
    r.left = i == 0 ? client.left : std::max<LONG>(client.left, s.parts[i - 1].right);
    r.right = s.parts[i].right < 0 ? client.right : std::min<LONG>(client.right, s.parts[i].right);
    // A neighbour with edge -1 already took the rest of the bar, so this part starts at the
    // client's right side and ends up with no width.
    if (i > 0 && s.parts[i - 1].right < 0)
        r.left = client.right;
    // A left edge beyond the client would give a negative width: edges 400 and 500 in a client 300
    // wide make part 1 empty at 400.
    r.right = std::max(r.right, r.left);
    return r;
}

void Paint(HWND h, const StatusState& s, HDC dc) {
    RECT client{};
    GetClientRect(h, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (size_t i = 0; i < s.parts.size(); ++i) {
        RECT r = PartRect(h, s, i);
        if ((s.parts[i].kind & SBT_NOBORDERS) == 0)
            DrawEdge(dc, &r, (s.parts[i].kind & SBT_POPOUT) != 0 ? BDR_RAISEDINNER : BDR_SUNKENOUTER,
                     BF_RECT);
        RECT text = r;
        // Keeps the text clear of the border drawn around r.
        InflateRect(&text, -3, -1);
        DrawTextW(dc, s.parts[i].text.c_str(), static_cast<int>(s.parts[i].text.size()), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    SelectObject(dc, old);
}

// Packs the length, without terminator, into the low word and the kind into the high word: "Ready"
// with SBT_POPOUT gives 0x02000005.
LRESULT TextAnswer(const StatusPart& part) {
    return MAKELONG(static_cast<WORD>(part.text.size()), static_cast<WORD>(part.kind));
}

} // namespace

LRESULT CALLBACK StatusBarWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto sp = States().Get(h);
    if (!sp) {
        if (msg != WM_NCCREATE)
            return DefWindowProc(h, msg, wParam, lParam);
        sp = States().Create(h);
    }
    StatusState& s = *sp;
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, s, dc); });
        return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam) != 0)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_SETTEXT:
        s.parts[0].text = lParam != 0 ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
        InvalidateRect(h, nullptr, TRUE);
        return DefWindowProc(h, msg, wParam, lParam);
    case SB_SETPARTS: {
        const auto* edges = reinterpret_cast<const int*>(lParam);
        const size_t n = static_cast<size_t>(wParam);
        if (edges == nullptr || n == 0 || n > kMaxParts)
            return FALSE;
        // Parts that survive keep their text and kind; surplus ones at the end are dropped and new
        // ones start empty.
        s.parts.resize(n);
        for (size_t i = 0; i < n; ++i)
            s.parts[i].right = edges[i];
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETPARTS: {
        auto* edges = reinterpret_cast<int*>(lParam);
        // Copies no more edges than the caller has room for, yet the return value is the full
        // count, so a null array serves to ask for it.
        const size_t n = std::min(static_cast<size_t>(wParam), s.parts.size());
        for (size_t i = 0; edges != nullptr && i < n; ++i)
            edges[i] = s.parts[i].right;
        return static_cast<LRESULT>(s.parts.size());
    }
    case SB_SETTEXTW: {
        // A wParam of 0x0203 means part 3 with kind 0x0200, SBT_POPOUT.
        const size_t i = wParam & 0xFF;
        if (i >= s.parts.size())
            return FALSE;
        s.parts[i].text = lParam != 0 ? std::u16string(reinterpret_cast<LPCWSTR>(lParam)) : std::u16string();
        s.parts[i].kind = static_cast<UINT>(wParam & 0xFF00);
        // Keeps the window text equal to part 0. Calling DefWindowProc directly avoids a second
        // pass through the WM_SETTEXT case above.
        if (i == 0)
            DefWindowProc(h, WM_SETTEXT, 0, lParam);
        RECT r = PartRect(h, s, i);
        InvalidateRect(h, &r, TRUE);
        return TRUE;
    }
    case SB_GETTEXTW: {
        const size_t i = wParam & 0xFF;
        if (i >= s.parts.size())
            return 0;
        // The message carries no buffer size: the caller must provide the length from
        // SB_GETTEXTLENGTH plus one character for the terminator.
        if (auto* out = reinterpret_cast<LPWSTR>(lParam)) {
            std::copy(s.parts[i].text.begin(), s.parts[i].text.end(), out);
            out[s.parts[i].text.size()] = u'\0';
        }
        return TextAnswer(s.parts[i]);
    }
    case SB_GETTEXTLENGTHW: {
        const size_t i = wParam & 0xFF;
        return i < s.parts.size() ? TextAnswer(s.parts[i]) : 0;
    }
    case SB_GETRECT: {
        const size_t i = static_cast<size_t>(wParam);
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (out == nullptr || i >= s.parts.size())
            return FALSE;
        *out = PartRect(h, s, i);
        return TRUE;
    }
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
