/*
 * Writes the configuration, language and dictionary classes as XML, reads them back and checks
 * that both directions agree. Values can be reached through typed getters and setters or by field
 * name through CDXRecord, and both work on the same stored data. The reader undoes the "#" escapes
 * that the writer puts in, and a second read into the same object replaces what the first one
 * left.
 */
#include "pelmarlib/config/XmlBoundClasses.h"

#include "pelmarlib/core/CAccStringT.h"

#include <gtest/gtest.h>

namespace {

// With an empty tag the element is written under its class name; a given tag replaces it.
CString Built(xmlTagCfgData& element, LPCTSTR pszTag = u"") {
    CAccStringT acc;
    element.BuildXML(acc, pszTag);
    return CString(acc.GetString());
}

TEST(XmlBoundClasses, ConfigurationWrittenAndRead) {
    _baseConfiguration cfg;
    cfg.set_AppName(u"a'b");
    cfg.set_Version(3);
    EXPECT_EQ(Built(cfg), u"<_baseConfiguration  AppName='a#9b' Version='3'></_baseConfiguration>");

    _baseConfiguration read;
    // The tag name matches in spite of its different case. #3 stands for "#", so #31 gives "#1";
    // undoing it a second time would turn that into "<".
    ASSERT_TRUE(read.ParseXML(u"<_BaseConfiguration AppName='#31'/>"));
    EXPECT_EQ(read.get_AppName(), u"#1"); // unescaped once, by the reader
    EXPECT_EQ(read.get_Version(), 0);
    ASSERT_TRUE(read.ParseXML(Built(cfg)));
    EXPECT_EQ(read.get_AppName(), u"a'b");
    EXPECT_EQ(read.get_Version(), 3);
    EXPECT_EQ(CString(_baseConfiguration::field_AppName()), u"APPNAME");
}

TEST(XmlBoundClasses, FieldsByName) {
    _baseLanguage lang;
    EXPECT_EQ(lang.get_Name(u"def"), u"def");
    lang.set_Name(u"ru");
    EXPECT_EQ(lang.get_Name(u"def"), u"ru");

    // Field names work in either case here, and a value set as text or as a LONG comes back as a
    // number from the typed getter.
    CDXRecord& dx = lang;
    EXPECT_TRUE(dx.SetFieldValue(u"codepage", u"1251"));
    EXPECT_EQ(lang.get_CodePage(), 1251);
    EXPECT_EQ(dx.SFieldValue(u"CODEPAGE"), u"1251");
    EXPECT_EQ(dx.LFieldValue(u"CodePage"), 1251);
    EXPECT_TRUE(dx.SetFieldValue(u"BuildID", static_cast<LONG>(42)));
    EXPECT_EQ(lang.get_BuildID(), 42);
    EXPECT_TRUE(dx.SetFieldValue(u"title", u"Русский"));
    EXPECT_EQ(dx.SFieldValue(u"Title"), u"Русский");
    // An unknown name is refused and stores nothing, so reading it gives the caller's default.
    EXPECT_FALSE(dx.SetFieldValue(u"Other", u"x"));
    EXPECT_EQ(dx.SFieldValue(u"Other", u"dflt"), u"dflt");
}

TEST(XmlBoundClasses, LanguageWithDictionary) {
    const CString text =
        u"<_baseLanguage Name='ru' Title='Русский' CODEPAGE='1251' Author='a' Desc='d' BUILDID='9'>"
        u"<Dic><T I='1' O='Файл' S='File'/><T I='2' O=' x ' S='y'>note</T></Dic></_baseLanguage>";
    _baseLanguage lang;
    ASSERT_TRUE(lang.ParseXML(text));
    EXPECT_EQ(lang.get_Title(), u"Русский");
    EXPECT_EQ(lang.get_CodePage(), 1251);
    EXPECT_EQ(lang.get_BuildID(), 9);
    ASSERT_EQ(lang.m_Dic.GetCount(), 2);
    EXPECT_EQ(lang.m_Dic.GetAt(0)->get_O(), u"Файл");
    EXPECT_EQ(lang.m_Dic.GetAt(1)->get_O(), u" x ");
    EXPECT_EQ(lang.m_Dic.GetAt(1)->m_sText, u"note");

    // Read twice, the entries are there once.
    ASSERT_TRUE(lang.ParseXML(text));
    EXPECT_EQ(lang.m_Dic.GetCount(), 2);

    // The writer uses its own spelling of the names, so CODEPAGE comes out as CodePage. The blanks
    // around x are written as #4, which keeps them when the text is read again.
    EXPECT_EQ(Built(lang),
              u"<_baseLanguage  Name='ru' Title='Русский' CodePage='1251' Author='a' Desc='d' BuildID='9'>"
              u"<Dic><T  I='1' O='Файл' S='File'></T><T  I='2' O='#4x#4' S='y'>note</T></Dic>"
              u"</_baseLanguage>");
    // What is written reads back to the same document, blanks at the ends of values included.
    _baseLanguage back;
    ASSERT_TRUE(back.ParseXML(Built(lang)));
    EXPECT_EQ(Built(back), Built(lang));
    EXPECT_EQ(back.m_Dic.GetAt(1)->get_O(), u" x ");

    // A T outside Dic is not a dictionary entry.
    _baseLanguage stray;
    // The language has no object for a T directly below it, hence 18912. FALSE keeps the entry in
    // the object's own list, where the next line reads it.
    EXPECT_FALSE(stray.ParseXML(u"<_baseLanguage><T I='1'/></_baseLanguage>", nullptr, FALSE));
    EXPECT_EQ(stray.GetErrors().GetAt(0)->nCode, 18912);
}

TEST(XmlBoundClasses, DicReopenedInsideAnEntry) {
    // An entry's unknown child DIC is answered by the language: the Dic starts again while the entry
    // being read is still open; the reader must go on safely.
    _baseLanguage lang;
    ASSERT_TRUE(
        lang.ParseXML(u"<_baseLanguage><Dic><T I='1'><Dic><T I='2'/></Dic></T></Dic></_baseLanguage>"));
    // The inner Dic empties the list that held entry 1, and only entry 2 is added after that.
    ASSERT_EQ(lang.m_Dic.GetCount(), 1);
    EXPECT_EQ(lang.m_Dic.GetAt(0)->get_I(), u"2");
}

TEST(XmlBoundClasses, DictionaryEntryAsDocument) {
    _DicData entry;
    ASSERT_TRUE(entry.ParseXML(u"<_dicdata I='k' O='o' S='s'>text</_dicdata>"));
    EXPECT_EQ(entry.get_I(), u"k");
    EXPECT_EQ(Built(entry), u"<_DicData  I='k' O='o' S='s'>text</_DicData>");
    EXPECT_EQ(Built(entry, u"T"), u"<T  I='k' O='o' S='s'>text</T>");
}

} // namespace
