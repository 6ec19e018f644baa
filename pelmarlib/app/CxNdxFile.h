#pragma once
// The block container of the object store, the language caches and the binary backups: a compound
// file whose streams ("blocks") each start with one flag byte, 0 for a block stored as it is and 1
// for a compressed one (COleCompressedStreamFile). The format block "iData" (flag 0, then the
// container version as a 16-bit little-endian number, 2) marks containers that have flag bytes; one
// without it is of version 1, whose blocks have none and are compressed when the reader says so.
//
// At most one block is open at a time, and at most one archive, on that block. Failures are
// reported to the application's collected errors only when the container was opened with reporting.

#include "pelmarlib/core/CSSFile.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CArchive;
class CFile;

class CxNdxFile {
public:
    CxNdxFile() = default;
    // Closes the open archive, then the open block, then the container.
    ~CxNdxFile();
    CxNdxFile(const CxNdxFile&) = delete;
    CxNdxFile& operator=(const CxNdxFile&) = delete;

    // bRead: open an existing container (exclusively); else create a new one, which fails when the
    // file exists. FALSE at once when a container or a block is open already.
    BOOL Open(LPCTSTR pszPath, BOOL bRead, BOOL bReportErrors);
    // Reading: in a container of version 2 the stored flag byte decides whether the block is
    // compressed. Null when a block is open already or the block cannot be opened or created.
    CFile* OpenBlock(LPCTSTR pszName, BOOL bCompressed, int nLevel);
    // FALSE when the end of a written block could not be written (the block is closed anyway).
    BOOL CloseBlock();
    // The open archive, whatever the name, when there is one; else a 4096-byte archive on a newly
    // opened block.
    CArchive* OpenArchive(LPCTSTR pszName, BOOL bLoading, BOOL bCompressed, int nLevel);
    // Closes the archive and its block; FALSE when what was stored could not all be written.
    BOOL CloseArchive();
    // Compressed blocks written from now on are compressed on threads of their own; a write
    // failure then shows at a later write or at the close (COleCompressedStreamFile).
    void SetBackgroundCompression(BOOL bBackground) { m_bBackground = bBackground; }
    // Only when neither a block nor an archive is open.
    void Close();
    void SafeClose();

    BOOL IsOpen() const { return m_bFileOpen; }
    BOOL IsBlockOpen() const { return m_bBlockOpen; }
    WORD GetVersion() const { return m_nVersion; }

private:
    void Report(LPCWSTR pszText, LPCWSTR pszKey, DWORD dwError) const;

    int m_bRead = 0;
    int m_bBlockOpen = 0;
    int m_bFileOpen = 0;
    CSSFile m_file;
    CFile* m_pBlock = nullptr;
    CArchive* m_pArchive = nullptr;
    int m_bReportErrors = 0;
    WORD m_nVersion = 2;
    BOOL m_bBackground = FALSE;
};
