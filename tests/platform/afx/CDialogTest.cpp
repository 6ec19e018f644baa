// Dialogs: the order of the creation messages, modal runs with the owner disabled and enabled again,
// EndDialog from OnInitDialog, validation that keeps the dialog open, exceptions in handlers, kick-idle
// in the modal loop, modeless dialogs and controls bound by data exchange.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/afx/CDialog.h"
#include "platform/base/except/Exception.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using afxtest::AfxTest;
using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

constexpr WORD kEditA = 101;
constexpr WORD kEditB = 102;

const DLGITEMTEMPLATE kItems[] = {
    {u"WinTestLog", u"first", kEditA, WS_TABSTOP | WS_VISIBLE, 0, 7, 7, 60, 12},
    {u"WinTestLog", u"7", kEditB, WS_TABSTOP | WS_VISIBLE, 0, 7, 25, 60, 12},
};
// Position and size are in dialog units, not pixels. itemCount is written by hand and must match
// the length of kItems.
const DLGTEMPLATE kTemplate{.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                            .exStyle = 0,
                            .x = 10,
                            .y = 10,
                            .cx = 120,
                            .cy = 60,
                            .caption = u"Test dialog",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = 2};

// Records what reaches the dialog and when, for checks made after DoModal has destroyed the
// window. A non-zero endInInit makes OnInitDialog end the run with that value; 0 means go on, so 0
// cannot be asked for as a result. The constructor names no parent, which leaves the framework to
// find the owner.
class CTestDlg : public CDialog {
public:
    std::vector<std::string> trace;
    int endInInit = 0;
    int number = 0;
    CString text;
    bool itemsAtInit = false;
    int kicks = 0;
    HWND ownerAtInit = nullptr;
    BOOL ownerEnabledAtInit = TRUE;

    CTestDlg() { InitModalIndirect(&kTemplate); }

    // Messages are noted before the base class handles them, so "initdialog" lands ahead of the
    // "OnInitDialog" that the base call leads to. WM_SHOWWINDOW also comes when a window is
    // hidden; only a non-zero wParam means it is being shown.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SHOWWINDOW && wParam != 0) {
            trace.push_back("show");
        }
        if (message == WM_SETFONT || message == WM_SIZE || message == WM_INITDIALOG) {
            trace.push_back(message == WM_SETFONT ? "setfont" : message == WM_SIZE ? "size" : "initdialog");
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
    // The state is read before the base call, so itemsAtInit proves that the controls existed on
    // entry. CDialog::OnInitDialog then runs the first data exchange, from the members into the
    // controls. Returning TRUE leaves the choice of the first focus to the dialog manager.
    BOOL OnInitDialog() override {
        trace.push_back("OnInitDialog");
        itemsAtInit = GetDlgItem(kEditA) != nullptr && GetDlgItem(kEditB) != nullptr;
        ownerAtInit = ::GetWindow(m_hWnd, GW_OWNER);
        ownerEnabledAtInit = ::IsWindowEnabled(ownerAtInit);
        CDialog::OnInitDialog();
        if (endInInit != 0) {
            EndDialog(endInInit);
        }
        return TRUE;
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, kEditA, text);
        DDX_Text(pDX, kEditB, number);
        // Has to follow the exchange of its own field directly, because a failed check puts the
        // focus on the control exchanged last. Limits are inclusive, so 0 and 100 pass.
        DDV_MinMaxInt(pDX, number, 0, 100);
    }
    // Thrown by pointer in the MFC manner, so whoever catches it has to delete it.
    void OnThrow() { throw new CUserException; }
    LRESULT OnKickIdle(WPARAM, LPARAM) {
        ++kicks;
        // FALSE says there is no more idle work, so the modal loop stops kicking until further
        // messages arrive.
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
ON_COMMAND(300, &CTestDlg::OnThrow)
ON_MESSAGE(WM_KICKIDLE, &CTestDlg::OnKickIdle)
END_MESSAGE_MAP()

class CDialogTest : public afxtest::AfxOwnerTest {};

TEST_F(CDialogTest, InitDialogComesAfterTheControlsTheFontAndTheFirstSize) {
    CTestDlg dlg;
    // Ending from OnInitDialog lets the run finish without a script and leaves only the creation
    // messages in the trace, which can then be compared exactly.
    dlg.endInInit = 5;
    EXPECT_EQ(dlg.DoModal(), 5);
    ASSERT_GE(dlg.trace.size(), 4u);
    EXPECT_EQ(dlg.trace, (std::vector<std::string>{"size", "setfont", "initdialog", "OnInitDialog"}));
    EXPECT_TRUE(dlg.itemsAtInit);
    // The initial exchange filled the fields from the members.
    EXPECT_EQ(dlg.m_hWnd, nullptr); // DoModal destroyed the window
}

TEST_F(CDialogTest, EndDialogInOnInitDialogNeverRunsTheLoopNorShows) {
    CTestDlg dlg;
    dlg.endInInit = 9;
    EXPECT_EQ(dlg.DoModal(), 9); // no script: a loop would have failed the test
    EXPECT_EQ(dlg.kicks, 0);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(std::count(dlg.trace.begin(), dlg.trace.end(), "show"), 0);
}

TEST_F(CDialogTest, ModalRunDisablesTheOwnerAndEnablesItAgain) {
    CTestDlg dlg;
    dlg.number = 42;
    dlg.text = u"hello";
    BOOL ownerDuring = TRUE;
    BOOL visibleDuring = FALSE;
    CString fieldDuring;
    // The script plays the user while the dialog is open: it samples the state first, then types
    // into a field and sends the OK command. OK copies the fields back into the members, which is
    // why text can be checked after the window is gone.
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        ownerDuring = owner.IsWindowEnabled();
        visibleDuring = ::IsWindowVisible(ctx.hwnd);
        dlg.GetDlgItemText(kEditB, fieldDuring);
        ::SetDlgItemText(ctx.hwnd, kEditA, u"changed");
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        // The command has already ended the dialog with IDOK, so DoModal answers that and not this
        // 0.
        return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.ownerAtInit, owner.m_hWnd);
    // The owner was already disabled when OnInitDialog ran, before the modal loop began.
    EXPECT_FALSE(dlg.ownerEnabledAtInit);
    EXPECT_FALSE(ownerDuring);
    EXPECT_TRUE(visibleDuring); // shown once the loop went idle
    EXPECT_EQ(fieldDuring, u"42");
    EXPECT_EQ(dlg.text, u"changed");
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_GE(dlg.kicks, 1); // WM_KICKIDLE while the loop was idle
}

TEST_F(CDialogTest, TheOwnerIsActiveAgainAfterTheModalRun) {
    // The first click after a dialog closes must reach the owner's controls, not just activate it.
    ::SetActiveWindow(owner.m_hWnd);
    CTestDlg dlg;
    HWND activeDuring = nullptr;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        activeDuring = ::GetActiveWindow();
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_NE(activeDuring, owner.m_hWnd);
    // On Windows this needs the owner enabled before the dialog goes away, since a disabled owner
    // would be passed over and some other window activated.
    EXPECT_EQ(::GetActiveWindow(), owner.m_hWnd);
}

TEST_F(CDialogTest, FailedValidationKeepsTheDialogOpenAtTheFailingField) {
    CTestDlg dlg;
    struct Step {
        const char16_t* number;
        bool closes;
    };
    // "abc" is no integer and is refused by DDX_Text; "500" parses but exceeds the 100 in
    // DDV_MinMaxInt; "12" passes both and ends the dialog.
    const std::vector<Step> steps = {{u"abc", false}, {u"500", false}, {u"12", true}};
    std::vector<bool> openAfter;
    std::vector<int> focusId;
    // Each refusal tells the user why, in a box over the dialog.
    std::vector<std::u16string> told;
    std::vector<bool> overDialog;
    // Two refusals mean two message boxes. Both answers are queued beforehand because the boxes
    // open inside the SendMessage calls of the dialog script below.
    for (int i = 0; i < 2; ++i) {
        ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
            told.emplace_back(ctx.text);
            overDialog.push_back(::GetWindow(ctx.hwnd, GW_OWNER) == dlg.m_hWnd);
            return IDOK;
        });
    }
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        for (const Step& s : steps) {
            ::SetDlgItemText(ctx.hwnd, kEditB, s.number);
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            // ContinueModal turns FALSE as soon as the dialog has been ended, while its window
            // lives on until the modal run unwinds. So it tells an accepted entry from a refused
            // one at once, from inside the script.
            openAfter.push_back(dlg.ContinueModal() != FALSE);
            focusId.push_back(::GetDlgCtrlID(::GetFocus()));
        }
        return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(openAfter, (std::vector<bool>{true, true, false}));
    // Only the two refusals are checked for focus; after "12" the dialog is already ending and the
    // focus no longer matters.
    EXPECT_EQ(focusId[0], kEditB);
    EXPECT_EQ(focusId[1], kEditB);
    EXPECT_EQ(dlg.number, 12);
    EXPECT_EQ(told,
              (std::vector<std::u16string>{u"Введите целое число.", u"Введите целое число от 0 до 100."}));
    EXPECT_EQ(overDialog, (std::vector<bool>{true, true}));
}

TEST_F(CDialogTest, ExceptionInAHandlerIsCaughtAndTheDialogGoesOn) {
    CTestDlg dlg;
    bool openAfterThrow = false;
    // Command 300 is mapped to OnThrow. The exception must be stopped during message dispatch, so
    // that SendMessage returns here normally; if it came through, the rest of the script would
    // never run. IDCANCEL is then needed to end the run, as the throw must not have ended it.
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        ::SendMessage(ctx.hwnd, WM_COMMAND, 300, 0);
        openAfterThrow = dlg.ContinueModal() != FALSE && ::IsWindow(ctx.hwnd);
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(openAfterThrow);
}

// Without a queued script the run must report one failure and answer IDCANCEL, not wait for input
// that never comes. The report is expected here, so a hook collects it where it would normally
// fail the test.
TEST_F(CDialogTest, UnscriptedModalRunFailsAtOnceAsCancelled) {
    CTestDlg dlg;
    std::vector<std::string> reports;
    // The hook lambda captures nothing, so it reaches the local vector through this static
    // pointer. The normal hook goes back in right after DoModal, before reports leaves scope and
    // the pointer dangles.
    static std::vector<std::string>* s_reports = nullptr;
    s_reports = &reports;
    platform::test::SetFailureHook([](const char* m) { s_reports->push_back(m); });
    const INT_PTR r = dlg.DoModal();
    platform::test::SetFailureHook(&Fail);
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

// Counts clicks in its own message map. A click sent to the control's window arrives here only if
// the object has really been attached to that window, so the count proves the binding.
class CBoundCtl : public CWnd {
public:
    int clicks = 0;
    void OnLButtonDown(UINT, CPoint) { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBoundCtl, CWnd)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class CModelessDlg : public CDialog {
public:
    CBoundCtl ctl;
    int inits = 0;
    BOOL OnInitDialog() override {
        ++inits;
        // The base call starts the exchange in which DDX_Control attaches ctl; without it
        // ctl.m_hWnd would stay null.
        return CDialog::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, kEditA, ctl); }
};

TEST_F(CDialogTest, ModelessDialogBindsItsControlsAndStaysUntilDestroyed) {
    CModelessDlg dlg;
    ASSERT_TRUE(dlg.CreateIndirect(&kTemplate, &owner));
    EXPECT_EQ(dlg.inits, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(dlg.m_hWnd), &dlg);
    ASSERT_NE(dlg.ctl.m_hWnd, nullptr);
    EXPECT_EQ(dlg.ctl.m_hWnd, ::GetDlgItem(dlg.m_hWnd, kEditA));
    ::SendMessage(dlg.ctl.m_hWnd, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(dlg.ctl.clicks, 1);
    EXPECT_TRUE(owner.IsWindowEnabled()); // a modeless dialog leaves its owner alone
    // OK ends it but the window stays until its owner destroys it.
    ::SendMessage(dlg.m_hWnd, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(::IsWindow(dlg.m_hWnd));
    EXPECT_FALSE(dlg.IsWindowVisible());
    // Destroying the dialog takes its child controls along, and both objects must let go of their
    // handles: dlg and the ctl inside it outlive their windows here.
    dlg.DestroyWindow();
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.ctl.m_hWnd, nullptr);
}

// Registered during static initialisation, so the template is known before a test runs. The id
// must match the one that CCaptionDlg passes to its base.
const platform::DialogRegistration s_dialog(u"platform_tests", platform::ResourceModuleKind::Program, 7200,
                                            kTemplate);

class CCaptionDlg : public CDialog {
public:
    CCaptionDlg() : CDialog(7200) {}
    CString caption;
    // Reads the caption while the window exists and ends the run at once, so no script is needed.
    // The base call is left out, as this dialog has nothing to exchange.
    BOOL OnInitDialog() override {
        GetWindowText(caption);
        EndDialog(IDOK);
        return TRUE;
    }
};

TEST_F(CDialogTest, TemplateResourceByIdMakesTheDialog) {
    CCaptionDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.caption, u"Test dialog");
}

TEST_F(CDialogTest, MissingTemplateFailsTheRun) {
    // No template is registered under this id here. DoModal answers -1, which no button id can be
    // mistaken for, Create answers FALSE, and the owner must not stay disabled after a run that
    // never started.
    CDialog dlg(4711, &owner);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.Create(4711, &owner));
    EXPECT_TRUE(owner.IsWindowEnabled());
}

} // namespace
