/*
 * Pairs an up-down control with an edit and drives it with messages, mouse clicks and arrow keys.
 * The fixture builds both under one parent and hooks the parent's handler, so each proposed step
 * lands in deltas and can be turned down through refuse. Scrolls reads the other half of the
 * traffic back out of the shared message log. Clicks and keys are followed by RunUntilIdle before
 * the edit's text or the position is checked, so queued input has been handled by then.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/controls/CommonControls.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

using platform::test::Click;
using platform::test::PressKey;
using platform::test::RunUntilIdle;

class UpDownTest : public wintest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // The handler reads refuse at each notification, so a test can flip it between clicks. A
        // nonzero answer to UDN_DELTAPOS cancels the step.
        handlers[parent] = [this](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            if (m == WM_NOTIFY) {
                const auto* nm = reinterpret_cast<const NMUPDOWN*>(l);
                if (nm->hdr.code == UDN_DELTAPOS) {
                    deltas.emplace_back(nm->iPos, nm->iDelta);
                    return refuse ? 1 : 0;
                }
            }
            return std::nullopt;
        };
        // The edit has to exist first: UDS_AUTOBUDDY takes the window just before the up-down in
        // the z-order as its buddy.
        edit = Make(u"EDIT", ES_AUTOHSCROLL, u"", 4, {10, 10, 110, 32});
        spin = Make(u"msctls_updown32", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, u"",
                    5, {0, 0, 16, 22});
    }

    // Gives a screen point inside one arrow: a quarter of the height down for up, three quarters
    // for down. With a height of 22 that is y 5 or 16, clear of the dividing line.
    POINT Arrow(bool up) const {
        RECT rc{};
        GetClientRect(spin, &rc);
        POINT pt{rc.right / 2, up ? rc.bottom / 4 : rc.bottom * 3 / 4};
        ClientToScreen(spin, &pt);
        return pt;
    }

    // The WM_VSCROLL codes (and positions) the parent got from the up-down.
    std::vector<std::pair<int, int>> Scrolls() const {
        std::vector<std::pair<int, int>> out;
        for (const wintest::Logged& l : log) {
            if (l.hwnd == parent && l.msg == WM_VSCROLL && reinterpret_cast<HWND>(l.lParam) == spin) {
                // The position is a signed 16-bit half of wParam; without the cast to short a
                // negative one would read as a large positive number.
                out.emplace_back(LOWORD(l.wParam), static_cast<short>(HIWORD(l.wParam)));
            }
        }
        return out;
    }

    HWND edit = nullptr;
    HWND spin = nullptr;
    bool refuse = false;
    std::vector<std::pair<int, int>> deltas;
};

TEST_F(UpDownTest, BuddyIsPlacedAndShowsThePosition) {
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(spin, UDM_GETBUDDY, 0, 0)), edit);
    RECT er{};
    RECT sr{};
    GetWindowRect(edit, &er);
    GetWindowRect(spin, &sr);
    EXPECT_EQ(er.right - er.left, 100 - 16); // the edit gave up the up-down's width
    EXPECT_EQ(sr.left, er.right);
    EXPECT_EQ(sr.top, er.top);
    EXPECT_EQ(sr.bottom - sr.top, er.bottom - er.top);

    int lo = 0;
    int hi = 0;
    SendMessage(spin, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, 100); // the default range runs down
    EXPECT_EQ(hi, 0);
    SendMessage(spin, UDM_SETRANGE32, 0, 1500);
    // UDM_SETPOS32 answers with the position before the change, so this gives 0 and the next call
    // gives 999.
    EXPECT_EQ(SendMessage(spin, UDM_SETPOS32, 0, 999), 0);
    EXPECT_EQ(TextOf(edit), u"999");
    EXPECT_EQ(SendMessage(spin, UDM_SETPOS32, 0, 5000), 999);
    EXPECT_EQ(TextOf(edit), u"1\u00A0500"); // kept in range, thousands apart
    SendMessage(spin, UDM_SETBASE, 16, 0);
    // 5000 was cut to the upper limit 1500, which is 0x5DC.
    EXPECT_EQ(TextOf(edit), u"0x5DC");
}

TEST_F(UpDownTest, ArrowsAndKeysStepThroughTheParent) {
    SendMessage(spin, UDM_SETRANGE32, 0, 10);
    SendMessage(spin, UDM_SETPOS32, 0, 9);
    Click(Arrow(true));
    RunUntilIdle();
    // The notification carries the position before the step, 9, and the proposed change, 1.
    EXPECT_EQ(deltas, (std::vector<std::pair<int, int>>{{9, 1}}));
    EXPECT_EQ(TextOf(edit), u"10");
    EXPECT_EQ(Scrolls(), (std::vector<std::pair<int, int>>{{SB_THUMBPOSITION, 10}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetFocus(), edit); // the buddy takes the focus
    Click(Arrow(true));          // at the top, without UDS_WRAP
    RunUntilIdle();
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), 10);

    // The parent refuses a step.
    refuse = true;
    Click(Arrow(false));
    RunUntilIdle();
    EXPECT_EQ(TextOf(edit), u"10");
    refuse = false;

    // The keys go to the edit, which has the focus; UDS_ARROWKEYS makes them step the up-down, 10
    // to 8.
    PressKey(VK_DOWN);
    PressKey(VK_DOWN);
    RunUntilIdle();
    EXPECT_EQ(TextOf(edit), u"8");

    // What the user typed in the buddy is the position.
    SetWindowText(edit, u"4");
    Click(Arrow(false));
    RunUntilIdle();
    EXPECT_EQ(TextOf(edit), u"3");
    SetWindowText(edit, u"abc");
    BOOL error = FALSE;
    // Text that is no number leaves the last good position, 3, and raises the error flag. The
    // older UDM_GETPOS reports the same through a nonzero high word.
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 3);
    EXPECT_TRUE(error);
    EXPECT_NE(HIWORD(SendMessage(spin, UDM_GETPOS, 0, 0)), 0);
}

TEST_F(UpDownTest, WrapsAndRunsDownwardRanges) {
    // Made without UDS_AUTOBUDDY, so the result is read from the control and not from an edit.
    HWND wrap = Make(u"msctls_updown32", UDS_WRAP, u"", 6, {200, 10, 216, 32});
    struct Case {
        int low;
        int high;
        int pos;
        bool up;
        int want;
    } cases[] = {
        {0, 5, 5, true, 0},
        {0, 5, 0, false, 5},
        {0, 5, 2, true, 3},
        {10, 0, 4, true, 3}, // a range that runs down: up goes toward the upper end, 0
    };
    for (const Case& c : cases) {
        // The range goes in before the position, since a position is cut to the range in force.
        // The same window serves all the cases.
        SendMessage(wrap, UDM_SETRANGE32, static_cast<WPARAM>(c.low), c.high);
        SendMessage(wrap, UDM_SETPOS32, 0, c.pos);
        RECT rc{};
        GetClientRect(wrap, &rc);
        POINT pt{rc.right / 2, c.up ? 2 : rc.bottom - 2};
        ClientToScreen(wrap, &pt);
        Click(pt);
        RunUntilIdle();
        EXPECT_EQ(SendMessage(wrap, UDM_GETPOS32, 0, 0), c.want) << c.low << ".." << c.high << " " << c.pos;
    }
}

} // namespace
