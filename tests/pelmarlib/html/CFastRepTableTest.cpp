/*
 * Checks the HTML that a report table builds from a query result, and the number formatting used
 * for totals. Columns are registered with a title, a field name and a type; BuildHTML then finds
 * each field in the result and writes a header row and one row per record. A small in-memory
 * result set stands in for the database.
 */
#include "pelmarlib/html/CFastRepTable.h"

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CxResultBaseString.h"
#include "pelmarlib/core/CNumberReformater.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Rows of texts; "<NULL>" is SQL NULL.
class RowsSet : public CxResultBaseString {
public:
    RowsSet(std::initializer_list<const char16_t*> fields,
            std::initializer_list<std::initializer_list<const char16_t*>> rows) {
        BeginFields();
        for (const char16_t* f : fields)
            AddField(f);
        bool bFirst = true;
        for (const auto& row : rows) {
            // The first row's values follow the field list directly; BeginRow only separates a row
            // from the one before.
            if (!bFirst)
                BeginRow();
            bFirst = false;
            for (const char16_t* v : row)
                AddValue(v);
        }
    }
    // Turns the marker text into a null pointer, which the table writes as a non-breaking space.
    LPCTSTR FieldValue(LONG i) override {
        LPCTSTR p = CxResultBaseString::FieldValue(i);
        return CString(p) == u"<NULL>" ? nullptr : p;
    }
};

std::u16string Build(CFastRepTable& table, CxResult result) {
    CAccStringT out;
    table.BuildHTML(result, out);
    return out.GetString();
}

TEST(CFastRepTable, WritesHeaderAndRowsWithTheCellClassOfEachType) {
    CFastRepTable table;
    table.RegisterColumn(u"Сумма", u"t.amount", CFastRepTable::ctNumber);
    table.RegisterColumn(u"Имя & фамилия", u"name", CFastRepTable::ctString);
    CxResult result(new RowsSet({u"name", u"amount"}, {{u"<b>Ann</b>", u"12"}, {u"<NULL>", u"7"}}));
    EXPECT_EQ(Build(table, result), u"<table class=FRTable><tr><th>Сумма</th><th>Имя &amp; фамилия</th></tr>"
                                    u"<tr><td class=num>12</td><td class=str>&lt;b&gt;Ann&lt;/b&gt;</td>"
                                    u"<tr><td class=num>7</td><td class=str>&nbsp;</td></table>");
    // Columns keep the order of registration, while the position is that in the result: t.amount
    // matches "amount", the second field, hence 1.
    EXPECT_EQ(table.GetColumns()[0].nFieldPos, 1);
}

TEST(CFastRepTable, ClassNamesTypesMissingFieldsAndEmptyResults) {
    CFastRepTable table(u"my table");
    table.RegisterColumn(u"Дата", u"when", CFastRepTable::ctDate);
    table.RegisterColumn(u"Да", u"flag", CFastRepTable::ctYesNo);
    // Neither the field nor the type is known, so the cell gets an empty class and a blank.
    table.RegisterColumn(u"?", u"absent", 7);
    CxResult result(new RowsSet({u"when", u"flag"}, {{u"2026-01-02", u"1"}}));
    EXPECT_EQ(Build(table, result), u"<table class=my table><tr><th>Дата</th><th>Да</th><th>?</th></tr>"
                                    u"<tr><td class=date>2026-01-02</td><td class=yesno>1</td>"
                                    u"<td class=>&nbsp;</td></table>");

    const std::u16string headerOnly =
        u"<table class=my table><tr><th>Дата</th><th>Да</th><th>?</th></tr></table>";
    EXPECT_EQ(Build(table, CxResult()), headerOnly);
    CxResult failed(new RowsSet({u"when"}, {{u"2026-01-02"}}));
    // The row is there, but the error mark keeps it out of the output.
    failed.SetError();
    EXPECT_EQ(Build(table, failed), headerOnly);

    CFastRepTable copy;
    // Assignment carries over the class name as well as the columns.
    copy = table;
    EXPECT_EQ(Build(copy, CxResult()), headerOnly);
}

TEST(CNumberReformater, WritesTotalsWithTheFractionDigitsSet) {
    CNumberReformater fresh;
    EXPECT_EQ(fresh.FormatNumber(12.5), CString(u"12.500000"));
    EXPECT_EQ(fresh.FormatNumber(0.0), CString(u"0.000000"));
    // With no fraction digits the decimal point goes too.
    fresh.SetFloatDigitCount(0);
    EXPECT_EQ(fresh.FormatNumber(12.4), CString(u"12"));
    EXPECT_EQ(fresh.FormatNumber(0.0), CString(u"0"));
}

} // namespace
