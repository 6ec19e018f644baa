/*
 * Keeps page dialogs in a map by id and shows one of them on the host form, in step with a
 * selector that holds a row per page. AddPage makes a page object and its row; the window is made
 * when SelectPage first needs it. SelectPage hides the old page, moves m_pCurrent, tells the
 * selector, then places and shows the new page. When pages go, the selector drops its row first,
 * then the page is erased and the row the selector now stands on is selected. InitMultiPageCoClass
 * comes before all this, as it supplies the selector, place control and page class.
 */
#include "pelmarlib/forms/CxMultiPageCoClass.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/forms/CxDialog.h"

namespace {

constexpr LPCWSTR kRemoveKey = u"CxMultiPageCoClass::RemovePage";

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

// Besides a null pointer, this catches a dialog object whose window was not created yet and a
// handle whose window is already destroyed.
bool HasWindow(const CWnd* pWnd) {
    return pWnd != nullptr && pWnd->m_hWnd != nullptr && ::IsWindow(pWnd->m_hWnd);
}

} // namespace

CxMultiPageCoClass::CxMultiPageCoClass() = default;

CxMultiPageCoClass::~CxMultiPageCoClass() {
    // A raw pointer into m_pages, which owns the dialogs, so it is dropped before they are
    // destroyed.
    m_pCurrent = nullptr;
    m_pages.clear();
}

void* CxMultiPageCoClass::GetBaseClass(UINT nID, LPCWSTR pszName) {
    (void)pszName;
    if (nID == idMultiPageCoClass)
        return this;
    // Callers cast the void* back to the type the id stands for, so the address must be that of
    // the virtual CBaseClass part, which can differ from this.
    if (nID == idBaseClass)
        return static_cast<CBaseClass*>(this);
    return nullptr;
}

// The call is virtual, so a host class that overrides GetBaseClass supplies its window. This
// class's own version gives null for idOwnWindow, which is why callers test the result with
// HasWindow.
CWnd* CxMultiPageCoClass::HostWnd() {
    // The most derived host answers for its own window.
    return static_cast<CWnd*>(static_cast<CBaseClass*>(this)->GetBaseClass(idOwnWindow));
}

void CxMultiPageCoClass::InitMultiPageCoClass(CxMultiPageCoClassSelector* pSelector, UINT nPlaceID,
                                              CRuntimeClass* pPageClass, int bAllowRemoveLast) {
    m_bAllowRemoveLast = bAllowRemoveLast;
    m_nPlaceID = nPlaceID;
    m_pSelector = pSelector;
    m_pPageClass = pPageClass;
    // Comes last, so the selector already finds all the new settings if it calls back.
    if (m_pSelector != nullptr)
        m_pSelector->MultiPageCoClass_UpdateControls();
}

long CxMultiPageCoClass::AddPage() {
    DATA data;
    if (m_pPageClass != nullptr) {
        CObject* pObject = m_pPageClass->CreateObject();
        data.pPage.reset(dynamic_cast<CxDialog*>(pObject));
        // An object that is not a CxDialog is deleted here, as data.pPage did not take it over.
        // The page is still registered, with a null dialog, and SelectPage has a branch for that.
        if (data.pPage == nullptr)
            delete pObject;
    }
    // The counter is not wound back on removal or Reset: after pages 1, 2, 3 and the removal of 3,
    // the next page is 4.
    const long nID = m_nNextID++;
    data.nID = nID;
    CString sText;
    sText.Format(Tr(u"Новая запись (%d)", u"CxMultiPageCoClass::AddPage"), static_cast<int>(nID));
    if (m_pSelector != nullptr)
        m_pSelector->MultiPageCoClass_Add(nID, sText,
                                          Tr(u"%s (дубликат %d)", u"CxMultiPageCoClass::UpdatePageTitle"));
    m_pages.emplace(nID, std::move(data));
    return nID;
}

CxDialog* CxMultiPageCoClass::GetPage(long nID) const {
    auto it = m_pages.find(nID);
    return it != m_pages.end() ? it->second.pPage.get() : nullptr;
}

std::vector<long> CxMultiPageCoClass::GetPageIDs() const {
    std::vector<long> ids;
    ids.reserve(m_pages.size());
    for (const auto& entry : m_pages)
        ids.push_back(entry.first);
    return ids;
}

// A null argument would match a page that has no dialog, so callers here rule out null first.
long CxMultiPageCoClass::GetPageID(CxDialog* pPage) const {
    for (const auto& [nID, data] : m_pages) {
        if (data.pPage.get() == pPage)
            return nID;
    }
    return -1;
}

int CxMultiPageCoClass::SelectPage(CxDialog* pPage) {
    const long nID = pPage != nullptr ? GetPageID(pPage) : -1;
    return nID != -1 ? SelectPage(nID) : 0;
}

int CxMultiPageCoClass::SelectPage(long nID) {
    CWnd* pHost = HostWnd();
    // Redraw is switched off just for a visible host, because WM_SETREDRAW with TRUE makes a
    // hidden window visible again.
    const bool bHostVisible = HasWindow(pHost) && pHost->IsWindowVisible();
    if (bHostVisible)
        pHost->SetRedraw(FALSE);
    // The old page gets WM_MULTIPAGE_HIDE while it is still on screen and current, so it can react
    // before it disappears.
    if (m_pCurrent != nullptr && HasWindow(m_pCurrent)) {
        m_pCurrent->SendMessage(WM_MULTIPAGE_HIDE, 0, 0);
        m_pCurrent->ShowWindow(SW_HIDE);
    }
    auto it = m_pages.find(nID);
    if (it == m_pages.end()) {
        if (bHostVisible) {
            pHost->SetRedraw(TRUE);
            pHost->Invalidate(TRUE);
        }
        return 0;
    }
    m_pCurrent = it->second.pPage.get();
    if (m_pCurrent != nullptr) {
        // The first selection creates the window inside the host; later ones find it and reuse it,
        // with whatever was entered in it.
        if (!HasWindow(m_pCurrent)) {
            CCoWnd* pHostCo = static_cast<CCoWnd*>(static_cast<CBaseClass*>(this)->GetBaseClass(idCoWnd));
            m_pCurrent->CreateInplaceWindow(pHostCo, pHost);
        }
        if (m_pSelector != nullptr)
            m_pSelector->MultiPageCoClass_Select(nID);
        // The page is placed while still hidden on a later selection, so it does not appear at its
        // old rectangle after the host was resized.
        MultiPageCoClass_OnSize();
        MultiPageCoClass_OnShow();
        // Tested again because creating the window may have failed.
        if (HasWindow(m_pCurrent)) {
            m_pCurrent->SendMessage(WM_MULTIPAGE_BEFORESHOW, 0, 0);
            if (!m_pCurrent->IsWindowVisible())
                m_pCurrent->ShowWindow(SW_SHOW);
            m_pCurrent->SendMessage(WM_MULTIPAGE_SHOWN, 0, 0);
        }
        if (bHostVisible) {
            pHost->SetRedraw(TRUE);
            if (HasWindow(m_pCurrent))
                m_pCurrent->Invalidate(TRUE);
            pHost->Invalidate(TRUE);
        }
        // The change button is offered when the page window exists but is disabled, that is
        // read-only; EnableEdit is what enables such a window.
        if (m_pSelector != nullptr)
            m_pSelector->MultiPageCoClass_EnableChangeButton(HasWindow(m_pCurrent) &&
                                                             !m_pCurrent->IsWindowEnabled());
    } else {
        if (m_pSelector != nullptr)
            m_pSelector->MultiPageCoClass_Select(nID);
        if (bHostVisible) {
            pHost->SetRedraw(TRUE);
            pHost->Invalidate(TRUE);
        }
    }
    MultiPageCoClass_OnSelect();
    return 1;
}

int CxMultiPageCoClass::RemovePage() {
    if (m_bAllowRemoveLast == 0 && m_pages.size() < 2) {
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(Tr(u"Это последняя запись. Ее удалить нельзя.", kRemoveKey));
        return 0;
    }
    if (m_pages.empty() || m_pSelector == nullptr)
        return 0;
    // The page to remove is the selector's current row, not m_pCurrent.
    const long nID = m_pSelector->MultiPageCoClass_GetRowID();
    if (nID == -1)
        return 0;
    if (YesNo(Tr(u"Вы действительно желаете удалить текущую запись?", kRemoveKey),
              Tr(u"Удаление записи", kRemoveKey)) != IDYES)
        return 0;
    CWnd* pHost = HostWnd();
    if (HasWindow(pHost))
        pHost->SetRedraw(FALSE);
    // The selector can refuse with 0; nothing has been changed in the map by then, so redraw is
    // restored and the page stays.
    if (m_pSelector->MultiPageCoClass_Delete(nID) == 0) {
        if (HasWindow(pHost))
            pHost->SetRedraw(TRUE);
        return 0;
    }
    // Has to precede the erase, which destroys the dialog: GetPage could no longer find it, and
    // m_pCurrent would dangle.
    if (GetPage(nID) == m_pCurrent)
        m_pCurrent = nullptr;
    m_pages.erase(nID);
    // The page is already gone here, so an override gets just the id and GetPage gives null for
    // it.
    MultiPageCoClass_OnRemovePage(nID);
    m_pCurrent = nullptr;
    const long nSelected = m_pSelector->MultiPageCoClass_GetRowID();
    // With no row left, the controls lying over the place come back into view.
    if (nSelected == -1)
        ShowHidePlaceControls(SW_SHOW);
    else
        SelectPage(nSelected);
    if (HasWindow(pHost)) {
        pHost->SetRedraw(TRUE);
        if (HasWindow(m_pCurrent))
            m_pCurrent->Invalidate(TRUE);
        pHost->Invalidate(TRUE);
    }
    return 1;
}

void CxMultiPageCoClass::Reset() {
    if (m_pSelector == nullptr) {
        m_pCurrent = nullptr;
        m_pages.clear();
        return;
    }
    // A 0 from MultiPageCoClass_Delete is the one way out of the loop, so a selector has to return
    // it once no row is left and the id passed is -1.
    for (;;) {
        const long nID = m_pSelector->MultiPageCoClass_GetRowID();
        if (m_pSelector->MultiPageCoClass_Delete(nID) == 0)
            break;
        m_pCurrent = nullptr;
        m_pages.erase(nID);
        const long nSelected = m_pSelector->MultiPageCoClass_GetRowID();
        if (nSelected == -1)
            ShowHidePlaceControls(SW_SHOW);
        else
            SelectPage(nSelected);
    }
}

void CxMultiPageCoClass::UpdatePageTitle(CxDialog* pPage) {
    // The current page may itself be null, when nothing is selected or the page has no dialog; the
    // id then stays -1 and nothing is set.
    if (pPage == nullptr)
        pPage = m_pCurrent;
    const long nID = pPage != nullptr ? GetPageID(pPage) : -1;
    if (nID == -1 || m_pSelector == nullptr)
        return;
    m_pSelector->MultiPageCoClass_SetTitle(nID, pPage->GetTitle(),
                                           Tr(u"%s (дубликат %d)", u"CxMultiPageCoClass::UpdatePageTitle"));
}

void CxMultiPageCoClass::EnableEdit() {
    if (HasWindow(m_pCurrent))
        m_pCurrent->EnableWindow(TRUE);
}

void CxMultiPageCoClass::MoveFirst() {
    if (m_pSelector != nullptr)
        m_pSelector->MultiPageCoClass_MoveFirst();
}

void CxMultiPageCoClass::MoveLast() {
    if (m_pSelector != nullptr)
        m_pSelector->MultiPageCoClass_MoveLast();
}

void CxMultiPageCoClass::MultiPageCoClass_OnSize() {
    CWnd* pHost = HostWnd();
    if (!HasWindow(m_pCurrent) || !HasWindow(pHost))
        return;
    HWND hPlace = ::GetDlgItem(pHost->m_hWnd, static_cast<int>(m_nPlaceID));
    if (hPlace == nullptr)
        return;
    CRect rc;
    ::GetWindowRect(hPlace, &rc);
    // MoveWindow wants the host's client coordinates. With the client origin at screen (250,150),
    // a place at (300,200)-(700,500) becomes (50,50)-(450,350).
    pHost->ScreenToClient(&rc);
    m_pCurrent->MoveWindow(&rc, TRUE);
}

void CxMultiPageCoClass::ShowHidePlaceControls(int nCmdShow) {
    CWnd* pHost = HostWnd();
    if (!HasWindow(pHost))
        return;
    HWND hPlace = ::GetDlgItem(pHost->m_hWnd, static_cast<int>(m_nPlaceID));
    if (hPlace == nullptr)
        return;
    InsideWindowsMap inside;
    GetInsideWindows(hPlace, inside, 1, 1, 0);
    for (POSITION pos = inside.GetStartPosition(); pos != nullptr;) {
        HWND hWnd = nullptr;
        char c = 0;
        inside.GetNextAssoc(pos, hWnd, c);
        // The place control itself is left as it is, even if the map contains it.
        if (hWnd != hPlace && ::IsWindow(hWnd))
            ::ShowWindow(hWnd, nCmdShow);
    }
}
