/*
 * Checks how an executer turns tables, fields, conditions and joins into SQL text, and how that
 * text runs. The first group compares exact statements and needs no server; the second creates
 * real tables and runs the same kinds of queries there. Parts are collected with placeholders such
 * as {TABLE} and are resolved when a statement is built, so selecting a field may also add the
 * joins it needs. Both groups share one schema whose fields lead to joined tables and to a
 * sub-table.
 */
#include "pelmarlib/dbmodel/CxExecuter.h"

#include "pelmarlib/app/CxNotifyProcessor.h"
#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/Locale.h"

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CEnum2.h"
#include "tests/pelmarlib/dbmodel/SQLDouble.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

std::string Utf8(const CString& s) {
    return s.ToUtf8();
}

// Clients with a type shown through a join, a sub-table of visits whose worker is shown through a
// join of its own, and a workers table.
struct Schema : SchemaFixture {
    // Members are initialised in the order they are declared, so the tables have to stay above the
    // fields that are registered on them and joined to them.
    TestTable* clients = Table(u"clientdata", u"Clients", u"ClientData");
    // The fourth argument is a fixed condition. For a joined table it goes into the ON part, and
    // for the main table into WHERE.
    TestTable* types = Table(u"clitypes", u"Types", u"CliTypes", u"{TABLE}.bDeleted=0");
    TestTable* visits = Table(u"visits", u"Visits", u"Visits");
    TestTable* workers = Table(u"workers", u"Workers", u"Workers");
    CxField* rowid = clients->RegisterField(1, u"ROWID", u"Code", ftROWID);
    CxField* name = clients->RegisterField(2, u"cName", u"Name", ftString | ftSelect);
    CxField* type = clients->RegisterField(3, u"nType", u"Type id", ftInteger);
    // Has the same id as the raw nType field, but shows the title from the joined table. {CLIEXT}
    // stands for the join's alias, which is chosen when the join is added.
    CxField* typeTitle = clients->RegisterField(3, u"{CLIEXT}.cTitle", u"Type", ftString)
                             ->LeftJoin(types, u"{CLIEXT}", u"{CLIEXT}.ROWID={TABLE}.nType");
    // Repeats the join of the title field exactly, which lets a query that selects both use one
    // join.
    CxField* typeCode = clients->RegisterField(4, u"{CLIEXT}.cCode", u"Type code", ftString)
                            ->LeftJoin(types, u"{CLIEXT}", u"{CLIEXT}.ROWID={TABLE}.nType");
    CxField* visitRowid = visits->RegisterField(10, u"ROWID", u"Code", ftROWID);
    CxField* visitDate = visits->RegisterField(11, u"dDate", u"Date", ftDate);
    CxField* visitWorker = visits->RegisterField(12, u"{WRK}.cName", u"Worker", ftString)
                               ->LeftJoin(workers, u"{WRK}", u"{WRK}.ROWID={TABLE}.nWorker");
    CxField* workerName = workers->RegisterField(20, u"cName", u"Name", ftString | ftSelect);

    // Lets a query on clients select fields of visits. {MAINTABLE} is the side of clients and
    // {TABLE} the side of visits.
    Schema() { clients->RegisterSubTable(visits, u"{TABLE}.nClient={MAINTABLE}.ROWID"); }
};

class CxExecuterText : public ::testing::Test, public Schema {};

TEST_F(CxExecuterText, SelectsWithJoinsConditionsAndOrdering) {
    {
        CxExecuter e(clients);
        e.ASel(u"*");
        // The long literal is written without quotes, unlike the text values further down.
        e.AWhereField(rowid, 5L);
        EXPECT_EQ(Utf8(e.GetSelectSQL()), "SELECT * FROM clientdata WHERE (clientdata.ROWID=5)");
    }
    {
        CxExecuter e(clients);
        // An unnamed column gets a generated alias that ends in its position, here 0. ASel2
        // numbers the second column in the same way but names it as1.
        EXPECT_EQ(Utf8(e.ASel(name)), "i21406_0");
        EXPECT_EQ(e.ASel2(typeTitle), 1);
        e.ASel(typeCode, u"code");
        e.AWhere(u"{TABLE}.nType>0", u"AND");
        // An empty condition is dropped, so it leaves no empty parentheses and no extra AND.
        e.AWhere(u"", u"AND");
        // The connective is written before its own condition. The AND given with the first
        // condition therefore disappears, and this OR stands between the two. The quote in the
        // value is escaped with a backslash.
        e.AWhereField(name, u"O'Brien", u"OR");
        e.AOrder(name, CxExecuter::orderDesc);
        e.AOrder(u"code");
        e.SLimit(u"10");
        EXPECT_EQ(Utf8(e.GetSelectSQL()),
                  "SELECT clientdata.cName AS i21406_0,clitypes_0.cTitle AS as1,clitypes_0.cCode AS code"
                  " FROM clientdata LEFT JOIN clitypes AS clitypes_0 ON clitypes_0.ROWID=clientdata.nType"
                  " AND clitypes_0.bDeleted=0"
                  " WHERE (clientdata.nType>0) OR (clientdata.cName='O\\'Brien')"
                  " ORDER BY clientdata.cName DESC,code LIMIT 10");
        EXPECT_EQ(e.GetJoins().size(), 1u); // two fields with one join add it once
    }
    {
        CxExecuter e(clients);
        e.ASel(type);
        e.ASel(u"COUNT(*)", u"n");
        e.AGroup(type);
        e.SHaving(u"COUNT(*)>1");
        e.SHaving(u""); // keeps the condition
        e.AWhereFieldIsNULL(name, u"AND");
        // A join given as text is used as it stands. The last argument selects LEFT JOIN when it
        // is 1 and a plain JOIN when it is 0.
        e.ExtJoin(u"workers AS w ON w.ROWID=clientdata.ROWID", 1);
        // The text passed here is appended to the select list for this statement.
        EXPECT_EQ(Utf8(e.GetSelectSQL(u"1 AS one")),
                  "SELECT clientdata.nType AS i21406_0,COUNT(*) AS n,1 AS one FROM clientdata"
                  " LEFT JOIN workers AS w ON w.ROWID=clientdata.ROWID WHERE (ISNULL(clientdata.cName))"
                  " GROUP BY clientdata.nType HAVING COUNT(*)>1");
    }
}

TEST_F(CxExecuterText, SubTableFieldsShareTheDetailJoinAndNestTheirOwnJoins) {
    CxExecuter e(clients);
    // Registering a field adds its joins and returns its text without selecting it. A second call
    // gives the same text and no further join.
    const CString date = e.RegisterField(visitDate);
    EXPECT_EQ(e.RegisterField(visitDate), date);
    e.ASel(visitDate);
    e.ASel(visitWorker);
    e.ASel(visitRowid);
    // Three fields of visits need one join to visits, and the worker adds its own. The detail join
    // must come first, because the worker's condition refers to visits_0: inside it {TABLE} means
    // the sub-table, not clientdata.
    ASSERT_EQ(e.GetJoins().size(), 2u);
    EXPECT_EQ(e.GetJoins()[0]->pTable, visits);
    EXPECT_EQ(e.GetJoins()[1]->pTable, workers);
    EXPECT_EQ(Utf8(e.GetSelectSQL()),
              "SELECT visits_0.dDate AS i21406_0,workers_1.cName AS i21406_1,visits_0.ROWID AS i21406_2"
              " FROM clientdata LEFT JOIN visits AS visits_0 ON visits_0.nClient=clientdata.ROWID"
              " LEFT JOIN workers AS workers_1 ON workers_1.ROWID=visits_0.nWorker");
}

// Records each notification as "kind:name", so that one comparison covers kind, name and order.
class TableListener : public CxNotifyProcessor {
public:
    std::vector<std::string> heard;
    void OnForNotify(LPCTSTR pszKind, LPCTSTR pszName) override {
        heard.push_back(Utf8(CString(pszKind)) + ":" + Utf8(CString(pszName)));
    }
};

TEST_F(CxExecuterText, AListHearsOfEveryTableItReads) {
    // The notifications are sent through the application object, so it is made first and outlives
    // the list.
    CPelmarApp app;
    TableListener list;
    {
        // The executer is gone before anything is sent, which shows that the request lasts without
        // it.
        CxExecuter e(clients);
        e.ASel(typeTitle);
        e.ASel(visitWorker);
        e.UsedTables_RequestForNotify(u"SQL", &list);
    }
    // The names are sent in upper case while the tables were made in lower case. OTHER is not read
    // by the query and must not be heard.
    for (const char16_t* table : {u"CLIENTDATA", u"CLITYPES", u"VISITS", u"WORKERS", u"OTHER"})
        app.SendForNotify(u"SQL", table);
    // A table that is read, but under another kind, is not heard either.
    app.SendForNotify(u"Other", u"CLIENTDATA");
    EXPECT_EQ(list.heard,
              (std::vector<std::string>{"SQL:CLIENTDATA", "SQL:CLITYPES", "SQL:VISITS", "SQL:WORKERS"}));
    // The CRT locale belongs to the whole process, so it is reset before other tests run.
    platform::ResetCrtLocale();
}

TEST_F(CxExecuterText, AFieldOfAJoinedTableTakesTheJoinsAlias) {
    CxExecuter e(clients);
    e.ExtJoin(workers, u"W", u"{W}.ROWID={TABLE}.nWorker", 0);
    e.ExtJoin(workers, u"{W}", u"{W}.ROWID={TABLE}.nWorker", 0); // the same join is kept once
    // The field is registered on workers, not on clients. As workers is already joined, its
    // {TABLE} becomes workers_0 and no second join is added.
    e.ASel(workerName);
    EXPECT_EQ(Utf8(e.GetSelectSQL()), "SELECT workers_0.cName AS i21406_0 FROM clientdata"
                                      " JOIN workers AS workers_0 ON workers_0.ROWID=clientdata.nWorker");
}

TEST_F(CxExecuterText, JoinAliasesKeepOnlyNameCharactersAndCountInHex) {
    TestTable* odd = Table(u"my-table");
    CxExecuter e(clients);
    // Eleven joins give the indexes 0 to 10, just enough to reach the first hexadecimal letter:
    // the last alias is mytable_A.
    for (int i = 0; i < 11; ++i) {
        CString alias, on;
        alias.Format(u"J%d", i);
        // Each pass has its own alias and condition, as equal joins would be merged and the count
        // would stop.
        on.Format(u"{J%d}.ROWID={TABLE}.n%d", i, i);
        e.ExtJoin(odd, alias, on, 1);
    }
    e.ASel(u"{J10}.ROWID", u"x");
    const std::string sql = Utf8(e.GetSelectSQL());
    // The table name keeps its dash after JOIN, while the alias made from it drops the dash.
    EXPECT_NE(sql.find("LEFT JOIN my-table AS mytable_0 ON mytable_0.ROWID=clientdata.n0"), std::string::npos)
        << sql;
    EXPECT_NE(sql.find(" AS mytable_1 ON"), std::string::npos) << sql;
    // Position 0 means that the statement begins with this text, so {J10} was resolved to the last
    // join and not to {J1}.
    EXPECT_EQ(sql.find("SELECT mytable_A.ROWID AS x"), 0u) << sql;
}

TEST_F(CxExecuterText, FixedConditionsJoinEveryStatement) {
    TestTable* live = Table(u"live", u"", u"", u"{TABLE}.bDeleted=0");
    CxField* id = live->RegisterField(1, u"ROWID", u"", ftROWID);
    CxExecuter e(live);
    e.ASel(id);
    EXPECT_EQ(Utf8(e.GetSelectSQL()), "SELECT live.ROWID AS i21406_0 FROM live WHERE (live.bDeleted=0)");
    // Every call adds the condition again.
    EXPECT_EQ(Utf8(e.GetSelectSQL()),
              "SELECT live.ROWID AS i21406_0 FROM live WHERE (live.bDeleted=0) AND (live.bDeleted=0)");
    CxExecuter d(live);
    d.AFindByID(7);
    // In a delete too, the fixed condition follows the one set by the caller.
    EXPECT_EQ(Utf8(d.GetDeleteSQL()), "DELETE  FROM live WHERE (live.ROWID=7) AND (live.bDeleted=0)");
}

TEST_F(CxExecuterText, DeletesWriteWhereAlwaysAndNoJoins) {
    CxExecuter e(clients);
    // WHERE is written even when no condition exists. The statement is then incomplete, and the
    // server refuses it instead of emptying the table.
    EXPECT_EQ(Utf8(e.GetDeleteSQL()), "DELETE  FROM clientdata WHERE ");
    CxExecuter d(clients);
    // The selected column needs a join, but a delete uses neither the select list nor the joins.
    d.ASel(typeTitle);
    d.AWhereField(name, u"x");
    d.AOrder(name);
    d.SLimit(u"1");
    EXPECT_EQ(Utf8(d.GetDeleteSQL()),
              "DELETE  FROM clientdata WHERE (clientdata.cName='x') ORDER BY clientdata.cName LIMIT 1");
}

TEST_F(CxExecuterText, ReplacingListsReturnsThePreviousText) {
    CxExecuter e(clients);
    e.ASel(name);
    e.AWhere(u"a=1");
    e.AOrder(u"b");
    EXPECT_EQ(e.HasWhere(), 1);
    // An empty text clears the conditions and the old ones are returned, so a caller can keep them
    // and put them back.
    EXPECT_EQ(Utf8(e.SetWhere(u"")), "(a=1)");
    EXPECT_EQ(e.HasWhere(), 0);
    // The returned text still contains {TABLE}, because placeholders are resolved in the finished
    // statement and not in the stored lists.
    EXPECT_EQ(Utf8(e.SetSelect(u"1 AS one")), "{TABLE}.cName AS i21406_0");
    EXPECT_EQ(Utf8(e.SetOrder(nullptr)), "b");
    EXPECT_EQ(Utf8(e.GetSelectSQL()), "SELECT 1 AS one FROM clientdata");
}

TEST_F(CxExecuterText, FindRecordsWhereIsUnexecuted) {
    SQLDouble sql;
    // The caller owns the returned executer and has to delete it. Passing a connection sends
    // nothing yet.
    CxExecuter* e = clients->FindRecordsWhere(name, u"a'b", &sql);
    EXPECT_TRUE(sql.statements.empty());
    EXPECT_EQ(Utf8(e->GetSelectSQL()), "SELECT * FROM clientdata WHERE (clientdata.cName='a\\'b')");
    delete e;
    e = type->FindRecordsWhere(3L);
    EXPECT_EQ(Utf8(e->GetSelectSQL()), "SELECT * FROM clientdata WHERE (clientdata.nType=3)");
    delete e;
}

TEST_F(CxExecuterText, PreStatementsRunFirstAndAFailureStopsTheSelect) {
    SQLDouble sql;
    // The double refuses this one statement, so the second of the two statements run before the
    // select fails.
    sql.failing.insert("SET @b=2");
    CxExecuter e(clients);
    e.ASel(name);
    e.AddSQLString(u"SET @a=1");
    e.AddSQLString(u"SET @b=2");
    EXPECT_EQ(e.ExecSelect(&sql), 0);
    // The refused statement is recorded as well, and the select never follows it.
    EXPECT_EQ(sql.statements, (std::vector<std::string>{"SET @a=1", "SET @b=2"}));
    EXPECT_EQ(e.FetchRow(), 0);
    CxExecuter none(clients);
    EXPECT_EQ(none.ExecSelect(nullptr), 0); // no application connection installed
}

// The statements run on the test server.
class CxExecuterServer : public TestDatabase, public Schema {
protected:
    void SetUp() override {
        TestDatabase::SetUp();
        // Without an open connection no tables are created and sql stays null.
        if (!IsOpen())
            return;
        ASSERT_TRUE(Exec("CREATE TABLE clientdata (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(40),"
                         " nType INT, nKind INT, nWorker INT)"));
        ASSERT_TRUE(Exec("CREATE TABLE clitypes (ROWID INT PRIMARY KEY, cTitle VARCHAR(40), cCode VARCHAR(8),"
                         " bDeleted INT)"));
        ASSERT_TRUE(Exec("CREATE TABLE visits (ROWID INT AUTO_INCREMENT PRIMARY KEY, nClient INT, dDate DATE,"
                         " nWorker INT)"));
        ASSERT_TRUE(Exec("CREATE TABLE workers (ROWID INT PRIMARY KEY, cName VARCHAR(40))"));
        // Type 2 is marked as deleted, so the fixed condition of clitypes hides it from joins.
        ASSERT_TRUE(Exec("INSERT INTO clitypes VALUES (1,'Outreach','O',0),(2,'Old','X',1)"));
        ASSERT_TRUE(Exec("INSERT INTO workers VALUES (1,'Anna'),(2,'Boris')"));
        // Petr has the deleted type, and Olga has a kind that no enumeration element matches.
        ASSERT_TRUE(
            Exec("INSERT INTO clientdata VALUES (1,'Ivan',1,0,1),(2,'Petr',2,1,2),(3,'Olga',1,99,1)"));
        ASSERT_TRUE(
            Exec("INSERT INTO visits VALUES (1,1,'2026-01-02',2),(2,1,'2026-02-03',1),(3,3,'2026-03-04',2)"));
        // Unlike in the text tests, the double is given a real connection here, so its statements
        // reach the server.
        sql = std::make_unique<SQLDouble>(Handle());
    }
    void TearDown() override {
        // The double uses the connection's handle, so it goes before the base class ends the
        // connection.
        sql.reset();
        TestDatabase::TearDown();
    }

    // Reads from the row after the current one to the end, which uses the result up. NULL arrives
    // as empty text.
    std::vector<std::string> Column(CxResult& r, LONG index) {
        std::vector<std::string> values;
        while (r.FetchRow())
            values.push_back(Utf8(r.SFieldValue(index)));
        return values;
    }

    std::unique_ptr<SQLDouble> sql;
};

TEST_F(CxExecuterServer, JoinsAndSubTablesRunOnTheServer) {
    CxExecuter e(clients);
    e.ASel(name);
    // Making the object adds the field to the select list, so it must exist before ExecSelect.
    // Afterwards it reads the current row at each conversion.
    const CiField title(&e, typeTitle);
    e.AOrder(rowid);
    ASSERT_TRUE(e.ExecSelect(sql.get()));
    std::vector<std::string> titles;
    while (e.FetchRow())
        titles.push_back(Utf8(title));
    // The deleted type is left out by the joined table's fixed condition.
    EXPECT_EQ(titles, (std::vector<std::string>{"Outreach", "", "Outreach"}));

    CxExecuter v(clients);
    v.ASel(name);
    v.ASel(visitWorker);
    // Petr has no visits, so the left join gives him a row of NULLs that this condition removes.
    // The workers 2, 1 and 2 then follow in the order of the dates.
    v.AWhere(v.RegisterField(visitDate) + u" IS NOT NULL");
    v.AOrder(visitDate);
    ASSERT_TRUE(v.ExecSelect(sql.get()));
    EXPECT_EQ(Column(v, 1), (std::vector<std::string>{"Boris", "Anna", "Boris"}));
}

TEST_F(CxExecuterServer, AnEnumerationFieldShowsTitlesOnTheServer) {
    CEnum2Tpl<sEnum2> kinds;
    kinds.AddElement(0, u"none", u"Нет");
    // The quote, the backslash and the double quotes must survive being written into the SQL
    // expression and read back.
    kinds.AddElement(1, u"q", u"It's \\ \"quoted\"");
    CxField* kind = clients->RegisterField(30, u"nKind", u"Kind", ftInteger | ftEnum, &kinds);
    CxExecuter e(clients);
    e.ASel(kind);
    e.AOrder(rowid);
    ASSERT_TRUE(e.ExecSelect(sql.get()));
    EXPECT_EQ(Column(e, 0), (std::vector<std::string>{"Нет", "It's \\ \"quoted\"", ""}));
}

TEST_F(CxExecuterServer, DeleteWithoutConditionsIsRejected) {
    CxExecuter all(clients);
    // The statement ends in a bare WHERE, so the server rejects it and all three clients remain.
    EXPECT_EQ(all.ExecDelete(sql.get()), 0);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM clientdata")[0][0], "3");
    CxExecuter one(clients);
    one.AFindByID(2);
    EXPECT_EQ(one.ExecDelete(sql.get()), 1);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM clientdata")[0][0], "2");
}

TEST_F(CxExecuterServer, ValuesByRowIdAndResultsHandedOut) {
    EXPECT_EQ(Utf8(name->FieldValueByROWID(2, nullptr, sql.get())), "Petr");
    // The table form reads the field that has the ftSelect bit, here cName.
    EXPECT_EQ(Utf8(clients->FieldValueByROWID(3, nullptr, sql.get())), "Olga");
    EXPECT_EQ(Utf8(name->FieldValueByROWID(7, u"none", sql.get())), "none");
    // Without a default text, a missing row yields a message that names the row id.
    EXPECT_NE(Utf8(name->FieldValueByROWID(7, nullptr, sql.get())).find("ROWID=7"), std::string::npos);
    // Row 1 exists, but types has no field with the ftSelect bit, so the default is returned.
    EXPECT_EQ(Utf8(types->FieldValueByROWID(1, u"no Select field", sql.get())), "no Select field");

    // Made with new because GetResult destroys the executer. An object on the stack would be
    // destroyed twice.
    auto* e = new CxExecuter(clients);
    e->ASel(name);
    e->AWhereField(type, 1L);
    e->AOrder(rowid);
    CxResult r = e->GetResult(sql.get()); // the executer is gone
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(Column(r, 0), (std::vector<std::string>{"Ivan", "Olga"}));
}

} // namespace
