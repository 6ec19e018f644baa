#pragma once
// The window toolkit's button, built on the library button so that every toolkit button on a form has
// the co-window, dependent windows and state of a CxButton: a click on a check box or radio button
// marks the form modified, a push button does not. It adds an icon drawn with the caption (alone and
// centred when the caption is empty, else at the left), a tool tip text and an optional drop-down
// menu whose chosen command goes to the parent as the button's own command.

#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/core/CxObj.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/controls/CToolTipCtrl.h"

#include <memory>

class CExtButton : public CxButton {
    DECLARE_DYNAMIC(CExtButton)
public:
    CExtButton();
    ~CExtButton() override;

    // The icon resource at 16 x 16 pixels; 0 removes it. FALSE when the resource does not load (the
    // button then has no icon).
    BOOL SetIcon(UINT nIconID);
    // With a picture of its own for the disabled button (0: the icon drawn grey). FALSE when the
    // icon does not load; a disabled picture that does not load leaves the grey look.
    BOOL SetIcon(UINT nIconID, UINT nDisabledIconID);
    using CxButton::SetIcon; // the framework's picture of a BS_ICON button
    BOOL HasIcon() const { return m_icon.GetIcon() != nullptr; }
    BOOL HasDisabledIcon() const { return m_disabledIcon.GetIcon() != nullptr; }
    // Shown by the button's own tool tip while the pointer rests on it; an empty text removes it.
    void SetTooltipText(LPCTSTR pszText);
    const CString& GetTooltipText() const { return m_sTooltip; }
    CToolTipCtrl* GetToolTipCtrl() const { return m_tip.get(); }

    // Check boxes, radio buttons and three-state buttons.
    BOOL SupportsCheck() const;

    // The drop-down menu opened by a click; bOwns decides whether the button deletes it.
    void SetButtonMenu(CMenu* pMenu, int bOwns);
    CMenu* GetButtonMenu() const { return m_buttonMenu.m_pObj; }
    // The last command chosen from the drop-down menu, as OnTrackMenuCommand left it.
    UINT GetMenuResult() const { return m_nMenuResult; }

protected:
    // Marks the form modified for checkable kinds, then the library button's click handling.
    virtual void _DoClick();
    // false without a menu; otherwise shows it and passes a chosen command on (see the .cpp).
    virtual bool _OnTrackPopup(bool bSelectAny);
    // The result the button keeps for a command chosen from its menu.
    virtual UINT OnTrackMenuCommand(UINT nCmd) { return nCmd; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnExtClicked();
    void PaintIcon();
    // Makes, updates or empties the tool tip for the stored text once the window exists.
    void SyncTooltip();

    DECLARE_MESSAGE_MAP()

private:
    CxIcon m_icon;
    CxIcon m_disabledIcon;
    CString m_sTooltip;
    std::unique_ptr<CToolTipCtrl> m_tip;
    CxObj<CMenu*> m_buttonMenu;
    UINT m_nMenuResult = 0;
    BOOL m_bTracking = FALSE;
};
