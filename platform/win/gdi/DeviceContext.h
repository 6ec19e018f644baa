#pragma once
// The state behind an HDC (internal; uses Qt) and the painter that draws through it.

#include <QPainter>
#include <QRegion>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Objects.h"
#include "platform/win/gdi/Region.h"

namespace platform::gdi {

struct DcState {
    std::shared_ptr<PenObject> pen;
    std::shared_ptr<BrushObject> brush;
    std::shared_ptr<FontObject> font;
    std::shared_ptr<BitmapObject> bitmap;
    std::shared_ptr<PaletteObject> palette;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = 0;
    int charExtra = 0;
    int justifyExtra = 0;
    int justifyCount = 0;
    int justifyError = 0;
    QPoint pos;
    QPoint viewportOrg;
    QPoint windowOrg;
    QPoint brushOrg;
    // The DC's own clip region in device units; none when drawing is not clipped by the DC.
    std::optional<QRegion> clip;
};

class DeviceContext : public Object {
public:
    static constexpr ObjectKind Kind = ObjectKind::Dc;
    enum class Type { Memory, Surface, Display };

    explicit DeviceContext(Type type);
    ~DeviceContext() override;

    Type type;
    DcState s;
    std::vector<DcState> saved;

    // Surface DCs: the image (one of the caller's, or the window's surface looked up at each use),
    // where device (0, 0) lies on it, and the visible part in device units.
    std::shared_ptr<QImage> surface;
    bool windowSurface = false;
    QPoint origin;
    QRegion visible;
    DWORD window = 0;

    // The pixels drawn on; null for a display DC.
    QImage* Target();
    bool IsMono() const { return type == Type::Memory && s.bitmap && s.bitmap->mono; }
    // Logical units to target pixels.
    QPoint Offset() const { return origin + s.viewportOrg - s.windowOrg; }
    // Logical units to device units.
    QPoint DeviceOffset() const { return s.viewportOrg - s.windowOrg; }
    // Everything the device has, in device units (the bitmap, the visible part of a window).
    QRegion DeviceExtent();
    // Where drawing may go, in target pixels.
    QRegion Clip();
    // The same as one rectangle when it is one (none when it is not): most paints have no clip
    // region, and a region costs memory for each of them.
    std::optional<QRect> ClipRect();

    // Tells the window system which pixels of a window surface changed (target pixels).
    void Touched(const QRect& rect);

    // Selecting and keeping count of the DC states holding an object.
    void Hold(const DcState& state);
    void Release(const DcState& state);

    QRgb Color(COLORREF c) const { return IsMono() ? MonoOf(c) : ToRgb(c); }
    COLORREF PenColor() const;
    COLORREF BrushColor(const BrushObject& brush) const;
    // The brush as Qt fills with it (solid, hatch over the background colour, pattern), aligned to
    // the brush origin. False for the null brush.
    bool MakeBrush(const BrushObject& brush, QBrush& out, bool opaqueHatch) const;
    FontEngine& Font();
};

// A QPainter on the DC's target, clipped, translated so that it draws in logical units. Not active
// when nothing can be drawn.
class DcPainter {
public:
    explicit DcPainter(DeviceContext& dc, bool translate = true);
    ~DcPainter();
    bool Active() const { return m_active; }
    QPainter& operator*() { return m_painter; }
    QPainter* operator->() { return &m_painter; }
    // Composition mode for a mix mode (R2_*); false when nothing is to be drawn (R2_NOP).
    bool SetMix(int rop2, QRgb& color);

private:
    DeviceContext& m_dc;
    QPainter m_painter;
    QRect m_touched;
    bool m_active = false;
};

std::shared_ptr<DeviceContext> FindDc(HDC hdc);

} // namespace platform::gdi
