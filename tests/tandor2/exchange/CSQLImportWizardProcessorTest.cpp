// The merge of packages into the register's database with a plain hook object: keys shifted above
// the live ones, only the organisation's rows replaced, crafted packages refused and every failing
// step leaving the database as it was, the sender's signature checked.

#include "dbcore/backup/PackageSignature.h"
#include "tests/support/PeakGrowth.h"
#include "tests/tandor2/exchange/ImportPackageTestSupport.h"

#include "platform/base/fs/FileLock.h"
#include "platform/base/fs/PathMap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <set>

namespace {

using namespace importtest;

// Organisations by their code in orginf; every column keeps the library's expression.
class PlainHooks : public CSQLImportWizard_Helper {
public:
    CString GetOwnOrgID() override { return u"BBB"; }
    int FindRegionID(LPCTSTR pszOrgID, LPCTSTR pszPrefix) override {
        CxResult result = CxSQL::GetAppConnection()->Query(CString(u"SELECT ROWID FROM ") +
                                                           (pszPrefix != nullptr ? pszPrefix : u"") +
                                                           u"orginf WHERE cOrgID=" + SafeSQL(pszOrgID, 0));
        if (!result.isValid() || !result.FetchRow(-1))
            return -1;
        return std::stoi(result.SFieldValue(LONG(0)).ToUtf8());
    }
    int RegisterOrgID(LPCTSTR pszOrgID, LPCTSTR pszPrefix) override {
        if (m_nRegister != 0)
            return m_nRegister;
        const int nFound = FindRegionID(pszOrgID, pszPrefix);
        if (nFound > 0)
            return nFound;
        CxResult result = CxSQL::GetAppConnection()->Query(u"SELECT IFNULL(MAX(ROWID),0)+1 FROM orginf");
        return result.isValid() && result.FetchRow(-1) ? std::stoi(result.SFieldValue(LONG(0)).ToUtf8()) : -1;
    }
    CString OnGetMergeField(LPCTSTR, LPCTSTR, LPCTSTR pszDefault) override { return pszDefault; }
    int OnPrepareMerge() override { return m_bPrepare; }
    int OnPreMergeTable(LPCTSTR pszTable) override { return m_sRefusedTable != pszTable; }
    int QueryInsert(LPCTSTR pszTable, LPCTSTR pszSource, LPCTSTR pszTarget, const CStringArray& expressions,
                    const CStringArray* pColumns) override {
        if (m_sFailedInsert == pszTable)
            return 0;
        return CSQLImportWizard_Helper::QueryInsert(pszTable, pszSource, pszTarget, expressions, pColumns);
    }
    IARESULT OnBeforeMergeTables(CImportTablesList&) override { return m_before; }

    int m_nRegister = 0;
    int m_bPrepare = 1;
    CString m_sRefusedTable, m_sFailedInsert;
    IARESULT m_before = iaContinue;
};

class ImportProcessorTest : public ImportFixture {
protected:
    // A package of one largest legal cell, in the binary or the XML form, imported as LOAD DATA
    // rows or (bRows false, as where the server takes no such rows) by INSERT statements.
    void ExpectALargestLegalCellTakesLessThanTwiceItsLength(bool bXML, bool bRows = true) {
        const size_t nLimit = std::stoull(Rows("SELECT @@max_allowed_packet").at(0));
        const size_t nCell = nLimit - 64 * 1024;
        auto package = [&](const char* name, size_t nLength) {
            std::vector<TableSpec> tables = SenderTables({"orginf", "dir", "clientdata", "dbsettings"});
            for (TableSpec& t : tables) {
                if (t.name == "dir") {
                    // The package's own definition: one more long text column, the cell in the first row.
                    const size_t close = t.create.rfind(')');
                    if (close == std::string::npos) {
                        ADD_FAILURE() << t.create;
                        return CString();
                    }
                    t.create = t.create.substr(0, close) + ", `cNote` longtext" + t.create.substr(close);
                    ++t.cols;
                    for (Record& record : t.records)
                        record.push_back(std::nullopt);
                    t.records.at(0).back() = std::string(nLength, 'n');
                }
            }
            return WritePackage(name, PackageHeader("AAA"), tables, bXML);
        };
        const CString path = package(bXML ? "big.upz2.xml" : "big.upz2", nCell);
        PlainHooks hooks;
        const bool bWas = CSQLImportWizardProcessor::SetLoadRows(bRows);
        // A short cell first: the pages of the code, the libraries and the fonts that the first
        // import of the process touches count in its resident memory, and are no part of the cell's.
        Import(package(bXML ? "short.upz2.xml" : "short.upz2", 1), hooks);
        const testsupport::PeakGrowth peak;
        // The live table has no such column, so the merge is refused, after the cell was read.
        Import(path, hooks);
        const long long nGrowth = peak.Bytes();
        CSQLImportWizardProcessor::SetLoadRows(bWas);
        EXPECT_NE(m_log.find("Объединение таблиц"), std::string::npos) << m_log.substr(0, 3000);
        if (nGrowth >= 0) {
            EXPECT_LT(nGrowth, 2 * (long long)nCell) << m_log.substr(0, 3000);
        }
    }

    void SetUp() override {
        ImportFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        Live("INSERT INTO orginf (ROWID, cOrgID, cOrgName) VALUES (0, 'BBB', 'Своя'), (1, 'CCC', 'Третья')");
        Live("INSERT INTO dir (ROWID, nGroupID, bIsFolder, cString, nDirType, nRegionDataID) VALUES "
             "(900, 0, 1, 'Папка B', 2, 0), (901, 900, 0, 'Работник B', 2, 0), (950, 0, 0, 'Работник C', 2, "
             "1)");
        Live("INSERT INTO clientdata (ROWID, cClientCode, nSocRab, nRegionDataID) VALUES (40, 'B1', 901, 0), "
             "(41, 'C1', 950, 1)");
        Sender("INSERT INTO orginf (ROWID, cOrgID, cOrgName) VALUES (0, 'AAA', 'Отправитель'), (7, 'DDD', "
               "'Нижняя')");
        Sender("INSERT INTO dir (ROWID, nGroupID, bIsFolder, cString, nDirType, nRegionDataID) VALUES "
               "(5, -1, 1, 'Папка A', 2, 0), (6, 5, 0, 'Работник A', 2, 0), (8, 5, 0, 'Другой', 2, 7)");
        Sender(
            "INSERT INTO clientdata (ROWID, cClientCode, nSocRab, nRegionDataID) VALUES (10, 'AB12', 6, 0), "
            "(11, 'AB13', -1, 0), (12, NULL, NULL, 7)");
    }

    CString Package(const char* name, const std::string& code = "AAA", bool bXML = false) {
        return WritePackage(name, PackageHeader(code),
                            SenderTables({"orginf", "dir", "clientdata", "dbsettings"}), bXML);
    }
    // One run of the processor over the file (or folder pattern) as the wizard's execution page;
    // every question answered as given.
    int Import(const CString& path, PlainHooks& hooks, int nAnswer = IDYES, const char* pszCompare = "0") {
        CSQLRestoreWizard wizard;
        auto* pProcessor = new CSQLImportWizardProcessor(&hooks);
        wizard.AddConverter(pProcessor, 1);
        wizard.SetVar(u"filename", path);
        wizard.SetVar(u"gencompare", CString::FromUtf8(pszCompare));
        m_questions.clear();
        for (int i = 0; i < 4; ++i)
            platform::test::ScriptModal(platform::test::kModalMessageBox,
                                        [this, nAnswer](platform::test::ModalContext& ctx) {
                                            m_questions.push_back(CString(ctx.text).ToUtf8());
                                            if (m_atQuestion)
                                                m_atQuestion(m_questions.back());
                                            return INT_PTR(nAnswer);
                                        });
        const int nResult = pProcessor->Process();
        m_log = pProcessor->GetRunLog().ToUtf8() + "\n" + pProcessor->GetHistory().ToUtf8();
        m_nRegion = pProcessor->GetRegionID();
        platform::test::ClearModalScripts();
        return nResult;
    }
    // The rows of the organisations other than the region, as text.
    std::string Others(int nRegion) {
        std::string text;
        for (const char* table : {"dir", "clientdata"})
            for (const std::string& row :
                 Rows(std::string("SELECT * FROM ") + table + " WHERE nRegionDataID<>" +
                      std::to_string(nRegion) + " ORDER BY ROWID"))
                text += row + "\n";
        for (const std::string& row :
             Rows("SELECT * FROM orginf WHERE ROWID<>" + std::to_string(nRegion) + " ORDER BY ROWID"))
            text += row + "\n";
        return text;
    }
    int Max(const char* table) {
        return std::stoi(Rows(std::string("SELECT IFNULL(MAX(ROWID),0) FROM ") + table).at(0));
    }

    // Keys made in the test's folder; the first one's is trusted for a code by Trust.
    void MakeKeys(CExchangeKey& mine, CExchangeKey& other) {
        CString error;
        ASSERT_TRUE(mine.Load(Native(Path(u"mine.key")), TRUE, error)) << error.ToUtf8();
        ASSERT_TRUE(other.Load(Native(Path(u"other.key")), TRUE, error)) << error.ToUtf8();
    }
    void Trust(const CString& code, const CExchangeKey& key) {
        Live("INSERT INTO dbsettings (cVariable, cValue) VALUES ('" +
             CSQLImportWizardProcessor::TrustedKeyVariable(code).ToUtf8() + "', '" +
             ToHex(key.GetPublicKey()) + "')");
    }
    std::vector<std::string> TrustedKeys() {
        return Rows("SELECT cValue FROM dbsettings WHERE cVariable LIKE 'ExchangeKey.%' ORDER BY cVariable");
    }

    std::string m_log;
    std::vector<std::string> m_questions;
    // Called with each question while it waits for its answer.
    std::function<void(const std::string&)> m_atQuestion;
    int m_nRegion = 0;
};

TEST_F(ImportProcessorTest, KeysMoveAboveTheLiveOnesAndOnlyTheOrganisationsRowsAreReplaced) {
    Sender("CREATE TABLE weird (x int)");
    Sender("INSERT INTO weird VALUES (1)");
    std::vector<TableSpec> tables = SenderTables({"orginf", "dir", "weird", "clientdata", "dbsettings"});
    const CString path = WritePackage("a.upz2", PackageHeader("AAA"), tables);
    const std::string others = Others(2);
    const int nDirShift = Max("dir") + 1 - 5, nClientShift = Max("clientdata") + 1 - 10;
    PlainHooks hooks;
    ASSERT_EQ(Import(path, hooks), 1) << m_log;
    EXPECT_EQ(m_nRegion, 2);
    // The unsigned package was merged after its warning.
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find("не подписан"), std::string::npos) << m_questions[0];
    // The table the data model lacks is told of in the analysis and in the merge.
    const std::string unknown = "Таблица 'weird' не обрабатывается";
    const size_t analysis = m_log.find("Подготовка таблиц к объединению"),
                 merge = m_log.find("Объединение таблиц");
    ASSERT_NE(analysis, std::string::npos) << m_log;
    ASSERT_NE(merge, std::string::npos) << m_log;
    EXPECT_EQ(m_log.find(unknown), m_log.find(unknown, analysis)) << m_log;
    EXPECT_LT(m_log.find(unknown, analysis), merge) << m_log;
    EXPECT_NE(m_log.find(unknown, merge), std::string::npos) << m_log;
    EXPECT_EQ(m_log.find(unknown, m_log.find(unknown, merge) + 1), std::string::npos) << m_log;
    EXPECT_NE(m_log.find("DDD"), std::string::npos) << m_log;
    EXPECT_TRUE(Rows("SHOW TABLES LIKE 'weird'").empty());
    EXPECT_TRUE(ScratchDatabases().empty());

    auto key = [](int n, int shift) { return std::to_string(n + shift); };
    EXPECT_EQ(
        Rows("SELECT ROWID, nGroupID, cString, nRegionDataID FROM dir WHERE nRegionDataID=2 ORDER BY ROWID"),
        (std::vector<std::string>{key(5, nDirShift) + "|-1|Папка A|2",
                                  key(6, nDirShift) + "|" + key(5, nDirShift) + "|Работник A|2",
                                  key(8, nDirShift) + "|" + key(5, nDirShift) + "|Другой|2"}));
    EXPECT_EQ(Rows("SELECT ROWID, cClientCode, nSocRab FROM clientdata WHERE nRegionDataID=2 ORDER BY ROWID"),
              (std::vector<std::string>{key(10, nClientShift) + "|AB12|" + key(6, nDirShift),
                                        key(11, nClientShift) + "|AB13|-1", key(12, nClientShift) + "|N|N"}));
    // The sender's row under the region number; the organisation it forwarded is not registered.
    EXPECT_EQ(Rows("SELECT ROWID, cOrgID FROM orginf ORDER BY ROWID"),
              (std::vector<std::string>{"0|BBB", "1|CCC", "2|AAA"}));
    EXPECT_EQ(Others(2), others);

    // Again: one copy, the same region number, keys above the first copy's.
    ASSERT_EQ(Import(path, hooks), 1) << m_log;
    EXPECT_EQ(m_nRegion, 2);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM dir WHERE nRegionDataID=2").at(0), "3");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM clientdata WHERE nRegionDataID=2").at(0), "3");
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM orginf").at(0), "3");
    EXPECT_EQ(Others(2), others);
}

// Later packages of the sender: the rows they bring again, change or no longer hold end as if its
// earlier rows had been deleted first, also where two clients swap their unique codes and where the
// receiver's own row has taken a key of the earlier ones, so the package lands elsewhere. Only those
// two go back to the plain copy: a merge in place that failed would end the same, only slower.
TEST_F(ImportProcessorTest, ALaterPackageEndsAsIfTheEarlierRowsWereDeletedFirst) {
    const int nDirShift = Max("dir") + 1 - 5, nClientShift = Max("clientdata") + 1 - 10;
    auto key = [](int n, int shift) { return std::to_string(n + shift); };
    PlainHooks hooks;
    ASSERT_EQ(Import(Package("first.upz2"), hooks), 1) << m_log;
    struct Step {
        const char* name;
        std::vector<std::string> sender, live;
        int nExtraShift;
        std::vector<std::pair<int, std::string>> clients; // the sender's key, then "code|nSocRab"
        bool bWentBack;                                   // a table's merge went back to its savepoint
    };
    const std::string dir8 = key(8, nDirShift);
    const std::vector<Step> steps = {
        {"changed.upz2",
         {"UPDATE clientdata SET nSocRab=NULL WHERE ROWID=10", "DELETE FROM clientdata WHERE ROWID=11",
          "INSERT INTO clientdata (ROWID, cClientCode, nSocRab, nRegionDataID) VALUES (13, 'AB14', 8, 0)",
          "UPDATE dir SET cString='Другой B' WHERE ROWID=8"},
         {},
         0,
         {{10, "AB12|N"}, {12, "N|N"}, {13, "AB14|" + dir8}},
         false},
        {"swapped.upz2",
         {"UPDATE clientdata SET cClientCode='tmp' WHERE ROWID=10",
          "UPDATE clientdata SET cClientCode='AB12' WHERE ROWID=13",
          "UPDATE clientdata SET cClientCode='AB14' WHERE ROWID=10",
          "UPDATE clientdata SET cClientCode='AB15' WHERE ROWID=12"},
         {},
         0,
         {{10, "AB14|N"}, {12, "AB15|N"}, {13, "AB12|" + dir8}},
         true},
        {"moved.upz2",
         {},
         {"INSERT INTO clientdata (ROWID, cClientCode, nRegionDataID) VALUES (" + key(11, nClientShift) +
          ", 'B2', 0)"},
         2,
         {{10, "AB14|N"}, {12, "AB15|N"}, {13, "AB12|" + dir8}},
         true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (const std::string& sql : step.sender)
            Sender(sql);
        for (const std::string& sql : step.live)
            Live(sql);
        const std::string others = Others(2);
        // The import's own session counts its statements.
        const auto wentBack = [] {
            CxResult result =
                CxSQL::GetAppConnection()->Query(u"SHOW SESSION STATUS LIKE 'Com_rollback_to_savepoint'");
            return result.isValid() && result.FetchRow(-1) ? result.SFieldValue(LONG(1)).ToUtf8()
                                                           : std::string();
        };
        const std::string before = wentBack();
        ASSERT_EQ(Import(Package(step.name), hooks), 1) << m_log;
        EXPECT_EQ(wentBack() != before, step.bWentBack) << before;
        std::vector<std::string> clients;
        for (const auto& [n, rest] : step.clients)
            clients.push_back(key(n, nClientShift + step.nExtraShift) + "|" + rest);
        EXPECT_EQ(
            Rows("SELECT ROWID, cClientCode, nSocRab FROM clientdata WHERE nRegionDataID=2 ORDER BY ROWID"),
            clients);
        EXPECT_EQ(Rows("SELECT ROWID, cString FROM dir WHERE nRegionDataID=2 ORDER BY ROWID"),
                  (std::vector<std::string>{key(5, nDirShift) + "|Папка A", key(6, nDirShift) + "|Работник A",
                                            dir8 + "|Другой B"}));
        EXPECT_EQ(Others(2), others);
        EXPECT_TRUE(ScratchDatabases().empty());
    }
}

TEST_F(ImportProcessorTest, CraftedPackagesAreRefusedAndChangeNothing) {
    const std::vector<TableSpec> good = SenderTables({"orginf", "dir", "clientdata", "dbsettings"});
    auto with = [&](const std::function<void(Header&, std::vector<TableSpec>&)>& change) {
        Header header = PackageHeader("AAA");
        std::vector<TableSpec> tables = good;
        change(header, tables);
        return std::make_pair(header, tables);
    };
    auto setHeader = [](Header& header, const std::string& name, const std::optional<std::string>& value) {
        for (auto it = header.begin(); it != header.end(); ++it)
            if (it->first == name) {
                if (value)
                    it->second = *value;
                else
                    header.erase(it);
                return;
            }
        if (value)
            header.emplace_back(name, *value);
    };
    const int nNewer = std::stoi(m_sVersion) + 1;
    const size_t nLimit = std::stoull(Rows("SELECT @@max_allowed_packet").at(0));
    // A column of the organisations' table named as the file likes.
    auto column = [](const std::string& name) {
        return [name](Header&, std::vector<TableSpec>& t) {
            t[0].create = "CREATE TABLE `orginf` (`ROWID` int NOT NULL, `" + name + "` varchar(64) NOT NULL)";
            t[0].cols = 2;
            t[0].records = {{"0", "AAA"}};
        };
    };
    struct Case {
        const char* name;
        std::pair<Header, std::vector<TableSpec>> package;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty code", with([&](Header& h, auto&) { setHeader(h, "OrgID", "  "); }),
         "не указан код организации"},
        {"own code", with([&](Header& h, auto&) { setHeader(h, "OrgID", "BBB"); }),
         "пакет вашей организации"},
        {"markup in the code",
         with([&](Header& h, auto&) { setHeader(h, "OrgID", "X'\"<a href=http://x>y</a>"); }),
         "Недопустимый код организации в пакете: X'\"&lt;a href=http://x&gt;"},
        {"a backup", with([&](Header& h, auto&) { setHeader(h, "DataType", "Backup"); }),
         "не является пакетом"},
        {"newer schema", with([&](Header& h, auto&) { setHeader(h, "DBVersion", std::to_string(nNewer)); }),
         "Версия файла обновления, новее"},
        {"no schema version", with([&](Header& h, auto&) { setHeader(h, "DBVersion", std::nullopt); }),
         "Для работы с этой резервной копией необходимо обновить программу."},
        {"rows of 2^31", with([](Header&, auto& t) { t[2].rows = 2147483648LL; }),
         "Ошибка чтения секции Data"},
        {"a definition of another table",
         with([](Header&, auto& t) { t[1].create = "CREATE TABLE `other` (`ROWID` int(11) NOT NULL)"; }),
         "Ошибка в строке создания таблицы dir"},
        {"two rows of the organisation", with([](Header&, auto& t) {
             t[0].create = "CREATE TABLE `orginf` (`ROWID` int NOT NULL, `cOrgID` varchar(64) NOT NULL)";
             t[0].cols = 2;
             t[0].records = {{"0", "AAA"}, {"0", "EEE"}};
         }),
         "не совпадают с его заголовком"},
        {"a column named by an expression", with(column("(SELECT GROUP_CONCAT(User) FROM mysql.user)")),
         "Ошибка в строке создания таблицы orginf"},
        {"a column with a backquote", with(column("cOrgID``,``x")), "not a plain name"},
        {"a column with a quote", with(column("cOrg'ID")), "not a plain name"},
        {"a column with a semicolon", with(column("cOrgID;DROP")), "not a plain name"},
        {"an index named by an expression", with([](Header&, auto& t) {
             t[0].create = "CREATE TABLE `orginf` (`ROWID` int NOT NULL, `cOrgID` varchar(64) NOT NULL, KEY "
                           "`k) , (SELECT 1` (`cOrgID`))";
             t[0].cols = 2;
             t[0].records = {{"0", "AAA"}};
         }),
         "Ошибка в строке создания таблицы orginf"},
        {"a cell over the server's limit",
         with([&](Header&, auto& t) { t[1].records.at(0).back() = std::string(nLimit * 3, 'x'); }),
         "Файл испорчен"},
        {"a table name past 64 characters", with([](Header&, auto& t) { t[1].name = std::string(65, 'd'); }),
         "Файл испорчен"},
        {"a header value past its bound",
         with([&](Header& h, auto&) { setHeader(h, "Note", std::string(4097, 'x')); }),
         "Файл испорчен или это не пакет обмена данными"},
        {"a header variable's name past 64",
         with([&](Header& h, auto&) { setHeader(h, std::string(65, 'N'), "1"); }),
         "Файл испорчен или это не пакет обмена данными"},
        {"no organisation", with([](Header&, auto& t) { t.erase(t.begin()); }),
         "нет сведений об организации"},
        {"another organisation's row", with([](Header&, auto& t) {
             for (auto& record : t[0].records)
                 if (record[0] == std::optional<std::string>("0"))
                     record[1] = "ZZZ";
         }),
         "не совпадают с его заголовком"},
    };
    const Snapshot before = Take();
    int nFile = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool bXML : {false, true}) {
            SCOPED_TRACE(bXML ? "xml" : "compound");
            const std::string name = "c" + std::to_string(++nFile) + (bXML ? ".upz2.xml" : ".upz2");
            const CString path = WritePackage(name.c_str(), c.package.first, c.package.second, bXML);
            PlainHooks hooks;
            EXPECT_EQ(Import(path, hooks), 0) << m_log;
            EXPECT_NE(m_log.find(c.message), std::string::npos) << m_log;
            EXPECT_EQ(m_log.find("<a href"), std::string::npos) << m_log;
            EXPECT_EQ(Take(), before);
            EXPECT_TRUE(ScratchDatabases().empty());
        }
    }

    // A package cut inside its data.
    const CString whole = Package("cut.upz2.xml", "AAA", true);
    {
        std::string bytes;
        ASSERT_TRUE(ReadNative(whole, bytes));
        const size_t cut = bytes.find("<TData>", bytes.find("NAME='dir'"));
        ASSERT_NE(cut, std::string::npos);
        ASSERT_TRUE(WriteNative(whole, bytes.substr(0, cut + 20)));
    }
    PlainHooks hooks;
    EXPECT_EQ(Import(whole, hooks), 0) << m_log;
    EXPECT_NE(m_log.find("Ошибка чтения секции Data"), std::string::npos) << m_log;
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(ScratchDatabases().empty());
}

// A package in the container of earlier backups is refused: the old-format restore it would go to
// replaces the whole database with the sender's tables and drops every other one.
TEST_F(ImportProcessorTest, APackageInTheEarlierBackupContainerIsRefusedAndChangesNothing) {
    Header header = PackageHeader("AAA");
    header.emplace_back("BackupEngineerVersion", "4");
    header.emplace_back("Total tables", "1");
    const CString path = Path(u"old.upz2");
    ASSERT_TRUE(restoretest::WriteEarlierBackup(app, path, 4, header, SenderTables({"orginf"})));
    const Snapshot before = Take();
    PlainHooks hooks;
    EXPECT_EQ(Import(path, hooks), 0) << m_log;
    EXPECT_NE(m_log.find("Файл испорчен или это не пакет обмена данными"), std::string::npos) << m_log;
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(m_questions.empty());
}

TEST_F(ImportProcessorTest, TwoKeysShiftingOneColumnDifferentlyEndTheMerge) {
    // A column that refers to the keys of two tables, which move by different amounts.
    CxTable* pDir = g_pDatabase->FindTable(u"dir");
    CxTable* pClients = g_pDatabase->FindTable(u"clientdata");
    ASSERT_TRUE(pDir != nullptr && pClients != nullptr);
    g_pDatabase->LinkData(pClients->FindField(u"nSocRab"), pClients->FindField(DWORD(0x10002)), 0);
    const Snapshot before = Take();
    PlainHooks hooks;
    EXPECT_EQ(Import(Package("k.upz2"), hooks), 0) << m_log;
    EXPECT_NE(m_log.find("18706 Internal error"), std::string::npos) << m_log;
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(ScratchDatabases().empty());
}

TEST_F(ImportProcessorTest, EachFailingStepLeavesTheDatabaseAsItWas) {
    const CString path = Package("f.upz2");
    struct Case {
        const char* name;
        const char* fault; // a point of the merge refused, or none
        std::function<void(PlainHooks&)> hooks;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"lock refused", "lock", nullptr, "Ошибка блокировки базы данных"},
        {"schema update failing", "update", nullptr, "не может быть обновлен к текущей версии"},
        {"no transaction", "transaction", nullptr, "Ошибка безопасного обновления"},
        {"region below 1", nullptr, [](PlainHooks& h) { h.m_nRegister = -1; },
         "Ошибка регистрации новой организации"},
        {"preparation refused", nullptr, [](PlainHooks& h) { h.m_bPrepare = 0; }, "Ошибка подготовки таблиц"},
        {"a table refused", nullptr, [](PlainHooks& h) { h.m_sRefusedTable = u"clientdata"; },
         "Ошибка внешней обработки"},
        {"a copy failing", nullptr, [](PlainHooks& h) { h.m_sFailedInsert = u"clientdata"; },
         "Ошибка переноса данных"},
        {"commit refused", "commit", nullptr, "Ошибка завершения транзакции"},
        {"merge cancelled", nullptr, [](PlainHooks& h) { h.m_before = iaCancel; }, "Ошибка обработки"},
    };
    const Snapshot before = Take();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fault = c.fault != nullptr ? c.fault : "";
        CSQLImportWizardProcessor::SetFaultFunction(
            [fault](LPCWSTR pszPoint) { return !fault.empty() && CString(pszPoint).ToUtf8() == fault; });
        PlainHooks hooks;
        if (c.hooks)
            c.hooks(hooks);
        EXPECT_EQ(Import(path, hooks), 0) << m_log;
        EXPECT_NE(m_log.find(c.message), std::string::npos) << m_log;
        EXPECT_EQ(Take(), before);
        EXPECT_TRUE(ScratchDatabases().empty());
    }
    CSQLImportWizardProcessor::SetFaultFunction(nullptr);

    // An allocation failure in the reader, in both forms.
    for (const CString& failing : {path, Package("f.upz2.xml", "AAA", true)}) {
        PlainHooks hooks;
        const CBackupStdFile::RowHook hook = CBackupStdFile::SetRowHook([] { throw std::bad_alloc(); });
        const int nResult = Import(failing, hooks);
        CBackupStdFile::SetRowHook(hook);
        EXPECT_EQ(nResult, 0) << m_log;
        EXPECT_NE(m_log.find("Недостаточно памяти"), std::string::npos) << m_log;
        EXPECT_EQ(Take(), before);
        EXPECT_TRUE(ScratchDatabases().empty());
        EXPECT_EQ(Rows("SELECT IFNULL(IS_USED_LOCK('dblock'),'free')"), std::vector<std::string>{"free"});
    }

    // A hook that finishes the merge at once: nothing merged, reported as such.
    PlainHooks finishing;
    finishing.m_before = iaFinish;
    EXPECT_EQ(Import(path, finishing), 1) << m_log;
    EXPECT_NE(m_log.find("не объединены"), std::string::npos) << m_log;
    EXPECT_EQ(Take(), before);
    // Comparison data asked of a hook object that records none.
    PlainHooks plain;
    EXPECT_EQ(Import(path, plain, IDYES, "1"), 0) << m_log;
    EXPECT_EQ(Take(), before);
    // And the same package merges when nothing fails.
    EXPECT_EQ(Import(path, plain), 1) << m_log;
    EXPECT_NE(Take(), before);
}

TEST_F(ImportProcessorTest, TheSenderIsKnownByTheKeyOfItsFirstPackage) {
    CExchangeKey mine, other;
    MakeKeys(mine, other);
    const CString first = Package("s1.upz2"), second = Package("s2.upz2"), tampered = Package("s3.upz2"),
                  unsigned_ = Package("s4.upz2");
    ASSERT_TRUE(SignPackageFile(first, mine));
    ASSERT_TRUE(SignPackageFile(second, other));
    ASSERT_TRUE(SignPackageFile(tampered, mine));
    {
        std::string bytes;
        ASSERT_TRUE(ReadNative(tampered, bytes));
        const size_t at = bytes.find("Работник");
        if (at != std::string::npos)
            bytes[at] ^= 1;
        else
            bytes[bytes.size() / 2] ^= 1;
        ASSERT_TRUE(WriteNative(tampered, bytes));
    }
    const Snapshot before = Take();
    PlainHooks hooks;
    // Unsigned, of a code without a key: only after the red warning.
    EXPECT_EQ(Import(unsigned_, hooks, IDNO), 0) << m_log;
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find("color=red"), std::string::npos);
    EXPECT_EQ(Take(), before);
    // The first signed package: its fingerprint is shown, and No refuses it.
    EXPECT_EQ(Import(first, hooks, IDNO), 0) << m_log;
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find(ExchangeKeyFingerprint(mine.GetPublicKey()).ToUtf8()), std::string::npos);
    EXPECT_EQ(Take(), before);
    // Confirmed: merged, and the key is trusted for the code.
    EXPECT_EQ(Import(first, hooks), 1) << m_log;
    EXPECT_EQ(TrustedKeys(), std::vector<std::string>{ToHex(mine.GetPublicKey())});
    EXPECT_EQ(Rows("SELECT cVariable FROM dbsettings WHERE cVariable LIKE 'ExchangeKey.%'"),
              std::vector<std::string>{CSQLImportWizardProcessor::TrustedKeyVariable(u"AAA").ToUtf8()});
    const Snapshot merged = Take();
    // Later ones need that key; no question is asked for them.
    EXPECT_EQ(Import(first, hooks), 1) << m_log;
    EXPECT_TRUE(m_questions.empty());
    for (const CString& refused : {second, tampered, unsigned_}) {
        EXPECT_EQ(Import(refused, hooks), 0) << m_log;
        EXPECT_TRUE(m_questions.empty());
        EXPECT_EQ(Take(), merged);
    }
    EXPECT_EQ(Import(tampered, hooks), 0);
    EXPECT_NE(m_log.find("Подпись пакета не совпадает"), std::string::npos) << m_log;
}

// Once a code's key is trusted, a package naming the code is taken only with that key's signature:
// unsigned or signed by another key it is refused with the same words, in either form, alone or in
// a batch, without a question.
TEST_F(ImportProcessorTest, ATrustedCodesPackagesAreTakenOnlyWithItsSignature) {
    CExchangeKey mine, other;
    MakeKeys(mine, other);
    Trust(u"AAA", mine);
    // What a forger would put in.
    Sender("UPDATE clientdata SET cClientCode='XX99' WHERE ROWID=10");
    std::filesystem::create_directories(m_native + "/batch1");
    std::filesystem::create_directories(m_native + "/batch2");
    const struct {
        const char* name;
        bool bXML;
        const CExchangeKey* pKey;
        const char* batch; // the folder of a batch, or none
        const char* reason;
    } cases[] = {
        {"u.upz2", false, nullptr, nullptr, "а этот пакет не подписан"},
        {"u.upz2.xml", true, nullptr, nullptr, "а этот пакет не подписан"},
        {"o.upz2", false, &other, nullptr, "а этот пакет подписан другим ключом"},
        {"o.upz2.xml", true, &other, nullptr, "а этот пакет подписан другим ключом"},
        {"batch1\\u.upz2", false, nullptr, "batch1", "а этот пакет не подписан"},
        {"batch2\\o.upz2", false, &other, "batch2", "а этот пакет подписан другим ключом"},
    };
    const Snapshot before = Take();
    PlainHooks hooks;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CString path = Package(c.name, "AAA", c.bXML);
        if (c.pKey != nullptr) {
            ASSERT_TRUE(SignPackageFile(path, *c.pKey));
        }
        const CString target = c.batch != nullptr ? Path(CString::FromUtf8(c.batch)) + u"\\*.upz2" : path;
        EXPECT_EQ(Import(target, hooks), 0) << m_log;
        EXPECT_TRUE(m_questions.empty());
        EXPECT_NE(m_log.find("Пакеты организации AAA подписываются ее ключом"), std::string::npos) << m_log;
        EXPECT_NE(m_log.find(c.reason), std::string::npos) << m_log;
        if (c.batch != nullptr) {
            EXPECT_NE(m_log.find("(!) Файл пропущен: "), std::string::npos) << m_log;
        }
        EXPECT_EQ(Take(), before);
        EXPECT_TRUE(ScratchDatabases().empty());
    }
    // Signed with the trusted key, either form merges at once.
    for (const bool bXML : {false, true}) {
        const CString path = Package(bXML ? "m.upz2.xml" : "m.upz2", "AAA", bXML);
        ASSERT_TRUE(SignPackageFile(path, mine));
        EXPECT_EQ(Import(path, hooks), 1) << m_log;
        EXPECT_TRUE(m_questions.empty());
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM clientdata WHERE cClientCode='XX99'").at(0), "1");
    }
}

// What is verified, asked about and merged is one private copy of the package: a file replaced
// while the question waits is not what merges, and a header that changed after it was checked
// refuses the package.
TEST_F(ImportProcessorTest, AFileReplacedWhileTheQuestionWaitsIsNotWhatMerges) {
    const std::string temporary = m_native + "/tmp";
    std::filesystem::create_directories(temporary);
    const char* pszOldTemp = std::getenv("TMPDIR");
    const std::string oldTemp = pszOldTemp != nullptr ? pszOldTemp : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    struct TempBack {
        std::string old;
        ~TempBack() {
            if (old.empty())
                ::unsetenv("TMPDIR");
            else
                ::setenv("TMPDIR", old.c_str(), 1);
        }
    } tempBack{oldTemp};
    CExchangeKey mine, other;
    MakeKeys(mine, other);
    const CString path = Package("p.upz2");
    ASSERT_TRUE(SignPackageFile(path, mine));
    std::string good;
    ASSERT_TRUE(ReadNative(path, good));
    // The replacement: other rows, signed by another key.
    Sender("UPDATE clientdata SET cClientCode='XX99' WHERE ROWID=10");
    const CString forged = Package("f.upz2");
    ASSERT_TRUE(SignPackageFile(forged, other));
    std::string forgedBytes;
    ASSERT_TRUE(ReadNative(forged, forgedBytes));

    PlainHooks hooks;
    // The import's folders in the temporary folder (which others use too).
    auto copyFolders = [&] {
        std::vector<std::filesystem::path> folders;
        for (const auto& entry : std::filesystem::directory_iterator(temporary))
            if (entry.path().filename().string().rfind("tandor2-package-", 0) == 0)
                folders.push_back(entry.path());
        return folders;
    };
    std::vector<std::string> copies;
    m_atQuestion = [&](const std::string&) {
        // The copy is the process's own: a folder 0700 holding one file 0600.
        for (const std::filesystem::path& folder : copyFolders()) {
            struct stat info {};
            ::stat(folder.c_str(), &info);
            std::string text = folder.filename().string() + " " + std::to_string(info.st_mode & 0777);
            for (const auto& file : std::filesystem::directory_iterator(folder)) {
                ::stat(file.path().c_str(), &info);
                text += " " + file.path().filename().string() + " " + std::to_string(info.st_mode & 0777);
            }
            copies.push_back(text);
        }
        ASSERT_TRUE(WriteNative(path, forgedBytes));
    };
    ASSERT_EQ(Import(path, hooks), 1) << m_log;
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_questions[0].find(ExchangeKeyFingerprint(mine.GetPublicKey()).ToUtf8()), std::string::npos);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].rfind("tandor2-package-", 0), 0u) << copies[0];
    EXPECT_NE(copies[0].find(" 448 p.upz2 384"), std::string::npos) << copies[0]; // 0700, 0600
    EXPECT_TRUE(copyFolders().empty());
    // The verified rows and key went in, not the replacement's.
    EXPECT_EQ(Rows("SELECT cClientCode FROM clientdata WHERE nRegionDataID=" + std::to_string(m_nRegion) +
                   " AND cClientCode IS NOT NULL ORDER BY ROWID"),
              (std::vector<std::string>{"AB12", "AB13"}));
    EXPECT_EQ(TrustedKeys(), std::vector<std::string>{ToHex(mine.GetPublicKey())});

    // A header changed between its check (here the question on the application's name, asked
    // before the copy) and the copy.
    Live("DELETE FROM dbsettings WHERE cVariable LIKE 'ExchangeKey.%'");
    const Snapshot merged = Take();
    Header header = PackageHeader("AAA");
    header.emplace_back("AppCodeName", "Чужое");
    header.erase(std::find(header.begin(), header.end(),
                           std::make_pair(std::string("AppCodeName"), std::string("Tandor2"))));
    const CString asked =
        WritePackage("h.upz2", header, SenderTables({"orginf", "dir", "clientdata", "dbsettings"}));
    header.emplace_back("Total records", "1");
    const CString changed =
        WritePackage("h2.upz2", header, SenderTables({"orginf", "dir", "clientdata", "dbsettings"}));
    std::string changedBytes;
    ASSERT_TRUE(ReadNative(changed, changedBytes));
    m_atQuestion = [&](const std::string&) { WriteNative(asked, changedBytes); };
    EXPECT_EQ(Import(asked, hooks), 0) << m_log;
    EXPECT_EQ(m_questions.size(), 1u);
    EXPECT_NE(m_log.find("Пакет изменился во время проверки"), std::string::npos) << m_log;
    EXPECT_EQ(Take(), merged);
    m_atQuestion = nullptr;

    // No copy, no import.
    CSQLImportWizardProcessor::SetFaultFunction(
        [](LPCWSTR pszPoint) { return CString(pszPoint) == u"copy"; });
    EXPECT_EQ(Import(path, hooks), 0) << m_log;
    EXPECT_NE(m_log.find("Не удалось скопировать пакет"), std::string::npos) << m_log;
    EXPECT_EQ(Take(), merged);
}

// The scratch tables' form (the primary key only, the rows sent as LOAD DATA) merges
// exactly what the ordinary form with INSERT statements merges: quotes, backslashes, zero bytes, tabs
// and line ends, NULL beside the empty text and the text "\N", non-ASCII text, the largest numbers,
// dates and texts; an organisation's rows already present are replaced by one copy, and a key the
// package holds twice or a row that collides with a live one's unique key refuses the package. Into
// a live table empty before the merge as well, where two of the package's own rows that share a
// unique key refuse it (a merge without the server's unique checks let them in).
TEST_F(ImportProcessorTest, TheScratchFormMergesWhatTheStatementsMerge) {
    Sender(
        R"(UPDATE clientdata SET cClientCode='q''"\\%_', cComment=CONCAT('x', CHAR(0), 'y\tz\n\r\\N\\', '''"'),
              cSurname='', cName=NULL, cGlobalCode=REPEAT('€', 255), nBirthYear=2147483647, nSex=-2147483648,
              dEnterDate='9999-12-31', dUpdateDate='1000-01-01' WHERE ROWID=10)");
    Sender(
        R"(UPDATE clientdata SET cComment='', cSurname='\\N', cName=CHAR(9), cPatname=CHAR(10), cAIDSCode='NULL',
              cGlobalCode='Клиент ёЖ' WHERE ROWID=11)");
    // The longest text a row may bring: its escaped form close to the server's limit.
    const size_t nLimit = std::stoull(Rows("SELECT @@max_allowed_packet").at(0));
    Sender(R"(UPDATE clientdata SET cComment=REPEAT(CONCAT('я€', CHAR(0), '\t\n\\'''), )" +
           std::to_string(nLimit / 16) + ") WHERE ROWID=12");
    const std::string values =
        "HEX(cClientCode), MD5(cComment), LENGTH(cComment), HEX(cSurname), HEX(cName), "
        "HEX(cPatname), HEX(cAIDSCode), HEX(cGlobalCode), nBirthYear, nSex, dEnterDate, "
        "dUpdateDate FROM ";
    const auto sent = Rows("SELECT " + values + "`" + m_sender + "`.clientdata ORDER BY ROWID");
    ASSERT_EQ(sent.size(), 3u);

    // Records the scratch table's engine and secondary keys while the merge prepares.
    struct Hooks : PlainHooks {
        int OnPrepareMerge() override {
            CxResult form = CxSQL::GetAppConnection()->Query(
                u"SELECT T.ENGINE, (SELECT COUNT(DISTINCT S.INDEX_NAME) FROM information_schema.STATISTICS S "
                u"WHERE "
                u"S.TABLE_SCHEMA=T.TABLE_SCHEMA AND S.TABLE_NAME=T.TABLE_NAME AND S.INDEX_NAME<>'PRIMARY') "
                u"FROM "
                u"information_schema.TABLES T WHERE T.TABLE_SCHEMA=" +
                SafeSQL(GetWorkingDatabase(), 0) + u" AND T.TABLE_NAME='clientdata'");
            if (form.isValid() && form.FetchRow(-1))
                m_form = form.SFieldValue(LONG(0)).ToUtf8() + " " + form.SFieldValue(LONG(1)).ToUtf8();
            return PlainHooks::OnPrepareMerge();
        }
        std::string m_form;
    };
    const CString path = Package("awkward.upz2");
    const std::string region = "SELECT ROWID, " + values + "clientdata WHERE nRegionDataID=2 ORDER BY ROWID";
    std::vector<std::string> merged;
    for (const bool bRows : {true, false}) {
        SCOPED_TRACE(bRows ? "scratch form" : "statements");
        const bool bWas = CSQLImportWizardProcessor::SetLoadRows(bRows);
        for (int nRun = 0; nRun < 2; ++nRun) {
            Hooks hooks;
            ASSERT_EQ(Import(path, hooks), 1) << m_log;
            EXPECT_EQ(hooks.m_form, bRows ? "MyISAM 0" : "InnoDB 4");
            EXPECT_EQ(m_nRegion, 2);
        }
        EXPECT_TRUE(ScratchDatabases().empty());
        const auto rows = Rows(region);
        ASSERT_EQ(rows.size(), 3u);
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].substr(rows[i].find('|') + 1), sent[i]) << i;
        if (merged.empty())
            merged = rows;
        EXPECT_EQ(rows, merged);

        const Snapshot before = Take();
        // The package's key twice, and a client code that another organisation's live row holds.
        std::vector<TableSpec> twice = SenderTables({"orginf", "dir", "clientdata", "dbsettings"});
        twice[1].records.push_back(twice[1].records.at(0));
        std::vector<TableSpec> taken = SenderTables({"orginf", "dir", "clientdata", "dbsettings"});
        taken[2].records.at(1).at(1) = "C1";
        for (const auto& [name, tables] : {std::make_pair("twice", twice), std::make_pair("taken", taken)}) {
            SCOPED_TRACE(name);
            PlainHooks hooks;
            const std::string file = std::string(name) + (bRows ? "r" : "s") + ".upz2";
            EXPECT_EQ(Import(WritePackage(file.c_str(), PackageHeader("AAA"), tables), hooks), 0) << m_log;
            EXPECT_EQ(Take(), before);
            EXPECT_TRUE(ScratchDatabases().empty());
        }
        CSQLImportWizardProcessor::SetLoadRows(bWas);
    }

    // Into a live table empty before the merge: the same rows, and a client code that two of the
    // package's rows share refuses the package.
    std::vector<TableSpec> shared = SenderTables({"orginf", "dir", "clientdata", "dbsettings"});
    shared[2].records.at(1).at(1) = shared[2].records.at(0).at(1);
    for (const bool bRows : {true, false}) {
        SCOPED_TRACE(bRows ? "scratch form, empty table" : "statements, empty table");
        const bool bWas = CSQLImportWizardProcessor::SetLoadRows(bRows);
        Live("TRUNCATE TABLE clientdata");
        const Snapshot before = Take();
        PlainHooks refused;
        EXPECT_EQ(Import(WritePackage(bRows ? "sharedr.upz2" : "shareds.upz2", PackageHeader("AAA"), shared),
                         refused),
                  0)
            << m_log;
        EXPECT_EQ(Take(), before);
        PlainHooks hooks;
        ASSERT_EQ(Import(path, hooks), 1) << m_log;
        const auto rows = Rows(region);
        ASSERT_EQ(rows.size(), 3u);
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].substr(rows[i].find('|') + 1), sent[i]) << i;
        EXPECT_TRUE(ScratchDatabases().empty());
        CSQLImportWizardProcessor::SetLoadRows(bWas);
    }
}

} // namespace

// A row the live table refuses (a key of its own that the package's rows break): the user's log
// tells the table and the server's reason, without the value the server echoes.
TEST_F(ImportProcessorTest, ARefusedRowTellsTheTableAndTheServersReason) {
    Live("ALTER TABLE clientdata ADD UNIQUE KEY k_code (cClientCode)");
    Sender("UPDATE clientdata SET cClientCode='B1' WHERE ROWID=10");
    const Snapshot before = Take();
    PlainHooks hooks;
    EXPECT_EQ(Import(Package("dup.upz2"), hooks), 0) << m_log;
    EXPECT_NE(m_log.find("Ошибка переноса данных в таблицу clientdata"), std::string::npos) << m_log;
    EXPECT_NE(m_log.find("Duplicate entry '\u2026'(2) for key"), std::string::npos) << m_log;
    EXPECT_EQ(m_log.find("'B1'"), std::string::npos) << m_log;
    EXPECT_EQ(Take(), before);
    EXPECT_TRUE(ScratchDatabases().empty());
}

// The summary page tells, from the private copy made when the file is chosen, what the sender
// check will do; the run merges that verified copy, whatever replaces the original meanwhile.
TEST_F(ImportProcessorTest, TheSummaryTellsWhatTheSenderCheckWillDo) {
    CExchangeKey mine, other;
    MakeKeys(mine, other);
    auto tamper = [](const CString& path) {
        std::string bytes;
        ASSERT_TRUE(ReadNative(path, bytes));
        const size_t at = bytes.find("Работник");
        bytes[at != std::string::npos ? at : bytes.size() / 2] ^= 1;
        ASSERT_TRUE(WriteNative(path, bytes));
    };
    const std::string fingerprint = ExchangeKeyFingerprint(mine.GetPublicKey()).ToUtf8();
    const struct {
        const char* name;
        const CExchangeKey* pSigner;
        bool bTampered;
        bool bTrusted; // the code's key (mine) trusted before
        const char* summary;
        int nResult; // of the run, every question answered Yes
    } cases[] = {
        {"unsigned.upz2", nullptr, false, false, "не подписан: нельзя проверить", 1},
        {"first.upz2", &mine, false, false, "который еще не подтвержден", 1},
        {"tampered.upz2", &mine, true, false, "подпись не совпадает с содержимым пакета: он будет отклонен",
         0},
        {"good.upz2", &mine, false, true, "Пакет подписан ключом организации AAA\n", 1},
        {"other.upz2", &other, false, true,
         "подписан другим ключом, а не ключом организации AAA: он будет отклонен", 0},
        {"plain.upz2", nullptr, false, true, "не подписан, а пакеты организации AAA подписываются ее ключом",
         0},
        {"tampered.upz2.xml", &mine, true, true, "подпись не совпадает", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Live("DELETE FROM dbsettings WHERE cVariable LIKE 'ExchangeKey.%'");
        if (c.bTrusted)
            Trust(u"AAA", mine);
        const bool bXML = CString::FromUtf8(c.name).Right(4) == u".xml";
        const CString path = Package(c.name, "AAA", bXML);
        if (c.pSigner != nullptr) {
            ASSERT_TRUE(SignPackageFile(path, *c.pSigner));
        }
        if (c.bTampered) {
            ASSERT_NO_FATAL_FAILURE(tamper(path));
        }
        PlainHooks hooks;
        CSQLRestoreWizard wizard;
        auto* pProcessor = new CSQLImportWizardProcessor(&hooks);
        wizard.AddConverter(pProcessor, 1);
        wizard.SetVar(u"filename", path);
        const std::string summary = pProcessor->GetFileInfo().ToUtf8();
        EXPECT_NE(summary.find(c.summary), std::string::npos) << summary;
        if (std::string(c.name) == "first.upz2") {
            EXPECT_NE(summary.find(fingerprint), std::string::npos) << summary;
        }
        // Replaced after the summary: the checked copy is what runs.
        const CString replacement = Package(("new-" + std::string(c.name)).c_str(), "AAA", bXML);
        std::string bytes;
        ASSERT_TRUE(ReadNative(replacement, bytes));
        ASSERT_TRUE(WriteNative(path, bytes));
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [](platform::test::ModalContext&) { return INT_PTR(IDYES); });
        EXPECT_EQ(pProcessor->Process(), c.nResult) << pProcessor->GetRunLog().ToUtf8();
        platform::test::ClearModalScripts();
    }
}

// The temporary folder of the test alone, while it lives.
struct PrivateTemp {
    explicit PrivateTemp(const std::string& folder) : path(folder) {
        std::filesystem::create_directories(folder);
        const char* pszOld = std::getenv("TMPDIR");
        old = pszOld != nullptr ? pszOld : "";
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~PrivateTemp() {
        if (old.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", old.c_str(), 1);
    }
    std::vector<std::string> Copies() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            if (entry.path().filename().string().rfind("tandor2-package-", 0) == 0)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string path, old;
};

// A FIFO or a device in a package's place, alone or in a batch folder, is refused at once with the
// package's words; nothing waits for a writer that never comes.
TEST_F(ImportProcessorTest, SpecialFilesAreRefusedWithoutWaiting) {
    const PrivateTemp temp(m_native + "/tmp");
    std::filesystem::create_directories(m_native + "/batch");
    ASSERT_EQ(::mkfifo((m_native + "/fifo.upz2").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((m_native + "/batch/a.upz2").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", m_native + "/zero.upz2");
    std::filesystem::create_symlink("/dev/null", m_native + "/batch/c.upz2");
    std::filesystem::create_symlink("/dev/zero", m_native + "/zero.upz2.xml");
    // A batch takes only packages signed by the sender's trusted key.
    CExchangeKey mine, other;
    MakeKeys(mine, other);
    Trust(u"AAA", mine);
    ASSERT_TRUE(SignPackageFile(Package("batch\\b.upz2"), mine));
    const Snapshot before = Take();
    const struct {
        CString target;
        int nResult;
        std::vector<std::string> lines;
    } cases[] = {
        {Path(u"fifo.upz2"),
         0,
         {"Файл испорчен или это не пакет обмена данными", "(!) Файл пропущен: fifo.upz2"}},
        {Path(u"zero.upz2"), 0, {"Файл испорчен или это не пакет обмена данными"}},
        {Path(u"zero.upz2.xml"), 0, {"Файл испорчен или это не пакет обмена данными"}},
        {Path(u"batch") + u"\\*.upz2",
         0,
         {"(!!!) a.upz2: Файл испорчен или это не пакет обмена данными", "(!) Файл пропущен: a.upz2",
          "Загружен файл b.upz2", "(!!!) c.upz2: Файл испорчен или это не пакет обмена данными",
          "(!) Файл пропущен: c.upz2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.ToUtf8());
        // A run that blocks is let go by a writer after the deadline, and fails the test.
        std::atomic<bool> bDone{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 100 && !bDone; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (bDone)
                return;
            ADD_FAILURE() << "the run waits on a FIFO";
            for (const char* fifo : {"/fifo.upz2", "/batch/a.upz2"}) {
                const int fd = ::open((m_native + fifo).c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        PlainHooks hooks;
        const int nResult = Import(c.target, hooks);
        bDone = true;
        watchdog.join();
        EXPECT_EQ(nResult, c.nResult) << m_log;
        for (const std::string& line : c.lines)
            EXPECT_NE(m_log.find(line), std::string::npos) << line << "\n" << m_log;
        EXPECT_TRUE(temp.Copies().empty());
    }
    EXPECT_NE(Take(), before); // b.upz2 merged
}

// A package longer than a package may be (a few kilobytes and a hole of gigabytes, which takes no
// room on the disk) is refused before anything is copied.
TEST_F(ImportProcessorTest, APackageLongerThanThePackageBoundIsNotCopied) {
    const PrivateTemp temp(m_native + "/tmp");
    const CString path = Package("hole.upz2");
    ASSERT_EQ(::truncate(Native(path).c_str(), off_t(CPackageCopy::kMaxPackageBytes + 1)), 0);
    const Snapshot before = Take();
    PlainHooks hooks;
    EXPECT_EQ(Import(path, hooks), 0) << m_log;
    EXPECT_NE(m_log.find("он больше, чем может быть пакет"), std::string::npos) << m_log;
    EXPECT_TRUE(temp.Copies().empty());
    EXPECT_EQ(Take(), before);
    // Within the bound it is copied and merged: a compound file reads no further than its sectors.
    ASSERT_EQ(::truncate(Native(path).c_str(), off_t(64) << 20), 0);
    EXPECT_EQ(Import(path, hooks), 1) << m_log;
    EXPECT_TRUE(temp.Copies().empty());
}

// What a killed import left in the temporary folder goes at the next import; the copy of an import
// that runs (its lock held) stays, and so does a folder just made, not yet holding its copy.
TEST_F(ImportProcessorTest, AKilledImportsCopyGoesAtTheNextImportAndARunningOnesStays) {
    const PrivateTemp temp(m_native + "/tmp");
    auto folder = [&](const char* name, bool bFile) {
        const std::string dir = temp.path + "/tandor2-package-" + name;
        std::filesystem::create_directory(dir);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        if (bFile)
            ::close(::open((dir + "/p.upz2").c_str(), O_WRONLY | O_CREAT, 0600));
        return dir;
    };
    folder("killed", true);
    const std::string running = folder("running", true);
    folder("new", false);
    platform::FileLock held;
    ASSERT_TRUE(held.TryAcquire(CString(platform::FromNativePath(running + "/p.upz2").c_str())));
    // An old empty folder is a leftover too.
    const std::string old = folder("old", false);
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(old, hourAgo);

    PlainHooks hooks;
    EXPECT_EQ(Import(Package("k.upz2"), hooks), 1) << m_log;
    EXPECT_EQ(temp.Copies(), (std::vector<std::string>{"tandor2-package-new", "tandor2-package-running"}));
    held.Release();
    CPackageCopy::RemoveLeftovers();
    EXPECT_EQ(temp.Copies(), std::vector<std::string>{"tandor2-package-new"});
}

// The removal takes only what this user's imports made: a folder of the copies' name that is the
// user's own and closed to others, holding only the user's private files. A folder others may write
// into (a shared 0777 one), a link, a file of another owner or one linked from elsewhere, and a
// folder of another name all stay whole, whoever runs it (root too).
TEST_F(ImportProcessorTest, TheLeftoverRemovalLeavesWhatThisUserDidNotMake) {
    const PrivateTemp temp(m_native + "/tmp");
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    auto folder = [&](const std::string& name, mode_t mode) {
        const std::string dir = temp.path + "/" + name;
        std::filesystem::create_directory(dir);
        EXPECT_EQ(::chmod(dir.c_str(), mode), 0);
        return dir;
    };
    auto file = [](const std::string& path, mode_t mode) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, mode);
        EXPECT_GE(fd, 0) << path;
        ::close(fd);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    };
    file(folder("tandor2-package-killed", 0700) + "/p.upz2", 0600);
    file(folder("tandor2-package-shared", 0777) + "/theirs.upz2", 0600);
    file(folder("tandor2-package-readable", 0700) + "/p.upz2", 0644);
    file(folder("tandor2-package-a.b", 0700) + "/p.upz2", 0600);
    const std::string elsewhere = m_native + "/elsewhere.upz2";
    file(elsewhere, 0600);
    ASSERT_EQ(::link(elsewhere.c_str(), (folder("tandor2-package-linked", 0700) + "/p.upz2").c_str()), 0);
    const std::string target = folder("target", 0700);
    file(target + "/p.upz2", 0600);
    std::filesystem::create_directory_symlink(target, temp.path + "/tandor2-package-symlink");
    std::vector<std::string> kept = {"tandor2-package-a.b", "tandor2-package-linked",
                                     "tandor2-package-readable", "tandor2-package-shared",
                                     "tandor2-package-symlink"};
    if (::geteuid() == 0) {
        // Another user's file in a folder of root's.
        const std::string foreign = folder("tandor2-package-foreign", 0700) + "/p.upz2";
        file(foreign, 0600);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        kept.insert(kept.begin() + 1, "tandor2-package-foreign");
    }
    for (const auto& entry : std::filesystem::directory_iterator(temp.path))
        std::filesystem::last_write_time(entry.path(), hourAgo);
    CPackageCopy::RemoveLeftovers();
    EXPECT_EQ(temp.Copies(), kept);
    EXPECT_TRUE(std::filesystem::exists(temp.path + "/tandor2-package-shared/theirs.upz2"));
    EXPECT_TRUE(std::filesystem::exists(target + "/p.upz2"));
    EXPECT_TRUE(std::filesystem::exists(elsewhere));
}

// A small package with a hole of a gigabyte: its private copy takes the room of its data, not of
// its length, keeps every byte where it was, and merges.
TEST_F(ImportProcessorTest, ASparsePackagesCopyTakesTheRoomOfItsData) {
    const PrivateTemp temp(m_native + "/tmp");
    const CString path = Package("sparse.upz2");
    const std::string native = Native(path);
    const off_t nHole = off_t(1) << 30;
    {
        // Data after the hole too, which the copy must find at its place.
        const int fd = ::open(native.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "tail", 4, nHole), 4);
        ::close(fd);
    }
    struct stat original {};
    ASSERT_EQ(::stat(native.c_str(), &original), 0);
    ASSERT_LT(original.st_blocks * 512, off_t(16) << 20) << "the test folder keeps no holes";
    CPackageCopy copy;
    ASSERT_TRUE(copy.Make(path));
    const std::string copied = Native(copy.GetPath());
    struct stat info {};
    ASSERT_EQ(::stat(copied.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, original.st_size);
    EXPECT_LT(info.st_blocks * 512, off_t(16) << 20);
    auto read = [](const std::string& file, off_t at, size_t n) {
        std::string bytes(n, '\0');
        const int fd = ::open(file.c_str(), O_RDONLY);
        const ssize_t nRead = fd >= 0 ? ::pread(fd, bytes.data(), n, at) : -1;
        if (fd >= 0)
            ::close(fd);
        bytes.resize(size_t(std::max<ssize_t>(nRead, 0)));
        return bytes;
    };
    EXPECT_EQ(read(copied, 0, 64 << 10), read(native, 0, 64 << 10));
    EXPECT_EQ(read(copied, nHole - 8, 12), std::string(8, '\0') + "tail");
    PlainHooks hooks;
    EXPECT_EQ(Import(path, hooks), 1) << m_log;
}

// A cell as long as the server takes in one statement (its max_allowed_packet less the statement
// around it) raises the import's peak memory by less than two such cells, in either form: one copy
// of it is held between the reader and the statement.
TEST_F(ImportProcessorTest, ALargestLegalCellTakesLessThanTwiceItsLengthInMemory) {
    if (testsupport::RanAgainWithoutQuarantine())
        return;
    ExpectALargestLegalCellTakesLessThanTwiceItsLength(false);
}

TEST_F(ImportProcessorTest, ALargestLegalCellOfAnXMLPackageTakesLessThanTwiceItsLengthInMemory) {
    if (testsupport::RanAgainWithoutQuarantine())
        return;
    ExpectALargestLegalCellTakesLessThanTwiceItsLength(true);
}

// By INSERT statements too (one test a form: what one measurement leaves resident, the allocator
// hands to the next): the statement holds the only copy of the cell, escaped where it stands.
TEST_F(ImportProcessorTest, ALargestLegalCellByInsertStatementsTakesLessThanTwiceItsLengthInMemory) {
    if (testsupport::RanAgainWithoutQuarantine())
        return;
    ExpectALargestLegalCellTakesLessThanTwiceItsLength(false, false);
}

TEST_F(ImportProcessorTest,
       ALargestLegalCellOfAnXMLPackageByInsertStatementsTakesLessThanTwiceItsLengthInMemory) {
    if (testsupport::RanAgainWithoutQuarantine())
        return;
    ExpectALargestLegalCellTakesLessThanTwiceItsLength(true, false);
}
