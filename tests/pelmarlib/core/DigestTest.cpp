/*
 * Checks the MD5 and SHA-256 helpers against published test vectors. Two small wrappers hash the
 * bytes of a std::string and return the hex text, so most tests compare whole strings. The
 * remaining tests call the helpers directly, to pin down how the length argument is read and which
 * bytes of a wide text are hashed.
 */
#include "pelmarlib/core/Digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The buffer holds 32 hex digits and the terminating zero, which the conversion to std::string
// relies on. The size is passed explicitly, so bytes after an embedded zero are hashed as well.
std::string Md5(const std::string& bytes) {
    char hex[33];
    CalcMD5Hex(bytes.data(), static_cast<int>(bytes.size()), hex);
    return hex;
}

// Same shape as Md5, but a SHA-256 digest has 64 hex digits, so 65 characters are needed with the
// terminator.
std::string Sha256(const std::string& bytes) {
    char hex[65];
    CalcSHA256Hex(bytes.data(), static_cast<int>(bytes.size()), hex);
    return hex;
}

} // namespace

// The lengths matter as much as the texts. MD5 adds a marker byte and an 8-byte length and works
// in 64-byte blocks: the 62-character text needs 71 bytes and so a second block, and the 80 digits
// fill more than one block before padding starts.
TEST(DigestTest, Md5MatchesTheRfc1321TestSuite) {
    struct Case {
        const char* text;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Md5(c.text), c.hex) << '"' << c.text << '"';
}

TEST(DigestTest, Sha256MatchesTheFipsExamples) {
    EXPECT_EQ(Sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // This text is 56 bytes long. With the marker byte and the 8-byte length it comes to 65, one
    // more than a block, so the padding has to run into a second block.
    EXPECT_EQ(Sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes make exactly 15625 blocks of 64, so the padding forms a block of its own
    // after a long run of full ones.
    EXPECT_EQ(Sha256(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(DigestTest, LengthMinusOneStopsAtTheFirstZeroByte) {
    // The zero in the middle separates the two ways of giving a length: -1 must hash only the
    // three bytes of "abc", whose known digests are expected below. The buffer is sized for
    // SHA-256 and the shorter MD5 text reuses it.
    const char data[] = "abc\0def";
    char hex[65];
    CalcMD5Hex(data, -1, hex);
    EXPECT_STREQ(hex, "900150983cd24fb0d6963f7d28e17f72");
    CalcSHA256Hex(data, -1, hex);
    EXPECT_STREQ(hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Length 0 is the empty message even when the data goes on.
    CalcMD5Hex(data, 0, hex);
    EXPECT_STREQ(hex, "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(DigestTest, WideTextsAreHashedOverTheirUtf16LittleEndianBytes) {
    const CString text(u"Пункт обслуживания №1 — Ёлка");
    // Values from an independent implementation over text.encode("utf-16-le").
    const char* md5 = "2171b4d8916c2d89140f3425aca50313";
    const char* sha = "0d2bef27adee68f70b8fd126b82cef7575da78522f785d7bfbd04ff52af5800f";
    EXPECT_EQ(CalcMD5HexOfText(text), CString(md5));
    EXPECT_EQ(CalcSHA256HexOfText(text), CString(sha));

    // Rebuilds the hashed bytes by hand, low byte first: the letter U+041F becomes 1F 04. If the
    // byte order changed, these checks and the ones above could not all hold.
    std::string bytes;
    for (char16_t unit : text.Str()) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    EXPECT_EQ(Md5(bytes), md5);
    EXPECT_EQ(Sha256(bytes), sha);
    EXPECT_EQ(CalcMD5HexOfText(CString()), CString("d41d8cd98f00b204e9800998ecf8427e"));
}
