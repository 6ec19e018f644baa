/*
 * Reads small XML documents through an enumeration tag, checks the items that result, and writes
 * them back to compare the text. EnumDoc is the document root and hands its one member to the
 * parser for the ENUM element; that member is also a CEnum, so the parsed items can be looked up
 * by id straight away. Written turns the same member back into item elements without the
 * surrounding Enum, which is why the round trip wraps its output before parsing again.
 */
#include "pelmarlib/config/xmlTagEnumCfg.h"

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CAccStringT.h"

#include <gtest/gtest.h>

namespace {

class EnumDoc : public xmlTagRootCfg {
public:
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) override {
        // The comparison is against upper case although the documents write Enum. The pointer is
        // to a member, so the document keeps ownership.
        return CString(pszName) == u"ENUM" ? &items : nullptr;
    }
    xmlTagEnumCfg items;
};

CString Written(xmlTagEnumCfg& e) {
    CAccStringT acc;
    EXPECT_TRUE(e.BuildXML(acc));
    return CString(acc.GetString());
}

TEST(xmlTagEnumCfg, ItemsReadAndWrittenBackWhole) {
    EnumDoc doc;
    ASSERT_TRUE(doc.ParseXML(
        u"<Enum>"
        u"<item ID='7' title='Seven' desc='d' group='2' linkid='3' periodgroup='4' req='0' nosqlmap/>"
        u"<Item id='5' Title='x &amp;'>t</Item>"
        u"<Item Desc='only desc'/>"
        u"</Enum>"));
    CEnum& e = doc.items;
    ASSERT_EQ(e.GetCount(), 3);
    CEnum::ELSTR* seven = e.Find(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->Title, u"Seven");
    EXPECT_EQ(seven->Group, 2);
    EXPECT_EQ(seven->LinkID, 3);
    EXPECT_EQ(seven->PeriodGroup, 4);
    EXPECT_EQ(seven->NoSQLMap, 1);
    ASSERT_NE(seven->pFlags.m_pObj, nullptr);
    EXPECT_NE(seven->pFlags->FindStruct(xtfRequered), nullptr); // presence alone sets it
    // An item without an id is -1, and its title falls back to the description.
    ASSERT_NE(e.Find(-1), nullptr);
    EXPECT_EQ(e.Find(-1)->Title, u"only desc");
    // Item texts go to the enumeration's text.
    EXPECT_EQ(doc.items.m_sText, u"t");

    // Items come out in id order, -1, 5, 7, not in document order 7, 5, -1.
    EXPECT_EQ(
        Written(doc.items),
        u"<Item id=\"-1\" Title=\"only desc\" Desc=\"only desc\"/>"
        u"<Item id=\"5\" Title=\"x #Aamp;\"/>"
        u"<Item id=\"7\" Title=\"Seven\" Group=\"2\" Desc=\"d\" LinkID=\"3\" PeriodGroup=\"4\" Req=\"1\" "
        u"NoSQLMap=\"1\"/>");

    // What was written reads back into the same items.
    EnumDoc back;
    ASSERT_TRUE(back.ParseXML(CString(u"<Enum>") + Written(doc.items) + u"</Enum>"));
    EXPECT_EQ(Written(back.items), Written(doc.items));
}

TEST(xmlTagEnumCfg, OnlyItems) {
    EnumDoc doc;
    // FALSE leaves the error in the document's own list, where the next line reads it.
    EXPECT_FALSE(doc.ParseXML(u"<Enum><Other/></Enum>", nullptr, FALSE));
    EXPECT_EQ(doc.GetErrors().GetAt(0)->nCode, 18912);
}

} // namespace
