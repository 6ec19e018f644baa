#pragma once
// A file for UTF-16 and UTF-8 text: an open that can report its failure to the user and start a new
// file with a byte-order mark, text writes without terminators, and UTF-8 reads that never end
// inside a character (the text backups read through it).

#include "platform/base/Types.h"
#include "platform/base/file/CFile.h"

// Flags of OpenEx.
enum : DWORD {
    EXTFILE_REPORTERROR = 0x1, // a failed open goes to the application's collected errors
    EXTFILE_UNICODEBOM = 0x2,  // a file created empty gets the UTF-16LE byte-order mark FF FE
};

class CExtFile : public CFile {
public:
    CExtFile() = default;
    // Opens the file or throws its CFileException.
    CExtFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile(lpszFileName, nOpenFlags) {}

    // The UTF-16LE code units of the text, or the bytes of an 8-bit text, without terminator.
    void WriteString(LPCWSTR pszText);
    void WriteString(LPCSTR pszText);

    virtual BOOL OpenEx(LPCWSTR pszPath, UINT nOpenFlags, DWORD dwExtFlags);

    // The length of the UTF-8 sequence that the byte starts: 2, 3, 4, or 1 for any other byte.
    static int GetCharLen(BYTE lead);
    // Reads up to nSize - 10 bytes, then up to 3 more so that the buffer does not end inside a
    // character; returns the bytes read. The last 10 bytes of the buffer are that reserve.
    UINT UTF8Read(BYTE* pBuffer, int nSize);
};
