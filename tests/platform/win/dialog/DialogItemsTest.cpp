#include "platform/win/dialog/Dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/platform/win/dialog/DialogTestSupport.h"

using namespace dlgtest;

namespace {

class DialogItemsTest : public DialogTest {
protected:
    // EXPECT_NE instead of ASSERT_NE, because a fatal assertion needs a function returning void. A
    // failed creation is reported here and the null handle still goes back to the caller.
    HWND Make(Tmpl& t) {
        HWND dlg = CreateDialogIndirectParam(nullptr, t.Get(), nullptr, &DlgProc, 0);
        EXPECT_NE(dlg, nullptr);
        return dlg;
    }
};

TEST_F(DialogItemsTest, DialogUnitsOfThePinnedFonts) {
    // Base units (average width of A-Z a-z, font height) of the test fonts at 96 DPI, what a rectangle
    // (10, 20)-(110, 70) in dialog units becomes, and the client size of a 100 x 50 dialog.
    struct Case {
        const char16_t* face;
        WORD points;
        SIZE base;
        RECT mapped;
        SIZE client;
    };
    // Horizontal units are quarters of the base width, vertical ones eighths of the base height,
    // rounded to the nearest pixel with halves going up. With base 7 x 13, x 10 gives 17.5 and so
    // 18, y 20 gives 32.5 and so 33, and a height of 50 gives 81.25 and so 81.
    const Case cases[] = {
        {u"MS Shell Dlg", 8, {7, 13}, {18, 33, 193, 114}, {175, 81}},
        {u"Tahoma", 8, {7, 13}, {18, 33, 193, 114}, {175, 81}},
        {u"Arial", 10, {8, 15}, {20, 38, 220, 131}, {200, 94}},
        {u"Times New Roman", 12, {9, 17}, {23, 43, 248, 149}, {225, 106}},
        {u"Courier New", 10, {8, 15}, {20, 38, 220, 131}, {200, 94}},
    };
    for (const Case& c : cases) {
        Tmpl t(WS_POPUP);
        t.dlg.fontName = c.face;
        t.dlg.pointSize = c.points;
        t.dlg.cx = 100;
        t.dlg.cy = 50;
        HWND dlg = Make(t);
        // The font is the one the dialog reports, so a wrong choice of face or size shows up here
        // as well as a wrong measurement.
        const auto font = reinterpret_cast<HFONT>(SendMessage(dlg, WM_GETFONT, 0, 0));
        const SIZE base = platform::DialogBaseUnitsOfFont(font);
        EXPECT_EQ(base.cx, c.base.cx) << c.points;
        EXPECT_EQ(base.cy, c.base.cy) << c.points;
        RECT r{10, 20, 110, 70};
        ASSERT_TRUE(MapDialogRect(dlg, &r));
        EXPECT_EQ(r.left, c.mapped.left);
        EXPECT_EQ(r.top, c.mapped.top);
        EXPECT_EQ(r.right, c.mapped.right);
        EXPECT_EQ(r.bottom, c.mapped.bottom);
        RECT client{};
        GetClientRect(dlg, &client);
        EXPECT_EQ(client.right, c.client.cx);
        EXPECT_EQ(client.bottom, c.client.cy);
        DestroyWindow(dlg);
    }
    // Without a font of its own a dialog measures with the system font.
    const LONG sys = GetDialogBaseUnits();
    EXPECT_EQ(LOWORD(sys), 10);
    EXPECT_EQ(HIWORD(sys), 16);
    Tmpl plain(WS_POPUP);
    plain.dlg.fontName = nullptr;
    HWND dlg = Make(plain);
    // 4 by 8 units are exactly one base width and one base height, so the mapped corner is the
    // base unit itself.
    RECT r{0, 0, 4, 8};
    ASSERT_TRUE(MapDialogRect(dlg, &r));
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 16);
    EXPECT_FALSE(MapDialogRect(Top(), &r)); // not a dialog
}

TEST_F(DialogItemsTest, ControlsArePlacedInDialogUnits) {
    Tmpl t(WS_POPUP);
    // Spelled out because Add fixes x at 7 and the size at 50 x 12.
    t.items.push_back(DLGITEMTEMPLATE{kEdit, u"", 7, WS_VISIBLE, 0, 10, 20, 100, 50});
    HWND dlg = Make(t);
    RECT r{};
    // Screen coordinates, hence the subtraction of the client origin below.
    GetWindowRect(GetDlgItem(dlg, 7), &r);
    POINT origin{0, 0};
    ClientToScreen(dlg, &origin);
    EXPECT_EQ(r.left - origin.x, 18);
    EXPECT_EQ(r.top - origin.y, 33);
    EXPECT_EQ(r.right - r.left, 175);
    EXPECT_EQ(r.bottom - r.top, 81);
}

TEST_F(DialogItemsTest, ItemNumbersReadStrictly) {
    Tmpl t(WS_POPUP);
    t.Add(kEdit, u"", 7, 0);
    HWND dlg = Make(t);
    struct Case {
        const char16_t* text;
        BOOL isSigned;
        bool ok;
        UINT value;
    };
    // Blanks around the number are skipped, but other trailing text fails the whole read. A value
    // one past the limit fails too instead of wrapping: 4294967296 unsigned, 2147483648 signed.
    // Negative results come back as their 32-bit pattern. Failure returns 0, so only the flag
    // tells it from a real zero.
    const Case cases[] = {
        {u"42", FALSE, true, 42},
        {u"  42 ", FALSE, true, 42},
        {u"-5", TRUE, true, static_cast<UINT>(-5)},
        {u"+5", TRUE, true, 5},
        {u"-5", FALSE, false, 0},
        {u"4294967295", FALSE, true, 4294967295u},
        {u"4294967296", FALSE, false, 0},
        {u"2147483647", TRUE, true, 2147483647u},
        {u"2147483648", TRUE, false, 0},
        {u"-2147483648", TRUE, true, 0x80000000u},
        {u"12a", FALSE, false, 0},
        {u"1 2", FALSE, false, 0},
        {u"", FALSE, false, 0},
        {u"-", TRUE, false, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SetDlgItemText(dlg, 7, c.text));
        // Starts as the opposite of the expected flag, so a call that never writes it fails the
        // test.
        BOOL ok = !c.ok;
        EXPECT_EQ(GetDlgItemInt(dlg, 7, &ok, c.isSigned), c.value);
        EXPECT_EQ(ok != FALSE, c.ok);
    }
    BOOL ok = TRUE;
    EXPECT_EQ(GetDlgItemInt(dlg, 999, &ok, FALSE), 0u);
    EXPECT_FALSE(ok);

    struct Out {
        UINT value;
        BOOL isSigned;
        const char16_t* text;
    };
    // The signed flag decides how the same bits are written: 0x80000000 is -2147483648 when
    // signed, while 0xFFFFFFFF read unsigned is 4294967295, not -1.
    for (const Out& o : {Out{static_cast<UINT>(-7), TRUE, u"-7"}, Out{0xFFFFFFFFu, FALSE, u"4294967295"},
                         Out{0x80000000u, TRUE, u"-2147483648"}, Out{0, TRUE, u"0"}}) {
        ASSERT_TRUE(SetDlgItemInt(dlg, 7, o.value, o.isSigned));
        char16_t buf[32] = {};
        EXPECT_EQ(GetDlgItemText(dlg, 7, buf, 32), std::char_traits<char16_t>::length(o.text));
        EXPECT_EQ(std::u16string(buf), std::u16string(o.text));
    }
    // The size of 3 includes the terminator, so two characters fit. The filler proves that the
    // terminator is written.
    char16_t small[3] = {u'x', u'x', u'x'};
    SetDlgItemText(dlg, 7, u"abcdef");
    EXPECT_EQ(GetDlgItemText(dlg, 7, small, 3), 2u);
    EXPECT_EQ(std::u16string(small), u"ab");
    // For a missing control the buffer is emptied, so the old "ab" cannot pass for its text.
    EXPECT_EQ(GetDlgItemText(dlg, 999, small, 3), 0u);
    EXPECT_EQ(small[0], 0);
    EXPECT_FALSE(SetDlgItemText(dlg, 999, u"x"));
}

TEST_F(DialogItemsTest, CheckMarksGoThroughTheButtons) {
    Tmpl t(WS_POPUP);
    t.Add(kButton, u"a", 51, BS_RADIO | WS_GROUP)
        .Add(kButton, u"b", 52, BS_RADIO)
        .Add(kButton, u"c", 53, BS_RADIO);
    t.Add(kButton, u"check", 60, BS_CHECK);
    HWND dlg = Make(t);
    ASSERT_TRUE(CheckRadioButton(dlg, 51, 53, 52));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 51), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 52), 1u);
    ASSERT_TRUE(CheckRadioButton(dlg, 51, 53, 53));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 52), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 53), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 60), 0u);
    // The button stores the state as it comes, so 2 must survive the round trip and not shrink to
    // a plain 1.
    ASSERT_TRUE(CheckDlgButton(dlg, 60, 2));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 60), 2u);
    EXPECT_EQ(SendDlgItemMessage(dlg, 60, BM_GETCHECK_, 0, 0), 2);
    EXPECT_FALSE(CheckDlgButton(dlg, 999, 1));
    EXPECT_EQ(SendDlgItemMessage(dlg, 999, BM_GETCHECK_, 0, 0), 0);
}

} // namespace
