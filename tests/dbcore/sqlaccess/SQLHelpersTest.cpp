/*
 * Checks the SQL helper functions against real tables and, where a refusal is shown to the user,
 * against a scripted modal dialog. The first fixture serves queries, row reads, record loading and
 * the text register; the second builds a tree for the flat codes; the third pairs a registered
 * schema with tables that refer to each other. Helpers called without a connection work on the
 * application's own, while the concurrency test hands each thread its own. Several tests end by
 * counting the "dblock" named lock, because a helper must give back what it took.
 */
#include "dbcore/sqlaccess/SQLHelpers.h"

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"

#include "pelmarlib/core/CAccessManager.h"
#include "platform/afx/collections/CStringArray.h"

#include "platform/base/except/Exception.h"
#include "platform/win/test/ModalScript.h"

#include <memory>
#include <thread>

namespace {

// The rows get ROWID 1 to 3 in insertion order, and the tests address them by these numbers. Row 2
// carries the NULL and row 3 the characters that HTML must escape.
class SQLHelpersTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        Run(u"CREATE TABLE h (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(20), nValue INT NULL)");
        Run(u"INSERT INTO h (cName, nValue) VALUES ('a', 1), ('b', NULL), ('<c&>', 3)");
    }
    // The register's table as it is declared: the two further columns NOT NULL without a default.
    void CreateStrToID() {
        Run(u"CREATE TABLE strtoid (ROWID INT AUTO_INCREMENT PRIMARY KEY, cStr VARCHAR(254), "
            u"nGroupID INT NOT NULL, nRegionDataID INT NOT NULL)");
        Run(u"SET SESSION sql_mode=CONCAT(@@sql_mode, ',STRICT_ALL_TABLES')"); // a missing column fails
    }
};

TEST_F(SQLHelpersTest, QueryThrowThrowsOnlyOnFailure) {
    CxResult ok = QueryThrow(u"SELECT cName FROM h ORDER BY ROWID");
    EXPECT_EQ(ok.RowsCount(), 3);
    bool thrown = false;
    try {
        QueryThrow(u"SELECT * FROM no_such_table");
    } catch (CUserException* e) {
        thrown = true;
        // The exception arrives by pointer, so whoever catches it also has to free it through
        // Delete.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    app.ClearErrors();
}

TEST_F(SQLHelpersTest, SelectsAndRowReads) {
    CxResult selected = SQL_Select(u"h", u"nValue IS NOT NULL", u"cName");
    EXPECT_EQ(RowsOf(selected), (std::vector<Row>{{"a"}, {"<c&>"}}));

    // One read: a field qualified by its table, the ROWID, an optional further condition and an
    // optional text to return when no row matches.
    struct Case {
        const char16_t* field;
        LONG row;
        LPCTSTR extra;
        LPCTSTR error;
        const char* expected;
    };
    // A NULL in an existing row reads as an empty string, while a row that is not found gives the
    // error text. The two outcomes must stay distinguishable.
    const Case cases[] = {
        {u"h.cName", 1, nullptr, nullptr, "a"},
        {u"h.nValue", 2, nullptr, nullptr, ""},            // NULL
        {u"h.cName", 9, nullptr, nullptr, "Ошибка"},       // no row
        {u"h.cName", 9, nullptr, u"none", "none"},         // no row, the caller's text
        {u"h.cName", 1, u"h.nValue=2", nullptr, "Ошибка"}, // the extra condition excludes it
        {u"h.nValue+1", 3, u"h.cName<>''", nullptr, "4"},  // an expression on the table
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRecordFieldValue(c.field, c.row, c.extra, c.error).ToUtf8(), c.expected)
            << CString(c.field).ToUtf8() << " " << c.row;
    EXPECT_EQ(Errors(), "");
}

TEST_F(SQLHelpersTest, RecordsAllocatedForRows) {
    // The cast turns -1 into the largest ULONG, which asks for a record without a row. Its index
    // still reads back as "-1".
    std::unique_ptr<CDXRecordSQL> fresh(AllocateSQLDXRecord(u"h", static_cast<ULONG>(-1)));
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->HasData());
    EXPECT_EQ(fresh->GetDXIndex(), CString(u"-1"));

    std::unique_ptr<CDXRecordSQL> loaded(AllocateSQLDXRecord(u"h", 2));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetDXIndex(), CString(u"2"));
    EXPECT_EQ(loaded->SFieldValue(u"cName"), CString(u"b"));
    EXPECT_EQ(loaded->SFieldValue(u"nValue"), CString(u"")); // NULL
    // The loaded record writes its row back.
    loaded->SetFieldValue(u"nValue", LONG{5});
    // Proves that the record kept the key of its row: the new value must land in ROWID 2.
    ASSERT_TRUE(loaded->ApplyDXRecordAction(eaChangeRecord, nullptr));
    EXPECT_EQ(Value(u"SELECT nValue FROM h WHERE ROWID=2"), "5");

    // Both calls return null for a missing row; the TRUE only keeps the error from being reported.
    EXPECT_EQ(AllocateSQLDXRecord(u"h", 99, TRUE), nullptr);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(AllocateSQLDXRecord(u"h", 99), nullptr);
    EXPECT_EQ(Errors(), "Ошибка загрузки записи");
}

TEST_F(SQLHelpersTest, ResultAsHTMLTable) {
    // Rows 2 and 3 cover both special cases: NULL becomes a non-breaking space, and the name's
    // markup characters are escaped.
    CxResult rows = SQL_Select(u"h", u"ROWID>1", u"cName, nValue");
    EXPECT_EQ(_DEBUG_ResToHTMLTable(rows).ToUtf8(),
              "<table border=1><tr><td>cName</td><td>nValue</td></tr><tr><td>b</td><td>&nbsp;</td></tr>"
              "<tr><td>&lt;c&amp;&gt;</td><td>3</td></tr></table>");
    // The condition 0 matches nothing, yet the header row is still written from the column names.
    CxResult none = SQL_Select(u"h", u"0", u"cName");
    EXPECT_EQ(_DEBUG_ResToHTMLTable(none).ToUtf8(), "<table border=1><tr><td>cName</td></tr></table>");
}

TEST_F(SQLHelpersTest, TextsGetOneNumberEach) {
    CreateStrToID();
    const LONG first = SQLStringToID(u"alpha");
    EXPECT_GT(first, 0);
    EXPECT_EQ(SQLStringToID(u"alpha"), first);
    // The apostrophe would end an unescaped SQL literal, so this text checks the quoting on the
    // way in and back out.
    const LONG quoted = SQLStringToID(u"it's");
    EXPECT_NE(quoted, first);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM strtoid"), "2");
    EXPECT_EQ(SQLIDToString(first), CString(u"alpha"));
    EXPECT_EQ(SQLIDToString(quoted), CString(u"it's"));
    EXPECT_EQ(SQLIDToString(12345), CString(u"Ошибка"));
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0); // released on every path
    EXPECT_EQ(Errors(), "");
}

// Both threads register the same 30 texts at once. The strtoid table has no unique key on cStr, so
// the server would accept duplicates: if lookup and insert were not one locked step, both could
// miss a text and each add a row.
TEST_F(SQLHelpersTest, TwoConnectionsAtOnceGetOneNumberPerText) {
    CreateStrToID();
    auto first = Connect();
    auto second = Connect();
    constexpr int kTexts = 30;
    std::vector<LONG> a(kTexts), b(kTexts);
    // Each thread has its own connection and its own output vector, so they meet only in the
    // database.
    auto work = [](CxSQL* pSQL, std::vector<LONG>* out) {
        for (int i = 0; i < kTexts; ++i)
            (*out)[i] = SQLStringToID(CString::FromUtf8("text" + std::to_string(i)), pSQL);
    };
    std::thread one(work, first.get(), &a);
    std::thread two(work, second.get(), &b);
    one.join();
    two.join();
    // Equal vectors mean both got the same number for every text; the row counts below rule out
    // extra or repeated rows.
    EXPECT_EQ(a, b);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM strtoid"), std::to_string(kTexts));
    EXPECT_EQ(Value(u"SELECT COUNT(DISTINCT cStr) FROM strtoid"), std::to_string(kTexts));
}

// A tree kept in nGroupID, where 0 is the top level. By insertion order, ROWIDs 1 to 12 are top
// rows, 13 to 21 are children of row 3, and 22 to 121 are children of row 5.
class FlatCodeTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        Run(u"CREATE TABLE dir (ROWID INT AUTO_INCREMENT PRIMARY KEY, nGroupID INT NOT NULL, "
            u"cFlatCode VARCHAR(40) NULL, UNIQUE KEY (cFlatCode)) ENGINE=InnoDB");
        // The top level has 12 rows; the third holds 9 children, the fifth 100.
        for (int i = 0; i < 12; ++i)
            Run(u"INSERT INTO dir (nGroupID) VALUES (0)");
        for (int i = 0; i < 9; ++i)
            Run(u"INSERT INTO dir (nGroupID) VALUES (3)");
        CString many(u"INSERT INTO dir (nGroupID) VALUES (5)");
        // Starts at 1 because the statement already holds one value, giving 100 rows in a single
        // insert.
        for (int i = 1; i < 100; ++i)
            many += u",(5)";
        Run(many);
    }
    std::string Code(LONG nRowID) {
        CString sql;
        sql.Format(u"SELECT cFlatCode FROM dir WHERE ROWID=%d", nRowID);
        return Value(sql);
    }
};

// A code is the parent's code plus the row's position among its siblings, zero-padded to the
// digits of the sibling count. Row 22 is the first of 100 under row 5, so "05" and "001" give
// "05001"; row 121 is the hundredth and gets "05100".
TEST_F(FlatCodeTest, LevelsOf9And12And100Children) {
    ASSERT_TRUE(CheckFlatCode(u"dir", FALSE));
    EXPECT_EQ(Code(1), "01");
    EXPECT_EQ(Code(9), "09");
    EXPECT_EQ(Code(12), "12");
    EXPECT_EQ(Code(13), "031"); // 9 children: one digit
    EXPECT_EQ(Code(21), "039");
    EXPECT_EQ(Code(22), "05001"); // 100 children: three digits
    EXPECT_EQ(Code(121), "05100");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dir WHERE cFlatCode IS NULL"), "0");
    // The codes sort in tree order.
    const auto order = Run(u"SELECT ROWID FROM dir ORDER BY cFlatCode LIMIT 5");
    // A parent's code is a prefix of its children's, so "03" is followed by "031" and "032" before
    // "04".
    EXPECT_EQ(order, (std::vector<Row>{{"1"}, {"2"}, {"3"}, {"13"}, {"14"}}));
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0);
}

TEST_F(FlatCodeTest, UnforcedLeavesCompleteCodesAndForcedRenumbers) {
    ASSERT_TRUE(CheckFlatCode(u"dir", TRUE));
    Run(u"UPDATE dir SET cFlatCode='zz' WHERE ROWID=1");
    ASSERT_TRUE(CheckFlatCode(u"dir", FALSE)); // every row has a code: nothing changes
    EXPECT_EQ(Code(1), "zz");
    ASSERT_TRUE(CheckFlatCode(u"dir", TRUE));
    EXPECT_EQ(Code(1), "01");
}

TEST_F(FlatCodeTest, AFailureLeavesTheOldCodes) {
    ASSERT_TRUE(CheckFlatCode(u"dir", TRUE));
    Run(u"UPDATE dir SET cFlatCode=CONCAT('old', ROWID)");
    // The server refuses one code deep in the run, after many rows were renumbered.
    Run(u"CREATE TRIGGER refuse BEFORE UPDATE ON dir FOR EACH ROW "
        u"IF NEW.cFlatCode = '05050' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='refused'; END IF");
    // Code 05050 belongs to the fiftieth child of row 5, ROWID 71. The whole renumbering must be
    // undone, so all 121 rows keep their old codes.
    EXPECT_FALSE(CheckFlatCode(u"dir", TRUE));
    app.ClearErrors();
    EXPECT_EQ(Code(1), "old1");
    EXPECT_EQ(Code(121), "old121");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dir WHERE cFlatCode LIKE 'old%'"), "121");
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0);
}

} // namespace

namespace {

// A client referred to by a visit and one that is not. The SQL tables declare no foreign key, so
// the reference is known only from the join registered in the schema.
class SafeToDeleteTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        clients->RegisterField(1, u"ROWID", u"Code", ftROWID);
        clients->RegisterField(2, u"cName", u"Name", ftString | ftSelect);
        visits->RegisterField(10, u"ROWID", u"Code", ftROWID);
        visits->RegisterField(11, u"{CLI}.cName", u"Client", ftString)
            ->LeftJoin(clients, u"{CLI}", u"{CLI}.ROWID={TABLE}.nClient");
        Run(u"CREATE TABLE clientdata (ROWID INT PRIMARY KEY, cName VARCHAR(20))");
        Run(u"CREATE TABLE visits (ROWID INT PRIMARY KEY, nClient INT)");
        Run(u"INSERT INTO clientdata VALUES (1,'Ivan'),(2,'Petr')");
        Run(u"INSERT INTO visits VALUES (1,1)");
    }

    SchemaFixture schema;
    TestTable* clients = schema.Table(u"clientdata", u"Clients");
    TestTable* visits = schema.Table(u"visits", u"Visits");
};

TEST_F(SafeToDeleteTest, ReferredRowsAreReportedAndLocksKept) {
    EXPECT_TRUE(IsSafeToDelete(clients, 2, TRUE));
    EXPECT_EQ(Errors(), "");

    CStringArray messages;
    // This overload hands the reasons to the caller in an array; the text names the referring
    // table by its title.
    EXPECT_FALSE(IsSafeToDelete(clients, 1, messages));
    ASSERT_GT(messages.GetSize(), 0);
    EXPECT_NE(messages.GetAt(0).Find(u"Visits"), -1) << messages.GetAt(0).ToUtf8();

    // Shown in the cannot-delete dialog; without the release flag the caller's lock stays its own.
    ASSERT_TRUE(SQL().LockDatabase(1));
    int shown = 0;
    platform::test::ScriptModal(platform::test::kModalDialog,
                                [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                    ++shown;
                                    ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                                    return 0;
                                });
    EXPECT_FALSE(IsSafeToDelete(clients, 1, FALSE));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Errors(), "");
    // Still held after the refusal, so the caller has to release it itself.
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 1);
    SQL().UnlockDatabase();
}

// Only right 1 of object 777 is registered. With allow-all off, right 2 is refused; with it on,
// even that unregistered right passes.
TEST_F(SafeToDeleteTest, IsAllowedAsksTheAccessManager) {
    CAccessManager* pManager = GetAccessManager();
    ASSERT_NE(pManager, nullptr);
    pManager->RegisterObject(777, u"test");
    pManager->RegisterRight(777, 1);
    pManager->SetAllowAll(FALSE);
    EXPECT_TRUE(IsAllowed(777, 1, nullptr));
    EXPECT_FALSE(IsAllowed(777, 2, nullptr));
    pManager->SetAllowAll(TRUE);
    EXPECT_TRUE(IsAllowed(777, 2, nullptr));
}

} // namespace
