#pragma once
// The painted frame (and, before Windows XP, the soft shadow) of the system's pop-up menu windows
// (class "#32768"). A call-window-procedure hook subclasses every menu window created while the
// foreground window has the owner-drawn look; the object lives until its window is hidden or
// destroyed. The hook is installed only on request (CXMenu::InitializeHook).

#include <unordered_map>

#include "platform/afx/AfxTypes.h"
#include "platform/win/WinApi.h"

class CWndMenuXP {
public:
    explicit CWndMenuXP(HWND hWnd);
    ~CWndMenuXP();
    CWndMenuXP(const CWndMenuXP&) = delete;
    CWndMenuXP& operator=(const CWndMenuXP&) = delete;

    // The registered object; without one null when bExistingOnly, else a new registered object.
    static CWndMenuXP* FromHandle(HWND hWnd, BOOL bExistingOnly);

    void OnWindowPosChanging(WINDOWPOS* pPos);
    void OnEraseBkgnd();
    void OnPrint(HDC hDC, BOOL bItemsDrawn);
    void OnNcPaint();
    void OnShowWindow(BOOL bShow);
    void OnNcDestroy();

    static LRESULT CALLBACK WindowsHook(int nCode, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SubClassMenuProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

    static void InitializeHook();
    static void UninitializeHook();

    // Menu windows to objects; the map owns them.
    static std::unordered_map<HWND, CWndMenuXP*> ms_WndMenuMap;
    static DWORD ms_dwRefCount;
    static HHOOK ms_hHookOldMenuCbtFilter;

    HWND GetHwnd() const { return m_hWnd; }
    const CPoint& GetPosition() const { return m_ptPos; }

private:
    void PaintFrame(HDC hDC, bool bPrint, bool bItemsDrawn);
    // The window rectangle, window-relative.
    CRect WindowRelativeRect() const;

    HWND m_hWnd;
    CRect m_rcPainted;
    CPoint m_ptPos{-0xFFFF, -0xFFFF};
    HBITMAP m_hBackground = nullptr;
};
