#pragma once
// Dialogs over the layer's dialog manager: made from a template (controls, WM_SETFONT, the first
// WM_SIZE, then WM_INITDIALOG, which reaches OnInitDialog through DefWindowProc and the dialog
// procedure), modal (DoModal: the owner disabled for the run and enabled again, RunModalLoop with
// WM_KICKIDLE, EndDialog from anywhere, OnInitDialog included) or modeless (Create, CreateIndirect),
// and data exchange with the controls (UpdateData, CDataExchange, DDX_Control, DDX_Text).

#include "platform/afx/CWnd.h"

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless.
    virtual BOOL Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    virtual BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr,
                                HINSTANCE hInst = nullptr);
    // Modal, from the template named at construction or given here.
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
    virtual INT_PTR DoModal();
    // Ends the modal loop (or marks a modeless dialog ended) with the result; the window stays until
    // DoModal or its owner destroys it.
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnSetFont(CFont* pFont);
    BOOL PreTranslateMessage(MSG* pMsg) override;

    DWORD GetDefID() const;
    void SetDefID(UINT nID);
    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);

    LPCTSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;
    HWND m_hWndTop = nullptr; // the top-level window DoModal disabled besides the owner

protected:
    virtual void OnOK();
    virtual void OnCancel();
    // The owner of a modal run, as the framework picks it; PostModal undoes what PreModal changed.
    HWND PreModal();
    void PostModal();

    LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    LRESULT HandleSetFont(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    CString m_strTemplateName;
    void OnOKCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }
};

// The context of one UpdateData: the direction, the dialog and the control to come back to when a
// value fails.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    UINT m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;

    // The control's window (the failing one, should validation fail after it).
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Gives the focus back to the last control prepared (selecting an edit's text) and throws a
    // CUserException, which UpdateData catches.
    [[noreturn]] void Fail();
};

// Binds a control object to the dialog's control (subclassing it) on the first exchange.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// The control's text as text or as a whole number; a number that does not read fails the exchange.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
// At most nChars characters when saving; more fails the exchange.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
