// Writing and reading 100 MB through one compound-file stream, in pieces of 4 KB (what an archive
// hands on) and 64 KB. Reports MB/s and the process's peak resident memory, which must stay far
// below the stream's size: stream data goes straight to the file.
#include "bench/TempFolder.h"
#include "platform/base/storage/StructuredStorage.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/fs/PathMap.h"

namespace {

// Both chunk sizes divide this evenly (25600 pieces of 4096 bytes, 1600 of 65536). A size that did
// not would make WriteFile overshoot, and the exact total check in BM_ReadStream would fail.
constexpr size_t kStreamSize = 100u * 1024 * 1024;
// STGM_CREATE lets each iteration replace the file the last one left.
constexpr DWORD kCreate = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

struct Folder {
    // Declared before file, whose initialiser calls folder.Path().
    bench::TempFolder folder{"cfbench"};
    std::u16string file = platform::FromNativePath(folder.Path()) + u"\\bench.cfb";
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

double PeakRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KB. It is the process's high-water mark and never falls, so a later
    // benchmark's figure includes whatever earlier ones reached.
    return double(usage.ru_maxrss) / 1024.0;
}

bool WriteFile(const std::u16string& path, size_t chunk) {
    std::vector<char> buf(chunk);
    for (size_t i = 0; i < chunk; ++i)
        buf[i] = char(i * 31 + 7);
    IStorage* root = nullptr;
    if (FAILED(StgCreateDocfile(path.c_str(), kCreate, 0, &root)))
        return false;
    IStream* stream = nullptr;
    // If this fails, ok skips the write loop and stream stays null, hence the check before its
    // Release.
    bool ok = SUCCEEDED(root->CreateStream(u"Data", kCreate, 0, 0, &stream));
    for (size_t done = 0; ok && done < kStreamSize; done += chunk)
        ok = SUCCEEDED(stream->Write(buf.data(), ULONG(chunk), nullptr));
    if (stream != nullptr)
        stream->Release();
    root->Release();
    return ok;
}

void BM_WriteStream(benchmark::State& state) {
    const size_t chunk = size_t(state.range(0));
    for (auto _ : state) {
        if (!WriteFile(TheFolder().file, chunk))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamSize));
    state.counters["peak_rss_MB"] = PeakRssMB();
}

void BM_ReadStream(benchmark::State& state) {
    const size_t chunk = size_t(state.range(0));
    // Written outside the timed loop, and in 64 KB pieces whatever the read size, so the read
    // benchmark can run alone.
    if (!WriteFile(TheFolder().file, 65536)) {
        state.SkipWithError("write failed");
        return;
    }
    std::vector<char> buf(chunk);
    for (auto _ : state) {
        IStorage* root = nullptr;
        IStream* stream = nullptr;
        if (FAILED(StgOpenStorage(TheFolder().file.c_str(), nullptr, kRead, nullptr, 0, &root)) ||
            FAILED(root->OpenStream(u"Data", nullptr, kRead, 0, &stream))) {
            state.SkipWithError("open failed");
            break;
        }
        size_t total = 0;
        ULONG got = 0;
        // Ends at zero bytes as well as on a failed read; the total below tells a full read from a
        // broken one.
        while (SUCCEEDED(stream->Read(buf.data(), ULONG(chunk), &got)) && got > 0)
            total += got;
        stream->Release();
        root->Release();
        if (total != kStreamSize)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamSize));
    state.counters["peak_rss_MB"] = PeakRssMB();
}

} // namespace

BENCHMARK(BM_WriteStream)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadStream)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(5);
