#pragma once
// One compound file (structured storage) with a stack of the sub-storages the caller has entered:
// streams are created and opened in the storage at the top. Mode flags are the storage's, passed
// through (the system opens with read access and exclusive sharing, creates with read-write and
// exclusive sharing). Failures give false and leave the stack as it was; nothing is shown.
//
// Paths and element names longer than 259 characters are refused (the system's buffers hold 260
// characters with the terminator; element names are limited to 31 by the format anyway).

#include <vector>

#include "platform/base/Types.h"
#include "platform/base/storage/StructuredStorage.h"
#include "platform/base/string/CString.h"

class COleStreamFile;

class CSSFile {
public:
    CSSFile() = default;
    ~CSSFile();
    CSSFile(const CSSFile&) = delete;
    CSSFile& operator=(const CSSFile&) = delete;

    // Both close an open file first.
    bool OpenSSFile(const CString& path, DWORD mode);
    bool CreateSSFile(const CString& path, DWORD mode);
    // Leaves every entered storage and makes pStorage the root; the previous root comes back
    // unreleased. The open flag and the file name stay as they were.
    IStorage* Attach(IStorage* pStorage);
    // Leaves every entered storage and hands the root back unreleased; the object is closed.
    IStorage* Detach();
    // Leaves every entered storage and releases the root when this object opened it.
    void Close();

    // With bEnter the new storage becomes the current one; otherwise it is closed at once.
    bool CreateStorage(const CString& name, bool bEnter, DWORD mode);
    bool EnterStorage(const CString& name, DWORD mode);
    // False at the root.
    bool ExitStorage();
    bool DestroyElement(const CString& name);
    bool CreateStream(const CString& name, COleStreamFile& stream, DWORD mode);
    bool OpenStream(const CString& name, COleStreamFile& stream, DWORD mode);

    bool IsOpen() const { return m_bOpen; }
    CString GetFilename() const { return m_strFileName; }
    IStorage* GetCurrentStorage() const { return m_entered.empty() ? m_pRoot : m_entered.back(); }
    IStorage* GetRootStorage() const { return m_pRoot; }
    // The file name and every entered storage's name, each followed by the separator.
    CString GetPath(const CString& separator) const;

private:
    bool Open(const CString& path, DWORD mode, bool create);
    void LeaveAll();

    bool m_bOpen = false;
    CString m_strFileName;
    IStorage* m_pRoot = nullptr;
    std::vector<IStorage*> m_entered; // one reference each, innermost last
};
