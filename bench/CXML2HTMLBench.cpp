// The quarterly form of the outside organisation (template 7955) through the converter, step by
// step as its report runs it: reading the template, filling every named cell, and producing the
// workbook and the HTML page; and the four together. The sizes produced are shown as counters.
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/NumberFormat.h"
#include "tandor2/exchange/CXML2HTML.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const CxString& Template() {
    static const CxString text = [] {
        CxString t;
        t.LoadHTML(7955);
        return t;
    }();
    return text;
}

// The names the form's cells are filed under in name mode 1 (the position keys left out).
std::vector<CString> Names(const CXML2HTML& book) {
    std::vector<CString> names;
    POSITION pos = book.GetWorkbook().m_mapCells.GetStartPosition();
    while (pos != nullptr) {
        CString key;
        CXML2HTML::xCell* pCell = nullptr;
        book.GetWorkbook().m_mapCells.GetNextAssoc(pos, key, pCell);
        if (key.Find(u'.') >= 0)
            names.push_back(key);
    }
    return names;
}

void Fill(CXML2HTML& book, const std::vector<CString>& names) {
    int n = 0;
    for (const CString& name : names)
        book.SetNamedCell(name, LongToString(++n));
}

void BM_Read(benchmark::State& state) {
    for (auto _ : state) {
        CXML2HTML book(Template(), 1);
        benchmark::DoNotOptimize(book.GetPatterns().GetCount());
    }
    state.counters["template_chars"] = Template().GetLength();
}

void BM_FillEveryNamedCell(benchmark::State& state) {
    CXML2HTML book(Template(), 1);
    const std::vector<CString> names = Names(book);
    for (auto _ : state)
        Fill(book, names);
    state.counters["cells"] = static_cast<double>(names.size());
}

void BM_GetXML(benchmark::State& state) {
    CXML2HTML book(Template(), 1);
    Fill(book, Names(book));
    for (auto _ : state)
        benchmark::DoNotOptimize(book.GetXML().GetLength());
    state.counters["xml_chars"] = book.GetLength();
}

void BM_GetHTML(benchmark::State& state) {
    CXML2HTML book(Template(), 1);
    Fill(book, Names(book));
    for (auto _ : state)
        benchmark::DoNotOptimize(book.GetHTML().GetLength());
    state.counters["html_chars"] = book.GetLength();
}

void BM_AllFourSteps(benchmark::State& state) {
    for (auto _ : state) {
        CXML2HTML book(Template(), 1);
        Fill(book, Names(book));
        benchmark::DoNotOptimize(book.GetXML().GetLength());
        benchmark::DoNotOptimize(book.GetHTML().GetLength());
    }
}

} // namespace

BENCHMARK(BM_Read)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillEveryNamedCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetXML)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetHTML)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllFourSteps)->Unit(benchmark::kMicrosecond);
