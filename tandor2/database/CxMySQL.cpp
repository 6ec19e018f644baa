#include "tandor2/database/CxMySQL.h"

#include "tandor2/database/CxMySQLWatch.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/InternalErrorLog.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/TextUtils.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/string/CodePage.h"
#include "platform/win/msg/Messages.h"

#include <mysql.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

IMPLEMENT_DYNAMIC(CxMySQL, CxSQL)
IMPLEMENT_DYNAMIC(CAboutModule_dbwire, CModulesInfo)

namespace {

CAboutModule_dbwire s_aboutModule;

// The fault number under which failed statements go to the internal error log.
constexpr DWORD kStatementFault = 20931;
constexpr unsigned kConnectTimeoutSeconds = 15;
constexpr int kStatementCut = 250;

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

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v';
}
bool IsAsciiAlnum(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

std::u16string AsciiUpper(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return out;
}

// The first words of a text (a long multi-row statement is not split whole).
std::vector<std::u16string_view> Words(std::u16string_view text, size_t nMax = 16) {
    std::vector<std::u16string_view> words;
    size_t i = 0;
    while (i < text.size() && words.size() < nMax) {
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsSpace(text[i]))
            ++i;
        if (i > start)
            words.push_back(text.substr(start, i - start));
    }
    return words;
}

// The name at the start of a word: leading signs dropped, then letters, digits and "_".
std::u16string NameOfWord(std::u16string_view word) {
    size_t i = 0;
    while (i < word.size() && !IsAsciiAlnum(word[i]))
        ++i;
    size_t end = i;
    while (end < word.size() && (IsAsciiAlnum(word[end]) || word[end] == u'_'))
        ++end;
    return std::u16string(word.substr(i, end - i));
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

char16_t AsciiUpperChar(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// The upper-case verb in any case, followed by white space.
bool ContainsVerb(std::u16string_view text, std::u16string_view verb) {
    if (text.size() <= verb.size())
        return false;
    for (size_t at = 0; at + verb.size() < text.size(); ++at) {
        if (AsciiUpperChar(text[at]) != verb[0])
            continue;
        size_t i = 1;
        while (i < verb.size() && AsciiUpperChar(text[at + i]) == verb[i])
            ++i;
        if (i == verb.size() && IsSpace(text[at + i]))
            return true;
    }
    return false;
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The names of a comma-separated list of tables ("A, B", "A,B"); for RENAME both sides of each TO.
void ListNames(std::u16string_view rest, bool bRename, std::vector<std::u16string>& out) {
    size_t start = 0;
    while (start <= rest.size()) {
        size_t comma = rest.find(u',', start);
        if (comma == std::u16string_view::npos)
            comma = rest.size();
        const auto words = Words(rest.substr(start, comma - start));
        if (!words.empty()) {
            out.push_back(NameOfWord(words[0]));
            if (bRename && words.size() >= 3 && words[1] == u"TO")
                out.push_back(NameOfWord(words[2]));
        }
        if (!bRename && words.size() > 1)
            break; // the list has ended ("CASCADE" and the like follow)
        start = comma + 1;
    }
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

CString StatementForMessage(const std::string& sql) {
    CString text = CString::FromUtf8(sql);
    int cut = text.GetLength();
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] == u'\'' || text[i] == u'"') {
            cut = i;
            break;
        }
    }
    cut = std::min(cut, kStatementCut);
    return SafeXML(text.Left(cut));
}

bool RunRaw(MYSQL* mysql, const std::string& sql) {
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0)
        return false;
    if (MYSQL_RES* res = mysql_store_result(mysql))
        mysql_free_result(res);
    return mysql_field_count(mysql) == 0 || mysql_errno(mysql) == 0;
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
    // The words that name a table come first; a schema verb's list of tables is read whole.
    constexpr size_t kHead = 512;
    std::u16string upper = AsciiUpper(statement.substr(0, kHead));
    auto words = Words(upper);
    if (words.empty())
        return names;
    const std::u16string_view first = words[0];
    if (statement.size() > kHead && (first == u"DROP" || first == u"RENAME")) {
        upper = AsciiUpper(statement);
        words = Words(upper);
    }

    // Emptying and schema changes: the verb comes first.
    const std::u16string_view verb = words[0];
    if (verb == u"TRUNCATE" || verb == u"ALTER" || verb == u"DROP" || verb == u"RENAME") {
        size_t w = 1;
        static const std::u16string_view kSkip[] = {u"TABLE",  u"TEMPORARY", u"ONLINE",
                                                    u"IGNORE", u"IF",        u"EXISTS"};
        bool table = verb == u"TRUNCATE";
        while (w < words.size() &&
               std::find(std::begin(kSkip), std::end(kSkip), words[w]) != std::end(kSkip)) {
            table = table || words[w] == u"TABLE";
            ++w;
        }
        if (!table || w >= words.size())
            return names;
        const size_t offset = static_cast<size_t>(words[w].data() - upper.data());
        std::u16string_view rest = std::u16string_view(upper).substr(offset);
        if (verb == u"ALTER" || verb == u"TRUNCATE") {
            names.push_back(NameOfWord(words[w]));
        } else {
            ListNames(rest, verb == u"RENAME", names);
        }
        return names;
    }

    // Each verb followed by white space of any kind, anywhere in the statement.
    bool changes = false;
    for (std::u16string_view key : {u"UPDATE", u"DELETE", u"INSERT", u"REPLACE"})
        changes = changes || ContainsVerb(statement, key);
    if (!changes)
        return names;
    static const std::u16string_view kModifiers[] = {u"LOW_PRIORITY", u"QUICK",   u"FROM",
                                                     u"IGNORE",       u"DELAYED", u"INTO"};
    size_t w = 1;
    while (w < words.size() &&
           std::find(std::begin(kModifiers), std::end(kModifiers), words[w]) != std::end(kModifiers))
        ++w;
    if (w < words.size())
        names.push_back(NameOfWord(words[w]));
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

MYSQLRES::~MYSQLRES() {
    Attach(nullptr);
}

void MYSQLRES::Attach(MYSQL_RES* pRes) {
    if (m_pRes != nullptr)
        mysql_free_result(m_pRes);
    m_names.clear();
    FreeValues();
    m_row = nullptr;
    m_pRes = pRes;
    m_pLengths = nullptr;
    m_nFields = pRes != nullptr ? static_cast<LONG>(mysql_num_fields(pRes)) : -1;
}

const unsigned long* MYSQLRES::Lengths() {
    if (m_pLengths == nullptr)
        m_pLengths = mysql_fetch_lengths(m_pRes);
    return m_pLengths;
}

void MYSQLRES::FreeValues() {
    // The texts are dropped; the arrays keep their room for the next row.
    if (m_bValues) {
        for (CString& value : m_values)
            value.Empty();
    }
    m_bValues = false;
}

LONG MYSQLRES::RowsCount() {
    return m_pRes != nullptr ? static_cast<LONG>(mysql_num_rows(m_pRes)) : -1;
}

LONG MYSQLRES::FieldsCount() {
    return m_nFields;
}

int MYSQLRES::FetchRow(LONG nRow) {
    if (m_pRes == nullptr || nRow < -1 || nRow >= RowsCount())
        return 0;
    if (nRow != -1)
        mysql_data_seek(m_pRes, static_cast<unsigned long long>(nRow));
    FreeValues();
    m_pLengths = nullptr;
    m_row = mysql_fetch_row(m_pRes);
    return m_row != nullptr ? 1 : 0;
}

LPCTSTR MYSQLRES::FieldName(LONG nIndex) {
    if (m_pRes == nullptr || nIndex < 0 || nIndex >= FieldsCount())
        return nullptr;
    if (m_names.empty()) {
        const unsigned n = mysql_num_fields(m_pRes);
        MYSQL_FIELD* fields = mysql_fetch_fields(m_pRes);
        m_names.reserve(n);
        for (unsigned i = 0; i < n; ++i)
            m_names.push_back(CString::FromUtf8(std::string_view(fields[i].name, fields[i].name_length)));
    }
    return m_names[static_cast<size_t>(nIndex)].GetString();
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
            SafeMessageBox(name, u"Not found!", MB_ICONERROR);
        else if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(name + u": Not found!");
    }
    return -1;
}

bool MYSQLRES::HasValue(LONG nIndex) const {
    return m_row != nullptr && nIndex >= 0 && nIndex < m_nFields;
}

LPCTSTR MYSQLRES::FieldValue(LONG nIndex) {
    if (!HasValue(nIndex))
        return nullptr;
    if (!m_bValues) {
        const unsigned n = static_cast<unsigned>(m_nFields);
        const unsigned long* lengths = Lengths();
        m_values.resize(n);
        m_null.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            m_null[i] = m_row[i] == nullptr ? 1 : 0;
            if (m_row[i] != nullptr)
                m_values[i] = CString::FromUtf8(std::string_view(m_row[i], lengths[i]));
        }
        m_bValues = true;
    }
    return m_null[static_cast<size_t>(nIndex)] ? nullptr : m_values[static_cast<size_t>(nIndex)].GetString();
}

LPCTSTR MYSQLRES::RFieldValue(LONG nIndex) {
    if (!HasValue(nIndex) || m_row[nIndex] == nullptr)
        return nullptr;
    return FieldValue(nIndex);
}

LONG MYSQLRES::FieldValue_Long(LONG nIndex) {
    if (!HasValue(nIndex) || m_row[nIndex] == nullptr)
        return 0;
    return static_cast<LONG>(std::atol(m_row[nIndex]));
}

LPCSTR MYSQLRES::FieldValue_String(LONG nIndex) {
    if (!HasValue(nIndex) || m_row[nIndex] == nullptr)
        return "";
    return m_row[nIndex];
}

ULONG MYSQLRES::FieldDataLen(LONG nIndex) {
    if (!HasValue(nIndex))
        return 0;
    return static_cast<ULONG>(Lengths()[nIndex]);
}

void* MYSQLRES::VoidFieldValue(LONG nIndex) {
    return HasValue(nIndex) ? m_row[nIndex] : nullptr;
}

// ---- connection

CxMySQL::CxMySQL() {
    InitLibrary();
    m_pMySQL = mysql_init(nullptr);
}

CxMySQL::~CxMySQL() {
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

CString CxMySQL::GetSqlErrorString() {
    if (m_pMySQL == nullptr)
        return ErrorKindTitle(sqleServerGone);
    const int kind = GetSqlError();
    const CString server = CString::FromUtf8(mysql_error(m_pMySQL));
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

void CxMySQL::ReportStatementError(const std::string& sql) {
    const bool lost = m_pMySQL == nullptr || KindOfErrno(mysql_errno(m_pMySQL)) == sqleServerGone;
    const bool firstLoss = NoteLostConnection();
    const CString error = GetSqlErrorString();
    if (m_nHideLiterals > 0)
        _InternalError(kStatementFault, StatementForMessage(sql) + u"\n" + ServerTextForMessage(error), 0);
    else
        _InternalError(kStatementFault, CString::FromUtf8(sql) + u"\n" + error, 0);
    // A lost connection is told once, not with every statement that follows.
    if (lost && !firstLoss)
        return;
    Report(StatementForMessage(sql));
    Report(ServerTextForMessage(error));
}

CxResult CxMySQL::Query(LPCTSTR pszSQL, LONGLONG* pInsertID) {
    auto* pSet = new MYSQLRES;
    CxResult result(pSet);
    const std::string sql = ToUtf8(pszSQL);
    std::vector<std::u16string> marks;
    {
        CLockSQL lock(this);
        bool ok = false;
        if (m_pMySQL != nullptr && mysql_real_query(m_pMySQL, sql.data(), sql.size()) == 0) {
            MYSQL_RES* pRes = mysql_store_result(m_pMySQL);
            // No set where one was due (a broken transfer) is a failure, not an empty answer.
            ok = pRes != nullptr || mysql_field_count(m_pMySQL) == 0;
            if (ok) {
                if (pInsertID != nullptr)
                    *pInsertID = static_cast<LONGLONG>(mysql_insert_id(m_pMySQL));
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
        marks = TrackStatement(pszSQL);
    }
    // Marked outside the statement lock, so no lock order ties the connections to the watch.
    MarkTables(std::move(marks));
    return result;
}

CxResult CxMySQL::QueryA(LPCSTR pszSQL) {
    auto* pSet = new MYSQLRES;
    CxResult result(pSet);
    const std::string sql = pszSQL != nullptr ? pszSQL : "";
    CLockSQL lock(this);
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
    return result;
}

std::vector<std::u16string> CxMySQL::TrackStatement(LPCTSTR pszSQL) {
    const std::u16string_view statement =
        pszSQL != nullptr ? std::u16string_view(pszSQL) : std::u16string_view();
    std::vector<std::u16string> names = ChangedTablesOf(statement);
    size_t first = 0;
    while (first < statement.size() && IsSpace(statement[first]))
        ++first;
    const std::u16string head = AsciiUpper(statement.substr(first, 17));
    // ROLLBACK TO SAVEPOINT undoes part of the open transaction and ends nothing.
    const bool rollback = StartsWith(head, u"ROLLBACK") && !IsRollbackToSavepoint(statement.substr(first));
    const bool transaction = StartsWith(head, u"COMMIT") || rollback ||
                             StartsWith(head, u"START TRANSACTION") || StartsWith(head, u"BEGIN");
    // Outside a transaction the statement's tables go on at once.
    if (!transaction && m_changed.empty() && IsUpdateEnabled())
        return names;
    for (std::u16string& name : names)
        m_changed.insert(std::move(name));
    if (StartsWith(head, u"COMMIT")) {
        m_nTransactions = 0;
        EnableUpdates();
    }
    if (rollback) {
        m_nTransactions = 0;
        m_changed.clear();
        EnableUpdates();
    }
    std::vector<std::u16string> tables;
    if (IsUpdateEnabled() && !m_changed.empty()) {
        tables.assign(m_changed.begin(), m_changed.end());
        m_changed.clear();
    }
    if (StartsWith(head, u"START TRANSACTION") || StartsWith(head, u"BEGIN")) {
        m_nTransactions = std::max(m_nTransactions, 1);
        DisableUpdates();
    }
    return tables;
}

void CxMySQL::MarkTables(std::vector<std::u16string>&& tables) {
    if (!tables.empty())
        Watch().MarkTables(tables);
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
    CLockSQL lock(this);
    if (m_pMySQL == nullptr)
        return SafeSQL(value);
    const std::string text = Utf16ToUtf8(value.Str());
    std::string escaped(text.size() * 2 + 1, '\0');
    escaped.resize(mysql_real_escape_string(m_pMySQL, escaped.data(), text.data(), text.size()));
    return CString(u"'") + CString::FromUtf8(escaped) + u"'";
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
    m_nTransactions = nLevel + 1;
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
