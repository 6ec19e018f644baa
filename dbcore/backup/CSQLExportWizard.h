#pragma once
// The export of exchange packages: a backup limited to what the data model flags exportable, each
// column through the register's hook, with the sender's organisation in the header and in the file
// name, signed with the organisation's key. The wizard runs the database check first; a check that
// fails writes no file.

#include "dbcore/backup/BackupSettings.h"
#include "dbcore/backup/CSQLBackupWizard.h"
#include "dbcore/backup/CompressionLevelSlider.h"
#include "dbcore/backup/PackageSignature.h"
#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/forms/CWizardDlg.h"

class CSQLImportWizard_Helper;

enum : UINT {
    IDD_EXPORT_START = 6554,
    IDD_EXPORT_SECOND = 6601,
    IDC_EXPORT_TEXT = 5118,
    IDC_EXPORT_FULL = 5119,
    IDC_EXPORT_CHANGES = 5120,
    IDC_EXPORT_MODETEXT = 6505,
    IDC_EXPORT_XMLMODE = 6579,
    IDC_EXPORT_MODEAREA = 5160,
    IDC_EXPORT_LEVEL = 6573,
    IDC_EXPORT_LEVELNAME = 6575,
};

class CSQLExportWizard : public CSQLBackupBase {
public:
    // The hook stays the caller's and must outlive the wizard.
    explicit CSQLExportWizard(CSQLImportWizard_Helper* pHelper, CWnd* pParent = nullptr);

    CString GetWizardTitle() override;
    void OnInitPages() override;
    CString GetBackupPath() override;
    // Where exports go while the settings name no folder.
    static CString DefaultExportFolder();
    BACKUPMODE OnGetBackupMode() override;
    CString OnGetFileName() override;
    void OnSetHeader(CStringVars& header) override;
    BackupSettings* GetBackupSettings() override { return &m_settings; }
    ExportSettings* GetExportSettings() { return &m_settings; }
    CSQLImportWizard_Helper* GetHelper() const { return m_pHelper; }

    // "%s\%s(%s)-%s(%s)." with the folder, the program's file-name word, the path-safe code, the
    // time "%Y%m%d-%H%M%S" and "F" or "u", then "upz2" or "upz2.xml".
    static CString MakeFileName(LPCTSTR pszFolder, LPCTSTR pszOrgID, const COleDateTime& when, BOOL bFull,
                                BACKUPMODE mode);
    // Letters, digits, "-" and "_" of the code; anything else becomes "_".
    static CString PathSafeCode(LPCTSTR pszOrgID);

private:
    CSQLImportWizard_Helper* m_pHelper;
    ExportSettings m_settings;
};

class CSQLExportStartPage : public CWizardPane {
public:
    CSQLExportStartPage() = default;

    CString GetPaneTitle() override;
    UINT GetResourceID() override { return IDD_EXPORT_START; }
    int IsValid(CWizardPane* pCurrent) override;
    CString OnGetSummary(CWizardPane* pAsking) override;

    ExportSettings* GetExportSettings() const;
    // The HTML of control 5118 for the code (red, with the way to fill it in, when it is empty).
    static CString MakeWelcomeText(LPCTSTR pszOrgID);
    // The explanation of 6505 for the chosen mode: 5119, 5120 or neither (0).
    static CString ModeExplanation(UINT nChosen);
    // What the run will do; the cells nWidth pixels wide.
    CString MakeSummary(int nWidth);
    CHTMLStatic& GetTextCtrl() { return m_text; }

    void OnBnClicked();
    void OnBnClickedXml();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitCtrlsTips() override;
    DECLARE_MESSAGE_MAP()

private:
    void HideModeArea();
    CHTMLStatic m_text;
};

class CSQLExportSecondPage : public CWizardPane {
public:
    CSQLExportSecondPage() = default;

    CString GetPaneTitle() override;
    UINT GetResourceID() override { return IDD_EXPORT_SECOND; }
    // Only the compound form is compressed.
    int IsEnabled() override;
    BOOL OnInitDialog() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    ExportSettings* GetExportSettings() const;
    CompressionLevelSlider m_level{IDC_EXPORT_LEVEL, IDC_EXPORT_LEVELNAME};
};

class CSQLExportWizardProcessor : public CSQLBackupWizardProcessor {
public:
    CSQLExportWizardProcessor() = default;

    // The right to send, the organisation's key, the database check, then the backup's run.
    int Process() override;
    // Only tables of the model that it flags exportable; others are said and left out.
    int IsProcessingTable(LPCTSTR pszTable) override;
    // Each column through the hook's select expression.
    CxResult QueryTable(CxSQL* pSQL, LPCTSTR pszTable) override;
    // The column lists come from the hooks, which answer on the worker's thread alone.
    bool CanReadSideBySide() const override { return false; }
    void OnEndError() override;
    void OnBackupEnd() override;
    // Signs the package before it takes its name.
    int OnFileWritten(LPCTSTR pszTemporary) override;

    CSQLExportWizard* GetExportWizard() const;

private:
    CExchangeKey m_key;
};
