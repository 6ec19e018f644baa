/*
 * Checks the Win32 global memory calls on moveable and fixed blocks: lock counting, resizing that
 * keeps the contents, and errors for handles already freed.
 */
#include "platform/win/sys/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/sys/LastError.h"

namespace {

TEST(GlobalMemoryTest, MoveableBlocksCountTheirLocks) {
    HGLOBAL h = GlobalAlloc(GHND, 16);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 16u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[15], 0); // GMEM_ZEROINIT
    EXPECT_EQ(GlobalLock(h), p);
    // Two locks are held. The first unlock leaves one and returns TRUE, the second reaches zero
    // and returns FALSE with NO_ERROR, and only the third is an error. FALSE alone therefore does
    // not mean failure.
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemoryTest, FixedBlockHandleIsItsAddress) {
    HGLOBAL h = GlobalAlloc(GPTR, 8);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalLock(h), h);
    std::memcpy(h, "1234567", 8);
    // The handle may change here, so only the returned one is used afterwards.
    HGLOBAL bigger = GlobalReAlloc(h, 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(bigger, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(bigger)), "1234567");
    EXPECT_EQ(static_cast<const char*>(GlobalLock(bigger))[4095], 0);
    EXPECT_EQ(GlobalSize(bigger), 4096u);
    EXPECT_EQ(GlobalFree(bigger), nullptr);
}

TEST(GlobalMemoryTest, StaleHandlesFailWithoutHarm) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
    HGLOBAL grown = GlobalReAlloc(h, 64, 0);
    EXPECT_EQ(grown, h); // a moveable block keeps its handle
    ASSERT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    // GlobalFree returns null on success and the handle itself on failure.
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(platform::IsGlobalBlock(h));
}

} // namespace
