#include "platform/web/PageLoads.h"

namespace platform::web {

PageLoads::Url PageLoads::Ask(const Url& url, bool bExact) {
    m_wanted = url;
    m_bExact = bExact;
    if (!m_loading.empty())
        return Url();
    m_nRetries = 0;
    return Begin(url);
}

void PageLoads::Started(const Url& url) {
    if (url == m_loading)
        m_bStarted = true;
}

PageLoads::Url PageLoads::Ended(const Url& url, bool bShown) {
    if (m_loading.empty())
        return Url(); // a late report of a page no longer asked for
    const bool bOurs = url == m_loading || (!m_bExact && m_bStarted);
    if (!bOurs) {
        // Ours never began: the engine dropped it while it finished this one.
        return m_bStarted ? Url() : Retry();
    }
    if (!bShown)
        return Retry();
    m_shown = m_loading;
    m_loading.clear();
    if (m_shown == m_wanted)
        return Url();
    m_nRetries = 0;
    return Begin(m_wanted);
}

PageLoads::Url PageLoads::Begin(const Url& url) {
    m_loading = url;
    m_bStarted = false;
    return url;
}

PageLoads::Url PageLoads::Retry() {
    if (++m_nRetries > kMaxRetries) {
        // The engine keeps refusing: take what it shows rather than ask for ever.
        m_shown = m_loading;
        m_loading.clear();
        return Url();
    }
    return Begin(m_wanted);
}

} // namespace platform::web
