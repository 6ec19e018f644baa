#include "platform/win/controls/ControlSupport.h"

#include <QImage>

#include "platform/win/WinApi.h"

namespace platform::controls {

bool IsLiveWindow(HWND h) {
    return IsWindow(h) != FALSE;
}

void NotifyParent(HWND h, UINT code) {
    HWND parent = GetParent(h);
    if (parent == nullptr) {
        return;
    }
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

HBRUSH ControlColors(HWND h, UINT msg, HDC dc) {
    const bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
    HWND parent = GetParent(h);
    LRESULT r = 0;
    if (parent != nullptr) {
        r = SendMessage(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h));
    }
    HBRUSH brush = reinterpret_cast<HBRUSH>(r);
    if (brush == nullptr || GetObjectType(brush) != OBJ_BRUSH) {
        brush = reinterpret_cast<HBRUSH>(
            DefWindowProc(h, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
    }
    return brush;
}

HFONT ControlFont(HFONT set) {
    if (set != nullptr && GetObjectType(set) == OBJ_FONT) {
        return set;
    }
    return reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

DWORD StyleOf(HWND h) {
    return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
}

SIZE ImageSize(UINT type, HANDLE image) {
    if (type == IMAGE_ICON || type == IMAGE_CURSOR) {
        if (const QImage* img = gdi::IconImage(reinterpret_cast<HICON>(image), nullptr)) {
            return SIZE{img->width(), img->height()};
        }
    } else if (HBITMAP bmp = reinterpret_cast<HBITMAP>(image);
               type == IMAGE_BITMAP && bmp != nullptr && GetObjectType(bmp) == OBJ_BITMAP) {
        BITMAP bm{};
        if (GetObject(bmp, sizeof bm, &bm) != 0) {
            return SIZE{bm.bmWidth, bm.bmHeight};
        }
    }
    return SIZE{0, 0};
}

void DrawImage(HDC dc, UINT type, HANDLE image, int x, int y) {
    const SIZE size = ImageSize(type, image);
    if (size.cx <= 0 || size.cy <= 0) {
        return;
    }
    if (type == IMAGE_BITMAP) {
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP old = SelectObject(mem, reinterpret_cast<HBITMAP>(image));
        BitBlt(dc, x, y, size.cx, size.cy, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    } else {
        DrawIconEx(dc, x, y, reinterpret_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
    }
}

void ShapeToFrame(HWND h, const RECT& frame, int thickness, const RECT* caption) {
    HRGN shape = CreateRectRgn(frame.left, frame.top, frame.right, frame.bottom);
    HRGN inside = CreateRectRgn(frame.left + thickness, frame.top + thickness, frame.right - thickness,
                                frame.bottom - thickness);
    CombineRgn(shape, shape, inside, RGN_DIFF);
    DeleteObject(inside);
    if (caption != nullptr && !IsRectEmpty(caption)) {
        HRGN text = CreateRectRgn(caption->left, caption->top, caption->right, caption->bottom);
        CombineRgn(shape, shape, text, RGN_OR);
        DeleteObject(text);
    }
    SetWindowRgn(h, shape, TRUE);
}

POINT AlignIn(const RECT& r, SIZE size, int hAlign, int vAlign) {
    auto place = [](LONG lo, LONG hi, LONG extent, int align) {
        return align == 0 ? lo : align == 2 ? hi - extent : lo + (hi - lo - extent) / 2;
    };
    return POINT{place(r.left, r.right, size.cx, hAlign), place(r.top, r.bottom, size.cy, vAlign)};
}

} // namespace platform::controls
