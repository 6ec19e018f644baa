#include "pelmarlib/app/CExtControlBar.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/PopupMenus.h"
#include "platform/afx/CMenu.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CExtControlBar, CControlBar)

CExtControlBar::CExtControlBar() {
    InitCoWnd(this, 0x1);
}

BOOL CExtControlBar::Create(LPCTSTR lpszTitle, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
    LPCTSTR cls =
        AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
    if (!CreateEx(0, cls, lpszTitle != nullptr ? lpszTitle : u"", dwStyle | WS_CHILD | WS_CLIPCHILDREN,
                  CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    return TRUE;
}

bool CExtControlBar::FrameEnableDocking(CFrameWnd* pFrame, DWORD dwDockStyle, bool) {
    return pFrame != nullptr && pFrame->GetSafeHwnd() != nullptr &&
           pFrame->EnableDocking(dwDockStyle) != FALSE;
}

CSize CExtControlBar::CalcFixedLayout(BOOL, BOOL) {
    return CSize(m_nDockedSize, m_nDockedSize);
}

void CExtControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

void CExtControlBar::StopTracking() {
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CExtControlBar::TrackContextMenu(CPoint ptScreen) {
    CWnd* pMain = AfxGetMainWnd();
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    int bHasItems = 0;
    OnCreateContextMenuBefore(&menu, bHasItems, pMain);
    if (bHasItems) {
        menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
        bHasItems = 0;
    }
    OnCreateContextMenuAfter(&menu, bHasItems, pMain);
    if (menu.GetMenuItemCount() > 0) {
        const UINT nCmd = XTrackPopupMenu(&menu, pMain, ptScreen, 1);
        if (nCmd != 0 && pMain != nullptr)
            pMain->SendMessage(WM_COMMAND, nCmd & 0xFFFF, reinterpret_cast<LPARAM>(pMain->m_hWnd));
    }
    menu.DestroyMenu();
}

void CExtControlBar::OnSizeParent(AFX_SIZEPARENTPARAMS* pLayout) {
    if (pLayout == nullptr || (GetStyle() & WS_VISIBLE) == 0)
        return;
    RECT& r = pLayout->rect;
    const DWORD side = GetStyle() & CBRS_ALIGN_ANY;
    CRect at(r);
    if ((side & CBRS_ALIGN_TOP) != 0) {
        at.bottom = std::min<LONG>(r.bottom, r.top + m_nDockedSize);
        r.top = at.bottom;
    } else if ((side & CBRS_ALIGN_BOTTOM) != 0) {
        at.top = std::max<LONG>(r.top, r.bottom - m_nDockedSize);
        r.bottom = at.top;
    } else if ((side & CBRS_ALIGN_RIGHT) != 0) {
        at.left = std::max<LONG>(r.left, r.right - m_nDockedSize);
        r.right = at.left;
    } else {
        at.right = std::min<LONG>(r.right, r.left + m_nDockedSize);
        r.left = at.right;
    }
    SetWindowPos(nullptr, at.left, at.top, at.Width(), at.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CExtControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZEPARENT:
        OnSizeParent(reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam));
        return 0;
    case WM_IDLEUPDATECMDUI:
        OnUpdateCmdUI(GetDockingFrame(), static_cast<BOOL>(wParam));
        return 0;
    case WM_RBUTTONUP: {
        CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        ClientToScreen(&pt);
        TrackContextMenu(pt);
        return 0;
    }
    case WM_CONTEXTMENU: {
        CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        if (pt.x == -1 && pt.y == -1) {
            CRect rc;
            GetWindowRect(&rc);
            pt = rc.TopLeft();
        }
        TrackContextMenu(pt);
        return 0;
    }
    default:
        return CControlBar::WindowProc(message, wParam, lParam);
    }
}
