#pragma once
// The auto-hide tab bar of one side of a frame: a thin strip (a CxTab, id 5551) with one tab for each
// bar of that side in auto-hide mode. Such a bar floats in its own floating frame; choosing its tab,
// or resting the pointer on it for 300 ms, slides the frame out next to the strip over the frame's
// content, and 300 ms after the pointer has left the strip and the bar (unless the bar has the focus
// or its frame is being resized) it slides back. Only the selected tab's bar is ever out.
//
// The side is the window id: 5588 top, 5589 left, 5590 right, 5591 bottom. Without tabs the bar takes
// no room.

#include "pelmarlib/app/CExtControlBar.h"
#include "pelmarlib/controls/CxTab.h"

constexpr UINT kAutoHideTop = 5588;
constexpr UINT kAutoHideLeft = 5589;
constexpr UINT kAutoHideRight = 5590;
constexpr UINT kAutoHideBottom = 5591;

constexpr UINT kAutoHideStripID = 5551;
constexpr UINT_PTR kAutoHideWatchTimer = 5552; // pointer watch while a bar is out
constexpr UINT_PTR kAutoHideHideTimer = 5549;  // slides the bar back
constexpr UINT_PTR kAutoHideHoverTimer = 5554; // shows the bar whose tab the pointer rests on
// Posted to itself after each size change: slide the bar out again once the queue is through.
constexpr UINT WM_AUTOHIDE_SLIDEOUT = 32770;

class CAutoHideTabBar : public CExtControlBar {
    DECLARE_DYNAMIC(CAutoHideTabBar)
public:
    CAutoHideTabBar();

    using CExtControlBar::Create;
    // A hidden child of the frame with the side's id and bar style, holding its strip (the side's strip
    // style, the application's font 0); it may dock on any side. FALSE when the window cannot be made.
    virtual BOOL Create(CFrameWnd* pParentWnd, UINT nID);

    // Puts a bar that enters auto-hide mode (or is shown again while auto-hidden) onto the strip: the
    // bar floats with its extent across the side, gets a tab titled with its window text, is selected
    // and slid out when it is the only tab, and stays in when another tab is selected.
    void AddBar(CExtControlBar* pBar);
    // Removes the bar's tab and lays the frame out; null when the strip has no tab for it.
    CExtControlBar* RemoveBar(CExtControlBar* pBar);
    // AddBar when the bar's window is visible, RemoveBar otherwise.
    void ShowOrRemoveBar(CExtControlBar* pBar);

    // Zero without tabs; else the frame's client width by the strip's height (top, bottom) or the
    // strip's width by the frame's client height (left, right).
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;

    // Slides the selected tab's bar out next to the strip.
    void SlideOut();

    // The side's CBRS_ALIGN_* bit (from the id), or 0 for any other id.
    DWORD GetSide() const;
    CxTab& GetStrip() { return m_wndTab; }
    // The bar of a tab, or null.
    CExtControlBar* GetTabBar(int nIndex) const;
    // The selected tab's bar, or null.
    CExtControlBar* GetSelectedBar() const;
    int GetHotTab() const { return m_nHotTab; }
    bool IsHidePending() const { return m_nHidePending != 0; }
    bool IsHoverPending() const { return m_nHoverPending != 0; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT nType, int cx, int cy);
    void OnTimer(UINT_PTR nIDEvent);
    void OnStripNotify(const TABNMHDR* pNotify);
    // Places the strip at the client origin for a bar of the size.
    void PlaceStrip(int cx, int cy);
    // Hides the selected bar's floating frame and clears the selection.
    void SlideBack();
    void StartTimer(UINT_PTR nID, UINT nElapse, int* pPending);
    void StopTimer(UINT_PTR nID, int* pPending);
    bool IsHorz() const;

    CxTab m_wndTab;
    int m_nHidePending = 0;
    int m_nHoverPending = 0;
    int m_nHotTab = -1;
    int m_nWatchPending = 0;
    // Set while the strip's own selection changes must not slide anything.
    int m_nQuiet = 0;
};
