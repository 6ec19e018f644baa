#pragma once
// The application's own query processor: registers the application's verbs (their tokens go into
// the exported token variables) and itself for every verb with priority 1.

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxAppQuery.h"

class CPelmarApp::CxAppQuery_WinApp : public CxAppQuery {
public:
    CxAppQuery_WinApp();
    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED* pExtra) override;

private:
    // reqAnswer and gettip: the query goes to the one processor with the registration number.
    AQR HandOn(UINT nToken, UINT nDirectToken, bool bAlsoAnyVerb, LPCWSTR pszVerb, LPCWSTR& pszArguments,
               AQED* pExtra);
    // opendoc and opendocex: the document string is the class name, with "$" and the object key.
    AQR OpenDocumentQuery(bool bWithKey, LPCWSTR& pszArguments);
};
