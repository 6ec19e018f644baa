// The SQL list over a generated folder table: the statements it builds (each also run on the
// server), the order of its sort table, search phrases, and loading by pages on the background
// connection in an offscreen window.

#include "dbcore/sqlforms/CxSQLListCtrl.h"

#include "dbcore/sqlaccess/CEnumSQL.h"
#include "dbcore/sqlforms/CxSQLFilter.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CxDocument.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"
#include "tests/support/FolderTable.h"
#include "tests/dbcore/sqlforms/SQLListFixture.h"
#include "tests/support/ControlLayout.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace sqllisttest;
using namespace std::chrono_literals;
// The statement with the sort table's temporary name written as SORT.
std::string Golden(CString statement, const CString& sort) {
    // Each list has its own temporary name, so it is replaced before comparing. The key is named
    // after the table, so SORT_nInternalItemID comes out right by the same replacement. The
    // statement is a copy, and the caller's text keeps the real name.
    statement.Replace(sort, u"SORT");
    return statement.ToUtf8();
}

// ---- statements

TEST_F(SQLListTest, EveryKindGivesItsStatementsAndEachRunsOnTheServer) {
    // Fifty rows are enough because the statements are compared as text and then merely have to
    // run. The page at 1400 comes back empty.
    Generate(50);
    TextFilter filter(u"{TABLE}.nAmount<400");
    struct Case {
        const char* title;
        bool folders;
        bool filter;
        bool flat;
        const char* build;
        const char* page;
        const char* next;
    };
    // The WHERE parts show the three modes. A plain list has none. A list with folders lets
    // folders past the filter and keeps to one parent. A flat one drops the parent and excludes
    // folders, so rows of all levels appear. Folders sort first through bFolder DESC, and ROWID at
    // the end settles equal names and codes.
    const Case cases[] = {
        {"plain", false, false, false,
         "CREATE TEMPORARY TABLE SORT (nInternalItemPos INT NOT NULL AUTO_INCREMENT,PRIMARY KEY "
         "(nInternalItemPos),KEY SORT_nInternalItemID (nInternalItemID)) ENGINE=Aria AS SELECT items.ROWID "
         "AS nInternalItemID FROM items ORDER BY items.cName,items.cCode,items.ROWID",
         "SELECT items.cName AS i21406_0,items.cCode AS i21406_1,items.nAmount AS i21406_2,items.dDate AS "
         "i21406_3,items_kinds_0.cTitle AS i21406_4,SORT.nInternalItemPos-1 AS nInternalItemPos,"
         "SORT.nInternalItemID AS nInternalItemID FROM items LEFT JOIN items_kinds AS items_kinds_0 ON "
         "items_kinds_0.ROWID=items.nKind JOIN SORT ON SORT.nInternalItemID=items.ROWID WHERE "
         "SORT.nInternalItemPos>1400 AND SORT.nInternalItemPos<=2100 ORDER BY SORT.nInternalItemPos",
         "SELECT SORT.nInternalItemPos-1 AS nInternalItemPos,SORT.nInternalItemID AS nInternalItemID FROM "
         "items JOIN "
         "SORT ON SORT.nInternalItemID=items.ROWID WHERE (SORT.nInternalItemPos>6) ORDER BY "
         "SORT.nInternalItemPos "
         "LIMIT 0,1"},
        {"folders and a filter", true, true, false,
         "CREATE TEMPORARY TABLE SORT (nInternalItemPos INT NOT NULL AUTO_INCREMENT,PRIMARY KEY "
         "(nInternalItemPos),KEY SORT_nInternalItemID (nInternalItemID)) ENGINE=Aria AS SELECT items.ROWID "
         "AS nInternalItemID FROM items WHERE (((items.nAmount<400)) OR (items.bFolder)) AND "
         "(IFNULL(items.nParent,0)=0) ORDER BY items.bFolder DESC,items.cName,items.cCode,items.ROWID",
         "SELECT items.cName AS i21406_0,items.cCode AS i21406_1,items.nAmount AS i21406_2,items.dDate AS "
         "i21406_3,items_kinds_0.cTitle AS i21406_4,items.bFolder AS i21406_5,items.nParent AS i21406_6,"
         "SORT.nInternalItemPos-1 AS nInternalItemPos,SORT.nInternalItemID AS nInternalItemID,items.cName AS "
         "as7 "
         "FROM items LEFT JOIN items_kinds AS items_kinds_0 ON items_kinds_0.ROWID=items.nKind JOIN SORT ON "
         "SORT.nInternalItemID=items.ROWID WHERE SORT.nInternalItemPos>1400 AND SORT.nInternalItemPos<=2100 "
         "ORDER BY SORT.nInternalItemPos",
         "SELECT SORT.nInternalItemPos-1 AS nInternalItemPos,SORT.nInternalItemID AS nInternalItemID FROM "
         "items JOIN "
         "SORT ON SORT.nInternalItemID=items.ROWID WHERE (((items.nAmount<400)) OR (items.bFolder)) AND "
         "(IFNULL(items.nParent,0)=0) AND (SORT.nInternalItemPos>6) ORDER BY SORT.nInternalItemPos LIMIT "
         "0,1"},
        {"folders, flat", true, false, true,
         "CREATE TEMPORARY TABLE SORT (nInternalItemPos INT NOT NULL AUTO_INCREMENT,PRIMARY KEY "
         "(nInternalItemPos),KEY SORT_nInternalItemID (nInternalItemID)) ENGINE=Aria AS SELECT items.ROWID "
         "AS nInternalItemID FROM items WHERE (items.bFolder=0) ORDER BY items.bFolder DESC,items.cName,"
         "items.cCode,items.ROWID",
         "SELECT items.cName AS i21406_0,items.cCode AS i21406_1,items.nAmount AS i21406_2,items.dDate AS "
         "i21406_3,items_kinds_0.cTitle AS i21406_4,items.bFolder AS i21406_5,items.nParent AS i21406_6,"
         "SORT.nInternalItemPos-1 AS nInternalItemPos,SORT.nInternalItemID AS nInternalItemID FROM items "
         "LEFT "
         "JOIN "
         "items_kinds AS items_kinds_0 ON items_kinds_0.ROWID=items.nKind JOIN SORT ON "
         "SORT.nInternalItemID=items.ROWID WHERE SORT.nInternalItemPos>1400 AND SORT.nInternalItemPos<=2100 "
         "ORDER BY SORT.nInternalItemPos",
         "SELECT SORT.nInternalItemPos-1 AS nInternalItemPos,SORT.nInternalItemID AS nInternalItemID FROM "
         "items JOIN "
         "SORT ON SORT.nInternalItemID=items.ROWID WHERE (items.bFolder=0) AND (SORT.nInternalItemPos>6) "
         "ORDER BY "
         "SORT.nInternalItemPos LIMIT 0,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TestList& l = MakeList(c.folders, false);
        if (c.filter)
            l.AddFilter(&filter, 0);
        // The call switches the mode over and does not set it, so it is made once, on a list just
        // created.
        if (c.flat)
            l.SwapGroupingMode();
        CStringArray build;
        l.GetSQL(CxSQLListCtrl::sqlBuildSort, 0, build);
        const CString sort = l.GetSortTableName();
        ASSERT_EQ(build.GetSize(), 1);
        EXPECT_EQ(Golden(build[0], sort), c.build);
        // Run before the other statements, which read this table. A temporary table is visible
        // only to its own connection, so they must all go through the same one.
        for (INT_PTR i = 0; i < build.GetSize(); ++i)
            Run(build[i]);

        CStringArray count, page, drop, next, nextCond, value, none;
        l.GetSQL(CxSQLListCtrl::sqlCount, 0, count);
        // The table numbers its rows from 1 and the list counts from 0, so the page starting at
        // 1400 asks for stored positions above 1400 up to 2100.
        l.GetSQL(CxSQLListCtrl::sqlPage, 1400, page);
        // The row after list position 5 is looked for: position 5 is stored as 6, hence the
        // comparison with 6 in the expected text.
        l.GetSQL(CxSQLListCtrl::sqlNextAfter, 5, next);
        // This array carries the searched text in and the statement out, and afterwards it must
        // hold the statement alone.
        value.Add(u"Строка 000030");
        l.GetSQL(CxSQLListCtrl::sqlFindValue, 0, value);
        CxExecuter condition(items);
        condition.AWhere(u"{TABLE}.cName LIKE 'Строка%'");
        l.GetSQL(CxSQLListCtrl::sqlNextAfterCond, 5, nextCond, &condition);
        // These two numbers produce no statement, and the array must stay empty after both.
        l.GetSQL(2, 0, none);
        l.GetSQL(5, 0, none);
        EXPECT_EQ(none.GetSize(), 0);
        ASSERT_EQ(count.GetSize(), 1);
        ASSERT_EQ(page.GetSize(), 1);
        ASSERT_EQ(next.GetSize(), 1);
        ASSERT_EQ(value.GetSize(), 1);
        ASSERT_EQ(nextCond.GetSize(), 1);
        EXPECT_EQ(Golden(count[0], sort), "SELECT COUNT(*) AS nCount FROM SORT");
        EXPECT_EQ(Golden(page[0], sort), c.page);
        EXPECT_EQ(Golden(next[0], sort), c.next);
        EXPECT_NE(Golden(nextCond[0], sort).find("(items.cName LIKE 'Строка%')"), std::string::npos);
        // A search backwards from position 0 can match only at the start, so this checks the
        // beginning of the statement.
        EXPECT_EQ(Golden(value[0], sort).rfind("SELECT items.ROWID FROM items", 0), 0u) << value[0].ToUtf8();
        EXPECT_NE(
            Golden(value[0], sort).find("(items.cName>='Строка 000030') ORDER BY items.cName LIMIT 0,1"),
            std::string::npos)
            << value[0].ToUtf8();
        // Comparing text would not notice a statement the server rejects, so each is run as well.
        // The rows are of no interest.
        for (const CString& statement : {count[0], page[0], next[0], value[0], nextCond[0]})
            Run(statement);
        // Comes last, since the statements above need the table.
        l.GetSQL(CxSQLListCtrl::sqlDropSort, 0, drop);
        ASSERT_EQ(drop.GetSize(), 1);
        EXPECT_EQ(Golden(drop[0], sort), "DROP TABLE IF EXISTS SORT");
        Run(drop[0]);
    }
}

TEST_F(SQLListTest, ThePageAt1400CoversPositions1400To2099) {
    // With the 40 folders this makes 3040 rows, more than the 2100 needed for the page at 1400 to
    // be full.
    Generate(3000);
    TestList& l = MakeList(false, false);
    CStringArray build;
    l.GetSQL(CxSQLListCtrl::sqlBuildSort, 0, build);
    for (INT_PTR i = 0; i < build.GetSize(); ++i)
        Run(build[i]);
    CStringArray page;
    l.GetSQL(CxSQLListCtrl::sqlPage, 1400, page);
    const auto rows = Run(page[0]);
    // A page is 700 rows: stored positions 1401 to 2100, which the statement gives back less one.
    ASSERT_EQ(rows.size(), 700u);
    const size_t pos = 5; // after the five shown columns
    EXPECT_EQ(rows.front()[pos].value_or(""), "1400");
    EXPECT_EQ(rows.back()[pos].value_or(""), "2099");
}

// A list whose worker has no connection gets a failed build and a failed count: it shows no rows,
// and each later count asks again, while the failed answer itself asks nothing, so the queue does
// not keep posting itself.
TEST_F(SQLListTest, AFailedCountIsAskedAgainByEachLaterCountOnly) {
    Generate(10);
    // The list is created between the two calls, so it starts without a connection while the
    // fixture gets its own back right afterwards.
    SetBackgroundSQL(nullptr);
    TestList& l = MakeList(false);
    SetBackgroundSQL(background.get());
    // The result is left unchecked on purpose: the build is expected to fail, and this just gives
    // the failure time to arrive.
    Settle([&] { return l.IsSortTableReady(); });
    for (int i = 0; i < 20; ++i) {
        platform::test::AdvanceClock(60);
        // RunUntilIdle returns how many messages it handled. A count that posted its own repeat
        // would never let the queue run dry and would reach the limit.
        EXPECT_LT(platform::test::RunUntilIdle(), 1000) << "the count's reload keeps posting itself";
        // The clock above is the simulated one. The worker runs in real time and needs a real
        // pause to answer.
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(Settle([&] { return l.failedCounts.load() > 0; }));
    std::this_thread::sleep_for(50ms);
    platform::test::RunUntilIdle();
    // Taken after a quiet spell, so that a failure still on its way is not charged to the three
    // counts below.
    const int before = l.failedCounts.load();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(l.IMGetItemCount(), 0);
    // Three calls must bring exactly three more failures. The wait ends as soon as the third is
    // in, so the check is repeated after a pause to catch a fourth.
    EXPECT_TRUE(Settle([&] { return l.failedCounts.load() == before + 3; }))
        << l.failedCounts.load() - before;
    std::this_thread::sleep_for(50ms);
    platform::test::RunUntilIdle();
    EXPECT_EQ(l.failedCounts.load(), before + 3);
}

TEST_F(SQLListTest, SortPositionsFollowTheSelectWithAJoinAndTwoColumnsOneDescending) {
    Generate(20000);
    TestList& l = MakeList(false);
    ASSERT_TRUE(Loaded());
    // Kind (joined, descending) first, then code; the tie-break on ROWID makes the order total.
    for (int i = 0; i < l.GetVisibleCount(); ++i)
        l.GetVisibleColumn(i)->nSortPriority = 10 + i;
    // Columns 4 and 1 get the priorities 0 and 1, ahead of the rest, which were moved to 10 and
    // above. Their order on the screen does not change.
    l.GetVisibleColumn(4)->nSortPriority = 0;
    l.GetVisibleColumn(4)->bDescending = 1;
    l.GetVisibleColumn(1)->nSortPriority = 1;
    // The priorities were written straight into the columns, so the arrays are rebuilt before the
    // list is told of the new order.
    l.RebuildArrays();
    const CString before = l.GetSortTableName();
    l.OnSortChanged();
    // The old table is ready too, so the wait also asks for a new name. Without that it would end
    // at once and the old order would be compared.
    ASSERT_TRUE(Settle([&] { return l.GetSortTableName() != before && l.IsSortTableReady(); }));
    // The table numbers its rows from 1 in the select's order: the positions ROW_NUMBER() gave
    // (from 0) before, row for row.
    const auto expected =
        Run(u"SELECT ROW_NUMBER() OVER (ORDER BY k.cTitle DESC, items.cCode, items.ROWID)-1, items.ROWID "
            u"FROM items LEFT JOIN items_kinds AS k ON k.ROWID=items.nKind ORDER BY 1");
    // Read through the list's background connection, because another connection does not see its
    // temporary tables.
    CxResult sorted = l.SQLBgExecNow(u"SELECT nInternalItemPos-1, nInternalItemID FROM " +
                                     l.GetSortTableName() + u" ORDER BY nInternalItemPos");
    ASSERT_TRUE(sorted.isValid());
    const auto actual = RowsOf(sorted);
    ASSERT_EQ(actual.size(), expected.size());
    ASSERT_EQ(actual.size(), 20040u);
    // Differences are counted and reported once, since a wrong order could otherwise print a
    // failure for each of the 20040 rows.
    size_t mismatches = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        // The first test catches a gap or a repeat in the numbering, the second a row in the wrong
        // place.
        if (actual[i][0].value_or("") != std::to_string(i) || actual[i] != expected[i])
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
    // The list's own lookups count from 0 both ways.
    const long nID = std::stol(expected[777][1].value_or("0"));
    EXPECT_EQ(l.IMGetItemID(777), nID);
    EXPECT_EQ(l.IMGetItemPos(nID), 777);
}

// ---- search phrases

TEST_F(SQLListTest, SearchPhrasesMatchTheirCharactersLiterally) {
    Generate(0);
    // Names with special characters have a twin that a careless pattern would match too: a_b and
    // axb, 100% and 1000, it's and itxs. The backslash is doubled for C++ and again for SQL, so
    // the stored name has a single one.
    Run(u"INSERT INTO items (ROWID, cName, dDate) VALUES (101, 'it''s', '2021-03-05'), (102, 'say \"hi\"', "
        u"NULL),"
        u" (103, 'back\\\\slash', NULL), (104, '100%', NULL), (105, 'a_b', NULL), (106, 'axb', NULL),"
        u" (107, 'itxs', NULL), (108, 'backslash', NULL), (109, '1000', NULL), (110, 'alpha beta', NULL)");
    TestList& l = MakeList(false, false);
    struct Case {
        const char16_t* phrase;
        int flags;
        const char* names;
    };
    // The phrase 0% read as a pattern would find 1000 as well as 100%. With flag 1 the blank in al
    // ta may span other characters and finds alpha beta; with 0 it must match as it stands. The
    // last phrase occurs in no name and finds its row through the date.
    const Case cases[] = {
        {u"it's", 0, "it's"},        {u"\"hi\"", 0, "say \"hi\""},
        {u"k\\s", 0, "back\\slash"}, {u"0%", 0, "100%"},
        {u"a_b", 0, "a_b"},          {u"!", 0, ""},
        {u"al ta", 1, "alpha beta"}, {u"al ta", 0, ""},
        {u"05.03.2021", 0, "it's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.phrase).ToUtf8());
        CxExecuter ex(items);
        ex.ASel(name);
        // Column -1 means a search over the shown columns together, while the call after the loop
        // names a single one.
        const CString condition = BuildSearchCondition(&l, &ex, c.phrase, -1, c.flags);
        // The terms are joined by OR, so the whole needs brackets before other conditions can be
        // added with AND.
        EXPECT_EQ(condition.Left(1), u"(");
        ex.AWhere(condition);
        ex.AOrder(name);
        std::string names;
        // All matching names are joined with blanks, so one row too many fails the comparison just
        // as a missing one does.
        for (const auto& row : Run(ex.GetSelectSQL())) {
            names += names.empty() ? "" : " ";
            names += row[0].value_or("NULL");
        }
        EXPECT_EQ(names, c.names);
    }
    // One column: the bare terms; a date column matches by date and by its text.
    CxExecuter ex(items);
    EXPECT_EQ(BuildSearchCondition(&l, &ex, u"05.03.2021", 3, 0),
              u"({TABLE}.dDate='2021-03-05') OR ({TABLE}.dDate LIKE '%05.03.2021%' ESCAPE '!')");
}

TEST_F(SQLListTest, LikePatternsOfEveryForm) {
    struct Case {
        const char16_t* text;
        LikeForm form;
        const char16_t* pattern;
    };
    // The escape character is an exclamation mark, put before percent, underscore and itself.
    // Quote and backslash are escaped separately, for the SQL literal. In the word form each run
    // of blanks becomes one percent sign, blanks at the ends add none, and an empty text gives a
    // single percent sign that matches any text.
    const Case cases[] = {
        {u"ab", likePrefix, u"'ab%' ESCAPE '!'"},
        {u"a%b_c!", likeContains, u"'%a!%b!_c!!%' ESCAPE '!'"},
        {u"it's \\", likeContains, u"'%it\\'s \\\\%' ESCAPE '!'"},
        {u" one  tw_o ", likeWords, u"'%one%tw!_o%' ESCAPE '!'"},
        {u"", likeWords, u"'%' ESCAPE '!'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LikePattern(c.text, c.form), c.pattern) << CString(c.text).ToUtf8();
}

TEST_F(SQLListTest, SelectByFieldFindsTheFirstRowAtLeastTheValueAndInexactFindsNothing) {
    Generate(100);
    TestList& l = MakeList(false);
    ASSERT_TRUE(Loaded());
    // With the last argument 0 even a name that exists is not found, and nothing gets selected.
    EXPECT_EQ(l.SelectByField(0, u"Строка 000050", 0), 0);
    EXPECT_EQ(l.IMGetSelectedID(), -1);
    // The searched text sorts after 000049 and before 000050, so the first row not below it is
    // 000050. The 40 folders hold the first ROWIDs, which makes its id 90.
    EXPECT_EQ(l.SelectByField(0, u"Строка 000049x", 1), 1);
    EXPECT_EQ(l.IMGetSelectedID(), 40 + 50);
    // This letter sorts behind all the names, so there is no row to find and the earlier selection
    // has to stay.
    EXPECT_EQ(l.SelectByField(0, u"Я", 1), 0);
    EXPECT_EQ(l.IMGetSelectedID(), 40 + 50);
}

// ---- parts and application queries

TEST_F(SQLListTest, ThePartsAnswerTheirIds) {
    TestList& l = MakeList(false, false);
    CxSQLListCtrl* self = &l;
    // The list has several bases, and each id must give the address of its own part, which can
    // differ from the list's address. An id the list does not serve gives null.
    const struct {
        UINT id;
        void* part;
    } cases[] = {
        {CxSQLListCtrl::classID, self},
        {idAppQuery, static_cast<CxAppQuery*>(self)},
        {idSelWindow, static_cast<CxSelWindow*>(self)},
        {idCoWnd, static_cast<CCoWnd*>(self)},
        {idBaseClass, static_cast<CBaseClass*>(self)},
        {idSelRequester, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(l.GetBaseClass(c.id), c.part) << c.id;
    EXPECT_EQ(l.IsAppQueryRegistered(), 1);
}

// An answer addressed to the list's request id reaches it as a direct query: it selects the row and
// keeps the key under which the user's choice is answered.
TEST_F(SQLListTest, ADirectQuerySelectsTheRowAndKeepsTheAnswerKey) {
    Generate(2000);
    TestList& l = MakeList(false);
    ASSERT_TRUE(Loaded());
    // Builds the verb, the list's own request id, the answer key and the row id, parted by colons.
    // With a request id of 7 the first query reads reqAnswer:7:k1:1500.
    const auto query = [&](const char* rest) {
        return u"reqAnswer:" + CString(std::to_string(l.GetAppQueryHandle()).c_str()) + u":" +
               CString::FromUtf8(rest);
    };
    app.AddAppQuery(query("k1:1500"), 0);
    // The query is queued and not carried out in the call, so the selection has to be waited for.
    ASSERT_TRUE(Settle([&] { return l.IMGetSelectedID() == 1500; }));
    EXPECT_EQ(l.GetAnswerKey(), u"k1");
    EXPECT_EQ(l.IMGetSelectedItem(), l.IMGetItemPos(1500));

    // -1 keeps the selection; the key is replaced.
    app.AddAppQuery(query("k#12:-1"), 0);
    ASSERT_TRUE(Settle([&] { return l.GetAnswerKey() == u"k:2"; }));
    EXPECT_EQ(l.IMGetSelectedID(), 1500);
    l.ClearSelectMode();
    EXPECT_TRUE(l.GetAnswerKey().IsEmpty());

    // Queries of other verbs are not the list's.
    LPCWSTR args = u"k3:100";
    // The arguments have the form of a key and a row, so a list that ignored the verb would take
    // k3 and select row 100. Both must stay as they were.
    EXPECT_EQ(l.ProcessAppQuery(tokenOpendoc, u"opendoc", args, nullptr), CxAppQuery::aqrNotHandled);
    EXPECT_TRUE(l.GetAnswerKey().IsEmpty());
    EXPECT_EQ(l.IMGetSelectedID(), 1500);
}

// ---- loading

TEST_F(SQLListTest, RowsComeFromThePagesThatHoldThem) {
    // With 700 rows to a page the 20040 rows fill the pages 0 to 28, the last one in part.
    Generate(20000);
    TestList& l = MakeList(false);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(l.IMGetItemCount(), 20040);
    // Folders sort first ("Папка" before "Строка"): position p >= 40 is row p - 39.
    // Each step into the next page fetches the one after it; a jump fetches only its own page.
    // The first page is read first, so the step starts there whatever row the window read last (a
    // folder row leaves no page current).
    EXPECT_EQ(Text(40, 0), "Строка 000001");
    // Position 1399 is the last row of page 1, so this is a step from page 0 to page 1: page 2 is
    // asked for ahead and page 3 is not.
    EXPECT_EQ(Text(1399, 0), "Строка 001360");
    EXPECT_TRUE(PageStored(1));
    EXPECT_TRUE(PageAsked(2));
    EXPECT_FALSE(PageAsked(3));
    EXPECT_EQ(Text(1400, 0), "Строка 001361");
    EXPECT_TRUE(PageStored(2));
    EXPECT_TRUE(PageAsked(3));
    // 17520 divided by 700 lies in page 25, far from page 2, so neither neighbour is fetched.
    EXPECT_EQ(Text(17520, 0), "Строка 017481");
    EXPECT_TRUE(PageStored(25));
    EXPECT_FALSE(PageAsked(24));
    EXPECT_FALSE(PageAsked(26));
    // Paging up fetches the page above; nothing is asked past the last page (28).
    EXPECT_EQ(Text(17499, 0), "Строка 017460");
    EXPECT_TRUE(PageAsked(23));
    // The last row of page 27. It is reached by a jump from page 24, so page 28 is not asked for
    // until the next row steps into it.
    EXPECT_EQ(Text(19599, 0), "Строка 019560");
    EXPECT_FALSE(PageAsked(28));
    EXPECT_EQ(Text(19600, 0), "Строка 019561");
    EXPECT_FALSE(PageAsked(29));
    EXPECT_EQ(l.IMGetItemID(17520), 40 + 17481);
    EXPECT_EQ(l.IMGetItemPos(40 + 17481), 17520);
    // Not held in any page: found in the sort table.
    EXPECT_EQ(l.IMGetItemPos(40 + 9001), 9040);
    EXPECT_EQ(l.IMGetItemID(9041), 40 + 9002);
    // One past the last row: the positions end at 20039, and the answer is -1 as for an unknown id
    // below.
    EXPECT_EQ(l.IMGetItemID(20040), -1);
    EXPECT_EQ(l.IMGetItemPos(999999), -1);
    // Dates in the user's format, numbers right and dates centred.
    const std::string iso =
        Run(u"SELECT dDate FROM items WHERE ROWID=" + CString(std::to_string(40 + 17481).c_str()))[0][0]
            .value_or("");
    EXPECT_EQ(Text(17520, 3), ReformatDate(CString::FromUtf8(iso), u"-").ToUtf8());
    EXPECT_EQ(l.IMGetItemDrawStyle(0, 2), 32806u);
    EXPECT_EQ(l.IMGetItemDrawStyle(0, 3), 32805u);
    EXPECT_EQ(l.IMGetItemDrawStyle(0, 0), 32804u);
}

TEST_F(SQLListTest, TheParentHearsOfTheCountAndTheStatusBarTellsWhatIsHeld) {
    Generate(3000);
    TestList& l = MakeList(false);
    // Keeps the worker busy for a moment, so the build has to queue behind it and the building
    // state lasts long enough to be seen.
    l.SQLBgExec(u"DO SLEEP(0.3)", 5000);
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(Settle([&] { return l.IsBuilding() != 0; }));
    EXPECT_EQ(l.GetStatusBarText(), u"Создание таблицы сортировки...");
    EXPECT_EQ(Text(0, 0), "");
    ASSERT_TRUE(Loaded());
    Settle([&] { return !host.codes.empty(); });
    // The parent must hear of the count once, and not again for the pages that follow.
    EXPECT_EQ(std::count(host.codes.begin(), host.codes.end(), lnCountReady), 1);
    // The window drew page 0, which fetched page 1 ahead; row 2000 brings page 2.
    Settle([&] { return PageStored(0); });
    // Row 2000 lies in page 2, so three pages of 700 are held, which makes the 2100 in the status
    // text.
    EXPECT_EQ(Text(2000, 0), "Строка 001961");
    EXPECT_EQ(l.GetStatusBarText(), u"2100 из 3040 зап. загружено в память");
}

TEST_F(SQLListTest, PathRowsStandAboveTheFolderContent) {
    Generate(2000);
    TestList& l = MakeList(true);
    ASSERT_TRUE(Loaded());
    EXPECT_TRUE(l.GetPathRows().empty());
    l.SetFolderID(17); // 1 > 5 > 17
    // The old top level was loaded too, so the wait needs the three path rows as well as a table
    // and a count.
    ASSERT_TRUE(Settle(
        [&] { return l.GetPathRows().size() == 3 && l.IsSortTableReady() && l.IMGetItemCount() > 0; }));
    // Ordered like the list, so the rows can be compared by place: the first belongs at position 3
    // and the second at 4, below the three path rows.
    const auto content = Run(u"SELECT ROWID FROM items WHERE nParent=17 ORDER BY cName, ROWID");
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(l.IMGetItemCount(), static_cast<int>(content.size()) + 3);
    EXPECT_EQ(Text(0, 0), "Папка 1");
    EXPECT_EQ(Text(1, 0), "Папка 5");
    EXPECT_EQ(Text(2, 0), "Папка 17");
    // A path row shows its name, while the next column stays empty.
    EXPECT_EQ(Text(2, 1), "");
    EXPECT_EQ(l.IMGetItemID(1), 5);
    EXPECT_EQ(l.IMGetItemID(3), std::stol(content[0][0].value_or("0")));
    EXPECT_EQ(l.IMGetItemPos(std::stol(content[1][0].value_or("0"))), 4);
    EXPECT_EQ(l.IMGetItemPos(5), 1);
    EXPECT_TRUE(l.IsFolderItem(0));
    EXPECT_FALSE(l.IsFolderItem(3));
    EXPECT_NE(l.IMGetItemImage(0, l.Leftmost()), -1);
    EXPECT_EQ(l.IMGetItemImage(3, l.Leftmost()), -1);
    // At the top level folders come first and show their folder picture.
    l.SetFolderID(0);
    ASSERT_TRUE(
        Settle([&] { return l.GetPathRows().empty() && l.IsSortTableReady() && l.IMGetItemCount() > 0; }));
    EXPECT_EQ(Text(0, 0), "Папка 1");
    EXPECT_TRUE(l.IsFolderItem(0));
    EXPECT_NE(l.IMGetItemImage(0, l.Leftmost()), -1);
    // Position 4 is already an ordinary row, so the folders at the top end before it.
    EXPECT_EQ(l.IMGetItemImage(4, l.Leftmost()), -1);
    // The folder picture belongs to the leftmost column alone, even in a folder's row.
    EXPECT_EQ(l.IMGetItemImage(0, l.Leftmost() + 1), -1);
}

TEST_F(SQLListTest, ABrokenFolderPathSaysSoAndReturnsToTheTop) {
    Generate(200);
    TestList& l = MakeList(true);
    ASSERT_TRUE(Loaded());
    struct Case {
        const char16_t* change;
        long folder;
        const char* message;
    };
    // The changes add up. The first makes a ring, 17 below 5, 5 below 1 and 1 below 17. The second
    // takes 5 away, so the way up from 17 breaks before it can close. The third changes nothing
    // and asks for a folder that was never there.
    const Case cases[] = {
        {u"UPDATE items SET nParent=17 WHERE ROWID=1", 17,
         "Нарушена структура базы данных. Циклические папки."},
        {u"DELETE FROM items WHERE ROWID=5", 17, "Папка была удалена"},
        {u"SELECT 1", 12345, "Папка была удалена"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Run(c.change);
        app.ClearErrors();
        l.SetFolderID(c.folder);
        // Waiting for folder 0 is enough to see the return, since SetFolderID has just set another
        // one.
        ASSERT_TRUE(
            Settle([&] { return l.GetFolderID() == 0 && l.IsSortTableReady() && l.IMGetItemCount() > 0; }));
        EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors();
        EXPECT_TRUE(l.GetPathRows().empty());
    }
}

// The selected row stays where its folder was: selecting it again would follow it back into the
// lost folder, so the list returns to the top once, without it, and stays there.
TEST_F(SQLListTest, ARowSelectedInAVanishedFolderReturnsToTheTopOnce) {
    Generate(200);
    TestList& l = MakeList(true);
    ASSERT_TRUE(Loaded());
    // An ordinary row that lies directly in folder 17, so selecting it has to take the list from
    // the top into that folder.
    const long row = std::stol(Value(u"SELECT MIN(ROWID) FROM items WHERE nParent=17 AND bFolder=0"));
    ASSERT_TRUE(l.SelectItemByID(row));
    ASSERT_TRUE(Settle([&] { return l.GetFolderID() == 17 && Ready(l) && l.IMGetItemPos(row) >= 0; }));
    // Only the folder goes. The row keeps 17 as its parent, so looking up its place would lead
    // back there.
    Run(u"DELETE FROM items WHERE ROWID=17");
    app.ClearErrors();
    l.UpdateFilter();
    ASSERT_TRUE(Settle([&] { return app.HasErrors() != FALSE; }));
    EXPECT_NE(Errors().find("Папка была удалена"), std::string::npos);
    // Taken once the message is out: a selection after this point would mean that the list tried
    // to follow the row again.
    const size_t selections = l.selections.size();
    // Timers run on the simulated clock and the worker on the real one, so both are moved on to
    // give a second attempt every chance to show itself.
    for (int i = 0; i < 20; ++i) {
        platform::test::AdvanceClock(60);
        platform::test::RunUntilIdle();
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_EQ(l.selections.size(), selections) << "the list went back into the lost folder";
    // The message read above is gone and no second one came, so the lost folder was reported once.
    EXPECT_EQ(Errors(), "");
    ASSERT_TRUE(Settle([&] { return l.GetFolderID() == 0 && Ready(l); }));
    EXPECT_EQ(l.IMGetSelectedID(), -1);
}

TEST_F(SQLListTest, AChangeFromAnotherConnectionReloadsAndKeepsTheSelection) {
    Generate(3000);
    TestList& l = MakeList(false);
    ASSERT_TRUE(Loaded());
    ASSERT_TRUE(l.SelectItemByPos(1000));
    const long selected = l.IMGetSelectedID();
    auto other = Connect();
    // This name sorts before the folders and takes position 0. The selected row keeps its id and
    // moves from 1000 to 1001.
    Run(*other, u"INSERT INTO items (ROWID, cName) VALUES (9001, 'Апрель')");
    app.SendForNotify(u"SQL", u"items");
    ASSERT_TRUE(Settle([&] { return l.IsSortTableReady() && l.IMGetItemCount() == 3041; }));
    EXPECT_EQ(l.IMGetSelectedID(), selected);
    EXPECT_EQ(l.IMGetSelectedItem(), 1001);
    EXPECT_EQ(Text(0, 0), "Апрель");

    // During a build the change is remembered and a second build follows.
    l.SQLBgExec(u"DO SLEEP(0.3)", 5000);
    std::this_thread::sleep_for(50ms);
    l.UpdateFilter();
    ASSERT_TRUE(Settle([&] { return l.IsBuilding() != 0; }));
    // Noted during the build, so the wait below cannot end with this table: it asks for another
    // name, which the second build alone can bring.
    const CString building = l.GetSortTableName();
    Run(*other, u"DELETE FROM items WHERE ROWID=9001");
    app.SendForNotify(u"SQL", u"items");
    ASSERT_TRUE(Settle(
        [&] { return l.GetSortTableName() != building && l.IsSortTableReady() && l.IMGetItemCount() > 0; }));
    EXPECT_EQ(l.IMGetItemCount(), 3040);
    EXPECT_EQ(l.IMGetSelectedID(), selected);
    EXPECT_EQ(l.IMGetSelectedItem(), 1000);
}

TEST_F(SQLListTest, OfTwoFindNextResultsOnlyTheLaterMovesTheSelection) {
    Generate(500);
    TestList& l = MakeList(false);
    ASSERT_TRUE(Loaded());
    l.selections.clear();
    const int generation = l.Generation();
    for (const char16_t* condition : {u"{TABLE}.cName='Строка 000100'", u"{TABLE}.cName='Строка 000200'"}) {
        // The condition lives for one pass of the loop, so it is already destroyed when the
        // worker's answer arrives.
        CxExecuter ex(items);
        ex.AWhere(condition);
        l.FindNextInBackground(0, &ex);
    }
    // Both results are in before the window handles either.
    const auto until = std::chrono::steady_clock::now() + 10s;
    // Sleeps without running messages, unlike Settle. Otherwise the window could handle the first
    // result before the second is in, and the case under test would not arise.
    while (l.Generation() < generation + 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(l.Generation(), generation + 2);
    Settle([&] { return l.IMGetSelectedID() != -1; });
    platform::test::RunUntilIdle();
    // Two results were delivered, but one selection is made, for row 200 with the id 240. The
    // result of the earlier search is dropped.
    ASSERT_EQ(l.selections.size(), 1u);
    EXPECT_EQ(l.selections[0], 40 + 200);
}

TEST_F(SQLListTest, ARowOfAFailedPageGivesAnEmptyTextAtOnce) {
    Generate(2000);
    TestList& l = MakeList(false);
    ASSERT_TRUE(Loaded());
    // The sort table goes away under the list: every later page statement fails.
    ASSERT_TRUE(l.SQLBgExecNow(u"DROP TABLE " + l.GetSortTableName()).isValid());
    // Position 1500 lies in page 2, which is not loaded yet, so its statement runs against the
    // dropped table and fails.
    EXPECT_EQ(Text(1500, 0), "");
    // A failed page counts as stored, so the next row in it has its empty text without waiting for
    // another answer.
    EXPECT_TRUE(PageStored(2));
    EXPECT_EQ(Text(1501, 0), "");
}

// Every list shares the background connection, whose temporary tables live until it closes.
TEST_F(SQLListTest, TheSortTableOfAListThatWentIsDroppedByTheNextBuild) {
    Generate(500);
    MakeList(false);
    ASSERT_TRUE(Loaded());
    // The name is taken now because the next MakeList replaces the list it is read from.
    const CString gone = list->GetSortTableName();
    ASSERT_TRUE(SortTableExists(gone));
    TestList& l = MakeList(false);
    ASSERT_TRUE(Loaded());
    EXPECT_FALSE(SortTableExists(gone));
    EXPECT_TRUE(SortTableExists(l.GetSortTableName()));
}

TEST_F(SQLListTest, AFilterChangeDuringABuildLeavesNoOldSortTable) {
    Generate(500);
    // The filter is local while the fixture keeps the list beyond the test, so it is removed from
    // the list at the end. The list would otherwise hold a filter that no longer exists.
    TextFilter filter(u"{TABLE}.nAmount<250");
    TestList& l = MakeList(false);
    ASSERT_TRUE(Loaded());
    const CString first = l.GetSortTableName();
    // The worker is busy, so the drop of the first table and the new build are still queued when the
    // filter changes.
    l.SQLBgExec(u"DO SLEEP(0.5)", 5000);
    std::this_thread::sleep_for(50ms);
    l.UpdateFilter();
    ASSERT_TRUE(Settle([&] { return l.IsBuilding() != 0; }));
    // The build under this name is still waiting behind the sleep when the filter changes, so its
    // table may be created after it is already out of date.
    const CString second = l.GetSortTableName();
    l.AddFilter(&filter, 0);
    ASSERT_TRUE(Settle(
        [&] { return l.GetSortTableName() != second && l.IsSortTableReady() && l.IMGetItemCount() > 0; }));
    // The first table was in use and the second overtaken. Both must be gone, and the third is the
    // one left.
    EXPECT_FALSE(SortTableExists(first));
    EXPECT_FALSE(SortTableExists(second));
    EXPECT_TRUE(SortTableExists(l.GetSortTableName()));
    EXPECT_EQ(std::to_string(l.IMGetItemCount()),
              Run(u"SELECT COUNT(*) FROM items WHERE nAmount<250")[0][0].value_or(""));
    l.RemoveFilter(&filter);
}

// Keeps the count's answers from the list until the test hands the first on, on the window's
// thread: as if the worker brought it while the window was busy.
class HeldCountList : public TestList {
public:
    // Atomic because the test's thread reads them while an answer may be coming in on the
    // worker's.
    std::atomic<bool> held{false}, handed{false};
    void OnSQLBgData(UINT nID, CxResult& result) override {
        // Other answers pass straight through, and so do the counts that come after the first has
        // been handed on.
        if (nID != kCount || handed)
            return TestList::OnSQLBgData(nID, result);
        if (!held) {
            // The result is stored before the flag is set, so a test that sees the flag finds a
            // complete result. Further counts that arrive before HandOn are dropped.
            count = result;
            held = true;
        }
    }
    void HandOn() {
        // Set before the answer is passed on, so that a count asked for as a consequence is no
        // longer held back.
        handed = true;
        TestList::OnSQLBgData(kCount, count);
    }
    CxResult count;
};

// The count and the first page come while the window is busy: a paint before the window took the
// count in draws no rows in columns fitted only to their headers.
TEST_F(SQLListTest, RowsThatCameBeforeTheWindowTookTheCountInAreDrawnInFittedColumns) {
    Generate(30);
    // Makes the names much wider than their header, so columns fitted to the headers alone would
    // cut them off in the picture.
    Run(u"UPDATE items SET cName=CONCAT(cName, ' с длинным названием')");
    HeldCountList& l = MakeOther<HeldCountList>(false);
    ASSERT_TRUE(Settle([&] { return l.IsSortTableReady() && l.held.load(); }));
    l.HandOn();
    CxString text;
    // Waits for the page without running messages, so the row is in memory while the window still
    // has not taken in the count. The paint below meets exactly this state.
    l.IMGetItemText(0, 0, text);
    EXPECT_EQ(text.ToUtf8(), "Папка 1 с длинным названием");
    l.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ExpectDrawnWindowSound(host.m_hWnd);
    // Now the messages run and the window takes in the count. The second drawing must be sound
    // with the rows and their columns in place.
    ASSERT_TRUE(Settle([&] { return Ready(l); }));
    EXPECT_EQ(std::to_string(l.IMGetItemCount()), Run(u"SELECT COUNT(*) FROM items")[0][0].value_or(""));
    l.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ExpectDrawnWindowSound(host.m_hWnd);
}

TEST_F(SQLListTest, ThePictureShowsPathRowsAndFolders) {
    Generate(3000);
    TestList& l = MakeList(true);
    ASSERT_TRUE(Loaded());
    // While the sort table builds: the wait message and no rows.
    l.SQLBgExec(u"DO SLEEP(0.5)", 5000);
    std::this_thread::sleep_for(50ms);
    l.SetFolderID(5);
    ASSERT_TRUE(Settle([&] { return l.IsBuilding() != 0; }));
    l.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_EQ(Text(0, 0), "");
    ExpectDrawnWindowSound(host.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        host.m_hWnd, (statictest::PictureFolder() / "SQLListBuilding.png").string().c_str()));
    ASSERT_TRUE(Settle([&] { return l.IsSortTableReady() && l.IMGetItemCount() > 0 && PageStored(0); }));
    // Left unchecked, as it just lets the wait message go away before the second picture is taken.
    Settle([&] { return l.GetWaitMessage().IsEmpty(); });
    l.SelectItemByPos(3);
    l.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ExpectDrawnWindowSound(host.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        host.m_hWnd, (statictest::PictureFolder() / "SQLListFolders.png").string().c_str()));
    EXPECT_EQ(l.GetPathRows().size(), 2u);
    // Below the two path rows for folders 1 and 5 the content begins, and folder 17 leads it
    // because folders sort before ordinary rows.
    EXPECT_EQ(Text(2, 0), "Папка 17");
}

} // namespace
