#pragma once
// A resizable docking bar with a gripper band and a close button in its non-client area. The docking
// host tells the bar how it is docked; a horizontally docked bar has its gripper at the left, any
// other at the top. Derived bars paint the gripper in NcPaintGripper.

#include "platform/afx/AfxGdi.h"
#include "platform/afx/CFrameWnd.h"

class CSizingControlBarG : public CWnd {
    DECLARE_DYNAMIC(CSizingControlBarG)
public:
    CSizingControlBarG() = default;

    virtual BOOL Create(LPCTSTR lpszWindowName, CWnd* pParentWnd, UINT nID,
                        DWORD dwStyle = WS_CHILD | WS_VISIBLE);

    BOOL HasGripper() const { return m_bGripper; }
    void SetGripper(BOOL bGripper);
    BOOL IsHorzDocked() const { return m_bHorzDocked; }
    void SetHorzDocked(BOOL bHorz);
    int GetGripperSize() const { return m_cyGripper; }
    // The 11 x 11 close button in window coordinates, placed at each non-client paint.
    CRect GetCloseButtonRect() const { return CRect(m_ptCloseOrg, CSize(11, 11)); }

    // Called at every idle update of the frame's command states.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
    // rcClient is the client area in window coordinates; the gripper lies beside it.
    virtual void NcPaintGripper(CDC* pDC, CRect rcClient);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PaintNonClient();

    BOOL m_bGripper = TRUE;
    BOOL m_bHorzDocked = FALSE;
    int m_cyGripper = 12;
    CPoint m_ptCloseOrg;
};
