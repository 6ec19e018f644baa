/*
 * The calls that work on GDI objects of any kind: select, delete, describe. Each finds the object
 * behind a handle in the ObjectTable and branches on its kind, which is what makes the static
 * casts valid. Selecting an object puts it in a slot of the DC's state and counts it in
 * selections; DeleteObject reads that count and refuses while it is above zero. A caller therefore
 * selects the previous object back before deleting its own.
 */
#include "platform/win/gdi/GdiObject.h"

#include <algorithm>
#include <cstring>

#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/DeviceContext.h"
#include "platform/win/gdi/Pen.h"
#include "platform/win/gdi/Region.h"
#include "platform/win/sys/SystemColors.h"

using namespace platform::gdi;

namespace {

// Puts the object in its slot and returns the handle of the one it replaces, for the caller to
// restore later. Selecting the object already there adds one and takes one away, leaving its count
// as it was.
template <typename T>
HGDIOBJ Swap(DeviceContext& dc, std::shared_ptr<T>& slot, const std::shared_ptr<Object>& object) {
    std::shared_ptr<T> old = slot;
    slot = std::static_pointer_cast<T>(object);
    slot->selections += 1;
    if (old)
        old->selections -= 1;
    return HandleOf<HGDIOBJ>(old.get());
}

HGDIOBJ SelectBitmap(DeviceContext& dc, const std::shared_ptr<Object>& object) {
    auto bitmap = std::static_pointer_cast<BitmapObject>(object);
    if (dc.type != DeviceContext::Type::Memory)
        return nullptr;
    // A bitmap that is not stock can be in one DC at a time, the one noted in its dc field; stock
    // bitmaps are exempt.
    if (!bitmap->stock && bitmap->dc != 0 && bitmap->dc != dc.handle)
        return nullptr;
    std::shared_ptr<BitmapObject> old = dc.s.bitmap;
    // Returns before any counting, since the bitmap is already selected here.
    if (old == bitmap)
        return HandleOf<HGDIOBJ>(old.get());
    dc.s.bitmap = bitmap;
    bitmap->selections += 1;
    if (!bitmap->stock)
        bitmap->dc = dc.handle;
    if (old) {
        old->selections -= 1;
        // Once no selection is left the owner is cleared, which lets another DC take the bitmap.
        if (old->selections <= 0)
            old->dc = 0;
    }
    return HandleOf<HGDIOBJ>(old.get());
}

// A null buffer asks for the size needed. Otherwise a buffer too small gets nothing and 0, unless
// partial is set: for a font, c = 28 copies the 28 bytes that come before the face name.
template <typename T> int CopyRecord(const T& record, int c, LPVOID pv, bool partial) {
    int size = int(sizeof(T));
    if (!pv)
        return size;
    if (c < size && !partial)
        return 0;
    int n = std::min(c, size);
    if (n <= 0)
        return 0;
    std::memcpy(pv, &record, size_t(n));
    return n;
}

} // namespace

HGDIOBJ GetStockObject(int i) {
    return HandleOf<HGDIOBJ>(StockObject(i).get());
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
    std::shared_ptr<DeviceContext> dc = FindDc(hdc);
    std::shared_ptr<Object> object = ObjectTable::Instance().Find(HandleValue(h));
    if (!dc || !object)
        return nullptr;
    switch (object->kind) {
    case ObjectKind::Pen:
        return Swap(*dc, dc->s.pen, object);
    case ObjectKind::Brush:
        return Swap(*dc, dc->s.brush, object);
    case ObjectKind::Font:
        return Swap(*dc, dc->s.font, object);
    case ObjectKind::Palette:
        return Swap(*dc, dc->s.palette, object);
    case ObjectKind::Bitmap:
        return SelectBitmap(*dc, object);
    case ObjectKind::Region: {
        // For a region the result is no earlier object but the kind of the clip region, cast to a
        // handle. It must not be selected back.
        int kind = SelectClipRgn(hdc, reinterpret_cast<HRGN>(h));
        return kind == ERROR ? HGDI_ERROR : reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(kind));
    }
    default:
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ ho) {
    std::shared_ptr<Object> object = ObjectTable::Instance().Find(HandleValue(ho));
    if (!object)
        return FALSE;
    // These kinds are not deleted through this call, which fails and leaves them in the table.
    switch (object->kind) {
    case ObjectKind::Dc:
    case ObjectKind::Icon:
    case ObjectKind::ImageList:
        return FALSE;
    default:
        break;
    }
    // Reports success but keeps the object, as stock objects are shared.
    if (object->stock)
        return TRUE;
    // Still selected in some DC, so the handle stays valid.
    if (object->selections > 0)
        return FALSE;
    ObjectTable::Instance().Remove(object->handle);
    return TRUE;
}

int GetObjectW(HGDIOBJ h, int c, LPVOID pv) {
    std::shared_ptr<Object> object = ObjectTable::Instance().Find(HandleValue(h));
    if (!object || c < 0)
        return 0;
    switch (object->kind) {
    case ObjectKind::Pen: {
        const auto& pen = static_cast<const PenObject&>(*object);
        if (pen.extended) {
            EXTLOGPEN r{};
            r.elpPenStyle = pen.style;
            r.elpWidth = DWORD(pen.width);
            r.elpBrushStyle = BS_SOLID;
            r.elpColor = pen.color;
            return CopyRecord(r, c, pv, false);
        }
        LOGPEN r{pen.style, POINT{pen.width, 0}, pen.color};
        return CopyRecord(r, c, pv, false);
    }
    case ObjectKind::Brush: {
        const auto& brush = static_cast<const BrushObject&>(*object);
        // A brush made from a system colour reports that colour as it is at the time of the call,
        // not one stored in the brush.
        LOGBRUSH r{brush.style, brush.sysColor >= 0 ? COLORREF(GetSysColor(brush.sysColor)) : brush.color,
                   brush.style == BS_HATCHED ? ULONG_PTR(brush.hatch) : 0};
        return CopyRecord(r, c, pv, false);
    }
    case ObjectKind::Font:
        return CopyRecord(static_cast<const FontObject&>(*object).logfont, c, pv, true);
    case ObjectKind::Bitmap: {
        const auto& bitmap = static_cast<const BitmapObject&>(*object);
        WORD bits = bitmap.mono ? 1 : 32;
        LONG w = bitmap.image.width();
        // Bytes per row, rounded up to whole 16-bit words: 17 mono pixels give (17 + 15) / 16 = 2
        // words, so 4 bytes; 3 pixels at 32 bits give 6 words, so 12.
        BITMAP r{0, w, bitmap.image.height(), LONG(((w * bits + 15) / 16) * 2), 1, bits, nullptr};
        return CopyRecord(r, c, pv, false);
    }
    case ObjectKind::Palette: {
        // A palette is described by its entry count alone, a WORD that is the same for every
        // palette.
        WORD entries = 20;
        return CopyRecord(entries, c, pv, false);
    }
    default:
        return 0;
    }
}

// An unknown handle and a kind with no case here, such as an icon, both give 0.
DWORD GetObjectType(HGDIOBJ h) {
    std::shared_ptr<Object> object = ObjectTable::Instance().Find(HandleValue(h));
    if (!object)
        return 0;
    switch (object->kind) {
    case ObjectKind::Pen:
        return static_cast<const PenObject&>(*object).extended ? OBJ_EXTPEN : OBJ_PEN;
    case ObjectKind::Brush:
        return OBJ_BRUSH;
    case ObjectKind::Font:
        return OBJ_FONT;
    case ObjectKind::Bitmap:
        return OBJ_BITMAP;
    case ObjectKind::Region:
        return OBJ_REGION;
    case ObjectKind::Palette:
        return OBJ_PAL;
    case ObjectKind::Dc:
        return static_cast<const DeviceContext&>(*object).type == DeviceContext::Type::Memory ? OBJ_MEMDC
                                                                                              : OBJ_DC;
    default:
        return 0;
    }
}

// Only reads the slots: the selection counts do not change. Both pen types name the same slot, so
// either returns the current pen, extended or not.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    std::shared_ptr<DeviceContext> dc = FindDc(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
        return HandleOf<HGDIOBJ>(dc->s.pen.get());
    case OBJ_BRUSH:
        return HandleOf<HGDIOBJ>(dc->s.brush.get());
    case OBJ_FONT:
        return HandleOf<HGDIOBJ>(dc->s.font.get());
    case OBJ_PAL:
        return HandleOf<HGDIOBJ>(dc->s.palette.get());
    case OBJ_BITMAP:
        return HandleOf<HGDIOBJ>(dc->s.bitmap.get());
    default:
        return nullptr;
    }
}
