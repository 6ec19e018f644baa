#pragma once
// Passwords of stored connection configurations are never written in clear. A protected value is
// base64 of a mark, a nonce, the AES-256-GCM cipher text and its tag. The per-user key is kept by the
// desktop's secret service where one runs, else in "%AppData%\connections.key" (mode 0600); either
// is made on first use. Copies made in memory use a key that lives only in the process. Files for
// all users carry no password at all.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <optional>
#include <string>

enum class PasswordScope {
    kMemory,   // copies inside the process
    kUser,     // the per-user file
    kAllUsers, // the all-users file: nothing is written
};

// The scope the configuration writers use on this thread while the guard lives.
class CPasswordScope {
public:
    explicit CPasswordScope(PasswordScope scope);
    ~CPasswordScope();
    CPasswordScope(const CPasswordScope&) = delete;
    CPasswordScope& operator=(const CPasswordScope&) = delete;
    static PasswordScope Current();

private:
    PasswordScope m_previous;
};

// The protected form for the current scope; empty for an empty password, for the all-users scope
// and when no key can be had (never the clear text).
CString ProtectPassword(LPCTSTR pszPassword);
// A value that decodes as a protected form under one of the keys gives the password. A value in the
// protected form that cannot be opened here (sealed with another user's or computer's key, or
// damaged) gives an empty text: its bytes are never taken for the password. Any other value is the
// password itself (an old clear-text file).
CString UnprotectPassword(LPCTSTR pszValue);
// True when the value is a protected form this process can open.
bool IsProtectedPassword(LPCTSTR pszValue);
// True when the value has the protected form, whether or not it can be opened here.
bool IsSealedPassword(LPCTSTR pszValue);

// The key file; tests point it elsewhere through %AppData%.
CString PasswordKeyPath();

// A keeper of the per-user key outside the file system, asked before the key file.
class CSecretKeyStore {
public:
    virtual ~CSecretKeyStore() = default;
    // The key stored for the key file's path, or none.
    virtual std::optional<std::string> Lookup(const CString& keyPath) = 0;
    virtual bool Store(const CString& keyPath, const std::string& key) = 0;
};
// The desktop's secret service (libsecret) while a session bus is there, else null.
CSecretKeyStore* DesktopSecretStore();
// Replaces the store that is asked (null: none, the file only); returns the one before. Until
// called, the desktop's is asked.
CSecretKeyStore* SetSecretKeyStore(CSecretKeyStore* pStore);
