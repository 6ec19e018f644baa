// The system date picker with the co-window: a changed date marks the form modified while the form
// still gets the notification, and dates go in and out with the library's empty and invalid rules.

#include "pelmarlib/controls/CDateTimeCtrlEx.h"

#include "pelmarlib/app/PelmarApp.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using platform::test::RunUntilIdle;

class NotedForm : public cowndtest::CCoTestForm {
public:
    int changes = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == DTN_DATETIMECHANGE)
            ++changes;
        return CCoTestForm::WindowProc(message, wParam, lParam);
    }
};

class DateTimeCtrlExTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_NE(MakePopup(form, {100, 100, 400, 300}), nullptr);
        form.ShowWindow(SW_SHOW);
        ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | DTS_SHOWNONE, CRect(10, 10, 130, 32),
                                  &form, 100));
        picker.SetCoParent(&form);
        RunUntilIdle();
        form.SetModify(0);
    }
    void TearDown() override {
        picker.DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    CPelmarApp app;
    NotedForm form;
    CDateTimeCtrlEx picker;
};

TEST_F(DateTimeCtrlExTest, AChangedDateMarksTheFormAndStillReachesIt) {
    picker.SetFocus();
    platform::test::PressKey(VK_DOWN);
    RunUntilIdle();
    EXPECT_TRUE(form.IsModified());
    EXPECT_EQ(form.changes, 1);
    EXPECT_EQ(picker.GetDate(), CxOleDateTime(2024, 1, 14, 10, 0, 0));
}

TEST_F(DateTimeCtrlExTest, DatesGoInAndOutWithTheLibrarysRules) {
    picker.SetDate(CxOleDateTime(2022, 5, 6, 0, 0, 0));
    EXPECT_TRUE(picker.isDateValid());
    EXPECT_EQ(picker.GetDate(), CxOleDateTime(2022, 5, 6, 0, 0, 0));

    // A null date leaves the picker without one; reading it says so.
    picker.SetDate(CxOleDateTime());
    SYSTEMTIME st{};
    EXPECT_EQ(picker.GetTime(&st), static_cast<DWORD>(GDT_NONE));
    EXPECT_TRUE(picker.isDateValid());
    EXPECT_EQ(picker.GetDate().GetStatus(), COleDateTime::null);
    EXPECT_FALSE(form.IsModified()) << "setting a date is not an edit";
}

} // namespace
