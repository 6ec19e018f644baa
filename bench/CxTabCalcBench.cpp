// The cross-table of the period reports: Calculate sums every cell over its whole sub-rectangle,
// so its cost grows with (sum of the row subtree sizes) x (sum of the column subtree sizes);
// BuildHTML then writes every visible line with a non-zero total. Trees have three levels, every
// line expanded, and every leaf cell carries a value.
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/html/CxTabCalc.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// nLines lines in three levels: about a twentieth at the top, a quarter in the middle, the rest
// as leaves. Ids from nFirst on; the leaf ids are appended to leaves.
void FillTree(CxTabLineRoot& tree, int nLines, long nFirst, std::vector<long>& leaves) {
    const int nTop = nLines / 20 > 0 ? nLines / 20 : 1;
    const int nMiddle = nLines / 4 > nTop ? nLines / 4 : nTop;
    long nID = nFirst;
    std::vector<long> tops, middles;
    for (int i = 0; i < nTop; ++i) {
        tops.push_back(nID);
        tree.Map(nID++, 0)->SetTitle(u"Группа")->Expand(1);
    }
    for (int i = 0; i < nMiddle - nTop; ++i) {
        middles.push_back(nID);
        tree.Map(nID++, tops[i % tops.size()])->SetTitle(u"Подгруппа")->Expand(1);
    }
    for (int i = 0; i < nLines - nMiddle; ++i) {
        leaves.push_back(nID);
        tree.Map(nID++, middles[i % middles.size()])->SetTitle(u"Строка");
    }
}

void Fill(CxTabCalc& calc, int nRows, int nCols) {
    std::vector<long> rows, cols;
    FillTree(calc.GetRows(), nRows, 1, rows);
    FillTree(calc.GetCols(), nCols, 1, cols);
    double v = 1;
    for (long r : rows)
        for (long c : cols)
            calc.Add(r, c, v++);
}

void BM_Calculate(benchmark::State& state) {
    const int nRows = static_cast<int>(state.range(0));
    const int nCols = static_cast<int>(state.range(1));
    CxTabCalc calc;
    Fill(calc, nRows, nCols);
    for (auto _ : state) {
        calc.Set(0, 0, 0); // clears the calculated flag
        calc.Calculate();
        benchmark::DoNotOptimize(calc.Get(0, 0)->dTotal);
    }
    state.counters["cells"] = double(nRows + 1) * (nCols + 1);
}

void BM_BuildHTML(benchmark::State& state) {
    const int nRows = static_cast<int>(state.range(0));
    const int nCols = static_cast<int>(state.range(1));
    CxTabCalc calc;
    calc.GetReformater().SetFloatDigitCount(0);
    Fill(calc, nRows, nCols);
    calc.Calculate();
    long long nLength = 0;
    for (auto _ : state) {
        CAccStringT out;
        calc.BuildHTML(out, nullptr);
        nLength = out.GetLength();
        benchmark::DoNotOptimize(out.GetString());
    }
    state.counters["chars"] = double(nLength);
}

} // namespace

BENCHMARK(BM_Calculate)->Args({50, 20})->Args({200, 50})->Args({1000, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildHTML)->Args({50, 20})->Args({200, 50})->Args({1000, 100})->Unit(benchmark::kMillisecond);
