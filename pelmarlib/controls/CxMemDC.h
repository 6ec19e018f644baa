#pragma once
// A double buffer: drawing goes into a memory bitmap over a rectangle of the target, in the target's
// coordinates, and lands on the target in one copy when the object goes.

#include "platform/win/WinApi.h"

class CxMemDC {
public:
    // A null rectangle takes the target's clip box. The buffer starts filled with crBack.
    CxMemDC(HDC hTarget, const RECT* pRect, COLORREF crBack);
    ~CxMemDC();
    CxMemDC(const CxMemDC&) = delete;
    CxMemDC& operator=(const CxMemDC&) = delete;

    operator HDC() const { return m_hDC != nullptr ? m_hDC : m_hTarget; }
    const RECT& GetRect() const { return m_rect; }

private:
    HDC m_hTarget;
    HDC m_hDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    int m_nSaved = 0;
    RECT m_rect{};
};
