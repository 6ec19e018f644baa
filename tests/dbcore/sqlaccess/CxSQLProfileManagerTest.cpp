/*
 * Checks a settings store that keeps one row per user and path in the MySQL table profiles. Reads
 * pass through a short-lived cache, writes are skipped when the row already holds the value, and
 * one section is redirected to dbsettings, where all users share it. A manual clock ages the cache
 * without waiting, a trigger counts the rows written, and a second connection stands in for
 * another workstation.
 */
#include "dbcore/sqlaccess/CxSQLProfileManager.h"

#include "platform/base/sys/Clock.h"
#include "tests/dbcore/SQLFixture.h"

#include <memory>

namespace {

class ProfileStoreTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        if (IsSkipped())
            return; // no test server
        ASSERT_EQ(CxSQLProfileManager::CheckProfileTable(), 1);
        ASSERT_EQ(CxSQLProfileManager::CheckProfileTable(), 1); // a second time finds it
        Run(u"CREATE TABLE dbsettings (cVariable varchar(64) DEFAULT NULL, cValue mediumtext, UNIQUE KEY "
            u"cVariable (cVariable))");
        // Every row a REPLACE writes is counted.
        Run(u"CREATE TABLE writes (n INT)");
        // The trigger only updates, so the counter row has to exist beforehand.
        Run(u"INSERT INTO writes VALUES (0)");
        // REPLACE inserts a row whether or not it removed an old one, so an insert trigger fires
        // once per stored row. Plain UPDATE statements from the other connection are not counted.
        Run(u"CREATE TRIGGER count_writes AFTER INSERT ON profiles FOR EACH ROW UPDATE writes SET n=n+1");
        // From here on time stands still until AdvanceClock moves it, so the age of the cache is
        // exact to the millisecond.
        SYSTEMTIME start{};
        start.wYear = 2026;
        start.wMonth = 3;
        start.wDay = 2;
        platform::UseManualClock(start, 100000);
    }
    void TearDown() override {
        // The clock is global; left in manual mode it would stay frozen for the tests that follow.
        platform::UseSystemClock();
        SQLFixture::TearDown();
    }
    std::string Writes() { return Value(u"SELECT n FROM writes"); }
};

TEST_F(ProfileStoreTest, ReadsWithinTwoSecondsOfEachOtherComeFromTheCache) {
    CxSQLProfileManager store(&SQL(), u"profiles", u"anna");
    auto other = Connect();
    EXPECT_TRUE(store.WriteProfileString(u"Win", u"pos", u"1"));
    EXPECT_EQ(store.GetProfileString(u"Win", u"pos", u""), CString(u"1"));
    // The absence of a row is cached too: the default 7 keeps coming back after the other
    // connection has inserted 8.
    EXPECT_EQ(store.GetProfileInt(u"Win", u"missing", 7), 7u);
    // Four backslashes in the source become two in the SQL text and one in the stored path,
    // Win\pos.
    Run(*other, u"UPDATE profiles SET cValue='2' WHERE cPath='Win\\\\pos'");
    Run(*other, u"INSERT INTO profiles VALUES ('anna', 'Win\\\\missing', '8')");
    platform::AdvanceClock(2000);
    EXPECT_EQ(store.GetProfileString(u"Win", u"pos", u""), CString(u"1"));
    // The entry missing was last read 4000 ms ago and still comes from the cache, because the read
    // of pos at 2000 ms renewed the cache as a whole. Only the next pause, 2001 ms after the
    // latest read, is too long.
    platform::AdvanceClock(2000);
    EXPECT_EQ(store.GetProfileInt(u"Win", u"missing", 7), 7u);
    platform::AdvanceClock(2001);
    EXPECT_EQ(store.GetProfileString(u"Win", u"pos", u""), CString(u"2"));
    EXPECT_EQ(store.GetProfileInt(u"Win", u"missing", 7), 8u);
    // A write empties the cache: the other workstation's change is seen at once.
    Run(*other, u"UPDATE profiles SET cValue='3' WHERE cPath='Win\\\\pos'");
    // The write concerns another entry, yet pos is read afresh afterwards: the whole cache is
    // dropped, not just the written path.
    EXPECT_TRUE(store.WriteProfileInt(u"Win", u"other", 5));
    EXPECT_EQ(store.GetProfileString(u"Win", u"pos", u""), CString(u"3"));
}

TEST_F(ProfileStoreTest, UsersAndTheAllUsersRowsAreKeptApart) {
    CxSQLProfileManager anna(&SQL(), u"profiles", u"anna"), boris(&SQL(), u"profiles", u"bo'ris");
    EXPECT_TRUE(anna.WriteProfileString(u"List", u"cols", u"a,b"));
    EXPECT_TRUE(boris.WriteProfileString(u"List", u"cols", u"c"));
    EXPECT_TRUE(anna.WriteAllUsersString(u"List", u"cols", u"all"));
    EXPECT_EQ(anna.GetProfileString(u"List", u"cols", u""), CString(u"a,b"));
    EXPECT_EQ(boris.GetProfileString(u"List", u"cols", u""), CString(u"c"));
    EXPECT_EQ(boris.GetAllUsersString(u"List", u"cols", u""), CString(u"all"));
    // Values for all users are stored under the user name ---, so they never collide with the rows
    // of anna or bo'ris.
    EXPECT_EQ(Value(u"SELECT GROUP_CONCAT(CONCAT(cUser,'=',cValue) ORDER BY cUser) FROM profiles"),
              "---=all,anna=a,b,bo'ris=c");
    // Section and entry names in another case name the same row.
    EXPECT_EQ(anna.GetProfileString(u"LIST", u"Cols", u""), CString(u"a,b"));
    EXPECT_TRUE(anna.WriteProfileString(u"list", u"COLS", u"d"));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM profiles WHERE cUser='anna'"), "1");
    // Quotes and backslashes in paths and values.
    EXPECT_TRUE(anna.WriteProfileString(u"it's", u"a\\b", u"\"q\" \\ '"));
    EXPECT_EQ(anna.GetProfileString(u"it's", u"a\\b", u""), CString(u"\"q\" \\ '"));
}

TEST_F(ProfileStoreTest, AWriteIsSkippedOnlyWhenTheRowAlreadyHoldsTheValue) {
    CxSQLProfileManager store(&SQL(), u"profiles", u"anna");
    const struct {
        const char* name;
        // The calls build on each other: each finds the rows the earlier ones left, so their order
        // matters, and the expected count is a running total.
        std::function<BOOL()> write;
        const char* writes; // rows written so far
    } steps[] = {
        {"a default-looking int on a missing row", [&] { return store.WriteProfileInt(u"S", u"i", -1); },
         "1"},
        {"the same int again", [&] { return store.WriteProfileInt(u"S", u"i", -1); }, "1"},
        {"another int", [&] { return store.WriteProfileInt(u"S", u"i", 4); }, "2"},
        {"an empty text on a missing row", [&] { return store.WriteProfileString(u"S", u"t", u""); }, "3"},
        {"the empty text again", [&] { return store.WriteProfileString(u"S", u"t", nullptr); }, "3"},
        {"an all-users empty text", [&] { return store.WriteAllUsersString(u"S", u"t", u""); }, "4"},
        {"the all-users text again", [&] { return store.WriteAllUsersString(u"S", u"t", u""); }, "4"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // A skipped write also reports success; only the counter tells it from a real one.
        EXPECT_TRUE(step.write());
        EXPECT_EQ(Writes(), step.writes);
    }
    EXPECT_EQ(store.GetProfileInt(u"S", u"i", 9), 4u);
    // A stored empty text is a value of its own and wins over the default.
    EXPECT_EQ(store.GetProfileString(u"S", u"t", u"dflt"), CString(u""));
}

TEST_F(ProfileStoreTest, TheSharedSectionInAnyCaseGoesToTheDatabaseVariables) {
    CxSQLProfileManager store(&SQL(), u"profiles", u"anna"), other(&SQL(), u"profiles", u"boris");
    EXPECT_EQ(store.GetProfileInt(u"appSharedSettings", u"Limit", 3), 3u);
    // The section is recognised in any case. Limit becomes the variable Shared:Limit in
    // dbsettings, and profiles stays empty.
    EXPECT_TRUE(store.WriteProfileInt(u"APPSHAREDSETTINGS", u"Limit", 12));
    EXPECT_TRUE(store.WriteProfileString(u"appsharedsettings", u"Name", u"Point 1"));
    EXPECT_EQ(Value(u"SELECT GROUP_CONCAT(CONCAT(cVariable,'=',cValue) ORDER BY cVariable) FROM dbsettings"),
              "Shared:Limit=12,Shared:Name=Point 1");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM profiles"), "0");
    // The second store belongs to another user and still sees the value, since these variables
    // carry no user name.
    EXPECT_EQ(other.GetProfileInt(u"AppSharedSettings", u"Limit", 3), 12u);
    EXPECT_EQ(other.GetProfileString(u"appSharedSettings", u"Name", u""), CString(u"Point 1"));
    // A missing variable is written even when its value looks like the default.
    EXPECT_TRUE(store.WriteProfileString(u"appSharedSettings", u"Empty", u""));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dbsettings WHERE cVariable='Shared:Empty'"), "1");
}

TEST_F(ProfileStoreTest, BinaryValuesAreRefusedAndTheApplicationReadsThroughTheStore) {
    auto* pStore = new CxSQLProfileManager(&SQL(), u"profiles", u"anna");
    BYTE data[2] = {1, 2};
    EXPECT_FALSE(pStore->WriteProfileBinary(u"S", u"b", data, 2));
    EXPECT_NE(Errors().find("S\\b"), std::string::npos);
    // The outputs start with values other than null and 0, so the checks below prove that the
    // refusal resets them.
    LPBYTE pRead = data;
    UINT nBytes = 5;
    EXPECT_FALSE(pStore->GetProfileBinary(u"S", u"b", &pRead, &nBytes));
    EXPECT_EQ(pRead, nullptr);
    EXPECT_EQ(nBytes, 0u);

    app.SetProfileManager(pStore);
    EXPECT_TRUE(app.WriteProfileInt(u"Options", u"Rows", 25));
    EXPECT_EQ(app.GetProfileInt(u"Options", u"Rows", 0), 25u);
    EXPECT_EQ(Value(u"SELECT cValue FROM profiles WHERE cUser='anna'"), "25");
    // Detaches the store from the application, which outlives this test's use of the connection.
    app.SetProfileManager(nullptr);
}

TEST_F(ProfileStoreTest, WithoutTheTableReadsGiveTheDefaultAndWritesFail) {
    Run(u"DROP TABLE profiles");
    CxSQLProfileManager store(&SQL(), u"profiles", u"anna");
    // A failed read gives the default but must not be cached as a missing row, since the same
    // store is used again once the table is back.
    EXPECT_EQ(store.GetProfileString(u"S", u"e", u"dflt"), CString(u"dflt"));
    EXPECT_FALSE(store.WriteProfileString(u"S", u"e", u"v"));
    app.ClearErrors();
    ASSERT_EQ(CxSQLProfileManager::CheckProfileTable(), 1);
    // The failed read was not kept.
    EXPECT_TRUE(store.WriteProfileString(u"S", u"e", u"v"));
    EXPECT_EQ(store.GetProfileString(u"S", u"e", u"dflt"), CString(u"v"));
}

} // namespace
