#pragma once
// The Compound File Binary Format over one CFile: the header, the FAT with its DIFAT, the mini FAT and
// the mini stream (kept in the root entry's stream), and the directory. The FAT, the mini FAT and the
// directory are held in memory and written out by Flush; stream data goes straight between the
// caller's buffer and the file, so a stream of any size needs no more memory than its sector list.
//
// A loaded file is checked whole before it is used: every sector number, chain, directory entry and
// size is checked against the file, so later walks cannot loop or leave the file. Failures are thrown
// as StorageFailure and become HRESULTs at the interface boundary.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"
#include "platform/base/storage/ComBase.h"
#include "platform/base/string/CString.h"

class CFile;

namespace platform::storage {

struct StorageFailure {
    HRESULT hr;
};

// Special sector numbers, and the "no entry" link of the directory.
constexpr uint32_t MAXREGSECT = 0xFFFFFFFA;
constexpr uint32_t DIFSECT = 0xFFFFFFFC;
constexpr uint32_t FATSECT = 0xFFFFFFFD;
constexpr uint32_t ENDOFCHAIN = 0xFFFFFFFE;
constexpr uint32_t FREESECT = 0xFFFFFFFF;
constexpr uint32_t NOSTREAM = 0xFFFFFFFF;

// Streams below this size live in the mini stream.
constexpr uint64_t kMiniStreamCutoff = 4096;
constexpr uint32_t kMiniSectorSize = 64;
constexpr size_t kMaxNameLength = 31;

enum EntryType : uint8_t { TypeEmpty = 0, TypeStorage = 1, TypeStream = 2, TypeRoot = 5 };

// Directory order: shorter names first, then by upper-cased UTF-16 units.
int CompareEntryNames(std::u16string_view a, std::u16string_view b);

struct Entry {
    std::u16string name;
    uint8_t type = TypeEmpty;
    CLSID clsid{};
    uint32_t stateBits = 0;
    uint64_t ctime = 0;
    uint64_t mtime = 0;
    uint32_t start = ENDOFCHAIN;
    uint64_t size = 0;
    // In memory: the storage holding the entry, and a storage's elements in directory order.
    uint32_t parent = NOSTREAM;
    std::vector<uint32_t> children;
    bool treeDirty = false;
    // The red-black tree links as stored.
    uint8_t color = 1;
    uint32_t left = NOSTREAM;
    uint32_t right = NOSTREAM;
    uint32_t child = NOSTREAM;
};

// The sectors of one open stream in order: mini sectors below the cutoff, regular sectors above.
struct StreamChain {
    uint32_t entry = NOSTREAM;
    bool mini = true;
    std::vector<uint32_t> sectors;
};

class CompoundFile {
public:
    // Writes an empty version-3 file into the open, empty file.
    static std::unique_ptr<CompoundFile> Create(std::unique_ptr<CFile> file);
    // Reads and checks a file of version 3 or 4.
    static std::unique_ptr<CompoundFile> Load(std::unique_ptr<CFile> file, bool writable);
    ~CompoundFile();

    CompoundFile(const CompoundFile&) = delete;
    CompoundFile& operator=(const CompoundFile&) = delete;

    bool IsWritable() const { return m_writable; }
    WORD MajorVersion() const { return m_major; }
    CString GetFilePath() const;
    const Entry& GetEntry(uint32_t id) const { return m_entries[id]; }

    // The element of a storage by name (case-insensitive), or NOSTREAM.
    uint32_t Find(uint32_t storage, std::u16string_view name) const;
    // A new, empty element in a storage; the name must not be there yet.
    uint32_t Add(uint32_t storage, std::u16string_view name, uint8_t type);
    // Removes an element and everything below it, freeing their sectors.
    void Destroy(uint32_t id);

    void OpenChain(uint32_t id, StreamChain& chain);
    ULONG Read(const StreamChain& chain, uint64_t pos, void* buffer, ULONG count);
    // Writes all bytes or throws; the stream grows as needed.
    void Write(StreamChain& chain, uint64_t pos, const void* buffer, ULONG count);
    void SetSize(StreamChain& chain, uint64_t size);
    uint64_t MaxStreamSize() const;

    // Writes the bookkeeping out (directory, mini FAT, FAT, DIFAT, header) and cuts free sectors at the end.
    void Flush();
    // Flush, then the file's data to the disk.
    void Sync();
    // Flush when writable and close the file. Never throws; returns the failure of the flush.
    HRESULT Close();

private:
    CompoundFile(std::unique_ptr<CFile> file, bool writable);

    void InitEmpty();
    void LoadAll();
    void LoadTree(std::vector<uint8_t>& marks);

    void ReadAt(uint64_t offset, void* buffer, size_t count);
    void WriteAt(uint64_t offset, const void* buffer, size_t count);
    uint64_t SectorOffset(uint32_t sector) const { return m_headerSize + uint64_t(sector) * m_sectorSize; }
    uint64_t MiniSectorOffset(uint32_t miniSector) const;

    void SetFat(uint32_t sector, uint32_t value);
    void SetMiniFat(uint32_t sector, uint32_t value);
    uint32_t AllocSector();
    uint32_t AppendSector();
    uint32_t AllocMiniSector();
    void FreeSector(uint32_t sector);
    void FreeMiniSector(uint32_t sector);
    uint32_t AllocEntry();
    void WalkChain(uint32_t start, bool mini, std::vector<uint32_t>& out) const;

    void Transfer(const StreamChain& chain, uint64_t pos, uint8_t* data, size_t count, bool write);
    void ResizeChain(StreamChain& chain, uint64_t size, uint64_t zeroTo);
    void SetChainLength(StreamChain& chain, size_t count);
    void FreeChain(StreamChain& chain);
    void Zero(const StreamChain& chain, uint64_t from, uint64_t to);

    void TrimMiniStream();
    void TrimFile();
    void RebuildTree(uint32_t storage);
    void WriteEntries();
    void WriteHeader();

    std::unique_ptr<CFile> m_file;
    bool m_writable;
    bool m_closed = false;
    uint64_t m_filePos = UINT64_MAX;
    uint64_t m_fileLength = 0;
    // A small file opened to read, read whole at the load: its sectors then cost no call each.
    std::vector<uint8_t> m_image;
    bool m_hasImage = false;

    WORD m_major = 3;
    WORD m_minor = 0x3E;
    uint32_t m_sectorSize = 512;
    uint32_t m_headerSize = 512;
    uint32_t m_perSector = 128; // FAT entries in a sector
    uint32_t m_entriesPerSector = 4;
    uint32_t m_transaction = 0;
    CLSID m_headerClsid{};

    std::vector<uint32_t> m_fat;
    uint32_t m_sectorCount = 0; // sectors in the file after the header
    std::vector<uint32_t> m_fatSectors;
    std::vector<uint32_t> m_difatSectors;
    std::vector<uint8_t> m_fatDirty;
    uint32_t m_freeHint = 0;

    std::vector<uint32_t> m_miniFat;
    uint32_t m_miniCount = 0; // mini sectors in the mini stream
    std::vector<uint32_t> m_miniFatChain;
    std::vector<uint8_t> m_miniFatDirty;
    std::vector<uint32_t> m_miniStream; // the root entry's sectors
    uint32_t m_miniFreeHint = 0;

    std::vector<uint32_t> m_dirChain;
    std::vector<Entry> m_entries;
    std::vector<uint8_t> m_entryDirty;
};

} // namespace platform::storage
