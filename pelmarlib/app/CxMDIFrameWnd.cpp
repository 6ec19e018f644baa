/*
 * Routes commands, full-screen switching, deferred status texts and title updates for the main
 * window. A command reaches OnCmdMsg, which picks an owner with CommandOwner, asks it through
 * CanProcessCommand for a handler and lets that handler run it; what is not taken there mostly
 * goes on to the framework. WriteStatusBar only stores a text and starts a timer, and OnTimer
 * moves it to the status bar. OnClose saves the maximised state that the first OnActivate of the
 * next run reads. The profile map at the top is keyed by window handle and also serves the child
 * frames.
 */
#include "pelmarlib/app/CxMDIFrameWnd.h"

#include <map>

#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/app/PelmarApp.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/afx/CCmdTarget.h"
#include "platform/afx/CDockBar.h"
#include "platform/afx/CDockState.h"
#include "platform/afx/CDocument.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/CStatusBar.h"
#include "platform/afx/CWinApp.h"
#include "platform/win/input/Keyboard.h"

namespace {

// Built at first use, so it does not depend on the initialisation order of other files. It has no
// lock; calls must come from one thread.
std::map<HWND, CString>& FrameProfiles() {
    static std::map<HWND, CString> profiles;
    return profiles;
}

// Caption, system menu, sizing border, minimise and maximise boxes.
constexpr DWORD kFrameDecoration = 0x00CF0000;

// Gives an empty text instead of null, so the result can be assigned to a CString directly.
LPCWSTR ProfileName() {
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->m_pszProfileName != nullptr ? app->m_pszProfileName : u"";
}

} // namespace

// A second call for the same handle replaces its profile; a null handle is ignored.
void FrameProfileSetup(HWND hWnd, LPCWSTR pszProfile) {
    if (hWnd != nullptr)
        FrameProfiles()[hWnd] = pszProfile != nullptr ? pszProfile : ProfileName();
}

void FrameProfileRemove(HWND hWnd) {
    FrameProfiles().erase(hWnd);
}

// The pointer belongs to the map entry and holds only until that entry is removed or set again. A
// known frame with an empty profile gives an empty text, not null.
LPCWSTR FrameProfileOf(HWND hWnd) {
    auto it = FrameProfiles().find(hWnd);
    return it != FrameProfiles().end() ? it->second.GetString() : nullptr;
}

IMPLEMENT_DYNCREATE(CxMDIFrameWnd, CMDIFrameWnd)
IMPLEMENT_DYNCREATE(CxMDIFrameWnd2, CxMDIFrameWnd)

BEGIN_MESSAGE_MAP(CxMDIFrameWnd, CMDIFrameWnd)
ON_WM_CREATE()
ON_WM_INITMENUPOPUP()
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_MENUCHAR()
ON_WM_CLOSE()
ON_WM_ACTIVATE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CxMDIFrameWnd::CxMDIFrameWnd() {
    SetStateVariableName(u"MainWindow");
    InitCoWnd(this, kCoWndDefault);
}

void CxMDIFrameWnd::EnableMDITabs() {
    // Bit 1 puts the tabs on top and bit 2 adds images: the defaults give 2, both settings give 3.
    m_wndMDITabs.Create(this, (m_bTabImages != 0 ? 2 : 0) | (m_bTabsOnTop != 0 ? 1 : 0));
}

void CxMDIFrameWnd::UpdateMDITabs() {
    if (::IsWindow(m_wndMDITabs.m_hWnd))
        m_wndMDITabs.Update();
}

int CxMDIFrameWnd::WriteStatusBar(LPCWSTR pszText) {
    m_sPendingStatus = pszText != nullptr ? pszText : u"";
    // Setting a running timer again restarts its interval: texts written at 0 and 60 ms lead to
    // one display of the second at about 160 ms.
    SetTimer(kStatusTextTimer, 100);
    return 0;
}

BOOL CxMDIFrameWnd::IsFullScreen() const {
    // No separate flag is kept, so a window made topmost in another way also counts as full
    // screen.
    return (GetExStyle() & WS_EX_TOPMOST) != 0 ? TRUE : FALSE;
}

BOOL CxMDIFrameWnd::ToggleFullScreen(FSSTATES nMode) {
    // Both off modes run this branch even when full screen is not active; fsOn always enters, even
    // when it is already on.
    if ((IsFullScreen() && nMode == fsToggle) || nMode == fsOff || nMode == fsOffMinimize) {
        ModifyStyle(0, kFrameDecoration, SWP_FRAMECHANGED);
        SetWindowPos(&wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ShowWindow(SW_RESTORE);
        if (nMode == fsOffMinimize)
            ShowWindow(SW_MINIMIZE);
        return FALSE;
    }
    ModifyStyle(kFrameDecoration, 0, SWP_FRAMECHANGED);
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Restoring first makes the maximising happen afresh, now without the frame styles. MoveWindow
    // then stretches the window over the whole primary screen, task bar included.
    ShowWindow(SW_RESTORE);
    ShowWindow(SW_SHOWMAXIMIZED);
    CRect desktop;
    CWnd::GetDesktopWindow()->GetWindowRect(&desktop);
    MoveWindow(&desktop, TRUE);
    return TRUE;
}

BOOL CxMDIFrameWnd::VerifyBarState(LPCWSTR pszProfileName) {
    CDockState state;
    if (!state.LoadState(pszProfileName))
        return FALSE;
    // Dock bars are entries of the state too, though not control bars of this layer.
    auto exists = [this](UINT nID) { return GetControlBar(nID) != nullptr || GetDockBar(nID) != nullptr; };
    // Every bar the state names must exist, docked or as a dock bar; one unknown id rejects the
    // whole state.
    for (const auto& info : state.m_arrBarInfo) {
        for (INT_PTR i = 0; i < info->m_arrBarID.GetSize(); ++i) {
            UINT nID = info->m_arrBarID[i];
            if (nID == 0)
                continue; // a row break
            // For example 0x1E803 becomes 0xE803, the id of the real bar.
            if (nID > 0xFFFF)
                nID &= 0xFFFF; // a placeholder for a bar that is elsewhere now
            if (!exists(nID))
                return FALSE;
        }
        // A floating frame's dock bar is made again when its bar floats.
        if (!info->m_bFloating && !exists(info->m_nBarID))
            return FALSE;
    }
    return TRUE;
}

BOOL CxMDIFrameWnd::DestroyWindow() {
    // Erased while m_hWnd is still valid, as the base call destroys the window.
    FrameProfileRemove(m_hWnd);
    return CMDIFrameWnd::DestroyWindow();
}

CCoWnd* CxMDIFrameWnd::CommandOwner(UINT nID) {
    CCoWnd* owner = g_pThisAPP != nullptr ? g_pThisAPP->GetDynMenuItemCoWnd(nID) : nullptr;
    // The window that registered the item may have been destroyed since; the frame then takes over
    // the command.
    return owner != nullptr && IsLiveCoWnd(owner) ? owner : this;
}

BOOL CxMDIFrameWnd::IsKeyHeld(int nVirtKey) {
    // The high bit means that the key is down; the low bit is only the toggle state.
    return (::GetKeyState(nVirtKey) & 0x8000) != 0 ? TRUE : FALSE;
}

BOOL CxMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra != nullptr) {
        // An item is enabled as soon as some co-window can process it; otherwise the framework
        // decides.
        if (CCoWnd* handler = CommandOwner(nID)->CanProcessCommand(nID)) {
            auto* ui = static_cast<CCmdUI*>(pExtra);
            ui->Enable(TRUE);
            // Bit 2 of the state is the check mark: 2 and 3 check the item, 0 and 1 clear it.
            ui->SetCheck((handler->GetCoCommandState(nID) & 2) != 0 ? 1 : 0);
            return TRUE;
        }
    } else if (nCode == CN_COMMAND && pHandlerInfo == nullptr) {
        // Only a real command gets here: with handler info given, the framework is merely asking
        // who would handle it. The owner is chosen once for nID and is also asked about the
        // substitute commands below.
        CCoWnd* owner = CommandOwner(nID);
        auto run = [&](UINT nCmd) {
            CCoWnd* handler = owner->CanProcessCommand(nCmd);
            if (handler != nullptr)
                handler->ProcessCommand(nCmd);
            return handler != nullptr;
        };
        // Plain OK tries select and, if nobody takes it, change; with Ctrl held select is skipped.
        if (nID == IDOK) {
            // OK is always taken here: a form that handles neither action swallows it.
            if (IsKeyHeld(VK_CONTROL) || !run(kCmdEditSelect))
                run(kCmdEditChange);
            return TRUE;
        }
        // The first of select, change and add that finds a handler runs and the rest are skipped.
        // With no handler the result is FALSE without asking the framework.
        if (nID == kCmdEditSelect)
            return run(kCmdEditSelect) || run(kCmdEditChange) || run(kCmdEditAdd) ? TRUE : FALSE;
        if (run(nID))
            return TRUE;
    }
    return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CCoWnd* CxMDIFrameWnd::CanProcessCommand(UINT nID) {
    // A processor registered for this very id decides alone: if it declines, neither the general
    // processor nor the focus is asked.
    if (CCoWnd* processor = GetCommandProcessor(nID))
        return processor == this ? this : processor->CanProcessCommand(nID);
    CCoWnd* any = GetCommandProcessor(kAnyCommand);
    // The frame itself is skipped, since asking it again would recurse without end.
    if (any != nullptr && any != this) {
        if (CCoWnd* handler = any->CanProcessCommand(nID))
            return handler;
    }
    CWnd* pFocus = CWnd::GetFocus();
    CMDIChildWnd* pActive = MDIGetActive();
    if (pFocus == nullptr ||
        IsFocusBehind(pFocus->m_hWnd, m_hWnd, pActive != nullptr ? pActive->m_hWnd : nullptr))
        return nullptr;
    // The focused co-window comes last. The general processor has already declined, and the frame
    // would call itself.
    CCoWnd* focus = CoWndOf(pFocus);
    if (focus == nullptr || focus == this || focus == any)
        return nullptr;
    return focus->CanProcessCommand(nID);
}

void CxMDIFrameWnd::ProcessCommand(UINT nID) {
    CCoWnd* handler = CanProcessCommand(nID);
    // A frame naming itself processes the command in its own override.
    if (handler != nullptr && handler != this)
        handler->ProcessCommand(nID);
}

int CxMDIFrameWnd::CoTranslateAccelerator(HWND hWnd, MSG* pMsg) {
    if (TranslateOwnAccelerators(hWnd, pMsg))
        return 1;
    // The active child passes the key on to its view if it has no accelerator of its own for it.
    CCoWnd* child = CoWndOf(MDIGetActive());
    if (child == nullptr || child == this)
        return 0;
    return child->CoTranslateAccelerator(hWnd, pMsg);
}

void CxMDIFrameWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    // A null title makes the framework show the frame's own title without a document name.
    CDocument* document = bAddToTitle ? GetActiveDocument() : nullptr;
    if (document != nullptr)
        UpdateFrameTitleForDocument(document->GetTitle());
    else
        UpdateFrameTitleForDocument(nullptr);
    UpdateMDITabs();
}

void* CxMDIFrameWnd::GetBaseClass(UINT nID, LPCWSTR pszName) {
    // FrameClassId is virtual, so CxMDIFrameWnd2 answers 20869 here instead of 21099. The void
    // pointer is that of a CxMDIFrameWnd and must be cast back to that type, not to its CCoWndEx
    // base, which lies at another address.
    if (nID == FrameClassId())
        return this;
    return CCoWndEx::GetBaseClass(nID, pszName);
}

int CxMDIFrameWnd::OnCreate(LPCREATESTRUCT lpcs) {
    if (CMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    FrameProfileSetup(m_hWnd);
    CXMenu::SetXPLookNFeel(this);
    CXMenu::UpdateMenuBar(this);
    return 0;
}

void CxMDIFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    CMDIFrameWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (pPopupMenu != nullptr)
        CXMenu::SetXPLookNFeel(this, pPopupMenu->GetSafeHmenu(), CXMenu::GetXPLookNFeel(this));
}

void CxMDIFrameWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    if (!CXMenu::OnMeasureItem(lpMeasureItemStruct))
        CMDIFrameWnd::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
}

void CxMDIFrameWnd::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (!CXMenu::OnDrawItem(lpDrawItemStruct, m_hWnd))
        CMDIFrameWnd::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

LRESULT CxMDIFrameWnd::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) {
    HMENU hMenu = pMenu != nullptr ? pMenu->GetSafeHmenu() : nullptr;
    if (CXMenu::IsOwnerDrawn(hMenu))
        return CXMenu::OnMenuChar(hMenu, nChar, nFlags);
    return CMDIFrameWnd::OnMenuChar(nChar, nFlags, pMenu);
}

void CxMDIFrameWnd::OnClose() {
    WINDOWPLACEMENT placement{};
    // The length must be set before the call, or Windows rejects the structure.
    placement.length = sizeof(placement);
    GetWindowPlacement(&placement);
    // Saved before the base handler, which may destroy the window. A window closed while minimised
    // stores 0.
    SaveBaseState(u"IsMaximized", placement.showCmd == SW_SHOWMAXIMIZED ? 1 : 0);
    CMDIFrameWnd::OnClose();
}

void CxMDIFrameWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CMDIFrameWnd::OnActivate(nState, pWndOther, bMinimized);
    if (m_bFirstActivation == 0)
        return;
    // Cleared before ShowWindow, which can activate the window again and re-enter this handler.
    m_bFirstActivation = 0;
    // With nothing saved yet the default 1 opens the window maximised.
    if (LoadBaseState(u"IsMaximized", 1) != 0)
        ShowWindow(SW_SHOWMAXIMIZED);
}

void CxMDIFrameWnd::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kStatusTextTimer) {
        CMDIFrameWnd::OnTimer(nIDEvent);
        return;
    }
    // Killed first: with an empty text (or no bar) it would tick on for nothing.
    KillTimer(kStatusTextTimer);
    // An empty text writes nothing, so the pane keeps what it shows.
    if (m_sPendingStatus.IsEmpty())
        return;
    // The status bar is the child with its id; without one the text stays pending.
    CWnd* child = GetDlgItem(static_cast<int>(kStatusTextTimer));
    // The permanent map gives the program's own object; a temporary wrapper would be a plain CWnd
    // and fail the cast.
    auto* bar =
        child != nullptr ? dynamic_cast<CStatusBar*>(CWnd::FromHandlePermanent(child->m_hWnd)) : nullptr;
    if (bar != nullptr) {
        bar->SetPaneText(0, m_sPendingStatus, TRUE);
        m_sPendingStatus.Empty();
    }
}
