#pragma once
// The order of an HTML engine's loads, so that the page asked for last is the page shown. The engine
// loads one page at a time; it may drop a load asked for while it still finishes the one before,
// and it reports the ends of loads that are not the one asked for (its own first empty document, a
// page it was still finishing). So a load counts as done only when the engine reports the end of
// that very page; the end of another page before ours has begun means ours was dropped, and it is
// asked for again. Without Qt types: the engine host feeds it the engine's reports.

#include <string>

namespace platform::web {

class PageLoads {
public:
    using Url = std::u16string;
    // Times a page is asked for again before the engine's word is taken for it.
    static constexpr int kMaxRetries = 5;

    // A page to show; the last one asked for wins. An exact page counts as shown only when the
    // engine ends that very URL; another one (a navigation, which may be redirected) when the
    // engine ends whatever it began for it. Answers the page to load now, empty while a load runs
    // (the page waits its turn).
    Url Ask(const Url& url, bool bExact = true);
    // The engine began loading a page.
    void Started(const Url& url);
    // The engine ended loading a page, shown or not. Answers the page to load now, empty for none.
    Url Ended(const Url& url, bool bShown);

    bool Loading() const { return !m_loading.empty(); }
    // The page asked for last has been shown and nothing is loading.
    bool Shown() const { return m_loading.empty() && !m_wanted.empty() && m_shown == m_wanted; }
    // A page of ours to let the engine go to: the one asked for or the one loading.
    bool IsOwn(const Url& url) const { return !url.empty() && (url == m_wanted || url == m_loading); }

private:
    Url Begin(const Url& url);
    Url Retry();

    Url m_wanted;
    Url m_loading;
    Url m_shown;
    bool m_bExact = true;
    bool m_bStarted = false;
    int m_nRetries = 0;
};

} // namespace platform::web
