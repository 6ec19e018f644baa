/*
 * Checks that ShellExecute hands each request to an installed handler as verb, file and
 * parameters, and turns the handler's answer into the number Win32 callers expect. Further tests
 * split command lines into arguments, check which requests the desktop refuses, and follow a
 * program that starts and then fails. The handlers are process-wide and capture locals of the test
 * by reference, so a test that installs one takes it out again before it returns.
 */
#include "platform/win/shell/Shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/fs/PathMap.h"
#include "platform/win/msg/EventLoop.h"
#include "tests/platform/win/test/WinTestFixture.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

using ShellTest = wintest::WinTest;

// ShellExecute's HINSTANCE is a number in disguise: above 32 means success, 32 and below is an
// error code such as SE_ERR_NOASSOC.
INT_PTR Result(HINSTANCE h) {
    return reinterpret_cast<INT_PTR>(h);
}

TEST_F(ShellTest, RequestsGoToTheHandlerAndTheResultFollowsWin32) {
    std::vector<CString> seen;
    bool accept = true;
    platform::SetShellHandler([&](const CString& verb, const CString& file, const CString& parameters) {
        seen.push_back(verb + u"|" + file + u"|" + parameters);
        return accept;
    });
    EXPECT_GT(Result(ShellExecute(nullptr, u"open", u"http://example.org/", nullptr, nullptr, SW_SHOWNORMAL)),
              32);
    // From here the handler still records the request but answers false, which the caller sees as
    // SE_ERR_NOASSOC.
    accept = false;
    EXPECT_EQ(Result(ShellExecute(nullptr, u"explore", u"Z:\\tmp", u"/e", nullptr, SW_SHOWNORMAL)),
              SE_ERR_NOASSOC);
    // Nothing to open is refused before any handler.
    EXPECT_LE(Result(ShellExecute(nullptr, u"open", u"", nullptr, nullptr, SW_SHOWNORMAL)), 32);
    // Null parameters reach the handler as an empty string, hence the bar at the end of the first
    // entry. There is no third entry because the empty file name never got as far as the handler.
    EXPECT_EQ(seen, (std::vector<CString>{u"open|http://example.org/|", u"explore|Z:\\tmp|/e"}));
    platform::SetShellHandler(nullptr);
    // In test mode without a handler nothing is started.
    EXPECT_LE(Result(ShellExecute(nullptr, u"open", u"http://example.org/", nullptr, nullptr, SW_SHOWNORMAL)),
              32);
}

// Converts each argument to UTF-8 so that results compare directly with the narrow literals in the
// table.
std::vector<std::string> Split(LPCTSTR text) {
    std::vector<std::string> out;
    for (const CString& arg : platform::SplitCommandLine(text))
        out.push_back(arg.ToUtf8());
    return out;
}

TEST(ShellCommandLine, ParametersSplitByTheWindowsRules) {
    const struct {
        const char16_t* text;
        std::vector<std::string> args;
    } cases[] = {
        {u"", {}},
        {u"  a  b\tc ", {"a", "b", "c"}},
        {u"\"Z:\\My Files\\a b.xls\" /x", {"Z:\\My Files\\a b.xls", "/x"}},
        {u"a\"b c\"d", {"ab cd"}},
        {u"\\\"quoted\\\"", {"\"quoted\""}},
        {u"back\\\\\"slash x\"", {"back\\slash x"}},
        {u"C:\\dir\\ next", {"C:\\dir\\", "next"}},
        {u"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {u"\"\"", {""}},
        // A shell's operators are plain text in an argument vector.
        {u"a;rm -rf x|y", {"a;rm", "-rf", "x|y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(c.text), c.args) << CString(c.text).ToUtf8();
    EXPECT_TRUE(Split(nullptr).empty());
}

TEST(ShellDesktop, RefusalsStartNothing) {
    // Verbs the desktop has no handler for, missing files and programs: failures, nothing started.
    const struct {
        const char16_t* verb;
        const char16_t* file;
        // The exact code matters: an existing folder with an unsuitable verb is SE_ERR_NOASSOC, a
        // target that cannot be found is SE_ERR_FNF.
        INT_PTR result;
    } cases[] = {
        {u"print", u"Z:\\tmp", SE_ERR_NOASSOC},
        {u"open", u"Z:\\no\\such\\file.xls", SE_ERR_FNF},
        {u"open", u"", SE_ERR_FNF},
        {u"open", u"notepad.exe", SE_ERR_FNF},
        {u"explore", u"Z:\\no\\such", SE_ERR_FNF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, c.verb, c.file, nullptr, nullptr, 1)),
                  c.result)
            << CString(c.verb).ToUtf8() << " " << CString(c.file).ToUtf8();
}

// The spreadsheet program that was found but cannot open the file ends with an error after the
// request was accepted: the failure is told with the file's path, as the desktop's opener's is.
TEST(ShellDesktop, ASpreadsheetProgramThatFailsIsTold) {
    ASSERT_TRUE(platform::EnsureGuiApplication());
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Make());
    const std::string program = folder.Native() + "/localc";
    // The temporary stream closes at the end of the statement, so the script is complete on disk
    // before it is made executable and run.
    std::ofstream(program) << "#!/bin/sh\nexit 1\n";
    ::chmod(program.c_str(), 0755);
    const std::string report = folder.Native() + "/rep(1).xml";
    std::ofstream(report) << "<Workbook/>";
    // The value is copied below because the pointer from getenv may no longer hold after setenv
    // changes PATH.
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath != nullptr ? oldPath : "";
    ::setenv("PATH", folder.Native().c_str(), 1);
    std::vector<CString> told;
    platform::SetShellFailureHandler([&told](const CString& path) { told.push_back(path); });
    const CString windowsPath(platform::FromNativePath(report).c_str());
    const INT_PTR result =
        Result(ShellExecute(nullptr, u"open", u"excel", u"\"" + windowsPath + u"\"", nullptr, 1));
    // The exit is noticed only while events are being handled, so the loop pumps them until the
    // handler is called. The deadline keeps a lost report from hanging the run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (told.empty() && std::chrono::steady_clock::now() < until)
        platform::wnd::QtWaitForEvents(50);
    ::setenv("PATH", savedPath.c_str(), 1);
    // PATH and the handler are put back before the checks, as a failing ASSERT would leave the
    // test at once.
    platform::SetShellFailureHandler(nullptr);
    EXPECT_GT(result, 32);
    ASSERT_EQ(told.size(), 1u);
    // The request named the file by its Windows path, the failure report gives the native one.
    EXPECT_EQ(told[0].ToUtf8(), report);
}

} // namespace
