/*
 * Turns a memory file's bytes into Base64 text and back; Unpack replaces the content and leaves
 * the position at the start for reading.
 */
#include "pelmarlib/core/CxStringFile.h"

#include <vector>

#include "pelmarlib/core/Base64.h"

void CxStringFile::Pack(CString& strText) {
    strText = Base64Encode(GetBuffer(), static_cast<size_t>(GetLength()));
}

BOOL CxStringFile::Unpack(LPCWSTR pszText) {
    const CStringA text(CString(pszText != nullptr ? pszText : u""));
    if (text.IsEmpty()) {
        return FALSE;
    }
    const std::vector<BYTE> bytes = Base64Decode(text.GetString(), static_cast<size_t>(text.GetLength()));
    // Bytes of an earlier, longer content must not trail the new ones.
    SeekToBegin();
    Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Cuts off the old tail: three bytes written over ten leave a length of three.
    SetLength(bytes.size());
    SeekToBegin();
    return TRUE;
}
