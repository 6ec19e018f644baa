/*
 * Checks the storage of an application's settings as numbers, texts and binary blocks in named
 * sections. Values go in through AppProfile and are read back through it. Where the location
 * matters, the underlying store is also asked directly, so that a consistent mistake in both
 * directions would show. The registry key and the profile name together decide where sections
 * live, and must be set before the first access.
 */
#include "platform/base/profile/AppProfile.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/platform/base/profile/ProfileTestFolder.h"

using platform::AppProfile;
using platform::ProfileRoot;
using platform::ProfileValue;

namespace {

class AppProfileTest : public ProfileTestFolder {
protected:
    // The base fixture goes first, then the two names are set that place the sections under
    // Software, the registry key and the profile name.
    void SetUp() override {
        ProfileTestFolder::SetUp();
        app.SetRegistryKey(u"Maker");
        app.SetProfileName(u"Tandor2");
    }
    AppProfile app;
};

TEST_F(AppProfileTest, SectionsLiveBelowTheMakerAndTheApplication) {
    ASSERT_TRUE(app.WriteProfileInt(u"Settings\\Page", u"Width", 640));
    ASSERT_TRUE(app.WriteProfileString(u"Settings", u"Title", u"Окно"));

    ProfileValue v;
    DWORD n = 0;
    // Reads the value past AppProfile at its full path, which proves the place and not only that
    // writing and reading agree.
    ASSERT_TRUE(platform::ReadProfileValue(ProfileRoot::CurrentUser,
                                           u"Software\\Maker\\Tandor2\\Settings\\Page", u"Width", v));
    EXPECT_TRUE(v.GetNumber(n));
    EXPECT_EQ(n, 640u);
    // Section and entry names are found whatever their case.
    EXPECT_EQ(app.GetProfileInt(u"settings\\PAGE", u"width", 0), 640u);
    EXPECT_EQ(app.GetProfileString(u"SETTINGS", u"title"), CString(u"Окно"));

    // Another application of the same maker does not see them.
    AppProfile other;
    other.SetRegistryKey(u"Maker");
    other.SetProfileName(u"dbinstall");
    // The getter returns an unsigned number, so a default of -1 comes back as the largest UINT.
    EXPECT_EQ(other.GetProfileInt(u"Settings\\Page", u"Width", -1), static_cast<UINT>(-1));
}

TEST_F(AppProfileTest, DefaultsForMissingOrOtherTypes) {
    ASSERT_TRUE(app.WriteProfileString(u"S", u"text", u"12"));
    ASSERT_TRUE(app.WriteProfileInt(u"S", u"number", -5));
    EXPECT_EQ(app.GetProfileInt(u"S", u"text", 3), 3u); // a text is not a number
    // Types are not converted in either direction: a number asked for as a text gives the default
    // too.
    EXPECT_EQ(app.GetProfileString(u"S", u"number", u"d"), CString(u"d"));
    // The negative number keeps its bits: -5 comes back as 4294967291.
    EXPECT_EQ(app.GetProfileInt(u"S", u"number", 0), static_cast<UINT>(-5));
    EXPECT_EQ(app.GetProfileString(u"S", u"missing"), CString());
    EXPECT_EQ(app.GetProfileString(u"Missing", u"x", u"dflt"), CString(u"dflt"));
    // A null section is not an error for the reader, which simply hands back the default.
    EXPECT_EQ(app.GetProfileInt(nullptr, u"x", 9), 9u);
    // The empty section is the application's own key; it cannot be deleted as a section.
    EXPECT_TRUE(app.WriteProfileInt(u"", u"x", 1));
    EXPECT_EQ(app.GetProfileInt(u"", u"x", 0), 1u);
    EXPECT_EQ(app.GetProfileInt(u"S", u"x", 0), 0u);
    EXPECT_FALSE(app.WriteProfileString(u"", nullptr, nullptr));
    EXPECT_EQ(app.GetProfileString(u"S", u"text"), CString(u"12"));
    EXPECT_EQ(app.GetProfileInt(u"", u"x", 0), 1u);
}

TEST_F(AppProfileTest, NullEntryDeletesTheSectionNullValueTheEntry) {
    ASSERT_TRUE(app.WriteProfileString(u"Gone", u"a", u"1"));
    ASSERT_TRUE(app.WriteProfileString(u"Gone\\Inner", u"b", u"2"));
    ASSERT_TRUE(app.WriteProfileString(u"Kept", u"a", u"1"));
    ASSERT_TRUE(app.WriteProfileString(u"Kept", u"b", u"2"));

    // A null value removes this one entry, here named in another case, and its neighbour b must
    // stay.
    EXPECT_TRUE(app.WriteProfileString(u"Kept", u"A", nullptr));
    EXPECT_EQ(app.GetProfileString(u"Kept", u"a", u"none"), CString(u"none"));
    EXPECT_EQ(app.GetProfileString(u"Kept", u"b"), CString(u"2"));

    EXPECT_TRUE(app.WriteProfileString(u"GONE", nullptr, nullptr));
    EXPECT_EQ(app.GetProfileString(u"Gone", u"a", u"none"), CString(u"none"));
    // Deleting a section takes the sections nested in it along.
    EXPECT_EQ(app.GetProfileString(u"Gone\\Inner", u"b", u"none"), CString(u"none"));
    // Missing values alone would not show that the key is gone, so the key itself is looked for.
    EXPECT_FALSE(platform::ProfileKeyExists(ProfileRoot::CurrentUser, u"Software\\Maker\\Tandor2\\Gone"));
    // Deleting what is not there is no failure.
    EXPECT_TRUE(app.WriteProfileString(u"Gone", nullptr, nullptr));
    EXPECT_TRUE(app.WriteProfileString(u"Kept", u"never", nullptr));
}

TEST_F(AppProfileTest, BinaryValues) {
    // The zero in the middle would cut the block short if it were handled as text, and 0xFF checks
    // a byte with its top bit set.
    BYTE bytes[] = {1, 0, 2, 0xFF};
    ASSERT_TRUE(app.WriteProfileBinary(u"B", u"blob", bytes, sizeof bytes));
    ASSERT_TRUE(app.WriteProfileBinary(u"B", u"empty", nullptr, 0));

    LPBYTE data = nullptr;
    UINT size = 0;
    ASSERT_TRUE(app.GetProfileBinary(u"B", u"blob", &data, &size));
    // The block is allocated for the caller, who must release it as an array. The owner takes it
    // at once, so that data can be reused for the next call.
    std::unique_ptr<BYTE[]> owned(data);
    ASSERT_EQ(size, sizeof bytes);
    EXPECT_EQ(std::vector<BYTE>(data, data + size), std::vector<BYTE>(bytes, bytes + sizeof bytes));

    ASSERT_TRUE(app.GetProfileBinary(u"B", u"empty", &data, &size));
    std::unique_ptr<BYTE[]> ownedEmpty(data);
    // An empty value that exists still yields a block to release, and so differs from a missing
    // one, which yields null.
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);

    // Both outputs start with values that are neither null nor zero, so the checks below prove
    // that a failed call resets them.
    data = reinterpret_cast<LPBYTE>(&size);
    size = 7;
    EXPECT_FALSE(app.GetProfileBinary(u"B", u"missing", &data, &size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    ASSERT_TRUE(app.WriteProfileString(u"B", u"text", u"x"));
    // A text entry is not handed out as binary, even though it exists.
    EXPECT_FALSE(app.GetProfileBinary(u"B", u"text", &data, &size));
}

TEST_F(AppProfileTest, WithoutARegistryKeyTheInitialisationFileStandsIn) {
    // No registry key is set here, so the profile name itself becomes the top of the path under
    // the IniFiles root.
    AppProfile plain;
    plain.SetProfileName(u"Tool");
    ASSERT_TRUE(plain.WriteProfileInt(u"S", u"n", 4));
    EXPECT_EQ(plain.GetProfileInt(u"S", u"n", 0), 4u);
    EXPECT_TRUE(platform::ProfileKeyExists(ProfileRoot::IniFiles, u"Tool\\S"));
    // Nothing may have been written under the user's root as well, not even its outermost key.
    EXPECT_FALSE(platform::ProfileKeyExists(ProfileRoot::CurrentUser, u"Software"));
}

} // namespace
