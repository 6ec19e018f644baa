#include "platform/base/string/CodePage.h"

#include "platform/base/sys/LastError.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string bytesOf(std::initializer_list<int> list) {
    std::string s;
    for (int b : list)
        s += static_cast<char>(b);
    return s;
}

// ASCII text as bytes.
std::string narrow(std::u16string_view ascii) {
    return std::string(ascii.begin(), ascii.end());
}

} // namespace

TEST(CodePageTest, SingleBytePagesRoundTripEveryByte) {
    for (UINT cp : {CP_WIN1251, CP_OEM866}) {
        std::string all;
        for (int b = 1; b < 256; ++b)
            all += static_cast<char>(b);
        const std::u16string wide = DecodeCodePage(cp, all);
        ASSERT_EQ(wide.size(), all.size()) << cp;
        bool usedDefault = true;
        EXPECT_EQ(EncodeCodePage(cp, wide, '?', &usedDefault), all) << cp;
        EXPECT_FALSE(usedDefault);
    }
}

TEST(CodePageTest, KnownCharactersOfEachPage) {
    struct Case {
        UINT cp;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {CP_WIN1251, "\xcf\xf0\xe8\xe2\xe5\xf2", u"Привет"},
        {CP_WIN1251, "\xa8\xb8\xb9\x88\x96\xab\xbb\xa0", u"Ёё№€–«»\u00A0"},
        {CP_WIN1251, "\x98", u"\u0098"},
        {CP_OEM866, "\x8f\xe0\xa8\xa2\xa5\xe2", u"Привет"},
        {CP_OEM866, "\xf0\xf1\xfc\xc4\xb3\xdb", u"Ёё№─│█"},
        {CP_UTF8, "\xd0\x9f\xf0\x9f\x98\x80\xe2\x82\xac", u"П😀€"},
        {CP_UTF16LE,
         std::string("\x1f\x04"
                     "A\0",
                     4),
         u"ПA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeCodePage(c.cp, c.bytes), c.text) << c.cp;
        EXPECT_EQ(EncodeCodePage(c.cp, c.text), c.bytes) << c.cp;
    }
}

TEST(CodePageTest, Utf8InvalidBytesBecomeReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {bytesOf({0x41, 0xFF, 0x42}), u"A\uFFFDB"},
        {bytesOf({0xC0, 0xAF}), u"\uFFFD\uFFFD"},                         // overlong '/'
        {bytesOf({0xE0, 0x80, 0xAF}), u"\uFFFD\uFFFD\uFFFD"},             // overlong
        {bytesOf({0xED, 0xA0, 0x80}), u"\uFFFD\uFFFD\uFFFD"},             // encoded surrogate
        {bytesOf({0xF4, 0x90, 0x80, 0x80}), u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {bytesOf({0xE2, 0x82}), u"\uFFFD"},                               // truncated: one replacement
        {bytesOf({0xF0, 0x9F, 0x98}), u"\uFFFD"},
        {bytesOf({0xE2, 0x82, 0x41}), u"\uFFFDA"}, // the A after a cut sequence survives
        {bytesOf({0xF4, 0x8F, 0xBF, 0xBF}), u"\U0010FFFF"},
        {bytesOf({0xD0}), u"\uFFFD"},              // a two-byte letter cut at the end
        {bytesOf({0xD0, 0x41}), u"\uFFFDA"},       // ... or by ASCII
        {bytesOf({0xD0, 0xD0, 0x9F}), u"\uFFFDП"}, // ... or by the next letter
        {bytesOf({0xC1, 0xBF}), u"\uFFFD\uFFFD"},  // overlong two-byte form
        {bytesOf({0xDF, 0xBF}), u"\u07FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.bytes), c.text);
}

TEST(CodePageTest, LoneSurrogatesAndUnmappableCharacters) {
    EXPECT_EQ(Utf16ToUtf8(u"a\xD800z"), "a\xef\xbf\xbdz");
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00"), "\xef\xbf\xbd");
    bool used = false;
    // One default character for a surrogate pair, since it is one character.
    EXPECT_EQ(EncodeCodePage(CP_WIN1251, u"Aé😀Я", '?', &used), "A??\xdf");
    EXPECT_TRUE(used);
    EXPECT_EQ(EncodeCodePage(CP_OEM866, u"€", '#'), "#");
}

// ASCII is read eight units at a time: a character other than ASCII is kept wherever it falls in
// such a run, and a buffer given for reuse holds the new text alone.
TEST(CodePageTest, Utf8KeepsACharacterAtEveryPlaceOfAnAsciiRun) {
    const struct {
        std::u16string unit;
        std::string bytes;
        std::u16string decoded; // what the bytes read back as
    } cases[] = {
        {u"П", "\xd0\x9f", u"П"},         {u"€", "\xe2\x82\xac", u"€"},
        {u"😀", "\xf0\x9f\x98\x80", u"😀"}, {u"\xD800", "\xef\xbf\xbd", u"\uFFFD"},
        {u"\x7F", "\x7F", u"\x7F"},
    };
    const std::u16string ascii = u"0123456789abcdefghij";
    std::string reused(100, 'x');
    std::u16string reusedWide(100, u'x');
    for (const auto& c : cases) {
        for (size_t at = 0; at <= ascii.size(); ++at) {
            const std::u16string text = ascii.substr(0, at) + c.unit + ascii.substr(at);
            const std::string bytes = narrow(ascii.substr(0, at)) + c.bytes + narrow(ascii.substr(at));
            EXPECT_EQ(Utf16ToUtf8(text), bytes) << at;
            Utf16ToUtf8(text, reused);
            EXPECT_EQ(reused, bytes) << at;
            EXPECT_EQ(Utf8ToUtf16(bytes), ascii.substr(0, at) + c.decoded + ascii.substr(at)) << at;
            Utf8ToUtf16(bytes, reusedWide);
            EXPECT_EQ(reusedWide, ascii.substr(0, at) + c.decoded + ascii.substr(at)) << at;
        }
    }
    Utf16ToUtf8(u"", reused);
    EXPECT_EQ(reused, "");
    Utf8ToUtf16("", reusedWide);
    EXPECT_EQ(reusedWide, u"");
}

// Two-byte letters are read four at a time: another unit, or a broken sequence, reads the same
// wherever it falls in a run of letters, and a buffer given for reuse holds the new text alone.
TEST(CodePageTest, Utf8KeepsEveryUnitAtEveryPlaceOfARunOfLetters) {
    const struct {
        std::string bytes;
        std::u16string decoded;
    } cases[] = {
        {"A", u"A"},
        {"\xe2\x82\xac", u"€"},
        {"\xf0\x9f\x98\x80", u"😀"},
        {bytesOf({0xDF, 0xBF}), u"\u07FF"},
        {bytesOf({0xC2, 0x80}), u"\u0080"},
        {bytesOf({0xD0}), u"\uFFFD"},             // a lead followed by the next letter's lead
        {bytesOf({0xBF}), u"\uFFFD"},             // a follower alone
        {bytesOf({0xC1, 0xBF}), u"\uFFFD\uFFFD"}, // overlong
        {bytesOf({0xC0, 0x80}), u"\uFFFD\uFFFD"},
        {bytesOf({0xE2, 0x82}), u"\uFFFD"}, // a cut three-byte sequence
    };
    const std::u16string letters = u"АБВГДЕЖЗИЙКЛМНОПРСТ";
    std::u16string reused(100, u'x');
    for (const auto& c : cases) {
        for (size_t at = 0; at <= letters.size(); ++at) {
            const std::string bytes =
                Utf16ToUtf8(letters.substr(0, at)) + c.bytes + Utf16ToUtf8(letters.substr(at));
            const std::u16string expected = letters.substr(0, at) + c.decoded + letters.substr(at);
            EXPECT_EQ(Utf8ToUtf16(bytes), expected) << at;
            Utf8ToUtf16(bytes, reused);
            EXPECT_EQ(reused, expected) << at;
        }
    }
}

// After a character other than ASCII the next ASCII run is read eight units at a time again: two
// such characters with runs of every length around and between them, and a high surrogate alone
// at the very end.
TEST(CodePageTest, Utf8KeepsTheAsciiRunsBetweenOtherCharacters) {
    const struct {
        std::u16string unit;
        std::string bytes;
    } units[] = {
        {u"Ж", "\xd0\x96"}, {u"€", "\xe2\x82\xac"}, {u"😀", "\xf0\x9f\x98\x80"}, {u"\xDC00", "\xef\xbf\xbd"}};
    const std::u16string ascii = u"0123456789abcdefghij";
    std::string reused;
    for (const auto& a : units) {
        for (const auto& b : units) {
            for (size_t gap = 0; gap <= 17; ++gap) {
                for (size_t tail : {size_t{0}, size_t{3}, size_t{9}}) {
                    const std::u16string text =
                        u"ab" + a.unit + ascii.substr(0, gap) + b.unit + ascii.substr(0, tail);
                    const std::string bytes = "ab" + a.bytes + narrow(ascii.substr(0, gap)) + b.bytes +
                                              narrow(ascii.substr(0, tail));
                    Utf16ToUtf8(text, reused);
                    EXPECT_EQ(reused, bytes) << gap << " " << tail;
                }
            }
        }
        EXPECT_EQ(Utf16ToUtf8(ascii + a.unit + u"\xD83D"), narrow(ascii) + a.bytes + "\xef\xbf\xbd");
    }
}

TEST(CodePageTest, MultiByteToWideCharCountsAsWin32Does) {
    const char* text = "\xcf\xf0\xe8";                                  // "При"
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 4); // with the terminator
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 2, nullptr, 0), 2);

    char16_t buf[8] = {u'x', u'x', u'x', u'x', u'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buf, 8), 4);
    EXPECT_EQ(std::u16string(buf), u"При");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 3, buf, 8), 3);

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, buf, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 0, buf, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, 3, buf, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 3, nullptr, 8), 0);
    EXPECT_EQ(MultiByteToWideChar(12345, 0, text, 3, buf, 8), 0);

    const std::string bad = bytesOf({0x41, 0xFF});
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, bad.data(), 2, buf, 8), 2);
    EXPECT_EQ(buf[1], 0xFFFD);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bad.data(), 2, buf, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);

    // A 4-byte sequence is two UTF-16 units.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xf0\x9f\x98\x80", 4, nullptr, 0), 2);
}

TEST(CodePageTest, WideCharToMultiByteCountsAsWin32Does) {
    const char16_t* text = u"Яa😀";
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr), 8);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 4);

    char buf[16];
    BOOL used = FALSE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, buf, 16, nullptr, &used), 4);
    EXPECT_STREQ(buf, "\xdf"
                      "a?");
    EXPECT_TRUE(used);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 2, buf, 16, "*", &used), 2);
    EXPECT_FALSE(used);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"€😀", 3, buf, 16, "*", &used), 2);
    EXPECT_EQ(std::string(buf, 2), "\x88*");

    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, buf, 7, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // UTF-8 has no default character.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, buf, 16, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800", 1, buf, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\xD800", 1, buf, 16, nullptr, nullptr), 3);
}

TEST(CodePageTest, AnsiCodePageIsSettable) {
    EXPECT_EQ(GetACP(), CP_WIN1251);
    EXPECT_EQ(GetOEMCP(), CP_OEM866);
    EXPECT_EQ(DecodeCodePage(CP_OEMCP, "\x80"), u"А");
    EXPECT_FALSE(SetAnsiCodePage(1234));
    EXPECT_FALSE(SetAnsiCodePage(CP_UTF16LE));
    ASSERT_TRUE(SetAnsiCodePage(CP_UTF8));
    EXPECT_EQ(GetACP(), CP_UTF8);
    EXPECT_EQ(DecodeCodePage(CP_ACP, "\xd0\xaf"), u"Я");
    ASSERT_TRUE(SetAnsiCodePage(CP_WIN1251));
    EXPECT_EQ(DecodeCodePage(CP_ACP, "\xdf"), u"Я");
    EXPECT_TRUE(IsValidCodePage(866));
    EXPECT_FALSE(IsValidCodePage(437));
}

// A text read up to its NUL gives the bytes of the same text read with its length, wherever it
// starts within a block of eight units, with its NUL at the very end of a page whose next page
// cannot be read, and into a room too small for it.
TEST(CodePageTest, Utf8OfATextEndingAtItsNul) {
    const std::u16string texts[] = {
        u"",
        u"a",
        u"INSERT INTO inserts (nGroupID, cName) VALUES (12345, 'Клиент 12345')",
        u"0123456789abcdefЖ0123456789abcdef€😀x",
        u"ab\xD83D\xDE00\xD83D\xDE00\xD83D\xDE00\xD83D\xDE00\xD83D\xDE00"
        u"cd",                  // pairs across blocks
        u"\xD800z\xDC00\xDBFF", // lone surrogates, one at the end
        u"\x7F\x80\x7FF\x800\xFFFF",
        std::u16string(3000, u'Ж') + u"tail",
        std::u16string(5000, u'q'),
    };
    const long page = sysconf(_SC_PAGESIZE);
    void* pages = mmap(nullptr, static_cast<size_t>(page) * 4, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    char* guard = static_cast<char*>(pages) + page * 3;
    ASSERT_EQ(mprotect(guard, static_cast<size_t>(page), PROT_NONE), 0);
    std::string room;
    for (const std::u16string& text : texts) {
        const std::string expected = Utf16ToUtf8(text);
        // Aligned at first, then one unit further each time; last, the NUL ending the page.
        std::vector<char16_t*> starts;
        for (size_t shift = 0; shift < 8; ++shift)
            starts.push_back(reinterpret_cast<char16_t*>(pages) + shift);
        const size_t units = text.size() + 1;
        if (units * 2 <= static_cast<size_t>(page) * 3) {
            starts.push_back(reinterpret_cast<char16_t*>(guard) - units);
            starts.push_back(reinterpret_cast<char16_t*>(guard) - units - 3);
        }
        for (char16_t* start : starts) {
            std::copy(text.begin(), text.end(), start);
            start[text.size()] = 0;
            room.assign(7, 'x');
            size_t nUnits = 0;
            const size_t n = Utf16zToUtf8(start, room, nUnits);
            EXPECT_EQ(std::string(room.data(), n), expected) << (start - reinterpret_cast<char16_t*>(pages));
            EXPECT_EQ(nUnits, text.size());
            // Reused as it is left.
            EXPECT_EQ(std::string(room.data(), Utf16zToUtf8(start, room, nUnits)), expected);
        }
    }
    munmap(pages, static_cast<size_t>(page) * 4);
}
