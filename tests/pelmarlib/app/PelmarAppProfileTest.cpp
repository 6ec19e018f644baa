/*
 * Checks the application's stores for small values: the profile, the values shared by all users,
 * and the session state. Profile calls go to a manager object that the application owns and that
 * can be exchanged; the default one uses the registry, and MemoryManager stands in to show which
 * calls arrive. All-users values bypass it and live in one file per pair of names. Session state
 * is kept as text and read back as text, number or flag, each with its own rule for defaults.
 */
#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/app/CxProfileManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/pelmarlib/app/AppFoldersFixture.h"

namespace {

// Keeps texts in memory and counts what reaches it; keeps no bytes, as the database manager.
class MemoryManager : public CxProfileManager {
public:
    // The flag belongs to the test, so it can be read after the application has deleted the
    // manager. It may be null.
    explicit MemoryManager(bool* pDeleted = nullptr) : m_pDeleted(pDeleted) {}
    ~MemoryManager() override {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    std::map<std::u16string, std::u16string> values;
    int calls = 0;

    UINT GetProfileInt(LPCTSTR s, LPCTSTR e, int nDefault) override {
        ++calls;
        auto it = values.find(Key(s, e));
        // Numbers are kept as decimal text, so the text is parsed here; an entry that does not
        // start with a number would make stoi throw.
        return it == values.end() ? static_cast<UINT>(nDefault)
                                  : static_cast<UINT>(std::stoi(CString(it->second).ToUtf8()));
    }
    BOOL WriteProfileInt(LPCTSTR s, LPCTSTR e, int nValue) override {
        ++calls;
        values[Key(s, e)] = CString(std::to_string(nValue).c_str()).GetString();
        return TRUE;
    }
    CString GetProfileString(LPCTSTR s, LPCTSTR e, LPCTSTR pszDefault) override {
        ++calls;
        auto it = values.find(Key(s, e));
        return it == values.end() ? CString(pszDefault) : CString(it->second);
    }
    BOOL WriteProfileString(LPCTSTR s, LPCTSTR e, LPCTSTR pszValue) override {
        ++calls;
        values[Key(s, e)] = pszValue;
        return TRUE;
    }
    // Clears both outputs before failing, so the caller is left with no stale pointer to free.
    BOOL GetProfileBinary(LPCTSTR, LPCTSTR, LPBYTE* ppData, UINT* pBytes) override {
        ++calls;
        *ppData = nullptr;
        *pBytes = 0;
        return FALSE;
    }
    BOOL WriteProfileBinary(LPCTSTR, LPCTSTR, LPBYTE, UINT) override {
        ++calls;
        return FALSE;
    }

private:
    // Section and entry joined by a bar, such as "S|N". Unlike the registry names, these keys mind
    // case.
    static std::u16string Key(LPCTSTR s, LPCTSTR e) { return std::u16string(s) + u"|" + e; }
    bool* m_pDeleted;
};

class PelmarAppProfileTest : public AppFoldersFixture {
protected:
    std::string Common(const std::string& name) const { return "common/Pelmar/Tandor2/" + name; }
};

} // namespace

TEST_F(PelmarAppProfileTest, TheDefaultManagerKeepsValuesInTheRegistry) {
    // The result type is unsigned, so a negative default comes back as its unsigned equivalent and
    // has to be cast back by a caller that wants -3.
    EXPECT_EQ(App().GetProfileInt(u"Window", u"Width", -3), static_cast<UINT>(-3));
    EXPECT_EQ(App().GetProfileString(u"Window", u"Title", u"none"), u"none");
    // Starts from values that are neither null nor zero, to show that a failed read resets both.
    BYTE* pData = reinterpret_cast<BYTE*>(1);
    UINT nBytes = 9;
    EXPECT_FALSE(App().GetProfileBinary(u"Window", u"Place", &pData, &nBytes));
    EXPECT_EQ(pData, nullptr);
    EXPECT_EQ(nBytes, 0u);

    BYTE place[] = {1, 0, 2, 0xFF};
    ASSERT_TRUE(App().WriteProfileInt(u"Window", u"Width", 640));
    ASSERT_TRUE(App().WriteProfileString(u"Window", u"Title", u"Клиенты"));
    ASSERT_TRUE(App().WriteProfileBinary(u"Window", u"Place", place, sizeof place));

    // Another run of the program finds them.
    m_app.reset();
    // The earlier application is destroyed before this one is made, so the values can only come
    // from storage, not from memory.
    m_app = std::make_unique<CPelmarApp>();
    // Written as Window and Width: the default manager finds names regardless of case.
    EXPECT_EQ(App().GetProfileInt(u"window", u"WIDTH", 0), 640u);
    EXPECT_EQ(App().GetProfileString(u"Window", u"Title", u""), u"Клиенты");
    ASSERT_TRUE(App().GetProfileBinary(u"Window", u"Place", &pData, &nBytes));
    EXPECT_EQ(std::basic_string<BYTE>(pData, nBytes), std::basic_string<BYTE>(place, sizeof place));
    // The returned buffer was allocated for the caller, who frees it with delete[].
    delete[] pData;
}

TEST_F(PelmarAppProfileTest, InstallingAManagerReplacesAndDeletesTheEarlierOne) {
    ASSERT_TRUE(App().WriteProfileString(u"S", u"E", u"registry"));
    bool firstDeleted = false;
    auto* first = new MemoryManager(&firstDeleted);
    // Ownership passes to the application here, so the test must not delete the manager.
    App().SetProfileManager(first);
    // Values are not carried over between managers: the text written before the exchange stays in
    // the registry, and the default is returned.
    EXPECT_EQ(App().GetProfileString(u"S", u"E", u"d"), u"d");
    App().WriteProfileString(u"S", u"E", u"first");
    EXPECT_EQ(App().GetProfileString(u"S", u"E", u"d"), u"first");

    bool secondDeleted = false;
    auto* second = new MemoryManager(&secondDeleted);
    App().SetProfileManager(second);
    EXPECT_TRUE(firstDeleted);
    App().WriteProfileInt(u"S", u"N", 4);
    EXPECT_EQ(App().GetProfileInt(u"S", u"N", 0), 4u);
    BYTE* pData = nullptr;
    UINT nBytes = 0;
    EXPECT_FALSE(App().WriteProfileBinary(u"S", u"B", reinterpret_cast<LPBYTE>(&nBytes), 1));
    EXPECT_FALSE(App().GetProfileBinary(u"S", u"B", &pData, &nBytes));
    // One integer write, one integer read and the two binary calls: each reached the manager, the
    // failing ones included.
    EXPECT_EQ(second->calls, 4);

    // The interface language stays in the registry whatever manager serves the profile.
    App().SetLangID(0x0409);
    EXPECT_EQ(second->calls, 4);

    // A fresh default manager sees the registry again; the application deletes the last one.
    App().SetProfileManager(new CxProfileManager);
    EXPECT_TRUE(secondDeleted);
    EXPECT_EQ(App().GetProfileString(u"S", u"E", u"d"), u"registry");
    EXPECT_EQ(App().GetProfileInt(u"Interface", u"DefaultLanguage", 0), 0x0409u);
    bool lastDeleted = false;
    App().SetProfileManager(new MemoryManager(&lastDeleted));
    m_app.reset();
    EXPECT_TRUE(lastDeleted);
}

TEST_F(PelmarAppProfileTest, AllUsersValuesAreFilesNamedByTheCrcOfTheirNames) {
    EXPECT_EQ(App().GetAllUsersString(u"Backup", u"dLastBackup", u"never"), u"never");
    ASSERT_TRUE(App().WriteAllUsersString(u"Backup", u"dLastBackup", u"2026-12-17"));
    // The ten characters are stored as 20 bytes of UTF-16, low byte first, with no mark in front
    // and no terminator. The literal needs its explicit length because of the zero bytes, and
    // three-digit escapes because a digit after a shorter one would be read as part of it.
    EXPECT_EQ(Read(Common("-702418473.-258507611.dba")),
              std::string("2\0000\0002\0006\0-\0001\0002\0-\0001\0007\0", 20));
    EXPECT_EQ(App().GetAllUsersString(u"Backup", u"dLastBackup", u"never"), u"2026-12-17");
    // Names differing in case are different files.
    EXPECT_EQ(App().GetAllUsersString(u"BACKUP", u"dLastBackup", u"never"), u"never");

    // An empty value is a value: a file of no bytes.
    ASSERT_TRUE(App().WriteAllUsersString(u"Backup", u"dLastBackup", u""));
    EXPECT_EQ(Read(Common("-702418473.-258507611.dba")), "");
    // The default would be "never", so the empty result proves that the file was found.
    EXPECT_EQ(App().GetAllUsersString(u"Backup", u"dLastBackup", u"never"), u"");

    // An odd last byte is dropped.
    MakeFile(Common("-702418473.-258507611.dba"), std::string("A\0B\0C", 5));
    // Five bytes make two whole characters, A and B; the fifth byte has no partner.
    EXPECT_EQ(App().GetAllUsersString(u"Backup", u"dLastBackup", u"never"), u"AB");
}

TEST_F(PelmarAppProfileTest, AllUsersWriteFailsWhenTheFileCannotBeMade) {
    // A folder where the file should be.
    MakeDir(Common("-702418473.-258507611.dba"));
    EXPECT_FALSE(App().WriteAllUsersString(u"Backup", u"dLastBackup", u"x"));
    // What cannot be read as a file counts as absent, so the caller gets the default.
    EXPECT_EQ(App().GetAllUsersString(u"Backup", u"dLastBackup", u"never"), u"never");
}

TEST_F(PelmarAppProfileTest, AllUsersValuesNeedTheirFolder) {
    // Without the program's names %CommonAppData% cannot be had: nothing is written elsewhere.
    class NoNames : public AppFolders {
    public:
        CString GetAppString(UINT) override { return CString(); }
    } noNames;
    noNames.root = folders.root;
    pelmar_detail::SetFolderMacroSource(&noNames);
    // A fallback to a relative file name would leave a file in this empty folder, which is checked
    // below.
    ASSERT_TRUE(SetCurrentDirectory(CString(Win("temp"))));
    EXPECT_FALSE(App().WriteAllUsersString(u"Backup", u"dLastBackup", u"x"));
    EXPECT_EQ(App().GetAllUsersString(u"Backup", u"dLastBackup", u"never"), u"never");
    EXPECT_TRUE(std::filesystem::is_empty(Native("temp")));
    pelmar_detail::SetFolderMacroSource(&folders);
}

TEST_F(PelmarAppProfileTest, SessionStateFlagsAndNumbers) {
    // Number and flag follow different rules. The number skips leading blanks and stops at the
    // first character that does not fit: "  -12px" gives -12, "abc" gives 0. The flag only asks
    // whether the text is non-empty, so "0" is TRUE. A stored empty text gives 0 and FALSE, not
    // the defaults 77 and 5.
    const struct {
        const char16_t* stored;
        int asNumber;
        BOOL asFlag;
    } cases[] = {
        {u"0", 0, TRUE}, {u"", 0, FALSE}, {u"  -12px", -12, TRUE}, {u"abc", 0, TRUE}, {u"1", 1, TRUE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.stored).ToUtf8());
        App().SesSaveState(u"k", c.stored);
        EXPECT_EQ(App().SesLoadState(u"k", 77), c.asNumber);
        EXPECT_EQ(App().SesLoadStateBool(u"k", 5), c.asFlag);
    }
    EXPECT_EQ(App().SesSaveStateBool(u"flag", FALSE), FALSE);
    // FALSE is stored as an empty text, since "0" would read back as TRUE.
    EXPECT_EQ(App().SesLoadState(u"flag", u"d"), u"");
    // Returns the value as passed, while the stored text is just "1".
    EXPECT_EQ(App().SesSaveStateBool(u"flag", 7), 7);
    EXPECT_EQ(App().SesLoadState(u"flag", u"d"), u"1");
    App().SesClearState(u"flag");
    App().SesClearState(u"never there");
    EXPECT_EQ(App().SesLoadState(u"flag", 77), 77);
    // For a missing key the default comes back unchanged, not reduced to TRUE.
    EXPECT_EQ(App().SesLoadStateBool(u"flag", 5), 5);
    EXPECT_EQ(App().SesLoadStateBool(u"Flag", FALSE), FALSE); // keys are exact
}
