/*
 * Keeps a compound file's bookkeeping in memory and moves stream bytes directly between callers
 * and the file underneath. InitEmpty or LoadAll fills the sector tables (FAT, mini FAT, DIFAT) and
 * the directory entries; streams are then used through a StreamChain, which OpenChain fills and
 * Read, Write and SetSize follow. Streams below the cutoff live in mini sectors inside the root
 * entry's stream, larger ones in whole sectors. Table changes only set dirty flags until Flush
 * trims the tables and writes them, followed by the header. Failures are thrown as StorageFailure,
 * while Close returns an HRESULT.
 */
#include "platform/base/storage/CompoundFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/storage/StorageError.h"
#include "platform/base/storage/StructuredStorage.h"
#include "platform/base/sys/Clock.h"

namespace platform::storage {

namespace {

constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// FAT sector numbers that fit in the header: the list starts at byte 76, and 76 + 109 * 4 = 512.
// Further numbers go to DIFAT sectors.
constexpr uint32_t kHeaderDifatCount = 109;
// Bytes of a directory entry on disk: a 512-byte sector holds 4 of them, a 4096-byte sector 32.
constexpr uint32_t kEntrySize = 128;
// Object files, translations and packages lie below it; a backup above is read sector by sector.
constexpr uint64_t kWholeReadLimit = 1u << 20;
constexpr uint8_t kRed = 0;
constexpr uint8_t kBlack = 1;

[[noreturn]] void Fail(HRESULT hr) {
    throw StorageFailure{hr};
}
[[noreturn]] void Corrupt() {
    Fail(STG_E_DOCFILECORRUPT);
}

// The Get and Put helpers work byte by byte, low byte first, so they need no alignment and give
// the same file on hosts of either byte order.
uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Get64(const uint8_t* p) {
    return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32;
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
    Put32(p, uint32_t(v));
    Put32(p + 4, uint32_t(v >> 32));
}

void GetGuid(const uint8_t* p, GUID& g) {
    g.Data1 = Get32(p);
    g.Data2 = Get16(p + 4);
    g.Data3 = Get16(p + 6);
    std::memcpy(g.Data4, p + 8, 8);
}
void PutGuid(uint8_t* p, const GUID& g) {
    Put32(p, g.Data1);
    Put16(p + 4, g.Data2);
    Put16(p + 6, g.Data3);
    std::memcpy(p + 8, g.Data4, 8);
}

uint64_t Now() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}

// Units needed to hold a bytes: 513 bytes in 512-byte sectors give (513 + 511) / 512 = 2, and 0
// bytes give 0.
uint64_t CeilDiv(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

// The HRESULT of an exception thrown by the file underneath; the exception is deleted.
HRESULT FromException(CException* e, FileOperation operation) {
    // The general fault stands when the exception brings no Win32 code above 0.
    HRESULT hr = operation == FileOperation::Read ? STG_E_READFAULT : STG_E_WRITEFAULT;
    if (auto* fe = dynamic_cast<CFileException*>(e)) {
        if (fe->m_lOsError > 0)
            hr = StorageErrorFromWin32(DWORD(fe->m_lOsError), operation);
    } else if (dynamic_cast<CMemoryException*>(e) != nullptr) {
        hr = STG_E_INSUFFICIENTMEMORY;
    }
    e->Delete();
    return hr;
}

} // namespace

// Shorter names come first, whatever their letters, so "b" sorts before "aa"; equal lengths are
// compared by upcased characters. This is the order of the directory trees on disk, and the sorted
// children lists, Find and Add depend on the same order.
int CompareEntryNames(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t ca = UpcaseNameChar(a[i]);
        const char16_t cb = UpcaseNameChar(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

CompoundFile::CompoundFile(std::unique_ptr<CFile> file, bool writable)
    : m_file(std::move(file)), m_writable(writable) {}

// The HRESULT of Close is lost here. A caller that must know whether the last changes were written
// calls Close itself first; the second call then does nothing.
CompoundFile::~CompoundFile() {
    Close();
}

// The Flush writes the header and the first tables at once, so the file is already a valid empty
// compound file when the caller gets it.
std::unique_ptr<CompoundFile> CompoundFile::Create(std::unique_ptr<CFile> file) {
    std::unique_ptr<CompoundFile> cf(new CompoundFile(std::move(file), true));
    cf->InitEmpty();
    cf->Flush();
    return cf;
}

std::unique_ptr<CompoundFile> CompoundFile::Load(std::unique_ptr<CFile> file, bool writable) {
    std::unique_ptr<CompoundFile> cf(new CompoundFile(std::move(file), writable));
    cf->LoadAll();
    return cf;
}

CString CompoundFile::GetFilePath() const {
    return m_file ? m_file->GetFilePath() : CString();
}

// ---- file access ----

void CompoundFile::ReadAt(uint64_t offset, void* buffer, size_t count) {
    auto* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    // With the whole file in memory nothing is read from disk. Bytes past the end of the image
    // read as zeros, the same rule as for the file below.
    if (m_hasImage) {
        if (offset < m_image.size()) {
            done = size_t(std::min<uint64_t>(count, m_image.size() - offset));
            std::memcpy(p, m_image.data() + offset, done);
        }
        if (done < count)
            std::memset(p + done, 0, count - done);
        return;
    }
    try {
        // m_filePos remembers where the last transfer ended, so reads and writes that follow one
        // another need no Seek.
        if (m_filePos != offset)
            m_file->Seek(LONGLONG(offset), CFile::begin);
        m_filePos = offset;
        while (done < count) {
            // CFile counts in UINT while count is a size_t, so large transfers go in pieces of at
            // most 1 GiB.
            const UINT chunk = UINT(std::min<size_t>(count - done, 1u << 30));
            const UINT got = m_file->Read(p + done, chunk);
            done += got;
            m_filePos += got;
            if (got < chunk)
                break;
        }
    } catch (CException* e) {
        // After a failure the real position is unknown; this value matches no offset in use and
        // forces a Seek next time.
        m_filePos = UINT64_MAX;
        Fail(FromException(e, FileOperation::Read));
    }
    // The last sector of a file may be cut short; what is missing reads as zeros.
    if (done < count)
        std::memset(p + done, 0, count - done);
}

void CompoundFile::WriteAt(uint64_t offset, const void* buffer, size_t count) {
    if (!m_writable)
        Fail(STG_E_ACCESSDENIED);
    const auto* p = static_cast<const uint8_t*>(buffer);
    try {
        if (m_filePos != offset)
            m_file->Seek(LONGLONG(offset), CFile::begin);
        m_filePos = offset;
        size_t done = 0;
        while (done < count) {
            const UINT chunk = UINT(std::min<size_t>(count - done, 1u << 30));
            m_file->Write(p + done, chunk);
            done += chunk;
            m_filePos += chunk;
        }
    } catch (CException* e) {
        m_filePos = UINT64_MAX;
        Fail(FromException(e, FileOperation::Write));
    }
    // Kept up to date here so that Flush can compare it with the length the sector count asks for.
    m_fileLength = std::max(m_fileLength, offset + count);
}

// ---- the tables ----

void CompoundFile::SetFat(uint32_t sector, uint32_t value) {
    m_fat[sector] = value;
    m_fatDirty[sector / m_perSector] = 1;
}

void CompoundFile::SetMiniFat(uint32_t sector, uint32_t value) {
    m_miniFat[sector] = value;
    const size_t page = sector / m_perSector;
    // After Flush has shortened the mini FAT chain, m_miniFat can reach further than the dirty
    // flags. A page without a flag needs none: Flush gives it a sector later and starts its flag
    // at 1.
    if (page < m_miniFatDirty.size())
        m_miniFatDirty[page] = 1;
}

// A sector that is the next in the file. Sectors for the FAT and the DIFAT are made on the way when
// the new sector has no FAT entry yet.
uint32_t CompoundFile::AppendSector() {
    for (;;) {
        const uint32_t n = m_sectorCount;
        if (n >= MAXREGSECT)
            Fail(STG_E_DOCFILETOOLARGE);
        const uint64_t capacity = uint64_t(m_fatSectors.size()) * m_perSector;
        // No FAT sector describes sector n yet. In an empty file n is 0 and capacity 0: sector 0
        // becomes the first FAT sector, and the next round returns sector 1.
        if (n >= capacity) {
            // The new sector becomes a FAT sector describing itself and the next ones.
            m_fatSectors.push_back(n);
            m_fatDirty.push_back(1);
            m_fat.resize(size_t(capacity) + m_perSector, FREESECT);
            m_fat[n] = FATSECT;
            ++m_sectorCount;
            const uint64_t difatCapacity =
                kHeaderDifatCount + uint64_t(m_difatSectors.size()) * (m_perSector - 1);
            // With 512-byte sectors the header and one DIFAT sector list 109 + 127 = 236 FAT
            // sectors. The 110th FAT sector therefore brings the first DIFAT sector, placed right
            // after it and described by the FAT page just made.
            if (m_fatSectors.size() > difatCapacity) {
                const uint32_t d = m_sectorCount++;
                m_difatSectors.push_back(d);
                SetFat(d, DIFSECT);
            }
            continue;
        }
        // After loading, m_fat covers only the pages of sectors that exist, though more FAT
        // sectors may be there. The table grows by a page, never past what those FAT sectors
        // describe.
        if (n >= m_fat.size())
            m_fat.resize(
                std::min<size_t>(size_t(capacity), size_t(CeilDiv(n + 1, m_perSector) * m_perSector)),
                FREESECT);
        ++m_sectorCount;
        return n;
    }
}

// Returns a free sector, or a new one at the end, marked as a chain of one; the caller links the
// previous sector to it. The old contents stay in it. No sector below m_freeHint is free, so the
// search can start there.
uint32_t CompoundFile::AllocSector() {
    for (uint32_t s = m_freeHint; s < m_sectorCount; ++s) {
        if (m_fat[s] == FREESECT) {
            m_freeHint = s + 1;
            SetFat(s, ENDOFCHAIN);
            return s;
        }
    }
    m_freeHint = m_sectorCount;
    const uint32_t s = AppendSector();
    m_freeHint = m_sectorCount;
    SetFat(s, ENDOFCHAIN);
    return s;
}

void CompoundFile::FreeSector(uint32_t sector) {
    SetFat(sector, FREESECT);
    // Lowering the hint keeps the rule that nothing below it is free; without this AllocSector
    // would pass the sector over.
    m_freeHint = std::min(m_freeHint, sector);
}

// Works like AllocSector, but for mini sectors. Their data lies in the mini stream, a chain of
// regular sectors owned by the root entry, so a new mini sector may need regular sectors for the
// mini FAT and for the mini stream.
uint32_t CompoundFile::AllocMiniSector() {
    uint32_t m = NOSTREAM;
    for (uint32_t s = m_miniFreeHint; s < m_miniCount; ++s) {
        if (m_miniFat[s] == FREESECT) {
            m = s;
            break;
        }
    }
    if (m == NOSTREAM) {
        if (m_miniCount >= MAXREGSECT)
            Fail(STG_E_DOCFILETOOLARGE);
        m = m_miniCount++;
        if (m >= m_miniFat.size()) {
            // The mini FAT grows by whole sectors: the first mini sector in a file with 512-byte
            // sectors makes 128 entries, of which 127 stay free.
            m_miniFat.resize(size_t(CeilDiv(m + 1, m_perSector) * m_perSector), FREESECT);
            // Bookkeeping sectors are made when needed, so they lie early in the file and the end
            // of the file can be given back when what follows them is destroyed.
            while (uint64_t(m_miniFatChain.size()) * m_perSector < m_miniFat.size()) {
                const uint32_t s = AllocSector();
                if (!m_miniFatChain.empty())
                    SetFat(m_miniFatChain.back(), s);
                m_miniFatChain.push_back(s);
            }
            m_miniFatDirty.resize(m_miniFatChain.size(), 1);
        }
        // The mini stream grows a regular sector at a time.
        const uint64_t needed = uint64_t(m_miniCount) * kMiniSectorSize;
        // With 512-byte sectors each one holds 8 mini sectors. The ninth needs 9 * 64 = 576 bytes
        // and brings a second sector.
        while (uint64_t(m_miniStream.size()) * m_sectorSize < needed) {
            const uint32_t s = AllocSector();
            if (!m_miniStream.empty())
                SetFat(m_miniStream.back(), s);
            m_miniStream.push_back(s);
        }
        // The start and length of the mini stream are stored in the root entry, so that entry has
        // to be written again too.
        Entry& root = m_entries[0];
        root.start = m_miniStream.front();
        root.size = uint64_t(m_miniCount) * kMiniSectorSize;
        m_entryDirty[0] = 1;
    }
    m_miniFreeHint = m + 1;
    SetMiniFat(m, ENDOFCHAIN);
    return m;
}

void CompoundFile::FreeMiniSector(uint32_t sector) {
    SetMiniFat(sector, FREESECT);
    m_miniFreeHint = std::min(m_miniFreeHint, sector);
}

// Returns the index of an unused directory entry. The search starts at 1 because entry 0 is the
// root. Growing the directory resizes m_entries, so references into it taken before this call are
// invalid afterwards.
uint32_t CompoundFile::AllocEntry() {
    for (uint32_t i = 1; i < m_entries.size(); ++i) {
        if (m_entries[i].type == TypeEmpty)
            return i;
    }
    const uint32_t first = uint32_t(m_entries.size());
    if (uint64_t(first) + m_entriesPerSector > MAXREGSECT)
        Fail(STG_E_DOCFILETOOLARGE);
    // The directory grows by one sector of entries. They all start dirty, since the new sector has
    // to be written whole, unused entries included.
    const uint32_t s = AllocSector();
    SetFat(m_dirChain.back(), s);
    m_dirChain.push_back(s);
    m_entries.resize(first + m_entriesPerSector);
    m_entryDirty.resize(m_entries.size(), 1);
    return first;
}

// Walks a chain of this file's own making; the checks keep a walk bounded all the same.
void CompoundFile::WalkChain(uint32_t start, bool mini, std::vector<uint32_t>& out) const {
    const std::vector<uint32_t>& table = mini ? m_miniFat : m_fat;
    const uint32_t limit = mini ? m_miniCount : m_sectorCount;
    uint32_t s = start;
    while (s != ENDOFCHAIN) {
        // FREESECT and the other special marks are larger than the limit and end here as well. A
        // chain with more members than there are sectors must contain a loop.
        if (s >= limit || s >= table.size() || out.size() >= limit)
            Corrupt();
        out.push_back(s);
        s = table[s];
    }
}

// ---- creating and loading ----

void CompoundFile::InitEmpty() {
    m_major = 3;
    m_sectorSize = 512;
    m_headerSize = 512;
    m_perSector = m_sectorSize / 4;
    m_entriesPerSector = m_sectorSize / kEntrySize;
    m_entries.assign(m_entriesPerSector, Entry());
    m_entryDirty.assign(m_entries.size(), 1);
    Entry& root = m_entries[0];
    root.name = u"Root Entry";
    root.type = TypeRoot;
    root.color = kBlack;
    root.start = ENDOFCHAIN;
    root.mtime = Now();
    const uint32_t dir = AllocSector();
    m_dirChain.push_back(dir);
}

void CompoundFile::LoadAll() {
    uint64_t length = 0;
    try {
        length = m_file->GetLength();
    } catch (CException* e) {
        Fail(FromException(e, FileOperation::Read));
    }
    m_fileLength = length;
    // Anything that does not start as a compound file is "a file that exists", as Windows answers.
    if (length < 512)
        Fail(STG_E_FILEALREADYEXISTS);
    // Only a file opened for reading gets an image, so WriteAt never has to keep one in step.
    // m_hasImage is set after the read, because ReadAt would otherwise copy the image from itself.
    if (!m_writable && length <= kWholeReadLimit) {
        m_image.resize(size_t(length));
        ReadAt(0, m_image.data(), m_image.size());
        m_hasImage = true;
    }
    uint8_t h[512];
    ReadAt(0, h, sizeof(h));
    if (std::memcmp(h, kSignature, sizeof(kSignature)) != 0)
        Fail(STG_E_FILEALREADYEXISTS);
    GetGuid(h + 8, m_headerClsid);
    m_minor = Get16(h + 24);
    m_major = Get16(h + 26);
    const uint16_t shift = Get16(h + 30);
    // Accepts the little-endian mark, 512-byte sectors with version 3 or 4096-byte sectors with
    // version 4, mini sectors of 1 << 6 = 64 bytes, and the usual cutoff. The arithmetic on
    // sectors below rests on these values.
    if (Get16(h + 28) != 0xFFFE || !((m_major == 3 && shift == 9) || (m_major == 4 && shift == 12)) ||
        Get16(h + 32) != 6 || Get32(h + 56) != kMiniStreamCutoff)
        Fail(STG_E_INVALIDHEADER);
    m_sectorSize = 1u << shift;
    m_headerSize = m_sectorSize;
    m_perSector = m_sectorSize / 4;
    m_entriesPerSector = m_sectorSize / kEntrySize;
    if (length < m_headerSize)
        Corrupt();
    // The header takes the place of one sector, and a last sector cut short still counts: 1300
    // bytes with 512-byte sectors leave 788, which is 2 sectors.
    const uint64_t fileSectors = std::min<uint64_t>(CeilDiv(length - m_headerSize, m_sectorSize), MAXREGSECT);

    const uint32_t numFat = Get32(h + 44);
    const uint32_t firstDir = Get32(h + 48);
    m_transaction = Get32(h + 52);
    const uint32_t firstMiniFat = Get32(h + 60);
    const uint32_t numMiniFat = Get32(h + 64);
    const uint32_t firstDifat = Get32(h + 68);
    const uint32_t numDifat = Get32(h + 72);
    // The product is taken in 64 bits, because numDifat comes from the file and could overflow 32.
    if (numFat == 0 || numFat > kHeaderDifatCount + uint64_t(numDifat) * (m_perSector - 1))
        Fail(STG_E_INVALIDHEADER);
    // None of these tables can have more sectors than the file. Checking now keeps a damaged count
    // from sizing the vectors and loops below.
    if (numFat > fileSectors || numDifat > fileSectors || numMiniFat > fileSectors)
        Corrupt();
    // Sectors past what the FAT describes are not part of the file.
    m_sectorCount = uint32_t(std::min<uint64_t>(fileSectors, uint64_t(numFat) * m_perSector));

    // Every sector belongs to one chain at most: a second visit is a loop or a cross-link.
    std::vector<uint8_t> marks(m_sectorCount, 0);
    auto mark = [&](uint32_t s) {
        if (s >= m_sectorCount || marks[s])
            Corrupt();
        marks[s] = 1;
    };

    std::vector<uint8_t> buf(m_sectorSize);
    for (uint32_t i = 0; i < std::min(numFat, kHeaderDifatCount); ++i)
        m_fatSectors.push_back(Get32(h + 76 + 4 * i));
    uint32_t d = firstDifat;
    // A DIFAT sector holds m_perSector - 1 FAT sector numbers, and its last word names the next
    // DIFAT sector. Reading stops as soon as numFat numbers are known.
    for (uint32_t k = 0; k < numDifat && m_fatSectors.size() < numFat; ++k) {
        mark(d);
        m_difatSectors.push_back(d);
        ReadAt(SectorOffset(d), buf.data(), m_sectorSize);
        for (uint32_t j = 0; j + 1 < m_perSector && m_fatSectors.size() < numFat; ++j)
            m_fatSectors.push_back(Get32(buf.data() + 4 * j));
        d = Get32(buf.data() + 4 * (m_perSector - 1));
    }
    if (m_fatSectors.size() < numFat)
        Corrupt();
    for (uint32_t s : m_fatSectors)
        mark(s);

    // Whole pages are kept, but only as many as the existing sectors need: 130 sectors with 128
    // entries per page give 256 entries. FAT sectors beyond that are not read.
    m_fat.assign(size_t(CeilDiv(m_sectorCount, m_perSector) * m_perSector), FREESECT);
    for (size_t k = 0; k < m_fatSectors.size() && k * m_perSector < m_fat.size(); ++k) {
        ReadAt(SectorOffset(m_fatSectors[k]), buf.data(), m_sectorSize);
        for (uint32_t j = 0; j < m_perSector; ++j)
            m_fat[k * m_perSector + j] = Get32(buf.data() + 4 * j);
    }
    m_fatDirty.assign(m_fatSectors.size(), 0);
    // Whatever the FAT says of them, these sectors are never handed out as free ones.
    for (uint32_t s : m_fatSectors)
        m_fat[s] = FATSECT;
    for (uint32_t s : m_difatSectors)
        m_fat[s] = DIFSECT;

    // Follows a chain through the FAT into out. mark checks the range before the loop step reads
    // m_fat[s], and it also stops loops, because the second visit of a sector fails.
    auto walk = [&](uint32_t start, std::vector<uint32_t>& out) {
        for (uint32_t s = start; s != ENDOFCHAIN; s = m_fat[s]) {
            mark(s);
            out.push_back(s);
        }
    };

    walk(firstDir, m_dirChain);
    if (m_dirChain.empty())
        Corrupt();
    m_entries.resize(m_dirChain.size() * m_entriesPerSector);
    m_entryDirty.assign(m_entries.size(), 0);
    for (size_t k = 0; k < m_dirChain.size(); ++k) {
        ReadAt(SectorOffset(m_dirChain[k]), buf.data(), m_sectorSize);
        for (uint32_t j = 0; j < m_entriesPerSector; ++j) {
            const uint8_t* p = buf.data() + j * kEntrySize;
            Entry& e = m_entries[k * m_entriesPerSector + j];
            e.type = p[66];
            // An unknown type byte makes the slot an unused entry; the other fields keep their
            // defaults and AllocEntry may hand it out.
            if (e.type != TypeStorage && e.type != TypeStream && e.type != TypeRoot) {
                e.type = TypeEmpty;
                continue;
            }
            const uint16_t nameBytes = Get16(p + 64);
            if (nameBytes > 64 || nameBytes % 2 != 0)
                Corrupt();
            // The stored length is in bytes and includes the terminator: "Root Entry" is stored as
            // 22, and 22 / 2 - 1 = 10. A length of 0 is handled apart, as the subtraction would go
            // below zero.
            const size_t chars = nameBytes == 0 ? 0 : nameBytes / 2 - 1;
            for (size_t c = 0; c < chars; ++c) {
                const char16_t ch = char16_t(Get16(p + 2 * c));
                if (ch == 0)
                    break;
                e.name.push_back(ch);
            }
            e.color = p[67];
            e.left = Get32(p + 68);
            e.right = Get32(p + 72);
            e.child = Get32(p + 76);
            GetGuid(p + 80, e.clsid);
            e.stateBits = Get32(p + 96);
            e.ctime = Get64(p + 100);
            e.mtime = Get64(p + 108);
            e.start = Get32(p + 116);
            // Version 3 has a 32-bit size; old writers left rubbish in the high half.
            e.size = m_major == 3 ? Get32(p + 120) : Get64(p + 120);
        }
    }
    Entry& root = m_entries[0];
    if (root.type != TypeRoot)
        Corrupt();

    if (numMiniFat > 0) {
        walk(firstMiniFat, m_miniFatChain);
        // A chain longer than the header says is accepted; only a shorter one is damage.
        if (m_miniFatChain.size() < numMiniFat)
            Corrupt();
    }
    if (root.size > 0) {
        walk(root.start, m_miniStream);
        if (uint64_t(m_miniStream.size()) * m_sectorSize < root.size)
            Corrupt();
    } else {
        root.start = ENDOFCHAIN;
    }
    // Counts the mini sectors that both the mini stream holds and the mini FAT describes. Chains
    // that lead past this number are refused in LoadTree.
    const uint64_t miniSectors =
        std::min<uint64_t>(CeilDiv(root.size, kMiniSectorSize), uint64_t(numMiniFat) * m_perSector);
    if (miniSectors >= MAXREGSECT)
        Corrupt();
    m_miniCount = uint32_t(miniSectors);
    m_miniFat.assign(size_t(CeilDiv(m_miniCount, m_perSector) * m_perSector), FREESECT);
    for (size_t k = 0; k < numMiniFat && k * m_perSector < m_miniFat.size(); ++k) {
        ReadAt(SectorOffset(m_miniFatChain[k]), buf.data(), m_sectorSize);
        for (uint32_t j = 0; j < m_perSector; ++j)
            m_miniFat[k * m_perSector + j] = Get32(buf.data() + 4 * j);
    }
    m_miniFatDirty.assign(m_miniFatChain.size(), 0);

    LoadTree(marks);
}

// Collects every storage's elements from its tree, checking the streams' chains on the way.
void CompoundFile::LoadTree(std::vector<uint8_t>& marks) {
    // seen lets an entry belong to one tree only, which also stops loops between entries.
    // miniMarks does for mini sectors what marks, already filled with the sectors of the tables,
    // does for regular ones.
    std::vector<uint8_t> seen(m_entries.size(), 0);
    std::vector<uint8_t> miniMarks(m_miniCount, 0);
    seen[0] = 1;
    std::vector<uint32_t> storages{0};
    std::vector<uint32_t> nodes;
    // The outer loop takes one storage at a time and the inner one walks the tree of its elements.
    // Explicit stacks are used, so a deep or one-sided tree costs no call depth.
    while (!storages.empty()) {
        const uint32_t st = storages.back();
        storages.pop_back();
        nodes.clear();
        if (m_entries[st].child != NOSTREAM)
            nodes.push_back(m_entries[st].child);
        std::vector<uint32_t> children;
        while (!nodes.empty()) {
            const uint32_t id = nodes.back();
            nodes.pop_back();
            if (id >= m_entries.size() || seen[id])
                Corrupt();
            seen[id] = 1;
            Entry& e = m_entries[id];
            if (e.type != TypeStorage && e.type != TypeStream)
                Corrupt();
            e.parent = st;
            children.push_back(id);
            if (e.left != NOSTREAM)
                nodes.push_back(e.left);
            if (e.right != NOSTREAM)
                nodes.push_back(e.right);
            if (e.type == TypeStorage) {
                e.size = 0;
                storages.push_back(id);
                continue;
            }
            uint64_t count = 0;
            // An empty stream owns no sectors, so whatever start the file gives is replaced and
            // never followed.
            if (e.size == 0) {
                e.start = ENDOFCHAIN;
            } else if (e.size < kMiniStreamCutoff) {
                for (uint32_t s = e.start; s != ENDOFCHAIN; s = m_miniFat[s]) {
                    if (s >= m_miniCount || miniMarks[s])
                        Corrupt();
                    miniMarks[s] = 1;
                    ++count;
                }
                // The chain may be longer than the size needs but not shorter: 100 bytes need two
                // mini sectors, as 64 is below 100 and 128 is enough.
                if (count * kMiniSectorSize < e.size)
                    Corrupt();
            } else {
                for (uint32_t s = e.start; s != ENDOFCHAIN; s = m_fat[s]) {
                    if (s >= m_sectorCount || marks[s])
                        Corrupt();
                    marks[s] = 1;
                    ++count;
                }
                if (count * m_sectorSize < e.size)
                    Corrupt();
            }
        }
        // The order inside the file's tree is not relied on. Sorting again gives Find and Add the
        // order that their binary search needs, even if the file was written with another one.
        std::sort(children.begin(), children.end(), [&](uint32_t a, uint32_t b) {
            return CompareEntryNames(m_entries[a].name, m_entries[b].name) < 0;
        });
        // After the sort equal names are neighbours, so comparing pairs finds every duplicate,
        // including names that differ only in case.
        for (size_t i = 1; i < children.size(); ++i) {
            if (CompareEntryNames(m_entries[children[i - 1]].name, m_entries[children[i]].name) == 0)
                Corrupt();
        }
        m_entries[st].children = std::move(children);
    }
}

// ---- directory ----

uint32_t CompoundFile::Find(uint32_t storage, std::u16string_view name) const {
    const std::vector<uint32_t>& c = m_entries[storage].children;
    auto it = std::lower_bound(c.begin(), c.end(), name, [&](uint32_t id, std::u16string_view n) {
        return CompareEntryNames(m_entries[id].name, n) < 0;
    });
    if (it != c.end() && CompareEntryNames(m_entries[*it].name, name) == 0)
        return *it;
    return NOSTREAM;
}

// Makes a new, empty element and returns its entry index. It does not look for an existing name,
// so the caller checks with Find first: LoadTree refuses a file with duplicates. The name must not
// exceed kMaxNameLength, since WriteEntries cuts it there.
uint32_t CompoundFile::Add(uint32_t storage, std::u16string_view name, uint8_t type) {
    if (!m_writable)
        Fail(STG_E_ACCESSDENIED);
    const uint32_t id = AllocEntry();
    // References are taken only after AllocEntry, which may have moved the entries.
    Entry& e = m_entries[id];
    e = Entry();
    e.name = std::u16string(name);
    e.type = type;
    e.parent = storage;
    if (type == TypeStorage) {
        e.ctime = e.mtime = Now();
        e.start = 0;
    }
    m_entryDirty[id] = 1;
    Entry& parent = m_entries[storage];
    std::vector<uint32_t>& c = parent.children;
    auto it = std::lower_bound(c.begin(), c.end(), name, [&](uint32_t other, std::u16string_view n) {
        return CompareEntryNames(m_entries[other].name, n) < 0;
    });
    c.insert(it, id);
    // The children list is right at once; the left, right and child links of the tree are made
    // from it by RebuildTree at the next Flush.
    parent.treeDirty = true;
    parent.mtime = Now();
    m_entryDirty[storage] = 1;
    return id;
}

// Removes an element with all that lies below it and frees the sectors of its streams. A
// StreamChain still open on one of them must not be used afterwards, because its sectors may be
// handed to another stream.
void CompoundFile::Destroy(uint32_t id) {
    if (!m_writable)
        Fail(STG_E_ACCESSDENIED);
    // Read before the loop, which resets the entry and its parent field with it.
    const uint32_t parentId = m_entries[id].parent;
    std::vector<uint32_t> pending{id};
    std::vector<uint32_t> chain;
    while (!pending.empty()) {
        const uint32_t cur = pending.back();
        pending.pop_back();
        Entry& e = m_entries[cur];
        if (e.type == TypeStorage) {
            // The children's indices are copied to pending before the entry that lists them is
            // wiped.
            pending.insert(pending.end(), e.children.begin(), e.children.end());
        } else if (e.type == TypeStream && e.size > 0) {
            const bool mini = e.size < kMiniStreamCutoff;
            chain.clear();
            WalkChain(e.start, mini, chain);
            for (uint32_t s : chain) {
                if (mini)
                    FreeMiniSector(s);
                else
                    FreeSector(s);
            }
        }
        m_entries[cur] = Entry();
        m_entryDirty[cur] = 1;
    }
    Entry& parent = m_entries[parentId];
    parent.children.erase(std::remove(parent.children.begin(), parent.children.end(), id),
                          parent.children.end());
    parent.treeDirty = true;
    parent.mtime = Now();
    m_entryDirty[parentId] = 1;
}

// ---- streams ----

void CompoundFile::OpenChain(uint32_t id, StreamChain& chain) {
    const Entry& e = m_entries[id];
    chain.entry = id;
    chain.mini = e.size < kMiniStreamCutoff;
    chain.sectors.clear();
    if (e.size > 0)
        WalkChain(e.start, chain.mini, chain.sectors);
    const uint64_t unit = chain.mini ? kMiniSectorSize : m_sectorSize;
    if (uint64_t(chain.sectors.size()) * unit < e.size)
        Corrupt();
}

// Version 3 stops at 2 GiB; with version 4 the number of regular sectors is the limit.
uint64_t CompoundFile::MaxStreamSize() const {
    return m_major == 3 ? uint64_t(0x80000000) : uint64_t(MAXREGSECT) * m_sectorSize;
}

// Finds a mini sector in the file by way of the mini stream's regular sectors. With 512-byte
// sectors, mini sector 10 starts at byte 640 of the mini stream: sector 640 / 512 = 1 of it, 128
// bytes in.
uint64_t CompoundFile::MiniSectorOffset(uint32_t miniSector) const {
    const uint64_t miniOffset = uint64_t(miniSector) * kMiniSectorSize;
    const size_t regular = size_t(miniOffset / m_sectorSize);
    if (regular >= m_miniStream.size())
        Corrupt();
    return SectorOffset(m_miniStream[regular]) + miniOffset % m_sectorSize;
}

// Moves bytes between the caller and the stream's sectors; runs of adjacent sectors go in one call.
void CompoundFile::Transfer(const StreamChain& chain, uint64_t pos, uint8_t* data, size_t count, bool write) {
    const uint64_t unit = chain.mini ? kMiniSectorSize : m_sectorSize;
    while (count > 0) {
        size_t index = size_t(pos / unit);
        const uint64_t within = pos % unit;
        // The chain must already cover the whole range; Transfer never adds sectors.
        if (index >= chain.sectors.size())
            Corrupt();
        uint64_t offset;
        size_t length;
        if (chain.mini) {
            offset = MiniSectorOffset(chain.sectors[index]);
            // Adjacent mini sectors that lie side by side in the file go in one call too.
            size_t last = index;
            while (last + 1 < chain.sectors.size() && (last + 1 - index) * unit < within + count &&
                   MiniSectorOffset(chain.sectors[last + 1]) == offset + (last + 1 - index) * unit)
                ++last;
            offset += within;
            length = size_t(std::min<uint64_t>(count, (last - index + 1) * unit - within));
        } else {
            size_t last = index;
            // Example with sectors 5, 6, 9 of 512 bytes, pos 100 and count 1200: 5 and 6 are
            // adjacent, so the first call moves 2 * 512 - 100 = 924 bytes, and the next round
            // takes the remaining 276 from sector 9.
            while (last + 1 < chain.sectors.size() && chain.sectors[last + 1] == chain.sectors[last] + 1 &&
                   (last + 1 - index) * unit < within + count)
                ++last;
            offset = SectorOffset(chain.sectors[index]) + within;
            length = size_t(std::min<uint64_t>(count, (last - index + 1) * unit - within));
        }
        if (write)
            WriteAt(offset, data, length);
        else
            ReadAt(offset, data, length);
        data += length;
        pos += length;
        count -= length;
    }
}

ULONG CompoundFile::Read(const StreamChain& chain, uint64_t pos, void* buffer, ULONG count) {
    const uint64_t size = m_entries[chain.entry].size;
    if (pos >= size || count == 0)
        return 0;
    // A read across the end of the stream is cut there; starting at or past the end gives 0 bytes
    // and no error.
    const ULONG n = ULONG(std::min<uint64_t>(count, size - pos));
    Transfer(chain, pos, static_cast<uint8_t*>(buffer), n, false);
    return n;
}

void CompoundFile::Write(StreamChain& chain, uint64_t pos, const void* buffer, ULONG count) {
    if (!m_writable)
        Fail(STG_E_ACCESSDENIED);
    if (count == 0)
        return;
    const uint64_t max = MaxStreamSize();
    // Written as a subtraction so that pos + count cannot overflow; the first test makes max - pos
    // valid.
    if (pos > max || count > max - pos)
        Fail(STG_E_DOCFILETOOLARGE);
    const uint64_t end = pos + count;
    // The stream grows before the bytes go in. Passing pos as zeroTo clears just the gap: writing
    // 50 bytes at 300 into a stream of 100 makes it 350 long and zeroes bytes 100 to 299.
    if (end > m_entries[chain.entry].size)
        ResizeChain(chain, end, pos);
    Transfer(chain, pos, const_cast<uint8_t*>(static_cast<const uint8_t*>(buffer)), count, true);
}

void CompoundFile::SetSize(StreamChain& chain, uint64_t size) {
    if (!m_writable)
        Fail(STG_E_ACCESSDENIED);
    if (size > MaxStreamSize())
        Fail(STG_E_DOCFILETOOLARGE);
    // With zeroTo equal to the new size, all bytes gained read as zeros. When the stream shrinks
    // the argument has no effect.
    ResizeChain(chain, size, size);
}

// Frees the sectors and empties the list but leaves the entry's start and size alone; ResizeChain
// sets them afterwards.
void CompoundFile::FreeChain(StreamChain& chain) {
    for (uint32_t s : chain.sectors) {
        if (chain.mini)
            FreeMiniSector(s);
        else
            FreeSector(s);
    }
    chain.sectors.clear();
}

// Cuts or extends the chain to count sectors. Cutting frees the tail and ends the chain at the new
// last sector; when extending, each new sector already carries the end mark and only the one
// before it is linked. The entry's start is left to the caller.
void CompoundFile::SetChainLength(StreamChain& chain, size_t count) {
    std::vector<uint32_t>& s = chain.sectors;
    if (count < s.size()) {
        for (size_t i = count; i < s.size(); ++i) {
            if (chain.mini)
                FreeMiniSector(s[i]);
            else
                FreeSector(s[i]);
        }
        s.resize(count);
        if (!s.empty()) {
            if (chain.mini)
                SetMiniFat(s.back(), ENDOFCHAIN);
            else
                SetFat(s.back(), ENDOFCHAIN);
        }
        return;
    }
    while (s.size() < count) {
        const uint32_t n = chain.mini ? AllocMiniSector() : AllocSector();
        if (!s.empty()) {
            if (chain.mini)
                SetMiniFat(s.back(), n);
            else
                SetFat(s.back(), n);
        }
        s.push_back(n);
    }
}

// Writes zeros over the bytes from from up to, but not including, to. The chain must already be
// long enough.
void CompoundFile::Zero(const StreamChain& chain, uint64_t from, uint64_t to) {
    static const uint8_t zeros[4096] = {};
    while (from < to) {
        const size_t n = size_t(std::min<uint64_t>(sizeof(zeros), to - from));
        Transfer(chain, from, const_cast<uint8_t*>(zeros), n, true);
        from += n;
    }
}

// Gives the stream its new size, moving it between the mini stream and regular sectors when it
// crosses the cutoff. Bytes that become part of the stream below zeroTo read as zeros.
void CompoundFile::ResizeChain(StreamChain& chain, uint64_t size, uint64_t zeroTo) {
    Entry* e = &m_entries[chain.entry];
    const uint64_t old = e->size;
    if (size == old)
        return;
    const bool mini = size < kMiniStreamCutoff;
    // The bytes are held in memory while the old sectors are freed, since the new chain may reuse
    // them. Growing from 4000 to 5000 bytes with 512-byte sectors reads 4000 bytes, frees the mini
    // sectors, takes ceil(5000 / 512) = 10 regular sectors and writes the 4000 bytes back.
    if (mini != chain.mini) {
        // One side is below the cutoff, so at most 4095 bytes move.
        std::vector<uint8_t> kept(size_t(std::min(old, size)));
        if (!kept.empty())
            Transfer(chain, 0, kept.data(), kept.size(), false);
        FreeChain(chain);
        chain.mini = mini;
        SetChainLength(chain, size_t(CeilDiv(size, mini ? kMiniSectorSize : m_sectorSize)));
        if (!kept.empty())
            Transfer(chain, 0, kept.data(), kept.size(), true);
    } else {
        SetChainLength(chain, size_t(CeilDiv(size, mini ? kMiniSectorSize : m_sectorSize)));
    }
    e = &m_entries[chain.entry];
    e->size = size;
    e->start = chain.sectors.empty() ? ENDOFCHAIN : chain.sectors.front();
    m_entryDirty[chain.entry] = 1;
    // Needed because sectors handed out again, and the unused end of the old last sector, can
    // still hold former data.
    if (size > old && zeroTo > old)
        Zero(chain, old, std::min(zeroTo, size));
}

// ---- writing the bookkeeping ----

// Gives back mini sectors that are free at the end of the mini stream, and the regular sectors
// that then hold none.
void CompoundFile::TrimMiniStream() {
    while (m_miniCount > 0 && m_miniFat[m_miniCount - 1] == FREESECT)
        --m_miniCount;
    m_miniFreeHint = std::min(m_miniFreeHint, m_miniCount);
    // Nine mini sectors take 576 bytes and so keep two 512-byte sectors; eight would keep one.
    const size_t needed = size_t(CeilDiv(uint64_t(m_miniCount) * kMiniSectorSize, m_sectorSize));
    if (m_miniStream.size() > needed) {
        for (size_t i = needed; i < m_miniStream.size(); ++i)
            FreeSector(m_miniStream[i]);
        m_miniStream.resize(needed);
        if (!m_miniStream.empty())
            SetFat(m_miniStream.back(), ENDOFCHAIN);
    }
    Entry& root = m_entries[0];
    const uint32_t start = m_miniStream.empty() ? ENDOFCHAIN : m_miniStream.front();
    const uint64_t size = uint64_t(m_miniCount) * kMiniSectorSize;
    // Touched only on a real change, so a flush without changes does not rewrite the root's
    // directory sector.
    if (root.start != start || root.size != size) {
        root.start = start;
        root.size = size;
        m_entryDirty[0] = 1;
    }
}

// Cuts free sectors off the end of the file, and FAT and DIFAT sectors there that describe none of
// the sectors left.
void CompoundFile::TrimFile() {
    for (;;) {
        while (m_sectorCount > 0 && m_fat[m_sectorCount - 1] == FREESECT)
            --m_sectorCount;
        if (m_sectorCount == 0)
            break;
        const uint32_t last = m_sectorCount - 1;
        // DIFAT and FAT sectors are not marked free, so the loop above stops at them. The last
        // DIFAT sector can go when the header and the other DIFAT sectors hold all FAT numbers:
        // with one DIFAT sector that is at 109 FAT sectors or fewer.
        if (!m_difatSectors.empty() && m_difatSectors.back() == last &&
            m_fatSectors.size() <= kHeaderDifatCount + (m_difatSectors.size() - 1) * (m_perSector - 1)) {
            m_difatSectors.pop_back();
            SetFat(last, FREESECT);
            --m_sectorCount;
            continue;
        }
        // The last FAT sector can go when the others describe all sectors before it. With two FAT
        // sectors and 128 entries each, that holds when it is sector 128 or lower. Dropping it may
        // expose more free sectors, so the loop starts over.
        if (m_fatSectors.size() > 1 && m_fatSectors.back() == last &&
            uint64_t(m_fatSectors.size() - 1) * m_perSector >= last) {
            m_fatSectors.pop_back();
            m_fatDirty.pop_back();
            m_fat.resize(std::min(m_fat.size(), m_fatSectors.size() * m_perSector));
            --m_sectorCount;
            continue;
        }
        break;
    }
    m_freeHint = std::min(m_freeHint, m_sectorCount);
}

// Lays a storage's elements out as a balanced tree coloured as a valid red-black tree: the levels
// that are full are black, the nodes of an incomplete last level red.
void CompoundFile::RebuildTree(uint32_t storage) {
    Entry& st = m_entries[storage];
    const std::vector<uint32_t> c = st.children;
    // Counts the levels that are filled completely. Five children give 2, because 1 and 3 nodes
    // fit but 7 do not; the two nodes at depth 2 become red and the three above them black.
    uint32_t fullLevels = 0;
    while ((uint64_t(2) << fullLevels) - 1 <= c.size())
        ++fullLevels;
    // A half-open range of the sorted children, its depth, and the link that receives the index of
    // its middle node. The links point into m_entries, which must not be resized while the loop
    // runs.
    struct Range {
        size_t lo, hi;
        uint32_t depth;
        uint32_t* link;
    };
    uint32_t rootLink = NOSTREAM;
    std::vector<Range> work{{0, c.size(), 0, &rootLink}};
    while (!work.empty()) {
        const Range r = work.back();
        work.pop_back();
        if (r.lo >= r.hi) {
            *r.link = NOSTREAM;
            continue;
        }
        // Taking the middle keeps both halves within one node of each other, so only the last
        // level can be incomplete. For 5 children the root is number 2, with numbers 0 and 3 below
        // it and 1 and 4 on the last level.
        const size_t mid = r.lo + (r.hi - r.lo - 1) / 2;
        const uint32_t id = c[mid];
        Entry& e = m_entries[id];
        *r.link = id;
        e.color = r.depth >= fullLevels ? kRed : kBlack;
        m_entryDirty[id] = 1;
        work.push_back({r.lo, mid, r.depth + 1, &e.left});
        work.push_back({mid + 1, r.hi, r.depth + 1, &e.right});
    }
    Entry& s = m_entries[storage];
    s.child = rootLink;
    s.treeDirty = false;
    m_entryDirty[storage] = 1;
}

void CompoundFile::WriteEntries() {
    std::vector<uint8_t> buf(m_sectorSize);
    for (size_t k = 0; k < m_dirChain.size(); ++k) {
        const size_t first = k * m_entriesPerSector;
        bool dirty = false;
        // One dirty entry causes its whole directory sector to be written, built anew from all
        // entries in it, clean ones included.
        for (size_t j = 0; j < m_entriesPerSector; ++j)
            dirty = dirty || m_entryDirty[first + j];
        if (!dirty)
            continue;
        std::fill(buf.begin(), buf.end(), 0);
        for (size_t j = 0; j < m_entriesPerSector; ++j) {
            const Entry& e = m_entries[first + j];
            uint8_t* p = buf.data() + j * kEntrySize;
            m_entryDirty[first + j] = 0;
            // An unused slot is zero except for its three links, since 0 would be the index of the
            // root entry.
            if (e.type == TypeEmpty) {
                Put32(p + 68, NOSTREAM);
                Put32(p + 72, NOSTREAM);
                Put32(p + 76, NOSTREAM);
                continue;
            }
            const size_t chars = std::min(e.name.size(), kMaxNameLength);
            for (size_t c = 0; c < chars; ++c)
                Put16(p + 2 * c, uint16_t(e.name[c]));
            // The length counts bytes with the terminator, the reverse of the step in LoadAll: 10
            // characters give 22.
            Put16(p + 64, uint16_t((chars + 1) * 2));
            p[66] = e.type;
            p[67] = e.color;
            Put32(p + 68, e.left);
            Put32(p + 72, e.right);
            Put32(p + 76, e.child);
            PutGuid(p + 80, e.clsid);
            Put32(p + 96, e.stateBits);
            Put64(p + 100, e.ctime);
            Put64(p + 108, e.mtime);
            Put32(p + 116, e.start);
            Put64(p + 120, e.size);
        }
        WriteAt(SectorOffset(m_dirChain[k]), buf.data(), m_sectorSize);
    }
}

void CompoundFile::WriteHeader() {
    uint8_t h[512] = {};
    std::memcpy(h, kSignature, sizeof(kSignature));
    PutGuid(h + 8, m_headerClsid);
    Put16(h + 24, m_minor);
    Put16(h + 26, m_major);
    Put16(h + 28, 0xFFFE);
    Put16(h + 30, m_major == 3 ? 9 : 12);
    Put16(h + 32, 6);
    // Version 3 files keep 0 in the field for the number of directory sectors; version 4 stores
    // the real number.
    Put32(h + 40, m_major == 3 ? 0 : uint32_t(m_dirChain.size()));
    Put32(h + 44, uint32_t(m_fatSectors.size()));
    Put32(h + 48, m_dirChain.front());
    Put32(h + 52, m_transaction);
    Put32(h + 56, uint32_t(kMiniStreamCutoff));
    Put32(h + 60, m_miniFatChain.empty() ? ENDOFCHAIN : m_miniFatChain.front());
    Put32(h + 64, uint32_t(m_miniFatChain.size()));
    Put32(h + 68, m_difatSectors.empty() ? ENDOFCHAIN : m_difatSectors.front());
    Put32(h + 72, uint32_t(m_difatSectors.size()));
    for (uint32_t i = 0; i < kHeaderDifatCount; ++i)
        Put32(h + 76 + 4 * i, i < m_fatSectors.size() ? m_fatSectors[i] : FREESECT);
    WriteAt(0, h, sizeof(h));
    if (m_headerSize > sizeof(h) && m_fileLength < m_headerSize) {
        std::vector<uint8_t> rest(m_headerSize - sizeof(h), 0);
        WriteAt(sizeof(h), rest.data(), rest.size());
    }
}

// Writes what has changed, in an order that matters: steps that take or free sectors come first,
// since they alter the FAT; then TrimFile fixes the sector count; then the tables are written, and
// no sector is allocated any more. The file's length is set at the end. Does nothing for a
// read-only or closed file.
void CompoundFile::Flush() {
    if (!m_writable || m_closed)
        return;
    TrimMiniStream();

    // The directory grows by whole sectors; new entries were made empty and dirty.
    const size_t dirSectors = m_entries.size() / m_entriesPerSector;
    while (m_dirChain.size() < dirSectors) {
        const uint32_t s = AllocSector();
        SetFat(m_dirChain.back(), s);
        m_dirChain.push_back(s);
    }
    // Trees are rebuilt before WriteEntries, because a rebuild changes and marks the entries of
    // all children.
    for (uint32_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].treeDirty)
            RebuildTree(i);
    }

    // The chain is fitted to the mini sectors left after the trim. It may also have to grow here:
    // m_miniFat keeps its length when the chain is cut, so AllocMiniSector sees room in the table
    // and adds no sector.
    const size_t miniFatSectors = size_t(CeilDiv(m_miniCount, m_perSector));
    if (m_miniFatChain.size() > miniFatSectors) {
        for (size_t i = miniFatSectors; i < m_miniFatChain.size(); ++i)
            FreeSector(m_miniFatChain[i]);
        m_miniFatChain.resize(miniFatSectors);
        if (!m_miniFatChain.empty())
            SetFat(m_miniFatChain.back(), ENDOFCHAIN);
    }
    while (m_miniFatChain.size() < miniFatSectors) {
        const uint32_t s = AllocSector();
        if (!m_miniFatChain.empty())
            SetFat(m_miniFatChain.back(), s);
        m_miniFatChain.push_back(s);
    }
    m_miniFatDirty.resize(m_miniFatChain.size(), 1);
    // The loop that writes the mini FAT reads a full page for each sector of the chain, so the
    // table must reach that far.
    m_miniFat.resize(std::max(m_miniFat.size(), miniFatSectors * m_perSector), FREESECT);

    TrimFile();

    WriteEntries();

    std::vector<uint8_t> buf(m_sectorSize);
    for (size_t k = 0; k < m_miniFatChain.size(); ++k) {
        if (!m_miniFatDirty[k])
            continue;
        for (uint32_t j = 0; j < m_perSector; ++j)
            Put32(buf.data() + 4 * j, m_miniFat[k * m_perSector + j]);
        WriteAt(SectorOffset(m_miniFatChain[k]), buf.data(), m_sectorSize);
        m_miniFatDirty[k] = 0;
    }
    for (size_t k = 0; k < m_fatSectors.size(); ++k) {
        if (!m_fatDirty[k])
            continue;
        for (uint32_t j = 0; j < m_perSector; ++j) {
            const size_t i = k * m_perSector + j;
            // FAT sectors may describe more than m_fat holds in memory; those entries are free.
            Put32(buf.data() + 4 * j, i < m_fat.size() ? m_fat[i] : FREESECT);
        }
        WriteAt(SectorOffset(m_fatSectors[k]), buf.data(), m_sectorSize);
        m_fatDirty[k] = 0;
    }
    for (size_t k = 0; k < m_difatSectors.size(); ++k) {
        // Bytes of 0xFF make every unused slot FREESECT. The first DIFAT sector continues at FAT
        // sector number 109, after the ones in the header.
        std::fill(buf.begin(), buf.end(), 0xFF);
        for (uint32_t j = 0; j + 1 < m_perSector; ++j) {
            const size_t i = kHeaderDifatCount + k * (m_perSector - 1) + j;
            if (i < m_fatSectors.size())
                Put32(buf.data() + 4 * j, m_fatSectors[i]);
        }
        Put32(buf.data() + 4 * (m_perSector - 1),
              k + 1 < m_difatSectors.size() ? m_difatSectors[k + 1] : ENDOFCHAIN);
        WriteAt(SectorOffset(m_difatSectors[k]), buf.data(), m_sectorSize);
    }
    WriteHeader();

    // The offset just past the last sector. The file shrinks here after a trim and grows when its
    // last sectors were allocated but never written.
    const uint64_t length = SectorOffset(m_sectorCount);
    if (m_fileLength != length) {
        try {
            m_file->SetLength(length);
        } catch (CException* e) {
            Fail(FromException(e, FileOperation::Write));
        }
        m_fileLength = length;
    }
}

// Flush hands the changes to the file object; the file's own Flush then passes them on to the
// system.
void CompoundFile::Sync() {
    Flush();
    if (!m_writable)
        return;
    try {
        m_file->Flush();
    } catch (CException* e) {
        Fail(FromException(e, FileOperation::Write));
    }
}

// A failed Flush does not keep the file from being closed, and the first error is the one
// returned. Calling again is harmless and gives S_OK.
HRESULT CompoundFile::Close() {
    if (m_closed)
        return S_OK;
    HRESULT hr = S_OK;
    try {
        Flush();
    } catch (const StorageFailure& f) {
        hr = f.hr;
    } catch (const std::bad_alloc&) {
        hr = STG_E_INSUFFICIENTMEMORY;
    }
    // Set only now, because Flush returns at once when m_closed is true.
    m_closed = true;
    if (m_file) {
        try {
            m_file->Close();
        } catch (CException* e) {
            const HRESULT closeHr = FromException(e, FileOperation::Write);
            if (SUCCEEDED(hr))
                hr = closeHr;
            // The file object gets a last chance to let go of its handle after its Close has
            // failed.
            m_file->Abort();
        }
    }
    return hr;
}

} // namespace platform::storage
