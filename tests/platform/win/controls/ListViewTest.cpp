#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/gdi/ImageList.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

class ListViewTest : public wintest::ControlTest {
protected:
    HWND MakeList(DWORD style = LVS_REPORT | WS_BORDER) {
        return Make(WC_LISTVIEWW, style, u"", 7, {0, 0, 200, 120});
    }
    static int Insert(HWND h, int at, const char16_t* text, LPARAM data = 0) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = at;
        item.pszText = const_cast<LPWSTR>(text);
        item.lParam = data;
        return static_cast<int>(SendMessage(h, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    }
    static std::u16string Text(HWND h, int i, int sub = 0) {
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
        r.left = static_cast<LONG>(part);
        SendMessage(h, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    static void Click(HWND h, POINT pt) {
        SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }
    static UINT State(HWND h, int i, UINT mask) {
        return static_cast<UINT>(
            SendMessage(h, LVM_GETITEMSTATE, static_cast<WPARAM>(i), static_cast<LPARAM>(mask)));
    }
    struct Note {
        UINT code;
        int item;
        bool operator==(const Note& o) const { return code == o.code && item == o.item; }
    };
    // The list's notifications other than focus changes; refuse: LVN_ITEMCHANGING answers non-zero.
    void Listen(std::vector<Note>& notes, bool refuse = false) {
        handlers[parent] = [&notes, refuse](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            if (m != WM_NOTIFY)
                return std::nullopt;
            const auto* hdr = reinterpret_cast<NMHDR*>(l);
            if (hdr->code == NM_SETFOCUS || hdr->code == NM_KILLFOCUS || hdr->code == LVN_KEYDOWN)
                return std::nullopt;
            const int item = hdr->code == NM_CLICK ? reinterpret_cast<const NMITEMACTIVATE*>(l)->iItem
                                                   : reinterpret_cast<const NMLISTVIEW*>(l)->iItem;
            notes.push_back({hdr->code, item});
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
    EXPECT_EQ(SendMessage(h, LVM_INSERTCOLUMNW, 5, reinterpret_cast<LPARAM>(&column)), 1);
    EXPECT_EQ(SendMessage(h, LVM_GETCOLUMNWIDTH, 1, 0), 60);

    EXPECT_EQ(Insert(h, 0, u"b", 20), 0);
    EXPECT_EQ(Insert(h, 0, u"a", 10), 0);
    EXPECT_EQ(Insert(h, 99, u"c", 30), 2); // past the end appends
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 3);
    LVITEMW sub{};
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPWSTR>(u"sub");
    EXPECT_TRUE(SendMessage(h, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&sub)));
    EXPECT_EQ(Text(h, 0), u"a");
    EXPECT_EQ(Text(h, 1), u"b");
    EXPECT_EQ(Text(h, 1, 1), u"sub");
    EXPECT_EQ(Text(h, 2, 1), u"");
    LVITEMW get{};
    get.mask = LVIF_PARAM;
    get.iItem = 2;
    ASSERT_TRUE(SendMessage(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.lParam, 30);
    get.iItem = 3;
    EXPECT_FALSE(SendMessage(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));

    std::vector<Note> notes;
    Listen(notes);
    EXPECT_TRUE(SendMessage(h, LVM_DELETEITEM, 1, 0));
    EXPECT_FALSE(SendMessage(h, LVM_DELETEITEM, 7, 0));
    EXPECT_EQ(Text(h, 1), u"c");
    SendMessage(h, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_EQ(notes, (std::vector<Note>{{LVN_DELETEITEM, 1}, {LVN_DELETEITEM, 0}, {LVN_DELETEITEM, 0}}));
}

TEST_F(ListViewTest, AClickSelectsTellsTheItemAndBesideTheItemsTellsMinusOne) {
    HWND h = MakeList(LVS_LIST | LVS_SINGLESEL);
    for (const char16_t* text : {u"one", u"two", u"three"})
        Insert(h, 99, text);
    std::vector<Note> notes;
    Listen(notes);
    const RECT two = ItemRect(h, 1, LVIR_LABEL);
    Click(h, POINT{two.left + 3, (two.top + two.bottom) / 2});
    EXPECT_EQ(State(h, 1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(SendMessage(h, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    EXPECT_EQ(notes, (std::vector<Note>{{LVN_ITEMCHANGING, 1}, {LVN_ITEMCHANGED, 1}, {NM_CLICK, 1}}));

    notes.clear();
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
    Listen(notes, true);
    const RECT one = ItemRect(h, 0, LVIR_LABEL);
    Click(h, POINT{one.left + 3, (one.top + one.bottom) / 2});
    EXPECT_EQ(State(h, 0, LVIS_SELECTED), 0u);
    EXPECT_EQ(State(h, 2, LVIS_SELECTED), LVIS_SELECTED);
}

TEST_F(ListViewTest, CheckBoxesToggleByTheBoxOrSpaceAndAreDrawn) {
    HWND h = MakeList(LVS_REPORT | LVS_NOCOLUMNHEADER);
    Insert(h, 0, u"before");
    SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    Insert(h, 1, u"after");
    // Every item starts with the empty box, also those there before the style.
    EXPECT_EQ(State(h, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(State(h, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));

    // A click on the label selects but leaves the box; one on the box ticks it.
    const RECT label = ItemRect(h, 1, LVIR_LABEL);
    Click(h, POINT{label.left + 3, (label.top + label.bottom) / 2});
    EXPECT_EQ(State(h, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    Click(h, POINT{5, (label.top + label.bottom) / 2});
    EXPECT_EQ(State(h, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    // Space toggles the selected item.
    SendMessage(h, WM_CHAR, u' ', 0);
    EXPECT_EQ(State(h, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    SendMessage(h, WM_CHAR, u' ', 0);

    UpdateWindow(h);
    // The ticked box has its dark mark, the empty one none.
    const RECT row0 = ItemRect(h, 0, LVIR_BOUNDS);
    const RECT row1 = ItemRect(h, 1, LVIR_BOUNDS);
    const auto darkInBox = [&](const RECT& row) {
        int dark = 0;
        for (int x = 3; x < 13; ++x)
            for (int y = row.top + 3; y < row.bottom - 3; ++y)
                if (GetRValue(Pixel(h, x, y)) < 80)
                    ++dark;
        return dark;
    };
    EXPECT_GT(darkInBox(row1), darkInBox(row0) + 4);
}

TEST_F(ListViewTest, KeepsItsCountColoursAndExtendedStyle) {
    HWND h = MakeList();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 0);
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
    EXPECT_EQ(SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, static_cast<LRESULT>(DLGC_WANTARROWS));

    std::vector<UINT> codes;
    handlers[parent] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->idFrom == 7)
            codes.push_back(reinterpret_cast<NMHDR*>(l)->code);
        return std::nullopt;
    };
    SetFocus(h);
    SetFocus(parent);
    EXPECT_EQ(codes, (std::vector<UINT>{NM_SETFOCUS, NM_KILLFOCUS}));
}

} // namespace
