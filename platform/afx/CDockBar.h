#pragma once
// Docking of control bars: a frame that enables docking gets a dock bar on each side it names
// (EnableDocking); a control bar docked there (DockControlBar) becomes the dock bar's child. At each
// layout pass the dock bar stacks its visible bars across its side, each at the thickness the bar
// asks for (CalcFixedLayout), and takes that strip off the frame's layout rectangle. A floating bar
// sits in the dock bar of its own small frame (CMiniDockFrameWnd.h).

#include "platform/afx/CFrameWnd.h"

// The dock bars' ids, one per side.
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
// The dock bar of a floating frame.
constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;

class CDockBar;
class CMiniDockFrameWnd;

// A bar that can sit in a dock bar.
class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
public:
    // The size the bar takes: its cy across a top or bottom side, its cx across a left or right one.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    // The sides the bar may dock on (CBRS_ALIGN_* bits).
    virtual void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle & CBRS_ALIGN_ANY; }
    DWORD GetEnabledDocking() const { return m_dwDockStyle; }
    // The dock bar that holds the bar, null while it is not docked.
    CDockBar* GetDockBar() const { return m_pDockBar; }
    // The frame the bar belongs to, docked or floating.
    CFrameWnd* GetDockingFrame() const;

    // Floating: the bar sits in a floating frame's dock bar.
    BOOL IsFloating() const;
    // The floating frame that holds the bar, null while it is not floating.
    CMiniDockFrameWnd* GetFloatingFrame() const;
    // The size the bar takes when floating; nLength and dwMode are for bars that wrap.
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);
    // The remembered floating size (the bar's own, without the floating frame's border) and position
    // (the floating frame's top-left corner, screen coordinates).
    CSize GetFloatingSize() const { return m_szFloat; }
    void SetFloatingSize(CSize size) { m_szFloat = size; }
    CPoint GetFloatingPos() const { return m_ptFloat; }
    void SetFloatingPos(CPoint point) { m_ptFloat = point; }

protected:
    DWORD m_dwDockStyle = 0;
    CDockBar* m_pDockBar = nullptr;
    CSize m_szFloat{0, 0};
    CPoint m_ptFloat{0, 0};
    friend class CDockBar;
};

class CDockBar : public CWnd {
    DECLARE_DYNAMIC(CDockBar)
public:
    // One of the AFX_IDW_DOCKBAR_* ids names the side (AFX_IDW_DOCKBAR_FLOAT: a floating frame's).
    BOOL Create(CFrameWnd* pFrame, UINT nID);
    // The side's CBRS_ALIGN_* bit (none for a floating frame's).
    DWORD GetAlign() const;
    BOOL IsFloating() const;
    BOOL IsHorz() const { return (GetAlign() & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0; }
    // The bar becomes a child of the dock bar; it is no longer in the dock bar it was in.
    void DockControlBar(CControlBar* pBar);
    // The bars it holds, in their order across the side.
    int GetBarCount() const;
    CControlBar* GetBar(int nIndex) const;

    static DWORD AlignOf(UINT nDockBarID);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSizeParent(AFX_SIZEPARENTPARAMS* pLayout);
};
