#pragma once
// The document of every MDI window of the system (forms, journals, reports): the framework document
// with the string that tells open documents of one view class apart, and a holder for what a link or
// a query hands the document before its view exists (the link's parts, a direct query) until the view
// takes it over. The framework's save prompt is replaced by the close confirmation of the view.

#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "platform/afx/CDocument.h"

class CStringArrayX;
class CxFormView;

// The ids a document answers in GetBaseClass with itself, and the query part's id.
constexpr UINT idCxDocument = 19190;
constexpr UINT idCxDocument2 = 19191;
constexpr UINT idAppQuery = 19155;

class CxDocument : public CDocument, public CxAppQuery, public virtual CBaseClass {
    DECLARE_DYNCREATE(CxDocument)
public:
    CxDocument();
    ~CxDocument() override;

    // ---- virtual operations the document adds, in slot order

    // Called when an open document is reused.
    virtual int OnNewActivate() { return 1; }
    // Exact, case-sensitive comparison with the document string.
    virtual int IsDocumentString(LPCWSTR pszText);
    // 0 without a view; else what the view's co-window answers.
    virtual int OnProcessURL(LPCWSTR pszURL);

    // ---- identity and what the view takes over

    void SetDocumentString(LPCWSTR pszText) { m_sDocumentString = pszText; }
    const CString& GetDocumentString() const { return m_sDocumentString; }
    // The first view, or null.
    CView* GetView() const;
    // Not owned: the caller keeps the array alive until the view took it over (null clears it).
    void SetURLArray(CStringArrayX* pParts) { m_pURLParts = pParts; }
    CStringArrayX* GetURLArray() const { return m_pURLParts; }
    void SetAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR pszArguments);
    // The stored query; an empty verb means none.
    const CString& GetStoredQueryVerb() const { return m_sQueryVerb; }

    // ---- framework and query overrides

    BOOL OnNewDocument() override;
    void Serialize(CArchive&) override {}
    BOOL SaveModified() override;
    BOOL CanCloseFrame(CFrameWnd* pFrame) override;
    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED* pExtra) override;

    // 19190 and 19191 the document, 19155 its query part; nothing else.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    void OnFileSave();
    void OnFileSaveAs();

    DECLARE_MESSAGE_MAP()

protected:
    CString m_sDocumentString;
    // Save and Save As run only when a derived document allows them.
    int m_bSaveEnabled = 0;
    CStringArrayX* m_pURLParts = nullptr;
    CString m_sQueryVerb;
    UINT m_nQueryToken = 0;
    CString m_sQueryArguments;

    friend class CxFormView;
};

// The document of form views: its hook runs one second after the form is shown.
class CxFormDocument : public CxDocument {
    DECLARE_DYNCREATE(CxFormDocument)
protected:
    virtual void OnShowInitTips() {}

    friend class CxFormView;
};
