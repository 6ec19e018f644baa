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

void CHTMLStatic::DisableScroll(int nFlags) {
    m_nNoScroll = nFlags;
    UpdateScroll();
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

void CHTMLStatic::UpdateScroll() {
    if (m_hWnd == nullptr || !::IsWindow(m_hWnd) || m_bUpdatingScroll != 0)
        return;
    m_bUpdatingScroll = 1;
    const auto hasBar = [this] { return (GetStyle() & WS_VSCROLL) != 0; };
    CRect rc;
    GetClientRect(&rc);
    int nHeight = GetItemHeight(-1);
    const bool bWant = (m_nNoScroll & 1) == 0 && nHeight > rc.Height();
    if (bWant != hasBar()) {
        ShowScrollBar(SB_VERT, bWant ? TRUE : FALSE);
        GetClientRect(&rc);
        nHeight = GetItemHeight(-1);
    }
    if (hasBar()) {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_RANGE | SIF_PAGE;
        si.nMin = 0;
        si.nMax = nHeight > 0 ? nHeight - 1 : 0;
        si.nPage = static_cast<UINT>(std::max(rc.Height(), 0));
        SetScrollInfo(SB_VERT, &si, TRUE);
    }
    m_bUpdatingScroll = 0;
    ScrollTo(hasBar() ? m_nScrollY : 0);
}

void CHTMLStatic::ScrollTo(int nOffset) {
    CRect rc;
    GetClientRect(&rc);
    const int nMax = (GetStyle() & WS_VSCROLL) != 0 ? std::max(0, GetItemHeight(-1) - rc.Height()) : 0;
    nOffset = std::clamp(nOffset, 0, nMax);
    if (nOffset == m_nScrollY)
        return;
    m_nScrollY = nOffset;
    if ((GetStyle() & WS_VSCROLL) != 0)
        SetScrollPos(SB_VERT, m_nScrollY, TRUE);
    Invalidate(TRUE);
}

void CHTMLStatic::PaintHtml(HDC hDC) {
    CRect rc;
    GetClientRect(&rc);
    if (m_bTransparent == 0) {
        HBRUSH hBrush = ::CreateSolidBrush(GetColor(m_nColorID));
        ::FillRect(hDC, &rc, hBrush);
        ::DeleteObject(hBrush);
    }
    SIZE size{};
    Prepare(hDC, &size);
    const int nSaved = ::SaveDC(hDC);
    ::IntersectClipRect(hDC, rc.left, rc.top, rc.right, rc.bottom);
    CRect rcText(rc.left, rc.top - m_nScrollY, rc.right,
                 rc.top - m_nScrollY + std::max<int>(size.cy, rc.Height()));
    m_drawer->DrawPreparedOutput(hDC, &rcText);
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
        m_nScrollY = 0;
        UpdateScroll();
        Invalidate(TRUE);
        return result;
    }
    case WM_SIZE: {
        const LRESULT result = CxStatic::WindowProc(message, wParam, lParam);
        UpdateScroll();
        return result;
    }
    case WM_VSCROLL: {
        CRect rc;
        GetClientRect(&rc);
        const int nLine = std::max(1, GetItemHeight(-1) / 20);
        int nOffset = m_nScrollY;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            nOffset -= nLine;
            break;
        case SB_LINEDOWN:
            nOffset += nLine;
            break;
        case SB_PAGEUP:
            nOffset -= rc.Height();
            break;
        case SB_PAGEDOWN:
            nOffset += rc.Height();
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            nOffset = static_cast<short>(HIWORD(wParam));
            break;
        case SB_TOP:
            nOffset = 0;
            break;
        case SB_BOTTOM:
            nOffset = GetItemHeight(-1);
            break;
        default:
            break;
        }
        ScrollTo(nOffset);
        return 0;
    }
    case WM_MOUSEWHEEL:
        if ((GetStyle() & WS_VSCROLL) != 0) {
            const int nDelta = static_cast<short>(HIWORD(wParam));
            ScrollTo(m_nScrollY - nDelta * 40 / WHEEL_DELTA);
            return 0;
        }
        break;
    default:
        break;
    }
    return CxStatic::WindowProc(message, wParam, lParam);
}
