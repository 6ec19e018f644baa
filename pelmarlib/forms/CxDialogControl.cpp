/*
 * Puts a dialog inside or over another window and keeps it in step with the user's focus. A
 * placeholder made by a form's template destroys itself and is created again from its own
 * template, while a run started by code either spins a modal loop or returns at once and leaves
 * the dialog attached to its owner's co-window. m_bCreatedByCode tells the placeholder from the
 * real window. m_nModalType holds 1 or 2 during a run, and the teardown paths read it to decide
 * who re-enables the owner and who deletes the object. The editing subclass adds one record, which
 * has to be stored before the run may end with OK.
 */
#include "pelmarlib/forms/CxDialogControl.h"

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/core/Yell.h"
#include "pelmarlib/forms/RecordEditor.h"
#include "platform/win/dialog/Dialog.h"

IMPLEMENT_DYNAMIC(CxDialogControl, CxDialog)
IMPLEMENT_DYNAMIC(CxDialogControlEdit, CxDialogControl)

namespace {

bool IsLive(HWND hWnd) {
    return hWnd != nullptr && ::IsWindow(hWnd);
}

// The MDI child frame holding the window, up the windows and else up the co-windows.
CWnd* FrameOf(CWnd* pWnd) {
    if (pWnd == nullptr) {
        return nullptr;
    }
    if (CWnd* pFrame = GetParentWindow(pWnd, RUNTIME_CLASS(__CxMDIChildWnd))) {
        return pFrame;
    }
    return GetParentWindowUsingCoWnd(pWnd, RUNTIME_CLASS(__CxMDIChildWnd));
}

} // namespace

CxDialogControl::CxDialogControl(UINT nIDTemplate, CWnd* pParent) : CxDialog(nIDTemplate, pParent) {}

CxDialogControl::CxDialogControl(LPCWSTR pszTemplateName, CWnd* pParent)
    : CxDialog(pszTemplateName, pParent) {}

CxDialogControl::~CxDialogControl() = default;

BOOL CxDialogControl::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    // Must be set before the window exists: creation passes through PreSubclassWindow, which posts
    // WM_RECREATEWINDOW, and a nonzero flag is what makes OnRecreateWindow ignore that message.
    m_bCreatedByCode = 1;
    return CDialog::Create(nIDTemplate, pParentWnd);
}

// Does the work of the framework's modal run by itself: finds the template, creates the window,
// disables the surroundings, loops, then undoes each step. The result travels in m_nModalResult,
// which ending the loop fills in.
INT_PTR CxDialogControl::DoModal() {
    m_bCreatedByCode = 1;
    m_nModalType = 1;
    // A template in memory wins, then the template name, then the resource id turned into a name.
    LPCDLGTEMPLATE pTemplate = m_lpDialogTemplate;
    if (pTemplate == nullptr) {
        LPCWSTR pszName =
            m_lpszTemplateName != nullptr ? m_lpszTemplateName : MAKEINTRESOURCE(GetResourceID());
        pTemplate = platform::FindDialogTemplate(nullptr, pszName);
    }
    if (pTemplate == nullptr) {
        return -1;
    }
    CWnd* pParent = m_pParentWnd;
    // Taken before creation, which moves the focus, so that the end of the run can hand it back.
    HWND hFocus = ::GetFocus();
    CCoWnd* pParentCo = CoWndOf(pParent);
    // These registrations are undone after the run with the same two ids and the same co-window; a
    // new id added here needs its counterpart there.
    if (pParentCo != nullptr) {
        RegisterCommandProcessor(IDCANCEL, pParentCo);
        RegisterCommandProcessor(IDOK, pParentCo);
        SetCoParent(pParentCo);
    }
    // The same map goes to the call with 1 before the run and to the call with 0 after it, so it
    // has to live across the whole loop.
    CoWndEnabledMap saved(10);
    if (pParentCo != nullptr) {
        pParentCo->CoDisableEnableChild(1, &saved, kCoWndAll, static_cast<CWnd*>(this),
                                        static_cast<CWnd*>(nullptr));
    }
    // Starting from -1 makes a failed creation report failure with no further code.
    m_nModalResult = -1;
    // Raised before creation so that an EndDialog during OnInitDialog can clear it; the test
    // before RunModalLoop then skips the loop instead of waiting for an end that has already come.
    m_nFlags |= WF_CONTINUEMODAL;
    try {
        if (CreateDlgIndirect(pTemplate, pParent, nullptr)) {
            SetTimer(kDialogControlModalTimer, 100, nullptr);
            CenterWindow(pParent);
            // Leaves the focus alone when initialization has already put it on the dialog or on
            // one of its controls.
            if (HWND hNow = ::GetFocus(); hNow != m_hWnd && !::IsChild(m_hWnd, hNow)) {
                SetFocus();
            }
            if (pParent != nullptr && IsLive(pParent->m_hWnd)) {
                pParent->EnableWindow(FALSE);
            }
            if (m_nFlags & WF_CONTINUEMODAL) {
                // The loop shows the dialog when the message queue first runs empty, unless it is
                // visible before. DS_NOIDLEMSG in the template also stops the idle messages to the
                // parent.
                DWORD dwFlags = MLF_SHOWONIDLE;
                if (GetStyle() & DS_NOIDLEMSG) {
                    dwFlags |= MLF_NOIDLEMSG;
                }
                RunModalLoop(dwFlags);
            }
            // The parent is enabled before the dialog is hidden, so that it can take input as soon
            // as the dialog disappears. The handle is tested again because the loop may have run
            // code that destroyed the parent.
            if (pParent != nullptr && IsLive(pParent->m_hWnd)) {
                pParent->EnableWindow(TRUE);
            }
            if (IsLive(m_hWnd)) {
                SetWindowPos(nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
            }
        }
    } catch (CException* e) {
        // A framework exception caught by pointer belongs to the catcher. The result goes back to
        // -1 because a handler may have set another value before the throw, and the parent is
        // enabled here because the throw jumped over the line that does it.
        e->Delete();
        m_nModalResult = -1;
        if (pParent != nullptr && IsLive(pParent->m_hWnd)) {
            pParent->EnableWindow(TRUE);
        }
    }
    m_nFlags &= ~WF_CONTINUEMODAL;
    if (IsLive(m_hWnd)) {
        KillTimer(kDialogControlModalTimer);
    }
    // The pointer was taken before the loop, and the parent's co-window may have died during it,
    // so it is looked up among the live ones before use.
    if (pParentCo != nullptr && CCoWnd::IsLiveCoWnd(pParentCo)) {
        pParentCo->CoDisableEnableChild(0, &saved, kCoWndAll, static_cast<CWnd*>(this),
                                        static_cast<CWnd*>(nullptr));
    }
    // Only the window goes here. The C++ object has to survive, since its result is still to be
    // returned.
    if (IsLive(m_hWnd)) {
        CDialog::DestroyWindow();
    }
    // Prefers the window that had the focus before the run and falls back to the parent when that
    // one is gone.
    HWND hBack = IsLive(hFocus) ? hFocus : (pParent != nullptr ? pParent->m_hWnd : nullptr);
    if (IsLive(hBack)) {
        ::SetActiveWindow(::GetAncestor(hBack, GA_ROOT));
        ::SetFocus(hBack);
    }
    if (pParentCo != nullptr && CCoWnd::IsLiveCoWnd(pParentCo)) {
        UnregisterCommandProcessor(IDCANCEL, pParentCo, 1);
        UnregisterCommandProcessor(IDOK, pParentCo, 1);
    }
    m_nModalType = 0;
    return m_nModalResult;
}

void CxDialogControl::DoModal2(CWnd* pOwner) {
    CCoWnd* pOwnerCo = CoWndOf(pOwner);
    if (pOwnerCo != nullptr) {
        SetCoParent(pOwnerCo);
    }
    m_pStateMap = new CoWndEnabledMap(10);
    if (pOwner != nullptr) {
        // Painting of the owner is held back while the dialog is created and placed. It is turned
        // on again whether or not creation worked, and the owner is invalidated because switching
        // redraw on paints nothing by itself.
        pOwner->SetRedraw(FALSE);
    }
    const BOOL bCreated = Create(GetResourceID(), pOwner);
    if (bCreated) {
        CenterWindow(pOwner);
        ShowWindow(SW_SHOW);
        // Set only once the window exists. WM_DESTROY and DestroyWindow take 2 to mean that an
        // owner has to be enabled and an attached object removed.
        m_nModalType = 2;
        if (pOwner != nullptr) {
            pOwner->EnableWindow(FALSE);
        }
    }
    if (pOwner != nullptr) {
        pOwner->SetRedraw(TRUE);
        pOwner->Invalidate(TRUE);
    }
    // After a failed creation the owner was never disabled and the dialog is not attached to its
    // co-window.
    if (!bCreated) {
        return;
    }
    if (pOwnerCo != nullptr) {
        pOwnerCo->AddWindowAttachedObject(this);
    }
    SetTimer(kDialogControlOwnedTimer, 100, nullptr);
}

// Reads the run type and the co-parent first, destroys the window, and for a run over an owner
// then drops the object from the owner's co-window. After a TRUE result in that case the object no
// longer exists, so callers must not touch its members.
BOOL CxDialogControl::DestroyWindow() {
    const int nModalType = m_nModalType;
    CCoWnd* pOwnerCo = GetCoParent();
    if (!CDialog::DestroyWindow()) {
        return FALSE;
    }
    if (nModalType == 2 && pOwnerCo != nullptr && CCoWnd::IsLiveCoWnd(pOwnerCo)) {
        pOwnerCo->RemoveWindowAttachedObject(this); // deletes this dialog
    }
    return TRUE;
}

// Works only for a child dialog. Walks the parent's children and gives each sibling a window
// region with the dialog's rectangle cut out, or with 0 takes the region away so that the sibling
// paints in full again.
void CxDialogControl::UpdateClipRegions(int bOn) {
    if (!IsLive(m_hWnd)) {
        return;
    }
    HWND hParent = ::GetParent(m_hWnd);
    if (hParent == nullptr || (GetStyle() & WS_CHILD) == 0) {
        return;
    }
    CRect mine;
    GetWindowRect(&mine);
    for (HWND h = ::GetWindow(hParent, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (h == m_hWnd) {
            continue;
        }
        if (bOn == 0) {
            ::SetWindowRgn(h, nullptr, TRUE);
            continue;
        }
        RECT sibling{};
        ::GetWindowRect(h, &sibling);
        // Regions count from the sibling's own top left corner, hence the subtraction. A dialog at
        // screen (100,100)-(300,200) over a sibling starting at (50,80) is cut out as
        // (50,20)-(250,120). The huge base rectangle keeps the rest of the sibling visible. After
        // SetWindowRgn the system owns hAll, so only hCut is deleted here.
        HRGN hAll = ::CreateRectRgn(-32767, -32767, 32767, 32767);
        HRGN hCut = ::CreateRectRgn(mine.left - sibling.left, mine.top - sibling.top,
                                    mine.right - sibling.left, mine.bottom - sibling.top);
        ::CombineRgn(hAll, hAll, hCut, RGN_DIFF);
        ::DeleteObject(hCut);
        ::SetWindowRgn(h, hAll, TRUE);
    }
}

CCoWnd* CxDialogControl::CanProcessCommand(UINT nID) {
    return CCoWnd::CanProcessCommand(nID);
}

void CxDialogControl::ProcessCommand(UINT nID) {
    switch (nID) {
    case ID_CLOSE_TAB:
        // Posted, so that a caller such as CxDocument::CanCloseFrame has left this object before
        // the close is handled. Cancel and OK run inside the call.
        PostMessage(WM_CLOSE, 0, 0);
        break;
    case IDCANCEL:
        OnCancel();
        break;
    case IDOK:
        OnOK();
        break;
    default:
        break;
    }
}

void CxDialogControl::PreSubclassWindow() {
    CxDialog::PreSubclassWindow();
    Yell(nullptr, 1, 0);
    // Posted because the window cannot be replaced while it is still being subclassed. It is sent
    // for windows created by code too, and the handler sorts those out.
    PostMessage(WM_RECREATEWINDOW, 0, 0);
}

// Swaps the placeholder for a window built from the dialog's own template. Place, control id and
// neighbour in the z-order are all read before the old window is destroyed, as nothing could
// supply them afterwards.
LRESULT CxDialogControl::OnRecreateWindow(WPARAM, LPARAM) {
    if (m_bCreatedByCode != 0 || !IsLive(m_hWnd)) {
        return 0;
    }
    CWnd* pParent = GetParent();
    CRect rect;
    GetWindowRect(&rect);
    if (pParent != nullptr) {
        pParent->ScreenToClient(&rect);
    }
    const int nID = GetDlgCtrlID();
    HWND hPrevious = ::GetWindow(m_hWnd, GW_HWNDPREV);
    CDialog::DestroyWindow();
    // Create sets m_bCreatedByCode, so the message posted by the new window is ignored and the
    // recreation happens once.
    if (!Create(GetResourceID(), pParent)) {
        return 0;
    }
    SetWindowPos(hPrevious != nullptr ? CWnd::FromHandle(hPrevious) : &CWnd::wndBottom, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The new window needs the placeholder's id, or the form could not find the control by it.
    SetDlgCtrlID(nID);
    MoveWindow(&rect, TRUE);
    return 0;
}

// Called by the timer every 100 ms and does its work only when the focus has moved to another
// window. It compares the MDI frame of the focus with the dialog's own and shows or hides the
// dialog accordingly.
void CxDialogControl::OnFollowFocus() {
    HWND hFocus = ::GetFocus();
    if (hFocus == nullptr || (m_pLastFocus != nullptr && m_pLastFocus->m_hWnd == hFocus)) {
        return;
    }
    CWnd* pFocus = CWnd::FromHandle(hFocus);
    m_pLastFocus = pFocus;
    // A focused window whose co-parent is this dialog or lies inside it counts as the dialog's
    // own, even if it sits elsewhere on the screen, and changes nothing.
    if (CCoWnd* pFocusCo = CoWndOf(pFocus)) {
        CCoWnd* pUp = pFocusCo->GetCoParent();
        CWnd* pUpWnd = pUp != nullptr ? pUp->GetWnd() : nullptr;
        if (pUpWnd != nullptr && IsLive(pUpWnd->m_hWnd) &&
            (pUpWnd->m_hWnd == m_hWnd || ::IsChild(m_hWnd, pUpWnd->m_hWnd))) {
            return;
        }
    }
    CCoWnd* pCoParent = GetCoParent();
    CWnd* pFocusFrame = FrameOf(pFocus);
    CWnd* pMyFrame = FrameOf(pCoParent != nullptr ? pCoParent->GetWnd() : GetParent());
    // Two null results are equal as well, so with no MDI frame on either side the dialog stays
    // visible.
    if (pFocusFrame == pMyFrame) {
        if (!IsWindowVisible()) {
            // Shown without activation, so that the window the user has just chosen keeps the
            // focus.
            ShowWindow(SW_SHOWNA);
        }
        m_pLastFocus = pFocus;
        if (g_pThisAPP != nullptr) {
            g_pThisAPP->ShowErrorIfHas(m_pMessageCoWnd, nullptr, nullptr);
        }
    } else if (IsWindowVisible()) {
        ShowWindow(SW_HIDE);
    }
}

LRESULT CxDialogControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_RECREATEWINDOW:
        return OnRecreateWindow(wParam, lParam);
    case WM_TIMER:
        if (wParam == kDialogControlModalTimer || wParam == kDialogControlOwnedTimer) {
            OnFollowFocus();
            return 0;
        }
        break;
    case WM_SIZE:
    case WM_MOVE: {
        // The cut depends on where the dialog lies over its siblings, so it is computed anew after
        // each move or resize.
        const LRESULT result = CxDialog::WindowProc(message, wParam, lParam);
        UpdateClipRegions(1);
        return result;
    }
    case WM_SHOWWINDOW: {
        const LRESULT result = CxDialog::WindowProc(message, wParam, lParam);
        // wParam is nonzero when the window is being shown and 0 when it is being hidden, which
        // matches the switch of UpdateClipRegions.
        UpdateClipRegions(static_cast<int>(wParam));
        return result;
    }
    case WM_DESTROY:
        if (m_nModalType == 2) {
            // The owner is enabled while the dialog's window still exists, because GetParent needs
            // its handle and the owner can then take activation when the dialog goes.
            if (CWnd* pOwner = GetParent()) {
                pOwner->EnableWindow(TRUE);
            }
            m_pStateMap = nullptr;
        }
        {
            const LRESULT result = CxDialog::WindowProc(message, wParam, lParam);
            UpdateClipRegions(0);
            return result;
        }
    default:
        break;
    }
    return CxDialog::WindowProc(message, wParam, lParam);
}

// ---- CxDialogControlEdit

CxDialogControlEdit::CxDialogControlEdit(UINT nIDTemplate, CWnd* pParent)
    : CxDialogControl(nIDTemplate, pParent), CDXForm(nullptr) {}

CDXForm* CxDialogControlEdit::CreateDXForm_CxDialogControlEdit(CCoWnd* pParent, LPCWSTR pszKey,
                                                               CRuntimeClass* pClass) {
    (void)pParent;
    (void)pszKey;
    return record_editor::MakeEditor<CxDialogControlEdit>(pClass);
}

int CxDialogControlEdit::DoDXForm() {
    // Cancel and the -1 of a failed run both give 0.
    return DoModal() == IDOK ? 1 : 0;
}

void CxDialogControlEdit::ReleaseDXForm() {
    // The object must come from new, and the caller's pointer is dead after this call.
    delete this;
}

void CxDialogControlEdit::UpdateWindowTitle() {
    record_editor::UpdateTitle(this, GetDXEditMode());
}

// The result is untyped, so each id stands for one exact pointer type. The casts matter because
// the form part lies at another address than the dialog, and a caller must cast back to the type
// its id names.
void* CxDialogControlEdit::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idDialogControlEdit) {
        return static_cast<CxDialogControlEdit*>(this);
    }
    if (void* pPart = CxDialogControl::GetBaseClass(nID, pszName)) {
        return pPart;
    }
    if (nID == idDXForm) {
        return static_cast<CDXForm*>(this);
    }
    return nullptr;
}

BOOL CxDialogControlEdit::OnInitDialog() {
    // Loading comes before the base initialization. On failure the close is posted, since the
    // window is still being created, and the rest of the setup is skipped.
    if (OnLoad() == 0) {
        PostMessage(WM_CLOSE, 0, 0);
        return TRUE;
    }
    const BOOL result = CxDialogControl::OnInitDialog();
    record_editor::NameOKButton(this, GetDXEditMode());
    return result;
}

void CxDialogControlEdit::OnPostSubclass() {
    record_editor::LockForViewOrRemove(this, GetDXEditMode());
}

void CxDialogControlEdit::OnSavedOnClose() {
    // The close question applied the form's controls; the record is stored once, here.
    record_editor::CloseAfterStore(this, OnStore());
}

void CxDialogControlEdit::OnOK() {
    // A failed exchange stops the condition, so OnStore is not tried with values that did not pass
    // validation.
    if (UpdateData(TRUE) && OnStore() != 0) {
        // Read before EndDialog, while the run type is certain. Type 2 has no loop that would take
        // the window down, so DestroyWindow does it; for type 1, DoModal does so after its loop.
        const int nModalType = m_nModalType;
        EndDialog(IDOK);
        if (nModalType == 2) {
            DestroyWindow(); // deletes this dialog
        }
        return;
    }
    // Storing can run other code, so the window is checked before a message is attached to its OK
    // button.
    if (IsModal() != 0 && m_hWnd != nullptr && ::IsWindow(m_hWnd) && g_pThisAPP != nullptr) {
        g_pThisAPP->ShowErrorIfHas(this, GetDlgItem(IDOK),
                                   g_pThisAPP->TranslateString(u"Документ не может быть сохранен",
                                                               u"CxDialogControlEdit::OnOK", TRUE));
    }
}
