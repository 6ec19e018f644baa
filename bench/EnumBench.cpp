// Enumeration tables: filling a table of n items (the name and title maps are sized once at
// construction, so filling never rehashes) and finding items by id, by name and by title, exactly
// and ignoring case (the index that ignores case is built once and then reused).
#include "pelmarlib/core/CEnum2.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

std::vector<CString> Titles(int n) {
    std::vector<CString> titles;
    for (int i = 0; i < n; ++i) {
        CString t;
        t.Format(u"Элемент номер %d", i);
        titles.push_back(t);
    }
    return titles;
}

void Fill(CEnum2Tpl<sEnum2>& table, const std::vector<CString>& titles) {
    for (size_t i = 0; i < titles.size(); ++i)
        table.AddElement(static_cast<LONG>(i * 7), titles[i], titles[i]);
}

void BM_EnumFill(benchmark::State& state) {
    const std::vector<CString> titles = Titles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CEnum2Tpl<sEnum2> table;
        Fill(table, titles);
        benchmark::DoNotOptimize(table.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EnumFill)->Arg(138)->Arg(1000)->Arg(10000);

template <int kWhat> void BM_EnumFind(benchmark::State& state) {
    const std::vector<CString> titles = Titles(static_cast<int>(state.range(0)));
    CEnum2Tpl<sEnum2> table;
    Fill(table, titles);
    std::vector<CString> upper = titles;
    for (CString& t : upper)
        t.MakeUpper();
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ % titles.size();
        if constexpr (kWhat == 0)
            benchmark::DoNotOptimize(table.Lookup(static_cast<LONG>(k * 7)));
        else if constexpr (kWhat == 1)
            benchmark::DoNotOptimize(table.NameToID(titles[k]));
        else if constexpr (kWhat == 2)
            benchmark::DoNotOptimize(table.FindString(titles[k], 0));
        else
            benchmark::DoNotOptimize(table.FindString(upper[k], 1));
    }
}
BENCHMARK_TEMPLATE(BM_EnumFind, 0)->Name("BM_EnumFindById")->Arg(138)->Arg(10000);
BENCHMARK_TEMPLATE(BM_EnumFind, 1)->Name("BM_EnumFindByName")->Arg(138)->Arg(10000);
BENCHMARK_TEMPLATE(BM_EnumFind, 2)->Name("BM_EnumFindByTitle")->Arg(138)->Arg(10000);
BENCHMARK_TEMPLATE(BM_EnumFind, 3)->Name("BM_EnumFindByTitleIgnoringCase")->Arg(138)->Arg(10000);

} // namespace
