/*
 * Copies, stretches, blends and fills pixels between device contexts. BitBlt, StretchBlt, PatBlt
 * and TransparentBlt all go through Blit, which resolves the handles, works out mirroring and
 * clipping, and then picks either a QPainter copy or the per-pixel loop in GenericBlit. AlphaBlend
 * and GradientFill draw through a DcPainter instead. Drawing that falls wholly outside the clip,
 * or has no target image, counts as success.
 */
#include "platform/win/gdi/Blit.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/DeviceContext.h"
#include "platform/win/gdi/Raster.h"

using namespace platform::gdi;

namespace {

// A rectangle given as origin and signed size; a negative size runs to the left or upwards.
struct Span {
    int start;
    int length;
    bool reversed;
};

// Origin 10 with size -4 becomes start 6, length 4, reversed, so later code deals with positive
// lengths.
Span SpanOf(int origin, int size) {
    if (size < 0)
        return Span{origin + size, -size, true};
    return Span{origin, size, false};
}

// The pattern as 32-bit pixels, sampled in device units from the brush origin.
class Pattern {
public:
    Pattern(DeviceContext& dc) {
        const BrushObject* brush = dc.s.brush.get();
        // Without a brush, or with a null one, the pattern stays solid black.
        if (!brush || brush->style == BS_NULL)
            return;
        if (brush->style == BS_SOLID) {
            m_solid = dc.Color(dc.BrushColor(*brush));
            return;
        }
        QBrush b;
        // The tile is converted to 32 bits once, so that At can read its pixels directly.
        if (dc.MakeBrush(*brush, b, true))
            m_tile = b.textureImage().convertToFormat(QImage::Format_RGB32);
        // A brush that yields no texture falls back to black.
        if (m_tile.isNull())
            m_solid = 0xFF000000u;
        m_origin = dc.s.brushOrg + dc.origin;
    }
    QRgb At(int x, int y) const {
        if (m_tile.isNull())
            return m_solid;
        int w = m_tile.width(), h = m_tile.height();
        // The second "+ w) % w" brings negative remainders back into range: with a width of 8 and
        // an offset of -3, -3 % 8 is -3, and (-3 + 8) % 8 is 5.
        int tx = ((x - m_origin.x()) % w + w) % w, ty = ((y - m_origin.y()) % h + h) % h;
        return reinterpret_cast<const QRgb*>(m_tile.constScanLine(ty))[tx];
    }

private:
    QRgb m_solid = 0xFF000000u;
    QImage m_tile;
    QPoint m_origin;
};

// After PrepareSource, image may point at this object's own copy member, so a prepared Source must
// stay where it is and not be copied or moved.
struct Source {
    const QImage* image = nullptr;
    QImage copy; // when source and destination share pixels
    QRect rect;  // in source image pixels
    bool reversedX = false, reversedY = false;
    bool mono = false;
    QRgb bk = 0;
};

// Win32's conversions between monochrome and colour bitmaps.
QRgb ConvertSource(QRgb s, const Source& src, const DeviceContext& dst) {
    // Monochrome to colour takes both colours from the destination DC: white pixels become its
    // background colour, black ones its text colour.
    if (src.mono && !dst.IsMono())
        return (s & 0xFFFFFF) ? ToRgb(dst.s.bkColor) : ToRgb(dst.s.textColor);
    // Colour to monochrome uses the source DC's background colour: pixels equal to it become
    // white, all others black. The alpha byte is masked out of the comparison.
    if (!src.mono && dst.IsMono())
        return (s & 0xFFFFFF) == (src.bk & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u;
    return s;
}

bool PrepareSource(DeviceContext& srcDc, const QImage* dstImage, int x, int y, int w, int h, Source& out) {
    const QImage* image = srcDc.Target();
    if (!image || image->isNull())
        return false;
    Span sx = SpanOf(x, w), sy = SpanOf(y, h);
    QPoint o = srcDc.Offset();
    out.rect = QRect(sx.start + o.x(), sy.start + o.y(), sx.length, sy.length);
    out.reversedX = sx.reversed;
    out.reversedY = sy.reversed;
    out.mono = srcDc.IsMono();
    out.bk = ToRgb(srcDc.s.bkColor);
    // Blitting within one image could overwrite source pixels before they are read, so the source
    // rectangle is copied out first and the rectangle moved to the copy's origin.
    if (image == dstImage) {
        out.copy = image->copy(out.rect);
        out.image = &out.copy;
        out.rect.moveTo(0, 0);
    } else {
        out.image = image;
    }
    return true;
}

// Every ROP, stretching by nearest pixels, monochrome conversion, mirroring.
void GenericBlit(DeviceContext& dst, QImage& target, const QRect& dstRect, bool flipX, bool flipY,
                 const QRegion& clip, const Source* src, uint8_t rop3, const Pattern& pattern,
                 const QRgb* transparent) {
    // Alpha is carried over just for a plain source copy to a target whose format has it; other
    // operations combine bits and would leave a meaningless alpha, so they write opaque pixels.
    bool keepAlpha = target.format() != QImage::Format_RGB32 && rop3 == 0xCC;
    // The clip must already lie within dstRect, as Blit arranges; then the scaled offsets below
    // stay within 0 and the source size less 1.
    for (const QRect& r : clip) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(target.scanLine(y));
            int sy = 0;
            const QRgb* srcLine = nullptr;
            if (src) {
                // Nearest-pixel scaling by integer division: from 4 source rows to 8 destination
                // rows, offset 5 reads row 5 * 4 / 8 = 2, or 4 - 1 - 2 = 1 when flipped.
                int64_t fy = (int64_t(y - dstRect.top()) * src->rect.height()) / dstRect.height();
                if (flipY)
                    fy = src->rect.height() - 1 - fy;
                sy = src->rect.top() + int(fy);
                // Rows outside the source image leave the destination as it was; columns are
                // treated the same way below.
                if (sy < 0 || sy >= src->image->height())
                    continue;
                srcLine = reinterpret_cast<const QRgb*>(src->image->constScanLine(sy));
            }
            for (int x = r.left(); x <= r.right(); ++x) {
                QRgb s = 0;
                if (src) {
                    int64_t fx = (int64_t(x - dstRect.left()) * src->rect.width()) / dstRect.width();
                    if (flipX)
                        fx = src->rect.width() - 1 - fx;
                    int sx = src->rect.left() + int(fx);
                    if (sx < 0 || sx >= src->image->width())
                        continue;
                    s = srcLine[sx];
                    if (transparent) {
                        // The key is compared after the monochrome conversion, so it refers to the
                        // colour that would be written. Matching pixels are skipped, and rop3
                        // plays no part in this branch.
                        s = ConvertSource(s, *src, dst);
                        if ((s & 0xFFFFFF) == (*transparent & 0xFFFFFF))
                            continue;
                        line[x] = s | 0xFF000000u;
                        continue;
                    }
                    s = ConvertSource(s, *src, dst);
                }
                QRgb v = Rop3(rop3, pattern.At(x, y), s, line[x]);
                line[x] = keepAlpha ? v : (v | 0xFF000000u);
            }
        }
    }
}

BOOL Blit(HDC hdcDest, int x, int y, int w, int h, HDC hdcSrc, int xs, int ys, int ws, int hs, DWORD rop,
          const QRgb* transparent = nullptr) {
    auto dst = FindDc(hdcDest);
    if (!dst)
        return FALSE;
    // The operation index is the third byte of the code: SRCCOPY, 0x00CC0020, gives 0xCC.
    uint8_t rop3 = uint8_t((rop >> 16) & 0xFF);
    bool usesSource = transparent || RopUsesSource(rop3);
    std::shared_ptr<DeviceContext> src;
    // The source handle is looked up only when the operation reads it, which lets PatBlt pass
    // null.
    if (usesSource) {
        src = FindDc(hdcSrc);
        if (!src)
            return FALSE;
    }
    // Tested after the handles, so a bad handle fails even when there is nothing to draw.
    if (w == 0 || h == 0 || (usesSource && (ws == 0 || hs == 0)))
        return TRUE;
    QImage* target = dst->Target();
    if (!target || target->isNull())
        return TRUE;
    Span dx = SpanOf(x, w), dy = SpanOf(y, h);
    QRect dstRect = QRect(dx.start, dy.start, dx.length, dy.length).translated(dst->Offset());
    // The clip is cut to the destination rectangle in the target's pixels; GenericBlit relies on
    // this for its ranges.
    QRegion clip = dst->Clip() & QRegion(dstRect);
    if (clip.isEmpty())
        return TRUE;

    Source source;
    if (usesSource && !PrepareSource(*src, target, xs, ys, ws, hs, source))
        return FALSE;
    // Mirroring depends on the signs differing: two negative widths cancel out, which is why
    // BitBlt, passing the same size for both sides, never flips.
    bool flipX = usesSource && (dx.reversed != source.reversedX);
    bool flipY = usesSource && (dy.reversed != source.reversedY);
    bool sameSize = usesSource && source.rect.size() == dstRect.size();
    bool convert = usesSource && source.mono != dst->IsMono();

    // The painter handles the plain copy alone; mirroring, monochrome conversion, a colour key and
    // other operations need the per-pixel loop.
    if (rop == SRCCOPY && !transparent && !flipX && !flipY && !convert) {
        QPainter p(target);
        p.setClipRegion(clip);
        // Source mode replaces the destination pixels, alpha included, instead of blending over
        // them.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        if (sameSize) {
            p.drawImage(dstRect.topLeft(), *source.image, source.rect);
        } else {
            // Smoothing applies to HALFTONE stretching; other modes take nearest pixels.
            p.setRenderHint(QPainter::SmoothPixmapTransform, dst->s.stretchMode == HALFTONE);
            p.drawImage(dstRect, *source.image, source.rect);
        }
    } else {
        Pattern pattern(*dst);
        GenericBlit(*dst, *target, dstRect, flipX, flipY, clip, usesSource ? &source : nullptr, rop3, pattern,
                    transparent);
    }
    // Reports the changed area once the pixels are written; the early returns above changed
    // nothing and skip it.
    dst->Touched(clip.boundingRect());
    return TRUE;
}

} // namespace

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
    return Blit(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                int wSrc, int hSrc, DWORD rop) {
    return Blit(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop);
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
    uint8_t rop3 = uint8_t((rop >> 16) & 0xFF);
    // There is no source DC here, so operations that need one are refused before Blit looks for
    // it.
    if (RopUsesSource(rop3))
        return FALSE;
    return Blit(hdc, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
}

BOOL AlphaBlend(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, BLENDFUNCTION ftn) {
    auto dst = FindDc(hdcDest);
    auto src = FindDc(hdcSrc);
    if (!dst || !src || ftn.BlendOp != AC_SRC_OVER || wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0)
        return FALSE;
    QImage* target = dst->Target();
    const QImage* image = src->Target();
    if (!image || image->isNull())
        return FALSE;
    QRect srcRect = QRect(xoriginSrc, yoriginSrc, wSrc, hSrc).translated(src->Offset());
    // The source rectangle must lie wholly inside the image; unlike Blit, which skips the pixels
    // outside, this fails.
    if (!image->rect().contains(srcRect))
        return FALSE;
    if (!target || target->isNull() || wDest == 0 || hDest == 0)
        return TRUE;
    // Working on a copy also makes blending within one bitmap possible.
    QImage piece = image->copy(srcRect);
    // If per-pixel alpha is not asked for, or the source has none, the alpha bytes are set to 255,
    // so that the constant alpha alone decides the blend.
    if (!(ftn.AlphaFormat & AC_SRC_ALPHA) || piece.format() == QImage::Format_RGB32) {
        piece = piece.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < piece.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(piece.scanLine(y));
            for (int x = 0; x < piece.width(); ++x)
                line[x] |= 0xFF000000u;
        }
    }
    DcPainter p(*dst);
    if (!p.Active())
        return TRUE;
    // The constant alpha scales the whole piece: 255 leaves it as it is, and 128 gives about 0.5.
    p->setOpacity(ftn.SourceConstantAlpha / 255.0);
    p->setRenderHint(QPainter::SmoothPixmapTransform, piece.size() != QSize(wDest, hDest));
    p->drawImage(QRect(xoriginDest, yoriginDest, wDest, hDest), piece);
    return TRUE;
}

BOOL TransparentBlt(HDC hdcDest, int xoriginDest, int yoriginDest, int wDest, int hDest, HDC hdcSrc,
                    int xoriginSrc, int yoriginSrc, int wSrc, int hSrc, UINT crTransparent) {
    // Negative sizes are refused here, so this call never mirrors although Blit could.
    if (wDest < 0 || hDest < 0 || wSrc < 0 || hSrc < 0)
        return FALSE;
    QRgb key = ToRgb(crTransparent);
    // The key makes Blit read the source and take the per-pixel loop even for equal sizes.
    return Blit(hdcDest, xoriginDest, yoriginDest, wDest, hDest, hdcSrc, xoriginSrc, yoriginSrc, wSrc, hSrc,
                SRCCOPY, &key);
}

namespace {

QRgb VertexColor(const TRIVERTEX& v) {
    // Vertex channels have 16 bits with the 8-bit value in the high byte: 0xFF00 gives 255.
    return qRgb(v.Red >> 8, v.Green >> 8, v.Blue >> 8);
}

QRgb Mix(QRgb a, QRgb b, double t) {
    // Rounds to nearest: from 0 to 255 at t = 0.5 gives 127.5, so 128.
    auto ch = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgb(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)));
}

} // namespace

BOOL GradientFill(HDC hdc, TRIVERTEX* pVertex, ULONG nVertex, void* pMesh, ULONG nMesh, ULONG ulMode) {
    auto dc = FindDc(hdc);
    if (!dc || !pVertex || !pMesh || ulMode > GRADIENT_FILL_TRIANGLE)
        return FALSE;
    DcPainter p(*dc);
    if (ulMode == GRADIENT_FILL_TRIANGLE) {
        const auto* tris = static_cast<const GRADIENT_TRIANGLE*>(pMesh);
        // All indices are checked before the first triangle is drawn, so a bad one fails the call
        // with nothing painted.
        for (ULONG i = 0; i < nMesh; ++i) {
            const GRADIENT_TRIANGLE& t = tris[i];
            if (t.Vertex1 >= nVertex || t.Vertex2 >= nVertex || t.Vertex3 >= nVertex)
                return FALSE;
        }
        if (!p.Active())
            return TRUE;
        for (ULONG i = 0; i < nMesh; ++i) {
            const TRIVERTEX &a = pVertex[tris[i].Vertex1], &b = pVertex[tris[i].Vertex2],
                            &c = pVertex[tris[i].Vertex3];
            int left = std::min({a.x, b.x, c.x}), right = std::max({a.x, b.x, c.x});
            int top = std::min({a.y, b.y, c.y}), bottom = std::max({a.y, b.y, c.y});
            // Empty bounding boxes are skipped, as are those above 2^26 pixels, since each
            // triangle needs a temporary image of that size.
            if (right <= left || bottom <= top || int64_t(right - left) * (bottom - top) > (int64_t(1) << 26))
                continue;
            // Twice the signed area. Its sign follows the winding, and dividing by it makes the
            // weights inside positive for either winding; zero means the corners are on one line.
            double area = double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y);
            if (area == 0)
                continue;
            QImage tile(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied);
            tile.fill(0);
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x) {
                    double px = x + 0.5, py = y + 0.5;
                    // Each weight is the share of one corner at the pixel's centre. For a (0,0), b
                    // (4,0), c (0,4) the area is 16, and pixel (0,0) gets wa = (12.25 - 0.25) / 16
                    // = 0.75 and 0.125 for each of the others.
                    double wa = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
                    double wb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
                    double wc = 1.0 - wa - wb;
                    // A negative weight means the centre is outside; the pixel stays transparent
                    // in the tile and the destination shows through.
                    if (wa < 0 || wb < 0 || wc < 0)
                        continue;
                    auto ch = [&](COLOR16 ca, COLOR16 cb, COLOR16 cc) {
                        // Dividing by 256 brings 16 bits down to 8. 0xFFFF would round to 256,
                        // hence the clamp.
                        return std::clamp(int(std::lround((ca * wa + cb * wb + cc * wc) / 256.0)), 0, 255);
                    };
                    tile.setPixel(x - left, y - top,
                                  qRgb(ch(a.Red, b.Red, c.Red), ch(a.Green, b.Green, c.Green),
                                       ch(a.Blue, b.Blue, c.Blue)));
                }
            p->drawImage(QPoint(left, top), tile);
        }
        return TRUE;
    }
    const auto* rects = static_cast<const GRADIENT_RECT*>(pMesh);
    // As with triangles, all indices are checked before anything is painted.
    for (ULONG i = 0; i < nMesh; ++i)
        if (rects[i].UpperLeft >= nVertex || rects[i].LowerRight >= nVertex)
            return FALSE;
    if (!p.Active())
        return TRUE;
    bool vertical = ulMode == GRADIENT_FILL_RECT_V;
    for (ULONG i = 0; i < nMesh; ++i) {
        const TRIVERTEX& a = pVertex[rects[i].UpperLeft];
        const TRIVERTEX& b = pVertex[rects[i].LowerRight];
        // The two vertices may be any opposite corners; right and bottom are not painted.
        int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
        int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
        if (right <= left || bottom <= top)
            continue;
        QRgb from = VertexColor(a), to = VertexColor(b);
        int steps = vertical ? bottom - top : right - left;
        // The ramp runs from vertex a to vertex b whichever way they lie, so each colour stays
        // with its own corner.
        int startAt = vertical ? a.y : a.x, endAt = vertical ? b.y : b.x;
        for (int k = 0; k < steps; ++k) {
            int at = (vertical ? top : left) + k;
            // From 0 to 4 the strips get t = 0, 0.25, 0.5 and 0.75, so the end colour itself is
            // not reached. With a at 4 and b at 0 the first strip gets (0 - 4) / (0 - 4) = 1, the
            // colour of b.
            double t = endAt == startAt ? 0.0 : double(at - startAt) / double(endAt - startAt);
            QColor c = QColor::fromRgb(dc->Color(FromRgb(Mix(from, to, std::clamp(t, 0.0, 1.0)))));
            if (vertical)
                p->fillRect(QRect(left, at, right - left, 1), c);
            else
                p->fillRect(QRect(at, top, 1, bottom - top), c);
        }
    }
    return TRUE;
}
