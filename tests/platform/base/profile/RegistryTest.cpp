/*
 * Checks the Win32 registry calls on top of the profile store. Keys and values are created with
 * the platform functions, then opened and queried through registry handles, which shows that both
 * sides see the same data. The tests follow the size and type protocol of RegQueryValueEx, opening
 * below an opened key, and the error codes for missing names and closed handles.
 */
#include "platform/base/profile/Registry.h"

#include <gtest/gtest.h>

#include "platform/base/sys/LastError.h"
#include "tests/platform/base/profile/ProfileTestFolder.h"

using platform::ProfileRoot;
using platform::ProfileValue;

namespace {

class Registry : public ProfileTestFolder {};

TEST_F(Registry, ReadsTheDefaultValueOfAKey) {
    // The empty name stores the default value, which RegQueryValueEx reaches below with either a
    // null or an empty name.
    ASSERT_TRUE(
        platform::WriteProfileValue(ProfileRoot::ClassesRoot, u".htm", u"", ProfileValue::Text(u"htmlfile")));
    ASSERT_TRUE(platform::WriteProfileValue(ProfileRoot::ClassesRoot, u"htmlfile\\shell\\open\\command", u"",
                                            ProfileValue::Text(u"\"browser\" \"%1\"")));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u".HTM", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    ASSERT_EQ(RegQueryValueEx(key, nullptr, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 18u); // eight characters and the terminator

    char16_t text[16] = {};
    // Eight bytes cannot hold the 18 that are needed. The call then puts the needed size into the
    // same variable, so it has to be set again before the next attempt.
    size = 8;
    EXPECT_EQ(RegQueryValueEx(key, u"", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 18u);
    size = sizeof text;
    ASSERT_EQ(RegQueryValueEx(key, u"", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"htmlfile");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // A sub-key of an opened key.
    HKEY type_key = nullptr, command = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u"htmlfile", 0, KEY_READ, &type_key), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyEx(type_key, u"shell\\open\\command", 0, KEY_READ, &command), ERROR_SUCCESS);
    // The last query left 18 here, too little for this value: 14 characters and the terminator
    // take 30 bytes, and the buffer has 32.
    size = sizeof text;
    ASSERT_EQ(RegQueryValueEx(command, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"\"browser\" \"%1\"");
    EXPECT_NE(type_key, command);
    RegCloseKey(command);
    RegCloseKey(type_key);
}

TEST_F(Registry, Failures) {
    // Starting from a non-null handle shows that a failed open sets it to null.
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u".htm", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, u".htm", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);

    // The key exists but has no values, so the error below is about the value and not about the
    // key.
    ASSERT_TRUE(platform::CreateProfileKey(ProfileRoot::CurrentUser, u"Empty"));
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Empty", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key, u"none", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle stays closed; its number is not given out again.
    EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    HKEY again = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Empty", 0, KEY_READ, &again), ERROR_SUCCESS);
    EXPECT_NE(again, key);
    RegCloseKey(again);
}

} // namespace
