#pragma once
// A push button offering a choice from a drop-down menu: a click opens the menu under the button and
// the chosen command goes to the button's parent as WM_COMMAND; the form then shows the choice on the
// button by selecting the menu item by id or by text.

#include "pelmarlib/controls/CExtButton.h"
#include "pelmarlib/core/CxObj.h"
#include "platform/afx/CMenu.h"

enum : UINT {
    idCxSelButton = 20025,
};

class CxSelButton : public CExtButton {
    DECLARE_DYNAMIC(CxSelButton)
public:
    CxSelButton();
    ~CxSelButton() override;

    // Takes the menu, deleting the previous one when it was owned; bOwns decides whether the button
    // deletes this one.
    void SetPopupMenu(CMenu* pMenu, int bOwns);
    CMenu* GetPopupMenu() const { return m_menu.m_pObj; }

    // The first top-level item with the command id becomes the button's text; with bNotify the
    // parent gets the command. FALSE when no item has the id.
    BOOL SelectByID(UINT nID, int bNotify);
    // The same by item text (case-insensitive); returns the item's command id, 0xFFFFFFFF for none.
    UINT SelectByName(LPCTSTR pszText, int bNotify);

    // 20025 the button itself; every other id as the library button answers it.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    void OnClicked();

    DECLARE_MESSAGE_MAP()

private:
    // Position of the first matching top-level item, -1 for none; its text and id are given back.
    int FindItem(bool bByID, UINT nID, LPCTSTR pszText, CString& text, UINT& nFoundID) const;
    void Choose(const CString& text, UINT nID, int bNotify);
    void SendCommand(UINT nID);

    CxObj<CMenu*> m_menu;
};
