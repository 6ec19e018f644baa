#include "dbcore/sqlaccess/CxSQLTempTable.h"

#include "pelmarlib/core/Crc32.h"
#include "tests/dbcore/SQLFixture.h"

#include <chrono>
#include <thread>

namespace {

class TempTableTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        Run(u"CREATE TABLE visits (nReportID INT, nClientID INT)");
        Run(u"INSERT INTO visits VALUES (1,1),(1,1),(1,2),(2,2)");
    }
    // Whether this session sees the table (temporary ones included).
    bool Exists(const CString& name) {
        return SQL().Query(u"SELECT 1 FROM `" + name + u"` LIMIT 0").isValid();
    }
    long Count(const char16_t* kind) {
        const auto rows = Run(CString(u"SHOW SESSION STATUS LIKE '") + kind + u"'");
        return rows.empty() ? -1 : std::stol(rows[0][1].value_or("0"));
    }
    // A main table with an index, as the program's scripts make them.
    static CString Script(const char16_t* extra = u"") {
        return CString(u"$$$!CREATE TEMPORARY TABLE $$$ AS SELECT nReportID,nClientID FROM visits "
                       u"GROUP BY nReportID,nClientID") +
               extra + u"@\n!CREATE INDEX i_$$$ ON $$$ (nReportID,nClientID)";
    }
};

TEST_F(TempTableTest, OwnedTablesAreDroppedWithTheirObject) {
    {
        CxSQLTempTable table(nullptr, u"tmpX", u"CREATE TABLE $$$ (n INT)");
        EXPECT_TRUE(table.IsReady());
        EXPECT_TRUE(Exists(u"tmpX"));
        EXPECT_TRUE(table.Query(u"INSERT INTO $$$ VALUES (1),(2)").isValid());
        EXPECT_TRUE(table.CreateIndex(u"n", TRUE));
        EXPECT_FALSE(table.Query(u"INSERT INTO $$$ VALUES (1)").isValid()); // the index is unique
        app.ClearErrors();
    }
    EXPECT_FALSE(Exists(u"tmpX"));
    app.ClearErrors();

    Run(u"CREATE TABLE made (n INT)");
    { CxSQLTempTable notOwned(&SQL(), u"made"); }
    EXPECT_TRUE(Exists(u"made")); // never created nor marked: left alone
    {
        CxSQLTempTable marked(&SQL(), u"made");
        marked.SetExists();
    }
    EXPECT_FALSE(Exists(u"made"));
    app.ClearErrors();

    CxSQLTempTable unnamed;
    EXPECT_EQ(unnamed.GetName()[0], u't'); // the application's temporary name
    EXPECT_FALSE(unnamed.IsReady());
}

TEST_F(TempTableTest, AnIndexNameFollowsTheBareFieldList) {
    CxSQLTempTable table(&SQL(), u"tmpI", u"CREATE TABLE $$$ (x INT, y INT, z INT)");
    ASSERT_TRUE(table.CreateIndex(u"a.x,b.y"));
    EXPECT_FALSE(table.CreateIndex(u"x,y")); // the same name again
    app.ClearErrors();
    ASSERT_TRUE(table.CreateIndex(u"z,,x")); // an empty item adds nothing
    CString first, second;
    first.Format(u"i_tmpI_%u", CalcCrc(u"x,y", 0xFFFFFFFFu));
    second.Format(u"i_tmpI_%u", CalcCrc(u"z,x", 0xFFFFFFFFu));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() AND "
                    u"TABLE_NAME='tmpI' AND INDEX_NAME IN ('" +
                    first + u"','" + second + u"')"),
              "4");
}

TEST_F(TempTableTest, OneScriptOneTableAndNumbers) {
    CSQLWinAppExt registry;
    const long before = Count(u"Com_create_index");
    const CString name = registry.RegisterTemporaryTable(Script());
    EXPECT_EQ(name, CString(u"tmpT1"));
    EXPECT_EQ(registry.RegisterTemporaryTable(Script()), CString(u"tmpT1"));
    EXPECT_EQ(Count(u"Com_create_index") - before, 1); // the script ran once
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM tmpT1"), "3");
    EXPECT_EQ(registry.RegisterTemporarySQL(Script()), CString(u"tmpS1")); // one number per text

    // Scripts differing by one character get the next numbers; the tenth is "a".
    for (int i = 2; i <= 10; ++i) {
        CString extra;
        extra.Format(u" HAVING nReportID<%d", i);
        CString expected;
        expected.Format(u"tmpT%x", i);
        EXPECT_EQ(registry.RegisterTemporaryTable(Script(extra)), expected);
    }
    EXPECT_TRUE(Exists(u"tmpTa"));

    registry.RemoveTemporaryTables();
    EXPECT_FALSE(Exists(u"tmpT1"));
    app.ClearErrors();
    EXPECT_EQ(registry.RegisterTemporaryTable(Script()), CString(u"tmpTb")); // made again, a new number
    EXPECT_TRUE(Exists(u"tmpTb"));
    EXPECT_EQ(Errors(), "");
}

TEST_F(TempTableTest, AFailedScriptLeavesNothingRegistered) {
    CSQLWinAppExt registry;
    const CString failing = u"$$$!CREATE TEMPORARY TABLE $$$ (n INT)@\n"
                            u"aux_$$$!CREATE TABLE aux_$$$ (n INT)@\n"
                            u"!INSERT INTO no_such_table VALUES (1)";
    EXPECT_EQ(registry.RegisterTemporaryTable(failing), CString());
    app.ClearErrors();
    EXPECT_FALSE(Exists(u"tmpT1"));
    EXPECT_FALSE(Exists(u"aux_tmpT1"));
    app.ClearErrors();
    // Registered again, the whole script runs again, and fails again.
    const long before = Count(u"Com_create_table");
    EXPECT_EQ(registry.RegisterTemporaryTable(failing), CString());
    EXPECT_EQ(Count(u"Com_create_table") - before, 1); // the auxiliary table made again
    app.ClearErrors();

    // Auxiliary tables live only while the script runs.
    const CString withAux = u"aux_$$$!CREATE TABLE aux_$$$ AS SELECT DISTINCT nClientID FROM visits@\n"
                            u"$$$!CREATE TEMPORARY TABLE $$$ AS SELECT * FROM aux_$$$";
    const CString name = registry.RegisterTemporaryTable(withAux);
    ASSERT_EQ(name, CString(u"tmpT2"));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM tmpT2"), "2");
    EXPECT_FALSE(Exists(u"aux_tmpT2"));
    app.ClearErrors();
}

TEST_F(TempTableTest, ANewConnectionStartsTheRegistryAfresh) {
    CSQLWinAppExt registry;
    ASSERT_EQ(registry.RegisterTemporaryTable(Script()), CString(u"tmpT1"));
    auto replacement = Connect();
    CxSQL::SetAppConnection(replacement.get());
    // The old session's table is not on the new connection: the script runs again there.
    EXPECT_EQ(registry.RegisterTemporaryTable(Script()), CString(u"tmpT1"));
    EXPECT_TRUE(replacement->Query(u"SELECT 1 FROM tmpT1").isValid());
    EXPECT_TRUE(Exists(u"tmpT1")); // the old one was forgotten, not dropped on the wrong connection
    registry.RemoveTemporaryTables();
    EXPECT_FALSE(replacement->Query(u"SELECT 1 FROM tmpT1").isValid());
    CxSQL::SetAppConnection(&SQL());
    app.ClearErrors();
}

TEST_F(TempTableTest, AWordLockIsRefusedToASecondConnection) {
    auto second = Connect();
    const std::string secondID = Run(*second, u"SELECT CONNECTION_ID()")[0][0].value_or("");
    {
        CSQLWordLock held(&SQL(), u"report's word");
        ASSERT_FALSE(held.Failed());
        EXPECT_EQ(Value(u"SELECT IS_USED_LOCK('report''s word') = CONNECTION_ID()"), "1");
        // The second connection waits; the server ends its wait, which refuses the lock.
        BOOL failed = FALSE;
        std::thread waiter([&] {
            CSQLWordLock refused(second.get(), u"report's word");
            failed = refused.Failed();
        });
        for (int i = 0; i < 500; ++i) {
            if (Value(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID=" +
                      CString::FromUtf8(secondID) + u" AND INFO LIKE 'SELECT GET_LOCK%'") == "1")
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Run(u"KILL QUERY " + CString::FromUtf8(secondID));
        waiter.join();
        EXPECT_TRUE(failed);
    }
    EXPECT_EQ(Value(u"SELECT IS_FREE_LOCK('report''s word')"), "1");
    // Free again: the second connection gets it now.
    CSQLWordLock now(second.get(), u"report's word");
    EXPECT_FALSE(now.Failed());
    app.ClearErrors();
}

} // namespace
