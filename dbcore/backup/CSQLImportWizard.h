#pragma once
// The import wizard: the restore wizard with its own start page (a package, or a folder of them
// in batch mode) and the import worker as its only reader and execution page. The caller's hook
// object outlives the wizard.

#include "dbcore/backup/CSQLRestoreWizard.h"

class CSQLImportWizard_Helper;
class CSQLImportWizardProcessor;

enum : UINT {
    IDD_IMPORT_START = 6597,
    IDC_IMPORT_BATCH = 6605,
    IDC_IMPORT_TEST = 6609,
    IDC_IMPORT_COMPARE = 6610,
};

class CSQLImportWizard : public CSQLRestoreWizard {
public:
    explicit CSQLImportWizard(CSQLImportWizard_Helper* pHelper, CWnd* pParent = nullptr);

    CString GetWizardTitle() override;
    void OnInitPages() override;
    // The worker chosen in OnInitPages runs; no second choice of a reader.
    int OnBeforeProcessStart() override { return 1; }

    CSQLImportWizard_Helper* GetHelper() const { return m_pHelper; }
    CSQLImportWizardProcessor* GetWorker() const;

private:
    CSQLImportWizard_Helper* m_pHelper;
};

class CSQLImportStartPage : public CRestoreSelectFileWizard {
public:
    CSQLImportStartPage() = default;

    UINT GetResourceID() override { return IDD_IMPORT_START; }
    CString GetPaneTitle() override;
    CString GetInfoText() override;
    CString GetFilterString() override;
    // Backups are not offered here.
    std::vector<CString> GetOfferedFiles() override { return {}; }
    // Batch mode: valid when the folder holds at least one acceptable package.
    int IsValid(CWizardPane* pCurrent) override;
    CString OnGetSummary(CWizardPane* pAsking) override;
    // Batch mode on or off: the path edit chooses a folder or a file.
    void SetBatch(BOOL bBatch);
    BOOL IsBatch() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CSQLImportWizardProcessor* GetWorker() const;
    BOOL IsChecked(UINT nID) const;
    // The batch summary's lines; sets the batch-accepted flag and "filename" to the folder pattern.
    CString BatchSummary();

    int m_bBatchAccepted = 0;
};
