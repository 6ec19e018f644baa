#pragma once

#include "platform/afx/collections/CArray.h"
#include "platform/base/string/CString.h"

// The framework's array of texts; stored as the element count and the texts in the archive's form.
class CStringArray : public CArray<CString, const CString&> {
    DECLARE_SERIAL(CStringArray)
public:
    CStringArray() = default;
};
