#include "tests/support/TestDatabase.h"

#include <mysql.h>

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

} // namespace

// The server folds table names (lower_case_table_names=1), the connection speaks utf8 and the
// session runs without the modes the system's statements cannot live with.
TEST_F(TestDatabase, ServerAndSessionAreSetUpAsTheProgramNeeds) {
    ASSERT_TRUE(Exec("CREATE TABLE ServicePoints (Id INT PRIMARY KEY, Title VARCHAR(100))"));

    // Two-byte letters (Ё among them) and three-byte signs.
    const std::string title = "Пункт выдачи №3 — Ёлка";
    ASSERT_TRUE(Exec("INSERT INTO SERVICEPOINTS (Id, Title) VALUES (1, '" + title + "')"));

    const auto rows = Query("SELECT Title, CHAR_LENGTH(Title), HEX(Title) FROM servicepoints");
    // 22 characters, stored as the very UTF-8 bytes sent: a connection in another character set
    // would store them encoded twice and still read them back unchanged.
    EXPECT_EQ(rows, (std::vector<Row>{{title, "22", Hex(title)}}));

    const auto tables =
        Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()");
    EXPECT_EQ(tables, (std::vector<Row>{{"servicepoints"}}));

    const auto mode = Query("SELECT @@SESSION.sql_mode");
    ASSERT_EQ(mode.size(), 1u);
    ASSERT_TRUE(mode[0][0].has_value());
    for (const char* cleared : {"STRICT_TRANS_TABLES", "STRICT_ALL_TABLES", "ONLY_FULL_GROUP_BY",
                                "ANSI_QUOTES", "NO_BACKSLASH_ESCAPES"})
        EXPECT_EQ(mode[0][0]->find(cleared), std::string::npos) << *mode[0][0];
    // The server's other defaults stay.
    EXPECT_NE(mode[0][0]->find("NO_ENGINE_SUBSTITUTION"), std::string::npos) << *mode[0][0];

    // Without strict mode an over-long value is cut, not refused.
    ASSERT_TRUE(Exec("INSERT INTO ServicePoints (Id, Title) VALUES (2, '" + std::string(120, 'x') + "')"));
    EXPECT_EQ(Query("SELECT CHAR_LENGTH(Title) FROM ServicePoints WHERE Id = 2"),
              (std::vector<Row>{{"100"}}));

    EXPECT_EQ(Query("SELECT NULL"), (std::vector<Row>{{std::nullopt}}));
}

// A second database beside the fixture's has its own name and is gone after Close.
TEST_F(TestDatabase, HelperObjectDropsItsDatabaseOnClose) {
    std::string name;
    {
        TestDatabase helper;
        ASSERT_NO_FATAL_FAILURE(helper.Open());
        ASSERT_TRUE(helper.IsOpen());
        name = helper.Name();
        EXPECT_NE(name, Name());
        ASSERT_TRUE(helper.Exec("CREATE TABLE t (a INT)"));
        EXPECT_EQ(Query("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + name + "'"),
                  (std::vector<Row>{{"1"}}));
        // A connection the test broke must not leave the database behind.
        ASSERT_TRUE(Exec("KILL CONNECTION " + std::to_string(mysql_thread_id(helper.Handle()))));
    }
    EXPECT_EQ(Query("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '" + name + "'"),
              (std::vector<Row>{{"0"}}));
}
