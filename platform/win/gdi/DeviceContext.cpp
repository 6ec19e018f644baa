/*
 * Keeps the state behind an HDC, works out which pixels it may reach and opens a QPainter limited
 * to them. Target picks the image by DC type, and Clip and ClipRect cut it down to the device
 * extent and the DC's own clip region. DcPainter takes both, sets up clipping and translation, and
 * on destruction passes the reachable area to Touched. Hold and Release count how many DC states
 * refer to each pen, brush, font, palette and bitmap, so a DcState that is added or dropped needs
 * the matching call.
 */
#include "platform/win/gdi/DeviceContext.h"

#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/FontEngine.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/sys/SystemColors.h"
#include "platform/win/sys/SystemMetrics.h"
#include "platform/win/window/WindowSurface.h"

namespace platform::gdi {

namespace {

template <typename T> std::shared_ptr<T> Stock(int index) {
    return std::static_pointer_cast<T>(StockObject(index));
}

void Adjust(Object* o, int delta) {
    if (o)
        o->selections += delta;
}

// An 8 x 8 hatch, set bits drawn in the brush colour.
bool HatchBit(int hatch, int x, int y) {
    switch (hatch) {
    case HS_HORIZONTAL:
        return y == 7;
    case HS_VERTICAL:
        return x == 7;
    case HS_FDIAGONAL:
        return x == y;
    case HS_BDIAGONAL:
        return x == 7 - y;
    case HS_CROSS:
        return x == 7 || y == 7;
    case HS_DIAGCROSS:
        return x == y || x == 7 - y;
    default:
        return false;
    }
}

} // namespace

DeviceContext::DeviceContext(Type t) : Object(Kind), type(t) {
    s.pen = Stock<PenObject>(BLACK_PEN);
    s.brush = Stock<BrushObject>(WHITE_BRUSH);
    s.font = Stock<FontObject>(SYSTEM_FONT);
    s.palette = Stock<PaletteObject>(DEFAULT_PALETTE);
    if (type == Type::Memory)
        s.bitmap = DefaultBitmap();
    Hold(s);
}

DeviceContext::~DeviceContext() {
    Release(s);
    // Saved states hold their objects too, so each must have gone through Hold when it was pushed,
    // or the counts end up too low.
    for (const DcState& st : saved)
        Release(st);
}

void DeviceContext::Hold(const DcState& st) {
    Adjust(st.pen.get(), 1);
    Adjust(st.brush.get(), 1);
    Adjust(st.font.get(), 1);
    Adjust(st.palette.get(), 1);
    if (st.bitmap) {
        st.bitmap->selections += 1;
        if (!st.bitmap->stock)
            st.bitmap->dc = handle;
    }
}

void DeviceContext::Release(const DcState& st) {
    Adjust(st.pen.get(), -1);
    Adjust(st.brush.get(), -1);
    Adjust(st.font.get(), -1);
    Adjust(st.palette.get(), -1);
    if (st.bitmap) {
        st.bitmap->selections -= 1;
        // A bitmap that sits in both the current and a saved state has a count of at least 2, so
        // releasing one of them keeps its link to the DC.
        if (st.bitmap->selections <= 0)
            st.bitmap->dc = 0;
    }
}

namespace {

// Drawing reads and writes 32-bit pixels in place.
QImage* Drawable(QImage* image) {
    if (!image || image->isNull())
        return nullptr;
    // Other formats give null and so nothing is drawn: SetPixel and GetPixel index scan lines as
    // QRgb, which needs four bytes per pixel.
    QImage::Format f = image->format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32_Premultiplied ? image : nullptr;
}

} // namespace

QImage* DeviceContext::Target() {
    switch (type) {
    case Type::Memory:
        return s.bitmap ? Drawable(&s.bitmap->image) : nullptr;
    case Type::Surface:
        return Drawable(windowSurface ? WindowSurfaceImage(HandleFromValue<HWND>(window)) : surface.get());
    case Type::Display:
        return nullptr;
    }
    return nullptr;
}

void DeviceContext::Touched(const QRect& rect) {
    if (!windowSurface || rect.isEmpty())
        return;
    // RECT excludes its right and bottom edges, while QRect::right() is the last column inside. A
    // rect at left 10 with width 5 gives right 15, not 14.
    RECT r{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
    WindowSurfaceChanged(HandleFromValue<HWND>(window), &r);
}

QRegion DeviceContext::DeviceExtent() {
    switch (type) {
    case Type::Memory:
        return s.bitmap ? QRegion(s.bitmap->image.rect()) : QRegion();
    case Type::Surface:
        return visible;
    case Type::Display:
        return QRegion(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    }
    return QRegion();
}

QRegion DeviceContext::Clip() {
    QImage* target = Target();
    if (!target || target->isNull())
        return QRegion();
    // The clip is in device units, so it is applied before the shift to target pixels. With origin
    // (10, 20), a 10 x 10 clip at (5, 5) ends up at (15, 25). The last intersection keeps the
    // result inside the image, which direct scan line access relies on.
    QRegion r = DeviceExtent();
    if (s.clip)
        r &= *s.clip;
    r.translate(origin);
    return r & QRegion(target->rect());
}

// An empty rectangle means nothing can be drawn; no value means the area is not one rectangle and
// the caller has to use Clip.
std::optional<QRect> DeviceContext::ClipRect() {
    QImage* target = Target();
    if (!target || target->isNull())
        return QRect();
    QRect r;
    switch (type) {
    case Type::Memory:
        r = s.bitmap->image.rect();
        break;
    case Type::Surface:
        if (visible.rectCount() > 1)
            return std::nullopt;
        r = visible.boundingRect();
        break;
    case Type::Display:
        return QRect();
    }
    if (s.clip) {
        if (s.clip->rectCount() > 1)
            return std::nullopt;
        r &= s.clip->boundingRect();
    }
    return r.translated(origin) & target->rect();
}

COLORREF DeviceContext::PenColor() const {
    if (!s.pen)
        return 0;
    return s.pen->dcPen ? s.dcPenColor : s.pen->color;
}

COLORREF DeviceContext::BrushColor(const BrushObject& brush) const {
    if (brush.sysColor >= 0)
        return GetSysColor(brush.sysColor);
    if (brush.dcBrush)
        return s.dcBrushColor;
    return brush.color;
}

bool DeviceContext::MakeBrush(const BrushObject& brush, QBrush& out, bool opaqueHatch) const {
    switch (brush.style) {
    case BS_SOLID:
        out = QBrush(QColor::fromRgb(Color(BrushColor(brush))));
        return true;
    case BS_HATCHED: {
        QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
        // Without opaqueHatch the gaps are 0, fully transparent in the premultiplied tile, so the
        // pixels below show through.
        QRgb fg = Color(brush.color), bg = opaqueHatch ? Color(s.bkColor) : 0u;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                tile.setPixel(x, y, HatchBit(brush.hatch, x, y) ? fg : bg);
        out = QBrush(tile);
        return true;
    }
    case BS_PATTERN: {
        if (brush.pattern.isNull())
            return false;
        if (!brush.monoPattern) {
            out = QBrush(brush.pattern);
            return true;
        }
        // A mono pattern takes the DC's colours at the time of use: 0xFF000000 becomes the text
        // colour, 0xFFFFFFFF the background colour. The copy keeps the brush's own pattern
        // unchanged for the next DC.
        QImage tile = brush.pattern.copy();
        QRgb fg = Color(s.textColor), bg = Color(s.bkColor);
        for (int y = 0; y < tile.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
            for (int x = 0; x < tile.width(); ++x)
                line[x] = (line[x] & 0xFFFFFF) ? bg : fg;
        }
        out = QBrush(tile);
        return true;
    }
    default:
        return false;
    }
}

FontEngine& DeviceContext::Font() {
    if (!s.font)
        s.font = Stock<FontObject>(SYSTEM_FONT);
    return s.font->Engine();
}

DcPainter::DcPainter(DeviceContext& dc, bool translate) : m_dc(dc) {
    QImage* target = dc.Target();
    if (!target || target->isNull())
        return;
    // m_touched is the whole reachable area, not what is then painted, so a window may be told of
    // more than actually changed.
    const std::optional<QRect> rect = dc.ClipRect();
    QRegion clip;
    if (rect)
        m_touched = *rect;
    else {
        clip = dc.Clip();
        m_touched = clip.boundingRect();
    }
    if (m_touched.isEmpty())
        return;
    if (!m_painter.begin(target))
        return;
    // A clip of the whole target is none: the painter stops at the image's edges.
    if (!rect)
        m_painter.setClipRegion(clip);
    else if (*rect != target->rect())
        m_painter.setClipRect(*rect);
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    if (translate) {
        m_painter.translate(dc.Offset());
        // Qt moves the brush origin along with the translation, so the DC's offset is taken off
        // first. With a viewport origin of 10 and brushOrg 3 it is set to -7 and lands on device x
        // 3 again.
        QPoint brushOrigin = dc.s.brushOrg - dc.DeviceOffset();
        m_painter.setBrushOrigin(brushOrigin);
    }
    m_active = true;
}

DcPainter::~DcPainter() {
    // Painting ends before the window system is told of the change. m_dc is a reference, so the DC
    // must outlive the painter.
    if (m_painter.isActive())
        m_painter.end();
    if (m_active)
        m_dc.Touched(m_touched);
}

// Black and white are done by replacing color and painting normally, so callers must paint with
// the value handed back. The others combine bits: R2_XORPEN with white turns 0x123456 into
// 0xEDCBA9, and a second pass restores it. An unknown mode paints like R2_COPYPEN.
bool DcPainter::SetMix(int rop2, QRgb& color) {
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    switch (rop2) {
    case R2_BLACK:
        color = 0xFF000000u;
        break;
    case R2_WHITE:
        color = 0xFFFFFFFFu;
        break;
    case R2_NOP:
        return false;
    case R2_COPYPEN:
        break;
    case R2_NOTCOPYPEN:
        mode = QPainter::RasterOp_NotSource;
        break;
    case R2_NOT:
        mode = QPainter::RasterOp_NotDestination;
        break;
    case R2_XORPEN:
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    case R2_NOTXORPEN:
        mode = QPainter::RasterOp_NotSourceXorDestination;
        break;
    case R2_MASKPEN:
        mode = QPainter::RasterOp_SourceAndDestination;
        break;
    case R2_NOTMASKPEN:
        mode = QPainter::RasterOp_NotSourceOrNotDestination;
        break;
    case R2_MERGEPEN:
        mode = QPainter::RasterOp_SourceOrDestination;
        break;
    case R2_NOTMERGEPEN:
        mode = QPainter::RasterOp_NotSourceAndNotDestination;
        break;
    case R2_MASKNOTPEN:
        mode = QPainter::RasterOp_NotSourceAndDestination;
        break;
    case R2_MASKPENNOT:
        mode = QPainter::RasterOp_SourceAndNotDestination;
        break;
    case R2_MERGENOTPEN:
        mode = QPainter::RasterOp_NotSourceOrDestination;
        break;
    case R2_MERGEPENNOT:
        mode = QPainter::RasterOp_SourceOrNotDestination;
        break;
    default:
        break;
    }
    m_painter.setCompositionMode(mode);
    return true;
}

std::shared_ptr<DeviceContext> FindDc(HDC hdc) {
    return Lookup<DeviceContext>(hdc);
}

} // namespace platform::gdi
