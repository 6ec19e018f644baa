/*
 * Records each pair asked of the application under one key, so that the same names can be handed
 * back when the requests are withdrawn.
 */
#include "pelmarlib/app/CxNotifyProcessor.h"

#include "pelmarlib/app/PelmarApp.h"

CxNotifyProcessor::~CxNotifyProcessor() {
    ClearForNotifyList();
}

void CxNotifyProcessor::RequestForNotify(LPCTSTR pszFirst, LPCTSTR pszSecond) {
    const CString sFirst(pszFirst ? pszFirst : u"");
    const CString sSecond(pszSecond ? pszSecond : u"");
    CString key;
    // Upper-casing makes pairs match regardless of case: "Sql" with "orders" gives
    // "$SQL::$ORDERS", and the spelling of the first request is kept.
    key.Format(u"$%s::$%s", sFirst.GetString(), sSecond.GetString());
    key.MakeUpper();
    if (m_notifyFor.count(key) != 0)
        return;
    m_notifyFor.emplace(key, std::make_unique<DTNotifyFor>(DTNotifyFor{sFirst, sSecond}));
    if (CPelmarApp* pApp = g_pThisAPP)
        pApp->RequestForNotify(this, sFirst, sSecond);
}

void CxNotifyProcessor::ClearForNotifyList() {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return;
    for (const auto& entry : m_notifyFor)
        pApp->UnrequestForNotify(this, entry.second->sFirst, entry.second->sSecond);
    m_notifyFor.clear();
}
