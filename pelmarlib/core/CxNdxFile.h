#pragma once
// The object-store file: a compound file with the format version in the stream "iData" and data
// streams that each begin with one byte telling whether the rest is in compressed blocks (1) or
// plain (0). One archive is open at a time.

#include "pelmarlib/core/CSSFile.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <memory>

class CArchive;
class COleStreamFile;

class CxNdxFile {
public:
    static constexpr LONG kVersion = 2;

    CxNdxFile();
    ~CxNdxFile();
    CxNdxFile(const CxNdxFile&) = delete;
    CxNdxFile& operator=(const CxNdxFile&) = delete;

    // bRead: opens an existing file and checks its version stream (1 or 2); otherwise creates the
    // file (replacing one that is there) and writes version 2. With bReport a failure goes to the
    // application's collected errors with the system error.
    BOOL Open(LPCTSTR pszPath, BOOL bRead, BOOL bReport);
    // An archive over the named stream, or null. Loading, the stored byte decides whether the
    // stream is compressed and bCompressed is not used; storing, it is written from bCompressed.
    CArchive* OpenArchive(LPCTSTR pszStream, BOOL bLoad, BOOL bCompressed = TRUE, int nLevel = 5);
    // Ends the open archive; storing, FALSE when its data could not be written whole.
    BOOL CloseArchive();
    void Close();

    BOOL IsOpen() const { return m_file.IsOpen(); }
    LONG GetVersion() const { return m_nVersion; }

private:
    void AbortArchive();

    CSSFile m_file;
    std::unique_ptr<COleStreamFile> m_pStream;
    std::unique_ptr<CArchive> m_pArchive;
    bool m_bLoading = false;
    LONG m_nVersion = 0;
};
