// The configuration package dialog: what it shows for a signed, a wrongly signed and a missing
// package, the links of its information text, the language switch and the installation.

#include "pelmarlib/config/CConfigLoadDialog.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/xCfgBase2.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "tests/pelmarlib/config/ConfigTestSupport.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ControlLayout.h"

namespace {

using cfgtest::TestConfig;
using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::PendingModalScripts;
using platform::test::ScriptModal;

// Puts the shared application data folder and the desktop inside the test's temporary folder, so
// neither an installation nor the desktop link reaches the real ones. Any other folder number goes
// on to the base class, which answers from its own fields.
class PackageFolders : public cfgtest::Folders {
public:
    CString common;
    CString desktop;
    CString GetShellFolder(int nFolder) override {
        if (nFolder == CSIDL_COMMON_APPDATA)
            return common;
        if (nFolder == CSIDL_DESKTOPDIRECTORY)
            return desktop;
        return Folders::GetShellFolder(nFolder);
    }
};

// Gives each test an application, a main window and a folder tree of its own. Tests write a
// package, call Open and then look at the dialog through Info, Enabled and its link targets. An
// installation is judged by the stored profile value and the file in the common folder.
class ConfigLoadDialogTest : public testsupport::TempFolderFixture<afxtest::AfxTest> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        ::setenv("TANDOR2_SIGN_KEY", "k3y-of-the-test-deployment", 1);
        folders.appData = m_dir + u"\\appdata";
        folders.module = m_dir + u"\\prog\\tandor2.exe";
        folders.common = m_dir + u"\\common";
        folders.desktop = m_dir + u"\\desktop";
        // Made before the application exists: packages takes the files of WritePackage, and
        // common\Pelmar\Tandor2 is where the tests later look for the installed file.
        for (const CString& path : {folders.appData, m_dir + u"\\prog", m_dir + u"\\common\\Pelmar\\Tandor2",
                                    folders.desktop, m_dir + u"\\packages"})
            CreatePath(path);
        // Set before the application is constructed, so a folder asked for during its construction
        // already comes from the temporary tree. The source is a plain pointer to a member of this
        // fixture, which is why TearDown clears it.
        pelmar_detail::SetFolderMacroSource(&folders);
        app = std::make_unique<cfgtest::TestApp>();
        ASSERT_NE(MakePopup(mainWnd, {0, 0, 800, 600}), nullptr);
        app->m_pMainWnd = &mainWnd;
        // The user's language starts as 1033, which WritePackage includes unless bEnglish is
        // false; tests of the language switch depend on this starting value.
        app->SetLangID(1033);
    }
    void TearDown() override {
        // The order matters: the dialog has mainWnd as its parent and refers to the request, so it
        // goes first. The application must drop its pointer to the window before that window is
        // destroyed.
        dlg.reset();
        app->m_pMainWnd = nullptr;
        mainWnd.DestroyWindow();
        app.reset();
        pelmar_detail::SetFolderMacroSource(nullptr);
        ::unsetenv("TANDOR2_SIGN_KEY");
        // The C runtime locale belongs to the whole process, so it is put back before the next
        // test runs.
        platform::ResetCrtLocale();
        TempFolderFixture::TearDown();
    }

    // A package with an English and a Ukrainian dictionary, signed with the deployment's key or
    // with another one.
    CString WritePackage(LPCTSTR pszName, bool bRightKey = true, bool bEnglish = true) {
        TestConfig cfg;
        cfg.m_AppName = u"Tandor2";
        cfg.m_Version = 100;
        cfg.m_SCOwner = u"Служба";
        if (bEnglish) {
            cfgtest::TestLanguage& en = cfg.AddLanguage(1033, u"English");
            en.m_Desc = u"Moscow <region>";
            en.GetDictionary().SetAt(u"Клиент", u"Client");
        }
        cfg.AddLanguage(1058, u"Українська").GetDictionary().SetAt(u"Клиент", u"Клієнт");
        if (!bRightKey)
            ::setenv("TANDOR2_SIGN_KEY", "someone-else", 1);
        // The signature is computed from the text as it stands before m_Sign is filled in; the
        // file then gets the text built again with the signature inside. For a forged package only
        // the key differs during this step, and the deployment's key is set again straight
        // afterwards.
        cfg.m_XMLSign.m_Sign = cfg.GetSign(cfg.BuildText());
        ::setenv("TANDOR2_SIGN_KEY", "k3y-of-the-test-deployment", 1);
        // The same file is named twice: m_dir gives the backslash form returned to the caller,
        // while Write uses m_native, the form the standard streams can open.
        const CString path = m_dir + u"\\packages\\" + pszName;
        Write((std::string("packages/") + CString(pszName).ToUtf8()).c_str(), cfg.BuildText().ToUtf8());
        return path;
    }
    void Write(const char* relative, const std::string& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of the statement and
        // the file is complete before a dialog reads it.
        std::ofstream(m_native + "/" + relative, std::ios::binary) << bytes;
    }
    bool Exists(const char* relative) { return std::ifstream(m_native + "/" + relative).good(); }

    void Open(LPCTSTR pszPath) {
        request.sPath = pszPath;
        // The dialog works on the fixture's request itself, so tests can follow the current path
        // in request.sPath even after the dialog is gone. A dialog left from an earlier call is
        // destroyed only once the new one has been constructed.
        dlg = std::make_unique<CConfigLoadDialog>(request, &mainWnd);
        ASSERT_TRUE(dlg->Create(IDD_CONFIG_LOAD, &mainWnd));
    }
    std::string Info() {
        CString text;
        dlg->m_info.GetWindowText(text);
        return text.ToUtf8();
    }
    bool Enabled(UINT nID) { return dlg->GetDlgItem(nID)->IsWindowEnabled() != FALSE; }
    CString StoredConfiguration() {
        return app->GetProfileString(u"appSharedSettings", u"Configuration", u"<none>");
    }

    // Members are destroyed from last to first, so the dialog goes before the request and the
    // window it uses, and the folder source outlives them all.
    PackageFolders folders;
    std::unique_ptr<cfgtest::TestApp> app;
    CWnd mainWnd;
    CConfigLoadDialog::REQUEST request;
    std::unique_ptr<CConfigLoadDialog> dlg;
};

TEST_F(ConfigLoadDialogTest, ASignedPackageShowsItsDescriptionAndInstalls) {
    const CString path = WritePackage(u"moscow.xcfg");
    Open(path);
    const std::string info = Info();
    // The description was written as "Moscow <region>"; its angle brackets must arrive escaped, or
    // the control would take them for a tag.
    EXPECT_NE(info.find("Иформация о конфигурации:\n\n<b>Moscow &lt;region&gt;</b>"), std::string::npos)
        << info;
    EXPECT_NE(info.find("<a href='q:setconfig:0'>=&gt; Искать другие конфигурации в этой папке</a>"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("<a href='q:setconfig:1'>=&gt; Искать на рабочем столе</a>"), std::string::npos);
    // The number at the end of each link is an index into this list: q:setconfig:0 leads to the
    // package's folder and q:setconfig:1 to the desktop.
    ASSERT_EQ(dlg->GetLinkTargets().GetSize(), 2);
    EXPECT_EQ(dlg->GetLinkTargets()[0], m_dir + u"\\packages");
    EXPECT_EQ(dlg->GetLinkTargets()[1], m_dir + u"\\desktop");
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_TRUE(Enabled(IDC_CFGLOAD_LANGUAGE));
    // The interface shows the package's English at once.
    EXPECT_EQ(CString(app->TranslateString(u"Клиент", nullptr, FALSE)), CString(u"Client"));

    // Opening the package already changes the translations shown, but the profile stays untouched
    // until Install.
    EXPECT_EQ(StoredConfiguration(), CString(u"<none>"));
    ASSERT_TRUE(dlg->Install()) << app->GetErrorMessage().ToUtf8();
    EXPECT_NE(StoredConfiguration().Find(u"<TESTCFG"), -1);
    EXPECT_TRUE(Exists("common/Pelmar/Tandor2/Tandor2.xcfg"));
    TestConfig stored;
    // Reading the stored text back with the signing key shows that it was kept in a form whose
    // signature still verifies.
    EXPECT_TRUE(stored.ParseConfig(StoredConfiguration(), xCfgBase2::GetSigningKey()));
}

// The path typed key by key, in the native form a user knows: each keystroke's notice reaches the
// edit before the dialog reads it, so the package loads as the last key goes in.
TEST_F(ConfigLoadDialogTest, APathTypedKeyByKeyLoadsThePackage) {
    WritePackage(u"moscow.xcfg");
    Open(u"");
    EXPECT_FALSE(Enabled(IDOK));
    CWnd* edit = dlg->GetDlgItem(IDC_CFGLOAD_PATH);
    ASSERT_NE(edit, nullptr);
    // The click puts the focus into the path field, which the typed keys need in order to arrive
    // there.
    platform::test::Click(platform::test::ClientCenter(edit->m_hWnd));
    platform::test::RunUntilIdle();
    platform::test::TypeText(CString::FromUtf8(m_native + "/packages/moscow.xcfg"));
    platform::test::RunUntilIdle();
    EXPECT_NE(Info().find("<b>Moscow &lt;region&gt;</b>"), std::string::npos) << Info();
    EXPECT_TRUE(Enabled(IDOK));
    ASSERT_TRUE(dlg->Install()) << app->GetErrorMessage().ToUtf8();
    EXPECT_NE(StoredConfiguration().Find(u"<TESTCFG"), -1);
}

TEST_F(ConfigLoadDialogTest, PictureOfASignedPackage) {
    Open(WritePackage(u"moscow.xcfg"));
    dlg->ShowWindow(SW_SHOW);
    platform::test::RunUntilIdle();
    // This checks the drawing itself; the saved picture is for a person to look at and is compared
    // with nothing here.
    ExpectDrawnWindowSound(dlg->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        dlg->m_hWnd, (statictest::PictureFolder() / "CConfigLoadDialog.png").string().c_str()));
}

TEST_F(ConfigLoadDialogTest, UnusablePackagesAreRefusedWithTheReason) {
    struct Case {
        const char* name;
        CString path;
        const char* shown;
    } cases[] = {
        {"signed with another key", WritePackage(u"forged.xcfg", false), "<font color=red>"},
        {"missing file", m_dir + u"\\packages\\absent.xcfg", "<b>Конфигурация не загружена</b>"},
        {"empty path", CString(), "<b>Конфигурация не загружена</b>"},
    };
    // Each case must leave no trace: both controls disabled, Install refused, no profile value and
    // no file in the common folder. The cases share one application, so something stored by one
    // would also show up in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.path);
        const std::string info = Info();
        EXPECT_NE(info.find(c.shown), std::string::npos) << info;
        EXPECT_FALSE(Enabled(IDOK));
        EXPECT_FALSE(Enabled(IDC_CFGLOAD_LANGUAGE));
        EXPECT_FALSE(dlg->Install());
        EXPECT_EQ(StoredConfiguration(), CString(u"<none>"));
        EXPECT_FALSE(Exists("common/Pelmar/Tandor2/Tandor2.xcfg"));
        dlg->DestroyWindow();
    }
    // The table looks only for the red font of a bad signature; this second forged package checks
    // the wording as well.
    Open(WritePackage(u"forged2.xcfg", false));
    EXPECT_NE(Info().find("Файл конфигурации не подписан или испорчен"), std::string::npos) << Info();
}

TEST_F(ConfigLoadDialogTest, LinksMoveThePathAndAFolderListsItsPackages) {
    const CString path = WritePackage(u"moscow.xcfg");
    WritePackage(u"forged.xcfg", false);
    Open(path);
    // An index outside the list changes nothing and is still handled.
    for (const char16_t* query : {u"setconfig:7", u"setconfig:x", u"setconfig:-1"}) {
        EXPECT_NE(app->AddAppQuery(query), 0) << CString(query).ToUtf8();
        EXPECT_EQ(request.sPath, path);
    }
    // Index 0 is the folder of the open package, so the path moves from the file to its folder and
    // the text becomes a list of what lies there.
    app->AddAppQuery(u"setconfig:0");
    EXPECT_EQ(request.sPath, m_dir + u"\\packages");
    const std::string info = Info();
    EXPECT_NE(
        info.find("По указанному пути найдены следующие конфигурации:\n\n<a href='q:setconfig:0'>=&gt; "),
        std::string::npos)
        << info;
    ASSERT_EQ(dlg->GetLinkTargets().GetSize(), 2); // the verified package and the desktop
    // The links were rebuilt for the new path, so index 0 now means the package and no longer the
    // folder. The forged file in the same folder gets no link.
    EXPECT_EQ(dlg->GetLinkTargets()[0], path);
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_FALSE(dlg->Install()); // a folder is no package
    app->AddAppQuery(u"setconfig:0");
    EXPECT_EQ(request.sPath, path);
}

TEST_F(ConfigLoadDialogTest, APackageWithoutTheUsersLanguageSwitchesItOnceAndCancelRestores) {
    // Starting from an empty dictionary with one known entry makes it possible to tell the
    // restored dictionary from the package's own, which would give "Client".
    CMapStringToString empty;
    app->SetDictionary(&empty);
    app->MapString(u"Клиент", u"Before");
    {
        Open(WritePackage(u"moscow.xcfg"));
        EXPECT_EQ(app->GetLangID(), 1033u);
        dlg.reset(); // cancelled: the dictionary of before comes back
    }
    EXPECT_EQ(CString(app->TranslateString(u"Клиент", nullptr, FALSE)), CString(u"Before"));

    // The request outlives the dialogs, so its configuration pointer is cleared before another
    // package is opened with it.
    request.pConfig = nullptr;
    Open(WritePackage(u"ukraine.xcfg", true, false));
    // This package has only 1058 while the user's language is 1033, so opening it moves the
    // application to 1058. That change stays after the dialog is gone.
    EXPECT_EQ(app->GetLangID(), 1058u);
    dlg.reset();
    // The reopened dialog keeps the new language, and its refresh finds the ids equal.
    EXPECT_EQ(CString(app->TranslateString(u"Клиент", nullptr, FALSE)), CString(u"Клієнт"));
    Open(request.sPath);
    EXPECT_EQ(app->GetLangID(), 1058u);
    EXPECT_NE(Info().find("<b>"), std::string::npos);
    EXPECT_TRUE(Enabled(IDOK));
}

// The application's commands around the dialog: interactive loading offers it until a
// configuration verifies or the user cancels.
TEST_F(ConfigLoadDialogTest, InteractiveLoadingInstallsThePackageTheUserPicks) {
    const CString path = WritePackage(u"moscow.xcfg");
    // Without permission to ask, and with nothing stored yet, loading fails and leaves no
    // configuration; the errors are cleared so that they don't mix with those of the interactive
    // attempt.
    EXPECT_FALSE(app->LoadConfig(FALSE));
    EXPECT_EQ(app->GetConfig(), nullptr);
    app->ClearErrors();

    app->SetLangID(1049); // not in the package: the dialog opens again in English
    int nOpenings = 0;
    // Plays the user in one opening: it enters the path and presses OK. The counter shows how
    // often the dialog came up.
    auto PickAndOk = [&](ModalContext& ctx) -> INT_PTR {
        ++nOpenings;
        ::SetDlgItemText(ctx.hwnd, IDC_CFGLOAD_PATH, path);
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    };
    // One script is queued for each expected opening: the first meets language 1049, which the
    // package lacks, and the second runs after the switch to 1033.
    ScriptModal(kModalDialog, PickAndOk);
    ScriptModal(kModalDialog, PickAndOk);
    ASSERT_TRUE(app->LoadConfig(TRUE)) << app->GetErrorMessage().ToUtf8();
    EXPECT_EQ(nOpenings, 2);
    EXPECT_EQ(app->GetLangID(), 1033u);
    ASSERT_NE(app->GetConfig(), nullptr);
    EXPECT_EQ(CString(app->TranslateString(u"Клиент", nullptr, FALSE)), CString(u"Client"));
    EXPECT_NE(StoredConfiguration().Find(u"<TESTCFG"), -1);
}

TEST_F(ConfigLoadDialogTest, CancellingTheDialogSaysSoAndKeepsTheConfiguration) {
    app->EmptyConfig();
    // The pointer is kept to check identity: after the cancelled loading the application must hold
    // this very object, not an equal replacement.
    xCfgBase2* pEmpty = app->GetConfig();
    ASSERT_NE(pEmpty, nullptr);
    CString shown;
    ScriptModal(kModalDialog, [](ModalContext& ctx) -> INT_PTR {
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        shown = ctx.text;
        return IDOK;
    });
    EXPECT_FALSE(app->LoadConfig(TRUE));
    EXPECT_EQ(shown, CString(u"Конфигурация не загружена"));
    EXPECT_EQ(app->GetConfig(), pEmpty);
    // No script left over means that both the dialog and the message box really appeared.
    EXPECT_EQ(PendingModalScripts(), 0);
}

TEST_F(ConfigLoadDialogTest, LoadingFromTheMenuDoesNothingWhenTheUserSaysNo) {
    CString asked;
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        asked = ctx.text;
        return IDNO;
    });
    // The command goes straight to the application, without a menu. The scripted answer is No, so
    // the question about restarting must be the only thing that happens.
    app->OnCmdMsg(5175, 0, nullptr, nullptr);
    EXPECT_NE(asked.Find(u"программа будет перезапущена"), -1) << asked.ToUtf8();
    EXPECT_EQ(PendingModalScripts(), 0);
    EXPECT_EQ(StoredConfiguration(), CString(u"<none>"));
}

} // namespace
