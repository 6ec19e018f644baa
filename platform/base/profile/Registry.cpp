/*
 * Turns Win32 key handles into a root and a path, and answers registry reads from the profile
 * store with them. RegOpenKeyEx puts each opened key in one mutex-guarded table under a number;
 * RegQueryValueEx finds it again through Resolve, and RegCloseKey takes it out. The predefined
 * roots need no opening and have no entry in the table.
 */
#include "platform/base/profile/Registry.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/base/profile/ProfileStore.h"
#include "platform/base/sys/LastError.h"

namespace {

struct OpenKey {
    platform::ProfileRoot root;
    std::u16string path;
};

struct KeyTable {
    std::mutex lock;
    std::unordered_map<ULONG_PTR, OpenKey> keys;
    ULONG_PTR next = 1; // below the predefined roots, never reused
};

KeyTable& Keys() {
    static KeyTable table;
    return table;
}

// Copies the entry out under the lock, so callers go on to the store without holding it and a
// concurrent close cannot pull the path away. The mutex is not recursive: do not call this with it
// held.
bool Resolve(HKEY hKey, OpenKey& key) {
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(hKey);
    switch (value) {
    case 0x80000000u:
        key = {platform::ProfileRoot::ClassesRoot, {}};
        return true;
    case 0x80000001u:
        key = {platform::ProfileRoot::CurrentUser, {}};
        return true;
    case 0x80000002u:
        key = {platform::ProfileRoot::LocalMachine, {}};
        return true;
    case 0x80000003u:
        key = {platform::ProfileRoot::Users, {}};
        return true;
    default:
        break;
    }
    KeyTable& t = Keys();
    std::lock_guard<std::mutex> hold(t.lock);
    const auto it = t.keys.find(value);
    if (it == t.keys.end())
        return false;
    key = it->second;
    return true;
}

} // namespace

LONG RegOpenKeyEx(HKEY hKey, LPCTSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
    (void)ulOptions;
    (void)samDesired;
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    OpenKey key;
    if (!Resolve(hKey, key))
        return ERROR_INVALID_HANDLE;
    // A key opened at "Software" with the subkey "Fonts" gives "Software\Fonts". A null or empty
    // subkey opens the same key again under a new handle.
    if (lpSubKey && *lpSubKey) {
        if (!key.path.empty())
            key.path += u'\\';
        key.path += lpSubKey;
    }
    if (!platform::ProfileKeyExists(key.root, key.path))
        return ERROR_FILE_NOT_FOUND;
    KeyTable& t = Keys();
    std::lock_guard<std::mutex> hold(t.lock);
    const ULONG_PTR handle = t.next++;
    t.keys.emplace(handle, std::move(key));
    *phkResult = reinterpret_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY hKey, LPCTSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                     LPDWORD lpcbData) {
    (void)lpReserved;
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    OpenKey key;
    if (!Resolve(hKey, key))
        return ERROR_INVALID_HANDLE;
    platform::ProfileValue value;
    if (!platform::ReadProfileValue(key.root, key.path, lpValueName ? lpValueName : u"", value)) {
        // A failed read must not come back as ERROR_SUCCESS, so a last error of zero becomes
        // ERROR_FILE_NOT_FOUND.
        const DWORD err = GetLastError();
        return static_cast<LONG>(err == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : err);
    }
    if (lpType)
        *lpType = value.type;
    const DWORD size = static_cast<DWORD>(value.data.size());
    if (!lpcbData)
        return ERROR_SUCCESS;
    // The capacity has to be read before the size overwrites it: 4 bytes of room for a 10-byte
    // value reports 10, returns ERROR_MORE_DATA and copies nothing.
    const DWORD room = *lpcbData;
    *lpcbData = size;
    if (!lpData)
        return ERROR_SUCCESS;
    if (room < size)
        return ERROR_MORE_DATA;
    if (size)
        std::memcpy(lpData, value.data.data(), size);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(hKey);
    if (value >= 0x80000000u && value <= 0x80000003u)
        return ERROR_SUCCESS;
    KeyTable& t = Keys();
    std::lock_guard<std::mutex> hold(t.lock);
    // Closing a handle twice fails the second time, as nothing is left to erase.
    return t.keys.erase(value) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
