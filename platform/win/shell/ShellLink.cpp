/*
 * Reads and writes Windows shortcut files and offers them through the COM interfaces IShellLinkW
 * and IPersistFile. ReadShellLink and WriteShellLink convert between the bytes and a ShellLinkData
 * without touching the disk; the ShellLink object adds the file access, the path mapping and the
 * choice of a target. Load reads a file, or a symbolic link, into the object, the setters change
 * it in memory, and Save writes it out whole. A static initializer registers the class so that it
 * can be created by its CLSID.
 */
#include "platform/win/shell/ShellLink.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/crt/WidePath.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/string/CodePage.h"
#include "platform/base/sys/LastError.h"

// Also part of the file format: WriteShellLink puts it into the header, and ReadShellLink refuses
// a file that has another id there.
const CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace platform {

namespace {

// The sum of the fixed fields: 4 size, 16 class id, 4 flags, 4 attributes, 24 times, 4 file size,
// 4 icon index, 4 show command, 2 hotkey and 10 reserved make 76 bytes.
constexpr DWORD kHeaderSize = 0x4C;

// Link flags.
constexpr DWORD kHasIdList = 0x1;
// Each of these bits says that its section is present. The sections follow the header in the order
// of the bits, so a wrong flag shifts everything read after it.
constexpr DWORD kHasLinkInfo = 0x2;
constexpr DWORD kHasName = 0x4;
constexpr DWORD kHasRelativePath = 0x8;
constexpr DWORD kHasWorkingDir = 0x10;
constexpr DWORD kHasArguments = 0x20;
constexpr DWORD kHasIconLocation = 0x40;
// Applies to all the counted strings at once; the link information has its own pairs of ANSI and
// UTF-16 offsets.
constexpr DWORD kIsUnicode = 0x80;

// Link information flags.
constexpr DWORD kVolumeIdAndLocalBasePath = 0x1;
constexpr DWORD kCommonNetworkRelativeLink = 0x2;

// The one answer for every kind of malformed content, whichever check finds it.
const HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Little-endian reads inside one range of the bytes; every read checks its bounds.
class Reader {
public:
    // The reader keeps a view and no copy, so the bytes have to outlive it.
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    size_t Size() const { return m_bytes.size(); }
    size_t Pos() const { return m_pos; }
    bool Skip(size_t n) {
        // Compared by subtraction because m_pos + n could wrap for a huge n. m_pos stays at or
        // below the size, so the difference itself cannot wrap.
        if (n > m_bytes.size() - m_pos) {
            return false;
        }
        m_pos += n;
        return true;
    }
    // Builds the value byte by byte, so neither the host's byte order nor the alignment matters:
    // 34 12 read as a WORD gives 0x1234. A failed read leaves both the value and the position as
    // they were.
    template <class T> bool Read(T& value) {
        if (sizeof(T) > m_bytes.size() - m_pos) {
            return false;
        }
        std::make_unsigned_t<T> v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            v |= static_cast<std::make_unsigned_t<T>>(static_cast<unsigned char>(m_bytes[m_pos + i]))
                 << (8 * i);
        }
        value = static_cast<T>(v);
        m_pos += sizeof(T);
        return true;
    }
    // Returns fewer than n bytes near the end instead of failing, so a caller that needs all of
    // them has to check first, as ReadCountedString does.
    std::string_view Bytes(size_t n) {
        std::string_view out = m_bytes.substr(m_pos, n);
        m_pos += out.size();
        return out;
    }
    std::string_view All() const { return m_bytes; }

private:
    std::string_view m_bytes;
    // Invariant: at most m_bytes.size(). The bounds checks and substr rely on it.
    size_t m_pos = 0;
};

// A NUL-terminated 8-bit string at offset inside block; nullopt when it runs past the end.
std::optional<std::u16string> AnsiAt(std::string_view block, DWORD offset) {
    if (offset >= block.size()) {
        return std::nullopt;
    }
    const size_t end = block.find('\0', offset);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return DecodeCodePage(GetACP(), block.substr(offset, end - offset));
}

// Reads UTF-16 units from any offset, odd ones included, up to a zero unit. An offset past the
// end, or a text without a terminator, gives nullopt; a lone last byte is not read as half a unit.
std::optional<std::u16string> UnicodeAt(std::string_view block, DWORD offset) {
    std::u16string out;
    for (size_t i = offset; i + 1 < block.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(block[i]) |
                                                 (static_cast<unsigned char>(block[i + 1]) << 8));
        if (c == u'\0') {
            return out;
        }
        out += c;
    }
    return std::nullopt;
}

// Puts in a backslash only where neither side has one: "C:\a" and "b" give "C:\a\b", as do "C:\a\"
// and "b". An empty suffix leaves the base unchanged.
std::u16string Joined(std::u16string base, const std::u16string& suffix) {
    if (!suffix.empty() && !base.empty() && base.back() != u'\\' && suffix.front() != u'\\') {
        base += u'\\';
    }
    return base + suffix;
}

// Offsets in this block count from its first byte, so the strings are looked up in the whole of
// info and not from the reader's position. It may fill localPath, networkPath, both or neither, as
// the flags say.
HRESULT ReadLinkInfo(std::string_view info, ShellLinkData& link) {
    Reader r(info);
    DWORD size = 0, headerSize = 0, flags = 0, volumeOffset = 0, localOffset = 0, networkOffset = 0,
          suffixOffset = 0, localOffsetW = 0, suffixOffsetW = 0;
    // The seven fields read here are 28 bytes, 0x1C, which is the smallest header accepted.
    if (!r.Read(size) || !r.Read(headerSize) || !r.Read(flags) || !r.Read(volumeOffset) ||
        !r.Read(localOffset) || !r.Read(networkOffset) || !r.Read(suffixOffset) || headerSize < 0x1C ||
        headerSize > info.size()) {
        return kInvalidData;
    }
    // The two UTF-16 offsets exist only in a header of at least nine fields, 36 bytes or 0x24.
    // Otherwise they stay 0, which selects the ANSI strings below.
    if (headerSize >= 0x24 && (!r.Read(localOffsetW) || !r.Read(suffixOffsetW))) {
        return kInvalidData;
    }
    std::u16string suffix;
    // The suffix is shared: it completes the local path as well as the network path. Offset 0 in
    // both fields means that there is none.
    if (suffixOffsetW != 0) {
        auto s = UnicodeAt(info, suffixOffsetW);
        if (!s) {
            return kInvalidData;
        }
        suffix = *s;
    } else if (suffixOffset != 0) {
        auto s = AnsiAt(info, suffixOffset);
        if (!s) {
            return kInvalidData;
        }
        suffix = *s;
    }
    if ((flags & kVolumeIdAndLocalBasePath) != 0) {
        auto base = localOffsetW != 0 ? UnicodeAt(info, localOffsetW) : AnsiAt(info, localOffset);
        if (!base) {
            return kInvalidData;
        }
        link.localPath = Joined(*base, suffix);
    }
    if ((flags & kCommonNetworkRelativeLink) != 0) {
        // Checked before substr, which throws when its start lies beyond the end.
        if (networkOffset >= info.size()) {
            return kInvalidData;
        }
        const std::string_view net = info.substr(networkOffset);
        Reader n(net);
        DWORD netSize = 0, netFlags = 0, nameOffset = 0, deviceOffset = 0, provider = 0, nameOffsetW = 0;
        // Five fields make 20 bytes, 0x14, the least this inner block can hold.
        if (!n.Read(netSize) || !n.Read(netFlags) || !n.Read(nameOffset) || !n.Read(deviceOffset) ||
            !n.Read(provider) || netSize < 0x14 || netSize > net.size()) {
            return kInvalidData;
        }
        // Cut to the declared size, so that a name without a terminator cannot run on into the
        // data behind it.
        const std::string_view netBlock = net.substr(0, netSize);
        // A name that starts beyond 0x14 leaves room for further header fields, the first of which
        // is the offset of the UTF-16 name.
        if (nameOffset > 0x14 && !n.Read(nameOffsetW)) {
            return kInvalidData;
        }
        auto name = nameOffsetW != 0 ? UnicodeAt(netBlock, nameOffsetW) : AnsiAt(netBlock, nameOffset);
        if (!name) {
            return kInvalidData;
        }
        link.networkPath = Joined(*name, suffix);
    }
    return S_OK;
}

// The count is in characters and no terminator is stored: a count of 3 takes 6 bytes in UTF-16 and
// 3 in ANSI. A count of 0 succeeds with an empty text.
bool ReadCountedString(Reader& r, bool unicode, std::u16string& out) {
    WORD count = 0;
    if (!r.Read(count)) {
        return false;
    }
    const size_t bytes = unicode ? size_t(count) * 2 : count;
    // Checked against what is left because Bytes would quietly return less, and the loop below
    // would then index past the end of raw.
    if (bytes > r.Size() - r.Pos()) {
        return false;
    }
    const std::string_view raw = r.Bytes(bytes);
    if (!unicode) {
        out = DecodeCodePage(GetACP(), raw);
        return true;
    }
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                       (static_cast<unsigned char>(raw[2 * i + 1]) << 8));
    }
    return true;
}

// The counterpart of Reader::Read, lowest byte first. The value is made unsigned before it is
// shifted, so an icon index of -1 is written as four FF bytes.
template <class T> void Put(std::string& out, T value) {
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// Writes neither a count nor a terminator; the callers add whichever their section needs.
void PutUtf16(std::string& out, std::u16string_view text) {
    for (char16_t c : text) {
        Put<WORD>(out, c);
    }
}

// Overwrites four bytes that already exist, for sizes and offsets known only after the content is
// built. The caller has to have reserved them.
void PutAt(std::string& out, size_t at, DWORD value) {
    for (size_t i = 0; i < 4; ++i) {
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

// The link is reset first and filled section by section, so after a failure it may hold part of
// the content. LoadFrom therefore parses into a local object.
HRESULT ReadShellLink(std::string_view bytes, ShellLinkData& link) {
    link = ShellLinkData();
    Reader r(bytes);
    DWORD headerSize = 0, flags = 0, attributes = 0, fileSize = 0, showCmd = 0;
    GUID clsid{};
    int32_t iconIndex = 0;
    WORD hotkey = 0;
    // The chain of || stops at the first failure and runs from left to right, which keeps the
    // reads in file order. The same holds for the chain after the class id.
    if (!r.Read(headerSize) || headerSize != kHeaderSize || !r.Read(clsid.Data1) || !r.Read(clsid.Data2) ||
        !r.Read(clsid.Data3)) {
        return kInvalidData;
    }
    for (BYTE& b : clsid.Data4) {
        if (!r.Read(b)) {
            return kInvalidData;
        }
    }
    if (clsid != CLSID_ShellLink || !r.Read(flags) || !r.Read(attributes) || !r.Skip(24) ||
        !r.Read(fileSize) || !r.Read(iconIndex) || !r.Read(showCmd) || !r.Read(hotkey) || !r.Skip(10)) {
        return kInvalidData;
    }
    link.attributes = attributes;
    link.iconIndex = iconIndex;
    link.showCmd = static_cast<int>(showCmd);
    link.hotkey = hotkey;
    // The id list is stepped over by its own size; the target is taken from the paths further on.
    if ((flags & kHasIdList) != 0) {
        WORD idListSize = 0;
        if (!r.Read(idListSize) || !r.Skip(idListSize)) {
            return kInvalidData;
        }
    }
    if ((flags & kHasLinkInfo) != 0) {
        // The size field is part of the block it measures, so the start is noted before the field
        // is read.
        const size_t start = r.Pos();
        DWORD infoSize = 0;
        if (!r.Read(infoSize) || infoSize < 0x1C || infoSize > bytes.size() - start) {
            return kInvalidData;
        }
        const HRESULT hr = ReadLinkInfo(bytes.substr(start, infoSize), link);
        if (FAILED(hr)) {
            return hr;
        }
        // Four of the bytes were consumed with the size: for a block of 0x48 bytes, 0x44 remain.
        // The size check above guarantees that they are there.
        r.Skip(infoSize - sizeof(DWORD));
    }
    const bool unicode = (flags & kIsUnicode) != 0;
    // The order here is the order of the strings in the file, not just a list of pairs;
    // WriteShellLink has to use the same one.
    const std::pair<DWORD, std::u16string*> strings[] = {{kHasName, &link.description},
                                                         {kHasRelativePath, &link.relativePath},
                                                         {kHasWorkingDir, &link.workingDir},
                                                         {kHasArguments, &link.arguments},
                                                         {kHasIconLocation, &link.iconLocation}};
    for (const auto& [flag, target] : strings) {
        if ((flags & flag) != 0 && !ReadCountedString(r, unicode, *target)) {
            return kInvalidData;
        }
    }
    // Extra data blocks may follow; nothing of them is needed.
    return S_OK;
}

// The flags are settled before any byte is written because the header precedes the sections they
// announce. The target is stored from localPath alone, so a caller has to put it there;
// networkPath is not written.
std::string WriteShellLink(const ShellLinkData& link) {
    DWORD flags = kIsUnicode;
    const std::pair<DWORD, const std::u16string*> strings[] = {{kHasName, &link.description},
                                                               {kHasRelativePath, &link.relativePath},
                                                               {kHasWorkingDir, &link.workingDir},
                                                               {kHasArguments, &link.arguments},
                                                               {kHasIconLocation, &link.iconLocation}};
    for (const auto& [flag, text] : strings) {
        // An empty string gets neither a flag nor bytes, and it reads back as empty because
        // ReadShellLink starts from a fresh object.
        if (!text->empty()) {
            flags |= flag;
        }
    }
    if (!link.localPath.empty()) {
        flags |= kHasLinkInfo;
    }
    std::string out;
    Put<DWORD>(out, kHeaderSize);
    Put<DWORD>(out, CLSID_ShellLink.Data1);
    Put<WORD>(out, CLSID_ShellLink.Data2);
    Put<WORD>(out, CLSID_ShellLink.Data3);
    out.append(reinterpret_cast<const char*>(CLSID_ShellLink.Data4), 8);
    Put<DWORD>(out, flags);
    Put<DWORD>(out, link.attributes);
    out.append(24, '\0'); // creation, access and write times unknown
    Put<DWORD>(out, 0);   // file size
    Put<int32_t>(out, link.iconIndex);
    Put<DWORD>(out, static_cast<DWORD>(link.showCmd));
    Put<WORD>(out, link.hotkey);
    out.append(10, '\0');

    if (!link.localPath.empty()) {
        // Header of 0x24 bytes, a volume id, the ANSI base path, an empty ANSI suffix, then the same
        // two in UTF-16.
        std::string info(0x24, '\0');
        const DWORD volumeOffset = 0x24;
        std::string volume;
        // 0x11 is 17 bytes: four fields of 4, then the one NUL of the label, which therefore lies
        // at offset 0x10.
        Put<DWORD>(volume, 0x11); // size
        Put<DWORD>(volume, 3);    // a fixed drive
        Put<DWORD>(volume, 0);    // serial number
        Put<DWORD>(volume, 0x10); // label offset
        volume.push_back('\0');   // empty label
        info += volume;
        const DWORD localOffset = static_cast<DWORD>(info.size());
        info += EncodeCodePage(GetACP(), link.localPath);
        info.push_back('\0');
        const DWORD suffixOffset = static_cast<DWORD>(info.size());
        info.push_back('\0');
        // Pads so that the UTF-16 texts start at an even offset. For "C:\a" the ANSI path starts
        // at 36 + 17 = 53 and its suffix at 58; the size is then 59, so one byte is added and the
        // UTF-16 path starts at 60.
        if (info.size() % 2 != 0) {
            info.push_back('\0');
        }
        const DWORD localOffsetW = static_cast<DWORD>(info.size());
        PutUtf16(info, link.localPath);
        Put<WORD>(info, 0);
        const DWORD suffixOffsetW = static_cast<DWORD>(info.size());
        Put<WORD>(info, 0);
        // The size covers the whole block with its header. In the example the path takes 8 bytes
        // and the two terminators 4, so 72 is stored.
        PutAt(info, 0, static_cast<DWORD>(info.size()));
        PutAt(info, 4, 0x24);
        PutAt(info, 8, kVolumeIdAndLocalBasePath);
        PutAt(info, 12, volumeOffset);
        PutAt(info, 16, localOffset);
        // Zero because the block has no network part; the matching flag is not set either.
        PutAt(info, 20, 0);
        PutAt(info, 24, suffixOffset);
        PutAt(info, 28, localOffsetW);
        PutAt(info, 32, suffixOffsetW);
        out += info;
    }
    for (const auto& [flag, text] : strings) {
        if ((flags & flag) != 0) {
            // The count field has 16 bits, so a longer text is cut to 65535 units, and the count
            // and the units written still agree.
            const size_t n = std::min<size_t>(text->size(), 0xFFFF);
            Put<WORD>(out, static_cast<WORD>(n));
            PutUtf16(out, std::u16string_view(*text).substr(0, n));
        }
    }
    Put<DWORD>(out, 0); // the terminal extra-data block
    return out;
}

namespace {

// Changes the thread's last error on the way, which is why Load and Save put the caller's value
// back.
HRESULT FromErrno(int err) {
    return HRESULT_FROM_WIN32(SetLastErrorFromErrno(err));
}

// A text that is too long is cut without an error: "abcdef" with cch 4 gives "abc" and a
// terminator. A missing buffer or a cch below 1 is refused, since not even the terminator would
// fit.
HRESULT CopyText(const std::u16string& text, LPWSTR buffer, int cch) {
    if (buffer == nullptr || cch < 1) {
        return E_INVALIDARG;
    }
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(cch - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = u'\0';
    return S_OK;
}

std::u16string FullPath(std::u16string_view path) {
    const std::u16string text(path);
    // With a null buffer _wfullpath allocates the result, which is freed below. On failure the
    // path is passed on as it came.
    char16_t* full = _wfullpath(nullptr, text.c_str(), 0);
    if (full == nullptr) {
        return text;
    }
    std::u16string out(full);
    std::free(full);
    return out;
}

// "C:\a\b.lnk" gives "C:\a". A path without a backslash gives an empty folder, which TargetOf
// reads as nothing to prepend.
std::u16string FolderOf(const std::u16string& path) {
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

bool Exists(const std::u16string& path) {
    return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The target lives in m_target and not in m_data.localPath: Load works it out from several fields,
// SetPath replaces it, and Save copies it back into the data it writes. The object is counted by
// reference and deletes itself, so it has to be created with new.
class ShellLink final : public IShellLinkW, public IPersistFile {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        // IUnknown is answered with the same base pointer each time, because COM callers compare
        // that pointer to tell whether two interfaces belong to one object.
        if (riid == IID_IUnknown || riid == IID_IShellLinkW) {
            *ppv = static_cast<IShellLinkW*>(this);
        } else if (riid == IID_IPersistFile || riid == IID_IPersist) {
            *ppv = static_cast<IPersistFile*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is kept in a local because the members are gone after the delete.
        const ULONG r = --m_refs;
        if (r == 0) {
            delete this;
        }
        return r;
    }

    // IShellLinkW
    HRESULT GetPath(LPWSTR pszFile, int cch, WIN32_FIND_DATA* pfd, DWORD /*fFlags*/) override {
        const HRESULT hr = CopyText(m_target, pszFile, cch);
        if (FAILED(hr)) {
            return hr;
        }
        if (pfd != nullptr) {
            *pfd = WIN32_FIND_DATA();
            pfd->dwFileAttributes = m_data.attributes;
            // Without a backslash rfind gives npos, and npos + 1 is 0, so the whole target is the
            // name.
            const std::u16string name = m_target.substr(m_target.rfind(u'\\') + 1);
            const size_t n = std::min<size_t>(name.size(), MAX_PATH - 1);
            std::copy_n(name.begin(), n, pfd->cFileName);
        }
        // With no target the buffer still receives an empty string, and S_FALSE tells the caller
        // so.
        return m_target.empty() ? S_FALSE : S_OK;
    }
    HRESULT GetDescription(LPWSTR pszName, int cch) override {
        return CopyText(m_data.description, pszName, cch);
    }
    HRESULT SetDescription(LPCWSTR pszName) override { return Set(m_data.description, pszName); }
    HRESULT GetWorkingDirectory(LPWSTR pszDir, int cch) override {
        return CopyText(m_data.workingDir, pszDir, cch);
    }
    HRESULT SetWorkingDirectory(LPCWSTR pszDir) override { return Set(m_data.workingDir, pszDir); }
    HRESULT GetArguments(LPWSTR pszArgs, int cch) override {
        return CopyText(m_data.arguments, pszArgs, cch);
    }
    HRESULT SetArguments(LPCWSTR pszArgs) override { return Set(m_data.arguments, pszArgs); }
    HRESULT GetHotkey(WORD* pwHotkey) override {
        if (pwHotkey == nullptr) {
            return E_POINTER;
        }
        *pwHotkey = m_data.hotkey;
        return S_OK;
    }
    HRESULT SetHotkey(WORD wHotkey) override {
        m_data.hotkey = wHotkey;
        m_dirty = true;
        return S_OK;
    }
    HRESULT GetShowCmd(int* piShowCmd) override {
        if (piShowCmd == nullptr) {
            return E_POINTER;
        }
        *piShowCmd = m_data.showCmd;
        return S_OK;
    }
    HRESULT SetShowCmd(int iShowCmd) override {
        m_data.showCmd = iShowCmd;
        m_dirty = true;
        return S_OK;
    }
    HRESULT GetIconLocation(LPWSTR pszIconPath, int cch, int* piIcon) override {
        if (piIcon == nullptr) {
            return E_POINTER;
        }
        *piIcon = m_data.iconIndex;
        return CopyText(m_data.iconLocation, pszIconPath, cch);
    }
    HRESULT SetIconLocation(LPCWSTR pszIconPath, int iIcon) override {
        m_data.iconIndex = iIcon;
        return Set(m_data.iconLocation, pszIconPath);
    }
    HRESULT SetRelativePath(LPCWSTR pszPathRel, DWORD /*dwReserved*/) override {
        return Set(m_data.relativePath, pszPathRel);
    }
    // Just tests whether the stored target exists; it neither searches for a moved file nor
    // changes the object.
    HRESULT Resolve(HWND /*hwnd*/, DWORD /*fFlags*/) override {
        return !m_target.empty() && Exists(m_target) ? S_OK : S_FALSE;
    }
    // The path is made absolute now, so a later change of the current directory does not move the
    // target. A target that does not exist is accepted with attributes 0, and an empty path clears
    // the target.
    HRESULT SetPath(LPCWSTR pszFile) override {
        if (pszFile == nullptr) {
            return E_INVALIDARG;
        }
        m_target = *pszFile == u'\0' ? std::u16string() : FullPath(pszFile);
        m_data.attributes = 0;
        if (!m_target.empty()) {
            const DWORD attributes = GetFileAttributes(m_target.c_str());
            m_data.attributes = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes;
        }
        m_dirty = true;
        return S_OK;
    }

    // IPersistFile
    HRESULT GetClassID(CLSID* pClassID) override {
        if (pClassID == nullptr) {
            return E_POINTER;
        }
        *pClassID = CLSID_ShellLink;
        return S_OK;
    }
    HRESULT IsDirty() override { return m_dirty ? S_OK : S_FALSE; }
    HRESULT Load(LPCOLESTR pszFileName, DWORD /*dwMode*/) override {
        if (pszFileName == nullptr) {
            return E_INVALIDARG;
        }
        // The outcome is in the HRESULT alone; the last error that the file calls below disturb is
        // put back.
        const DWORD lastError = GetLastError();
        const HRESULT hr = LoadFrom(FullPath(pszFileName));
        SetLastError(lastError);
        return hr;
    }
    HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) override {
        // A null name means the file last loaded or saved; an object that has had none fails here.
        const std::u16string path = pszFileName != nullptr ? FullPath(pszFileName) : m_file;
        if (path.empty()) {
            return E_INVALIDARG;
        }
        // Works on a copy so that m_data stays as it is. The network path is dropped because
        // m_target already stands for whichever path was chosen.
        ShellLinkData data = m_data;
        data.localPath = m_target;
        data.networkPath.clear();
        const std::string bytes = WriteShellLink(data);
        const DWORD lastError = GetLastError();
        NativePath native;
        HRESULT hr = S_OK;
        if (!ToNativePath(path, native)) {
            hr = HRESULT_FROM_WIN32(GetLastError());
        } else if (native.isDirectory) {
            hr = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        } else {
            // Written beside the link and renamed over it: a symbolic link in its place is replaced,
            // never the file it points to, and a failed write leaves the old link whole.
            const std::string temp = native.path + ".~" + std::to_string(::getpid());
            if (std::FILE* f = std::fopen(temp.c_str(), "wb")) {
                const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
                // Saved at once because fclose may overwrite errno.
                const int err = errno;
                // fclose comes first in the condition so that the file is closed even after a
                // short write. It also flushes, so a full disk may show up only here, although
                // fwrite reported success.
                if (std::fclose(f) != 0 || !written) {
                    hr = FromErrno(written ? errno : err);
                } else if (::rename(temp.c_str(), native.path.c_str()) != 0) {
                    hr = FromErrno(errno);
                }
                if (FAILED(hr)) {
                    ::unlink(temp.c_str());
                }
            } else {
                hr = HRESULT_FROM_WIN32(SetLastErrorForPath(errno, native));
            }
        }
        SetLastError(lastError);
        // Saving under a given name without fRemember writes a copy: the current file and the
        // dirty mark stay as they were.
        if (SUCCEEDED(hr) && (fRemember || pszFileName == nullptr)) {
            m_file = path;
            m_dirty = false;
        }
        return hr;
    }
    HRESULT SaveCompleted(LPCOLESTR /*pszFileName*/) override { return S_OK; }
    // The caller owns the returned block and frees it with CoTaskMemFree. Without a current file
    // the pointer is null and the result is S_FALSE.
    HRESULT GetCurFile(LPOLESTR* ppszFileName) override {
        if (ppszFileName == nullptr) {
            return E_POINTER;
        }
        *ppszFileName = nullptr;
        if (m_file.empty()) {
            return S_FALSE;
        }
        auto* block = static_cast<LPOLESTR>(CoTaskMemAlloc((m_file.size() + 1) * sizeof(OLECHAR)));
        if (block == nullptr) {
            return E_OUTOFMEMORY;
        }
        std::copy(m_file.begin(), m_file.end(), block);
        block[m_file.size()] = u'\0';
        *ppszFileName = block;
        return S_OK;
    }

private:
    // Shared by the text setters: null is refused and leaves the field alone, an empty string
    // clears it, and the object counts as changed even when the text is the same.
    HRESULT Set(std::u16string& field, LPCWSTR text) {
        if (text == nullptr) {
            return E_INVALIDARG;
        }
        field = text;
        m_dirty = true;
        return S_OK;
    }

    // Everything is gathered in locals and moved into the members at the end, so a failed load
    // leaves the object as it was.
    HRESULT LoadFrom(const std::u16string& path) {
        NativePath native;
        if (!ToNativePath(path, native)) {
            return HRESULT_FROM_WIN32(GetLastError());
        }
        struct stat st;
        // lstat looks at the link itself; stat would follow it, and the branch for symbolic links
        // could not be reached.
        if (::lstat(native.path.c_str(), &st) != 0) {
            return HRESULT_FROM_WIN32(SetLastErrorForPath(errno, native));
        }
        ShellLinkData data;
        std::u16string target;
        if (S_ISLNK(st.st_mode)) {
            // A symbolic link of this system is a shortcut to where it points.
            std::string to(4096, '\0');
            const ssize_t n = ::readlink(native.path.c_str(), to.data(), to.size());
            if (n < 0) {
                return FromErrno(errno);
            }
            // readlink adds no terminator, so the length it returns sets the size.
            to.resize(static_cast<size_t>(n));
            if (to.empty() || to[0] != '/') {
                // A relative link counts from its own folder: "d/f" in "/home/a/l" becomes
                // "/home/a/d/f". The + 1 keeps the slash.
                to = native.path.substr(0, native.path.rfind('/') + 1) + to;
            }
            target = FullPath(FromNativePath(to));
            struct stat targetStat;
            // This one does follow the link. When its target is missing the load still succeeds,
            // with attributes 0.
            if (::stat(native.path.c_str(), &targetStat) == 0) {
                data.attributes =
                    S_ISDIR(targetStat.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
            }
        } else {
            if (S_ISDIR(st.st_mode)) {
                return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
            }
            std::string bytes;
            std::FILE* f = std::fopen(native.path.c_str(), "rb");
            if (f == nullptr) {
                return FromErrno(errno);
            }
            char buf[65536];
            size_t got;
            // Reading stops once 16 MiB are held (16 << 20 is 16777216 bytes), so a huge file that
            // is no shortcut cannot fill the memory.
            while ((got = std::fread(buf, 1, sizeof buf, f)) > 0 && bytes.size() < (16u << 20)) {
                bytes.append(buf, got);
            }
            std::fclose(f);
            const HRESULT hr = ReadShellLink(bytes, data);
            if (FAILED(hr)) {
                return hr;
            }
            target = TargetOf(data, FolderOf(path));
        }
        m_data = std::move(data);
        m_target = std::move(target);
        m_file = path;
        m_dirty = false;
        return S_OK;
    }

    // The stored absolute paths come first, the local one before the network one. The relative
    // path is used only when both are empty, and without it the target is empty too.
    static std::u16string TargetOf(const ShellLinkData& data, const std::u16string& linkFolder) {
        if (!data.localPath.empty()) {
            return data.localPath;
        }
        if (!data.networkPath.empty()) {
            return data.networkPath;
        }
        if (data.relativePath.empty()) {
            return std::u16string();
        }
        auto against = [&](const std::u16string& folder) {
            const std::u16string& rel = data.relativePath;
            // A drive letter or a leading backslash makes the path absolute, and no folder is
            // prepended. front() is valid because an empty relative path has already returned
            // above.
            const bool absolute = (rel.size() >= 2 && rel[1] == u':') || rel.front() == u'\\';
            return FullPath(absolute || folder.empty() ? rel : folder + u"\\" + rel);
        };
        const std::u16string beside = against(linkFolder);
        // The working folder counts only when nothing lies beside the link and the file does exist
        // there.
        if (!Exists(beside) && !data.workingDir.empty()) {
            const std::u16string inWorking = against(data.workingDir);
            if (Exists(inWorking)) {
                return inWorking;
            }
        }
        // Returned even when it does not exist, so GetPath can still name the target and Resolve
        // answers S_FALSE.
        return beside;
    }

    // Starts at 1, the reference of whoever created the object.
    std::atomic<ULONG> m_refs{1};
    ShellLinkData m_data;
    std::u16string m_target;
    // The full path of the last load or remembered save, used when Save gets no name; empty for a
    // new object.
    std::u16string m_file;
    bool m_dirty = false;
};

// Nobody reads the value; its initializer is there to run the registration during static
// initialization.
[[maybe_unused]] const bool g_registered = [] {
    RegisterComClass(CLSID_ShellLink, [](REFIID riid, void** ppv) {
        auto* link = new ShellLink();
        const HRESULT hr = link->QueryInterface(riid, ppv);
        // Gives up the creation reference. After a successful query the count goes from 2 to 1 and
        // the caller holds the object; after a failed one it reaches 0 and the object is deleted.
        link->Release();
        return hr;
    });
    return true;
}();

} // namespace

} // namespace platform
