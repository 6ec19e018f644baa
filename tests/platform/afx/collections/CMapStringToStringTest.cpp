/*
 * Checks how the string map is stored, read back and created at run time. kRecord is the shared
 * reference: one test must produce exactly these bytes, another loads them into a map that already
 * has entries, and a third cuts them at every length. Contents copies a map into a std::map, so
 * those comparisons do not depend on bucket order.
 */
#include "platform/afx/collections/CMapStringToString.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

std::map<CString, CString> Contents(const CMapStringToString& map) {
    std::map<CString, CString> contents;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr) {
        CString key, value;
        map.GetNextAssoc(pos, key, value);
        contents[key] = value;
    }
    return contents;
}

// "r" and "a" share bucket 12 of 17 ("r" came later, so it is first), "b" is in bucket 13.
const std::vector<BYTE> kRecord = {
    0x03, 0x00,                         // count
    0xFF, 0xFE, 0xFF, 0x01, 0x72, 0x00, // "r"
    0xFF, 0xFE, 0xFF, 0x01, 0x4F, 0x04, // "я"
    0xFF, 0xFE, 0xFF, 0x01, 0x61, 0x00, // "a"
    0xFF, 0xFE, 0xFF, 0x01, 0x78, 0x00, // "x"
    0xFF, 0xFE, 0xFF, 0x01, 0x62, 0x00, // "b"
    0xFF, 0xFE, 0xFF, 0x00,             // ""
};

TEST(CMapStringToStringTest, SerializeStoresEntriesInTableOrder) {
    CMapStringToString map;
    map.SetAt(_T("a"), _T("x"));
    map.SetAt(_T("b"), _T(""));
    // Added last but stored first. The hash of a one-character key is its code, so 114 and 97 both
    // leave 12 when divided by 17, and the newer entry leads its bucket.
    map.SetAt(_T("r"), _T("я"));
    EXPECT_EQ(StoreArchiveBytes(map), kRecord);

    CMapStringToString empty;
    EXPECT_EQ(StoreArchiveBytes(empty), (std::vector<BYTE>{0, 0}));
}

TEST(CMapStringToStringTest, ReadingAddsToTheMap) {
    CMapStringToString map;
    map.SetAt(_T("a"), _T("old"));
    map.SetAt(_T("c"), _T("kept"));
    // Reading does not clear the map: "a" gets the stored value, "b" and "r" are added, and "c"
    // stays.
    LoadArchiveBytes(map, kRecord);
    EXPECT_EQ(Contents(map),
              (std::map<CString, CString>{
                  {_T("a"), _T("x")}, {_T("b"), _T("")}, {_T("c"), _T("kept")}, {_T("r"), _T("я")}}));
    CString value;
    EXPECT_TRUE(map.Lookup(_T("r"), value));
    EXPECT_EQ(value, _T("я"));
    // Keys are compared with case.
    EXPECT_FALSE(map.Lookup(_T("R"), value));
}

TEST(CMapStringToStringTest, DamagedRecordRaises) {
    // Each proper prefix of the record, from no bytes to one byte short, must raise
    // CArchiveException. The full record is left out because it is valid.
    for (size_t n = 0; n < kRecord.size(); ++n) {
        CMapStringToString map;
        bool bRaised = false;
        try {
            LoadArchiveBytes(map, std::vector<BYTE>(kRecord.begin(), kRecord.begin() + n));
        } catch (CException* e) {
            bRaised = e->IsKindOf(RUNTIME_CLASS(CArchiveException));
            e->Delete();
        }
        EXPECT_TRUE(bRaised) << n << " bytes";
    }
    // A count far beyond the data is refused before any entry is read.
    CMapStringToString map;
    bool bRaised = false;
    try {
        // The leading FF FF announces a 32-bit count, here 0x0FFFFFFF. The eight bytes after it
        // would make one valid pair of empty texts, so a map that is still empty shows that not
        // even that pair was read.
        LoadArchiveBytes(
            map, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFE, 0xFF, 0x00, 0xFF, 0xFE, 0xFF, 0x00});
    } catch (CException* e) {
        bRaised = e->IsKindOf(RUNTIME_CLASS(CArchiveException));
        e->Delete();
    }
    EXPECT_TRUE(bRaised);
    EXPECT_EQ(map.GetCount(), 0);
}

TEST(CMapStringToStringTest, IsASerialClass) {
    // The object is created through its runtime class and belongs to the caller, who deletes it
    // through the base pointer.
    CObject* p = RUNTIME_CLASS(CMapStringToString)->CreateObject();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_TRUE(p->IsSerializable());
    delete p;
}

} // namespace
