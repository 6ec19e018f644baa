// The register's application object: its strings, pointers and command-to-link table, and the
// start-up through the login loop on the test server, with the login dialog scripted.

#include "tandor2/app/Tandor2App.h"

#include "pelmarlib/forms/CAppAboutDlg.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "tandor2/app/AboutEntries.h"

#include "dbcore/backup/BackupSettings.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"
#include "tandor2/orgs/CClosePeriodDialog.h"
#include "tandor2/orgs/CClosePeriodWizard.h"
#include "pelmarlib/forms/CWizardDlg.h"
#include "dbcore/connect/CConnectDlg.h"
#include "dbcore/connect/SQLConnect.h"
#include "dbcore/connect/SQLConnectXML.h"
#include "pelmarlib/core/CxMap.h"
#include "platform/afx/CCmdTarget.h"
#include "platform/afx/CMenu.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/base/sys/CommandLine.h"
#include "platform/win/dialogs/FileDialogs.h"
#include "platform/win/dialogs/PrintSetup.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/menu/MenuScript.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "tandor2/app/MainFrame.h"
#include "tandor2/app/WelcomeView.h"
#include "pelmarlib/config/CConfigLoadDialog.h"
#include "pelmarlib/config/CXMLSign.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tandor2/orgs/WorkPeriod.h"
#include "tandor2/app/SmokeRun.h"
#include "tandor2/database/RegisterSchema.h"
#include "tandor2/statements/CDDiary.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "tandor2/clients/CDClientBaseChangesSub.h"
#include "tandor2/clients/CDClients.h"
#include "tandor2/clients/CDClientsBase.h"
#include "tandor2/journals/CJClients.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/controls/CxComboList.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/base/sys/Clock.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/base/fs/PathMap.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/support/ControlLayout.h"

#include "tests/support/TestInChild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Fail(const char* message) {
    ADD_FAILURE() << "window system: " << message;
}

class Tandor2AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        ASSERT_TRUE(profile.Make());
        platform::UseProfileStoreFolder(profile.Native());
    }
    void TearDown() override {
        platform::ResetProfileStore();
        platform::test::ClearModalScripts();
        platform::test::EndTest();
    }
    testsupport::TempFolder profile;
};

TEST_F(Tandor2AppTest, AnswersTheApplicationStringsTheAboutTemplateAndItsPointers) {
    CTandor2App app;
    const struct {
        UINT index;
        const char16_t* text;
    } strings[] = {
        {2, u"tn2zembra"}, {3, u"2.0.1.18327"},         {4, u"Tandor2"}, {5, u"tandor2"},
        {6, u"19298"},     {7, u"2.0.1.18327 Release"}, {9, u""},
    };
    for (const auto& s : strings)
        EXPECT_EQ(app.GetAppString(s.index), CString(s.text)) << s.index;
    EXPECT_FALSE(app.GetAppString(0).IsEmpty());

    EXPECT_EQ(app.GetAboutTemplateID(0), 6848);
    EXPECT_EQ(app.GetAboutTemplateID(1), 0);
    EXPECT_EQ(app.GetAboutTemplateID(2), -1);

    void* points = app.GetAppPointer(u"CSelectedPOSH");
    EXPECT_EQ(points, &app.SelectedServicePoints());
    EXPECT_EQ(app.GetAppPointer(u"CSelectedPOSH"), points);
    EXPECT_EQ(app.GetAppPointer(u"cselectedposh"), nullptr);

    EXPECT_EQ(app.GetBaseClass(20013), static_cast<void*>(&app));
    EXPECT_EQ(app.GetBaseClass(20136), static_cast<void*>(&app));
    EXPECT_NE(app.GetBaseClass(20012), nullptr); // the temporary-table part
    EXPECT_EQ(app.GetToolTipText(u"NoSuchTip", u"the default"), CString(u"the default"));
}

TEST_F(Tandor2AppTest, EveryLinkedCommandOpensItsDocumentOrIsClaimedWhenAsked) {
    CTandor2App app;
    const struct {
        UINT id;
        const char16_t* link;
    } table[] = {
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
    ASSERT_EQ(CTandor2App::LinkedCommands().size(), std::size(table));
    for (const auto& row : table) {
        SCOPED_TRACE(row.id);
        ASSERT_NE(CTandor2App::CommandLink(row.id), nullptr);
        EXPECT_EQ(CString(CTandor2App::CommandLink(row.id)), CString(row.link));
        // Every row is claimed, also 6940 and 6941, whose tab or document the program has not.
        AFX_CMDHANDLERINFO info;
        EXPECT_TRUE(app.OnMapCmdToURL(row.id, 0, &info));
        EXPECT_EQ(info.pTarget, static_cast<CCmdTarget*>(&app));
        EXPECT_TRUE(app.OnMapCmdToURL(row.id, 0, nullptr));
        // Not a command notification: not the table's.
        AFX_CMDHANDLERINFO other;
        app.OnMapCmdToURL(row.id, 1, &other);
        EXPECT_NE(other.pTarget, static_cast<CCmdTarget*>(&app));
    }
    // Commands whose windows come later are not claimed, so their items stay greyed.
    for (UINT id : {5191u, 5192u, 5177u, 6817u, 6692u}) {
        AFX_CMDHANDLERINFO info;
        EXPECT_EQ(CTandor2App::CommandLink(id), nullptr) << id;
        EXPECT_FALSE(app.OnMapCmdToURL(id, 0, &info)) << id;
    }
    // The statement workbook (5195) and its loading (5196, Ctrl+L) are the application's own handlers.
    for (UINT id : {5195u, 5196u}) {
        AFX_CMDHANDLERINFO info{};
        EXPECT_EQ(CTandor2App::CommandLink(id), nullptr) << id;
        EXPECT_TRUE(app.OnCmdMsg(id, CN_COMMAND, nullptr, &info)) << id;
        EXPECT_EQ(info.pTarget, static_cast<CCmdTarget*>(&app)) << id;
    }
}

TEST_F(Tandor2AppTest, TheAboutRowsNameTheModulesAndListTheDevelopersByRole) {
    CTandor2App app;
    CAboutModule_tandor2 main;
    CAboutModule_Kestrane kestrane;
    EXPECT_EQ(main.GetAboutString(), CString(u"Основной модуль 2.0.1.18327 Release"));
    EXPECT_EQ(main.GetModuleName(), CString(u"tandor2"));
    EXPECT_EQ(kestrane.GetAboutString(), CString(u"Библиотека Kestrane.dll"));
    EXPECT_EQ(kestrane.GetModuleName(), CString(u"Kestrane"));
    const CString devs = CAboutDevelopers_devlist().GetAboutString();
    EXPECT_EQ(devs.Find(u"<table><tr><td><b>"), 0) << devs.ToUtf8();
    EXPECT_NE(devs.Find(u"</b></td><td>Тестирование</td></tr></table>"), -1) << devs.ToUtf8();
    EXPECT_EQ(CSupporInfo_supinfo().GetAboutString().Right(1), CString(u"~"));
}

// The About command asks the application for the template of kind 0 and loads it.
class AboutTemplateApp : public CTandor2App {
public:
    std::vector<int> kinds;
    int GetAboutTemplateID(int nKind) override {
        kinds.push_back(nKind);
        return CTandor2App::GetAboutTemplateID(nKind);
    }
};

TEST_F(Tandor2AppTest, TheAboutCommandShowsTheBoxWithTheProgramsRowsAndRecordsTheVersion) {
    AboutTemplateApp app;
    CHTMLTemplate about;
    EXPECT_EQ(about.LoadTemplate(6848), 1) << "the program carries the About template";
    app.SetRegistryKey(u"Pelmar");
    app.InitStaticObjects(srgAll); // the About rows join their groups
    std::string caption, header;
    bool hasBackground = false;
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            CString text;
            CWnd::FromHandle(ctx.hwnd)->GetWindowText(text);
            caption = text.ToUtf8();
            CString shown;
            CWnd::FromHandle(::GetDlgItem(ctx.hwnd, CAppAboutDlg::kHeaderID))->GetWindowText(shown);
            header = shown.ToUtf8();
            const auto* box = dynamic_cast<CAppAboutDlg*>(CWnd::FromHandlePermanent(ctx.hwnd));
            hasBackground = box != nullptr && box->GetBackground() != nullptr;
            const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
            const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
            std::filesystem::create_directories(out);
            ExpectDrawnWindowSound(ctx.hwnd);
            EXPECT_TRUE(
                platform::SaveTopLevelWindowPng(ctx.hwnd, (out / "Tandor2About.png").string().c_str()));
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            return 0;
        });
    app.OnCmdMsg(57664, 0, nullptr, nullptr);
    EXPECT_EQ(app.kinds, std::vector<int>{0});
    EXPECT_EQ(caption, "О программе \"Tandor2: 2.0.1.18327 Release\"");
    EXPECT_NE(header.find("<b>Tandor2</b><br>Сборка: <b>2.0.1.18327 Release</b><br><hr><br><p>"),
              std::string::npos)
        << header;
    EXPECT_NE(header.find("2006-2012"), std::string::npos) << header;
    EXPECT_NE(header.find("<icon idres=128>"), std::string::npos);
    // The program supplies the box's background and the icon its header names.
    EXPECT_TRUE(hasBackground);
    CxIcon programIcon;
    EXPECT_TRUE(programIcon.LoadFromResource(128, 32, 32));
    EXPECT_EQ(app.GetProfileString(u"State", u"LastAPPVersion", u""), CString(u"2.0.1.18327"));
    // The information tab lists the program's rows among the registered ones.
    EXPECT_NE(CAppAboutDlg::ModulesItem().Find(u"<td>Основной модуль 2.0.1.18327 Release</td>"), -1);
    EXPECT_NE(CAppAboutDlg::SupportItem().Find(u"<tr><td><p>"), -1);
    EXPECT_EQ(CAppAboutDlg::DevelopersItem().Find(u"<table><tr><td><b>Разработчики:</b></td></tr>"), 0);
}

TEST_F(Tandor2AppTest, CommandRestoreOpensTheRestoreWizardAndACancelRestartsNothing) {
    CTandor2App app;
    int nRestarts = 0;
    const auto restart = CSQLRestoreWizard::SetRestartFunction([&] { ++nRestarts; });
    std::string caption, page;
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            platform::test::RunUntilIdle();
            CString text;
            CWnd::FromHandle(ctx.hwnd)->GetWindowText(text);
            caption = text.ToUtf8();
            if (auto* pWizard = dynamic_cast<CSQLRestoreWizard*>(CWnd::FromHandlePermanent(ctx.hwnd)))
                page = pWizard->GetCurrentPage() != nullptr
                           ? pWizard->GetCurrentPage()->GetPaneTitle().ToUtf8()
                           : "";
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
    app.OnCmdMsg(5193, 0, nullptr, nullptr);
    CSQLRestoreWizard::SetRestartFunction(restart);
    EXPECT_NE(caption.find("Восстановление из резервной копии"), std::string::npos) << caption;
    EXPECT_EQ(page, "Начало");
    EXPECT_EQ(nRestarts, 0);
}

TEST_F(Tandor2AppTest, ClosingAPeriodAsksFirstThenShowsTheCodeDialog) {
    CTandor2App app;
    for (const INT_PTR answer : {INT_PTR(IDNO), INT_PTR(IDYES)}) {
        SCOPED_TRACE(answer);
        std::string question, warning, dialog;
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                        question = CString(ctx.text).ToUtf8();
                                        warning = CString(ctx.caption).ToUtf8();
                                        return answer;
                                    });
        platform::test::ScriptModal(platform::test::kModalDialog,
                                    [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                        CString text;
                                        CWnd::FromHandle(ctx.hwnd)->GetWindowText(text);
                                        dialog = text.ToUtf8();
                                        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
                                        return 0;
                                    });
        EXPECT_TRUE(app.OnCmdMsg(5197, 0, nullptr, nullptr));
        platform::test::ClearModalScripts();
        EXPECT_EQ(question, "Перед продолжением, необходимо закрыть все окна программы.\nПродолжить?");
        EXPECT_EQ(warning, "Предупреждение");
        EXPECT_EQ(dialog, answer == IDYES ? "Подтверждение закрытия периода" : "");
    }
}

// A configuration of the program, unsigned.
CString TestConfigurationDocument() {
    return u"<Configuration AppName='tn2zembra' Version='19298' SCOwner='Служба'>"
           u"<Periods BackupReminder='14' ClosePeriod='2'/>"
           u"<Language Name='ru' Codepage='1049'>"
           u"<InfoOrgList><Item ID='2' Title='Фонд' URL='https://fond.example.org'/>"
           u"<Item ID='1' Title='Центр' URL='https://centr.example.org'/></InfoOrgList>"
           u"<ToolTips><Item Name='ClientCodeFormat' Title='Код: 2 буквы и 6 цифр'/></ToolTips>"
           u"</Language></Configuration>";
}

// The program's configuration stored in the profile as a package leaves it; signed with the key
// when one is given.
class Tandor2ConfigTest : public Tandor2AppTest {
protected:
    void TearDown() override {
        unsetenv("TANDOR2_SIGN_KEY");
        Tandor2AppTest::TearDown();
    }
    static CString Document() { return TestConfigurationDocument(); }
    // pszSignKey: the key the document is signed with (null: unsigned).
    void Store(CTandor2App& app, LPCTSTR pszSignKey) {
        xTNConfiguration cfg;
        ASSERT_TRUE(cfg.ParseConfig(Document(), u"")) << cfg.GetErrorString().ToUtf8();
        if (pszSignKey != nullptr) {
            CXMLSign sign;
            cfg.m_XMLSign.m_Sign = sign.CalcSign(cfg.BuildText(), pszSignKey);
        }
        app.WriteProfileString(u"appSharedSettings", u"Configuration", cfg.BuildText());
    }
};

TEST_F(Tandor2ConfigTest, TheToolTipsAndTheWelcomePageComeFromTheLoadedConfiguration) {
    CTandor2App app;
    // Nothing loaded: the defaults and an empty page.
    EXPECT_EQ(app.GetToolTipText(u"ClientCodeFormat", u"d"), CString(u"d"));
    EXPECT_EQ(CTandor2App::WelcomeConfiguration().nBackupReminder, 0);
    setenv("TANDOR2_SIGN_KEY", "k3y", 1);
    Store(app, u"k3y");
    ASSERT_TRUE(app.LoadStoredConfig(FALSE)) << app.GetErrorMessage(TRUE).ToUtf8();
    const struct {
        LPCWSTR key;
        LPCWSTR def;
        LPCWSTR expected;
    } tips[] = {
        {u"ClientCodeFormat", u"d", u"Код: 2 буквы и 6 цифр"},
        {u"clientcodeformat", u"d", u"d"}, // names are matched exactly
        {u"NoSuchTip", u"d", u"d"},
        {u"NoSuchTip", nullptr, u""},
    };
    for (const auto& t : tips)
        EXPECT_EQ(app.GetToolTipText(t.key, t.def), CString(t.expected)) << CString(t.key).ToUtf8();

    const WelcomeConfig welcome = CTandor2App::WelcomeConfiguration();
    EXPECT_EQ(welcome.nBackupReminder, 14);
    ASSERT_EQ(welcome.infoOrgs.size(), 2u);
    EXPECT_EQ(welcome.infoOrgs[0].sTitle, CString(u"Центр"));
    EXPECT_EQ(welcome.infoOrgs[0].sURL, CString(u"https://centr.example.org"));
    EXPECT_EQ(welcome.infoOrgs[1].sTitle, CString(u"Фонд"));
}

// The all-users folder of the program's folder macros in the test's own folder.
class CommonFolder : public CFolderMacroSource {
public:
    CString root;
    CString GetShellFolder(int nFolder) override {
        return nFolder == CSIDL_COMMON_APPDATA ? root : CFolderMacroSource::GetShellFolder(nFolder);
    }
    CString GetAppString(UINT nIndex) override {
        return nIndex == 0 ? u"Pelmar"
                           : (nIndex == 2 ? u"tn2zembra" : CFolderMacroSource::GetAppString(nIndex));
    }
};

// The deployment's key (application string 8) is the all-users folder's "sign.key", the
// environment variable over it. With a key a configuration loads only when its signature matches;
// with none at all only after the user agrees to a question that says it cannot be verified, and
// never where nobody is asked.
TEST_F(Tandor2ConfigTest, AConfigurationIsVerifiedWheneverAKeyIsKnownAndAskedAboutOtherwise) {
    testsupport::TempFolder common;
    ASSERT_TRUE(common.Make());
    CommonFolder folders;
    folders.root = common.Dir();
    pelmar_detail::SetFolderMacroSource(&folders);
    struct SourceBack {
        ~SourceBack() { pelmar_detail::SetFolderMacroSource(nullptr); }
    } sourceBack;
    const std::string keyFolder = common.Native() + "/Pelmar/tn2zembra";
    std::filesystem::create_directories(keyFolder);
    const struct {
        const char* envKey;  // the environment variable (null: not set)
        const char* fileKey; // the key file's line (null: no file)
        LPCWSTR signedWith;  // the key the document carries a signature of (null: unsigned)
        BOOL bInteractive;
        int nAnswer; // to the question, when one is asked (0: none may be asked)
        bool loads;
        bool unverified;
    } cases[] = {
        {nullptr, nullptr, nullptr, FALSE, 0, false, false},
        {nullptr, nullptr, u"other", FALSE, 0, false, false},
        {nullptr, nullptr, nullptr, TRUE, IDNO, false, false},
        {nullptr, nullptr, u"other", TRUE, IDYES, true, true},
        {nullptr, "k3y", u"k3y", FALSE, 0, true, false},
        {nullptr, "k3y", u"k3y", TRUE, 0, true, false},
        {nullptr, "k3y", u"other", FALSE, 0, false, false},
        {nullptr, "k3y", nullptr, FALSE, 0, false, false},
        {"k3y", "other", u"k3y", FALSE, 0, true, false},
        {"k3y", "other", u"other", FALSE, 0, false, false},
        {"k3y", nullptr, nullptr, FALSE, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.envKey ? c.envKey : "-") + "/" + (c.fileKey ? c.fileKey : "-") + "/" +
                     (c.signedWith ? CString(c.signedWith).ToUtf8() : "-") +
                     (c.bInteractive ? " asked" : ""));
        if (c.envKey != nullptr)
            setenv("TANDOR2_SIGN_KEY", c.envKey, 1);
        else
            unsetenv("TANDOR2_SIGN_KEY");
        std::filesystem::remove(keyFolder + "/sign.key");
        if (c.fileKey != nullptr)
            std::ofstream(keyFolder + "/sign.key") << c.fileKey << "\n";
        CTandor2App app;
        EXPECT_EQ(app.GetAppString(8), CString::FromUtf8(c.envKey ? c.envKey : c.fileKey ? c.fileKey : ""));
        Store(app, c.signedWith);
        std::vector<std::string> questions;
        if (c.nAnswer != 0)
            platform::test::ScriptModal(platform::test::kModalMessageBox,
                                        [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                            questions.push_back(CString(ctx.text).ToUtf8());
                                            return c.nAnswer;
                                        });
        EXPECT_EQ(app.LoadStoredConfig(c.bInteractive), c.loads);
        platform::test::ClearModalScripts();
        EXPECT_EQ(app.GetConfig() != nullptr && app.ConfigurationUnverified(), c.unverified);
        if (c.nAnswer != 0) {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_NE(questions[0].find("нельзя проверить"), std::string::npos) << questions[0];
        }
        if (!c.loads) {
            EXPECT_NE(app.GetErrorMessage(TRUE).GetLength(), 0);
        }
        app.ClearErrors();
    }
}

TEST_F(Tandor2ConfigTest, AnUnverifiedConfigurationIsNamedInTheMainWindowsTitle) {
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    Store(app, nullptr);
    // Taken without a key only when the user says so.
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [](platform::test::ModalContext&) -> INT_PTR { return IDYES; });
    ASSERT_TRUE(app.LoadStoredConfig(TRUE));
    platform::test::ClearModalScripts();
    ASSERT_TRUE(app.CreateMainWindow());
    CString title;
    app.m_pMainWnd->GetWindowText(title);
    EXPECT_NE(title.Find(app.ConfigurationWarning()), -1) << title.ToUtf8();
    app.m_pMainWnd->MoveWindow(0, 0, 900, 600);
    platform::test::RunUntilIdle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(app.m_pMainWnd->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(app.m_pMainWnd->m_hWnd,
                                                (out / "tandor2-unverified-config.png").string().c_str()));
    app.m_pMainWnd->DestroyWindow();
    platform::test::RunUntilIdle();
    app.m_pMainWnd = nullptr;
}

TEST_F(Tandor2AppTest, TheFrameworksNewOpenAndPrintSetupCommandsAreHandled) {
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    // The start-up pass over the registered objects, as the program runs it before its window.
    app.SetRegistryKey(u"Pelmar");
    app.InitStaticObjects(srgAll);
    ASSERT_TRUE(app.CreateMainWindow());
    CWnd* frame = app.m_pMainWnd;
    platform::test::RunUntilIdle();
    const int documents = app.GetOpenDocumentCount(); // the welcome view

    // New: a document of the first type.
    frame->SendMessage(WM_COMMAND, ID_FILE_NEW);
    platform::test::RunUntilIdle();
    EXPECT_EQ(app.GetOpenDocumentCount(), documents + 1);

    // Open: the file picker; cancelled, nothing opens.
    platform::PickerRequest asked;
    platform::test::ScriptModal(platform::test::kModalFilePicker,
                                [&asked](platform::test::ModalContext& c) -> INT_PTR {
                                    asked = *static_cast<platform::PickerRequest*>(c.details);
                                    return IDCANCEL;
                                });
    frame->SendMessage(WM_COMMAND, ID_FILE_OPEN);
    EXPECT_EQ(asked.kind, platform::PickerRequest::Kind::Open);
    EXPECT_FALSE(asked.filters.empty());
    EXPECT_EQ(app.GetOpenDocumentCount(), documents + 1);

    // Print set-up ("Файл → Настройки печати"): over the main window, the choice kept for printing.
    HWND owner = nullptr;
    platform::test::ScriptModal(platform::test::kModalPrintSetup,
                                [&owner](platform::test::ModalContext& c) -> INT_PTR {
                                    owner = c.hwnd;
                                    static_cast<platform::PrinterSetup*>(c.details)->landscape = true;
                                    return IDOK;
                                });
    frame->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP);
    EXPECT_EQ(owner, frame->m_hWnd);
    EXPECT_TRUE(platform::GetPrinterSetup().landscape);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);

    platform::SetPrinterSetup({});
    frame->DestroyWindow();
    platform::test::RunUntilIdle();
    app.m_pMainWnd = nullptr;
}

TEST_F(Tandor2AppTest, AFileOnTheCommandLineEndsTheStartUpBeforeTheDocumentTypesExist) {
    const struct {
        std::vector<std::u16string> arguments;
        bool starts;
    } cases[] = {
        {{}, true},
        {{u"clients.dat"}, false},
        {{u"/p", u"clients.dat"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : CString(c.arguments.back().c_str()).ToUtf8());
        platform::SetCommandLineArguments(c.arguments);
        CTandor2App app;
        app.EnableSpashScreen(FALSE);
        std::string shown;
        if (!c.starts)
            platform::test::ScriptModal(platform::test::kModalMessageBox,
                                        [&shown](platform::test::ModalContext& m) -> INT_PTR {
                                            shown = CString(m.text).ToUtf8();
                                            return IDOK;
                                        });
        EXPECT_EQ(app.CreateMainWindow() != FALSE, c.starts);
        EXPECT_EQ(shown, c.starts ? "" : "Startup error 20926");
        EXPECT_EQ(app.m_pMainWnd != nullptr, c.starts);
        // Closed as a window that is no longer the main one, so no quit is left for the next case.
        if (CWnd* pMain = app.m_pMainWnd) {
            app.m_pMainWnd = nullptr;
            pMain->DestroyWindow();
        }
        platform::test::RunUntilIdle();
    }
    platform::SetCommandLineArguments({});
}

TEST_F(Tandor2AppTest, TheLoginUserIsASettingThatDefaultsToRoot) {
    CTandor2App app;
    unsetenv("TANDOR2_LOGIN_USER");
    EXPECT_EQ(app.DefaultLoginUser(), CString(u"root"));
    app.WriteProfileString(u"Settings", u"LoginUser", u"operator");
    EXPECT_EQ(app.DefaultLoginUser(), CString(u"operator"));
    setenv("TANDOR2_LOGIN_USER", "deploy", 1);
    EXPECT_EQ(app.DefaultLoginUser(), CString(u"deploy"));
    setenv("TANDOR2_LOGIN_USER", "", 1);
    EXPECT_EQ(app.DefaultLoginUser(), CString(u"operator"));
    unsetenv("TANDOR2_LOGIN_USER");
}

TEST_F(Tandor2AppTest, TheSplashPictureIsThereAndHoldsTheStartUpMessages) {
    CTandor2App app;
    UINT nBitmap = 0;
    CRect rcText;
    LOGFONTW lf{};
    CRect rcMargins;
    DWORD crText = 0;
    app.GetSplashScreenInfo(nBitmap, rcText, lf, rcMargins, crText);
    // Found and loaded as the splash window does; without it the window is empty and unseen.
    HINSTANCE hModule = AfxFindResourceHandle(MAKEINTRESOURCE(nBitmap), RT_BITMAP);
    ASSERT_NE(hModule, nullptr) << nBitmap;
    HBITMAP hBitmap = ::LoadBitmap(hModule, MAKEINTRESOURCE(nBitmap));
    ASSERT_NE(hBitmap, nullptr);
    BITMAP bm{};
    ASSERT_NE(::GetObject(reinterpret_cast<HGDIOBJ>(hBitmap), sizeof bm, &bm), 0);
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(hBitmap));
    EXPECT_GE(bm.bmWidth, rcText.right);
    EXPECT_GE(bm.bmHeight, rcText.bottom);
}

TEST(MainFrameTitle, NamesTheConnectionThenTheUser) {
    EXPECT_EQ(CMainFrame::TitleFor(u"Office", u"anna"), CString(u"Tandor2 (Office/anna)"));
    EXPECT_EQ(CMainFrame::TitleFor(u"", u"anna"), CString(u"Tandor2 (/anna)"));
    EXPECT_EQ(CMainFrame::TitleFor(u"", u""), CString(u"Tandor2 (/)"));
}

// The start-up on the test server. The program's settings name no socket, so the client library
// finds the test server through its environment, set before its first connection.
class Tandor2StartupTest : public TestConnection {
protected:
    void SetUp() override {
        if (SocketPath() != nullptr)
            setenv("MYSQL_UNIX_PORT", SocketPath(), 1);
        TestConnection::SetUp();
        if (IsSkipped())
            return;
        platform::test::BeginTest(&Fail);
        begun = true;
        ASSERT_TRUE(profile.Make());
        platform::UseProfileStoreFolder(profile.Native());
        database = Name() + "_new";
        SetLoginDialog([this](SQLConnectXML& config, UINT) {
            ++dialogs;
            users.push_back(config.get_User().ToUtf8());
            errorsAtDialog.push_back(g_pThisAPP != nullptr ? g_pThisAPP->GetErrorMessage(TRUE).ToUtf8() : "");
            if (answers.empty())
                return 2;
            const std::string db = answers.front();
            answers.erase(answers.begin());
            config.set_Server(u"localhost");
            config.set_User(u"root");
            config.set_Database(CString::FromUtf8(db.c_str()));
            return 1;
        });
    }
    void TearDown() override {
        // Skipped without a test server: nothing was begun, and there is no database to drop.
        if (begun) {
            SetLoginDialog(nullptr);
            Exec("DROP DATABASE IF EXISTS `" + database + "`");
            platform::ResetProfileStore();
            platform::test::ClearModalScripts();
            platform::test::EndTest();
        }
        TestConnection::TearDown();
    }
    void AnswerYes() {
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [](platform::test::ModalContext&) -> INT_PTR { return IDYES; });
    }
    // The package dialog that a database without a configuration brings up: it installs a package
    // of the program, or is cancelled.
    void AnswerPackageDialog(bool install) {
        std::ofstream(profile.Native("register.xcfg"), std::ios::binary)
            << TestConfigurationDocument().ToUtf8();
        platform::test::ScriptModal(
            platform::test::kModalDialog, [this, install](platform::test::ModalContext& c) -> INT_PTR {
                ++packageDialogs;
                if (install)
                    ::SetDlgItemText(c.hwnd, IDC_CFGLOAD_PATH, profile.Path(u"register.xcfg"));
                ::SendMessage(c.hwnd, WM_COMMAND, install ? IDOK : IDCANCEL, 0);
                return 0;
            });
    }
    // A new statement of the day in the database the program logged in to, through its form, saved
    // as OK saves it: a service point and a worker of their own and the configuration's first
    // project. True when the day's statement was stored; the form's refusal is in *pErrors.
    bool SaveStatement(CTandor2App& app, const std::string& db, const CxOleDateTime& day,
                       std::string* pErrors) {
        const std::string dir = "`" + db + "`.dir";
        const auto entry = [&](const std::string& name, int nDirType) {
            const std::string type = std::to_string(nDirType);
            Exec("INSERT IGNORE INTO " + dir + " (cString,nType,nDirType) VALUES ('" + name + "',0," + type +
                 ")");
            const auto rows =
                Query("SELECT ROWID FROM " + dir + " WHERE cString='" + name + "' AND nDirType=" + type);
            return rows.empty() ? 0L : std::stol(rows[0][0].value_or("0"));
        };
        const long place = entry("Пункт", 1), worker = entry("Иванов", 2);
        CDXRecordSQL* record = AllocateSQLDXRecord(u"dailyreport", static_cast<ULONG>(-1), FALSE);
        if (record == nullptr)
            return false;
        auto* host = new CFrameWnd;
        host->Create(nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, nullptr);
        auto* form = new CDDiary;
        form->SetDXRecord(record, eaAddRecord, nullptr, FALSE);
        form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 580), host, 1, nullptr);
        form->SendMessage(WM_INITIALUPDATE);
        platform::test::RunUntilIdle();
        dynamic_cast<CDateTimeEditCtrl*>(form->GetDlgItem(IDC_DIARY_DATE))->SetDate(day);
        dynamic_cast<CxSqlComboList*>(form->GetDlgItem(IDC_DIARY_PLACE))->Select(place);
        dynamic_cast<CxSqlComboList*>(form->GetDlgItem(IDC_DIARY_WORKER1))->Select(worker);
        auto* config = dynamic_cast<xConfiguration*>(app.GetConfig());
        auto& projects = config->GetCurrentConfigLanguage()->m_PrjList;
        POSITION pos = projects.InitScan();
        if (projects.ScanNext(pos))
            dynamic_cast<CxComboList*>(form->GetDlgItem(IDC_DIARY_PROJECT))
                ->Select(long(projects.Current(pos)->ID));
        platform::test::RunUntilIdle();
        const int nSaved = form->Apply();
        if (pErrors != nullptr)
            *pErrors = app.GetErrorMessage(TRUE).ToUtf8();
        host->DestroyWindow();
        platform::test::RunUntilIdle();
        return nSaved == 1 && Query("SELECT ROWID FROM `" + db + "`.dailyreport WHERE dDate='" +
                                    day.SQLDate().ToUtf8() + "'")
                                      .size() == 1;
    }
    // Runs the queue with the clock moving on, as the program's timers want.
    static void Settle() {
        for (int i = 0; i < 4; ++i)
            platform::test::AdvanceClock(60);
    }
    // The active edit form of the main frame's active child.
    template <class Form> static Form* ActiveForm(CTandor2App& app) {
        auto* frame = dynamic_cast<CMDIFrameWnd*>(app.m_pMainWnd);
        CMDIChildWnd* child = frame != nullptr ? frame->MDIGetActive() : nullptr;
        return child != nullptr ? dynamic_cast<Form*>(child->GetActiveView()) : nullptr;
    }
    static void ClickButton(CWnd* form, UINT nID) {
        if (CWnd* control = form->GetDlgItem(nID)) {
            platform::test::Click(platform::test::ClientCenter(control->m_hWnd));
            Settle();
        }
    }
    // A new client's card from the client journal, filled in as a user does: the code, the sex, the
    // birth year and the first main risk group of the configuration, then OK. True when the card
    // closed and its row was stored; a refused card is closed unsaved.
    bool SaveCard(CTandor2App& app, const std::string& db, const char16_t* code, std::string* pErrors) {
        app.m_pMainWnd->SendMessage(WM_COMMAND, 5180, 0);
        Settle();
        CxMultiDocTemplate* pTemplate = app.FindTemplate(RUNTIME_CLASS(CJClients));
        POSITION pos = pTemplate != nullptr ? pTemplate->GetFirstDocPosition() : nullptr;
        CDocument* doc = pos != nullptr ? pTemplate->GetNextDoc(pos) : nullptr;
        POSITION view = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
        auto* journal = view != nullptr ? dynamic_cast<CJClients*>(doc->GetNextView(view)) : nullptr;
        if (journal == nullptr)
            return false;
        journal->GetList().ProcessCommand(eaAddRecord);
        Settle();
        auto* card = ActiveForm<CDClients>(app);
        auto* base = card != nullptr ? dynamic_cast<CDClientsBase*>(card->GetTabCtrl().GetTab(0)) : nullptr;
        if (base == nullptr)
            return false;
        long mainGroup = 0;
        auto& groups =
            dynamic_cast<xConfiguration*>(app.GetConfig())->GetCurrentConfigLanguage()->m_RiskGroup;
        for (POSITION g = groups.InitScan(); mainGroup == 0 && groups.ScanNext(g);)
            if (groups.Current(g)->Main != 0)
                mainGroup = groups.Current(g)->ID;
        base->GetDlgItem(IDC_BASE_CODE)->SetWindowText(code);
        ClickButton(base, IDC_BASE_MALE);
        base->GetYearCtrl().SetYear(1990);
        if (auto* entry = dynamic_cast<CDClientBaseChangesSub*>(base->GetCurrentPage()))
            entry->GetMainGroup().Select(mainGroup);
        ClickButton(card, IDOK);
        if (pErrors != nullptr)
            *pErrors = app.GetErrorMessage(TRUE).ToUtf8();
        if (auto* open = ActiveForm<CDClients>(app)) {
            open->GetDocument()->SetModifiedFlag(FALSE);
            open->SetModify(0);
            open->GetParentFrame()->SendMessage(WM_CLOSE);
            Settle();
            return false;
        }
        return Query("SELECT ROWID FROM `" + db + "`.clientdata WHERE cClientCode='" +
                     CString(code).ToUtf8() + "'")
                   .size() == 1;
    }
    int packageDialogs = 0;
    testsupport::TempFolder profile;
    std::string database;
    std::vector<std::string> answers;
    int dialogs = 0;
    bool begun = false;
    std::vector<std::string> users;          // the user name each dialog started with
    std::vector<std::string> errorsAtDialog; // what was collected for each dialog to show
};

TEST_F(Tandor2StartupTest, CancellingTheLoginEndsTheStartUpWithoutAWindow) {
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    app.ExitInstance();
}

TEST_F(Tandor2StartupTest, TheDialogStartsWithTheConfiguredLoginUser) {
    for (const char* configured : {"", "clerk"}) {
        setenv("TANDOR2_LOGIN_USER", configured, 1);
        users.clear();
        CTandor2App app;
        app.EnableSpashScreen(FALSE);
        EXPECT_FALSE(app.InitInstance());
        ASSERT_EQ(users.size(), 1u);
        EXPECT_EQ(users[0], *configured ? configured : "root");
        app.ExitInstance();
    }
    unsetenv("TANDOR2_LOGIN_USER");
}

TEST_F(Tandor2StartupTest, ALoginCreatesTheDatabaseAndOpensTheMainFrame) {
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    // The dialog comes back once the database has been created, and logs in again.
    answers = {database, database};
    AnswerYes(); // create the missing database
    std::string second;
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [&second](platform::test::ModalContext& c) -> INT_PTR {
                                    second = CString(c.text).ToUtf8();
                                    return IDOK;
                                });
    // The new database holds no configuration: the package dialog is offered and installs one,
    // which with no signing key is taken only when the user agrees that it cannot be verified.
    AnswerPackageDialog(true);
    std::string third;
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [&third](platform::test::ModalContext& c) -> INT_PTR {
                                    third = CString(c.text).ToUtf8();
                                    return IDYES;
                                });
    ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(second, "База данных успешно создана");
    EXPECT_NE(third.find("нельзя проверить"), std::string::npos) << third;
    EXPECT_TRUE(app.ConfigurationUnverified());
    // The framework's boxes carry the program's title; the profile stays under the executable's name.
    EXPECT_EQ(CString(app.m_pszAppName), u"Tandor2");
    EXPECT_EQ(CString(app.m_pszProfileName), app.GetExeName());
    EXPECT_EQ(app.LoginPasses(), 1);
    EXPECT_EQ(packageDialogs, 1);
    EXPECT_EQ(CTandor2App::WelcomeConfiguration().nBackupReminder, 14);
    ASSERT_NE(app.m_pMainWnd, nullptr);
    CString title;
    app.m_pMainWnd->GetWindowText(title);
    // The welcome view is open, its greeting after the connection's title.
    EXPECT_EQ(title.ToUtf8().rfind("Tandor2 (default/root)", 0), 0u) << title.ToUtf8();
    EXPECT_NE(title.Find(u"Добро пожаловать в Tandor2"), -1) << title.ToUtf8();
    CMenu* menu = app.m_pMainWnd->GetMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> popups;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        CString text;
        menu->GetMenuString(i, text, MF_BYPOSITION);
        if (!text.IsEmpty())
            popups.push_back(text.ToUtf8());
    }
    for (const char* expected : {"Файл", "Вид", "Справочники", "Журналы", "Отчеты", "Окно", "Помощь"})
        EXPECT_NE(std::find(popups.begin(), popups.end(), expected), popups.end()) << expected;
    // The tool bar of five groups, with "Вид → Панель инструментов" hiding and showing it.
    auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    CxToolBar& bar = frame->ToolBar();
    ASSERT_TRUE(::IsWindow(bar.m_hWnd));
    EXPECT_EQ(bar.GetDlgCtrlID(), 59392);
    // Docked at the top, and only there; the frame has a dock bar on every side.
    for (UINT side :
         {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT})
        EXPECT_NE(frame->GetDockBar(side), nullptr) << side;
    EXPECT_EQ(bar.GetDockBar(), frame->GetDockBar(AFX_IDW_DOCKBAR_TOP));
    EXPECT_EQ(bar.GetEnabledDocking(), CBRS_ALIGN_TOP);
    std::vector<std::pair<std::string, std::vector<UINT>>> groups;
    for (int g = 0; g < bar.GetGroupCount(); ++g) {
        std::vector<UINT> ids;
        for (int i = 0; i < bar.GetGroup(g)->GetItemCount(); ++i) {
            ids.push_back(bar.GetGroup(g)->GetItemID(i));
            // Every button, large or small, and its menu item show the program's icon.
            auto* item = dynamic_cast<CxToolBarItem*>(bar.GetGroup(g)->GetItem(i));
            ASSERT_NE(item, nullptr);
            for (int size : {16, 32}) {
                CxIcon icon;
                EXPECT_TRUE(icon.LoadFromResource(item->GetImageID(), size, size))
                    << item->GetID() << " at " << size;
            }
            EXPECT_EQ(app.GetCommandIcon(item->GetID()), item->GetImageID()) << item->GetID();
        }
        groups.emplace_back(bar.GetGroup(g)->GetCaption().ToUtf8(), ids);
    }
    const std::vector<std::pair<std::string, std::vector<UINT>>> expectedGroups = {
        {"Редактирование", {5616, 5615, 5617, 5592, 5595, 5597}},
        {"Справочники", {5093}},
        {"Журналы", {5180, 5179, 6693}},
        {"Отчеты", {57607, 5620, 57609}},
        {"Сервис", {5177, 5172, 57664}},
    };
    EXPECT_EQ(groups, expectedGroups);
    EXPECT_EQ(bar.GetGroup(1)->GetStyle(), 3u);
    EXPECT_EQ(bar.GetGroup(4)->GetStyle(), 0u);
    EXPECT_GT(bar.GetGroup(0)->GetGroupRect().Width(), 0);
    EXPECT_TRUE(bar.IsWindowVisible());
    frame->SendMessage(WM_COMMAND, 59392);
    EXPECT_FALSE(bar.IsWindowVisible());
    frame->SendMessage(WM_COMMAND, 59392);
    EXPECT_TRUE(bar.IsWindowVisible());
    EXPECT_EQ(Query("SHOW DATABASES LIKE '" + database + "'").size(), 1u);
    EXPECT_FALSE(Query("SHOW TABLES FROM `" + database + "` LIKE 'dbsettings'").empty());
    // The welcome view closed and opened again comes up at its own size at once: its page fills it,
    // keeping the page's left margin on the right and below.
    CMDIChildWnd* child = frame->MDIGetActive();
    ASSERT_NE(child, nullptr);
    child->SendMessage(WM_CLOSE);
    platform::test::RunUntilIdle();
    frame->SendMessage(WM_COMMAND, 6710);
    platform::test::RunUntilIdle();
    child = frame->MDIGetActive();
    ASSERT_NE(child, nullptr);
    auto* welcome = dynamic_cast<CTandor2View*>(child->GetActiveView());
    ASSERT_NE(welcome, nullptr);
    CRect client, info;
    welcome->GetClientRect(&client);
    welcome->InfoStatic().GetWindowRect(&info);
    welcome->ScreenToClient(&info);
    EXPECT_EQ(info.right, client.right - info.left);
    EXPECT_EQ(info.bottom, client.bottom - info.left);
    // The application's own cache-table clearer listens: a change of temptablesdata spares the
    // report cache, a change of another table drops it.
    ASSERT_NE(app.GetCacheTablesClear(), nullptr);
    ASSERT_TRUE(Exec("CREATE TABLE `" + database + "`._cache_t (n INT)"));
    const std::string cacheTable = "SHOW TABLES FROM `" + database + "` LIKE '\\_cache\\_t'";
    app.SendForNotify(u"SQL", u"TEMPTABLESDATA");
    EXPECT_EQ(Query(cacheTable).size(), 1u);
    app.SendForNotify(u"SQL", u"DIR");
    EXPECT_TRUE(Query(cacheTable).empty());
    app.m_pMainWnd->DestroyWindow();
    platform::test::RunUntilIdle();
    app.ExitInstance();
}

// %AppData% and %CommonAppData% (the connection lists) in the test's folder, the rest as the program has
// them.
class ConnectionListFolders : public CFolderMacroSource {
public:
    explicit ConnectionListFolders(CString root) : m_root(std::move(root)) {}
    CString GetShellFolder(int nFolder) override {
        if (nFolder == CSIDL_APPDATA)
            return m_root + u"\\appdata";
        if (nFolder == CSIDL_COMMON_APPDATA)
            return m_root + u"\\common";
        return CFolderMacroSource::GetShellFolder(nFolder);
    }

private:
    CString m_root;
};

// Enter pressed in the login dialog closes it; on the desktop its release then reaches no window
// of the program (the dialog is gone, the main window not yet focused). When the main window gets
// the desktop's focus the key is up, as the desktop's keyboard says: Alt alone then enters the menu
// bar at once, as after a login by mouse, instead of waiting for another Enter.
TEST_F(Tandor2StartupTest, EnterThatLoggedInIsUpOnceTheMainWindowHasTheFocus) {
    ConnectionListFolders folders(profile.Dir());
    struct Restore {
        CFolderMacroSource* folders;
        ~Restore() {
            pelmar_detail::SetFolderMacroSource(folders);
            platform::SetDesktopKeymapForTests(nullptr);
        }
    } restore{pelmar_detail::SetFolderMacroSource(&folders)};
    // The desktop's keyboard: Enter (X11 code 36) held until the user lets it go, unheard.
    bool enterHeld = true;
    platform::SetDesktopKeymapForTests([&enterHeld](BYTE* codesDown) {
        std::fill(codesDown, codesDown + 32, BYTE{0});
        codesDown[36 / 8] = enterHeld ? BYTE(1u << (36 % 8)) : BYTE{0};
        return true;
    });
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    {
        SQLConnectDBListXML list;
        auto* entry = new SQLConnectXML;
        entry->set_Name(u"Test");
        entry->set_Server(u"localhost");
        entry->set_Database(CString::FromUtf8(database.c_str()));
        entry->set_User(u"root");
        entry->set_Port(u"0");
        list.Append(entry);
        ASSERT_TRUE(SaveConnectionList(list));
        SetDefaultConnectionName(u"Test");
    }
    // The first dialog creates the database (the fixture's); the second is the program's own.
    answers = {database};
    SetLoginDialog([this](SQLConnectXML& config, UINT nBanner) {
        ++dialogs;
        if (!answers.empty()) {
            answers.clear();
            config.set_Server(u"localhost");
            config.set_User(u"root");
            config.set_Database(CString::FromUtf8(database.c_str()));
            return 1;
        }
        return ShowLoginDialog(config, nBanner);
    });
    AnswerYes(); // create the missing database
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [](platform::test::ModalContext&) -> INT_PTR { return IDOK; });
    bool closedByEnter = false;
    platform::test::ScriptModal(platform::test::kModalDialog,
                                [&](platform::test::ModalContext& c) -> INT_PTR {
                                    platform::test::RunUntilIdle();
                                    auto* dlg = dynamic_cast<CConnectDlg*>(CWnd::FromHandlePermanent(c.hwnd));
                                    EXPECT_NE(dlg, nullptr);
                                    if (dlg == nullptr)
                                        return 0;
                                    platform::KeyFromDesktopForTests(c.hwnd, VK_RETURN, 36, false);
                                    platform::test::RunUntilIdle();
                                    closedByEnter = dlg->ContinueModal() == FALSE;
                                    if (!closedByEnter)
                                        ::SendMessage(c.hwnd, WM_COMMAND, IDCANCEL, 0);
                                    return 0;
                                });
    AnswerPackageDialog(true);
    AnswerYes(); // the configuration that cannot be verified
    ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(dialogs, 2);
    ASSERT_NE(app.m_pMainWnd, nullptr);
    const HWND frame = app.m_pMainWnd->m_hWnd;
    // Held while windows got the focus, it stays down.
    platform::FocusSurfaceFromDesktop(frame);
    platform::test::RunUntilIdle();
    EXPECT_LT(GetKeyState(VK_RETURN), 0);

    enterHeld = false;
    platform::FocusSurfaceFromDesktop(frame);
    platform::test::RunUntilIdle();
    EXPECT_GE(GetKeyState(VK_RETURN), 0);
    EXPECT_GE(GetAsyncKeyState(VK_RETURN), 0);

    int menuBarLoops = 0;
    platform::test::ScriptModal(platform::test::kModalPopupMenu,
                                [&menuBarLoops](platform::test::ModalContext& c) -> INT_PTR {
                                    const platform::test::MenuLoopDetails* d = platform::test::MenuDetails(c);
                                    menuBarLoops += d != nullptr && d->menuBar ? 1 : 0;
                                    return 0;
                                });
    for (const bool up : {false, true}) {
        platform::KeyFromDesktopForTests(frame, VK_MENU, 64, up);
        platform::test::RunUntilIdle();
    }
    EXPECT_EQ(menuBarLoops, 1);
    platform::test::ClearModalScripts();
    app.m_pMainWnd->DestroyWindow();
    platform::test::RunUntilIdle();
    app.ExitInstance();
}

TEST_F(Tandor2StartupTest, CancellingThePackageDialogGoesBackToTheLogin) {
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    EXPECT_EQ(app.GetCacheTablesClear(), nullptr);
    answers = {database, database};
    AnswerYes();
    std::vector<std::string> boxes;
    for (int i = 0; i < 2; ++i)
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [&boxes](platform::test::ModalContext& c) -> INT_PTR {
                                        boxes.push_back(CString(c.text).ToUtf8());
                                        return IDOK;
                                    });
    AnswerPackageDialog(false);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(packageDialogs, 1);
    EXPECT_EQ(boxes, (std::vector<std::string>{"База данных успешно создана", "Конфигурация не загружена"}));
    // After the login that the configuration failed, the dialog came once more and was cancelled.
    EXPECT_EQ(dialogs, 3);
    EXPECT_EQ(app.LoginPasses(), 2);
    app.ExitInstance();
}

TEST_F(Tandor2StartupTest, AFailedLoginGoesBackToTheDialog) {
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    // A database that is not there, declined: the dialog comes back, and is cancelled.
    answers = {database};
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [](platform::test::ModalContext&) -> INT_PTR { return IDNO; });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(Query("SHOW DATABASES LIKE '" + database + "'").empty());
    app.ExitInstance();
}

TEST_F(Tandor2StartupTest, APassThatFailsAfterTheLoginShowsTheDialogAgain) {
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    // A database of another program: no register tables, and a settings table that is not the
    // register's.
    ASSERT_TRUE(Exec("CREATE DATABASE `" + database + "`"));
    ASSERT_TRUE(Exec("CREATE TABLE `" + database + "`.dbsettings (junk INT)"));
    answers = {database};
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(app.LoginPasses(), 2);
    // The dialog that came back has the reason to show.
    ASSERT_EQ(errorsAtDialog.size(), 2u);
    EXPECT_NE(errorsAtDialog[1].find("Ошибка обращения к таблице параметров базы данных"), std::string::npos)
        << errorsAtDialog[1];
    app.ExitInstance();
}

// A restored backup of an empty database holds only the settings and the log: the login offers to
// make the register's tables in it, and then goes on as after a new database, the settings kept.
TEST_F(Tandor2StartupTest, AnEmptyRestoredDatabaseGetsTheRegistersTablesAndTheLoginGoesOn) {
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    ASSERT_TRUE(Exec("CREATE DATABASE `" + database + "`"));
    ASSERT_TRUE(Exec("CREATE TABLE `" + database + "`.syslog (a INT)"));
    ASSERT_TRUE(Exec("CREATE TABLE `" + database +
                     "`.profiles (`cUser` char(32), `cPath` varchar(255), "
                     "`cValue` mediumtext, UNIQUE KEY `cUser` (`cUser`,`cPath`))"));
    ASSERT_TRUE(Exec("INSERT INTO `" + database + "`.profiles VALUES ('root','Win\\pos','kept')"));
    answers = {database, database};
    std::vector<std::string> boxes;
    for (INT_PTR answer : {IDYES, IDOK})
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [&boxes, answer](platform::test::ModalContext& c) -> INT_PTR {
                                        boxes.push_back(CString(c.text).ToUtf8());
                                        return answer;
                                    });
    AnswerPackageDialog(true);
    AnswerYes(); // the configuration that cannot be verified
    ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("пуста: в ней нет таблиц программы"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxes[1], "База данных успешно создана");
    EXPECT_EQ(dialogs, 2);
    EXPECT_FALSE(Query("SHOW TABLES FROM `" + database + "` LIKE 'dbsettings'").empty());
    EXPECT_FALSE(Query("SHOW TABLES FROM `" + database + "` LIKE 'syslog'").empty());
    EXPECT_EQ(Query("SELECT cValue FROM `" + database + "`.profiles WHERE cValue='kept'").size(), 1u);
    app.m_pMainWnd->DestroyWindow();
    platform::test::RunUntilIdle();
    app.ExitInstance();
}

struct DeploymentSettings {
    ~DeploymentSettings() {
        unsetenv("TANDOR2_SIGN_KEY");
        unsetenv("TANDOR2_CONFIG_PACKAGE");
    }
};

CString SampleConfigText(const char* file = "sample-config.xml") {
    CString sample;
    EXPECT_TRUE(LoadXML(
        CString(platform::FromNativePath(testsupport::SourceDir() + "/../deploy/" + file).c_str()), sample));
    return sample;
}

// The sample configuration a child test's deployment has as its own (PELMAR_OWN_CONFIG, a file of
// deploy/; the head's sample without it).
CString OwnConfigText() {
    const char* file = std::getenv("PELMAR_OWN_CONFIG");
    return SampleConfigText(file != nullptr ? file : "sample-config.xml");
}

// The deployment's package, signed with its key, goes into a new database at the first login; once
// the database holds a configuration it is not put in again. The sample deployment plays its own
// head organisation, so its first start stores a working period that holds today.
TEST_F(Tandor2StartupTest, AFirstLoginInstallsTheDeploymentsPackageOnce) {
    DeploymentSettings settings;
    setenv("TANDOR2_SIGN_KEY", "ключ-развёртывания-2", 1);
    const CString sample = SampleConfigText();
    xTNConfiguration source;
    ASSERT_TRUE(source.GetParser()->ParseXML(sample, nullptr, FALSE)) << source.GetErrorString().ToUtf8();
    const int towns = source.GetCurrentConfigLanguage()->m_Towns.GetCount();
    const std::string package = profile.Native() + "/sample.xcfg";
    ASSERT_TRUE(file_put_contents(CString(platform::FromNativePath(package).c_str()),
                                  source.BuildSignedText(), TRUE));
    setenv("TANDOR2_CONFIG_PACKAGE", package.c_str(), 1);
    const std::string countTowns = "SELECT COUNT(*) FROM `" + database + "`.towns";

    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first start" : "second start");
        CTandor2App app;
        app.EnableSpashScreen(FALSE);
        if (first) {
            answers = {database, database};
            AnswerYes(); // create the missing database
            platform::test::ScriptModal(platform::test::kModalMessageBox,
                                        [](platform::test::ModalContext&) -> INT_PTR { return IDOK; });
        } else {
            answers = {database};
        }
        ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
        EXPECT_FALSE(app.ConfigurationUnverified());
        auto* config = dynamic_cast<xConfiguration*>(app.GetConfig());
        ASSERT_NE(config, nullptr);
        ASSERT_NE(config->GetCurrentConfigLanguage(), nullptr);
        EXPECT_GT(config->GetCurrentConfigLanguage()->m_RiskGroup.GetCount(), 0);
        // ClosePeriod is 3 in the sample: from the first day of the month two months back.
        const COleDateTime today = COleDateTime::GetCurrentTime();
        const int month = today.GetYear() * 12 + today.GetMonth() - 1 - 2;
        EXPECT_EQ(GetWorkPeriodStart().Format(u"%Y-%m-%d"),
                  CxOleDateTime(month / 12, month % 12 + 1, 1, 0, 0, 0).Format(u"%Y-%m-%d"));
        EXPECT_TRUE(IsDateInWorkPeriod(today));
        if (first) {
            EXPECT_EQ(Query(countTowns)[0][0].value(), std::to_string(towns));
            // A town removed afterwards stays removed: the next start installs nothing.
            ASSERT_TRUE(Exec("DELETE FROM `" + database + "`.towns ORDER BY ROWID DESC LIMIT 1"));
        } else {
            EXPECT_EQ(Query(countTowns)[0][0].value(), std::to_string(towns - 1));
        }
        app.m_pMainWnd->DestroyWindow();
        platform::test::RunUntilIdle();
        app.ExitInstance();
    }
}

// A backup of another deployment restored here brings that deployment's configuration, signed with
// its key: the next login, in a program started anew (a process of its own: this one's modal loops
// end at once after its first main window has gone), offers the package dialog, which takes this
// deployment's own package and names no folder it could not find, and the program reaches its main
// window.
TEST_F(Tandor2StartupTest, AnotherDeploymentsDatabaseTakesThisDeploymentsPackageAtTheLogin) {
    DeploymentSettings settings;
    setenv("TANDOR2_SIGN_KEY", "ключ-другого-развёртывания", 1);
    const CString sample = SampleConfigText();
    xTNConfiguration source;
    ASSERT_TRUE(source.GetParser()->ParseXML(sample, nullptr, FALSE)) << source.GetErrorString().ToUtf8();
    const std::string other = profile.Native() + "/other.xcfg";
    ASSERT_TRUE(
        file_put_contents(CString(platform::FromNativePath(other).c_str()), source.BuildSignedText(), TRUE));
    setenv("TANDOR2_CONFIG_PACKAGE", other.c_str(), 1);
    {
        CTandor2App app;
        app.EnableSpashScreen(FALSE);
        answers = {database, database};
        AnswerYes();
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [](platform::test::ModalContext&) -> INT_PTR { return IDOK; });
        ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
        app.m_pMainWnd->DestroyWindow();
        platform::test::RunUntilIdle();
        app.ExitInstance();
    }
    const testsupport::ChildTestResult login = testsupport::RunChildTest(
        "Tandor2StartupTest.DISABLED_TheNextLoginInstallsThisDeploymentsPackage",
        {"PELMAR_RESTORED_DATABASE=" + database, "TANDOR2_SIGN_KEY=ключ-этого-развёртывания"}, 120,
        {"TANDOR2_SIGN_KEY", "TANDOR2_CONFIG_PACKAGE"});
    EXPECT_TRUE(login.passed) << login.output;
    EXPECT_NE(login.output.find("[       OK ] Tandor2StartupTest.DISABLED_"), std::string::npos)
        << login.output;
}

// The login after the restart, as scripts/run starts the program: the deployment names its own
// package, which the package dialog offers. Then the dated entries: a stand-alone deployment takes
// today's at once; one a head controls refuses them, saying that the restored period does not verify
// here and how to get one, until its head's next code is entered in "Закрытие периода".
TEST_F(Tandor2StartupTest, DISABLED_TheNextLoginInstallsThisDeploymentsPackage) {
    const char* restored = std::getenv("PELMAR_RESTORED_DATABASE");
    if (restored == nullptr)
        GTEST_SKIP() << "run by AnotherDeploymentsDatabaseTakesThisDeploymentsPackageAtTheLogin";
    DeploymentSettings settings;
    xTNConfiguration source;
    ASSERT_TRUE(source.GetParser()->ParseXML(OwnConfigText(), nullptr, FALSE));
    const bool bStandAlone = source.m_Periods.ClosePeriod < 0;
    ASSERT_TRUE(file_put_contents(profile.Path(u"own.xcfg"), source.BuildSignedText(), TRUE));
    setenv("TANDOR2_CONFIG_PACKAGE", profile.Native("own.xcfg").c_str(), 1);
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    answers = {restored};
    std::vector<std::string> texts;
    platform::test::ScriptModal(platform::test::kModalDialog,
                                [&](platform::test::ModalContext& c) -> INT_PTR {
                                    ++packageDialogs;
                                    char16_t text[4096] = {};
                                    ::GetWindowText(::GetDlgItem(c.hwnd, IDC_CFGLOAD_INFO), text, 4096);
                                    texts.push_back(CString(text).ToUtf8());
                                    ::GetWindowText(::GetDlgItem(c.hwnd, IDC_CFGLOAD_PATH), text, 4096);
                                    texts.push_back(CString(text).ToUtf8());
                                    // The offered package, taken as it is.
                                    ::SendMessage(c.hwnd, WM_COMMAND, IDOK, 0);
                                    return 0;
                                });
    for (int i = 0; i < 3; ++i)
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [&](platform::test::ModalContext& c) -> INT_PTR {
                                        texts.push_back(CString(c.text).ToUtf8());
                                        return IDOK;
                                    });
    const BOOL bStarted = app.InitInstance();
    const std::string errors = app.GetErrorMessage(TRUE).ToUtf8();
    platform::test::ClearModalScripts();
    ASSERT_TRUE(bStarted) << errors << (errorsAtDialog.empty() ? "" : errorsAtDialog.back());
    EXPECT_EQ(packageDialogs, 1);
    ASSERT_NE(app.m_pMainWnd, nullptr);
    for (const std::string& text : texts)
        EXPECT_EQ(text.find("%Desktop%"), std::string::npos) << text;
    ASSERT_GE(texts.size(), 2u);
    EXPECT_NE(texts[0].find("Ольховый мост"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], profile.Path(u"own.xcfg").ToUtf8());
    EXPECT_EQ(errors.find("%Desktop%"), std::string::npos) << errors;
    const CxOleDateTime today(COleDateTime::GetCurrentTime());
    std::string refusal;
    EXPECT_EQ(SaveStatement(app, restored, today, &refusal), bStandAlone) << refusal;
    std::string cardRefusal;
    EXPECT_EQ(SaveCard(app, restored, u"ABC0190M", &cardRefusal), bStandAlone) << cardRefusal;
    if (!bStandAlone) {
        EXPECT_NE(refusal.find("не подтвержден подписью этого развёртывания"), std::string::npos) << refusal;
        EXPECT_NE(refusal.find("«Услуги» → «Закрытие периода»"), std::string::npos) << refusal;
        // The head's next code, as its wizard computes it over the same statements.
        const CString code = BuildCloseCode(-1, CClosePeriod::DefaultFirstDay(today));
        ASSERT_FALSE(code.IsEmpty());
        std::string closed;
        AnswerYes(); // every window closes first
        platform::test::ScriptModal(platform::test::kModalDialog,
                                    [&](platform::test::ModalContext& c) -> INT_PTR {
                                        ::SetDlgItemText(c.hwnd, IDC_CLOSEPERIOD_CODE, code);
                                        platform::test::RunUntilIdle();
                                        ::SendMessage(c.hwnd, WM_COMMAND, IDOK, 0);
                                        return 0;
                                    });
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [&](platform::test::ModalContext& c) -> INT_PTR {
                                        closed = CString(c.text).ToUtf8();
                                        return IDOK;
                                    });
        app.m_pMainWnd->SendMessage(WM_COMMAND, 5197, 0);
        platform::test::RunUntilIdle();
        platform::test::ClearModalScripts();
        EXPECT_NE(closed.find("Период успешно закрыт"), std::string::npos) << closed;
        EXPECT_TRUE(SaveStatement(app, restored, today, &refusal)) << refusal;
        EXPECT_TRUE(SaveCard(app, restored, u"ABC0190M", &refusal)) << refusal;
    }
    app.m_pMainWnd->DestroyWindow();
    platform::test::RunUntilIdle();
    app.ExitInstance();
}

// A backup made by another deployment (its own signing key) restored here through the restore wizard
// replaces the whole database, that deployment's configuration included: the next login, in a
// program started anew, installs this deployment's own package through the package dialog and
// reaches the main window. Each program runs in a process of its own.
TEST_F(Tandor2StartupTest,
       AnotherDeploymentsBackupRestoredHereLetsTheNextLoginInstallThisDeploymentsPackage) {
    DeploymentSettings settings;
    setenv("TANDOR2_SIGN_KEY", "ключ-другого-развёртывания", 1);
    xTNConfiguration source;
    ASSERT_TRUE(source.GetParser()->ParseXML(SampleConfigText(), nullptr, FALSE))
        << source.GetErrorString().ToUtf8();
    const std::string other = profile.Native() + "/other.xcfg";
    ASSERT_TRUE(
        file_put_contents(CString(platform::FromNativePath(other).c_str()), source.BuildSignedText(), TRUE));
    setenv("TANDOR2_CONFIG_PACKAGE", other.c_str(), 1);
    std::filesystem::create_directories(profile.Native("copies"));
    {
        CTandor2App app;
        app.EnableSpashScreen(FALSE);
        answers = {database, database};
        AnswerYes();
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [](platform::test::ModalContext&) -> INT_PTR { return IDOK; });
        ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
        // The other deployment's backup, through its wizard: the start page, the summary, the run.
        BackupSettings backup;
        backup.set_BackupFolder(profile.Path(u"copies"));
        backup.set_OpenFolder(0);
        ASSERT_TRUE(backup.SaveToProfile());
        int backupResult = -1;
        platform::test::ScriptModal(
            platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
                platform::test::RunUntilIdle();
                for (int i = 0; i < 2; ++i) {
                    ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                    platform::test::RunUntilIdle();
                }
                if (auto* wizard = dynamic_cast<CWizardDlg*>(CWnd::FromHandlePermanent(ctx.hwnd)))
                    backupResult = wizard->GetResult();
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                return 0;
            });
        app.m_pMainWnd->SendMessage(WM_COMMAND, 5177, 0);
        platform::test::RunUntilIdle();
        EXPECT_EQ(backupResult, 1);
        app.m_pMainWnd->DestroyWindow();
        platform::test::RunUntilIdle();
        app.ExitInstance();
    }
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(profile.Native("copies")))
        copies.push_back(entry.path().string());
    ASSERT_EQ(copies.size(), 1u);
    const std::string own = database + "_own";
    const auto child = [&](const char* test, const std::string& variable) {
        const testsupport::ChildTestResult run =
            testsupport::RunChildTest(std::string("Tandor2StartupTest.") + test,
                                      {variable, "TANDOR2_SIGN_KEY=ключ-этого-развёртывания"}, 150,
                                      {"TANDOR2_SIGN_KEY", "TANDOR2_CONFIG_PACKAGE"});
        EXPECT_TRUE(run.passed) << run.output;
        EXPECT_NE(run.output.find(std::string("[       OK ] Tandor2StartupTest.") + test), std::string::npos)
            << run.output;
        return run.passed;
    };
    // This deployment stand-alone, and as a subordinate of a head organisation.
    for (const char* file : {"standalone-config.xml", "sample-config.xml"}) {
        SCOPED_TRACE(file);
        setenv("PELMAR_OWN_CONFIG", file, 1);
        setenv("PELMAR_OWN_DATABASE", own.c_str(), 1);
        const bool restored = child("DISABLED_ThisDeploymentRestoresAnotherDeploymentsBackup",
                                    "PELMAR_OTHER_BACKUP=" + copies[0]);
        unsetenv("PELMAR_OWN_DATABASE");
        // The restart: the program started anew logs in to the restored database.
        if (restored)
            child("DISABLED_TheNextLoginInstallsThisDeploymentsPackage", "PELMAR_RESTORED_DATABASE=" + own);
        unsetenv("PELMAR_OWN_CONFIG");
        Exec("DROP DATABASE IF EXISTS `" + own + "`");
    }
}

// This deployment's first start on a new database, then the restore wizard with the other
// deployment's backup; run by the test above.
TEST_F(Tandor2StartupTest, DISABLED_ThisDeploymentRestoresAnotherDeploymentsBackup) {
    const char* backup = std::getenv("PELMAR_OTHER_BACKUP");
    const char* own = std::getenv("PELMAR_OWN_DATABASE");
    if (backup == nullptr || own == nullptr)
        GTEST_SKIP()
            << "run by AnotherDeploymentsBackupRestoredHereLetsTheNextLoginInstallThisDeploymentsPackage";
    DeploymentSettings settings;
    xTNConfiguration source;
    ASSERT_TRUE(source.GetParser()->ParseXML(OwnConfigText(), nullptr, FALSE));
    ASSERT_TRUE(file_put_contents(profile.Path(u"own.xcfg"), source.BuildSignedText(), TRUE));
    setenv("TANDOR2_CONFIG_PACKAGE", profile.Native("own.xcfg").c_str(), 1);
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    answers = {own, own};
    AnswerYes();
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [](platform::test::ModalContext&) -> INT_PTR { return IDOK; });
    ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
    int restarts = 0;
    const auto restart = CSQLRestoreWizard::SetRestartFunction([&] { ++restarts; });
    int restoreResult = -1;
    std::string runLog;
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            platform::test::RunUntilIdle();
            auto* wizard = dynamic_cast<CSQLRestoreWizard*>(CWnd::FromHandlePermanent(ctx.hwnd));
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0); // to the file page
            platform::test::RunUntilIdle();
            if (auto* file = wizard != nullptr
                                 ? dynamic_cast<CRestoreSelectFileWizard*>(wizard->GetCurrentPage())
                                 : nullptr)
                file->GetPathEdit().SetWindowText(platform::FromNativePath(backup).c_str());
            platform::test::RunUntilIdle();
            for (int i = 0; i < 2; ++i) { // to the summary, run
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                platform::test::RunUntilIdle();
            }
            if (wizard != nullptr) {
                restoreResult = wizard->GetResult();
                for (int i = 0; i < wizard->GetConverterCount(); ++i)
                    if (auto* run = dynamic_cast<CSQLRestoreWizardProcessor*>(wizard->GetConverter(i)))
                        runLog += run->GetRunLog().ToUtf8();
            }
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            return 0;
        });
    for (int i = 0; i < 3; ++i)
        AnswerYes();
    app.m_pMainWnd->SendMessage(WM_COMMAND, 5193, 0);
    platform::test::RunUntilIdle();
    platform::test::ClearModalScripts();
    CSQLRestoreWizard::SetRestartFunction(restart);
    EXPECT_EQ(restoreResult, 1) << app.GetErrorMessage(TRUE).ToUtf8();
    EXPECT_EQ(restarts, 1);
    // The run's summary says where the backup comes from, what comes after the restart and where
    // this deployment's package is.
    EXPECT_NE(runLog.find("Резервная копия сделана в другом развёртывании"), std::string::npos) << runLog;
    EXPECT_NE(runLog.find("«Установка конфигурации»"), std::string::npos) << runLog;
    EXPECT_NE(runLog.find(profile.Native("own.xcfg")), std::string::npos) << runLog;
    EXPECT_NE(runLog.find("«Услуги» → «Закрытие периода»"), std::string::npos) << runLog;
    app.m_pMainWnd->DestroyWindow();
    platform::test::RunUntilIdle();
    app.ExitInstance();
}

// Another deployment's first start keeps to the closing codes: no working period until a head
// organisation's code is entered.
TEST_F(Tandor2StartupTest, AnotherDeploymentsFirstStartStoresNoWorkingPeriod) {
    DeploymentSettings settings;
    setenv("TANDOR2_SIGN_KEY", "ключ-развёртывания-2", 1);
    CString text = SampleConfigText();
    ASSERT_GT(text.Replace(u"SCOwner=\"АНО «Ольховый мост»\"", u"SCOwner=\"Другая служба\""), 0);
    xTNConfiguration source;
    ASSERT_TRUE(source.GetParser()->ParseXML(text, nullptr, FALSE)) << source.GetErrorString().ToUtf8();
    const std::string package = profile.Native() + "/other.xcfg";
    ASSERT_TRUE(file_put_contents(CString(platform::FromNativePath(package).c_str()),
                                  source.BuildSignedText(), TRUE));
    setenv("TANDOR2_CONFIG_PACKAGE", package.c_str(), 1);

    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    answers = {database, database};
    AnswerYes();
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [](platform::test::ModalContext&) -> INT_PTR { return IDOK; });
    ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
    EXPECT_EQ(GetWorkPeriodStart().GetStatus(), COleDateTime::invalid);
    EXPECT_FALSE(IsDateInWorkPeriod(COleDateTime::GetCurrentTime()));
    app.GetErrorMessage(TRUE);
    app.m_pMainWnd->DestroyWindow();
    platform::test::RunUntilIdle();
    app.ExitInstance();
}

// The two shipped sample deployments, each from its first start on a new database to a day past the
// end of the first working period the head's sample stores: the stand-alone one keeps taking dated
// entries, the one a head organisation controls refuses them until a code moves its period on.
TEST_F(Tandor2StartupTest, TheStandAloneSampleTakesDatesPastTheFirstPeriodTheHeadsSampleRefusesThem) {
    DeploymentSettings settings;
    setenv("TANDOR2_SIGN_KEY", "ключ-развёртывания-6", 1);
    const struct {
        const char* file;
        bool bPastTheEnd; // a statement dated past the first period's end may be saved
    } cases[] = {{"standalone-config.xml", true}, {"sample-config.xml", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        CString text;
        ASSERT_TRUE(LoadXML(
            CString(platform::FromNativePath(testsupport::SourceDir() + "/../deploy/" + c.file).c_str()),
            text));
        xTNConfiguration source;
        ASSERT_TRUE(source.GetParser()->ParseXML(text, nullptr, FALSE)) << source.GetErrorString().ToUtf8();
        const std::string package = profile.Native() + "/deployment.xcfg";
        ASSERT_TRUE(file_put_contents(CString(platform::FromNativePath(package).c_str()),
                                      source.BuildSignedText(), TRUE));
        setenv("TANDOR2_CONFIG_PACKAGE", package.c_str(), 1);
        // The first start on the driver's day, 15 January 2024: the head's sample stores November
        // to January.
        platform::test::BeginTest(&Fail);
        const CxOleDateTime lastDay(2024, 1, 31, 0, 0, 0), pastTheEnd(2024, 2, 5, 0, 0, 0);
        {
            CTandor2App app;
            app.EnableSpashScreen(FALSE);
            answers = {database, database};
            AnswerYes();
            platform::test::ScriptModal(platform::test::kModalMessageBox,
                                        [](platform::test::ModalContext&) -> INT_PTR { return IDOK; });
            ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
            EXPECT_TRUE(CDDiary::IsDateInWorkPeriod(COleDateTime::GetCurrentTime()));
            app.m_pMainWnd->DestroyWindow();
            platform::test::RunUntilIdle();
            app.ExitInstance();
        }
        // A later start, on 5 February.
        SYSTEMTIME later{};
        later.wYear = 2024;
        later.wMonth = 2;
        later.wDay = 5;
        later.wHour = 10;
        platform::UseManualClock(later, platform::ClockTickMs() + 1000, 0);
        {
            CTandor2App app;
            app.EnableSpashScreen(FALSE);
            answers = {database};
            ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
            EXPECT_TRUE(CDDiary::IsDateInWorkPeriod(lastDay));
            std::string refusal;
            EXPECT_EQ(SaveStatement(app, database, pastTheEnd, &refusal), c.bPastTheEnd) << refusal;
            app.m_pMainWnd->DestroyWindow();
            platform::test::RunUntilIdle();
            app.ExitInstance();
        }
        Exec("DROP DATABASE IF EXISTS `" + database + "`");
    }
}

// The server died while the first start ran the creation script: the register's first two tables
// and no schema version. The next start finishes the creation, says so, and reaches the main window.
TEST_F(Tandor2StartupTest, AStartAfterACreationCutShortFinishesIt) {
    CString script(RegisterCreationScript());
    const int nThird =
        script.Find(u"CREATE TABLE", script.Find(u"CREATE TABLE", script.Find(u"CREATE TABLE") + 1) + 1);
    ASSERT_GT(nThird, 0);
    script = script.Left(nThird);
    script.Replace(u"$$$DATABASENAME$$$", CString::FromUtf8(database.c_str()));
    {
        auto other = Connect();
        ASSERT_TRUE(other->MultiQuery(script)) << other->GetSqlErrorString().ToUtf8();
    }
    ASSERT_EQ(Query("SHOW TABLES FROM `" + database + "`").size(), 2u);
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    answers = {database, database};
    std::string finished;
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [&finished](platform::test::ModalContext& c) -> INT_PTR {
                                    finished = CString(c.text).ToUtf8();
                                    return IDOK;
                                });
    AnswerPackageDialog(true);
    AnswerYes(); // the configuration that cannot be verified
    ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
    EXPECT_NE(finished.find("было прервано"), std::string::npos) << finished;
    EXPECT_EQ(
        Query("SELECT cValue FROM `" + database + "`.dbsettings WHERE cVariable='DatabaseVersion'").size(),
        1u);
    EXPECT_FALSE(Query("SHOW TABLES FROM `" + database + "` LIKE 'traininglist'").empty());
    app.m_pMainWnd->DestroyWindow();
    platform::test::RunUntilIdle();
    app.ExitInstance();
}

// The smoke run creates the database of the head's sample, which stores the first working period at
// once: from the real date, never the test driver's day, so the next real start saves today's card
// and statement.
TEST_F(Tandor2StartupTest, TheSmokeRunStoresTheFirstPeriodFromTheRealDate) {
    DeploymentSettings settings;
    setenv("TANDOR2_SIGN_KEY", "ключ-развёртывания-12", 1);
    const CString sample = SampleConfigText();
    xTNConfiguration source;
    ASSERT_TRUE(source.GetParser()->ParseXML(sample, nullptr, FALSE)) << source.GetErrorString().ToUtf8();
    const std::string package = profile.Native() + "/head.xcfg";
    ASSERT_TRUE(file_put_contents(CString(platform::FromNativePath(package).c_str()),
                                  source.BuildSignedText(), TRUE));
    setenv("TANDOR2_CONFIG_PACKAGE", package.c_str(), 1);
    answers = {database, database};
    {
        CTandor2App app;
        EXPECT_EQ(RunSmoke(app, profile.Native() + "/smoke.png"), 0);
    }
    // The month two back from the machine's own date, as the sample's first start computes it.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const int month = (local.tm_year + 1900) * 12 + local.tm_mon - 2;
    char first[16];
    std::snprintf(first, sizeof first, "%04d%02d01", month / 12, month % 12 + 1);
    const auto stored = Query("SELECT cValue FROM `" + database + "`.profiles WHERE cPath='Key\\\\SCPeriod'");
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_TRUE(stored[0][0].has_value());
    EXPECT_EQ(stored[0][0].value().substr(0, 8), first);
    // A real start: the system's clock.
    platform::test::BeginTest(&Fail);
    platform::UseSystemClock();
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    answers = {database};
    ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
    std::string refusal;
    EXPECT_TRUE(SaveCard(app, database, u"ABC0190M", &refusal)) << refusal;
    EXPECT_TRUE(SaveStatement(app, database, CxOleDateTime(COleDateTime::GetCurrentTime()), &refusal))
        << refusal;
    app.m_pMainWnd->DestroyWindow();
    platform::test::RunUntilIdle();
    app.ExitInstance();
}

// The user's and the machine's folders inside the test's own, so the real login dialog keeps its
// connection list there.
class LoginFolders : public CFolderMacroSource {
public:
    CString root;
    CString GetShellFolder(int nFolder) override {
        return nFolder == CSIDL_COMMON_APPDATA ? root + u"\\common" : root + u"\\user";
    }
    CString GetAppString(UINT nIndex) override {
        return nIndex == 0 ? u"Pelmar" : (nIndex == 2 ? u"Tandor2" : u"");
    }
};

// Pixels of a child's rectangle as the dialog shows them.
struct Area {
    std::vector<COLORREF> px;
    SIZE size{};
    RECT rc{};
    int Count(bool (*test)(COLORREF)) const {
        int n = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                n += test(px[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + static_cast<size_t>(x)])
                         ? 1
                         : 0;
        return n;
    }
    int Total() const { return (rc.right - rc.left) * (rc.bottom - rc.top); }
};

bool Brightness(COLORREF c, int below, int above) {
    const int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
    return sum > 3 * above && sum < 3 * below;
}

TEST_F(Tandor2StartupTest, TheLoginDialogShowsTheBannerAndAnInfoBarWithItsText) {
    LoginFolders folders;
    folders.root = profile.Dir();
    CFolderMacroSource* previous = pelmar_detail::SetFolderMacroSource(&folders);
    // The program's own login dialog on the program's own pictures.
    SetLoginDialog([](SQLConnectXML& config, UINT nBanner) { return ShowLoginDialog(config, nBanner); });
    Area banner, bar;
    bool shown = false;
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& c) -> INT_PTR {
            platform::test::RunUntilIdle();
            shown = platform::GrabTopLevelWindowPixels(c.hwnd, banner.px, banner.size);
            bar.px = banner.px;
            bar.size = banner.size;
            POINT top{0, 0};
            ::ClientToScreen(c.hwnd, &top);
            for (auto [id, area] : {std::pair{6530, &banner}, std::pair{5117, &bar}}) {
                RECT r{};
                ::GetWindowRect(::GetDlgItem(c.hwnd, id), &r);
                ::OffsetRect(&r, -top.x, -top.y);
                area->rc = r;
            }
            const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
            const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
            std::filesystem::create_directories(out);
            ExpectDrawnWindowSound(c.hwnd);
            EXPECT_TRUE(platform::SaveTopLevelWindowPng(c.hwnd, (out / "Tandor2Login.png").string().c_str()));
            ::SendMessage(c.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    EXPECT_FALSE(app.InitInstance());
    app.ExitInstance();
    pelmar_detail::SetFolderMacroSource(previous);
    ASSERT_TRUE(shown);
    ASSERT_GT(banner.Total(), 0);
    ASSERT_GT(bar.Total(), 0);
    // The banner: a dark blue picture with the name written in white across it.
    EXPECT_GT(
        banner.Count([](COLORREF c) { return Brightness(c, 140, 0) && GetBValue(c) > GetRValue(c) + 40; }),
        banner.Total() / 2);
    EXPECT_GT(banner.Count([](COLORREF c) { return Brightness(c, 256, 240); }), banner.Total() / 50);
    // The bar: no longer a white strip but a deep blue background with its white writing on it.
    EXPECT_GT(bar.Count([](COLORREF c) { return Brightness(c, 140, 0) && GetBValue(c) > GetRValue(c) + 40; }),
              bar.Total() / 2);
    EXPECT_GT(bar.Count([](COLORREF c) { return Brightness(c, 256, 240); }), bar.Total() / 50);
}

} // namespace

// Closing every window inside a command (the restore, the merge and the period closing do, before
// their own box comes up) leaves no document command of the tool bar enabled, idle or not.
TEST_F(Tandor2StartupTest, NoDocumentCommandStaysEnabledOnceEveryWindowIsClosed) {
    CTandor2App app;
    app.EnableSpashScreen(FALSE);
    answers = {database, database};
    AnswerYes();
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [](platform::test::ModalContext&) -> INT_PTR { return IDOK; });
    AnswerPackageDialog(true);
    AnswerYes(); // the package cannot be verified
    ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
    auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(SW_SHOW);
    CxToolBar& bar = frame->ToolBar();
    auto enabled = [&bar] {
        std::set<UINT> ids;
        for (int g = 0; g < bar.GetGroupCount(); ++g)
            for (int i = 0; i < bar.GetGroup(g)->GetItemCount(); ++i)
                if (bar.GetGroup(g)->GetItem(i)->IsItemEnabled())
                    ids.insert(bar.GetGroup(g)->GetItemID(i));
        return ids;
    };
    const std::set<UINT> documentCommands = {5616, 5615, 5617, 5592, 5595, 5597, 57607, 5620, 57609};
    auto enabledDocumentCommands = [&] {
        std::set<UINT> shown;
        for (UINT nID : enabled())
            if (documentCommands.count(nID) != 0)
                shown.insert(nID);
        return shown;
    };
    frame->SendMessage(WM_COMMAND, 5180);
    platform::test::RunUntilIdle();
    app.OnIdle(0);
    EXPECT_EQ(enabledDocumentCommands(), (std::set<UINT>{5616, 5592, 5595, 5597, 5620}));
    ASSERT_TRUE(CloseAllWindows());
    EXPECT_EQ(frame->MDIGetActive(), nullptr);
    EXPECT_EQ(enabledDocumentCommands(), std::set<UINT>{}); // before any idle pass
    EXPECT_EQ(enabled().count(5180), 1u);                   // the journals stay offered
    app.m_pMainWnd->DestroyWindow();
    platform::test::RunUntilIdle();
    app.ExitInstance();
}
