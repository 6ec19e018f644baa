#include "platform/win/controls/RichEdit.h"

#include <algorithm>
#include <string>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/Edit.h"

namespace platform::controls {
namespace {

struct RichState {
    DWORD eventMask = ENM_NONE;
};

StateTable<RichState>& States() {
    static StateTable<RichState> t;
    return t;
}

std::u16string Text(HWND h) {
    const int n = GetWindowTextLength(h);
    std::u16string s(static_cast<size_t>(n) + 1, u'\0');
    const int got = GetWindowText(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(std::max(got, 0)));
    return s;
}

// A character range of the text, -1 as the end standing for the end of the text.
std::u16string Range(HWND h, LONG from, LONG to) {
    const std::u16string text = Text(h);
    const LONG n = static_cast<LONG>(text.size());
    if (to < 0 || to > n) {
        to = n;
    }
    from = std::clamp<LONG>(from, 0, to);
    return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

LRESULT CopyOut(const std::u16string& s, LPTSTR out) {
    if (out == nullptr) {
        return 0;
    }
    std::copy(s.begin(), s.end(), out);
    out[s.size()] = u'\0';
    return static_cast<LRESULT>(s.size());
}

} // namespace

LRESULT CALLBACK RichEditWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto sp = States().Get(h);
    if (!sp && msg == WM_NCCREATE) {
        sp = States().Create(h);
    }
    if (!sp) {
        return EditWndProc(h, msg, wParam, lParam);
    }
    RichState& s = *sp;
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        return EditWndProc(h, msg, wParam, lParam);
    case EM_EXGETSEL: {
        DWORD from = 0;
        DWORD to = 0;
        EditWndProc(h, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        if (auto* cr = reinterpret_cast<CHARRANGE*>(lParam)) {
            cr->cpMin = static_cast<LONG>(from);
            cr->cpMax = static_cast<LONG>(to);
        }
        return 0;
    }
    case EM_EXSETSEL: {
        const auto* cr = reinterpret_cast<const CHARRANGE*>(lParam);
        if (cr == nullptr) {
            return 0;
        }
        EditWndProc(h, EM_SETSEL, static_cast<WPARAM>(cr->cpMin), cr->cpMax);
        DWORD to = 0;
        EditWndProc(h, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&to));
        return static_cast<LRESULT>(to);
    }
    case EM_EXLIMITTEXT:
        return EditWndProc(h, EM_SETLIMITTEXT, static_cast<WPARAM>(lParam), 0);
    case EM_EXLINEFROMCHAR:
        return EditWndProc(h, EM_LINEFROMCHAR, static_cast<WPARAM>(lParam), 0);
    case EM_GETSELTEXT: {
        DWORD from = 0;
        DWORD to = 0;
        EditWndProc(h, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        return CopyOut(Range(h, static_cast<LONG>(from), static_cast<LONG>(to)),
                       reinterpret_cast<LPTSTR>(lParam));
    }
    case EM_GETTEXTRANGE: {
        const auto* tr = reinterpret_cast<const TEXTRANGE*>(lParam);
        if (tr == nullptr) {
            return 0;
        }
        return CopyOut(Range(h, tr->chrg.cpMin, tr->chrg.cpMax), tr->lpstrText);
    }
    case EM_GETTEXTLENGTHEX:
        return static_cast<LRESULT>(Text(h).size());
    case EM_SETEVENTMASK: {
        const DWORD old = s.eventMask;
        s.eventMask = static_cast<DWORD>(lParam);
        return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK:
        return static_cast<LRESULT>(s.eventMask);
    case EM_HIDESELECTION:
        return 0;
    default:
        return EditWndProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
