/*
 * Records an engine's calls for tests instead of rendering. Written pieces gather in a stream that
 * becomes the page at Close, and documents complete or links are clicked only when the test says
 * so, through the stored events. The installed factory hands ownership to its caller and keeps
 * plain pointers in a shared list, from which each fake removes itself on destruction.
 */
#include "platform/web/FakeEngine.h"

#include <algorithm>

namespace platform::web {

namespace {
std::vector<FakeEngine*> g_fakes;
}

FakeEngine::~FakeEngine() {
    std::erase(g_fakes, this);
}

void FakeEngine::LoadStartPage(std::u16string_view html) {
    startPage = html;
}

void FakeEngine::Write(std::u16string_view piece) {
    // The first piece after a Close starts a new document, while writes keeps the pieces of all
    // documents.
    if (!m_bOpen) {
        m_stream.clear();
        m_bOpen = true;
    }
    writes.emplace_back(piece);
    m_stream += piece;
}

void FakeEngine::Close() {
    ++closes;
    m_bOpen = false;
    page = m_stream;
}

std::u16string FakeEngine::BodyHTML() {
    // Enough of a parser for tests: what stands between <body ...> and </body>, or the whole page.
    const size_t open = page.find(u"<body");
    if (open == std::u16string::npos)
        return page;
    const size_t start = page.find(u'>', open);
    const size_t end = page.find(u"</body>", start);
    // For "<body a>hi</body>" start is 7 and end is 10, so 2 characters from index 8 give "hi".
    return page.substr(start + 1, end == std::u16string::npos ? std::u16string::npos : end - start - 1);
}

void FakeEngine::CompleteDocument() {
    m_bHasDocument = true;
    if (m_events.documentComplete)
        m_events.documentComplete();
}

bool FakeEngine::Click(const std::u16string& href) {
    const bool bCancel = m_events.beforeNavigate ? m_events.beforeNavigate(href) : false;
    if (!bCancel)
        Navigate(href);
    return !bCancel;
}

void UseFakeEngines() {
    g_fakes.clear();
    SetEngineFactory([](HWND, EngineEvents events) -> std::unique_ptr<Engine> {
        auto engine = std::make_unique<FakeEngine>(std::move(events));
        g_fakes.push_back(engine.get());
        return engine;
    });
}

void StopFakeEngines() {
    SetEngineFactory(nullptr);
    // Fakes still alive may be destroyed later; erasing themselves from the emptied list then does
    // nothing.
    g_fakes.clear();
}

FakeEngine* LastFakeEngine() {
    return g_fakes.empty() ? nullptr : g_fakes.back();
}

const std::vector<FakeEngine*>& FakeEngines() {
    return g_fakes;
}

} // namespace platform::web
