#pragma once
// The set-up tool's dialogs: the main dialog with its installation, the licence, the wait window
// and the about box.

#include <string>

#include "platform/afx/CDialog.h"
#include "platform/base/string/CString.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};

class CLicenseDlg : public CDialog {
public:
    explicit CLicenseDlg(CWnd* pParent = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};

class CWait : public CDialog {
public:
    CWait() = default;
    BOOL Create(CWnd* pParent);
};

class CDbinstallDlg : public CDialog {
public:
    explicit CDbinstallDlg(CWnd* pParent = nullptr);

    // The server tool the generated script calls (beside the program unless set).
    CString m_strServerTool;
    // The shell that runs the generated script (native path).
    std::string m_strShell;

    // What "Install" reached: the paths it used and how the run ended.
    enum class Outcome { None, NoTemplate, BadValues, NoOptionFile, NoScript, NotStarted, Failed, Done };
    Outcome m_outcome = Outcome::None;

    BOOL OnInitDialog() override;

protected:
    HICON m_hIcon = nullptr;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    LRESULT OnQueryDragIcon(WPARAM, LPARAM);
    void OnMoreOptions();
    void OnShowLicense();
    void OnOK() override;

    DECLARE_MESSAGE_MAP()

private:
    void EnableChildren(BOOL bEnable);
};
