#pragma once
// The settings dialog: one tab per registered options page, drawn as HTML with embedded check boxes
// and edit fields, and one tab per settings form that a module registers. OK writes the options the
// user changed and announces that the settings changed.

#include <map>

#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/forms/CxTabDialog.h"

class COption;
class COptionsPage;

enum : UINT {
    IDD_SETTINGS = 5489,
    IDD_SETTINGS_PAGE = 5584,
    IDC_SETTINGS_PAGE_HTML = 5417,
    IDC_SETTINGS_LINE = 5408,
    IDR_SETTINGS_PAGE_TEMPLATE = 5637,
    IDI_SETTINGS = 5532,
    // The first id of a page's embedded controls.
    kSettingsFirstControlID = 40000,
};

class CSettingsDialog : public CxTabDialog {
    DECLARE_DYNAMIC(CSettingsDialog)
public:
    explicit CSettingsDialog(CWnd* pParent = nullptr);

    // Applies the shown tabs, then posts and sends the settings-changed announcement.
    int Apply() override;

protected:
    UINT GetWindowIcon() override { return IDI_SETTINGS; }
    void OnFloatingInit(UINT nFlag) override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

// One options page as a tab.
class CSettingsMain : public CxDialog {
    DECLARE_DYNCREATE(CSettingsMain)
public:
    explicit CSettingsMain(CWnd* pParent = nullptr);

    void SetPage(COptionsPage* pPage) { m_pPage = pPage; }
    COptionsPage* GetPage() const { return m_pPage; }
    CHTMLStatic& GetHTML() { return m_html; }
    // The option behind an embedded control; null for another id.
    COption* GetControlOption(UINT nID) const;

    int IsAllowedScrollBar(int nBar) override { return nBar == SB_VERT ? 1 : 0; }
    UINT GetResourceID() override { return IDD_SETTINGS_PAGE; }

protected:
    void OnFloatingInit(UINT nFlag) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    struct Entry {
        COption* pOption;
        CString sShown; // the value as the page showed it: an option is written only when it differs
    };
    void LoadPage();
    void SavePage(CDataExchange* pDX);

    COptionsPage* m_pPage = nullptr; // not owned
    CHTMLStatic m_html;
    std::map<UINT, Entry> m_controls;
};

// The same page, made from its run-time class.
class CSettingsSubMain : public CSettingsMain {
    DECLARE_DYNCREATE(CSettingsSubMain)
};
