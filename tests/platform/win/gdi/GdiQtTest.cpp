/*
 * Checks the bridge between GDI and Qt in both directions: a QFont made from an HFONT must measure
 * text as the DC does, and a QPainter opened on a DC must obey that DC's origin and clip. The
 * first test compares two measurements of one string, the second inspects the pixels Qt left.
 */
#include "platform/win/gdi/GdiQt.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Font.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Text.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

TEST(GdiQtTest, QtFontMeasuresAsTheDcDoes) {
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    gditest::Canvas c(10, 10);
    HFONT old = SelectObject(c.dc(), font);
    std::u16string text = u"Редактирование записи";
    SIZE size{};
    GetTextExtentPoint32W(c.dc(), text.c_str(), int(text.size()), &size);
    QFont q = platform::gdi::QtFont(font);
    // The negative height of -13 asks for a character size of 13 pixels, which is what Qt calls
    // the pixel size.
    EXPECT_EQ(q.pixelSize(), 13);
    QFontMetrics fm(q);
    EXPECT_EQ(fm.horizontalAdvance(QString::fromStdU16String(text)), size.cx);
    EXPECT_EQ(fm.height(), size.cy);
    SelectObject(c.dc(), old);
    DeleteObject(font);
}

TEST(GdiQtTest, PaintWithQtDrawsInLogicalUnitsInsideTheClip) {
    gditest::Canvas c(20, 20);
    // The origin is set before the clip because IntersectClipRect takes logical units: 0 to 3
    // becomes 5 to 8 on the bitmap. The 10 by 10 fill is cut to that square, and BoundsNot reports
    // it in bitmap coordinates.
    SetViewportOrgEx(c.dc(), 5, 5, nullptr);
    IntersectClipRect(c.dc(), 0, 0, 3, 3);
    ASSERT_TRUE(platform::gdi::PaintWithQt(c.dc(), [](QPainter& p) { p.fillRect(0, 0, 10, 10, Qt::red); }));
    RECT box = c.BoundsNot(RGB(255, 255, 255));
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 8);
    EXPECT_EQ(box.bottom, 8);
}
