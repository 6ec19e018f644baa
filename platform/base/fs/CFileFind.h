#pragma once
// MFC's file search over FindFirstFile. As in MFC, FindFile starts the search and each FindNextFile
// steps to the next entry; FindNextFile returns FALSE when the entry it stepped to is the last one,
// which the caller still reads.

#include "platform/base/Types.h"
#include "platform/base/fs/FindFile.h"
#include "platform/base/object/CObject.h"
#include "platform/base/string/CString.h"

class CFileFind : public CObject {
    DECLARE_DYNAMIC(CFileFind)
public:
    CFileFind();
    ~CFileFind() override;

    // A null name searches "*.*" in the current folder.
    virtual BOOL FindFile(LPCTSTR pstrName = nullptr, DWORD dwUnused = 0);
    virtual BOOL FindNextFile();
    void Close();

    // The entry stepped to; empty results before the first FindNextFile.
    ULONGLONG GetLength() const;
    virtual CString GetFileName() const;
    virtual CString GetFilePath() const;
    virtual CString GetFileTitle() const;
    // The folder searched, in full Windows form.
    virtual CString GetRoot() const;
    virtual BOOL GetLastWriteTime(FILETIME* pTimeStamp) const;
    virtual BOOL GetLastAccessTime(FILETIME* pTimeStamp) const;
    virtual BOOL GetCreationTime(FILETIME* pTimeStamp) const;

    virtual BOOL IsDots() const;
    virtual BOOL MatchesMask(DWORD dwMask) const;
    BOOL IsReadOnly() const { return MatchesMask(0x01); }
    BOOL IsHidden() const { return MatchesMask(0x02); }
    BOOL IsSystem() const { return MatchesMask(0x04); }
    BOOL IsDirectory() const { return MatchesMask(0x10); }
    BOOL IsArchived() const { return MatchesMask(0x20); }
    BOOL IsNormal() const { return MatchesMask(0x80); }
    BOOL IsTemporary() const { return MatchesMask(0x100); }

private:
    HANDLE m_hContext = nullptr;
    bool m_hasFound = false; // m_found holds the entry stepped to
    bool m_hasNext = false;  // m_next holds the entry the next step goes to
    WIN32_FIND_DATA m_found{};
    WIN32_FIND_DATA m_next{};
    CString m_strRoot;
};
