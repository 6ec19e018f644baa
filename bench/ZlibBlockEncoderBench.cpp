// The blocks of a compressed stream (independent zlib-format blocks of 128 KB, as the binary
// backup writes them) encoded by zlib's compress2 and by libdeflate's zlib encoder at the same
// level, by turns in one run: each side's time and bytes, the ratio of the times and of the bytes
// (libdeflate over compress2). Every block each side wrote is read back with zlib's uncompress and
// compared with its input; the run fails when one differs. The input is a file of the data the
// backup holds, PELMAR_BENCH_BLOCKS_FILE (say the data set's mysqldump output):
//   mysqldump --socket=$D/mysqld.sock -uroot pelmar_benchdata_sqllist > /tmp/dump.sql
//   PELMAR_BENCH_BLOCKS_FILE=/tmp/dump.sql build/default/bin/ZlibBlockEncoderBench
#include "bench/ByTurns.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlock = 128 * 1024;

const std::string& Input() {
    static const std::string data = [] {
        const char* path = std::getenv("PELMAR_BENCH_BLOCKS_FILE");
        std::ifstream file(path != nullptr ? path : "", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }();
    return data;
}

using Blocks = std::vector<std::string>;

// Each block encoded by compress2; false when one failed.
bool ByZlib(int nLevel, Blocks& out) {
    const std::string& in = Input();
    out.clear();
    std::string buffer(compressBound(kBlock), '\0');
    for (size_t at = 0; at < in.size(); at += kBlock) {
        const size_t n = std::min(kBlock, in.size() - at);
        uLongf nOut = buffer.size();
        if (compress2(reinterpret_cast<Bytef*>(buffer.data()), &nOut,
                      reinterpret_cast<const Bytef*>(in.data() + at), n, nLevel) != Z_OK)
            return false;
        out.emplace_back(buffer.data(), nOut);
    }
    return true;
}

bool ByLibdeflate(libdeflate_compressor* pCompressor, Blocks& out) {
    const std::string& in = Input();
    out.clear();
    std::string buffer(libdeflate_zlib_compress_bound(pCompressor, kBlock), '\0');
    for (size_t at = 0; at < in.size(); at += kBlock) {
        const size_t n = std::min(kBlock, in.size() - at);
        const size_t nOut =
            libdeflate_zlib_compress(pCompressor, in.data() + at, n, buffer.data(), buffer.size());
        if (nOut == 0)
            return false;
        out.emplace_back(buffer.data(), nOut);
    }
    return true;
}

// The blocks read back by zlib are the input, block by block.
bool ReadBack(const Blocks& blocks) {
    const std::string& in = Input();
    std::string raw(kBlock, '\0');
    size_t at = 0;
    for (const std::string& block : blocks) {
        uLongf nRaw = raw.size();
        if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &nRaw,
                       reinterpret_cast<const Bytef*>(block.data()), block.size()) != Z_OK ||
            in.compare(at, nRaw, raw, 0, nRaw) != 0)
            return false;
        at += nRaw;
    }
    return at == in.size();
}

double Bytes(const Blocks& blocks) {
    double n = 0;
    for (const std::string& block : blocks)
        n += double(block.size());
    return n;
}

void BM_BlocksByTurns(benchmark::State& state) {
    const int nLevel = int(state.range(0));
    if (Input().empty()) {
        state.SkipWithError("set PELMAR_BENCH_BLOCKS_FILE to a file of data (see the top of the file)");
        return;
    }
    libdeflate_compressor* pCompressor = libdeflate_alloc_compressor(nLevel);
    byturns::Side deflate, zlib;
    Blocks a, b;
    int nTurn = 0;
    for (auto _ : state) {
        if (!byturns::Turn(
                nTurn++, deflate, [&] { return ByLibdeflate(pCompressor, a); }, zlib,
                [&] { return ByZlib(nLevel, b); })) {
            state.SkipWithError("a block was not encoded");
            break;
        }
        state.PauseTiming();
        const bool ok = ReadBack(a) && ReadBack(b);
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("a block read back by zlib differs from its input");
            break;
        }
    }
    libdeflate_free_compressor(pCompressor);
    byturns::Report(state, "libdeflate", deflate, "compress2", zlib);
    state.counters["input_MB"] = double(Input().size()) / 1e6;
    state.counters["libdeflate_bytes"] = Bytes(a);
    state.counters["compress2_bytes"] = Bytes(b);
    state.counters["bytes_ratio"] = Bytes(b) > 0 ? Bytes(a) / Bytes(b) : 0;
}
BENCHMARK(BM_BlocksByTurns)
    ->ArgName("level")
    ->Arg(1)
    ->Arg(5)
    ->Arg(6)
    ->Arg(9)
    ->Iterations(4)
    ->Unit(benchmark::kSecond);

} // namespace
