/*
 * Checks how a language and its dictionary pass between XML text and memory. XML2Parser fills an
 * xLanguageBase or a bare xDic, and BuildXMLAttr and BuildXML append the text form to a
 * CAccStringT. Characters that would disturb the markup travel as a number sign and a code, so the
 * tests look at both the escaped and the restored form.
 */
#include "pelmarlib/config/xLanguageBase.h"

#include <gtest/gtest.h>

#include "pelmarlib/core/CAccStringT.h"
#include "tests/pelmarlib/config/ConfigTestSupport.h"

namespace {

// Lookup leaves the value alone when the key is absent, so the preset text tells a missing entry
// from an empty translation.
CString Value(const CMapStringToString& map, LPCTSTR pszKey) {
    CString value(u"<missing>");
    map.Lookup(pszKey, value);
    return value;
}

TEST(xLanguageBase, ReadsAttributesAndDictionary) {
    cfgtest::TestLanguage language;
    // Gives the parser the same language object whatever the outer element is called; p has no
    // initial value and must be set before parsing.
    struct Root : public _XML2Processor {
        xLanguageBase* p;
        _XML2Tag* CreateTagObject(LPCTSTR, _XMLData*) override { return p; }
    } root;
    root.p = &language;
    XML2Parser reader(&root);
    ASSERT_TRUE(reader.ParseXML(u"<Language Name='Русский' title='Рус' CODEPAGE='1049' Author='A' Desc='D'>"
                                u"<dic CreateDate='2026-10-10'>"
                                u"<T O='a\\tb' S='x\\ty'/><T O='Клиент' S='один'/><T O='Клиент' S='два'/>"
                                u"<T O='Дом#3' S='#1b#2'/></dic></Language>",
                                nullptr, FALSE))
        << reader.GetErrorString(TRUE).ToUtf8();
    EXPECT_EQ(language.m_Name, u"Русский");
    EXPECT_EQ(language.m_Title, u"Рус");
    EXPECT_EQ(language.m_Codepage, 1049);
    EXPECT_EQ(language.m_Author, u"A");
    EXPECT_EQ(language.m_Desc, u"D");
    EXPECT_EQ(language.m_Dic.m_CreateDate, u"2026-10-10");
    const CMapStringToString& dic = language.GetDictionary();
    // Four entries were read, but one source text occurs twice.
    EXPECT_EQ(dic.GetCount(), 3);
    // A backslash and "t" is a tab; a repeated source keeps the last translation.
    EXPECT_EQ(Value(dic, u"a\tb"), u"x\ty");
    EXPECT_EQ(Value(dic, u"Клиент"), u"два");
    // The code #3 stands for the number sign itself, #1 and #2 for the angle brackets.
    EXPECT_EQ(Value(dic, u"Дом#"), u"<b>");
}

TEST(xLanguageBase, DictionaryWrittenAndReadAlone) {
    xLanguageBase::xDic dic;
    dic.m_CreateDate = u"2026-10-10";
    dic.m_T.SetAt(u"a<b>'c\"", u"x & y");
    dic.m_T.SetAt(u"Клиент", u"Client");
    CAccStringT acc;
    EXPECT_EQ(dic.BuildXML(acc), BXML_CONTINUE);
    const CString text(acc.GetString());
    // The map promises no order, so only the fixed start is compared and the entry is searched
    // for.
    EXPECT_EQ(text.Left(31), u"<DIC CreateDate='2026-10-10'><T");
    // Traced: < becomes #1, > becomes #2, the apostrophe #9, the double quote #0 and the ampersand
    // #A.
    EXPECT_NE(text.Find(u"<T O='a#1b#2#9c#0' S='x #A y'/>"), -1);

    xLanguageBase::xDic back;
    XML2Parser parser(&back);
    ASSERT_TRUE(parser.ParseXML(CString(u"<XML>") + text + u"</XML>", nullptr, FALSE));
    EXPECT_EQ(back.m_CreateDate, u"2026-10-10");
    EXPECT_EQ(back.m_T.GetCount(), 2);
    EXPECT_EQ(Value(back.m_T, u"a<b>'c\""), u"x & y");
}

TEST(xLanguageBase, AttributesWrittenInOrder) {
    cfgtest::TestLanguage language;
    language.m_Name = u"English";
    language.m_Codepage = 1033;
    CAccStringT acc;
    language.BuildXMLAttr(acc);
    // Empty values are written too, and the leading blank lets the text follow an element name
    // directly.
    EXPECT_EQ(CString(acc.GetString()), u" Name='English' Title='' Codepage='1033' Author='' Desc=''");
}

} // namespace
