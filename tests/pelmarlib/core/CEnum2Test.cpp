/*
 * Checks two enumeration containers, CEnum2Tpl and CEnum, which map numeric ids to names and
 * titles, render a value as text and build SQL expressions that render it on the server. Behaviour
 * the two share runs through the Table interface, once for each of them; the rest is tested on the
 * concrete type. The registry tests need the application from their fixture, since enumerations
 * are found by name only after its start-up pass or their own Init. The last test sends the built
 * expressions to a database, because comparing strings cannot show that the server parses them.
 */
#include "pelmarlib/core/CEnum2.h"

#include <gtest/gtest.h>

#include "pelmarlib/core/CEnum.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/support/TestDatabase.h"

#include <memory>
#include <string>

namespace {

// One face over both families, so that the cases where they agree run over each.
class Table {
public:
    // The fixture deletes the tables through this base, so the destructor has to be virtual.
    virtual ~Table() = default;
    virtual void SetMode(ENUMMODE mode) = 0;
    // A default argument comes from the static type of the call, so calls through Table pass 0
    // although the overrides declare no default.
    virtual void Add(LONG id, LPCTSTR title, int noSql = 0) = 0;
    virtual BOOL Remove(LONG id) = 0;
    virtual BOOL Render(DWORD value, CString& out) = 0;
    virtual LONG Find(LPCTSTR text, int ignoreCase) = 0;
    virtual CString SQL(LPCTSTR column, LPCTSTR def) = 0;
};

class Tpl : public Table {
public:
    void SetMode(ENUMMODE mode) override { t.SetEnumMode(mode); }
    // The name comes before the title here, while CEnum::Add takes the title right after the id.
    // NoSQLMap is no argument of either and is set on the returned item.
    void Add(LONG id, LPCTSTR title, int noSql) override { t.AddElement(id, u"", title)->NoSQLMap = noSql; }
    BOOL Remove(LONG id) override { return t.Remove(id); }
    BOOL Render(DWORD value, CString& out) override { return t.IDToString(value, out, nullptr); }
    LONG Find(LPCTSTR text, int ignoreCase) override { return t.FindString(text, ignoreCase); }
    CString SQL(LPCTSTR column, LPCTSTR def) override { return t.GetSQL(column, def); }
    CEnum2Tpl<sEnum2> t;
};

class Dyn : public Table {
public:
    void SetMode(ENUMMODE mode) override { e.SetMode(mode); }
    void Add(LONG id, LPCTSTR title, int noSql) override { e.Add(id, title)->NoSQLMap = noSql; }
    BOOL Remove(LONG id) override { return e.Remove(id); }
    BOOL Render(DWORD value, CString& out) override { return e.IDToString(value, out); }
    LONG Find(LPCTSTR text, int ignoreCase) override { return e.FindString(text, ignoreCase); }
    CString SQL(LPCTSTR column, LPCTSTR def) override { return e.GetSQL(column, def); }
    CEnum e;
};

class BothFamilies : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Both branches are converted to the base pointer, because Tpl* and Dyn* have no common
        // type for the conditional operator.
        table = GetParam() ? std::unique_ptr<Table>(new Tpl) : std::unique_ptr<Table>(new Dyn);
    }
    std::unique_ptr<Table> table;
};

// The names shown for the runs must agree with the choice in SetUp: true builds the CEnum2Tpl
// table.
INSTANTIATE_TEST_SUITE_P(Enum, BothFamilies, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "CEnum2Tpl" : "CEnum"; });

// The value is split into bits: 7 is 1 + 2 + 4 and gives all three titles, with the blanks around
// B trimmed. 9 is 1 + 8, and the blank title of 8 adds neither text nor a separator.
TEST_P(BothFamilies, RendersBitSets) {
    table->SetMode(emBit);
    table->Add(1, u"A");
    table->Add(2, u" B ");
    table->Add(4, u"C");
    table->Add(8, u"   ");
    table->Add(static_cast<LONG>(0xFFFF0000), u"Mask");
    struct Case {
        DWORD value;
        BOOL result;
        const char16_t* text;
    } cases[] = {
        {5, TRUE, u"A, C"}, {7, TRUE, u"A, B, C"}, {8, TRUE, u""},           // blanks count as a match
        {16, FALSE, u""},   {0, FALSE, u""},       {0xFFFF0000, FALSE, u""}, // masks never match
        {9, TRUE, u"A"},
    };
    for (const Case& c : cases) {
        // The old text shows what a miss does to the output: in bit mode it is replaced even when
        // the result is FALSE, while in number mode it stays.
        CString out(u"old");
        EXPECT_EQ(table->Render(c.value, out), c.result) << c.value;
        EXPECT_EQ(out, CString(c.text)) << c.value;
    }
}

TEST_P(BothFamilies, RendersOneIdAndLeavesAMissAlone) {
    table->SetMode(emNumber);
    table->Add(1, u"Да");
    table->Add(99, u"Нет данных");
    CString out(u"old");
    EXPECT_TRUE(table->Render(99, out));
    EXPECT_EQ(out, CString(u"Нет данных"));
    out = u"old";
    EXPECT_FALSE(table->Render(5, out));
    EXPECT_EQ(out, CString(u"old"));
}

// Two ids share one title. The expected 0x60000 is both the greater id and the one added later, so
// this case alone does not settle which of the two decides.
TEST_P(BothFamilies, FindsTitlesInBothCaseModes) {
    table->Add(0x50000, u"Цвет курсора");
    table->Add(0x60000, u"Цвет курсора");
    table->Add(3, u"Кнопка");
    EXPECT_EQ(table->Find(u"Цвет курсора", 0), 0x60000);
    // Cyrillic letters have to fold as well; a comparison that folds only ASCII would return -1
    // here.
    EXPECT_EQ(table->Find(u"ЦВЕТ КУРСОРА", 1), 0x60000);
    EXPECT_EQ(table->Find(u"КНОПКА", 0), -1);
    EXPECT_EQ(table->Find(u"КНОПКА", 1), 3);
    // the case-insensitive index follows changes
    EXPECT_TRUE(table->Remove(3));
    EXPECT_EQ(table->Find(u"кнопка", 1), -1);
    EXPECT_EQ(table->Find(u"Кнопка", 0), -1);
    EXPECT_FALSE(table->Remove(3));
}

TEST_P(BothFamilies, SqlGoldenStrings) {
    table->SetMode(emNumber);
    EXPECT_EQ(table->SQL(u"c", u""), CString(u"''"));
    table->Add(1, u"Да");
    table->Add(0, u"Нет");
    table->Add(99, u"Нет данных");
    // The items were added as 1, 0, 99 but are tested in the order of their ids. Each IF holds the
    // next one as its else branch, and the default ends up innermost.
    EXPECT_EQ(table->SQL(u"c", u""), CString(u"IF(c=0, 'Нет', IF(c=1, 'Да', IF(c=99, 'Нет данных', '')))"));
    // Without a usable column the result is just the default as a literal, which can still stand
    // in a SELECT list.
    EXPECT_EQ(table->SQL(nullptr, u""), CString(u"''"));
    EXPECT_EQ(table->SQL(u"c) OR (1", u""), CString(u"''")); // never text into the statement
    EXPECT_EQ(table->SQL(u"`t`.c", u"").Left(11), CString(u"IF(`t`.c=0,"));

    table->SetMode(emBit);
    // An item whose bits are not set gives NULL, which CONCAT_WS skips together with its
    // separator. The default x has no place in this form.
    EXPECT_EQ(
        table->SQL(u"c", u"x"),
        CString(u"CONCAT_WS(', ',IF(c&0, 'Нет', NULL),IF(c&1, 'Да', NULL),IF(c&99, 'Нет данных', NULL))"));
}

TEST_P(BothFamilies, SqlSkipsNoSqlItemsAndSortsSigned) {
    table->SetMode(emBit);
    table->Add(1, u"A", 1);
    table->Add(2, u"B", 1);
    EXPECT_EQ(table->SQL(u"c", u""), CString(u"''")); // nothing to render still parses
    table->SetMode(emNumber);
    EXPECT_EQ(table->SQL(u"c", u"def"), CString(u"'def'"));

    // As a signed LONG this id is -2147483648, so it comes before 0; an unsigned order would put
    // it last. Items 1 and 2 are still in the table but stay out of the expression because of
    // NoSQLMap.
    table->Add(static_cast<LONG>(0x80000000), u"High");
    table->Add(0, u"Zero");
    EXPECT_EQ(table->SQL(u"c", u""), CString(u"IF(c=-2147483648, 'High', IF(c=0, 'Zero', ''))"));
    // Quotes of both kinds and backslashes each get a backslash, in titles and in the default
    // alike; otherwise the apostrophe would end the literal early.
    table->Add(3, u"O'Brien \\ \"q\"");
    EXPECT_EQ(
        table->SQL(u"c", u"d'"),
        CString(u"IF(c=-2147483648, 'High', IF(c=0, 'Zero', IF(c=3, 'O\\'Brien \\\\ \\\"q\\\"', 'd\\'')))"));
}

// Scanning goes by signed id, where 0xFFFF0000 is -65536 and comes before 10, 20 and 30, hence
// "mabc". The ordered array follows the additions instead, hence "camb".
TEST(CEnum2Tpl, ScanOrderAndAdditionOrder) {
    CEnum2Tpl<sEnum2> t;
    t.AddElement(30, u"c", u"C");
    t.AddElement(10, u"a", u"A");
    t.AddElement(static_cast<LONG>(0xFFFF0000), u"m", u"M");
    t.AddElement(20, u"b", u"B");
    std::u16string scan, added;
    // ScanNext has to run before the first Current: it moves the position on and ends the loop
    // when no item is left.
    for (POSITION pos = t.InitScan(); t.ScanNext(pos);)
        scan += t.Current(pos)->Name.Str();
    CxArray<sEnum2*>* order = t.GetOriginalOrderedArray();
    for (INT_PTR i = 0; i < order->GetSize(); ++i)
        added += order->GetAt(i)->Name.Str();
    EXPECT_EQ(scan, u"mabc");
    EXPECT_EQ(added, u"camb");
    EXPECT_EQ(t.GetOriginalOrderedArray(), order); // kept until the items change

    EXPECT_TRUE(t.Remove(10));
    added.clear();
    // The array is fetched again because the removal ended the life of the earlier result; the
    // pointer from before must not be used here.
    order = t.GetOriginalOrderedArray();
    for (INT_PTR i = 0; i < order->GetSize(); ++i)
        added += order->GetAt(i)->Name.Str();
    EXPECT_EQ(added, u"cmb");
}

TEST(CEnum2Tpl, ItemsSharingAnOrderAllStay) {
    CEnum2Tpl<sEnum2> t;
    // The last argument is the Order. Item 3 with order 1 comes first, and the two items with
    // order 5 follow by id, 1 before 2, although 2 was added first. Neither may replace the other.
    t.AddElement(2, u"b", u"B", u"", 0, 5);
    t.AddElement(1, u"a", u"A", u"", 0, 5);
    t.AddElement(3, u"c", u"C", u"", 0, 1);
    CxArray<sEnum2*>* order = t.GetOriginalOrderedArray();
    ASSERT_EQ(order->GetSize(), 3);
    EXPECT_EQ(order->GetAt(0)->ID, 3);
    EXPECT_EQ(order->GetAt(1)->ID, 1);
    EXPECT_EQ(order->GetAt(2)->ID, 2);
}

TEST(CEnum2Tpl, OverwritingForgetsTheOldNameAndTitle) {
    CEnum2Tpl<sEnum2> t;
    t.AddElement(1, u"Old", u"Старый");
    // Adding an id that exists replaces the item, so the count stays 1, and the lookups by name
    // and by title must drop their old entries or they would still lead to id 1.
    t.AddElement(1, u"New", u"Новый");
    EXPECT_EQ(t.NameToID(u"Old"), -1);
    EXPECT_EQ(t.FindString(u"Старый"), -1);
    EXPECT_EQ(t.NameToID(u"New"), 1);
    EXPECT_EQ(t.FindString(u"Новый"), 1);
    EXPECT_EQ(t.GetCount(), 1);

    // a name that another item took over stays with that item
    t.AddElement(2, u"Shared", u"X");
    t.AddElement(3, u"Shared", u"Y");
    t.AddElement(2, u"Other", u"X");
    EXPECT_EQ(t.NameToID(u"Shared"), 3);
    EXPECT_TRUE(t.Remove(2));
    EXPECT_EQ(t.NameToID(u"Shared"), 3);
}

TEST(CEnum2Tpl, LookupsAndFlags) {
    CEnum2Tpl<sEnum2> t;
    t.AddElement(7, u"Seven", u"Семь", u"Описание");
    t.AddElement(8, u"Empty", u"");
    t.AddElement(9, u"Empty2", u"");
    int found = -1;
    LPCTSTR def = u"default";
    // On a miss the caller's own pointer comes back, not a copy, so the comparison is between
    // addresses. The found flag tells a miss from an item whose text equals the default.
    EXPECT_EQ(t.IDToString(5, def, &found), def); // the same pointer
    EXPECT_EQ(found, 0);
    EXPECT_EQ(CString(t.IDToName(7, def, &found)), CString(u"Seven"));
    EXPECT_EQ(found, 1);
    EXPECT_EQ(CString(t.IDToDesc(7)), CString(u"Описание"));
    EXPECT_EQ(CString(t.NameToTitle(u"Seven")), CString(u"Семь"));
    // Names are compared with case, and NameToTitle takes no parameter here to change that.
    EXPECT_EQ(t.NameToTitle(u"seven", def), def);

    int flag = -1;
    EXPECT_EQ(t.FindString(u"Семь", 0, &flag), 7);
    EXPECT_EQ(flag, 1);
    // The flag does not say whether something was found: it is 1 after the exact hit, 0 after this
    // hit that ignores case, and 1 again after the miss below. A caller has to compare the
    // returned id with -1.
    EXPECT_EQ(t.FindString(u"СЕМЬ", 1, &flag), 7);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(t.FindString(u"", 0, &flag), -1);
    EXPECT_EQ(t.FindString(u"", 1, &flag), 9); // the greatest id of the empty titles
    EXPECT_EQ(t.FindString(u"нет", 1, &flag), -1);
    EXPECT_EQ(flag, 1);
}

TEST(CEnum2Tpl, CopiesKeepOrdersAndCounters) {
    CEnum2Tpl<sEnum2> src;
    src.AddElement(1, u"a", u"A", u"", 4)->NoSQLMap = 1;
    src.AddElement(2, u"b", u"B", u"", 5);
    src.AddElement(3, u"c", u"C");

    CEnum2Tpl<sEnum2> copy;
    copy.AddElement(9, u"z", u"Z");
    // Copy replaces the whole content, so item 9 is gone, and it leaves Group and NoSQLMap at 0.
    // It keeps the orders 0, 1, 2 and the counter behind them, so the next item gets 3.
    copy.Copy(src);
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(copy.Lookup(9), nullptr);
    EXPECT_EQ(copy.Lookup(1)->Group, 0);
    EXPECT_EQ(copy.Lookup(1)->NoSQLMap, 0);
    EXPECT_EQ(copy.Lookup(3)->Order, 2);
    EXPECT_EQ(copy.AddElement(4, u"d", u"D")->Order, 3);

    CEnum2Tpl<sEnum2> some;
    some.AddElement(2, u"mine", u"Mine");
    EXPECT_FALSE(some.CopyElement(src, 2)); // already there: unchanged
    EXPECT_EQ(some.Lookup(2)->Name, CString(u"mine"));
    // Unlike Copy, CopyElement takes over Group and NoSQLMap too.
    EXPECT_TRUE(some.CopyElement(src, 1));
    EXPECT_EQ(some.Lookup(1)->Group, 4);
    EXPECT_EQ(some.Lookup(1)->NoSQLMap, 1);
    EXPECT_FALSE(some.CopyElement(src, 42));

    CEnum2Tpl<sEnum2> listed;
    listed.CopyElementsList(&src, 3, 1, 0);
    EXPECT_EQ(listed.GetCount(), 2);
    // Item 3 keeps the order 2 it had in the source, although it is named first in the call.
    EXPECT_EQ(listed.Lookup(3)->Order, 2);
    EXPECT_EQ(listed.NameToID(u"a"), 1);
}

TEST(CEnum, AddsUpdatesAndMerges) {
    CEnum e;
    EXPECT_EQ(e.GetMode(), emNumber);
    CEnum::ELSTR* item = e.Add(5, u"", u"Описание", u"five");
    EXPECT_EQ(item->Title, CString(u"Описание"));
    item->Group = 3;
    item->LinkID = 7;
    e.Add(5, u"Пять", u"d", u"five");
    EXPECT_EQ(e.Find(5)->LinkID, 7); // fields other than the arguments stay
    EXPECT_TRUE(e.CheckID(5));
    EXPECT_FALSE(e.CheckID(6));

    CEnum src;
    src.SetMode(emBit);
    src.Add(5, u"Five", u"desc5")->SetFlag(18860, u"1");
    src.Add(6, u"Six");
    e.Add(1, u"One");
    // The merge takes the mode from the source, updates item 5, adds item 6 and keeps item 1,
    // which makes three items. What the source did not set on item 5, its LinkID and name,
    // survives.
    e.CopyFromEnum(&src);
    EXPECT_EQ(e.GetMode(), emBit);
    EXPECT_EQ(e.GetCount(), 3);
    EXPECT_EQ(e.Find(5)->Title, CString(u"Five"));
    EXPECT_EQ(e.Find(5)->LinkID, 7);
    EXPECT_EQ(e.Find(5)->Name, CString(u"five"));
    ASSERT_NE(e.Find(5)->pFlags, nullptr);
    EXPECT_EQ(e.Find(5)->pFlags->Find(18860, CString()), CString(u"1"));
    EXPECT_NE(e.Find(5)->pFlags.m_pObj, src.Find(5)->pFlags.m_pObj); // a copy of its own
    EXPECT_EQ(e.FindString(u"six", 1), 6);
}

TEST(CEnum, ReformatsNumericTexts) {
    CEnum e;
    e.Add(1, u"Да");
    e.Add(2, u"Нет");
    struct Case {
        const char16_t* text;
        BOOL result;
        const char16_t* after;
    } cases[] = {{u" 2", TRUE, u"Нет"}, {u"+1", TRUE, u"Да"}, {u"5", FALSE, u"5"}, {u"x", FALSE, u"x"}};
    for (const Case& c : cases) {
        CxString text(c.text);
        // The text is read as a number, with a leading blank or plus sign allowed, and replaced by
        // the title of that id. It stays as it was when no item has the id, as with 5, or when it
        // is no number, as with x.
        EXPECT_EQ(e.ReformateString(text, 0), c.result) << CString(c.text);
        EXPECT_EQ(CString(text), CString(c.after));
    }
    e.SetMode(emBit);
    // In bit mode 3 is 1 + 2, so both titles are joined.
    CxString text(u"3");
    EXPECT_TRUE(e.ReformateString(text, 0));
    EXPECT_EQ(CString(text), CString(u"Да, Нет"));
}

class CEnumRegistry : public PelmarAppFixture {};

TEST_F(CEnumRegistry, FoundByExactNameAfterTheStartUpPass) {
    // The library's own "Access" enumeration is registered too: a name of the test's own.
    auto access = std::make_unique<CEnum>();
    access->SetEnumName(u"Rights", u"Права доступа");
    EXPECT_EQ(CEnum::FromName(u"Rights"), nullptr); // not yet through the start-up pass
    App().InitStaticObjects(srgAll);
    EXPECT_EQ(CEnum::FromName(u"Rights"), access.get());
    EXPECT_EQ(CEnum::FromName(u"rights"), nullptr);
    EXPECT_EQ(CString(access->GetEnumDesc()), CString(u"Права доступа"));
    CEnum late; // made after the pass: an enumeration once its owner says so
    late.SetEnumName(u"Late", u"");
    EXPECT_EQ(CEnum::FromName(u"Late"), nullptr);
    late.Init(1);
    EXPECT_EQ(CEnum::FromName(u"Late"), &late);
    CEnum unnamed;
    unnamed.Init(1);
    // Without SetEnumName the name is a null pointer, so code that walks enumerations has to check
    // it before comparing.
    EXPECT_EQ(unnamed.GetEnumName(), nullptr);
    // The destructor has to take the object out of the registry, or FromName would return a
    // pointer to freed memory.
    access.reset();
    EXPECT_EQ(CEnum::FromName(u"Rights"), nullptr);
}

// The expressions run on the server: what they show for stored values.
class EnumSqlOnServer : public TestDatabase {};

TEST_F(EnumSqlOnServer, ExpressionsRenderStoredValues) {
    ASSERT_TRUE(Exec("SET NAMES utf8"));
    // The column is unsigned so that it can hold 2147483648, the value of bit 31, which is too
    // large for a signed INT.
    ASSERT_TRUE(Exec("CREATE TABLE t (id INT PRIMARY KEY, c INT UNSIGNED)"));
    ASSERT_TRUE(Exec("INSERT INTO t VALUES (1, 0), (2, 1), (3, 99), (4, 5), (5, 7), (6, 2147483648)"));

    CEnum2Tpl<sEnum2> yesNo;
    yesNo.AddElement(1, u"Yes", u"Да");
    yesNo.AddElement(0, u"No", u"Нет");
    yesNo.AddElement(99, u"NoData", u"Нет \"данных\" O'B \\ x");
    // Without ORDER BY the server may return rows in another order, and the checks by index rely
    // on row i holding id i + 1.
    const std::string number = "SELECT " + yesNo.GetSQL(u"c", u"?'").ToUtf8() + " FROM t ORDER BY id";
    const auto rows = Query(number);
    ASSERT_EQ(rows.size(), 6u);
    // A NULL from the server is turned into the text NULL, so it cannot pass for an empty string.
    EXPECT_EQ(rows[0][0].value_or("NULL"), "Нет");
    EXPECT_EQ(rows[1][0].value_or("NULL"), "Да");
    EXPECT_EQ(rows[2][0].value_or("NULL"), "Нет \"данных\" O'B \\ x");
    EXPECT_EQ(rows[3][0].value_or("NULL"), "?'");

    CEnum bits;
    bits.SetMode(emBit);
    bits.Add(1, u"A");
    bits.Add(2, u"B'\\");
    bits.Add(4, u"C");
    bits.Add(static_cast<int>(0x80000000), u"High");
    const auto bitRows = Query("SELECT " + bits.GetSQL(u"c").ToUtf8() + " FROM t ORDER BY id");
    ASSERT_EQ(bitRows.size(), 6u);
    EXPECT_EQ(bitRows[0][0].value_or("NULL"), "");
    EXPECT_EQ(bitRows[1][0].value_or("NULL"), "A");
    // The stored 99 is 64 + 32 + 2 + 1. Only bits 1 and 2 have items, so the others add nothing.
    EXPECT_EQ(bitRows[2][0].value_or("NULL"), "A, B'\\");
    EXPECT_EQ(bitRows[3][0].value_or("NULL"), "A, C");
    EXPECT_EQ(bitRows[4][0].value_or("NULL"), "A, B'\\, C");
    // The id is negative as an int, yet the expression must match the same bit in the unsigned
    // column.
    EXPECT_EQ(bitRows[5][0].value_or("NULL"), "High");

    // the forms with nothing to render still parse
    CEnum2Tpl<sEnum2> empty(emBit);
    // Only the number of rows matters: a statement the server rejects would not give six.
    EXPECT_EQ(Query("SELECT " + empty.GetSQL(u"c").ToUtf8() + " FROM t").size(), 6u);
    empty.AddElement(1, u"a", u"A")->NoSQLMap = 1;
    EXPECT_EQ(Query("SELECT " + empty.GetSQL(u"c").ToUtf8() + " FROM t").size(), 6u);
}

} // namespace
