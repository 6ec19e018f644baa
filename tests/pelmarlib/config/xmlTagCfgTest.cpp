/*
 * Checks the base classes for configuration elements: roots that load, save and copy whole
 * documents, records with text fields, named maps, object arrays and string pairs. The small
 * classes here plug into them: CreateTagObject receives an element name in upper case and returns
 * the object that reads that element, SetAttr takes the attributes, and BuildXML writes the
 * element back. A false result from a writer travels up through BuildXML to Save or Copy. File
 * tests run in a temporary folder.
 */
#include "pelmarlib/config/xmlTagCfg.h"

#include "pelmarlib/core/CAccStringT.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using XmlFiles = testsupport::TempFolderFixture<PelmarAppFixture>;

// A root whose default element name is X.
class XRoot : public xmlTagRootCfg {
public:
    // Replaces a null or empty name only, so a caller can still choose another one.
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override {
        return xmlTagRootCfg::BuildXML(acc, pszTagName && *pszTagName ? pszTagName : u"X");
    }
};

// A record with one text field and a failing writer switch.
class Record : public xmlTagRootCfg {
public:
    // Field names are matched without regard to case; an unknown name is reported by FALSE and
    // changes nothing.
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override {
        if (CString(pszName).CompareNoCase(u"V") != 0)
            return FALSE;
        value = pszValue;
        return TRUE;
    }
    using xmlTagRootCfg::SetFieldValue;
    // Unknown names go to the base class, which answers with the caller's default.
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) override {
        return CString(pszName).CompareNoCase(u"V") == 0
                   ? value
                   : xmlTagRootCfg::SFieldValue(pszName, pszDefault, bFlag);
    }
    // The value is appended without escaping, so tests must keep markup characters out of it. With
    // fail set the text has already been appended when false is returned, which lets the tests see
    // what a failed write leaves behind.
    bool BuildXMLAttr(CAccStringT& acc) override {
        acc.Append(u" V='");
        acc.Append(value);
        acc.Append(u"'");
        return !fail;
    }
    CString value;
    bool fail = false;
};

TEST_F(XmlFiles, SaveWritesExactBytes) {
    XRoot root;
    ASSERT_TRUE(root.Save(Path(u"x.xml")));
    EXPECT_EQ(Read("x.xml"), "<X></X>");

    xmlTagRootCfg plain;
    CAccStringT acc;
    // An empty element name falls back to Table.
    EXPECT_TRUE(plain.BuildXML(acc, u""));
    EXPECT_EQ(CString(acc.GetString()), u"<Table></Table>");

    Record record;
    record.value = u"ж";
    ASSERT_TRUE(record.Save(Path(u"r.xml")));
    // The letter becomes its two UTF-8 bytes, and no byte order mark is written in front.
    EXPECT_EQ(Read("r.xml"), "<Table V='\xD0\xB6'></Table>");
}

TEST_F(XmlFiles, FailedSaveLeavesTheOldFile) {
    Write("r.xml", "old");
    Record record;
    record.fail = true;
    // The writer fails while the document is being built, and the existing file must survive that.
    EXPECT_FALSE(record.Save(Path(u"r.xml")));
    EXPECT_EQ(Read("r.xml"), "old");
    // A folder that does not exist.
    record.fail = false;
    EXPECT_FALSE(record.Save(Path(u"missing\\r.xml")));
    // The document is closed even when its attributes failed, and the content is left out.
    record.fail = true;
    CAccStringT acc;
    EXPECT_FALSE(record.BuildXML(acc, u"R"));
    EXPECT_EQ(CString(acc.GetString()), u"<R V=''></R>");
    // No temporary files stay behind.
    int files = 0;
    // Only r.xml, written at the start, may be left, although two saves have failed.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_native))
        ++files;
    EXPECT_EQ(files, 1);
}

// A root that reads its own element Table.
class TableRoot : public xmlTagRootCfg {
public:
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) override {
        // Returns itself, so the text inside the element lands in this object's m_sText.
        return CString(pszName) == u"TABLE" ? this : nullptr;
    }
};

TEST_F(XmlFiles, LoadReadsUtf8AndReportsErrors) {
    Write("t.xml", "\xEF\xBB\xBF<Table>\xD0\xB6 #1</Table>");
    TableRoot root;
    ASSERT_TRUE(root.Load(Path(u"t.xml")));
    // The byte order mark is skipped, the two bytes become one letter, and #1 is decoded to the
    // opening bracket.
    EXPECT_EQ(root.m_sText, u"ж <");

    // The missing end tag makes this a parse error.
    Write("bad.xml", "<Table>");
    TableRoot bad;
    EXPECT_FALSE(bad.Load(Path(u"bad.xml")));
    EXPECT_NE(App().GetErrorMessage(TRUE).Find(u"(18908)"), -1);
    EXPECT_FALSE(bad.Load(Path(u"none.xml")));
    EXPECT_FALSE(App().HasErrors()); // an unreadable file gives no parse message
}

TEST(xmlTagCfgData, NumbersAndNulls) {
    Record record;
    // Calls go through the base class reference, so its typed overloads are used; they end in the
    // text version that Record overrides.
    CDXRecord& dx = record;
    EXPECT_TRUE(dx.SetFieldValue(u"v", 2.5));
    // A number is kept as text with six decimals.
    EXPECT_EQ(record.value, u"2.500000");
    EXPECT_TRUE(dx.SetFieldValue(u"V", static_cast<LONG>(-7)));
    EXPECT_EQ(dx.LFieldValue(u"v"), -7);
    EXPECT_TRUE(dx.SetFieldNull(u"v"));
    // Null has no form of its own in a text field: it is stored as an empty string.
    EXPECT_EQ(record.value, u"");
    EXPECT_FALSE(dx.SetFieldValue(u"other", 1.0));
    EXPECT_EQ(dx.SFieldValue(u"other", u"def"), u"def");
    dx.SetDXIndex(u"17");
    EXPECT_EQ(dx.GetDXIndex(), u"17");
    EXPECT_TRUE(dx.ApplyDXRecordAction(eaAddRecord, nullptr));
}

// ---- maps

class Item : public xmlTagCfg {
public:
    xmlTagCfgBase* SetAttr(xmlTagCfgAttr& attr) override {
        value = attr.GetAttr(u"V");
        // Returning itself keeps this item as the reader of whatever is nested in the element.
        return this;
    }
    bool BuildXML(CAccStringT& acc, LPCTSTR) override {
        acc.Append(u"<Item V='");
        acc.Append(value);
        acc.Append(u"'/>");
        // The element is appended before the failure is reported, so a failing item still shows up
        // in the output.
        return value != u"fail";
    }
    CString value;
};

class ItemMap : public xmlTagMapCfg {
public:
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override {
        // The new item is handed to the map, which frees it when the entry is replaced or removed.
        // Other names go on to the base class, which handles the change and remove control
        // elements.
        if (CString(pszName) == u"ITEM")
            return AddItem(new Item, attr);
        return xmlTagMapCfg::CreateTagObject(pszName, attr);
    }
    std::string Names() const {
        std::string out;
        // InitScan gives the start position and ScanNext moves it on, returning false at the end.
        // The cast holds because CreateTagObject puts nothing but Item objects into the map.
        for (int pos = InitScan(); ScanNext(pos);)
            out += GetIndex(pos).ToUtf8() + "=" + static_cast<Item*>(GetElement(pos))->value.ToUtf8() + " ";
        return out;
    }
};

class MapDoc : public xmlTagRootCfg {
public:
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) override {
        return CString(pszName) == u"MAP" ? &map : nullptr;
    }
    // One map serves all parses of the document. Opening the element again does not empty it, so
    // each step of the sequence test builds on the one before.
    ItemMap map;
};

TEST(xmlTagMapCfg, ChangeAndRemoveSequences) {
    MapDoc doc;
    ASSERT_TRUE(
        doc.ParseXML(u"<Map><Item Name='A' V='1'/><Item Name='B' V='2'/><Item Name='C' V='3'/></Map>"));
    EXPECT_EQ(doc.map.Names(), "A=1 B=2 C=3 ");

    // A change followed by an item replaces the entry in place under the item's name.
    ASSERT_TRUE(doc.ParseXML(u"<Map><XML:MAP:CHANGE Name='B'/><Item Name='D' V='4'/></Map>"));
    EXPECT_EQ(doc.map.Names(), "A=1 D=4 C=3 ");
    EXPECT_EQ(doc.map.Lookup(u"B"), nullptr);
    // The pending name is used once.
    ASSERT_TRUE(doc.ParseXML(u"<Map><xml:map:remove name='C'/><Item Name='E' V='5'/></Map>"));
    EXPECT_EQ(doc.map.Names(), "A=1 D=4 E=5 ");
    // Adding under an existing name moves the entry to the end with the new element.
    ASSERT_TRUE(doc.ParseXML(u"<Map><Item Name='A' V='6'/></Map>"));
    EXPECT_EQ(doc.map.Names(), "D=4 E=5 A=6 ");
    // Renaming onto another entry's name replaces that entry, so each name stays once.
    ASSERT_TRUE(doc.ParseXML(u"<Map><XML:MAP:CHANGE Name='D'/><Item Name='A' V='7'/></Map>"));
    // Traced from "D=4 E=5 A=6": the new A=7 takes the place of D, and the old A=6 at the end is
    // dropped.
    EXPECT_EQ(doc.map.Names(), "A=7 E=5 ");
    EXPECT_EQ(static_cast<Item*>(doc.map.Lookup(u"A"))->value, u"7");
    // A change of a missing name adds at the end; names are case-sensitive.
    ASSERT_TRUE(doc.ParseXML(u"<Map><XML:MAP:CHANGE Name='a'/><Item Name='a' V='8'/></Map>"));
    EXPECT_EQ(doc.map.Names(), "A=7 E=5 a=8 ");

    // A control element without NAME records 18905 and goes on.
    ASSERT_TRUE(doc.ParseXML(u"<Map><XML:MAP:REMOVE/></Map>", nullptr, FALSE));
    ASSERT_EQ(doc.GetErrors().GetCount(), 1);
    EXPECT_EQ(doc.GetErrors().GetAt(0)->nCode, 18905);
    // The faulty remove deletes nothing, so all three entries are still there.
    EXPECT_EQ(doc.map.GetCount(), 3);

    CAccStringT acc;
    EXPECT_TRUE(doc.map.BuildXML(acc));
    EXPECT_EQ(CString(acc.GetString()), u"<Item V='7'/><Item V='5'/><Item V='8'/>");
    static_cast<Item*>(doc.map.Lookup(u"E"))->value = u"fail";
    acc.Reset();
    EXPECT_FALSE(doc.map.BuildXML(acc));
    // Writing stops at the first item that fails, so the third one is missing.
    EXPECT_EQ(CString(acc.GetString()), u"<Item V='7'/><Item V='fail'/>");

    EXPECT_TRUE(doc.map.Remove(u"E"));
    // Removing a name that is already gone is reported by false, without any other effect.
    EXPECT_FALSE(doc.map.Remove(u"E"));
    doc.map.RemoveAll();
    EXPECT_TRUE(doc.map.IsEmpty());
    int pos = doc.map.InitScan();
    EXPECT_FALSE(doc.map.ScanNext(pos));
}

TEST(xmlTagMapCfg, EntryDroppedWhileItIsOpen) {
    // An item nested in itself: the inner one replaces the outer, which is still being read, and a
    // remove inside an item names that item. The reader must not touch freed elements.
    MapDoc doc;
    // The text after the inner item still belongs to the outer one, which the map has already
    // given up by then.
    ASSERT_TRUE(doc.ParseXML(u"<Map><Item Name='A' V='1'><Item Name='A' V='2'/>t</Item></Map>"));
    EXPECT_EQ(doc.map.Names(), "A=2 ");
    // B is removed while its own element is open, so only the entry from the parse above is left.
    ASSERT_TRUE(doc.ParseXML(u"<Map><Item Name='B' V='3'><XML:MAP:REMOVE Name='B'/>t</Item></Map>"));
    EXPECT_EQ(doc.map.Names(), "A=2 ");
}

// ---- arrays and string maps

class Entry : public xmlTagCfg {
public:
    xmlTagCfgBase* SetAttr(xmlTagCfgAttr& attr) override {
        id = attr.GetAttr(u"ID");
        return this;
    }
    // Uses the name handed in, so the array's caller decides what its entries are called.
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override {
        acc.Append(u"<");
        acc.Append(pszTagName);
        acc.Append(u" id='");
        acc.Append(id);
        acc.Append(u"'/>");
        return true;
    }
    CString id;
};

class EntryArray : public xmlObjectsArrayTag<Entry> {
public:
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override {
        // AddNew creates the entry inside the array, and SetAttr returns that entry as the reader
        // of the element.
        return CString(pszName) == u"E" ? AddNew()->SetAttr(attr) : nullptr;
    }
};

class ArrayDoc : public xmlTagRootCfg {
public:
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) override {
        if (CString(pszName) == u"LIST")
            return &list;
        return CString(pszName) == u"PAIRS" ? &pairs : nullptr;
    }
    EntryArray list;
    xmlTagCfgMapStringString pairs;
};

TEST(xmlObjectsArrayTag, EachOccurrenceStartsEmpty) {
    ArrayDoc doc;
    ASSERT_TRUE(doc.ParseXML(u"<List><E id='1'/><E id='2'/></List>"));
    ASSERT_EQ(doc.list.GetCount(), 2);
    ASSERT_TRUE(doc.ParseXML(u"<List><E id='3'/></List>"));
    ASSERT_EQ(doc.list.GetCount(), 1);
    EXPECT_EQ(doc.list.GetAt(0)->id, u"3");
    // The list reopened from inside one of its own entries.
    ASSERT_TRUE(doc.ParseXML(u"<List><E id='4'><List><E id='5'/></List></E></List>"));
    // Opening the list empties it, and that includes entry 4 whose element is still being read;
    // only entry 5 remains.
    ASSERT_EQ(doc.list.GetCount(), 1);
    EXPECT_EQ(doc.list.GetAt(0)->id, u"5");

    CAccStringT acc;
    EXPECT_TRUE(doc.list.BuildXML(acc, u"E"));
    EXPECT_EQ(CString(acc.GetString()), u"<E id='5'/>");
}

TEST(xmlTagCfgMapStringString, PairsReadAndWritten) {
    ArrayDoc doc;
    ASSERT_TRUE(doc.ParseXML(u"<Pairs>ignored<S S='k'>one</S><s s='k'>two</s><S S='a b'> x#1 </S></Pairs>"));
    // Three pairs were read, but k occurs twice and keeps the later text. The element name may be
    // in either case, and text directly inside Pairs is dropped.
    EXPECT_EQ(doc.pairs.m_map.GetCount(), 2);
    CString value;
    ASSERT_TRUE(doc.pairs.m_map.Lookup(u"k", value));
    EXPECT_EQ(value, u"two");
    ASSERT_TRUE(doc.pairs.m_map.Lookup(u"a b", value));
    // Blanks around the text are part of the value.
    EXPECT_EQ(value, u" x< ");
    // The pairs are not offered as record fields: a key that exists yields neither its value nor
    // the default.
    EXPECT_EQ(doc.pairs.SFieldValue(u"k", u"d"), u"");

    CAccStringT acc;
    EXPECT_TRUE(doc.pairs.BuildXML(acc));
    const CString written(acc.GetString());
    EXPECT_NE(written.Find(u"<S S='k'>two</S>"), -1);
    // Outer blanks are written as #4 so that they survive reading; the blank inside the key needs
    // no code.
    EXPECT_NE(written.Find(u"<S S='a b'>#4x#1#4</S>"), -1);

    // Written pairs read back whole.
    ArrayDoc back;
    ASSERT_TRUE(back.ParseXML(CString(u"<Pairs>") + written + u"</Pairs>"));
    ASSERT_TRUE(back.pairs.m_map.Lookup(u"a b", value));
    EXPECT_EQ(value, u" x< ");

    // Without the key attribute the pair is kept under the empty key, with 18905.
    ArrayDoc missing;
    ASSERT_TRUE(missing.ParseXML(u"<Pairs><S>v</S></Pairs>", nullptr, FALSE));
    EXPECT_EQ(missing.GetErrors().GetCount(), 1);
    ASSERT_TRUE(missing.pairs.m_map.Lookup(u"", value));
    EXPECT_EQ(value, u"v");
}

TEST(xmlTagRootCfg, CopyReadsWhatTheOtherWrites) {
    Record from;
    from.value = u"v";
    // Stands in for an unlike target class: Copy passes text, not members, so the target only has
    // to understand the Table element that the source writes.
    class Reader : public xmlTagRootCfg {
    public:
        xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override {
            if (CString(pszName) == u"TABLE")
                value = attr.GetAttr(u"V");
            return this;
        }
        CString value;
    } to;
    ASSERT_TRUE(to.Copy(from));
    EXPECT_EQ(to.value, u"v");
    from.fail = true;
    // When the source cannot be written completely, Copy must report it and not count the partial
    // text as a success.
    EXPECT_FALSE(to.Copy(from));
}

} // namespace
