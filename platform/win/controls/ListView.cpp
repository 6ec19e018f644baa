#include <algorithm>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/gdi/ImageList.h"

namespace platform::controls {
namespace {

struct ListViewState {
    int items = 0;
    COLORREF back = CLR_DEFAULT; // CLR_DEFAULT: the window colour
    COLORREF text = CLR_DEFAULT;
    COLORREF textBack = CLR_DEFAULT;
    DWORD exStyle = 0;
    HFONT font = nullptr;
};

StateTable<ListViewState>& States() {
    static StateTable<ListViewState> t;
    return t;
}

COLORREF Answer(COLORREF c, int sysColor) {
    return c == CLR_DEFAULT ? GetSysColor(sysColor) : c;
}

void NotifyFocus(HWND h, UINT code) {
    NMHDR hdr{};
    hdr.hwndFrom = h;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    hdr.code = code;
    if (HWND parent = GetParent(h))
        SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

void PaintBackground(HWND h, const ListViewState& s, HDC dc) {
    if (s.back == CLR_NONE)
        return;
    RECT rc{};
    GetClientRect(h, &rc);
    HBRUSH brush = CreateSolidBrush(Answer(s.back, COLOR_WINDOW));
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

} // namespace

LRESULT CALLBACK ListViewWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ListViewState> state = States().Get(h);
    if (state == nullptr) {
        if (msg != WM_NCCREATE)
            return DefWindowProc(h, msg, wParam, lParam);
        state = States().Create(h);
    }
    ListViewState& s = *state;
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
        PaintBackground(h, s, reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintMessage(h, msg, wParam, [&](HDC dc) { PaintBackground(h, s, dc); });
        return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam) != 0)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        NotifyFocus(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (GetFocus() != h)
            SetFocus(h);
        return 0;
    case LVM_GETITEMCOUNT:
        return s.items;
    case LVM_SETITEMCOUNT:
        s.items = std::max(0, static_cast<int>(wParam));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_DELETEALLITEMS:
        s.items = 0;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_GETBKCOLOR:
        return s.back == CLR_NONE ? CLR_NONE : Answer(s.back, COLOR_WINDOW);
    case LVM_SETBKCOLOR:
        s.back = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return Answer(s.text, COLOR_WINDOWTEXT);
    case LVM_SETTEXTCOLOR:
        s.text = static_cast<COLORREF>(lParam);
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return s.textBack == CLR_NONE ? CLR_NONE : Answer(s.textBack, COLOR_WINDOW);
    case LVM_SETTEXTBKCOLOR:
        s.textBack = static_cast<COLORREF>(lParam);
        return TRUE;
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return static_cast<LRESULT>(s.exStyle);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // wParam is the mask of the bits to change; 0 changes them all.
        const DWORD old = s.exStyle;
        const DWORD mask = wParam != 0 ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
        s.exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return static_cast<LRESULT>(old);
    }
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
