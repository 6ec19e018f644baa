/*
 * Checks the icon settings dialog from the outside: which rows its grid builds from the icon
 * providers, and how that grid replaces the list view of the dialog template. Tests that need rows
 * construct their providers on the stack first and then call Open, which creates the dialog under
 * the fixture's host window and lets it settle; only then is the grid read. Those providers are
 * gone by the time TearDown destroys the dialog.
 */
#include "pelmarlib/controls/CIconSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "pelmarlib/app/CIconSelfRegister.h"
#include "pelmarlib/app/PelmarApp.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/dialog/Dialog.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

class TestProvider : public CIconSelfRegister {
public:
    // The members are set before Init runs, so the overrides already return this provider's id and
    // title if called from there. Constructing the object is all a test does to offer its action
    // to the dialog.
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
        // The dialog goes first because host is its parent, and the app's main window pointer is
        // cleared before the window it names is destroyed.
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
    // Four providers give two rows: 900 takes its first title with the outer spaces trimmed, 901
    // is left out for its empty title, the second 900 adds nothing, and 902 becomes row 1.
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

TEST_F(CIconSettingsTest, TheListViewOfTheTemplateGivesWayToTheGridInItsPlace) {
    const DLGTEMPLATE* tmpl =
        platform::FindDialogTemplate(GetModuleHandle(u"pelmarlib"), MAKEINTRESOURCE(IDD_ICON_SETTINGS));
    ASSERT_NE(tmpl, nullptr);
    ASSERT_GE(tmpl->itemCount, 1u);
    // Pins the starting class, without which the class check on the created grid would prove
    // nothing.
    EXPECT_EQ(std::u16string(tmpl->items[0].className), std::u16string(WC_LISTVIEWW));
    TestProvider a(900, u"Печать");
    TestProvider b(902, u"Экспорт в файл");
    Open();
    CGridCtrl& grid = dlg->GetGrid();
    ASSERT_NE(grid.GetSafeHwnd(), nullptr);
    EXPECT_EQ(grid.GetDlgCtrlID(), IDC_ICON_SETTINGS_GRID);
    WCHAR cls[64] = {};
    GetClassName(grid.m_hWnd, cls, 64);
    EXPECT_NE(std::u16string(cls), std::u16string(WC_LISTVIEWW)); // re-created as the grid
    CRect rc;
    grid.GetWindowRect(&rc);
    dlg->ScreenToClient(&rc);
    // The last two values are a width and a height, so the far edge is a sum of two rounded
    // numbers. With a horizontal base unit of 7, 6 maps to 11 and 306 to 536, ending at 547, while
    // mapping 312 in one go would give 546.
    CRect units(6, 6, 306, 228); // position and size, each mapped as the dialog manager does
    dlg->MapDialogRect(&units);
    const CRect want(units.left, units.top, units.left + units.right, units.top + units.bottom);
    EXPECT_EQ(rc.left, want.left);
    EXPECT_EQ(rc.top, want.top);
    EXPECT_EQ(rc.right, want.right);
    EXPECT_EQ(rc.bottom, want.bottom);

    // At its template's size: the grid over both actions, the note below it.
    dlg->ShowWindow(SW_SHOW);
    platform::test::RunUntilIdle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(host.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(host.m_hWnd, (out / "icon_settings.png").string().c_str()));
}

} // namespace
