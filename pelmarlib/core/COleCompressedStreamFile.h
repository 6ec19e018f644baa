#pragma once
// A stream file that compresses what is written to it in independent zlib blocks and expands them
// on reading. Object-store files, auto-complete dictionaries and binary backups keep their bulk data
// in this form, so the bytes are fixed (all integers 32-bit little-endian):
//
//   block, repeated:  compressed length c, raw length r (1..131072), c bytes of zlib data
//   end marker:       0, then the running CRC (CalcCrc chained over the Write calls)
//
// A stream with nothing written is empty; every block but the last holds 131072 raw bytes.
//
// The blocks are written by libdeflate's zlib encoder at the same level (a little smaller than
// zlib's own, in about half its time; the header names the level as compress2's does) and read by
// zlib's uncompress, so older streams read as before.
//
// Reading is strict: a damaged or cut stream throws a CFileException (and every later call throws
// again) instead of reading as a shorter stream that looks whole. Failed writes throw too, and a
// stream whose write failed never gets its end marker. Memory stays at one raw and one compressed
// block whatever the stream claims.
//
// Close neither detaches nor releases the stream, which stays with whoever attached or opened it
// (the stream file's Detach hands it back; its destructor releases one still held).

#include "platform/base/Types.h"
#include "platform/base/storage/COleStreamFile.h"

#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct libdeflate_compressor;

class COleCompressedStreamFile : public COleStreamFile {
public:
    // The raw size of a full block.
    static constexpr UINT kBlockSize = 0x20000;

    COleCompressedStreamFile();
    ~COleCompressedStreamFile() override;

    // The stream file's attachment; either starts a fresh compressed stream (attached: at the
    // stream's current position).
    void Attach(LPSTREAM lpStream);
    LPSTREAM Detach();

    // The zlib level of the blocks compressed from now on.
    void SetCompressRatio(int nLevel) { m_nLevel = nLevel; }
    // Blocks are compressed on threads of their own, up to half the machine's at a time with 4 MB
    // of blocks waiting, while the next ones fill. The bytes stay the same, but a block goes out
    // (and its write failure is thrown) only when a later block is handed over or at Close: for
    // writers that check the stream at its end.
    void SetBackgroundCompression(BOOL bBackground) { m_bBackground = bBackground; }
    // Tests: FALSE has every stream compress each block on the writer's thread as it fills, whatever
    // it was asked (the bytes a background stream must equal). Answers the setting before.
    static BOOL SetBackgroundAllowed(BOOL bAllowed);
    // Whether background work is allowed; writers on top with threads of their own follow it too.
    static BOOL IsBackgroundAllowed();
    // Tests: a function called on the compressing thread before each block is compressed; a result
    // other than zlib's Z_OK is taken as the block's compression failure. Answers the one before.
    using BlockHook = int (*)();
    static BlockHook SetBlockHook(BlockHook hook);

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    // Writes the last block and the end marker; nothing for a stream with nothing written. After a
    // failed write it throws that failure again and writes nothing.
    void Close() override;

    // Positions and lengths count raw (decoded) bytes, so an archive on top checks its counts
    // against what the stream really holds. A reading stream seeks anywhere within its data (the
    // length comes from the block headers); a writing stream only reports where it stands.
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    ULONGLONG GetPosition() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    void Flush() override {}
    // Drops what is pending (no end marker) and any failure; the stream stays attached.
    void Abort() override;

private:
    enum class Mode { None, Reading, Writing };
    struct Header {
        bool end = false;
        UINT compressed = 0;
        UINT raw = 0;
    };

    void BeginReading();
    void BeginWriting();
    // Reads the next header and checks it against the one before (raw length 0: none); false at
    // the valid end of the data.
    bool ReadHeader(Header& header, UINT nPreviousRaw) const;
    void DecodeBlock(const Header& header);
    void SkipBlock(const Header& header);
    // Moves to the next block; false at the end of the data.
    bool NextBlock();
    void SeekRaw(ULONGLONG nTarget);
    void CompressBlock();
    void ResetWriting();
    struct DeflaterEnd {
        void operator()(libdeflate_compressor* p) const;
    };
    using Deflater = std::unique_ptr<libdeflate_compressor, DeflaterEnd>;
    struct SpareDeflater;
    static SpareDeflater& Spare();
    // One block into its header (compressed and raw lengths) and zlib data, with the compressor
    // kept in z (made, or remade for another level, as needed); zlib's result.
    static int DeflateBlock(Deflater& z, int& nZLevel, int nLevel, const BYTE* pRaw, UINT nRaw, BYTE* pOut,
                            UINT& nOut);
    // Background compression: a block handed over, the oldest one written out, all waited for.
    struct Job;
    void SubmitBlock();
    void WriteOldestJob();
    void DropJobs();

    // The attached stream, whole bytes or an exception.
    UINT StreamRead(void* lpBuf, UINT nCount) const;
    void StreamWrite(const void* lpBuf, UINT nCount) const;
    ULONGLONG StreamSeek(LONGLONG lOff, DWORD dwOrigin) const;

    // Records the failure (every later call throws it again) and throws it.
    [[noreturn]] void Fail(int nCause, DWORD dwError) const;
    void CheckFailed() const;

    std::unique_ptr<BYTE[]> m_pBlock;      // raw bytes of the block being written or read
    std::unique_ptr<BYTE[]> m_pCompressed; // header and zlib data of one block
    UINT m_nBlockCapacity = 0;             // their sizes: grown as the blocks need
    UINT m_nCompressedCapacity = 0;
    // Kept from block to block: the encoder's state made once a stream, not once a block.
    Deflater m_pDeflater;
    int m_nDeflaterLevel = -1;
    BOOL m_bBackground = FALSE;
    std::mutex m_deflatersLock;
    std::vector<std::pair<Deflater, int>> m_deflaters; // the jobs' compressors with their levels, idle
    std::deque<std::unique_ptr<Job>> m_jobs;           // in flight, oldest first
    std::vector<std::unique_ptr<Job>> m_idle;          // done, their buffers kept for the next blocks
    UINT m_nPosition = 0;                              // writing: bytes gathered; reading: bytes handed out
    UINT m_nCrc = 0xFFFFFFFF;
    UINT m_nBlockLength = 0; // reading: raw length of the current block
    BOOL m_bNothingWritten = TRUE;
    int m_nLevel = 5;

    Mode m_mode = Mode::None;
    ULONGLONG m_nStreamStart = 0;                // where the compressed data starts in the stream
    ULONGLONG m_nBlockStart = 0;                 // raw offset of the current block
    ULONGLONG m_nWritten = 0;                    // writing: raw bytes written
    bool m_bHaveBlock = false;                   // reading: a block was read since the start
    bool m_bBlockLoaded = false;                 // reading: m_pBlock holds the current block's bytes
    bool m_bEnded = false;                       // reading: the end marker was read
    mutable ULONGLONG m_nLength = ~ULONGLONG(0); // reading: raw length, once counted
    mutable int m_nFailCause = 0;
    mutable DWORD m_dwFailError = 0;
};
