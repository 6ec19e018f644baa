// The library's data exchange: binding with the set-up message, the state under a name, the date
// read with validation and its balloon, the class variant, and the edit keys of the lists.

#include "pelmarlib/core/DataExchange.h"

#include <functional>
#include <utility>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CoWndLink.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/TestDriver.h"
#include "tests/platform/afx/AfxTestFixture.h"

// A control that counts its set-up messages.
class CDataExchangeTestCtrl : public CWnd {
    DECLARE_DYNCREATE(CDataExchangeTestCtrl)
public:
    int setups = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PELMAR_SETUP_CONTROL && wParam == 0 && lParam == 0) {
            ++setups;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CDataExchangeTestCtrl, CWnd)

namespace {

using platform::test::RunUntilIdle;

class CForm : public CWnd {
public:
    std::function<void(CDataExchange*)> exchange;
    void DoDataExchange(CDataExchange* pDX) override { exchange(pDX); }
};

// Records the balloons; no window has a co-window.
class BalloonLink : public ICoWndLink {
public:
    std::vector<HWND> tipWindows;
    std::vector<CString> tips;
    CCoWnd* GetModalDialogCoWnd(CWnd*) override { return nullptr; }
    BOOL CanProcessCommand(CCoWnd*, UINT) override { return FALSE; }
    DWORD GetCoCommandState(CCoWnd*, UINT) override { return 0; }
    void SetCoParent(CCoWnd*, CCoWnd*) override {}
    CBaseClass* GetBaseClass(CCoWnd*) override { return nullptr; }
    void Activate(CCoWnd*) override {}
    void AddWindowAttachedObject(CCoWnd*, CObject*) override {}
    void ShowErrorTip(CWnd* pWnd, LPCWSTR pszText) override {
        tipWindows.push_back(pWnd->m_hWnd);
        tips.emplace_back(pszText);
    }
};

class DataExchangeTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_NE(MakePopup(form), nullptr);
        ASSERT_NE(MakeChild(plain, form, 100), nullptr);
        ASSERT_NE(MakeChild(dateItem, form, 200), nullptr);
        before = SetCoWndLink(&link);
    }
    void TearDown() override {
        SetCoWndLink(before);
        plain.DestroyWindow();
        dateItem.DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }

    CForm form;
    CWnd plain; // a window object of its own at 100
    CWnd dateItem;
    BalloonLink link;
    ICoWndLink* before = nullptr;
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
    EXPECT_EQ(control.setups, 2);
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(control.setups, 2);
    control.DestroyWindow();
}

TEST_F(DataExchangeTest, SavingADateReadsValidTextsAndRefusesImpossibleOnes) {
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
        {u"31.02.2011", false, TRUE, 1, COleDateTime::valid, 2000}, // disabled: untouched
        {u"", true, FALSE, -1, COleDateTime::invalid, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        link.tips.clear();
        link.tipWindows.clear();
        dateItem.SetWindowText(c.text);
        dateItem.EnableWindow(c.enabled);
        CxOleDateTime date(2000, 1, 1, 0, 0, 0);
        int result = -1;
        form.exchange = [&](CDataExchange* pDX) { result = DDX(pDX, 200, date, nullptr, 0); };
        EXPECT_EQ(form.UpdateData(TRUE), c.exchangeOk);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(date.GetStatus(), c.status);
        if (c.status == COleDateTime::valid) {
            EXPECT_EQ(date.GetYear(), c.year);
            EXPECT_TRUE(link.tips.empty());
        } else {
            ASSERT_EQ(link.tips.size(), 1u);
            EXPECT_EQ(link.tips[0], u"Поле содержит неверную дату");
            EXPECT_EQ(link.tipWindows[0], dateItem.m_hWnd);
        }
    }
}

TEST_F(DataExchangeTest, TheClassVariantReturnsTheItemsObjectWithoutCreatingOne) {
    int created = -1;
    CWnd* found = nullptr;
    CWnd* refused = reinterpret_cast<CWnd*>(1);
    ::CreateWindowEx(0, kClass, u"", WS_CHILD, 0, 0, 10, 10, form.m_hWnd,
                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(400)), nullptr, nullptr);
    form.exchange = [&](CDataExchange* pDX) {
        found = DDX(pDX, 100, &created, RUNTIME_CLASS(CDataExchangeTestCtrl));
        int createdBare = -1;
        // Nobody to own a new object: nothing is created.
        refused = DDX(pDX, 400, &createdBare, RUNTIME_CLASS(CDataExchangeTestCtrl));
        EXPECT_EQ(createdBare, 1);
    };
    ASSERT_TRUE(form.UpdateData(FALSE));
    EXPECT_EQ(found, &plain);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(refused, nullptr);
}

// The state part of a co-window: counts what it was asked.
class CStateRecorder : public CBaseClass {
public:
    int stored = 0;
    int restored = 0;
    int StoreState() override { return ++stored; }
    int RestoreState() override { return ++restored; }
};

// Co-windows are state recorders; the co-parents given are kept.
class StateLink : public BalloonLink {
public:
    std::vector<std::pair<CCoWnd*, CCoWnd*>> coParents;
    void SetCoParent(CCoWnd* pCoWnd, CCoWnd* pParent) override { coParents.emplace_back(pCoWnd, pParent); }
    CBaseClass* GetBaseClass(CCoWnd* pCoWnd) override { return reinterpret_cast<CStateRecorder*>(pCoWnd); }
};

TEST_F(DataExchangeTest, TheControlsCoWindowJoinsTheFormsAndKeepsItsState) {
    StateLink states;
    SetCoWndLink(&states);
    {
        CPelmarApp app;
        CStateRecorder controlCo;
        CStateRecorder formCo;
        auto* co = reinterpret_cast<CCoWnd*>(&controlCo);
        HWND hItem = ::CreateWindowEx(0, kClass, u"", WS_CHILD, 0, 0, 10, 10, form.m_hWnd,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(300)), nullptr, nullptr);
        ASSERT_NE(hItem, nullptr);
        CDataExchangeTestCtrl control;
        app.CoWndRegisterSelf(&control, co);
        app.CoWndRegisterSelf(&form, reinterpret_cast<CCoWnd*>(&formCo));
        int result = -1;
        CCoWnd* returned = nullptr;
        form.exchange = [&](CDataExchange* pDX) {
            result = DDX(pDX, 300, control, u"Columns");
            returned = DDXEx(pDX, 300, control);
        };
        ASSERT_TRUE(form.UpdateData(FALSE));
        EXPECT_EQ(result, 1);
        EXPECT_EQ(returned, co);
        EXPECT_EQ(controlCo.restored, 1);
        EXPECT_EQ(controlCo.stored, 0);
        EXPECT_EQ(CString(controlCo.GetStateVariableName()), u"Columns");
        ASSERT_FALSE(states.coParents.empty());
        EXPECT_EQ(states.coParents[0], std::make_pair(co, reinterpret_cast<CCoWnd*>(&formCo)));
        ASSERT_TRUE(form.UpdateData(TRUE));
        EXPECT_EQ(result, 0);
        EXPECT_EQ(controlCo.stored, 1);
        EXPECT_EQ(controlCo.restored, 1);
        app.CoWndUnregisterSelf(&control);
        app.CoWndUnregisterSelf(&form);
        control.DestroyWindow();
    }
    platform::ResetCrtLocale();
}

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
            platform::test::KeyDown(VK_CONTROL);
            RunUntilIdle();
        }
        EXPECT_EQ(TranslateEditKeys(c.key, &sink, c.selectMode), c.command != 0);
        if (c.ctrl) {
            platform::test::KeyUp(VK_CONTROL);
        }
        RunUntilIdle();
        EXPECT_EQ(sink.commands, c.command != 0 ? std::vector<UINT>{c.command} : std::vector<UINT>{});
    }
    EXPECT_FALSE(TranslateEditKeys(VK_DELETE, nullptr, 0));
    sink.DestroyWindow();
}

} // namespace
