/*
 * Creates dialogs from templates, runs them modally and moves values between their controls and
 * the program's variables. During creation WM_INITDIALOG goes through HandleInitDialog and the
 * default procedure to AfxDlgProc, which calls OnInitDialog and so UpdateData(FALSE). OnOK runs
 * UpdateData(TRUE), where the DDX_ and DDV_ functions work on one CDataExchange; a failed check
 * throws out of the exchange and the dialog stays open. DoModal disables the owner before creation
 * and has to undo that in a fixed order afterwards.
 */
#include "platform/afx/CDialog.h"

#include <cerrno>
#include <cstdlib>

#include "platform/afx/AfxMessageBox.h"
#include "platform/afx/CWinApp.h"
#include "platform/base/except/Exception.h"
#include "platform/win/controls/ControlStyles.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

namespace {
// UpdateData puts its window here during an exchange and puts the former value back afterwards, so
// nested exchanges unwind correctly. Each thread has its own.
thread_local HWND t_lockout = nullptr;
} // namespace

extern thread_local CWnd* t_pAfxWndInit;

HWND& afx_detail::LockoutNotifyWindow() {
    return t_lockout;
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        // Reached from DefDlgProc when the dialog's own handling passes WM_INITDIALOG on.
        CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
        // The class is checked before the cast, since other window classes can be created through
        // CreateDlgIndirect too; for them TRUE lets the dialog manager set the focus.
        if (pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CDialog))) {
            return static_cast<CDialog*>(pWnd)->OnInitDialog();
        }
        return TRUE;
    }
    return FALSE;
}

// Dialog creation through the layer, with the framework's hook for the dialog window itself.
BOOL CWnd::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
    // An object holds one window at a time, so a second creation is refused while the first window
    // exists.
    if (lpDialogTemplate == nullptr || m_hWnd != nullptr) {
        return FALSE;
    }
    afx_detail::InstallFramework();
    // The hook attaches this object to the first window made: the dialog, before its controls.
    CWnd* saved = t_pAfxWndInit;
    t_pAfxWndInit = this;
    HWND hWnd = ::CreateDialogIndirectParam(hInst, lpDialogTemplate, AfxHwndOf(pParentWnd), &AfxDlgProc, 0);
    // The hook clears the pointer when it attaches the object. If it still points here, no window
    // was ever attached and none will report its end.
    const bool neverAttached = t_pAfxWndInit == this;
    t_pAfxWndInit = saved;
    if (neverAttached) {
        // Called by hand, because no window destruction will lead to it. An override may delete
        // the object, so just the local hWnd is used after this.
        PostNcDestroy();
    }
    return hWnd != nullptr;
}

BOOL CWnd::IsDialogMessage(LPMSG lpMsg) {
    return ::IsDialogMessage(m_hWnd, lpMsg);
}

BOOL CWnd::PreTranslateInput(LPMSG lpMsg) {
    const UINT m = lpMsg->message;
    // Only keyboard and mouse messages can be dialog input; the rest skips the dialog manager.
    if ((m < WM_KEYFIRST || m > WM_KEYLAST) && (m < WM_MOUSEFIRST || m > WM_MOUSELAST)) {
        return FALSE;
    }
    return IsDialogMessage(lpMsg);
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
    return FromHandle(::GetNextDlgTabItem(m_hWnd, AfxHwndOf(pWndCtl), bPrevious));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const {
    return FromHandle(::GetNextDlgGroupItem(m_hWnd, AfxHwndOf(pWndCtl), bPrevious));
}

void CWnd::MapDialogRect(LPRECT lpRect) const {
    ::MapDialogRect(m_hWnd, lpRect);
}

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    HWND& lockout = afx_detail::LockoutNotifyWindow();
    const HWND oldLockout = lockout;
    // Marks this window as exchanging, because setting control texts sends change notifications
    // back to it.
    lockout = m_hWnd;
    BOOL bOK = FALSE;
    try {
        DoDataExchange(&dx);
        bOK = TRUE;
    } catch (CUserException* e) {
        e->Delete(); // the failing exchange has told the user already
    } catch (CException* e) {
        // Restored before the report, and needed here because the return below bypasses the common
        // restore.
        lockout = oldLockout;
        // Any other failure is the boundary's to report, as for a failing handler.
        MSG m{m_hWnd, WM_NULL, 0, 0, 0, {}, 0};
        if (CWinThread* pThread = AfxGetThread()) {
            pThread->ProcessWndProcException(e, &m);
        }
        e->Delete();
        return FALSE;
    }
    lockout = oldLockout;
    return bOK;
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOKCommand)
ON_COMMAND(IDCANCEL, &CDialog::OnCancelCommand)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_MESSAGE(WM_SETFONT, &CDialog::HandleSetFont)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd), m_strTemplateName(lpszTemplateName) {
    // A numeric ID is kept as it is, since it is not a real pointer. A text name points into the
    // object's own copy, so the caller's buffer need not live until DoModal.
    m_lpszTemplateName =
        IS_INTRESOURCE(lpszTemplateName) ? lpszTemplateName : static_cast<LPCTSTR>(m_strTemplateName);
}

CDialog::~CDialog() = default;

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    // The template's ID serves as help ID unless one was set before.
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0) {
        m_nIDHelp = LOWORD(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    }
    const DLGTEMPLATE* t = platform::FindDialogTemplate(nullptr, lpszTemplateName);
    if (t == nullptr) {
        return FALSE;
    }
    return CreateIndirect(t, pParentWnd, nullptr);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
    if (pParentWnd == nullptr) {
        pParentWnd = AfxGetMainWnd(); // a modeless dialog is owned by the main window
    }
    m_pParentWnd = pParentWnd;
    return CreateDlgIndirect(lpDialogTemplate, pParentWnd, hInst);
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
    m_lpDialogTemplate = lpDialogTemplate;
    // DoModal prefers a name over a template pointer, so the name must be cleared for this
    // template to be used.
    m_lpszTemplateName = nullptr;
    // A null parent keeps the one given to the constructor.
    if (pParentWnd != nullptr) {
        m_pParentWnd = pParentWnd;
    }
    return lpDialogTemplate != nullptr;
}

namespace {
// The owner of a modal dialog: the given window or the main one, its top-level window (a pop-up
// cannot be owned by a child), its last active pop-up when none was given.
HWND SafeOwner(HWND hParent, HWND* pWndTop) {
    HWND hWnd = hParent;
    if (hWnd == nullptr) {
        hWnd = AfxHwndOf(AfxGetMainWnd());
    }
    while (hWnd != nullptr && (::GetWindowLong(hWnd, GWL_STYLE) & WS_CHILD) != 0) {
        hWnd = ::GetParent(hWnd);
    }
    HWND hWndTop = hWnd;
    // For a pop-up GetParent returns its owner, so this climbs the whole chain of owners to the
    // window at the top.
    for (HWND h = hWnd; h != nullptr; h = ::GetParent(h)) {
        hWndTop = h;
    }
    if (hParent == nullptr && hWnd != nullptr) {
        hWnd = ::GetLastActivePopup(hWnd);
    }
    if (pWndTop != nullptr) {
        // With a pop-up P owned by main window M, P is returned as owner while M is disabled and
        // reported. If M was disabled already, null is reported, so the caller does not later
        // enable what somebody else disabled.
        if (hWndTop != nullptr && ::IsWindowEnabled(hWndTop) && hWndTop != hWnd) {
            *pWndTop = hWndTop;
            ::EnableWindow(hWndTop, FALSE);
        } else {
            *pWndTop = nullptr;
        }
    }
    return hWnd;
}
} // namespace

// When *pWndTop comes back set, that window has been disabled and the caller must enable it again.
CWnd* CWnd::GetSafeOwner(CWnd* pParent, HWND* pWndTop) {
    return FromHandle(SafeOwner(AfxHwndOf(pParent), pWndTop));
}

HWND CDialog::PreModal() {
    return SafeOwner(AfxHwndOf(m_pParentWnd), &m_hWndTop);
}

void CDialog::PostModal() {
    // The window may have been destroyed while the dialog ran.
    if (m_hWndTop != nullptr && ::IsWindow(m_hWndTop)) {
        ::EnableWindow(m_hWndTop, TRUE);
    }
    m_hWndTop = nullptr;
}

INT_PTR CDialog::DoModal() {
    LPCDLGTEMPLATE lpDialogTemplate = m_lpDialogTemplate;
    if (m_lpszTemplateName != nullptr) {
        lpDialogTemplate = platform::FindDialogTemplate(nullptr, m_lpszTemplateName);
    }
    if (lpDialogTemplate == nullptr) {
        return -1;
    }
    // From here on each way out has to pass PostModal, which is why the missing template returns
    // earlier.
    HWND hWndParent = PreModal();
    bool bEnableParent = false;
    // Remembered in bEnableParent, so an owner that was disabled beforehand, for example by an
    // outer modal dialog, stays disabled afterwards.
    if (hWndParent != nullptr && hWndParent != ::GetDesktopWindow() && ::IsWindowEnabled(hWndParent)) {
        ::EnableWindow(hWndParent, FALSE);
        bEnableParent = true;
    }
    m_nModalResult = -1;
    // Set before creation, because OnInitDialog runs inside CreateDlgIndirect and may already call
    // EndDialog.
    m_nFlags |= WF_CONTINUEMODAL;
    try {
        if (CreateDlgIndirect(lpDialogTemplate, CWnd::FromHandle(hWndParent), nullptr)) {
            // EndDialog from OnInitDialog has cleared the flag: no loop, never shown.
            if (m_nFlags & WF_CONTINUEMODAL) {
                // The loop shows the dialog when the message queue first runs empty, so it appears
                // with its start-up work done.
                DWORD dwFlags = MLF_SHOWONIDLE;
                if (GetStyle() & DS_NOIDLEMSG) {
                    dwFlags |= MLF_NOIDLEMSG;
                }
                RunModalLoop(dwFlags);
            }
            // Hidden before the owner comes back, so the activation goes to the owner.
            if (m_hWnd != nullptr) {
                SetWindowPos(nullptr, 0, 0, 0, 0,
                             SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
            }
        }
    } catch (CException* e) {
        e->Delete();
        // Replaces a result that may have been stored before the exception, so the caller sees a
        // failure.
        m_nModalResult = -1;
    }
    m_nFlags &= ~WF_CONTINUEMODAL;
    if (bEnableParent) {
        ::EnableWindow(hWndParent, TRUE);
    }
    // Hiding the dialog while its owner was disabled left nobody active: the owner takes it back.
    const HWND hWndActive = ::GetActiveWindow();
    if (hWndParent != nullptr && (hWndActive == m_hWnd || hWndActive == nullptr) &&
        ::IsWindowVisible(hWndParent)) {
        ::SetActiveWindow(hWndParent);
    }
    // Destroyed after the owner is enabled and active; otherwise the system could activate another
    // application's window. The object must survive this call, as its members are read below, so a
    // modal dialog must not delete itself in PostNcDestroy.
    DestroyWindow();
    PostModal();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult) {
    // WF_MODALLOOP covers a running loop, WF_CONTINUEMODAL alone the time in OnInitDialog before
    // it starts. A modeless dialog has neither and skips EndModalLoop.
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) {
        EndModalLoop(nResult);
    }
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog() {
    // Values into the controls; a failure leaves them as the template made them.
    UpdateData(FALSE);
    // TRUE lets the dialog manager focus the first control; an override that sets the focus itself
    // returns FALSE.
    return TRUE;
}

void CDialog::OnSetFont(CFont*) {}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) {
        return; // the failing control has the focus; the dialog stays
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    return Default(); // DefDlgProc calls AfxDlgProc, which calls OnInitDialog
}

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM) {
    OnSetFont(CFont::FromHandle(reinterpret_cast<HFONT>(wParam)));
    return Default();
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // The base class goes first, so its handling sees a key before the dialog manager can consume
    // it as navigation.
    if (CWnd::PreTranslateMessage(pMsg)) {
        return TRUE;
    }
    return PreTranslateInput(pMsg);
}

DWORD CDialog::GetDefID() const {
    // The low word holds the button's ID and the high word DC_HASDEFID; the whole is zero when
    // there is no default button.
    return static_cast<DWORD>(SendMessage(DM_GETDEFID));
}

void CDialog::SetDefID(UINT nID) {
    SendMessage(DM_SETDEFID, nID);
}

void CDialog::NextDlgCtrl() const {
    // With a zero lParam the wParam is a direction: 0 goes to the next control, 1 in PrevDlgCtrl
    // to the previous one.
    SendMessage(WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const {
    SendMessage(WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    // A nonzero lParam makes wParam a window handle. Going through the message, unlike a bare
    // SetFocus, also moves the default button's border.
    SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(AfxHwndOf(pWndCtrl)), 1);
}

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

HWND CDataExchange::PrepareCtrl(int nIDC) {
    HWND hWndCtrl = nullptr;
    m_pDlgWnd->GetDlgItem(nIDC, &hWndCtrl);
    if (hWndCtrl == nullptr) {
        AfxThrowNotSupportedException(); // the template has no such control
    }
    // Fail returns to this control. It is recorded after the null check, so a missing control
    // never becomes the target.
    m_idLastControl = static_cast<UINT>(nIDC);
    m_bEditLastControl = FALSE;
    return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    HWND hWndCtrl = PrepareCtrl(nIDC);
    // Must follow PrepareCtrl, which resets the mark.
    m_bEditLastControl = TRUE;
    return hWndCtrl;
}

// Does not return: the exception leaves DoDataExchange, and UpdateData turns it into FALSE.
// Callers show their message first and rely on nothing after this call being run.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_idLastControl != 0) {
        // Back to the offending field, its text selected.
        HWND hWndLastControl = nullptr;
        m_pDlgWnd->GetDlgItem(static_cast<int>(m_idLastControl), &hWndLastControl);
        ::SetFocus(hWndLastControl);
        if (m_bEditLastControl) {
            ::SendMessage(hWndLastControl, EM_SETSEL, 0, -1);
        }
    }
    AfxThrowUserException();
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // Binds on the first exchange, normally the one from OnInitDialog; later exchanges find the
    // window set and do nothing.
    if (rControl.m_hWnd == nullptr) {
        HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
        if (!rControl.SubclassWindow(hWndCtrl)) {
            AfxThrowNotSupportedException(); // already bound to another object
        }
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        // The length may be reported larger than the text, so the string is cut to the count
        // really copied; the extra place is for the closing null.
        const int n = ::GetWindowTextLength(hWndCtrl);
        LPTSTR buf = value.GetBuffer(n + 1);
        const int got = ::GetWindowText(hWndCtrl, buf, n + 1);
        value.ReleaseBuffer(got);
    } else {
        ::SetWindowText(hWndCtrl, value);
    }
}

namespace {
// A whole number with optional blanks around it; false for anything else or out of range.
bool ReadNumber(const CString& text, bool isSigned, long long& out) {
    CString s = text;
    s.Trim();
    const std::string utf8 = s.ToUtf8();
    if (utf8.empty()) {
        return false;
    }
    // The conversion below would accept a minus sign, so it is refused here, "-0" included.
    if (!isSigned && utf8[0] == '-') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(utf8.c_str(), &end, 10);
    // Refuses values beyond 64 bits through errno, texts without digits such as "abc", and
    // leftovers as in "12a".
    if (errno != 0 || end == utf8.c_str() || *end != '\0') {
        return false;
    }
    // The limits are those of 32 bits: 4294967295 passes as unsigned but not as signed, and
    // 4294967296 passes as neither.
    if (isSigned ? (v < -2147483648LL || v > 2147483647LL) : (v < 0 || v > 4294967295LL)) {
        return false;
    }
    out = v;
    return true;
}

template <class T> void ExchangeNumber(CDataExchange* pDX, int nIDC, T& value, bool isSigned) {
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        CString text;
        CWnd::FromHandle(hWndCtrl)->GetWindowText(text);
        long long v = 0;
        if (!ReadNumber(text, isSigned, v)) {
            AfxMessageBox(
                isSigned ? afx_detail::FrameworkText(u"Введите целое число.", u"Please enter an integer.")
                         : afx_detail::FrameworkText(u"Введите целое неотрицательное число.",
                                                     u"Please enter a positive integer."),
                MB_OK | MB_ICONEXCLAMATION);
            // Throws, so the assignment below is skipped and the variable keeps its former value.
            pDX->Fail();
        }
        // Loses nothing, since ReadNumber has checked the range of int or UINT.
        value = static_cast<T>(v);
    } else {
        CString text;
        if (isSigned) {
            text.Format(u"%d", static_cast<int>(value));
        } else {
            text.Format(u"%u", static_cast<UINT>(value));
        }
        ::SetWindowText(hWndCtrl, text);
    }
}
} // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    ExchangeNumber(pDX, nIDC, value, true);
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    ExchangeNumber(pDX, nIDC, value, false);
}

// Call it right after the DDX_ call for the same control, since Fail goes back to the control
// prepared last. The variable already holds the new text when the check fails.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    // Exactly nChars characters pass: with a limit of 5, a text of 6 fails. Nothing is checked
    // while values go into the controls.
    if (pDX->m_bSaveAndValidate && value.GetLength() > nChars) {
        CString text;
        text.Format(afx_detail::FrameworkText(u"Введите не более %d знаков.",
                                              u"Please enter no more than %d characters."),
                    nChars);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    // Both limits belong to the range: for 1 to 10, the values 0 and 11 fail while 1 and 10 pass.
    if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
        CString text;
        text.Format(afx_detail::FrameworkText(u"Введите целое число от %d до %d.",
                                              u"Please enter an integer between %d and %d."),
                    minVal, maxVal);
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}
