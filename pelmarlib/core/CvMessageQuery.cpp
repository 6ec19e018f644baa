/*
 * Delivers numbered messages to registered processors in ascending rank until one handles or stops
 * them. Each message has its own sorted list, and the lock is held for the whole send, including
 * the calls into processors. The registered flag in each processor tells its destructor whether it
 * must still leave the queue.
 */
#include "pelmarlib/core/CvMessageQuery.h"

#include <algorithm>

CvMessageQuery g_MQ;

CvMessageQueryProcessor::~CvMessageQueryProcessor() {
    if (m_bRegistered)
        g_MQ.UnregisterQueryProcessor(this, static_cast<UINT>(-1));
}

CvMessageQuery::~CvMessageQuery() {
    CCriticalSectionXLock lock(m_lock);
    // Resets the flags so that processors outliving the queue do not call into it from their
    // destructors.
    for (auto& [nMessage, entries] : m_messages)
        for (const Entry& e : entries)
            e.pProcessor->m_bRegistered = 0;
    m_messages.clear();
}

BOOL CvMessageQuery::RegisterQueryProcessor(CvMessageQueryProcessor* pProcessor, UINT nMessage, int nRank) {
    CCriticalSectionXLock lock(m_lock);
    pProcessor->m_bRegistered = 1;
    std::vector<Entry>& entries = m_messages[nMessage];
    // Inserts before the first higher rank, so equal ranks keep registration order: adding rank 10
    // to 10, 20 gives 10, 10, 20.
    auto it =
        std::find_if(entries.begin(), entries.end(), [nRank](const Entry& e) { return e.nRank > nRank; });
    entries.insert(it, Entry{pProcessor, nRank});
    return TRUE;
}

// With -1 the processor leaves every message. FALSE means it is still registered for another
// message, in which case its flag stays set.
BOOL CvMessageQuery::UnregisterQueryProcessor(CvMessageQueryProcessor* pProcessor, UINT nMessage) {
    CCriticalSectionXLock lock(m_lock);
    BOOL bResult = TRUE;
    for (auto it = m_messages.begin(); it != m_messages.end();) {
        std::vector<Entry>& entries = it->second;
        const bool bThis = nMessage == static_cast<UINT>(-1) || nMessage == it->first;
        auto first = std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) {
            if (e.pProcessor != pProcessor)
                return false;
            if (!bThis)
                bResult = FALSE;
            return bThis;
        });
        // Lets a running send notice that its snapshot may name processors that are gone.
        if (first != entries.end())
            ++m_nRemovals;
        entries.erase(first, entries.end());
        it = entries.empty() ? m_messages.erase(it) : std::next(it);
    }
    if (bResult)
        pProcessor->m_bRegistered = 0;
    return bResult;
}

bool CvMessageQuery::IsRegisteredFor(CvMessageQueryProcessor* pProcessor, UINT nMessage) const {
    auto it = m_messages.find(nMessage);
    if (it == m_messages.end())
        return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [pProcessor](const Entry& e) { return e.pProcessor == pProcessor; });
}

CvMessageQueryProcessor::RESULT CvMessageQuery::vSendMessage(UINT nMessage, CvBaseClass* pData) {
    CCriticalSectionXLock lock(m_lock);
    auto it = m_messages.find(nMessage);
    if (it == m_messages.end())
        return CvMessageQueryProcessor::rNotProcessed;
    // A copy, because a processor may change the list while it is called; one registered during
    // the send first hears the next message.
    const std::vector<Entry> snapshot = it->second;
    const unsigned nRemovals = m_nRemovals;
    CvMessageQueryProcessor::RESULT result = CvMessageQueryProcessor::rNotProcessed;
    for (const Entry& e : snapshot) {
        // A processor taken off (or destroyed) by an earlier one of this send is not called.
        if (m_nRemovals != nRemovals && !IsRegisteredFor(e.pProcessor, nMessage))
            continue;
        result = e.pProcessor->vProcessMessage(nMessage, pData);
        // Any other result passes the message on, so the value returned is that of the last
        // processor called.
        if (result == CvMessageQueryProcessor::rHandled || result == CvMessageQueryProcessor::rStop)
            break;
    }
    return result;
}
