#include "pelmarlib/controls/CxMemDC.h"

CxMemDC::CxMemDC(CDC* pTarget, const CRect* pRect, COLORREF crBack) : m_pTarget(pTarget) {
    if (pRect != nullptr) {
        m_rect = *pRect;
    } else if (pTarget != nullptr) {
        pTarget->GetClipBox(&m_rect);
    }
    m_bMemDC = pTarget != nullptr && !pTarget->IsPrinting();
    if (m_bMemDC) {
        // An empty rectangle or a failed bitmap leaves the DC without output: drawing goes nowhere.
        if (m_rect.Width() > 0 && m_rect.Height() > 0 && CreateCompatibleDC(pTarget)) {
            if (m_bitmap.CreateCompatibleBitmap(pTarget, m_rect.Width(), m_rect.Height())) {
                m_pOldBitmap = SelectObject(&m_bitmap);
                m_nSaved = SaveDC();
                SetMapMode(pTarget->GetMapMode());
                SetWindowOrg(m_rect.left, m_rect.top);
            } else {
                DeleteDC();
            }
        }
    } else if (pTarget != nullptr) {
        m_hDC = pTarget->m_hDC;
        m_hAttribDC = pTarget->m_hAttribDC;
        m_bPrinting = pTarget->m_bPrinting;
    }
    if (m_hDC != nullptr) {
        FillSolidRect(&m_rect, crBack);
    }
}

CxMemDC::~CxMemDC() {
    m_selected.RemoveAll();
    if (!m_bMemDC) {
        // Borrowed from the printer DC: not ours to delete.
        m_hDC = m_hAttribDC = nullptr;
        return;
    }
    if (m_hDC == nullptr) {
        return;
    }
    // What the drawing selected is dropped before the copy, so nothing stays selected in a dead DC.
    RestoreDC(m_nSaved);
    m_pTarget->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, 0, 0, SRCCOPY);
    SelectObject(m_pOldBitmap);
    DeleteDC();
}

CGdiObject* CxMemDC::Push(CGdiObject* pObject, BOOL bSelect) {
    CGdiObject* pRecorded = bSelect ? SelectObject(pObject) : pObject;
    m_selected.AddTail(pRecorded);
    return pRecorded;
}

CGdiObject* CxMemDC::Pop() {
    return m_selected.IsEmpty() ? nullptr : m_selected.RemoveTail();
}
