#pragma once
// The backup wizard's first page: the welcome text, the compression level on a slider with its
// name, and the choices of the run (open the folder, keep the program's settings, the two text
// forms). It edits the wizard's copy of the settings, never the profile.

#include "dbcore/backup/BackupSettings.h"
#include "dbcore/backup/CompressionLevelSlider.h"
#include "pelmarlib/controls/CHTMLStatic.h"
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
    // The text's link to the backup settings.
    ID_BACKUP_SETTINGS_LINK = 5974,
};

class CBackupStartPage : public CWizardPane {
public:
    CBackupStartPage() = default;

    CString GetPaneTitle() override;
    UINT GetResourceID() override { return IDD_BACKUP_START; }
    CString OnGetSummary(CWizardPane* pAsking) override;
    BOOL OnInitDialog() override;
    // The link of the text opens the settings dialog with the backup tab alone.
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    // The welcome text of control 5118, as HTML.
    static CString MakeWelcomeText();
    CHTMLStatic& GetTextCtrl() { return m_text; }

    BackupSettings* GetBackupSettings() const;
    // The width of the summary's table cells in the field that pAsking shows them in.
    static int SummaryCellWidth(CWizardPane* pAsking);

    // Slider and level name only while neither text form is ticked; each text form excludes the other.
    void OnBnClickedTextmode();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitCtrlsTips() override;
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    CHTMLStatic m_text;
    CompressionLevelSlider m_level{IDC_BACKUP_LEVEL, IDC_BACKUP_LEVELNAME};
};
