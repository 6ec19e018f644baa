/*
 * Checks how log lines reach the syslog table, through CvLog objects and through CvSQLSysLog
 * directly. Open writes its title line at once and returns the number of the log, while later
 * lines wait in memory until a flush. With CvLog the flush comes when the last log using the
 * provider goes away. The remaining tests cover a failed flush, the bound on waiting lines and the
 * named lock that Open needs.
 */
#include "dbcore/sqlaccess/CvSQLSysLog.h"

#include "tests/dbcore/SQLFixture.h"

namespace {

using SysLogTest = SQLFixture;

// Puts a bar after each value and a newline after each row, so an empty text shows as two bars in
// a row and differs from NULL.
std::string LinesOf(const std::vector<TestDatabase::Row>& rows) {
    std::string out;
    for (const auto& row : rows) {
        for (const auto& value : row)
            out += value.value_or("NULL") + "|";
        out += "\n";
    }
    return out;
}

TEST_F(SysLogTest, WithoutAFactoryNothingIsStored) {
    CvLog log(u"title", u"text");
    log.Log(u"line", u"text", 1);
    // Not even the syslog table may be created when no factory is alive.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE()"), "0");
}

TEST_F(SysLogTest, LogsAreNumberedAndTheirLinesWrittenInOneBatchWhenTheLastUserGoes) {
    CvSQLSysLog_Container factory;
    {
        CvLog first(u"Проверка", nullptr);
        first.Log(u"it's", u"a \"quoted\" \\ text", 2);
        {
            CvLog second(u"second", u"param");
            second.Log(u"s", u"t", 0);
        }
        // The provider is still used by the first log: only the opening lines are written.
        EXPECT_EQ(LinesOf(Run(u"SELECT nLogGroupID, nStatus, cTitle, cText FROM syslog ORDER BY ROWID")),
                  "1|0|Проверка||\n2|0|second|param|\n");
        // The copy continues the log it was made from: its line is stored under number 1 and no
        // new opening line appears.
        CvLog copy(first);
        copy.Log(u"copy", u"", 3);
    }
    // The opening lines come first because they were written at once. The other three follow in
    // the order they were logged, across both logs.
    EXPECT_EQ(LinesOf(Run(u"SELECT nLogGroupID, nStatus, cTitle, cText FROM syslog ORDER BY ROWID")),
              "1|0|Проверка||\n2|0|second|param|\n1|2|it's|a \"quoted\" \\ text|\n2|0|s|t|\n1|3|copy||\n");
    // The server's time, within the test's minute.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM syslog WHERE ABS(TIMESTAMPDIFF(SECOND, dDate, NOW())) > 60"), "0");
    // The next log continues the numbering.
    CvLog third(u"third", nullptr);
    // The earlier provider is gone by now, so the number 3 has to come from the rows in the table
    // and not from memory.
    EXPECT_EQ(Value(u"SELECT MAX(nLogGroupID) FROM syslog"), "3");
}

TEST_F(SysLogTest, AFailedBatchIsKeptForTheNextFlushAndReportedOnce) {
    CvSQLSysLog log;
    const int n = log.Open(u"log", u"");
    EXPECT_EQ(n, 1);
    log.Log(n, u"a", u"1", 0);
    log.Log(n, u"b", u"2", 0);
    Run(u"RENAME TABLE syslog TO syslog_away");
    app.ClearErrors();
    EXPECT_FALSE(log.Flush());
    const std::string errors = Errors();
    EXPECT_NE(errors.find("Строки журнала не записаны"), std::string::npos) << errors;
    // The second failure keeps the lines as well but does not repeat the message.
    EXPECT_FALSE(log.Flush());
    EXPECT_EQ(Errors().find("Строки журнала не записаны"), std::string::npos);
    // Only a and b wait here, since Open has already stored its own line.
    EXPECT_EQ(log.PendingLines(), 2u);
    Run(u"RENAME TABLE syslog_away TO syslog");
    log.Log(n, u"c", u"3", 0);
    EXPECT_TRUE(log.Flush());
    EXPECT_EQ(log.PendingLines(), 0u);
    EXPECT_EQ(Value(u"SELECT GROUP_CONCAT(cTitle ORDER BY ROWID) FROM syslog"), "log,a,b,c");
}

TEST_F(SysLogTest, PendingLinesAreBoundedOldestFirst) {
    // The small limit cannot hold all twenty lines logged below, so some have to be dropped.
    CvSQLSysLog log(200);
    const int n = log.Open(u"log", u"");
    Run(u"DROP TABLE syslog");
    app.ClearErrors();
    for (int i = 0; i < 20; ++i) {
        CString text;
        text.Format(u"line %d", i);
        log.Log(n, u"t", text, 0);
    }
    EXPECT_LT(log.PendingLines(), 20u);
    EXPECT_GT(log.PendingLines(), 0u);
    Run(u"CREATE TABLE syslog (ROWID INT AUTO_INCREMENT PRIMARY KEY, nLogGroupID INT, nStatus INT, dDate "
        u"DATETIME, cTitle varchar(255), cText TEXT)");
    const size_t nKept = log.PendingLines();
    EXPECT_TRUE(log.Flush());
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM syslog"), std::to_string(nKept));
    // The last line survives, which shows that the oldest are dropped first.
    EXPECT_EQ(Value(u"SELECT cText FROM syslog ORDER BY ROWID DESC LIMIT 1"), "line 19");
}

TEST_F(SysLogTest, ALockHeldElsewhereStopsOpen) {
    CvSQLSysLog log;
    EXPECT_EQ(log.Open(u"first", u""), 1);
    // A named lock belongs to a connection, so a second one is needed to stand in the way of Open.
    auto other = Connect();
    ASSERT_EQ(Run(*other, u"SELECT GET_LOCK('SYSLOG',0)")[0][0].value_or(""), "1");
    log.SetLockTimeout(1);
    app.ClearErrors();
    EXPECT_EQ(log.Open(u"second", u""), 0);
    EXPECT_NE(Errors().find("блокировка журнала не получена"), std::string::npos);
    // Zero is what the failed Open returned. Lines logged under it are discarded, so a caller need
    // not test the number first.
    log.Log(0, u"lost", u"", 0);
    EXPECT_EQ(log.PendingLines(), 0u);
    Run(*other, u"SELECT RELEASE_LOCK('SYSLOG')");
    // The failed attempt used up no number, so this log gets 2.
    EXPECT_EQ(log.Open(u"third", u""), 2);
    EXPECT_EQ(Value(u"SELECT GROUP_CONCAT(cTitle ORDER BY ROWID) FROM syslog"), "first,third");
}

} // namespace
