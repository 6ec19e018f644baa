/*
 * Provides dialogs that edit one record and tool windows that accompany a host window. The editors
 * combine a dialog with a form part: the form's edit action decides the captions and which
 * controls are locked, and storing goes through ApplyDXFormAction or an overridable OnStore.
 * Helpers in record_editor work on any CxDialog, so separate editor classes share the same
 * behaviour. A tool is attached to its host's co-window during its first data exchange, and from
 * then on removing it there is what deletes it.
 */
#include "pelmarlib/forms/CxEditDialog.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CxFormView.h"
#include "pelmarlib/forms/RecordEditor.h"

IMPLEMENT_DYNAMIC(CxDialogEdit, CxDialog)
IMPLEMENT_DYNAMIC(CxEditDialog, CxDialog)
IMPLEMENT_DYNCREATE(CxEditDialogControl, CxDialogControl)
IMPLEMENT_DYNAMIC(CxDialogTool, CxDialog)

namespace {

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    // Without an application object the text is used untranslated.
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

bool IsLive(const CWnd* pWnd) {
    return pWnd != nullptr && pWnd->m_hWnd != nullptr && ::IsWindow(pWnd->m_hWnd);
}

// The form part of the first co-window above the window that has one: its record's key.
CString ParentDXIndex(CWnd* pWnd) {
    // The walk starts at the parent, so a dialog never finds its own form part. It stops at the
    // first form found, and if that form has no record the key is empty; forms further up are not
    // asked.
    for (CWnd* pUp = pWnd != nullptr ? pWnd->GetParent() : nullptr; pUp != nullptr; pUp = pUp->GetParent()) {
        CCoWnd* pCo = CoWndOf(pUp);
        auto* pForm = pCo != nullptr ? static_cast<CDXForm*>(pCo->GetBaseClass(idDXForm)) : nullptr;
        if (pForm != nullptr) {
            CDXRecord* pRecord = pForm->GetDXRecord();
            return pRecord != nullptr ? pRecord->GetDXIndex() : CString();
        }
    }
    return CString();
}

void SetOKCaption(CWnd* pDialog, EditActions action, LPCWSTR pszKey) {
    CWnd* pOK = pDialog->GetDlgItem(IDOK);
    // Actions without a caption give null here, and the button then keeps the text from the
    // template.
    const LPCWSTR pszCaption = EditActionOKCaption(action);
    if (pOK != nullptr && pszCaption != nullptr) {
        pOK->SetWindowText(Tr(pszCaption, pszKey));
    }
}

void* EditorBaseClass(CxDialog* pDialog, CDXForm* pForm, UINT nOwnID, UINT nID, LPCWSTR pszName) {
    if (nID == nOwnID) {
        return pDialog;
    }
    // The qualified name bypasses virtual dispatch. A plain call would land in the editor's
    // override, which calls this function, and never end.
    if (void* pPart = pDialog->CxDialog::GetBaseClass(nID, pszName)) {
        return pPart;
    }
    return nID == idDXForm ? pForm : nullptr;
}

} // namespace

namespace record_editor {

void UpdateTitle(CxDialog* pDialog, EditActions action) {
    if (!IsLive(pDialog)) {
        return;
    }
    // With the title "Card", the action name "Edit" and unsaved changes the result is "Card:
    // Edit*".
    CString sText = pDialog->GetTitle();
    sText += u": ";
    sText += g_pEditActions->IDToString(static_cast<int>(action), u"");
    if (pDialog->IsModified() != 0) {
        sText += u"*";
    }
    pDialog->SetWindowText(sText);
}

void NameOKButton(CxDialog* pDialog, EditActions action) {
    if (CWnd* pOK = pDialog->GetDlgItem(IDOK)) {
        pOK->SetWindowText(GetOKKeyName(action));
    }
}

void LockForViewOrRemove(CxDialog* pDialog, EditActions action) {
    if (action != eaRemoveRecord && action != eaViewRecord) {
        return;
    }
    // The general lock comes first and the two buttons are set after it, so that the lock cannot
    // undo them. Removal keeps OK as its confirmation, viewing leaves only Cancel, and other
    // actions change nothing.
    pDialog->CoEnableChildWindows(0, kCoWndEditControl, static_cast<CWnd*>(nullptr));
    if (CWnd* pOK = pDialog->GetDlgItem(IDOK)) {
        pOK->EnableWindow(action == eaRemoveRecord ? TRUE : FALSE);
    }
    if (CWnd* pCancel = pDialog->GetDlgItem(IDCANCEL)) {
        pCancel->EnableWindow(TRUE);
    }
}

// Ends the run only if the record was stored. Otherwise the dialog stays open and the collected
// error is shown at its OK button.
void CloseAfterStore(CxDialog* pDialog, int bStored) {
    if (bStored != 0) {
        // Fetched before EndDialog, since it decides whether the window must still be destroyed
        // here. A modal loop takes care of its own window; a run over an owner has none.
        const int nModalType = pDialog->GetModalType();
        pDialog->EndDialog(IDOK);
        if (nModalType == 2 && pDialog->m_hWnd != nullptr) {
            pDialog->DestroyWindow(); // deletes the dialog
        }
        return;
    }
    if (g_pThisAPP != nullptr) {
        g_pThisAPP->ShowErrorIfHas(pDialog, pDialog->GetDlgItem(IDOK), nullptr);
    }
}

} // namespace record_editor

using record_editor::MakeEditor;

LPCWSTR EditActionOKCaption(EditActions action) {
    // The action is first reduced to its effective one, and the caption follows from that. Null
    // means there is no special caption, so callers must test for it.
    switch (EffectiveEditAction(action)) {
    case eaReplaceRecord:
        return u"Заменить";
    case eaChangeRecord:
        return u"Изменить";
    case eaAddRecord:
        return u"Добавить";
    case eaRemoveRecord:
        return u"Удалить";
    default:
        return nullptr;
    }
}

// ---- CxDialogEdit

CxDialogEdit::CxDialogEdit(UINT nIDTemplate, CWnd* pParent)
    : CxDialog(nIDTemplate, pParent), CDXForm(nullptr) {}

CDXForm* CxDialogEdit::CreateDXForm_CxDialogEdit(CCoWnd* pParent, LPCWSTR pszKey, CRuntimeClass* pClass) {
    (void)pParent;
    (void)pszKey;
    return MakeEditor<CxDialogEdit>(pClass);
}

int CxDialogEdit::DoDXForm() {
    return DoModal() == IDOK ? 1 : 0;
}

void CxDialogEdit::ReleaseDXForm() {
    delete this;
}

void CxDialogEdit::UpdateWindowTitle() {
    record_editor::UpdateTitle(this, GetDXEditMode());
}

void* CxDialogEdit::GetBaseClass(UINT nID, LPCWSTR pszName) {
    return EditorBaseClass(this, this, idDialogEdit, nID, pszName);
}

BOOL CxDialogEdit::OnInitDialog() {
    // A record that cannot be loaded closes the dialog through a posted message, because
    // destroying the window in the middle of its initialization would pull it away from the
    // creating code.
    if (OnLoad() == 0) {
        PostMessage(WM_CLOSE, 0, 0);
        return TRUE;
    }
    const BOOL result = CxDialog::OnInitDialog();
    record_editor::NameOKButton(this, GetDXEditMode());
    return result;
}

void CxDialogEdit::OnPostSubclass() {
    record_editor::LockForViewOrRemove(this, GetDXEditMode());
}

void CxDialogEdit::OnSavedOnClose() {
    // The close question applied the form's controls; the record is stored once, here.
    record_editor::CloseAfterStore(this, OnStore());
}

// A modal dialog validates, stores and ends itself. An embedded one stores nothing here and passes
// OK on to what surrounds it: first a form view, else the nearest modal dialog above.
void CxDialogEdit::OnOK() {
    if (IsModal() != 0) {
        if (UpdateData(TRUE) && OnStore() != 0) {
            EndDialog(IDOK);
        }
        if (g_pThisAPP != nullptr) {
            g_pThisAPP->ShowErrorIfHas(this, GetDlgItem(IDOK),
                                       Tr(u"Документ не может быть сохранен", u"CxDialogEdit::OnOK"));
        }
        return;
    }
    // Embedded: the form view or the modal dialog around it decides.
    if (auto* pView = static_cast<CxFormView*>(GetParentWindow(this, RUNTIME_CLASS(CxFormView)))) {
        pView->SendMessage(WM_COMMAND, IDOK, 0);
        return;
    }
    for (CWnd* pUp = GetParent(); pUp != nullptr; pUp = pUp->GetParent()) {
        // The permanent map gives only objects the program itself bound to a window, never a
        // temporary wrapper, so the cast sees the real class. Dialogs that are not modal are
        // passed over, and if no modal one is found OK has no effect.
        CWnd* pObject = CWnd::FromHandlePermanent(pUp->m_hWnd);
        auto* pDialog = pObject != nullptr ? dynamic_cast<CxDialog*>(pObject) : nullptr;
        if (pDialog != nullptr && pDialog->IsModal() != 0) {
            pDialog->SendMessage(WM_COMMAND, IDOK, 0);
            return;
        }
    }
}

// ---- CxEditDialog

CxEditDialog::CxEditDialog(UINT nIDTemplate, CWnd* pParent)
    : CxDialog(nIDTemplate, pParent), CDXForm(nullptr) {}

CDXForm* CxEditDialog::CreateDXForm_CxEditDialog(CCoWnd* pParent, LPCWSTR pszKey, CRuntimeClass* pClass) {
    (void)pszKey;
    CxEditDialog* pDialog = MakeEditor<CxEditDialog>(pClass);
    if (pDialog != nullptr && pParent != nullptr) {
        // The link is set before the dialog is handed out, so it is in place when the run starts.
        pDialog->SetCoParent(pParent);
    }
    return pDialog;
}

// The result is 0 however the run ended, so a caller cannot learn from it whether the record
// changed. The record's action is carried out in OnApply.
int CxEditDialog::DoDXForm() {
    DoModal();
    if (IsLive(this)) {
        DestroyWindow();
    }
    return 0;
}

void CxEditDialog::ReleaseDXForm() {
    delete this;
}

CString CxEditDialog::GetParentDXIndex() {
    return ParentDXIndex(this);
}

void* CxEditDialog::GetBaseClass(UINT nID, LPCWSTR pszName) {
    return EditorBaseClass(this, this, idEditDialog, nID, pszName);
}

BOOL CxEditDialog::OnInitDialog() {
    CxDialog::OnInitDialog();
    SetOKCaption(this, GetDXEditMode(), u"CxEditDialog::OnInitDialog");
    // FALSE tells the system not to put the focus on the first control, so a focus set during
    // initialization stays.
    return FALSE;
}

int CxEditDialog::OnApply() {
    // The dialog's own apply goes first, and if it fails the record's action is not run. The
    // result is 1 only when both succeed.
    return CxDialog::OnApply() != 0 && ApplyDXFormAction() ? 1 : 0;
}

void CxEditDialog::OnPostSubclass() {
    const EditActions action = GetDXEditMode();
    if (action == eaRemoveRecord || action == eaViewRecord) {
        CoEnableChildWindows(0, kCoWndEditControl, GetDlgItem(IDOK), GetDlgItem(IDCANCEL),
                             static_cast<CWnd*>(nullptr));
    }
}

// ---- CxEditDialogControl

CxEditDialogControl::CxEditDialogControl(CWnd* pParent) : CxDialogControl(0u, pParent), CDXForm(nullptr) {}

CDXForm* CxEditDialogControl::CreateDXForm_CxEditDialogControl(CCoWnd* pParent, LPCWSTR pszKey,
                                                               CRuntimeClass* pClass) {
    (void)pszKey;
    CxEditDialogControl* pDialog = MakeEditor<CxEditDialogControl>(pClass);
    if (pDialog != nullptr && pParent != nullptr) {
        pDialog->SetCoParent(pParent);
    }
    return pDialog;
}

// Moves the parent to the form view that holds the list, which must happen before DoModal because
// that reads m_pParentWnd. Without a list or an enclosing form view the earlier parent stays.
int CxEditDialogControl::DoDXForm() {
    if (CDXList* pList = GetDXList()) {
        CCoWnd* pListCo = pList->GetDXCoWnd();
        CWnd* pListWnd = pListCo != nullptr ? pListCo->GetWnd() : nullptr;
        if (CWnd* pView =
                pListWnd != nullptr ? GetParentWindow(pListWnd, RUNTIME_CLASS(CxFormView)) : nullptr) {
            m_pParentWnd = pView;
        }
    }
    DoModal();
    if (IsLive(this)) {
        // DoModal normally has destroyed the window by now, so this only catches one that is left.
        // The run type is back at 0 after a completed run, so the call does not delete the object.
        CxDialogControl::DestroyWindow();
    }
    return 0;
}

void CxEditDialogControl::ReleaseDXForm() {
    delete this;
}

CString CxEditDialogControl::GetParentDXIndex() {
    return ParentDXIndex(this);
}

void* CxEditDialogControl::GetBaseClass(UINT nID, LPCWSTR pszName) {
    return EditorBaseClass(this, this, idEditDialog, nID, pszName);
}

BOOL CxEditDialogControl::OnInitDialog() {
    CxDialogControl::OnInitDialog();
    SetOKCaption(this, GetDXEditMode(), u"CxEditDialogControl::OnInitDialog");
    return FALSE;
}

int CxEditDialogControl::OnApply() {
    return CxDialogControl::OnApply() != 0 && ApplyDXFormAction() ? 1 : 0;
}

void CxEditDialogControl::OnPostSubclass() {
    const EditActions action = GetDXEditMode();
    if (action == eaRemoveRecord || action == eaViewRecord) {
        CoEnableChildWindows(0, kCoWndEditControl, GetDlgItem(IDOK), GetDlgItem(IDCANCEL),
                             static_cast<CWnd*>(nullptr));
    }
}

// ---- CxDialogTool

CxDialogTool::CxDialogTool(UINT nIDTemplate, CWnd* pParent) : CxDialog(nIDTemplate, pParent) {}

// Shows the host's tool of the given class and returns 1, or 0 if there is no host co-window, no
// class or no window. A tool already attached is brought back instead of making a second one.
int CxDialogTool::CreateTool(CWnd* pHost, CRuntimeClass* pClass) {
    CCoWnd* pHostCo = g_pThisAPP != nullptr && pHost != nullptr ? g_pThisAPP->GetCoWnd(pHost) : nullptr;
    if (pHostCo == nullptr || pClass == nullptr) {
        return 0;
    }
    if (auto* pTool = dynamic_cast<CxDialogTool*>(pHostCo->FindWindowAttachedObject(pClass, 1))) {
        pTool->SetCoParent(pHostCo);
        pTool->ShowWindow(SW_SHOW);
        pTool->SetFocus();
        return 1;
    }
    CxDialogTool* pTool = MakeEditor<CxDialogTool>(pClass);
    if (pTool == nullptr) {
        return 0;
    }
    // Co-parent and host must be set before Create, since the first data exchange happens during
    // it and attaches the tool through m_pHost.
    pTool->SetCoParent(pHostCo);
    pTool->m_pHost = pHost;
    if (!pTool->Create(pTool->GetResourceID(), pHost)) {
        // Attached during its exchange, the host owns it already.
        if (pTool->m_bAttached != 0) {
            pHostCo->RemoveWindowAttachedObject(pTool);
        } else {
            delete pTool;
        }
        return 0;
    }
    pTool->CenterWindow();
    pTool->ShowWindow(SW_SHOW);
    return 1;
}

void CxDialogTool::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    // Saving data does not attach the tool; only loading the controls goes on.
    if (pDX->m_bSaveAndValidate) {
        return;
    }
    // A tool never marks anything modified.
    DisableModify();
    // Loading can be repeated, and the flag keeps the tool from being attached twice, which would
    // confuse its ownership.
    if (m_bAttached == 0) {
        if (CCoWnd* pHostCo =
                g_pThisAPP != nullptr && m_pHost != nullptr ? g_pThisAPP->GetCoWnd(m_pHost) : nullptr) {
            pHostCo->AddWindowAttachedObject(this);
            m_bAttached = 1;
        }
    }
}

// Does nothing for a tool that was never attached. Otherwise the object is gone on return, so
// callers make this their last step.
void CxDialogTool::RemoveFromHost() {
    CCoWnd* pHostCo = g_pThisAPP != nullptr && m_pHost != nullptr ? g_pThisAPP->GetCoWnd(m_pHost) : nullptr;
    if (pHostCo != nullptr && m_bAttached != 0) {
        pHostCo->RemoveWindowAttachedObject(this); // deletes this tool
    }
}

void CxDialogTool::OnOK() {
    // The base handler needs a living object, so it runs before the removal.
    CxDialog::OnOK();
    RemoveFromHost();
}

void CxDialogTool::OnCancel() {
    CxDialog::OnCancel();
    RemoveFromHost();
}

void CxDialogTool::FollowFocus() {
    HWND hFocus = ::GetFocus();
    CWnd* pFocus = hFocus != nullptr ? CWnd::FromHandle(hFocus) : nullptr;
    // The co-window is looked up only when the focus has changed; between changes the stored one
    // is used.
    if (pFocus != m_pLastFocus) {
        m_pLastFocus = pFocus;
        m_pFocusCoWnd = pFocus != nullptr ? CoWndOf(pFocus) : nullptr;
    }
    // The tool stays visible while the focus is on the host window itself, in the tool, or in a
    // window tied to it through the co-windows. The stored co-window may die without a change of
    // focus, hence the test that it is live before it is asked.
    const bool bHost = m_pHost != nullptr && hFocus == m_pHost->m_hWnd;
    const bool bInside = hFocus != nullptr && (hFocus == m_hWnd || ::IsChild(m_hWnd, hFocus));
    const bool bUnder =
        m_pFocusCoWnd != nullptr && CCoWnd::IsLiveCoWnd(m_pFocusCoWnd) && m_pFocusCoWnd->IsCoChild(this) != 0;
    if (!bHost && !bInside && !bUnder) {
        if (IsWindowVisible()) {
            ShowWindow(SW_HIDE);
        }
    } else if (!IsWindowVisible()) {
        // Shown without activation, or the tool would take the focus from the host that brought it
        // back.
        ShowWindow(SW_SHOWNA);
    }
}

LRESULT CxDialogTool::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        const LRESULT result = CxDialog::WindowProc(message, wParam, lParam);
        // -1 means that creation is being abandoned, so no timer is started. Otherwise it fires
        // every 100 ms and drives FollowFocus.
        if (result == -1) {
            return -1;
        }
        SetTimer(kDialogToolTimer, 100, nullptr);
        return result;
    }
    if (message == WM_TIMER && wParam == kDialogToolTimer) {
        FollowFocus();
        return 0;
    }
    return CxDialog::WindowProc(message, wParam, lParam);
}
