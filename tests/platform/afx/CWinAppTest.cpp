// The application loop: OnIdle's count runs from 0 while the queue is empty and starts again after
// input, repeated mouse moves and paints do not count as input, WM_QUIT ends Run with its code, and
// modal loops send WM_KICKIDLE while idle.

#include <functional>
#include <string>
#include <vector>

#include "platform/afx/CDocument.h"
#include "platform/base/sys/Clock.h"
#include "platform/win/msg/Messages.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using afxtest::AfxTest;

// Each idle pass runs the next step of a script; the counts seen are recorded.
class CScriptedApp : public CWinApp {
public:
    std::vector<LONG> counts;
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    BOOL OnIdle(LONG lCount) override {
        counts.push_back(lCount);
        if (next < steps.size()) {
            steps[next++]();
        }
        return TRUE;
    }
};

class CWinAppTest : public AfxTest {};

TEST_F(CWinAppTest, IdleCountRestartsAfterInputOnly) {
    CScriptedApp app;
    HWND w = Top(WS_POPUP);
    app.steps = {
        [] {},
        [w] { PostMessage(w, WM_USER, 0, 0); }, // a message: the count starts again
        [] {},
        [w] { PostMessage(w, WM_MOUSEMOVE, 0, 0); }, // the first move at a point counts
        [w] { PostMessage(w, WM_MOUSEMOVE, 0, 0); }, // the same point again does not
        [w] { PostMessage(w, WM_PAINT, 0, 0); },     // nor does a paint
        [] { PostQuitMessage(7); },
    };
    EXPECT_EQ(app.Run(), 7);
    EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1, 0, 1, 0, 1, 2}));
}

// A timer's tick starts idle processing again only when it last began 100 ms ago or more: the
// program's timers tick hundreds of times a second, and each fresh start updates every window's
// commands.
TEST_F(CWinAppTest, ATimersTickRestartsTheIdleCountAtMostEvery100Ms) {
    CScriptedApp app;
    HWND w = Top(WS_POPUP);
    app.steps = {
        [w] { PostMessage(w, WM_TIMER, 1, 0); },
        [w] {
            platform::AdvanceClock(99);
            PostMessage(w, WM_TIMER, 1, 0);
        },
        [w] {
            platform::AdvanceClock(1);
            PostMessage(w, WM_TIMER, 1, 0);
        },
        [w] { PostMessage(w, WM_TIMER, 1, 0); },
        [w] { PostMessage(w, WM_USER, 0, 0); }, // any other message still does at once
        [] { PostQuitMessage(5); },
    };
    EXPECT_EQ(app.Run(), 5);
    EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1, 2, 0, 1, 0}));
}

std::vector<UINT>& Filtered() {
    static std::vector<UINT> seen;
    return seen;
}

// The application's own pre-translation; it takes the user messages.
bool AppFilter(MSG* pMsg) {
    Filtered().push_back(pMsg->message);
    return pMsg->message == WM_USER + 5;
}

TEST_F(CWinAppTest, TheLoopKeepsTheFilterTheApplicationInstalled) {
    CScriptedApp app;
    HWND w = Top(WS_POPUP);
    platform::SetPumpFilter(&AppFilter);
    Filtered().clear();
    app.steps = {
        [w] { PostMessage(w, WM_USER + 5, 0, 0); },
        [] { PostQuitMessage(3); },
    };
    EXPECT_EQ(app.Run(), 3);
    EXPECT_EQ(platform::GetPumpFilter(), &AppFilter);
    EXPECT_EQ(Filtered(), std::vector<UINT>{WM_USER + 5});
    EXPECT_TRUE(Find(WM_USER + 5).empty()); // taken by the filter, never dispatched
    platform::SetPumpFilter(nullptr);

    // Without one the loop brings the framework's back.
    CScriptedApp second;
    second.steps = {[] { PostQuitMessage(4); }};
    EXPECT_EQ(second.Run(), 4);
    EXPECT_NE(platform::GetPumpFilter(), nullptr);
}

class CMappedApp : public CWinAppEx {
public:
    CMappedApp() : CWinAppEx(TRUE) {}
    std::vector<std::string> calls;
    void OnSettings() { calls.push_back("settings"); }
    LRESULT OnThreadNote(WPARAM w, LPARAM) {
        calls.push_back("thread " + std::to_string(w));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMappedApp, CWinAppEx)
ON_COMMAND(5172, &CMappedApp::OnSettings)
ON_THREAD_MESSAGE(WM_APP + 3, &CMappedApp::OnThreadNote)
END_MESSAGE_MAP()

TEST_F(CWinAppTest, ApplicationMapTakesCommandsAndThreadMessages) {
    CMappedApp app;
    EXPECT_TRUE(app.m_bResourceSmartUpdate);
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_TRUE(app.OnCmdMsg(5172, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(app.OnCmdMsg(5175, CN_COMMAND, nullptr, nullptr));
    PostThreadMessage(GetCurrentThreadId(), WM_APP + 3, 9, 0);
    PostThreadMessage(GetCurrentThreadId(), WM_APP + 4, 9, 0); // nobody's: dropped quietly
    platform::test::RunUntilIdle();
    EXPECT_EQ(app.calls, (std::vector<std::string>{"settings", "thread 9"}));
}

TEST_F(CWinAppTest, ExitCommandClosesTheMainWindowThroughADerivedMap) {
    // The menu's "exit" is the framework's: no application maps it, and without it the item is grey.
    CMappedApp app;
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, kClass, u"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 200, 100),
                              nullptr, 0));
    app.m_pMainWnd = &main;
    const HWND hwnd = main.m_hWnd;
    EXPECT_TRUE(app.OnCmdMsg(ID_APP_EXIT, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(::IsWindow(hwnd)); // WM_CLOSE reached the window, whose default destroys it
    app.m_pMainWnd = nullptr;
}

TEST_F(CWinAppTest, DefaultIdleWantsOneMorePassThenStops) {
    CWinApp app;
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_FALSE(app.OnIdle(1));
    EXPECT_FALSE(app.OnIdle(2));
}

class CKickWnd : public CWnd {
public:
    std::vector<LPARAM> kicks;
    int endAfter = 3;
    LRESULT OnKickIdle(WPARAM w, LPARAM l) {
        EXPECT_EQ(w, MSGF_DIALOGBOX);
        kicks.push_back(l);
        if (static_cast<int>(kicks.size()) == endAfter) {
            EndModalLoop(55);
        }
        return TRUE; // more idle work wanted
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKickWnd, CWnd)
ON_MESSAGE(WM_KICKIDLE, &CKickWnd::OnKickIdle)
END_MESSAGE_MAP()

TEST_F(CWinAppTest, ModalLoopSendsKickIdleWithItsCount) {
    CWinApp app;
    HWND owner = Top(WS_POPUP);
    CKickWnd w;
    ASSERT_TRUE(w.CreateEx(0, kClass, u"modal", WS_POPUP, CRect(0, 0, 50, 50), CWnd::FromHandle(owner), 0));
    log.clear();
    EXPECT_EQ(w.RunModalLoop(0), 55);
    EXPECT_EQ(w.kicks, (std::vector<LPARAM>{0, 1, 2}));
    EXPECT_FALSE(w.ContinueModal());
    // The owner heard that the loop went idle.
    EXPECT_EQ(Find(WM_ENTERIDLE, owner).size(), 1u);
    w.DestroyWindow();
}

TEST_F(CWinAppTest, ModalLoopFlagsLeaveOutIdleMessages) {
    CWinApp app;
    HWND owner = Top(WS_POPUP);
    CKickWnd w;
    ASSERT_TRUE(w.CreateEx(0, kClass, u"modal", WS_POPUP, CRect(0, 0, 50, 50), CWnd::FromHandle(owner), 0));
    log.clear();
    // Without kicks nothing ends the loop but the script, which presses nothing: the loop ends.
    platform::test::ScriptModal(platform::test::kModalDialog, [&w](platform::test::ModalContext&) -> INT_PTR {
        w.EndModalLoop(3);
        return 0;
    });
    EXPECT_EQ(w.RunModalLoop(MLF_NOKICKIDLE | MLF_NOIDLEMSG), 3);
    EXPECT_TRUE(w.kicks.empty());
    EXPECT_TRUE(Find(WM_ENTERIDLE, owner).empty());
    w.DestroyWindow();
}

} // namespace

#include "tests/platform/base/profile/ProfileTestFolder.h"

namespace {

class CWinAppProfileTest : public ProfileTestFolder {};

TEST_F(CWinAppProfileTest, ProfileValuesGoUnderTheRegistryKeyAndTheAppName) {
    CWinApp app(u"Tandor2");
    app.SetRegistryKey(u"Pelmar");
    EXPECT_EQ(CString(app.m_pszProfileName), u"Tandor2");
    EXPECT_TRUE(app.WriteProfileInt(u"MainWindow", u"IsMaximized", 1));
    EXPECT_TRUE(app.WriteProfileString(u"State", u"LastAPPVersion", u"2.0.1"));
    BYTE bytes[] = {1, 2, 0, 255};
    EXPECT_TRUE(app.WriteProfileBinary(u"State\\Bar", u"Data", bytes, sizeof bytes));

    EXPECT_EQ(app.GetProfileInt(u"MainWindow", u"IsMaximized", 0), 1u);
    EXPECT_EQ(app.GetProfileInt(u"MainWindow", u"Missing", -3), static_cast<UINT>(-3));
    EXPECT_EQ(app.GetProfileString(u"State", u"LastAPPVersion"), u"2.0.1");
    EXPECT_EQ(app.GetProfileString(u"State", u"Missing", u"none"), u"none");
    LPBYTE data = nullptr;
    UINT n = 0;
    ASSERT_TRUE(app.GetProfileBinary(u"State\\Bar", u"Data", &data, &n));
    EXPECT_EQ(std::vector<BYTE>(data, data + n), std::vector<BYTE>(bytes, bytes + sizeof bytes));
    delete[] data;
    // Where the values are: the maker's key, the application, the section.
    platform::ProfileValue v;
    EXPECT_TRUE(platform::ReadProfileValue(platform::ProfileRoot::CurrentUser,
                                           u"Software\\Pelmar\\Tandor2\\State", u"LastAPPVersion", v));
    // A null value deletes the entry, a null entry the section.
    EXPECT_TRUE(app.WriteProfileString(u"State", u"LastAPPVersion", nullptr));
    EXPECT_EQ(app.GetProfileString(u"State", u"LastAPPVersion", u"gone"), u"gone");
    EXPECT_TRUE(app.WriteProfileString(u"MainWindow", nullptr, nullptr));
    EXPECT_EQ(app.GetProfileInt(u"MainWindow", u"IsMaximized", 0), 0u);
}

} // namespace
