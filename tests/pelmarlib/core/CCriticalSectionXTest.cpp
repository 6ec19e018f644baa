#include "pelmarlib/core/CCriticalSectionX.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Whether another thread enters the lock at once (it leaves it again).
BOOL EntersFromAnotherThread(CCriticalSectionX& cs) {
    BOOL bEntered = FALSE;
    std::thread([&] {
        bEntered = cs.TryEnterCriticalSection();
        if (bEntered)
            cs.Unlock();
    }).join();
    return bEntered;
}

TEST(CCriticalSectionXTest, TryEnterNeverWaitsAndIsReentrantOnOneThread) {
    CCriticalSectionX cs;
    ASSERT_TRUE(cs.TryEnterCriticalSection());
    EXPECT_TRUE(cs.TryEnterCriticalSection()); // the owner enters again
    EXPECT_FALSE(EntersFromAnotherThread(cs));
    cs.Unlock();
    cs.Unlock();
    EXPECT_TRUE(EntersFromAnotherThread(cs));
}

// Threads that meet on the lock, entering it twice each time: a lost wake-up hangs, a broken
// exclusion loses counts.
TEST(CCriticalSectionXTest, LockExcludesOtherThreadsAndWakesThem) {
    CCriticalSectionX cs;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    long nCount = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                CCriticalSectionXLock outer(cs);
                CCriticalSectionXLock inner(cs);
                const long n = nCount;
                if (i % 64 == 0)
                    std::this_thread::yield();
                nCount = n + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(nCount, long(kThreads) * kRounds);
    // Left by every thread: another one takes it at once.
    EXPECT_TRUE(EntersFromAnotherThread(cs));
}

} // namespace
