#pragma once
// An HTML view that counts the documents the engine completes, so that a benchmark can wait for the
// next one.

#include "pelmarlib/html/CHTMLCtrl.h"

namespace bench {

class CountingView : public CHTMLCtrl {
public:
    void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override {
        CHTMLCtrl::OnDocumentComplete(pDisp, szUrl);
        ++completed;
    }
    int completed = 0;
};

} // namespace bench
