#pragma once
// A dialog that lives inside another window: placed on a form as a custom control of the form's
// template (and recreated from its own template at the same place), run over a form view as a child
// while the form waits in the dialog's own modal loop, or shown over a window that it disables until
// it closes. It hides while the user works in another MDI child and comes back with its own.
// CxDialogControlEdit adds the editing of one record.

#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/DXForm.h"

constexpr UINT idDialogControlEdit = 19156;
// The focus-following timers of a run inside the parent and of a run over an owner.
constexpr UINT_PTR kDialogControlModalTimer = 5570;
constexpr UINT_PTR kDialogControlOwnedTimer = 6486;
// The close-tab command.
constexpr UINT ID_CLOSE_TAB = 5668;

class CxDialogControl : public CxDialog {
    DECLARE_DYNAMIC(CxDialogControl)
public:
    explicit CxDialogControl(UINT nIDTemplate, CWnd* pParent = nullptr);
    explicit CxDialogControl(LPCWSTR pszTemplateName, CWnd* pParent = nullptr);
    ~CxDialogControl() override;

    // Shows the dialog over the owner, disabling it until the dialog closes; returns at once. The
    // owner's co-window owns the dialog from then on.
    virtual void DoModal2(CWnd* pOwner);
    using CxDialog::DoModal2;

    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;
    // Runs inside the parent window (a form view) in the dialog's own modal loop; -1 when the
    // template is missing or the run failed.
    INT_PTR DoModal() override;
    BOOL DestroyWindow() override;
    // 0 for a placeholder still waiting for its recreation: it must not exchange data.
    int IsSafeDoDataExchange() const { return m_bCreatedByCode; }
    // Siblings leave the dialog's rectangle out of their painting while it is shown.
    void UpdateClipRegions(int bOn);
    // Where messages collected meanwhile are shown when the dialog comes back; null: the main window.
    void SetMessageCoWnd(CCoWnd* pCoWnd) { m_pMessageCoWnd = pCoWnd; }

    // Only the dialog's own registered processors.
    CCoWnd* CanProcessCommand(UINT nID) override;
    // Close tab, Cancel and OK; nothing else.
    void ProcessCommand(UINT nID) override;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnRecreateWindow(WPARAM wParam, LPARAM lParam);
    void OnFollowFocus();

    int m_bCreatedByCode = 0;
    CCoWnd* m_pMessageCoWnd = nullptr;
    CWnd* m_pLastFocus = nullptr;
    CxObj<CoWndEnabledMap*> m_pStateMap;
};

class CxDialogControlEdit : public CxDialogControl, public CDXForm {
    DECLARE_DYNAMIC(CxDialogControlEdit)
protected:
    explicit CxDialogControlEdit(UINT nIDTemplate, CWnd* pParent = nullptr);

public:
    // The editor factory a list installs: an object of the class, or null.
    static CDXForm* CreateDXForm_CxDialogControlEdit(CCoWnd* pParent, LPCWSTR pszKey, CRuntimeClass* pClass);

    CCoWndEx* GetDXCoWndEx() override { return this; }
    // 1 when the run ended with OK.
    int DoDXForm() override;
    void ReleaseDXForm() override;

    // The title, ": ", the action's title and "*" while modified.
    void UpdateWindowTitle() override;
    // 19156 the dialog, then the dialog's ids, 19164 the form part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    BOOL OnInitDialog() override;

protected:
    // 0 closes the dialog at once.
    virtual int OnLoad() { return 1; }
    virtual int OnStore() { return ApplyDXFormAction(); }

    void OnOK() override;
    void OnSavedOnClose() override;
    void OnPostSubclass() override;
};
