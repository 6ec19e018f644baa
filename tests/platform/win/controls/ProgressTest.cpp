/*
 * Sends progress bar messages to a real control and checks the answers, the stored position and
 * the pixels drawn. The first test walks one control through a chain of messages, and the second
 * samples points on both sides of the filled part.
 */
#include <gtest/gtest.h>

#include "platform/win/controls/CommonControls.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

class ProgressTest : public wintest::ControlTest {};

TEST_F(ProgressTest, PositionRangeAndSteps) {
    HWND h = Make(u"msctls_progress32", 0, u"", 3, {10, 10, 112, 30});
    EXPECT_EQ(SendMessage(h, PBM_GETRANGE, TRUE, 0), 0);
    EXPECT_EQ(SendMessage(h, PBM_GETRANGE, FALSE, 0), 100);
    // The rows share one control, so their order matters: each starts from the position the
    // previous row left. With step 15 and range 0 to 50, 30 becomes 45; the next step reaches 60,
    // 10 past the end, and lands on 10. The new range 20 to 40 then lifts 10 to 20.
    struct Case {
        UINT msg;
        WPARAM w;
        LPARAM l;
        LRESULT answer;
        int pos;
    } cases[] = {
        {PBM_SETRANGE32, 0, 50, MAKELONG(0, 100), 0},
        {PBM_SETPOS, 60, 0, 0, 50}, // kept in range
        {PBM_DELTAPOS, static_cast<WPARAM>(-20), 0, 50, 30},
        {PBM_SETSTEP, 15, 0, 10, 30},
        {PBM_STEPIT, 0, 0, 30, 45},
        {PBM_STEPIT, 0, 0, 45, 10}, // past the end it starts again
        {PBM_SETRANGE, 0, MAKELPARAM(20, 40), MAKELONG(0, 50), 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(h, c.msg, c.w, c.l), c.answer) << std::hex << c.msg;
        EXPECT_EQ(SendMessage(h, PBM_GETPOS, 0, 0), c.pos) << std::hex << c.msg;
    }
    PBRANGE r{};
    SendMessage(h, PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.iLow, 20);
    EXPECT_EQ(r.iHigh, 40);
}

TEST_F(ProgressTest, FillsTheDonePart) {
    HWND h = Make(u"msctls_progress32", 0, u"", 3, {10, 10, 112, 30}); // 100 wide inside the frame
    // At 100 pixels for 100 positions, 25 fills x = 10 but not x = 40.
    SendMessage(h, PBM_SETPOS, 25, 0);
    EXPECT_EQ(Pixel(h, 10, 10), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(Pixel(h, 40, 10), GetSysColor(COLOR_3DFACE));
    SendMessage(h, PBM_SETBARCOLOR, 0, RGB(0, 128, 0));
    SendMessage(h, PBM_SETPOS, 50, 0);
    EXPECT_EQ(Pixel(h, 40, 10), RGB(0, 128, 0));
    EXPECT_EQ(Pixel(h, 60, 10), GetSysColor(COLOR_3DFACE));
}

} // namespace
