#pragma once
// The control binder: a form's data-exchange routine makes one on the stack and binds each control to
// a record field. Loading formats the field's value into the control; saving normalises the control's
// text, validates it and stores it in the record. A refused value shows an error balloon at the
// control, focuses it and aborts the whole exchange, so nothing is saved.

#include <vector>

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/DXFlags.h"
#include "platform/afx/CDialog.h"

class CAutoCompleteManager;
class CCoWnd;
class CDateTimeCtrlEx;
class CDateTimeEditCtrl;
class CDXForm;
class CDXRecord;
class CFlatEdit;
class CFont;
class CRichEditCtrl;
class CStringReformater;
class CxButton;
class CxEditControl;
class CxField;

constexpr UINT idDXXExt = 19167;
constexpr UINT idDXXEdit = 19168;
constexpr UINT idDXXButton = 19169;

// Rewrites values of flat edits on their way, for forms that show another unit than they store.
class CDXX_Preprocessor {
public:
    virtual ~CDXX_Preprocessor() = default;
    // Before validation; FALSE fails the exchange.
    virtual BOOL OnSaveValue(CString& sValue, UINT nControlID) = 0;
    // After the stored value was formatted.
    virtual void OnLoadValue(CString& sValue, UINT nControlID) = 0;
};

class CDXX;

// What a binding hands back so the form can set more of it in the same statement. It belongs to
// the binder and lives until the binder's next binding that returns a handle.
class CDXXExt : public virtual CBaseClass {
public:
    CDXXExt(CDXX* pDXX, CCoWnd* pCoWnd, DWORD dwFlags, CWnd* pWnd);

    // The application's tip of the key becomes the control's tip on the form (CCoWnd::SetHelpID).
    CDXXExt* SetHelpID(LPCWSTR pszKey);
    // Loading, when the last state-text exchange was not empty: ticks the check box.
    CDXXExt* CheckNotEmpty(UINT nCheckBoxID);
    CDXXExt* SetCoWndName(LPCWSTR pszName);
    CDXXExt* SetWindowTextW(LPCWSTR pszText);
    CDXXExt* SetFont(CFont* pFont);

    CCoWnd* GetCoWnd() const { return m_pCoWnd; }
    CWnd* GetControlWnd() const { return m_pWnd; }
    DWORD GetFlags() const { return m_dwFlags; }

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    CDXX* m_pDXX;
    CCoWnd* m_pCoWnd;
    DWORD m_dwFlags;
    CWnd* m_pWnd;
};

class CDXXEdit : public CDXXExt {
public:
    CDXXEdit(CDXX* pDXX, CFlatEdit* pEdit, DWORD dwFlags);
    // Loads the dictionary and gives its manager to the edit.
    CDXXEdit* SetACC(LPCWSTR pszDictionary);
    CFlatEdit* GetEdit() const { return m_pEdit; }
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

private:
    CFlatEdit* m_pEdit;
};

class CDXXButton : public CDXXExt {
public:
    CDXXButton(CDXX* pDXX, CxButton* pButton, DWORD dwFlags);
    CxButton* GetButton() const { return m_pButton; }
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

private:
    CxButton* m_pButton;
};

class CDXX {
public:
    // A group of radio buttons (one value each) or check boxes (one bit each) over one field, opened
    // by DXRadioGroup or DXCheckGroup and closed by End.
    class CDXXRadioGroup {
    public:
        CDXXRadioGroup(CDXX* pDXX, LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption, BOOL bCheckGroup);
        CDXXRadioGroup(const CDXXRadioGroup&) = delete;
        CDXXRadioGroup& operator=(const CDXXRadioGroup&) = delete;
        ~CDXXRadioGroup();

        CDXXRadioGroup* DXButton(UINT nID, LONG nValue, LPCWSTR pszTip = nullptr,
                                 CRuntimeClass* pClass = nullptr);
        CDXXRadioGroup* SetDefaultValue(LONG nValue);
        CDXXRadioGroup* SetButtonText(LPCWSTR pszText);
        // The last button enables the window with its check state.
        CDXXRadioGroup* Attach(CWnd* pWnd);
        CDXXRadioGroup* Attach(UINT nID);
        // The group's bits live in the masked bits of the variable; with bAlsoStore the field too.
        CDXXRadioGroup* Group(LONG* pTarget, LONG nMask, BOOL bAlsoStore);
        CDXXRadioGroup* CheckNotEmpty(CWnd* pButton);
        CDXXRadioGroup* CheckNotEmpty(UINT nID);
        CDXXRadioGroup* GetResult(LONG& nValue);
        // Stores (saving) or finishes showing (loading) the group, deletes it and returns the binder.
        CDXX* End(LONG nExtraBits = 0);

    private:
        [[noreturn]] void Fail();

        CString m_sField;
        CString m_sCaption;
        DWORD m_dwFlags;
        int m_nFirstID = -1;
        CDXX* m_pDXX;
        LONG m_nValue = 0;
        BOOL m_bCheckGroup;
        BOOL m_bAllOff;
        BOOL m_bMatched = FALSE;
        LONG* m_pTarget = nullptr;
        LONG m_nMask = 0;
        BOOL m_bAlsoStore = FALSE;
        CWnd* m_pLastButton = nullptr;
    };

    // With bSubForm and a main form the form becomes the main form's sub-form. A main form that saves
    // starts from an empty record.
    CDXX(CDataExchange* pDX, CDXForm* pForm, BOOL bSubForm = FALSE, CDXForm* pMainForm = nullptr);
    // An explicit record (null: the form's), emptied at once.
    CDXX(CDataExchange* pDX, CDXForm* pForm, CDXRecord* pRecord);
    CDXX(const CDXX&) = delete;
    CDXX& operator=(const CDXX&) = delete;
    ~CDXX();

    BOOL IsLoad() const { return m_pDX->m_bSaveAndValidate ? FALSE : TRUE; }
    BOOL IsSave() const { return m_pDX->m_bSaveAndValidate ? TRUE : FALSE; }
    // The form was opened to add a record (or a copy).
    BOOL IsInsertMode() const;
    BOOL IsNewMode() const { return IsInsertMode(); }
    BOOL IsLastExchangeEmpty() const { return m_bLastExchangeEmpty; }
    CDXRecord* GetDXRecord() const;
    CDXForm* GetDXForm() const { return m_pForm; }
    CDataExchange* GetDataExchange() const { return m_pDX; }
    // The window that runs the exchange; null without one.
    CWnd* GetWnd() const;
    int GetOpenGroups() const { return m_nOpenGroups; }

    CDXX* SetPreProcessor(CDXX_Preprocessor* pPreprocessor);
    // For the next value exchange only.
    CDXX* PreSetReformater(CStringReformater* pReformater);

    // ---- fields of the form's record (never an explicit record)

    // A null text makes the field NULL.
    void SetField(LPCWSTR pszName, LPCWSTR pszValue);
    // The number as "%d" text.
    void SetField(LPCWSTR pszName, LONG nValue);
    void SetField(const CxField* pField, LONG nValue);
    void SetField(const CxField* pField, LPCWSTR pszValue);
    void SetFieldNull(LPCWSTR pszName);
    void SetFieldNull(const CxField* pField);
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr);
    CString SFieldValue(const CxField* pField, LPCWSTR pszDefault = nullptr);

    // Directory editors over a shared table: saving stores the type; loading a row of another type
    // warns and makes the form read-only, so no save moves the row into another directory.
    void DirType(const CxField* pField, LONG nType);

    // ---- failures

    // Focuses the control, shows the text at it (either may be null) and aborts the exchange.
    [[noreturn]] void Fail(CWnd* pControl = nullptr, LPCWSTR pszText = nullptr);
    void ShowStoreErrorTip(CWnd* pControl, LPCWSTR pszName);

    // The conversion and validation of one value: loading gives the text to show, saving stores the
    // control's text. FALSE when a balloon was shown (the caller aborts the exchange).
    BOOL DXX(CWnd* pControl, LPCWSTR pszField, CString& sValue, DWORD dwFlags, LPCWSTR pszCaption);
    // A dxCodeSuffix field's value as the form last loaded it (kept in the form).
    CString LoadedCode(LPCWSTR pszField) const;
    void KeepLoadedCode(LPCWSTR pszField, const CString& value);

    // ---- bindings by control object

    CDXXEdit* DX(CFlatEdit& edit, LPCWSTR pszField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr,
                 LPCWSTR pszTip = nullptr, CAutoCompleteManager* pManager = nullptr);
    CDXXEdit* DX(CFlatEdit& edit, const CxField* pField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr,
                 LPCWSTR pszTip = nullptr, CAutoCompleteManager* pManager = nullptr);
    // A rich edit (the library's one or any other): no draw flags, tip or auto-completion; loading
    // gives it the application's font 0. A skipped one (0x100, disabled or hidden) stores NULL. No
    // handle: the previous one is deleted.
    void DX(CRichEditCtrl& edit, LPCWSTR pszField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr);
    CDXXButton* DX(CxButton& button, LPCWSTR pszField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr,
                   LPCWSTR pszTip = nullptr);
    CDXXButton* DX(CxButton& button, const CxField* pField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr,
                   LPCWSTR pszTip = nullptr);
    CDXXExt* DX(CDateTimeEditCtrl& date, LPCWSTR pszField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr,
                LPCWSTR pszTip = nullptr);
    CDXXExt* DX(CDateTimeEditCtrl& date, const CxField* pField, DWORD dwFlags = 0,
                LPCWSTR pszCaption = nullptr, LPCWSTR pszTip = nullptr);
    // Returns null and keeps the last handle.
    CDXXExt* DX(CDateTimeCtrlEx& picker, LPCWSTR pszField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr,
                LPCWSTR pszTip = nullptr);
    CDXXExt* DX(CxStateInString* pControl, LPCWSTR pszField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr,
                LPCWSTR pszTip = nullptr);
    CDXXExt* DX(CxStateInString* pControl, const CxField* pField, DWORD dwFlags = 0,
                LPCWSTR pszCaption = nullptr, LPCWSTR pszTip = nullptr);

    // ---- bindings by control id and attachment

    // Finds the control (subclassing the form's children when it has no object yet) and binds it by
    // its class; null for a missing control (an internal error) or a class with no binding.
    CDXXExt* DX(UINT nID, LPCWSTR pszField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr,
                LPCWSTR pszTip = nullptr, CAutoCompleteManager* pManager = nullptr);
    CDXXExt* DX(UINT nID, const CxField* pField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr,
                LPCWSTR pszTip = nullptr, CAutoCompleteManager* pManager = nullptr);
    // Loading: binds the object to the dialog item and joins its co-window to the form's; FALSE saving.
    BOOL DX(CWnd& control, UINT nID, CAutoCompleteManager* pManager = nullptr);
    CDXXExt* DX(CWnd& control, UINT nID, LPCWSTR pszField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr,
                LPCWSTR pszTip = nullptr);
    CDXXExt* DX(CWnd& control, UINT nID, const CxField* pField, DWORD dwFlags = 0,
                LPCWSTR pszCaption = nullptr, LPCWSTR pszTip = nullptr);
    // A check box holding 1 or 0; its co-window.
    CCoWnd* DXCheck(UINT nID, LPCWSTR pszField, DWORD dwFlags = 0);
    CCoWnd* DXCheck(UINT nID, const CxField* pField, DWORD dwFlags = 0);

    // ---- option groups

    CDXXRadioGroup* DXRadioGroup(LPCWSTR pszField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr);
    CDXXRadioGroup* DXRadioGroup(const CxField* pField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr);
    CDXXRadioGroup* DXCheckGroup(LPCWSTR pszField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr);
    CDXXRadioGroup* DXCheckGroup(const CxField* pField, DWORD dwFlags = 0, LPCWSTR pszCaption = nullptr);

protected:
    // The most characters the record's column of the field holds; 0 when unknown.
    int FieldTextLimit(LPCWSTR pszField);
    // Draw flags 8 and 1 by the flags; the tip joins the form's tooltip.
    void DXXSetControlStyle(CWnd* pControl, CxEditControl* pEdit, DWORD dwFlags, LPCWSTR pszTip);
    void AddTip(CWnd* pControl, LPCWSTR pszTip);

private:
    template <class T> T* SetLast(T* pHandle) {
        delete m_pLast;
        m_pLast = pHandle;
        return pHandle;
    }
    void DropLast();
    // Saving an action that changes no field (remove, view).
    BOOL IsStoreless() const;
    [[noreturn]] void FailQuiet() { Fail(nullptr, nullptr); }
    CDXXExt* BindByClass(CWnd* pControl, LPCWSTR pszField, DWORD dwFlags, LPCWSTR pszCaption, LPCWSTR pszTip,
                         CAutoCompleteManager* pManager);
    void StoreSkipped(LPCWSTR pszField, DWORD dwFlags);

    CDataExchange* m_pDX;
    CDXForm* m_pForm;
    CDXRecord* m_pRecord = nullptr;
    int m_nOpenGroups = 0;
    CDXXExt* m_pLast = nullptr;
    BOOL m_bLastExchangeEmpty = TRUE;
    CStringReformater* m_pReformater = nullptr;
    CDXX_Preprocessor* m_pPreprocessor = nullptr;
    std::vector<CDXXRadioGroup*> m_groups; // open groups, deleted with the binder when left open

    friend class CDXXRadioGroup;
};
