// The framework's date picker and month calendar classes over the layer's controls: dates as
// COleDateTime with none and invalid, ranges with open sides, the calendar's selection and size.

#include "platform/afx/controls/CDateTimeCtrl.h"

#include "tests/platform/afx/AfxTestFixture.h"

namespace {

// Gives each test a fresh date picker and month calendar under one popup. The parent is declared
// first so that the two child objects are destroyed before it.
class DateTimeCtrlTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        // The base fixture is set up before any window is made. A failed assertion in this method
        // keeps the test body from running.
        AfxTest::SetUp();
        ASSERT_NE(MakePopup(parent), nullptr);
        // DTS_SHOWNONE lets the picker hold no date, which the null-status check relies on.
        ASSERT_TRUE(
            picker.Create(WS_CHILD | WS_VISIBLE | DTS_SHOWNONE, CRect(10, 10, 130, 32), &parent, 100));
        // The calendar starts at only 10 by 10, so a later match with its required size has to
        // come from SizeMinReq.
        ASSERT_TRUE(calendar.Create(WS_CHILD | WS_VISIBLE, CRect(10, 40, 20, 50), &parent, 101));
    }
    CWnd parent;
    CDateTimeCtrl picker;
    CMonthCalCtrl calendar;
};

TEST_F(DateTimeCtrlTest, ThePickersDateIsAValueNoneOrRefused) {
    EXPECT_TRUE(picker.SetTime(COleDateTime(2023, 7, 8, 9, 10, 11)));
    COleDateTime read;
    EXPECT_TRUE(picker.GetTime(read));
    EXPECT_EQ(read, COleDateTime(2023, 7, 8, 9, 10, 11));

    COleDateTime none;
    none.SetStatus(COleDateTime::null);
    EXPECT_TRUE(picker.SetTime(none));
    // Reading succeeds even when no date is set; the null status tells the caller that there is
    // none.
    EXPECT_TRUE(picker.GetTime(read));
    EXPECT_EQ(read.GetStatus(), COleDateTime::null);

    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    // An invalid date is refused, unlike a null one, which clears the picker.
    EXPECT_FALSE(picker.SetTime(invalid));
}

TEST_F(DateTimeCtrlTest, ARangeMayBeOpenOnEitherSide) {
    const COleDateTime low(2020, 1, 1, 0, 0, 0);
    EXPECT_TRUE(picker.SetRange(&low, nullptr));
    COleDateTime readLow;
    COleDateTime readHigh;
    // The flag reports only the side that has a limit, and the open side is returned with null
    // status.
    EXPECT_EQ(picker.GetRange(&readLow, &readHigh), GDTR_MIN);
    EXPECT_EQ(readLow, low);
    EXPECT_EQ(readHigh.GetStatus(), COleDateTime::null);

    EXPECT_TRUE(calendar.SetRange(nullptr, &low));
    // The same variables are reused, so readLow, which held a date, must be reset to null for the
    // side that is now open.
    EXPECT_EQ(calendar.GetRange(&readLow, &readHigh), GDTR_MAX);
    EXPECT_EQ(readLow.GetStatus(), COleDateTime::null);
    EXPECT_EQ(readHigh, low);
}

TEST_F(DateTimeCtrlTest, TheCalendarsSelectionAndSize) {
    EXPECT_TRUE(calendar.SetCurSel(COleDateTime(2024, 2, 29, 0, 0, 0)));
    COleDateTime sel;
    EXPECT_TRUE(calendar.GetCurSel(sel));
    EXPECT_EQ(sel, COleDateTime(2024, 2, 29, 0, 0, 0));
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_FALSE(calendar.SetCurSel(invalid));

    RECT wanted{};
    ASSERT_TRUE(calendar.GetMinReqRect(&wanted));
    EXPECT_TRUE(calendar.SizeMinReq());
    CRect rc;
    calendar.GetWindowRect(&rc);
    // Only width and height are compared, because GetWindowRect gives screen coordinates and the
    // positions would differ.
    EXPECT_EQ(rc.Width(), wanted.right - wanted.left);
    EXPECT_EQ(rc.Height(), wanted.bottom - wanted.top);
    // The picker has a calendar control only while it is dropped down, and it is closed here.
    EXPECT_EQ(picker.GetMonthCalCtrl(), nullptr);
}

} // namespace
