/*
 * Lets a control bar take its strip of the frame's layout, show a context menu and move between
 * its dock bar and the auto-hide tab bar of its side. The frame's WM_SIZEPARENT reaches
 * OnSizeParent through WindowProc, and right clicks on the bar or on its floating frame's caption
 * end in TrackContextMenu. Auto-hide needs FrameInjectAutoHideAreas to have run on the frame
 * first: it stores a tab bar for each side in the frame's co-window, where AutoHideModeSet looks
 * it up by dock bar id. The mode flag and the tab bar pointer are set and cleared together there.
 */
#include "pelmarlib/app/CExtControlBar.h"

#include "pelmarlib/app/CAutoHideTabBar.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "pelmarlib/core/PopupMenus.h"
#include "platform/afx/CMenu.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CExtControlBar, CControlBar)
IMPLEMENT_DYNCREATE(CExtMiniDockFrameWnd, CMiniDockFrameWnd)

CExtControlBar::CExtControlBar() {
    InitCoWnd(this, 0x1);
}

BOOL CExtControlBar::Create(LPCTSTR lpszTitle, CWnd* pParentWnd, UINT nID, DWORD dwStyle) {
    LPCTSTR cls =
        AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_BTNFACE));
    // The window starts with an empty rectangle; a docked bar gets its place from OnSizeParent at
    // the frame's next layout.
    if (!CreateEx(0, cls, lpszTitle != nullptr ? lpszTitle : u"", dwStyle | WS_CHILD | WS_CLIPCHILDREN,
                  CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    return TRUE;
}

bool CExtControlBar::FrameEnableDocking(CFrameWnd* pFrame, DWORD dwDockStyle, bool bReplaceFloatingWnd) {
    if (pFrame == nullptr || pFrame->GetSafeHwnd() == nullptr || pFrame->EnableDocking(dwDockStyle) == FALSE)
        return false;
    // Must follow EnableDocking, which in MFC sets the floating frame class to the standard one
    // and would overwrite a class set earlier.
    if (bReplaceFloatingWnd)
        pFrame->m_pFloatingFrameClass = RUNTIME_CLASS(CExtMiniDockFrameWnd);
    return true;
}

// ---- auto-hide

bool CExtControlBar::FrameInjectAutoHideAreas(CFrameWnd* pFrame) {
    return _FrameInjectAutoHideAreasImpl(pFrame);
}

// Each tab bar belongs to the unique_ptr until it is made and docked; then the pointer is released
// to the co-window. A failure on one side returns false at once, without the closing layout, and
// the sides stored before it stay in place.
bool CExtControlBar::_FrameInjectAutoHideAreasImpl(CFrameWnd* pFrame) {
    if (pFrame == nullptr || pFrame->GetSafeHwnd() == nullptr || g_pThisAPP == nullptr)
        return false;
    CCoWnd* pCo = g_pThisAPP->GetCoWnd(pFrame);
    // GetBaseClass returns an untyped pointer, so the cast relies on the id asked for naming the
    // same class as the cast.
    auto* pCoEx = pCo != nullptr ? static_cast<CCoWndEx*>(pCo->GetBaseClass(idCoWndEx)) : nullptr;
    if (pCoEx == nullptr)
        return false;
    struct Side {
        UINT nID;
        UINT nDockBarID;
    };
    static constexpr Side kSides[] = {{kAutoHideTop, AFX_IDW_DOCKBAR_TOP},
                                      {kAutoHideLeft, AFX_IDW_DOCKBAR_LEFT},
                                      {kAutoHideBottom, AFX_IDW_DOCKBAR_BOTTOM},
                                      {kAutoHideRight, AFX_IDW_DOCKBAR_RIGHT}};
    for (const Side& side : kSides) {
        auto pArea = std::make_unique<CAutoHideTabBar>();
        if (!pArea->Create(pFrame, side.nID))
            return false;
        if (!pFrame->DockControlBar(pArea.get(), side.nDockBarID)) {
            // The window goes first, while its object still exists; the unique_ptr deletes the
            // object on return.
            pArea->DestroyWindow();
            return false;
        }
        // Without tabs it takes no room; visible, it takes its strip as soon as it has one.
        pArea->ShowWindow(SW_SHOWNOACTIVATE);
        pCoEx->SetAutoHideArea(side.nDockBarID, pArea.release());
    }
    pFrame->RecalcLayout();
    return true;
}

// The result is the mode before the call, so switching on returns false both when it worked and
// when it was refused; a caller that has to know asks AutoHideModeGet afterwards.
bool CExtControlBar::AutoHideModeSet(bool bAutoHideMode, bool, bool, bool) {
    const bool bWas = AutoHideModeGet();
    if (bAutoHideMode == bWas)
        return bWas;
    if (bAutoHideMode) {
        CDockBar* pDock = GetDockBar();
        if (pDock == nullptr || pDock->GetSafeHwnd() == nullptr || pDock->IsFloating() ||
            g_pThisAPP == nullptr)
            return bWas;
        const UINT nDockBarID = static_cast<UINT>(pDock->GetDlgCtrlID());
        CCoWnd* pCo = g_pThisAPP->GetCoWnd(AfxGetParentFrame(pDock));
        auto* pCoEx = pCo != nullptr ? static_cast<CCoWndEx*>(pCo->GetBaseClass(idCoWndEx)) : nullptr;
        auto* pArea =
            pCoEx != nullptr ? dynamic_cast<CAutoHideTabBar*>(pCoEx->GetAutoHideArea(nDockBarID)) : nullptr;
        // A tab bar is itself a CExtControlBar docked on that side, so it could find itself here;
        // it must not become a tab of its own strip.
        if (pArea == nullptr || pArea == this)
            return bWas;
        // The docked size, the dock bar id, the tab bar and the flag are recorded before AddBar,
        // which takes the bar out of its dock bar; from then on the dock bar id could no longer be
        // read from the bar's parent.
        m_nDockedSizeSaved = m_nDockedSize;
        m_nAutoHideDockBarID = nDockBarID;
        m_pAutoHideArea = pArea;
        m_dwExtState |= extStateAutoHide;
        pArea->AddBar(this);
        if (auto* pMain = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
            pMain->RecalcLayout();
        return bWas;
    }
    CAutoHideTabBar* pArea = m_pAutoHideArea;
    // The frame is taken from the tab bar, which is docked on it, because the auto-hidden bar sits
    // in a floating frame. It is read before RemoveBar and before the pointer is cleared.
    CFrameWnd* pFrame = pArea != nullptr ? pArea->GetDockingFrame() : GetDockingFrame();
    if (pArea != nullptr && pArea->GetSafeHwnd() != nullptr)
        pArea->RemoveBar(this);
    m_pAutoHideArea = nullptr;
    m_dwExtState &= ~extStateAutoHide;
    // Put back before docking, so that the layout that follows uses the former size.
    m_nDockedSize = m_nDockedSizeSaved;
    if (pFrame != nullptr)
        pFrame->DockControlBar(this, m_nAutoHideDockBarID);
    return bWas;
}

void CExtControlBar::OnFrameBarCheckCmd(bool) {
    CFrameWnd* pFrame = GetDockingFrame();
    if (pFrame == nullptr)
        return;
    const bool bVisible = (GetStyle() & WS_VISIBLE) != 0;
    // A hidden bar in auto-hide mode has lost its tab, so it is made visible and added again; the
    // plain toggle below would not go through AddBar first.
    if (AutoHideModeGet() && !bVisible && m_pAutoHideArea != nullptr) {
        ShowWindow(SW_SHOWNOACTIVATE);
        m_pAutoHideArea->AddBar(this);
        return;
    }
    // The FALSE asks for the change at once, not delayed, because ShowOrRemoveBar then decides by
    // the window's visibility.
    pFrame->ShowControlBar(this, !bVisible, FALSE);
    if (AutoHideModeGet() && m_pAutoHideArea != nullptr)
        m_pAutoHideArea->ShowOrRemoveBar(this);
}

bool CExtControlBar::DoFrameBarCheckCmd(CFrameWnd* pFrame, UINT nBarID, bool bResizableCheckmarks) {
    CControlBar* pBar = pFrame != nullptr ? pFrame->GetControlBar(nBarID) : nullptr;
    if (pBar == nullptr)
        return false;
    if (auto* pExt = dynamic_cast<CExtControlBar*>(pBar)) {
        pExt->OnFrameBarCheckCmd(bResizableCheckmarks);
        return true;
    }
    return pFrame->OnBarCheck(nBarID) != FALSE;
}

bool CExtControlBar::DoFrameBarCheckUpdate(CFrameWnd* pFrame, CCmdUI* pCmdUI, bool bResizableCheckmarks) {
    (void)bResizableCheckmarks;
    CControlBar* pBar =
        pFrame != nullptr && pCmdUI != nullptr ? pFrame->GetControlBar(pCmdUI->m_nID) : nullptr;
    if (pBar == nullptr)
        return false;
    auto* pExt = dynamic_cast<CExtControlBar*>(pBar);
    const bool bShown = (pExt != nullptr && pExt->AutoHideModeGet()) ||
                        (pBar->GetSafeHwnd() != nullptr && (pBar->GetStyle() & WS_VISIBLE) != 0);
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(bShown ? 1 : 0);
    return true;
}

CSize CExtControlBar::CalcFixedLayout(BOOL, BOOL) {
    return CSize(m_nDockedSize, m_nDockedSize);
}

void CExtControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

void CExtControlBar::StopTracking() {
    // Another window's capture is left alone.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

// The co-window's two hooks fill the menu in turn, with a separator between them when the first
// reports items through bHasItems. The flag is reset so that the second hook starts from zero. An
// empty menu is not shown.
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
        // Zero means that nothing was chosen. The mask keeps the high word of wParam, the
        // notification code, at zero.
        if (nCmd != 0 && pMain != nullptr)
            pMain->SendMessage(WM_COMMAND, nCmd & 0xFFFF, reinterpret_cast<LPARAM>(pMain->m_hWnd));
    }
    menu.DestroyMenu();
}

// Cuts the bar's strip off the rectangle that the frame passes from child to child, so the next
// one sees only what is left. With a docked size of 200 and a rectangle from 0 to 800 across, a
// left bar gets 0 to 200 and leaves 200 to 800. If only 150 remain, the bar gets 150 and leaves
// nothing. A hidden bar takes no room, and a style without a side bit counts as left.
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
        // The message carries client coordinates; the signed casts keep negative ones. Returning
        // without the default handling also keeps Windows from sending a WM_CONTEXTMENU for the
        // same click, which would show the menu twice.
        CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        ClientToScreen(&pt);
        TrackContextMenu(pt);
        return 0;
    }
    case WM_CONTEXTMENU: {
        CPoint pt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        // Both coordinates are -1 when the menu was asked for by keyboard; it then opens at the
        // bar's top left corner. Otherwise they are screen coordinates already.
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

// ---- the toolkit's floating frame

void CExtMiniDockFrameWnd::OnNcRButtonDown(UINT nHitTest, CPoint point) {
    // A right click during a resize only ends the resize, wherever it lands, and shows no menu.
    if (IsResizing()) {
        EndResizing();
        return;
    }
    auto* pBar = nHitTest == HTCAPTION ? dynamic_cast<CExtControlBar*>(GetControlBar()) : nullptr;
    if (pBar == nullptr) {
        DefWindowProc(WM_NCRBUTTONDOWN, nHitTest, MAKELPARAM(point.x, point.y));
        return;
    }
    // Non-client mouse messages carry screen coordinates, so the point needs no conversion.
    pBar->TrackContextMenu(point);
}

LRESULT CExtMiniDockFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCRBUTTONDOWN) {
        OnNcRButtonDown(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    }
    return CMiniDockFrameWnd::WindowProc(message, wParam, lParam);
}
