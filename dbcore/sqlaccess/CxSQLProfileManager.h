#pragma once
// The profile back end after login: values live in the database table "profiles", one row per user
// and path (section "\" entry), so they follow the database rather than the computer; the section
// "appSharedSettings" (any case) goes to the variables "Shared:" + entry of dbsettings, which every
// user shares. Reads that follow each other within two seconds are answered from a cache of
// result handles; every write to the table empties it.

#include "pelmarlib/app/CxProfileManager.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <map>
#include <string>

class CxSQL;

class CxSQLProfileManager : public CxProfileManager {
public:
    // The connection is not owned and must outlive the store; the user's rows are kept apart from
    // every other user's.
    CxSQLProfileManager(CxSQL* pSQL, LPCTSTR pszTable, LPCTSTR pszUser);
    ~CxSQLProfileManager() override;

    UINT GetProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nDefault) override;
    BOOL WriteProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nValue) override;
    CString GetProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault) override;
    BOOL WriteProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue) override;
    // Binary values are not kept in the database: nothing is read, a write is refused with a
    // collected error.
    BOOL GetProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE* ppData, UINT* pBytes) override;
    BOOL WriteProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE pData, UINT nBytes) override;
    // The rows of the user "---"; the shared section has no special meaning here.
    BOOL WriteAllUsersString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue) override;
    CString GetAllUsersString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault) override;

    // Creates the table "profiles" on the library's current connection when it is missing; 1 on
    // success.
    static int CheckProfileTable();

private:
    // TRUE with the value when the row exists.
    BOOL CachedRead(const CString& sql, CString& value);
    CString UserSelect(LPCTSTR pszSection, LPCTSTR pszEntry) const;
    CString AllUsersSelect(LPCTSTR pszSection, LPCTSTR pszEntry) const;
    BOOL Replace(const CString& user, LPCTSTR pszSection, LPCTSTR pszEntry, const CString& literal);
    void ClearCache() { m_cache.clear(); }

    CxSQL* m_pSQL;
    CString m_sTable; // quoted as an identifier
    CString m_sUser;  // an SQL literal
    ULONGLONG m_nLastRead = 0;
    std::map<std::u16string, CxResult> m_cache;
};
