#pragma once
// The register's main window: the library's MDI frame loaded from the frame resources 128 (menu,
// accelerators, title), with the status bar and a title naming the connection and its user.

#include "pelmarlib/app/CxMDIFrameWnd.h"
#include "pelmarlib/app/CxStatusBar.h"
#include "platform/base/string/CString.h"

class CMainFrame : public CxMDIFrameWnd {
public:
    static constexpr UINT kResourceID = 128;

    CMainFrame() = default;
    ~CMainFrame() override = default;

    // "Tandor2 (name/user)" from the settings of the connection.
    static CString TitleFor(const CString& name, const CString& user);

    CxStatusBar& StatusBar() { return m_wndStatusBar; }

    // A warning the user must see for the whole run (an unverified configuration): it follows the
    // connection in the title.
    void SetWarning(const CString& text);

protected:
    int OnCreate(LPCREATESTRUCT lpcs);

    CxStatusBar m_wndStatusBar;
    CString m_sBaseTitle;

    DECLARE_MESSAGE_MAP()
};
