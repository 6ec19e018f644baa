/*
 * Carries a form view from its creation messages to the closing of its frame. WM_INITDIALOG
 * translates the window, reads the settings and makes the information bar. The initial update then
 * lays out the content, and WindowProc subclasses the controls once that is done. Commands pass
 * through OnCmdMsg, which asks CanProcessCommand for the co-window to take them; OnOK, OnCancel
 * and OnCoBeforeClose use the same search so that an inner co-window goes before the view. The
 * content size taken at the first OnSize is the base of all later layout and scrolling.
 */
#include "pelmarlib/forms/CxFormView.h"

#include <algorithm>

#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/core/Yell.h"
#include "pelmarlib/forms/CxDocument.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/afx/CMenu.h"

IMPLEMENT_DYNAMIC(CxFormView, CFormView)

namespace {

constexpr UINT kCmdSelect = 5619;
constexpr UINT kCmdChange = 5615;
constexpr int kQueryRank = 10;

bool IsCtrlHeld() {
    // The high bit means the key is down; the low bit is only its toggle state, so a plain
    // non-zero test would be wrong.
    return (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

} // namespace

BEGIN_MESSAGE_MAP(CxFormView, CFormView)
ON_WM_ERASEBKGND()
ON_WM_INITMENUPOPUP()
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_MENUCHAR()
ON_WM_SIZE()
ON_WM_SIZING()
ON_COMMAND(IDOK, &CxFormView::OnOKCommand)
ON_COMMAND(IDCANCEL, &CxFormView::OnCancelCommand)
ON_MESSAGE(WM_SETTINGSCHANGED, &CxFormView::OnSettingsChanged)
ON_WM_TIMER()
END_MESSAGE_MAP()

CxFormView::CxFormView(UINT nIDTemplate) : CFormView(nIDTemplate), CxAppQuery(tokenAnyEvent, kQueryRank) {
    InitCoWnd(this, kCoWndView);
}

CxFormView::CxFormView(LPCWSTR pszTemplateName)
    : CFormView(pszTemplateName), CxAppQuery(tokenAnyEvent, kQueryRank) {
    InitCoWnd(this, kCoWndView);
}

CxFormView::~CxFormView() = default;

// Each id yields a void pointer adjusted to one base part, so the caller must cast it back to
// exactly that type. The co-window is asked before the last two ids, so an answer of its own for
// them wins.
void* CxFormView::GetBaseClass(UINT nID, LPCWSTR pszName) {
    switch (nID) {
    case idCxFormView:
    case idCxFormView2:
    case idWindowObject:
    case idCxFormView3:
        return this;
    case idAppQuery:
        return static_cast<CxAppQuery*>(this);
    default:
        break;
    }
    if (void* p = CCoWndEx::GetBaseClass(nID, pszName))
        return p;
    if (nID == idSubclassWnd)
        return static_cast<CSubclassWnd*>(this);
    if (nID == idBaseClass)
        return static_cast<CBaseClass*>(this);
    return nullptr;
}

CxDocument* CxFormView::GetXDocument() const {
    CDocument* doc = GetDocument();
    // static_cast checks nothing at run time, so the class is tested first.
    return doc != nullptr && doc->IsKindOf(RUNTIME_CLASS(CxDocument)) ? static_cast<CxDocument*>(doc)
                                                                      : nullptr;
}

// ---- creation

LRESULT CxFormView::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Done before the default handling, so texts and settings are in place when the initial update
    // runs.
    if (message == WM_INITDIALOG) {
        TranslateWindow();
        OnInitSettings();
        if (m_pInfoBar == nullptr)
            m_pInfoBar = formwnd::CreateInfoBar(this, this);
    }
    return CFormView::DefWindowProc(message, wParam, lParam);
}

LRESULT CxFormView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_INITIALUPDATE)
        return CFormView::WindowProc(message, wParam, lParam);

    // Taken before the initial update runs and used after it to place the focus.
    const UINT nFirstTabStop = formwnd::FirstTabStop(m_hWnd);
    LRESULT result = CFormView::WindowProc(message, wParam, lParam);
    SubclassCtrls();
    OnPostSubclass();
    Yell(nullptr, 1, 0);
    // The pending messages may have closed the view.
    if (!HasWindow())
        return result;
    if (g_pThisAPP != nullptr)
        g_pThisAPP->ShowErrorIfHas(this, nullptr, nullptr);
    if (const UINT nIcon = GetWindowIcon()) {
        if (HICON hIcon = AfxLoadIcon(nIcon)) {
            SetIcon(hIcon, FALSE);
            SetIcon(hIcon, TRUE);
        }
    }
    // The result becomes 1 when the control that got the focus is an edit box and 0 for another
    // control. Without such a control the framework's result stands.
    if (HWND hControl = formwnd::FocusTabStop(m_hWnd, nFirstTabStop))
        result = PelmarAfxCompareClassName(hControl, u"Edit") != FALSE ? 1 : 0;
    return result;
}

// Width and height are chosen separately: content of 400 by 300 in a client area of 600 by 200
// gives 600 by 300. The layout thus never shrinks below the content, and the view scrolls instead.
CRect CxFormView::LayoutArea() {
    CRect client;
    GetClientRect(&client);
    return CRect(0, 0, std::max(m_rcContent.Width(), client.Width()),
                 std::max(m_rcContent.Height(), client.Height()));
}

void CxFormView::OnInitialUpdate() {
    // Held off until EnableModify below, so that filling the controls does not count as the user's
    // change.
    DisableModify();
    CFormView::OnInitialUpdate();
    if (CDocument* doc = GetDocument())
        OnInitialSetTitle(doc);
    CXMenu::SetXPLookNFeel(this, TRUE);
    // The content rectangle must be known by now, as the anchored layout starts from it; OnSize
    // records it at the first size. OnFloatingSize then fits the controls to the present area.
    OnFloatingSaveStart(&m_rcContent);
    CRect area = LayoutArea();
    OnFloatingSize(&area);
    SetTimer(kInitTipsTimer, kInitTipsDelay);
    OnCoWndCreate();
    RestoreState();
    EnableModify();
    m_bInited = 1;
}

void CxFormView::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kInitTipsTimer) {
        CFormView::OnTimer(nIDEvent);
        return;
    }
    // A window timer repeats until killed, and the tips are to show once.
    KillTimer(kInitTipsTimer);
    CDocument* doc = GetDocument();
    if (doc != nullptr && doc->IsKindOf(RUNTIME_CLASS(CxFormDocument)))
        static_cast<CxFormDocument*>(doc)->OnShowInitTips();
}

// ---- use by the application

void CxFormView::OnNewUse(int) {
    CxDocument* doc = GetXDocument();
    if (doc == nullptr)
        return;
    if (!doc->m_sQueryVerb.IsEmpty()) {
        // Cleared first: a query runs once, whatever it does to the document.
        const CString sVerb = doc->m_sQueryVerb;
        doc->m_sQueryVerb.Empty();
        // A copy, because the query gets the argument pointer by reference and may move it, while
        // the document's own string may change during the run.
        const CString sArguments = doc->m_sQueryArguments;
        LPCWSTR pszArguments = sArguments.GetString();
        ProcessAppQuery(doc->m_nQueryToken, sVerb.GetString(), pszArguments, nullptr);
        return;
    }
    CStringArrayX* parts = doc->m_pURLParts;
    if (parts == nullptr || parts->GetSize() == 0 || g_pThisAPP == nullptr)
        return;
    // The handler gets the document's own array and is expected to remove the parts it has used: 0
    // reports a failure, and parts left after a success report a link handled only in part.
    const int handled = GetCoWnd()->OnProcessURL(*parts);
    LPCWSTR pszKey = u"CxFormView::OnNewUse";
    if (handled == 0)
        g_pThisAPP->AddErrorMessage(
            g_pThisAPP->TranslateString(u"Произошла ошибка при обработке ссылки", pszKey, TRUE), 0);
    else if (parts->GetSize() > 0)
        g_pThisAPP->AddErrorMessage(
            g_pThisAPP->TranslateString(u"Ссылка обработа не полностью", pszKey, TRUE), 0);
}

// ---- title, read-only, information bar

CString CxFormView::GetTitle() {
    CDocument* doc = GetDocument();
    const CString sTitle = doc != nullptr ? doc->GetTitle() : CString(u"Noname");
    CString sText;
    // An override of the title format must hold exactly one %s, as one string is passed.
    sText.Format(GetTitleFormatString().GetString(), sTitle.GetString());
    return sText;
}

void CxFormView::SetReadOnly(int bReadOnly) {
    // The flag and the modify state change even without a window; only the button needs one.
    m_bReadOnly = bReadOnly;
    if (bReadOnly != 0)
        DisableModify();
    else
        EnableModify();
    if (!HasWindow())
        return;
    if (CWnd* ok = GetDlgItem(IDOK))
        ok->EnableWindow(bReadOnly == 0 ? TRUE : FALSE);
}

void CxFormView::SetInfobarString(LPCWSTR pszText) {
    if (m_pInfoBar != nullptr)
        m_pInfoBar->SetString(pszText);
}

void CxFormView::SetInfobarStringIcon(LPCWSTR pszText, UINT nIconID) {
    if (m_pInfoBar == nullptr)
        return;
    m_pInfoBar->SetString(pszText);
    m_pInfoBar->SetIcon(nIconID);
}

void CxFormView::OnModify(int bModified, int bChanged) {
    // The base goes first, so that IsModified below tells the new state.
    CCoWndEx::OnModify(bModified, bChanged);
    CDocument* doc = GetDocument();
    if (bChanged == 0 || doc == nullptr)
        return;
    doc->SetModifiedFlag(IsModified() != 0 ? TRUE : FALSE);
    doc->UpdateFrameCounts();
}

// ---- OK, Cancel, apply and closing

CCoWnd* CxFormView::OtherProcessor(UINT nID) {
    // The view's own co-window is filtered out, so callers that hand a command on cannot hand it
    // back to themselves.
    CCoWnd* processor = CanProcessCommand(nID);
    return processor != nullptr && processor != GetCoWnd() ? processor : nullptr;
}

void CxFormView::OnOK() {
    if (CCoWnd* other = OtherProcessor(IDOK)) {
        other->ProcessCommand(IDOK);
        return;
    }
    // A refusal keeps the view open and shows what was collected at its OK button at once, as a
    // dialog does: left to the idle time it went to wherever the focus was.
    if (Apply() == 0) {
        if (g_pThisAPP != nullptr && HasWindow())
            g_pThisAPP->ShowErrorIfHas(this, nullptr, nullptr);
        return;
    }
    // Both the document's and the co-window's flags are cleared before the close, or closing would
    // ask about data already applied.
    if (CDocument* doc = GetDocument())
        doc->SetModifiedFlag(FALSE);
    SetModify(0);
    // Posted, not sent: closing the frame destroys this view, which must not happen while its own
    // method is running.
    if (CFrameWnd* frame = GetParentFrame())
        frame->PostMessage(WM_CLOSE, 0, 0);
}

void CxFormView::OnCancel() {
    if (CCoWnd* other = OtherProcessor(IDCANCEL)) {
        other->ProcessCommand(IDCANCEL);
        return;
    }
    // The modified flags stay as they are, so the close can still ask about changes.
    if (CFrameWnd* frame = GetParentFrame())
        frame->PostMessage(WM_CLOSE, 0, 0);
}

int CxFormView::OnApply() {
    if (!HasWindow())
        return 1;
    // Fail throws inside the exchange; UpdateData catches that and returns FALSE, which makes the
    // apply a refusal.
    return UpdateData(TRUE) ? 1 : 0;
}

CloseDocumentActions CxFormView::OnCoBeforeClose() {
    // Closing the frame while an inner co-window takes Cancel ends only that one, and the view
    // stays open.
    if (CCoWnd* other = OtherProcessor(IDCANCEL)) {
        other->ProcessCommand(IDCANCEL);
        return cdaContinueEdit;
    }
    StoreState();
    return CCoWndEx::OnCoBeforeClose();
}

void CxFormView::Fail(CDataExchange* pDX, UINT nControlID, LPCWSTR pszText) {
    CWnd* control = HasWindow() ? GetDlgItem(static_cast<int>(nControlID)) : nullptr;
    // The tip comes first because pDX->Fail throws and nothing after it runs.
    if (control != nullptr && g_pThisAPP != nullptr)
        g_pThisAPP->ShowErrorTip(control, pszText, nullptr, u"");
    pDX->Fail();
}

// ---- commands and keys

CCoWnd* CxFormView::CanProcessCommand(UINT nID) {
    if (!HasWindow() || !IsWindowEnabled())
        return nullptr;
    CCoWnd* own = GetCoWnd();
    // With a registered processor the base's answer is final, even null. Without one, null only
    // moves the search on to the focus and the children.
    if (GetCommandProcessor(nID) != nullptr)
        return CCoWndEx::CanProcessCommand(nID);
    if (CCoWnd* processor = CCoWndEx::CanProcessCommand(nID))
        return processor;
    CCoWnd* focused = nullptr;
    if (const HWND hFocus = ::GetFocus(); !IsFocusBehind(hFocus, m_hWnd))
        focused = CoWndOf(CWnd::FromHandle(hFocus));
    // Without a usable focus co-window the active window's stands in.
    if (focused == nullptr)
        focused = CoWndOf(CWnd::FromHandle(::GetActiveWindow()));
    // A co-window other than the view's own settles the matter: if it refuses, the children are
    // not asked.
    if (focused != nullptr && focused != own)
        return focused->CanProcessCommand(nID);
    // Direct children only, in z-order; the first enabled one that takes the command wins.
    for (HWND h = ::GetWindow(m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (!::IsWindowEnabled(h))
            continue;
        CCoWnd* child = CoWndOf(CWnd::FromHandle(h));
        if (child == nullptr || child == own)
            continue;
        if (CCoWnd* processor = child->CanProcessCommand(nID))
            return processor;
    }
    return nullptr;
}

void CxFormView::ProcessCommand(UINT nID) {
    // A command that resolves to the view's own co-window does nothing here; passing it on would
    // call this method again without end.
    if (CCoWnd* other = OtherProcessor(nID))
        other->ProcessCommand(nID);
}

BOOL CxFormView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nCode == CN_UPDATE_COMMAND_UI && pExtra != nullptr) {
        if (CCoWnd* handler = CanProcessCommand(nID)) {
            auto* ui = static_cast<CCmdUI*>(pExtra);
            ui->Enable(TRUE);
            // Bit 2 of the state is the check mark: state 3 gives a checked item, state 1 an
            // unchecked one.
            ui->SetCheck((handler->GetCoCommandState(nID) & 2) != 0 ? 1 : 0);
            return TRUE;
        }
    } else if (nCode == CN_COMMAND && pHandlerInfo == nullptr) {
        // A null pHandlerInfo means the command is to be run, not merely looked up. The lambda
        // tells whether a co-window took it.
        auto run = [this](UINT nCmd) {
            CCoWnd* handler = CanProcessCommand(nCmd);
            if (handler == nullptr)
                return false;
            handler->ProcessCommand(nCmd);
            return true;
        };
        if (nID == IDOK && IsUseOkToSelect() != 0) {
            // In a list form Enter selects and Ctrl+Enter opens the row for change.
            if (IsCtrlHeld() || !run(kCmdSelect))
                run(kCmdChange);
            return TRUE;
        }
        if (nID == kCmdSelect)
            return run(kCmdSelect) ? TRUE : FALSE;
        // OK and Cancel that no co-window takes go on to the message map and so to OnOK and
        // OnCancel.
        if (run(nID))
            return TRUE;
    }
    return CFormView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CxFormView::CoActivateWindow(CCoWnd* pChild) {
    if (CFrameWnd* frame = GetParentFrame())
        frame->ActivateFrame(-1);
    CCoWndEx::CoActivateWindow(pChild);
}

BOOL CxFormView::PreTranslateMessage(MSG* pMsg) {
    // The tooltip sees the message first, since a claimer below may consume it.
    CPPToolTip* tip = GetToolTip();
    if (tip != nullptr && tip->m_hWnd != nullptr)
        tip->RelayEvent(pMsg);
    if (CWnd* claimer = formwnd::KeyClaimer(m_hWnd, pMsg)) {
        // The message is redirected so that the claimer treats it as its own; its answer is final.
        pMsg->hwnd = claimer->m_hWnd;
        return claimer->PreTranslateMessage(pMsg);
    }
    return CFormView::PreTranslateMessage(pMsg);
}

// ---- painting, menus, sizing, settings

BOOL CxFormView::OnEraseBkgnd(CDC* pDC) {
    CRect box;
    // The box is read before the controls are cut out of the clip region. The fill then leaves
    // them alone, which avoids flicker.
    pDC->GetClipBox(&box);
    ExcludeClipCtrls(pDC, this);
    pDC->FillSolidRect(&box, GetColor(0x40000));
    return TRUE;
}

void CxFormView::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    CFormView::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    // Runs as each popup opens, so it takes on the look the view was given in OnInitialUpdate.
    if (pPopupMenu != nullptr)
        CXMenu::SetXPLookNFeel(this, pPopupMenu->m_hMenu, CXMenu::GetXPLookNFeel(this));
}

void CxFormView::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    if (!CXMenu::OnMeasureItem(lpMeasureItemStruct))
        CFormView::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
}

void CxFormView::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (!CXMenu::OnDrawItem(lpDrawItemStruct, m_hWnd))
        CFormView::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

LRESULT CxFormView::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) {
    // Windows cannot match access keys in owner-drawn items, so the menu class looks the key up
    // itself.
    if (pMenu != nullptr && CXMenu::IsOwnerDrawn(pMenu->m_hMenu))
        return CXMenu::OnMenuChar(pMenu->m_hMenu, nChar, nFlags);
    return CFormView::OnMenuChar(nChar, nFlags, pMenu);
}

void CxFormView::OnSize(UINT nType, int cx, int cy) {
    SetRedraw(FALSE);
    CFormView::OnSize(nType, cx, cy);
    if (m_bFirstSize != 0 && HasWindow()) {
        // Cleared before SetScrollSizes, which may change the scroll bars and so bring another
        // size message in here.
        m_bFirstSize = 0;
        GetClientRect(&m_rcContent);
        SetScrollSizes(MM_TEXT, m_rcContent.Size());
    }
    // Until OnInitialUpdate has started the layout there are no saved positions to work from.
    // Redraw must be switched on again on this path too.
    if (IsFloatingStarted() == 0) {
        SetRedraw(TRUE);
        return;
    }
    CRect area = LayoutArea();
    OnFloatingSize(&area);
    SetRedraw(TRUE);
    // Nothing was painted while redraw was off, so the whole view is painted anew.
    Invalidate(TRUE);
}

void CxFormView::OnSizing(UINT fwSide, LPRECT pRect) {
    OnFloatingSizing(fwSide, pRect);
    CFormView::OnSizing(fwSide, pRect);
}

LRESULT CxFormView::OnSettingsChanged(WPARAM, LPARAM) {
    OnInitSettings();
    return 0;
}
