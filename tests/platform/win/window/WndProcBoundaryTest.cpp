/*
 * Checks that an exception thrown while a window handles a message stops at that message's own
 * boundary and becomes its result, instead of unwinding into the sender or the message loop. The
 * tests make the fixture's handlers throw, then compare the returned result with what the
 * installed handler or the failure hook recorded in the two globals.
 */
#include "platform/win/window/WndProcBoundary.h"

#include "platform/base/except/Exception.h"
#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;

namespace {

std::vector<std::string> g_reports;
std::vector<UINT> g_handled;

class WndProcBoundaryTest : public WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        // The globals outlive a test, so entries left by an earlier one would upset the exact
        // comparisons.
        g_reports.clear();
        g_handled.clear();
    }
    void TearDown() override {
        platform::SetWndProcExceptionHandler(nullptr);
        WinTest::TearDown();
    }
    static void Collect(const char* m) { g_reports.push_back(m); }
};

// The returned value becomes the result of the message that threw. The exception arrives as a
// pointer that may be null; otherwise this handler must release it with Delete.
LRESULT FrameworkHandler(const MSG& msg, CException* e, const char*) {
    g_handled.push_back(msg.message);
    if (e != nullptr) {
        e->Delete();
    }
    return 55;
}

TEST_F(WndProcBoundaryTest, AnInstalledHandlerGetsTheFrameworksExceptions) {
    platform::SetWndProcExceptionHandler(&FrameworkHandler);
    HWND w = Top(WS_POPUP);
    handlers[w] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            AfxThrowUserException();
        }
        return std::nullopt;
    };
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 55);
    PostMessage(w, WM_USER, 0, 0);
    // A posted message has no sender to receive 55, so only the second entry in g_handled shows
    // that its exception was caught.
    platform::test::RunUntilIdle(); // a dispatched message too
    EXPECT_EQ(g_handled, (std::vector<UINT>{WM_USER, WM_USER}));
}

TEST_F(WndProcBoundaryTest, TheDefaultHandlerReportsAndFailsTheMessage) {
    platform::test::SetFailureHook(&Collect);
    // WM_CREATE arrives before Top returns, when there is no handle yet to register a handler
    // under, hence the one for any window.
    anyHandler = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CREATE) {
            throw std::runtime_error("no resources");
        }
        return std::nullopt;
    };
    // An exception in WM_CREATE fails the creation, as a -1 answer would.
    EXPECT_EQ(Top(WS_POPUP), nullptr);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("no resources"), std::string::npos);
    platform::test::SetFailureHook(&Fail);
}

TEST_F(WndProcBoundaryTest, NestedSendsCatchAtTheInnermostBoundary) {
    platform::SetWndProcExceptionHandler(&FrameworkHandler);
    HWND outer = Top(WS_POPUP);
    HWND inner = Top(WS_POPUP);
    LRESULT seen = 0;
    handlers[outer] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            seen = SendMessage(inner, WM_USER + 1, 0, 0);
            return 1;
        }
        return std::nullopt;
    };
    handlers[inner] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 1) {
            AfxThrowNotSupportedException();
        }
        return std::nullopt;
    };
    EXPECT_EQ(SendMessage(outer, WM_USER, 0, 0), 1);
    EXPECT_EQ(seen, 55);
    // One entry shows the exception never reached outer: inner's send gave 55, outer's handler ran
    // on and answered 1.
    EXPECT_EQ(g_handled, (std::vector<UINT>{WM_USER + 1}));
}

} // namespace
