// The library dialog: modal runs that apply through the co-forms, the close confirmation, read-only
// forms, the title with "*", embedding, command routing, keys claimed by controls, scrolling, controls
// gliding into view, blinking, the information bar hook and the context menu.

#include "pelmarlib/forms/CxDialog.h"

#include <iterator>
#include <set>
#include <vector>

#include "pelmarlib/controls/CDlgInfoBar.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/controls/CxComboList.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/CView.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/test/ModalScript.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"

namespace {

using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

constexpr UINT kFormDlg = 9461;
constexpr UINT kPlainDlg = 9462;
constexpr UINT kInfoDlg = 9463;
// The form and the plain template both contain an edit with this id, so the exchange in
// CTestDialog works with either. The information bar template has none and is opened through
// CxDialog itself.
constexpr int kEdit = 102;
constexpr int kCheck = 101;
constexpr int kLabel = 104;

const DLGITEMTEMPLATE kFormItems[] = {
    {u"EDIT", u"", kEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 10, 10, 100, 12},
    {u"BUTTON", u"Флажок", kCheck, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 30, 80, 10},
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 10, 60, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 70, 60, 50, 14},
};
// The caption is also the title a dialog falls back to when none was given. The popup style
// matters as well: embedding has to turn it into a child style.
const DLGTEMPLATE kForm{.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                        .exStyle = 0,
                        .x = 20,
                        .y = 20,
                        .cx = 160,
                        .cy = 90,
                        .caption = u"Форма",
                        .fontName = u"MS Shell Dlg",
                        .pointSize = 8,
                        .items = kFormItems,
                        .itemCount = std::size(kFormItems)};

// No caption and no border: window and client coordinates agree.
const DLGITEMTEMPLATE kPlainItems[] = {
    {u"EDIT", u"", kEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 5, 5, 60, 12},
    {u"STATIC", u"Метка", kLabel, WS_VISIBLE | SS_LEFT, 0, 5, 20, 60, 10},
};
// Moved to 300 x 200, this window has a client area of 300 x 200 too, so the scroll tests can work
// out distances directly from child coordinates.
const DLGTEMPLATE kPlain{.style = WS_POPUP | WS_VISIBLE,
                         .exStyle = 0,
                         .x = 0,
                         .y = 0,
                         .cx = 100,
                         .cy = 60,
                         .caption = u"",
                         .fontName = u"MS Shell Dlg",
                         .pointSize = 8,
                         .items = kPlainItems,
                         .itemCount = std::size(kPlainItems)};

// The static with the id kIdInfoBar is the place of the information bar. Whether it becomes one or
// stays a plain static depends on the installed maker.
const DLGITEMTEMPLATE kInfoItems[] = {
    {u"STATIC", u"", kIdInfoBar, WS_VISIBLE | SS_LEFT, 0, 0, 0, 40, 80},
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 60, 60, 50, 14},
};
const DLGTEMPLATE kInfo{.style = WS_POPUP | WS_CAPTION,
                        .exStyle = 0,
                        .x = 20,
                        .y = 20,
                        .cx = 160,
                        .cy = 90,
                        .caption = u"Сведения",
                        .fontName = u"MS Shell Dlg",
                        .pointSize = 8,
                        .items = kInfoItems,
                        .itemCount = std::size(kInfoItems)};

// Registered during static initialisation, before a test runs, so that Create and DoModal can find
// the template by its number.
const platform::DialogRegistration s_form(u"pelmarlib_tests", platform::ResourceModuleKind::Program, kFormDlg,
                                          kForm);
const platform::DialogRegistration s_plain(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                           kPlainDlg, kPlain);
const platform::DialogRegistration s_info(u"pelmarlib_tests", platform::ResourceModuleKind::Program, kInfoDlg,
                                          kInfo);

// A dialog that exchanges the edit's text and counts what reaches it.
class CTestDialog : public CxDialog {
public:
    explicit CTestDialog(UINT nID = kFormDlg) : CxDialog(nID) {}
    CString text;
    // Grows on loading and on saving alike, so tests compare it with an earlier value, or expect 1
    // when nothing but the load may have happened.
    int exchanges = 0;
    int settings = 0;
    int oks = 0;
    int frameworkSelects = 0;
    // SB_HORZ is 0 and SB_VERT is 1, so a value of 2 allows the vertical bar and 0 allows neither.
    int scrollBars = 0; // bit SB_HORZ, bit SB_VERT
    std::set<UINT> menuItems;

    using CxDialog::m_nModalType;
    void DoDataExchange(CDataExchange* pDX) override {
        ++exchanges;
        DDX_Text(pDX, kEdit, text);
    }
    // With scrollBars at 2, the vertical bar gives (2 >> 1) & 1 = 1 and the horizontal one (2 >>
    // 0) & 1 = 0.
    int IsAllowedScrollBar(int nBar) override { return (scrollBars >> nBar) & 1; }
    // The flag is raised only when an item was added, so an empty set leaves it as it came and no
    // menu appears. The base hook runs after the items are in.
    void OnCreateContextMenuAfter(CMenu* pMenu, int& bHasItems, CWnd* pSource) override {
        for (UINT id : menuItems) {
            pMenu->AppendMenu(MF_STRING, id, u"Пункт");
            bHasItems = 1;
        }
        CxDialog::OnCreateContextMenuAfter(pMenu, bHasItems, pSource);
    }
    // Counted before the base handler runs, so the count also covers an OK that the dialog goes on
    // to refuse.
    void OnOK() override {
        ++oks;
        CxDialog::OnOK();
    }

protected:
    void OnInitSettings() override { ++settings; }
    void OnFrameworkSelect() { ++frameworkSelects; }
    DECLARE_MESSAGE_MAP()
};

// An ordinary framework handler for 5619. It is here to show that command routing through the
// co-windows does not fall through to it.
BEGIN_MESSAGE_MAP(CTestDialog, CxDialog)
ON_COMMAND(5619, &CTestDialog::OnFrameworkSelect)
END_MESSAGE_MAP()

// A nested page of the form that may refuse its values.
class CPage : public CWnd, public CCoWndEx {
public:
    // The page takes part through its co-window alone. The tests give it a co-parent but no
    // window.
    CPage() { InitCoWnd(this, kCoWndDialog); }
    int refuse = 0;
    int applied = 0;

protected:
    // A refusal is counted too, so a refused OK followed by an accepted one leaves applied at 2.
    // The message is queued before returning 0, because the dialog shows what has been collected
    // when the apply fails.
    int OnApply() override {
        ++applied;
        if (refuse == 0)
            return 1;
        g_pThisAPP->AddErrorMessage(u"Поле «Код» не заполнено", 0);
        return 0;
    }
};

class DialogTest : public formtest::FormDialogTest {
protected:
    // The dialog shows its messages in the application's tooltip, so its text is what the user
    // would see.
    CString Shown() { return app->GetToolTip()->GetShownText(); }
    static CString TextOf(CWnd& w) {
        CString s;
        w.GetWindowText(s);
        return s;
    }
};

TEST_F(DialogTest, OkAppliesThroughTheCoFormsAndARefusalKeepsTheDialogOpenShowingTheMessages) {
    CTestDialog dlg;
    CPage page;
    // The co-parent link is what makes the dialog's OK ask this page as well.
    page.SetCoParent(&dlg);
    page.refuse = 1;
    bool openAfterRefusal = false;
    CString shown;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        ::SetDlgItemText(ctx.hwnd, kEdit, u"новый");
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        // ContinueModal is nonzero as long as nothing has ended the run. It is read right after
        // the sent OK, before the script does anything else.
        openAfterRefusal = dlg.ContinueModal() != FALSE;
        shown = Shown();
        // With the refusal lifted, the same command goes through. This also ends the run, which
        // would otherwise go on.
        page.refuse = 0;
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetModalType(), 1);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_NE(shown.Find(u"Поле «Код» не заполнено"), -1);
    // Messages that have been shown are taken off the application's list, so the refusal does not
    // reappear later.
    EXPECT_FALSE(app->HasErrors());
    EXPECT_EQ(page.applied, 2);
    EXPECT_EQ(dlg.text, u"новый");
}

TEST_F(DialogTest, AReadOnlyDialogRefusesOkWithItsMessageAndDisablesTheButton) {
    CTestDialog dlg;
    // Set before the window exists, so the dialog has to remember it and disable the button when
    // it is created.
    dlg.SetReadOnly(1);
    BOOL okEnabled = TRUE;
    bool openAfterOk = false;
    CString shown;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        // A disabled button cannot be clicked, but the command below goes straight to the dialog.
        // The refusal therefore has to be in the OK handler too, and not just in the state of the
        // button.
        okEnabled = ::IsWindowEnabled(::GetDlgItem(ctx.hwnd, IDOK));
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        openAfterOk = dlg.ContinueModal() != FALSE;
        shown = Shown();
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(openAfterOk);
    EXPECT_NE(shown.Find(u"Эта форма доступна только для чтения"), -1);
    EXPECT_EQ(dlg.exchanges, 1); // the load only: nothing was taken from the controls
    EXPECT_EQ(dlg.isReadOnly(), 1);

    // Made read-only while it runs, and back.
    CTestDialog live(kFormDlg);
    // The same switch on a window that already exists must act on the button at once, in both
    // directions.
    ASSERT_TRUE(live.Create(kFormDlg, &owner));
    live.SetReadOnly(1);
    EXPECT_FALSE(live.GetDlgItem(IDOK)->IsWindowEnabled());
    live.SetReadOnly(0);
    EXPECT_TRUE(live.GetDlgItem(IDOK)->IsWindowEnabled());
}

TEST_F(DialogTest, CancelOfAModifiedDialogAsksAndActsOnTheAnswer) {
    struct Case {
        int answer;
        int pageRefuses;
        bool closes;
        INT_PTR result;
        const char16_t* text; // what the dialog took from its edit
    };
    // The text column tells a question that was merely dismissed from a save that was tried: after
    // Cancel or No nothing is exchanged, after Yes the edit has been read even if the page then
    // refuses.
    const Case cases[] = {
        {IDCANCEL, 0, false, 0, u""}, // continue editing
        {IDNO, 0, true, IDCANCEL, u""},
        {IDYES, 1, false, 0, u"правка"}, // the page refused after the dialog took its value: stays open
        {IDYES, 0, true, IDOK, u"правка"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        CTestDialog dlg;
        CPage page;
        page.SetCoParent(&dlg);
        page.refuse = c.pageRefuses;
        CString titleWhileModified;
        CString questionCaption;
        bool closed = false;
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            ::SetDlgItemText(ctx.hwnd, kEdit, u"правка");
            dlg.SetModify(1);
            titleWhileModified = TextOf(dlg);
            // Scripted ahead of the Cancel below, since the question runs as a nested modal loop
            // inside that call.
            ScriptModal(kModalMessageBox, [&](ModalContext& box) -> INT_PTR {
                questionCaption = box.caption;
                return c.answer;
            });
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            closed = dlg.ContinueModal() == FALSE;
            // A dialog that stayed open has to be closed by the script, or DoModal would not
            // return. With the mark cleared, this second Cancel asks nothing, which is why those
            // cases end with IDCANCEL.
            if (!closed) {
                page.refuse = 0;
                dlg.SetModify(0);
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            }
            return 0;
        });
        const INT_PTR result = dlg.DoModal();
        EXPECT_EQ(titleWhileModified, u"Форма*");
        EXPECT_EQ(questionCaption, u"Форма"); // the title, without the mark
        EXPECT_EQ(closed, c.closes);
        // For the rows that stay open, the result column is not used: what comes back is the
        // IDCANCEL of the closing step.
        EXPECT_EQ(result, c.closes ? c.result : IDCANCEL);
        EXPECT_EQ(dlg.text, c.text);
    }
}

TEST_F(DialogTest, TheTitleIsTheGivenOneOrTheTemplateCaptionAndCarriesAMarkWhileModified) {
    struct Case {
        const char16_t* given;
        const char16_t* title;
    };
    // Null means that SetTitle is not called before creation, which leaves the template's caption
    // as the title.
    const Case cases[] = {{nullptr, u"Форма"}, {u"Свой заголовок", u"Свой заголовок"}};
    for (const Case& c : cases) {
        CTestDialog dlg;
        if (c.given != nullptr)
            dlg.SetTitle(c.given);
        EXPECT_EQ(dlg.IsInited(), 0);
        ASSERT_TRUE(dlg.Create(kFormDlg, &owner));
        EXPECT_EQ(dlg.IsInited(), 1);
        // The title and the window text agree while nothing is modified. The mark is added to the
        // window text and is not part of what was set as the title.
        EXPECT_EQ(dlg.GetTitle(), c.title);
        EXPECT_EQ(TextOf(dlg), c.title);
        // Typing into a converted edit marks the form, and the title shows it.
        dlg.GetDlgItem(kEdit)->SendMessage(WM_CHAR, u'x', 0);
        EXPECT_EQ(dlg.IsModified(), 1);
        EXPECT_EQ(TextOf(dlg), CString(c.title) + u"*");
        dlg.SetModify(0);
        EXPECT_EQ(TextOf(dlg), c.title);
        // A title set on a live window appears straight away, without recreating it.
        dlg.SetTitle(u"Новый");
        EXPECT_EQ(TextOf(dlg), u"Новый");
    }
}

TEST_F(DialogTest, ADialogThatEndsItselfOverADisabledOwnerDestroysItsWindow) {
    for (UINT command : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(command);
        CTestDialog dlg;
        ASSERT_TRUE(dlg.Create(kFormDlg, &owner));
        // Set by hand to put a modeless window into the state of a dialog that runs over its
        // disabled owner, where no modal loop of its own would take the window down.
        dlg.m_nModalType = 2;
        EXPECT_EQ(dlg.IsModal(), 1);
        dlg.SendMessage(WM_COMMAND, command, 0);
        // The object is on the stack and outlives its window, so the cleared handle can be read
        // here.
        EXPECT_EQ(dlg.m_hWnd, nullptr);
    }
}

TEST_F(DialogTest, AnEmbeddedDialogHandsOkAndCancelToItsHost) {
    CTestDialog host;
    ASSERT_TRUE(host.Create(kFormDlg, &owner));
    CTestDialog inner;
    // No parent window is passed, and the dialog ends up inside the window of the co-window it was
    // given.
    ASSERT_EQ(inner.CreateInplaceWindow(&host, nullptr), 1);
    EXPECT_EQ(::GetParent(inner.m_hWnd), host.m_hWnd);
    // The template asks for a popup. These styles must therefore have been put in at creation: a
    // child, treated as a control of its host, with Tab moving through its own controls.
    EXPECT_NE(inner.GetStyle() & WS_CHILD, 0u);
    EXPECT_NE(inner.GetStyle() & DS_CONTROL, 0u);
    EXPECT_NE(inner.GetExStyle() & WS_EX_CONTROLPARENT, 0u);
    EXPECT_EQ(inner.GetCoParent(), static_cast<CCoWnd*>(&host));
    EXPECT_EQ(inner.GetModalType(), 0);
    EXPECT_EQ(inner.CreateInplaceWindow(&host, nullptr), 0); // it has a window already

    // Creation already performs an exchange, so the count is compared with this value rather than
    // with zero.
    const int exchangesBefore = inner.exchanges;
    inner.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_EQ(inner.exchanges, exchangesBefore); // the embedded dialog did not apply by itself
    EXPECT_EQ(host.oks, 0);                      // posted, not sent
    // The host receives the OK from the queue, after the embedded dialog has finished handling its
    // own command. That is why the count was still 0 a line earlier.
    platform::test::RunUntilIdle();
    EXPECT_EQ(host.oks, 1);

    // A template known only by name cannot be embedded.
    CxDialog byName(u"unknown");
    // The call must fail cleanly: it returns 0 and leaves no window behind.
    EXPECT_EQ(byName.CreateInplaceWindow(&host, nullptr), 0);
    EXPECT_EQ(byName.m_hWnd, nullptr);
}

// A form view that counts the OK commands it receives; it deletes itself with its window.
class CHostView : public CFormView, public CCoWndEx {
public:
    CHostView() : CFormView(0u) { InitCoWnd(this, kCoWndView); }
    // The counters live in the test and are reached through pointers, because the view is deleted
    // along with its window. Both must be set before a command arrives.
    int* oks = nullptr;
    int* cancels = nullptr;
    void OnOkCommand() { ++*oks; }
    void OnCancelCommand() { ++*cancels; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostView, CFormView)
ON_COMMAND(IDOK, &CHostView::OnOkCommand)
ON_COMMAND(IDCANCEL, &CHostView::OnCancelCommand)
END_MESSAGE_MAP()

TEST_F(DialogTest, ADialogEmbeddedInAFormViewLetsTheViewDecide) {
    int oks = 0;
    int cancels = 0;
    // The view has to be on the heap because it deletes itself when its window is destroyed.
    auto* view = new CHostView;
    view->oks = &oks;
    view->cancels = &cancels;
    ASSERT_NE(MakePopup(*view, {50, 50, 450, 350}), nullptr);
    {
        // The inner scope ends the embedded dialog before the view's window is destroyed below.
        CTestDialog inner;
        ASSERT_EQ(inner.CreateInplaceWindow(view, nullptr), 1);
        const int exchangesBefore = inner.exchanges;
        inner.SendMessage(WM_COMMAND, IDOK, 0);
        // Marked as modified on purpose. A dialog standing alone would ask before cancelling, and
        // no message box is scripted here.
        inner.SetModify(1);
        inner.SendMessage(WM_COMMAND, IDCANCEL, 0); // no question: the view asks
        platform::test::RunUntilIdle();
        EXPECT_EQ(oks, 1);
        EXPECT_EQ(cancels, 1);
        EXPECT_EQ(inner.exchanges, exchangesBefore);
        // Cancel is the view's decision, so the embedded dialog keeps its window.
        EXPECT_TRUE(::IsWindow(inner.m_hWnd));
    }
    // This also deletes the view, so the pointer is dead from here on.
    view->DestroyWindow();
}

TEST_F(DialogTest, AnOwnedModelessDialogDecidesItsOkItself) {
    CTestDialog host;
    ASSERT_TRUE(host.Create(kFormDlg, &owner));
    CTestDialog popup;
    // Passing the other dialog as parent makes it the owner of this popup. It is not embedded, so
    // OK stays with the popup, which applies its values: one more exchange and no OK at the host.
    ASSERT_TRUE(popup.Create(kFormDlg, &host));
    const int exchangesBefore = popup.exchanges;
    popup.SendMessage(WM_COMMAND, IDOK, 0);
    platform::test::RunUntilIdle();
    EXPECT_EQ(host.oks, 0);
    EXPECT_EQ(popup.exchanges, exchangesBefore + 1);
}

// A recording user-interface update.
class CRecordingCmdUI : public CCmdUI {
public:
    // The value -1 means that nobody touched the state, which is different from being disabled or
    // unchecked with 0.
    int enabled = -1;
    int checked = -1;
    // Any nonzero BOOL becomes 1, so the tests can compare with exact values.
    void Enable(BOOL bOn) override { enabled = bOn ? 1 : 0; }
    void SetCheck(int nCheck) override { checked = nCheck; }
};

TEST_F(DialogTest, CommandsGoToTheCoWindowsThatProcessThemAndSelectFallsBack) {
    struct Case {
        std::vector<UINT> processors;
        UINT sent;
        std::vector<UINT> processed;
    };
    // Command 5619 goes to a processor of its own if there is one, otherwise it arrives as 5615,
    // and failing that as 5616. With both 5615 and 5616 available, 5615 wins. Command 700 has no
    // such fallback and arrives unchanged.
    const Case cases[] = {
        {{5616}, 5619, {5616}},       {{5615, 5616}, 5619, {5615}},
        {{5619, 5616}, 5619, {5619}}, {{}, 5619, {}}, // nobody: not even the dialog's own handler gets it
        {{700}, 700, {700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        CTestDialog dlg;
        ASSERT_TRUE(dlg.Create(kFormDlg, &owner));
        cowndtest::CCoTestWnd processor;
        processor.SetCoParent(&dlg);
        for (UINT id : c.processors) {
            // The test window claims the id through its handles set and is registered for it as
            // well, so the dialog both finds it and gets a yes when it asks.
            processor.handles.insert(id);
            processor.RegisterCommandCtrl(id);
        }
        dlg.SendMessage(WM_COMMAND, c.sent, 0);
        EXPECT_EQ(processor.processed, c.processed);
        EXPECT_EQ(dlg.frameworkSelects, 0);
    }

    CTestDialog dlg;
    ASSERT_TRUE(dlg.Create(kFormDlg, &owner));
    cowndtest::CCoTestWnd processor;
    processor.SetCoParent(&dlg);
    processor.handles = {700, 701};
    // A command in this set reports state 2 and the other one 0, which must come out as checked
    // and unchecked in the update.
    processor.checked = {701};
    processor.RegisterCommandCtrl(700);
    processor.RegisterCommandCtrl(701);
    for (UINT id : {700u, 701u}) {
        CRecordingCmdUI ui;
        ui.m_nID = id;
        // A command that some co-window can process is enabled and counts as handled by the
        // dialog.
        EXPECT_TRUE(dlg.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr));
        EXPECT_EQ(ui.enabled, 1);
        EXPECT_EQ(ui.checked, id == 701 ? 1 : 0);
    }
    CRecordingCmdUI none;
    none.m_nID = 702;
    dlg.OnCmdMsg(702, CN_UPDATE_COMMAND_UI, &none, nullptr);
    // Nobody processes 702, so the dialog leaves its state alone instead of disabling it.
    EXPECT_EQ(none.enabled, -1);
}

// A control that claims Enter and Escape when asked and takes them in its own pre-translation.
class CKeyClaimer : public CWnd {
public:
    // The answer given to WM_WANTKEY, which is how the dialog asks a control whether it wants the
    // key.
    int claims = 0;
    int pretranslated = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_WANTKEY)
            return claims;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Returning TRUE tells the dialog that the key has been used up, so it must not treat it as OK
    // or Cancel as well.
    BOOL PreTranslateMessage(MSG*) override {
        ++pretranslated;
        return TRUE;
    }
};

TEST_F(DialogTest, EnterAndEscapeGoToTheFirstParentThatClaimsThem) {
    CTestDialog dlg;
    ASSERT_TRUE(dlg.Create(kFormDlg, &owner));
    CKeyClaimer claimer;
    ASSERT_NE(MakeChild(claimer, dlg, 500, {150, 5, 250, 60}), nullptr);
    // The key is addressed to a window inside the claimer. The dialog therefore has to climb from
    // the target through its parents to find the one that claims it.
    HWND inside = ::CreateWindowEx(0, kClass, u"", WS_CHILD | WS_VISIBLE, 5, 5, 40, 20, claimer.m_hWnd,
                                   reinterpret_cast<HMENU>(501), nullptr, nullptr);
    struct Case {
        int claims;
        WPARAM key;
        int pretranslated;
    };
    // An ordinary letter is not offered even to a willing claimer, and Enter is not forced on one
    // that declines. In both cases its pre-translation stays unused.
    const Case cases[] = {{1, VK_RETURN, 1}, {1, VK_ESCAPE, 1}, {1, 'A', 0}, {0, VK_RETURN, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        claimer.claims = c.claims;
        claimer.pretranslated = 0;
        MSG msg{inside, WM_KEYDOWN, c.key, 0, 0, {}, 0};
        const BOOL handled = dlg.PreTranslateMessage(&msg);
        EXPECT_EQ(claimer.pretranslated, c.pretranslated);
        // The return value is checked where the claimer took the key. For the other rows the test
        // leaves it to the dialog's usual handling.
        if (c.pretranslated != 0) {
            EXPECT_TRUE(handled);
        }
    }
}

TEST_F(DialogTest, IdsAnswerTheDialogAndItsParts) {
    CxDialog dlg(kFormDlg, &owner);
    // The base parts of an object with several bases lie at different addresses. Each expected
    // pointer is converted to its base first and to void* after that, since a direct conversion
    // would give the address of the whole object.
    void* self = static_cast<void*>(&dlg);
    struct Case {
        UINT id;
        void* expected;
    };
    const Case cases[] = {
        {idCxDialog, self},
        {idCxDialog2, self},
        {idWindowObject, self},
        {idSubclassWnd, static_cast<CSubclassWnd*>(&dlg)},
        {idCoWndEx, static_cast<CCoWndEx*>(&dlg)},
        {idCoWnd, static_cast<CCoWnd*>(&dlg)},
        {idCoForm, static_cast<CCoForm*>(&dlg)},
        {idBaseClass, static_cast<CBaseClass*>(&dlg)},
        {12345, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dlg.GetBaseClass(c.id), c.expected) << c.id;
    EXPECT_EQ(dlg.GetCoWnd(), static_cast<CCoWnd*>(&dlg));
}

// A framework dialog with a co-window that says it is modal: not a library dialog.
class CForeignDialog : public CDialog, public CCoWndEx {
public:
    CForeignDialog() { InitCoWnd(this, kCoWndDialog); }
    int IsModal() override { return 1; }
};

TEST_F(DialogTest, OnlyARunningLibraryDialogCountsAsTheModalForm) {
    CForeignDialog foreign;
    ASSERT_NE(MakePopup(foreign), nullptr);
    // It answers 1 to IsModal and is still not accepted: having a co-window that calls itself
    // modal is not enough.
    EXPECT_EQ(ModalDialogCoWnd(&foreign), nullptr);
    foreign.DestroyWindow();

    CTestDialog dlg;
    CCoWnd* during = nullptr;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        // Asked from inside the run, because the dialog counts as the modal form only while it is
        // running.
        during = ModalDialogCoWnd(CWnd::FromHandle(ctx.hwnd));
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    // Creating a modeless dialog starts no modal loop, so the script above stays waiting for the
    // DoModal below.
    CTestDialog modeless;
    ASSERT_TRUE(modeless.Create(kFormDlg, &owner));
    EXPECT_EQ(ModalDialogCoWnd(&modeless), nullptr);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(during, static_cast<CCoWnd*>(&dlg));
}

TEST_F(DialogTest, MessagesCollectedBeforeTheDialogAppearsAreShownAtIt) {
    CTestDialog dlg;
    // Collected before there is a window to show it at, as when loading data fails on the way to
    // opening the form.
    app->AddErrorMessage(u"Запись занята другим пользователем", 0);
    CString shown;
    bool collected = true;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        shown = Shown();
        // Read while the dialog is still open: showing the messages has already emptied the
        // application's list.
        collected = app->HasErrors() != FALSE;
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_NE(shown.Find(u"Запись занята другим пользователем"), -1);
    EXPECT_FALSE(collected);
}

TEST_F(DialogTest, TheFirstEnabledTabStopTakesTheFocus) {
    CTestDialog dlg(kPlainDlg);
    ASSERT_TRUE(dlg.Create(kPlainDlg, &owner));
    // The plain template has a single tab stop, the edit. The label is not one and is passed over.
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg.m_hWnd, kEdit));
}

TEST_F(DialogTest, SettingsAreReadBeforeCreationAndOnEveryChange) {
    CTestDialog dlg;
    ASSERT_TRUE(dlg.Create(kFormDlg, &owner));
    // Creation alone reads the settings exactly once. The message then causes one further reading.
    EXPECT_EQ(dlg.settings, 1);
    EXPECT_EQ(dlg.SendMessage(WM_SETTINGSCHANGED, 0, 0), 0);
    EXPECT_EQ(dlg.settings, 2);
}

// A plain 300 x 200 dialog at the screen's corner whose content is 1000 pixels high.
class ScrollTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(dlg.Create(kPlainDlg, &owner));
        // The bar is allowed before the sizes are set, since the dialog asks IsAllowedScrollBar
        // before it scrolls in a direction.
        dlg.scrollBars = 1 << SB_VERT;
        dlg.MoveWindow(0, 0, 300, 200);
        dlg.SetClientSize(CSize(280, 1000));
        // The focused edit asked to be in view when the dialog opened; it is.
        platform::test::RunUntilIdle();
    }
    // The window goes before the base fixture takes down what it stands on, such as its owner.
    void TearDown() override {
        dlg.DestroyWindow();
        DialogTest::TearDown();
    }
    // Scrolls by the bar's line steps to the top (0) or to the limit.
    void ScrollTo(int pos) {
        // Steps of 50 reach 801 as sixteen steps to 800 and a last one cut short at the limit. A
        // position in between, such as 30, would be stepped over, so the function suits the two
        // ends alone. The loop bound keeps a bar that does not move from hanging the test.
        const UINT code = pos == 0 ? SB_LINEUP : SB_LINEDOWN;
        for (int i = 0; i < 100 && dlg.GetVScrollOffset() != pos; ++i)
            dlg.SendMessage(WM_VSCROLL, MAKEWPARAM(code, 0), 0);
    }
    // Gives the control's top in client coordinates, so it falls by exactly what the page scrolls
    // and turns negative once the control has left the view at the top.
    int TopOf(int id) {
        RECT r{};
        ::GetWindowRect(::GetDlgItem(dlg.m_hWnd, id), &r);
        POINT p{r.left, r.top};
        ::ScreenToClient(dlg.m_hWnd, &p);
        return p.y;
    }
    CTestDialog dlg{kPlainDlg};
};

TEST_F(ScrollTest, ScrollBarCodesMoveByFiftyWithinTheRangeAndTheContentFollows) {
    const int limit = dlg.GetScrollLimit(SB_VERT);
    // The last position is the content height less the view height plus one: 1000 - 200 + 1 = 801.
    ASSERT_EQ(limit, 801);
    struct Case {
        int start;
        UINT code;
        int expected;
    };
    // A page step is as long as a line step here: 100 goes back to 50. Steps are cut at the ends:
    // 781 + 50 would be 831 and becomes 801, and 30 - 50 becomes 0.
    const Case cases[] = {
        {0, SB_LINEDOWN, 50},        {limit - 20, SB_PAGEDOWN, limit},
        {limit, SB_LINEDOWN, limit}, {30, SB_LINEUP, 0},
        {0, SB_PAGEUP, 0},           {100, SB_PAGEUP, 50},
        {100, SB_TOP, 100}, // codes past the thumb leave the position
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SCOPED_TRACE(c.code);
        dlg.SetScrollPos(SB_VERT, c.start);
        // Measured after the bar has been placed, so the check below covers just the movement
        // caused by the message.
        const int top = TopOf(kEdit);
        dlg.SendMessage(WM_VSCROLL, MAKEWPARAM(c.code, 0), 0);
        EXPECT_EQ(dlg.GetScrollPos(SB_VERT), c.expected);
        // The content moves against the bar: from 0 to 50 the edit's top falls by 50, and a step
        // cut at the limit moves it by the shortened distance.
        EXPECT_EQ(TopOf(kEdit), top - (c.expected - c.start));
        if (c.expected != c.start) {
            EXPECT_EQ(dlg.GetVScrollOffset(), c.expected);
        }
    }
}

TEST_F(ScrollTest, AScrollBarControlOfTheFormDoesNotScrollTheForm) {
    HWND bar = ::CreateWindowEx(0, u"SCROLLBAR", u"", WS_CHILD | WS_VISIBLE | SBS_VERT, 250, 10, 16, 100,
                                dlg.m_hWnd, reinterpret_cast<HMENU>(600), nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    const int top = TopOf(kEdit);
    // A scroll bar control passes its own handle in lParam, whereas a window's standard bar passes
    // null. That difference is how the form knows the message is not about itself.
    dlg.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(dlg.GetScrollPos(SB_VERT), 0);
    EXPECT_EQ(TopOf(kEdit), top);
}

TEST_F(ScrollTest, TheWheelStepsFortyPixelsAndStopsAtBothEnds) {
    const int limit = dlg.GetScrollLimit(SB_VERT);
    struct Case {
        int start;
        short delta;
        int expected;
    };
    // One notch of 120 moves 40 pixels, upwards for a positive delta. From 10 that is cut to 0,
    // and from 791 it is cut to 801 instead of reaching 831.
    const Case cases[] = {{10, 120, 0}, {0, 120, 0}, {0, -120, 40}, {limit - 10, -120, limit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        dlg.SetScrollPos(SB_VERT, c.start);
        // The delta sits in the high word as a signed value, hence the cast of a negative number
        // to WORD. The point is in screen coordinates and lies within the dialog, which is at the
        // screen's corner.
        dlg.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)), MAKELPARAM(50, 50));
        EXPECT_EQ(dlg.GetScrollPos(SB_VERT), c.expected);
        EXPECT_EQ(dlg.GetVScrollOffset(), c.expected);
    }
}

TEST_F(ScrollTest, AControlBelowTheViewGlidesIntoItInHalvingSteps) {
    CWnd target;
    ASSERT_NE(MakeChild(target, dlg, 400, {10, 470, 60, 500}), nullptr); // 300 pixels below the view
    std::vector<int> steps;
    int last = dlg.GetVScrollOffset();
    EXPECT_EQ(dlg.EnsureVisible(&target), 1);
    // Messages are dispatched one at a time and the offset is sampled in between, so each step of
    // the glide is recorded by itself. The loop ends when the queue is empty, and the guard covers
    // a glide that never finishes.
    for (int guard = 0; guard < 1000; ++guard) {
        if (dlg.GetVScrollOffset() != last) {
            steps.push_back(dlg.GetVScrollOffset() - last);
            last = dlg.GetVScrollOffset();
        }
        if (!platform::test::DispatchOne())
            break;
    }
    // Each step is half of what remains, rounded down but at least 1. The remaining distances run
    // 300, 150, 75, 38, 19, 10, 5, 3, 2, 1, which gives these steps. Without the minimum of 1 the
    // last pixel would not be covered.
    EXPECT_EQ(steps, (std::vector<int>{150, 75, 37, 19, 9, 5, 2, 1, 1, 1}));
    RECT r{};
    target.GetWindowRect(&r);
    // The glide stops as soon as the control's lower edge meets that of the view, and does not
    // centre it.
    EXPECT_EQ(r.bottom, 200);
    // In view: nothing to do and nothing posted.
    EXPECT_EQ(dlg.EnsureVisible(&target), 1);
    MSG m{};
    // Peeked without removal, so the check itself leaves the queue as it was.
    EXPECT_FALSE(::PeekMessage(&m, dlg.m_hWnd, WM_ENSUREVISIBLE, WM_ENSUREVISIBLE, PM_NOREMOVE));
    EXPECT_EQ(dlg.EnsureVisible(nullptr), 0);

    // A resize within the content leaves the scrolled content where it is.
    dlg.MoveWindow(0, 0, 300, 260);
    RECT after{};
    target.GetWindowRect(&after);
    EXPECT_EQ(after.top, r.top);
}

TEST_F(ScrollTest, AControlThatReportsItsFocusIsScrolledIntoView) {
    CWnd target;
    ASSERT_NE(MakeChild(target, dlg, 400, {10, 470, 60, 500}), nullptr);
    // The first parameter names the control and the second is 1 when it gained the focus, 0 when
    // it lost it.
    dlg.SendMessage(WM_CHILDFOCUS, reinterpret_cast<WPARAM>(target.m_hWnd), 1);
    platform::test::RunUntilIdle();
    // The control's bottom is at 500 and the view is 200 high, so 300 pixels bring it just into
    // view.
    EXPECT_EQ(dlg.GetVScrollOffset(), 300);
}

TEST_F(ScrollTest, ABarThatMayNotScrollLeavesTheContentWhereItIs) {
    CWnd below;
    CWnd right;
    ASSERT_NE(MakeChild(below, dlg, 400, {10, 470, 60, 500}), nullptr);
    ASSERT_NE(MakeChild(right, dlg, 401, {500, 10, 560, 30}), nullptr);
    struct Case {
        int bars;
        CWnd* target;
    };
    // The last row allows the vertical bar while the control lies to the right, so permission for
    // one direction must not be taken for the other.
    const Case cases[] = {{0, &below}, {0, &right}, {1 << SB_VERT, &right}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bars);
        dlg.scrollBars = c.bars;
        RECT before{};
        c.target->GetWindowRect(&before);
        dlg.SendMessage(WM_CHILDFOCUS, reinterpret_cast<WPARAM>(c.target->m_hWnd), 1);
        // The queue is run empty before measuring, so a step that was posted in spite of the
        // missing bar would show up.
        platform::test::RunUntilIdle();
        RECT after{};
        c.target->GetWindowRect(&after);
        EXPECT_EQ(after.left, before.left);
        EXPECT_EQ(after.top, before.top);
        EXPECT_EQ(dlg.GetVScrollOffset(), 0);
        EXPECT_EQ(dlg.GetHScrollOffset(), 0);
    }
}

// Runs the posted glide steps until the queue is empty; false when they do not end.
bool GlideEnds() {
    // A glide posts its next step from the current one. If it could not reach its goal and kept
    // posting, waiting for an empty queue would hang, so the number of dispatches is capped well
    // above what a glide here needs.
    for (int dispatched = 0; dispatched < 100; ++dispatched) {
        if (!platform::test::DispatchOne())
            return true;
    }
    return false;
}

TEST_F(ScrollTest, AGlideEndsWhereTheBarCannotGoFurther) {
    // Content taller than the view, scrolled to its limit; the controls lie below the content's end
    // or are taller than the view, and the bar cannot bring them nearer.
    CWnd below;
    CWnd tall;
    ASSERT_NE(MakeChild(below, dlg, 400, {10, 1100, 60, 1120}), nullptr);
    ASSERT_NE(MakeChild(tall, dlg, 401, {10, 500, 60, 900}), nullptr);
    const int limit = dlg.GetScrollLimit(SB_VERT);
    struct Case {
        const char* what;
        CWnd* target;
        int start;
        int offset; // where the glide leaves the bar
        int top;    // where it leaves the control's top in the view
    };
    // With the limit at 801, the control at 1100 cannot come nearer than 1100 - 801 = 299. The
    // tall one spans 500 to 900, twice the view, so its top is aligned instead: the bar ends at
    // 500, reached downwards from 0 or upwards from 801.
    const Case cases[] = {
        {"below the content, from the limit", &below, limit, limit, 1100 - limit},
        {"below the content, from the top", &below, 0, limit, 1100 - limit},
        // Taller than the view: its top-left corner comes in, from either side.
        {"taller than the view, from the top", &tall, 0, 500, 0},
        {"taller than the view, from the limit", &tall, limit, 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Scrolled by real messages, so the content moves with the bar and the start state is a
        // true one.
        ScrollTo(c.start);
        ASSERT_EQ(dlg.GetVScrollOffset(), c.start);
        EXPECT_EQ(dlg.EnsureVisible(c.target), 1);
        EXPECT_TRUE(GlideEnds());
        EXPECT_EQ(dlg.GetVScrollOffset(), c.offset);
        EXPECT_EQ(dlg.GetScrollPos(SB_VERT), c.offset);
        // The content moved as far as the bar did, no further.
        EXPECT_EQ(TopOf(400), 1100 - c.offset);
        EXPECT_EQ(TopOf(c.target->GetDlgCtrlID()), c.top);
    }
}

TEST_F(ScrollTest, TheGlideFollowsTheControlThatGainedTheFocus) {
    // Two controls further apart than the view; the focus moves from one to the other as the flat
    // edits report it: the one that lost it first, then the one that gained it.
    CWnd top;
    CWnd bottom;
    ASSERT_NE(MakeChild(top, dlg, 400, {10, 20, 60, 40}), nullptr);
    ASSERT_NE(MakeChild(bottom, dlg, 401, {10, 900, 60, 920}), nullptr);
    // Both reports come in the order in which the flat edits send them. The loss must not start a
    // glide or replace the control that gained the focus.
    auto focus = [&](CWnd& from, CWnd& to) {
        dlg.SendMessage(WM_CHILDFOCUS, reinterpret_cast<WPARAM>(from.m_hWnd), 0);
        dlg.SendMessage(WM_CHILDFOCUS, reinterpret_cast<WPARAM>(to.m_hWnd), 1);
    };
    focus(top, bottom);
    EXPECT_TRUE(GlideEnds());
    // Coming from above, the bottom edge is aligned: the control is 20 high, so its top ends at
    // 180, with the page scrolled by 920 - 200 = 720.
    EXPECT_EQ(TopOf(401), 200 - 20);
    focus(bottom, top);
    EXPECT_TRUE(GlideEnds());
    // Coming back from below, the top edge is aligned instead, which leaves the page at 20 and not
    // at 0.
    EXPECT_EQ(TopOf(400), 0);
    EXPECT_EQ(dlg.GetVScrollOffset(), 20);

    // Focus that moves on while the glide is under way: the newer control replaces the older one,
    // and one step at a time waits in the queue.
    focus(top, bottom);
    // Two messages are enough to get the glide moving but not to finish it, so the focus changes
    // in the middle.
    platform::test::DispatchOne();
    platform::test::DispatchOne();
    ASSERT_GT(dlg.GetVScrollOffset(), 0);
    focus(bottom, top);
    MSG m{};
    int waiting = 0;
    // Counting removes the steps as well. A second focus report must not have added another one,
    // or two chains of steps would run side by side.
    while (::PeekMessage(&m, dlg.m_hWnd, WM_ENSUREVISIBLE, WM_ENSUREVISIBLE, PM_REMOVE))
        ++waiting;
    EXPECT_EQ(waiting, 1);
    // The waiting step was removed by the count, so one is posted by hand to carry the glide on.
    // It names the older control and the glide still ends at the newer one, so the target the form
    // remembers decides, not the message.
    dlg.PostMessage(WM_ENSUREVISIBLE, reinterpret_cast<WPARAM>(bottom.m_hWnd), 0);
    EXPECT_TRUE(GlideEnds());
    EXPECT_EQ(TopOf(400), 0);
    EXPECT_EQ(dlg.GetVScrollOffset(), 20);

    // A lost focus alone moves nothing.
    dlg.SendMessage(WM_CHILDFOCUS, reinterpret_cast<WPARAM>(bottom.m_hWnd), 0);
    EXPECT_TRUE(GlideEnds());
    EXPECT_EQ(dlg.GetVScrollOffset(), 20);
}

TEST_F(ScrollTest, AGlideCutShortByTheWindowsEndLeavesTheNextWindowFree) {
    CWnd target;
    ASSERT_NE(MakeChild(target, dlg, 400, {10, 470, 60, 500}), nullptr);
    dlg.SendMessage(WM_CHILDFOCUS, reinterpret_cast<WPARAM>(target.m_hWnd), 1);
    // Windows discards messages posted to a window when it is destroyed, so the waiting step is
    // never handled. A note in the dialog that a step is under way would survive in the object and
    // must be cleared.
    dlg.DestroyWindow(); // its step waits in the queue and goes with the window
    platform::test::RunUntilIdle();
    ASSERT_TRUE(dlg.Create(kPlainDlg, &owner));
    // The same object gets a new window, so size and content are set again as in SetUp.
    dlg.MoveWindow(0, 0, 300, 200);
    dlg.SetClientSize(CSize(280, 1000));
    platform::test::RunUntilIdle();
    CWnd again;
    ASSERT_NE(MakeChild(again, dlg, 400, {10, 470, 60, 500}), nullptr);
    dlg.SendMessage(WM_CHILDFOCUS, reinterpret_cast<WPARAM>(again.m_hWnd), 1);
    // The end of the queue alone would prove little, as a blocked glide ends at once too. The
    // offset below shows that this one really ran.
    EXPECT_TRUE(GlideEnds());
    EXPECT_EQ(dlg.GetVScrollOffset(), 300);
}

TEST_F(ScrollTest, AControlOfAnEmbeddedPageOrAComboIsScrolledIntoViewOfTheForm) {
    CxComboList combo;
    ASSERT_TRUE(combo.Create(&dlg, CRect(10, 900, 150, 920), 300));
    // A page embedded in the form, below the view, whose control reports its focus to the page.
    CTestDialog page(kPlainDlg);
    // The form serves as co-parent and as parent window, here both given explicitly.
    ASSERT_TRUE(page.CreateInplaceWindow(dlg.GetCoWnd(), &dlg));
    page.MoveWindow(10, 600, 200, 100);
    page.ShowWindow(SW_SHOW);
    CWnd* pInner = page.GetDlgItem(kEdit);
    ASSERT_NE(pInner, nullptr);
    // The report goes to the page, which is not the one that can scroll here. It has to reach the
    // form for the form to move.
    page.SendMessage(WM_CHILDFOCUS, reinterpret_cast<WPARAM>(pInner->m_hWnd), 1);
    EXPECT_TRUE(GlideEnds());
    CRect view, inner;
    dlg.GetClientRect(&view);
    // The control is a grandchild of the form, so both rectangles are compared in screen
    // coordinates.
    dlg.ClientToScreen(&view);
    pInner->GetWindowRect(&inner);
    EXPECT_EQ(inner.bottom, view.bottom);

    // A combo whose edit part takes the focus: the whole combo comes into view.
    combo.SetFocus();
    EXPECT_TRUE(GlideEnds());
    EXPECT_EQ(::GetFocus(), combo.GetEditPart()->m_hWnd);
    // The edit part holds the focus, but the combo as a whole is brought in: 20 high, it ends with
    // its top at 180.
    EXPECT_EQ(TopOf(300), 200 - 20);
    page.DestroyWindow();
    combo.DestroyWindow();
}

// As the pointer and the wheel give it: the wheel goes to the window under the pointer.
TEST_F(ScrollTest, TheWheelScrollsThePageUnderThePointerAndStepsOnlyTheComboUnderIt) {
    CxComboList combo;
    ASSERT_TRUE(combo.Create(&dlg, CRect(150, 100, 280, 120), 300));
    combo.SetCoParent(&dlg);
    for (long i = 1; i <= 5; ++i) {
        CString s;
        s.Format(u"Группа %ld", i);
        combo.AddElement(i, s);
    }
    combo.Select(2L);
    combo.SetFocus();
    // Taking the focus may start a glide. It must be over before offsets are compared, so the
    // wheel alone accounts for the changes below.
    ASSERT_TRUE(GlideEnds());
    ASSERT_EQ(::GetFocus(), combo.GetEditPart()->m_hWnd);
    // Converted to UTF-8 so that the value can be compared with the narrow literals below.
    auto value = [&] {
        CString s;
        combo.GetWindowText(s);
        return s.ToUtf8();
    };
    // Over a label the wheel goes up to the page, which scrolls by 40 a step.
    CRect label;
    dlg.GetDlgItem(kLabel)->GetWindowRect(&label);
    platform::test::Wheel(label.CenterPoint(), -WHEEL_DELTA);
    platform::test::RunUntilIdle();
    EXPECT_EQ(dlg.GetVScrollOffset(), 40);
    // Over an empty part of the page: the page scrolls, the focused combo keeps its value.
    platform::test::Wheel(POINT{100, 60}, -WHEEL_DELTA);
    platform::test::RunUntilIdle();
    EXPECT_EQ(dlg.GetVScrollOffset(), 80);
    EXPECT_EQ(value(), "Группа 2");
    // Over the combo: it steps, the page stays.
    CRect rc;
    // Measured after the page has scrolled by 80, because the combo has moved with it and the
    // pointer must be over its present place.
    combo.GetEditPart()->GetWindowRect(&rc);
    platform::test::Wheel(rc.CenterPoint(), -WHEEL_DELTA);
    platform::test::RunUntilIdle();
    EXPECT_EQ(value(), "Группа 3");
    EXPECT_EQ(dlg.GetVScrollOffset(), 80);
    // Over a page embedded in the form, which has no bar of its own: the form scrolls.
    CTestDialog page(kPlainDlg);
    ASSERT_TRUE(page.CreateInplaceWindow(dlg.GetCoWnd(), &dlg));
    page.MoveWindow(10, 60, 120, 100);
    page.ShowWindow(SW_SHOW);
    // The point lies inside the embedded page, which covers 60 to 160 vertically. A positive delta
    // scrolls back, from 80 to 40.
    platform::test::Wheel(POINT{100, 140}, WHEEL_DELTA);
    platform::test::RunUntilIdle();
    EXPECT_EQ(dlg.GetVScrollOffset(), 40);
    page.DestroyWindow();
    combo.DestroyWindow();
}

TEST_F(ScrollTest, GrowingPastTheEndOfTheContentScrollsBackButNeverPastItsStart) {
    // With 400 pixels of content in a view of 200, two line steps reach 100 without touching the
    // limit.
    dlg.SetClientSize(CSize(280, 400));
    const int top = TopOf(kEdit);
    dlg.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    dlg.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    ASSERT_EQ(dlg.GetVScrollOffset(), 100);
    ASSERT_EQ(TopOf(kEdit), top - 100);
    // The view is now taller than the content. Aligning the content's end with the view's end
    // would need an offset of 400 - 700 = -300, which is cut to 0, so the content starts at the
    // top again.
    dlg.MoveWindow(0, 0, 300, 700);
    EXPECT_EQ(dlg.GetVScrollOffset(), 0);
    EXPECT_EQ(TopOf(kEdit), top);
}

TEST_F(DialogTest, TheWheelOverADialogWithoutBarsMovesNothing) {
    // A tabbed dialog gets the wheel its scrolling page handed on: it has no bar, so it stays.
    CTestDialog dlg(kPlainDlg);
    ASSERT_TRUE(dlg.Create(kPlainDlg, &owner));
    dlg.MoveWindow(0, 0, 300, 200);
    // The content is taller than the view, so there would be room to scroll. It is the missing
    // permission for a bar that keeps the page still.
    dlg.SetClientSize(CSize(280, 1000));
    platform::test::RunUntilIdle();
    RECT before{};
    dlg.GetDlgItem(kEdit)->GetWindowRect(&before);
    dlg.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(50, 50));
    dlg.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(50, 50));
    RECT after{};
    dlg.GetDlgItem(kEdit)->GetWindowRect(&after);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(dlg.GetVScrollOffset(), 0);
    dlg.DestroyWindow();
}

TEST_F(DialogTest, BlinkingControlsShowAndHideInStepAndKeepTheirLastState) {
    CTestDialog dlg(kPlainDlg);
    ASSERT_TRUE(dlg.Create(kPlainDlg, &owner));
    CWnd* edit = dlg.GetDlgItem(kEdit);
    CWnd* label = dlg.GetDlgItem(kLabel);
    // A control can be named by id or by window. The same one added twice must count once, or two
    // toggles in one tick would cancel each other out.
    dlg.AddBlinkCtrl(kEdit);
    dlg.AddBlinkCtrl(kEdit);
    dlg.AddBlinkCtrl(label);
    dlg.AddBlinkCtrl(999); // no such control: skipped on every tick
    // One period is one tick: the first hides the controls, the second shows them again, in the
    // same step for both.
    platform::test::AdvanceClock(kBlinkPeriod);
    EXPECT_FALSE(edit->IsWindowVisible());
    EXPECT_FALSE(label->IsWindowVisible());
    platform::test::AdvanceClock(kBlinkPeriod);
    EXPECT_TRUE(edit->IsWindowVisible());
    EXPECT_TRUE(label->IsWindowVisible());
    // This third tick leaves the controls hidden, so removing them now shows whether removal
    // changes their visibility.
    platform::test::AdvanceClock(kBlinkPeriod);
    EXPECT_EQ(dlg.RemoveBlinkCtrl(kEdit), 1); // one entry for the two additions
    EXPECT_EQ(dlg.RemoveBlinkCtrl(kEdit), 0);
    EXPECT_EQ(dlg.RemoveBlinkCtrl(label), 1);
    // The entry can be removed although no control with that id exists, because the list keeps
    // what was added and looks the control up on each tick.
    EXPECT_EQ(dlg.RemoveBlinkCtrl(999), 1);
    // With the list empty, time passing changes nothing: the controls stay hidden as the last tick
    // left them.
    platform::test::AdvanceClock(kBlinkPeriod);
    EXPECT_FALSE(edit->IsWindowVisible());
    EXPECT_FALSE(label->IsWindowVisible());
    // Blinking again starts the timer again.
    dlg.AddBlinkCtrl(kEdit);
    platform::test::AdvanceClock(kBlinkPeriod);
    // The edit was still hidden, so the first tick of the new run makes it visible.
    EXPECT_TRUE(edit->IsWindowVisible());
}

// The information bar as a later control would install it.
class CTestInfoBar : public CWnd, public CCoWnd, public IDlgInfoBar {
public:
    // The dialog creates the bar through the maker and does not hand it out, so the object leaves
    // its address in s_last for the test to find.
    CTestInfoBar() {
        InitCoWnd(this, kCoWndControl);
        s_last = this;
    }
    CWnd* GetInfoBarWnd() override { return this; }
    void SetString(LPCWSTR pszText) override { text = pszText; }
    void SetIcon(UINT nIconID) override { icon = nIconID; }
    int LoadImageW(UINT nResourceID) override {
        image = nResourceID;
        return 1;
    }
    CString text;
    UINT icon = 0;
    UINT image = 0;
    static CTestInfoBar* s_last;
};
CTestInfoBar* CTestInfoBar::s_last = nullptr;

// Has the signature SetInfoBarMaker expects, and hands a new object to the dialog that asks for
// one.
IDlgInfoBar* MakeTestInfoBar() {
    return new CTestInfoBar;
}

TEST_F(DialogTest, TheInformationBarTakesControl5117WhenItsMakerIsInstalled) {
    CTestInfoBar::s_last = nullptr;
    // The previous maker is returned and kept, because the setting is shared by the whole process
    // and must be put back for the other tests.
    InfoBarMaker before = SetInfoBarMaker(nullptr);
    {
        // Without a maker the static is an ordinary library static and the texts go nowhere.
        CxDialog dlg(kInfoDlg, &owner);
        ASSERT_TRUE(dlg.Create(kInfoDlg, &owner));
        // FromHandlePermanent finds only windows that already have a lasting object, so a result
        // shows that the dialog attached one of its own to the static.
        CWnd* plainStatic = CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, kIdInfoBar));
        ASSERT_NE(plainStatic, nullptr);
        EXPECT_TRUE(plainStatic->IsKindOf(RUNTIME_CLASS(CxStatic)));
        EXPECT_EQ(dynamic_cast<IDlgInfoBar*>(plainStatic), nullptr);
        dlg.SetInfobarString(u"ничего");
    }
    SetInfoBarMaker(&MakeTestInfoBar);
    // Set before the dialog is created, since the bar gets its background image while it is being
    // installed. The number comes back below as the bar's image.
    app->SetAppStyleObject(asoInfobarBackgroundImage, static_cast<DWORD>(4242));
    {
        // A template without the control makes no bar.
        CxDialog plain(kPlainDlg, &owner);
        ASSERT_TRUE(plain.Create(kPlainDlg, &owner));
        EXPECT_EQ(CTestInfoBar::s_last, nullptr);
        plain.SetInfobarString(u"ничего");
    }
    CxDialog dlg(kInfoDlg, &owner);
    ASSERT_TRUE(dlg.Create(kInfoDlg, &owner));
    // Restored as soon as the dialog has its bar, so a failed assertion further down cannot leave
    // the test's maker in place.
    SetInfoBarMaker(before);
    CTestInfoBar* bar = CTestInfoBar::s_last;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->m_hWnd, ::GetDlgItem(dlg.m_hWnd, kIdInfoBar));
    EXPECT_EQ(bar->GetCoParent(), static_cast<CCoWnd*>(&dlg));
    EXPECT_EQ(bar->image, 4242u);
    // The dialog passes the text on whole, line break included. Splitting it is up to the bar.
    dlg.SetInfobarStringIcon(u"Первая\nвторая", 77);
    EXPECT_EQ(bar->text, u"Первая\nвторая");
    EXPECT_EQ(bar->icon, 77u);
    dlg.SetInfobarString(u"Одна");
    EXPECT_EQ(bar->text, u"Одна");
}

TEST_F(DialogTest, TheLibraryInfoBarIsTheDefaultBarOfControl5117) {
    CxDialog dlg(kInfoDlg, &owner);
    ASSERT_TRUE(dlg.Create(kInfoDlg, &owner));
    auto* bar = dynamic_cast<CDlgInfoBar*>(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, kIdInfoBar)));
    ASSERT_NE(bar, nullptr);
    // The library's own bar takes the part before the line break as its title and the rest as its
    // details.
    dlg.SetInfobarStringIcon(u"Карточка\nданные клиента", 77);
    EXPECT_EQ(bar->GetTitle(), u"Карточка");
    EXPECT_EQ(bar->GetDetails(), u"данные клиента");
    EXPECT_EQ(bar->GetIconID(), 77u);
}

TEST_F(DialogTest, TheContextMenuCarriesTheHooksItemsAndRunsTheChosenCommand) {
    CTestDialog dlg;
    ASSERT_TRUE(dlg.Create(kFormDlg, &owner));
    cowndtest::CCoTestWnd processor;
    processor.SetCoParent(&dlg);
    processor.handles = {777};
    // The processor is registered for the menu's command, so a choice in the menu travels the same
    // way as any other command of the dialog.
    processor.RegisterCommandCtrl(777);
    // No item: no menu is shown (an unscripted menu loop would fail the test).
    dlg.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dlg.m_hWnd), MAKELPARAM(60, 60));
    EXPECT_TRUE(processor.processed.empty());

    dlg.menuItems = {777};
    // The choice is scripted first, because the menu runs its own loop inside the WM_CONTEXTMENU
    // call below.
    ScriptModal(platform::test::kModalPopupMenu, platform::test::ChooseMenuCommand(777));
    dlg.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dlg.m_hWnd), MAKELPARAM(60, 60));
    EXPECT_EQ(processor.processed, (std::vector<UINT>{777}));
}

TEST_F(DialogTest, TheBackgroundTakesTheThemeColourOrTheOneSet) {
    CTestDialog dlg(kPlainDlg);
    ASSERT_TRUE(dlg.Create(kPlainDlg, &owner));
    struct Case {
        COLORREF set;
        COLORREF expected;
    };
    // Setting 0xFFFFFFFF takes the dialog's own colour away again. As the second row it follows a
    // set colour, so it also shows that the earlier one does not linger.
    const Case cases[] = {{RGB(10, 200, 30), RGB(10, 200, 30)}, {0xFFFFFFFF, dlg.GetColor(0x40000)}};
    RECT client{};
    dlg.GetClientRect(&client);
    for (const Case& c : cases) {
        dlg.SetBgColor(c.set);
        HDC hdc = ::GetDC(dlg.m_hWnd);
        // The background is painted into the context handed over here, so the pixel can be read
        // from the same context without waiting for a paint message.
        dlg.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        // The sampled pixel is close to the lower right corner, away from the edit and the label,
        // which would cover the background.
        EXPECT_EQ(::GetPixel(hdc, client.right - 3, client.bottom - 3), c.expected);
        ::ReleaseDC(dlg.m_hWnd, hdc);
    }
}

} // namespace
