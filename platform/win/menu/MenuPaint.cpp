/*
 * Measures and paints menu items with GDI, for pop-up menus and for a window's menu bar. The two
 * layout functions turn a list of items into rectangles on a scratch DC; the draw functions then
 * paint one item at a time into a rectangle passed to them. Both sides use the same menu font and
 * the same check and arrow column widths, so a width changed on one side only would make text
 * overlap or clip. Owner-drawn items take a detour through the owner window, which gets
 * WM_MEASUREITEM during layout and WM_DRAWITEM during painting. No state is kept between calls;
 * fonts, pens and brushes made here are released before the call that made them returns.
 */
#include "platform/win/menu/MenuPaint.h"

#include <algorithm>

#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/ControlDrawing.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/gdi/Font.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Icon.h"
#include "platform/win/gdi/Pen.h"
#include "platform/win/gdi/Text.h"
#include "platform/win/msg/Messages.h"
#include "platform/win/res/Icons.h"
#include "platform/win/sys/SystemColors.h"
#include "platform/win/sys/SystemMetrics.h"
#include "platform/win/sys/SystemParameters.h"
#include "platform/win/window/Rect.h"
#include "platform/win/window/Window.h"
#include "platform/win/window/WindowClass.h"

namespace platform::menu {

namespace {

constexpr int kBarPadding = 6; // each side of a menu-bar caption
constexpr int kAccelGap = 16;  // between the caption column and the accelerator column
constexpr int kSeparatorHeight = 9;

// Width kept free at the left of a pop-up item for its tick, radio dot or system bitmap; the
// caption starts right after it.
int CheckColumn() {
    return GetSystemMetrics(SM_CXMENUCHECK) + 8;
}

// Width kept free at the right of a pop-up item for the sub-menu arrow. It is reserved whether or
// not the item has a sub-menu, so accelerators end at the same x throughout a column.
int ArrowColumn() {
    return GetSystemMetrics(SM_CXMENUCHECK) + 4;
}

// The menu font selected into a DC for the life of the object.
class MenuFont {
public:
    // Falls back to the stock GUI font when the metrics query or the font creation fails, so text
    // is still measured and drawn.
    explicit MenuFont(HDC hdc) : m_hdc(hdc) {
        NONCLIENTMETRICS ncm{};
        ncm.cbSize = sizeof ncm;
        if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
            m_font = CreateFontIndirect(&ncm.lfMenuFont);
        }
        m_old = SelectObject(hdc, m_font != nullptr ? reinterpret_cast<HGDIOBJ>(m_font)
                                                    : GetStockObject(DEFAULT_GUI_FONT));
    }
    ~MenuFont() {
        // The old font goes back first, because a font must not be deleted while it is selected
        // into a DC.
        SelectObject(m_hdc, m_old);
        if (m_font != nullptr) {
            DeleteObject(m_font);
        }
    }
    // A copy would delete the same font a second time and restore the DC twice.
    MenuFont(const MenuFont&) = delete;
    MenuFont& operator=(const MenuFont&) = delete;

private:
    HDC m_hdc;
    // Stays null while the stock font is in use, which tells the destructor there is nothing of
    // its own to delete.
    HFONT m_font = nullptr;
    HGDIOBJ m_old = nullptr;
};

// A memory DC for measuring.
class MeasureDc {
public:
    MeasureDc() : m_hdc(CreateCompatibleDC(nullptr)), m_font(m_hdc) {}
    ~MeasureDc() { DeleteDC(m_hdc); }
    MeasureDc(const MeasureDc&) = delete;
    MeasureDc& operator=(const MeasureDc&) = delete;
    HDC Get() const { return m_hdc; }

private:
    // Must be declared before m_font: members are constructed in declaration order, and m_font
    // selects into this DC.
    HDC m_hdc;
    MenuFont m_font;
};

// DT_CALCRECT makes DrawText shrink the rectangle to the text instead of drawing. DT_NOPREFIX is
// absent, so the ampersand marking a mnemonic adds no width.
SIZE TextSize(HDC hdc, const std::u16string& s) {
    if (s.empty()) {
        return SIZE{0, 0};
    }
    RECT r{0, 0, 1000, 100};
    DrawText(hdc, s.c_str(), static_cast<int>(s.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

int TextHeight(HDC hdc) {
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    return tm.tmHeight;
}

// Asks the owner for the size of an owner-drawn item; the defaults are those of a text item.
SIZE MeasureOwnerDrawn(HWND owner, const Item& item, int defaultHeight) {
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_MENU;
    mis.itemID = item.id;
    // The default height is filled in before asking, so an owner that ignores the message yields
    // width 0 and the height of a text item. Callers clamp the result to their own minimum.
    mis.itemHeight = static_cast<UINT>(defaultHeight);
    mis.itemData = item.data;
    if (owner != nullptr) {
        SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    }
    return SIZE{static_cast<LONG>(mis.itemWidth), static_cast<LONG>(mis.itemHeight)};
}

// Translates the menu's state bits into the ODS_ bits an owner reads. The bits are tested one by
// one, so an item both grayed and disabled reports both.
UINT OwnerDrawState(const Item& item, bool selected, bool noAccel) {
    UINT s = noAccel ? ODS_NOACCEL : 0;
    if (selected) {
        s |= ODS_SELECTED;
    }
    if (item.state & MF_GRAYED) {
        s |= ODS_GRAYED;
    }
    if (item.state & MF_DISABLED) {
        s |= ODS_DISABLED;
    }
    if (item.state & MFS_CHECKED) {
        s |= ODS_CHECKED;
    }
    if (item.state & MFS_DEFAULT) {
        s |= ODS_DEFAULT;
    }
    return s;
}

void SendDrawItem(HWND owner, HMENU menu, HDC hdc, const Item& item, const RECT& rc, bool selected,
                  bool noAccel) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = item.id;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = OwnerDrawState(item, selected, noAccel);
    // For a menu item this field carries the menu handle, not a window.
    dis.hwndItem = reinterpret_cast<HWND>(menu);
    dis.hDC = hdc;
    dis.rcItem = rc;
    dis.itemData = item.data;
    // Saving the DC around the call keeps whatever the owner selects or sets, such as fonts,
    // colours or clipping, from leaking into the items drawn next.
    const int saved = SaveDC(hdc);
    SendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    RestoreDC(hdc, saved);
}

// The colour is a COLOR_ index, not an RGB value. The brush belongs to the system and so is not
// deleted.
void Fill(HDC hdc, const RECT& r, int colour) {
    FillRect(hdc, &r, GetSysColorBrush(colour));
}

// Draws around the centre of the box at a fixed size, whatever the box measures. For a box from
// 0,0 to 23,19 the centre is 11,9, so the first stroke of the tick runs from 8,8 down to 10,10 and
// up to 15,5.
void DrawCheck(HDC hdc, const RECT& box, bool radio, COLORREF colour) {
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(pen));
    HGDIOBJ oldBrush = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(brush));
    if (radio) {
        Ellipse(hdc, cx - 3, cy - 3, cx + 3, cy + 3);
    } else {
        // A tick three pixels thick.
        for (int d = 0; d < 3; ++d) {
            // The same stroke is repeated one pixel lower on each pass, which gives the thickness
            // without a wider pen.
            MoveToEx(hdc, cx - 3, cy - 1 + d, nullptr);
            LineTo(hdc, cx - 1, cy + 1 + d);
            LineTo(hdc, cx + 4, cy - 4 + d);
        }
    }
    // Both old objects are selected back before the deletes, since GDI objects must not be deleted
    // while a DC holds them.
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// A filled triangle pointing right, 4 wide and 8 high, centred in the column. Polygon joins the
// last point to the first by itself.
void DrawArrow(HDC hdc, const RECT& column, COLORREF colour) {
    const int cx = (column.left + column.right) / 2;
    const int cy = (column.top + column.bottom) / 2;
    const POINT tri[3] = {{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}};
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(pen));
    HGDIOBJ oldBrush = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(brush));
    Polygon(hdc, tri, 3);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// The system-drawn bitmaps of a menu bar (a maximised MDI child's buttons).
bool DrawSystemBitmap(HDC hdc, HBITMAP bitmap, const RECT& rc) {
    // These handles are small predefined numbers rather than real bitmaps, so they are compared as
    // integers and never selected into a DC. Any value not listed draws nothing and returns false.
    const auto v = reinterpret_cast<INT_PTR>(bitmap);
    UINT state = 0;
    switch (v) {
    case 2:
    case 9:
        state = DFCS_CAPTIONRESTORE;
        break;
    case 3:
    case 7:
    case 11:
        state = DFCS_CAPTIONMIN;
        break;
    case 10:
        state = DFCS_CAPTIONMAX;
        break;
    case 5:
    case 6:
    case 8:
        state = DFCS_CAPTIONCLOSE;
        break;
    default:
        return false;
    }
    // These two share the close and minimise faces above and differ only in being drawn inactive.
    if (v == 6 || v == 7) {
        state |= DFCS_INACTIVE;
    }
    RECT r = rc;
    InflateRect(&r, -1, -2);
    DrawFrameControl(hdc, &r, DFC_CAPTION, state);
    return true;
}

// The small icon of the window a system-menu item stands for (a maximised MDI child), centred.
void DrawWindowIcon(HDC hdc, HWND hwnd, const RECT& rc) {
    // The handle comes from item data and may outlive its window, so it is checked before a
    // message is sent to it.
    if (hwnd == nullptr || !IsWindow(hwnd)) {
        return;
    }
    // Tries the window's own small icon, then the class's small icon, then the class's large one,
    // and last the stock application icon. None of them is created here, so none is destroyed.
    auto icon = reinterpret_cast<HICON>(SendMessage(hwnd, WM_GETICON, 0 /* small */, 0));
    if (icon == nullptr) {
        icon = reinterpret_cast<HICON>(GetClassLongPtr(hwnd, GCLP_HICONSM));
    }
    if (icon == nullptr) {
        icon = reinterpret_cast<HICON>(GetClassLongPtr(hwnd, GCLP_HICON));
    }
    if (icon == nullptr) {
        icon = LoadIcon(nullptr, IDI_APPLICATION);
    }
    if (icon == nullptr) {
        return;
    }
    const int cx = GetSystemMetrics(SM_CXSMICON);
    const int cy = GetSystemMetrics(SM_CYSMICON);
    DrawIconEx(hdc, rc.left + (rc.right - rc.left - cx) / 2, rc.top + (rc.bottom - rc.top - cy) / 2, icon, cx,
               cy, 0, nullptr, DI_NORMAL);
}

// The type bit is tested as well as the value, because the number alone means nothing for an item
// that is not a bitmap item.
bool IsSystemBitmap(const Item& item) {
    const auto v = reinterpret_cast<INT_PTR>(item.bitmap);
    return (item.type & MFT_BITMAP) != 0 && v >= 1 && v <= 11;
}

} // namespace

// Works in two passes: the first finds item heights and the widest parts of each column, the
// second places the rectangles, since no width is final until a column's last item is measured.
// Coordinates start at the pop-up's own corner, inside the border. The owner may be null;
// owner-drawn items then keep the default size.
PopupLayout LayOutPopup(HWND owner, HMENU, const std::vector<Item>& items) {
    PopupLayout out;
    MeasureDc dc;
    const int textItem = std::max(TextHeight(dc.Get()) + 4, GetSystemMetrics(SM_CYMENU) - 1);
    // Items run down in columns; MFT_MENUBREAK and MFT_MENUBARBREAK start a new one.
    struct Column {
        // Index of the column's first item; the column ends where the next one begins, or at the
        // end of the list.
        size_t first = 0;
        int caption = 0;
        int accel = 0;
        int ownerDrawn = 0;
        int width = 0;
    };
    std::vector<Column> columns(1);
    std::vector<int> heights;
    for (size_t k = 0; k < items.size(); ++k) {
        const Item& i = items[k];
        // A break on the very first item is ignored, as it would leave an empty column in front.
        if (k > 0 && (i.type & (MFT_MENUBREAK | MFT_MENUBARBREAK)) != 0) {
            columns.push_back(Column{k});
        }
        Column& c = columns.back();
        if (i.Separator()) {
            heights.push_back(kSeparatorHeight);
        } else if (i.OwnerDraw()) {
            // As Win32 does, the width of a check mark joins what the owner asked for: the room the
            // layer draws a sub-menu's arrow in, clear of the owner's caption.
            const SIZE s = MeasureOwnerDrawn(owner, i, textItem);
            c.ownerDrawn = std::max<int>(c.ownerDrawn, s.cx + GetSystemMetrics(SM_CXMENUCHECK) - 1);
            // At least one pixel high, so an owner answering 0 still gets a rectangle that is not
            // empty.
            heights.push_back(std::max<int>(s.cy, 1));
        } else {
            // Captions and accelerators are maximised separately, because the widest of each may
            // sit on different items yet must fit side by side.
            c.caption = std::max<int>(c.caption, TextSize(dc.Get(), Caption(i.text)).cx);
            c.accel = std::max<int>(c.accel, TextSize(dc.Get(), Accelerator(i.text)).cx);
            heights.push_back(textItem);
        }
    }
    int x = kPopupBorder;
    int bottom = kPopupBorder;
    out.rects.resize(items.size());
    for (size_t n = 0; n < columns.size(); ++n) {
        Column& c = columns[n];
        // With a check mark 15 wide, a widest caption of 100 and a widest accelerator of 50, this
        // is 23 + 100 + (16 + 50) + 19 = 208. Without accelerators the gap goes too, leaving 142.
        const int text = CheckColumn() + c.caption + (c.accel > 0 ? kAccelGap + c.accel : 0) + ArrowColumn();
        c.width = std::max({text, c.ownerDrawn, 40});
        const size_t end = n + 1 < columns.size() ? columns[n + 1].first : items.size();
        int y = kPopupBorder;
        for (size_t k = c.first; k < end; ++k) {
            out.rects[k] = RECT{x, y, x + c.width, y + heights[k]};
            y += heights[k];
        }
        // The tallest column decides the height of the pop-up.
        bottom = std::max(bottom, y);
        x += c.width;
    }
    out.size = SIZE{x + kPopupBorder, bottom + kPopupBorder};
    return out;
}

// Measures all widths first, then places the items in rows. Only the width an owner asks for is
// used; each row has the system's menu height. The order of the type tests matches DrawBarItem, so
// an item is measured as the kind it is drawn as.
BarLayout LayOutBar(HWND owner, HMENU, const std::vector<Item>& items, int width) {
    BarLayout out;
    if (items.empty()) {
        return out;
    }
    MeasureDc dc;
    const int row = GetSystemMetrics(SM_CYMENU);
    std::vector<int> widths;
    for (const Item& i : items) {
        if (i.OwnerDraw()) {
            widths.push_back(std::max<int>(MeasureOwnerDrawn(owner, i, row).cx, 1));
        } else if (i.type & MFT_BITMAP) {
            widths.push_back(GetSystemMetrics(SM_CXMENUSIZE));
        } else if (i.Separator()) {
            widths.push_back(kBarPadding);
        } else {
            widths.push_back(TextSize(dc.Get(), Caption(i.text)).cx + 2 * kBarPadding);
        }
    }
    // Items flow left to right and wrap into further rows; from the first right-justified item on,
    // the rest of the row is pushed to the right edge.
    int x = 0;
    int y = 0;
    size_t rowStart = 0;
    size_t justify = items.size();
    // Closes the row ending before `end`. In a bar 300 wide with items of 60, 50 and a
    // right-justified 20, x is 130, so the shift is 170 and the last item moves from 110..130 to
    // 280..300.
    auto finishRow = [&](size_t end) {
        if (justify < end) {
            // Never negative: a single item wider than the bar would otherwise be pulled off to
            // the left.
            const int shift = std::max<int>(0, width - x);
            for (size_t k = justify; k < end; ++k) {
                OffsetRect(&out.rects[k], shift, 0);
            }
        }
        justify = items.size();
        rowStart = end;
    };
    for (size_t k = 0; k < items.size(); ++k) {
        const int w = widths[k];
        const bool forced = (items[k].type & (MFT_MENUBREAK | MFT_MENUBARBREAK)) != 0;
        // The first item of a row is placed even if it is too wide or asks for a break, so no row
        // stays empty. With width 200 and items of 90, 90 and 50, the third would reach 230 and
        // wraps.
        if (k > rowStart && (x + w > width || forced)) {
            // Must run before x is reset, because the shift is computed from the width the row has
            // used.
            finishRow(k);
            x = 0;
            y += row;
        }
        // Only the first right-justified item of a row is recorded; the items after it move along
        // with it.
        if ((items[k].type & MFT_RIGHTJUSTIFY) && justify == items.size()) {
            justify = k;
        }
        out.rects.push_back(RECT{x, y, x + w, y + row});
        x += w;
    }
    // The loop closes a row only when another begins, so the last one is closed here.
    finishRow(items.size());
    out.height = y + row;
    return out;
}

void DrawPopupFrame(HDC hdc, const RECT& client) {
    Fill(hdc, client, COLOR_MENU);
    FrameRect(hdc, &client, GetSysColorBrush(COLOR_3DSHADOW));
}

// A failed query counts as cues not shown.
bool KeyboardCuesShown() {
    BOOL on = FALSE;
    return SystemParametersInfo(SPI_GETKEYBOARDCUES, 0, &on, 0) && on;
}

void DrawPopupItem(HWND owner, HMENU menu, HDC hdc, const Item& item, const RECT& rc, bool selected,
                   bool noAccel) {
    if (item.OwnerDraw()) {
        // The background is laid down first, so parts the owner leaves alone still show the menu
        // colour.
        Fill(hdc, rc, COLOR_MENU);
        SendDrawItem(owner, menu, hdc, item, rc, selected, noAccel);
        if (item.sub != nullptr) {
            // The system draws the arrow of an owner-drawn item that opens a sub-menu.
            const RECT column{rc.right - ArrowColumn(), rc.top, rc.right, rc.bottom};
            DrawArrow(hdc, column, GetSysColor(item.Grayed() ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        }
        return;
    }
    if (item.Separator()) {
        Fill(hdc, rc, COLOR_MENU);
        // For an item from 20 to 29 the dark line falls on row 23 and the light one on row 24,
        // which together look like an engraved groove.
        const int y = (rc.top + rc.bottom) / 2 - 1;
        const RECT dark{rc.left + 1, y, rc.right - 1, y + 1};
        const RECT light{rc.left + 1, y + 1, rc.right - 1, y + 2};
        Fill(hdc, dark, COLOR_3DSHADOW);
        Fill(hdc, light, COLOR_3DHIGHLIGHT);
        return;
    }
    const bool disabled = item.Grayed() || item.Disabled();
    Fill(hdc, rc, selected ? COLOR_HIGHLIGHT : COLOR_MENU);
    // Gray wins over selection, so a grayed item keeps gray text even on the highlight. An item
    // that is disabled but not grayed is coloured like a normal one.
    const COLORREF text = GetSysColor(item.Grayed() ? COLOR_GRAYTEXT
                                      : selected    ? COLOR_HIGHLIGHTTEXT
                                                    : COLOR_MENUTEXT);
    (void)disabled;
    MenuFont font(hdc);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, text);
    if (item.state & MFS_CHECKED) {
        const RECT box{rc.left, rc.top, rc.left + CheckColumn(), rc.bottom};
        DrawCheck(hdc, box, (item.type & MFT_RADIOCHECK) != 0, text);
    }
    if (IsSystemBitmap(item)) {
        RECT box{rc.left + 2, rc.top, rc.left + CheckColumn() - 2, rc.bottom};
        DrawSystemBitmap(hdc, item.bitmap, box);
    }
    // Caption and accelerator share this rectangle, one aligned left and the other right; the gap
    // reserved by LayOutPopup keeps them apart.
    RECT r{rc.left + CheckColumn(), rc.top, rc.right - ArrowColumn(), rc.bottom};
    const std::u16string caption = Caption(item.text);
    const std::u16string accel = Accelerator(item.text);
    HFONT bold = nullptr;
    HGDIOBJ oldFont = nullptr;
    if (item.state & MFS_DEFAULT) {
        LOGFONTW lf{};
        // Starts from the font already in the DC, so the bold one differs from it only in weight.
        GetObject(GetCurrentObject(hdc, OBJ_FONT), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        bold = CreateFontIndirect(&lf);
        oldFont = SelectObject(hdc, reinterpret_cast<HGDIOBJ>(bold));
    }
    // DT_HIDEPREFIX drops the underline but still swallows the ampersand, so the caption looks the
    // same otherwise.
    DrawText(hdc, caption.c_str(), static_cast<int>(caption.size()), &r,
             DT_SINGLELINE | DT_VCENTER | DT_LEFT | (noAccel ? DT_HIDEPREFIX : 0));
    if (!accel.empty()) {
        DrawText(hdc, accel.c_str(), static_cast<int>(accel.size()), &r,
                 DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
    // The bold font is taken out before `font` goes out of scope and puts back the DC's original
    // font.
    if (bold != nullptr) {
        SelectObject(hdc, oldFont);
        DeleteObject(bold);
    }
    if (item.sub != nullptr) {
        const RECT column{rc.right - ArrowColumn(), rc.top, rc.right, rc.bottom};
        DrawArrow(hdc, column, text);
    }
}

void DrawBarItem(HWND owner, HMENU menu, HDC hdc, const Item& item, const RECT& rc, bool selected,
                 bool noAccel) {
    if (item.OwnerDraw()) {
        Fill(hdc, rc, COLOR_MENU);
        SendDrawItem(owner, menu, hdc, item, rc, selected, noAccel);
        return;
    }
    Fill(hdc, rc, selected ? COLOR_HIGHLIGHT : COLOR_MENU);
    if (item.type & MFT_BITMAP) {
        // For this bitmap the item's data is read as a window handle, and that window's icon is
        // drawn.
        if (item.bitmap == HBMMENU_SYSTEM) {
            DrawWindowIcon(hdc, reinterpret_cast<HWND>(item.data), rc);
        } else {
            DrawSystemBitmap(hdc, item.bitmap, rc);
        }
        return;
    }
    // A separator on the bar is just a blank gap, already filled above.
    if (item.Separator()) {
        return;
    }
    MenuFont font(hdc);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(item.Grayed() ? COLOR_GRAYTEXT
                                  : selected    ? COLOR_HIGHLIGHTTEXT
                                                : COLOR_MENUTEXT));
    // DrawText takes a rectangle it may write to, so it gets a copy.
    RECT r = rc;
    const std::u16string caption = Caption(item.text);
    DrawText(hdc, caption.c_str(), static_cast<int>(caption.size()), &r,
             DT_SINGLELINE | DT_VCENTER | DT_CENTER | (noAccel ? DT_HIDEPREFIX : 0));
}

} // namespace platform::menu
