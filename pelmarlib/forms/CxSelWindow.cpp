#include "pelmarlib/forms/CxSelWindow.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/forms/CCoWnd.h"

void* CxSelRequester::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idSelRequester) {
        return static_cast<CxSelRequester*>(this);
    }
    return CRemovebleParent::GetBaseClass(nID, pszName);
}

void CxSelWindow::StartSelectMode(CBaseClass* pRequester, LPCWSTR pszText, LONG nValue) {
    m_pRequester = pRequester;
    m_sSelectText = pszText != nullptr ? pszText : u"";
    m_nSelectValue = nValue;
    if (auto* pCo = static_cast<CCoWnd*>(GetBaseClass(idCoWnd))) {
        pCo->CoActivateWindow(nullptr);
    }
}

int CxSelWindow::IsSelectMode() {
    return m_pRequester != nullptr && g_pThisAPP != nullptr &&
                   g_pThisAPP->IsObjectExists(m_pRequester, u"CxSelRequester")
               ? 1
               : 0;
}

CxSelRequester* CxSelWindow::GetSelectRequester() {
    return IsSelectMode() != 0 ? static_cast<CxSelRequester*>(m_pRequester->GetBaseClass(idSelRequester))
                               : nullptr;
}

void CxSelWindow::ClearSelectRequester() {
    m_pRequester = nullptr;
    m_sSelectText.Empty();
}

int CxSelWindow::ReturnSelect(LONG nID) {
    CxSelRequester* pRequester = GetSelectRequester();
    if (pRequester == nullptr) {
        return 0;
    }
    CBaseClass* pBase = m_pRequester;
    // The requester hears the choice while the window is still in select mode for it, so it can
    // still read the text and value it passed; a copy of the text, as the answer may change it.
    const CString sText = m_sSelectText;
    pRequester->OnSelect(nID, sText.GetString());
    ClearSelectRequester();
    // The requester may have gone with its answer.
    if (g_pThisAPP == nullptr || !g_pThisAPP->IsObjectExists(pBase, u"CxSelRequester")) {
        return 1;
    }
    auto* pWnd = static_cast<CWnd*>(pBase->GetBaseClass(idOwnWindow));
    if (pWnd == nullptr) {
        if (auto* pCo = static_cast<CCoWnd*>(pBase->GetBaseClass(idCoWnd))) {
            pWnd = pCo->GetWnd();
        }
    }
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || !::IsWindow(pWnd->m_hWnd)) {
        return 1;
    }
    if (HWND hParent = ::GetParent(pWnd->m_hWnd)) {
        ::SendMessage(hParent, WM_XCOMMAND, 0x10000, reinterpret_cast<LPARAM>(pWnd->m_hWnd));
    }
    return 1;
}

void* CxSelWindow::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idSelWindow) {
        return static_cast<CxSelWindow*>(this);
    }
    return CBaseClass::GetBaseClass(nID, pszName);
}
