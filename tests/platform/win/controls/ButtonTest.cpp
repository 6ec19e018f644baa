/*
 * Checks how the button window class answers messages, simulated input and painting, across push
 * buttons, check boxes, radio buttons, group boxes and owner-drawn buttons. The tests create real
 * child windows through the fixture, drive them either by sending messages directly or by
 * simulated mouse and keyboard input, and then read back check state, pushed state, capture,
 * pixels and the notifications logged for the parent. Simulated input is followed by RunUntilIdle
 * before its effect is read, whereas a sent message has taken effect when SendMessage returns. The
 * log is shared within a test, so it is cleared wherever a later count must start from zero.
 */
#include "platform/win/controls/Button.h"

#include <gtest/gtest.h>

#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

using platform::test::ClientCenter;
using platform::test::RunUntilIdle;

class ButtonTest : public wintest::ControlTest {
protected:
    // The default rectangle gives edges, not a size: 130 - 10 by 34 - 10 makes a button 120 wide
    // and 24 high. The pixel checks at (60, 12) therefore look at its centre.
    HWND Button(DWORD style, int id = 100, const char16_t* text = u"&Button", RECT r = {10, 10, 130, 34}) {
        return Make(u"BUTTON", style, text, id, r);
    }
    static LRESULT Check(HWND h) { return SendMessage(h, BM_GETCHECK, 0, 0); }
};

// The dialog code is how a button tells the dialog manager its kind. Check boxes report only
// DLGC_BUTTON, and a group box counts as static text.
TEST_F(ButtonTest, DialogCodeFollowsTheKind) {
    struct Case {
        DWORD style;
        LRESULT code;
    } cases[] = {
        {BS_PUSHBUTTON, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_DEFPUSHBUTTON, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
        {BS_OWNERDRAW, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
        {BS_AUTOCHECKBOX, DLGC_BUTTON},
        {BS_3STATE, DLGC_BUTTON},
        {BS_RADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_AUTORADIOBUTTON, DLGC_BUTTON | DLGC_RADIOBUTTON},
        {BS_GROUPBOX, DLGC_STATIC},
    };
    for (const Case& c : cases) {
        HWND b = Button(c.style);
        EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), c.code) << "style " << c.style;
    }
}

// Automatic kinds step their own check: a three-state box goes checked, indeterminate, unchecked,
// while a radio button clicked twice stays checked. The other kinds keep their state but still
// notify the parent of every click, which leaves the change to the parent.
TEST_F(ButtonTest, ClicksChangeTheCheckOfAutomaticKindsOnly) {
    struct Case {
        DWORD style;
        std::vector<LRESULT> checksAfterEachClick;
    } cases[] = {
        {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
        {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
        {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED}},
        {BS_3STATE, {BST_UNCHECKED}},
        {BS_PUSHBUTTON, {BST_UNCHECKED}},
        {BS_AUTORADIOBUTTON | WS_GROUP, {BST_CHECKED, BST_CHECKED}},
    };
    int id = 200;
    for (const Case& c : cases) {
        // Buttons of earlier cases stay alive, so the log is emptied and a new id is used for each
        // case.
        log.clear();
        HWND b = Button(c.style, ++id);
        for (LRESULT expected : c.checksAfterEachClick) {
            SendMessage(b, BM_CLICK, 0, 0);
            EXPECT_EQ(Check(b), expected) << "style " << c.style;
        }
        EXPECT_EQ(CountNotes(BN_CLICKED), static_cast<int>(c.checksAfterEachClick.size()))
            << "style " << c.style;
        EXPECT_EQ(GetFocus(), b); // a faked click presses the button as the mouse does
    }
}

// A two-state box turns the indeterminate value into checked, and a push button ignores the check
// altogether.
TEST_F(ButtonTest, SetCheckKeepsTheIndeterminateStateForThreeStateBoxesOnly) {
    HWND two = Button(BS_AUTOCHECKBOX, 1);
    HWND three = Button(BS_AUTO3STATE, 2);
    HWND push = Button(BS_PUSHBUTTON, 3);
    SendMessage(two, BM_SETCHECK, BST_INDETERMINATE, 0);
    SendMessage(three, BM_SETCHECK, BST_INDETERMINATE, 0);
    SendMessage(push, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(Check(two), BST_CHECKED);
    EXPECT_EQ(Check(three), BST_INDETERMINATE);
    EXPECT_EQ(Check(push), BST_UNCHECKED);
    // BM_GETSTATE returns the check together with the pushed and focus bits, so plain equality
    // also shows that neither of those is set.
    EXPECT_EQ(SendMessage(three, BM_GETSTATE, 0, 0), BST_INDETERMINATE);
    EXPECT_EQ(CountNotes(BN_CLICKED), 0); // setting the check by message is not a click
}

TEST_F(ButtonTest, MouseClickOnlyWhenReleasedOverTheButton) {
    HWND b = Button(BS_PUSHBUTTON);
    const POINT c = ClientCenter(b);
    platform::test::MouseDown(c);
    RunUntilIdle();
    // Masked because the press also gives the button the focus, which BM_GETSTATE reports in a bit
    // of its own.
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    EXPECT_EQ(GetCapture(), b);
    platform::test::MouseUp(c);
    RunUntilIdle();
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{100, BN_CLICKED}}));
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0u);

    log.clear();
    platform::test::MouseDown(c);
    // The centre is 12 rows down in a button 24 high, so 100 further down is well outside. The
    // button still hears of the move because it holds the capture.
    platform::test::MouseMove(POINT{c.x, c.y + 100}); // dragged off: the button pops up
    RunUntilIdle();
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0u);
    platform::test::MouseUp(POINT{c.x, c.y + 100});
    RunUntilIdle();
    EXPECT_EQ(CountNotes(BN_CLICKED), 0);
    // A release outside gives up the capture just as a click does; only the notification is
    // missing.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ButtonTest, SpaceBarPressesAndReleaseClicks) {
    HWND b = Button(BS_AUTOCHECKBOX);
    SetFocus(b);
    platform::test::KeyDown(VK_SPACE);
    RunUntilIdle();
    EXPECT_NE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0u);
    // The key going down only presses the button; the click and the check change come with the key
    // going up.
    EXPECT_EQ(CountNotes(BN_CLICKED), 0);
    platform::test::KeyUp(VK_SPACE);
    RunUntilIdle();
    EXPECT_EQ(CountNotes(BN_CLICKED), 1);
    EXPECT_EQ(Check(b), BST_CHECKED);
}

// Subclassing code that eats the press or the release keeps the button from clicking, by the mouse
// and by BM_CLICK alike; one that passes everything on sees the click go through.
TEST_F(ButtonTest, SubclassThatRefusesTheClick) {
    // Static because a window procedure is a plain function that cannot capture locals, and a
    // local struct may use only the static variables of the function around it.
    static WNDPROC s_old = nullptr;
    static UINT s_refused = 0;
    struct Sub {
        static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
            if (m == s_refused) {
                return 0;
            }
            return CallWindowProc(s_old, h, m, w, l);
        }
    };
    // WM_NULL is the control case: refusing it takes away neither press nor release, so every
    // click goes through.
    for (UINT refused : {WM_LBUTTONDOWN, WM_LBUTTONUP, static_cast<UINT>(WM_NULL)}) {
        log.clear();
        HWND b = Button(BS_AUTOCHECKBOX);
        s_refused = refused;
        s_old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub::Proc)));
        // One click by message and one by mouse. With nothing refused they make two notifications,
        // and the check goes on and off again, ending unchecked as it does when both are refused.
        SendMessage(b, BM_CLICK, 0, 0);
        const POINT c = ClientCenter(b);
        platform::test::Click(c);
        RunUntilIdle();
        const int clicks = refused == WM_NULL ? 2 : 0;
        EXPECT_EQ(CountNotes(BN_CLICKED), clicks) << "refused " << refused;
        EXPECT_EQ(Check(b), BST_UNCHECKED) << "refused " << refused; // two clicks or none
        if (refused == WM_LBUTTONUP) {
            // Never released: the button stays down and holds the mouse until it loses the capture.
            EXPECT_NE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0u);
            EXPECT_EQ(GetCapture(), b);
            // Losing the capture must let the button pop up without a click, which the two checks
            // below confirm through the pushed bit and the unchanged count.
            ReleaseCapture();
        }
        EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0u) << "refused " << refused;
        EXPECT_EQ(CountNotes(BN_CLICKED), clicks) << "refused " << refused;
        // The next round puts its button at the same place with the same id, so this one must be
        // gone or it could take the mouse click.
        DestroyWindow(b);
    }
}

// A group starts at a button with WS_GROUP and runs in creation order up to the next one that has
// it: here 1 to 3 and 4 to 5. Clicking 4, 1 and 3 in turn leaves 3 and 4 checked.
TEST_F(ButtonTest, AutoRadioUnchecksTheOthersOfItsGroupOnly) {
    HWND a1 = Button(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 1, u"a1", {10, 10, 100, 30});
    HWND a2 = Button(BS_AUTORADIOBUTTON, 2, u"a2", {10, 30, 100, 50});
    HWND a3 = Button(BS_AUTORADIOBUTTON, 3, u"a3", {10, 50, 100, 70});
    HWND b1 = Button(BS_AUTORADIOBUTTON | WS_GROUP, 4, u"b1", {10, 80, 100, 100});
    HWND b2 = Button(BS_AUTORADIOBUTTON, 5, u"b2", {10, 100, 100, 120});
    SendMessage(b1, BM_CLICK, 0, 0);
    SendMessage(a1, BM_CLICK, 0, 0);
    SendMessage(a3, BM_CLICK, 0, 0);
    EXPECT_EQ(Check(a1), BST_UNCHECKED);
    EXPECT_EQ(Check(a2), BST_UNCHECKED);
    EXPECT_EQ(Check(a3), BST_CHECKED);
    EXPECT_EQ(Check(b1), BST_CHECKED); // another group
    EXPECT_EQ(Check(b2), BST_UNCHECKED);
    // The checked radio button is the group's tab stop.
    EXPECT_EQ(GetWindowLong(a1, GWL_STYLE) & WS_TABSTOP, 0);
    // Only the first button was created with WS_TABSTOP, so the style has moved along with the
    // check.
    EXPECT_NE(GetWindowLong(a3, GWL_STYLE) & WS_TABSTOP, 0);
    // Button 1 is unchecked by the click on 3 without a notification of its own; the parent hears
    // only of the three clicks.
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{4, BN_CLICKED}, {1, BN_CLICKED}, {3, BN_CLICKED}}));
}

// The focus alone does not choose a radio button: the dialog manager clicks the one it arrows to.
TEST_F(ButtonTest, FocusAloneDoesNotChooseARadioButton) {
    HWND a = Button(BS_AUTORADIOBUTTON | WS_GROUP, 1, u"a", {10, 10, 100, 30});
    HWND b = Button(BS_AUTORADIOBUTTON, 2, u"b", {10, 30, 100, 50});
    SendMessage(a, BM_SETCHECK, BST_CHECKED, 0);
    SetFocus(b);
    EXPECT_EQ(Check(a), BST_CHECKED);
    EXPECT_EQ(Check(b), BST_UNCHECKED);
    EXPECT_EQ(CountNotes(BN_CLICKED), 0);
}

TEST_F(ButtonTest, OwnerDrawAsksTheParentWithTheState) {
    std::vector<DRAWITEMSTRUCT> draws;
    // Set before the button is made, so that its first painting already reaches this handler. The
    // structure is copied because the pointer is good only while the message is being handled.
    handlers[parent] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_DRAWITEM) {
            return std::nullopt;
        }
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
        draws.push_back(*dis);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dis->hDC, &dis->rcItem, red);
        DeleteObject(red);
        return TRUE;
    };
    HWND b = Button(BS_OWNERDRAW, 77);
    RunUntilIdle();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().CtlType, ODT_BUTTON);
    EXPECT_EQ(draws.back().CtlID, 77u);
    EXPECT_EQ(draws.back().hwndItem, b);
    EXPECT_EQ(draws.back().itemAction, static_cast<UINT>(ODA_DRAWENTIRE));
    EXPECT_EQ(draws.back().itemState & ODS_SELECTED, 0u);
    // The item rectangle is in the button's own coordinates, so its right edge is 130 - 10 = 120.
    EXPECT_EQ(draws.back().rcItem.right, 120);
    EXPECT_EQ(Pixel(b, 60, 12), RGB(255, 0, 0));

    // No RunUntilIdle follows the state and focus changes: the parent must have been asked to draw
    // by the time the call returns. Disabling, further down, is checked only after the pending
    // painting has run.
    SendMessage(b, BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(draws.back().itemAction, static_cast<UINT>(ODA_SELECT));
    EXPECT_NE(draws.back().itemState & ODS_SELECTED, 0u);
    SendMessage(b, BM_SETSTATE, FALSE, 0);
    SetFocus(b);
    EXPECT_EQ(draws.back().itemAction, static_cast<UINT>(ODA_FOCUS));
    EXPECT_NE(draws.back().itemState & ODS_FOCUS, 0u);
    EnableWindow(b, FALSE);
    RunUntilIdle();
    EXPECT_NE(draws.back().itemState & ODS_DISABLED, 0u);
}

// Focus passes from the plain button to the notifying one and back, yet only the latter reports
// it. A double click is likewise reported as such only with BS_NOTIFY; the plain button takes it
// as a press, and the release at (0, 0), still inside, completes an ordinary click.
TEST_F(ButtonTest, NotifyStyleAddsFocusAndDoubleClickNotifications) {
    HWND plain = Button(BS_PUSHBUTTON, 1);
    HWND notify = Button(BS_PUSHBUTTON | BS_NOTIFY, 2, u"n", {10, 40, 130, 64});
    SetFocus(plain);
    SetFocus(notify);
    SetFocus(plain);
    SendMessage(notify, WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
    SendMessage(plain, WM_LBUTTONDBLCLK, MK_LBUTTON, 0); // a second press for a plain push button
    SendMessage(plain, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{
                           {2, BN_SETFOCUS}, {2, BN_KILLFOCUS}, {2, BN_DOUBLECLICKED}, {1, BN_CLICKED}}));
}

TEST_F(ButtonTest, DisabledButtonIgnoresFakedClicks) {
    HWND b = Button(BS_AUTOCHECKBOX);
    EnableWindow(b, FALSE);
    SendMessage(b, BM_CLICK, 0, 0);
    EXPECT_EQ(Check(b), BST_UNCHECKED);
    EXPECT_EQ(CountNotes(BN_CLICKED), 0);
}

// BM_SETSTYLE replaces the kind, held in the BS_TYPEMASK bits, and must leave BS_MULTILINE alone.
// The dialog code has to follow the new kind, not the one given at creation.
TEST_F(ButtonTest, SetStyleMakesTheDefaultButtonAndKeepsOtherBits) {
    HWND b = Button(BS_PUSHBUTTON | BS_MULTILINE);
    SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(GetWindowLong(b, GWL_STYLE) & (BS_TYPEMASK | BS_MULTILINE),
              static_cast<LONG>(BS_DEFPUSHBUTTON | BS_MULTILINE));
    EXPECT_EQ(SendMessage(b, WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(DLGC_BUTTON | DLGC_DEFPUSHBUTTON));
}

TEST_F(ButtonTest, ParentColoursCheckBoxesThroughCtlColorStatic) {
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    std::vector<UINT> asked;
    handlers[parent] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CTLCOLORSTATIC || m == WM_CTLCOLORBTN) {
            asked.push_back(m);
            return reinterpret_cast<LRESULT>(green);
        }
        return std::nullopt;
    };
    // The captions are empty so that no text can cover the pixels read. Column 110 lies near the
    // right end, away from the check mark's box.
    HWND check = Button(BS_AUTOCHECKBOX, 1, u"");
    HWND push = Button(BS_PUSHBUTTON, 2, u"", {10, 40, 130, 64});
    EXPECT_EQ(Pixel(check, 110, 12), RGB(0, 200, 0));
    EXPECT_NE(Pixel(push, 60, 12), RGB(0, 200, 0)); // a push button keeps its face
    EXPECT_NE(std::find(asked.begin(), asked.end(), WM_CTLCOLORSTATIC), asked.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), WM_CTLCOLORBTN), asked.end());
    // The windows go before the brush, since the handler hands out that brush whenever they paint.
    DestroyWindow(check);
    DestroyWindow(push);
    DeleteObject(green);
}

TEST_F(ButtonTest, GroupBoxLetsTheMouseThroughAndNeverClicks) {
    HWND g = Button(BS_GROUPBOX, 9, u"Group", {10, 10, 200, 120});
    RECT wr{};
    GetWindowRect(g, &wr);
    // The hit test takes screen coordinates, hence the window rectangle. HTTRANSPARENT passes the
    // mouse on to the window beneath.
    EXPECT_EQ(SendMessage(g, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 50, wr.top + 50)), HTTRANSPARENT);
    SendMessage(g, BM_CLICK, 0, 0);
    // Sent straight to the window, these messages skip the hit test, so the group box itself must
    // also ignore them.
    SendMessage(g, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessage(g, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(CountNotes(BN_CLICKED), 0);
}

// A check box made on a group box's caption line, as a child of the group box, takes clicks; the
// group box's inside shows and passes clicks to the window below.
TEST_F(ButtonTest, CheckBoxOnAGroupBoxCaptionTakesClicks) {
    HWND g = Button(BS_GROUPBOX, 9, u"Group caption", {10, 10, 200, 120});
    HWND inner =
        CreateWindowEx(0, u"BUTTON", u"Group caption", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 9, 1, 150, 16,
                       g, reinterpret_cast<HMENU>(static_cast<INT_PTR>(5484)), nullptr, nullptr);
    HWND below = Child(parent, 3, {30, 50, 100, 90});
    // Placed beneath the group box, whose area covers it entirely, so a click reaches it only if
    // the group box lets it through.
    SetWindowPos(below, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // In the check box's own coordinates; it is 150 by 16, so the point lies over its caption, far
    // from the mark.
    POINT onCheck{120, 8};
    ClientToScreen(inner, &onCheck);
    platform::test::Click(onCheck);
    RunUntilIdle();
    EXPECT_EQ(Check(inner), BST_CHECKED);
    platform::test::Click(ClientCenter(below));
    RunUntilIdle();
    EXPECT_FALSE(Find(WM_LBUTTONDOWN, below).empty());
}

// A control made inside a group box, as its child, takes clicks although the group box's shape is only
// its frame.
TEST_F(ButtonTest, ControlInsideAGroupBoxTakesClicks) {
    HWND g = Button(BS_GROUPBOX, 9, u"Group", {10, 10, 200, 120});
    HWND inner = CreateWindowEx(0, u"BUTTON", u"Inside", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 20, 40, 120,
                                16, g, reinterpret_cast<HMENU>(static_cast<INT_PTR>(7)), nullptr, nullptr);
    platform::test::Click(ClientCenter(inner));
    RunUntilIdle();
    EXPECT_EQ(Check(inner), BST_CHECKED);
}

TEST_F(ButtonTest, SetImageReturnsThePreviousImageOfThatType) {
    HWND b = Button(BS_PUSHBUTTON | BS_ICON);
    HICON icon = LoadIcon(nullptr, IDI_APPLICATION);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(SendMessage(b, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)), 0);
    EXPECT_EQ(SendMessage(b, BM_GETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
    // Asking for a type other than the one held gives null, not the icon.
    EXPECT_EQ(SendMessage(b, BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    // A null image clears the button and still returns the icon that was set. The button does not
    // own its image, so the caller gets it back.
    EXPECT_EQ(SendMessage(b, BM_SETIMAGE, IMAGE_ICON, 0), reinterpret_cast<LRESULT>(icon));
}

// A disabled button greys its icon or bitmap as it greys its text; an enabled one keeps the colours.
TEST_F(ButtonTest, DisabledButtonsDrawTheirPicturesGrey) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HBITMAP red = CreateBitmap(16, 16, 1, 32, nullptr);
    HBITMAP old = SelectObject(mem, red);
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    RECT all{0, 0, 16, 16};
    FillRect(mem, &all, brush);
    DeleteObject(brush);
    // The bitmap must leave the DC before it is put to use in the icon and the button, as a bitmap
    // can be selected into only one DC at a time.
    SelectObject(mem, old);
    DeleteDC(mem);
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, red};
    // The icon gets its own copies of both bitmaps, so the colour bitmap can serve the second case
    // too, and all three objects are released separately at the end.
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);

    struct Case {
        DWORD style;
        UINT type;
        HANDLE image;
    } cases[] = {{BS_ICON, IMAGE_ICON, icon}, {BS_BITMAP, IMAGE_BITMAP, red}};
    // Red weighs 0.299 in the usual brightness formula: 0.299 * 255 is about 76, the same in all
    // three channels.
    const COLORREF grey = RGB(76, 76, 76); // the brightness of pure red
    int id = 300;
    for (const Case& c : cases) {
        HWND b = Button(BS_PUSHBUTTON | c.style, ++id);
        SendMessage(b, BM_SETIMAGE, c.type, reinterpret_cast<LPARAM>(c.image));
        EXPECT_EQ(Pixel(b, 60, 12), RGB(255, 0, 0)) << "style " << c.style;
        EnableWindow(b, FALSE);
        EXPECT_EQ(Pixel(b, 60, 12), grey) << "style " << c.style;
        // The centre pixel alone could miss a partly greyed picture, so no pure red may remain
        // anywhere in the button.
        EXPECT_EQ(CountColor(b, RGB(255, 0, 0)), 0) << "style " << c.style;
        EnableWindow(b, TRUE);
        // The colours return on enabling, so the greying must not have altered the stored picture.
        EXPECT_EQ(Pixel(b, 60, 12), RGB(255, 0, 0)) << "style " << c.style;
        DestroyWindow(b);
    }
    DestroyIcon(icon);
    DeleteObject(red);
    DeleteObject(mask);
}

} // namespace
