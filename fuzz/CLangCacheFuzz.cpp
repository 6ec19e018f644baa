// A compiled language file from any bytes, laid out as a block container with its "Header" and
// "Data" blocks (or, by the mode byte, as the whole file): the header and the dictionary are read or
// refused, never a crash; a dictionary that reads once reads the same again.
#include "fuzz/support/BlockContainerInput.h"
#include "pelmarlib/config/CLangCache.h"
#include "platform/base/fs/PathMap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A folder of its own: the path mapping looks names up without case, so a crowded /tmp would be
// listed on every open.
std::string NativeFile() {
    const char* tmp = std::getenv("TMPDIR");
    static std::string folder = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/langcache-fuzz-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        std::abort();
    std::atexit([] { ::rmdir(folder.c_str()); });
    return folder + "/1049.xlng";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string native = NativeFile();
    static const CString path(platform::FromNativePath(native));
    if (!fuzz::WriteBlockContainer(native, path, data, size, {{u"Header", false}, {u"Data", true}}))
        std::abort();

    CLangCache cache;
    cache.LoadLangHeader(path);
    CMapStringToString map;
    if (CLangCache::ReadDictionary(path, map)) {
        CMapStringToString back;
        if (!CLangCache::ReadDictionary(path, back) || back.GetCount() != map.GetCount())
            std::abort();
    }
    std::remove(native.c_str());
    return 0;
}
