#pragma once
// A group of check boxes or radio buttons of one form that together hold a bit mask as a bound value.
// The group lives as long as the co-window of its form (an attached helper owns it); its buttons are
// library buttons subclassed over the form's items and owned by the form's co-window.

#include "pelmarlib/controls/CConnectedField.h"
#include "platform/afx/CWnd.h"

#include <vector>

class CxButton;
class CConnectedItemButton_Helper;

class CConnectedItemButton : public CConnectedItem, public CxStateInString {
public:
    // Attaches itself to the window's co-window, which deletes it; without a co-window the caller
    // owns the group.
    CConnectedItemButton(CWnd* pParent, DWORD dwConnectionID);
    CConnectedItemButton(const CConnectedItemButton&) = delete;
    CConnectedItemButton& operator=(const CConnectedItemButton&) = delete;
    ~CConnectedItemButton() override;

    // Subclasses the parent's item with a library button for the bit; ignored after InitDone. Chains.
    CConnectedItemButton* AddButton(UINT nControlID, DWORD dwBit);
    void InitDone() { m_bAdding = 0; }

    BOOL ConnectedItemButton_isThisConnection(CWnd* pWnd, DWORD dwConnectionID) const;
    // Null when the group has no button.
    CWnd* ConnectedItemButton_GetFirstButton() const;

    // The OR of the checked buttons' bits; an empty group is 2, or the required-field error with 0x1.
    DX_RESULT SISSaveState(CxString& sValue) override;
    // Checks exactly the buttons whose bit is in the value, without marking the form modified.
    BOOL SISLoadState(LPCWSTR pszValue) override;
    BOOL ConnectedItem_OnFieldChanged(LPCWSTR pszValue, CConnectedItem* pSender) override;

    // idConnectedItemButton the group, idConnectedItem its item part, idStateInString its
    // state-string part, idBaseClass its CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    DWORD GetCurrentBits() const { return m_dwCurrentBits; }
    int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
    CWnd* GetParentWnd() const { return m_pParent; }

private:
    struct Entry {
        CxButton* pButton; // owned by the form's co-window (or by the group when the form has none)
        HWND hWnd;
        DWORD dwBit;
        bool bOwned;
    };
    // The button while its window and object live; null once either is gone.
    CxButton* LiveButton(const Entry& entry) const;

    CWnd* m_pParent = nullptr;
    DWORD m_dwConnectionID = 0;
    DWORD m_dwCurrentBits = 0;
    int m_bAdding = 1;
    std::vector<Entry> m_buttons;
    CConnectedItemButton_Helper* m_pHelper = nullptr; // the owner, while there is one

    friend class CConnectedItemButton_Helper;
};

// Owns a button group for the lifetime of its form's co-window.
class CConnectedItemButton_Helper : public CObject {
    DECLARE_DYNAMIC(CConnectedItemButton_Helper)
public:
    explicit CConnectedItemButton_Helper(CConnectedItemButton* pGroup);
    CConnectedItemButton_Helper(const CConnectedItemButton_Helper&) = delete;
    CConnectedItemButton_Helper& operator=(const CConnectedItemButton_Helper&) = delete;
    ~CConnectedItemButton_Helper() override;

    CConnectedItemButton* GetGroup() const { return m_pGroup; }

private:
    CConnectedItemButton* m_pGroup;

    friend class CConnectedItemButton;
};
