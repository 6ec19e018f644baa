/*
 * Exercises a string builder that joins pieces with separators in a growing buffer. The tests
 * cover when a separator is written, how capacity and growth step develop together, what the two
 * ways of clearing keep, and appending from the builder's own buffer.
 */
#include "pelmarlib/core/CAccStringT.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies the text into a string object, so that the comparisons look at characters and not at
// pointers.
std::u16string Text(const CAccStringT& acc) {
    return std::u16string(acc.GetString());
}

} // namespace

TEST(CAccStringTTest, SeparatorsGoOnlyBetweenNonEmptyPieces) {
    // A null ends the list of pieces. Append writes the separator if both the text so far and the
    // piece are non-empty; AppendField needs just the first of these. So x, "", y gives x;y with
    // one and x;;y with the other, while a leading empty field leaves no trace in either.
    struct Case {
        const char* name;
        bool field;
        const char16_t* pieces[4];
        const char16_t* separator;
        const char16_t* text;
    } cases[] = {
        {"three pieces", false, {u"a", u"b", u"c", nullptr}, u",", u"a,b,c"},
        {"empty piece adds nothing", false, {u"x", u"", u"y", nullptr}, u";", u"x;y"},
        {"empty first piece", false, {u"", u"x", u"y", nullptr}, u";", u"x;y"},
        {"null piece", false, {u"x", nullptr}, u";", u"x"},
        {"no separator", false, {u"a", u"b", nullptr}, nullptr, u"ab"},
        {"long separator", false, {u"a", u"b", nullptr}, u" OR ", u"a OR b"},
        {"field keeps empty", true, {u"x", u"", u"y", nullptr}, u";", u"x;;y"},
        {"field leading empty", true, {u"", u"x", nullptr}, u";", u"x"},
        {"field trailing empty", true, {u"x", u"", nullptr}, u";", u"x;"},
    };
    for (const Case& c : cases) {
        CAccStringT acc;
        for (const char16_t* piece : c.pieces) {
            if (!piece)
                break;
            EXPECT_NE(c.field ? acc.AppendField(piece, c.separator) : acc.Append(piece, c.separator),
                      nullptr);
        }
        EXPECT_EQ(Text(acc), c.text) << c.name;
        EXPECT_EQ(acc.GetLength(), static_cast<int>(std::u16string(c.text).size())) << c.name;
    }
}

TEST(CAccStringTTest, GrowsToTheNextMultipleOfADoublingStep) {
    CAccStringT acc;
    EXPECT_EQ(acc.GetCapacity(), 128);
    EXPECT_EQ(acc.GetGrowStep(), 128);
    EXPECT_EQ(Text(acc), u"");

    acc.Append(std::u16string(125, u'a').c_str());
    EXPECT_EQ(acc.GetCapacity(), 128) << "125 + 3 slack fits";
    // 126 characters and 3 of slack need 129, one more than fits, so the capacity goes to the next
    // multiple of the step, 256. The step doubles after it has been used.
    acc.AppendChar(u'b');
    EXPECT_EQ(acc.GetCapacity(), 256);
    EXPECT_EQ(acc.GetGrowStep(), 256);

    // A large append jumps straight to the multiple of the step above its need.
    acc.Append(std::u16string(1000, u'c').c_str());
    EXPECT_EQ(acc.GetCapacity(), 1280); // need 1129, step 256
    EXPECT_EQ(acc.GetGrowStep(), 512);
    EXPECT_EQ(acc.GetLength(), 1126);
    EXPECT_EQ(Text(acc), std::u16string(125, u'a') + u"b" + std::u16string(1000, u'c'));

    CAccStringT fresh;
    fresh.Append(std::u16string(126, u'x').c_str());
    EXPECT_EQ(fresh.GetCapacity(), 256);
    EXPECT_EQ(fresh.GetGrowStep(), 256);
}

TEST(CAccStringTTest, EmptyAndResetStartTheTextAgain) {
    CAccStringT acc;
    acc.Append(std::u16string(300, u'a').c_str());
    ASSERT_EQ(acc.GetGrowStep(), 256);

    acc.Reset();
    EXPECT_EQ(acc.GetLength(), 0);
    EXPECT_EQ(Text(acc), u"");
    // 303 were needed for the 300 characters, and three steps of 128 make 384.
    EXPECT_EQ(acc.GetCapacity(), 384) << "the buffer is kept";
    acc.Append(u"new", u",");
    EXPECT_EQ(Text(acc), u"new") << "no separator before the first piece after a reset";

    // Unlike Reset, this changes the buffer too: its capacity drops from 384 to the current step.
    acc.Empty();
    EXPECT_EQ(acc.GetLength(), 0);
    EXPECT_EQ(Text(acc), u"");
    EXPECT_EQ(acc.GetCapacity(), 256) << "the growth step reached, not 128";
    acc.Add(u"x");
    acc.Add(u'y');
    acc.Add(u"z", u"-");
    EXPECT_EQ(Text(acc), u"xy-z");
}

TEST(CAccStringTTest, AppendsAPieceOfItsOwnTextWhileGrowing) {
    CAccStringT acc;
    acc.Append(std::u16string(120, u'q').c_str());
    acc.Append(u"end");
    // The piece lies in the buffer that the growth moves.
    acc.Append(acc.GetString() + 100);
    EXPECT_EQ(Text(acc), std::u16string(120, u'q') + u"end" + std::u16string(20, u'q') + u"end");
}
