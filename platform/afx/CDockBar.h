#pragma once
// Docking of control bars: a frame that enables docking gets a dock bar on each side it names
// (EnableDocking); a control bar docked there (DockControlBar) becomes the dock bar's child. At each
// layout pass the dock bar stacks its visible bars across its side, each at the thickness the bar
// asks for (CalcFixedLayout), and takes that strip off the frame's layout rectangle.

#include "platform/afx/CFrameWnd.h"

// The sides a bar may dock on.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;

// The dock bars' ids, one per side.
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;

class CDockBar;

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
    // The frame the bar belongs to, docked or not.
    CFrameWnd* GetDockingFrame() const;

protected:
    DWORD m_dwDockStyle = 0;
    CDockBar* m_pDockBar = nullptr;
    friend class CDockBar;
};

class CDockBar : public CWnd {
    DECLARE_DYNAMIC(CDockBar)
public:
    // One of the AFX_IDW_DOCKBAR_* ids names the side.
    BOOL Create(CFrameWnd* pFrame, UINT nID);
    // The side's CBRS_ALIGN_* bit.
    DWORD GetAlign() const;
    BOOL IsHorz() const { return (GetAlign() & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) != 0; }
    void DockControlBar(CControlBar* pBar);
    // The bars it holds, in their order across the side.
    int GetBarCount() const;
    CControlBar* GetBar(int nIndex) const;

    static DWORD AlignOf(UINT nDockBarID);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSizeParent(AFX_SIZEPARENTPARAMS* pLayout);
};
