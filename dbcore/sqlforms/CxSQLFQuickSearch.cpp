/*
 * A bar above an SQL list collects search text and turns it into a filter condition. OnEndList
 * registers it with the parent list. A key pressed in the list then shows the bar through
 * OnPreProcessMessage and is passed on to the edit. Each change restarts a timer, and when that
 * runs out the list is told to update its filter, for which OnApplyFilter supplies the condition.
 * Text and check box are read straight from the controls, and a hidden bar gives no condition.
 */
#include "dbcore/sqlforms/CxSQLFQuickSearch.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "dbcore/sqlforms/CxSQLListCtrl.h"
#include "pelmarlib/core/DataExchange.h"
#include "platform/win/controls/ControlStyles.h"

IMPLEMENT_DYNAMIC(CxSQLFQuickSearch, CxListCtrlBaseTopDialog)

namespace {

// The high bit of the key state means that the key is down; the low bit is merely its toggle
// state.
bool CtrlDown() {
    return (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

bool MovesInList(WPARAM nKey) {
    return nKey == VK_PRIOR || nKey == VK_NEXT || nKey == VK_UP || nKey == VK_DOWN;
}

// Keys the list keeps while it has the focus.
bool ListKey(WPARAM nKey) {
    switch (nKey) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_INSERT:
    case VK_DELETE:
        return true;
    default:
        return false;
    }
}

} // namespace

CxSQLFQuickSearch::CxSQLFQuickSearch(int bInit) : CxListCtrlBaseTopDialog(IDD_SQLQUICKSEARCH) {
    (void)bInit;
    SetStateVariableName(u"QuickSearch");
    // A search changes no data: what is typed here never marks the list's form modified. The edit
    // and the check box restart the delay through their notifications (OnCommand).
    DisableModify();
}

UINT CxSQLFQuickSearch::GetResourceID() {
    return IDD_SQLQUICKSEARCH;
}

// Null before the window exists or when the parent is not an SQL list, so callers have to test the
// result.
CxSQLListCtrl* CxSQLFQuickSearch::GetList() {
    return GetSafeHwnd() != nullptr ? dynamic_cast<CxSQLListCtrl*>(GetParent()) : nullptr;
}

void CxSQLFQuickSearch::DoDataExchange(CDataExchange* pDX) {
    CxListCtrlBaseTopDialog::DoDataExchange(pDX);
    // Values go into the controls just once. Later loads return here and leave the check box as
    // the user set it, while saving always goes through.
    if (!pDX->m_bSaveAndValidate) {
        if (m_bBound)
            return;
        m_bBound = 1;
    }
    DDX(pDX, IDC_SQLQUICKSEARCH_PARTS, m_parts, u"SplitString");
}

void CxSQLFQuickSearch::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_SQLQUICKSEARCH_TEXT, kFloatTop | kFloatLeft | kFloatRight));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_SQLQUICKSEARCH_PARTS, kFloatTop | kFloatRight));
    }
    CxListCtrlBaseTopDialog::OnFloatingInit(nFlag);
}

CString CxSQLFQuickSearch::GetSearchText() {
    CString sText;
    if (GetSafeHwnd() != nullptr)
        GetDlgItemText(IDC_SQLQUICKSEARCH_TEXT, sText);
    return sText;
}

// Reads the button itself, not m_parts, so the answer is current even before the next data
// exchange.
int CxSQLFQuickSearch::IsSearchByParts() {
    return GetSafeHwnd() != nullptr && IsDlgButtonChecked(IDC_SQLQUICKSEARCH_PARTS) == BST_CHECKED ? 1 : 0;
}

CString CxSQLFQuickSearch::OnApplyFilter(CxExecuter* pExecuter, int nFlags) {
    (void)nFlags;
    CxSQLListCtrl* pList = GetList();
    // The visibility test is what lets Hide drop the condition although the text stays in the
    // edit.
    if (pList == nullptr || !IsWindowVisible())
        return CString();
    const CString sText = GetSearchText();
    if (sText.IsEmpty())
        return CString();
    // The text goes as typed: the pattern makes every character of it literal.
    return BuildSearchCondition(pList, pExecuter, sText, -1, IsSearchByParts());
}

// The order matters: the bar must be hidden before the list updates its filter, because
// OnApplyFilter gives a condition as long as the window is visible.
void CxSQLFQuickSearch::Hide() {
    UpdateData(TRUE);
    CxListCtrlBaseTopDialog::Hide();
    if (CxSQLListCtrl* pList = GetList())
        pList->UpdateFilter();
}

void CxSQLFQuickSearch::OnEndList() {
    if (CxSQLListCtrl* pList = GetList())
        pList->AddFilter(this, 0);
}

// Setting a timer under an ID already in use replaces it, so the delay counts from the last
// change. With changes at 0, 200 and 400 ms the list is filtered once, at about 900 ms.
void CxSQLFQuickSearch::RestartTimer() {
    if (GetSafeHwnd() != nullptr)
        SetTimer(kTimer, kDelay, nullptr);
}

void CxSQLFQuickSearch::OnModify(int bModified, int bChanged) {
    CxListCtrlBaseTopDialog::OnModify(bModified, bChanged);
    RestartTimer();
}

// Returns 1 when the key was passed to the bar and 0 when the list should handle it. Keys pressed
// with Ctrl are left to the list, so its shortcuts do not open the bar.
int CxSQLFQuickSearch::OnPreProcessMessage(MSG* pMsg) {
    CWnd* pList = GetParent();
    // Only what the list itself gets: keys typed in the bar are the bar's.
    if (pMsg == nullptr || pMsg->message != WM_KEYDOWN || CtrlDown() || pList == nullptr ||
        pMsg->hwnd != pList->m_hWnd)
        return 0;
    if (MovesInList(pMsg->wParam))
        return 0;
    HWND hFocus = ::GetFocus();
    const bool bInside = hFocus != nullptr && (hFocus == m_hWnd || ::IsChild(m_hWnd, hFocus));
    if (!bInside && ListKey(pMsg->wParam))
        return 0;
    ShowWindow(SW_SHOW);
    UpdateListSizes();
    if (CWnd* pEdit = GetDlgItem(IDC_SQLQUICKSEARCH_TEXT))
        pEdit->SetFocus();
    // The focus is read again because it has just moved to the edit, and the key has to go to its
    // new owner.
    hFocus = ::GetFocus();
    if (hFocus != nullptr) {
        // The key again for the edit, with the text it types.
        ::PostMessage(hFocus, pMsg->message, pMsg->wParam, pMsg->lParam);
        // The copy is addressed to the focused window, so TranslateMessage posts the resulting
        // character there and not to the list. Without it the first typed letter would be lost.
        MSG typed = *pMsg;
        typed.hwnd = hFocus;
        ::TranslateMessage(&typed);
    }
    return 1;
}

// Lets the user move through the rows while typing in the bar: up, down and page keys go to the
// list and the focus stays. Return also gives the list the focus. Key releases are forwarded too,
// so the list gets both halves of a keystroke.
BOOL CxSQLFQuickSearch::PreTranslateMessage(MSG* pMsg) {
    const bool bKey = pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP;
    CWnd* pList = GetParent();
    if (bKey && pList != nullptr && (MovesInList(pMsg->wParam) || pMsg->wParam == VK_RETURN)) {
        if (pMsg->wParam == VK_RETURN)
            pList->SetFocus();
        pList->SendMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
        return TRUE;
    }
    return CxListCtrlBaseTopDialog::PreTranslateMessage(pMsg);
}

BOOL CxSQLFQuickSearch::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    const UINT nCode = HIWORD(wParam);
    if (nID == IDC_SQLQUICKSEARCH_TEXT && nCode == EN_CHANGE)
        RestartTimer();
    if (nID == IDC_SQLQUICKSEARCH_PARTS && nCode == BN_CLICKED) {
        // The click stores the check box in m_parts. The text has no such member and is read when
        // the condition is built.
        UpdateData(TRUE);
        RestartTimer();
    }
    return CxListCtrlBaseTopDialog::OnCommand(wParam, lParam);
}

LRESULT CxSQLFQuickSearch::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kTimer) {
        // A Windows timer repeats until it is killed; without this the list would be filtered
        // again every half second.
        KillTimer(kTimer);
        if (CxSQLListCtrl* pList = GetList())
            pList->UpdateFilter();
    }
    return CxListCtrlBaseTopDialog::WindowProc(message, wParam, lParam);
}
