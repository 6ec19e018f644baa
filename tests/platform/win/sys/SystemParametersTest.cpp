/*
 * Checks SystemParametersInfo for the work area, the non-client metrics, the effect flags and the
 * wheel setting, together with the double-click and caret timings. Values come from the monitor
 * table or from defaults that can be overridden. ResetSystemTables brings the defaults back, and
 * the fixture calls it after each test.
 */
#include "platform/win/sys/SystemParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/sys/LastError.h"
#include "platform/win/sys/Monitors.h"
#include "platform/win/sys/SystemTables.h"

namespace {

class SystemParametersTest : public ::testing::Test {
protected:
    void TearDown() override { platform::ResetSystemTables(); }
};

TEST_F(SystemParametersTest, WorkAreaIsThePrimaryMonitors) {
    RECT r{};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0));
    EXPECT_EQ(r.bottom, 984);
    const platform::MonitorSpec spec{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    // The work area is looked up on every call, so a new monitor table shows at once.
    platform::SetMonitors(&spec, 1);
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0));
    EXPECT_EQ(r.right, 1920);
    EXPECT_EQ(r.bottom, 1040);
}

TEST_F(SystemParametersTest, NonClientMetricsInBothSizes) {
    // The 500-byte form of older systems must not be written past its end.
    unsigned char buffer[sizeof(NONCLIENTMETRICS)];
    // The pattern makes stray writes visible: byte 500 is the first one past the short form and
    // must still be 0xAB afterwards.
    std::memset(buffer, 0xAB, sizeof(buffer));
    auto* m = reinterpret_cast<NONCLIENTMETRICS*>(buffer);
    m->cbSize = NONCLIENTMETRICS_V1_SIZE;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, NONCLIENTMETRICS_V1_SIZE, m, 0));
    EXPECT_EQ(m->cbSize, NONCLIENTMETRICS_V1_SIZE);
    EXPECT_EQ(m->iScrollWidth, 17);
    EXPECT_EQ(m->iCaptionHeight, 18);
    // A negative height means the height of the characters, here 12 pixels, without the internal
    // leading.
    EXPECT_EQ(m->lfMessageFont.lfHeight, -12);
    EXPECT_EQ(std::u16string(m->lfMenuFont.lfFaceName), u"Segoe UI");
    EXPECT_EQ(buffer[500], 0xAB);

    NONCLIENTMETRICS full{};
    full.cbSize = sizeof(full);
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(full), &full, 0));
    // This field exists only in the full form, after the first 500 bytes.
    EXPECT_EQ(full.iPaddedBorderWidth, 0);

    NONCLIENTMETRICS wrong{};
    // 400 matches neither accepted size, so the call fails even though both sizes agree.
    wrong.cbSize = 400;
    EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 400, &wrong, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    full.cbSize = sizeof(full);
    // Either size would do on its own; the call fails because cbSize and uiParam differ.
    EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 500, &full, 0)); // uiParam disagrees
}

TEST_F(SystemParametersTest, EffectFlagsAreOffAndOverridable) {
    for (UINT action :
         {SPI_GETMENUANIMATION, SPI_GETKEYBOARDCUES, SPI_GETUIEFFECTS, SPI_GETMENUFADE, SPI_GETFLATMENU}) {
        // Starts as neither TRUE nor FALSE, so the check passes only if the call really wrote a
        // value.
        BOOL flag = 7;
        ASSERT_TRUE(SystemParametersInfo(action, 0, &flag, 0)) << action;
        EXPECT_EQ(flag, FALSE) << action;
    }
    platform::SetSystemParameter(SPI_GETFLATMENU, TRUE);
    BOOL flat = FALSE;
    SystemParametersInfo(SPI_GETFLATMENU, 0, &flat, 0);
    EXPECT_EQ(flat, TRUE);

    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ(lines, 3u);
    // An action that is not supported returns FALSE.
    EXPECT_FALSE(SystemParametersInfo(0x0014 /* SPI_SETDESKWALLPAPER */, 0, &lines, 0));

    platform::ResetSystemTables();
    // flat still holds TRUE from the override, so FALSE here proves that the reset removed it.
    SystemParametersInfo(SPI_GETFLATMENU, 0, &flat, 0);
    EXPECT_EQ(flat, FALSE);
}

TEST_F(SystemParametersTest, InputTimingsResetWithTheTables) {
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
    SetDoubleClickTime(900);
    SetCaretBlinkTime(100);
    EXPECT_EQ(GetDoubleClickTime(), 900u);
    SetDoubleClickTime(0); // 0 is the default again, as Win32 has it
    EXPECT_EQ(GetDoubleClickTime(), 500u);
    // The caret time is still 100 at this point, so it is the value that shows the reset reaching
    // the timings.
    platform::ResetSystemTables();
    EXPECT_EQ(GetCaretBlinkTime(), 530u);
}

} // namespace
