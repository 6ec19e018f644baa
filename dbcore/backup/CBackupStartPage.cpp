#include "dbcore/backup/CBackupStartPage.h"

#include "dbcore/backup/CSQLBackupWizard.h"
#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/controls/TrackbarStyles.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr UINT_PTR kLevelTimer = 6594;

const DLGITEMTEMPLATE kStartItems[] = {
    {u"STATIC", u"", IDC_BACKUP_TEXT, kChild, 0, 7, 7, 246, 98},
    {u"STATIC", u"Степень сжатия:", 0xFFFF, kChild, 0, 7, 110, 120, 8},
    {u"msctls_trackbar32", u"", IDC_BACKUP_LEVEL, kChild | WS_TABSTOP | TBS_AUTOTICKS, 0, 7, 120, 150, 18},
    {u"STATIC", u"", IDC_BACKUP_LEVELNAME, kChild, 0, 160, 124, 95, 8},
    {u"BUTTON", u"Открыть папку с файлами резервной копии", IDC_BACKUP_OPENFOLDER,
     kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 144, 246, 10},
    {u"BUTTON", u"Сохранить в резервной копии настройки программы", IDC_BACKUP_SAVESETTINGS,
     kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 7, 158, 246, 10},
    {u"BUTTON", u"Альтернативные форматы сохранения (без возможности загрузки!)", 0xFFFF,
     kChild | BS_GROUPBOX, 0, 7, 174, 246, 44},
    {u"BUTTON", u"Текст SQL - формат SQL сервера", IDC_BACKUP_TEXTMODE, kChild | WS_TABSTOP | BS_AUTOCHECKBOX,
     0, 14, 188, 232, 10},
    {u"BUTTON", u"Формат XML", IDC_BACKUP_XMLMODE, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 14, 202, 232,
     10},
};
const DLGTEMPLATE kStart{
    WS_CHILD | DS_CONTROL | DS_SETFONT,          0, 0, 0, 260, 230, nullptr, u"MS Shell Dlg", 8, kStartItems,
    sizeof(kStartItems) / sizeof(kStartItems[0])};
const platform::DialogRegistration s_start(u"dbcore", platform::ResourceModuleKind::Library, IDD_BACKUP_START,
                                           kStart);

CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey, TRUE))
                                 : CString(pszText);
}

} // namespace

BEGIN_MESSAGE_MAP(CBackupStartPage, CWizardPane)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_BACKUP_TEXTMODE, &CBackupStartPage::OnBnClickedTextmode)
ON_BN_CLICKED(IDC_BACKUP_XMLMODE, &CBackupStartPage::OnBnClickedTextmode)
END_MESSAGE_MAP()

CString CBackupStartPage::GetPaneTitle() {
    return Tr(u"Начало", u"CBackupStartPage::GetPaneTitle");
}

BackupSettings* CBackupStartPage::GetBackupSettings() const {
    auto* pWizard = dynamic_cast<CSQLBackupBase*>(GetWizard());
    return pWizard != nullptr ? pWizard->GetBackupSettings() : nullptr;
}

BOOL CBackupStartPage::OnInitDialog() {
    CWizardPane::OnInitDialog();
    const LPCWSTR key = u"CBackupStartPage::DoDataExchange";
    CString text;
    text.Format(
        u"%s\n\n%s\n\n%s\n%s", Tr(u"Добро пожаловать!", key).GetString(),
        Tr(u"Помощник создания резервной копии базы данных.", key).GetString(),
        Tr(u"Важно!", key).GetString(),
        Tr(u"Рекомендуется делать резервную копию не реже одного раза в неделю и сохранять полученный "
           u"файл на сменном носителе. Это позволит восстановить данные даже в случае выхода из строя "
           u"жесткого диска.",
           key)
            .GetString());
    SetDlgItemText(IDC_BACKUP_TEXT, text);
    BackupSettings* pSettings = GetBackupSettings();
    if (CWnd* pSlider = GetDlgItem(IDC_BACKUP_LEVEL)) {
        pSlider->SendMessage(TBM_SETRANGE, TRUE, MAKELPARAM(0, 9));
        pSlider->SendMessage(TBM_SETTICFREQ, 1);
        pSlider->SendMessage(TBM_SETPOS, TRUE, pSettings != nullptr ? pSettings->get_CompressionLevel() : 5);
    }
    if (pSettings != nullptr) {
        CheckDlgButton(IDC_BACKUP_OPENFOLDER, pSettings->get_OpenFolder() ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_BACKUP_SAVESETTINGS, pSettings->get_SaveSettings() ? BST_CHECKED : BST_UNCHECKED);
    }
    // A run writes the compound file unless the user ticks a text form here.
    CheckDlgButton(IDC_BACKUP_TEXTMODE, BST_UNCHECKED);
    CheckDlgButton(IDC_BACKUP_XMLMODE, BST_UNCHECKED);
    ShowLevelName();
    SetTimer(kLevelTimer, 100, nullptr);
    return TRUE;
}

void CBackupStartPage::ShowLevelName() {
    CWnd* pSlider = GetDlgItem(IDC_BACKUP_LEVEL);
    if (pSlider == nullptr)
        return;
    const int nLevel = static_cast<int>(pSlider->SendMessage(TBM_GETPOS));
    if (nLevel == m_nShownLevel)
        return;
    m_nShownLevel = nLevel;
    SetDlgItemText(IDC_BACKUP_LEVELNAME, GetCompressName(nLevel));
}

void CBackupStartPage::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kLevelTimer) {
        ShowLevelName();
        return;
    }
    CWizardPane::OnTimer(nIDEvent);
}

void CBackupStartPage::OnBnClickedTextmode() {
    const bool bText = IsDlgButtonChecked(IDC_BACKUP_TEXTMODE) == BST_CHECKED;
    const bool bXML = IsDlgButtonChecked(IDC_BACKUP_XMLMODE) == BST_CHECKED;
    for (UINT id : {UINT(IDC_BACKUP_LEVEL), UINT(IDC_BACKUP_LEVELNAME)}) {
        if (CWnd* p = GetDlgItem(int(id)))
            p->EnableWindow(!bText && !bXML);
    }
    if (CWnd* p = GetDlgItem(IDC_BACKUP_XMLMODE))
        p->EnableWindow(!bText);
    if (CWnd* p = GetDlgItem(IDC_BACKUP_TEXTMODE))
        p->EnableWindow(!bXML);
}

void CBackupStartPage::DoDataExchange(CDataExchange* pDX) {
    CWizardPane::DoDataExchange(pDX);
    BackupSettings* pSettings = GetBackupSettings();
    if (!pDX->m_bSaveAndValidate || pSettings == nullptr || m_hWnd == nullptr)
        return;
    pSettings->set_OpenFolder(IsDlgButtonChecked(IDC_BACKUP_OPENFOLDER) == BST_CHECKED);
    pSettings->set_SaveSettings(IsDlgButtonChecked(IDC_BACKUP_SAVESETTINGS) == BST_CHECKED);
    pSettings->set_TextMode(IsDlgButtonChecked(IDC_BACKUP_TEXTMODE) == BST_CHECKED);
    pSettings->set_XMLMode(IsDlgButtonChecked(IDC_BACKUP_XMLMODE) == BST_CHECKED);
    if (CWnd* pSlider = GetDlgItem(IDC_BACKUP_LEVEL))
        pSettings->set_CompressionLevel(static_cast<int>(pSlider->SendMessage(TBM_GETPOS)));
}

CString CBackupStartPage::OnGetSummary(CWizardPane* pAsking) {
    auto* pWizard = dynamic_cast<CSQLBackupWizard*>(GetWizard());
    return pWizard != nullptr ? pWizard->MakeSummary() : CWizardPane::OnGetSummary(pAsking);
}
