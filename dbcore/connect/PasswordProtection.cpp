#include "dbcore/connect/PasswordProtection.h"

#include "pelmarlib/core/Base64.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/fs/PathMap.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Key = std::array<unsigned char, 32>;
constexpr size_t kNonce = 12;
constexpr size_t kTag = 16;
constexpr char kUserMark[4] = {'T', '2', 'P', '1'};
constexpr char kMemoryMark[4] = {'T', '2', 'M', '1'};

thread_local PasswordScope t_scope = PasswordScope::kMemory;

const Key& MemoryKey() {
    static const Key key = [] {
        Key k{};
        if (RAND_bytes(k.data(), static_cast<int>(k.size())) != 1)
            k.fill(0); // still never the clear text; the copy merely cannot be opened again
        return k;
    }();
    return key;
}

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

// The per-user key, made with mode 0600 when missing. With bCreate false a missing key is none.
std::optional<Key> UserKey(bool bCreate) {
    std::string native;
    if (!platform::ToNativePath(PasswordKeyPath().GetString(), native))
        return std::nullopt;
    Key key{};
    int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        const bool ok = ReadAll(fd, key.data(), key.size());
        close(fd);
        if (ok)
            return key;
        return std::nullopt;
    }
    if (!bCreate || RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        return std::nullopt;
    CreatePath(ReplaceFolderNames(u"%AppData%"));
    // Written under a temporary name and linked into place, so a reader never sees half a key and
    // two writers agree on the first one.
    const std::string temp = native + ".tmp" + std::to_string(getpid());
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::nullopt;
    fchmod(fd, 0600);
    const bool written =
        write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && fsync(fd) == 0;
    close(fd);
    const bool linked = written && link(temp.c_str(), native.c_str()) == 0;
    unlink(temp.c_str());
    if (!linked)
        return written ? UserKey(false) : std::nullopt;
    return key;
}

std::string Encrypt(const Key& key, const char* mark, const std::string& plain) {
    std::string out(mark, 4);
    unsigned char nonce[kNonce];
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
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTag, tag) == 1 &&
         EVP_DecryptFinal_ex(ctx, plain.data() + total, &len) == 1;
    total += len;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(plain.data()), static_cast<size_t>(total));
}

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

CPasswordScope::~CPasswordScope() {
    t_scope = m_previous;
}

PasswordScope CPasswordScope::Current() {
    return t_scope;
}

CString PasswordKeyPath() {
    return ReplaceFolderNames(u"%AppData%\\connections.key");
}

CString ProtectPassword(LPCTSTR pszPassword) {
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
    return Base64Encode(reinterpret_cast<const BYTE*>(sealed.data()), sealed.size(), BASE64_NOCRLF);
}

CString UnprotectPassword(LPCTSTR pszValue) {
    if (std::optional<CString> plain = Open(pszValue))
        return *plain;
    return CString(pszValue != nullptr ? pszValue : u"");
}

bool IsProtectedPassword(LPCTSTR pszValue) {
    return Open(pszValue).has_value();
}
