// Report presets of both generations: the XML written and read back and the user's lists in the
// profile.

#include "tandor2/shell/ReportPresets.h"

#include "pelmarlib/core/CAccStringT.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/mysql/ReportDataFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Preset2 = xTNReportPresets2::xTNRepPreset2;
using Preset1 = xTNReportPresets::xTNRepPreset;

std::vector<int> IDs(const presets::xIDList& list) {
    std::vector<int> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list.GetID(i));
    return ids;
}

// Appends to what the list already holds, without emptying it.
void Fill(presets::xIDList& list, std::initializer_list<int> ids) {
    for (int id : ids)
        list.Add(id);
}

// Each case builds a list, compares its XML with the literal text, parses that XML into a second
// list and writes it again. Attributes that were not set are left out, while the five id lists are
// written even when empty.
TEST(ReportPresetsXML, Version2RoundTrips) {
    const struct {
        const char* name;
        std::function<void(xTNReportPresets2&)> make;
        const char16_t* text;
    } cases[] = {
        {"a title only", [](xTNReportPresets2& l) { l.m_Presets.AddEmpty().Title = u"Охват"; },
         u"<TNReportPresets2><TNRepPreset2 Title='Охват'><Detailed/><SumRows/><SumCols/><SumCols2/>"
         u"<SumGroup/></TNRepPreset2></TNReportPresets2>"},
        {"every field",
         [](xTNReportPresets2& l) {
             Preset2& p = l.m_Presets.AddEmpty();
             p.RepGrp = 3;
             p.PivotMode = 1;
             p.PeriodMode = 2;
             // The writer replaces special characters with marks: the angle brackets become #1 and
             // #2, the ampersand #A and the apostrophe #9. The line break in the comment below
             // becomes #6 in the same way.
             p.Title = u"По <годам> & 'точкам'";
             p.Comment = u"Две\nстроки";
             p.RecordType = 2;
             p.ClipCodes = -1;
             p.DirOnly = 1;
             p.ProjectStartDate = u"2009-01-01";
             Fill(p.Detailed, {7, 8});
             // Ids are written in decimal, so 0x2000001 appears as 33554433.
             Fill(p.SumRows, {0x2000001});
             Fill(p.SumCols, {4});
             Fill(p.SumCols2, {5, 6});
             Fill(p.SumGroup, {9});
         },
         u"<TNReportPresets2><TNRepPreset2 RepGrp='3' PivotMode='1' PeriodMode='2' Title='По #1годам#2 #A "
         u"#9точкам#9' Comment='Две#6строки' RecordType='2' ClipCodes='-1' DirOnly='1' "
         u"ProjectStartDate='2009-01-01'><Detailed><Item ID='7'/><Item ID='8'/></Detailed><SumRows><Item "
         u"ID='33554433'/></SumRows><SumCols><Item ID='4'/></SumCols><SumCols2><Item ID='5'/><Item "
         u"ID='6'/></SumCols2><SumGroup><Item ID='9'/></SumGroup></TNRepPreset2></TNReportPresets2>"},
        {"an empty list", [](xTNReportPresets2&) {}, u"<TNReportPresets2/>"},
        {"two presets in order",
         [](xTNReportPresets2& l) {
             // Б is added before А to show that presets keep the order of adding and are not
             // sorted by title.
             l.m_Presets.AddEmpty().Title = u"Б";
             l.m_Presets.AddEmpty().Title = u"А";
         },
         u"<TNReportPresets2><TNRepPreset2 Title='Б'><Detailed/><SumRows/><SumCols/><SumCols2/><SumGroup/>"
         u"</TNRepPreset2><TNRepPreset2 Title='А'><Detailed/><SumRows/><SumCols/><SumCols2/><SumGroup/>"
         u"</TNRepPreset2></TNReportPresets2>"},
        {"blanks and line breaks at the ends",
         [](xTNReportPresets2& l) {
             Preset2& p = l.m_Presets.AddEmpty();
             // Blanks, tabs and line breaks at the ends are cut before the marks are put in, so no
             // #6 appears in the expected text. Only a line break inside the text, as in the case
             // above, is kept as a mark.
             p.Title = u" \t Охват \r\n";
             p.Comment = u"\n за год ";
         },
         u"<TNReportPresets2><TNRepPreset2 Title='Охват' Comment='за год'><Detailed/><SumRows/><SumCols/>"
         u"<SumCols2/><SumGroup/></TNRepPreset2></TNReportPresets2>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xTNReportPresets2 list;
        c.make(list);
        const CString text = list.BuildText();
        EXPECT_EQ(text, CString(c.text));
        xTNReportPresets2 back;
        ASSERT_TRUE(back.ParseText(text, FALSE));
        EXPECT_EQ(back.BuildText(), text);
        // Fatal, because the loop below uses the first list's indexes on the second.
        ASSERT_EQ(back.m_Presets.GetSize(), list.m_Presets.GetSize());
        for (INT_PTR i = 0; i < list.m_Presets.GetSize(); ++i) {
            // The title read back is the trimmed one, so it is compared with StoredTitle of the
            // source and not with the source itself: the padded title in the last case returns as
            // Охват alone.
            EXPECT_EQ(back.m_Presets[i].Title, presets::StoredTitle(list.m_Presets[i].Title));
            EXPECT_EQ(IDs(back.m_Presets[i].SumCols2), IDs(list.m_Presets[i].SumCols2));
        }
    }
}

// The same round trip for the older form, whose presets carry two id lists, Detailed and Summary.
// The blanks after the title and before the comment show that this writer trims as well.
TEST(ReportPresetsXML, Version1RoundTrips) {
    const struct {
        const char* name;
        std::function<void(xTNReportPresets&)> make;
        const char16_t* text;
    } cases[] = {
        {"a title only", [](xTNReportPresets& l) { l.m_Presets.AddEmpty().Title = u"Визиты"; },
         u"<TNReportPresets><TNRepPreset "
         u"Title='Визиты'><Detailed/><Summary/></TNRepPreset></TNReportPresets>"},
        {"every field",
         [](xTNReportPresets& l) {
             Preset1& p = l.m_Presets.AddEmpty();
             p.Title = u"Визиты ";
             p.Comment = u" по точкам";
             p.RecordType = 1;
             p.ClipCodes = 2;
             p.DirOnly = 3;
             p.ProjectStartDate = u"2010-05-01";
             Fill(p.Detailed, {1, 2});
             Fill(p.Summary, {3});
         },
         u"<TNReportPresets><TNRepPreset Title='Визиты' Comment='по точкам' RecordType='1' ClipCodes='2' "
         u"DirOnly='3' ProjectStartDate='2010-05-01'><Detailed><Item ID='1'/><Item ID='2'/></Detailed>"
         u"<Summary><Item ID='3'/></Summary></TNRepPreset></TNReportPresets>"},
        {"an empty list", [](xTNReportPresets&) {}, u"<TNReportPresets/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        xTNReportPresets list;
        c.make(list);
        const CString text = list.BuildText();
        EXPECT_EQ(text, CString(c.text));
        xTNReportPresets back;
        ASSERT_TRUE(back.ParseText(text, FALSE));
        EXPECT_EQ(back.BuildText(), text);
    }
}

TEST(ReportPresetsXML, ReadingMatchesNamesInAnyCaseAndReadsBadNumbersAsZero) {
    xTNReportPresets2 list;
    // Element and attribute names are written in mixed case on purpose, and each must still find
    // its field.
    ASSERT_TRUE(
        list.ParseText(u"<tnreportpresets2><tnRepPRESET2 title=' Свод ' PIVOTMODE='1x' periodmode='abc'>"
                       u"<detailed><item/><ITEM id='x9'/><Item ID='12'/></detailed>"
                       u"<SUMGROUP><item id='-3'/></SUMGROUP></tnRepPRESET2></tnreportpresets2>",
                       FALSE));
    ASSERT_EQ(list.m_Presets.GetSize(), 1);
    const Preset2& p = list.m_Presets[0];
    EXPECT_EQ(p.Title, CString(u" Свод ")); // read as it stands; the writer trims
    // A number is read from its leading digits: '1x' gives 1, and 'abc', having none, gives 0.
    EXPECT_EQ(p.PivotMode, 1);
    EXPECT_EQ(p.PeriodMode, 0);
    // An item with no ID or an unreadable one is still added, as id 0, so three items give 0, 0
    // and 12 and none is skipped.
    EXPECT_EQ(IDs(p.Detailed), (std::vector<int>{0, 0, 12}));
    EXPECT_EQ(IDs(p.SumGroup), (std::vector<int>{-3}));

    // A bare preset at the top is appended too.
    xTNReportPresets2 bare;
    ASSERT_TRUE(bare.ParseText(u"<TNRepPreset2 Title='Один'><SumRows><Item ID='4'/></SumRows></TNRepPreset2>",
                               FALSE));
    ASSERT_EQ(bare.m_Presets.GetSize(), 1);
    EXPECT_EQ(IDs(bare.m_Presets[0].SumRows), (std::vector<int>{4}));

    // An element nobody knows is a parse error; what came before it stays.
    xTNReportPresets v1;
    // SumRows belongs to the second version only, so the first version's reader fails on it. The
    // preset around it was already in the list when its child was read, hence two presets and not
    // one.
    EXPECT_FALSE(v1.ParseText(u"<TNReportPresets><TNRepPreset Title='А'/><TNRepPreset Title='Б'><SumRows/>"
                              u"</TNRepPreset></TNReportPresets>",
                              FALSE));
    ASSERT_EQ(v1.m_Presets.GetSize(), 2);
    EXPECT_EQ(v1.m_Presets[0].Title, CString(u"А"));
}

// An id whose writer says stop.
class StoppingItem : public _xmlIDItem {
public:
    // Writes nothing itself. The opening of the Item element is already in the output when this is
    // called, as the end of the text in the test below shows.
    BXMLResult BuildXML(CAccStringT&) override { return BXML_STOP; }
};

TEST(ReportPresetsXML, AChildThatStopsStopsTheWriter) {
    xTNReportPresets2 list;
    list.m_Presets.AddEmpty().Title = u"Первый";
    list.m_Presets.AddEmpty().Title = u"Второй";
    list.m_Presets.AddEmpty().Title = u"Третий";
    list.m_Presets[1].SumCols2.m_Items.Add(new StoppingItem);
    CAccStringT acc;
    // The stop passes from the item through its id list and its preset to the root, and each level
    // returns at once without closing its element.
    EXPECT_EQ(list.BuildXML(acc), BXML_STOP);
    const CString text(acc.GetString());
    // The second preset's title is written before its lists, so it is in the text, while the third
    // preset is never begun.
    EXPECT_GE(text.Find(u"Второй"), 0);
    EXPECT_LT(text.Find(u"Третий"), 0);
    // The last 15 characters are the 10 of the list's opening tag and the 5 that begin the item.
    EXPECT_EQ(text.Right(15), CString(u"<SumCols2><Item")) << "nothing after the stop";
    // BuildText gives an empty string after a stop, so a caller never receives half a document.
    EXPECT_TRUE(list.BuildText().IsEmpty());

    xTNReportPresets v1;
    v1.m_Presets.AddEmpty().Summary.m_Items.Add(new StoppingItem);
    CAccStringT acc1;
    EXPECT_EQ(v1.BuildXML(acc1), BXML_STOP);
}

TEST(ReportPresetsXML, CopyAndFieldsByName) {
    Preset2 source;
    ASSERT_TRUE(source.SetFieldValue(u"title", u"Свод"));
    // Names match in any case, and a text put into a number field is read by its leading digits,
    // so this stores 2.
    ASSERT_TRUE(source.SetFieldValue(u"PERIODMODE", u"2 по годам"));
    ASSERT_TRUE(source.SetFieldValue(u"ClipCodes", LONG(7)));
    // The id lists are not fields that can be set by name, so the call returns false.
    EXPECT_FALSE(source.SetFieldValue(u"Detailed", u"1"));
    Fill(source.Detailed, {1, 2});
    Fill(source.SumCols, {3});
    EXPECT_EQ(source.SFieldValue(u"periodmode"), CString(u"2"));
    EXPECT_EQ(source.SFieldValue(u"clipcodes"), CString(u"7"));
    EXPECT_EQ(source.SFieldValue(u"Title"), CString(u"Свод"));
    // An unknown name gives empty text, even with a second argument passed.
    EXPECT_TRUE(source.SFieldValue(u"Nothing", u"x").IsEmpty());

    TNRepPresetEx2 copy;
    // Filled beforehand so that a copy that only appended would leave five ids instead of two.
    Fill(copy.Detailed, {9, 9, 9});
    copy.Copy(source);
    EXPECT_EQ(copy.Title, CString(u"Свод"));
    EXPECT_EQ(copy.PeriodMode, 2);
    EXPECT_EQ(IDs(copy.Detailed), (std::vector<int>{1, 2})); // emptied first
    EXPECT_EQ(IDs(copy.SumCols), (std::vector<int>{3}));
    source.Detailed.Add(5);
    EXPECT_EQ(copy.Detailed.GetCount(), 2) << "the copy owns its ids";

    // Growing the list moves presets; each keeps its ids.
    xTNReportPresets2 list;
    for (int i = 0; i < 40; ++i) {
        // Use the reference only within its own pass: the next AddEmpty may move the presets and
        // leave it dangling.
        Preset2& p = list.m_Presets.AddEmpty();
        p.Detailed.Add(i);
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(IDs(list.m_Presets[i].Detailed), (std::vector<int>{i}));
}

// ---- the user's stores, in an application with a profile

class PresetStoreTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        // The application is made after the base fixture is up and is released before the base
        // fixture goes down.
        AfxTest::SetUp();
        app = std::make_unique<ReportTestApp>();
    }
    void TearDown() override {
        app.reset();
        AfxTest::TearDown();
    }
    void Store(const CString& text, LPCTSTR key = presets::kKey2) {
        // A failed ASSERT leaves only this helper, so the calling test goes on and reports its own
        // failures too.
        ASSERT_TRUE(app->WriteProfileString(presets::kSection, key, text));
    }
    CString Stored(LPCTSTR key = presets::kKey2) {
        // A missing entry reads as empty text, the same as an entry stored empty.
        return app->GetProfileString(presets::kSection, key, u"");
    }

    std::unique_ptr<ReportTestApp> app;
};

TEST_F(PresetStoreTest, AnEmptyOrMissingStoreIsAnEmptyListWithoutErrors) {
    // Blanks and line breaks alone count as an empty store and not as broken XML.
    for (const char16_t* stored : {u"", u"  \r\n"}) {
        Store(stored);
        TNReportPresets2Ex user;
        EXPECT_TRUE(user.Load());
        EXPECT_EQ(user.m_Presets.GetSize(), 0);
    }
    // The first version has its own key, which this test never writes, so this load meets a
    // missing entry.
    TNReportPresetsEx missing;
    EXPECT_TRUE(missing.Load());
    EXPECT_EQ(missing.m_Presets.GetSize(), 0);
    EXPECT_TRUE(app->GetErrorMessage(TRUE).IsEmpty());
}

TEST_F(PresetStoreTest, AnUnreadableStoreFailsWithTheParsersLinesAndKeepsWhatWasRead) {
    // Reading stops at Chart, an element that presets do not know. By then the second preset is in
    // the list with its title, and the third is never reached, so the list holds two.
    Store(u"<TNReportPresets2><TNRepPreset2 Title='Первый'/><TNRepPreset2 Title='Второй'><Chart/>"
          u"</TNRepPreset2><TNRepPreset2 Title='Третий'/></TNReportPresets2>");
    TNReportPresets2Ex user;
    EXPECT_FALSE(user.Load());
    ASSERT_EQ(user.m_Presets.GetSize(), 2);
    EXPECT_EQ(user.m_Presets[1].Title, CString(u"Второй"));
    EXPECT_FALSE(app->GetErrorMessage(TRUE).IsEmpty());
}

TEST_F(PresetStoreTest, BothStoresSaveUnderTheirOwnKeys) {
    TNReportPresets2Ex v2;
    v2.m_Presets.AddEmpty().Title = u"Два";
    EXPECT_TRUE(v2.Save());
    TNReportPresetsEx v1;
    v1.m_Presets.AddEmpty().Title = u"Один";
    // Both stores share one section, so this save comes second to show that it leaves the other
    // key's text as it was.
    EXPECT_TRUE(v1.Save());
    EXPECT_EQ(Stored(presets::kKey2), v2.BuildText());
    EXPECT_EQ(Stored(presets::kKey1), v1.BuildText());
    // Loaded into a fresh object, so the title must come from the profile and not from the list
    // that was saved.
    TNReportPresetsEx again;
    ASSERT_TRUE(again.Load());
    ASSERT_EQ(again.m_Presets.GetSize(), 1);
    EXPECT_EQ(again.m_Presets[0].Title, CString(u"Один"));
}

} // namespace
