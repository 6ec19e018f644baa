/*
 * Checks the library's built-in enumeration tables from several sides: their sizes and modes,
 * their constants against lookups by name, their titles, and the order of their items. The helpers
 * for message keys and HTML colours are tested beside them. The last test reads the XML
 * description kept as a resource, takes it apart with regular expressions and compares each table
 * it lists with the live one, so a table and its description have to be changed together.
 */
#include "pelmarlib/core/BuiltinEnums.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

TEST(BuiltinEnums, CountsAndModes) {
    struct Case {
        CEnum2* table;
        int count;
        ENUMMODE mode;
    } cases[] = {
        {g_pErrors.Get(), 21, emNumber},     {g_pDatabaseFlags.Get(), 9, emNumber},
        {g_pEnum2Flags.Get(), 3, emNumber},  {g_pEditActions.Get(), 8, emNumber},
        {g_pColors.Get(), 138, emNumber},    {g_pCloseDocumentActions.Get(), 3, emNumber},
        {g_pControlType.Get(), 4, emNumber}, {g_pValuesType.Get(), 6, emNumber},
        {g_pCoWndFlags.Get(), 7, emNumber},  {g_pAppStyleObjects.Get(), 5, emNumber},
        {g_pDrawBackground.Get(), 7, emBit}, {g_pMOSTATUS.Get(), 4, emBit},
        {g_pYesNo.Get(), 3, emNumber},       {g_pAppColors.Get(), 28, emNumber},
        {g_pFieldType.Get(), 22, emBit},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.table->GetCount_sEnum2(), c.count);
        EXPECT_EQ(c.table->GetEnumMode(), c.mode);
    }
}

TEST(BuiltinEnums, ConstantsMatchTheTables) {
    // The literal id stands between the constant and the table, so changing both of them alike
    // still fails here. The byName lookups run while the array is being built, before the loop
    // starts. The cast on 0x80000000 is needed because that value does not fit a signed LONG and
    // braces refuse the narrowing.
    struct Case {
        LONG constant;
        LONG id;
        const char16_t* name;
        LONG byName;
    } cases[] = {
        {_ERR_XML_UNEXPECTED_CLOSE_TAG, 18909, u"_ERR_XML_UNEXPECTED_CLOSE_TAG",
         g_pErrors->NameToID(u"_ERR_XML_UNEXPECTED_CLOSE_TAG")},
        {_ERR_CFG_INVALID_CFG, 19288, u"_ERR_CFG_INVALID_CFG", g_pErrors->NameToID(u"_ERR_CFG_INVALID_CFG")},
        {xtfRequered, 18860, u"Requered", g_pDatabaseFlags->NameToID(u"Requered")},
        {eaAddRecord, 5616, u"AddRecord", g_pEditActions->NameToID(u"AddRecord")},
        {eaNoAction, 0, u"NoAction", g_pEditActions->NameToID(u"NoAction")},
        {DarkSeaGreen, 0x008BBC8F, u"DarkSeaGreen", g_pColors->NameToID(u"DarkSeaGreen")},
        {cwfAll, -1, u"All", g_pCoWndFlags->NameToID(u"All")},
        {vtNULL, 6, u"NULL", g_pValuesType->NameToID(u"NULL")},
        {NoData, 99, u"NoData", g_pYesNo->NameToID(u"NoData")},
        {clrCursorText, 0x00060000, u"CursorText", g_pAppColors->NameToID(u"CursorText")},
        {ftFlatKey, 0x08800001, u"FlatKey", g_pFieldType->NameToID(u"FlatKey")},
        {ftNoDebugCheck, static_cast<LONG>(0x80000000), u"NoDebugCheck",
         g_pFieldType->NameToID(u"NoDebugCheck")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.constant, c.id) << CString(c.name);
        EXPECT_EQ(c.byName, c.id) << CString(c.name);
    }
}

TEST(BuiltinEnums, TitlesWithoutATranslation) {
    EXPECT_EQ(CString(g_pErrors->IDToString(18909)), CString(u"XML: Неожаданый закрывающий тег"));
    // Comparing two pointers compares addresses: for an unknown id the caller gets back the very
    // default it passed, not a copy of its text.
    LPCTSTR def = u"def";
    EXPECT_EQ(g_pErrors->IDToString(12345, def), def);
    EXPECT_EQ(CString(g_pValuesType->IDToString(vtNULL)), CString(u"NULL"));
    EXPECT_EQ(CString(g_pErrors->IDToString(_ERR_REQUIRED_FIELD)).Find(u"'{field}'</b> не заполнено"), 21);
    // the later of two equal titles
    EXPECT_EQ(g_pAppColors->FindString(u"Цвет курсора"), clrCursorText);
    EXPECT_EQ(g_pColors->FindString(u"darkseagreen", 1), 0x008BBC8F);

    CString out;
    // This overload writes the title into out and reports success through its result.
    EXPECT_TRUE(g_pFieldType->IDToString(static_cast<DWORD>(ftROWID), out));
    EXPECT_EQ(out, CString(u"Integer"));
}

TEST(BuiltinEnums, ColourScanAndAdditionOrder) {
    xColors* colors = g_pColors.Get();
    // Scanning starts with Black although Aquamarine was added first, so the scan order and the
    // order of addition are two separate things, and the second has to be asked for with
    // GetOriginalOrderedArray.
    POSITION pos = colors->InitScan();
    ASSERT_TRUE(colors->ScanNext(pos));
    EXPECT_EQ(colors->Current(pos)->Name, CString(u"Black"));
    CxArray<sColors*>* order = colors->GetOriginalOrderedArray();
    ASSERT_EQ(order->GetSize(), 138);
    EXPECT_EQ(order->GetAt(0)->Name, CString(u"Aquamarine"));
    EXPECT_EQ(order->GetAt(1)->Name, CString(u"Green"));
    EXPECT_EQ(order->GetAt(2)->Name, CString(u"Brown"));
    EXPECT_EQ(order->GetAt(137)->Name, CString(u"YellowGreen"));
    // Red sits in the lowest byte and blue in the third, the reverse of HTML notation: Gold is ff
    // d7 00 there and 0x0000D7FF here.
    struct Sample {
        const char16_t* name;
        LONG id;
    } samples[] = {{u"Aquamarine", 0x00D4FF7F}, {u"Brown", 0x002A2AA5}, {u"Red", 0x000000FF},
                   {u"White", 0x00FFFFFF},      {u"Navy", 0x00800000},  {u"Gold", 0x0000D7FF}};
    for (const Sample& s : samples)
        EXPECT_EQ(colors->NameToID(s.name), s.id) << CString(s.name);
    // -1 means that no item has the name; the whole name has to match, so Aquamarine does not
    // answer for Aqua.
    EXPECT_EQ(colors->NameToID(u"Aqua"), -1);
}

// The first fill uses up the orders 0 to 2. The second replaces the items under the same ids and
// goes on counting, so Yes comes back with order 3 while the table still holds three items.
TEST(BuiltinEnums, RefillingKeepsOneItemPerIdWithLaterOrders) {
    xYesNo table;
    table.OnCreateInit();
    table.OnCreateInit();
    EXPECT_EQ(table.GetCount(), 3);
    CxArray<sYesNo*>* order = table.GetOriginalOrderedArray();
    EXPECT_EQ(order->GetAt(0)->ID, Yes);
    EXPECT_EQ(order->GetAt(0)->Order, 3);
    EXPECT_EQ(order->GetAt(2)->ID, NoData);
}

TEST(BuiltinEnums, MessageKeys) {
    // the first ten characters transliterated, other characters "_" (runs merged, none trailing),
    // then the CRC-32 of the whole text in Windows-1251 without its sign
    struct Case {
        const char16_t* text;
        const char16_t* key;
    } cases[] = {
        {u"Ошибка", u"msgGen_oshibka_1561653157"},
        {u"XML: Неожаданый закрывающий тег", u"msgGen_xml_neoja_679663793"},
        {u"Щука, ёж", u"msgGen_shchuka_j_20011194"},
        {u"Добавить запись", u"msgGen_dobavit_z_297610003"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GenerateMessageKey(c.text), CString(c.key));
}

class BuiltinEnumsTranslated : public PelmarAppFixture {};

// Titles are translated while a table is being filled, so the mapping has to be set before
// OnCreateInit. The test fills a table of its own because the shared g_pYesNo may already have
// been filled by an earlier test. No has no mapping and keeps its Russian title.
TEST_F(BuiltinEnumsTranslated, TitlesComeFromTheDictionaryAtFirstFill) {
    App().MapString(u"Да", u"Yes");
    xYesNo table;
    table.OnCreateInit();
    EXPECT_EQ(CString(table.IDToString(Yes)), CString(u"Yes"));
    EXPECT_EQ(CString(table.IDToString(No)), CString(u"Нет"));
}

// Both directions swap red and blue. A code is read in pairs, each as far as its digits go: in
// #f_zz00 the pair f_ gives red 0x0F and zz gives 0. Fewer than six digits is no colour, and
// characters after the sixth are ignored. 0xFFFFFFFF stands for Transparent as well as for text
// that names no colour, so a caller can't tell these apart.
TEST(BuiltinEnums, HtmlColours) {
    EXPECT_EQ(HTMLColor(0x00D4FF7F), CString(u"7fffd4"));
    EXPECT_EQ(HTMLColor(0x000000FF), CString(u"ff0000"));
    struct Case {
        const char16_t* text;
        DWORD colour;
    } cases[] = {
        {u"#FF0000", 0x000000FF},      {u" Transparent ", 0xFFFFFFFF}, {u"darkseagreen", 0x008BBC8F},
        {u"DarkSeaGreen", 0x008BBC8F}, {u"#ff00", 0xFFFFFFFF},         {u"#00ff00zz", 0x0000FF00},
        {u"#f_zz00", 0x0000000F},      {u"nocolour", 0xFFFFFFFF},      {u"", 0xFFFFFFFF},
        {u"black", 0x00000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorFromHTML(c.text), c.colour) << CString(c.text);
}

} // namespace

#include "pelmarlib/core/CxString.h"

#include <map>
#include <regex>
#include <string>

namespace {

struct Described {
    std::string mode;
    std::string prefix;
    std::vector<std::smatch> items;
};

// Turns the two-character codes of the description back into the characters they stand for, so
// "#1b#2" becomes "<b>". Each replacement is one character long, which is why the search goes on
// at at + 1.
std::string Unescape(std::string text) {
    const std::pair<const char*, const char*> codes[] = {{"#1", "<"}, {"#2", ">"}, {"#9", "'"}, {"#6", "\n"}};
    for (const auto& [code, ch] : codes)
        for (size_t at = text.find(code); at != std::string::npos; at = text.find(code, at + 1))
            text.replace(at, 2, ch);
    return text;
}

// The library carries the description the tables were written from; it must say what they hold.
TEST(BuiltinEnums, DescriptionResourceMatchesTheTables) {
    const std::string xml = CString(CxString().LoadHTML(5639, 1)).ToUtf8();
    // Stops here if the resource did not load as expected, since the checks below would otherwise
    // run over the wrong text.
    ASSERT_NE(xml.find("<DLLExport Name=\"LE\">"), std::string::npos);

    struct Table {
        CEnum2* table;
        ENUMMODE mode;
        const char* prefix;
    };
// Makes one map entry from each row of PELMAR_BUILTIN_ENUMS: the table name becomes the key and,
// joined to g_p, the global to read, while the prefix becomes text. The rows argument is dropped,
// because the items are read from the live table.
#define PELMAR_TEST_TABLE(N, P, mode, rows) {#N, {g_p##N.Get(), mode, #P}},
    std::map<std::string, Table> tables = {PELMAR_BUILTIN_ENUMS(PELMAR_TEST_TABLE)};
#undef PELMAR_TEST_TABLE
    // The description may give an id as a command name instead of a number, and these are the
    // values to put in its place; ID_INSERT, for example, is 5616, the id of eaAddRecord.
    const std::map<std::string, LONG> commands = {
        {"ID_INSERT", 5616}, {"ID_CHANGE", 5615},  {"ID_REMOVE", 5617}, {"ID_VIEW", 5618},
        {"ID_SELECT", 5619}, {"ID_REPLACE", 5566}, {"ID_COPY", 5970}};

    // The groups are mode, name, prefix and body. The body uses [^] because a dot does not match
    // line breaks, and the lazy *? ends it at the first closing tag instead of the last one in the
    // text.
    const std::regex tableRe("<Enum2 Mode=\"(\\w+)\" Name=\"(\\w+)\" Prefix=\"(\\w*)\"[^>]*>([^]*?)</Enum2>");
    // The optional comment opener is part of the match so that an item commented out can be told
    // apart; without it the Item inside the comment would match like a live one. The title is
    // optional too.
    const std::regex itemRe("(?:<!--)?<Item Name=\"(\\w+)\" id=\"([^\"]+)\"(?: Title=\"([^\"]*)\")?/>");
    int seen = 0;
    for (std::sregex_iterator t(xml.begin(), xml.end(), tableRe), end; t != end; ++t, ++seen) {
        const std::string name = (*t)[2];
        // Has to stop the test on an unknown name, because tables.at would throw for it.
        ASSERT_TRUE(tables.count(name)) << name;
        const Table& table = tables.at(name);
        EXPECT_EQ((*t)[1] == "emBit" ? emBit : emNumber, table.mode) << name;
        EXPECT_EQ((*t)[3].str(), std::string(table.prefix)) << name;
        // The item matches keep iterators into this string, so it needs a name and has to outlive
        // the inner loop.
        const std::string body = (*t)[4];
        int items = 0;
        for (std::sregex_iterator i(body.begin(), body.end(), itemRe); i != end; ++i) {
            if ((*i)[0].str().rfind("<!--", 0) == 0)
                continue; // left out of the table
            ++items;
            const std::string itemName = (*i)[1], idText = (*i)[2];
            LONG id = 0;
            if (commands.count(idText)) {
                id = commands.at(idText);
            } else if (const size_t bar = idText.find(" | "); bar != std::string::npos) {
                // Skips the three characters of " | " and the prefix to get the bare item name.
                // With the prefix ft, "0x10 | ftAbc" gives 0x10 combined with the id that
                // g_pFieldType holds for Abc.
                const std::string base = idText.substr(bar + 3 + std::string(table.prefix).size());
                id = static_cast<LONG>(std::stoul(idText.substr(0, bar), nullptr, 0)) |
                     g_pFieldType->NameToID(CString::FromUtf8(base));
            } else {
                // Base 0 accepts decimal as well as 0x notation. Reading unsigned lets 0x80000000
                // through where long has 32 bits, and "-1" wraps round and comes back as -1 after
                // the cast.
                id = static_cast<LONG>(std::stoul(idText, nullptr, 0));
            }
            // An item without a Title attribute shows its name as its title.
            const std::string title = (*i)[3].matched ? Unescape((*i)[3]) : itemName;
            int found = 0;
            const sEnum2* item = table.table->Lookup_sEnum2(id);
            ASSERT_NE(item, nullptr) << name << "." << itemName;
            EXPECT_EQ(item->Name.ToUtf8(), itemName) << name;
            EXPECT_EQ(CString(table.table->IDToString(static_cast<int>(id), nullptr, &found)).ToUtf8(), title)
                << name << "." << itemName;
        }
        // Covers the other direction: an item that the table holds but the description lacks makes
        // the counts differ.
        EXPECT_EQ(items, table.table->GetCount_sEnum2()) << name;
    }
    // Without this count the test would pass if the pattern matched no table, or if one were
    // dropped from the description.
    EXPECT_EQ(seen, 15);
}

} // namespace
