#pragma once
// The framework application's profile functions over the profile store. With a registry key set
// (SetRegistryKey) a section is the key "HKEY_CURRENT_USER\Software\<registry key>\<profile
// name>\<section>" (an empty section: the application's key itself); without one the values stand where the
// framework's initialisation file would keep them, the store's INI root under the profile name. A section
// with backslashes names nested keys.
//
// The framework's rules: WriteProfileString with a null entry deletes the whole section, with a null
// value deletes the entry. A value of another type than the one asked for reads as the default.

#include "platform/base/Types.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/base/string/CString.h"

namespace platform {

class AppProfile {
public:
    // The maker's key, e.g. "Pelmar"; a null or empty key goes back to the initialisation-file form.
    void SetRegistryKey(LPCTSTR pszRegistryKey);
    // The application's name below the maker's key (the framework's profile name).
    void SetProfileName(LPCTSTR pszProfileName);
    const CString& GetRegistryKey() const { return m_registryKey; }
    const CString& GetProfileName() const { return m_profileName; }

    UINT GetProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nDefault) const;
    BOOL WriteProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nValue);
    CString GetProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault = nullptr) const;
    BOOL WriteProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue);
    // *ppData is allocated with new[] (at least one byte, also for an empty value); the caller frees
    // it with delete[]. FALSE with *ppData null and *pBytes 0 when nothing is stored.
    BOOL GetProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE* ppData, UINT* pBytes) const;
    BOOL WriteProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE pData, UINT nBytes);

private:
    // The key path of a section (an empty one is the application's key); false for a null one.
    bool SectionPath(LPCTSTR pszSection, std::u16string& path) const;
    ProfileRoot StoreRoot() const;

    CString m_registryKey;
    CString m_profileName;
};

} // namespace platform
