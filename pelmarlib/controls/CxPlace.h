#pragma once
// A placeholder static of dialog templates and form views, with three independent uses:
// - a sizing window (a splitter, a panel) kept exactly over the placeholder's rectangle;
// - the sibling windows lying inside it, enabled with it and shown or hidden together (at once or
//   sliding from or to its top edge);
// - pop windows that slide from a resting position to a popped one (each marked by a control of the
//   dialog) while the mouse is over them or they have the focus, with their siblings clipped around
//   the popped window so that none paints over it.

#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/afx/controls/CStatic.h"

#include <vector>

// Sent to a hosted sizing window after it was placed, so that a splitter restores its saved layout.
constexpr UINT WM_RESTORESPLITTERLAYOUT = WM_APP + 20;

// Timers of the placeholder: the focus check and the pop windows' animation pass.
constexpr UINT_PTR kPlaceFocusTimer = 5484;
constexpr UINT_PTR kPlaceAnimationTimer = 5482;

class CxPlace : public CStatic {
public:
    // One pop window: its popped and resting positions are the window rectangles of two dialog items.
    struct RMPW {
        CWnd* pWnd = nullptr;
        UINT nPoppedID = 0;
        UINT nRestingID = 0;
        double dPosition = 0.0; // 0 resting, 1 popped
        int bEnabled = 1;
    };

    CxPlace();
    ~CxPlace() override;

    void SetSizingWindow(CWnd* pWnd);
    CWnd* GetSizingWindow() const { return m_pSizingWnd; }

    // Collects the siblings inside the placeholder and gives them its enabled state.
    void LoadInsideWindows();
    const InsideWindowsMap& GetInsideWindowsMap() const { return m_insideWindows; }
    // nMode -1 shows or hides at once; any other mode slides them in five steps.
    void ShowInsideWindows(int nShow, int nMode);

    CxPlace* RegisterMousePopWindow(CWnd* pWnd, UINT nPoppedID, UINT nRestingID);
    // Treats the window as under the mouse; null clears it.
    BOOL ForceOpen(CWnd* pWnd);
    const CArray<RMPW, const RMPW&>& GetPopWindows() const { return m_popWindows; }
    // The window the siblings are clipped around, null when none.
    HWND GetPoppedWindow() const { return m_hPopped; }

protected:
    void PreSubclassWindow() override;
    void OnEnable(BOOL bEnable);
    void OnSize(UINT nType, int cx, int cy);
    void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()

private:
    void AnimationPass();
    // The placeholder's rectangle in the parent's client coordinates.
    CRect PlaceRect() const;
    std::vector<HWND> InsideHandles() const;

    CWnd* m_pSizingWnd = nullptr;
    InsideWindowsMap m_insideWindows{10};
    // Kept as handles: the windows may go away while the placeholder lives.
    HWND m_hPopped = nullptr;
    HWND m_hFocus = nullptr;
    CArray<RMPW, const RMPW&> m_popWindows;
    int m_bForce = 1;
    HWND m_hForced = nullptr;
};
