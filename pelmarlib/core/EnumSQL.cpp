/*
 * Builds the MySQL expression that shows a stored enumeration column as titles, and renders a bit
 * set held in memory in a similar way. BuildSQL checks the column name first, because it goes into
 * the statement as it stands, while the titles and the default pass through SafeSQL. RenderBits
 * asks a callback for its titles and needs no item list.
 */
#include "pelmarlib/core/EnumSQL.h"

#include "pelmarlib/dbmodel/SafeSQL.h"

namespace {

// A column as the code declares it: a name, a qualified name or a quoted one. Anything else would
// put outside text into the statement.
bool IsColumnName(const CString& column) {
    if (column.IsEmpty())
        return false;
    for (int i = 0; i < column.GetLength(); ++i) {
        const TCHAR c = column[i];
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'_' || c == u'.' || c == u'`' || c == u'$';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

namespace enum_detail {

CString BuildSQL(ENUMMODE mode, LPCTSTR pszColumn, LPCTSTR pszDefault, const std::vector<SqlItem>& items,
                 bool bEmptyTable) {
    const CString column(pszColumn ? pszColumn : u"");
    if (bEmptyTable || !IsColumnName(column))
        return CString(u"''");
    CString sql;
    // Each item opens an IF whose last argument is the next one, and closing gathers one
    // parenthesis per item. Ids 1 and 2 on column t give IF(t=1, A, IF(t=2, B, D)), D being the
    // default; without items only D is left.
    if (mode == emNumber) {
        CString closing;
        for (const SqlItem& item : items) {
            sql.AppendFormat(u"IF(%s=%d, %s, ", column.GetString(), static_cast<int>(item.id),
                             SafeSQL(item.title).GetString());
            closing += u')';
        }
        CString result;
        result.Format(u"%s%s%s", sql.GetString(), SafeSQL(pszDefault).GetString(), closing.GetString());
        return result;
    }
    // Any mode but emNumber reads as bits. CONCAT_WS needs a value after its separator.
    if (items.empty())
        return CString(u"''");
    sql = u"CONCAT_WS(', '";
    // CONCAT_WS skips NULL, so a clear bit leaves no stray separator.
    for (const SqlItem& item : items)
        sql.AppendFormat(u",IF(%s&%d, %s, NULL)", column.GetString(), static_cast<int>(item.id),
                         SafeSQL(item.title).GetString());
    sql += u')';
    return sql;
}

BOOL RenderBits(DWORD value, CString& out, const std::function<LPCTSTR(LONG id)>& title) {
    CString result;
    BOOL matched = FALSE;
    for (int bit = 0; bit < 32; ++bit) {
        const DWORD mask = DWORD(1) << bit;
        if ((value & mask) == 0)
            continue;
        LPCTSTR text = title(static_cast<LONG>(mask));
        if (text == nullptr)
            continue;
        // Set before the text is examined: a blank title counts as a match but adds neither text
        // nor separator.
        matched = TRUE;
        CString trimmed(text);
        trimmed.Trim();
        if (trimmed.IsEmpty())
            continue;
        if (!result.IsEmpty())
            result += u", ";
        result += trimmed;
    }
    out = result;
    return matched;
}

} // namespace enum_detail
