/*
 * Runs the colour and font pickers through ChooseColorW and ChooseFontW while a queued script
 * plays the user. A test queues the script with ScriptModal first, because the picker call blocks
 * until the window is answered, and checks the record and the captured values once it returns. A
 * script either works the controls by id, clicks a button and returns 0, or returns IDOK or
 * IDCANCEL as the answer itself. The scripts capture the test's locals by reference, so the picker
 * call has to run while those locals are in scope.
 */
#include "platform/win/dialogs/ColorFontDialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win/WinApi.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/win/test/WinTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::kModalColorPicker;
using platform::test::kModalFontPicker;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class ColorFontDialogsTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        owner = Top(WS_POPUP | WS_VISIBLE);
    }
    // The record borrows the fixture's owner and custom array. The initial colour counts when
    // flags has CC_RGBINIT; with flags 0 it is still stored in rgbResult but the picker ignores
    // it.
    CHOOSECOLORW Cc(COLORREF initial, DWORD flags = CC_RGBINIT) {
        CHOOSECOLORW cc{};
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = owner;
        cc.rgbResult = initial;
        cc.lpCustColors = custom;
        cc.Flags = flags;
        return cc;
    }
    // The record keeps the pointer lf, so the chosen font comes back in the caller's own LOGFONTW.
    // A null lf is let through for the error test.
    CHOOSEFONTW Cf(LOGFONTW* lf, DWORD flags) {
        CHOOSEFONTW cf{};
        cf.lStructSize = sizeof cf;
        cf.hwndOwner = owner;
        cf.lpLogFont = lf;
        cf.Flags = flags;
        return cf;
    }
    // Reads at most 63 characters and the terminator. The zeroed buffer gives an empty string if
    // nothing is written.
    static std::u16string Item(HWND dlg, int id) {
        WCHAR buf[64] = {};
        GetDlgItemText(dlg, id, buf, 64);
        return buf;
    }
    HWND owner = nullptr;
    // CHOOSECOLORW requires lpCustColors to point at 16 colours, so the array may not be shorter.
    COLORREF custom[16] = {};
};

TEST_F(ColorFontDialogsTest, ColourPickerShowsTheInitialColourAndTakesTheTypedOne) {
    // Only red is typed, so green and blue show where the picker started: 10,20,30 with red 200
    // gives RGB(200, 20, 30), and the same typing followed by Cancel leaves 10,20,30.
    struct Case {
        DWORD flags;
        const char16_t* red;
        int button;
        BOOL ok;
        COLORREF want;
        const char16_t* shownRed;
    } cases[] = {
        {CC_RGBINIT, u"200", IDOK, TRUE, RGB(200, 20, 30), u"10"},
        {CC_RGBINIT, u"200", IDCANCEL, FALSE, RGB(10, 20, 30), u"10"},
        {0, u"5", IDOK, TRUE, RGB(5, 0, 0), u"0"}, // without CC_RGBINIT the picker starts at black
    };
    for (const Case& c : cases) {
        std::u16string shown;
        bool ownerDisabled = false;
        ScriptModal(kModalColorPicker, [&](ModalContext& ctx) -> INT_PTR {
            shown = Item(ctx.hwnd, platform::kPickerRedEdit);
            // Sampled while the picker is up, since the owner is enabled again by the time
            // ChooseColorW returns.
            ownerDisabled = !IsWindowEnabled(owner);
            SetDlgItemText(ctx.hwnd, platform::kPickerRedEdit, c.red);
            SendMessage(GetDlgItem(ctx.hwnd, c.button), BM_CLICK, 0, 0);
            return 0;
        });
        CHOOSECOLORW cc = Cc(RGB(10, 20, 30), c.flags);
        EXPECT_EQ(ChooseColorW(&cc), c.ok);
        EXPECT_EQ(cc.rgbResult, c.want);
        EXPECT_EQ(shown, c.shownRed);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
}

TEST_F(ColorFontDialogsTest, ColourOutOfRangeIsReportedAndThePickerStays) {
    std::u16string message;
    int clicks = 0;
    ScriptModal(kModalColorPicker, [&](ModalContext& ctx) -> INT_PTR {
        // Queued before the click, because SendMessage does not return until the box raised by the
        // refused value has been answered.
        ScriptModal(kModalMessageBox, [&](ModalContext& box) -> INT_PTR {
            message = box.text;
            return IDOK;
        });
        SetDlgItemText(ctx.hwnd, platform::kPickerGreenEdit, u"300");
        SendMessage(GetDlgItem(ctx.hwnd, IDOK), BM_CLICK, 0, 0);
        ++clicks;
        EXPECT_TRUE(IsWindow(ctx.hwnd)); // refused: still open
        // 255 is the top of the range and must pass; red and blue keep their initial 1 and 3.
        SetDlgItemText(ctx.hwnd, platform::kPickerGreenEdit, u"255");
        SendMessage(GetDlgItem(ctx.hwnd, IDOK), BM_CLICK, 0, 0);
        return 0;
    });
    CHOOSECOLORW cc = Cc(RGB(1, 2, 3));
    ASSERT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(1, 255, 3));
    // The box has to tell the user the upper limit.
    EXPECT_NE(message.find(u"255"), std::u16string::npos);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ColorFontDialogsTest, ScriptAnswersInTheRecordAndACancelKeepsIt) {
    for (const INT_PTR answer : {INT_PTR{IDOK}, INT_PTR{IDCANCEL}}) {
        ScriptModal(kModalColorPicker, [&](ModalContext& ctx) -> INT_PTR {
            // Written for both answers, yet the caller may see 9,9,9 only after IDOK; on IDCANCEL
            // the record must still hold 1,1,1.
            static_cast<CHOOSECOLORW*>(ctx.details)->rgbResult = RGB(9, 9, 9);
            return answer;
        });
        CHOOSECOLORW cc = Cc(RGB(1, 1, 1));
        EXPECT_EQ(ChooseColorW(&cc), answer == IDOK ? TRUE : FALSE);
        EXPECT_EQ(cc.rgbResult, answer == IDOK ? RGB(9, 9, 9) : RGB(1, 1, 1));
        // Zero after FALSE is how a caller tells a cancel from a failure.
        EXPECT_EQ(CommDlgExtendedError(), 0u);
    }
}

TEST_F(ColorFontDialogsTest, BadRecordsFailWithTheirError) {
    CHOOSECOLORW cc = Cc(0);
    cc.lStructSize = 4;
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    // A font record without a LOGFONTW has nowhere to put the result, so it fails before a picker
    // is shown.
    CHOOSEFONTW cf = Cf(nullptr, CF_SCREENFONTS);
    EXPECT_FALSE(ChooseFontW(&cf));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(ColorFontDialogsTest, FontPickerStartsFromTheFontAndTakesFaceSizeStylesAndColour) {
    LOGFONTW lf{};
    lf.lfHeight = -16; // 12 pt at 96 DPI
    lf.lfWeight = FW_BOLD;
    lf.lfCharSet = 204;
    // copy() adds no terminator; the zeroed lf supplies it, and LF_FACESIZE - 1 keeps room for it.
    std::u16string(u"Tahoma").copy(lf.lfFaceName, LF_FACESIZE - 1);
    std::u16string face, size;
    UINT bold = 0;
    ScriptModal(kModalFontPicker, [&](ModalContext& ctx) -> INT_PTR {
        face = Item(ctx.hwnd, platform::kPickerFaceEdit);
        size = Item(ctx.hwnd, platform::kPickerSizeEdit);
        bold = IsDlgButtonChecked(ctx.hwnd, platform::kPickerBoldCheck);
        // The blanks around the name must be trimmed, as the result is compared with plain
        // "Arial".
        SetDlgItemText(ctx.hwnd, platform::kPickerFaceEdit, u" Arial ");
        SetDlgItemText(ctx.hwnd, platform::kPickerSizeEdit, u"9");
        CheckDlgButton(ctx.hwnd, platform::kPickerBoldCheck, BST_UNCHECKED);
        CheckDlgButton(ctx.hwnd, platform::kPickerItalicCheck, BST_CHECKED);
        CheckDlgButton(ctx.hwnd, platform::kPickerUnderlineCheck, BST_CHECKED);
        // Red and green stay at the 255 and 0 of rgbColors, giving RGB(255, 0, 128).
        SetDlgItemText(ctx.hwnd, platform::kPickerBlueEdit, u"128");
        SendMessage(GetDlgItem(ctx.hwnd, IDOK), BM_CLICK, 0, 0);
        return 0;
    });
    CHOOSEFONTW cf = Cf(&lf, CF_BOTH | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT);
    cf.rgbColors = RGB(255, 0, 0);
    ASSERT_TRUE(ChooseFontW(&cf));
    EXPECT_EQ(face, u"Tahoma");
    EXPECT_EQ(size, u"12");
    EXPECT_EQ(bold, static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Arial");
    // 9 pt at 96 DPI is 9 * 96 / 72 = 12 pixels, negative because it is a character height.
    // iPointSize counts tenths of a point, hence 90.
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_EQ(cf.iPointSize, 90);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfStrikeOut, 0);
    EXPECT_EQ(lf.lfCharSet, 204); // kept from the initial font
    EXPECT_EQ(cf.rgbColors, RGB(255, 0, 128));
}

TEST_F(ColorFontDialogsTest, FontPickerRefusesAnEmptyFaceOrABadSizeAndCancelRestores) {
    LOGFONTW lf{};
    lf.lfHeight = -11;
    std::u16string(u"Verdana").copy(lf.lfFaceName, LF_FACESIZE - 1);
    int boxes = 0;
    bool stayed = true;
    ScriptModal(kModalFontPicker, [&](ModalContext& ctx) -> INT_PTR {
        // Two boxes are expected, one for the blank face and one for the size 0, so two scripts
        // are queued. The comma expression counts the box and then answers IDOK.
        ScriptModal(kModalMessageBox, [&](ModalContext&) -> INT_PTR { return ++boxes, IDOK; });
        ScriptModal(kModalMessageBox, [&](ModalContext&) -> INT_PTR { return ++boxes, IDOK; });
        SetDlgItemText(ctx.hwnd, platform::kPickerFaceEdit, u"  ");
        SendMessage(GetDlgItem(ctx.hwnd, IDOK), BM_CLICK, 0, 0);
        stayed = stayed && IsWindow(ctx.hwnd);
        // The face is made valid first, so that the second refusal can come from the size alone.
        SetDlgItemText(ctx.hwnd, platform::kPickerFaceEdit, u"Arial");
        SetDlgItemText(ctx.hwnd, platform::kPickerSizeEdit, u"0");
        SendMessage(GetDlgItem(ctx.hwnd, IDOK), BM_CLICK, 0, 0);
        stayed = stayed && IsWindow(ctx.hwnd);
        SendMessage(GetDlgItem(ctx.hwnd, IDCANCEL), BM_CLICK, 0, 0);
        return 0;
    });
    CHOOSEFONTW cf = Cf(&lf, CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT);
    EXPECT_FALSE(ChooseFontW(&cf));
    EXPECT_EQ(boxes, 2);
    EXPECT_TRUE(stayed);
    // The edits held "Arial" and "0" when Cancel was clicked; none of that may reach lf.
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Verdana");
    EXPECT_EQ(lf.lfHeight, -11);
}

TEST_F(ColorFontDialogsTest, PictureOfBothPickers) {
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    bool saved = false;
    ScriptModal(kModalColorPicker, [&](ModalContext& ctx) -> INT_PTR {
        SetDlgItemText(ctx.hwnd, platform::kPickerGreenEdit, u"160"); // the swatch follows the edits
        // Lets the pending paint messages run, so the picture shows the new green value.
        platform::test::RunUntilIdle();
        ExpectDrawnWindowSound(ctx.hwnd);
        saved = platform::SaveTopLevelWindowPng(ctx.hwnd, (out / "color_picker.png").string().c_str());
        return IDCANCEL;
    });
    CHOOSECOLORW cc = Cc(RGB(200, 40, 40));
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_TRUE(saved);
    // Cleared so that the font picture has to succeed by itself.
    saved = false;
    LOGFONTW lf{};
    lf.lfHeight = -13;
    lf.lfItalic = 1;
    std::u16string(u"Arial").copy(lf.lfFaceName, LF_FACESIZE - 1);
    ScriptModal(kModalFontPicker, [&](ModalContext& ctx) -> INT_PTR {
        platform::test::RunUntilIdle();
        ExpectDrawnWindowSound(ctx.hwnd);
        saved = platform::SaveTopLevelWindowPng(ctx.hwnd, (out / "font_picker.png").string().c_str());
        return IDCANCEL;
    });
    CHOOSEFONTW cf = Cf(&lf, CF_BOTH | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT);
    cf.rgbColors = RGB(0, 0, 200);
    EXPECT_FALSE(ChooseFontW(&cf));
    EXPECT_TRUE(saved);
}

} // namespace
