// Tab dialogs: pages restricted to one class, and the information bar showing the dialog's caption
// with the current page's caption and icon.

#include "pelmarlib/forms/CxTabDialog.h"

#include <iterator>

#include "pelmarlib/controls/CDlgInfoBar.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/test/TestDriver.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"

namespace {

constexpr UINT kTabDlg = 9484;

const DLGITEMTEMPLATE kTabDlgItems[] = {
    {u"STATIC", u"", kIdDialogTab, WS_VISIBLE | SS_LEFT, 0, 0, 20, 150, 60},
    {u"STATIC", u"", kIdInfoBar, WS_VISIBLE | SS_LEFT, 0, 0, 0, 150, 18},
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 100, 84, 50, 14},
};
const DLGTEMPLATE kTabDialog{.style = WS_POPUP | WS_CAPTION,
                             .exStyle = 0,
                             .x = 20,
                             .y = 20,
                             .cx = 160,
                             .cy = 100,
                             .caption = u"Настройки",
                             .fontName = u"MS Shell Dlg",
                             .pointSize = 8,
                             .items = kTabDlgItems,
                             .itemCount = std::size(kTabDlgItems)};
const platform::DialogRegistration s_tabDialog(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                               kTabDlg, kTabDialog);

} // namespace

namespace tabdialogtest {

// A page made in place by the tab control; counts the objects that went.
class CTabDialogPage : public CWnd, public CCoWndEx {
    DECLARE_DYNCREATE(CTabDialogPage)
public:
    CTabDialogPage() { InitCoWnd(this, kCoWndDefault); }
    ~CTabDialogPage() override {
        ++s_deleted;
        if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
            DestroyWindow();
    }
    int CreateInplaceWindow(CCoWnd*, CWnd* pParent) override {
        return CreateEx(0, u"WinTestLog", u"page", WS_CHILD, CRect(0, 0, 10, 10), pParent, 902) ? 1 : 0;
    }
    static int s_deleted;
};
int CTabDialogPage::s_deleted = 0;
IMPLEMENT_DYNCREATE(CTabDialogPage, CWnd)

class COtherDialogPage : public CTabDialogPage {
    DECLARE_DYNCREATE(COtherDialogPage)
};
IMPLEMENT_DYNCREATE(COtherDialogPage, CTabDialogPage)

} // namespace tabdialogtest

namespace {

using tabdialogtest::COtherDialogPage;
using tabdialogtest::CTabDialogPage;

class CTestTabDialog : public CxTabDialog {
public:
    CTestTabDialog() : CxTabDialog(kTabDlg) {}
    using CxTabDialog::AddTab;
};

class TabDialogTest : public formtest::FormDialogTest {
protected:
    void SetUp() override {
        FormDialogTest::SetUp();
        CTabDialogPage::s_deleted = 0;
    }
    static CDlgInfoBar* Bar(CWnd& dlg) {
        return dynamic_cast<CDlgInfoBar*>(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, kIdInfoBar)));
    }
};

TEST_F(TabDialogTest, ARestrictedDialogTakesPagesOfItsClassOnlyAndDeletesARefusedOwnedPage) {
    struct Case {
        bool restricted;
        int classPage;  // AddTab by class of the other class
        int objectPage; // AddTab of an owned object of the other class
        int deleted;
    };
    const Case cases[] = {{true, -1, -1, 1}, {false, 1, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restricted);
        CTabDialogPage::s_deleted = 0;
        CTestTabDialog dlg;
        if (c.restricted)
            dlg.ShowOnly(RUNTIME_CLASS(CTabDialogPage));
        EXPECT_EQ(dlg.AddTab(u"Общие", RUNTIME_CLASS(CTabDialogPage), 131), 0);
        EXPECT_EQ(dlg.AddTab(u"Прочие", RUNTIME_CLASS(COtherDialogPage)), c.classPage);
        EXPECT_EQ(dlg.AddTab(u"Объект", new COtherDialogPage, 1), c.objectPage);
        EXPECT_EQ(CTabDialogPage::s_deleted, c.deleted);
        // A derived class is not the class the dialog is restricted to; its own class is.
        EXPECT_EQ(dlg.AddTab(u"Своя", new CTabDialogPage, 1), c.restricted ? 1 : 3);
        EXPECT_EQ(dlg.GetTabCtrl().GetItemCount(), c.restricted ? 2 : 4);
    }
    // The pages that were accepted went with their dialogs; none was deleted twice.
    EXPECT_EQ(CTabDialogPage::s_deleted, 2);
}

TEST_F(TabDialogTest, TheInfoBarShowsTheCaptionAndTheCurrentPage) {
    CTestTabDialog dlg;
    dlg.AddTab(u"Общие", RUNTIME_CLASS(CTabDialogPage), 131);
    dlg.AddTab(u"Печать", new CTabDialogPage, 1);
    ASSERT_TRUE(dlg.Create(kTabDlg, &owner));
    CDlgInfoBar* bar = Bar(dlg);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(dlg.GetCaption(), u"Настройки");
    // Before the tab control has its own window no page is current.
    EXPECT_EQ(bar->GetTitle(), u"Настройки");
    EXPECT_EQ(bar->GetIconID(), 0u);

    platform::test::RunUntilIdle();
    ASSERT_NE(dlg.GetTabCtrl().m_hWnd, nullptr);
    EXPECT_EQ(dlg.GetTabCtrl().GetDlgCtrlID(), static_cast<int>(kIdDialogTab));
    EXPECT_EQ(dlg.GetTabCtrl().GetCurSel(), 0);
    EXPECT_EQ(bar->GetTitle(), u"Настройки");
    EXPECT_EQ(bar->GetDetails(), u"Общие");
    EXPECT_EQ(bar->GetIconID(), 131u);

    dlg.GetTabCtrl().SetCurSel(1);
    EXPECT_EQ(bar->GetTitle(), u"Настройки");
    EXPECT_EQ(bar->GetDetails(), u"Печать");
    EXPECT_EQ(bar->GetIconID(), 0u);
    dlg.DestroyWindow();
}

} // namespace
