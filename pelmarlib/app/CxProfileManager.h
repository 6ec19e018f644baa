#pragma once
// The profile back end: every profile call of the application goes to the installed manager. This
// default one keeps per-user values where the framework keeps them (the registry below the
// application's key) and values shared by every user of the machine as small files under
// %CommonAppData%. After login the database library installs its own manager, which keeps the values
// in the database table "profiles"; it derives from this class and must fulfil the same contract:
// a value never written reads as the caller's default (GetProfileBinary: FALSE and no buffer), a
// written value is what the next read of it gives, and a manager that keeps no bytes answers FALSE to
// both binary operations.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CxProfileManager {
public:
    CxProfileManager() = default;
    virtual ~CxProfileManager() = default;
    CxProfileManager(const CxProfileManager&) = delete;
    CxProfileManager& operator=(const CxProfileManager&) = delete;

    virtual UINT GetProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nDefault);
    virtual BOOL WriteProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nValue);
    virtual CString GetProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault);
    virtual BOOL WriteProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue);
    // *ppData is allocated with new[]; the caller frees it with delete[].
    virtual BOOL GetProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE* ppData, UINT* pBytes);
    virtual BOOL WriteProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE pData, UINT nBytes);
    // Values every user of the installation sees. The default keeps each one as a file of its
    // UTF-16LE units (no byte-order mark, no terminator); FALSE when the file cannot be written.
    virtual BOOL WriteAllUsersString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue);
    // The default when the file is missing or cannot be opened; an odd last byte is dropped.
    virtual CString GetAllUsersString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault);

protected:
    // "%CommonAppData%\A.B.dba" expanded, A and B the CRC-32 of the section's and the entry's
    // UTF-16LE units as signed decimals; the folder is created when missing. Empty when the folder
    // cannot be had (the application's names are not known).
    CString GetName(LPCTSTR pszSection, LPCTSTR pszEntry);
};
