/*
 * Shows a bit mask through a group of buttons on one form. Loading a value checks the buttons
 * whose bit is set, and saving ORs the bits of the checked ones. The constructor attaches a helper
 * to the form's co-window, and group and helper point at each other so that whichever is deleted
 * first unhooks the other. AddButton calls belong before InitDone.
 */
#include "pelmarlib/controls/CConnectedItemButton.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "platform/base/crt/WideNumber.h"

IMPLEMENT_DYNAMIC(CConnectedItemButton_Helper, CObject)

namespace {

CCoWnd* CoWndOfWindow(CWnd* pWnd) {
    return g_pThisAPP != nullptr && pWnd != nullptr ? g_pThisAPP->GetCoWnd(pWnd) : nullptr;
}

} // namespace

// ---- CConnectedItemButton_Helper

CConnectedItemButton_Helper::CConnectedItemButton_Helper(CConnectedItemButton* pGroup) : m_pGroup(pGroup) {
    if (m_pGroup != nullptr)
        m_pGroup->m_pHelper = this;
}

CConnectedItemButton_Helper::~CConnectedItemButton_Helper() {
    CConnectedItemButton* group = m_pGroup;
    // Both links are cut before the delete, so the group's destructor does not reach back into
    // this half-destroyed helper.
    m_pGroup = nullptr;
    if (group != nullptr) {
        group->m_pHelper = nullptr;
        delete group;
    }
}

// ---- CConnectedItemButton

CConnectedItemButton::CConnectedItemButton(CWnd* pParent, DWORD dwConnectionID)
    : m_pParent(pParent), m_dwConnectionID(dwConnectionID) {
    if (CCoWnd* co = CoWndOfWindow(pParent))
        co->AddWindowAttachedObject(new CConnectedItemButton_Helper(this));
}

CConnectedItemButton::~CConnectedItemButton() {
    // Deleted directly: the form's co-window must not delete the group again.
    if (m_pHelper != nullptr) {
        // The helper stays attached to the co-window, but with no group its destructor deletes
        // nothing.
        m_pHelper->m_pGroup = nullptr;
        m_pHelper = nullptr;
    }
    for (Entry& e : m_buttons) {
        if (e.bOwned)
            delete e.pButton;
    }
    m_buttons.clear();
}

CxButton* CConnectedItemButton::LiveButton(const Entry& entry) const {
    if (entry.pButton == nullptr || entry.hWnd == nullptr || !::IsWindow(entry.hWnd))
        return nullptr;
    // The window may live on without its button object, or the handle may be reused, so the
    // permanent map must still give this button. The stored pointer is compared here, not
    // dereferenced.
    CWnd* wnd = CWnd::FromHandlePermanent(entry.hWnd);
    return wnd == entry.pButton ? entry.pButton : nullptr;
}

CConnectedItemButton* CConnectedItemButton::AddButton(UINT nControlID, DWORD dwBit) {
    if (!m_bAdding || m_pParent == nullptr || m_pParent->m_hWnd == nullptr)
        return this;
    auto* button = new CxButton();
    if (!button->SubclassDlgItem(nControlID, m_pParent)) {
        delete button;
        return this;
    }
    bool bOwned = true;
    // With a co-window the button is handed over to it and bOwned becomes false; otherwise the
    // group's destructor deletes it.
    if (CCoWnd* co = CoWndOfWindow(m_pParent)) {
        auto* coEx = static_cast<CCoWndEx*>(co->GetBaseClass(idCoWndEx, nullptr));
        CCoWnd* owner = coEx != nullptr ? static_cast<CCoWnd*>(coEx) : co;
        button->SetCoParent(owner);
        owner->AddWindowAttachedObject(button);
        bOwned = false;
    }
    m_buttons.push_back(Entry{button, button->m_hWnd, dwBit, bOwned});
    // A value loaded before this button was added still shows on it.
    if ((m_dwCurrentBits & dwBit) != 0)
        button->SendMessage(BM_SETCHECK, BST_CHECKED);
    return this;
}

BOOL CConnectedItemButton::ConnectedItemButton_isThisConnection(CWnd* pWnd, DWORD dwConnectionID) const {
    return pWnd == m_pParent && dwConnectionID == m_dwConnectionID ? TRUE : FALSE;
}

CWnd* CConnectedItemButton::ConnectedItemButton_GetFirstButton() const {
    return m_buttons.empty() ? nullptr : m_buttons.front().pButton;
}

// With bits 1, 2 and 4 and the first and last checked, the text is "5". With none checked it is
// "0" and the result tells that the group is empty. A mixed check state counts as checked.
DX_RESULT CConnectedItemButton::SISSaveState(CxString& sValue) {
    DWORD bits = 0;
    for (const Entry& e : m_buttons) {
        CxButton* button = LiveButton(e);
        if (button != nullptr && button->SendMessage(BM_GETCHECK) != 0)
            bits |= e.dwBit;
    }
    sValue.Format(u"%d", static_cast<int>(bits));
    if (bits == 0)
        return (GetDXFlags() & 0x1) != 0 ? SISSetLastErrorRequiredField() : 2;
    return 1;
}

BOOL CConnectedItemButton::SISLoadState(LPCWSTR pszValue) {
    // Kept even when no button is live, for AddButton. Null means 0 and unchecks the whole group.
    m_dwCurrentBits = pszValue != nullptr ? static_cast<DWORD>(_wtol(pszValue)) : 0;
    for (const Entry& e : m_buttons) {
        CxButton* button = LiveButton(e);
        if (button == nullptr)
            continue;
        button->DisableModify();
        button->SendMessage(BM_SETCHECK, (m_dwCurrentBits & e.dwBit) != 0 ? BST_CHECKED : BST_UNCHECKED);
        button->EnableModify();
    }
    return TRUE;
}

BOOL CConnectedItemButton::ConnectedItem_OnFieldChanged(LPCWSTR pszValue, CConnectedItem* pSender) {
    // The sender's buttons already show the value.
    if (pSender != this)
        SISLoadState(pszValue);
    return TRUE;
}

void* CConnectedItemButton::GetBaseClass(UINT nID, LPCWSTR pszName) {
    (void)pszName;
    switch (nID) {
    case idConnectedItemButton:
        return static_cast<CConnectedItemButton*>(this);
    case idConnectedItem:
        return static_cast<CConnectedItem*>(this);
    case idStateInString:
        return static_cast<CxStateInString*>(this);
    case idBaseClass:
        return static_cast<CBaseClass*>(this);
    default:
        return nullptr;
    }
}
