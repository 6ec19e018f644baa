/*
 * Splits a text into items and joins them back, with bounds-checked access and a linear search on
 * top of the framework's array.
 */
#include "pelmarlib/core/CStringArrayX.h"

#include "pelmarlib/core/CAccStringT.h"

CStringArrayX& CStringArrayX::Explode(LPCTSTR pszSeparators, LPCTSTR pszText, UINT nOptions) {
    // Emptied before the text is read, so pszText must not point into an item of this array.
    RemoveAll();
    CxString item;
    for (LPCTSTR p = pszText ? pszText : u""; *p;) {
        item.SmartCopy(p, pszSeparators, &p, nOptions);
        Add(item);
    }
    return *this;
}

LPCTSTR CStringArrayX::Implode(LPCTSTR pszSeparator, CAccStringT& accumulator) const {
    accumulator.Empty();
    for (INT_PTR i = 0; i < GetSize(); ++i)
        accumulator.Add(GetAt(i).GetString(), pszSeparator);
    // Points into the accumulator, so it lasts only until that is changed or destroyed.
    return accumulator.GetString();
}

CxString& CStringArrayX::Implode(LPCTSTR pszSeparator, CxString& result) const {
    CAccStringT accumulator;
    Implode(pszSeparator, accumulator);
    result = accumulator;
    return result;
}

CxString CStringArrayX::SafeGetAt(int nIndex, LPCTSTR pszFallback) const {
    if (nIndex < 0 || nIndex >= GetSize())
        return CxString(pszFallback);
    return CxString(GetAt(nIndex));
}

int CStringArrayX::Find(LPCTSTR pszText) const {
    const CString text(pszText);
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i) == text)
            return static_cast<int>(i);
    return -1;
}
