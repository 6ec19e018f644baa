#include "pelmarlib/core/CCriticalSectionX.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(CCriticalSectionXTest, TryEnterNeverWaitsAndIsReentrantOnOneThread) {
    CCriticalSectionX cs;
    ASSERT_TRUE(cs.TryEnterCriticalSection());
    EXPECT_TRUE(cs.TryEnterCriticalSection()); // the owner enters again
    BOOL bOther = TRUE;
    std::thread([&] { bOther = cs.TryEnterCriticalSection(); }).join();
    EXPECT_FALSE(bOther);
    cs.Unlock();
    cs.Unlock();
    std::thread([&] {
        bOther = cs.TryEnterCriticalSection();
        if (bOther)
            cs.Unlock();
    }).join();
    EXPECT_TRUE(bOther);
}

} // namespace
