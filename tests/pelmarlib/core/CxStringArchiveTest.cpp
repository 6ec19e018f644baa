/*
 * Packs archive bytes into Base64 text and loads them back, checking the layout of the text and
 * what happens with noisy, empty or damaged input. An archive built with 0 stores and ends in
 * Pack; one built with 1 needs a successful Unpack before it can be used as a CArchive. Tests
 * compare the bytes left in the loading archive, which reading uses up.
 */
#include "pelmarlib/core/CxStringArchive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"

namespace {

CString PackBytes(size_t n) {
    CxStringArchive packer(0);
    CArchive& ar = packer;
    for (size_t i = 0; i < n; ++i)
        ar << BYTE(i * 7);
    return packer.Pack();
}

// The bytes the loading archive still has.
std::vector<BYTE> Remaining(CxStringArchive& unpacker) {
    CArchive& ar = unpacker;
    std::vector<BYTE> bytes;
    BYTE b;
    while (ar.Read(&b, 1) == 1)
        bytes.push_back(b);
    return bytes;
}

} // namespace

TEST(CxStringArchiveTest, ObjectsTravelAsText) {
    CxStringArchive packer(0);
    CArchive& out = packer;
    out << LONG(-5) << CString(u"Пункт обмена") << double(2.5);
    const CString text = packer.Pack();
    ASSERT_FALSE(text.IsEmpty());

    CxStringArchive unpacker(1);
    ASSERT_TRUE(unpacker.Unpack(text));
    CArchive& in = unpacker;
    LONG n = 0;
    CString s;
    double d = 0;
    in >> n >> s >> d;
    EXPECT_EQ(n, -5);
    EXPECT_EQ(s, CString(u"Пункт обмена"));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(Remaining(unpacker).empty());
}

TEST(CxStringArchiveTest, TextLayout) {
    EXPECT_TRUE(PackBytes(0).IsEmpty());
    const CString t57 = PackBytes(57);
    // 57 bytes make 19 groups of 4 characters, 76 in all, and the full line gets its CR LF: 78.
    EXPECT_EQ(t57.GetLength(), 78);
    EXPECT_EQ(t57.Right(2), CString(u"\r\n"));
    const CString t58 = PackBytes(58);
    EXPECT_EQ(t58.GetLength(), 82);
    EXPECT_EQ(t58.Mid(76, 2), CString(u"\r\n"));
    // The 58th byte is 57 * 7 = 399, cut to 143 (0x8F), which encodes as "jw==". The short last
    // line gets no CR LF, so the length is 78 + 4 = 82.
    EXPECT_EQ(t58.Right(4), CString(u"jw=="));
    EXPECT_EQ(PackBytes(3), CString(u"AAcO"));
}

TEST(CxStringArchiveTest, UnpackSkipsWhatIsNotBase64) {
    const CString text = PackBytes(100);
    CxStringArchive plain(1);
    ASSERT_TRUE(plain.Unpack(text));
    const std::vector<BYTE> expected = Remaining(plain);
    ASSERT_EQ(expected.size(), 100u);

    CString spaced;
    for (int i = 0; i < text.GetLength(); ++i) {
        spaced += text[i];
        if (i % 5 == 0)
            spaced += i % 10 == 0 ? u" " : u"\r\nЖ\t";
    }
    CxStringArchive noisy(1);
    ASSERT_TRUE(noisy.Unpack(spaced));
    EXPECT_EQ(Remaining(noisy), expected);

    // A NUL ends the text.
    CxStringArchive cut(1);
    ASSERT_TRUE(cut.Unpack(CString(u"AAcO")));
    const CString withNul = CString(u"AAcO") + CString(u'\0') + CString(u"AAcO");
    ASSERT_TRUE(cut.Unpack(withNul.GetString()));
    // Three bytes prove two things: decoding stopped at the NUL, and the second Unpack replaced
    // the first content. Otherwise there would be six or more.
    EXPECT_EQ(Remaining(cut).size(), 3u);
}

TEST(CxStringArchiveTest, UnpackHoldsExactlyTheDecodedBytes) {
    CxStringArchive unpacker(1);
    ASSERT_TRUE(unpacker.Unpack(PackBytes(300)));
    ASSERT_TRUE(unpacker.Unpack(PackBytes(6)));
    // Nothing of the longer content before is left behind the new one.
    EXPECT_EQ(Remaining(unpacker).size(), 6u);
    CArchive& ar = unpacker;
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
}

TEST(CxStringArchiveTest, EmptyTextChangesNothing) {
    CxStringArchive unpacker(1);
    EXPECT_FALSE(unpacker.Unpack(u""));
    EXPECT_FALSE(unpacker.Unpack(nullptr));
    // There is still no archive to read from.
    try {
        // The conversion to CArchive& is what throws here, not a later read.
        CArchive& ar = unpacker;
        (void)ar;
        ADD_FAILURE() << "an archive without data";
    } catch (CArchiveException* e) {
        e->Delete();
    }
    ASSERT_TRUE(unpacker.Unpack(PackBytes(4)));
    EXPECT_FALSE(unpacker.Unpack(u""));
    // A refused Unpack keeps the earlier content, still readable from its start.
    EXPECT_EQ(Remaining(unpacker).size(), 4u);
}

TEST(CxStringArchiveTest, DamagedTextFailsTheReadNotTheProgram) {
    CxStringArchive packer(0);
    CArchive& out = packer;
    out << CString(u"Длинная строка для проверки повреждений") << LONG(42);
    const CString good = packer.Pack();

    // A string whose count claims far more characters than the text holds.
    std::vector<BYTE> huge = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 'a', 0};
    CxStringArchive hugePacker(0);
    CArchive& hugeOut = hugePacker;
    hugeOut.Write(huge.data(), UINT(huge.size()));

    const CString cases[] = {
        good.Left(good.GetLength() / 2), // cut
        good.Left(10),
        CString(u"!!!!"), // nothing decodable
        hugePacker.Pack(),
    };
    for (const CString& text : cases) {
        CxStringArchive unpacker(1);
        // Unpack accepts any of these texts, even "!!!!" which decodes to no bytes. Its result
        // therefore does not vouch for the content; damage shows up only when the objects are
        // read.
        ASSERT_TRUE(unpacker.Unpack(text));
        CArchive& in = unpacker;
        try {
            CString s;
            LONG n = 0;
            in >> s >> n;
            ADD_FAILURE() << "read damaged text whole: " << text;
        } catch (CArchiveException* e) {
            EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
            e->Delete();
        }
    }
}
