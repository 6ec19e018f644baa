#pragma once
// The register's application object. The base library's start-up (CPelmarApp::InitInstance)
// drives it through its hooks: the dictionaries and the login loop (OnApplicationInit), the main
// frame and the welcome view (CreateMainWindow), the application strings, the command-to-link
// table, and the release of the database at exit. The one instance lives in Tandor2Main.cpp.

#include "dbcore/sqlaccess/CxSQLTempTable.h"
#include "pelmarlib/app/CVornApp.h"
#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/core/CxObj.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"
#include "tandor2/app/WelcomeView.h"
#include "tandor2/database/RegisterSQLUtils.h"

#include <vector>

class CCacheTablesClear;
class CxSQL;
class SQLConnectXML;

// The temporary-table keeper (CSQLWinAppExt, class id 20012) is a part the application answers
// for rather than a second base, which would give the object two interface roots.
class CTandor2App : public CVornApp {
public:
    CTandor2App();
    ~CTandor2App() override;

    int ExitInstance() override;
    HINSTANCE GetSplashScreenInfo(UINT& nBitmapID, CRect& rcText, LOGFONTW& lf, CRect& rcMargins,
                                  DWORD& crText) override;
    BOOL OnApplicationInit() override;
    BOOL CreateMainWindow() override;
    CString GetAppString(UINT nIndex) override;
    CString GetToolTipText(LPCTSTR pszKey, LPCTSTR pszDefault) override;
    void* GetAppPointer(LPCWSTR pszName) override;
    BOOL OnMapCmdToURL(UINT nID, int nCode, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Every configuration the library loads is the register's.
    xCfgBase2* OnCreateConfigObject() override;
    // The package the deployment hands its first start (TANDOR2_CONFIG_PACKAGE).
    CString GetDeploymentPackage() override;
    void InitHelpSystem(LPCWSTR pszText) override;
    // The HTML template of the About box: 6848 for kind 0, 0 for kind 1, -1 for any other.
    virtual int GetAboutTemplateID(int nKind);

    // 20013 and 20136 give the application object; the rest goes to the temporary-table part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // The application query a command opens, or null when the command is not in the table.
    static LPCWSTR CommandLink(UINT nID);
    // Every command of the table, in table order.
    static std::vector<UINT> LinkedCommands();

    // The service points chosen for the reports: id to the text shown for it ("CSelectedPOSH").
    CxMap<LONG, CString>& SelectedServicePoints() { return m_selectedPoints; }

    // What the welcome view shows of the configuration: the backup reminder and the information
    // organisations of the current language (empty without a configuration).
    static WelcomeConfig WelcomeConfiguration();
    // The configuration stored in the profile (LoadConfig). Without interaction a profile without
    // one is no failure; interactively the user is offered the package dialog until one loads, and
    // false means the user cancelled it.
    bool LoadStoredConfig(BOOL bInteractive);

    // The state the start-up reached, for the shell's own checks: the login passes made and
    // whether a connection passed every step.
    int LoginPasses() const { return m_nLoginPasses; }

    // The user name the login dialog starts with: TANDOR2_LOGIN_USER, else the profile value
    // "Settings"/"LoginUser", else "root".
    CString DefaultLoginUser();
    // True when the loaded configuration's signature was not checked (no signing key is set); the
    // main window then carries ConfigurationWarning().
    bool ConfigurationUnverified() const { return m_bConfigUnverified; }
    CString ConfigurationWarning();

    CSQLWinAppExt& TemporaryTables() { return m_tempTables; }

    // The application's cache-table clearer: a new one over the base connection replaces an earlier
    // one and starts listening (the end of the schema update asks for it). Null until then.
    void StartCacheTablesClear();
    CCacheTablesClear* GetCacheTablesClear() { return m_pCacheTablesClear.m_pObj; }

    // The program's flags word. Bit 0 offers the translation editor (command 7176); nothing in the
    // program sets it, so the editor's command stays greyed and refused.
    static constexpr DWORD kFlagTranslationEditor = 0x1;
    DWORD GetAppFlags() const { return m_dwAppFlags; }
    void SetAppFlags(DWORD dwFlags) { m_dwAppFlags = dwFlags; }

private:
    // One login pass after the dialog gave a connection: profile, library initialisation, the
    // configuration from the database, the material groups' titles, the table check.
    bool CompleteLogin(CxSQL* pSQL);

    CSQLWinAppExt m_tempTables;
    CxMap<LONG, CString> m_selectedPoints;
    CxObj<CCacheTablesClear*> m_pCacheTablesClear;
    int m_nLoginPasses = 0;
    bool m_bConfigUnverified = false;
    DWORD m_dwAppFlags = 0;
    // Last, so a worker is stopped before anything it may use goes; the program starts none.
    CWorkerThreadHolder m_workerThread;

    void OnAppAbout();
    void OnWelcomeView();
    void OnTranslationEditor();
    void OnUpdateTranslationEditor(CCmdUI* pCmdUI);
    void OnConfigurator();
    void OnChangePassword();
    void OnOptimizeDB();
    void OnTestDB();
    // Command 5177: the backup wizard.
    void OnBackup();
    // Command 5195: the statement workbook; 5196 (Ctrl+L): loading filled-in workbooks.
    void OnStatementWorkbook();
    void OnLoadStatements();
    // Command 5197: every window closed first, then the closing-code dialog.
    void OnClosePeriod();
    // Command 5193: the restore wizard; the program restarts after a restore that changed the database.
    void OnRestore();
    void OnExportCSV();
    // Command 5191 (Ctrl+E): the export of an exchange package.
    void OnExportPackage();
    void OnImportPackage();
    // Command 6711: the organisations list.
    void OnOrgList();
    // Command 7215: the settings dialog with the own organisation's page alone.
    void OnOrgInfo();
    // Command 6741: every window closed first, then the merge of organisations.
    void OnMergeOrgs();

    DECLARE_MESSAGE_MAP()
};

CTandor2App* GetTandor2App();
