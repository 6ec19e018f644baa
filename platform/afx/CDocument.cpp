/*
 * Ties data to the views and frames that show it, and takes it through new, open, save and close.
 * The save commands go through DoSave to OnSaveDocument, as does SaveModified when the user
 * answers yes. When AddView or RemoveView changes the view list it calls OnChangedViewList, which
 * renumbers the frames or, once the list is empty and m_bAutoDelete is set, closes and deletes the
 * document. Code that removes a view must therefore not count on the document afterwards.
 */
#include "platform/afx/CDocument.h"

#include "platform/afx/AfxMessageBox.h"
#include "platform/afx/CDocTemplate.h"
#include "platform/afx/CFileDialog.h"
#include "platform/afx/CWinApp.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/afx/CView.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BOOL AfxExtractSubString(CString& rString, LPCTSTR lpszFullString, int iSubString, TCHAR chSep) {
    rString.Empty();
    if (lpszFullString == nullptr || iSubString < 0) {
        return FALSE;
    }
    CString rest(lpszFullString);
    // Each pass drops one leading field. For "a,b,c" split at commas, index 1 leaves "b,c" and the
    // result is "b"; index 3 fails on the third pass, when "c" has no separator left.
    for (int i = 0; i < iSubString; ++i) {
        const int at = rest.Find(chSep);
        if (at < 0) {
            return FALSE;
        }
        rest = rest.Mid(at + 1);
    }
    const int at = rest.Find(chSep);
    rString = at < 0 ? rest : rest.Left(at);
    return TRUE;
}

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
ON_COMMAND(ID_FILE_CLOSE, &CDocument::OnFileClose)
ON_COMMAND(ID_FILE_SAVE, &CDocument::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, &CDocument::OnFileSaveAs)
END_MESSAGE_MAP()

CDocument::CDocument() = default;

CDocument::~CDocument() {
    // Views still attached forget their document; the template forgets the document.
    for (POSITION pos = m_viewList.GetHeadPosition(); pos != nullptr;) {
        // The field is cleared directly, because RemoveView would call OnChangedViewList, which
        // can close and delete a document that is already being destroyed.
        m_viewList.GetNext(pos)->m_pDocument = nullptr;
    }
    m_viewList.RemoveAll();
    if (m_pDocTemplate != nullptr) {
        m_pDocTemplate->RemoveDocument(this);
    }
}

void CDocument::SetTitle(LPCTSTR lpszTitle) {
    m_strTitle = lpszTitle != nullptr ? lpszTitle : u"";
    UpdateFrameCounts();
}

void CDocument::SetPathName(LPCTSTR lpszPathName, BOOL) {
    m_strPathName = lpszPathName != nullptr ? lpszPathName : u"";
    // Ends as the index of the last separator, or -1 when there is none, so cut + 1 is where the
    // name starts: for C:\docs\a.txt it is 7 and the title is a.txt, while a bare name is kept
    // whole.
    int cut = -1;
    for (int i = 0; i < m_strPathName.GetLength(); ++i) {
        const TCHAR c = m_strPathName[i];
        if (c == u'\\' || c == u'/' || c == u':') {
            cut = i;
        }
    }
    SetTitle(m_strPathName.Mid(cut + 1));
}

void CDocument::AddView(CView* pView) {
    if (pView == nullptr || pView->m_pDocument == this) {
        return;
    }
    if (pView->m_pDocument != nullptr) {
        // The old document may delete itself here if this was its last view, so it is not used
        // after the call.
        pView->m_pDocument->RemoveView(pView);
    }
    m_viewList.AddTail(pView);
    pView->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CView* pView) {
    for (POSITION pos = m_viewList.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on, so the node's own position is kept for RemoveAt.
        const POSITION at = pos;
        if (m_viewList.GetNext(pos) == pView) {
            m_viewList.RemoveAt(at);
            // Cleared before the notification, so the view holds no pointer to a document that may
            // go away in it.
            pView->m_pDocument = nullptr;
            OnChangedViewList(); // may delete this
            return;
        }
    }
}

void CDocument::OnChangedViewList() {
    if (m_viewList.IsEmpty() && m_bAutoDelete) {
        OnCloseDocument();
        return;
    }
    UpdateFrameCounts();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
    for (POSITION pos = m_viewList.GetHeadPosition(); pos != nullptr;) {
        CView* pView = m_viewList.GetNext(pos);
        // A null sender matches no view, so then every view is updated.
        if (pView != pSender) {
            pView->OnUpdate(pSender, lHint, pHint);
        }
    }
}

void CDocument::UpdateFrameCounts() {
    // The distinct frames of the views, in view order.
    CList<CFrameWnd*, CFrameWnd*> frames;
    for (POSITION pos = m_viewList.GetHeadPosition(); pos != nullptr;) {
        CView* pView = m_viewList.GetNext(pos);
        CFrameWnd* pFrame = pView->GetParentFrame();
        // Two views in one frame add it once, so a split frame is not numbered as two.
        if (pFrame != nullptr && frames.Find(pFrame) == nullptr) {
            frames.AddTail(pFrame);
        }
    }
    // A single frame gets 0, two frames get 1 and 2; when one of the two goes, the next update
    // sets the other back to 0.
    const bool numbered = frames.GetCount() > 1;
    int n = 1;
    for (POSITION pos = frames.GetHeadPosition(); pos != nullptr; ++n) {
        CFrameWnd* pFrame = frames.GetNext(pos);
        pFrame->m_nWindow = numbered ? n : 0;
        pFrame->OnUpdateFrameTitle(TRUE);
    }
}

// Empty here; a derived document drops its data in it. New, open, a failed load and close all call
// it, so an override must cope with a document that is already empty.
void CDocument::DeleteContents() {}

BOOL CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR lpszPathName) {
    CFile file;
    // Opened before the old content is dropped, so a file that cannot be opened leaves the
    // document as it was. The path is not set here.
    if (lpszPathName == nullptr || !file.Open(lpszPathName, CFile::modeRead | CFile::shareDenyWrite)) {
        return FALSE;
    }
    DeleteContents();
    SetModifiedFlag(TRUE); // dirty while it loads
    try {
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        DeleteContents(); // no half-loaded document
        SetModifiedFlag(FALSE);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR lpszPathName) {
    if (lpszPathName == nullptr || *lpszPathName == 0) {
        return FALSE;
    }
    // Written beside the file first, so a failed save leaves the old file whole.
    const CString temp = CString(lpszPathName) + u".tmp";
    {
        CFile file;
        if (!file.Open(temp, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) {
            return FALSE;
        }
        try {
            // With bNoFlushOnDelete the archive's destructor does not flush while an exception
            // from Serialize unwinds; the explicit Close writes out what is left.
            CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
            Serialize(ar);
            ar.Close();
            // Closed inside the try, so an exception from Close counts as a failed save and the
            // old file is not replaced.
            file.Close();
        } catch (CException* e) {
            e->Delete();
            file.Abort();
            ::DeleteFile(temp);
            return FALSE;
        }
    }
    if (!::MoveFileEx(temp, lpszPathName, MOVEFILE_REPLACE_EXISTING)) {
        ::DeleteFile(temp);
        return FALSE;
    }
    // Cleared only once the new file is in place; no failing return gets here.
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument() {
    // The frames go first; while they go, the document must not delete itself under us.
    const BOOL bAutoDelete = m_bAutoDelete;
    // With the flag still set, removing the last view would lead OnChangedViewList back into this
    // method and delete the object in the middle of the loop.
    m_bAutoDelete = FALSE;
    while (!m_viewList.IsEmpty()) {
        CView* pView = m_viewList.GetHead();
        CFrameWnd* pFrame = pView->GetParentFrame();
        if (pFrame != nullptr) {
            PreCloseFrame(pFrame);
            pFrame->DestroyWindow();
        } else {
            pView->DestroyWindow();
        }
        // pView is only compared as an address, since destroying the window may have freed the
        // view. If it is still at the head, taking it out keeps the loop from running forever.
        if (!m_viewList.IsEmpty() && m_viewList.GetHead() == pView) {
            RemoveView(pView); // a view that outlived its window
        }
    }
    m_bAutoDelete = bAutoDelete;
    DeleteContents();
    // The object must come from new when the flag is set, and no caller may use it after this.
    if (m_bAutoDelete) {
        delete this;
    }
}

BOOL CDocument::SaveModified() {
    if (!IsModified()) {
        return TRUE;
    }
    CString name = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
    CString prompt;
    prompt.Format(afx_detail::FrameworkText(u"Сохранить изменения в %s?", u"Save changes to %s?"),
                  name.GetString());
    // A box that could not be shown answers 0, which keeps the document as Cancel does.
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES:
        // A save that fails, or whose picker is cancelled, gives FALSE and so stops the close.
        return DoFileSave();
    case IDNO:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CDocument::CanCloseFrame(CFrameWnd* pFrameArg) {
    // Another frame still shows the document: nothing to ask.
    for (POSITION pos = m_viewList.GetHeadPosition(); pos != nullptr;) {
        CFrameWnd* pFrame = m_viewList.GetNext(pos)->GetParentFrame();
        if (pFrame != nullptr && pFrame != pFrameArg) {
            return TRUE;
        }
    }
    // Reached when no other frame shows the document, so closing this one would lose the changes.
    return SaveModified();
}

void CDocument::PreCloseFrame(CFrameWnd*) {}

namespace {

// The save picker, proposing the document's file or its title with the template's extension; empty
// when the user cancels.
CString AskSaveName(const CString& sProposed, const CDocTemplate* pTemplate) {
    CString sExt;
    if (pTemplate != nullptr) {
        pTemplate->GetDocString(sExt, CDocTemplate::filterExt);
    }
    CString sName = sProposed;
    // A title may hold characters no file name can.
    const int nBad = sName.FindOneOf(u"\\/:*?\"<>|");
    if (nBad >= 0) {
        sName = sName.Left(nBad);
    }
    if (!sExt.IsEmpty()) {
        // Both "txt" and ".txt" become ".txt" here; the dialog takes the extension without the
        // dot, hence the + 1 below.
        if (sExt[0] != u'.') {
            sExt = u"." + sExt;
        }
        if (sName.Find(u'.') < 0 && !sName.IsEmpty()) {
            sName += sExt;
        }
    }
    const CString sFilter = afx_detail::TemplateFilter(pTemplate) + afx_detail::kAllFilesFilter;
    CFileDialog dialog(FALSE, sExt.IsEmpty() ? nullptr : sExt.GetString() + 1, sName.GetString(),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, sFilter.GetString(), AfxGetMainWnd());
    if (dialog.DoModal() != IDOK) {
        return CString();
    }
    return dialog.GetPathName();
}

} // namespace

BOOL CDocument::DoSave(LPCTSTR lpszPathName, BOOL bReplace) {
    CString sPath(lpszPathName != nullptr ? lpszPathName : u"");
    if (sPath.IsEmpty()) {
        // No file yet (or "save as"): the user names one.
        sPath = AskSaveName(m_strPathName.IsEmpty() ? m_strTitle : m_strPathName, m_pDocTemplate);
        if (sPath.IsEmpty()) {
            return FALSE;
        }
    }
    if (!OnSaveDocument(sPath)) {
        return FALSE;
    }
    if (bReplace) {
        // Done only after a successful save, so a failed "save as" keeps the old path. It also
        // retitles the document and its frames; with bReplace FALSE both path and title stay.
        SetPathName(sPath);
    }
    return TRUE;
}

BOOL CDocument::DoFileSave() {
    return DoSave(m_strPathName.IsEmpty() ? nullptr : static_cast<LPCTSTR>(m_strPathName));
}

void CDocument::OnFileClose() {
    if (!SaveModified()) {
        return;
    }
    // May delete this document, so nothing may follow it.
    OnCloseDocument();
}

void CDocument::OnFileSave() {
    DoFileSave();
}

void CDocument::OnFileSaveAs() {
    DoSave(nullptr);
}

BOOL CDocument::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    // The template gets what the document's own map did not handle; without a template the command
    // counts as not handled.
    return m_pDocTemplate != nullptr && m_pDocTemplate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
