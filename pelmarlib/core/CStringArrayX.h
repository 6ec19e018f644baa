#pragma once
// The library's list of texts: the framework's string array with splitting and joining.

#include "pelmarlib/core/CxString.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/Types.h"

class CAccStringT;

class CStringArrayX : public CStringArray {
public:
    CStringArrayX() = default;
    ~CStringArrayX() override = default;

    // Empties the array and splits the text into items with CxString::SmartCopy (separators as the
    // stop set, options as its option bits): no empty last item after a trailing separator.
    CStringArrayX& Explode(LPCTSTR pszSeparators, LPCTSTR pszText, UINT nOptions = 0);
    // Joins the items with the accumulator's rule: empty items add nothing, not even a separator.
    CxString& Implode(LPCTSTR pszSeparator, CxString& result) const;
    LPCTSTR Implode(LPCTSTR pszSeparator, CAccStringT& accumulator) const;

    CxString SafeGetAt(int nIndex, LPCTSTR pszFallback) const;
    // Exact, case-sensitive; -1 when no item equals the text.
    int Find(LPCTSTR pszText) const;
};
