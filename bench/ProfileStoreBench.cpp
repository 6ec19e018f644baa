// The profile store reads every value from its key's file and writes through a temporary file, a
// flush to disk and a rename under the file lock: what one read and one write cost with 10, 100 and
// 1000 values in the key (option pages keep tens of values per section).
#include "platform/base/profile/AppProfile.h"
#include "platform/base/profile/ProfileStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class StoreFolder {
public:
    StoreFolder() {
        std::string folder = "/tmp/profilebenchXXXXXX";
        if (::mkdtemp(folder.data()))
            m_folder = folder;
        platform::UseProfileStoreFolder(m_folder);
    }
    ~StoreFolder() {
        platform::UseProfileStoreFolder("");
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

private:
    std::string m_folder;
};

CString Name(int i) {
    CString name;
    name.Format(u"value%d", i);
    return name;
}

void Fill(platform::AppProfile& profile, int values) {
    profile.SetRegistryKey(u"Maker");
    profile.SetProfileName(u"Bench");
    for (int i = 0; i < values; ++i)
        profile.WriteProfileInt(u"Options\\Page", Name(i), i);
}

void BM_ProfileRead(benchmark::State& state) {
    StoreFolder folder;
    platform::AppProfile profile;
    const int values = static_cast<int>(state.range(0));
    Fill(profile, values);
    const CString last = Name(values - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(profile.GetProfileInt(u"Options\\Page", last, 0));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProfileRead)->Arg(10)->Arg(100)->Arg(1000);

void BM_ProfileWrite(benchmark::State& state) {
    StoreFolder folder;
    platform::AppProfile profile;
    const int values = static_cast<int>(state.range(0));
    Fill(profile, values);
    int n = 0;
    for (auto _ : state)
        profile.WriteProfileInt(u"Options\\Page", u"value0", ++n);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProfileWrite)->Arg(10)->Arg(100)->Arg(1000);

} // namespace
