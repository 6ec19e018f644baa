#include "pelmarlib/controls/CDrawer.h"

#include "pelmarlib/controls/ColorFunctions.h"

namespace {

constexpr DWORD kKindMask = static_cast<DWORD>(clrMask);
constexpr DWORD kModifierMask = static_cast<DWORD>(clrmMask);
constexpr DWORD kGrayedBit = 0x2; // set for both the greyed and the error modifier

bool Has(DWORD nID, LONG nBit) {
    return (nID & static_cast<DWORD>(nBit)) != 0;
}

COLORREF Sys(int nIndex) {
    return ::GetSysColor(nIndex);
}

// The tints of the read-only, error and required modifiers, where a kind has them.
COLORREF Tinted(COLORREF c, DWORD nModifier, double fError) {
    switch (nModifier) {
    case clrmReadonly:
        return ColorMix(c, RGB(0, 0, 255), 0.1);
    case clrmError:
        return ColorMix(c, RGB(255, 0, 0), fError);
    case clrmRequired:
        return ColorMix(c, RGB(255, 190, 0), 0.1);
    default:
        return c;
    }
}

} // namespace

COLORREF CDrawer::GetColor(DWORD nID) {
    const DWORD nModifier = nID & kModifierMask;
    const bool bGrayed = (nID & kGrayedBit) != 0;
    switch (static_cast<LONG>(nID & kKindMask)) {
    case clrControlWindow: {
        const COLORREF c = Sys(COLOR_WINDOW);
        if (nModifier == clrmGrayed)
            return ColorMix(c, GetColor(clrControlText), 0.05);
        return Tinted(c, nModifier, 0.5);
    }
    case clrControlText:
        return Sys(bGrayed ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    case clrWindow: {
        COLORREF c = Tinted(Sys(COLOR_WINDOW), nModifier, 0.1);
        if (Has(nID, clrmeDark))
            c = ColorMix(c, GetColor(clrWindowText), 0.1);
        return c;
    }
    case clrDialog:
    case clrButton:
    case clrHeader: {
        COLORREF c = Sys(COLOR_BTNFACE);
        if (Has(nID, clrmeDark))
            c = Sys(COLOR_3DDKSHADOW);
        else if (Has(nID, clrmeLight))
            c = ColorMix(GetColor(clrWindow), RGB(247, 243, 233), 0.4);
        // Only these two tint a face; the required modifier leaves it alone.
        if (nModifier == clrmReadonly || nModifier == clrmError)
            c = Tinted(c, nModifier, 0.9);
        if (Has(nID, clrmeEnd))
            c = ChangeBright(c, 0.3);
        return c;
    }
    case clrCursorWindow: {
        const COLORREF c = HLS_Adjust(Sys(COLOR_HIGHLIGHT), 0, 0.75, -0.75);
        if (Has(nID, clrmeDark))
            return HLS_Adjust(c, 0, -0.25, 0.1);
        if (Has(nID, clrmeLight))
            return HLS_Adjust(c, 0, 0.7, -0.5);
        return c;
    }
    case clrCursorText:
        return Sys(COLOR_WINDOWTEXT);
    case clrCursorFrame:
        if (Has(nID, clrmeLight))
            return ColorMix(Sys(COLOR_WINDOW), Sys(COLOR_WINDOWTEXT), 0.2);
        return HLS_Adjust(GetColor(clrCursorWindow | clrmeDark), 0, -0.5, 0);
    case clrInfo:
    case clrChanged:
        return RGB(0, 0, 255);
    case clrFrame:
        if (Has(nID, clrmeDark))
            return RGB(192, 192, 192);
        return Sys(Has(nID, clrmeLight) ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    case clrMenuBG:
        if (bGrayed)
            return Sys(COLOR_BTNFACE);
        return Sys(Has(nID, clrmeLight) ? COLOR_MENU : COLOR_HIGHLIGHT);
    case clrMenuText:
        if (bGrayed)
            return Sys(COLOR_GRAYTEXT);
        return Sys(Has(nID, clrmeLight) ? COLOR_MENUTEXT : COLOR_HIGHLIGHTTEXT);
    case clrWindowText:
        if (bGrayed)
            return ColorMix(Sys(COLOR_WINDOWTEXT), Sys(COLOR_WINDOW), 0.5);
        if (Has(nID, clrmeLight))
            return ColorMix(Sys(COLOR_WINDOWTEXT), Sys(COLOR_WINDOW), 0.3);
        return Sys(COLOR_WINDOWTEXT);
    default:
        return RGB(128, 128, 128);
    }
}

COLORREF PlainThemeColor(DWORD nID) {
    const bool bGrayed = (nID & kGrayedBit) != 0;
    switch (static_cast<LONG>(nID & kKindMask)) {
    case clrControlWindow:
    case clrWindow:
        return Sys(COLOR_WINDOW);
    case clrControlText:
        return Sys(bGrayed ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    case clrDialog:
    case clrButton:
    case clrHeader:
        return Sys(COLOR_BTNFACE);
    case clrCursorWindow:
        return Sys(COLOR_HIGHLIGHT);
    case clrCursorText:
    case clrWindowText:
        return Sys(COLOR_WINDOWTEXT);
    case clrCursorFrame:
    case clrFrame:
        return Sys(COLOR_BTNSHADOW);
    case clrInfo:
    case clrChanged:
        return RGB(0, 0, 255);
    case clrMenuBG:
        return Sys(bGrayed ? COLOR_BTNFACE : COLOR_HIGHLIGHT);
    case clrMenuText:
        return Sys(bGrayed ? COLOR_GRAYTEXT : COLOR_HIGHLIGHTTEXT);
    default:
        return RGB(128, 128, 128);
    }
}
