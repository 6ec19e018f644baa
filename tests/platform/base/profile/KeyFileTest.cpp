/*
 * Pins down the text form of a single profile key, treating WriteKeyRecord and ReadKeyRecord as
 * exact inverses. One test fixes the written bytes, one sends awkward names and values through the
 * writer and back through the reader, and one feeds the reader malformed text that it must refuse.
 * Utf16 builds the raw byte data that string values carry.
 */
#include "platform/base/profile/KeyFile.h"

#include <gtest/gtest.h>

#include "platform/base/profile/ProfileStore.h"

using platform::profile_detail::KeyRecord;
using platform::profile_detail::ReadKeyRecord;
using platform::profile_detail::StoredValue;
using platform::profile_detail::WriteKeyRecord;

namespace {

// Stores the low byte of each unit first, so a tab becomes 09 00. The length comes from the view
// and not from a NUL, which lets a text with NULs inside pass whole.
std::vector<BYTE> Utf16(std::u16string_view text, bool terminator = true) {
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    if (terminator) {
        bytes.push_back(0);
        bytes.push_back(0);
    }
    return bytes;
}

TEST(KeyFile, ExactBytesOfASmallKey) {
    KeyRecord key;
    key.name = u"Настройки";
    key.values = {
        {u"Width", REG_DWORD, {0x20, 0x03, 0, 0}},
        {u"Title", REG_SZ, Utf16(u"a\tb\\c")},
        {u"Blob", REG_BINARY, {0x00, 0xAB}},
        {u"", REG_SZ, Utf16(u"")},
    };
    // The DWORD bytes 20 03 00 00 are little-endian 0x0320, written as decimal 800. Plain text
    // loses its terminator, and its tab and backslash are escaped so that they cannot be taken for
    // field separators or escapes.
    EXPECT_EQ(WriteKeyRecord(key),
              "profile-key 1\n"
              "name\t\xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8\n"
              "value\t4\tWidth\td\t800\n"
              "value\t1\tTitle\ts\ta\\u0009b\\\\c\n"
              "value\t3\tBlob\tx\t00AB\n"
              "value\t1\t\ts\t\n");
}

TEST(KeyFile, EveryValueReadsBackExactly) {
    KeyRecord key;
    // The lone \xD800 has no valid UTF-8 form, and the reader refuses surrogates in UTF-8, so it
    // comes back only if the writer escapes it.
    key.name = u"tab\there\nline \\ \U0001F600 \xD800 lone";
    key.values = {
        {u"dword", REG_DWORD, {1, 2, 3, 4}},
        {u"short dword", REG_DWORD, {1, 2}},                        // kept as bytes
        {u"nul inside", REG_SZ, Utf16(std::u16string(u"a\0b", 3))}, // not a plain text
        {u"no terminator", REG_SZ, Utf16(u"abc", false)},
        {u"odd", REG_SZ, {0x41}},
        {u"expand", REG_EXPAND_SZ, Utf16(u"%AppData%\\x")},
        {u"empty bytes", REG_BINARY, {}},
        {u"multi", REG_MULTI_SZ, Utf16(std::u16string(u"a\0b\0", 4))},
        {u"\xDC00", 99, {0xFF}},
    };
    KeyRecord back;
    ASSERT_TRUE(ReadKeyRecord(WriteKeyRecord(key), back));
    EXPECT_EQ(back.name, key.name);
    ASSERT_EQ(back.values.size(), key.values.size());
    for (size_t i = 0; i < key.values.size(); ++i) {
        EXPECT_EQ(back.values[i].name, key.values[i].name) << i;
        EXPECT_EQ(back.values[i].type, key.values[i].type) << i;
        EXPECT_EQ(back.values[i].data, key.values[i].data) << i;
    }
}

TEST(KeyFile, RefusesWhatTheWriterDoesNotMake) {
    const char* bad[] = {
        "",
        "profile-key 1\nname\tx", // cut before the last line end
        "profile-key 2\nname\tx\n",
        "profile-key 1\n",
        "profile-key 1\nname\tx\nvalue\t4\tn\td\n",
        "profile-key 1\nname\tx\nvalue\t1\tn\td\t5\n",          // "d" only for REG_DWORD
        "profile-key 1\nname\tx\nvalue\t4\tn\td\t4294967296\n", // above 32 bits
        "profile-key 1\nname\tx\nvalue\t3\tn\tx\tABC\n",
        "profile-key 1\nname\tx\nvalue\t3\tn\tx\tab\n", // lower-case hex is not written
        "profile-key 1\nname\tx\nvalue\t3\tn\tq\t00\n",
        "profile-key 1\nname\tx\nvalue\t-1\tn\tx\t00\n",
        "profile-key 1\nname\ta\\q\n",
        "profile-key 1\nname\ta\\u00G0\n",
        "profile-key 1\nname\t\xC0\x80\n",     // overlong
        "profile-key 1\nname\t\xED\xA0\x80\n", // a surrogate in UTF-8
        "profile-key 1\nname\t\xD0\n",
        "profile-key 1\nname\tx\nvalue\t1\tn\ts\ta\\u0000b\n", // NUL in a plain text
        "profile-key 1\nname\tx\n\n",
    };
    for (const char* text : bad) {
        KeyRecord key;
        // A preset name shows that a failed read leaves the caller's name as it was.
        key.name = u"unchanged";
        EXPECT_FALSE(ReadKeyRecord(text, key)) << text;
        EXPECT_EQ(key.name, u"unchanged");
    }
}

} // namespace
