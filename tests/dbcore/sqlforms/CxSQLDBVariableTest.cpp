/*
 * Checks a record that serves the rows of a settings table as if they were its fields. The first
 * read of a variable takes it from the table and the record keeps it; setting a field changes the
 * record alone. ApplyDXRecordAction then writes back all the variables that were read or set, so
 * the tests compare the whole table before and after it. Dropping the table shows how reads and
 * writes fail.
 */
#include "dbcore/sqlforms/CxSQLDBVariable.h"

#include "tests/dbcore/SQLFixture.h"

namespace {

class DBVariableTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        Run(u"CREATE TABLE dbsettings (cVariable varchar(64) DEFAULT NULL, cValue mediumtext, UNIQUE KEY "
            u"cVariable (cVariable))");
        // The values are edge cases: quotes inside a text, a decimal comma that DFieldValue reads
        // as 2.5, and a NULL.
        Run(u"INSERT INTO dbsettings VALUES ('OrgName', 'Point \\'A\\''), ('Rate', '2,5'), ('Null', NULL)");
    }
    // IFNULL is needed because CONCAT with a NULL gives NULL, and GROUP_CONCAT would leave that
    // variable out.
    std::string Stored() {
        return Value(
            u"SELECT GROUP_CONCAT(CONCAT(cVariable,'=',IFNULL(cValue,'NULL')) ORDER BY cVariable) FROM "
            u"dbsettings");
    }
};

TEST_F(DBVariableTest, FieldsReadTheVariablesOnceAndApplyWritesThemBack) {
    CxSQLDBVariable record;
    EXPECT_EQ(record.GetDXRecord(), static_cast<CDXRecord*>(&record));
    EXPECT_EQ(record.SFieldValue(u"OrgName"), CString(u"Point 'A'"));
    // A stored NULL reads as an empty text; the default is for a variable that has no row.
    EXPECT_EQ(record.SFieldValue(u"Null", u"dflt"), CString(u""));
    EXPECT_EQ(record.SFieldValue(u"Missing", u"dflt"), CString(u"dflt"));
    // There is no such row, so the number is 0, and because it was read the variable is later
    // stored with an empty value.
    EXPECT_EQ(record.LFieldValue(u"Count"), 0);
    EXPECT_DOUBLE_EQ(record.DFieldValue(u"Rate"), 2.5);
    // Read once: a change made elsewhere afterwards is not seen.
    Run(u"UPDATE dbsettings SET cValue='B' WHERE cVariable='OrgName'");
    EXPECT_EQ(record.SFieldValue(u"OrgName"), CString(u"Point 'A'"));

    // The number is kept as text with six decimals, "2.500000", which reads back as 2.5.
    EXPECT_TRUE(record.SetFieldValue(u"Share", 2.5));
    EXPECT_EQ(record.SFieldValue(u"Share"), CString(u"2.500000"));
    EXPECT_DOUBLE_EQ(record.DFieldValue(u"Share"), 2.5);
    EXPECT_TRUE(record.SetFieldValue(u"Limit", LONG{-12}));
    EXPECT_EQ(record.LFieldValue(u"Limit"), -12);
    EXPECT_TRUE(record.SetFieldNull(u"Rate"));
    EXPECT_EQ(Stored(), "Null=NULL,OrgName=B,Rate=2,5"); // nothing written before apply

    EXPECT_TRUE(record.ApplyDXRecordAction(static_cast<EditActions>(0), nullptr));
    // Every variable that was read is written back, changed or not; a NULL comes back empty.
    EXPECT_EQ(Stored(), "Count=,Limit=-12,Missing=dflt,Null=,OrgName=Point 'A',Rate=,Share=2.500000");
}

TEST_F(DBVariableTest, AnUntouchedRecordChangesNothingAndFailedWritesAreReported) {
    CxSQLDBVariable untouched;
    EXPECT_TRUE(untouched.ApplyDXRecordAction(static_cast<EditActions>(0), nullptr));
    EXPECT_EQ(Stored(), "Null=NULL,OrgName=Point 'A',Rate=2,5");

    CxSQLDBVariable record;
    record.SetFieldValue(u"a", u"1");
    record.SetFieldValue(u"b", u"2");
    Run(u"DROP TABLE dbsettings");
    // A read that fails gives "-1", not the caller's default.
    EXPECT_EQ(record.SFieldValue(u"c", u"x"), CString(u"-1"));
    EXPECT_FALSE(record.ApplyDXRecordAction(static_cast<EditActions>(0), nullptr));
    app.ClearErrors();
}

} // namespace
