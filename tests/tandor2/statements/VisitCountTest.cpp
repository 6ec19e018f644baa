#include "tandor2/statements/VisitCount.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace visitcount;

std::string Cells(int nSpecFlags, int nCount) {
    std::string out;
    for (const KindCell& c : Decode(nSpecFlags, nCount)) {
        out += std::to_string(c.nKind) + "=" + c.sText.ToUtf8() + (c.bUnlisted ? "!" : "") + " ";
    }
    return out;
}

// Stored values of one consultation, decoded into its kind cells and encoded back as a save does.
TEST(VisitCountTest, ConsultationValuesDecodeAndEncodeAsOneTable) {
    const struct {
        int flags;
        int count;
        const char* cells;
    } cases[] = {
        {1 | 4 | 64, 68, "4=1 64=64 "},
        {1 | 4 | 64, 128, "4=0 64=128 "},
        {1 | 2 | 8 | 64, 138, "2=1 8=1 64=128 "},
        {1 | 2 | 8 | 64, 0, "2=0 8=0 64= "},
        {1 | 2 | 4 | 8 | 16 | 32 | 64, 2 | 32 | 256, "2=1 4=0 8=0 16=0 32=1 64=256 "},
        // Kinds the directory row no longer lists stay, marked.
        {1 | 4, 4 | 8, "4=1 8=1! "},
        {1 | 4, 4 | 64, "4=1 64=64! "},
        {1 | 4, 0, "4=0 "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cells(c.flags, c.count), c.cells) << c.flags << "/" << c.count;
        // Encoding the non-zero cells gives the stored value back.
        int stored = 0;
        bool exists = false;
        for (const KindCell& cell : Decode(c.flags, c.count)) {
            const int v = CellNumber(cell.sText);
            if (v == 0)
                continue;
            EXPECT_TRUE(Accumulator::Add(stored, exists, cell.nKind, v, cell.nKind == kResultKind));
            exists = true;
        }
        EXPECT_EQ(stored, c.count) << c.flags << "/" << c.count;
    }
}

TEST(VisitCountTest, QuantitiesAndServicesAndATwiceGivenItem) {
    int stored = 0;
    EXPECT_TRUE(Accumulator::Add(stored, false, -1, 7, false));
    EXPECT_EQ(stored, 7);
    // A plain column meeting a value of the same row and item: the sheet is corrupt.
    EXPECT_FALSE(Accumulator::Add(stored, true, -1, 1, false));
    EXPECT_EQ(stored, 7);
    // A single service on a client-only page: its kind bit, or 1 for a plain service.
    EXPECT_TRUE(Accumulator::Add(stored, false, 16, 1, false));
    EXPECT_EQ(stored, 16);
    const struct {
        const char16_t* text;
        int value;
    } numbers[] = {{u"", 0}, {u"abc", 0}, {u"12", 12}, {u" 5x", 5}, {u"-3", -3}, {u"0", 0}};
    for (const auto& n : numbers)
        EXPECT_EQ(CellNumber(CString(n.text)), n.value) << CString(n.text).ToUtf8();
}

TEST(VisitCountTest, KindsOfTheFlags) {
    EXPECT_EQ(KindsOf(1 | 2 | 4 | 64), (std::vector<int>{2, 4, 64}));
    EXPECT_EQ(KindsOf(1 | 64 | 128 | 256), (std::vector<int>{64}));
    EXPECT_EQ(KindsOf(1 | 128 | 512), (std::vector<int>{128, 512}));
}

} // namespace
