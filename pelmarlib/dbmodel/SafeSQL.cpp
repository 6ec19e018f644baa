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

void AppendSQLBytes(std::string& out, const char* pData, size_t nLength) {
    out.reserve(out.size() + nLength + 2);
    out += '\'';
    for (size_t i = 0; i < nLength; ++i) {
        const char c = pData[i];
        switch (c) {
        case '\0': out += "\\0"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\x1A': out += "\\Z"; break;
        case '\\':
        case '\'':
        case '"':
            out += '\\';
            out += c;
            break;
        default: out += c; break;
        }
    }
    out += '\'';
}

CString QuoteSQLName(LPCTSTR pszName) {
    CString name(pszName != nullptr ? pszName : u"");
    name.Replace(u"`", u"``");
    return u"`" + name + u"`";
}
