/*
 * Finds the current language of the application's configuration anew on each call and hands out
 * its lists by reference, so that callers need no null check: without an application, a
 * configuration of the expected type or a language they get an empty list.
 */
#include "tandor2/reportengine/ReportConfig.h"

#include "pelmarlib/app/PelmarApp.h"

namespace reportconfig {

namespace {

xConfiguration* Config() {
    return g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
}

Language* Current() {
    xConfiguration* pConfig = Config();
    return pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
}

// The empty list is static, one for each list type, so the returned reference outlives the call.
// Any other result is a member of the language object and lives no longer than that.
template <class List> const List& Of(List Language::*member) {
    static const List empty;
    Language* pLanguage = Current();
    return pLanguage != nullptr ? pLanguage->*member : empty;
}

} // namespace

Language* CurrentLanguage() {
    return Current();
}

CString Translate(LPCTSTR pszText, LPCTSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey, TRUE))
                                 : CString(pszText);
}

const Language::xMatGroups& MatGroups() {
    return Of(&Language::m_MatGroups);
}

const Language::xServices& Services() {
    return Of(&Language::m_Services);
}

const Language::xAgeGroup& AgeGroups() {
    return Of(&Language::m_AgeGroup);
}

const Language::xReferralTypes& ReferralTypes() {
    return Of(&Language::m_ReferralTypes);
}

CString ProjectStartDate() {
    xConfiguration* pConfig = Config();
    return pConfig != nullptr ? pConfig->m_Periods.ProjectStartDate : CString();
}

} // namespace reportconfig
