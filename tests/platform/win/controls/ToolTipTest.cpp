/*
 * Checks tooltips with a simulated clock: a tip that follows relayed mouse messages and a tracking
 * tip placed by the program. SetUp gives the parent a handler that supplies callback texts and
 * records notifications as pairs of code and tool id. Tests add tools, relay a mouse message,
 * advance the clock and then look at visibility and at the recorded codes. Tools must be added
 * before messages are relayed, and the list is cleared between steps so that each comparison
 * covers one step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/controls/CommonControls.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

using platform::test::AdvanceClock;
using platform::test::RunUntilIdle;

class ToolTipTest : public wintest::ControlTest {
protected:
    void SetUp() override {
        // The base class goes first because the handler and the tip below both need its parent
        // window.
        ControlTest::SetUp();
        handlers[parent] = [this](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            if (m != WM_NOTIFY) {
                return std::nullopt;
            }
            auto* nm = reinterpret_cast<NMHDR*>(l);
            if (nm->code == TTN_GETDISPINFO) {
                auto* di = reinterpret_cast<NMTTDISPINFO*>(l);
                // Builds a text from the tool's id, so id 2 gives the word followed by 2. One
                // digit is written, which suits ids from 0 to 9.
                std::u16string text =
                    u"Подсказка " + std::u16string(1, static_cast<char16_t>(u'0' + nm->idFrom));
                // The copy has no length check: the text is 11 characters long and szText has room
                // for 80.
                std::copy(text.begin(), text.end(), di->szText);
                di->szText[text.size()] = u'\0';
            }
            codes.emplace_back(nm->code, static_cast<int>(nm->idFrom));
            return 0;
        };
        // WS_EX_NOACTIVATE keeps the tip from taking activation, and TTS_ALWAYSTIP lets it show
        // even when its owner is inactive.
        tip = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, u"tooltips_class32", u"",
                             WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
        ASSERT_NE(tip, nullptr);
    }

    // The window and the id together name a tool in later messages. No flags are set, so the
    // rectangle is an area in the parent's client coordinates.
    TOOLINFO Info(UINT_PTR id, RECT r, LPTSTR text) const {
        TOOLINFO ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = parent;
        ti.uId = id;
        ti.rect = r;
        ti.lpszText = text;
        return ti;
    }

    // Passes the tip a mouse message as the parent's message loop would. The coordinates are
    // client coordinates of the parent, as in the tools' rectangles.
    void Relay(UINT msg, int x, int y) {
        MSG m{};
        m.hwnd = parent;
        m.message = msg;
        m.lParam = MAKELPARAM(x, y);
        SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }

    std::u16string Shown() const { return IsWindowVisible(tip) ? TextOfTip() : u""; }
    // Asks for the text of the tool whose id is in current, whether or not its tip is on screen.
    // The message writes into buffer, which the structure points to.
    std::u16string TextOfTip() const {
        TOOLINFO ti = Info(current, {}, buffer);
        SendMessage(tip, TTM_GETTEXT, 80, reinterpret_cast<LPARAM>(&ti));
        return buffer;
    }

    HWND tip = nullptr;
    UINT_PTR current = 1;
    // Mutable because the const helpers above have the control write into it.
    mutable char16_t buffer[80] = {};
    std::vector<std::pair<UINT, int>> codes;
};

TEST_F(ToolTipTest, RelayedMouseShowsTheToolsTipAfterTheDelay) {
    char16_t browse[] = u"Обзор";
    TOOLINFO one = Info(1, {0, 0, 50, 50}, browse);
    // The tools leave a gap from x = 50 to 100, which gives the test a place outside both. This
    // one has no text of its own and asks the parent when it is needed.
    TOOLINFO two = Info(2, {100, 0, 200, 50}, LPSTR_TEXTCALLBACK);
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&one)));
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&two)));
    EXPECT_FALSE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&one))); // already there
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 2);
    HWND focus = GetFocus();

    Relay(WM_MOUSEMOVE, 10, 10);
    AdvanceClock(100);
    EXPECT_FALSE(IsWindowVisible(tip));
    // Hidden after 100 ms and visible after 600 ms in all, so the delay lies between the two.
    AdvanceClock(500);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(TextOfTip(), u"Обзор");
    EXPECT_EQ(GetFocus(), focus);
    // The first tool has its own text, so the parent is told of the showing and not asked for a
    // text.
    EXPECT_EQ(codes, (std::vector<std::pair<UINT, int>>{{TTN_SHOW, 1}}));

    // Over the other tool: the first tip goes, the second asks for its text.
    codes.clear();
    Relay(WM_MOUSEMOVE, 150, 10);
    EXPECT_FALSE(IsWindowVisible(tip));
    AdvanceClock(600);
    EXPECT_TRUE(IsWindowVisible(tip));
    // The order matters: the old tip goes first, then the text is fetched, and then the new tip
    // shows, since its size depends on the text.
    EXPECT_EQ(codes, (std::vector<std::pair<UINT, int>>{{TTN_POP, 1}, {TTN_GETDISPINFO, 2}, {TTN_SHOW, 2}}));

    // A press hides it; so does the automatic pop after a while.
    codes.clear();
    Relay(WM_LBUTTONDOWN, 150, 10);
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_EQ(codes, (std::vector<std::pair<UINT, int>>{{TTN_POP, 2}}));
    Relay(WM_MOUSEMOVE, 10, 10);
    AdvanceClock(600);
    EXPECT_TRUE(IsWindowVisible(tip));
    AdvanceClock(6000);
    EXPECT_FALSE(IsWindowVisible(tip));

    // Outside every tool nothing shows; deactivated, nothing shows either.
    Relay(WM_MOUSEMOVE, 70, 70);
    AdvanceClock(600);
    EXPECT_FALSE(IsWindowVisible(tip));
    SendMessage(tip, TTM_ACTIVATE, FALSE, 0);
    // The same point showed a tip earlier, so it is the deactivation that keeps it hidden now.
    Relay(WM_MOUSEMOVE, 10, 10);
    AdvanceClock(600);
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST_F(ToolTipTest, TrackingTipAndTextUpdates) {
    char16_t first[] = u"first";
    char16_t second[] = u"второй текст";
    TOOLINFO ti = Info(1, {}, first);
    // TTF_TRACK leaves showing and hiding to the program instead of the mouse, and TTF_ABSOLUTE
    // puts the corner exactly at the given screen point.
    ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    // Set before activation so that the tip appears in its place at once.
    SendMessage(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(120, 80));
    SendMessage(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    ASSERT_TRUE(IsWindowVisible(tip));
    RECT r1{};
    GetWindowRect(tip, &r1);
    EXPECT_EQ(r1.left, 120);
    EXPECT_EQ(r1.top, 80);
    // Longer than the 6000 ms after which the ordinary tip has gone.
    AdvanceClock(10000); // a tracking tip stays
    EXPECT_TRUE(IsWindowVisible(tip));

    ti.lpszText = second;
    SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(TextOfTip(), u"второй текст");
    RECT r2{};
    GetWindowRect(tip, &r2);
    EXPECT_GT(r2.right - r2.left, r1.right - r1.left); // sized to the longer text

    // A tip already on screen moves at once, without being activated again.
    SendMessage(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(30, 40));
    GetWindowRect(tip, &r2);
    EXPECT_EQ(r2.left, 30);
    // The message returns the previous limit, and -1 means there was none.
    EXPECT_EQ(SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 200), -1);
    SendMessage(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    EXPECT_FALSE(IsWindowVisible(tip));
    SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

} // namespace
