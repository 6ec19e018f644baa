#pragma once

#include "platform/afx/collections/CMap.h"
#include "platform/base/string/CString.h"

// The framework's map of texts to texts (hash order, keys compared exactly). Stored as the entry
// count and then key and value of every entry, in the order of the hash table.
class CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR> {
    DECLARE_SERIAL(CMapStringToString)
public:
    explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
