#pragma once
// The framework's HTML dialog: a dialog whose client area is an HTML engine. OnInitDialog starts the
// engine on the dialog's HTML resource (the start page); the engine's document events arrive as
// OnDocumentComplete and BeforeNavigate2. Pages are written as a document stream through
// GetEngine(); there is no COM document here, and LPDISPATCH stands for the engine's frame.

#include "platform/afx/CDialog.h"
#include "platform/web/WebEngine.h"

#include <memory>
#include <vector>

using LPDISPATCH = void*;

class CDHtmlDialog : public CDialog {
    DECLARE_DYNAMIC(CDHtmlDialog)
public:
    CDHtmlDialog(UINT nIDTemplate, UINT nHtmlResID, CWnd* pParentWnd = nullptr);
    ~CDHtmlDialog() override;

    BOOL OnInitDialog() override;

    // The engine's navigation event with what it carries; *pCancel TRUE stops the navigation.
    // The default lets it go on and calls OnBeforeNavigate.
    virtual void BeforeNavigate2(LPDISPATCH pDisp, LPCTSTR szUrl, DWORD dwFlags, LPCTSTR szTargetFrameName,
                                 const std::vector<BYTE>& postedData, LPCTSTR szHeaders, BOOL* pCancel);
    virtual void OnBeforeNavigate(LPDISPATCH pDisp, LPCTSTR szUrl);
    // A document has loaded; the default marks the dialog as holding one.
    virtual void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl);

    // Null before OnInitDialog and after the window is gone.
    platform::web::Engine* GetEngine() const { return m_pEngine.get(); }
    BOOL HasDocument() const { return m_pEngine != nullptr && m_pEngine->HasDocument(); }

    // The engine host's flags (kept for the code that sets them; the engine has no host UI).
    DWORD m_dwHostFlags = 0;
    UINT m_nHtmlResID = 0;

protected:
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnWindowPosChanged(WINDOWPOS* lpwndpos);

    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<platform::web::Engine> m_pEngine;
};
