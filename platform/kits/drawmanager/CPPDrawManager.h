#pragma once
// The drawing kit: lines and frames in the HTML drawer's border styles, background fills with
// gradients, shades and bumps, and icons and strip pictures drawn with image effects and shadows.

#include "platform/base/Types.h"
#include "platform/win/Handles.h"

class CPPDrawManager {
public:
    // Pen and border styles, numbered as the HTML drawer's border styles.
    enum : int { PEN_NULL = 0, PEN_SOLID = 1, PEN_DASH = 2, PEN_DOT = 3, PEN_DOUBLE = 6 };

    // Background fills.
    enum : int {
        EFFECT_SOLID = 0,
        EFFECT_HGRADIENT = 1,
        EFFECT_VGRADIENT = 2,
        EFFECT_HCGRADIENT = 3,
        EFFECT_VCGRADIENT = 4,
        EFFECT_3HGRADIENT = 5,
        EFFECT_3VGRADIENT = 6,
        EFFECT_NOISE = 7,
        EFFECT_DIAGSHADE = 8,
        EFFECT_HSHADE = 9,
        EFFECT_VSHADE = 10,
        EFFECT_HBUMP = 11,
        EFFECT_VBUMP = 12,
        EFFECT_SOFTBUMP = 13,
        EFFECT_HARDBUMP = 14,
        EFFECT_METAL = 15,
    };

    // Image effect flags.
    enum : DWORD {
        IMAGE_EFFECT_GRAYEN = 0x1,
        IMAGE_EFFECT_DARKEN = 0x2,
        IMAGE_EFFECT_LIGHTEN = 0x4,
        IMAGE_EFFECT_MONOCHROME = 0x8,
        IMAGE_EFFECT_SHADOW = 0x100,
        IMAGE_EFFECT_GRADIENT_SHADOW = 0x200,
        IMAGE_EFFECT_MASK = 0xFF,
    };

    // A line from the first point up to (not including) the second, nPenWidth pixels thick.
    void DrawLine(HDC hDC, int x1, int y1, int x2, int y2, COLORREF color, int nPenStyle = PEN_SOLID,
                  int nPenWidth = 1) const;
    // A frame inside the rectangle: upper and left sides in crLight, lower and right in crDark.
    void DrawRectangle(HDC hDC, const RECT* lpRect, COLORREF crLight, COLORREF crDark, int nStyle = PEN_SOLID,
                       int nSize = 1) const;
    // Fills the rectangle with an effect of the three colours; granularity is the noise's strength.
    void FillEffect(HDC hDC, int dwEffect, const RECT* lpRect, COLORREF clrBegin, COLORREF clrMid = 0,
                    COLORREF clrEnd = 0, BYTE granularity = 0, BYTE coloring = 0) const;

    // The icon stretched to cx by cy at the point (0: its own size), with the effect's low byte and,
    // with bShadow, a shadow of clrShadow offset by nOffsetX, nOffsetY (softened over the depth when
    // the effect asks for a gradient shadow).
    void DrawIcon(HDC hDC, int x, int y, int cx, int cy, HICON hIcon, DWORD dwEffect, BOOL bShadow = FALSE,
                  int nOffsetX = 0, int nOffsetY = 0, int nDepthX = 0, int nDepthY = 0,
                  COLORREF clrShadow = 0) const;
    // Picture nIndex of a strip of cxItem by cyItem pictures, counted left to right, top to bottom,
    // drawn as DrawIcon draws; with bUseMask, pixels of clrMask are transparent.
    void DrawImageList(HDC hDC, int x, int y, int cx, int cy, HBITMAP hBitmap, int nIndex, int cxItem,
                       int cyItem, BOOL bUseMask, COLORREF clrMask, DWORD dwEffect, BOOL bShadow = FALSE,
                       int nOffsetX = 0, int nOffsetY = 0, int nDepthX = 0, int nDepthY = 0,
                       COLORREF clrShadow = 0) const;

    // (0, 0) for a null or stale handle.
    void GetSizeOfIcon(HICON hIcon, SIZE* pSize) const;
    void GetSizeOfBitmap(HBITMAP hBitmap, SIZE* pSize) const;

    // A soft shadow of the mask's dark pixels (white casts none, black the darkest) darkening the
    // target, cx by cy from (dx, dy); with bGradient its edge fades over the depths.
    void DrawShadow(HDC hDestDC, int nDestX, int nDestY, DWORD dwWidth, DWORD dwHeight, HBITMAP hMask,
                    BOOL bGradient = FALSE, DWORD dwDepthX = 0, DWORD dwDepthY = 0) const;
    // Blends the source's part onto the target with the opacity in percent (100 copies it, 0 leaves
    // the target), inside the target's clip.
    void AlphaBitBlt(HDC hDestDC, int nDestX, int nDestY, DWORD dwWidth, DWORD dwHeight, HDC hSrcDC,
                     int nSrcX, int nSrcY, int nPercent) const;

    // Tiles the source's part over the target rectangle from its top-left corner.
    void MultipleCopy(HDC hDestDC, int nDestX, int nDestY, DWORD dwDestWidth, DWORD dwDestHeight, HDC hSrcDC,
                      int nSrcX, int nSrcY, DWORD dwSrcWidth, DWORD dwSrcHeight) const;
};
