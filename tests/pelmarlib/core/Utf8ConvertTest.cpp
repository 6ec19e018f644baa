/*
 * Checks the three text converters by comparing what they produce with byte strings written out by
 * hand. Each conversion goes through a temporary or local converter object, whose buffer is read
 * back by count, by cast or by GetString. Null, empty, invalid and cut-off input are covered, and
 * a last round trip goes from wide text to UTF-8 and back.
 */
#include "pelmarlib/core/Utf8Convert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies by count instead of stopping at the first zero, so the terminator takes part in the
// comparison.
std::string Bytes(const CW2UTF8& utf8) {
    return std::string(utf8.GetBytes(), static_cast<size_t>(utf8.GetCount()));
}

} // namespace

TEST(Utf8ConvertTest, WideToUtf8CountsTheTerminator) {
    struct Case {
        const char16_t* text;
        std::string bytes;
    } cases[] = {
        {u"", std::string("\0", 1)},
        {u"abc", std::string("abc\0", 4)},
        {u"Привет", std::string("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\0", 13)},
        {u"\xD83D\xDE00", std::string("\xF0\x9F\x98\x80\0", 5)},
    };
    for (const Case& c : cases) {
        CW2UTF8 utf8(c.text);
        EXPECT_EQ(utf8.GetCount(), static_cast<int>(c.bytes.size())) << CString(c.text);
        EXPECT_EQ(Bytes(utf8), c.bytes) << CString(c.text);
        EXPECT_STREQ(static_cast<LPCSTR>(utf8), c.bytes.c_str());
    }
    EXPECT_EQ(CW2UTF8(nullptr).GetCount(), 1);
}

TEST(Utf8ConvertTest, NarrowTextIsReadInTheAnsiCodePage) {
    // "При" in Windows-1251.
    CA2UTF8 utf8("\xCF\xF0\xE8 1");
    // Three Cyrillic letters give two bytes each, the space and the digit one each, and the
    // terminator makes nine.
    EXPECT_EQ(Bytes(utf8), std::string("\xD0\x9F\xD1\x80\xD0\xB8 1\0", 9));
    EXPECT_EQ(CA2UTF8("").GetCount(), 1);
}

TEST(Utf8ConvertTest, Utf8ToWideReplacesInvalidSequencesAndKeepsABom) {
    EXPECT_EQ(CUTF82T("\xD0\x9F\xD1\x80\xD0\xB8").GetString(), CString(u"При"));
    EXPECT_EQ(CUTF82T("\xEF\xBB\xBFx").GetString(), CString(u"\uFEFFx"));
    EXPECT_EQ(CUTF82T("a\xFF"
                      "b")
                  .GetString(),
              CString(u"a\uFFFDb"));
    EXPECT_EQ(CUTF82T("cut \xD0").GetString(), CString(u"cut \uFFFD"));
    EXPECT_EQ(CUTF82T(nullptr).GetString(), CString());
    EXPECT_EQ(CString(static_cast<LPCTSTR>(CUTF82T(CW2UTF8(u"Ёж и \xD83D\xDE00")))),
              CString(u"Ёж и \xD83D\xDE00"));
}
