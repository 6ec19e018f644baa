#pragma once
// A memory file whose buffer is open to its user (string files and string archives read it whole).

#include "platform/base/Types.h"
#include "platform/base/file/CMemFile.h"

class CxMemFile2 : public CMemFile {
public:
    CxMemFile2() : CMemFile(1024) {}

    // The current buffer; valid until the file grows again.
    BYTE* GetBuffer() { return m_lpBuffer; }
};
