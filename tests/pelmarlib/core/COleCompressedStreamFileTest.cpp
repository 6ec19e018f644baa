/*
 * Checks a file class that compresses what is written to it into an IStream and expands it again
 * on reading. The stream is a row of blocks, each with a compressed length, a raw length and zlib
 * data, closed by an end marker of a zero length and a running CRC. Most tests write through
 * Compress into a MemoryStream, then take the bytes apart with Parse or read them back with
 * Expand, often after damaging them on purpose. Close must follow the last Write, since it sends
 * the last block and the end marker, and a stream without that marker must fail to read. The rest
 * cover failing writes, archives, compound files and compression in the background, which must
 * give the same bytes.
 */
#include "pelmarlib/core/COleCompressedStreamFile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pelmarlib/core/Crc32.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/storage/StructuredStorage.h"
#include "platform/base/sys/LastError.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Throws.h"

namespace {

using testsupport::Throws;
constexpr UINT kBlock = COleCompressedStreamFile::kBlockSize;
using Bytes = std::vector<BYTE>;
// zlib's compressBound.
constexpr UINT Bound(UINT n) {
    // For 5000 raw bytes this gives 5000 + 1 + 0 + 0 + 13 = 5014. The reader refuses a block whose
    // compressed length is larger, so the tests need the exact limit to step one past it.
    return n + (n >> 12) + (n >> 14) + (n >> 25) + 13;
}

// An IStream over a byte vector that can be told to fail: writes fail (with an error or by writing
// short) once the stream would hold more than nWriteLimit bytes.
class MemoryStream : public IStream {
public:
    Bytes data;
    size_t position = 0;
    // Compared with the position a write would end at, not with the size of one write. The default
    // never stops a write.
    size_t writeLimit = SIZE_MAX;
    bool shortWrite = false; // at the limit: S_OK with fewer bytes written instead of an error

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The counts are constants and nothing is deleted on Release, because these streams live on
    // the stack of the test. Each must outlive the file attached to it.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        // The position may lie past the end after a Seek, so it is compared first; the subtraction
        // alone would wrap to a huge count. At the end the call succeeds with a count of 0, so a
        // caller has to look at the count and not only at the result.
        const size_t n = position < data.size() ? std::min<size_t>(cb, data.size() - position) : 0;
        if (n != 0)
            std::memcpy(pv, data.data() + position, n);
        position += n;
        *pcbRead = ULONG(n);
        return S_OK;
    }
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        size_t n = cb;
        // With a limit of 10, a position of 8 and 4 bytes to write, the end would be 12. In error
        // mode nothing is written; in short mode 2 bytes are, and the call still reports success.
        if (position + cb > writeLimit) {
            if (!shortWrite) {
                *pcbWritten = 0;
                return STG_E_MEDIUMFULL;
            }
            n = writeLimit > position ? writeLimit - position : 0;
        }
        if (position + n > data.size())
            data.resize(position + n);
        if (n != 0)
            std::memcpy(data.data() + position, pv, n);
        position += n;
        *pcbWritten = ULONG(n);
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* pNew) override {
        const LONGLONG base = origin == STREAM_SEEK_SET   ? 0
                              : origin == STREAM_SEEK_CUR ? LONGLONG(position)
                                                          : LONGLONG(data.size());
        // A target before the start fails and leaves the position alone. One past the end is
        // allowed, and a later Write fills the gap with zeros through resize.
        if (base + move.QuadPart < 0)
            return STG_E_INVALIDFUNCTION;
        position = size_t(base + move.QuadPart);
        if (pNew != nullptr)
            pNew->QuadPart = position;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER size) override {
        data.resize(size_t(size.QuadPart));
        return S_OK;
    }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }
};

// The same arguments give the same bytes, so a failure can be repeated. Compressible data draws
// from only 16 characters of text; the other kind uses whole random bytes, which zlib can hardly
// shorten, so its blocks come out about as long as their data.
Bytes Random(size_t n, unsigned seed, bool compressible) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = compressible ? BYTE("pelmar register "[gen() % 16]) : BYTE(gen());
    return b;
}

// Reads four bytes, lowest first, without checking that they are there. Each byte is widened to
// UINT before the shift, because a byte of 0x80 or more shifted by 24 would not fit a signed int.
UINT LE32(const Bytes& b, size_t at) {
    return UINT(b[at]) | (UINT(b[at + 1]) << 8) | (UINT(b[at + 2]) << 16) | (UINT(b[at + 3]) << 24);
}

void PutLE32(Bytes& b, size_t at, UINT v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = BYTE(v >> (8 * i));
}

// The stream's bytes when the data is written in the given pieces and the file closed.
Bytes Compress(const Bytes& data, const std::vector<size_t>& pieces = {}) {
    // The sink is declared before the file so that it is destroyed after it. The pieces matter:
    // each one is a separate Write call, and the trailer depends on how the data was divided among
    // the calls.
    MemoryStream sink;
    COleCompressedStreamFile file;
    file.Attach(&sink);
    size_t at = 0;
    for (size_t n : pieces) {
        file.Write(data.data() + at, UINT(n));
        at += n;
    }
    // Whatever the pieces leave over goes out in one more call. When nothing is left there is no
    // call at all, so empty data without pieces never reaches Write, while a single piece of 0
    // makes one empty Write.
    if (at < data.size())
        file.Write(data.data() + at, UINT(data.size() - at));
    file.Close();
    file.Detach();
    return sink.data;
}

// The blocks' raw lengths as the bytes lay them out, and the trailer; fails on anything else.
struct Layout {
    std::vector<UINT> raws;
    UINT trailer = 0;
};
// Hops from header to header without expanding anything. With a compressed length of 11 in the
// header at 0, the data runs from 8 to 18 and the next header is at 19. A compressed length of 0
// marks the end, and the field after it is then the trailer and not a raw length.
Layout Parse(const Bytes& b) {
    Layout layout;
    size_t at = 0;
    while (at + 8 <= b.size()) {
        const UINT c = LE32(b, at), r = LE32(b, at + 4);
        at += 8;
        if (c == 0) {
            layout.trailer = r;
            EXPECT_EQ(at, b.size()) << "bytes after the end marker";
            return layout;
        }
        layout.raws.push_back(r);
        at += c;
    }
    ADD_FAILURE() << "no end marker";
    return layout;
}

// Reads the whole stream in pieces of nPiece bytes.
Bytes Expand(MemoryStream& source, UINT nPiece = 70000) {
    // Reading starts at the position the source has now, so a source that was just written has to
    // be rewound first. The loop ends on a count of 0, which stands only for a proper end; damage
    // arrives as an exception and passes through to the caller.
    COleCompressedStreamFile file;
    file.Attach(&source);
    Bytes out;
    Bytes piece(nPiece);
    while (UINT n = file.Read(piece.data(), nPiece))
        out.insert(out.end(), piece.begin(), piece.begin() + n);
    file.Detach();
    return out;
}

Bytes Expand(const Bytes& stream, UINT nPiece = 70000) {
    MemoryStream source;
    source.data = stream;
    return Expand(source, nPiece);
}

// The cause of the CFileException that expanding the stream throws; -1 when it reads to the end.
int ExpandFailure(const Bytes& stream) {
    try {
        Expand(stream);
    } catch (CFileException* e) {
        // The exception is thrown as a pointer and whoever catches it must delete it, so the cause
        // is copied out before the object goes.
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

} // namespace

// The running value starts at 0xFFFFFFFF. CalcCrc inverts its result, and the next Write goes on
// from that inverted value, so "abc" in one call and in two calls ends in different trailers. A
// trailer therefore equals the plain CRC of the data only when all of it was written in one call.
TEST(COleCompressedStreamFileTest, TrailerChainsTheCrcOverTheWriteCalls) {
    const Bytes abc = {'a', 'b', 'c'};
    struct Case {
        std::vector<size_t> pieces;
        UINT trailer;
    } cases[] = {
        {{3}, 0x352441C2u}, // the standard CRC-32 of "abc"
        {{2, 1}, 0x18D951B0u},
        {{1, 2}, CalcCrc("bc", 2, CalcCrc("a", 1, 0xFFFFFFFFu))},
        // An empty write inverts the running value, as every call does.
        {{0, 3}, CalcCrc("abc", 3, 0u)},
    };
    for (const Case& c : cases) {
        const Layout layout = Parse(Compress(abc, c.pieces));
        EXPECT_EQ(layout.trailer, c.trailer) << c.pieces.size() << " pieces";
        // The division into Write calls shows in the trailer only; the three bytes still share one
        // block.
        EXPECT_EQ(layout.raws, std::vector<UINT>{3});
    }
}

TEST(COleCompressedStreamFileTest, BlocksAreFullUpToTheLast) {
    struct Case {
        size_t size;
        std::vector<UINT> raws;
    } cases[] = {
        {1, {1}},
        {kBlock - 1, {kBlock - 1}},
        {kBlock, {kBlock}}, // a full block waits for more data, so no empty block follows
        {kBlock + 1, {kBlock, 1}},
        {3 * kBlock, {kBlock, kBlock, kBlock}},
    };
    for (const Case& c : cases) {
        const Bytes data = Random(c.size, unsigned(c.size), false);
        const Bytes stream = Compress(data);
        EXPECT_EQ(Parse(stream).raws, c.raws) << c.size;
        // Compress wrote the data in a single call here, so one CalcCrc over all of it must give
        // the trailer.
        EXPECT_EQ(Parse(stream).trailer, CalcCrc(data.data(), DWORD(data.size()), 0xFFFFFFFFu));
        EXPECT_EQ(Expand(stream), data) << c.size;
    }
    // Nothing written: no block and no end marker, and that reads as an empty stream.
    EXPECT_TRUE(Compress({}).empty());
    EXPECT_TRUE(Compress({}, {0}).empty());
    EXPECT_TRUE(Expand(Bytes{}).empty());
}

TEST(COleCompressedStreamFileTest, BlocksAreZlibDataAtTheChosenLevel) {
    const Bytes data = Random(1000, 7, true);
    // The zlib header names the level's class: 0x01 for 0-1, 0x5E for 2-5, 0xDA for 7-9.
    struct Case {
        int level;
        BYTE flags;
    } cases[] = {{5, 0x5E}, {9, 0xDA}, {0, 0x01}, {0, 0x01}, {5, 0x5E}};
    // A stream takes the compressor the one before left behind: its bytes stay those of a new one.
    std::map<int, Bytes> first;
    // The order of the levels matters. The second 0 follows a stream of the same level, and the
    // second 5 follows one of another level, so a compressor is taken over both without and with a
    // change of level.
    for (const Case& c : cases) {
        MemoryStream sink;
        COleCompressedStreamFile file;
        // Level 5 is left unset, so its cases also show that the default level falls in the class
        // 2 to 5.
        if (c.level != 5)
            file.SetCompressRatio(c.level);
        file.Attach(&sink);
        file.Write(data.data(), UINT(data.size()));
        file.Close();
        ASSERT_GT(sink.data.size(), 10u);
        // The block header fills bytes 0 to 7, so the zlib data starts at 8. Its first byte, 0x78,
        // names deflate with a 32 KB window and is the same at each level.
        EXPECT_EQ(sink.data[8], 0x78) << c.level;
        EXPECT_EQ(sink.data[9], c.flags) << c.level;
        EXPECT_EQ(Expand(sink.data), data);
        // emplace stores the bytes the first time a level comes up and reports false the next
        // time, when the new stream is compared with the stored one.
        if (!first.emplace(c.level, sink.data).second) {
            EXPECT_EQ(sink.data, first[c.level]) << c.level;
        }
    }
}

// Lines like a table's rows: numbers, dates and repeated words, so the encoders' matching shows.
Bytes Rows(size_t n) {
    std::mt19937 gen(3);
    const char* const words[] = {"client", "visit", "syringe", "consultation", "test", "referral"};
    std::string text;
    for (unsigned i = 0; text.size() < n; ++i) {
        text += std::to_string(i) + "\t" + words[gen() % 6] + "\t2024-" + std::to_string(1 + gen() % 12) +
                "-" + std::to_string(1 + gen() % 28) + "\t" + std::to_string(gen() % 100000) + "\n";
    }
    // The last row is cut wherever n falls, so the size is exact and the number of blocks can be
    // foretold.
    return Bytes(text.begin(), text.begin() + std::ptrdiff_t(n));
}

// Here zlib itself is the judge: each block is expanded with uncompress and compressed again with
// compress2, so a mistake shared by the class's own writer and reader cannot hide. The rows fill
// two blocks and part of a third, and the random data tests the blocks that do not shrink.
TEST(COleCompressedStreamFileTest, EveryLevelWritesBlocksThatZlibReads) {
    struct Case {
        const char* name;
        Bytes data;
    } cases[] = {{"rows", Rows(2 * kBlock + 5000)}, {"random", Random(kBlock + 300, 11, false)}};
    for (const Case& c : cases) {
        for (int level = 0; level <= 9; ++level) {
            MemoryStream sink;
            COleCompressedStreamFile file;
            file.SetCompressRatio(level);
            file.Attach(&sink);
            file.Write(c.data.data(), UINT(c.data.size()));
            file.Close();
            const Bytes& b = sink.data;
            size_t at = 0, raw = 0, written = 0, byZlib = 0;
            while (at + 8 <= b.size() && LE32(b, at) != 0) {
                const UINT n = LE32(b, at), r = LE32(b, at + 4);
                // Must stop the test, because the calls below would otherwise read past the end of
                // the buffer.
                ASSERT_LE(at + 8 + n, b.size()) << c.name << " " << level;
                // Readers refuse a block past zlib's bound.
                EXPECT_LE(n, Bound(r)) << c.name << " " << level;
                Bytes out(r);
                // uncompress takes the room in the buffer here and puts the length it produced
                // back, which is why the value is checked again afterwards.
                uLongf nOut = r;
                EXPECT_EQ(uncompress(out.data(), &nOut, b.data() + at + 8, n), Z_OK)
                    << c.name << " " << level;
                EXPECT_EQ(nOut, r);
                EXPECT_TRUE(std::equal(out.begin(), out.end(), c.data.begin() + std::ptrdiff_t(raw)))
                    << c.name << " " << level;
                // The zlib header as compress2 writes it at that level, and no more bytes than it.
                Bytes z(Bound(r));
                uLongf nZ = uLongf(z.size());
                ASSERT_EQ(compress2(z.data(), &nZ, c.data.data() + raw, r, level), Z_OK);
                EXPECT_EQ(b[at + 8], z[0]) << c.name << " " << level;
                EXPECT_EQ(b[at + 9], z[1]) << c.name << " " << level;
                written += n;
                byZlib += nZ;
                raw += r;
                at += 8 + n;
            }
            EXPECT_EQ(raw, c.data.size()) << c.name << " " << level;
            // Only the totals of a level are compared, so a single block may be longer than zlib's
            // as long as the others make up for it.
            EXPECT_LE(written, byZlib) << c.name << " " << level;
        }
    }
}

TEST(COleCompressedStreamFileTest, RandomRoundTrips) {
    std::mt19937 gen(42);
    for (int round = 0; round < 12; ++round) {
        const size_t size = gen() % (4 * kBlock);
        const Bytes data = Random(size, unsigned(round), round % 2 == 0);
        std::vector<size_t> pieces;
        for (size_t left = size; left > 0;) {
            // About a third of the pieces may reach almost two blocks, the others stay under 5000
            // bytes. A piece can be 0 long, which adds an empty Write and changes the trailer, but
            // must not change what is read back.
            const size_t n = std::min<size_t>(left, gen() % 3 == 0 ? gen() % (2 * kBlock) : gen() % 5000);
            pieces.push_back(n);
            left -= n;
        }
        const Bytes stream = Compress(data, pieces);
        // The reading pieces run from 1 byte to a little over a block, so a single Read may have
        // to join the end of one block to the start of the next.
        EXPECT_EQ(Expand(stream, 1 + gen() % (kBlock + 100)), data) << "round " << round;

        // Lengths and positions count raw bytes, and seeking lands anywhere in them.
        MemoryStream source;
        source.data = stream;
        COleCompressedStreamFile file;
        file.Attach(&source);
        EXPECT_EQ(file.GetLength(), size);
        // The size can be 0 in a round; the condition then skips the loop, which would otherwise
        // divide by zero.
        for (int k = 0; k < 6 && size > 0; ++k) {
            const size_t at = gen() % size;
            ASSERT_EQ(file.Seek(LONGLONG(at), CFile::begin), at);
            BYTE b[16];
            const UINT n = file.Read(b, sizeof b);
            // Close to the end fewer than 16 bytes are left: with a size of 100 and a start at 95
            // the count must be 5. This is a short count and not an error.
            ASSERT_EQ(n, std::min<size_t>(16, size - at));
            EXPECT_EQ(0, std::memcmp(b, data.data() + at, n)) << "at " << at;
            EXPECT_EQ(file.GetPosition(), at + n);
        }
        EXPECT_EQ(file.Seek(0, CFile::end), size);
        BYTE b;
        EXPECT_EQ(file.Read(&b, 1), 0u);
    }
}

TEST(COleCompressedStreamFileTest, DamagedStreamsFailInsteadOfEndingEarly) {
    // Two full blocks and a short one, then the end marker.
    const Bytes data = Random(2 * kBlock + 5000, 3, true);
    const Bytes good = Compress(data);
    // The offsets follow from the lengths in the headers: a block takes 8 bytes plus its
    // compressed length, and the end marker is the last 8 bytes. The cases below aim at exact
    // fields through them.
    const UINT c1 = LE32(good, 0);
    const size_t second = 8 + c1; // the second header
    const UINT c2 = LE32(good, second);
    const size_t third = second + 8 + c2;
    const UINT c3 = LE32(good, third);
    const size_t marker = good.size() - 8;
    ASSERT_EQ(Parse(good).raws, (std::vector<UINT>{kBlock, kBlock, 5000}));

    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + long(n)); };
    auto patch = [&](size_t at, UINT value) {
        Bytes b = good;
        PutLE32(b, at, value);
        return b;
    };
    // XOR with a value other than 0 changes the byte whatever it was, so the damage is certain.
    auto flip = [&](size_t at) {
        Bytes b = good;
        b[at] ^= 0x5A;
        return b;
    };
    // Eight zeros read as an end marker with a trailer of 0. An empty file has no marker at all,
    // so a marker with no block before it is refused and not taken as empty.
    Bytes markerAlone(8, 0);
    // A short block with another after it: two streams run together.
    Bytes joined = Compress(Random(100, 1, true));
    // Drops the end marker, so the block of 100 bytes is followed directly by the first header of
    // the good stream. Only the last block may be short.
    joined.resize(joined.size() - 8);
    joined.insert(joined.end(), good.begin(), good.end());
    // Compressed data followed by a stray byte that the header counts in.
    Bytes stray = Compress(Random(100, 1, true));
    // The length is raised before the insert, and the next line counts on that. With an old length
    // of 60 the header now says 61, and the stray byte goes in at 8 + 61 - 1 = 68, just behind the
    // old data.
    PutLE32(stray, 0, LE32(stray, 0) + 1);
    stray.insert(stray.begin() + 8 + LE32(stray, 0) - 1, BYTE(0));

    // The two causes keep different damage apart. A stream that stops too soon gives endOfFile,
    // wherever the cut falls, and one whose bytes contradict each other gives invalidFile.
    struct Case {
        const char* name;
        Bytes stream;
        int cause;
    } cases[] = {
        {"without its end marker", cut(marker), CFileException::endOfFile},
        {"without its trailer", cut(marker + 4), CFileException::endOfFile},
        {"cut inside a header", cut(third + 5), CFileException::endOfFile},
        {"cut inside a block", cut(third + 8 + c3 / 2), CFileException::endOfFile},
        {"cut inside the first block", cut(8 + c1 - 1), CFileException::endOfFile},
        {"raw length 0", patch(4, 0), CFileException::invalidFile},
        {"raw length above a block", patch(4, kBlock + 1), CFileException::invalidFile},
        {"compressed length above zlib's bound", patch(second, Bound(kBlock) + 1),
         CFileException::invalidFile},
        {"raw length shorter than the data", patch(second + 4, kBlock - 1), CFileException::invalidFile},
        {"raw length longer than the data", patch(third + 4, 5001), CFileException::invalidFile},
        {"corrupt zlib data", flip(second + 8 + c2 / 2), CFileException::invalidFile},
        {"an end marker without a block", markerAlone, CFileException::invalidFile},
        {"a short block before another", joined, CFileException::invalidFile},
        {"a stray byte in a block", stray, CFileException::invalidFile},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandFailure(c.stream), c.cause) << c.name;
    // The undamaged stream must read to its end, or the failures above would prove nothing.
    EXPECT_EQ(ExpandFailure(good), -1);
}

TEST(COleCompressedStreamFileTest, AFailedReadStaysFailed) {
    const Bytes data = Random(kBlock + 10, 5, false);
    Bytes stream = Compress(data);
    stream.resize(stream.size() - 8); // no end marker
    MemoryStream source;
    source.data = stream;
    COleCompressedStreamFile file;
    file.Attach(&source);
    // One byte more than the data, so that Read cannot be satisfied by the two blocks and has to
    // go on to where the end marker should be.
    Bytes out(data.size() + 1);
    // The data is there, but the call that reaches the missing end marker fails rather than
    // returning a count that looks like the whole stream.
    try {
        file.Read(out.data(), UINT(out.size()));
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_lOsError, LONG(ERROR_HANDLE_EOF));
        e->Delete();
    }
    EXPECT_EQ(GetLastError(), ERROR_HANDLE_EOF);
    BYTE b;
    // The same object must go on failing. A later Read that returned 0 would look like a normal
    // end, and the lost marker would go unnoticed.
    EXPECT_TRUE(Throws<CFileException>([&] { file.Read(&b, 1); }));
    EXPECT_TRUE(Throws<CFileException>([&] { file.GetLength(); }));
    // The header walk of GetLength finds the damage before any block is expanded.
    COleCompressedStreamFile fresh;
    fresh.Attach(&source);
    // The first reader has moved the shared source forward, so it is put back for the second one
    // to start at the first header.
    source.position = 0;
    try {
        fresh.GetLength();
        ADD_FAILURE() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::endOfFile);
        e->Delete();
    }
}

TEST(COleCompressedStreamFileTest, WriteFailuresAreReportedAndLeaveNoEndMarker) {
    const Bytes data = Random(2 * kBlock + 100, 9, false);
    const Bytes good = Compress(data);
    const size_t firstBlock = 8 + LE32(good, 0);
    // The limits are measured on a good copy of the same data. firstBlock + 10 leaves room for the
    // second header and 2 bytes of its data, size - 20 ends 12 bytes short of the last block's
    // end, and size - 4 leaves half of the end marker.
    struct Case {
        const char* name;
        size_t limit;
        bool shortWrite;
        bool failsInWrite; // the first two blocks go out during Write, the rest at Close
    } cases[] = {
        {"no room at all", 0, false, true},
        {"the second block", firstBlock + 10, false, true},
        {"a short write", firstBlock + 10, true, true},
        {"the last block", good.size() - 20, false, false},
        {"the end marker", good.size() - 4, false, false},
        {"a short end marker", good.size() - 4, true, false},
    };
    for (const Case& c : cases) {
        MemoryStream sink;
        sink.writeLimit = c.limit;
        sink.shortWrite = c.shortWrite;
        COleCompressedStreamFile file;
        file.Attach(&sink);
        bool failedInWrite = false;
        try {
            file.Write(data.data(), UINT(data.size()));
        } catch (CFileException* e) {
            failedInWrite = true;
            e->Delete();
        }
        EXPECT_EQ(failedInWrite, c.failsInWrite) << c.name;
        // Close reports the failure (again) and never marks the broken stream as whole.
        try {
            // Close has to fail even when Write has already reported the error, because a caller
            // may have dropped that exception and would otherwise take the stream for complete.
            file.Close();
            ADD_FAILURE() << c.name << ": Close did not fail";
        } catch (CFileException* e) {
            EXPECT_NE(e->m_lOsError, 0) << c.name;
            e->Delete();
        }
        // The failure sticks to the object, so one more byte is refused instead of being added
        // behind a gap.
        EXPECT_TRUE(Throws<CFileException>([&] { file.Write("x", 1); })) << c.name;
        EXPECT_LE(sink.data.size(), c.limit);
        // What did get out never reads as a whole stream (an empty one is whole, and empty).
        if (!sink.data.empty()) {
            EXPECT_NE(ExpandFailure(sink.data), -1) << c.name;
        }
    }
}

TEST(COleCompressedStreamFileTest, CarriesAnArchiveAcrossBlocks) {
    MemoryStream sink;
    CString big;
    // Seven characters 40000 times make 280000, enough for the string to run over several blocks;
    // the count of blocks is checked below.
    for (int i = 0; i < 40000; ++i)
        big += _T("запись ");
    {
        COleCompressedStreamFile file;
        file.Attach(&sink);
        CArchive ar(&file, CArchive::store);
        ar << LONG(7) << big << CString(_T("tail"));
        // The archive is closed first because it still holds bytes in its own buffer. Closing the
        // file before it would write the end marker ahead of them.
        ar.Close();
        file.Close();
    }
    ASSERT_GT(Parse(sink.data).raws.size(), 2u);
    sink.position = 0;
    COleCompressedStreamFile file;
    file.Attach(&sink);
    {
        CArchive ar(&file, CArchive::load);
        LONG n = 0;
        CString text;
        ar >> n >> text;
        EXPECT_EQ(n, 7);
        EXPECT_EQ(text, big);
        // Closing gives the archive's read-ahead back, across the block boundary behind it.
        ar.Close();
    }
    // A second archive on the same file finds the tail only if the first one moved the file back
    // to the exact byte where it stopped using data.
    CArchive ar(&file, CArchive::load);
    CString tail;
    ar >> tail;
    EXPECT_EQ(tail, CString(_T("tail")));
    BYTE b;
    // The end marker lies behind the tail, so a further read gives a count of 0 without an
    // exception.
    EXPECT_EQ(ar.Read(&b, 1), 0u);
}

TEST(COleCompressedStreamFileTest, WorksOnACompoundFileStreamAfterAPrefix) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Make());
    const CString path = folder.Path(u"store.dbx");
    const Bytes data = Random(kBlock + 4097, 11, true);
    {
        IStorage* storage = nullptr;
        ASSERT_EQ(StgCreateDocfile(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0, &storage),
                  S_OK);
        IStream* stream = nullptr;
        ASSERT_EQ(storage->CreateStream(u"dbxData", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream),
                  S_OK);
        // The object store puts a byte of its own before the compressed data.
        ULONG written = 0;
        const BYTE flag = 1;
        ASSERT_EQ(stream->Write(&flag, 1, &written), S_OK);
        COleCompressedStreamFile file;
        // The stream already stands at 1 when it is attached, so the compressed data begins there,
        // and the file's own positions and lengths do not count the prefix.
        file.Attach(stream);
        file.Write(data.data(), UINT(data.size()));
        file.Close();
        // The stream file took the reference over; Close left it attached.
        EXPECT_EQ(file.GetStream(), stream);
        // Detach gives the reference back without releasing it, so the stream is released here by
        // hand, before the storage it came from.
        file.Detach();
        stream->Release();
        storage->Release();
    }
    IStorage* storage = nullptr;
    ASSERT_EQ(StgOpenStorage(path, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage), S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(storage->OpenStream(u"dbxData", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    BYTE flag = 0;
    ULONG read = 0;
    // The prefix has to be read before the file is attached; otherwise the flag would be taken for
    // the first byte of a header.
    ASSERT_EQ(stream->Read(&flag, 1, &read), S_OK);
    EXPECT_EQ(flag, 1);
    COleCompressedStreamFile file;
    file.Attach(stream);
    EXPECT_EQ(file.GetLength(), data.size());
    Bytes out(data.size());
    EXPECT_EQ(file.Read(out.data(), UINT(out.size())), data.size());
    EXPECT_EQ(out, data);
    // Back to the start means back to just after the prefix.
    file.SeekToBegin();
    BYTE first = 0;
    EXPECT_EQ(file.Read(&first, 1), 1u);
    EXPECT_EQ(first, data[0]);
    file.Detach();
    stream->Release();
    storage->Release();
}

TEST(COleCompressedStreamFileTest, ReadingAndWritingDoNotMix) {
    MemoryStream sink;
    COleCompressedStreamFile file;
    BYTE b = 0;
    EXPECT_TRUE(Throws<CFileException>([&] { file.Write(&b, 1); })); // nothing attached
    file.Attach(&sink);
    file.Write("abc", 3);
    EXPECT_EQ(file.GetPosition(), 3u);
    // Moving by 0 from the current position only asks where the file is, so it is allowed while
    // writing. A real move is not, as the checks below show.
    EXPECT_EQ(file.Seek(0, CFile::current), 3u);
    EXPECT_TRUE(Throws<CNotSupportedException>([&] { file.Read(&b, 1); }));
    EXPECT_TRUE(Throws<CNotSupportedException>([&] { file.Seek(0, CFile::begin); }));
    file.Close();
    // The refused Read and Seek must leave the written data alone: the three bytes still form one
    // block with a proper end.
    EXPECT_EQ(Parse(sink.data).raws, std::vector<UINT>{3});
    // Close neither detaches nor releases the stream.
    EXPECT_EQ(file.GetStream(), &sink);
}

namespace {

// The stream written with its blocks compressed in the background, in pieces of the size.
Bytes CompressInBackground(const Bytes& data, int nLevel, size_t nPiece) {
    MemoryStream sink;
    COleCompressedStreamFile file;
    file.Attach(&sink);
    file.SetCompressRatio(nLevel);
    // Switched on before the first Write, so no block is compressed in the foreground.
    file.SetBackgroundCompression(TRUE);
    for (size_t at = 0; at < data.size(); at += nPiece)
        file.Write(data.data() + at, UINT(std::min(nPiece, data.size() - at)));
    // The sink is read right after this, so Close must not return before the blocks still waiting
    // have been compressed and written in their order.
    file.Close();
    file.Detach();
    return sink.data;
}

} // namespace

TEST(COleCompressedStreamFileTest, BackgroundCompressionWritesTheSameBytes) {
    struct Case {
        size_t size;
        int level;
        size_t piece;
        bool compressible;
    } cases[] = {
        {1, 5, 1, true},
        {kBlock, 5, 4096, true},
        {kBlock + 1, 9, 4096, true},
        {5 * kBlock + 7, 0, 4096, false},
        {7 * kBlock, 1, 100000, true},
        {3 * kBlock - 1, 5, 3 * kBlock, false},
        // More blocks than wait in the queue, written in one piece as a held table is.
        {45 * kBlock + 9, 5, 45 * kBlock + 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Bytes data = Random(c.size, unsigned(c.size), c.compressible);
        MemoryStream sink;
        COleCompressedStreamFile plain;
        plain.Attach(&sink);
        plain.SetCompressRatio(c.level);
        // The plain stream is written in the same pieces as the background one. With other pieces
        // the trailers would differ even if all the blocks were equal.
        for (size_t at = 0; at < data.size(); at += c.piece)
            plain.Write(data.data() + at, UINT(std::min(c.piece, data.size() - at)));
        plain.Close();
        plain.Detach();
        const Bytes background = CompressInBackground(data, c.level, c.piece);
        EXPECT_EQ(background, sink.data);
        EXPECT_EQ(Expand(background), data);
    }
}

TEST(COleCompressedStreamFileTest, BackgroundWriteFailuresShowByCloseAndLeaveNoEndMarker) {
    const Bytes data = Random(4 * kBlock + 100, 11, false);
    const Bytes good = Compress(data);
    const size_t firstBlock = 8 + LE32(good, 0);
    for (size_t limit : {size_t(0), firstBlock + 10, good.size() - 20, good.size() - 4}) {
        SCOPED_TRACE(limit);
        MemoryStream sink;
        sink.writeLimit = limit;
        COleCompressedStreamFile file;
        file.Attach(&sink);
        file.SetBackgroundCompression(TRUE);
        // A block may fail in the background after the Write that handed it over has returned, so
        // the error can come from Write or from Close. One try holds both, and the test does not
        // say which of them throws.
        bool failed = false;
        try {
            file.Write(data.data(), UINT(data.size()));
            file.Close();
        } catch (CFileException* e) {
            failed = true;
            EXPECT_NE(e->m_lOsError, 0);
            e->Delete();
        }
        EXPECT_TRUE(failed);
        EXPECT_TRUE(Throws<CFileException>([&] { file.Write("x", 1); }));
        EXPECT_LE(sink.data.size(), limit);
        if (!sink.data.empty()) {
            // Blocks that reached the sink before the failure may be sound in themselves, but
            // without an end marker a reader must refuse them as a whole.
            EXPECT_NE(ExpandFailure(sink.data), -1);
        }
    }
}
