#include "pelmarlib/core/COleCompressedStreamFile.h"

#include "pelmarlib/core/Crc32.h"
#include "platform/base/except/Exception.h"
#include "platform/base/storage/StorageError.h"
#include "platform/base/storage/StructuredStorage.h"
#include "platform/base/sys/LastError.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <future>
#include <mutex>
#include <semaphore>
#include <new>
#include <thread>

namespace {

constexpr UINT kHeaderSize = 8;

UINT LoadLE32(const BYTE* p) {
    return UINT(p[0]) | (UINT(p[1]) << 8) | (UINT(p[2]) << 16) | (UINT(p[3]) << 24);
}

void StoreLE32(BYTE* p, UINT value) {
    p[0] = BYTE(value);
    p[1] = BYTE(value >> 8);
    p[2] = BYTE(value >> 16);
    p[3] = BYTE(value >> 24);
}

UINT CompressedBound(UINT nRaw) {
    return UINT(compressBound(uLong(nRaw)));
}

std::unique_ptr<BYTE[]> AllocateBytes(size_t nSize) {
    BYTE* p = new (std::nothrow) BYTE[nSize];
    if (p == nullptr)
        AfxThrowMemoryException();
    return std::unique_ptr<BYTE[]>(p);
}

// Room for nNeed bytes in a buffer whose first nKeep bytes stay. It grows by doubling up to
// nLimit: a small stream takes little, where a full block each way (a quarter megabyte, fresh
// pages to fault in) was made for every stream, even one of a few bytes.
void Reserve(std::unique_ptr<BYTE[]>& p, UINT& nCapacity, UINT nNeed, UINT nKeep, UINT nLimit) {
    if (nNeed <= nCapacity && p)
        return;
    const UINT nNew = std::max(nNeed, std::min(nLimit, std::max<UINT>(4096, nCapacity * 2)));
    std::unique_ptr<BYTE[]> pNew = AllocateBytes(nNew);
    if (nKeep > 0)
        std::memcpy(pNew.get(), p.get(), nKeep);
    p = std::move(pNew);
    nCapacity = nNew;
}

} // namespace

// The compressor a stream leaves behind, for the next stream this thread writes: making one
// allocates several hundred kilobytes, more than a small block costs to compress.
struct COleCompressedStreamFile::SpareDeflater {
    Deflater z;
    int nLevel = -1;
};

COleCompressedStreamFile::SpareDeflater& COleCompressedStreamFile::Spare() {
    thread_local SpareDeflater spare;
    return spare;
}

COleCompressedStreamFile::COleCompressedStreamFile() = default;

COleCompressedStreamFile::~COleCompressedStreamFile() {
    // The jobs use the stream's compressors.
    DropJobs();
    if (m_pDeflater) {
        SpareDeflater& spare = Spare();
        spare.z = std::move(m_pDeflater);
        spare.nLevel = m_nDeflaterLevel;
    }
}

void COleCompressedStreamFile::Attach(LPSTREAM lpStream) {
    Abort();
    COleStreamFile::Attach(lpStream);
}

LPSTREAM COleCompressedStreamFile::Detach() {
    Abort();
    return COleStreamFile::Detach();
}

void COleCompressedStreamFile::Abort() {
    m_mode = Mode::None;
    ResetWriting();
    m_nBlockLength = 0;
    m_nStreamStart = 0;
    m_nBlockStart = 0;
    m_bHaveBlock = false;
    m_bBlockLoaded = false;
    m_bEnded = false;
    m_nLength = ~ULONGLONG(0);
    m_nFailCause = 0;
    m_dwFailError = 0;
}

void COleCompressedStreamFile::ResetWriting() {
    DropJobs();
    m_nPosition = 0;
    m_nCrc = 0xFFFFFFFF;
    m_bNothingWritten = TRUE;
    m_nWritten = 0;
}

// ---- failures

void COleCompressedStreamFile::Fail(int nCause, DWORD dwError) const {
    m_nFailCause = nCause;
    m_dwFailError = dwError != 0 ? dwError : ERROR_GEN_FAILURE;
    SetLastError(m_dwFailError);
    AfxThrowFileException(m_nFailCause, LONG(m_dwFailError), m_strFileName);
}

void COleCompressedStreamFile::CheckFailed() const {
    if (m_dwFailError != 0)
        AfxThrowFileException(m_nFailCause, LONG(m_dwFailError), m_strFileName);
    if (m_lpStream == nullptr)
        AfxThrowFileException(CFileException::invalidFile, LONG(ERROR_INVALID_HANDLE), m_strFileName);
}

// ---- the attached stream

UINT COleCompressedStreamFile::StreamRead(void* lpBuf, UINT nCount) const {
    BYTE* p = static_cast<BYTE*>(lpBuf);
    UINT nTotal = 0;
    while (nTotal < nCount) {
        ULONG nRead = 0;
        const HRESULT hr = m_lpStream->Read(p + nTotal, nCount - nTotal, &nRead);
        if (FAILED(hr)) {
            const DWORD dwError = platform::Win32ErrorFromStorageError(hr);
            Fail(CFileException::OsErrorToException(LONG(dwError)), dwError);
        }
        if (nRead == 0)
            break;
        if (nRead > nCount - nTotal)
            Fail(CFileException::hardIO, ERROR_READ_FAULT);
        nTotal += nRead;
    }
    return nTotal;
}

void COleCompressedStreamFile::StreamWrite(const void* lpBuf, UINT nCount) const {
    ULONG nWritten = 0;
    const HRESULT hr = m_lpStream->Write(lpBuf, nCount, &nWritten);
    if (FAILED(hr)) {
        const DWORD dwError = platform::Win32ErrorFromStorageError(hr);
        Fail(CFileException::OsErrorToException(LONG(dwError)), dwError);
    }
    if (nWritten != nCount)
        Fail(CFileException::hardIO, ERROR_WRITE_FAULT);
}

ULONGLONG COleCompressedStreamFile::StreamSeek(LONGLONG lOff, DWORD dwOrigin) const {
    LARGE_INTEGER move;
    move.QuadPart = lOff;
    ULARGE_INTEGER position;
    position.QuadPart = 0;
    const HRESULT hr = m_lpStream->Seek(move, dwOrigin, &position);
    if (FAILED(hr)) {
        const DWORD dwError = platform::Win32ErrorFromStorageError(hr);
        Fail(CFileException::OsErrorToException(LONG(dwError)), dwError);
    }
    return position.QuadPart;
}

// ---- writing

void COleCompressedStreamFile::BeginWriting() {
    if (m_mode == Mode::Reading)
        AfxThrowNotSupportedException();
    if (m_mode == Mode::None) {
        ResetWriting();
        m_mode = Mode::Writing;
    }
}

void COleCompressedStreamFile::Write(const void* lpBuf, UINT nCount) {
    CheckFailed();
    if (lpBuf == nullptr && nCount != 0)
        AfxThrowInvalidArgException();
    BeginWriting();
    m_bNothingWritten = FALSE;
    // Folded over the calls as they come: the trailer depends on how the data was split.
    m_nCrc = CalcCrc(lpBuf, nCount, m_nCrc);
    const BYTE* p = static_cast<const BYTE*>(lpBuf);
    UINT nLeft = nCount;
    while (nLeft > 0) {
        // A full block waits for more data, so a stream of exactly one block gets one block.
        if (m_nPosition == kBlockSize)
            CompressBlock();
        const UINT nCopy = std::min(nLeft, kBlockSize - m_nPosition);
        Reserve(m_pBlock, m_nBlockCapacity, m_nPosition + nCopy, m_nPosition, kBlockSize);
        std::memcpy(m_pBlock.get() + m_nPosition, p, nCopy);
        m_nPosition += nCopy;
        p += nCopy;
        nLeft -= nCopy;
    }
    m_nWritten += nCount;
}

void COleCompressedStreamFile::DeflaterEnd::operator()(libdeflate_compressor* p) const {
    libdeflate_free_compressor(p);
}

namespace {

DWORD ZlibError(int rc) {
    return rc == Z_MEM_ERROR      ? ERROR_NOT_ENOUGH_MEMORY
           : rc == Z_STREAM_ERROR ? ERROR_INVALID_PARAMETER
                                  : ERROR_GEN_FAILURE;
}

} // namespace

namespace {

std::atomic<COleCompressedStreamFile::BlockHook>& TheBlockHook() {
    static std::atomic<COleCompressedStreamFile::BlockHook> hook{nullptr};
    return hook;
}

} // namespace

COleCompressedStreamFile::BlockHook COleCompressedStreamFile::SetBlockHook(BlockHook hook) {
    return TheBlockHook().exchange(hook);
}

int COleCompressedStreamFile::DeflateBlock(Deflater& z, int& nZLevel, int nLevel, const BYTE* pRaw, UINT nRaw,
                                           BYTE* pOut, UINT& nOut) {
    if (BlockHook hook = TheBlockHook().load()) {
        if (const int rc = hook(); rc != Z_OK)
            return rc;
    }
    // zlib's levels: 0 to 9, and its default for -1.
    if (nLevel == Z_DEFAULT_COMPRESSION)
        nLevel = 6;
    if (nLevel < 0 || nLevel > 9)
        return Z_STREAM_ERROR;
    if (z == nullptr || nZLevel != nLevel) {
        nZLevel = -1;
        z.reset(libdeflate_alloc_compressor(nLevel));
        if (z == nullptr)
            return Z_MEM_ERROR;
        nZLevel = nLevel;
    }
    // Held to zlib's bound, which readers check the block against; libdeflate falls back to stored
    // blocks well inside it, and compress2 writes any block it does not take.
    const UINT nBound = CompressedBound(nRaw);
    size_t nZlib = libdeflate_zlib_compress(z.get(), pRaw, nRaw, pOut + kHeaderSize, nBound);
    if (nZlib == 0) {
        uLongf nDest = nBound;
        if (const int rc = compress2(pOut + kHeaderSize, &nDest, pRaw, nRaw, nLevel); rc != Z_OK)
            return rc;
        nZlib = nDest;
    }
    // The zlib header names the level as compress2 does (libdeflate counts 7 with 6); readers ignore it.
    BYTE* pZlib = pOut + kHeaderSize;
    const UINT nFlags = nLevel < 2 ? 0 : nLevel < 6 ? 1 : nLevel == 6 ? 2 : 3;
    const UINT nZlibHeader = (UINT(pZlib[0]) << 8) | (nFlags << 6);
    pZlib[1] = BYTE((nFlags << 6) + 31 - nZlibHeader % 31);
    nOut = kHeaderSize + UINT(nZlib);
    StoreLE32(pOut, UINT(nZlib));
    StoreLE32(pOut + 4, nRaw);
    return Z_OK;
}

namespace {

BOOL& BackgroundAllowed() {
    static BOOL bAllowed = TRUE;
    return bAllowed;
}

} // namespace

BOOL COleCompressedStreamFile::SetBackgroundAllowed(BOOL bAllowed) {
    std::swap(BackgroundAllowed(), bAllowed);
    return bAllowed;
}

BOOL COleCompressedStreamFile::IsBackgroundAllowed() {
    return BackgroundAllowed();
}

void COleCompressedStreamFile::CompressBlock() {
    if (m_bBackground && BackgroundAllowed()) {
        SubmitBlock();
        return;
    }
    Reserve(m_pCompressed, m_nCompressedCapacity, kHeaderSize + CompressedBound(m_nPosition), 0,
            kHeaderSize + CompressedBound(kBlockSize));
    if (!m_pDeflater && Spare().z) {
        m_pDeflater = std::move(Spare().z);
        m_nDeflaterLevel = Spare().nLevel;
    }
    UINT nOut = 0;
    const int rc = DeflateBlock(m_pDeflater, m_nDeflaterLevel, m_nLevel, m_pBlock.get(), m_nPosition,
                                m_pCompressed.get(), nOut);
    if (rc != Z_OK)
        Fail(CFileException::genericException, ZlibError(rc));
    StreamWrite(m_pCompressed.get(), nOut);
    m_nPosition = 0;
}

// ---- background compression

struct COleCompressedStreamFile::Job {
    std::unique_ptr<BYTE[]> raw = AllocateBytes(kBlockSize);
    std::unique_ptr<BYTE[]> out = AllocateBytes(kHeaderSize + CompressedBound(kBlockSize));
    UINT nRaw = 0;
    UINT nOut = 0;
    // Last, so that it is waited for before the buffers go.
    std::future<int> done;
};

namespace {

// Compressors at work at once, over every stream of the process: half the machine at most. The
// slow levels are bound by the compressors, the fast ones by the rows.
std::counting_semaphore<>& CompressorSlots() {
    static std::counting_semaphore<> slots(
        std::ptrdiff_t(std::clamp<unsigned>(std::thread::hardware_concurrency() / 2, 1, 8)));
    return slots;
}

// Blocks handed over and not yet written, 4 MB of raw data: a writer that hands over a burst (a
// table's rows held until they are counted) goes on with its next rows while the burst compresses.
constexpr size_t kQueuedBlocks = 32;

} // namespace

void COleCompressedStreamFile::SubmitBlock() {
    // Blocks done go out in order as they come; a full queue waits for its oldest.
    while (!m_jobs.empty() &&
           (m_jobs.size() >= kQueuedBlocks ||
            m_jobs.front()->done.wait_for(std::chrono::seconds(0)) == std::future_status::ready))
        WriteOldestJob();
    std::unique_ptr<Job> job;
    if (!m_idle.empty()) {
        job = std::move(m_idle.back());
        m_idle.pop_back();
    } else {
        job = std::make_unique<Job>();
    }
    // The job takes the full block; the stream fills the job's spare buffer meanwhile. Jobs hold
    // whole blocks, so the buffer the stream gets back is one.
    Reserve(m_pBlock, m_nBlockCapacity, kBlockSize, m_nPosition, kBlockSize);
    std::swap(job->raw, m_pBlock);
    job->nRaw = m_nPosition;
    Job* p = job.get();
    const int nLevel = m_nLevel;
    p->done = std::async(std::launch::async, [this, p, nLevel] {
        CompressorSlots().acquire();
        struct Slot {
            ~Slot() { CompressorSlots().release(); }
        } slot;
        // A compressor's state is large: one per compressor at work, not one per block queued.
        Deflater z;
        int nZLevel = -1;
        {
            std::lock_guard<std::mutex> lock(m_deflatersLock);
            if (!m_deflaters.empty()) {
                z = std::move(m_deflaters.back().first);
                nZLevel = m_deflaters.back().second;
                m_deflaters.pop_back();
            }
        }
        const int rc = DeflateBlock(z, nZLevel, nLevel, p->raw.get(), p->nRaw, p->out.get(), p->nOut);
        std::lock_guard<std::mutex> lock(m_deflatersLock);
        m_deflaters.emplace_back(std::move(z), nZLevel);
        return rc;
    });
    m_jobs.push_back(std::move(job));
    m_nPosition = 0;
}

void COleCompressedStreamFile::WriteOldestJob() {
    std::unique_ptr<Job> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    const int rc = job->done.get();
    m_idle.push_back(std::move(job));
    if (rc != Z_OK) {
        DropJobs();
        Fail(CFileException::genericException, ZlibError(rc));
    }
    try {
        StreamWrite(m_idle.back()->out.get(), m_idle.back()->nOut);
    } catch (...) {
        DropJobs();
        throw;
    }
}

void COleCompressedStreamFile::DropJobs() {
    for (std::unique_ptr<Job>& job : m_jobs) {
        if (job->done.valid())
            job->done.wait();
        m_idle.push_back(std::move(job));
    }
    m_jobs.clear();
}

void COleCompressedStreamFile::Close() {
    if (m_mode != Mode::Writing) {
        Abort();
        return;
    }
    CheckFailed();
    if (!m_bNothingWritten && m_nPosition != 0) {
        CompressBlock();
        while (!m_jobs.empty())
            WriteOldestJob();
        BYTE marker[kHeaderSize];
        StoreLE32(marker, 0);
        StoreLE32(marker + 4, m_nCrc);
        StreamWrite(marker, kHeaderSize);
    }
    m_mode = Mode::None;
    ResetWriting();
}

// ---- reading

void COleCompressedStreamFile::BeginReading() {
    if (m_mode == Mode::Writing)
        AfxThrowNotSupportedException();
    if (m_mode == Mode::None) {
        m_nStreamStart = StreamSeek(0, STREAM_SEEK_CUR);
        m_mode = Mode::Reading;
    }
}

bool COleCompressedStreamFile::ReadHeader(Header& header, UINT nPreviousRaw) const {
    BYTE bytes[kHeaderSize];
    const UINT nRead = StreamRead(bytes, kHeaderSize);
    // An empty stream is whole; after a block the end marker must follow.
    if (nRead == 0 && nPreviousRaw == 0)
        return false;
    if (nRead < kHeaderSize)
        Fail(CFileException::endOfFile, ERROR_HANDLE_EOF);
    header.compressed = LoadLE32(bytes);
    header.raw = LoadLE32(bytes + 4);
    if (header.compressed == 0) {
        // Writers put the end marker only after a block. Its CRC is not compared: it depends on how
        // the writer split its data into Write calls, which the stream does not record.
        if (nPreviousRaw == 0)
            Fail(CFileException::invalidFile, ERROR_FILE_CORRUPT);
        return false;
    }
    if (header.raw == 0 || header.raw > kBlockSize || header.compressed > CompressedBound(header.raw) ||
        (nPreviousRaw != 0 && nPreviousRaw != kBlockSize))
        Fail(CFileException::invalidFile, ERROR_FILE_CORRUPT);
    return true;
}

void COleCompressedStreamFile::DecodeBlock(const Header& header) {
    Reserve(m_pCompressed, m_nCompressedCapacity, header.compressed, 0,
            kHeaderSize + CompressedBound(kBlockSize));
    Reserve(m_pBlock, m_nBlockCapacity, header.raw, 0, kBlockSize);
    if (StreamRead(m_pCompressed.get(), header.compressed) != header.compressed)
        Fail(CFileException::endOfFile, ERROR_HANDLE_EOF);
    uLongf nRaw = header.raw;
    uLong nSource = header.compressed;
    const int rc = uncompress2(m_pBlock.get(), &nRaw, m_pCompressed.get(), &nSource);
    if (rc != Z_OK || nRaw != header.raw || nSource != header.compressed)
        Fail(CFileException::invalidFile, ERROR_FILE_CORRUPT);
    m_nBlockStart += m_nBlockLength;
    m_nBlockLength = header.raw;
    m_nPosition = 0;
    m_bHaveBlock = true;
    m_bBlockLoaded = true;
}

void COleCompressedStreamFile::SkipBlock(const Header& header) {
    StreamSeek(LONGLONG(header.compressed), STREAM_SEEK_CUR);
    m_nBlockStart += m_nBlockLength;
    m_nBlockLength = header.raw;
    m_nPosition = header.raw;
    m_bHaveBlock = true;
    m_bBlockLoaded = false;
}

bool COleCompressedStreamFile::NextBlock() {
    if (m_bEnded)
        return false;
    Header header;
    if (!ReadHeader(header, m_bHaveBlock ? m_nBlockLength : 0)) {
        m_bEnded = true;
        m_nBlockStart += m_nBlockLength;
        m_nBlockLength = 0;
        m_nPosition = 0;
        m_bBlockLoaded = false;
        return false;
    }
    DecodeBlock(header);
    return true;
}

UINT COleCompressedStreamFile::Read(void* lpBuf, UINT nCount) {
    CheckFailed();
    if (lpBuf == nullptr && nCount != 0)
        AfxThrowInvalidArgException();
    BeginReading();
    BYTE* p = static_cast<BYTE*>(lpBuf);
    UINT nDone = 0;
    while (nDone < nCount) {
        if (m_nPosition == m_nBlockLength) {
            if (!NextBlock())
                break;
            continue;
        }
        const UINT nCopy = std::min(nCount - nDone, m_nBlockLength - m_nPosition);
        std::memcpy(p + nDone, m_pBlock.get() + m_nPosition, nCopy);
        m_nPosition += nCopy;
        nDone += nCopy;
    }
    return nDone;
}

void COleCompressedStreamFile::SeekRaw(ULONGLONG nTarget) {
    const ULONGLONG nCovered = m_nBlockStart + m_nBlockLength;
    if (nTarget < nCovered && !(m_bBlockLoaded && nTarget >= m_nBlockStart)) {
        // Behind the current block: start again from the first header.
        StreamSeek(LONGLONG(m_nStreamStart), STREAM_SEEK_SET);
        m_nBlockStart = 0;
        m_nBlockLength = 0;
        m_nPosition = 0;
        m_bHaveBlock = false;
        m_bBlockLoaded = false;
        m_bEnded = false;
    }
    for (;;) {
        const ULONGLONG nEnd = m_nBlockStart + m_nBlockLength;
        if (nTarget == nEnd) {
            m_nPosition = m_nBlockLength;
            return;
        }
        if (m_bBlockLoaded && nTarget >= m_nBlockStart && nTarget < nEnd) {
            m_nPosition = UINT(nTarget - m_nBlockStart);
            return;
        }
        if (m_bEnded)
            AfxThrowFileException(CFileException::badSeek, LONG(ERROR_SEEK), m_strFileName);
        Header header;
        if (!ReadHeader(header, m_bHaveBlock ? m_nBlockLength : 0)) {
            m_bEnded = true;
            m_nBlockStart = nEnd;
            m_nBlockLength = 0;
            m_nPosition = 0;
            m_bBlockLoaded = false;
            continue;
        }
        // Blocks wholly before the target are passed by their headers, without expanding them.
        if (nTarget < nEnd + header.raw)
            DecodeBlock(header);
        else
            SkipBlock(header);
    }
}

ULONGLONG COleCompressedStreamFile::Seek(LONGLONG lOff, UINT nFrom) {
    CheckFailed();
    if (nFrom > end)
        AfxThrowInvalidArgException();
    if (m_mode != Mode::Reading) {
        // A writing stream (or one not used yet) only tells where it stands.
        const ULONGLONG nHere = GetPosition();
        const bool bStays = nFrom == begin ? lOff >= 0 && ULONGLONG(lOff) == nHere
                                           : lOff == 0 && (nFrom == current || m_mode == Mode::Writing);
        if (bStays)
            return nHere;
        if (m_mode == Mode::Writing)
            AfxThrowNotSupportedException();
    }
    BeginReading();
    const ULONGLONG nBase = nFrom == begin ? 0 : nFrom == current ? GetPosition() : GetLength();
    if (lOff < 0 && ULONGLONG(-(lOff + 1)) >= nBase)
        AfxThrowFileException(CFileException::badSeek, LONG(ERROR_NEGATIVE_SEEK), m_strFileName);
    SeekRaw(nBase + ULONGLONG(lOff));
    return GetPosition();
}

ULONGLONG COleCompressedStreamFile::GetPosition() const {
    if (m_mode == Mode::Writing)
        return m_nWritten;
    if (m_mode == Mode::Reading)
        return m_nBlockStart + m_nPosition;
    return 0;
}

ULONGLONG COleCompressedStreamFile::GetLength() const {
    if (m_mode == Mode::Writing)
        return m_nWritten;
    CheckFailed();
    if (m_mode == Mode::Reading && m_nLength != ~ULONGLONG(0))
        return m_nLength;
    // The sum of the raw lengths, from the headers alone; the stream is put back where it stood.
    const ULONGLONG nHere = StreamSeek(0, STREAM_SEEK_CUR);
    if (m_mode == Mode::Reading)
        StreamSeek(LONGLONG(m_nStreamStart), STREAM_SEEK_SET);
    ULONGLONG nLength = 0;
    UINT nPreviousRaw = 0;
    Header header;
    while (ReadHeader(header, nPreviousRaw)) {
        nLength += header.raw;
        nPreviousRaw = header.raw;
        StreamSeek(LONGLONG(header.compressed), STREAM_SEEK_CUR);
    }
    StreamSeek(LONGLONG(nHere), STREAM_SEEK_SET);
    if (m_mode == Mode::Reading)
        m_nLength = nLength;
    return nLength;
}

void COleCompressedStreamFile::SetLength(ULONGLONG) {
    AfxThrowNotSupportedException();
}
