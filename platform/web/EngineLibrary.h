#pragma once
// The real HTML engine lives in a library of its own (libplatform_webengine.so, beside libplatform):
// Qt WebEngine costs every process that loads it tens of milliseconds, and most processes (test
// programs above all) never show an HTML view. libplatform loads it the first time a view asks for
// the real engine, and ends it in order when asked (EndEngines).

#include "platform/web/WebEngine.h"

namespace platform::web {

// What the library offers libplatform. Both are built together; the version guards against a
// library left from another build.
struct EngineLibrary {
    static constexpr int kVersion = 2;
    int version;
    std::unique_ptr<Engine> (*create)(HWND host, EngineEvents events);
    // Deletes every view and the profile; engines that live on show nothing and make no new loads.
    void (*end)();
    bool (*savePicture)(Engine& engine, const char* path);
    int (*printPagesToPdf)(Engine& engine, const std::vector<std::u16string>& pages, const char* path);
    bool (*clickElement)(Engine& engine, const char* elementId);
    bool (*sendKey)(Engine& engine, int vk, bool ctrl);
    bool (*movePointer)(Engine& engine, POINT client);
    bool (*isShown)(Engine& engine, int* pVisiblePixels);
    int (*countPixels)(Engine& engine, COLORREF color);
};

// The library's file name, and the name of its entry (extern "C", returning the table).
inline constexpr const char* kEngineLibraryFile = "libplatform_webengine.so";
inline constexpr const char* kEngineLibraryEntry = "PlatformWebEngineLibrary";

} // namespace platform::web
