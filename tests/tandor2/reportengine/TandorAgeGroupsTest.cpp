// The report age-group tables.

#include "tandor2/reportengine/TandorAgeGroups.h"

#include "tests/support/mysql/ReportDataFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// ScanNext runs before each Current, the first included, so an empty table gives an empty vector.
std::vector<std::string> Titles(const CAgeGroups& groups) {
    std::vector<std::string> out;
    for (POSITION pos = groups.InitScan(); groups.ScanNext(pos);)
        out.push_back(groups.Current(pos)->Title.ToUtf8());
    return out;
}

TEST(ReportAgeGroupsTest, TheFixedTable) {
    CTandorAgeGroups2 groups;
    EXPECT_EQ(Titles(groups),
              (std::vector<std::string>{"0-9", "10-13", "14-17", "18-19", "20-24", "25-29", "30-34", "35-39",
                                        "40-44", "45-49", "50-59", "60 и старше", "Возраст не определен"}));
    // Takes both ends of several groups, since a bound off by one shows only there: 9 and 10, 17
    // and 18, 59 and 60. The oldest group ends at 99, and from 100 on the age counts as unknown.
    const struct {
        LONG nAge;
        const char* title;
    } ages[] = {{0, "0-9"},
                {9, "0-9"},
                {10, "10-13"},
                {17, "14-17"},
                {18, "18-19"},
                {19, "18-19"},
                {59, "50-59"},
                {60, "60 и старше"},
                {99, "60 и старше"},
                {100, "Возраст не определен"},
                // No birth year: the calendar year is taken as the age.
                {2011 - 0, "Возраст не определен"}};
    for (const auto& a : ages)
        EXPECT_EQ(groups.GetGroupNameFromAge(a.nAge).ToUtf8(), a.title) << a.nAge;
}

TEST(ReportAgeGroupsTest, TheConfigurationTableEndsWithTheUnknownAge) {
    // An item's ID is the lowest age of its group, and the group runs to one below the next ID. An
    // empty name is replaced by the range: 0 followed by 18 gives "0-17", and the last group gives
    // "30 и старше". With no items only the unknown group is left.
    const struct {
        const char* items;
        std::vector<std::string> titles;
        LONG nAge;
        const char* group;
    } cases[] = {
        {"<Item ID='0' Name=''/><Item ID='18' Name='взрослые'/><Item ID='30' Name=''/>",
         {"0-17", "взрослые", "30 и старше", "Возраст не определен"},
         35,
         "30 и старше"},
        {"<Item ID='0' Name=''/><Item ID='18' Name=''/>",
         {"0-17", "18 и старше", "Возраст не определен"},
         2011,
         "Возраст не определен"},
        // A bound above the fixed one moves the unknown group past it.
        {"<Item ID='0' Name=''/><Item ID='120' Name='долгожители'/>",
         {"0-119", "долгожители", "Возраст не определен"},
         120,
         "долгожители"},
        {"", {"Возраст не определен"}, 2011, "Возраст не определен"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        // A fresh application for each case keeps the groups of one configuration out of the next;
        // GetConfigAgeGroups is not handed one and uses the current application's.
        ReportTestApp app;
        ASSERT_TRUE(app.UseConfiguration(ReportDataFixture::ConfigurationXML(
            CString(u"<AgeGroup>") + CString::FromUtf8(c.items) + u"</AgeGroup>")));
        CAgeGroups groups;
        GetConfigAgeGroups(groups);
        EXPECT_EQ(Titles(groups), c.titles);
        EXPECT_EQ(groups.GetGroupNameFromAge(c.nAge).ToUtf8(), c.group);
    }
}

} // namespace
