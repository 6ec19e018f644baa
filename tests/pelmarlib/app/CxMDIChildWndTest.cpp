// The child frame: the title with the modification mark, the status-bar prompt, and the main menu
// handed to the menu extensions once per distinct menu.

#include "pelmarlib/app/CxMDIChildWnd.h"

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "platform/afx/CMenu.h"
#include "tests/pelmarlib/app/MDIFrameFixture.h"

namespace {

using mditest::MDIFrameTest;

// Counts the menus it was handed.
class CountingMenuExt : public CMainMenuExt {
public:
    std::vector<HMENU> menus;
    int ExtendMainMenu(CMenu* pMenu) override {
        menus.push_back(pMenu != nullptr ? pMenu->GetSafeHmenu() : nullptr);
        return 1;
    }
};

class ChildFrameTest : public MDIFrameTest {
protected:
    void SetUp() override {
        MDIFrameTest::SetUp();
        ASSERT_NE(MakeMain(), nullptr);
        main->ShowWindow(SW_SHOW);
    }
    CString Text(CWnd* w) {
        CString s;
        w->GetWindowText(s);
        return s;
    }
};

TEST_F(ChildFrameTest, AModifiedDocumentsTitleCarriesAStar) {
    mditest::CNoteDoc* doc = NewDoc();
    ASSERT_NE(doc, nullptr);
    CxMDIChildWnd* child = FrameOf(doc);
    ASSERT_NE(child, nullptr);
    child->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(Text(child), doc->GetTitle());
    doc->SetModifiedFlag(TRUE);
    child->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(Text(child), doc->GetTitle() + u"*");
    doc->SetModifiedFlag(FALSE);
    child->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(Text(child), doc->GetTitle());
    EXPECT_FALSE(child->IsMainFrame());
}

TEST_F(ChildFrameTest, EachChildHandsTheSameMainMenuToTheExtensionsOnce) {
    CountingMenuExt ext;
    ext.Init(1);
    CxMDIChildWnd* first = FrameOf(NewDoc());
    CxMDIChildWnd* second = FrameOf(NewDoc());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (int round = 0; round < 3; ++round) {
        main->MDIActivate(first);
        main->MDIActivate(second);
    }
    Pump();
    const HMENU menu = ::GetMenu(main->m_hWnd);
    ASSERT_NE(menu, nullptr);
    // The children share their document's menu, which is the main menu while they are active.
    EXPECT_EQ(ext.menus.size(), 2u);
    for (HMENU m : ext.menus)
        EXPECT_EQ(m, menu);

    // A new child hands it over once more, however often it is activated.
    const size_t before = ext.menus.size();
    CxMDIChildWnd* third = FrameOf(NewDoc());
    main->MDIActivate(first);
    main->MDIActivate(third);
    main->MDIActivate(first);
    main->MDIActivate(third);
    EXPECT_EQ(ext.menus.size(), before + 1);
}

TEST_F(ChildFrameTest, ThePromptOfACommandIsItsStringUpToTheLineFeed) {
    CxMDIChildWnd* child = FrameOf(NewDoc());
    ASSERT_NE(child, nullptr);
    CString prompt;
    child->GetMessageString(mditest::kCmdWithPrompt, prompt);
    EXPECT_EQ(prompt, CString(u"Opens the register"));
    child->GetMessageString(4711, prompt);
    EXPECT_TRUE(prompt.IsEmpty());
}

// The document windows are maximised from the first on; once every window was closed (a period
// closing or a restore closes them all) the next one opens maximised again, not at a default size
// that the frame cuts off at the bottom. One the user restored keeps its successors restored.
TEST_F(ChildFrameTest, AWindowOpenedWhenNoneIsOpenOpensMaximised) {
    CxMDIChildWnd* first = FrameOf(NewDoc());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsZoomed());
    CxMDIChildWnd* second = FrameOf(NewDoc());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsZoomed()) << "opened over a maximised window";
    second->SendMessage(WM_CLOSE);
    first->SendMessage(WM_CLOSE);
    Pump();
    ASSERT_EQ(main->MDIGetActive(), nullptr);
    CxMDIChildWnd* after = FrameOf(NewDoc());
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->IsZoomed()) << "opened after every window was closed";
    after->MDIRestore();
    EXPECT_FALSE(after->IsZoomed());
    CxMDIChildWnd* restored = FrameOf(NewDoc());
    ASSERT_NE(restored, nullptr);
    EXPECT_FALSE(restored->IsZoomed()) << "opened over a restored window";
}

} // namespace
