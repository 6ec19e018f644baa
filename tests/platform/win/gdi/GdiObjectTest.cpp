/*
 * Exercises the life of GDI objects: selecting them into memory DCs, reading them back with
 * GetObjectW, saving and restoring DC state, and deleting them. A DC starts out with stock
 * objects, and selecting a new one returns the one it replaces. An object still selected refuses
 * deletion, so the tests select the old one back, or restore or delete the DC, before expecting
 * DeleteObject to succeed.
 */
#include "platform/win/gdi/GdiObject.h"

#include <gtest/gtest.h>

#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/gdi/Font.h"
#include "platform/win/gdi/Pen.h"
#include "platform/win/gdi/Region.h"
#include "platform/win/sys/SystemColors.h"

TEST(GdiObjectTest, SelectObjectReturnsWhatItReplaces) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), blue = CreatePen(PS_DASH, 1, RGB(0, 0, 255));
    // The first selection returns the stock black pen a new DC starts with. It is kept because
    // selecting it again at the end is what frees the blue pen for deletion.
    HPEN first = SelectObject(dc, red);
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(first), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, blue), red);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), reinterpret_cast<HGDIOBJ>(blue));
    // Each kind of object has its own slot in the DC, so selecting pens leaves the default brush
    // and font in place.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    SelectObject(dc, first);
    DeleteObject(red);
    DeleteObject(blue);
    DeleteDC(dc);
}

TEST(GdiObjectTest, SelectedObjectsAndStockObjectsAreNotDeleted) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    HBRUSH old = SelectObject(dc, brush);
    // Refusal leaves the brush fully alive, as its type can still be read. Once deselected it can
    // be deleted exactly once; after that the handle has no type and a second delete fails.
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_EQ(GetObjectType(brush), OBJ_BRUSH);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_EQ(GetObjectType(brush), 0u);
    EXPECT_FALSE(DeleteObject(brush));

    HGDIOBJ stock = GetStockObject(NULL_PEN);
    // Deleting a stock object reports success but has no effect: the handle keeps its type and
    // GetStockObject still returns it.
    EXPECT_TRUE(DeleteObject(stock));
    EXPECT_EQ(GetObjectType(stock), OBJ_PEN);
    EXPECT_EQ(GetStockObject(NULL_PEN), stock);
    DeleteDC(dc);
}

TEST(GdiObjectTest, HandlesAreNeverReused) {
    HBRUSH a = CreateSolidBrush(0);
    DeleteObject(a);
    HBRUSH b = CreateSolidBrush(0);
    EXPECT_NE(a, b);
    // Handle values grow, so a stale handle cannot come to mean an object created later. Selecting
    // the dead one fails with null.
    EXPECT_GT(HandleValue(b), HandleValue(a));
    EXPECT_EQ(SelectObject(CreateCompatibleDC(nullptr), a), nullptr);
    DeleteObject(b);
}

TEST(GdiObjectTest, ABitmapLivesInOneDcAtATime) {
    HDC one = CreateCompatibleDC(nullptr), two = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(4, 4, 1, 32, nullptr);
    HBITMAP old = SelectObject(one, bm);
    ASSERT_NE(old, nullptr);
    // Null signals the refusal: the bitmap is still selected in the first DC. For the same reason
    // it cannot be deleted on the next line.
    EXPECT_EQ(SelectObject(two, bm), nullptr);
    EXPECT_FALSE(DeleteObject(bm));
    // Deleting the DC lets the bitmap go.
    DeleteDC(one);
    HBITMAP fromTwo = SelectObject(two, bm);
    EXPECT_NE(fromTwo, nullptr);
    SelectObject(two, fromTwo);
    EXPECT_TRUE(DeleteObject(bm));
    DeleteDC(two);
}

TEST(GdiObjectTest, SaveAndRestoreDcBringObjectsBack) {
    HDC dc = CreateCompatibleDC(nullptr);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(9, 9, 9));
    int level = SaveDC(dc);
    EXPECT_EQ(level, 1);
    SelectObject(dc, pen);
    SetTextColor(dc, RGB(1, 2, 3));
    EXPECT_EQ(SaveDC(dc), 2);
    SetTextColor(dc, RGB(4, 5, 6));
    // -1 goes back to the most recent save, the second one, when the text colour was (1, 2, 3).
    // One saved state remains.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    // An absolute level returns to the state before that SaveDC, with black text and the black
    // pen. It also uses up the level, so asking for level 1 again fails.
    EXPECT_TRUE(RestoreDC(dc, level));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_FALSE(RestoreDC(dc, 1));
    // Restoring dropped the pen from the DC, so it can go.
    EXPECT_TRUE(DeleteObject(pen));
    DeleteDC(dc);
}

TEST(GdiObjectTest, GetObjectGivesTheRecords) {
    HPEN pen = CreatePen(PS_DOT, 1, RGB(10, 20, 30));
    LOGPEN lp{};
    EXPECT_EQ(GetObjectW(pen, sizeof(lp), &lp), int(sizeof(lp)));
    EXPECT_EQ(lp.lopnStyle, PS_DOT);
    EXPECT_EQ(lp.lopnColor, RGB(10, 20, 30));
    // With no buffer the call returns the size the record needs instead of copying it.
    EXPECT_EQ(GetObjectW(pen, 0, nullptr), int(sizeof(LOGPEN)));

    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(1, 1, 1));
    LOGBRUSH lb{};
    GetObjectW(hatch, sizeof(lb), &lb);
    EXPECT_EQ(lb.lbStyle, BS_HATCHED);
    EXPECT_EQ(lb.lbHatch, ULONG_PTR(HS_CROSS));

    HBITMAP bm = CreateBitmap(17, 5, 1, 1, nullptr);
    BITMAP b{};
    GetObjectW(bm, sizeof(b), &b);
    EXPECT_EQ(b.bmWidth, 17);
    EXPECT_EQ(b.bmHeight, 5);
    EXPECT_EQ(b.bmBitsPixel, 1);
    // 17 pixels of one bit need 3 bytes, and rows are padded to an even number of bytes, which
    // gives 4.
    EXPECT_EQ(b.bmWidthBytes, 4);

    LOGFONTW lf{};
    EXPECT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf), int(sizeof(lf)));
    // A negative height asks for the character height without internal leading, so it is smaller
    // than the line height the same font reports in its metrics.
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"MS Shell Dlg");
    EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_GUI_FONT)), OBJ_FONT);
    DeleteObject(pen);
    DeleteObject(hatch);
    DeleteObject(bm);
}

TEST(GdiObjectTest, SystemColourBrushesFollowTheTable) {
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
    // As with stock objects, deletion reports success and changes nothing; the same handle goes on
    // filling below.
    EXPECT_TRUE(DeleteObject(face));
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(2, 2, 1, 32, nullptr);
    HBITMAP old = SelectObject(dc, bm);
    RECT r{0, 0, 2, 2};
    // The brush looks its colour up when it paints, so a handle obtained earlier picks up the
    // change, and the reset after it. The reset also keeps the altered colour from reaching later
    // tests.
    platform::SetSystemColor(COLOR_BTNFACE, RGB(12, 34, 56));
    FillRect(dc, &r, face);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(12, 34, 56));
    platform::ResetSystemColors();
    FillRect(dc, &r, face);
    EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(COLOR_BTNFACE));
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

TEST(GdiObjectTest, SelectingARegionSetsTheClip) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bm = CreateBitmap(20, 20, 1, 32, nullptr);
    HBITMAP old = SelectObject(dc, bm);
    HRGN rgn = CreateRectRgn(2, 2, 6, 6);
    // For a region SelectObject returns the complexity of the clip, not the previous object, hence
    // the cast to a number.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(SelectObject(dc, rgn)), uintptr_t(SIMPLEREGION));
    // The DC keeps a copy: the region may go.
    EXPECT_TRUE(DeleteObject(rgn));
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 6);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}
