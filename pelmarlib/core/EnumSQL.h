#pragma once
// What the two enumeration families share: rendering a stored value as titles and the MySQL
// expression that renders a column the same way inside a SELECT.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <functional>
#include <vector>

// How a stored value reads: one item id, or a set of single-bit item ids. Any other value reads as
// a set of bits.
enum ENUMMODE { emNumber = 1, emBit = 2 };

namespace enum_detail {

struct SqlItem {
    LONG id;
    LPCTSTR title;
};

// The items in ascending signed id order, those kept out of SQL already left out; bEmptyTable when
// the table has no items at all. The column is an identifier the code declares (never typed text).
// The result always parses: an empty table, a column that is not a plain (qualified, quoted) name, or
// a bit set with nothing to render gives ''.
CString BuildSQL(ENUMMODE mode, LPCTSTR pszColumn, LPCTSTR pszDefault, const std::vector<SqlItem>& items,
                 bool bEmptyTable);

// The titles of the set bits of the value, from bit 0 up, trimmed and joined by ", "; title(id) gives
// null for a bit with no item. TRUE when at least one set bit has an item.
BOOL RenderBits(DWORD value, CString& out, const std::function<LPCTSTR(LONG id)>& title);

} // namespace enum_detail
