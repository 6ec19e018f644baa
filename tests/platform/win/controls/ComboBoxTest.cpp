/*
 * Drives combo boxes with simulated mouse and keyboard input and checks the selection, the focus,
 * the open list, the drawing and the exact order of notifications. A test makes a combo on the
 * logging parent, notes the length of the message log as a mark, acts, lets the queue run empty
 * and compares the codes logged since the mark. Points for the mouse are asked from the control
 * itself, so the tests do not depend on font metrics. The last test also composes the parent and
 * the open list into one picture and saves it.
 */
#include "platform/win/controls/ComboBox.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/controls/CommonControls.h"
#include "tests/platform/win/controls/ControlTestSupport.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::Click;
using platform::test::MouseMove;
using platform::test::PressKey;
using platform::test::RunUntilIdle;
using platform::test::TypeText;

// Helpers shared by the combo tests. They tie together through the control id 9: MakeCombo gives
// it to the combo, and CodesSince keeps only notifications that carry it.
class ComboBoxTest : public wintest::ControlTest {
protected:
    // The five items get the indexes 0 to 4 in this order unless CBS_SORT is set. The height of
    // the rectangle, 140 by default, is that of the combo with its list open, not of the closed
    // field.
    HWND MakeCombo(DWORD style, RECT r = {10, 10, 160, 150}) {
        HWND h = Make(u"COMBOBOX", style | WS_VSCROLL, u"", 9, r);
        for (const char16_t* item : {u"один", u"два", u"три", u"четыре", u"пять"}) {
            SendMessage(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        }
        return h;
    }

    static COMBOBOXINFO Info(HWND h) {
        COMBOBOXINFO info{};
        // The structure's size has to be filled in before the call, as the Win32 message requires.
        info.cbSize = sizeof info;
        SendMessage(h, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
        return info;
    }

    static POINT ListItemPoint(HWND list, int i) {
        RECT r{};
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        // Five pixels in from the left and halfway down the row stays clear of the row's edges.
        // The item has to be scrolled into view, or the point falls outside the list.
        POINT pt{r.left + 5, (r.top + r.bottom) / 2};
        ClientToScreen(list, &pt);
        return pt;
    }

    static POINT ButtonPoint(HWND h) {
        // The button rectangle is in the combo's client coordinates, while the mouse helpers are
        // given screen coordinates, hence the conversion.
        const RECT b = Info(h).rcButton;
        POINT pt{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
        ClientToScreen(h, &pt);
        return pt;
    }

    // The combo notifications after the mark, in order.
    std::vector<int> CodesSince(size_t mark) const {
        // The mark is a value of log.size() taken earlier, so it holds only while the log is not
        // cleared. A mark at the log's end gives an empty vector.
        std::vector<int> out;
        for (size_t i = mark; i < log.size(); ++i) {
            const wintest::Logged& l = log[i];
            // LOWORD of wParam is the control id and HIWORD the notification code. Commands from
            // other controls, such as a button beside the combo, are left out.
            if (l.hwnd == parent && l.msg == WM_COMMAND && LOWORD(l.wParam) == 9) {
                out.push_back(HIWORD(l.wParam));
            }
        }
        return out;
    }

    static std::u16string EditText(HWND h) { return TextOf(Info(h).hwndItem); }
};

TEST_F(ComboBoxTest, DropDownOpensAndClosesWithoutTakingTheFocus) {
    HWND h = MakeCombo(CBS_DROPDOWNLIST);
    SetActiveWindow(parent);
    SetFocus(h);
    RunUntilIdle();
    // The list window exists from the start and is merely hidden, so its handle can be fetched
    // before the first opening.
    HWND list = Info(h).hwndList;
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(IsWindowVisible(list));

    size_t mark = log.size();
    Click(ButtonPoint(h));
    RunUntilIdle();
    EXPECT_TRUE(SendMessage(h, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(GetFocus(), h);
    EXPECT_EQ(GetActiveWindow(), parent);
    // Comparing the whole vector also proves that opening sends nothing else, such as an early
    // CBN_SELCHANGE.
    EXPECT_EQ(CodesSince(mark), (std::vector<int>{CBN_DROPDOWN}));
    // The list opens below the combo, as wide as it.
    RECT cr{};
    RECT lr{};
    GetWindowRect(h, &cr);
    GetWindowRect(list, &lr);
    EXPECT_EQ(lr.top, cr.bottom);
    EXPECT_EQ(lr.left, cr.left);
    EXPECT_EQ(lr.right, cr.right);

    mark = log.size();
    Click(ListItemPoint(list, 2));
    RunUntilIdle();
    EXPECT_FALSE(SendMessage(h, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(SendMessage(h, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(TextOf(h), u"три");
    // The order is part of the check: the selection changes first, then the choice is confirmed,
    // and the list reports closing last.
    EXPECT_EQ(CodesSince(mark), (std::vector<int>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    EXPECT_EQ(GetFocus(), h);
    EXPECT_EQ(GetActiveWindow(), parent);
    // A capture left behind would keep sending mouse input to the closed list.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ComboBoxTest, PressOutsideTheOpenListCancels) {
    HWND h = MakeCombo(CBS_DROPDOWNLIST);
    HWND other = Make(u"BUTTON", BS_PUSHBUTTON, u"x", 3, {250, 10, 300, 30});
    SetFocus(h);
    // A known selection of 1 lets the test tell a cancel from a choice: pointing at item 4 must
    // not leave 4 selected.
    SendMessage(h, CB_SETCURSEL, 1, 0);
    Click(ButtonPoint(h));
    RunUntilIdle();
    HWND list = Info(h).hwndList;
    MouseMove(ListItemPoint(list, 4)); // pointing at an item is not choosing it
    RunUntilIdle();
    const size_t mark = log.size();
    Click(platform::test::ClientCenter(other));
    RunUntilIdle();
    EXPECT_FALSE(SendMessage(h, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(h, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(CodesSince(mark), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
    // The press only closed the list; the button was not pressed.
    EXPECT_EQ(GetFocus(), h);
    EXPECT_EQ(CountNotes(BN_CLICKED), 0);
}

TEST_F(ComboBoxTest, KeysSelectAndOpenAndClose) {
    HWND h = MakeCombo(CBS_DROPDOWNLIST);
    SetFocus(h);
    // One key press and the state expected after it. The steps share one combo and run in order,
    // so a row starts from what the previous row left; the first Down goes from no selection to
    // item 0.
    struct Step {
        int vk;
        bool alt;
        int wantSel;
        bool wantDropped;
        std::vector<int> wantCodes;
    };
    const std::vector<Step> steps = {
        {VK_DOWN, false, 0, false, {CBN_SELCHANGE}},
        {VK_DOWN, false, 1, false, {CBN_SELCHANGE}},
        {VK_END, false, 4, false, {CBN_SELCHANGE}},
        {VK_DOWN, false, 4, false, {}}, // at the end
        {VK_F4, false, 4, true, {CBN_DROPDOWN}},
        {VK_UP, false, 3, true, {CBN_SELCHANGE}}, // keys in the open list change the selection at once
        {VK_RETURN, false, 3, false, {CBN_SELENDOK, CBN_CLOSEUP}},
        {VK_DOWN, true, 3, true, {CBN_DROPDOWN}}, // Alt+Down
        {VK_HOME, false, 0, true, {CBN_SELCHANGE}},
        {VK_ESCAPE, false, 0, false, {CBN_SELENDCANCEL, CBN_CLOSEUP}},
    };
    int n = 0;
    for (const Step& st : steps) {
        const size_t mark = log.size();
        // Alt has to be down before the key and released after it, so that the key arrives as
        // Alt+Down, which opens the list, and not as a plain Down, which would move the selection.
        if (st.alt) {
            platform::test::KeyDown(VK_MENU);
        }
        PressKey(st.vk);
        if (st.alt) {
            platform::test::KeyUp(VK_MENU);
        }
        RunUntilIdle();
        EXPECT_EQ(SendMessage(h, CB_GETCURSEL, 0, 0), st.wantSel) << "step " << n;
        EXPECT_EQ(SendMessage(h, CB_GETDROPPEDSTATE, 0, 0) != 0, st.wantDropped) << "step " << n;
        // An empty wantCodes is a real expectation: Down on the last item must send no
        // CBN_SELCHANGE.
        EXPECT_EQ(CodesSince(mark), st.wantCodes) << "step " << n;
        EXPECT_EQ(GetFocus(), h) << "step " << n;
        ++n;
    }
    // Escape closed the list with item 0 still selected, so the typed letter has to move the
    // selection to "два" at index 1.
    PressKey('L', u"д"); // type-ahead by the character typed
    RunUntilIdle();
    EXPECT_EQ(SendMessage(h, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(ComboBoxTest, DropDownWithEdit) {
    HWND h = MakeCombo(CBS_DROPDOWN | CBS_AUTOHSCROLL);
    const COMBOBOXINFO info = Info(h);
    HWND edit = info.hwndItem;
    // For a drop-down list hwndItem would be the combo itself; with CBS_DROPDOWN it must be a
    // separate child edit.
    ASSERT_NE(edit, h);
    EXPECT_EQ(GetParent(edit), h);
    EXPECT_EQ(GetDlgCtrlID(edit), kComboEditId);

    size_t mark = log.size();
    SetFocus(h);
    // Focus set on the combo is handed on to its edit, and the parent still hears of it just once,
    // as CBN_SETFOCUS from the combo.
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(CodesSince(mark), (std::vector<int>{CBN_SETFOCUS}));

    mark = log.size();
    TypeText(u"Ок");
    RunUntilIdle();
    EXPECT_EQ(TextOf(h), u"Ок");
    // Two characters give two pairs, each with the update before the change.
    EXPECT_EQ(CodesSince(mark),
              (std::vector<int>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}));

    // Selecting shows the item in the edit, without edit notifications.
    mark = log.size();
    // The typed text matched no selection, so Down starts from none and lands on item 0.
    PressKey(VK_DOWN);
    RunUntilIdle();
    EXPECT_EQ(TextOf(h), u"один");
    EXPECT_EQ(CodesSince(mark), (std::vector<int>{CBN_SELCHANGE}));
    DWORD start = 0;
    DWORD end = 0;
    SendMessage(h, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Selecting an item also selects its text in the edit: "один" has four characters, hence 0 to
    // 4.
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 4u);
    SendMessage(h, CB_SETEDITSEL, 0, MAKELPARAM(1, 2));
    SendMessage(h, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 2u);

    mark = log.size();
    EXPECT_EQ(SendMessage(h, CB_SETCURSEL, 3, 0), 3);
    EXPECT_EQ(TextOf(h), u"четыре");
    // Clearing the selection succeeds although it returns CB_ERR, so the emptied edit is what
    // proves it worked.
    EXPECT_EQ(SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
    EXPECT_EQ(TextOf(h), u"");
    // Selections set by the program, including the clearing one, notify nobody.
    EXPECT_EQ(CodesSince(mark), (std::vector<int>{}));

    // The list opened from the button leaves the focus in the edit; the keys still reach the combo.
    Click(ButtonPoint(h));
    RunUntilIdle();
    EXPECT_TRUE(SendMessage(h, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetFocus(), edit);
    // While the list is open the edit asks for all keys; otherwise a dialog would take Enter and
    // Escape for its own buttons.
    EXPECT_NE(SendMessage(edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
    // The selection was cleared above, so one Down reaches item 0 and Enter accepts it.
    PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    RunUntilIdle();
    EXPECT_FALSE(SendMessage(h, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(TextOf(h), u"один");

    SendMessage(h, CB_LIMITTEXT, 3, 0);
    // The field is emptied first, so that the three characters allowed are the first three typed.
    SetWindowText(h, u"");
    TypeText(u"abcdef");
    RunUntilIdle();
    EXPECT_EQ(TextOf(h), u"abc");

    mark = log.size();
    SetFocus(parent);
    EXPECT_EQ(CodesSince(mark), (std::vector<int>{CBN_KILLFOCUS}));
}

TEST_F(ComboBoxTest, LosingTheFocusClosesTheList) {
    HWND h = MakeCombo(CBS_DROPDOWN);
    SetFocus(h);
    SendMessage(h, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessage(h, CB_GETDROPPEDSTATE, 0, 0));
    const size_t mark = log.size();
    SetFocus(parent);
    EXPECT_FALSE(SendMessage(h, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindowVisible(Info(h).hwndList));
    // The list is cancelled and closed before the focus loss is reported, so a parent handling
    // CBN_KILLFOCUS already finds it closed.
    EXPECT_EQ(CodesSince(mark), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP, CBN_KILLFOCUS}));
}

TEST_F(ComboBoxTest, HeightAndDroppedRectangle) {
    HWND h = MakeCombo(CBS_DROPDOWNLIST, {10, 10, 160, 150});
    RECT wr{};
    GetWindowRect(h, &wr);
    // The index -1 asks for the height of the field instead of that of a list item.
    const LRESULT field = SendMessage(h, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    EXPECT_LT(wr.bottom - wr.top, 140); // only the field
    EXPECT_GT(wr.bottom - wr.top, field);
    RECT dropped{};
    SendMessage(h, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.top, wr.top);
    // From 10 to 150 makes 140: the height given at creation is kept for the open combo, while the
    // window itself shrinks to the field.
    EXPECT_EQ(dropped.bottom - dropped.top, 140);
    // Moving it with a greater height sets the open height again.
    MoveWindow(h, 10, 10, 150, 80, TRUE);
    GetWindowRect(h, &wr);
    EXPECT_LT(wr.bottom - wr.top, 80);
    SendMessage(h, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom - dropped.top, 80);
    EXPECT_EQ(SendMessage(h, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 30), CB_OKAY);
    GetWindowRect(h, &wr);
    // The window is higher than the 30 set for the field because the frame around it is added.
    EXPECT_GT(wr.bottom - wr.top, 30);
}

TEST_F(ComboBoxTest, SimpleComboShowsItsList) {
    HWND h = MakeCombo(CBS_SIMPLE | CBS_SORT);
    HWND list = Info(h).hwndList;
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(GetParent(list), h);
    // Sorted: два, один, пять, три, четыре.
    const size_t mark = log.size();
    Click(ListItemPoint(list, 2));
    RunUntilIdle();
    EXPECT_EQ(SendMessage(h, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(TextOf(h), u"пять");
    // A click in the list of a simple combo leaves the focus in its edit, not in the list.
    EXPECT_EQ(GetFocus(), Info(h).hwndItem);
    // The click first brings the focus in, so CBN_SETFOCUS comes ahead of the selection change.
    EXPECT_EQ(CodesSince(mark), (std::vector<int>{CBN_SETFOCUS, CBN_SELCHANGE}));
    Click(ListItemPoint(list, 2));
    Click(ListItemPoint(list, 2));
    RunUntilIdle();
    // Only the last code is compared; what the clicks sent before it is left open.
    EXPECT_EQ(CodesSince(mark).back(), static_cast<int>(CBN_DBLCLK));
    // The message returns TRUE, yet the dropped state stays false, since the list of a simple
    // combo is shown permanently and does not drop.
    EXPECT_EQ(SendMessage(h, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
    EXPECT_FALSE(SendMessage(h, CB_GETDROPPEDSTATE, 0, 0));
}

TEST_F(ComboBoxTest, OwnerDrawnItemsAndField) {
    std::vector<MEASUREITEMSTRUCT> measured;
    std::vector<DRAWITEMSTRUCT> drawn;
    // Set before the combo is made, because the height of the field is asked for during creation
    // and would be missed otherwise.
    handlers[parent] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
            // Copied before the height is written, so the record shows what the control sent.
            measured.push_back(*mis);
            // Different heights for the field and the items let the checks below tell which answer
            // was used where: 22 for the field, 18 for a list row.
            mis->itemHeight = mis->itemID == static_cast<UINT>(-1) ? 22 : 18;
            return TRUE;
        }
        if (m == WM_DRAWITEM) {
            drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
            return TRUE;
        }
        return std::nullopt;
    };
    HWND h = Make(u"COMBOBOX", CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE, u"", 9, {10, 10, 160, 150});
    ASSERT_FALSE(measured.empty());
    EXPECT_EQ(measured[0].itemID, static_cast<UINT>(-1)); // the field first
    EXPECT_EQ(measured[0].CtlType, ODT_COMBOBOX);
    EXPECT_EQ(SendMessage(h, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 22);
    // There is no CBS_HASSTRINGS, so the number passed in place of a string is stored as the
    // item's data.
    SendMessage(h, CB_ADDSTRING, 0, 100);
    SendMessage(h, CB_ADDSTRING, 0, 200);
    EXPECT_EQ(measured.back().itemID, 1u);
    EXPECT_EQ(measured.back().itemData, 200u);
    EXPECT_EQ(SendMessage(h, CB_GETITEMDATA, 1, 0), 200);
    SendMessage(h, CB_SETCURSEL, 1, 0);
    drawn.clear();
    InvalidateRect(h, nullptr, TRUE);
    RunUntilIdle();
    // With the list closed one repaint draws the field alone, and that only once.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NE(drawn[0].itemState & ODS_COMBOBOXEDIT, 0u);
    EXPECT_EQ(drawn[0].itemID, 1u);
    EXPECT_EQ(drawn[0].itemData, 200u);
    EXPECT_EQ(drawn[0].hwndItem, h);

    drawn.clear();
    SendMessage(h, CB_SHOWDROPDOWN, TRUE, 0);
    RunUntilIdle();
    ASSERT_GE(drawn.size(), 2u);
    int listRows = 0;
    for (const DRAWITEMSTRUCT& d : drawn) {
        // The field may be drawn again when the list opens. Its ODS_COMBOBOXEDIT flag keeps it out
        // of the row count, which must be exactly two.
        if ((d.itemState & ODS_COMBOBOXEDIT) == 0) {
            EXPECT_EQ(d.CtlType, ODT_COMBOBOX);
            EXPECT_EQ(d.CtlID, 9u);
            EXPECT_EQ(d.rcItem.bottom - d.rcItem.top, 18);
            ++listRows;
        }
    }
    EXPECT_EQ(listRows, 2);
}

// A picture for a person to look at: a list box with a selection, a combo with its list open over the
// controls below it, and a progress bar. The open list is a window of its own, drawn onto the picture
// where it lies on the screen.
TEST_F(ComboBoxTest, Screenshot) {
    HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Returns the window it was given, so it can wrap the call that makes the control.
    auto withFont = [&](HWND w) {
        SendMessage(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return w;
    };
    HWND list = withFont(Make(u"LISTBOX", LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL, u"", 1,
                              {10, 10, 170, 150}, WS_EX_CLIENTEDGE));
    for (const char16_t* item : {u"Пункт выдачи 1", u"Пункт выдачи 2", u"Мобильный пункт", u"Аутрич", u"Офис",
                                 u"Склад", u"Архив", u"Резерв", u"Ещё один", u"Последний"}) {
        SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    SendMessage(list, LB_SETSEL, TRUE, 1);
    SendMessage(list, LB_SETSEL, TRUE, 2);
    HWND combo = withFont(Make(u"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, u"", 2, {190, 10, 380, 160}));
    for (const char16_t* item : {u"Январь", u"Февраль", u"Март", u"Апрель", u"Май", u"Июнь"}) {
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    }
    SendMessage(combo, CB_SETCURSEL, 2, 0);
    withFont(Make(u"EDIT", ES_AUTOHSCROLL, u"под списком", 3, {190, 60, 380, 82}, WS_EX_CLIENTEDGE));
    HWND progress = Make(u"msctls_progress32", 0, u"", 4, {10, 170, 380, 190});
    SendMessage(progress, PBM_SETPOS, 65, 0);
    HWND bar = Make(u"SCROLLBAR", SBS_HORZ, u"", 5, {10, 200, 380, 217});
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 30, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    HWND edit = withFont(Make(u"EDIT", ES_AUTOHSCROLL, u"", 6, {10, 230, 90, 252}, WS_EX_CLIENTEDGE));
    HWND spin = Make(u"msctls_updown32", UDS_SETBUDDYINT | UDS_ALIGNRIGHT, u"", 7, {0, 0, 16, 22});
    // UDS_SETBUDDYINT writes the position into the buddy as text, so the edit has to be attached
    // before 42 is set.
    SendMessage(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessage(spin, UDM_SETRANGE32, 0, 100);
    SendMessage(spin, UDM_SETPOS32, 0, 42);
    SetFocus(combo);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    MouseMove(ListItemPoint(Info(combo).hwndList, 4));
    RunUntilIdle();

    ExpectDrawnWindowSound(parent);
    ExpectDrawnWindowSound(Info(combo).hwndList);
    QImage picture;
    QImage popup;
    ASSERT_TRUE(platform::GrabTopLevelWindow(parent, picture));
    HWND dropped = Info(combo).hwndList;
    ASSERT_TRUE(IsWindowVisible(dropped));
    ASSERT_TRUE(platform::GrabTopLevelWindow(dropped, popup));
    RECT pr{};
    RECT lr{};
    GetWindowRect(parent, &pr);
    GetWindowRect(dropped, &lr);
    {
        // The painter lives in a block of its own, so that it has finished with the picture before
        // the picture is saved. The offset is the difference of the two windows' screen positions.
        QPainter p(&picture);
        p.drawImage(lr.left - pr.left, lr.top - pr.top, popup);
    }
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    // Falls back to "test-output" under the current directory when the variable is not set.
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    EXPECT_TRUE(picture.save(QString::fromStdString((out / "ListControls.png").string()), "PNG"));
    // The item under the mouse in the open list is highlighted.
    RECT item{};
    SendMessage(dropped, LB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&item));
    // Four pixels from the right edge the short item text is out of the way, so the pixel shows
    // the background.
    POINT at{item.right - 4, (item.top + item.bottom) / 2};
    ClientToScreen(dropped, &at);
    // The grabbed image starts at the list window's corner, so the screen point is brought back to
    // it.
    const QRgb px = popup.pixel(at.x - lr.left, at.y - lr.top);
    // QRgb and COLORREF order red and blue differently, so the colour is put together again before
    // comparing.
    EXPECT_EQ(RGB(qRed(px), qGreen(px), qBlue(px)), GetSysColor(COLOR_HIGHLIGHT));
}

} // namespace
