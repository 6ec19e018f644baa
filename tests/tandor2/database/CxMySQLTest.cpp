#include "tandor2/database/CxMySQL.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CStringArray.h"

#include "platform/win/test/TestDriver.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/support/mysql/TestConnection.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <mysql.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace {

std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A connection test with the application's error collection.
class MySQLTest : public TestConnection {
protected:
    // In the window system's test mode, so this thread is the user-interface thread and a box
    // shown without a script fails the test instead of waiting.
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TestConnection::SetUp();
        app.ClearErrors();
    }
    void TearDown() override {
        TestConnection::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }
    std::string Errors() { return app.GetErrorMessage(TRUE).ToUtf8(); }

    CPelmarApp app;
};

TEST_F(MySQLTest, ConnectsOverTheSocketWithTheSessionPinned) {
    ASSERT_TRUE(SQL().IsConnected());
    // The settings' port is empty: the client's default, which the socket ignores.
    EXPECT_EQ(SQL().GetConnectConfig()->SFieldValue(u"Port"), u"");
    EXPECT_EQ(SQL().GetConnectConfig()->SFieldValue(u"database"), CString::FromUtf8(Name()));

    const auto session = Run(u"SELECT @@SESSION.sql_mode, @@character_set_client, @@character_set_results, "
                             u"@@character_set_server");
    ASSERT_EQ(session.size(), 1u);
    const std::string mode = session[0][0].value_or("");
    for (const char* cleared : {"STRICT_TRANS_TABLES", "STRICT_ALL_TABLES", "ONLY_FULL_GROUP_BY",
                                "ANSI_QUOTES", "NO_BACKSLASH_ESCAPES"})
        EXPECT_EQ(mode.find(cleared), std::string::npos) << mode;
    EXPECT_EQ(session[0][1], "utf8mb4");
    EXPECT_EQ(session[0][2], "utf8mb4");
    // New tables keep storing utf8.
    EXPECT_EQ(session[0][3].value_or("").substr(0, 4), "utf8");
    EXPECT_EQ(session[0][3].value_or("").find("mb4"), std::string::npos);
    EXPECT_EQ(Errors(), "");
}

// The local server is reached over its socket by every name it goes by (the test server has no
// port at all).
TEST_F(MySQLTest, TheLocalServerIsReachedByEachOfItsNames) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const struct {
        CString server, port;
    } cases[] = {{u"", u""},
                 {u"localhost", u"0"},
                 {u" LocalHost ", u""},
                 {CString::FromUtf8(host), u"3306"},
                 {u".", u""}};
    for (const auto& c : cases) {
        const auto settings = Settings();
        settings->m_Server = c.server;
        settings->m_Port = c.port;
        CxMySQL sql;
        EXPECT_TRUE(sql.Connect(settings.get())) << c.server << ": " << Errors();
        EXPECT_EQ(Run(sql, u"SELECT DATABASE()"), (std::vector<Row>{{Name()}})) << c.server;
    }
    // Any other name is a host on the network, where no server listens here.
    const auto settings = Settings();
    settings->m_Server = u"127.0.0.1";
    settings->m_Port = u"1";
    CxMySQL remote;
    EXPECT_FALSE(remote.Connect(settings.get()));
    EXPECT_EQ(remote.GetSqlError(), sqleConnectionCreateError);
    EXPECT_NE(Errors().find("Ошибка установки подключения"), std::string::npos);
}

TEST_F(MySQLTest, CyrillicTextTravelsAsUtf8Bytes) {
    Run(u"CREATE TABLE towns (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(100))");
    const CString title = u"Пункт №3 — Ёлкино";
    ASSERT_TRUE(
        SQL().Query(CString(u"INSERT INTO towns (cName) VALUES (") + SQL().Quote(title) + u")").isValid());

    // The server holds exactly the UTF-8 bytes (seen through the bare C API).
    EXPECT_EQ(Query("SELECT HEX(cName), CHAR_LENGTH(cName) FROM towns"),
              (std::vector<Row>{{Hex(title.ToUtf8()), "17"}}));
    CxResult result = SQL().Query(u"SELECT cName AS `Название` FROM towns");
    ASSERT_TRUE(result.FetchRow(-1));
    EXPECT_EQ(CString(result.GetResult()->FieldValue(0)), title);
    EXPECT_EQ(result.FieldDataLen(LONG(0)), title.ToUtf8().size());
    EXPECT_EQ(CString(result.FieldName(0)), u"Название");
    EXPECT_EQ(result.FieldPos(u"Название"), 0);
}

TEST_F(MySQLTest, QuotingKeepsNulAndControlCharactersWhole) {
    Run(u"CREATE TABLE notes (cText VARBINARY(100))");
    const char16_t raw[] = u"a\0b'c\\d\"e\r\n\x1a%_f";
    const CString text(std::u16string(raw, sizeof raw / sizeof raw[0] - 1).c_str(),
                       static_cast<int>(sizeof raw / sizeof raw[0] - 1));
    ASSERT_EQ(text.GetLength(), 15);
    ASSERT_TRUE(SQL().Query(CString(u"INSERT INTO notes VALUES (") + SQL().Quote(text) + u")").isValid());
    EXPECT_EQ(Query("SELECT HEX(cText) FROM notes"), (std::vector<Row>{{Hex(text.ToUtf8())}}));
}

// Every byte, zero included, escaped by the client library (and the same where there is no library)
// and sent with its length, lands as the value it was.
TEST_F(MySQLTest, AnyBytesAreEscapedByTheLibraryAndSentWithTheirLength) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    bytes += CString(u"Ёлкино 'пункт' \\ №3").ToUtf8();
    std::string library(2 * bytes.size() + 1, '\0'), own;
    library.resize(mysql_real_escape_string(SQL().GetHandle(), library.data(), bytes.data(), bytes.size()));
    library = "'" + library + "'";
    SQL().AppendEscaped(own, bytes.data(), bytes.size());
    EXPECT_EQ(own, library);
    // Escaped where they stand, after what a statement holds before them, they are the same.
    std::string inPlace = "VALUES (" + bytes;
    SQL().EscapeInPlace(inPlace, 8);
    EXPECT_EQ(inPlace, "VALUES (" + library);
    Run(u"CREATE TABLE raw (b BLOB)");
    ASSERT_TRUE(SQL().QueryBytes("INSERT INTO raw VALUES (" + library + ")").isValid());
    EXPECT_EQ(Query("SELECT HEX(b) FROM raw"), (std::vector<Row>{{Hex(bytes)}}));
    // A zero byte inside a statement reaches the server: the literal keeps its three bytes.
    CxResult result = SQL().QueryBytes(std::string("SELECT LENGTH('a\0b')", 20));
    ASSERT_TRUE(result.isValid() && result.FetchRow(-1));
    EXPECT_EQ(result.SFieldValue(LONG(0)), u"3");
}

TEST_F(MySQLTest, NullIsToldFromEmpty) {
    CxResult result = SQL().Query(u"SELECT NULL, '', 'x'");
    ASSERT_TRUE(result.FetchRow(-1));
    CxResultBase* set = result.GetResult();
    EXPECT_EQ(set->FieldValue(0), nullptr);
    EXPECT_EQ(set->RFieldValue(0), nullptr);
    ASSERT_NE(set->FieldValue(1), nullptr);
    EXPECT_EQ(CString(set->FieldValue(1)), u"");
    ASSERT_NE(set->RFieldValue(1), nullptr);
    EXPECT_EQ(set->VoidFieldValue(0), nullptr);
    EXPECT_NE(set->VoidFieldValue(1), nullptr);
    EXPECT_STREQ(set->FieldValue_String(0), "");
    EXPECT_EQ(set->FieldValue_Long(0), 0);
    EXPECT_EQ(set->FieldDataLen(1), 0u);
    EXPECT_EQ(set->VoidFieldSize(2), 1);
    // An index outside the row reads as a NULL.
    for (const LONG outside : {LONG(-1), LONG(3), LONG(-2147483647 - 1), LONG(2147483647)}) {
        EXPECT_EQ(set->FieldValue(outside), nullptr) << outside;
        EXPECT_EQ(set->RFieldValue(outside), nullptr) << outside;
        EXPECT_EQ(set->VoidFieldValue(outside), nullptr) << outside;
        EXPECT_EQ(set->FieldValue_Long(outside), 0) << outside;
        EXPECT_EQ(set->FieldDataLen(outside), 0u) << outside;
    }
    EXPECT_EQ(CString(set->FieldValue(2)), u"x");
    EXPECT_EQ(TestConnection::RowsOf(result), std::vector<Row>{});
    EXPECT_EQ(set->FieldValue(0), nullptr); // past the last row
}

// The bytes and lengths read through the handle and the set are the C API's own, kept or streamed,
// read in order or by number: NULL anywhere in a row (first, last, every value), empty texts, zero
// bytes inside a value, values long and short.
TEST_F(MySQLTest, RowBytesAndLengthsAreTheClientsOwn) {
    Run(u"CREATE TABLE b (n INT PRIMARY KEY, x VARBINARY(300), y VARCHAR(40), z BLOB)");
    Run(u"INSERT INTO b VALUES (1, NULL, 'Клиент', 'a'), (2, '', NULL, NULL), "
        u"(3, CONCAT('x', CHAR(0), 'y'), '', ''), (4, REPEAT('q', 300), 'Я', NULL), "
        u"(5, NULL, NULL, NULL), (6, 'end', 'z', REPEAT(CHAR(0), 7))");
    const std::string select = "SELECT x, n, y, z FROM b ORDER BY n";
    // The C API's rows: each value's bytes, or nothing for NULL.
    struct Value {
        bool null;
        std::string bytes;
        bool operator==(const Value&) const = default;
    };
    std::vector<std::vector<Value>> want;
    MYSQL* mysql = SQL().GetHandle();
    ASSERT_EQ(mysql_real_query(mysql, select.data(), select.size()), 0);
    MYSQL_RES* res = mysql_store_result(mysql);
    ASSERT_NE(res, nullptr);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        auto& values = want.emplace_back();
        for (unsigned i = 0; i < 4; ++i)
            values.push_back({row[i] == nullptr, row[i] ? std::string(row[i], lengths[i]) : std::string()});
    }
    mysql_free_result(res);
    ASSERT_EQ(want.size(), 6u);

    const auto readRow = [](CxResult& rows) {
        std::vector<Value> values;
        char* const* raw = nullptr;
        const unsigned long* rawLengths = nullptr;
        const bool whole = rows.RowBytes(raw, rawLengths);
        EXPECT_TRUE(whole);
        for (LONG i = 0; i < 4; ++i) {
            const char* p = static_cast<const char*>(rows.VoidFieldValue(i));
            const ULONG n = rows.FieldDataLen(i);
            EXPECT_EQ(rows.GetResult()->FieldDataLen(i), n);
            if (whole) {
                EXPECT_EQ(raw[i], p);
                EXPECT_EQ(rawLengths[i], n);
            }
            values.push_back({p == nullptr, p ? std::string(p, n) : std::string()});
            if (p == nullptr) {
                EXPECT_STREQ(rows.FieldValue_String(i), "");
                EXPECT_EQ(n, 0u);
            } else {
                EXPECT_EQ(rows.FieldValue_String(i), p);
            }
            // The row's texts, read through the handle before and after the set made them.
            const LPCTSTR text = rows.RSFieldValue(i);
            EXPECT_EQ(text == nullptr, p == nullptr);
            EXPECT_EQ(text, rows.GetResult()->FieldValue(i));
        }
        return values;
    };
    CxResult kept = SQL().QueryA(select.c_str());
    // A handle shares the set's current row with its copies.
    CxResult copy = kept;
    for (size_t r = 0; r < want.size(); ++r) {
        ASSERT_TRUE(kept.FetchRow()) << r;
        EXPECT_EQ(readRow(kept), want[r]) << "kept row " << r;
        EXPECT_EQ(readRow(copy), want[r]) << "copy's row " << r;
    }
    EXPECT_FALSE(kept.FetchRow());
    EXPECT_EQ(kept.FieldDataLen(LONG(0)), ULONG(-1));
    EXPECT_EQ(copy.FieldDataLen(LONG(0)), ULONG(-1));
    EXPECT_EQ(kept.RSFieldValue(LONG(1)), nullptr);
    EXPECT_STREQ(kept.FieldValue_String(LONG(1)), "");
    for (const LONG r : {LONG(4), LONG(0), LONG(5), LONG(2)}) {
        ASSERT_TRUE(kept.FetchRow(r)) << r;
        EXPECT_EQ(readRow(kept), want[static_cast<size_t>(r)]) << "row by number " << r;
    }
    // A failed handle has no current row for the readers that check it.
    CxResult failed = kept;
    failed.SetError();
    EXPECT_EQ(failed.FieldDataLen(LONG(1)), ULONG(-1));
    EXPECT_EQ(failed.RSFieldValue(LONG(1)), nullptr);
    EXPECT_FALSE(failed.FetchRow());

    CxResult streamed = SQL().QueryStreamed(CString::FromUtf8(select));
    for (size_t r = 0; r < want.size(); ++r) {
        ASSERT_TRUE(streamed.FetchRow()) << r;
        EXPECT_EQ(readRow(streamed), want[r]) << "streamed row " << r;
    }
    EXPECT_FALSE(streamed.FetchRow());
    EXPECT_TRUE(streamed.isValid());
}

// A kept row's lengths come two at a time, the last one of an odd row alone: NULLs first, last,
// side by side and alone, in rows of one, three and five values, read as the C API reads them.
TEST_F(MySQLTest, LengthsOfOddRowsAreTheClientsOwn) {
    const char* const selects[] = {
        "SELECT 'a' UNION ALL SELECT NULL UNION ALL SELECT ''",
        "SELECT 'a', NULL, 'ccc' UNION ALL SELECT NULL, 'bb', 'c' UNION ALL SELECT 'aa', 'b', NULL "
        "UNION ALL SELECT NULL, NULL, 'x' UNION ALL SELECT '', '', ''",
        "SELECT '', NULL, NULL, 'dddd', '' UNION ALL SELECT 'q', 'rr', 'sss', 'tttt', NULL "
        "UNION ALL SELECT NULL, NULL, NULL, NULL, NULL UNION ALL SELECT 'Я', 'b', 'c', 'd', 'e'",
    };
    MYSQL* mysql = SQL().GetHandle();
    for (const std::string select : selects) {
        ASSERT_EQ(mysql_real_query(mysql, select.data(), select.size()), 0) << select;
        MYSQL_RES* res = mysql_store_result(mysql);
        ASSERT_NE(res, nullptr);
        const unsigned n = mysql_num_fields(res);
        std::vector<std::vector<long>> want; // each value's length, -1 for NULL
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long* lengths = mysql_fetch_lengths(res);
            auto& values = want.emplace_back();
            for (unsigned i = 0; i < n; ++i)
                values.push_back(row[i] != nullptr ? static_cast<long>(lengths[i]) : -1);
        }
        mysql_free_result(res);
        CxResult kept = SQL().QueryA(select.c_str());
        std::vector<std::vector<long>> got;
        while (kept.FetchRow()) {
            auto& values = got.emplace_back();
            for (LONG i = 0; i < static_cast<LONG>(n); ++i)
                values.push_back(kept.VoidFieldValue(i) != nullptr ? static_cast<long>(kept.FieldDataLen(i))
                                                                   : -1);
        }
        EXPECT_EQ(got, want) << select;
    }
}

// Numbers are read from the server's texts as atol reads them, the plain decimals and the others.
TEST_F(MySQLTest, NumbersAreReadAsAtolReadsThem) {
    const char* texts[] = {"0", "42", "-17", "2147483647", " 7", "+5", "12.9", "x", "", "-", "3abc"};
    CString statement = u"SELECT ";
    for (size_t i = 0; i < std::size(texts); ++i)
        statement += (i == 0 ? CString() : CString(u",")) + u"'" + CString::FromUtf8(texts[i]) + u"'";
    CxResult result = SQL().Query(statement);
    ASSERT_TRUE(result.FetchRow(-1));
    for (size_t i = 0; i < std::size(texts); ++i)
        EXPECT_EQ(result.GetResult()->FieldValue_Long(static_cast<LONG>(i)),
                  static_cast<LONG>(std::atol(texts[i])))
            << texts[i];
}

// A row's texts are converted into the room the row before left: each row reads its own values,
// whether they grow, shrink, go NULL or come back.
TEST_F(MySQLTest, EachRowReadsItsOwnTextsInTheRoomOfTheRowBefore) {
    CxResult result =
        SQL().Query(u"SELECT 1, 'Клиент номер один с длинным именем' UNION ALL SELECT 2, 'Я' UNION ALL "
                    u"SELECT 3, NULL UNION ALL SELECT 4, '' UNION ALL SELECT 5, 'abcdefghijklmnopqrstuvwxyz' "
                    u"UNION ALL SELECT 6, 'П' ORDER BY 1");
    const LPCTSTR expected[] = {u"Клиент номер один с длинным именем", u"Я", nullptr, u"",
                                u"abcdefghijklmnopqrstuvwxyz",         u"П"};
    for (LPCTSTR want : expected) {
        ASSERT_TRUE(result.FetchRow(-1));
        CxResultBase* set = result.GetResult();
        if (want == nullptr)
            EXPECT_EQ(set->FieldValue(1), nullptr);
        else
            EXPECT_EQ(CString(set->FieldValue(1)), want);
    }
    EXPECT_FALSE(result.FetchRow(-1));
}

TEST_F(MySQLTest, AffectedRowsAndInsertIds) {
    Run(u"CREATE TABLE dir (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(20), nGroupID INT)");
    LONGLONG id = 0;
    CxResult insert = SQL().Query(u"INSERT INTO dir (cName) VALUES ('a')", &id);
    ASSERT_TRUE(insert.isValid());
    EXPECT_EQ(id, 1);
    EXPECT_EQ(insert.AffectedRows(), 1);
    // The id of the first row of a multi-row insert.
    ASSERT_TRUE(SQL().Query(u"INSERT INTO dir (cName) VALUES ('b'), ('c'), ('d')", &id).isValid());
    EXPECT_EQ(id, 2);

    CxResult update = SQL().Query(u"UPDATE dir SET nGroupID = 7 WHERE ROWID > 1");
    ASSERT_TRUE(update.isValid());
    EXPECT_EQ(update.AffectedRows(), 3);
    EXPECT_EQ(update.GetResult()->RowsCount(), -1);
    EXPECT_EQ(update.GetResult()->FieldsCount(), -1);
    EXPECT_FALSE(update.FetchRow(-1));

    // A failed statement: no rows, no id.
    CxResult failed = SQL().Query(u"INSERT INTO nowhere VALUES (1)", &id);
    EXPECT_FALSE(failed.isValid());
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(failed.FetchRow(-1));
    EXPECT_EQ(failed.GetResult()->RowsCount(), -1);

    // The 8-bit form sends the bytes as they are and counts nothing.
    CxResult raw = SQL().QueryA("UPDATE dir SET cName = 'ё' WHERE ROWID = 1");
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.GetResult()->AffectedRows(), -1);
    EXPECT_EQ(Query("SELECT cName FROM dir WHERE ROWID = 1"), (std::vector<Row>{{"ё"}}));
}

TEST_F(MySQLTest, RowsAreReadByNumberAndByName) {
    Run(u"CREATE TABLE t (ROWID INT PRIMARY KEY, nGroupID INT)");
    Run(u"INSERT INTO t VALUES (10, 1), (20, 2), (30, 3)");
    CxResult result = SQL().Query(u"SELECT ROWID, nGroupID FROM t ORDER BY ROWID");
    CxResultBase* set = result.GetResult();
    EXPECT_EQ(set->RowsCount(), 3);
    EXPECT_FALSE(set->isDataFetched());
    ASSERT_TRUE(result.FetchRow(-1));
    ASSERT_TRUE(result.FetchRow(-1));
    EXPECT_EQ(result.RowID(), 20);
    // Beyond the end: false, the current row stays.
    EXPECT_FALSE(result.FetchRow(3));
    EXPECT_EQ(result.RowID(), 20);
    ASSERT_TRUE(result.FetchRow(0));
    EXPECT_EQ(result.RowID(), 10);
    EXPECT_EQ(result.NGROUPID(), 1);
    EXPECT_EQ(set->FieldPos(u"nGroupID", 1), 1);
    // Names are compared exactly.
    EXPECT_EQ(set->FieldPos(u"ngroupid", 1), -1);
    EXPECT_EQ(set->FieldName(2), nullptr);
    ASSERT_TRUE(result.FetchRow(2));
    ASSERT_FALSE(result.FetchRow(-1));
    EXPECT_FALSE(set->isDataFetched());
}

// Reads in order skip the seek; every mix of numbered and next reads must still land on its row.
TEST_F(MySQLTest, NumberedAndNextReadsMixedLandOnTheirRows) {
    Run(u"CREATE TABLE t (ROWID INT PRIMARY KEY)");
    Run(u"INSERT INTO t VALUES (0), (1), (2), (3), (4)");
    CxResult result = SQL().Query(u"SELECT ROWID FROM t ORDER BY ROWID");
    const struct {
        LONG ask;
        bool found;
        LONG row;
    } reads[] = {
        {0, true, 0}, {1, true, 1}, {-1, true, 2},  {3, true, 3}, {1, true, 1}, {1, true, 1},  {-1, true, 2},
        {2, true, 2}, {4, true, 4}, {-1, false, 4}, {4, true, 4}, {0, true, 0}, {-1, true, 1},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(testing::Message() << "ask " << r.ask << " for " << r.row);
        EXPECT_EQ(result.FetchRow(r.ask) != 0, r.found);
        if (r.found) {
            EXPECT_EQ(result.RowID(), r.row);
        }
    }
}

TEST_F(MySQLTest, AStreamedReadGivesEveryRowInTurnAndFreesTheConnectionAfterwards) {
    Run(u"CREATE TABLE t (ROWID INT PRIMARY KEY, cName VARCHAR(20))");
    Run(u"INSERT INTO t VALUES (1, 'один'), (2, NULL), (3, '')");
    {
        CxResult rows = SQL().QueryStreamed(u"SELECT ROWID, cName FROM t ORDER BY ROWID");
        ASSERT_TRUE(rows.isValid());
        EXPECT_EQ(rows.FieldsCount(), 2);
        std::vector<std::string> seen;
        while (rows.FetchRow(-1))
            seen.push_back(
                rows.SFieldValue(LONG(0)).ToUtf8() + ":" +
                (rows.RSFieldValue(LONG(1)) != nullptr ? rows.SFieldValue(LONG(1)).ToUtf8() : "NULL"));
        EXPECT_EQ(seen, (std::vector<std::string>{"1:один", "2:NULL", "3:"}));
        // No going back in a stream.
        EXPECT_FALSE(rows.FetchRow(0));
    }
    // A stream left half read is drained when its handle goes.
    {
        CxResult rows = SQL().QueryStreamed(u"SELECT ROWID FROM t");
        ASSERT_TRUE(rows.FetchRow(-1));
    }
    CxResult count = SQL().Query(u"SELECT COUNT(*) FROM t");
    ASSERT_TRUE(count.FetchRow(-1));
    EXPECT_EQ(count.LFieldValue(LONG(0)), 3);
    EXPECT_FALSE(SQL().QueryStreamed(u"SELECT nothing FROM t").isValid());
    app.ClearErrors();
}

// A stream that ends because its connection died is a failed read, not a short table.
TEST_F(MySQLTest, AStreamedReadCutByALostConnectionIsNotValid) {
    CxMySQL reader;
    ASSERT_TRUE(reader.Connect(Settings().get())) << Errors();
    const std::vector<Row> id = Run(reader, u"SELECT CONNECTION_ID()");
    ASSERT_EQ(id.size(), 1u);
    // More rows than the socket's buffers hold, so the kill meets the stream half sent.
    CxResult rows = reader.QueryStreamed(u"SELECT REPEAT('x', 200) FROM seq_1_to_2000000");
    ASSERT_TRUE(rows.isValid());
    ASSERT_TRUE(rows.FetchRow(-1));
    Run(u"KILL CONNECTION " + CString::FromUtf8(id[0][0].value_or("0")));
    long nRows = 1;
    while (rows.FetchRow(-1))
        ++nRows;
    EXPECT_LT(nRows, 2000000);
    EXPECT_FALSE(rows.isValid());
    app.ClearErrors();

    // A stream read to its end stays valid.
    CxResult whole = SQL().QueryStreamed(u"SELECT seq FROM seq_1_to_1000");
    nRows = 0;
    while (whole.FetchRow(-1))
        ++nRows;
    EXPECT_EQ(nRows, 1000);
    EXPECT_TRUE(whole.isValid());
}

TEST_F(MySQLTest, AMissingColumnFromAWorkerIsCollectedNotShown) {
    CxResult result = SQL().Query(u"SELECT 1 AS a");
    std::thread worker([&] { EXPECT_EQ(result.GetResult()->FieldPos(u"b", 0), -1); });
    worker.join();
    EXPECT_NE(Errors().find("b: Not found!"), std::string::npos);
}

TEST_F(MySQLTest, ErrorKindsOfTheServer) {
    Run(u"CREATE TABLE k (cCode VARCHAR(10), UNIQUE KEY (cCode))");
    Run(u"INSERT INTO k VALUES ('A1')");
    EXPECT_FALSE(SQL().Query(u"INSERT INTO k VALUES ('A1')").isValid());
    EXPECT_EQ(SQL().GetSqlError(), sqleKeyDuplicate);
    EXPECT_EQ(SQL().GetSqlErrorString().Find(u"Дублирование уникального ключа\n(Duplicate entry"), 0);

    EXPECT_FALSE(SQL().SelectDatabase(u"no_such_database_here"));
    EXPECT_EQ(SQL().GetSqlError(), sqleDatabaseNotFound);

    // Any other number: the server's text and the code.
    EXPECT_FALSE(SQL().Query(u"SELEC 1").isValid());
    EXPECT_EQ(SQL().GetSqlError(), -1);
    const std::string text = SQL().GetSqlErrorString().ToUtf8();
    EXPECT_NE(text.find("\nКод ошибки MySQL: 1064"), std::string::npos) << text;

    // Connecting to a missing database is kind 3, which the login offers to create.
    const auto settings = Settings();
    settings->m_Database = u"no_such_database_here";
    CxMySQL other;
    EXPECT_FALSE(other.Connect(settings.get()));
    EXPECT_EQ(other.GetSqlError(), sqleDatabaseNotFound);
    EXPECT_FALSE(other.IsConnected());
    EXPECT_EQ(SQL().CloneConnection(settings.get()), nullptr);
    const std::string errors = Errors();
    EXPECT_NE(errors.find("База данных не существует"), std::string::npos) << errors;
}

TEST_F(MySQLTest, ALostConnectionIsReportedOnceAndClearsTheFlag) {
    // Killed from another session, as a server restart or an administrator would.
    ASSERT_TRUE(Exec("KILL CONNECTION " + std::to_string(mysql_thread_id(SQL().GetHandle()))));

    EXPECT_FALSE(SQL().Query(u"SELECT 1").isValid());
    EXPECT_EQ(SQL().GetSqlError(), sqleServerGone);
    EXPECT_FALSE(SQL().IsConnected());
    const std::string first = Errors();
    EXPECT_NE(first.find("Потеряно соединение с сервером"), std::string::npos) << first;

    // The statements after it fail quietly.
    EXPECT_FALSE(SQL().Query(u"SELECT 2").isValid());
    EXPECT_FALSE(SQL().LockDatabase(1));
    EXPECT_EQ(Errors(), "");

    // A new connect brings it back.
    EXPECT_TRUE(SQL().Connect(nullptr));
    EXPECT_TRUE(SQL().IsConnected());
    EXPECT_TRUE(SQL().Query(u"SELECT 3").isValid());
}

TEST_F(MySQLTest, AFailedStatementTellsNoLiteralAndLogsOnlyTheirLengths) {
    Run(u"CREATE TABLE users (cName VARCHAR(20))");
    EXPECT_FALSE(SQL().Query(u"UPDATE users SET cPass = 'тайный пароль' WHERE cName = 'admin'").isValid());
    const std::string errors = Errors();
    EXPECT_NE(errors.find("UPDATE users SET cPass = "), std::string::npos) << errors;
    EXPECT_EQ(errors.find("тайный"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("admin"), std::string::npos) << errors;
    EXPECT_NE(errors.find("Unknown column"), std::string::npos) << errors;
    // The maker's log gets the statement with each literal's length, and the server's text.
    CString log = CString::FromAnsi(InternalErrorLog());
    EXPECT_NE(log.Find(u"UPDATE users SET cPass = '\u2026'(13) WHERE cName = '\u2026'(5)"), -1) << log;
    EXPECT_NE(log.Find(u"Unknown column"), -1) << log;
    EXPECT_EQ(log.Find(u"тайный"), -1) << log;
    EXPECT_EQ(log.Find(u"admin"), -1) << log;

    // A client's card refused by the server: neither the statement nor the server's echo of the
    // value, nor its echo of the statement at a syntax error, leaves the name in the log.
    Run(u"CREATE TABLE cards (cName VARCHAR(20), cAddress VARCHAR(40), UNIQUE KEY k_name (cName))");
    Run(u"INSERT INTO cards VALUES ('Иванова', 'ул. Садовая, 5')");
    EXPECT_FALSE(SQL().Query(u"INSERT INTO cards VALUES ('Иванова', 'ул. O\\'Нила, 7')").isValid());
    EXPECT_FALSE(SQL().Query(u"INSERT INTO cards VALUES ('Петрова' 'ул. Лесная, 1')").isValid());
    EXPECT_FALSE(SQL().Query(u"INSERT INTO cards VALUES (,'Сидорова', 'ул. Полевая')").isValid());
    log = CString::FromAnsi(InternalErrorLog());
    for (LPCTSTR secret : {u"Иванова", u"Нила", u"Петрова", u"Лесная", u"Сидорова", u"Полевая"})
        EXPECT_EQ(log.Find(secret), -1) << CString(secret).ToUtf8() << "\n" << log.ToUtf8();
    EXPECT_NE(log.Find(u"Duplicate entry '\u2026'(7) for key '\u2026'(6)"), -1) << log.ToUtf8();
    EXPECT_NE(log.Find(u"INSERT INTO cards VALUES ('\u2026'(7), '\u2026'(13))"), -1) << log.ToUtf8();

    // A name in a comment or in backquotes, in the log and in the message the user sees.
    app.GetErrorMessage(TRUE);
    EXPECT_FALSE(
        SQL().Query(u"SELECT /* Смирнова Татьяна */ cName AS `Соколова` FROM cards WHERE nope").isValid());
    EXPECT_FALSE(SQL().Query(u"SELECT cName FROM `Соколова` -- Кузнецова\n").isValid());
    log = CString::FromAnsi(InternalErrorLog());
    const CString told = app.GetErrorMessage(TRUE);
    for (LPCTSTR secret : {u"Смирнова", u"Соколова", u"Кузнецова"}) {
        EXPECT_EQ(log.Find(secret), -1) << CString(secret).ToUtf8() << "\n" << log.ToUtf8();
        EXPECT_EQ(told.Find(secret), -1) << CString(secret).ToUtf8() << "\n" << told.ToUtf8();
    }
    EXPECT_NE(log.Find(u"SELECT /*\u2026*/(18) cName AS `\u2026`(8) FROM cards"), -1) << log.ToUtf8();

    // Without a literal: at most 250 characters, escaped for the balloon's markup.
    CString longStatement = u"SELECT <b> FROM users WHERE ";
    while (longStatement.GetLength() < 400)
        longStatement += u"cName IS NULL AND ";
    longStatement += u"nope";
    EXPECT_FALSE(SQL().Query(longStatement).isValid());
    const CString shown = app.GetErrorMessage(TRUE);
    // Neither the statement nor the server's echo of it is read as markup or shows a literal.
    EXPECT_EQ(shown.Find(u"<b>"), -1) << shown;
    EXPECT_NE(shown.Find(u"near &apos;...&apos;"), -1) << shown;
    EXPECT_NE(shown.Find(u"SELECT &lt;b&gt; FROM users"), -1) << shown;
    EXPECT_EQ(shown.Find(u"nope"), -1) << shown;
}

TEST(MySQLLogTextTest, LiteralsBecomeTheirLengthsAndNamesStay) {
    const struct {
        const char* sql;
        const char* logged;
    } statements[] = {
        {"SELECT 'abc', \"de\", 12 FROM t", "SELECT '\u2026'(3), \"\u2026\"(2), 12 FROM t"},
        {"SET a='O\\'Brien', b='it''s', c=''", "SET a='\u2026'(7), b='\u2026'(4), c='\u2026'(0)"},
        {"SELECT `it's` FROM `a``b` WHERE x='\xD0\x98\xD0\xB2'",
         "SELECT `\u2026`(4) FROM `\u2026`(3) WHERE x='\u2026'(2)"},
        // Plain names of the schema stay; comments and any other name may carry a person's data.
        {"SELECT `cName`, `t_1`.`nID` FROM `clients`", "SELECT `cName`, `t_1`.`nID` FROM `clients`"},
        {"SELECT 1 /* \xD0\x98\xD0\xB2 */ FROM t -- note\nWHERE a # more\n",
         "SELECT 1 /*\u2026*/(4) FROM t --\u2026(5)\nWHERE a #\u2026(5)\n"},
        {"SELECT /*! 'x' */ 1, a--b, 5-- 3", "SELECT /*\u2026*/(6) 1, a--b, 5--\u2026(2)"},
        {"SELECT `\xD0\x98\xD0\xB2` FROM `unterminated", "SELECT `\u2026`(2) FROM `\u2026`(12)"},
        {"SELECT 1 /* open", "SELECT 1 /*\u2026*/(5)"},
        {"SELECT X'4142', 'unterminated", "SELECT X'\u2026'(4), '\u2026'(12)"},
    };
    for (const auto& c : statements)
        EXPECT_EQ(CxMySQL::StatementForLog(c.sql).ToUtf8(), c.logged) << c.sql;
    const struct {
        const char16_t* server;
        const char16_t* logged;
    } texts[] = {
        {u"Duplicate entry 'O'Brien' for key 'k_name'", u"Duplicate entry '\u2026'(7) for key '\u2026'(6)"},
        {u"Error\n(Data too long for column 'cName' at row 1)",
         u"Error\n(Data too long for column '\u2026'(5) at row 1)"},
        {u"You have an error in your SQL syntax; check the manual for the right syntax to use near "
         u"''Петрова', 'a')' at line 1",
         u"You have an error in your SQL syntax; check the manual for the right syntax to use near "
         u"''\u2026'(7), '\u2026'(1))' at line 1"},
        {u"No quotes at all", u"No quotes at all"},
        {u"Table 'app.dbsettings' doesn't exist", u"Table '\u2026'(14) doesn't exist"},
    };
    for (const auto& c : texts)
        EXPECT_EQ(CxMySQL::ServerTextForLog(c.server), CString(c.logged)) << CString(c.server).ToUtf8();
}

TEST_F(MySQLTest, NamedLocksNestAndAreRefusedToOthers) {
    std::unique_ptr<CxMySQL> other = Connect();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(SQL().LockDatabase(999999));
    ASSERT_TRUE(SQL().LockTable(u"clients", 999999));
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 2);

    // The inner holder lets go: the lock is still held.
    SQL().UnlockTable(u"dailyreport");
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 1);
    EXPECT_FALSE(other->LockDatabase(1));
    EXPECT_EQ(other->NamedLockCount(u"dblock"), 0);

    SQL().UnlockDatabase();
    EXPECT_EQ(Query("SELECT IS_FREE_LOCK('dblock')"), (std::vector<Row>{{"1"}}));
    EXPECT_TRUE(other->LockDatabase(1));
    EXPECT_FALSE(SQL().LockDatabase(0));
    // Letting go of what one does not hold changes nothing.
    SQL().UnlockDatabase();
    EXPECT_EQ(Query("SELECT IS_FREE_LOCK('dblock')"), (std::vector<Row>{{"0"}}));
    other->UnlockDatabase();

    // Other names are locks of their own.
    ASSERT_TRUE(SQL().GetNamedLock(u"syslog'lock", 1));
    EXPECT_TRUE(other->LockDatabase(1));
    EXPECT_FALSE(other->GetNamedLock(u"syslog'lock", 0));
    SQL().ReleaseNamedLock(u"syslog'lock");
    EXPECT_TRUE(other->GetNamedLock(u"syslog'lock", 0));
}

TEST_F(MySQLTest, TransactionsCommitAndRollBack) {
    Run(u"CREATE TABLE visits (n INT) ENGINE=InnoDB");
    ASSERT_TRUE(SQL().StartTransaction());
    Run(u"INSERT INTO visits VALUES (1)");
    ASSERT_TRUE(SQL().Rollback());
    EXPECT_EQ(Query("SELECT COUNT(*) FROM visits"), (std::vector<Row>{{"0"}}));

    ASSERT_TRUE(SQL().StartTransaction());
    Run(u"INSERT INTO visits VALUES (2)");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM visits"), (std::vector<Row>{{"0"}}));
    ASSERT_TRUE(SQL().Commit());
    EXPECT_EQ(Query("SELECT n FROM visits"), (std::vector<Row>{{"2"}}));
}

// An inner transaction is a savepoint: undone alone, or with the outer one; only the outermost level
// commits, and until it does the changed tables stay pending however the inner levels ended.
TEST_F(MySQLTest, ANestedTransactionIsASavepointOfTheOuterOne) {
    Run(u"CREATE TABLE visits (n INT) ENGINE=InnoDB");
    for (bool commitOuter : {true, false}) {
        SCOPED_TRACE(commitOuter);
        Run(u"DELETE FROM visits");
        ASSERT_TRUE(SQL().StartTransaction());
        Run(u"INSERT INTO visits VALUES (1)");
        ASSERT_TRUE(SQL().StartTransaction());
        Run(u"INSERT INTO visits VALUES (2)");
        ASSERT_TRUE(SQL().Rollback());
        ASSERT_TRUE(SQL().StartTransaction());
        Run(u"INSERT INTO visits VALUES (3)");
        ASSERT_TRUE(SQL().Commit());
        EXPECT_EQ(SQL().TransactionLevels(), 1);
        // Nothing is committed yet and nothing announced.
        EXPECT_EQ(Query("SELECT COUNT(*) FROM visits"), (std::vector<Row>{{"0"}}));
        EXPECT_FALSE(SQL().IsUpdateEnabled());
        EXPECT_EQ(SQL().PendingTables(), (std::vector<std::u16string>{u"VISITS"}));
        // A rollback to a savepoint by statement ends nothing either.
        Run(u"SAVEPOINT mine");
        Run(u"ROLLBACK  WORK TO SAVEPOINT mine");
        EXPECT_FALSE(SQL().IsUpdateEnabled());
        EXPECT_EQ(SQL().PendingTables(), (std::vector<std::u16string>{u"VISITS"}));

        ASSERT_TRUE(commitOuter ? SQL().Commit() : SQL().Rollback());
        EXPECT_EQ(SQL().TransactionLevels(), 0);
        EXPECT_TRUE(SQL().IsUpdateEnabled());
        EXPECT_TRUE(SQL().PendingTables().empty());
        EXPECT_EQ(Query("SELECT n FROM visits ORDER BY n"),
                  commitOuter ? (std::vector<Row>{{"1"}, {"3"}}) : std::vector<Row>{});
    }
}

TEST_F(MySQLTest, TablesAreListedAndRenamed) {
    CStringArray tables;
    EXPECT_FALSE(SQL().GetTables(tables));
    Run(u"CREATE TABLE b_old (n INT)");
    Run(u"CREATE TABLE a (n INT)");
    ASSERT_TRUE(SQL().RenameTable(u"b_old", u"b new"));
    EXPECT_FALSE(SQL().RenameTable(u"missing", u"c"));
    ASSERT_TRUE(SQL().GetTables(tables));
    ASSERT_EQ(tables.GetSize(), 2);
    EXPECT_EQ(tables[0], u"a");
    EXPECT_EQ(tables[1], u"b new");
}

TEST_F(MySQLTest, AClonedConnectionReachesTheSameDatabase) {
    Run(u"CREATE TABLE t (n INT)");
    Run(u"INSERT INTO t VALUES (5)");
    std::unique_ptr<CxSQL> clone(SQL().CloneConnection(nullptr));
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsConnected());
    CxResult result = clone->Query(u"SELECT n FROM t");
    ASSERT_TRUE(result.FetchRow(-1));
    EXPECT_EQ(result.LFieldValue(LONG(0)), 5);
    EXPECT_NE(mysql_thread_id(static_cast<CxMySQL*>(clone.get())->GetHandle()),
              mysql_thread_id(SQL().GetHandle()));
}

// Database names (like user names and passwords) travel as UTF-8, whatever the ANSI code page.
TEST_F(MySQLTest, ADatabaseWithACyrillicNameIsSelected) {
    const std::string name = "тест_" + Name().substr(Name().size() - 8);
    ASSERT_TRUE(Exec("CREATE DATABASE `" + name + "` CHARACTER SET utf8"));
    const bool selected = SQL().SelectDatabase(CString::FromUtf8(name));
    const auto current = Run(u"SELECT DATABASE()");
    Exec("DROP DATABASE `" + name + "`");
    EXPECT_TRUE(selected);
    EXPECT_EQ(current, (std::vector<Row>{{name}}));
}

TEST_F(MySQLTest, CloseLeavesAConnectionThatFailsCleanly) {
    EXPECT_TRUE(SQL().Close());
    EXPECT_FALSE(SQL().IsConnected());
    EXPECT_EQ(SQL().GetHandle(), nullptr);
    LONGLONG id = 0;
    EXPECT_FALSE(SQL().Query(u"SELECT 1", &id).isValid());
    EXPECT_EQ(id, -1);
    EXPECT_FALSE(SQL().QueryA("SELECT 1").isValid());
    EXPECT_FALSE(SQL().SelectDatabase(u"x"));
    EXPECT_FALSE(SQL().Shutdown());
    EXPECT_EQ(SQL().GetSqlError(), sqleServerGone);
}

TEST_F(MySQLTest, TlsAskedForIsNeverDroppedSilently) {
    const auto settings = Settings();
    settings->m_TLS = u"yes";
    CxMySQL secure;
    const int connected = secure.Connect(settings.get());
    if (connected) {
        // The server offers TLS: the session really is encrypted.
        const auto cipher = Run(secure, u"SHOW SESSION STATUS LIKE 'Ssl_cipher'");
        ASSERT_EQ(cipher.size(), 1u);
        EXPECT_NE(cipher[0][1].value_or(""), "");
    } else {
        EXPECT_NE(Errors(), "");
    }
}

TEST(MySQLStatements, TheChangedTableIsFound) {
    const struct {
        const char16_t* statement;
        std::vector<std::u16string> tables;
    } cases[] = {
        {u"insert into `clients`(cCode, nSex) values ('a', 1)", {u"CLIENTS"}},
        {u"DELETE QUICK FROM dailyvisits WHERE ROWID=1", {u"DAILYVISITS"}},
        {u"UPDATE LOW_PRIORITY IGNORE dir, dailyreport SET a=1", {u"DIR"}},
        {u"REPLACE INTO watchdog set nChangeID=0", {u"WATCHDOG"}},
        {u"INSERT   INTO    towns VALUES (1)", {u"TOWNS"}},
        // Line breaks and tabs separate words too.
        {u"INSERT INTO\n\tclients (a) VALUES (1)", {u"CLIENTS"}},
        {u"UPDATE\r\nclients SET a=1", {u"CLIENTS"}},
        // A table of a named database: the import and the restore write the live tables so.
        {u"INSERT INTO db.clients VALUES (1)", {u"CLIENTS"}},
        {u"DELETE FROM `live_db`.`dir` WHERE nRegionDataID=3", {u"DIR"}},
        {u"RENAME TABLE `a`.`dir` TO `b`.`dir_old`, c.towns TO d.towns",
         {u"DIR", u"DIR_OLD", u"TOWNS", u"TOWNS"}},
        // A literal that looks like a change names the second word.
        {u"SELECT a FROM t WHERE b = 'UPDATE x'", {u"A"}},
        {u"SELECT 1", {}},
        {u"UPDATE ", {}},
        {u"TRUNCATE TABLE Towns", {u"TOWNS"}},
        {u"truncate dir", {u"DIR"}},
        {u"ALTER TABLE clients ADD COLUMN x INT ON UPDATE CURRENT_TIMESTAMP", {u"CLIENTS"}},
        {u"DROP TABLE IF EXISTS `a`, b,c", {u"A", u"B", u"C"}},
        {u"DROP TEMPORARY TABLE tmp1", {u"TMP1"}},
        {u"RENAME TABLE tmpTable_x TO clients, a TO b", {u"TMPTABLE_X", u"CLIENTS", u"A", u"B"}},
        {u"DROP DATABASE x", {}},
        {u"CREATE TABLE t (a INT)", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangedTablesOf(c.statement), c.tables) << CString(c.statement).ToUtf8();

    // Long statements: a multi-row insert, a verb far inside, a long list of tables.
    std::u16string rows = u"insert into dailyvisits (n) values (1)";
    while (rows.size() < 100000)
        rows += u", (1)";
    EXPECT_EQ(ChangedTablesOf(rows), std::vector<std::u16string>{u"DAILYVISITS"});
    EXPECT_EQ(ChangedTablesOf(std::u16string(u"SELECT x") + std::u16string(5000, u' ') +
                              u"FROM t WHERE 'delete\t'"),
              std::vector<std::u16string>{u"X"});
    std::u16string drop = u"DROP TABLE IF EXISTS ";
    std::vector<std::u16string> dropped;
    for (int i = 0; i < 300; ++i) {
        dropped.push_back(u"_CACHE_" + CString(std::to_string(i).c_str()).Str());
        drop += (i ? u", " : u"") + dropped.back();
    }
    // Leading signs are left off, as everywhere.
    for (std::u16string& name : dropped)
        name.erase(0, 1);
    EXPECT_EQ(ChangedTablesOf(drop), dropped);
}

TEST(MySQLStatements, TheLaxModeKeepsTheServersOtherFlags) {
    EXPECT_EQ(LaxSqlMode("STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,"
                         "NO_ENGINE_SUBSTITUTION,ONLY_FULL_GROUP_BY,ANSI_QUOTES"),
              "ERROR_FOR_DIVISION_BY_ZERO,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION");
    EXPECT_EQ(LaxSqlMode("NO_BACKSLASH_ESCAPES,STRICT_ALL_TABLES"), "");
    EXPECT_EQ(LaxSqlMode(""), "");
}

using MySQLAbout = PelmarAppFixture;

TEST_F(MySQLAbout, TheDriverHasItsTranslatedRow) {
    CAboutModule_dbwire* pModule = nullptr;
    App().InitStaticObjects(srgAll);
    POSITION pos = App().StaticObjects_InitScan();
    while (App().StaticObjects_ScanNext(pos, srgAboutModules))
        if (auto* p = dynamic_cast<CAboutModule_dbwire*>(App().StaticObjects_GetObject(pos)))
            pModule = p;
    ASSERT_NE(pModule, nullptr);
    EXPECT_EQ(pModule->GetModuleName(), u"dbwire");
    EXPECT_EQ(pModule->GetAboutString(), u"Подключение с базе MySQL 1.0.0.2611 Release");
    App().MapString(u"Подключение с базе MySQL", u"MySQL connection");
    EXPECT_EQ(pModule->GetAboutString(), u"MySQL connection 1.0.0.2611 Release");
}

} // namespace
