// The build's resource compiler: reads a deliverable's resource manifest and writes a C++ source that
// embeds every listed file and registers it with the layer's resource registry at start-up.
//
//   pelmar_rc MANIFEST OUTPUT.cpp MODULE-NAME Program|Library DEPFILE
//
// Manifest lines are "TYPE ID PATH [ENCODING]"; '#' starts a comment. TYPE is a number, a Win32
// type name (HTML, BITMAP, ICON, CURSOR, RCDATA, with or without "RT_"; ICON and CURSOR are the
// group types that LoadIcon and LoadCursor look for, holding the whole .ico/.cur file) or any other
// word, which becomes a named type ("WAVE"). ID is a number up to 65535 or a name. PATH is relative
// to the manifest's folder (in double quotes when it has blanks). ENCODING is "utf16" (a UTF-8 file
// becomes UTF-16LE with a byte-order mark, the default for HTML) or "bytes" (as it is, the default
// for every other type). Names are upper-cased, as Win32 keeps them.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Key {
    unsigned id = 0;  // used when text is empty
    std::string text; // upper-cased name (UTF-8)

    bool operator<(const Key& o) const { return text != o.text ? text < o.text : id < o.id; }
};

struct Item {
    Key type;
    Key name;
    fs::path path;
    bool toUtf16 = false;
    int line = 0;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    std::cerr << where << ": error: " << what << "\n";
    std::exit(1);
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::optional<unsigned> Number(const std::string& s) {
    if (s.empty() || s.size() > 5 ||
        !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const unsigned v = static_cast<unsigned>(std::stoul(s));
    if (v > 0xFFFF)
        return std::nullopt;
    return v;
}

Key TypeKey(const std::string& token, const std::string& where) {
    static const std::map<std::string, unsigned> known = {
        {"CURSOR", 12},     {"GROUP_CURSOR", 12}, {"BITMAP", 2},   {"ICON", 14},
        {"GROUP_ICON", 14}, {"MENU", 4},          {"DIALOG", 5},   {"STRING", 6},
        {"FONT", 8},        {"ACCELERATOR", 9},   {"RCDATA", 10},  {"MESSAGETABLE", 11},
        {"VERSION", 16},    {"ANICURSOR", 21},    {"ANIICON", 22}, {"HTML", 23},
    };
    Key k;
    if (auto n = Number(token)) {
        k.id = *n;
        return k;
    }
    if (std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }))
        Fail(where, "type number above 65535: " + token);
    std::string upper = Upper(token);
    const std::string bare = upper.rfind("RT_", 0) == 0 ? upper.substr(3) : upper;
    auto it = known.find(bare);
    if (it != known.end()) {
        k.id = it->second;
        return k;
    }
    k.text = upper;
    return k;
}

Key NameKey(const std::string& token, const std::string& where) {
    Key k;
    if (auto n = Number(token)) {
        k.id = *n;
        return k;
    }
    if (std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }))
        Fail(where, "id above 65535: " + token);
    k.text = Upper(token);
    return k;
}

std::vector<std::string> Tokens(const std::string& line, const std::string& where) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size() || line[i] == '#')
            break;
        std::string tok;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                Fail(where, "unterminated quote");
            tok = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '#')
                tok += line[i++];
        }
        out.push_back(tok);
    }
    return out;
}

std::string ReadFile(const fs::path& p, const std::string& where) {
    std::ifstream in(p, std::ios::binary);
    if (!in)
        Fail(where, "cannot read " + p.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// UTF-8 to UTF-16LE with a byte-order mark; a mark at the start of the file is not doubled.
std::string ToUtf16(const std::string& s, const std::string& where) {
    std::string out = "\xFF\xFE";
    auto put = [&out](unsigned u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    size_t i = 0;
    if (s.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        unsigned cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            extra = 3;
        } else {
            Fail(where, "not UTF-8 at byte " + std::to_string(i));
        }
        if (i + static_cast<size_t>(extra) >= s.size() && extra > 0)
            Fail(where, "truncated UTF-8 sequence at byte " + std::to_string(i));
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80)
                Fail(where, "not UTF-8 at byte " + std::to_string(i));
            cp = (cp << 6) | (cc & 0x3F);
        }
        const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            Fail(where, "not UTF-8 at byte " + std::to_string(i));
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// A char16_t literal of a UTF-8 text (names are ASCII in practice; others are escaped per byte
// sequence through \u).
std::string U16Literal(const std::string& s) {
    std::string out = "u\"";
    const std::string utf16 = ToUtf16(s, "name");
    for (size_t i = 2; i + 1 < utf16.size(); i += 2) {
        const unsigned u =
            static_cast<unsigned char>(utf16[i]) | (static_cast<unsigned char>(utf16[i + 1]) << 8);
        if (u >= 0x20 && u < 0x7F && u != '"' && u != '\\' && u != '?') {
            out += static_cast<char>(u);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\x%04x\"u\"", u);
            out += buf;
        }
    }
    return out + "\"";
}

// The bytes as a string literal: printable ASCII as it is, everything else in 3-digit octal.
void WriteBytes(std::ostream& out, const std::string& bytes) {
    std::string line;
    out << "    \"";
    size_t col = 0;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out << static_cast<char>(c);
            col += 1;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out << buf;
            col += 4;
        }
        if (col >= 100) {
            out << "\"\n    \"";
            col = 0;
        }
    }
    // One zero here and the literal's own: two zero bytes after the data.
    out << "\\000\"";
}

std::string DepEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '#' || c == '\\')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: pelmar_rc MANIFEST OUTPUT.cpp MODULE-NAME Program|Library DEPFILE\n";
        return 2;
    }
    const fs::path manifest = argv[1];
    const fs::path output = argv[2];
    const std::string module = argv[3];
    const std::string kind = argv[4];
    const fs::path depfile = argv[5];
    if (kind != "Program" && kind != "Library")
        Fail(manifest.string(), "module kind must be Program or Library");

    std::vector<Item> items;
    std::set<std::pair<Key, Key>> seen;
    {
        std::ifstream in(manifest);
        if (!in)
            Fail(manifest.string(), "cannot read the manifest");
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::string where = manifest.string() + ":" + std::to_string(number);
            const std::vector<std::string> t = Tokens(line, where);
            if (t.empty())
                continue;
            if (t.size() < 3 || t.size() > 4)
                Fail(where, "expected TYPE ID PATH [ENCODING]");
            Item item;
            item.line = number;
            item.type = TypeKey(t[0], where);
            item.name = NameKey(t[1], where);
            item.path = manifest.parent_path() / fs::path(t[2]);
            item.toUtf16 = item.type.text.empty() && item.type.id == 23;
            if (t.size() == 4) {
                if (t[3] == "utf16")
                    item.toUtf16 = true;
                else if (t[3] == "bytes")
                    item.toUtf16 = false;
                else
                    Fail(where, "encoding must be utf16 or bytes");
            }
            if (!seen.insert({item.type, item.name}).second)
                Fail(where, "the same type and id are listed twice");
            items.push_back(item);
        }
    }

    std::ostringstream src;
    src << "// Generated by the resource compiler from " << manifest.filename().string() << "; do not edit.\n"
        << "#include \"platform/base/res/ResourceRegistry.h\"\n\n"
        // A file's bytes are one literal, longer than the 65536 characters the standard asks
        // compilers to take; gcc and clang take any length, clang says so under -Wpedantic.
        << "#if defined(__clang__)\n#pragma clang diagnostic ignored \"-Woverlength-strings\"\n#endif\n\n"
        << "namespace {\n\n";
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        const std::string where = manifest.string() + ":" + std::to_string(it.line);
        std::string bytes = ReadFile(it.path, where);
        if (it.toUtf16)
            bytes = ToUtf16(bytes, it.path.string());
        if (bytes.size() > 0x7FFFFFFF)
            Fail(where, "file too large");
        src << "// " << it.path.filename().string() << "\nalignas(8) const char kData" << i << "[] =\n";
        WriteBytes(src, bytes);
        src << ";\nconstexpr DWORD kSize" << i << " = " << bytes.size() << ";\n\n";
    }
    src << "const platform::ResourceItem kItems[] = {\n";
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& it = items[i];
        src << "    {" << it.type.id << ", " << (it.type.text.empty() ? "nullptr" : U16Literal(it.type.text))
            << ", " << it.name.id << ", " << (it.name.text.empty() ? "nullptr" : U16Literal(it.name.text))
            << ", kData" << i << ", kSize" << i << "},\n";
    }
    if (items.empty())
        src << "    {0, nullptr, 0, nullptr, nullptr, 0},\n";
    src << "};\n\nconst platform::ResourceRegistration s_registration(" << U16Literal(module)
        << ", platform::ResourceModuleKind::" << kind << ", kItems, " << items.size() << ");\n\n"
        << "} // namespace\n";

    {
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        out << src.str();
        out.close();
        if (!out)
            Fail(output.string(), "cannot write the output");
    }

    std::ofstream dep(depfile, std::ios::trunc);
    dep << DepEscape(output.string()) << ":";
    dep << " \\\n  " << DepEscape(fs::absolute(manifest).string());
    for (const Item& it : items)
        dep << " \\\n  " << DepEscape(fs::absolute(it.path).string());
    dep << "\n";
    dep.close();
    if (!dep)
        Fail(depfile.string(), "cannot write the dependency file");
    return 0;
}
