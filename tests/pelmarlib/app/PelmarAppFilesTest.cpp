/*
 * Checks the application's temporary-file calls and RunFile against a real folder tree and a
 * scripted shell. OpenTempFile hands out an open CFile, and CloseTempFile takes it back, returns
 * its path or deletes it, and leaves what was kept to ExitInstance. The RunFile tests install the
 * shell handler first, then compare the recorded requests with the verb, file and parameters they
 * expect.
 */
#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/core/InfoWindow.h"
#include "platform/base/file/CFile.h"
#include "platform/win/shell/Shell.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <vector>

#include "tests/pelmarlib/app/AppFoldersFixture.h"

namespace {

class PelmarAppFilesTest : public AppFoldersFixture {
protected:
    void TearDown() override {
        // The handler captures this test object, so it must be gone before the object is.
        platform::SetShellHandler(nullptr);
        SetAppMainWindow(nullptr);
        AppFoldersFixture::TearDown();
    }
    // Records what reaches the shell and answers as told.
    struct Request {
        CString verb, file, parameters;
    };
    void ObserveShell(bool bAccept) {
        platform::SetShellHandler(
            [this, bAccept](const CString& verb, const CString& file, const CString& parameters) {
                requests.push_back({verb, file, parameters});
                return bAccept;
            });
    }
    std::vector<Request> requests;
};

} // namespace

TEST_F(PelmarAppFilesTest, TempNamesAreUniqueAndWithoutFolderOrExtension) {
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        const std::string name = App().GetTempName().ToUtf8();
        // The pattern asks for at least five hex digits after the t: t0001a matches, t0001 does
        // not.
        EXPECT_TRUE(std::regex_match(name, std::regex("t[0-9a-f]{4,}[0-9a-f]+"))) << name;
        names.insert(name);
    }
    // A repeated name would collapse in the set, so 50 entries mean 50 different names.
    EXPECT_EQ(names.size(), 50u);
}

TEST_F(PelmarAppFilesTest, TempFilesAreNamedByPrefixNameAndExtension) {
    // The parentheses appear only with a prefix, and .tmp is used only when both prefix and
    // extension are null: "report" alone gives report(t1a2b) with no extension.
    const struct {
        const char16_t* prefix;
        const char16_t* extension;
        const char* pattern;
    } cases[] = {
        {u"report", u"xml", "report\\(t[0-9a-f]+\\)\\.xml"},
        {u"report", nullptr, "report\\(t[0-9a-f]+\\)"},
        {nullptr, u"xls", "t[0-9a-f]+\\.xls"},
        {nullptr, nullptr, "t[0-9a-f]+\\.tmp"},
    };
    for (const auto& c : cases) {
        CFile* pFile = App().OpenTempFile(c.prefix, c.extension, nullptr);
        ASSERT_NE(pFile, nullptr);
        const CString path = App().CloseTempFile(pFile, FALSE);
        const std::string name = path.Mid(path.ReverseFind(u'\\') + 1).ToUtf8();
        EXPECT_TRUE(std::regex_match(name, std::regex(c.pattern))) << name;
        // A null folder means the fixture's temp folder.
        EXPECT_EQ(path, CString(Win("temp\\")) + CString(name.c_str())) << name;
        EXPECT_TRUE(Exists("temp/" + name));
    }
}

TEST_F(PelmarAppFilesTest, AnEmptyFolderIsTheCurrentOne) {
    MakeDir("cwd");
    ASSERT_TRUE(SetCurrentDirectory(CString(Win("cwd"))));
    // An empty folder differs from a null one: null went to temp in the test above, u"" goes to
    // the current directory.
    CFile* pFile = App().OpenTempFile(nullptr, u"txt", u"");
    ASSERT_NE(pFile, nullptr);
    const CString path = App().CloseTempFile(pFile, FALSE);
    EXPECT_EQ(path.Left(path.ReverseFind(u'\\')), CString(Win("cwd")));
}

TEST_F(PelmarAppFilesTest, ClosingWithDeleteRemovesTheFileAndTheExitDeletesTheRest) {
    CFile* pKept = App().OpenTempFile(u"kept", u"txt", CString(Win("temp")));
    CFile* pGone = App().OpenTempFile(u"gone", u"txt", CString(Win("temp")));
    ASSERT_NE(pKept, nullptr);
    ASSERT_NE(pGone, nullptr);
    // The path is read before closing, because closing with TRUE returns an empty string.
    const CString gonePath = pGone->GetFilePath();
    EXPECT_EQ(App().CloseTempFile(pGone, TRUE), u"");
    EXPECT_EQ(GetFileAttributes(gonePath), INVALID_FILE_ATTRIBUTES);
    const CString keptPath = App().CloseTempFile(pKept, FALSE);
    EXPECT_NE(GetFileAttributes(keptPath), INVALID_FILE_ATTRIBUTES);
    // A file closed with FALSE stays until here, so its path remains usable for the rest of the
    // run.
    App().ExitInstance();
    EXPECT_EQ(GetFileAttributes(keptPath), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PelmarAppFilesTest, AFileThatCannotBeMadeGivesNull) {
    EXPECT_EQ(App().OpenTempFile(u"x", u"txt", CString(Win("no\\such\\folder"))), nullptr);
}

TEST_F(PelmarAppFilesTest, ExploreOnAFileSelectsItInTheFileManager) {
    MakeFile("docs/a b.xls");
    MakeDir("docs/sub");
    ObserveShell(true);
    const CString file = CString(Win("docs\\a b.xls"));
    EXPECT_TRUE(App().RunFile(file, u"ignored", u"EXPLORE"));
    EXPECT_TRUE(App().RunFile(CString(Win("docs\\sub")), nullptr, u"explore"));
    EXPECT_TRUE(App().RunFile(file, u"/p", u"open"));
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].verb, u"open");
    EXPECT_EQ(requests[0].file, u"explorer.exe");
    // For a file, the explore verb becomes a start of explorer.exe with the path quoted, since it
    // may hold spaces, and the caller's parameters are dropped. A folder keeps the verb.
    EXPECT_EQ(requests[0].parameters, u"/e,\"" + file + u"\",/select");
    EXPECT_EQ(requests[1].verb, u"explore");
    EXPECT_EQ(requests[1].file, CString(Win("docs\\sub")));
    EXPECT_EQ(requests[2].verb, u"open");
    EXPECT_EQ(requests[2].parameters, u"/p");
}

TEST_F(PelmarAppFilesTest, AShellRefusalIsFalse) {
    ObserveShell(false);
    EXPECT_FALSE(App().RunFile(u"Z:\\x.doc", nullptr, u"print"));
    // One request means the refusal is passed back without a second attempt.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].verb, u"print");
}
