#include "platform/base/sys/ThreadId.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include <unistd.h>

TEST(ThreadId, StableWithinAThreadAndNeverReused) {
    const DWORD mine = GetCurrentThreadId();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(GetCurrentThreadId(), mine);
    std::set<DWORD> seen{mine};
    // Threads run one after another, so a reused id would show up here.
    for (int i = 0; i < 5; ++i) {
        DWORD id = 0;
        std::thread([&] { id = GetCurrentThreadId(); }).join();
        EXPECT_TRUE(seen.insert(id).second) << id;
    }
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
}
