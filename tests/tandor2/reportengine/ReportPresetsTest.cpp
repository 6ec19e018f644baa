// Report presets of both generations: the XML written and read back, the user's lists in the
// profile, the configuration's lists, and the preset lists of the views (hiding, colours, order,
// the checked row through refills, the preset taken from its source, removal).

#include "tandor2/reportengine/CRepPresetSelList.h"
#include "tandor2/reportengine/ReportPresets.h"

#include "pelmarlib/core/CAccStringT.h"
#include "platform/win/test/TestDriver.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/mysql/ReportDataFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Preset2 = xTNReportPresets2::xTNRepPreset2;
using Preset1 = xTNReportPresets::xTNRepPreset;

// Copies the ids in list order, repeats and zeros included, into a vector that gtest can compare
// and print whole.
std::vector<int> IDs(const presets::xIDList& list) {
    std::vector<int> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list.GetID(i));
    return ids;
}

// Appends only; ids already in the list stay, which the copy test relies on when it fills its
// target beforehand.
void Fill(presets::xIDList& list, std::initializer_list<int> ids) {
    for (int id : ids)
        list.Add(id);
}

// Each case builds a list in code, compares its text with the literal, then reads that text back
// and writes it again. The first case shows what is left out: zero numbers and empty strings give
// no attribute, while the five id lists are written even when empty, as bare elements in a fixed
// order.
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
             // Markup characters are written as # codes: < becomes #1, > becomes #2, & becomes #A
             // and the apostrophe #9. The apostrophe matters most, because attribute values are
             // quoted with it.
             p.Title = u"По <годам> & 'точкам'";
             // A line break inside the text is kept and written as #6; only breaks at the ends are
             // trimmed, as a later case shows.
             p.Comment = u"Две\nстроки";
             p.RecordType = 2;
             // Negative numbers are written too; only zero counts as nothing to write.
             p.ClipCodes = -1;
             p.DirOnly = 1;
             p.ProjectStartDate = u"2009-01-01";
             Fill(p.Detailed, {7, 8});
             // Ids are written in decimal, so 0x2000001 comes out as 33554433.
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
             // Б goes in before А on purpose: the writer keeps the order of adding, and sorting is
             // left to the views.
             l.m_Presets.AddEmpty().Title = u"Б";
             l.m_Presets.AddEmpty().Title = u"А";
         },
         u"<TNReportPresets2><TNRepPreset2 Title='Б'><Detailed/><SumRows/><SumCols/><SumCols2/><SumGroup/>"
         u"</TNRepPreset2><TNRepPreset2 Title='А'><Detailed/><SumRows/><SumCols/><SumCols2/><SumGroup/>"
         u"</TNRepPreset2></TNReportPresets2>"},
        {"blanks and line breaks at the ends",
         [](xTNReportPresets2& l) {
             // Blanks, tabs and line breaks around the title and comment are dropped by the
             // writer, so the list in memory and the one read back differ in these fields.
             Preset2& p = l.m_Presets.AddEmpty();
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
        // Writing the reread list again checks the fields in one go: a field lost or changed in
        // reading would alter the text.
        EXPECT_EQ(back.BuildText(), text);
        // Must stop the test on a mismatch, since the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(back.m_Presets.GetSize(), list.m_Presets.GetSize());
        for (INT_PTR i = 0; i < list.m_Presets.GetSize(); ++i) {
            // The list in memory still holds the untrimmed title, so it is passed through
            // StoredTitle first: " \t Охват \r\n" has to match the "Охват" that was read.
            EXPECT_EQ(back.m_Presets[i].Title, presets::StoredTitle(list.m_Presets[i].Title));
            EXPECT_EQ(IDs(back.m_Presets[i].SumCols2), IDs(list.m_Presets[i].SumCols2));
        }
    }
}

// The same round trip for version 1, whose presets carry two id lists, Detailed and Summary. Both
// are written even when empty, and a list without presets becomes a single empty element.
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
             // The blank after the title and the one before the comment below are trimmed by this
             // writer as well.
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

// Element and attribute names match in any case. A number is read from the leading digits, so '1x'
// gives 1, and 'abc', having none, gives 0.
TEST(ReportPresetsXML, ReadingMatchesNamesInAnyCaseAndReadsBadNumbersAsZero) {
    xTNReportPresets2 list;
    ASSERT_TRUE(
        list.ParseText(u"<tnreportpresets2><tnRepPRESET2 title=' Свод ' PIVOTMODE='1x' periodmode='abc'>"
                       u"<detailed><item/><ITEM id='x9'/><Item ID='12'/></detailed>"
                       u"<SUMGROUP><item id='-3'/></SUMGROUP></tnRepPRESET2></tnreportpresets2>",
                       FALSE));
    ASSERT_EQ(list.m_Presets.GetSize(), 1);
    const Preset2& p = list.m_Presets[0];
    EXPECT_EQ(p.Title, CString(u" Свод ")); // read as it stands; the writer trims
    EXPECT_EQ(p.PivotMode, 1);
    EXPECT_EQ(p.PeriodMode, 0);
    // Items with a bad id are kept, not skipped: no ID gives 0, 'x9' gives 0, and '12' is read as
    // it is, so three items give three ids.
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
    // SumRows belongs to version 2 only, so the version 1 reader does not know it and fails inside
    // the second preset.
    EXPECT_FALSE(v1.ParseText(u"<TNReportPresets><TNRepPreset Title='А'/><TNRepPreset Title='Б'><SumRows/>"
                              u"</TNRepPreset></TNReportPresets>",
                              FALSE));
    // The second preset counts as well: it joins the list before its children are read, so the
    // error inside it does not take it out again.
    ASSERT_EQ(v1.m_Presets.GetSize(), 2);
    EXPECT_EQ(v1.m_Presets[0].Title, CString(u"А"));
}

// An id whose writer says stop.
class StoppingItem : public _xmlIDItem {
public:
    // Writes nothing and asks the writer to stop, so the tests below can see how far the text got.
    BXMLResult BuildXML(CAccStringT&) override { return BXML_STOP; }
};

TEST(ReportPresetsXML, AChildThatStopsStopsTheWriter) {
    xTNReportPresets2 list;
    list.m_Presets.AddEmpty().Title = u"Первый";
    list.m_Presets.AddEmpty().Title = u"Второй";
    list.m_Presets.AddEmpty().Title = u"Третий";
    // The stop is placed deep in the middle preset, so the result has to pass up through the id
    // list, the preset and the preset list before the third preset is reached.
    list.m_Presets[1].SumCols2.m_Items.Add(new StoppingItem);
    CAccStringT acc;
    EXPECT_EQ(list.BuildXML(acc), BXML_STOP);
    const CString text(acc.GetString());
    // What was written before the stop stays in the accumulator: the second title is there, the
    // third is not.
    EXPECT_GE(text.Find(u"Второй"), 0);
    EXPECT_LT(text.Find(u"Третий"), 0);
    // The 15 characters are the 10 of <SumCols2> and the 5 of <Item. The tag name is written
    // before the item is asked for the rest, and after the stop not even closing tags follow.
    EXPECT_EQ(text.Right(15), CString(u"<SumCols2><Item")) << "nothing after the stop";
    // BuildText gives an empty string instead of the cut text, so a caller can tell a stopped
    // writer from a finished one.
    EXPECT_TRUE(list.BuildText().IsEmpty());

    xTNReportPresets v1;
    v1.m_Presets.AddEmpty().Summary.m_Items.Add(new StoppingItem);
    CAccStringT acc1;
    EXPECT_EQ(v1.BuildXML(acc1), BXML_STOP);
}

TEST(ReportPresetsXML, CopyAndFieldsByName) {
    Preset2 source;
    ASSERT_TRUE(source.SetFieldValue(u"title", u"Свод"));
    // Text set into a number field is read by its leading digits, as in the XML reader: "2 по
    // годам" stores 2. The field name matches in any case.
    ASSERT_TRUE(source.SetFieldValue(u"PERIODMODE", u"2 по годам"));
    ASSERT_TRUE(source.SetFieldValue(u"ClipCodes", LONG(7)));
    // The id lists are not fields that can be set by name, so this is refused; they are filled
    // through the lists themselves.
    EXPECT_FALSE(source.SetFieldValue(u"Detailed", u"1"));
    Fill(source.Detailed, {1, 2});
    Fill(source.SumCols, {3});
    // Numbers come back as text, and an unknown name gives an empty string.
    EXPECT_EQ(source.SFieldValue(u"periodmode"), CString(u"2"));
    EXPECT_EQ(source.SFieldValue(u"clipcodes"), CString(u"7"));
    EXPECT_EQ(source.SFieldValue(u"Title"), CString(u"Свод"));
    EXPECT_TRUE(source.SFieldValue(u"Nothing", u"x").IsEmpty());

    TNRepPresetEx2 copy;
    // The target starts with three ids and the source has two, so a copy that appended would end
    // with five, and one that only overwrote would keep a stray 9.
    Fill(copy.Detailed, {9, 9, 9});
    copy.Copy(source);
    EXPECT_EQ(copy.Title, CString(u"Свод"));
    EXPECT_EQ(copy.PeriodMode, 2);
    EXPECT_EQ(IDs(copy.Detailed), (std::vector<int>{1, 2})); // emptied first
    EXPECT_EQ(IDs(copy.SumCols), (std::vector<int>{3}));
    // Changes the source after the copy; had the two shared their ids, the count in the copy would
    // become 3.
    source.Detailed.Add(5);
    EXPECT_EQ(copy.Detailed.GetCount(), 2) << "the copy owns its ids";

    // Growing the list moves presets; each keeps its ids.
    xTNReportPresets2 list;
    // The reference from AddEmpty is used only until the next call, because growing the list may
    // move the presets. The ids are checked in a second loop, once the moves are over.
    for (int i = 0; i < 40; ++i) {
        Preset2& p = list.m_Presets.AddEmpty();
        p.Detailed.Add(i);
    }
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(IDs(list.m_Presets[i].Detailed), (std::vector<int>{i}));
}

// ---- the stores and the lists, in an application with a profile and a configuration

class PresetListTest : public afxtest::AfxTest {
protected:
    // The form has to exist before Create, which makes the preset lists its children. Pending
    // window messages are run off here so that a test starts with a settled form.
    void SetUp() override {
        AfxTest::SetUp();
        app = std::make_unique<ReportTestApp>();
        ASSERT_NE(MakePopup(form, {100, 100, 500, 500}), nullptr);
        form.ShowWindow(SW_SHOW);
        platform::test::RunUntilIdle();
    }
    // Undoes SetUp in reverse: the child lists go before the form, and the windows before the
    // application. list1 is destroyed here even in tests that do not create it.
    void TearDown() override {
        list2.DestroyWindow();
        list1.DestroyWindow();
        form.DestroyWindow();
        app.reset();
        AfxTest::TearDown();
    }
    // Puts the preset XML into a configuration that the application then uses. An ASSERT in a
    // helper needs a void function and ends only the helper, not the test that called it.
    void Configure(const CString& presets) {
        ASSERT_TRUE(app->UseConfiguration(ReportDataFixture::ConfigurationXML(u"<RiskGroup/>" + presets)));
    }
    // Writes raw text straight into the profile, past Save, so a test can store damaged or
    // untrimmed XML. It replaces what the key held; the default key is the version 2 one.
    void Store(const CString& text, LPCTSTR key = presets::kKey2) {
        ASSERT_TRUE(app->WriteProfileString(presets::kSection, key, text));
    }
    CString Stored(LPCTSTR key = presets::kKey2) {
        return app->GetProfileString(presets::kSection, key, u"");
    }
    template <class List> void Create(List& list, UINT id) {
        ASSERT_TRUE(list.Create(&form, CRect(0, 0, 380, 380), id));
        // Set before the rows are filled: the choice of a preset is the ticked box of its row.
        list.SetExtendedStyle(HTMLLIST_STYLE_CHECKBOX);
    }
    // Titles in the order the rows are shown, which the tests compare with the expected sorting.
    template <class List> std::vector<CString> Rows(List& list) {
        std::vector<CString> rows;
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows.push_back(list.GetPreset(i)->Title);
        return rows;
    }
    // Builds a version 2 store in which each preset has the comment 'свой' and the single Detailed
    // id 2, so a test can tell a user's preset from a predefined one of the same title. Titles go
    // in unescaped, so one with an apostrophe would end the attribute early.
    static CString User(std::initializer_list<const char16_t*> titles) {
        CString text = u"<TNReportPresets2>";
        for (const char16_t* t : titles)
            text += CString(u"<TNRepPreset2 Title='") + t +
                    u"' Comment='свой'><Detailed><Item ID='2'/></Detailed>"
                    u"</TNRepPreset2>";
        return text + u"</TNReportPresets2>";
    }

    std::unique_ptr<ReportTestApp> app;
    CWnd form;
    CRepPresetSelList2 list2;
    CRepPresetSelList list1;
};

TEST_F(PresetListTest, AnEmptyOrMissingStoreIsAnEmptyListWithoutErrors) {
    // A value that is empty or only blanks counts as no presets, not as broken XML.
    for (const char16_t* stored : {u"", u"  \r\n"}) {
        Store(stored);
        TNReportPresets2Ex user;
        EXPECT_TRUE(user.Load());
        EXPECT_EQ(user.m_Presets.GetSize(), 0);
    }
    // Nothing was written under the version 1 key, so this covers a key that is absent.
    TNReportPresetsEx missing;
    EXPECT_TRUE(missing.Load());
    EXPECT_EQ(missing.m_Presets.GetSize(), 0);
    EXPECT_TRUE(app->GetErrorMessage(TRUE).IsEmpty());
}

TEST_F(PresetListTest, AnUnreadableStoreFailsWithTheParsersLinesAndKeepsWhatWasRead) {
    // Chart is not a known element, so reading breaks off inside the second preset and the third
    // is not reached.
    Store(u"<TNReportPresets2><TNRepPreset2 Title='Первый'/><TNRepPreset2 Title='Второй'><Chart/>"
          u"</TNRepPreset2><TNRepPreset2 Title='Третий'/></TNReportPresets2>");
    TNReportPresets2Ex user;
    EXPECT_FALSE(user.Load());
    // A failed Load still leaves the first two presets in the list, so a caller has to look at the
    // result, not at the count, to know whether the store was read whole.
    ASSERT_EQ(user.m_Presets.GetSize(), 2);
    EXPECT_EQ(user.m_Presets[1].Title, CString(u"Второй"));
    EXPECT_FALSE(app->GetErrorMessage(TRUE).IsEmpty());
}

TEST_F(PresetListTest, BothStoresSaveUnderTheirOwnKeys) {
    TNReportPresets2Ex v2;
    v2.m_Presets.AddEmpty().Title = u"Два";
    EXPECT_TRUE(v2.Save());
    TNReportPresetsEx v1;
    v1.m_Presets.AddEmpty().Title = u"Один";
    EXPECT_TRUE(v1.Save());
    // Compared after both saves, so a version 1 save that wrote over the version 2 value would
    // show here. The stored value is exactly the text from BuildText.
    EXPECT_EQ(Stored(presets::kKey2), v2.BuildText());
    EXPECT_EQ(Stored(presets::kKey1), v1.BuildText());
    TNReportPresetsEx again;
    ASSERT_TRUE(again.Load());
    ASSERT_EQ(again.m_Presets.GetSize(), 1);
    EXPECT_EQ(again.m_Presets[0].Title, CString(u"Один"));
}

TEST_F(PresetListTest, PredefinedPresetsHideUserPresetsAndRowsAreColouredAndOrdered) {
    // Two predefined version 2 presets and four of the user's give five rows: the user's Охват is
    // hidden by the predefined one of the same title, while Анализ and анализ differ in case and
    // both stay.
    Configure(u"<TNReportPresets><TNRepPreset Title='Визиты'/></TNReportPresets>"
              u"<TNReportPresets2><TNRepPreset2 Title='Охват' Comment='из конфигурации'>"
              u"<SumRows><Item ID='1'/></SumRows></TNRepPreset2><TNRepPreset2 Title='анализ'/>"
              u"</TNReportPresets2>");
    Store(User({u"Охват", u"Бюджет", u"Анализ", u"<b>Жирный</b>"}));
    Create(list2, 80);
    list2.LoadList(-1);
    // Ordinal order: capitals before small letters; tags are text.
    EXPECT_EQ(Rows(list2),
              (std::vector<CString>{u"<b>Жирный</b>", u"Анализ", u"Бюджет", u"Охват", u"анализ"}));
    const struct {
        int row;
        int recordType;
        const char16_t* html;
    } rows[] = {
        {0, 2,
         u"<font size='14' color='black'><b>&lt;b&gt;Жирный&lt;/b&gt;</b></font><br><font "
         u"size='11'>свой</font>"},
        {3, 0,
         u"<font size='14' color='green'><b>Охват</b></font><br><font size='11'>из конфигурации</font>"},
        {4, 0, u"<font size='14' color='green'><b>анализ</b></font><br><font size='11'>&nbsp;</font>"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        // Neither XML gives a RecordType; the list sets it by source, 2 for the user's presets and
        // 0 for the configuration's, and the title colour follows from it.
        EXPECT_EQ(list2.GetPreset(r.row)->RecordType, r.recordType);
        // Titles are escaped before they go into the row's HTML, so the <b> typed by a user shows
        // as text. An empty comment becomes &nbsp;.
        EXPECT_EQ(list2.GetItemText(r.row), CString(r.html));
    }
    // No row above has these types, so their colours are asked for directly.
    EXPECT_EQ(CString(presets::RecordTypeColor(1)), CString(u"blue"));
    EXPECT_EQ(CString(presets::RecordTypeColor(7)), CString(u"red"));

    // The shared title runs the predefined preset and cannot be removed through the list.
    ASSERT_TRUE(list2.SelectByName(u"Охват"));
    TNRepPresetEx2 chosen;
    ASSERT_TRUE(list2.GetSelectedPreset(chosen));
    // The comment tells the two presets called Охват apart: the user's one would say 'свой' and
    // have no SumRows.
    EXPECT_EQ(chosen.Comment, CString(u"из конфигурации"));
    EXPECT_EQ(IDs(chosen.SumRows), (std::vector<int>{1}));
    // Row 3 is the predefined Охват. The refusal holds although the store has a user preset of
    // that title, and the rows stay as they were.
    EXPECT_FALSE(list2.DeleteUserPreset(3));
    EXPECT_EQ(list2.GetItemCount(), 5);

    // A user row is taken from the store as it is now.
    Store(User({u"Бюджет", u"Анализ"}));
    // The rows still date from the earlier fill, since LoadList was not called after the store
    // changed.
    ASSERT_TRUE(list2.SelectByName(u"Анализ"));
    ASSERT_TRUE(list2.GetSelectedPreset(chosen));
    // 'свой' also shows that the title was matched with its case: the configuration's анализ has
    // no comment.
    EXPECT_EQ(chosen.Comment, CString(u"свой"));
    EXPECT_EQ(IDs(chosen.Detailed), (std::vector<int>{2}));

    // The version 1 list reads the configuration's version 1 presets.
    Create(list1, 81);
    // The version 1 store is empty in this test, so its only row comes from the configuration.
    list1.LoadList(-1);
    EXPECT_EQ(Rows(list1), (std::vector<CString>{u"Визиты"}));
    EXPECT_EQ(list1.GetPreset(0)->RecordType, 0);
}

TEST_F(PresetListTest, TheCheckedTitleSurvivesARefillUntilItIsRetitledOrRemoved) {
    Configure(u"<TNReportPresets2><TNRepPreset2 Title='Охват'/></TNReportPresets2>");
    Store(User({u"Бюджет", u"Анализ", u"Сводка"}));
    Create(list2, 82);
    // With -1 no row is asked for, and as none was ticked before, none is now. The rows are Анализ
    // 0, Бюджет 1, Охват 2 and Сводка 3.
    list2.LoadList(-1);
    TNRepPresetEx2 chosen;
    EXPECT_FALSE(list2.GetSelectedPreset(chosen)) << "nothing checked yet";

    // An index of 0 or more ticks that row after the fill.
    list2.LoadList(2); // Охват
    EXPECT_EQ(list2.GetCheckedIndex(), 2);
    ASSERT_TRUE(list2.GetSelectedPreset(chosen));
    EXPECT_EQ(chosen.Title, CString(u"Охват"));

    list2.SelectByName(u"Бюджет");
    Store(User({u"Аа", u"Бюджет", u"Анализ", u"Сводка"})); // a row comes in above it
    list2.LoadList(-1);
    // The list remembers the title, not the row: Аа sorts first, so Бюджет moves from row 1 to row
    // 2 and its tick goes with it.
    EXPECT_EQ(list2.GetCheckedIndex(), 2);
    EXPECT_EQ(list2.GetItemCheck(2), 1);
    ASSERT_TRUE(list2.GetSelectedPreset(chosen));
    EXPECT_EQ(chosen.Title, CString(u"Бюджет"));

    // A cleared box is not a choice.
    list2.SetItemCheck(2, FALSE);
    EXPECT_FALSE(list2.GetSelectedPreset(chosen));
    // Ticked again so that the next step starts from a real choice that can be lost.
    list2.SetItemCheck(2, TRUE);

    // Retitled: no row checked, and nothing to build with.
    Store(User({u"Аа", u"Бюджет-2", u"Анализ", u"Сводка"}));
    list2.LoadList(-1);
    // Titles are matched whole, so Бюджет-2 does not inherit the tick of Бюджет.
    EXPECT_EQ(list2.GetCheckedIndex(), -1);
    for (int i = 0; i < list2.GetItemCount(); ++i)
        EXPECT_EQ(list2.GetItemCheck(i), 0) << i;
    EXPECT_FALSE(list2.GetSelectedPreset(chosen));

    // Removed through the list: gone from the store, the rest kept in order.
    ASSERT_TRUE(list2.SelectByName(u"Анализ"));
    ASSERT_TRUE(list2.DeleteUserPreset(list2.GetCheckedIndex()));
    // A successful removal empties the view; the caller has to call LoadList to see the remaining
    // rows.
    EXPECT_EQ(list2.GetItemCount(), 0);
    list2.LoadList(-1);
    EXPECT_EQ(Rows(list2), (std::vector<CString>{u"Аа", u"Бюджет-2", u"Охват", u"Сводка"}));
    EXPECT_EQ(list2.GetCheckedIndex(), -1);
    TNReportPresets2Ex user;
    ASSERT_TRUE(user.Load());
    // Four were stored and one removed. The predefined Охват is not among them, because removal
    // writes back only the user's own presets.
    ASSERT_EQ(user.m_Presets.GetSize(), 3);
    EXPECT_EQ(user.m_Presets[2].Title, CString(u"Сводка"));
}

TEST_F(PresetListTest, DuplicateTitlesShowTheLaterPresetAndActOnIt) {
    Configure(CString());
    // Two stored entries under one title (written before titles were compared as stored).
    Store(u"<TNReportPresets2><TNRepPreset2 Title='Свод' Comment='первый'/><TNRepPreset2 Title='Итог'/>"
          u"<TNRepPreset2 Title='  Свод ' Comment='второй'/></TNReportPresets2>");
    Create(list2, 83);
    list2.LoadList(-1);
    // Three entries give two rows, as '  Свод ' and 'Свод' are the same title once trimmed.
    ASSERT_EQ(list2.GetItemCount(), 2);
    ASSERT_TRUE(list2.SelectByName(u"Свод"));
    EXPECT_EQ(list2.GetPreset(list2.GetCheckedIndex())->Comment, CString(u"второй"));
    TNRepPresetEx2 chosen;
    ASSERT_TRUE(list2.GetSelectedPreset(chosen));
    EXPECT_EQ(chosen.Comment, CString(u"второй"));
    // Only the later entry, the one shown, is removed. The first Свод stays in the store, so two
    // of three entries are left and its comment is still there.
    ASSERT_TRUE(list2.DeleteUserPreset(list2.GetCheckedIndex()));
    TNReportPresets2Ex user;
    ASSERT_TRUE(user.Load());
    ASSERT_EQ(user.m_Presets.GetSize(), 2);
    EXPECT_EQ(user.m_Presets[0].Comment, CString(u"первый"));
}

TEST_F(PresetListTest, RemovalRefusesAnUnreadableStoreAndLeavesItAsItIs) {
    Configure(CString());
    const CString damaged = u"<TNReportPresets2><TNRepPreset2 Title='Свод'/><TNRepPreset2 Title='Итог'><Bad/>"
                            u"</TNRepPreset2><TNRepPreset2 Title='Потом'/></TNReportPresets2>";
    Store(damaged);
    Create(list2, 84);
    list2.LoadList(-1); // shows what could be read
    EXPECT_EQ(Rows(list2), (std::vector<CString>{u"Итог", u"Свод"}));
    // Row 1 is Свод, which was read without trouble, yet removal is refused: writing back the two
    // presets that could be read would lose Потом, which lies after the error.
    EXPECT_FALSE(list2.DeleteUserPreset(1));
    // The text must match to the character; even a rewrite with the same presets would count as a
    // change.
    EXPECT_EQ(Stored(), damaged);
    EXPECT_EQ(list2.GetItemCount(), 2);
    app->GetErrorMessage(TRUE);
}

} // namespace
