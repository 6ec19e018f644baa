#pragma once
// The small frame of a floating bar: a pop-up owned by the frame the bar belongs to, holding one dock
// bar (AFX_IDW_DOCKBAR_FLOAT) with the bar in it. The frame draws its own non-client part (a border
// and a caption band with the bar's title), takes the bar's floating size (CalcDynamicLayout) plus
// that part at every layout, and lets the user resize it by its border; the new size becomes the
// bar's floating size.

#include "platform/afx/CDockBar.h"

class CMiniDockFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMiniDockFrameWnd)
public:
    // A hidden pop-up owned by pParent (a frame) with its dock bar; dwBarStyle is the floating bar's
    // CBRS_ALIGN_* request.
    virtual BOOL Create(CWnd* pParent, DWORD dwBarStyle);
    CDockBar* GetDockBar() { return &m_wndDockBar; }
    // The bar it holds, or null.
    CControlBar* GetControlBar() const;

    // The non-client part: border width on the left and right, height above (border and caption) and
    // below the bar.
    virtual void GetNcMetrics(int& nBorder, int& nTop, int& nBottom) const;
    // Sizes the frame to its bar's floating size and the bar to the frame's client area; the caption
    // shows the bar's title.
    void RecalcLayout(BOOL bNotify = TRUE) override;

    // While the user drags the border.
    bool IsResizing() const { return m_nResizeHit != 0; }
    // Ends a resize where it stands.
    void EndResizing();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The non-client part of a screen point: HTCLIENT, HTCAPTION, a border code or HTNOWHERE.
    UINT HitTest(CPoint ptScreen) const;
    void PaintNonClient();
    void LayoutClient();
    void TrackResize(CPoint ptScreen);

    CDockBar m_wndDockBar;
    UINT m_nResizeHit = 0;
    CPoint m_ptResizeStart;
    CRect m_rcResizeStart;
    int m_bInLayout = 0;
};
