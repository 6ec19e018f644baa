#pragma once
// The HTML engine behind the HTML views, without Qt types. A view writes a page as a document
// stream (Write in pieces, then Close); the engine shows it as a page served under the "res"
// scheme with an explicit UTF-8 charset. Link clicks arrive through beforeNavigate with the raw
// href as the page wrote it; the answer true cancels the navigation. Pages run without scripts of
// their own; only the host's click capture runs in them.

#include "platform/base/Types.h"
#include "platform/win/Handles.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::web {

enum class Command { Print, PrintPreview, PageSetup };

struct EngineEvents {
    // The URL as the page wrote it; true cancels.
    std::function<bool(const std::u16string& url)> beforeNavigate;
    std::function<void()> documentComplete;
};

class Engine {
public:
    virtual ~Engine() = default;
    // The first page; documentComplete follows once it is shown.
    virtual void LoadStartPage(std::u16string_view html) = 0;
    virtual bool HasDocument() const = 0;
    // A Write after Close starts a new document; Close makes the written text the page.
    virtual void Write(std::u16string_view piece) = 0;
    virtual void Close() = 0;
    // Follows a URL that the view let through (its own "res:" pages or, when allowed, the web).
    virtual void Navigate(const std::u16string& url) = 0;
    // The inner HTML of the body of the shown page (after pending writes have been shown).
    virtual std::u16string BodyHTML() = 0;
    virtual bool Exec(Command command) = 0;
    // Prints (Print) or previews (PrintPreview) the pages one after another as one document, as
    // Exec does the shown page; the shown page stays.
    virtual bool ExecPages(Command command, const std::vector<std::u16string>& pages) = 0;
    // Keeps the engine over the host window's client area (shown while the window is visible).
    virtual void FollowHost() = 0;
};

using EngineFactory = std::function<std::unique_ptr<Engine>(HWND host, EngineEvents events)>;

// The installed factory's engine, else the Qt WebEngine one.
std::unique_ptr<Engine> CreateEngine(HWND host, EngineEvents events);
// Tests install a fake; an empty factory restores the real engine.
void SetEngineFactory(EngineFactory factory);
// The Qt WebEngine host, whatever factory is installed; its library is loaded on the first call.
std::unique_ptr<Engine> CreateQtEngine(HWND host, EngineEvents events);
// Ends Qt WebEngine in order, once, if it was loaded: every view that still lives, then their
// profile, while Qt and the engine's threads still run. A main calls it before it returns (at exit
// the static objects of Qt Quick may be gone already); afterwards no real engine is made, and the
// ones left show nothing.
void EndEngines();

// For tests of the real engine: the page's picture as a PNG (false when there is none), and a click
// on the element with that id through the page's own click event, as a person's click arrives.
bool SaveEnginePicture(Engine& engine, const char* path);
// The pages printed one after another into a PDF file, as ExecPages prints them; its page count, or
// -1 when it could not be printed.
int PrintEnginePagesToPdf(Engine& engine, const std::vector<std::u16string>& pages, const char* path);
bool ClickEngineElement(Engine& engine, const char* elementId);
// A key pressed and released inside the page (F4, F5, Tab or a letter), with Ctrl held or not.
bool SendEngineKey(Engine& engine, int vk, bool ctrl);
// The pointer moved inside the page to a point of the host's client area.
bool MoveEnginePointer(Engine& engine, POINT client);
// Whether the engine's view is on the screen, and how much of the host it shows (pixels).
bool IsEngineShown(Engine& engine, int* pVisiblePixels = nullptr);

} // namespace platform::web
