#pragma once
// The register's main window: the library's MDI frame loaded from the frame resources 128 (menu,
// accelerators, title), with the grouped tool bar, the status bar and a title naming the connection
// and its user.

#include "pelmarlib/app/CxMDIFrameWnd.h"
#include "pelmarlib/app/CxStatusBar.h"
#include "pelmarlib/app/CxToolBar.h"
#include "platform/base/string/CString.h"

class CMainFrame : public CxMDIFrameWnd {
public:
    static constexpr UINT kResourceID = 128;
    static constexpr UINT kToolBarID = 59392;
    static constexpr UINT kStatusBarID = 59393;

    class CxToolBarThis : public CxToolBar {};

    CMainFrame() = default;
    ~CMainFrame() override = default;

    // "Tandor2 (name/user)" from the settings of the connection.
    static CString TitleFor(const CString& name, const CString& user);

    CxStatusBar& StatusBar() { return m_wndStatusBar; }
    CxToolBar& ToolBar() { return m_wndToolBar; }

    // A warning the user must see for the whole run (an unverified configuration): it follows the
    // connection in the title.
    void SetWarning(const CString& text);

    // The tool bar's command that a menu item of another id stands for ("Файл → Передать в MS
    // Excel" is the button "Передать в Excel"); the id itself when it stands for none.
    static UINT ToolBarCommandOf(UINT nMenuID);
    // A menu item goes as its tool bar command, so both are enabled and run by one handler.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void BuildToolBarGroups();
    // "Вид": the tool bar and the status bar are shown or hidden, their items checked while shown.
    void OnBarCheck(UINT nID);
    void OnUpdateBarCheck(CCmdUI* pCmdUI);

    CxToolBarThis m_wndToolBar;
    CxStatusBar m_wndStatusBar;
    CString m_sBaseTitle;

    DECLARE_MESSAGE_MAP()
};
