#include "pelmarlib/controls/CIconSettings.h"

#include <gtest/gtest.h>

#include <memory>

#include "pelmarlib/app/CIconSelfRegister.h"
#include "pelmarlib/app/PelmarApp.h"
#include "platform/win/test/TestDriver.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

class TestProvider : public CIconSelfRegister {
public:
    TestProvider(UINT nVar, LPCWSTR pszTitle) : m_nVar(nVar), m_sTitle(pszTitle) { Init(1); }
    UINT GetVarIconID() override { return m_nVar; }
    UINT GetIconID() override { return 1; }
    CString GetActionTitle() override { return m_sTitle; }

private:
    UINT m_nVar;
    CString m_sTitle;
};

class CIconSettingsTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            host.CreateEx(0, kClass, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 700, 560), nullptr, 0));
        app.m_pMainWnd = &host;
    }
    void TearDown() override {
        dlg.reset();
        app.m_pMainWnd = nullptr;
        host.DestroyWindow();
        AfxTest::TearDown();
    }
    void Open() {
        dlg = std::make_unique<CIconSettings>(&host);
        ASSERT_TRUE(dlg->Create(IDD_ICON_SETTINGS, &host));
        for (int i = 0; i < 3; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
        }
    }

    CPelmarApp app;
    CWnd host;
    std::unique_ptr<CIconSettings> dlg;
};

TEST_F(CIconSettingsTest, WithoutProvidersTheGridIsEmptyWithItsTwoColumns) {
    Open();
    CGridCtrl& grid = dlg->GetGrid();
    ASSERT_NE(grid.GetSafeHwnd(), nullptr);
    EXPECT_EQ(grid.IMGetItemCount(), 0);
    EXPECT_EQ(grid.GetHeaderCtrl()->GetItemCount(), 2);
    EXPECT_EQ(grid.GetVisibleColumn(0)->sCaption, CString(u"Название действия"));
    EXPECT_EQ(grid.GetVisibleColumn(1)->nWidth, 128);
    EXPECT_EQ(dlg->GetResourceID(), 5587u);
}

TEST_F(CIconSettingsTest, OneRowPerIconIdWithTheFirstTitleAndSixtyFourPixelsHigh) {
    TestProvider a(900, u"  Печать  ");
    TestProvider b(901, u"");
    TestProvider c(900, u"Другая печать");
    TestProvider d(902, u"Экспорт");
    Open();
    CGridCtrl& grid = dlg->GetGrid();
    ASSERT_EQ(grid.IMGetItemCount(), 2);
    EXPECT_EQ(grid.GetItemText(0, 0), CString(u"Печать"));
    EXPECT_EQ(grid.GetItemText(1, 0), CString(u"Экспорт"));
    EXPECT_EQ(grid.GetHeight(0), 64);
    EXPECT_EQ(grid.GetHeight(1), 64);
}

} // namespace
