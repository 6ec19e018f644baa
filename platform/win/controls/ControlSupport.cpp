/*
 * Holds the helpers that the controls share: talking to the parent, choosing colours and fonts,
 * keeping and drawing an image, and laying out a column title. The parent is reached with
 * SendMessage, so its handler has finished before the helper goes on. Handles that come from
 * outside are mostly checked by object type, with a system default or an empty result when they do
 * not fit. Drawing goes into a DC that the caller owns, and AlignIn and ImageSize supply the
 * geometry.
 */
#include "platform/win/controls/ControlSupport.h"

#include <algorithm>

#include <QImage>

#include "platform/win/WinApi.h"
#include "platform/win/controls/HeaderStyles.h"
#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/GdiQt.h"
#include "platform/win/gdi/Icon.h"

namespace platform::controls {

// Useful after a sent message, since the receiver's handler may have destroyed the control before
// the call returns.
bool IsLiveWindow(HWND h) {
    return IsWindow(h) != FALSE;
}

// Packs the control id into the low word and the code into the high word: id 5 with code 1 gives
// 0x00010005. Without a parent the notification is dropped.
void NotifyParent(HWND h, UINT code) {
    HWND parent = GetParent(h);
    if (parent == nullptr) {
        return;
    }
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

// Sets the default colours before asking the parent, so whatever the parent sets in the DC
// replaces them. The returned brush belongs to the parent or the system, and the caller must not
// delete it.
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
    // A parent may answer 0 or a plain number such as TRUE; only a real brush is accepted, and
    // otherwise the default procedure supplies one.
    if (brush == nullptr || GetObjectType(brush) != OBJ_BRUSH) {
        brush = reinterpret_cast<HBRUSH>(
            DefWindowProc(h, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
    }
    return brush;
}

// A font that was never set or has since been deleted falls back to the stock GUI font, which
// needs no deletion.
HFONT ControlFont(HFONT set) {
    if (set != nullptr && GetObjectType(set) == OBJ_FONT) {
        return set;
    }
    return reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

DWORD StyleOf(HWND h) {
    return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
}

std::u16string WindowTextOf(HWND h) {
    const int n = GetWindowTextLength(h);
    // One extra place takes the terminator GetWindowText writes. The resize below then cuts to the
    // count really copied: five characters use a buffer of six and leave a string of five.
    std::u16string s(static_cast<size_t>(n) + 1, u'\0');
    const int got = GetWindowText(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(got > 0 ? got : 0));
    return s;
}

// With a DC supplied, BeginPaint is skipped and the window's update region stays untouched.
// WM_PRINTCLIENT passes wParam on unchecked, so its sender must give a DC.
void PaintMessage(HWND h, UINT msg, WPARAM wParam, const std::function<void(HDC)>& paint) {
    if (msg == WM_PRINTCLIENT || wParam != 0) {
        paint(reinterpret_cast<HDC>(wParam));
        return;
    }
    PAINTSTRUCT ps{};
    if (HDC dc = BeginPaint(h, &ps)) {
        paint(dc);
    }
    EndPaint(h, &ps);
}

void SendDrawItem(HWND h, HDC dc, const RECT& rc, UINT ctlType, UINT action, UINT state) {
    // Zeroed first, so itemID and itemData reach the parent as 0. The record can live on the stack
    // because SendMessage returns only after the parent has drawn.
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ctlType;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    dis.itemAction = action;
    dis.itemState = state | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
    dis.hwndItem = h;
    dis.hDC = dc;
    dis.rcItem = rc;
    if (HWND parent = GetParent(h)) {
        SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
}

// Returns the previous handle only if it was of the same type, so setting an icon over a bitmap
// returns 0. An unknown type changes nothing. No image is deleted here; handles stay the callers'
// to free.
LRESULT ControlImage::Set(WPARAM newType, LPARAM handle) {
    if (newType != IMAGE_BITMAP && newType != IMAGE_ICON && newType != IMAGE_CURSOR) {
        return 0;
    }
    HANDLE old = static_cast<UINT>(newType) == type ? image : nullptr;
    image = reinterpret_cast<HANDLE>(handle);
    type = static_cast<UINT>(newType);
    return reinterpret_cast<LRESULT>(old);
}

LRESULT ControlImage::Get(WPARAM ofType) const {
    return static_cast<UINT>(ofType) == type ? reinterpret_cast<LRESULT>(image) : 0;
}

// Yields 0 by 0 for a null handle, a wrong type or an object that is not a bitmap, which DrawImage
// takes as nothing to draw.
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

void DrawImage(HDC dc, UINT type, HANDLE image, int x, int y, bool greyed) {
    const SIZE size = ImageSize(type, image);
    if (size.cx <= 0 || size.cy <= 0) {
        return;
    }
    if (greyed) {
        const QImage* source = type == IMAGE_BITMAP ? gdi::BitmapImage(reinterpret_cast<HBITMAP>(image))
                                                    : gdi::IconImage(reinterpret_cast<HICON>(image), nullptr);
        if (source == nullptr) {
            return;
        }
        // A bitmap covers its rectangle as BitBlt would; an icon keeps its transparency.
        QImage grey =
            source->convertToFormat(type == IMAGE_BITMAP ? QImage::Format_RGB32 : QImage::Format_ARGB32);
        for (int row = 0; row < grey.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(grey.scanLine(row));
            for (int col = 0; col < grey.width(); ++col) {
                const QRgb px = line[col];
                // The weights add up to 100, so white stays 255 and pure red becomes 76. Alpha is
                // carried over separately, which works because neither format premultiplies the
                // colours.
                const int level = (qRed(px) * 30 + qGreen(px) * 59 + qBlue(px) * 11) / 100;
                line[col] = qRgba(level, level, level, qAlpha(px));
            }
        }
        gdi::PaintWithQt(dc, [&](QPainter& p) { p.drawImage(QPoint(x, y), grey); });
        return;
    }
    if (type == IMAGE_BITMAP) {
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP old = SelectObject(mem, reinterpret_cast<HBITMAP>(image));
        BitBlt(dc, x, y, size.cx, size.cy, mem, 0, 0, SRCCOPY);
        // The bitmap must leave the memory DC before that DC is deleted, as it can be selected
        // into only one DC at a time.
        SelectObject(mem, old);
        DeleteDC(mem);
    } else {
        // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size.
        DrawIconEx(dc, x, y, reinterpret_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
    }
}

// Cuts the window down to a ring plus an optional caption box, in window coordinates. A 100 by 50
// frame of thickness 2 loses the area from (2, 2) to (98, 48), where whatever lies behind then
// shows. The caption is added after the hole is cut, or the cut would remove part of it.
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
    // The system takes ownership of this region, so unlike the two helper regions it is not
    // deleted here.
    SetWindowRgn(h, shape, TRUE);
}

// Alignment 0 is the near edge, 2 the far edge and any other value the centre. For 10 to 50 and an
// extent of 9 these give 10, 41 and 25. An extent larger than the space can start before the near
// edge.
POINT AlignIn(const RECT& r, SIZE size, int hAlign, int vAlign) {
    auto place = [](LONG lo, LONG hi, LONG extent, int align) {
        return align == 0 ? lo : align == 2 ? hi - extent : lo + (hi - lo - extent) / 2;
    };
    return POINT{place(r.left, r.right, size.cx, hAlign), place(r.top, r.bottom, size.cy, vAlign)};
}

void DrawColumnTitle(HDC dc, const RECT& area, const std::u16string& text, int fmt, UINT textFormat) {
    constexpr int kArrowWidth = 9; // an odd width gives the arrow a one-pixel point
    constexpr int kArrowGap = 4;
    RECT label = area;
    const bool up = (fmt & HDF_SORTUP) != 0;
    if (up || (fmt & HDF_SORTDOWN) != 0) {
        const int height = (kArrowWidth + 1) / 2;
        const POINT at = AlignIn(area, SIZE{kArrowWidth, height}, 2, 1);
        // In a column narrower than the arrow the far-aligned start falls left of the area; the
        // arrow is then left out and the text keeps the full width.
        if (at.x >= area.left) {
            // Row by row from the wide end, so each row is exactly as GDI's rectangles fill it.
            for (int row = 0; row < height; ++row) {
                const int y = up ? at.y + height - 1 - row : at.y + row;
                // Each row loses a pixel at both ends, so the five rows are 9, 7, 5, 3 and 1 wide.
                // An up arrow fills them from the bottom upwards.
                RECT line{at.x + row, y, at.x + kArrowWidth - row, y + 1};
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
            }
            // For an area from 0 to 100 the arrow starts at 91 and the text ends at 87. The lower
            // bound keeps the label from turning inside out in a narrow column.
            label.right = std::max(label.left, at.x - kArrowGap);
        }
    }
    UINT align = DT_LEFT;
    if ((fmt & HDF_JUSTIFYMASK) == HDF_CENTER) {
        align = DT_CENTER;
    } else if ((fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) {
        align = DT_RIGHT;
    }
    // The caller's flags are combined with these, so they can add to the format but not take
    // anything away.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label,
              align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | textFormat);
}

} // namespace platform::controls
