/*
 * Implements the text calls of the Win32 API on top of a DeviceContext. Each call looks up the DC
 * and reports failure if there is none. Measuring goes through TextWidth and TextFronts, which
 * leave the DC's justification state alone. Drawing goes through LayoutText and PaintText, where
 * the layout step spends justification and ExtTextOutW may then move the current position. The
 * setters change the state that these later calls read.
 */
#include "platform/win/gdi/Text.h"

#include <algorithm>
#include <string_view>

#include "platform/win/gdi/FontEngine.h"
#include "platform/win/gdi/TextPainter.h"

using namespace platform::gdi;

namespace {

std::u16string_view View(LPCWSTR s, int c) {
    if (!s || c <= 0)
        return {};
    return std::u16string_view(s, size_t(c));
}

} // namespace

BOOL GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
    auto dc = FindDc(hdc);
    if (!dc || !lptm)
        return FALSE;
    *lptm = dc->Font().Metrics();
    return TRUE;
}

int GetTextFaceW(HDC hdc, int c, LPWSTR lpName) {
    auto dc = FindDc(hdc);
    if (!dc || !dc->s.font)
        return 0;
    const LOGFONTW& lf = dc->s.font->logfont;
    int length = 0;
    // Stops at LF_FACESIZE, so a name that fills the whole array without a terminator is not read
    // past its end.
    while (length < LF_FACESIZE && lf.lfFaceName[length])
        ++length;
    // Counts include the terminator. For "Arial" a null buffer returns 6, and a buffer of 4
    // receives "Ari" plus the terminator and returns 4.
    if (!lpName)
        return length + 1;
    if (c <= 0)
        return 0;
    int n = std::min(length, c - 1);
    std::copy(lf.lfFaceName, lf.lfFaceName + n, lpName);
    lpName[n] = 0;
    return n + 1;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
    auto dc = FindDc(hdc);
    if (!dc || !psizl || c < 0 || (c > 0 && !lpString))
        return FALSE;
    psizl->cx = TextWidth(*dc, View(lpString, c));
    psizl->cy = dc->Font().Metrics().tmHeight;
    return TRUE;
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR lpszString, int cchString, int nMaxExtent, INT* lpnFit,
                           INT* lpnDx, LPSIZE lpSize) {
    auto dc = FindDc(hdc);
    if (!dc || !lpSize || cchString < 0 || (cchString > 0 && !lpszString))
        return FALSE;
    lpSize->cx = TextFronts(*dc, View(lpszString, cchString), nMaxExtent, lpnDx, lpnFit);
    lpSize->cy = dc->Font().Metrics().tmHeight;
    return TRUE;
}

BOOL GetCharWidth32W(HDC hdc, UINT iFirst, UINT iLast, INT* lpBuffer) {
    auto dc = FindDc(hdc);
    if (!dc || !lpBuffer || iLast < iFirst || iLast - iFirst > 0xFFFF)
        return FALSE;
    // Both ends are included, so the buffer needs iLast - iFirst + 1 entries. These are bare font
    // advances, without the character extra or justification that string measuring adds.
    FontEngine& font = dc->Font();
    for (UINT ch = iFirst; ch <= iLast; ++ch)
        lpBuffer[ch - iFirst] = font.Advance(char32_t(ch));
    return TRUE;
}

UINT SetTextAlign(HDC hdc, UINT align) {
    auto dc = FindDc(hdc);
    if (!dc)
        return GDI_ERROR;
    UINT old = dc->s.textAlign;
    dc->s.textAlign = align & TA_MASK;
    return old;
}

UINT GetTextAlign(HDC hdc) {
    auto dc = FindDc(hdc);
    return dc ? dc->s.textAlign : GDI_ERROR;
}

int SetTextCharacterExtra(HDC hdc, int extra) {
    auto dc = FindDc(hdc);
    if (!dc)
        return int(0x80000000);
    int old = dc->s.charExtra;
    dc->s.charExtra = extra;
    return old;
}

int GetTextCharacterExtra(HDC hdc) {
    auto dc = FindDc(hdc);
    return dc ? dc->s.charExtra : int(0x80000000);
}

BOOL SetTextJustification(HDC hdc, int extra, int count) {
    auto dc = FindDc(hdc);
    if (!dc)
        return FALSE;
    // A count of zero or less switches justification off. Clearing the error starts the new
    // distribution without a remainder left by earlier text.
    dc->s.justifyExtra = count > 0 ? extra : 0;
    dc->s.justifyCount = count > 0 ? count : 0;
    dc->s.justifyError = 0;
    return TRUE;
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
    if (c < 0)
        return FALSE;
    return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, UINT(c), nullptr);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                 const INT* lpDx) {
    auto dc = FindDc(hdc);
    // The upper limit on c matters because the count is passed to View as an int.
    if (!dc || (c > 0 && !lpString) || c > 0x7FFFFFFF)
        return FALSE;
    QRect rect;
    if (lprect)
        rect = QRect(lprect->left, lprect->top, lprect->right - lprect->left, lprect->bottom - lprect->top);
    // Committing the justification here lets the next drawing call continue with the remainder
    // this text leaves.
    TextLayout layout = LayoutText(*dc, View(lpString, int(c)), lpDx, true, true);
    UINT align = dc->s.textAlign;
    QPoint ref(x, y);
    // With TA_UPDATECP the caller's x and y are ignored.
    if (align & TA_UPDATECP)
        ref = dc->s.pos;
    TextDraw how;
    how.align = align;
    how.options = options;
    how.rect = lprect ? &rect : nullptr;
    PaintText(*dc, ref, layout, how);
    // The current position follows the text, except for centred text.
    if ((align & TA_UPDATECP) && (align & TA_CENTER) != TA_CENTER)
        dc->s.pos.rx() += (align & TA_RIGHT) ? -layout.width : layout.width;
    return TRUE;
}
