#pragma once
// Signatures of exchange packages, so that the receiver knows which organisation sent a package.
//
// The organisation's Ed25519 key is a deployment file (the setting TANDOR2_EXCHANGE_KEY names it,
// else "exchange.key" in the all-users folder), mode 0600, made on the first export that finds it
// missing. It is never built in, nor kept in the database or a backup.
//
// What is signed is a SHA-512 digest over the package's "Header" and "Data" streams as stored (the
// compound form), or over the bytes before the signature element (the XML form), so a package of
// any size is signed and checked in one pass over the file. The signature and the public key
// travel in the stream "Signature" (flag byte 0, "T2SIG1", algorithm 1, 32 key bytes, 64 signature
// bytes), or in the element "<Signature ALG='Ed25519' KEY='hex'>hex</Signature>" just before
// "</XML>"; readers that do not know them never look at them.

#include "platform/base/Types.h"
#include "platform/base/fs/FileLock.h"
#include "platform/base/string/CString.h"

#include <string>

class CExchangeKey {
public:
    CExchangeKey() = default;
    ~CExchangeKey();
    CExchangeKey(const CExchangeKey&) = delete;
    CExchangeKey& operator=(const CExchangeKey&) = delete;

    // The key file's native path: the setting, else the all-users folder's "exchange.key"; empty
    // when neither can be named.
    static std::string KeyFilePath();

    // Reads the key of the file; with bCreate a missing file is made first (mode 0600, written
    // under a temporary name and linked into place, so two programs starting at once share one
    // key). A file that others may read, or that holds no Ed25519 key, is refused. FALSE with the
    // reason in sError.
    BOOL Load(const std::string& sNativePath, BOOL bCreate, CString& sError);
    // Load of KeyFilePath() with bCreate.
    BOOL LoadOrCreate(CString& sError) { return Load(KeyFilePath(), TRUE, sError); }

    BOOL IsLoaded() const { return m_pKey != nullptr; }
    // The last Load found no file and made the key.
    bool WasCreated() const { return m_bCreated; }
    // The 32 bytes of the public key.
    const std::string& GetPublicKey() const { return m_publicKey; }
    // The 64 bytes of the signature of a text; empty on a failure.
    std::string Sign(const std::string& message) const;

private:
    void* m_pKey = nullptr; // EVP_PKEY
    std::string m_publicKey;
    bool m_bCreated = false;
};

enum PACKAGE_SIGNATURE : int {
    psUnsigned = 0,
    // A signature that does not match the package, or a signature part that cannot be read.
    psBadSignature = 1,
    psGood = 2,
};

struct PackageSignatureCheck {
    PACKAGE_SIGNATURE state = psUnsigned;
    std::string publicKey; // 32 bytes, with psGood
    CString publicKeyHex;  // lower-case hex of publicKey
    CString fingerprint;   // ExchangeKeyFingerprint of publicKey
};

// The first 20 bytes of the SHA-256 of the key in upper-case hex, in groups of four digits: what
// the user compares with the sender over the telephone.
CString ExchangeKeyFingerprint(const std::string& publicKey);
// Lower-case hex and back; FromHex fails on anything but an even count of hex digits.
std::string ToHex(const std::string& bytes);
bool FromHex(const std::string& hex, std::string& bytes);

// Signs a finished package in place (either form, told by its first bytes); FALSE when the file
// cannot be read or written, is of neither form, or is signed already.
BOOL SignPackageFile(LPCTSTR pszPath, const CExchangeKey& key);
// Whether the package is signed and whether the signature matches it; a file that cannot be read,
// or is of neither form, has a bad signature.
PackageSignatureCheck VerifyPackageFile(LPCTSTR pszPath);

// A package copied once into a private file (mode 0600, in a folder "tandor2-package-*" of its
// own, mode 0700, under the temporary folder), so that what is verified, asked about and merged are
// the same bytes however the original is replaced meanwhile. The copy goes with the object; while
// it lives, a lock on it (FileLock) tells other programs that it is in use.
class CPackageCopy {
public:
    // The largest package taken: the most a compound file of 512-byte sectors may hold, which also
    // bounds the text form; and the room the copy leaves free in the temporary folder.
    static constexpr ULONGLONG kMaxPackageBytes = ULONGLONG(2) << 30;
    static constexpr ULONGLONG kFreeSpaceMargin = ULONGLONG(64) << 20;

    CPackageCopy() = default;
    ~CPackageCopy();
    CPackageCopy(const CPackageCopy&) = delete;
    CPackageCopy& operator=(const CPackageCopy&) = delete;

    // FALSE when the original cannot be read (or is no regular file) or the copy cannot be written,
    // and when the original is longer than a package may be or its bytes need more room than the
    // temporary folder has (IsTooLarge): the copy stops there. The holes of a sparse original stay
    // holes in the copy, so the room it takes is what was read, not the original's length.
    BOOL Make(LPCTSTR pszOriginal);
    // The copy's path, empty before Make succeeded.
    const CString& GetPath() const { return m_path; }
    // Make failed on the size of the original.
    bool IsTooLarge() const { return m_bTooLarge; }
    // The most data Make copies now: kMaxPackageBytes, or less as the temporary folder's room less
    // the margin is.
    static ULONGLONG MostBytes();

    // Removes the copies of the temporary folder that no running program holds (a killed import's);
    // a folder still without its copy is left for a minute, to the program that is making it. Only
    // what this user made goes: a folder of the copies' name, owned by the user and closed to others
    // (0700), holding nothing but the user's own plain files; any other folder stays whole.
    static void RemoveLeftovers();

private:
    void Remove();

    std::string m_folder;
    std::string m_file;
    CString m_path;
    platform::FileLock m_lock;
    bool m_bTooLarge = false;
};
