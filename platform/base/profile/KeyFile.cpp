/*
 * Turns a KeyRecord into the bytes of a key file and back. WriteKeyRecord emits a header line, a
 * name line and one five-field line per value, with tabs between the fields; ReadKeyRecord splits
 * the bytes the same way and decodes each field. Both rest on the text pair: EscapeText turns
 * control characters into escapes, so a raw tab or newline in the file is always a separator, and
 * UnescapeText undoes this. A change of the format has to be made in the writer and the reader
 * together.
 */
#include "platform/base/profile/KeyFile.h"

#include "platform/base/profile/ProfileStore.h"

#include <charconv>

namespace platform::profile_detail {

namespace {

// Compared as a whole line on reading, so a file whose first line differs at all is refused.
constexpr std::string_view kHeader = "profile-key 1";

// Picks one to four bytes by the size of the code point: U+00E9 takes the two-byte form and gives
// C3 A9. Surrogates are not checked for here; EscapeText escapes lone ones before they get this
// far.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendUnitEscape(std::string& out, char16_t c) {
    static const char hex[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hex[(c >> shift) & 0xF];
}

// Lower-case digits give -1 too, since the writer makes only upper-case ones.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsSurrogate(char32_t cp) {
    return cp >= 0xD800 && cp <= 0xDFFF;
}

// Splits a line at tabs.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    // A tab at the very end still yields a last, empty field. The name line of a root, whose name
    // is empty, therefore still has its two fields.
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

bool ParseDword(std::string_view text, DWORD& value) {
    // Ten digits are enough for 4294967295, and a ten-digit number cannot overflow the 64-bit v.
    if (text.empty() || text.size() > 10)
        return false;
    unsigned long long v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first non-digit, so the end pointer is checked as well: "12a" parses
    // as 12 but is refused.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v > 0xFFFFFFFFull)
        return false;
    value = static_cast<DWORD>(v);
    return true;
}

// A text value the "s" form can hold: whole UTF-16 units, one terminator at the end and no other NUL.
bool IsPlainText(const StoredValue& v) {
    if ((v.type != REG_SZ && v.type != REG_EXPAND_SZ) || v.data.size() < 2 || v.data.size() % 2)
        return false;
    const size_t units = v.data.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        const bool zero = v.data[2 * i] == 0 && v.data[2 * i + 1] == 0;
        // The unit must be zero exactly when it is the last one. The bytes 41 00 00 00 pass as
        // "A"; 41 00 00 00 42 00 00 00 fail at the second unit and are written as hex instead.
        if (zero != (i + 1 == units))
            return false;
    }
    return true;
}

} // namespace

std::string EscapeText(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600. The second unit is consumed here, hence the extra step of i.
            AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (c == u'\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F || IsSurrogate(c)) {
            AppendUnitEscape(out, c);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

bool UnescapeText(std::string_view text, std::u16string& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == '\\') {
            if (i + 1 < text.size() && text[i + 1] == '\\') {
                out += u'\\';
                i += 2;
                continue;
            }
            // An escape needs six characters from the backslash on; the length is tested first so
            // that the reads below stay inside the text.
            if (i + 6 > text.size() || text[i + 1] != 'u')
                return false;
            char16_t unit = 0;
            for (size_t k = 2; k < 6; ++k) {
                const int d = HexDigit(text[i + k]);
                if (d < 0)
                    return false;
                unit = static_cast<char16_t>(unit * 16 + d);
            }
            out += unit;
            i += 6;
            continue;
        }
        // The writer escapes control characters, so a raw one means the text did not come from it.
        if (b < 0x20 || b == 0x7F)
            return false;
        size_t length = 1;
        char32_t cp = b;
        if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            cp = b & 0x07;
        } else if (b >= 0xE0) {
            length = 3;
            cp = b & 0x0F;
        } else if (b >= 0xC2 && b < 0xE0) {
            length = 2;
            cp = b & 0x1F;
        } else if (b >= 0x80) {
            // 0x80 to 0xBF are continuation bytes with no lead byte, and 0xC0 and 0xC1 could only
            // start an overlong form.
            return false;
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // The smallest code point each length may carry, indexed by length. E0 80 80 decodes to 0,
        // below 0x800, and is refused, so one character cannot be spelled in two ways.
        static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinimum[length] || cp > 0x10FFFF || IsSurrogate(cp))
            return false;
        if (cp >= 0x10000) {
            // Splits the code point back into a pair: 0x1F600 less 0x10000 is 0xF600, whose upper
            // bits give D83D and whose lower ten bits give DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += length;
    }
    return true;
}

std::string WriteKeyRecord(const KeyRecord& key) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out(kHeader);
    out += "\nname\t";
    out += EscapeText(key.name);
    out += '\n';
    for (const StoredValue& v : key.values) {
        out += "value\t";
        out += std::to_string(v.type);
        out += '\t';
        out += EscapeText(v.name);
        // A REG_DWORD whose data is not four bytes long cannot be put as a number; it falls
        // through to the hex form, which keeps type and bytes as they are.
        if (v.type == REG_DWORD && v.data.size() == 4) {
            out += "\td\t";
            out += std::to_string(static_cast<DWORD>(v.data[0]) | static_cast<DWORD>(v.data[1]) << 8 |
                                  static_cast<DWORD>(v.data[2]) << 16 | static_cast<DWORD>(v.data[3]) << 24);
        } else if (IsPlainText(v)) {
            std::u16string text;
            // Stops short of the last two bytes, the terminator, which the reader adds again.
            for (size_t i = 0; i + 2 < v.data.size(); i += 2)
                text += static_cast<char16_t>(v.data[i] | v.data[i + 1] << 8);
            out += "\ts\t";
            out += EscapeText(text);
        } else {
            out += "\tx\t";
            for (BYTE b : v.data) {
                out += hex[b >> 4];
                out += hex[b & 0xF];
            }
        }
        out += '\n';
    }
    return out;
}

bool ReadKeyRecord(std::string_view bytes, KeyRecord& out) {
    KeyRecord key;
    // Every line the writer makes ends in a newline, so a file without a final one lost its tail.
    if (bytes.empty() || bytes.back() != '\n')
        return false; // cut short
    // Without this the split below would yield an extra empty line, which would fail as a value.
    bytes.remove_suffix(1);
    std::vector<std::string_view> lines;
    for (size_t start = 0;;) {
        const size_t nl = bytes.find('\n', start);
        lines.push_back(
            bytes.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        if (nl == std::string_view::npos)
            break;
        start = nl + 1;
    }
    if (lines.size() < 2 || lines[0] != kHeader)
        return false;
    const std::vector<std::string_view> nameLine = Fields(lines[1]);
    if (nameLine.size() != 2 || nameLine[0] != "name" || !UnescapeText(nameLine[1], key.name))
        return false;
    for (size_t n = 2; n < lines.size(); ++n) {
        const std::vector<std::string_view> f = Fields(lines[n]);
        StoredValue v;
        if (f.size() != 5 || f[0] != "value" || !ParseDword(f[1], v.type) || !UnescapeText(f[2], v.name))
            return false;
        if (f[3] == "d") {
            DWORD number = 0;
            // The number form belongs to REG_DWORD alone; the bytes are rebuilt lowest first, as
            // the writer took them apart.
            if (v.type != REG_DWORD || !ParseDword(f[4], number))
                return false;
            v.data = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                      static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
        } else if (f[3] == "s") {
            std::u16string text;
            // An escaped NUL inside the text is refused, because the writer puts such values in
            // hex.
            if (!UnescapeText(f[4], text) || text.find(u'\0') != std::u16string::npos)
                return false;
            for (char16_t c : text) {
                v.data.push_back(static_cast<BYTE>(c));
                v.data.push_back(static_cast<BYTE>(c >> 8));
            }
            v.data.push_back(0);
            v.data.push_back(0);
        } else if (f[3] == "x") {
            if (f[4].size() % 2)
                return false;
            for (size_t i = 0; i < f[4].size(); i += 2) {
                const int hi = HexDigit(f[4][i]), lo = HexDigit(f[4][i + 1]);
                if (hi < 0 || lo < 0)
                    return false;
                v.data.push_back(static_cast<BYTE>(hi * 16 + lo));
            }
        } else {
            return false;
        }
        key.values.push_back(std::move(v));
    }
    out = std::move(key);
    return true;
}

} // namespace platform::profile_detail
