#include "platform/win/shell/Shell.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/test/TestDriver.h"

namespace {

std::vector<std::string> Split(LPCTSTR text) {
    std::vector<std::string> out;
    for (const CString& arg : platform::SplitCommandLine(text))
        out.push_back(arg.ToUtf8());
    return out;
}

TEST(ShellTest, ParametersSplitByTheWindowsRules) {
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

TEST(ShellTest, TheHandlerSeesTheRequestAndGivesTheResult) {
    std::vector<platform::ShellRequest> seen;
    platform::SetShellHandler([&](const platform::ShellRequest& r) -> INT_PTR {
        seen.push_back(r);
        return r.verb == u"print" ? SE_ERR_NOASSOC : 42;
    });
    const HWND owner = reinterpret_cast<HWND>(7);
    EXPECT_EQ(
        reinterpret_cast<INT_PTR>(ShellExecute(owner, u"open", u"Z:\\tmp\\a.xls", u"/r", u"Z:\\tmp", 3)), 42);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecute(nullptr, u"print", u"x", nullptr, nullptr, 1)),
              SE_ERR_NOASSOC);
    platform::SetShellHandler(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hwnd, owner);
    EXPECT_EQ(seen[0].file, u"Z:\\tmp\\a.xls");
    EXPECT_EQ(seen[0].parameters, u"/r");
    EXPECT_EQ(seen[0].directory, u"Z:\\tmp");
    EXPECT_EQ(seen[0].nShowCmd, 3);
    EXPECT_EQ(seen[1].parameters, u"");
}

TEST(ShellTest, NothingStartsInTestModeWithoutAHandler) {
    platform::test::SetTestMode(true);
    EXPECT_EQ(
        reinterpret_cast<INT_PTR>(ShellExecute(nullptr, u"open", u"Z:\\bin\\true", nullptr, nullptr, 1)),
        SE_ERR_ACCESSDENIED);
    platform::test::SetTestMode(false);
}

TEST(ShellTest, RefusalsOfTheDesktopStartNothing) {
    // Verbs the desktop has no handler for, missing files and programs: failures, nothing started.
    const struct {
        const char16_t* verb;
        const char16_t* file;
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

} // namespace
