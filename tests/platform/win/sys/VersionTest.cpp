/*
 * Checks that GetVersionEx and GetVersion answer from one version record, Windows 7 with Service
 * Pack 1 by default, which SetVersionInfo replaces and ResetVersion restores. The caller must put
 * the record's size into dwOSVersionInfoSize first, since that picks the short or the extended
 * form. The replacement outlives a test, so the fixture resets it.
 */
#include "platform/win/sys/Version.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/sys/LastError.h"

namespace {

class VersionTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ResetVersion(); }
};

TEST_F(VersionTest, ReportsWindows7ServicePack1InBothRecords) {
    OSVERSIONINFO plain{};
    plain.dwOSVersionInfoSize = sizeof(plain);
    ASSERT_TRUE(GetVersionEx(&plain));
    EXPECT_EQ(plain.dwMajorVersion, 6u);
    EXPECT_EQ(plain.dwMinorVersion, 1u);
    EXPECT_EQ(plain.dwBuildNumber, 7601u);
    EXPECT_EQ(plain.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(std::u16string(plain.szCSDVersion), u"Service Pack 1");

    OSVERSIONINFOEX ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    ASSERT_TRUE(GetVersionEx(&ex));
    EXPECT_EQ(ex.dwOSVersionInfoSize, sizeof(ex));
    EXPECT_EQ(ex.wServicePackMajor, 1);
    EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

    // The build is in the high word, minor and major in the low bytes: 7601 is 0x1DB1, and 6.1 is
    // 0x0106.
    EXPECT_EQ(GetVersion(), 0x1DB10106u);
}

TEST_F(VersionTest, WrongRecordSizeFails) {
    OSVERSIONINFOEX ex{};
    // One byte over the short record matches neither form, so the call fails and leaves the fields
    // alone.
    ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFO) + 1;
    EXPECT_FALSE(GetVersionEx(&ex));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(ex.dwMajorVersion, 0u);
}

TEST_F(VersionTest, OverrideReportsAnotherVersionUntilReset) {
    OSVERSIONINFOEX xp{};
    xp.dwMajorVersion = 5;
    xp.dwMinorVersion = 1;
    xp.dwBuildNumber = 2600;
    xp.dwPlatformId = VER_PLATFORM_WIN32_NT;
    platform::SetVersionInfo(xp);
    OSVERSIONINFO v{};
    v.dwOSVersionInfoSize = sizeof(v);
    ASSERT_TRUE(GetVersionEx(&v));
    EXPECT_EQ(v.dwMajorVersion, 5u);
    // The record given to SetVersionInfo had size zero, yet the caller's own size stays.
    EXPECT_EQ(v.dwOSVersionInfoSize, sizeof(v));
    // 2600 is 0x0A28, and 5.1 gives 0x0105.
    EXPECT_EQ(GetVersion(), 0x0A280105u);

    // The Windows 9x family sets the top bit of the build word.
    OSVERSIONINFOEX me{};
    me.dwMajorVersion = 4;
    me.dwMinorVersion = 90;
    me.dwBuildNumber = 3000;
    me.dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    platform::SetVersionInfo(me);
    EXPECT_EQ(GetVersion() >> 31, 1u);

    platform::ResetVersion();
    EXPECT_EQ(GetVersion(), 0x1DB10106u);
}

} // namespace
