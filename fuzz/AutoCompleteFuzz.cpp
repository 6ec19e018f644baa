// An auto-complete dictionary (".dic") from any bytes, laid out as a block container with its
// "DicInfo" and "DicData" blocks (or, by the mode byte, as the whole file): it loads or is refused,
// never a crash; a refused file teaches no word, and a loaded one reads the same again.
#include "fuzz/support/BlockContainerInput.h"
#include "pelmarlib/config/CAutoCompleteManager.h"
#include "platform/base/fs/PathMap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class Dictionary : public CInMemoryAutoCompleteManager {
public:
    using CInMemoryAutoCompleteManager::InternalLoad;
};

std::string NativeFile() {
    const char* tmp = std::getenv("TMPDIR");
    static std::string folder =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/autocomplete-fuzz-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        std::abort();
    std::atexit([] { ::rmdir(folder.c_str()); });
    return folder + "/words.dic";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string native = NativeFile();
    static const CString path(platform::FromNativePath(native));
    if (!fuzz::WriteBlockContainer(native, path, data, size, {{u"DicInfo", false}, {u"DicData", true}}))
        std::abort();

    Dictionary words;
    if (words.InternalLoad(path)) {
        CString listed;
        words.LoadToString(listed);
        Dictionary again;
        if (!again.InternalLoad(path) || again.GetWordsCount() != words.GetWordsCount())
            std::abort();
    } else if (words.GetWordsCount() != 0) {
        std::abort();
    }
    std::remove(native.c_str());
    return 0;
}
