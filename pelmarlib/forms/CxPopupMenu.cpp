/*
 * Loads a menu resource and tracks one of its pop-ups. The object owns the loaded menu, while
 * m_pPopup merely points into it and is valid until the next load.
 */
#include "pelmarlib/forms/CxPopupMenu.h"

#include "pelmarlib/core/PopupMenus.h"

IMPLEMENT_DYNAMIC(CxPopupMenu, CObject)

CxPopupMenu::CxPopupMenu(UINT nMenuID, int nSubMenu) {
    if (nMenuID != 0) {
        LoadPopupMenu(nMenuID, nSubMenu);
    }
}

CxPopupMenu::~CxPopupMenu() {
    if (m_menu.m_hMenu != nullptr) {
        m_menu.DestroyMenu();
    }
}

int CxPopupMenu::LoadPopupMenu(UINT nMenuID, int nSubMenu) {
    if (m_menu.m_hMenu != nullptr) {
        m_menu.DestroyMenu();
    }
    // Cleared first, so after a failed load TrackMenu returns 0 instead of using the destroyed
    // menu.
    m_pPopup = nullptr;
    if (!m_menu.LoadMenu(nMenuID)) {
        return 0;
    }
    m_pPopup = m_menu.GetSubMenu(nSubMenu);
    return m_pPopup != nullptr ? 1 : 0;
}

UINT CxPopupMenu::TrackMenu(CWnd* pWnd, DWORD dwFlags) {
    return m_pPopup != nullptr ? XTrackPopupMenu(m_pPopup, pWnd, dwFlags) : 0;
}
