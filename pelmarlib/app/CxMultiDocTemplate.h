#pragma once
// The template of every document window of the register: the framework's multiple-document template
// that finds an open document by its document string (what tells documents of one view class apart,
// for instance the class name, "$" and an object key).

#include "platform/afx/CDocTemplate.h"

#include <unordered_map>

class CxMultiDocTemplate : public CMultiDocTemplate {
    DECLARE_DYNAMIC(CxMultiDocTemplate)
public:
    CxMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                       CRuntimeClass* pViewClass);

    CRuntimeClass* GetDocumentClass() const { return m_pDocClass; }
    CRuntimeClass* GetViewClass() const { return m_pViewClass; }
    // The first open document, in the template's order, that accepts the text as its document string
    // (a library document decides itself; others compare exactly); null when none.
    CDocument* FindDocument(LPCWSTR pszDocString) const;
    // A library document keeps its string; for plain framework documents the template keeps it until
    // the document leaves the template.
    void SetDocumentString(CDocument* pDoc, LPCWSTR pszDocString);
    void RemoveDocument(CDocument* pDoc) override;

private:
    std::unordered_map<CDocument*, CString> m_docStrings;
};

// The open request handed from the first step of opening to the second.
struct OpenDocumentData_ {
    CDocument* m_pDocument = nullptr;
    CFrameWnd* m_pFrame = nullptr;
    CxMultiDocTemplate* m_pTemplate = nullptr;
    BOOL m_bCreated = FALSE; // the first step made a new document and frame
};
