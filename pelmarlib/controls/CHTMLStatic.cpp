#include "pelmarlib/controls/CHTMLStatic.h"

#include <algorithm>

#include "pelmarlib/html/CPPHtmlDrawer.h"

IMPLEMENT_DYNAMIC(CHTMLStatic, CxStatic)

CHTMLStatic::CHTMLStatic() : m_drawer(std::make_unique<CPPHtmlDrawer>()) {}

CHTMLStatic::~CHTMLStatic() = default;

void* CHTMLStatic::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idHTMLStatic)
        return this;
    return CxStatic::GetBaseClass(nID, pszName);
}

void CHTMLStatic::SetTransparent(int bTransparent, DWORD nColorID) {
    m_bTransparent = bTransparent;
    m_nColorID = nColorID;
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

void CHTMLStatic::Prepare(HDC hDC, SIZE* pSize) {
    CRect rc;
    GetClientRect(&rc);
    CString sText;
    GetWindowText(sText);
    m_drawer->SetWindow(this);
    m_drawer->SetMaxWidth(std::max(1, rc.Width()));
    HGDIOBJ old = nullptr;
    if (HFONT hFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0)))
        old = ::SelectObject(hDC, reinterpret_cast<HGDIOBJ>(hFont));
    SIZE size{};
    m_drawer->PrepareOutput(hDC, sText, &size);
    if (old != nullptr)
        ::SelectObject(hDC, old);
    if (pSize != nullptr)
        *pSize = size;
}

int CHTMLStatic::GetItemHeight(int nItem) {
    (void)nItem;
    if (m_hWnd == nullptr || !::IsWindow(m_hWnd))
        return 0;
    HDC hDC = ::GetDC(m_hWnd);
    SIZE size{};
    Prepare(hDC, &size);
    ::ReleaseDC(m_hWnd, hDC);
    return size.cy;
}

void CHTMLStatic::PaintHtml(HDC hDC) {
    CRect rc;
    GetClientRect(&rc);
    if (m_bTransparent == 0) {
        HBRUSH hBrush = ::CreateSolidBrush(GetColor(m_nColorID));
        ::FillRect(hDC, &rc, hBrush);
        ::DeleteObject(hBrush);
    }
    Prepare(hDC, nullptr);
    const int nSaved = ::SaveDC(hDC);
    ::IntersectClipRect(hDC, rc.left, rc.top, rc.right, rc.bottom);
    m_drawer->DrawPreparedOutput(hDC, &rc);
    ::RestoreDC(hDC, nSaved);
}

LRESULT CHTMLStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        if (wParam != 0)
            PaintHtml(reinterpret_cast<HDC>(wParam));
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hDC = ::BeginPaint(m_hWnd, &ps);
        if (ps.fErase)
            PaintHtml(hDC);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        const LRESULT result = CStatic::WindowProc(message, wParam, lParam);
        Invalidate(TRUE);
        return result;
    }
    default:
        return CxStatic::WindowProc(message, wParam, lParam);
    }
}
