/*
 * Implements the main and child frames of a multiple-document program on top of the MDI client
 * window, which keeps the list of children and is driven by WM_MDI messages. The main frame
 * creates that client while its own window is being created, and children are then made by sending
 * WM_MDICREATE to it, hidden at first. Commands and accelerators are offered to the active child
 * before the frame. When a child is activated, resized or closed, it calls back into the main
 * frame to swap the menu and rebuild the title. The client's handle is null until it exists, so
 * code that can run earlier tests for that.
 */
#include "platform/afx/CMDIFrameWnd.h"

#include "platform/afx/CDocTemplate.h"
#include "platform/afx/CDocument.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/CWinApp.h"

IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

extern thread_local CWnd* t_pAfxWndInit;

// --- CMDIFrameWnd --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_COMMAND(ID_WINDOW_NEW, &CMDIFrameWnd::OnWindowNew)
ON_COMMAND(ID_WINDOW_ARRANGE, &CMDIFrameWnd::OnWindowArrange)
ON_COMMAND(ID_WINDOW_CASCADE, &CMDIFrameWnd::OnWindowCascade)
ON_COMMAND(ID_WINDOW_TILE_HORZ, &CMDIFrameWnd::OnWindowTileHorz)
ON_COMMAND(ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnWindowTileVert)
ON_UPDATE_COMMAND_UI_RANGE(ID_WINDOW_ARRANGE, ID_WINDOW_TILE_VERT, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
ON_UPDATE_COMMAND_UI(ID_WINDOW_NEW, &CMDIFrameWnd::OnUpdateMDIWindowCmd)
END_MESSAGE_MAP()

CMDIFrameWnd::CMDIFrameWnd() = default;

BOOL CMDIFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext) {
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) {
        return FALSE;
    }
    // Taken while the bar still shows the frame's own menu. Children later put theirs in its
    // place, and OnUpdateFrameMenu returns to this one when no child is active.
    m_hMenuDefault = ::GetMenu(m_hWnd);
    return TRUE;
}

BOOL CMDIFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // Keeps the frame's painting out of the area the client covers.
    cs.style |= WS_CLIPCHILDREN;
    return CFrameWnd::PreCreateWindow(cs);
}

// Searches the bar from right to left, so the rightmost pop-up with a matching item wins. Only the
// direct items of each pop-up are looked at: a nested pop-up reports the id -1, which as an
// unsigned value lies above the range.
HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU hMenuBar) {
    if (hMenuBar == nullptr) {
        return nullptr;
    }
    for (int i = ::GetMenuItemCount(hMenuBar) - 1; i >= 0; --i) {
        HMENU sub = ::GetSubMenu(hMenuBar, i);
        if (sub == nullptr) {
            continue;
        }
        for (int j = 0; j < ::GetMenuItemCount(sub); ++j) {
            const UINT id = ::GetMenuItemID(sub, j);
            if (id >= ID_WINDOW_NEW && id <= ID_WINDOW_SPLIT) {
                return sub;
            }
        }
    }
    return nullptr;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext*) {
    CMenu* pMenu = nullptr;
    // A menu without Window commands still gets a client, just one with no window list.
    if (HMENU hWindow = GetWindowMenuPopup(::GetMenu(m_hWnd))) {
        pMenu = CMenu::FromHandle(hWindow);
    }
    return CreateClient(lpcs, pMenu);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu* pWindowMenu) {
    // The client numbers its children upwards from this id and uses the same ids for the entries
    // it adds to the Window pop-up. OnCommand depends on this when it hands such ids back to the
    // client.
    CLIENTCREATESTRUCT ccs{pWindowMenu != nullptr ? pWindowMenu->m_hMenu : nullptr, AFX_IDM_FIRST_MDICHILD};
    RECT rc{};
    // A client rectangle starts at 0,0, so its right and bottom are the width and height and the
    // client fills the frame.
    GetClientRect(&rc);
    m_hWndMDIClient = ::CreateWindowEx(
        WS_EX_CLIENTEDGE, WC_MDICLIENT, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0,
        0, rc.right, rc.bottom, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(AFX_IDW_PANE_FIRST)),
        nullptr, &ccs);
    return m_hWndMDIClient != nullptr;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // An MDI frame has to end in DefFrameProc, which needs the client's handle to pass on focus,
    // sizing and window-list commands.
    return ::DefFrameProc(m_hWnd, m_hWndMDIClient, message, wParam, lParam);
}

void CMDIFrameWnd::RecalcLayout(BOOL bNotify) {
    if (m_hWndMDIClient == nullptr) {
        return; // too early: the client comes with WM_CREATE
    }
    CFrameWnd::RecalcLayout(bNotify);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // A zero lParam means a menu or accelerator, since a control sends its window handle there.
    // The range from 0xF000 up to 0xFF00 catches system commands: SC_CLOSE, for example, is
    // 0xF060, so the close button of a maximised child ends up at the client.
    const UINT nID = LOWORD(wParam);
    if (lParam == 0 && (nID >= AFX_IDM_FIRST_MDICHILD || (nID >= 0xF000 && nID < 0xFF00))) {
        // The window list and the buttons of a maximised child are the client's.
        ::DefFrameProc(m_hWnd, m_hWndMDIClient, WM_COMMAND, wParam, lParam);
        // Reported as handled whatever the client did, so that the id is not routed a second time
        // as an ordinary command.
        return TRUE;
    }
    return CFrameWnd::OnCommand(wParam, lParam);
}

BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    CMDIChildWnd* pActive = MDIGetActive();
    // The child's OnCmdMsg covers only its own route, so a command it leaves alone comes back here
    // and goes on through the frame's.
    if (pActive != nullptr && pActive->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
    // Calls the CWnd version directly, passing over CFrameWnd, because the accelerator order below
    // belongs to this class.
    if (CWnd::PreTranslateMessage(pMsg)) {
        return TRUE;
    }
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) {
        return FALSE;
    }
    // The active document's accelerators, the client's keys, then the frame's own accelerators.
    CMDIChildWnd* pActive = MDIGetActive();
    // The child's table is translated against this frame's window, not the child's. The resulting
    // WM_COMMAND therefore enters OnCommand and OnCmdMsg here, which offer it to the active child
    // first.
    if (pActive != nullptr && pActive->GetDefaultAccelerator() != nullptr &&
        ::TranslateAccelerator(m_hWnd, pActive->GetDefaultAccelerator(), pMsg)) {
        return TRUE;
    }
    // Covers the standard MDI keys such as Ctrl+F4 and Ctrl+F6. As it runs before the frame's own
    // table, an entry there for the same keys is not reached when the client takes them.
    if (::TranslateMDISysAccel(m_hWndMDIClient, pMsg)) {
        return TRUE;
    }
    return m_hAccelTable != nullptr && ::TranslateAccelerator(m_hWnd, m_hAccelTable, pMsg);
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame() {
    CMDIChildWnd* pActive = MDIGetActive();
    // Falls back to the frame itself, so callers get a usable frame even with no child open.
    return pActive != nullptr ? static_cast<CFrameWnd*>(pActive) : this;
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if ((GetStyle() & FWS_ADDTOTITLE) == 0) {
        return;
    }
    BOOL bMax = FALSE;
    CMDIChildWnd* pActive = MDIGetActive(&bMax);
    // A document belonging to the main frame itself takes precedence over the active child's.
    CDocument* pDocument = GetActiveDocument();
    if (pDocument == nullptr && pActive != nullptr) {
        pDocument = pActive->GetActiveDocument();
    }
    // A maximised child's text is shown by the client beside the frame's.
    if (bAddToTitle && pActive != nullptr && !bMax && pDocument != nullptr) {
        UpdateFrameTitleForDocument(pDocument->GetTitle());
    } else if (bAddToTitle && pActive != nullptr && !bMax) {
        const CString title = pActive->GetTitle();
        // An empty child title is passed as null, the same value used when there is no child at
        // all.
        UpdateFrameTitleForDocument(title.IsEmpty() ? nullptr : static_cast<LPCTSTR>(title));
    } else {
        UpdateFrameTitleForDocument(nullptr);
    }
}

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU hMenuAlt) {
    CMDIChildWnd* pActive = MDIGetActive();
    if (pActive != nullptr) {
        // The active child chooses the menu, because it may have a shared one of its own.
        pActive->OnUpdateFrameMenu(TRUE, pActive, hMenuAlt);
        return;
    }
    HMENU hMenu = hMenuAlt != nullptr ? hMenuAlt : m_hMenuDefault;
    // With neither an alternative nor a default menu, the current bar is left as it is.
    if (hMenu != nullptr) {
        MDISetMenu(hMenu, GetWindowMenuPopup(hMenu));
    }
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
    ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE,
                  reinterpret_cast<WPARAM>(pWndActivate != nullptr ? pWndActivate->m_hWnd : nullptr), 0);
}

// Asks the client each time instead of caching the child, so the answer follows every activation.
// The result is null when the active window has no permanent object or is not a CMDIChildWnd.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
    if (m_hWndMDIClient == nullptr) {
        // The flag is set even without a client, so callers may read it whatever the return value.
        if (pbMaximized != nullptr) {
            *pbMaximized = FALSE;
        }
        return nullptr;
    }
    HWND h = reinterpret_cast<HWND>(
        ::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(pbMaximized)));
    // The permanent lookup avoids making a temporary CWnd, which could not be a CMDIChildWnd
    // anyway.
    CWnd* p = CWnd::FromHandlePermanent(h);
    return p != nullptr && p->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) ? static_cast<CMDIChildWnd*>(p) : nullptr;
}

void CMDIFrameWnd::MDIIconArrange() {
    ::SendMessage(m_hWndMDIClient, WM_MDIICONARRANGE, 0, 0);
}

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd) {
    ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE,
                  reinterpret_cast<WPARAM>(pWnd != nullptr ? pWnd->m_hWnd : nullptr), 0);
}

void CMDIFrameWnd::MDINext() {
    ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0);
}

// Uses the same message as MDINext; the non-zero lParam reverses the direction, and the zero
// wParam means starting from the active child.
void CMDIFrameWnd::MDIPrev() {
    ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 1);
}

void CMDIFrameWnd::MDIRestore(CWnd* pWnd) {
    ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE,
                  reinterpret_cast<WPARAM>(pWnd != nullptr ? pWnd->m_hWnd : nullptr), 0);
}

// Returns the menu that was in the frame before, as the client reports it.
HMENU CMDIFrameWnd::MDISetMenu(HMENU hFrameMenu, HMENU hWindowMenu) {
    return reinterpret_cast<HMENU>(::SendMessage(m_hWndMDIClient, WM_MDISETMENU,
                                                 reinterpret_cast<WPARAM>(hFrameMenu),
                                                 reinterpret_cast<LPARAM>(hWindowMenu)));
}

CMenu* CMDIFrameWnd::MDISetMenu(CMenu* pFrameMenu, CMenu* pWindowMenu) {
    HMENU old = MDISetMenu(pFrameMenu != nullptr ? pFrameMenu->m_hMenu : nullptr,
                           pWindowMenu != nullptr ? pWindowMenu->m_hMenu : nullptr);
    return old != nullptr ? CMenu::FromHandle(old) : nullptr;
}

// Zero flags equal MDITILE_VERTICAL, so this form tiles the children side by side.
void CMDIFrameWnd::MDITile() {
    ::SendMessage(m_hWndMDIClient, WM_MDITILE, 0, 0);
}

void CMDIFrameWnd::MDITile(int nType) {
    ::SendMessage(m_hWndMDIClient, WM_MDITILE, static_cast<WPARAM>(nType), 0);
}

void CMDIFrameWnd::MDICascade() {
    ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, 0, 0);
}

void CMDIFrameWnd::MDICascade(int nType) {
    ::SendMessage(m_hWndMDIClient, WM_MDICASCADE, static_cast<WPARAM>(nType), 0);
}

CMDIChildWnd* CMDIFrameWnd::CreateNewChild(CRuntimeClass* pClass, UINT nResource, HMENU hMenu,
                                           HACCEL hAccel) {
    CMDIChildWnd* pFrame = pClass != nullptr ? dynamic_cast<CMDIChildWnd*>(pClass->CreateObject()) : nullptr;
    if (pFrame == nullptr) {
        return nullptr;
    }
    // Must be set before LoadFrame, which loads the menu and accelerators from the resource only
    // while this is null. When hMenu is given, hAccel is thus the only source of accelerators.
    pFrame->m_hMenuShared = hMenu;
    // On failure Create has already disposed of the frame, so pFrame is neither used nor deleted
    // here.
    if (!pFrame->LoadFrame(nResource, WS_CHILD | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, this)) {
        return nullptr;
    }
    // Applied after LoadFrame, so that it replaces a table loaded from the resource; a null hAccel
    // keeps that table.
    if (hAccel != nullptr) {
        pFrame->m_hAccelTable = hAccel;
    }
    pFrame->InitialUpdateFrame(nullptr, TRUE);
    return pFrame;
}

// Opens another frame on the active child's document by going from child to document to template.
// If one of these is missing, the command does nothing.
void CMDIFrameWnd::OnWindowNew() {
    CMDIChildWnd* pActive = MDIGetActive();
    CDocument* pDocument = pActive != nullptr ? pActive->GetActiveDocument() : nullptr;
    CDocTemplate* pTemplate = pDocument != nullptr ? pDocument->GetDocTemplate() : nullptr;
    if (pTemplate == nullptr) {
        return;
    }
    if (CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDocument, pActive)) {
        pTemplate->InitialUpdateFrame(pFrame, pDocument);
    }
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* pCmdUI) {
    pCmdUI->Enable(MDIGetActive() != nullptr);
}

// --- CMDIChildWnd --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
ON_MESSAGE(WM_MDIACTIVATE, &CMDIChildWnd::HandleMDIActivate)
ON_WM_SIZE()
END_MESSAGE_MAP()

CMDIChildWnd::CMDIChildWnd() = default;

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs) {
    // The client can hold only child windows, so WS_CHILD is forced whatever the caller asked for.
    // Children overlap, and WS_CLIPSIBLINGS stops them painting over one another.
    cs.style |= WS_CHILD | WS_CLIPSIBLINGS;
    return CFrameWnd::PreCreateWindow(cs);
}

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const {
    // The direct parent is the client and the main frame is the client's parent, hence the two
    // steps up.
    HWND client = ::GetParent(m_hWnd);
    CWnd* p = client != nullptr ? CWnd::FromHandlePermanent(::GetParent(client)) : nullptr;
    return p != nullptr && p->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(p) : nullptr;
}

BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd, CCreateContext* pContext) {
    // Without an explicit parent the application's main window is used, provided it is an MDI
    // frame.
    if (pParentWnd == nullptr) {
        CWnd* pMain = AfxGetMainWnd();
        pParentWnd = pMain != nullptr && pMain->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))
                         ? static_cast<CMDIFrameWnd*>(pMain)
                         : nullptr;
    }
    if (pParentWnd == nullptr || pParentWnd->m_hWndMDIClient == nullptr) {
        // No window was attached, so no window destruction will trigger PostNcDestroy and it is
        // called by hand. After a FALSE from this method the caller must not use the object again.
        PostNcDestroy();
        return FALSE;
    }
    afx_detail::InstallFramework();
    // Kept in a member because the structures below hold pointers to the text, and because
    // OnUpdateFrameTitle falls back to it when there is no document.
    m_strTitle = lpszWindowName != nullptr ? lpszWindowName : u"";
    CREATESTRUCT cs{};
    cs.style = dwStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = m_strTitle;
    cs.x = rect.left;
    cs.y = rect.top;
    // The left edge alone decides whether default sizing applies, as subtracting CW_USEDEFAULT
    // would give a meaningless size. A rectangle of 10,20,310,220 gives a width of 300 and a
    // height of 200.
    cs.cx = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
    cs.cy = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
    cs.hwndParent = pParentWnd->m_hWndMDIClient;
    // Runs before the MDI structure is filled, so that changes an override makes to class, size or
    // style are carried over.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // Shown by ActivateFrame once the view is ready.
    MDICREATESTRUCT mcs{cs.lpszClass,
                        cs.lpszName,
                        nullptr,
                        cs.x,
                        cs.y,
                        cs.cx,
                        cs.cy,
                        cs.style & ~(WS_VISIBLE | WS_MAXIMIZE),
                        reinterpret_cast<LPARAM>(pContext)};
    // Names this object as the one waiting for the next window created on the thread. The earlier
    // value is put back afterwards, so a creation already under way is not disturbed.
    CWnd* saved = t_pAfxWndInit;
    t_pAfxWndInit = this;
    HWND hWnd = reinterpret_cast<HWND>(
        ::SendMessage(pParentWnd->m_hWndMDIClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    // Has to be read before the restore below: a pointer still naming this object means no window
    // ever took it up.
    const bool neverAttached = t_pAfxWndInit == this;
    t_pAfxWndInit = saved;
    if (neverAttached) {
        PostNcDestroy();
        return FALSE;
    }
    // Here a window was attached and then destroyed during creation, so PostNcDestroy has run
    // already. Calling it again, or reading a member, would touch a dead object.
    if (hWnd == nullptr) {
        return FALSE; // the window went, and the object with it
    }
    afx_detail::KeepFrameStyle(m_hWnd, dwStyle);
    return TRUE;
}

BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                             CCreateContext* pContext) {
    m_nIDHelp = nIDResource;
    // The template's shared menu and accelerators when there is one, else the resource's own.
    CMultiDocTemplate* pTemplate =
        pContext != nullptr ? dynamic_cast<CMultiDocTemplate*>(pContext->m_pNewDocTemplate) : nullptr;
    if (pTemplate != nullptr) {
        // The template's handles overwrite a menu set earlier, so with a template a preset
        // m_hMenuShared has no effect.
        m_hMenuShared = pTemplate->m_hMenuShared;
        m_hAccelTable = pTemplate->m_hAccelTable;
    } else if (m_hMenuShared == nullptr) {
        // Reached only when nobody supplied a menu. A preset one, as from CreateNewChild, skips
        // the accelerators too.
        m_hMenuShared = ::LoadMenu(nullptr, MAKEINTRESOURCE(nIDResource));
        m_hAccelTable = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(nIDResource));
    }
    // Zero-filled, so a missing string gives an empty title; text beyond 255 characters is cut.
    TCHAR buf[256]{};
    ::LoadString(nullptr, nIDResource, buf, 256);
    CString title;
    // The resource string holds several parts separated by newlines, and the first one is the
    // window title.
    AfxExtractSubString(title, buf, 0);
    CMDIFrameWnd* pMDI = pParentWnd != nullptr && pParentWnd->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))
                             ? static_cast<CMDIFrameWnd*>(pParentWnd)
                             : nullptr;
    // A parent that is not an MDI frame arrives as null, and Create then tries the main window.
    return Create(nullptr, title, dwDefaultStyle, rectDefault, pMDI, pContext);
}

BOOL CMDIChildWnd::DestroyWindow() {
    if (m_hWnd == nullptr) {
        return FALSE;
    }
    // Goes through the client instead of destroying the window directly, so that the client can
    // activate another child and update its list. The object may be gone on return, so no member
    // is read after it.
    MDIDestroy();
    return TRUE;
}

void CMDIChildWnd::MDIDestroy() {
    HWND client = ::GetParent(m_hWnd);
    ::SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIActivate() {
    ::SendMessage(::GetParent(m_hWnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIMaximize() {
    ::SendMessage(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIRestore() {
    ::SendMessage(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

LRESULT CMDIChildWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Child frames have to end in DefMDIChildProc, which does the child's part of maximising,
    // activation and menu keys. OnSize and HandleMDIActivate reach it through Default.
    return ::DefMDIChildProc(m_hWnd, message, wParam, lParam);
}

BOOL CMDIChildWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return RouteOwnCommand(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* pMsg) {
    // The MDI frame translates the child's accelerators against itself.
    return CWnd::PreTranslateMessage(pMsg);
}

CWnd* CMDIChildWnd::GetMessageBar() {
    CMDIFrameWnd* pFrame = GetMDIFrame();
    return pFrame != nullptr ? pFrame->GetMessageBar() : nullptr;
}

void CMDIChildWnd::ActivateFrame(int nCmdShow) {
    // Sampled before anything is shown, as it separates a new child from one already on screen.
    const BOOL bVisibleThen = IsWindowVisible();
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (nCmdShow == -1) {
        // A new child opens maximised while the active one is.
        BOOL bMax = FALSE;
        CMDIChildWnd* pActive = pFrame != nullptr ? pFrame->MDIGetActive(&bMax) : nullptr;
        if (!bVisibleThen) {
            // A hidden child opens maximised only if another child is active and maximised. A
            // visible one is restored if minimised; otherwise nCmdShow stays -1 and the child is
            // activated without a change of size.
            nCmdShow = (pActive != nullptr && pActive != this && bMax) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        } else if (IsIconic()) {
            nCmdShow = SW_RESTORE;
        }
    }
    if (nCmdShow == SW_SHOWMAXIMIZED) {
        MDIMaximize();
    } else if (nCmdShow != -1) {
        ShowWindow(nCmdShow);
    }
    MDIActivate();
    // Comes last because the title depends on both which child is active and whether it is
    // maximised.
    if (pFrame != nullptr) {
        pFrame->OnUpdateFrameTitle(TRUE);
    }
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt) {
    CMDIFrameWnd* pFrame = GetMDIFrame();
    if (pFrame == nullptr) {
        return;
    }
    HMENU hMenu = hMenuAlt;
    // On activation the order of choice is the alternative, the child's shared menu, then the
    // frame's default. When another child takes over and no alternative is given, the menu stays
    // null and nothing is set, as that child installs its own.
    if (bActivate) {
        if (hMenu == nullptr) {
            hMenu = m_hMenuShared != nullptr ? m_hMenuShared : pFrame->GetDefaultMenu();
        }
    } else if (pActivateWnd == nullptr) {
        hMenu = pFrame->GetDefaultMenu(); // the last child went: the frame's own menu comes back
    }
    if (hMenu != nullptr) {
        // The message only exchanges the menus; the redraw after it makes the new bar visible.
        pFrame->MDISetMenu(hMenu, pFrame->GetWindowMenuPopup(hMenu));
        ::DrawMenuBar(pFrame->m_hWnd);
    }
}

void CMDIChildWnd::OnSize(UINT nType, int cx, int cy) {
    Default(); // the client follows maximising and restoring
    CFrameWnd::OnSize(nType, cx, cy);
    // A maximised child's title moves into the main frame's caption and back.
    if (CMDIFrameWnd* pFrame = GetMDIFrame()) {
        pFrame->OnUpdateFrameTitle(TRUE);
    }
}

// The child losing activation and the one gaining it both get this message, with the gaining
// window in lParam. Switching from A to B, A sees B's handle, deactivates its view and leaves the
// menu alone, while B sees its own handle, installs its menu and activates its view. When the last
// child goes, lParam is null and the frame's default menu returns.
LRESULT CMDIChildWnd::HandleMDIActivate(WPARAM wParam, LPARAM lParam) {
    Default();
    const HWND hActivating = reinterpret_cast<HWND>(lParam);
    const BOOL bActivate = hActivating == m_hWnd;
    CView* pView = GetActiveView();
    if (!bActivate && pView != nullptr) {
        pView->OnActivateView(FALSE, pView, pView);
    }
    CWnd* pActivateWnd = hActivating != nullptr ? CWnd::FromHandle(hActivating) : nullptr;
    if (bActivate || pActivateWnd == nullptr) {
        OnUpdateFrameMenu(bActivate, pActivateWnd, nullptr);
    }
    // Done after the menu change, so the view becomes active with its own menu already in place.
    if (bActivate && pView != nullptr) {
        pView->OnActivateView(TRUE, pView, pView);
    }
    if (CMDIFrameWnd* pFrame = GetMDIFrame()) {
        pFrame->OnUpdateFrameTitle(TRUE);
    }
    (void)wParam;
    return 0;
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    // The main frame is updated even if this child lacks FWS_ADDTOTITLE, which governs only the
    // child's own caption.
    if (CMDIFrameWnd* pFrame = GetMDIFrame()) {
        pFrame->OnUpdateFrameTitle(bAddToTitle);
    }
    if ((GetStyle() & FWS_ADDTOTITLE) == 0) {
        return;
    }
    CDocument* pDocument = GetActiveDocument();
    CString text = bAddToTitle && pDocument != nullptr ? pDocument->GetTitle() : m_strTitle;
    // A document titled Plan in a frame with m_nWindow 2 shows as Plan:2; with 0 there is no
    // suffix.
    if (bAddToTitle && m_nWindow > 0) {
        CString n;
        n.Format(u":%d", m_nWindow);
        text += n;
    }
    CString old;
    GetWindowText(old);
    // Setting the same text again would only repaint the caption, and this method runs on every
    // resize and activation.
    if (old != text) {
        SetWindowText(text);
    }
}
