// The preset lists of the views over the user's store and the configuration's presets: hiding,
// colours, order, the checked row through refills, the preset taken from its source, removal.

#include "tandor2/reportengine/CRepPresetSelList.h"

#include "platform/win/test/TestDriver.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/mysql/ReportDataFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Copies the IDs out in list order, so one EXPECT_EQ checks both content and order and prints both
// vectors on failure.
std::vector<int> IDs(const presets::xIDList& list) {
    std::vector<int> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list.GetID(i));
    return ids;
}

// Each test fills the two sources with Configure and Store, creates a list on the popup form and
// calls LoadList; a later Store reaches the rows only with the next LoadList.
class PresetListTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        app = std::make_unique<ReportTestApp>();
        ASSERT_NE(MakePopup(form, {100, 100, 500, 500}), nullptr);
        form.ShowWindow(SW_SHOW);
        platform::test::RunUntilIdle();
    }
    void TearDown() override {
        // The lists are children of the form, so they go first, then the form, and the application
        // last. A list that the test never created has no window, and DestroyWindow does nothing
        // for it.
        list2.DestroyWindow();
        list1.DestroyWindow();
        form.DestroyWindow();
        app.reset();
        AfxTest::TearDown();
    }
    // The ASSERT in this helper, as in Store and Create, leaves only the helper on failure; the
    // test body goes on.
    void Configure(const CString& presets) {
        ASSERT_TRUE(app->UseConfiguration(ReportDataFixture::ConfigurationXML(u"<RiskGroup/>" + presets)));
    }
    // Writes the raw text past the preset classes, so a test can plant entries that are duplicated
    // or damaged.
    void Store(const CString& text, LPCTSTR key = presets::kKey2) {
        ASSERT_TRUE(app->WriteProfileString(presets::kSection, key, text));
    }
    CString Stored(LPCTSTR key = presets::kKey2) {
        return app->GetProfileString(presets::kSection, key, u"");
    }
    template <class List> void Create(List& list, UINT id) {
        ASSERT_TRUE(list.Create(&form, CRect(0, 0, 380, 380), id));
        list.SetExtendedStyle(HTMLLIST_STYLE_CHECKBOX);
    }
    // Takes the titles from the presets behind the rows, not from the row HTML, so it also checks
    // which preset each row stands for.
    template <class List> std::vector<CString> Rows(List& list) {
        std::vector<CString> rows;
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows.push_back(list.GetPreset(i)->Title);
        return rows;
    }
    // Titles go in unescaped between single quotes, so none may hold an apostrophe. The comment
    // and the Detailed ID 2 mark an entry as a user preset when the configuration has the same
    // title.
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

TEST_F(PresetListTest, PredefinedPresetsHideUserPresetsAndRowsAreColouredAndOrdered) {
    Configure(u"<TNReportPresets><TNRepPreset Title='Визиты'/></TNReportPresets>"
              u"<TNReportPresets2><TNRepPreset2 Title='Охват' Comment='из конфигурации'>"
              u"<SumRows><Item ID='1'/></SumRows></TNRepPreset2><TNRepPreset2 Title='анализ'/>"
              u"</TNReportPresets2>");
    // Four stored and two configured presets give five rows: the stored Охват is hidden by the
    // predefined one, while Анализ and анализ differ in case and both stay.
    Store(User({u"Охват", u"Бюджет", u"Анализ", u"<b>Жирный</b>"}));
    Create(list2, 80);
    list2.LoadList(-1);
    // Ordinal order: capitals before small letters; tags are text.
    EXPECT_EQ(Rows(list2),
              (std::vector<CString>{u"<b>Жирный</b>", u"Анализ", u"Бюджет", u"Охват", u"анализ"}));
    // Record type 2 is a user preset in black and 0 a predefined one in green. Row 4 has no
    // comment, and its second line becomes a non-breaking space.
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
        EXPECT_EQ(list2.GetPreset(r.row)->RecordType, r.recordType);
        EXPECT_EQ(list2.GetItemText(r.row), CString(r.html));
    }
    // Neither source yields types 1 and 7 here, so the colour function is asked directly.
    EXPECT_EQ(CString(presets::RecordTypeColor(1)), CString(u"blue"));
    EXPECT_EQ(CString(presets::RecordTypeColor(7)), CString(u"red"));

    // The shared title runs the predefined preset and cannot be removed through the list.
    ASSERT_TRUE(list2.SelectByName(u"Охват"));
    TNRepPresetEx2 chosen;
    ASSERT_TRUE(list2.GetSelectedPreset(chosen));
    // The hidden user preset of this title has the comment свой and no SumRows, so these two
    // values show which source was read.
    EXPECT_EQ(chosen.Comment, CString(u"из конфигурации"));
    EXPECT_EQ(IDs(chosen.SumRows), (std::vector<int>{1}));
    // Row 3 is the predefined Охват; the refusal also leaves the rows in place, unlike a
    // successful removal, which empties the list.
    EXPECT_FALSE(list2.DeleteUserPreset(3));
    EXPECT_EQ(list2.GetItemCount(), 5);

    // A user row is taken from the store as it is now.
    Store(User({u"Бюджет", u"Анализ"}));
    // The list is not refilled after the store changed. Анализ moved from stored index 2 to 1, so
    // the preset has to be found by title, not by a remembered position.
    ASSERT_TRUE(list2.SelectByName(u"Анализ"));
    ASSERT_TRUE(list2.GetSelectedPreset(chosen));
    EXPECT_EQ(chosen.Comment, CString(u"свой"));
    EXPECT_EQ(IDs(chosen.Detailed), (std::vector<int>{2}));

    // The version 1 list reads the configuration's version 1 presets.
    Create(list1, 81);
    list1.LoadList(-1);
    EXPECT_EQ(Rows(list1), (std::vector<CString>{u"Визиты"}));
    EXPECT_EQ(list1.GetPreset(0)->RecordType, 0);
}

TEST_F(PresetListTest, TheCheckedTitleSurvivesARefillUntilItIsRetitledOrRemoved) {
    Configure(u"<TNReportPresets2><TNRepPreset2 Title='Охват'/></TNReportPresets2>");
    Store(User({u"Бюджет", u"Анализ", u"Сводка"}));
    Create(list2, 82);
    list2.LoadList(-1);
    TNRepPresetEx2 chosen;
    EXPECT_FALSE(list2.GetSelectedPreset(chosen)) << "nothing checked yet";

    // An argument of 0 or more checks that row after the fill; -1 leaves the choice to the title
    // checked before. The rows are Анализ, Бюджет, Охват, Сводка.
    list2.LoadList(2); // Охват
    EXPECT_EQ(list2.GetCheckedIndex(), 2);
    ASSERT_TRUE(list2.GetSelectedPreset(chosen));
    EXPECT_EQ(chosen.Title, CString(u"Охват"));

    // Бюджет is row 1 here. Once Аа is stored the order is Аа, Анализ, Бюджет, Охват, Сводка, so
    // the check has to move to row 2, where Охват stood.
    list2.SelectByName(u"Бюджет");
    Store(User({u"Аа", u"Бюджет", u"Анализ", u"Сводка"})); // a row comes in above it
    list2.LoadList(-1);
    EXPECT_EQ(list2.GetCheckedIndex(), 2);
    EXPECT_EQ(list2.GetItemCheck(2), 1);
    ASSERT_TRUE(list2.GetSelectedPreset(chosen));
    EXPECT_EQ(chosen.Title, CString(u"Бюджет"));

    // A cleared box is not a choice.
    list2.SetItemCheck(2, FALSE);
    EXPECT_FALSE(list2.GetSelectedPreset(chosen));
    // Checked again, so that the loss after the next refill comes from the new title and not from
    // the cleared box.
    list2.SetItemCheck(2, TRUE);

    // Retitled: no row checked, and nothing to build with.
    Store(User({u"Аа", u"Бюджет-2", u"Анализ", u"Сводка"}));
    list2.LoadList(-1);
    EXPECT_EQ(list2.GetCheckedIndex(), -1);
    for (int i = 0; i < list2.GetItemCount(); ++i)
        EXPECT_EQ(list2.GetItemCheck(i), 0) << i;
    EXPECT_FALSE(list2.GetSelectedPreset(chosen));

    // Removed through the list: gone from the store, the rest kept in order.
    ASSERT_TRUE(list2.SelectByName(u"Анализ"));
    ASSERT_TRUE(list2.DeleteUserPreset(list2.GetCheckedIndex()));
    // A successful removal leaves the list empty; the caller has to call LoadList to see the
    // remaining rows.
    EXPECT_EQ(list2.GetItemCount(), 0);
    list2.LoadList(-1);
    EXPECT_EQ(Rows(list2), (std::vector<CString>{u"Аа", u"Бюджет-2", u"Охват", u"Сводка"}));
    EXPECT_EQ(list2.GetCheckedIndex(), -1);
    TNReportPresets2Ex user;
    ASSERT_TRUE(user.Load());
    // Three, not four: Охват is shown in the list but belongs to the configuration.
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
    // Three entries make two rows, Итог and Свод, because the blanks around the second Свод do not
    // count.
    ASSERT_EQ(list2.GetItemCount(), 2);
    ASSERT_TRUE(list2.SelectByName(u"Свод"));
    EXPECT_EQ(list2.GetPreset(list2.GetCheckedIndex())->Comment, CString(u"второй"));
    TNRepPresetEx2 chosen;
    ASSERT_TRUE(list2.GetSelectedPreset(chosen));
    EXPECT_EQ(chosen.Comment, CString(u"второй"));
    ASSERT_TRUE(list2.DeleteUserPreset(list2.GetCheckedIndex()));
    TNReportPresets2Ex user;
    ASSERT_TRUE(user.Load());
    // The later Свод, at index 2, was removed; the first one and Итог keep their places.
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
    // Reading ends at the bad element inside Итог: that entry is still shown, but Потом behind it
    // is not.
    EXPECT_EQ(Rows(list2), (std::vector<CString>{u"Итог", u"Свод"}));
    // Row 1, Свод, was itself read without trouble. Saving after its removal would write back only
    // what was read and lose Потом, so the whole store has to be readable.
    EXPECT_FALSE(list2.DeleteUserPreset(1));
    EXPECT_EQ(Stored(), damaged);
    EXPECT_EQ(list2.GetItemCount(), 2);
    app->GetErrorMessage(TRUE);
}

} // namespace
