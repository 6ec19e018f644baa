/*
 * Checks the counted handle around a result set: what an empty handle answers, when a shared set
 * is deleted, and how column values are read and converted. A small in-memory set with two rows
 * stands behind the handles; it reports its deletions and the lookups that were not quiet. Reading
 * needs a current row, so the tests call FetchRow first, with -1 for the next row or an index for
 * a given one. The last test copies a row into a set of its own.
 */
#include "pelmarlib/dbmodel/CxResult.h"

#include <gtest/gtest.h>

#include "pelmarlib/core/CxResultBaseString.h"
#include "pelmarlib/dbmodel/CxResultVirtual.h"

namespace {

// A text set whose "<NULL>" values are SQL NULL, counting its deletions and the names it was asked
// for loudly.
class NullableSet : public CxResultBaseString {
public:
    // The first six values fill the first row, and BeginRow opens the second. Values go to columns
    // by position, so each list has to match the six names in order. The counter may be null.
    explicit NullableSet(int* pDeleted = nullptr) : m_pDeleted(pDeleted) {
        BeginFields();
        for (const char16_t* f : {u"ROWID", u"name", u"amount", u"when", u"nGroupID", u"empty"})
            AddField(f);
        for (const char16_t* v : {u"17", u"Ann", u"1,5", u"2024-03-05", u"4", u"<NULL>"})
            AddValue(v);
        BeginRow();
        for (const char16_t* v : {u"18", u"<NULL>", u"x", u"no date", u"<NULL>", u"<NULL>"})
            AddValue(v);
    }
    ~NullableSet() override {
        if (m_pDeleted)
            ++*m_pDeleted;
    }
    // SQL NULL is reported as a null pointer, which differs from an empty text. The marker is
    // compared here so that the base class can store plain texts.
    LPCTSTR FieldValue(LONG i) override {
        LPCTSTR p = CxResultBaseString::FieldValue(i);
        return CString(p) == u"<NULL>" ? nullptr : p;
    }
    // Notes the name of a lookup that was not quiet, then leaves the search itself to the base
    // class.
    LONG FieldPos(LPCTSTR pszName, int bQuiet) override {
        if (!bQuiet)
            lastLoud = pszName;
        return CxResultBaseString::FieldPos(pszName, bQuiet);
    }
    CString lastLoud;

private:
    // Belongs to the test and is written by the destructor, so it must outlive the set.
    int* m_pDeleted;
};

TEST(CxResult, DefaultHandle) {
    // A handle without a set counts as valid but has no rows or columns. Reads give empty values,
    // and positions and row ids give -1.
    CxResult r;
    EXPECT_EQ(r.isValid(), 1);
    EXPECT_EQ(r.isFetched(), 0);
    EXPECT_EQ(r.FetchRow(-1), 0);
    EXPECT_EQ(r.RowsCount(), 0);
    EXPECT_EQ(r.FieldsCount(), 0);
    EXPECT_EQ(r.SFieldValue(u"x"), CString());
    EXPECT_EQ(r.SFieldValue(0), CString());
    // The two readers differ here: SFieldValue turns a missing value into empty text, while
    // RSFieldValue keeps it as null.
    EXPECT_EQ(r.RSFieldValue(0), nullptr);
    EXPECT_EQ(r.RowID(), -1);
    EXPECT_EQ(r.FieldPos(u"x"), -1);
    EXPECT_EQ(r.FieldName(0), nullptr);
    EXPECT_EQ(r.FieldDataLen(0), 0xFFFFFFFFu);
    EXPECT_EQ(r.AffectedRows(), 0);
    EXPECT_STREQ(r.FieldValue_String(0), "");
}

TEST(CxResult, SharingAndRelease) {
    int deleted = 0;
    {
        CxResult a(new NullableSet(&deleted));
        {
            CxResult b(a);
            CxResult c;
            c = b;
            // Self-assignment must not drop the share before taking it again, or the set could be
            // lost.
            c = c; // itself
            EXPECT_EQ(c.FieldsCount(), 6);
        }
        EXPECT_EQ(deleted, 0);
        CxResult d = a;
        // The cast selects the assignment from a set pointer. Null gives up the share of a, and d
        // keeps the set alive.
        a = static_cast<CxResultBase*>(nullptr);
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(d.FetchRow(-1), 1);
        d = new NullableSet(&deleted); // the first set goes with its last handle
        EXPECT_EQ(deleted, 1);
    }
    EXPECT_EQ(deleted, 2);

    // A set nobody holds is deleted by its first release.
    NullableSet* loose = new NullableSet(&deleted);
    loose->Release();
    EXPECT_EQ(deleted, 3);
}

TEST(CxResult, FailedHandle) {
    CxResult r(new NullableSet);
    // The error flag blocks fetching although the set behind the handle has two rows.
    r.SetError();
    EXPECT_EQ(r.isValid(), 0);
    EXPECT_EQ(r.FetchRow(-1), 0);
    EXPECT_EQ(r.FetchRow(0), 0);
    EXPECT_EQ(r.isFetched(), 0);
    // Copying a handle copies the flag too.
    CxResult copy(r);
    EXPECT_EQ(copy.isValid(), 0);
    copy = new NullableSet; // assigning a set keeps the flag
    EXPECT_EQ(copy.isValid(), 0);
}

TEST(CxResult, ReadingColumns) {
    NullableSet* set = new NullableSet;
    CxResult r(set);
    EXPECT_EQ(r.SFieldValue(u"name"), CString()); // no row yet
    ASSERT_EQ(r.FetchRow(-1), 1);
    EXPECT_EQ(r.RowID(), 17);
    EXPECT_EQ(r.NGROUPID(), 4);
    EXPECT_EQ(r.SFieldValue(u"name"), CString(u"Ann"));
    EXPECT_EQ(r.SFieldValue(u"db.people.name"), CString(u"Ann")); // the part after the last dot
    // The text is "1,5", so a decimal comma is accepted.
    EXPECT_DOUBLE_EQ(r.DFieldValue(u"amount"), 1.5);
    const COleDateTime when = r.DTFieldValue(u"when");
    EXPECT_EQ(when.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(when.GetDay(), 5);
    EXPECT_EQ(r.SFieldValue(u"empty"), CString());
    EXPECT_EQ(r.RSFieldValue(u"empty"), nullptr);
    EXPECT_EQ(r.LFieldValue(u"empty"), 0);
    EXPECT_EQ(r.DFieldValue(u"empty"), 0.0);
    EXPECT_NE(r.DTFieldValue(u"empty").GetStatus(), COleDateTime::valid);

    // A missing column: empty values, and the set was asked loudly.
    EXPECT_EQ(r.SFieldValue(u"nothing"), CString());
    EXPECT_EQ(r.RSFieldValue(u"nothing"), nullptr);
    EXPECT_EQ(r.LFieldValue(u"nothing"), 0);
    EXPECT_EQ(set->lastLoud, CString(u"nothing"));
    // Cleared first, so that an empty text afterwards proves the quiet lookup left no trace.
    set->lastLoud.Empty();
    EXPECT_EQ(r.FieldPos(u"nothing", 1), -1);
    EXPECT_EQ(set->lastLoud, CString());
    // The columns are 0 to 5, so 6 and -1 lie just outside and read as empty.
    EXPECT_EQ(r.SFieldValue(6), CString());
    EXPECT_EQ(r.SFieldValue(-1), CString());

    ASSERT_EQ(r.FetchRow(-1), 1);
    EXPECT_EQ(r.RowID(), 18);
    EXPECT_EQ(r.NGROUPID(), 0); // NULL
    EXPECT_NE(r.DTFieldValue(u"when").GetStatus(), COleDateTime::valid);
    EXPECT_EQ(r.FetchRow(-1), 0);
    // Row 2 is past the end and fails, yet going back to row 0 still works afterwards.
    EXPECT_EQ(r.FetchRow(2), 0);
    EXPECT_EQ(r.FetchRow(0), 1);
    EXPECT_EQ(r.RowID(), 17);
}

TEST(CxResult, VirtualCopyOfTheCurrentRow) {
    CxResult r(new NullableSet);
    // Goes straight to the second row, the one with the NULL values.
    r.FetchRow(1);
    CxResult copy = r.MakeVirtualResult();
    r.FetchRow(0); // the copy keeps its own texts
    EXPECT_EQ(copy.isValid(), 1);
    EXPECT_EQ(copy.isFetched(), 1);
    EXPECT_EQ(copy.RowsCount(), 1);
    EXPECT_EQ(copy.FieldsCount(), 6);
    EXPECT_EQ(copy.RowID(), 18);
    EXPECT_EQ(copy.RSFieldValue(u"name"), CString()); // NULL became the empty text
    EXPECT_NE(copy.RSFieldValue(u"name"), nullptr);
    EXPECT_EQ(copy.SFieldValue(u"NAME"), CString()); // names ignore case here
    EXPECT_EQ(copy.LFieldValue(u"rowid"), 18);
    // The copy already stands on its single row, so there is no next one. The failed fetch leaves
    // that row readable.
    EXPECT_EQ(copy.FetchRow(-1), 0);
    EXPECT_EQ(copy.SFieldValue(u"amount"), CString(u"x"));
    EXPECT_EQ(copy.AffectedRows(), -1);

    // Without a current row the copy has the names and empty values.
    CxResult fresh(new NullableSet);
    CxResult empty = fresh.MakeVirtualResult();
    EXPECT_EQ(CString(empty.FieldName(1)), CString(u"name"));
    EXPECT_EQ(empty.SFieldValue(u"ROWID"), CString());
    // A handle without a set can be copied as well and gives a result without columns.
    CxResult none;
    EXPECT_EQ(none.MakeVirtualResult().FieldsCount(), 0);
}

} // namespace
