/*
 * Runs a column header window: it lays items out side by side, paints them as push buttons and
 * lets the user click, resize or reorder them. Each window has its own HeaderState in a table
 * keyed by the handle, made at WM_NCCREATE and erased at WM_NCDESTROY. A left press goes through
 * HitTest and picks a Mode; moves and the release act on that Mode and tell the parent through
 * WM_NOTIFY. Items are addressed by index while a separate order list says where they stand, so
 * insertion and deletion must update both.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlPaint.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/HeaderStyles.h"
#include "platform/win/window/WindowPos.h"

namespace platform::controls {
namespace {

// One column. Its index in HeaderState::items names it in messages and notifications, wherever it
// is displayed.
struct HeaderItem {
    std::u16string text;
    int width = 0;
    int fmt = 0;
    LPARAM param = 0;
    int image = -1;
};

// What the held left button is doing. Track starts at once when the press lands on a divider;
// Press becomes Drag only after the mouse has moved far enough; None is the state between presses.
enum class Mode { None, Press, Track, Drag };

struct HeaderState {
    std::vector<HeaderItem> items;
    // A permutation of 0..items.size()-1. Layout and Paint use its entries as indexes without a
    // check, so a stale entry would read outside items.
    std::vector<int> order; // display place -> item index
    HFONT font = nullptr;
    Mode mode = Mode::None;
    int active = -1;    // item pressed, tracked or dragged
    int startX = 0;     // where the press began
    int startWidth = 0; // the tracked item's width at the press
    int pressed = -1;   // drawn pushed while the press lasts
};

StateTable<HeaderState>& States() {
    static StateTable<HeaderState> t;
    return t;
}

constexpr int kDividerZone = 4;
constexpr int kDragThreshold = 5;
constexpr int kPadding = 6;

// Rectangles are returned by item index, not by display place, though x runs in display order.
// With widths {50, 30} and order {1, 0}, item 1 gets 0..30 and item 0 gets 30..80.
std::vector<RECT> Layout(HWND h, const HeaderState& s) {
    RECT client{};
    GetClientRect(h, &client);
    std::vector<RECT> rects(s.items.size());
    int x = 0;
    for (int index : s.order) {
        // A negative width counts as 0, otherwise the columns after it would slide back to the
        // left.
        const int w = std::max(0, s.items[static_cast<size_t>(index)].width);
        rects[static_cast<size_t>(index)] = RECT{x, client.top, x + w, client.bottom};
        x += w;
    }
    return rects;
}

// The item under the point and how: on its divider (its right edge and a few pixels either side) or
// on the item itself. Dividers are looked at from the last place backwards so that a zero-width item
// is still reachable from its left neighbour's edge.
int HitTest(HWND h, const HeaderState& s, POINT pt, UINT* flags) {
    RECT client{};
    GetClientRect(h, &client);
    // The outside flags can combine, for example HHT_ABOVE with HHT_TOLEFT for a point off the
    // corner; with either set no item is searched.
    UINT f = 0;
    if (pt.y < client.top)
        f |= HHT_ABOVE;
    if (pt.y >= client.bottom)
        f |= HHT_BELOW;
    if (pt.x < client.left)
        f |= HHT_TOLEFT;
    if (pt.x >= client.right)
        f |= HHT_TORIGHT;
    const std::vector<RECT> rects = Layout(h, s);
    if (f == 0) {
        for (size_t place = s.order.size(); place-- > 0;) {
            const RECT& r = rects[static_cast<size_t>(s.order[place])];
            // With a right edge at 100 the zone is x 96..103. Dividers are tried before bodies, so
            // the first pixels of the right-hand neighbour resize this item instead of pressing
            // the neighbour.
            if (pt.x >= r.right - kDividerZone && pt.x < r.right + kDividerZone) {
                if (flags != nullptr)
                    *flags = HHT_ONDIVIDER;
                return s.order[place];
            }
        }
        for (int index : s.order) {
            const RECT& r = rects[static_cast<size_t>(index)];
            if (pt.x >= r.left && pt.x < r.right) {
                if (flags != nullptr)
                    *flags = HHT_ONHEADER;
                return index;
            }
        }
        // Inside the client area, but to the right of the last column.
        f = HHT_NOWHERE;
    }
    if (flags != nullptr)
        *flags = f;
    return -1;
}

// Sends a WM_NOTIFY and returns the parent's answer. Without a parent the answer is 0, which the
// callers take as consent. The parent's code runs inside this call and may destroy h, so callers
// ask IsLiveWindow before they go on.
LRESULT Notify(HWND h, UINT code, int item, HDITEMW* pitem = nullptr) {
    NMHEADERW nm{};
    nm.hdr.hwndFrom = h;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    nm.hdr.code = code;
    nm.iItem = item;
    nm.iButton = 0;
    nm.pitem = pitem;
    HWND parent = GetParent(h);
    return parent != nullptr ? SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm))
                             : 0;
}

// Fills the whole client area first, which lets WM_ERASEBKGND do nothing. The DC gets its old font
// back at the end.
void Paint(HWND h, const HeaderState& s, HDC dc) {
    RECT client{};
    GetClientRect(h, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    const std::vector<RECT> rects = Layout(h, s);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int index : s.order) {
        RECT r = rects[static_cast<size_t>(index)];
        const bool pushed = index == s.pressed;
        DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
        const HeaderItem& item = s.items[static_cast<size_t>(index)];
        RECT text{r.left + kPadding, r.top, r.right - kPadding, r.bottom};
        // The title moves one pixel down and right together with the pushed button.
        if (pushed)
            OffsetRect(&text, 1, 1);
        DrawColumnTitle(dc, text, item.text, item.fmt);
    }
    SelectObject(dc, old);
}

// Fills just the fields named in out->mask. The index must be valid; HDM_GETITEMW checks it.
void CopyOut(const HeaderState& s, int index, HDITEMW* out) {
    const HeaderItem& item = s.items[static_cast<size_t>(index)];
    if ((out->mask & HDI_WIDTH) != 0)
        out->cxy = item.width;
    if ((out->mask & HDI_TEXT) != 0 && out->pszText != nullptr && out->cchTextMax > 0) {
        // One place is kept for the null: a cchTextMax of 5 takes four characters of a longer
        // title.
        const size_t n = std::min(item.text.size(), static_cast<size_t>(out->cchTextMax - 1));
        std::copy_n(item.text.begin(), n, out->pszText);
        out->pszText[n] = u'\0';
    }
    if ((out->mask & HDI_FORMAT) != 0)
        out->fmt = item.fmt;
    if ((out->mask & HDI_LPARAM) != 0)
        out->lParam = item.param;
    if ((out->mask & HDI_IMAGE) != 0)
        out->iImage = item.image;
    if ((out->mask & HDI_ORDER) != 0) {
        // The order reported is the display place, found by searching for the index in the order
        // list.
        const auto it = std::find(s.order.begin(), s.order.end(), index);
        out->iOrder = static_cast<int>(it - s.order.begin());
    }
}

// Copies the masked fields and leaves the others as they were. HDI_ORDER is not handled here
// because the place lives in HeaderState; the callers see to it. A null text pointer with HDI_TEXT
// clears the title.
void CopyIn(const HDITEMW& in, HeaderItem& item) {
    if ((in.mask & HDI_WIDTH) != 0)
        item.width = in.cxy;
    if ((in.mask & HDI_TEXT) != 0)
        item.text = in.pszText != nullptr ? std::u16string(in.pszText) : std::u16string();
    if ((in.mask & HDI_FORMAT) != 0)
        item.fmt = in.fmt;
    if ((in.mask & HDI_LPARAM) != 0)
        item.param = in.lParam;
    if ((in.mask & HDI_IMAGE) != 0)
        item.image = in.iImage;
}

// The place counts after the item has been taken out: moving item 0 to place 2 in {0, 1, 2, 3}
// goes through {1, 2, 3} to {1, 2, 0, 3}. Places out of range are clamped to the ends.
void MoveToPlace(HeaderState& s, int index, int place) {
    auto it = std::find(s.order.begin(), s.order.end(), index);
    if (it == s.order.end())
        return;
    s.order.erase(it);
    place = std::clamp(place, 0, static_cast<int>(s.order.size()));
    s.order.insert(s.order.begin() + place, index);
}

// Sets an item as a message from outside or the user's drag does: HDN_ITEMCHANGING may refuse.
bool ChangeItem(HWND h, HeaderState& s, int index, const HDITEMW& in) {
    // The parent gets a copy, so what it writes into the record does not alter the change; it can
    // only refuse it.
    HDITEMW copy = in;
    if (Notify(h, HDN_ITEMCHANGINGW, index, &copy) != 0 || !IsLiveWindow(h))
        return false;
    CopyIn(in, s.items[static_cast<size_t>(index)]);
    if ((in.mask & HDI_ORDER) != 0)
        MoveToPlace(s, index, in.iOrder);
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, HDN_ITEMCHANGEDW, index, &copy);
    return true;
}

// The place a dragged item lands on: the place under the cursor's x.
int DropPlace(HWND h, const HeaderState& s, int x) {
    // A column is hit up to its right edge. An x left of the first column gives place 0, one
    // beyond the last gives the last place.
    const std::vector<RECT> rects = Layout(h, s);
    for (size_t place = 0; place < s.order.size(); ++place) {
        const RECT& r = rects[static_cast<size_t>(s.order[place])];
        if (x < r.right)
            return static_cast<int>(place);
    }
    return static_cast<int>(s.order.size()) - 1;
}

// WPARAM is unsigned, so an index of -1 becomes a huge number and fails the test as well.
bool ValidIndex(const HeaderState& s, WPARAM i) {
    return static_cast<size_t>(i) < s.items.size();
}

// Ends a press, track or drag. The mode is cleared before the capture is released, so the
// WM_CAPTURECHANGED that follows finds Mode::None and does nothing more.
void EndMode(HWND h, HeaderState& s) {
    s.mode = Mode::None;
    s.active = -1;
    if (s.pressed >= 0) {
        s.pressed = -1;
        InvalidateRect(h, nullptr, TRUE);
    }
    if (GetCapture() == h)
        ReleaseCapture();
}

} // namespace

// Messages that arrive before WM_NCCREATE has made the state go to the default procedure. Mouse
// messages drive the Mode; HDM_ messages read or change the items and their order.
LRESULT CALLBACK HeaderWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto sp = States().Get(h);
    if (!sp) {
        if (msg != WM_NCCREATE)
            return DefWindowProc(h, msg, wParam, lParam);
        sp = States().Create(h);
    }
    HeaderState& s = *sp;
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
        // Paint covers the whole client area, so erasing it first would only add flicker.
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
    case WM_LBUTTONDOWN: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        UINT flags = 0;
        const int hit = HitTest(h, s, pt, &flags);
        if (hit < 0)
            return 0;
        // With the capture held, moves and the release arrive even when the mouse has left the
        // header.
        SetCapture(h);
        s.startX = pt.x;
        s.active = hit;
        if ((flags & HHT_ONDIVIDER) != 0) {
            HDITEMW item{};
            item.mask = HDI_WIDTH;
            item.cxy = s.items[static_cast<size_t>(hit)].width;
            // A non-zero answer forbids resizing this column; the press is then dropped
            // altogether.
            if (Notify(h, HDN_BEGINTRACKW, hit, &item) != 0 || !IsLiveWindow(h)) {
                EndMode(h, s);
                return 0;
            }
            s.mode = Mode::Track;
            // Read after the notification, so a width the parent set while answering is where the
            // drag starts from.
            s.startWidth = s.items[static_cast<size_t>(hit)].width;
        } else {
            s.mode = Mode::Press;
            if ((GetWindowLong(h, GWL_STYLE) & HDS_BUTTONS) != 0) {
                s.pressed = hit;
                InvalidateRect(h, nullptr, TRUE);
            }
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        const int x = GET_X_LPARAM(lParam);
        if (s.mode == Mode::Track) {
            HDITEMW item{};
            item.mask = HDI_WIDTH;
            // Measured from the press, not from the last move, so rounding or clamping cannot add
            // up: width 80 pressed at x 100 and now at 130 gives 110; at x 10 it would be -10 and
            // becomes 0.
            item.cxy = std::max(0, s.startWidth + x - s.startX);
            Notify(h, HDN_TRACKW, s.active, &item);
            // Without HDS_FULLDRAG the parent hears of the width here but the column changes at
            // the release. An equal width is skipped, which spares the parent a pair of change
            // notifications.
            if (IsLiveWindow(h) && (GetWindowLong(h, GWL_STYLE) & HDS_FULLDRAG) != 0 &&
                item.cxy != s.items[static_cast<size_t>(s.active)].width)
                ChangeItem(h, s, s.active, item);
        } else if (s.mode == Mode::Press && (GetWindowLong(h, GWL_STYLE) & HDS_DRAGDROP) != 0 &&
                   std::abs(x - s.startX) >= kDragThreshold) {
            // Pressed at x 100, the drag begins at 95 or 105. If the parent refuses, the mode
            // stays Press and the next move asks again.
            HDITEMW item{};
            if (Notify(h, HDN_BEGINDRAG, s.active, &item) == 0 && IsLiveWindow(h))
                s.mode = Mode::Drag;
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        const int x = GET_X_LPARAM(lParam);
        const Mode mode = s.mode;
        const int active = s.active;
        // EndMode resets mode and active, so both were saved above. startX and startWidth outlast
        // it and are still used below.
        EndMode(h, s);
        // active is -1 when the release belongs to no press on an item, as after a double click.
        if (active < 0 || !ValidIndex(s, static_cast<WPARAM>(active)))
            return 0;
        if (mode == Mode::Track) {
            HDITEMW item{};
            item.mask = HDI_WIDTH;
            item.cxy = std::max(0, s.startWidth + x - s.startX);
            Notify(h, HDN_ENDTRACKW, active, &item);
            if (IsLiveWindow(h) && item.cxy != s.items[static_cast<size_t>(active)].width)
                ChangeItem(h, s, active, item);
        } else if (mode == Mode::Drag) {
            HDITEMW item{};
            item.mask = HDI_ORDER;
            item.iOrder = DropPlace(h, s, x);
            // The move goes straight to the order list here, without HDN_ITEMCHANGING or
            // HDN_ITEMCHANGED.
            if (Notify(h, HDN_ENDDRAG, active, &item) == 0 && IsLiveWindow(h)) {
                MoveToPlace(s, active, item.iOrder);
                InvalidateRect(h, nullptr, TRUE);
            }
        } else if (mode == Mode::Press) {
            // A click needs the release on the body of the same item; letting go over another
            // column or on a divider cancels it.
            UINT flags = 0;
            if (HitTest(h, s, POINT{x, GET_Y_LPARAM(lParam)}, &flags) == active &&
                (flags & HHT_ONHEADER) != 0)
                Notify(h, HDN_ITEMCLICKW, active);
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the capture, so the release will not arrive here; the press is given
        // up without notifying the parent.
        if (reinterpret_cast<HWND>(lParam) != h && s.mode != Mode::None) {
            s.mode = Mode::None;
            s.active = -1;
            s.pressed = -1;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    // Starts no mode and takes no capture; it only reports whether a divider or an item was hit.
    case WM_LBUTTONDBLCLK: {
        UINT flags = 0;
        const int hit = HitTest(h, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
        if (hit >= 0)
            Notify(h, (flags & HHT_ONDIVIDER) != 0 ? HDN_DIVIDERDBLCLICKW : HDN_ITEMDBLCLICKW, hit);
        return 0;
    }
    case WM_SETCURSOR:
        return DefWindowProc(h, msg, wParam, lParam);
    case HDM_GETITEMCOUNT:
        return static_cast<LRESULT>(s.items.size());
    case HDM_INSERTITEMW: {
        const auto* in = reinterpret_cast<const HDITEMW*>(lParam);
        if (in == nullptr)
            return -1;
        HeaderItem item;
        CopyIn(*in, item);
        // An index beyond the end appends.
        const int at = static_cast<int>(std::min(static_cast<size_t>(wParam), s.items.size()));
        s.items.insert(s.items.begin() + at, item);
        // The indexes at or after the new one move up before it joins the order: inserting item 1
        // into {1, 0} gives {2, 0}, then {2, 0, 1} when no place was asked for.
        for (int& index : s.order) {
            if (index >= at)
                ++index;
        }
        const int place = (in->mask & HDI_ORDER) != 0
                              ? std::clamp(in->iOrder, 0, static_cast<int>(s.order.size()))
                              : static_cast<int>(s.order.size());
        s.order.insert(s.order.begin() + place, at);
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case HDM_DELETEITEM: {
        if (!ValidIndex(s, wParam))
            return FALSE;
        const int at = static_cast<int>(wParam);
        // The active index would point at another item, or at none, once the vector has closed up.
        EndMode(h, s);
        s.items.erase(s.items.begin() + at);
        s.order.erase(std::find(s.order.begin(), s.order.end(), at));
        // Deleting item 1 from {2, 0, 1} leaves {2, 0}, which becomes {1, 0}.
        for (int& index : s.order) {
            if (index > at)
                --index;
        }
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case HDM_GETITEMW: {
        auto* out = reinterpret_cast<HDITEMW*>(lParam);
        if (out == nullptr || !ValidIndex(s, wParam))
            return FALSE;
        CopyOut(s, static_cast<int>(wParam), out);
        return TRUE;
    }
    case HDM_SETITEMW: {
        const auto* in = reinterpret_cast<const HDITEMW*>(lParam);
        if (in == nullptr || !ValidIndex(s, wParam))
            return FALSE;
        return ChangeItem(h, s, static_cast<int>(wParam), *in) ? TRUE : FALSE;
    }
    case HDM_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (out == nullptr || !ValidIndex(s, wParam))
            return FALSE;
        *out = Layout(h, s)[wParam];
        return TRUE;
    }
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (info == nullptr)
            return -1;
        info->iItem = HitTest(h, s, info->pt, &info->flags);
        return info->iItem;
    }
    case HDM_ORDERTOINDEX:
        return wParam < s.order.size() ? s.order[wParam] : static_cast<LRESULT>(wParam);
    case HDM_GETORDERARRAY: {
        auto* out = reinterpret_cast<int*>(lParam);
        // The count must match exactly, since the copy writes that many entries into the caller's
        // array.
        if (out == nullptr || wParam != s.order.size())
            return FALSE;
        std::copy(s.order.begin(), s.order.end(), out);
        return TRUE;
    }
    case HDM_SETORDERARRAY: {
        const auto* in = reinterpret_cast<const int*>(lParam);
        if (in == nullptr || wParam != s.items.size())
            return FALSE;
        // Only a permutation of the items is taken.
        std::vector<int> order(in, in + wParam);
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        // Sorted, a permutation reads 0, 1, 2 and so on. {0, 2, 2} fails at place 1, and the old
        // order stays untouched.
        for (size_t i = 0; i < sorted.size(); ++i) {
            if (sorted[i] != static_cast<int>(i))
                return FALSE;
        }
        s.order = std::move(order);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case HDM_LAYOUT: {
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        if (layout == nullptr || layout->prc == nullptr || layout->pwpos == nullptr)
            return FALSE;
        HDC dc = GetDC(h);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(h, dc);
        // Text height plus 6 pixels, so a 16-pixel font gives 22; a hidden header takes no room.
        const int height = (GetWindowLong(h, GWL_STYLE) & HDS_HIDDEN) != 0 ? 0 : tm.tmHeight + 6;
        RECT& r = *layout->prc;
        layout->pwpos->hwnd = h;
        layout->pwpos->hwndInsertAfter = nullptr;
        layout->pwpos->x = r.left;
        layout->pwpos->y = r.top;
        layout->pwpos->cx = r.right - r.left;
        layout->pwpos->cy = height;
        layout->pwpos->flags = SWP_NOZORDER;
        // The caller's rectangle shrinks to what is left under the header. The window itself is
        // not moved here: the caller applies the WINDOWPOS.
        r.top += height;
        return TRUE;
    }
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
