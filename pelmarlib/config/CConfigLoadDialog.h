#pragma once
// The configuration package dialog: the user picks a package file (".xcfg"), sees its description
// in the current language or why it cannot be used, may switch the interface to another of its
// languages, and installs it: a copy goes to the all-users folder, the compiled language files are
// written and the configuration is stored in the profile. Only a package whose signature verifies
// with the deployment's key loads, so only such a package can be installed.

#include "pelmarlib/controls/CFileEditCtrl.h"
#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/forms/CxDialog.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/string/CString.h"

class xCfgBase2;

enum : UINT {
    IDD_CONFIG_LOAD = 5656,
    IDI_CONFIG_LOAD = 5657,
    IDC_CFGLOAD_INFOBAR = 5117,
    IDC_CFGLOAD_PATH = 5461,
    IDC_CFGLOAD_WEBLINK = 5460,
    IDC_CFGLOAD_INFO = 5118,
    IDC_CFGLOAD_LANGUAGE = 5463,
    // The dialog ended to be opened again in another interface language.
    IDR_CFGLOAD_LANGCHANGED = 5615,
};

class CConfigLoadDialog : public CxDialog, public CxAppQuery {
public:
    // What the dialog chose; it outlives the openings of one load.
    struct REQUEST {
        CxObj<xCfgBase2*> pConfig;
        CString sPath;
    };

    explicit CConfigLoadDialog(REQUEST& request, CWnd* pParent = nullptr);
    ~CConfigLoadDialog() override;

    INT_PTR DoModal() override;
    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED* pExtra) override;

    // Reads the path edit again and rebuilds the information text.
    void OnEnChangeSelFile();
    // The pop-up of the package's languages at the language button.
    void OnLanguageButton();
    // The installation; FALSE keeps the dialog open.
    BOOL Install();

    const CStringArray& GetLinkTargets() const { return m_targets; }
    CFileEditCtrl m_pathEdit;
    CHTMLStatic m_webLink;
    CHTMLStatic m_info;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

private:
    CString FirstPath();
    // The "=> text" link to a new entry of the link targets.
    CString TargetLink(const CString& sPath, const CString& text);
    CString FolderPiece(const CString& sFolder);
    // Switches the interface to the language and ends the dialog for a reopening.
    void SwitchLanguage(UINT nLangID);

    REQUEST& m_request;
    CMapStringToString m_dictionary{10};
    CStringArray m_targets;
    UINT m_nToken = 0;
    bool m_bInitialized = false;
    bool m_bEnding = false;
};
