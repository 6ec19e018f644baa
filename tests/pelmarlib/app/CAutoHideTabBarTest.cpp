// Auto-hide tab bars: the four strips a frame gets, a docked bar going into auto-hide mode and back,
// its tab chosen by a click or by resting the pointer on it, the slide-back once the pointer has left
// (not while the bar has the focus or its frame is being resized), the bar-check command, the
// floating frame's right click, and a picture of a left strip with one bar out.

#include "pelmarlib/app/CAutoHideTabBar.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "platform/afx/CMenu.h"
#include "platform/win/WinApi.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

#include <vector>

namespace {

using platform::test::kModalPopupMenu;
using platform::test::ScriptModal;

constexpr UINT kTasksID = 0xE901;
constexpr UINT kNotesID = 0xE902;

// A frame with the library's extended co-window, which keeps the tab bars.
class CHostFrame : public CFrameWnd, public CCoWndEx {
public:
    CHostFrame() { InitCoWnd(this, kCoWndDefault); }
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        return CCoWndEx::GetBaseClass(nID, pszName);
    }
};

// A side panel with one menu item of its own.
class CPanel : public CExtControlBar {
public:
    int menus = 0;
    void OnCreateContextMenuAfter(CMenu* pMenu, int& bHasItems, CWnd*) override {
        ++menus;
        pMenu->AppendMenu(MF_STRING, 3001, u"Закрыть панель");
        bHasItems = 1;
    }
};

class AutoHideTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        frame = new CHostFrame;
        ASSERT_TRUE(frame->Create(nullptr, u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480),
                                  nullptr, nullptr));
        AfxGetApp()->m_pMainWnd = frame;
        ASSERT_TRUE(
            pane.Create(u"STATIC", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 5, 5), frame, AFX_IDW_PANE_FIRST));
        ASSERT_TRUE(CExtControlBar::FrameEnableDocking(frame));
        ASSERT_TRUE(CExtControlBar::FrameInjectAutoHideAreas(frame));
        frame->GetClientRect(&client);
        MakePanel(tasks, u"Задачи", kTasksID);
        MakePanel(notes, u"Заметки", kNotesID);
    }
    void TearDown() override {
        AfxGetApp()->m_pMainWnd = nullptr;
        frame->DestroyWindow();
        AfxTest::TearDown();
    }
    void MakePanel(CPanel& panel, LPCWSTR title, UINT nID) {
        // Hidden until docked: an undocked bar would take a side of its own.
        ASSERT_TRUE(panel.Create(title, frame, nID, WS_CHILD));
        panel.EnableDocking(CBRS_ALIGN_ANY);
        panel.SetDockedSize(150);
        CWnd* label = new CWnd; // deleted with its window below
        label->CreateEx(0, u"STATIC", title, WS_CHILD | WS_VISIBLE, CRect(8, 8, 140, 28), &panel, 100);
        labels.emplace_back(label);
    }
    CAutoHideTabBar* Area(UINT nDockBarID) {
        return dynamic_cast<CAutoHideTabBar*>(frame->GetAutoHideArea(nDockBarID));
    }
    CAutoHideTabBar* Left() { return Area(AFX_IDW_DOCKBAR_LEFT); }
    // What the bars leave to the pane, in client coordinates.
    CRect Rest() const {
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
    static bool IsOut(CExtControlBar& bar) {
        CMiniDockFrameWnd* f = bar.GetFloatingFrame();
        return f != nullptr && f->IsWindowVisible();
    }
    // The centre of a tab of the left strip, in screen coordinates.
    CPoint TabPoint(int nTab) {
        CxTab& strip = Left()->GetStrip();
        strip.UpdateWindow();
        CRect r = strip.GetLayout()->m_items[nTab].rect;
        CPoint pt = r.CenterPoint();
        strip.ClientToScreen(&pt);
        return pt;
    }
    // Somewhere over the frame's content, away from strips and bars.
    CPoint Away() const {
        CPoint pt(client.right - 40, client.bottom - 40);
        frame->ClientToScreen(&pt);
        return pt;
    }
    static void Tick(int ms) {
        for (int t = 0; t < ms; t += 10)
            platform::test::AdvanceClock(10);
    }
    void Dock(CPanel& panel, UINT nDockBarID = AFX_IDW_DOCKBAR_LEFT) {
        ASSERT_TRUE(frame->DockControlBar(&panel, nDockBarID));
        panel.ShowWindow(SW_SHOWNOACTIVATE);
        frame->RecalcLayout();
    }

    CPelmarApp app;
    CHostFrame* frame = nullptr;
    CRect client;
    CWnd pane;
    CPanel tasks;
    CPanel notes;
    std::vector<std::unique_ptr<CWnd>> labels;
};

TEST_F(AutoHideTest, TheFrameGetsFourEmptyStripsThatTakeNoRoom) {
    struct Case {
        UINT dock;
        UINT id;
        DWORD barStyle;
        DWORD stripOwnStyle;
    };
    const Case cases[] = {
        {AFX_IDW_DOCKBAR_TOP, kAutoHideTop, 0x4600202C, 0xE0},
        {AFX_IDW_DOCKBAR_LEFT, kAutoHideLeft, 0x4600102C, 0xE1},
        {AFX_IDW_DOCKBAR_RIGHT, kAutoHideRight, 0x4600402C, 0xE1},
        {AFX_IDW_DOCKBAR_BOTTOM, kAutoHideBottom, 0x4600802C, 0xE0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CAutoHideTabBar* area = Area(c.dock);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(static_cast<UINT>(area->GetDlgCtrlID()), c.id);
        EXPECT_EQ(area->GetDockBar(), frame->GetDockBar(c.dock));
        EXPECT_EQ(area->GetStyle() & ~WS_VISIBLE, c.barStyle);
        ASSERT_NE(area->GetStrip().GetSafeHwnd(), nullptr);
        EXPECT_EQ(area->GetStrip().GetDlgCtrlID(), static_cast<int>(kAutoHideStripID));
        EXPECT_EQ(area->GetStrip().GetOwnStyle(), c.stripOwnStyle);
        EXPECT_EQ(area->CalcFixedLayout(TRUE, TRUE), CSize(0, 0));
    }
    EXPECT_EQ(Rest(), client);
    // Only a frame with the extended co-window can keep them.
    CFrameWnd* plain = new CFrameWnd;
    ASSERT_TRUE(
        plain->Create(nullptr, u"plain", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 200), nullptr, nullptr));
    plain->EnableDocking(CBRS_ALIGN_ANY);
    EXPECT_FALSE(CExtControlBar::FrameInjectAutoHideAreas(plain));
    EXPECT_FALSE(CExtControlBar::FrameInjectAutoHideAreas(nullptr));
    plain->DestroyWindow();
}

TEST_F(AutoHideTest, ALeftBarGoesOntoTheLeftStripAndDocksBackAtItsFormerSize) {
    Dock(tasks);
    EXPECT_EQ(Rest().left, 150);
    EXPECT_FALSE(tasks.AutoHideModeSet(true));
    EXPECT_TRUE(tasks.AutoHideModeGet());
    EXPECT_EQ(tasks.GetAutoHideArea(), Left());
    EXPECT_EQ(tasks.GetAutoHideDockBarID(), AFX_IDW_DOCKBAR_LEFT);
    CxTab& strip = Left()->GetStrip();
    ASSERT_EQ(strip.GetItemCount(), 1);
    EXPECT_EQ(CString(strip.GetItemText(0)), CString(u"Задачи"));
    EXPECT_EQ(Left()->GetTabBar(0), &tasks);

    // The strip takes its thickness from the frame; the only bar is selected and out beside it.
    const CRect rcStrip = WindowRect(&strip);
    EXPECT_GE(rcStrip.Width(), 16);
    EXPECT_EQ(Rest().left, rcStrip.Width());
    EXPECT_EQ(strip.GetCurrentIndex(), 0);
    ASSERT_TRUE(tasks.IsFloating());
    EXPECT_TRUE(IsOut(tasks));
    const CRect rcOut = WindowRect(tasks.GetFloatingFrame());
    EXPECT_EQ(rcOut.TopLeft(), CPoint(rcStrip.right - 1, rcStrip.top - 1));
    EXPECT_EQ(WindowRect(&tasks).Width(), 150);

    // A double click on the strip's bar changes nothing.
    Left()->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(2, 2));
    EXPECT_TRUE(tasks.IsFloating());
    EXPECT_EQ(Left()->GetDockBar(), frame->GetDockBar(AFX_IDW_DOCKBAR_LEFT));

    // A bar not docked cannot go into the mode; asking for the mode it has changes nothing.
    EXPECT_TRUE(tasks.AutoHideModeSet(true));
    EXPECT_FALSE(notes.AutoHideModeSet(true));
    EXPECT_FALSE(notes.AutoHideModeGet());

    EXPECT_TRUE(tasks.AutoHideModeSet(false));
    EXPECT_FALSE(tasks.AutoHideModeGet());
    EXPECT_EQ(tasks.GetAutoHideArea(), nullptr);
    EXPECT_FALSE(tasks.IsFloating());
    EXPECT_EQ(tasks.GetDockBar(), frame->GetDockBar(AFX_IDW_DOCKBAR_LEFT));
    EXPECT_EQ(tasks.GetDockedSize(), 150);
    EXPECT_EQ(WindowRect(&tasks).Width(), 150);
    EXPECT_EQ(strip.GetItemCount(), 0);
    EXPECT_EQ(Rest().left, 150);
    EXPECT_EQ(Left()->RemoveBar(&tasks), nullptr);
}

TEST_F(AutoHideTest, TheBarOutFollowsTheStripWhenTheFrameIsResized) {
    Dock(tasks);
    tasks.AutoHideModeSet(true);
    ASSERT_TRUE(IsOut(tasks));
    int a = 0, b = 0, c = 0;
    tasks.GetFloatingFrame()->GetNcMetrics(a, b, c);
    frame->SetWindowPos(nullptr, 0, 0, 640, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    platform::test::RunUntilIdle();
    const CRect s = WindowRect(&Left()->GetStrip());
    frame->GetClientRect(&client);
    EXPECT_EQ(s.Height(), client.Height());
    EXPECT_EQ(tasks.GetFloatingSize(), CSize(150, s.Height() - c));
    EXPECT_EQ(WindowRect(tasks.GetFloatingFrame()).Height(), s.Height() + b);
    EXPECT_TRUE(IsOut(tasks));
}

TEST_F(AutoHideTest, EachSideSlidesItsBarOutOnTheContentSide) {
    struct Case {
        UINT dock;
    };
    const Case cases[] = {
        {AFX_IDW_DOCKBAR_TOP}, {AFX_IDW_DOCKBAR_LEFT}, {AFX_IDW_DOCKBAR_RIGHT}, {AFX_IDW_DOCKBAR_BOTTOM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dock);
        Dock(tasks, c.dock);
        ASSERT_FALSE(tasks.AutoHideModeSet(true));
        CAutoHideTabBar* area = Area(c.dock);
        ASSERT_EQ(tasks.GetAutoHideArea(), area);
        CMiniDockFrameWnd* out = tasks.GetFloatingFrame();
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(out->IsWindowVisible());
        int a = 0, b = 0, cb = 0;
        out->GetNcMetrics(a, b, cb);
        const CRect s = WindowRect(&area->GetStrip());
        const CRect o = WindowRect(out);
        const CSize size = tasks.GetFloatingSize();
        switch (c.dock) {
        case AFX_IDW_DOCKBAR_TOP:
            EXPECT_EQ(o.TopLeft(), CPoint(s.left - 1, s.bottom - 1));
            EXPECT_EQ(size, CSize(s.Width(), 150));
            break;
        case AFX_IDW_DOCKBAR_LEFT:
            EXPECT_EQ(o.TopLeft(), CPoint(s.right - 1, s.top - 1));
            EXPECT_EQ(size, CSize(150, s.Height() - cb));
            break;
        case AFX_IDW_DOCKBAR_RIGHT:
            EXPECT_EQ(o.TopLeft(), CPoint(s.left - 1 - 150, s.top - 1));
            break;
        default:
            EXPECT_EQ(o.TopLeft(), CPoint(s.left - 1, s.top - 150 - b - cb));
            EXPECT_EQ(o.bottom, s.top);
            break;
        }
        EXPECT_EQ(o.Size(), CSize(size.cx + 2 * a, size.cy + b + cb));
        ASSERT_TRUE(tasks.AutoHideModeSet(false));
        EXPECT_EQ(tasks.GetDockBar(), frame->GetDockBar(c.dock));
    }
}

TEST_F(AutoHideTest, ASecondBarStaysInUntilItsTabIsChosenByClickOrByHover) {
    Dock(tasks);
    Dock(notes);
    tasks.AutoHideModeSet(true);
    ASSERT_TRUE(IsOut(tasks));
    notes.AutoHideModeSet(true);
    CxTab& strip = Left()->GetStrip();
    ASSERT_EQ(strip.GetItemCount(), 2);
    EXPECT_FALSE(IsOut(notes));
    // The bar that was out goes back with the selection, so nothing stays out unwatched.
    EXPECT_FALSE(IsOut(tasks));
    EXPECT_EQ(strip.GetCurrentIndex(), -1);

    platform::test::MouseMove(TabPoint(1));
    platform::test::Click(TabPoint(1));
    platform::test::RunUntilIdle();
    EXPECT_EQ(strip.GetCurrentIndex(), 1);
    EXPECT_TRUE(IsOut(notes));
    EXPECT_FALSE(IsOut(tasks));

    // Resting on the other tab: nothing before 300 ms, then that bar is out instead.
    platform::test::MouseMove(TabPoint(0));
    platform::test::RunUntilIdle();
    Tick(200);
    EXPECT_EQ(Left()->GetHotTab(), 0);
    EXPECT_TRUE(Left()->IsHoverPending());
    EXPECT_TRUE(IsOut(notes));
    Tick(200);
    EXPECT_EQ(strip.GetCurrentIndex(), 0);
    EXPECT_TRUE(IsOut(tasks));
    EXPECT_FALSE(IsOut(notes));

    // Leaving the strip forgets the hot tab.
    platform::test::MouseMove(CPoint(WindowRect(tasks.GetFloatingFrame()).CenterPoint()));
    Tick(100);
    EXPECT_EQ(Left()->GetHotTab(), -1);
    EXPECT_FALSE(Left()->IsHoverPending());
}

TEST_F(AutoHideTest, ABarLeavingTheStripSlidesNoOtherBarOut) {
    Dock(tasks);
    Dock(notes);
    tasks.AutoHideModeSet(true);
    notes.AutoHideModeSet(true);
    CxTab& strip = Left()->GetStrip();
    strip.SetCurSel(1);
    ASSERT_TRUE(IsOut(notes));
    // The other one leaves: the one out stays out and selected.
    ASSERT_TRUE(tasks.AutoHideModeSet(false));
    EXPECT_EQ(strip.GetItemCount(), 1);
    EXPECT_EQ(Left()->GetTabBar(strip.GetCurrentIndex()), &notes);
    EXPECT_TRUE(IsOut(notes));
    // The one out leaves: nothing is selected in its place.
    ASSERT_FALSE(tasks.AutoHideModeSet(true)); // its tab comes after the other's now
    strip.SetCurSel(0);
    ASSERT_TRUE(IsOut(notes));
    ASSERT_TRUE(notes.AutoHideModeSet(false));
    EXPECT_EQ(strip.GetCurrentIndex(), -1);
    EXPECT_FALSE(IsOut(tasks));
}

TEST_F(AutoHideTest, TheBarSlidesBackAfterThePointerLeavesUnlessFocusedOrResized) {
    Dock(tasks);
    tasks.AutoHideModeSet(true);
    CMiniDockFrameWnd* out = tasks.GetFloatingFrame();
    ASSERT_TRUE(IsOut(tasks));
    // Over the bar it stays.
    platform::test::MouseMove(CPoint(WindowRect(&tasks).CenterPoint()));
    Tick(1000);
    EXPECT_TRUE(IsOut(tasks));

    platform::test::MouseMove(Away());
    Tick(300);
    EXPECT_TRUE(IsOut(tasks));
    EXPECT_TRUE(Left()->IsHidePending());
    Tick(300);
    EXPECT_FALSE(IsOut(tasks));
    EXPECT_EQ(Left()->GetStrip().GetCurrentIndex(), -1);

    // With the focus in the bar it stays out, pointer away or not.
    Left()->GetStrip().SetCurSel(0);
    ASSERT_TRUE(IsOut(tasks));
    tasks.SetFocus();
    Tick(1000);
    EXPECT_TRUE(IsOut(tasks));

    // While the user resizes its frame it stays out too; it goes once the resize is over.
    frame->SetFocus();
    const CRect o = WindowRect(out);
    out->SendMessage(WM_NCLBUTTONDOWN, HTRIGHT, MAKELPARAM(o.right - 1, o.top + 40));
    ASSERT_TRUE(out->IsResizing());
    Tick(1000);
    EXPECT_TRUE(IsOut(tasks));
    out->EndResizing();
    Tick(700);
    EXPECT_FALSE(IsOut(tasks));
}

TEST_F(AutoHideTest, TheBarCheckCommandTakesAnAutoHiddenBarOffItsStripAndPutsItBack) {
    Dock(tasks);
    tasks.AutoHideModeSet(true);
    CxTab& strip = Left()->GetStrip();
    ASSERT_TRUE(CExtControlBar::DoFrameBarCheckCmd(frame, kTasksID));
    EXPECT_FALSE(tasks.IsWindowVisible());
    EXPECT_FALSE(IsOut(tasks));
    EXPECT_EQ(strip.GetItemCount(), 0);
    EXPECT_TRUE(tasks.AutoHideModeGet());
    EXPECT_EQ(Rest().left, 0);

    ASSERT_TRUE(CExtControlBar::DoFrameBarCheckCmd(frame, kTasksID));
    EXPECT_TRUE(tasks.IsWindowVisible());
    EXPECT_EQ(strip.GetItemCount(), 1);
    EXPECT_TRUE(IsOut(tasks));
    EXPECT_FALSE(CExtControlBar::DoFrameBarCheckCmd(frame, 0xE999));

    // A docked bar just toggles.
    ASSERT_TRUE(tasks.AutoHideModeSet(false));
    ASSERT_TRUE(CExtControlBar::DoFrameBarCheckCmd(frame, kTasksID));
    EXPECT_FALSE(tasks.IsWindowVisible());
    EXPECT_EQ(Rest().left, 0);
}

TEST_F(AutoHideTest, ARightClickOnAFloatingBarShowsItsMenuOnlyOnTheCaption) {
    tasks.ShowWindow(SW_SHOWNOACTIVATE);
    frame->FloatControlBar(&tasks, CPoint(200, 150));
    auto* out = dynamic_cast<CExtMiniDockFrameWnd*>(tasks.GetFloatingFrame());
    ASSERT_NE(out, nullptr);
    int shown = 0;
    std::vector<UINT> ids;
    ScriptModal(kModalPopupMenu, [&](platform::test::ModalContext& ctx) -> INT_PTR {
        ++shown;
        if (const auto* details = platform::test::MenuDetails(ctx)) {
            CMenu* menu = CMenu::FromHandle(details->menu);
            for (int i = 0; i < menu->GetMenuItemCount(); ++i)
                ids.push_back(menu->GetMenuItemID(i));
        }
        return 0;
    });
    const CRect o = WindowRect(out);
    int a = 0, b = 0, c = 0;
    out->GetNcMetrics(a, b, c);
    platform::test::Click(POINT{o.left + 1, o.top + 40}, 1); // the left border
    platform::test::Click(POINT{o.left + 40, o.bottom - 1}, 1);
    platform::test::RunUntilIdle();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(tasks.menus, 0);

    platform::test::Click(POINT{o.left + 40, o.top + a + 3}, 1); // the caption
    platform::test::RunUntilIdle();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ids, std::vector<UINT>{3001});

    // During a resize the right button only ends it.
    out->SendMessage(WM_NCLBUTTONDOWN, HTRIGHT, MAKELPARAM(o.right - 1, o.top + 40));
    ASSERT_TRUE(out->IsResizing());
    out->SendMessage(WM_NCRBUTTONDOWN, HTCAPTION, MAKELPARAM(o.left + 40, o.top + a + 3));
    EXPECT_FALSE(out->IsResizing());
    EXPECT_EQ(shown, 1);
}

TEST_F(AutoHideTest, PictureOfALeftStripWithOneBarOut) {
    Dock(tasks);
    Dock(notes);
    tasks.AutoHideModeSet(true);
    notes.AutoHideModeSet(true);
    Left()->GetStrip().SetCurSel(0);
    platform::test::RunUntilIdle();
    ASSERT_TRUE(IsOut(tasks));
    ExpectDrawnWindowSound(frame->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowWithPopupsPng(
        frame->m_hWnd, (statictest::PictureFolder() / "CAutoHideTabBar.png").string().c_str()));
}

} // namespace
