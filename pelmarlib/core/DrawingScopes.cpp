/*
 * Selects pens, brushes, fonts and text colours into a device context for the lifetime of a scope
 * object and puts the earlier ones back in its destructor. The device context must outlive the
 * scope, and scopes of the same kind on one context have to end in reverse order, or an older
 * object is restored too early. What a scope created is selected out before it is deleted, since
 * GDI does not delete a selected object properly.
 */
#include "pelmarlib/core/DrawingScopes.h"

#include "platform/base/crt/WideString.h"

namespace {

constexpr LONG kBold = 700;
constexpr LONG kNormal = 400;

bool CurrentFont(HDC hDC, LOGFONTW& lf) {
    HGDIOBJ font = GetCurrentObject(hDC, OBJ_FONT);
    // Anything but a completely filled structure counts as failure, and lf is then not to be used.
    return font != nullptr && GetObject(font, sizeof lf, &lf) == static_cast<int>(sizeof lf);
}

} // namespace

// ---- CPenDC

CPenDC::CPenDC(HDC hDC, COLORREF crColor) : m_hDC(hDC) {
    Select(crColor);
}

CPenDC::~CPenDC() {
    SelectObject(m_hDC, m_hOldPen);
    DeleteObject(m_hPen);
}

void CPenDC::Select(COLORREF crColor) {
    m_crColor = crColor;
    m_hPen = CreatePen(PS_SOLID, 1, crColor);
    HPEN old = SelectObject(m_hDC, m_hPen);
    // Only the first selection records the pen to restore; later colours keep it.
    if (m_hOldPen == nullptr) {
        m_hOldPen = old;
    }
}

void CPenDC::Color(COLORREF crColor) {
    SelectObject(m_hDC, m_hOldPen);
    DeleteObject(m_hPen);
    Select(crColor);
}

// ---- CBrushDC

CBrushDC::CBrushDC(HDC hDC, COLORREF crColor) : m_hDC(hDC) {
    Select(crColor);
}

CBrushDC::~CBrushDC() {
    SelectObject(m_hDC, m_hOldBrush);
    Release();
}

void CBrushDC::Select(COLORREF crColor) {
    m_crColor = crColor;
    // DRAWSCOPE_HOLLOW is a marker, not a colour. It picks a stock brush, which belongs to the
    // system, so Release does not delete it.
    m_bStock = crColor == DRAWSCOPE_HOLLOW;
    m_hBrush = m_bStock ? reinterpret_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH)) : CreateSolidBrush(crColor);
    HBRUSH old = SelectObject(m_hDC, m_hBrush);
    if (m_hOldBrush == nullptr) {
        m_hOldBrush = old;
    }
}

void CBrushDC::Release() {
    if (!m_bStock) {
        DeleteObject(m_hBrush);
    }
    m_hBrush = nullptr;
}

void CBrushDC::Color(COLORREF crColor) {
    SelectObject(m_hDC, m_hOldBrush);
    Release();
    Select(crColor);
}

// ---- CFontDC

CFontDC::CFontDC(HDC hDC, LPCWSTR pszFaceName, COLORREF crColor) : m_hDC(hDC) {
    *this = pszFaceName;
    if (crColor != DRAWSCOPE_NOCOLOR) {
        *this = crColor;
    }
}

CFontDC::CFontDC(HDC hDC, BYTE nStockFont, COLORREF crColor) : m_hDC(hDC) {
    *this = nStockFont;
    if (crColor != DRAWSCOPE_NOCOLOR) {
        *this = crColor;
    }
}

CFontDC::CFontDC(HDC hDC, HFONT hFont, COLORREF crColor) : m_hDC(hDC) {
    *this = hFont;
    if (crColor != DRAWSCOPE_NOCOLOR) {
        *this = crColor;
    }
}

CFontDC::~CFontDC() {
    TakeOut();
    if (m_bColorChanged) {
        SetTextColor(m_hDC, m_crOldText);
    }
}

void CFontDC::TakeOut() {
    // A null old font means that nothing is selected by this scope, which makes repeated calls
    // harmless.
    if (m_hOldFont == nullptr) {
        return;
    }
    SelectObject(m_hDC, m_hOldFont);
    if (m_bOwned) {
        DeleteObject(m_hFont);
    }
    m_hOldFont = nullptr;
    m_hFont = nullptr;
    m_bOwned = false;
}

void CFontDC::Put(HFONT hFont, bool bOwned) {
    m_hOldFont = SelectObject(m_hDC, hFont);
    m_hFont = hFont;
    m_bOwned = bOwned;
}

const CFontDC& CFontDC::operator=(LPCWSTR pszFaceName) {
    if (pszFaceName == nullptr) {
        return *this;
    }
    LOGFONTW lf{};
    if (!CurrentFont(m_hDC, lf)) {
        return *this;
    }
    if (_wcsicmp(lf.lfFaceName, pszFaceName) == 0) {
        return *this;
    }
    TakeOut();
    // Read again after TakeOut, so that size and weight come from the original font and not from
    // the one this scope had put in.
    CurrentFont(m_hDC, lf);
    int i = 0;
    // Stops one short of LF_FACESIZE to leave room for the terminator; a longer name is cut.
    for (; i < LF_FACESIZE - 1 && pszFaceName[i] != 0; ++i) {
        lf.lfFaceName[i] = pszFaceName[i];
    }
    lf.lfFaceName[i] = 0;
    if (HFONT font = CreateFontIndirect(&lf)) {
        Put(font, true);
    }
    return *this;
}

const CFontDC& CFontDC::operator=(BYTE nStockFont) {
    TakeOut();
    if (HGDIOBJ font = GetStockObject(nStockFont)) {
        Put(reinterpret_cast<HFONT>(font), false);
    }
    return *this;
}

const CFontDC& CFontDC::operator=(HFONT hFont) {
    TakeOut();
    if (hFont != nullptr) {
        // The scope takes ownership: the caller must not delete this font, which goes when it is
        // replaced or the scope ends.
        Put(hFont, true);
    }
    return *this;
}

const CFontDC& CFontDC::operator=(COLORREF crColor) {
    const COLORREF old = SetTextColor(m_hDC, crColor);
    // Recorded once, so after several changes the destructor still restores the colour found
    // first.
    if (!m_bColorChanged) {
        m_crOldText = old;
        m_bColorChanged = true;
    }
    return *this;
}

CFontDC::operator LPCWSTR() {
    LOGFONTW lf{};
    m_sFace = CurrentFont(m_hDC, lf) ? CString(lf.lfFaceName) : CString();
    // The pointer refers to m_sFace and holds only until the next such conversion or the end of
    // the scope.
    return m_sFace.GetString();
}

CFontDC::operator COLORREF() const {
    return GetTextColor(m_hDC);
}

// ---- CBoldDC

CBoldDC::CBoldDC(HDC hDC, bool bBold) : m_hDC(hDC) {
    LOGFONTW lf{};
    if (!CurrentFont(hDC, lf)) {
        return;
    }
    // Only weight 700 counts as bold. A font of weight 600 is raised to 700 when bold is asked
    // for, but stays at 600 when it is not. Returning here leaves m_hOldFont null, so the
    // destructor does nothing.
    if (bBold == (lf.lfWeight == kBold)) {
        return;
    }
    lf.lfWeight = bBold ? kBold : kNormal;
    m_hFont = CreateFontIndirect(&lf);
    if (m_hFont != nullptr) {
        m_hOldFont = SelectObject(hDC, m_hFont);
    }
}

CBoldDC::~CBoldDC() {
    if (m_hOldFont != nullptr) {
        SelectObject(m_hDC, m_hOldFont);
        DeleteObject(m_hFont);
    }
}

CString ConvertDrawTextToHTMLAlign(DWORD dwFormat) {
    // The low two bits hold the horizontal alignment; the mask drops flags such as DT_VCENTER (4),
    // so 5 still gives "center".
    switch (dwFormat & 3) {
    case 1:
        return CString(u"center");
    case 2:
        return CString(u"right");
    default:
        return CString(u"left");
    }
}
