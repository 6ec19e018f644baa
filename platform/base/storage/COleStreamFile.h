#pragma once
// The framework's file over an IStream: CFile's calls turned into the stream's, failures thrown as
// CFileException with the Win32 code of the HRESULT.

#include "platform/base/Types.h"
#include "platform/base/file/CFile.h"
#include "platform/base/storage/StructuredStorage.h"

class COleStreamFile : public CFile {
    DECLARE_DYNAMIC(COleStreamFile)
public:
    // Takes over the reference of lpStream (when given).
    explicit COleStreamFile(LPSTREAM lpStream = nullptr);
    ~COleStreamFile() override;

    // Attach takes over the caller's reference (released by Close, Abort or the destructor); Detach
    // hands it back.
    void Attach(LPSTREAM lpStream);
    LPSTREAM Detach();
    LPSTREAM GetStream() const { return m_lpStream; }

    // The open flags are CFile's, whose values are the storage mode flags; the text, no-truncate and
    // no-inherit flags are left out. FALSE on failure, with pError (when given) filled.
    BOOL OpenStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName,
                    DWORD nOpenFlags = modeReadWrite | shareExclusive, CFileException* pError = nullptr);
    BOOL CreateStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName,
                      DWORD nOpenFlags = modeReadWrite | shareExclusive | modeCreate,
                      CFileException* pError = nullptr);

    UINT Read(void* lpBuf, UINT nCount) override;
    // Writes all bytes or throws.
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetPosition() const override;
    void Flush() override;
    // Both release the stream; Abort never throws.
    void Close() override;
    void Abort() override;

protected:
    LPSTREAM m_lpStream = nullptr;

private:
    void CheckStream() const;
    BOOL OpenOrCreate(LPSTORAGE lpStorage, LPCTSTR lpszStreamName, DWORD nOpenFlags, CFileException* pError,
                      bool create);
};
