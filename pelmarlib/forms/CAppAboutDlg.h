#pragma once
// The library's About box: the program's name, build and information as an HTML header above a
// tab control whose first tab lists the developers, the support contacts and the loaded modules
// from the deliverables' registered About rows. Showing it records the running version as seen.

#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/controls/CxTab.h"
#include "pelmarlib/forms/CxDialog.h"
#include "platform/afx/CImage.h"
#include "platform/base/string/CString.h"

class CAppAboutDlg : public CxDialog {
public:
    static constexpr UINT kTemplateID = 5521;
    static constexpr UINT kHeaderID = 5468;
    static constexpr UINT kTabID = 5012;
    static constexpr UINT kBackgroundID = 5524;

    CAppAboutDlg(LPCWSTR pszBuild, LPCWSTR pszName, LPCWSTR pszInfo, LPCWSTR pszExtra, UINT nIconID);
    ~CAppAboutDlg() override;

    const CString& GetHeaderHtml() const { return m_sHeader; }
    // The background picture: bitmap 5524 of whichever module holds it; null when none does.
    const CImage* GetBackground() const { return m_background.IsNull() ? nullptr : &m_background; }

    // The items of the information tab, from the registered About rows.
    static CString DevelopersItem();
    static CString SupportItem();
    static CString ModulesItem();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    CString m_sTitle;
    CString m_sHeader;
    CImage m_background;
    CHTMLStatic m_wndHeader;
    CxTab m_wndTab;
};
