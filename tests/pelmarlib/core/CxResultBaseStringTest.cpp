/*
 * Fills a result set of strings by hand and reads it back, first directly and then through a
 * CxResult handle. Fields are declared before rows, and values go into the row that is open. Reads
 * act on the row chosen by the last successful FetchRow, so every value check depends on the
 * fetches before it.
 */
#include "pelmarlib/core/CxResultBaseString.h"

#include <gtest/gtest.h>

#include "pelmarlib/dbmodel/CxResult.h"

namespace {

void Fill(CxResultBaseString& r) {
    r.BeginFields();
    r.AddField(u"name");
    r.AddField(u"n");
    r.EndFields();
    r.BeginRow();
    r.AddValue(u"Анна");
    r.AddValue(u"42abc");
    r.EndRow();
    r.BeginRow();
    r.AddValue(u"Bob");
    r.AddValue(u"abc");
    r.EndRow();
}

TEST(CxResultBaseString, FetchingRows) {
    CxResultBaseString r;
    Fill(r);
    EXPECT_EQ(r.isDataFetched(), 0);
    EXPECT_EQ(CString(r.FieldValue(0)), CString(u"")); // no row yet
    EXPECT_EQ(r.FetchRow(-1), 1);
    EXPECT_EQ(CString(r.FieldValue(0)), CString(u"Анна"));
    // Numbers are taken from the leading digits: "42abc" gives 42, and "abc" in the next row gives
    // 0.
    EXPECT_EQ(r.FieldValue_Long(1), 42);
    EXPECT_EQ(r.FetchRow(-1), 1);
    EXPECT_EQ(r.FieldValue_Long(1), 0);
    EXPECT_EQ(r.FetchRow(-1), 0);
    EXPECT_EQ(r.isDataFetched(), 1);
    EXPECT_EQ(r.GetFetchPosition(), 2);
    EXPECT_EQ(r.FetchRow(-1), 0);
    EXPECT_EQ(CString(r.FieldValue(0)), CString(u"")); // past the end

    EXPECT_EQ(r.FetchRow(5), 0);
    // A refused jump leaves the position alone: it is still 2, the row count reached by running
    // off the end.
    EXPECT_EQ(r.GetFetchPosition(), 2);
    EXPECT_EQ(r.FetchRow(-2), 0);
    EXPECT_EQ(r.FetchRow(0), 1);
    EXPECT_EQ(CString(r.FieldValue(0)), CString(u"Анна"));
    EXPECT_EQ(CString(r.RFieldValue(0)), CString(u"Анна"));
    EXPECT_EQ(CString(r.FieldValue(7)), CString(u"")); // outside the row
    EXPECT_EQ(CString(r.FieldValue(-1)), CString(u""));
}

TEST(CxResultBaseString, NamesAndFixedAnswers) {
    CxResultBaseString r;
    Fill(r);
    EXPECT_EQ(r.FieldsCount(), 2);
    EXPECT_EQ(r.RowsCount(), 2);
    EXPECT_EQ(CString(r.FieldName(1)), CString(u"n"));
    EXPECT_EQ(r.FieldName(2), nullptr);
    EXPECT_EQ(r.FieldPos(u"n", 0), 1);
    // Names match by exact case, so "Name" does not find "name".
    EXPECT_EQ(r.FieldPos(u"Name", 0), -1);
    EXPECT_EQ(r.AffectedRows(), 0);
    EXPECT_EQ(r.FieldDataLen(0), 0xFFFFFFFFu);
    EXPECT_EQ(r.VoidFieldValue(0), nullptr);
    EXPECT_EQ(r.VoidFieldSize(0), -1);
    r.FetchRow(0);
    EXPECT_STREQ(r.FieldValue_String(0), "\xC0\xED\xED\xE0"); // "Анна" in Windows-1251

    // A value before any row starts one; BeginFields drops the rows.
    CxResultBaseString loose;
    loose.AddValue(u"x");
    EXPECT_EQ(loose.RowsCount(), 1);
    loose.BeginFields();
    EXPECT_EQ(loose.RowsCount(), 0);
}

TEST(CxResultBaseString, ReadThroughAHandle) {
    CxResultBaseString* set = new CxResultBaseString;
    Fill(*set);
    CxResult r(set);
    int rows = 0;
    while (r.FetchRow(-1)) {
        ++rows;
        // The handle finds the field "name" although the caller puts "t." before it.
        EXPECT_FALSE(r.SFieldValue(u"t.name").IsEmpty());
    }
    EXPECT_EQ(rows, 2);
    r.FetchRow(1);
    EXPECT_EQ(r.SFieldValue(u"name"), CString(u"Bob"));
    EXPECT_EQ(r.LFieldValue(u"missing"), 0);
}

} // namespace
