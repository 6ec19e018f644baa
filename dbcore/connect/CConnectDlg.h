#pragma once
// The dialogs the user meets before the main window exists: the login dialog (a stored connection
// configuration, user name and password), the connection list opened from it and the edit dialog of
// one configuration. They work on the login dialog's working list; every applied add, change or
// removal is written to the configuration files at once.

#include <vector>

#include "dbcore/connect/SQLConnectXML.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/controls/CxStatic.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/CxEditDialog.h"
#include "pelmarlib/html/CHTMLListCtrl.h"

// Ends with 1 to log in (the caller's configuration then holds the chosen configuration with the
// typed user name and password), 5615 to be shown again (the interface language changed), 2 for
// cancel.
class CConnectDlg : public CxDialog {
public:
    CConnectDlg(SQLConnectXML* pConfig, UINT nBannerID, CWnd* pParent = nullptr);

    SQLConnectDBListXML m_list;
    CFlatEdit m_User;
    CxStatic m_Banner;
    CxComboList m_Config;
    CxButton m_Language;

    // Copies the stored default configuration into the caller's; with a window also sets the title
    // and refills the choice. 0 when no configuration has the default name.
    int ApplyDefault();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FillChoice();
    // A stored password that cannot be opened is never used: the user is told why, and the password
    // field takes the focus. True when it asked.
    bool AskForUnopenedPassword();
    void ChooseLanguage();
    // Makes the language current with its dictionary and ends the dialog so the loop shows it again.
    void SwitchLanguage(int nLangID);

    SQLConnectXML* m_pConfig; // not owned
    UINT m_nBannerID;
    bool m_bAskPassword = false;
};

// The login dialog on the configuration, as the login loop shows it by default.
int ShowLoginDialog(SQLConnectXML& config, UINT nBannerID);

// Ends with 1 when a configuration was activated (its Name is then the stored default), else 2.
class CSelDbDialog : public CxDialog {
public:
    using SQLConnectXMLEx = ::SQLConnectXMLEx;

    CSelDbDialog(CWnd* pParent, SQLConnectDBListXML* pList);

    CString m_sCurrent; // the Name selected after a refill
    CHTMLListCtrl m_List;

    void FillList();
    // Opens the edit dialog with the action (5616 add, 5615 change, 5617 remove of the selection).
    void Edit(EditActions action);
    // The Name of the selected item; empty with none.
    CString SelectedName() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override;

private:
    void UpdateButtons();

    SQLConnectDBListXML* m_pList; // not owned
    std::vector<CString> m_names; // the item data indexes this
};

// Edits one SQLConnectXMLEx; OK applies the edit action to the working list.
class CSelDbDialogEdit : public CxDialogEdit {
public:
    explicit CSelDbDialogEdit(CWnd* pParent = nullptr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};
