#include "dbcore/backup/CSQLRestoreWizard.h"

#include "dbcore/backup/CSQLRestoreWizardProcessor.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/backup/RestoreTestSupport.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::TempFolderFixture;

class NamedApp : public CPelmarApp {
public:
    CString GetAppString(UINT nIndex) override {
        if (nIndex == 2)
            return u"Tandor2";
        if (nIndex == 5)
            return u"tan";
        return CPelmarApp::GetAppString(nIndex);
    }
};

// A converter that answers as it is told and counts what it was asked.
class FakeConverter : public CWizardPaneProcessor, public CSQLRestoreWizard_Converter {
public:
    FakeConverter(const char* entry, int bAccept, int nResult, std::vector<std::string>& calls)
        : m_entry(entry), m_bAccept(bAccept), m_nResult(nResult), m_calls(calls) {}
    ~FakeConverter() override { m_calls.push_back(m_entry + " deleted"); }
    CString GetFileOpenExtraString() override { return CString::FromUtf8(m_entry); }
    int IsValidFile() override { return m_bAccept; }
    CString GetFileInfo() override { return CString::FromUtf8(m_entry); }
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
        m_restart = CSQLRestoreWizard::SetRestartFunction([this] { ++m_nRestarts; });
    }
    void TearDown() override {
        CSQLRestoreWizard::SetRestartFunction(m_restart);
        platform::test::EndTest();
        TempFolderFixture::TearDown();
    }
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }
    CString GoodBackup(const char* name, const char* app = "Tandor2") {
        CNDXBackup file;
        EXPECT_TRUE(restoretest::WriteBackup(file, Path(CString::FromUtf8(name)),
                                             {{"AppCodeName", app}, {"DBVersion", "0"}, {"Date", "2026-01-02 03:04:05"}},
                                             {{"clients", "CREATE TABLE `clients` (`id` int)", 1, -1, {{"7"}}}}));
        return Path(CString::FromUtf8(name));
    }

    NamedApp app;
    int m_nRestarts = 0;
    CSQLRestoreWizard::RestartFunction m_restart;
    std::vector<std::string> m_calls;
};

TEST_F(RestoreWizardTest, FilterNamesEveryConverterInOrderWithTheProgramsWords) {
    {
        CSQLRestoreWizard wizard;
        wizard.AddConverter(new FakeConverter("Предыдущая версия (tnxbkp.*.bkz)|tnxbkp.*.bkz", 1, 1, m_calls), 0);
        wizard.AddConverter(new CSQLRestoreWizardProcessor, 1);
        CRestoreSelectFileWizard page;
        page.SetParent(&wizard);
        EXPECT_EQ(page.GetFilterString(), u"Файлы резервной копииTandor2 (tan-*.bkz2)|tan-*.bkz2|Предыдущая версия "
                                          u"(tnxbkp.*.bkz)|tnxbkp.*.bkz|Все файлы(*.*)|*||");
    }
    // The wizard owns its converters.
    EXPECT_EQ(m_calls, std::vector<std::string>{"Предыдущая версия (tnxbkp.*.bkz)|tnxbkp.*.bkz deleted"});
}

TEST_F(RestoreWizardTest, TheFirstAcceptingConverterDoesTheWorkAndNoOtherIsTried) {
    CSQLRestoreWizard wizard;
    wizard.AddConverter(new FakeConverter("b", 1, 0, m_calls), 0);
    wizard.AddConverter(new FakeConverter("c", 1, 1, m_calls), 0);
    wizard.AddConverter(new FakeConverter("a", 0, 1, m_calls), 1);
    ASSERT_EQ(wizard.OnBeforeProcessStart(), 1);
    EXPECT_EQ(wizard.GetProcessor(), dynamic_cast<CWizardPaneProcessor*>(wizard.GetConverter(1)));
    EXPECT_EQ(wizard.GetProcessor()->Process(), 0);
    EXPECT_EQ(m_calls, std::vector<std::string>{"b processed"});

    CSQLRestoreWizard none;
    none.AddConverter(new FakeConverter("x", 0, 1, m_calls), 0);
    EXPECT_EQ(none.OnBeforeProcessStart(), 0);
    EXPECT_EQ(none.GetProcessor(), nullptr);
}

class PickyProcessor : public CSQLRestoreWizardProcessor {
public:
    int OnCheckHeaders(CStringVars& header) override { return header.GetVar(u"AppCodeName", u"") == u"Tandor2"; }
};

TEST_F(RestoreWizardTest, TheSecondHeaderCheckCanRejectAReadableFile) {
    const CString own = GoodBackup("own.bkz2"), other = GoodBackup("other.bkz2", "Другая");
    CSQLRestoreWizard wizard;
    auto* pProcessor = new PickyProcessor;
    wizard.AddConverter(pProcessor, 1);
    wizard.SetVar(u"filename", own);
    EXPECT_TRUE(pProcessor->IsValidFile());
    wizard.SetVar(u"filename", other);
    EXPECT_FALSE(pProcessor->IsValidFile());
    wizard.SetVar(u"filename", Path(u"missing.bkz2"));
    EXPECT_FALSE(pProcessor->IsValidFile());
    EXPECT_FALSE(app.HasErrors());
}

// The wizard run by a user who types a name with markup, then picks a backup, then cancels.
TEST_F(RestoreWizardTest, PagesShowTheWarningAndTheFileAsTextAndCancelDoesNotRestart) {
    const CString path = GoodBackup("b.bkz2");
    CString startText, typed, picked, shown;
    int bTypedValid = -1, bPickedValid = -1;
    {
        CSQLRestoreWizard wizard;
        platform::test::ScriptModal(platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            platform::test::RunUntilIdle();
            EXPECT_NE(dynamic_cast<CRestoreStartPage*>(wizard.GetCurrentPage()), nullptr);
            wizard.GetCurrentPage()->GetDlgItemText(IDC_RESTORE_TEXT, startText);
            EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                ctx.hwnd, (statictest::PictureFolder() / "CRestoreStartPage.png").string().c_str()));
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            platform::test::RunUntilIdle();
            auto* pFile = dynamic_cast<CRestoreSelectFileWizard*>(wizard.GetCurrentPage());
            EXPECT_NE(pFile, nullptr);
            if (pFile != nullptr) {
                pFile->GetPathEdit().SetWindowText(u"<a href='command:1'>x.bkz2");
                pFile->OnModify(1, 1);
                bTypedValid = pFile->IsValid(pFile);
                typed = pFile->OnGetSummary(pFile);
                // Typing reaches the page as a change of its controls.
                pFile->GetPathEdit().SetWindowText(path);
                platform::test::RunUntilIdle();
                pFile->GetDlgItemText(IDC_RESTORE_SUMMARY, shown);
                bPickedValid = pFile->IsValid(pFile);
                picked = pFile->OnGetSummary(pFile);
                EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                    ctx.hwnd, (statictest::PictureFolder() / "CRestoreSelectFileWizard.png").string().c_str()));
            }
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
        wizard.DoModal();
        EXPECT_FALSE(wizard.IsNeedRestart());
    }
    EXPECT_NE(startText.Find(u"утеряна"), -1) << startText.ToUtf8();
    EXPECT_EQ(bTypedValid, 0);
    EXPECT_NE(typed.Find(u"&lt;a href='command:1'&gt;x.bkz2"), -1) << typed.ToUtf8();
    EXPECT_EQ(typed.Find(u"<a href"), -1) << typed.ToUtf8();
    EXPECT_NE(typed.Find(u"Файл не поддерживается"), -1) << typed.ToUtf8();
    EXPECT_EQ(bPickedValid, 1);
    EXPECT_NE(picked.Find(u"Дата создания: <b>2026-01-02 03:04:05</b>"), -1) << picked.ToUtf8();
    EXPECT_EQ(shown, picked);
    EXPECT_EQ(m_nRestarts, 0);
}

// A main frame with one document window that does not close.
class StubbornFrame : public CMDIFrameWnd {
public:
    CFrameWnd* GetActiveFrame() override { return m_bChild ? &m_child : this; }
    bool m_bChild = true;
    CFrameWnd m_child;
};

TEST_F(RestoreWizardTest, TheWarningPageAsksOnceToCloseTheWindowsAndStaysInvalidWhileOneIsOpen) {
    StubbornFrame frame;
    app.m_pMainWnd = &frame;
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
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    app.m_pMainWnd = nullptr;
}

} // namespace
