/*
 * Builds brush objects and keeps the brush state of a device context. A creation call fills a
 * BrushObject and registers it, and the caller gets the handle; unusable input gives null. The DC
 * brush colour and the brush origin sit in the DC's own state, so setting them makes no new brush.
 */
#include "platform/win/gdi/Brush.h"

#include "platform/win/gdi/DeviceContext.h"

using namespace platform::gdi;

HBRUSH CreateSolidBrush(COLORREF color) {
    auto brush = std::make_shared<BrushObject>();
    brush->style = BS_SOLID;
    brush->color = color & 0x00FFFFFF;
    return Register<BrushObject, HBRUSH>(brush);
}

HBRUSH CreateHatchBrush(int iHatch, COLORREF color) {
    if (iHatch < HS_HORIZONTAL || iHatch > HS_DIAGCROSS)
        return nullptr;
    auto brush = std::make_shared<BrushObject>();
    brush->style = BS_HATCHED;
    brush->hatch = iHatch;
    brush->color = color & 0x00FFFFFF;
    return Register<BrushObject, HBRUSH>(brush);
}

HBRUSH CreatePatternBrush(HBITMAP hbm) {
    auto bitmap = Lookup<BitmapObject>(hbm);
    if (!bitmap || bitmap->image.isNull())
        return nullptr;
    auto brush = std::make_shared<BrushObject>();
    brush->style = BS_PATTERN;
    // QImage shares pixels between its copies, so a deep copy is taken: drawing into the bitmap
    // later leaves the brush as it was.
    brush->pattern = bitmap->image.copy();
    brush->monoPattern = bitmap->mono;
    return Register<BrushObject, HBRUSH>(brush);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* plbrush) {
    if (!plbrush)
        return nullptr;
    switch (plbrush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(plbrush->lbColor);
    case BS_HATCHED:
        return CreateHatchBrush(int(plbrush->lbHatch), plbrush->lbColor);
    case BS_PATTERN:
    case BS_PATTERN8X8:
        // lbHatch has two meanings: a hatch index for BS_HATCHED, and here the value of a bitmap
        // handle.
        return CreatePatternBrush(HandleFromValue<HBITMAP>(DWORD(plbrush->lbHatch)));
    case BS_NULL: {
        auto brush = std::make_shared<BrushObject>();
        brush->style = BS_NULL;
        return Register<BrushObject, HBRUSH>(brush);
    }
    default:
        return nullptr;
    }
}

COLORREF SetDCBrushColor(HDC hdc, COLORREF color) {
    auto dc = FindDc(hdc);
    if (!dc)
        return 0xFFFFFFFF;
    // The setter clears the top byte, so the failure value 0xFFFFFFFF can't be confused with a
    // colour stored here.
    COLORREF old = dc->s.dcBrushColor;
    dc->s.dcBrushColor = color & 0x00FFFFFF;
    return old;
}

COLORREF GetDCBrushColor(HDC hdc) {
    auto dc = FindDc(hdc);
    return dc ? dc->s.dcBrushColor : 0xFFFFFFFF;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT lppt) {
    auto dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    // The old origin is read out before it is overwritten; null means the caller doesn't want it.
    if (lppt)
        *lppt = POINT{dc->s.brushOrg.x(), dc->s.brushOrg.y()};
    dc->s.brushOrg = QPoint(x, y);
    return TRUE;
}

BOOL GetBrushOrgEx(HDC hdc, LPPOINT lppt) {
    auto dc = FindDc(hdc);
    if (!dc || !lppt)
        return FALSE;
    *lppt = POINT{dc->s.brushOrg.x(), dc->s.brushOrg.y()};
    return TRUE;
}
