// The double buffer: drawing in the target's coordinates lands inside the rectangle only, on the
// background colour, when the buffer goes.

#include "pelmarlib/controls/CxMemDC.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/MenuTestSupport.h"

namespace {

class CxMemDCTest : public afxtest::AfxTest {};

TEST_F(CxMemDCTest, DrawingLandsInTheRectangleWhenTheBufferGoes) {
    menutest::Canvas target(60, 40, RGB(0, 0, 255));
    const RECT rc{10, 5, 50, 25};
    {
        CxMemDC mem(target.dc(), &rc, RGB(255, 255, 255));
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        const RECT square{0, 0, 20, 10}; // half of it lies outside the rectangle
        FillRect(mem, &square, red);
        DeleteObject(red);
        SelectObject(mem, GetStockObject(BLACK_PEN));
        EXPECT_EQ(target.At(15, 7), RGB(0, 0, 255)); // nothing reaches the target before the copy
    }
    EXPECT_EQ(target.Count(RGB(255, 0, 0)), 10 * 5);
    EXPECT_EQ(target.Count(RGB(255, 0, 0), 10, 5, 20, 10), 10 * 5);
    EXPECT_EQ(target.At(30, 20), RGB(255, 255, 255));
    EXPECT_EQ(target.At(5, 5), RGB(0, 0, 255)); // outside the rectangle
    EXPECT_EQ(target.Count(RGB(255, 255, 255)), 40 * 20 - 50);
}

TEST_F(CxMemDCTest, WithoutARectangleTheClipBoxIsBufferedAndAnEmptyOneDrawsStraight) {
    menutest::Canvas target(30, 30, RGB(0, 0, 255));
    {
        CxMemDC mem(target.dc(), nullptr, RGB(0, 255, 0));
        EXPECT_EQ(mem.GetRect().right, 30);
        EXPECT_EQ(mem.GetRect().bottom, 30);
    }
    EXPECT_EQ(target.Count(RGB(0, 255, 0)), 30 * 30);
    const RECT empty{5, 5, 5, 20};
    CxMemDC none(target.dc(), &empty, RGB(255, 0, 0));
    EXPECT_EQ(static_cast<HDC>(none), target.dc());
}

} // namespace
