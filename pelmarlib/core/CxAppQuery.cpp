/*
 * Ties a query processor's registration with the application object to its own lifetime, and takes
 * query texts apart. Registration stores a flag and a handle, and withdrawal passes that handle
 * back, so an object holds at most one registration at a time. The static helpers need no
 * registered object.
 */
#include "pelmarlib/core/CxAppQuery.h"

#include "pelmarlib/app/PelmarApp.h"

UINT tokenOpendoc = 0;
UINT tokenOpendocEx = 0;
UINT tokenDirect = 0;
UINT tokenMessageBox = 0;
UINT tokenAppSendMessage = 0;
UINT tokenHTTP = 0;
UINT tokenReqAnswer = 0;
UINT tokenGetTip = 0;
UINT tokenInfoMessage = 0;
UINT tokenOpenFile = 0;
UINT tokenSQLNotify = 0;
UINT tokenAnyEvent = static_cast<UINT>(-1);

CxAppQuery::CxAppQuery(UINT nToken, int nRank) {
    if (nToken != 0)
        RegisterAppQueryProcessor(nToken, nRank);
}

CxAppQuery::~CxAppQuery() {
    UnregisterAppQueryProcessor();
}

void CxAppQuery::RegisterAppQueryProcessor(UINT nToken, int nRank) {
    if (m_bRegistered || g_pThisAPP == nullptr)
        return;
    m_bRegistered = 1;
    m_nHandle = g_pThisAPP->RegisterAppQueryProcessor(this, nToken, nRank);
}

void CxAppQuery::UnregisterAppQueryProcessor() {
    if (!m_bRegistered)
        return;
    if (g_pThisAPP != nullptr)
        g_pThisAPP->UnregisterAppQueryProcessor(this, m_nHandle);
    m_bRegistered = 0;
}

// For "opendoc:a#1b" the verb is "opendoc" and the returned text is "a#1b". A null query counts as
// empty, so the result is never null.
LPCWSTR CxAppQuery::GetCommand(LPCWSTR pszQuery, CString& sVerb, UINT* pToken) {
    if (pszQuery == nullptr)
        pszQuery = u"";
    LPCWSTR p = pszQuery;
    while (*p != 0 && *p != u':')
        ++p;
    sVerb = UnsafeString(CxString(CString(pszQuery, static_cast<int>(p - pszQuery))));
    if (*p == u':')
        ++p;
    if (pToken != nullptr)
        *pToken = g_pThisAPP != nullptr ? g_pThisAPP->GetToken(sVerb) : tokenAnyEvent;
    return p;
}

CString CxAppQuery::SafeString(CxString sText) {
    // The escape sign is itself escaped, so a "#1" already in the text is not later taken for a
    // colon: "a:b#1" becomes "a#1b#01".
    sText.StrTr(u"#", u"#0", u":", u"#1", u",", u"#2");
    return sText;
}

CString CxAppQuery::UnsafeString(CxString sText) {
    sText.StrTr(u"#0", u"#", u"#1", u":", u"#2", u",");
    return sText;
}
