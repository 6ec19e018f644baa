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
    // Runs without a byte to escape go in whole.
    size_t nStart = 0;
    for (size_t i = 0; i < nLength; ++i) {
        const char* pszEscape;
        switch (pData[i]) {
        case '\0': pszEscape = "\\0"; break;
        case '\n': pszEscape = "\\n"; break;
        case '\r': pszEscape = "\\r"; break;
        case '\x1A': pszEscape = "\\Z"; break;
        case '\\': pszEscape = "\\\\"; break;
        case '\'': pszEscape = "\\'"; break;
        case '"': pszEscape = "\\\""; break;
        default: continue;
        }
        out.append(pData + nStart, i - nStart);
        out.append(pszEscape, 2);
        nStart = i + 1;
    }
    out.append(pData + nStart, nLength - nStart);
    out += '\'';
}

CString QuoteSQLName(LPCTSTR pszName) {
    CString name(pszName != nullptr ? pszName : u"");
    name.Replace(u"`", u"``");
    return u"`" + name + u"`";
}
