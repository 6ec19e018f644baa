#pragma once
// The framework's picture object: a bitmap it owns, loaded from a module's bitmap resource or
// attached, drawn at its size or stretched, and lent out selected into a memory DC.

#include "platform/win/WinApi.h"

namespace ATL {

class CImage {
public:
    CImage() = default;
    ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Takes the bitmap over; a picture held before is destroyed.
    void Attach(HBITMAP hBitmap);
    HBITMAP Detach();
    void Destroy();
    // Loads a bitmap resource of the module; on failure the picture stays empty.
    void LoadFromResource(HINSTANCE hInstance, LPCTSTR pszName);
    void LoadFromResource(HINSTANCE hInstance, UINT nID) {
        LoadFromResource(hInstance, MAKEINTRESOURCE(nID));
    }

    bool IsNull() const { return m_hBitmap == nullptr; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBPP() const { return m_nBPP; }
    operator HBITMAP() const { return m_hBitmap; }

    // A memory DC with the picture selected, shared by nested calls; each GetDC needs its ReleaseDC.
    HDC GetDC() const;
    void ReleaseDC() const;

    // The whole picture at its size, its top left corner at (x, y).
    BOOL BitBlt(HDC hDest, int x, int y, DWORD dwRop = SRCCOPY) const;
    // The whole picture stretched over the rectangle, in the destination's stretch mode.
    BOOL StretchBlt(HDC hDest, const RECT& rcDest, DWORD dwRop = SRCCOPY) const;
    BOOL StretchBlt(HDC hDest, int x, int y, int cx, int cy, DWORD dwRop = SRCCOPY) const;

private:
    HBITMAP m_hBitmap = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBPP = 0;
    mutable HDC m_hDC = nullptr;
    mutable HGDIOBJ m_hOldBitmap = nullptr;
    mutable int m_nDCUses = 0;
};

} // namespace ATL

using ATL::CImage;
