/*
 * Draws the system's icons and cursors with QPainter, so no picture files are needed. Icons are
 * laid out on a 32-unit grid and the painter is scaled to the wanted size, which keeps their edges
 * sharp. Cursors are drawn at a fixed 32x32 pixels and come with a hot spot; a caller wanting
 * another size must scale both. An unknown number gives a null image in either case.
 */
#include "platform/win/res/StandardImages.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace platform::res {

namespace {

// The values run on without gaps from 32512 to 32518; the range check in StandardIconImage depends
// on that. Application and WinLogo have no drawing of their own and share the default case of
// DrawIcon.
enum IconId { Application = 32512, Hand, Question, Exclamation, Asterisk, WinLogo, Shield };

// Glyphs on a 32-unit grid, scaled to the icon size.
void DrawExclamationMark(QPainter& p, QColor c, qreal top) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The bar is 13 units high and the dot starts 2 below it. With top at 9 the mark spans 9 to
    // 28, just inside the triangle's base at 29.
    p.drawRoundedRect(QRectF(14, top, 4, 13), 2, 2);
    p.drawEllipse(QRectF(14, top + 15, 4, 4));
}

void DrawInfoMark(QPainter& p, QColor c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(14, 7, 4, 4));
    p.drawRoundedRect(QRectF(14, 13, 4, 12), 2, 2);
}

void DrawQuestionMark(QPainter& p, QColor c) {
    QPainterPath hook;
    hook.moveTo(11, 12);
    // Two curves form the hook: the first arches from the left end to the right, the second runs
    // down to the middle above the dot.
    hook.cubicTo(11, 6, 21, 6, 21, 12);
    hook.cubicTo(21, 16, 16, 16, 16, 21);
    p.setPen(QPen(c, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this the brush left from the disc would fill the open hook.
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    // The thick pen must go before the dot is drawn, or it would swell the dot by its outline.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(14, 23, 4, 4));
}

void DrawCross(QPainter& p, QColor c) {
    // The round caps add half the pen width, 2 units, beyond each end point.
    p.setPen(QPen(c, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
}

void DrawIcon(QPainter& p, int id) {
    const QColor blue(0, 102, 204), red(204, 0, 0), yellow(255, 200, 0), white(Qt::white);
    const QPen outline(QColor(0, 0, 0, 120), 1);
    switch (id) {
    case Hand:
        p.setPen(outline);
        p.setBrush(red);
        p.drawEllipse(QRectF(2, 2, 28, 28));
        DrawCross(p, white);
        break;
    case Question:
    case Asterisk:
        p.setPen(outline);
        p.setBrush(blue);
        p.drawEllipse(QRectF(2, 2, 28, 28));
        if (id == Question)
            DrawQuestionMark(p, white);
        else
            DrawInfoMark(p, white);
        break;
    case Exclamation: {
        const QPolygonF triangle({QPointF(16, 2), QPointF(30.5, 29), QPointF(1.5, 29)});
        p.setPen(QPen(QColor(0, 0, 0, 120), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(yellow);
        p.drawPolygon(triangle);
        DrawExclamationMark(p, Qt::black, 9);
        break;
    }
    case Shield: {
        QPainterPath shield;
        shield.moveTo(16, 2);
        // The right side goes down to the point at (16, 30) and the next curve mirrors it about x
        // = 16, so 28 pairs with 4 and 23 with 9. Change both sides together.
        shield.lineTo(28, 6);
        shield.cubicTo(28, 18, 23, 26, 16, 30);
        shield.cubicTo(9, 26, 4, 18, 4, 6);
        shield.closeSubpath();
        p.setPen(outline);
        p.setBrush(blue);
        p.drawPath(shield);
        p.setBrush(yellow);
        p.setPen(Qt::NoPen);
        // Two yellow blocks in opposite quarters touch at (16, 16); the blue of the shield shows
        // in the other two.
        p.drawRect(QRectF(16, 6, 8, 10));
        p.drawRect(QRectF(8, 16, 8, 8));
        break;
    }
    default: // the application's window
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.setBrush(white);
        // The half-unit offsets centre the 1-unit pen between whole units, so the frame fills
        // whole pixels at size 32. The blue bar starts at 4, right inside it.
        p.drawRect(QRectF(3.5, 5.5, 25, 21));
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawRect(QRectF(4, 6, 24, 5));
        break;
    }
}

} // namespace

QImage StandardIconImage(int id, int size) {
    if (id < Application || id > Shield || size <= 0 || size > 256)
        return QImage();
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before anything is drawn with
    // transparency around it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 48 the factor is 1.5, so the 28-unit disc becomes 42 pixels wide.
    p.scale(size / 32.0, size / 32.0);
    DrawIcon(p, id);
    return image;
}

QImage StandardCursorImage(int id, int& hotspotX, int& hotspotY) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen black(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // The centre is the default; shapes that point with a tip overwrite it. The values are set
    // even when the number is unknown and a null image is returned.
    hotspotX = hotspotY = 16;
    auto arrow = [&] {
        const QPolygonF shape({QPointF(1, 1), QPointF(1, 18), QPointF(5, 14), QPointF(8, 21), QPointF(11, 20),
                               QPointF(8, 13), QPointF(13, 13)});
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawPolygon(shape);
        // The hot spot is the tip, the first point of the polygon.
        hotspotX = hotspotY = 1;
    };
    auto doubleArrow = [&](QPointF a, QPointF b) {
        p.setPen(black);
        p.drawLine(a, b);
        // d is a fifth of the shaft and n is d turned by 90 degrees, so the heads fit any
        // direction. From (3, 16) to (29, 16), d is (5.2, 0) and the left head's base corners lie
        // at x 8.2, about 3.5 above and below the line.
        const QPointF d = (b - a) / 5.0;
        const QPointF n(-d.y(), d.x());
        p.setBrush(Qt::black);
        p.drawPolygon(QPolygonF({a, a + d + n / 1.5, a + d - n / 1.5}));
        p.drawPolygon(QPolygonF({b, b - d + n / 1.5, b - d - n / 1.5}));
    };
    switch (id) {
    case 32512: // IDC_ARROW
    case 32641: // IDC_ICON
    case 32650: // IDC_APPSTARTING
    case 32651: // IDC_HELP
        // All four numbers get the same plain arrow here; CursorShapeOf is what tells the last two
        // apart, with Qt shapes of their own.
        arrow();
        break;
    case 32513: // IDC_IBEAM
        p.setPen(black);
        p.drawLine(QPointF(16, 6), QPointF(16, 26));
        p.drawLine(QPointF(12, 6), QPointF(20, 6));
        p.drawLine(QPointF(12, 26), QPointF(20, 26));
        break;
    case 32514: // IDC_WAIT
        p.setPen(QPen(QColor(0, 102, 204), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(8, 8, 16, 16));
        break;
    case 32515: // IDC_CROSS
        p.setPen(black);
        p.drawLine(QPointF(16, 4), QPointF(16, 28));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
        break;
    case 32516: // IDC_UPARROW
        doubleArrow(QPointF(16, 2), QPointF(16, 30));
        hotspotY = 2;
        break;
    case 32640: // IDC_SIZE
    case 32646: // IDC_SIZEALL
        doubleArrow(QPointF(16, 3), QPointF(16, 29));
        doubleArrow(QPointF(3, 16), QPointF(29, 16));
        break;
    case 32642: // IDC_SIZENWSE
        doubleArrow(QPointF(6, 6), QPointF(26, 26));
        break;
    case 32643: // IDC_SIZENESW
        doubleArrow(QPointF(26, 6), QPointF(6, 26));
        break;
    case 32644: // IDC_SIZEWE
        doubleArrow(QPointF(3, 16), QPointF(29, 16));
        break;
    case 32645: // IDC_SIZENS
        doubleArrow(QPointF(16, 3), QPointF(16, 29));
        break;
    case 32648: // IDC_NO
        p.setPen(QPen(QColor(204, 0, 0), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(6, 6, 20, 20));
        p.drawLine(QPointF(9, 9), QPointF(23, 23));
        break;
    case 32649: { // IDC_HAND
        QPainterPath hand;
        hand.addRoundedRect(QRectF(10, 2, 5, 16), 2.5, 2.5);
        hand.addRoundedRect(QRectF(8, 14, 16, 14), 4, 4);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        // The finger and the palm overlap between y 14 and 18; merging them removes the outlines
        // that would otherwise cross inside the hand.
        p.drawPath(hand.simplified());
        // Near the middle of the fingertip, which spans x 10 to 15 and starts at y 2.
        hotspotX = 12;
        hotspotY = 2;
        break;
    }
    default:
        return QImage();
    }
    return image;
}

} // namespace platform::res
