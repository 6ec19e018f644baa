/*
 * Creates dialogs from templates in memory and from registered resources, modeless and modal, and
 * checks the message order, focus, placement, error answers and the modal loop. Behaviour inside
 * the dialog is steered through dlgHandler, which the tests set before creation so that it is in
 * place for WM_INITDIALOG. A modal call returns only when its dialog has ended, so what should
 * happen inside is queued with ScriptModal beforehand. Results are then read from the return
 * value, the windows and the recorded messages.
 */
#include "platform/win/dialog/Dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/sys/Monitors.h"
#include "tests/platform/win/dialog/DialogTestSupport.h"

using namespace dlgtest;
using platform::test::ModalContext;
using platform::test::ScriptModal;

namespace {

class DialogCreateTest : public DialogTest {};

// The label has no WS_TABSTOP, so edit 101 is the first tab stop, while OK is the default button.
// The default style leaves out WS_VISIBLE; tests that need the dialog shown at creation pass their
// own style.
Tmpl ThreeControls(DWORD style = WS_POPUP | WS_CAPTION) {
    Tmpl t(style);
    t.Add(kLabel, u"&Name", 100, 0, 5)
        .Add(kEdit, u"", 101, WS_TABSTOP, 20)
        .Add(kButton, u"OK", IDOK, BS_DEFPUSH | WS_TABSTOP, 40);
    return t;
}

TEST_F(DialogCreateTest, ControlsFontAndFirstSizeComeBeforeInitDialog) {
    Tmpl t = ThreeControls();
    std::vector<HWND> atInit;
    HWND focusParam = nullptr;
    // For WM_INITDIALOG, wParam is the control about to get the focus and lParam is the value
    // given to the create call, 77 here.
    dlgHandler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> std::optional<INT_PTR> {
        if (m == WM_INITDIALOG) {
            EXPECT_EQ(l, 77);
            focusParam = reinterpret_cast<HWND>(w);
            // GetDlgItem gives null for a control that does not exist yet, and the checks below
            // would catch that. The entries stay in template order: 0 label, 1 edit, 2 OK.
            for (int id : {100, 101, IDOK}) {
                atInit.push_back(GetDlgItem(h, id));
            }
        }
        return std::nullopt;
    };
    HWND dlg = CreateDialogIndirectParam(nullptr, t.Get(), nullptr, &DlgProc, 77);
    ASSERT_NE(dlg, nullptr);

    // The dialog procedure sees the first WM_SIZE, then WM_SETFONT, then WM_INITDIALOG last.
    std::vector<UINT> order;
    for (const Rec& r : dlgRecs) {
        if (r.msg == WM_SIZE || r.msg == WM_SETFONT || r.msg == WM_INITDIALOG) {
            order.push_back(r.msg);
        }
    }
    // Comparing the whole filtered list also proves that each of the three messages came exactly
    // once.
    EXPECT_EQ(order, (std::vector<UINT>{WM_SIZE, WM_SETFONT, WM_INITDIALOG}));
    for (HWND c : atInit) {
        EXPECT_NE(c, nullptr);
    }
    EXPECT_EQ(focusParam, atInit[1]); // the first tab stop (the label is none)

    // Every control got the dialog's font after its creation; the z-order is the template's order.
    const auto font = static_cast<WPARAM>(SendMessage(dlg, WM_GETFONT, 0, 0));
    // A zero font would let the comparison below pass for a WM_SETFONT that carried no font.
    ASSERT_NE(font, 0u);
    for (HWND c : atInit) {
        bool created = false;
        bool fontAfter = false;
        for (const Rec& r : recs) {
            if (r.hwnd != c) {
                continue;
            }
            created = created || r.msg == WM_CREATE;
            // created stays set once WM_CREATE has been seen, so a font message recorded before it
            // does not count.
            fontAfter = fontAfter || (created && r.msg == WM_SETFONT && r.wParam == font);
        }
        EXPECT_TRUE(fontAfter);
    }
    // GW_CHILD is the child at the top of the z-order, so walking on from it must meet the
    // controls in template order.
    EXPECT_EQ(GetWindow(dlg, GW_CHILD), atInit[0]);
    EXPECT_EQ(GetWindow(atInit[0], GW_HWNDNEXT), atInit[1]);
    EXPECT_EQ(GetWindow(atInit[1], GW_HWNDNEXT), atInit[2]);
    EXPECT_EQ(GetDlgCtrlID(atInit[2]), IDOK);
    DestroyWindow(dlg);
}

TEST_F(DialogCreateTest, InitDialogAnswerDecidesTheFocus) {
    // The procedure puts the focus on OK itself; TRUE still asks for the first tab stop.
    struct Case {
        INT_PTR answer;
        int focusId;
    };
    // With TRUE the dialog manager sets the focus itself and overrides the handler's SetFocus,
    // giving 101. With FALSE it leaves the focus alone, and OK keeps it.
    for (const Case& c : {Case{TRUE, 101}, Case{FALSE, IDOK}}) {
        Tmpl t = ThreeControls(WS_POPUP | WS_CAPTION | WS_VISIBLE);
        dlgHandler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<INT_PTR> {
            if (m == WM_INITDIALOG) {
                SetFocus(GetDlgItem(h, IDOK));
                return c.answer;
            }
            return std::nullopt;
        };
        HWND dlg = CreateDialogIndirectParam(nullptr, t.Get(), nullptr, &DlgProc, 0);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(IsWindowVisible(dlg));
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focusId) << "answer " << c.answer;
        // The handler refers to this pass's c, so the dialog has to be gone before the pass ends.
        DestroyWindow(dlg);
    }
}

TEST_F(DialogCreateTest, EmbeddedDialogBecomesAControlParent) {
    HWND host = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // DS_CONTROL marks a dialog that lives inside another window: the caption asked for here must
    // be dropped, and WS_EX_CONTROLPARENT added so that tabbing in the host can enter its
    // controls.
    Tmpl t(WS_CHILD | DS_CONTROL | WS_CAPTION | WS_VISIBLE);
    t.Add(kEdit, u"", 201, WS_TABSTOP);
    HWND dlg = CreateDialogIndirectParam(nullptr, t.Get(), host, &DlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(GetParent(dlg), host);
    const auto style = static_cast<DWORD>(GetWindowLong(dlg, GWL_STYLE));
    EXPECT_EQ(style & WS_CAPTION, 0u);
    EXPECT_NE(static_cast<DWORD>(GetWindowLong(dlg, GWL_EXSTYLE)) & WS_EX_CONTROLPARENT, 0u);
    EXPECT_TRUE(IsWindowVisible(dlg));
}

TEST_F(DialogCreateTest, PopupPositionFollowsTheOwnerOrCentres) {
    // A popup without a frame, so its client area starts at its window corner, (100, 100), and the
    // sums below need no border.
    HWND owner = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 500, 400});
    struct Case {
        DWORD style;
        POINT topLeft; // of the dialog's window, on the screen
    };
    // The 100 x 50 unit dialog of the 8 point shell font is 175 x 81 pixels; (10, 20) units are (18, 33).
    const Case cases[] = {
        {WS_POPUP, {118, 133}},
        {WS_POPUP | DS_ABSALIGN, {18, 33}},
        {WS_POPUP | DS_CENTER, {100 + (400 - 175) / 2, 100 + (300 - 81) / 2}},
    };
    for (const Case& c : cases) {
        Tmpl t(c.style);
        t.dlg.x = 10;
        t.dlg.y = 20;
        t.dlg.cx = 100;
        t.dlg.cy = 50;
        HWND dlg = CreateDialogIndirectParam(nullptr, t.Get(), owner, &DlgProc, 0);
        ASSERT_NE(dlg, nullptr);
        RECT r{};
        GetWindowRect(dlg, &r);
        EXPECT_EQ(r.left, c.topLeft.x) << c.style;
        EXPECT_EQ(r.top, c.topLeft.y) << c.style;
        EXPECT_EQ(GetWindow(dlg, GW_OWNER), owner);
        DestroyWindow(dlg);
    }
}

// A template at (0, 0) names no place: it comes centred, over its owner only while the owner is
// shown (a hidden main frame at start-up must not pull it into the screen's corner).
TEST_F(DialogCreateTest, UnplacedAndCentredPopupsAvoidAHiddenOwner) {
    const RECT work = platform::PrimaryWorkArea();
    // 175 and 81 are the pixel size of the same 100 x 50 unit dialog as in the test before.
    const POINT workCentre{work.left + (work.right - work.left - 175) / 2,
                           work.top + (work.bottom - work.top - 81) / 2};
    const POINT ownerCentre{100 + (400 - 175) / 2, 100 + (300 - 81) / 2};
    HWND shown = Top(WS_POPUP | WS_VISIBLE, RECT{100, 100, 500, 400});
    // Small and in the corner on purpose: centred over it, the dialog would start at (-82, -35),
    // which cannot be mistaken for the centre of the work area.
    HWND hidden = Top(WS_POPUP, RECT{0, 0, 10, 10});
    struct Case {
        DWORD style;
        HWND owner;
        POINT topLeft;
    };
    // DS_ABSALIGN is the exception: it makes (0, 0) a real place, so the dialog goes to the
    // screen's corner even with a shown owner.
    const Case cases[] = {
        {WS_POPUP, shown, ownerCentre},          {WS_POPUP, hidden, workCentre},
        {WS_POPUP, nullptr, workCentre},         {WS_POPUP | DS_CENTER, hidden, workCentre},
        {WS_POPUP | DS_ABSALIGN, shown, {0, 0}},
    };
    for (const Case& c : cases) {
        Tmpl t(c.style);
        t.dlg.x = 0;
        t.dlg.y = 0;
        t.dlg.cx = 100;
        t.dlg.cy = 50;
        HWND dlg = CreateDialogIndirectParam(nullptr, t.Get(), c.owner, &DlgProc, 0);
        ASSERT_NE(dlg, nullptr);
        RECT r{};
        GetWindowRect(dlg, &r);
        EXPECT_EQ(r.left, c.topLeft.x) << c.style << " owner " << (c.owner == shown);
        EXPECT_EQ(r.top, c.topLeft.y) << c.style << " owner " << (c.owner == shown);
        DestroyWindow(dlg);
    }
}

TEST_F(DialogCreateTest, BadTemplatesFailCleanly) {
    // One control of an unknown class is enough to fail the whole dialog, and the last error names
    // the missing class as the cause.
    Tmpl unknown;
    unknown.Add(u"NoSuchClass", u"", 5, 0);
    EXPECT_EQ(CreateDialogIndirectParam(nullptr, unknown.Get(), nullptr, &DlgProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);

    // With DS_NOFAILCREATE the dialog comes without the control.
    Tmpl tolerant(WS_POPUP | DS_NOFAILCREATE);
    tolerant.Add(u"NoSuchClass", u"", 5, 0).Add(kEdit, u"", 6, WS_TABSTOP);
    HWND dlg = CreateDialogIndirectParam(nullptr, tolerant.Get(), nullptr, &DlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(GetDlgItem(dlg, 5), nullptr);
    EXPECT_NE(GetDlgItem(dlg, 6), nullptr);

    EXPECT_EQ(CreateDialogIndirectParam(nullptr, nullptr, nullptr, &DlgProc, 0), nullptr);
    // A modal call returns the value given to EndDialog, so it reports failure as -1 where the
    // modeless call gives a null handle.
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, nullptr, nullptr, &DlgProc, 0), -1);
}

TEST_F(DialogCreateTest, TemplatesFromResourcesByIdAndName) {
    // Static, as are the registrations built on it, so the template data stays in place for as
    // long as they do.
    static const DLGITEMTEMPLATE kItems[] = {{kEdit, u"x", 301, WS_CHILD | WS_TABSTOP, 0, 5, 5, 40, 12}};
    static const DLGTEMPLATE kDlg{.style = WS_POPUP,
                                  .exStyle = 0,
                                  .x = 0,
                                  .y = 0,
                                  .cx = 100,
                                  .cy = 50,
                                  .caption = u"Res",
                                  .items = kItems,
                                  .itemCount = 1};
    // The same template is registered twice, once under a number and once under a name, so both
    // lookups can be checked by the presence of control 301.
    static platform::DialogRegistration s_byId(u"dlgtest", platform::ResourceModuleKind::Library, 4100, kDlg);
    static platform::DialogRegistration s_byName(u"dlgtest", platform::ResourceModuleKind::Library,
                                                 u"NAMEDDLG", kDlg);
    // Data that is not a dialog template, registered as 4101. The lookup will find it, and the
    // failure has to come from reading it.
    static const char kJunk[8] = {};
    static const platform::ResourceItem kJunkItems[] = {{5, nullptr, 4101, nullptr, kJunk, sizeof kJunk}};
    static platform::ResourceRegistration s_junk(u"dlgtest", platform::ResourceModuleKind::Library,
                                                 kJunkItems);

    // A number can also be spelled as a string with a leading #, and names match without regard to
    // case: nameddlg finds NAMEDDLG.
    const LPCTSTR names[] = {MAKEINTRESOURCE(4100), u"#4100", u"nameddlg"};
    for (LPCTSTR name : names) {
        HWND dlg = CreateDialogParam(nullptr, name, nullptr, &DlgProc, 0);
        ASSERT_NE(dlg, nullptr);
        EXPECT_NE(GetDlgItem(dlg, 301), nullptr);
        DestroyWindow(dlg);
    }
    // 4999 is not registered, so the lookup itself fails. 4101 is found but rejected, which the
    // last error shows as ERROR_INVALID_DATA.
    EXPECT_EQ(CreateDialogParam(nullptr, MAKEINTRESOURCE(4999), nullptr, &DlgProc, 0), nullptr);
    EXPECT_EQ(CreateDialogParam(nullptr, MAKEINTRESOURCE(4101), nullptr, &DlgProc, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(4999), nullptr, &DlgProc, 0), -1);
}

TEST_F(DialogCreateTest, ModalDisablesTheOwnerUntilItEnds) {
    HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Tmpl t = ThreeControls();
    bool ownerEnabledInside = true;
    bool dialogVisibleInside = false;
    // The script runs while the dialog is up, the only time the disabled owner can be observed. It
    // notes the states and checks them after the call, and its EndDialog value, 42, becomes the
    // result of the modal call.
    ScriptModal(platform::test::kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        ownerEnabledInside = IsWindowEnabled(owner) != FALSE;
        dialogVisibleInside = IsWindowVisible(ctx.hwnd) != FALSE;
        EndDialog(ctx.hwnd, 42);
        return 0;
    });
    const INT_PTR r = DialogBoxIndirectParam(nullptr, t.Get(), owner, &DlgProc, 0);
    EXPECT_EQ(r, 42);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(dialogVisibleInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
    // The idle owner was told.
    bool enterIdle = false;
    // WM_ENTERIDLE is also sent for menus; MSGF_DIALOGBOX in wParam marks the one caused by a
    // dialog.
    for (const wintest::Logged& l : Find(WM_ENTERIDLE, owner)) {
        enterIdle = enterIdle || l.wParam == MSGF_DIALOGBOX;
    }
    EXPECT_TRUE(enterIdle);
}

TEST_F(DialogCreateTest, ModalEndsByItsButtonsThroughTheQueue) {
    HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Tmpl t = ThreeControls();
    // Serves both runs below: the id of the button in the low word of wParam becomes the result,
    // so IDOK and IDCANCEL tell which way the dialog ended.
    dlgHandler = [&](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<INT_PTR> {
        if (m == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
            EndDialog(h, LOWORD(w));
            return TRUE;
        }
        return std::nullopt;
    };
    // Enter is pressed on the edit: the default button ends the dialog.
    ScriptModal(platform::test::kModalDialog, [&](ModalContext&) -> INT_PTR {
        // The script only supplies the key and returns with the dialog still open. The modal loop
        // has to take the key from the queue, turn it into OK's command and reach the handler.
        platform::test::PressKey(VK_RETURN);
        return 0;
    });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, t.Get(), owner, &DlgProc, 0), IDOK);
    // WM_CLOSE is Cancel.
    ScriptModal(platform::test::kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        // Posted and not sent, so the close too travels through the modal loop's queue before it
        // becomes the Cancel command.
        PostMessage(ctx.hwnd, WM_CLOSE, 0, 0);
        return 0;
    });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, t.Get(), owner, &DlgProc, 0), IDCANCEL);
    // None left over: each of the two dialogs used up its one script.
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(DialogCreateTest, NestedModalDialogsTakeTheirScriptsInTurn) {
    HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Tmpl t = ThreeControls();
    INT_PTR inner = 0;
    HWND outerDlg = nullptr;
    bool outerDisabledInside = false;
    // Scripts are taken in the order they were queued, so this one gets the outer dialog and the
    // next one the inner.
    ScriptModal(platform::test::kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        outerDlg = ctx.hwnd;
        // Does not return until the second script has ended the inner dialog with 2; only then
        // does the outer one end with 1. The outer dialog is the owner here, so it is disabled
        // meanwhile.
        inner = DialogBoxIndirectParam(nullptr, t.Get(), ctx.hwnd, &DlgProc, 0);
        EndDialog(ctx.hwnd, 1);
        return 0;
    });
    ScriptModal(platform::test::kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        EXPECT_NE(ctx.hwnd, outerDlg);
        outerDisabledInside = !IsWindowEnabled(outerDlg);
        EndDialog(ctx.hwnd, 2);
        return 0;
    });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, t.Get(), owner, &DlgProc, 0), 1);
    EXPECT_EQ(inner, 2);
    EXPECT_TRUE(outerDisabledInside);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(DialogCreateTest, EndDialogInInitDialogNeverShowsIt) {
    HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Tmpl t = ThreeControls(WS_POPUP | WS_CAPTION | WS_VISIBLE);
    dlgHandler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<INT_PTR> {
        if (m == WM_INITDIALOG) {
            // Ends the dialog before the modal loop has started. The call must still return 7,
            // although the template asks for WS_VISIBLE, and no script is needed since the dialog
            // never waits.
            EndDialog(h, 7);
            return TRUE;
        }
        return std::nullopt;
    };
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, t.Get(), owner, &DlgProc, 0), 7);
    for (const Rec& r : dlgRecs) {
        EXPECT_NE(r.msg, WM_SHOWWINDOW);
        EXPECT_NE(r.msg, WM_ENTERIDLE);
    }
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The window is gone after the call, unlike a modeless dialog, which EndDialog only hides.
    EXPECT_FALSE(IsWindow(dlgRecs.front().hwnd));
}

TEST_F(DialogCreateTest, UnscriptedModalFailsAtOnceAsCancelled) {
    // Static because the hook is a lambda without captures and can reach only such a variable. It
    // is set to zero on entry so that a repeated run starts afresh.
    static int failures = 0;
    failures = 0;
    // Swaps the hook so that the expected report is counted and does not fail this test. The
    // normal hook, Fail, goes back in straight after the call, so later failures are reported as
    // usual.
    platform::test::SetFailureHook([](const char*) { ++failures; });
    HWND owner = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    Tmpl t = ThreeControls();
    const INT_PTR r = DialogBoxIndirectParam(nullptr, t.Get(), owner, &DlgProc, 0);
    platform::test::SetFailureHook(&Fail);
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(IsWindowEnabled(owner));

    // A script that leaves the dialog running is reported too instead of hanging.
    failures = 0;
    platform::test::SetFailureHook([](const char*) { ++failures; });
    // Returns without calling EndDialog and leaves no input behind, so nothing could ever end this
    // dialog.
    ScriptModal(platform::test::kModalDialog, [](ModalContext&) -> INT_PTR { return 0; });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, t.Get(), owner, &DlgProc, 0), IDCANCEL);
    platform::test::SetFailureHook(&Fail);
    EXPECT_EQ(failures, 1);
}

TEST_F(DialogCreateTest, ModalLoopIdleCountsRestartAfterMessages) {
    HWND w = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    platform::test::RunUntilIdle();
    std::vector<LONG> counts;
    bool done = false;
    bool shown = false;
    platform::ModalLoop loop;
    loop.hwnd = w;
    loop.keepRunning = [&] { return !done; };
    loop.showOnIdle = [&] { shown = true; };
    // Returning true asks for another idle call, so one quiet stretch gives 0, 1, 2 and stops. The
    // third entry posts a message, which starts a second stretch from 0. By then the list is
    // longer than three, so nothing more is posted.
    loop.onIdle = [&](LONG n) {
        counts.push_back(n);
        if (counts.size() == 3) {
            PostMessage(w, WM_NULL, 0, 0); // a message: the count starts again
        }
        return n < 2;
    };
    ScriptModal(platform::test::kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        EXPECT_EQ(ctx.hwnd, w);
        // Makes keepRunning answer false, which ends the loop. The six counts show that the script
        // ran only after both idle stretches.
        done = true;
        return 0;
    });
    EXPECT_EQ(platform::RunModalLoop(loop), platform::ModalLoopEnd::Ended);
    EXPECT_TRUE(shown);
    EXPECT_EQ(counts, (std::vector<LONG>{0, 1, 2, 0, 1, 2}));

    // WM_QUIT ends the loop and stays for the outer loop.
    done = false;
    // No script is queued for this second run, so the quit message alone has to end the loop.
    PostQuitMessage(3);
    EXPECT_EQ(platform::RunModalLoop(loop), platform::ModalLoopEnd::Quit);
    int code = 0;
    // The loop must not swallow the quit: it is still pending afterwards with its exit code, 3, so
    // an outer message loop can end as well.
    EXPECT_TRUE(platform::test::QuitPending(&code));
    EXPECT_EQ(code, 3);
}

} // namespace
