/*
 * Runs the life of a row's edit form, from preparing its document to committing the row.
 * CreateDXForm_CxSQLEditForm prepares a document and leaves the open request in the form; DoDXForm
 * uses that request up to show it, and a form destroyed with the request still in hand discards
 * the hidden frame. Apply brackets the work of the form and its co-forms between StartTransact and
 * CommitTransact, with m_bCommitSent telling whether a rollback is still due. Sub-dialogs look up
 * the enclosing form and exchange their controls with its record.
 */
#include "dbcore/sqlforms/CxSQLEditForm.h"

#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/afx/CFrameWnd.h"

IMPLEMENT_DYNCREATE(CxSQLDocument, CxFormDocument)
IMPLEMENT_DYNAMIC(CxSQLEditForm, CxFormView)
IMPLEMENT_DYNAMIC(CxSQLEditSubDialog, CxEditDialog)

namespace {

// Without an application object the source text itself is shown.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

// A title as a format of its own: a "%" in a field value stays a "%".
CString AsFormat(CString text) {
    text.Replace(u"%", u"%%");
    return text;
}

} // namespace

// ---- CxSQLEditForm

CxSQLEditForm::CxSQLEditForm(UINT nIDTemplate) : CxFormView(nIDTemplate), CDXForm(nullptr) {}

CxSQLEditForm::CxSQLEditForm(LPCWSTR pszTemplateName) : CxFormView(pszTemplateName), CDXForm(nullptr) {}

CxSQLEditForm::~CxSQLEditForm() {
    // A form deleted before it was shown (its row could not be loaded) takes its hidden frame along.
    if (m_pRequest != nullptr && m_pRequest->m_bCreated && m_pRequest->m_pFrame != nullptr) {
        // Copied out first, because the request that holds the pointer is freed on the next line.
        CFrameWnd* pFrame = m_pRequest->m_pFrame;
        m_pRequest.reset();
        // Must be set before DestroyWindow: PostNcDestroy of the view would otherwise delete an
        // object whose destructor is already running.
        m_bDiscarding = true;
        if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
            DestroyWindow();
        if (pFrame->m_hWnd != nullptr && ::IsWindow(pFrame->m_hWnd))
            pFrame->DestroyWindow();
    }
}

CDXForm* CxSQLEditForm::CreateDXForm_CxSQLEditForm(CCoWnd*, LPCWSTR pszKey, CRuntimeClass* pClass) {
    CPelmarApp* pApp = g_pThisAPP;
    if (pApp == nullptr || pClass == nullptr)
        return nullptr;
    auto request = std::make_unique<OpenDocumentData_>();
    CDocument* pDoc = pApp->PreOpenDocument(pszKey, pClass, *request);
    if (pDoc == nullptr) {
        // The application usually told why already.
        if (!pApp->HasErrors())
            pApp->AddErrorMessage(
                Tr(u"Ошибка создания документа", u"CxSQLEditForm::CreateDXForm_CxSQLEditForm"));
        return nullptr;
    }
    POSITION pos = pDoc->GetFirstViewPosition();
    CView* pView = pos != nullptr ? pDoc->GetNextView(pos) : nullptr;
    // The document found may show another kind of view. Only a frame created for this request is
    // destroyed; one that was already open stays.
    if (pView == nullptr || !pView->IsKindOf(RUNTIME_CLASS(CxSQLEditForm))) {
        if (request->m_bCreated && request->m_pFrame != nullptr)
            request->m_pFrame->DestroyWindow();
        return nullptr;
    }
    auto* pForm = static_cast<CxSQLEditForm*>(pView);
    // From here the form owns the request, until DoDXForm or ReleaseDXForm takes it away.
    pForm->m_pRequest = std::move(request);
    return pForm;
}

CxSQLDocument* CxSQLEditForm::GetDocument() const {
    CDocument* pDoc = CxFormView::GetDocument();
    return pDoc != nullptr && pDoc->IsKindOf(RUNTIME_CLASS(CxSQLDocument)) ? static_cast<CxSQLDocument*>(pDoc)
                                                                           : nullptr;
}

int CxSQLEditForm::DoDXForm() {
    if (m_pRequest == nullptr || g_pThisAPP == nullptr)
        return FALSE;
    // Taken into a local because opening can destroy this form and its members with it. It also
    // leaves m_pRequest empty, so the destructor does not touch the frame and a second call
    // returns FALSE.
    std::unique_ptr<OpenDocumentData_> request = std::move(m_pRequest);
    auto* pDoc = request->m_pDocument != nullptr && request->m_pDocument->IsKindOf(RUNTIME_CLASS(CxDocument))
                     ? static_cast<CxDocument*>(request->m_pDocument)
                     : nullptr;
    if (pDoc != nullptr)
        pDoc->SetURLArray(GetURLArray());
    // A document that fails to open goes with its frame and this form: nothing of it is touched after.
    CDocument* pOpened = g_pThisAPP->OpenDocument(*request);
    // The arguments are the caller's; the view took them over while it opened.
    if (pOpened != nullptr && pDoc != nullptr)
        pDoc->SetURLArray(nullptr);
    // TRUE says that a request was carried out, not that the document opened.
    return TRUE;
}

void CxSQLEditForm::ReleaseDXForm() {
    m_pRequest.reset();
    SetURLArray(nullptr);
}

BOOL CxSQLEditForm::StartTransact() {
    CxSQL* pSQL = CxSQL::GetAppConnection();
    // Reset for each transaction, or the mark of an earlier commit would keep Apply from rolling
    // back this one.
    m_bCommitSent = false;
    return pSQL != nullptr && pSQL->StartTransaction() ? TRUE : FALSE;
}

BOOL CxSQLEditForm::CommitTransact() {
    // A refusal here comes before the commit is marked as sent, so Apply still rolls back.
    if (!OnBeforeCommitTransact())
        return FALSE;
    CxSQL* pSQL = CxSQL::GetAppConnection();
    // Set before the commit, whatever its outcome: a failed commit has undone its level, and one
    // more rollback would hit an enclosing transaction if there is one.
    m_bCommitSent = true;
    return pSQL != nullptr && pSQL->Commit() ? TRUE : FALSE;
}

void CxSQLEditForm::RollbackTransact() {
    if (CxSQL* pSQL = CxSQL::GetAppConnection())
        pSQL->Rollback();
}

int CxSQLEditForm::Apply() {
    if (isReadOnly())
        return 0;
    if (!StartTransact())
        return 0;
    // The order matters: each step runs only if the one before succeeded, so nothing is committed
    // after a failed apply or a refusal in PreCommit.
    if (CCoForm::Apply() && CCoForm::PreCommit() && CommitTransact())
        return 1;
    // A commit that failed has rolled its own level back.
    if (!m_bCommitSent)
        RollbackTransact();
    return 0;
}

int CxSQLEditForm::OnApply() {
    if (isReadOnly())
        return 0;
    // The exchange has to fill the record before its action writes it; if the exchange fails, the
    // action is not run.
    return CxFormView::OnApply() && ApplyDXFormAction() ? 1 : 0;
}

void* CxSQLEditForm::GetBaseClass(UINT nID, LPCWSTR pszName) {
    // The pointer is that of the whole form. With two bases the addresses can differ, so a caller
    // must cast it back to CxSQLEditForm and not to CDXForm.
    if (nID == idSQLEditForm)
        return this;
    if (void* p = CxFormView::GetBaseClass(nID, pszName))
        return p;
    return CDXForm::GetBaseClass(nID, pszName);
}

void CxSQLEditForm::OnInitialUpdate() {
    CxFormView::OnInitialUpdate();
    // A derived form that sets this to 0 keeps the caption of its template.
    if (m_bSetOKCaption == 0)
        return;
    if (CWnd* pOK = GetDlgItem(IDOK))
        pOK->SetWindowText(GetOKKeyName(GetDXEditMode()));
}

CString CxSQLEditForm::GetTitleFormatString() {
    CString sValue;
    if (CDXRecord* pRecord = GetDXRecord())
        sValue = GetCodeBeforeBackquote(pRecord->SFieldValue(
            OnGetTitleField(), Tr(u"Новая запись", u"CxSQLEditForm::GetTitleFormatString")));
    else
        sValue = Tr(u"Новая запись", u"CxSQLEditForm::GetTitleFormatString");
    CString sTitle;
    sTitle.Format(u"%s: %s", g_pEditActions->IDToString(static_cast<int>(GetDXStoredMode()), u""),
                  sValue.GetString());
    // The finished title is escaped once more because it is used as a format: a record named "50%"
    // leaves here as "50%%" and is shown as "50%".
    return AsFormat(sTitle);
}

void CxSQLEditForm::OnInitialSetTitle(CDocument* pDoc) {
    if (pDoc == nullptr)
        return;
    if (GetDXEditMode() == eaAddRecord) {
        pDoc->SetTitle(Tr(u"Новая запись", u"CxSQLEditForm::OnInitialSetTitle"));
        return;
    }
    CDXRecord* pRecord = GetDXRecord();
    // The title names the record as its fields show it: a received name without its suffix.
    pDoc->SetTitle(pRecord != nullptr ? GetCodeBeforeBackquote(pRecord->SFieldValue(OnGetTitleField(), u""))
                                      : CString());
}

void CxSQLEditForm::OnPostSubclass() {
    const EditActions action = GetDXEditMode();
    if (action != eaRemoveRecord && action != eaViewRecord)
        return;
    // When viewing, pOK stays null, so an OK button is disabled with the rest.
    CWnd* pOK = action == eaRemoveRecord ? GetDlgItem(IDOK) : nullptr;
    CWnd* pCancel = GetDlgItem(IDCANCEL);
    // The exclusions end at the first null.
    CWnd* pFirst = pCancel != nullptr ? pCancel : pOK;
    // Without a Cancel button, OK moves to the first place. Left second behind a null, it would
    // not be read as an exclusion and would be disabled.
    CWnd* pSecond = pCancel != nullptr ? pOK : nullptr;
    CoEnableChildWindows(0, kCoWndAll, pFirst, pSecond, static_cast<CWnd*>(nullptr));
    // Controls that are no co-windows of their own too.
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if ((pOK == nullptr || h != pOK->m_hWnd) && (pCancel == nullptr || h != pCancel->m_hWnd))
            ::EnableWindow(h, FALSE);
    }
}

void CxSQLEditForm::PostNcDestroy() {
    if (m_bDiscarding)
        return; // the destructor runs
    // The list is activated first, since the base call may delete this form and GetDXList could
    // not be asked afterwards.
    if (CDXList* pList = GetDXList()) {
        if (CCoWnd* pListCo = pList->GetDXCoWnd())
            pListCo->CoActivateWindow(nullptr);
    }
    CxFormView::PostNcDestroy();
}

// ---- CxSQLEditSubDialog

CxSQLEditSubDialog::CxSQLEditSubDialog(UINT nIDTemplate, CWnd* pParent)
    : CxEditDialog(nIDTemplate, pParent) {}

// A form once found is kept for later calls; a failed search is not remembered and runs again next
// time.
CWnd* CxSQLEditSubDialog::GetParentSQLEditDialog() {
    if (m_pParentWnd != nullptr)
        return m_pParentWnd;
    for (CWnd* pUp = GetParent(); pUp != nullptr; pUp = pUp->GetParent()) {
        // Asks only for windows that already have a lasting object; others give null and are
        // climbed past. A known window that is neither an edit form nor an edit dialog ends the
        // search.
        CWnd* pObject = CWnd::FromHandlePermanent(pUp->m_hWnd);
        if (pObject == nullptr)
            continue;
        if (pObject->IsKindOf(RUNTIME_CLASS(CxSQLEditForm))) {
            m_pParentWnd = pObject;
            break;
        }
        if (!pObject->IsKindOf(RUNTIME_CLASS(CxEditDialog)))
            break;
    }
    return m_pParentWnd;
}

void CxSQLEditSubDialog::DoDataExchange(CDataExchange* pDX) {
    auto formOf = [](CWnd* pWnd) -> CDXForm* {
        CCoWnd* pCo = pWnd != nullptr ? CoWndOf(pWnd) : nullptr;
        return pCo != nullptr ? static_cast<CDXForm*>(pCo->GetBaseClass(idDXForm)) : nullptr;
    };
    // The form is looked up when the controls are filled, and saving relies on the pointer kept
    // from then.
    if (!pDX->m_bSaveAndValidate) {
        m_pParentForm = formOf(GetParentSQLEditDialog());
        if (m_pParentForm != nullptr)
            SetDXRecord(m_pParentForm);
    }
    // The immediate parent comes last and so takes precedence: inside an edit dialog nested in the
    // form, the controls work on that dialog's record and stored mode.
    if (CDXForm* pImmediate = formOf(GetParent()))
        SetDXRecord(pImmediate->GetDXRecord(), pImmediate->GetDXStoredMode(), nullptr, TRUE);
    // As a sub-form, so saving adds to the form's record instead of emptying it.
    CDXX dxx(pDX, this, m_pParentForm != nullptr ? TRUE : FALSE, m_pParentForm);
    DoDataExchangeDX(&dxx);
}
