#pragma once
// Application queries: a verb, a colon and arguments ("opendoc:CErrorConsole") that any part of the
// system hands to the application, to run at once or from idle processing. CxAppQuery is the mix-in
// of every object that answers queries: it registers with the application for one verb under a rank
// for its lifetime. Arguments are escaped one at a time ("#" "#0", ":" "#1", "," "#2").

#include "pelmarlib/core/CxString.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CxAppQuery {
public:
    enum AQR {
        aqrNotHandled = 0,
        aqrHandled = 1, // the remaining processors are still asked
        aqrStop = 2,    // handled, no further processor is asked
    };
    // Extra data a sender may pass along; the application only carries it.
    struct AQED {
        virtual ~AQED() = default;
    };
    // The extra data of a query that wants a text back (the tooltip's "~" tools): the handling
    // processor fills the answer.
    struct AQEDAnswer : AQED {
        CString sAnswer;
    };

    // With a non-zero token the processor registers at once.
    explicit CxAppQuery(UINT nToken = 0, int nRank = 100);
    CxAppQuery(const CxAppQuery&) = delete;
    CxAppQuery& operator=(const CxAppQuery&) = delete;

    // Consumes arguments by moving pszArguments on.
    virtual AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED* pExtra) = 0;
    virtual ~CxAppQuery();

    // The text up to the first colon, unescaped, into sVerb; returns the text after the colon (the
    // end when there is none), still escaped. With pToken the verb's token, or (UINT)-1 for a verb
    // never registered.
    static LPCWSTR GetCommand(LPCWSTR pszQuery, CString& sVerb, UINT* pToken = nullptr);
    static CString SafeString(CxString sText);
    static CString UnsafeString(CxString sText);

    int IsAppQueryRegistered() const { return m_bRegistered; }
    UINT GetAppQueryHandle() const { return m_nHandle; }

protected:
    // Does nothing while registered or before the application exists.
    void RegisterAppQueryProcessor(UINT nToken, int nRank);
    void UnregisterAppQueryProcessor();

private:
    UINT m_nHandle = 0;
    int m_bRegistered = 0;
};

// Tokens of the application's own verbs, set when the application registers them.
extern UINT tokenOpendoc;
extern UINT tokenOpendocEx;
extern UINT tokenDirect; // a query handed directly to one processor; no verb has it
extern UINT tokenMessageBox;
extern UINT tokenAppSendMessage;
extern UINT tokenHTTP;
extern UINT tokenReqAnswer;
extern UINT tokenGetTip;
extern UINT tokenInfoMessage;
extern UINT tokenOpenFile;
extern UINT tokenSQLNotify;
extern UINT tokenAnyEvent; // (UINT)-1: processors that want every query
