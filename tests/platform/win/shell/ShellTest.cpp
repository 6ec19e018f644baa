#include "platform/win/shell/Shell.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/win/test/WinTestFixture.h"

namespace {

using ShellTest = wintest::WinTest;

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
    accept = false;
    EXPECT_EQ(Result(ShellExecute(nullptr, u"explore", u"Z:\\tmp", u"/e", nullptr, SW_SHOWNORMAL)),
              SE_ERR_NOASSOC);
    // Nothing to open is refused before any handler.
    EXPECT_LE(Result(ShellExecute(nullptr, u"open", u"", nullptr, nullptr, SW_SHOWNORMAL)), 32);
    EXPECT_EQ(seen, (std::vector<CString>{u"open|http://example.org/|", u"explore|Z:\\tmp|/e"}));
    platform::SetShellHandler(nullptr);
    // In test mode without a handler nothing is started.
    EXPECT_LE(Result(ShellExecute(nullptr, u"open", u"http://example.org/", nullptr, nullptr, SW_SHOWNORMAL)),
              32);
}

} // namespace
