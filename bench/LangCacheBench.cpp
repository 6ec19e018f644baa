// A compiled language file of a whole program's dictionary: building it, reading its header (what
// every start does to decide whether to build) and reading the dictionary back, by entry count.
#include "bench/TempFolder.h"
#include "pelmarlib/config/CLangCache.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"

namespace {

class BenchFolders : public CFolderMacroSource {
public:
    bench::TempFolder folder{"lngbench"};
    CString appData = CString(platform::FromNativePath(folder.Path()));
    BenchFolders() { pelmar_detail::SetFolderMacroSource(this); }
    ~BenchFolders() override { pelmar_detail::SetFolderMacroSource(nullptr); }
    CString GetShellFolder(int nFolder) override { return nFolder == CSIDL_APPDATA ? appData : CString(); }
    CString GetAppString(UINT nIndex) override { return nIndex == 0 ? u"Pelmar" : u"Tandor2"; }
};

BenchFolders& Folders() {
    static BenchFolders folders;
    return folders;
}

void Fill(CMapStringToString& map, int nCount) {
    for (int i = 0; i < nCount; ++i) {
        CString source;
        CString translation;
        source.Format(u"Текст программы номер %d с пояснением", i);
        translation.Format(u"Program text number %d with a note", i);
        map.SetAt(source, translation);
    }
}

// Written whatever the file there holds (an invalid date always rebuilds).
void Rebuild(CMapStringToString& map) {
    COleDateTime any;
    any.SetStatus(COleDateTime::invalid);
    CLangCache().BuildCache(&map, 1033, any, FALSE);
}

CString CacheFile() {
    return ReplaceFolderNames(u"%AppData%\\Lngs\\1033.xlng");
}

void BM_Build(benchmark::State& state) {
    Folders();
    CMapStringToString map;
    Fill(map, static_cast<int>(state.range(0)));
    COleDateTime date(2026, 12, 1, 0, 0, 0);
    for (auto _ : state) {
        date += COleDateTimeSpan(1.0); // always newer, so every pass writes
        if (!CLangCache().BuildCache(&map, 1033, date, FALSE))
            state.SkipWithError("build failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The cache of the state's count of strings, made afresh; answers its file.
CString MadeCache(benchmark::State& state, CMapStringToString& map) {
    Folders();
    Fill(map, static_cast<int>(state.range(0)));
    Rebuild(map);
    return CacheFile();
}

void BM_Header(benchmark::State& state) {
    CMapStringToString map;
    const CString path = MadeCache(state, map);
    for (auto _ : state) {
        CLangCache cache;
        benchmark::DoNotOptimize(cache.LoadLangHeader(path));
    }
}

void BM_Read(benchmark::State& state) {
    CMapStringToString map;
    const CString path = MadeCache(state, map);
    for (auto _ : state) {
        CMapStringToString back;
        if (!CLangCache::ReadDictionary(path, back) || back.GetCount() != map.GetCount())
            state.SkipWithError("read failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_Build)->Arg(1000)->Arg(20000);
BENCHMARK(BM_Header)->Arg(20000);
BENCHMARK(BM_Read)->Arg(1000)->Arg(20000);
