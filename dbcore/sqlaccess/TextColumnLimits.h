#pragma once
// The character lengths of a table's text columns, read from the server's schema once per table
// and connection, so an edit bound to a column takes no more than the column holds: with the lax
// SQL mode a longer text would be cut on save without a word.

#include "platform/base/string/CString.h"

class CxSQL;

// The most characters the column holds (char and varchar columns); 0 when it is no such column or
// the schema cannot be read.
int TextColumnLimit(CxSQL* pSQL, LPCTSTR pszTable, LPCTSTR pszColumn);
// Forgets what was read (tests that change a table's columns).
void ForgetTextColumnLimits();
