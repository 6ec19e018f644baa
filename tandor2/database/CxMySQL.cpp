#include "tandor2/database/CxMySQL.h"

#include "tandor2/database/CxMySQLWatch.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/InternalErrorLog.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/TextUtils.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/crt/WideString.h"
#include "platform/base/string/CodePage.h"
#include "platform/win/msg/Messages.h"

#include <charconv>
#include <errmsg.h>
#include <mysql.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

IMPLEMENT_DYNAMIC(CxMySQL, CxSQL)
IMPLEMENT_DYNAMIC(CAboutModule_dbwire, CModulesInfo)

using namespace std::string_view_literals;

namespace {

CAboutModule_dbwire s_aboutModule;

// The fault number under which failed statements go to the internal error log.
constexpr DWORD kStatementFault = 20931;
constexpr unsigned kConnectTimeoutSeconds = 15;
constexpr int kStatementCut = 250;
// A statement's bytes stay in a room kept for the next one up to this size; a huge one (a restore's
// multi-row insert) gives its room back.
constexpr size_t kStatementRoom = 64 * 1024;

constexpr std::string_view kClearedModes[] = {"STRICT_TRANS_TABLES", "STRICT_ALL_TABLES",
                                              "ONLY_FULL_GROUP_BY", "ANSI_QUOTES", "NO_BACKSLASH_ESCAPES"};

LPCWSTR Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

// The titles of the connection error kinds.
CString ErrorKindTitle(int nKind) {
    static const struct {
        int kind;
        const char16_t* title;
    } kTitles[] = {
        {sqleKeyDuplicate, u"Дублирование уникального ключа"},
        {sqleServerNotFound, u"Сервер SQL не найден или недоступен"},
        {sqleDatabaseNotFound, u"База данных не существует"},
        {sqleUnknown, u"Неизвестная ошибка"},
        {sqleConnectionCreateError, u"Ошибка установки подключения"},
        {sqleUknownHost, u"Неизвестный хост"},
        {sqleServerGone, u"Потеряно соединение с сервером"},
        {sqleVersionError, u"Ошибка версии сервера"},
        {sqleOutOfMemory, u"Недостаточно памяти"},
    };
    for (const auto& t : kTitles) {
        if (t.kind == nKind)
            return Translate(t.title, nullptr);
    }
    return CString();
}

int KindOfErrno(unsigned nErrno) {
    switch (nErrno) {
    case 1022:
    case 1062: // MariaDB reports a duplicate unique key as 1062.
        return sqleKeyDuplicate;
    case 1049:
        return sqleDatabaseNotFound;
    case 2000:
        return sqleUnknown;
    case 2001:
    case 2002:
    case 2003:
    case 2004:
    case 2012:
    case 2016:
        return sqleConnectionCreateError;
    case 2005:
        return sqleUknownHost;
    case 2006:
    case 2013:
        return sqleServerGone;
    case 2007:
    case 2009:
        return sqleVersionError;
    case 2008:
        return sqleOutOfMemory;
    default:
        return -1;
    }
}

// The character tests below are always inline: every character of a statement's first words passes
// through them.
[[gnu::always_inline]] inline bool IsSpace(char16_t c) {
    // Tab, line feed, vertical tab, form feed and carriage return are U+0009..U+000D.
    return c == u' ' || (c <= u'\r' && c >= u'\t');
}
[[gnu::always_inline]] inline bool IsAsciiAlnum(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}
[[gnu::always_inline]] inline char16_t AsciiUpperChar(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

std::u16string AsciiUpper(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = AsciiUpperChar(c);
    return out;
}

// The count units from at, both within the text (substr checks and may throw, out of line).
[[gnu::always_inline]] inline std::u16string_view Part(std::u16string_view text, size_t at, size_t count) {
    return std::u16string_view(text.data() + at, count);
}

// The text is the upper-case keyword in any case.
[[gnu::always_inline]] inline bool IsKeyword(std::u16string_view text, std::u16string_view keyword) {
    if (text.size() != keyword.size())
        return false;
    for (size_t i = 0; i < keyword.size(); ++i) {
        if (AsciiUpperChar(text[i]) != keyword[i])
            return false;
    }
    return true;
}

[[gnu::always_inline]] inline bool StartsWithKeyword(std::u16string_view text, std::u16string_view keyword) {
    return text.size() >= keyword.size() && IsKeyword(Part(text, 0, keyword.size()), keyword);
}

template <size_t N>
[[gnu::always_inline]] inline bool IsOneOf(std::u16string_view word,
                                           const std::u16string_view (&keywords)[N]) {
    for (std::u16string_view keyword : keywords) {
        if (IsKeyword(word, keyword))
            return true;
    }
    return false;
}

// The words of a text one after another (white space of any kind separates them); an empty word at
// the end.
class WordReader {
public:
    explicit WordReader(std::u16string_view text) : m_text(text) {}
    [[gnu::always_inline]] std::u16string_view Next() {
        while (m_at < m_text.size() && IsSpace(m_text[m_at]))
            ++m_at;
        const size_t start = m_at;
        while (m_at < m_text.size() && !IsSpace(m_text[m_at]))
            ++m_at;
        return Part(m_text, start, m_at - start);
    }

private:
    std::u16string_view m_text;
    size_t m_at = 0;
};

// The name at the start of a word, as written: leading signs dropped, then letters, digits and "_".
std::u16string_view NameInWord(std::u16string_view word) {
    size_t i = 0;
    while (i < word.size() && !IsAsciiAlnum(word[i]))
        ++i;
    size_t end = i;
    while (end < word.size() && (IsAsciiAlnum(word[end]) || word[end] == u'_'))
        ++end;
    // A name qualified by its database ("db.t", "`db`.`t`") names the table after the dot: the
    // import and the restore write the live tables so.
    size_t dot = end;
    if (dot < word.size() && word[dot] == u'`')
        ++dot;
    if (dot + 1 < word.size() && word[dot] == u'.') {
        size_t start = dot + 1;
        if (word[start] == u'`')
            ++start;
        size_t stop = start;
        while (stop < word.size() && (IsAsciiAlnum(word[stop]) || word[stop] == u'_'))
            ++stop;
        if (stop > start)
            return Part(word, start, stop - start);
    }
    return Part(word, i, end - i);
}

CString SavepointName(int nLevel) {
    CString name;
    name.Format(u"pelmar_level%d", nLevel);
    return name;
}

// The statement (from ROLLBACK on) is ROLLBACK [WORK] TO ...
bool IsRollbackToSavepoint(std::u16string_view statement) {
    size_t pos = 8; // after ROLLBACK
    auto word = [&](std::u16string_view expected) {
        while (pos < statement.size() && IsSpace(statement[pos]))
            ++pos;
        const std::u16string found = AsciiUpper(statement.substr(pos, expected.size()));
        const size_t end = pos + expected.size();
        if (found != expected || (end < statement.size() && !IsSpace(statement[end])))
            return false;
        pos = end;
        return true;
    };
    word(u"WORK");
    return word(u"TO");
}

// The verbs that change rows.
constexpr std::u16string_view kChangeVerbs[] = {u"UPDATE", u"DELETE", u"INSERT", u"REPLACE"};

// One of the verbs that change rows, in any case and followed by white space, anywhere in the text.
bool ContainsChangeVerb(std::u16string_view text) {
    for (size_t at = 0; at < text.size(); ++at) {
        const char16_t c = AsciiUpperChar(text[at]);
        if (c != u'U' && c != u'D' && c != u'I' && c != u'R')
            continue;
        for (std::u16string_view verb : kChangeVerbs) {
            if (verb[0] == c && at + verb.size() < text.size() && IsSpace(text[at + verb.size()]) &&
                IsKeyword(Part(text, at, verb.size()), verb))
                return true;
        }
    }
    return false;
}

// The names of a comma-separated list of tables ("A, B", "A,B"); for RENAME both sides of each TO.
template <typename Take> void ListNames(std::u16string_view rest, bool bRename, Take& take) {
    size_t start = 0;
    while (start <= rest.size()) {
        size_t comma = rest.find(u',', start);
        if (comma == std::u16string_view::npos)
            comma = rest.size();
        WordReader words(rest.substr(start, comma - start));
        const std::u16string_view first = words.Next();
        const std::u16string_view second = first.empty() ? first : words.Next();
        if (!first.empty()) {
            take(NameInWord(first));
            const std::u16string_view third = second.empty() ? second : words.Next();
            if (bRename && !third.empty() && IsKeyword(second, u"TO"sv))
                take(NameInWord(third));
        }
        if (!bRename && !second.empty())
            break; // the list has ended ("CASCADE" and the like follow)
        start = comma + 1;
    }
}

// Hands each table the statement changes to take(name), the name as written in the statement (see
// ChangedTablesOf). Read in place, without a copy: every statement passes here. Answers how many
// units at the start decided the answer when the statement begins with a change verb and its one
// table's word is followed by white space (any statement beginning with those units names the same
// table at the same place), else 0.
template <typename Take> size_t ForEachChangedTable(std::u16string_view statement, Take&& take) {
    // The words that name a table come first: sixteen of them within the statement's head; a schema
    // verb's list of tables is read whole.
    constexpr size_t kHead = 512;
    constexpr int kWords = 16;
    std::u16string_view text = Part(statement, 0, std::min(statement.size(), kHead));
    WordReader words(text);
    const std::u16string_view verb = words.Next();
    if (verb.empty())
        return 0;
    if (statement.size() > kHead && (IsKeyword(verb, u"DROP"sv) || IsKeyword(verb, u"RENAME"sv))) {
        text = statement;
        words = WordReader(text);
        words.Next();
    }
    int read = 1;
    std::u16string_view word;
    const auto next = [&] {
        word = read < kWords ? words.Next() : std::u16string_view();
        read += word.empty() ? 0 : 1;
        return !word.empty();
    };

    // Emptying and schema changes: the verb comes first.
    const bool truncate = IsKeyword(verb, u"TRUNCATE"sv);
    const bool rename = IsKeyword(verb, u"RENAME"sv);
    if (truncate || rename || IsKeyword(verb, u"ALTER"sv) || IsKeyword(verb, u"DROP"sv)) {
        static constexpr std::u16string_view kSkip[] = {u"TABLE",  u"TEMPORARY", u"ONLINE",
                                                        u"IGNORE", u"IF",        u"EXISTS"};
        bool table = truncate;
        while (next() && IsOneOf(word, kSkip))
            table = table || IsKeyword(word, u"TABLE"sv);
        if (!table || word.empty())
            return 0;
        if (truncate || IsKeyword(verb, u"ALTER"sv))
            take(NameInWord(word));
        else
            ListNames(text.substr(static_cast<size_t>(word.data() - text.data())), rename, take);
        return 0;
    }

    // A statement that begins with a change verb has one; others are searched whole.
    const bool verbFirst = static_cast<size_t>(verb.data() + verb.size() - text.data()) < text.size() &&
                           IsOneOf(verb, kChangeVerbs);
    if (!verbFirst && !ContainsChangeVerb(statement))
        return 0;
    static constexpr std::u16string_view kModifiers[] = {u"LOW_PRIORITY", u"QUICK",   u"FROM",
                                                         u"IGNORE",       u"DELAYED", u"INTO"};
    while (next() && IsOneOf(word, kModifiers)) {
    }
    if (word.empty())
        return 0;
    take(NameInWord(word));
    // The word was ended by white space within the head.
    const size_t end = static_cast<size_t>(word.data() + word.size() - text.data());
    return verbFirst && end < text.size() ? end + 1 : 0;
}

std::string ToUtf8(LPCTSTR psz) {
    return psz != nullptr ? Utf16ToUtf8(std::u16string_view(psz)) : std::string();
}

// The machine's own name, which also means the local server.
bool IsLocalServer(const CString& server) {
    CString name(server);
    name.Trim();
    if (name.IsEmpty() || name.CompareNoCase(u"localhost") == 0 || name == u".")
        return true;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return false;
    return name.CompareNoCase(CString::FromUtf8(host)) == 0;
}

// The statement as far as a user may read it: up to its first literal, so no client data or
// password reaches a message.
// The server's text with what it quotes left out: it echoes values ("Duplicate entry '...'") and
// pieces of the statement ("near '...'").
CString ServerTextForMessage(const CString& text) {
    CString out;
    bool quoted = false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR c = text[i];
        if (c == u'\'') {
            out += quoted ? u"...'" : u"'";
            quoted = !quoted;
        } else if (!quoted) {
            out += c;
        }
    }
    if (quoted)
        out += u"...";
    return SafeXML(out);
}

CString StatementForMessage(std::string_view sql);

// One literal from the quote at i: its length in characters (an escape counts one) and the place
// after its closing quote (the end when it has none).
size_t MeasureLiteral(std::u16string_view text, size_t i, size_t& nChars) {
    const char16_t quote = text[i];
    nChars = 0;
    for (++i; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            ++i;
        } else if (c == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                ++i;
            } else {
                return i + 1;
            }
        }
        // A character outside the basic plane is two units, one character.
        if (!(c >= 0xDC00 && c <= 0xDFFF))
            ++nChars;
    }
    return text.size();
}

std::u16string LengthOnly(char16_t quote, size_t nChars) {
    std::u16string out(1, quote);
    out += u"\u2026";
    out += quote;
    out += u'(';
    for (char digit : std::to_string(nChars))
        out += char16_t(digit);
    out += u')';
    return out;
}

size_t CharactersOf(std::u16string_view text) {
    size_t n = 0;
    for (char16_t c : text)
        n += c >= 0xDC00 && c <= 0xDFFF ? 0 : 1;
    return n;
}

// A name of the schema as the program makes them: ASCII letters, digits and "_", up to 64.
bool IsPlainIdentifier(std::u16string_view name) {
    if (name.empty() || name.size() > 64)
        return false;
    for (char16_t c : name) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    }
    return true;
}

// A comment from i ("/*", "#", or "--" and a blank): the place after it, or npos when none starts.
size_t CommentEnd(std::u16string_view text, size_t i) {
    const char16_t c = text[i];
    const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
    if (c == u'/' && next == u'*') {
        const size_t close = text.find(u"*/", i + 2);
        return close == std::u16string_view::npos ? text.size() : close + 2;
    }
    if (c == u'#' || (c == u'-' && next == u'-' &&
                      (i + 2 >= text.size() || text[i + 2] == u' ' || text[i + 2] == u'\t' ||
                       text[i + 2] == u'\n' || text[i + 2] == u'\r'))) {
        const size_t close = text.find(u'\n', i);
        return close == std::u16string_view::npos ? text.size() : close;
    }
    return std::u16string_view::npos;
}

// The statement text with its quoted literals, its comments and its names in backquotes that are
// not plain names of the schema as their lengths: any of them may carry a person's data.
std::u16string LiteralsAsLengths(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char16_t c = text[i];
        const size_t nComment = CommentEnd(text, i);
        if (nComment != std::u16string_view::npos) {
            const bool bBlock = c == u'/';
            const size_t nBody = bBlock ? i + 2 : i + (c == u'#' ? 1 : 2);
            const size_t nBodyEnd = bBlock && nComment >= nBody + 2 && text.substr(nComment - 2, 2) == u"*/"
                                        ? nComment - 2
                                        : nComment;
            out += bBlock ? u"/*\u2026*/(" : c == u'#' ? u"#\u2026(" : u"--\u2026(";
            for (char digit : std::to_string(CharactersOf(text.substr(nBody, nBodyEnd - nBody))))
                out += char16_t(digit);
            out += u')';
            i = nComment;
        } else if (c == u'`') {
            size_t end = i + 1;
            while (end < text.size() &&
                   !(text[end] == u'`' && (end + 1 >= text.size() || text[end + 1] != u'`')))
                end += text[end] == u'`' ? 2 : 1;
            end = std::min(end + 1, text.size());
            const bool bClosed = end - i >= 2 && text[end - 1] == u'`';
            const std::u16string_view name =
                text.substr(i + 1, bClosed ? end - i - 2 : std::u16string_view::npos);
            if (bClosed && IsPlainIdentifier(name)) {
                out.append(text.substr(i, end - i));
            } else {
                size_t nDoubled = 0;
                for (size_t k = name.find(u"``"); k != std::u16string_view::npos; k = name.find(u"``", k + 2))
                    ++nDoubled;
                out += LengthOnly(u'`', CharactersOf(name) - nDoubled);
            }
            i = end;
        } else if (c == u'\'' || c == u'"') {
            size_t nChars = 0;
            const size_t end = MeasureLiteral(text, i, nChars);
            out += LengthOnly(c, nChars);
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

CString StatementForMessage(std::string_view sql) {
    const CString text = CString::FromUtf8(sql);
    const std::u16string_view view(text.GetString(), size_t(text.GetLength()));
    // Up to the first literal, comment or name in backquotes that is not plain.
    size_t cut = view.size();
    for (size_t i = 0; i < view.size(); ++i) {
        if (view[i] == u'\'' || view[i] == u'"' || CommentEnd(view, i) != std::u16string_view::npos) {
            cut = i;
            break;
        }
        if (view[i] == u'`') {
            const size_t close = view.find(u'`', i + 1);
            if (close == std::u16string_view::npos || !IsPlainIdentifier(view.substr(i + 1, close - i - 1))) {
                cut = i;
                break;
            }
            i = close;
        }
    }
    return SafeXML(text.Left(int(std::min<size_t>(cut, size_t(kStatementCut)))));
}

bool RunRaw(MYSQL* mysql, const std::string& sql) {
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0)
        return false;
    if (MYSQL_RES* res = mysql_store_result(mysql))
        mysql_free_result(res);
    return mysql_field_count(mysql) == 0 || mysql_errno(mysql) == 0;
}

// What the change tracking reads of an 8-bit statement: its head, where the changed table is
// named, or the whole of a DROP or RENAME, whose list of tables is read whole. A bulk INSERT of a
// restore is never converted whole.
std::u16string TrackedText(std::string_view sql) {
    constexpr size_t kHead = 512;
    size_t first = 0;
    while (first < sql.size() &&
           (sql[first] == ' ' || sql[first] == '\t' || sql[first] == '\r' || sql[first] == '\n'))
        ++first;
    const auto startsWith = [&](std::string_view word) {
        if (sql.size() - first < word.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i)
            if ((sql[first + i] & ~0x20) != word[i])
                return false;
        return true;
    };
    size_t n = sql.size();
    if (n > kHead && !startsWith("DROP") && !startsWith("RENAME")) {
        n = kHead;
        while (n > 0 && (static_cast<unsigned char>(sql[n]) & 0xC0) == 0x80)
            --n; // not inside a character
    }
    const CString text = CString::FromUtf8(std::string(sql.substr(0, n)));
    return std::u16string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

} // namespace

// ---- names and modes

std::string LaxSqlMode(std::string_view mode) {
    std::string out;
    while (!mode.empty()) {
        const size_t comma = mode.find(',');
        const std::string_view flag = mode.substr(0, comma);
        mode = comma == std::string_view::npos ? std::string_view() : mode.substr(comma + 1);
        bool cleared = flag.empty();
        for (std::string_view c : kClearedModes)
            cleared = cleared || flag == c;
        if (cleared)
            continue;
        if (!out.empty())
            out += ',';
        out += flag;
    }
    return out;
}

std::vector<std::u16string> ChangedTablesOf(std::u16string_view statement) {
    std::vector<std::u16string> names;
    ForEachChangedTable(statement, [&](std::u16string_view name) { names.push_back(AsciiUpper(name)); });
    return names;
}

// ---- settings

std::span<const CMySQLConnectSettings::Field> CMySQLConnectSettings::Fields() {
    static const Field kFields[] = {
        {u"Name", u"NAME", &CMySQLConnectSettings::m_Name, nullptr},
        {u"Server", u"SERVER", &CMySQLConnectSettings::m_Server, nullptr},
        {u"Database", u"DATABASE", &CMySQLConnectSettings::m_Database, nullptr},
        {u"User", u"USER", &CMySQLConnectSettings::m_User, nullptr},
        {u"Port", u"PORT", &CMySQLConnectSettings::m_Port, nullptr},
        {u"Pass", u"PASS", &CMySQLConnectSettings::m_Pass, nullptr},
        {u"All", u"ALL", &CMySQLConnectSettings::m_All, nullptr},
        {u"Socket", u"SOCKET", &CMySQLConnectSettings::m_Socket, nullptr},
        {u"TLS", u"TLS", &CMySQLConnectSettings::m_TLS, nullptr},
    };
    return kFields;
}

void CMySQLConnectSettings::CopyFrom(xmlTagCfgData& config) {
    if (&config == this)
        return;
    for (const Field& f : Fields())
        this->*f.text = config.SFieldValue(f.written, u"");
}

// ---- result set

namespace {

// The block of the last result set freed on this thread.
struct SpareSetBlock {
    void* p = nullptr;
    ~SpareSetBlock() {
        ::operator delete(p);
        p = nullptr;
    }
};
thread_local SpareSetBlock t_spareSet;

} // namespace

void* MYSQLRES::operator new(size_t nSize) {
    void* p = t_spareSet.p;
    if (p != nullptr && nSize == sizeof(MYSQLRES)) {
        t_spareSet.p = nullptr;
        return p;
    }
    return ::operator new(nSize);
}

void MYSQLRES::operator delete(void* p, size_t nSize) {
    if (t_spareSet.p == nullptr && nSize == sizeof(MYSQLRES)) {
        t_spareSet.p = p;
        return;
    }
    ::operator delete(p);
}

MYSQLRES::~MYSQLRES() {
    if (m_pRes != nullptr)
        mysql_free_result(m_pRes);
}

void MYSQLRES::Attach(MYSQL_RES* pRes, bool bStreamed) {
    if (m_pRes != nullptr)
        mysql_free_result(m_pRes);
    if (m_pTexts != nullptr)
        m_pTexts->names.clear();
    m_nNextRow = 0;
    m_pRes = pRes;
    m_bStreamed = pRes != nullptr && bStreamed;
    m_bCut = false;
    m_pStream = m_bStreamed ? pRes->handle : nullptr;
    m_nFields = pRes != nullptr ? static_cast<LONG>(mysql_num_fields(pRes)) : -1;
    // A streamed row comes with its lengths: the client keeps them as it reads the row.
    m_lengthsFrom = pRes != nullptr && !m_bStreamed ? LengthsFrom::FirstRow : LengthsFrom::Client;
    m_lengths.assign(m_lengthsFrom == LengthsFrom::FirstRow ? static_cast<size_t>(m_nFields) : 0, 0);
    m_rowsFrom = pRes != nullptr && !m_bStreamed ? RowsFrom::FirstRow : RowsFrom::Client;
    m_bListedAndLaidOut = false;
    m_raw = RawRow{};
    m_raw.shown = pRes != nullptr;
}

const unsigned long* MYSQLRES::RowLengths() {
    return m_lengthsFrom == LengthsFrom::Layout ? LayoutLengths() : FirstOrClientLengths();
}

// Each length is the next value's start less the closing NUL and the value's own start. Where no
// value is NULL every one of them is 0 or more; a NULL value after the first makes the one before it
// negative (its next start is 0), and a NULL first value is seen at once: either way the row is
// measured again around its NULLs.
[[gnu::always_inline]] inline const unsigned long* MYSQLRES::LayoutLengths() {
    unsigned long* lengths = m_lengths.data();
    char* const* row = m_raw.values;
    const size_t n = static_cast<size_t>(m_nFields);
    size_t i = 0;
    bool bNull = row[0] == nullptr;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi64x(1);
    __m128i all = _mm_setzero_si128();
    for (; i + 2 <= n; i += 2) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i nexts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + 1));
        const __m128i sizes = _mm_sub_epi64(_mm_sub_epi64(nexts, starts), one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lengths + i), sizes);
        all = _mm_or_si128(all, sizes);
    }
    bNull |= _mm_movemask_pd(_mm_castsi128_pd(all)) != 0;
#endif
    for (; i < n; ++i) {
        const auto size = static_cast<long long>(reinterpret_cast<uintptr_t>(row[i + 1]) -
                                                 reinterpret_cast<uintptr_t>(row[i]) - 1);
        lengths[i] = static_cast<unsigned long>(size);
        bNull |= size < 0;
    }
    if (bNull) [[unlikely]]
        return LengthsAroundNulls();
    return lengths;
}

const unsigned long* MYSQLRES::LengthsAroundNulls() {
    unsigned long* lengths = m_lengths.data();
    char* const* row = m_raw.values;
    const size_t n = static_cast<size_t>(m_nFields);
    const char* end = row[n];
    for (size_t i = n; i-- > 0;) {
        const char* p = row[i];
        lengths[i] = p != nullptr ? static_cast<unsigned long>(end - p - 1) : 0;
        end = p != nullptr ? p : end;
    }
    return lengths;
}

// Makes the fetched row (null past the last) current; kLaidOut where its lengths come from the layout.
template <bool kLaidOut> [[gnu::always_inline]] inline int MYSQLRES::TakeRow(char** row) {
    // The next row's texts are written over these, into the room they keep.
    m_raw.texts = nullptr;
    m_raw.values = row;
    if (row == nullptr) [[unlikely]]
        return EndOfRows();
    ++m_nNextRow;
    m_raw.lengths = kLaidOut ? LayoutLengths() : RowLengths();
    m_raw.fields = static_cast<ULONG>(m_nFields);
    return 1;
}

[[gnu::always_inline]] inline char** MYSQLRES::NextListedRow() {
    MYSQL_ROWS* cursor = m_pRes->data_cursor;
    char** row = cursor != nullptr ? cursor->data : nullptr;
    m_pRes->data_cursor = cursor != nullptr ? cursor->next : nullptr;
    m_pRes->current_row = row;
    return row;
}

const unsigned long* MYSQLRES::FirstOrClientLengths() {
    const unsigned long* client = mysql_fetch_lengths(m_pRes);
    if (m_lengthsFrom == LengthsFrom::FirstRow) {
        const unsigned long* layout = LayoutLengths();
        m_lengthsFrom =
            std::equal(client, client + m_nFields, layout) ? LengthsFrom::Layout : LengthsFrom::Client;
    }
    return client;
}

char** MYSQLRES::FirstOrClientRow() {
    if (m_rowsFrom != RowsFrom::FirstRow)
        return mysql_fetch_row(m_pRes);
    const MYSQL_ROWS* cursor = m_pRes->data_cursor;
    char** row = mysql_fetch_row(m_pRes);
    const bool same = cursor != nullptr && row == cursor->data && m_pRes->data_cursor == cursor->next &&
                      m_pRes->current_row == row;
    m_rowsFrom = same ? RowsFrom::List : RowsFrom::Client;
    return row;
}

int MYSQLRES::EndOfRows() {
    m_raw.lengths = nullptr;
    m_raw.fields = 0;
    // A streamed set also ends where the server or the connection failed under it; the set lets go
    // of its connection at its end, so the connection taken at the start tells.
    if (m_pStream != nullptr) {
        m_bCut = mysql_errno(m_pStream) != 0;
        m_pStream = nullptr;
    }
    return 0;
}

MYSQLRES::Texts& MYSQLRES::TextsOf() {
    if (m_pTexts == nullptr)
        m_pTexts = std::make_unique<Texts>();
    return *m_pTexts;
}

LONG MYSQLRES::RowsCount() {
    // A streamed set counts the rows fetched so far: its whole count is known only at its end.
    return m_pRes != nullptr ? static_cast<LONG>(mysql_num_rows(m_pRes)) : -1;
}

LONG MYSQLRES::FieldsCount() {
    return m_nFields;
}

bool MYSQLRES::SeekRow(LONG nRow) {
    if (nRow < -1 || m_bStreamed || nRow >= RowsCount())
        return false;
    if (nRow != m_nNextRow)
        mysql_data_seek(m_pRes, static_cast<unsigned long long>(nRow));
    m_nNextRow = nRow;
    return true;
}

int MYSQLRES::FetchRow(LONG nRow) {
    // The next row of a kept set is the usual read, taken from the list with its lengths from the
    // layout here; every other read goes through FetchOtherRow. The next row needs no count: the
    // set ends where no row is left.
    if (nRow != -1 || !m_bListedAndLaidOut) [[unlikely]]
        return FetchOtherRow(nRow);
    return TakeRow<true>(NextListedRow());
}

int MYSQLRES::FetchOtherRow(LONG nRow) {
    if (m_pRes == nullptr || (nRow != -1 && !SeekRow(nRow)))
        return 0;
    const int bRow = TakeRow<false>(m_rowsFrom == RowsFrom::List ? NextListedRow() : FirstOrClientRow());
    // Both ways are known from the first row on.
    m_bListedAndLaidOut = m_rowsFrom == RowsFrom::List && m_lengthsFrom == LengthsFrom::Layout;
    return bRow;
}

LPCTSTR MYSQLRES::FieldName(LONG nIndex) {
    if (m_pRes == nullptr || nIndex < 0 || nIndex >= FieldsCount())
        return nullptr;
    std::vector<CString>& names = TextsOf().names;
    if (names.empty()) {
        const unsigned n = mysql_num_fields(m_pRes);
        MYSQL_FIELD* fields = mysql_fetch_fields(m_pRes);
        names.reserve(n);
        for (unsigned i = 0; i < n; ++i)
            names.push_back(CString::FromUtf8(std::string_view(fields[i].name, fields[i].name_length)));
    }
    return names[static_cast<size_t>(nIndex)].GetString();
}

LONG MYSQLRES::FieldPos(LPCTSTR pszName, int bQuiet) {
    if (m_pRes == nullptr)
        return -1;
    const LONG n = FieldsCount();
    for (LONG i = 0; i < n; ++i) {
        if (pszName != nullptr && CString(FieldName(i)) == pszName)
            return i;
    }
    if (!bQuiet) {
        const CString name(pszName != nullptr ? pszName : u"");
        // A worker thread shows nothing itself; its failures go to the error collection.
        if (platform::IsUiThread())
            SafeMessageBox(SafeHTML(name), u"Not found!", MB_ICONERROR);
        else if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(name + u": Not found!");
    }
    return -1;
}

LPCTSTR MYSQLRES::FieldValue(LONG nIndex) {
    // Kept small: every value a form or a list reads passes here, the row converted on the first.
    if (!HasValue(nIndex) || m_raw.values[nIndex] == nullptr)
        return nullptr;
    if (m_raw.texts == nullptr) [[unlikely]]
        return ConvertRow(nIndex);
    return m_raw.texts[nIndex].GetString();
}

LPCTSTR MYSQLRES::ConvertRow(LONG nIndex) {
    const unsigned n = static_cast<unsigned>(m_nFields);
    const unsigned long* lengths = m_raw.lengths;
    std::vector<CString>& values = (m_pTexts != nullptr ? *m_pTexts : TextsOf()).values;
    if (values.size() != n)
        values.resize(n);
    CString* texts = values.data();
    char* const* row = m_raw.values;
    for (unsigned i = 0; i < n; ++i) {
        if (row[i] != nullptr)
            texts[i].AssignUtf8(std::string_view(row[i], lengths[i]));
    }
    m_raw.texts = texts;
    return texts[nIndex].GetString();
}

LPCTSTR MYSQLRES::RFieldValue(LONG nIndex) {
    if (!HasValue(nIndex) || m_raw.values[nIndex] == nullptr)
        return nullptr;
    return FieldValue(nIndex);
}

LONG MYSQLRES::FieldValue_Long(LONG nIndex) {
    if (!HasValue(nIndex) || m_raw.values[nIndex] == nullptr)
        return 0;
    // The server's plain decimals straight away (the reports read millions of them); anything
    // else (spaces, a plus sign, too large) as atol reads it.
    const char* pText = m_raw.values[nIndex];
    long nValue = 0;
    const auto [pEnd, error] = std::from_chars(pText, pText + m_raw.lengths[nIndex], nValue);
    if (error != std::errc() || pEnd == pText)
        nValue = std::atol(pText);
    return static_cast<LONG>(nValue);
}

LPCSTR MYSQLRES::FieldValue_String(LONG nIndex) {
    if (!HasValue(nIndex) || m_raw.values[nIndex] == nullptr)
        return "";
    return m_raw.values[nIndex];
}

ULONG MYSQLRES::FieldDataLen(LONG nIndex) {
    if (!HasValue(nIndex))
        return 0;
    return static_cast<ULONG>(m_raw.lengths[nIndex]);
}

void* MYSQLRES::VoidFieldValue(LONG nIndex) {
    return HasValue(nIndex) ? m_raw.values[nIndex] : nullptr;
}

// ---- connection

CxMySQL::CxMySQL() {
    InitLibrary();
    m_pMySQL = mysql_init(nullptr);
    RefuseLocalFiles(m_pMySQL, &m_localRows);
}

CxMySQL::~CxMySQL() {
    // The program's watch outlives every connection, and its timer may still fire.
    if (m_pWatch == nullptr)
        CxMySQLWatch::Process().Forget(this);
    Close();
}

CxMySQLWatch& CxMySQL::Watch() {
    return m_pWatch != nullptr ? *m_pWatch : CxMySQLWatch::Process();
}

void CxMySQL::Report(const CString& text) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(text);
}

void CxMySQL::ResetSession() {
    // The server lets go of named locks and the open transaction with the session.
    m_locks.clear();
    m_nTransactions = 0;
}

int CxMySQL::Connect(xmlTagRootCfg* pConfig) {
    CLockSQL lock(this);
    if (pConfig != nullptr)
        m_settings.CopyFrom(*pConfig);
    const CString server = m_settings.m_Server;
    const std::string user = ToUtf8(m_settings.m_User);
    const std::string pass = ToUtf8(m_settings.m_Pass);
    const std::string database = ToUtf8(m_settings.m_Database);
    const std::string socket = ToUtf8(m_settings.m_Socket);
    const unsigned port = static_cast<unsigned>(std::clamp(_wtoi(m_settings.m_Port.GetString()), 0, 65535));
    const bool local = IsLocalServer(server);
    const std::string host = local ? std::string("localhost") : ToUtf8(server);

    if (m_pMySQL != nullptr)
        mysql_close(m_pMySQL);
    m_bConnected = 0;
    ResetSession();
    m_pMySQL = mysql_init(nullptr);
    if (m_pMySQL == nullptr) {
        Report(ErrorKindTitle(sqleOutOfMemory));
        return 0;
    }
    m_nServerLoadsRows = -1;
    RefuseLocalFiles(m_pMySQL, &m_localRows);
    // Names, passwords and database names travel in the character set of the handshake.
    mysql_options(m_pMySQL, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(m_pMySQL, MYSQL_OPT_CONNECT_TIMEOUT, &kConnectTimeoutSeconds);
    if (IsTrue(CString(m_settings.m_TLS))) {
        const my_bool on = 1;
        mysql_options(m_pMySQL, MYSQL_OPT_SSL_ENFORCE, &on);
        mysql_options(m_pMySQL, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    }
    if (mysql_real_connect(m_pMySQL, host.c_str(), user.c_str(), pass.c_str(),
                           database.empty() ? nullptr : database.c_str(), port,
                           local && !socket.empty() ? socket.c_str() : nullptr, 0) == nullptr) {
        Report(GetSqlErrorString());
        return 0;
    }

    // utf8mb4 where the server has it; tables keep what they store (character_set_server stays utf8).
    const std::string previous = mysql_character_set_name(m_pMySQL);
    if (previous != "utf8mb4" && mysql_set_character_set(m_pMySQL, "utf8mb4") != 0 &&
        mysql_set_character_set(m_pMySQL, "utf8") != 0) {
        Report(GetSqlErrorString());
        mysql_set_character_set(m_pMySQL, previous.c_str());
        return 0;
    }
    RunRaw(m_pMySQL, "set character_set_server=utf8");

    // SafeSQL's backslash escapes and the system's lax statements need this session mode.
    std::string mode;
    bool haveMode = false;
    if (mysql_query(m_pMySQL, "SELECT @@SESSION.sql_mode") == 0) {
        if (MYSQL_RES* res = mysql_store_result(m_pMySQL)) {
            if (MYSQL_ROW row = mysql_fetch_row(res)) {
                mode = row[0] != nullptr ? row[0] : "";
                haveMode = true;
            }
            mysql_free_result(res);
        }
    }
    if (haveMode) {
        mode = LaxSqlMode(mode);
        std::string escaped(mode.size() * 2 + 1, '\0');
        escaped.resize(mysql_real_escape_string(m_pMySQL, escaped.data(), mode.data(), mode.size()));
        haveMode = RunRaw(m_pMySQL, "SET SESSION sql_mode='" + escaped + "'");
    }
    if (!haveMode) {
        Report(GetSqlErrorString());
        mysql_close(m_pMySQL);
        m_pMySQL = nullptr;
        return 0;
    }
    m_bConnected = 1;
    return 1;
}

CxSQL* CxMySQL::CloneConnection(xmlTagRootCfg* pConfig) {
    auto* pClone = new CxMySQL;
    pClone->m_pWatch = m_pWatch;
    if (!pClone->Connect(pConfig != nullptr ? pConfig : &m_settings)) {
        delete pClone;
        return nullptr;
    }
    return pClone;
}

int CxMySQL::SelectDatabase(LPCTSTR pszDatabase) {
    CLockSQL lock(this);
    if (m_pMySQL == nullptr) {
        Report(ErrorKindTitle(sqleServerGone));
        return 0;
    }
    if (mysql_select_db(m_pMySQL, ToUtf8(pszDatabase).c_str()) != 0) {
        NoteLostConnection();
        Report(GetSqlErrorString());
        return 0;
    }
    return 1;
}

ULONG CxMySQL::GetConnectionId() {
    return m_pMySQL != nullptr ? static_cast<ULONG>(mysql_thread_id(m_pMySQL)) : 0;
}

int CxMySQL::Close() {
    CLockSQL lock(this);
    if (m_pMySQL != nullptr)
        mysql_close(m_pMySQL);
    m_pMySQL = nullptr;
    m_bConnected = 0;
    ResetSession();
    return 1;
}

int CxMySQL::GetSqlError() {
    if (m_pMySQL == nullptr)
        return sqleServerGone;
    return KindOfErrno(mysql_errno(m_pMySQL));
}

BOOL CxMySQL::HasSqlError() {
    return m_pMySQL == nullptr || mysql_errno(m_pMySQL) != 0 ? TRUE : FALSE;
}

CString CxMySQL::GetSqlErrorString() {
    return ErrorText(false);
}

CString CxMySQL::GetSqlErrorStringForLog() {
    return ErrorText(true);
}

CString CxMySQL::ErrorText(bool bMasked) {
    if (m_pMySQL == nullptr)
        return ErrorKindTitle(sqleServerGone);
    const int kind = GetSqlError();
    // The server echoes the values and the pieces of the statement that failed: where the text goes
    // to a user or a run's log, they are left as the log leaves them.
    CString server = CString::FromUtf8(mysql_error(m_pMySQL));
    if (bMasked)
        server = ServerTextForLog(server);
    CString text;
    if (kind == -1) {
        text.Format(u"%s\n%s%u", server.GetString(),
                    Translate(u"Код ошибки MySQL: ", u"CxMySQL::GetSqlErrorString"), mysql_errno(m_pMySQL));
    } else {
        text.Format(u"%s\n(%s)", ErrorKindTitle(kind).GetString(), server.GetString());
    }
    return text;
}

bool CxMySQL::NoteLostConnection() {
    if (m_pMySQL == nullptr || KindOfErrno(mysql_errno(m_pMySQL)) != sqleServerGone)
        return false;
    const bool first = m_bConnected != 0;
    m_bConnected = 0;
    ResetSession();
    return first;
}

CString CxMySQL::MaskedStatement(LPCTSTR pszSQL) {
    return StatementForMessage(CString(pszSQL != nullptr ? pszSQL : u"").ToUtf8());
}

CString CxMySQL::StatementForLog(std::string_view sql) {
    return CString(LiteralsAsLengths(CString::FromUtf8(sql).Str()));
}

CString CxMySQL::ServerTextForLog(const CString& text) {
    const std::u16string& in = text.Str();
    std::u16string out;
    size_t i = 0;
    // A syntax error quotes the statement from the place it failed: its literals are measured as
    // the statement's are.
    const size_t near = in.find(u"near '");
    const size_t line = near == std::u16string::npos ? near : in.rfind(u"' at line");
    if (line != std::u16string::npos && line > near) {
        const size_t start = near + 6;
        out = in.substr(0, start) + LiteralsAsLengths(std::u16string_view(in).substr(start, line - start));
        i = line;
        out += in[i++];
    }
    // Elsewhere it quotes values ("Duplicate entry '...' for key"): a quote closes the value where
    // the message goes on with a word of its own, or at the end.
    auto isLetter = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0x400 && c <= 0x4FF);
    };
    while (i < in.size()) {
        // An apostrophe inside a word ("doesn't") opens nothing.
        if (in[i] != u'\'' || (i > 0 && i + 1 < in.size() && isLetter(in[i - 1]) && isLetter(in[i + 1]))) {
            out += in[i++];
            continue;
        }
        size_t close = i + 1;
        for (; close < in.size(); ++close) {
            if (in[close] != u'\'' || in[close - 1] == u'\\')
                continue;
            if (close + 1 == in.size() || in[close + 1] == u'\n' || in[close + 1] == u')' ||
                (in[close + 1] == u' ' && close + 2 < in.size() && in[close + 2] >= u'a' &&
                 in[close + 2] <= u'z'))
                break;
        }
        size_t nChars = 0;
        for (size_t k = i + 1; k < std::min(close, in.size()); ++k)
            nChars += in[k] >= 0xDC00 && in[k] <= 0xDFFF ? 0 : 1;
        out += LengthOnly(u'\'', nChars);
        i = std::min(close + 1, in.size());
    }
    return CString(out);
}

void CxMySQL::ReportStatementError(std::string_view sql) {
    m_nLastFailure = m_pMySQL != nullptr ? mysql_errno(m_pMySQL) : 0;
    const bool lost = m_pMySQL == nullptr || KindOfErrno(mysql_errno(m_pMySQL)) == sqleServerGone;
    const bool firstLoss = NoteLostConnection();
    const CString error = ErrorText(false);
    if (m_nHideLiterals > 0)
        _InternalError(kStatementFault, StatementForMessage(sql) + u"\n" + ServerTextForMessage(error), 0);
    else
        _InternalError(kStatementFault, StatementForLog(sql) + u"\n" + ServerTextForLog(error), 0);
    // A lost connection is told once, not with every statement that follows.
    if (lost && !firstLoss)
        return;
    Report(StatementForMessage(sql));
    Report(ServerTextForMessage(error));
}

[[gnu::always_inline]] inline void CxMySQL::TrackStatement(std::u16string_view statement, Marks& marks) {
    // Outside a transaction the statement's tables go on at once.
    const bool direct = m_changed.empty() && IsUpdateEnabled();
    // The usual statement begins as the one before it did, and so names the same table.
    const size_t decided = m_trackedHead.size();
    if (direct && decided != 0 && statement.size() >= decided &&
        std::memcmp(statement.data(), m_trackedHead.data(), decided * sizeof(char16_t)) == 0) {
        marks.bOne = true;
        marks.bHeadName = true;
        marks.one = Part(statement, m_nTrackedName, m_nTrackedNameSize);
        return;
    }
    TrackOtherStatement(statement, marks, direct);
}

CxResult CxMySQL::Query(LPCTSTR pszSQL, LONGLONG* pInsertID) {
    auto* pSet = new MYSQLRES;
    CxResult result(pSet);
    Marks marks;
    {
        CLockSQL lock(this);
        // The connection's statement room; a statement that the error report runs on this
        // connection meanwhile converts into a room of its own. The statement's length is found as
        // it is converted.
        const bool ownRoom = !m_bStatementRoomInUse;
        std::string otherRoom;
        std::string& room = ownRoom ? m_statementRoom : otherRoom;
        m_bStatementRoomInUse = true;
        size_t nUnits = 0;
        const std::string_view sql(room.data(), Utf16zToUtf8(pszSQL != nullptr ? pszSQL : u"", room, nUnits));
        const std::u16string_view statement(pszSQL != nullptr ? pszSQL : u"", nUnits);
        // Tracked while the statement is at hand; what it gives is handed over after it ran.
        TrackStatement(statement, marks);
        bool ok = false;
        if (m_pMySQL != nullptr && mysql_real_query(m_pMySQL, sql.data(), sql.size()) == 0) {
            MYSQL_RES* pRes = mysql_store_result(m_pMySQL);
            // No set where one was due (a broken transfer) is a failure, not an empty answer.
            ok = pRes != nullptr || mysql_field_count(m_pMySQL) == 0;
            if (ok) {
                if (pInsertID != nullptr)
                    *pInsertID = static_cast<LONGLONG>(mysql_insert_id(m_pMySQL));
                // A fresh set holds nothing: a statement without rows leaves it so.
                if (pRes != nullptr)
                    pSet->Attach(pRes);
                pSet->SetAffectedRows(static_cast<LONG>(mysql_affected_rows(m_pMySQL)));
            }
        }
        if (!ok) {
            ReportStatementError(sql);
            if (pInsertID != nullptr)
                *pInsertID = -1;
            result.SetError();
        }
        if (ownRoom) {
            m_bStatementRoomInUse = false;
            if (room.size() > kStatementRoom)
                std::string().swap(m_statementRoom);
        }
        // The table this connection marked last, still waiting for the watch's write.
        if (marks.bOne &&
            (marks.bHeadName ? m_bHeadNameIsLastMark : marks.one == std::u16string_view(m_lastMark)) &&
            Watch().MarkAgain(m_pLastMarkWatch, m_nLastMarkGeneration))
            marks.bOne = false;
    }
    // Marked outside the statement lock, so no lock order ties the connections to the watch; most
    // statements leave nothing to mark (a read, or the same table again).
    if (marks.bOne || !marks.names.empty())
        MarkTables(std::move(marks));
    return result;
}

CxResult CxMySQL::QueryStreamed(LPCTSTR pszSQL) {
    auto* pSet = new MYSQLRES;
    CxResult result(pSet);
    std::string sql;
    Utf16ToUtf8(pszSQL != nullptr ? std::u16string_view(pszSQL) : std::u16string_view(), sql);
    CLockSQL lock(this);
    bool ok = false;
    if (m_pMySQL != nullptr && mysql_real_query(m_pMySQL, sql.data(), sql.size()) == 0) {
        MYSQL_RES* pRes = mysql_use_result(m_pMySQL);
        ok = pRes != nullptr || mysql_field_count(m_pMySQL) == 0;
        if (ok)
            pSet->Attach(pRes, true);
    }
    if (!ok) {
        ReportStatementError(sql);
        result.SetError();
    }
    return result;
}

CxResult CxMySQL::QueryA(LPCSTR pszSQL) {
    return QueryBytes(pszSQL != nullptr ? pszSQL : "");
}

bool CxMySQL::EscapesAsBytes() {
    // In UTF-8 no byte inside a character is ASCII, and the library escapes exactly what
    // AppendSQLBytes does (the tests compare the two on every byte); other character sets go to it.
    const char* pszCharset = m_pMySQL != nullptr ? mysql_character_set_name(m_pMySQL) : nullptr;
    return m_pMySQL == nullptr || (pszCharset != nullptr && std::strncmp(pszCharset, "utf8", 4) == 0);
}

void CxMySQL::EscapeInPlace(std::string& text, size_t start) {
    if (EscapesAsBytes()) {
        EscapeSQLBytesInPlace(text, start);
        return;
    }
    const std::string value = text.substr(start);
    text.resize(start);
    AppendEscaped(text, value.data(), value.size());
}

void CxMySQL::AppendEscaped(std::string& out, const char* pData, size_t nLength) {
    if (EscapesAsBytes()) {
        AppendSQLBytes(out, pData, nLength);
        return;
    }
    CLockSQL lock(this);
    out += '\'';
    // In pieces, so a long value never claims twice its size at once; a piece ends before a lead
    // byte, where no escape can fall inside a character.
    constexpr size_t kPiece = 0x10000;
    const auto* p = reinterpret_cast<const unsigned char*>(pData);
    for (size_t i = 0; i < nLength;) {
        size_t n = std::min(kPiece, nLength - i);
        while (i + n < nLength && n > 1 && (p[i + n] & 0xC0) == 0x80)
            --n;
        const size_t nStart = out.size();
        out.resize(nStart + 2 * n + 1);
        out.resize(nStart + mysql_real_escape_string(m_pMySQL, out.data() + nStart, pData + i, n));
        i += n;
    }
    out += '\'';
}

// ---- rows as a local file

namespace {

// The only name the handler answers to, and only while LoadRows runs.
constexpr const char kLocalRowsName[] = "pelmar-rows";

} // namespace

void CxMySQL::RefuseLocalFiles(MYSQL* pMySQL, LocalRows* pRows) {
    if (pMySQL == nullptr)
        return;
    // The client library reads any file a server names in its answer to LOAD DATA LOCAL; this
    // handler reads none.
    mysql_set_local_infile_handler(
        pMySQL,
        [](void** ppState, const char* pszName, void* pUser) {
            auto* pState = static_cast<LocalRows*>(pUser);
            *ppState = pState;
            return pState->pRows != nullptr && pszName != nullptr && std::strcmp(pszName, kLocalRowsName) == 0
                       ? 0
                       : 1;
        },
        [](void* pUser, char* pBuffer, unsigned int nSize) {
            auto* pState = static_cast<LocalRows*>(pUser);
            if (pState == nullptr || pState->pRows == nullptr)
                return -1;
            const size_t n = std::min<size_t>(nSize, pState->pRows->size() - pState->nSent);
            std::memcpy(pBuffer, pState->pRows->data() + pState->nSent, n);
            pState->nSent += n;
            return int(n);
        },
        [](void*) {},
        [](void*, char* pszMessage, unsigned int nSize) {
            if (nSize > 0) {
                std::strncpy(pszMessage, "the client sends no local file", nSize - 1);
                pszMessage[nSize - 1] = 0;
            }
            return int(CR_UNKNOWN_ERROR);
        },
        pRows);
}

bool CxMySQL::CanLoadRows() {
    if (m_nServerLoadsRows < 0) {
        CxResult result = QueryA("SELECT @@local_infile");
        m_nServerLoadsRows =
            result.isValid() && result.FetchRow(-1) && result.SFieldValue(LONG(0)) == u"1" ? 1 : 0;
    }
    return m_nServerLoadsRows == 1;
}

int CxMySQL::LoadRows(LPCTSTR pszTable, const std::string& rows, ULONGLONG nRows) {
    CLockSQL lock(this);
    if (m_pMySQL == nullptr)
        return 0;
    // The text is of the connection's character set, as the literals of an INSERT are.
    const std::string charset = mysql_character_set_name(m_pMySQL);
    if (charset.empty() || !std::all_of(charset.begin(), charset.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        }))
        return 0;
    const std::string sql = std::string("LOAD DATA LOCAL INFILE '") + kLocalRowsName + "' INTO TABLE " +
                            ToUtf8(QuoteSQLName(pszTable)) + " CHARACTER SET " + charset +
                            " FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' LINES TERMINATED BY '\\n'";
    m_localRows.pRows = &rows;
    m_localRows.nSent = 0;
    const bool ok = QueryBytes(sql).isValid();
    m_localRows.pRows = nullptr;
    if (!ok)
        return 0;
    // With a local file the server skips what it cannot store (a duplicate key) instead of failing.
    return ULONGLONG(mysql_affected_rows(m_pMySQL)) == nRows ? 1 : 0;
}

CxResult CxMySQL::QueryBytes(const std::string& sql) {
    auto* pSet = new MYSQLRES;
    CxResult result(pSet);
    // The restore and the import write through here: their tables reach the change watch as the
    // statements of Query do.
    const std::u16string tracked = TrackedText(sql);
    Marks marks;
    {
        CLockSQL lock(this);
        TrackStatement(tracked, marks);
        bool ok = false;
        if (m_pMySQL != nullptr && mysql_real_query(m_pMySQL, sql.data(), sql.size()) == 0) {
            MYSQL_RES* pRes = mysql_store_result(m_pMySQL);
            ok = pRes != nullptr || mysql_field_count(m_pMySQL) == 0;
            if (ok)
                pSet->Attach(pRes);
        }
        if (!ok) {
            const bool lost = m_pMySQL == nullptr || KindOfErrno(mysql_errno(m_pMySQL)) == sqleServerGone;
            if (!lost || NoteLostConnection())
                Report(GetSqlErrorString());
            result.SetError();
        }
    }
    if (marks.bOne || !marks.names.empty())
        MarkTables(std::move(marks));
    return result;
}

bool CxMySQL::HeadNameIsLastMark() const {
    return m_nTrackedName + m_nTrackedNameSize <= m_trackedHead.size() &&
           Part(m_trackedHead, m_nTrackedName, m_nTrackedNameSize) == std::u16string_view(m_lastMark);
}

void CxMySQL::TrackOtherStatement(std::u16string_view statement, Marks& marks, bool direct) {
    size_t first = 0;
    while (first < statement.size() && IsSpace(statement[first]))
        ++first;
    const std::u16string_view head = Part(statement, first, statement.size() - first);
    const bool commit = StartsWithKeyword(head, u"COMMIT"sv);
    // ROLLBACK TO SAVEPOINT undoes part of the open transaction and ends nothing.
    const bool rollback = StartsWithKeyword(head, u"ROLLBACK"sv) && !IsRollbackToSavepoint(head);
    const bool begin = StartsWithKeyword(head, u"START TRANSACTION"sv) || StartsWithKeyword(head, u"BEGIN"sv);
    if (!commit && !rollback && !begin && direct) {
        const size_t head = ForEachChangedTable(statement, [&](std::u16string_view name) {
            if (!marks.bOne && marks.names.empty()) {
                marks.bOne = true;
                marks.one = name;
                return;
            }
            if (marks.bOne)
                marks.names.push_back(AsciiUpper(marks.one));
            marks.bOne = false;
            marks.names.push_back(AsciiUpper(name));
        });
        if (head != 0 && marks.bOne) {
            m_trackedHead.assign(statement.substr(0, head));
            m_nTrackedName = static_cast<size_t>(marks.one.data() - statement.data());
            m_nTrackedNameSize = marks.one.size();
            m_bHeadNameIsLastMark = HeadNameIsLastMark();
        }
        return;
    }
    ForEachChangedTable(statement, [&](std::u16string_view name) { m_changed.insert(AsciiUpper(name)); });
    if (commit) {
        m_nTransactions = 0;
        EnableUpdates();
    }
    if (rollback) {
        m_nTransactions = 0;
        m_changed.clear();
        EnableUpdates();
    }
    if (IsUpdateEnabled() && !m_changed.empty()) {
        marks.names.assign(m_changed.begin(), m_changed.end());
        m_changed.clear();
    }
    if (begin) {
        m_nTransactions = std::max(m_nTransactions, 1);
        DisableUpdates();
    }
}

void CxMySQL::MarkTables(Marks&& marks) {
    if (marks.bOne) {
        // Upper-cased on the stack: the name is nearly always pending already, so nothing is allocated.
        CxMySQLWatch& watch = Watch();
        char16_t buffer[64];
        unsigned long long generation = 0;
        if (marks.one.size() <= std::size(buffer)) {
            std::transform(marks.one.begin(), marks.one.end(), buffer, AsciiUpperChar);
            generation = watch.MarkTable(std::u16string_view(buffer, marks.one.size()));
        } else {
            generation = watch.MarkTable(AsciiUpper(marks.one));
        }
        if (generation != 0) {
            CLockSQL lock(this);
            m_lastMark.assign(marks.one);
            m_bHeadNameIsLastMark = HeadNameIsLastMark();
            m_pLastMarkWatch = &watch;
            m_nLastMarkGeneration = generation;
        }
    }
    if (!marks.names.empty())
        Watch().MarkTables(marks.names);
}

std::vector<std::u16string> CxMySQL::PendingTables() {
    CLockSQL lock(this);
    return std::vector<std::u16string>(m_changed.begin(), m_changed.end());
}

int CxMySQL::Shutdown() {
    CLockSQL lock(this);
    if (m_pMySQL != nullptr && mysql_shutdown(m_pMySQL, SHUTDOWN_DEFAULT) == 0)
        return 1;
    Report(GetSqlErrorString());
    return 0;
}

CString CxMySQL::Quote(const CString& value) {
    const std::string text = Utf16ToUtf8(value.Str());
    std::string quoted;
    AppendEscaped(quoted, text.data(), text.size());
    return CString::FromUtf8(quoted);
}

int CxMySQL::GetNamedLock(LPCTSTR pszName, int nTimeout) {
    const std::u16string name(pszName != nullptr ? pszName : u"");
    CLockSQL lock(this);
    auto it = m_locks.find(name);
    if (it != m_locks.end() && it->second > 0) {
        ++it->second;
        return 1;
    }
    CString sql;
    sql.Format(u"SELECT GET_LOCK(%s,%d)", Quote(name.c_str()).GetString(), nTimeout);
    CxResult result = Query(sql);
    const bool got = result.isValid() && result.FetchRow(-1) && result.FieldsCount() > 0 &&
                     result.RSFieldValue(LONG(0)) != nullptr && _wtol(result.RSFieldValue(LONG(0))) != 0;
    if (!got)
        return 0;
    m_locks[name] = 1;
    return 1;
}

void CxMySQL::ReleaseNamedLock(LPCTSTR pszName) {
    const std::u16string name(pszName != nullptr ? pszName : u"");
    CLockSQL lock(this);
    auto it = m_locks.find(name);
    if (it == m_locks.end() || it->second <= 0)
        return;
    if (--it->second > 0)
        return;
    m_locks.erase(it);
    Query(CString(u"SELECT RELEASE_LOCK(") + Quote(name.c_str()) + u")");
}

int CxMySQL::NamedLockCount(LPCTSTR pszName) const {
    const auto it = m_locks.find(std::u16string(pszName != nullptr ? pszName : u""));
    return it != m_locks.end() ? it->second : 0;
}

int CxMySQL::LockDatabase(int nTimeout) {
    return GetNamedLock(u"dblock", nTimeout);
}

void CxMySQL::UnlockDatabase() {
    ReleaseNamedLock(u"dblock");
}

int CxMySQL::LockTable(LPCTSTR, int nTimeout) {
    return LockDatabase(nTimeout);
}

void CxMySQL::UnlockTable(LPCTSTR) {
    UnlockDatabase();
}

// MariaDB commits an open transaction at a second START TRANSACTION, so an inner one is a savepoint
// and only the outermost level sends COMMIT or ROLLBACK.
int CxMySQL::StartTransaction() {
    CLockSQL lock(this);
    const int nLevel = m_nTransactions;
    if (!Query(nLevel == 0 ? CString(u"START TRANSACTION") : u"SAVEPOINT " + SavepointName(nLevel)).isValid())
        return 0;
    if (nLevel == 0)
        m_bReadCommitted = false;
    m_nTransactions = nLevel + 1;
    return 1;
}

int CxMySQL::StartReadCommittedTransaction() {
    CLockSQL lock(this);
    if (m_nTransactions > 0)
        return StartTransaction();
    // The level holds for the next transaction only.
    if (!Query(u"SET TRANSACTION ISOLATION LEVEL READ COMMITTED").isValid() || !StartTransaction())
        return 0;
    m_bReadCommitted = true;
    return 1;
}

// A level that cannot be committed is rolled back.
int CxMySQL::Commit() {
    CLockSQL lock(this);
    if (m_nTransactions <= 1) {
        if (Query(u"COMMIT").isValid())
            return 1;
        Query(u"ROLLBACK");
        return 0;
    }
    const int nLevel = --m_nTransactions;
    if (Query(u"RELEASE SAVEPOINT " + SavepointName(nLevel)).isValid())
        return 1;
    Query(u"ROLLBACK TO SAVEPOINT " + SavepointName(nLevel));
    return 0;
}

int CxMySQL::Rollback() {
    CLockSQL lock(this);
    if (m_nTransactions <= 1)
        return Query(u"ROLLBACK").isValid();
    const int nLevel = --m_nTransactions;
    return Query(u"ROLLBACK TO SAVEPOINT " + SavepointName(nLevel)).isValid();
}

int CxMySQL::StartWatch() {
    Watch().Start(this);
    return 1;
}

void CxMySQL::WatchTable(LPCTSTR pszTable) {
    Watch().AddTable(pszTable);
}

int CxMySQL::SetWatchEnabled(int bEnable) {
    return Watch().SetEnabled(bEnable);
}

int CxMySQL::GetTables(CStringArray& tables) {
    tables.RemoveAll();
    CxResult result = Query(u"SHOW TABLES");
    while (result.FetchRow(-1))
        tables.Add(result.SFieldValue(LONG(0)));
    return tables.GetSize() > 0 ? 1 : 0;
}

int CxMySQL::RenameTable(LPCTSTR pszOld, LPCTSTR pszNew) {
    return Query(CString(u"RENAME TABLE ") + QuoteSQLName(pszOld) + u" TO " + QuoteSQLName(pszNew)).isValid();
}

// ---- About box

CString CAboutModule_dbwire::GetAboutString() {
    return CString(Translate(u"Подключение с базе MySQL", u"CAboutModule_dbwire::GetAboutString")) +
           u" 1.0.0.2611 Release";
}

CString CAboutModule_dbwire::GetModuleName() {
    return u"dbwire";
}
