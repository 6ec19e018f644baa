#include "pelmarlib/dbmodel/CxSQL.h"

#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/string/CodePage.h"

#include <array>
#include <string_view>

IMPLEMENT_DYNAMIC(CxSQL, CObject)

void* CxSQL::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idCxSQL)
        return this;
    return CBaseClass::GetBaseClass(nID, pszName);
}

void CxSQL::DisableUpdates() {
    ++m_nUpdateDisabled;
}

int CxSQL::EnableUpdates() {
    if (m_nUpdateDisabled == 0)
        return 1;
    return --m_nUpdateDisabled == 0 ? 1 : 0;
}

int CxSQL::IsUpdateEnabled() {
    return m_nUpdateDisabled == 0 ? 1 : 0;
}

CString CxSQL::AnsiFormat(LPCSTR pszFormat) {
    const std::u16string wide = DecodeCodePage(CP_ACP, pszFormat ? pszFormat : "");
    return CString(wide.c_str());
}

namespace {

bool IsSpace(TCHAR c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Outside quotes: a character that neither ends, quotes, escapes nor comments, nor is white space.
bool IsPlainSQLChar(char16_t c) {
    static constexpr auto kSpecial = [] {
        std::array<bool, 128> special{};
        for (const char ch : std::string_view(";#-/\\'\"` \t\r\n"))
            special[static_cast<unsigned char>(ch)] = true;
        return special;
    }();
    return c >= kSpecial.size() || !kSpecial[c];
}

// Where a line comment starts: "#", or "--" at the start of a statement or before white space or
// the end (elsewhere "--" is two minus signs).
bool LineCommentAt(std::u16string_view script, size_t i, bool bAtStart) {
    const size_t n = script.size();
    if (script[i] == u'#')
        return true;
    if (script[i] != u'-' || i + 1 >= n || script[i + 1] != u'-')
        return false;
    return bAtStart || i + 2 >= n || IsSpace(script[i + 2]);
}

// The statement without the comment lines it begins with.
CString WithoutLeadingLineComments(CString statement) {
    while (
        !statement.IsEmpty() &&
        LineCommentAt(std::u16string_view(statement.GetString(), size_t(statement.GetLength())), 0, true)) {
        const int eol = statement.Find(u'\n');
        statement = eol < 0 ? CString() : statement.Mid(eol + 1);
        statement.TrimLeft();
    }
    return statement;
}

} // namespace

void SplitSQLScript(LPCTSTR pszScript, CStringArray& statements) {
    statements.RemoveAll();
    const std::u16string_view script(pszScript ? pszScript : u"");
    const size_t n = script.size();
    size_t i = 0;
    while (i < n) {
        // A statement is the text up to its semicolon: found by skipping, taken whole.
        const size_t start = i;
        size_t end = n;
        TCHAR quote = 0;
        bool bStarted = false; // past the white space and comments the statement begins with
        for (; i < n; ++i) {
            const TCHAR c = script[i];
            // Most characters need none of the tests below.
            if (quote == 0 ? IsPlainSQLChar(c) : c != quote && (c != u'\\' || quote == u'`')) {
                bStarted = true; // inside quotes it is already
                continue;
            }
            if (quote == 0 && c == u';') {
                end = i++;
                break;
            }
            if (quote == 0 && LineCommentAt(script, i, !bStarted)) {
                // Quotes and semicolons in a comment are words of the comment.
                const size_t eol = script.find(u'\n', i);
                i = (eol == std::u16string_view::npos ? n : eol) - 1;
                continue;
            }
            if (quote == 0 && c == u'/' && i + 1 < n && script[i + 1] == u'*') {
                const size_t close = script.find(u"*/", i + 2);
                i = (close == std::u16string_view::npos ? n : close + 2) - 1;
                continue;
            }
            bStarted = bStarted || !IsSpace(c);
            // In a backquoted name a backslash is a character of the name.
            if (quote != u'`' && c == u'\\' && i + 1 < n) {
                ++i;
                continue;
            }
            if (quote == 0 && (c == u'\'' || c == u'"' || c == u'`'))
                quote = c;
            else if (c == quote)
                quote = 0;
        }
        CString statement(script.substr(start, end - start));
        statement = WithoutLeadingLineComments(statement.Trim());
        if (statement.IsEmpty() || statement.Left(3) == u"/*!")
            continue;
        statements.Add(statement);
    }
}

CxResult CxSQL::QueryBytes(const std::string& sql) {
    // A connection that knows no lengths takes text only: a zero byte would cut the statement.
    if (sql.find('\0') != std::string::npos) {
        CxResult failed;
        failed.SetError();
        return failed;
    }
    return QueryA(sql.c_str());
}

void CxSQL::AppendEscaped(std::string& out, const char* pData, size_t nLength) {
    AppendSQLBytes(out, pData, nLength);
}

void CxSQL::EscapeInPlace(std::string& text, size_t start) {
    EscapeSQLBytesInPlace(text, start);
}

int CxSQL::MultiQuery(LPCTSTR pszScript) {
    CLockSQL lock(this);
    CStringArray statements;
    SplitSQLScript(pszScript, statements);
    for (int i = 0; i < statements.GetSize(); ++i) {
        if (!Query(statements[i]).isValid())
            return 0;
    }
    return 1;
}

void CxSQL::SetAppConnection(CxSQL* pSQL) {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return;
    if (pSQL == nullptr)
        pApp->UnregisterAppPointer(u"CxSQL");
    else
        pApp->RegisterAppPointer(u"CxSQL", static_cast<CBaseClass*>(pSQL), FALSE);
}

CxSQL* CxSQL::GetAppConnection() {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return nullptr;
    // The registry holds the connection's CBaseClass part; the connection is reached by its class id.
    auto* pBase = static_cast<CBaseClass*>(pApp->GetAppPointer(u"CxSQL"));
    return pBase != nullptr ? static_cast<CxSQL*>(pBase->GetBaseClass(idCxSQL)) : nullptr;
}

CLocalSQL::CLocalSQL() {
    if (CxSQL* app = CxSQL::GetAppConnection())
        m_pSQL = app->CloneConnection(nullptr);
}

CLocalSQL::~CLocalSQL() {
    delete m_pSQL;
}

int isTableExists(CxSQL* pSQL, LPCTSTR pszTable) {
    // SHOW TABLES takes no ESCAPE clause: the backslash escapes "%" and "_" so the name matches
    // only itself ("a_b" must not find "axb").
    CString pattern = SafeSQL(pszTable, 1 | 2);
    pattern.Replace(u"_", u"\\_");
    CxResult result = pSQL->Query(CString(u"SHOW TABLES LIKE '") + pattern + u"'");
    return result.isValid() && result.FetchRow(-1) ? 1 : 0;
}
