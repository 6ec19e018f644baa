// CAccStringT building long texts piece by piece, up to a 50 MB one (UTF-16): the time per piece
// stays flat as the text grows because the growth step doubles, so the buffer is reallocated only
// a logarithmic number of times (the "growths" counter). Past glibc's mmap threshold (32 MB) every
// run gets fresh pages, so the 50 MB case also pays the first touch of its memory. CString appends
// are shown beside it for reference.
#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/string/CString.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const char16_t kPiece[] = u"<td>12345</td>"; // 14 characters, 28 bytes
const int kPieceBytes = 28;
const char16_t kSeparator[] = u"\r\n";

void BM_CAccStringTAppend(benchmark::State& state) {
    const long long nTextBytes = state.range(0);
    const long long nPieces = nTextBytes / (kPieceBytes + 4);
    int nGrowths = 0;
    for (auto _ : state) {
        CAccStringT acc;
        int nCapacity = acc.GetCapacity();
        nGrowths = 0;
        for (long long i = 0; i < nPieces; ++i) {
            benchmark::DoNotOptimize(acc.Append(kPiece, kSeparator));
            if (acc.GetCapacity() != nCapacity) {
                nCapacity = acc.GetCapacity();
                ++nGrowths;
            }
        }
        benchmark::DoNotOptimize(acc.GetLength());
    }
    state.SetItemsProcessed(state.iterations() * nPieces);
    state.SetBytesProcessed(state.iterations() * nPieces * (kPieceBytes + 4));
    state.counters["growths"] = nGrowths;
}
BENCHMARK(BM_CAccStringTAppend)->Arg(1 << 20)->Arg(10 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);

void BM_CAccStringTAppendChar(benchmark::State& state) {
    const long long nChars = state.range(0) / 2;
    for (auto _ : state) {
        CAccStringT acc;
        for (long long i = 0; i < nChars; ++i)
            benchmark::DoNotOptimize(acc.AppendChar(static_cast<TCHAR>(u'a' + i % 26)));
        benchmark::DoNotOptimize(acc.GetLength());
    }
    state.SetItemsProcessed(state.iterations() * nChars);
}
BENCHMARK(BM_CAccStringTAppendChar)->Arg(1 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);

void BM_CStringAppend(benchmark::State& state) {
    const long long nPieces = state.range(0) / (kPieceBytes + 4);
    for (auto _ : state) {
        CString text;
        for (long long i = 0; i < nPieces; ++i) {
            if (!text.IsEmpty())
                text += kSeparator;
            text += kPiece;
        }
        benchmark::DoNotOptimize(text.GetLength());
    }
    state.SetItemsProcessed(state.iterations() * nPieces);
}
BENCHMARK(BM_CStringAppend)->Arg(1 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);

} // namespace
