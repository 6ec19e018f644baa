// A desktop's log-out sends SIGTERM: whatever loop runs, the thread's top-level windows get
// WM_ENDSESSION as at a Windows log-off, nobody is asked anything, and the run ends.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <csignal>

#include "platform/win/WinApi.h"
#include "platform/win/msg/SessionEnd.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/win/test/WinTestFixture.h"

namespace pt = platform::test;

namespace {

int g_exits = 0;

class SessionEndTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        g_exits = 0;
        platform::SetSessionEndExit([] { ++g_exits; });
        platform::EndSessionOnTerminateSignal();
    }
    void TearDown() override {
        platform::SetSessionEndExit(nullptr);
        std::signal(SIGTERM, SIG_DFL);
        WinTest::TearDown();
    }

    // Raises SIGTERM inside the next modal loop of the kind; the loop's wait sees it.
    static void TerminateDuring(const char* kind) {
        pt::ScriptModal(kind, [](pt::ModalContext&) -> INT_PTR {
            std::raise(SIGTERM);
            QCoreApplication::processEvents();
            return 0; // no answer: only the session's end closes it
        });
    }
};

TEST_F(SessionEndTest, SigtermDuringAMessageBoxEndsTheSessionOfEveryWindowAndEveryLoop) {
    HWND frame = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND other = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {600, 100, 900, 400});
    TerminateDuring(pt::kModalMessageBox);
    EXPECT_EQ(
        MessageBox(frame, u"Данные были изменены, желаете ли Вы сохранить их?", u"Tandor2", MB_YESNOCANCEL),
        0);
    EXPECT_EQ(g_exits, 1);
    for (HWND hwnd : {frame, other}) {
        const auto ends = Find(WM_ENDSESSION, hwnd);
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].wParam, static_cast<WPARAM>(TRUE));
        EXPECT_EQ(ends[0].lParam, ENDSESSION_LOGOFF);
        EXPECT_TRUE(Find(WM_QUERYENDSESSION, hwnd).empty()); // nobody may be there to answer
    }
    // The loop under the box ends as well.
    MSG msg{};
    EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // A second SIGTERM would end the process at once.
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

} // namespace
