/*
 * Builds the backup and export settings pages from dialog templates held in code and moves their
 * values between the controls, a settings object and the profile. On the first load pass the
 * shared base reads the profile and binds the settings as the form's record; each later pass
 * exchanges the folder, then calls the tab's own ExchangeFields. Apply runs the base dialog's
 * apply first and writes the profile only if that did not return 0. The base holds just a
 * reference to the settings, which live in the derived tab.
 */
#include "dbcore/backup/CBackupSettingsTab.h"

#include "dbcore/backup/CSQLBackupWizard.h"
#include "dbcore/backup/CSQLExportWizard.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/controls/TrackbarStyles.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEditStyle = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kCheckStyle = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr UINT_PTR kLevelTimer = 6529;

// Labels carry the id 0xFFFF because no code here looks them up; a control that takes part in the
// exchange needs its own IDC_ value.
const DLGITEMTEMPLATE kBackupItems[] = {
    {u"BUTTON", u"Параметры создания резервной копии", IDC_SETTINGS_GROUP, kChild | BS_GROUPBOX, 0, 4, 4, 252,
     142},
    {u"STATIC", u"Расположение файлов резервной копии", 0xFFFF, kChild, 0, 12, 16, 236, 8},
    {u"EDIT", u"", IDC_SETTINGS_FOLDER, kEditStyle, 0, 12, 26, 236, 12},
    {u"BUTTON", u"Открыть папку с файлами резервной копии", IDC_SETTINGS_OPENFOLDER, kCheckStyle, 0, 12, 44,
     236, 10},
    {u"BUTTON", u"Сохранить в резервной копии настройки программы", IDC_SETTINGS_SAVESETTINGS, kCheckStyle, 0,
     12, 58, 236, 10},
    {u"STATIC", u"Хранить не более (0 – неограниченно) числа копий:", 0xFFFF, kChild, 0, 12, 76, 190, 8},
    {u"EDIT", u"", IDC_SETTINGS_KEEPCOPIES, kEditStyle, 0, 204, 74, 44, 12},
    {u"STATIC", u"Степень сжатия:", 0xFFFF, kChild, 0, 12, 94, 236, 8},
    {u"msctls_trackbar32", u"", IDC_SETTINGS_LEVEL, kChild | WS_TABSTOP | TBS_AUTOTICKS, 0, 12, 104, 150, 18},
    {u"STATIC", u"", IDC_SETTINGS_LEVELNAME, kChild, 0, 166, 108, 82, 8},
};
// The item count is worked out from the array, so a row added to kBackupItems is picked up here,
// while the dialog's height is a separate number to be raised by hand.
const DLGTEMPLATE kBackup{WS_CHILD | DS_CONTROL | DS_SETFONT,
                          0,
                          0,
                          0,
                          260,
                          150,
                          u"Резервная копия",
                          u"MS Shell Dlg",
                          8,
                          kBackupItems,
                          sizeof(kBackupItems) / sizeof(kBackupItems[0])};
const platform::DialogRegistration s_backupTemplate(u"dbcore", platform::ResourceModuleKind::Library,
                                                    IDD_BACKUP_SETTINGS, kBackup);

// The group box and the folder edit have the same ids as on the backup tab, which is what lets the
// base class handle both templates with one piece of code.
const DLGITEMTEMPLATE kExportItems[] = {
    {u"BUTTON", u"Параметры экспорта данных", IDC_SETTINGS_GROUP, kChild | BS_GROUPBOX, 0, 4, 4, 252, 62},
    {u"STATIC", u"Экспортировать данные в следующую папку:", 0xFFFF, kChild, 0, 12, 16, 236, 8},
    {u"EDIT", u"", IDC_SETTINGS_FOLDER, kEditStyle, 0, 12, 26, 236, 12},
    {u"BUTTON", u"Экспорт в XML (медленно)", IDC_SETTINGS_XMLMODE, kCheckStyle, 0, 12, 44, 236, 10},
};
const DLGTEMPLATE kExport{WS_CHILD | DS_CONTROL | DS_SETFONT,
                          0,
                          0,
                          0,
                          260,
                          70,
                          u"Экспорт",
                          u"MS Shell Dlg",
                          8,
                          kExportItems,
                          sizeof(kExportItems) / sizeof(kExportItems[0])};
const platform::DialogRegistration s_exportTemplate(u"dbcore", platform::ResourceModuleKind::Library,
                                                    IDD_EXPORT_SETTINGS, kExport);

// Without an application object the text is returned untranslated, so the result can be shown
// either way.
CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey, TRUE))
                                 : CString(pszText);
}

// The field's chooser opens at the tab's start folder.
int CALLBACK SelectStartFolder(HWND hwnd, UINT uMsg, LPARAM, LPARAM lpData) {
    // lpData is the tab pointer that DoDataExchange stored in the BROWSEINFO, so the tab has to
    // outlive the chooser.
    auto* pTab = reinterpret_cast<CBackupSettingsTabBase*>(lpData);
    // The selection can be set only once the chooser's window is ready, which BFFM_INITIALIZED
    // reports; other messages need no answer.
    if (uMsg != BFFM_INITIALIZED || pTab == nullptr)
        return 0;
    const CString folder = pTab->BrowseStartFolder();
    // TRUE tells the chooser that the last argument is a path string and not an item id list.
    if (!folder.IsEmpty())
        ::SendMessage(hwnd, BFFM_SETSELECTION, TRUE, reinterpret_cast<LPARAM>(folder.GetString()));
    return 0;
}

// These objects are constructed during static initialisation, so text that needs g_pThisAPP is
// translated in GetTabTitle, at the time of the call, and not in a constructor.
CSettingsSelfReg_CBackupSettingsTab s_backupTab;
CSettingsSelfReg_CExportSettingsTab s_exportTab;

} // namespace

// ---- shared part

IMPLEMENT_DYNAMIC(CBackupSettingsTabBase, CxDialog)

CBackupSettingsTabBase::CBackupSettingsTabBase(UINT nIDTemplate, BackupSettings& settings)
    : CxDialog(nIDTemplate), m_rSettings(settings) {}

void* CBackupSettingsTabBase::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (void* pPart = CxDialog::GetBaseClass(nID, pszName))
        return pPart;
    // CDXForm is the second base class, so its address differs from that of the dialog. The cast
    // must be made here, before the type is lost in void*, and a caller may turn the result back
    // only into CDXForm*.
    return nID == idDXForm ? static_cast<CDXForm*>(this) : nullptr;
}

// Ties the group box to all four edges, so that it follows the size of the page; this is
// registered for flag 0 only, before the base class runs.
void CBackupSettingsTabBase::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(
            new CFloatingCtrl(IDC_SETTINGS_GROUP, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight));
    CxDialog::OnFloatingInit(nFlag);
}

void CBackupSettingsTabBase::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    // The profile is read once per tab object. Later load passes show the copy in memory, so a
    // refresh does not throw away values already taken from the controls.
    if (!pDX->m_bSaveAndValidate && !m_bLoaded) {
        // Defaults for whatever the profile lacks; the tab keeps its copy until it is gone.
        m_rSettings.LoadFromProfile();
        SetDXRecord(&m_rSettings, eaChangeRecord, nullptr, TRUE);
        m_bLoaded = true;
    }
    // A save pass that comes before any load would copy controls that were never filled into the
    // settings.
    if (!m_bLoaded)
        return;
    m_folder.DX(pDX, IDC_SETTINGS_FOLDER, FEC_FOLDER | FEC_FLAT);
    // The start folder is worked out in the callback, when the chooser opens, so it follows what
    // the field holds then and not what it held during this pass.
    if (BROWSEINFO* pInfo = m_folder.GetBrowseInfo()) {
        pInfo->lpfn = &SelectStartFolder;
        pInfo->lParam = reinterpret_cast<LPARAM>(this);
    }
    // The exchange object works on the record bound above; the folder goes first, then the
    // controls of the derived tab.
    CDXX dx(pDX, this);
    dx.DX(IDC_SETTINGS_FOLDER, BackupSettings::field_BackupFolder());
    ExchangeFields(dx);
}

// Takes the first path in the field, falls back to DefaultFolder when there is none, and then goes
// to the nearest folder that exists.
CString CBackupSettingsTabBase::BrowseStartFolder() {
    CString folder;
    if (m_folder.GetSafeHwnd() != nullptr && !m_folder.GetPath().IsEmpty()) {
        POSITION pos = m_folder.GetStartPosition();
        if (pos != nullptr)
            folder = m_folder.GetNextPathName(pos);
    }
    if (folder.IsEmpty())
        folder = DefaultFolder();
    folder = fileedit::NearestExistingFolder(folder);
    // A trailing backslash is cut except on a drive root: "D:\Copies\" becomes "D:\Copies", but
    // "D:\" has length 3 and stays, since "D:" alone means the current folder of that drive.
    if (folder.GetLength() > 3 && folder[folder.GetLength() - 1] == u'\\')
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

// Returns 1 when the dialog may go on and 0 when the exchange or the profile write failed.
int CBackupSettingsTabBase::OnApply() {
    // A tab never shown has nothing to write.
    if (!m_bLoaded)
        return 1;
    // The exchange has to finish before the save, because it is what brings the controls' values
    // into m_rSettings.
    if (CxDialog::OnApply() == 0)
        return 0;
    return m_rSettings.SaveToProfile() ? 1 : 0;
}

// ---- backup tab

IMPLEMENT_DYNCREATE(CBackupSettingsTab, CBackupSettingsTabBase)

BEGIN_MESSAGE_MAP(CBackupSettingsTab, CBackupSettingsTabBase)
ON_WM_TIMER()
END_MESSAGE_MAP()

CBackupSettingsTab::CBackupSettingsTab() : CBackupSettingsTabBase(IDD_BACKUP_SETTINGS, m_settings) {}

CString CBackupSettingsTab::DefaultFolder() const {
    return CSQLBackupWizard::DefaultBackupFolder();
}

void CBackupSettingsTab::ExchangeFields(CDXX& dx) {
    dx.DXCheck(IDC_SETTINGS_OPENFOLDER, BackupSettings::field_OpenFolder());
    dx.DXCheck(IDC_SETTINGS_SAVESETTINGS, BackupSettings::field_SaveSettings());
    // Zero must remain acceptable here, as it stands for an unlimited number of copies; only
    // negative numbers are ruled out.
    dx.DX(IDC_SETTINGS_KEEPCOPIES, BackupSettings::field_KeepCopies(), dxInteger | dxNotNegative,
          Tr(u"Хранить не более (0 – неограниченно) числа копий:", u"CBackupSettingsTab::DoDataExchange"));
    // The slider is not bound to a record field by name, so its level is moved by hand in both
    // directions.
    if (dx.IsLoad()) {
        m_level.Init(this, m_settings.get_CompressionLevel());
        // Setting a timer again with the same id replaces the running one, so repeated load passes
        // do not pile up timers. It ends with the window.
        SetTimer(kLevelTimer, 100, nullptr);
    } else {
        // m_settings is the same object the base knows as m_rSettings, so the level set here is
        // part of what OnApply then writes.
        m_settings.set_CompressionLevel(m_level.GetLevel(this));
    }
}

// Refreshes the level display about ten times a second; the tab's own timer ends here and other
// timers go on to the base class.
void CBackupSettingsTab::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kLevelTimer) {
        m_level.Refresh(this);
        return;
    }
    CBackupSettingsTabBase::OnTimer(nIDEvent);
}

// ---- export tab

IMPLEMENT_DYNCREATE(CExportSettingsTab, CBackupSettingsTabBase)

CExportSettingsTab::CExportSettingsTab() : CBackupSettingsTabBase(IDD_EXPORT_SETTINGS, m_settings) {}

CString CExportSettingsTab::DefaultFolder() const {
    return CSQLExportWizard::DefaultExportFolder();
}

void CExportSettingsTab::ExchangeFields(CDXX& dx) {
    // The exchange returns the check box's window, which is tested for null before use; the help
    // id is needed only when the controls are being filled.
    CCoWnd* pXML = dx.DXCheck(IDC_SETTINGS_XMLMODE, BackupSettings::field_XMLMode());
    if (dx.IsLoad() && pXML != nullptr)
        pXML->SetHelpID(u"ExportXML");
}

// ---- registrations

IMPLEMENT_DYNAMIC(CSettingsSelfReg_CBackupSettingsTab, CSettingsSelfReg)
IMPLEMENT_DYNAMIC(CSettingsSelfReg_CExportSettingsTab, CSettingsSelfReg)

CString CSettingsSelfReg_CBackupSettingsTab::GetTabTitle() {
    return Tr(u"Резервная копия", u"CSettingsSelfReg_CBackupSettingsTab::GetTabTitle");
}

CString CSettingsSelfReg_CExportSettingsTab::GetTabTitle() {
    return Tr(u"Экспорт", u"CSettingsSelfReg_CExportSettingsTab::GetTabTitle");
}
