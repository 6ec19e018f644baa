/*
 * Carries the register from start-up to exit by filling in the hooks the base application calls.
 * The constructor installs callbacks for other modules; OnApplicationInit then repeats the login
 * until CompleteLogin accepts a connection, and CreateMainWindow builds the frame and opens the
 * welcome view. LoadStoredConfig leaves m_bConfigUnverified behind for CreateMainWindow to read,
 * so the configuration has to be loaded before the frame is made. From then on a menu command
 * arrives either through the message map or through the link table, which turns it into an
 * application query. ExitInstance removes the temporary tables before it shuts the connection
 * down.
 */
#include "tandor2/app/Tandor2App.h"

#include "dbcore/backup/CSQLBackupWizard.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/connect/SQLConnect.h"
#include "dbcore/connect/SQLConnectXML.h"
#include "dbcore/connect/TableCheck.h"
#include "dbcore/sqlaccess/CvDBTest.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/CxSQLProfileManager.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "pelmarlib/app/CxProfileManager.h"
#include "pelmarlib/config/CTrForm.h"
#include "pelmarlib/config/CXMLSign.h"
#include "pelmarlib/config/xCfgBase2.h"
#include "pelmarlib/core/CvLog.h"
#include "pelmarlib/forms/CAppAboutDlg.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/afx/AfxMessageBox.h"
#include "platform/afx/AfxTypes.h"
#include "platform/afx/CCommandLineInfo.h"
#include "tandor2/app/Configurator.h"
#include "tandor2/app/FirstStartPackage.h"
#include "tandor2/app/MainFrame.h"
#include "tandor2/app/WelcomeView.h"
#include "tandor2/database/CSQLDBUpdater.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/MatGroupTable.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/database/RegisterSchema.h"
#include "tandor2/exchange/CExportCSV.h"
#include "tandor2/exchange/CXMLLoad.h"
#include "tandor2/exchange/CreateXMLTrafaret.h"
#include "tandor2/exchange/CSQLRestoreWizard_Converter_Tandor1.h"
#include "tandor2/exchange/ExportCommand.h"
#include "tandor2/exchange/ImportCommand.h"
#include "tandor2/orgs/CClosePeriodDialog.h"
#include "tandor2/orgs/CJOrgListView.h"
#include "tandor2/orgs/CMergeOrgsWizard.h"
#include "tandor2/orgs/COrgInfoView.h"
#include "tandor2/orgs/WorkPeriod.h"
#include "tandor2/statements/CDDiary.h"
#include "tandor2/shell/CChangePassword.h"
#include "tandor2/shell/TNConfiguration.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The command-to-link table: the command and the application query that opens its window.
struct CommandLinkRow {
    UINT nID;
    LPCWSTR pszLink;
};
// A link is "opendoc:" and a window class, with an optional tab after a second colon: 5093 opens
// CJDirectories as it is, 6740 names its tab CJDirectoriesTab_Mat. The lookup takes the first row
// that matches, so a repeated id would hide its later row. None of these ids has an entry in the
// message map below.
constexpr CommandLinkRow kCommandLinks[] = {
    {5180, u"opendoc:CJClients"},
    {5179, u"opendoc:CJDiaryMain"},
    {5093, u"opendoc:CJDirectories"},
    {6740, u"opendoc:CJDirectories:CJDirectoriesTab_Mat"},
    {6720, u"opendoc:CJDirectories:CJDirectoriesTab_Soc"},
    {6717, u"opendoc:CJDirectories:CJDirectoriesTab_Posh"},
    {6718, u"opendoc:CJDirectories:CJDirectoriesTab_Drug"},
    {6940, u"opendoc:CJDirectories:CJDirectoriesTab_Training"},
    {6723, u"opendoc:CJDirectories:CJDirectoriesTab_Donors"},
    {6719, u"opendoc:CJDirectories:CJDirectoriesTab_MatPack"},
    {6693, u"opendoc:CJTrainings"},
    {6878, u"opendoc:CRep_SvodnyiPoGodam"},
    {6941, u"opendoc:CRep_SvodnyeDannyDlyaKvart"},
    {5202, u"opendoc:CRepCompareChanges"},
    {6938, u"opendoc:CRep_Tandor_VisSummary"},
    {6896, u"opendoc:CRepNewConsult"},
    {6691, u"opendoc:CRep_OhvatZaPeriod"},
    {7223, u"opendoc:CRepClientInfoDoc"},
};

// The signing key of the deployment's configurations: a setting, never a built-in constant (the
// all-users folder's key file, or the environment variable over it).
CString ConfigurationSigningKey() {
    // A key that cannot be loaded comes back as an empty string, not as an error. GetAppString
    // hands it out under index 8.
    CString key;
    return LoadSigningKey(key) ? key : CString();
}

void StartupError(LPCWSTR pszText) {
    AfxMessageBox(pszText, MB_OK);
}

// The material group table goes through the application's temporary-table keeper.
CString RegisterAppTemporaryTable(LPCTSTR pszScript) {
    // The application is looked up at each call, not remembered. Without an application object of
    // this type the result is an empty string.
    CTandor2App* pApp = GetTandor2App();
    return pApp != nullptr ? pApp->TemporaryTables().RegisterTemporaryTable(pszScript) : CString();
}

void StartAppCacheTablesClear() {
    if (CTandor2App* pApp = GetTandor2App())
        pApp->StartCacheTablesClear();
}

} // namespace

BEGIN_MESSAGE_MAP(CTandor2App, CPelmarApp)
ON_COMMAND(57664, &CTandor2App::OnAppAbout)
ON_COMMAND(ID_FILE_NEW, &CWinApp::OnFileNew)
ON_COMMAND(ID_FILE_OPEN, &CWinApp::OnFileOpen)
ON_COMMAND(ID_FILE_PRINT_SETUP, &CWinApp::OnFilePrintSetup)
ON_COMMAND(6710, &CTandor2App::OnWelcomeView)
ON_COMMAND(7176, &CTandor2App::OnTranslationEditor)
ON_UPDATE_COMMAND_UI(7176, &CTandor2App::OnUpdateTranslationEditor)
ON_COMMAND(7219, &CTandor2App::OnConfigurator)
ON_COMMAND(6817, &CTandor2App::OnChangePassword)
ON_COMMAND(5194, &CTandor2App::OnOptimizeDB)
ON_COMMAND(5198, &CTandor2App::OnTestDB)
ON_COMMAND(5177, &CTandor2App::OnBackup)
ON_COMMAND(5193, &CTandor2App::OnRestore)
ON_COMMAND(5191, &CTandor2App::OnExportPackage)
ON_COMMAND(5192, &CTandor2App::OnImportPackage)
ON_COMMAND(6713, &CTandor2App::OnExportCSV)
ON_COMMAND(5197, &CTandor2App::OnClosePeriod)
ON_COMMAND(6711, &CTandor2App::OnOrgList)
ON_COMMAND(7215, &CTandor2App::OnOrgInfo)
ON_COMMAND(6741, &CTandor2App::OnMergeOrgs)
ON_COMMAND(5195, &CTandor2App::OnStatementWorkbook)
ON_COMMAND(5196, &CTandor2App::OnLoadStatements)
END_MESSAGE_MAP()

// The register's schema updater joins the updaters in the start-up pass, so it is made first.
CTandor2App::CTandor2App() {
    RegisterDBUpdaterInstance();
    // These four hooks are plain function pointers kept outside the object, so each target is a
    // free or static function that needs no instance to be called.
    SetTemporaryTableRegistrar(&RegisterAppTemporaryTable);
    SetWelcomeConfigSource(&CTandor2App::WelcomeConfiguration);
    SetCacheTablesClearStarter(&StartAppCacheTablesClear);
    CDDiary::SetWorkPeriodCheck(&IsDateInWorkPeriod);
}

// Takes back the four hooks set in the constructor, so nothing calls into an application that is
// gone. A hook added there needs its reset here. The schema updater is not among them, because
// ExitInstance already drops it.
CTandor2App::~CTandor2App() {
    SetTemporaryTableRegistrar(nullptr);
    SetWelcomeConfigSource(nullptr);
    SetCacheTablesClearStarter(nullptr);
    CDDiary::SetWorkPeriodCheck(nullptr);
}

void CTandor2App::StartCacheTablesClear() {
    // A schema update on a connection of its own (the data set's generator) has nothing to watch.
    if (g_pBaseSQLConnection == nullptr)
        return;
    // The watch starts on the object just stored; GetCacheTablesClear returns this one from here
    // on.
    m_pCacheTablesClear = new CCacheTablesClear(g_pBaseSQLConnection);
    m_pCacheTablesClear->StartWatch();
}

// Static, because the constructor passes it on as a function pointer. Without an application, or
// without a configuration of the expected type, the caller gets a default WelcomeConfig and no
// error.
WelcomeConfig CTandor2App::WelcomeConfiguration() {
    WelcomeConfig config;
    if (g_pThisAPP == nullptr)
        return config;
    auto* pConfig = dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig());
    if (pConfig == nullptr)
        return config;
    config.nBackupReminder = pConfig->m_Periods.BackupReminder;
    // Without a current language only the list of organisations stays empty; the backup reminder
    // set above is still returned.
    if (xConfiguration::xLanguage* pLanguage = pConfig->GetCurrentConfigLanguage()) {
        auto& orgs = pLanguage->m_InfoOrgList;
        for (POSITION pos = orgs.InitScan(); orgs.ScanNext(pos);) {
            const auto* item = orgs.Current(pos);
            config.infoOrgs.push_back({item->Title, item->URL});
        }
    }
    return config;
}

// An empty value counts as unset at both steps: TANDOR2_LOGIN_USER set to "" falls through to the
// profile, and an empty LoginUser there gives "root".
CString CTandor2App::DefaultLoginUser() {
    if (const char* env = std::getenv("TANDOR2_LOGIN_USER"); env != nullptr && *env != 0)
        return CString::FromUtf8(env);
    const CString user = GetProfileString(u"Settings", u"LoginUser", u"");
    return user.IsEmpty() ? CString(u"root") : user;
}

// Null when no application object exists or when it is of another type, so callers test the result
// before using it.
CTandor2App* GetTandor2App() {
    return dynamic_cast<CTandor2App*>(g_pThisAPP);
}

HINSTANCE CTandor2App::GetSplashScreenInfo(UINT& nBitmapID, CRect& rcText, LOGFONTW& lf, CRect& rcMargins,
                                           DWORD& crText) {
    // The base fills in everything first and the lines below replace two of its values; called
    // afterwards, it could overwrite them. The font, margins and text colour stay as the base left
    // them. The text box runs from (140, 230) to (480, 310), which is 340 wide and 80 high.
    CPelmarApp::GetSplashScreenInfo(nBitmapID, rcText, lf, rcMargins, crText);
    nBitmapID = 5159;
    rcText = CRect(140, 230, 480, 310);
    return m_hInstance;
}

// FALSE ends the start-up, for two reasons: the base initialisation failed, which is reported with
// a message, or the login gave no connection, which ends without one here.
BOOL CTandor2App::OnApplicationInit() {
    SetAppStyleObject(1, static_cast<DWORD>(5217));
    const LPCWSTR key = u"CTandor2App::OnApplicationInit";
    LoadAccDic(u"mycompletes", TranslateString(u"Общий словарь", key, TRUE));
    LoadAccDic(u"names", TranslateString(u"Имена и отчества", key, TRUE));
    LoadAccDic(u"companynames", TranslateString(u"Названия компаний", key, TRUE));
    if (!CPelmarApp::OnApplicationInit()) {
        StartupError(u"Startup error 20929");
        return FALSE;
    }
    LoadStoredConfig(FALSE); // the registry's configuration before login; its result does not matter here

    // One settings object for every pass, so the dialog starts from the user's last choice.
    SQLConnectXML settings;
    settings.set_Server(u"localhost");
    settings.set_Database(u"app_tandor");
    settings.set_User(DefaultLoginUser());
    settings.set_Name(u"");
    CxSQL* pConnected = nullptr;
    // Ends in one of two ways: DoSQLConnect returns null and pConnected stays null, or
    // CompleteLogin accepts the connection. A refused connection leads to another pass with a new
    // CxMySQL.
    for (;;) {
        // Counted before the dialog, so a pass that yields no connection counts too. One refused
        // login followed by a good one gives 2.
        ++m_nLoginPasses;
        CxSQL* pSQL = DoSQLConnect(new CxMySQL, this, &settings, 5003, RegisterCreationScript());
        if (pSQL == nullptr)
            break;
        if (CompleteLogin(pSQL)) {
            pConnected = pSQL;
            break;
        }
        // CompleteLogin has already put in a profile manager that works on the connection just
        // refused. A plain one replaces it, so the next pass does not read its profile through
        // that connection.
        SetProfileManager(new CxProfileManager);
    }
    if (pConnected == nullptr)
        return FALSE;
    pConnected->StartWatch();
    // The clearer exists only if StartCacheTablesClear ran during the login, hence the test. The
    // table of temporary-table data is exempted once the login is complete.
    if (CCacheTablesClear* pClear = GetCacheTablesClear())
        pClear->AddSkipTable(kTempTablesDataTable);
    return TRUE;
}

// The order matters: the profile manager comes first because LoadStoredConfig reads the
// configuration through the profile, and the library is initialised before the first-start package
// goes in. False at any step makes OnApplicationInit run another login pass.
bool CTandor2App::CompleteLogin(CxSQL* pSQL) {
    SetProfileManager(new CxSQLProfileManager(pSQL, u"profiles", u"root"));
    if (!InitSQL(pSQL, 0))
        return false;
    // A database without a configuration takes the one the deployment hands its first start.
    const bool bFirstStart = InstallFirstStartPackage();
    // Without a configuration that loads the user is offered the package dialog; cancelled, the
    // user is sent back.
    if (!LoadStoredConfig(TRUE))
        return false;
    RetitleMaterialGroups();
    // Zero means failure here; any other result counts as success.
    if (InitTables(nullptr, 0) == 0)
        return false;
    // The answer was noted before the configuration was loaded, but the period starts only now,
    // after the table check has passed. A first start that fails earlier gets no period in this
    // pass.
    if (bFirstStart)
        StartSampleDeploymentPeriod();
    return true;
}

bool CTandor2App::LoadStoredConfig(BOOL bInteractive) {
    // Cleared on each call, so the flag describes the latest load only. The call before login may
    // set it, and the one after login then decides afresh.
    m_bConfigUnverified = false;
    // Before login an empty profile has nothing to load: no failure and no error to tell.
    if (!bInteractive && GetProfileString(u"appSharedSettings", u"Configuration", u"").IsEmpty())
        return true;
    if (!LoadConfig(bInteractive))
        return false;
    // With a key the library refuses a configuration whose signature does not match, so one that
    // loaded without a key is the only kind that was not verified.
    if (xCfgBase2::GetSigningKey().IsEmpty()) {
        // The warning goes out in three places: the error stream and the log here, and the window
        // title later, when CreateMainWindow finds this flag set.
        m_bConfigUnverified = true;
        const CString text = ConfigurationWarning();
        std::fprintf(stderr, "tandor2: %s\n", text.ToUtf8().c_str());
        CvLog log(TranslateString(u"Конфигурация", u"CTandor2App::LoadStoredConfig", TRUE), text);
    }
    return true;
}

CString CTandor2App::ConfigurationWarning() {
    return TranslateString(u"Конфигурация не проверена: ключ подписи не задан", u"msgConfigNotVerified",
                           TRUE);
}

xCfgBase2* CTandor2App::OnCreateConfigObject() {
    return new xTNConfiguration;
}

CString CTandor2App::GetDeploymentPackage() {
    return DeploymentPackagePath();
}

void CTandor2App::OnChangePassword() {
    CChangePassword dialog;
    dialog.DoModal();
}

BOOL CTandor2App::CreateMainWindow() {
    auto* pFrame = new CMainFrame;
    if (!pFrame->LoadFrame(CMainFrame::kResourceID, 0xCF8000)) {
        delete pFrame;
        StartupError(u"Startup error 20925");
        return FALSE;
    }
    // Set before the command line is processed, so code reached from there already finds the main
    // window.
    m_pMainWnd = pFrame;
    if (m_bConfigUnverified)
        pFrame->SetWarning(ConfigurationWarning());
    // No document type exists yet, so a file named on the command line cannot be opened.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo)) {
        StartupError(u"Startup error 20926");
        // The frame goes as the main window no longer, so its end does not post the quit.
        m_pMainWnd = nullptr;
        pFrame->DestroyWindow();
        return FALSE;
    }
    pFrame->ShowWindow(m_nCmdShow);
    pFrame->UpdateWindow();
    pFrame->ActivateFrame();
    // The document types are set up only after the command line has been dealt with and before the
    // welcome view, the first document, is opened.
    InitStaticObjects(srgDocTypes);
    // The frame may have gone while the steps above ran. The start-up then stops here and does not
    // open the welcome view without a main window.
    if (m_pMainWnd == nullptr) {
        StartupError(u"Startup error 20927");
        return FALSE;
    }
    OnWelcomeView();
    return TRUE;
}

// The temporary tables go first, while the connection is still there; ShutdownSQL comes after
// everything that may need it. RunSmoke calls this after a start-up that ended early as well, so
// each step has to cope with a login that never succeeded.
int CTandor2App::ExitInstance() {
    m_tempTables.RemoveTemporaryTables();
    RegisterDBUpdater(nullptr);
    ShutdownSQL();
    return CPelmarApp::ExitInstance();
}

CString CTandor2App::GetAppString(UINT nIndex) {
    switch (nIndex) {
    case 0:
        return u"Pelmar";
    case 1:
        return u"https://tandor.example.org";
    case 2:
        return u"tn2zembra";
    case 3:
        return u"2.0.1.18327";
    case 4:
        return TranslateString(u"Tandor2", u"CTandor2App::GetAppString", TRUE);
    case 5:
        return u"tandor2";
    case 6:
        return u"19298";
    case 7:
        return u"2.0.1.18327 Release";
    case 8:
        // Loaded again on each request and not cached, so a key set during the run is seen by the
        // next caller.
        return ConfigurationSigningKey();
    default:
        return CPelmarApp::GetAppString(nIndex);
    }
}

// Compares the key with each tooltip of the current language, and the first match wins, even if
// its title is empty. A missing key, configuration, language or entry leads to the default, and a
// null default to an empty string.
CString CTandor2App::GetToolTipText(LPCTSTR pszKey, LPCTSTR pszDefault) {
    if (pszKey != nullptr && *pszKey != 0) {
        if (auto* pConfig = dynamic_cast<xConfiguration*>(GetConfig())) {
            if (xConfiguration::xLanguage* pLanguage = pConfig->GetCurrentConfigLanguage()) {
                auto& tips = pLanguage->m_ToolTips;
                for (POSITION pos = tips.InitScan(); tips.ScanNext(pos);) {
                    const auto* item = tips.Current(pos);
                    if (item->Name == CString(pszKey))
                        return item->Title;
                }
            }
        }
    }
    return pszDefault != nullptr ? CString(pszDefault) : CString();
}

// The map leaves as an untyped pointer, so a caller must cast it back to exactly CxMap<LONG,
// CString>*. It is a member of the application: callers share it and must not delete it.
void* CTandor2App::GetAppPointer(LPCWSTR pszName) {
    if (pszName != nullptr && CString(pszName) == CString(u"CSelectedPOSH"))
        return &m_selectedPoints;
    return CPelmarApp::GetAppPointer(pszName);
}

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed.
LPCWSTR CTandor2App::CommandLink(UINT nID) {
    for (const CommandLinkRow& row : kCommandLinks)
        if (row.nID == nID)
            return row.pszLink;
    return nullptr;
}

std::vector<UINT> CTandor2App::LinkedCommands() {
    std::vector<UINT> ids;
    for (const CommandLinkRow& row : kCommandLinks)
        ids.push_back(row.nID);
    return ids;
}

BOOL CTandor2App::OnMapCmdToURL(UINT nID, int nCode, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Only code 0, the command itself, is looked up in the table; other notification codes go to
    // the base even for a listed id.
    const LPCWSTR pszLink = nCode == 0 ? CommandLink(nID) : nullptr;
    // Every command of the table is claimed, also one whose window or tab the program lacks: the
    // link then reports the class as not found.
    if (pszLink == nullptr)
        return CPelmarApp::OnMapCmdToURL(nID, nCode, pHandlerInfo);
    // With pHandlerInfo the caller only asks who would handle the command, so the target is named
    // and nothing opens. Without it the command runs: 5180 with code 0 adds the query
    // "opendoc:CJClients".
    if (pHandlerInfo != nullptr) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    AddAppQuery(pszLink, 0);
    return TRUE;
}

void CTandor2App::InitHelpSystem(LPCWSTR) {
    // The caller's text is ignored; the base gets this fixed name whatever was passed.
    CPelmarApp::InitHelpSystem(u"Tandor2App.cpp");
}

int CTandor2App::GetAboutTemplateID(int nKind) {
    switch (nKind) {
    case 0:
        return 6848;
    case 1:
        return 0;
    default:
        return -1;
    }
}

void* CTandor2App::GetBaseClass(UINT nID, LPCWSTR pszName) {
    // The object leaves as void* without conversion to a base class, so the receiver has to cast
    // it to a type that shares its address.
    if (nID == 20013 || nID == 20136)
        return this;
    return m_tempTables.GetBaseClass(nID, pszName);
}

void CTandor2App::OnAppAbout() {
    // The box's template is loaded as the About protocol asks; the library's box draws the rest.
    CHTMLTemplate about;
    about.LoadTemplate(static_cast<UINT>(GetAboutTemplateID(0)));
    CString info =
        TranslateString(u"<p>Программа разработана в рамках программы снижения вреда при поддержке её "
                        u"спонсоров. Права на программу принадлежат её правообладателям, 2006-{ENDYEAR}.</p>",
                        u"msgAboutMainInfo", TRUE);
    // Filled in after the translation, so each translated text must keep the {ENDYEAR} mark
    // unchanged, or the year will be missing from the box.
    info.Replace(u"{ENDYEAR}", u"2012");
    CAppAboutDlg dlg(GetAppString(7), GetAppString(4), info, u"", 128);
    dlg.DoModal();
}

void CTandor2App::OnWelcomeView() {
    OpenDocument(u"CTandor2View", RUNTIME_CLASS(CTandor2View));
}

void CTandor2App::OnTranslationEditor() {
    OpenDocument(u"Localization", RUNTIME_CLASS(CTrForm));
}

void CTandor2App::OnUpdateTranslationEditor(CCmdUI* pCmdUI) {
    pCmdUI->Enable((m_dwAppFlags & kFlagTranslationEditor) != 0);
}

void CTandor2App::OnConfigurator() {
    OpenDocument(u"CConfiguratorFormAPP", RUNTIME_CLASS(CConfiguratorFormAPP));
}

void CTandor2App::OnOptimizeDB() {
    OptimizeDB();
}

void CTandor2App::OnTestDB() {
    TestDB();
}

void CTandor2App::OnBackup() {
    CSQLBackupWizard wizard(m_pMainWnd);
    wizard.DoModal();
}

void CTandor2App::OnRestore() {
    CSQLRestoreWizard wizard(m_pMainWnd);
    wizard.AddConverter(new CSQLRestoreWizard_Converter_Tandor1, 0);
    wizard.DoModal();
    // The wizard is a local object, so a window that outlives DoModal is destroyed here, before
    // the object goes. IsWindow is asked as well because a handle that is not null may belong to a
    // window already destroyed. OnExportCSV and OnLoadStatements end the same way.
    if (wizard.m_hWnd != nullptr && ::IsWindow(wizard.m_hWnd))
        wizard.DestroyWindow();
}

void CTandor2App::OnExportPackage() {
    RunExportCommand(m_pMainWnd);
}

void CTandor2App::OnImportPackage() {
    RunImportCommand(m_pMainWnd);
}

void CTandor2App::OnExportCSV() {
    CExportCSV wizard;
    wizard.DoModal();
    if (wizard.m_hWnd != nullptr && ::IsWindow(wizard.m_hWnd))
        wizard.DestroyWindow();
}

void CTandor2App::OnClosePeriod() {
    // Any answer but Yes leaves everything as it was. After a Yes, CloseAllWindows can still
    // return false, and then the dialog does not appear.
    if (YesNo(TranslateString(u"Перед продолжением, необходимо закрыть все окна программы.\nПродолжить?",
                              u"msgClosePeriod", TRUE),
              TranslateString(u"Предупреждение", u"msgWarning", TRUE)) != IDYES)
        return;
    if (!CloseAllWindows())
        return;
    CClosePeriodDialog dialog(m_pMainWnd);
    dialog.DoModal2();
}

void CTandor2App::OnOrgList() {
    OpenDocument(u"CJOrgListView", RUNTIME_CLASS(CJOrgListView));
}

void CTandor2App::OnOrgInfo() {
    COrgInfoView::ShowModal(m_pMainWnd);
}

void CTandor2App::OnMergeOrgs() {
    // Unlike OnClosePeriod, this closes the windows without asking first. If that does not
    // succeed, the merge does not start.
    if (!CloseAllWindows())
        return;
    CMergeOrgsWizard wizard;
    wizard.DoModal();
}

void CTandor2App::OnStatementWorkbook() {
    CreateXMLTrafaret();
}

void CTandor2App::OnLoadStatements() {
    CXMLLoad wizard(0, m_pMainWnd);
    wizard.DoModal();
    if (wizard.m_hWnd != nullptr && ::IsWindow(wizard.m_hWnd))
        wizard.DestroyWindow();
}
