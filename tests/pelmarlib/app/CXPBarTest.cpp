// The side task bar: command lists filled from menus, hidden while none of their commands is enabled
// and opened again by the height animation, the stack laid out and scrolled inside the container,
// commands sent to the main window on a click, and a picture of the bar.

#include "pelmarlib/app/CXPBar.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/afx/CMenu.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

#include <vector>

namespace {

// Each of these ids has an update handler and a command handler in CTargetFrame, so a test can
// disable the command and also see whether a click reached the frame.
constexpr UINT kOpen = 1001;
constexpr UINT kClose = 1002;
constexpr UINT kPrint = 1003; // nobody handles it

// The frame whose handlers enable the commands, and the main window that hears the clicks.
class CTargetFrame : public CFrameWnd {
public:
    // The update handlers read these flags only when an update runs, so a change shows in the list
    // after the next Update().
    bool openOn = true;
    bool closeOn = true;
    // Ids in order of arrival; a command that should not be sent shows up as an extra entry.
    std::vector<UINT> commands;
    void OnUpdateOpen(CCmdUI* pCmdUI) { pCmdUI->Enable(openOn); }
    void OnUpdateClose(CCmdUI* pCmdUI) { pCmdUI->Enable(closeOn); }
    void OnOpen() { commands.push_back(kOpen); }
    void OnCloseCmd() { commands.push_back(kClose); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTargetFrame, CFrameWnd)
ON_UPDATE_COMMAND_UI(kOpen, &CTargetFrame::OnUpdateOpen)
ON_UPDATE_COMMAND_UI(kClose, &CTargetFrame::OnUpdateClose)
ON_COMMAND(kOpen, &CTargetFrame::OnOpen)
ON_COMMAND(kClose, &CTargetFrame::OnCloseCmd)
END_MESSAGE_MAP()

class CXPBarTest : public afxtest::AfxTest {
protected:
    // The order matters: the frame's window must exist before the bar is created in it, and the
    // docked size is set before RecalcLayout so that the layout already uses the 200 pixels.
    void SetUp() override {
        AfxTest::SetUp();
        // Made with new because a CFrameWnd deletes itself when its window is destroyed; nothing
        // here may delete it.
        frame = new CTargetFrame;
        ASSERT_TRUE(frame->Create(nullptr, u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 400),
                                  nullptr, nullptr));
        AfxGetApp()->m_pMainWnd = frame;
        ASSERT_TRUE(bar.Create(u"Задачи", frame, 0xE81F));
        bar.SetDockedSize(200);
        frame->RecalcLayout();
    }
    // The bar's window goes first, while the frame that holds it still exists. The IsWindow test
    // covers a setup that stopped before the bar was created.
    void TearDown() override {
        if (::IsWindow(bar.m_hWnd))
            bar.DestroyWindow();
        // Cleared before the frame deletes itself, so that the application keeps no pointer to a
        // dead object.
        AfxGetApp()->m_pMainWnd = nullptr;
        frame->DestroyWindow();
        AfxTest::TearDown();
    }
    // A list of "Открыть", a separator and "Закрыть" in the bar, shown.
    CXPBarMenuCommands* AddList(UINT nCmd = 0) {
        auto* list = new CXPBarMenuCommands;
        EXPECT_TRUE(list->Create(0, &bar.GetInner()));
        // The insert calls return the list and can be chained. The keys follow the order: 0 is
        // kOpen, 1 the separator and 2 kClose, which is why the tests ask for GetItem(0) and
        // GetItem(2).
        list->InsertItem(kOpen, u"Открыть")->InsertSep()->InsertItem(kClose, u"Закрыть");
        list->RecalcClientSize();
        bar.InsertBarDialog(-1, list, nCmd, TRUE);
        return list;
    }
    static int Height(CWnd* w) {
        CRect rc;
        w->GetWindowRect(&rc);
        return rc.Height();
    }
    // Moves the test clock and then handles the messages that fell due. Steps are taken one tick
    // at a time, so a height can be read between two of them.
    void Tick(ULONGLONG ms) {
        platform::test::AdvanceClock(ms);
        platform::test::RunUntilIdle();
    }
    // Sent, not posted, so the item states can be checked as soon as it returns. TRUE asks for
    // commands without a handler to be disabled.
    void Update() { bar.SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0); }

    CPelmarApp app;
    CTargetFrame* frame = nullptr;
    CXPBar bar;
};

TEST_F(CXPBarTest, AMenuGivesCommandsAndSeparatorsButNoSubmenusOrShortcuts) {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, 2001, u"Внутри");
    menu.AppendMenu(MF_STRING, kOpen, u"Открыть\tCtrl+O");
    menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    // Detach hands the submenu over to the menu, which destroys it with itself; otherwise the
    // destructor of sub would destroy it as well.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), u"Ещё");
    menu.AppendMenu(MF_STRING, kClose, u"Закрыть\nподсказка");
    auto* list = new CXPBarMenuCommands;
    ASSERT_TRUE(list->Create(0, &bar.GetInner()));
    // Inserted before the menu is loaded, to show that loading replaces the earlier items.
    list->InsertItem(9999, u"уйдёт");
    list->LoadFromMenu(&menu, -1);
    // An item with the id -1 is refused, so the count below stays at 3.
    list->InsertItem(static_cast<UINT>(-1), u"никогда");
    bar.InsertBarDialog(0, list, 0, TRUE);
    ASSERT_EQ(list->GetItemCount(), 3);
    struct Case {
        int key;
        UINT id;
        const char16_t* caption;
    };
    // The keys run on without a gap where the submenu was skipped, and the captions end before the
    // tab or the line feed.
    const Case cases[] = {{0, kOpen, u"Открыть"}, {1, 0, u""}, {2, kClose, u"Закрыть"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        XPMENUITEM* item = list->GetItem(c.key);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->nID, c.id);
        EXPECT_EQ(item->caption, CString(c.caption));
        EXPECT_EQ(item->bEnabled, 1);
    }
    // Two lines of margin, two commands and a separator.
    EXPECT_EQ(list->GetMaxHeight(), 4 * list->GetLineHeight() + 3);
    menu.DestroyMenu();
}

TEST_F(CXPBarTest, AListWithEveryCommandDisabledHidesAndOpensAgainByAnimation) {
    CXPBarMenuCommands* list = AddList();
    Tick(600);
    // Ten more steps let the list finish opening before its height is compared.
    for (int i = 0; i < 10; ++i)
        Tick(20);
    EXPECT_EQ(Height(list), list->GetMaxHeight());
    EXPECT_EQ(list->IsAnimating(), 0);

    frame->openOn = false;
    frame->closeOn = false;
    Update();
    EXPECT_FALSE(list->GetStyle() & WS_VISIBLE);
    // Hiding also takes the height down to 0, the value from which the next opening starts.
    EXPECT_EQ(Height(list), 0);
    EXPECT_EQ(list->GetItem(0)->bEnabled, 0);

    // One enabled command is enough to bring the list back; the other one stays disabled in it.
    frame->closeOn = true;
    Update();
    ASSERT_TRUE(list->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(list->GetItem(0)->bEnabled, 0);
    EXPECT_EQ(list->GetItem(2)->bEnabled, 1);
    // Half the way each 20 ms, but at least 50 pixels (or the rest), from 0 to the full height.
    std::vector<int> expected;
    // With a full height of 300 the steps are 150, 225, 275 and 300: half of 300, half of 150,
    // then 50 because half of 75 is too little, then the remaining 25.
    for (int h = 0; h != list->GetMaxHeight();) {
        const int diff = list->GetMaxHeight() - h;
        h += diff / 2 >= 50 ? diff / 2 : std::min(diff, 50);
        expected.push_back(h);
    }
    // The first height is read before any tick, because the update itself already makes the first
    // step.
    std::vector<int> heights{Height(list)};
    while (heights.size() < expected.size()) {
        Tick(20);
        heights.push_back(Height(list));
    }
    EXPECT_EQ(heights, expected);
    // Reaching the full height does not end the animation; the tick after it finds nothing left to
    // do and stops it.
    EXPECT_EQ(list->IsAnimating(), 1);
    Tick(20);
    EXPECT_EQ(list->IsAnimating(), 0);
}

TEST_F(CXPBarTest, TheStackIsLaidOutWithGapsAndScrollsWithinItsRange) {
    CXPBarMenuCommands* first = AddList();
    CXPBarMenuCommands* second = AddList();
    Tick(600);
    for (int i = 0; i < 10; ++i)
        Tick(20);
    CXPBarInner& inner = bar.GetInner();
    // Docked on the left at its docked width, the container filling it.
    CRect rcBar;
    bar.GetWindowRect(&rcBar);
    frame->ScreenToClient(&rcBar);
    CRect rcFrame;
    frame->GetClientRect(&rcFrame);
    EXPECT_EQ(rcBar, CRect(0, 0, 200, rcFrame.bottom));
    const int h = first->GetMaxHeight();
    // Each list counts with its own height and one gap.
    EXPECT_EQ(inner.GetContentHeight(), 2 * (h + inner.GetGap()));
    CRect r1, r2;
    first->GetWindowRect(&r1);
    second->GetWindowRect(&r2);
    inner.ScreenToClient(&r1);
    inner.ScreenToClient(&r2);
    CRect client;
    inner.GetClientRect(&client);
    EXPECT_EQ(r1, CRect(3, 5, client.right - 3, 5 + h));
    EXPECT_EQ(r2.top, r1.bottom + 5);
    // The list added last has index 0 although it lies below the first one, so the index does not
    // count from the top.
    EXPECT_EQ(inner.FindBar(second), 0u);
    // A window that is not in the stack gives the largest unsigned value, not 0, which is a valid
    // index.
    EXPECT_EQ(inner.FindBar(nullptr), 0xFFFFFFFFu);

    // A short bar: the content is taller than the page.
    bar.SetDockedSize(200);
    frame->MoveWindow(0, 0, 500, 150);
    frame->RecalcLayout();
    // Already at the top, so the position stays at 0 and does not go negative.
    inner.SendMessage(WM_VSCROLL, SB_LINEUP);
    EXPECT_EQ(inner.GetScrollPosition(), 0);
    inner.SendMessage(WM_VSCROLL, SB_LINEDOWN);
    EXPECT_EQ(inner.GetScrollPosition(), 5);
    first->GetWindowRect(&r1);
    inner.ScreenToClient(&r1);
    // One line is 5 pixels, just the gap above the first list, whose top moves from 5 to 0.
    EXPECT_EQ(r1.top, 0);
    // The high word carries the wanted position, which is taken as it is because 40 still lies
    // within the range.
    inner.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 40));
    EXPECT_EQ(inner.GetScrollPosition(), 40);
    inner.SendMessage(WM_VSCROLL, 8); // SB_ENDSCROLL and above are ignored
    EXPECT_EQ(inner.GetScrollPosition(), 40);
}

TEST_F(CXPBarTest, AClickOnAnEnabledCommandGoesToTheMainWindow) {
    CXPBarMenuCommands* list = AddList();
    Tick(600);
    for (int i = 0; i < 10; ++i)
        Tick(20);
    list->UpdateWindow();
    frame->closeOn = false;
    Update();
    list->UpdateWindow();
    const RECT open = list->GetItem(0)->rect;
    const RECT close = list->GetItem(2)->rect;
    // Guards the click below: the middle of an empty rectangle would prove nothing.
    ASSERT_GT(open.bottom, open.top);
    CPoint at((open.left + open.right) / 2, (open.top + open.bottom) / 2);
    // Item rectangles are in the list's client coordinates, while the mouse helpers take screen
    // coordinates.
    list->ClientToScreen(&at);
    platform::test::MouseMove(at);
    platform::test::Click(at);
    platform::test::RunUntilIdle();
    EXPECT_EQ(list->GetHotCommand(), kOpen);
    // The disabled command is never hot.
    CPoint off((close.left + close.right) / 2, (close.top + close.bottom) / 2);
    list->ClientToScreen(&off);
    platform::test::MouseMove(off);
    platform::test::Click(off);
    platform::test::RunUntilIdle();
    // Exactly one entry shows both that the first click arrived once and that the second one sent
    // nothing.
    EXPECT_EQ(frame->commands, std::vector<UINT>{kOpen});
}

TEST_F(CXPBarTest, PictureOfTheSideTaskBar) {
    CXPBarMenuCommands* list = AddList();
    list->SetTitle(u"Документы");
    AddList()->SetTitle(u"Отчёты");
    Tick(600);
    for (int i = 0; i < 10; ++i)
        Tick(20);
    // The picture then shows a disabled command in both lists and, after the mouse move, a hot one
    // in the first.
    frame->closeOn = false;
    Update();
    CPoint at((list->GetItem(0)->rect.left + 40), list->GetItem(0)->rect.top + 5);
    list->ClientToScreen(&at);
    platform::test::MouseMove(at);
    platform::test::RunUntilIdle();
    ExpectDrawnWindowSound(frame->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        frame->m_hWnd, (statictest::PictureFolder() / "CXPBar.png").string().c_str()));
}

} // namespace
