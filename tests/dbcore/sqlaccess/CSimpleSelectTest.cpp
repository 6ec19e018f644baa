/*
 * Checks the SQL text a CSimpleSelect builds, first as plain strings and then by running it on a
 * test server. The table kGolden pairs a function that fills a builder with the exact text
 * expected from Build, blanks included, so a change in spacing counts as a change in behaviour.
 * The string tests need no database. The server tests create three small tables in SetUp and judge
 * Exec by its rows, and ExecPreQuery by its return value and the session variables it leaves
 * behind.
 */
#include "dbcore/sqlaccess/CSimpleSelect.h"

#include "tests/dbcore/SQLFixture.h"

#include <functional>

namespace {

struct GoldenCase {
    const char* name;
    // Receives a fresh builder and makes the calls under test. Build is called afterwards by the
    // test, with from as its argument.
    std::function<void(CSimpleSelect&)> fill;
    LPCTSTR from;
    const char16_t* expected;
};

const GoldenCase kGolden[] = {
    {"columns and a condition",
     [](CSimpleSelect& s) {
         s.Select(u"a");
         s.Select(u"b");
         // Without a join two blanks stand before WHERE, and with one there is a single blank: the
         // text after the table name starts with a blank even when no join follows it.
         s.Where(u"x=1");
     },
     u"t", u"SELECT a,b FROM t  WHERE (x=1)"},
    {"a left join in lower case between the table and the condition",
     [](CSimpleSelect& s) {
         s.Select(u"a");
         s.Select(u"b");
         s.Where(u"x=1");
         // The kind is given in lower case and comes out as LEFT, while the table and the
         // condition keep the case they were given.
         s.Join(u"left", u"u", u"c");
     },
     u"t", u"SELECT a,b FROM t LEFT JOIN u ON c WHERE (x=1)"},
    {"an empty kind is an inner join, joins separated by one space",
     [](CSimpleSelect& s) {
         s.Select(u"a");
         s.Join(u"", u"u AS v", u"v.id=t.id");
         s.Join(u"LEFT", u"w", u"w.id=t.id");
     },
     u"t", u"SELECT a FROM t JOIN u AS v ON v.id=t.id LEFT JOIN w ON w.id=t.id"},
    {"each piece added twice occurs once",
     [](CSimpleSelect& s) {
         // The second pass repeats each call exactly, so the expected text shows that all six
         // kinds of piece drop duplicates.
         for (int i = 0; i < 2; ++i) {
             s.Select(u"a");
             s.Join(u"LEFT", u"u", u"c");
             s.Where(u"x=1");
             s.Group(u"g");
             s.Having(u"h");
             s.Order(u"o");
         }
     },
     u"t", u"SELECT a FROM t LEFT JOIN u ON c WHERE (x=1) GROUP BY g HAVING (h) ORDER BY o"},
    {"clauses in fixed order whatever order the calls came in",
     [](CSimpleSelect& s) {
         s.Order(u"o");
         s.Having(u"h");
         s.Group(u"g1");
         s.Where(u"a");
         s.Group(u"g2");
         s.Where(u"b");
         // Pieces of one kind keep their call order, so g1 stays before g2 and (a) before (b),
         // although the calls for the kinds are mixed.
         s.Select(u"c");
     },
     u"t", u"SELECT c FROM t  WHERE (a) AND (b) GROUP BY g1,g2 HAVING (h) ORDER BY o"},
    {"an empty builder", [](CSimpleSelect&) {}, u"t", u"SELECT  FROM t "},
    {"a null FROM text", [](CSimpleSelect& s) { s.Select(u"a"); }, nullptr, u"SELECT a FROM  "},
    {"an empty column adds nothing, nor an empty group or order term",
     [](CSimpleSelect& s) {
         // The empty column comes first on purpose: had it been stored, the list would begin with
         // a comma.
         s.Select(u"");
         s.Select(u"a");
         s.Group(u"");
         s.Order(u"");
         s.Order(u"a");
     },
     u"t", u"SELECT a FROM t  ORDER BY a"},
    {"joins differing in case are two joins",
     [](CSimpleSelect& s) {
         s.Select(u"a");
         s.Join(u"LEFT", u"u", u"c");
         // The duplicate test compares exact text, since u and U may be two different tables on a
         // server with case-sensitive names.
         s.Join(u"LEFT", u"U", u"c");
     },
     u"t", u"SELECT a FROM t LEFT JOIN u ON c LEFT JOIN U ON c"},
};

TEST(CSimpleSelectBuild, GoldenTexts) {
    for (const GoldenCase& c : kGolden) {
        CSimpleSelect select;
        c.fill(select);
        EXPECT_EQ(select.Build(c.from), CString(c.expected)) << c.name;
        // Build must leave the builder as it was, so a second call gives the same text.
        EXPECT_EQ(select.Build(c.from), CString(c.expected)) << c.name << " (built twice)";
    }
}

TEST(CSimpleSelectBuild, AnExtraConditionJoinsTheWhereOfThatTextOnly) {
    CSimpleSelect select;
    select.Select(u"a");
    select.Group(u"g");
    EXPECT_EQ(select.Build(u"t", u"x=1"), CString(u"SELECT a FROM t  WHERE (x=1) GROUP BY g"));
    select.Where(u"y=2");
    // The stored condition comes first and the extra one is appended with AND. The next check
    // shows that the extra one was not kept.
    EXPECT_EQ(select.Build(u"t", u"x=1"), CString(u"SELECT a FROM t  WHERE (y=2) AND (x=1) GROUP BY g"));
    EXPECT_EQ(select.Build(u"t"), CString(u"SELECT a FROM t  WHERE (y=2) GROUP BY g"));
    // Null and an empty string both mean no extra condition, so no empty pair of brackets appears.
    for (LPCTSTR none : {static_cast<LPCTSTR>(nullptr), u""})
        EXPECT_EQ(select.Build(u"t", none), select.Build(u"t"));
}

TEST(CSimpleSelectBuild, ClearMakesItNew) {
    CSimpleSelect select;
    // Entry 3 is the one that adds each piece twice, so it fills all the clauses. Moving entries
    // in kGolden changes what this test clears.
    kGolden[3].fill(select);
    select.PreQuery(u"SET @x:=0");
    select.Clear();
    EXPECT_EQ(select.Build(u"t"), CString(u"SELECT  FROM t "));
    EXPECT_EQ(CString(select.GetSelPart()), CString(u""));
    // Cleared pieces may be added again.
    select.Select(u"a");
    // The same column and join were added before Clear. They appear again only if the record of
    // pieces already seen was emptied along with the text.
    select.Join(u"LEFT", u"u", u"c");
    EXPECT_EQ(select.Build(u"t"), CString(u"SELECT a FROM t LEFT JOIN u ON c"));
    EXPECT_TRUE(select.IsGroupExists(u"g") == FALSE);
}

class SimpleSelectOnServer : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        Run(u"CREATE TABLE t (id INT, x INT, g INT)");
        Run(u"CREATE TABLE u (id INT, name VARCHAR(20))");
        Run(u"CREATE TABLE w (id INT)");
        // Columns are id, x, g: three rows have x=1 (ids 1, 2, 4), and each value of g covers two
        // rows.
        Run(u"INSERT INTO t VALUES (1,1,1),(2,1,1),(3,2,2),(4,1,2)");
        Run(u"INSERT INTO u VALUES (1,'one'),(3,'three'),(4,'four')");
        Run(u"INSERT INTO w VALUES (4)");
    }
};

TEST_F(SimpleSelectOnServer, EveryGoldenTextRuns) {
    // The golden shapes over real tables: each must be a statement the server accepts.
    const std::function<void(CSimpleSelect&)> shapes[] = {
        [](CSimpleSelect& s) {
            s.Select(u"t.id");
            s.Select(u"t.x");
            s.Where(u"t.x=1");
        },
        [](CSimpleSelect& s) {
            s.Select(u"t.id");
            s.Where(u"t.x=1");
            s.Join(u"left", u"u", u"u.id=t.id");
        },
        [](CSimpleSelect& s) {
            s.Select(u"t.id");
            s.Join(u"", u"u AS v", u"v.id=t.id");
            s.Join(u"LEFT", u"w", u"w.id=t.id");
        },
        [](CSimpleSelect& s) {
            s.Order(u"t.g");
            s.Having(u"COUNT(*)>1");
            s.Group(u"t.g");
            s.Where(u"t.id>0");
            s.Where(u"t.id<10");
            s.Select(u"t.g");
            s.Select(u"COUNT(*) AS n");
        },
    };
    // Shapes 0 and 1 keep ids 1, 2 and 4, the left join keeping id 2 without a partner. Shape 2
    // keeps 1, 3 and 4, which have a row in u. Shape 3 gives one row for each of the two groups,
    // both with COUNT(*) = 2.
    const size_t expectedRows[] = {3, 3, 3, 2};
    for (size_t i = 0; i < std::size(shapes); ++i) {
        CSimpleSelect select;
        shapes[i](select);
        CxResult result = select.Exec(u"t");
        ASSERT_TRUE(result.isValid()) << select.Build(u"t").ToUtf8();
        EXPECT_EQ(static_cast<size_t>(result.RowsCount()), expectedRows[i]) << select.Build(u"t").ToUtf8();
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(SimpleSelectOnServer, JoinsFilterAndGroupTheRows) {
    CSimpleSelect select;
    select.Select(u"t.g");
    select.Select(u"GROUP_CONCAT(u.name ORDER BY u.id) AS names");
    select.Join(u"", u"u", u"u.id=t.id");
    select.Group(u"t.g");
    select.Order(u"t.g");
    CxResult result = select.Exec(u"t");
    ASSERT_TRUE(result.isValid());
    // Id 2 has no row in u, so the inner join removes it and group 1 is left with one name.
    EXPECT_EQ(RowsOf(result), (std::vector<Row>{{"1", "one"}, {"2", "three,four"}}));
}

TEST_F(SimpleSelectOnServer, PreQueriesRunInOrderAndStopAtTheFirstFailure) {
    {
        CSimpleSelect select;
        EXPECT_TRUE(select.ExecPreQuery()); // none at all
    }
    CSimpleSelect select;
    select.PreQuery(u"SET @n:=0");
    select.PreQuery(u"SET @n:=@n+1");
    select.PreQuery(u"SET @n:=@n+1"); // duplicates run too
    // User variables belong to a connection, so the count reaches 3 only if the pre-queries and
    // the SELECT run on the same one.
    select.Select(u"@n:=@n+1 AS k");
    ASSERT_TRUE(select.ExecPreQuery());
    CxResult result = select.Exec(u"t");
    ASSERT_TRUE(result.isValid());
    ASSERT_TRUE(result.FetchRow(-1));
    EXPECT_EQ(result.LFieldValue(LONG{0}), 3); // 0, +1, +1, then the column's own +1

    CSimpleSelect failing;
    failing.PreQuery(u"SET @m:=1");
    failing.PreQuery(u"SELECT * FROM no_such_table");
    failing.PreQuery(u"SET @m:=2");
    EXPECT_FALSE(failing.ExecPreQuery());
    EXPECT_EQ(Value(u"SELECT @m"), "1"); // the third never ran
    app.ClearErrors();
}

TEST_F(SimpleSelectOnServer, AFailedStatementComesBackInvalid) {
    CSimpleSelect select;
    select.Select(u"no_such_column");
    EXPECT_FALSE(select.Exec(u"t").isValid());
    app.ClearErrors();
}

} // namespace
