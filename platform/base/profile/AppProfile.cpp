/*
 * Reads and writes an application's settings as numbers, text or bytes, by section and entry. Each
 * call has SectionPath build the key path and StoreRoot choose between ini files and the current
 * user's store, then passes both to the profile functions. Both depend on the names set
 * beforehand, so changing the registry key or profile name later makes the same section refer to
 * another place. A failed number or text read gives the caller's default.
 */
#include "platform/base/profile/AppProfile.h"

#include <cstring>

#include "platform/base/sys/LastError.h"

namespace platform {

// Null and empty both clear the key, which also switches StoreRoot to the ini files.
void AppProfile::SetRegistryKey(LPCTSTR pszRegistryKey) {
    m_registryKey = pszRegistryKey ? pszRegistryKey : u"";
}

void AppProfile::SetProfileName(LPCTSTR pszProfileName) {
    m_profileName = pszProfileName ? pszProfileName : u"";
}

ProfileRoot AppProfile::StoreRoot() const {
    return m_registryKey.IsEmpty() ? ProfileRoot::IniFiles : ProfileRoot::CurrentUser;
}

// With key "Key", profile name "App" and section "View" the path is "Software\Key\App\View";
// without a key it is "App\View". A profile name is required in either case.
bool AppProfile::SectionPath(LPCTSTR pszSection, std::u16string& path) const {
    // An empty section is the application's own key, as the framework's registry form has it.
    if (!pszSection || m_profileName.IsEmpty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    path.clear();
    if (!m_registryKey.IsEmpty()) {
        path = u"Software\\";
        path += m_registryKey.GetString();
        path += u'\\';
    }
    path += m_profileName.GetString();
    if (*pszSection) {
        path += u'\\';
        path += pszSection;
    }
    return true;
}

UINT AppProfile::GetProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nDefault) const {
    std::u16string path;
    ProfileValue value;
    DWORD number = 0;
    // The tests run in order and stop at the first failure, so a missing entry and a value that is
    // no number both end in the default. A default of -1 comes back as 0xFFFFFFFF.
    if (!pszEntry || !SectionPath(pszSection, path) ||
        !ReadProfileValue(StoreRoot(), path, pszEntry, value) || !value.GetNumber(number))
        return static_cast<UINT>(nDefault);
    return number;
}

BOOL AppProfile::WriteProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nValue) {
    std::u16string path;
    if (!pszEntry || !SectionPath(pszSection, path))
        return FALSE;
    return WriteProfileValue(StoreRoot(), path, pszEntry, ProfileValue::Number(static_cast<DWORD>(nValue)));
}

CString AppProfile::GetProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault) const {
    std::u16string path, text;
    ProfileValue value;
    if (!pszEntry || !SectionPath(pszSection, path) ||
        !ReadProfileValue(StoreRoot(), path, pszEntry, value) || !value.GetText(text))
        return CString(pszDefault ? pszDefault : u"");
    return CString(text.c_str(), static_cast<int>(text.size()));
}

// A null entry deletes the whole section and a null value deletes the one entry; otherwise the
// text is stored.
BOOL AppProfile::WriteProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue) {
    std::u16string path;
    if (!SectionPath(pszSection, path))
        return FALSE;
    // What is asked to be gone counts as done when it was never there. The empty section is the
    // whole application's key: it is never deleted as a section.
    if (!pszEntry && !*pszSection) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The last error is read straight after the failed delete; a call in between could overwrite
    // it.
    if (!pszEntry)
        return DeleteProfileKey(StoreRoot(), path) || GetLastError() == ERROR_FILE_NOT_FOUND;
    if (!pszValue)
        return DeleteProfileValue(StoreRoot(), path, pszEntry) || GetLastError() == ERROR_FILE_NOT_FOUND;
    return WriteProfileValue(StoreRoot(), path, pszEntry, ProfileValue::Text(pszValue));
}

BOOL AppProfile::GetProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE* ppData, UINT* pBytes) const {
    if (!ppData || !pBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *ppData = nullptr;
    *pBytes = 0;
    std::u16string path;
    ProfileValue value;
    // Only a value stored as REG_BINARY is accepted; numbers and text are not converted.
    if (!pszEntry || !SectionPath(pszSection, path) ||
        !ReadProfileValue(StoreRoot(), path, pszEntry, value) || value.type != REG_BINARY)
        return FALSE;
    *ppData = new BYTE[value.data.empty() ? 1 : value.data.size()];
    // An empty value still yields a one-byte array with a size of 0, so success always gives a
    // non-null pointer. The caller releases it with delete[].
    if (!value.data.empty())
        std::memcpy(*ppData, value.data.data(), value.data.size());
    *pBytes = static_cast<UINT>(value.data.size());
    return TRUE;
}

BOOL AppProfile::WriteProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE pData, UINT nBytes) {
    std::u16string path;
    // Null data is allowed when the size is 0, which stores an empty value.
    if (!pszEntry || !SectionPath(pszSection, path) || (!pData && nBytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return WriteProfileValue(StoreRoot(), path, pszEntry, ProfileValue::Bytes(pData, nBytes));
}

} // namespace platform
