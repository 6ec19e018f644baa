#pragma once
// The framework's binary file. Paths are in Windows form and are mapped to native paths when the
// file is opened; failures come back as the Win32 error in a CFileException.

#include "platform/base/Types.h"
#include "platform/base/object/CObject.h"
#include "platform/base/string/CString.h"

class CFileException;

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    // Flags of Open, as MFC numbers them.
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
        // Not MFC's: a file from outside, opened without waiting (a FIFO never blocks the open) and
        // taken only when the open descriptor is a regular file (ERROR_NOT_SUPPORTED otherwise).
        modeRegularOnly = 0x1000000,
    };
    enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };

    CFile();
    // Opens the file or throws its CFileException.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;

    // FALSE on failure, with the last error set and pError (when given) filled.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);

    // Read returns the bytes read, 0 at the end; Write writes all or throws.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual ULONGLONG GetPosition() const;
    virtual void Flush();
    // Close throws when the system reports a failure; Abort closes and never throws.
    virtual void Close();
    virtual void Abort();

    virtual CString GetFilePath() const { return m_strFileName; }
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual void SetFilePath(LPCTSTR lpszNewName);

    BOOL IsOpen() const { return m_fd >= 0; }

protected:
    [[noreturn]] void ThrowLastError() const;
    [[noreturn]] void ThrowErrno(int err) const;
    void CheckOpen() const;

    CString m_strFileName; // the full Windows-form path
    BOOL m_bCloseOnDelete = FALSE;

private:
    int m_fd = -1;
};
