/*
 * Finds open documents by their strings and keeps those strings in a map for documents that are
 * not CxDocument. SetDocumentString and FindDocument make the same distinction, so both must
 * change together.
 */
#include "pelmarlib/app/CxMultiDocTemplate.h"

#include "pelmarlib/forms/CxDocument.h"

IMPLEMENT_DYNAMIC(CxMultiDocTemplate, CMultiDocTemplate)

CxMultiDocTemplate::CxMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                       CRuntimeClass* pViewClass)
    : CMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CDocument* CxMultiDocTemplate::FindDocument(LPCWSTR pszDocString) const {
    const CString sWanted(pszDocString);
    POSITION pos = GetFirstDocPosition();
    while (pos != nullptr) {
        CDocument* pDoc = GetNextDoc(pos);
        if (pDoc->IsKindOf(RUNTIME_CLASS(CxDocument))) {
            // A library document that declines is passed over without a look at the map.
            if (static_cast<CxDocument*>(pDoc)->IsDocumentString(pszDocString) != 0)
                return pDoc;
            continue;
        }
        auto it = m_docStrings.find(pDoc);
        // A document without an entry counts as having an empty string.
        const CString sOwn = it != m_docStrings.end() ? it->second : CString();
        if (sOwn == sWanted)
            return pDoc;
    }
    return nullptr;
}

void CxMultiDocTemplate::SetDocumentString(CDocument* pDoc, LPCWSTR pszDocString) {
    if (pDoc != nullptr && pDoc->IsKindOf(RUNTIME_CLASS(CxDocument))) {
        static_cast<CxDocument*>(pDoc)->SetDocumentString(pszDocString);
        return;
    }
    m_docStrings[pDoc] = CString(pszDocString);
}

void CxMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
    // A later document may get the same address and would otherwise inherit this string.
    m_docStrings.erase(pDoc);
    CMultiDocTemplate::RemoveDocument(pDoc);
}
