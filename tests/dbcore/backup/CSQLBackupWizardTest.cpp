/*
 * Runs the backup worker against a live test database and checks the files, log and stored values
 * it leaves. A fixture creates a few small tables and registers a test processor with a test
 * wizard; a test then sets the wizard's folder, name, mode and settings, calls Process, and looks
 * at the result. Compound files are read back through a receiver that gathers header parameters
 * and the INSERT text of each table. Hooks in the processor and in the block compressor inject
 * changes from other connections, failing queries, cut reads and compression errors. Later tests
 * drive the real wizard dialog through scripted modal steps and compare its file names, summary
 * and welcome text.
 */
#include "dbcore/backup/CSQLBackupWizard.h"

#include "dbcore/backup/CBackupStartPage.h"
#include "pelmarlib/config/CSettingsDialog.h"
#include "platform/win/controls/TrackbarStyles.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"

#include "dbcore/sqlaccess/CxSQLProfileManager.h"

#include "pelmarlib/core/COleCompressedStreamFile.h"
#include "pelmarlib/core/CStringVars.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ControlLayout.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace {

using testsupport::TempFolderFixture;

// The wizard with a fixed folder and file name instead of the clock and the documents folder.
class TestBackupWizard : public CSQLBackupBase {
public:
    CString GetWizardTitle() override { return u"backup"; }
    void OnInitPages() override {}
    CString GetBackupPath() override { return m_folder; }
    BACKUPMODE OnGetBackupMode() override { return m_mode; }
    // The folder is joined with a backslash, the form the library's paths take; the tests reach
    // the same file on disk through the fixture's Native with forward slashes.
    CString OnGetFileName() override { return m_folder + u"\\" + m_name; }
    void OnSetHeader(CStringVars& header) override { header.SetVar(u"DataType", u"Backup"); }
    // Returns the address of the member, so a test changes what the next Process sees by writing
    // to m_settings directly.
    BackupSettings* GetBackupSettings() override { return &m_settings; }

    CString m_folder, m_name;
    BACKUPMODE m_mode = bmCompound;
    BackupSettings m_settings;
};

// A streamed set that ends at an error after a number of rows, as one whose connection was lost.
class CutRows : public CxResultBase {
public:
    // nRows is how many fetches succeed before the cut. With 1 on the three clients the first
    // FetchRow gives a row and the second returns 0; with 0 the very first fetch is already
    // refused.
    CutRows(CxResult rows, LONG nRows) : m_rows(std::move(rows)), m_nLeft(nRows) {}
    // A cut returns 0 just as the end of a set does, so the return value alone cannot tell them
    // apart. The reader has to ask IsCut after the last fetch, and that flag stays 0 until a fetch
    // has been refused.
    int FetchRow(LONG nRow) override {
        if (m_nLeft == 0) {
            m_bCut = 1;
            return 0;
        }
        --m_nLeft;
        return Set()->FetchRow(nRow);
    }
    int IsCut() override { return m_bCut; }
    LONG FieldsCount() override { return Set()->FieldsCount(); }
    LONG RowsCount() override { return Set()->RowsCount(); }
    LPCTSTR FieldName(LONG n) override { return Set()->FieldName(n); }
    LONG FieldPos(LPCTSTR pszName, int bQuiet) override { return Set()->FieldPos(pszName, bQuiet); }
    int isDataFetched() override { return Set()->isDataFetched(); }
    LPCTSTR FieldValue(LONG n) override { return Set()->FieldValue(n); }
    LPCTSTR RFieldValue(LONG n) override { return Set()->RFieldValue(n); }
    LONG FieldValue_Long(LONG n) override { return Set()->FieldValue_Long(n); }
    LPCSTR FieldValue_String(LONG n) override { return Set()->FieldValue_String(n); }
    LONG AffectedRows() override { return Set()->AffectedRows(); }
    ULONG FieldDataLen(LONG n) override { return Set()->FieldDataLen(n); }
    void* VoidFieldValue(LONG n) override { return Set()->VoidFieldValue(n); }
    int VoidFieldSize(LONG n) override { return Set()->VoidFieldSize(n); }

private:
    // The calls that are not about the cut go to the wrapped set through this pointer. It is
    // fetched from m_rows at each call, so m_rows has to stay a member for as long as the wrapper
    // is used.
    CxResultBase* Set() const { return m_rows.GetResult(); }
    CxResult m_rows;
    LONG m_nLeft;
    int m_bCut = 0;
};

// The worker, with a hook run before a table is read (another workstation at work, or a fault),
// a table whose query fails and a table whose read is cut after some rows.
class TestProcessor : public CSQLBackupWizardProcessor {
public:
    // Called on the worker's thread and the side reader's.
    CxResult QueryTable(CxSQL* pSQL, LPCTSTR pszTable) override {
        // The hook runs before the base class sends its query, so what it does on another
        // connection has happened by the time this table is read. Two threads may arrive here at
        // once; the lock lets hooks keep plain flags such as bChanged without atomics.
        if (m_before) {
            std::lock_guard<std::mutex> lock(m_beforeLock);
            m_before(CString(pszTable).ToUtf8());
        }
        // The failure is made up here without asking the server: the result carries the error mark
        // and the table's real query is not sent.
        if (CString(pszTable) == m_failTable) {
            CxResult failed;
            failed.SetError();
            return failed;
        }
        CxResult rows = CSQLBackupWizardProcessor::QueryTable(pSQL, pszTable);
        // Only a valid result is wrapped. A query that really failed passes through unchanged, so
        // it is still seen as a failed query and not as a read that broke off.
        if (CString(pszTable) == m_cutTable && rows.isValid())
            return CxResult(new CutRows(rows, m_nCutAfter));
        return rows;
    }
    // Process reads these fields from more than one thread and only the call of m_before is
    // locked, so tests set them between runs and not during one.
    std::function<void(const std::string&)> m_before;
    std::mutex m_beforeLock;
    CString m_failTable, m_cutTable;
    LONG m_nCutAfter = 0;
};

// Reads a file's header parameters and each table's name and rows.
class Collect : public CBackupStreamReceiver {
public:
    explicit Collect(CBackupStdFile& file) : m_file(file) {}
    STREAM_READ_RESULT OnStreamRead_OpenTag(SRD* pSRD, LPCTSTR pszTag,
                                            CMapStringToString* pAttributes) override {
        // Upper-casing the tag makes the comparisons below independent of the case used in the
        // file.
        CString tag(pszTag), name, rows, cols;
        tag.MakeUpper();
        if (tag == u"TABLE") {
            pAttributes->Lookup(u"NAME", name);
            pAttributes->Lookup(u"ROWS", rows);
            pAttributes->Lookup(u"COLS", cols);
            m_table = name.ToUtf8();
            // The entry is made when the table opens, before any statement arrives. A table
            // without rows therefore still appears in m_tables with an empty text, which the check
            // on the table named empty relies on.
            m_tables[m_table] = "";
            pSRD->sTable = name;
            // The row and column counts from the TABLE tag must be in the SRD before TDATA is met,
            // because StreamReadData is handed that same SRD. A missing or non-numeric attribute
            // makes the conversion throw, which fails the test.
            pSRD->nRows = std::stoll(rows.ToUtf8());
            pSRD->nCols = std::stoi(cols.ToUtf8());
        } else if (tag == u"TDATA") {
            // The rows are pulled from inside the callback: StreamReadSection is still running on
            // the same file when StreamReadData is called. A failed read stops the section, which
            // ReadBack then reports.
            return m_file.StreamReadData(pSRD) ? srrContinue : srrStop;
        }
        return srrContinue;
    }
    STREAM_READ_RESULT OnStreamRead_Data(SRD*, LPCTSTR pszTag, LPCTSTR pszText,
                                         CMapStringToString* pAttr) override {
        CString name;
        if (CString(pszTag).CompareNoCase(u"Parameter") == 0 && pAttr->Lookup(u"NAME", name))
            m_header[name.ToUtf8()] = CString(pszText).ToUtf8();
        return srrContinue;
    }
    STREAM_READ_RESULT OnStreamRead_CloseTag(SRD*, LPCTSTR, CMapStringToString*) override {
        return srrContinue;
    }
    int OnStreamRead_Statement(const std::string& statement) override {
        // Statements are appended with nothing between them. A table written as one statement
        // compares directly with one literal, and a table split over several gives their
        // concatenation.
        m_tables[m_table] += statement;
        return 1;
    }
    std::map<std::string, std::string> m_header, m_tables; // table: its INSERT statements
    std::string m_table;

private:
    // This must be the very file that is being read, since the rows are taken from its current
    // position. It is held by reference and has to outlive the receiver.
    CBackupStdFile& m_file;
};

// Fixture with a database, a temporary folder and a wizard with its processor. The starting data
// makes the totals predictable: three clients, two visits and one stored setting are 6 records in
// 3 tables.
class BackupProcessTest : public TempFolderFixture<SQLFixture> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        // Without a database connection the test is skipped before anything is created. TearDown
        // still runs after a skip, so it must cope with a half-done SetUp.
        if (!IsOpen())
            GTEST_SKIP();
        Exec("CREATE TABLE clients (id int primary key, name varchar(50)) DEFAULT CHARSET=utf8mb4");
        // The three names cover a non-ASCII text, NULL and an empty string. The last two must stay
        // distinct in the file, as NULL without quotes and as ''.
        Exec("INSERT INTO clients VALUES (1, 'Анна'), (2, NULL), (3, '')");
        Exec("CREATE TABLE visits (id int primary key, client int) DEFAULT CHARSET=utf8mb4");
        Exec("INSERT INTO visits VALUES (10, 1), (11, 1)");
        // The last-backup values go to the profile table, which a backup leaves out on request.
        ASSERT_EQ(CxSQLProfileManager::CheckProfileTable(), 1);
        app.SetProfileManager(new CxSQLProfileManager(&SQL(), u"profiles", u"anna"));
        // This one value is the single row of profiles, the sixth record in the totals.
        ASSERT_TRUE(app.WriteProfileString(u"Win", u"pos", u"1"));
        // A table the backup is expected to pass over: it shows up neither in the counts nor in
        // the file.
        Exec("CREATE TABLE syslog (id int)");
        m_wizard.m_folder = m_dir + u"\\copies";
        m_wizard.m_name = u"t-20260101-120000.bkz2";
        // Keeps a successful run from opening the target folder on the desktop.
        m_wizard.m_settings.set_OpenFolder(0);
        // The plain pointer is for access only. The wizard frees the page, so a test must not
        // delete it.
        m_processor = new TestProcessor;
        m_wizard.RegisterPage(m_processor); // the wizard owns its pages
    }
    void TearDown() override {
        // The profile manager was given the address of the fixture's connection, so it is detached
        // before the base class takes the fixture down.
        app.SetProfileManager(nullptr);
        TempFolderFixture::TearDown();
    }
    std::string Native(const std::string& name) const { return m_native + "/copies/" + name; }
    // Gives the permission bits, or 0 if the file cannot be examined. A missing file therefore
    // fails a comparison with 0600 instead of passing unnoticed.
    static unsigned Mode(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
    }
    // The header and tables of a written file.
    void ReadBack(CBackupStdFile& file, const std::string& name, Collect& out) {
        // ASSERT only leaves this helper, not the test that called it. Callers that must not go on
        // with an unread file wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(file.Open(Path(CString::FromUtf8("copies/" + name)), 1));
        SRD srd;
        srd.pReceiver = &out;
        EXPECT_TRUE(file.StreamReadSection(u"Header", &srd));
        srd.nState = 1;
        EXPECT_TRUE(file.StreamReadSection(u"Data", &srd));
    }
    // The names are sorted because a directory iterator has no fixed order. With the error code
    // passed in, a folder that does not exist gives an empty list instead of an exception, so
    // tests can ask for an empty result before the folder was ever made.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& e : std::filesystem::directory_iterator(m_native + "/copies", error))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Holds the settings the worker asks for through its virtual methods. It is a member, so each
    // test starts with a new wizard and default values.
    TestBackupWizard m_wizard;
    TestProcessor* m_processor = nullptr;
};

TEST_F(BackupProcessTest, CompoundBackupHoldsTheTablesWrittenAndIsPrivate) {
    // With the settings left out, the profiles table is missing from the file's tables, which is
    // why two are read back below while the header says three.
    m_wizard.m_settings.set_SaveSettings(0);
    ASSERT_EQ(m_processor->Process(), 1) << m_processor->GetRunLog().ToUtf8();
    // The exact list also proves that no temporary or overflow file is left beside the backup.
    EXPECT_EQ(Files(), std::vector<std::string>{"t-20260101-120000.bkz2"});
    EXPECT_EQ(Mode(Native("t-20260101-120000.bkz2")), 0600u);
    EXPECT_EQ(Mode(m_native + "/copies"), 0700u);

    CNDXBackup file;
    Collect read(file);
    ASSERT_NO_FATAL_FAILURE(ReadBack(file, "t-20260101-120000.bkz2", read));
    // profiles is left out of the file but still counted in the totals; syslog is never taken.
    EXPECT_EQ(read.m_header["Total tables"], "3");
    EXPECT_EQ(read.m_header["Total records"], "6");
    EXPECT_EQ(read.m_header["BackupEngineerVersion"], "5");
    EXPECT_EQ(read.m_header["DataType"], "Backup");
    // Only the length is checked, because the value is the time of the run.
    EXPECT_EQ(read.m_header["Date"].size(), 19u);
    EXPECT_EQ(read.m_tables.size(), 2u);
    EXPECT_EQ(read.m_tables["clients"], "INSERT INTO `clients` values('1','Анна'),('2',NULL),('3','')");
    EXPECT_EQ(read.m_tables["visits"], "INSERT INTO `visits` values('10','1'),('11','1')");
    EXPECT_NE(app.GetAllUsersString(u"Backup", u"dLastBackup", u""), u"");
    // The default "x" tells a stored zero from a value that was never written.
    EXPECT_EQ(app.GetAllUsersString(u"Backup", u"nLastFromBackup", u"x"), u"0");
}

// Every form's analysis lists each table with its count and the total, the settings left out
// among them, before the file is written.
TEST_F(BackupProcessTest, TheAnalysisListsEachTablesCountInEveryForm) {
    m_wizard.m_settings.set_SaveSettings(0);
    const struct {
        const char* name;
        BACKUPMODE mode;
    } forms[] = {{"t-1.bkz2", bmCompound}, {"t-1.sql", bmSQLText}, {"t-1.xml", bmXML}};
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        m_wizard.m_name = CString::FromUtf8(form.name);
        m_wizard.m_mode = form.mode;
        // Each run writes its last-backup values into the settings.
        const int nSettings = std::stoi(*Query("SELECT COUNT(*) FROM profiles").at(0).at(0));
        const std::string total = "Всего к обработке " + std::to_string(5 + nSettings) + " зап.";
        ASSERT_EQ(m_processor->Process(), 1) << m_processor->GetRunLog().ToUtf8();
        const std::string log = m_processor->GetRunLog().ToUtf8();
        const size_t analysis = log.find("Анализ базы данных:");
        const size_t written = log.find("Обработка таблицы");
        ASSERT_NE(analysis, std::string::npos) << log;
        ASSERT_NE(written, std::string::npos) << log;
        // The loop keeps the furthest position at which an expected line was found. When it ends,
        // the total must be at that position, so it follows the last table's line.
        size_t at = analysis;
        for (const std::string& line :
             {std::string(" - clients: 3"), " - profiles: " + std::to_string(nSettings),
              std::string(" - visits: 2"), total}) {
            const size_t found = log.find(line, analysis);
            // A line that is missing gives npos, the largest value, so this check fails for absent
            // lines as well as for late ones.
            EXPECT_LT(found, written) << line << "\n" << log;
            // A second search from just behind the first hit makes sure that the line is logged
            // once only.
            EXPECT_EQ(log.find(line, found + 1), std::string::npos) << line << "\n" << log;
            at = std::max(at, found);
        }
        EXPECT_EQ(log.find(total), at) << log;
    }
}

// The wizard's SQL text, loaded by the server's own client into another database, gives the same
// rows, line breaks of both kinds, tabs, zero bytes and the escaped characters included.
TEST_F(BackupProcessTest, TheSqlTextLoadsIntoTheServerClient) {
    // The shell's exit status says whether the client is installed. Without it there is nothing to
    // load the text with, so the test is skipped.
    if (std::system("command -v mariadb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no mariadb client";
    Exec("CREATE TABLE notes (id int primary key, body blob) DEFAULT CHARSET=utf8mb4");
    // Row 1 joins CR LF, a lone LF, a lone CR, a tab, a backslash, both quotes, the bytes 0 and 26
    // and a Cyrillic letter. Each of them could be changed by wrong escaping or by the client's
    // own reading of the text.
    Exec("INSERT INTO notes VALUES (1, CONCAT('a', CHAR(13), CHAR(10), 'b', CHAR(10), 'c', CHAR(13), 'd', "
         "CHAR(9), "
         "'\\\\', '\\'', '\"', CHAR(0), CHAR(26), 'Ж')), (2, NULL), (3, '')");
    m_wizard.m_settings.set_SaveSettings(0);
    m_wizard.m_name = u"t.sql";
    m_wizard.m_mode = bmSQLText;
    ASSERT_EQ(m_processor->Process(), 1) << m_processor->GetRunLog().ToUtf8();
    const std::string copy = Name() + "_sqlcopy";
    // A run that was broken off may have left this database behind, and CREATE would then fail.
    Exec("DROP DATABASE IF EXISTS `" + copy + "`");
    Exec("CREATE DATABASE `" + copy + "`");
    // The socket path, database name and file name are put in single quotes for the shell, and the
    // file is given as standard input. The character set is stated so that the client does not
    // read the UTF-8 text by some other default.
    const std::string command = "mariadb --socket='" + std::string(SocketPath()) +
                                "' -uroot --default-character-set=utf8mb4 '" + copy + "' < '" +
                                Native("t.sql") + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    const struct {
        const char* table;
        const char* value;
    } tables[] = {{"clients", "name"}, {"visits", "client"}, {"notes", "HEX(body)"}};
    for (const auto& t : tables) {
        SCOPED_TRACE(t.table);
        auto checksum = [&](const std::string& db) {
            // Each row is hashed and the hashes are joined in id order, so the order in which the
            // server returns rows does not matter. COALESCE gives NULL a text of its own: row 2 of
            // clients is hashed as 2|<null> and row 3 as 3| with nothing after it. The row count
            // in front tells tables of different length apart at once.
            const auto rows = Query("SELECT COUNT(*), MD5(GROUP_CONCAT(MD5(CONCAT_WS('|', id, COALESCE(" +
                                    std::string(t.value) + ", '<null>'))) ORDER BY id)) FROM `" + db + "`.`" +
                                    t.table + "`");
            return rows.at(0).at(0).value_or("") + ":" + rows.at(0).at(1).value_or("");
        };
        EXPECT_EQ(checksum(copy), checksum(Name()));
    }
    Exec("DROP DATABASE `" + copy + "`");
}

// The compound form counts a table's rows as it reads them and holds the values back until the
// count is written: a table larger than what is held in memory goes through the overflow file.
TEST_F(BackupProcessTest, CompoundBackupCountsTheRowsAsItReadsAndHoldsLargeTablesWhole) {
    m_wizard.m_settings.set_SaveSettings(0);
    Exec("CREATE TABLE notes (id int primary key, body mediumtext) DEFAULT CHARSET=utf8mb4");
    // Forty values of 250000 characters make 10 MB. The letter follows the id, A for 1 and Z's
    // predecessor Y for 25, then @ for 26 and A again for 27, so a value attached to the wrong row
    // is noticed.
    Exec("INSERT INTO notes SELECT seq, REPEAT(CHAR(64 + seq % 26), 250000) FROM seq_1_to_40");
    // One value larger than the memory part, between the others.
    Exec("UPDATE notes SET body = REPEAT('z', 9000000) WHERE id = 20");
    ASSERT_EQ(m_processor->Process(), 1) << m_processor->GetRunLog().ToUtf8();
    CNDXBackup file;
    Collect read(file);
    ASSERT_NO_FATAL_FAILURE(ReadBack(file, "t-20260101-120000.bkz2", read));
    EXPECT_EQ(read.m_header["Total tables"], "4");
    // The 6 records of the fixture and the 40 notes.
    EXPECT_EQ(read.m_header["Total records"], "46");
    const std::string& notes = read.m_tables["notes"];
    // 39 values of 250000 characters and one of 9000000 come to 18750000, and the quotes, ids and
    // commas make the text longer still.
    EXPECT_GT(notes.size(), 39u * 250000u + 9000000u);
    for (int id = 1; id <= 40; ++id) {
        // The id and the first ten characters of the value identify a row, for id 20 the text
        // ('20','zzzzzzzzzz. Finding it exactly once shows that no row was lost or written twice
        // on the way through the overflow file.
        const std::string row =
            "('" + std::to_string(id) + "','" + std::string(10, id == 20 ? 'z' : char(64 + id % 26));
        const size_t at = notes.find(row);
        EXPECT_NE(at, std::string::npos) << id;
        EXPECT_EQ(notes.find(row, at + 1), std::string::npos) << id;
    }
    EXPECT_EQ(read.m_tables["visits"], "INSERT INTO `visits` values('10','1'),('11','1')");
    // The log names each table's count once it is read.
    EXPECT_NE(m_processor->GetRunLog().Find(u"Обработка таблицы notes: 40"), -1)
        << m_processor->GetRunLog().ToUtf8();
}

// Tables of the kinds the background writing meets: rows spanning blocks (about 7 MB, more than
// the compressors' queue holds), a table with no rows, large values with zero bytes, one of them
// beyond what a hold keeps in memory, NULL and empty values, and small tables after the large ones.
void MakeMixedTables(SQLFixture& sql) {
    ASSERT_TRUE(sql.Exec("CREATE TABLE notes (id int primary key, body mediumtext) DEFAULT CHARSET=utf8mb4"));
    // MD5 gives 32 characters, repeated 200 to 206 times: row 7 has 6400 and row 6 has 6592. The
    // uneven lengths keep rows from lining up with block borders.
    ASSERT_TRUE(sql.Exec("INSERT INTO notes SELECT seq, REPEAT(MD5(seq), 200 + seq % 7) FROM seq_1_to_1000"));
    ASSERT_TRUE(sql.Exec("CREATE TABLE empty (id int primary key, body text)"));
    ASSERT_TRUE(sql.Exec("CREATE TABLE blobs (id int primary key, body longblob)"));
    // The zero byte after each digest makes units of 17 and 33 bytes. Value 1 is thus 3.4 MB and
    // value 4 is 9.9 MB, the second being the one too large for memory.
    ASSERT_TRUE(sql.Exec("INSERT INTO blobs VALUES (1, REPEAT(CONCAT(UNHEX(MD5('a')), CHAR(0)), 200000)), "
                         "(2, NULL), (3, ''), (4, REPEAT(CONCAT(UNHEX(SHA2('b', 256)), CHAR(0)), 300000)), "
                         "(5, 'x')"));
}

// The data's blocks compress on other threads, and a table's held values are written out on a
// thread of their own while the next tables are read: the file is byte for byte the one written in
// turn on one thread (the run's date aside).
TEST_F(BackupProcessTest, CompoundBackupIsTheSameWhereverItsBlocksCompress) {
    m_wizard.m_settings.set_SaveSettings(0);
    ASSERT_NO_FATAL_FAILURE(MakeMixedTables(*this));
    // Makes one backup and returns its bytes with the date blanked. It returns a value, so the
    // ASSERT macros, which return nothing, cannot be used directly inside it.
    auto write = [&](BOOL bBackground, int nLevel, const CString& name) {
        const BOOL bBefore = COleCompressedStreamFile::SetBackgroundAllowed(bBackground);
        m_wizard.m_settings.set_CompressionLevel(nLevel);
        m_wizard.m_name = name;
        const int nResult = m_processor->Process();
        // The former setting is put back before the checks, so it is restored whether or not the
        // run succeeded. The setting is shared by the whole process and would otherwise reach
        // later tests.
        COleCompressedStreamFile::SetBackgroundAllowed(bBefore);
        EXPECT_EQ(nResult, 1) << m_processor->GetRunLog().ToUtf8();
        std::string bytes = m_folder.Read("copies/" + name.ToUtf8());
        CNDXBackup file;
        Collect read(file);
        ReadBack(file, name.ToUtf8(), read);
        EXPECT_EQ(read.m_tables.count("empty"), 1u);
        EXPECT_EQ(read.m_tables["empty"], "");
        // The two large values hold 3.4 and 9.9 million bytes, well above the 8.5 million asked
        // for here.
        EXPECT_GT(read.m_tables["blobs"].size(), 17u * 500000u);
        // The run's date, in whichever form the archive keeps it, blanked.
        const std::string date = read.m_header["Date"];
        EXPECT_EQ(date.size(), 19u);
        // The date with a zero byte after each character, which is how UTF-16 little-endian stores
        // plain digits and punctuation.
        std::string wide;
        for (char c : date)
            wide += std::string(1, c) + '\0';
        // The dashes take exactly as many bytes as the date they replace, so what follows stays at
        // its offset and a difference elsewhere is still found.
        for (const std::string& form : {date, wide})
            for (size_t at = bytes.find(form); at != std::string::npos; at = bytes.find(form, at + 1))
                bytes.replace(at, form.size(), std::string(form.size(), '-'));
        return bytes;
    };
    // A first run stores the last backup's values, which the totals count: the runs compared find
    // them the same.
    write(TRUE, 5, u"t-20251231-120000.bkz2");
    for (int nLevel : {5, 1}) {
        SCOPED_TRACE(nLevel);
        const CString level = CString::FromUtf8(std::to_string(nLevel));
        // A compound file is not written over, so each run needs a new name. The names differ only
        // in their digits and have equal length, for level 5 t-20260101-120005.bkz2 and
        // t-20260102-120005.bkz2.
        const std::string inTurn = write(FALSE, nLevel, u"t-20260101-12000" + level + u".bkz2");
        const std::string background = write(TRUE, nLevel, u"t-20260102-12000" + level + u".bkz2");
        EXPECT_FALSE(inTurn.empty());
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole files into the
        // test output.
        EXPECT_TRUE(inTurn == background);
    }
}

// The compressors' failures and a read cut off midway, wherever they fall, fail the run and leave
// no file, whether the writing was done in the background or in turn.
std::atomic<int> g_nBlocksCompressed{0};
// The number, counted from 1, of the block that is to fail. The counter is at least 1 when it is
// compared, so 0 means that no block fails. Both are atomic because compressor threads call the
// hook.
std::atomic<int> g_nFailingBlock{0};

// Only the one call whose number matches fails: with 30 set, calls 29 and 31 return Z_OK. The
// counter must be set to zero before each run, or the numbers would carry on from the previous
// one.
int CountBlockOrFail() {
    return ++g_nBlocksCompressed == g_nFailingBlock ? Z_MEM_ERROR : Z_OK;
}

TEST_F(BackupProcessTest, FailuresWhileTheDataIsWrittenLeaveNoFile) {
    app.WriteAllUsersString(u"Backup", u"dLastBackup", u"2000-01-01");
    m_wizard.m_settings.set_SaveSettings(0);
    ASSERT_NO_FATAL_FAILURE(MakeMixedTables(*this));
    // The blocks of a whole run, counted once.
    const auto before = COleCompressedStreamFile::SetBlockHook(CountBlockOrFail);
    g_nBlocksCompressed = 0;
    g_nFailingBlock = 0;
    m_wizard.m_name = u"t-20251231-120000.bkz2";
    ASSERT_EQ(m_processor->Process(), 1) << m_processor->GetRunLog().ToUtf8();
    // Used below as the number of the last block, for both ways of writing. This relies on a run
    // in turn cutting the data into as many blocks as one in the background.
    const int nBlocks = g_nBlocksCompressed;
    // Makes sure that block 30 lies well inside the run and is a different case from the last
    // block.
    ASSERT_GT(nBlocks, 100);
    // The counting run succeeded, so it left a file and a new last-backup date. Both are undone
    // here, or the checks for no file and the old date would fail in the first case.
    std::filesystem::remove_all(m_native + "/copies");
    app.WriteAllUsersString(u"Backup", u"dLastBackup", u"2000-01-01");
    m_wizard.m_name = u"t-20260101-120000.bkz2";

    // Each case has one fault: either a block number with no table to cut, or a table to cut with
    // block number 0. The cut at 500 falls among the 1000 rows of notes, and the cut of clients
    // lets one of its three rows through.
    const struct {
        const char* what;
        int nFailingBlock;
        const char16_t* cutTable;
        LONG nCutAfter;
    } cases[] = {
        {"the first block", 1, u"", 0},
        {"a block of the large values", 30, u"", 0},
        {"the last block", nBlocks, u"", 0},
        {"a read cut before its first row", 0, u"blobs", 0},
        {"a read cut while a large table is written", 0, u"clients", 1},
        {"a read cut midway through rows spanning blocks", 0, u"notes", 500},
        {"the last table's read cut", 0, u"visits", 1},
    };
    for (BOOL bBackground : {TRUE, FALSE}) {
        const BOOL bAllowed = COleCompressedStreamFile::SetBackgroundAllowed(bBackground);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (bBackground ? ", background" : ", in turn"));
            g_nBlocksCompressed = 0;
            g_nFailingBlock = c.nFailingBlock;
            // The processor is the same object in all cases, so both fields are set each time and
            // nothing remains from the case before.
            m_processor->m_cutTable = c.cutTable;
            m_processor->m_nCutAfter = c.nCutAfter;
            EXPECT_EQ(m_processor->Process(), 0);
            EXPECT_NE(m_processor->GetRunLog().Find(u"Ошибка создания резервной копии"), -1)
                << m_processor->GetRunLog().ToUtf8();
            // An empty folder also lets the next case use the same name, which a compound backup
            // refuses if the file is still there.
            EXPECT_TRUE(Files().empty());
            EXPECT_EQ(app.GetAllUsersString(u"Backup", u"dLastBackup", u""), u"2000-01-01");
        }
        COleCompressedStreamFile::SetBackgroundAllowed(bAllowed);
    }
    // The hook is global and points at this file's counters, so the former one is put back for
    // other tests.
    COleCompressedStreamFile::SetBlockHook(before);
}

// The compound form does not replace an existing file. The row added between the runs would change
// the contents, so equal bytes show that the second run did not touch the first file.
TEST_F(BackupProcessTest, SecondCompoundBackupUnderTheSameNameIsRefused) {
    m_wizard.m_settings.set_SaveSettings(1);
    ASSERT_EQ(m_processor->Process(), 1);
    const std::string first = m_folder.Read("copies/t-20260101-120000.bkz2");
    Exec("INSERT INTO clients VALUES (4, 'b')");
    EXPECT_EQ(m_processor->Process(), 0);
    EXPECT_NE(m_processor->GetRunLog().Find(u"Ошибка создания файла"), -1);
    EXPECT_EQ(m_folder.Read("copies/t-20260101-120000.bkz2"), first);
    EXPECT_EQ(Files(), std::vector<std::string>{"t-20260101-120000.bkz2"});
}

// Unlike the compound form, the text forms may be run twice under one name. Both runs must succeed
// and the folder must end up with one file for each name.
TEST_F(BackupProcessTest, TextFormsAreWrittenAndReplaceAnEarlierFile) {
    const struct {
        BACKUPMODE mode;
        const char* name;
        const char* expect;
    } cases[] = {
        {bmXML, "t.xml", "<Table"},
        {bmSQLText, "t.sql", "INSERT INTO `visits` values('10','1');\r\n"},
    };
    for (const auto& c : cases) {
        m_wizard.m_mode = c.mode;
        m_wizard.m_name = CString::FromUtf8(c.name);
        ASSERT_EQ(m_processor->Process(), 1) << c.name;
        ASSERT_EQ(m_processor->Process(), 1) << c.name;
        // The SQL text has a statement with its own line end for one row, where the compound file
        // joins the rows of visits into a single INSERT.
        EXPECT_NE(m_folder.Read(std::string("copies/") + c.name).find(c.expect), std::string::npos) << c.name;
        EXPECT_EQ(Mode(Native(c.name)), 0600u) << c.name;
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"t.sql", "t.xml"}));
}

TEST_F(BackupProcessTest, FailedTableLeavesNoFileAndTheLastBackupValues) {
    app.WriteAllUsersString(u"Backup", u"dLastBackup", u"2000-01-01");
    app.WriteAllUsersString(u"Backup", u"nLastFromBackup", u"7");
    // The old last-backup values are written once, before the loop, and checked after it, so a
    // failing run in any of the three forms that changed them would be noticed.
    for (BACKUPMODE mode : {bmCompound, bmXML, bmSQLText}) {
        m_wizard.m_mode = mode;
        m_processor->m_failTable = u"visits";
        EXPECT_EQ(m_processor->Process(), 0);
        EXPECT_NE(m_processor->GetRunLog().Find(u"Ошибка сохранения таблицы: visits"), -1);
        EXPECT_NE(m_processor->GetRunLog().Find(u"Ошибка создания резервной копии"), -1);
        EXPECT_TRUE(Files().empty()) << int(mode);
    }
    EXPECT_EQ(app.GetAllUsersString(u"Backup", u"dLastBackup", u""), u"2000-01-01");
    EXPECT_EQ(app.GetAllUsersString(u"Backup", u"nLastFromBackup", u""), u"7");
}

TEST_F(BackupProcessTest, ChangesFromAnotherWorkstationDuringTheRunStayOutOfTheFile) {
    auto other = Connect();
    bool bChanged = false;
    // The changes are made on another connection just before the first table is queried, when the
    // run has already begun. The flag keeps later tables from repeating them, which would fail on
    // the duplicate keys.
    m_processor->m_before = [&](const std::string&) {
        if (bChanged)
            return;
        bChanged = true;
        ASSERT_TRUE(other->Query(u"INSERT INTO visits VALUES (12, 2)").isValid());
        ASSERT_TRUE(other->Query(u"DELETE FROM clients WHERE id = 1").isValid());
        ASSERT_TRUE(other->Query(u"INSERT INTO clients VALUES (9, 'z')").isValid());
    };
    ASSERT_EQ(m_processor->Process(), 1) << m_processor->GetRunLog().ToUtf8();
    CNDXBackup file;
    Collect read(file);
    ASSERT_NO_FATAL_FAILURE(ReadBack(file, "t-20260101-120000.bkz2", read));
    EXPECT_EQ(read.m_tables["clients"], "INSERT INTO `clients` values('1','Анна'),('2',NULL),('3','')");
    EXPECT_EQ(read.m_tables["visits"], "INSERT INTO `visits` values('10','1'),('11','1')");
    // Had the changes been seen, visits would have 3 rows, clients 3 again and the total would be
    // 7, so the header count is checked as well as the rows.
    EXPECT_EQ(read.m_header["Total records"], "6");
}

// A transaction that has written rows and is still open when the run starts: its rows stay out,
// also when it commits while the tables are read (a run that cannot show a second snapshot to be
// the first one's reads on one connection).
TEST_F(BackupProcessTest, ATransactionOpenAtTheStartStaysOutOfTheFile) {
    auto other = Connect();
    ASSERT_TRUE(other->Query(u"START TRANSACTION").isValid());
    ASSERT_TRUE(other->Query(u"INSERT INTO visits VALUES (12, 2)").isValid());
    bool bCommitted = false;
    // The commit comes at the first table read, after the start of the run but before the rows of
    // any table are taken. That is when a read outside the first snapshot would pick up visit 12.
    m_processor->m_before = [&](const std::string&) {
        if (!bCommitted) {
            ASSERT_TRUE(other->Query(u"COMMIT").isValid());
        }
        bCommitted = true;
    };
    ASSERT_EQ(m_processor->Process(), 1) << m_processor->GetRunLog().ToUtf8();
    // Proves that the hook ran. Otherwise the rows could be missing simply because the other
    // transaction never committed.
    EXPECT_TRUE(bCommitted);
    CNDXBackup file;
    Collect read(file);
    ASSERT_NO_FATAL_FAILURE(ReadBack(file, "t-20260101-120000.bkz2", read));
    EXPECT_EQ(read.m_tables["visits"], "INSERT INTO `visits` values('10','1'),('11','1')");
    EXPECT_EQ(read.m_tables["clients"], "INSERT INTO `clients` values('1','Анна'),('2',NULL),('3','')");
}

TEST_F(BackupProcessTest, KeepCopiesRemovesOnlyTheOldestOwnFiles) {
    std::filesystem::create_directories(m_native + "/copies");
    // Own files are named by the prefix, a date and time stamp and one of the three extensions.
    // They are listed oldest first, so keeping 3 removes the first two, though they differ in
    // extension.
    const std::vector<std::string> own = {"tan-20250101-090000.bkz2", "tan-20250102-090000.xml",
                                          "tan-20250103-090000.sql", "tan-20250104-090000.bkz2",
                                          "tan-20250105-090000.bkz2"};
    // Each name breaks the pattern in one way: no proper stamp, another prefix, something after
    // the extension, an extension that is not a backup's. Three of them carry dates older than any
    // own file, so a looser match would remove them first.
    const std::vector<std::string> foreign = {"tan-2025-notes.bkz2", "other-20240101-090000.bkz2",
                                              "tan-20240101-090000.bkz2.part", "tan-20240101-090000.txt"};
    for (const auto& name : own)
        m_folder.Write("copies/" + name, "x");
    for (const auto& name : foreign)
        m_folder.Write("copies/" + name, "x");
    CSQLBackupWizardProcessor::RemoveOldCopies(m_wizard.m_folder, u"tan", 3);
    std::vector<std::string> expected = {own[2], own[3], own[4]};
    expected.insert(expected.end(), foreign.begin(), foreign.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Files(), expected);
    // A count of 0 means that no limit is set: nothing is removed, rather than everything.
    CSQLBackupWizardProcessor::RemoveOldCopies(m_wizard.m_folder, u"tan", 0);
    EXPECT_EQ(Files(), expected);
}

TEST_F(BackupProcessTest, WizardRunsFromItsPagesWithTheStoredSettings) {
    // The start-up pass: the settings tabs join the settings dialog.
    POSITION pos = app.StaticObjects_InitScan();
    // The scan passes over static objects of many kinds, and the cast picks out the ones that
    // register a settings page.
    while (app.StaticObjects_ScanNext(pos, srgAll)) {
        if (auto* pReg = dynamic_cast<CSettingsSelfReg*>(app.StaticObjects_GetObject(pos)))
            pReg->Init(1);
    }
    BackupSettings stored;
    // The folder's name has a space, a number sign, an ampersand and quotes, characters with a
    // meaning in HTML or in links, so the path must survive the profile, the summary and the file
    // system.
    stored.set_BackupFolder(m_dir + u"\\from #1 & 'profile'");
    stored.set_OpenFolder(0);
    stored.set_XMLMode(1); // the start page offers the text forms unticked
    stored.set_CompressionLevel(8);
    ASSERT_TRUE(stored.SaveToProfile());
    CSQLBackupWizard wizard;
    CString summary, history, levelName, settingsTab, summaryCell = u"none";
    // The start values are ones the checks at the end reject. If the script leaves early because
    // the page was not found, -1 and 2 fail those checks instead of passing by chance.
    int nLevel = -1, settingsTabs = -1;
    UINT textEnabled = 2, sliderEnabled = 2;
    // The script is only registered here and runs once DoModal has opened the dialog. It mostly
    // collects values into the variables above, and they are checked after the dialog has closed.
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            platform::test::RunUntilIdle();
            auto* pStart = dynamic_cast<CBackupStartPage*>(wizard.GetCurrentPage());
            if (pStart == nullptr)
                return 0;
            nLevel = int(pStart->GetDlgItem(IDC_BACKUP_LEVEL)->SendMessage(TBM_GETPOS));
            ExpectDrawnWindowSound(ctx.hwnd);
            EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                ctx.hwnd, (statictest::PictureFolder() / "CBackupStartPage.png").string().c_str()));
            // The text's link opens the settings dialog with the backup tab alone.
            CString text;
            pStart->GetTextCtrl().GetWindowText(text);
            EXPECT_NE(text.Find(u"<a href='id:5974'>"), -1) << text.ToUtf8();
            // The wizard names the object that handles the link's command. The page is cast to the
            // same base class before the comparison, so that two pointers of one type are
            // compared.
            CCoWnd* pHandler = wizard.CanProcessCommand(ID_BACKUP_SETTINGS_LINK);
            EXPECT_EQ(pHandler, static_cast<CCoWnd*>(pStart));
            // The settings dialog is modal and ProcessCommand does not return until it closes. Its
            // script has to be in place before the command is sent, and it ends by cancelling the
            // dialog.
            platform::test::ScriptModal(
                platform::test::kModalDialog, [&](platform::test::ModalContext& settingsCtx) -> INT_PTR {
                    platform::test::RunUntilIdle();
                    auto* pDialog =
                        dynamic_cast<CSettingsDialog*>(CWnd::FromHandlePermanent(settingsCtx.hwnd));
                    if (pDialog != nullptr) {
                        settingsTabs = pDialog->GetTabCtrl().GetItemCount();
                        if (settingsTabs > 0)
                            settingsTab = pDialog->GetTabCtrl().GetTabData(0)->m_sCaption;
                    }
                    ::SendMessage(settingsCtx.hwnd, WM_COMMAND, IDCANCEL, 0);
                    return 0;
                });
            if (pHandler != nullptr)
                pHandler->ProcessCommand(ID_BACKUP_SETTINGS_LINK);
            // Ticking XML turns the slider and the SQL box off.
            pStart->CheckDlgButton(IDC_BACKUP_XMLMODE, BST_CHECKED);
            // CheckDlgButton changes the box without sending a click, so the page's handler is
            // called by hand to bring the other controls into line.
            pStart->OnBnClickedTextmode();
            textEnabled = pStart->GetDlgItem(IDC_BACKUP_TEXTMODE)->IsWindowEnabled();
            sliderEnabled = pStart->GetDlgItem(IDC_BACKUP_LEVEL)->IsWindowEnabled();
            // The level's name follows the slider within a tick of the timer.
            pStart->GetDlgItem(IDC_BACKUP_LEVEL)->SendMessage(TBM_SETPOS, TRUE, 2);
            // Moves the test clock past the timer's next tick without waiting in real time.
            platform::test::AdvanceClock(150);
            pStart->GetDlgItemText(IDC_BACKUP_LEVELNAME, levelName);
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0); // to the summary
            // The page change has to be finished before the current page is asked for, or the
            // summary would be requested for the start page.
            platform::test::RunUntilIdle();
            summary = wizard.GetSummary(wizard.GetCurrentPage());
            // The cells fit the summary's field, which is narrower than its page.
            if (auto* pSummary = dynamic_cast<CWizardPanePreStart*>(wizard.GetCurrentPage())) {
                CRect field;
                pSummary->GetSummaryCtrl().GetClientRect(&field);
                summaryCell.Format(u"<td width=%d>", field.Width() - 19);
                ExpectDrawnWindowSound(ctx.hwnd);
                EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                    ctx.hwnd, (statictest::PictureFolder() / "CBackupSummary.png").string().c_str()));
            }
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0); // run
            // Lets the run finish, so that the history read next holds the whole log.
            platform::test::RunUntilIdle();
            history = wizard.GetProcessor()->GetHistory();
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            return 0;
        });
    wizard.DoModal();
    EXPECT_EQ(nLevel, 8);
    EXPECT_EQ(settingsTabs, 1);
    EXPECT_EQ(settingsTab, u"Резервная копия");
    // The slider is moved by message after it was disabled, which works because disabling a
    // control only stops the user's input.
    EXPECT_FALSE(textEnabled);
    EXPECT_FALSE(sliderEnabled);
    EXPECT_EQ(levelName, u"Слабое сжатие");
    EXPECT_EQ(wizard.GetResult(), 1) << history.ToUtf8();
    EXPECT_NE(summary.Find(u"from #1 & 'profile'"), -1) << summary.ToUtf8();
    EXPECT_NE(summary.Find(summaryCell), -1) << summaryCell.ToUtf8() << summary.ToUtf8();
    EXPECT_NE(history.Find(u"Резервное копирование завершено"), -1) << history.ToUtf8();
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(m_native + "/from #1 & 'profile'"))
        names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    // The time of the run is not known, so the length is compared: a dash, eight digits, a dash,
    // six digits and .xml make 20 characters.
    EXPECT_EQ(names[0].size(), std::string("-20260101-120000.xml").size()) << names[0];
    // The run's log ends with the file written, as the desktop names it; the wizard's times follow.
    const int nWritten = history.Find(u"\nЗаписан файл ");
    ASSERT_NE(nWritten, -1) << history.ToUtf8();
    // The search text begins with the line break in front of the message, and the 1 steps over it,
    // so rest starts at the message itself.
    const CString rest = history.Mid(nWritten + 1);
    const int nEnd = rest.Find(u'\n');
    CString line = rest.Left(nEnd), after = rest.Mid(nEnd + 1);
    // Removes a carriage return or blanks left at the end of the line by cutting at the line feed.
    line.TrimRight();
    after.Trim();
    EXPECT_EQ(line.ToUtf8(), "Записан файл " + m_native + "/from #1 & 'profile'/" + names[0]);
    EXPECT_EQ(after.Find(u"Завершено выполнение"), 0) << rest.ToUtf8(); // the wizard's own lines
    EXPECT_EQ(names[0].substr(names[0].size() - 4), ".xml");
    // The wizard changed its copy only.
    BackupSettings reread;
    ASSERT_TRUE(reread.LoadFromProfile());
    // The slider was moved to 2 during the wizard, yet the profile still holds the 8 stored at the
    // start.
    EXPECT_EQ(reread.get_CompressionLevel(), 8);
}

TEST(BackupWizardTest, FileNamesPerMode) {
    COleDateTime when(2026, 3, 4, 5, 6, 7);
    EXPECT_EQ(CSQLBackupWizard::MakeFileName(u"C:\\b", when, bmCompound), u"C:\\b\\-20260304-050607.bkz2");
    EXPECT_EQ(CSQLBackupWizard::MakeFileName(u"C:\\b", when, bmSQLText), u"C:\\b\\-20260304-050607.sql");
    EXPECT_EQ(CSQLBackupWizard::MakeFileName(u"C:\\b", when, bmXML), u"C:\\b\\-20260304-050607.xml");
    // A mode outside the known three falls back to .txt, an extension that the removal of old
    // copies does not count as its own.
    EXPECT_EQ(CSQLBackupWizard::MakeFileName(u"C:\\b", when, BACKUPMODE(7)), u"C:\\b\\-20260304-050607.txt");
}

} // namespace

namespace {

// Compares the whole summary for several choices. The folder is shown twice, as a link's address
// and as text in a cell, and each place has its own treatment of special characters.
TEST_F(BackupProcessTest, SummaryListsTheRunsChoicesInCellsOfThePagesWidth) {
    struct Case {
        int text, openFolder; // text: 0 compound file, 1 SQL, 2 XML
        const char16_t* folder;
        const char* kind;
        const char* link; // the folder's link and its cell
        bool openLine;
    };
    // In the first case the blanks around the folder are dropped, the address keeps its plain
    // ampersand and the cell shows &amp;. A folder with a single quote gets a link in double
    // quotes. One with angle brackets gets no link at all and is only shown, with the brackets
    // escaped.
    const Case cases[] = {
        {0, 1, u" /b & c ", "Полная, Со сжатием, Степень сжатия: Сильное сжатие, Без шифрования",
         "<a href='openfolder:/b & c'>Путь к резервной копии:</a>|/b &amp; c", true},
        {1, 0, u"/b/it's", "Полная, Без сжатия, SQL-запросы, Без шифрования",
         "<a href=\"openfolder:/b/it's\">Путь к резервной копии:</a>|/b/it's", false},
        {2, 0, u"/b", "Полная, Без сжатия, XML, Без шифрования",
         "<a href='openfolder:/b'>Путь к резервной копии:</a>|/b", false},
        // A folder that would end the link and add one of its own is text, and no link.
        {2, 0, u"/b/x'\"><a href='command:1'>y", "Полная, Без сжатия, XML, Без шифрования",
         "Путь к резервной копии:|/b/x'\"&gt;&lt;a href='command:1'&gt;y", false},
        {2, 0, u"/b/<b>x</b>", "Полная, Без сжатия, XML, Без шифрования",
         "Путь к резервной копии:|/b/&lt;b&gt;x&lt;/b&gt;", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CSQLBackupWizard wizard;
        BackupSettings& settings = *wizard.GetBackupSettings();
        settings.set_BackupFolder(c.folder);
        // Set in every case, but only the compound form names it: level 7 reads as strong
        // compression there, while the two text forms say that there is none.
        settings.set_CompressionLevel(7);
        settings.set_TextMode(c.text == 1);
        settings.set_XMLMode(c.text == 2);
        settings.set_OpenFolder(c.openFolder);
        // Builds the expected cell: a spacer of 10 and a cell of 290, the width handed to
        // MakeSummary below.
        auto cell = [](const std::string& text) {
            return "<table><tr><td width=10> </td><td width=290><b>" + text + "</b></td></tr></table>";
        };
        const std::string link(c.link);
        // The bar separates the label, with or without its link, from the escaped folder. For the
        // third case this gives the link to /b on the left and the bare /b on the right, which
        // goes into the cell.
        const size_t bar = link.find('|');
        std::string expected =
            "<justify><h2>Параметры резервного копирования:</h2>\nТип резеврной копии:" + cell(c.kind) +
            link.substr(0, bar) + cell(link.substr(bar + 1));
        if (c.openLine)
            expected += cell("Открыть папку после завершения копирования");
        expected += "\n\nНажмите кнопку <b>\"Выполнить\"</b> для запуска создания резервной копии</justify>";
        EXPECT_EQ(wizard.MakeSummary(290).ToUtf8(), expected);
    }
}

TEST(BackupWizardTest, WelcomeTextLinksToTheSettings) {
    const std::string text = CBackupStartPage::MakeWelcomeText().ToUtf8();
    // rfind with position 0 can only match at the very start, so a result of 0 means that the text
    // begins with this passage. What follows the passage is left open.
    EXPECT_EQ(
        text.rfind("<h2>Добро пожаловать!</h2>\n<justify>Помощник создания резервной копии базы данных.\n\n"
                   "<b>Важно!</b>\nРекомендуется",
                   0),
        0u)
        << text;
    // The link's id is the one the wizard test looks for in the start page's text, so the two have
    // to be changed together.
    EXPECT_NE(text.find("\n\n<b>Примечание:</b>\nВы можете задать <a href='id:5974'>параметры</a> резервного "
                        "копирования используя меню \"Сервис\" или панель инструментов в разделе "
                        "\"Настройки\"</justify>"),
              std::string::npos)
        << text;
}

} // namespace
