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

CString QuoteSQLName(LPCTSTR pszName) {
    CString name(pszName != nullptr ? pszName : u"");
    name.Replace(u"`", u"``");
    return u"`" + name + u"`";
}
