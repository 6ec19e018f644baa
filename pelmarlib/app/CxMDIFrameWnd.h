#pragma once
// The program's main window: a multiple-document frame that is also a library form. Menu and tool-bar
// commands go to the co-window that can handle them (the one that registered a dynamic menu item, the
// frame's processors, else the co-window that has the focus); the frame remembers whether it was
// maximised, switches full-screen mode, shows status-bar texts a moment later (only the last of a
// quick series) and keeps the owner-drawn menu look on its menus.

#include "pelmarlib/app/CMDITabs.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "platform/afx/CMDIFrameWnd.h"

// The id the main frame answers in GetBaseClass.
constexpr UINT idCxMDIFrameWnd = 21099;
// The id of the twin on the extended frame, which the status-bar text of the application does not ask.
constexpr UINT idCxMDIFrameWnd2 = 20869;
// The timer of the deferred status-bar text (also the status bar's child id).
constexpr UINT_PTR kStatusTextTimer = 59393;
// The edit actions the main frame turns OK into.
constexpr UINT kCmdEditSelect = 5619;
constexpr UINT kCmdEditChange = 5615;
constexpr UINT kCmdEditAdd = 5616;

// Which frames the command manager knows, with the command profile each was set up under; a frame is
// known while its window exists. A null profile is the application's profile name.
void FrameProfileSetup(HWND hWnd, LPCWSTR pszProfile = nullptr);
void FrameProfileRemove(HWND hWnd);
// The profile of a known frame; null for one that is not known.
LPCWSTR FrameProfileOf(HWND hWnd);

class CxMDIFrameWnd : public CMDIFrameWnd, public CCoWndEx {
    DECLARE_DYNCREATE(CxMDIFrameWnd)
public:
    enum FSSTATES { fsToggle = 0, fsOn = 1, fsOff = 2, fsOffMinimize = 3 };

    CxMDIFrameWnd();

    // Makes the tab strip of open documents, with icons when tab images is set, on top when tabs on top is.
    void EnableMDITabs();
    CMDITabs& GetMDITabs() { return m_wndMDITabs; }
    // Shown at the next tick of a 100 ms timer: calls within that time show only the last text.
    int WriteStatusBar(LPCWSTR pszText);
    const CString& GetPendingStatusText() const { return m_sPendingStatus; }
    // TRUE when full screen was entered, FALSE when it was left.
    BOOL ToggleFullScreen(FSSTATES nMode);
    BOOL IsFullScreen() const;
    // FALSE when the docking state saved under the section names a bar the frame no longer has, so
    // the caller does not apply it; also for a damaged state. It changes nothing.
    BOOL VerifyBarState(LPCWSTR pszProfileName);
    BOOL RestoreSizingBars() { return TRUE; }

    BOOL DestroyWindow() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

    virtual BOOL IsMainFrame() { return TRUE; }
    virtual CString GetBarStorePath() { return u"State\\Bar\\"; }

    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    int CoTranslateAccelerator(HWND hWnd, MSG* pMsg) override;

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    // The co-window that owns a command: the one that registered it as a dynamic menu item, else this.
    CCoWnd* CommandOwner(UINT nID);
    // Refreshes the tabs after a title change; nothing until the tab strip's window exists.
    virtual void UpdateMDITabs();
    // Whether the key is held (Ctrl turns OK into "change"); the keyboard state by default.
    virtual BOOL IsKeyHeld(int nVirtKey);
    virtual UINT FrameClassId() const { return idCxMDIFrameWnd; }

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);
    void OnClose();
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    void OnTimer(UINT_PTR nIDEvent);

    int m_bFirstActivation = 1;
    CString m_sPendingStatus;
    int m_bTabsOnTop = 0;
    int m_bTabImages = 1;
    CMDITabs m_wndMDITabs;

    DECLARE_MESSAGE_MAP()
};

// The same frame on the extended MDI frame; it answers its own class id.
class CxMDIFrameWnd2 : public CxMDIFrameWnd {
    DECLARE_DYNCREATE(CxMDIFrameWnd2)
protected:
    UINT FrameClassId() const override { return idCxMDIFrameWnd2; }
};
