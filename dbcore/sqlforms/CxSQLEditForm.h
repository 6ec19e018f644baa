#pragma once
// The form that edits one table row: a form view in its own document that edits a CDXRecordSQL with
// an edit action. OK applies the form and all its co-forms inside one transaction on the application
// connection and rolls everything back on any failure. CxSQLEditSubDialog is a child dialog inside
// such a form that writes into the form's record.

#include <memory>

#include "pelmarlib/forms/CxDocument.h"
#include "pelmarlib/forms/CxEditDialog.h"
#include "pelmarlib/forms/CxFormView.h"
#include "pelmarlib/forms/DXForm.h"

class CDXX;
struct OpenDocumentData_;

constexpr UINT idSQLEditForm = 19219;

// The document of SQL edit forms.
class CxSQLDocument : public CxFormDocument {
    DECLARE_DYNCREATE(CxSQLDocument)
public:
    BOOL OnNewDocument() override { return CxFormDocument::OnNewDocument(); }
    void Serialize(CArchive&) override {}
};

class CxSQLEditForm : public CxFormView, public CDXForm {
    DECLARE_DYNAMIC(CxSQLEditForm)
public:
    ~CxSQLEditForm() override;

    // The editor class of the lists: the document (found open under the key, or new and hidden) and
    // its form for the view class; null when none can be made (the reason is collected).
    static CDXForm* CreateDXForm_CxSQLEditForm(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass* pClass);

    CxSQLDocument* GetDocument() const;

    // ---- the form part
    CCoWndEx* GetDXCoWndEx() override { return this; }
    // Shows the prepared document (new) or brings it forward (open); FALSE when nothing is prepared.
    int DoDXForm() override;
    // Frees what was prepared and forgets the link arguments, which were the caller's.
    void ReleaseDXForm() override;
    BOOL StartTransact() override;
    // OnBeforeCommitTransact, then the commit; a failed commit has rolled its level back already.
    BOOL CommitTransact() override;
    void RollbackTransact() override;

    // The form and its co-forms in one transaction; nothing at all for a read-only form.
    int Apply() override;

    // idSQLEditForm the form; then the form view's ids, then the form part's.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    explicit CxSQLEditForm(UINT nIDTemplate);
    explicit CxSQLEditForm(LPCWSTR pszTemplateName);

    // The name of the record field whose value titles the form.
    virtual CString OnGetTitleField() = 0;

    void OnInitialUpdate() override;
    // "<action>: <title field>" (the field missing: "Новая запись").
    CString GetTitleFormatString() override;
    // The document is titled "Новая запись" for an add, else by the title field.
    void OnInitialSetTitle(CDocument* pDoc) override;
    int IsUseOkToSelect() override { return 0; }
    // Removing leaves only OK and Cancel enabled, viewing only Cancel.
    void OnPostSubclass() override;
    // Focus goes back to the list the form came from.
    void PostNcDestroy() override;
    // The view's exchange into the record, then the record's action.
    int OnApply() override;

    // Set after construction: OK gets the caption of the edit action.
    int m_bSetOKCaption = 1;

private:
    std::unique_ptr<OpenDocumentData_> m_pRequest;
    bool m_bCommitSent = false;
    // Set while the destructor destroys the window of a form never shown.
    bool m_bDiscarding = false;
};

// A child dialog inside an edit form: it binds its controls to the form's record and applies nothing
// itself.
class CxSQLEditSubDialog : public CxEditDialog {
    DECLARE_DYNAMIC(CxSQLEditSubDialog)
public:
    explicit CxSQLEditSubDialog(UINT nIDTemplate, CWnd* pParent = nullptr);

    // Binds the controls to the record.
    virtual void DoDataExchangeDX(CDXX* pDXX) = 0;
    // The edit form around the dialog (edit dialogs between are passed over); null when none.
    virtual CWnd* GetParentSQLEditDialog();

    // The parent form applies the record.
    int Apply() override { return 0; }
    void DoDataExchange(CDataExchange* pDX) override;

protected:
    int OnApply() override { return 1; }

private:
    CDXForm* m_pParentForm = nullptr;
    CWnd* m_pParentWnd = nullptr;
};
