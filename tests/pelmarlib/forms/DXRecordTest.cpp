/*
 * Checks how a record keeps its fields: each value is held as text with a type beside it, in the
 * topmost of a stack of keepers. A stub gives the storage calls fixed answers, so what the tests
 * see is the base class at work. A new record has no keeper; CheckInit, Push or a first write
 * makes one, and that must come before anything reaches into its entries, as the archive checks
 * do.
 */
#include "pelmarlib/forms/DXRecord.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/crt/Locale.h"
#include "platform/base/except/Exception.h"
#include "tests/support/ArchiveBytes.h"

namespace {

// The least a storage back end must give.
class TestRecord : public CDXRecord {
public:
    BOOL ApplyDXRecordAction(EditActions, CDXList*) override { return TRUE; }
    CString GetDXIndex() override { return u"42"; }
    void SetDXIndex(LPCWSTR) override {}
};

} // namespace

TEST(DXRecord, QualifiedNamesAddressTheBareField) {
    TestRecord r;
    // Only the text after the dot becomes the key, so reading with another prefix finds the same
    // value.
    EXPECT_TRUE(r.SetFieldValue(u"Clients.cName", u"Анна"));
    EXPECT_EQ(r.SFieldValue(u"cName"), u"Анна");
    EXPECT_EQ(r.SFieldValue(u"Other.cName"), u"Анна");
    EXPECT_EQ(r.FieldType(u"cName"), vtString);
    EXPECT_EQ(r.FieldType(u"Clients.cName"), vtUndef); // the type look-up takes the name as given
    EXPECT_EQ(r.SFieldValue(u"missing", u"dflt"), u"dflt");
    EXPECT_EQ(r.SFieldValue(u"missing"), u"");
}

TEST(DXRecord, RowIdFallsBackToTheIndexOnlyWithAKeeper) {
    TestRecord r;
    // Without a keeper even the caller's default is passed over: the answer is empty, not 7.
    EXPECT_EQ(r.SFieldValue(u"ROWID", u"7"), u""); // no keeper at all
    EXPECT_FALSE(r.HasData());
    // The new keeper holds no field, so the row id now comes from GetDXIndex, ahead of the default
    // 7.
    r.CheckInit();
    EXPECT_EQ(r.SFieldValue(u"RowId", u"7"), u"42");
    EXPECT_EQ(r.SFieldValue(u"x", u"7"), u"7");
}

TEST(DXRecord, NumbersAreStoredAsTextWithTheirType) {
    _wsetlocale(LC_ALL, u"Russian_Russia.1251"); // "," would be the locale's decimal point
    TestRecord r;
    r.SetFieldValue(u"d", 2.5);
    r.SetFieldValue(u"l", static_cast<LONG>(-12));
    r.SetFieldNull(u"n");
    r.SetFieldValue(u"t", u"12abc");
    r.SetFieldValue(u"c", u"1,25");
    EXPECT_EQ(r.SFieldValue(u"d"), u"2.500000");
    EXPECT_EQ(r.FieldType(u"d"), vtDouble);
    EXPECT_EQ(r.SFieldValue(u"l"), u"-12");
    EXPECT_EQ(r.FieldType(u"l"), vtLong);
    EXPECT_EQ(r.SFieldValue(u"n"), u"");
    EXPECT_EQ(r.FieldType(u"n"), vtNULL);
    EXPECT_EQ(r.LFieldValue(u"n"), 0);
    EXPECT_EQ(r.LFieldValue(u"t"), 12);
    EXPECT_DOUBLE_EQ(r.DFieldValue(u"d"), 2.5);
    // A comma in stored text also reads as the decimal separator, so both spellings must stay
    // readable.
    EXPECT_DOUBLE_EQ(r.DFieldValue(u"c"), 1.25);
    // The locale belongs to the process and would otherwise leak into later tests.
    platform::ResetCrtLocale();
}

TEST(DXRecord, KeeperStack) {
    TestRecord r;
    r.Push();
    r.Push(); // the empty keeper is reused
    EXPECT_EQ(r.GetRecords(), 1);
    r.SetFieldValue(u"a", u"1");
    r.Push();
    EXPECT_EQ(r.GetRecords(), 2);
    EXPECT_FALSE(r.HasData());
    EXPECT_EQ(r.SFieldValue(u"a"), u"");
    EXPECT_TRUE(r.Pop());
    EXPECT_EQ(r.SFieldValue(u"a"), u"1");
    EXPECT_FALSE(r.Pop()); // the last one is cleared instead
    EXPECT_EQ(r.GetRecords(), 0);
    EXPECT_EQ(r.GetCurrentKeeper(), nullptr);
}

TEST(DXRecord, ValuesInTheMapRecord) {
    TestRecord r;
    r.SetFieldValue(u"f", u"x");
    r.SetFieldNull(u"n");
    const std::vector<BYTE> bytes = StoreArchiveBytes(r.GetCurrentKeeper()->entries);
    // key "f", value "x" of type 4; key "n", empty value of type 6
    const std::vector<BYTE> golden = {2,    0,    0,    0,    128,  0, 0, 0, 0xFF, 0xFE, 0xFF, 1,    'f',  0,
                                      0xFF, 0xFE, 0xFF, 1,    'x',  0, 4, 0, 0,    0,    0xFF, 0xFE, 0xFF, 1,
                                      'n',  0,    0xFF, 0xFE, 0xFF, 0, 6, 0, 0,    0};
    EXPECT_EQ(bytes, golden);

    TestRecord back;
    // Loading fills the entries of an existing keeper, so one is made first.
    back.CheckInit();
    LoadArchiveBytes(back.GetCurrentKeeper()->entries, golden);
    EXPECT_EQ(back.SFieldValue(u"f"), u"x");
    EXPECT_EQ(back.FieldType(u"n"), vtNULL);

    // A type no record writes is a damaged record.
    std::vector<BYTE> damaged = golden;
    // Index 20 is the low byte of the type of "f": eight leading bytes, six for the key and six
    // for the value come before it.
    damaged[20] = 9;
    TestRecord bad;
    bad.CheckInit();
    try {
        LoadArchiveBytes(bad.GetCurrentKeeper()->entries, damaged);
        ADD_FAILURE() << "no exception";
    } catch (CArchiveException* e) {
        // An MFC exception is caught by pointer and must be deleted by its catcher.
        e->Delete();
    }
}

TEST(DXList, AnswersItsOwnId) {
    struct List : CDXList {
        CDXRecord* AllocateDXRecord(LPCWSTR) override { return nullptr; }
        BOOL LocateDXRecord(LPCWSTR) override { return FALSE; }
        CCoWnd* GetDXCoWnd() override { return nullptr; }
    } list;
    EXPECT_EQ(list.GetBaseClass(19162), static_cast<CDXList*>(&list));
    EXPECT_EQ(list.GetBaseClass(19207), nullptr);
}
