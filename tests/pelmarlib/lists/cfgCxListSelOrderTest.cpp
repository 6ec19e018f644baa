// The saved choice of the selection-order controls as XML: the exact text written, and what reads
// back (nested roots, the Items element alone, missing ids, refused elements).

#include "pelmarlib/lists/cfgCxListSelOrder.h"

#include <vector>

#include <gtest/gtest.h>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccStringT.h"

namespace {

// A null name leaves the choice of the root element's name to the object; a given name replaces
// it.
CString Written(cfgCxListSelOrder& cfg, LPCTSTR name = nullptr) {
    CAccStringT acc;
    EXPECT_TRUE(cfg.BuildXML(acc, name));
    return CString(acc.GetString());
}

// Keeps the stored order, which the comparisons depend on.
std::vector<int> IDs(const cfgCxListSelOrder& cfg) {
    std::vector<int> out;
    for (int i = 0; i < cfg.m_Items.GetCount(); ++i)
        out.push_back(cfg.m_Items.GetAt(i)->get_ID());
    return out;
}

class SelOrderXmlTest : public testing::Test {
protected:
    // Gives each test its own application object, alive before the test body starts.
    CPelmarApp app;
};

TEST_F(SelOrderXmlTest, WritesTheElementExactly) {
    cfgCxListSelOrder empty;
    EXPECT_EQ(Written(empty), CString(u"<cfgCxListSelOrder><Items></Items></cfgCxListSelOrder>"));

    cfgCxListSelOrder cfg;
    for (int id : {7, -1, 3})
        cfg.m_Items.Add(id);
    // The comparison is exact: two spaces before ID, single quotes, and separate closing tags even
    // for elements without content. Inside the list the element is written as ITEM.
    EXPECT_EQ(Written(cfg), CString(u"<cfgCxListSelOrder><Items><ITEM  ID='7'></ITEM><ITEM  ID='-1'></ITEM>"
                                    u"<ITEM  ID='3'></ITEM></Items></cfgCxListSelOrder>"));
    // Seven characters are just the length of the opening tag, so only the replaced root name is
    // compared.
    EXPECT_EQ(Written(cfg, u"Order").Left(7), CString(u"<Order>"));
    // An item alone writes "Item".
    CAccStringT acc;
    EXPECT_TRUE(cfg.m_Items.GetAt(0)->BuildXML(acc, nullptr));
    EXPECT_EQ(CString(acc.GetString()), CString(u"<Item  ID='7'></Item>"));
}

TEST_F(SelOrderXmlTest, ReadsWhatItWritesAndTheFormsOthersSave) {
    // The accepted forms are a plain root, a root nested in another of the same name, and names in
    // other letter case, where an item without an ID reads as 0. Refused are a foreign element
    // among the items, an ITEM placed directly under the root, and text that breaks off before its
    // closing tags.
    struct Case {
        const char16_t* text;
        bool ok;
        std::vector<int> ids;
    } cases[] = {
        {u"<cfgCxListSelOrder><Items><ITEM ID='7'/><ITEM ID='-1'/><ITEM ID='3'/></Items></cfgCxListSelOrder>",
         true,
         {7, -1, 3}},
        {u"<cfgCxListSelOrder><cfgCxListSelOrder><Items><ITEM ID='5'></ITEM></Items></cfgCxListSelOrder>"
         u"</cfgCxListSelOrder>",
         true,
         {5}},
        {u"<CFGCXLISTSELORDER><items><item></item></items></CFGCXLISTSELORDER>", true, {0}},
        {u"<cfgCxListSelOrder><Items><ITEM ID='2'/><Other/></Items></cfgCxListSelOrder>", false, {}},
        {u"<cfgCxListSelOrder><ITEM ID='2'/></cfgCxListSelOrder>", false, {}},
        {u"<cfgCxListSelOrder><Items><ITEM ID='2'>", false, {}},
    };
    for (const Case& c : cases) {
        // Names the failing case by its XML text in the test output.
        SCOPED_TRACE(CStringA(CString(c.text)).GetString());
        cfgCxListSelOrder cfg;
        ASSERT_EQ(cfg.ParseXML(c.text, nullptr, FALSE), c.ok);
        // After a refusal the items are not checked, so what they hold then is not fixed by this
        // test.
        if (c.ok) {
            EXPECT_EQ(IDs(cfg), c.ids);
        }
    }

    // A written choice reads back the same.
    cfgCxListSelOrder out;
    for (int id : {12, -1, 40})
        out.m_Items.Add(id);
    cfgCxListSelOrder in;
    // Goes through text and back, so the writer's double space and the -1 have to be accepted by
    // the reader.
    ASSERT_TRUE(in.ParseXML(Written(out).GetString(), nullptr, FALSE));
    EXPECT_EQ(IDs(in), (std::vector<int>{12, -1, 40}));
}

// Fields are reached by name without regard to letter case: "id" sets what "ID" reads. Text is
// converted to a number on the way in and back on the way out. For an unknown name, reading
// returns the caller's default and writing returns false.
TEST_F(SelOrderXmlTest, AnItemIsARecordWithItsID) {
    cfgCxListSelOrder_Item item;
    EXPECT_TRUE(item.SetFieldValue(u"id", u"42"));
    EXPECT_EQ(item.get_ID(), 42);
    EXPECT_EQ(item.SFieldValue(u"ID"), CString(u"42"));
    EXPECT_EQ(item.SFieldValue(u"Title", u"нет"), CString(u"нет"));
    EXPECT_FALSE(item.SetFieldValue(u"Title", u"x"));
    EXPECT_EQ(CString(cfgCxListSelOrder_Item::field_ID()), CString(u"ID"));
}

} // namespace
