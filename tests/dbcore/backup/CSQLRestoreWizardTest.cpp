/*
 * Exercises the restore wizard from two sides: directly, by calling its converters and pages, and
 * as a running dialog that scripted handlers operate. The fixture gives each test a temporary
 * folder, an application object with fixed names, and a counter in place of the real restart.
 * Tests write small backups into that folder, hand their paths to the wizard, and check which
 * converter takes them and what text the pages show. A dialog script has to be registered before
 * DoModal, because it runs inside that call; it copies what it sees into locals that are checked
 * after the wizard is gone.
 */
#include "dbcore/backup/CSQLRestoreWizard.h"

#include "dbcore/backup/BackupSettings.h"
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/win/dialogs/FileDialogs.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/backup/RestoreTestSupport.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ControlLayout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::TempFolderFixture;

// Fixes the two application strings that end up in captions and file masks, so expected texts can
// be written out literally: string 5 turns the backup mask into tan-*.bkz2. Other indexes keep the
// base class's answer.
class NamedApp : public CPelmarApp {
public:
    CString GetAppString(UINT nIndex) override {
        if (nIndex == 2)
            return u"Tandor2";
        if (nIndex == 5)
            return u"tan";
        return CPelmarApp::GetAppString(nIndex);
    }
    // The stored backup settings, when a test gives them.
    CString GetProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault = nullptr) override {
        // Takes over only the one settings entry, and only once a test has filled the member;
        // other lookups go to the base. The section name is asked of BackupSettings itself, so it
        // matches whatever section that class reports.
        if (!m_backupSettings.IsEmpty() && CString(pszEntry) == u"xmlSettings" &&
            CString(pszSection) == BackupSettings().GetSection())
            return m_backupSettings;
        return CPelmarApp::GetProfileString(pszSection, pszEntry, pszDefault);
    }
    CString m_backupSettings;
};

// A converter that answers as it is told and counts what it was asked.
class FakeConverter : public CWizardPaneProcessor, public CSQLRestoreWizard_Converter {
public:
    // The log is held by reference and written to even from the destructor, so it must outlive the
    // wizard that owns this converter. The fixture's m_calls does, since the wizards are locals of
    // the test bodies.
    FakeConverter(const char* entry, int bAccept, int nResult, std::vector<std::string>& calls)
        : m_entry(entry), m_bAccept(bAccept), m_nResult(nResult), m_calls(calls) {}
    ~FakeConverter() override { m_calls.push_back(m_entry + " deleted"); }
    CString GetFileOpenExtraString() override { return CString::FromUtf8(m_entry); }
    int IsValidFile() override { return m_bAccept; }
    CString GetFileInfo() override { return CString::FromUtf8(m_entry); }
    // The converter is its own processor, which lets a test check the wizard's chosen processor by
    // casting the converter pointer and comparing.
    CWizardPaneProcessor* GetWizardProcessor() override { return this; }
    int Process() override {
        m_calls.push_back(m_entry + " processed");
        return m_nResult;
    }

private:
    std::string m_entry;
    int m_bAccept;
    int m_nResult;
    std::vector<std::string>& m_calls;
};

class RestoreWizardTest : public TempFolderFixture<> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        platform::test::BeginTest(&Fail);
        // The restart function is static state of the wizard class, so the previous one is kept
        // and put back in TearDown; otherwise a later test would call a lambda that refers to a
        // destroyed fixture.
        m_restart = CSQLRestoreWizard::SetRestartFunction([this] { ++m_nRestarts; });
    }
    // Undoes SetUp in reverse order, with the base fixture last.
    void TearDown() override {
        CSQLRestoreWizard::SetRestartFunction(m_restart);
        platform::test::EndTest();
        TempFolderFixture::TearDown();
    }
    // Static so that its plain address can be passed to BeginTest. It records a failure without
    // stopping the test.
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }
    // Writes a backup with three headers and one table, clients, holding a single row, and returns
    // its path in the program's form. The app argument changes only the AppCodeName header. A
    // failed write is reported, but the path is still returned and the test goes on.
    CString GoodBackup(const char* name, const char* app = "Tandor2") {
        CNDXBackup file;
        EXPECT_TRUE(restoretest::WriteBackup(
            file, Path(CString::FromUtf8(name)),
            {{"AppCodeName", app}, {"DBVersion", "0"}, {"Date", "2026-01-02 03:04:05"}},
            {{"clients", "CREATE TABLE `clients` (`id` int)", 1, -1, {{"7"}}}}));
        return Path(CString::FromUtf8(name));
    }

    NamedApp app;
    int m_nRestarts = 0;
    CSQLRestoreWizard::RestartFunction m_restart;
    std::vector<std::string> m_calls;
};

// The second argument of AddConverter outranks the order of the calls: the fake is added first
// with 0, yet the entry of the processor added with 1 comes first in the filter. Each entry is a
// caption and a mask split by a bar, and the entry for all files closes the list.
TEST_F(RestoreWizardTest, FilterNamesEveryConverterInOrderWithTheProgramsWords) {
    {
        // The inner scope destroys the wizard before the log is compared.
        CSQLRestoreWizard wizard;
        wizard.AddConverter(new FakeConverter("Предыдущая версия (tnxbkp.*.bkz)|tnxbkp.*.bkz", 1, 1, m_calls),
                            0);
        wizard.AddConverter(new CSQLRestoreWizardProcessor, 1);
        CRestoreSelectFileWizard page;
        page.SetParent(&wizard);
        EXPECT_EQ(page.GetFilterString(),
                  u"Файлы резервной копииTandor2 (tan-*.bkz2)|tan-*.bkz2|Предыдущая версия "
                  u"(tnxbkp.*.bkz)|tnxbkp.*.bkz|Все файлы(*.*)|*||");
    }
    // The wizard owns its converters.
    EXPECT_EQ(m_calls, std::vector<std::string>{"Предыдущая версия (tnxbkp.*.bkz)|tnxbkp.*.bkz deleted"});
}

// Adding b and c with 0 and then a with 1 gives the order a, b, c. Converter a refuses, b accepts
// and is taken, and c is left alone although it would accept too. That is why the expected
// processor is converter 1.
TEST_F(RestoreWizardTest, TheFirstAcceptingConverterDoesTheWorkAndNoOtherIsTried) {
    CSQLRestoreWizard wizard;
    wizard.AddConverter(new FakeConverter("b", 1, 0, m_calls), 0);
    wizard.AddConverter(new FakeConverter("c", 1, 1, m_calls), 0);
    wizard.AddConverter(new FakeConverter("a", 0, 1, m_calls), 1);
    ASSERT_EQ(wizard.OnBeforeProcessStart(), 1);
    EXPECT_EQ(wizard.GetProcessor(), dynamic_cast<CWizardPaneProcessor*>(wizard.GetConverter(1)));
    // The 0 is b's own result, so a failing run is handed back and does not make the wizard turn
    // to c.
    EXPECT_EQ(wizard.GetProcessor()->Process(), 0);
    // The wizard is still alive here, so the log holds no deletion entries yet.
    EXPECT_EQ(m_calls, std::vector<std::string>{"b processed"});

    // With no converter that accepts, the start is refused and the processor stays null.
    CSQLRestoreWizard none;
    none.AddConverter(new FakeConverter("x", 0, 1, m_calls), 0);
    EXPECT_EQ(none.OnBeforeProcessStart(), 0);
    EXPECT_EQ(none.GetProcessor(), nullptr);
}

// Adds a header condition to the real processor: only a backup whose AppCodeName equals the
// fixture's program name passes.
class PickyProcessor : public CSQLRestoreWizardProcessor {
public:
    int OnCheckHeaders(CStringVars& header) override {
        return header.GetVar(u"AppCodeName", u"") == u"Tandor2";
    }
};

// The two backups differ only in file name and AppCodeName, so the refusal of the second comes
// from the overridden header check and not from damaged content.
TEST_F(RestoreWizardTest, TheSecondHeaderCheckCanRejectAReadableFile) {
    const CString own = GoodBackup("own.bkz2"), other = GoodBackup("other.bkz2", "Другая");
    CSQLRestoreWizard wizard;
    // The wizard takes ownership in AddConverter; this pointer is only for calling the processor
    // and must not be deleted.
    auto* pProcessor = new PickyProcessor;
    wizard.AddConverter(pProcessor, 1);
    // The processor finds its file through the wizard's filename variable. One processor is asked
    // three times, so its answer has to follow the current value and not an earlier check.
    wizard.SetVar(u"filename", own);
    EXPECT_TRUE(pProcessor->IsValidFile());
    wizard.SetVar(u"filename", other);
    EXPECT_FALSE(pProcessor->IsValidFile());
    wizard.SetVar(u"filename", Path(u"missing.bkz2"));
    EXPECT_FALSE(pProcessor->IsValidFile());
    // Refusing a file, even a missing one, must leave no error recorded in the application.
    EXPECT_FALSE(app.HasErrors());
}

// The wizard run by a user who types a name with markup, then picks a backup, then cancels.
TEST_F(RestoreWizardTest, PagesShowTheWarningAndTheFileAsTextAndCancelDoesNotRestart) {
    const CString path = GoodBackup("b.bkz2");
    CString startText, typed, picked, shown;
    // Starting at -1 tells a script that never reached the file page apart from a page that
    // answered 0 or 1.
    int bTypedValid = -1, bPickedValid = -1;
    {
        CSQLRestoreWizard wizard;
        platform::test::ScriptModal(
            platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
                platform::test::RunUntilIdle();
                EXPECT_NE(dynamic_cast<CRestoreStartPage*>(wizard.GetCurrentPage()), nullptr);
                wizard.GetCurrentPage()->GetDlgItemText(IDC_RESTORE_TEXT, startText);
                ExpectDrawnWindowSound(ctx.hwnd);
                EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                    ctx.hwnd, (statictest::PictureFolder() / "CRestoreStartPage.png").string().c_str()));
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                platform::test::RunUntilIdle();
                auto* pFile = dynamic_cast<CRestoreSelectFileWizard*>(wizard.GetCurrentPage());
                EXPECT_NE(pFile, nullptr);
                // A wrong page is reported but does not end the script, so the cancel below is
                // still sent and DoModal can return.
                if (pFile != nullptr) {
                    pFile->GetPathEdit().SetWindowText(u"<a href='command:1'>x.bkz2");
                    // Calling the change handler directly updates the page at once, without
                    // running the message loop; the second path below takes the ordinary route
                    // through the loop.
                    pFile->OnModify(1, 1);
                    bTypedValid = pFile->IsValid(pFile);
                    typed = pFile->OnGetSummary(pFile);
                    // Typing reaches the page as a change of its controls.
                    pFile->GetPathEdit().SetWindowText(path);
                    platform::test::RunUntilIdle();
                    pFile->GetDlgItemText(IDC_RESTORE_SUMMARY, shown);
                    bPickedValid = pFile->IsValid(pFile);
                    picked = pFile->OnGetSummary(pFile);
                    ExpectDrawnWindowSound(ctx.hwnd);
                    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                        ctx.hwnd,
                        (statictest::PictureFolder() / "CRestoreSelectFileWizard.png").string().c_str()));
                }
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
                return 0;
            });
        wizard.DoModal();
        EXPECT_FALSE(wizard.IsNeedRestart());
    }
    EXPECT_NE(startText.Find(u"утеряна"), -1) << startText.ToUtf8();
    EXPECT_EQ(bTypedValid, 0);
    // The summary is itself markup, as the bold date shows, so a typed name must arrive escaped.
    // Left raw, the typed text would become a working command link.
    EXPECT_NE(typed.Find(u"&lt;a href='command:1'&gt;x.bkz2"), -1) << typed.ToUtf8();
    EXPECT_EQ(typed.Find(u"<a href"), -1) << typed.ToUtf8();
    EXPECT_NE(typed.Find(u"Файл не поддерживается"), -1) << typed.ToUtf8();
    EXPECT_EQ(bPickedValid, 1);
    EXPECT_NE(picked.Find(u"Дата создания: <b>2026-01-02 03:04:05</b>"), -1) << picked.ToUtf8();
    EXPECT_EQ(shown, picked);
    // Checked after the wizard's scope has closed, so a restart triggered by its destruction would
    // be counted as well.
    EXPECT_EQ(m_nRestarts, 0);
}

// However the file reached the page, the user reads it as the desktop names it, on the file page
// and in the summary before the run, never in the program's drive form.
TEST_F(RestoreWizardTest, TheChosenFileIsShownNativelyOnTheFilePageAndInTheSummary) {
    // m_native is the temporary folder as the desktop names it, while Path() gives the program's
    // form. The test needs both spellings of the same file to tell them apart on screen.
    std::filesystem::create_directories(m_native + "/copies");
    const CString path = GoodBackup("copies\\tan-20260102-030405.bkz2");
    const std::string native = m_native + "/copies/tan-20260102-030405.bkz2";
    BackupSettings settings;
    settings.set_BackupFolder(Path(u"copies"));
    // The settings travel as XML through NamedApp, which is how the page learns the folder that
    // link 0 is taken from.
    app.m_backupSettings = settings.GetXML();
    enum class How { Typed, Picked, Linked };
    for (How how : {How::Typed, How::Picked, How::Linked}) {
        SCOPED_TRACE(int(how));
        CString text, summary, lastPage;
        int bValid = -1;
        {
            CSQLRestoreWizard wizard;
            platform::test::ScriptModal(
                platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
                    platform::test::RunUntilIdle();
                    ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                    platform::test::RunUntilIdle();
                    if (auto* pFile = dynamic_cast<CRestoreSelectFileWizard*>(wizard.GetCurrentPage())) {
                        if (how == How::Typed) {
                            pFile->GetPathEdit().SetWindowText(path);
                        } else if (how == How::Picked) {
                            // The file dialog answers in the program's form.
                            platform::test::ScriptModal(
                                platform::test::kModalFilePicker,
                                [&](platform::test::ModalContext& picker) -> INT_PTR {
                                    static_cast<platform::PickerRequest*>(picker.details)->chosen = {
                                        path.Str()};
                                    return IDOK;
                                });
                            pFile->GetPathEdit().ButtonClicked();
                        } else {
                            EXPECT_TRUE(pFile->ProcessUrl(u"restorefile:0"));
                        }
                        platform::test::RunUntilIdle();
                        pFile->GetPathEdit().GetWindowText(text);
                        pFile->GetDlgItemText(IDC_RESTORE_SUMMARY, summary);
                        bValid = pFile->IsValid(pFile);
                        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                        platform::test::RunUntilIdle();
                        // The second IDOK should lead to the page before the run. If it does not,
                        // lastPage stays empty and the search for the file name below fails.
                        if (auto* pLast = dynamic_cast<CWizardPanePreStart*>(wizard.GetCurrentPage()))
                            pLast->GetSummaryCtrl().GetWindowText(lastPage);
                    }
                    ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
                    return 0;
                });
            wizard.DoModal();
        }
        EXPECT_EQ(bValid, 1);
        // Typed text is not compared here; for the picked and linked file, the edit control itself
        // must hold the desktop form.
        if (how != How::Typed) {
            EXPECT_EQ(text.ToUtf8(), native);
        }
        for (const CString& shown : {summary, lastPage}) {
            EXPECT_NE(shown.ToUtf8().find("<b>" + native + "</b>"), std::string::npos) << shown.ToUtf8();
            EXPECT_EQ(shown.Find(path), -1) << shown.ToUtf8();
        }
    }
    EXPECT_EQ(m_nRestarts, 0);
}

// The file page offers the newest readable backups of the backup folder; a link fills the path.
TEST_F(RestoreWizardTest, FilePageOffersTheNewestBackupsOfTheBackupFolderAsLinks) {
    std::filesystem::create_directories(m_native + "/copies");
    // Expected are the copies of 5, 4 and 2 January, newest first. The .sql file, the one with
    // another prefix and the one without a full time stamp are left out, and 1 January falls off
    // the end of a list of three. All files get the same content and the same header date, so
    // their names make the difference.
    const char* files[] = {"tan-20250101-090000.bkz2", "tan-20250102-090000.xml",
                           "tan-20250103-090000.sql",  "tan-20250104-090000.bkz2",
                           "tan-20250105-090000.xml",  "other-20250106-090000.bkz2",
                           "tan-20250107-notes.bkz2"};
    for (const char* name : files)
        GoodBackup((std::string("copies\\") + name).c_str());
    BackupSettings settings;
    settings.set_BackupFolder(Path(u"copies"));
    app.m_backupSettings = settings.GetXML();
    CString info, chosen, summary;
    int bValid = -1;
    // Starts as TRUE so that the check for refusal also fails if the script never gets to the
    // page.
    BOOL bForeign = TRUE;
    {
        CSQLRestoreWizard wizard;
        platform::test::ScriptModal(
            platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
                platform::test::RunUntilIdle();
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                platform::test::RunUntilIdle();
                if (auto* pFile = dynamic_cast<CRestoreSelectFileWizard*>(wizard.GetCurrentPage())) {
                    pFile->GetInfoCtrl().GetWindowText(info);
                    ExpectDrawnWindowSound(ctx.hwnd);
                    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                        ctx.hwnd,
                        (statictest::PictureFolder() / "CRestoreSelectFileWizardList.png").string().c_str()));
                    // The offered links are numbered 0 to 2, so 3 is just past the end; the other
                    // address is not a file link at all. Both must be refused, leaving the path
                    // alone.
                    bForeign = pFile->ProcessUrl(u"restorefile:3") || pFile->ProcessUrl(u"command:1");
                    EXPECT_TRUE(pFile->ProcessUrl(u"restorefile:1"));
                    chosen = pFile->GetPathEdit().GetPath();
                    bValid = pFile->IsValid(pFile);
                    pFile->GetDlgItemText(IDC_RESTORE_SUMMARY, summary);
                }
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
                return 0;
            });
        wizard.DoModal();
    }
    EXPECT_NE(info.Find(u"выберите из списка:\n<a href='restorefile:0'>tan-20250105-090000.xml</a>\n"
                        u"<a href='restorefile:1'>tan-20250104-090000.bkz2</a>\n"
                        u"<a href='restorefile:2'>tan-20250102-090000.xml</a>"),
              -1)
        << info.ToUtf8();
    EXPECT_EQ(info.Find(u"restorefile:3"), -1) << info.ToUtf8();
    EXPECT_FALSE(bForeign);
    // The chosen copy is shown as the desktop names files, never in the program's drive form.
    EXPECT_EQ(chosen.ToUtf8(), m_native + "/copies/tan-20250104-090000.bkz2");
    EXPECT_EQ(bValid, 1);
    EXPECT_NE(summary.Find(u"tan-20250104-090000.bkz2"), -1) << summary.ToUtf8();

    // An empty folder says so instead of an empty list.
    settings.set_BackupFolder(Path(u"none"));
    app.m_backupSettings = settings.GetXML();
    // The settings now name a folder this test never creates. The list is asked of a page that has
    // a parent wizard but was never shown.
    CSQLRestoreWizard wizard;
    CRestoreSelectFileWizard page;
    page.SetParent(&wizard);
    EXPECT_TRUE(page.GetOfferedFiles().empty());
}

// A file no converter accepts is described by the converter whose files are named like it, so the
// user learns why it was refused (a damaged file, a missing reading module).
TEST_F(RestoreWizardTest, ARefusedFileIsDescribedByTheConverterItIsNamedFor) {
    CSQLRestoreWizard wizard;
    // The mask keeps its placeholder, and tan-1.bkz2 is expected to match it, so the page must put
    // in the program's own word before comparing. Both converters refuse every file, leaving the
    // name as the only clue.
    wizard.AddConverter(new FakeConverter("Резервные копии (%APPEXT%-*.bkz2)|%APPEXT%-*.bkz2", 0, 0, m_calls),
                        1);
    wizard.AddConverter(
        new FakeConverter("Предыдущая версия (tnxbkp.*.bkz)|tnxbkp.*.bkz;*.old", 0, 0, m_calls), 0);
    CRestoreSelectFileWizard page;
    page.SetParent(&wizard);
    for (const char* name : {"tan-1.bkz2", "TNXBKP.a.BKZ", "x.old", "tnxbkp.a.bkz2", "other.txt"})
        Write(name, "not a backup");
    // Case is ignored (TNXBKP.a.BKZ), each mask of a list split by semicolons counts (x.old), and
    // the whole name must fit (.bkz2 does not pass for .bkz). The last name fits a mask, but no
    // such file was written, so no converter is given.
    const struct {
        const char* file;
        int nConverter; // -1: none
    } cases[] = {
        {"tan-1.bkz2", 0},     {"TNXBKP.a.BKZ", 1}, {"x.old", 1},
        {"tnxbkp.a.bkz2", -1}, {"other.txt", -1},   {"tnxbkp.missing.bkz", -1},
    };
    for (const auto& c : cases) {
        CSQLRestoreWizard_Converter* pExpected =
            c.nConverter >= 0 ? wizard.GetConverter(c.nConverter) : nullptr;
        EXPECT_EQ(page.ConverterNamedFor(Path(CString::FromUtf8(c.file))), pExpected) << c.file;
        // Typed as the desktop names it.
        EXPECT_EQ(page.ConverterNamedFor(CString::FromUtf8(m_native + "/" + c.file)), pExpected) << c.file;
    }
}

// A main frame with one document window that does not close.
class StubbornFrame : public CMDIFrameWnd {
public:
    // Returning the frame itself stands for no open document window. Nothing but the test changes
    // m_bChild, so the child counts as open whatever the page does to close it.
    CFrameWnd* GetActiveFrame() override { return m_bChild ? &m_child : this; }
    bool m_bChild = true;
    CFrameWnd m_child;
};

TEST_F(RestoreWizardTest, TheWarningPageAsksOnceToCloseTheWindowsAndStaysInvalidWhileOneIsOpen) {
    StubbornFrame frame;
    app.m_pMainWnd = &frame;
    // Each answer gets a fresh page, since having asked is remembered per page. The second IsValid
    // must not ask again, and even after IDYES the page stays invalid because the child is still
    // there.
    for (int nAnswer : {IDNO, IDYES}) {
        CRestoreStartPage page;
        int nAsked = 0;
        platform::test::ScriptModal(platform::test::kModalMessageBox, [&](platform::test::ModalContext& ctx) {
            ++nAsked;
            EXPECT_NE(CString(ctx.text).Find(u"закрыть все окна"), -1);
            return INT_PTR(nAnswer);
        });
        EXPECT_FALSE(page.IsValid(nullptr)) << nAnswer;
        EXPECT_FALSE(page.IsValid(nullptr)) << nAnswer;
        EXPECT_EQ(nAsked, 1) << nAnswer;
    }
    // Nothing open: valid at once, nothing asked.
    frame.m_bChild = false;
    CRestoreStartPage page;
    EXPECT_TRUE(page.IsValid(nullptr));
    // No script may be left waiting: both message boxes used theirs, and the valid page opened
    // none.
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    // The frame is a local while the application belongs to the fixture and outlives it, so the
    // pointer is cleared before the frame goes away.
    app.m_pMainWnd = nullptr;
}

} // namespace
