/*
 * Hosts co-window pages on a tab control inside a form view and decides which page is current. A
 * page class is requested through OpenDocument or a direct query and kept in m_pShowClass, which
 * OnNewUse later turns into a selection. Select mode and the rest of a direct query are passed on
 * to the chosen page, which is reached through GetBaseClass. InitTabCtrl has to attach m_tab
 * first, as the current index is -1 while the tab control has no window.
 */
#include "pelmarlib/forms/CxTabFormView.h"

#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/Yell.h"

IMPLEMENT_DYNAMIC(CxTabFormView, CxFormView)
IMPLEMENT_DYNCREATE(CxTabFormDoc, CxDocument)

CxTabFormView::CxTabFormView(UINT nIDTemplate) : CxFormView(nIDTemplate) {}

CxTabFormView::CxTabFormView(LPCWSTR pszTemplateName) : CxFormView(pszTemplateName) {}

CxTabFormView::~CxTabFormView() = default;

void* CxTabFormView::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idCxTabFormView)
        return this;
    if (void* pPart = CxFormView::GetBaseClass(nID, pszName))
        return pPart;
    // The cast matters: callers turn the void pointer straight back into CxSelWindow*, so it must
    // point at that base's subobject and not at the start of the view.
    if (nID == idSelWindow)
        return static_cast<CxSelWindow*>(this);
    return nullptr;
}

// The view enters select mode even when the text names no known class or no page has that class;
// in those cases the current page stays as it is and is not told.
void CxTabFormView::StartSelectMode(CBaseClass* pRequester, LPCWSTR pszClassName, LONG nValue) {
    CxSelWindow::StartSelectMode(pRequester, pszClassName, nValue);
    CRuntimeClass* pClass =
        pszClassName != nullptr && *pszClassName != 0 ? CRuntimeClass::FromName(pszClassName) : nullptr;
    const int nIndex = pClass != nullptr ? m_tab.FindTab(pClass, 0) : -1;
    if (nIndex < 0 || nIndex >= m_tab.GetItemCount())
        return;
    m_tab.SetCurSel(nIndex);
    CCoWnd* pPage = GetCurrentTab();
    if (auto* pSelect =
            pPage != nullptr ? static_cast<CxSelWindow*>(pPage->GetBaseClass(idSelWindow)) : nullptr)
        pSelect->StartSelectMode(pRequester, pszClassName, nValue);
}

// ---- pages

void CxTabFormView::InitTabCtrl(UINT nControlID) {
    if (m_tab.m_hWnd != nullptr)
        return;
    HWND hControl = ::GetDlgItem(m_hWnd, static_cast<int>(nControlID));
    if (hControl == nullptr || !m_tab.SubclassWindow(hControl))
        return;
    // The control rebuilds its window from a posted message.
    Yell(nullptr, 0, 0);
}

// Answers 0 for a null class as well as for a repeated one. The name goes into m_pageClassNames
// right after the tab is added, which is what lets the next call detect the duplicate.
int CxTabFormView::AddTab(LPCWSTR pszCaption, CRuntimeClass* pClass, UINT nIconID) {
    if (pClass == nullptr)
        return 0;
    const CString sName(pClass->m_lpszClassName);
    if (FindTab(sName.GetString()) != -1)
        return 0;
    m_tab.AddTab(pszCaption, pClass, nIconID);
    m_pageClassNames.Add(sName);
    return 1;
}

// Searches the names recorded by AddTab and not the control itself, so a page put directly into
// the control through GetTabCtrl is not found here.
int CxTabFormView::FindTab(LPCWSTR pszClassName) const {
    for (INT_PTR i = 0; i < m_pageClassNames.GetSize(); ++i)
        if (m_pageClassNames[i] == pszClassName)
            return static_cast<int>(i);
    return -1;
}

int CxTabFormView::CurrentIndex() {
    return m_tab.m_hWnd != nullptr ? m_tab.GetCurSel() : -1;
}

CCoWnd* CxTabFormView::GetCurrentTab() {
    const int nCurrent = CurrentIndex();
    return nCurrent != -1 ? m_tab.GetTab(nCurrent) : nullptr;
}

CCoWnd* CxTabFormDoc::GetCurrentTab() const {
    CView* pView = GetView();
    return pView != nullptr && pView->IsKindOf(RUNTIME_CLASS(CxTabFormView))
               ? static_cast<CxTabFormView*>(pView)->GetCurrentTab()
               : nullptr;
}

// ---- commands, notifications and title

CCoWnd* CxTabFormView::CanProcessCommand(UINT nID) {
    return m_tab.CanProcessCommand(nID);
}

BOOL CxTabFormView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    if (pHeader != nullptr && m_tab.m_hWnd != nullptr && pHeader->hwndFrom == m_tab.m_hWnd &&
        pHeader->code == tcnSelChanged) {
        // In MFC this call renumbers the document's frames and refreshes their titles, which is
        // needed here because GetTitle depends on the current page. The notification still goes on
        // to the base class.
        if (CDocument* pDoc = GetDocument())
            pDoc->UpdateFrameCounts();
    }
    return CxFormView::OnNotify(wParam, lParam, pResult);
}

CString CxTabFormView::TabWindowText() {
    CString sText;
    if (m_tab.m_hWnd != nullptr)
        m_tab.GetWindowText(sText);
    return sText;
}

CString CxTabFormView::GetTitle() {
    CString sText;
    // A current page that processes kCmdTabTitle gets the tab control's window text as title;
    // otherwise the tab's caption is used, or an empty text when no tab is selected. Either one is
    // then put into the view's title format.
    if (CanProcessCommand(kCmdTabTitle) != nullptr) {
        sText = TabWindowText();
    } else {
        const int nCurrent = CurrentIndex();
        if (nCurrent != -1)
            sText = m_tab.GetItemText(nCurrent);
    }
    CString sTitle;
    sTitle.Format(GetTitleFormatString().GetString(), sText.GetString());
    return sTitle;
}

// ---- use by the application

void CxTabFormView::OnNewUse(int bCreated) {
    CxFormView::OnNewUse(bCreated);
    // A requested class takes precedence over m_nPreferredTab, and there is no fallback between
    // them: if no page has the class, the selection stays. With no class and a preferred tab of 2,
    // three tabs select the last one, while two tabs change nothing.
    const int nTab = m_pShowClass != nullptr ? m_tab.FindTab(m_pShowClass, 0) : m_nPreferredTab;
    if (nTab != -1 && nTab < m_tab.GetItemCount())
        m_tab.SetCurSel(nTab);
}

CxAppQuery::AQR CxTabFormView::ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments,
                                               AQED* pExtra) {
    (void)pszVerb;
    if (nToken != tokenDirect)
        return aqrNotHandled;
    CString sName;
    // GetCommand takes the class name off the front and moves pszArguments to what follows; as the
    // parameter is a reference, the caller sees the shortened text too.
    pszArguments = GetCommand(pszArguments, sName, nullptr);
    CRuntimeClass* pClass = sName.IsEmpty() ? nullptr : CRuntimeClass::FromName(sName.GetString());
    if (!sName.IsEmpty() && pClass == nullptr) {
        if (CPelmarApp* pApp = g_pThisAPP) {
            CxString sMessage =
                pApp->TranslateStringEx(u"Класс {classname} не найден", u"CxTabFormView::ProcessAppQuery");
            // The collection is shown as HTML; the name comes from outside.
            sMessage.Replace(u"{classname}", SafeHTML(sName, SAFEHTML_KEEPSPACE));
            pApp->AddErrorMessage((u"18659," + sMessage).GetString(), 0);
        }
        return aqrNotHandled;
    }
    // Stored before the page is looked up, so OnNewUse can still use the class if its page is
    // added later. An empty name clears an earlier request.
    m_pShowClass = pClass;
    // An empty name selects nothing: pages added as objects have no class to match.
    const int nTab = pClass != nullptr ? m_tab.FindTab(pClass, 0) : -1;
    if (nTab == -1)
        return aqrStop;
    m_tab.SetCurSel(nTab);
    if (pszArguments == nullptr || *pszArguments == 0)
        return aqrStop;
    CCoWnd* pPage = m_tab.GetTab(nTab);
    auto* pQuery = pPage != nullptr ? static_cast<CxAppQuery*>(pPage->GetBaseClass(idAppQuery)) : nullptr;
    if (pQuery == nullptr)
        return aqrNotHandled;
    // What remains after the class name is a direct query for the page itself, so its result
    // becomes the answer of the view.
    return pQuery->ProcessAppQuery(tokenDirect, u"direct", pszArguments, pExtra);
}

// Works in two stages: PreOpenDocument supplies the document and fills the request, then
// OpenDocument carries the request out. A null result does not prove that nothing was opened,
// because a document that is not a CxDocument is opened as well but returned as null.
CxDocument* CxTabFormView::OpenDocument(LPCWSTR pszDocumentString, CRuntimeClass* pViewClass,
                                        CRuntimeClass* pPageClass) {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr)
        return nullptr;
    OpenDocumentData_ request;
    CDocument* pDoc = pApp->PreOpenDocument(pszDocumentString, pViewClass, request);
    if (pDoc == nullptr)
        return nullptr;
    CxDocument* pXDoc = pDoc->IsKindOf(RUNTIME_CLASS(CxDocument)) ? static_cast<CxDocument*>(pDoc) : nullptr;
    if (pXDoc != nullptr) {
        pXDoc->SetURLArray(nullptr);
        CView* pView = pXDoc->GetView();
        // Set between the two stages so that the view knows its page before the request is carried
        // out. A null page class drops an earlier choice and leaves OnNewUse with the preferred
        // tab.
        if (pView != nullptr && pView->IsKindOf(RUNTIME_CLASS(CxTabFormView)))
            static_cast<CxTabFormView*>(pView)->m_pShowClass = pPageClass;
    }
    if (pApp->OpenDocument(request) == nullptr)
        return nullptr;
    return pXDoc;
}
