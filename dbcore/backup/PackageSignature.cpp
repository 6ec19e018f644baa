/*
 * Signs exchange packages with an organisation's Ed25519 key and checks such signatures, for
 * compound files and for XML files alike. CExchangeKey finds, makes and loads the key file;
 * SignPackageFile needs a loaded key, tells the form from the file's first bytes and adds a
 * signature stream or a signature element. VerifyPackageFile takes the same fork and rebuilds the
 * same PackageDigest, so the signing and the verifying half must change together. CPackageCopy
 * makes a private copy of a package in the temporary folder, held under a lock for as long as the
 * copy exists, which is how RemoveLeftovers tells a copy in use from an abandoned one.
 */
#include "dbcore/backup/PackageSignature.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CSSFile.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/storage/COleStreamFile.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string_view>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Hashed ahead of the package's contents, so that a signature over other data does not fit a
// package. A change of a single byte here makes the signatures already given fail.
constexpr char kDigestLabel[] = "Tandor2 exchange package 1\n";
// Six characters: the stream is a zero byte at 0, this at 1 to 6, the algorithm byte 1 at 7, the
// key at 8 to 39 and the signature at 40 to 103, 104 bytes in all.
constexpr char kStreamMagic[] = "T2SIG1";
constexpr size_t kKeyBytes = 32;
constexpr size_t kSignatureBytes = 64;
// Flag byte, magic, algorithm, key, signature.
constexpr size_t kStreamBytes = 1 + 6 + 1 + kKeyBytes + kSignatureBytes;
constexpr char kXMLEnd[] = "</XML>";
// These 30 characters, 64 of key hex, "'>", 128 of signature hex, "</Signature>" and "</XML>" make
// 242, which is why a tail of 512 bytes holds the whole element.
constexpr char kXMLOpen[] = "<Signature ALG='Ed25519' KEY='";
// The tail that is searched for the signature element: the element and "</XML>" fit well in it.
constexpr long kXMLTail = 512;
// Past this size ReadSmallFile returns an empty text, which Load then reports as a file without a
// key.
constexpr size_t kMaxKeyFile = 16384;

// Without an application object the text is shown untranslated, so errors can be reported without
// one.
CString Tr(LPCWSTR pszText) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, u"CExchangeKey::Load", TRUE))
                                 : CString(pszText);
}

struct DigestDeleter {
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct BioDeleter {
    void operator()(BIO* p) const { BIO_free(p); }
};

// SHA-512 of the label, the form letter and what follows.
class PackageDigest {
public:
    // The form letter, 'C' or 'X', keeps the digest of one form from standing for the other. The
    // label and the letter go through Add, which does nothing if the setup failed.
    explicit PackageDigest(char form) : m_ctx(EVP_MD_CTX_new()) {
        m_bOk = m_ctx != nullptr && EVP_DigestInit_ex(m_ctx.get(), EVP_sha512(), nullptr) == 1;
        Add(kDigestLabel, sizeof(kDigestLabel) - 1);
        Add(&form, 1);
    }
    // The first failure sticks: later calls add nothing and Finish returns an empty string, so
    // callers need to test only the final result.
    void Add(const void* pData, size_t nBytes) {
        if (m_bOk && nBytes != 0)
            m_bOk = EVP_DigestUpdate(m_ctx.get(), pData, nBytes) == 1;
    }
    // Lowest byte first whatever the machine's byte order: 258 is added as 02 01 and six zero
    // bytes.
    void AddLength(ULONGLONG n) {
        unsigned char bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<unsigned char>(n >> (8 * i));
        Add(bytes, sizeof(bytes));
    }
    // Empty on a failure.
    std::string Finish() {
        // Finalising ends the context, so a digest object gives one result, 64 bytes for SHA-512.
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int nOut = 0;
        if (!m_bOk || EVP_DigestFinal_ex(m_ctx.get(), out, &nOut) != 1)
            return std::string();
        return std::string(reinterpret_cast<const char*>(out), nOut);
    }

private:
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> m_ctx;
    // Stays true only while each OpenSSL call so far has succeeded.
    bool m_bOk = false;
};

// None also stands for a file that could not be opened or read; signing then fails and verifying
// reports a bad signature.
enum class Form { None, Compound, XML };

// The contents decide, not the file's extension.
Form FormOf(const std::string& native) {
    // A FIFO or a device is of neither form, and is never waited for.
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Form::None;
    unsigned char head[8] = {};
    struct stat info {};
    // The type is tested before the read, and -1 fails both length tests below, so something other
    // than a regular file ends as None.
    const ssize_t n = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::read(fd, head, sizeof(head)) : -1;
    ::close(fd);
    static const unsigned char kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (n == 8 && std::memcmp(head, kCompound, 8) == 0)
        return Form::Compound;
    // Five bytes are enough here, while the compound form needs all eight. The comparison is
    // exact: an XML declaration or a byte order mark before "<XML>" makes the file None.
    if (n >= 5 && std::memcmp(head, "<XML>", 5) == 0)
        return Form::XML;
    return Form::None;
}

// Adds the named stream's stored bytes, its name and length first.
bool AddStream(CSSFile& file, LPCTSTR pszName, PackageDigest& digest) {
    COleStreamFile stream;
    if (!file.OpenStream(pszName, stream, STGM_READ | STGM_SHARE_EXCLUSIVE))
        return false;
    try {
        const ULONGLONG nLength = stream.GetLength();
        const std::string name = CString(pszName).ToUtf8();
        // The extra byte is the string's terminating zero, which ends the name in the digest. With
        // the length after it, bytes moved from the end of one stream to the start of the next
        // change the digest.
        digest.Add(name.data(), name.size() + 1);
        digest.AddLength(nLength);
        std::vector<char> buffer(1 << 16);
        ULONGLONG nRead = 0;
        // The length has already been hashed, so a stream that ends before it is a failure and not
        // a shorter stream.
        while (nRead < nLength) {
            const UINT n = stream.Read(buffer.data(), UINT(buffer.size()));
            if (n == 0)
                return false;
            digest.Add(buffer.data(), n);
            nRead += n;
        }
        stream.Close();
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return true;
}

// Header comes before Data both when signing and when verifying; another order gives another
// digest. The Signature stream is left out, since it is added after the digest is taken.
std::string CompoundDigest(CSSFile& file) {
    PackageDigest digest('C');
    if (!AddStream(file, u"Header", digest) || !AddStream(file, u"Data", digest))
        return std::string();
    return digest.Finish();
}

// The digest of the first nBytes of the file.
std::string XMLDigest(std::FILE* pFile, long nBytes) {
    // Reads from the start whatever the position was, and leaves the position after the last byte
    // hashed, so a caller that writes next has to seek first.
    PackageDigest digest('X');
    if (std::fseek(pFile, 0, SEEK_SET) != 0)
        return std::string();
    std::vector<char> buffer(1 << 16);
    long nLeft = nBytes;
    while (nLeft > 0) {
        // The last piece is cut to what is left: for 70000 bytes the reads are 65536 and 4464.
        // Fewer bytes than asked for means the file is shorter than the caller measured, and there
        // is no digest.
        const size_t nWant = size_t(std::min<long>(nLeft, long(buffer.size())));
        const size_t n = std::fread(buffer.data(), 1, nWant, pFile);
        if (n != nWant)
            return std::string();
        digest.Add(buffer.data(), n);
        nLeft -= long(n);
    }
    return digest.Finish();
}

bool VerifySignature(const std::string& publicKey, const std::string& message, const std::string& signature) {
    // The lengths are tested before the raw pointers go to OpenSSL. An empty message is refused
    // because an empty string is how a failed digest looks.
    if (publicKey.size() != kKeyBytes || signature.size() != kSignatureBytes || message.empty())
        return false;
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
        publicKey.size()));
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx(EVP_MD_CTX_new());
    // Ed25519 takes no separate hash, hence the null digest type, and is checked in one call over
    // the whole message; the message here is the package's SHA-512 digest.
    if (key == nullptr || ctx == nullptr ||
        EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                            signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                            message.size()) == 1;
}

// The key and its fingerprint are filled in only for a signature that fits. psGood says that the
// package matches the key it carries; whether that key belongs to the sender is for the caller to
// decide.
PackageSignatureCheck Checked(const std::string& publicKey, const std::string& digest,
                              const std::string& signature) {
    PackageSignatureCheck check;
    check.state = psBadSignature;
    if (!VerifySignature(publicKey, digest, signature))
        return check;
    check.state = psGood;
    check.publicKey = publicKey;
    check.publicKeyHex = CString::FromUtf8(ToHex(publicKey));
    check.fingerprint = ExchangeKeyFingerprint(publicKey);
    return check;
}

// A storage that cannot be opened counts as badly signed. The state for an unsigned package is
// returned only where the storage opened and its Signature stream did not.
PackageSignatureCheck VerifyCompound(LPCTSTR pszPath) {
    PackageSignatureCheck check;
    CSSFile file;
    if (!file.OpenSSFile(pszPath, STGM_READ | STGM_SHARE_EXCLUSIVE)) {
        check.state = psBadSignature;
        return check;
    }
    std::string stored;
    {
        COleStreamFile stream;
        if (!file.OpenStream(u"Signature", stream, STGM_READ | STGM_SHARE_EXCLUSIVE))
            return check; // unsigned
        try {
            // A stream of another length is not read: stored stays empty and the package ends as
            // badly signed, not as unsigned.
            if (stream.GetLength() == kStreamBytes) {
                stored.resize(kStreamBytes);
                if (stream.Read(stored.data(), UINT(kStreamBytes)) != kStreamBytes)
                    stored.clear();
            }
            stream.Close();
        } catch (CException* e) {
            e->Delete();
            stored.clear();
        }
    }
    // From here on the package does carry a signature, so each early return means a bad one.
    check.state = psBadSignature;
    // The size is tested first, which keeps the fixed offsets after it within the string.
    if (stored.size() != kStreamBytes || stored[0] != 0 || stored.compare(1, 6, kStreamMagic) != 0 ||
        stored[7] != 1)
        return check;
    const std::string digest = CompoundDigest(file);
    if (digest.empty())
        return check;
    return Checked(stored.substr(8, kKeyBytes), digest, stored.substr(8 + kKeyBytes, kSignatureBytes));
}

// The offset of the signature element in the tail, -1 without one.
long FindXMLSignature(const std::string& tail) {
    // The last match counts, so similar text earlier in the tail does not hide the element at the
    // end. The offset is relative to the tail, not to the file.
    const size_t nAt = tail.rfind("<Signature");
    return nAt == std::string::npos ? -1 : long(nAt);
}

PackageSignatureCheck VerifyXML(const std::string& native) {
    PackageSignatureCheck check;
    std::FILE* pFile = std::fopen(native.c_str(), "rb");
    if (pFile == nullptr) {
        check.state = psBadSignature;
        return check;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(pFile, &std::fclose);
    if (std::fseek(pFile, 0, SEEK_END) != 0)
        return check;
    const long nSize = std::ftell(pFile);
    // For a file of 2000 bytes the tail starts at 1488; for one of 300 it starts at 0 and is the
    // whole file.
    const long nTailStart = std::max<long>(0, nSize - kXMLTail);
    std::string tail(size_t(nSize - nTailStart), '\0');
    if (std::fseek(pFile, nTailStart, SEEK_SET) != 0 ||
        std::fread(tail.data(), 1, tail.size(), pFile) != tail.size())
        return check;
    const long nElement = FindXMLSignature(tail);
    if (nElement < 0)
        return check; // unsigned
    check.state = psBadSignature;
    // Exactly the element the export writes, then the end of the file.
    const std::string element = tail.substr(size_t(nElement));
    const size_t nKeyAt = sizeof(kXMLOpen) - 1;
    // 30 + 64 + 2 = 96: the signature's hex takes positions 96 to 223 of the element and the
    // closing tags start at 224.
    const size_t nSigAt = nKeyAt + 2 * kKeyBytes + 2;
    const std::string closing = std::string("</Signature>") + kXMLEnd;
    // The exact size is tested before the comparisons at later offsets, because compare throws
    // when its start lies beyond the string. It also refuses anything appended after "</XML>".
    if (element.compare(0, nKeyAt, kXMLOpen) != 0 ||
        element.size() != nSigAt + 2 * kSignatureBytes + closing.size() ||
        element.compare(nKeyAt + 2 * kKeyBytes, 2, "'>") != 0 ||
        element.compare(nSigAt + 2 * kSignatureBytes, std::string::npos, closing) != 0)
        return check;
    std::string publicKey, signature;
    if (!FromHex(element.substr(nKeyAt, 2 * kKeyBytes), publicKey) ||
        !FromHex(element.substr(nSigAt, 2 * kSignatureBytes), signature))
        return check;
    // Covers what precedes the element, which is what SignXML hashed. An unsigned file of 1764
    // bytes is hashed up to 1758; signed it has 2000 bytes, its tail starts at 1488, the element
    // is at 270 in it, and 1488 + 270 is 1758 again.
    const std::string digest = XMLDigest(pFile, nTailStart + nElement);
    if (digest.empty())
        return check;
    return Checked(publicKey, digest, signature);
}

// Adds the signature as a stream of its own and leaves Header and Data as they are. A package that
// already has a Signature stream is refused, not signed again.
BOOL SignCompound(LPCTSTR pszPath, const CExchangeKey& key) {
    CSSFile file;
    if (!file.OpenSSFile(pszPath, STGM_READWRITE | STGM_SHARE_EXCLUSIVE))
        return FALSE;
    {
        COleStreamFile existing;
        if (file.OpenStream(u"Signature", existing, STGM_READ | STGM_SHARE_EXCLUSIVE))
            return FALSE;
    }
    const std::string digest = CompoundDigest(file);
    // A failed digest or a failed Sign gives an empty string, so the one length test below catches
    // both.
    const std::string signature = digest.empty() ? std::string() : key.Sign(digest);
    if (signature.size() != kSignatureBytes)
        return FALSE;
    // Built with a count because a literal "\0" would give an empty string and move each later
    // field by one byte.
    std::string stored(1, '\0');
    stored += kStreamMagic;
    stored += '\1';
    stored += key.GetPublicKey();
    stored += signature;
    COleStreamFile stream;
    if (!file.CreateStream(u"Signature", stream, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE))
        return FALSE;
    try {
        stream.Write(stored.data(), UINT(stored.size()));
        stream.Close();
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    // The stream is closed before the commit, and the signing counts as done only when the commit
    // reports S_OK.
    IStorage* pRoot = file.GetRootStorage();
    return pRoot != nullptr && pRoot->Commit(STGC_DEFAULT) == S_OK ? TRUE : FALSE;
}

// Works in the file itself: the closing "</XML>" is overwritten by the signature element and a new
// "</XML>", and nothing before it changes.
BOOL SignXML(const std::string& native, const CExchangeKey& key) {
    std::FILE* pFile = std::fopen(native.c_str(), "r+b");
    if (pFile == nullptr)
        return FALSE;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(pFile, &std::fclose);
    const long nEnd = sizeof(kXMLEnd) - 1;
    if (std::fseek(pFile, 0, SEEK_END) != 0)
        return FALSE;
    const long nSize = std::ftell(pFile);
    const long nTailStart = std::max<long>(0, nSize - kXMLTail);
    std::string tail(size_t(nSize - nTailStart), '\0');
    // At least six bytes are required, so that the subtraction in the comparison below cannot go
    // under zero.
    if (nSize < nEnd || std::fseek(pFile, nTailStart, SEEK_SET) != 0 ||
        std::fread(tail.data(), 1, tail.size(), pFile) != tail.size())
        return FALSE;
    // The file must end in "</XML>" to the byte; even a line break after it refuses the signing.
    // So does a signature element already in the tail.
    if (tail.compare(tail.size() - size_t(nEnd), size_t(nEnd), kXMLEnd) != 0 || FindXMLSignature(tail) >= 0)
        return FALSE;
    const std::string digest = XMLDigest(pFile, nSize - nEnd);
    const std::string signature = digest.empty() ? std::string() : key.Sign(digest);
    if (signature.size() != kSignatureBytes)
        return FALSE;
    const std::string element = std::string(kXMLOpen) + ToHex(key.GetPublicKey()) + "'>" + ToHex(signature) +
                                "</Signature>" + kXMLEnd;
    // The seek puts the element over the old closing tag, and C requires one between reading and
    // writing the same stream. fflush hands the data to the system, so that the fsync below has it
    // to put on disk.
    if (std::fseek(pFile, nSize - nEnd, SEEK_SET) != 0 ||
        std::fwrite(element.data(), 1, element.size(), pFile) != element.size() || std::fflush(pFile) != 0)
        return FALSE;
    return ::fsync(::fileno(pFile)) == 0 ? TRUE : FALSE;
}

// Returns an empty string for a file over kMaxKeyFile. The size is tested after each piece, so at
// most one buffer more than the limit is held.
std::string ReadSmallFile(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
        if (text.size() > kMaxKeyFile)
            return std::string();
    }
    return text;
}

// write may take only a part, so the loop goes on from the first byte not yet written. Also used
// for the data of a package copy.
bool WriteAll(int fd, std::string_view text) {
    size_t nDone = 0;
    while (nDone < text.size()) {
        const ssize_t n = ::write(fd, text.data() + nDone, text.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        nDone += size_t(n);
    }
    return true;
}

// A new key written under a temporary name and linked into place; false only when neither this
// key nor another program's is there afterwards.
bool MakeKeyFile(const std::string& path) {
    std::unique_ptr<EVP_PKEY, KeyDeleter> key;
    {
        EVP_PKEY_CTX* pCtx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY* pKey = nullptr;
        // The result of the generation is not tested here: pKey stays null when it fails, and the
        // null test below covers each step.
        if (pCtx != nullptr && EVP_PKEY_keygen_init(pCtx) == 1)
            EVP_PKEY_keygen(pCtx, &pKey);
        EVP_PKEY_CTX_free(pCtx);
        key.reset(pKey);
    }
    if (key == nullptr)
        return false;
    // Written as PKCS#8 PEM without a cipher or passphrase, so the file's mode is what keeps the
    // key private: the file is created 0600, and Load refuses one that is open to others.
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
    if (bio == nullptr ||
        PEM_write_bio_PKCS8PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return false;
    char* pData = nullptr;
    const long nData = BIO_get_mem_data(bio.get(), &pData);
    // Copied, because pData points into memory that belongs to the BIO.
    const std::string pem(pData != nullptr ? pData : "", size_t(std::max<long>(nData, 0)));

    std::error_code error;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // Only a folder made here gets the mode 0700; one that already exists keeps its own.
    if (!parent.empty() && !std::filesystem::exists(parent, error)) {
        std::filesystem::create_directories(parent, error);
        ::chmod(parent.c_str(), 0700);
    }
    // In the same folder as the key, since a hard link cannot cross file systems. The process
    // number keeps two programs that make a key at once from sharing a temporary file.
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The contents are on disk before the link gives them the key's name, so that name does not
    // lead to a half-written key.
    const bool bWritten = WriteAll(fd, pem) && ::fsync(fd) == 0;
    ::close(fd);
    // link refuses to replace: a key another program made meanwhile stays, and this one goes.
    const bool bLinked = bWritten && (::link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
    ::unlink(temporary.c_str());
    return bLinked;
}

} // namespace

// ---- CExchangeKey

CExchangeKey::~CExchangeKey() {
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_pKey));
}

std::string CExchangeKey::KeyFilePath() {
    // The setting is used as a native path just as it stands, without folder names being replaced;
    // an empty one counts as not set.
    if (const char* pSetting = std::getenv("TANDOR2_EXCHANGE_KEY"); pSetting != nullptr && *pSetting)
        return pSetting;
    BOOL bResolved = FALSE;
    const CString path = ReplaceFolderNames(u"%CommonAppData%\\exchange.key", &bResolved);
    std::string native;
    // An empty path means that no place was found, and Load turns it into an error of its own.
    if (!bResolved || !platform::ToNativePath(path, native))
        return std::string();
    return native;
}

BOOL CExchangeKey::Load(const std::string& sNativePath, BOOL bCreate, CString& sError) {
    // The old key goes first, so a failed load leaves the object without a key and not with the
    // previous one.
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_pKey));
    m_pKey = nullptr;
    m_publicKey.clear();
    m_bCreated = false;
    const CString shownPath = CString::FromUtf8(sNativePath);
    // Puts the path into the translated text and returns FALSE, so a failure is a single return
    // statement.
    auto fail = [&](LPCWSTR pszText) {
        sError = Tr(pszText);
        sError.Replace(u"{file}", shownPath);
        return FALSE;
    };
    if (sNativePath.empty())
        return fail(u"Не задан файл ключа организации");
    struct stat info {};
    if (::stat(sNativePath.c_str(), &info) != 0) {
        // A key is made only where the file does not exist and the caller asked for one. With
        // another stat error, such as no access to the folder, a new key would wrongly replace an
        // identity that may still be there.
        if (errno != ENOENT || !bCreate || !MakeKeyFile(sNativePath))
            return fail(u"Не удалось создать ключ организации {file}");
        m_bCreated = true;
    }
    // A key just made is read back from the file as well: if another program linked its key first,
    // that one is used by both.
    const int fd = ::open(sNativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(u"Не удалось прочитать ключ организации {file}");
    // The mode of the file that was opened, not of whatever the name means later.
    const bool bPrivate = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) == 0;
    // Nothing is read from a file that others may access: 0600 & 077 is 0 and passes, 0640 & 077
    // is 040 and is refused.
    const std::string pem = bPrivate ? ReadSmallFile(fd) : std::string();
    ::close(fd);
    if (!bPrivate)
        return fail(u"Ключ организации {file} доступен другим пользователям: права файла должны быть 0600");
    // The BIO reads pem's own memory without copying it, so pem has to outlive it.
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.data(), int(pem.size())));
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(
        bio != nullptr ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    unsigned char raw[kKeyBytes];
    size_t nRaw = sizeof(raw);
    // A readable PEM key of another type, RSA for example, is refused too, since signatures here
    // are Ed25519 only.
    if (key == nullptr || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519 ||
        EVP_PKEY_get_raw_public_key(key.get(), raw, &nRaw) != 1 || nRaw != kKeyBytes)
        return fail(u"Файл {file} не содержит ключа организации");
    // The members are set after the last check, so a loaded key and its public half always come
    // together.
    m_publicKey.assign(reinterpret_cast<const char*>(raw), nRaw);
    m_pKey = key.release();
    return TRUE;
}

// Returns 64 bytes, or an empty string without a key or on a failure; the callers test the length.
std::string CExchangeKey::Sign(const std::string& message) const {
    if (m_pKey == nullptr)
        return std::string();
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx(EVP_MD_CTX_new());
    unsigned char signature[kSignatureBytes];
    // Goes in as the room in the buffer and comes back as the length written.
    size_t nSignature = sizeof(signature);
    if (ctx == nullptr ||
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(m_pKey)) != 1 ||
        EVP_DigestSign(ctx.get(), signature, &nSignature,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
        nSignature != kSignatureBytes)
        return std::string();
    return std::string(reinterpret_cast<const char*>(signature), nSignature);
}

// ---- free functions

std::string ToHex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // Taken as unsigned, because a byte from 0x80 up could otherwise be negative and index before
    // the table. 0xAB gives 'a' (10) and 'b' (11).
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

// Takes digits of either case. An empty text is valid and gives no bytes, so callers that need
// some test for that. After a wrong digit, bytes holds what was converted before it; for an odd
// length it is left as it was.
bool FromHex(const std::string& hex, std::string& bytes) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]);
        const int low = value(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += char(high * 16 + low);
    }
    return true;
}

// The first 20 of the 32 bytes of the key's SHA-256, in groups of four digits: 40 digits and 9
// spaces. An empty text means that the hash failed.
CString ExchangeKeyFingerprint(const std::string& publicKey) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int nDigest = 0;
    if (EVP_Digest(publicKey.data(), publicKey.size(), digest, &nDigest, EVP_sha256(), nullptr) != 1)
        return CString();
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < 20 && i < nDigest; ++i) {
        if (i != 0 && i % 2 == 0)
            text += ' ';
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return CString::FromUtf8(text);
}

// ---- CPackageCopy

CPackageCopy::~CPackageCopy() {
    Remove();
}

// The file goes before the folder, since rmdir takes only an empty one, and the lock is released
// last so that the copy counts as in use until it is gone. A second call finds the names empty and
// removes nothing.
void CPackageCopy::Remove() {
    if (!m_file.empty())
        ::unlink(m_file.c_str());
    if (!m_folder.empty())
        ::rmdir(m_folder.c_str());
    m_lock.Release();
    m_file.clear();
    m_folder.clear();
    m_path.Empty();
}

namespace {

// Used both to make the folders and to recognise them later, so leftovers under an older prefix
// would no longer be found after a change.
constexpr char kCopyPrefix[] = "tandor2-package-";

// The copies' folder name as mkdtemp makes it: the prefix and letters or digits.
bool IsCopyFolderName(const char* pszName) {
    if (std::strncmp(pszName, kCopyPrefix, sizeof(kCopyPrefix) - 1) != 0)
        return false;
    const char* pszTail = pszName + sizeof(kCopyPrefix) - 1;
    if (*pszTail == 0)
        return false;
    for (; *pszTail != 0; ++pszTail) {
        const char c = *pszTail;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// An empty path is a failure too, because the callers look at its last character.
bool TemporaryFolder(std::string& temporary) {
    return platform::ToNativePath(ReplaceFolderNames(u"%temp%").GetString(), temporary) && !temporary.empty();
}

} // namespace

// Deletes the copies of programs that ended without calling Remove. A folder goes only if each
// entry in it passes the checks and can be locked; a single doubtful one keeps the folder whole.
void CPackageCopy::RemoveLeftovers() {
    std::string temporary;
    if (!TemporaryFolder(temporary))
        return;
    const int rootFd = ::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0)
        return;
    // Once this succeeds the DIR owns the descriptor and closes it; only on a failure is it closed
    // by hand. rootFd stays usable for openat and unlinkat while root lives.
    std::unique_ptr<DIR, int (*)(DIR*)> root(::fdopendir(rootFd), ::closedir);
    if (root == nullptr) {
        ::close(rootFd);
        return;
    }
    if (temporary.back() != '/')
        temporary += '/';
    const uid_t user = ::geteuid();
    const time_t now = ::time(nullptr);
    while (const dirent* pEntry = ::readdir(root.get())) {
        if (!IsCopyFolderName(pEntry->d_name))
            continue;
        // Judged by what was opened, never through a link: the user's own folder, closed to
        // everyone else, so nobody else can have put a file into it. The temporary folder may be
        // shared (0777): being root makes no other folder there this user's.
        const int folderFd =
            ::openat(rootFd, pEntry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folderFd < 0)
            continue;
        struct stat info {};
        // The mode must be 0700 with all twelve bits compared, so a set-id or sticky bit also
        // rules the folder out.
        if (::fstat(folderFd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user ||
            (info.st_mode & 07777) != 0700) {
            ::close(folderFd);
            continue;
        }
        std::unique_ptr<DIR, int (*)(DIR*)> inside(::fdopendir(folderFd), ::closedir);
        if (inside == nullptr) {
            ::close(folderFd);
            continue;
        }
        // The path is needed for the lock, which takes a name; the other steps go through the open
        // descriptors.
        const std::string folder = temporary + pEntry->d_name;
        std::vector<std::string> files;
        // The locks stay held until the files are deleted, so no other program can start using a
        // copy between the test and the deletion.
        std::vector<std::unique_ptr<platform::FileLock>> held;
        bool bKeep = false;
        while (const dirent* pFile = ::readdir(inside.get())) {
            if (std::strcmp(pFile->d_name, ".") == 0 || std::strcmp(pFile->d_name, "..") == 0)
                continue;
            struct stat fileInfo {};
            // A copy is a plain file of the user's, readable by nobody else, of one name only.
            if (::fstatat(folderFd, pFile->d_name, &fileInfo, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(fileInfo.st_mode) || fileInfo.st_uid != user || fileInfo.st_nlink != 1 ||
                (fileInfo.st_mode & 077) != 0) {
                bKeep = true;
                break;
            }
            auto pLock = std::make_unique<platform::FileLock>();
            if (!pLock->TryAcquire(CString(platform::FromNativePath(folder + "/" + pFile->d_name).c_str()))) {
                bKeep = true; // in use
                break;
            }
            // Collected now and deleted after the loop, so that a later entry in use does not
            // leave the folder half emptied.
            files.emplace_back(pFile->d_name);
            held.push_back(std::move(pLock));
        }
        // An empty folder may belong to a copy just being started, between its mkdtemp and its
        // lock. One changed 10 seconds ago stays, one of 75 seconds goes.
        if (bKeep || (files.empty() && now - info.st_mtime < 60))
            continue;
        for (const std::string& name : files)
            ::unlinkat(folderFd, name.c_str(), 0);
        ::unlinkat(rootFd, pEntry->d_name, AT_REMOVEDIR);
    }
}

// The smaller of the package bound and the free space less a margin. If the free space cannot be
// found out, the package bound alone holds.
ULONGLONG CPackageCopy::MostBytes() {
    ULONGLONG nMost = kMaxPackageBytes;
    std::string temporary;
    struct statvfs space {};
    if (TemporaryFolder(temporary) && ::statvfs(temporary.c_str(), &space) == 0) {
        const ULONGLONG nFree = ULONGLONG(space.f_bavail) * ULONGLONG(space.f_frsize);
        // The comparison comes first because the numbers are unsigned: less space than the margin
        // gives 0 and does not wrap to a huge bound.
        nMost = std::min(nMost, nFree > kFreeSpaceMargin ? nFree - kFreeSpaceMargin : 0);
    }
    return nMost;
}

BOOL CPackageCopy::Make(LPCTSTR pszOriginal) {
    // An object holds one copy at a time, so an earlier one is deleted even if this call fails.
    Remove();
    // Set only when a size bound was the reason, so a caller can tell that from other failures.
    m_bTooLarge = false;
    std::string original, temporary;
    if (pszOriginal == nullptr || !platform::ToNativePath(pszOriginal, original) ||
        !TemporaryFolder(temporary))
        return FALSE;
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0)
                ::close(fd);
        }
    } source{::open(original.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    // Opened without waiting and taken only as a regular file: a FIFO or a device is no package.
    struct stat info {};
    // The non-waiting flag matters for the open alone and is taken off again before the reading.
    if (source.fd < 0 || ::fstat(source.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(source.fd, F_SETFL, ::fcntl(source.fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return FALSE;
    // A package is no longer than the bound; the room it needs is the data it holds, which for a
    // sparse file is less than its length.
    const ULONGLONG nRoom = MostBytes();
    // st_blocks counts units of 512 bytes. A file of 1 GiB holding 8 of them needs 4096 bytes; a
    // file of 100 bytes that occupies 4096 needs 100, hence the smaller of the two.
    const ULONGLONG nAllocated = ULONGLONG(info.st_blocks) * 512;
    if (ULONGLONG(info.st_size) > kMaxPackageBytes || std::min(ULONGLONG(info.st_size), nAllocated) > nRoom) {
        m_bTooLarge = true;
        return FALSE;
    }
    // mkdtemp makes the folder 0700 and never takes one that exists: nobody else can swap the copy.
    std::string pattern = (temporary.back() == '/' ? temporary : temporary + "/") + kCopyPrefix + "XXXXXX";
    // Writes the name it chose into pattern, in place of the six X.
    if (::mkdtemp(pattern.data()) == nullptr)
        return FALSE;
    m_folder = pattern;
    // The copy keeps the original's file name, so only its folder differs.
    const size_t nSlash = original.rfind('/');
    m_file = m_folder + "/" + (nSlash == std::string::npos ? original : original.substr(nSlash + 1));
    // The lock makes the file and is held before anything is written: a clean-up of another program
    // never takes a copy being made for a leftover.
    if (!m_lock.TryAcquire(CString(platform::FromNativePath(m_file).c_str()))) {
        // The file is not this object's without the lock, so its name is cleared first and Remove
        // tries only the folder.
        m_file.clear();
        Remove();
        return FALSE;
    }
    // Without O_CREAT, since taking the lock has already made the file.
    const int target = ::open(m_file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (target < 0) {
        Remove();
        return FALSE;
    }
    bool bCopied = true;
    // Counts the data read, while offset is the position in the file: holes move offset only, so
    // each has its own bound.
    ULONGLONG nRead = 0;
    off_t offset = 0, end = 0;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        // The original may grow while it is copied: the copy stops past either bound.
        if (nRead > nRoom || ULONGLONG(offset) > kMaxPackageBytes) {
            m_bTooLarge = true;
            bCopied = false;
            break;
        }
        // Only the data is read and written; a hole is skipped and stays one in the copy. Where
        // the file system cannot tell, everything counts as data.
        off_t data = ::lseek(source.fd, offset, SEEK_DATA);
        // ENXIO means that no data follows offset. The end is asked for anew, and if the original
        // has shrunk since, what was already copied sets the length.
        if (data < 0 && errno == ENXIO) {
            end = ::lseek(source.fd, 0, SEEK_END); // nothing but a hole up to the end
            if (end < offset)
                end = offset;
            break;
        }
        if (data < 0)
            data = offset;
        // Keeps a read from running into the next hole: with data at 4096 and a hole at 12288,
        // 8192 bytes are read. When the call fails, the whole buffer is asked for.
        off_t hole = ::lseek(source.fd, data, SEEK_HOLE);
        size_t nWant = buffer.size();
        if (hole > data)
            nWant = size_t(std::min<off_t>(off_t(nWant), hole - data));
        // Reads at a given position, because the lseek calls above move the descriptor's own.
        const ssize_t n = ::pread(source.fd, buffer.data(), nWant, data);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            bCopied = false;
        // Zero bytes means that the original ends at data, which becomes the copy's length; a read
        // error leaves by the same way with bCopied false.
        if (n <= 0) {
            end = data;
            break;
        }
        nRead += ULONGLONG(n);
        // Zeros read where the file system reports no holes become holes all the same.
        const bool bZeros = std::all_of(buffer.begin(), buffer.begin() + n, [](char c) { return c == 0; });
        // The target is positioned before each write, because skipped zeros leave its own position
        // behind.
        if (!bZeros && (::lseek(target, data, SEEK_SET) != data ||
                        !WriteAll(target, std::string_view(buffer.data(), size_t(n))))) {
            bCopied = false;
            break;
        }
        offset = data + off_t(n);
    }
    // Gives the copy its full length. If the last 1 MiB of 10 was zeros, nothing was written there
    // and the file ends at 9 until this extends it.
    if (bCopied && (ULONGLONG(end) > kMaxPackageBytes || ::ftruncate(target, end) != 0)) {
        m_bTooLarge = ULONGLONG(end) > kMaxPackageBytes;
        bCopied = false;
    }
    // A write error may be reported only on closing, so this result counts as well.
    if (::close(target) != 0)
        bCopied = false;
    if (!bCopied) {
        Remove();
        return FALSE;
    }
    // Set only for a finished copy. The lock stays held until Remove, so a clean-up by another
    // program leaves the copy alone.
    m_path = CString(platform::FromNativePath(m_file).c_str());
    return TRUE;
}

// Changes the file in place. The compound form is opened by the path as given, the XML form by its
// native path.
BOOL SignPackageFile(LPCTSTR pszPath, const CExchangeKey& key) {
    std::string native;
    if (!key.IsLoaded() || pszPath == nullptr || !platform::ToNativePath(pszPath, native))
        return FALSE;
    switch (FormOf(native)) {
    case Form::Compound:
        return SignCompound(pszPath, key);
    case Form::XML:
        return SignXML(native, key);
    case Form::None:
        break;
    }
    return FALSE;
}

PackageSignatureCheck VerifyPackageFile(LPCTSTR pszPath) {
    std::string native;
    // What cannot be read as a package is never taken for an unsigned one.
    PackageSignatureCheck check;
    check.state = psBadSignature;
    if (pszPath == nullptr || !platform::ToNativePath(pszPath, native))
        return check;
    // The form is read from the file again and not taken from the caller, so signing and verifying
    // choose by the same rule.
    switch (FormOf(native)) {
    case Form::Compound:
        return VerifyCompound(pszPath);
    case Form::XML:
        return VerifyXML(native);
    case Form::None:
        break;
    }
    return check;
}
