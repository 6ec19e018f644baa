/*
 * Tests the conversion between calendar parts and OLE day numbers, on which the date class
 * depends. A table of known values is run in both directions, and a walk over the whole range
 * compares each day with an independent calendar count. The rest covers rounding to seconds,
 * refusal of values outside the range, and the continuous form used for arithmetic on negative
 * dates.
 */
#include "platform/base/datetime/OleDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace platform;

namespace {

// One moment as parts and as its day number. For example, -2.75 is two days before 30 December
// 1899, so the 28th, at 0.75 of the day, 18:00.
struct KnownDate {
    int year, month, day, hour, minute, second;
    DATE value;
};

// OLE day numbers as the automation date type has them: no 1900 leap day, and before 1899-12-30 the
// whole part counts back while the time runs forward.
const KnownDate kKnown[] = {
    {1899, 12, 30, 0, 0, 0, 0.0},
    {1899, 12, 31, 0, 0, 0, 1.0},
    {1900, 1, 1, 0, 0, 0, 2.0},
    {1900, 2, 28, 0, 0, 0, 60.0},
    {1900, 3, 1, 0, 0, 0, 61.0},
    {2012, 5, 17, 0, 0, 0, 41046.0},
    {2026, 12, 16, 0, 0, 0, 46372.0},
    {2026, 12, 16, 18, 0, 0, 46372.75},
    {1899, 12, 30, 12, 0, 0, 0.5},
    {1899, 12, 29, 0, 0, 0, -1.0},
    {1899, 12, 29, 6, 0, 0, -1.25},
    {1899, 12, 28, 18, 0, 0, -2.75},
    {1800, 1, 1, 12, 0, 0, -36522.5},
    {100, 1, 1, 0, 0, 0, -657434.0},
    {100, 1, 1, 6, 0, 0, -657434.25},
    {9999, 12, 31, 0, 0, 0, 2958465.0},
    {9999, 12, 31, 23, 59, 59, 2958465.0 + 86399.0 / 86400.0},
};

TEST(OleDate, KnownDayNumbersBothWays) {
    for (const KnownDate& k : kKnown) {
        SCOPED_TRACE(testing::Message() << k.year << "-" << k.month << "-" << k.day << " " << k.hour);
        DATE d = 12345;
        ASSERT_TRUE(OleDateFromParts(k.year, k.month, k.day, k.hour, k.minute, k.second, d));
        EXPECT_DOUBLE_EQ(d, k.value);
        OleDateParts p;
        ASSERT_TRUE(OleDateToParts(k.value, p));
        EXPECT_EQ(p.year, k.year);
        EXPECT_EQ(p.month, k.month);
        EXPECT_EQ(p.day, k.day);
        EXPECT_EQ(p.hour, k.hour);
        EXPECT_EQ(p.minute, k.minute);
        EXPECT_EQ(p.second, k.second);
    }
}

// Within day zero the sign carries no meaning: -0.5 and 0.5 are the same noon. Going back from
// parts gives 0.5, so this value does not survive a round trip.
TEST(OleDate, MinusHalfIsNoonOfDayZero) {
    OleDateParts p;
    ASSERT_TRUE(OleDateToParts(-0.5, p));
    EXPECT_EQ(p.year, 1899);
    EXPECT_EQ(p.day, 30);
    EXPECT_EQ(p.hour, 12);
}

// Walks every day of the range and checks the day number against a plain calendar count, so a
// fault in any month, leap rule or century is caught.
TEST(OleDate, EveryDayOfTheRangeFollowsTheCalendar) {
    int y = 100, m = 1, d = 1;
    // n is the expected day number and goes up by one per calendar day, without using the
    // functions under test.
    LONGLONG n = static_cast<LONGLONG>(kOleMinDate);
    int weekday = 6; // 0100-01-01 (proleptic Gregorian) was a Friday; 1 is Sunday
    int yearDay = 1;
    for (; y <= 9999; ++n) {
        // ASSERT stops at the first mismatch; the walk covers about 3.6 million days and could
        // otherwise flood the output.
        ASSERT_EQ(DayNumberFromCivil(y, m, d), n) << y << "-" << m << "-" << d;
        OleDateParts p;
        ASSERT_TRUE(OleDateToParts(static_cast<double>(n), p));
        ASSERT_TRUE(p.year == y && p.month == m && p.day == d) << n;
        ASSERT_EQ(p.dayOfWeek, weekday) << n;
        ASSERT_EQ(p.dayOfYear, yearDay) << n;
        // Wraps 7 (Saturday) to 1 (Sunday): 7 % 7 + 1 = 1.
        weekday = weekday % 7 + 1;
        ++yearDay;
        if (++d > DaysInMonth(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
                yearDay = 1;
            }
        }
    }
    // The loop ends with n one past 31 December 9999.
    EXPECT_EQ(n - 1, static_cast<LONGLONG>(kOleMaxDate));
}

TEST(OleDate, PartsRoundToTheNearestSecond) {
    OleDateParts p;
    ASSERT_TRUE(OleDateToParts(1.0 - 0.4 / 86400.0, p)); // 23:59:59.6 -> next midnight
    EXPECT_EQ(p.day, 31);
    EXPECT_EQ(p.hour, 0);
    // Rounding up must move forward in time, so the 29th becomes midnight of the 30th; for a
    // negative date that means the whole part goes from -1 to 0.
    ASSERT_TRUE(OleDateToParts(-1.0 - (86399.6 / 86400.0), p)); // day -1 at 23:59:59.6
    EXPECT_EQ(p.day, 30);
    EXPECT_EQ(p.hour, 0);
    ASSERT_TRUE(OleDateToParts(2.0 + 3661.2 / 86400.0, p));
    EXPECT_EQ(p.hour * 3600 + p.minute * 60 + p.second, 3661);
}

TEST(OleDate, NoCalendarFormOutsideTheYears100To9999) {
    OleDateParts p;
    // The lower limit is not kOleMinDate itself: -657434.25 is 06:00 on the first day and is
    // valid, so only values a full day below are refused.
    EXPECT_FALSE(OleDateToParts(kOleMinDate - 1, p));
    EXPECT_FALSE(OleDateToParts(kOleMaxDate + 1, p));
    // Comparisons with NaN are false, so a check that only looks for "too small" or "too large"
    // would let it through. 1e300 must be refused before any conversion to an integer, which could
    // not hold it.
    EXPECT_FALSE(OleDateToParts(std::numeric_limits<double>::quiet_NaN(), p));
    EXPECT_FALSE(OleDateToParts(std::numeric_limits<double>::infinity(), p));
    EXPECT_FALSE(OleDateToParts(1e300, p));
    DATE d = 7;
    EXPECT_FALSE(OleDateFromParts(99, 12, 31, 0, 0, 0, d));
    EXPECT_FALSE(OleDateFromParts(10000, 1, 1, 0, 0, 0, d));
    EXPECT_FALSE(OleDateFromParts(2011, 2, 29, 0, 0, 0, d));
    EXPECT_FALSE(OleDateFromParts(2012, 13, 1, 0, 0, 0, d));
    EXPECT_FALSE(OleDateFromParts(2012, 1, 0, 0, 0, 0, d));
    EXPECT_FALSE(OleDateFromParts(2012, 1, 1, 24, 0, 0, d));
    EXPECT_FALSE(OleDateFromParts(2012, 1, 1, 0, 60, 0, d));
    EXPECT_FALSE(OleDateFromParts(2012, 1, 1, 0, 0, 60, d));
    EXPECT_EQ(d, 7); // untouched on failure
    // 2000 is a leap year because it divides by 400; 1900 divides only by 100 and is not.
    EXPECT_TRUE(OleDateFromParts(2000, 2, 29, 0, 0, 0, d));
    EXPECT_FALSE(OleDateFromParts(1900, 2, 29, 0, 0, 0, d));
}

// The linear form adds the fraction forwards to the whole part: -1.25 becomes -1 + 0.25 = -0.75.
// The way back takes the floor, -1, and the remaining 0.25, and joins them again as -1.25. Dates
// from day zero on are the same in both forms.
TEST(OleDate, LinearFormStraightensNegativeDates) {
    const struct {
        DATE date;
        double linear;
    } cases[] = {{0.25, 0.25}, {-1.25, -0.75}, {-1.75, -0.25}, {-2.0, -2.0}, {-2.5, -1.5}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(OleDateToLinear(c.date), c.linear) << c.date;
        EXPECT_DOUBLE_EQ(OleDateFromLinear(c.linear), c.date) << c.linear;
    }
}

} // namespace
