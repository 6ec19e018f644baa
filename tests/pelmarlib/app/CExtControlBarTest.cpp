// The toolkit's control bar: its context menu is built by its co-window's hooks with a separator only
// between what the two hooks add, the chosen command goes to the main window, and the bar takes its
// side of the frame's layout.

#include "pelmarlib/app/CExtControlBar.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/afx/CMenu.h"
#include "platform/win/WinApi.h"
#include "platform/win/menu/MenuScript.h"
#include "tests/platform/afx/AfxTestFixture.h"

#include <vector>

namespace {

using platform::test::kModalPopupMenu;
using platform::test::ScriptModal;

class CMainFrame : public CFrameWnd {
public:
    std::vector<UINT> commands;
    void OnCommandRange(UINT id) { commands.push_back(id); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_COMMAND_RANGE(3000, 3999, &CMainFrame::OnCommandRange)
END_MESSAGE_MAP()

// Adds the items it is given before and after the bar's own.
class CMenuBar : public CExtControlBar {
public:
    std::vector<UINT> before, after;
    void OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems, CWnd*) override {
        for (UINT id : before)
            pMenu->AppendMenu(MF_STRING, id, u"пункт");
        if (!before.empty())
            bHasItems = 1;
    }
    void OnCreateContextMenuAfter(CMenu* pMenu, int& bHasItems, CWnd*) override {
        for (UINT id : after)
            pMenu->AppendMenu(MF_STRING, id, u"пункт");
        if (!after.empty())
            bHasItems = 1;
    }
};

class ExtControlBarTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        frame = new CMainFrame;
        ASSERT_TRUE(frame->Create(nullptr, u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300),
                                  nullptr, nullptr));
        AfxGetApp()->m_pMainWnd = frame;
    }
    void TearDown() override {
        if (::IsWindow(bar.m_hWnd))
            bar.DestroyWindow();
        AfxGetApp()->m_pMainWnd = nullptr;
        frame->DestroyWindow();
        AfxTest::TearDown();
    }
    // The ids of the menu the bar shows on a right click (0 for a separator), choosing `choice`.
    std::vector<UINT> RightClick(UINT choice) {
        std::vector<UINT> ids;
        ScriptModal(kModalPopupMenu, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            const auto* details = platform::test::MenuDetails(ctx);
            if (details != nullptr) {
                CMenu* menu = CMenu::FromHandle(details->menu);
                for (int i = 0; i < menu->GetMenuItemCount(); ++i)
                    ids.push_back(menu->GetMenuItemID(i));
            }
            return static_cast<INT_PTR>(choice);
        });
        bar.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(10, 10));
        return ids;
    }

    CPelmarApp app;
    CMainFrame* frame = nullptr;
    CMenuBar bar;
};

TEST_F(ExtControlBarTest, TheContextMenuSeparatesOnlyWhatBothHooksAdd) {
    ASSERT_TRUE(bar.Create(u"Панель", frame, 0xE810));
    struct Case {
        std::vector<UINT> before, after, shown;
    };
    const Case cases[] = {
        {{3001}, {3002}, {3001, 0, 3002}},
        {{}, {3002, 3003}, {3002, 3003}}, // nothing before: no leading separator
        {{3001}, {}, {3001, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.size());
        bar.before = c.before;
        bar.after = c.after;
        frame->commands.clear();
        EXPECT_EQ(RightClick(c.shown.front()), c.shown);
        EXPECT_EQ(frame->commands, std::vector<UINT>{c.shown.front()});
    }
    // Nothing chosen: nothing sent.
    frame->commands.clear();
    EXPECT_EQ(RightClick(0).size(), 2u);
    EXPECT_TRUE(frame->commands.empty());
}

TEST_F(ExtControlBarTest, TheBarTakesItsSideOfTheLayoutAtItsDockedSize) {
    struct Case {
        DWORD side;
        CRect expected; // in a 300 x 200 client area
        CRect rest;     // what it leaves to the others
    };
    const Case cases[] = {
        {CBRS_ALIGN_LEFT, {0, 0, 80, 200}, {80, 0, 300, 200}},
        {CBRS_ALIGN_RIGHT, {220, 0, 300, 200}, {0, 0, 220, 200}},
        {CBRS_ALIGN_TOP, {0, 0, 300, 80}, {0, 80, 300, 200}},
        {CBRS_ALIGN_BOTTOM, {0, 120, 300, 200}, {0, 0, 300, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        CExtControlBar side;
        ASSERT_TRUE(side.Create(u"", frame, 0xE811, WS_CHILD | WS_VISIBLE | c.side));
        side.SetDockedSize(80);
        AFX_SIZEPARENTPARAMS layout;
        layout.rect = CRect(0, 0, 300, 200);
        side.SendMessage(WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
        CRect rc;
        side.GetWindowRect(&rc);
        frame->ScreenToClient(&rc);
        EXPECT_EQ(rc, c.expected);
        EXPECT_EQ(CRect(layout.rect), c.rest);
        side.DestroyWindow();
    }
}

} // namespace
