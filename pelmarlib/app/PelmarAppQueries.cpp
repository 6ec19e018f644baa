// Application queries: the token table, the processor registry, running and queueing.
#include "pelmarlib/app/CxAppQuery_WinApp.h"
#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/controls/CSplashScreen.h"
#include "pelmarlib/forms/CxDocument.h"
#include "pelmarlib/core/Escaping.h"
#include "platform/afx/AfxMessageBox.h"
#include "platform/base/crt/WideNumber.h"

#include <algorithm>

// Turns query text into calls on registered processors. A verb has a numeric token, and processors
// are registered under a token and a priority. OnAppQuery splits off the verb, then asks the
// processors of its token and after them those of tokenAnyEvent, until one answers aqrStop.
// AddAppQuery either runs a query at once or queues it for RunQueuedAppQueries, which counts it
// down pass by pass. CxAppQuery_WinApp is itself such a processor and carries out the built-in
// verbs. The processor registry and the queue share m_queryLock.
UINT CPelmarApp::RegisterToken(LPCWSTR pszVerb) {
    const CString sVerb(pszVerb);
    auto it = m_tokens.find(sVerb);
    if (it != m_tokens.end())
        return it->second;
    // Tokens count up from 1: the first verb gets 1, the eleventh 11. Size plus one stays unique
    // only as long as no entry is taken out of m_tokens.
    const UINT nToken = static_cast<UINT>(m_tokens.size()) + 1;
    m_tokens.emplace(sVerb, nToken);
    return nToken;
}

UINT CPelmarApp::GetToken(LPCWSTR pszVerb) {
    auto it = m_tokens.find(CString(pszVerb));
    // The answer for an unknown verb is the same value that the CxAppQuery_WinApp constructor
    // gives tokenAnyEvent, so it must not be taken for a token of the verb's own.
    return it == m_tokens.end() ? static_cast<UINT>(-1) : it->second;
}

UINT CPelmarApp::RegisterAppQueryProcessor(CxAppQuery* pProcessor, UINT nToken, int nPriority) {
    CCriticalSectionXLock lock(m_queryLock);
    // The number is also an address: HandOn finds a processor by it. Registering the same
    // processor again under the same token and priority keeps its place in the order but replaces
    // its number, so the earlier number no longer finds it.
    const UINT nNumber = ++m_nLastQueryNumber;
    std::vector<QueryProcessor>& set = m_queryProcessors[nToken][nPriority];
    auto it = std::find_if(set.begin(), set.end(),
                           [pProcessor](const QueryProcessor& q) { return q.pProcessor == pProcessor; });
    if (it != set.end())
        it->nNumber = nNumber;
    else
        set.push_back(QueryProcessor{pProcessor, nNumber});
    return nNumber;
}

void CPelmarApp::UnregisterAppQueryProcessor(CxAppQuery* pProcessor, UINT nHandle) {
    (void)nHandle;
    CCriticalSectionXLock lock(m_queryLock);
    // The handle plays no part. Removal goes by pointer through every token and priority, so one
    // call undoes all registrations of the processor, including those made under other numbers.
    // Lists left empty are erased with their keys.
    for (auto tokenIt = m_queryProcessors.begin(); tokenIt != m_queryProcessors.end();) {
        auto& priorities = tokenIt->second;
        for (auto prioIt = priorities.begin(); prioIt != priorities.end();) {
            auto& set = prioIt->second;
            std::erase_if(set, [pProcessor](const QueryProcessor& q) { return q.pProcessor == pProcessor; });
            prioIt = set.empty() ? priorities.erase(prioIt) : std::next(prioIt);
        }
        tokenIt = priorities.empty() ? m_queryProcessors.erase(tokenIt) : std::next(tokenIt);
    }
}

// Takes no lock itself; OnAppQuery calls it with m_queryLock held. It compares addresses without
// touching the processor, so it can be asked about one that was unregistered and destroyed
// meanwhile.
bool CPelmarApp::IsQueryProcessorOf(UINT nToken, CxAppQuery* pProcessor) {
    auto tokenIt = m_queryProcessors.find(nToken);
    if (tokenIt == m_queryProcessors.end())
        return false;
    for (const auto& [nPriority, set] : tokenIt->second)
        for (const QueryProcessor& q : set)
            if (q.pProcessor == pProcessor)
                return true;
    return false;
}

CxAppQuery* CPelmarApp::FindQueryProcessor(UINT nToken, UINT nNumber) {
    auto tokenIt = m_queryProcessors.find(nToken);
    if (tokenIt == m_queryProcessors.end())
        return nullptr;
    // m_pAppQuery is passed over whatever its number is, so HandOn cannot hand a query to it.
    for (const auto& [nPriority, set] : tokenIt->second)
        for (const QueryProcessor& q : set)
            if (q.nNumber == nNumber && q.pProcessor != m_pAppQuery.get())
                return q.pProcessor;
    return nullptr;
}

int CPelmarApp::AddAppQuery(LPCWSTR pszQuery, int nCountdown, CxAppQuery::AQED* pExtra) {
    // Only a countdown of 0 runs the query now and returns its real result. A queued query returns
    // 0, and pExtra is not kept for it: it later runs with a null one.
    if (nCountdown == 0)
        return OnAppQuery(pszQuery, pExtra);
    CCriticalSectionXLock lock(m_queryLock);
    m_queryQueue.push_back(QueuedQuery{CString(pszQuery), nCountdown});
    return 0;
}

int CPelmarApp::OnAppQuery(LPCWSTR pszQuery, CxAppQuery::AQED* pExtra) {
    CString sVerb;
    UINT nToken = 0;
    LPCWSTR pszArguments = CxAppQuery::GetCommand(pszQuery, sVerb, &nToken);

    // Held while the processors run, so registration and queueing from other threads wait for the
    // end of the query. Processors may do both from inside, as the appsendmessage branch does
    // through AddAppQuery, so the lock must allow the same thread to enter again.
    CCriticalSectionXLock lock(m_queryLock);
    // A snapshot, so processors may register and unregister while the query runs; one taken off
    // meanwhile is not asked any more.
    std::vector<std::pair<UINT, CxAppQuery*>> asked;
    auto collect = [&](UINT nListToken) {
        auto tokenIt = m_queryProcessors.find(nListToken);
        if (tokenIt == m_queryProcessors.end())
            return;
        for (const auto& [nPriority, set] : tokenIt->second)
            for (const QueryProcessor& q : set)
                asked.emplace_back(nListToken, q.pProcessor);
    };
    collect(nToken);
    // Without this test a query whose token is already the any-event value would collect the same
    // list twice.
    if (nToken != tokenAnyEvent)
        collect(tokenAnyEvent);

    int nResult = 0;
    for (const auto& [nListToken, pProcessor] : asked) {
        // The check is made against the list the processor was collected from. One that is
        // registered for the verb and for any event stands in the snapshot twice and is asked
        // twice, unless it stops the query or leaves that list.
        if (!IsQueryProcessorOf(nListToken, pProcessor))
            continue;
        // pszArguments goes by reference: a processor that moves it forward without stopping the
        // query leaves only the rest to those asked after it.
        const CxAppQuery::AQR r =
            pProcessor->ProcessAppQuery(nToken, sVerb.GetString(), pszArguments, pExtra);
        if (r == CxAppQuery::aqrStop)
            return 1;
        // aqrHandled is remembered but does not end the round, so a later aqrNotHandled cannot
        // turn the result back to 0.
        if (r == CxAppQuery::aqrHandled)
            nResult = 1;
    }
    return nResult;
}

void CPelmarApp::RunQueuedAppQueries() {
    m_queryLock.Lock();
    for (size_t i = 0; i < m_queryQueue.size();) {
        // A countdown of 3 drops to 2 and 1 on the first two passes and the query runs on the
        // third; a countdown of 1 runs on the first pass that meets it.
        if (--m_queryQueue[i].nCountdown > 0) {
            ++i;
            continue;
        }
        // The text is copied and the entry erased before the run, because the query may add to the
        // queue itself. The index stays where it is, as the next entry has moved into this place.
        const CString sQuery = m_queryQueue[i].sQuery;
        m_queryQueue.erase(m_queryQueue.begin() + static_cast<std::ptrdiff_t>(i));
        m_queryLock.Unlock();
        OnAppQuery(sQuery.GetString(), nullptr);
        m_queryLock.Lock();
    }
    m_queryLock.Unlock();
}

// ---- the application's own processor

CPelmarApp::CxAppQuery_WinApp::CxAppQuery_WinApp() {
    // g_pThisAPP must be set before this object is constructed; it is used here without a test.
    // Registering a verb that already has a token just returns that token.
    CPelmarApp* pApp = g_pThisAPP;
    tokenOpendoc = pApp->RegisterToken(u"opendoc");
    tokenOpendocEx = pApp->RegisterToken(u"opendocex");
    tokenHTTP = pApp->RegisterToken(u"http");
    tokenAppSendMessage = pApp->RegisterToken(u"appsendmessage");
    tokenMessageBox = pApp->RegisterToken(u"messagebox");
    tokenReqAnswer = pApp->RegisterToken(u"reqAnswer");
    tokenInfoMessage = pApp->RegisterToken(u"infomessage");
    tokenGetTip = pApp->RegisterToken(u"gettip");
    tokenSQLNotify = pApp->RegisterToken(u"sqlnotify");
    tokenOpenFile = pApp->RegisterToken(u"openfile");
    tokenAnyEvent = static_cast<UINT>(-1);
    // Registered for any event and not for the single verbs, so processors registered for a verb
    // itself are asked first and can keep the query from the application with aqrStop.
    RegisterAppQueryProcessor(tokenAnyEvent, 1);
}

CxAppQuery::AQR CPelmarApp::CxAppQuery_WinApp::HandOn(UINT nToken, UINT nDirectToken, bool bAlsoAnyVerb,
                                                      LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED* pExtra) {
    CString sNumber;
    // The first argument is the number RegisterAppQueryProcessor returned to the addressee. With 7
    // in front, the processor numbered 7 is looked up and receives only the arguments after the 7.
    pszArguments = GetCommand(pszArguments, sNumber, nullptr);
    const UINT nNumber = static_cast<UINT>(_wtol(sNumber.GetString()));
    CPelmarApp* pApp = g_pThisAPP;
    CxAppQuery* pTarget = pApp->FindQueryProcessor(nToken, nNumber);
    if (pTarget == nullptr && bAlsoAnyVerb)
        pTarget = pApp->FindQueryProcessor(tokenAnyEvent, nNumber);
    if (pTarget == nullptr)
        return aqrNotHandled;
    return pTarget->ProcessAppQuery(nDirectToken, pszVerb, pszArguments, pExtra);
}

CxAppQuery::AQR CPelmarApp::CxAppQuery_WinApp::ProcessAppQuery(UINT nToken, LPCWSTR pszVerb,
                                                               LPCWSTR& pszArguments, AQED* pExtra) {
    CPelmarApp* pApp = g_pThisAPP;
    // The addressee sees tokenDirect in place of the query's own token, though the verb text is
    // unchanged. It is found even if it is registered only for any event, which gettip below does
    // not allow.
    if (nToken == tokenReqAnswer)
        return HandOn(tokenReqAnswer, tokenDirect, true, pszVerb, pszArguments, pExtra);
    if (nToken == tokenGetTip)
        return HandOn(tokenGetTip, tokenGetTip, false, pszVerb, pszArguments, pExtra);
    if (nToken == tokenInfoMessage) {
        // The text goes onto the splash window while it exists; without one the query is accepted.
        CString sText;
        pszArguments = GetCommand(pszArguments, sText, nullptr);
        CSplashScreen* pSplash = pApp->GetSplashScreen();
        if (pSplash == nullptr)
            return aqrHandled;
        pSplash->SetText(sText.GetString());
        return aqrStop;
    }
    if (nToken == tokenOpenFile) {
        CString sFile;
        CString sParameters;
        pszArguments = GetCommand(pszArguments, sFile, nullptr);
        pszArguments = GetCommand(pszArguments, sParameters, nullptr);
        if (sFile.IsEmpty())
            pApp->AddErrorMessage(pApp->TranslateString(u"Обработка очереди задач: пропущено имя файла",
                                                        u"CPelmarApp::CxAppQuery_WinApp::ProcessAppQuery",
                                                        TRUE));
        else
            pApp->RunFile(sFile.GetString(), sParameters.GetString(), u"open");
        // The query ends here in both cases: a missing file name has been reported, and the
        // outcome of RunFile is not looked at.
        return aqrStop;
    }
    if (nToken == tokenOpendoc || nToken == tokenOpendocEx)
        return OpenDocumentQuery(nToken == tokenOpendocEx, pszArguments);
    if (nToken == tokenHTTP) {
        // The scheme was split off as the verb, so it is put back before the rest. The copy has to
        // be made before the pointer moves to the end of the text.
        const CString sLink = u"http:" + CString(pszArguments);
        pszArguments += std::char_traits<char16_t>::length(pszArguments);
        return pApp->ProcessHttpLink(sLink) ? aqrStop : aqrNotHandled;
    }
    if (nToken == tokenAppSendMessage) {
        CString sMessage;
        CString sWParam;
        CString sLParam;
        pszArguments = GetCommand(pszArguments, sMessage, nullptr);
        pszArguments = GetCommand(pszArguments, sWParam, nullptr);
        pszArguments = GetCommand(pszArguments, sLParam, nullptr);
        // A negative wParam is cut to 32 bits and widened without sign, while lParam keeps its
        // sign: with 64-bit parameters, -1 arrives as 4294967295 in wParam and as -1 in lParam.
        CWnd* pMain = pApp->m_pMainWnd;
        if (pMain != nullptr && pMain->m_hWnd != nullptr)
            pMain->SendMessage(static_cast<UINT>(_wtol(sMessage.GetString())),
                               static_cast<WPARAM>(static_cast<UINT>(_wtol(sWParam.GetString()))),
                               static_cast<LPARAM>(_wtol(sLParam.GetString())));
        // What follows the three numbers is a query of its own, run from the next idle pass.
        if (pszArguments != nullptr && *pszArguments != 0) {
            pApp->AddAppQuery(pszArguments, 1);
            pszArguments += std::char_traits<char16_t>::length(pszArguments);
        }
        return aqrStop;
    }
    if (nToken == tokenMessageBox) {
        CString sType;
        CString sText;
        pszArguments = GetCommand(pszArguments, sType, nullptr);
        pszArguments = GetCommand(pszArguments, sText, nullptr);
        // The type comes before the text in the query. A type that is not a number reads as 0,
        // which is a plain box with an OK button.
        AfxMessageBox(sText.GetString(), static_cast<UINT>(_wtol(sType.GetString())));
        return aqrStop;
    }
    // sqlnotify and every other verb are not the application's.
    return aqrNotHandled;
}

CxAppQuery::AQR CPelmarApp::CxAppQuery_WinApp::OpenDocumentQuery(bool bWithKey, LPCWSTR& pszArguments) {
    CPelmarApp* pApp = g_pThisAPP;
    LPCWSTR pszKey = u"CPelmarApp::CxAppQuery_WinApp::ProcessAppQuery";
    CString sClass;
    pszArguments = GetCommand(pszArguments, sClass, nullptr);
    CString sDocString = sClass;
    if (bWithKey) {
        CString sObjectKey;
        pszArguments = GetCommand(pszArguments, sObjectKey, nullptr);
        // For opendocex the document string is class and key joined by a dollar sign: CFoo and 12
        // give CFoo$12. For opendoc it is the class name alone.
        sDocString += u'$';
        sDocString += sObjectKey;
    }
    CRuntimeClass* pClass = CRuntimeClass::FromName(sClass.GetString());
    if (pClass == nullptr) {
        CxString sMessage = pApp->TranslateStringEx(u"Класс {classname} не найден", pszKey);
        // The class name comes from the query text, so it is escaped before it goes into the
        // message.
        sMessage.Replace(u"{classname}", SafeHTML(sClass, SAFEHTML_KEEPSPACE));
        pApp->AddErrorMessage((u"17859," + sMessage).GetString());
        return aqrNotHandled;
    }
    // The rest of the arguments is the document's direct query; its view runs it when it is used.
    OpenDocumentData_ request;
    CDocument* pDoc = pApp->PreOpenDocument(sDocString.GetString(), pClass, request);
    // The direct query is set between PreOpenDocument and OpenDocument, so the document already
    // has it when it is opened. The class test guards the cast; a document of another kind is
    // still opened, but its remaining arguments stay unread.
    if (pDoc != nullptr && pDoc->IsKindOf(RUNTIME_CLASS(CxDocument))) {
        static_cast<CxDocument*>(pDoc)->SetAppQuery(tokenDirect, u"direct", pszArguments);
        while (*pszArguments != 0)
            ++pszArguments;
    }
    if (pDoc != nullptr)
        pDoc = pApp->OpenDocument(request);
    // Reached with null from either step, PreOpenDocument or OpenDocument. The error is reported,
    // yet aqrNotHandled lets the remaining processors be asked.
    if (pDoc == nullptr) {
        CString sMessage(pApp->TranslateString(u"Ошибка открытия документа, класс {classname}", pszKey));
        sMessage.Replace(u"{classname}", SafeHTML(sClass, SAFEHTML_KEEPSPACE));
        pApp->AddErrorMessage(sMessage.GetString());
        return aqrNotHandled;
    }
    return aqrStop;
}
