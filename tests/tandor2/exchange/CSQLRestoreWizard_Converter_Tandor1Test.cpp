// The previous-version converter's seam to its loader module: the module is taken only from the
// program's own folder and only at the program's interface version; without it the files are
// refused with the loading error in their description; the reader follows the file named last; the
// module's statements run through the converter's query, which counts them.

#include "tandor2/exchange/CSQLRestoreWizard_Converter_Tandor1.h"

#include "dbcore/backup/CSQLRestoreWizard.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/TestDriver.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/mysql/TestConnection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testsupport::TempFolderFixture;

// The program's folder is the test's own.
class ProgramFolder : public CFolderMacroSource {
public:
    CString module;
    CString GetModuleFileName() override { return module; }
};

class ConverterTandor1Test : public TempFolderFixture<TestConnection> {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TempFolderFixture::SetUp();
        if (!IsOpen())
            GTEST_SKIP();
        CxSQL::SetAppConnection(&SQL());
        std::filesystem::create_directory(m_native + "/program");
        m_program.module = m_dir + u"\\program\\tandor2";
        m_previous = pelmar_detail::SetFolderMacroSource(&m_program);
        m_pConverter = new CSQLRestoreWizard_Converter_Tandor1;
        m_wizard.AddConverter(m_pConverter, 0);
    }
    void TearDown() override {
        if (IsOpen()) {
            pelmar_detail::SetFolderMacroSource(m_previous);
            CxSQL::SetAppConnection(nullptr);
        }
        TempFolderFixture::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    void InstallModule(const char* library) {
        std::filesystem::copy_file(testsupport::ProgramDir() + "/" + library, m_native + "/program/Kestrane.so",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void Choose(const char* name, const std::string& content) {
        Write(name, content);
        m_wizard.SetVar(u"filename", Path(CString::FromUtf8(name)));
    }

    CPelmarApp app;
    ProgramFolder m_program;
    CFolderMacroSource* m_previous = nullptr;
    CSQLRestoreWizard m_wizard;
    CSQLRestoreWizard_Converter_Tandor1* m_pConverter = nullptr; // the wizard's
};

TEST_F(ConverterTandor1Test, TheModuleIsLookedForInTheProgramsFolderOnly) {
    EXPECT_EQ(m_pConverter->ModulePath(), m_native + "/program/Kestrane.so");
    // A module elsewhere (the working folder here) is never taken.
    std::filesystem::copy_file(testsupport::ProgramDir() + "/libkestrane_standin.so", m_native + "/Kestrane.so");
    Choose("tnxbkp.a.bkz", "tandor1-standin\ninfo first\n");
    EXPECT_EQ(m_pConverter->IsValidFile(), 0);
    EXPECT_EQ(m_pConverter->IsModuleLoaded(), 0);
    const CString info = m_pConverter->GetFileInfo();
    EXPECT_NE(info.Find(u"Ошибка загрузки библиотеки обработки"), -1) << info.ToUtf8();
    EXPECT_NE(info.Find(u"Архив Tandor"), -1) << info.ToUtf8();
    EXPECT_EQ(m_pConverter->GetFileOpenExtraString(),
              CString(u"Предыдущие версии данных Tandor1 (tnxbkp.*.bkz)|tnxbkp.*.bkz"));
}

TEST_F(ConverterTandor1Test, AModuleOfAnotherInterfaceVersionIsNotUsed) {
    InstallModule("libkestrane_otherversion.so");
    Choose("tnxbkp.a.bkz", "tandor1-standin\ninfo first\n");
    EXPECT_EQ(m_pConverter->IsValidFile(), 0);
    EXPECT_EQ(m_pConverter->IsModuleLoaded(), 0);
    EXPECT_NE(m_pConverter->GetFileInfo().Find(u"Ошибка загрузки библиотеки обработки"), -1);
}

TEST_F(ConverterTandor1Test, TheReaderFollowsTheFileNamedLast) {
    InstallModule("libkestrane_standin.so");
    Choose("tnxbkp.a.bkz", "tandor1-standin\ninfo first <b>file</b>\n");
    EXPECT_EQ(m_pConverter->IsValidFile(), 1);
    EXPECT_EQ(m_pConverter->IsModuleLoaded(), 1);
    CString info = m_pConverter->GetFileInfo();
    // The module's text is escaped in the description.
    EXPECT_NE(info.Find(u"first &lt;b&gt;file&lt;/b&gt;"), -1) << info.ToUtf8();
    Choose("tnxbkp.b.bkz", "tandor1-standin\ninfo second\n");
    info = m_pConverter->GetFileInfo();
    EXPECT_NE(info.Find(u"second"), -1) << info.ToUtf8();
    EXPECT_EQ(info.Find(u"first"), -1) << info.ToUtf8();
    Choose("tnxbkp.c.bkz", "something else\n");
    EXPECT_EQ(m_pConverter->IsValidFile(), 0);
}

TEST_F(ConverterTandor1Test, TheModulesStatementsAreCountedWhenTheySucceed) {
    EXPECT_EQ(m_pConverter->RunQuery(u"CREATE TABLE mekt3_orginfo (ROWID INT, cValue TEXT)"), 1);
    EXPECT_EQ(m_pConverter->RunQuery(u"INSERT INTO mekt3_orginfo VALUES (2, 'a')"), 1);
    EXPECT_EQ(m_pConverter->RunQuery(u"INSERT INTO mekt3_missing VALUES (2, 'secret')"), 0);
    EXPECT_EQ(m_pConverter->GetQueryCount(), 2);
    EXPECT_EQ(Run(u"SELECT ROWID, cValue FROM mekt3_orginfo"), (std::vector<Row>{{"2", "a"}}));
}

} // namespace
