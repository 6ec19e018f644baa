/*
 * Takes a dialog window from creation to closing and lends its opening and key-claiming steps to
 * other forms through formwnd. On WM_INITDIALOG, WindowProc settles title, icon and first tab stop
 * around the base handling, while DefWindowProc does settings, information bar and control
 * subclassing around the default one. Once it is open, commands go to co-windows before the
 * framework, and OK and Cancel go either to an embedding host or through the apply and close
 * protocol. Scrolling treats the window's own bars as the authority: code sets a bar, reads back
 * where it landed, moves the content by that difference and mirrors it in m_nVScroll or
 * m_nHScroll.
 */
#include "pelmarlib/forms/CxDialog.h"

#include <algorithm>
#include <cstdlib>

#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/CView.h"
#include "platform/base/sys/Clock.h"
#include "platform/win/controls/ControlStyles.h"

IMPLEMENT_DYNAMIC(CxDialog, CDialog)

namespace {

// The select command falls back to change and add.
constexpr UINT kCmdSelect = 5619;
constexpr UINT kCmdChange = 5615;
constexpr UINT kCmdAdd = 5616;

// The scroll bar moves by 50 pixels a line or page, the wheel by 40.
constexpr int kScrollStep = 50;
constexpr int kWheelStep = 40;

constexpr int kAppIconID = 128;

// Shared by the whole process and read each time a form opens, so a change affects only forms
// opened afterwards.
InfoBarMaker s_infoBarMaker = nullptr;

// The IsWindow test matters because a kept handle, such as the glide target, can outlive its
// window.
bool IsWindowHandle(HWND h) {
    return h != nullptr && ::IsWindow(h);
}

bool IsClass(HWND h, LPCWSTR pszClass) {
    return PelmarAfxCompareClassName(h, pszClass) != FALSE;
}

} // namespace

// Handing back the old maker lets a caller restore it later.
InfoBarMaker SetInfoBarMaker(InfoBarMaker maker) {
    InfoBarMaker previous = s_infoBarMaker;
    s_infoBarMaker = maker;
    return previous;
}

namespace formwnd {

// Subclasses the placeholder static in place, so the bar takes over that control's window,
// position and id instead of creating a second one.
IDlgInfoBar* CreateInfoBar(CWnd* pForm, CCoWnd* pFormCoWnd) {
    CWnd* pStatic = pForm->GetDlgItem(static_cast<int>(kIdInfoBar));
    if (pStatic == nullptr || s_infoBarMaker == nullptr)
        return nullptr;
    IDlgInfoBar* bar = s_infoBarMaker();
    CWnd* w = bar != nullptr ? bar->GetInfoBarWnd() : nullptr;
    // Nothing owns the bar yet when it has no window object, so it is deleted here; a maker that
    // returned null ends up here too.
    if (w == nullptr) {
        delete bar;
        return nullptr;
    }
    // Ownership passes to the co-window from here on, which is why the code below no longer
    // deletes the bar.
    pFormCoWnd->AddWindowAttachedObject(w);
    if (!w->SubclassWindow(pStatic->m_hWnd)) {
        pFormCoWnd->RemoveWindowAttachedObject(w);
        return nullptr;
    }
    if (CCoWnd* co = CoWndOf(w))
        co->SetCoParent(pFormCoWnd);
    if (g_pThisAPP != nullptr) {
        // The style object is a pointer-sized value that carries a resource number here; 0 means
        // no picture is configured.
        const auto nImage = static_cast<UINT>(
            reinterpret_cast<uintptr_t>(g_pThisAPP->GetAppStyleObject(asoInfobarBackgroundImage)));
        if (nImage != 0)
            bar->LoadImageW(nImage);
    }
    return bar;
}

// Walks direct children only, so controls inside a nested page are not candidates.
UINT FirstTabStop(HWND hForm) {
    for (HWND h = ::GetWindow(hForm, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if ((::GetWindowLong(h, GWL_STYLE) & WS_TABSTOP) != 0 && ::IsWindowEnabled(h))
            return static_cast<UINT>(::GetDlgCtrlID(h));
    }
    return 0;
}

// Accepts 0, the "none" of FirstTabStop, and re-checks the control, because initialisation may
// have destroyed or disabled it since the id was noted.
HWND FocusTabStop(HWND hForm, UINT nID) {
    if (nID == 0 || !IsWindowHandle(hForm))
        return nullptr;
    HWND hControl = ::GetDlgItem(hForm, static_cast<int>(nID));
    // If initialisation left the focus outside the form, it stays there: the form does not pull it
    // back.
    const HWND hFocus = ::GetFocus();
    if (!IsWindowHandle(hControl) || !(hFocus == hForm || IsChildEx(hForm, hControl)) ||
        !::IsWindowEnabled(hControl))
        return nullptr;
    // The co-window is activated before the focus arrives, so its activation is done when the
    // control receives WM_SETFOCUS.
    if (CCoWnd* co = CoWndOf(CWnd::FromHandle(hControl)))
        co->CoActivateWindow(nullptr);
    ::SetFocus(hControl);
    return hControl;
}

// Climbs from the focused window towards the form and stops before the form itself, so the
// innermost claimer wins.
CWnd* KeyClaimer(HWND hForm, MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN ||
        (pMsg->wParam != VK_ESCAPE && pMsg->wParam != VK_RETURN && pMsg->wParam != 3))
        return nullptr;
    for (HWND h = pMsg->hwnd; h != nullptr && h != hForm && IsChildEx(hForm, h); h = ::GetParent(h)) {
        // A zero answer means no claim. A claimer without a permanent window object is passed over
        // as well, since a temporary CWnd would not have the control's own PreTranslateMessage.
        if (::SendMessage(h, WM_WANTKEY, pMsg->wParam, 0) == 0)
            continue;
        if (CWnd* w = CWnd::FromHandlePermanent(h))
            return w;
    }
    return nullptr;
}

} // namespace formwnd

// WM_CHILDFOCUS is not in the map because WindowProc acts on it before the map is consulted.
BEGIN_MESSAGE_MAP(CxDialog, CDialog)
ON_WM_INITMENUPOPUP()
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_MENUCHAR()
ON_WM_SIZE()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WM_ENSUREVISIBLE, &CxDialog::OnEnsureVisible)
ON_WM_SIZING()
ON_MESSAGE(WM_SETTINGSCHANGED, &CxDialog::OnSettingsChanged)
ON_WM_ERASEBKGND()
ON_WM_CONTEXTMENU()
ON_WM_SHOWWINDOW()
ON_WM_TIMER()
END_MESSAGE_MAP()

CxDialog::CxDialog(UINT nIDTemplate, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_nResourceID(nIDTemplate) {
    InitCoWnd(this, kCoWndDialog);
}

// The resource id stays 0 on this path. Unless GetResourceID is overridden, CreateInplaceWindow
// then refuses, and OnInitDialog leaves the window's control id alone.
CxDialog::CxDialog(LPCWSTR pszTemplateName, CWnd* pParent) : CDialog(pszTemplateName, pParent) {
    InitCoWnd(this, kCoWndDialog);
}

// Derived parts are already gone at this point, so virtual calls made while the window is
// destroyed here reach the versions of CxDialog, not those of a derived class.
CxDialog::~CxDialog() {
    if (HasWindow())
        DestroyWindow();
    m_blinkSet.RemoveAll();
}

// The result is untyped, and the base classes lie at different addresses inside the object. Each
// id therefore returns a pointer cast to its own type, and the caller must cast back to exactly
// that type.
void* CxDialog::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idCxDialog)
        return this;
    if (void* p = CCoWndEx::GetBaseClass(nID, pszName))
        return p;
    switch (nID) {
    case idSubclassWnd:
        return static_cast<CSubclassWnd*>(this);
    case idBaseClass:
        return static_cast<CBaseClass*>(this);
    case idCxDialog2:
    case idWindowObject:
        return this;
    default:
        return nullptr;
    }
}

// ---- running

INT_PTR CxDialog::DoModal() {
    // Set before the window exists, so IsModal already holds during initialisation and
    // EmbeddingHost gives no host.
    m_nModalType = 1;
    return CDialog::DoModal();
}

int CxDialog::DoModal2() {
    const int result = static_cast<int>(DoModal());
    DestroyWindow();
    return result;
}

// Returns 0 when the window already exists, there is no resource id, the template is not found or
// creation fails.
int CxDialog::CreateInplaceWindow(CCoWnd* pHost, CWnd* pParent) {
    if (HasWindow() || GetResourceID() == 0)
        return 0;
    // The host is linked before creation, so code running during initialisation can already reach
    // it.
    SetCoParent(pHost);
    if (pParent == nullptr && pHost != nullptr)
        pParent = pHost->GetWnd();
    const DLGTEMPLATE* found = platform::FindDialogTemplate(nullptr, MAKEINTRESOURCE(GetResourceID()));
    if (found == nullptr)
        return 0;
    // A control of its host, whatever kind of window the template describes.
    DLGTEMPLATE child = *found;
    child.style = (child.style & ~WS_POPUP) | WS_CHILD;
    m_pParentWnd = pParent;
    if (!CreateDlgIndirect(&child, pParent, nullptr))
        return 0;
    // These styles let Tab and the arrow keys move between the host's controls and those of the
    // embedded page.
    ModifyStyle(0, DS_CONTROL);
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    return 1;
}

// ---- creation

void CxDialog::OnChildFocus(HWND hControl, LPARAM bGained) {
    // Only the control that gained the focus is followed: one that lost it would pull the other way.
    if (bGained != 1 || !IsWindowHandle(hControl))
        return;
    // At most one step waits in the queue. While it waits, storing the new target is enough,
    // because OnEnsureVisible prefers the stored target to the one in the message.
    if (m_bFollowFocus != 0) {
        m_hGlideTarget = hControl;
        if (!m_bGlideStepPosted)
            m_bGlideStepPosted =
                PostMessage(WM_ENSUREVISIBLE, reinterpret_cast<WPARAM>(hControl), 0) != FALSE;
    }
    // A page inside another form: the forms around it bring the control into their view too.
    if ((GetStyle() & WS_CHILD) != 0) {
        // Sent with 1, the "gained" value, so a parent that is itself a CxDialog child passes it
        // on in turn. The chain ends at a form that is not a child window.
        if (HWND hParent = ::GetParent(m_hWnd))
            ::SendMessage(hParent, WM_CHILDFOCUS, reinterpret_cast<WPARAM>(hControl), 1);
    }
}

// Acts on WM_CHILDFOCUS and still passes it on. WM_INITDIALOG gets preparation before the base
// handling and the focus choice after it.
LRESULT CxDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHILDFOCUS)
        OnChildFocus(reinterpret_cast<HWND>(wParam), lParam);
    if (message != WM_INITDIALOG)
        return CDialog::WindowProc(message, wParam, lParam);

    // Runs before the caption is read below, so whatever it makes of the caption is what gets
    // stored as the title.
    TranslateWindow();
    // A title set before creation wins over the template's caption; otherwise the caption becomes
    // the title, so later "*" updates have a text to start from.
    if (!m_sTitle.IsEmpty()) {
        SetWindowText(m_sTitle);
    } else {
        CString sCaption;
        GetWindowText(sCaption);
        SetTitle(sCaption);
    }
    // Only a fallback: an icon named by GetWindowIcon replaces it later in DefWindowProc.
    if (GetIcon(TRUE) == nullptr) {
        if (HICON hIcon = AfxLoadIcon(kAppIconID)) {
            SetIcon(hIcon, TRUE);
            SetIcon(hIcon, FALSE);
        }
    }
    // Noted before the initialisation runs, so controls it adds or reorders do not change which
    // one gets the first focus.
    m_nFirstTabStop = formwnd::FirstTabStop(m_hWnd);

    LRESULT result = CDialog::WindowProc(message, wParam, lParam);

    // Initialisation code may have closed the window already.
    if (HasWindow()) {
        // Windows sets the default focus itself when WM_INITDIALOG answers non-zero, and leaves
        // the focus alone on zero. Without a control to focus, the base result stands.
        if (HWND hControl = formwnd::FocusTabStop(m_hWnd, m_nFirstTabStop))
            result = IsClass(hControl, u"Edit") || IsClass(hControl, u"Button") ? 1 : 0;
    }
    return result;
}

// Brackets the default handling of WM_INITDIALOG. The order is a contract for derived classes:
// OnInitSettings runs before the controls are subclassed, OnPostSubclass right after, and
// OnAfterInitDialog once the icon and read-only state are set as well.
LRESULT CxDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_INITDIALOG)
        return CDialog::DefWindowProc(message, wParam, lParam);
    OnInitSettings();
    CreateInfoBar();
    const LRESULT result = CDialog::DefWindowProc(message, wParam, lParam);
    SubclassCtrls();
    OnPostSubclass();
    if (const UINT nIcon = GetWindowIcon()) {
        if (HICON hIcon = AfxLoadIcon(nIcon)) {
            SetIcon(hIcon, FALSE);
            SetIcon(hIcon, TRUE);
        }
    }
    // A dialog made read-only before its window existed gets its OK button disabled now.
    if (m_bReadOnly != 0)
        SetReadOnly(m_bReadOnly);
    OnAfterInitDialog();
    OnCoWndCreate();
    return result;
}

void CxDialog::CreateInfoBar() {
    if (m_pInfoBar == nullptr)
        m_pInfoBar = formwnd::CreateInfoBar(this, this);
}

// Resets the per-window state, since the same object can open a window again. IsInited turns 1
// only at the end, after modification tracking is switched back on.
BOOL CxDialog::OnInitDialog() {
    m_bInitFinished = 0;
    DisableModify();
    m_bInitStarted = 1;
    m_nVScroll = 0;
    m_nHScroll = 0;
    // A step posted to an earlier window of this dialog went with that window.
    m_hGlideTarget = nullptr;
    m_bGlideStepPosted = false;
    // The content starts out as large as the client area the template gave. Later window resizes
    // leave it unchanged, and that difference is what makes the bars necessary.
    GetClientRect(&m_rcContent);
    // Lets a host find an embedded page with GetDlgItem by its resource id.
    if (GetResourceID() != 0)
        SetDlgCtrlID(static_cast<int>(GetResourceID()));
    OnFloatingSaveStart(nullptr);
    CDialog::OnInitDialog();
    CXMenu::SetXPLookNFeel(this, TRUE);
    UpdateWindowTitle();
    EnableModify();
    m_bInitFinished = 1;
    return FALSE; // the first tab stop gets the focus afterwards
}

// ---- title, read-only, information bar, background

void CxDialog::SetTitle(LPCWSTR pszTitle) {
    // Without a window the text is only stored; WindowProc applies it when the window is created.
    m_sTitle = pszTitle;
    if (HasWindow())
        UpdateWindowTitle();
}

void CxDialog::UpdateWindowTitle() {
    if (!HasWindow())
        return;
    // The star goes on a copy. m_sTitle stays bare, so repeated updates do not pile up stars and
    // the close question shows the plain title.
    CString sText = m_sTitle;
    if (IsModified() != 0)
        sText += u"*";
    SetWindowText(sText);
}

CString CxDialog::GetCloseCaption() {
    return GetTitle();
}

// May be called before the window exists; DefWindowProc repeats the call at creation to disable
// the button. The refusal itself lies in OnApply, so an apply that does not come from the button
// is refused too.
void CxDialog::SetReadOnly(int bReadOnly) {
    m_bReadOnly = bReadOnly;
    if (!HasWindow())
        return;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(bReadOnly == 0 ? TRUE : FALSE);
}

// Text given while there is no bar is dropped, not kept for a bar created later.
void CxDialog::SetInfobarString(LPCWSTR pszText) {
    if (m_pInfoBar != nullptr)
        m_pInfoBar->SetString(pszText);
}

void CxDialog::SetInfobarStringIcon(LPCWSTR pszText, UINT nIconID) {
    if (m_pInfoBar == nullptr)
        return;
    m_pInfoBar->SetString(pszText);
    m_pInfoBar->SetIcon(nIconID);
}

void CxDialog::SetBgColor(COLORREF color) {
    m_crBackground = color;
    if (HasWindow())
        Invalidate(TRUE);
}

BOOL CxDialog::OnEraseBkgnd(CDC* pDC) {
    CRect box;
    pDC->GetClipBox(&box);
    // Has to precede the fill, which would otherwise paint over the areas taken out of the clip
    // region here. Erasing around the controls also reduces flicker.
    ExcludeClipCtrls(pDC, this);
    pDC->FillSolidRect(&box, m_crBackground == 0xFFFFFFFF ? GetColor(0x40000) : m_crBackground);
    return TRUE;
}

// ---- OK, Cancel and the apply

CWnd* CxDialog::EmbeddingHost() {
    // Only a dialog placed inside a form hands over; an owned pop-up decides for itself.
    if (IsModal() != 0 || !HasWindow() || (GetStyle() & WS_CHILD) == 0)
        return nullptr;
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return nullptr;
    // GetParent may return a temporary CWnd, whose runtime class says nothing about the real form.
    // The permanent object is needed for the IsKindOf tests below.
    if (CWnd* permanent = CWnd::FromHandlePermanent(parent->m_hWnd))
        parent = permanent;
    return parent->IsKindOf(RUNTIME_CLASS(CxDialog)) || parent->IsKindOf(RUNTIME_CLASS(CFormView)) ? parent
                                                                                                   : nullptr;
}

void CxDialog::OnOK() {
    if (CWnd* host = EmbeddingHost()) {
        // Posted, not sent: the host may destroy this page while closing, and by then this handler
        // has returned.
        host->PostMessage(WM_COMMAND, IDOK, 0);
        return;
    }
    if (Apply() != 0) {
        EndDialog(IDOK);
        // The child-control variant has no DoModal call to tear the window down after EndDialog,
        // so it is destroyed here.
        if (m_nModalType == 2)
            DestroyWindow();
        return;
    }
    // Apply refused: the dialog stays open and the collected messages are shown over it.
    if (g_pThisAPP != nullptr)
        g_pThisAPP->ShowErrorIfHas(this, nullptr, nullptr);
}

void CxDialog::OnCancel() {
    if (CWnd* host = EmbeddingHost()) {
        host->PostMessage(WM_COMMAND, IDCANCEL, 0);
        return;
    }
    // The answer to the close question decides: saved ends with IDOK, discarded ends as a cancel,
    // and any other answer leaves the dialog open.
    switch (OnCoBeforeClose()) {
    case cdaSaveDocument:
        OnSavedOnClose();
        break;
    case cdaDiscardChanges:
        CDialog::OnCancel();
        if (m_nModalType == 2)
            DestroyWindow();
        break;
    default:
        break;
    }
}

void CxDialog::OnSavedOnClose() {
    // The question's "Yes" has applied already: close without a second apply.
    EndDialog(IDOK);
    if (m_nModalType == 2)
        DestroyWindow();
}

// A form without a window has nothing to collect and reports success, even when read-only, so a
// page that was never opened does not block the apply.
int CxDialog::OnApply() {
    if (!HasWindow())
        return 1;
    if (m_bReadOnly != 0) {
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(g_pThisAPP->TranslateString(u"Эта форма доступна только для чтения",
                                                                    u"msgReadonlyForm", TRUE),
                                        0);
        return 0;
    }
    // UpdateData returns FALSE when the data exchange or a validation fails, which refuses the
    // apply.
    return UpdateData(TRUE) ? 1 : 0;
}

// ---- commands and keys

BOOL CxDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // Co-windows are asked first, for the state of a command as well as its execution; the
    // framework's routing sees only what they leave.
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra != nullptr) {
        if (CCoWnd* handler = CanProcessCommand(nID)) {
            auto* ui = static_cast<CCmdUI*>(pExtra);
            ui->Enable(TRUE);
            // Bit 2 of the command state means checked: a state of 3 sets the check mark, a state
            // of 1 clears it.
            ui->SetCheck((handler->GetCoCommandState(nID) & 2) != 0 ? 1 : 0);
            return TRUE;
        }
    } else if (nCode == CN_COMMAND && pHandlerInfo == nullptr) {
        // Reached only with a null pHandlerInfo. A caller that passes one merely asks who would
        // handle the command, and nothing may run then.
        if (nID == kCmdSelect) {
            // The handler receives the id it accepted, not the original one: if nobody takes 5619
            // but a co-window takes 5615, it runs 5615. When none of the three is taken, the
            // framework is not asked either.
            for (UINT nCmd : {kCmdSelect, kCmdChange, kCmdAdd}) {
                if (CCoWnd* handler = CanProcessCommand(nCmd)) {
                    handler->ProcessCommand(nCmd);
                    return TRUE;
                }
            }
            return FALSE;
        }
        if (CCoWnd* handler = CanProcessCommand(nID)) {
            handler->ProcessCommand(nID);
            return TRUE;
        }
    }
    return CDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CxDialog::PreTranslateMessage(MSG* pMsg) {
    // The tip sees the message before anything below can consume it.
    CPPToolTip* tip = GetToolTip();
    if (tip != nullptr && tip->m_hWnd != nullptr)
        tip->RelayEvent(pMsg);
    // Calls CWnd's version, bypassing CDialog's, which would turn Escape and Enter into Cancel and
    // OK before a control could claim them. PreTranslateInput does that dialog key handling last.
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // The claimer's answer is final: on FALSE the key is dispatched to the control and still skips
    // the dialog's handling.
    if (CWnd* claimer = formwnd::KeyClaimer(m_hWnd, pMsg))
        return claimer->PreTranslateMessage(pMsg);
    return PreTranslateInput(pMsg);
}

void CxDialog::OnContextMenu(CWnd* pWnd, CPoint point) {
    if (point.x == 0 && point.y == 0)
        ::GetCursorPos(&point);
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    int bHasItems = 0;
    OnCreateContextMenuBefore(&menu, bHasItems, pWnd);
    OnCreateContextMenuAfter(&menu, bHasItems, pWnd);
    // A menu nobody put anything in is not shown.
    if (menu.GetMenuItemCount() <= 0)
        return;
    // Yields the id of the chosen command, or 0 when the menu was dismissed. pWnd goes along so
    // the handler knows which control was clicked.
    const UINT nID = XTrackPopupMenu(&menu, this, point, 1);
    if (nID != 0)
        OnProcessContextMenuCommand(nID, pWnd);
}

// ---- menus

void CxDialog::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    CDialog::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    // The popup takes over the look that OnInitDialog switched on for this dialog.
    if (pPopupMenu != nullptr)
        CXMenu::SetXPLookNFeel(this, pPopupMenu->m_hMenu, CXMenu::GetXPLookNFeel(this));
}

void CxDialog::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    // Owner-drawn controls send this message as well as menus, so whatever CXMenu does not take
    // goes on to the framework; OnDrawItem splits the work the same way.
    if (!CXMenu::OnMeasureItem(lpMeasureItemStruct))
        CDialog::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
}

void CxDialog::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (!CXMenu::OnDrawItem(lpDrawItemStruct, m_hWnd))
        CDialog::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

LRESULT CxDialog::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) {
    // Windows cannot match a typed mnemonic against owner-drawn items, as it does not know their
    // text, so CXMenu looks it up.
    if (pMenu != nullptr && CXMenu::IsOwnerDrawn(pMenu->m_hMenu))
        return CXMenu::OnMenuChar(pMenu->m_hMenu, nChar, nFlags);
    return CDialog::OnMenuChar(nChar, nFlags, pMenu);
}

// ---- showing, settings, sizing

void CxDialog::OnShowWindow(BOOL bShow, UINT nStatus) {
    CDialog::OnShowWindow(bShow, nStatus);
    if (!bShow)
        return;
    // Paints the dialog at once, so the message box below does not open over a blank window.
    UpdateWindow();
    // What was collected before the dialog appeared is shown at it.
    if (g_pThisAPP != nullptr)
        g_pThisAPP->ShowErrorIfHas(this, nullptr, nullptr);
}

LRESULT CxDialog::OnSettingsChanged(WPARAM, LPARAM) {
    OnInitSettings();
    return 0;
}

void CxDialog::OnSizing(UINT fwSide, LPRECT pRect) {
    CDialog::OnSizing(fwSide, pRect);
    OnFloatingSizing(fwSide, pRect);
}

// ---- scrolling

void CxDialog::ScrollContent(int nBar, int nDelta) {
    // nDelta is the old bar position minus the new one: a bar moved from 0 to 50 gives -50, and
    // the content goes up.
    if (nBar == SB_VERT)
        MoveContent(0, nDelta);
    else
        MoveContent(nDelta, 0);
}

void CxDialog::MoveContent(int dx, int dy) {
    // Leaving early saves a full repaint when a bar did not really move.
    if (dx == 0 && dy == 0)
        return;
    ScrollWindow(dx, dy);
    // The page paints whole, its background first: a transparent label shows what lies under it, and
    // painted before the band uncovered beside it, it would keep that band blank.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CxDialog::FitBar(int nBar, int& nOffset, int nClient, int nContent) {
    // nOffset is the caller's record of where the content stands. If the bar has moved away from
    // it, the content follows the bar: offset 80 with the bar at 50 moves it down by 30.
    const int pos = GetScrollPos(nBar);
    if (nOffset != pos) {
        ScrollContent(nBar, nOffset - pos);
        nOffset = pos;
    } else if (nOffset > 0 && nClient + pos > nContent) {
        // The window grew past the end of the content: back by the excess, never past the start.
        const int excess = std::min(nClient + pos - nContent, nOffset);
        // With content 400, offset 100 and a client height grown to 350, the excess is 350 + 100 -
        // 400 = 50, so the offset drops to 50. At height 500 the excess of 200 is cut to 100 and
        // the offset becomes 0.
        ScrollContent(nBar, excess);
        nOffset -= excess;
        SetScrollPos(nBar, nOffset, TRUE);
    }
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    // The position is left out of the mask, so this call states only range and page; Windows may
    // still pull the position into the new range.
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = nContent;
    // The page size is unsigned, so a negative client size would turn into a huge page.
    si.nPage = static_cast<UINT>(std::max(nClient, 0));
    SetScrollInfo(nBar, &si, TRUE);
}

void CxDialog::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    // Passes the unchanged content size just to refit the bars; the new window size is read
    // inside.
    SetClientSize(CSize(m_rcContent.Width(), m_rcContent.Height()));
}

// Lays out without OnSize: its default handling would hand on whatever message is being handled, so
// a page sized from its WM_INITDIALOG would initialise itself again.
void CxDialog::SetClientSize(CSize size) {
    m_rcContent.right = m_rcContent.left + size.cx;
    m_rcContent.bottom = m_rcContent.top + size.cy;
    // Before initialisation the size is only stored, and OnInitDialog then overwrites it with the
    // client size. A content size meant to last has to be set after that.
    if (!HasWindow() || m_bInitStarted == 0)
        return;
    CRect client;
    if (IsAllowedScrollBar(SB_VERT)) {
        GetClientRect(&client);
        FitBar(SB_VERT, m_nVScroll, client.Height(), m_rcContent.Height());
    }
    if (IsAllowedScrollBar(SB_HORZ)) {
        // Read again because fitting the vertical bar may have shown or hidden it, which changes
        // the client width.
        GetClientRect(&client);
        FitBar(SB_HORZ, m_nHScroll, client.Width(), m_rcContent.Width());
    }
    // Comes last, when the bars have settled and the client area has its final size.
    OnFloatingSize(nullptr);
}

// Sets the bar first, then moves the content by what the bar really did. False means a line or
// page step found the bar already at its end.
bool CxDialog::ScrollByCode(int nBar, UINT nSBCode) {
    const int pos = GetScrollPos(nBar);
    const int limit = GetScrollLimit(nBar);
    switch (nSBCode) {
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        if (pos >= limit)
            return false;
        // The last step is shortened: from 80 with a limit of 100 the bar moves 20, not 50.
        SetScrollPos(nBar, pos + std::min(kScrollStep, limit - pos), TRUE);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        // Reads the full 32-bit thumb position; the position carried by the scroll message has
        // only 16 bits.
        GetScrollInfo(nBar, &si, SIF_TRACKPOS);
        // While the thumb is being dragged the bar is not redrawn; the final position redraws it.
        SetScrollPos(nBar, si.nTrackPos, nSBCode == SB_THUMBPOSITION ? TRUE : FALSE);
        break;
    }
    case SB_LINEUP:
    case SB_PAGEUP:
        if (pos < 1)
            return false;
        SetScrollPos(nBar, pos - std::min(kScrollStep, pos), TRUE);
        break;
    default:
        break;
    }
    // Read back because the bar keeps within its own range. Codes not handled above leave it in
    // place, so the content does not move.
    const int now = GetScrollPos(nBar);
    (nBar == SB_VERT ? m_nVScroll : m_nHScroll) = now;
    ScrollContent(nBar, pos - now);
    return true;
}

void CxDialog::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    // A scroll-bar control of the form scrolls its own value, not the form.
    if (pScrollBar == nullptr && !ScrollByCode(SB_VERT, nSBCode))
        return;
    CDialog::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CxDialog::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    if (pScrollBar == nullptr && !ScrollByCode(SB_HORZ, nSBCode))
        return;
    CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

// Only the sign of zDelta counts: each message scrolls up to 40 pixels, however far the wheel
// turned.
BOOL CxDialog::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    const int pos = GetScrollPos(SB_VERT);
    int now = pos;
    if (zDelta < 0) {
        // Near the end the step shrinks: from 70 with a limit of 100 it goes to 100, and the
        // content moves up by 30.
        now = std::min(pos + kWheelStep, GetScrollLimit(SB_VERT));
        SetScrollPos(SB_VERT, now, TRUE);
        UpdateWindow();
    } else if (zDelta > 0) {
        now = std::max(pos - kWheelStep, 0);
        SetScrollPos(SB_VERT, now, TRUE);
    }
    now = GetScrollPos(SB_VERT);
    m_nVScroll = now;
    ScrollContent(SB_VERT, pos - now);
    // A page that scrolled keeps the wheel; at its end the form around it scrolls instead.
    if (now != pos)
        return TRUE;
    return CDialog::OnMouseWheel(nFlags, zDelta, pt);
}

int CxDialog::EnsureVisible(CWnd* pControl) {
    if (pControl == nullptr || !IsWindowHandle(pControl->m_hWnd) || !HasWindow())
        return 0;
    // One glide per dialog: the newest control replaces the one on its way.
    m_hGlideTarget = pControl->m_hWnd;
    CRect control, view;
    pControl->GetWindowRect(&control);
    // The client area, not the window: a control under a scroll bar is not in view.
    GetClientRect(&view);
    ClientToScreen(&view);
    // Computes where the control would lie if it were in view. A control top at 500 that belongs
    // at 400 gives a distance of 100, and this step covers 50 of it; the next ones cover 25, 12,
    // 6, 3, 2, 1 and 1.
    const RECT moved = PutRectToRect(control, view, 0);
    const int dx = GlideStep(SB_HORZ, control.left - moved.left);
    const int dy = GlideStep(SB_VERT, control.top - moved.top);
    // In view, or a bar at its limit that cannot bring it nearer: the glide ends.
    if (dx == 0 && dy == 0) {
        m_hGlideTarget = nullptr;
        return 1;
    }
    // The signs flip because a bar that moves down shifts the content up. The offsets are then
    // taken from the bars, so FitBar finds no difference to correct.
    MoveContent(-dx, -dy);
    m_nHScroll = GetScrollPos(SB_HORZ);
    m_nVScroll = GetScrollPos(SB_VERT);
    if (!m_bGlideStepPosted) {
        m_bGlideStepPosted =
            PostMessage(WM_ENSUREVISIBLE, reinterpret_cast<WPARAM>(m_hGlideTarget), 0) != FALSE;
    }
    return 1;
}

int CxDialog::GlideStep(int nBar, int nDistance) {
    // Content that may not scroll along a bar stays where the layout put it: a page shown before
    // its host sized it would otherwise stay scrolled away with no bar to bring it back.
    if (nDistance == 0 || !IsAllowedScrollBar(nBar))
        return 0;
    // A distance of 1 is taken whole, as halving it gives 0 and the glide would stop a pixel
    // short.
    if (std::abs(nDistance) > 1)
        nDistance /= 2;
    const int pos = GetScrollPos(nBar);
    SetScrollPos(nBar, pos + nDistance, TRUE);
    // The bar keeps within its range: the content moves only as far as the bar did.
    return GetScrollPos(nBar) - pos;
}

LRESULT CxDialog::OnEnsureVisible(WPARAM wParam, LPARAM) {
    // Cleared first, so that EnsureVisible can post the next step.
    m_bGlideStepPosted = false;
    // A step posted for a control that another has replaced since goes on with the newer one.
    const HWND hControl = m_hGlideTarget != nullptr ? m_hGlideTarget : reinterpret_cast<HWND>(wParam);
    // A control that is gone, or a dialog that is hidden, ends the glide.
    if (IsWindowVisible() && IsWindowHandle(hControl)) {
        // A short pause per step lets the control glide into view.
        ::Sleep(10);
        EnsureVisible(CWnd::FromHandle(hControl));
    } else {
        m_hGlideTarget = nullptr;
    }
    return 0;
}

// ---- blinking

void CxDialog::AddBlinkCtrl(UINT nID) {
    // One timer serves the whole set, so only the first id starts it.
    if (m_blinkSet.IsEmpty() && HasWindow())
        SetTimer(kBlinkTimer, kBlinkPeriod);
    // Keyed by id: adding the same control twice leaves one entry.
    m_blinkSet.SetAt(nID, 1);
}

void CxDialog::AddBlinkCtrl(CWnd* pControl) {
    if (pControl != nullptr && IsWindowHandle(pControl->m_hWnd))
        AddBlinkCtrl(static_cast<UINT>(pControl->GetDlgCtrlID()));
}

// Returns 1 when the id was in the set. The timer is not stopped; with an empty set Blink does
// nothing.
int CxDialog::RemoveBlinkCtrl(UINT nID) {
    return m_blinkSet.RemoveKey(nID) ? 1 : 0;
}

int CxDialog::RemoveBlinkCtrl(CWnd* pControl) {
    if (pControl == nullptr || !IsWindowHandle(pControl->m_hWnd))
        return 0;
    return RemoveBlinkCtrl(static_cast<UINT>(pControl->GetDlgCtrlID()));
}

void CxDialog::Blink() {
    int nShow = -1; // decided by the first control visited
    for (POSITION pos = m_blinkSet.GetStartPosition(); pos != nullptr;) {
        UINT nID = 0;
        BYTE unused = 0;
        m_blinkSet.GetNextAssoc(pos, nID, unused);
        CWnd* control = GetDlgItem(static_cast<int>(nID));
        if (control == nullptr)
            continue;
        // The first control found sets the direction for the whole pass: if it is visible, the
        // others are hidden too, even one added while out of step. Ids without a control in the
        // dialog are skipped.
        if (nShow < 0)
            nShow = control->IsWindowVisible() ? SW_HIDE : SW_SHOW;
        control->ShowWindow(nShow);
    }
}

void CxDialog::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kBlinkTimer) {
        Blink();
        return;
    }
    CDialog::OnTimer(nIDEvent);
}
