/*
 * Checks how a dialog's default procedure handles the default button, the focus, message results,
 * closing and repositioning. Most tests open the dialog built by Buttons, send a message or move
 * the focus, and then read the button styles, the focus or the recorded messages. Two records are
 * shared with the fixture: recs for messages seen by the controls and dlgRecs for those seen by
 * the dialog procedure. Tests clear them just before the step they measure, so that earlier
 * traffic does not count.
 */
#include "platform/win/dialog/Dialog.h"

#include <gtest/gtest.h>

#include "tests/platform/win/dialog/DialogTestSupport.h"

using namespace dlgtest;

namespace {

class DefDlgProcTest : public DialogTest {
protected:
    // The low four bits of a button's style hold its type, so the mask drops WS_TABSTOP and the
    // other window styles before the comparison.
    static DWORD ButtonType(HWND dlg, int id) {
        return static_cast<DWORD>(GetWindowLong(GetDlgItem(dlg, id), GWL_STYLE)) & 0xF;
    }

    // The order of the Add calls is the tab order: edit 101, button 21, OK, Cancel. The tests that
    // tab or send WM_NEXTDLGCTL count on it, and on OK being the default at the start.
    Tmpl Buttons() {
        Tmpl t;
        t.Add(kEdit, u"", 101, WS_TABSTOP)
            .Add(kButton, u"A", 21, BS_PUSH | WS_TABSTOP)
            .Add(kButton, u"OK", IDOK, BS_DEFPUSH | WS_TABSTOP)
            .Add(kButton, u"Cancel", IDCANCEL, BS_PUSH | WS_TABSTOP);
        return t;
    }
};

TEST_F(DefDlgProcTest, SetDefIdMovesTheDefaultLook) {
    Tmpl t = Buttons();
    HWND dlg = Open(t);
    // The low word holds the default button's id and the high word DC_HASDEFID, which tells a real
    // id from no default at all.
    EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));

    recs.clear();
    EXPECT_TRUE(SendMessage(dlg, DM_SETDEFID, 21, 0));
    EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(21, DC_HASDEFID));
    EXPECT_EQ(ButtonType(dlg, 21), BS_DEFPUSH);
    EXPECT_EQ(ButtonType(dlg, IDOK), BS_PUSH);
    // Through BM_SETSTYLE, so a subclassed button sees it.
    int setStyles = 0;
    for (const Rec& r : recs) {
        setStyles += r.msg == BM_SETSTYLE_ ? 1 : 0;
    }
    // One message takes the look from OK and one gives it to button 21. A third would mean a
    // button was restyled without need.
    EXPECT_EQ(setStyles, 2);

    // Enter on the edit now presses the new default.
    dlgRecs.clear();
    Press(VK_RETURN);
    EXPECT_EQ(Commands(), (std::vector<int>{21}));
}

TEST_F(DefDlgProcTest, DefaultLookFollowsTheFocusAndComesBack) {
    Tmpl t = Buttons();
    HWND dlg = Open(t);
    ASSERT_EQ(GetDlgCtrlID(GetFocus()), 101);
    Press(VK_TAB); // onto push button A
    EXPECT_EQ(ButtonType(dlg, 21), BS_DEFPUSH);
    EXPECT_EQ(ButtonType(dlg, IDOK), BS_PUSH);
    ShiftTab(); // back onto the edit
    EXPECT_EQ(ButtonType(dlg, 21), BS_PUSH);
    EXPECT_EQ(ButtonType(dlg, IDOK), BS_DEFPUSH);
    dlgRecs.clear();
    // Enter on the edit still yields OK: tabbing across button A moved only the look, not the id
    // stored as the dialog's default.
    Press(VK_RETURN);
    EXPECT_EQ(Commands(), (std::vector<int>{IDOK}));
}

TEST_F(DefDlgProcTest, DefaultLookFollowsFocusGivenByClickOrCode) {
    // The standard buttons follow the focus themselves; the test class above only answers codes.
    Tmpl t;
    t.Add(kEdit, u"", 101, WS_TABSTOP)
        .Add(u"BUTTON", u"A", 21, BS_PUSHBUTTON | WS_TABSTOP)
        .Add(u"BUTTON", u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP)
        .Add(u"BUTTON", u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP);
    HWND dlg = Open(t);
    // A click on a button focuses it with SetFocus, not through the dialog manager.
    SetFocus(GetDlgItem(dlg, 21));
    EXPECT_EQ(ButtonType(dlg, 21), BS_DEFPUSH);
    EXPECT_EQ(ButtonType(dlg, IDOK), BS_PUSH);
    // From one button straight to another the look passes directly; OK must not get it back on the
    // way.
    SetFocus(GetDlgItem(dlg, IDCANCEL));
    EXPECT_EQ(ButtonType(dlg, 21), BS_PUSH);
    EXPECT_EQ(ButtonType(dlg, IDCANCEL), BS_DEFPUSH);
    EXPECT_EQ(ButtonType(dlg, IDOK), BS_PUSH);
    SetFocus(GetDlgItem(dlg, 101)); // onto the edit: the dialog's default again
    EXPECT_EQ(ButtonType(dlg, IDCANCEL), BS_PUSH);
    EXPECT_EQ(ButtonType(dlg, IDOK), BS_DEFPUSH);
    // Focus that leaves the dialog leaves the look with the button that had it.
    SetFocus(GetDlgItem(dlg, 21));
    HWND other = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetActiveWindow(other);
    // The look returns to OK only when a control of the same dialog that is no push button takes
    // the focus. Activating another window is no such move.
    EXPECT_EQ(ButtonType(dlg, 21), BS_DEFPUSH);
    EXPECT_EQ(ButtonType(dlg, IDOK), BS_PUSH);
}

TEST_F(DefDlgProcTest, FocusIsSavedOnDeactivationAndRestored) {
    Tmpl t = Buttons();
    HWND dlg = Open(t);
    // Cancel is not the first tab stop, so getting it back proves the focus was remembered and not
    // merely set to the dialog's first control.
    HWND button = GetDlgItem(dlg, IDCANCEL);
    SetFocus(button);
    HWND other = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetActiveWindow(other);
    EXPECT_NE(GetFocus(), button);
    SetActiveWindow(dlg);
    EXPECT_EQ(GetFocus(), button);

    // Focus given to the dialog itself goes on to its control.
    SetFocus(dlg);
    EXPECT_EQ(GetFocus(), button);
}

TEST_F(DefDlgProcTest, NextDlgCtlMovesTheFocus) {
    Tmpl t = Buttons();
    HWND dlg = Open(t);
    ASSERT_EQ(GetDlgCtrlID(GetFocus()), 101);
    // With lParam zero, wParam is a direction: 0 for next, nonzero for previous. With lParam
    // nonzero, wParam is the handle of the control to focus.
    struct Step {
        WPARAM wParam;
        LPARAM lParam;
        int focus;
    };
    // Each step starts where the one before ended: 101 to 21, back to 101, backwards past the
    // first control to Cancel, then straight to 101.
    const Step steps[] = {
        {0, 0, 21},                                                  // next
        {1, 0, 101},                                                 // previous
        {1, 0, IDCANCEL},                                            // previous, wrapping
        {reinterpret_cast<WPARAM>(GetDlgItem(dlg, 101)), TRUE, 101}, // that control
    };
    for (const Step& s : steps) {
        SendMessage(dlg, WM_NEXTDLGCTL, s.wParam, s.lParam);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), s.focus);
    }
    bool selected = false;
    for (const Rec& r : recs) {
        selected = selected || (r.msg == EM_SETSEL_ && r.hwnd == GetDlgItem(dlg, 101));
    }
    EXPECT_TRUE(selected);
}

TEST_F(DefDlgProcTest, HiddenDialogSelectsTheEditsTextAtItsFirstActivationOnly) {
    // A modal dialog is created hidden and gets its first focus when it is shown and activated.
    Tmpl t = Buttons();
    HWND dlg = CreateDialogIndirectParam(nullptr, t.Get(), nullptr, &DlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    HWND edit = GetDlgItem(dlg, 101);
    // Counts the selection messages sent to the edit since recs was last cleared, as the lambda
    // looks at the live record on each call.
    auto selections = [&] {
        int n = 0;
        for (const Rec& r : recs) {
            n += r.msg == EM_SETSEL_ && r.hwnd == edit ? 1 : 0;
        }
        return n;
    };
    // Drops what creation recorded, so the one selection counted below comes from showing and
    // activating the dialog.
    recs.clear();
    ShowWindow(dlg, SW_SHOW);
    SetActiveWindow(dlg);
    platform::test::RunUntilIdle();
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(selections(), 1);
    // Coming back to the dialog later keeps whatever the user had selected.
    HWND other = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetActiveWindow(other);
    recs.clear();
    SetActiveWindow(dlg);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(selections(), 0);
}

TEST_F(DefDlgProcTest, HandledMessagesAnswerWithTheMessageResult) {
    Tmpl t = Buttons();
    HWND dlg = Open(t);
    HBRUSH brush = GetSysColorBrush(COLOR_WINDOW);
    dlgHandler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<INT_PTR> {
        if (m == WM_USER + 5) {
            // A dialog procedure returns only whether it handled the message. The value for the
            // sender goes into DWLP_MSGRESULT, and TRUE makes the dialog pass it on, here 42.
            SetWindowLongPtr(h, DWLP_MSGRESULT, 42);
            return TRUE;
        }
        if (m == WM_CTLCOLORDLG) {
            return reinterpret_cast<INT_PTR>(brush); // answered directly, not through DWLP_MSGRESULT
        }
        return std::nullopt;
    };
    EXPECT_EQ(SendMessage(dlg, WM_USER + 5, 0, 0), 42);
    EXPECT_EQ(SendMessage(dlg, WM_CTLCOLORDLG, 0, 0), reinterpret_cast<LRESULT>(brush));
    EXPECT_EQ(GetWindowLongPtr(dlg, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&DlgProc));
    // The user slot and the dialog procedure slot are separate: writing 1234 to one must leave the
    // other as it was.
    SetWindowLongPtr(dlg, DWLP_USER, 1234);
    EXPECT_EQ(GetWindowLongPtr(dlg, DWLP_USER), 1234);
    EXPECT_EQ(GetWindowLongPtr(dlg, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(&DlgProc));
}

TEST_F(DefDlgProcTest, CloseIsCancelUnlessCancelIsDisabled) {
    Tmpl t = Buttons();
    HWND dlg = Open(t);
    dlgRecs.clear();
    SendMessage(dlg, WM_CLOSE, 0, 0);
    // The queue is run dry before Commands is read, so a command that was posted rather than sent
    // is counted too.
    platform::test::RunUntilIdle();
    EXPECT_EQ(Commands(), (std::vector<int>{IDCANCEL}));
    EXPECT_TRUE(IsWindow(dlg)); // the dialog procedure decides

    // A disabled Cancel button blocks the close as well: WM_CLOSE then produces no command at all.
    EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
    dlgRecs.clear();
    SendMessage(dlg, WM_CLOSE, 0, 0);
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Commands().empty());
}

TEST_F(DefDlgProcTest, RepositionBringsTheDialogBackOnTheScreen) {
    Tmpl t = Buttons();
    HWND dlg = Open(t);
    const RECT area = platform::PrimaryWorkArea();
    RECT before{};
    GetWindowRect(dlg, &before);
    // Measured once, because SWP_NOSIZE below keeps the size through all the moves.
    const int w = before.right - before.left;
    const int h = before.bottom - before.top;
    struct Case {
        POINT at;
        POINT expected;
    };
    // Past the bottom right, the dialog's right and bottom edges come to rest on those of the work
    // area. Past the top left, its corner moves to the area's corner. The last case already fits
    // and must stay exactly where it is.
    const Case cases[] = {
        {{area.right - 10, area.bottom - 10}, {area.right - w, area.bottom - h}},
        {{area.left - 50, area.top - 70}, {area.left, area.top}},
        {{area.left + 5, area.top + 6}, {area.left + 5, area.top + 6}},
    };
    for (const Case& c : cases) {
        SetWindowPos(dlg, nullptr, c.at.x, c.at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SendMessage(dlg, DM_REPOSITION, 0, 0);
        RECT r{};
        GetWindowRect(dlg, &r);
        EXPECT_EQ(r.left, c.expected.x);
        EXPECT_EQ(r.top, c.expected.y);
        // The dialog is to be moved, not shrunk to fit.
        EXPECT_EQ(r.right - r.left, w);
    }
}

TEST_F(DefDlgProcTest, EndDialogHidesAModelessDialog) {
    Tmpl t = Buttons();
    HWND dlg = Open(t);
    // Ending a modeless dialog hides it but does not destroy it, so the handle stays valid; its
    // creator still has to call DestroyWindow.
    EXPECT_TRUE(EndDialog(dlg, 5));
    EXPECT_FALSE(IsWindowVisible(dlg));
    EXPECT_TRUE(IsWindow(dlg));
    EXPECT_FALSE(EndDialog(Top(), 5)); // not a dialog
}

} // namespace
