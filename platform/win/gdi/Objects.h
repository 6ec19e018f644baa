#pragma once
// The GDI objects behind the handles (internal; uses Qt).

#include <QImage>
#include <QRegion>
#include <memory>

#include "platform/win/gdi/Font.h"
#include "platform/win/gdi/ObjectTable.h"

namespace platform::gdi {

class FontEngine;

struct PenObject : Object {
    static constexpr ObjectKind Kind = ObjectKind::Pen;
    PenObject() : Object(Kind) {}
    UINT style = 0; // PS_* style, end cap and join bits
    int width = 0;  // 0 and 1: cosmetic one-pixel pen
    COLORREF color = 0;
    bool extended = false;
    bool dcPen = false; // DC_PEN: the DC's pen colour

    UINT Style() const { return style & 0x0000000F; }
};

struct BrushObject : Object {
    static constexpr ObjectKind Kind = ObjectKind::Brush;
    BrushObject() : Object(Kind) {}
    UINT style = 0; // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN
    COLORREF color = 0;
    int hatch = 0;
    QImage pattern; // BS_PATTERN: a copy of the bitmap
    bool monoPattern = false;
    int sysColor = -1; // system-colour brush: follows GetSysColor
    bool dcBrush = false;
};

struct FontObject : Object {
    static constexpr ObjectKind Kind = ObjectKind::Font;
    FontObject();
    ~FontObject() override;
    LOGFONTW logfont{};
    // Resolved on first use.
    FontEngine& Engine();

private:
    std::shared_ptr<FontEngine> m_engine;
};

struct BitmapObject : Object {
    static constexpr ObjectKind Kind = ObjectKind::Bitmap;
    BitmapObject() : Object(Kind) {}
    // Format_RGB32 (monochrome ones hold only black and white) or Format_ARGB32_Premultiplied.
    QImage image;
    bool mono = false;
    // The memory DC it is selected into (a bitmap lives in one DC at a time).
    DWORD dc = 0;
};

struct RegionObject : Object {
    static constexpr ObjectKind Kind = ObjectKind::Region;
    RegionObject() : Object(Kind) {}
    QRegion region;
};

struct PaletteObject : Object {
    static constexpr ObjectKind Kind = ObjectKind::Palette;
    PaletteObject() : Object(Kind) {}
};

struct IconObject : Object {
    static constexpr ObjectKind Kind = ObjectKind::Icon;
    IconObject() : Object(Kind) {}
    QImage image; // Format_ARGB32_Premultiplied
    bool isIcon = true;
    QPoint hotspot;
};

// Colours.
inline QRgb ToRgb(COLORREF c) {
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF FromRgb(QRgb c) {
    return RGB(qRed(c), qGreen(c), qBlue(c));
}
// The colour a monochrome bitmap takes for a drawing colour.
inline QRgb MonoOf(COLORREF c) {
    return GetRValue(c) + GetGValue(c) + GetBValue(c) >= 384 ? 0xFFFFFFFFu : 0xFF000000u;
}

// Objects made by the layer.
std::shared_ptr<BitmapObject> NewBitmap(int width, int height, bool mono);
std::shared_ptr<FontObject> StockFont(int index);
std::shared_ptr<Object> StockObject(int index);
std::shared_ptr<BitmapObject> DefaultBitmap();
// A brush handle, or a system colour given as COLOR_* + 1 in its place.
std::shared_ptr<BrushObject> ResolveBrush(HBRUSH hbr);

} // namespace platform::gdi
