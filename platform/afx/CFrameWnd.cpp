/*
 * Runs a frame window around one active view: creation, layout, title, prompts, docking, closing
 * and command routing. LoadFrame and Create store the title and menu, then call CreateEx;
 * WM_CREATE arrives inside that call, and OnCreate makes the view and lays out the children.
 * m_pViewActive is the shared state that focus, painting, the title and commands depend on. Title
 * and layout requests can also wait in m_nIdleFlags until HandleIdleUpdateCmdUI carries them out.
 * PostNcDestroy deletes the object, so a frame must live on the heap and must not be used after
 * its window has gone.
 */
#include "platform/afx/CFrameWnd.h"

#include "platform/afx/AfxMessageBox.h"
#include "platform/afx/CDockBar.h"
#include "platform/afx/CMiniDockFrameWnd.h"

#include "platform/afx/CDocTemplate.h"
#include "platform/afx/CDocument.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/CWinApp.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

extern thread_local CWnd* t_pAfxWndInit;

namespace {

// Field n of the string resource nID (fields are separated by line feeds).
CString LoadField(UINT nID, int field) {
    // A missing string leaves the result empty, and text over 511 characters is cut to fit. With
    // the resource "App\nDoc", field 0 is "App".
    TCHAR buf[512]{};
    CString s;
    if (::LoadString(nullptr, nID, buf, 512) > 0) {
        AfxExtractSubString(s, buf, field);
    }
    return s;
}

} // namespace

void afx_detail::KeepFrameStyle(HWND hWnd, DWORD dwStyle) {
    // The window keeps the frame's own style bits, so GetStyle answers them.
    const DWORD bits = dwStyle & (FWS_ADDTOTITLE | FWS_PREFIXTITLE | FWS_SNAPTOBARS);
    // Or-ing the bits in leaves the rest of the style as creation set it.
    if (hWnd != nullptr && bits != 0) {
        ::SetWindowLong(hWnd, GWL_STYLE, static_cast<LONG>(::GetWindowLong(hWnd, GWL_STYLE) | bits));
    }
}

// Create tests only left for CW_USEDEFAULT, so the zeros in right and bottom are not taken as a
// size.
const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_CLOSE()
ON_WM_ENDSESSION()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_ERASEBKGND()
ON_WM_INITMENUPOPUP()
ON_WM_MENUSELECT()
ON_MESSAGE(WM_SETMESSAGESTRING, &CFrameWnd::HandleSetMessageString)
ON_MESSAGE(WM_IDLEUPDATECMDUI, &CFrameWnd::HandleIdleUpdateCmdUI)
END_MESSAGE_MAP()

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
    // The system destroys a menu together with the window it is attached to, and IsMenu filters
    // out a handle that went that way. What remains to free is a default menu that
    // OnUpdateFrameMenu replaced on the window, or one whose window was never created.
    if (m_hMenuDefault != nullptr && ::IsMenu(m_hMenuDefault) &&
        (m_hWnd == nullptr || ::GetMenu(m_hWnd) != m_hMenuDefault)) {
        ::DestroyMenu(m_hMenuDefault);
    }
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // LoadFrame passes no class name, so its frames get this class unless an override fills one in
    // first.
    if (cs.lpszClass == nullptr) {
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW),
                                           ::GetSysColorBrush(COLOR_WINDOW));
    }
    // The frame's own style bits are not the window's.
    cs.style &= ~(FWS_ADDTOTITLE | FWS_PREFIXTITLE | FWS_SNAPTOBARS);
    return CWnd::PreCreateWindow(cs);
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
    m_strTitle = lpszWindowName != nullptr ? lpszWindowName : u"";
    HMENU hMenu = nullptr;
    if (lpszMenuName != nullptr) {
        hMenu = ::LoadMenu(nullptr, lpszMenuName);
        if (hMenu == nullptr) {
            // No window exists yet, so no destroy message will free the object. Calling
            // PostNcDestroy deletes the frame here, and a caller that gets FALSE must not touch it
            // again.
            PostNcDestroy();
            return FALSE;
        }
    }
    // Stored before CreateEx, so that the destructor can free the menu if creation fails.
    m_hMenuDefault = hMenu;
    const int x = rect.left;
    const int y = rect.top;
    // With a default position the size must be default too: subtracting CW_USEDEFAULT from 0 would
    // overflow an int. An ordinary rect of 10, 20, 310, 220 gives 300 by 200.
    const int cx = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
    const int cy = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
    if (!CreateEx(dwExStyle, lpszClassName, m_strTitle, dwStyle, x, y, cx, cy,
                  (pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr), hMenu, pContext)) {
        return FALSE;
    }
    // Until this point GetStyle lacks the FWS_* bits, so an OnUpdateFrameTitle call made during
    // WM_CREATE returns without setting a title.
    afx_detail::KeepFrameStyle(m_hWnd, dwStyle);
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
    // One id names the string, the menu and the accelerator table. None of them is required: a
    // missing one leaves an empty title or a null handle, whereas Create fails on a missing menu.
    m_nIDHelp = nIDResource;
    const CString title = LoadField(nIDResource, 0);
    HMENU hMenu = ::LoadMenu(nullptr, MAKEINTRESOURCE(nIDResource));
    m_hAccelTable = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(nIDResource));
    m_strTitle = title;
    m_hMenuDefault = hMenu;
    if (!CreateEx(0, nullptr, title, dwDefaultStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, (pParentWnd != nullptr ? pParentWnd->m_hWnd : nullptr), hMenu, pContext)) {
        return FALSE;
    }
    afx_detail::KeepFrameStyle(m_hWnd, dwDefaultStyle);
    // With a context the views are not told here; InitialUpdateFrame sends them WM_INITIALUPDATE
    // when it shows the frame.
    if (pContext == nullptr) {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    }
    return TRUE;
}

CCreateContext* CFrameWnd::ContextOf(LPCREATESTRUCT lpcs) {
    if (lpcs == nullptr || lpcs->lpCreateParams == nullptr) {
        return nullptr;
    }
    // The style bit is what tells the two layouts apart. Without this test an MDICREATESTRUCT
    // would be read as a CCreateContext.
    if ((lpcs->dwExStyle & WS_EX_MDICHILD) != 0) {
        // An MDI child's creation parameter is the client's record; the context is its lParam.
        const auto* mcs = static_cast<const MDICREATESTRUCT*>(lpcs->lpCreateParams);
        return reinterpret_cast<CCreateContext*>(mcs->lParam);
    }
    return static_cast<CCreateContext*>(lpcs->lpCreateParams);
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    // Returning -1 from WM_CREATE makes Windows destroy the window and CreateEx fail.
    if (CWnd::OnCreate(lpcs) == -1) {
        return -1;
    }
    if (!OnCreateClient(lpcs, ContextOf(lpcs))) {
        return -1;
    }
    // CreateView gives the view an empty rectangle, so this layout is what first gives it a size.
    RecalcLayout();
    return 0;
}

// Having no view class counts as success, so a frame can be created without a view.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr) {
        return CreateView(pContext, AFX_IDW_PANE_FIRST) != nullptr;
    }
    return TRUE;
}

// The default id matters: RecalcLayout gives the leftover area to the AFX_IDW_PANE_FIRST child,
// and InitialUpdateFrame looks for the view under the same id.
CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    if (pContext == nullptr || pContext->m_pNewViewClass == nullptr) {
        return nullptr;
    }
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    CWnd* pView = dynamic_cast<CWnd*>(pObject);
    // Covers both a null object and one that is not a window; deleting null does nothing.
    if (pView == nullptr) {
        delete pObject;
        return nullptr;
    }
    // A failed Create deletes the view through PostNcDestroy.
    if (!pView->Create(nullptr, nullptr, AFX_WS_DEFAULT_VIEW, CRect(0, 0, 0, 0), this, nID, pContext)) {
        return nullptr;
    }
    return pView;
}

void CFrameWnd::OnDestroy() {
    // WM_DESTROY reaches the parent before its children are destroyed. With the pointer cleared,
    // later focus or erase messages do not reach a view that is going away.
    if (m_pViewActive != nullptr) {
        m_pViewActive = nullptr;
    }
    // An inner frame (an MDI child) is still its parent's child here: the parent's title, and what
    // follows the children, is brought up to date once it has gone.
    if (CFrameWnd* pParent = GetParentFrame()) {
        pParent->DelayUpdateFrameTitle();
    }
    CWinThread* pThread = AfxGetThread();
    if (pThread != nullptr && pThread->m_pMainWnd == this) {
        // The main window going ends the program's loop.
        pThread->m_pMainWnd = nullptr;
        AfxPostQuitMessage(0);
    }
    CWnd::OnDestroy();
}

void CFrameWnd::PostNcDestroy() {
    delete this;
}

void CFrameWnd::OnClose() {
    // The document can refuse before anything has been closed. After that there are three paths:
    // the main window closes the application's documents, the last frame of an auto-deleting
    // document closes that document, and any other frame destroys only itself.
    CDocument* pDocument = GetActiveDocument();
    if (pDocument != nullptr && !pDocument->CanCloseFrame(this)) {
        return;
    }
    CWinApp* pApp = AfxGetApp();
    if (pApp != nullptr && pApp->m_pMainWnd == this) {
        // Asked before any document closes, so a refusal leaves them all open.
        if (!pApp->SaveAllModified()) {
            return;
        }
        pApp->CloseAllDocuments(FALSE);
        if (!::IsWindow(m_hWnd)) {
            return;
        }
        DestroyWindow();
        return;
    }
    if (pDocument != nullptr && pDocument->m_bAutoDelete) {
        // The document's last frame closes the document (and with it this frame).
        BOOL bOtherFrame = FALSE;
        // Looks for a view in a different frame; further views inside this frame do not count.
        // With two views here and none elsewhere the document closes, while one view in a second
        // frame means only this window goes.
        for (POSITION pos = pDocument->GetFirstViewPosition(); pos != nullptr;) {
            CFrameWnd* pFrame = pDocument->GetNextView(pos)->GetParentFrame();
            if (pFrame != nullptr && pFrame != this) {
                bOtherFrame = TRUE;
            }
        }
        if (!bOtherFrame) {
            pDocument->PreCloseFrame(this);
            // Closing the document takes this frame with it, so return without touching any
            // member.
            pDocument->OnCloseDocument();
            return;
        }
    }
    DestroyWindow();
}

// The session ends and the process with it: the documents close unsaved, since nobody is there to
// answer whether to save them, and the application ends as its loop would.
void CFrameWnd::OnEndSession(BOOL bEnding) {
    CWinApp* pApp = AfxGetApp();
    // bEnding is FALSE when the session is not ending after all, and then nothing may be closed.
    if (bEnding && pApp != nullptr && pApp->m_pMainWnd == this) {
        pApp->CloseAllDocuments(TRUE);
        // Called directly because Windows may end the process once this message returns, before
        // the message loop could reach its own exit.
        pApp->ExitInstance();
    }
}

void CFrameWnd::OnSize(UINT nType, int, int) {
    // A minimised frame has no useful client area, and a layout would squeeze the pane to nothing.
    if (nType != SIZE_MINIMIZED) {
        RecalcLayout();
    }
}

void CFrameWnd::OnSetFocus(CWnd* pOldWnd) {
    // Passes the focus on so that keystrokes go to the view rather than the frame.
    if (m_pViewActive != nullptr) {
        m_pViewActive->SetFocus();
    } else {
        CWnd::OnSetFocus(pOldWnd);
    }
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* pDC) {
    if (m_pViewActive != nullptr) {
        return TRUE; // the view covers the client area
    }
    return CWnd::OnEraseBkgnd(pDC);
}

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
    if (bSysMenu || pPopupMenu == nullptr) {
        return;
    }
    AfxUpdateMenuPopup(this, pPopupMenu, m_bAutoMenuEnable);
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu) {
    // Windows signals a closed menu with flags of 0xFFFF and a null menu handle.
    if (nFlags == 0xFFFF && hSysMenu == nullptr) {
        SetMessageText(AFX_IDS_IDLEMESSAGE); // the menu closed
    } else if ((nFlags & (MF_POPUP | MF_SEPARATOR)) == 0 && nItemID != 0) {
        SetMessageText(nItemID);
    }
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const {
    rMessage = LoadField(nID, 0);
}

CWnd* CFrameWnd::GetMessageBar() {
    HWND h = ::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_STATUS_BAR));
    return h != nullptr ? CWnd::FromHandle(h) : nullptr;
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText) {
    // The handler runs before SendMessage returns, so the caller's text need only live until then.
    // A null pointer arrives as two zeros and clears the prompt.
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CFrameWnd::SetMessageText(UINT nID) {
    SendMessage(WM_SETMESSAGESTRING, nID, 0);
}

// Text in lParam wins over an id in wParam, and the result is the id shown before. On a new frame,
// setting id 100, then a text, then id 200 returns 0, 100 and 0, since a literal text is recorded
// as id 0.
LRESULT CFrameWnd::HandleSetMessageString(WPARAM wParam, LPARAM lParam) {
    const UINT nIDLast = m_nIDLastMessage;
    CString text;
    if (lParam != 0) {
        text = reinterpret_cast<LPCTSTR>(lParam);
        m_nIDLastMessage = 0;
    } else {
        const UINT nID = static_cast<UINT>(wParam);
        if (nID == AFX_IDS_IDLEMESSAGE) {
            text = LoadField(nID, 0);
            if (text.IsEmpty()) {
                // A program without its own idle text gets the framework's, in the message language.
                text = afx_detail::FrameworkText(u"Готово", u"Ready");
            }
        } else if (nID != 0) {
            GetMessageString(nID, text);
        }
        m_nIDLastMessage = nID;
    }
    // Stored before the bar is looked up, so GetLastMessageText works in a frame without a status
    // bar.
    m_strLastMessage = text;
    if (CWnd* pBar = GetMessageBar()) {
        pBar->SetWindowText(text);
    }
    return nIDLast;
}

LRESULT CFrameWnd::HandleIdleUpdateCmdUI(WPARAM, LPARAM) {
    if ((m_nIdleFlags & idleTitle) != 0) {
        // Cleared before the update runs, so a request made during it survives to the next idle
        // pass.
        m_nIdleFlags &= ~idleTitle;
        OnUpdateFrameTitle(TRUE);
    }
    if ((m_nIdleFlags & idleLayout) != 0) {
        // Read before both bits are cleared. With title and notifying layout pending the flags are
        // 0x0E; the title step leaves 0x0C and this one leaves 0.
        const BOOL bNotify = (m_nIdleFlags & idleNotify) != 0;
        m_nIdleFlags &= ~(idleLayout | idleNotify);
        RecalcLayout(bNotify);
    }
    // The idle pass sends the message to the frame's descendants (its bars) itself.
    return 0;
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* pView = GetActiveView();
    return pView != nullptr ? pView->GetDocument() : nullptr;
}

CFrameWnd* CFrameWnd::GetTopLevelFrame() const {
    CFrameWnd* pFrame = const_cast<CFrameWnd*>(this);
    // Climbs until a frame has no parent frame; a frame without one is its own answer.
    while (CFrameWnd* pParent = pFrame->GetParentFrame()) {
        pFrame = pParent;
    }
    return pFrame;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* pViewOld = m_pViewActive;
    if (pViewNew == pViewOld) {
        return;
    }
    // While the old view is told it is losing activation the frame has no active view, so code
    // asking for one then gets null. The new view is already in place when it is notified.
    m_pViewActive = nullptr;
    if (pViewOld != nullptr && bNotify) {
        pViewOld->OnActivateView(FALSE, pViewNew, pViewOld);
    }
    m_pViewActive = pViewNew;
    if (pViewNew != nullptr && bNotify) {
        pViewNew->OnActivateView(TRUE, pViewNew, pViewOld);
    }
}

void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible) {
    CView* pView = GetActiveView();
    if (pView == nullptr) {
        CWnd* pPane = GetDescendantWindow(static_cast<int>(AFX_IDW_PANE_FIRST), TRUE);
        if (pPane != nullptr && pPane->IsKindOf(RUNTIME_CLASS(CView))) {
            pView = static_cast<CView*>(pPane);
            // Set without notifying, because OnActivateView is called further down once the frame
            // has been shown.
            SetActiveView(pView, FALSE);
        }
    }
    if (bMakeVisible) {
        // Sent before the frame is shown, so the views can prepare their contents ahead of the
        // first paint.
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
        if (pView != nullptr) {
            pView->OnActivateFrame(WA_INACTIVE, this);
        }
        ActivateFrame(-1);
        if (pView != nullptr && ::IsWindow(pView->m_hWnd)) {
            pView->OnActivateView(TRUE, pView, pView);
        }
    }
    if (pDoc != nullptr) {
        pDoc->UpdateFrameCounts();
    }
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    if (nCmdShow == -1) {
        if (!IsWindowVisible()) {
            nCmdShow = SW_SHOWNORMAL;
        } else if (IsIconic()) {
            nCmdShow = SW_RESTORE;
        }
    }
    // A frame that is already visible and not minimised still has -1 here, so a maximised one
    // keeps its size.
    if (nCmdShow != -1) {
        ShowWindow(nCmdShow);
    }
    BringWindowToTop();
}

void CFrameWnd::RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag, LPRECT lpRectParam,
                               LPCRECT lpRectClient, BOOL bStretch) {
    // Each bar shrinks layout.rect in place as it takes its room, so the bars visited first get
    // first choice. From 0, 0, 800, 600, a top bar 30 high and a bottom bar 20 high leave 0, 30,
    // 800, 580.
    AFX_SIZEPARENTPARAMS layout;
    layout.bStretch = bStretch;
    if (lpRectClient != nullptr) {
        layout.rect = *lpRectClient;
    } else {
        GetClientRect(&layout.rect);
    }
    HWND hLeftOver = nullptr;
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(h));
        // Only remembered here, since siblings later in the walk may still take room. This test
        // comes first so that the pane does not get WM_SIZEPARENT even when its id lies in the bar
        // range.
        if (id == nIDLeftOver) {
            hLeftOver = h;
        } else if (id >= nIDFirst && id <= nIDLast && nFlag != reposQuery) {
            ::SendMessage(h, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
        }
    }
    if (nFlag == reposQuery) {
        if (lpRectParam != nullptr) {
            *lpRectParam = layout.rect;
        }
        return;
    }
    // For reposExtra the rectangle holds four margins, not coordinates: 2, 2, 2, 2 turns 0, 30,
    // 800, 580 into 2, 32, 798, 578.
    if (nFlag == reposExtra && lpRectParam != nullptr) {
        layout.rect.left += lpRectParam->left;
        layout.rect.top += lpRectParam->top;
        layout.rect.right -= lpRectParam->right;
        layout.rect.bottom -= lpRectParam->bottom;
    }
    if (hLeftOver != nullptr) {
        ::SetWindowPos(hLeftOver, nullptr, layout.rect.left, layout.rect.top,
                       layout.rect.right - layout.rect.left, layout.rect.bottom - layout.rect.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

namespace {
// Also the order of preference when DockControlBar gets no id: a bar allowed at the top and on the
// left goes to the top if both dock bars exist.
constexpr UINT kDockBarOrder[] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT,
                                  AFX_IDW_DOCKBAR_RIGHT};
} // namespace

BOOL CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    for (UINT id : kDockBarOrder) {
        // Sides that already have a dock bar are skipped, so a second call adds only what is
        // missing.
        if ((dwDockStyle & CDockBar::AlignOf(id)) == 0 || GetDockBar(id) != nullptr)
            continue;
        auto* pDock = new CDockBar;
        // Owned by the vector before Create runs, so a failure leaks nothing. The entry left
        // without a window is ignored by GetDockBar.
        m_dockBars.emplace_back(pDock);
        if (!pDock->Create(this, id))
            return FALSE;
    }
    return TRUE;
}

CDockBar* CFrameWnd::GetDockBar(UINT nDockBarID) const {
    for (const auto& pDock : m_dockBars) {
        if (pDock->GetSafeHwnd() != nullptr && static_cast<UINT>(::GetDlgCtrlID(pDock->m_hWnd)) == nDockBarID)
            return pDock.get();
    }
    return nullptr;
}

BOOL CFrameWnd::DockControlBar(CControlBar* pBar, UINT nDockBarID) {
    if (pBar == nullptr || pBar->GetSafeHwnd() == nullptr)
        return FALSE;
    CDockBar* pDock = nullptr;
    if (nDockBarID != 0) {
        pDock = GetDockBar(nDockBarID);
    } else {
        for (UINT id : kDockBarOrder) {
            // A side must be both allowed by the bar and enabled on the frame; an allowed side
            // without a dock bar leaves pDock null and the search goes on.
            if ((pBar->GetEnabledDocking() & CDockBar::AlignOf(id)) != 0 &&
                (pDock = GetDockBar(id)) != nullptr)
                break;
        }
    }
    if (pDock == nullptr)
        return FALSE;
    // Fetched before docking, which moves the bar out of its floating frame. That frame may be
    // destroyed only after the move, or the bar's window would go with it as a child.
    CMiniDockFrameWnd* pFloat = pBar->GetFloatingFrame();
    pDock->DockControlBar(pBar);
    // A floating frame lives only as long as it holds a bar.
    if (pFloat != nullptr && pFloat->GetControlBar() == nullptr)
        pFloat->DestroyWindow();
    RecalcLayout();
    return TRUE;
}

void CFrameWnd::RecalcLayout(BOOL) {
    // The range covers every 16-bit child id; children that do not handle WM_SIZEPARENT take no
    // room.
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCTSTR lpszDocName) {
    CString text;
    if (lpszDocName != nullptr && *lpszDocName != 0) {
        CString doc(lpszDocName);
        // With title "App", document "Notes" and window number 2 the result is "App - Notes:2", or
        // "Notes:2 - App" under FWS_PREFIXTITLE. Number 0 adds no suffix.
        if (m_nWindow > 0) {
            CString n;
            n.Format(u":%d", m_nWindow);
            doc += n;
        }
        if ((GetStyle() & FWS_PREFIXTITLE) != 0) {
            text = m_strTitle.IsEmpty() ? doc : doc + u" - " + m_strTitle;
        } else {
            text = m_strTitle.IsEmpty() ? doc : m_strTitle + u" - " + doc;
        }
    } else {
        text = m_strTitle;
    }
    CString old;
    GetWindowText(old);
    // Skips the call when nothing changed, which spares a needless caption repaint.
    if (old != text) {
        SetWindowText(text);
    }
}

void CFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    // Without this style the frame keeps whatever caption it has.
    if ((GetStyle() & FWS_ADDTOTITLE) == 0) {
        return;
    }
    CDocument* pDocument = GetActiveDocument();
    if (bAddToTitle && pDocument != nullptr) {
        UpdateFrameTitleForDocument(pDocument->GetTitle());
    } else {
        UpdateFrameTitleForDocument(nullptr);
    }
}

void CFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
    // A null hMenuAlt brings the default menu back. SetMenu does not destroy the menu it replaces,
    // so an alternative menu stays its owner's to free.
    HMENU hMenu = hMenuAlt != nullptr ? hMenuAlt : m_hMenuDefault;
    if (hMenu != nullptr && ::GetMenu(m_hWnd) != hMenu) {
        ::SetMenu(m_hWnd, hMenu);
    }
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg)) {
        return TRUE;
    }
    // Reached only if the base class did not consume the message. A matching key is sent to this
    // frame as a command.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hAccelTable != nullptr) {
        return ::TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg) != 0;
    }
    return FALSE;
}

BOOL CFrameWnd::RouteOwnCommand(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The active view (and through it its document) first, then the frame itself.
    CView* pView = GetActiveView();
    if (pView != nullptr && pView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    // The qualified call is needed: a virtual one would enter CFrameWnd::OnCmdMsg, which calls
    // this method again without end.
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The first handler found ends the search, so a view's handler hides one for the same command
    // in the frame or the application.
    if (RouteOwnCommand(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    CWinApp* pApp = AfxGetApp();
    return pApp != nullptr && pApp->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
