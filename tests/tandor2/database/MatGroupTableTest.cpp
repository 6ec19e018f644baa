#include "tandor2/database/MatGroupTable.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/database/DataDictionary.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Adds items with empty texts, since the script needs just the id and the group. Add returns the
// list itself so that calls can be chained.
class MatGroups : public CEnum2Tpl<sEnum2> {
public:
    MatGroups& Add(LONG id, LONG group) {
        AddElement(id, u"", u"", u"", group);
        return *this;
    }
};

TEST(MatGroupTableTest, ScriptMapsListedTypesInListOrder) {
    DictionarySchema schema;
    MatGroups list;
    // Added out of id order: the list's own order decides the chain.
    list.Add(131072, 2).Add(4, 0).Add(65536, 1);
    EXPECT_EQ(
        MatGroupTableScript(list).ToUtf8(),
        "$$$!CREATE TEMPORARY TABLE $$$ AS SELECT 0 AS bServ, "
        "ROWID,IF(dir.nType=131072,2,IF(dir.nType=65536,1,"
        "-1)) AS nMatGroup FROM dir WHERE ((dir.nType=131072) OR (dir.nType=65536)) AND dir.nDirType=3 @\n"
        "!CREATE UNIQUE INDEX i_$$$ ON $$$ (ROWID)");
}

TEST(MatGroupTableTest, NoGroupedItemGivesNoTable) {
    DictionarySchema schema;
    MatGroups empty;
    EXPECT_TRUE(MatGroupTableScript(empty).IsEmpty());
    MatGroups ungrouped;
    ungrouped.Add(65536, 0).Add(131072, 0);
    EXPECT_TRUE(MatGroupTableScript(ungrouped).IsEmpty());
}

std::vector<CString> s_registered;
CString Register(LPCTSTR script) {
    s_registered.push_back(script);
    return u"tmp_matgroups";
}
MatGroups* s_list = nullptr;
CEnum2* Lists(LPCTSTR tag) {
    return CString(tag) == u"MATGROUPS" ? s_list : nullptr;
}

TEST(MatGroupTableTest, BuildRegistersTheScriptOfTheCurrentList) {
    DictionarySchema schema;
    MatGroups list;
    // Lists() hands out this local list, so the pointer must be cleared before the test returns.
    s_list = &list;
    SetLanguageListSource(&Lists);
    SetTemporaryTableRegistrar(&Register);
    s_registered.clear();
    EXPECT_TRUE(BuildMatGroupTempTable().IsEmpty());
    EXPECT_TRUE(s_registered.empty()) << "nothing is created for an empty list";
    list.Add(65536, 1);
    EXPECT_EQ(BuildMatGroupTempTable(), CString(u"tmp_matgroups"));
    ASSERT_EQ(s_registered.size(), 1u);
    EXPECT_EQ(s_registered[0], MatGroupTableScript(list));
    SetTemporaryTableRegistrar(nullptr);
    SetLanguageListSource(nullptr);
    s_list = nullptr;
}

class MatGroupServerTest : public TestConnection {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TestConnection::SetUp();
    }
    void TearDown() override {
        TestConnection::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }
    CPelmarApp app;
};

// The script's statements, with the table named, run as the registry runs them.
TEST_F(MatGroupServerTest, TableHoldsOnlyListedMaterials) {
    DictionarySchema schema;
    Run(u"CREATE TABLE dir (ROWID INT PRIMARY KEY, nDirType INT, nType INT)");
    Run(u"INSERT INTO dir VALUES (1, 3, 65536), (2, 3, 131072), (3, 3, 262144), (4, 1, 65536)");
    MatGroups list;
    list.Add(65536, 1).Add(131072, 2);
    CString script = MatGroupTableScript(list);
    ASSERT_EQ(script.Left(4), CString(u"$$$!"));
    script = script.Mid(4);
    const int split = script.Find(u" @\n!");
    ASSERT_GT(split, 0);
    // The separator " @\n!" is four characters long, so the second statement begins at split + 4.
    CString create = script.Left(split), index = script.Mid(split + 4);
    create.Replace(u"$$$", u"t_mg");
    index.Replace(u"$$$", u"t_mg");
    Run(create);
    Run(index);
    const auto rows = Run(u"SELECT bServ, ROWID, nMatGroup FROM t_mg ORDER BY ROWID");
    // Row 3 has a type the list lacks, and row 4 has a listed type but nDirType 1, so both stay
    // out.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (TestDatabase::Row{"0", "1", "1"}));
    EXPECT_EQ(rows[1], (TestDatabase::Row{"0", "2", "2"}));
}

} // namespace
