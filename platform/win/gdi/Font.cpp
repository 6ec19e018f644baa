/*
 * Builds logical fonts. CreateFontW packs its arguments into a LOGFONTW and passes it to
 * CreateFontIndirectW, which copies the record into a FontObject and registers that for a handle.
 */
#include "platform/win/gdi/Font.h"

#include "platform/win/gdi/Objects.h"

using namespace platform::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* lplf) {
    if (!lplf)
        return nullptr;
    auto font = std::make_shared<FontObject>();
    font->logfont = *lplf;
    // A caller may fill all 32 units of the name without a terminator, so the last one is zeroed
    // in the copy: at most 31 characters count.
    font->logfont.lfFaceName[LF_FACESIZE - 1] = 0;
    return Register<FontObject, HFONT>(font);
}

HFONT CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight, DWORD bItalic,
                  DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet, DWORD iOutPrecision,
                  DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily, LPCWSTR pszFaceName) {
    LOGFONTW lf{};
    lf.lfHeight = cHeight;
    lf.lfWidth = cWidth;
    lf.lfEscapement = cEscapement;
    lf.lfOrientation = cOrientation;
    lf.lfWeight = cWeight;
    // Any nonzero flag becomes 1 before the cast; a plain cast would turn 256 into 0.
    lf.lfItalic = BYTE(bItalic ? 1 : 0);
    lf.lfUnderline = BYTE(bUnderline ? 1 : 0);
    lf.lfStrikeOut = BYTE(bStrikeOut ? 1 : 0);
    lf.lfCharSet = BYTE(iCharSet);
    lf.lfOutPrecision = BYTE(iOutPrecision);
    lf.lfClipPrecision = BYTE(iClipPrecision);
    lf.lfQuality = BYTE(iQuality);
    lf.lfPitchAndFamily = BYTE(iPitchAndFamily);
    // A null name leaves the face empty.
    for (int i = 0; pszFaceName && pszFaceName[i] && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = pszFaceName[i];
    return CreateFontIndirectW(&lf);
}
