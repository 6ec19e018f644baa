/*
 * Pins the encoder and decoder to a fixed pattern, the bytes 0, 1, 2 and on, whose first two full
 * lines of text are spelled out here. The encoder is checked in its narrow and wide forms and with
 * the flags for padding and line breaks. The decoder is then given dirty text, and at last the two
 * are run against each other on random bytes.
 */
#include "pelmarlib/core/Base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> Counting(size_t n) {
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<BYTE>(i);
    return bytes;
}

// 57 bytes make 76 characters, so this is the text of bytes 0 to 56, and the next constant that of
// bytes 57 to 113.
const std::string kLine1 = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4";
const std::string kLine2 = "OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3Bx";

TEST(Base64Test, LinesOf76CharactersEndWithCrLf) {
    // A full line gets its CrLf even when nothing follows it, as the rows of 57 and 114 bytes
    // show; a shorter last line gets none.
    struct Case {
        size_t bytes;
        std::string text;
    } cases[] = {
        {0, ""},
        {1, "AA=="},
        {2, "AAE="},
        {3, "AAEC"},
        {57, kLine1 + "\r\n"},
        {58, kLine1 + "\r\nOQ=="},
        {114, kLine1 + "\r\n" + kLine2 + "\r\n"},
        {115, kLine1 + "\r\n" + kLine2 + "\r\ncg=="},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bytes = Counting(c.bytes);
        EXPECT_EQ(Base64EncodeA(bytes.data(), bytes.size()), c.text) << c.bytes << " bytes";
        EXPECT_EQ(Base64Encode(bytes.data(), bytes.size()), CString(c.text.c_str())) << c.bytes << " bytes";
    }
}

TEST(Base64Test, FlagsDropPaddingAndLineBreaks) {
    std::vector<BYTE> bytes = Counting(58);
    EXPECT_EQ(Base64EncodeA(bytes.data(), bytes.size(), BASE64_NOPAD), kLine1 + "\r\nOQ");
    EXPECT_EQ(Base64EncodeA(bytes.data(), bytes.size(), BASE64_NOCRLF), kLine1 + "OQ==");
    EXPECT_EQ(Base64EncodeA(bytes.data(), 2, BASE64_NOPAD | BASE64_NOCRLF), "AAE");
}

TEST(Base64Test, DecodingSkipsCharactersOutsideTheAlphabet) {
    const std::string clean = kLine1 + "OQ";
    std::vector<BYTE> expected = Counting(58);
    EXPECT_EQ(Base64Decode(clean.c_str(), clean.size()), expected);

    // Padding ahead of the last characters must not stop the decoder: == and * are passed over,
    // and O and Q still join into byte 57.
    std::string noisy = " " + kLine1.substr(0, 10) + "\r\n\t" + kLine1.substr(10) + "\r\n==O*Q==\r\n";
    EXPECT_EQ(Base64Decode(noisy.c_str(), noisy.size()), expected);

    CString wide = CString(kLine1.c_str()) + _T("ЖO\u00A0Q");
    EXPECT_EQ(Base64Decode(wide), expected);

    // A NUL ends the text; a lone trailing sextet holds no whole byte.
    const char withNul[] = "AAEC\0AAEC";
    EXPECT_EQ(Base64Decode(withNul, sizeof(withNul) - 1), Counting(3));
    EXPECT_EQ(Base64Decode("AAECA", 5), Counting(3));
    EXPECT_TRUE(Base64Decode(CString()).empty());
}

TEST(Base64Test, RoundTripOfEveryLength) {
    // The fixed seed gives the same bytes on each run, so a failing length can be repeated.
    std::mt19937 rng(3);
    for (size_t n = 0; n < 300; ++n) {
        std::vector<BYTE> bytes(n);
        for (BYTE& b : bytes)
            b = static_cast<BYTE>(rng());
        EXPECT_EQ(Base64Decode(Base64Encode(bytes.data(), n)), bytes) << n;
        EXPECT_EQ(Base64Decode(Base64Encode(bytes.data(), n, BASE64_NOPAD | BASE64_NOCRLF)), bytes) << n;
    }
}

} // namespace
