// The template description: its exact written form, the escaping of its texts, the element name in
// any letter case, numbers read as far as they are digits, and the fields by name.

#include "dbcore/sqlforms/TemplateCfg.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccStringT.h"

#include <gtest/gtest.h>

namespace {

// Each call starts from an empty accumulator, so two results can be compared whole. With an empty
// tag the element takes its own name, TemplateCfg.
CString Written(TemplateCfg& cfg, LPCWSTR tag = u"") {
    CAccStringT acc;
    EXPECT_TRUE(cfg.BuildXML(acc, tag));
    return CString(acc.GetString());
}

class TemplateCfgTest : public ::testing::Test {
protected:
    CPelmarApp app;
};

TEST_F(TemplateCfgTest, AnEmptyRecordWritesEveryAttribute) {
    TemplateCfg cfg;
    EXPECT_EQ(Written(cfg), CString(u"<TemplateCfg  Name='' Description='' ID='0' GroupID='0' Numbers='' "
                                    u"Numbers2='' Monthes=''></TemplateCfg>"));
    // Two blanks follow the name here as well, so four characters cover the whole opening.
    EXPECT_EQ(Written(cfg, u"T").Left(4), CString(u"<T  "));
}

TEST_F(TemplateCfgTest, TextsRoundTripThroughTheLibrarysEscaping) {
    TemplateCfg cfg;
    cfg.set_Name(u"O'Neil #1\nx");
    cfg.set_Description(u"<a & \"b\">");
    cfg.set_ID(12);
    cfg.set_GroupID(3);
    cfg.set_Numbers(u"1,2");
    cfg.set_Monthes(u"jan");
    const CString text = Written(cfg);
    EXPECT_EQ(Written(cfg), text) << "writing leaves the record as it was";
    // The apostrophe becomes #9 and the line feed #6. The escape sign itself becomes #3, so "#1"
    // is written as "#31" and cannot be read back as the "#1" that stands for "<".
    EXPECT_NE(text.Find(u"Name='O#9Neil #31#6x'"), -1) << text.ToUtf8();
    EXPECT_NE(text.Find(u"Description='#1a #A #0b#0#2'"), -1) << text.ToUtf8();

    TemplateCfg back;
    ASSERT_TRUE(back.ParseXML(text, nullptr, 1));
    EXPECT_EQ(back.get_Name(), CString(u"O'Neil #1\nx"));
    EXPECT_EQ(back.get_Description(), CString(u"<a & \"b\">"));
    EXPECT_EQ(back.get_ID(), 12);
    EXPECT_EQ(back.get_GroupID(), 3);
    EXPECT_EQ(back.get_Numbers(), CString(u"1,2"));
    // Numbers2 was never set and is written as an empty attribute; read back, it makes the getter
    // return its argument.
    EXPECT_EQ(back.get_Numbers2(u"none"), CString(u"none"));
    EXPECT_EQ(back.get_Monthes(), CString(u"jan"));
}

TEST_F(TemplateCfgTest, TheRootElementIsReadInAnyLetterCaseAndNoOtherIs) {
    struct Case {
        const char16_t* text;
        bool parsed;
        int id;
    };
    // "12abc" stops at the first letter and gives 12. The second text has no ID, so the record
    // keeps 0. The third has one, but under a foreign root, and its 5 must not reach the record.
    const Case cases[] = {
        {u"<templatecfg ID='12abc' Name='n'></templatecfg>", true, 12},
        {u"<TEMPLATECFG GroupID='2'/>", true, 0},
        {u"<Other ID='5'></Other>", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        TemplateCfg cfg;
        EXPECT_EQ(cfg.ParseXML(c.text, nullptr, 0), c.parsed);
        EXPECT_EQ(cfg.get_ID(), c.id);
    }
}

TEST_F(TemplateCfgTest, FieldsByNameInAnyLetterCase) {
    TemplateCfg cfg;
    cfg.set_GroupID(7);
    // A numeric field comes back as text, and below the text "41" is turned into a number on the
    // way in.
    EXPECT_EQ(cfg.SFieldValue(u"groupid", nullptr, 0), CString(u"7"));
    EXPECT_TRUE(cfg.SetFieldValue(u"MONTHES", u"x"));
    EXPECT_EQ(cfg.get_Monthes(), CString(u"x"));
    EXPECT_TRUE(cfg.SetFieldValue(u"id", u"41"));
    EXPECT_EQ(cfg.get_ID(), 41);
    EXPECT_FALSE(cfg.SetFieldValue(u"Other", u"y"));
}

} // namespace
