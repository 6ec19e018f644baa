/*
 * Checks what a window and its class store: the window procedure, the enabled state, the text, the
 * window longs, the properties and the class registration. Tests make windows through the fixture,
 * change one thing and then look at the stored value, the logged messages or both. A handler
 * placed in the fixture's table under a window answers chosen messages in place of the default
 * handling.
 */
#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;

namespace {

class WindowDataTest : public WinTest {};

// Window procedures are plain functions and cannot capture, so the subclassing test hands them its
// list and the saved procedures through these globals. The list is a local of that test: it must
// be set before WM_USER reaches ProcB or ProcC, and it is reset to null at the end.
std::vector<std::string>* g_chain = nullptr;
WNDPROC g_prevB = nullptr;
WNDPROC g_prevC = nullptr;

LRESULT CALLBACK ProcB(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) {
        g_chain->push_back("B");
    }
    // Passing on the inner result is what lets the 7 returned by the innermost handler reach the
    // sender.
    return CallWindowProc(g_prevB, h, m, w, l);
}

LRESULT CALLBACK ProcC(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) {
        g_chain->push_back("C");
    }
    return CallWindowProc(g_prevC, h, m, w, l);
}

TEST_F(WindowDataTest, SubclassChainRunsNewestFirstAndRemovalRestoresWhatWasSaved) {
    HWND w = Top(WS_POPUP);
    std::vector<std::string> chain;
    g_chain = &chain;
    // An engaged result ends the message with that value; nullopt leaves the other messages to
    // their usual handling.
    handlers[w] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            chain.push_back("A");
            return 7;
        }
        return std::nullopt;
    };
    const WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtr(w, GWLP_WNDPROC));
    g_prevB =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProcB)));
    g_prevC =
        reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProcC)));
    EXPECT_EQ(g_prevB, original);
    // Each replacement returns the procedure it displaced, so C saves B and B saves the original.
    // WM_USER therefore runs C, B and then the handler's A.
    EXPECT_EQ(g_prevC, &ProcB);
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 7);
    EXPECT_EQ(chain, (std::vector<std::string>{"C", "B", "A"}));
    // Removing the inner one out of order puts back what it saved: the outer one is cut off, as on
    // Windows, while a procedure still holding a pointer to B can go on calling through it.
    chain.clear();
    SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_prevB));
    SendMessage(w, WM_USER, 0, 0);
    EXPECT_EQ(chain, (std::vector<std::string>{"A"}));
    chain.clear();
    // ProcC is no longer the window's procedure, but g_prevC still names B and g_prevB the
    // original, so a direct call walks the whole old chain.
    EXPECT_EQ(CallWindowProc(&ProcC, w, WM_USER, 0, 0), 7);
    EXPECT_EQ(chain, (std::vector<std::string>{"C", "B", "A"}));
    g_chain = nullptr;
}

TEST_F(WindowDataTest, EnableWindowChangesOnlyThatWindow) {
    HWND top = Top(WS_POPUP);
    HWND child = Child(top, 1);
    log.clear();
    // EnableWindow returns whether the window was disabled before the call, not whether the call
    // succeeded.
    EXPECT_FALSE(EnableWindow(top, FALSE)); // was enabled
    EXPECT_FALSE(IsWindowEnabled(top));
    // IsWindowEnabled looks at the window's own WS_DISABLED bit, so a child of a disabled parent
    // still counts as enabled.
    EXPECT_TRUE(IsWindowEnabled(child));
    EXPECT_EQ(GetWindowLong(child, GWL_STYLE) & WS_DISABLED, 0);
    auto en = Find(WM_ENABLE);
    ASSERT_EQ(en.size(), 1u);
    EXPECT_EQ(en[0].hwnd, top);
    EXPECT_EQ(en[0].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_TRUE(EnableWindow(top, FALSE) != FALSE); // already disabled: no message
    EXPECT_EQ(Find(WM_ENABLE).size(), 1u);
    EXPECT_TRUE(EnableWindow(top, TRUE) != FALSE);
    EXPECT_TRUE(IsWindowEnabled(top));
}

TEST_F(WindowDataTest, DisablingTheFocusWindowTakesTheFocus) {
    HWND top = Top(WS_POPUP | WS_CAPTION | WS_VISIBLE);
    HWND child = Child(top, 1);
    SetFocus(child);
    ASSERT_EQ(GetFocus(), child);
    EnableWindow(child, FALSE);
    // The focus goes to no window at all; it is not handed to the parent.
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowDataTest, TextGoesThroughMessagesAndDefWindowProcKeepsIt) {
    HWND w = Top(WS_POPUP);
    log.clear();
    EXPECT_TRUE(SetWindowText(w, u"Привет"));
    EXPECT_EQ(Seq(w, {WM_SETTEXT}).size(), 1u);
    // Lengths count UTF-16 units without the terminator: the six letters give 6, and a buffer of 4
    // holds three letters and the zero.
    EXPECT_EQ(GetWindowTextLength(w), 6);
    TCHAR buf[4] = {};
    EXPECT_EQ(GetWindowText(w, buf, 4), 3); // cut to the buffer
    EXPECT_EQ(std::u16string(buf), u"При");
    // The result follows the order of the calls, not of the filter list. It also shows that
    // GetWindowText sends WM_GETTEXT without asking for the length first.
    EXPECT_EQ(Seq(w, {WM_GETTEXT, WM_GETTEXTLENGTH}), (std::vector<UINT>{WM_GETTEXTLENGTH, WM_GETTEXT}));
    // A window that answers WM_GETTEXT itself decides the text.
    handlers[w] = [](HWND, UINT m, WPARAM n, LPARAM l) -> std::optional<LRESULT> {
        // wParam is the buffer size in characters with the terminator, so "ok" needs 3; the
        // answer, 2, leaves the terminator out.
        if (m == WM_GETTEXT && n >= 3) {
            auto* b = reinterpret_cast<LPTSTR>(l);
            b[0] = u'o';
            b[1] = u'k';
            b[2] = 0;
            return 2;
        }
        return std::nullopt;
    };
    TCHAR big[16] = {};
    EXPECT_EQ(GetWindowText(w, big, 16), 2);
    EXPECT_EQ(std::u16string(big), u"ok");
}

TEST_F(WindowDataTest, LongsExtraBytesAndIds) {
    HWND top = Top(WS_POPUP);
    HWND child = Child(top, 42);
    EXPECT_EQ(GetDlgCtrlID(child), 42);
    EXPECT_EQ(GetWindowLongPtr(child, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(top));
    SetWindowLongPtr(child, GWLP_USERDATA, 0x1234);
    EXPECT_EQ(GetWindowLongPtr(child, GWLP_USERDATA), 0x1234);
    // The class gives 16 extra bytes.
    SetWindowLongPtr(child, 8, -5);
    // A pointer-sized value of 8 bytes at offset 8 fills bytes 8 to 15, the last place that fits
    // in 16. At offset 9 it would need byte 16, so that read fails.
    EXPECT_EQ(GetWindowLongPtr(child, 8), -5);
    // Zero is also a valid stored value, so failure shows in the last error, which has to be
    // cleared beforehand.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtr(child, 9), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    SetWindowLong(child, GWL_ID, 43);
    // GetDlgItem searches by the current id, so the new number takes effect at once.
    EXPECT_EQ(GetDlgItem(top, 43), child);
    // Style changes are announced.
    log.clear();
    SetWindowLong(child, GWL_STYLE, GetWindowLong(child, GWL_STYLE) | WS_TABSTOP);
    EXPECT_EQ(Seq(child, {WM_STYLECHANGING, WM_STYLECHANGED}),
              (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_NE(GetWindowLong(child, GWL_STYLE) & WS_TABSTOP, 0);
}

TEST_F(WindowDataTest, PropertiesByNameWithoutCaseAndByAtom) {
    HWND w = Top(WS_POPUP);
    int value = 0;
    EXPECT_TRUE(SetProp(w, u"Owner", &value));
    EXPECT_EQ(GetProp(w, u"OWNER"), &value);
    // MAKEINTATOM puts a number where a name pointer is expected; such a value must be taken as
    // the key itself and never read as a string.
    EXPECT_TRUE(SetProp(w, MAKEINTATOM(0xC123), reinterpret_cast<HANDLE>(5)));
    EXPECT_EQ(GetProp(w, MAKEINTATOM(0xC123)), reinterpret_cast<HANDLE>(5));
    // RemoveProp hands back the stored handle; the property holds just the pointer, and the value
    // stays with the caller.
    EXPECT_EQ(RemoveProp(w, u"owner"), &value);
    EXPECT_EQ(GetProp(w, u"Owner"), nullptr);
}

TEST_F(WindowDataTest, ClassesRegisterOnceAndAnswerTheirInfo) {
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS | CS_HREDRAW;
    wc.lpfnWndProc = &DefWindowProc;
    wc.cbWndExtra = 8;
    wc.lpszClassName = u"DataTestClass";
    const ATOM atom = RegisterClass(&wc);
    ASSERT_NE(atom, 0);
    SetLastError(0);
    EXPECT_EQ(RegisterClass(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    WNDCLASS info{};
    // Class names match without regard to case, while GetClassName below returns the spelling used
    // at registration, 13 characters long.
    EXPECT_TRUE(GetClassInfo(nullptr, u"datatestclass", &info));
    EXPECT_EQ(info.style, CS_DBLCLKS | CS_HREDRAW);
    EXPECT_EQ(info.cbWndExtra, 8);
    HWND w =
        CreateWindowEx(0, MAKEINTATOM(atom), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    TCHAR name[32] = {};
    EXPECT_EQ(GetClassName(w, name, 32), 13);
    EXPECT_EQ(std::u16string(name), u"DataTestClass");
    EXPECT_FALSE(UnregisterClass(u"DataTestClass", nullptr)); // a window of it exists
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass(u"DataTestClass", nullptr));
    EXPECT_FALSE(GetClassInfo(nullptr, u"DataTestClass", &info));
}

LRESULT CALLBACK SystemClassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

void RegisterTestSystemClass() {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &SystemClassProc;
    wc.lpszClassName = u"TestSystemClass";
    platform::RegisterSystemClass(wc);
}

TEST_F(WindowDataTest, SystemClassesSurviveTheResetAndCannotBeUnregistered) {
    platform::AddSystemClassRegistrar(&RegisterTestSystemClass);
    WNDCLASS info{};
    // Adding the registrar is enough: the class can be found without a separate registration call
    // here.
    ASSERT_TRUE(GetClassInfo(nullptr, u"TestSystemClass", &info));
    EXPECT_FALSE(UnregisterClass(u"TestSystemClass", nullptr));
    platform::test::ResetWindowSystem();
    EXPECT_TRUE(GetClassInfo(nullptr, u"TestSystemClass", &info));
    // The fixture's own class is gone, which proves that the reset did clear the ordinary classes
    // while the system class stayed.
    EXPECT_FALSE(GetClassInfo(nullptr, kClass, &info));
}

} // namespace
