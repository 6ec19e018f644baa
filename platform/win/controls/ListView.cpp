/*
 * Draws and runs a whole list control (report, list and the other views) from one state record per
 * window. The window procedure looks the record up, and LVM_ messages change its items, columns
 * and colours. UpdateScroll then clamps the scroll positions, and PartsOf and HitTest turn indexes
 * into rectangles and points into indexes, for painting and for the mouse. An owner-data list
 * keeps just a count and the row states, and asks its parent for texts and images through
 * LVN_GETDISPINFO. Messages to the parent can run code that changes or destroys the list, so
 * IsLiveWindow and Valid are tested again after many of them.
 */
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "platform/base/crt/WideString.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/HeaderStyles.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/gdi/ControlDrawing.h"
#include "platform/win/gdi/ImageList.h"

namespace platform::controls {
namespace {

constexpr UINT_PTR kEditTimer = 1; // a second click on the focused label, waiting out a double click
constexpr int kEditId = 1;         // the label edit's control id
constexpr int kDispTextMax = 260;  // the buffer LVN_GETDISPINFO fills
constexpr int kScrollStep = 16;    // pixels of one sideways line in report view
constexpr UINT kWheelPageScroll = 0xFFFFFFFF; // the wheel's lines setting that means a page
constexpr int kOwnerDataListWidth = 100;      // list mode's text width in an owner-data list

struct Item {
    std::u16string text;
    // Index 0 holds column 1. The vector may be shorter than the number of columns; a missing
    // entry means the column has no text.
    std::vector<std::u16string> subItems; // columns 1 and on
    int image = -1;
    // LVIS_ bits, with the state image index in bits 12 to 15. With check boxes, index 1 is the
    // empty box and 2 the checked one.
    UINT state = 0;
    LPARAM param = 0;
};

struct Column {
    std::u16string text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
};

// All that one list window remembers. Rows are named by index throughout, so code that inserts,
// deletes or sorts items must also move the indexes kept here.
struct ListViewState {
    bool ownerData = false;
    int count = 0; // the count of LVM_SETITEMCOUNT, for a list without items of its own
    std::vector<Item> items;
    std::vector<UINT> odStates; // an owner-data list's item states, one per row
    std::vector<Column> columns;
    // Indexed by LVSIL_NORMAL, LVSIL_SMALL and LVSIL_STATE (0, 1, 2). The measuring and drawing
    // code uses the small and the state list.
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    COLORREF back = CLR_DEFAULT; // CLR_DEFAULT: the window colour
    COLORREF text = CLR_DEFAULT;
    COLORREF textBack = CLR_DEFAULT;
    DWORD exStyle = 0;
    HFONT font = nullptr;
    int anchor = -1;    // the item a key moves from
    int selAnchor = -1; // where a Shift range starts
    // Scrolling: the first row shown (list mode: the first column), and the pixels scrolled sideways
    // in report view.
    int top = 0;
    // Pixels, used in report view; UpdateScroll sets it back to 0 in list mode.
    int scrollX = 0;
    // Wheel movement that has not yet added up to a whole notch, carried to the next wheel
    // message.
    int wheelRest = 0;
    // Set while UpdateScroll runs, so that a WM_SIZE caused by a scroll bar coming or going does
    // not start it again.
    bool updatingScroll = false;
    int lineHeight = 0; // measured when first needed, 0 after a font or image list change
    int listWidth = 0;  // list mode's column width, likewise
    int listSet = 0;    // list mode's column width as LVM_SETCOLUMNWIDTH set it, 0: the widest item's
    int hintFrom = -1;  // the last LVN_ODCACHEHINT range
    int hintTo = -1;
    // Label editing.
    HWND edit = nullptr;
    // The edit's own procedure, which LabelEditProc passes messages on to.
    WNDPROC editProc = nullptr;
    int editItem = -1;
    // Set while EndEdit runs; the focus change it makes would otherwise call it a second time.
    bool ending = false;
    int clickEdit = -1; // the item a second click will edit
};

// The table is built on the first call and then shared by all list windows of the process.
StateTable<ListViewState>& States() {
    static StateTable<ListViewState> t;
    return t;
}

// Turns CLR_DEFAULT into the system colour at the time of asking, so a stored default follows a
// change of the system colours. CLR_NONE passes through unchanged, and callers that care test for
// it first.
COLORREF Answer(COLORREF c, int sysColor) {
    return c == CLR_DEFAULT ? GetSysColor(sysColor) : c;
}

// The header must be the first member of the structure it belongs to, because the parent gets its
// address and reads the rest of the notification from there. Without a parent the answer is 0,
// which the callers take as no objection to a state change or an edit, and as new label text not
// accepted.
LRESULT Notify(HWND h, NMHDR& hdr, UINT code) {
    hdr.hwndFrom = h;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    hdr.code = code;
    HWND parent = GetParent(h);
    return parent != nullptr ? SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

void NotifyFocus(HWND h, UINT code) {
    NMHDR hdr{};
    Notify(h, hdr, code);
}

// Differs from Rows in one case: a list that keeps its own items but has none yet reports the
// count set by LVM_SETITEMCOUNT. Code that indexes items must use Rows or Valid instead.
int ItemCount(const ListViewState& s) {
    if (s.ownerData)
        return s.count;
    return s.items.empty() ? s.count : static_cast<int>(s.items.size());
}

// The rows the list shows: an owner-data list's count, else its own items.
int Rows(const ListViewState& s) {
    return s.ownerData ? s.count : static_cast<int>(s.items.size());
}

// The test to make before StateRef, StateOf, ParamOf or an index into items, none of which checks
// its index. It also turns down -1, the mark for no item.
bool Valid(const ListViewState& s, int i) {
    return i >= 0 && i < Rows(s);
}

// The reference points into a vector, so it must not be held across a message to the parent, which
// may add or delete rows. For an owner-data list it relies on Resize keeping odStates as long as
// count.
UINT& StateRef(ListViewState& s, int i) {
    return s.ownerData ? s.odStates[static_cast<size_t>(i)] : s.items[static_cast<size_t>(i)].state;
}

UINT StateOf(const ListViewState& s, int i) {
    return s.ownerData ? s.odStates[static_cast<size_t>(i)] : s.items[static_cast<size_t>(i)].state;
}

// An owner-data list stores no value per row, so its notifications carry 0.
LPARAM ParamOf(const ListViewState& s, int i) {
    return s.ownerData ? 0 : s.items[static_cast<size_t>(i)].param;
}

// What is drawn for an item, whichever side supplied it; image -1 means none.
struct Shown {
    std::u16string text;
    int image = -1;
};

// Asks the parent of an owner-data list for an item's text (and image).
Shown AskParent(HWND h, int i, int sub, UINT mask) {
    // Zeroed, so a parent that answers without writing a text yields an empty one.
    char16_t buffer[kDispTextMax] = {};
    NMLVDISPINFOW nm{};
    nm.item.mask = mask;
    nm.item.iItem = i;
    nm.item.iSubItem = sub;
    nm.item.pszText = buffer;
    nm.item.cchTextMax = kDispTextMax;
    // Stays -1 when the parent gives no image, and PaintItem then draws none.
    nm.item.iImage = -1;
    Notify(h, nm.hdr, LVN_GETDISPINFOW);
    Shown out;
    out.image = nm.item.iImage;
    // The parent may have replaced the pointer. Null and the callback marker are not readable
    // text, so they give an empty string, while the image is kept.
    if ((mask & LVIF_TEXT) == 0 || nm.item.pszText == nullptr || nm.item.pszText == LPSTR_TEXTCALLBACKW)
        return out;
    if (nm.item.pszText == buffer) {
        // Ends the text even when the parent filled all 260 characters; the last one is then lost.
        buffer[kDispTextMax - 1] = 0;
        out.text = buffer;
    } else {
        out.text = nm.item.pszText; // the parent's own text, as the message allows
    }
    return out;
}

// Sub 0 is the item's own text and sub 1 is subItems[0]. Null means the column has no entry, which
// PaintItem treats differently from an empty text.
const std::u16string* TextOf(const Item& item, int sub) {
    if (sub == 0)
        return &item.text;
    if (sub > 0 && sub <= static_cast<int>(item.subItems.size()))
        return &item.subItems[static_cast<size_t>(sub - 1)];
    return nullptr;
}

// The index must be valid. For an owner-data list this sends a message to the parent, so the list
// may have changed or gone when it returns.
std::u16string ItemText(HWND h, const ListViewState& s, int i, int sub) {
    if (s.ownerData)
        return AskParent(h, i, sub, LVIF_TEXT).text;
    const std::u16string* text = TextOf(s.items[static_cast<size_t>(i)], sub);
    return text != nullptr ? *text : std::u16string();
}

// Without a list the size is 0 by 0, so the widths and heights added up from it need no case of
// their own.
SIZE IconSize(HIMAGELIST list) {
    int cx = 0;
    int cy = 0;
    if (list != nullptr)
        ImageList_GetIconSize(list, &cx, &cy);
    return SIZE{cx, cy};
}

bool HasCheckBoxes(const ListViewState& s) {
    return (s.exStyle & LVS_EX_CHECKBOXES) != 0;
}

// The width of the state image column: the state list's, else the drawn check box's.
int StateWidth(const ListViewState& s) {
    // A state image list takes precedence over the drawn box, and makes the column appear even
    // without the check box style.
    if (s.images[LVSIL_STATE] != nullptr)
        return IconSize(s.images[LVSIL_STATE]).cx;
    return HasCheckBoxes(s) ? 16 : 0;
}

int LineHeight(HWND h, ListViewState& s) {
    if (s.lineHeight > 0)
        return s.lineHeight;
    HDC dc = GetDC(h);
    // The font measured must be the one Paint selects. The old one goes back before the DC is
    // released, since a DC must not be released with a foreign font in it.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    int height = std::max<int>(tm.tmHeight + 2, 16);
    height = std::max<int>(height, IconSize(s.images[LVSIL_SMALL]).cy);
    height = std::max<int>(height, IconSize(s.images[LVSIL_STATE]).cy);
    s.lineHeight = height;
    return height;
}

// Measures with the list's font on a DC of its own, so it can be called outside painting. The cost
// of a DC per call is why the list-mode width is cached.
int TextWidth(HWND h, const ListViewState& s, const std::u16string& text) {
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return size.cx;
}

bool IsReport(HWND h) {
    return (StyleOf(h) & LVS_TYPEMASK) == LVS_REPORT;
}

bool IsList(HWND h) {
    return (StyleOf(h) & LVS_TYPEMASK) == LVS_LIST;
}

RECT Client(HWND h) {
    RECT rc{};
    GetClientRect(h, &rc);
    return rc;
}

// The header strip a report list shows its column titles in.
int HeaderHeight(HWND h, ListViewState& s) {
    // 0 stands for no header, so callers can add or subtract the height in any view. A report list
    // without columns has no strip either.
    if (!IsReport(h) || (StyleOf(h) & LVS_NOCOLUMNHEADER) != 0 || s.columns.empty())
        return 0;
    return LineHeight(h, s) + 4;
}

int ColumnsWidth(const ListViewState& s) {
    int width = 0;
    for (const Column& c : s.columns)
        width += c.width;
    return width;
}

// The width of one column of a list-mode list: its widest item.
int ListColumnWidth(HWND h, ListViewState& s) {
    // The width set by message wins, then the cached one, and the items are measured last.
    // Whatever changes the first column's text, the font or the images must clear listWidth, or
    // Widen it.
    if (s.listSet > 0)
        return s.listSet;
    if (s.listWidth > 0)
        return s.listWidth;
    // An owner-data list is not asked for all its texts: its columns have a set width.
    int widest = s.ownerData ? kOwnerDataListWidth : 0;
    // Each text costs a measurement, so this runs once per cleared cache rather than once per
    // paint.
    for (int i = 0; i < Rows(s) && !s.ownerData; ++i)
        widest = std::max(widest, TextWidth(h, s, s.items[static_cast<size_t>(i)].text));
    // With a 16 pixel check box, 16 pixel icons and a widest text of 80, the column is 16 + 16 +
    // 80 + 12 = 124 pixels.
    s.listWidth = StateWidth(s) + IconSize(s.images[LVSIL_SMALL]).cx + widest + 12;
    return s.listWidth;
}

// A new item widens list mode's columns when it is the widest, without measuring the others again.
void Widen(HWND h, ListViewState& s, const std::u16string& text) {
    // With no cached width there is nothing to do: the next ListColumnWidth measures all items,
    // the new one among them.
    if (s.listWidth > 0)
        s.listWidth = std::max(s.listWidth, StateWidth(s) + IconSize(s.images[LVSIL_SMALL]).cx +
                                                TextWidth(h, s, text) + 12);
}

// The rows that fit the client area whole (at least one).
int PageRows(HWND h, ListViewState& s) {
    // A client height of 200 with a header of 20 and lines of 16 gives 180 / 16 = 11 rows. The
    // minimum of 1 keeps the divisions by this value valid when the window is tiny.
    return std::max<int>((Client(h).bottom - HeaderHeight(h, s)) / LineHeight(h, s), 1);
}

// List mode: the columns that fit whole (at least one), and how many there are.
int PageColumns(HWND h, ListViewState& s) {
    // The inner maximum guards the division, the outer one keeps a page of at least one column
    // when the column is wider than the window.
    return std::max<int>(Client(h).right / std::max(ListColumnWidth(h, s), 1), 1);
}

int ListColumns(HWND h, ListViewState& s) {
    // Items fill a column downwards before the next begins, so the division rounds up: 25 items at
    // 10 rows give (25 + 9) / 10 = 3 columns.
    const int rows = PageRows(h, s);
    return (Rows(s) + rows - 1) / rows;
}

// Zero means not measured. The callers then update the scrolling, which measures anew.
void InvalidateLayout(ListViewState& s) {
    s.lineHeight = 0;
    s.listWidth = 0;
}

// Sets a bar when it differs; true when it did.
bool SetBar(HWND h, int bar, const SCROLLINFO& want) {
    // Comparing first avoids needless work when a fill calls this once per item. If the bar cannot
    // be read, it counts as different and is set.
    SCROLLINFO now{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    if (GetScrollInfo(h, bar, &now) && now.nMin == want.nMin && now.nMax == want.nMax &&
        now.nPage == want.nPage && now.nPos == want.nPos)
        return false;
    // FALSE leaves the bar undrawn here; UpdateScroll redraws the frame once after both bars are
    // set.
    SetScrollInfo(h, bar, &want, FALSE);
    return true;
}

// Sets the scroll bars from the items and columns and keeps the scroll positions within them.
void UpdateScroll(HWND h, ListViewState& s) {
    // Setting a bar can resize the client area and send WM_SIZE, whose handler calls this again.
    // The inner call returns at once, and the second pass of the outer one picks up the new size.
    if (s.updatingScroll)
        return;
    s.updatingScroll = true;
    // With LVS_NOSCROLL the positions are still clamped, but no bar is touched and one pass is
    // enough.
    const bool bars = (StyleOf(h) & LVS_NOSCROLL) == 0;
    bool changed = false;
    // A bar that comes or goes changes the client area, so the second pass sizes with it.
    for (int pass = 0; pass < 2 && IsLiveWindow(h); ++pass) {
        SCROLLINFO vert{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        SCROLLINFO horz = vert;
        if (IsList(h)) {
            const int columns = ListColumns(h, s);
            const int page = PageColumns(h, s);
            // With 3 columns and 2 fitting, top can be at most 1. When all fit, the upper limit is
            // 0 and the list returns to its start.
            s.top = std::clamp(s.top, 0, std::max(columns - page, 0));
            s.scrollX = 0;
            horz.nMax = std::max(columns - 1, 0);
            horz.nPage = static_cast<UINT>(page);
            horz.nPos = s.top;
        } else {
            const int page = PageRows(h, s);
            s.top = std::clamp(s.top, 0, std::max(Rows(s) - page, 0));
            // A scroll bar's last position is nMax - nPage + 1. For 25 rows and a page of 11 that
            // is 24 - 11 + 1 = 14, the same as the 25 - 11 used to clamp top. The two must stay in
            // step.
            vert.nMax = std::max(Rows(s) - 1, 0);
            vert.nPage = static_cast<UINT>(page);
            vert.nPos = s.top;
            const int width = std::max<int>(Client(h).right, 1);
            // Outside report view the total is 0, which sends scrollX to 0 and leaves the sideways
            // bar without a range.
            const int total = IsReport(h) ? ColumnsWidth(s) : 0;
            s.scrollX = std::clamp(s.scrollX, 0, std::max(total - width, 0));
            horz.nMax = std::max(total - 1, 0);
            horz.nPage = static_cast<UINT>(width);
            horz.nPos = s.scrollX;
        }
        if (!bars)
            break;
        // SetBar stands to the left of || so that it runs even when an earlier call has already
        // set changed.
        changed = SetBar(h, SB_VERT, vert) || changed;
        changed = SetBar(h, SB_HORZ, horz) || changed;
    }
    s.updatingScroll = false;
    // Drawn with the next paint, not once for every item a long fill adds.
    if (changed && IsLiveWindow(h))
        RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

// For changes to content or layout: the scroll positions must be brought into range before the
// next paint uses them.
void Changed(HWND h, ListViewState& s) {
    UpdateScroll(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

// The parts of one item's line, left to right.
struct ItemParts {
    // All in client coordinates. Rectangles of items scrolled out of view lie outside the client
    // area and may be negative.
    RECT bounds{};
    RECT stateIcon{};
    RECT icon{};
    RECT label{};
};

// Computes the place from the index alone, so any valid index works, shown or not. Painting, hit
// testing and the edit's position all rest on it. Outside a report view with columns it needs the
// label's text, which for an owner-data list means a message to the parent.
ItemParts PartsOf(HWND h, ListViewState& s, int i) {
    ItemParts p;
    const int height = LineHeight(h, s);
    const int header = HeaderHeight(h, s);
    int x = -s.scrollX;
    // With a header of 20, lines of 16 and top at 5, item 7 starts at 20 + 2 * 16 = 52.
    int y = header + (i - s.top) * height;
    int width = Client(h).right;
    if (IsList(h)) {
        const int rows = PageRows(h, s);
        width = ListColumnWidth(h, s);
        // With 10 rows per column, columns 100 wide and top at 1, item 23 is in column 2 and row
        // 3, so x is (2 - 1) * 100 = 100 and y is three lines below the header height.
        x = (i / rows - s.top) * width;
        y = header + (i % rows) * height;
    } else if (IsReport(h) && !s.columns.empty()) {
        width = ColumnsWidth(s);
    }
    p.bounds = RECT{x, y, x + width, y + height};
    p.stateIcon = RECT{x, y, x + StateWidth(s), y + height};
    // The icon's space is reserved even for an item without an image, so that all labels start at
    // the same x.
    p.icon = RECT{p.stateIcon.right, y, p.stateIcon.right + IconSize(s.images[LVSIL_SMALL]).cx, y + height};
    int labelRight = 0;
    // In a report the label takes the rest of the first column, whatever the length of its text;
    // elsewhere it ends 6 pixels after the text.
    if (IsReport(h) && !s.columns.empty())
        labelRight = x + s.columns[0].width;
    else
        labelRight = p.icon.right + TextWidth(h, s, ItemText(h, s, i, 0)) + 6;
    p.label = RECT{p.icon.right, y, labelRight, y + height};
    return p;
}

// The item whose line holds the point, found from the layout rather than by walking the items.
int HitTest(HWND h, ListViewState& s, POINT pt, UINT* flags) {
    *flags = LVHT_NOWHERE;
    const int header = HeaderHeight(h, s);
    const int height = LineHeight(h, s);
    // A point in the header belongs to no item. A negative x can arrive while the mouse is
    // captured, and would divide to a wrong column.
    if (pt.y < header || pt.x < 0)
        return -1;
    int i = -1;
    if (IsList(h)) {
        const int rows = PageRows(h, s);
        const int row = (pt.y - header) / height;
        // The strip below the last whole row would otherwise count as an item of the next column.
        if (row >= rows)
            return -1;
        // The reverse of PartsOf: with top 1, columns 100 wide and 10 rows, x = 130 in row 3 gives
        // (1 + 1) * 10 + 3 = 23.
        i = (s.top + pt.x / std::max(ListColumnWidth(h, s), 1)) * rows + row;
    } else {
        i = s.top + (pt.y - header) / height;
    }
    // Catches the empty space after the last item, where the arithmetic still yields an index.
    if (!Valid(s, i))
        return -1;
    const ItemParts p = PartsOf(h, s, i);
    if (pt.x < p.bounds.left)
        return -1;
    if (pt.x < p.stateIcon.right) {
        *flags = LVHT_ONITEMSTATEICON;
        return i;
    }
    if (pt.x < p.icon.right) {
        *flags = LVHT_ONITEMICON;
        return i;
    }
    // Full row selection makes the whole line count as label, so a click on another column selects
    // the item too.
    if (pt.x < p.label.right || ((s.exStyle & LVS_EX_FULLROWSELECT) != 0 && pt.x < p.bounds.right)) {
        *flags = LVHT_ONITEMLABEL;
        return i;
    }
    return -1;
}

// Changes the item's state bits in the mask, asking and telling the parent; false when refused.
bool ChangeState(HWND h, ListViewState& s, int i, UINT state, UINT mask) {
    // The path for state changes that the parent is asked about. A refusal and a window destroyed
    // meanwhile both give false, so callers that loop test IsLiveWindow to tell them apart.
    if (!Valid(s, i))
        return false;
    const UINT old = StateOf(s, i);
    // Bits outside the mask survive. With selected (2) and focused (1) both set, state 0 and mask
    // 2 give 3 & ~2 = 1: still focused, no longer selected.
    const UINT now = (old & ~mask) | (state & mask);
    // No change counts as success and sends nothing, so repeating a selection does not notify the
    // parent again.
    if (now == old)
        return true;
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uNewState = now;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = ParamOf(s, i);
    // A non-zero answer refuses the change. The parent's code may also have destroyed the window
    // or removed the row, so both are tested before anything is written.
    if (Notify(h, nm.hdr, LVN_ITEMCHANGING) != 0 || !IsLiveWindow(h) || !Valid(s, i))
        return false;
    StateRef(s, i) = now;
    InvalidateRect(h, nullptr, TRUE);
    // Sent after the new state is stored, so a parent that queries the item from its handler sees
    // the new value.
    Notify(h, nm.hdr, LVN_ITEMCHANGED);
    return true;
}

// Takes the bits of the mask off every item but the one kept.
void ClearOthers(HWND h, ListViewState& s, int keep, UINT mask) {
    // Rows is asked again on each round because ChangeState can let the parent alter the list. An
    // item whose change is refused keeps its bits, and the loop goes on.
    for (int j = 0; j < Rows(s); ++j) {
        if (j == keep || (StateOf(s, j) & mask) == 0)
            continue;
        ChangeState(h, s, j, 0, mask);
        if (!IsLiveWindow(h))
            return;
    }
}

// Selects and focuses the one item (-1: none); with several selection allowed, bExtend keeps the rest.
void SelectOnly(HWND h, ListViewState& s, int i, bool bExtend = false) {
    // The others are cleared first, so the parent hears of items losing their state before the new
    // one gains it. When extending, just the focus is taken from them and their selection stays.
    ClearOthers(h, s, i, bExtend ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED);
    if (Valid(s, i))
        ChangeState(h, s, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Both anchors move, so a following Shift click or key starts its range at this item.
    s.anchor = i;
    s.selAnchor = i;
}

// Shift: selects the items from the range's start to i, and only those, focusing i.
void SelectRange(HWND h, ListViewState& s, int i) {
    // selAnchor is not moved here, so repeated Shift actions turn about the same start: with a
    // start of 4, going to 7 selects 4 to 7, and then going to 2 selects 2 to 4. Without a valid
    // start the range is i alone.
    const int from = Valid(s, s.selAnchor) ? s.selAnchor : i;
    const int lo = std::min(from, i);
    const int hi = std::max(from, i);
    for (int j = 0; j < Rows(s); ++j) {
        const bool in = j >= lo && j <= hi;
        // One call sets or clears both bits, so an item that needs no change sends nothing. A
        // refusal is passed over; a destroyed window ends the loop.
        if (!ChangeState(h, s, j, (in ? LVIS_SELECTED : 0) | (j == i ? LVIS_FOCUSED : 0),
                         LVIS_SELECTED | LVIS_FOCUSED) &&
            !IsLiveWindow(h))
            return;
    }
    s.anchor = i;
}

void ToggleCheck(HWND h, ListViewState& s, int i) {
    if (!Valid(s, i))
        return;
    // The mask keeps bits 12 to 15, so 0x2000 becomes 2, the checked box. Index 2 goes to 1 and
    // any other index, 0 included, goes to 2.
    const UINT index = (StateOf(s, i) & LVIS_STATEIMAGEMASK) >> 12;
    ChangeState(h, s, i, INDEXTOSTATEIMAGEMASK(index == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

// The search starts after start, so -1 begins at item 0 and passing back the last result continues
// from there. When both flags are given an item must satisfy both; with neither, the next row is
// returned. -1 ends the search.
int NextItem(const ListViewState& s, int start, UINT flags) {
    for (int i = std::max(start + 1, 0); i < Rows(s); ++i) {
        const UINT st = StateOf(s, i);
        if ((flags & LVNI_SELECTED) != 0 && (st & LVIS_SELECTED) == 0)
            continue;
        if ((flags & LVNI_FOCUSED) != 0 && (st & LVIS_FOCUSED) == 0)
            continue;
        return i;
    }
    return -1;
}

// Cuts the text to fit and ends it with a zero: "hello" into a size of 4 becomes "hel". A null
// buffer or a size of 0 is left alone.
void CopyText(const std::u16string& text, LPWSTR buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
}

void SetText(Item& item, int sub, LPCWSTR text) {
    // Null and the callback marker are both stored as an empty text; the marker must not be read
    // as a string.
    const std::u16string value =
        text != nullptr && text != LPSTR_TEXTCALLBACKW ? std::u16string(text) : std::u16string();
    if (sub == 0) {
        item.text = value;
        return;
    }
    // Grows the vector as far as needed: setting column 3 of an item without sub-items makes three
    // entries, the first two empty. Sub must not be negative.
    if (item.subItems.size() < static_cast<size_t>(sub))
        item.subItems.resize(static_cast<size_t>(sub));
    item.subItems[static_cast<size_t>(sub - 1)] = value;
}

// iItem must be a valid index. A new item takes its state directly, with no notification, while an
// existing one goes through ChangeState and the parent may refuse.
void ApplyItem(HWND h, ListViewState& s, const LVITEMW& in, bool bNew) {
    Item& item = s.items[static_cast<size_t>(in.iItem)];
    if ((in.mask & LVIF_TEXT) != 0) {
        SetText(item, in.iSubItem, in.pszText);
        // A changed text may have been the widest, so the width is measured again. For a new item
        // the caller uses Widen instead.
        if (!bNew && in.iSubItem == 0)
            s.listWidth = 0;
    }
    // Image, value and state belong to the item as a whole, so for a sub-item just the text is
    // taken.
    if (in.iSubItem != 0)
        return;
    if ((in.mask & LVIF_IMAGE) != 0)
        item.image = in.iImage;
    if ((in.mask & LVIF_PARAM) != 0)
        item.param = in.lParam;
    // State comes last because ChangeState calls the parent, which may alter the vector and leave
    // the item reference pointing nowhere.
    if ((in.mask & LVIF_STATE) != 0) {
        if (bNew)
            item.state = (item.state & ~in.stateMask) | (in.state & in.stateMask);
        else
            ChangeState(h, s, in.iItem, in.state, in.stateMask);
    }
}

// Keeps an index that follows its item when the item at `at` is inserted (+1) or deleted (-1).
void Shift(int& index, int at, int delta) {
    // For an index of 5: an insertion at 3 or at 5 makes it 6, a deletion at 3 makes it 4, and a
    // deletion at 5 makes it -1. An index of -1 stays -1 in each case, as `at` is never negative.
    if (delta > 0 && index >= at)
        ++index;
    else if (delta < 0 && index == at)
        index = -1;
    else if (delta < 0 && index > at)
        --index;
}

// Where a new item goes in a sorted list: after the items whose text sorts with it or before it.
int SortedPlace(const ListViewState& s, const std::u16string& text, bool descending) {
    // A binary search, so it relies on the items already being in this order. The comparison
    // ignores case: "b" going into "a", "B", "c" lands at 2, after its equal.
    const auto at = std::upper_bound(s.items.begin(), s.items.end(), text,
                                     [descending](const std::u16string& t, const Item& item) {
                                         const int c = _wcsicmp(t.c_str(), item.text.c_str());
                                         return descending ? c > 0 : c < 0;
                                     });
    return static_cast<int>(at - s.items.begin());
}

// A merge sort of the indexes that stays within its arrays whatever the callback answers (the
// standard sorts may run past their ends when a comparison is not consistent), and keeps the order
// of items that compare equal.
template <class Less> void MergeSort(std::vector<int>& order, Less less) {
    std::vector<int> buffer(order.size());
    // Sorted runs of 1, 2, 4 and so on are merged in pairs. With no item or just one the loop does
    // not run and the order stands.
    for (size_t width = 1; width < order.size(); width *= 2) {
        for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
            // Both limits are cut to the size: with 5 items and a width of 4, the only pair is 0
            // to 4 and 4 to 5. A run without a partner is simply copied.
            const size_t mid = std::min(lo + width, order.size());
            const size_t hi = std::min(lo + 2 * width, order.size());
            size_t a = lo;
            size_t b = mid;
            size_t out = lo;
            // Both bounds are tested before each comparison, which is what keeps the indexes in
            // range. The right side is taken only when it is strictly less, so on a tie the left
            // one goes first.
            while (a < mid && b < hi)
                buffer[out++] = less(order[b], order[a]) ? order[b++] : order[a++];
            while (a < mid)
                buffer[out++] = order[a++];
            while (b < hi)
                buffer[out++] = order[b++];
        }
        // After each pass the merged result is back in order, and buffer serves as the target of
        // the next.
        order.swap(buffer);
    }
}

bool SortItems(HWND h, ListViewState& s, PFNLVCOMPARE compare, LPARAM sortParam, bool byIndex) {
    if (s.ownerData || compare == nullptr)
        return false;
    const size_t n = s.items.size();
    // After sorting, order[k] is the old index of the item that belongs at place k.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Copied beforehand, so each item hands the callback the same value throughout the sort.
    std::vector<LPARAM> params(n);
    for (size_t i = 0; i < n; ++i)
        params[i] = s.items[i].param;
    // The items stay in place while the callback runs, so an index it is given still names its item.
    MergeSort(order, [&](int a, int b) {
        // The two sort messages differ here: one compares by the items' stored values, the other
        // by their indexes.
        const LPARAM first = byIndex ? static_cast<LPARAM>(a) : params[static_cast<size_t>(a)];
        const LPARAM second = byIndex ? static_cast<LPARAM>(b) : params[static_cast<size_t>(b)];
        return compare(first, second, sortParam) < 0;
    });
    if (!IsLiveWindow(h) || s.items.size() != n)
        return false; // the callback changed the list: nothing is moved
    std::vector<Item> sorted;
    sorted.reserve(n);
    // The inverse of order, needed to move remembered indexes. With order 2, 0, 1, old item 2 goes
    // to place 0, so placeOf[2] is 0, placeOf[0] is 1 and placeOf[1] is 2.
    std::vector<int> placeOf(n);
    for (size_t k = 0; k < n; ++k) {
        sorted.push_back(std::move(s.items[static_cast<size_t>(order[k])]));
        placeOf[static_cast<size_t>(order[k])] = static_cast<int>(k);
    }
    s.items.swap(sorted);
    // Anchors and the pending click follow their items. The edit's index is not among them because
    // the message handler ends any edit before it sorts.
    for (int* index : {&s.anchor, &s.selAnchor, &s.clickEdit})
        if (*index >= 0 && *index < static_cast<int>(n))
            *index = placeOf[static_cast<size_t>(*index)];
    InvalidateRect(h, nullptr, TRUE);
    return true;
}

void PaintBackground(HWND h, const ListViewState& s, HDC dc) {
    // CLR_NONE leaves what is already on the DC.
    if (s.back == CLR_NONE)
        return;
    RECT rc = Client(h);
    HBRUSH brush = CreateSolidBrush(Answer(s.back, COLOR_WINDOW));
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

void PaintHeader(HWND h, ListViewState& s, HDC dc) {
    const int height = HeaderHeight(h, s);
    if (height == 0)
        return;
    // The titles start at the same offset as the rows, so both move together when the view scrolls
    // sideways.
    int x = -s.scrollX;
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (const Column& c : s.columns) {
        RECT cell{x, 0, x + c.width, height};
        FillRect(dc, &cell, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &cell, EDGE_RAISED, BF_RECT);
        RECT label{cell.left + 4, cell.top, cell.right - 4, cell.bottom};
        // The titles stay at the left whatever their column's alignment; the sort arrow shows.
        DrawColumnTitle(dc, label, c.text, c.fmt & (HDF_SORTUP | HDF_SORTDOWN), DT_NOPREFIX);
        x += c.width;
    }
    // The strip goes on past the last column, as a header does.
    const RECT client = Client(h);
    if (x < client.right) {
        RECT rest{x, 0, client.right, height};
        FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
}

void PaintItem(HWND h, ListViewState& s, HDC dc, int i, bool focused) {
    // May call the parent for the label's text in an owner-data list, as the text request below
    // does, so the row is tested again before its state is read.
    const ItemParts p = PartsOf(h, s, i);
    Shown first;
    // Stays null for an owner-data list; the sub-item code below reads it on the other branch
    // only.
    const Item* item = nullptr;
    if (s.ownerData) {
        first = AskParent(h, i, 0, LVIF_TEXT | LVIF_IMAGE);
        if (!IsLiveWindow(h) || !Valid(s, i))
            return;
    } else {
        item = &s.items[static_cast<size_t>(i)];
        first.text = item->text;
        first.image = item->image;
    }
    const UINT state = StateOf(s, i);
    const int mid = (p.bounds.top + p.bounds.bottom) / 2;
    const UINT stateIndex = (state & LVIS_STATEIMAGEMASK) >> 12;
    // Index 0 means the item has no state image, so its column stays blank.
    if (p.stateIcon.right > p.stateIcon.left && stateIndex > 0) {
        if (s.images[LVSIL_STATE] != nullptr) {
            const SIZE sz = IconSize(s.images[LVSIL_STATE]);
            ImageList_Draw(s.images[LVSIL_STATE], static_cast<int>(stateIndex), dc, p.stateIcon.left,
                           mid - sz.cy / 2, ILD_TRANSPARENT);
        } else {
            // A box of 13 by 13 pixels: from left + 1 to left + 14, and from mid - 6 to mid + 7.
            RECT box{p.stateIcon.left + 1, mid - 6, p.stateIcon.left + 14, mid + 7};
            DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (stateIndex >= 2 ? DFCS_CHECKED : 0));
        }
    }
    if (s.images[LVSIL_SMALL] != nullptr && first.image >= 0) {
        const SIZE sz = IconSize(s.images[LVSIL_SMALL]);
        ImageList_Draw(s.images[LVSIL_SMALL], first.image, dc, p.icon.left, mid - sz.cy / 2, ILD_TRANSPARENT);
    }
    const bool selected = (state & LVIS_SELECTED) != 0;
    // A selection in a list without the focus shows only with LVS_SHOWSELALWAYS.
    const bool marked = selected && (focused || (StyleOf(h) & LVS_SHOWSELALWAYS) != 0);
    // The area to fill, which full row selection widens. The first text is still drawn within
    // p.label, so it cannot run into the second column.
    RECT label = p.label;
    if ((s.exStyle & LVS_EX_FULLROWSELECT) != 0)
        label.right = p.bounds.right;
    COLORREF text = Answer(s.text, COLOR_WINDOWTEXT);
    if (marked) {
        // Without the focus the mark is the plain face colour, and the text keeps its normal
        // colour to stay readable on it.
        FillRect(dc, &label, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_3DFACE));
        if (focused)
            text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (s.textBack != CLR_NONE && s.textBack != CLR_DEFAULT) {
        HBRUSH brush = CreateSolidBrush(s.textBack);
        FillRect(dc, &label, brush);
        DeleteObject(brush);
    }
    SetTextColor(dc, text);
    RECT firstCell = p.label;
    firstCell.left += 2;
    DrawTextW(dc, first.text.c_str(), static_cast<int>(first.text.size()), &firstCell,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (IsReport(h)) {
        const RECT client = Client(h);
        int x = p.bounds.left + (s.columns.empty() ? 0 : s.columns[0].width);
        // Stops at the first column beyond the right edge, so an owner-data parent is not asked
        // for texts that cannot be seen.
        for (size_t c = 1; c < s.columns.size() && x < client.right; ++c) {
            const int width = s.columns[c].width;
            // Columns scrolled off to the left are skipped, but x must still advance past them.
            if (x + width > 0) {
                std::u16string sub;
                bool has = true;
                if (s.ownerData) {
                    sub = AskParent(h, i, static_cast<int>(c), LVIF_TEXT).text;
                    if (!IsLiveWindow(h))
                        return;
                } else if (const std::u16string* t = TextOf(*item, static_cast<int>(c))) {
                    sub = *t;
                } else {
                    has = false;
                }
                RECT cell{x + 4, p.bounds.top, x + width - 4, p.bounds.bottom};
                if (has) {
                    const UINT align = s.columns[c].fmt == LVCFMT_RIGHT    ? DT_RIGHT
                                       : s.columns[c].fmt == LVCFMT_CENTER ? DT_CENTER
                                                                           : DT_LEFT;
                    // The first label may have been drawn in the highlight colour. Unless the mark
                    // covers the whole row, the other columns stand on the normal background and
                    // need the normal colour.
                    if (!marked || (s.exStyle & LVS_EX_FULLROWSELECT) == 0)
                        SetTextColor(dc, Answer(s.text, COLOR_WINDOWTEXT));
                    DrawTextW(dc, sub.c_str(), static_cast<int>(sub.size()), &cell,
                              align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
                }
            }
            x += width;
        }
    }
    // Drawn last, over text and fill, along the same rectangle that the selection uses.
    if ((state & LVIS_FOCUSED) != 0 && focused)
        DrawFocusRect(dc, &label);
}

// The items whose lines the client area shows, whole or in part.
void VisibleRange(HWND h, ListViewState& s, int& from, int& to) {
    if (IsList(h)) {
        const int rows = PageRows(h, s);
        from = s.top * rows;
        // One column more than fits whole, for the one cut off at the right. With top 1, 10 rows
        // and a page of 2, the range is 10 to 39.
        to = from + (PageColumns(h, s) + 1) * rows - 1;
    } else {
        from = s.top;
        const int height = LineHeight(h, s);
        // Rounds up to include a row cut off at the bottom: 180 pixels at 16 each give (180 + 15)
        // / 16 = 12 rows, so to is from + 11.
        to = from + (Client(h).bottom - HeaderHeight(h, s) + height - 1) / height - 1;
    }
    // Both ends are inclusive. An empty list gives to = -1, which is below from, so loops over the
    // range do nothing.
    to = std::min(to, Rows(s) - 1);
}

void Paint(HWND h, ListViewState& s, HDC dc) {
    PaintBackground(h, s, dc);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    SetBkMode(dc, TRANSPARENT);
    int from = 0;
    int to = -1;
    VisibleRange(h, s, from, to);
    // Tells the parent which rows are about to be asked for, so it can fetch them together. It is
    // sent again only when the range differs from the last one; Resize clears the remembered
    // range.
    if (s.ownerData && from <= to && (from != s.hintFrom || to != s.hintTo)) {
        s.hintFrom = from;
        s.hintTo = to;
        NMLVCACHEHINT hint{};
        hint.iFrom = from;
        hint.iTo = to;
        Notify(h, hint.hdr, LVN_ODCACHEHINT);
    }
    // While a label is edited the focus is in the child edit, yet the selection must still look
    // active.
    const bool focused = GetFocus() == h || (s.edit != nullptr && GetFocus() == s.edit);
    // Painting an owner-data row runs the parent's code, so the window and the row count are
    // tested again before each one.
    for (int i = from; i <= to && IsLiveWindow(h) && i < Rows(s); ++i)
        PaintItem(h, s, dc, i, focused);
    if (IsLiveWindow(h))
        PaintHeader(h, s, dc); // over rows that reach under it
    // The DC is not the list's own, so its former font goes back before it is returned.
    SelectObject(dc, oldFont);
}

// An item of -1 reports a click on empty space. The parent's answer is returned, as the right
// click depends on it.
LRESULT NotifyClick(HWND h, UINT code, int item, POINT pt) {
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.ptAction = pt;
    return Notify(h, nm.hdr, code);
}

// Scrolls to the first row (list mode: column) and the sideways offset, repainting when they moved.
void ScrollTo(HWND h, ListViewState& s, int top, int x) {
    // The wanted position may be out of range, as UpdateScroll clamps it. Comparing afterwards
    // means that a request for -3 at the top changes nothing and does not repaint.
    const int oldTop = s.top;
    const int oldX = s.scrollX;
    s.top = top;
    s.scrollX = x;
    UpdateScroll(h, s);
    if (s.top != oldTop || s.scrollX != oldX) {
        // The edit is a child window and does not move with the painted rows, so it is put back
        // over its label.
        if (s.edit != nullptr) {
            const ItemParts p = PartsOf(h, s, s.editItem);
            SetWindowPos(s.edit, nullptr, p.label.left, p.label.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        InvalidateRect(h, nullptr, TRUE);
    }
}

void EnsureVisible(HWND h, ListViewState& s, int i, bool partialOk) {
    if (!Valid(s, i))
        return;
    // List mode scrolls by whole columns, so the item is first turned into its column.
    if (IsList(h)) {
        const int column = i / PageRows(h, s);
        const int page = PageColumns(h, s);
        int top = s.top;
        if (column < top)
            top = column;
        else if (column >= top + page)
            top = column - page + 1;
        ScrollTo(h, s, top, s.scrollX);
        return;
    }
    const int page = PageRows(h, s);
    int top = s.top;
    // A row cut off at the bottom edge counts as visible here, so such an item causes no
    // scrolling.
    if (partialOk) {
        int from = 0;
        int to = -1;
        VisibleRange(h, s, from, to);
        if (i >= from && i <= to)
            return;
    }
    // Scrolls as little as possible: an item above becomes the first row, one below the last whole
    // row. Item 20 with a page of 11 and top at 0 moves top to 20 - 11 + 1 = 10.
    if (i < top)
        top = i;
    else if (i >= top + page)
        top = i - page + 1;
    ScrollTo(h, s, top, s.scrollX);
}

// A scroll-bar code as a new position, from the current one, a page and the last position.
int ScrollCode(HWND h, int bar, WPARAM wParam, int pos, int line, int page, int last) {
    // The result may lie outside the range; ScrollTo clamps it. Even last may be given as the
    // count of rows for the same reason.
    switch (LOWORD(wParam)) {
    case SB_LINEUP:
        return pos - line;
    case SB_LINEDOWN:
        return pos + line;
    case SB_PAGEUP:
        return pos - page;
    case SB_PAGEDOWN:
        return pos + page;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The 16 bits of the message cannot hold the position of a long list; the bar's can, when
        // it is the bar's drag the message comes from.
        const int sent = static_cast<int>(HIWORD(wParam));
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        // Position 70000 arrives as 70000 - 65536 = 4464. The bar's own 70000 has the same low 16
        // bits, so the full value is used. If they differ, the message was not sent by a drag and
        // its value is taken as it is.
        if (GetScrollInfo(h, bar, &si) && (si.nTrackPos & 0xFFFF) == sent)
            return si.nTrackPos;
        return sent;
    }
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return last;
    // SB_ENDSCROLL ends up here and keeps the position.
    default:
        return pos;
    }
}

void EndEdit(HWND h, ListViewState& s, bool accept);

void OnVScroll(HWND h, ListViewState& s, WPARAM wParam) {
    // List mode fills whole columns and scrolls sideways only.
    if (IsList(h))
        return;
    // A drag of the thumb keeps the edit open and ScrollTo moves it along; the other scroll
    // commands finish the edit and offer its text to the parent.
    if (LOWORD(wParam) != SB_THUMBTRACK && LOWORD(wParam) != SB_ENDSCROLL)
        EndEdit(h, s, true);
    ScrollTo(h, s, ScrollCode(h, SB_VERT, wParam, s.top, 1, PageRows(h, s), Rows(s)), s.scrollX);
}

void OnHScroll(HWND h, ListViewState& s, WPARAM wParam) {
    if (LOWORD(wParam) != SB_THUMBTRACK && LOWORD(wParam) != SB_ENDSCROLL)
        EndEdit(h, s, true);
    if (IsList(h)) {
        // In list mode the sideways position counts columns and is kept in top, not in scrollX.
        ScrollTo(h, s, ScrollCode(h, SB_HORZ, wParam, s.top, 1, PageColumns(h, s), ListColumns(h, s)), 0);
        return;
    }
    const int width = Client(h).right;
    ScrollTo(h, s, s.top, ScrollCode(h, SB_HORZ, wParam, s.scrollX, kScrollStep, width, ColumnsWidth(s)));
}

void OnWheel(HWND h, ListViewState& s, WPARAM wParam) {
    EndEdit(h, s, true);
    // The value used if the system setting cannot be read.
    UINT lines = 3;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // Fine wheels send parts of a notch. Three messages of 40 add up to 120, one notch; before
    // that nothing scrolls.
    s.wheelRest += GET_WHEEL_DELTA_WPARAM(wParam);
    const int notches = s.wheelRest / WHEEL_DELTA;
    // The division cuts towards zero, so the rest keeps its sign: -150 is -1 notch with -30 left
    // over.
    s.wheelRest -= notches * WHEEL_DELTA;
    if (notches == 0)
        return;
    // A positive notch means the wheel was turned away from the user, which moves towards the
    // start. In list mode a notch is one column, whatever the lines setting.
    if (IsList(h))
        ScrollTo(h, s, s.top - notches, 0);
    else if (lines == kWheelPageScroll)
        ScrollTo(h, s, s.top - notches * PageRows(h, s), s.scrollX);
    else
        ScrollTo(h, s, s.top - notches * static_cast<int>(lines), s.scrollX);
}

bool OnKey(HWND h, ListViewState& s, WPARAM key) {
    NMLVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(key);
    // The parent hears of each key first, and its answer is not used; it may have closed the
    // window in its handler.
    Notify(h, nm.hdr, LVN_KEYDOWN);
    if (!IsLiveWindow(h))
        return true;
    // Left and right scroll the columns instead of moving the focus, and do so even when the list
    // has no rows.
    if (IsReport(h) && (key == VK_LEFT || key == VK_RIGHT)) {
        OnHScroll(h, s, key == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT);
        return true;
    }
    const int count = Rows(s);
    if (count == 0)
        return false;
    const int focus = NextItem(s, -1, LVNI_FOCUSED);
    // With nothing focused yet, an arrow goes to the first item.
    const bool fresh = focus < 0 && !Valid(s, s.anchor);
    // The focused item may be missing, for example after its deletion, in which case the last
    // anchor is the starting point, brought into the range of the rows.
    const int from = focus >= 0 ? focus : std::clamp(s.anchor, 0, count - 1);
    int to = from;
    const bool list = IsList(h);
    const int rows = PageRows(h, s);
    // A page: list mode's columns that show, else the rows that show whole.
    const int page = list ? rows * PageColumns(h, s) : rows;
    const int firstShown = list ? s.top * rows : s.top;
    const int lastShown = std::min(firstShown + page - 1, count - 1);
    switch (key) {
    case VK_UP:
        to = from - 1;
        break;
    case VK_DOWN:
        to = from + 1;
        break;
    case VK_LEFT:
        // Items run down the columns, so the neighbour at the side is a whole column of rows away.
        to = list ? from - rows : from;
        break;
    case VK_RIGHT:
        to = list ? from + rows : from;
        break;
    case VK_PRIOR: // to the first item shown, or a page up from there
        // With rows 10 to 14 shown (a page of 5), a press at 12 goes to 10, and the next goes to
        // 10 - 4 = 6. Moving by one less than a page keeps one row in view for orientation.
        to = from > firstShown ? firstShown : from - (page - 1);
        break;
    case VK_NEXT: // to the last item shown, or a page down from there
        // The mirror image: from 12 to 14, then 14 + 4 = 18.
        to = from < lastShown ? lastShown : from + (page - 1);
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = count - 1;
        break;
    // Keys that do not move the focus go on to the default procedure.
    default:
        return false;
    }
    if (fresh && key != VK_HOME && key != VK_END && key != VK_NEXT && key != VK_PRIOR)
        to = 0;
    // Movement past either end stops at the first or last row.
    to = std::clamp(to, 0, count - 1);
    const bool multi = (StyleOf(h) & LVS_SINGLESEL) == 0;
    // GetKeyState is negative while the key is down. Shift is tested first, so it wins when both
    // keys are held.
    if (multi && GetKeyState(VK_SHIFT) < 0) {
        SelectRange(h, s, to);
    } else if (multi && GetKeyState(VK_CONTROL) < 0) {
        // Ctrl moves the focus alone.
        ClearOthers(h, s, to, LVIS_FOCUSED);
        ChangeState(h, s, to, LVIS_FOCUSED, LVIS_FOCUSED);
        // selAnchor stays where it was, so a later Shift range still starts at the old place.
        s.anchor = to;
    } else {
        SelectOnly(h, s, to);
    }
    if (IsLiveWindow(h))
        EnsureVisible(h, s, to, false);
    return true;
}

LRESULT CALLBACK LabelEditProc(HWND e, UINT msg, WPARAM wParam, LPARAM lParam);

// Puts the item's label into an edit over it; null when the parent refused or there is no item.
HWND BeginEdit(HWND h, ListViewState& s, int i) {
    // There is one edit at a time. The earlier one is finished with its text offered to the
    // parent, whose handler may change the list, hence the test that follows.
    EndEdit(h, s, true);
    if (!IsLiveWindow(h) || !Valid(s, i))
        return nullptr;
    if (GetFocus() != h)
        SetFocus(h);
    // Must come before PartsOf, since scrolling changes the rectangle that the edit is placed in.
    EnsureVisible(h, s, i, false);
    std::u16string text = ItemText(h, s, i, 0);
    const ItemParts p = PartsOf(h, s, i);
    RECT r = p.label;
    // Room for the whole text plus 16 pixels, cut at the client's right edge but never below 40.
    // With left at 20, a label ending at 90, a text of 100 and a client 120 wide: 136, cut to 120.
    r.right = std::max<LONG>(r.right, r.left + TextWidth(h, s, text) + 16);
    r.right = std::min<LONG>(r.right, std::max<LONG>(Client(h).right, r.left + 40));
    // The edit exists before the parent is asked, so it may set it up (a text limit, say).
    HWND e = CreateWindowEx(0, u"EDIT", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | ES_LEFT, r.left,
                            r.top, r.right - r.left, r.bottom - r.top, h,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
    if (e == nullptr)
        return nullptr;
    SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(s.font)), 0);
    // Recorded before the parent is notified, so that LVM_GETEDITCONTROL already answers with this
    // edit during that notification.
    s.edit = e;
    s.editItem = i;
    // Until this is stored, LabelEditProc has no procedure to pass messages on to and uses the
    // default one.
    s.editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelEditProc)));
    NMLVDISPINFOW nm{};
    nm.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    nm.item.iItem = i;
    nm.item.pszText = text.data();
    nm.item.cchTextMax = static_cast<int>(text.size()) + 1;
    nm.item.state = StateOf(s, i);
    nm.item.lParam = ParamOf(s, i);
    const bool refused = Notify(h, nm.hdr, LVN_BEGINLABELEDITW) != 0;
    // The parent's handler may have ended this edit, or ended it and begun another. What s.edit
    // names then is not this call's to clean up.
    if (!IsLiveWindow(h) || s.edit != e)
        return nullptr;
    if (refused || !IsLiveWindow(e) || !Valid(s, i)) {
        // Cleared before the window is destroyed, so that a loss of focus during destruction does
        // not reach EndEdit and report an edit that never began.
        s.edit = nullptr;
        s.editItem = -1;
        if (IsLiveWindow(e))
            DestroyWindow(e);
        return nullptr;
    }
    // Created without WS_VISIBLE, so nothing flashes up when the parent refuses.
    ShowWindow(e, SW_SHOW);
    SendMessage(e, EM_SETSEL, 0, -1);
    SetFocus(e);
    InvalidateRect(h, nullptr, TRUE);
    return e;
}

// Ends the edit: the parent is told the text (null when cancelled) and, answering non-zero, the
// item takes it.
void EndEdit(HWND h, ListViewState& s, bool accept) {
    // Callers need not check whether an edit is open. The flag turns back the nested calls made by
    // the focus change below or by the parent's handler.
    if (s.edit == nullptr || s.ending)
        return;
    s.ending = true;
    HWND e = s.edit;
    const int i = s.editItem;
    // Read while the edit still exists, before the focus moves and before the parent's code runs.
    std::u16string text = IsLiveWindow(e) ? WindowTextOf(e) : std::u16string();
    // The focus comes back to the list before the edit goes, as the user was in the list.
    if (GetFocus() == e && IsLiveWindow(h))
        SetFocus(h);
    NMLVDISPINFOW nm{};
    nm.item.mask = LVIF_TEXT;
    nm.item.iItem = i;
    nm.item.pszText = accept ? text.data() : nullptr;
    nm.item.cchTextMax = accept ? static_cast<int>(text.size()) + 1 : 0;
    // The item may already be gone; the parent is then told the index without a value or a state.
    if (Valid(s, i)) {
        nm.item.lParam = ParamOf(s, i);
        nm.item.state = StateOf(s, i);
        nm.item.mask |= LVIF_PARAM | LVIF_STATE;
    }
    // Sent for a cancelled edit too, with a null text, so the parent sees an end for the edit it
    // allowed.
    const LRESULT taken = Notify(h, nm.hdr, LVN_ENDLABELEDITW);
    if (IsLiveWindow(h)) {
        // An owner-data list has no text to store; its parent keeps the new one, and the next
        // paint asks for it.
        if (accept && taken != 0 && Valid(s, i) && !s.ownerData) {
            s.items[static_cast<size_t>(i)].text = text;
            s.listWidth = 0;
        }
        InvalidateRect(h, nullptr, TRUE);
    }
    // The record is cleared before the window is destroyed, so messages sent during destruction
    // find no current edit.
    s.edit = nullptr;
    s.editItem = -1;
    s.ending = false;
    if (IsLiveWindow(e))
        DestroyWindow(e);
}

LRESULT CALLBACK LabelEditProc(HWND e, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND h = GetParent(e);
    // Held for the whole call, because ending the edit can lead to the list's destruction and the
    // removal of its record from the table.
    std::shared_ptr<ListViewState> sp = States().Get(h);
    if (!sp || sp->editProc == nullptr)
        return DefWindowProc(e, msg, wParam, lParam);
    const WNDPROC base = sp->editProc;
    switch (msg) {
    case WM_GETDLGCODE:
        // Enter and Escape end the edit rather than pressing the dialog's buttons.
        return CallWindowProc(base, e, msg, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        // Enter accepts and Escape cancels. EndEdit destroys this window, so the key must not go
        // on to the edit's own procedure.
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            if (sp->edit == e)
                EndEdit(h, *sp, wParam == VK_RETURN);
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters of the same two keys are swallowed, as a single-line edit answers them
        // with a beep.
        if (wParam == u'\r' || wParam == 0x1B)
            return 0;
        break;
    case WM_KILLFOCUS: {
        // The edit handles the loss of focus first, while it still exists; EndEdit destroys it
        // afterwards.
        const LRESULT r = CallWindowProc(base, e, msg, wParam, lParam);
        if (sp->edit == e)
            EndEdit(h, *sp, true);
        return r;
    }
    default:
        break;
    }
    return CallWindowProc(base, e, msg, wParam, lParam);
}

// Negative counts become 0. A list with items of its own just records the number; an owner-data
// list also fits its states to it, which keeps odStates and count equal in length.
void Resize(ListViewState& s, int count) {
    s.count = std::max(0, count);
    if (!s.ownerData)
        return;
    // Rows that stay keep their states, and added ones start with the empty box when check boxes
    // are on.
    s.odStates.resize(static_cast<size_t>(s.count), HasCheckBoxes(s) ? INDEXTOSTATEIMAGEMASK(1) : 0);
    // Remembered indexes past the new end are dropped, so none points at a row that is gone.
    for (int* index : {&s.anchor, &s.selAnchor, &s.clickEdit})
        if (*index >= s.count)
            *index = -1;
    // Forces a new cache hint at the next paint, even when the same rows are shown.
    s.hintFrom = -1;
    s.hintTo = -1;
    s.listWidth = 0;
}

} // namespace

LRESULT CALLBACK ListViewWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // This local pointer keeps the record alive until the message is done, even when a
    // notification leads to the window's destruction and WM_NCDESTROY removes the table's entry.
    // The reference s below depends on it.
    std::shared_ptr<ListViewState> state = States().Get(h);
    if (state == nullptr) {
        // Windows sends a few messages before WM_NCCREATE, and they need no record.
        if (msg != WM_NCCREATE)
            return DefWindowProc(h, msg, wParam, lParam);
        state = States().Create(h);
        // The kind of list is settled here. Nothing later changes ownerData, so a style changed
        // afterwards does not turn one kind into the other.
        if (const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam))
            state->ownerData = (cs->style & LVS_OWNERDATA) != 0;
    }
    ListViewState& s = *state;
    switch (msg) {
    // Child windows still exist at this point, so an open edit can be cancelled in the normal way
    // and the parent gets its end notice.
    case WM_DESTROY:
        EndEdit(h, s, false);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_NCDESTROY:
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
        PaintBackground(h, s, reinterpret_cast<HDC>(wParam));
        // Tells the system that the background is done, so it does not erase it again.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, s, dc); });
        return 0;
    case WM_SIZE:
        UpdateScroll(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_STYLECHANGED: {
        // Another view lays the items out anew; the scroll bars coming and going change nothing.
        const auto* ss = reinterpret_cast<const STYLESTRUCT*>(lParam);
        if (static_cast<int>(wParam) == GWL_STYLE && ss != nullptr &&
            ((ss->styleOld ^ ss->styleNew) & (LVS_TYPEMASK | LVS_NOCOLUMNHEADER | LVS_NOSCROLL)) != 0) {
            s.top = 0;
            s.scrollX = 0;
            s.listWidth = 0;
            Changed(h, s);
        }
        return 0;
    }
    case WM_SETFONT:
        // The list keeps the handle only and never deletes the font, which stays the caller's.
        s.font = reinterpret_cast<HFONT>(wParam);
        InvalidateLayout(s);
        UpdateScroll(h, s);
        if (LOWORD(lParam) != 0)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        NotifyFocus(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // Read before EndEdit, which may give the focus back to the list. A click that merely ends
        // an edit must not count as a second click on the label.
        const bool hadFocus = GetFocus() == h;
        EndEdit(h, s, true);
        if (GetFocus() != h)
            SetFocus(h);
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The header is painted by the list and is no window of its own, so its clicks are found
        // here, by adding up the column widths.
        if (msg != WM_RBUTTONDOWN && pt.y >= 0 && pt.y < HeaderHeight(h, s)) {
            // A click on a column's title asks the parent to sort by it.
            int x = -s.scrollX;
            for (size_t c = 0; c < s.columns.size(); ++c) {
                if (pt.x >= x && pt.x < x + s.columns[c].width) {
                    NMLISTVIEW nm{};
                    nm.iItem = -1;
                    nm.iSubItem = static_cast<int>(c);
                    nm.ptAction = pt;
                    Notify(h, nm.hdr, LVN_COLUMNCLICK);
                    break;
                }
                x += s.columns[c].width;
            }
            return 0;
        }
        UINT flags = 0;
        const int i = HitTest(h, s, pt, &flags);
        if (!IsLiveWindow(h))
            return 0;
        // The second press of a double click comes before the edit timer runs out, and stops the
        // edit that the first press prepared.
        if (msg == WM_LBUTTONDBLCLK) {
            KillTimer(h, kEditTimer);
            s.clickEdit = -1;
            NotifyClick(h, NM_DBLCLK, i, pt);
            return 0;
        }
        if (i >= 0) {
            // The state before this click, read ahead of the selection code below; whether the
            // click toggles or starts an edit depends on it.
            const UINT before = StateOf(s, i);
            const bool multi = (StyleOf(h) & LVS_SINGLESEL) == 0;
            const bool extend = multi && (wParam & MK_CONTROL) != 0;
            if (multi && (wParam & MK_SHIFT) != 0)
                SelectRange(h, s, i);
            else if (extend && (before & LVIS_SELECTED) != 0)
                ChangeState(h, s, i, 0, LVIS_SELECTED);
            else
                SelectOnly(h, s, i, extend);
            if (msg == WM_LBUTTONDOWN && flags == LVHT_ONITEMSTATEICON && HasCheckBoxes(s))
                ToggleCheck(h, s, i);
            // A second click on the label of the focused item edits it, unless it becomes a double click.
            const UINT both = LVIS_SELECTED | LVIS_FOCUSED;
            // The item must already have been selected and focused in a list that had the focus,
            // so the click that first selects an item never opens its edit.
            if (msg == WM_LBUTTONDOWN && IsLiveWindow(h) && (StyleOf(h) & LVS_EDITLABELS) != 0 && hadFocus &&
                flags == LVHT_ONITEMLABEL && (before & both) == both &&
                (wParam & (MK_CONTROL | MK_SHIFT)) == 0) {
                s.clickEdit = i;
                SetTimer(h, kEditTimer, GetDoubleClickTime(), nullptr);
            }
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == kEditTimer) {
            // Timers repeat until killed, and this one is meant to run once.
            KillTimer(h, kEditTimer);
            const int i = s.clickEdit;
            s.clickEdit = -1;
            // Time has passed since the click: the item may have been deleted and the focus or the
            // list's focused item may have moved, and then no edit opens.
            if (Valid(s, i) && GetFocus() == h && (StateOf(s, i) & LVIS_FOCUSED) != 0)
                BeginEdit(h, s, i);
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        UINT flags = 0;
        const int i = HitTest(h, s, pt, &flags);
        if (msg == WM_LBUTTONUP) {
            NotifyClick(h, NM_CLICK, i, pt);
            return 0;
        }
        // Unless the parent takes the right click, it becomes a context menu.
        if (NotifyClick(h, NM_RCLICK, i, pt) == 0 && IsLiveWindow(h)) {
            // The mouse message carries client coordinates, while WM_CONTEXTMENU expects them
            // relative to the screen.
            POINT screen = pt;
            ClientToScreen(h, &screen);
            SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(screen.x, screen.y));
        }
        return 0;
    }
    case WM_KEYDOWN:
        return OnKey(h, s, wParam) ? 0 : DefWindowProc(h, msg, wParam, lParam);
    case WM_CHAR:
        // Space toggles the box of each selected item on its own, so a mixed selection stays
        // mixed. Other characters are swallowed.
        if (wParam == u' ' && HasCheckBoxes(s)) {
            for (int i = NextItem(s, -1, LVNI_SELECTED); i >= 0 && IsLiveWindow(h);
                 i = NextItem(s, i, LVNI_SELECTED))
                ToggleCheck(h, s, i);
        }
        return 0;
    case WM_VSCROLL:
        OnVScroll(h, s, wParam);
        return 0;
    case WM_HSCROLL:
        OnHScroll(h, s, wParam);
        return 0;
    case WM_MOUSEWHEEL: {
        // OnWheel clamps its movement, so an unchanged position shows that the list is at its end
        // or that a notch is not yet complete.
        const int top = s.top;
        const int scrollX = s.scrollX;
        OnWheel(h, s, wParam);
        // A list with nowhere to scroll hands the wheel on to the form it lies in.
        if (IsLiveWindow(h) && s.top == top && s.scrollX == scrollX)
            return DefWindowProc(h, msg, wParam, lParam);
        return 0;
    }
    case WM_COMMAND:
        return 0; // the label edit's notifications: its ends are the edit procedure's
    case LVM_GETITEMCOUNT:
        return ItemCount(s);
    case LVM_SETITEMCOUNT:
        Resize(s, static_cast<int>(wParam));
        // The edit is cancelled if its row fell off the end of the shortened list.
        if (s.ownerData && !Valid(s, s.editItem))
            EndEdit(h, s, false);
        Changed(h, s);
        return TRUE;
    case LVM_DELETEALLITEMS: {
        EndEdit(h, s, false);
        // Told item by item, as the parent may keep data for each.
        while (!s.items.empty() && IsLiveWindow(h)) {
            NMLISTVIEW nm{};
            nm.iItem = 0;
            nm.lParam = s.items.front().param;
            // The item is erased before the parent hears of it, and its value is kept in nm. The
            // front item goes each time, so the index reported is 0 throughout.
            s.items.erase(s.items.begin());
            Notify(h, nm.hdr, LVN_DELETEITEM);
        }
        if (!IsLiveWindow(h))
            return TRUE;
        Resize(s, 0);
        s.anchor = -1;
        s.selAnchor = -1;
        s.top = 0;
        s.scrollX = 0;
        s.listWidth = 0;
        Changed(h, s);
        return TRUE;
    }
    case LVM_INSERTITEMW: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (s.ownerData || in == nullptr || in->iSubItem != 0 || in->iItem < 0)
            return -1;
        // An index past the end appends. With a sorting style the index given is replaced by the
        // sorted place.
        int at = std::min(in->iItem, static_cast<int>(s.items.size()));
        const DWORD sort = StyleOf(h) & (LVS_SORTASCENDING | LVS_SORTDESCENDING);
        if (sort != 0) {
            const bool hasText =
                (in->mask & LVIF_TEXT) != 0 && in->pszText != nullptr && in->pszText != LPSTR_TEXTCALLBACKW;
            at = SortedPlace(s, hasText ? std::u16string(in->pszText) : std::u16string(),
                             (sort & LVS_SORTDESCENDING) != 0);
        }
        // An empty item goes in first, because ApplyItem fills the item at the index it is given;
        // the copy carries the real place instead of the one asked for.
        s.items.insert(s.items.begin() + at, Item{});
        LVITEMW copy = *in;
        copy.iItem = at;
        ApplyItem(h, s, copy, true);
        Item& added = s.items[static_cast<size_t>(at)];
        // Applied after the caller's state, so a box that the caller set as checked stays checked.
        if (HasCheckBoxes(s) && (added.state & LVIS_STATEIMAGEMASK) == 0)
            added.state |= INDEXTOSTATEIMAGEMASK(1);
        // Indexes at or after the new item move up by one, so an open edit still belongs to its
        // item.
        for (int* index : {&s.anchor, &s.selAnchor, &s.editItem, &s.clickEdit})
            Shift(*index, at, 1);
        Widen(h, s, added.text);
        Changed(h, s);
        return at;
    }
    case LVM_DELETEITEM: {
        const int i = static_cast<int>(wParam);
        if (s.ownerData || !Valid(s, i))
            return FALSE;
        // The edit is cancelled while its item still exists. That calls the parent, so the window
        // and the index are tested again.
        if (s.editItem == i)
            EndEdit(h, s, false);
        if (!IsLiveWindow(h) || !Valid(s, i))
            return FALSE;
        // Filled before the item is erased, because the notification goes out afterwards.
        NMLISTVIEW nm{};
        nm.iItem = i;
        nm.lParam = s.items[static_cast<size_t>(i)].param;
        s.items.erase(s.items.begin() + i);
        for (int* index : {&s.anchor, &s.selAnchor, &s.editItem, &s.clickEdit})
            Shift(*index, i, -1);
        // The deleted item may have been the widest, so the width has to be measured again.
        s.listWidth = 0;
        Changed(h, s);
        // Sent last, when indexes and scrolling fit the shorter list and the parent can query it.
        Notify(h, nm.hdr, LVN_DELETEITEM);
        return TRUE;
    }
    case LVM_SETITEMW: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (in == nullptr || !Valid(s, in->iItem) || in->iSubItem < 0)
            return FALSE;
        if (s.ownerData) {
            // Only the states are the list's own.
            if ((in->mask & LVIF_STATE) != 0 && in->iSubItem == 0)
                ChangeState(h, s, in->iItem, in->state, in->stateMask);
            return TRUE;
        }
        ApplyItem(h, s, *in, false);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMW: {
        auto* out = reinterpret_cast<LVITEMW*>(lParam);
        if (out == nullptr || !Valid(s, out->iItem) || out->iSubItem < 0)
            return FALSE;
        if (s.ownerData) {
            // Just the requested parts among text and image are asked for; value and state never
            // come from the parent.
            const Shown shown = AskParent(h, out->iItem, out->iSubItem, out->mask & (LVIF_TEXT | LVIF_IMAGE));
            if (!IsLiveWindow(h) || !Valid(s, out->iItem))
                return FALSE;
            if ((out->mask & LVIF_TEXT) != 0)
                CopyText(shown.text, out->pszText, out->cchTextMax);
            if ((out->mask & LVIF_IMAGE) != 0)
                out->iImage = shown.image;
            if ((out->mask & LVIF_PARAM) != 0)
                out->lParam = 0;
        } else {
            const Item& item = s.items[static_cast<size_t>(out->iItem)];
            if ((out->mask & LVIF_TEXT) != 0) {
                const std::u16string* text = TextOf(item, out->iSubItem);
                CopyText(text != nullptr ? *text : std::u16string(), out->pszText, out->cchTextMax);
            }
            if ((out->mask & LVIF_IMAGE) != 0)
                out->iImage = item.image;
            if ((out->mask & LVIF_PARAM) != 0)
                out->lParam = item.param;
        }
        // Bits outside the caller's stateMask are returned as 0.
        if ((out->mask & LVIF_STATE) != 0)
            out->state = StateOf(s, out->iItem) & out->stateMask;
        return TRUE;
    }
    case LVM_GETITEMTEXTW: {
        auto* out = reinterpret_cast<LVITEMW*>(lParam);
        const int i = static_cast<int>(wParam);
        if (out == nullptr || !Valid(s, i) || out->pszText == nullptr || out->cchTextMax <= 0 ||
            out->iSubItem < 0)
            return 0;
        const std::u16string value = ItemText(h, s, i, out->iSubItem);
        CopyText(value, out->pszText, out->cchTextMax);
        // The number of characters copied, without the closing zero: a text of 10 into a buffer of
        // 6 gives 5.
        return static_cast<LRESULT>(std::min(value.size(), static_cast<size_t>(out->cchTextMax - 1)));
    }
    case LVM_SETITEMTEXTW: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        const int i = static_cast<int>(wParam);
        if (s.ownerData || in == nullptr || !Valid(s, i) || in->iSubItem < 0)
            return FALSE;
        SetText(s.items[static_cast<size_t>(i)], in->iSubItem, in->pszText);
        // Only the first column's text decides the list-mode width, so other columns need just a
        // repaint.
        if (in->iSubItem == 0) {
            s.listWidth = 0;
            UpdateScroll(h, s);
        }
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (in == nullptr)
            return FALSE;
        const int i = static_cast<int>(wParam);
        // -1 means every item. A refusal by the parent does not stop the loop; the loss of the
        // window does.
        if (i == -1) {
            for (int j = 0; j < Rows(s); ++j)
                if (!ChangeState(h, s, j, in->state, in->stateMask) && !IsLiveWindow(h))
                    break;
            return TRUE;
        }
        return ChangeState(h, s, i, in->state, in->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE: {
        const int i = static_cast<int>(wParam);
        return Valid(s, i) ? static_cast<LRESULT>(StateOf(s, i) & static_cast<UINT>(lParam)) : 0;
    }
    case LVM_GETNEXTITEM:
        return NextItem(s, static_cast<int>(wParam), static_cast<UINT>(LOWORD(lParam)));
    case LVM_GETSELECTEDCOUNT: {
        LRESULT n = 0;
        for (int i = 0; i < Rows(s); ++i)
            n += (StateOf(s, i) & LVIS_SELECTED) != 0 ? 1 : 0;
        return n;
    }
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (info == nullptr)
            return -1;
        info->iItem = HitTest(h, s, info->pt, &info->flags);
        info->iSubItem = 0;
        return info->iItem;
    }
    case LVM_GETITEMRECT: {
        auto* rc = reinterpret_cast<RECT*>(lParam);
        const int i = static_cast<int>(wParam);
        if (rc == nullptr || !Valid(s, i))
            return FALSE;
        const ItemParts p = PartsOf(h, s, i);
        // The caller names the part it wants in rc->left, the same field that the answer
        // overwrites, so it is read first. Any other value gets the whole line.
        switch (rc->left) {
        case LVIR_ICON:
            *rc = p.icon;
            break;
        case LVIR_LABEL:
            *rc = p.label;
            break;
        default:
            *rc = p.bounds;
            break;
        }
        return TRUE;
    }
    case LVM_ENSUREVISIBLE:
        if (!Valid(s, static_cast<int>(wParam)))
            return FALSE;
        EnsureVisible(h, s, static_cast<int>(wParam), lParam != 0);
        return TRUE;
    case LVM_SCROLL: {
        // Pixels, rounded to the nearest whole row down (list mode: column sideways).
        const int dx = static_cast<int>(static_cast<INT_PTR>(wParam));
        const int dy = static_cast<int>(lParam);
        // With a unit of 16, 23 pixels give (23 + 8) / 16 = 1 and 24 give 2. The sign is handled
        // separately so that -24 gives -2, the same distance upwards.
        const auto nearest = [](int pixels, int unit) {
            return (pixels + (pixels >= 0 ? unit / 2 : -(unit / 2))) / std::max(unit, 1);
        };
        EndEdit(h, s, true);
        if (IsList(h))
            ScrollTo(h, s, s.top + nearest(dx, ListColumnWidth(h, s)), 0);
        else
            ScrollTo(h, s, s.top + nearest(dy, LineHeight(h, s)), s.scrollX + dx);
        return TRUE;
    }
    case LVM_GETTOPINDEX:
        // In list mode top counts columns, so it is multiplied by the rows of a column to give the
        // first item shown.
        if (IsList(h))
            return Rows(s) == 0 ? 0 : s.top * PageRows(h, s);
        return s.top;
    case LVM_GETCOUNTPERPAGE:
        return IsList(h) ? PageRows(h, s) * PageColumns(h, s) : PageRows(h, s);
    case LVM_GETORIGIN: {
        auto* pt = reinterpret_cast<POINT*>(lParam);
        if (pt == nullptr)
            return FALSE;
        *pt = POINT{IsList(h) ? s.top * ListColumnWidth(h, s) : s.scrollX,
                    IsList(h) ? 0 : s.top * LineHeight(h, s)};
        return TRUE;
    }
    case LVM_REDRAWITEMS:
    // The whole client area is repainted, whatever range the message names.
    case LVM_UPDATE:
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_EDITLABELW: {
        const int i = static_cast<int>(wParam);
        if (i == -1) {
            EndEdit(h, s, false);
            return 0;
        }
        return reinterpret_cast<LRESULT>(BeginEdit(h, s, i));
    }
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(s.edit);
    case LVM_CANCELEDITLABEL:
        EndEdit(h, s, false);
        return 0;
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX:
        // Sorting moves the items, so an edit in progress is cancelled before its index goes
        // stale.
        EndEdit(h, s, false);
        return SortItems(h, s, reinterpret_cast<PFNLVCOMPARE>(lParam), static_cast<LPARAM>(wParam),
                         msg == LVM_SORTITEMSEX)
                   ? TRUE
                   : FALSE;
    case LVM_SETIMAGELIST: {
        const int which = static_cast<int>(wParam);
        if (which < 0 || which > 2)
            return 0;
        // The former list goes back to the caller and is not destroyed here. The sizes of both may
        // differ, so line height and width are measured anew.
        HIMAGELIST old = s.images[which];
        s.images[which] = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateLayout(s);
        Changed(h, s);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: {
        const int which = static_cast<int>(wParam);
        return which >= 0 && which <= 2 ? reinterpret_cast<LRESULT>(s.images[which]) : 0;
    }
    case LVM_INSERTCOLUMNW: {
        const auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (in == nullptr || static_cast<int>(wParam) < 0)
            return -1;
        Column c;
        if ((in->mask & LVCF_TEXT) != 0 && in->pszText != nullptr)
            c.text = in->pszText;
        // A column keeps width 0 unless one is given, and a negative one becomes 0.
        if ((in->mask & LVCF_WIDTH) != 0)
            c.width = std::max(in->cx, 0);
        if ((in->mask & LVCF_FMT) != 0)
            c.fmt = in->fmt;
        // An index past the last column appends, and the place really used is returned.
        const int at = std::min(static_cast<int>(wParam), static_cast<int>(s.columns.size()));
        s.columns.insert(s.columns.begin() + at, c);
        Changed(h, s);
        return at;
    }
    case LVM_GETCOLUMNW: {
        auto* out = reinterpret_cast<LVCOLUMNW*>(lParam);
        const int c = static_cast<int>(wParam);
        if (out == nullptr || c < 0 || c >= static_cast<int>(s.columns.size()))
            return FALSE;
        const Column& column = s.columns[static_cast<size_t>(c)];
        if ((out->mask & LVCF_FMT) != 0)
            out->fmt = column.fmt;
        if ((out->mask & LVCF_WIDTH) != 0)
            out->cx = column.width;
        if ((out->mask & LVCF_TEXT) != 0 && out->pszText != nullptr && out->cchTextMax > 0) {
            // One place is left for the closing zero, so a long title is cut to cchTextMax - 1
            // characters.
            const size_t n = std::min(column.text.size(), static_cast<size_t>(out->cchTextMax - 1));
            std::copy_n(column.text.begin(), n, out->pszText);
            out->pszText[n] = u'\0';
        }
        return TRUE;
    }
    case LVM_SETCOLUMNW: {
        const auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
        const int c = static_cast<int>(wParam);
        if (in == nullptr || c < 0 || c >= static_cast<int>(s.columns.size()))
            return FALSE;
        Column& column = s.columns[static_cast<size_t>(c)];
        // Parts not named in the mask keep their values; a null text clears the title.
        if ((in->mask & LVCF_TEXT) != 0)
            column.text = in->pszText != nullptr ? in->pszText : u"";
        if ((in->mask & LVCF_WIDTH) != 0)
            column.width = std::max(in->cx, 0);
        if ((in->mask & LVCF_FMT) != 0)
            column.fmt = in->fmt;
        Changed(h, s);
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
        const int c = static_cast<int>(wParam);
        if (IsList(h))
            return ListColumnWidth(h, s);
        return c >= 0 && c < static_cast<int>(s.columns.size()) ? s.columns[static_cast<size_t>(c)].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        const int c = static_cast<int>(wParam);
        if (IsList(h)) {
            // List mode has one width for all its columns; 0 or less goes back to the widest item's.
            s.listSet = std::max(static_cast<int>(static_cast<short>(LOWORD(lParam))), 0);
            Changed(h, s);
            return TRUE;
        }
        if (c < 0 || c >= static_cast<int>(s.columns.size()))
            return FALSE;
        // The width is the low word read as a signed number, so 0xFFFF is -1 and becomes 0.
        s.columns[static_cast<size_t>(c)].width =
            std::max(static_cast<int>(static_cast<short>(LOWORD(lParam))), 0);
        Changed(h, s);
        return TRUE;
    }
    case LVM_GETBKCOLOR:
        // CLR_NONE is reported as it is, while a default is reported as the actual system colour.
        return s.back == CLR_NONE ? CLR_NONE : Answer(s.back, COLOR_WINDOW);
    case LVM_SETBKCOLOR:
        s.back = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return Answer(s.text, COLOR_WINDOWTEXT);
    case LVM_SETTEXTCOLOR:
        // Does not repaint; the new colour shows when the rows are next drawn.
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
        // With 0x20 set, a mask of 4 and a value of 4 give 0x24: the bit outside the mask is kept.
        s.exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        // Check boxes start every item with the empty box.
        if ((s.exStyle & LVS_EX_CHECKBOXES) != 0 && (old & LVS_EX_CHECKBOXES) == 0) {
            // Items that already have a state image keep it. The bits are written directly, so the
            // parent gets no notification for them.
            for (Item& item : s.items)
                if ((item.state & LVIS_STATEIMAGEMASK) == 0)
                    item.state |= INDEXTOSTATEIMAGEMASK(1);
            for (UINT& st : s.odStates)
                if ((st & LVIS_STATEIMAGEMASK) == 0)
                    st |= INDEXTOSTATEIMAGEMASK(1);
        }
        // Check boxes add or remove the state column, which is part of the list-mode width.
        InvalidateLayout(s);
        Changed(h, s);
        return static_cast<LRESULT>(old);
    }
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
