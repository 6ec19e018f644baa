/*
 * Thin classes over GDI handles: each holds the raw handle in a public member, converts to it
 * implicitly, and forwards its calls to the GDI function of the same name. CGdiObject and CDC
 * carry the ownership logic (Attach, Detach, delete on destruction), and the derived classes add
 * typed creation and lookup. A wrapper is usable once a Create or Attach call has succeeded; until
 * then its handle is null. The three window DC classes acquire their DC in the constructor and
 * give it back in the destructor, so they are meant to be scoped to one drawing operation.
 */
#pragma once
// The framework's drawing wrappers, as far as the windows and their message handlers need them: GDI
// objects, fonts, brushes and device contexts, with FromHandle wrappers stable per handle.

#include "platform/afx/AfxTypes.h"
#include "platform/base/object/CObject.h"
#include "platform/base/string/CString.h"
#include "platform/win/WinApi.h"

// MFC's GetSafeHwnd-style calls on a null object pointer answer null; the test is kept out of the
// optimiser's sight, which assumes this is never null.
inline bool AfxIsNullObject(const void* p) {
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    // The empty assembly claims to modify v, so the compiler cannot deduce its value from p and
    // has to keep the comparison.
    asm("" : "+r"(v));
    return v == 0;
}

class CDC;
class CWnd;

// Attach makes the wrapper the owner and Detach hands ownership back to the caller. FromHandle
// returns a pointer the caller must not delete, and a temporary one ceases to be valid once its
// handle has died and the maps are pruned.
class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() = default;
    ~CGdiObject() override;

    HGDIOBJ m_hObject = nullptr;

    static CGdiObject* FromHandle(HGDIOBJ h);
    HGDIOBJ GetSafeHandle() const { return AfxIsNullObject(this) ? nullptr : m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ h);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int nCount, LPVOID lpObject) const;
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    static CFont* FromHandle(HFONT h);
    operator HFONT() const { return reinterpret_cast<HFONT>(m_hObject); }
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
    BOOL CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC = nullptr);
    int GetLogFont(LOGFONT* pLogFont) const;
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    // A constructor cannot report failure; test m_hObject for null afterwards. The same goes for
    // the CPen constructor.
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    static CBrush* FromHandle(HBRUSH h);
    operator HBRUSH() const { return reinterpret_cast<HBRUSH>(m_hObject); }
    BOOL CreateSolidBrush(COLORREF crColor);
};

class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() = default;
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    static CPen* FromHandle(HPEN h);
    operator HPEN() const { return reinterpret_cast<HPEN>(m_hObject); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor);
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    static CBitmap* FromHandle(HBITMAP h);
    operator HBITMAP() const { return reinterpret_cast<HBITMAP>(m_hObject); }
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
};

// CDC has no SelectObject overload of its own for regions, so a CRgn* goes to the CGdiObject* one.
class CRgn : public CGdiObject {
    DECLARE_DYNAMIC(CRgn)
public:
    static CRgn* FromHandle(HRGN h);
    operator HRGN() const { return reinterpret_cast<HRGN>(m_hObject); }
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2);
    // Reads through r, which must not be null.
    BOOL CreateRectRgnIndirect(LPCRECT r) { return CreateRectRgn(r->left, r->top, r->right, r->bottom); }
};

class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() = default;
    ~CDC() override;

    // Drawing and state changes go to m_hDC, while GetMapMode and GetTextExtent ask m_hAttribDC.
    // Attach and FromHandle set both to the same handle.
    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    // A printer DC: double buffers draw straight through it.
    BOOL m_bPrinting = FALSE;

    static CDC* FromHandle(HDC h);
    BOOL IsPrinting() const { return m_bPrinting; }
    HDC GetSafeHdc() const { return AfxIsNullObject(this) ? nullptr : m_hDC; }
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC h);
    HDC Detach();
    BOOL DeleteDC();
    BOOL CreateCompatibleDC(CDC* pDC);

    // Each typed overload returns the previous object as the same kind. A bare nullptr is
    // ambiguous between them, so cast it to the kind meant. The HGDIOBJ overload bypasses the maps
    // and makes no wrapper.
    CGdiObject* SelectObject(CGdiObject* pObject);
    CFont* SelectObject(CFont* pFont);
    CBrush* SelectObject(CBrush* pBrush);
    CPen* SelectObject(CPen* pPen);
    CBitmap* SelectObject(CBitmap* pBitmap);
    HGDIOBJ SelectObject(HGDIOBJ h) { return ::SelectObject(m_hDC, h); }
    CGdiObject* SelectStockObject(int nIndex);
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int n) { return ::RestoreDC(m_hDC, n); }
    int GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
    int IntersectClipRect(LPCRECT r) {
        return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom);
    }
    int GetMapMode() const { return ::GetMapMode(m_hAttribDC); }
    int SetMapMode(int nMode) { return ::SetMapMode(m_hDC, nMode); }
    // Returns the previous origin, so that it can be restored later.
    CPoint SetWindowOrg(int x, int y) {
        POINT old{};
        ::SetWindowOrgEx(m_hDC, x, y, &old);
        return CPoint(old);
    }
    // pSrc may be null for raster operations that use no source, such as PATCOPY.
    BOOL BitBlt(int x, int y, int cx, int cy, CDC* pSrc, int xSrc, int ySrc, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, cx, cy, pSrc != nullptr ? pSrc->m_hDC : nullptr, xSrc, ySrc, rop);
    }
    CPoint MoveTo(int x, int y) {
        POINT old{};
        ::MoveToEx(m_hDC, x, y, &old);
        return CPoint(old);
    }
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
    void DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
    int ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    // The explicit HBRUSH picks one of the two handle conversions a CBrush offers.
    void FillRect(LPCRECT r, CBrush* pBrush) {
        ::FillRect(m_hDC, r, pBrush != nullptr ? HBRUSH(*pBrush) : nullptr);
    }
    void FillSolidRect(LPCRECT r, COLORREF c);
    BOOL TextOut(int x, int y, const CString& s) { return ::TextOutW(m_hDC, x, y, s, s.GetLength()); }
    int DrawText(const CString& s, LPRECT r, UINT nFormat);
    CSize GetTextExtent(const CString& s) const;
};

// The DC of BeginPaint/EndPaint for one WM_PAINT.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    // Filled by BeginPaint and needed again by EndPaint, so handlers may read it, for example
    // rcPaint, but should not change it.
    PAINTSTRUCT m_ps{};

protected:
    // Kept because the destructor must name the same window the DC came from.
    HWND m_hWnd = nullptr;
};

// GetDC / ReleaseDC of a window's client area.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd = nullptr;
};

// GetWindowDC / ReleaseDC.
class CWindowDC : public CDC {
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd = nullptr;
};

namespace afx_detail {
// Deletes the GDI wrappers whose handles are gone.
void PruneGdiMaps();
} // namespace afx_detail
