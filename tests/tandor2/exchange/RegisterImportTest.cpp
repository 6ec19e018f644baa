// The register's hooks in the merge: A's package into B row for row (keys, folder parents, code
// suffixes, the repairs of dated client data, the organisation's row with its dates), repeated
// imports, another organisation's package, the comparison data, and the database lock kept while
// the organisation is registered.

#include "dbcore/backup/CSQLExportWizard.h"
#include "tandor2/database/CxMySQLWatch.h"
#include "dbcore/backup/ExchangeKeys.h"
#include "dbcore/backup/OrgCode.h"
#include "dbcore/backup/PackageSignature.h"
#include "dbcore/sqlaccess/CvSQLSysLog.h"
#include "tandor2/exchange/TandorSQLImportWizardHelper.h"
#include "tandor2/orgs/CRemoveOrgWizard.h"
#include "pelmarlib/resources/WizardDialogs.h"
#include "tests/tandor2/database/ConsistencyTestsSupport.h"
#include "tests/tandor2/exchange/ImportPackageTestSupport.h"

#include "platform/base/datetime/COleDateTime.h"

#include "dbcore/connect/SQLConnect.h"
#include "tests/support/mysql/KillingWorker.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

namespace {

using namespace importtest;

class RegisterImportTest : public ImportFixture {
protected:
    void SetUp() override {
        ImportFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        Live("INSERT INTO orginf (ROWID, cOrgID, cOrgName) VALUES (0, 'BBB', 'Своя'), (1, 'CCC', 'Третья')");
        Live("INSERT INTO dir (ROWID, nGroupID, bIsFolder, cString, nDirType, nRegionDataID) VALUES "
             "(900, 0, 1, 'Папка B', 2, 0), (901, 900, 0, 'Работник B', 2, 0), (950, 0, 0, 'Работник C`1.4', "
             "2, 1)");
        Live("INSERT INTO clientdata (ROWID, cClientCode, nSocRab, nRegionDataID) VALUES (40, 'B1', 901, 0), "
             "(41, 'C1`1.3', 950, 1)");
        Live("INSERT INTO dailyreport (ROWID, dDate, nWorkPlace, bIsFolder, nGroupID, nRegionDataID) VALUES "
             "(60, '2026-01-10', 901, 0, 0, 0), (61, '2026-01-11', 950, 0, 0, 1)");
        Live("INSERT INTO dailyvisits (ROWID, nReportID, nClientID, nItem, nCount, nRegionDataID) VALUES "
             "(70, 60, 40, 901, 1, 0), (71, 61, 41, 950, 2, 1)");
    }
    // A: folders three levels deep, clients with a plain, a NULL, an earlier-suffixed and an
    // over-long code, dated data of a missing client and a mark of a missing client, statements.
    void FillSender() {
        Sender("INSERT INTO orginf (ROWID, cOrgID, cOrgName) VALUES (0, 'AAA', 'Отправитель'), (3, 'DDD', "
               "'Нижняя')");
        Sender("INSERT INTO dir (ROWID, nGroupID, bIsFolder, cString, nDirType, nRegionDataID) VALUES "
               "(5, 0, 1, 'Папка', 2, 0), (6, 5, 1, 'Вложенная', 2, 0), (7, 6, 1, 'Третья', 2, 0), "
               "(8, 7, 0, 'Работник', 2, 0), (9, NULL, 0, 'Без папки', 2, 3)");
        Sender("INSERT INTO clientdata (ROWID, cClientCode, cGlobalCode, nSocRab, nRegionDataID) VALUES "
               "(10, 'AB12', 'G1', 8, 0), (11, NULL, NULL, -1, 0), (12, 'AB12`4.77', '" +
               std::string(240, 'x') + "', NULL, 3)");
        Sender("INSERT INTO clientdatachanges (ROWID, nClientID, nLastLinkID, nRegionDataID) VALUES "
               "(20, 10, 10, 0), (21, 99, NULL, 0), (22, 11, 98, 0)");
        Sender(
            "INSERT INTO dailyreport (ROWID, dDate, nWorkPlace, bIsFolder, nGroupID, nRegionDataID) VALUES "
            "(30, '2026-03-01', 8, 0, 0, 0), (31, '2026-03-05', 9, 0, 0, 0), (32, '2026-03-09', -1, 1, 0, "
            "0)");
        Sender("INSERT INTO dailyvisits (ROWID, nReportID, nClientID, nItem, nCount, nRegionDataID) VALUES "
               "(50, 30, 10, 8, 3, 0), (51, 31, 12, 9, 4, 0)");
    }
    CString Package(const char* name, const std::string& code) {
        return WritePackage(name, PackageHeader(code),
                            SenderTables({"orginf", "dir", "clientdata", "clientdatachanges", "dailyreport",
                                          "dailyvisits", "dbsettings"}));
    }
    std::string Region(int nRegion) {
        std::string text;
        for (const char* table : {"dir", "clientdata", "clientdatachanges", "dailyreport", "dailyvisits"})
            for (const std::string& row :
                 Rows(std::string("SELECT * FROM ") + table +
                      " WHERE nRegionDataID=" + std::to_string(nRegion) + " ORDER BY ROWID"))
                text += std::string(table) + ": " + row + "\n";
        for (const std::string& row : Rows("SELECT * FROM orginf WHERE ROWID=" + std::to_string(nRegion)))
            text += "orginf: " + row + "\n";
        return text;
    }
    int Max(const char* table) {
        return std::stoi(Rows(std::string("SELECT IFNULL(MAX(ROWID),0) FROM ") + table).at(0));
    }
    // The register's export run in the sender's database into a folder of its own; the package's
    // file name, empty when there is not exactly one.
    std::string ExportSender(const std::string& folder, bool bXML = false) {
        ::setenv("TANDOR2_EXCHANGE_KEY", (m_native + "/exchange.key").c_str(), 1);
        auto settings = Settings();
        settings->m_Database = CString::FromUtf8(m_sender);
        CxMySQL sender;
        EXPECT_TRUE(sender.Connect(settings.get())) << sender.GetSqlErrorString().ToUtf8();
        // The sending organisation's program: its own database is the current one.
        CxSQL::SetAppConnection(&sender);
        {
            CTandorSQLImportWizard_Helper hooks;
            CSQLExportWizard wizard(&hooks);
            wizard.GetExportSettings()->set_BackupFolder(m_dir + u"\\" + CString::FromUtf8(folder));
            wizard.GetExportSettings()->set_OpenFolder(0);
            wizard.GetExportSettings()->set_XMLMode(bXML ? 1 : 0);
            auto* pExport = new CSQLExportWizardProcessor;
            wizard.RegisterPage(pExport);
            EXPECT_EQ(pExport->Process(), 1) << pExport->GetRunLog().ToUtf8();
        }
        CxSQL::SetAppConnection(&SQL());
        ::unsetenv("TANDOR2_EXCHANGE_KEY");
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_native + "/" + folder))
            files.push_back(entry.path().filename().string());
        return files.size() == 1 ? files[0] : std::string();
    }

    // The sender's own organisation row named by the code, and its package in that form, signed
    // with the key when one is given.
    CString SpeltPackage(const std::string& name, const std::string& code, const CExchangeKey* pKey,
                         bool bXML = false) {
        Sender("UPDATE orginf SET cOrgID='" + code + "' WHERE ROWID=0");
        const CString path = WritePackage(name.c_str(), PackageHeader(code),
                                          SenderTables({"orginf", "dir", "clientdata", "clientdatachanges",
                                                        "dailyreport", "dailyvisits", "dbsettings"}),
                                          bXML);
        if (pKey != nullptr) {
            EXPECT_TRUE(SignPackageFile(path, *pKey));
        }
        return path;
    }
    void MakeKey(CExchangeKey& key, const char* name) {
        CString error;
        ASSERT_TRUE(key.Load(m_native + "/" + name, TRUE, error)) << error.ToUtf8();
    }
    std::vector<std::string> TrustedKeys() {
        return Rows("SELECT cValue FROM dbsettings WHERE cVariable LIKE 'ExchangeKey.%' ORDER BY cVariable");
    }
    // AAA's package as its export writes it at that moment, signed.
    CString DatedPackage(const char* name, const char* date, const CExchangeKey& key) {
        Header header = PackageHeader("AAA");
        header.push_back({"Date", date});
        const CString path = WritePackage(name, header,
                                          SenderTables({"orginf", "dir", "clientdata", "clientdatachanges",
                                                        "dailyreport", "dailyvisits", "dbsettings"}));
        EXPECT_TRUE(SignPackageFile(path, key));
        return path;
    }
    std::vector<std::string> Loads() {
        return Rows("SELECT cValue FROM dbsettings WHERE cVariable='ExchangeLoads'");
    }
};

TEST_F(RegisterImportTest, APackageOfAMergesIntoBRowForRow) {
    FillSender();
    const CString path = Package("a.upz2", "AAA");
    const std::string own = Region(0), third = Region(1);
    // Every key of A moves by B's largest key + 1 - A's smallest.
    const int d = Max("dir") + 1 - 5, c = Max("clientdata") + 1 - 10, k = Max("clientdatachanges") + 1 - 20,
              r = Max("dailyreport") + 1 - 30, v = Max("dailyvisits") + 1 - 50;
    auto n = [](int key, int shift) { return std::to_string(key + shift); };
    ASSERT_EQ(Import(path), 1) << m_log;

    EXPECT_EQ(
        Rows("SELECT ROWID, nGroupID, bIsFolder, cString FROM dir WHERE nRegionDataID=2 ORDER BY ROWID"),
        (std::vector<std::string>{n(5, d) + "|0|1|Папка`2.5", n(6, d) + "|" + n(5, d) + "|1|Вложенная`2.6",
                                  n(7, d) + "|" + n(6, d) + "|1|Третья`2.7",
                                  n(8, d) + "|" + n(7, d) + "|0|Работник`2.8",
                                  n(9, d) + "|0|0|Без папки`2.9"}));
    EXPECT_EQ(Rows("SELECT ROWID, cClientCode, cGlobalCode, nSocRab FROM clientdata WHERE nRegionDataID=2 "
                   "ORDER BY ROWID"),
              (std::vector<std::string>{n(10, c) + "|AB12`2.10|G1`2.10|" + n(8, d), n(11, c) + "|N|N|-1",
                                        n(12, c) + "|AB12`2.12|" + std::string(230, 'x') + "`2.12|N"}));
    // The dated row of a missing client went; the mark of a missing client was cleared.
    EXPECT_EQ(Rows("SELECT ROWID, nClientID, nLastLinkID FROM clientdatachanges WHERE nRegionDataID=2 ORDER "
                   "BY ROWID"),
              (std::vector<std::string>{n(20, k) + "|" + n(10, c) + "|" + n(10, c),
                                        n(22, k) + "|" + n(11, c) + "|N"}));
    EXPECT_EQ(Rows("SELECT ROWID, dDate, nWorkPlace, nGroupID FROM dailyreport WHERE nRegionDataID=2 ORDER "
                   "BY ROWID"),
              (std::vector<std::string>{n(30, r) + "|2026-03-01|" + n(8, d) + "|0",
                                        n(31, r) + "|2026-03-05|" + n(9, d) + "|0",
                                        n(32, r) + "|2026-03-09|-1|0"}));
    EXPECT_EQ(Rows("SELECT ROWID, nReportID, nClientID, nItem, nCount FROM dailyvisits WHERE nRegionDataID=2 "
                   "ORDER BY ROWID"),
              (std::vector<std::string>{n(50, v) + "|" + n(30, r) + "|" + n(10, c) + "|" + n(8, d) + "|3",
                                        n(51, v) + "|" + n(31, r) + "|" + n(12, c) + "|" + n(9, d) + "|4"}));
    // A's row numbered after B's largest, with the day of the load and its latest statement; the
    // organisation A forwarded is not registered.
    const std::string today = COleDateTime::GetCurrentTime().Format(u"%Y-%m-%d").ToUtf8();
    EXPECT_EQ(Rows("SELECT ROWID, cOrgID, dLastLoadDate, dLastReportDate FROM orginf ORDER BY ROWID"),
              (std::vector<std::string>{"0|BBB|0000-00-00|0000-00-00", "1|CCC|0000-00-00|0000-00-00",
                                        "2|AAA|" + today + "|2026-03-09"}));
    EXPECT_EQ(Region(0), own);
    EXPECT_EQ(Region(1), third);
    EXPECT_TRUE(ScratchDatabases().empty());

    // Again: one copy under the same number.
    const std::string merged = Region(2);
    ASSERT_EQ(Import(path), 1) << m_log;
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM clientdata WHERE nRegionDataID=2").at(0), "3");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM dir WHERE nRegionDataID=2").at(0), "5");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM orginf").at(0), "3");
    EXPECT_EQ(Rows("SELECT cClientCode FROM clientdata WHERE nRegionDataID=2 ORDER BY ROWID").at(0),
              "AB12`2.10");

    // A new package of C replaces C's rows only.
    Sender("DELETE FROM orginf");
    Sender("DELETE FROM dir");
    Sender("DELETE FROM clientdata");
    Sender("DELETE FROM clientdatachanges");
    Sender("DELETE FROM dailyreport");
    Sender("DELETE FROM dailyvisits");
    Sender("INSERT INTO orginf (ROWID, cOrgID, cOrgName) VALUES (0, 'CCC', 'Третья')");
    Sender("INSERT INTO clientdata (ROWID, cClientCode, nRegionDataID) VALUES (1, 'C2', 0)");
    const std::string a = Region(2);
    ASSERT_EQ(Import(Package("c.upz2", "CCC")), 1) << m_log;
    EXPECT_EQ(Rows("SELECT cClientCode FROM clientdata WHERE nRegionDataID=1"),
              std::vector<std::string>{"C2`1.1"});
    EXPECT_TRUE(Rows("SELECT * FROM dir WHERE nRegionDataID=1").empty());
    EXPECT_EQ(Region(2), a);
    EXPECT_EQ(Region(0), own);
}

// The merge writes the live tables by their database's name: each reaches the change watch, whose
// counters tell every workstation's open lists to reload, and the watch still writes afterwards.
TEST_F(RegisterImportTest, TheMergedTablesReachTheChangeWatch) {
    FillSender();
    const CString path = Package("a.upz2", "AAA");
    CxMySQLWatch watch;
    SQL().SetWatch(&watch);
    for (const char16_t* table :
         {u"dir", u"clientdata", u"clientdatachanges", u"dailyreport", u"dailyvisits", u"orginf", u"towns"})
        SQL().WatchTable(table);
    ASSERT_EQ(SQL().StartWatch(), 1);
    for (int i = 0; i < CxMySQLWatch::kPollTicks; ++i)
        watch.Tick();
    const int nResult = Import(path);
    for (int i = 0; i < CxMySQLWatch::kWriteTicks; ++i)
        watch.Tick();
    const std::vector<std::string> counters =
        Rows("SELECT cTable FROM watchdog WHERE nChangeID>0 ORDER BY cTable");
    Run(u"UPDATE towns SET cShortName=cShortName");
    for (int i = 0; i < CxMySQLWatch::kWriteTicks; ++i)
        watch.Tick();
    const std::vector<std::string> after = Rows("SELECT cTable FROM watchdog WHERE cTable='TOWNS'");
    SQL().SetWatch(nullptr);
    ASSERT_EQ(nResult, 1) << m_log;
    EXPECT_EQ(counters, (std::vector<std::string>{"CLIENTDATA", "CLIENTDATACHANGES", "DAILYREPORT",
                                                  "DAILYVISITS", "DIR", "ORGINF"}));
    EXPECT_EQ(after, std::vector<std::string>{"TOWNS"});
}

TEST_F(RegisterImportTest, ThePackageTheRegisterExportsMergesIntoAnotherDatabase) {
    FillSender();
    // The export checks the database first, and that check removes visit lines whose item is no
    // material: these lines hand out one.
    Sender("INSERT INTO dir (ROWID, nGroupID, bIsFolder, cString, nDirType, nRegionDataID) VALUES "
           "(13, 0, 0, 'Шприцы', 3, 0)");
    Sender("UPDATE dailyvisits SET nItem=13");
    const std::string file = ExportSender("out");
    ASSERT_FALSE(file.empty());
    const std::string own = Region(0), third = Region(1);
    ASSERT_EQ(Import(Path(CString::FromUtf8("out\\" + file))), 1)
        << m_log << (m_questions.empty() ? "" : m_questions.back());
    // Signed by the sender's new key: its fingerprint was asked about.
    ASSERT_FALSE(m_questions.empty());
    EXPECT_NE(m_questions[0].find("Отпечаток ключа"), std::string::npos) << m_questions[0];
    EXPECT_EQ(Rows("SELECT cClientCode FROM clientdata WHERE nRegionDataID=2 ORDER BY ROWID"),
              (std::vector<std::string>{"AB12`2.10", "N", "AB12`2.12"}));
    EXPECT_EQ(Rows("SELECT cOrgID FROM orginf WHERE ROWID=2"), std::vector<std::string>{"AAA"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM dailyvisits WHERE nRegionDataID=2").at(0), "2");
    EXPECT_EQ(Region(0), own);
    EXPECT_EQ(Region(1), third);
    // Neither the export nor the merge ran a statement on a table that is not there.
    EXPECT_EQ(InternalErrorLog().find("doesn't exist"), std::string::npos) << InternalErrorLog();
}

// A zero byte and every character up to U+00FF reach the other database as they were, through the
// register's export and the import, in both forms.
TEST_F(RegisterImportTest, AZeroByteAndEveryCharacterUpToFFSurviveExportAndImport) {
    FillSender();
    std::u16string low, high;
    for (int i = 0; i < 128; ++i) {
        low += char16_t(i);
        high += char16_t(128 + i);
    }
    auto hex = [](const std::u16string& text) {
        std::string utf8 = CString(text.c_str(), int(text.size())).ToUtf8(), out;
        static const char digits[] = "0123456789ABCDEF";
        for (const unsigned char c : utf8) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    };
    Sender("UPDATE orginf SET cAddress=CONVERT(UNHEX('" + hex(low) +
           "') USING utf8mb4), cPhone=CONVERT(UNHEX('" + hex(high) + "') USING utf8mb4) WHERE ROWID=0");
    // The unsigned XML form first: once the sender's key is trusted, only signed packages are.
    for (const bool bXML : {true, false}) {
        SCOPED_TRACE(bXML ? "xml" : "compound");
        const std::string folder = bXML ? "outx" : "outc";
        const std::string file = ExportSender(folder, bXML);
        ASSERT_FALSE(file.empty());
        Live("UPDATE orginf SET cAddress='', cPhone='' WHERE cOrgID='AAA'");
        ASSERT_EQ(Import(Path(CString::FromUtf8(folder + "\\" + file))), 1) << m_log;
        EXPECT_EQ(
            Rows(
                "SELECT HEX(CONVERT(cAddress USING utf8mb4)), HEX(CONVERT(cPhone USING utf8mb4)) FROM orginf "
                "WHERE cOrgID='AAA'"),
            std::vector<std::string>{hex(low) + "|" + hex(high)});
    }
}

TEST_F(RegisterImportTest, ComparisonDataIsRecordedUnderOneLoadAndRolledBackWithTheMerge) {
    FillSender();
    const CString path = Package("a.upz2", "AAA");
    ASSERT_EQ(Import(path, "1"), 1) << m_log;
    const auto loads = Rows("SELECT nLoadID, nRegionDataID, dDate FROM cmp_loadids");
    ASSERT_EQ(loads.size(), 1u);
    const std::string load = loads[0].substr(0, loads[0].find('|'));
    EXPECT_EQ(loads[0], load + "|2|2026-03-09");
    // The package's own keys, folders left out.
    EXPECT_EQ(Rows("SELECT ROWID, nLoadID, dDate FROM cmp_dailyreport ORDER BY ROWID"),
              (std::vector<std::string>{"30|" + load + "|2026-03-01", "31|" + load + "|2026-03-05"}));
    EXPECT_EQ(Rows("SELECT ROWID, nReportID, nClientID FROM cmp_visits ORDER BY ROWID"),
              (std::vector<std::string>{"50|30|10", "51|31|12"}));
    EXPECT_EQ(Rows("SELECT ROWID, cString FROM cmp_dir ORDER BY ROWID"),
              (std::vector<std::string>{"8|Работник", "9|Без папки"}));
    EXPECT_EQ(Rows("SELECT ROWID, cClientID FROM cmp_clients ORDER BY ROWID"),
              (std::vector<std::string>{"10|AB12", "11|", "12|AB12`4.77"}));

    // A later failure takes the comparison rows with it.
    const Snapshot before = Take();
    CSQLImportWizardProcessor::SetFaultFunction(
        [](LPCWSTR pszPoint) { return CString(pszPoint) == u"commit"; });
    EXPECT_EQ(Import(path, "1"), 0) << m_log;
    CSQLImportWizardProcessor::SetFaultFunction(nullptr);
    EXPECT_EQ(Take(), before);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM cmp_loadids").at(0), "1");
}

TEST_F(RegisterImportTest, TheCheckOnLoadRepairsThePackageAndLeavesTheLiveRowsAlone) {
    FillSender();
    // The lines hand out a material, which the check asks of them; one line's statement is not
    // there, in A's package and in B itself.
    Sender("INSERT INTO dir (ROWID, nGroupID, bIsFolder, cString, nDirType, nRegionDataID) VALUES "
           "(13, 0, 0, 'Шприцы', 3, 0)");
    Sender("INSERT INTO dailyvisits (ROWID, nReportID, nClientID, nItem, nCount, nRegionDataID) VALUES "
           "(52, 39, 10, 13, 5, 0)");
    Sender("UPDATE dailyvisits SET nItem=13");
    Live("INSERT INTO dailyvisits (ROWID, nReportID, nClientID, nItem, nCount, nRegionDataID) VALUES "
         "(72, 69, 40, 901, 6, 0)");
    // Every table, as the register exports them: the checks look at more than the merged ones.
    std::vector<std::string> tables;
    for (const std::string& table : Tables(m_sender))
        if (table != "watchdog" && table != "syslog")
            tables.push_back(table);
    const CString path = WritePackage("a.upz2", PackageHeader("AAA"), SenderTables(tables));
    RegisterConsistencyTests();
    const struct {
        const char* pszTest;
        std::vector<std::string> counts; // of the visit lines merged
    } cases[] = {{"0", {"3", "4", "5"}}, {"1", {"3", "4"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszTest);
        ASSERT_EQ(Import(path, "0", c.pszTest), 1) << m_log;
        EXPECT_EQ(Rows("SELECT nCount FROM dailyvisits WHERE nRegionDataID=2 ORDER BY ROWID"), c.counts)
            << m_log;
        EXPECT_EQ(Rows("SELECT nReportID FROM dailyvisits WHERE ROWID=72"), std::vector<std::string>{"69"});
        // The lock is given back (other programs on the server may hold it meanwhile), and the
        // connection is back on the live database.
        EXPECT_EQ(Rows("SELECT IFNULL(IS_USED_LOCK('dblock'),0)=CONNECTION_ID()"),
                  std::vector<std::string>{"0"});
        EXPECT_EQ(Rows("SELECT DATABASE()"), std::vector<std::string>{Name()});
        EXPECT_TRUE(ScratchDatabases().empty());
    }
}

// With a prefix the organisation is looked for in the organisations table saved under it.
TEST_F(RegisterImportTest, TheOrganisationIsFoundAndNumberedInTheTableSavedUnderAPrefix) {
    Live("CREATE TABLE `__backup__orginf` LIKE orginf");
    Live("INSERT INTO `__backup__orginf` (ROWID, cOrgID, cOrgName) VALUES (0, 'BBB', 'Своя'), (5, 'EEE', "
         "'Пятая')");
    const struct {
        const char16_t* code;
        const char16_t* prefix;
        int found, registered;
    } cases[] = {
        {u"EEE", u"__backup__", 5, 5},
        {u"CCC", u"__backup__", -1, 6},
        {u"CCC", nullptr, 1, 1},
        {u"EEE", nullptr, -1, 2},
    };
    CTandorSQLImportWizard_Helper hooks;
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8() + (c.prefix != nullptr ? " saved" : " live"));
        EXPECT_EQ(hooks.FindRegionID(c.code, c.prefix), c.found);
        EXPECT_EQ(hooks.RegisterOrgID(c.code, c.prefix), c.registered);
    }
}

TEST_F(RegisterImportTest, TheDatabaseLockStaysHeldAfterTheOrganisationIsRegistered) {
    FillSender();
    auto other = Connect();
    // Seen from another workstation while the import registers the organisation.
    std::string seen;
    CSQLImportWizardProcessor::SetFaultFunction([&](LPCWSTR pszPoint) {
        if (CString(pszPoint) == u"prepare") {
            const auto rows = Run(*other, u"SELECT IS_USED_LOCK('dblock')");
            seen = rows.at(0).at(0).value_or("NULL");
        }
        return false;
    });
    ASSERT_EQ(Import(Package("a.upz2", "AAA")), 1) << m_log;
    CSQLImportWizardProcessor::SetFaultFunction(nullptr);
    EXPECT_EQ(seen, std::to_string(SQL().GetConnectionId()));
    // The lock is the server's: another program on the same server may hold it now, the import not.
    EXPECT_NE(Run(*other, u"SELECT IS_USED_LOCK('dblock')").at(0).at(0), seen);
}

// An import killed at any statement leaves, after the next login's clean-up, B as it was or with the
// package merged, never between. A worker process imports on a connection that kills the process
// when it is about to send its Nth statement.
class ImportKillTest : public RegisterImportTest {
protected:
    void SetUp() override {
        RegisterImportTest::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        FillSender();
        m_path = Package("k.upz2", "AAA");
        m_old = Take();
        // A killed worker leaves its private copy of the package: in the test's folder, which goes.
        const char* pszTemp = std::getenv("TMPDIR");
        m_oldTemp = pszTemp != nullptr ? pszTemp : "";
        std::filesystem::create_directories(m_native + "/tmp");
        ::setenv("TMPDIR", (m_native + "/tmp").c_str(), 1);
    }
    void TearDown() override {
        if (m_oldTemp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_oldTemp.c_str(), 1);
        RegisterImportTest::TearDown();
    }
    // Imports in a worker that dies at the statement nLimit (0: never).
    testsupport::WorkerRun RunWorker(long nLimit) {
        return testsupport::RunKillingWorker(*this, nLimit, [this] { return Import(m_path); });
    }
    // The next login after the worker.
    void Login() {
        auto login = testsupport::LoginAfterWorker(*this);
        for (int i = 0; i < 200 && !ScratchDatabases().empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            RemoveTemporaryTables(login.get(), 1, 1);
        }
        EXPECT_TRUE(ScratchDatabases().empty());
    }
    // Back to B before the import: the organisation's rows and its registration go.
    void Reset() {
        for (const char* table : {"dir", "clientdata", "clientdatachanges", "dailyreport", "dailyvisits"})
            Live(std::string("DELETE FROM `") + Name() + "`." + table + " WHERE nRegionDataID=2");
        Live("DELETE FROM `" + Name() + "`.orginf WHERE ROWID=2");
        Live("DELETE FROM `" + Name() +
             "`.dbsettings WHERE cVariable LIKE 'ExchangeKey.%' OR "
             "cVariable='ExchangeLoads'");
    }
    // From B before the import, a run killed at its nLimit-th statement and the next login: B is
    // counted as it was (nOld) or as merged (nNew), and anything else fails.
    void KillAt(long nLimit, const Snapshot& merged, int& nOld, int& nNew) {
        Reset();
        ASSERT_EQ(Take(), m_old);
        EXPECT_TRUE(RunWorker(nLimit).killed) << nLimit;
        Login();
        const Snapshot now = Take();
        if (now == m_old)
            ++nOld;
        else if (now == merged)
            ++nNew;
        else
            ADD_FAILURE() << "statement " << nLimit << " left a mixed database";
    }
    CString m_path;
    Snapshot m_old;
    std::string m_oldTemp;
};

TEST_F(ImportKillTest, AKilledImportLeavesBAsItWasOrMerged) {
    const testsupport::WorkerRun whole = RunWorker(0);
    const long nTotal = whole.statements;
    ASSERT_GT(nTotal, 20);
    ASSERT_FALSE(whole.killed);
    const Snapshot merged = Take();
    ASSERT_NE(merged, m_old);
    int nOld = 0, nNew = 0;
    // The last draws aim at the end of the run: the commit and what follows it.
    for (const long nLimit : testsupport::KillPoints(nTotal, 20, 20261218))
        ASSERT_NO_FATAL_FAILURE(KillAt(nLimit, merged, nOld, nNew));
    EXPECT_GT(nOld, 0);
    EXPECT_GT(nNew, 0);
}

// The first package of a code has its key trusted in the merge's transaction: killed at any
// statement from its COMMIT to its end, the import leaves B with the rows and the key, or with
// neither.
TEST_F(ImportKillTest, AKillAfterTheCommitLeavesTheRowsAndTheKeyTogether) {
    CExchangeKey key;
    CString error;
    ASSERT_TRUE(key.Load(m_native + "/sender.key", TRUE, error)) << error.ToUtf8();
    ASSERT_TRUE(SignPackageFile(m_path, key));
    const testsupport::WorkerRun whole = RunWorker(0);
    const long nCommit = whole.commitAt, nTotal = whole.statements;
    ASSERT_FALSE(whole.killed);
    ASSERT_GT(nCommit, 20);
    ASSERT_GT(nTotal, nCommit);
    EXPECT_EQ(Rows("SELECT cValue FROM dbsettings WHERE cVariable LIKE 'ExchangeKey.%'"),
              std::vector<std::string>{ToHex(key.GetPublicKey())});
    const Snapshot merged = Take();
    int nOld = 0, nNew = 0;
    for (long nLimit = nCommit; nLimit <= nTotal; ++nLimit)
        ASSERT_NO_FATAL_FAILURE(KillAt(nLimit, merged, nOld, nNew)) << "COMMIT " << nCommit;
    EXPECT_EQ(nOld, 1); // the COMMIT itself never reached the server
    EXPECT_GT(nNew, 0);
}

// A second workstation saving a statement while the import runs keeps it.
TEST_F(RegisterImportTest, AStatementSavedElsewhereDuringTheImportIsKept) {
    FillSender();
    auto other = Connect();
    CSQLImportWizardProcessor::SetFaultFunction([&](LPCWSTR pszPoint) {
        if (CString(pszPoint) == u"prepare")
            Run(*other,
                u"INSERT INTO dailyreport (dDate, nWorkPlace, nRegionDataID) VALUES ('2026-04-01', 901, 0)");
        return false;
    });
    const int nResult = Import(Package("a.upz2", "AAA"));
    CSQLImportWizardProcessor::SetFaultFunction(nullptr);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM dailyreport WHERE dDate='2026-04-01'").at(0), "1");
    // Merged with its keys above the new statement's, or refused whole.
    if (nResult == 1)
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM dailyreport WHERE nRegionDataID=2").at(0), "3");
    else
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM dailyreport WHERE nRegionDataID=2").at(0), "0");
    EXPECT_TRUE(ScratchDatabases().empty());
}

// A head organisation takes a subordinate back under a new key: the removal of its data forgets the
// key in the same transaction, so its next package is a first package again, asked about with the
// new key's fingerprint, and merges.
TEST_F(RegisterImportTest, ARemovedSendersNextPackageIsAskedAboutAsAFirstPackage) {
    FillSender();
    CExchangeKey lost, replaced;
    MakeKey(lost, "lost.key");
    MakeKey(replaced, "replaced.key");
    ASSERT_EQ(Import(SpeltPackage("first.upz2", "AAA", &lost)), 1) << m_log;
    ASSERT_EQ(TrustedKeys(), std::vector<std::string>{ToHex(lost.GetPublicKey())});
    const CString renewed = SpeltPackage("renewed.upz2", "AAA", &replaced);
    EXPECT_EQ(Import(renewed), 0);
    EXPECT_NE(m_log.find("подписан другим ключом"), std::string::npos) << m_log;

    const std::string region = Rows("SELECT ROWID FROM orginf WHERE cOrgID='AAA'").at(0);
    const std::string own = Region(0), third = Region(1);
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [](platform::test::ModalContext& ctx) -> INT_PTR {
                                    return (ctx.flags & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
                                });
    {
        CRemoveOrgWizard wizard(std::stol(region), u"AAA");
        ASSERT_TRUE(wizard.Create(IDD_WIZARD, nullptr));
        wizard.ShowWindow(SW_SHOW);
        platform::test::RunUntilIdle();
        wizard.SendMessage(WM_COMMAND, IDOK, 0);
        platform::test::RunUntilIdle();
        EXPECT_EQ(wizard.GetResult(), 1) << wizard.GetProcessor()->GetHistory().ToUtf8();
        wizard.DestroyWindow();
    }
    platform::test::ClearModalScripts();
    EXPECT_TRUE(TrustedKeys().empty());
    EXPECT_EQ(Region(std::stoi(region)), "");
    EXPECT_EQ(Region(0), own);
    EXPECT_EQ(Region(1), third);

    // Nor is any load of it listed any more.
    EXPECT_EQ(Loads(), std::vector<std::string>{""});
    ASSERT_EQ(Import(renewed), 1) << m_log;
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find("Это первый пакет организации AAA"), std::string::npos) << m_questions[0];
    EXPECT_NE(m_questions[0].find(ExchangeKeyFingerprint(replaced.GetPublicKey()).ToUtf8()),
              std::string::npos);
    EXPECT_EQ(TrustedKeys(), std::vector<std::string>{ToHex(replaced.GetPublicKey())});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM dailyvisits WHERE nRegionDataID=(SELECT ROWID FROM orginf WHERE "
                   "cOrgID='AAA')")
                  .at(0),
              "2");
}

// Packages of a subordinate imported out of order: the one made at 21:12 after the one made at 21:29
// is asked about, naming both dates, and in a batch skipped; either way the later statement stays
// until the user lets the older package replace it. The same package again, or a later one, is
// not asked about.
TEST_F(RegisterImportTest, AnOlderPackageIsAskedAboutOrSkippedAndTheLaterStatementStays) {
    FillSender();
    CExchangeKey key;
    MakeKey(key, "sender.key");
    const CString late = DatedPackage("late.upz2", "2026-12-25 21:29:00", key);
    // Made before the statement of 5 March was entered.
    Sender("DELETE FROM dailyvisits WHERE nReportID=31");
    Sender("DELETE FROM dailyreport WHERE ROWID=31");
    const CString early = DatedPackage("early.upz2", "2026-12-25 21:12:00", key);
    std::filesystem::create_directories(m_native + "/batch");
    std::filesystem::copy_file(Native(early), m_native + "/batch/early.upz2");

    ASSERT_EQ(Import(late), 1) << m_log; // the fingerprint question, answered Yes
    const int nRegion = std::stoi(Rows("SELECT ROWID FROM orginf WHERE cOrgID='AAA'").at(0));
    const std::string statements =
        "SELECT dDate FROM dailyreport WHERE nRegionDataID=" + std::to_string(nRegion) +
        " AND bIsFolder=0 ORDER BY dDate";
    ASSERT_EQ(Rows(statements), (std::vector<std::string>{"2026-03-01", "2026-03-05"}));
    const std::string rows = Region(nRegion);
    const std::string older =
        "Пакет создан раньше уже загруженного пакета организации AAA: этот пакет создан "
        "2026-12-25 21:12:00, загруженный создан 2026-12-25 21:29:00";

    m_nAnswer = IDNO;
    EXPECT_EQ(Import(early), 0) << m_log;
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find(older), std::string::npos) << m_questions[0];
    EXPECT_EQ(Region(nRegion), rows);
    m_nAnswer = IDYES;
    EXPECT_EQ(Import(Path(u"batch") + u"\\*.upz2"), 0) << m_log;
    EXPECT_TRUE(m_questions.empty());
    EXPECT_NE(m_log.find(older + ": при пакетной загрузке он пропускается"), std::string::npos) << m_log;
    EXPECT_NE(m_log.find("(!) Файл пропущен: early.upz2"), std::string::npos) << m_log;
    EXPECT_EQ(Region(nRegion), rows);
    // The same package again is no older than itself.
    ASSERT_EQ(Import(late), 1) << m_log;
    EXPECT_TRUE(m_questions.empty());
    EXPECT_EQ(Region(nRegion), rows);
    EXPECT_EQ(Loads(), std::vector<std::string>{"AAA\t2026-12-25 21:29:00\n"});

    // Let through, the older one replaces the later rows; then it is the last one, and the later
    // package merges without a question.
    ASSERT_EQ(Import(early), 1) << m_log;
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(Rows(statements), std::vector<std::string>{"2026-03-01"});
    ASSERT_EQ(Import(late), 1) << m_log;
    EXPECT_TRUE(m_questions.empty());
    EXPECT_EQ(Rows(statements), (std::vector<std::string>{"2026-03-01", "2026-03-05"}));
    EXPECT_EQ(Loads(), std::vector<std::string>{"AAA\t2026-12-25 21:29:00\nAAA\t2026-12-25 21:12:00\n"
                                                "AAA\t2026-12-25 21:29:00\n"});
    EXPECT_TRUE(ScratchDatabases().empty());
}

// The closing code is the head's record of what it gave the subordinate: the subordinate's next
// package replaces the rest of its row, never that code, and a first package brings none.
TEST_F(RegisterImportTest, TheClosingCodeTheHeadGaveStaysAfterTheNextPackage) {
    FillSender();
    Sender("UPDATE orginf SET cCloseCode='A-2020-0101-1' WHERE ROWID=0");
    ASSERT_EQ(Import(Package("first.upz2", "AAA")), 1) << m_log;
    const std::string region = Rows("SELECT ROWID FROM orginf WHERE cOrgID='AAA'").at(0);
    const std::string row = "SELECT cOrgName, cCloseCode FROM orginf WHERE ROWID=" + region;
    EXPECT_EQ(Rows(row), std::vector<std::string>{"Отправитель|"});
    Live("UPDATE orginf SET cCloseCode='A-2027-0101-3735928559' WHERE ROWID=" + region);
    Sender("UPDATE orginf SET cOrgName='Отправитель, новое имя' WHERE ROWID=0");
    ASSERT_EQ(Import(Package("second.upz2", "AAA")), 1) << m_log;
    EXPECT_EQ(Rows(row), std::vector<std::string>{"Отправитель, новое имя|A-2027-0101-3735928559"});
}

// The one form of a code against the server, over every character a code may hold: two codes have
// one key exactly when orginf.cOrgID's own comparison takes them for equal, and a key compares
// equal to its code there, letter for letter (each of its letters one weight of the collation).
TEST_F(RegisterImportTest, TheOneFormOfACodeIsTheComparisonOfItsColumn) {
    const auto column =
        Query("SELECT CHARACTER_SET_NAME, COLLATION_NAME FROM information_schema.COLUMNS WHERE "
              "TABLE_SCHEMA=DATABASE() AND TABLE_NAME='orginf' AND COLUMN_NAME='cOrgID'");
    ASSERT_EQ(column.size(), 1u);
    const std::string type = "VARCHAR(8) CHARACTER SET " + *column[0][0] + " COLLATE " + *column[0][1];
    ASSERT_TRUE(
        Exec("CREATE TEMPORARY TABLE codechars (cp INT PRIMARY KEY, c " + type + ", k " + type + ")"));
    std::vector<char16_t> chars;
    std::string values;
    for (unsigned cp = 1; cp < 0x10000; ++cp) {
        const CString one(char16_t(cp), 1);
        // A space is a code's character only between others.
        if (!IsPlainOrgCode(u"A" + one + u"A") && !IsPlainOrgCode(u"\u0410" + one + u"\u0410"))
            continue;
        chars.push_back(char16_t(cp));
        const std::string key = ToHex(OrgCodeKey(u"A" + one).Mid(1).ToUtf8());
        values += (values.empty() ? "(" : ",(") + std::to_string(cp) + ",CONVERT(UNHEX('" +
                  ToHex(one.ToUtf8()) + "') USING utf8mb4),CONVERT(UNHEX('" + key + "') USING utf8mb4))";
    }
    // Latin and Cyrillic letters of both cases, the digits and the nine marks.
    ASSERT_EQ(chars.size(), 147u);
    ASSERT_TRUE(Exec("INSERT INTO codechars VALUES " + values));
    EXPECT_TRUE(
        Query("SELECT cp FROM codechars WHERE c<>k OR LENGTH(WEIGHT_STRING(k))<>2*CHAR_LENGTH(k)").empty());
    std::set<std::pair<unsigned, unsigned>> equal;
    for (const auto& row : Query("SELECT a.cp, b.cp FROM codechars a JOIN codechars b ON a.c=b.c"))
        equal.emplace(std::stoul(*row[0]), std::stoul(*row[1]));
    for (const char16_t a : chars) {
        for (const char16_t b : chars) {
            const bool bOneKey = OrgCodeKey(u"A" + CString(a, 1)) == OrgCodeKey(u"A" + CString(b, 1));
            EXPECT_EQ(bOneKey, equal.count({a, b}) != 0) << std::hex << unsigned(a) << " " << unsigned(b);
        }
    }
}

// Codes the server keeps apart are organisations of their own, each asked about as new and merged
// into its own region, the first one's rows untouched; codes it takes for one are one organisation,
// whose re-send merges into its rows without a question or a server error.
TEST_F(RegisterImportTest, CodesAreOneOrganisationExactlyWhenTheServerComparesThemEqual) {
    FillSender();
    CExchangeKey first, second;
    MakeKey(first, "first.key");
    MakeKey(second, "second.key");
    const struct {
        const char *code, *other;
        bool bOne;
    } pairs[] = {
        {"ИВА", "ЙВА", false},     {"УЛА", "ЎЛА", false}, {"ІВА", "ЇВА", false},  {"ГРУПА", "ҐРУПА", true},
        {"ORG№1", "ORGNO1", true}, {"abc", "ABC", true},  {"ЁЛКА", "ЕЛКА", true},
    };
    int nFile = 0;
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(pair.code) + " " + pair.other);
        ASSERT_EQ(Import(SpeltPackage("p" + std::to_string(++nFile) + ".upz2", pair.code, &first)), 1)
            << m_log;
        ASSERT_EQ(m_questions.size(), 1u);
        const std::string region = Rows("SELECT ROWID FROM orginf WHERE ROWID>1").at(0);
        const std::string rows = Region(std::stoi(region));
        const CString again =
            SpeltPackage("p" + std::to_string(++nFile) + ".upz2", pair.other, pair.bOne ? &first : &second);
        EXPECT_EQ(Import(again), 1) << m_log;
        EXPECT_EQ(m_log.find("Код ошибки MySQL"), std::string::npos) << m_log;
        EXPECT_EQ(m_log.find("Дублирование"), std::string::npos) << m_log;
        if (pair.bOne) {
            EXPECT_TRUE(m_questions.empty());
            EXPECT_EQ(Rows("SELECT ROWID, cOrgID FROM orginf WHERE ROWID>1"),
                      std::vector<std::string>{region + "|" + pair.other});
            EXPECT_EQ(TrustedKeys(), std::vector<std::string>{ToHex(first.GetPublicKey())});
        } else {
            ASSERT_EQ(m_questions.size(), 1u);
            EXPECT_NE(m_questions[0].find(std::string("Это первый пакет организации ") + pair.other),
                      std::string::npos)
                << m_questions[0];
            EXPECT_EQ(Region(std::stoi(region)), rows);
            EXPECT_EQ(Rows("SELECT cOrgID FROM orginf WHERE ROWID>" + region),
                      std::vector<std::string>{pair.other});
            EXPECT_EQ(TrustedKeys().size(), 2u);
        }
        // The next pair starts from the two organisations of the fixture.
        for (const char* table : {"dir", "clientdata", "clientdatachanges", "dailyreport", "dailyvisits"})
            Live(std::string("DELETE FROM ") + table + " WHERE nRegionDataID>1");
        Live("DELETE FROM orginf WHERE ROWID>1");
        Live("DELETE FROM dbsettings WHERE cVariable LIKE 'ExchangeKey.%'");
    }
}

// The own organisation's code may be any text: a package whose code the server takes for it (a
// full-width own code) is the own organisation's, refused as such, never another organisation.
TEST_F(RegisterImportTest, APackageTheServerTakesForTheOwnCodeIsRefusedAsTheOwn) {
    FillSender();
    Live("UPDATE orginf SET cOrgID='\xEF\xBC\xA2\xEF\xBC\xA2\xEF\xBC\xA2' WHERE ROWID=0"); // ＢＢＢ
    const Snapshot before = Take();
    EXPECT_EQ(Import(SpeltPackage("own.upz2", "BBB", nullptr)), 0);
    EXPECT_NE(m_log.find("Это пакет вашей организации (BBB)"), std::string::npos) << m_log;
    EXPECT_TRUE(m_questions.empty());
    EXPECT_EQ(Take(), before);
}

// A code too long for its key variable's hex name (the column holds 64 characters, and the server
// cuts a longer name silently) keeps its key under a digest name: a re-send is taken without a
// question, two long codes that begin alike keep a key each, and the removal forgets the one.
TEST_F(RegisterImportTest, ALongCodeKeepsItsKey) {
    FillSender();
    CExchangeKey one, other;
    MakeKey(one, "one.key");
    MakeKey(other, "other.key");
    const std::string first = "ОБЛАСТНОЙ ЦЕНТР ПОМОЩИ 1", second = "ОБЛАСТНОЙ ЦЕНТР ПОМОЩИ 2";
    ASSERT_EQ(Import(SpeltPackage("a.upz2", first, &one)), 1) << m_log;
    ASSERT_EQ(Import(SpeltPackage("b.upz2", second, &other)), 1) << m_log;
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find("Это первый пакет"), std::string::npos) << m_questions[0];
    int nFile = 0;
    for (const auto& [code, pKey] : {std::pair{first, &one}, std::pair{second, &other}}) {
        EXPECT_EQ(Import(SpeltPackage("again" + std::to_string(++nFile) + ".upz2", code, pKey)), 1) << m_log;
        EXPECT_TRUE(m_questions.empty()) << code;
    }
    EXPECT_EQ(Rows("SELECT COUNT(*), MAX(CHAR_LENGTH(cVariable)) FROM dbsettings WHERE cVariable LIKE "
                   "'ExchangeKey.%'"),
              std::vector<std::string>{"2|64"});
    ASSERT_TRUE(ForgetExchangeKeys(&SQL(), u"областной центр помощи 1"));
    EXPECT_EQ(TrustedKeys(), std::vector<std::string>{ToHex(other.GetPublicKey())});
}

// A package announced as a new organisation's goes into a new region: when the organisation was
// registered meanwhile (another workstation's import), it is refused, naming that organisation, and
// those rows stay. A known organisation without a trusted key is asked about as that organisation.
TEST_F(RegisterImportTest, APackageAnnouncedAsNewNeverReplacesAnOrganisationsRows) {
    FillSender();
    CExchangeKey key;
    MakeKey(key, "key.key");
    const CString package = SpeltPackage("new.upz2", "ҐРУПА", &key);
    CSQLImportWizardProcessor::SetFaultFunction([&](LPCWSTR pszPoint) {
        if (CString(pszPoint) == u"transaction") {
            Live("INSERT INTO orginf (ROWID, cOrgID) VALUES (7, 'ГРУПА')");
            Live("INSERT INTO dailyreport (ROWID, dDate, nRegionDataID) VALUES (700, '2026-02-01', 7)");
        }
        return false;
    });
    EXPECT_EQ(Import(package), 0);
    CSQLImportWizardProcessor::SetFaultFunction(nullptr);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find("Это первый пакет организации"), std::string::npos) << m_questions[0];
    EXPECT_NE(
        m_log.find("Пакет объявлен как пакет новой организации ҐРУПА (U+0490 U+0420 U+0423 U+041F U+0410), "
                   "но его данные заменили бы данные организации ГРУПА"),
        std::string::npos)
        << m_log;
    EXPECT_EQ(Rows("SELECT ROWID, dDate FROM dailyreport WHERE nRegionDataID=7"),
              std::vector<std::string>{"700|2026-02-01"});
    EXPECT_TRUE(TrustedKeys().empty());

    // The row is there now: the same package is that organisation's, whose rows it replaces.
    EXPECT_EQ(Import(package), 1) << m_log;
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0].find("Это первый пакет"), std::string::npos) << m_questions[0];
    EXPECT_NE(m_questions[0].find("в базе уже есть данные организации ГРУПА"), std::string::npos)
        << m_questions[0];
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM dailyreport WHERE nRegionDataID=7").at(0), "3");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM orginf").at(0), "3");
}

// A removed organisation's keys go under every spelling (a key an earlier build or a restored backup
// stored under another one): its next package is a first package, which a batch skips.
TEST_F(RegisterImportTest, TheRemovalForgetsTheKeysOfEverySpellingOfTheCode) {
    FillSender();
    CExchangeKey key;
    MakeKey(key, "key.key");
    ASSERT_EQ(Import(SpeltPackage("first.upz2", "AAA", &key)), 1) << m_log;
    const std::string hexKey = ToHex(key.GetPublicKey());
    for (const char* spelling : {"aaa", " Aaa", "AAA"})
        Live("REPLACE dbsettings (cVariable, cValue) VALUES ('ExchangeKey." + ToHex(spelling) + "', '" +
             hexKey + "')");
    Live("INSERT INTO dbsettings (cVariable, cValue) VALUES ('ExchangeKey." + ToHex("AAB") + "', 'other')");
    const std::string region = Rows("SELECT ROWID FROM orginf WHERE cOrgID='AAA'").at(0);
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [](platform::test::ModalContext& ctx) -> INT_PTR {
                                    return (ctx.flags & MB_YESNO) == MB_YESNO ? IDYES : IDOK;
                                });
    {
        CRemoveOrgWizard wizard(std::stol(region), u"AAA");
        ASSERT_TRUE(wizard.Create(IDD_WIZARD, nullptr));
        wizard.ShowWindow(SW_SHOW);
        platform::test::RunUntilIdle();
        wizard.SendMessage(WM_COMMAND, IDOK, 0);
        platform::test::RunUntilIdle();
        EXPECT_EQ(wizard.GetResult(), 1) << wizard.GetProcessor()->GetHistory().ToUtf8();
        wizard.DestroyWindow();
    }
    platform::test::ClearModalScripts();
    EXPECT_EQ(TrustedKeys(), std::vector<std::string>{"other"});

    std::filesystem::create_directories(m_native + "/batch");
    SpeltPackage("batch\\aaa.upz2", "aaa", &key);
    EXPECT_EQ(Import(Path(u"batch") + u"\\*.upz2"), 0);
    EXPECT_TRUE(m_questions.empty());
    EXPECT_NE(m_log.find("Ключ организации aaa еще не подтвержден: при пакетной загрузке пакет пропускается"),
              std::string::npos)
        << m_log;
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM orginf").at(0), "2");
    EXPECT_EQ(Import(SpeltPackage("single.upz2", "aaa", &key)), 1) << m_log;
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find("Это первый пакет организации aaa"), std::string::npos) << m_questions[0];
}

// The first start of this build converts the keys of earlier builds once: a key under a code's own
// spelling or under the earlier fold goes to the one organisation whose code it was stored for; a key
// of no organisation, of two (the earlier fold made ИВА of ЙВА) or beside another key of its
// organisation is dropped and the log names it, and that sender's next package is asked about again.
TEST_F(RegisterImportTest, EarlierKeysAreConvertedOnceAtTheFirstStart) {
    CvSQLSysLog_Container log;
    Live("INSERT INTO orginf (ROWID, cOrgID) VALUES (2, 'ИВА'), (3, 'ЙВА'), (4, 'ГРУПА'), (5, 'AAA'), "
         "(6, 'ЕЛКА'), (7, 'УЛА'), (8, 'ORGNO1')");
    const struct {
        const char* named; // the code the variable is named by
        const char* value;
        const char* owner; // the code it is kept under, none: dropped
    } keys[] = {
        {"ИВА", "k1", nullptr},                             // the earlier fold of ИВА and of ЙВА
        {"ҐРУПА", "k2", "ГРУПА"},                           // an exact spelling
        {"aaa", "k3", "AAA"},      {"AAA", "k3", "AAA"},    // two spellings, one key
        {"ЕЛКА", "k4", nullptr},   {"ёлка", "k5", nullptr}, // two keys of one organisation
        {"ЎЛА", "k6", nullptr},                             // the server keeps ЎЛА apart from УЛА
        {"ZZZ", "k7", nullptr},                             // no organisation
        {"ORG№1", "k8", "ORGNO1"},
    };
    for (const auto& key : keys)
        Live("INSERT INTO dbsettings (cVariable, cValue) VALUES ('ExchangeKey." + ToHex(key.named) + "', '" +
             key.value + "')");
    // An earlier build's name of a long code, which the server cut to the column's 64 characters.
    Live("INSERT INTO orginf (ROWID, cOrgID) VALUES (9, 'ОБЛАСТНОЙ ЦЕНТР ПОМОЩИ')");
    Live("INSERT INTO dbsettings (cVariable, cValue) VALUES ('ExchangeKey." +
         ToHex("ОБЛАСТНОЙ ЦЕНТР ПОМОЩИ") + "', 'k10')");
    Live("DELETE FROM dbsettings WHERE cVariable='ExchangeKeyForm'");
    Live("DELETE FROM syslog");
    ASSERT_EQ(UpdateDatabase(), 1);
    std::vector<std::string> expected;
    std::string logged;
    for (const std::string& row : Rows("SELECT cText FROM syslog"))
        logged += row + "\n";
    for (const auto& key : keys) {
        if (key.owner != nullptr) {
            const std::string row =
                "ExchangeKey." + ToHex(OrgCodeKey(CString::FromUtf8(key.owner)).ToUtf8()) + "|" + key.value;
            if (std::find(expected.begin(), expected.end(), row) == expected.end())
                expected.push_back(row);
        } else {
            EXPECT_NE(logged.find(std::string("Ключ организации ") + key.named + " удален"),
                      std::string::npos)
                << key.named << "\n"
                << logged;
        }
    }
    EXPECT_NE(
        logged.find("Ключ организации ExchangeKey." + ToHex("ОБЛАСТНОЙ ЦЕНТР ").substr(0, 52) + " удален"),
        std::string::npos)
        << logged;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Rows("SELECT cVariable, cValue FROM dbsettings WHERE cVariable LIKE 'ExchangeKey.%' ORDER BY "
                   "cVariable"),
              expected);

    // Once: a key stored later under another spelling stays as it is, and speaks for nobody.
    Live("INSERT INTO dbsettings (cVariable, cValue) VALUES ('ExchangeKey." + ToHex("ива") + "', 'k9')");
    ASSERT_EQ(UpdateDatabase(), 1);
    EXPECT_EQ(Rows("SELECT cValue FROM dbsettings WHERE cVariable='ExchangeKey." + ToHex("ива") + "'"),
              std::vector<std::string>{"k9"});

    // ЙВА's key went: its next package is asked about, and a batch skips it.
    FillSender();
    CExchangeKey key;
    MakeKey(key, "key.key");
    std::filesystem::create_directories(m_native + "/batch");
    SpeltPackage("batch\\p.upz2", "ЙВА", &key);
    EXPECT_EQ(Import(Path(u"batch") + u"\\*.upz2"), 0);
    EXPECT_NE(m_log.find("еще не подтвержден: при пакетной загрузке пакет пропускается"), std::string::npos)
        << m_log;
    EXPECT_EQ(Import(SpeltPackage("p.upz2", "ЙВА", &key)), 1) << m_log;
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find("в базе уже есть данные организации ЙВА"), std::string::npos)
        << m_questions[0];
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM dailyreport WHERE nRegionDataID=3").at(0), "3");
}

// A package whose rows the server does not all keep (two rows on one key) is refused with that
// reason, on the loading lanes and on the one scratch connection alike, never with an error number
// the server did not give.
TEST_F(RegisterImportTest, ADuplicateKeyRefusalSaysWhy) {
    FillSender();
    auto tables = SenderTables({"orginf", "dir", "clientdata", "dailyreport", "dailyvisits", "dbsettings"});
    tables[2].records.push_back(tables[2].records.front());
    const CString package = WritePackage("dup.upz2", PackageHeader("AAA"), tables);
    for (const char* pszTest : {"0", "1"}) {
        SCOPED_TRACE(pszTest);
        const Snapshot before = Take();
        EXPECT_EQ(Import(package, "0", pszTest), 0);
        EXPECT_NE(m_log.find("Ошибка загрузки таблицы clientdata: сервер сохранил не все записи таблицы "
                             "(повторяющийся ключ"),
                  std::string::npos)
            << m_log;
        EXPECT_EQ(m_log.find("Код ошибки MySQL"), std::string::npos) << m_log;
        EXPECT_EQ(Take(), before);
    }
}

// A package whose code is a trusted code spelt otherwise never passes for that organisation: the
// same code in another case is held to its key, a code with an accent, an invisible character or
// letters of two alphabets is refused, and a code of another alphabet that only looks the same is
// asked about as the new organisation it is, its letters shown by their numbers. Alone or in a
// batch, in either form, the trusted organisation's rows stay as they were.
TEST_F(RegisterImportTest, ATrustedCodeSpeltOtherwiseNeverPassesForItsOrganisation) {
    FillSender();
    CExchangeKey trusted, forger;
    MakeKey(trusted, "trusted.key");
    MakeKey(forger, "forger.key");
    ASSERT_EQ(Import(SpeltPackage("trusted.upz2", "AAA", &trusted)), 1) << m_log;
    const std::string region = Rows("SELECT ROWID FROM orginf WHERE cOrgID='AAA'").at(0);
    // What a forger would put in.
    Sender("UPDATE clientdata SET cClientCode='XX99' WHERE ROWID=10");
    const std::string rows = Region(std::stoi(region));
    const std::vector<std::string> keys = TrustedKeys();
    const std::string zeroWidth = "AAA\xE2\x80\x8B",
                      accented = "\xC3\x80"
                                 "AA",
                      mixed = "\xD0\x90"
                              "AA",
                      cyrillic = "\xD0\x90\xD0\x90\xD0\x90";
    const struct {
        std::string code;
        bool bSigned;
        const char* reason; // in the log; none: asked as a first package
    } spellings[] = {
        {"aaa", true, "а этот пакет подписан другим ключом"},
        {"aaa", false, "а этот пакет не подписан"},
        {" AAA ", true, "а этот пакет подписан другим ключом"},
        {accented, true, "Недопустимый код организации"},
        {zeroWidth, true, "Недопустимый код организации"},
        {mixed, true, "Недопустимый код организации"},
        {"bbb", true, "Это пакет вашей организации"},
        {cyrillic, true, nullptr},
    };
    int nFile = 0;
    for (const auto& spelling : spellings) {
        for (const bool bXML : {false, true}) {
            for (const bool bBatch : {false, true}) {
                if (bXML && bBatch)
                    continue; // a batch takes the compound form only
                SCOPED_TRACE(spelling.code + (bXML ? " xml" : "") + (bBatch ? " batch" : ""));
                CString target;
                const std::string name = "p" + std::to_string(++nFile);
                if (bBatch) {
                    const std::string folder = "batch" + std::to_string(nFile);
                    std::filesystem::create_directories(m_native + "/" + folder);
                    SpeltPackage(folder + "\\p.upz2", spelling.code, spelling.bSigned ? &forger : nullptr);
                    target = Path(CString::FromUtf8(folder)) + u"\\*.upz2";
                } else {
                    target = SpeltPackage(name + (bXML ? ".upz2.xml" : ".upz2"), spelling.code,
                                          spelling.bSigned ? &forger : nullptr, bXML);
                }
                m_nAnswer = IDNO;
                EXPECT_EQ(Import(target), 0) << m_log;
                m_nAnswer = IDYES;
                if (spelling.reason != nullptr) {
                    EXPECT_TRUE(m_questions.empty());
                    EXPECT_NE(m_log.find(spelling.reason), std::string::npos) << m_log;
                } else if (bBatch) {
                    EXPECT_TRUE(m_questions.empty());
                    EXPECT_NE(m_log.find("еще не подтвержден"), std::string::npos) << m_log;
                } else {
                    ASSERT_EQ(m_questions.size(), 1u);
                    EXPECT_NE(m_questions[0].find("Это первый пакет организации"), std::string::npos);
                    EXPECT_NE(m_questions[0].find("U+0410 U+0410 U+0410"), std::string::npos)
                        << m_questions[0];
                }
                EXPECT_EQ(Region(std::stoi(region)), rows);
                EXPECT_EQ(TrustedKeys(), keys);
                EXPECT_TRUE(ScratchDatabases().empty());
            }
        }
    }
    // Confirmed, the lookalike is an organisation of its own.
    ASSERT_EQ(Import(SpeltPackage("last.upz2", cyrillic, &forger)), 1) << m_log;
    EXPECT_EQ(Region(std::stoi(region)), rows);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM orginf WHERE ROWID<>0 AND ROWID<>1").at(0), "2");
    EXPECT_EQ(TrustedKeys().size(), 2u);
}

} // namespace
