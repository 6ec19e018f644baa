// The notification bus: processors ask for a pair of names, senders deliver by the same pair. The
// sets are never changed in their structure while a send runs (withdrawals are marks), so a
// processor may request, withdraw, send or be destroyed from inside OnForNotify.

#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/app/CxNotifyProcessor.h"

#include <mutex>

namespace {

CString NotifyKey(LPCWSTR pszFirst, LPCWSTR pszSecond) {
    CString key(pszFirst ? pszFirst : u"");
    if (pszSecond != nullptr) {
        key += u"::";
        key += pszSecond;
    }
    key.MakeUpper();
    return key;
}

} // namespace

void CPelmarApp::RequestForNotify(CxNotifyProcessor* pProcessor, LPCWSTR pszFirst, LPCWSTR pszSecond) {
    if (pProcessor == nullptr)
        return;
    // A second name is always part of a request's key, even an empty one.
    m_notifyMap[NotifyKey(pszFirst, pszSecond ? pszSecond : u"")][pProcessor] = FALSE;
}

void CPelmarApp::UnrequestForNotify(CxNotifyProcessor* pProcessor, LPCWSTR pszFirst, LPCWSTR pszSecond) {
    std::lock_guard<std::recursive_mutex> guard(m_notifyLock);
    const auto set = m_notifyMap.find(NotifyKey(pszFirst, pszSecond));
    if (set == m_notifyMap.end())
        return;
    if (m_nNotifyDepth > 0) {
        const auto entry = set->second.find(pProcessor);
        if (entry != set->second.end()) {
            entry->second = TRUE;
            m_bNotifyRemovalPending = TRUE;
        }
        return;
    }
    set->second.erase(pProcessor);
    if (set->second.empty())
        m_notifyMap.erase(set);
}

void CPelmarApp::SendForNotify(LPCWSTR pszFirst, LPCWSTR pszSecond) {
    std::lock_guard<std::recursive_mutex> guard(m_notifyLock);
    ++m_nNotifyDepth;
    const auto set = m_notifyMap.find(NotifyKey(pszFirst, pszSecond));
    if (set != m_notifyMap.end()) {
        // Entries are only added (never erased) while the depth is above 0, so the iterator stays
        // valid whatever the processors do.
        for (auto entry = set->second.begin(); entry != set->second.end(); ++entry) {
            if (!entry->second)
                entry->first->OnForNotify(pszFirst, pszSecond);
        }
    }
    if (--m_nNotifyDepth == 0 && m_bNotifyRemovalPending) {
        for (auto key = m_notifyMap.begin(); key != m_notifyMap.end();) {
            for (auto entry = key->second.begin(); entry != key->second.end();)
                entry = entry->second ? key->second.erase(entry) : std::next(entry);
            key = key->second.empty() ? m_notifyMap.erase(key) : std::next(key);
        }
        m_bNotifyRemovalPending = FALSE;
    }
}
