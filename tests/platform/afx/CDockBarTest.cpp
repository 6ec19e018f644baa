/*
 * Docks bars of a fixed size at the sides of the fixture's main frame and compares the rectangles
 * that the bars and the MDI client window between them end up with, all in the frame's client
 * coordinates. Docking needs two permissions first: EnableDocking on the frame, which makes its
 * dock bars, and on the control bar itself. After a bar is hidden or destroyed the tests call
 * RecalcLayout before they measure again.
 */
#include "platform/afx/CDockBar.h"

#include "tests/platform/afx/DocViewFixture.h"

using namespace docviewtest;

namespace {

// A bar of a fixed thickness.
class CFixedBar : public CControlBar {
public:
    explicit CFixedBar(CSize size) : m_size(size) {}
    // The same size is given for every side, so just one dimension counts: the height at the top
    // and bottom, the width at the left and right. The layout stretches the other.
    CSize CalcFixedLayout(BOOL, BOOL) override { return m_size; }
    CSize m_size;
};

class CDockBarTest : public DocViewTest {
protected:
    // The bar's rectangle in the frame's client coordinates.
    CRect InFrame(CWnd& w) const {
        CRect r;
        w.GetWindowRect(&r);
        main->ScreenToClient(&r);
        return r;
    }
    CRect Client() const {
        CRect r;
        ::GetWindowRect(main->m_hWndMDIClient, &r);
        main->ScreenToClient(&r);
        return r;
    }
    // The caller owns the bar object, while its window is a child of the main frame. The 5 by 5
    // rectangle is only a start, replaced when the bar is docked. EXPECT is used because
    // GoogleTest's ASSERT needs a function that returns void.
    std::unique_ptr<CFixedBar> MakeBar(CSize size, DWORD dwDock) {
        auto bar = std::make_unique<CFixedBar>(size);
        EXPECT_TRUE(bar->Create(kClass, u"bar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), main, 0xE880));
        bar->EnableDocking(dwDock);
        return bar;
    }
};

TEST_F(CDockBarTest, EachSideTakesItsStripAndThePaneTheRest) {
    ASSERT_TRUE(main->EnableDocking(CBRS_ALIGN_ANY));
    CRect c;
    main->GetClientRect(&c);
    struct Case {
        UINT dock;
        CRect bar;
        CRect pane;
    };
    // For the 30 by 20 bar, the top and bottom lose 20 pixels of height and the left and right 30
    // of width; with the bar at the top the pane runs from y = 20 to the bottom.
    const Case cases[] = {
        {AFX_IDW_DOCKBAR_TOP, {0, 0, c.right, 20}, {0, 20, c.right, c.bottom}},
        {AFX_IDW_DOCKBAR_BOTTOM, {0, c.bottom - 20, c.right, c.bottom}, {0, 0, c.right, c.bottom - 20}},
        {AFX_IDW_DOCKBAR_LEFT, {0, 0, 30, c.bottom}, {30, 0, c.right, c.bottom}},
        {AFX_IDW_DOCKBAR_RIGHT, {c.right - 30, 0, c.right, c.bottom}, {0, 0, c.right - 30, c.bottom}},
    };
    for (const Case& k : cases) {
        auto bar = MakeBar(CSize(30, 20), CBRS_ALIGN_ANY);
        ASSERT_TRUE(main->DockControlBar(bar.get(), k.dock));
        EXPECT_EQ(bar->GetDockBar(), main->GetDockBar(k.dock));
        EXPECT_EQ(bar->GetDockingFrame(), main);
        EXPECT_EQ(InFrame(*bar), k.bar) << k.dock;
        EXPECT_EQ(Client(), k.pane) << k.dock;
        // Has to go before the next row, or its strip would still be missing from the pane there.
        bar->DestroyWindow();
        main->RecalcLayout(); // an empty dock bar takes nothing
        EXPECT_EQ(Client(), c) << k.dock;
    }
}

TEST_F(CDockBarTest, BarsOfASideStackAndAHiddenOneGivesItsPlaceBack) {
    ASSERT_TRUE(main->EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT));
    EXPECT_EQ(main->GetDockBar(AFX_IDW_DOCKBAR_BOTTOM), nullptr);
    CRect c;
    main->GetClientRect(&c);
    auto first = MakeBar(CSize(0, 20), CBRS_ALIGN_TOP);
    auto second = MakeBar(CSize(0, 12), CBRS_ALIGN_TOP);
    auto side = MakeBar(CSize(40, 0), CBRS_ALIGN_LEFT);
    // No side is named, so the frame picks one that both it and the bar allow: the top for the
    // first two, the left for side.
    ASSERT_TRUE(main->DockControlBar(first.get()));
    ASSERT_TRUE(main->DockControlBar(second.get()));
    ASSERT_TRUE(main->DockControlBar(side.get()));
    CDockBar* top = main->GetDockBar(AFX_IDW_DOCKBAR_TOP);
    ASSERT_EQ(top->GetBarCount(), 2);
    EXPECT_EQ(top->GetBar(0), first.get());
    // first takes y from 0 to 20, so second runs from 20 to 20 + 12 = 32, and side starts below
    // both at 32.
    EXPECT_EQ(InFrame(*second), CRect(0, 20, c.right, 32));
    EXPECT_EQ(InFrame(*side), CRect(0, 32, 40, c.bottom)); // the top side spans the whole width
    EXPECT_EQ(Client(), CRect(40, 32, c.right, c.bottom));

    // Without the 20 pixel bar everything moves up by 20: second from 20-32 to 0-12, the client's
    // top from 32 to 12.
    first->ShowWindow(SW_HIDE);
    main->RecalcLayout();
    EXPECT_EQ(InFrame(*second), CRect(0, 0, c.right, 12));
    EXPECT_EQ(Client(), CRect(40, 12, c.right, c.bottom));
}

TEST_F(CDockBarTest, ABarDocksOnlyWhereBothAllowAndKeepsTheFrameAsOwner) {
    auto bar = MakeBar(CSize(10, 10), CBRS_ALIGN_RIGHT);
    EXPECT_FALSE(main->DockControlBar(bar.get())); // no dock bars yet
    ASSERT_TRUE(main->EnableDocking(CBRS_ALIGN_TOP));
    EXPECT_FALSE(main->DockControlBar(bar.get())); // the bar does not allow the top
    EXPECT_EQ(bar->GetDockBar(), nullptr);
    ASSERT_TRUE(main->EnableDocking(CBRS_ALIGN_ANY)); // adds the missing sides only
    EXPECT_EQ(main->GetDockBar(AFX_IDW_DOCKBAR_TOP)->GetBarCount(), 0);
    ASSERT_TRUE(main->DockControlBar(bar.get()));
    EXPECT_EQ(bar->GetDockBar(), main->GetDockBar(AFX_IDW_DOCKBAR_RIGHT));
    // Docking places the bar under a dock bar, but its owner, where a control bar sends its
    // notifications, must still be the frame.
    EXPECT_EQ(bar->GetOwner(), main);
    EXPECT_FALSE(main->DockControlBar(nullptr));
}

} // namespace
