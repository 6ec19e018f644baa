// A stand-in for the previous version's loader module, for the tests: it reads a small text form of
// our own instead of a real backup. The file is UTF-8, one entry a line:
//   tandor1-standin                (the first line: the file is valid)
//   info <text>                    (the file's description, before the first table)
//   message <kind> <text>          (a log line through the callback)
//   table <name> <column list>     (CREATE TABLE <name> (<column list>))
//   row <value>\t<value>...        (a row of the last table; \N is NULL)
// Every statement goes through the callback's query, as the real module's do; a table's rows go in
// statements of up to 500 rows.

#include "tandor2/exchange/Kestrane.h"

#include <fstream>
#include <string>

#ifndef KESTRANE_STANDIN_VERSION
#define KESTRANE_STANDIN_VERSION KESTRANE_INTERFACE_VERSION
#endif

namespace {

std::u16string Utf16(const std::string& text) {
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t code = c;
        size_t length = 1;
        if (c >= 0xF0 && i + 3 < text.size() + 0) {
            code = ((c & 0x07u) << 18) | ((text[i + 1] & 0x3Fu) << 12) | ((text[i + 2] & 0x3Fu) << 6) |
                   (text[i + 3] & 0x3Fu);
            length = 4;
        } else if (c >= 0xE0 && i + 2 < text.size()) {
            code = ((c & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
            length = 3;
        } else if (c >= 0xC0 && i + 1 < text.size()) {
            code = ((c & 0x1Fu) << 6) | (text[i + 1] & 0x3Fu);
            length = 2;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

std::string Utf8(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) {
        char32_t c = *text;
        if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
            ++text;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Literal(const std::string& value) {
    if (value == "\\N")
        return "NULL";
    std::string out = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\')
            out += c;
        out += c;
    }
    return out + "'";
}

class StandInReader : public CKestrane {
public:
    StandInReader(const std::string& path, CKestrane_Callback* pCallback)
        : m_path(path), m_pCallback(pCallback) {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        m_bValid = Next(in, line) && line == "tandor1-standin";
        // The description comes before the first table.
        while (m_bValid && Next(in, line) && line.rfind("table ", 0) != 0)
            if (line.rfind("info ", 0) == 0)
                m_info += Utf16(line.substr(5));
    }
    int IsValid() override { return m_bValid ? 1 : 0; }
    const char16_t* GetFileInfo() override { return m_info.c_str(); }
    // The file is read again line by line, so a large one is never held whole.
    int Process() override {
        std::ifstream in(m_path, std::ios::binary);
        std::string table, values, line;
        int nRows = 0;
        auto flush = [&] {
            const bool ok = nRows == 0 || Run("INSERT INTO " + table + " VALUES " + values);
            values.clear();
            nRows = 0;
            return ok;
        };
        while (Next(in, line)) {
            if (line.rfind("row ", 0) != 0 && !flush())
                return 0;
            if (line.rfind("message ", 0) == 0) {
                const size_t blank = line.find(' ', 8);
                const int kind = std::stoi(line.substr(8, blank - 8));
                m_pCallback->Message(Utf16(blank == std::string::npos ? "" : line.substr(blank + 1)).c_str(),
                                     kind);
            } else if (line.rfind("table ", 0) == 0) {
                const size_t blank = line.find(' ', 6);
                table = line.substr(6, blank - 6);
                if (!Run("CREATE TABLE " + table + " (" + line.substr(blank + 1) + ")"))
                    return 0;
            } else if (line.rfind("row ", 0) == 0) {
                values += nRows == 0 ? "(" : ",(";
                size_t start = 4;
                for (;;) {
                    const size_t tab = line.find('\t', start);
                    values += (start == 4 ? "" : ",") + Literal(line.substr(start, tab - start));
                    if (tab == std::string::npos)
                        break;
                    start = tab + 1;
                }
                values += ")";
                if (++nRows == 500 && !flush())
                    return 0;
            }
        }
        return flush() ? 1 : 0;
    }

private:
    bool Run(const std::string& sql) { return m_pCallback->RunQuery(Utf16(sql).c_str()) != 0; }

    static bool Next(std::istream& in, std::string& line) {
        if (!std::getline(in, line))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    std::string m_path;
    CKestrane_Callback* m_pCallback;
    bool m_bValid = false;
    std::u16string m_info;
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) int Kestrane_InterfaceVersion() {
    return KESTRANE_STANDIN_VERSION;
}

__attribute__((visibility("default"))) CKestrane* Kestrane_Begin(const char16_t* pszFile,
                                                                 CKestrane_Callback* pCallback) {
    return new StandInReader(Utf8(pszFile), pCallback);
}

__attribute__((visibility("default"))) void Kestrane_End(CKestrane* pReader) {
    delete static_cast<StandInReader*>(pReader);
}
}
