/*
 * Drives a list view control through window messages and checks its replies, the notifications its
 * parent gets, its scroll bar state and its painted pixels. A test makes a list under the
 * fixture's parent window, fills it with the static helpers, and puts a lambda in handlers[parent]
 * when it needs to record or answer WM_NOTIFY. Messages go out with SendMessage, so their effects
 * and notifications can be checked on the next statement; painting, simulated input and timers
 * need UpdateWindow, RunUntilIdle or AdvanceClock first. Expected rows and pages are mostly
 * computed from measured rectangles, so the tests don't depend on one font height.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/base/crt/WideString.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/HeaderStyles.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/gdi/ImageList.h"
#include "tests/platform/win/controls/ControlTestSupport.h"
#include "tests/support/ControlLayout.h"

namespace {

// The message wrappers are static because they need nothing but a window handle, which lets
// captureless sort callbacks call Text. The makers and Listen use the fixture's parent window and
// so stay members.
class ListViewTest : public wintest::ControlTest {
protected:
    // The id 7 comes back as idFrom in the list's notifications, and one test filters by it. With
    // WS_BORDER the 200 pixel width leaves a client area of 198.
    HWND MakeList(DWORD style = LVS_REPORT | WS_BORDER) {
        return Make(WC_LISTVIEWW, style, u"", 7, {0, 0, 200, 120});
    }
    // Returns the index the item really got, which can differ from `at`: 99 on a list of two gives
    // 2, and a sorted style picks its own place. The const_cast is there because LVITEMW has one
    // non-const text pointer for both reading and writing.
    static int Insert(HWND h, int at, const char16_t* text, LPARAM data = 0) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = at;
        item.pszText = const_cast<LPWSTR>(text);
        item.lParam = data;
        return static_cast<int>(SendMessage(h, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    static std::u16string Text(HWND h, int i, int sub = 0) {
        // Zeroed first, so a message that writes nothing reads back as an empty string. Texts
        // beyond 63 characters would be cut, as cchTextMax counts the terminator.
        char16_t buffer[64] = {};
        LVITEMW item{};
        item.iSubItem = sub;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessage(h, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    static RECT ItemRect(HWND h, int i, UINT part) {
        RECT r{};
        // LVM_GETITEMRECT takes the wanted part in r.left and then overwrites it with the result,
        // so this must be set before the send.
        r.left = static_cast<LONG>(part);
        SendMessage(h, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // Takes client coordinates. Both messages go straight to the window without passing the input
    // queue, so when this returns the selection and the click notifications are done.
    static void Click(HWND h, POINT pt) {
        SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }
    static void CopyTo(const std::u16string& text, LPWSTR buffer, int size) {
        // `size` counts the terminator and must be at least 1, as 0 would turn size - 1 into a
        // huge count. With size 4, "row 1" becomes "row" and the zero.
        const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
        std::copy_n(text.begin(), n, buffer);
        buffer[n] = 0;
    }
    // Gives back just the bits named in `mask`, so a result can be compared with the flags
    // directly and 0 means none of them is set.
    static UINT State(HWND h, int i, UINT mask) {
        return static_cast<UINT>(
            SendMessage(h, LVM_GETITEMSTATE, static_cast<WPARAM>(i), static_cast<LPARAM>(mask)));
    }
    static LRESULT Send(HWND h, UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessage(h, msg, w, l); }
    static int Top(HWND h) { return static_cast<int>(Send(h, LVM_GETTOPINDEX)); }
    // The search starts after index -1, so the first item is included. The result is -1 when no
    // item has the focus.
    static int Focused(HWND h) {
        return static_cast<int>(Send(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    }
    static void AddColumn(HWND h, const char16_t* title, int width) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<LPWSTR>(title);
        column.cx = width;
        // Index 99 lies past the existing columns, so a new column lands last and the order of
        // calls is the order on screen.
        Send(h, LVM_INSERTCOLUMNW, 99, reinterpret_cast<LPARAM>(&column));
    }
    // With sub 0 this replaces the item's own text, which the label edit test uses to reset its
    // row.
    static void SetSub(HWND h, int i, int sub, const char16_t* text) {
        LVITEMW item{};
        item.iSubItem = sub;
        item.pszText = const_cast<LPWSTR>(text);
        Send(h, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    // A report list with two columns wider together than it, and `rows` items "0", "1", ...
    HWND MakeLongList(int rows, DWORD style = LVS_REPORT | WS_BORDER) {
        // The columns take 150 + 150 = 300 pixels against a client width of at most 198, so the
        // list can scroll sideways whatever the number of rows.
        HWND h = MakeList(style);
        AddColumn(h, u"Клиент", 150);
        AddColumn(h, u"Код", 150);
        for (int i = 0; i < rows; ++i) {
            const std::u16string text = Number(i);
            // The item data equals the row number, just like the text.
            Insert(h, i, text.c_str(), i);
        }
        return h;
    }
    static std::u16string Number(int i) {
        const std::string n = std::to_string(i);
        // Digits and the minus sign have the same codes in char and char16_t, so widening
        // character by character is enough.
        return std::u16string(n.begin(), n.end());
    }
    // One recorded notification. The equality operator lets a whole expected sequence be compared
    // at once, order included.
    struct Note {
        UINT code;
        int item;
        bool operator==(const Note& o) const { return code == o.code && item == o.item; }
    };
    // The list's notifications other than focus changes; refuse: LVN_ITEMCHANGING answers non-zero.
    void Listen(std::vector<Note>& notes, bool refuse = false) {
        // Replaces whatever handler the parent had, so a second call can switch to refusing.
        // `notes` is held by reference, which lets a test clear it between steps while the handler
        // stays in place.
        handlers[parent] = [&notes, refuse](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            if (m != WM_NOTIFY)
                return std::nullopt;
            const auto* hdr = reinterpret_cast<NMHDR*>(l);
            // Focus and key notifications are left out, so the expected sequences stay the same
            // whether or not a click also moves the keyboard focus.
            if (hdr->code == NM_SETFOCUS || hdr->code == NM_KILLFOCUS || hdr->code == LVN_KEYDOWN)
                return std::nullopt;
            // NM_CLICK comes with an NMITEMACTIVATE and the rest are read as NMLISTVIEW. Both
            // start with an NMHDR, so the code can be checked before the right type is chosen.
            const int item = hdr->code == NM_CLICK ? reinterpret_cast<const NMITEMACTIVATE*>(l)->iItem
                                                   : reinterpret_cast<const NMLISTVIEW*>(l)->iItem;
            notes.push_back({hdr->code, item});
            // The note is stored before this answer, so a refused change still appears in the
            // list.
            if (refuse && hdr->code == LVN_ITEMCHANGING)
                return 1;
            return std::nullopt;
        };
    }
};

TEST_F(ListViewTest, ItemsKeepTheirTextsDataAndColumnsInTheirOrder) {
    HWND h = MakeList();
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<LPWSTR>(u"Имя");
    column.cx = 90;
    EXPECT_EQ(SendMessage(h, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column)), 0);
    column.cx = 60;
    // Position 5 is past the single existing column, so the new one becomes column 1. The struct
    // is reused with just its width changed.
    EXPECT_EQ(SendMessage(h, LVM_INSERTCOLUMNW, 5, reinterpret_cast<LPARAM>(&column)), 1);
    EXPECT_EQ(SendMessage(h, LVM_GETCOLUMNWIDTH, 1, 0), 60);

    EXPECT_EQ(Insert(h, 0, u"b", 20), 0);
    // Inserting at 0 again pushes "b" to index 1, which is why the texts below read a, b, c with
    // data 10, 20, 30.
    EXPECT_EQ(Insert(h, 0, u"a", 10), 0);
    EXPECT_EQ(Insert(h, 99, u"c", 30), 2); // past the end appends
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 3);
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPWSTR>(u"sub");
    // For this message the item index travels in wParam, and the struct supplies the column and
    // the text.
    EXPECT_TRUE(SendMessage(h, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&sub)));
    EXPECT_EQ(Text(h, 0), u"a");
    EXPECT_EQ(Text(h, 1), u"b");
    EXPECT_EQ(Text(h, 1, 1), u"sub");
    // A column without a text of its own reads as empty.
    EXPECT_EQ(Text(h, 2, 1), u"");
    LVITEMW get{};
    get.mask = LVIF_PARAM;
    get.iItem = 2;
    ASSERT_TRUE(SendMessage(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.lParam, 30);
    // Three items have indices 0 to 2, so 3 is the first invalid one and the read must fail.
    get.iItem = 3;
    EXPECT_FALSE(SendMessage(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));

    std::vector<Note> notes;
    Listen(notes);
    EXPECT_TRUE(SendMessage(h, LVM_DELETEITEM, 1, 0));
    EXPECT_FALSE(SendMessage(h, LVM_DELETEITEM, 7, 0));
    EXPECT_EQ(Text(h, 1), u"c");
    SendMessage(h, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 0);
    // Deleting index 7 fails and tells nothing. Clearing the remaining "a" and "c" tells index 0
    // twice, as if the front item were taken away two times.
    EXPECT_EQ(notes, (std::vector<Note>{{LVN_DELETEITEM, 1}, {LVN_DELETEITEM, 0}, {LVN_DELETEITEM, 0}}));
}

TEST_F(ListViewTest, AClickSelectsTellsTheItemAndBesideTheItemsTellsMinusOne) {
    HWND h = MakeList(LVS_LIST | LVS_SINGLESEL);
    for (const char16_t* text : {u"one", u"two", u"three"})
        Insert(h, 99, text);
    std::vector<Note> notes;
    Listen(notes);
    const RECT two = ItemRect(h, 1, LVIR_LABEL);
    // Three pixels inside the label and halfway down its row, so the point hits the text area
    // whatever the font height.
    Click(h, POINT{two.left + 3, (two.top + two.bottom) / 2});
    EXPECT_EQ(State(h, 1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(SendMessage(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    // The change is announced, then confirmed, and the click comes last, so a parent handling
    // NM_CLICK already sees the new selection.
    EXPECT_EQ(notes, (std::vector<Note>{{LVN_ITEMCHANGING, 1}, {LVN_ITEMCHANGED, 1}, {NM_CLICK, 1}}));

    notes.clear();
    // In a client area 120 pixels high, y = 110 lies below the three rows. The lone NM_CLICK shows
    // that item 1 kept its state, and the arrow key below moves on from it.
    Click(h, POINT{5, 110});
    EXPECT_EQ(notes, (std::vector<Note>{{NM_CLICK, -1}}));
    LVHITTESTINFO hit{};
    hit.pt = POINT{5, 110};
    EXPECT_EQ(SendMessage(h, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, LVHT_NOWHERE);

    // The arrow moves the one selection.
    SendMessage(h, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(State(h, 1, LVIS_SELECTED), 0u);
    EXPECT_EQ(State(h, 2, LVIS_SELECTED), LVIS_SELECTED);

    // A refused change leaves the state.
    notes.clear();
    // From here LVN_ITEMCHANGING is answered with 1, so the click on item 0 must neither select it
    // nor take the selection from item 2.
    Listen(notes, true);
    const RECT one = ItemRect(h, 0, LVIR_LABEL);
    Click(h, POINT{one.left + 3, (one.top + one.bottom) / 2});
    EXPECT_EQ(State(h, 0, LVIS_SELECTED), 0u);
    EXPECT_EQ(State(h, 2, LVIS_SELECTED), LVIS_SELECTED);
}

// A click on a column's title tells the parent the column (to sort by it) and selects nothing.
TEST_F(ListViewTest, AClickOnAColumnTitleTellsTheColumn) {
    HWND h = MakeLongList(3);
    Send(h, LVM_SETITEMSTATE, 0, 0);
    std::vector<int> columns;
    handlers[parent] = [&columns](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        // For LVN_COLUMNCLICK the column is in iSubItem.
        if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == LVN_COLUMNCLICK)
            columns.push_back(reinterpret_cast<const NMLISTVIEW*>(l)->iSubItem);
        return std::nullopt;
    };
    // While nothing is scrolled down, the top of row 0 equals the height of the title strip, so
    // half of it is the middle of the titles.
    const int titleY = ItemRect(h, 0, LVIR_BOUNDS).top / 2;
    Click(h, POINT{10, titleY});
    Click(h, POINT{160, titleY});
    Send(h, WM_HSCROLL, SB_LINERIGHT); // scrolled sideways, the titles move with the rows
    // The column border follows the rows' left edge: after one step of 16 pixels it is at 150 - 16
    // = 134.
    const int second = 150 + ItemRect(h, 0, LVIR_BOUNDS).left;
    // Stops the test if the scroll did nothing, since the next clicks would then prove nothing.
    ASSERT_LT(second, 150);
    Click(h, POINT{second - 2, titleY});
    // At x = 136 unscrolled titles would still answer column 0, so the final 1 in the expected
    // list shows that the titles moved.
    Click(h, POINT{second + 2, titleY});
    EXPECT_EQ(columns, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(Send(h, LVM_GETSELECTEDCOUNT), 0);
}

// A column's title, width and format change after it is made; the header item's sort bits in the
// format draw the arrow in that column's title, pointing their way.
TEST_F(ListViewTest, ColumnsChangeAndTheirTitlesShowTheSortArrow) {
    HWND h = MakeLongList(3);
    // Reads a column back as title, width and format. The title is copied into a string before
    // returning, so the shared buffer can be reused by the next call.
    const auto column = [h](int c) {
        static char16_t title[64];
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.pszText = title;
        col.cchTextMax = 64;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // lambda that returns a tuple.
        EXPECT_TRUE(Send(h, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col)));
        return std::tuple{std::u16string(title), col.cx, col.fmt};
    };
    EXPECT_EQ(column(1), (std::tuple{std::u16string(u"Код"), 150, LVCFMT_LEFT}));
    LVCOLUMNW set{};
    // The mask names text and width, so the format must come through the change untouched.
    set.mask = LVCF_TEXT | LVCF_WIDTH;
    set.pszText = const_cast<LPWSTR>(u"Номер");
    set.cx = 40;
    ASSERT_TRUE(Send(h, LVM_SETCOLUMNW, 1, reinterpret_cast<LPARAM>(&set)));
    EXPECT_EQ(column(1), (std::tuple{std::u16string(u"Номер"), 40, LVCFMT_LEFT}));
    EXPECT_EQ(Send(h, LVM_GETCOLUMNWIDTH, 1), 40);
    // The list has columns 0 and 1, so setting column 2 must fail.
    EXPECT_FALSE(Send(h, LVM_SETCOLUMNW, 2, reinterpret_cast<LPARAM>(&set)));

    const int strip = ItemRect(h, 0, LVIR_BOUNDS).top;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const auto arrow = [&](int right) {
        // Looks at a band 14 pixels wide near a title's right edge, three pixels clear of the
        // strip's top and bottom. Column 0 ends at 150 and column 1, now 40 wide, at 190, hence
        // the two arguments used below.
        return ColorRows(h, RECT{right - 18, 3, right - 4, strip - 3}, shadow);
    };
    EXPECT_TRUE(arrow(150).empty());
    // With the mask cut down to the format, the old title and width still in the struct are
    // ignored and column 0 keeps its own.
    set.mask = LVCF_FMT;
    for (const int fmt : {HDF_SORTUP, HDF_SORTDOWN}) {
        set.fmt = LVCFMT_LEFT | fmt;
        ASSERT_TRUE(Send(h, LVM_SETCOLUMNW, 0, reinterpret_cast<LPARAM>(&set)));
        const std::vector<int> rows = arrow(150);
        ASSERT_GE(rows.size(), 3u);
        // The first value must be below the last for the up arrow and above it for the down arrow,
        // so one shape drawn for both bits would fail a round.
        EXPECT_EQ(fmt == HDF_SORTUP ? rows.front() < rows.back() : rows.front() > rows.back(), true);
        // Column 1 has no sort bit and must stay without an arrow.
        EXPECT_TRUE(arrow(190).empty());
        EXPECT_EQ(std::get<2>(column(0)), LVCFMT_LEFT | fmt);
    }
}

TEST_F(ListViewTest, CheckBoxesToggleByTheBoxOrSpaceAndAreDrawn) {
    HWND h = MakeList(LVS_REPORT | LVS_NOCOLUMNHEADER);
    Insert(h, 0, u"before");
    // The first argument is the mask of bits to change, the second their new values.
    SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    Insert(h, 1, u"after");
    // Every item starts with the empty box, also those there before the style.
    EXPECT_EQ(State(h, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(State(h, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));

    // A click on the label selects but leaves the box; one on the box ticks it.
    const RECT label = ItemRect(h, 1, LVIR_LABEL);
    Click(h, POINT{label.left + 3, (label.top + label.bottom) / 2});
    EXPECT_EQ(State(h, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    // x = 5 lies left of the label, inside the check box. State image 1 is the empty box and 2 the
    // ticked one.
    Click(h, POINT{5, (label.top + label.bottom) / 2});
    EXPECT_EQ(State(h, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    // Space toggles the selected item.
    SendMessage(h, WM_CHAR, u' ', 0);
    EXPECT_EQ(State(h, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    // The second space ticks the box again (2, 1, 2), so the painting check below has one ticked
    // and one empty row.
    SendMessage(h, WM_CHAR, u' ', 0);

    // Paints what is pending now, as the pixels are read right after.
    UpdateWindow(h);
    // The ticked box has its dark mark, the empty one none.
    const RECT row0 = ItemRect(h, 0, LVIR_BOUNDS);
    const RECT row1 = ItemRect(h, 1, LVIR_BOUNDS);
    // Counts pixels with red below 80 for x from 3 to 12, leaving out three pixels at the row's
    // top and bottom.
    const auto darkInBox = [&](const RECT& row) {
        int dark = 0;
        for (int x = 3; x < 13; ++x)
            for (int y = row.top + 3; y < row.bottom - 3; ++y)
                if (GetRValue(Pixel(h, x, y)) < 80)
                    ++dark;
        return dark;
    };
    // The margin of 4 demands a real mark, not a pixel or two of difference between the frames.
    EXPECT_GT(darkInBox(row1), darkInBox(row0) + 4);
}

TEST_F(ListViewTest, KeepsItsCountColoursAndExtendedStyle) {
    HWND h = MakeList();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 0);
    // This list has no LVS_OWNERDATA, yet setting the count alone makes it report 12 items without
    // an insert.
    EXPECT_TRUE(SendMessage(h, LVM_SETITEMCOUNT, 12, 0));
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 12);
    SendMessage(h, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 0);

    // Colours answer the system's until set.
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, LVM_GETBKCOLOR, 0, 0)), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, LVM_GETTEXTCOLOR, 0, 0)), GetSysColor(COLOR_WINDOWTEXT));
    SendMessage(h, LVM_SETBKCOLOR, 0, RGB(1, 2, 3));
    SendMessage(h, LVM_SETTEXTBKCOLOR, 0, CLR_NONE);
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, LVM_GETBKCOLOR, 0, 0)), RGB(1, 2, 3));
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, LVM_GETTEXTBKCOLOR, 0, 0)), CLR_NONE);

    // The mask chooses the bits that change; the old style comes back.
    EXPECT_EQ(SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), 0);
    // Masking the grid lines with the value 0 clears that bit and leaves full row select on.
    EXPECT_EQ(SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, 0),
              static_cast<LRESULT>(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT));
    EXPECT_EQ(SendMessage(h, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), static_cast<LRESULT>(LVS_EX_FULLROWSELECT));
}

TEST_F(ListViewTest, PaintsItsBackgroundInsideItsBorderAndTellsFocusChanges) {
    HWND h = MakeList();
    SendMessage(h, LVM_SETBKCOLOR, 0, RGB(250, 240, 200));
    UpdateWindow(h);
    EXPECT_EQ(Pixel(h, 5, 5), RGB(250, 240, 200));
    RECT client{};
    GetClientRect(h, &client);
    EXPECT_EQ(client.right, 198); // one pixel of border on each side
    // With this answer a dialog leaves the arrow keys to the list instead of moving to the next
    // control.
    EXPECT_EQ(SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, static_cast<LRESULT>(DLGC_WANTARROWS));

    std::vector<UINT> codes;
    handlers[parent] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->idFrom == 7)
            codes.push_back(reinterpret_cast<NMHDR*>(l)->code);
        return std::nullopt;
    };
    // Focus goes to the list and away again after the handler is in place, so exactly one gain and
    // one loss must be recorded.
    SetFocus(h);
    SetFocus(parent);
    EXPECT_EQ(codes, (std::vector<UINT>{NM_SETFOCUS, NM_KILLFOCUS}));
}

TEST_F(ListViewTest, KeysWheelAndScrollBarsMoveThroughALongReportList) {
    HWND h = MakeLongList(100);
    RECT client{};
    GetClientRect(h, &client);
    const DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
    EXPECT_NE(style & WS_VSCROLL, 0u); // rows beyond the bottom
    EXPECT_NE(style & WS_HSCROLL, 0u); // columns beyond the right edge
    const int line = ItemRect(h, 1, LVIR_BOUNDS).top - ItemRect(h, 0, LVIR_BOUNDS).top;
    // Measured before any scrolling, when the top of row 0 is the height of the title strip.
    const int header = ItemRect(h, 0, LVIR_BOUNDS).top;
    const int page = static_cast<int>(Send(h, LVM_GETCOUNTPERPAGE));
    ASSERT_GT(line, 0);
    // The division drops a row cut off at the bottom. The client area already excludes the
    // horizontal bar.
    EXPECT_EQ(page, (client.bottom - header) / line);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &si));
    // The range runs over row indices, 0 to 99. With the page size set, the furthest position is
    // 100 - page.
    EXPECT_EQ(si.nMax, 99);
    EXPECT_EQ(si.nPage, static_cast<UINT>(page));

    // Keys move focus and selection together and keep the focused item in view.
    struct Step {
        int key;
        int focus;
        int top;
    };
    // The steps build on one another, so their order matters. With a page of 5, Page Down goes to
    // 4 and then to 8 with top 4, keeping one row in common. End shows 95 to 99, and Page Up from
    // 98 goes to 95, then to 91.
    const Step steps[] = {
        {VK_DOWN, 0, 0}, // nothing focused yet: the first item
        {VK_DOWN, 1, 0},
        {VK_NEXT, page - 1, 0},              // to the last row shown
        {VK_NEXT, 2 * (page - 1), page - 1}, // then a page on
        {VK_END, 99, 100 - page},
        {VK_UP, 98, 100 - page},
        {VK_PRIOR, 100 - page, 100 - page}, // to the first row shown
        {VK_PRIOR, 100 - page - (page - 1), 100 - page - (page - 1)},
        {VK_HOME, 0, 0},
        {VK_UP, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        Send(h, WM_KEYDOWN, static_cast<WPARAM>(step.key));
        EXPECT_EQ(Focused(h), step.focus);
        EXPECT_EQ(State(h, step.focus, LVIS_SELECTED), LVIS_SELECTED);
        // One selected item after a step shows that the former selection was dropped.
        EXPECT_EQ(Send(h, LVM_GETSELECTEDCOUNT), 1);
        EXPECT_EQ(Top(h), step.top);
    }

    // The bar's codes, the wheel and the messages scroll without moving the focus.
    Send(h, WM_VSCROLL, SB_PAGEDOWN);
    // The bar moves by a full page, one row more than the Page Down key.
    EXPECT_EQ(Top(h), page);
    Send(h, WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(Top(h), page - 1);
    // The position travels in the high word of wParam.
    Send(h, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40));
    EXPECT_EQ(Top(h), 40);
    Send(h, WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(Top(h), 100 - page);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 100 - page);
    Send(h, WM_VSCROLL, SB_TOP);
    // The delta is signed and sits in the high word, so the negative value is cut to a WORD first.
    // One notch moves three rows.
    Send(h, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)));
    EXPECT_EQ(Top(h), 3);
    // Two notches up ask for six rows from position 3, so the move stops at 0.
    Send(h, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA * 2));
    EXPECT_EQ(Top(h), 0);
    // In report mode this message takes pixels, so five line heights move five rows.
    Send(h, LVM_SCROLL, 0, 5 * line);
    EXPECT_EQ(Top(h), 5);
    EXPECT_EQ(Focused(h), 0);
    EXPECT_TRUE(Send(h, LVM_ENSUREVISIBLE, 60, FALSE));
    // Coming from above, the row becomes the last one shown: with a page of 5 the top is 56 and
    // row 60 closes the view.
    EXPECT_EQ(Top(h), 60 - page + 1);
    EXPECT_TRUE(Send(h, LVM_ENSUREVISIBLE, 60, TRUE)); // already in view
    EXPECT_EQ(Top(h), 60 - page + 1);
    EXPECT_TRUE(Send(h, LVM_ENSUREVISIBLE, 2, FALSE));
    // A row above the view becomes the first one shown.
    EXPECT_EQ(Top(h), 2);
    EXPECT_FALSE(Send(h, LVM_ENSUREVISIBLE, 100, FALSE));

    // Rectangles and hit tests follow the scroll.
    EXPECT_EQ(ItemRect(h, 2, LVIR_BOUNDS).top, header);
    LVHITTESTINFO hit{};
    // Row 2 is on top, so a point just inside the second line shown must hit row 3.
    hit.pt = POINT{20, header + line + 2};
    EXPECT_EQ(Send(h, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 3);
    hit.pt = POINT{20, 2}; // the column titles
    EXPECT_EQ(Send(h, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);

    // Sideways the list scrolls by pixels, within the columns' width.
    Send(h, WM_HSCROLL, SB_LINERIGHT);
    // One step sideways is 16 pixels, and the right arrow key moves by the same amount.
    EXPECT_EQ(ItemRect(h, 2, LVIR_BOUNDS).left, -16);
    Send(h, WM_KEYDOWN, VK_RIGHT);
    EXPECT_EQ(ItemRect(h, 2, LVIR_BOUNDS).left, -32);
    Send(h, WM_HSCROLL, SB_RIGHT);
    // The furthest position puts the columns' right end, at 300, on the client's right edge.
    EXPECT_EQ(ItemRect(h, 2, LVIR_BOUNDS).left, client.right - 300);
    EXPECT_EQ(GetScrollPos(h, SB_HORZ), 300 - client.right);
    POINT origin{};
    Send(h, LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
    EXPECT_EQ(origin.x, 300 - client.right);
    // Asks for far more than is left, so the position must stop at 0.
    Send(h, LVM_SCROLL, static_cast<WPARAM>(-1000), 0);
    EXPECT_EQ(ItemRect(h, 2, LVIR_BOUNDS).left, 0);

    // A bar that comes with a wider column leaves the rows where they were.
    HWND narrow = MakeList();
    AddColumn(narrow, u"Клиент", 100);
    for (int i = 0; i < 50; ++i)
        Insert(narrow, i, u"x");
    Send(narrow, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 20));
    // One column of 100 pixels fits the width, so there is no horizontal bar yet.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(narrow, GWL_STYLE)) & WS_HSCROLL, 0u);
    // The columns now take 400 pixels, and the bar that appears makes the client area lower.
    AddColumn(narrow, u"Код", 300);
    EXPECT_NE(static_cast<DWORD>(GetWindowLong(narrow, GWL_STYLE)) & WS_HSCROLL, 0u);
    EXPECT_EQ(Top(narrow), 20);

    // Fewer items bring the position back and the bar goes.
    for (int i = 99; i >= 3; --i)
        Send(h, LVM_DELETEITEM, static_cast<WPARAM>(i));
    // Rows went from the end down, which keeps the remaining indices valid. The three left fit the
    // view, so the former top of 2 must fall back to 0.
    EXPECT_EQ(Top(h), 0);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & WS_VSCROLL, 0u);
}

TEST_F(ListViewTest, ListModeScrollsSidewaysByWholeColumns) {
    HWND h = MakeList(LVS_LIST | WS_BORDER);
    for (int i = 0; i < 40; ++i)
        Insert(h, i, (u"Пункт " + Number(i)).c_str());
    // In list mode this sets the width shared by the columns of items, which the sums below rely
    // on.
    Send(h, LVM_SETCOLUMNWIDTH, 0, 60);
    EXPECT_EQ(Send(h, LVM_GETCOLUMNWIDTH, 0), 60);
    const RECT first = ItemRect(h, 0, LVIR_BOUNDS);
    const int line = first.bottom - first.top;
    RECT client{};
    GetClientRect(h, &client);
    // List mode has no title strip, so the whole client height holds rows.
    const int rows = client.bottom / line;
    const int shown = client.right / 60; // whole columns
    ASSERT_GT(rows, 0);
    // Makes sure some items lie outside the view, as otherwise nothing could scroll.
    ASSERT_LT(shown * rows, 40);
    // Items fill a column downwards before the next one starts, so item number `rows` is at the
    // top of the second column.
    EXPECT_EQ(ItemRect(h, rows, LVIR_BOUNDS).left, 60); // the next column
    EXPECT_EQ(Send(h, LVM_GETCOUNTPERPAGE), rows * shown);
    const DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
    EXPECT_NE(style & WS_HSCROLL, 0u);
    EXPECT_EQ(style & WS_VSCROLL, 0u);

    Send(h, WM_HSCROLL, SB_LINERIGHT);
    EXPECT_EQ(Top(h), rows);
    EXPECT_EQ(ItemRect(h, rows, LVIR_BOUNDS).left, 0);
    LVHITTESTINFO hit{};
    hit.pt = POINT{65, line + 2};
    // After one step column 1 is at the left, so x = 65 is in column 2 and the point is in its
    // second row: 2 * rows + 1.
    EXPECT_EQ(Send(h, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2 * rows + 1);
    Send(h, WM_HSCROLL, SB_LINELEFT);
    // Right moves a column on, and the focus stays in view.
    Send(h, WM_KEYDOWN, VK_HOME);
    for (int i = 0; i < shown; ++i)
        Send(h, WM_KEYDOWN, VK_RIGHT);
    // From item 0, `shown` presses go that many columns on, one past the view, so the list scrolls
    // by a single column.
    EXPECT_EQ(Focused(h), shown * rows);
    EXPECT_EQ(Top(h), rows);
    Send(h, WM_KEYDOWN, VK_END);
    EXPECT_EQ(Focused(h), 39);
    // With 6 rows and 3 columns shown, item 39 is in column 39 / 6 = 6, the left column is 6 - 3 +
    // 1 = 4 and the top item 24. One wheel notch back then gives column 3, item 18.
    EXPECT_EQ(Top(h), (39 / rows - shown + 1) * rows);
    Send(h, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA));
    EXPECT_EQ(Top(h), (39 / rows - shown) * rows);
}

TEST_F(ListViewTest, ShiftExtendsAndCtrlMovesOnlyTheFocusInAMultipleSelectionList) {
    HWND h = MakeLongList(20);
    const RECT r = ItemRect(h, 4, LVIR_LABEL);
    Click(h, POINT{r.left + 3, r.top + 2});
    // WM_KEYDOWN carries no modifier state, so Shift is pressed through the simulated input and
    // the queue is run before the arrows are sent.
    platform::test::KeyDown(VK_SHIFT);
    platform::test::RunUntilIdle();
    Send(h, WM_KEYDOWN, VK_DOWN);
    Send(h, WM_KEYDOWN, VK_DOWN);
    platform::test::KeyUp(VK_SHIFT);
    platform::test::RunUntilIdle();
    // Rows 4, 5 and 6: the range reaches from the clicked row to the focus.
    EXPECT_EQ(Send(h, LVM_GETSELECTEDCOUNT), 3);
    EXPECT_EQ(Focused(h), 6);
    platform::test::KeyDown(VK_CONTROL);
    platform::test::RunUntilIdle();
    Send(h, WM_KEYDOWN, VK_DOWN);
    platform::test::KeyUp(VK_CONTROL);
    platform::test::RunUntilIdle();
    // With Ctrl held the focus goes on to row 7 while the three selected rows stay as they were.
    EXPECT_EQ(Focused(h), 7);
    EXPECT_EQ(Send(h, LVM_GETSELECTEDCOUNT), 3);
    EXPECT_EQ(State(h, 7, LVIS_SELECTED), 0u);
}

TEST_F(ListViewTest, AVirtualListAsksOnlyForTheRowsItShows) {
    HWND h = MakeList(LVS_REPORT | LVS_OWNERDATA | WS_BORDER);
    AddColumn(h, u"Клиент", 120);
    AddColumn(h, u"Код", 60);
    std::vector<std::pair<int, int>> asked; // (row, column)
    std::vector<std::pair<int, int>> hints;
    std::u16string own; // the text the parent points the record at, kept alive here
    // Plays the owner of the data: it records the hinted ranges and the cells asked for, and
    // supplies a text made from the row number.
    handlers[parent] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_NOTIFY)
            return std::nullopt;
        auto* hdr = reinterpret_cast<NMHDR*>(l);
        if (hdr->code == LVN_ODCACHEHINT) {
            const auto* hint = reinterpret_cast<NMLVCACHEHINT*>(l);
            hints.emplace_back(hint->iFrom, hint->iTo);
        } else if (hdr->code == LVN_GETDISPINFOW) {
            auto* info = reinterpret_cast<NMLVDISPINFOW*>(l);
            asked.emplace_back(info->item.iItem, info->item.iSubItem);
            const std::u16string text =
                (info->item.iSubItem == 0 ? u"row " : u"code ") + Number(info->item.iItem);
            // Column 0 writes into the buffer the list provides, column 1 points the record at a
            // string of its own. The list has to accept both ways.
            if (info->item.iSubItem == 0) {
                CopyTo(text, info->item.pszText, info->item.cchTextMax);
            } else {
                own = text;
                info->item.pszText = own.data();
            }
        }
        return std::nullopt;
    };
    EXPECT_EQ(Send(h, LVM_INSERTITEMW, 0, 0), -1); // no items of its own
    EXPECT_TRUE(Send(h, LVM_SETITEMCOUNT, 100000));
    EXPECT_EQ(Send(h, LVM_GETITEMCOUNT), 100000);
    const int page = static_cast<int>(Send(h, LVM_GETCOUNTPERPAGE));
    UpdateWindow(h);
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.back().first, 0);
    // The hint may include one row beyond the whole page, the one cut off at the bottom.
    EXPECT_GE(hints.back().second, page - 1);
    EXPECT_LE(hints.back().second, page);
    ASSERT_FALSE(asked.empty());
    for (const auto& [row, column] : asked)
        EXPECT_LE(row, page) << "row " << row << " is not shown";

    // To the end with the keyboard: only the last page is asked for.
    asked.clear();
    SetFocus(h);
    Send(h, WM_KEYDOWN, VK_END);
    UpdateWindow(h);
    EXPECT_EQ(Focused(h), 99999);
    EXPECT_EQ(Top(h), 100000 - page);
    // At the end there is no further row to show in part, so the hinted range stops at 99999.
    EXPECT_EQ(hints.back(), std::make_pair(100000 - page, 99999));
    ASSERT_FALSE(asked.empty());
    for (const auto& [row, column] : asked)
        EXPECT_GE(row, 100000 - page);
    // Both kinds of answer reach the texts, in the picture and through the messages.
    EXPECT_EQ(Text(h, 99999), u"row 99999");
    // Row 5 is far outside the view here, yet its text can still be fetched by message.
    EXPECT_EQ(Text(h, 5, 1), u"code 5");
    EXPECT_EQ(State(h, 99999, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_EQ(Send(h, LVM_GETSELECTEDCOUNT), 1);

    // Dragging the thumb to the end reaches the last rows, past what the message's 16 bits hold.
    Send(h, WM_KEYDOWN, VK_HOME);
    platform::wnd::ScrollBarLayout bar;
    ASSERT_TRUE(platform::wnd::GetScrollBarLayout(h, SB_VERT, bar));
    RECT window{};
    GetWindowRect(h, &window);
    // The middle of the thumb. The layout is relative to the window, so the window's corner is
    // added to get screen coordinates.
    const POINT grip{window.left + (bar.thumb.left + bar.thumb.right) / 2,
                     window.top + (bar.thumb.top + bar.thumb.bottom) / 2};
    platform::test::MouseDown(grip);
    // Forty pixels below the window, so the thumb is pushed against its end. The position 100000 -
    // page is above 65535 and would not fit the message's high word.
    platform::test::MouseMove(POINT{grip.x, window.bottom + 40});
    platform::test::MouseUp(POINT{grip.x, window.bottom + 40});
    platform::test::RunUntilIdle();
    EXPECT_EQ(Top(h), 100000 - page);
    EXPECT_EQ(Focused(h), 0); // the bar scrolls, the focus stays

    // A smaller count drops the states past it and brings the rows back into view.
    LVITEMW select{};
    select.state = select.stateMask = LVIS_SELECTED;
    Send(h, LVM_SETITEMSTATE, 70, reinterpret_cast<LPARAM>(&select));
    Send(h, LVM_SETITEMCOUNT, 50);
    EXPECT_EQ(Focused(h), 0);
    // The view was at the end of 100000 rows, so it must come back to the last page of 50.
    EXPECT_EQ(Top(h), 50 - page);
    Send(h, LVM_SETITEMCOUNT, 100);
    // Row 70 exists again but comes back unselected, so its state was dropped and not merely
    // hidden.
    EXPECT_EQ(State(h, 70, LVIS_SELECTED), 0u);
}

TEST_F(ListViewTest, LabelEditsAreAcceptedCancelledAndRefused) {
    HWND h = MakeLongList(5, LVS_REPORT | LVS_EDITLABELS | WS_BORDER);
    // hasText tells a missing text, which marks a cancelled edit, from an empty one.
    struct Told {
        UINT code;
        int item;
        bool hasText;
        std::u16string text;
    };
    std::vector<Told> told;
    // The handler reads both answers by reference, so a test step changes the parent's decision by
    // assigning to them.
    LRESULT refuseBegin = 0;
    LRESULT takeEnd = 1;
    handlers[parent] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_NOTIFY)
            return std::nullopt;
        const auto* info = reinterpret_cast<NMLVDISPINFOW*>(l);
        if (info->hdr.code == LVN_BEGINLABELEDITW) {
            // The edit already exists, so the parent may set it up.
            EXPECT_NE(Send(h, LVM_GETEDITCONTROL), 0);
            told.push_back({info->hdr.code, info->item.iItem, true, info->item.pszText});
            return refuseBegin;
        }
        if (info->hdr.code == LVN_ENDLABELEDITW) {
            const bool has = info->item.pszText != nullptr;
            // The pointer is null when the edit was cancelled, so it must be checked before a
            // string is made from it.
            told.push_back({info->hdr.code, info->item.iItem, has, has ? info->item.pszText : u""});
            return takeEnd;
        }
        return std::nullopt;
    };
    const auto edit = [&](int i) {
        return reinterpret_cast<HWND>(Send(h, LVM_EDITLABELW, static_cast<WPARAM>(i)));
    };

    // One way of ending an edit: what the parent answers, how the edit is left, the text the item
    // must then have, and whether the parent is told a text.
    struct Case {
        const char* name;
        LRESULT takeEnd;
        int endKey; // 0: the focus goes elsewhere
        std::u16string expect;
        bool toldText;
    };
    const Case cases[] = {
        {"Enter", 1, VK_RETURN, u"новое", true},
        {"focus lost", 1, 0, u"новое", true},
        {"Escape", 1, VK_ESCAPE, u"2", false},
        {"end refused", 0, VK_RETURN, u"2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases before may have left the new text in the row, so it is set back to "2".
        SetSub(h, 2, 0, u"2");
        told.clear();
        takeEnd = c.takeEnd;
        HWND e = edit(2);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(GetFocus(), e);
        EXPECT_EQ(reinterpret_cast<HWND>(Send(h, LVM_GETEDITCONTROL)), e);
        EXPECT_EQ(TextOf(e), u"2");
        // This makes a dialog pass Enter and Escape to the edit, which needs them to accept or
        // cancel.
        EXPECT_NE(Send(e, WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0);
        SetWindowText(e, u"новое");
        if (c.endKey != 0)
            Send(e, WM_KEYDOWN, static_cast<WPARAM>(c.endKey));
        else
            SetFocus(parent);
        EXPECT_FALSE(IsWindow(e));
        EXPECT_EQ(Send(h, LVM_GETEDITCONTROL), 0);
        EXPECT_EQ(Text(h, 2), c.expect);
        // One begin and one end. Losing the focus while the edit closes must not report a second
        // end.
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0].code, LVN_BEGINLABELEDITW);
        EXPECT_EQ(told[0].text, u"2");
        EXPECT_EQ(told[1].code, LVN_ENDLABELEDITW);
        EXPECT_EQ(told[1].item, 2);
        EXPECT_EQ(told[1].hasText, c.toldText);
        if (c.toldText) {
            EXPECT_EQ(told[1].text, u"новое");
        }
    }

    // A refused start leaves no edit behind.
    told.clear();
    refuseBegin = 1;
    // A non-zero answer to the begin notification stops the edit, and no end is told for it.
    EXPECT_EQ(edit(1), nullptr);
    EXPECT_EQ(Send(h, LVM_GETEDITCONTROL), 0);
    EXPECT_EQ(told.size(), 1u);
    // The list has items 0 to 4, so index 9 can't be edited.
    EXPECT_EQ(edit(9), nullptr);
    refuseBegin = 0;

    // A second click on the focused label edits it once the double-click time is over.
    const RECT r = ItemRect(h, 3, LVIR_LABEL);
    const POINT at{r.left + 3, r.top + 2};
    Click(h, at); // focuses the list and selects
    EXPECT_EQ(Send(h, LVM_GETEDITCONTROL), 0);
    Click(h, at);
    // Moves the test clock past the double-click time, and running the queue then lets the delayed
    // edit start.
    platform::test::AdvanceClock(GetDoubleClickTime() + 10);
    platform::test::RunUntilIdle();
    HWND e = reinterpret_cast<HWND>(Send(h, LVM_GETEDITCONTROL));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(TextOf(e), u"3");
    // Deleting the item cancels the edit.
    told.clear();
    Send(h, LVM_DELETEITEM, 3);
    EXPECT_FALSE(IsWindow(e));
    // One notification, the end without a text, as the begin was cleared away above.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].hasText);
    // A double click does not edit.
    Click(h, at);
    Click(h, at);
    // The second click has prepared an edit, and the double click must call it off, so nothing
    // opens once the time is over.
    Send(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    platform::test::AdvanceClock(GetDoubleClickTime() + 10);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Send(h, LVM_GETEDITCONTROL), 0);
}

// The list that the sort by index reads its texts from. The callback has to be a plain function
// pointer and can't capture the handle.
HWND g_sorted = nullptr;

TEST_F(ListViewTest, SortsByACallbackKeepingEqualItemsInOrderAndTheirStates) {
    HWND h = MakeList();
    // "б-1" and "б-2" share the data 3, so their order after a sort shows whether equal items keep
    // their places.
    const struct {
        const char16_t* text;
        LPARAM data;
    } rows[] = {{u"в", 2}, {u"а", 1}, {u"б-1", 3}, {u"г", 4}, {u"б-2", 3}};
    for (const auto& row : rows)
        Insert(h, 99, row.text, row.data);
    LVITEMW select{};
    select.state = select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    Send(h, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&select)); // "в"

    // Reads the item texts from top to bottom as they stand now.
    const auto texts = [&] {
        std::vector<std::u16string> out;
        for (int i = 0; i < static_cast<int>(Send(h, LVM_GETITEMCOUNT)); ++i)
            out.push_back(Text(h, i));
        return out;
    };
    // By item data, with the sort argument choosing the direction.
    const PFNLVCOMPARE byData = [](LPARAM a, LPARAM b, LPARAM dir) {
        return static_cast<int>((a - b) * dir);
    };
    // wParam reaches the callback as its third argument: 1 sorts upwards and -1 downwards.
    EXPECT_TRUE(Send(h, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(byData)));
    EXPECT_EQ(texts(), (std::vector<std::u16string>{u"а", u"в", u"б-1", u"б-2", u"г"}));
    // The focused and selected "в" moved from index 0 to 1, and its state went with it.
    EXPECT_EQ(Focused(h), 1);
    EXPECT_EQ(State(h, 1, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_TRUE(Send(h, LVM_SORTITEMS, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(byData)));
    // Turning the direction round does not swap equal items, so "б-1" still comes before "б-2".
    EXPECT_EQ(texts(), (std::vector<std::u16string>{u"г", u"б-1", u"б-2", u"в", u"а"}));

    // By index: the callback reads the items' texts, each index still naming its item.
    g_sorted = h;
    // LVM_SORTITEMSEX hands over indices instead of item data, so the list must not reorder itself
    // while the callbacks still run.
    const PFNLVCOMPARE byText = [](LPARAM a, LPARAM b, LPARAM) {
        return _wcsicmp(Text(g_sorted, static_cast<int>(a)).c_str(),
                        Text(g_sorted, static_cast<int>(b)).c_str());
    };
    EXPECT_TRUE(Send(h, LVM_SORTITEMSEX, 0, reinterpret_cast<LPARAM>(byText)));
    EXPECT_EQ(texts(), (std::vector<std::u16string>{u"а", u"б-1", u"б-2", u"в", u"г"}));

    // A callback that answers at random neither loses nor doubles an item.
    const PFNLVCOMPARE random = [](LPARAM, LPARAM, LPARAM) { return std::rand() % 3 - 1; };
    for (int round = 0; round < 20; ++round)
        Send(h, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(random));
    std::vector<std::u16string> after = texts();
    // The final order is random, so the texts are sorted before comparing and just the set of
    // items is checked.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (std::vector<std::u16string>{u"а", u"б-1", u"б-2", u"в", u"г"}));
    // Without a callback the sort is refused.
    EXPECT_FALSE(Send(h, LVM_SORTITEMS, 0, 0));

    // Sorted styles place inserted items by their text, letter case aside.
    for (const DWORD sort : {LVS_SORTASCENDING, LVS_SORTDESCENDING}) {
        HWND sorted = MakeList(LVS_REPORT | sort);
        for (const char16_t* text : {u"Петров", u"анна", u"Яков", u"борис", u"Анна"})
            Insert(sorted, 0, text);
        std::vector<std::u16string> got;
        for (int i = 0; i < 5; ++i)
            got.push_back(Text(sorted, i));
        // "анна" and "Анна" are equal apart from case and keep the order of insertion, in the
        // descending list too. The requested position 0 is overruled by the style.
        std::vector<std::u16string> expect{u"анна", u"Анна", u"борис", u"Петров", u"Яков"};
        if (sort == LVS_SORTDESCENDING)
            expect = {u"Яков", u"Петров", u"борис", u"анна", u"Анна"};
        EXPECT_EQ(got, expect);
    }
}

TEST_F(ListViewTest, PictureOfAScrolledReportListWithBothBars) {
    // Makes room for a list of 260 by 180 pixels.
    MoveWindow(parent, 0, 0, 400, 300, TRUE);
    // LVS_SHOWSELALWAYS keeps the selection drawn although the test never gives the list the
    // focus.
    HWND h = MakeList(LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER);
    MoveWindow(h, 10, 10, 260, 180, TRUE);
    Send(h, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    AddColumn(h, u"Клиент", 140);
    AddColumn(h, u"Код", 90);
    AddColumn(h, u"Визит", 110);
    for (int i = 0; i < 60; ++i) {
        const std::u16string name = u"Клиент " + Number(i);
        Insert(h, i, name.c_str());
        const std::u16string code = u"К-" + Number(1000 + i);
        SetSub(h, i, 1, code.c_str());
        SetSub(h, i, 2, u"17.12.2026");
    }
    // Row 30 becomes the last one shown, so row 28, selected next, is in view but not at the top.
    Send(h, LVM_ENSUREVISIBLE, 30, FALSE);
    LVITEMW select{};
    select.state = select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    Send(h, LVM_SETITEMSTATE, 28, reinterpret_cast<LPARAM>(&select));
    // The columns take 340 pixels, more than the list's width, and the horizontal position counts
    // in pixels.
    Send(h, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 60));
    // Lets pending paints finish before the picture is taken.
    platform::test::RunUntilIdle();
    const DWORD style = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
    EXPECT_NE(style & WS_VSCROLL, 0u);
    EXPECT_NE(style & WS_HSCROLL, 0u);
    EXPECT_EQ(GetScrollPos(h, SB_HORZ), 60);
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    // Without the environment variable the picture goes to a directory under the current one.
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    // Made before saving, and an existing directory is no error.
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(parent);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(parent, (out / "ListViewScrolled.png").string().c_str()));
    // The column titles moved with the rows: the strip's first divider is 60 pixels left of 140.
    const RECT row = ItemRect(h, 28, LVIR_BOUNDS);
    EXPECT_EQ(row.left, -60);
    EXPECT_GT(CountColor(h, GetSysColor(COLOR_BTNFACE)), 200);
    // The selected row is drawn, though it is not the first one shown.
    EXPECT_GT(CountColor(h, GetSysColor(COLOR_3DFACE)) + CountColor(h, GetSysColor(COLOR_HIGHLIGHT)), 200);
}

} // namespace
