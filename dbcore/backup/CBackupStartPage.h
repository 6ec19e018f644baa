#pragma once
// The backup wizard's first page: the welcome text, the compression level on a slider with its
// name, and the choices of the run (open the folder, keep the program's settings, the two text
// forms). It edits the wizard's copy of the settings, never the profile.

#include "dbcore/backup/BackupSettings.h"
#include "pelmarlib/forms/CWizardDlg.h"

enum : UINT {
    IDD_BACKUP_START = 6594,
    IDC_BACKUP_TEXT = 5118,
    IDC_BACKUP_LEVEL = 6573,
    IDC_BACKUP_LEVELNAME = 6575,
    IDC_BACKUP_OPENFOLDER = 6546,
    IDC_BACKUP_SAVESETTINGS = 6588,
    IDC_BACKUP_TEXTMODE = 6544,
    IDC_BACKUP_XMLMODE = 6579,
};

class CBackupStartPage : public CWizardPane {
public:
    CBackupStartPage() = default;

    CString GetPaneTitle() override;
    UINT GetResourceID() override { return IDD_BACKUP_START; }
    CString OnGetSummary(CWizardPane* pAsking) override;
    BOOL OnInitDialog() override;

    BackupSettings* GetBackupSettings() const;

    // Slider and level name only while neither text form is ticked; each text form excludes the other.
    void OnBnClickedTextmode();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    void ShowLevelName();
    int m_nShownLevel = -1;
};
