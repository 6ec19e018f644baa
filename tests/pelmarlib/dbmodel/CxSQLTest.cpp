/*
 * Checks what CxSQL itself adds on top of a connection: splitting a script into statements, the
 * nested update switch, the lock, class identity, the application connection with its clones, and
 * formatted queries. Most tests drive a SQLDouble, which records each statement as UTF-8, so the
 * expected values are the exact texts that reached Query. The table lookup runs on a MySQL server
 * through the TestDatabase fixture instead, because it depends on how the server matches a name.
 */
#include "pelmarlib/dbmodel/CxSQL.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/Locale.h"

#include "tests/pelmarlib/dbmodel/SQLDouble.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// One script and the statements that must reach Query, in order; an empty list means that nothing
// may run.
struct ScriptCase {
    const char16_t* script;
    std::vector<std::string> run;
};

TEST(CxSQLMultiQuery, SplitsAtSemicolonsOutsideQuotesAndSkipsComments) {
    const ScriptCase cases[] = {
        {u"SELECT 1; SELECT 2", {"SELECT 1", "SELECT 2"}},
        {u"INSERT INTO t VALUES ('a;b');SELECT \"x;y\"", {"INSERT INTO t VALUES ('a;b')", "SELECT \"x;y\""}},
        {u"SELECT 'it\\'s;' ; SELECT 3;", {"SELECT 'it\\'s;'", "SELECT 3"}},
        {u"SELECT `a;b`, `it's`; SELECT 2", {"SELECT `a;b`, `it's`", "SELECT 2"}},
        {u"SELECT `a\\`; SELECT `x``;y`", {"SELECT `a\\`", "SELECT `x``;y`"}}, // \\ is a name's character
        {u";;; ;", {}},
        {u"-- only a comment", {}},
        {u"--", {}},
        // A statement after comment lines runs; their quotes and semicolons are the comment's.
        {u"-- comment\nSELECT 9; SELECT 10", {"SELECT 9", "SELECT 10"}},
        {u"-- don't; stop\n# it's\nSELECT 11;", {"SELECT 11"}},
        {u"SELECT 1 -- one; 'two\n; SELECT 2", {"SELECT 1 -- one; 'two", "SELECT 2"}},
        {u"SELECT 5--3; SELECT 6", {"SELECT 5--3", "SELECT 6"}}, // no comment without the blank
        {u"SELECT /* a;b ' */ 7; SELECT 8", {"SELECT /* a;b ' */ 7", "SELECT 8"}},
        {u"/*!40101 SET NAMES utf8 */; SELECT 4", {"SELECT 4"}},
        {u"/* plain */ SELECT 5", {"/* plain */ SELECT 5"}},
        {u"", {}},
    };
    for (const ScriptCase& c : cases) {
        // A new double for each case, because its statement list only grows.
        SQLDouble sql;
        // The result is 1 also when there was nothing to run, as for an empty script or one made
        // of comments.
        EXPECT_EQ(sql.MultiQuery(c.script), 1) << CString(c.script).ToUtf8();
        EXPECT_EQ(sql.statements, c.run) << CString(c.script).ToUtf8();
    }
}

TEST(CxSQLMultiQuery, StopsAtTheFirstFailingStatement) {
    SQLDouble sql;
    // The double compares whole statements, so the key is the text after splitting, without the
    // semicolon or outer blanks.
    sql.failing.insert("SELECT 2");
    EXPECT_EQ(sql.MultiQuery(u"SELECT 1;SELECT 2;SELECT 3"), 0);
    // The refused statement is listed too, because the double records it before it decides on the
    // answer; SELECT 3 is absent since the script ended there.
    EXPECT_EQ(sql.statements, (std::vector<std::string>{"SELECT 1", "SELECT 2"}));
}

TEST(CxSQLUpdates, DisableNestsAndEnableReportsTheReturnToZero) {
    SQLDouble sql;
    EXPECT_EQ(sql.IsUpdateEnabled(), 1);
    EXPECT_EQ(sql.EnableUpdates(), 1); // at 0 it stays 0
    EXPECT_EQ(sql.IsUpdateEnabled(), 1);
    sql.DisableUpdates();
    sql.DisableUpdates();
    EXPECT_EQ(sql.IsUpdateEnabled(), 0);
    // Two disables need two enables: the first takes the depth from 2 to 1 and reports 0, the
    // second reaches 0 and reports 1.
    EXPECT_EQ(sql.EnableUpdates(), 0);
    EXPECT_EQ(sql.IsUpdateEnabled(), 0);
    EXPECT_EQ(sql.EnableUpdates(), 1);
    EXPECT_EQ(sql.IsUpdateEnabled(), 1);
}

TEST(CxSQLLock, AHolderMayQueryAndOtherThreadsWaitForTheWholeScript) {
    SQLDouble sql;
    // Declared outside the block so that the join comes after the lock is released; a join inside
    // would wait for a thread that is itself waiting for the lock.
    std::thread other;
    {
        CxSQL::CLockSQL hold(&sql);
        EXPECT_TRUE(sql.Query(u"SELECT 1").isValid()); // re-entrant for the holder
        other = std::thread([&sql] { sql.MultiQuery(u"SELECT 2;SELECT 3"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(sql.nRun.load(), 1); // nothing of the other thread ran while the lock was held
    }
    other.join();
    EXPECT_EQ(sql.nRun.load(), 3);
}

TEST(CxSQLIdentity, AnswersItsClassIdsAndRuntimeClass) {
    SQLDouble sql;
    // Void pointers compare as plain addresses, so each side is first converted to the base part
    // in question, which may lie at another address than the whole object.
    EXPECT_EQ(sql.GetBaseClass(idCxSQL), static_cast<void*>(static_cast<CxSQL*>(&sql)));
    EXPECT_EQ(sql.GetBaseClass(idBaseClass), static_cast<void*>(static_cast<CBaseClass*>(&sql)));
    EXPECT_EQ(sql.GetBaseClass(19159), nullptr);
    EXPECT_TRUE(sql.IsKindOf(RUNTIME_CLASS(CxSQL)));
}

TEST(CxSQLLocal, HoldsTheCloneOrNull) {
    CPelmarApp application;
    SQLDouble app;
    CxSQL::SetAppConnection(&app);
    EXPECT_EQ(application.GetAppPointer(u"CxSQL"), static_cast<CBaseClass*>(&app));
    {
        CLocalSQL failed; // the double's clone fails by default
        EXPECT_EQ(static_cast<CxSQL*>(failed), nullptr);
        EXPECT_EQ(CxSQL::Resolve(failed), &app); // null means the application connection
    }
    app.cloneResult = new SQLDouble;
    {
        CLocalSQL local;
        EXPECT_EQ(static_cast<CxSQL*>(local), app.cloneResult); // deleted with the holder
    }
    // This must come before the next holder: cloneResult still points to the object deleted above,
    // and without an application connection there is nothing to clone. It also drops the pointer
    // to the local double.
    CxSQL::SetAppConnection(nullptr);
    CLocalSQL none;
    EXPECT_EQ(static_cast<CxSQL*>(none), nullptr);
    platform::ResetCrtLocale();
}

TEST(CxSQLQueryEx, FormatsWideAndAnsiFormats) {
    SQLDouble sql;
    sql.QueryEx(u"SELECT %d, %s", 5, u"x");
    // The narrow format takes a wide argument for %s as well.
    sql.QueryEx("SELECT %d, %s", 6, u"y");
    EXPECT_EQ(sql.statements, (std::vector<std::string>{"SELECT 5, x", "SELECT 6, y"}));
}

class CxSQLServer : public TestDatabase {};

TEST_F(CxSQLServer, TableExistsMatchesTheNameItselfOnly) {
    ASSERT_TRUE(Exec("CREATE TABLE abcyx (id INT)"));
    // The backquotes are needed because % cannot stand in an unquoted MySQL name.
    ASSERT_TRUE(Exec("CREATE TABLE `p%_q` (id INT)"));
    // The handle switches the double from canned answers to the server that holds the tables just
    // made.
    SQLDouble sql(Handle());
    EXPECT_EQ(isTableExists(&sql, u"abcyx"), 1);
    EXPECT_EQ(isTableExists(&sql, u"abc_x"), 0); // no wildcard: "_" is not the y
    EXPECT_EQ(isTableExists(&sql, u"abc%"), 0);
    EXPECT_EQ(isTableExists(&sql, u"p%_q"), 1);
    EXPECT_EQ(isTableExists(&sql, u"abcdz"), 0);
    // A quote in the name stays inside the literal.
    EXPECT_EQ(isTableExists(&sql, u"x' OR '1'='1"), 0);
    EXPECT_TRUE(sql.MultiQuery(u"INSERT INTO abcyx VALUES (1); INSERT INTO abcyx VALUES (2)"));
    // Counted through the fixture and not the double: both inserts of the one script must have
    // reached the table.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM abcyx")[0][0], "2");
}

} // namespace
