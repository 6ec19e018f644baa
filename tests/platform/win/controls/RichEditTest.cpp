#include "platform/win/controls/RichEdit.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

using platform::test::RunUntilIdle;

class RichEditTest : public wintest::ControlTest {};

TEST_F(RichEditTest, TextSelectionsAndRanges) {
    HWND h = Make(RICHEDIT_CLASS, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, u"Первая строка\r\nвторая",
                  3, {10, 10, 210, 110});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessage(h, EM_GETLINECOUNT, 0, 0), 2);
    CHARRANGE cr{2, 7};
    EXPECT_EQ(SendMessage(h, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr)), 7);
    CHARRANGE got{};
    SendMessage(h, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.cpMin, 2);
    EXPECT_EQ(got.cpMax, 7);
    char16_t buffer[64] = {};
    EXPECT_EQ(SendMessage(h, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_EQ(std::u16string(buffer), u"рвая ");
    TEXTRANGE tr{{15, -1}, buffer};
    EXPECT_EQ(SendMessage(h, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr)), 6);
    EXPECT_EQ(std::u16string(buffer), u"вторая");
    EXPECT_EQ(SendMessage(h, EM_EXLINEFROMCHAR, 0, 16), 1);
    EXPECT_EQ(SendMessage(h, EM_GETTEXTLENGTHEX, 0, 0), 21);

    SendMessage(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"X"));
    EXPECT_EQ(TextOf(h), u"ПеXстрока\r\nвторая");
    SendMessage(h, EM_SETREADONLY, TRUE, 0);
    SetFocus(h);
    platform::test::TypeText(u"zz");
    RunUntilIdle();
    EXPECT_EQ(TextOf(h), u"ПеXстрока\r\nвторая");

    SendMessage(h, EM_SETREADONLY, FALSE, 0);
    SendMessage(h, EM_EXLIMITTEXT, 0, 20);
    SendMessage(h, EM_SETSEL, 100, 100);
    platform::test::TypeText(u"abcdef");
    RunUntilIdle();
    EXPECT_EQ(TextOf(h).size(), 20u);
    EXPECT_EQ(SendMessage(h, EM_SETEVENTMASK, 0, ENM_CHANGE), static_cast<LRESULT>(ENM_NONE));
    EXPECT_EQ(SendMessage(h, EM_GETEVENTMASK, 0, 0), static_cast<LRESULT>(ENM_CHANGE));
}

} // namespace
