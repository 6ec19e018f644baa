/*
 * Applies record actions to a test database and reads the tables back to see what was written. A
 * record takes fields and a key, stacks further rows with Push, and ApplyDXRecordAction turns the
 * stack into insert, update, replace or delete statements. A transaction or table lock asked for
 * in the constructor lasts as long as the record, so those tests keep it in a block and look again
 * after the block ends. The session's statement counters show how rows were split and which
 * actions sent nothing.
 */
#include "dbcore/sqlforms/CDXRecordSQL.h"

#include "dbcore/sqlaccess/TextColumnLimits.h"

#include "tests/dbcore/SQLFixture.h"

#include "platform/base/except/Exception.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"

#include <optional>

namespace {

class RecordSQLTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        // The unique key on cName is what makes a duplicate fail, and InnoDB lets a failed
        // transaction be rolled back.
        Run(u"CREATE TABLE r (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(50), nValue INT NULL, "
            u"UNIQUE KEY (cName)) ENGINE=InnoDB");
    }
    // Statements of a kind this session has run so far.
    long Count(const char16_t* kind) {
        // The counters grow over the session, so tests compare a count before with one after. The
        // name is a LIKE pattern without %: Com_insert does not bring Com_insert_select as well. A
        // result of -1 tells that no such counter was found.
        const auto rows = Run(CString(u"SHOW SESSION STATUS LIKE '") + kind + u"'");
        return rows.empty() ? -1 : std::stol(rows[0][1].value_or("0"));
    }
    std::vector<Row> Rows() { return Run(u"SELECT ROWID, cName, nValue FROM r ORDER BY ROWID"); }
};

TEST_F(RecordSQLTest, EachStatementKind) {
    {
        CDXRecordSQL add(&SQL(), u"r");
        add.SetFieldValue(u"cName", u"O'Brien \\ \"x\"");
        add.SetFieldNull(u"nValue");
        ASSERT_TRUE(add.ApplyDXRecordAction(eaAddRecord, nullptr));
        EXPECT_EQ(add.GetDXIndex(), CString(u"1"));
        EXPECT_EQ(add.GetLastInsertID(), 1);
        EXPECT_FALSE(add.HasData()); // emptied to the new key
    }
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "O'Brien \\ \"x\"", std::nullopt}}));

    {
        CDXRecordSQL change(&SQL(), u"r");
        change.SetDXIndex(u"1");
        change.SetFieldValue(u"nValue", LONG{7});
        change.SetFieldValue(u"r.cName", u"b"); // the part after the dot names the column
        ASSERT_TRUE(change.ApplyDXRecordAction(eaChangeRecord, nullptr));
        EXPECT_TRUE(change.HasData()); // an update keeps its rows
    }
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "b", "7"}}));

    {
        CDXRecordSQL replace(&SQL(), u"r");
        // REPLACE drops row 1 and inserts it anew, so nValue, which is not set here, turns from 7
        // to NULL.
        replace.SetFieldValue(u"ROWID", LONG{1});
        replace.SetFieldValue(u"cName", u"c");
        ASSERT_TRUE(replace.ApplyDXRecordAction(eaReplaceRecord, nullptr));
    }
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "c", std::nullopt}}));

    {
        CDXRecordSQL ignore(&SQL(), u"r", DXSQL_INSERT_IGNORE);
        ignore.SetFieldValue(u"cName", u"c"); // a duplicate: left out, not an error
        EXPECT_TRUE(ignore.ApplyDXRecordAction(eaAddRecord, nullptr));
        CDXRecordSQL duplicate(&SQL(), u"r");
        duplicate.SetFieldValue(u"cName", u"c");
        EXPECT_FALSE(duplicate.ApplyDXRecordAction(eaAddRecord, nullptr));
        // The failed plain insert leaves an expected message; it is cleared so that the check for
        // no errors at the end holds.
        app.ClearErrors();
    }
    EXPECT_EQ(Rows().size(), 1u);

    {
        CDXRecordSQL remove(&SQL(), u"r");
        remove.SetDXIndex(u"1");
        ASSERT_TRUE(remove.ApplyDXRecordAction(eaRemoveRecord, nullptr));
    }
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(Errors(), "");
}

TEST_F(RecordSQLTest, TextFieldsKnowTheirColumnsLength) {
    Run(u"ALTER TABLE r ADD cCode CHAR(8), ADD cText TEXT");
    // Limits remembered from before the ALTER would not know cCode and cText.
    ForgetTextColumnLimits();
    CDXRecordSQL record(&SQL(), u"r");
    // The limit is the declared length of a CHAR or VARCHAR column, found without regard to case
    // or to a table prefix. Number and TEXT columns, unknown names and an empty name give 0.
    const struct {
        const char16_t* field;
        int limit;
    } cases[] = {
        {u"cName", 50}, {u"r.cName", 50}, {u"CNAME", 50},  {u"cCode", 8},
        {u"nValue", 0}, {u"cText", 0},    {u"missing", 0}, {u"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(record.GetFieldTextLimit(c.field), c.limit) << CString(c.field).ToUtf8();
    CDXRecordSQL other(&SQL(), u"no_such_table");
    EXPECT_EQ(other.GetFieldTextLimit(u"cName"), 0);
}

TEST_F(RecordSQLTest, ActionsThatRunNothing) {
    Run(u"INSERT INTO r (cName) VALUES ('keep')");
    const long inserts = Count(u"Com_insert"), updates = Count(u"Com_update"),
               replaces = Count(u"Com_replace"), deletes = Count(u"Com_delete");
    // No field is set, so there is nothing to write: the result is success without a statement.
    CDXRecordSQL empty(&SQL(), u"r");
    for (EditActions action : {eaAddRecord, eaChangeRecord, eaReplaceRecord, eaCopyRecord})
        EXPECT_TRUE(empty.ApplyDXRecordAction(action, nullptr)) << action;

    CDXRecordSQL filled(&SQL(), u"r");
    filled.SetDXIndex(u"1");
    filled.SetFieldValue(u"cName", u"x");
    for (EditActions action : {eaViewRecord, eaSelectRecord, eaNoAction})
        EXPECT_TRUE(filled.ApplyDXRecordAction(action, nullptr)) << action;
    // Push puts a second row on the record, and a removal with more than one row is refused before
    // a DELETE is sent.
    filled.Push();
    filled.SetFieldValue(u"cName", u"y");
    EXPECT_FALSE(filled.ApplyDXRecordAction(eaRemoveRecord, nullptr)); // two rows

    EXPECT_EQ(Count(u"Com_insert"), inserts);
    EXPECT_EQ(Count(u"Com_update"), updates);
    EXPECT_EQ(Count(u"Com_replace"), replaces);
    EXPECT_EQ(Count(u"Com_delete"), deletes);
    EXPECT_EQ(Rows(), (std::vector<Row>{{"1", "keep", std::nullopt}}));

    // Remove runs even on a row without fields.
    CDXRecordSQL remove(&SQL(), u"r");
    remove.SetDXIndex(u"1");
    EXPECT_TRUE(remove.ApplyDXRecordAction(eaRemoveRecord, nullptr));
    EXPECT_TRUE(Rows().empty());
}

// Ten rows go in under three limits. The largest fits them all in one statement. At 60 the length
// runs 55, then 69, which closes each statement at two rows and gives five. At 1 each row passes
// the limit at once and goes alone, in ten statements.
TEST_F(RecordSQLTest, ManyRowsInsertInOneStatementOrSplitAtTheLimit) {
    struct Case {
        int nLimit;
        long nStatements;
        int nKeyBack; // the key's distance below the highest ROWID: the last statement's first row
    };
    // The first value group makes a statement of about 55 characters, each further one adds 14: a
    // limit of 60 closes a statement after every second row.
    for (const Case& c : {Case{DXSQL_MAX_STATEMENT, 1, 9}, Case{60, 5, 1}, Case{1, 10, 0}}) {
        // DELETE leaves the auto-increment counter running, so the ids differ in each pass and the
        // key is measured from MAX(ROWID).
        Run(u"DELETE FROM r");
        const long before = Count(u"Com_insert");
        CDXRecordSQL record(&SQL(), u"r");
        for (int i = 0; i < 10; ++i) {
            // The first Push finds an empty record and leaves no blank row behind: ten calls give
            // ten rows.
            record.Push();
            CString name;
            name.Format(u"row%02d", i);
            record.SetFieldValue(u"cName", name.GetString());
            record.SetFieldValue(u"nValue", static_cast<LONG>(i));
        }
        ASSERT_EQ(record.GetRecords(), 10);
        ASSERT_TRUE(record.ApplyDXRecordAction(eaAddRecord, nullptr, c.nLimit)) << c.nLimit;
        EXPECT_EQ(Count(u"Com_insert") - before, c.nStatements) << c.nLimit;
        // The current (top) row's group goes first, then the others in stack order.
        const auto rows = Run(u"SELECT cName FROM r ORDER BY ROWID");
        ASSERT_EQ(rows.size(), 10u) << c.nLimit;
        EXPECT_EQ(rows[0][0], "row09") << c.nLimit;
        EXPECT_EQ(rows[1][0], "row00") << c.nLimit;
        EXPECT_EQ(rows[9][0], "row08") << c.nLimit;
        // For an insert of several rows the server reports the first new id as the last insert id.
        // One statement of ten rows gives MAX-9, a last statement of two rows gives MAX-1, and
        // single rows give MAX itself.
        CString key;
        key.Format(u"SELECT MAX(ROWID)-%d FROM r", c.nKeyBack);
        EXPECT_EQ(record.GetDXIndex().ToUtf8(), Value(key)) << c.nLimit;
        EXPECT_EQ(record.GetRecords(), 1) << c.nLimit;
    }
}

TEST_F(RecordSQLTest, RowsWithOtherColumnsGoInAStatementOfTheirOwn) {
    CDXRecordSQL record(&SQL(), u"r");
    // Rows b and c have the same columns, but a is sent between them. Statements are built from
    // neighbours in sending order, so b does not join c's statement and three inserts run.
    record.SetFieldValue(u"cName", u"a");
    record.Push();
    record.SetFieldValue(u"cName", u"b");
    record.SetFieldValue(u"nValue", LONG{2});
    record.Push();
    record.SetFieldValue(u"cName", u"c");
    record.SetFieldValue(u"nValue", LONG{3});
    const long before = Count(u"Com_insert");
    ASSERT_TRUE(record.ApplyDXRecordAction(eaAddRecord, nullptr));
    // The current row (c) first, then a and b in stack order: the columns change at each step.
    EXPECT_EQ(Count(u"Com_insert") - before, 3);
    // Each row keeps its own values: none shifted into another's columns.
    EXPECT_EQ(Run(u"SELECT cName, nValue FROM r ORDER BY cName"),
              (std::vector<Row>{{"a", std::nullopt}, {"b", "2"}, {"c", "3"}}));
}

TEST_F(RecordSQLTest, UpdateWithWhereAndLimit) {
    Run(u"INSERT INTO r (cName, nValue) VALUES ('a',1),('b',1),('c',2)");
    {
        CDXRecordSQL record(&SQL(), u"r");
        record.SetDXIndex(u"3"); // ignored: the clause below replaces the key condition
        record.SetFieldValue(u"nValue", LONG{9});
        // Rows a and b have nValue 1, and the limit lets just the first of them through: 1, 1, 2
        // becomes 9, 1, 2.
        record.AWhere(u"nValue=1", nullptr);
        record.AWhere(u"cName<>'zz'");
        record.SLimit(u"1");
        ASSERT_TRUE(record.ApplyDXRecordAction(eaChangeRecord, nullptr));
    }
    EXPECT_EQ(Run(u"SELECT nValue FROM r ORDER BY ROWID"), (std::vector<Row>{{"9"}, {"1"}, {"2"}}));
    {
        CDXRecordSQL record(&SQL(), u"r");
        // The key 2 is looked up in nValue, so c goes and not the row with ROWID 2, which is b.
        record.SetDXIndex(u"2", u"nValue"); // another key column
        record.SLimit(u"1");
        ASSERT_TRUE(record.ApplyDXRecordAction(eaRemoveRecord, nullptr));
    }
    EXPECT_EQ(Run(u"SELECT cName FROM r ORDER BY ROWID"), (std::vector<Row>{{"a"}, {"b"}}));
}

TEST_F(RecordSQLTest, ATransactionCommitsOnlyAfterSuccess) {
    // A second session sees committed rows alone, which shows when the commit happens.
    auto other = Connect();
    {
        CDXRecordSQL record(&SQL(), u"r", DXSQL_TRANSACTION);
        record.SetFieldValue(u"cName", u"kept");
        ASSERT_TRUE(record.ApplyDXRecordAction(eaAddRecord, nullptr));
        EXPECT_TRUE(Run(*other, u"SELECT * FROM r").empty()); // not yet committed
    }
    EXPECT_EQ(Run(*other, u"SELECT cName FROM r"), (std::vector<Row>{{"kept"}}));
    {
        CDXRecordSQL record(&SQL(), u"r", DXSQL_TRANSACTION);
        record.SetFieldValue(u"cName", u"lost");
        ASSERT_TRUE(record.ApplyDXRecordAction(eaAddRecord, nullptr));
        record.SetFieldValue(u"cName", u"kept"); // a duplicate: the apply fails
        EXPECT_FALSE(record.ApplyDXRecordAction(eaAddRecord, nullptr));
        app.ClearErrors();
    }
    // The insert of "lost" had succeeded, but the failure after it rolls back the whole
    // transaction when the record ends. The record's own session is asked as well, which rules out
    // a row that is merely uncommitted.
    EXPECT_EQ(Run(*other, u"SELECT cName FROM r"), (std::vector<Row>{{"kept"}}));
    EXPECT_EQ(Run(u"SELECT cName FROM r"), (std::vector<Row>{{"kept"}}));
}

TEST_F(RecordSQLTest, ATableLockHoldsForTheRecordsLife) {
    auto other = Connect();
    {
        CDXRecordSQL record(&SQL(), u"r", DXSQL_LOCK_TABLE);
        record.SetFieldValue(u"cName", u"a");
        ASSERT_TRUE(record.ApplyDXRecordAction(eaAddRecord, nullptr));
        // Another session cannot write while the lock is held.
        Run(*other, u"SET SESSION lock_wait_timeout=1");
        EXPECT_FALSE(other->Query(u"INSERT INTO r (cName) VALUES ('b')").isValid());
        app.ClearErrors();
    }
    EXPECT_TRUE(other->Query(u"INSERT INTO r (cName) VALUES ('b')").isValid());
    EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(RecordSQLTest, AConstructorThatCannotLockThrows) {
    bool thrown = false;
    try {
        CDXRecordSQL record(&SQL(), u"no_such_table", DXSQL_LOCK_TABLE);
    } catch (CUserException* e) {
        thrown = true;
        // An MFC exception is caught by pointer and has to be released with Delete().
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    app.ClearErrors();
}

TEST_F(RecordSQLTest, KeysFollowPushAndPop) {
    CDXRecordSQL record(&SQL(), u"r");
    EXPECT_EQ(record.GetDXIndex(), CString(u"-1"));
    record.SetDXIndex(LONG{5});
    record.SetFieldValue(u"cName", u"x");
    record.Push();
    EXPECT_EQ(record.GetDXIndex(), CString(u"5")); // the new row takes the record's id
    // The key 8 belongs to the pushed row alone; Pop drops that row and brings back 5.
    record.SetDXIndex(u"8");
    record.SetFieldValue(u"cName", u"y");
    EXPECT_TRUE(record.Pop());
    EXPECT_EQ(record.GetDXIndex(), CString(u"5"));
    EXPECT_EQ(record.GetROWIDIndex(), 5);
}

} // namespace

namespace {

// Registers fields for the test table, since the folder position and the change number depend on
// what the schema says of a column and not on the SQL definition alone.
class RecordSchemaTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        Run(u"CREATE TABLE dir (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(20), nGroupID INT NULL, "
            u"bFolder INT NULL, nUpdateID INT NULL)");
        dir->RegisterField(1, u"ROWID", u"Code", ftROWID);
        dir->RegisterField(2, u"cName", u"Name", ftString);
        nullParent = dir->RegisterField(3, u"{TABLE}.nGroupID", u"Folder", ftInteger);
        // This flag makes folder 0 go in as NULL; a field without it writes 0.
        nullParent->SetFlag(xtfNullField);
        // No SQL table is made for otherdir: the field lends its column name, without the null
        // flag, to a record on dir.
        plainParent = other->RegisterField(4, u"{TABLE}.nGroupID", u"Folder", ftInteger);
    }
    SchemaFixture schema;
    TestTable* dir = schema.Table(u"dir", u"Directory");
    TestTable* other = schema.Table(u"otherdir", u"Other");
    CxField* nullParent = nullptr;
    CxField* plainParent = nullptr;
};

TEST_F(RecordSchemaTest, FolderPositionInEveryRow) {
    struct Case {
        CxField* parent;
        LONG folder;
        const char* expected;
    };
    for (const Case& c : {Case{nullParent, 0, "NULL"}, Case{plainParent, 0, "0"}, Case{nullParent, 7, "7"}}) {
        Run(u"DELETE FROM dir");
        CDXRecordSQL record(&SQL(), u"dir");
        // Set once, before the second row exists, yet both rows get the position: it belongs to
        // the record and not to its current row.
        record.SetFolderData(c.folder, 1, u"bFolder", c.parent);
        record.SetFieldValue(u"cName", u"x");
        record.Push();
        record.SetFieldValue(u"cName", u"y");
        ASSERT_TRUE(record.ApplyDXRecordAction(eaAddRecord, nullptr));
        EXPECT_EQ(
            Run(u"SELECT nGroupID, bFolder FROM dir"),
            (std::vector<Row>{{c.expected == std::string("NULL") ? std::optional<std::string>()
                                                                 : std::optional<std::string>(c.expected),
                               "1"},
                              {c.expected == std::string("NULL") ? std::optional<std::string>()
                                                                 : std::optional<std::string>(c.expected),
                               "1"}}))
            << c.expected;
    }
    // An update writes the position too.
    CDXRecordSQL change(&SQL(), u"dir");
    change.SetFolderData(3, 0, u"bFolder", nullParent);
    const CString first = CString::FromUtf8(Value(u"SELECT MIN(ROWID) FROM dir"));
    change.SetDXIndex(first.GetString());
    change.SetFieldValue(u"cName", u"z");
    ASSERT_TRUE(change.ApplyDXRecordAction(eaChangeRecord, nullptr));
    EXPECT_EQ(Run(u"SELECT cName, nGroupID, bFolder FROM dir ORDER BY ROWID LIMIT 1"),
              (std::vector<Row>{{"z", "3", "0"}}));
}

TEST_F(RecordSchemaTest, RowsAreNumberedWithTheNextChangeNumber) {
    // Registering an ftUpdateID field turns the numbering on for dir. The highest stored number is
    // 41, so the two new rows get 42 and 43; b is the current row, goes first and takes 42.
    dir->RegisterField(5, u"{TABLE}.nUpdateID", u"Change", ftUpdateID);
    Run(u"INSERT INTO dir (cName, nUpdateID) VALUES ('old', 41)");
    CDXRecordSQL record(&SQL(), u"dir");
    record.SetFieldValue(u"cName", u"a");
    record.Push();
    record.SetFieldValue(u"cName", u"b");
    ASSERT_TRUE(record.ApplyDXRecordAction(eaAddRecord, nullptr));
    EXPECT_EQ(Run(u"SELECT cName, nUpdateID FROM dir ORDER BY nUpdateID"),
              (std::vector<Row>{{"old", "41"}, {"b", "42"}, {"a", "43"}}));
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0); // the table lock went with the apply

    // A row that writes the column itself keeps its own number.
    CDXRecordSQL own(&SQL(), u"dir");
    own.SetFieldValue(u"cName", u"c");
    own.SetFieldValue(u"nUpdateID", LONG{5});
    ASSERT_TRUE(own.ApplyDXRecordAction(eaAddRecord, nullptr));
    EXPECT_EQ(Value(u"SELECT nUpdateID FROM dir WHERE cName='c'"), "5");

    CDXRecordSQL change(&SQL(), u"dir");
    // Row 1 is the one named "old". The highest number is still 43, as c brought its own 5, so the
    // change takes 44 in place of 41.
    change.SetDXIndex(u"1");
    change.SetFieldValue(u"cName", u"renamed");
    ASSERT_TRUE(change.ApplyDXRecordAction(eaChangeRecord, nullptr));
    EXPECT_EQ(Value(u"SELECT nUpdateID FROM dir WHERE cName='renamed'"), "44");
}

} // namespace
