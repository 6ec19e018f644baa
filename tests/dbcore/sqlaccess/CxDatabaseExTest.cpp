/*
 * Checks the registry of virtual tables, the XML in which it records their sources, and the table
 * lock. CreateVirtualTable derives a name from the statement text, runs the statement and
 * registers the name with the current counter of each source from watchdog. Check later compares
 * those records with the counters, the age and the application version, and drops what is stale or
 * unregistered. RemoveVirtualTables clears the registry together with the cached tables. The
 * fixture builds both bookkeeping tables by hand and ties the test clock to the server's date.
 */
#include "dbcore/sqlaccess/CxDatabaseEx.h"

#include "platform/afx/collections/CStringArray.h"
#include "platform/base/sys/Clock.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"

#include <memory>

namespace {

TEST(TempTableDataXML, WrittenFormAndReadBack) {
    TempTableData empty;
    EXPECT_EQ(empty.ToXML(), CString(u"<TempTableData><Tables></Tables></TempTableData>"));

    TempTableData one;
    auto* pTable = new TempTableData::Tables::Table;
    pTable->m_sName = u"dailyreport";
    pTable->m_nVersion = 17;
    one.m_tables.Add(u"0", pTable);
    const CString text = one.ToXML();
    EXPECT_EQ(text,
              CString(u"<TempTableData><Tables><Table  Name='dailyreport' Version='17'></Table></Tables>"
                      u"</TempTableData>"));

    TempTableData two;
    // The first name holds an apostrophe and angle brackets, which would break the attribute if
    // written unescaped. The read below must give back the same text.
    for (const char16_t* name : {u"it's <a>", u"dir"}) {
        auto* p = new TempTableData::Tables::Table;
        p->m_sName = name;
        p->m_nVersion = -1;
        // The two entries get different keys, and reading back must keep both, in this order.
        two.m_tables.Add(CString(name) == u"dir" ? u"1" : u"0", p);
    }
    TempTableData read;
    ASSERT_TRUE(read.ParseXML(two.ToXML(), nullptr, FALSE))
        << read.GetErrorString(FALSE).ToUtf8() << two.ToXML().ToUtf8();
    ASSERT_EQ(read.m_tables.GetCount(), 2);
    auto* pFirst = static_cast<TempTableData::Tables::Table*>(read.m_tables.GetElement(0));
    EXPECT_EQ(CString(pFirst->m_sName), CString(u"it's <a>"));
    EXPECT_EQ(pFirst->m_nVersion, -1);
    // The attribute is written as Version and found here as version, so the lookup ignores case.
    EXPECT_EQ(pFirst->SFieldValue(u"version"), CString(u"-1"));
    // Element and attribute names in any case.
    TempTableData lower;
    ASSERT_TRUE(lower.ParseXML(
        u"<temptabledata><tables><table name='x' version='3'></table></tables></temptabledata>"));
    ASSERT_EQ(lower.m_tables.GetCount(), 1);
    EXPECT_EQ(static_cast<TempTableData::Tables::Table*>(lower.m_tables.GetElement(0))->m_nVersion, 3);
}

class VirtualTablesTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        // A skip raised in the base SetUp returns only from that function, so this one has to stop
        // by itself.
        if (IsSkipped())
            return; // no test server
        Run(u"CREATE TABLE temptablesdata (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(64), "
            u"cLiveData TEXT, cCreateData TEXT, dCreateDate DATE, nAppVersion INT, UNIQUE KEY (cName))");
        Run(u"CREATE TABLE watchdog (cTable VARCHAR(64), nChangeID INT DEFAULT 0, UNIQUE KEY (cTable))");
        Run(u"CREATE TABLE src (n INT)");
        Run(u"INSERT INTO src VALUES (1),(2)");
        // SRC starts with counter 4, the version expected in the recorded XML. Other names have no
        // row until a test adds one.
        Run(u"INSERT INTO watchdog VALUES ('SRC', 4)");
        // Registrations are dated by this machine's clock and aged by the server's: the test
        // clock starts on the server's day.
        const auto today = Run(u"SELECT YEAR(CURDATE()), MONTH(CURDATE()), DAY(CURDATE())");
        SYSTEMTIME start{};
        start.wYear = static_cast<WORD>(std::stoi(today[0][0].value_or("2000")));
        start.wMonth = static_cast<WORD>(std::stoi(today[0][1].value_or("1")));
        start.wDay = static_cast<WORD>(std::stoi(today[0][2].value_or("1")));
        // Noon leaves twelve hours before the date on the test clock would change.
        start.wHour = 12;
        platform::UseManualClock(start);
    }
    // Asks the server's catalogue and not the registry, because a table can outlive its
    // registration and the other way round.
    bool Exists(const CString& table) {
        return Value(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND "
                     u"TABLE_NAME='" +
                     table + u"'") == "1";
    }
    static std::unique_ptr<CStringArray> Sources(std::initializer_list<const char16_t*> names) {
        auto array = std::make_unique<CStringArray>();
        for (const char16_t* name : names)
            array->Add(name);
        return array;
    }

    CxDatabaseEx database;
};

TEST_F(VirtualTablesTest, TheSameStatementTwiceGivesOneTable) {
    const CString sql = u"CREATE TABLE built AS SELECT n FROM src";
    CString first, second;
    // A result of 1 means that the statement was run and registered, and 0 that nothing new was
    // registered.
    EXPECT_EQ(database.CreateVirtualTable(first, sql, *Sources({u"SRC"})), 1);
    EXPECT_EQ(database.CreateVirtualTable(second, sql, *Sources({u"SRC"})), 0); // not run again
    EXPECT_EQ(first, second);
    // The prefix takes 13 characters, which leaves 32 that depend on the statement: 13 + 32 = 45.
    EXPECT_EQ(first.GetLength(), 45);
    EXPECT_EQ(first.Left(13), CString(u"___virtual___"));
    EXPECT_EQ(Errors(), ""); // the second CREATE would have failed
    EXPECT_EQ(Value(u"SELECT cLiveData FROM temptablesdata"),
              "<TempTableData><Tables><Table  Name='SRC' Version='4'></Table></Tables></TempTableData>");
    // Letter case and spacing give other names.
    EXPECT_NE(VirtualTableName(u"select 1"), VirtualTableName(u"SELECT 1"));
    EXPECT_NE(VirtualTableName(u"SELECT 1"), VirtualTableName(u"SELECT  1"));
    // The calls must give back the database lock, whether or not they registered something.
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0);
}

TEST_F(VirtualTablesTest, ChangedOrUnknownSourcesAgedAndForeignRegistrationsGo) {
    // Each registered statement's table, made under its name as a caller would.
    auto create = [&](const CString& sql, std::initializer_list<const char16_t*> sources) {
        CString name;
        // This registers the name and runs the bare SELECT. The table itself is made by the next
        // statement, since nothing else would create it under that name.
        EXPECT_EQ(database.CreateVirtualTable(name, sql, *Sources(sources)), 1) << sql.ToUtf8();
        Run(u"CREATE TABLE `" + name + u"` AS " + sql);
        return name;
    };
    const CString kept = create(u"SELECT n FROM src", {u"SRC"});
    // OTHER has no counter yet, so it is recorded as -1. The insert below gives it 1, and the
    // mismatch makes this registration stale.
    const CString changed = create(u"SELECT n FROM src WHERE n=2", {u"SRC", u"OTHER"});
    Run(u"INSERT INTO watchdog VALUES ('OTHER', 1)"); // recorded as -1: now it differs
    const CString unknown = create(u"SELECT n FROM src WHERE n=1", {u"NOSUCH"});
    // Three were registered, but the last call to CreateVirtualTable also removed the one whose
    // source had changed. The kept and the unknown remain.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM temptablesdata"), "2"); // the registration of "changed" went
    EXPECT_EQ(database.Check(0), 1);
    // Check removes the registration whose source has no row in watchdog, and leaves the one still
    // recorded with counter 4.
    EXPECT_EQ(Run(u"SELECT cName FROM temptablesdata"), (std::vector<Row>{{kept.ToUtf8()}}));
    EXPECT_TRUE(Exists(kept));
    EXPECT_FALSE(Exists(changed));
    EXPECT_FALSE(Exists(unknown)); // its source has no counter: stale at once

    // Five days old stays, six days old goes; so does another version's.
    Run(u"UPDATE temptablesdata SET dCreateDate=CURDATE() - INTERVAL 5 DAY");
    database.Check(0);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM temptablesdata"), "1");
    // One day more than the age accepted above, so the two updates pin the limit from both sides.
    Run(u"UPDATE temptablesdata SET dCreateDate=CURDATE() - INTERVAL 6 DAY");
    database.Check(0);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM temptablesdata"), "0");
    EXPECT_FALSE(Exists(kept));
    CString name;
    // An empty source list has nothing that could change, so only age or version can end this
    // registration.
    ASSERT_EQ(database.CreateVirtualTable(name, u"SELECT 1", *Sources({})), 1);
    database.Check(0);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM temptablesdata"), "1"); // no sources: kept
    // The stored version now differs from the running one, and that alone is enough for removal
    // although the date is today.
    Run(u"UPDATE temptablesdata SET nAppVersion=nAppVersion+1");
    database.Check(0);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM temptablesdata"), "0");
    EXPECT_EQ(Errors(), "");
}

TEST_F(VirtualTablesTest, OrphansAreDroppedAndLookAlikesSurvive) {
    // Only the name is computed here and nothing is registered, so the table made below has no
    // owner in the registry.
    const CString orphan = VirtualTableName(u"SELECT 'orphan'");
    Run(u"CREATE TABLE `" + orphan + u"` (n INT)");
    // "_" in a LIKE pattern would match any character: these only look alike.
    Run(u"CREATE TABLE `abcvirtualxyz0123` (n INT)");
    Run(u"CREATE TABLE `x_cache_t` (n INT)");
    // This name would match a LIKE pattern that begins with an unescaped underscore before cache,
    // while x_cache_t would match one that looks for the text anywhere.
    Run(u"CREATE TABLE `xcache_t` (n INT)");
    Run(u"CREATE TABLE `_cache_clients` (n INT)");
    database.Check(0);
    EXPECT_FALSE(Exists(orphan));
    EXPECT_TRUE(Exists(u"abcvirtualxyz0123"));

    CString name;
    ASSERT_EQ(database.CreateVirtualTable(name, u"SELECT n FROM src", *Sources({u"SRC"})), 1);
    Run(u"CREATE TABLE `" + name + u"` (n INT)");
    // Unlike Check, this also removes a table whose registration is still valid, and the cache
    // tables by their prefix.
    RemoveVirtualTables();
    EXPECT_FALSE(Exists(name));
    EXPECT_FALSE(Exists(u"_cache_clients"));
    EXPECT_TRUE(Exists(u"abcvirtualxyz0123"));
    EXPECT_TRUE(Exists(u"x_cache_t"));
    EXPECT_TRUE(Exists(u"xcache_t"));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM temptablesdata"), "0");
    EXPECT_EQ(Errors(), "");
}

TEST_F(VirtualTablesTest, WithoutARegistryNothingHappens) {
    Run(u"DROP TABLE temptablesdata");
    const CString orphan = VirtualTableName(u"SELECT 2");
    Run(u"CREATE TABLE `" + orphan + u"` (n INT)");
    // A missing registry is not an error for Check. It must not treat each virtual table as an
    // orphan either, so the one made above survives.
    EXPECT_EQ(database.Check(0), 1);
    RemoveVirtualTables();
    EXPECT_TRUE(Exists(orphan));
    CString name;
    // The name cannot be recorded, so the call reports 0, the same value as for a statement
    // already registered.
    EXPECT_EQ(database.CreateVirtualTable(name, u"SELECT 1", *Sources({})), 0); // cannot register
    app.ClearErrors();
}

TEST_F(VirtualTablesTest, TableLocksOncePerNameAndOnlyWhatItTook) {
    SchemaFixture schema;
    TestTable* first = schema.Table(u"a", u"", u"ta");
    TestTable* second = schema.Table(u"b", u"", u"tb");
    // Taken before the CxTableLock exists, so the counts below show whether its destructor
    // releases more than it took.
    ASSERT_TRUE(SQL().GetNamedLock(u"dblock", 1)); // the caller's own hold
    {
        CxTableLock lock(first);
        // A repeated table adds no second hold. The count of 3 is the caller's one plus one each
        // for the two tables.
        lock.AddTable(first);
        lock.AddTable(second);
        EXPECT_TRUE(lock.Lock());
        // Both internal names map to the one database lock: held once per name.
        EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 3);
    }
    // The destructor gave back its two holds and left the caller's in place.
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 1);
    { CxTableLock never(first); } // releases nothing it did not take
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 1);
    // The caller's hold is released by hand, because no CxTableLock knows about it.
    SQL().ReleaseNamedLock(u"dblock");
}

} // namespace
