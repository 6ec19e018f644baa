/*
 * Drives CPPToolTip through window messages and a test clock, covering when a tip appears and
 * goes, where it is placed, its outline, and the text it shows. A mouse move is pumped to the
 * owner window, whose PreTranslateMessage relays it to the tip; the tip then waits for its delay,
 * so tests first move, then advance the clock, then look at the window. Help tips skip the delay
 * and are shown directly with ShowHelpTooltip. The tests share one owner, child and tip from the
 * fixture, and the text helper PrepareToolTipText is tested on its own at the end.
 */
#include "pelmarlib/html/CPPToolTip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/base/crt/Locale.h"
#include "platform/kits/drawmanager/CPPDrawManager.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/html/ToolTipTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::AdvanceClock;
using platform::test::ClientCenter;
using platform::test::RunUntilIdle;
using tooltiptest::FinishFades;
using tooltiptest::Wait;

// An owner that passes its messages to the tip, as forms and dialogs do from their pre-translation.
class RelayingWnd : public CWnd {
public:
    // Not owned. Null means that nothing is relayed, which is the state before the tip is created
    // and again while it is being destroyed.
    CPPToolTip* m_pTip = nullptr;
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (m_pTip != nullptr) {
            // Relayed before the base class runs, so the tip also sees messages that the base
            // class handles and stops.
            m_pTip->RelayEvent(pMsg);
        }
        return CWnd::PreTranslateMessage(pMsg);
    }
};

// The owner is a borderless popup at the screen origin, so its client coordinates equal screen
// coordinates and the tests can use plain points. The child covers (20,20) to (120,60), which puts
// its centre at (70,40); points such as (300,250) lie in the owner but outside the child.
class CPPToolTipTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        m_pApp = std::make_unique<CWinApp>();
        ASSERT_TRUE(
            m_owner.CreateEx(0, kClass, u"owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        m_pApp->m_pMainWnd = &m_owner;
        ASSERT_TRUE(
            m_child.Create(kClass, u"child", WS_CHILD | WS_VISIBLE, CRect(20, 20, 120, 60), &m_owner, 7));
        ASSERT_TRUE(m_tip.Create(&m_owner));
        // The pointer is set only after Create has succeeded, so no message is relayed to a tip
        // without a window.
        m_owner.m_pTip = &m_tip;
        m_owner.SetActiveWindow();
        m_owner.SetFocus();
        RunUntilIdle();
    }
    void TearDown() override {
        // Relaying stops first, because destroying the windows below can still send messages
        // through the owner. The windows then go in the reverse order of their creation, and the
        // application object last.
        m_owner.m_pTip = nullptr;
        m_tip.DestroyWindow();
        m_child.DestroyWindow();
        m_owner.DestroyWindow();
        m_pApp->m_pMainWnd = nullptr;
        m_pApp.reset();
        AfxTest::TearDown();
    }

    // Screen coordinates, including the one-pixel shadow at the right and bottom.
    RECT TipRect() const {
        RECT r{};
        ::GetWindowRect(m_tip.m_hWnd, &r);
        return r;
    }
    // The mouse move is handled before the clock moves on.
    static void Move(POINT pt) {
        platform::test::MouseMove(pt);
        RunUntilIdle();
    }
    // Asks the window itself, so it stays true while a tip is fading out. Tests that need the tip
    // gone after a mouse move therefore call FinishFades first.
    bool Visible() const { return ::IsWindowVisible(m_tip.m_hWnd) != FALSE; }
    // Where the anchor of a tip with the default direction points: the anchor margin into the
    // bottom edge, above the one-pixel shadow.
    POINT AnchorOf(const RECT& r) const {
        // Example: a point at (500,400) with a margin of 8 gives a window with left 492 and bottom
        // 401, since the bottom includes the shadow row. That yields 492 + 8 = 500 and 401 - 1 =
        // 400.
        return POINT{r.left + m_tip.GetSize(PPTTSZ_MARGIN_ANCHOR), r.bottom - 1};
    }

    std::unique_ptr<CWinApp> m_pApp;
    RelayingWnd m_owner;
    CWnd m_child;
    CPPToolTip m_tip;
};

TEST_F(CPPToolTipTest, CreateNeedsAParentAndMakesANonActivatingPopup) {
    CPPToolTip orphan;
    // Without a parent Create fails and leaves no window handle behind.
    EXPECT_FALSE(orphan.Create(nullptr));
    EXPECT_EQ(orphan.GetSafeHwnd(), nullptr);
    HWND h = m_tip.m_hWnd;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(::GetWindow(h, GW_OWNER), m_owner.m_hWnd);
    EXPECT_NE(::GetWindowLong(h, GWL_STYLE) & WS_POPUP, 0);
    EXPECT_NE(::GetWindowLong(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0);
    EXPECT_NE(::GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // MA_NOACTIVATE keeps the activation where it was but still delivers the click to the tip.
    // Links inside a tip depend on that delivery.
    EXPECT_EQ(::SendMessage(h, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(m_owner.m_hWnd), 0), MA_NOACTIVATE);
}

TEST_F(CPPToolTipTest, HelpTipStaysUntilAClickOrAKeyAnywhere) {
    CWnd other; // a window that relays nothing
    ASSERT_TRUE(
        other.CreateEx(0, kClass, u"other", WS_POPUP | WS_VISIBLE, CRect(500, 0, 700, 200), nullptr, 0));
    // Each act is run while a help tip is on the screen and must take it away by itself.
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"click on the owner",
         [&] {
             platform::test::Click(POINT{300, 250});
         }},
        {"click in a window that does not relay", [&] { platform::test::Click(ClientCenter(other.m_hWnd)); }},
        {"click on the tip", [&] { platform::test::Click(ClientCenter(m_tip.m_hWnd)); }},
        {"right click",
         [&] {
             platform::test::Click(POINT{300, 250}, 1);
         }},
        {"key", [&] { platform::test::PressKey(VK_ESCAPE); }},
        {"the program loses activation", [&] { ::SendMessage(m_tip.m_hWnd, WM_ACTIVATEAPP, FALSE, 0); }},
        {"key with the focus elsewhere",
         [&] {
             other.SetFocus();
             platform::test::PressKey(u'A', u"a");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier case may have left the focus in another window, and the checks below compare
        // against the owner being active.
        m_owner.SetFocus();
        POINT at{200, 150};
        HWND focus = ::GetFocus();
        m_tip.ShowHelpTooltip(&at, u"Поле <b>обязательно</b>");
        ASSERT_TRUE(Visible());
        EXPECT_TRUE(m_tip.IsShown());
        EXPECT_EQ(CString(m_tip.GetShownText()), CString(u"Поле <b>обязательно</b>"));
        EXPECT_EQ(::GetFocus(), focus);
        EXPECT_EQ(::GetActiveWindow(), m_owner.m_hWnd);
        // Mouse moves and time do not take it away.
        platform::test::MouseMove(POINT{60, 40});
        platform::test::MouseMove(POINT{250, 200});
        // Longer than the 50 seconds after which a tool's tip pops by itself, so this shows that
        // the automatic pop does not apply to help tips.
        Wait(60000);
        ASSERT_TRUE(Visible());
        c.act();
        RunUntilIdle();
        // There is no FinishFades before this check: the tip must be gone once the pending
        // messages are handled, without waiting for a fade-out.
        EXPECT_FALSE(Visible());
        EXPECT_FALSE(m_tip.IsShown());
        EXPECT_TRUE(m_tip.GetShownText().IsEmpty());
    }
    // Without a help tip on the screen the pump is the framework's alone again.
    EXPECT_NE(platform::GetPumpFilter(), nullptr);
    m_tip.ShowHelpTooltip(&m_child, u"x");
    // Read while the help tip is up and compared after it has gone. The two must differ, which
    // shows that the tip has its own filter in the pump only for as long as the help tip is
    // displayed.
    const platform::PumpFilter watching = platform::GetPumpFilter();
    m_tip.HideTooltip();
    FinishFades();
    EXPECT_NE(platform::GetPumpFilter(), watching);
    other.DestroyWindow();
}

TEST_F(CPPToolTipTest, TipIsPlacedNearThePointInsideTheScreen) {
    // Built from origin plus size, because the virtual screen need not start at (0,0) when there
    // are several monitors.
    const RECT screen{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                      ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    m_tip.SetMaxTipWidth(150);
    const char16_t* text = u"Подсказка у края экрана, в несколько строк текста";
    // Used below as an upper limit, not an exact distance. Two pixels from the left edge there is
    // no room for the whole margin, so the window starts at the edge and the anchor sits closer to
    // its end.
    const int m = m_tip.GetSize(PPTTSZ_MARGIN_ANCHOR);
    struct Case {
        const char* where;
        POINT pt;
        bool bAbove; // the anchor on the bottom edge, else on the top edge
        bool bRight; // the anchor at the left end, else at the right end
    };
    const Case cases[] = {
        {"middle", {screen.left + 400, screen.top + 300}, true, true},
        {"top left", {screen.left + 2, screen.top + 2}, false, true},
        {"top right", {screen.right - 2, screen.top + 2}, false, false},
        {"bottom left", {screen.left + 2, screen.bottom - 2}, true, true},
        {"bottom right", {screen.right - 2, screen.bottom - 2}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        POINT pt = c.pt;
        m_tip.ShowHelpTooltip(&pt, text);
        const RECT r = TipRect();
        EXPECT_GE(r.left, screen.left);
        EXPECT_GE(r.top, screen.top);
        // The shadow column is taken off first; only the tip's body has to fit, so the shadow may
        // lie one pixel past the edge.
        EXPECT_LE(r.right - 1, screen.right);
        EXPECT_LE(r.bottom - 1, screen.bottom);
        // Works out to 163: the limit of 150 applies to the text, then come 6 pixels twice and one
        // for the shadow.
        EXPECT_LE(r.right - r.left, 150 + 2 * 6 + 1);
        // Near a corner the anchor moves to the window's edge, still on the point's line.
        EXPECT_EQ(c.bAbove ? r.bottom - 1 : r.top, pt.y);
        if (c.bRight) {
            EXPECT_LE(r.left, pt.x);
            EXPECT_LE(pt.x - r.left, m);
        } else {
            EXPECT_GE(r.right - 1, pt.x);
            EXPECT_LE(r.right - 1 - pt.x, m);
        }
        m_tip.HideTooltip();
        FinishFades();
    }
    // A point right of every monitor still gets a window that ends at the screen's right edge.
    POINT far{screen.right + 500, screen.top + 300};
    m_tip.ShowHelpTooltip(&far, text);
    const RECT r = TipRect();
    EXPECT_LE(r.right - 1, screen.right);
}

TEST_F(CPPToolTipTest, ToolTipShowsAfterTheDelayAndGoesOnLeaveAndClick) {
    m_tip.AddTool(&m_child, u"Кнопка <b>выбора</b>");
    const POINT over = ClientCenter(m_child.m_hWnd);
    HWND focus = ::GetFocus();

    Move(over);
    Wait(400);
    // The delay is 500 ms: nothing is visible after 400, and the next 150 bring the total to 550.
    EXPECT_FALSE(Visible());
    Wait(150);
    ASSERT_TRUE(Visible());
    EXPECT_EQ(CString(m_tip.GetShownText()), CString(u"Кнопка <b>выбора</b>"));
    EXPECT_EQ(::GetFocus(), focus);
    const POINT anchor = AnchorOf(TipRect());
    // The tip's anchor, not its corner, is on the cursor; compare the mouse-tracking behaviour,
    // where the corner follows it.
    EXPECT_EQ(anchor.x, over.x);
    EXPECT_EQ(anchor.y, over.y);

    // Moving inside the tool hides it, and it stays hidden there.
    Move(POINT{over.x + 3, over.y});
    FinishFades();
    EXPECT_FALSE(Visible());
    Wait(1000);
    EXPECT_FALSE(Visible());

    // Out of the tool and back: shown again after the delay; leaving hides it.
    Move(POINT{300, 250});
    Move(over);
    Wait(600);
    ASSERT_TRUE(Visible());
    Move(POINT{300, 250});
    FinishFades();
    EXPECT_FALSE(Visible());

    // A click hides it; a leave message too; a rest that is cut short shows nothing.
    Move(over);
    Wait(600);
    ASSERT_TRUE(Visible());
    platform::test::Click(over);
    RunUntilIdle();
    // A click takes the tip away at once, so there is no FinishFades here, unlike after moving out
    // of the tool.
    EXPECT_FALSE(Visible());
    // The tool has to be left and entered again, because a tip that was taken away does not come
    // back while the cursor stays inside.
    Move(POINT{300, 250});
    Move(over);
    Wait(600);
    ASSERT_TRUE(Visible());
    MSG leave{};
    leave.hwnd = m_child.m_hWnd;
    leave.message = WM_MOUSELEAVE;
    // Handed to the tip directly and checked without pumping, so the hiding must happen inside
    // RelayEvent.
    m_tip.RelayEvent(&leave);
    EXPECT_FALSE(Visible());
    Move(over);
    Wait(300);
    // Leaving after 300 ms cancels the pending tip; if the delay kept running, it would end during
    // the following wait.
    Move(POINT{300, 250});
    Wait(600);
    EXPECT_FALSE(Visible());

    // The automatic pop.
    Move(over);
    Wait(600);
    ASSERT_TRUE(Visible());
    Wait(50000);
    FinishFades();
    EXPECT_FALSE(Visible());

    // A removed tool shows nothing.
    m_tip.RemoveTool(&m_child);
    Move(POINT{300, 250});
    Move(over);
    Wait(600);
    EXPECT_FALSE(Visible());
}

TEST_F(CPPToolTipTest, ToolsByRectangle) {
    const RECT left{0, 0, 100, 100};
    const RECT right{200, 0, 300, 100};
    // A tool is identified here by its window and rectangle. Adding the same pair again below
    // replaces this record, so "first" must never be shown.
    m_tip.AddTool(&m_owner, u"first", &left);
    m_tip.AddTool(&m_owner, u"right", &right, 5);
    m_tip.AddTool(&m_owner, u"left", &left); // the same rectangle: replaces the text
    struct Case {
        POINT pt;
        const char16_t* shown; // null: nothing
    };
    // (150,50) lies in the gap between the two rectangles and (250,200) below the right one, so
    // both must show nothing although the cursor is over a window that has tools.
    const Case cases[] = {
        {{50, 90}, u"left"}, {{250, 50}, u"right"}, {{150, 50}, nullptr}, {{250, 200}, nullptr}};
    for (const Case& c : cases) {
        // Packs the point into one number for the failure message: (50,90) becomes 50090.
        SCOPED_TRACE(c.pt.x * 1000 + c.pt.y);
        // Outside both rectangles, so each case enters its tool afresh and the last tip is
        // dismissed.
        Move(POINT{390, 290});
        Move(c.pt);
        Wait(600);
        EXPECT_EQ(Visible(), c.shown != nullptr);
        EXPECT_EQ(CString(m_tip.GetShownText()), CString(c.shown != nullptr ? c.shown : u""));
    }
    // Removes only the tool with this id; the owner's other rectangle keeps its tool.
    m_tip.DelTool(&m_owner, 5);
    Move(POINT{390, 290});
    Move(POINT{250, 50});
    Wait(600);
    EXPECT_FALSE(Visible());
}

TEST_F(CPPToolTipTest, WrapsAtTheMaximumWidthAndLeavesAPicture) {
    CString sText = PrepareToolTipText(
        u"Ошибка\nПоле «Дата рождения» должно быть заполнено: укажите хотя бы год рождения клиента", FALSE);
    POINT at{60, 200};
    // Shown first with the width limit still unset, to get a size to compare with. The new limit
    // takes effect when the tip is shown again.
    m_tip.ShowHelpTooltip(&at, sText.GetString());
    const RECT wide = TipRect();
    m_tip.SetMaxTipWidth(200);
    m_tip.ShowHelpTooltip(&at, sText.GetString());
    FinishFades();
    const RECT narrow = TipRect();
    // The text needs more than the limit of 200 plus 12 for the margins; otherwise the narrow tip
    // would have nothing to wrap. The wrapped tip must be narrower and, in return, taller.
    EXPECT_GT(wide.right - wide.left, 200 + 12);
    EXPECT_LE(narrow.right - narrow.left, 200 + 12);
    EXPECT_GT(narrow.bottom - narrow.top, wide.bottom - wide.top);
    RunUntilIdle();

    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    // Falls back to a folder relative to the working directory when the variable is not set. The
    // picture is only written, not compared with a stored one.
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(m_tip.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(m_tip.m_hWnd, (out / "HelpTooltip.png").string().c_str()));
}

// A virtual screen of 1000 by 800 from the origin, restored afterwards.
class ScreenOf1000x800 {
public:
    ScreenOf1000x800() {
        // The four virtual screen metrics have consecutive numbers in the order x, y, width,
        // height, so one loop covers them. They are saved before being overwritten.
        for (int i = 0; i < 4; ++i) {
            m_saved[i] = ::GetSystemMetrics(SM_XVIRTUALSCREEN + i);
        }
        platform::SetSystemMetric(SM_XVIRTUALSCREEN, 0);
        platform::SetSystemMetric(SM_YVIRTUALSCREEN, 0);
        platform::SetSystemMetric(SM_CXVIRTUALSCREEN, 1000);
        platform::SetSystemMetric(SM_CYVIRTUALSCREEN, 800);
    }
    // Restoring in the destructor also covers a test that returns early from a failed ASSERT;
    // otherwise the small screen would leak into later tests.
    ~ScreenOf1000x800() {
        for (int i = 0; i < 4; ++i) {
            platform::SetSystemMetric(SM_XVIRTUALSCREEN + i, m_saved[i]);
        }
    }

private:
    int m_saved[4]{};
};

TEST_F(CPPToolTipTest, DirectionIsFittedToTheScreenAndTheAnchorPointsAtThePoint) {
    ScreenOf1000x800 screen;
    // Balloon sizes: anchor height 8 and margin 8.
    struct Case {
        const char* what;
        DWORD asked;
        POINT pt;
        int bodyWidth;
        DWORD final;
        POINT anchor;
    };
    // The body is 40 high and the anchor adds 8. Asking for 0x10 at (500,20) would put the top at
    // 20 - 48 = -28, so the tip opens below. At x 950 the right end would be 950 - 8 + 100 = 1042,
    // past 1000, so it extends left with the anchor at 92. Centring a width of 900 at x 700 would
    // give 250 to 1150; shifting it back by 150 moves the anchor from 450 to 600.
    const Case cases[] = {
        {"fits above and right", 0x10, {500, 400}, 100, 0x10, {8, 48}},
        {"right edge: extends left", 0x10, {950, 400}, 100, 0x11, {92, 48}},
        {"top edge: opens below", 0x10, {500, 20}, 100, 0x00, {8, 0}},
        {"top right corner", 0x10, {990, 20}, 100, 0x01, {92, 0}},
        {"wider than both sides: centred", 0x10, {500, 400}, 900, 0x12, {450, 48}},
        {"centred, ends at the right edge", 0x10, {700, 400}, 900, 0x12, {600, 48}},
        {"centred, starts at the left edge", 0x10, {300, 400}, 900, 0x12, {300, 48}},
        {"left anchor flips to the right", 0x20, {950, 400}, 100, 0x30, {108, 8}},
        {"left anchor, centred", 0x22, {500, 400}, 100, 0x22, {0, 20}},
        {"bottom left anchor at the bottom", 0x00, {500, 790}, 100, 0x10, {8, 48}},
        {"right-end anchor at the left edge", 0x11, {30, 400}, 100, 0x10, {8, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the body is passed in; the returned size includes the anchor, on whichever side it
        // ends up.
        const RECT body{0, 0, c.bodyWidth, 40};
        SIZE size{};
        POINT anchor{};
        const DWORD d = m_tip.GetTooltipDirection(c.asked, c.pt, body, size, anchor);
        EXPECT_EQ(d, c.final);
        EXPECT_EQ(anchor.x, c.anchor.x);
        EXPECT_EQ(anchor.y, c.anchor.y);
        // The window stays on the screen.
        EXPECT_GE(c.pt.x - anchor.x, 0);
        EXPECT_LE(c.pt.x - anchor.x + size.cx, 1000);
        EXPECT_GE(c.pt.y - anchor.y, 0);
        EXPECT_LE(c.pt.y - anchor.y + size.cy, 800);
    }
}

TEST_F(CPPToolTipTest, TheShownWindowPutsItsAnchorOnThePointAndCarriesTheShadow) {
    ScreenOf1000x800 screen;
    // No fade-in, so the tip counts as shown immediately and its final rectangle can be read.
    m_tip.SetDelayTime(PPTOOLTIP_TIME_FADEIN, 0);
    struct Case {
        const char* what;
        POINT pt;
        DWORD final;
    };
    const Case cases[] = {{"middle", {500, 400}, 0x10}, {"top right", {995, 5}, 0x01}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        POINT pt = c.pt;
        m_tip.ShowHelpTooltip(&pt, u"Поле <b>обязательно</b>");
        ASSERT_TRUE(m_tip.IsShown());
        EXPECT_EQ(m_tip.GetShownDirection(), c.final);
        const RECT r = TipRect();
        // Without the one-pixel shadow the window is the body and the anchor.
        SIZE size{};
        POINT anchor{};
        RECT rText{};
        // Works back from the real window: one pixel of shadow is taken off both dimensions, and
        // the anchor's 8 off the height only, because in both cases the anchor is at the top or
        // bottom. Feeding that body to the layout function must reproduce the window's position
        // and size.
        m_tip.GetTooltipDirection(0x10, pt, RECT{0, 0, r.right - r.left - 1, r.bottom - r.top - 1 - 8}, size,
                                  anchor, &rText);
        EXPECT_EQ(r.left, pt.x - anchor.x);
        EXPECT_EQ(r.top, pt.y - anchor.y);
        EXPECT_EQ(r.right - r.left, size.cx + 1);
        EXPECT_EQ(r.bottom - r.top, size.cy + 1);
        m_tip.HideTooltip();
        FinishFades();
    }
    // Without shadow offsets the window is exactly the tip.
    m_tip.SetTooltipShadow(0, 0);
    // The same point and text are used for both showings, so the shadow is the only thing that can
    // change the size.
    POINT pt{500, 400};
    m_tip.ShowHelpTooltip(&pt, u"x");
    const RECT r1 = TipRect();
    m_tip.SetTooltipShadow(1, 1);
    m_tip.ShowHelpTooltip(&pt, u"x");
    FinishFades();
    const RECT r2 = TipRect();
    EXPECT_EQ(r2.right - r2.left, r1.right - r1.left + 1);
    EXPECT_EQ(r2.bottom - r2.top, r1.bottom - r1.top + 1);
}

TEST_F(CPPToolTipTest, BalloonAndPlainOutlines) {
    // Balloon: rounded body above an anchor whose tip is the point.
    HRGN balloon = m_tip.GetTooltipRgn(0x10, POINT{8, 48}, 100, 48);
    EXPECT_TRUE(::PtInRegion(balloon, 50, 20));
    EXPECT_FALSE(::PtInRegion(balloon, 0, 0));   // the rounded corner
    EXPECT_TRUE(::PtInRegion(balloon, 9, 44));   // inside the anchor
    EXPECT_FALSE(::PtInRegion(balloon, 60, 44)); // below the body, beside the anchor
    ::DeleteObject(balloon);

    m_tip.SetDefaultSizes(FALSE);
    // Indexed by the size constants up to PPTTSZ_MAX_SIZES, so this table has to grow together
    // with that limit or the loop reads past its end.
    const int plain[] = {0, 0, 3, 1, 0, 0, 0, 0, 0};
    for (int i = 0; i < PPTTSZ_MAX_SIZES; ++i) {
        EXPECT_EQ(m_tip.GetSize(i), plain[i]) << i;
    }
    // An index outside the table reads as 0 and does not fail.
    EXPECT_EQ(m_tip.GetSize(9), 0);
    m_tip.SetSize(9, 5); // ignored
    HRGN rect = m_tip.GetTooltipRgn(0x10, POINT{0, 40}, 100, 40);
    // Plain tips have square corners and no anchor, so the corner pixel belongs to the region, and
    // so does the last pixel (99,39).
    EXPECT_TRUE(::PtInRegion(rect, 0, 0));
    EXPECT_TRUE(::PtInRegion(rect, 99, 39));
    EXPECT_FALSE(::PtInRegion(rect, 101, 20));
    ::DeleteObject(rect);
    m_tip.SetDefaultSizes(TRUE);
}

TEST_F(CPPToolTipTest, ToolTipTimingOnTheLayersClock) {
    m_tip.AddTool(&m_child, u"Кнопка");
    const POINT over = ClientCenter(m_child.m_hWnd);
    Move(over);
    // One millisecond short of the 500 ms delay; the single step that follows must be the one that
    // starts the fade-in.
    Wait(499);
    EXPECT_EQ(m_tip.GetState(), CPPToolTip::PPTOOLTIP_STATE_HIDDEN);
    AdvanceClock(1);
    ASSERT_EQ(m_tip.GetState(), CPPToolTip::PPTOOLTIP_STATE_APPEARING);
    // Transparency is a percentage in which 100 cannot be seen and 0 is solid. The fade-in
    // therefore starts at 100 and drops by 20 with each tick.
    EXPECT_EQ(m_tip.GetCurrentTransparency(), 100);
    // Five fade-in ticks: 80, 60, 40, 20, 0.
    for (int expected : {80, 60, 40, 20}) {
        AdvanceClock(tooltiptest::kFadeTickMs);
        EXPECT_EQ(m_tip.GetCurrentTransparency(), expected);
        EXPECT_EQ(m_tip.GetState(), CPPToolTip::PPTOOLTIP_STATE_APPEARING);
    }
    AdvanceClock(tooltiptest::kFadeTickMs);
    EXPECT_EQ(m_tip.GetCurrentTransparency(), 0);
    EXPECT_EQ(m_tip.GetState(), CPPToolTip::PPTOOLTIP_STATE_SHOWING);
    // The auto-pop after 50 seconds, then five fade-out ticks.
    Wait(49990);
    EXPECT_EQ(m_tip.GetState(), CPPToolTip::PPTOOLTIP_STATE_SHOWING);
    AdvanceClock(10);
    ASSERT_EQ(m_tip.GetState(), CPPToolTip::PPTOOLTIP_STATE_DISAPPEARING);
    for (int expected : {20, 40, 60, 80}) {
        AdvanceClock(tooltiptest::kFadeTickMs);
        EXPECT_EQ(m_tip.GetCurrentTransparency(), expected);
        // A fading tip is still a visible window; it is hidden only with the fifth tick, when the
        // transparency would reach 100.
        EXPECT_TRUE(Visible());
    }
    AdvanceClock(tooltiptest::kFadeTickMs);
    EXPECT_EQ(m_tip.GetState(), CPPToolTip::PPTOOLTIP_STATE_HIDDEN);
    EXPECT_FALSE(Visible());

    // Without fade-in the tip shows at once at the tool's transparency.
    m_tip.SetDelayTime(PPTOOLTIP_TIME_FADEIN, 0);
    m_tip.SetTransparency(30);
    m_tip.SetTransparency(101); // ignored
    // The cursor was still over the tool when the tip popped, so it must go out and come back to
    // start a new delay.
    Move(POINT{300, 250});
    Move(over);
    Wait(500);
    EXPECT_EQ(m_tip.GetState(), CPPToolTip::PPTOOLTIP_STATE_SHOWING);
    // Still 30, so the value of 101 set after it was out of range and had no effect.
    EXPECT_EQ(m_tip.GetCurrentTransparency(), 30);
}

// The animation timer runs only while a tip is shown: a hidden tip, or one fading out, wakes nobody.
TEST_F(CPPToolTipTest, OnlyAShownTipKeepsItsAnimationTimer) {
    m_tip.AddTool(&m_child, u"Кнопка");
    const POINT over = ClientCenter(m_child.m_hWnd);
    EXPECT_EQ(platform::test::MessagesOver(1000), 0);

    Move(over);
    Wait(500);
    // The fade has its own ticks, which would be counted as well; they must be over before the
    // messages are counted.
    FinishFades();
    ASSERT_EQ(m_tip.GetState(), CPPToolTip::PPTOOLTIP_STATE_SHOWING);
    EXPECT_EQ(platform::test::MessagesOver(1000), 10); // the animation timer at its 100 ms

    Move(POINT{300, 250});
    FinishFades();
    ASSERT_FALSE(Visible());
    EXPECT_EQ(platform::test::MessagesOver(1000), 0);

    // A new period applies at the next showing; 0 stops the timer of a shown tip.
    m_tip.SetDelayTime(PPTOOLTIP_TIME_ANIMATION, 50);
    // The tip is hidden, so setting a period must not start the timer: still no messages.
    EXPECT_EQ(platform::test::MessagesOver(1000), 0);
    Move(over);
    Wait(500);
    FinishFades();
    ASSERT_EQ(m_tip.GetState(), CPPToolTip::PPTOOLTIP_STATE_SHOWING);
    // 1000 ms at the new period of 50 ms gives 20 messages, against 10 at the period of 100.
    EXPECT_EQ(platform::test::MessagesOver(1000), 20);
    m_tip.SetDelayTime(PPTOOLTIP_TIME_ANIMATION, 0);
    EXPECT_EQ(platform::test::MessagesOver(1000), 0);
    EXPECT_TRUE(Visible());
}

TEST_F(CPPToolTipTest, BehaviourFlagsInsideTheShownTool) {
    m_tip.SetDelayTime(PPTOOLTIP_TIME_FADEIN, 0);
    // With both fades off, IsShown changes at once and the checks right after a move need no extra
    // waiting.
    m_tip.SetDelayTime(PPTOOLTIP_TIME_FADEOUT, 0);
    m_tip.AddTool(&m_child, u"Подсказка");
    const POINT over = ClientCenter(m_child.m_hWnd);
    struct Case {
        DWORD behaviour;
        bool shownRightAfterMove;
        bool shownAfterDelay;
    };
    // The cursor moves inside the tool while its tip is up. With no flags the tip goes and stays
    // away, with PPTOOLTIP_MULTIPLE_SHOW it goes and returns after another delay, and with the
    // other two it never goes.
    const Case cases[] = {
        {0, false, false},
        {PPTOOLTIP_MULTIPLE_SHOW, false, true},
        {PPTOOLTIP_CLOSE_LEAVEWND, true, true},
        {PPTOOLTIP_TRACKING_MOUSE, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.behaviour);
        m_tip.SetBehaviour(c.behaviour);
        // Leaving the tool dismisses the tip of the previous case, which may still be up, and lets
        // the next entry start a new delay.
        Move(POINT{300, 250});
        Move(over);
        Wait(500);
        ASSERT_TRUE(m_tip.IsShown());
        Move(POINT{over.x + 3, over.y + 1});
        EXPECT_EQ(m_tip.IsShown() != FALSE, c.shownRightAfterMove);
        Wait(500);
        EXPECT_EQ(m_tip.IsShown() != FALSE, c.shownAfterDelay);
        if (c.behaviour == PPTOOLTIP_TRACKING_MOUSE) {
            // The tip's corner follows the cursor.
            EXPECT_EQ(TipRect().left, over.x + 3);
            EXPECT_EQ(TipRect().top, over.y + 1);
        }
    }
    m_tip.SetBehaviour(0);
}

// Answers "tiptext:" with a fixed text.
class TipTextQuery : public CxAppQuery {
public:
    explicit TipTextQuery(UINT nToken) { RegisterAppQueryProcessor(nToken, 100); }
    // Counts each call, even one without an answer object to fill, so the test can tell that a
    // plain tool never got here. aqrStop ends the processing with this answer.
    AQR ProcessAppQuery(UINT, LPCWSTR, LPCWSTR&, AQED* pExtra) override {
        ++m_nRuns;
        if (auto* answer = dynamic_cast<AQEDAnswer*>(pExtra)) {
            answer->sAnswer = u"Ответ <b>запроса</b>";
        }
        return aqrStop;
    }
    int m_nRuns = 0;
};

TEST_F(CPPToolTipTest, OnlyQueryToolsRunTheirText) {
    auto pApp = std::make_unique<CPelmarApp>();
    // Mapped to a different word so that the third case can tell the translated text from the
    // original.
    pApp->MapString(u"Ошибка", u"Error");
    TipTextQuery query(pApp->RegisterToken(u"tiptext"));
    m_tip.SetDelayTime(PPTOOLTIP_TIME_FADEIN, 0);
    const POINT over = ClientCenter(m_child.m_hWnd);
    struct Case {
        bool bQueryTool;
        const char16_t* text;
        const char16_t* shown;
        int runs;
    };
    // A query tool shows the answer to its text and asks once per showing. A plain tool shows its
    // text as it stands, even when it looks like a query. A query that no processor answers shows
    // the translated error word.
    const Case cases[] = {
        {true, u"tiptext:1", u"Ответ <b>запроса</b>", 1},
        {false, u"~tiptext:1", u"~tiptext:1", 0},
        {true, u"nobody:1", u"Error", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        query.m_nRuns = 0;
        if (c.bQueryTool) {
            // The child already has a tool after the first pass; adding another one replaces it.
            m_tip.AddToolQ(&m_child, c.text);
        } else {
            m_tip.AddTool(&m_child, c.text);
        }
        Move(POINT{300, 250});
        Move(over);
        Wait(600);
        EXPECT_EQ(CString(m_tip.GetShownText()), CString(c.shown));
        EXPECT_EQ(query.m_nRuns, c.runs);
    }
    // A text update makes it a plain tool.
    m_tip.UpdateTipText(u"~tiptext:2", &m_child);
    Move(POINT{300, 250});
    Move(over);
    Wait(600);
    EXPECT_EQ(CString(m_tip.GetShownText()), CString(u"~tiptext:2"));
    m_tip.RemoveTool(&m_child);
    // The application object is destroyed before the CRT locale is reset, so the tests that follow
    // start from the usual locale.
    pApp.reset();
    platform::ResetCrtLocale();
}

TEST_F(CPPToolTipTest, ToolRecordsById) {
    const RECT a{0, 0, 100, 100};
    const RECT b{200, 0, 300, 100};
    m_tip.AddTool(&m_owner, u"a", &a, 1);
    m_tip.AddTool(&m_owner, u"b", &b, 2);
    // The tool takes the new rectangle; the old one is gone.
    const RECT moved{0, 150, 100, 250};
    m_tip.SetToolRect(&m_owner, 1, &moved);
    PPTOOLTIP_INFO ti;
    // ti is reused for all the lookups, so its fields are read only after an ASSERT_TRUE has shown
    // that the lookup filled it.
    EXPECT_FALSE(m_tip.GetToolInfo(ti, &m_owner, &a));
    ASSERT_TRUE(m_tip.GetToolInfo(ti, &m_owner, &moved));
    EXPECT_EQ(CString(ti.sTooltip), CString(u"a"));
    EXPECT_EQ(ti.nIDTool, 1u);
    // Moving onto another tool's rectangle leaves one tool there.
    m_tip.SetToolRect(&m_owner, 1, &b);
    ASSERT_TRUE(m_tip.GetToolInfo(ti, &m_owner, &b));
    EXPECT_EQ(CString(ti.sTooltip), CString(u"a"));
    EXPECT_FALSE(m_tip.GetToolInfo(ti, &m_owner, 2));
    m_tip.UpdateTipText(u"new", &m_owner, 1);
    ASSERT_TRUE(m_tip.GetToolInfo(ti, &m_owner, 1));
    EXPECT_EQ(CString(ti.sTooltip), CString(u"new"));
    m_tip.DelTool(&m_owner, 1);
    EXPECT_FALSE(m_tip.GetToolInfo(ti, &m_owner, 1));
    // Icon form.
    m_tip.AddTool(&m_owner, u"text", 5u, CSize(16, 16), &a, 3);
    ASSERT_TRUE(m_tip.GetToolInfo(ti, &m_owner, 3));
    EXPECT_EQ(CString(ti.sTooltip),
              CString(u"<table><tr><td><icon idres=5 width=16 height=16></td><td>text</td></tr></table>"));
    m_tip.RemoveAllTools();
    EXPECT_FALSE(m_tip.GetToolInfo(ti, &m_owner, 3));
}

TEST_F(CPPToolTipTest, DebugTableShowsTheWindowUnderTheCursorWithValuesCut) {
    m_tip.SetDebugMode(TRUE);
    m_tip.SetDelayTime(PPTOOLTIP_TIME_FADEIN, 0);
    // 33 characters: the tag's 3 and 30 digits. The table keeps the first 21, which are the tag
    // and 18 digits, and adds " ...". The opening bracket becomes a question mark, so the window's
    // text cannot act as markup in the tip.
    m_child.SetWindowText(u"<b>123456789012345678901234567890");
    // No tool has been added for the child; in debug mode the tip appears for the window under the
    // cursor anyway.
    Move(ClientCenter(m_child.m_hWnd));
    Wait(500);
    const CString shown = m_tip.GetShownText();
    EXPECT_NE(shown.Find(u"<td width=130 bgcolor=window>?b>123456789012345678 ...</td>"), -1)
        << shown.ToUtf8();
    EXPECT_NE(shown.Find(u"Has Tooltip"), -1);
    m_tip.SetDebugMode(FALSE);
}

TEST_F(CPPToolTipTest, DisabledControlsShowATipOnlyWhenTheyAreEdits) {
    m_tip.SetDelayTime(PPTOOLTIP_TIME_FADEIN, 0);
    struct Case {
        const char16_t* cls;
        bool enabled;
        bool shown;
    };
    const Case cases[] = {
        {u"BUTTON", true, true},
        {u"BUTTON", false, false},
        {u"EDIT", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.cls).ToUtf8() + (c.enabled ? " enabled" : " disabled"));
        // A disabled child gets no mouse messages in Win32; they go to its parent. The tip
        // therefore has to find the control under the cursor by itself.
        HWND h = ::CreateWindowEx(0, c.cls, u"", WS_CHILD | WS_VISIBLE | (c.enabled ? 0 : WS_DISABLED), 200,
                                  100, 80, 30, m_owner.m_hWnd, nullptr, nullptr, nullptr);
        ASSERT_NE(h, nullptr);
        CWnd* pWnd = CWnd::FromHandle(h);
        m_tip.AddTool(pWnd, u"Подсказка");
        Move(POINT{390, 290});
        // Only the fade-in is switched off, so a tip from the previous case must finish fading out
        // before the next one is judged.
        FinishFades();
        Move(ClientCenter(h));
        Wait(600);
        EXPECT_EQ(m_tip.IsShown() != FALSE, c.shown);
        // The tool is removed while its window still exists, so the tip keeps no record of a
        // destroyed window.
        m_tip.RemoveTool(pWnd);
        ::DestroyWindow(h);
    }
}

// Records the addresses of clicked links.
class RecordingUrls : public CPPHtmlDrawer_UrlProcessor {
public:
    BOOL ProcessUrl(LPCTSTR pszUrl) override {
        // Stored as a copy, in the order of the clicks, so the test can compare the whole list and
        // would notice a link reported twice.
        m_urls.push_back(CString(pszUrl));
        return TRUE;
    }
    std::vector<CString> m_urls;
};

TEST_F(CPPToolTipTest, AClickOnALinkOfTheTipReachesTheDrawerBeforeTheTipGoes) {
    RecordingUrls urls;
    m_tip.GetHtmlDrawer()->SetUrlProcessor(&urls);
    m_tip.SetDelayTime(PPTOOLTIP_TIME_FADEIN, 0);
    POINT at{200, 200};
    m_tip.ShowHelpTooltip(&at, u"See <a href=details>details</a>");
    // Pending messages, painting among them, are handled before the drawer is asked where the link
    // lies.
    RunUntilIdle();
    ASSERT_TRUE(m_tip.IsShown());
    RECT link{};
    m_tip.GetHtmlDrawer()->GetHyperlinkRect(0, &link);
    // The link's rectangle is in the tip's client coordinates, while Click expects a point on the
    // screen, hence the conversion.
    POINT click{(link.left + link.right) / 2, (link.top + link.bottom) / 2};
    ::ClientToScreen(m_tip.m_hWnd, &click);
    platform::test::Click(click);
    RunUntilIdle();
    // The same click also dismisses the help tip. Exactly one address must have been recorded by
    // then, so the drawer gets the click before the tip hides.
    EXPECT_EQ(urls.m_urls, std::vector<CString>{CString(u"details")});
    EXPECT_FALSE(Visible());
    // The processor is a local object and the tip belongs to the fixture, so the pointer must be
    // cleared before this function returns.
    m_tip.GetHtmlDrawer()->SetUrlProcessor(nullptr);
}

TEST_F(CPPToolTipTest, BalloonPicture) {
    m_tip.SetDelayTime(PPTOOLTIP_TIME_FADEIN, 0);
    // The gradient is set before the tip is shown, and the saved picture is meant for looking at;
    // the test itself checks only that the window was drawn soundly and the file written.
    m_tip.SetEffectBk(CPPDrawManager::EFFECT_VGRADIENT);
    m_tip.SetColorBk(RGB(255, 255, 255), RGB(255, 255, 225));
    POINT at{150, 150};
    m_tip.ShowHelpTooltip(
        &at, PrepareToolTipText(u"Ошибка\nПоле <b>Код</b> должно быть заполнено", FALSE).GetString());
    RunUntilIdle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(m_tip.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(m_tip.m_hWnd, (out / "BalloonTooltip.png").string().c_str()));
}

// Uses no fixture, so the first part runs without an application object and the header stays in
// its original language.
TEST(PrepareToolTipTextTest, TitleRuleAndBody) {
    struct Case {
        const char16_t* text;
        BOOL bHeader;
        const char16_t* html;
    };
    // The first line break splits title from body. With no break the text is returned as it is,
    // and bHeader changes nothing. With nothing after the break only the title is left, in bold.
    // Otherwise a rule follows the title, even an empty one, and later line breaks stay in the
    // body unchanged. bHeader adds the header sentence and centres the body in bold.
    const Case cases[] = {
        {u"Одна строка", FALSE, u"Одна строка"},
        {u"Одна строка", TRUE, u"Одна строка"},
        {u"Заголовок\n", FALSE, u"<b>Заголовок</b>"},
        {u"Заголовок\n", TRUE, u"<b>Заголовок</b>"},
        {u"Ошибка\nТекст\nещё", FALSE, u"Ошибка<br><hr color=blue><br>Текст\nещё<br><br>"},
        {u"Ошибка\nТекст", TRUE,
         u"Ошибка<br><hr color=blue><br>Во время выполнения программы произошла ошибка:\n\n<center><b>Текст"
         u"</b></center><br><br>"},
        {u"\nТекст", FALSE, u"<br><hr color=blue><br>Текст<br><br>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(PrepareToolTipText(c.text, c.bHeader), CString(c.html));
    }

    // With the application object the header is its translation.
    auto pApp = std::make_unique<CPelmarApp>();
    // The mapped key has to match the header sentence exactly, colon included. The line breaks
    // after it are not part of the key and follow the translation unchanged.
    pApp->MapString(u"Во время выполнения программы произошла ошибка:", u"An error occurred:");
    EXPECT_EQ(
        PrepareToolTipText(u"Error\nText", TRUE),
        CString(u"Error<br><hr color=blue><br>An error occurred:\n\n<center><b>Text</b></center><br><br>"));
    pApp.reset();
    platform::ResetCrtLocale();
}

} // namespace
