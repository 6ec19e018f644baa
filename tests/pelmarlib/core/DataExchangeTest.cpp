// The library's data exchange: binding with the set-up message, the state under a name, the date
// read with validation and its balloon, the class variant, and the edit keys of the lists.

#include "pelmarlib/core/DataExchange.h"

#include <functional>
#include <utility>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/TestDriver.h"
#include "tests/pelmarlib/html/ToolTipTestSupport.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

// A control that counts its set-up messages.
class CDataExchangeTestCtrl : public CWnd {
    DECLARE_DYNCREATE(CDataExchangeTestCtrl)
public:
    int setups = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Only a message with both parameters zero is counted, so a set-up sent with other
        // arguments shows up as a missing count.
        if (message == WM_PELMAR_SETUP_CONTROL && wParam == 0 && lParam == 0) {
            ++setups;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CDataExchangeTestCtrl, CWnd)

namespace {

using platform::test::RunUntilIdle;

// Hands the exchange pass to a lambda, so a test can choose its own DDX calls. The lambda must be
// set before UpdateData runs, since calling an empty std::function throws.
class CForm : public CWnd {
public:
    std::function<void(CDataExchange*)> exchange;
    void DoDataExchange(CDataExchange* pDX) override { exchange(pDX); }
};

class DataExchangeTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_NE(MakePopup(form), nullptr);
        ASSERT_NE(MakeChild(plain, form, 100), nullptr);
        ASSERT_NE(MakePopup(coForm), nullptr);
        coForm.ShowWindow(SW_SHOW);
        ASSERT_NE(MakeChild(dateItem, coForm, 200), nullptr);
    }
    // The children are destroyed before the forms that hold them, and all four windows before the
    // base fixture goes. The locale reset keeps a locale set during a test from reaching the next
    // one.
    void TearDown() override {
        plain.DestroyWindow();
        dateItem.DestroyWindow();
        form.DestroyWindow();
        coForm.DestroyWindow();
        AfxTest::TearDown();
        platform::ResetCrtLocale();
    }

    CPelmarApp app; // before the co-windows, which register with it
    CForm form;     // without a co-window
    CWnd plain;     // a window object of its own at 100
    cowndtest::CCoTestForm coForm;
    CWnd dateItem; // on the co-form, whose tooltip shows the balloons
};

TEST_F(DataExchangeTest, BindsTheControlAndSetsItUpOnlyWhenLoading) {
    // A bare item for the control object to take over.
    HWND hItem = ::CreateWindowEx(0, kClass, u"", WS_CHILD, 0, 0, 10, 10, form.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(300)), nullptr, nullptr);
    ASSERT_NE(hItem, nullptr);
    CDataExchangeTestCtrl control;
    int loaded = -1;
    int saved = -1;
    int named = -1;
    form.exchange = [&](CDataExchange* pDX) {
        // m_bSaveAndValidate is false for UpdateData(FALSE), the loading pass, and true for
        // UpdateData(TRUE). Separate result variables keep the two passes apart.
        if (pDX->m_bSaveAndValidate) {
            saved = DDX(pDX, 300, control);
        } else {
            loaded = DDX(pDX, 300, control);
            named = DDX(pDX, 300, control, u"State"); // no co-window to keep it
        }
    };
    ASSERT_TRUE(form.UpdateData(FALSE));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(named, 0);
    EXPECT_EQ(control.m_hWnd, hItem);
    // Both DDX calls of the loading pass send the set-up message, the second one although the
    // control is already bound, so one pass gives 2. The saving pass adds nothing and the count
    // stays at 2.
    EXPECT_EQ(control.setups, 2);
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(control.setups, 2);
    // The control object ends with this scope while the form lives on in the fixture, so its
    // window is destroyed here, before the object goes.
    control.DestroyWindow();
}

TEST_F(DataExchangeTest, SavingADateAsksTheDateControlAndRefusesWhatItRefuses) {
    // The loading exchange binds the library's date control to a bare item.
    ASSERT_NE(::CreateWindowEx(0, kClass, u"", WS_CHILD | WS_VISIBLE, 0, 30, 120, 20, coForm.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(600)), nullptr, nullptr),
              nullptr);
    CxOleDateTime unused;
    // The loading pass is run for its side effect, the control made for item 600. The date
    // variable only fills the argument.
    coForm.exchange = [&](CDataExchange* pDX) { DDX(pDX, 600, unused, nullptr, 0); };
    ASSERT_TRUE(coForm.UpdateData(FALSE));
    // DDX created the control, so the test has no variable for it. The permanent handle map leads
    // from the item's handle to the object, and the cast checks that it is the library's date
    // control.
    auto* control =
        dynamic_cast<CDateTimeEditCtrl*>(CWnd::FromHandlePermanent(coForm.GetDlgItem(600)->m_hWnd));
    ASSERT_NE(control, nullptr);

    // The result is 0 when a date was read, -1 when it was refused and 1 when the disabled control
    // was passed over. Only the refusal makes UpdateData fail. 31.02.2011 appears twice to show
    // this: enabled it gives -1 and an invalid date, disabled it gives 1 and the exchange
    // succeeds.
    struct Case {
        const char16_t* text;
        bool enabled;
        BOOL exchangeOk;
        int result;
        COleDateTime::DateTimeStatus status;
        int year;
    };
    const Case cases[] = {
        {u"17.05.2012", true, TRUE, 0, COleDateTime::valid, 2012},
        {u"31.02.2011", true, FALSE, -1, COleDateTime::invalid, 0},
        {u"17.05.1850", true, FALSE, -1, COleDateTime::invalid, 0}, // the control takes no date before 1900
        {u"31.02.2011", false, TRUE, 1, COleDateTime::valid, 2000}, // disabled: untouched
        {u"", true, FALSE, -1, COleDateTime::invalid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        // Leaving the field before may show its own tip on what it held; that one goes.
        plain.SetFocus();
        coForm.GetToolTip()->HideTooltip();
        control->SetWindowText(c.text);
        control->EnableWindow(c.enabled);
        // The start value is valid and its year differs from the 2012 that is read, so 2000
        // afterwards means the variable was left alone, while 2012 or an invalid status means the
        // exchange wrote to it.
        CxOleDateTime date(2000, 1, 1, 0, 0, 0);
        int result = -1;
        coForm.exchange = [&](CDataExchange* pDX) { result = DDX(pDX, 600, date, nullptr, 0); };
        EXPECT_EQ(coForm.UpdateData(TRUE), c.exchangeOk);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(date.GetStatus(), c.status);
        if (c.status == COleDateTime::valid) {
            EXPECT_EQ(date.GetYear(), c.year);
            EXPECT_FALSE(coForm.GetToolTip()->IsShown());
        } else {
            // The fades are finished first, so that the balloon's text is read in its final state.
            tooltiptest::FinishFades();
            EXPECT_EQ(coForm.GetToolTip()->GetShownText(),
                      PrepareToolTipText(u"Ошибка\nПоле содержит неверную дату", FALSE));
            // The focus was put on the plain window above, so finding it in the date control shows
            // that the refusal moved it there. IsChild also accepts a window inside the control.
            const HWND focus = ::GetFocus();
            EXPECT_TRUE(focus == control->m_hWnd || ::IsChild(control->m_hWnd, focus));
        }
    }
    // The date is the control's: a valid date in its own right, read by its picker request.
    control->EnableWindow(TRUE);
    control->SetDate(CxOleDateTime(2024, 3, 5, 0, 0, 0));
    CxOleDateTime date;
    coForm.exchange = [&](CDataExchange* pDX) { DDX(pDX, 600, date, nullptr, 0); };
    ASSERT_TRUE(coForm.UpdateData(TRUE));
    EXPECT_EQ(date, CxOleDateTime(2024, 3, 5, 0, 0, 0));
}

TEST_F(DataExchangeTest, AnItemThatIsNoDateControlHasNoDate) {
    // A date text in a plain window is no date the form can have.
    dateItem.SetWindowText(u"17.05.2012");
    // The date starts out valid, so the invalid status at the end must come from the exchange.
    CxOleDateTime date(2000, 1, 1, 0, 0, 0);
    int result = -1;
    coForm.exchange = [&](CDataExchange* pDX) { result = DDX(pDX, 200, date, nullptr, 0); };
    EXPECT_FALSE(coForm.UpdateData(TRUE));
    EXPECT_EQ(result, -1);
    EXPECT_EQ(date.GetStatus(), COleDateTime::invalid);
}

TEST_F(DataExchangeTest, WithoutAClassTheItemBecomesTheLibrarysControlForItsKind) {
    struct Case {
        const char16_t* cls;
        DWORD style;
        bool library; // a library control the form owns
    } const cases[] = {
        {u"BUTTON", BS_PUSHBUTTON, true},
        {u"BUTTON", BS_AUTOCHECKBOX, true},
        {u"EDIT", ES_AUTOHSCROLL, true},
        {u"SCROLLBAR", 0, false}, // a kind the library leaves alone
    };
    // The ids run from 701, a new one for each row. Items of earlier rows stay on the form, and a
    // shared id could make a later lookup find the wrong one.
    UINT nID = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.cls).ToUtf8() << " " << c.style);
        ++nID;
        HWND hItem =
            ::CreateWindowEx(0, c.cls, u"", WS_CHILD | WS_VISIBLE | c.style, 0, 0, 60, 20, coForm.m_hWnd,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), nullptr, nullptr);
        ASSERT_NE(hItem, nullptr);
        int created = -1;
        CWnd* made = nullptr;
        // No runtime class is passed, so the kind of object has to follow from the item's window.
        coForm.exchange = [&](CDataExchange* pDX) { made = DDX(pDX, nID, &created, nullptr); };
        ASSERT_TRUE(coForm.UpdateData(FALSE));
        EXPECT_EQ(created, 1);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->m_hWnd, hItem);
        // In the SCROLLBAR row created is still 1 and the returned object still refers to the
        // item, but it is not in the permanent handle map. Only the two BUTTON rows and the EDIT
        // row compare equal here.
        EXPECT_EQ(CWnd::FromHandlePermanent(hItem) == made, c.library);
        if (c.library) {
            EXPECT_TRUE(dynamic_cast<CFlatEdit*>(made) != nullptr ||
                        dynamic_cast<CxButton*>(made) != nullptr);
            CCoWnd* co = CoWndOf(made);
            ASSERT_NE(co, nullptr);
            // The test makes no call to join the two co-windows, so this parent link was set up by
            // the exchange.
            EXPECT_EQ(co->GetCoParent(), static_cast<CCoWnd*>(&coForm));
            // Asked again, the same object, nothing made.
            CWnd* again = nullptr;
            coForm.exchange = [&](CDataExchange* pDX) { again = DDX(pDX, nID, &created, nullptr); };
            ASSERT_TRUE(coForm.UpdateData(FALSE));
            EXPECT_EQ(again, made);
            // The variable still held 1 from the first pass, so 0 shows that DDX writes it even
            // when it makes nothing.
            EXPECT_EQ(created, 0);
        }
    }
}

TEST_F(DataExchangeTest, TheClassVariantReturnsTheItemsObjectWithoutCreatingOne) {
    int created = -1;
    CWnd* found = nullptr;
    // A non-null marker that is not dereferenced. The null expected at the end can then only come
    // from DDX, not from a lambda that did not run.
    CWnd* refused = reinterpret_cast<CWnd*>(1);
    ::CreateWindowEx(0, kClass, u"", WS_CHILD, 0, 0, 10, 10, form.m_hWnd,
                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(400)), nullptr, nullptr);
    form.exchange = [&](CDataExchange* pDX) {
        // Item 100 already has an object, which is a simple CWnd and not of the class asked for.
        // It is returned as it is, and created becomes 0.
        found = DDX(pDX, 100, &created, RUNTIME_CLASS(CDataExchangeTestCtrl));
        int createdBare = -1;
        // Nobody to own a new object: nothing is created.
        refused = DDX(pDX, 400, &createdBare, RUNTIME_CLASS(CDataExchangeTestCtrl));
        // The flag is 1 here although the returned pointer is null, so a caller has to test the
        // pointer and not the flag before using the object.
        EXPECT_EQ(createdBare, 1);
    };
    ASSERT_TRUE(form.UpdateData(FALSE));
    EXPECT_EQ(found, &plain);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(refused, nullptr);
}

// A control with a co-window whose state part counts what it was asked.
class CStateCtrl : public CDataExchangeTestCtrl, public CCoWnd {
public:
    // Ties the co-window part to the window part of the same object, before an exchange binds the
    // control.
    CStateCtrl() { InitCoWnd(this, kCoWndEditControl | kCoWndControl); }
    int stored = 0;
    int restored = 0;
    int StoreState() override { return ++stored; }
    int RestoreState() override { return ++restored; }
};

TEST_F(DataExchangeTest, TheControlsCoWindowJoinsTheFormsAndKeepsItsState) {
    HWND hItem = ::CreateWindowEx(0, kClass, u"", WS_CHILD, 0, 0, 10, 10, coForm.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(300)), nullptr, nullptr);
    ASSERT_NE(hItem, nullptr);
    CStateCtrl control;
    int result = -1;
    CCoWnd* returned = nullptr;
    coForm.exchange = [&](CDataExchange* pDX) {
        // The named DDX binds the item and gives the control its state name. DDXEx then meets a
        // control that is already bound and returns its co-window.
        result = DDX(pDX, 300, control, u"Columns");
        returned = DDXEx(pDX, 300, control);
    };
    ASSERT_TRUE(coForm.UpdateData(FALSE));
    EXPECT_EQ(result, 1);
    // The control has two base classes at different addresses, so the cast selects the CCoWnd part
    // for the comparison.
    EXPECT_EQ(returned, static_cast<CCoWnd*>(&control));
    EXPECT_EQ(control.GetCoParent(), static_cast<CCoWnd*>(&coForm));
    // Both exchange calls run in the pass, yet the state is restored once. Saving works the same
    // way: stored becomes 1 and restored stays 1.
    EXPECT_EQ(control.restored, 1);
    EXPECT_EQ(control.stored, 0);
    EXPECT_EQ(CString(control.GetStateVariableName()), u"Columns");
    ASSERT_TRUE(coForm.UpdateData(TRUE));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(control.stored, 1);
    EXPECT_EQ(control.restored, 1);
    control.DestroyWindow();
}

int g_madeDateControls = 0;

// Takes the place of the date control factory for one test. The counter shows that the exchange
// came through here, and the new heap object is handed over to the caller.
CWnd* MakeDateControl(UINT) {
    ++g_madeDateControls;
    return new CDataExchangeTestCtrl;
}

TEST_F(DataExchangeTest, ControlsMadeByTheExchangeBelongToTheFormsCoWindow) {
    ::CreateWindowEx(0, kClass, u"", WS_CHILD, 0, 0, 10, 10, coForm.m_hWnd,
                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(400)), nullptr, nullptr);
    HWND hDate = ::CreateWindowEx(0, kClass, u"", WS_CHILD, 0, 0, 10, 10, coForm.m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(500)), nullptr, nullptr);
    // The factory setting outlives this test, so the previous one is kept and put back after the
    // exchange.
    DateEditFactory before = SetDateEditFactory(&MakeDateControl);
    g_madeDateControls = 0;
    int created = -1;
    CWnd* made = nullptr;
    CxOleDateTime date;
    coForm.exchange = [&](CDataExchange* pDX) {
        made = DDX(pDX, 400, &created, RUNTIME_CLASS(CDataExchangeTestCtrl));
        DDX(pDX, 500, date, nullptr, 0);
    };
    ASSERT_TRUE(coForm.UpdateData(FALSE));
    SetDateEditFactory(before);
    EXPECT_EQ(created, 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(coForm.GetDlgItem(400)->m_hWnd), made);
    EXPECT_EQ(g_madeDateControls, 1);
    // Both are the form's: the class variant's first, then the date control bound to its item.
    EXPECT_EQ(coForm.FindWindowAttachedObject(RUNTIME_CLASS(CDataExchangeTestCtrl), 1), made);
    CWnd* dateControl = CWnd::FromHandlePermanent(hDate);
    ASSERT_NE(dateControl, nullptr);
    EXPECT_NE(dateControl, made);
    // Once removed from the form's objects, the control can no longer be reached through its
    // handle. The pointer must not be used after this call.
    coForm.RemoveWindowAttachedObject(dateControl);
    EXPECT_EQ(CWnd::FromHandlePermanent(hDate), nullptr);
}

// Records the low word of wParam, which holds the command id, and returns TRUE to mark the command
// as handled.
class CCommandSink : public CWnd {
public:
    std::vector<UINT> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

TEST_F(DataExchangeTest, EditKeysPostTheirCommands) {
    struct Case {
        UINT key;
        bool ctrl;
        int selectMode;
        UINT command; // 0: not an edit key
    };
    // Return depends on the mode: 5615 in mode 0 and 5619 in mode 1. Insert gives 5616 in both
    // modes but 5592 with Ctrl, while Ctrl leaves Return in mode 0 at 5615.
    const Case cases[] = {
        {VK_RETURN, false, 0, 5615}, {VK_RETURN, false, 1, 5619}, {VK_RETURN, true, 0, 5615},
        {VK_INSERT, false, 0, 5616}, {VK_INSERT, true, 0, 5592},  {VK_INSERT, false, 1, 5616},
        {VK_DELETE, false, 0, 5617}, {VK_ESCAPE, false, 0, 0},    {'A', false, 1, 0},
    };
    CCommandSink sink;
    ASSERT_NE(MakePopup(sink), nullptr);
    sink.ShowWindow(SW_SHOW);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " ctrl " << c.ctrl << " select " << c.selectMode);
        sink.commands.clear();
        if (c.ctrl) {
            // Ctrl is not an argument of TranslateEditKeys, so it has to be down on the simulated
            // keyboard, with the press already pumped, before the call. It is released afterwards
            // so that the next row starts without it.
            platform::test::KeyDown(VK_CONTROL);
            RunUntilIdle();
        }
        EXPECT_EQ(TranslateEditKeys(c.key, &sink, c.selectMode), c.command != 0);
        if (c.ctrl) {
            platform::test::KeyUp(VK_CONTROL);
        }
        // The command is posted, so it reaches the sink only when the queue is pumped. Comparing
        // the whole vector also catches a command that arrives twice.
        RunUntilIdle();
        EXPECT_EQ(sink.commands, c.command != 0 ? std::vector<UINT>{c.command} : std::vector<UINT>{});
    }
    // Delete is an edit key in the table above, so the refusal here comes from the null target.
    EXPECT_FALSE(TranslateEditKeys(VK_DELETE, nullptr, 0));
    sink.DestroyWindow();
}

} // namespace
