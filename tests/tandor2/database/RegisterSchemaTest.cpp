/*
 * Tests the SQL that creates and drops a register database, first as text and then on a server.
 * The name tests need no connection: they check which names are accepted and that an accepted name
 * replaces the script's placeholder throughout. The fixture then replaces the connection's
 * database with one made by the script alone, without the updaters, and compares tables, columns,
 * keys and version records with fixed lists. Those lists describe the starting point of the schema
 * steps, so a change to the current schema belongs in the steps and not here.
 */
#include "tandor2/database/RegisterSchema.h"

#include "pelmarlib/dbmodel/SafeSQL.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/SchemaReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RegisterSchemaName, OnlyPlainIdentifiersPass) {
    // The pairs sit on both sides of each limit: 64 characters pass and 65 do not, and underscore
    // and dollar pass while hyphen, dot, space, backquote and Cyrillic letters do not.
    const struct {
        const char16_t* name;
        bool valid;
    } cases[] = {
        {u"tandor", true},
        {u"Tandor_2$", true},
        {u"0123456789012345678901234567890123456789012345678901234567890123", true},   // 64
        {u"01234567890123456789012345678901234567890123456789012345678901234", false}, // 65
        {u"", false},
        {u"tan dor", false},
        {u"tan`dor", false},
        {u"x`; DROP DATABASE mysql; -- ", false},
        {u"base-1", false},
        {u"тандор", false},
        {u"a.b", false},
    };
    for (const auto& c : cases) {
        const CString name(c.name);
        EXPECT_EQ(IsValidDatabaseName(name), c.valid) << name.ToUtf8();
        // The text put in beforehand shows that a refused name empties the script, so a caller
        // that ignores the result has nothing old to run.
        CString script = u"left over";
        EXPECT_EQ(CreationScriptFor(name, script), c.valid) << name.ToUtf8();
        EXPECT_EQ(script.IsEmpty(), !c.valid) << name.ToUtf8();
        EXPECT_EQ(DropDatabaseStatement(name).IsEmpty(), !c.valid) << name.ToUtf8();
    }
    EXPECT_EQ(DropDatabaseStatement(u"Tandor_2$"), CString(u"DROP DATABASE `Tandor_2$`"));
    EXPECT_NE(InvalidDatabaseNameMessage(u"a b").Find(u"a b"), -1);
}

TEST(RegisterSchemaName, ScriptNamesTheDatabaseEverywhere) {
    CString script;
    ASSERT_TRUE(CreationScriptFor(u"reg_1", script));
    EXPECT_EQ(script.Find(kDatabaseNamePlaceholder), -1);
    // Position 0 is required: the database has to be created before the USE and the tables that
    // follow it.
    EXPECT_EQ(script.Find(u"CREATE DATABASE `reg_1` DEFAULT CHARACTER SET ucs2 COLLATE ucs2_unicode_ci;"), 0);
    EXPECT_NE(script.Find(u"USE `reg_1`;"), -1);
}

// A database made by the creation script alone.
class CreationScriptTest : public TestConnection {
protected:
    // The database is dropped first because the script creates it. A failed assertion leaves only
    // this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void CreateByScript() {
        Run(u"DROP DATABASE " + QuoteSQLName(CString::FromUtf8(Name())));
        CString script;
        ASSERT_TRUE(CreationScriptFor(CString::FromUtf8(Name()), script));
        ASSERT_TRUE(SQL().MultiQuery(script)) << SQL().GetSqlErrorString().ToUtf8();
    }
};

TEST_F(CreationScriptTest, MakesTheTablesOfVersion66) {
    ASSERT_NO_FATAL_FAILURE(CreateByScript());
    const SchemaMap schema = ReadSchema(*this, Name());
    std::vector<std::string> names;
    for (const auto& [name, table] : schema) {
        names.push_back(name);
        EXPECT_EQ(table.charset, "ucs2") << name;
        EXPECT_EQ(table.engine, "InnoDB") << name;
    }
    // The whole list is compared, in name order, so an additional table fails the test just as a
    // missing one does.
    EXPECT_EQ(names, (std::vector<std::string>{"accessgroups",   "clientdata",     "couponsdata",
                                               "dailyredirects", "dailyredirmain", "dailyreport",
                                               "dailyvisits",    "dbsettings",     "dir",
                                               "drugusedata",    "healthstatus",   "orginfo",
                                               "payinfo",        "payment",        "pdifirstcalldata",
                                               "pdiinterview",   "profiles",       "qtest",
                                               "questions",      "riskbehavior",   "socialstatus",
                                               "traininglist"}));
    const SchemaTable& clients = schema.at("clientdata");
    EXPECT_EQ(clients.columns.size(), 18u);
    EXPECT_EQ(clients.keys, (std::set<std::string>{"PRIMARY(ROWID)", "UNIQUE cClientCode(cClientCode)",
                                                   "UNIQUE clientdatacSurname(cSurname,cName,cPatname)",
                                                   "KEY i1(nGroupID,bIsFolder)"}));
    // This table has no primary key at this version, only a unique one on ROWID.
    EXPECT_EQ(schema.at("riskbehavior").keys, (std::set<std::string>{"UNIQUE i2(ROWID)"}));
    EXPECT_EQ(
        schema.at("orginfo").columns,
        (std::vector<std::string>{"ROWID INT NOT NULL DEFAULT 0", "cParameter TEXT NULL", "cValue TEXT NULL",
                                  "nRegionID INT NULL DEFAULT 0", "nUpdateID INT NULL DEFAULT -1"}));
    // Two versions are kept side by side, the register's own and the database library's. The
    // updaters go on from these records, so a wrong number here would skip or repeat steps.
    EXPECT_EQ(Run(u"SELECT cVariable, cValue FROM dbsettings ORDER BY cVariable"),
              (std::vector<Row>{{"DatabaseVersion", "66"}, {"DatabaseVersion.dbcore", "4"}}));
}

} // namespace
