/*
 * Checks on a MySQL test connection that storing a configuration's towns replaces the contents of
 * the towns table and removes the towns from the configuration. The fixture creates the table with
 * one stale row, and each test parses a small document, calls StoreTowns and then looks at both
 * the rows and the object. Normal, empty, very large and conflicting lists are covered.
 */
#include "tandor2/shell/TNConfiguration.h"

#include "platform/base/crt/Locale.h"
#include "platform/win/test/TestDriver.h"
#include "tests/support/mysql/TestConnection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The towns of a stored configuration go into the table towns of the register's schema.
class ConfigurationTownsTest : public TestConnection {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TestConnection::SetUp();
        // Without an open connection there is nowhere to create the table, so the set-up ends
        // here.
        if (!IsOpen())
            return;
        // The unique key on cFullName is what makes two towns with equal full names fail in the
        // last test.
        Run(u"CREATE TABLE `towns` (ROWID INT NOT NULL,nGroupID INT NOT NULL,cShortName VARCHAR(255) NOT "
            u"NULL,cFullName VARCHAR(255) NOT NULL,PRIMARY KEY (ROWID),UNIQUE KEY cFullName (cFullName)) "
            u"ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci");
        // This row must disappear in a successful store; otherwise the counts expected below would
        // not hold.
        Run(u"INSERT INTO towns VALUES (900, 0, 'stale', 'stale')");
    }
    void TearDown() override {
        TestConnection::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    // Two languages; the first (current without an application) carries the towns given.
    static void Read(xTNConfiguration& cfg, const CString& towns) {
        // The parser is driven directly because this document names no owner, which ParseConfig
        // refuses. The function returns void so that ASSERT_TRUE can be used, and callers wrap it
        // to stop on its failure.
        XML2Parser parser(&cfg);
        ASSERT_TRUE(parser.ParseXML(u"<Configuration><Language Codepage='1049'><Towns>" + towns +
                                        u"</Towns></Language><Language Codepage='1033'><Towns>"
                                        u"<Item ID='1' Title='en'/></Towns></Language></Configuration>",
                                    &cfg, FALSE))
            << parser.GetErrorString(TRUE).ToUtf8();
    }
    std::string Count() { return Query("SELECT COUNT(*) FROM towns")[0][0].value(); }
    // The second language's town is never stored, yet it has to be dropped as well, so the loop
    // covers all languages.
    void ExpectTownsDropped(xTNConfiguration& cfg) {
        for (auto& language : cfg.m_Languages)
            EXPECT_EQ(0, language->m_Towns.GetCount());
        EXPECT_NE(std::string::npos, cfg.BuildText().ToUtf8().find("<TOWNS>\n</TOWNS>"));
    }
};

TEST_F(ConfigurationTownsTest, TownsAreWrittenWithTheirFullNamesAndLeaveTheDocument) {
    xTNConfiguration cfg;
    ASSERT_NO_FATAL_FAILURE(Read(cfg, u"<Item ID='1' Title='Область'/><Item ID='2' Title='Район' Group='1'/>"
                                      u"<Item ID='3' Title='Село' Group='2'/>"));
    EXPECT_TRUE(cfg.StoreTowns(&SQL()));
    // Sorting by ROWID puts town 3 at index 2. Its full name walks up through 2 and 1. Three rows
    // also prove that the second language's town was not written.
    const auto rows = Query("SELECT ROWID, nGroupID, cShortName, cFullName FROM towns ORDER BY ROWID");
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("3", rows[2][0].value());
    EXPECT_EQ("2", rows[2][1].value());
    EXPECT_EQ("Село", rows[2][2].value());
    EXPECT_EQ("Село, Район, Область", rows[2][3].value());
    ExpectTownsDropped(cfg);
}

TEST_F(ConfigurationTownsTest, AnEmptyListEmptiesTheTable) {
    xTNConfiguration cfg;
    ASSERT_NO_FATAL_FAILURE(Read(cfg, u""));
    EXPECT_TRUE(cfg.StoreTowns(&SQL()));
    EXPECT_EQ("0", Count());
}

TEST_F(ConfigurationTownsTest, ManyTownsGoInBatches) {
    CString towns;
    // Titles are numbered so that full names stay unique. ID 900 is among them, so the stale row
    // has to be removed before the insert or the primary key would clash.
    for (int i = 1; i <= 25000; ++i) {
        CString item;
        item.Format(u"<Item ID='%d' Title='T%d'/>", i, i);
        towns += item;
    }
    xTNConfiguration cfg;
    ASSERT_NO_FATAL_FAILURE(Read(cfg, towns));
    EXPECT_TRUE(cfg.StoreTowns(&SQL()));
    EXPECT_EQ("25000", Count());
    ExpectTownsDropped(cfg);
}

TEST_F(ConfigurationTownsTest, EqualFullNamesFailTheWriteAndStillDropTheTowns) {
    xTNConfiguration cfg;
    // Neither town has a parent, so both full names are "Same" and the unique key rejects them.
    ASSERT_NO_FATAL_FAILURE(Read(cfg, u"<Item ID='1' Title='Same'/><Item ID='2' Title='Same'/>"));
    EXPECT_FALSE(cfg.StoreTowns(&SQL()));
    ExpectTownsDropped(cfg);
    // The lock is given back: another workstation can take it.
    auto other = Connect();
    // Asked from a second connection, since the question is whether the failed store still holds
    // the lock against others.
    EXPECT_NE(0, other->LockTable(u"Towns", 5));
    other->UnlockTable(u"Towns");
}

} // namespace
