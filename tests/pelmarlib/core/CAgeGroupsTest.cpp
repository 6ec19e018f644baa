/*
 * Tests a table that sorts ages into numbered groups, each running from its lower bound to just
 * below the next one. Titles are patterns whose %d places are filled from those bounds once the
 * groups are known. An age below the first bound, or an empty table, gives -1 and an empty name.
 */
#include "pelmarlib/core/CAgeGroups.h"

#include <gtest/gtest.h>

#include "pelmarlib/core/CEnum2.h"

namespace {

struct AgeCase {
    LONG age;
    LONG number;
    const char16_t* title;
};

void Check(CAgeGroups& groups, std::initializer_list<AgeCase> cases) {
    for (const AgeCase& c : cases) {
        EXPECT_EQ(groups.GetAgeGroup(c.age), c.number) << c.age;
        EXPECT_EQ(groups.GetGroupNameFromAge(c.age), CString(c.title)) << c.age;
    }
}

TEST(CAgeGroups, EmptyTableHasNoGroup) {
    CAgeGroups groups;
    Check(groups, {{0, -1, u""}, {30, -1, u""}, {-5, -1, u""}});
}

TEST(CAgeGroups, GroupsOfBoundsAddedInOrder) {
    CAgeGroups groups;
    groups.Add(0, u"%d-%d");
    groups.Add(18, u"%d-%d");
    groups.Add(25, u"%d-%d лет");
    // Has to follow the last Add, because an upper limit is the next bound less one: 18 and 25
    // give "18-24". The last group has no upper limit, so its two-number pattern gives way to "25
    // и старше".
    groups.ReformatTitles();
    Check(groups, {{-1, -1, u""},
                   {0, 2, u"0-17"},
                   {17, 2, u"0-17"},
                   {18, 3, u"18-24"},
                   {24, 3, u"18-24"},
                   {25, 4, u"25 и старше"},
                   {100, 4, u"25 и старше"}});
}

TEST(CAgeGroups, OneGroupAndOpenEndedPatterns) {
    CAgeGroups groups;
    groups.Add(14, u"%d и старше (%%)");
    groups.ReformatTitles();
    Check(groups, {{13, -1, u""}, {14, 2, u"14 и старше (%)"}, {90, 2, u"14 и старше (%)"}});
}

TEST(CAgeGroups, OtherPercentSequencesStay) {
    CAgeGroups groups;
    groups.Add(0, u"%s%x: %d..%d%");
    groups.Add(10, u"%d+");
    groups.ReformatTitles();
    Check(groups, {{5, 2, u"%s%x: 0..9%"}, {10, 3, u"10+"}});
}

// Adding a bound again replaces its title and uses up no number, so 30 still gets 4.
TEST(CAgeGroups, ReaddingABoundKeepsItsNumber) {
    CAgeGroups groups;
    groups.Add(0, u"a");
    groups.Add(18, u"b");
    groups.Add(0, u"c");
    groups.Add(30, u"d");
    Check(groups, {{5, 2, u"c"}, {20, 3, u"b"}, {40, 4, u"d"}});
}

// Numbers follow the bounds, not the order of addition: 0 gets 2 although 18 was added first.
// Loading also fills in the titles, and an empty one becomes a plain range.
TEST(CAgeGroups, LoadsTitlePatternsFromAnEnumeration) {
    CEnum2Tpl<sEnum2> list;
    list.AddElement(18, u"", u"%d-%d");
    list.AddElement(0, u"", u"");
    list.AddElement(60, u"", u"%d и старше");
    CAgeGroups groups;
    groups.LoadFromEnum(&list);
    Check(groups, {{3, 2, u"0-17"}, {59, 3, u"18-59"}, {61, 4, u"60 и старше"}});
    std::u16string order;
    for (POSITION pos = groups.InitScan(); groups.ScanNext(pos);)
        order += groups.Current(pos)->Title.Str() + u";";
    EXPECT_EQ(order, u"0-17;18-59;60 и старше;");
}

} // namespace
