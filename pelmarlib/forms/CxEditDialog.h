#pragma once
// The dialog editors lists open one record in: CxDialogEdit loads its record in OnLoad and stores it
// in OnStore; CxEditDialog captions its OK button with the action and stores through its co-form
// step; CxEditDialogControl is the same run as a child-control dialog over the form view of the list.
// CxDialogTool is a small tool dialog of a window: one per window and class, shown while the focus
// stays with that window, removed with OK or Cancel.

#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/CxDialogControl.h"
#include "pelmarlib/forms/DXForm.h"

constexpr UINT idDialogEdit = 19234;
constexpr UINT idEditDialog = 19218;
// The tool dialog's focus-following timer.
constexpr UINT_PTR kDialogToolTimer = 5570;

class CxDialogEdit : public CxDialog, public CDXForm {
    DECLARE_DYNAMIC(CxDialogEdit)
protected:
    explicit CxDialogEdit(UINT nIDTemplate, CWnd* pParent = nullptr);

public:
    static CDXForm* CreateDXForm_CxDialogEdit(CCoWnd* pParent, LPCWSTR pszKey, CRuntimeClass* pClass);

    CCoWndEx* GetDXCoWndEx() override { return this; }
    // 1 when the run ended with OK.
    int DoDXForm() override;
    void ReleaseDXForm() override;
    void UpdateWindowTitle() override;
    // 19234 the dialog, then the dialog's ids, 19164 the form part.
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

// The caption of an editor's OK button for the action; null keeps the template's.
LPCWSTR EditActionOKCaption(EditActions action);

class CxEditDialog : public CxDialog, public CDXForm {
    DECLARE_DYNAMIC(CxEditDialog)
public:
    explicit CxEditDialog(UINT nIDTemplate, CWnd* pParent = nullptr);

    static CDXForm* CreateDXForm_CxEditDialog(CCoWnd* pParent, LPCWSTR pszKey, CRuntimeClass* pClass);

    CCoWndEx* GetDXCoWndEx() override { return this; }
    // The record was stored while the dialog ran: always 0.
    int DoDXForm() override;
    void ReleaseDXForm() override;
    // The key of the record the nearest editor above belongs to; empty when none.
    CString GetParentDXIndex();
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    BOOL OnInitDialog() override;

protected:
    // The dialog's exchange, then the record's action.
    int OnApply() override;
    void OnPostSubclass() override;
};

class CxEditDialogControl : public CxDialogControl, public CDXForm {
    DECLARE_DYNCREATE(CxEditDialogControl)
public:
    explicit CxEditDialogControl(CWnd* pParent = nullptr);

    static CDXForm* CreateDXForm_CxEditDialogControl(CCoWnd* pParent, LPCWSTR pszKey, CRuntimeClass* pClass);

    CCoWndEx* GetDXCoWndEx() override { return this; }
    // Runs over the form view that shows the list; always 0.
    int DoDXForm() override;
    void ReleaseDXForm() override;
    CString GetParentDXIndex();
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override { (void)pDX; }

protected:
    int OnApply() override;
    void OnPostSubclass() override;
};

class CxDialogTool : public CxDialog {
    DECLARE_DYNAMIC(CxDialogTool)
protected:
    explicit CxDialogTool(UINT nIDTemplate, CWnd* pParent = nullptr);

public:
    // Shows the host's tool of the class, made when it has none; 0 when none can be shown.
    static int CreateTool(CWnd* pHost, CRuntimeClass* pClass);

    CWnd* GetHostWnd() const { return m_pHost; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FollowFocus();
    void RemoveFromHost();

    CWnd* m_pHost = nullptr;
    CCoWnd* m_pFocusCoWnd = nullptr;
    CWnd* m_pLastFocus = nullptr;
    int m_bAttached = 0;
};
