/*
 * Runs the colour and font pickers modally against scripted answers and checks both directions of
 * the exchange: what the dialog hands to the picker, and what its getters report afterwards. Each
 * script is queued before DoModal, gets the native CHOOSECOLORW or CHOOSEFONTW through
 * ctx.details, and its return value comes back as the result of DoModal.
 */
#include "platform/afx/CColorDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/test/ModalScript.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using platform::test::ModalContext;
using platform::test::ScriptModal;

class CColorDialogTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            parent.CreateEx(0, kClass, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    }
    void TearDown() override {
        parent.DestroyWindow();
        AfxTest::TearDown();
    }
    CWnd parent;
};

TEST_F(CColorDialogTest, ColourDialogStartsAtItsColourOverItsParentAndGivesTheChoice) {
    HWND owner = nullptr;
    COLORREF start = 0;
    ScriptModal(platform::test::kModalColorPicker, [&](ModalContext& ctx) -> INT_PTR {
        auto* cc = static_cast<CHOOSECOLORW*>(ctx.details);
        owner = cc->hwndOwner;
        start = cc->rgbResult;
        cc->rgbResult = RGB(5, 6, 7);
        return IDOK;
    });
    CColorDialog dlg(RGB(1, 2, 3), 0, &parent);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(owner, parent.m_hWnd);
    EXPECT_EQ(start, RGB(1, 2, 3));
    EXPECT_EQ(dlg.GetColor(), RGB(5, 6, 7));

    // A cancelled run must leave the colour at the constructor's value, so this takes a fresh
    // dialog and not the one that already holds RGB(5, 6, 7).
    ScriptModal(platform::test::kModalColorPicker, [](ModalContext&) -> INT_PTR { return IDCANCEL; });
    CColorDialog again(RGB(1, 2, 3), 0, &parent);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_EQ(again.GetColor(), RGB(1, 2, 3));
}

TEST_F(CColorDialogTest, FontDialogStartsFromItsFontAndAnswersTheChosenOne) {
    LOGFONTW initial{};
    initial.lfHeight = -16;
    // LF_FACESIZE is 32, so at most 31 characters are copied; copy adds no terminator, and the
    // zeroed structure supplies it.
    std::u16string(u"Tahoma").copy(initial.lfFaceName, LF_FACESIZE - 1);
    std::u16string startFace;
    ScriptModal(platform::test::kModalFontPicker, [&](ModalContext& ctx) -> INT_PTR {
        auto* cf = static_cast<CHOOSEFONTW*>(ctx.details);
        startFace = cf->lpLogFont->lfFaceName;
        cf->lpLogFont->lfWeight = FW_BOLD;
        cf->rgbColors = RGB(0, 128, 0);
        return IDOK;
    });
    CFontDialog dlg(&initial, CF_EFFECTS | CF_SCREENFONTS, nullptr, &parent);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(startFace, u"Tahoma");
    EXPECT_EQ(dlg.GetFaceName(), CString(u"Tahoma"));
    // The size is in tenths of a point: 16 pixels at 96 dpi are 12 points, hence 120.
    EXPECT_EQ(dlg.GetSize(), 120);
    EXPECT_TRUE(dlg.IsBold());
    EXPECT_FALSE(dlg.IsItalic());
    EXPECT_EQ(dlg.GetColor(), RGB(0, 128, 0));
    LOGFONTW out{};
    dlg.GetCurrentFont(&out);
    EXPECT_EQ(out.lfHeight, -16);
}

} // namespace
