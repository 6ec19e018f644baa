/*
 * Builds, copies, splits and draws icons and cursors, each held as one premultiplied ARGB picture
 * with a hot spot behind a handle. The creating functions bring their input into that form and end
 * in NewIcon, which registers the object; GetIconInfo goes the other way and derives a mask and a
 * colour bitmap from the picture. Drawing resolves size and background first, then paints the
 * picture through a DcPainter.
 */
#include "platform/win/gdi/Icon.h"

#include <QPainter>

#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/DeviceContext.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/sys/SystemMetrics.h"

using namespace platform::gdi;

namespace {

// The shared flag is stored as stock, which DestroyIcon checks before it removes a handle.
HICON NewIcon(QImage image, bool isIcon, QPoint hotspot, bool shared) {
    auto icon = std::make_shared<IconObject>();
    icon->image = std::move(image);
    icon->isIcon = isIcon;
    icon->hotspot = hotspot;
    icon->stock = shared;
    return Register<IconObject, HICON>(icon);
}

// Ignores the alpha byte: 0xFF000000 counts as clear, 0xFFFFFFFF as set.
bool IsSet(QRgb p) {
    return (p & 0xFFFFFF) != 0;
}

} // namespace

namespace platform::gdi {

HICON CreateIconFromImage(const QImage& image, bool isIcon, POINT hotspot, bool shared) {
    if (image.isNull())
        return nullptr;
    QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (argb.isNull())
        return nullptr;
    return NewIcon(std::move(argb), isIcon, QPoint(hotspot.x, hotspot.y), shared);
}

// The pointer borrows from the icon object and does not keep it alive: use it or copy the picture
// before the icon can be destroyed.
const QImage* IconImage(HICON hIcon, POINT* hotspot) {
    auto icon = Lookup<IconObject>(hIcon);
    if (!icon)
        return nullptr;
    if (hotspot)
        *hotspot = POINT{icon->hotspot.x(), icon->hotspot.y()};
    return &icon->image;
}

} // namespace platform::gdi

// The picture is built in a new image, so the caller keeps its bitmaps and still has to delete
// them.
HICON CreateIconIndirect(PICONINFO piconinfo) {
    if (!piconinfo)
        return nullptr;
    auto mask = Lookup<BitmapObject>(piconinfo->hbmMask);
    auto color = piconinfo->hbmColor ? Lookup<BitmapObject>(piconinfo->hbmColor) : nullptr;
    // A mask is required even beside a colour bitmap, and a stale colour handle fails instead of
    // being taken for a monochrome icon.
    if (!mask || (piconinfo->hbmColor && !color))
        return nullptr;
    QImage out;
    if (color) {
        const QImage& c = color->image;
        out = QImage(c.size(), QImage::Format_ARGB32_Premultiplied);
        if (c.format() == QImage::Format_ARGB32_Premultiplied) {
            // A 32-bit colour bitmap with alpha: icons store it unpremultiplied.
            QImage straight = c.copy();
            // Relabels the bytes without changing them, so that the conversion below does the
            // premultiplying: 0x80FF0000 is read as half transparent pure red and becomes
            // 0x80800000. The mask is not consulted on this path.
            straight.reinterpretAsFormat(QImage::Format_ARGB32);
            out = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        } else {
            for (int y = 0; y < c.height(); ++y) {
                const QRgb* src = reinterpret_cast<const QRgb*>(c.constScanLine(y));
                QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
                // The mask may be smaller than the colour bitmap; pixels outside it stay opaque.
                bool maskRow = y < mask->image.height();
                const QRgb* m =
                    maskRow ? reinterpret_cast<const QRgb*>(mask->image.constScanLine(y)) : nullptr;
                for (int x = 0; x < c.width(); ++x) {
                    bool transparent = m && x < mask->image.width() && IsSet(m[x]);
                    dst[x] = transparent ? 0u : (src[x] | 0xFF000000u);
                }
            }
        }
    } else {
        // A monochrome icon: the AND mask above the XOR mask.
        const QImage& m = mask->image;
        // A mask 64 rows high gives a 32-row icon, with AND row y paired with XOR row y + 32. A
        // height below 2 leaves no icon.
        int h = m.height() / 2;
        if (h <= 0)
            return nullptr;
        out = QImage(m.width(), h, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < h; ++y) {
            const QRgb* andRow = reinterpret_cast<const QRgb*>(m.constScanLine(y));
            const QRgb* xorRow = reinterpret_cast<const QRgb*>(m.constScanLine(y + h));
            QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < m.width(); ++x) {
                // AND set with XOR clear is transparent, AND clear with XOR set is white, both
                // clear is black.
                bool a = IsSet(andRow[x]), b = IsSet(xorRow[x]);
                // Inverting pixels (both set) have no counterpart here: they show black.
                dst[x] = a && !b ? 0u : (!a && b ? 0xFFFFFFFFu : 0xFF000000u);
            }
        }
    }
    // An icon ignores the hot spot passed in and takes its centre, (16, 16) for 32 x 32; only a
    // cursor keeps the given one.
    QPoint hotspot = piconinfo->fIcon ? QPoint(out.width() / 2, out.height() / 2)
                                      : QPoint(int(piconinfo->xHotspot), int(piconinfo->yHotspot));
    return NewIcon(std::move(out), piconinfo->fIcon != FALSE, hotspot, false);
}

// The copy is not shared even when its source is, so DestroyIcon does remove it.
HICON CopyIcon(HICON hIcon) {
    auto icon = Lookup<IconObject>(hIcon);
    if (!icon)
        return nullptr;
    return NewIcon(icon->image, icon->isIcon, icon->hotspot, false);
}

BOOL DestroyIcon(HICON hIcon) {
    auto icon = Lookup<IconObject>(hIcon);
    if (!icon)
        return FALSE;
    // A shared icon stays registered, yet the call still reports success.
    if (!icon->stock)
        ObjectTable::Instance().Remove(icon->handle);
    return TRUE;
}

BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo) {
    auto icon = Lookup<IconObject>(hIcon);
    if (!icon || !piconinfo)
        return FALSE;
    const QImage& image = icon->image;
    auto mask = NewBitmap(image.width(), image.height(), true);
    auto color = std::make_shared<BitmapObject>();
    color->image = image.copy();
    // Checked before either bitmap is registered, so a failure leaves no handle behind for the
    // caller to delete.
    if (!mask || color->image.isNull())
        return FALSE;
    // The mask knows only on and off: alpha 0 turns white, while alpha 1 already turns black.
    // Partial transparency survives in the colour bitmap alone.
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb* m = reinterpret_cast<QRgb*>(mask->image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            m[x] = qAlpha(src[x]) ? 0xFF000000u : 0xFFFFFFFFu;
    }
    piconinfo->fIcon = icon->isIcon ? TRUE : FALSE;
    piconinfo->xHotspot = DWORD(icon->hotspot.x());
    piconinfo->yHotspot = DWORD(icon->hotspot.y());
    piconinfo->hbmMask = Register<BitmapObject, HBITMAP>(mask);
    piconinfo->hbmColor = Register<BitmapObject, HBITMAP>(color);
    return TRUE;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
    auto dc = FindDc(hdc);
    auto icon = Lookup<IconObject>(hIcon);
    if (!dc || !icon)
        return FALSE;
    const QImage& image = icon->image;
    // Width and height are resolved separately, so one may be given and the other left at 0.
    if (cxWidth == 0)
        cxWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(icon->isIcon ? SM_CXICON : SM_CXCURSOR)
                                             : image.width();
    if (cyWidth == 0)
        cyWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(icon->isIcon ? SM_CYICON : SM_CYCURSOR)
                                             : image.height();
    if (cxWidth <= 0 || cyWidth <= 0)
        return FALSE;
    // Filled before the flags are tested, so a call with neither DI_MASK nor DI_IMAGE still paints
    // the background.
    if (hbrFlickerFreeDraw) {
        RECT r{xLeft, yTop, xLeft + cxWidth, yTop + cyWidth};
        FillRect(hdc, &r, hbrFlickerFreeDraw);
    }
    if (!(diFlags & DI_NORMAL))
        return TRUE;
    DcPainter p(*dc);
    if (!p.Active())
        return TRUE;
    QRect target(xLeft, yTop, cxWidth, cyWidth);
    // Shrinking smooths; growing keeps the pixels square, as GDI's stretching of icons does.
    p->setRenderHint(QPainter::SmoothPixmapTransform,
                     target.width() < image.width() || target.height() < image.height());
    // With both bits set the picture is blended over the destination by its alpha.
    if ((diFlags & DI_NORMAL) == DI_NORMAL) {
        p->drawImage(target, image);
        return TRUE;
    }
    // Works on a copy to leave the icon's own picture unchanged. DI_MASK alone paints black where
    // the icon shows and white elsewhere; DI_IMAGE alone makes each pixel opaque, so fully
    // transparent ones come out black.
    QImage part = image.copy();
    for (int y = 0; y < part.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            if (diFlags & DI_MASK)
                line[x] = qAlpha(line[x]) ? 0xFF000000u : 0xFFFFFFFFu;
            else
                line[x] |= 0xFF000000u;
        }
    }
    // Overwrites the destination instead of blending with it.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(target, part);
    return TRUE;
}
