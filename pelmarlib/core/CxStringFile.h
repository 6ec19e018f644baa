#pragma once
// A memory file whose bytes travel as Base64 text, so byte data can be kept in text settings.

#include "pelmarlib/core/CxMemFile2.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CxStringFile : public CxMemFile2 {
public:
    CxStringFile() = default;

    // The whole content as Base64 (padded, CR LF after every 76 characters); empty for an empty file.
    void Pack(CString& strText);
    // Decodes the text (read as 8-bit text in the ANSI code page; characters outside the alphabet
    // are skipped) into the file, which then holds exactly the decoded bytes, and moves to its start.
    // 0 for an empty text (nothing changes), else 1.
    BOOL Unpack(LPCWSTR pszText);
};
