// The worker's lifecycle: start gate, requests, stopping with and without the wait window, the owner
// destroyed while its worker waits. Run once under ThreadSanitizer (the "tsan" preset).

#include "pelmarlib/core/CxThreadObj.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/InfoWindow.h"
#include "pelmarlib/resources/LibraryDialogs.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/res/ResourceRegistry.h"
#include "tests/platform/win/test/WinTestFixture.h"

namespace {

constexpr UINT WM_JOBDONE = WM_APP + 1;
constexpr UINT WM_STILLWORKING = WM_APP + 2;

// What the test shares with its workers; the workers only post to the window.
struct Shared {
    std::atomic<HWND> target{nullptr};
    std::atomic<int> live{0};
    std::atomic<bool> release{false};
    std::atomic<bool> posted{false};
    std::vector<int> jobs; // guarded by the owner's lock
};
Shared g_shared;

} // namespace

class ThreadTestWorker : public CxWinThread {
    DECLARE_DYNCREATE(ThreadTestWorker)
public:
    ThreadTestWorker() { ++g_shared.live; }
    ~ThreadTestWorker() override { --g_shared.live; }

    BOOL InitInstance() override {
        while (!IsTerminating()) {
            WaitEvent();
            if (IsTerminating()) {
                break;
            }
            Lock();
            std::vector<int> jobs;
            jobs.swap(g_shared.jobs);
            Unlock();
            for (int job : jobs) {
                PostMessage(g_shared.target.load(), WM_JOBDONE, static_cast<WPARAM>(job), 0);
            }
        }
        return FALSE;
    }
};
IMPLEMENT_DYNCREATE(ThreadTestWorker, CxWinThread)

// Stops only once the test lets it go; asks the user-interface thread to look meanwhile.
class SlowStopWorker : public CxWinThread {
    DECLARE_DYNCREATE(SlowStopWorker)
public:
    SlowStopWorker() { ++g_shared.live; }
    ~SlowStopWorker() override { --g_shared.live; }

    BOOL InitInstance() override {
        while (!IsTerminating()) {
            WaitEvent();
        }
        while (!g_shared.release.load()) {
            if (!g_shared.posted.exchange(true)) {
                PostMessage(g_shared.target.load(), WM_STILLWORKING, 0, 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return FALSE;
    }
};
IMPLEMENT_DYNCREATE(SlowStopWorker, CxWinThread)

namespace {

// The library's wait window as a window of the logging class, so the test sees it made and destroyed.
const DLGTEMPLATE kLoggedWait{WS_POPUP, 0, 0, 0, 240, 22, u"wait", nullptr, 8, nullptr, 0, u"WinTestLog"};
const platform::DialogRegistration s_wait(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                          IDD_THREADTERM, kLoggedWait);

class CxThreadObjTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        m_app = std::make_unique<CPelmarApp>();
        m_window = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        SetAppMainWindow(m_window);
        g_shared.target = m_window;
        g_shared.release = false;
        g_shared.posted = false;
        g_shared.jobs.clear();
    }
    void TearDown() override {
        SetAppMainWindow(nullptr);
        m_app.reset();
        platform::ResetCrtLocale();
        WinTest::TearDown();
    }

    // Pumps until the condition holds (the worker runs on the system's clock).
    template <class F> bool PumpUntil(F done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            platform::test::RunUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    void Request(CxThreadObj& owner, int job) {
        owner.Lock();
        g_shared.jobs.push_back(job);
        owner.Unlock();
        owner.ResumeThread();
    }

    std::vector<int> Done() const {
        std::vector<int> out;
        for (const auto& l : Find(WM_JOBDONE, m_window)) {
            out.push_back(static_cast<int>(l.wParam));
        }
        return out;
    }

    // Windows of the logging class made by the owner (the wait window).
    size_t WaitWindowsMade() const {
        size_t n = 0;
        for (const auto& l : Find(WM_CREATE)) {
            n += l.hwnd != m_window ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<CPelmarApp> m_app;
    HWND m_window = nullptr;
};

TEST_F(CxThreadObjTest, StopWithoutWorkerReturnsAtOnce) {
    CxThreadObj owner;
    owner.TerminateThread();
    owner.ResumeThread();
    EXPECT_TRUE(owner.IsFinished());
    EXPECT_EQ(WaitWindowsMade(), 0u);
}

TEST_F(CxThreadObjTest, StartRefusesClassesThatMakeNoWorker) {
    CxThreadObj owner;
    EXPECT_FALSE(owner.CreateThread(nullptr));
    EXPECT_FALSE(owner.CreateThread(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(owner.CreateThread(RUNTIME_CLASS(CxWinThread))); // abstract base: no creation
    EXPECT_TRUE(owner.IsFinished());
    owner.TerminateThread();
}

TEST_F(CxThreadObjTest, QuickWorkerServesRequestsAndStopsWithoutWaitWindow) {
    CxThreadObj owner;
    ASSERT_TRUE(owner.CreateThread(RUNTIME_CLASS(ThreadTestWorker)));
    EXPECT_FALSE(owner.IsFinished());
    EXPECT_EQ(m_app->GetBgThreadCount(), 1);
    owner.ResumeThread(); // opens the gate: no request yet
    Request(owner, 1);
    ASSERT_TRUE(PumpUntil([&] { return Done().size() == 1; }));
    // Requests made in a row, the worker possibly busy: none is lost.
    Request(owner, 2);
    Request(owner, 3);
    Request(owner, 4);
    ASSERT_TRUE(PumpUntil([&] { return Done().size() == 4; }));
    EXPECT_EQ(Done(), (std::vector<int>{1, 2, 3, 4}));

    log.clear();
    owner.TerminateThread();
    EXPECT_TRUE(owner.IsFinished());
    EXPECT_EQ(g_shared.live.load(), 0);
    EXPECT_EQ(m_app->GetBgThreadCount(), 0);
    EXPECT_EQ(WaitWindowsMade(), 0u);
}

TEST_F(CxThreadObjTest, RequestMadeWhileSuspendedIsServedAfterStart) {
    CxThreadObj owner;
    ASSERT_TRUE(owner.CreateThread(RUNTIME_CLASS(ThreadTestWorker)));
    owner.Lock();
    g_shared.jobs.push_back(7);
    owner.Unlock();
    owner.ResumeThread(); // the gate
    EXPECT_TRUE(Done().empty());
    owner.ResumeThread(); // the request
    ASSERT_TRUE(PumpUntil([&] { return Done().size() == 1; }));
    EXPECT_EQ(Done()[0], 7);
}

TEST_F(CxThreadObjTest, WorkerNeverResumedStillStops) {
    CxThreadObj owner;
    ASSERT_TRUE(owner.CreateThread(RUNTIME_CLASS(ThreadTestWorker)));
    owner.TerminateThread();
    EXPECT_TRUE(owner.IsFinished());
    EXPECT_EQ(g_shared.live.load(), 0);
}

TEST_F(CxThreadObjTest, SlowWorkerShowsWaitWindowUntilItEnds) {
    CxThreadObj owner;
    ASSERT_TRUE(owner.CreateThread(RUNTIME_CLASS(SlowStopWorker)));
    owner.ResumeThread();
    HWND seen = nullptr;
    HWND seenOwner = nullptr;
    // The worker's messages are dispatched by the stopping owner's pump, once its window is shown.
    handlers[m_window] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_STILLWORKING) {
            return std::nullopt;
        }
        seen = FindWindow(kClass, u"wait");
        seenOwner = GetWindow(seen, GW_OWNER);
        if (seen != nullptr && IsWindowVisible(seen)) {
            g_shared.release = true;
        } else {
            g_shared.posted = false;
        }
        return 0;
    };
    log.clear();
    owner.TerminateThread();
    EXPECT_TRUE(owner.IsFinished());
    EXPECT_EQ(g_shared.live.load(), 0);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seenOwner, m_window);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(WaitWindowsMade(), 1u);
}

TEST_F(CxThreadObjTest, OwnerDestroyedWhileWorkerWaitsStopsIt) {
    auto owner = std::make_unique<CxThreadObj>();
    ASSERT_TRUE(owner->CreateThread(RUNTIME_CLASS(ThreadTestWorker)));
    owner->ResumeThread();
    Request(*owner, 5);
    ASSERT_TRUE(PumpUntil([&] { return Done().size() == 1; }));
    owner.reset();
    EXPECT_EQ(g_shared.live.load(), 0);
    EXPECT_EQ(m_app->GetBgThreadCount(), 0);
}

TEST_F(CxThreadObjTest, OwnerStartsAgainAfterStopping) {
    CxThreadObj owner;
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(owner.CreateThread(RUNTIME_CLASS(ThreadTestWorker)));
        owner.ResumeThread();
        Request(owner, round);
        ASSERT_TRUE(PumpUntil([&] { return Done().size() == static_cast<size_t>(round + 1); }));
        owner.TerminateThread();
        EXPECT_EQ(g_shared.live.load(), 0);
    }
    // A second start while a worker runs stops the first one.
    ASSERT_TRUE(owner.CreateThread(RUNTIME_CLASS(ThreadTestWorker)));
    owner.ResumeThread();
    ASSERT_TRUE(owner.CreateThread(RUNTIME_CLASS(ThreadTestWorker)));
    EXPECT_EQ(g_shared.live.load(), 1);
    owner.TerminateThread();
    EXPECT_EQ(g_shared.live.load(), 0);
}

} // namespace
