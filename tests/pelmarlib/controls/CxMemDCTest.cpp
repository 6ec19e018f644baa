// The double buffer: drawing in the target's coordinates lands inside the rectangle only, on the
// background colour, when the buffer goes; a printer DC is drawn on directly; Push/Pop keep a record.

#include "pelmarlib/controls/CxMemDC.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/MenuTestSupport.h"

namespace {

// Draws through the buffer onto small canvases and counts pixels to see what arrives, and when.
// The buffer paints its background, takes drawing in the target's own coordinates and copies to
// the target in its destructor, so most tests keep it in an inner block and look at the canvas
// after the block. In printing mode there is no bitmap and the output is on the target at once.
// The closing test covers the stack that records GDI objects.
class CxMemDCTest : public afxtest::AfxTest {};

TEST_F(CxMemDCTest, DrawingLandsInTheRectangleWhenTheBufferGoes) {
    menutest::Canvas target(60, 40, RGB(0, 0, 255));
    const CRect rc(10, 5, 50, 25);
    {
        CxMemDC mem(CDC::FromHandle(target.dc()), &rc, RGB(255, 255, 255));
        EXPECT_TRUE(mem.IsMemoryMode());
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        const RECT square{0, 0, 20, 10}; // half of it lies outside the rectangle
        FillRect(mem, &square, red);
        DeleteObject(red);
        SelectObject(mem, GetStockObject(BLACK_PEN));
        EXPECT_EQ(target.At(15, 7), RGB(0, 0, 255)); // nothing reaches the target before the copy
    }
    // The square and the rectangle share x from 10 to 20 and y from 5 to 10, which is 50 pixels.
    // Equal counts for the whole canvas and for that area show that no red landed elsewhere.
    EXPECT_EQ(target.Count(RGB(255, 0, 0)), 10 * 5);
    EXPECT_EQ(target.Count(RGB(255, 0, 0), 10, 5, 20, 10), 10 * 5);
    EXPECT_EQ(target.At(30, 20), RGB(255, 255, 255));
    EXPECT_EQ(target.At(5, 5), RGB(0, 0, 255)); // outside the rectangle
    // The rectangle measures 40 by 20, so 800 pixels less the 50 red ones remain in the background
    // colour.
    EXPECT_EQ(target.Count(RGB(255, 255, 255)), 40 * 20 - 50);
}

TEST_F(CxMemDCTest, TheBitmapIsTheRectangleAndItsCornerIsTheTargetsPoint) {
    menutest::Canvas target(120, 80, RGB(0, 0, 255));
    const CRect rc(10, 20, 110, 70);
    {
        CxMemDC mem(CDC::FromHandle(target.dc()), &rc, RGB(255, 255, 255));
        BITMAP bm{};
        // The bitmap has the size of the rectangle, 100 by 50, and not that of the canvas.
        GetObject(GetCurrentObject(mem, OBJ_BITMAP), sizeof(bm), &bm);
        EXPECT_EQ(bm.bmWidth, 100);
        EXPECT_EQ(bm.bmHeight, 50);
        // The point (10, 20) is the bitmap's first pixel, and after the copy it is the same point
        // on the target.
        SetPixel(mem, 10, 20, RGB(255, 0, 0));
    }
    EXPECT_EQ(target.At(10, 20), RGB(255, 0, 0));
    EXPECT_EQ(target.Count(RGB(255, 0, 0)), 1);
}

TEST_F(CxMemDCTest, WithoutARectangleTheClipBoxIsBufferedAndAnEmptyOneDrawsNowhere) {
    menutest::Canvas target(30, 30, RGB(0, 0, 255));
    {
        CxMemDC mem(CDC::FromHandle(target.dc()), nullptr, RGB(0, 255, 0));
        EXPECT_EQ(mem.GetRect().right, 30);
        EXPECT_EQ(mem.GetRect().bottom, 30);
    }
    EXPECT_EQ(target.Count(RGB(0, 255, 0)), 30 * 30);
    // Left and right are both 5, so there is no width. Neither the black fill nor the red
    // background may reach the target.
    const CRect empty(5, 5, 5, 20);
    {
        CxMemDC none(CDC::FromHandle(target.dc()), &empty, RGB(255, 0, 0));
        const RECT all{0, 0, 30, 30};
        FillRect(none, &all, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    EXPECT_EQ(target.Count(RGB(0, 255, 0)), 30 * 30);
}

TEST_F(CxMemDCTest, APrinterIsDrawnOnDirectlyAndKeepsItsHandles) {
    menutest::Canvas target(40, 40, RGB(0, 0, 255));
    CDC printer;
    // The canvas handle is lent to the CDC by hand, and the printing flag set below sends the
    // buffer down the direct path.
    printer.m_hDC = printer.m_hAttribDC = target.dc();
    printer.m_bPrinting = TRUE;
    {
        const CRect rc(0, 0, 20, 20);
        CxMemDC mem(&printer, &rc, RGB(0, 255, 0));
        EXPECT_FALSE(mem.IsMemoryMode());
        EXPECT_TRUE(mem.IsPrinting());
        EXPECT_EQ(mem.m_hDC, target.dc());
        EXPECT_EQ(target.Count(RGB(0, 255, 0)), 20 * 20); // the fill is already there
    }
    EXPECT_NE(GetObjectType(reinterpret_cast<HGDIOBJ>(target.dc())), 0U); // not deleted
    // Takes the lent handle back, as the CDC destructor would otherwise delete a DC that belongs
    // to the canvas.
    printer.m_hDC = printer.m_hAttribDC = nullptr;
}

TEST_F(CxMemDCTest, PushRecordsAndPopGivesBackWithoutSelecting) {
    menutest::Canvas target(20, 20);
    CxMemDC mem(CDC::FromHandle(target.dc()), nullptr, RGB(255, 255, 255));
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
    // With FALSE the pen itself is recorded and stays unselected; with TRUE the new pen is
    // selected and the one it displaced is recorded.
    EXPECT_EQ(mem.Push(&red, FALSE), &red);
    CGdiObject* displaced = mem.Push(&blue, TRUE);
    ASSERT_NE(displaced, nullptr);
    EXPECT_NE(displaced, &blue);
    EXPECT_EQ(GetCurrentObject(mem, OBJ_PEN), blue.m_hObject);
    // Entries come back in reverse order, the displaced pen before red, and an empty record gives
    // null.
    EXPECT_EQ(mem.Pop(), displaced);
    EXPECT_EQ(GetCurrentObject(mem, OBJ_PEN), blue.m_hObject); // popping selects nothing
    EXPECT_EQ(mem.Pop(), &red);
    EXPECT_EQ(mem.Pop(), nullptr);
    // The pens are declared after the buffer and so are destroyed before it. Selecting the old pen
    // again frees blue from the DC before its object is deleted.
    mem.SelectObject(displaced);
}

} // namespace
