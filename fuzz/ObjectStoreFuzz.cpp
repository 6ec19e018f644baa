// An object file from any bytes, laid out as a block container with its "dbxVersion", "dbxName",
// "dbxHeader" and "dbxData" blocks (or, by the mode byte, as the whole file): translations, the
// message base and downloaded files are read this way. The object and its header are read or
// refused, never a crash; a bag that loads saves and loads again to the same bytes.
#include "fuzz/support/BlockContainerInput.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CStringVars.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/file/CMemFile.h"
#include "platform/base/fs/PathMap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

// The archive refuses a bad object by throwing, and a throw leaves the frames it passes taken on
// the sanitizer's fake stack: in a long run that stack fills and every call searches it for room
// (half the run's time after 50 000 inputs). Returned addresses of locals are left to the others.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "detect_stack_use_after_return=0";
}

namespace {

std::string Folder() {
    const char* tmp = std::getenv("TMPDIR");
    static std::string folder = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/objstore-fuzz-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        std::abort();
    std::atexit([] {
        for (const char* name : {"/in.dbx", "/out.dbx", "/out.dbx.bak"})
            std::remove((folder + name).c_str());
        ::rmdir(folder.c_str());
    });
    return folder;
}

// What a bag stores, as bytes.
std::string Stored(CStringVars& vars) {
    CMemFile mem;
    {
        CArchive ar(&mem, CArchive::store);
        vars.Serialize(ar);
        ar.Close();
    }
    const auto n = static_cast<size_t>(mem.GetLength());
    BYTE* p = mem.Detach();
    std::string bytes(reinterpret_cast<const char*>(p), n);
    std::free(p);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CPelmarApp app;
    static const std::string folder = Folder();
    static const std::string native = folder + "/in.dbx";
    static const std::string nativeOut = folder + "/out.dbx";
    static const CString path(platform::FromNativePath(native));
    static const CString pathOut(platform::FromNativePath(nativeOut));
    if (!fuzz::WriteBlockContainer(
            native, path, data, size,
            {{u"dbxVersion", false}, {u"dbxName", false}, {u"dbxHeader", true}, {u"dbxData", true}}))
        std::abort();

    CStringVars* pHeader = nullptr;
    std::unique_ptr<CObject> object(app.LoadObject(path, RUNTIME_CLASS(CStringVars), TRUE, &pHeader));
    std::unique_ptr<CStringVars> header(pHeader);
    // The header alone is the same walk up to the header: asked again only where there is one,
    // and it must be the one the whole load gave.
    if (header != nullptr) {
        CStringVars* pHeaderOnly = nullptr;
        std::unique_ptr<CObject> headerOnly(
            app.LoadObject(path, RUNTIME_CLASS(CStringVars), TRUE, &pHeaderOnly, TRUE));
        if (headerOnly.get() != pHeaderOnly || pHeaderOnly == nullptr ||
            Stored(*pHeaderOnly) != Stored(*header))
            std::abort();
    }
    if (auto* vars = dynamic_cast<CStringVars*>(object.get())) {
        const std::string once = Stored(*vars);
        if (!app.SaveObject(pathOut, vars, TRUE, header.get()))
            std::abort();
        // A file saved without a header is read without asking for one: asked for, its missing
        // block fails the load.
        CStringVars* pBackHeader = nullptr;
        std::unique_ptr<CObject> back(app.LoadObject(pathOut, RUNTIME_CLASS(CStringVars), TRUE,
                                                     header != nullptr ? &pBackHeader : nullptr));
        std::unique_ptr<CStringVars> backHeader(pBackHeader);
        auto* backVars = dynamic_cast<CStringVars*>(back.get());
        if (backVars == nullptr || Stored(*backVars) != once)
            std::abort();
        if ((header != nullptr) != (backHeader != nullptr) ||
            (header != nullptr && Stored(*backHeader) != Stored(*header)))
            std::abort();
    } else if (object != nullptr) {
        std::abort(); // anything but the asked class is refused
    }
    app.ClearErrors(); // the refusals collect there; keep the list from growing
    return 0;
}
