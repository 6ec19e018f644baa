/*
 * Checks the string array's stored form, including an older text layout that can only be read
 * here, and its refusal of an impossible count.
 */
#include "platform/afx/collections/CStringArray.h"

#include "tests/support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CStringArrayTest, SerializeWritesCountAndTexts) {
    CStringArray a;
    a.Add(_T("Б"));
    a.Add(CString(_T("z")));
    // The character "Б" is U+0411, stored low byte first as 11 04.
    const std::vector<BYTE> bytes = {2, 0, 0xFF, 0xFE, 0xFF, 1, 0x11, 0x04, 0xFF, 0xFE, 0xFF, 1, 'z', 0};
    EXPECT_EQ(StoreArchiveBytes(a), bytes);

    CStringArray back;
    back.Add(_T("replaced"));
    LoadArchiveBytes(back, bytes);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[0], _T("Б"));
    EXPECT_EQ(back[1], _T("z"));

    // The untagged 8-bit form of older files is read too (ANSI code page).
    CStringArray old;
    // There is no FF FE FF marker, so 3 is the length itself, followed by one byte per character.
    LoadArchiveBytes(old, {1, 0, 3, 'a', 'b', 'c'});
    ASSERT_EQ(old.GetSize(), 1);
    EXPECT_EQ(old[0], _T("abc"));
}

TEST(CStringArrayTest, CountBeyondTheDataRaisesBeforeSizing) {
    CStringArray a;
    bool bRaised = false;
    try {
        // FF FF announces a 32-bit count, here 0x10000000, with a single byte left to hold the
        // texts.
        LoadArchiveBytes(a, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10, 0x00});
    } catch (CException* e) {
        bRaised = e->IsKindOf(RUNTIME_CLASS(CArchiveException));
        e->Delete();
    }
    EXPECT_TRUE(bRaised);
    EXPECT_EQ(a.GetSize(), 0);
}

} // namespace
