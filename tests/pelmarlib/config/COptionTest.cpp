/*
 * Exercises typed options that keep their values in the application's profile. An option finds its
 * value by a section made of page name and group name plus its own name, so reads and writes go
 * straight to the profile and no object holds a copy. The fixture gives the page its configuration
 * message first, and CTestGroup then declares Flag, Count and Text on it. An option without a
 * group has no section, so it falls back to its default.
 */
#include "pelmarlib/config/COption.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/pelmarlib/config/OptionsDoubles.h"

namespace {

using optiontest::CTestGroup;
using optiontest::CTestPage;

class COptionTest : public PelmarAppFixture {
protected:
    void SetUp() override {
        PelmarAppFixture::SetUp();
        // The message is handed to the page directly, as no Init pass runs here; the paths
        // expected below start with the page name Pg.
        m_page.vProcessMessage(mqConfigLoaded, nullptr);
    }
    CTestPage m_page;
};

TEST_F(COptionTest, EachTypeReadsItsDefaultUntilWrittenAndSeesEveryWrite) {
    CTestGroup group(&m_page, u"Grp");
    EXPECT_EQ(group.Flag.GetOptionType(), COption::otBool);
    EXPECT_EQ(group.Count.GetOptionType(), COption::otInt);
    EXPECT_EQ(group.Text.GetOptionType(), COption::otString);
    EXPECT_EQ(group.Flag.GetPath(), u"Pg\\Grp");

    EXPECT_EQ(group.Flag.Get(), 1);
    EXPECT_EQ(group.Count.Get(), 100);
    EXPECT_EQ(group.Text.Get(), u"нет");

    // Writing the default stores it: a changed default no longer applies.
    EXPECT_EQ(group.Count.Set(100), 100);
    // The fallback of -1 would come back if Set had skipped a value equal to the default.
    EXPECT_EQ(App().GetProfileInt(u"Pg\\Grp", u"Count", -1), 100u);

    // Nothing is cached: a write through the profile is seen by the next read.
    App().WriteProfileInt(u"Pg\\Grp", u"Count", 7);
    EXPECT_EQ(group.Count.Get(), 7);
    App().WriteProfileInt(u"Pg\\Grp", u"Flag", 5);
    EXPECT_EQ(group.Flag.Get(), 5); // any non-zero value is yes, as stored
    App().WriteProfileInt(u"Pg\\Grp", u"Flag", 0);
    EXPECT_EQ(group.Flag.Get(), 0);
    App().WriteProfileString(u"Pg\\Grp", u"Text", u"да");
    EXPECT_EQ(group.Text.Get(), u"да");

    const char16_t* pszValue = u"снова";
    EXPECT_EQ(group.Text.Set(pszValue), pszValue);
    EXPECT_EQ(App().GetProfileString(u"Pg\\Grp", u"Text", u""), u"снова");
    EXPECT_EQ(group.Flag.Set(3), 3);
    EXPECT_EQ(App().GetProfileInt(u"Pg\\Grp", u"Flag", -1), 3u);
}

TEST_F(COptionTest, NamesMakeTheSectionAsTheyAre) {
    CTestGroup group(&m_page, u"A%sB\\C");
    // The percent sign must not be taken as a format, nor the backslash be escaped or cut.
    EXPECT_EQ(group.Count.GetPath(), u"Pg\\A%sB\\C");
    group.Count.Set(12);
    EXPECT_EQ(App().GetProfileInt(u"Pg\\A%sB\\C", u"Count", 0), 12u);
    // Two options of one name in one group share one value.
    CIntOption twin(5);
    twin.SetData(&group, u"Count", u"", u"");
    // The twin's own default is 5, so 12 can only come from the shared profile entry.
    EXPECT_EQ(twin.Get(), 12);
}

TEST_F(COptionTest, ACopyTakesEveryFieldAndTheDefault) {
    CTestGroup group(&m_page, u"Grp");
    CIntOption copy(group.Count);
    EXPECT_EQ(copy.GetGroup(), &group);
    EXPECT_EQ(copy.GetName(), u"Count");
    EXPECT_EQ(copy.GetTitle(), u"Число");
    EXPECT_EQ(copy.GetComment(), u"Сколько");
    EXPECT_EQ(copy.GetDefault(), 100);
    CStringOption text(u"");
    text = group.Text;
    EXPECT_EQ(text.GetDefault(), u"нет");
    EXPECT_EQ(text.GetPath(), u"Pg\\Grp");
}

TEST_F(COptionTest, AnOptionOfNoGroupReadsItsDefaultAndWritesNothing) {
    CIntOption loose(42);
    EXPECT_EQ(loose.GetPath(), u"");
    EXPECT_EQ(loose.Set(9), 9);
    // Set returned 9 although nothing was stored: its result is no proof of a write.
    EXPECT_EQ(loose.Get(), 42);
    CStringOption text(u"x");
    EXPECT_EQ(text.Set(u"y"), CString(u"y"));
    EXPECT_EQ(text.Get(), u"x");
    EXPECT_EQ(App().GetProfileInt(u"", u"", -1), static_cast<UINT>(-1));
}

} // namespace
