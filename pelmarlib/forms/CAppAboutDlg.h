#pragma once
// The library's About box: the program's name, build and information as an HTML header above a
// tab control whose first tab lists the developers, the support contacts and the loaded modules
// from the deliverables' registered About rows; a second tab shows the program's release notes,
// opened first when the running version was not seen yet. Showing it records the version as seen.

#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/controls/CxTab.h"
#include "pelmarlib/forms/CxDialog.h"
#include "platform/afx/CImage.h"
#include "platform/afx/collections/CStringArray.h"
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
    // The information tab, then the release notes' when there are any.
    CxTab& GetTabCtrl() { return m_wndTab; }

    // The items of the information tab, from the registered About rows.
    static CString DevelopersItem();
    static CString SupportItem();
    static CString ModulesItem();
    // One release of the notes tab: the heading in bold over a table of its lines, each line's
    // first character (its mark) in a narrow column before the rest.
    static CString WhatsNewItem(const CString& sHeading, const CStringArray& lines);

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
