#pragma once
// The settings dialog's tabs of the backup and export preferences. Each loads its own copy of the
// stored settings, binds it to its controls as the form's record, and on Apply writes it back to
// the profile; what the tab does not show stays as it was stored.

#include "dbcore/backup/BackupSettings.h"
#include "dbcore/backup/CompressionLevelSlider.h"
#include "pelmarlib/controls/CFileEditCtrl.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/DXForm.h"

class CDXX;

enum : UINT {
    IDD_BACKUP_SETTINGS = 6529,
    IDD_EXPORT_SETTINGS = 6593,
    IDC_SETTINGS_GROUP = 5408,
    IDC_SETTINGS_FOLDER = 6550,
    IDC_SETTINGS_OPENFOLDER = 6548,
    IDC_SETTINGS_SAVESETTINGS = 6588,
    IDC_SETTINGS_KEEPCOPIES = 6599,
    IDC_SETTINGS_LEVEL = 6573,
    IDC_SETTINGS_LEVELNAME = 6575,
    IDC_SETTINGS_XMLMODE = 6579,
};

// What both tabs share: the settings object as the form's record and the folder edit.
class CBackupSettingsTabBase : public CxDialog, public CDXForm {
    DECLARE_DYNAMIC(CBackupSettingsTabBase)
public:
    BackupSettings& GetSettings() { return m_rSettings; }
    // The folder the field's chooser opens at: the field's own, or, while it is empty, the folder
    // the files go to then; the nearest existing folder of either.
    CString BrowseStartFolder();

    CCoWndEx* GetDXCoWndEx() override { return this; }
    int DoDXForm() override { return 0; }
    void ReleaseDXForm() override {}
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    CBackupSettingsTabBase(UINT nIDTemplate, BackupSettings& settings);

    // The tab's own controls, after the folder.
    virtual void ExchangeFields(CDXX& dx) = 0;
    // Where the files go while the field is empty.
    virtual CString DefaultFolder() const = 0;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;
    // The exchange, then the settings' XML to the profile: the result of that write.
    int OnApply() override;

private:
    BackupSettings& m_rSettings;
    CFileEditCtrl m_folder;
    bool m_bLoaded = false;
};

class CBackupSettingsTab : public CBackupSettingsTabBase {
    DECLARE_DYNCREATE(CBackupSettingsTab)
public:
    CBackupSettingsTab();

protected:
    void ExchangeFields(CDXX& dx) override;
    CString DefaultFolder() const override;
    void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    BackupSettings m_settings;
    CompressionLevelSlider m_level{IDC_SETTINGS_LEVEL, IDC_SETTINGS_LEVELNAME};
};

class CExportSettingsTab : public CBackupSettingsTabBase {
    DECLARE_DYNCREATE(CExportSettingsTab)
public:
    CExportSettingsTab();

protected:
    void ExchangeFields(CDXX& dx) override;
    CString DefaultFolder() const override;

private:
    ExportSettings m_settings;
};

class CSettingsSelfReg_CBackupSettingsTab : public CSettingsSelfReg {
    DECLARE_DYNAMIC(CSettingsSelfReg_CBackupSettingsTab)
public:
    CString GetTabTitle() override;
    CRuntimeClass* GetTabClass() override { return RUNTIME_CLASS(CBackupSettingsTab); }
    UINT GetTabIcon() override { return 6527; }
};

class CSettingsSelfReg_CExportSettingsTab : public CSettingsSelfReg {
    DECLARE_DYNAMIC(CSettingsSelfReg_CExportSettingsTab)
public:
    CString GetTabTitle() override;
    CRuntimeClass* GetTabClass() override { return RUNTIME_CLASS(CExportSettingsTab); }
    UINT GetTabIcon() override { return 5523; }
};
