// Document templates and the two-step opening of documents by view class and document string.
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/forms/CxDocument.h"
#include "pelmarlib/forms/CxFormView.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/afx/CView.h"
#include "platform/base/sys/LastError.h"

namespace {

// Opens documents in two steps that share a request. The first finds the template by the view's
// class name, then either reuses the document found for the string or creates a document with its
// frame, and notes which it did. The second initialises and shows a new document, or activates a
// reused one, and finally notifies its form view. A caller may work on the document between the
// steps, or use the overload that runs both.
CString ClassName(const CRuntimeClass* pClass) {
    return pClass != nullptr && pClass->m_lpszClassName != nullptr ? CString(pClass->m_lpszClassName)
                                                                   : CString();
}

// Compares addresses only and never dereferences pDoc, so it may be asked about a document that
// has already been destroyed.
bool TemplateHolds(CDocTemplate* pTemplate, CDocument* pDoc) {
    POSITION pos = pTemplate->GetFirstDocPosition();
    while (pos != nullptr)
        if (pTemplate->GetNextDoc(pos) == pDoc)
            return true;
    return false;
}

} // namespace

void CPelmarApp::RegisterDocTemplate(UINT nIDResource, CRuntimeClass* pViewClass, CRuntimeClass* pDocClass,
                                     CRuntimeClass* pFrameClass) {
    auto* pTemplate = new CxMultiDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass);
    // A later registration takes over any name it shares. If views V1 and V2 are registered in
    // turn with the same document class D, V1 keeps the first template while V2 and D lead to the
    // second.
    for (const CRuntimeClass* pClass : {pDocClass, pViewClass, pFrameClass})
        if (pClass != nullptr)
            m_templatesByName[ClassName(pClass)] = pTemplate;
    AddDocTemplate(pTemplate);
}

CxMultiDocTemplate* CPelmarApp::FindTemplate(CRuntimeClass* pViewClass) {
    const CString sName = ClassName(pViewClass);
    auto it = m_templatesByName.find(sName);
    if (it != m_templatesByName.end())
        return it->second;
    CString sMessage(
        TranslateString(u"Трафарет '{name}' документа не найден", u"msgDocumentTemplateNotFound"));
    // Filled in after translation, so a translated text can place the name wherever its grammar
    // needs it.
    sMessage.Replace(u"{name}", sName);
    AddErrorMessage(sMessage);
    return nullptr;
}

CDocument* CPelmarApp::PreOpenDocument(LPCWSTR pszDocString, CRuntimeClass* pViewClass,
                                       OpenDocumentData_& request) {
    CxMultiDocTemplate* pTemplate = FindTemplate(pViewClass);
    if (pTemplate == nullptr)
        return nullptr;
    request.m_pTemplate = pTemplate;
    if (CDocument* pFound = pTemplate->FindDocument(pszDocString)) {
        request.m_pDocument = pFound;
        // No frame is recorded for a reused document; OpenDocument reaches it through the
        // document's first view.
        request.m_pFrame = nullptr;
        request.m_bCreated = FALSE;
        return pFound;
    }
    // Fetched before the calls that can fail, so that translating cannot overwrite the error code
    // read after them.
    LPCWSTR pszFailed = TranslateString(u"Ошибка создания документа", u"CPelmarApp::PreOpenDocument");
    CDocument* pDoc = pTemplate->CreateNewDocument();
    if (pDoc == nullptr) {
        AddErrorMessage(pszFailed, ::GetLastError());
        return nullptr;
    }
    // Set before the frame is created, so the string is in place while the views are being built.
    pTemplate->SetDocumentString(pDoc, pszDocString);
    CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDoc, nullptr);
    if (pFrame == nullptr) {
        AddErrorMessage(pszFailed, ::GetLastError());
        // A frame that failed took its view with it; a document left without views may be gone too.
        if (TemplateHolds(pTemplate, pDoc))
            delete pDoc;
        request.m_pDocument = nullptr;
        return nullptr;
    }
    request.m_pDocument = pDoc;
    request.m_pFrame = pFrame;
    // Tells OpenDocument that OnNewDocument and the first update of the views are still to come.
    request.m_bCreated = TRUE;
    return pDoc;
}

CDocument* CPelmarApp::OpenDocument(OpenDocumentData_& request) {
    CDocument* pDoc = request.m_pDocument;
    CxMultiDocTemplate* pTemplate = request.m_pTemplate;
    if (pDoc == nullptr || pTemplate == nullptr)
        return nullptr;
    if (request.m_bCreated) {
        CFrameWnd* pFrame = request.m_pFrame;
        // Runs before InitialUpdateFrame, so the views do their first update from a document that
        // is already initialised.
        if (!pDoc->OnNewDocument()) {
            // No empty window stays: the frame goes, and the document unless it went with its view.
            if (pFrame != nullptr)
                pFrame->DestroyWindow();
            if (TemplateHolds(pTemplate, pDoc))
                delete pDoc;
            // Cleared so that passing the same request again returns null at the top instead of
            // using a destroyed document.
            request.m_pDocument = nullptr;
            request.m_pFrame = nullptr;
            return nullptr;
        }
        // The first frame opened without a main window becomes it, before the initial update, so
        // code run by that update already finds one.
        if (m_pMainWnd == nullptr)
            m_pMainWnd = pFrame;
        if (pFrame != nullptr)
            pTemplate->InitialUpdateFrame(pFrame, pDoc, TRUE);
    } else {
        if (pDoc->IsKindOf(RUNTIME_CLASS(CxDocument)))
            static_cast<CxDocument*>(pDoc)->OnNewActivate();
        POSITION pos = pDoc->GetFirstViewPosition();
        CView* pView = pos != nullptr ? pDoc->GetNextView(pos) : nullptr;
        // With -1 the frame chooses how to show itself, which restores a minimised window.
        if (CFrameWnd* pFrame = pView != nullptr ? pView->GetParentFrame() : nullptr)
            pFrame->ActivateFrame(-1);
    }
    // Looked up afresh after the window has been updated or activated, since that may have changed
    // the views. OnNewUse comes last and gets 1 for a new document, 0 for a reused one.
    POSITION pos = pDoc->GetFirstViewPosition();
    CView* pView = pos != nullptr ? pDoc->GetNextView(pos) : nullptr;
    if (pView != nullptr && pView->IsKindOf(RUNTIME_CLASS(CxFormView)))
        static_cast<CxFormView*>(pView)->OnNewUse(request.m_bCreated ? 1 : 0);
    return pDoc;
}

CDocument* CPelmarApp::OpenDocument(LPCWSTR pszDocString, CRuntimeClass* pViewClass, int* pCreated) {
    OpenDocumentData_ request;
    if (PreOpenDocument(pszDocString, pViewClass, request) == nullptr)
        return nullptr;
    // Written between the steps: it is set even if the second step fails, but left untouched if
    // the first does.
    if (pCreated != nullptr)
        *pCreated = request.m_bCreated;
    return OpenDocument(request);
}

// Adds another window to an existing document. OnNewDocument is not called, so the content stays,
// and pDoc still belongs to the caller's side if null is returned.
CFrameWnd* CPelmarApp::CreateNewDocumentFrame(CDocument* pDoc, CFrameWnd* pOther, CRuntimeClass* pViewClass) {
    CxMultiDocTemplate* pTemplate = FindTemplate(pViewClass);
    if (pTemplate == nullptr)
        return nullptr;
    CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDoc, pOther);
    if (pFrame == nullptr)
        return nullptr;
    pTemplate->InitialUpdateFrame(pFrame, pDoc, TRUE);
    return pFrame;
}
