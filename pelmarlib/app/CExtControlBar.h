#pragma once
// The docking toolkit's control bar as this library uses it: a child bar of a frame that takes its
// side of the frame's layout (the CBRS_ALIGN_* bit of its style) at its docked size, carries the
// co-window behaviour, and builds its context menu through its co-window's hooks and the library's
// popup-menu function, sending the chosen command to the main window. A docked bar can be switched
// into auto-hide mode: it then floats as the slide-out of a tab on the auto-hide tab bar of its side
// (CAutoHideTabBar.h), the four of which a frame gets from FrameInjectAutoHideAreas.

#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/CDockBar.h"
#include "platform/afx/CMiniDockFrameWnd.h"

class CAutoHideTabBar;

class CExtControlBar : public CControlBar, public CCoWnd {
    DECLARE_DYNAMIC(CExtControlBar)
public:
    CExtControlBar();

    // A child of the frame with the title, id and style (one CBRS_ALIGN_* bit names its side).
    virtual BOOL Create(LPCTSTR lpszTitle, CWnd* pParentWnd, UINT nID,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT);
    // The frame's dock bars on the sides of the mask (CBRS_ALIGN_* bits); with bReplaceFloatingWnd its
    // bars float in the toolkit's floating frames.
    static bool FrameEnableDocking(CFrameWnd* pFrame, DWORD dwDockStyle = CBRS_ALIGN_ANY,
                                   bool bReplaceFloatingWnd = true);
    // Docked: (the docked size, the docked size).
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    // Called at every idle update of the frame's command states.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
    // The end of mouse tracking: the capture is given back.
    virtual void StopTracking();

    // Width across a left or right side, height across a top or bottom one.
    void SetDockedSize(int nSize) { m_nDockedSize = nSize; }
    int GetDockedSize() const { return m_nDockedSize; }

    // The bar's context menu at the screen point: the co-window's hooks fill it, a chosen command
    // goes to the main window.
    void TrackContextMenu(CPoint ptScreen);

    // ---- auto-hide

    // The four auto-hide tab bars of the frame (5588 top, 5589 left, 5591 bottom, 5590 right), each
    // docked on its side and kept in the frame's co-window. False as soon as one cannot be made.
    static bool FrameInjectAutoHideAreas(CFrameWnd* pFrame);
    // Switches the mode; only the first argument counts. On: a docked bar keeps its docked size and
    // dock bar aside and goes onto the tab bar of its side (nothing changes when it is not docked or
    // the frame has no tab bar there). Off: it leaves the tab bar and docks again where it was, at its
    // former size. Returns the previous mode.
    virtual bool AutoHideModeSet(bool bAutoHideMode, bool bAnimate = false, bool bRecalcLayout = true,
                                 bool bForceNoShow = false);
    bool AutoHideModeGet() const { return (m_dwExtState & extStateAutoHide) != 0; }
    // The tab bar the bar is on while auto-hidden, else null.
    CAutoHideTabBar* GetAutoHideArea() const { return m_pAutoHideArea; }
    // The dock bar the bar was docked in when it went into auto-hide mode.
    UINT GetAutoHideDockBarID() const { return m_nAutoHideDockBarID; }
    // The frame's show/hide command for this bar: an auto-hidden bar that is hidden goes onto its tab
    // bar again and is shown; otherwise the visibility toggles (a hidden auto-hidden bar leaves its tab
    // bar).
    virtual void OnFrameBarCheckCmd(bool bResizableCheckmarks = false);
    // The bar-check command of the frame for the bar with the id: toolkit bars through their own
    // OnFrameBarCheckCmd, others through the frame's toggle. False when the frame has no such bar.
    static bool DoFrameBarCheckCmd(CFrameWnd* pFrame, UINT nBarID, bool bResizableCheckmarks = false);
    // The command's check mark from the bar's visibility (an auto-hidden bar counts as shown). False
    // when the frame has no such bar.
    static bool DoFrameBarCheckUpdate(CFrameWnd* pFrame, CCmdUI* pCmdUI, bool bResizableCheckmarks = false);

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        return CCoWnd::GetBaseClass(nID, pszName);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Takes the bar's strip off the layout rectangle.
    void OnSizeParent(AFX_SIZEPARENTPARAMS* pLayout);

    static bool _FrameInjectAutoHideAreasImpl(CFrameWnd* pFrame);

    enum : DWORD { extStateAutoHide = 0x1 };
    int m_nDockedSize = 200;
    DWORD m_dwExtState = 0;
    CAutoHideTabBar* m_pAutoHideArea = nullptr;
    UINT m_nAutoHideDockBarID = 0;
    int m_nDockedSizeSaved = 0;
};

// The toolkit's floating frame: a right click on its caption shows the context menu of the bar in it.
class CExtMiniDockFrameWnd : public CMiniDockFrameWnd {
    DECLARE_DYNCREATE(CExtMiniDockFrameWnd)
public:
    // A resize in progress ends; on the caption the bar's menu is shown at the screen point; any other
    // part, or a frame without a toolkit bar, gets the default handling.
    void OnNcRButtonDown(UINT nHitTest, CPoint point);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
