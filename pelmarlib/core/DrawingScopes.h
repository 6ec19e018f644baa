#pragma once
// Select a pen, brush, font or bold weight into a device context for the lifetime of a local object
// and restore what was there before. Every owner-drawn control, list, menu and tab draws with them.

#include "platform/base/string/CString.h"
#include "platform/win/WinApi.h"

// Colour arguments meaning "leave as it is".
constexpr COLORREF DRAWSCOPE_HOLLOW = 0xFFFFFFFF;  // CBrushDC: the hollow stock brush
constexpr COLORREF DRAWSCOPE_NOCOLOR = 0xFF000000; // CFontDC: keep the text colour

// A solid pen one pixel wide.
class CPenDC {
public:
    CPenDC(HDC hDC, COLORREF crColor);
    ~CPenDC();
    CPenDC(const CPenDC&) = delete;
    CPenDC& operator=(const CPenDC&) = delete;

    void Color(COLORREF crColor);
    COLORREF Color() const { return m_crColor; }
    operator HPEN() const { return m_hPen; }

private:
    void Select(COLORREF crColor);

    HDC m_hDC;
    HPEN m_hPen = nullptr;
    HPEN m_hOldPen = nullptr;
    COLORREF m_crColor = 0;
};

// A solid brush, or the hollow stock brush for DRAWSCOPE_HOLLOW.
class CBrushDC {
public:
    CBrushDC(HDC hDC, COLORREF crColor);
    ~CBrushDC();
    CBrushDC(const CBrushDC&) = delete;
    CBrushDC& operator=(const CBrushDC&) = delete;

    void Color(COLORREF crColor);
    COLORREF Color() const { return m_crColor; }
    operator HBRUSH() const { return m_hBrush; }

private:
    void Select(COLORREF crColor);
    void Release();

    HDC m_hDC;
    HBRUSH m_hBrush = nullptr;
    bool m_bStock = false;
    HBRUSH m_hOldBrush = nullptr;
    COLORREF m_crColor = 0;
};

// A font by face name (the selected font's other attributes kept), a stock font or a given font
// (then owned), and optionally the text colour.
class CFontDC {
public:
    CFontDC(HDC hDC, LPCWSTR pszFaceName, COLORREF crColor = DRAWSCOPE_NOCOLOR);
    CFontDC(HDC hDC, BYTE nStockFont, COLORREF crColor = DRAWSCOPE_NOCOLOR);
    CFontDC(HDC hDC, HFONT hFont, COLORREF crColor = DRAWSCOPE_NOCOLOR);
    ~CFontDC();
    CFontDC(const CFontDC&) = delete;

    // Nothing when the selected font already has this face (ignoring case).
    const CFontDC& operator=(LPCWSTR pszFaceName);
    const CFontDC& operator=(BYTE nStockFont);
    const CFontDC& operator=(HFONT hFont);
    const CFontDC& operator=(COLORREF crColor);

    // The face name of the font now selected; valid while the object lives.
    operator LPCWSTR();
    operator COLORREF() const;

private:
    void TakeOut();
    void Put(HFONT hFont, bool bOwned);

    HFONT m_hFont = nullptr;
    bool m_bOwned = false;
    HDC m_hDC;
    HFONT m_hOldFont = nullptr;
    COLORREF m_crOldText = CLR_INVALID;
    bool m_bColorChanged = false;
    CString m_sFace;
};

// The selected font made bold (weight 700) or normal (400) when it is not already so.
class CBoldDC {
public:
    CBoldDC(HDC hDC, bool bBold);
    ~CBoldDC();
    CBoldDC(const CBoldDC&) = delete;
    CBoldDC& operator=(const CBoldDC&) = delete;

private:
    HDC m_hDC;
    HFONT m_hFont = nullptr;
    HFONT m_hOldFont = nullptr;
};

// The horizontal alignment of a DrawText format as an HTML word: "center", "right" or "left".
CString ConvertDrawTextToHTMLAlign(DWORD dwFormat);
