#include "platform/afx/collections/CStringArray.h"

#include "platform/base/archive/CArchive.h"
#include "platform/base/file/CMemFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

std::vector<BYTE> Store(CObject& object) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        ar.Close();
    }
    size_t n = static_cast<size_t>(file.GetLength());
    BYTE* p = file.Detach();
    std::vector<BYTE> bytes(p, p + n);
    std::free(p);
    return bytes;
}

void Load(CObject& object, std::vector<BYTE> bytes) {
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
    ar.Close();
}

TEST(CStringArrayTest, SerializeWritesCountAndTexts) {
    CStringArray a;
    a.Add(_T("Б"));
    a.Add(CString(_T("z")));
    const std::vector<BYTE> bytes = {2, 0, 0xFF, 0xFE, 0xFF, 1, 0x11, 0x04, 0xFF, 0xFE, 0xFF, 1, 'z', 0};
    EXPECT_EQ(Store(a), bytes);

    CStringArray back;
    back.Add(_T("replaced"));
    Load(back, bytes);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[0], _T("Б"));
    EXPECT_EQ(back[1], _T("z"));

    // The untagged 8-bit form of older files is read too (ANSI code page).
    CStringArray old;
    Load(old, {1, 0, 3, 'a', 'b', 'c'});
    ASSERT_EQ(old.GetSize(), 1);
    EXPECT_EQ(old[0], _T("abc"));
}

TEST(CStringArrayTest, CountBeyondTheDataRaisesBeforeSizing) {
    CStringArray a;
    bool bRaised = false;
    try {
        Load(a, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10, 0x00});
    } catch (CException* e) {
        bRaised = e->IsKindOf(RUNTIME_CLASS(CArchiveException));
        e->Delete();
    }
    EXPECT_TRUE(bRaised);
    EXPECT_EQ(a.GetSize(), 0);
}

} // namespace
