#pragma once
// Texts made safe as MySQL string literals, and names made safe as identifiers. Every value that
// reaches a statement as text, and every table, column, index or database name, goes through here;
// the session runs without NO_BACKSLASH_ESCAPES, so backslash escapes hold.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <cstddef>
#include <string>

class CxOleDateTime;

constexpr UINT SAFESQL_NO_QUOTES = 1;      // leave the apostrophes off
constexpr UINT SAFESQL_ESCAPE_PERCENT = 2; // "%" becomes "\%" (LIKE patterns)

// Backslash, double quote and apostrophe get a backslash in front (the backslash first, so the
// added escapes are not doubled); the result is wrapped in apostrophes unless SAFESQL_NO_QUOTES.
// Underscores are never escaped. A null text reads as empty.
CString SafeSQL(LPCTSTR pszText, UINT nOptions = 0);
// The date as "%Y-%m-%d", passed on as above.
CString SafeSQL(const CxOleDateTime& date, UINT nOptions = 0);

// Bytes of any value (a zero byte included) as a string literal between apostrophes, escaped as the
// client library's mysql_real_escape_string escapes them for an ASCII-compatible character set:
// zero, line feed, carriage return, backslash, apostrophe, double quote and Ctrl-Z get a backslash
// form. Used where no connection is at hand; a connection escapes through CxSQL::AppendEscaped.
void AppendSQLBytes(std::string& out, const char* pData, size_t nLength);
// The bytes of text from start on made, where they stand, the literal AppendSQLBytes gives for
// them: a long value is escaped without a second copy of it.
void EscapeSQLBytesInPlace(std::string& text, size_t start);

// One identifier in backquotes, inner backquotes doubled. A dot stays inside the name: a name read
// from the server or from a table never reaches another database. A qualified name is quoted part
// by part.
CString QuoteSQLName(LPCTSTR pszName);
