// The export for analysis programs on the register's own database (creation script and updaters):
// the fields' quoting, the text files' bytes, the tables' ".hdr" and ".csv" files, the summed visits
// in pages, and the output folder's privacy.

#include "tandor2/exchange/CExportCSV.h"

#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "dbcore/sqlaccess/CxSQLTempTable.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/string/CodePage.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/database/CSQLDBUpdater.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/MatGroupTable.h"
#include "tandor2/database/RegisterSchema.h"
#include "tandor2/directories/CDDirMat.h"
#include "tandor2/shell/TNConfiguration.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/base/fs/PathMap.h"
#include "tests/support/TestPaths.h"
#include "tests/support/TempFolder.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::TempFolderFixture;

// Quotes are added for a semicolon, a quote mark, a lone CR or a lone LF, and inner quote marks
// are doubled. A CR LF pair becomes one space first, and that alone needs no quotes. In the last
// case the pair turns into a space, the remaining LF forces the quotes, and the result is a quoted
// space and line feed. Null and an empty string are written alike, as nothing.
TEST(CExportCSVFieldTest, FieldsAreQuotedWhereAReaderWouldSplitThem) {
    struct Case {
        const char16_t* value;
        const char* written;
    } cases[] = {
        {nullptr, ""},
        {u"", ""},
        {u"plain", "plain"},
        {u"a;b", "\"a;b\""},
        {u"say \"hi\"", "\"say \"\"hi\"\"\""},
        {u"x\r\ny", "x y"},
        // A lone line feed would end the row in a reader that does not see it quoted.
        {u"p\nq", "\"p\nq\""},
        {u"p\rq", "\"p\rq\""},
        {u"\r\n\n", "\" \n\""},
    };
    for (const Case& c : cases) {
        // The line starts with a character already in it, because the function has to append to a
        // row under construction. Mid(1) takes that character off before the comparison.
        CString line(u"<");
        AppendCSVField(line, c.value);
        EXPECT_EQ(line.Mid(1).ToUtf8(), c.written)
            << (c.value != nullptr ? CString(c.value).ToUtf8() : "NULL");
    }
}

// The register's identity, which a new database takes and every start compares.
class RegisterApp : public CPelmarApp {
public:
    // Index 2 has two answers depending on the flag, so code that asks for the program's name sees
    // the register's own identity except during the parsing of a configuration.
    CString GetAppString(UINT nIndex) override {
        // While a configuration is read, the program's own name and version of configurations.
        if (bReadingConfig && (nIndex == 2 || nIndex == 6))
            return nIndex == 2 ? CString(u"tn2zembra") : CString(u"19298");
        return nIndex == 2 ? CString(u"Tandor2") : CPelmarApp::GetAppString(nIndex);
    }
    // Set only around ParseConfig and cleared straight after it, so that the export itself runs
    // under the register's identity.
    bool bReadingConfig = false;
};

// Each test gets a freshly created register database and its own temporary folder. The export
// reaches the connection, the table registrar, the group list and the shell through process-wide
// hooks, so SetUp installs them and TearDown has to take each one back before the fixture is gone.
class CExportCSVTest : public TempFolderFixture<TestConnection> {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TempFolderFixture::SetUp();
        // Without a database the test is skipped before the environment or a hook is touched.
        // TearDown still runs after a skip, which is why it asks IsOpen again.
        if (!IsOpen())
            GTEST_SKIP();
        // The export's folder is made under TMPDIR, so pointing it at the test's folder keeps the
        // output where the helpers can find it. The old value is copied because the pointer from
        // getenv may not survive setenv, and the flag keeps an unset variable apart from an empty
        // one.
        const char* tmp = std::getenv("TMPDIR");
        m_hadTmp = tmp != nullptr;
        if (m_hadTmp)
            m_tmp = tmp;
        ::setenv("TMPDIR", m_native.c_str(), 1);
        CxSQL::SetAppConnection(&SQL());
        // A database left by an earlier run would bring its rows along and make the creation
        // script meet existing tables.
        Run(u"DROP DATABASE IF EXISTS " + QuoteSQLName(CString::FromUtf8(Name())));
        CString script;
        ASSERT_TRUE(CreationScriptFor(CString::FromUtf8(Name()), script));
        ASSERT_TRUE(SQL().MultiQuery(script)) << SQL().GetSqlErrorString().ToUtf8();
        // Both updaters are initialised before UpdateDatabase runs, which has to report 1 for the
        // schema to count as current.
        g_SQLDBUpdater_dbcore.Init(1);
        RegisterDBUpdaterInstance().Init(1);
        ASSERT_EQ(UpdateDatabase(), 1);
        m_dictionary = std::make_unique<DictionarySchema>();
        // The hooks take functions without captures, so the lambdas reach this fixture's objects
        // through static pointers, which must be set before a hook can be called.
        s_tables = &m_tables;
        SetTemporaryTableRegistrar(
            [](LPCTSTR pszScript) { return s_tables->RegisterTemporaryTable(pszScript); });
        // Groups 1 and 2 are the legend; the types point at them.
        m_groups.AddElement(1, u"", u"Шприцы", u"", 0);
        // The last argument is the group a type belongs to: 65536 counts under group 1 and 131072
        // under group 2. The groups themselves carry 0 there.
        m_groups.AddElement(65536, u"", u"Шприцы 2 мл", u"", 1);
        m_groups.AddElement(2, u"", u"Презервативы", u"", 0);
        m_groups.AddElement(131072, u"", u"Презервативы мужские", u"", 2);
        s_groups = &m_groups;
        SetLanguageListSource(
            [](LPCTSTR pszTag) -> CEnum2* { return CString(pszTag) == u"MATGROUPS" ? s_groups : nullptr; });
        // Requests to open something are recorded and answered with success instead of reaching a
        // real shell, which lets the tests assert that the list stays empty. The handler captures
        // this fixture, so the previous one is kept and put back in TearDown.
        m_previousShell =
            platform::SetShellHandler([this](const CString& verb, const CString& file, const CString&) {
                m_opened.push_back(verb.ToUtf8() + " " + file.ToUtf8());
                return true;
            });
    }
    void TearDown() override {
        if (IsOpen()) {
            platform::SetShellHandler(m_previousShell);
            SetLanguageListSource(nullptr);
            SetTemporaryTableRegistrar(nullptr);
            // The temporary tables go while the application connection is still set; it is cleared
            // two steps later.
            m_tables.RemoveTemporaryTables();
            m_dictionary.reset();
            CxSQL::SetAppConnection(nullptr);
            if (m_hadTmp)
                ::setenv("TMPDIR", m_tmp.c_str(), 1);
            else
                ::unsetenv("TMPDIR");
        }
        TempFolderFixture::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    // Static, so that it can be handed over as a plain function; it turns a message of the window
    // system into a failure of the running test.
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    // The export's folder and a file of it in native form.
    std::string Native(const CExportCSV& wizard, const std::string& name = "") const {
        // The wizard gives its folder in the program's form with a backslash, while stat needs the
        // native one. The prefix m_dir and its separator are cut off and the rest is put behind
        // m_native. That rest is not converted further, so the folder has to lie directly inside
        // m_dir.
        std::string folder = wizard.GetFolder().ToUtf8();
        const std::string dir = m_dir.ToUtf8();
        // rfind with position 0 only tests whether the folder begins with the prefix.
        EXPECT_EQ(folder.rfind(dir + "\\", 0), 0u) << folder << " is not inside " << dir;
        folder = m_native + "/" + folder.substr(dir.size() + 1);
        return name.empty() ? folder : folder + "/" + name;
    }
    std::string File(const CExportCSV& wizard, const std::string& name) const {
        const std::string folder = Native(wizard);
        // Read expects a path relative to the test's folder, so the native root and its slash are
        // removed again.
        return Read(folder.substr(m_native.size() + 1) + "/" + name);
    }
    bool Exists(const CExportCSV& wizard, const std::string& name) const {
        struct stat info {};
        return ::stat(Native(wizard, name).c_str(), &info) == 0;
    }
    // Lines are split at LF only, so the CR of each CR LF stays at the end and the expected
    // strings carry it. A quoted line feed inside a field also splits, giving two entries for one
    // row. Sorting removes the dependence on the order in which the database returns rows.
    static std::vector<std::string> SortedLines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    // Items 100 and 101 have types that belong to groups 1 and 2; item 102 has type 262144, which
    // no group of the fixture takes. Client 10 takes item 100 twice in report 1, so 3 and 2 must
    // come out as a single sum of 5, and the 9 of client 11 in report 1 must not appear.
    void Statements() {
        Run(u"INSERT INTO dir (ROWID, nDirType, nType, cString) VALUES (100, 3, 65536, 'Шприц'), "
            u"(101, 3, 131072, 'Презерватив'), (102, 3, 262144, 'Консультация')");
        Run(u"INSERT INTO dailyreport (ROWID, dDate, nWorkPlace, nRegionDataID) VALUES "
            u"(1, '2024-03-05', 7, 0), (2, '2024-03-06', 8, 0)");
        Run(u"INSERT INTO dailyvisits (nReportID, nClientID, nItem, nCount) VALUES (1, 10, 100, 3), "
            u"(1, 10, 100, 2), (1, 10, 101, 5), (1, 11, 102, 9), (2, 11, 100, 1)");
    }

    static CSQLWinAppExt* s_tables;
    static CEnum2* s_groups;
    RegisterApp app;
    CSQLWinAppExt m_tables;
    CEnum2Tpl<sEnum2> m_groups;
    std::unique_ptr<DictionarySchema> m_dictionary;
    platform::ShellHandler m_previousShell;
    std::vector<std::string> m_opened;
    std::string m_tmp;
    bool m_hadTmp = false;
};
CSQLWinAppExt* CExportCSVTest::s_tables = nullptr;
CEnum2* CExportCSVTest::s_groups = nullptr;

TEST_F(CExportCSVTest, RowsAreWrittenInTheAnsiCodePageWithCrLf) {
    CExportCSV wizard;
    CTextModeFile file;
    // The folder can be used as soon as the wizard exists; Process has not been called here.
    ASSERT_TRUE(file.Create(wizard.GetFolder() + u"\\rows.csv"));
    CxResult rows = SQL().Query(u"SELECT NULL, 'Героин', 'a;b' UNION ALL SELECT 'p\nq', '', NULL");
    ASSERT_TRUE(rows.isValid());
    EXPECT_TRUE(wizard.WriteRows(file, rows));
    EXPECT_TRUE(file.Close());
    // NULL and the empty string both leave an empty field. The drug's name takes one byte a letter
    // in Windows-1251. The line feed inside the quotes is written as CR LF as well, because the
    // file is in text mode and converts each LF it is given.
    EXPECT_EQ(File(wizard, "rows.csv"), ";\xC3\xE5\xF0\xEE\xE8\xED;\"a;b\"\r\n\"p\r\nq\";;\r\n");
}

TEST_F(CExportCSVTest, TheExportWritesEveryTableAndTheSummedVisits) {
    // The doubled backslashes leave the escapes for MySQL to resolve, so the table holds a real CR
    // LF in row 51 and a lone LF in row 52.
    Run(u"INSERT INTO dir (ROWID, nDirType, cString, cDescription) VALUES (50, 4, 'Героин', 'a;b'), "
        u"(51, 4, 'say \"hi\"', 'x\\r\\ny'), (52, 4, 'p\\nq', NULL)");
    Statements();
    CExportCSV wizard;
    ASSERT_EQ(wizard.Process(), 1);

    for (const char* table : {"DrugList", "Materials", "WorkPlace", "ClientDataChanges", "DrugUseData",
                              "SocialStatus", "HealthStatus", "RiskBehavior", "ClientData"}) {
        EXPECT_TRUE(Exists(wizard, std::string(table) + ".hdr")) << table;
        EXPECT_TRUE(Exists(wizard, std::string(table) + ".csv")) << table;
    }
    // A table without rows leaves an empty file beside its header.
    EXPECT_EQ(File(wizard, "HealthStatus.csv"), "");
    EXPECT_NE(File(wizard, "HealthStatus.hdr"), "");

    // The file is in Windows-1251, so it is decoded before being compared with the UTF-8 literals
    // of this source.
    EXPECT_EQ(CString(DecodeCodePage(CP_WIN1251, File(wizard, "DrugList.hdr"))).ToUtf8(),
              "Внутренний код (Внутренний код)\r\n"
              "Название наркотика (Название наркотика)\r\n"
              "Описание наркотика (Описание наркотика)\r\n"
              "Тип наркотика (Тип наркотика)\r\n"
              "Тип наркотика (Тип наркотика)\r\n"
              "Способ производства (Способ производства)\r\n"
              "Способ производства (Способ производства)\r\n"
              "Способ употребления (Способ употребления)\r\n"
              "Способ употребления (Способ употребления)\r\n"
              "Код организации (Код организации)\r\n"
              "Название организации (Название организации)\r\n"
              "Скрыт (Скрыт)\r\n"
              "Признак папки (Признак папки)\r\n"
              "Код вложения (Код вложения)\r\n"
              "Папка (Папка)\r\n"
              "Папка (Папка)\r\n");
    // Three rows give four lines, since row 52 is split at its line feed. In sorted order the ids
    // come first and the tail beginning with q comes last, which makes the fixed positions below
    // reliable.
    const std::vector<std::string> drugs = SortedLines(File(wizard, "DrugList.csv"));
    ASSERT_EQ(drugs.size(), 4u) << "the lone line feed is quoted, so it stays inside its row's text";
    EXPECT_EQ(drugs[0].substr(0, 6), "50;\xC3\xE5\xF0");
    EXPECT_NE(drugs[0].find(";\"a;b\";"), std::string::npos) << drugs[0];
    EXPECT_EQ(drugs[1].substr(0, 17), "51;\"say \"\"hi\"\"\";x");
    // The CR LF stored in the description has become one space, and the field is written without
    // quotes.
    EXPECT_NE(drugs[1].find(";x y;"), std::string::npos) << drugs[1];
    EXPECT_EQ(drugs[2], "52;\"p\r");
    EXPECT_EQ(drugs[3].substr(0, 4), "q\";;");

    // Unlike the other headers, this one ends without a line break after its last name.
    EXPECT_EQ(CString(DecodeCodePage(CP_WIN1251, File(wizard, "VisitsMat.hdr"))).ToUtf8(),
              "Дата отчета\r\nКоличетсво\r\nКод клиента\r\nКод группы материалов\r\nКод отчета\r\nКод места "
              "предоставления\r\nКод региона");
    // Only the groups themselves, not the types that point at them.
    EXPECT_EQ(CString(DecodeCodePage(CP_WIN1251, File(wizard, "VisitsMat-MatType.hdr"))).ToUtf8(),
              "Шприцы (1)\r\nПрезервативы (2)\r\n");
    // The fields are date, sum, client, group, report, work place and region. Item 100 gives 3 + 2
    // = 5 under group 1 and item 101 gives 5 under group 2. Client 11's visit to item 102 in
    // report 1 has no group and is absent.
    EXPECT_EQ(SortedLines(File(wizard, "VisitsMat.csv")),
              (std::vector<std::string>{"2024-03-05;5;10;1;1;7;0\r", "2024-03-05;5;10;2;1;7;0\r",
                                        "2024-03-06;1;11;1;2;8;0\r"}));
    // The log names the folder; neither the folder nor a file is opened.
    EXPECT_TRUE(m_opened.empty());
}

// Every material type the directory's editor stores, grouped as the sample deployment groups them;
// consultations count their rows, since their nCount holds outcome bits (4 counselled, 2 referred).
TEST_F(CExportCSVTest, TheSampleDeploymentsGroupsCountEveryMaterialAndEachConsultationOnce) {
    CString text;
    ASSERT_TRUE(LoadXML(
        CString(platform::FromNativePath(testsupport::SourceDir() + "/../deploy/sample-config.xml").c_str()),
        text));
    xTNConfiguration config;
    // The parser asks the application for its name and configuration version, so the flag must be
    // on before the call and off again before the export.
    app.bReadingConfig = true;
    const BOOL bParsed = config.ParseConfig(text, u"");
    app.bReadingConfig = false;
    ASSERT_TRUE(bParsed) << config.GetErrorString().ToUtf8();
    ASSERT_NE(config.GetCurrentConfigLanguage(), nullptr);
    // The hook reads s_groups at each call, so replacing the pointer is enough to switch the
    // export to the deployment's groups. The list belongs to config, which therefore has to
    // outlive the export.
    s_groups = config.GetCurrentConfigLanguage()->FindList(u"MATGROUPS");
    ASSERT_NE(s_groups, nullptr);

    const std::vector<LONG> types = MaterialEditorTypes();
    CString rows, visits;
    LONG nRowID = 200;
    for (LONG nType : types) {
        // The mask drops the low 16 bits and the top four, leaving the kind of material. The extra
        // type 462847 is 0x70FFF, so it counts as a consultation too.
        const bool bConsultation = (nType & 0x0FFF0000) == 0x70000;
        CString row;
        // The comma is put in front of each tuple but the first, so the pieces can be joined into
        // one INSERT. Ids run upwards from 200, and the visits below refer to the same number.
        row.Format(u"%s(%ld,3,%ld,'m%ld',%d)", rows.IsEmpty() ? u"" : u",", nRowID, nType, nRowID,
                   bConsultation ? 5 : 0);
        rows += row;
        // Client 10 takes one of each; the consultation (counselled) is 4.
        row.Format(u"%s(1,10,%ld,%d)", visits.IsEmpty() ? u"" : u",", nRowID, bConsultation ? 4 : 1);
        visits += row;
        // Client 11 takes 30 two-ml syringes and is counselled.
        if (nType == 0x10002 || bConsultation) {
            // The comma needs no test here, because client 10's visit for the same item has just
            // been added.
            row.Format(u",(1,11,%ld,%d)", nRowID, bConsultation ? 4 : 30);
            visits += row;
        }
        ++nRowID;
    }
    // A second consultation, referred, for client 10.
    Run(u"INSERT INTO dir (ROWID, nDirType, nType, cString, nSpecFlags) VALUES " + rows +
        u",(300,3,462847,'referral',3)");
    Run(u"INSERT INTO dailyreport (ROWID, dDate, nWorkPlace, nRegionDataID) VALUES (1, '2024-03-05', 7, 0)");
    // Client 10 now has consultations with nCount 4 and 2. Added up they would give 6, while the
    // export must write 2, one for each row.
    Run(u"INSERT INTO dailyvisits (nReportID, nClientID, nItem, nCount) VALUES " + visits + u",(1,10,300,2)");

    CExportCSV wizard;
    ASSERT_EQ(wizard.Process(), 1);
    std::vector<std::string> expected{
        "2024-03-05;13;10;1;1;7;0\r", // 8 syringes, 5 needles
        "2024-03-05;5;10;2;1;7;0\r",  // disinfection
        "2024-03-05;3;10;3;1;7;0\r",  // condoms and lubricants
        "2024-03-05;1;10;4;1;7;0\r",  // booklets
        "2024-03-05;2;10;5;1;7;0\r",  // two consultations
        "2024-03-05;6;10;6;1;7;0\r",  // medicaments
        "2024-03-05;4;10;7;1;7;0\r",  // other materials
        "2024-03-05;1;10;8;1;7;0\r",  // services
        "2024-03-05;2;10;9;1;7;0\r",  // collected syringes and needles
        "2024-03-05;30;11;1;1;7;0\r", "2024-03-05;1;11;5;1;7;0\r",
    };
    // Both sides are sorted as text, where a sum of 13 comes before a sum of 5, so the list above
    // can stay in the order of the groups.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedLines(File(wizard, "VisitsMat.csv")), expected);
    EXPECT_EQ(CString(DecodeCodePage(CP_WIN1251, File(wizard, "VisitsMat-MatType.hdr"))).ToUtf8(),
              "Шприцы и иглы (1)\r\nДезинфицирующие средства (2)\r\nПрезервативы и лубриканты (3)\r\n"
              "Информационные материалы (4)\r\nКонсультации специалистов (5)\r\n"
              "Медикаменты и перевязочные средства (6)\r\nПрочие материалы (7)\r\nУслуги (8)\r\n"
              "Собранные шприцы и иглы (9)\r\n");
}

TEST_F(CExportCSVTest, TheSummedVisitsComeWholeAcrossPageBoundaries) {
    Statements();
    // This adds a fourth summed row, client 12 with 4 under group 2, so that the page sizes below
    // divide the result in different ways.
    Run(u"INSERT INTO dailyvisits (nReportID, nClientID, nItem, nCount) VALUES (2, 12, 101, 4)");
    // 4 rows: pages of one, of half the rows (exactly two full pages, then an empty one), of a part
    // that leaves a short last page, of all the rows (one full page, then an empty one), larger.
    for (LONG page : {1L, 2L, 3L, 4L, 100000L}) {
        CExportCSV wizard;
        // The size must be set before Process. A row lost or repeated at a page boundary would
        // show, since the whole file is compared each time.
        wizard.SetPageSize(page);
        ASSERT_EQ(wizard.Process(), 1) << page;
        EXPECT_EQ(SortedLines(File(wizard, "VisitsMat.csv")),
                  (std::vector<std::string>{"2024-03-05;5;10;1;1;7;0\r", "2024-03-05;5;10;2;1;7;0\r",
                                            "2024-03-06;1;11;1;2;8;0\r", "2024-03-06;4;12;2;2;8;0\r"}))
            << page;
    }
}

// Visits are summed under the material group of their item: an item whose type no group takes (the
// services here) is not in the file, and a configuration without any group leaves it empty, the
// export still whole.
TEST_F(CExportCSVTest, VisitsOfTypesWithoutAMaterialGroupAreLeftOut) {
    Statements();
    // Type 266239 is 0x40FFF, of the same kind as the consultation in Statements, and neither case
    // gives it a group.
    Run(u"INSERT INTO dir (ROWID, nDirType, nType, cString) VALUES (103, 3, 266239, 'Осмотр')");
    Run(u"INSERT INTO dailyvisits (nReportID, nClientID, nItem, nCount) VALUES (2, 12, 103, 6)");
    const struct {
        const char* name;
        bool bGroups;
        std::vector<std::string> lines;
    } cases[] = {
        {"grouped",
         true,
         {"2024-03-05;5;10;1;1;7;0\r", "2024-03-05;5;10;2;1;7;0\r", "2024-03-06;1;11;1;2;8;0\r"}},
        {"no groups", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the legend entry for group 1 is put back for both cases, so their MatType header is
        // the same even when no type points at a group.
        m_groups.RemoveAll();
        m_groups.AddElement(1, u"", u"Шприцы", u"", 0);
        if (c.bGroups) {
            m_groups.AddElement(65536, u"", u"Шприцы 2 мл", u"", 1);
            // This type points at group 2, which has no legend entry here. Its visits are still
            // summed under 2, while the MatType header names group 1 alone.
            m_groups.AddElement(131072, u"", u"Презервативы мужские", u"", 2);
        }
        CExportCSV wizard;
        ASSERT_EQ(wizard.Process(), 1);
        EXPECT_TRUE(Exists(wizard, "VisitsMat.hdr"));
        EXPECT_EQ(SortedLines(File(wizard, "VisitsMat.csv")), c.lines);
        EXPECT_EQ(CString(DecodeCodePage(CP_WIN1251, File(wizard, "VisitsMat-MatType.hdr"))).ToUtf8(),
                  "Шприцы (1)\r\n");
    }
}

TEST_F(CExportCSVTest, ATableWhoseSelectFailsStopsTheExport) {
    // The table is dropped after the schema has been brought up to date, so the export meets the
    // failure in the middle of its list: HealthStatus is already written and ClientData is still
    // to come.
    Run(u"DROP TABLE riskbehavior");
    CExportCSV wizard;
    // The result 0 reports the failure, but the files written so far stay in the folder, so a
    // caller cannot take their presence for a whole export.
    EXPECT_EQ(wizard.Process(), 0);
    EXPECT_TRUE(Exists(wizard, "HealthStatus.csv"));
    EXPECT_TRUE(Exists(wizard, "RiskBehavior.hdr")) << "the header is written before the select";
    EXPECT_FALSE(Exists(wizard, "RiskBehavior.csv"));
    EXPECT_FALSE(Exists(wizard, "ClientData.hdr")) << "nothing after the failure";
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(CExportCSVTest, TheFolderIsNewAndOnlyTheUsersOwn) {
    CExportCSV first, second;
    // Both wizards are alive and neither has run yet, so the names must already differ when the
    // folder is chosen.
    EXPECT_NE(first.GetFolder(), second.GetFolder());
    ASSERT_EQ(first.Process(), 1);
    struct stat info {};
    ASSERT_EQ(::stat(Native(first).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask removes the bits for the kind of file and leaves the permissions: 0700 lets only
    // the owner enter the folder, and 0600 below gives only the owner access to each file checked.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char* name : {"VisitsMat-MatType.hdr", "DrugList.hdr", "DrugList.csv", "VisitsMat.csv"}) {
        ASSERT_EQ(::stat(Native(first, name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}

} // namespace
