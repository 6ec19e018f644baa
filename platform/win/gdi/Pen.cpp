/*
 * Checks pen requests against the supported styles and registers a PenObject for each one
 * accepted; a refused request gives a null handle. The DC pen colour is kept apart from these
 * objects, in the state of the device context.
 */
#include "platform/win/gdi/Pen.h"

#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/DeviceContext.h"

using namespace platform::gdi;

HPEN CreatePen(int iStyle, int cWidth, COLORREF color) {
    if (iStyle < int(PS_SOLID) || iStyle > int(PS_INSIDEFRAME))
        return nullptr;
    auto pen = std::make_shared<PenObject>();
    pen->width = cWidth < 0 ? 0 : cWidth;
    UINT style = UINT(iStyle);
    // Styled lines are one pixel wide; a wider styled pen draws solid, as in GDI.
    if (pen->width > 1 && style >= PS_DASH && style <= PS_DASHDOTDOT)
        style = PS_SOLID;
    pen->style = style;
    pen->color = color & 0x00FFFFFF;
    return Register<PenObject, HPEN>(pen);
}

HPEN CreatePenIndirect(const LOGPEN* plpen) {
    if (!plpen)
        return nullptr;
    // Only the x part of the width counts, as in Win32.
    return CreatePen(int(plpen->lopnStyle), plpen->lopnWidth.x, plpen->lopnColor);
}

HPEN ExtCreatePen(DWORD iPenStyle, DWORD cWidth, const LOGBRUSH* plbrush, DWORD cStyle, const DWORD* pstyle) {
    if (!plbrush || cStyle != 0 || pstyle)
        return nullptr;
    UINT style = iPenStyle & PS_STYLE_MASK;
    if (style == PS_USERSTYLE || style > PS_ALTERNATE)
        return nullptr;
    bool geometric = (iPenStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
    // A cosmetic pen must be exactly one pixel wide and can't be PS_INSIDEFRAME; PS_ALTERNATE, in
    // turn, is refused for geometric pens below.
    if (!geometric && (cWidth != 1 || style == PS_INSIDEFRAME))
        return nullptr;
    if (geometric && style == PS_ALTERNATE)
        return nullptr;
    if (plbrush->lbStyle == BS_NULL)
        style = PS_NULL;
    else if (plbrush->lbStyle != BS_SOLID)
        return nullptr;
    auto pen = std::make_shared<PenObject>();
    // Puts the style, which a BS_NULL brush may have changed, back beside the type, end cap and
    // join bits: 0x00010200 with such a brush becomes 0x00010205.
    pen->style = (iPenStyle & ~PS_STYLE_MASK) | style;
    pen->width = cWidth > 0x7FFF ? 0x7FFF : int(cWidth);
    pen->color = plbrush->lbColor & 0x00FFFFFF;
    pen->extended = true;
    return Register<PenObject, HPEN>(pen);
}

COLORREF SetDCPenColor(HDC hdc, COLORREF color) {
    auto dc = FindDc(hdc);
    // This error value can't be confused with a colour set here, whose top byte is cleared.
    if (!dc)
        return 0xFFFFFFFF;
    COLORREF old = dc->s.dcPenColor;
    dc->s.dcPenColor = color & 0x00FFFFFF;
    return old;
}

COLORREF GetDCPenColor(HDC hdc) {
    auto dc = FindDc(hdc);
    return dc ? dc->s.dcPenColor : 0xFFFFFFFF;
}
