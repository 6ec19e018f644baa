#pragma once
// One pop-up menu of a menu resource, shown for a window with the library's menu look.

#include "platform/afx/CMenu.h"
#include "platform/base/object/CObject.h"

class CWnd;

class CxPopupMenu : public CObject {
    DECLARE_DYNAMIC(CxPopupMenu)
public:
    // With a menu id the pop-up at the index is loaded at once.
    explicit CxPopupMenu(UINT nMenuID = 0, int nSubMenu = 0);
    CxPopupMenu(const CxPopupMenu&) = delete;
    CxPopupMenu& operator=(const CxPopupMenu&) = delete;
    ~CxPopupMenu() override;

    // 0 when the resource does not load or has no pop-up at the index.
    int LoadPopupMenu(UINT nMenuID, int nSubMenu);
    // XTrackPopupMenu over the pop-up: the chosen command, 0 for none or without a menu.
    UINT TrackMenu(CWnd* pWnd, DWORD dwFlags);
    CMenu* GetPopup() const { return m_pPopup; }

private:
    CMenu m_menu;
    CMenu* m_pPopup = nullptr;
};
