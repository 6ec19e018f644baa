#pragma once
// An archive over a memory file whose bytes travel as Base64 text, so a serialisable object can be
// kept in a profile value or another text field. The text is the standard alphabet with "="
// padding in lines of 76 characters ended by CR LF (the last, shorter line has none).

#include "pelmarlib/core/CxMemFile2.h"
#include "pelmarlib/core/CxObj.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CArchive;

class CxStringArchive {
public:
    // Mode 0 stores (an archive is made at once); any other mode waits for Unpack.
    explicit CxStringArchive(int nMode);
    ~CxStringArchive();
    CxStringArchive(const CxStringArchive&) = delete;
    CxStringArchive& operator=(const CxStringArchive&) = delete;

    // The archive held; throws CArchiveException when there is none yet.
    operator CArchive&();

    // Ends the archive (its last bytes go to the memory file) and gives the file's whole content as
    // Base64; empty content gives an empty text.
    void Pack(CString& text);
    CString Pack();

    // Decodes the text into the memory file, which then holds exactly the decoded bytes, and makes a
    // loading archive on it. Characters outside the alphabet are skipped and a NUL ends the text.
    // FALSE, with nothing changed, for an empty text; FALSE when writing the bytes fails.
    BOOL Unpack(LPCWSTR pszText);

private:
    void DropArchive();

    CxMemFile2 m_file;
    CxObj<CArchive*> m_pArchive;
    int m_nMode;
};
