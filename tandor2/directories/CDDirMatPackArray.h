#pragma once
// The contents of a material pack: the ROWIDs of its materials in pack order. Stored in the pack's
// cOtherInfo as the Base64 text of an archive holding the count and the 32-bit ids.

#include "pelmarlib/core/CxArray.h"
#include "platform/base/string/CString.h"

class CDDirMatPackArray : public CxArray<int, int> {
public:
    // Writes the archive's Base64 text into text; 1.
    int Pack(CString& text) const;
    // Replaces the contents with the ids of the text; 0 for an empty or damaged text, the array then
    // keeping the ids read before the damage.
    int Unpack(const CString& text);
};
