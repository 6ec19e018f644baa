/*
 * Checks the status bar through its messages: how it is divided into parts, how texts and drawing
 * styles are kept for each part, and how bad divisions are refused. The window text and the text
 * of part 0 are one and the same.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win/controls/StatusStyles.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

class StatusBarTest : public wintest::ControlTest {
protected:
    HWND MakeBar() { return Make(u"msctls_statusbar32", 0, u"", 0xE801, {0, 270, 400, 290}); }
    static std::u16string PartText(HWND h, int i) {
        // SB_GETTEXT is given no buffer size, so the texts used here have to stay below 64
        // characters.
        char16_t buffer[64] = {};
        SendMessage(h, SB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
        return buffer;
    }
};

TEST_F(StatusBarTest, PartsKeepTheirTextsAndTheWindowTextIsTheFirst) {
    HWND h = MakeBar();
    // Right edges of the parts in client coordinates.
    const int edges[] = {200, 300, -1};
    EXPECT_TRUE(SendMessage(h, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)));
    int back[3] = {};
    EXPECT_EQ(SendMessage(h, SB_GETPARTS, 3, reinterpret_cast<LPARAM>(back)), 3);
    EXPECT_EQ(back[1], 300);
    EXPECT_EQ(back[2], -1);

    EXPECT_TRUE(SendMessage(h, SB_SETTEXT, 1 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(u"NUM")));
    EXPECT_EQ(PartText(h, 1), u"NUM");
    // The low word is the length of "NUM", 3, and the high word is the drawing style set with the
    // text.
    EXPECT_EQ(SendMessage(h, SB_GETTEXTLENGTH, 1, 0), MAKELONG(3, SBT_NOBORDERS));
    EXPECT_FALSE(SendMessage(h, SB_SETTEXT, 3, reinterpret_cast<LPARAM>(u"x"))); // no such part

    SetWindowText(h, u"Ready");
    EXPECT_EQ(PartText(h, 0), u"Ready");
    SendMessage(h, SB_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Saved"));
    EXPECT_EQ(TextOf(h), u"Saved");

    RECT last{};
    EXPECT_TRUE(SendMessage(h, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&last)));
    // A part begins where the one before it ends.
    EXPECT_EQ(last.left, 300);
    EXPECT_EQ(last.right, 400); // -1 runs to the window's edge
}

TEST_F(StatusBarTest, BadPartListsAreRefused) {
    HWND h = MakeBar();
    const int edges[] = {100};
    EXPECT_FALSE(SendMessage(h, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(edges)));
    EXPECT_FALSE(SendMessage(h, SB_SETPARTS, 1, 0));
    // The array holds a single edge, so the count has to be refused before the edges are read.
    EXPECT_FALSE(SendMessage(h, SB_SETPARTS, 300, reinterpret_cast<LPARAM>(edges)));
    // After the refusals the bar still has its single initial part.
    EXPECT_EQ(SendMessage(h, SB_GETPARTS, 0, 0), 1);
}

} // namespace
