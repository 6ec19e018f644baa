/*
 * Runs _InternalError in a temporary folder and checks the text it returns, the boxes it raises
 * and the files under ErrorLogs. LogFolders, CountBox and a manual clock replace the real folder
 * source, message box and time, so paths, counts and times are known beforehand. The replacements
 * and the memory of reported numbers outlive a test, so SetUp puts them in order and TearDown
 * clears them again.
 */
#include "pelmarlib/core/InternalErrorLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/base/sys/Clock.h"
#include "tests/support/TempFolder.h"

namespace {

// Strings 4, 7 and 6 feed the Application, Version and CfgVersion lines that Record expects, so a
// change here needs the same change there.
class LogApp : public CPelmarApp {
public:
    CString GetAppString(UINT nIndex) override {
        switch (nIndex) {
        case 4:
            return u"Тандор 2";
        case 6:
            return u"12";
        case 7:
            return u"2.0.5";
        default:
            return CString();
        }
    }
};

// Strings 0 and 2 follow appData in the path that Logs() spells out; a test empties appData to
// take the user's folder away.
class LogFolders : public CFolderMacroSource {
public:
    CString appData;
    CString GetShellFolder(int nFolder) override { return nFolder == CSIDL_APPDATA ? appData : CString(); }
    CString GetAppString(UINT nIndex) override {
        return nIndex == 0 ? u"Pelmar" : (nIndex == 2 ? u"Tandor2" : u"");
    }
};

int g_boxes = 0;
void CountBox(LPCWSTR) {
    ++g_boxes;
}

class InternalErrorLog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tempFolder.Make());
        root = tempFolder.Native();
        folders.appData = CString(platform::FromNativePath(root));
        pelmar_detail::SetFolderMacroSource(&folders);
        pelmar_detail::SetInternalErrorBox(&CountBox);
        pelmar_detail::ResetInternalErrorReports();
        g_boxes = 0;
        SYSTEMTIME st{2013, 5, 2, 21, 23, 59, 58, 0};
        platform::UseManualClock(st);
    }
    // The folder source points at a member of this fixture, so it must be cleared before the
    // fixture is destroyed.
    void TearDown() override {
        platform::UseSystemClock();
        pelmar_detail::SetInternalErrorBox(nullptr);
        pelmar_detail::SetFolderMacroSource(nullptr);
        pelmar_detail::ResetInternalErrorReports();
        tempFolder.Remove();
        platform::ResetCrtLocale();
    }
    std::string Logs() const { return root + "/Pelmar/Tandor2/ErrorLogs"; }
    std::string Read(const std::string& name) const {
        std::ifstream in(Logs() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    LogApp app;
    LogFolders folders;
    testsupport::TempFolder tempFolder;
    std::string root;
};

// Builds the exact bytes of one record. The ErrorID is fixed, so it fits only reports numbered
// 19255, and the application name has one byte per Cyrillic letter, not UTF-8.
std::string Record(const std::string& time, const std::string& message) {
    return "Time:\t" + time +
           "\r\n\t\t\t OS:\r\n\t\t\t \tBuildNumber:\t7601\r\n\t\t\t \tMajorVersion:\t6\r\n\t\t\t "
           "\tMinorVersion:\t1"
           "\r\n\t\t\t \tPlatformId:\t2\r\n\t\t\t Application:\t\xD2\xE0\xED\xE4\xEE\xF0 2\r\n\t\t\t "
           "Version:\t2.0.5"
           "\r\n\t\t\t CfgVersion:\t12\r\n\t\t\t ErrorID: 19255\r\n\r\n\t\t\t " +
           message + "\r\n\r\n\r\n" + std::string(103, '-') + "\r\n\r\n";
}

} // namespace

TEST_F(InternalErrorLog, RecordsAndOneBoxPerNumber) {
    const CString text = _InternalError(19255, u"HtmlDraw.cpp\nDrawTable", 1);
    EXPECT_NE(text.Find(u"(код: 19255)"), -1) << text;
    EXPECT_NE(text.Find(u"HtmlDraw.cpp\nDrawTable"), -1);
    // The folder as the desktop names it.
    EXPECT_NE(text.Find(u"\n" + CString::FromUtf8(Logs()) + u"\n"), -1) << text;
    // The same number again: the record is added, the box is not. The braces must reach the file
    // as they are, not be expanded.
    _InternalError(19255, u"{time} stays", 1);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_EQ(Read("Err.20130521.err"),
              Record("23:59:58", "HtmlDraw.cpp\r\nDrawTable") + Record("23:59:58", "{time} stays"));

    // After midnight the records go to the new day's file.
    platform::AdvanceClock(3000);
    _InternalError(19255, u"x", 1);
    // 3000 ms after 23:59:58 is 00:00:01, and the new file holds this record alone. A new day does
    // not bring the box back.
    EXPECT_EQ(Read("Err.20130522.err"), Record("00:00:01", "x"));
    EXPECT_EQ(g_boxes, 1);
}

// The records may name the user's data: the folder and its files are the user's alone, also a
// folder that an earlier version left open to others.
TEST_F(InternalErrorLog, WithoutShowTheFolderIsStillMadeAndOnlyTheUserMayReadIt) {
    _InternalError(19000, u"quiet", 0);
    EXPECT_EQ(g_boxes, 0);
    ASSERT_TRUE(std::filesystem::is_directory(Logs()));
    namespace fs = std::filesystem;
    auto mode = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::all; };
    EXPECT_EQ(mode(Logs()), fs::perms::owner_all);
    EXPECT_EQ(mode(Logs() + "/Err.20130521.err"), fs::perms::owner_read | fs::perms::owner_write);

    // Opens the folder to 0755 and then the file to 0604; the next report has to bring them back
    // to 0700 and 0600.
    fs::permissions(Logs(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(Logs() + "/Err.20130521.err", fs::perms::others_read, fs::perm_options::add);
    pelmar_detail::ResetInternalErrorReports();
    _InternalError(19000, u"again", 0);
    EXPECT_EQ(mode(Logs()), fs::perms::owner_all);
    EXPECT_EQ(mode(Logs() + "/Err.20130521.err"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(InternalErrorLog, WithoutTheUsersFolderNothingIsWrittenHere) {
    folders.appData = CString();
    const std::filesystem::path before = std::filesystem::current_path();
    // A path built on an empty folder name could be relative, so the working directory moves to
    // where is_empty would see such a file. It moves back before TearDown removes that folder.
    std::filesystem::current_path(root);
    const CString text = _InternalError(19001, u"no folder", 1);
    std::filesystem::current_path(before);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_NE(text.Find(u"19001"), -1);
    EXPECT_TRUE(std::filesystem::is_empty(root));
}

TEST_F(InternalErrorLog, KeepsABoundedHistory) {
    std::filesystem::create_directories(Logs());
    // All four are written now, so only the date in a name can make a file old. By the manual
    // clock the third is 50 days old and stays, which puts the limit between 50 and 61 days.
    for (const char* name : {"Err.20130301.err", "Err.20130321.err", "Err.20130401.err", "notes.txt"}) {
        std::ofstream(Logs() + "/" + name) << "old";
    }
    _InternalError(19255, u"x", 0);
    EXPECT_FALSE(std::filesystem::exists(Logs() + "/Err.20130301.err")); // 81 days old
    EXPECT_FALSE(std::filesystem::exists(Logs() + "/Err.20130321.err")); // 61 days old
    EXPECT_TRUE(std::filesystem::exists(Logs() + "/Err.20130401.err"));
    EXPECT_TRUE(std::filesystem::exists(Logs() + "/notes.txt"));
    EXPECT_TRUE(std::filesystem::exists(Logs() + "/Err.20130521.err"));
}
