/*
 * Walks one caret through creation, hiding, showing, moving and destruction, and after the steps
 * reads composed pixels and the caret queries, so each expectation builds on the calls before it.
 */
#include "platform/win/controls/Caret.h"

#include <gtest/gtest.h>

#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

class CaretTest : public wintest::ControlTest {};

TEST_F(CaretTest, ShownCaretInvertsItsRectangleAndHidesNest) {
    HWND w = Child(parent, 1, {10, 10, 110, 60});
    platform::test::RunUntilIdle();
    const COLORREF under = Pixel(w, 20, 12);
    ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
    EXPECT_FALSE(platform::CaretVisible()); // created hidden
    SetCaretPos(20, 10);
    ShowCaret(w);
    EXPECT_TRUE(platform::CaretVisible());
    const COLORREF inverted = Pixel(w, 20, 12);
    // The XOR flips red, green and blue and leaves the top byte zero: white 0x00FFFFFF would turn
    // into black 0x00000000.
    EXPECT_EQ(inverted, under ^ 0x00FFFFFF);
    EXPECT_EQ(Pixel(w, 22, 12), Pixel(w, 25, 12)); // only its width

    // Hides add up: two hides and one show leave one hide open, so the pixel is back to its old
    // colour.
    HideCaret(w);
    HideCaret(w);
    ShowCaret(w);
    EXPECT_FALSE(platform::CaretVisible()); // one more ShowCaret needed
    EXPECT_EQ(Pixel(w, 20, 12), under);
    ShowCaret(w);
    SetCaretPos(40, 10); // moving takes it away from the old place
    EXPECT_EQ(Pixel(w, 20, 12), under);
    EXPECT_EQ(Pixel(w, 40, 12), inverted);
    POINT pt{};
    GetCaretPos(&pt);
    EXPECT_EQ(pt.x, 40);

    HWND other = Child(parent, 2, {120, 10, 220, 60});
    EXPECT_FALSE(HideCaret(other)); // not its caret
    DestroyCaret();
    EXPECT_EQ(platform::CaretOwner(), nullptr);
    EXPECT_EQ(Pixel(w, 40, 12), under);
    EXPECT_FALSE(ShowCaret(w));
}

} // namespace
