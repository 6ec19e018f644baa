/*
 * Checks the schema registry behind g_pDatabase: how tables enter and leave it, how fields are
 * looked up by id, column text or type bits, and how links between fields are stored. Most tests
 * make tables through the fixture, register fields on them and then query either the table or the
 * global schema, so both views must agree. The static text helpers for types and qualified names
 * are checked with small case tables. The last two tests use no fixture: they depend on
 * g_pDatabase being null or set by hand, and they must leave it null.
 */
#include "pelmarlib/dbmodel/CxDatabase.h"

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CEnum2.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"

#include <gtest/gtest.h>

namespace {

// The schema fixture is a second base, so it is built before each test body and destroyed after
// it. Tests therefore start without each other's tables.
class CxDatabaseTest : public ::testing::Test, public SchemaFixture {};

TEST_F(CxDatabaseTest, FindTableComparesNamesWithoutCaseAndSkipsNullArguments) {
    TestTable* clients = Table(u"clientdata", u"Clients", u"ClientData");
    TestTable* visits = Table(u"visits", u"Visits", u"VisitData");
    // With both arguments null nothing is compared, and the table made first is the answer.
    EXPECT_EQ(g_pDatabase->FindTable(nullptr, nullptr), clients);
    EXPECT_EQ(g_pDatabase->FindTable(u"VISITS", nullptr), visits);
    EXPECT_EQ(g_pDatabase->FindTable(nullptr, u"visitdata"), visits);
    // Both names must fit one table. Here the first fits visits and the second fits clients, so
    // the result is null.
    EXPECT_EQ(g_pDatabase->FindTable(u"visits", u"ClientData"), nullptr);
    // The prefix is set after both tables exist and still changes their names, so it is applied at
    // lookup and not stored when a table is made. The bare name then stops matching.
    CxDatabase::SetPrefix(u"p_");
    EXPECT_EQ(g_pDatabase->FindTable(u"p_clientdata"), clients);
    EXPECT_EQ(g_pDatabase->FindTable(u"clientdata"), nullptr);
    EXPECT_EQ(clients->GetTableName(), CString(u"p_clientdata"));
}

TEST_F(CxDatabaseTest, PlainColumnsGetTheTablePlaceholderAndExpressionsStayAsWritten) {
    TestTable* t = Table(u"clientdata");
    CxField* name = t->RegisterField(1, u"cName", u"Name", ftString);
    CxField* year = t->RegisterField(2, u"YEAR({TABLE}.dBirth)", u"Year", ftInteger);
    // A bare column is stored with "{TABLE}." in front, and FindField accepts either form.
    EXPECT_EQ(CString(name->GetColumn()), CString(u"{TABLE}.cName"));
    EXPECT_EQ(t->FindField(u"cName"), name);
    EXPECT_EQ(t->FindField(u"{TABLE}.cName"), name);
    EXPECT_EQ(CString(year->GetColumn()), CString(u"YEAR({TABLE}.dBirth)"));
    EXPECT_EQ(t->FindField(u"YEAR({TABLE}.dBirth)"), year);
    // A column that occurs inside an expression is not indexed by itself; the whole expression is
    // the key.
    EXPECT_EQ(t->FindField(u"dBirth"), nullptr);
    // One stored column gives three texts: the real table name for updates, the given alias for
    // selects, and the untouched placeholder when no alias is passed.
    EXPECT_EQ(name->GetUpdateSQLFieldName(), CString(u"clientdata.cName"));
    EXPECT_EQ(name->GetSelectSQL(u"x"), CString(u"x.cName"));
    EXPECT_EQ(name->GetSelectSQL(), CString(u"{TABLE}.cName"));
    EXPECT_EQ(name->GetTable(), t);
}

TEST_F(CxDatabaseTest, FieldsWithOneIdAreIndexedInOrderAndFoundByRole) {
    TestTable* t = Table(u"clientdata");
    CxField* raw = t->RegisterField(18712, u"nType", u"Type id", ftInteger);
    // Reuses the id of the field before it. Both stay in the schema's array for that id, in the
    // order of registration.
    CxField* shown = t->RegisterField(18712, u"cType", u"Type", ftString | ftSelect);
    CxField* key = t->RegisterField(1, u"ROWID", u"Code", ftROWID);
    const CxDatabase::CxFieldsArray* same = g_pDatabase->FindFieldsArray(18712);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(*same, (std::vector<CxField*>{raw, shown}));
    EXPECT_EQ(same->FindByType(ftSelect), nullptr); // exact type unless any bit is asked for
    EXPECT_EQ(same->FindByType(ftSelect, 1), shown);
    EXPECT_EQ(same->FindByType(ftInteger), raw);
    EXPECT_EQ(g_pDatabase->FindFieldsArray(999), nullptr);
    // The cast to DWORD asks for a lookup by type bits instead of by column text.
    EXPECT_EQ(t->FindField(static_cast<DWORD>(ftROWID)), key);
    EXPECT_EQ(t->FindField(static_cast<DWORD>(ftInteger)), raw); // every bit of the type
    // Two fields carry this id, and the one registered first is returned.
    EXPECT_EQ(t->FindFieldByID(18712), raw);
    // The role bit is masked out: ftString | ftSelect at registration reads back as ftString.
    EXPECT_EQ(shown->GetFieldType(), static_cast<DWORD>(ftString));
}

TEST_F(CxDatabaseTest, UpdateIdFieldAndFlags) {
    TestTable* t = Table(u"clientdata");
    EXPECT_EQ(t->GetUpdateIDField(), nullptr);
    CxField* upd = t->RegisterField(3, u"nUpdate", u"Update", ftInteger | ftUpdateID);
    EXPECT_EQ(t->GetUpdateIDField(), upd);
    // The flags are a variable argument list that needs an end mark. The 5 stands behind -1 and is
    // never set.
    upd->SetFlags(18712, 18744, -1, 5);
    EXPECT_EQ(upd->IsFlagSet(18712), 1);
    EXPECT_EQ(upd->IsFlagSet(18744), 1);
    EXPECT_EQ(upd->IsFlagSet(5), 0); // the list ended at -1
    // Zero ends the list as well, so 7 is set and 8 is not.
    t->SetFlags(7, 0, 8);
    EXPECT_EQ(t->IsFlagSet(7), 1);
    EXPECT_EQ(t->IsFlagSet(8), 0);
    EXPECT_EQ(CString(upd->GetDescription()), CString(u"Update"));
    upd->SetDescription(u"Counter");
    EXPECT_EQ(CString(upd->GetDescription()), CString(u"Counter"));
}

TEST_F(CxDatabaseTest, LinksAreKeptOncePerOrderedPair) {
    TestTable* a = Table(u"a");
    TestTable* b = Table(u"b");
    CxField* fa = a->RegisterField(1, u"nB", u"B", ftInteger);
    CxField* fb = b->RegisterField(2, u"ROWID", u"Code", ftROWID);
    a->LinkData(fa, fb, 0);
    // The pair (fa, fb) is already linked through the table. Linking it again through the field,
    // even with another last argument, adds nothing.
    fa->LinkData(fa, fb, 1);
    EXPECT_EQ(g_pDatabase->GetLinks().size(), 1u);
    // The reversed pair counts as a different link, so there are now two.
    b->LinkData(fb, fa, 1);
    EXPECT_EQ(g_pDatabase->GetLinks().size(), 2u);
    // A null field is ignored and the count stays at two.
    b->LinkData(nullptr, fa, 1);
    EXPECT_EQ(g_pDatabase->GetLinks().size(), 2u);
    // The vector starts with fa in it to show that GetLinkedTables replaces the content and does
    // not append. The result holds fb twice, because the links fa-fb and fb-fa both lead to it.
    std::vector<CxField*> linked{fa};
    g_pDatabase->GetLinkedTables(fa, linked);
    EXPECT_EQ(linked, (std::vector<CxField*>{fb, fb}));
    // The text form finds the field by table and column without regard to case, here fb, so fa
    // comes back twice.
    g_pDatabase->GetLinkedTables(u"B.rowid", linked);
    EXPECT_EQ(linked, (std::vector<CxField*>{fa, fa}));
}

TEST_F(CxDatabaseTest, VirtualIdsCountDownFromMinusTwo) {
    // The three values hold only if no id was drawn from this schema before, since each call moves
    // its counter down by one.
    EXPECT_EQ(g_pDatabase->GetNextVirtualID(), -2);
    EXPECT_EQ(g_pDatabase->GetNextVirtualID(), -3);
    EXPECT_EQ(g_pDatabase->GetNextVirtualID(), -4);
}

TEST_F(CxDatabaseTest, StringToTypeOrsNamedTypes) {
    // Bars, spaces, tabs and line ends all separate names, repeated separators are skipped and
    // case is ignored. Empty text gives 0, while one unknown name turns the whole result into -1
    // instead of leaving the bits found so far.
    const struct {
        const char16_t* text;
        DWORD type;
    } cases[] = {
        {u"String|Select", static_cast<DWORD>(ftString | ftSelect)},
        {u" integer \t ROWID\n", static_cast<DWORD>(ftInteger | ftROWID)},
        {u"Date || DateTime", static_cast<DWORD>(ftDate | ftDateTime)},
        {u"", 0},
        {u"String Unknown", static_cast<DWORD>(-1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CxField::StringToType(c.text), c.type) << CString(c.text).ToUtf8();
}

TEST_F(CxDatabaseTest, RealFieldsArePlainColumnsOfTheirOwnTable) {
    TestTable* t = Table(u"clientdata");
    // A real field is a bare column or one qualified with its own table's name. Another table,
    // another placeholder, an expression, a name with a space and a name that starts with a digit
    // all give 0.
    const struct {
        const char16_t* column;
        int real;
    } cases[] = {
        {u"cName", 1},       {u"clientdata.cName", 1}, {u"other.cName", 0}, {u"YEAR({TABLE}.dBirth)", 0},
        {u"{TABLE}.a b", 0}, {u"{CLIEXT}.nType", 0},   {u"1abc", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t->RegisterField(1, c.column, u"", ftString)->IsRealField(), c.real)
            << CString(c.column).ToUtf8();
}

TEST_F(CxDatabaseTest, TableAndFieldNamesFromQualifiedTexts) {
    // The last two parts count: "a.b.c.d" gives table c and field d. A text without a dot is a
    // field with an empty table name.
    const struct {
        const char16_t* text;
        const char16_t* table;
        const char16_t* field;
    } cases[] = {
        {u"db.table.column", u"table", u"column"},
        {u"table.column", u"table", u"column"},
        {u"column", u"", u"column"},
        {u"a.b.c.d", u"c", u"d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TableNameFromFull(c.text), CString(c.table));
        EXPECT_EQ(FieldNameFromFull(c.text), CString(c.field));
    }
}

TEST_F(CxDatabaseTest, ACopyHasTheTextsButNoFieldsAndStaysOutOfTheSchema) {
    TestTable* t = Table(u"clientdata", u"Clients", u"ClientData", u"{TABLE}.bDeleted=0");
    t->RegisterField(1, u"cName", u"Name", ftString);
    // Copying from a table pointer takes over the name, description and fixed condition, but not
    // the field registered above.
    TestTable copy(t);
    EXPECT_EQ(copy.GetTableName(), CString(u"clientdata"));
    EXPECT_EQ(CString(copy.GetTableDesc()), CString(u"Clients"));
    EXPECT_EQ(CString(copy.GetWhere()), CString(u"{TABLE}.bDeleted=0"));
    EXPECT_TRUE(copy.GetFields().empty());
    EXPECT_EQ(copy.IsCopy(), 1);
    // A field registered on a copy stays out of the schema's id index, so id 77 is not found
    // there.
    copy.RegisterField(77, u"cOther", u"Other", ftString);
    EXPECT_EQ(g_pDatabase->FindFieldsArray(77), nullptr);
    EXPECT_EQ(g_pDatabase->GetTables().size(), 1u);
    // The call returns 1 although t was never registered as a sub-table of the copy.
    EXPECT_EQ(copy.UnregisterSubTable(t), 1);
}

TEST_F(CxDatabaseTest, ADestroyedTableLeavesTheSchemaAndOtherTablesSubTables) {
    TestTable* main = Table(u"clientdata");
    // Held by the test itself, so that it can be destroyed while main and the schema are still
    // alive.
    auto detail = std::make_unique<TestTable>(u"visits", u"", u"");
    CxField* visit = detail->RegisterField(50, u"dDate", u"Date", ftDate);
    main->RegisterSubTable(detail.get(), u"{TABLE}.nClient={MAINTABLE}.ROWID");
    // The same sub-table is registered a second time with another condition. Its destruction has
    // to remove both entries from main.
    main->RegisterSubTable(detail.get(), u"{TABLE}.nOther={MAINTABLE}.ROWID");
    main->LinkData(visit, main->RegisterField(1, u"ROWID", u"", ftROWID), 0);
    EXPECT_EQ(g_pDatabase->IsInited(), 1);
    detail.reset();
    EXPECT_TRUE(main->GetSubTables().empty());
    EXPECT_EQ(g_pDatabase->GetTables(), (std::vector<CxTable*>{main}));
    // Either outcome is accepted for the emptied id: no array at all, or an array without fields.
    const CxDatabase::CxFieldsArray* fields = g_pDatabase->FindFieldsArray(50);
    EXPECT_TRUE(fields == nullptr || fields->empty());
    EXPECT_TRUE(g_pDatabase->GetLinks().empty());
    // The first call removes main and returns 1, the second finds nothing and returns 0. With no
    // table left the schema no longer counts as inited.
    EXPECT_EQ(g_pDatabase->UnregisterTable(main), 1);
    EXPECT_EQ(g_pDatabase->UnregisterTable(main), 0);
    EXPECT_EQ(g_pDatabase->IsInited(), 0);
}

TEST_F(CxDatabaseTest, AnEnumerationFieldSelectsTheEnumerationsExpression) {
    CEnum2Tpl<sEnum2> kinds;
    kinds.AddElement(1, u"a", u"One");
    kinds.AddElement(2, u"b", u"Two");
    TestTable* t = Table(u"clientdata");
    // The ftEnum bit replaces the column with the enumeration's nested IF expression. A value that
    // matches no element falls through to the empty text at its end.
    CxField* shown = t->RegisterField(5, u"nKind", u"Kind", ftInteger | ftEnum, &kinds);
    CxField* raw = t->RegisterField(5, u"nKind", u"Kind id", ftInteger, &kinds);
    EXPECT_EQ(CString(shown->GetColumn()), kinds.GetSQL(u"{TABLE}.nKind"));
    EXPECT_EQ(CString(shown->GetColumn()),
              CString(u"IF({TABLE}.nKind=1, 'One', IF({TABLE}.nKind=2, 'Two', ''))"));
    EXPECT_EQ(shown->GetDirData(), &kinds);
    EXPECT_EQ(CString(raw->GetColumn()), CString(u"{TABLE}.nKind")); // no Enum bit: the plain column
    EXPECT_EQ(raw->GetDirData(), &kinds);
    EXPECT_EQ(t->FindField(u"nKind"), raw); // the later field with that column
    EXPECT_EQ(shown->IsRealField(), 0);
}

TEST_F(CxDatabaseTest, TablesAnswerTheirClassIds) {
    TestTable* t = Table(u"clientdata");
    // The expected pointer goes through CBaseClass first, because a void pointer compares raw
    // addresses and a base part may lie at another address than the whole object.
    EXPECT_EQ(t->GetBaseClass(idCxTable), static_cast<void*>(static_cast<CBaseClass*>(t)));
    EXPECT_EQ(t->GetBaseClass(idBaseClass), static_cast<void*>(static_cast<CBaseClass*>(t)));
    EXPECT_EQ(t->GetBaseClass(19203), nullptr);
}

} // namespace

namespace {

TEST(CxTableWithoutSchema, OutlivesItsSchemaObject) {
    // A table needs a schema when it is constructed, so the global is filled by hand before the
    // table is made.
    g_pDatabase = new CxDatabase;
    auto table = std::make_unique<TestTable>(u"late", u"", u"");
    delete static_cast<CxDatabase*>(g_pDatabase); // as the holder does at the end of the program
    // Deleting the schema clears the global. The table's destructor relies on this, as a pointer
    // left behind would lead it into freed memory.
    EXPECT_EQ(static_cast<CxDatabase*>(g_pDatabase), nullptr);
    table.reset(); // finds no schema to leave
}

TEST(CxTableWithoutSchema, CannotBeMade) {
    // The test is meaningless while a schema exists, so it stops here if an earlier test left one.
    ASSERT_EQ(static_cast<CxDatabase*>(g_pDatabase), nullptr);
    try {
        TestTable t(u"orphan", u"", u"");
        ADD_FAILURE() << "a table was made without a schema object";
    } catch (CException* e) {
        // The exception is thrown by pointer, so the handler has to release it through its own
        // Delete.
        e->Delete();
    }
}

} // namespace
