/*
 * Tests the check that tells whether a record may be deleted. The fixture registers tables whose
 * joins describe who refers to whom, creates matching tables in the test database and fills them.
 * IsSafeToDelete then follows the joins that point at the record's table and answers 1 or 0. What
 * it finds goes into a list of messages or, when a file is passed, into an HTML page. Fields and
 * joins have to be registered before the check runs, since it learns the references from them.
 */
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/file/CMemFile.h"
#include "tests/pelmarlib/dbmodel/SQLDouble.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Clients referred to by visits (with a Select field) and notes (without one); a table of flagged
// links that do not count; groups with a detail table of members.
class DeletionCheck : public TestDatabase, public SchemaFixture {
protected:
    void SetUp() override {
        m_app = std::make_unique<CPelmarApp>();
        TestDatabase::SetUp();
        // Without a database the tables cannot be created, so the set-up ends here and sql stays
        // null.
        if (!IsOpen())
            return;
        clients->RegisterField(1, u"ROWID", u"Code", ftROWID);
        clients->RegisterField(2, u"cName", u"Name", ftString | ftSelect);
        visits->RegisterField(10, u"ROWID", u"Code", ftROWID);
        visits->RegisterField(11, u"cPlace", u"Place <b>", ftString | ftSelect);
        visits->RegisterField(12, u"{CLI}.cName", u"Client", ftString)
            ->LeftJoin(clients, u"{CLI}", u"{CLI}.ROWID={TABLE}.nClient");
        notes->RegisterField(20, u"nClient", u"Client id", ftInteger)
            ->LeftJoin(clients, u"{NC}", u"{NC}.ROWID={TABLE}.nClient");
        // Flag 1 takes the join out of the check.
        flagged->RegisterField(30, u"{FC}.cName", u"Client", ftString)
            ->LeftJoin(clients, u"{FC}", u"{FC}.ROWID={TABLE}.nClient", 1);
        // Two joins to the same table on one field, of which the first alone counts. The row (3,3)
        // matches group 3 through both, so counting the second as well would give one message more
        // in the detail test.
        flagged->RegisterField(31, u"{GC}.cName", u"Group", ftString)
            ->LeftJoin(groups, u"{GC}", u"{GC}.ROWID={TABLE}.nGroup")
            ->LeftJoin(groups, u"{GD}", u"{GD}.ROWID={TABLE}.nClient");
        groups->RegisterField(40, u"ROWID", u"Code", ftROWID);
        groups->RegisterField(41, u"cName", u"Name", ftString | ftSelect);
        members->RegisterField(50, u"cName", u"Name", ftString);
        groups->RegisterSubTable(members, u"{TABLE}.nGroup={MAINTABLE}.ROWID");

        ASSERT_TRUE(Exec("CREATE TABLE clientdata (ROWID INT PRIMARY KEY, cName VARCHAR(20))"));
        ASSERT_TRUE(Exec("CREATE TABLE visits (ROWID INT PRIMARY KEY, cPlace VARCHAR(20), nClient INT)"));
        ASSERT_TRUE(Exec("CREATE TABLE notes (nClient INT)"));
        ASSERT_TRUE(Exec("CREATE TABLE flagged (nClient INT, nGroup INT)"));
        ASSERT_TRUE(Exec("CREATE TABLE grp (ROWID INT PRIMARY KEY, cName VARCHAR(20))"));
        ASSERT_TRUE(Exec("CREATE TABLE members (nGroup INT, cName VARCHAR(20))"));
        ASSERT_TRUE(Exec("CREATE TABLE workers (ROWID INT PRIMARY KEY)"));
        // Client 1 has six visits, client 2 has five visits and five notes, and client 3 has
        // neither. Five and six both exceed the four rows that are listed, which leaves a rest of
        // one or two.
        ASSERT_TRUE(Exec("INSERT INTO clientdata VALUES (1,'Ivan'),(2,'Petr'),(3,'Olga')"));
        ASSERT_TRUE(
            Exec("INSERT INTO visits VALUES (1,'a',1),(2,'b',1),(3,'c',1),(4,'d',1),(5,'e',1),(6,'f',1),"
                 "(7,'g',2),(8,'h',2),(9,'i',2),(10,'j',2),(11,'k',2)"));
        ASSERT_TRUE(Exec("INSERT INTO notes VALUES (2),(2),(2),(2),(2)"));
        ASSERT_TRUE(Exec("INSERT INTO flagged VALUES (3,3)"));
        ASSERT_TRUE(Exec("INSERT INTO grp VALUES (1,'G1'),(3,'G3')"));
        ASSERT_TRUE(Exec("INSERT INTO members VALUES (1,'m')"));
        sql = std::make_unique<SQLDouble>(Handle());
    }
    void TearDown() override {
        // The double works on the connection of the test database and therefore goes before that
        // is torn down.
        sql.reset();
        TestDatabase::TearDown();
        m_app.reset();
        platform::ResetCrtLocale();
    }

    int Check(CxTable* table, LONG rowid) {
        // The list is emptied on each call, so the counts in a test belong to the latest check
        // alone.
        messages.RemoveAll();
        return g_pDatabase->IsSafeToDelete(sql.get(), table, rowid, messages);
    }
    std::string Message(int i) { return messages[i].ToUtf8(); }

    std::unique_ptr<CPelmarApp> m_app;
    // These initialisers run before SetUp, so the tables are already there when their fields are
    // registered.
    TestTable* clients = Table(u"clientdata", u"Clients");
    TestTable* visits = Table(u"visits", u"Visits");
    TestTable* notes = Table(u"notes", u"Notes");
    TestTable* flagged = Table(u"flagged", u"Flagged");
    TestTable* groups = Table(u"grp", u"Groups");
    TestTable* members = Table(u"members", u"Members");
    TestTable* workers = Table(u"workers", u"Workers");
    std::unique_ptr<SQLDouble> sql;
    CStringArray messages;
};

TEST_F(DeletionCheck, ARecordNothingRefersToIsSafe) {
    // Olga is referred to only through the flagged join and a second join of a field.
    EXPECT_EQ(Check(clients, 3), 1);
    EXPECT_EQ(messages.GetSize(), 0);
    EXPECT_FALSE(m_app->HasErrors());
}

TEST_F(DeletionCheck, FourRowsPerTableAreListedAndTheRestCounted) {
    EXPECT_EQ(Check(clients, 1), 0);
    // Client 1 has six visits: four messages for rows and a fifth with the number of the remaining
    // two.
    ASSERT_EQ(messages.GetSize(), 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(Message(i).find("Visits"), std::string::npos) << Message(i);
        // The field's caption contains markup characters, which must arrive escaped because the
        // messages are HTML themselves.
        EXPECT_NE(Message(i).find("Place &lt;b&gt;"), std::string::npos) << Message(i);
    }
    EXPECT_NE(Message(0).find(": <b>1</b>"), std::string::npos) << Message(0);
    EXPECT_NE(Message(4).find("<b>2</b>"), std::string::npos) << Message(4);
    // The closing message gives just the number and does not repeat the table.
    EXPECT_EQ(Message(4).find("Visits"), std::string::npos) << Message(4);
}

TEST_F(DeletionCheck, EveryReferringTableIsListedOnItsOwn) {
    EXPECT_EQ(Check(clients, 2), 0);
    // Five visits: four listed and one counted; five notes the same, shown under the constant.
    ASSERT_EQ(messages.GetSize(), 10);
    EXPECT_NE(Message(5).find("Notes"), std::string::npos) << Message(5);
    EXPECT_NE(Message(5).find("без описания"), std::string::npos) << Message(5);
    EXPECT_NE(Message(5).find("<b>-1</b>"), std::string::npos) << Message(5); // no ROWID field
    EXPECT_NE(Message(9).find("<b>1</b>"), std::string::npos) << Message(9);
}

TEST_F(DeletionCheck, ATableNoJoinPointsAtIsSafeAndReportedAsUnlinked) {
    EXPECT_EQ(Check(workers, 1), 1);
    EXPECT_EQ(messages.GetSize(), 0);
    EXPECT_NE(m_app->GetErrorMessage().ToUtf8().find("Workers"), std::string::npos);
}

TEST_F(DeletionCheck, DetailTablesAreReportedWithoutChangingTheAnswer) {
    // Group 3 is the target of the flagged table's first join of its group field.
    EXPECT_EQ(Check(groups, 1), 1);
    ASSERT_EQ(messages.GetSize(), 1);
    EXPECT_NE(Message(0).find("Members"), std::string::npos) << Message(0);
    // Left-joined, the detail table is reported whenever the record exists.
    EXPECT_EQ(Check(groups, 3), 0);
    // One message for the flagged row, which makes the answer 0, and one for the detail table,
    // although group 3 has no members.
    EXPECT_EQ(messages.GetSize(), 2);
    EXPECT_EQ(Check(groups, 99), 1);
    EXPECT_EQ(messages.GetSize(), 0);
}

TEST_F(DeletionCheck, WithAFileEveryRowGoesIntoTheHTMLReport) {
    CMemFile file;
    // With a file the limit of four does not apply: six rows are expected in the page, and the
    // list of messages stays empty.
    EXPECT_EQ(g_pDatabase->IsSafeToDelete(sql.get(), clients, 1, messages, &file), 0);
    EXPECT_EQ(messages.GetSize(), 0);
    std::string html(static_cast<size_t>(file.GetLength()), '\0');
    // Writing has left the position at the end of the file, so it must go back to the start before
    // reading.
    file.SeekToBegin();
    file.Read(html.data(), static_cast<UINT>(html.size()));
    size_t rows = 0;
    for (size_t at = html.find("<td>Visits</td>"); at != std::string::npos;
         at = html.find("<td>Visits</td>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 6u);
    // The last of the six visits, with its place f and its ROWID 6, and the caption escaped as in
    // the messages.
    EXPECT_NE(html.find("<td>Place &lt;b&gt;</td><td>f</td><td>6</td>"), std::string::npos) << html;
    EXPECT_NE(html.find("<title>Ошибки при удалении записи Не задано</title>"), std::string::npos) << html;
    EXPECT_NE(html.find("<th>Таблица</th>"), std::string::npos) << html; // backquotes gone
    EXPECT_EQ(html.find("%BODY%"), std::string::npos);
    EXPECT_NE(html.rfind("</html>"), std::string::npos);
    // The cast matters: where char is signed, the byte 0xEF would be negative and never equal the
    // constant, so the check would pass for any page.
    EXPECT_NE(static_cast<unsigned char>(html[0]), 0xEFu); // no byte-order mark
    // The template's section marks stay out of the page.
    EXPECT_EQ(html.rfind("<html>", 0), 0u) << html;
    EXPECT_EQ(html.find("[]"), std::string::npos) << html;
    EXPECT_EQ(html.find("[RECORD]"), std::string::npos) << html;

    CMemFile detail;
    EXPECT_EQ(g_pDatabase->IsSafeToDelete(sql.get(), groups, 1, messages, &detail), 1);
    std::string page(static_cast<size_t>(detail.GetLength()), '\0');
    detail.SeekToBegin();
    detail.Read(page.data(), static_cast<UINT>(page.size()));
    // A detail table has no single field or row to show, so dashes fill the three columns after
    // its name, and the answer stays 1.
    EXPECT_NE(page.find("<td>Members</td><td>-</td><td>-</td><td>-</td>"), std::string::npos) << page;
    EXPECT_EQ(page.find("[]"), std::string::npos) << page;
}

} // namespace
