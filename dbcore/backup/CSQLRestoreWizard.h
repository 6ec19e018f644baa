#pragma once
// The restore wizard: a warning page that has the program's windows closed, a file page that asks
// the converters which of them reads the chosen file and shows its description, the summary, and
// the execution page of the converter that accepts the file. Once a restore has swapped the
// database in, closing the wizard restarts the program.

#include "dbcore/backup/CSQLRestoreWizard_Converter.h"
#include "pelmarlib/controls/CFileEditCtrl.h"
#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/forms/CWizardDlg.h"

#include <functional>
#include <vector>

enum : UINT {
    IDD_RESTORE_START = 5642,
    IDD_RESTORE_SELECTFILE = 6590,
    IDC_RESTORE_TEXT = 5118,
    IDC_RESTORE_PATH = 6568,
    IDC_RESTORE_SUMMARY = 6603,
};

class CSQLRestoreWizard : public CWizardDlg {
public:
    explicit CSQLRestoreWizard(CWnd* pParent = nullptr);
    // With the restart flag set: tells the user, starts the program anew and closes this one.
    ~CSQLRestoreWizard() override;

    CString GetWizardTitle() override;
    void OnInitPages() override;
    int OnBeforeProcessStart() override;

    // The wizard becomes the parent of the converter's page and owns the converter.
    void AddConverter(CSQLRestoreWizard_Converter* pConverter, int bFront);
    int GetConverterCount() const { return int(m_converters.GetSize()); }
    CSQLRestoreWizard_Converter* GetConverter(int nIndex) const { return m_converters[nIndex]; }
    void SetNeedRestart() { m_bNeedRestart = 1; }
    int IsNeedRestart() const { return m_bNeedRestart; }

    // What the restart does (tests put their own); the default tells the user, starts the program's
    // own file with no arguments and posts WM_CLOSE to the main window. Returns the one set before.
    using RestartFunction = std::function<void()>;
    static RestartFunction SetRestartFunction(RestartFunction function);

private:
    CxObjArray<CSQLRestoreWizard_Converter*> m_converters;
    int m_bNeedRestart = 0;
};

class CRestoreStartPage : public CWizardPane {
public:
    CRestoreStartPage() = default;

    CString GetPaneTitle() override;
    UINT GetResourceID() override { return IDD_RESTORE_START; }
    // Valid without open windows; else asks once to close them all.
    int IsValid(CWizardPane* pCurrent) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CHTMLStatic m_text;
    int m_bAsk = 1;
};

class CRestoreSelectFileWizard : public CWizardPane {
public:
    CRestoreSelectFileWizard() = default;

    void OnModify(int bModified, int bChanged) override;
    UINT GetResourceID() override { return IDD_RESTORE_SELECTFILE; }
    int IsValid(CWizardPane* pCurrent) override;
    CString GetPaneTitle() override;
    CString OnGetSummary(CWizardPane* pAsking) override;
    virtual CString GetInfoText();
    // Every converter's entry, then all files, with the program's name and file word filled in.
    virtual CString GetFilterString();

    // The files the instructions offer as links, newest first: the program's last backups in the
    // backup folder that a restore reads (compound file and XML).
    virtual std::vector<CString> GetOfferedFiles();
    // A link of the list: its file goes into the path edit.
    BOOL ProcessUrl(LPCTSTR pszUrl);

    CSQLRestoreWizard_Converter* GetChosenConverter() const { return m_pChosen; }
    // The converter whose file mask the existing file's name matches; null for none.
    CSQLRestoreWizard_Converter* ConverterNamedFor(const CString& path);
    CFileEditCtrl& GetPathEdit() { return m_path; }
    CHTMLStatic& GetInfoCtrl() { return m_info; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    CSQLRestoreWizard* GetRestoreWizard() const;

    CFileEditCtrl m_path;
    CHTMLStatic m_info;
    CHTMLStatic m_summary;
    CSQLRestoreWizard_Converter* m_pChosen = nullptr;
    bool m_bInitialized = false;

private:
    // The instructions with the list of offered files.
    CString MakeInfoText();

    class Links : public CPPHtmlDrawer_UrlProcessor {
    public:
        explicit Links(CRestoreSelectFileWizard& page) : m_page(page) {}
        BOOL ProcessUrl(LPCTSTR pszUrl) override { return m_page.ProcessUrl(pszUrl); }

    private:
        CRestoreSelectFileWizard& m_page;
    };
    Links m_links{*this};
    std::vector<CString> m_offered;
};
