#pragma once
// The profile store: the layer's stand-in for the registry. Keys form trees under a few roots; key
// and value names compare without regard to case (each UTF-16 unit upper-cased, as file names) and
// keep the case they were first written with; values are typed as Win32 types them (REG_DWORD,
// REG_SZ, REG_BINARY, ...).
//
// Each key is a folder below the store's folder (by default "pelmar-profile" in the user's
// configuration folder), holding the file ".key" with the key's name and values. A change takes the
// store's file lock, reads the key's file again, writes a temporary file and renames it over the
// old one, so readers always see a whole file and two processes never lose each other's writes.
// Nothing is cached: every read goes to the file.
//
// A key file that cannot be read as a whole counts as an empty key; the next change of that key
// keeps it as ".key.damaged" before writing a new one. Failures set the last error.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

namespace platform {

enum class ProfileRoot { ClassesRoot, CurrentUser, LocalMachine, Users, IniFiles };

// A value as stored: its type and its bytes. Texts are UTF-16LE with the terminator.
struct ProfileValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;

    static ProfileValue Number(DWORD value);
    static ProfileValue Text(std::u16string_view text, DWORD type = REG_SZ);
    static ProfileValue Bytes(const void* data, size_t size);

    // False when the value is not of that kind (a text is REG_SZ or REG_EXPAND_SZ).
    bool GetNumber(DWORD& value) const;
    bool GetText(std::u16string& text) const;
};

// Key paths are backslash-separated, relative to the root; empty parts are skipped, so "" is the
// root itself. A value name of "" is the key's default value.
bool ProfileKeyExists(ProfileRoot root, std::u16string_view path);
bool CreateProfileKey(ProfileRoot root, std::u16string_view path);
// ERROR_FILE_NOT_FOUND when the key or the value is not there.
bool ReadProfileValue(ProfileRoot root, std::u16string_view path, std::u16string_view name,
                      ProfileValue& value);
// Creates the key and its parents as needed.
bool WriteProfileValue(ProfileRoot root, std::u16string_view path, std::u16string_view name,
                       const ProfileValue& value);
bool DeleteProfileValue(ProfileRoot root, std::u16string_view path, std::u16string_view name);
// The key with everything below it. The root itself cannot be deleted.
bool DeleteProfileKey(ProfileRoot root, std::u16string_view path);
// Sub-key names in Windows' order (case-insensitive); value names in the order first written.
bool ListProfileSubKeys(ProfileRoot root, std::u16string_view path, std::vector<std::u16string>& names);
bool ListProfileValues(ProfileRoot root, std::u16string_view path, std::vector<std::u16string>& names);

// The store's native folder.
std::string GetProfileStoreFolder();
// Tests: keep the store in another native folder ("" goes back to the default) ...
void UseProfileStoreFolder(const std::string& nativeFolder);
// ... and empty it.
void ResetProfileStore();

} // namespace platform
