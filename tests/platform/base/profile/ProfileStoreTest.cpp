/*
 * Exercises the profile store as a tree of keys with typed values, kept as files under one folder.
 * Each test gets its own folder from ProfileTestFolder, writes through the public functions and
 * reads back through them, or through the fixture's helpers, which turn reads and listings into
 * directly comparable results. Two tests also look at the files themselves, and the last has two
 * processes write the same key. Error codes are read straight after the failing call, because a
 * later call may replace them.
 */
#include "platform/base/profile/ProfileStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/sys/LastError.h"
#include "tests/platform/base/profile/ProfileTestFolder.h"

using platform::ProfileRoot;
using platform::ProfileValue;

namespace {

constexpr ProfileRoot kUser = ProfileRoot::CurrentUser;

class ProfileStore : public ProfileTestFolder {
protected:
    std::u16string Text(std::u16string_view path, std::u16string_view name) {
        ProfileValue v;
        std::u16string text;
        if (!platform::ReadProfileValue(kUser, path, name, v) || !v.GetText(text))
            return u"<none>";
        return text;
    }
    // A failed listing is recorded as a test failure but does not stop the test. Callers compare
    // the order of the names as well as the names.
    std::vector<std::u16string> SubKeys(std::u16string_view path) {
        std::vector<std::u16string> names;
        EXPECT_TRUE(platform::ListProfileSubKeys(kUser, path, names));
        return names;
    }
    std::vector<std::u16string> Values(std::u16string_view path) {
        std::vector<std::u16string> names;
        EXPECT_TRUE(platform::ListProfileValues(kUser, path, names));
        return names;
    }
};

TEST_F(ProfileStore, NamesIgnoreCaseAndKeepTheFirstSpelling) {
    ASSERT_TRUE(
        platform::WriteProfileValue(kUser, u"Software\\Maker\\App", u"Width", ProfileValue::Number(5)));
    ASSERT_TRUE(
        platform::WriteProfileValue(kUser, u"SOFTWARE\\maker\\APP", u"WIDTH", ProfileValue::Number(7)));
    // The Cyrillic names show that case is folded beyond ASCII, for keys and for value names.
    ASSERT_TRUE(platform::WriteProfileValue(kUser, u"software\\МАКЕР", u"Имя", ProfileValue::Text(u"один")));
    ASSERT_TRUE(platform::WriteProfileValue(kUser, u"Software\\макер", u"ИМЯ", ProfileValue::Text(u"два")));

    DWORD n = 0;
    ProfileValue v;
    // Leading, doubled and trailing backslashes do not count: this path has the same three parts
    // as Software\Maker\App. The 7 written under the second spelling is what comes back.
    ASSERT_TRUE(platform::ReadProfileValue(kUser, u"\\software\\\\MAKER\\app\\", u"width", v));
    ASSERT_TRUE(v.GetNumber(n));
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(Text(u"SOFTWARE\\Макер", u"имя"), u"два");
    EXPECT_EQ(SubKeys(u"software"), (std::vector<std::u16string>{u"Maker", u"МАКЕР"}));
    // An empty path stands for the root itself. The four writes spelled its one child in three
    // ways, and the first spelling is listed.
    EXPECT_EQ(SubKeys(u""), (std::vector<std::u16string>{u"Software"}));
    EXPECT_EQ(Values(u"Software\\Maker\\App"), (std::vector<std::u16string>{u"Width"}));
    EXPECT_TRUE(platform::ProfileKeyExists(kUser, u"SOFTWARE\\MAKER"));
    // Roots are separate trees.
    EXPECT_FALSE(platform::ProfileKeyExists(ProfileRoot::LocalMachine, u"Software"));
}

TEST_F(ProfileStore, TypedValues) {
    // The array starts with a zero and ends with a line feed, so code that treated it as a C
    // string or as a line of text would lose data.
    const BYTE bytes[] = {0, 1, 0xFF, '\n'};
    ASSERT_TRUE(platform::WriteProfileValue(kUser, u"K", u"n", ProfileValue::Number(0xFFFFFFFFu)));
    ASSERT_TRUE(platform::WriteProfileValue(kUser, u"K", u"t", ProfileValue::Text(u"line\nnext\ttab")));
    ASSERT_TRUE(platform::WriteProfileValue(kUser, u"K", u"b", ProfileValue::Bytes(bytes, sizeof bytes)));
    // An empty value name is valid and holds the default value of the key.
    ASSERT_TRUE(platform::WriteProfileValue(kUser, u"K", u"", ProfileValue::Text(u"default")));

    ProfileValue v;
    DWORD n = 0;
    std::u16string text;
    ASSERT_TRUE(platform::ReadProfileValue(kUser, u"K", u"n", v));
    EXPECT_TRUE(v.GetNumber(n));
    EXPECT_EQ(n, 0xFFFFFFFFu);
    EXPECT_FALSE(v.GetText(text));
    ASSERT_TRUE(platform::ReadProfileValue(kUser, u"K", u"b", v));
    EXPECT_EQ(v.type, REG_BINARY);
    EXPECT_EQ(v.data, std::vector<BYTE>(bytes, bytes + sizeof bytes));
    // The value is four bytes long, the size of a DWORD, so the refusal rests on the type and not
    // on the length.
    EXPECT_FALSE(v.GetNumber(n));
    EXPECT_EQ(Text(u"K", u"t"), u"line\nnext\ttab");
    EXPECT_EQ(Text(u"K", u""), u"default");
    // A value changes its type when written again.
    ASSERT_TRUE(platform::WriteProfileValue(kUser, u"K", u"N", ProfileValue::Text(u"now text")));
    // The text was written as "N" and is read as "n", so it took the place of the number instead
    // of becoming a second entry.
    EXPECT_EQ(Text(u"K", u"n"), u"now text");
}

TEST_F(ProfileStore, DeletingValuesAndTrees) {
    ASSERT_TRUE(platform::WriteProfileValue(kUser, u"A\\B\\C", u"x", ProfileValue::Number(1)));
    ASSERT_TRUE(platform::WriteProfileValue(kUser, u"A\\B", u"y", ProfileValue::Number(2)));
    ASSERT_TRUE(platform::WriteProfileValue(kUser, u"A", u"z", ProfileValue::Number(3)));

    EXPECT_TRUE(platform::DeleteProfileValue(kUser, u"a\\b", u"Y"));
    EXPECT_EQ(Values(u"A\\B"), std::vector<std::u16string>());
    // Deleting twice is an error: the second call finds no value, although the key A\B still
    // exists.
    EXPECT_FALSE(platform::DeleteProfileValue(kUser, u"A\\B", u"y"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Removing B takes its sub-key C along, while the parent A keeps its own value z.
    EXPECT_TRUE(platform::DeleteProfileKey(kUser, u"a\\B"));
    EXPECT_FALSE(platform::ProfileKeyExists(kUser, u"A\\B\\C"));
    EXPECT_EQ(SubKeys(u"A"), std::vector<std::u16string>());
    EXPECT_EQ(Values(u"A"), std::vector<std::u16string>{u"z"});
    EXPECT_FALSE(platform::DeleteProfileKey(kUser, u"A\\B"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // The empty path would mean the whole root, which cannot be deleted this way.
    EXPECT_FALSE(platform::DeleteProfileKey(kUser, u""));

    ProfileValue v;
    EXPECT_FALSE(platform::ReadProfileValue(kUser, u"A\\B", u"x", v));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Nothing of the deleted tree is left in the store's folder.
    for (const auto& e : std::filesystem::directory_iterator(store))
        EXPECT_EQ(e.path().filename().string().rfind(".deleted", 0), std::string::npos);
}

TEST_F(ProfileStore, LongAndOddKeyNames) {
    // In UTF-8 each of these letters takes two bytes, so 250 letters make 500 bytes, more than the
    // 255 that common Linux file systems allow for one name. The two names differ in the last
    // letter alone, so merely cutting them short would make them collide.
    const std::u16string longA(250, u'Ж'), longB = std::u16string(249, u'Ж') + u'Ы';
    ASSERT_TRUE(platform::WriteProfileValue(kUser, longA, u"v", ProfileValue::Text(u"a")));
    ASSERT_TRUE(platform::WriteProfileValue(kUser, longB, u"v", ProfileValue::Text(u"b")));
    // These names would mislead a store that used them directly as folder names: "." and ".." are
    // special, "a/b" holds a separator, and "%41" looks like an escaped "A".
    for (const char16_t* odd : {u".", u"..", u"%41", u"a/b", u".hidden", u"tab\tkey"})
        ASSERT_TRUE(platform::WriteProfileValue(kUser, odd, u"v", ProfileValue::Text(odd)))
            << platform::ToNativeText(odd);

    EXPECT_EQ(Text(longA, u"v"), u"a");
    EXPECT_EQ(Text(longB, u"v"), u"b");
    EXPECT_EQ(Text(u"A", u"v"), u"<none>"); // "%41" is not "A"
    for (const char16_t* odd : {u".", u"..", u"%41", u"a/b", u".hidden", u"tab\tkey"})
        EXPECT_EQ(Text(odd, u"v"), odd);
    // Two long names and six odd ones make eight keys, so no two of them were merged.
    EXPECT_EQ(SubKeys(u"").size(), 8u);

    // A name of 250 units was accepted above, while 256 is refused as a bad parameter.
    EXPECT_FALSE(
        platform::WriteProfileValue(kUser, std::u16string(256, u'x'), u"v", ProfileValue::Number(1)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ProfileStore, ADamagedKeyIsKeptAsideOnTheNextChange) {
    ASSERT_TRUE(platform::WriteProfileValue(kUser, u"K", u"a", ProfileValue::Number(1)));
    // The root and the key are folders, and the values of the key lie in a file named .key inside
    // the key's folder.
    const std::string keyFile = store + "/HKEY_CURRENT_USER/K/.key";
    ASSERT_TRUE(std::filesystem::exists(keyFile));
    // The missing last line end is what marks the text as cut. The temporary stream closes at the
    // end of the statement, so the new content is in the file before the next read.
    std::ofstream(keyFile, std::ios::trunc) << "profile-key 1\nname\tK\nvalue\t4\ta\td\t1"; // cut

    ProfileValue v;
    EXPECT_FALSE(platform::ReadProfileValue(kUser, u"K", u"a", v));
    EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT);
    // Reading reports the damage, but writing goes on with an empty record. That is why b is
    // listed without a, and the old file stays beside it with .damaged added to its name.
    ASSERT_TRUE(platform::WriteProfileValue(kUser, u"K", u"b", ProfileValue::Number(2)));
    EXPECT_EQ(Values(u"K"), std::vector<std::u16string>{u"b"});
    std::ifstream kept(keyFile + ".damaged");
    EXPECT_TRUE(kept.good());

    // One name twice (in any case) is not a file the store wrote.
    std::ofstream(keyFile, std::ios::trunc)
        << "profile-key 1\nname\tK\nvalue\t4\ta\td\t1\nvalue\t4\tA\td\t2\n";
    // Each line of this file is well formed by itself. The fault shows only when a and A are
    // compared without regard to case.
    EXPECT_FALSE(platform::ReadProfileValue(kUser, u"K", u"a", v));
    EXPECT_EQ(GetLastError(), ERROR_FILE_CORRUPT);
}

TEST_F(ProfileStore, ResetEmptiesTheStore) {
    ASSERT_TRUE(platform::WriteProfileValue(kUser, u"K", u"a", ProfileValue::Number(1)));
    ASSERT_TRUE(
        platform::WriteProfileValue(ProfileRoot::ClassesRoot, u".htm", u"", ProfileValue::Text(u"x")));
    // The reset reaches every root used here, but leaves the store pointed at the same folder.
    platform::ResetProfileStore();
    EXPECT_FALSE(platform::ProfileKeyExists(kUser, u"K"));
    EXPECT_FALSE(platform::ProfileKeyExists(ProfileRoot::ClassesRoot, u".htm"));
    EXPECT_EQ(platform::GetProfileStoreFolder(), store);
}

TEST_F(ProfileStore, TwoProcessesNeverLoseEachOthersWrites) {
    constexpr int kEach = 60;
    ASSERT_TRUE(platform::CreateProfileKey(kUser, u"Shared"));
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        // After the fork the two children share the store's files but not their memory, so each
        // write must keep the entries that the other process has just added to the same key.
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            bool ok = true;
            for (int i = 0; i < kEach; ++i) {
                const std::u16string name = (p ? u"b" : u"a") + platform::FromNativeText(std::to_string(i));
                // The call stands before "&& ok", so an earlier failure does not skip later
                // writes, and one failure still makes the child's result false.
                ok = platform::WriteProfileValue(kUser, u"Shared", name, ProfileValue::Number(i)) && ok;
                // The same entry from both sides: one of the two values wins, whole.
                ok = platform::WriteProfileValue(kUser, u"Shared", u"last", ProfileValue::Number(p)) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
    }
    // Both children are waited for before anything is read, so the entries counted below are
    // final. A child's result reaches the parent through its exit status, as ok is a separate copy
    // in each process.
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::vector<std::u16string> names = Values(u"Shared");
    // The names are a0 to a59, b0 to b59 and the shared "last": 2 * 60 + 1 = 121. A lost update
    // would leave fewer.
    EXPECT_EQ(names.size(), 2u * kEach + 1);
    for (int i = 0; i < kEach; ++i)
        for (const char16_t* prefix : {u"a", u"b"}) {
            ProfileValue v;
            // 99 lies outside 0 to 59, so a number that was never filled in cannot pass for a
            // stored one.
            DWORD n = 99;
            const std::u16string name = prefix + platform::FromNativeText(std::to_string(i));
            ASSERT_TRUE(platform::ReadProfileValue(kUser, u"Shared", name, v)) << std::to_string(i);
            EXPECT_TRUE(v.GetNumber(n));
            EXPECT_EQ(n, static_cast<DWORD>(i));
        }
}

} // namespace
