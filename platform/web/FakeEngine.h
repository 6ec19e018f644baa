#pragma once
// An engine for tests: records what a view writes and lets the test complete documents and click
// links. Install it with UseFakeEngines; each new view gets a fresh fake, the newest in Last().

#include "platform/web/WebEngine.h"

#include <vector>

namespace platform::web {

class FakeEngine : public Engine {
public:
    explicit FakeEngine(EngineEvents events) : m_events(std::move(events)) {}
    ~FakeEngine() override;

    void LoadStartPage(std::u16string_view html) override;
    bool HasDocument() const override { return m_bHasDocument; }
    void Write(std::u16string_view piece) override;
    void Close() override;
    void Navigate(const std::u16string& url) override { navigations.push_back(url); }
    std::u16string BodyHTML() override;
    bool Exec(Command command) override {
        commands.push_back(command);
        return true;
    }
    bool ExecPages(Command command, const std::vector<std::u16string>& pages) override {
        commands.push_back(command);
        printed = pages;
        return true;
    }
    void FollowHost() override { ++follows; }

    // The start page (or the last navigation) has loaded.
    void CompleteDocument();
    // A click on a link: true when the view let the engine follow it.
    bool Click(const std::u16string& href);

    std::u16string startPage;
    std::vector<std::u16string> writes; // every piece, in order
    std::u16string page;                // the page as shown after the last Close
    int closes = 0;
    int follows = 0;
    std::vector<std::u16string> navigations;
    std::vector<Command> commands;
    std::vector<std::u16string> printed; // the pages of the last ExecPages

private:
    EngineEvents m_events;
    bool m_bHasDocument = false;
    bool m_bOpen = false;
    std::u16string m_stream;
};

// From now on CreateEngine makes fakes (until StopFakeEngines); every one made is kept in order.
void UseFakeEngines();
void StopFakeEngines();
FakeEngine* LastFakeEngine();
const std::vector<FakeEngine*>& FakeEngines();

} // namespace platform::web
