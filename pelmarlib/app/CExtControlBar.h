#pragma once
// The docking toolkit's control bar as this library uses it: a child bar of a frame that takes its
// side of the frame's layout (the CBRS_ALIGN_* bit of its style) at its docked size, carries the
// co-window behaviour, and builds its context menu through its co-window's hooks and the library's
// popup-menu function, sending the chosen command to the main window.

#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/CDockBar.h"

class CExtControlBar : public CControlBar, public CCoWnd {
    DECLARE_DYNAMIC(CExtControlBar)
public:
    CExtControlBar();

    // A child of the frame with the title, id and style (one CBRS_ALIGN_* bit names its side).
    virtual BOOL Create(LPCTSTR lpszTitle, CWnd* pParentWnd, UINT nID,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT);
    // The frame's dock bars on the sides of the mask (CBRS_ALIGN_* bits).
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

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        return CCoWnd::GetBaseClass(nID, pszName);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Takes the bar's strip off the layout rectangle.
    void OnSizeParent(AFX_SIZEPARENTPARAMS* pLayout);

    int m_nDockedSize = 200;
};
