/*
 * Paints lines, frames, background fills and pictures into a device context, mostly through a
 * QPainter that platform::gdi::PaintWithQt hands to a lambda. Straight lines and frame sides share
 * one routine, so their dashes and dots match. Icons and strip pictures both end in DrawPicture,
 * which scales first, then applies the colour effect, then lays the shadow under the picture.
 * Tiling and percentage blending go straight to GDI calls instead. The class holds no state, so
 * calls may come in any order.
 */
#include "platform/kits/drawmanager/CPPDrawManager.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/gdi/GdiQt.h"

namespace {

QColor Qc(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Blends each channel from a at t = 0 to b at t = 1, clamping t first. Adding 0.5 before the cast
// rounds to the nearest value: channels 0 and 255 at t = 0.5 give 127.5 + 0.5 = 128.
QColor Mix(COLORREF a, COLORREF b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto ch = [t](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5); };
    return QColor(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)),
                  ch(GetBValue(a), GetBValue(b)));
}

// Factors above 1 brighten until a channel saturates: 220 at 1.25 would be 275 and is stored as
// 255. The clamp has to come before the cast to BYTE, which would otherwise wrap.
COLORREF Scale(COLORREF c, double f) {
    auto ch = [f](int x) { return static_cast<BYTE>(std::clamp(static_cast<int>(x * f + 0.5), 0, 255)); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// One side of a frame, pixel by pixel, so dashes and dots land where the style says.
void Segment(QPainter& p, int x, int y, int len, bool horizontal, int thickness, const QColor& c, int style) {
    if (len <= 0 || thickness <= 0) {
        return;
    }
    // A double line is one solid bar here; the split into two lines is made by DrawRectangle
    // alone.
    if (style == CPPDrawManager::PEN_SOLID || style == CPPDrawManager::PEN_DOUBLE) {
        p.fillRect(horizontal ? QRect(x, y, len, thickness) : QRect(x, y, thickness, len), c);
        return;
    }
    // Dashes are 4 pixels on and 2 off, dots 1 on and 1 off, counted from the segment's start. A
    // dashed length of 10 paints offsets 0 to 3 and 6 to 9. Any remaining style number gets the
    // dot pattern.
    const int on = style == CPPDrawManager::PEN_DASH ? 4 : 1;
    const int period = style == CPPDrawManager::PEN_DASH ? 6 : 2;
    for (int i = 0; i < len; ++i) {
        if (i % period < on) {
            p.fillRect(horizontal ? QRect(x + i, y, 1, thickness) : QRect(x, y + i, thickness, 1), c);
        }
    }
}

// The dark sides are drawn last, so they win the top right and bottom left corners. The far sides
// are placed from top + height - n because QRect's bottom() is already one less than top + height:
// top 10, height 20 and n 2 put the lower bar on rows 28 and 29.
void Frame(QPainter& p, const QRect& r, const QColor& light, const QColor& dark, int style, int n) {
    Segment(p, r.left(), r.top(), r.width(), true, n, light, style);
    Segment(p, r.left(), r.top(), r.height(), false, n, light, style);
    Segment(p, r.left(), r.top() + r.height() - n, r.width(), true, n, dark, style);
    Segment(p, r.left() + r.width() - n, r.top(), r.height(), false, n, dark, style);
}

// The picture with the effect applied, straight (not premultiplied) alpha.
QImage WithEffect(QImage img, DWORD effect, COLORREF one) {
    // The image is a by-value copy and scanLine detaches shared pixels, so the caller's picture
    // stays as it was.
    img = img.convertToFormat(QImage::Format_ARGB32);
    // The mask keeps the low byte, so an effect with nothing but shadow flags (0x100, 0x200) needs
    // no pixel work.
    const DWORD kind = effect & CPPDrawManager::IMAGE_EFFECT_MASK;
    if (kind == 0) {
        return img;
    }
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb px = line[x];
            int r = qRed(px), g = qGreen(px), b = qBlue(px);
            const int a = qAlpha(px);
            // Monochrome replaces the colour and shuts out the other effects; alpha stays, so the
            // shape survives. The others combine in this order: 200 darkened is 150, then
            // lightened is 150 + 105 / 2 = 202.
            if (kind & CPPDrawManager::IMAGE_EFFECT_MONOCHROME) {
                r = GetRValue(one);
                g = GetGValue(one);
                b = GetBValue(one);
            } else {
                if (kind & CPPDrawManager::IMAGE_EFFECT_GRAYEN) {
                    // The weights add up to 100, so white stays 255 and a pixel that is already
                    // grey keeps its value.
                    const int grey = (r * 30 + g * 59 + b * 11) / 100;
                    r = g = b = grey;
                }
                if (kind & CPPDrawManager::IMAGE_EFFECT_DARKEN) {
                    r = r * 3 / 4;
                    g = g * 3 / 4;
                    b = b * 3 / 4;
                }
                if (kind & CPPDrawManager::IMAGE_EFFECT_LIGHTEN) {
                    r += (255 - r) / 2;
                    g += (255 - g) / 2;
                    b += (255 - b) / 2;
                }
            }
            line[x] = qRgba(r, g, b, a);
        }
    }
    return img;
}

// The picture's silhouette in the shadow colour; softened by a box blur over the depth.
QImage Shadow(const QImage& img, COLORREF colour, bool soft, int depthX, int depthY) {
    // The radius is half the depth, limited to 16, and 0 for a hard shadow or a negative depth. A
    // depth of 1 also halves to 0 and leaves the edge sharp.
    const int rx = soft ? std::clamp(depthX / 2, 0, 16) : 0;
    const int ry = soft ? std::clamp(depthY / 2, 0, 16) : 0;
    // The canvas grows by the radius on each side so the blur can spread past the picture. Callers
    // recover this margin from the size difference: a picture 32 wide with depth 8 gets rx 4 and a
    // shadow 40 wide.
    const int w = img.width() + 2 * rx;
    const int h = img.height() + 2 * ry;
    std::vector<int> alpha(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            alpha[static_cast<size_t>(y + ry) * w + x + rx] = qAlpha(line[x]);
        }
    }
    // One box pass along one axis; running it across and then down gives the two-dimensional blur
    // with far fewer reads per pixel. The sums go to a separate buffer, since writing in place
    // would feed blurred values into the next sums.
    auto blur = [&](int radius, bool horizontal) {
        if (radius == 0) {
            return;
        }
        std::vector<int> out(alpha.size(), 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int d = -radius; d <= radius; ++d) {
                    const int xx = horizontal ? x + d : x;
                    const int yy = horizontal ? y : y + d;
                    if (xx >= 0 && xx < w && yy >= 0 && yy < h) {
                        sum += alpha[static_cast<size_t>(yy) * w + xx];
                    }
                }
                // The divisor is the whole window even where part of it lies off the canvas, so
                // missing pixels count as transparent. With radius 2, three covered pixels of 255
                // give 765 / 5 = 153.
                out[static_cast<size_t>(y) * w + x] = sum / (2 * radius + 1);
            }
        }
        alpha.swap(out);
    };
    blur(rx, true);
    blur(ry, false);
    QImage s(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(s.scanLine(y));
        for (int x = 0; x < w; ++x) {
            line[x] = qRgba(GetRValue(colour), GetGValue(colour), GetBValue(colour),
                            alpha[static_cast<size_t>(y) * w + x]);
        }
    }
    return s;
}

// Scaling comes before the effect, so the effect works on the final pixels and the shadow is cut
// from the picture at its drawn size. The colour clr serves twice: as the monochrome colour and as
// the shadow's.
void DrawPicture(HDC hDC, int x, int y, int cx, int cy, QImage img, DWORD effect, BOOL bShadow, int offX,
                 int offY, int depthX, int depthY, COLORREF clr) {
    if (img.isNull()) {
        return;
    }
    // Each side falls back on its own: cx 32 with cy 0 turns a 16 by 16 picture into 32 by 16,
    // without keeping its proportions.
    if (cx <= 0) {
        cx = img.width();
    }
    if (cy <= 0) {
        cy = img.height();
    }
    if (img.width() != cx || img.height() != cy) {
        img = img.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    const QImage picture = WithEffect(img, effect, clr);
    // The shadow needs bShadow and a nonzero offset; IMAGE_EFFECT_SHADOW alone does not turn it
    // on. The gradient flag only chooses between a soft and a hard one.
    const bool shadow = bShadow && (offX != 0 || offY != 0);
    const bool soft = (effect & CPPDrawManager::IMAGE_EFFECT_GRADIENT_SHADOW) != 0;
    platform::gdi::PaintWithQt(hDC, [&](QPainter& p) {
        if (shadow) {
            const QImage s = Shadow(picture, clr, soft, depthX, depthY);
            // Half of the growth is the blur margin. Subtracting it puts the silhouette, not the
            // edge of the enlarged canvas, at the requested offset.
            const int rx = (s.width() - picture.width()) / 2;
            const int ry = (s.height() - picture.height()) / 2;
            // The lowered opacity must not reach the picture that is drawn on top.
            p.save();
            p.setOpacity(soft ? 0.8 : 0.6);
            p.drawImage(x + offX - rx, y + offY - ry, s);
            p.restore();
        }
        p.drawImage(x, y, picture);
    });
}

} // namespace

void CPPDrawManager::DrawLine(HDC hDC, int x1, int y1, int x2, int y2, COLORREF color, int nPenStyle,
                              int nPenWidth) const {
    if (nPenStyle == PEN_NULL || nPenWidth <= 0) {
        return;
    }
    // Horizontal and vertical lines are filled as exact pixels: from x 10 to x 20 they cover 10 to
    // 19, and two equal points have no length and paint nothing.
    platform::gdi::PaintWithQt(hDC, [&](QPainter& p) {
        const QColor c = Qc(color);
        if (y1 == y2) {
            const int left = std::min(x1, x2);
            // The thickness is centred on the line, with the odd pixel of an even width below it.
            // Width 4 at y 10 covers rows 9 to 12.
            Segment(p, left, y1 - (nPenWidth - 1) / 2, std::abs(x2 - x1), true, nPenWidth, c, nPenStyle);
        } else if (x1 == x2) {
            const int top = std::min(y1, y2);
            Segment(p, x1 - (nPenWidth - 1) / 2, top, std::abs(y2 - y1), false, nPenWidth, c, nPenStyle);
        } else {
            QPen pen(c, nPenWidth);
            // Slanted lines use Qt's own patterns, which are measured in pen widths, unlike the
            // fixed pixel pattern of Segment. A double style becomes solid here too.
            pen.setStyle(nPenStyle == PEN_DASH  ? Qt::DashLine
                         : nPenStyle == PEN_DOT ? Qt::DotLine
                                                : Qt::SolidLine);
            p.setPen(pen);
            p.drawLine(x1, y1, x2, y2);
        }
    });
}

void CPPDrawManager::DrawRectangle(HDC hDC, const RECT* lpRect, COLORREF crLight, COLORREF crDark, int nStyle,
                                   int nSize) const {
    if (lpRect == nullptr || nStyle == PEN_NULL || nSize <= 0) {
        return;
    }
    // Right and bottom lie outside a RECT, so plain differences are the width and height. An
    // inverted rectangle gives a negative size and is dropped below.
    const QRect r(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top);
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    platform::gdi::PaintWithQt(hDC, [&](QPainter& p) {
        if (nStyle == PEN_DOUBLE) {
            // Two one-pixel frames with a pixel between them.
            Frame(p, r, Qc(crLight), Qc(crDark), PEN_SOLID, 1);
            // nSize has no say in a double frame, which is 3 pixels deep: a line, a gap and a
            // line.
            Frame(p, r.adjusted(2, 2, -2, -2), Qc(crLight), Qc(crDark), PEN_SOLID, 1);
        } else {
            Frame(p, r, Qc(crLight), Qc(crDark), nStyle, nSize);
        }
    });
}

void CPPDrawManager::FillEffect(HDC hDC, int dwEffect, const RECT* lpRect, COLORREF clrBegin, COLORREF clrMid,
                                COLORREF clrEnd, BYTE granularity, BYTE) const {
    // A negative effect paints nothing, while an unknown positive one reaches the default case and
    // fills with clrBegin.
    if (lpRect == nullptr || dwEffect < 0) {
        return;
    }
    const QRect r(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top);
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    platform::gdi::PaintWithQt(hDC, [&](QPainter& p) {
        // Dividing by the size less one puts the last band at exactly 1, so both end colours
        // appear pure: with width 101, column 50 is at 0.5. The minimum of 1 prevents a division
        // by zero on a one-pixel side.
        const double w = std::max(1, r.width() - 1);
        const double h = std::max(1, r.height() - 1);
        // A colour per column (horizontal) or per row, from a function of the position in 0..1.
        auto bands = [&](bool horizontal, auto colourAt) {
            const int n = horizontal ? r.width() : r.height();
            for (int i = 0; i < n; ++i) {
                const double t = i / (horizontal ? w : h);
                const QColor c = colourAt(t);
                p.fillRect(horizontal ? QRect(r.left() + i, r.top(), 1, r.height())
                                      : QRect(r.left(), r.top() + i, r.width(), 1),
                           c);
            }
        };
        auto two = [&](double t) { return Mix(clrBegin, clrEnd, t); };
        // Peaks in the middle: t of 0 and 1 give clrBegin, 0.5 gives clrEnd, and 0.25 lies halfway
        // between them.
        auto centred = [&](double t) { return Mix(clrBegin, clrEnd, 1.0 - std::abs(2.0 * t - 1.0)); };
        // Each half is a full blend and both meet at clrMid: t = 0.25 is halfway to clrMid, t =
        // 0.75 halfway from there to clrEnd.
        auto three = [&](double t) {
            return t < 0.5 ? Mix(clrBegin, clrMid, 2 * t) : Mix(clrMid, clrEnd, 2 * t - 1);
        };
        // Shades and bumps take clrBegin alone and scale their tones from it, so clrMid and clrEnd
        // do not matter to them.
        auto shade = [&](double t) { return Mix(clrBegin, Scale(clrBegin, 0.55), t); };
        // Goes from a lit to a shaded tone, slowly at first and faster after the middle. Both
        // pieces meet at 0.3, and the second ends at 0.3 + 0.5 * 1.4 = 1.
        auto bump = [&](double t) {
            return Mix(Scale(clrBegin, 1.25), Scale(clrBegin, 0.7),
                       t < 0.5 ? t * 0.6 : 0.3 + (t - 0.5) * 1.4);
        };
        switch (dwEffect) {
        case EFFECT_SOLID:
            p.fillRect(r, Qc(clrBegin));
            break;
        case EFFECT_HGRADIENT:
            bands(true, two);
            break;
        case EFFECT_VGRADIENT:
            bands(false, two);
            break;
        case EFFECT_HCGRADIENT:
            bands(true, centred);
            break;
        case EFFECT_VCGRADIENT:
            bands(false, centred);
            break;
        case EFFECT_3HGRADIENT:
            bands(true, three);
            break;
        case EFFECT_3VGRADIENT:
            bands(false, three);
            break;
        case EFFECT_NOISE: {
            // A fixed sequence, so repaints look the same.
            QImage img(r.size(), QImage::Format_RGB32);
            uint32_t seed = 0x2545F491u;
            // A granularity of 0, the default, still gives noise of one step up or down.
            const int g = std::max<int>(1, granularity);
            for (int y = 0; y < img.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < img.width(); ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    // The top byte is used because the low bits of such a generator repeat after
                    // short runs. The remainder less g lies within -g to g: for g 10, a byte of 25
                    // becomes 25 % 21 - 10 = -6.
                    const int d = static_cast<int>((seed >> 24) % (2 * g + 1)) - g;
                    line[x] = qRgb(std::clamp(GetRValue(clrBegin) + d, 0, 255),
                                   std::clamp(GetGValue(clrBegin) + d, 0, 255),
                                   std::clamp(GetBValue(clrBegin) + d, 0, 255));
                }
            }
            p.drawImage(r.topLeft(), img);
            break;
        }
        case EFFECT_DIAGSHADE: {
            QLinearGradient grad(r.topLeft(), r.bottomRight());
            grad.setColorAt(0, Qc(clrBegin));
            grad.setColorAt(1, Qc(Scale(clrBegin, 0.55)));
            p.fillRect(r, grad);
            break;
        }
        case EFFECT_HSHADE:
            bands(true, shade);
            break;
        case EFFECT_VSHADE:
            bands(false, shade);
            break;
        case EFFECT_HBUMP:
            bands(true, bump);
            break;
        case EFFECT_VBUMP:
            bands(false, bump);
            break;
        case EFFECT_SOFTBUMP:
        case EFFECT_HARDBUMP: {
            p.fillRect(r, Qc(clrBegin));
            // Half the shorter side limits the soft rings so that opposite sides do not cross; a
            // side of one pixel gets none.
            const int edge = dwEffect == EFFECT_SOFTBUMP ? std::min({4, r.width() / 2, r.height() / 2}) : 1;
            for (int i = 0; i < edge; ++i) {
                // The strength falls inwards. With four rings t is 1, 0.75, 0.5 and 0.25, so the
                // outer ring mixes in 60 percent white and 40 percent black, the next one 45 and
                // 30.
                const double t = edge == 1 ? 1.0 : 1.0 - static_cast<double>(i) / edge;
                const QRect ring = r.adjusted(i, i, -i, -i);
                Frame(p, ring, Mix(clrBegin, RGB(255, 255, 255), 0.6 * t),
                      Mix(clrBegin, RGB(0, 0, 0), 0.4 * t), PEN_SOLID, 1);
            }
            break;
        }
        case EFFECT_METAL:
            bands(false, [&](double t) {
                // The step number modulo 4 gives distances of 1.5, 0.5, 0.5 and 1.5 from the
                // middle, so stripe alternates between 1 and about 0.67. The factor 1 - 0.5 * t
                // then darkens the stripes towards the bottom.
                const double stripe = 0.5 + 0.5 * std::abs(((static_cast<int>(t * 40)) % 4) - 1.5) / 1.5;
                return Mix(Scale(clrBegin, 0.8), Scale(clrBegin, 1.15), stripe * (1.0 - 0.5 * t));
            });
            break;
        default:
            p.fillRect(r, Qc(clrBegin));
            break;
        }
    });
}

void CPPDrawManager::DrawIcon(HDC hDC, int x, int y, int cx, int cy, HICON hIcon, DWORD dwEffect,
                              BOOL bShadow, int nOffsetX, int nOffsetY, int nDepthX, int nDepthY,
                              COLORREF clrShadow) const {
    const QImage* img = platform::gdi::IconImage(hIcon, nullptr);
    if (img == nullptr) {
        return;
    }
    DrawPicture(hDC, x, y, cx, cy, *img, dwEffect, bShadow, nOffsetX, nOffsetY, nDepthX, nDepthY, clrShadow);
}

void CPPDrawManager::DrawImageList(HDC hDC, int x, int y, int cx, int cy, HBITMAP hBitmap, int nIndex,
                                   int cxItem, int cyItem, BOOL bUseMask, COLORREF clrMask, DWORD dwEffect,
                                   BOOL bShadow, int nOffsetX, int nOffsetY, int nDepthX, int nDepthY,
                                   COLORREF clrShadow) const {
    const QImage* strip = platform::gdi::BitmapImage(hBitmap);
    if (strip == nullptr || cxItem <= 0 || cyItem <= 0 || nIndex < 0) {
        return;
    }
    // Only whole pictures count: a strip of 70 by 16 with 16 by 16 pictures has 4 columns, and
    // index 4 is refused.
    const int columns = strip->width() / cxItem;
    const int rows = strip->height() / cyItem;
    if (columns <= 0 || nIndex >= columns * rows) {
        return;
    }
    // With 4 columns, index 6 is column 2 of row 1. The copy has its own pixels, so the masking
    // below leaves the strip unchanged.
    QImage item = strip->copy((nIndex % columns) * cxItem, (nIndex / columns) * cyItem, cxItem, cyItem)
                      .convertToFormat(QImage::Format_ARGB32);
    if (bUseMask) {
        const QRgb key = qRgb(GetRValue(clrMask), GetGValue(clrMask), GetBValue(clrMask));
        for (int yy = 0; yy < item.height(); ++yy) {
            auto* line = reinterpret_cast<QRgb*>(item.scanLine(yy));
            for (int xx = 0; xx < item.width(); ++xx) {
                // Alpha is left out of the comparison, as a COLORREF has none. This has to happen
                // before DrawPicture scales: smoothing would mix the key colour into its
                // neighbours, and an exact match would miss them.
                if ((line[xx] & 0x00FFFFFFu) == (key & 0x00FFFFFFu)) {
                    line[xx] = 0;
                }
            }
        }
    }
    DrawPicture(hDC, x, y, cx, cy, item, dwEffect, bShadow, nOffsetX, nOffsetY, nDepthX, nDepthY, clrShadow);
}

void CPPDrawManager::GetSizeOfIcon(HICON hIcon, SIZE* pSize) const {
    if (pSize == nullptr) {
        return;
    }
    const QImage* img = platform::gdi::IconImage(hIcon, nullptr);
    *pSize = img != nullptr ? SIZE{img->width(), img->height()} : SIZE{0, 0};
}

void CPPDrawManager::GetSizeOfBitmap(HBITMAP hBitmap, SIZE* pSize) const {
    if (pSize == nullptr) {
        return;
    }
    const QImage* img = platform::gdi::BitmapImage(hBitmap);
    *pSize = img != nullptr ? SIZE{img->width(), img->height()} : SIZE{0, 0};
}

void CPPDrawManager::MultipleCopy(HDC hDestDC, int nDestX, int nDestY, DWORD dwDestWidth, DWORD dwDestHeight,
                                  HDC hSrcDC, int nSrcX, int nSrcY, DWORD dwSrcWidth,
                                  DWORD dwSrcHeight) const {
    // A zero step would keep the loops below from ever ending.
    if (dwSrcWidth == 0 || dwSrcHeight == 0) {
        return;
    }
    const int right = nDestX + static_cast<int>(dwDestWidth);
    const int bottom = nDestY + static_cast<int>(dwDestHeight);
    for (int y = nDestY; y < bottom; y += static_cast<int>(dwSrcHeight)) {
        for (int x = nDestX; x < right; x += static_cast<int>(dwSrcWidth)) {
            // The last column and row are cut to the target: 50 pixels filled from a source 20
            // wide take tiles of 20, 20 and 10.
            const int w = std::min(static_cast<int>(dwSrcWidth), right - x);
            const int h = std::min(static_cast<int>(dwSrcHeight), bottom - y);
            ::BitBlt(hDestDC, x, y, w, h, hSrcDC, nSrcX, nSrcY, SRCCOPY);
        }
    }
}

void CPPDrawManager::DrawShadow(HDC hDestDC, int nDestX, int nDestY, DWORD dwWidth, DWORD dwHeight,
                                HBITMAP hMask, BOOL bGradient, DWORD dwDepthX, DWORD dwDepthY) const {
    const int w = static_cast<int>(dwWidth);
    const int h = static_cast<int>(dwHeight);
    // A DWORD beyond the int range turns negative in the cast and is refused along with empty
    // sizes.
    if (hDestDC == nullptr || hMask == nullptr || w <= 0 || h <= 0) {
        return;
    }
    // The mask's darkness becomes the shadow's alpha.
    QImage mask(w, h, QImage::Format_ARGB32);
    // The memory DC serves only to read the mask. The previous bitmap is selected back before the
    // DC is deleted, so hMask does not stay selected.
    HDC maskDC = ::CreateCompatibleDC(hDestDC);
    HBITMAP old = ::SelectObject(maskDC, hMask);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(mask.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const COLORREF c = ::GetPixel(maskDC, x, y);
            // A plain average of the channels: grey 100 gives alpha 155, white 0 and black 255.
            const int grey = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
            line[x] = qRgba(0, 0, 0, 255 - grey);
        }
    }
    ::SelectObject(maskDC, old);
    ::DeleteDC(maskDC);
    const QImage s =
        bGradient ? Shadow(mask, RGB(0, 0, 0), true, static_cast<int>(dwDepthX), static_cast<int>(dwDepthY))
                  : mask;
    // Without the gradient s is the mask itself and both margins are 0.
    const int rx = (s.width() - w) / 2;
    const int ry = (s.height() - h) / 2;
    platform::gdi::PaintWithQt(hDestDC, [&](QPainter& p) { p.drawImage(nDestX - rx, nDestY - ry, s); });
}

void CPPDrawManager::AlphaBitBlt(HDC hDestDC, int nDestX, int nDestY, DWORD dwWidth, DWORD dwHeight,
                                 HDC hSrcDC, int nSrcX, int nSrcY, int nPercent) const {
    const int percent = std::clamp(nPercent, 0, 100);
    if (percent == 0 || dwWidth == 0 || dwHeight == 0) {
        return;
    }
    const int w = static_cast<int>(dwWidth);
    const int h = static_cast<int>(dwHeight);
    if (percent == 100) {
        ::BitBlt(hDestDC, nDestX, nDestY, w, h, hSrcDC, nSrcX, nSrcY, SRCCOPY);
        return;
    }
    // Percent becomes an alpha of 0 to 255, rounded down: 50 gives 127. The final 0 means that the
    // source's own alpha is not used, only this constant.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, static_cast<BYTE>(percent * 255 / 100), 0};
    ::AlphaBlend(hDestDC, nDestX, nDestY, w, h, hSrcDC, nSrcX, nSrcY, w, h, bf);
}
