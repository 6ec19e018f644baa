/*
 * Drives dialogs with simulated keys and checks where the focus goes and which commands arrive.
 * Open makes a dialog the target of the pump filter, so a key from Press, ShiftTab or AltKey
 * passes through IsDialogMessage before a control sees it. Results are read from the focused
 * window's id, from recs for what the controls received, and from dlgRecs, through Commands, for
 * what the dialog procedure received. Both logs keep growing, so tests clear them just before the
 * key whose effect they check.
 */
#include "platform/win/dialog/Dialog.h"

#include <gtest/gtest.h>

#include "tests/platform/win/dialog/DialogTestSupport.h"

using namespace dlgtest;

namespace {

class DialogNavigationTest : public DialogTest {
protected:
    // Gives the id alone, whichever parent the focused window has, so ids should differ across
    // nested windows for a check to be clear.
    int FocusId() const { return GetDlgCtrlID(GetFocus()); }
};

TEST_F(DialogNavigationTest, TabFollowsTheZOrderSkippingDisabledAndHidden) {
    Tmpl t;
    t.Add(kEdit, u"", 101, WS_TABSTOP)
        .Add(kEdit, u"", 102, WS_TABSTOP | WS_DISABLED)
        .Add(kLabel, u"label", 103, 0)
        .Add(kEdit, u"", 104, WS_TABSTOP)
        .Add(kEdit, u"", 105, 0) // not a tab stop
        .Add(kButton, u"Hidden", 106, WS_TABSTOP)
        .Add(kButton, u"OK", IDOK, BS_DEFPUSH | WS_TABSTOP);
    HWND dlg = Open(t);
    // Hidden only now because Add gives each item WS_VISIBLE.
    ShowWindow(GetDlgItem(dlg, 106), SW_HIDE);
    ASSERT_EQ(FocusId(), 101);

    std::vector<int> forward;
    for (int i = 0; i < 4; ++i) {
        Press(VK_TAB);
        forward.push_back(FocusId());
    }
    // From 101, Tab passes over the disabled 102, the label 103, 105 without WS_TABSTOP and the
    // hidden 106. After OK it wraps to 101, so the fourth press lands on 104 again, where the
    // backward run starts.
    EXPECT_EQ(forward, (std::vector<int>{104, IDOK, 101, 104}));

    std::vector<int> backward;
    for (int i = 0; i < 4; ++i) {
        ShiftTab();
        backward.push_back(FocusId());
    }
    EXPECT_EQ(backward, (std::vector<int>{101, IDOK, 104, 101}));

    // The z-order is the truth: moving a control to the top makes it the first tab stop.
    SetWindowPos(GetDlgItem(dlg, IDOK), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetNextDlgTabItem(dlg, nullptr, FALSE), GetDlgItem(dlg, IDOK));
    // Nothing after 104 qualifies any more, so the search wraps to the top, where OK now stands
    // ahead of 101.
    EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, 104), FALSE), GetDlgItem(dlg, IDOK));

    // Tab selects an edit's text.
    bool selected = false;
    for (const Rec& r : recs) {
        selected = selected || (r.hwnd == GetDlgItem(dlg, 104) && r.msg == EM_SETSEL_ && r.wParam == 0);
    }
    EXPECT_TRUE(selected);
}

TEST_F(DialogNavigationTest, ArrowsMoveWithinTheGroupAndClickRadios) {
    Tmpl t;
    // WS_GROUP on 11 opens the group and the one on 15 closes it, so arrows circle among 11 to 14.
    // Only 11 is a tab stop, yet arrows reach the others, as they do not look at WS_TABSTOP.
    t.Add(kButton, u"One", 11, BS_RADIO | WS_GROUP | WS_TABSTOP)
        .Add(kButton, u"Two", 12, BS_RADIO)
        .Add(kButton, u"Three", 13, BS_RADIO | WS_DISABLED)
        .Add(kButton, u"Four", 14, BS_RADIO)
        .Add(kEdit, u"", 15, WS_GROUP | WS_TABSTOP);
    HWND dlg = Open(t);
    ASSERT_EQ(FocusId(), 11);
    struct Step {
        int vk;
        int focus;
    };
    for (const Step& s :
         {Step{VK_DOWN, 12}, Step{VK_DOWN, 14}, Step{VK_RIGHT, 11}, Step{VK_UP, 14}, Step{VK_LEFT, 12}}) {
        Press(s.vk);
        EXPECT_EQ(FocusId(), s.focus) << "key " << s.vk;
        EXPECT_EQ(IsDlgButtonChecked(dlg, s.focus), 1u);
    }
    // An edit wants its arrows: they stay with it.
    SetFocus(GetDlgItem(dlg, 15));
    // Drops the arrow keys recorded so far, so that a match below can only come from this press.
    recs.clear();
    Press(VK_DOWN);
    EXPECT_EQ(FocusId(), 15);
    bool editGotKey = false;
    for (const Rec& r : recs) {
        editGotKey = editGotKey || (r.msg == WM_KEYDOWN && r.wParam == VK_DOWN);
    }
    EXPECT_TRUE(editGotKey);
}

TEST_F(DialogNavigationTest, EnterPressesTheDefaultButton) {
    struct Case {
        const char* name;
        int focusId;  // where the focus is when Enter comes
        int setDefId; // DM_SETDEFID first, 0 for none
        bool okAsDefault;
        std::vector<int> commands;
    };
    // The order of precedence: a focused push button beats the template's default, DM_SETDEFID
    // replaces that default, and IDOK is the fallback when no button has the default style. The
    // edit with ES_WANTRET answers DLGC_WANTALLKEYS and keeps the key, so no command is expected.
    const Case cases[] = {
        {"template default", 101, 0, true, {IDOK}},  {"DM_SETDEFID", 101, 21, true, {21}},
        {"focused push button", 21, 0, true, {21}},  {"no default at all", 101, 0, false, {IDOK}},
        {"edit that wants Enter", 102, 0, true, {}},
    };
    for (const Case& c : cases) {
        Tmpl t;
        t.Add(kEdit, u"", 101, WS_TABSTOP)
            .Add(kEdit, u"", 102, WS_TABSTOP | ES_WANTRET)
            .Add(kButton, u"Other", 21, BS_PUSH | WS_TABSTOP)
            .Add(kButton, u"OK", IDOK, (c.okAsDefault ? BS_DEFPUSH : BS_PUSH) | WS_TABSTOP);
        HWND dlg = Open(t);
        if (c.setDefId != 0) {
            SendMessage(dlg, DM_SETDEFID, static_cast<WPARAM>(c.setDefId), 0);
        }
        SetFocus(GetDlgItem(dlg, c.focusId));
        // Cleared after the focus change, so messages from opening the dialog and moving the focus
        // do not count.
        dlgRecs.clear();
        recs.clear();
        Press(VK_RETURN);
        EXPECT_EQ(Commands(), c.commands) << c.name;
        if (c.commands.empty()) {
            bool editGotEnter = false;
            for (const Rec& r : recs) {
                editGotEnter = editGotEnter || (r.msg == WM_KEYDOWN && r.wParam == VK_RETURN);
            }
            EXPECT_TRUE(editGotEnter) << c.name;
        } else {
            // The command names its button and comes as a click.
            for (const Rec& r : dlgRecs) {
                if (r.msg == WM_COMMAND) {
                    // A zero high word is the click notification. The window in lParam must match
                    // too, since the id alone would not show that the right button was named.
                    // Reading commands[0] is fine here because the empty case took the other
                    // branch.
                    EXPECT_EQ(HIWORD(r.wParam), 0);
                    EXPECT_EQ(reinterpret_cast<HWND>(r.lParam), GetDlgItem(dlg, c.commands[0])) << c.name;
                }
            }
        }
        DestroyWindow(dlg);
    }
}

TEST_F(DialogNavigationTest, DisabledDefaultButtonIgnoresEnterAndEscapeCancels) {
    Tmpl t;
    t.Add(kEdit, u"", 101, WS_TABSTOP)
        .Add(kButton, u"OK", IDOK, BS_DEFPUSH | WS_TABSTOP | WS_DISABLED)
        .Add(kButton, u"Cancel", IDCANCEL, BS_PUSH | WS_TABSTOP);
    Open(t);
    dlgRecs.clear();
    Press(VK_RETURN);
    // A disabled default button swallows Enter; the fallback to IDOK must not slip in, although
    // the ids are the same. As nothing was recorded, the list after Escape holds IDCANCEL alone.
    EXPECT_TRUE(Commands().empty());
    Press(VK_ESCAPE);
    EXPECT_EQ(Commands(), (std::vector<int>{IDCANCEL}));
}

TEST_F(DialogNavigationTest, EmbeddedDialogJoinsItsParentsTabOrder) {
    Tmpl outer;
    outer.Add(kEdit, u"", 101, WS_TABSTOP);
    HWND dlg = Open(outer);
    // DS_CONTROL with WS_CHILD makes the inner dialog part of the outer one's keyboard handling.
    Tmpl inner(WS_CHILD | DS_CONTROL | WS_VISIBLE);
    inner.Add(kEdit, u"", 31, WS_TABSTOP).Add(kEdit, u"", 32, WS_TABSTOP);
    // Created directly and not through Open, which would point the pump filter at the inner
    // dialog.
    HWND embedded = CreateDialogIndirectParam(nullptr, inner.Get(), dlg, &DlgProc, 0);
    ASSERT_NE(embedded, nullptr);
    // A control after the embedded dialog in z-order.
    HWND last =
        CreateWindowEx(0, kButton, u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSH, 0, 0, 10, 10, dlg,
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), nullptr, nullptr);
    ASSERT_NE(last, nullptr);
    SetFocus(GetDlgItem(dlg, 101));

    std::vector<int> order;
    for (int i = 0; i < 4; ++i) {
        Press(VK_TAB);
        order.push_back(FocusId());
    }
    // Tab enters the embedded dialog at its first control, leaves it after the last, and wraps to
    // 101. Going back from 101 gives OK and then 32, the last inner control.
    EXPECT_EQ(order, (std::vector<int>{31, 32, IDOK, 101}));
    ShiftTab();
    EXPECT_EQ(FocusId(), IDOK);
    ShiftTab();
    EXPECT_EQ(FocusId(), 32);

    // Enter inside the embedded dialog presses the outer dialog's default button.
    dlgRecs.clear();
    Press(VK_RETURN);
    ASSERT_EQ(Commands(), (std::vector<int>{IDOK}));
    // Both dialogs share DlgProc and one log, so only the recorded window tells which of them got
    // the command. The assertion before it guarantees that the log is not empty.
    EXPECT_EQ(dlgRecs.back().hwnd, dlg);

    // A hidden embedded dialog leaves the order.
    ShowWindow(embedded, SW_HIDE);
    // The inner edits still carry WS_VISIBLE themselves; it is their hidden parent that takes them
    // out of the order.
    EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, 101), FALSE), last);
}

TEST_F(DialogNavigationTest, AWindowInsideAControlTabsFromThatControlsPlace) {
    Tmpl t;
    t.Add(kEdit, u"", 101, WS_TABSTOP).Add(kEdit, u"", 102, WS_TABSTOP).Add(kEdit, u"", 103, WS_TABSTOP);
    HWND dlg = Open(t);
    // An in-place editor that control 102 opens over itself: not a control of the dialog.
    HWND inner = CreateWindowEx(0, kEdit, u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, GetDlgItem(dlg, 102),
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), nullptr, nullptr);
    ASSERT_NE(inner, nullptr);
    // The search starts from the dialog's control that contains the window, here 102, so the
    // neighbours are 103 and 101.
    EXPECT_EQ(GetNextDlgTabItem(dlg, inner, FALSE), GetDlgItem(dlg, 103));
    EXPECT_EQ(GetNextDlgTabItem(dlg, inner, TRUE), GetDlgItem(dlg, 101));
    SetFocus(inner);
    Press(VK_TAB);
    EXPECT_EQ(FocusId(), 103);
    SetFocus(inner);
    ShiftTab();
    EXPECT_EQ(FocusId(), 101);
}

TEST_F(DialogNavigationTest, MnemonicsFindTheirControl) {
    Tmpl t;
    t.Add(kLabel, u"&Name", 40, 0)
        .Add(kEdit, u"", 41, WS_TABSTOP)
        .Add(kLabel, u"Not a &prefix", 42, SS_NOPFX)
        .Add(kEdit, u"", 43, WS_TABSTOP)
        .Add(kButton, u"&Check", 44, BS_CHECK | WS_TABSTOP)
        .Add(kButton, u"&Go && run", 45, BS_PUSH | WS_TABSTOP);
    HWND dlg = Open(t);
    // Moves the focus off the first tab stop, so that finding it on 41 below proves that the
    // label's mnemonic moved it.
    SetFocus(GetDlgItem(dlg, 44));

    // Alt+letter on a label goes to the control after it.
    AltKey(u'N');
    EXPECT_EQ(FocusId(), 41);

    // A label without prefixes has no mnemonic.
    AltKey(u'P');
    EXPECT_EQ(FocusId(), 41);

    // A plain letter in an edit is typed, not a mnemonic.
    recs.clear();
    // The edit answers DLGC_WANTCHARS, which keeps the letter from being matched with "&Check".
    Press('C', u"c");
    EXPECT_EQ(FocusId(), 41);
    bool typed = false;
    for (const Rec& r : recs) {
        typed = typed || (r.hwnd == GetDlgItem(dlg, 41) && r.msg == WM_CHAR && r.wParam == u'c');
    }
    EXPECT_TRUE(typed);

    // On a button a plain letter is a mnemonic: the check box gets the focus and a click.
    SetFocus(GetDlgItem(dlg, 45));
    dlgRecs.clear();
    Press('C', u"c");
    EXPECT_EQ(FocusId(), 44);
    // The command comes from ButtonProc answering the click, so it shows that the check box was
    // pressed and not merely focused.
    EXPECT_EQ(Commands(), (std::vector<int>{44}));

    // A push button's mnemonic clicks it; "&&" is no mnemonic.
    dlgRecs.clear();
    AltKey(u'G');
    EXPECT_EQ(Commands(), (std::vector<int>{45}));
    dlgRecs.clear();
    // In "&Go && run" the doubled sign stands for a literal ampersand, which leaves G as the only
    // mnemonic.
    AltKey(u'R');
    EXPECT_TRUE(Commands().empty());
}

TEST_F(DialogNavigationTest, OtherWindowsMessagesAreNotTheDialogs) {
    Tmpl t;
    t.Add(kEdit, u"", 101, WS_TABSTOP);
    HWND dlg = CreateDialogIndirectParam(nullptr, t.Get(), nullptr, &DlgProc, 0);
    HWND other = Top();
    // Handed to IsDialogMessage directly, without the pump, so its return value can be checked.
    // Even a Tab is refused when its window lies outside the dialog.
    MSG msg{other, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}, 0};
    EXPECT_FALSE(IsDialogMessage(dlg, &msg));
    EXPECT_FALSE(IsDialogMessage(dlg, nullptr));
    msg.hwnd = GetDlgItem(dlg, 101);
    // A message with no keyboard meaning still returns TRUE for a window of the dialog, so a
    // program's loop must not dispatch it a second time.
    msg.message = WM_NULL;
    EXPECT_TRUE(IsDialogMessage(dlg, &msg)); // the dialog's own messages are dispatched by it
}

} // namespace
