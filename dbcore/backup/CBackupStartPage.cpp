/*
 * Shows the opening page of the backup wizard from a dialog template registered here, and carries
 * the user's choices between its controls and the BackupSettings object that the wizard hands out.
 * OnInitDialog fills the controls from the settings, a timer refreshes the level display, and
 * DoDataExchange stores the choices when it runs in the save direction. The link in the welcome
 * text arrives as a command and opens the settings dialog. Without a suitable wizard the page
 * still appears, but it stores nothing.
 */
#include "dbcore/backup/CBackupStartPage.h"

#include "dbcore/backup/CBackupSettingsTab.h"
#include "dbcore/backup/CSQLBackupWizard.h"
#include "pelmarlib/config/CSettingsDialog.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/controls/TrackbarStyles.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Lets OnTimer tell the page's own ticks from those it has to pass to the base class.
constexpr UINT_PTR kLevelTimer = 6594;

// The label and the group box share the id 0xFFFF because no code looks them up; a control that is
// read, enabled or given a tip needs an id of its own.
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
// The item count comes from the array's size, so a control added to kStartItems needs no change
// here.
const DLGTEMPLATE kStart{
    WS_CHILD | DS_CONTROL | DS_SETFONT,          0, 0, 0, 260, 230, nullptr, u"MS Shell Dlg", 8, kStartItems,
    sizeof(kStartItems) / sizeof(kStartItems[0])};
// Its constructor registers the template during static initialization, before a page can ask for
// it by the id that GetResourceID returns.
const platform::DialogRegistration s_start(u"dbcore", platform::ResourceModuleKind::Library, IDD_BACKUP_START,
                                           kStart);

// Falls back to the Russian source text while there is no application object, so callers need no
// check of their own.
CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey, TRUE))
                                 : CString(pszText);
}

} // namespace

// Both text forms share one handler, because the state of each control depends on the two boxes
// together.
BEGIN_MESSAGE_MAP(CBackupStartPage, CWizardPane)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_BACKUP_TEXTMODE, &CBackupStartPage::OnBnClickedTextmode)
ON_BN_CLICKED(IDC_BACKUP_XMLMODE, &CBackupStartPage::OnBnClickedTextmode)
END_MESSAGE_MAP()

CString CBackupStartPage::GetPaneTitle() {
    return Tr(u"Начало", u"CBackupStartPage::GetPaneTitle");
}

// Null when the page has no wizard or sits in one that is not a CSQLBackupBase; callers have to
// test for it.
BackupSettings* CBackupStartPage::GetBackupSettings() const {
    auto* pWizard = dynamic_cast<CSQLBackupBase*>(GetWizard());
    return pWizard != nullptr ? pWizard->GetBackupSettings() : nullptr;
}

CString CBackupStartPage::MakeWelcomeText() {
    const LPCWSTR key = u"CBackupStartPage::DoDataExchange";
    CString note =
        Tr(u"Вы можете задать <a href='id:{id}'>параметры</a> резервного копирования используя меню "
           u"\"Сервис\" или панель инструментов в разделе \"Настройки\"",
           key);
    // The translated text carries only the {id} mark. The number put in is
    // ID_BACKUP_SETTINGS_LINK, which CanProcessCommand and ProcessCommand test for, so the two
    // must change together.
    note.Replace(u"{id}", u"5974");
    CString text;
    // The arguments go through a variable argument list, hence GetString(); the temporary strings
    // live until the call ends.
    text.Format(
        u"<h2>%s</h2>\n<justify>%s\n\n<b>%s</b>\n%s\n\n<b>%s</b>\n%s</justify>",
        Tr(u"Добро пожаловать!", key).GetString(),
        Tr(u"Помощник создания резервной копии базы данных.", key).GetString(),
        Tr(u"Важно!", key).GetString(),
        Tr(u"Рекомендуется делать резервную копию не реже одного раза в неделю и сохранять полученный "
           u"файл на сменном носителе. Это позволит восстановить данные даже в случае выхода из строя "
           u"жесткого диска.",
           key)
            .GetString(),
        Tr(u"Примечание:", key).GetString(), note.GetString());
    return text;
}

BOOL CBackupStartPage::OnInitDialog() {
    CWizardPane::OnInitDialog();
    BackupSettings* pSettings = GetBackupSettings();
    // Level 5 is only the fallback for a page without settings.
    m_level.Init(this, pSettings != nullptr ? pSettings->get_CompressionLevel() : 5);
    if (pSettings != nullptr) {
        CheckDlgButton(IDC_BACKUP_OPENFOLDER, pSettings->get_OpenFolder() ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(IDC_BACKUP_SAVESETTINGS, pSettings->get_SaveSettings() ? BST_CHECKED : BST_UNCHECKED);
    }
    // A run writes the compound file unless the user ticks a text form here.
    CheckDlgButton(IDC_BACKUP_TEXTMODE, BST_UNCHECKED);
    // Setting a check from code sends no BN_CLICKED, so OnBnClickedTextmode does not run here. It
    // need not: with both boxes clear, the controls stay enabled as the template made them.
    CheckDlgButton(IDC_BACKUP_XMLMODE, BST_UNCHECKED);
    // Ten ticks a second; with no callback given, they arrive as WM_TIMER in OnTimer.
    SetTimer(kLevelTimer, 100, nullptr);
    return TRUE;
}

void CBackupStartPage::OnInitCtrlsTips() {
    CWizardPane::OnInitCtrlsTips();
    CString tip;
    // The translated text is itself the format string, so a translation has to keep its single %s.
    tip.Format(
        Tr(u"Важно!\nТекстовый режим предназначен только для экспорта в другие программы или импорта с "
           u"помощью внешних утилит. Проект %s не поддерживает восстановление базы из текстовой "
           u"резервной копии.",
           u"CBackupStartPage::OnInitCtrlsTips"),
        g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(4).GetString() : u"");
    AddControlTip(IDC_BACKUP_TEXTMODE, tip);
}

// Claims the link's command for this page. ProcessCommand tests the same id, so a new command has
// to be added to both.
CCoWnd* CBackupStartPage::CanProcessCommand(UINT nID) {
    if (nID == ID_BACKUP_SETTINGS_LINK)
        return this;
    return CWizardPane::CanProcessCommand(nID);
}

void CBackupStartPage::ProcessCommand(UINT nID) {
    if (nID != ID_BACKUP_SETTINGS_LINK) {
        CWizardPane::ProcessCommand(nID);
        return;
    }
    // The wizard keeps the copy it loaded; the dialog changes only what later runs read.
    CWnd* pWizard = GetWizard();
    CSettingsDialog dialog(pWizard);
    // Has to come before DoModal, which returns only once the dialog is closed.
    dialog.ShowOnly(RUNTIME_CLASS(CBackupSettingsTab));
    dialog.DoModal();
    // DoModal runs a message loop of its own, so the wizard's window is checked again before it
    // gets the focus.
    if (pWizard != nullptr && pWizard->m_hWnd != nullptr)
        pWizard->SetFocus();
}

void CBackupStartPage::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kLevelTimer) {
        m_level.Refresh(this);
        return;
    }
    CWizardPane::OnTimer(nIDEvent);
}

// Reads both boxes before it changes anything. With XML ticked, the slider, the level name and the
// SQL box go grey, while the XML box stays enabled so that the user can untick it.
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
    if (!pDX->m_bSaveAndValidate) {
        // Binds m_text to its control first; the scroll setting and the text after it need that
        // window.
        DDX(pDX, IDC_BACKUP_TEXT, m_text);
        m_text.DisableScroll(kHTMLScrollVert | kHTMLScrollHorz);
        m_text.SetWindowText(MakeWelcomeText());
        return;
    }
    BackupSettings* pSettings = GetBackupSettings();
    // Without a window the boxes would read as unticked and overwrite the settings.
    if (pSettings == nullptr || m_hWnd == nullptr)
        return;
    pSettings->set_OpenFolder(IsDlgButtonChecked(IDC_BACKUP_OPENFOLDER) == BST_CHECKED);
    pSettings->set_SaveSettings(IsDlgButtonChecked(IDC_BACKUP_SAVESETTINGS) == BST_CHECKED);
    pSettings->set_TextMode(IsDlgButtonChecked(IDC_BACKUP_TEXTMODE) == BST_CHECKED);
    pSettings->set_XMLMode(IsDlgButtonChecked(IDC_BACKUP_XMLMODE) == BST_CHECKED);
    const int nLevel = m_level.GetLevel(this);
    // A negative level is not stored; the settings then keep the one they had.
    if (nLevel >= 0)
        pSettings->set_CompressionLevel(nLevel);
}

int CBackupStartPage::SummaryCellWidth(CWizardPane* pAsking) {
    // The cells take the width of the field that shows them (narrower than its page), less the indent.
    int nWidth = 400;
    // The summary control replaces the page as the measured field only once it has a window. If
    // neither has one, the width stays at 400.
    CWnd* pField = pAsking;
    if (auto* pSummary = dynamic_cast<CWizardPanePreStart*>(pAsking);
        pSummary != nullptr && pSummary->GetSummaryCtrl().m_hWnd != nullptr)
        pField = &pSummary->GetSummaryCtrl();
    if (pField != nullptr && pField->m_hWnd != nullptr) {
        // The drawer pads both cells by 2 pixels a side and puts a pixel between them.
        constexpr int kCellsOverhead = 2 * 2 * 2 + 1;
        CRect client;
        pField->GetClientRect(&client);
        // For example, a field 400 pixels wide inside gives 400 - 10 - 9 = 381.
        nWidth = client.Width() - 10 - kCellsOverhead;
    }
    return nWidth;
}

CString CBackupStartPage::OnGetSummary(CWizardPane* pAsking) {
    // Asks for CSQLBackupWizard, not the CSQLBackupBase that GetBackupSettings accepts, since
    // MakeSummary is called on that type; elsewhere the base class answers.
    auto* pWizard = dynamic_cast<CSQLBackupWizard*>(GetWizard());
    if (pWizard == nullptr)
        return CWizardPane::OnGetSummary(pAsking);
    return pWizard->MakeSummary(SummaryCellWidth(pAsking));
}
