/*
 * Builds the objects that the layer itself provides: stock pens, brushes, fonts and palette,
 * system-colour brushes, the default bitmap and blank bitmaps. The shared ones are made on first
 * request, marked as stock, registered in the ObjectTable and kept in function-local statics, so
 * repeated requests give the same handle. g_stockMutex guards those statics and is taken before
 * the table's own mutex. Blank bitmaps and the brushes ResolveBrush makes from colour numbers are
 * returned unregistered, with handle 0.
 */
#include "platform/win/gdi/Objects.h"

#include <array>
#include <mutex>

#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/FontEngine.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Pen.h"
#include "platform/win/sys/SystemColors.h"

namespace platform::gdi {

namespace {

// DC_PEN is the last valid index, so the array in StockObject has a slot for each value from 0 to
// DC_PEN.
constexpr int kStockCount = DC_PEN + 1;

std::shared_ptr<BrushObject> SolidStockBrush(COLORREF color) {
    auto b = std::make_shared<BrushObject>();
    b->style = BS_SOLID;
    b->color = color;
    return b;
}

std::shared_ptr<PenObject> StockPen(UINT style, COLORREF color) {
    auto p = std::make_shared<PenObject>();
    p->style = style;
    p->width = 1;
    p->color = color;
    return p;
}

std::shared_ptr<FontObject> MakeStockFont(const char16_t* face, LONG height, LONG weight,
                                          BYTE pitchAndFamily) {
    auto f = std::make_shared<FontObject>();
    f->logfont.lfHeight = height;
    f->logfont.lfWeight = weight;
    f->logfont.lfCharSet = DEFAULT_CHARSET;
    f->logfont.lfPitchAndFamily = pitchAndFamily;
    // Stops one short of LF_FACESIZE; logfont starts zeroed, so the name keeps its terminator
    // however long face is.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        f->logfont.lfFaceName[i] = face[i];
    return f;
}

std::shared_ptr<Object> MakeStock(int index) {
    switch (index) {
    case WHITE_BRUSH:
        return SolidStockBrush(RGB(255, 255, 255));
    case LTGRAY_BRUSH:
        return SolidStockBrush(RGB(192, 192, 192));
    case GRAY_BRUSH:
        return SolidStockBrush(RGB(128, 128, 128));
    case DKGRAY_BRUSH:
        return SolidStockBrush(RGB(64, 64, 64));
    case BLACK_BRUSH:
        return SolidStockBrush(RGB(0, 0, 0));
    case NULL_BRUSH: {
        auto b = std::make_shared<BrushObject>();
        b->style = BS_NULL;
        return b;
    }
    case WHITE_PEN:
        return StockPen(PS_SOLID, RGB(255, 255, 255));
    case BLACK_PEN:
        return StockPen(PS_SOLID, RGB(0, 0, 0));
    case NULL_PEN:
        return StockPen(PS_NULL, RGB(0, 0, 0));
    case OEM_FIXED_FONT:
        return MakeStockFont(u"Terminal", 12, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    case ANSI_FIXED_FONT:
        return MakeStockFont(u"Courier", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    case ANSI_VAR_FONT:
        return MakeStockFont(u"MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        return MakeStockFont(u"System", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    case SYSTEM_FIXED_FONT:
        return MakeStockFont(u"Fixedsys", 15, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    case DEFAULT_GUI_FONT:
        // By the LOGFONT convention a negative height is the character height and a positive one
        // the cell height, so the sign matters here.
        return MakeStockFont(u"MS Shell Dlg", -11, FW_NORMAL, DEFAULT_PITCH | FF_DONTCARE);
    case DEFAULT_PALETTE:
        return std::make_shared<PaletteObject>();
    case DC_BRUSH: {
        auto b = SolidStockBrush(RGB(255, 255, 255));
        // The flag is what tells this brush from WHITE_BRUSH, which has the same style and colour;
        // dcPen does the same for DC_PEN and BLACK_PEN.
        b->dcBrush = true;
        return b;
    }
    case DC_PEN: {
        auto p = StockPen(PS_SOLID, RGB(0, 0, 0));
        p->dcPen = true;
        return p;
    }
    default:
        return nullptr;
    }
}

std::mutex g_stockMutex;

// Stores the colour's index, not its value, so one brush per index is enough even when the system
// colours change. An index out of range gives null.
HBRUSH SysColorBrush(int index) {
    static std::array<std::shared_ptr<BrushObject>, platform::SYSTEM_COLOR_COUNT> brushes;
    if (index < 0 || index >= platform::SYSTEM_COLOR_COUNT)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_stockMutex);
    std::shared_ptr<BrushObject>& b = brushes[size_t(index)];
    if (!b) {
        b = std::make_shared<BrushObject>();
        b->style = BS_SOLID;
        b->sysColor = index;
        b->stock = true;
        ObjectTable::Instance().Add(b);
    }
    return HandleFromValue<HBRUSH>(b->handle);
}

// GetSysColorBrush asks the drawing code for its brushes.
[[maybe_unused]] const bool g_providerInstalled = (platform::SetSysColorBrushProvider(&SysColorBrush), true);

} // namespace

FontObject::FontObject() : Object(Kind) {}
FontObject::~FontObject() = default;

// The engine is fetched from logfont once and cached, so logfont must be filled in before the
// first call; later changes to it don't reach the engine.
FontEngine& FontObject::Engine() {
    if (!m_engine)
        m_engine = FontEngine::Shared(logfont);
    return *m_engine;
}

// The image starts opaque black. Null comes back when QImage can't make it, for example with a
// width or height of 0.
std::shared_ptr<BitmapObject> NewBitmap(int width, int height, bool mono) {
    auto b = std::make_shared<BitmapObject>();
    b->mono = mono;
    b->image = QImage(width, height, QImage::Format_RGB32);
    if (b->image.isNull())
        return nullptr;
    b->image.fill(0xFF000000u);
    return b;
}

std::shared_ptr<Object> StockObject(int index) {
    static std::array<std::shared_ptr<Object>, kStockCount> stock;
    if (index < 0 || index >= kStockCount)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_stockMutex);
    std::shared_ptr<Object>& o = stock[size_t(index)];
    if (!o) {
        o = MakeStock(index);
        if (!o)
            return nullptr;
        o->stock = true;
        // Add writes the handle into the object, so this must happen before the object is
        // returned. It gets a copy of the pointer; the static slot keeps its own.
        ObjectTable::Instance().Add(o);
    }
    return o;
}

std::shared_ptr<FontObject> StockFont(int index) {
    std::shared_ptr<Object> o = StockObject(index);
    // The kind check turns an index that names a pen, brush or palette into null instead of a bad
    // cast.
    return o && o->kind == ObjectKind::Font ? std::static_pointer_cast<FontObject>(o) : nullptr;
}

std::shared_ptr<BitmapObject> DefaultBitmap() {
    static std::shared_ptr<BitmapObject> bitmap;
    std::lock_guard<std::mutex> lock(g_stockMutex);
    if (!bitmap) {
        bitmap = std::make_shared<BitmapObject>();
        bitmap->mono = true;
        bitmap->image = QImage(1, 1, QImage::Format_RGB32);
        bitmap->image.fill(0xFF000000u);
        bitmap->stock = true;
        ObjectTable::Instance().Add(bitmap);
    }
    return bitmap;
}

std::shared_ptr<BrushObject> ResolveBrush(HBRUSH hbr) {
    DWORD value = HandleValue(hbr);
    // Table handles start at 0x00010000, so small values can't be real brushes. A value of 6 gives
    // a temporary brush with sysColor 5, made anew on each call.
    if (value >= 1 && value <= DWORD(platform::SYSTEM_COLOR_COUNT)) {
        auto b = std::make_shared<BrushObject>();
        b->style = BS_SOLID;
        b->sysColor = int(value) - 1;
        return b;
    }
    return Lookup<BrushObject>(hbr);
}

} // namespace platform::gdi
