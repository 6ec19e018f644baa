/*
 * Looks up items of an attached menu and passes the chosen command to the parent. Selecting by id
 * or by text runs through one search, then sets the button's text and notifies on request. A click
 * only sends the command and leaves the text alone, so the parent has to answer with a selection
 * to show the choice.
 */
#include "pelmarlib/controls/CxSelButton.h"

#include "pelmarlib/core/PopupMenus.h"
#include "platform/base/crt/WideString.h"

IMPLEMENT_DYNAMIC(CxSelButton, CExtButton)

BEGIN_MESSAGE_MAP(CxSelButton, CExtButton)
ON_CONTROL_REFLECT(BN_CLICKED, &CxSelButton::OnClicked)
END_MESSAGE_MAP()

namespace {

constexpr int kMaxItemText = 1000;

} // namespace

CxSelButton::CxSelButton() = default;

CxSelButton::~CxSelButton() = default;

void CxSelButton::SetPopupMenu(CMenu* pMenu, int bOwns) {
    // The flag is set after the menu; set first, it would speak for the previous menu while that
    // one is being replaced.
    m_menu = pMenu;
    m_menu.m_bOwns = bOwns ? TRUE : FALSE;
}

int CxSelButton::FindItem(bool bByID, UINT nID, LPCTSTR pszText, CString& text, UINT& nFoundID) const {
    CMenu* pMenu = m_menu.m_pObj;
    if (pMenu == nullptr || pMenu->m_hMenu == nullptr)
        return -1;
    const int nCount = pMenu->GetMenuItemCount();
    for (int i = 0; i < nCount; ++i) {
        TCHAR buffer[kMaxItemText + 1] = {};
        MENUITEMINFO info{};
        // GetMenuItemInfo writes the text length back into cch, so the structure and the buffer
        // are set up afresh for each item.
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING;
        info.dwTypeData = buffer;
        info.cch = kMaxItemText;
        if (!pMenu->GetMenuItemInfo(static_cast<UINT>(i), &info, TRUE))
            continue;
        if ((info.fType & MFT_SEPARATOR) != 0)
            continue;
        // A null text matches no item.
        const bool bMatch = bByID ? info.wID == nID : pszText != nullptr && _wcsicmp(buffer, pszText) == 0;
        if (bMatch) {
            text = buffer;
            nFoundID = info.wID;
            return i;
        }
    }
    return -1;
}

void CxSelButton::SendCommand(UINT nID) {
    // With the notification code and the control handle both zero, the parent receives this just
    // like a choice from its own menu.
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_COMMAND, static_cast<WPARAM>(nID & 0xFFFF), 0);
}

void CxSelButton::Choose(const CString& text, UINT nID, int bNotify) {
    if (m_hWnd != nullptr)
        SetWindowText(text);
    if (bNotify)
        SendCommand(nID);
}

BOOL CxSelButton::SelectByID(UINT nID, int bNotify) {
    CString text;
    UINT nFound = 0;
    if (FindItem(true, nID, nullptr, text, nFound) < 0)
        return FALSE;
    Choose(text, nFound, bNotify);
    return TRUE;
}

UINT CxSelButton::SelectByName(LPCTSTR pszText, int bNotify) {
    CString text;
    UINT nFound = 0;
    if (FindItem(false, 0, pszText, text, nFound) < 0)
        return 0xFFFFFFFF;
    Choose(text, nFound, bNotify);
    return nFound;
}

void CxSelButton::OnClicked() {
    // Without a menu there is nothing to choose from.
    if (m_menu.m_pObj == nullptr || m_menu.m_pObj->m_hMenu == nullptr)
        return;
    const UINT nCommand = XTrackPopupMenu(m_menu.m_pObj, this, xtpmReturnOnly | xtpmNoUpdate);
    CoActivateWindow(nullptr);
    // Zero means that the menu was closed without a choice.
    if (nCommand != 0)
        SendCommand(nCommand);
}

void* CxSelButton::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idCxSelButton)
        return this;
    return CExtButton::GetBaseClass(nID, pszName);
}
