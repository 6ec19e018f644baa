// Floating bars: a floated bar lives in a small frame owned by its frame, sized to the bar's floating
// size plus the frame's border and caption; the side it left gives its room back; showing, hiding and
// docking again go through the frame; the user resizes the floating frame by its border.

#include "platform/afx/CMiniDockFrameWnd.h"

#include "platform/win/WinApi.h"
#include "platform/win/test/TestDriver.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

// The tests also use kBarID + 1 as an id that no bar has, to reach the not-found paths.
constexpr UINT kBarID = 0xE880;

// A bar that asks for 50 x 50 whatever the stretch and orientation, so docked on the left it
// pushes the pane's left edge to exactly 50.
class CFixedBar : public CControlBar {
public:
    CSize CalcFixedLayout(BOOL, BOOL) override { return CSize(50, 50); }
};

class MiniDockFrameTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        // Allocated with new and not deleted here: an MFC frame deletes itself once its window is
        // destroyed, which TearDown brings about.
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->Create(nullptr, u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300),
                                  nullptr, nullptr));
        // The frame's docking sides have to be enabled before DockControlBar can name one of them,
        // and the bar must allow docking too.
        ASSERT_TRUE(frame->EnableDocking(CBRS_ALIGN_ANY));
        // The pane id marks this window as the one that gets the room the bars leave; its 5 x 5
        // start size is replaced by the first layout.
        ASSERT_TRUE(pane.Create(kClass, u"pane", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), frame,
                                AFX_IDW_PANE_FIRST));
        ASSERT_TRUE(bar.Create(kClass, u"Панель", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), frame, kBarID));
        bar.EnableDocking(CBRS_ALIGN_ANY);
        ASSERT_TRUE(frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT));
    }
    void TearDown() override {
        frame->DestroyWindow();
        AfxTest::TearDown();
    }
    // What the frame's bars leave to the pane, in client coordinates.
    CRect Rest() const {
        // Laying out first makes the answer current, but it also carries out any layout still
        // pending.
        frame->RecalcLayout();
        CRect r;
        pane.GetWindowRect(&r);
        frame->ScreenToClient(&r);
        return r;
    }
    static CRect WindowRect(CWnd* w) {
        CRect r;
        w->GetWindowRect(&r);
        return r;
    }
    // The size is set before floating because the small frame is sized from it. The point becomes
    // the top left corner of that frame in screen coordinates, not of the bar.
    CMiniDockFrameWnd* Float(CSize size, CPoint at) {
        bar.SetFloatingSize(size);
        frame->FloatControlBar(&bar, at);
        return bar.GetFloatingFrame();
    }

    CFrameWnd* frame = nullptr;
    CWnd pane;
    CFixedBar bar;
};

TEST_F(MiniDockFrameTest, AFloatedBarLivesInAnOwnedFrameUntilItDocksAgain) {
    EXPECT_EQ(Rest().left, 50);
    CMiniDockFrameWnd* pFloat = Float(CSize(120, 90), CPoint(200, 150));
    ASSERT_NE(pFloat, nullptr);
    EXPECT_TRUE(bar.IsFloating());
    EXPECT_EQ(pFloat->GetControlBar(), &bar);
    EXPECT_EQ(::GetWindow(pFloat->m_hWnd, GW_OWNER), frame->m_hWnd);
    // Although the bar now sits in the small frame, it still belongs to the main frame, which goes
    // on finding it by id.
    EXPECT_EQ(bar.GetDockingFrame(), frame);
    EXPECT_EQ(frame->GetControlBar(kBarID), &bar);
    EXPECT_TRUE(pFloat->IsWindowVisible());
    EXPECT_EQ(Rest().left, 0); // the left side gave its room back

    // The metrics are the side border, the top with its caption, and the bottom. If they were 4,
    // 24 and 4, a 120 x 90 bar would give a 128 x 118 frame, with the bar's corner at (204, 174).
    int a = 0, b = 0, c = 0;
    pFloat->GetNcMetrics(a, b, c);
    EXPECT_EQ(WindowRect(pFloat), CRect(200, 150, 200 + 120 + 2 * a, 150 + 90 + b + c));
    EXPECT_EQ(WindowRect(&bar), CRect(200 + a, 150 + b, 200 + a + 120, 150 + b + 90));
    CString title;
    pFloat->GetWindowText(title);
    EXPECT_EQ(title, u"Панель");

    // Floated again: the same frame moves.
    frame->FloatControlBar(&bar, CPoint(10, 20));
    EXPECT_EQ(bar.GetFloatingFrame(), pFloat);
    EXPECT_EQ(WindowRect(pFloat).TopLeft(), CPoint(10, 20));

    // The handle is copied first because docking destroys the floating frame, after which pFloat
    // must not be used.
    const HWND hFloat = pFloat->m_hWnd;
    ASSERT_TRUE(frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT));
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_FALSE(::IsWindow(hFloat)); // an empty floating frame goes
    EXPECT_EQ(Rest().left, 50);
}

TEST_F(MiniDockFrameTest, ShowingAndHidingAFloatingBarShowsAndHidesItsFrame) {
    CMiniDockFrameWnd* pFloat = Float(CSize(100, 80), CPoint(200, 150));
    ASSERT_NE(pFloat, nullptr);
    frame->ShowControlBar(&bar, FALSE, FALSE);
    EXPECT_FALSE(pFloat->IsWindowVisible());
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_TRUE(frame->OnBarCheck(kBarID)); // the bar-check command shows it again
    EXPECT_TRUE(pFloat->IsWindowVisible());
    // The command toggles, so this second call hides the bar again. The result tells whether the
    // id named a bar, not whether the bar is now visible.
    EXPECT_TRUE(frame->OnBarCheck(kBarID));
    EXPECT_FALSE(pFloat->IsWindowVisible());
    EXPECT_FALSE(frame->OnBarCheck(kBarID + 1));

    // The command's check follows the bar; an unknown bar is left to the next handler.
    struct CCheckUI : CCmdUI {
        // SetCheck receives 0 or 1 here, so a remaining -1 means that it was not called.
        int check = -1;
        void SetCheck(int nCheck) override { check = nCheck; }
    };
    for (BOOL shown : {TRUE, FALSE}) {
        frame->ShowControlBar(&bar, shown, FALSE);
        CCheckUI ui;
        ui.m_nID = kBarID;
        frame->OnUpdateControlBarMenu(&ui);
        EXPECT_EQ(ui.check, shown ? 1 : 0);
    }
    CCheckUI other;
    other.m_nID = kBarID + 1;
    frame->OnUpdateControlBarMenu(&other);
    EXPECT_EQ(other.check, -1);
    EXPECT_TRUE(other.m_bContinueRouting);

    // A docked bar: hiding gives its side's room back.
    ASSERT_TRUE(frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT));
    // The loop above ended with the bar hidden, so it has to be shown before its room can be
    // measured.
    frame->ShowControlBar(&bar, TRUE, FALSE);
    EXPECT_EQ(Rest().left, 50);
    EXPECT_TRUE(frame->OnBarCheck(kBarID));
    EXPECT_EQ(Rest().left, 0);
}

TEST_F(MiniDockFrameTest, TheBorderResizesTheFrameAndTheCaptionIsHitAsCaption) {
    CMiniDockFrameWnd* pFloat = Float(CSize(100, 80), CPoint(200, 150));
    ASSERT_NE(pFloat, nullptr);
    int a = 0, b = 0, c = 0;
    pFloat->GetNcMetrics(a, b, c);
    const CRect w = WindowRect(pFloat);
    struct Case {
        CPoint pt;
        LRESULT hit;
    };
    // Hit tests take screen points. The right and bottom of a rectangle are exclusive, so right -
    // 1 is the last column inside the frame, and at a corner the combined code wins over either
    // edge.
    const Case cases[] = {
        {{w.left + 40, w.top + a + 2}, HTCAPTION},
        {{w.left + 1, w.top + 40}, HTLEFT},
        {{w.right - 1, w.top + 40}, HTRIGHT},
        {{w.left + 40, w.bottom - 1}, HTBOTTOM},
        {{w.left + 40, w.top}, HTTOP},
        {{w.right - 1, w.bottom - 1}, HTBOTTOMRIGHT},
        {{w.left + 40, w.top + b + 5}, HTCLIENT},
        {{w.right + 5, w.top + 5}, HTNOWHERE},
    };
    for (const Case& k : cases)
        EXPECT_EQ(pFloat->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(k.pt.x, k.pt.y)), k.hit)
            << k.pt.x << "," << k.pt.y;

    // The same point as the HTRIGHT case above, so the press starts a resize of the right edge
    // alone.
    const POINT edge{w.right - 1, w.top + 40};
    platform::test::MouseMove(edge);
    platform::test::MouseDown(edge);
    // The simulated input has to be pumped before its effect can be checked.
    platform::test::RunUntilIdle();
    EXPECT_TRUE(pFloat->IsResizing());
    platform::test::MouseMove(POINT{edge.x + 30, edge.y + 7});
    platform::test::RunUntilIdle();
    // Only the horizontal part of the move counts on the right edge: 100 + 30 gives 130, and the 7
    // downwards leaves the height at 80.
    EXPECT_EQ(bar.GetFloatingSize(), CSize(130, 80));
    EXPECT_EQ(WindowRect(pFloat), CRect(w.left, w.top, w.right + 30, w.bottom));
    // Not below the smallest size.
    platform::test::MouseMove(POINT{w.left - 200, edge.y});
    platform::test::RunUntilIdle();
    // The pointer is now far left of the frame, which would make the width negative, so it stops
    // at 16. That limit applies to the bar's floating width, without the borders.
    EXPECT_EQ(bar.GetFloatingSize().cx, 16);
    platform::test::MouseUp(POINT{w.left - 200, edge.y});
    platform::test::RunUntilIdle();
    EXPECT_FALSE(pFloat->IsResizing());
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(MiniDockFrameTest, ADelayedLayoutWaitsForTheFramesIdleUpdate) {
    // Measures without calling RecalcLayout; Rest() would perform the delayed layout itself and
    // hide the delay.
    auto paneLeft = [&] {
        CRect r;
        pane.GetWindowRect(&r);
        frame->ScreenToClient(&r);
        return r.left;
    };
    frame->RecalcLayout();
    ASSERT_EQ(paneLeft(), 50);
    // The last argument asks for a delay: the bar is marked hidden and the flags are set, but the
    // pane stays at 50 until the idle message lays out and clears them.
    frame->ShowControlBar(&bar, FALSE, TRUE);
    EXPECT_EQ(frame->m_nIdleFlags, CFrameWnd::idleLayout | CFrameWnd::idleNotify);
    EXPECT_EQ(paneLeft(), 50);
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_EQ(paneLeft(), 0);
    EXPECT_EQ(frame->m_nIdleFlags, 0u);
}

} // namespace
