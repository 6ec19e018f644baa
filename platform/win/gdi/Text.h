#pragma once
// Text output and measurement. Widths are whole pixels per character (hinted advances, no kerning,
// no ligatures), so the width of a string is the sum of its characters' widths, as in GDI.

#include "platform/win/gdi/Font.h"

// SetTextAlign.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT TA_RTLREADING = 256;
constexpr UINT TA_MASK = TA_BASELINE + TA_CENTER + TA_UPDATECP + TA_RTLREADING;
constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// ExtTextOut.
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_GLYPH_INDEX = 0x0010;
constexpr UINT ETO_RTLREADING = 0x0080;
constexpr UINT ETO_NUMERICSLOCAL = 0x0400;
constexpr UINT ETO_NUMERICSLATIN = 0x0800;
constexpr UINT ETO_IGNORELANGUAGE = 0x1000;
constexpr UINT ETO_PDY = 0x2000;

// DrawText.
constexpr UINT DT_TOP = 0x00000000;
constexpr UINT DT_LEFT = 0x00000000;
constexpr UINT DT_CENTER = 0x00000001;
constexpr UINT DT_RIGHT = 0x00000002;
constexpr UINT DT_VCENTER = 0x00000004;
constexpr UINT DT_BOTTOM = 0x00000008;
constexpr UINT DT_WORDBREAK = 0x00000010;
constexpr UINT DT_SINGLELINE = 0x00000020;
constexpr UINT DT_EXPANDTABS = 0x00000040;
constexpr UINT DT_TABSTOP = 0x00000080;
constexpr UINT DT_NOCLIP = 0x00000100;
constexpr UINT DT_EXTERNALLEADING = 0x00000200;
constexpr UINT DT_CALCRECT = 0x00000400;
constexpr UINT DT_NOPREFIX = 0x00000800;
constexpr UINT DT_INTERNAL = 0x00001000;
constexpr UINT DT_EDITCONTROL = 0x00002000;
constexpr UINT DT_PATH_ELLIPSIS = 0x00004000;
constexpr UINT DT_END_ELLIPSIS = 0x00008000;
constexpr UINT DT_MODIFYSTRING = 0x00010000;
constexpr UINT DT_RTLREADING = 0x00020000;
constexpr UINT DT_WORD_ELLIPSIS = 0x00040000;
constexpr UINT DT_NOFULLWIDTHCHARBREAK = 0x00080000;
constexpr UINT DT_HIDEPREFIX = 0x00100000;
constexpr UINT DT_PREFIXONLY = 0x00200000;

struct DRAWTEXTPARAMS {
    UINT cbSize;
    int iTabLength;
    int iLeftMargin;
    int iRightMargin;
    UINT uiLengthDrawn;
};
typedef DRAWTEXTPARAMS* LPDRAWTEXTPARAMS;

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
inline BOOL GetTextMetrics(HDC hdc, LPTEXTMETRICW lptm) {
    return GetTextMetricsW(hdc, lptm);
}
// The face name of the selected font as it was asked for.
int GetTextFaceW(HDC hdc, int c, LPWSTR lpName);
inline int GetTextFace(HDC hdc, int c, LPWSTR lpName) {
    return GetTextFaceW(hdc, c, lpName);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);
inline BOOL GetTextExtentPoint32(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    return GetTextExtentPoint32W(hdc, lpString, c, psizl);
}
inline BOOL GetTextExtentPointW(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    return GetTextExtentPoint32W(hdc, lpString, c, psizl);
}
inline BOOL GetTextExtentPoint(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    return GetTextExtentPoint32W(hdc, lpString, c, psizl);
}
// lpnFit: how many characters fit in nMaxExtent (when lpnFit is given); lpnDx: the extent of
// each prefix of the string.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, INT* lpnFit,
                           INT* lpnDx, LPSIZE lpSize);
inline BOOL GetTextExtentExPoint(HDC hdc, LPCWSTR s, int c, int nMaxExtent, INT* lpnFit, INT* lpnDx,
                                 LPSIZE lpSize) {
    return GetTextExtentExPointW(hdc, s, c, nMaxExtent, lpnFit, lpnDx, lpSize);
}
BOOL GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, INT* lpBuffer);
inline BOOL GetCharWidth32(HDC hdc, UINT iFirst, UINT iLast, INT* lpBuffer) {
    return GetCharWidth32W(hdc, iFirst, iLast, lpBuffer);
}
inline BOOL GetCharWidthW(HDC hdc, UINT iFirst, UINT iLast, INT* lpBuffer) {
    return GetCharWidth32W(hdc, iFirst, iLast, lpBuffer);
}

UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);
int GetTextCharacterExtra(HDC hdc);
// Spreads extra pixels over the next count break characters (spaces) that are measured or drawn.
BOOL SetTextJustification(HDC hdc, int extra, int count);

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
inline BOOL TextOut(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
    return TextOutW(hdc, x, y, lpString, c);
}
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                 const INT* lpDx);
inline BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                       const INT* lpDx) {
    return ExtTextOutW(hdc, x, y, options, lprect, lpString, c, lpDx);
}

// The height of the text drawn (from the rectangle's top to the text's bottom with DT_VCENTER or
// DT_BOTTOM), 0 on failure. With DT_MODIFYSTRING the shown text (with its ellipsis) is written
// back, never longer than the text given.
int DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
inline int DrawText(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format) {
    return DrawTextW(hdc, lpchText, cchText, lprc, format);
}
int DrawTextExW(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format, LPDRAWTEXTPARAMS lpdtp);
inline int DrawTextEx(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format,
                      LPDRAWTEXTPARAMS lpdtp) {
    return DrawTextExW(hdc, lpchText, cchText, lprc, format, lpdtp);
}
