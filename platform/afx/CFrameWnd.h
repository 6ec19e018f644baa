#pragma once
// Frame windows: a frame holds a view (or the MDI client) and control bars, owns the menu and the
// accelerators of its resource id, keeps the active view, lays its children out (WM_SIZEPARENT to
// the bars, the rest to the pane), builds its title from the active document and routes commands
// view (and its document) -> frame -> application.

#include "platform/afx/CView.h"

#include <memory>
#include <vector>

class CDocument;
class CControlBar;
class CDockBar;
class CMiniDockFrameWnd;

// Frame styles beyond the window's.
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD FWS_PREFIXTITLE = 0x00004000;
constexpr DWORD FWS_SNAPTOBARS = 0x00002000;

// The sides a bar may dock on.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;

constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT AFX_IDS_IDLEMESSAGE = 0xE001;
constexpr UINT AFX_IDM_FIRST_MDICHILD = 0xFF00;

// The framework's layout message to control bars: lParam is the AFX_SIZEPARENTPARAMS whose rect the
// bar takes its place from.
constexpr UINT WM_SIZEPARENT = 0x0361;
struct AFX_SIZEPARENTPARAMS {
    HANDLE hDWP = nullptr;
    RECT rect{};
    SIZE sizeTotal{};
    BOOL bStretch = TRUE;
};

// CWnd::RepositionBars flags
constexpr UINT reposDefault = 0;
constexpr UINT reposQuery = 1;
constexpr UINT reposExtra = 2;

namespace afx_detail {
// Gives the window the FWS_* bits of dwStyle (creation strips them from the window's style).
void KeepFrameStyle(HWND hWnd, DWORD dwStyle);
} // namespace afx_detail

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    static const RECT rectDefault;

    // Creates the frame with the menu, accelerators and title of the resource id (the title is the
    // first field of its string).
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    using CWnd::Create;
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle = 0,
                        CCreateContext* pContext = nullptr);

    virtual CView* GetActiveView() const { return m_pViewActive; }
    virtual void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    // The MDI frame answers its active child; other frames themselves.
    virtual CFrameWnd* GetActiveFrame() { return this; }
    CFrameWnd* GetParentFrame() const { return AfxGetParentFrame(this); }
    CFrameWnd* GetTopLevelFrame() const;
    virtual BOOL IsFrameWnd() const { return TRUE; }

    virtual CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    // The views get WM_INITIALUPDATE; with bMakeVisible the frame is shown and its view activated.
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    // nCmdShow -1: shown normally when hidden, restored when minimised, brought to the top.
    virtual void ActivateFrame(int nCmdShow = -1);

    virtual void RecalcLayout(BOOL bNotify = TRUE);
    // The layout waits for the next idle update of the frame (m_nIdleFlags).
    void DelayRecalcLayout(BOOL bNotify = TRUE) { m_nIdleFlags |= idleLayout | (bNotify ? idleNotify : 0u); }
    // The title waits for the next idle update of the frame.
    void DelayUpdateFrameTitle() { m_nIdleFlags |= idleTitle; }
    // What the next idle update does: idleTitle updates the title, idleLayout lays the frame out
    // (idleNotify: with notification).
    static constexpr UINT idleTitle = 0x02;
    static constexpr UINT idleNotify = 0x04;
    static constexpr UINT idleLayout = 0x08;
    UINT m_nIdleFlags = 0;
    // Creates the dock bars of the sides named by CBRS_ALIGN_* bits that the frame lacks (top, bottom,
    // left, right: the top and bottom ones span the frame's width). FALSE when one cannot be created.
    BOOL EnableDocking(DWORD dwDockStyle);
    // The dock bar of an AFX_IDW_DOCKBAR_* id, or null.
    CDockBar* GetDockBar(UINT nDockBarID) const;
    // Docks the bar in that dock bar, or with 0 in the first dock bar of a side the bar allows (top,
    // bottom, left, right), and lays the frame out. FALSE when there is no such dock bar.
    BOOL DockControlBar(CControlBar* pBar, UINT nDockBarID = 0);
    // Floats the bar in a floating frame (made from m_pFloatingFrameClass, or the one the bar is in)
    // with the frame's top-left corner at the screen point; dwStyle is the CBRS_ALIGN_* request. The
    // frame is shown when the bar is visible; the side it left gives its room back.
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP);
    // Shows or hides the bar (a floating one with its floating frame) and lays the frame out, with
    // bDelay at its next idle update.
    void ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay);
    // The bar with the id among the frame's docked, undocked and floating bars, or null.
    CControlBar* GetControlBar(UINT nID);
    // The bar-check command (ON_COMMAND_EX with the bar's id): shows a hidden bar, hides a shown one;
    // FALSE when the frame has no such bar.
    BOOL OnBarCheck(UINT nID);
    // Its update handler: checked while the bar is visible.
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    // The class of the frames FloatControlBar makes (a CMiniDockFrameWnd).
    CRuntimeClass* m_pFloatingFrameClass = nullptr;

    // The bars with ids nIDFirst..nIDLast take their places from the client area; the window with
    // nIDLeftOver gets the rest.
    void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = reposDefault,
                        LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE);

    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    void UpdateFrameTitleForDocument(LPCTSTR lpszDocName);
    CString GetTitle() const { return m_strTitle; }
    void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle != nullptr ? lpszTitle : u""; }
    virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
    HMENU GetDefaultMenu() const { return m_hMenuDefault; }
    HACCEL GetDefaultAccelerator() const { return m_hAccelTable; }

    // The prompt of a command: its string resource up to the first line feed.
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);
    // The status bar (the child with AFX_IDW_STATUS_BAR), or null.
    virtual CWnd* GetMessageBar();
    const CString& GetLastMessageText() const { return m_strLastMessage; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void PostNcDestroy() override;

    HMENU m_hMenuDefault = nullptr;
    HACCEL m_hAccelTable = nullptr;
    int m_nWindow = 0; // the frame's number among its document's frames, 0 when it is the only one
    BOOL m_bAutoMenuEnable = TRUE;
    UINT m_nIDHelp = 0;

protected:
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    // Routes through the active view and the frame itself, without the application.
    BOOL RouteOwnCommand(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);
    static CCreateContext* ContextOf(LPCREATESTRUCT lpcs);

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnClose();
    void OnEndSession(BOOL bEnding);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    LRESULT HandleSetMessageString(WPARAM wParam, LPARAM lParam);
    LRESULT HandleIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

    CString m_strTitle;
    CView* m_pViewActive = nullptr;
    CString m_strLastMessage;
    UINT m_nIDLastMessage = 0;
    std::vector<std::unique_ptr<CDockBar>> m_dockBars;
    // The floating frames it made (they delete themselves when destroyed).
    std::vector<HWND> m_floatingFrames;
    virtual CMiniDockFrameWnd* CreateFloatingFrame(DWORD dwStyle);

    DECLARE_MESSAGE_MAP()
    friend class CView;
};
