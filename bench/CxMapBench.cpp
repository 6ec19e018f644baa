// CxMap against std::map: inserting n keys in ascending, descending and random order, and looking
// keys up, with the fast index on and off. Sizes that would take minutes (the O(n^2) list walks of
// the index-off map, the O(n^2) slot moves of the index) are left out; the remaining ones show the
// curve.
#include "pelmarlib/core/CxMap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <vector>

namespace {

enum class Order { Ascending, Descending, Random };

std::vector<int> MakeKeys(int n, Order order) {
    std::vector<int> keys(static_cast<size_t>(n));
    std::iota(keys.begin(), keys.end(), 0);
    if (order == Order::Descending)
        std::reverse(keys.begin(), keys.end());
    else if (order == Order::Random)
        std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

void BM_CxMapInsert(benchmark::State& state, Order order, bool bIndex) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<int> keys = MakeKeys(n, order);
    for (auto _ : state) {
        CxMap<int, int> map;
        if (!bIndex)
            map.DisableFastIndexes();
        for (int key : keys)
            map.AddElement(key, 0)->value = key;
        benchmark::DoNotOptimize(map.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_StdMapInsert(benchmark::State& state, Order order) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<int> keys = MakeKeys(n, order);
    for (auto _ : state) {
        std::map<int, int> map;
        for (int key : keys)
            map[key] = key;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// One lookup per iteration, of keys in random order, so the last-search cache does not answer.
void BM_CxMapLookup(benchmark::State& state, bool bIndex) {
    const int n = static_cast<int>(state.range(0));
    CxMap<int, int> map;
    for (int key = 0; key < n; ++key)
        map.AddElement(key, 0)->value = key;
    if (!bIndex)
        map.DisableFastIndexes();
    const std::vector<int> probes = MakeKeys(n, Order::Random);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.FindStruct(probes[i]));
        if (++i == probes.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StdMapLookup(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::map<int, int> map;
    for (int key = 0; key < n; ++key)
        map[key] = key;
    const std::vector<int> probes = MakeKeys(n, Order::Random);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(probes[i]));
        if (++i == probes.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr int64_t kMin = 1000;
constexpr int64_t kMax = 1000000;
constexpr int64_t kQuadraticMax = 100000; // index on: slot moves of n/2 per insert
constexpr int64_t kWalkMax = 10000;       // index off: list walks of up to n per insert

} // namespace

BENCHMARK_CAPTURE(BM_CxMapInsert, ascending_index, Order::Ascending, true)
    ->RangeMultiplier(10)
    ->Range(kMin, kMax)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CxMapInsert, descending_index, Order::Descending, true)
    ->RangeMultiplier(10)
    ->Range(kMin, kQuadraticMax)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CxMapInsert, random_index, Order::Random, true)
    ->RangeMultiplier(10)
    ->Range(kMin, kQuadraticMax)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CxMapInsert, ascending_noindex, Order::Ascending, false)
    ->RangeMultiplier(10)
    ->Range(kMin, kWalkMax)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CxMapInsert, descending_noindex, Order::Descending, false)
    ->RangeMultiplier(10)
    ->Range(kMin, kMax)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CxMapInsert, random_noindex, Order::Random, false)
    ->RangeMultiplier(10)
    ->Range(kMin, kWalkMax)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_StdMapInsert, ascending, Order::Ascending)
    ->RangeMultiplier(10)
    ->Range(kMin, kMax)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StdMapInsert, descending, Order::Descending)
    ->RangeMultiplier(10)
    ->Range(kMin, kMax)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StdMapInsert, random, Order::Random)
    ->RangeMultiplier(10)
    ->Range(kMin, kMax)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_CxMapLookup, index, true)->RangeMultiplier(10)->Range(kMin, kMax);
BENCHMARK_CAPTURE(BM_CxMapLookup, noindex, false)->RangeMultiplier(10)->Range(kMin, kMax);
BENCHMARK(BM_StdMapLookup)->RangeMultiplier(10)->Range(kMin, kMax);
