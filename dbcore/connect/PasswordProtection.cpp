/*
 * Seals passwords with AES-256-GCM and opens them again; a four-byte mark at the front of a sealed
 * value tells which key it needs. Sealing chooses the key by the calling thread's scope, while
 * opening ignores the scope and goes by the mark. The per-user key is sought in the secret store
 * first and then in the key file, and only sealing may create it. The choice of store is shared by
 * all threads under a lock. A failure to seal gives an empty text.
 */
#include "dbcore/connect/PasswordProtection.h"

#include "pelmarlib/core/Base64.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/fs/PathMap.h"

#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Key = std::array<unsigned char, 32>;
// No lengths are recorded in a sealed value, so both sizes are part of the stored format: changing
// either makes existing values unreadable.
constexpr size_t kNonce = 12;
constexpr size_t kTag = 16;
// Both marks must stay four bytes long and differ from each other. If the user mark changed,
// values already stored would no longer be recognised and UnprotectPassword would return them as
// clear passwords.
constexpr char kUserMark[4] = {'T', '2', 'P', '1'};
constexpr char kMemoryMark[4] = {'T', '2', 'M', '1'};

// Without a guard a thread seals for memory only, so such a value cannot be opened by another
// process.
thread_local PasswordScope t_scope = PasswordScope::kMemory;

// The desktop's secret service, asked only with a session bus so that nothing starts one.
class CLibSecretStore : public CSecretKeyStore {
public:
    // A service that failed once (none behind the bus, a locked collection) is not asked again in
    // this process, so a missing service costs one time-out, not one per password.
    std::optional<std::string> Lookup(const CString& keyPath) override {
        // Held during the call to the service, so a second thread waits for the first answer or
        // failure instead of asking in parallel.
        std::lock_guard<std::mutex> guard(m_lock);
        const std::string path = keyPath.ToUtf8();
        // Checked before m_bBroken: a key already fetched stays usable even if the service fails
        // later.
        if (const auto known = m_known.find(path); known != m_known.end())
            return known->second;
        if (m_bBroken)
            return std::nullopt;
        GError* pError = nullptr;
        gchar* pValue =
            secret_password_lookup_sync(Schema(), nullptr, &pError, "key-file", path.c_str(), nullptr);
        if (pError != nullptr) {
            g_error_free(pError);
            m_bBroken = true;
        }
        // A missing entry is no error and is not remembered, so the next lookup asks the service
        // again.
        if (pValue == nullptr)
            return std::nullopt;
        // Copied first, because secret_password_free wipes and releases the service's buffer.
        std::string value(pValue);
        secret_password_free(pValue);
        m_known[path] = value;
        return value;
    }
    bool Store(const CString& keyPath, const std::string& key) override {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_bBroken)
            return false;
        GError* pError = nullptr;
        const std::string path = keyPath.ToUtf8();
        const gboolean ok =
            secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "Tandor2 connections key",
                                       key.c_str(), nullptr, &pError, "key-file", path.c_str(), nullptr);
        if (pError != nullptr) {
            g_error_free(pError);
            m_bBroken = true;
        }
        if (ok == FALSE)
            return false;
        // Remembered only after the service has accepted the key, so Lookup does not return one
        // that was never stored.
        m_known[path] = key;
        return true;
    }

private:
    static const SecretSchema* Schema() {
        // The schema name and the "key-file" attribute are what an entry is found by; changing
        // either would hide keys stored earlier. The null name ends the attribute list.
        static const SecretSchema schema = {
            "org.pelmar.tandor2.ConnectionsKey",
            SECRET_SCHEMA_NONE,
            {{"key-file", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
            0,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr};
        return &schema;
    }

    std::mutex m_lock;
    bool m_bBroken = false;
    std::map<std::string, std::string> m_known;
};

std::mutex s_storeLock;
// Tells "never set" from "set to null": the first uses the desktop's store, the second uses none.
// The pointer is not owned, and it is used after the lock is released, so a store must outlive the
// calls that may still hold it.
bool s_bStoreSet = false;
CSecretKeyStore* s_pStore = nullptr;

CSecretKeyStore* CurrentStore() {
    std::lock_guard<std::mutex> guard(s_storeLock);
    return s_bStoreSet ? s_pStore : DesktopSecretStore();
}

// Made on first use; the language guarantees that a static local is initialised once even when
// several threads arrive together.
const Key& MemoryKey() {
    static const Key key = [] {
        Key k{};
        if (RAND_bytes(k.data(), static_cast<int>(k.size())) != 1)
            k.fill(0); // still never the clear text; the copy merely cannot be opened again
        return k;
    }();
    return key;
}

// A single read may return fewer bytes than asked, hence the loop. A 20-byte file read for 32
// leaves 12 to go, and the next read returns 0, so the result is false.
bool ReadAll(int fd, unsigned char* p, size_t n) {
    while (n > 0) {
        const ssize_t r = read(fd, p, n);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

std::optional<Key> KeyFromText(const std::string& text) {
    const std::vector<BYTE> bytes = Base64Decode(text.data(), text.size());
    Key key{};
    // The text must decode to exactly 32 bytes; a shorter or longer one is refused, not padded or
    // cut.
    if (bytes.size() != key.size())
        return std::nullopt;
    std::memcpy(key.data(), bytes.data(), key.size());
    return key;
}

// The per-user key: from the secret service, else from the key file. A missing key is made when
// asked, in the secret service where one answers, else in the file with mode 0600.
std::optional<Key> UserKey(bool bCreate) {
    const CString keyPath = PasswordKeyPath();
    CSecretKeyStore* pStore = CurrentStore();
    if (pStore != nullptr) {
        // An entry in the store is final: if its text is no valid key the result is none, and the
        // key file is not tried.
        if (const std::optional<std::string> stored = pStore->Lookup(keyPath))
            return KeyFromText(*stored);
    }
    std::string native;
    if (!platform::ToNativePath(keyPath.GetString(), native))
        return std::nullopt;
    Key key{};
    int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const bool ok = ReadAll(fd, key.data(), key.size());
        close(fd);
        if (ok)
            return key;
        // A key file that is too short is not replaced. A new key could not open anything sealed
        // with the old one.
        return std::nullopt;
    }
    if (!bCreate || RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        return std::nullopt;
    // Once the store has taken the key no file is written. If it refuses, the same key goes to the
    // file below.
    if (pStore != nullptr && pStore->Store(keyPath, Base64EncodeA(key.data(), key.size(), BASE64_NOCRLF)))
        return key;
    CreatePath(ReplaceFolderNames(u"%AppData%"));
    // Written under a temporary name and linked into place, so a reader never sees half a key and
    // two writers agree on the first one.
    const std::string temp = native + ".tmp" + std::to_string(getpid());
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    // The mode given to open counts only for a newly created file; this call also corrects a
    // leftover one.
    fchmod(fd, 0600);
    // The data must be on disk before the final name points to it, so fsync comes before link.
    const bool written =
        write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0;
    close(fd);
    // Unlike rename, link fails when the name already exists, so a key written meanwhile by
    // another process is kept.
    const bool linked = written && link(temp.c_str(), native.c_str()) == 0;
    unlink(temp.c_str());
    // Another writer was first, so its key is read and used. Passing false keeps this second call
    // from creating a key again.
    if (!linked)
        return written ? UserKey(false) : std::nullopt;
    return key;
}

// Builds mark, nonce, cipher text and tag in that order. GCM keeps the length, so an 8-byte
// password gives 4 + 12 + 8 + 16 = 40 bytes, or 56 base64 characters. An empty result means
// failure.
std::string Encrypt(const Key& key, const char* mark, const std::string& plain) {
    std::string out(mark, 4);
    unsigned char nonce[kNonce];
    // A fresh nonce for each value is essential: GCM loses its protection when a nonce repeats
    // under the same key. It also makes two seals of one password differ.
    if (RAND_bytes(nonce, sizeof nonce) != 1)
        return {};
    out.append(reinterpret_cast<const char*>(nonce), kNonce);
    std::vector<unsigned char> cipher(plain.size() + 16);
    unsigned char tag[kTag];
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    int total = 0;
    bool ok =
        ctx != nullptr && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx, cipher.data(), &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx, cipher.data() + total, &len) == 1;
    total += len;
    // The tag exists only after the final step, so it cannot be fetched earlier.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTag, tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return {};
    out.append(reinterpret_cast<const char*>(cipher.data()), static_cast<size_t>(total));
    out.append(reinterpret_cast<const char*>(tag), kTag);
    return out;
}

std::optional<std::string> Decrypt(const Key& key, const std::vector<BYTE>& data) {
    if (data.size() < 4 + kNonce + kTag)
        return std::nullopt;
    const unsigned char* nonce = data.data() + 4;
    const unsigned char* cipher = nonce + kNonce;
    // What is left after the 32 fixed bytes: a 40-byte value holds 8 bytes of cipher text. The
    // size check above keeps this from wrapping below zero.
    const size_t nCipher = data.size() - 4 - kNonce - kTag;
    unsigned char tag[kTag];
    std::memcpy(tag, cipher + nCipher, kTag);
    std::vector<unsigned char> plain(nCipher + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    int total = 0;
    bool ok = ctx != nullptr && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx, plain.data(), &len, cipher, static_cast<int>(nCipher)) == 1;
    total = len;
    // The tag has to be set before the final step, which compares it. Until that succeeds the
    // decrypted bytes are unverified, so a wrong key or a changed byte gives none instead of
    // garbage.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTag, tag) == 1 &&
         EVP_DecryptFinal_ex(ctx, plain.data() + total, &len) == 1;
    total += len;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(plain.data()), static_cast<size_t>(total));
}

// Gives the password only when the value decodes, carries a known mark and passes the tag check;
// everything else gives none.
std::optional<CString> Open(LPCTSTR pszValue) {
    if (pszValue == nullptr || *pszValue == 0)
        return std::nullopt;
    const std::vector<BYTE> data = Base64Decode(pszValue, std::char_traits<char16_t>::length(pszValue));
    if (data.size() < 4 + kNonce + kTag)
        return std::nullopt;
    std::optional<std::string> plain;
    if (std::memcmp(data.data(), kMemoryMark, 4) == 0)
        plain = Decrypt(MemoryKey(), data);
    else if (std::memcmp(data.data(), kUserMark, 4) == 0) {
        // Opening passes false, since a key created now could not fit a value sealed earlier.
        if (const std::optional<Key> key = UserKey(false))
            plain = Decrypt(*key, data);
    }
    if (!plain)
        return std::nullopt;
    return CString::FromUtf8(*plain);
}

} // namespace

CPasswordScope::CPasswordScope(PasswordScope scope) : m_previous(t_scope) {
    t_scope = scope;
}

// Restores the scope found on entry, so guards can be nested if they end in reverse order on the
// thread that made them.
CPasswordScope::~CPasswordScope() {
    t_scope = m_previous;
}

PasswordScope CPasswordScope::Current() {
    return t_scope;
}

CSecretKeyStore* DesktopSecretStore() {
    const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus == nullptr || *bus == 0)
        return nullptr;
    // One object for the whole process, so its remembered keys and its failure flag last between
    // calls. The bus variable is still checked each time.
    static CLibSecretStore s_desktop;
    return &s_desktop;
}

// Handing the returned pointer back restores the earlier store, but the choice then counts as set
// and the bus variable is no longer consulted.
CSecretKeyStore* SetSecretKeyStore(CSecretKeyStore* pStore) {
    std::lock_guard<std::mutex> guard(s_storeLock);
    CSecretKeyStore* pPrevious = s_bStoreSet ? s_pStore : DesktopSecretStore();
    s_pStore = pStore;
    s_bStoreSet = true;
    return pPrevious;
}

CString PasswordKeyPath() {
    return ReplaceFolderNames(u"%AppData%\\connections.key");
}

CString ProtectPassword(LPCTSTR pszPassword) {
    // Leaves before any key is touched, so an empty password or the all-users scope does not
    // create a per-user key.
    if (pszPassword == nullptr || *pszPassword == 0 || t_scope == PasswordScope::kAllUsers)
        return CString();
    const std::string plain = CString(pszPassword).ToUtf8();
    std::string sealed;
    if (t_scope == PasswordScope::kMemory) {
        sealed = Encrypt(MemoryKey(), kMemoryMark, plain);
    } else if (const std::optional<Key> key = UserKey(true)) {
        sealed = Encrypt(*key, kUserMark, plain);
    }
    if (sealed.empty())
        return CString();
    // Line breaks are left out because IsSealedPassword accepts only the base64 alphabet; a broken
    // line would make the value look like a clear password.
    return Base64Encode(reinterpret_cast<const BYTE*>(sealed.data()), sealed.size(), BASE64_NOCRLF);
}

// The order of the tests decides the meaning: a value that opens gives its password, one that only
// looks sealed gives an empty text, and the rest is returned unchanged as clear text.
CString UnprotectPassword(LPCTSTR pszValue) {
    if (std::optional<CString> plain = Open(pszValue))
        return *plain;
    if (IsSealedPassword(pszValue))
        return CString();
    return CString(pszValue != nullptr ? pszValue : u"");
}

// Does the full decryption, so it may ask the secret store or read the key file, unlike
// IsSealedPassword, which needs no key.
bool IsProtectedPassword(LPCTSTR pszValue) {
    return Open(pszValue).has_value();
}

bool IsSealedPassword(LPCTSTR pszValue) {
    if (pszValue == nullptr || *pszValue == 0)
        return false;
    // Only the alphabet the writer uses: a clear password with other characters is never taken for
    // a sealed one, while a damaged or cut value still is.
    for (LPCTSTR p = pszValue; *p != 0; ++p) {
        const char16_t c = *p;
        const bool bBase64 = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                             (c >= u'0' && c <= u'9') || c == u'+' || c == u'/' || c == u'=';
        if (!bBase64)
            return false;
    }
    const std::vector<BYTE> data = Base64Decode(pszValue, std::char_traits<char16_t>::length(pszValue));
    // Four bytes are enough here, whereas Open needs at least 32: a value cut down to its mark
    // still counts as sealed and is not returned as a password.
    return data.size() >= 4 &&
           (std::memcmp(data.data(), kUserMark, 4) == 0 || std::memcmp(data.data(), kMemoryMark, 4) == 0);
}
