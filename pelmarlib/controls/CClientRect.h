#pragma once
// Rectangles read from a window at construction: its client rectangle, or its window rectangle in
// screen coordinates. A null window (or a window object without a window) gives an empty rectangle.

#include "platform/afx/CWnd.h"

class CClientRect : public CRect {
public:
    explicit CClientRect(HWND hWnd) {
        SetRectEmpty();
        if (hWnd != nullptr && ::IsWindow(hWnd))
            ::GetClientRect(hWnd, this);
    }
    explicit CClientRect(const CWnd* pWnd) : CClientRect(pWnd != nullptr ? pWnd->m_hWnd : HWND(nullptr)) {}
    CClientRect& operator=(const RECT& r) {
        CRect::operator=(r);
        return *this;
    }
};

class CWindowRect : public CRect {
public:
    explicit CWindowRect(HWND hWnd) {
        SetRectEmpty();
        if (hWnd != nullptr && ::IsWindow(hWnd))
            ::GetWindowRect(hWnd, this);
    }
    explicit CWindowRect(const CWnd* pWnd) : CWindowRect(pWnd != nullptr ? pWnd->m_hWnd : HWND(nullptr)) {}
    CWindowRect& operator=(const RECT& r) {
        CRect::operator=(r);
        return *this;
    }
};
