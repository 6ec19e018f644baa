/*
 * Tests accelerator tables at three levels: matching a key against the entries, loading and
 * copying a registered table, and turning real key input into WM_COMMAND. One table serves them
 * all; it is built directly for the matching test and loaded by number 7100 elsewhere. For the
 * input tests, a pump filter offers each message to TranslateAccelerator before the window gets
 * it, and the window procedure records what still arrives.
 */
#include "platform/win/res/Accelerators.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/input/Focus.h"
#include "platform/win/input/Keyboard.h"
#include "platform/win/msg/MessageIds.h"
#include "platform/win/msg/Messages.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowClass.h"
#include "platform/win/window/WindowStyles.h"

namespace {

constexpr WORD ID_NEW = 57600;
constexpr WORD ID_NEW_WINDOW = 57601;
constexpr WORD ID_EXIT = 57665;
constexpr WORD ID_HELP = 57670;
constexpr WORD ID_SYSHELP = 57671;
constexpr WORD ID_DELETE = 57632;

// Entries with FVIRTKEY match virtual keys on key-down messages, the others match characters.
// Order matters only where two entries accept the same combination, as with the two for VK_DELETE.
const ACCEL kTable[] = {
    {FVIRTKEY | FCONTROL, 'N', ID_NEW},
    {FVIRTKEY | FCONTROL | FSHIFT, 'N', ID_NEW_WINDOW},
    {FVIRTKEY | FALT, VK_F4, ID_EXIT},
    {0, '?', ID_HELP},
    {FALT, '?', ID_SYSHELP},
    {FVIRTKEY, VK_DELETE, ID_DELETE},
    {FVIRTKEY, VK_DELETE, 1}, // never reached: the first entry wins
};

const platform::AcceleratorRegistration s_registration(u"platform_tests",
                                                       platform::ResourceModuleKind::Program, 7100, kTable);

TEST(AcceleratorsTest, MatchesKeyAndExactModifierState) {
    HACCEL table = CreateAcceleratorTable(const_cast<LPACCEL>(kTable), static_cast<int>(std::size(kTable)));
    ASSERT_NE(table, nullptr);
    struct Case {
        UINT message;
        WPARAM key;
        bool shift, control, alt;
        WORD cmd; // 0: no match
    } cases[] = {
        {WM_KEYDOWN, 'N', false, true, false, ID_NEW},
        {WM_KEYDOWN, 'N', true, true, false, ID_NEW_WINDOW},
        {WM_KEYDOWN, 'N', false, false, false, 0},
        {WM_KEYDOWN, 'N', false, true, true, 0}, // an extra modifier is another combination
        {WM_SYSKEYDOWN, VK_F4, false, false, true, ID_EXIT},
        {WM_KEYDOWN, VK_F4, false, false, false, 0},
        {WM_KEYUP, 'N', false, true, false, 0},
        {WM_CHAR, '?', true, false, false, ID_HELP}, // Shift is part of the character
        {WM_SYSCHAR, '?', false, false, true, ID_SYSHELP},
        {WM_KEYDOWN, '?', false, false, false, 0}, // character entries ignore key messages
        {WM_KEYDOWN, VK_DELETE, false, false, false, ID_DELETE},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a failed match must leave it at 0 and can't pass with the
        // command of the case before.
        WORD cmd = 0;
        const bool matched =
            platform::MatchAccelerator(table, c.message, c.key, c.shift, c.control, c.alt, &cmd);
        EXPECT_EQ(matched, c.cmd != 0) << c.message << " " << c.key;
        EXPECT_EQ(cmd, c.cmd) << c.message << " " << c.key;
    }
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    // A destroyed table must match nothing, even for Ctrl+N, which matched while it was alive.
    EXPECT_FALSE(platform::MatchAccelerator(table, WM_KEYDOWN, 'N', false, true, false, nullptr));
}

TEST(AcceleratorsTest, LoadedTablesAreSharedAndKeptBySystem) {
    HACCEL a = LoadAccelerators(GetModuleHandle(nullptr), MAKEINTRESOURCE(7100));
    ASSERT_NE(a, nullptr);
    // A null module finds the program's own table, and a repeated load returns the same handle
    // instead of a second table.
    EXPECT_EQ(LoadAccelerators(nullptr, MAKEINTRESOURCE(7100)), a);
    EXPECT_EQ(LoadAccelerators(nullptr, MAKEINTRESOURCE(7199)), nullptr);
    // A loaded table belongs to the system, so unlike one made by CreateAcceleratorTable it can't
    // be destroyed by the caller.
    EXPECT_FALSE(DestroyAcceleratorTable(a));

    ACCEL copy[8] = {};
    // With no destination the call returns the number of entries, 7; with one it copies no more
    // than the given count, here 2.
    EXPECT_EQ(CopyAcceleratorTable(a, nullptr, 0), 7);
    EXPECT_EQ(CopyAcceleratorTable(a, copy, 2), 2);
    EXPECT_EQ(copy[1].cmd, ID_NEW_WINDOW);
    EXPECT_EQ(copy[1].fVirt, FVIRTKEY | FCONTROL | FSHIFT);
}

std::vector<MSG> g_seen;

// Records just the messages that tell a command from typed input, so the exact counts in the tests
// aren't upset by focus, paint or key-up messages.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND || msg == WM_KEYDOWN || msg == WM_CHAR)
        g_seen.push_back(MSG{hwnd, msg, wParam, lParam, 0, {0, 0}, 0});
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The pump filter is a plain function that gets only the message, so the window and table it needs
// are kept in globals.
HWND g_window = nullptr;
HACCEL g_table = nullptr;

// A true result means the message was translated and must not be dispatched as well; otherwise the
// window would get both the key and the command.
bool AcceleratorFilter(MSG* msg) {
    return TranslateAccelerator(g_window, g_table, msg) != 0;
}

class TranslateAcceleratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Turns a failure reported by the platform layer into a failure of the running test.
        platform::test::BeginTest([](const char* m) { ADD_FAILURE() << m; });
        WNDCLASS wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = u"AccelTestWindow";
        ASSERT_NE(RegisterClass(&wc), 0);
        g_window = CreateWindowEx(0, u"AccelTestWindow", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                  100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(g_window, nullptr);
        // Key input goes to the focus window, so without this the recording procedure would see no
        // keys.
        SetFocus(g_window);
        g_table = LoadAccelerators(nullptr, MAKEINTRESOURCE(7100));
        platform::SetPumpFilter(AcceleratorFilter);
        // Handles the messages left over from creation and focus before the record is cleared, so
        // each test starts with an empty list.
        platform::test::RunUntilIdle();
        g_seen.clear();
    }
    void TearDown() override {
        // Removed before the test environment ends, so the filter isn't called with a window and
        // table of a finished test.
        platform::SetPumpFilter(nullptr);
        platform::test::EndTest();
        g_seen.clear();
    }
};

TEST_F(TranslateAcceleratorTest, KeyWithModifiersBecomesCommand) {
    platform::test::KeyDown(VK_CONTROL);
    platform::test::PressKey('N');
    platform::test::KeyUp(VK_CONTROL);
    platform::test::RunUntilIdle();
    ASSERT_EQ(g_seen.size(), 2u); // the Ctrl key itself, then the command in place of the N
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(g_seen[0].wParam, static_cast<WPARAM>(VK_CONTROL));
    EXPECT_EQ(g_seen[1].message, static_cast<UINT>(WM_COMMAND));
    // The high word 1 marks a command that came from an accelerator, and lParam is 0 because no
    // control sent it.
    EXPECT_EQ(g_seen[1].wParam, MAKEWPARAM(ID_NEW, 1));
    EXPECT_EQ(g_seen[1].lParam, 0);
}

// The filter is active here too, but the table has N only together with Ctrl, so the key passes
// through and produces its character.
TEST_F(TranslateAcceleratorTest, KeyWithoutItsModifiersIsTyped) {
    platform::test::PressKey('N', u"n");
    platform::test::RunUntilIdle();
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(g_seen[1].message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(g_seen[1].wParam, static_cast<WPARAM>(u'n'));
}

} // namespace
