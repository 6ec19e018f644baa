/*
 * Drives a LISTBOX control through window messages and simulated mouse and key input, and checks
 * what it holds, selects, scrolls to, draws and reports to its parent. The fixture creates and
 * fills the box and turns its message replies into plain values: a string, a screen point, a list
 * of selected indices. The input helpers end with RunUntilIdle, so a test can check the result
 * right after them. Notifications add up over a test unless the log is cleared, so the expected
 * counts are running totals. The owner-drawn tests install the parent's handler before they create
 * the box, because row heights are asked for while it is being created or filled.
 */
#include "platform/win/controls/ListBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

using platform::test::Click;
using platform::test::KeyDown;
using platform::test::KeyUp;
using platform::test::PressKey;
using platform::test::RunUntilIdle;

class ListBoxTest : public wintest::ControlTest {
protected:
    // Items go in by LB_ADDSTRING, so with LBS_SORT the box and not the vector decides their
    // order. The control id 7 comes back in the notifications and measure records that tests
    // compare. The rectangle gives edges, not sizes: the default is 140 wide and 100 high.
    HWND MakeList(DWORD style, const std::vector<const char16_t*>& items = {}, RECT r = {10, 10, 150, 110}) {
        HWND h = Make(u"LISTBOX", style, u"", 7, r);
        for (const char16_t* item : items) {
            SendMessage(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        return h;
    }

    // An index out of range makes LB_GETTEXTLEN return a negative value, which becomes a marker
    // string, so that a missing item cannot be mistaken for one with empty text.
    static std::u16string Text(HWND h, int i) {
        const LRESULT n = SendMessage(h, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (n < 0) {
            return u"<err>";
        }
        // One more unit than the length, because LB_GETTEXT also writes the terminator; the resize
        // afterwards drops it again.
        std::u16string s(static_cast<size_t>(n) + 1, u'\0');
        SendMessage(h, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
        s.resize(static_cast<size_t>(n));
        return s;
    }

    // Gives a point 5 pixels from the row's left edge at half its height. The row's rectangle is
    // in client coordinates and Click wants a screen point, hence the conversion. The row has to
    // be in view for a click there to reach it.
    static POINT ItemPoint(HWND h, int i) {
        RECT r{};
        SendMessage(h, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        POINT pt{r.left + 5, (r.top + r.bottom) / 2};
        ClientToScreen(h, &pt);
        return pt;
    }

    // Reads at most 20 selected indices. A box without multiple selection answers LB_ERR, which
    // ends up as an empty vector, the same as when nothing is selected.
    static std::vector<int> Selected(HWND h) {
        std::vector<int> out(20, -1);
        const LRESULT n = SendMessage(h, LB_GETSELITEMS, out.size(), reinterpret_cast<LPARAM>(out.data()));
        out.resize(n < 0 ? 0 : static_cast<size_t>(n));
        return out;
    }

    // Clicks item i, with the modifier key vk held around the click when it is not 0. The key is
    // released before the helper returns, so it cannot leak into the next step.
    void ClickWith(HWND h, int i, int vk = 0) {
        if (vk != 0) {
            KeyDown(vk);
        }
        Click(ItemPoint(h, i));
        if (vk != 0) {
            KeyUp(vk);
        }
        RunUntilIdle();
    }

    // The keyboard counterpart of ClickWith: key is the one pressed and vk the modifier held
    // meanwhile. It goes to whichever window has the focus, so the box needs a click or SetFocus
    // first.
    void KeyWith(int key, int vk = 0) {
        if (vk != 0) {
            KeyDown(vk);
        }
        PressKey(key);
        if (vk != 0) {
            KeyUp(vk);
        }
        RunUntilIdle();
    }
};

TEST_F(ListBoxTest, SortedStringsFindAndDelete) {
    HWND h = MakeList(LBS_SORT | LBS_HASSTRINGS, {u"Петров", u"alpha", u"Beta", u"абрамов", u"Alpha"});
    ASSERT_EQ(SendMessage(h, LB_GETCOUNT, 0, 0), 5);
    // Case does not matter for the order; equal texts keep the order they came in.
    EXPECT_EQ(Text(h, 0), u"alpha");
    EXPECT_EQ(Text(h, 1), u"Alpha");
    EXPECT_EQ(Text(h, 2), u"Beta");
    EXPECT_EQ(Text(h, 3), u"абрамов");
    EXPECT_EQ(Text(h, 4), u"Петров");
    // Inserting places the item where asked, even in a sorted list.
    EXPECT_EQ(SendMessage(h, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"zz")), 0);
    // Index -1 appends: five sorted items and "zz" fill 0 to 5, so "end" lands at 6. Position 40
    // is past the end and is refused.
    EXPECT_EQ(SendMessage(h, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"end")), 6);
    EXPECT_EQ(SendMessage(h, LB_INSERTSTRING, 40, reinterpret_cast<LPARAM>(u"x")), LB_ERR);

    // The list now reads zz, alpha, Alpha, Beta, абрамов, Петров, end. A search begins behind the
    // given index and wraps round: from 2 it passes 3 to 6, then 0, and finds "alpha" at 1.
    // LB_FINDSTRING takes a prefix, while the exact form needs the whole text, so "bet" finds
    // nothing.
    struct Case {
        UINT msg;
        int after;
        const char16_t* key;
        LRESULT want;
    } cases[] = {
        {LB_FINDSTRING, -1, u"al", 1},        {LB_FINDSTRING, 1, u"al", 2},   // starts after the index
        {LB_FINDSTRING, 2, u"al", 1},         {LB_FINDSTRING, -1, u"ПЕТ", 5}, // wraps; any case
        {LB_FINDSTRINGEXACT, -1, u"BETA", 3}, {LB_FINDSTRINGEXACT, -1, u"bet", LB_ERR},
        {LB_FINDSTRING, -1, u"q", LB_ERR},
    };
    for (const Case& c : cases) {
        // The key is printed as an address because a narrow stream cannot print char16_t text.
        EXPECT_EQ(SendMessage(h, c.msg, static_cast<WPARAM>(c.after), reinterpret_cast<LPARAM>(c.key)),
                  c.want)
            << static_cast<const void*>(c.key);
    }

    SendMessage(h, LB_SETITEMDATA, 3, 77);
    EXPECT_EQ(SendMessage(h, LB_GETITEMDATA, 3, 0), 77);
    // Selects "абрамов", the item right behind "Beta", so that the deletion below has a selection
    // to shift. LB_DELETESTRING returns the number of items left, 6 of 7.
    EXPECT_EQ(SendMessage(h, LB_SETCURSEL, 4, 0), 4);
    EXPECT_EQ(SendMessage(h, LB_DELETESTRING, 3, 0), 6); // "Beta", before the selection
    EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 3);    // the selection moved up with its item
    EXPECT_EQ(Text(h, 3), u"абрамов");
    EXPECT_EQ(SendMessage(h, LB_DELETESTRING, 3, 0), 5); // the selected item itself
    EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(h, LB_DELETESTRING, 9, 0), LB_ERR);
    EXPECT_EQ(Text(h, 9), u"<err>");
    // The two deletions moved "Петров" from 5 to 3. The message both selects the match and returns
    // its index.
    EXPECT_EQ(SendMessage(h, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"пет")), 3);
    EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 3);
    SendMessage(h, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(h, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, SingleSelectionByMouseAndKeysNotifies) {
    HWND h = MakeList(LBS_NOTIFY, {u"a", u"b", u"c", u"d"});
    SendMessage(h, LB_SETCURSEL, 1, 0);
    EXPECT_EQ(CountNotes(LBN_SELCHANGE), 0); // only the user's changes are notified

    ClickWith(h, 2);
    EXPECT_EQ(GetFocus(), h);
    EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(CountNotes(LBN_SETFOCUS), 1);
    EXPECT_EQ(CountNotes(LBN_SELCHANGE), 1);

    KeyWith(VK_DOWN);
    EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 3);
    KeyWith(VK_DOWN); // at the end already: no change, no note
    KeyWith(VK_HOME);
    EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 0);
    PressKey('C', u"c");
    RunUntilIdle();
    EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 2); // type-ahead
    // Four changes by the user: the click on 2, Down to 3, Home to 0 and the typed letter to 2.
    // The second Down moved nothing and is not counted.
    EXPECT_EQ(CountNotes(LBN_SELCHANGE), 4);
    // Counting and setting selected items are messages for multiple selection, so a single
    // selection box answers both with an error.
    EXPECT_EQ(SendMessage(h, LB_GETSELCOUNT, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(h, LB_SETSEL, TRUE, 1), LB_ERR);
    // This reply keeps a dialog from taking the arrow and character keys for its own navigation.
    EXPECT_EQ(SendMessage(h, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_WANTARROWS | DLGC_WANTCHARS));

    // A double click selects and then tells the parent.
    log.clear();
    Click(ItemPoint(h, 1));
    Click(ItemPoint(h, 1));
    RunUntilIdle();
    const auto notes = Notes();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), std::make_pair(7, static_cast<int>(LBN_DBLCLK)));
}

TEST_F(ListBoxTest, WithoutNotifyOnlyFocusIsTold) {
    // Style 0 lacks LBS_NOTIFY, so the click still selects but sends no selection note, while
    // gaining and losing the focus are both reported.
    HWND h = MakeList(0, {u"a", u"b"});
    ClickWith(h, 1);
    EXPECT_EQ(SendMessage(h, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(CountNotes(LBN_SELCHANGE), 0);
    EXPECT_EQ(CountNotes(LBN_SETFOCUS), 1);
    SetFocus(parent);
    EXPECT_EQ(CountNotes(LBN_KILLFOCUS), 1);
}

TEST_F(ListBoxTest, MultipleSelectionTogglesByClickAndSpace) {
    HWND h = MakeList(LBS_NOTIFY | LBS_MULTIPLESEL, {u"a", u"b", u"c", u"d"});
    ClickWith(h, 1);
    ClickWith(h, 3);
    EXPECT_EQ(Selected(h), (std::vector<int>{1, 3}));
    ClickWith(h, 1);
    EXPECT_EQ(Selected(h), (std::vector<int>{3}));
    // The last click left the caret on item 1, so Up takes it to 0, and the space after it toggles
    // item 0 there.
    KeyWith(VK_UP); // the caret moves, the selection stays
    EXPECT_EQ(SendMessage(h, LB_GETCARETINDEX, 0, 0), 0);
    EXPECT_EQ(Selected(h), (std::vector<int>{3}));
    KeyWith(VK_SPACE);
    EXPECT_EQ(Selected(h), (std::vector<int>{0, 3}));
    EXPECT_EQ(SendMessage(h, LB_GETSELCOUNT, 0, 0), 2);
    // Three clicks and one space make four. The caret move changed no selection and sent nothing.
    EXPECT_EQ(CountNotes(LBN_SELCHANGE), 4);

    // Index -1 stands for all the items.
    EXPECT_EQ(SendMessage(h, LB_SETSEL, TRUE, -1), LB_OKAY);
    EXPECT_EQ(SendMessage(h, LB_GETSELCOUNT, 0, 0), 4);
    // The low word is the first index and the high word the last, both included: deselecting 1 to
    // 2 out of four leaves 0 and 3.
    SendMessage(h, LB_SELITEMRANGE, FALSE, MAKELPARAM(1, 2));
    EXPECT_EQ(Selected(h), (std::vector<int>{0, 3}));
    SendMessage(h, LB_SELITEMRANGEEX, 3, 0); // reversed: deselects
    EXPECT_EQ(Selected(h), (std::vector<int>{}));
    // LB_SETCURSEL belongs to single selection and is refused here.
    EXPECT_EQ(SendMessage(h, LB_SETCURSEL, 1, 0), LB_ERR);
}

TEST_F(ListBoxTest, ExtendedSelectionByMouseAndKeys) {
    // One action and the full selection expected after it. The steps run on one box without a
    // reset, so each result depends on the anchor and caret the steps before it left, and one
    // cannot be moved or removed alone.
    struct Step {
        bool click; // else a key
        int what;   // item or virtual key
        int modifier;
        std::vector<int> want;
    };
    const std::vector<Step> steps = {
        {true, 1, 0, {1}},                      // a click selects only the item
        {true, 4, VK_SHIFT, {1, 2, 3, 4}},      // shift extends from the anchor
        {true, 6, VK_CONTROL, {1, 2, 3, 4, 6}}, // control adds one
        {true, 2, VK_CONTROL, {1, 3, 4, 6}},    // and takes one away, moving the anchor
        {true, 0, VK_SHIFT, {0, 1, 2}},         // from the new anchor
        {false, VK_DOWN, 0, {1}},               // a key selects only where the caret goes
        {false, VK_DOWN, VK_SHIFT, {1, 2}},
        {false, VK_END, VK_SHIFT, {1, 2, 3, 4, 5, 6, 7}},
        {false, VK_UP, VK_CONTROL, {1, 2, 3, 4, 5, 6, 7}}, // control moves only the caret
        {false, VK_SPACE, VK_CONTROL, {1, 2, 3, 4, 5, 7}}, // and control+space toggles there
    };
    // The box is made tall because ClickWith aims at a place on the screen, and the rows clicked
    // have to be in view.
    HWND h = MakeList(LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT,
                      {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7"}, {10, 10, 150, 250});
    int n = 0;
    for (const Step& st : steps) {
        if (st.click) {
            ClickWith(h, st.what, st.modifier);
        } else {
            KeyWith(st.what, st.modifier);
        }
        EXPECT_EQ(Selected(h), st.want) << "step " << n;
        ++n;
    }
    // End took the caret to 7 and Control+Up to 6; the toggle there left it in place.
    EXPECT_EQ(SendMessage(h, LB_GETCARETINDEX, 0, 0), 6);
}

TEST_F(ListBoxTest, ExtendedSelectionByDragging) {
    HWND h =
        MakeList(LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT, {u"0", u"1", u"2", u"3", u"4"}, {10, 10, 150, 250});
    // The press sets the anchor on item 1 and the move extends the range to item 3. The raw calls
    // are used because ClickWith would release the button on the same row.
    platform::test::MouseDown(ItemPoint(h, 1));
    platform::test::MouseMove(ItemPoint(h, 3));
    platform::test::MouseUp(ItemPoint(h, 3));
    RunUntilIdle();
    EXPECT_EQ(Selected(h), (std::vector<int>{1, 2, 3}));
    // The box captures the mouse for the drag and has to give it back at the release.
    EXPECT_EQ(GetCapture(), nullptr);
}

// Owner-drawn rows of their own heights: each added row is measured, and rows lie one below the other.
TEST_F(ListBoxTest, OwnerDrawnVariableHeights) {
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    handlers[parent] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            // Copied before the height is filled in, so the vector holds the record as the box
            // sent it.
            measured.push_back(*mis);
            mis->itemHeight = 10 + 5 * static_cast<UINT>(mis->itemData); // 15, 20, 25, ...
            return TRUE;
        }
        if (m == WM_DRAWITEM) {
            drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
            return TRUE;
        }
        return std::nullopt;
    };
    HWND h = MakeList(LBS_OWNERDRAWVARIABLE | LBS_NOTIFY, {}, {10, 10, 150, 70});
    for (LPARAM d = 1; d <= 5; ++d) {
        SendMessage(h, LB_ADDSTRING, 0, d); // no strings: the value is the item data
    }
    ASSERT_EQ(measured.size(), 5u);
    for (size_t i = 0; i < measured.size(); ++i) {
        EXPECT_EQ(measured[i].CtlType, ODT_LISTBOX);
        EXPECT_EQ(measured[i].CtlID, 7u);
        EXPECT_EQ(measured[i].itemID, i);
        EXPECT_EQ(measured[i].itemData, i + 1);
    }
    EXPECT_EQ(SendMessage(h, LB_GETITEMDATA, 2, 0), 3);
    EXPECT_EQ(SendMessage(h, LB_GETITEMHEIGHT, 2, 0), 25);
    // The last argument is the value 4 itself and not a pointer; the item with data 4 sits at
    // index 3.
    EXPECT_EQ(SendMessage(h, LB_FINDSTRING, static_cast<WPARAM>(-1), 4), 3); // finds by data

    // Each row starts where the one above ends: heights 15, 20 and 25 give edges at 0, 15, 35 and
    // 60. The point at y = 40 therefore falls in row 2.
    struct Case {
        int item;
        LONG top;
        LONG bottom;
    } rects[] = {{0, 0, 15}, {1, 15, 35}, {2, 35, 60}};
    for (const Case& c : rects) {
        RECT r{};
        SendMessage(h, LB_GETITEMRECT, static_cast<WPARAM>(c.item), reinterpret_cast<LPARAM>(&r));
        EXPECT_EQ(r.top, c.top) << c.item;
        EXPECT_EQ(r.bottom, c.bottom) << c.item;
    }
    EXPECT_EQ(SendMessage(h, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 40)), 2);

    SendMessage(h, LB_SETCURSEL, 1, 0);
    // Cleared after the selection is set, so that the count below covers the full repaint asked
    // for next.
    drawn.clear();
    InvalidateRect(h, nullptr, TRUE);
    RunUntilIdle();
    // The client is 60 high (no integral height for variable rows): rows 0..2 are drawn.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[1].itemID, 1u);
    EXPECT_EQ(drawn[1].rcItem.top, 15);
    EXPECT_EQ(drawn[1].rcItem.bottom, 35);
    EXPECT_NE(drawn[1].itemState & ODS_SELECTED, 0u);
    EXPECT_EQ(drawn[0].itemState & ODS_SELECTED, 0u);
    EXPECT_EQ(drawn[2].itemData, 3u);

    // Scrolled down to the last row, the rows above it that fit are shown with it.
    SendMessage(h, LB_SETCURSEL, 4, 0);
    EXPECT_EQ(SendMessage(h, LB_GETTOPINDEX, 0, 0), 4); // rows 3 and 4 (30 + 35) do not fit in 60
    // Row 2 lies above the current top row 4, so it becomes the top itself.
    SendMessage(h, LB_SETCURSEL, 2, 0);
    EXPECT_EQ(SendMessage(h, LB_GETTOPINDEX, 0, 0), 2);
    SendMessage(h, LB_SETCURSEL, 3, 0);
    EXPECT_EQ(SendMessage(h, LB_GETTOPINDEX, 0, 0), 2); // rows 2 and 3: 25 + 30 <= 60
    // 300 is over the 255 pixels Windows allows for a list box row.
    EXPECT_EQ(SendMessage(h, LB_SETITEMHEIGHT, 0, MAKELPARAM(300, 0)), LB_ERR);
}

TEST_F(ListBoxTest, OwnerDrawnFixedIsMeasuredOnceAndDeletedItemsAreTold) {
    int measures = 0;
    std::vector<DELETEITEMSTRUCT> deleted;
    handlers[parent] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_MEASUREITEM) {
            ++measures;
            reinterpret_cast<MEASUREITEMSTRUCT*>(l)->itemHeight = 30;
            return TRUE;
        }
        if (m == WM_DELETEITEM) {
            deleted.push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(l));
            return TRUE;
        }
        return std::nullopt;
    };
    HWND h = MakeList(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, {u"a", u"b", u"c"}, {10, 10, 150, 100});
    // Fixed rows share one height, so a single question to the parent serves all three items.
    EXPECT_EQ(measures, 1);
    EXPECT_EQ(SendMessage(h, LB_GETITEMHEIGHT, 0, 0), 30);
    RECT rc{};
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.bottom, 90); // cut to whole rows
    EXPECT_EQ(Text(h, 1), u"b");
    // The data 5 marks the item, so the delete record can be shown to carry the item's own data
    // and its index.
    SendMessage(h, LB_SETITEMDATA, 1, 5);
    SendMessage(h, LB_DELETESTRING, 1, 0);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].itemID, 1u);
    EXPECT_EQ(deleted[0].itemData, 5u);
    DestroyWindow(h);
    // Destroying the box reports the two items still in it, on top of the one deleted before.
    EXPECT_EQ(deleted.size(), 3u);
}

TEST_F(ListBoxTest, ScrollsToKeepTheCaretInView) {
    std::vector<const char16_t*> items;
    static const char16_t* names[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
    for (const char16_t* n : names) {
        items.push_back(n);
    }
    HWND h = MakeList(WS_VSCROLL | LBS_NOTIFY, items, {10, 10, 150, 60});
    const int ih = static_cast<int>(SendMessage(h, LB_GETITEMHEIGHT, 0, 0));
    RECT rc{};
    GetClientRect(h, &rc);
    // Without LBS_NOINTEGRALHEIGHT the box trims itself to whole rows, so the division below is
    // exact. The row height depends on the font, so what follows is computed from it.
    ASSERT_EQ(rc.bottom % ih, 0);
    const int visible = rc.bottom / ih;
    ASSERT_LT(visible, 10);
    SetFocus(h);
    KeyWith(VK_END);
    // The caret goes to item 9 and the box scrolls just far enough to show it as the last row:
    // with 3 rows visible the top would be 7.
    EXPECT_EQ(SendMessage(h, LB_GETTOPINDEX, 0, 0), 10 - visible);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &si));
    // The range ends at the last index, 9, and not at the count. With the page set to the visible
    // rows, the furthest position is 9 - visible + 1, the same as the last top index.
    EXPECT_EQ(si.nMax, 9);
    EXPECT_EQ(si.nPage, static_cast<UINT>(visible));
    EXPECT_EQ(si.nPos, 10 - visible);
    SendMessage(h, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessage(h, LB_GETTOPINDEX, 0, 0), 0);
    EXPECT_EQ(SendMessage(h, LB_SETTOPINDEX, 9, 0), LB_OKAY); // kept to the last full page
    EXPECT_EQ(SendMessage(h, LB_GETTOPINDEX, 0, 0), 10 - visible);
    // The high word holds one notch away from the user, which scrolls up by three rows.
    SendMessage(h, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(SendMessage(h, LB_GETTOPINDEX, 0, 0), 10 - visible - 3);
    // A point below the last row is outside.
    SendMessage(h, LB_SETTOPINDEX, 0, 0);
    // The high word of the reply is 0 for a point inside the client area; (5, 1) lies on the first
    // row.
    EXPECT_EQ(HIWORD(SendMessage(h, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 1))), 0);
}

TEST_F(ListBoxTest, PaintsSelectionInHighlightColour) {
    HWND h = MakeList(0, {u"first", u"second"});
    SendMessage(h, LB_SETCURSEL, 1, 0);
    RECT r{};
    SendMessage(h, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    // Sampled near the right end of the row, away from the short text at the left, so the pixel
    // shows the row's background.
    EXPECT_EQ(Pixel(h, r.right - 3, r.top + 1), GetSysColor(COLOR_HIGHLIGHT));
    SendMessage(h, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(Pixel(h, r.right - 3, r.top + 1), GetSysColor(COLOR_WINDOW));
}

} // namespace
