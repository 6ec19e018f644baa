// The previous-version converter's seam to its loader module: the module is taken only from the
// program's own folder and only at the program's interface version; without it the files are
// refused with the loading error in their description; the reader follows the file named last; the
// module's statements run through the converter's query, which counts them.

#include "tandor2/exchange/CSQLRestoreWizard_Converter_Tandor1.h"

#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/resources/WizardDialogs.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/win/test/TestDriver.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/mysql/KillingWorker.h"
#include "tests/support/mysql/TestConnection.h"
#include "dbcore/connect/SQLConnect.h"

#include <gtest/gtest.h>

#include "platform/base/fs/PathMap.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <fstream>
#include <memory>
#include <string>

namespace {

using testsupport::TempFolderFixture;

// The program's folder is the test's own; the rest as the fixture has it.
class ProgramFolder : public CFolderMacroSource {
public:
    // The path reported as the running program's. SetUp points it into the test's temporary
    // folder, so the converter looks for its module there and not beside the real test binary.
    CString module;
    // The source that was installed before this one. It is null until SetUp has swapped the
    // sources, and while it is null the two methods that forward to it return an empty string.
    CFolderMacroSource* pRest = nullptr;
    CString GetModuleFileName() override { return module; }
    CString GetShellFolder(int nFolder) override {
        return pRest != nullptr ? pRest->GetShellFolder(nFolder) : CString();
    }
    CString GetAppString(UINT nIndex) override {
        return pRest != nullptr ? pRest->GetAppString(nIndex) : CString();
    }
};

// Fixture for a converter inside a real wizard, on a temporary database and folder. It swaps
// process-wide state (the folder source, the application's connection, the window test hooks), so
// what SetUp installs TearDown must take back in the opposite sense, and a derived fixture has to
// call both.
class ConverterTandor1Test : public TempFolderFixture<TestConnection> {
protected:
    // Without a database the test is skipped halfway: the folder source, the connection and the
    // converter are then not set, which is why TearDown asks IsOpen() again before it restores
    // them.
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TempFolderFixture::SetUp();
        if (!IsOpen())
            GTEST_SKIP();
        CxSQL::SetAppConnection(&SQL());
        std::filesystem::create_directory(m_native + "/program");
        // The last part is the program's name, so the program's folder is "program". The path is
        // in the Windows form with backslashes, while m_native names the same folder in the form
        // std::filesystem takes.
        m_program.module = m_dir + u"\\program\\tandor2";
        m_previous = pelmar_detail::SetFolderMacroSource(&m_program);
        // The previous source is known only once the new one is installed, so the forwarding is
        // joined up here, before the converter is created and can ask for a folder.
        m_program.pRest = m_previous;
        m_pConverter = new CSQLRestoreWizard_Converter_Tandor1;
        // The wizard owns the converter from here on; the test keeps a plain pointer and must not
        // delete it.
        m_pWizard->AddConverter(m_pConverter, 0);
    }
    void TearDown() override {
        // The wizard (and its converter, with the module) goes first; a restart it asks for runs now.
        m_pWizard.reset();
        // In a skipped test m_previous is still null, and putting it back would remove a source
        // that was never replaced.
        if (IsOpen()) {
            pelmar_detail::SetFolderMacroSource(m_previous);
            CxSQL::SetAppConnection(nullptr);
        }
        TempFolderFixture::TearDown();
        platform::test::EndTest();
        // The C runtime's locale belongs to the whole process, so it is reset last for the tests
        // that follow.
        platform::ResetCrtLocale();
    }
    // Static, because BeginTest takes a plain function pointer. A message is added as a non-fatal
    // failure, so the test runs on to its clean-up.
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    void InstallModule(const char* library) {
        std::filesystem::copy_file(testsupport::ProgramDir() + "/" + library,
                                   m_native + "/program/Kestrane.so",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The converter isn't told of the file directly: it finds the name in the wizard's "filename"
    // variable. The file is written first, so the name never points at a file that isn't there
    // yet.
    void Choose(const char* name, const std::string& content) {
        Write(name, content);
        m_pWizard->SetVar(u"filename", Path(CString::FromUtf8(name)));
    }

    // Declared ahead of the wizard, so it is constructed before it and destroyed after it.
    CPelmarApp app;
    ProgramFolder m_program;
    CFolderMacroSource* m_previous = nullptr;
    std::unique_ptr<CSQLRestoreWizard> m_pWizard = std::make_unique<CSQLRestoreWizard>();
    // Dangles as soon as m_pWizard is reset, so nothing in TearDown may use it after that.
    CSQLRestoreWizard_Converter_Tandor1* m_pConverter = nullptr; // the wizard's
};

TEST_F(ConverterTandor1Test, TheModuleIsLookedForInTheProgramsFolderOnly) {
    EXPECT_EQ(m_pConverter->ModulePath(), m_native + "/program/Kestrane.so");
    // A module elsewhere (the working folder here) is never taken.
    std::filesystem::copy_file(testsupport::ProgramDir() + "/libkestrane_standin.so",
                               m_native + "/Kestrane.so");
    Choose("tnxbkp.a.bkz", "tandor1-standin\ninfo first\n");
    EXPECT_EQ(m_pConverter->IsValidFile(), 0);
    EXPECT_EQ(m_pConverter->IsModuleLoaded(), 0);
    // A refused file still gets a description: the kind of archive is named and the loading error
    // stands beside it.
    const CString info = m_pConverter->GetFileInfo();
    EXPECT_NE(info.Find(u"Ошибка загрузки библиотеки обработки"), -1) << info.ToUtf8();
    EXPECT_NE(info.Find(u"Архив Tandor"), -1) << info.ToUtf8();
    // A file dialog's filter pair: the text shown, a bar, then the pattern.
    EXPECT_EQ(m_pConverter->GetFileOpenExtraString(),
              CString(u"Предыдущие версии данных Tandor1 (tnxbkp.*.bkz)|tnxbkp.*.bkz"));
}

// The library has the right name in the right folder, so the path check passes and the interface
// version alone decides. The user sees the same loading error as for a module that is absent.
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
    // No IsValidFile call comes between the new name and GetFileInfo, so the description itself
    // has to notice the change and open the second file; a reader kept from the first would still
    // say "first".
    Choose("tnxbkp.b.bkz", "tandor1-standin\ninfo second\n");
    info = m_pConverter->GetFileInfo();
    EXPECT_NE(info.Find(u"second"), -1) << info.ToUtf8();
    EXPECT_EQ(info.Find(u"first"), -1) << info.ToUtf8();
    // The module stays installed here; this time the content is what gets the file refused.
    Choose("tnxbkp.c.bkz", "something else\n");
    EXPECT_EQ(m_pConverter->IsValidFile(), 0);
}

// RunQuery answers 1 or 0, and a failure leaves the count alone: three statements are sent, the
// third names a missing table, and the count stays 2. The rows are then read through the fixture
// to show that the statements reached this database.
TEST_F(ConverterTandor1Test, TheModulesStatementsAreCountedWhenTheySucceed) {
    EXPECT_EQ(m_pConverter->RunQuery(u"CREATE TABLE mekt3_orginfo (ROWID INT, cValue TEXT)"), 1);
    EXPECT_EQ(m_pConverter->RunQuery(u"INSERT INTO mekt3_orginfo VALUES (2, 'a')"), 1);
    EXPECT_EQ(m_pConverter->RunQuery(u"INSERT INTO mekt3_missing VALUES (2, 'secret')"), 0);
    EXPECT_EQ(m_pConverter->GetQueryCount(), 2);
    EXPECT_EQ(Run(u"SELECT ROWID, cValue FROM mekt3_orginfo"), (std::vector<Row>{{"2", "a"}}));
}

// On the wizard's window: the module's lines in the log, one line each, and the count text while its
// statements run.
TEST_F(ConverterTandor1Test, TheModulesLinesAndStatementsShowInTheWizard) {
    // The converter's page is created on the wizard's window, so the wizard comes first. Both are
    // asserted because the lines below use their controls.
    ASSERT_TRUE(m_pWizard->Create(IDD_WIZARD, nullptr));
    ASSERT_TRUE(m_pConverter->Create(m_pWizard.get()));
    // The second argument picks the mark: 0 none, 1 "(***) ", 2 "(!!!) ", and 3 logs nothing. The
    // line break inside the first text becomes two spaces, so text from the module can't start a
    // log line that looks like a genuine error.
    m_pConverter->Message(u"plain\r\n(!!!) forged", 0);
    m_pConverter->Message(u"marked", 1);
    m_pConverter->Message(u"error", 2);
    m_pConverter->Message(u"nothing", 3);
    EXPECT_EQ(m_pConverter->GetHistory().ToUtf8(), "\r\nplain  (!!!) forged\r\n(***) marked\r\n(!!!) error");
    // Reads the count text from the wizard's own control, since the converter reports its progress
    // there and not on its page.
    auto count = [this] {
        CString text;
        m_pWizard->GetDlgItem(IDC_WIZARD_COUNT)->GetWindowText(text);
        return text.ToUtf8();
    };
    std::vector<std::string> seen;
    for (int i = 1; i <= 52; ++i) {
        ASSERT_EQ(m_pConverter->RunQuery(u"SELECT 1"), 1);
        // The samples sit around the points where the dots change. Statements 1, 2 and 17 show two
        // dots, 18 shows three, 35 four and 52 one: the changes are 17 statements apart (18, 35,
        // 52), and after four dots the text starts again at one.
        if (i == 1 || i == 2 || i == 17 || i == 18 || i == 35 || i == 52)
            seen.push_back(count());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Выполнение..", "Выполнение..", "Выполнение..", "Выполнение...",
                                              "Выполнение....", "Выполнение."}));
    // A failing statement is logged cut before its literals.
    EXPECT_EQ(m_pConverter->RunQuery(u"INSERT INTO mekt3_missing VALUES (2, 'secret')"), 0);
    // The table's name and the plain number stay in the log to help find the fault, while the text
    // from the first quote on is left out because it may be client data.
    const std::string history = m_pConverter->GetHistory().ToUtf8();
    EXPECT_NE(history.find("(!!!) Ошибка выполнения запроса:\r\nINSERT INTO mekt3_missing VALUES (2, "),
              std::string::npos)
        << history;
    EXPECT_EQ(history.find("secret"), std::string::npos) << history;
    // The page goes before the window it was created on, and both before TearDown deletes the
    // objects behind them.
    m_pConverter->DestroyWindow();
    m_pWizard->DestroyWindow();
}

// A previous-version backup in the stand-in's form: every table the conversion reads.
std::string Backup(const std::string& extra = "") {
    // A line "table" gives a name and its columns, and the "row" lines after it give tab-separated
    // values, with \N for NULL. Many rows are there for one edge case each, and the conversion
    // test checks them by ROWID, so a changed row needs its expectation changed too. The parameter
    // replaces nParticipation in the one drugusedata row: the default 50 is a code the converter
    // knows and turns into 7.
    return "tandor1-standin\n"
           "info a backup\n"
           "message 0 plain\n"
           "message 1 marked\n"
           "message 2 error\n"
           "message 3 nothing\n"
           "table mekt3_orginfo ROWID INT, cValue TEXT, nRegionID INT\n"
           "row 2\ttwo\t0\nrow 3\tthree\t0\nrow 6\tsix\t0\nrow 8\teight\t0\nrow 9\tnine\t0\nrow 10\tten\t0\n"
           "row 4\tfour\t1\n"
           "table mekt3_traininglist ROWID INT, nTopicID INT, nNumberOfClients INT, nTimeInHours INT, dDate "
           "DATE, "
           "cTrainers TEXT, cComment TEXT, nForType INT, nGroupID INT, bIsFolder INT, cName VARCHAR(50)\n"
           "row 1\t7\t10\t2\t2008-05-01\tT\tC\t1\t0\t0\tТренинг\n"
           "table mekt3_directories ROWID INT, nGroupID INT, nDirectoryType INT, bIsFolder INT, cString "
           "TEXT, "
           "cDescription TEXT, cOtherInfo TEXT, nWorkplaceType INT, nType INT, nMinValue INT, nMaxValue INT, "
           "nDefValue INT, nCircul INT\n"
           "row 10\t1\t1\t0\t(пр) Пункт\td1\t\\N\t5\t\\N\t\\N\t\\N\t\\N\t\\N\n"
           "row 20\t2\t2\t0\t(a) Иванов\tdesc\tother\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n"
           "row 21\t2\t2\t0\tИванов \tdesc2\t\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n"
           "row 30\t3\t3\t0\tШприц\tsd\t\\N\t\\N\t65536\t1\t2\t3\t4\n"
           "row 40\t4\t4\t0\tГероин\thd\t\\N\t\\N\t2\t1\t3\t\\N\t\\N\n"
           "row 50\t5\t5\t0\tДезинфекция\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n"
           "row 60\t6\t6\t1\tВИЧ\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n"
           "row 70\t7\t7\t0\tТема\ttd\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n"
           "row 80\t8\t8\t0\tДругое\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n"
           "row 90\t0\t3\t0\tКорень\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\n"
           "table mekt3_dailygeneral ROWID INT, nGroupID INT, nCount INT\n"
           "row 1\t100\t2\nrow 2\t100\t1\nrow 3\t100\t1\nrow 4\t100\t0\nrow 5\t100\t3\n"
           "table mekt3_dailyvisits nReportID INT, nClientID INT, nItem INT, nCount INT, NPP INT\n"
           "row 100\t1\t30\t5\t1\nrow 100\t1\t-3\t2\t2\nrow 100\t1\t-2\t1\t3\nrow 100\t1\t-1\t9\t4\n"
           "row 100\t1\t-4\t9\t5\n"
           "table mekt3_clientdata ROWID INT, cClientCode VARCHAR(64), dFirstDate DATE, dUpdateDate DATE, "
           "nBirthYear "
           "INT, dStartInPrjDate DATE, nSex INT, cComment TEXT, nGroupID INT, bIsFolder INT, nClientType "
           "INT, "
           "bSecondary INT, bFromOther INT\n"
           "row 1\tK1\t2008-01-02\t2008-02-03\t1980\t2008-01-05\t1\tc\t0\t0\t4\t0\t0\n"
           "table mekt3_drugusedata ROWID INT, dUpdateDate DATE, nBasicDrug INT, nMainRoute INT, "
           "nSecondaryDrug INT, "
           "nUseFrequency INT, nParticipation INT, nDrugStartDate INT\n"
           "row 1\t2008-02-03\t40\t1\t2\t4\t" +
           std::string(extra.empty() ? "50" : extra) +
           "\t1999\n"
           "table mekt3_riskbehavior ROWID INT, nUseDirtySyr INT, nDesinfectionWay INT, nGivingUsed INT, "
           "nLastInjectWith INT, nUsingCondom INT, nLastSexualPart INT, dFirstDate DATE, dUpdateDate INT\n"
           "row 1\t1\t2\t3\t4\t5\t2\t2008-01-02\t20080203\n"
           "table mekt3_socialstatus ROWID INT, nEploymentStatus INT, cOtherEployment VARCHAR(30), "
           "nPlaceOfLiving "
           "INT, nEducationLevel INT, nLegalProblem INT, nChildCount INT, dUpdateDate INT, bRegPolice INT, "
           "bNarcoDisp INT\n"
           "row 1\t1\tx\t2\t3\t0\t1\t20080203\t1\t0\n"
           "table mekt3_healthstatus nClientID INT, nDisease INT, nStatus INT, nTreatmentStartDate TEXT\n"
           "row 1\t60\t1\t2005-03-04\nrow 2\t-1\t1\t2005-03-04\nrow 3\t99\t1\t2005-03-04\n"
           "row 4\t60\t0\t2005-03-04\nrow 5\t50\t1\tnot a date\n"
           "table mekt3_dailyreport ROWID INT, dDate DATE, nWorker1 INT, nWorker2 INT, nWorker3 INT, "
           "nWorkPlace INT, "
           "cComment VARCHAR(50), nGroupID INT, bIsFolder INT\n"
           "row 100\t2008-03-01\t20\t21\t-1\t10\tОтчет\t0\t0\n"
           "table mekt3_blanks x INT\n"
           "table mekt3_unknown x INT\n";
}

// Low byte first, whatever the machine's own byte order: U+0412 becomes the bytes 12 04. No
// byte-order mark is added; a caller that wants one writes it itself.
std::string Utf16Le(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

class ConversionTest : public ConverterTandor1Test {
protected:
    void SetUp() override {
        ConverterTandor1Test::SetUp();
        // GTEST_SKIP in the base SetUp returns from that function only, so the missing connection
        // has to be checked again here.
        if (!IsOpen())
            return;
        InstallModule("libkestrane_standin.so");
        // A successful conversion asks for a restart, which would run when the wizard is
        // destroyed. An empty function stands in for it, and the real one is kept for TearDown.
        m_restart = CSQLRestoreWizard::SetRestartFunction([] {});
        ASSERT_TRUE(
            platform::ToNativePath(CSQLRestoreWizard_Converter_Tandor1::ConversionFilePath(), m_conversion));
        // The conversion file's folder may not exist yet, and an ofstream doesn't create folders.
        std::filesystem::create_directories(std::filesystem::path(m_conversion).parent_path());
        // The live database before: a table of its own, the change counters and the log.
        Run(u"CREATE TABLE clientdata (cOld VARCHAR(10))");
        // The converted database has a clientdata table too, but without cOld. A test that can
        // still read "live" from cOld therefore has the old table before it and not just one of
        // the same name.
        Run(u"INSERT INTO clientdata VALUES ('live')");
        Run(u"CREATE TABLE watchdog (cTable VARCHAR(64) PRIMARY KEY, nChangeID INT)");
        Run(u"CREATE TABLE syslog (n INT)");
        Run(u"INSERT INTO syslog VALUES (1)");
    }
    void TearDown() override {
        // Destroying the wizard runs a pending restart, so it must happen while the empty function
        // is still installed. The base TearDown resets the pointer again, which does nothing by
        // then.
        m_pWizard.reset();
        // In a skipped test m_restart was never filled, and installing it would replace the real
        // function with an empty one.
        if (IsOpen())
            CSQLRestoreWizard::SetRestartFunction(m_restart);
        ConverterTandor1Test::TearDown();
    }
    // Writes the file as a Windows editor saves "Unicode" text: the mark FF FE, then UTF-16 with
    // the low byte first. Binary mode keeps each \r\n and the zero bytes as they are.
    void Conversion(const std::u16string& text) {
        std::ofstream out(m_conversion, std::ios::binary);
        out << "\xFF\xFE" << Utf16Le(text);
    }
    // Returns the raw bytes, so a test also sees the encoding, the line ends and whether there is
    // a byte-order mark.
    std::string ConversionBytes() const {
        std::ifstream in(m_conversion, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Sorted by name, so a result can be compared with a literal list written in alphabetical
    // order.
    std::vector<std::string> LiveTables() {
        std::vector<std::string> names;
        for (const auto& row : Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                                     Name() + "' ORDER BY TABLE_NAME"))
            names.push_back(*row[0]);
        return names;
    }

    // Every table's checksum (but the change counters'), and how many scratch databases are left.
    std::map<std::string, std::string> Take() { return testsupport::DatabaseState(*this); }
    // Back to the database a conversion finds.
    void ResetLive() {
        // The change counters and the log stay, as they do in a conversion; all other tables go,
        // whether they are the old ones or converted ones.
        for (const auto& row : Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA='" +
                                     Name() + "' AND TABLE_NAME NOT IN ('watchdog','syslog')"))
            Query("DROP TABLE `" + Name() + "`.`" + *row[0] + "`");
        Run(u"CREATE TABLE clientdata (cOld VARCHAR(10))");
        Run(u"INSERT INTO clientdata VALUES ('live')");
    }
    std::string m_conversion;
    CSQLRestoreWizard::RestartFunction m_restart;
};

TEST_F(ConversionTest, ThePreviousVersionsTablesBecomeTheTablesOfVersion160) {
    // A key is either a directory type and name ("6:ВИЧ") or "DG." and a ROWID of the dailygeneral
    // table. A value may be a sum: 3+9 is read as 12, which comes back as nDisease in healthstatus
    // below. There is no DG.4, because that source row has a count of 0 and needs no entry.
    Conversion(
        u"5:Дезинфекция\t7\r\n6:ВИЧ\t3+9\r\nDG.1\t196613\r\nDG.2\t196609\r\nDG.3\t196612\r\nDG.5\t-1\r\n");
    Choose("tnxbkp.a.bkz", Backup());
    ASSERT_EQ(m_pConverter->IsValidFile(), 1);
    ASSERT_EQ(m_pConverter->Process(), 1);
    EXPECT_TRUE(m_pWizard->IsNeedRestart());

    const std::vector<std::string> tables = LiveTables();
    EXPECT_EQ(tables.size(), 40u) << "the 38 tables, the change counters and the log";
    // rfind with position 0 looks at the start of the name only, so this says that no source
    // table, not even the unknown one, is left in the live database.
    for (const std::string& table : tables)
        EXPECT_NE(table.rfind("mekt3_", 0), 0u) << table;
    EXPECT_EQ(Run(u"SELECT n FROM syslog"), (std::vector<Row>{{"1"}}));
    EXPECT_EQ(Run(u"SELECT cVariable, cValue FROM dbsettings ORDER BY cVariable"),
              (std::vector<Row>{{"DatabaseVersion", "160"}, {"DatabaseVersion.dbcore", "4"}}));

    // Rows 8 and 9 change places: "nine" is now 8 and "eight" is 9. Rows 3, 4, 6 and 10 are not
    // carried over.
    EXPECT_EQ(
        Run(u"SELECT ROWID, cValue, nRegionID, nUpdateID FROM orginfo ORDER BY ROWID"),
        (std::vector<Row>{{"2", "two", "0", "-1"}, {"8", "nine", "0", "-1"}, {"9", "eight", "0", "-1"}}));
    EXPECT_EQ(
        Run(u"SELECT ROWID, nTopicID, nNumberOfClients, nTimeInHours, dDate, cTrainers, cComment, nForType, "
            u"nGroupID, bIsFolder, cName, nRegionID FROM traininglist"),
        (std::vector<Row>{{"1", "7", "10", "2", "2008-05-01", "T", "C", "1", "0", "0", "Тренинг", "0"}}));
    EXPECT_EQ(Run(u"SELECT COUNT(*) FROM trainingssubdata"), (std::vector<Row>{{"0"}}));
    // "(a) Иванов" loses its bracketed prefix and "Иванов " its trailing space; the two would then
    // be equal, so the second gets a dot. Both groups of comments are joined with a space, hence
    // "desc2 " where the second part is empty but not NULL. Row 30's minimum, maximum and default
    // (1, 2, 3) go to nAuditory, nPubType and nSource, while row 40's 1 and 3 go to nProdType and
    // nUseType. Rows 50 and 60 keep their numbers but lose name and type; 80 and 90 are dropped.
    EXPECT_EQ(
        Run(u"SELECT ROWID, nGroupID, bIsFolder, nDirType, cString, cDescription, nType, nPubType, nSource, "
            u"nAuditory, nCircul, nProdType, nUseType, nSpecFlags, nConfigGroup FROM dir ORDER BY ROWID"),
        (std::vector<Row>{
            {"10", "0", "0", "1", "Пункт", "d1", "5", "0", "0", "0", std::nullopt, std::nullopt, std::nullopt,
             "0", "0"},
            {"20", "0", "0", "2", "Иванов", "desc other", std::nullopt, "0", "0", "0", std::nullopt,
             std::nullopt, std::nullopt, "0", "0"},
            {"21", "0", "0", "2", "Иванов.", "desc2 ", std::nullopt, "0", "0", "0", std::nullopt,
             std::nullopt, std::nullopt, "0", "0"},
            {"30", "0", "0", "3", "Шприц", "sd", "65536", "2", "3", "1", "4", std::nullopt, std::nullopt, "0",
             "0"},
            {"40", "0", "0", "4", "Героин", "hd", "2", "0", "0", "0", std::nullopt, "1", "3", "0", "0"},
            {"50", "0", "0", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "0", "0", "0",
             std::nullopt, std::nullopt, std::nullopt, "0", "0"},
            {"60", "0", "1", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "0", "0", "0",
             std::nullopt, std::nullopt, std::nullopt, "0", "0"},
            {"70", "0", "0", "7", "Тема", "td", std::nullopt, "0", "0", "0", std::nullopt, std::nullopt,
             std::nullopt, "0", "0"},
            {"81", "0", "0", "3", " (Auto-3)", "Сгенерировано при конвертации", "462847", "0", "0", "0", "0",
             std::nullopt, std::nullopt, "5", "3"},
            {"82", "0", "0", "3", "Собрано шприцев (Auto)", "Сгенерировано при конвертации", "393217", "0",
             "0", "0", "0", std::nullopt, std::nullopt, "0", "0"},
            {"83", "0", "0", "3", "Собрано игл (Auto)", "Сгенерировано при конвертации", "393218", "0", "0",
             "0", "0", std::nullopt, std::nullopt, "0", "0"}}));
    // Row 1 of dailygeneral has count 2 and DG.1 is 196613 = 3 × 65536 + 5, so it becomes key 5
    // with count 2; DG.2 and DG.3 give keys 1 and 4 the same way. Row 4 has count 0 and row 5 is
    // mapped to -1, so neither appears. All point at the generated directory entry 81.
    EXPECT_EQ(
        Run(u"SELECT nItem, nConsultKey, nVedID, nReportID, nCount FROM dailyredirects ORDER BY nConsultKey"),
        (std::vector<Row>{
            {"81", "1", "0", "100", "1"}, {"81", "4", "0", "100", "1"}, {"81", "5", "0", "100", "2"}}));
    // Ordinary items keep their number. The special item -3 becomes the generated entry 82 and -2
    // becomes 83, with count and NPP unchanged; the rows with -1 and -4 are left out.
    EXPECT_EQ(Run(u"SELECT nReportID, nClientID, nItem, nCount, NPP FROM dailyvisits ORDER BY NPP"),
              (std::vector<Row>{
                  {"100", "1", "30", "5", "1"}, {"100", "1", "82", "2", "2"}, {"100", "1", "83", "1", "3"}}));
    // STATISTICS has a row for each column of an index, so 5 is the number of indexed columns over
    // the key and both indexes, not the number of indexes.
    EXPECT_EQ(Run(u"SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() AND "
                  u"TABLE_NAME='dailyvisits'"),
              (std::vector<Row>{{"5"}}))
        << "the key and both indexes are back";
    EXPECT_EQ(Run(u"SELECT ROWID, cClientCode, dEnterDate, dUpdateDate, nBirthYear, dStartInPrjDate, nSex, "
                  u"cComment, "
                  u"nGroupID, bIsFolder, nClientType, bSecondary, bFromOther FROM clientdata"),
              (std::vector<Row>{{"1", "K1", "2008-01-02", "2008-02-03", "1980", "2008-01-05", "1", "c", "0",
                                 "0", "4", "0", "0"}}));
    // This table has no source of its own: the client's row yields one entry, dated with
    // dStartInPrjDate (not dFirstDate) and marked as the last.
    EXPECT_EQ(Run(u"SELECT nClientID, dDate, nClientType, bLast FROM clientdatachanges"),
              (std::vector<Row>{{"1", "2008-01-05", "4", "1"}}));
    // The participation code 50 comes out as 7. The source has no column for dDate, which gets the
    // day of the run, so the expected value is computed here.
    EXPECT_EQ(Run(u"SELECT nClientID, dUpdateDate, nBasicDrug, nMainRoute, nSecondaryDrug, nUseFrequency, "
                  u"nParticipation, nDrugStartDate, dDate, bLast FROM drugusedata"),
              (std::vector<Row>{{"1", "2008-02-03", "40", "1", "2", "4", "7", "1999",
                                 COleDateTime::GetCurrentTime().Format(u"%Y-%m-%d").ToUtf8(), "1"}}));
    // nLastSexualPart goes from 2 to 1 while the other answers are copied. The update date is the
    // integer 20080203 in the source and has to come out as a real date.
    EXPECT_EQ(
        Run(u"SELECT nClientID, nUseDirtySyr, nDesinfectionWay, nGivingUsed, nLastInjectWith, nUsingCondom, "
            u"nLastSexualPart, dDate, dUpdateDate FROM riskbehavior"),
        (std::vector<Row>{{"1", "1", "2", "3", "4", "5", "1", "2008-01-02", "2008-02-03"}}));
    EXPECT_EQ(Run(u"SELECT nClientID, nEploymentStatus, cOtherEployment, nPlaceOfLiving, nEducationLevel, "
                  u"nLegalProblem, nChildCount, bRegPolice, bNarcoDisp FROM socialstatus"),
              (std::vector<Row>{{"1", "1", "x", "2", "3", "0", "1", "1", "0"}}));
    // Client 1's disease 60 is "6:ВИЧ", so 12; client 5's 50 is "5:Дезинфекция", so 7. Clients 2
    // and 3 name no directory entry (-1 and 99) and client 4 has status 0, so they get no row.
    // Only the year of the treatment date is kept, and a text that is no date gives NULL.
    EXPECT_EQ(
        Run(u"SELECT nClientID, nDisease, nStatus, nTreatmentStartDate FROM healthstatus ORDER BY nClientID"),
        (std::vector<Row>{{"1", "12", "1", "2005"}, {"5", "7", "1", std::nullopt}}));
    EXPECT_EQ(Run(u"SELECT ROWID, dDate, nWorker1, nWorker2, nWorker3, nWorkPlace, cComment, nGroupID, "
                  u"bIsFolder FROM "
                  u"dailyreport"),
              (std::vector<Row>{{"100", "2008-03-01", "20", "21", "-1", "10", "Отчет", "0", "0"}}));
    EXPECT_EQ(Run(u"SELECT COUNT(*) FROM profiles"), (std::vector<Row>{{"0"}}));
}

TEST_F(ConversionTest, AMissingEntryIsWrittenToTheFileAndNothingIsReplaced) {
    // 6:ВИЧ and DG.3 are missing; DG.2 still holds the mark of a missing entry.
    Conversion(u"5:Дезинфекция\t7\r\nDG.1\t196613\r\nDG.2\t-999\r\n\r\nDG.5\t-1\r\n");
    Choose("tnxbkp.a.bkz", Backup());
    // The windows are needed for the log, from which the message to the user is read below.
    ASSERT_TRUE(m_pWizard->Create(IDD_WIZARD, nullptr));
    ASSERT_TRUE(m_pConverter->Create(m_pWizard.get()));
    EXPECT_EQ(m_pConverter->Process(), 0);
    // The message names the file as the user's file manager shows it.
    const std::string history = m_pConverter->GetHistory().ToUtf8();
    EXPECT_NE(history.find("Вышлите файл " + m_conversion + " разработчику"), std::string::npos) << history;
    m_pConverter->DestroyWindow();
    m_pWizard->DestroyWindow();
    EXPECT_FALSE(m_pWizard->IsNeedRestart());
    // The refusal must come before anything is swapped: the same three tables, no scratch or
    // source table beside them, and the old row still in place.
    EXPECT_EQ(LiveTables(), (std::vector<std::string>{"clientdata", "syslog", "watchdog"}));
    EXPECT_EQ(Run(u"SELECT cOld FROM clientdata"), (std::vector<Row>{{"live"}}));
    // The file is rewritten in key order with -999 for each missing entry, ready to be filled in;
    // entries already there keep their values. The empty line and the byte-order mark of the input
    // are gone. DG.4 isn't asked for, as its row has a count of 0.
    EXPECT_EQ(ConversionBytes(), Utf16Le(u"5:Дезинфекция\t7\r\n6:ВИЧ\t-999\r\nDG.1\t196613\r\nDG.2\t-999\r\n"
                                         u"DG.3\t-999\r\nDG.5\t-1\r\n"));
}

TEST_F(ConversionTest, AParticipationCodeMissingFromTheMapChangesNothing) {
    // This file is complete, so the participation code is the one thing that can stop the
    // conversion.
    Conversion(
        u"5:Дезинфекция\t7\r\n6:ВИЧ\t12\r\nDG.1\t196613\r\nDG.2\t196609\r\nDG.3\t196612\r\nDG.5\t-1\r\n");
    Choose("tnxbkp.a.bkz", Backup("18218"));
    EXPECT_EQ(m_pConverter->Process(), 0);
    EXPECT_EQ(LiveTables(), (std::vector<std::string>{"clientdata", "syslog", "watchdog"}));
    EXPECT_EQ(Run(u"SELECT cOld FROM clientdata"), (std::vector<Row>{{"live"}}));
}

// Read in pages of any size, the source tables convert the same: the boundaries lose and repeat no row.
TEST_F(ConversionTest, TablesReadInPagesConvertTheSame) {
    Conversion(
        u"5:Дезинфекция\t7\r\n6:ВИЧ\t12\r\nDG.1\t196613\r\nDG.2\t196609\r\nDG.3\t196612\r\nDG.5\t-1\r\n");
    Choose("tnxbkp.a.bkz", Backup());
    std::map<LONG, std::map<std::string, std::string>> converted;
    // The first size takes each table in a single page and gives the result the others are
    // compared with. The five dailyvisits rows share the same report and client, so the small
    // sizes cut between rows that those two columns can't tell apart.
    for (LONG nPage : {100000L, 1L, 2L, 3L}) {
        // Each successful run replaces the live database, so the next has to start from the old
        // one again.
        ResetLive();
        CSQLRestoreWizard_Converter_Tandor1::SetReadPageSize(nPage);
        // The page size is static and outlives the test, so the result is kept and the size put
        // back before the ASSERT can leave the function.
        const int nResult = m_pConverter->Process();
        CSQLRestoreWizard_Converter_Tandor1::SetReadPageSize(100000);
        ASSERT_EQ(nResult, 1) << nPage;
        converted[nPage] = Take();
    }
    // Looks at the last run's database (pages of 3), so that equal checksums can't simply mean
    // equally empty tables.
    EXPECT_EQ(Run(u"SELECT COUNT(*) FROM dailyvisits"), (std::vector<Row>{{"3"}}));
    for (LONG nPage : {1L, 2L, 3L})
        EXPECT_EQ(converted[nPage], converted[100000]) << nPage;
}

// Replacing the database takes the restore's right: a user without it is told so before the module
// loads anything, and the live database stays; with the right entered the conversion runs.
TEST_F(ConversionTest, TheConversionTakesTheRightToReplaceTheDatabase) {
    Conversion(
        u"5:Дезинфекция\t7\r\n6:ВИЧ\t12\r\nDG.1\t196613\r\nDG.2\t196609\r\nDG.3\t196612\r\nDG.5\t-1\r\n");
    Choose("tnxbkp.a.bkz", Backup());
    ASSERT_TRUE(m_pWizard->Create(IDD_WIZARD, nullptr));
    ASSERT_TRUE(m_pConverter->Create(m_pWizard.get()));
    // A user who holds no right at all (an earlier start-up pass may have entered some).
    CAccessManager* pAccess = GetAccessManager();
    // Both calls are needed: clearing removes the single rights, and "allow all" would still grant
    // everything without them.
    pAccess->ClearRights();
    pAccess->DisableAllowAll();
    // The access manager is shared by the whole process, so the outcomes are gathered first and
    // checked once the rights are back. The log, the count and the tables also have to be taken
    // now, because the second run changes them.
    const int nRefused = m_pConverter->Process();
    const std::string history = m_pConverter->GetHistory().ToUtf8();
    const int nQueriesRefused = m_pConverter->GetQueryCount();
    const bool bRestartRefused = m_pWizard->IsNeedRestart();
    const std::vector<std::string> tablesRefused = LiveTables();
    const std::vector<Row> clientsRefused = Run(u"SELECT cOld FROM clientdata");
    // The user's rights as a login enters them: the class known, the one right held.
    pAccess->RegisterObject(accRestoreDatabase, u"");
    pAccess->RegisterRight(accRestoreDatabase, accRightReplaceDatabase);
    // The same converter and file go again without a new choice, so a refusal must leave the
    // converter usable.
    const int nAllowed = m_pConverter->Process();
    pAccess->ClearRights();
    // Gives the tests that follow the open access they expect.
    pAccess->SetAllowAll(TRUE);

    EXPECT_EQ(nRefused, 0);
    EXPECT_NE(history.find("(!!!) Нет права на замену базы данных из резервной копии"), std::string::npos)
        << history;
    // The loading message would show that the module had read the backup before the right was
    // asked for.
    EXPECT_EQ(history.find("Успешно загружено"), std::string::npos) << history;
    EXPECT_EQ(nQueriesRefused, 0) << "the module ran no statement";
    EXPECT_FALSE(bRestartRefused);
    EXPECT_EQ(tablesRefused, (std::vector<std::string>{"clientdata", "syslog", "watchdog"}));
    EXPECT_EQ(clientsRefused, (std::vector<Row>{{"live"}}));
    EXPECT_EQ(nAllowed, 1) << m_pConverter->GetHistory().ToUtf8();
    EXPECT_EQ(Run(u"SELECT cClientCode FROM clientdata"), (std::vector<Row>{{"K1"}}));
    m_pConverter->DestroyWindow();
    m_pWizard->DestroyWindow();
}

// A conversion killed at any statement leaves, after the next login's clean-up, the database it
// found or the converted one, never a mix. A worker process converts on a connection that kills the
// process when it is about to send its Nth statement.
class ConversionKillTest : public ConversionTest {
protected:
    void SetUp() override {
        ConversionTest::SetUp();
        if (!IsOpen())
            return;
        Conversion(
            u"5:Дезинфекция\t7\r\n6:ВИЧ\t12\r\nDG.1\t196613\r\nDG.2\t196609\r\nDG.3\t196612\r\nDG.5\t-1\r\n");
        // Written but not chosen: the worker has a wizard of its own and names the file there, and
        // the fixture's wizard takes no part.
        Write("tnxbkp.a.bkz", Backup());
        // The reference for "nothing happened". Take() also counts the scratch databases, so one
        // left behind makes a state differ from this.
        m_old = Take();
    }
    // Converts in a worker that dies at the statement nLimit (0: never).
    testsupport::WorkerRun RunWorker(long nLimit) {
        // The fixture's wizard isn't used in the worker; a fresh one is built there, which owns
        // its converter, and Process's answer is the worker's result.
        return testsupport::RunKillingWorker(*this, nLimit, [this] {
            CSQLRestoreWizard wizard;
            auto* pConverter = new CSQLRestoreWizard_Converter_Tandor1;
            wizard.AddConverter(pConverter, 0);
            wizard.SetVar(u"filename", Path(u"tnxbkp.a.bkz"));
            return pConverter->Process();
        });
    }
    // The next login after the worker.
    void Login() {
        auto login = testsupport::LoginAfterWorker(*this);
        // The clean-up leaves the scratch databases to a holder of "dblock"; on a server shared with
        // other test programs that may be another's run, so the login comes again until it is done.
        for (int i = 0; i < 200 && Take()["scratch"] != "0"; ++i) {
            // At most 200 tries with 50 ms between them, so about ten seconds of waiting. If
            // scratch databases remain after that, the comparison in the test reports the state as
            // mixed.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            EXPECT_TRUE(RemoveTemporaryTables(login.get(), 1, 1));
        }
    }
    std::map<std::string, std::string> m_old;
};

TEST_F(ConversionKillTest, AKilledConversionLeavesTheOldDatabaseOrTheConvertedOne) {
    // An undisturbed run first: it tells how many statements a conversion sends, which bounds the
    // kill points, and leaves the converted database as the second reference.
    const testsupport::WorkerRun whole = RunWorker(0);
    const long nTotal = whole.statements;
    // With only a handful of statements the kill points would say little, so a conversion that
    // ended early fails here.
    ASSERT_GT(nTotal, 10);
    ASSERT_FALSE(whole.killed);
    const auto converted = Take();
    // If the two references were equal, the sorting below into old and new would mean nothing.
    ASSERT_NE(converted, m_old);
    // The generated statements carry the day of the run; the draws compare with this run's.
    int nOld = 0, nNew = 0;
    // The last draws aim at the end of the run: the swap and the drop of the old tables.
    for (const long nLimit : testsupport::KillPoints(nTotal, 24, 20261218)) {
        ResetLive();
        // Makes sure that the reset really gives the starting state; otherwise a fault in it would
        // look like a mixed database.
        ASSERT_EQ(Take(), m_old);
        // A worker that isn't killed sent fewer statements than the full run did, and that kill
        // point tested nothing.
        EXPECT_TRUE(RunWorker(nLimit).killed) << nLimit;
        // The state is judged after the clean-up, since a killed worker may leave scratch
        // databases, and these alone would make it differ from both references.
        Login();
        const auto now = Take();
        if (now == m_old)
            ++nOld;
        else if (now == converted)
            ++nNew;
        else
            ADD_FAILURE() << "statement " << nLimit << " of " << nTotal << " left a mixed database";
    }
    // Both outcomes have to occur, or the kill points all fell on one side of the swap.
    EXPECT_GT(nOld, 0);
    EXPECT_GT(nNew, 0);
}

TEST(ConversionFileTest, LinesAreReadAsTheMaintainersWriteThem) {
    // One text with many forms: the mark at the start and leading tabs are skipped, several tabs
    // separate like one, lines that are empty or hold just a tab are passed over, and a line may
    // end in \n alone or with the text. The second "key" wins, so 5 and not 3+4 = 7; in "x+2" the
    // part that is no number adds nothing, which leaves 2.
    const auto map = CSQLRestoreWizard_Converter_Tandor1::ReadConversionFile(
        u"\xFEFF\t\tkey\t\t3+4\r\nother\tx+2\r\n\r\n\t\r\nkey\t5\nlast\t-1");
    EXPECT_EQ(
        map, (CSQLRestoreWizard_Converter_Tandor1::ConversionMap{{u"key", 5}, {u"last", -1}, {u"other", 2}}));
    // What is written reads back the same.
    const std::string bytes = CSQLRestoreWizard_Converter_Tandor1::WriteConversionFile(map);
    std::u16string text;
    // Joins each pair of bytes, low one first. The casts to unsigned char matter where char is
    // signed: a byte of 0x80 or more would otherwise be widened with its sign and spoil the upper
    // half.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
    // The lines come in key order with \r\n, without a byte-order mark, and a sum is written as
    // its result.
    EXPECT_EQ(text, u"key\t5\r\nlast\t-1\r\nother\t2\r\n");
    EXPECT_EQ(CSQLRestoreWizard_Converter_Tandor1::ReadConversionFile(text), map);
    // The limits of an int, and a first key that itself begins with a byte-order mark, come back whole.
    const CSQLRestoreWizard_Converter_Tandor1::ConversionMap edges{{u"\xFEFFk", -2147483647 - 1},
                                                                   {u"\xFEFFl", 2147483647}};
    // The smallest int has a magnitude one above the largest, so a reader that collected the
    // digits as a positive int first would overflow. The first key's own mark stands where a
    // reader drops a file's mark, so writer and reader must agree for it to survive.
    const std::string edgeBytes = CSQLRestoreWizard_Converter_Tandor1::WriteConversionFile(edges);
    std::u16string edgeText;
    for (size_t i = 0; i + 1 < edgeBytes.size(); i += 2)
        edgeText += static_cast<char16_t>(static_cast<unsigned char>(edgeBytes[i]) |
                                          (static_cast<unsigned char>(edgeBytes[i + 1]) << 8));
    EXPECT_EQ(CSQLRestoreWizard_Converter_Tandor1::ReadConversionFile(edgeText), edges);
}

} // namespace
