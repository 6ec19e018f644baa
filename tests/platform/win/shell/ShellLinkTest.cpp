/*
 * Checks reading, writing and resolving of shell links, and the results of the COM calls that
 * create them. The helpers at the top assemble link files byte by byte: a header whose flags
 * announce the blocks, then an ID list, link information and counted strings in that fixed order.
 * The fixture starts COM on the test thread, creates link objects and loads files from a temporary
 * folder through IPersistFile. Symbolic links are tested as a second kind of shortcut. The format
 * test calls ReadShellLink directly and needs neither COM nor files, and the last test goes
 * through COM's initialisation states itself.
 */
#include "platform/win/shell/ShellLink.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/fs/PathMap.h"
#include "platform/base/string/CodePage.h"
#include "platform/base/sys/LastError.h"
#include "tests/support/TempFolder.h"

namespace {

// Little-endian pieces of a link as Windows writes one, built here by hand so that the reader is
// checked against the format rather than against our own writer.
void Dword(std::string& s, DWORD v) {
    // Lowest byte first: 1234 is 0x4D2 and is stored as D2 04 00 00.
    for (int i = 0; i < 4; ++i) {
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}
void Word(std::string& s, WORD v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void Utf16(std::string& s, std::u16string_view text) {
    // Writes code units, so a character outside the basic plane takes two words.
    for (char16_t c : text) {
        Word(s, c);
    }
}

// The pieces add up to 76 bytes, 0x4C, the same number the first field states. Tests that patch
// bytes rely on it: the block after the header starts at 0x4C.
std::string Header(DWORD flags) {
    std::string s;
    Dword(s, 0x4C);
    const unsigned char clsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                     0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    s.append(reinterpret_cast<const char*>(clsid), 16);
    // Each flag announces a block or string: 0x1 the ID list, 0x2 the link information, 0x4 the
    // description, 0x8 the relative path, 0x10 the working folder; 0x80 makes the strings UTF-16.
    // A flag without its block, or a block without its flag, shifts all that follows.
    Dword(s, flags);
    Dword(s, 0x20);       // attributes: archive
    s.append(24, '\x11'); // times
    Dword(s, 1234);       // size
    Dword(s, 0);          // icon index
    Dword(s, 1);          // show normal
    Word(s, 0);           // hot key
    s.append(10, '\0');
    return s;
}

// An item ID list of two opaque items.
std::string IdList() {
    std::string items;
    Word(items, 6);
    items += "\x1F\x50";
    Word(items, 5);
    items += "abc";
    Word(items, 0);
    std::string s;
    // The leading word counts the bytes after it and not itself, here 11, so the whole list takes
    // 13 bytes.
    Word(s, static_cast<WORD>(items.size()));
    return s + items;
}

// Link information with a 0x1C header: a volume id, an ANSI base path and an ANSI suffix.
std::string LocalInfo(const std::string& base, const std::string& suffix) {
    // A volume id of 17 bytes: four fields and an empty, terminated label at offset 0x10.
    std::string volume;
    Dword(volume, 0x11);
    Dword(volume, 3);
    Dword(volume, 0xCAFE);
    Dword(volume, 0x10);
    volume.push_back('\0');
    const DWORD volumeOffset = 0x1C;
    const DWORD baseOffset = volumeOffset + static_cast<DWORD>(volume.size());
    const DWORD suffixOffset = baseOffset + static_cast<DWORD>(base.size() + 1);
    const DWORD size = suffixOffset + static_cast<DWORD>(suffix.size() + 1);
    std::string s;
    Dword(s, size);
    Dword(s, 0x1C);
    // Says that a volume id and a local base path are present; the network offset three fields on
    // is therefore 0.
    Dword(s, 0x1);
    Dword(s, volumeOffset);
    Dword(s, baseOffset);
    Dword(s, 0);
    Dword(s, suffixOffset);
    s += volume + base + '\0' + suffix + '\0';
    return s;
}

std::string NetworkInfo(const std::string& share, const std::string& suffix) {
    std::string net;
    // The share name follows a fixed part of 0x14 bytes, and the size includes its terminator:
    // \\srv\share has 11 characters, so 20 + 12 = 32.
    Dword(net, static_cast<DWORD>(0x14 + share.size() + 1));
    Dword(net, 0);
    Dword(net, 0x14);
    Dword(net, 0);
    Dword(net, 0x20000);
    net += share + '\0';
    const DWORD netOffset = 0x1C;
    // With that share the suffix starts at 28 + 32 = 60, and docs\a.txt with its terminator brings
    // the whole block to 71 bytes.
    const DWORD suffixOffset = netOffset + static_cast<DWORD>(net.size());
    std::string s;
    Dword(s, suffixOffset + static_cast<DWORD>(suffix.size() + 1));
    Dword(s, 0x1C);
    // Only the network part is present, so the offsets of the volume id and the base path are 0.
    Dword(s, 0x2);
    Dword(s, 0);
    Dword(s, 0);
    Dword(s, netOffset);
    Dword(s, suffixOffset);
    s += net + suffix + '\0';
    return s;
}

std::string Counted(std::u16string_view text) {
    std::string s;
    // The count is in UTF-16 units, not bytes, and there is no terminator: a text of five letters
    // is the word 5 and ten bytes.
    Word(s, static_cast<WORD>(text.size()));
    Utf16(s, text);
    return s;
}

// A link made on Windows: ID list, link information, description, relative path and working folder.
std::string WindowsLink() {
    // The flags make 0x9F, and the blocks must follow in the order of their bits. The four zero
    // bytes at the end are the terminal block. With the strings used here the link is 224 bytes
    // long.
    return Header(0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x80) + IdList() + LocalInfo("C:\\Data\\", "report.txt") +
           Counted(u"Отчёт") + Counted(u"..\\Data\\report.txt") + Counted(u"C:\\Data") + std::string(4, '\0');
}

class ShellLinkTest : public testsupport::TempFolderFixture<> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        // COM must be running on this thread before NewLink can create anything. TearDown balances
        // the call, so the next test starts without COM.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    }
    void TearDown() override {
        CoUninitialize();
        TempFolderFixture::TearDown();
    }

    // The caller owns the returned reference and has to release it.
    IShellLinkW* NewLink() {
        IShellLinkW* link = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)),
                  S_OK);
        return link;
    }
    static IPersistFile* Persist(IShellLinkW* link) {
        IPersistFile* file = nullptr;
        // A second interface of the same object, with a reference of its own, so both pointers
        // need a Release.
        EXPECT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
        return file;
    }
    // Loads a file as a link: the HRESULT of Load, and the path it gives.
    HRESULT Resolve(const CString& file, std::u16string& target) {
        IShellLinkW* link = NewLink();
        IPersistFile* persist = Persist(link);
        HRESULT hr = persist->Load(file, STGM_READ_ZERO);
        // If GetPath wrote nothing, this text would turn up in the target and fail the comparison.
        char16_t buf[MAX_PATH] = u"untouched";
        if (SUCCEEDED(hr)) {
            link->GetPath(buf, MAX_PATH, nullptr, 0);
            target = buf;
        }
        // Both references are released whether or not the load succeeded; on failure the target
        // keeps the caller's value.
        persist->Release();
        link->Release();
        return hr;
    }
    static constexpr DWORD STGM_READ_ZERO = 0;
};

TEST_F(ShellLinkTest, ReadsTheTargetOfLinksMadeOnWindows) {
    const struct {
        const char* name;
        std::string bytes;
        std::u16string target;
    } cases[] = {
        {"local.lnk", WindowsLink(), u"C:\\Data\\report.txt"},
        {"nosuffix.lnk", Header(0x2) + LocalInfo("D:\\Work\\plan.doc", "") + std::string(4, '\0'),
         u"D:\\Work\\plan.doc"},
        {"net.lnk", Header(0x2) + NetworkInfo("\\\\srv\\share", "docs\\a.txt"),
         u"\\\\srv\\share\\docs\\a.txt"},
        {"ansi.lnk", Header(0x2) + LocalInfo(EncodeCodePage(1251, u"C:\\Папка\\"), "x.txt"),
         u"C:\\Папка\\x.txt"},
    };
    for (const auto& c : cases) {
        Write(c.name, c.bytes);
        std::u16string target;
        EXPECT_EQ(Resolve(Path(CString(c.name)), target), S_OK) << c.name;
        EXPECT_EQ(target, c.target) << c.name;
    }
}

TEST_F(ShellLinkTest, RelativePathAloneIsResolvedBesideTheLink) {
    Write("target.txt", "x");
    // There is neither an ID list nor link information, so the relative path is the only source.
    // The working folder points elsewhere to show that it is not used as the base.
    std::string relative = Header(0x8 | 0x10 | 0x80) + Counted(u".\\target.txt") + Counted(u"C:\\Elsewhere");
    Write("rel.lnk", relative);
    std::u16string target;
    ASSERT_EQ(Resolve(Path(u"rel.lnk"), target), S_OK);
    EXPECT_EQ(target, std::u16string(Path(u"target.txt")));

    // An ID list alone gives no path.
    Write("ids.lnk", Header(0x1) + IdList());
    IShellLinkW* link = NewLink();
    IPersistFile* persist = Persist(link);
    ASSERT_EQ(persist->Load(Path(u"ids.lnk"), 0), S_OK);
    char16_t buf[MAX_PATH] = u"x";
    EXPECT_EQ(link->GetPath(buf, MAX_PATH, nullptr, 0), S_FALSE);
    EXPECT_EQ(buf[0], u'\0');
    persist->Release();
    link->Release();
}

TEST_F(ShellLinkTest, ReadsTheStringsOfTheLink) {
    Write("local.lnk", WindowsLink());
    IShellLinkW* link = NewLink();
    IPersistFile* persist = Persist(link);
    ASSERT_EQ(persist->Load(Path(u"local.lnk"), 0), S_OK);
    char16_t buf[MAX_PATH];
    EXPECT_EQ(link->GetDescription(buf, MAX_PATH), S_OK);
    EXPECT_EQ(std::u16string(buf), u"Отчёт");
    EXPECT_EQ(link->GetWorkingDirectory(buf, MAX_PATH), S_OK);
    EXPECT_EQ(std::u16string(buf), u"C:\\Data");
    // The find data is filled from the link: the name is the last part of the full path, although
    // the path itself is cut, and the attributes are the 0x20 of the header.
    WIN32_FIND_DATA found{};
    // Room for seven characters and the terminator, exactly C:\Data.
    char16_t small[8];
    EXPECT_EQ(link->GetPath(small, 8, &found, SLGP_RAWPATH), S_OK);
    EXPECT_EQ(std::u16string(small), u"C:\\Data"); // cut to the buffer, terminated
    EXPECT_EQ(std::u16string(found.cFileName), u"report.txt");
    EXPECT_EQ(found.dwFileAttributes, 0x20u);
    EXPECT_EQ(link->GetPath(nullptr, 8, nullptr, 0), E_INVALIDARG);
    LPOLESTR current = nullptr;
    EXPECT_EQ(persist->GetCurFile(&current), S_OK);
    EXPECT_EQ(std::u16string(current), std::u16string(Path(u"local.lnk")));
    // GetCurFile allocates the string with COM's allocator, and the caller frees it.
    CoTaskMemFree(current);
    persist->Release();
    link->Release();
}

TEST_F(ShellLinkTest, SymbolicLinksAreShortcutsToWhereTheyPoint) {
    Write("real.txt", "x");
    ASSERT_EQ(::mkdir((m_native + "/sub").c_str(), 0700), 0);
    // The target counts from the folder of the link, so ../real.txt in sub means the file beside
    // sub. The file is named Rel.lnk but asked for as rel.lnk.
    ASSERT_EQ(::symlink("../real.txt", (m_native + "/sub/Rel.lnk").c_str()), 0);
    ASSERT_EQ(::symlink((m_native + "/sub").c_str(), (m_native + "/abs.lnk").c_str()), 0);
    // The target does not exist; the link must still load and tell where it points.
    ASSERT_EQ(::symlink("missing.txt", (m_native + "/dangling.lnk").c_str()), 0);
    const struct {
        const char16_t* link;
        const char16_t* target;
    } cases[] = {
        {u"sub\\rel.lnk", u"real.txt"}, // found case-insensitively, relative to its folder
        {u"abs.lnk", u"sub"},
        {u"dangling.lnk", u"missing.txt"},
    };
    for (const auto& c : cases) {
        std::u16string target;
        EXPECT_EQ(Resolve(Path(c.link), target), S_OK);
        EXPECT_EQ(target, std::u16string(Path(c.target)));
    }
}

TEST_F(ShellLinkTest, SavedLinksLoadBack) {
    IShellLinkW* link = NewLink();
    // The test does not create this file, so saving and loading must work without it. Its Cyrillic
    // name must survive the round trip.
    const CString target = Path(u"Документы\\план.txt");
    EXPECT_EQ(link->SetPath(target), S_OK);
    EXPECT_EQ(link->SetDescription(u"План"), S_OK);
    EXPECT_EQ(link->SetArguments(u"/x \"y\""), S_OK);
    EXPECT_EQ(link->SetWorkingDirectory(m_dir), S_OK);
    EXPECT_EQ(link->SetIconLocation(u"Z:\\icons.dll", 3), S_OK);
    EXPECT_EQ(link->SetShowCmd(3), S_OK);
    IPersistFile* persist = Persist(link);
    // IsDirty returns S_OK for unsaved changes and S_FALSE for none. Saving with TRUE makes
    // plan.lnk the current file and clears the state.
    EXPECT_EQ(persist->IsDirty(), S_OK);
    EXPECT_EQ(persist->Save(nullptr, TRUE), E_INVALIDARG); // no file yet
    EXPECT_EQ(persist->Save(Path(u"plan.lnk"), TRUE), S_OK);
    EXPECT_EQ(persist->IsDirty(), S_FALSE);
    persist->Release();
    link->Release();

    // The bytes are a link of the format, not only something our loader accepts.
    const std::string bytes = Read("plan.lnk");
    platform::ShellLinkData data;
    ASSERT_EQ(platform::ReadShellLink(bytes, data), S_OK);
    EXPECT_EQ(data.localPath, std::u16string(target));
    // A header and the terminal block are the least a saved link can consist of.
    ASSERT_GE(bytes.size(), 0x4Cu + 4);
    // The length is given because the text contains zero bytes, at which a plain literal would
    // end.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x4C\0\0\0", 4));

    // A fresh object holds nothing from the setters above, so what it returns can only come from
    // the file.
    IShellLinkW* again = NewLink();
    IPersistFile* loaded = Persist(again);
    ASSERT_EQ(loaded->Load(Path(u"plan.lnk"), 0), S_OK);
    char16_t buf[MAX_PATH];
    EXPECT_EQ(again->GetPath(buf, MAX_PATH, nullptr, 0), S_OK);
    EXPECT_EQ(std::u16string(buf), std::u16string(target));
    again->GetArguments(buf, MAX_PATH);
    EXPECT_EQ(std::u16string(buf), u"/x \"y\"");
    again->GetDescription(buf, MAX_PATH);
    EXPECT_EQ(std::u16string(buf), u"План");
    int icon = 0;
    again->GetIconLocation(buf, MAX_PATH, &icon);
    EXPECT_EQ(std::u16string(buf), u"Z:\\icons.dll");
    EXPECT_EQ(icon, 3);
    int show = 0;
    again->GetShowCmd(&show);
    EXPECT_EQ(show, 3);
    loaded->Release();
    again->Release();
}

TEST_F(ShellLinkTest, SavingOverASymbolicLinkReplacesTheLinkNotItsTarget) {
    Write("document.txt", "precious");
    ASSERT_EQ(::symlink("document.txt", (m_native + "/doc.lnk").c_str()), 0);
    IShellLinkW* link = NewLink();
    IPersistFile* persist = Persist(link);
    // Loading makes doc.lnk the current file, and Save with a null name writes there. Writing
    // through the symbolic link would overwrite the document.
    ASSERT_EQ(persist->Load(Path(u"doc.lnk"), 0), S_OK);
    link->SetDescription(u"changed");
    EXPECT_EQ(persist->Save(nullptr, FALSE), S_OK);
    persist->Release();
    link->Release();
    EXPECT_EQ(Read("document.txt"), "precious");
    std::u16string target;
    // The target found through the symbolic link has to be written into the new file, or the
    // shortcut would lose it.
    ASSERT_EQ(Resolve(Path(u"doc.lnk"), target), S_OK); // now a link file of the format
    EXPECT_EQ(target, std::u16string(Path(u"document.txt")));
    struct stat st;
    // lstat looks at the entry itself, while stat would follow a remaining symbolic link and
    // report a regular file too.
    ASSERT_EQ(::lstat((m_native + "/doc.lnk").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(ShellLinkTest, LoadFailuresComeBackAsResults) {
    Write("text.lnk", "not a link at all, just some text of more than seventy-six bytes ........");
    Write("empty.lnk", "");
    std::string badClsid = WindowsLink();
    // The class id starts at byte 4, after the size field, so this flips one bit in its second
    // byte.
    badClsid[5] ^= 0x40;
    Write("clsid.lnk", badClsid);
    std::string badInfo = Header(0x2) + LocalInfo("C:\\a", "b");
    // Without an ID list the link information starts at 0x4C, and its base path offset is 16 bytes
    // in. The low byte changes from 45 to 127, while the block is only 52 bytes long.
    badInfo[0x4C + 16] = '\x7F'; // the base path's offset points past the block
    Write("info.lnk", badInfo);
    ASSERT_EQ(::mkdir((m_native + "/folder.lnk").c_str(), 0700), 0);
    // A missing file and a missing folder on the way to it give different codes, and a folder in
    // place of the file gives access denied. Content that cannot be read as a link gives
    // ERROR_INVALID_DATA.
    const struct {
        const char16_t* name;
        HRESULT hr;
    } cases[] = {
        {u"missing.lnk", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {u"nofolder\\x.lnk", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {u"text.lnk", HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {u"empty.lnk", HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {u"clsid.lnk", HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {u"info.lnk", HRESULT_FROM_WIN32(ERROR_INVALID_DATA)},
        {u"folder.lnk", HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
    };
    for (const auto& c : cases) {
        // Resolve must not touch the target when the load fails, so this value has to survive.
        std::u16string target = u"kept";
        EXPECT_EQ(Resolve(Path(c.name), target), c.hr) << platform::ToNativeText(c.name);
        EXPECT_EQ(target, u"kept");
    }
    IShellLinkW* link = NewLink();
    IPersistFile* persist = Persist(link);
    EXPECT_EQ(persist->Load(nullptr, 0), E_INVALIDARG);
    link->SetPath(u"Z:\\x");
    // A save into a folder that does not exist fails rather than creating the folder.
    EXPECT_EQ(persist->Save(Path(u"nofolder\\x.lnk"), TRUE), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    persist->Release();
    link->Release();
}

TEST(ShellLinkFormatTest, EveryTruncationIsRefused) {
    const std::string whole = WindowsLink();
    platform::ShellLinkData data;
    ASSERT_EQ(platform::ReadShellLink(whole, data), S_OK);
    // The terminal block is optional; everything before the last string is needed.
    const size_t needed = whole.size() - 4;
    // Cuts the 224-byte link at each length from 0 to 219, so the end falls once inside or between
    // all of its fields. Lengths from 220 on, where only the terminal block is damaged, are not
    // tried.
    for (size_t n = 0; n < needed; ++n) {
        EXPECT_EQ(platform::ReadShellLink(std::string_view(whole.data(), n), data),
                  HRESULT_FROM_WIN32(ERROR_INVALID_DATA))
            << n;
    }
    // Sizes that claim more than there is.
    std::string big = Header(0x1) + IdList();
    // The ID list's size word becomes 0xFFFF, 65535 bytes, while only 11 follow.
    big[0x4C] = '\xFF';
    big[0x4D] = '\xFF';
    EXPECT_EQ(platform::ReadShellLink(big, data), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
}

TEST(ComRuntimeTest, InitialisationAndCreationResults) {
    // Starts as a non-null value, so the check below proves that the failing call cleared it.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &p),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(p, nullptr);

    // Initialisation is counted per thread: the first call returns S_OK and the second S_FALSE,
    // and both need a CoUninitialize. The refused change of mode does not count, so two calls
    // balance the three.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // Serves both as a class that is not registered and as an interface the link object does not
    // have.
    const GUID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    const struct {
        const CLSID* clsid;
        bool outer;
        DWORD context;
        const IID* iid;
        HRESULT hr;
    } cases[] = {
        {&CLSID_ShellLink, false, CLSCTX_ALL, &IID_IPersistFile, S_OK},
        {&CLSID_ShellLink, false, CLSCTX_INPROC_SERVER, &IID_IUnknown, S_OK},
        {&CLSID_ShellLink, false, CLSCTX_LOCAL_SERVER, &IID_IShellLinkW, REGDB_E_CLASSNOTREG},
        {&unknown, false, CLSCTX_INPROC_SERVER, &IID_IUnknown, REGDB_E_CLASSNOTREG},
        {&CLSID_ShellLink, true, CLSCTX_INPROC_SERVER, &IID_IUnknown, CLASS_E_NOAGGREGATION},
        {&CLSID_ShellLink, false, CLSCTX_INPROC_SERVER, &unknown, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        IUnknown* object = nullptr;
        // Any non-null pointer will do as the outer object, since the class refuses aggregation.
        IUnknown* outer = c.outer ? reinterpret_cast<IUnknown*>(&p) : nullptr;
        EXPECT_EQ(CoCreateInstance(*c.clsid, outer, c.context, *c.iid, reinterpret_cast<void**>(&object)),
                  c.hr);
        // A failed creation must leave the pointer null, and a successful one must give an object,
        // which is then released.
        EXPECT_EQ(object != nullptr, SUCCEEDED(c.hr));
        if (object != nullptr) {
            object->Release();
        }
    }
    // Takes back the second initialisation only, so COM is still running here while the new thread
    // is tested.
    CoUninitialize();
    // Another thread starts without COM.
    HRESULT other = S_OK;
    // The join comes before the result is read, so the write in the thread is complete by then.
    std::thread([&] {
        void* q = nullptr;
        other = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &q);
    }).join();
    EXPECT_EQ(other, CO_E_NOTINITIALIZED);
    // The last balancing call: after it, creation fails on this thread as it did at the start.
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &p),
              CO_E_NOTINITIALIZED);
}

} // namespace
