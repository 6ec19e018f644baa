// The information windows are visible and painted when Show/Display return, centred over their owner,
// and gone with Close or the object.

#include "pelmarlib/core/CNoCancelInfo.h"

#include "pelmarlib/core/InfoWindow.h"
#include "tests/platform/win/test/WinTestFixture.h"

namespace {

class CNoCancelInfoTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        m_main = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 700, 500});
    }
    void TearDown() override {
        // The main window is an application-wide setting. It is cleared here so that the next test
        // does not find a handle from this one.
        SetAppMainWindow(nullptr);
        WinTest::TearDown();
    }

    // Compares left + right and top + bottom, which are twice the centre, so nothing is halved. A
    // window 5 wide in an owner from 0 to 10 can only sit at 2 to 7, a sum of 9 against 10, hence
    // the tolerance of 1.
    static void ExpectCentredOver(HWND h, HWND over) {
        RECT r{}, o{};
        GetWindowRect(h, &r);
        GetWindowRect(over, &o);
        EXPECT_LE(std::abs((r.left + r.right) - (o.left + o.right)), 1);
        EXPECT_LE(std::abs((r.top + r.bottom) - (o.top + o.bottom)), 1);
    }

    HWND m_main = nullptr;
};

TEST_F(CNoCancelInfoTest, ShownOverTheMainWindowUntilClosed) {
    SetAppMainWindow(m_main);
    // No owner is passed, so the window has to find the one set by SetAppMainWindow just before.
    CNoCancelInfo info(nullptr);
    info.Show();
    HWND h = info.GetSafeHwnd();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(GetWindow(h, GW_OWNER), m_main);
    ExpectCentredOver(h, m_main);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(h, &update, FALSE)); // painted already
    info.Close();
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(CNoCancelInfoTest, WaitDialogGoesWithItsObject) {
    HWND h = nullptr;
    {
        CWaitDialog wait;
        wait.Display(m_main, u"Загрузка словаря");
        // The handle is copied out because the dialog object no longer exists when IsWindow is
        // asked about it.
        h = wait.GetSafeHwnd();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(wait.m_sText, CString(u"Загрузка словаря"));
        EXPECT_TRUE(IsWindowVisible(h));
        ExpectCentredOver(h, m_main);
    }
    EXPECT_FALSE(IsWindow(h));
}

} // namespace
