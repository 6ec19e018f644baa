/*
 * Builds and runs the export of the database as a signed package for another organisation, on top
 * of the backup wizard and its worker. The start page writes the full or changes choice and the
 * XML form into the wizard's shared settings, and the parameters page adds the compression level
 * there. The wizard turns those settings into the target path, the backup mode and the header
 * variables. The processor checks right, organisation code, key and database before it starts the
 * base run, then narrows that run through its overrides to exportable tables and to a column list
 * built with the helper. The key loaded before the run signs the finished file, so these steps
 * depend on their order.
 */
#include "dbcore/backup/CSQLExportWizard.h"

#include "dbcore/backup/CBackupStartPage.h"
#include "dbcore/backup/CSQLImportWizard_Helper.h"
#include "dbcore/backup/OrgCode.h"
#include "dbcore/sqlaccess/CvDBTest.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/controls/TrackbarStyles.h"

#include <vector>

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Identifies the slider's timer, so that OnTimer can tell it from timers of the base pane and pass
// those on.
constexpr UINT_PTR kLevelTimer = 6601;

// The mode area is a rectangle from 122 to 224 that is never shown itself. HideModeArea uses it to
// find the controls to hide, so a control that belongs to the mode choice must lie wholly inside
// it, and one that must stay visible, like the text that ends at 119, outside. WS_GROUP on the
// first radio button opens the radio group and on the XML check box closes it.
const DLGITEMTEMPLATE kStartItems[] = {
    {u"STATIC", u"", IDC_EXPORT_TEXT, kChild, 0, 7, 7, 246, 112},
    // The mode area: hidden whole while the organisation has no code.
    {u"STATIC", u"", IDC_EXPORT_MODEAREA, WS_CHILD, 0, 7, 122, 246, 102},
    {u"STATIC", u"Выберите режим экспорта:", 0xFFFF, kChild, 0, 7, 124, 246, 8},
    {u"BUTTON", u"Экспорт всей базы", IDC_EXPORT_FULL, kChild | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0,
     14, 136, 232, 10},
    {u"BUTTON", u"Экспорт изменений", IDC_EXPORT_CHANGES, kChild | WS_DISABLED | BS_AUTORADIOBUTTON, 0, 14,
     148, 232, 10},
    {u"STATIC", u"Режим экспорта не выбран!", IDC_EXPORT_MODETEXT, kChild, 0, 14, 162, 232, 44},
    {u"BUTTON", u"Экспорт в XML (медленно)", IDC_EXPORT_XMLMODE,
     kChild | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, 14, 210, 232, 10},
};
const DLGTEMPLATE kStart{
    WS_CHILD | DS_CONTROL | DS_SETFONT,          0, 0, 0, 260, 230, nullptr, u"MS Shell Dlg", 8, kStartItems,
    sizeof(kStartItems) / sizeof(kStartItems[0])};
// The registration is a static object built during static initialisation. It has to stand below
// its template, because objects of one source file are initialised in the order they are written.
const platform::DialogRegistration s_start(u"dbcore", platform::ResourceModuleKind::Library, IDD_EXPORT_START,
                                           kStart);

const DLGITEMTEMPLATE kSecondItems[] = {
    {u"STATIC", u"Степень сжатия:", 0xFFFF, kChild, 0, 7, 10, 120, 8},
    {u"msctls_trackbar32", u"", IDC_EXPORT_LEVEL, kChild | WS_TABSTOP | TBS_AUTOTICKS, 0, 7, 20, 150, 18},
    {u"STATIC", u"", IDC_EXPORT_LEVELNAME, kChild, 0, 160, 24, 95, 8},
};
const DLGTEMPLATE kSecond{WS_CHILD | DS_CONTROL | DS_SETFONT,
                          0,
                          0,
                          0,
                          260,
                          230,
                          nullptr,
                          u"MS Shell Dlg",
                          8,
                          kSecondItems,
                          sizeof(kSecondItems) / sizeof(kSecondItems[0])};
const platform::DialogRegistration s_second(u"dbcore", platform::ResourceModuleKind::Library,
                                            IDD_EXPORT_SECOND, kSecond);

// Gives the text in the application's language, looked up with the key. Without an application
// object the Russian text is returned as it stands, so pages and worker can still produce their
// messages.
CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey, TRUE))
                                 : CString(pszText);
}

CString AppString(UINT nIndex) {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(nIndex) : CString();
}

// Latin letters, digits, the Cyrillic block 0400 to 04FF, hyphen and underscore pass. Dots,
// slashes, spaces and brackets do not, though an organisation code may contain them.
bool IsPathSafeChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           (c >= u'\u0400' && c <= u'\u04FF') || c == u'-' || c == u'_';
}

// Every definition of the model with the table's name (the directories' views share one table).
std::vector<CxTable*> ModelTables(LPCTSTR pszTable) {
    // The comparison ignores case, and null entries are dropped here, so callers can use each
    // pointer without a check. An empty result means that the model does not know the table or
    // that no model is loaded.
    std::vector<CxTable*> found;
    if (g_pDatabase == nullptr)
        return found;
    for (CxTable* pTable : g_pDatabase->GetTables()) {
        if (pTable != nullptr && pTable->GetTableName().CompareNoCase(pszTable) == 0)
            found.push_back(pTable);
    }
    return found;
}

// The field of the column in the views of the table that declare it: one that keeps it from being
// sent when any does, so no view lets out what another holds back.
CxField* ModelField(const std::vector<CxTable*>& tables, LPCTSTR pszColumn) {
    CxField* pFound = nullptr;
    for (CxTable* pTable : tables) {
        CxField* pField = pTable->FindField(pszColumn);
        // The first field found is kept until one without xtfExportable turns up, and an
        // exportable one never replaces that. With three views whose flags are set, not set, set,
        // the second view's field is returned. Null means that no view declares the column.
        if (pField != nullptr && (pFound == nullptr || !pField->IsFlagSet(xtfExportable)))
            pFound = pField;
    }
    return pFound;
}

} // namespace

// ---- CSQLExportWizard

CSQLExportWizard::CSQLExportWizard(CSQLImportWizard_Helper* pHelper, CWnd* pParent)
    : CSQLBackupBase(pParent), m_pHelper(pHelper) {
    m_settings.LoadFromProfile();
    // Set after the profile is loaded, so the helper's own code stands whatever the load left
    // there. Without a helper the code is empty, which keeps the start page from being valid and
    // makes the worker refuse to run.
    m_settings.set_OrgID(m_pHelper != nullptr ? m_pHelper->GetOwnOrgID().GetString() : u"");
}

CString CSQLExportWizard::GetWizardTitle() {
    return Tr(u"Экспорт базы данных", u"CSQLExportWizard::GetWizardTitle");
}

void CSQLExportWizard::OnInitPages() {
    // The parameters page is enabled by the XML choice that the start page stores in the settings,
    // so it belongs after the start page.
    RegisterPage(new CSQLExportStartPage);
    RegisterPage(new CSQLExportSecondPage);
    RegisterPage(new CWizardPanePreStart(
        Tr(u"Итог\nИнформация перед началом выполнения", u"CSQLExportWizard::OnInitPages")));
    auto* pProcessor = new CSQLExportWizardProcessor;
    pProcessor->SetParent(this);
    SetProcessorPage(pProcessor, TRUE);
}

CString CSQLExportWizard::GetBackupPath() {
    CString folder = ReplaceFolderNames(m_settings.get_BackupFolder());
    // Trimming follows the replacement of folder names, so a setting that is blank or becomes
    // blank falls back to the default folder as well.
    folder.Trim();
    if (folder.IsEmpty())
        folder = DefaultExportFolder();
    return folder;
}

CString CSQLExportWizard::DefaultExportFolder() {
    return ReplaceFolderNames(u"%MyDocumentsProg%\\Export");
}

// An export is either compound or XML. bmSQLText is never chosen here, and the parameters page
// also clears the text mode in the settings.
BACKUPMODE CSQLExportWizard::OnGetBackupMode() {
    return m_settings.get_XMLMode() ? bmXML : bmCompound;
}

// Replaces each character outside IsPathSafeChar with an underscore, so a slash in a code cannot
// split the path: "12/№3" becomes "12__3". The length stays the same, and a null code gives an
// empty string. Different codes can end up alike, so the result serves the file name only, while
// the header carries the code unchanged.
CString CSQLExportWizard::PathSafeCode(LPCTSTR pszOrgID) {
    CString code(pszOrgID != nullptr ? pszOrgID : u"");
    for (int i = 0; i < code.GetLength(); ++i) {
        if (!IsPathSafeChar(code[i]))
            code.SetAt(i, u'_');
    }
    return code;
}

CString CSQLExportWizard::MakeFileName(LPCTSTR pszFolder, LPCTSTR pszOrgID, const COleDateTime& when,
                                       BOOL bFull, BACKUPMODE mode) {
    CString name;
    // The name is the folder, the program's word, the code in brackets, the time and a mark for
    // the kind: F for a full export, u for changes. The format ends with the dot, so the extension
    // is added without one. Code "A/1" in a full compound export gives a name with "(A_1)-" before
    // the time and "(F).upz2" after it, and XML ends in ".upz2.xml".
    name.Format(u"%s\\%s(%s)-%s(%s).", pszFolder, AppString(5).GetString(),
                PathSafeCode(pszOrgID).GetString(), when.Format(u"%Y%m%d-%H%M%S").GetString(),
                bFull ? u"F" : u"u");
    return name + (mode == bmXML ? u"upz2.xml" : u"upz2");
}

CString CSQLExportWizard::OnGetFileName() {
    return MakeFileName(GetBackupPath(), m_settings.get_OrgID(), COleDateTime::GetCurrentTime(),
                        m_settings.get_FullExport(), OnGetBackupMode());
}

void CSQLExportWizard::OnSetHeader(CStringVars& header) {
    header.SetVar(u"DataType", u"Export");
    header.SetVar(u"OrgID", m_settings.get_OrgID());
    // The helper is called last, so it finds DataType and OrgID already in the header when it adds
    // its own variables.
    if (m_pHelper != nullptr)
        m_pHelper->OnSetHeader(header);
}

// ---- CSQLExportStartPage

BEGIN_MESSAGE_MAP(CSQLExportStartPage, CWizardPane)
ON_BN_CLICKED(IDC_EXPORT_FULL, &CSQLExportStartPage::OnBnClicked)
ON_BN_CLICKED(IDC_EXPORT_CHANGES, &CSQLExportStartPage::OnBnClicked)
ON_BN_CLICKED(IDC_EXPORT_XMLMODE, &CSQLExportStartPage::OnBnClickedXml)
END_MESSAGE_MAP()

CString CSQLExportStartPage::GetPaneTitle() {
    return Tr(u"Начало", u"CSQLExportStartPage::GetPaneTitle");
}

ExportSettings* CSQLExportStartPage::GetExportSettings() const {
    // Null when the page is not inside an export wizard. The callers test for this and then show
    // or store nothing from the settings.
    auto* pWizard = dynamic_cast<CSQLExportWizard*>(GetWizard());
    return pWizard != nullptr ? pWizard->GetExportSettings() : nullptr;
}

CString CSQLExportStartPage::MakeWelcomeText(LPCTSTR pszOrgID) {
    const LPCWSTR key = u"CSQLExportStartPage::DoDataExchange";
    // Without a code the page becomes a notice in red that tells the user where to enter it.
    // DoDataExchange hides the mode choice and IsValid returns 0 in the same case, so the three
    // must agree on what counts as missing.
    if (pszOrgID == nullptr || *pszOrgID == 0)
        return u"<h2><font color=red>" + Tr(u"Помощник экспорта базы данных.", key) + u"</font></h2>\n\n" +
               Tr(u"Не задан идентификатор организации. Для экспорта данных откройте настройки программы, "
                  u"закладка Информация об организации и заполните необходимые поля",
                  key);
    return u"<h2>" + Tr(u"Добро пожаловать", key) + u"</h2>\n" + Tr(u"Помощник экспорта базы данных.", key) +
           u"<justify>\n\n<b>" + Tr(u"Важно!", key) + u"</b>\n" +
           Tr(u"Файл экспорта не является резервной копией базы данных, во многих случаях он содержит "
              u"измененную или преобразованную информацию, а некоторая информация вообще может "
              u"отсутствовать. В любом случае, Вы не сможете восстановить базу данных из этого файла.",
              key) +
           u"\n\n<b>" + Tr(u"Не забывайте периодически делать резервную копию Вашей базы!", key) +
           u"</b></justify>";
}

CString CSQLExportStartPage::ModeExplanation(UINT nChosen) {
    const LPCWSTR key = u"CSQLExportStartPage::OnBnClicked";
    switch (nChosen) {
    case IDC_EXPORT_FULL:
        return Tr(u"В данном режиме, передаются все записи, которые есть в базе данных, вне зависимости от "
                  u"того, менялись они или нет. Файл, созданный в этом режиме, может быть загружен вне "
                  u"зависимости от получения предыдущих файлов.",
                  key);
    case IDC_EXPORT_CHANGES:
        return Tr(u"В этом режиме, каждый следующий файл содержит только те изменения, которые были внесены "
                  u"после предыдущего экспорта.",
                  key) +
               u"\n" +
               Tr(u"Важно: для успешной загрузки файла экспорта созданного в этом режиме, должны быть "
                  u"загружены все предыдущие файлы!",
                  key);
    // Reached with 0, which OnBnClicked passes when neither radio button is checked.
    default:
        return Tr(u"Не выбрано", key);
    }
}

void CSQLExportStartPage::HideModeArea() {
    CWnd* pArea = GetDlgItem(IDC_EXPORT_MODEAREA);
    if (pArea == nullptr)
        return;
    CRect area;
    // Both rectangles are taken in screen coordinates, so they can be compared without conversion.
    pArea->GetWindowRect(&area);
    for (CWnd* pChild = GetWindow(GW_CHILD); pChild != nullptr; pChild = pChild->GetWindow(GW_HWNDNEXT)) {
        CRect rect;
        pChild->GetWindowRect(&rect);
        CRect inside;
        // A control is hidden only if its intersection with the area equals its own rectangle,
        // that is, if it lies wholly inside. In the template's units the XML check box runs from
        // 210 to 220 within 122 to 224 and is hidden, while the welcome text from 7 to 119 does
        // not meet the area and stays.
        if (pChild != pArea && inside.IntersectRect(&rect, &area) && inside == rect)
            pChild->ShowWindow(SW_HIDE);
    }
}

void CSQLExportStartPage::DoDataExchange(CDataExchange* pDX) {
    CWizardPane::DoDataExchange(pDX);
    ExportSettings* pSettings = GetExportSettings();
    if (!pDX->m_bSaveAndValidate) {
        // The exchange ties m_text to its control, so it has to come before the calls that use
        // m_text as a window.
        DDX(pDX, IDC_EXPORT_TEXT, m_text);
        m_text.DisableScroll(kHTMLScrollVert | kHTMLScrollHorz);
        const CString code = pSettings != nullptr ? pSettings->get_OrgID() : CString();
        m_text.SetWindowText(MakeWelcomeText(code));
        if (code.IsEmpty())
            HideModeArea();
        if (pSettings != nullptr) {
            CheckDlgButton(IDC_EXPORT_XMLMODE, pSettings->get_XMLMode() ? BST_CHECKED : BST_UNCHECKED);
            // Clears every button from the first identifier to the last and checks one, so the two
            // radio identifiers must stay next to each other in number.
            CheckRadioButton(IDC_EXPORT_FULL, IDC_EXPORT_CHANGES,
                             pSettings->get_FullExport() ? IDC_EXPORT_FULL : IDC_EXPORT_CHANGES);
        }
        // Checking a button from code sends no click notification, so the explanation under the
        // buttons is filled by a direct call.
        OnBnClicked();
        return;
    }
    // Without a window the buttons would all read as unchecked and overwrite the stored choice, so
    // nothing is saved then.
    if (pSettings == nullptr || m_hWnd == nullptr)
        return;
    pSettings->set_XMLMode(IsDlgButtonChecked(IDC_EXPORT_XMLMODE) == BST_CHECKED);
    pSettings->set_FullExport(IsDlgButtonChecked(IDC_EXPORT_FULL) == BST_CHECKED);
}

void CSQLExportStartPage::OnInitCtrlsTips() {
    CWizardPane::OnInitCtrlsTips();
    const CString tip = g_pThisAPP != nullptr ? g_pThisAPP->GetToolTipText(u"ExportXML", nullptr) : CString();
    if (!tip.IsEmpty())
        AddControlTip(IDC_EXPORT_XMLMODE, tip);
}

void CSQLExportStartPage::OnBnClicked() {
    UINT nChosen = 0;
    if (IsDlgButtonChecked(IDC_EXPORT_FULL) == BST_CHECKED)
        nChosen = IDC_EXPORT_FULL;
    else if (IsDlgButtonChecked(IDC_EXPORT_CHANGES) == BST_CHECKED)
        nChosen = IDC_EXPORT_CHANGES;
    SetDlgItemText(IDC_EXPORT_MODETEXT, ModeExplanation(nChosen));
}

void CSQLExportStartPage::OnBnClickedXml() {
    // The XML choice must be in the settings before the wizard is told of the change, because the
    // parameters page's IsEnabled reads it from there and not from the check box.
    UpdateData(TRUE);
    // The parameters page comes and goes with the XML form.
    OnModify(1, 1);
}

// The page is complete only with a window, a code and one of the two modes checked. The buttons
// are read directly, since a click on a mode updates the explanation but does not store the
// choice.
int CSQLExportStartPage::IsValid(CWizardPane*) {
    ExportSettings* pSettings = GetExportSettings();
    if (m_hWnd == nullptr || pSettings == nullptr || pSettings->get_OrgID().IsEmpty())
        return 0;
    return IsDlgButtonChecked(IDC_EXPORT_FULL) == BST_CHECKED ||
                   IsDlgButtonChecked(IDC_EXPORT_CHANGES) == BST_CHECKED
               ? 1
               : 0;
}

CString CSQLExportStartPage::MakeSummary(int nWidth) {
    const LPCWSTR key = u"CSQLExportStartPage::OnGetSummary";
    ExportSettings* pSettings = GetExportSettings();
    // Wraps the text in a one-row table whose first cell, 10 wide, serves as an indent. nWidth
    // applies to the second cell only.
    auto table = [nWidth](const CString& text, bool bBold) {
        CString cell;
        cell.Format(u"<table><tr><td width=10> </td><td width=%d>%s%s%s</td></tr></table>", nWidth,
                    bBold ? u"<b>" : u"", text.GetString(), bBold ? u"</b>" : u"");
        return cell;
    };
    // The radio button decides while the page has a window, because a click on it is not stored at
    // once. Without a window the stored value is used. The result is written back, so asking for
    // the summary also brings the settings into line with what it says. The XML form needs no such
    // step, as its click handler saves it.
    const bool bFull = m_hWnd != nullptr ? IsDlgButtonChecked(IDC_EXPORT_FULL) == BST_CHECKED
                                         : pSettings != nullptr && pSettings->get_FullExport();
    if (pSettings != nullptr)
        pSettings->set_FullExport(bFull ? 1 : 0);
    CString kind = Tr(bFull ? u"Экспорт всех данных" : u"Экспорт изменений", key) + u"\n";
    if (pSettings != nullptr && pSettings->get_XMLMode())
        kind += u"<font color=#cc0000>" + Tr(u"Режим XML", key) + u"</font>\n<font color=#cc0000> - " +
                Tr(u"Шифрование не поддерживается", key) + u"</font>\n";
    else
        kind += u"<font color=#cc0000>" + Tr(u"Без шифрования", key) + u"</font>\n";

    CString text;
    text.Format(u"<h2>%s</h2>\n", Tr(u"Экспорт базы данных:", key).GetString());
    text += Tr(u"Параметры экспорта:", key) + table(kind, true);

    // With DebugFull set, the single fields held back are not listed, but whole tables that are
    // not exportable still are.
    const bool bEverything = cfgExportImport != nullptr && cfgExportImport->DebugFull.Get() != 0;
    CString left;
    if (g_pDatabase != nullptr) {
        for (CxTable* pTable : g_pDatabase->GetTables()) {
            if (pTable == nullptr)
                continue;
            // Descriptions and field titles are put into HTML, so they are escaped before they
            // replace the placeholders.
            const CString description = SafeHTML(pTable->GetTableDesc());
            if (!pTable->IsFlagSet(xtfExportable)) {
                CString line = Tr(u"Tаблица <b>{table}</b>", u"msgTableNotExported");
                line.Replace(u"{table}", description);
                left += line + u"\n";
                // A table that stays out as a whole gets one line, and its fields are not listed
                // again.
                continue;
            }
            if (bEverything)
                continue;
            for (const auto& pField : pTable->GetFields()) {
                if (pField->IsFlagSet(xtfExportable))
                    continue;
                CString line = Tr(u"[bold]{field}[/bold] из таблицы [bold]{table}[/bold]", key);
                line.Replace(u"{field}", SafeHTML(pField->GetTitle()));
                line.Replace(u"{table}", description);
                // The bold marks become tags in the finished line, after the escaped title and
                // description are in place, so the tags themselves are not escaped.
                line.Replace(u"[bold]", u"<b>");
                line.Replace(u"[/bold]", u"</b>");
                left += line + u"\n";
            }
        }
    }
    if (!left.IsEmpty())
        text += Tr(u"Следующие ниже таблицы и поля передаваться не будут:", key) + table(left, false);
    text += u"\n\n" + Tr(u"Нажмите кнопку <b>\"Выполнить\"</b> для запуска экспорта", key);
    return u"<justify>" + text + u"</justify>";
}

CString CSQLExportStartPage::OnGetSummary(CWizardPane* pAsking) {
    return MakeSummary(CBackupStartPage::SummaryCellWidth(pAsking));
}

// ---- CSQLExportSecondPage

BEGIN_MESSAGE_MAP(CSQLExportSecondPage, CWizardPane)
ON_WM_TIMER()
END_MESSAGE_MAP()

CString CSQLExportSecondPage::GetPaneTitle() {
    return Tr(u"Параметры", u"CSQLExportSecondPage::GetPaneTitle");
}

ExportSettings* CSQLExportSecondPage::GetExportSettings() const {
    auto* pWizard = dynamic_cast<CSQLExportWizard*>(GetWizard());
    return pWizard != nullptr ? pWizard->GetExportSettings() : nullptr;
}

int CSQLExportSecondPage::IsEnabled() {
    ExportSettings* pSettings = GetExportSettings();
    // The compression level applies to the compound form only, so the page is off in XML mode and
    // also when there are no settings.
    return pSettings != nullptr && !pSettings->get_XMLMode() ? 1 : 0;
}

BOOL CSQLExportSecondPage::OnInitDialog() {
    CWizardPane::OnInitDialog();
    ExportSettings* pSettings = GetExportSettings();
    m_level.Init(this, pSettings != nullptr ? pSettings->get_CompressionLevel() : 5);
    // The slider is polled ten times a second instead of being followed through scroll messages.
    // OnTimer passes each tick to m_level.Refresh.
    SetTimer(kLevelTimer, 100, nullptr);
    return TRUE;
}

void CSQLExportSecondPage::DoDataExchange(CDataExchange* pDX) {
    CWizardPane::DoDataExchange(pDX);
    ExportSettings* pSettings = GetExportSettings();
    if (pSettings == nullptr)
        return;
    // Done on loading as well as on saving, so text mode is off as soon as this page exchanges
    // data in either direction.
    pSettings->set_TextMode(0);
    if (!pDX->m_bSaveAndValidate || m_hWnd == nullptr)
        return;
    const int nLevel = m_level.GetLevel(this);
    // A negative level means that none could be read, and the stored one is kept.
    if (nLevel >= 0)
        pSettings->set_CompressionLevel(nLevel);
}

void CSQLExportSecondPage::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kLevelTimer) {
        m_level.Refresh(this);
        return;
    }
    CWizardPane::OnTimer(nIDEvent);
}

// ---- CSQLExportWizardProcessor

CSQLExportWizard* CSQLExportWizardProcessor::GetExportWizard() const {
    return dynamic_cast<CSQLExportWizard*>(GetWizard());
}

int CSQLExportWizardProcessor::Process() {
    CSQLExportWizard* pWizard = GetExportWizard();
    // Without a wizard or helper the run ends with no message. The later checks each put their
    // reason in the log before they return 0.
    if (pWizard == nullptr || pWizard->GetHelper() == nullptr)
        return 0;
    const LPCWSTR key = u"CSQLExportWizardProcessor::Process";
    if (!GetAccessManager()->IsAllowed(accExchangePackages, accRightExportPackage)) {
        Warning(Tr(u"Нет права на передачу данных в другую организацию", key));
        return 0;
    }
    if (pWizard->GetExportSettings()->get_OrgID().IsEmpty()) {
        Warning(Tr(u"Не задан идентификатор организации", key));
        return 0;
    }
    // A receiver refuses a package under any other code: the sender hears it here, before a package.
    const CString code = pWizard->GetExportSettings()->get_OrgID();
    if (!IsPlainOrgCode(code)) {
        Warning(Tr(u"Недопустимый код организации:", key) + u" " + VisibleOrgCode(code) + u"\n" +
                Tr(u"Код организации в пакете: от 1 до 64 знаков, буквы одного алфавита (латинские или "
                   u"кириллические), цифры, пробел и знаки -_./()№#. Исправьте код своей организации в "
                   u"списке организаций.",
                   key));
        return 0;
    }
    // The key is made or read before anything is written: a package is never left unsigned.
    CString sError;
    // m_key stays loaded in the processor for the whole run. OnFileWritten signs with it after the
    // base has written the file, so this must succeed before the base's Process is called.
    if (!m_key.LoadOrCreate(sError)) {
        Warning(sError);
        return 0;
    }
    // The database is tested in full before the export, and a result of 0 ends the run before the
    // base worker starts, so no package file has been begun.
    if (!CSQLTestDB::Process(pWizard, dbtFull))
        return 0;
    return CSQLBackupWizardProcessor::Process();
}

int CSQLExportWizardProcessor::IsProcessingTable(LPCTSTR pszTable) {
    const std::vector<CxTable*> tables = ModelTables(pszTable);
    // A table of the database that the model does not know is left out with a warning, so the gap
    // shows in the log.
    if (tables.empty()) {
        CString line = Tr(u"Таблица '{table}' не обрабатывается", u"msgSkippingTable");
        line.Replace(u"{table}", pszTable);
        Warning(line);
        return 0;
    }
    // One exportable definition is enough for the table to be read. If two views share it and only
    // one has the flag, the table goes in, and ModelField then holds back single columns by the
    // strictest view.
    for (CxTable* pTable : tables) {
        if (pTable->IsFlagSet(xtfExportable))
            return 1;
    }
    // A table that the model knows but does not export is left out without a message here, as the
    // summary page names it before the run.
    return 0;
}

CxResult CSQLExportWizardProcessor::QueryTable(CxSQL* pSQL, LPCTSTR pszTable) {
    CSQLExportWizard* pWizard = GetExportWizard();
    // The name becomes part of the statement's text, so one that is not plain is refused before
    // any query. The failure is returned as a result in the error state, which is how the caller
    // learns of it.
    if (pSQL == nullptr || pWizard == nullptr || pWizard->GetHelper() == nullptr ||
        !IsPlainTableName(pszTable)) {
        CxResult failed;
        failed.SetError();
        return failed;
    }
    const CString table = QuoteSQLName(pszTable);
    // This first read only supplies the names and order of the table's actual columns, so a single
    // row is enough. It uses the same connection as the streamed read below, so both see the table
    // through one session.
    CxResult columns = pSQL->Query(u"SELECT * FROM " + table + u" LIMIT 1");
    if (!columns.isValid())
        return columns;
    const std::vector<CxTable*> model = ModelTables(pszTable);
    CString list;
    for (LONG i = 0; i < columns.FieldsCount(); ++i) {
        // A column that no view declares gives a null field. It is still passed on, and the helper
        // has to decide what to select for it.
        CxField* pField = ModelField(model, columns.FieldName(i));
        if (i != 0)
            list += u",";
        // The helper supplies the SQL expression for the column, and the separator is written
        // whatever it returns. It must therefore give an expression for every column, including
        // one whose value is held back, or the list would have an empty place. Two columns give
        // the form "first,second" in the table's own order.
        list += pWizard->GetHelper()->OnGetSelectField(columns, pField, int(i));
    }
    // Without a single column there is nothing to select, so an error is reported instead of
    // sending a statement with an empty list.
    if (list.IsEmpty()) {
        CxResult failed;
        failed.SetError();
        return failed;
    }
    // Only the final statement is streamed, so a large table is not gathered in memory as one
    // result before it is written.
    return pSQL->QueryStreamed(u"SELECT " + list + u" FROM " + table);
}

void CSQLExportWizardProcessor::OnEndError() {
    Warning(Tr(u"Ошибка создания файла экспорта", u"CSQLExportWizardProcessor::OnEndError"));
}

void CSQLExportWizardProcessor::OnBackupEnd() {
    Info(Tr(u"Экспорт завершен", u"CSQLExportWizardProcessor::OnBackupEnd"));
}

// Signs the whole file while it still has its temporary name. If signing fails, 0 fails the run,
// so an unsigned package does not get its final name. On success the fingerprint goes to the log,
// which the user can pass to the receiver.
int CSQLExportWizardProcessor::OnFileWritten(LPCTSTR pszTemporary) {
    if (SignPackageFile(pszTemporary, m_key)) {
        // The receiver is asked to compare this with the sender before it trusts the key.
        CString line = Tr(u"Пакет подписан ключом организации, отпечаток ключа: {fingerprint}. Сообщите "
                          u"его получателю пакета для сверки",
                          u"CSQLExportWizardProcessor::OnFileWritten");
        line.Replace(u"{fingerprint}", ExchangeKeyFingerprint(m_key.GetPublicKey()));
        Info(line);
        if (m_key.WasCreated()) {
            // A head that trusts an earlier key of this organisation refuses what this one signs.
            CString made =
                Tr(u"Для этого экспорта создан новый ключ организации {file}. Если головная организация "
                   u"уже принимала пакеты этой организации, подписанные прежним ключом, следующий пакет "
                   u"она примет только после того, как примет ключ заново: удалит данные организации и "
                   u"сверит новый отпечаток при первом пакете. Если файл прежнего ключа сохранился, "
                   u"верните его на место и повторите экспорт",
                   u"CSQLExportWizardProcessor::OnFileWritten");
            made.Replace(u"{file}", CString::FromUtf8(CExchangeKey::KeyFilePath()));
            Warning(made);
        }
        // The notice about a new key is a warning only. The package is complete and signed, so the
        // run goes on and the file gets its name.
        return 1;
    }
    Warning(Tr(u"Ошибка подписи файла экспорта", u"CSQLExportWizardProcessor::OnFileWritten"));
    return 0;
}
