/*
 * Composes the child window's caption, routes its accelerator keys and sends owner-drawn menu
 * messages to CXMenu. OnCreate enters the window in the frame-profile map and DestroyWindow takes
 * it out, so the two must use the same handle. Title and menu updates run the framework's version
 * first, then replace or extend its result, and involve the parent MDI frame. Keys and menu
 * messages follow one pattern: one handler is asked first, and the next gets what it declines.
 */
#include "pelmarlib/app/CxMDIChildWnd.h"

#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/app/CxMDIFrameWnd.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/forms/CxFormView.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/afx/CDocument.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/CView.h"
#include "platform/afx/CWinApp.h"

namespace {

// The longest prompt read from a command's string.
constexpr int kPromptBuffer = 256;

} // namespace

IMPLEMENT_DYNCREATE(__CxMDIChildWnd, CMDIChildWnd)
IMPLEMENT_DYNCREATE(CxMDIChildWnd, __CxMDIChildWnd)
IMPLEMENT_DYNCREATE(__CxMDIChildWnd2, __CxMDIChildWnd)

BEGIN_MESSAGE_MAP(__CxMDIChildWnd, CMDIChildWnd)
ON_WM_CREATE()
ON_WM_INITMENUPOPUP()
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_MENUCHAR()
END_MESSAGE_MAP()

__CxMDIChildWnd::__CxMDIChildWnd() {
    SetStateVariableName(u"Main");
    InitCoWnd(this, kCoWndDefault);
}

BOOL __CxMDIChildWnd::DestroyWindow() {
    // The handle is the map key and is gone once the base call returns, so the entry is erased
    // first.
    FrameProfileRemove(m_hWnd);
    return CMDIChildWnd::DestroyWindow();
}

void __CxMDIChildWnd::ActivateFrame(int nCmdShow) {
    CMDIFrameWnd* pFrame = GetMDIFrame();
    CMDIChildWnd* pActive = pFrame != nullptr ? pFrame->MDIGetActive() : nullptr;
    // -1 is the framework's default show command. It is replaced only while the window is hidden
    // and no other child is active; otherwise the base class decides.
    if (nCmdShow == -1 && !IsWindowVisible() && (pActive == nullptr || pActive == this))
        nCmdShow = SW_SHOWMAXIMIZED;
    CMDIChildWnd::ActivateFrame(nCmdShow);
}

void __CxMDIChildWnd::GetMessageString(UINT nID, CString& rMessage) const {
    CMDIChildWnd::GetMessageString(nID, rMessage);
    // A 300-character string is cut to 255, what a 256-character buffer holds beside its
    // terminator. The line feed is sought in the shortened text.
    if (rMessage.GetLength() >= kPromptBuffer)
        rMessage = rMessage.Left(kPromptBuffer - 1);
    const int lineFeed = rMessage.Find(u'\n');
    if (lineFeed >= 0)
        rMessage = rMessage.Left(lineFeed);
}

BOOL __CxMDIChildWnd::GetViewTitle(CView* pView, CString& rTitle) {
    // The kind check is what makes the static_cast below valid; on FALSE rTitle is left untouched
    // and the caller uses the document's title.
    if (pView == nullptr || !pView->IsKindOf(RUNTIME_CLASS(CxFormView)))
        return FALSE;
    rTitle = static_cast<CxFormView*>(pView)->GetTitle();
    return TRUE;
}

void __CxMDIChildWnd::OnUpdateFrameTitle(BOOL bAddToTitle) {
    CMDIChildWnd::OnUpdateFrameTitle(bAddToTitle);
    CMDIFrameWnd* frame = GetMDIFrame();
    if (frame != nullptr)
        frame->OnUpdateFrameTitle(bAddToTitle);
    // Without the style or the request, the caption set by the framework stays.
    if ((GetStyle() & FWS_ADDTOTITLE) == 0 || !bAddToTitle)
        return;
    CDocument* document = GetActiveDocument();
    if (document == nullptr)
        return;
    CString title;
    if (!GetViewTitle(GetActiveView(), title))
        title = document->GetTitle();
    // A form view titled "Orders" over a modified document gives "Orders*".
    if (document->IsModified())
        title += u"*";
    // Setting an unchanged caption would only cause needless repainting.
    CString old;
    GetWindowText(old);
    if (old != title)
        SetWindowText(title);
    // The first notification came before the caption was final; CxMDIFrameWnd refreshes its tabs
    // in this call.
    if (frame != nullptr)
        frame->OnUpdateFrameTitle(bAddToTitle);
}

void __CxMDIChildWnd::OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt) {
    CMDIChildWnd::OnUpdateFrameMenu(bActivate, pActivateWnd, hMenuAlt);
    CMDIFrameWnd* frame = GetMDIFrame();
    if (frame != nullptr)
        CXMenu::UpdateMenuBar(frame);
    if ((GetStyle() & WS_SYSMENU) == 0)
        return;
    // Without the application object hMain stays null, which also keeps the loop below from using
    // a null g_pThisAPP.
    CWnd* main = g_pThisAPP != nullptr ? AfxGetMainWnd() : nullptr;
    HMENU hMain = main != nullptr && main->m_hWnd != nullptr ? ::GetMenu(main->m_hWnd) : nullptr;
    if (hMain != nullptr && hMain != m_hLastMainMenu && ::IsMenu(hMain)) {
        // Stored before the extensions run, so later updates with the same menu skip them.
        m_hLastMainMenu = hMain;
        CMenu* menu = CMenu::FromHandle(hMain);
        POSITION pos = g_pThisAPP->StaticObjects_InitScan();
        while (g_pThisAPP->StaticObjects_ScanNext(pos, srgMainMenuExt)) {
            if (auto* ext = dynamic_cast<CMainMenuExt*>(g_pThisAPP->StaticObjects_GetObject(pos)))
                ext->ExtendMainMenu(menu);
        }
    }
    if (CMenu* system = GetSystemMenu(FALSE))
        CXMenu::SetXPLookNFeel(this, system->GetSafeHmenu(), TRUE);
}

int __CxMDIChildWnd::CoTranslateAccelerator(HWND hWnd, MSG* pMsg) {
    if (TranslateOwnAccelerators(hWnd, pMsg))
        return 1;
    // The test against this prevents endless recursion; 0 means that nobody here took the key.
    CCoWnd* view = CoWndOf(GetActiveView());
    if (view == nullptr || view == this)
        return 0;
    return view->CoTranslateAccelerator(hWnd, pMsg);
}

int __CxMDIChildWnd::OnCreate(LPCREATESTRUCT lpcs) {
    // The profile is entered only after the base class succeeds, so a failed creation leaves no
    // entry behind.
    if (CMDIChildWnd::OnCreate(lpcs) == -1)
        return -1;
    FrameProfileSetup(m_hWnd);
    CXMenu::SetXPLookNFeel(this);
    return 0;
}

void __CxMDIChildWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    CMDIChildWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (pPopupMenu != nullptr)
        CXMenu::SetXPLookNFeel(this, pPopupMenu->GetSafeHmenu(), CXMenu::GetXPLookNFeel(this));
}

void __CxMDIChildWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    if (!CXMenu::OnMeasureItem(lpMeasureItemStruct))
        CMDIChildWnd::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
}

void __CxMDIChildWnd::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (!CXMenu::OnDrawItem(lpDrawItemStruct, m_hWnd))
        CMDIChildWnd::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

LRESULT __CxMDIChildWnd::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) {
    // Windows cannot match mnemonics in owner-drawn items, so CXMenu finds the item for the typed
    // character.
    HMENU hMenu = pMenu != nullptr ? pMenu->GetSafeHmenu() : nullptr;
    if (CXMenu::IsOwnerDrawn(hMenu))
        return CXMenu::OnMenuChar(hMenu, nChar, nFlags);
    return CMDIChildWnd::OnMenuChar(nChar, nFlags, pMenu);
}
