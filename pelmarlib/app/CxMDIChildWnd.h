#pragma once
// A document window's frame that is also a library form: its title carries the document's
// modification mark, its status-bar prompts come from the string resources, and when it becomes active
// the main menu is handed to the self-registered menu extensions (once per distinct main menu).

#include "pelmarlib/forms/CCoWndEx.h"
#include "platform/afx/CMDIFrameWnd.h"

class CView;

class __CxMDIChildWnd : public CMDIChildWnd, public CCoWndEx {
    DECLARE_DYNCREATE(__CxMDIChildWnd)
public:
    __CxMDIChildWnd();

    BOOL RestoreSizingBars() { return TRUE; }

    BOOL DestroyWindow() override;
    // The program's document windows are maximised: the first of them when the program starts, every
    // later one as the active one is; so a window opened when none is open (after every window was
    // closed) opens maximised too, not at a size the frame may cut off.
    void ActivateFrame(int nCmdShow = -1) override;
    // The command's string resource cut before its first line feed; empty without one.
    void GetMessageString(UINT nID, CString& rMessage) const override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    using CMDIChildWnd::OnUpdateFrameMenu;
    void OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt) override;

    virtual BOOL IsMainFrame() { return FALSE; }

    int CoTranslateAccelerator(HWND hWnd, MSG* pMsg) override;

protected:
    // The title a form view gives; FALSE for other views.
    virtual BOOL GetViewTitle(CView* pView, CString& rTitle);

    int OnCreate(LPCREATESTRUCT lpcs);
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);

    // The main-window menu last handed to the menu extensions.
    HMENU m_hLastMainMenu = nullptr;

    DECLARE_MESSAGE_MAP()
};

// The child frame the program's documents use (no non-client skinning in this toolkit).
class CxMDIChildWnd : public __CxMDIChildWnd {
    DECLARE_DYNCREATE(CxMDIChildWnd)
};

// The same child frame on the extended MDI child.
class __CxMDIChildWnd2 : public __CxMDIChildWnd {
    DECLARE_DYNCREATE(__CxMDIChildWnd2)
};
