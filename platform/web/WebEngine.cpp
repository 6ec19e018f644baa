// The engine factory and the loading of the real engine's library on first use.

#include "platform/web/WebEngine.h"
#include "platform/web/EngineLibrary.h"
#include "platform/web/EnginePicture.h"

#include "platform/win/msg/EventLoop.h"

#include <QCoreApplication>

#include <cstdio>
#include <mutex>
#include <string>

#include <dlfcn.h>

namespace platform::web {

namespace {

std::mutex g_factoryLock;
EngineFactory g_factory;

// Qt WebEngine shares its GL contexts with the application's, which needs this before the
// application is made; it is a plain attribute, so every process sets it whether it shows a page
// or not.
void PrepareWebEngine() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

const bool g_prepared = (platform::AddGuiApplicationPreparer(&PrepareWebEngine), true);

const EngineLibrary* g_library = nullptr;
bool g_ended = false;

// The library beside libplatform (the build's bin folder, or wherever both are installed), by its
// full path: the search path of dlopen would be the one of whichever library calls it.
const EngineLibrary* Library() {
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info self{};
        std::string path = kEngineLibraryFile;
        if (::dladdr(reinterpret_cast<void*>(&CreateQtEngine), &self) != 0 && self.dli_fname != nullptr) {
            const std::string own = self.dli_fname;
            const size_t slash = own.rfind('/');
            if (slash != std::string::npos)
                path = own.substr(0, slash + 1) + kEngineLibraryFile;
        }
        // Never unloaded: Qt WebEngine cannot be loaded twice in a process.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        using Entry = const EngineLibrary* (*)();
        auto entry =
            handle != nullptr ? reinterpret_cast<Entry>(::dlsym(handle, kEngineLibraryEntry)) : nullptr;
        const EngineLibrary* library = entry != nullptr ? entry() : nullptr;
        if (library == nullptr || library->version != EngineLibrary::kVersion) {
            const char* error = handle == nullptr ? ::dlerror() : "not the library of this build";
            std::fprintf(stderr, "platform: no HTML engine: %s: %s\n", path.c_str(), error ? error : "");
            return;
        }
        g_library = library;
    });
    return g_library;
}

// The real engine's library when it has been loaded: no real engine exists before that.
const EngineLibrary* LoadedLibrary() {
    return g_ended ? nullptr : g_library;
}

} // namespace

void EndEngines() {
    // Only the thread of Qt's loop may touch the views.
    if (g_library != nullptr && !g_ended && platform::wnd::IsQtThread()) {
        g_ended = true;
        g_library->end();
    }
}

std::unique_ptr<Engine> CreateEngine(HWND host, EngineEvents events) {
    EngineFactory factory;
    {
        std::lock_guard<std::mutex> guard(g_factoryLock);
        factory = g_factory;
    }
    if (factory)
        return factory(host, std::move(events));
    return CreateQtEngine(host, std::move(events));
}

void SetEngineFactory(EngineFactory factory) {
    std::lock_guard<std::mutex> guard(g_factoryLock);
    g_factory = std::move(factory);
}

std::unique_ptr<Engine> CreateQtEngine(HWND host, EngineEvents events) {
    (void)g_prepared;
    if (g_ended || !platform::EnsureGuiApplication())
        return nullptr;
    const EngineLibrary* library = Library();
    return library != nullptr ? library->create(host, std::move(events)) : nullptr;
}

bool SaveEnginePicture(Engine& engine, const char* path) {
    const EngineLibrary* library = LoadedLibrary();
    return library != nullptr && library->savePicture(engine, path);
}

int PrintEnginePagesToPdf(Engine& engine, const std::vector<std::u16string>& pages, const char* path) {
    const EngineLibrary* library = LoadedLibrary();
    return library != nullptr ? library->printPagesToPdf(engine, pages, path) : -1;
}

bool ClickEngineElement(Engine& engine, const char* elementId) {
    const EngineLibrary* library = LoadedLibrary();
    return library != nullptr && library->clickElement(engine, elementId);
}

bool SendEngineKey(Engine& engine, int vk, bool ctrl) {
    const EngineLibrary* library = LoadedLibrary();
    return library != nullptr && library->sendKey(engine, vk, ctrl);
}

bool MoveEnginePointer(Engine& engine, POINT client) {
    const EngineLibrary* library = LoadedLibrary();
    return library != nullptr && library->movePointer(engine, client);
}

bool IsEngineShown(Engine& engine, int* pVisiblePixels) {
    const EngineLibrary* library = LoadedLibrary();
    return library != nullptr && library->isShown(engine, pVisiblePixels);
}

int CountEnginePixels(Engine& engine, COLORREF color) {
    const EngineLibrary* library = LoadedLibrary();
    return library != nullptr ? library->countPixels(engine, color) : -1;
}

} // namespace platform::web
