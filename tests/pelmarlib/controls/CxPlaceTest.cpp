// The placeholder window: a sizing window kept over it, the inside windows enabled with it and shown or
// hidden (sliding from and to its top edge), and pop windows sliding between their resting and popped
// positions with the mouse or the focus, their siblings clipped around the popped one.

#include "pelmarlib/controls/CxPlace.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CClientRect.h"
#include "pelmarlib/controls/CSizer.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Region.h"
#include "platform/win/input/SendInput.h"
#include "platform/win/window/Paint.h"
#include "tests/platform/afx/AfxTestFixture.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

using platform::test::AdvanceClock;

class CxPlaceTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            form.CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0));
    }
    void TearDown() override {
        if (place.m_hWnd != nullptr)
            place.DestroyWindow();
        for (auto& w : windows)
            if (w->m_hWnd != nullptr)
                w->DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    CWnd& Ctl(UINT id, CRect r, DWORD style = WS_VISIBLE) {
        windows.push_back(std::make_unique<CWnd>());
        EXPECT_TRUE(windows.back()->Create(kClass, u"ctl", WS_CHILD | style, r, &form, id));
        return *windows.back();
    }
    void MakePlace(CRect r) { ASSERT_TRUE(place.Create(u"", WS_CHILD | WS_VISIBLE, r, &form, 300)); }
    CRect RectOf(HWND h) {
        CRect r = CWindowRect(h);
        form.ScreenToClient(&r);
        return r;
    }
    CRect RectOf(CWnd& w) { return RectOf(w.m_hWnd); }
    void MouseAt(POINT client) {
        form.ClientToScreen(&client);
        ::SetCursorPos(client.x, client.y);
    }
    void Pass(int n = 1) {
        for (int i = 0; i < n; ++i)
            place.SendMessage(WM_TIMER, kPlaceAnimationTimer, 0);
    }
    // Whether the window's own region lets the point (form client coordinates) show.
    bool Shows(CWnd& w, POINT client) {
        HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
        const int kind = ::GetWindowRgn(w.m_hWnd, rgn);
        const CRect r = RectOf(w);
        const bool shows = kind == ERROR || ::PtInRegion(rgn, client.x - r.left, client.y - r.top);
        ::DeleteObject(rgn);
        return shows;
    }

    CPelmarApp app;
    CWnd form;
    CxPlace place;
    std::vector<std::unique_ptr<CWnd>> windows;
};

// A pop window that rests at the bottom (100,100)-(200,150) and pops up to (100,20)-(200,150).
class CxPlacePopTest : public CxPlaceTest {
protected:
    void SetUp() override {
        CxPlaceTest::SetUp();
        pop = &Ctl(401, kResting);
        sibling = &Ctl(402, CRect(90, 40, 300, 90));
        other = &Ctl(405, CRect(400, 300, 500, 350));
        Ctl(403, kPopped, 0);
        Ctl(404, kResting, 0);
        MakePlace(CRect(450, 10, 550, 60));
        EXPECT_EQ(place.RegisterMousePopWindow(pop, 403, 404), &place);
        MouseAt({550, 380}); // over nothing
    }
    static CRect Between(double p) {
        auto mix = [p](int b, int a) { return static_cast<int>((1 - p) * b + p * a); };
        return CRect(mix(kResting.left, kPopped.left), mix(kResting.top, kPopped.top),
                     mix(kResting.right, kPopped.right), mix(kResting.bottom, kPopped.bottom));
    }
    static constexpr RECT kResting{100, 100, 200, 150};
    static constexpr RECT kPopped{100, 20, 200, 150};
    CWnd* pop = nullptr;
    CWnd* sibling = nullptr;
    CWnd* other = nullptr;
};

TEST_F(CxPlacePopTest, TheMouseOverAWindowPopsItInFiveStepsAndLeavingSlidesItBack) {
    MouseAt({150, 140});
    const double steps[] = {0.2, 0.4, 0.6, 0.8, 1.0};
    for (double p : steps) {
        SCOPED_TRACE(p);
        Pass();
        EXPECT_EQ(RectOf(*pop), Between(p));
        EXPECT_DOUBLE_EQ(place.GetPopWindows()[0].dPosition, p);
    }
    EXPECT_EQ(RectOf(*pop), CRect(kPopped));
    Pass(); // stays
    EXPECT_EQ(RectOf(*pop), CRect(kPopped));

    MouseAt({550, 380});
    for (int i = 4; i >= 0; --i) {
        SCOPED_TRACE(i);
        Pass();
        EXPECT_EQ(RectOf(*pop), Between(i / 5.0));
    }
    EXPECT_EQ(RectOf(*pop), CRect(kResting));
    EXPECT_EQ(place.GetPopWindows()[0].dPosition, 0.0);
}

TEST_F(CxPlacePopTest, TheFocusKeepsAWindowPoppedWhereverTheMouseIs) {
    pop->SetFocus();
    Pass(7);
    EXPECT_EQ(RectOf(*pop), CRect(kPopped));
    // Focus elsewhere: it slides back.
    other->SetFocus();
    Pass(5);
    EXPECT_EQ(RectOf(*pop), CRect(kResting));
}

TEST_F(CxPlacePopTest, ForceOpenPopsWithoutTheMouseUntilTheWindowHadTheFocus) {
    EXPECT_TRUE(place.ForceOpen(pop));
    Pass(5);
    EXPECT_EQ(RectOf(*pop), CRect(kPopped));
    Pass(3);
    EXPECT_EQ(RectOf(*pop), CRect(kPopped));
    // The focus clears the forced window: once the focus goes, nothing holds the window open.
    pop->SetFocus();
    Pass();
    other->SetFocus();
    Pass(5);
    EXPECT_EQ(RectOf(*pop), CRect(kResting));

    // Null clears it too.
    place.ForceOpen(pop);
    Pass(5);
    place.ForceOpen(nullptr);
    Pass(5);
    EXPECT_EQ(RectOf(*pop), CRect(kResting));
}

TEST_F(CxPlacePopTest, SiblingsAreClippedAroundThePoppedWindowUntilItHasSlidBack) {
    const POINT overPop{150, 60}; // where the popped window covers the sibling
    const POINT besidePop{250, 60};
    place.ForceOpen(pop);
    Pass(5);
    EXPECT_EQ(place.GetPoppedWindow(), pop->m_hWnd);
    EXPECT_FALSE(Shows(*sibling, overPop));
    EXPECT_TRUE(Shows(*sibling, besidePop));
    EXPECT_TRUE(Shows(*pop, overPop));
    // The placeholder itself is never clipped.
    HRGN rgn = ::CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(::GetWindowRgn(place.m_hWnd, rgn), ERROR);
    ::DeleteObject(rgn);

    // While it slides back it stays the window the others are clipped around.
    place.ForceOpen(nullptr);
    Pass(2);
    EXPECT_EQ(place.GetPoppedWindow(), pop->m_hWnd);
    const CRect now = RectOf(*pop);
    EXPECT_FALSE(Shows(*sibling, {150, now.top + 1}));
    Pass(3);
    EXPECT_EQ(RectOf(*pop), CRect(kResting));
    Pass();
    EXPECT_EQ(place.GetPoppedWindow(), nullptr);
    EXPECT_TRUE(Shows(*sibling, overPop));
    EXPECT_TRUE(Shows(*other, {450, 320}));
}

TEST_F(CxPlacePopTest, TimersDriveThePassesAfterAFocusChange) {
    // The focus check runs every 50 ms; a change starts the animation timer (at the window system's
    // shortest period, 10 ms), which runs one pass per tick while something moves.
    pop->SetFocus();
    AdvanceClock(50);
    for (int i = 0; i < 4; ++i)
        AdvanceClock(10);
    EXPECT_EQ(RectOf(*pop), Between(0.8));
    AdvanceClock(10);
    EXPECT_EQ(RectOf(*pop), CRect(kPopped));
    AdvanceClock(10); // nothing moved: the next pass waits 100 ms
    other->SetFocus();
    AdvanceClock(40); // the next focus check sees the change
    for (int i = 0; i < 5; ++i)
        AdvanceClock(10);
    EXPECT_EQ(RectOf(*pop), CRect(kResting));
}

TEST_F(CxPlacePopTest, TheMouseOverAChildOfAPopWindowCountsAsOverIt) {
    CWnd field;
    ASSERT_TRUE(field.Create(kClass, u"field", WS_CHILD | WS_VISIBLE, CRect(10, 10, 90, 40), pop, 1));
    MouseAt({150, 130}); // over the field while resting (100 + 10 .. 100 + 40)
    Pass(5);
    EXPECT_EQ(RectOf(*pop), CRect(kPopped));
    field.DestroyWindow();
}

TEST_F(CxPlaceTest, TheSizingWindowCoversThePlaceholder) {
    MakePlace(CRect(20, 30, 220, 130));
    CWnd& panel = Ctl(500, CRect(0, 0, 10, 10));
    log.clear();
    place.SetSizingWindow(&panel);
    EXPECT_EQ(RectOf(panel), CRect(20, 30, 220, 130));
    EXPECT_EQ(Find(WM_RESTORESPLITTERLAYOUT, panel.m_hWnd).size(), 1u);
    place.MoveWindow(40, 50, 100, 60);
    EXPECT_EQ(RectOf(panel), CRect(40, 50, 140, 110));
    EXPECT_EQ(Find(WM_RESTORESPLITTERLAYOUT, panel.m_hWnd).size(), 1u);
    // No sizing window: sizing moves nothing else.
    place.SetSizingWindow(nullptr);
    place.MoveWindow(0, 0, 50, 50);
    EXPECT_EQ(RectOf(panel), CRect(40, 50, 140, 110));
}

// Only pop windows follow the focus and the mouse: a placeholder that only hosts a sizing window
// keeps no timer once its pass after a size is done.
TEST_F(CxPlaceTest, APlaceholderWithoutPopWindowsKeepsNoTimer) {
    using platform::test::MessagesOver;
    MakePlace(CRect(20, 30, 220, 130));
    CWnd& panel = Ctl(500, CRect(0, 0, 10, 10));
    place.SetSizingWindow(&panel);
    place.MoveWindow(40, 50, 100, 60);
    MessagesOver(100);
    panel.SetFocus();
    EXPECT_EQ(MessagesOver(1000), 0);
    EXPECT_EQ(RectOf(panel), CRect(40, 50, 140, 110));
}

TEST_F(CxPlaceTest, InsideWindowsFollowThePlaceholdersEnabledState) {
    CWnd& in1 = Ctl(101, CRect(30, 40, 80, 60));
    CWnd& in2 = Ctl(102, CRect(100, 40, 150, 60));
    CWnd& out = Ctl(103, CRect(300, 40, 350, 60));
    CWnd& partly = Ctl(104, CRect(200, 40, 260, 60));
    MakePlace(CRect(20, 30, 220, 130));
    place.EnableWindow(FALSE);
    place.LoadInsideWindows();
    EXPECT_EQ(place.GetInsideWindowsMap().GetCount(), 2);
    EXPECT_FALSE(in1.IsWindowEnabled());
    EXPECT_FALSE(in2.IsWindowEnabled());
    EXPECT_TRUE(out.IsWindowEnabled());
    EXPECT_TRUE(partly.IsWindowEnabled());
    place.EnableWindow(TRUE);
    EXPECT_TRUE(in1.IsWindowEnabled());
    EXPECT_TRUE(in2.IsWindowEnabled());
    // Reloading replaces the set.
    in2.MoveWindow(400, 200, 10, 10);
    place.LoadInsideWindows();
    place.EnableWindow(FALSE);
    EXPECT_FALSE(in1.IsWindowEnabled());
    EXPECT_TRUE(in2.IsWindowEnabled());
}

TEST_F(CxPlaceTest, ShowingAndHidingAtOnce) {
    CWnd& in = Ctl(101, CRect(30, 80, 80, 100));
    MakePlace(CRect(20, 30, 220, 130));
    place.LoadInsideWindows();
    log.clear();
    place.ShowInsideWindows(SW_HIDE, -1);
    EXPECT_FALSE(in.GetStyle() & WS_VISIBLE);
    EXPECT_EQ(RectOf(in), CRect(30, 80, 80, 100));
    EXPECT_TRUE(Find(WM_SIZERRESIZE, form.m_hWnd).empty());
    place.ShowInsideWindows(SW_SHOW, -1);
    EXPECT_TRUE(in.GetStyle() & WS_VISIBLE);
}

TEST_F(CxPlaceTest, AnimatedShowAndHideSlideAtTheTopEdgeAndEndWhereTheyStarted) {
    // The placeholder is 100 high from y 30; the window lies 50 below its top, 20 high.
    CWnd& in = Ctl(101, CRect(30, 80, 80, 100));
    MakePlace(CRect(20, 30, 220, 130));
    place.LoadInsideWindows();
    std::vector<std::pair<int, int>> steps; // top and bottom, relative to the placeholder's top
    handlers[in.m_hWnd] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_WINDOWPOSCHANGED) {
            const auto* wp = reinterpret_cast<const WINDOWPOS*>(l);
            if ((wp->flags & SWP_NOMOVE) == 0)
                steps.emplace_back(wp->y - 30, wp->y + wp->cy - 30);
        }
        return std::nullopt;
    };
    struct Case {
        int show;
        bool visibleAfter;
        std::vector<std::pair<int, int>> steps;
    };
    const Case cases[] = {
        // Shifted up by 80, 60, 40, 20, 0 and squeezed against the top; first the empty rectangle.
        {SW_SHOW, true, {{-30, -30}, {0, 0}, {0, 10}, {10, 30}, {30, 50}, {50, 70}, {50, 70}}},
        // Shifted up by 20 to 100, then back where it was.
        {SW_HIDE, false, {{30, 50}, {10, 30}, {0, 10}, {0, 0}, {0, 0}, {50, 70}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show);
        steps.clear();
        log.clear();
        place.ShowInsideWindows(c.show, 0);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(RectOf(in), CRect(30, 80, 80, 100));
        EXPECT_EQ(static_cast<bool>(in.GetStyle() & WS_VISIBLE), c.visibleAfter);
        EXPECT_FALSE(Find(WM_SIZERRESIZE, form.m_hWnd).empty());
        EXPECT_TRUE(form.GetStyle() & WS_VISIBLE); // redrawing is on again
    }
}

} // namespace
