#pragma once
// The translation server's address: the user confirms or types it; the confirmed address is kept
// in the profile ("State"/"TranslateURL") and the main program's web address is the default.

#include "pelmarlib/forms/CxDialog.h"
#include "platform/base/string/CString.h"

enum : UINT {
    IDD_TR_LOADFROMSERVER = 5565,
    IDC_TRLOAD_ADDRESS = 5414,
    IDC_TRLOAD_DEFAULT = 5464,
};

class CTrLoadFromServerDlg : public CxDialog {
public:
    explicit CTrLoadFromServerDlg(CWnd* pParent = nullptr);

    // The address stored or the default (application string 1).
    static CString GetStoredAddress();

    CString m_sAddress;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    bool m_bInitialized = false;
};
