#pragma once
// A static whose window text is HTML drawn by the library's HTML drawer: formatted text, tables,
// pictures, links and embedded input controls. The text wraps at the control's width and scrolls
// (50 pixels a step, 40 with the wheel) when it needs more room; links show the hand cursor and a
// hover highlight, and a click hands them to the URL processor. A template static is replaced by a
// window of the control's own class over WM_RECREATEWINDOW, keeping its place, id, text and state; a
// template with WS_EX_CLIENTEDGE becomes a white bordered box.

#include "pelmarlib/controls/CxStatic.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/html/CPPHtmlDrawer.h"

constexpr UINT idHTMLStatic = 20958;

// The drawer's repaint request; wParam the hyperlink index.
constexpr UINT WM_HTMLSTATIC_REPAINT = 1125;
// Watches the mouse leaving a hot hyperlink.
constexpr UINT_PTR kHTMLStaticHoverTimer = 5482;
constexpr UINT kHTMLStaticHoverDelay = 50;
constexpr int kHTMLStaticScrollStep = 50;
constexpr int kHTMLStaticWheelStep = 40;

// Scroll bars of DisableScroll and GetShownScrollBars.
constexpr DWORD kHTMLScrollVert = 1;
constexpr DWORD kHTMLScrollHorz = 2;

// The background colour id of a control that does not say otherwise (the dialog's).
constexpr DWORD kHTMLStaticBackground = 0x40000;

class CHTMLStatic : public CxStatic {
public:
    CHTMLStatic();
    ~CHTMLStatic() override;

    // A hook for derived classes; 1 here.
    virtual BOOL OnParentEraseBG(CDC* pDC);
    // The co-window hook: the static's, except that a transparent control, which paints no
    // background of its own, leaves its place to the parent's background.
    int OnParentEraseBG(CDC* pDC, CWnd* pWnd) override;

    // A hidden child of the control's own class with the application's font; the caller shows it.
    BOOL Create(CWnd* pParent, LPCWSTR pszText, CRect rect, UINT nID);

    // 20958 the control; the rest as the static answers.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // Receives the hyperlink clicks.
    void SetUrlProcessor(CPPHtmlDrawer_UrlProcessor* pProcessor) { m_drawer.SetUrlProcessor(pProcessor); }
    // An embedded control of the drawn HTML, by id or name; null when there is none.
    CWnd* GetHTMLCtrl(UINT nID) { return m_drawer.GetControl(nID); }
    CWnd* GetHTMLCtrl(LPCWSTR pszName) { return m_drawer.GetControl(pszName); }
    // kHTMLScrollVert, kHTMLScrollHorz: bars that never show; from the next layout on.
    void DisableScroll(DWORD dwBars) { m_dwDisabledScroll = dwBars; }
    void SetTransparent(BOOL bTransparent, DWORD dwColorID);

    // The height the text needs at the client width.
    int GetMinHeight();
    // The height the text needs at nWidth (-1: the client width); the layout is put back afterwards.
    int GetItemHeight(int nWidth = -1);
    // Lays the text out at the client width and shows or hides the scroll bars.
    void PrepareControl();

    DWORD GetShownScrollBars() const { return m_dwShownScroll; }
    int IsBordered() const { return m_bBordered; }
    int IsTransparent() const { return m_bTransparent; }
    const CRect& GetHotRect() const { return m_rcHot; }
    CPPHtmlDrawer& GetDrawer() { return m_drawer; }

protected:
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LRESULT OnRecreateWindow(WPARAM wParam, LPARAM lParam);
    LRESULT OnRepaintRequest(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnTimer(UINT_PTR nIDEvent);
    void OnSize(UINT nType, int cx, int cy);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    void OnLButtonDown(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()

    int m_nVScrollPos = 0;
    int m_nHScrollPos = 0;

private:
    // One layout pass and the bars it needs; nDepth stops a layout that never settles.
    void PrepareControlPass(int nDepth);
    // Sets one bar after a layout; true when the bar was shown or hidden, so the layout must run again.
    bool UpdateBar(int nBar, DWORD dwBit, int nClient, int nNeeded);
    // The new position of a scroll request on the bar.
    int ScrollTarget(int nBar, UINT nSBCode);
    // A click at a client point goes to the drawer, or to the embedded control under it.
    void Click(const MSG& msg);
    void InvalidateInParent(const CRect& rcClient);
    void InvalidateHot();
    CString WindowText() const;

    CPPHtmlDrawer m_drawer;
    int m_bCreated = 0;
    CRect m_rcHot;
    int m_bBordered = 0;
    int m_bTransparent = 0;
    DWORD m_dwBackgroundID = kHTMLStaticBackground;
    DWORD m_dwDisabledScroll = 0;
    DWORD m_dwShownScroll = 0;
    int m_nPreparing = 0;
};
