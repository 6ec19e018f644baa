#include "pelmarlib/controls/CxMemDC.h"

CxMemDC::CxMemDC(HDC hTarget, const RECT* pRect, COLORREF crBack) : m_hTarget(hTarget) {
    if (pRect != nullptr) {
        m_rect = *pRect;
    } else {
        GetClipBox(hTarget, &m_rect);
    }
    const int cx = m_rect.right - m_rect.left;
    const int cy = m_rect.bottom - m_rect.top;
    if (cx <= 0 || cy <= 0) {
        return; // nothing to buffer: drawing goes to the target itself
    }
    m_hDC = CreateCompatibleDC(hTarget);
    m_hBitmap = CreateCompatibleBitmap(hTarget, cx, cy);
    if (m_hDC == nullptr || m_hBitmap == nullptr) {
        if (m_hDC != nullptr) {
            DeleteDC(m_hDC);
        }
        if (m_hBitmap != nullptr) {
            DeleteObject(m_hBitmap);
        }
        m_hDC = nullptr;
        m_hBitmap = nullptr;
        return;
    }
    m_hOldBitmap = SelectObject(m_hDC, reinterpret_cast<HGDIOBJ>(m_hBitmap));
    m_nSaved = SaveDC(m_hDC);
    SetWindowOrgEx(m_hDC, m_rect.left, m_rect.top, nullptr);
    HBRUSH brush = CreateSolidBrush(crBack);
    FillRect(m_hDC, &m_rect, brush);
    DeleteObject(brush);
}

CxMemDC::~CxMemDC() {
    if (m_hDC == nullptr) {
        return;
    }
    // What the drawing selected goes back before the copy.
    RestoreDC(m_hDC, m_nSaved);
    BitBlt(m_hTarget, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, m_hDC,
           0, 0, SRCCOPY);
    SelectObject(m_hDC, m_hOldBitmap);
    DeleteObject(m_hBitmap);
    DeleteDC(m_hDC);
}
