/*
 * Connects the framework's document to the co-window of its first view. Links, queries and the
 * question before closing are passed to that view, and a direct query that finds no taker is
 * stored in the document. Saving through the framework's commands stays off until m_bSaveEnabled
 * is set.
 */
#include "pelmarlib/forms/CxDocument.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/afx/CView.h"

IMPLEMENT_DYNCREATE(CxDocument, CDocument)
IMPLEMENT_DYNCREATE(CxFormDocument, CxDocument)

namespace {

// The close-tab command: a page that closes first keeps the frame open.
constexpr UINT kCmdCloseTab = 5668;
constexpr int kQueryRank = 10;

} // namespace

BEGIN_MESSAGE_MAP(CxDocument, CDocument)
ON_COMMAND(ID_FILE_SAVE, &CxDocument::OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, &CxDocument::OnFileSaveAs)
END_MESSAGE_MAP()

CxDocument::CxDocument() : CxAppQuery(tokenAnyEvent, kQueryRank) {
    SetStateVariableName(u"xDocument");
}

CxDocument::~CxDocument() = default;

void* CxDocument::GetBaseClass(UINT nID, LPCWSTR) {
    if (nID == idCxDocument || nID == idCxDocument2)
        return this;
    // The query part is a second base at another address, so the cast is needed before the pointer
    // loses its type.
    if (nID == idAppQuery)
        return static_cast<CxAppQuery*>(this);
    return nullptr;
}

int CxDocument::IsDocumentString(LPCWSTR pszText) {
    return m_sDocumentString == CString(pszText != nullptr ? pszText : u"") ? 1 : 0;
}

CView* CxDocument::GetView() const {
    POSITION pos = GetFirstViewPosition();
    return pos != nullptr ? GetNextView(pos) : nullptr;
}

int CxDocument::OnProcessURL(LPCWSTR pszURL) {
    CCoWnd* co = CoWndOf(GetView());
    return co != nullptr ? co->OnProcessURL(pszURL) : 0;
}

void CxDocument::SetAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR pszArguments) {
    m_nQueryToken = nToken;
    m_sQueryVerb = pszVerb != nullptr ? pszVerb : u"";
    m_sQueryArguments = pszArguments != nullptr ? pszArguments : u"";
}

CxAppQuery::AQR CxDocument::ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments,
                                            AQED* pExtra) {
    // A view with a query part gets the query and its answer is final. Otherwise only a direct
    // query is kept, and aqrStop reports it as taken.
    if (CCoWnd* co = CoWndOf(GetView())) {
        if (auto* query = static_cast<CxAppQuery*>(co->GetBaseClass(idAppQuery)))
            return query->ProcessAppQuery(nToken, pszVerb, pszArguments, pExtra);
    }
    if (nToken != tokenDirect)
        return aqrNotHandled;
    // Kept until the view exists and takes it over in its first use.
    SetAppQuery(nToken, pszVerb, pszArguments);
    return aqrStop;
}

BOOL CxDocument::OnNewDocument() {
    return CDocument::OnNewDocument() ? TRUE : FALSE;
}

BOOL CxDocument::CanCloseFrame(CFrameWnd* pFrame) {
    if (CCoWnd* co = CoWndOf(GetView())) {
        // A processor other than the view itself, such as an embedded dialog, takes the close
        // command first. FALSE keeps the frame open, so the frame needs a further close request.
        CCoWnd* closer = co->CanProcessCommand(kCmdCloseTab);
        if (closer != nullptr && closer != co) {
            closer->ProcessCommand(kCmdCloseTab);
            return FALSE;
        }
        if (auto* form = static_cast<CCoWndEx*>(co->GetBaseClass(idCoWndEx))) {
            co->CoActivateWindow(nullptr);
            // Saving and discarding both let the frame close, and going on with editing stops it.
            // Other answers fall through to the framework.
            switch (form->OnCoBeforeClose()) {
            case cdaSaveDocument:
            case cdaDiscardChanges:
                return TRUE;
            case cdaContinueEdit:
                return FALSE;
            default:
                break;
            }
        }
    }
    // The framework's check can call SaveModified, which comes back here with null. Answering
    // FALSE for null ends that circle.
    return pFrame != nullptr ? CDocument::CanCloseFrame(pFrame) : FALSE;
}

BOOL CxDocument::SaveModified() {
    if (!IsModified())
        return TRUE;
    return CanCloseFrame(nullptr);
}

void CxDocument::OnFileSave() {
    if (m_bSaveEnabled != 0)
        CDocument::OnFileSave();
}

void CxDocument::OnFileSaveAs() {
    if (m_bSaveEnabled != 0)
        CDocument::OnFileSaveAs();
}
