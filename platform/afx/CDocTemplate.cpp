/*
 * Carries the File commands and document calls from the application down to single documents.
 * CWinApp passes each call to its CDocManager, which picks a template; the template makes the
 * document, then a frame with its view, and then starts the document empty or reads it from the
 * path. Template and document point at each other, and AddDocument and RemoveDocument change both
 * sides together. A template has to come in through AddDocTemplate, because that loads the strings
 * which the extension match, the default titles and the file picker read.
 */
#include "platform/afx/CDocTemplate.h"

#include "platform/afx/CFileDialog.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/afx/CView.h"
#include "platform/afx/CWinApp.h"
#include "platform/win/dialogs/PrintSetup.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CMultiDocTemplate, CDocTemplate)

// --- CDocTemplate --------------------------------------------------------------------------------

CDocTemplate::CDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                           CRuntimeClass* pViewClass)
    : m_pDocClass(pDocClass), m_pFrameClass(pFrameClass), m_pViewClass(pViewClass),
      m_nIDResource(nIDResource) {}

CDocTemplate::~CDocTemplate() = default;

// The string is read once: later calls find it filled and leave it. When the resource yields
// nothing it stays empty, and the next call tries again. LoadString cuts the text to fit, at most
// 1023 characters and the terminator.
void CDocTemplate::LoadTemplate() {
    if (m_strDocStrings.IsEmpty()) {
        TCHAR buf[1024]{};
        if (::LoadString(nullptr, m_nIDResource, buf, 1024) > 0) {
            m_strDocStrings = buf;
        }
    }
}

// The index is the zero-based place between line breaks: from "Main\nSheet\nNew sheet", docName
// (1) gives "Sheet". LoadTemplate must have run first.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
    return AfxExtractSubString(rString, m_strDocStrings, static_cast<int>(index));
}

void CDocTemplate::AddDocument(CDocument* pDoc) {
    pDoc->m_pDocTemplate = this;
}

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
    pDoc->m_pDocTemplate = nullptr;
}

// Returns null without a document class, or when the class makes something other than a CDocument.
// AddDocument is virtual, so with CMultiDocTemplate the new document is already in the open list
// here, before it has a frame or any content.
CDocument* CDocTemplate::CreateNewDocument() {
    if (m_pDocClass == nullptr) {
        return nullptr;
    }
    CObject* pObject = m_pDocClass->CreateObject();
    CDocument* pDocument = dynamic_cast<CDocument*>(pObject);
    if (pDocument == nullptr) {
        // The object exists but is of the wrong class, and nobody else holds it; deleting null is
        // harmless when creation itself failed.
        delete pObject;
        return nullptr;
    }
    AddDocument(pDocument);
    return pDocument;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
    if (m_pFrameClass == nullptr) {
        return nullptr;
    }
    // The context lives on the stack, so it is valid only during LoadFrame; whatever the frame and
    // view need from it has to be taken in that call.
    CCreateContext context;
    context.m_pCurrentFrame = pOther;
    context.m_pCurrentDoc = pDoc;
    context.m_pNewViewClass = m_pViewClass;
    context.m_pNewDocTemplate = this;
    CObject* pObject = m_pFrameClass->CreateObject();
    CFrameWnd* pFrame = dynamic_cast<CFrameWnd*>(pObject);
    if (pFrame == nullptr) {
        delete pObject;
        return nullptr;
    }
    // A frame that fails to load deletes itself.
    if (!pFrame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context)) {
        return nullptr;
    }
    return pFrame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
    pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

// Stops at the first document that refuses, so FALSE means the caller should not go on closing.
// Documents asked before it may already have been saved.
BOOL CDocTemplate::SaveAllModified() {
    for (POSITION pos = GetFirstDocPosition(); pos != nullptr;) {
        if (!GetNextDoc(pos)->SaveModified()) {
            return FALSE;
        }
    }
    return TRUE;
}

// The loop ends only because each pass takes the head off the list. For a document that stays
// alive, RemoveDocument below does that; for one that deletes itself, it is left to
// OnCloseDocument. The flag is not used at this level.
void CDocTemplate::CloseAllDocuments(BOOL) {
    // Closing may remove the document from the list: take the head each time.
    for (POSITION pos = GetFirstDocPosition(); pos != nullptr; pos = GetFirstDocPosition()) {
        CDocument* pDoc = GetNextDoc(pos);
        // Read before closing, since pDoc may be gone once OnCloseDocument returns.
        const BOOL bAutoDelete = pDoc->m_bAutoDelete;
        pDoc->OnCloseDocument();
        if (!bAutoDelete) {
            RemoveDocument(pDoc); // the owner keeps it; the template lets go
        }
    }
}

// --- CMultiDocTemplate ---------------------------------------------------------------------------

CMultiDocTemplate::CMultiDocTemplate(UINT nIDResource, CRuntimeClass* pDocClass, CRuntimeClass* pFrameClass,
                                     CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

// Open documents are not deleted, only detached, so that none keeps a pointer to a dead template.
// RemoveDocument shortens the list on each pass, which ends the loop.
CMultiDocTemplate::~CMultiDocTemplate() {
    while (!m_docList.IsEmpty()) {
        RemoveDocument(m_docList.GetHead());
    }
    // A menu attached to a window is destroyed along with that window, so the handle may already
    // be dead.
    if (m_hMenuShared != nullptr && ::IsMenu(m_hMenuShared)) {
        ::DestroyMenu(m_hMenuShared);
    }
}

// Each handle is loaded only while it is null, so a repeated call neither leaks a menu nor
// replaces one that is in use.
void CMultiDocTemplate::LoadTemplate() {
    CDocTemplate::LoadTemplate();
    if (m_hMenuShared == nullptr) {
        m_hMenuShared = ::LoadMenu(nullptr, MAKEINTRESOURCE(m_nIDResource));
    }
    if (m_hAccelTable == nullptr) {
        m_hAccelTable = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(m_nIDResource));
    }
}

void CMultiDocTemplate::AddDocument(CDocument* pDoc) {
    CDocTemplate::AddDocument(pDoc);
    m_docList.AddTail(pDoc);
}

// A document that is not in the list is accepted: only its back pointer is cleared.
// CloseAllDocuments relies on this when closing has already removed the document.
void CMultiDocTemplate::RemoveDocument(CDocument* pDoc) {
    if (POSITION pos = m_docList.Find(pDoc)) {
        m_docList.RemoveAt(pos);
    }
    CDocTemplate::RemoveDocument(pDoc);
}

void CMultiDocTemplate::SetDefaultTitle(CDocument* pDocument) {
    CString name;
    if (!GetDocString(name, docName) || name.IsEmpty()) {
        name = u"Untitled";
    }
    CString title;
    // The count holds the new documents made so far, hence the + 1: with the name "Sheet" and a
    // count of 2 the title is "Sheet3".
    title.Format(u"%s%u", name.GetString(), m_nUntitledCount + 1);
    pDocument->SetTitle(title);
}

// The frame and view are built before the document gets its content, and InitialUpdateFrame comes
// last, so the first update of the views sees the finished document.
CDocument* CMultiDocTemplate::OpenDocumentFile(LPCTSTR lpszPathName, BOOL bMakeVisible) {
    CDocument* pDocument = CreateNewDocument();
    if (pDocument == nullptr) {
        return nullptr;
    }
    const BOOL bAutoDelete = pDocument->m_bAutoDelete;
    pDocument->m_bAutoDelete = FALSE; // a failing frame must not take the document with it yet
    CFrameWnd* pFrame = CreateNewFrame(pDocument, nullptr);
    // Restored before any content is loaded, so from here on closing the last view treats the
    // document as its own flag says.
    pDocument->m_bAutoDelete = bAutoDelete;
    if (pFrame == nullptr) {
        delete pDocument;
        return nullptr;
    }
    // On failure the frame goes, and with its view the document; a document without views is
    // deleted here.
    auto discard = [&] {
        // Asked before DestroyWindow, because afterwards pDocument may no longer exist.
        const bool hasViews = pDocument->GetFirstViewPosition() != nullptr;
        pFrame->DestroyWindow();
        if (!hasViews) {
            delete pDocument;
        }
    };
    if (lpszPathName == nullptr) {
        SetDefaultTitle(pDocument);
        if (!pDocument->OnNewDocument()) {
            discard();
            return nullptr;
        }
        // Raised only after success, so a failed new document does not use up a number.
        ++m_nUntitledCount;
    } else {
        if (!pDocument->OnOpenDocument(lpszPathName)) {
            discard();
            return nullptr;
        }
        pDocument->SetPathName(lpszPathName);
    }
    InitialUpdateFrame(pFrame, pDocument, bMakeVisible);
    return pDocument;
}

// --- CDocManager ---------------------------------------------------------------------------------

CDocManager::~CDocManager() {
    // Templates with m_bAutoDelete cleared belong to someone else and are only dropped from the
    // list.
    while (!m_templateList.IsEmpty()) {
        CDocTemplate* pTemplate = m_templateList.RemoveHead();
        if (pTemplate->m_bAutoDelete) {
            delete pTemplate;
        }
    }
}

// Null and repeated templates are ignored; a second entry would lead to a second delete in the
// destructor. Order matters: the first template added serves OnFileNew and files whose extension
// matches none.
void CDocManager::AddDocTemplate(CDocTemplate* pTemplate) {
    if (pTemplate == nullptr || m_templateList.Find(pTemplate) != nullptr) {
        return;
    }
    pTemplate->LoadTemplate();
    m_templateList.AddTail(pTemplate);
}

CDocument* CDocManager::OpenDocumentFile(LPCTSTR lpszFileName) {
    if (lpszFileName == nullptr || *lpszFileName == 0) {
        return nullptr;
    }
    const CString path(lpszFileName);
    for (POSITION pos = m_templateList.GetHeadPosition(); pos != nullptr;) {
        CDocTemplate* pTemplate = m_templateList.GetNext(pos);
        for (POSITION dp = pTemplate->GetFirstDocPosition(); dp != nullptr;) {
            CDocument* pDoc = pTemplate->GetNextDoc(dp);
            // The paths are compared as text, without regard to case.
            if (pDoc->GetPathName().CompareNoCase(path) == 0) {
                // Already open: its first frame comes to the front.
                POSITION vp = pDoc->GetFirstViewPosition();
                // A document without views has no frame to activate, but it is still returned
                // rather than opened twice.
                if (vp != nullptr) {
                    if (CFrameWnd* pFrame = pDoc->GetNextView(vp)->GetParentFrame()) {
                        pFrame->ActivateFrame();
                    }
                }
                return pDoc;
            }
        }
    }
    CDocTemplate* pBest = nullptr;
    for (POSITION pos = m_templateList.GetHeadPosition(); pos != nullptr && pBest == nullptr;) {
        CDocTemplate* pTemplate = m_templateList.GetNext(pos);
        CString ext;
        // The end of the path is compared with the whole extension: for ".abc" and "Report.ABC",
        // Right(4) gives ".ABC", which matches. The length test rules out paths shorter than the
        // extension, and the first match ends the loop.
        if (pTemplate->GetDocString(ext, CDocTemplate::filterExt) && !ext.IsEmpty() &&
            path.GetLength() >= ext.GetLength() && path.Right(ext.GetLength()).CompareNoCase(ext) == 0) {
            pBest = pTemplate;
        }
    }
    if (pBest == nullptr && !m_templateList.IsEmpty()) {
        pBest = m_templateList.GetHead();
    }
    return pBest != nullptr ? pBest->OpenDocumentFile(lpszFileName) : nullptr;
}

// The first refusal ends the round, and later templates are not asked.
BOOL CDocManager::SaveAllModified() {
    for (POSITION pos = m_templateList.GetHeadPosition(); pos != nullptr;) {
        if (!m_templateList.GetNext(pos)->SaveAllModified()) {
            return FALSE;
        }
    }
    return TRUE;
}

void CDocManager::CloseAllDocuments(BOOL bEndSession) {
    for (POSITION pos = m_templateList.GetHeadPosition(); pos != nullptr;) {
        m_templateList.GetNext(pos)->CloseAllDocuments(bEndSession);
    }
}

int CDocManager::GetOpenDocumentCount() {
    int n = 0;
    for (POSITION pos = m_templateList.GetHeadPosition(); pos != nullptr;) {
        CDocTemplate* pTemplate = m_templateList.GetNext(pos);
        // The count rises in the loop header, once for each GetNextDoc call that moves dp on.
        // Templates with 2 and 1 open documents give 3.
        for (POSITION dp = pTemplate->GetFirstDocPosition(); dp != nullptr; ++n) {
            pTemplate->GetNextDoc(dp);
        }
    }
    return n;
}

void CDocManager::OnFileNew() {
    if (!m_templateList.IsEmpty()) {
        m_templateList.GetHead()->OpenDocumentFile(nullptr);
    }
}

// An extension "txt" gets its dot first. With the filter name "Text files" the result is "Text
// files|*.txt|", without a name "*.txt|*.txt|".
CString afx_detail::TemplateFilter(const CDocTemplate* pTemplate) {
    CString sExt;
    if (pTemplate == nullptr || !pTemplate->GetDocString(sExt, CDocTemplate::filterExt) || sExt.IsEmpty()) {
        return CString();
    }
    if (sExt[0] != u'.') {
        sExt = u"." + sExt;
    }
    CString sName;
    pTemplate->GetDocString(sName, CDocTemplate::filterName);
    return (sName.IsEmpty() ? CString(u"*") + sExt : sName) + u"|*" + sExt + u"|";
}

void CDocManager::OnFileOpen() {
    CString filter;
    for (POSITION pos = m_templateList.GetHeadPosition(); pos != nullptr;) {
        filter += afx_detail::TemplateFilter(m_templateList.GetNext(pos));
    }
    // This entry has to come last, as its double bar closes the filter list.
    filter += afx_detail::kAllFilesFilter;
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, filter, AfxGetMainWnd());
    if (dialog.DoModal() != IDOK) {
        return;
    }
    OpenDocumentFile(dialog.GetPathName());
}

// --- the application's part ----------------------------------------------------------------------

void afx_detail::DeleteDocManager(CDocManager* pDocManager) {
    // CDocManager is a complete type here, so its destructor runs and frees the templates it owns.
    delete pDocManager;
}

// The manager is made with the first template. Until then the pointer is null, and the calls below
// answer as if no document were open.
void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    if (m_pDocManager == nullptr) {
        m_pDocManager = new CDocManager;
    }
    m_pDocManager->AddDocTemplate(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const {
    return m_pDocManager != nullptr ? m_pDocManager->GetFirstDocTemplatePosition() : nullptr;
}

// Has no null check: pos must be a non-null position from GetFirstDocTemplatePosition, which
// proves that the manager exists.
CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
    return m_pDocManager->GetNextDocTemplate(pos);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName) {
    return m_pDocManager != nullptr ? m_pDocManager->OpenDocumentFile(lpszFileName) : nullptr;
}

BOOL CWinApp::SaveAllModified() {
    // Without a manager there is nothing to save, so the answer is TRUE and closing can go on.
    return m_pDocManager == nullptr || m_pDocManager->SaveAllModified();
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
    if (m_pDocManager != nullptr) {
        m_pDocManager->CloseAllDocuments(bEndSession);
    }
}

int CWinApp::GetOpenDocumentCount() {
    return m_pDocManager != nullptr ? m_pDocManager->GetOpenDocumentCount() : 0;
}

void CWinApp::OnFileNew() {
    if (m_pDocManager != nullptr) {
        m_pDocManager->OnFileNew();
    }
}

void CWinApp::OnFileOpen() {
    if (m_pDocManager != nullptr) {
        m_pDocManager->OnFileOpen();
    }
}

void CWinApp::OnFilePrintSetup() {
    CWnd* pMain = AfxGetMainWnd();
    // Without a main window the dialog runs with no owner.
    platform::RunPrintSetupDialog(pMain != nullptr ? pMain->GetSafeHwnd() : nullptr);
}
