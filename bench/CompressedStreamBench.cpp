// 100 MB written and read through a compressed stream in a compound file, in the 4096-byte pieces
// an archive uses, with text-like data. Besides MB/s it reports the heap's peak above where each run
// started (every malloc of the program is counted, zlib's and the compound file's included): it
// should stay near one raw and one compressed block plus zlib's state, whatever the stream's size.
#include "bench/TempFolder.h"
#include "pelmarlib/core/COleCompressedStreamFile.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/base/fs/PathMap.h"
#include "platform/base/storage/StructuredStorage.h"
#include "platform/base/string/CString.h"

// ---- heap accounting: the program's malloc family, forwarded to glibc's own

extern "C" {
// The replacements below must call these, since calling malloc from within malloc would recurse
// without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

// Constant-initialised, so allocations made before main, during static construction, are already
// counted correctly. Atomic because any thread may allocate.
std::atomic<long long> g_heapNow{0};
std::atomic<long long> g_heapPeak{0};

void Count(void* p) {
    if (p == nullptr)
        return;
    // Counts the block's usable size, which may exceed the request, because Uncount can read the
    // same figure back from the pointer alone.
    const long long now = g_heapNow += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_heapPeak.load();
    // A failed exchange reloads peak, so the loop ends once now is stored or another thread has
    // set a peak at least as high.
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
}

// Must run before the block is released, while its size can still be read.
void Uncount(void* p) {
    if (p != nullptr)
        g_heapNow -= static_cast<long long>(malloc_usable_size(p));
}

} // namespace

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Count(p);
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    Count(p);
    return p;
}
void* realloc(void* old, size_t n) {
    // Taken off first because old may no longer exist after the call.
    Uncount(old);
    void* p = __libc_realloc(old, n);
    // When growing fails, old is still allocated and is counted again. With n == 0 a null result
    // means glibc freed old, so nothing is added back.
    Count(p != nullptr ? p : (n != 0 ? old : nullptr));
    return p;
}
void free(void* p) {
    Uncount(p);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    Count(p);
    return p;
}
void* aligned_alloc(size_t alignment, size_t n) {
    // Counted once, inside memalign.
    return memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    *out = memalign(alignment, n);
    // Failure is reported by the return value, with *out left null.
    return *out != nullptr ? 0 : ENOMEM;
}
}

namespace {

// 104857600 bytes, or 25600 whole pieces, so the write loop ends exactly on the total that the
// read checks.
constexpr size_t kTotal = 100u << 20;
constexpr UINT kPiece = 4096;
constexpr DWORD kCreate = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

// 1 MB of register-like text (names, dates, numbers), written over and over.
const std::vector<BYTE>& Pattern() {
    static const std::vector<BYTE> pattern = [] {
        static const char* const words[] = {
            "Иванов", "Пётр", "2024-03-15", "пункт", "выдача", "шприцы", "консультация",
            "Москва", "42",   "1730",       "тест",  ";",      "\r\n"};
        // The fixed seed gives the same bytes, and so comparable compression, in every run.
        std::mt19937 gen(7);
        std::string text;
        while (text.size() < (1u << 20)) {
            text += words[gen() % (sizeof words / sizeof *words)];
            text += ' ';
            text += std::to_string(gen() % 100000);
            text += ' ';
        }
        // The loop may pass 1 MB by part of a word or number; trimming makes the pattern exactly
        // 256 pieces. The last piece then starts at 1044480 and ends at 1048576, so WriteFile
        // never reads beyond the pattern.
        text.resize(1u << 20);
        return std::vector<BYTE>(text.begin(), text.end());
    }();
    return pattern;
}

struct Folder {
    // The members initialise in this order, each from the one before it.
    bench::TempFolder folder{"compressedstreambench"};
    std::string native = folder.Path() + "/bench.dbx";
    CString path = CString(std::u16string_view(platform::FromNativePath(native)));
};

Folder& BenchFolder() {
    static Folder folder;
    return folder;
}

// Writes the 100 MB stream "dbxData"; returns the file's size.
size_t WriteFile(const CString& path) {
    const std::vector<BYTE>& pattern = Pattern();
    IStorage* storage = nullptr;
    IStream* stream = nullptr;
    if (StgCreateDocfile(path, kCreate, 0, &storage) != S_OK ||
        storage->CreateStream(u"dbxData", kCreate, 0, 0, &stream) != S_OK)
        std::abort();
    {
        COleCompressedStreamFile file;
        file.Attach(stream);
        for (size_t at = 0; at < kTotal; at += kPiece)
            file.Write(pattern.data() + at % pattern.size(), kPiece);
        // Close and Detach come while the stream is still held; it is released only after the file
        // object has gone out of scope.
        file.Close();
        file.Detach();
    }
    stream->Release();
    storage->Release();
    // Measured after the storage is released. The size comes from the bench folder's file rather
    // than from path, so callers must pass that same file.
    return size_t(std::filesystem::file_size(BenchFolder().native));
}

void BM_WriteCompressedStream(benchmark::State& state) {
    // Builds the pattern before the loop, keeping its 1 MB and its construction out of the first
    // iteration's time and heap peak.
    Pattern();
    size_t fileSize = 0;
    long long peak = 0;
    for (auto _ : state) {
        const long long start = g_heapNow.load();
        // Restarts the high-water mark at the current level. If 3 MB are in use here and the run
        // climbs to 3.5 MB, the iteration's peak is 0.5 MB; the largest over the iterations is
        // reported.
        g_heapPeak = start;
        fileSize = WriteFile(BenchFolder().path);
        peak = std::max(peak, g_heapPeak.load() - start);
    }
    // Counts uncompressed bytes, so the rate is of the data handed over and not of what reaches
    // the disk.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
    state.counters["file_MB"] = double(fileSize) / (1 << 20);
    state.counters["heap_peak_KB"] = double(peak) / 1024;
}

void BM_ReadCompressedStream(benchmark::State& state) {
    WriteFile(BenchFolder().path);
    // Allocated before start is taken, so the caller's buffer is not part of the reported peak.
    std::vector<BYTE> piece(kPiece);
    long long peak = 0;
    for (auto _ : state) {
        const long long start = g_heapNow.load();
        g_heapPeak = start;
        IStorage* storage = nullptr;
        IStream* stream = nullptr;
        if (StgOpenStorage(BenchFolder().path, nullptr, kRead, nullptr, 0, &storage) != S_OK ||
            storage->OpenStream(u"dbxData", nullptr, kRead, 0, &stream) != S_OK)
            std::abort();
        size_t total = 0;
        {
            COleCompressedStreamFile file;
            file.Attach(stream);
            // A zero count ends the loop, and the total check below catches a stream that stopped
            // early.
            while (UINT n = file.Read(piece.data(), kPiece))
                total += n;
            file.Detach();
        }
        stream->Release();
        storage->Release();
        if (total != kTotal)
            state.SkipWithError("short read");
        peak = std::max(peak, g_heapPeak.load() - start);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
    state.counters["heap_peak_KB"] = double(peak) / 1024;
}

} // namespace

// The fixed count keeps the library from choosing its own; each iteration handles the full 100 MB.
BENCHMARK(BM_WriteCompressedStream)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadCompressedStream)->Unit(benchmark::kMillisecond)->Iterations(3);
