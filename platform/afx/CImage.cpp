/*
 * Owns one bitmap and lends it out through a shared, counted memory DC. Attach records the size
 * and depth that the drawing calls use as their source area, and those calls borrow the DC through
 * GetDC and ReleaseDC. Detach ends any outstanding loans before the handle leaves the object.
 */
#include "platform/afx/CImage.h"

namespace ATL {

CImage::~CImage() {
    Destroy();
}

void CImage::Attach(HBITMAP hBitmap) {
    Destroy();
    if (hBitmap == nullptr)
        return;
    BITMAP bm{};
    // A handle that GetObject does not accept leaves the picture empty and still belongs to the
    // caller.
    if (::GetObject(hBitmap, sizeof bm, &bm) == 0)
        return;
    m_hBitmap = hBitmap;
    m_nWidth = bm.bmWidth;
    m_nHeight = bm.bmHeight;
    m_nBPP = bm.bmBitsPixel;
}

HBITMAP CImage::Detach() {
    // A DC still lent out would keep the bitmap selected in it.
    while (m_nDCUses > 0)
        ReleaseDC();
    // From here the caller owns the bitmap and must delete it, as Destroy does.
    HBITMAP h = m_hBitmap;
    m_hBitmap = nullptr;
    m_nWidth = m_nHeight = m_nBPP = 0;
    return h;
}

void CImage::Destroy() {
    if (HBITMAP h = Detach())
        ::DeleteObject(h);
}

void CImage::LoadFromResource(HINSTANCE hInstance, LPCTSTR pszName) {
    Destroy();
    Attach(::LoadBitmap(hInstance, pszName));
}

HDC CImage::GetDC() const {
    if (m_hBitmap == nullptr)
        return nullptr;
    // A bitmap can be selected into only one DC at a time, so nested calls share the first one.
    if (m_nDCUses++ == 0) {
        m_hDC = ::CreateCompatibleDC(nullptr);
        m_hOldBitmap = ::SelectObject(m_hDC, reinterpret_cast<HGDIOBJ>(m_hBitmap));
    }
    return m_hDC;
}

void CImage::ReleaseDC() const {
    // Surplus calls are ignored, and only the last release frees the DC. The old bitmap goes back
    // first, since a bitmap still selected in a DC cannot be deleted.
    if (m_nDCUses <= 0 || --m_nDCUses > 0)
        return;
    ::SelectObject(m_hDC, m_hOldBitmap);
    ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_hOldBitmap = nullptr;
}

BOOL CImage::BitBlt(HDC hDest, int x, int y, DWORD dwRop) const {
    HDC hSrc = GetDC();
    if (hSrc == nullptr || hDest == nullptr) {
        // GetDC may have succeeded with only the destination missing, so its count must be given
        // back.
        if (hSrc != nullptr)
            ReleaseDC();
        return FALSE;
    }
    const BOOL ok = ::BitBlt(hDest, x, y, m_nWidth, m_nHeight, hSrc, 0, 0, dwRop);
    ReleaseDC();
    return ok;
}

BOOL CImage::StretchBlt(HDC hDest, const RECT& rcDest, DWORD dwRop) const {
    // The right and bottom edges are exclusive: 10, 10, 110, 60 is 100 by 50.
    return StretchBlt(hDest, rcDest.left, rcDest.top, rcDest.right - rcDest.left, rcDest.bottom - rcDest.top,
                      dwRop);
}

BOOL CImage::StretchBlt(HDC hDest, int x, int y, int cx, int cy, DWORD dwRop) const {
    HDC hSrc = GetDC();
    if (hSrc == nullptr || hDest == nullptr) {
        if (hSrc != nullptr)
            ReleaseDC();
        return FALSE;
    }
    const BOOL ok = ::StretchBlt(hDest, x, y, cx, cy, hSrc, 0, 0, m_nWidth, m_nHeight, dwRop);
    ReleaseDC();
    return ok;
}

} // namespace ATL
