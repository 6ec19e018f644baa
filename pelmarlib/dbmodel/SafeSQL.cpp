#include "pelmarlib/dbmodel/SafeSQL.h"

#include "pelmarlib/core/CxOleDateTime.h"

CString SafeSQL(LPCTSTR pszText, UINT nOptions) {
    CString result;
    const bool quotes = (nOptions & SAFESQL_NO_QUOTES) == 0;
    if (quotes)
        result += u'\'';
    for (LPCTSTR p = pszText ? pszText : u""; *p; ++p) {
        const TCHAR c = *p;
        if (c == u'\\' || c == u'"' || c == u'\'' || (c == u'%' && (nOptions & SAFESQL_ESCAPE_PERCENT)))
            result += u'\\';
        result += c;
    }
    if (quotes)
        result += u'\'';
    return result;
}

CString SafeSQL(const CxOleDateTime& date, UINT nOptions) {
    return SafeSQL(date.Format(u"%Y-%m-%d").GetString(), nOptions);
}

namespace {

// The letter after the backslash of a byte the literal escapes; 0 for one that stands as it is.
char SQLEscapeOf(char c) {
    switch (c) {
    case '\0':
        return '0';
    case '\n':
        return 'n';
    case '\r':
        return 'r';
    case '\x1A':
        return 'Z';
    case '\\':
    case '\'':
    case '"':
        return c;
    default:
        return 0;
    }
}

} // namespace

void AppendSQLBytes(std::string& out, const char* pData, size_t nLength) {
    out.reserve(out.size() + nLength + 2);
    out += '\'';
    // Runs without a byte to escape go in whole.
    size_t nStart = 0;
    for (size_t i = 0; i < nLength; ++i) {
        const char escaped = SQLEscapeOf(pData[i]);
        if (escaped == 0)
            continue;
        out.append(pData + nStart, i - nStart);
        out += '\\';
        out += escaped;
        nStart = i + 1;
    }
    out.append(pData + nStart, nLength - nStart);
    out += '\'';
}

void EscapeSQLBytesInPlace(std::string& text, size_t start) {
    size_t nEscapes = 0;
    for (size_t i = start; i < text.size(); ++i)
        nEscapes += SQLEscapeOf(text[i]) != 0 ? 1 : 0;
    size_t from = text.size();
    text.resize(from + nEscapes + 2);
    size_t to = text.size();
    text[--to] = '\'';
    // From the end, so that each byte is moved once and never over one not yet moved.
    while (from > start) {
        const char c = text[--from];
        const char escaped = SQLEscapeOf(c);
        text[--to] = escaped != 0 ? escaped : c;
        if (escaped != 0)
            text[--to] = '\\';
    }
    text[--to] = '\'';
}

CString QuoteSQLName(LPCTSTR pszName) {
    CString name(pszName != nullptr ? pszName : u"");
    name.Replace(u"`", u"``");
    return u"`" + name + u"`";
}
