/*
 * Draws a tab strip on one of the four sides of its window and switches between pages, which are
 * separate windows lying beneath the strip and seen through a hole in its region. Pages given as a
 * class are created when their tab is first selected. Mouse, keys, menu and URL selection meet in
 * SetCurSel, where the parent and the old page can refuse. The geometry lives in m_pData, which
 * painting rebuilds when m_bValid is 0 and which hit testing and scrolling then read. A window
 * from a dialog template is first replaced through Create.
 */
#include "pelmarlib/controls/CxTab.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/controls/ColorFunctions.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/CxFormView.h"
#include "platform/afx/CMenu.h"

// CxTab_AddTab serves as a marker class for the pseudo tab. IMPLEMENT_DYNAMIC gives it no way to
// be created by CreateObject, so SetCurSel must put a real tab in its place before a page is asked
// for.
IMPLEMENT_DYNAMIC(CxTab_AddTab, CWnd)
IMPLEMENT_DYNAMIC(CxTab, CTabCtrl)

BEGIN_MESSAGE_MAP(CxTab, CTabCtrl)
ON_MESSAGE(WM_RECREATEWINDOW, &CxTab::OnRecreateWindow)
ON_MESSAGE(WM_TABRELOAD, &CxTab::OnReloadData)
ON_WM_DESTROY()
ON_WM_SHOWWINDOW()
ON_WM_ERASEBKGND()
ON_WM_SETCURSOR()
ON_WM_GETDLGCODE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
ON_WM_CONTEXTMENU()
ON_WM_INITMENUPOPUP()
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_MENUCHAR()
END_MESSAGE_MAP()

namespace {

constexpr DWORD kTabCoWndFlags = 0x10000001;
constexpr LPCWSTR kMenuKey = u"CxTab::OnContextMenu";
// Goes to GetBaseClass together with a name in OnProcessURL, where a non-null answer counts as a
// match for that name.
constexpr UINT idNamedForm = 19146;
constexpr DWORD kFrameDark = static_cast<DWORD>(clrFrame) | static_cast<DWORD>(clrmeDark);
constexpr DWORD kDialog = static_cast<DWORD>(clrDialog);
constexpr DWORD kDialogLight = static_cast<DWORD>(clrDialog) | static_cast<DWORD>(clrmeLight);

LPCWSTR Translate(LPCWSTR pszText) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, kMenuKey, TRUE) : pszText;
}

// Puts the old font back afterwards, so a caller can measure in bold while the DC keeps another
// font.
int TextWidth(HDC hDC, HFONT hFont, const CString& s) {
    auto old = ::SelectObject(hDC, hFont);
    SIZE size{};
    ::GetTextExtentPoint32(hDC, s.GetString(), s.GetLength(), &size);
    ::SelectObject(hDC, old);
    return size.cx;
}

// The caption as a left or right strip with captions across shows it.
CString ShortCaption(const CString& s) {
    // Up to 25 characters stay whole. A caption of 30 is cut to 23, trimmed so that no blank
    // stands before the dots, and gets three dots, which makes 26 at the longest.
    if (s.GetLength() <= 25)
        return s;
    CString cut = s.Left(23);
    cut.Trim();
    return cut + u"...";
}

} // namespace

// ---- records

TAB_WINDOWS::~TAB_WINDOWS() {
    // A view deletes itself when its window goes, also when its parent took it along earlier.
    if (m_bOwnsPage == 0 || m_pWnd == nullptr || (m_pCoWnd != nullptr && !CCoWnd::IsLiveCoWnd(m_pCoWnd)))
        return;
    if (m_pWnd->m_hWnd != nullptr && ::IsWindow(m_pWnd->m_hWnd)) {
        m_pWnd->DestroyWindow();
        // DestroyWindow may have made the page delete itself, so the live list is asked a second
        // time; without this the delete below would run on a page already gone.
        if (m_pCoWnd != nullptr && !CCoWnd::IsLiveCoWnd(m_pCoWnd))
            return;
    }
    // Reached by a page that had no window, or by one whose object outlives its window.
    delete m_pWnd;
}

CxTab::DATA::~DATA() = default;

// Besides returning the part, leaves m_nLastHit, m_nHitTab and m_rcHot behind, which DrawStrip and
// the mouse handlers read. m_nHitTab is -1 unless a tab was hit.
UINT CxTab::DATA::HitTest(POINT pt) {
    m_nHitTab = -1;
    if (m_rcPage.PtInRect(pt)) {
        m_rcHot = m_rcPage;
        return m_nLastHit = tabHitPage;
    }
    // The buttons are tested before the tabs because scrolled tabs run on beneath them.
    // tabHitButtons, the ground around the three buttons, comes last so that it doesn't hide them.
    for (const UINT key : {tabHitMenu, tabHitBack, tabHitForward, tabHitButtons}) {
        auto it = m_buttons.find(key);
        if (it != m_buttons.end() && it->second.PtInRect(pt)) {
            m_rcHot = it->second;
            return m_nLastHit = key;
        }
    }
    if (m_rcStrip.PtInRect(pt)) {
        // A hidden tab has an empty rectangle, which contains no point, so it needs no test of its
        // own here.
        for (int i = 0; i < m_items.GetSize(); ++i) {
            if (m_items[i].rect.PtInRect(pt)) {
                m_rcHot = m_items[i].rect;
                m_nHitTab = i;
                return m_nLastHit = tabHitTab;
            }
        }
    }
    m_rcHot.SetRectEmpty();
    return m_nLastHit = tabHitNothing;
}

// ---- construction and window

CxTab::CxTab() {
    InitCoWnd(this, kTabCoWndFlags);
    SetStateVariableName(u"Tab");
}

CxTab::~CxTab() {
    RemoveModifiedListener(this);
    // Done in the body and not left to the member destructors: pages that call back into the strip
    // while they go still find its other members alive.
    m_tabs.RemoveAll();
    m_dynMenu.UnregisterDynMenuItems();
}

bool CxTab::HasWindow() const {
    return m_hWnd != nullptr && ::IsWindow(m_hWnd);
}

bool CxTab::HasHandle(CWnd* pWnd) {
    return pWnd != nullptr && pWnd->m_hWnd != nullptr && ::IsWindow(pWnd->m_hWnd);
}

// Takes effect before the window exists; afterwards ModifyStyle is the way. Bits outside
// tcsOwnStyleMask are dropped.
void CxTab::PreSetStyle(DWORD dwStyle) {
    if (!HasWindow())
        m_dwStyle = dwStyle & tcsOwnStyleMask;
}

BOOL CxTab::Create(CWnd* pParent, CRect rect, UINT nID, DWORD dwStyle) {
    // Set before the window is made, since PreSubclassWindow runs inside CWnd::Create and would
    // otherwise hide the new window and post another replacement.
    m_bCreated = 1;
    LPCTSTR pszClass = AfxRegisterWndClass(CS_DBLCLKS, nullptr, nullptr, nullptr);
    // The control's own style bits are kept in m_dwStyle and masked out of the window style below,
    // where Windows would read them with a meaning of its own.
    m_dwStyle = dwStyle & tcsOwnStyleMask;
    // A parent object set beforehand is kept. Otherwise one is looked up from pParent, and without
    // one no window is made.
    if (GetCoParent() == nullptr) {
        CCoWnd* pCo = g_pThisAPP != nullptr ? g_pThisAPP->GetCoWnd(pParent) : CoWndOf(pParent);
        if (pCo == nullptr)
            return FALSE;
        SetCoParent(pCo);
    }
    if (!CWnd::Create(pszClass, u"xTabCtrl", (dwStyle & ~tcsOwnStyleMask) | WS_CLIPCHILDREN, rect, pParent,
                      nID))
        return FALSE;
    if (g_pThisAPP != nullptr)
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(g_pThisAPP->GetFont(0)->GetSafeHandle()), TRUE);
    // The first look at the pages' modified state comes 300 ms after creation; later ones are
    // started by OnAnyModifiedChanged.
    SetTimer(kTabStateTimer, 300, nullptr);
    m_bStateTimer = 1;
    AddModifiedListener(this);
    m_bReloadPosted = 0;
    CClientDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // One paint into memory builds m_pData and, unless tcsNoCurrent is set, selects the first tab,
    // so the geometry is there before the first WM_PAINT arrives.
    CxMemDC mem(&dc, &rc, RGB(255, 255, 255));
    OnBufferedPaint(&mem);
    return TRUE;
}

void CxTab::PreSubclassWindow() {
    // Also runs while Create makes the window; only a template window is hidden and replaced.
    if (m_bCreated == 0) {
        // Kept for OnRecreateWindow, which hands these bits on to the replacement window.
        m_dwTemplateStyle = static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE));
        ::ShowWindow(m_hWnd, SW_HIDE);
    }
    CTabCtrl::PreSubclassWindow();
    // Posted and not done here, because the window is still being attached at this point and can't
    // be destroyed under its caller.
    if (m_bCreated == 0)
        PostMessage(WM_RECREATEWINDOW);
}

// Swaps the template's window for one of the control's own class, with the same place, ID and
// parent. A second message does nothing, as Create has set m_bCreated by then.
LRESULT CxTab::OnRecreateWindow(WPARAM, LPARAM) {
    if (m_bCreated != 0)
        return 0;
    CWnd* pParent = GetParent();
    CRect rc;
    GetWindowRect(&rc);
    if (pParent != nullptr)
        pParent->ScreenToClient(&rc);
    const UINT nID = static_cast<UINT>(GetDlgCtrlID());
    // The neighbour in the Z order has to be read while the old window still exists.
    HWND hAbove = ::GetWindow(m_hWnd, GW_HWNDPREV);
    // m_bCreated is still 0 here, so OnDestroy doesn't store a state and the saved placement and
    // tab survive for RestoreState and RestoreSelect.
    DestroyWindow();
    if (!Create(pParent, rc, nID, m_dwStyle | (m_dwTemplateStyle & ~tcsOwnStyleMask)))
        return 0;
    ::SetWindowPos(m_hWnd, hAbove != nullptr ? hAbove : HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RestoreState();
    return 0;
}

void CxTab::OnDestroy() {
    RemoveModifiedListener(this);
    // A template window on its way to being replaced has no state worth saving; storing it would
    // overwrite the saved tab with -1.
    if (m_bCreated != 0)
        StoreState();
    CTabCtrl::OnDestroy();
}

// The page is placed in the parent's coordinates and isn't a child of the strip, so it has to be
// shown and hidden along with it by hand.
void CxTab::OnShowWindow(BOOL bShow, UINT nStatus) {
    CTabCtrl::OnShowWindow(bShow, nStatus);
    if (m_nCurrent != -1) {
        CWnd* pPage = PageWnd(m_nCurrent);
        if (HasHandle(pPage))
            pPage->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    }
}

BOOL CxTab::OnEraseBkgnd(CDC*) {
    // Reports the background as erased. OnPaint draws through a memory DC, and erasing first would
    // only make the strip flicker.
    return TRUE;
}

BOOL CxTab::OnSetCursor(CWnd*, UINT, UINT) {
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    return TRUE;
}

UINT CxTab::OnGetDlgCode() {
    // Without these flags a dialog would take the arrow keys to move between its controls, and
    // OnKeyDown wouldn't see them.
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
}

void CxTab::OnSize(UINT nType, int cx, int cy) {
    CTabCtrl::OnSize(nType, cx, cy);
    RecalcRegions();
}

void CxTab::OnSetFocus(CWnd* pOldWnd) {
    CTabCtrl::OnSetFocus(pOldWnd);
    // DrawStrip draws the focus rectangle on the current tab, so gaining or losing the focus needs
    // a repaint.
    Invalidate(FALSE);
}

void CxTab::OnKillFocus(CWnd* pNewWnd) {
    CTabCtrl::OnKillFocus(pNewWnd);
    Invalidate(FALSE);
}

// Answers the window text with the current tab's caption in place of the window's own name, or
// with an empty text when no tab is current.
LRESULT CxTab::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETTEXT) {
        auto* pBuffer = reinterpret_cast<LPWSTR>(lParam);
        const int nSize = static_cast<int>(wParam);
        if (pBuffer == nullptr || nSize <= 0)
            return 0;
        const CString s =
            m_nCurrent >= 0 && m_nCurrent < GetItemCount() ? m_tabs[m_nCurrent]->m_sCaption : CString();
        // One place is kept for the closing zero: with a buffer of 10 and a caption of 15
        // characters, 9 are copied and the zero goes to index 9.
        const int n = std::min(s.GetLength(), nSize - 1);
        std::copy(s.GetString(), s.GetString() + n, pBuffer);
        pBuffer[n] = 0;
        // The count copied, as every window answers: callers size their strings by it.
        return n;
    }
    if (message == WM_GETTEXTLENGTH)
        return m_nCurrent >= 0 && m_nCurrent < GetItemCount() ? m_tabs[m_nCurrent]->m_sCaption.GetLength()
                                                              : 0;
    return CTabCtrl::WindowProc(message, wParam, lParam);
}

void CxTab::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    CTabCtrl::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (pPopupMenu != nullptr)
        CXMenu::SetXPLookNFeel(this, pPopupMenu->m_hMenu, CXMenu::GetXPLookNFeel(this), FALSE);
}

void CxTab::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    // CXMenu gets the first try, as it measures its own menu items; the base class takes what it
    // declines. OnDrawItem works the same way.
    if (!CXMenu::OnMeasureItem(lpMeasureItemStruct))
        CTabCtrl::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
}

void CxTab::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (!CXMenu::OnDrawItem(lpDrawItemStruct, m_hWnd))
        CTabCtrl::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

LRESULT CxTab::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) {
    if (pMenu != nullptr && CXMenu::IsOwnerDrawn(pMenu->m_hMenu))
        return CXMenu::OnMenuChar(pMenu->m_hMenu, nChar, nFlags);
    return CTabCtrl::OnMenuChar(nChar, nFlags, pMenu);
}

// Splits the bits in two: those in tcsOwnStyleMask change m_dwStyle and have the strip laid out
// again, the rest go to the real window style. Own bits alone give TRUE.
BOOL CxTab::ModifyStyle(DWORD dwRemove, DWORD dwAdd) {
    BOOL bResult = TRUE;
    if (dwRemove > tcsOwnStyleMask || dwAdd > tcsOwnStyleMask)
        bResult = CWnd::ModifyStyle(dwRemove & ~tcsOwnStyleMask, dwAdd & ~tcsOwnStyleMask, 0);
    if (((dwRemove | dwAdd) & tcsOwnStyleMask) != 0) {
        // Bits are removed first and added after, so a bit named in both arguments ends up set.
        m_dwStyle = (dwAdd & tcsOwnStyleMask) | (m_dwStyle & ~(dwRemove & tcsOwnStyleMask));
        PostReloadData();
    }
    return bResult;
}

// Place codes are 0 for top, 1 for left, 2 for right and 3 for bottom, as BuildLayout reads them.
// The choice is stored at once when there is a window.
void CxTab::SetPlace(DWORD dwPlace) {
    m_dwStyle = (dwPlace & tcsPlaceMask) | (m_dwStyle & ~tcsPlaceMask);
    // Must come before CheckUpdateWindowRgn, which returns at once while this flag is 0.
    m_bRegionsDirty = 1;
    if (HasWindow()) {
        CheckUpdateWindowRgn();
        Invalidate(TRUE);
        StoreState();
    }
}

// ---- tabs

void CxTab::CheckIndex(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetItemCount())
        AfxThrowInvalidArgException();
}

CWnd* CxTab::PageWnd(int nIndex) const {
    return nIndex >= 0 && nIndex < GetItemCount() ? m_tabs[nIndex]->m_pWnd : nullptr;
}

void CxTab::ResetPageArea() {
    // An empty rectangle differs from the one the next rebuild works out, and that difference is
    // what makes BuildLayout run ApplyRegions again.
    if (m_pData != nullptr)
        m_pData->m_rcPage.SetRectEmpty();
    if (HasWindow())
        Invalidate(FALSE);
}

// Takes ownership of pTab, also on failure: a bad index deletes the record, and with it a page it
// owns, before the exception. An index equal to the count appends.
int CxTab::InsertRecord(int nIndex, TAB_WINDOWS* pTab) {
    if (nIndex < 0 || nIndex > GetItemCount()) {
        delete pTab;
        AfxThrowInvalidArgException();
    }
    m_tabs.InsertAt(nIndex, pTab);
    OnAnyModifiedChanged(); // its page may come modified
    // The current tab keeps its page when a tab is put before it.
    if (m_nCurrent >= nIndex)
        ++m_nCurrent;
    ResetPageArea();
    return nIndex;
}

int CxTab::AddTab(LPCWSTR pszCaption, CRuntimeClass* pClass, UINT nIcon) {
    // UpdateTab marks the existing layout stale, so the paint that follows the insertion rebuilds
    // it with the new tab.
    UpdateTab();
    return InsertTab(GetItemCount(), pszCaption, pClass, nIcon);
}

int CxTab::AddTab(LPCWSTR pszCaption, CCoWnd* pPage, int bOwnsPage, UINT nIcon, int bEnabled) {
    UpdateTab();
    const int n = InsertTab(GetItemCount(), pszCaption, pPage, bOwnsPage, nIcon);
    m_tabs[n]->m_bEnabled = bEnabled;
    return n;
}

// Stores the class alone. The page is made by CreateTabObject when the tab is first selected, and
// the record owns it.
int CxTab::InsertTab(int nIndex, LPCWSTR pszCaption, CRuntimeClass* pClass, UINT nIcon) {
    auto* pTab = new TAB_WINDOWS;
    pTab->m_bOwnsPage = 1;
    pTab->m_pClass = pClass;
    pTab->m_sCaption = pszCaption != nullptr ? pszCaption : u"";
    pTab->m_nIcon = nIcon;
    return InsertRecord(nIndex, pTab);
}

// Takes a page that exists already; bOwnsPage decides whether the record destroys it. A null page
// throws before anything is allocated.
int CxTab::InsertTab(int nIndex, LPCWSTR pszCaption, CCoWnd* pPage, int bOwnsPage, UINT nIcon) {
    if (pPage == nullptr)
        AfxThrowInvalidArgException();
    auto* pTab = new TAB_WINDOWS;
    pTab->m_pCoWnd = pPage;
    pTab->m_pWnd = pPage->GetWnd();
    pTab->m_bOwnsPage = bOwnsPage;
    pTab->m_sCaption = pszCaption != nullptr ? pszCaption : u"";
    pTab->m_nIcon = nIcon;
    // The class is noted only for a page that has its window by now. One without a window can be
    // found by its pointer, but not by FindTab with a class.
    if (HasHandle(pTab->m_pWnd))
        pTab->m_pClass = pTab->m_pWnd->GetRuntimeClass();
    pPage->SetCoParent(this);
    return InsertRecord(nIndex, pTab);
}

// Makes a tab with neither page nor class. Selecting it sends the parent its notifications but
// shows nothing.
int CxTab::InsertItem(int nIndex, LPCWSTR pszCaption, UINT nIcon) {
    auto* pTab = new TAB_WINDOWS;
    pTab->m_sCaption = pszCaption != nullptr ? pszCaption : u"";
    pTab->m_nIcon = nIcon;
    return InsertRecord(nIndex, pTab);
}

int CxTab::RemoveTab(int nIndex) {
    CheckIndex(nIndex);
    CWnd* pPage = PageWnd(nIndex);
    if (HasHandle(pPage))
        pPage->ShowWindow(SW_HIDE);
    // Taken before the removal to recognise the last tab. Of three tabs, removing index 2 selects
    // 1, while removing index 1 selects 1 again, which is the tab that was 2.
    const int nCount = GetItemCount();
    // The tab leaves the list before its page goes: a page whose destruction asks the strip for its
    // tab (a retitle on losing the focus) finds none instead of a record half taken down.
    std::unique_ptr<TAB_WINDOWS> pGone(m_tabs.DetachAt(nIndex));
    m_tabs.RemoveAt(nIndex);
    // Without this SetCurSel would return early when the new index equals the old one, or would
    // ask the page just removed for leave.
    m_nCurrent = -1;
    pGone.reset();
    if (GetItemCount() == 0)
        OnReloadData(0, 0);
    else
        SetCurSel(nIndex == nCount - 1 ? nIndex - 1 : nIndex);
    ResetPageArea();
    return m_nCurrent;
}

// Changes the flag alone. A tab with the flag at 0 is left out of the strip, the menu and the
// arrow keys; UpdateTab moves the selection off it and has the strip laid out again.
void CxTab::EnableTab(int nIndex, BOOL bEnabled) {
    CheckIndex(nIndex);
    m_tabs[nIndex]->m_bEnabled = bEnabled ? 1 : 0;
}

// More than a getter: with tabs present but none current it selects the first, with the
// notifications and page creation that brings. The result can still be -1, for example when the
// parent refuses.
int CxTab::GetCurSel() {
    if (m_nCurrent == -1 && GetItemCount() > 0)
        SetCurSel(0);
    return m_nCurrent;
}

// A slot is empty while the strip goes and takes its pages along.
int CxTab::FindTab(CCoWnd* pPage) const {
    // A null pPage matches the first tab that has no page object yet.
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_tabs[i] != nullptr && m_tabs[i]->m_pCoWnd == pPage)
            return i;
    return -1;
}

int CxTab::FindTab(CRuntimeClass* pClass, int nStart) const {
    // Pass the last result plus one to go on to the next tab of the same class. A negative start
    // counts as 0.
    for (int i = std::max(0, nStart); i < GetItemCount(); ++i)
        if (m_tabs[i] != nullptr && m_tabs[i]->m_pClass == pClass)
            return i;
    return -1;
}

CCoWnd* CxTab::GetTab(int nIndex) const {
    CheckIndex(nIndex);
    return m_tabs[nIndex]->m_pCoWnd;
}

TAB_WINDOWS* CxTab::GetTabData(int nIndex) const {
    CheckIndex(nIndex);
    return m_tabs[nIndex];
}

// The pointer belongs to the record's caption and goes stale when that is replaced, as UpdateTab
// may do.
LPCWSTR CxTab::GetItemText(int nIndex) const {
    CheckIndex(nIndex);
    return m_tabs[nIndex]->m_sCaption.GetString();
}

UINT CxTab::GetItemIcon(int nIndex) const {
    CheckIndex(nIndex);
    return m_tabs[nIndex]->m_nIcon;
}

// Changes the record without a repaint. For a dialog or form view with a window, UpdateTab puts
// the page's own title back unless that is empty.
void CxTab::SetItemText(int nIndex, LPCWSTR pszCaption) {
    CheckIndex(nIndex);
    m_tabs[nIndex]->m_sCaption = pszCaption != nullptr ? pszCaption : u"";
}

void CxTab::SetItemText(CCoWnd* pPage, LPCWSTR pszCaption) {
    // A page that isn't in the strip gives -1 from FindTab, and CheckIndex then throws.
    SetItemText(FindTab(pPage), pszCaption);
}

// CLR_INVALID stands for no colour of its own, and the tab is then drawn in the dialog colour.
int CxTab::SetTabBgColor(int nIndex, COLORREF crColor) {
    CheckIndex(nIndex);
    m_tabs[nIndex]->m_crBackground = crColor;
    return nIndex;
}

// Gives FALSE and an empty rectangle until the first layout has been built.
BOOL CxTab::GetTabPlaceRect(CRect& rect) const {
    if (m_pData == nullptr) {
        rect.SetRectEmpty();
        return FALSE;
    }
    rect = m_pData->m_rcStrip;
    return TRUE;
}

void CxTab::ExcludeClipControl(UINT nID, int nValue) {
    // ApplyRegions looks the ID up among the parent's controls and cuts its rectangle out of both
    // the page and the strip, so the control stays visible over them. It counts from the next time
    // the regions are made.
    m_excluded.Add(EXCLDATA{nID, nValue});
}

void CxTab::UpdateTab() {
    // A current tab that has been hidden gives way to the first visible one. With none visible the
    // selection stays as it is.
    if (m_nCurrent != -1 && m_tabs[m_nCurrent]->m_bEnabled == 0) {
        for (int i = 0; i < GetItemCount(); ++i) {
            if (m_tabs[i]->m_bEnabled != 0) {
                SetCurSel(i);
                break;
            }
        }
    }
    for (int i = 0; i < GetItemCount(); ++i) {
        TAB_WINDOWS* pTab = m_tabs[i];
        // Pages without a window keep the caption they were added with.
        if (!HasHandle(pTab->m_pWnd) || pTab->m_pCoWnd == nullptr)
            continue;
        CString sTitle;
        if (auto* pDialog = static_cast<CxDialog*>(pTab->m_pCoWnd->GetBaseClass(idCxDialog)))
            sTitle = pDialog->GetTitle();
        else if (auto* pView = static_cast<CxFormView*>(pTab->m_pCoWnd->GetBaseClass(idCxFormView)))
            sTitle = pView->GetTitle();
        // An empty title leaves the caption alone, so a page that hasn't set one doesn't blank its
        // tab.
        if (!sTitle.IsEmpty() && sTitle != pTab->m_sCaption)
            pTab->m_sCaption = sTitle;
    }
    if (HasWindow())
        OnReloadData(0, 0);
    else
        PostReloadData();
}

// Can be called again at no cost: a tab that has its page, or has no class, is left as it is and
// its present page object, which may be null, is returned.
CCoWnd* CxTab::CreateTabObject(int nIndex) {
    CheckIndex(nIndex);
    TAB_WINDOWS* pTab = m_tabs[nIndex];
    if (pTab->m_pWnd == nullptr && pTab->m_pClass != nullptr) {
        CObject* pObject = pTab->m_pClass->CreateObject();
        if (pObject != nullptr && !pObject->IsKindOf(RUNTIME_CLASS(CWnd))) {
            delete pObject; // a page is a window or nothing
            pObject = nullptr;
        }
        if (pObject != nullptr) {
            pTab->m_pWnd = static_cast<CWnd*>(pObject);
            pTab->m_pCoWnd =
                g_pThisAPP != nullptr ? g_pThisAPP->GetCoWnd(pTab->m_pWnd) : CoWndOf(pTab->m_pWnd);
            // Links the page to the strip before its window exists, so commands and activation can
            // find their way up from the start.
            if (pTab->m_pCoWnd != nullptr)
                pTab->m_pCoWnd->SetCoParent(this);
            OnAnyModifiedChanged();
        }
    }
    return pTab->m_pCoWnd;
}

CWnd* CxTab::CreateTabWindow(int nIndex) {
    CheckIndex(nIndex);
    // While this is above 0, CoActivateWindow ignores activations. A new window that activates
    // itself would otherwise start a second selection in the middle of the first.
    ++m_nCreating;
    CreateTabObject(nIndex);
    TAB_WINDOWS* pTab = m_tabs[nIndex];
    if (pTab->m_pWnd != nullptr && !HasHandle(pTab->m_pWnd) && pTab->m_pCoWnd != nullptr) {
        // Creating the page may move the focus into it. The focus goes back to its former window,
        // so switching tabs with the arrow keys can go on.
        HWND hFocus = ::GetFocus();
        pTab->m_pCoWnd->CreateInplaceWindow(this, GetParent());
        // Puts the page directly below the strip in the Z order; it is then seen through the hole
        // that ApplyRegions cuts into the strip.
        if (HasHandle(pTab->m_pWnd))
            ::SetWindowPos(pTab->m_pWnd->m_hWnd, m_hWnd, 0, 0, 0, 0,
                           SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
        if (hFocus != nullptr && ::IsWindow(hFocus))
            ::SetFocus(hFocus);
    }
    --m_nCreating;
    return pTab->m_pWnd;
}

// Appends a pseudo tab whose selection makes SetCurSel insert a new tab of pClass before it. Tabs
// appended with AddTab later stand after the pseudo tab.
void CxTab::EnableAddButton(CRuntimeClass* pClass, LPCWSTR pszCaption, BOOL bAddNow) {
    if (bAddNow)
        AddTab(pszCaption, pClass, 0);
    m_pAddTabClass = pClass;
    m_sAddTabCaption = pszCaption != nullptr ? pszCaption : u"";
    AddTab(u" * ", RUNTIME_CLASS(CxTab_AddTab), 0);
}

// ---- selection

LRESULT CxTab::SendNotify(CWnd* pTo, UINT nCode, int nFirst, int nSecond) {
    // No window means no objection: the 0 returned lets SetCurSel go on when there is nobody to
    // ask.
    if (!HasHandle(pTo))
        return 0;
    TABNMHDR nm{};
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = nCode;
    nm.nFirst = nFirst;
    nm.nSecond = nSecond;
    return pTo->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm));
}

// Asks the parent, then the old page; a non-zero answer from either stops the change while nothing
// has been altered. After that the new page is created, placed and shown before the old one is
// hidden, and the parent hears of it last.
void CxTab::SetCurSel(int nIndex) {
    // Does nothing until Create has run. Indexes out of range are ignored without an error, which
    // lets callers pass on a -1 from FindTab.
    if (nIndex == m_nCurrent || m_bCreated == 0 || nIndex < 0 || nIndex >= GetItemCount())
        return;
    const int nOld = m_nCurrent;
    CWnd* pParent = GetParent();
    if (SendNotify(pParent, tcnSelChanging, nOld, nIndex) != 0)
        return;
    CWnd* pOldPage = nOld != -1 ? PageWnd(nOld) : nullptr;
    if (pOldPage != nullptr && SendNotify(pOldPage, tcnPageLeaving, nOld, nIndex) != 0)
        return;
    m_nCurrent = nIndex;
    const bool bPages = (m_dwStyle & tcsNoPages) == 0;
    const bool bParentVisible = HasHandle(pParent) && (pParent->GetStyle() & WS_VISIBLE) != 0;
    const bool bOldExists = HasHandle(pOldPage);
    // Drawing is held back only for a visible parent, because WM_SETREDRAW with TRUE would make a
    // hidden one visible. The visible state is read first, since FALSE takes that style away.
    const bool bNoRedraw = bOldExists && bParentVisible;
    if (bNoRedraw)
        pParent->SendMessage(WM_SETREDRAW, FALSE);
    if (m_tabs[nIndex]->m_pClass != nullptr &&
        m_tabs[nIndex]->m_pClass->IsDerivedFrom(RUNTIME_CLASS(CxTab_AddTab))) {
        m_nCurrent = -1; // the new tab goes in before the pseudo tab and becomes current
        InsertTab(nIndex, m_sAddTabCaption, m_pAddTabClass, 0);
        // With the pseudo tab at index 3, InsertRecord would have moved a current index of 3 on to
        // 4. The -1 prevents that, and index 3 now means the new tab.
        m_nCurrent = nIndex;
    }
    CWnd* pPage = CreateTabWindow(nIndex);
    // Moves the page into the area before it is shown, so it doesn't appear first at the place it
    // was created.
    OnClientAreaChanged();
    // With tcsNoPages the page object is still created, but it is neither shown nor told about the
    // change.
    if (!bPages || !HasHandle(pPage))
        pPage = nullptr;
    if (pPage != nullptr) {
        SendNotify(pPage, tcnPageShowing, nOld, nIndex);
        pPage->ShowWindow(SW_SHOW);
        pPage->Invalidate(FALSE);
    }
    m_bRegionsDirty = 1;
    CheckUpdateWindowRgn();
    if (bOldExists && bPages && pOldPage != pPage) {
        // A page hidden with the focus would keep taking the keys and the tool bar's commands.
        const HWND hFocus = ::GetFocus();
        // The focus is mostly on a control inside the page and not on the page itself, so its
        // child windows count too.
        const bool bHadFocus =
            hFocus != nullptr && (hFocus == pOldPage->m_hWnd || ::IsChild(pOldPage->m_hWnd, hFocus));
        pOldPage->ShowWindow(SW_HIDE);
        if (bHadFocus)
            ::SetFocus(pPage != nullptr ? pPage->m_hWnd : m_hWnd);
    }
    if (bNoRedraw) {
        // The page area may have kept its size, and BuildLayout would then skip ApplyRegions. This
        // flag forces it, so the new page gets a region of its own.
        m_bRegionsReset = 1;
        pParent->SendMessage(WM_SETREDRAW, TRUE);
        Invalidate(TRUE);
    }
    if (bParentVisible)
        pParent->Invalidate(FALSE);
    if (pPage != nullptr) {
        pPage->Invalidate(TRUE);
        pPage->UpdateWindow();
        SendNotify(pPage, tcnPageShown, nOld, nIndex);
    }
    SendNotify(pParent, tcnSelChanged, nOld, nIndex);
}

// Drops the selection without asking or telling anyone. A strip without tcsNoCurrent selects the
// first tab again at its next paint, through GetCurSel.
void CxTab::ClearCurSel() {
    if (m_nCurrent == -1)
        return;
    CWnd* pPage = (m_dwStyle & tcsNoPages) == 0 ? PageWnd(m_nCurrent) : nullptr;
    m_nCurrent = -1;
    if (HasHandle(pPage))
        pPage->ShowWindow(SW_HIDE);
    if (m_pData != nullptr)
        m_pData->m_bValid = 0;
    if (HasWindow())
        Invalidate(FALSE);
}

// Puts the current page over the page area and starts the strip from its beginning again. The next
// layouts then scroll to the current tab.
void CxTab::OnClientAreaChanged() {
    if (m_nCurrent == -1)
        return;
    if (m_pData != nullptr) {
        // At -6 the first tab starts 6 pixels inside the strip. This is also the lowest offset
        // OnScrollTab goes back to.
        m_pData->m_nOffset = -6;
        m_pData->m_bValid = 0;
    }
    CWnd* pPage = PageWnd(m_nCurrent);
    if (!HasHandle(pPage) || !HasWindow())
        return;
    CRect rc;
    GetClientArea(rc);
    CWnd* pParent = GetParent();
    ::MapWindowPoints(m_hWnd, pParent != nullptr ? pParent->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(&rc),
                      2);
    // GetClientArea takes a pixel off each side, so a tiny window can give a rectangle turned
    // inside out. The page then gets size zero and not a negative one.
    if (rc.IsRectEmpty())
        rc.SetRect(0, 0, 0, 0);
    pPage->MoveWindow(&rc, TRUE);
}

void CxTab::PostReloadData() {
    // Several changes in a row share one posted message; OnReloadData clears the flag when it
    // arrives.
    if (m_bReloadPosted != 0 || !HasWindow())
        return;
    m_bReloadPosted = 1;
    PostMessage(WM_TABRELOAD);
}

LRESULT CxTab::OnReloadData(WPARAM, LPARAM) {
    m_bReloadPosted = 0;
    // Before the first layout there is nothing to mark stale, and the first paint builds from the
    // current records anyway.
    if (m_pData != nullptr) {
        m_pData->m_bValid = 0;
        Invalidate(FALSE);
        SendNotify(GetParent(), tcnReloaded, m_nCurrent, m_nCurrent);
    }
    return 0;
}

// Kept apart from RestoreState because the tabs must have been added before an index means
// anything. A stored -1, or an index beyond the tabs, changes nothing.
void CxTab::RestoreSelect() {
    const int n = LoadBaseState(u"Current", 0);
    if (n < GetItemCount())
        SetCurSel(n);
}

// ---- timers, mouse and keys

void CxTab::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kTabHoverTimer) {
        OnHoverTick();
        return;
    }
    if (nIDEvent == kTabStateTimer)
        OnStateTick();
    CTabCtrl::OnTimer(nIDEvent);
}

void CxTab::OnAnyModifiedChanged() {
    // One look 100 ms after a change, as the poll every 100 ms would have looked: an idle bar keeps no
    // timer.
    if (m_bStateTimer == 0 && HasWindow()) {
        SetTimer(kTabStateTimer, 100, nullptr);
        m_bStateTimer = 1;
    }
}

void CxTab::OnStateTick() {
    // Windows timers repeat, so this one is stopped to make a single look. Clearing the flag lets
    // the next change start it again.
    KillTimer(kTabStateTimer);
    m_bStateTimer = 0;
    bool bChanged = false;
    for (int i = 0; i < GetItemCount(); ++i) {
        TAB_WINDOWS* pTab = m_tabs[i];
        // A page can have been destroyed from outside while its record remains, so it is looked up
        // in the live list before it is asked.
        if (pTab->m_pCoWnd == nullptr || !CCoWnd::IsLiveCoWnd(pTab->m_pCoWnd))
            continue;
        // Brought down to 0 or 1, so that two different non-zero answers don't pass for a change.
        const int bModified = pTab->m_pCoWnd->IsModified() != 0 ? 1 : 0;
        if (bModified != pTab->m_bModified) {
            pTab->m_bModified = bModified;
            bChanged = true;
        }
    }
    if (bChanged)
        PostReloadData();
}

// Does the hover work for the mouse and starts itself again as needed: after 10 ms while a button
// is held, after 50 ms while over some part, and not at all once the mouse is elsewhere. This is
// how leaving the strip is noticed.
void CxTab::OnHoverTick() {
    KillTimer(kTabHoverTimer);
    if (m_pData == nullptr)
        return;
    CPoint pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    const UINT nHit = m_pData->HitTest(pt);
    // Leaving the strip with the button down ends the press, since the button-up may go to another
    // window.
    if (nHit == tabHitNothing && m_bPressed != 0)
        m_bPressed = 0;
    // Both the old and the new part need drawing, one to lose its highlight and one to gain it.
    if (m_pData->m_rcHot != m_rcLastHot) {
        InvalidateRect(&m_rcLastHot, FALSE);
        InvalidateRect(&m_pData->m_rcHot, FALSE);
        m_rcLastHot = m_pData->m_rcHot;
    }
    SendNotify(GetParent(), tcnHover, static_cast<int>(nHit), m_pData->m_nHitTab);
    // The parent's handler ran inside SendNotify and could have changed the strip, so the pointer
    // is tested again.
    if (m_pData == nullptr)
        return;
    // A held arrow button moves the strip 10 pixels a tick. m_nPressedPart decides the direction,
    // so sliding off the button onto another part doesn't change it.
    if (m_bPressed != 0) {
        if (m_nPressedPart == tabHitBack)
            OnScrollTab(-10);
        else if (m_nPressedPart == tabHitForward)
            OnScrollTab(10);
        SetTimer(kTabHoverTimer, 10, nullptr);
    } else if (nHit != tabHitNothing) {
        SetTimer(kTabHoverTimer, 50, nullptr);
    }
}

void CxTab::OnMouseMove(UINT nFlags, CPoint point) {
    // Setting a timer with the same ID restarts it, so a burst of moves ends in one hit test, made
    // in OnHoverTick.
    SetTimer(kTabHoverTimer, 1, nullptr);
    CTabCtrl::OnMouseMove(nFlags, point);
}

void CxTab::OnLButtonDown(UINT nFlags, CPoint point) {
    if (!IsWindowEnabled())
        return;
    SetFocus();
    m_bPressed = 1;
    if (m_pData != nullptr) {
        m_nPressedPart = m_pData->m_nLastHit;
        const UINT nHit = m_pData->HitTest(point);
        // The press itself decides what the button scrolls, not a hover seen before it.
        m_nPressedPart = nHit;
        if (nHit == tabHitTab) {
            const int nTab = m_pData->m_nHitTab;
            // Sent for a click on the tab that is current already too, where SetCurSel would do
            // nothing and the parent would hear nothing.
            SendNotify(GetParent(), tcnTabClicked, nTab, static_cast<int>(tabHitTab));
            SetCurSel(nTab);
        } else {
            InvalidateRect(&m_pData->m_rcHot, FALSE);
        }
        // Posted so that the press is finished before the menu starts its own message loop. The
        // position 0 tells OnContextMenu to use the cursor.
        if (nHit == tabHitMenu)
            PostMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), 0);
        // The hover tick does the scrolling, so it is started at once and doesn't wait for the
        // mouse to move.
        if (nHit == tabHitBack || nHit == tabHitForward)
            SetTimer(kTabHoverTimer, 1, nullptr);
    }
    CTabCtrl::OnLButtonDown(nFlags, point);
}

void CxTab::OnLButtonUp(UINT nFlags, CPoint point) {
    if (!IsWindowEnabled())
        return;
    if (m_bPressed != 0) {
        m_bPressed = 0;
        InvalidateRect(&m_rcLastHot, FALSE);
    }
    CTabCtrl::OnLButtonUp(nFlags, point);
}

void CxTab::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (!IsWindowEnabled())
        return;
    const int nCount = GetItemCount();
    int step = 0;
    if (nChar == VK_LEFT || nChar == VK_UP)
        step = -1;
    else if (nChar == VK_RIGHT || nChar == VK_DOWN)
        step = 1;
    if (step != 0 && nCount > 0) {
        // Hidden tabs are passed over: they cannot be current.
        int n = m_nCurrent;
        // Goes round at both ends: with four tabs, Right on index 3 leads to 0. From -1, Right
        // gives the first and Left the last. The count limits the search when all tabs are hidden,
        // and the test after the loop then leaves the selection alone.
        for (int tries = 0; tries < nCount; ++tries) {
            if (step < 0)
                n = n <= 0 ? nCount - 1 : n - 1;
            else
                n = n >= nCount - 1 ? 0 : n + 1;
            if (m_tabs[n]->m_bEnabled != 0)
                break;
        }
        if (m_tabs[n]->m_bEnabled != 0)
            SetCurSel(n);
    }
    CTabCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
}

// ---- context menu and commands

void CxTab::OnContextMenu(CWnd* pWnd, CPoint point) {
    // A position of 0,0 comes from the strip's own menu button and means the cursor. A position of
    // -1,-1 comes from the keyboard, and the menu opens at the menu button instead.
    if (point.x == 0 && point.y == 0) {
        ::GetCursorPos(&point);
    } else if (point.x == -1 && point.y == -1) {
        CRect rc;
        if (m_pData != nullptr && m_pData->m_buttons.count(tabHitMenu) != 0)
            rc = m_pData->m_buttons[tabHitMenu];
        point = rc.CenterPoint();
        ClientToScreen(&point);
    }
    CCoWnd* pPageCo = m_nCurrent != -1 ? m_tabs[m_nCurrent]->m_pCoWnd : nullptr;
    CMenu menu;
    menu.CreatePopupMenu();
    int nCount = 0;
    // The current page adds its items first and the control after it. nCount tells whether they
    // put anything in, so that a separator follows only then.
    if (pPageCo != nullptr)
        pPageCo->OnCreateContextMenuBefore(&menu, nCount, pWnd);
    OnCreateContextMenuBefore(&menu, nCount, pWnd);
    if (nCount != 0) {
        menu.AppendMenu(MF_SEPARATOR);
        nCount = 0;
    }
    // The IDs given out for the last menu are released before new ones are taken, so they don't
    // pile up with each opening.
    m_dynMenu.UnregisterDynMenuItems();
    bool bTabs = false;
    for (int i = 0; i < GetItemCount(); ++i) {
        const TAB_WINDOWS* pTab = m_tabs[i];
        if (pTab->m_bEnabled == 0)
            continue;
        CString sNumber;
        sNumber.Format(u"%d", i);
        // Ties a command ID to the tab's index; ProcessCommand turns it back into that index.
        const UINT nID = m_dynMenu.RegisterDynMenuItem(sNumber, static_cast<UINT>(i), this);
        if (pTab->m_nIcon != 0)
            RegisterCommandIcon(nID, pTab->m_nIcon);
        menu.AppendMenu(MF_STRING, nID, pTab->m_sCaption);
        bTabs = true;
    }
    bool bClose = false;
    if ((m_dwStyle & tcsCloseCommand) != 0) {
        if (bTabs)
            menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING | (GetItemCount() == 0 ? MF_GRAYED | MF_DISABLED : 0u), idTabCloseCurrent,
                        Translate(u"Закрыть текущую закладку"));
        bClose = true;
    }
    CMenu placement;
    placement.CreatePopupMenu();
    placement.AppendMenu(MF_STRING, idTabPlaceTop, Translate(u"Закладки сверху"));
    RegisterCommandIcon(idTabPlaceTop, idTabPlaceTopIcon);
    placement.AppendMenu(MF_STRING, idTabPlaceBottom, Translate(u"Закладки снизу"));
    placement.AppendMenu(MF_STRING, idTabPlaceLeft, Translate(u"Закладки слева"));
    placement.AppendMenu(MF_STRING, idTabPlaceRight, Translate(u"Закладки справа"));
    bool bPlacement = false;
    if ((m_dwStyle & tcsNoCurrent) == 0) {
        if (bTabs || bClose)
            menu.AppendMenu(MF_SEPARATOR);
        // Detach hands the submenu to the main menu, which destroys it along with itself. When it
        // isn't attached, placement keeps its handle and is destroyed at the end.
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(placement.Detach()),
                        Translate(u"Расположение закладок"));
        bPlacement = true;
    }
    // Tells those who add items after this whether there is something above them to set apart.
    nCount = bTabs || bClose || bPlacement ? 1 : 0;
    OnCreateContextMenuAfter(&menu, nCount, pWnd);
    if (pPageCo != nullptr)
        pPageCo->OnCreateContextMenuAfter(&menu, nCount, pWnd);
    // Has to wait until the last items are in, because it sets the state of items already there.
    UpdateMenuStates(&menu);
    const UINT nCommand = XTrackPopupMenu(&menu, this, point, FALSE);
    ResetIconMap();
    if (nCommand != 0) {
        // The page may have gone while the menu was open; look it up again.
        pPageCo = m_nCurrent != -1 ? m_tabs[m_nCurrent]->m_pCoWnd : nullptr;
        // The page is asked first and can take a command before the control. Closing the tab is
        // left for when neither has taken it.
        const bool bTaken =
            (pPageCo != nullptr && pPageCo->OnProcessContextMenuCommand(nCommand, pWnd) != 0) ||
            OnProcessContextMenuCommand(nCommand, pWnd) != 0;
        if (!bTaken && nCommand == idTabCloseCurrent)
            CloseCurrentTab();
    }
    if (placement.m_hMenu != nullptr)
        placement.DestroyMenu();
    menu.DestroyMenu();
}

void CxTab::UpdateMenuStates(CMenu* pMenu) {
    // The control routes its menu itself: its own commands, the tabs and the current page's.
    const int nCount = pMenu->GetMenuItemCount();
    for (int i = 0; i < nCount; ++i) {
        if (CMenu* pSub = pMenu->GetSubMenu(i)) {
            UpdateMenuStates(pSub);
            continue;
        }
        const UINT nID = pMenu->GetMenuItemID(i);
        // Separators have ID 0 and no state to set.
        if (nID == 0)
            continue;
        CCoWnd* pHandler = CanProcessCommand(nID);
        pMenu->EnableMenuItem(static_cast<UINT>(i),
                              MF_BYPOSITION | (pHandler != nullptr ? MF_ENABLED : MF_GRAYED));
        // The current tab (state 1) and the current placement (state 2) both show ticked.
        const DWORD dwState = pHandler != nullptr ? pHandler->GetCoCommandState(nID) : 0;
        pMenu->CheckMenuItem(static_cast<UINT>(i),
                             MF_BYPOSITION | (dwState != 0 ? MF_CHECKED : MF_UNCHECKED));
    }
}

void CxTab::CloseCurrentTab() {
    if (m_nCurrent == -1)
        return;
    CCoWnd* pPageCo = m_tabs[m_nCurrent]->m_pCoWnd;
    if (pPageCo == nullptr) {
        // A plain item has no form to ask: it simply goes.
        RemoveTab(m_nCurrent);
        return;
    }
    auto* pForm = static_cast<CCoForm*>(pPageCo->GetBaseClass(idCoForm));
    // A page without the kCoWndDefault style goes without CanCancel being asked. One with it goes
    // only if it is a form that agrees; otherwise the tab stays.
    if (pPageCo->IsCoWndStyle(kCoWndDefault) == 0 || (pForm != nullptr && pForm->CanCancel() != 0)) {
        if (pForm != nullptr)
            pForm->Cancel();
        RemoveTab(m_nCurrent);
    }
}

// Returns who would handle the command, and null greys the item out in UpdateMenuStates. The strip
// looks at its own commands first and leaves the rest to the current page.
CCoWnd* CxTab::CanProcessCommand(UINT nID) {
    if (m_dynMenu.IsDynMenuItem(nID))
        return this;
    if (nID == idTabPlaceLeft || nID == idTabPlaceRight || nID == idTabPlaceTop || nID == idTabPlaceBottom)
        return HasWindow() && IsWindowEnabled() ? this : nullptr;
    // Taken here, or the menu's state update would grey the close item out for good.
    if (nID == idTabCloseCurrent && (m_dwStyle & tcsCloseCommand) != 0 && m_nCurrent != -1)
        return HasWindow() && IsWindowEnabled() ? this : nullptr;
    if (nID >= idTabPlaceLeft && nID <= idTabPlaceBottom && !(HasWindow() && IsWindowEnabled()))
        return nullptr;
    if (m_nCurrent == -1 || m_tabs[m_nCurrent]->m_pCoWnd == nullptr)
        return nullptr;
    return m_tabs[m_nCurrent]->m_pCoWnd->CanProcessCommand(nID);
}

void CxTab::ProcessCommand(UINT nID) {
    switch (nID) {
    case idTabPlaceLeft:
        SetPlace(1);
        return;
    case idTabPlaceRight:
        SetPlace(2);
        return;
    case idTabPlaceTop:
        SetPlace(0);
        return;
    case idTabPlaceBottom:
        SetPlace(3);
        return;
    default:
        break;
    }
    if (nID == idTabCloseCurrent) {
        CloseCurrentTab();
        return;
    }
    if (m_dynMenu.IsDynMenuItem(nID)) {
        const int n = static_cast<int>(m_dynMenu.GetDynMenuItem(nID));
        // Tabs may have been removed since the menu was built, so the stored index is tested
        // against the present count.
        if (n >= 0 && n < GetItemCount())
            SetCurSel(n);
    }
}

DWORD CxTab::GetCoCommandState(UINT nID) {
    int nPlace = -1;
    switch (nID) {
    case idTabPlaceLeft:
        nPlace = 1;
        break;
    case idTabPlaceRight:
        nPlace = 2;
        break;
    case idTabPlaceTop:
        nPlace = 0;
        break;
    case idTabPlaceBottom:
        nPlace = 3;
        break;
    default:
        break;
    }
    if (nPlace != -1)
        return nPlace == GetPlace() ? 2 : 0;
    if (m_dynMenu.IsDynMenuItem(nID)) {
        const int n = static_cast<int>(m_dynMenu.GetDynMenuItem(nID));
        if (n >= 0 && n <= GetItemCount())
            return n == m_nCurrent ? 1 : 0;
    }
    return 0;
}

// Reads an address part such as CxTab=Select,Orders: the name before the equals sign must be
// CxTab, and the value gives the action and the page. A part with another name goes to the base
// class untouched. Here 1 means the page was selected or nothing was left to do, and 0 that it
// failed.
int CxTab::OnProcessURL(CStringArrayX& parts) {
    if (parts.GetSize() == 0)
        return 1;
    const CString sFirst = parts[0];
    const int nEquals = sFirst.Find(u'=');
    const CString sName = nEquals >= 0 ? sFirst.Left(nEquals) : sFirst;
    if (sName != u"CxTab")
        return CCoWndEx::OnProcessURL(parts);
    // The part is used up here, so the base class, if it is called below, goes on with the one
    // after it.
    parts.RemoveAt(0);
    const CString sValue = nEquals >= 0 ? sFirst.Mid(nEquals + 1) : CString();
    if (nEquals < 0 || sValue.IsEmpty())
        return 0;
    CStringArrayX items;
    items.Explode(u",", sValue);
    if (items.GetSize() > 0 && items[0] == u"Select") {
        if (items.GetSize() != 2)
            return 0;
        const CString sPage = items[1];
        // Runtime class names are narrow strings, so the wanted name is converted once for the
        // comparison.
        CStringA sPageA(sPage);
        for (int i = 0; i < GetItemCount(); ++i) {
            const TAB_WINDOWS* pTab = m_tabs[i];
            const bool bClass = pTab->m_pClass != nullptr && sPageA == pTab->m_pClass->m_lpszClassName;
            const bool bNamed = pTab->m_pCoWnd != nullptr &&
                                pTab->m_pCoWnd->GetBaseClass(idNamedForm, sPage.GetString()) != nullptr;
            // A tab matches by its class name, which works before its page exists, or by the name
            // its page object answers to. The first match wins.
            if (bClass || bNamed) {
                SetCurSel(i);
                return 1;
            }
        }
        if (g_pThisAPP != nullptr) {
            CString sMessage =
                g_pThisAPP->TranslateStringEx(u"Закладка {name} не найдена", u"CxTab::OnProcessURL");
            sMessage.Replace(u"{name}", sPage);
            g_pThisAPP->AddErrorMessage(sMessage);
        }
        return 0;
    }
    return CCoWndEx::OnProcessURL(parts);
}

// A page that becomes active brings its tab to the front, and the message then goes on up. A child
// that isn't a page gives -1, which SetCurSel ignores.
void CxTab::CoActivateWindow(CCoWnd* pChild) {
    if (m_nCreating != 0)
        return;
    if (pChild != nullptr)
        SetCurSel(FindTab(pChild));
    CCoWndEx::CoActivateWindow(pChild);
}

// The strip's own keys come before those of the current page. Pages in the background aren't
// asked.
int CxTab::CoTranslateAccelerator(HWND hWnd, MSG* pMsg) {
    if (TranslateOwnAccelerators(hWnd, pMsg) != 0)
        return 1;
    if (m_nCurrent == -1 || m_tabs[m_nCurrent]->m_pCoWnd == nullptr)
        return 0;
    return m_tabs[m_nCurrent]->m_pCoWnd->CoTranslateAccelerator(hWnd, pMsg);
}

int CxTab::OnParentEraseBG(CDC* pDC, CWnd* pWnd) {
    if (pDC == nullptr || pWnd == nullptr || !HasWindow())
        return 1;
    CRect rc;
    GetClientRect(&rc);
    ::MapWindowPoints(m_hWnd, pWnd->m_hWnd, reinterpret_cast<LPPOINT>(&rc), 2);
    // Takes the strip's rectangle out of the parent's clipping, so erasing the parent doesn't
    // paint over the strip and make it flicker.
    if (rc.Width() > 0 && rc.Height() > 0)
        ::ExcludeClipRect(pDC->m_hDC, rc.left, rc.top, rc.right, rc.bottom);
    return 1;
}

int CxTab::StoreState() {
    SaveBaseState(u"Alignment", static_cast<int>(m_dwStyle & tcsPlaceMask));
    SaveBaseState(u"Current", m_nCurrent);
    return 1;
}

int CxTab::RestoreState() {
    // -1 stands for nothing saved and leaves the placement from the style. A stored value is
    // masked so that it can't touch other style bits.
    const int n = LoadBaseState(u"Alignment", -1);
    if (n != -1) {
        const DWORD dwOld = m_dwStyle;
        m_dwStyle = (m_dwStyle & ~tcsPlaceMask) | (static_cast<DWORD>(n) & tcsPlaceMask);
        // A control laid out already would go on drawing the old placement.
        if (m_dwStyle != dwOld && HasWindow()) {
            m_bRegionsDirty = 1;
            CheckUpdateWindowRgn();
        }
    }
    return 1;
}

// ---- layout and painting

void CxTab::GetClientArea(CRect& rect) const {
    if (m_pData == nullptr) {
        rect.SetRectEmpty();
        return;
    }
    rect = m_pData->m_rcPage;
    // Leaves one pixel inside the page rectangle. For a very small window the result can have a
    // negative width or height, which ApplyRegions tests for.
    rect.DeflateRect(1, 1);
}

// Gives how far to scroll so that c to d fits into a to b. With 6 to 400 in view, a tab at 380 to
// 450 needs 50. A tab at 20 to 500 is too wide and gets 14, which keeps its start in view. One
// starting at 0 gives -6.
int CxTab::CalcOffset(int a, int b, int c, int d) {
    if (a < c && b < d)
        return std::min(c - a, d - b);
    if (a > c)
        return c - a;
    return 0;
}

void CxTab::OnScrollTab(int n) {
    if (m_pData == nullptr)
        return;
    int a = 0;
    if (n < 0) {
        // Goes back at most to the offset -6. From 0 a step of -10 gives -6, and from -6 it gives
        // 0 and nothing is redrawn.
        a = -std::min(m_pData->m_nOffset + 6, -n);
    } else {
        int nEnd = INT32_MIN;
        // Finds the end of the last visible tab; hidden ones have empty rectangles and are passed
        // over.
        for (int i = 0; i < m_pData->m_items.GetSize(); ++i) {
            const CRect& r = m_pData->m_items[i].rect;
            if (!r.IsRectEmpty())
                nEnd = IsHorizontal() ? r.right : r.bottom;
        }
        if (nEnd == INT32_MIN)
            return;
        // Scrolls since the last layout have not moved the rectangles yet.
        nEnd -= m_pData->m_nOffset - m_pData->m_nItemsOffset;
        const CRect& rcButtons = m_pData->m_buttons[tabHitButtons];
        const int nButtons = IsHorizontal() ? rcButtons.left : rcButtons.top;
        // Stops 6 pixels after the last tab has cleared the buttons. With the tabs ending at 430
        // and the buttons starting at 431, a step of 10 is cut to 5.
        a = std::min(std::max(0, nEnd - nButtons + 6), n);
    }
    if (a == 0)
        return;
    Invalidate(FALSE);
    // Keeps the next layout from pulling the current tab back into view against the user's
    // scrolling; OnBufferedPaint clears it after that paint.
    m_bUserScrolled = 1;
    m_pData->m_nOffset += a;
    m_pData->m_bValid = 0;
}

void CxTab::CheckUpdateWindowRgn() {
    if (m_bRegionsDirty == 0 || m_pData == nullptr)
        return;
    m_bRegionsDirty = 0;
    m_pData->m_bValid = 0;
    if (HasWindow())
        Invalidate(FALSE);
}

void CxTab::RecalcRegions() {
    m_bRegionsDirty = 1;
    if (!HasWindow() || m_pData == nullptr)
        return;
    CheckUpdateWindowRgn();
    // Paints at once, so that the rectangles read below belong to the new size.
    UpdateWindow();
    if (m_pData == nullptr)
        return;
    int nEnd = INT32_MIN;
    for (int i = 0; i < m_pData->m_items.GetSize(); ++i) {
        const CRect& r = m_pData->m_items[i].rect;
        if (!r.IsRectEmpty())
            nEnd = IsHorizontal() ? r.right : r.bottom;
    }
    if (nEnd == INT32_MIN)
        return;
    const CRect& rcButtons = m_pData->m_buttons[tabHitButtons];
    // Negative when the tabs end short of the buttons, as after the window has grown. With an end
    // at 300 and buttons at 431 it is -125, and the strip scrolls back by up to that much.
    const int nGap = nEnd - (IsHorizontal() ? rcButtons.left : rcButtons.top) + 6;
    if (nGap < 0)
        OnScrollTab(nGap);
}

UINT CxTab::HitTest(POINT pt) {
    return m_pData != nullptr ? m_pData->HitTest(pt) : tabHitNothing;
}

// Loads an icon once per layout. A failed load is stored as null and isn't tried again until the
// next layout. The cache owns the icon, so the pointer lasts as long as the present m_pData.
CxIcon* CxTab::LayoutIcon(UINT nIcon) {
    if (nIcon == 0 || m_pData == nullptr)
        return nullptr;
    auto it = m_pData->m_icons.find(nIcon);
    if (it == m_pData->m_icons.end()) {
        const int nSize = (m_dwStyle & tcsLargeIcons) != 0 ? 32 : 16;
        auto pIcon = std::make_unique<CxIcon>();
        if (!pIcon->LoadFromResource(nIcon, nSize, nSize))
            pIcon.reset();
        it = m_pData->m_icons.emplace(nIcon, std::move(pIcon)).first;
    }
    return it->second.get();
}

COLORREF CxTab::TabColor(const TAB_WINDOWS* pTab) {
    const COLORREF crDialog = GetColor(kDialog);
    return pTab->m_crBackground == CLR_INVALID ? crDialog : ColorMix(crDialog, pTab->m_crBackground, 0.9);
}

void CxTab::OnPaint() {
    CPaintDC dc(this);
    CxMemDC mem(&dc, nullptr, RGB(255, 255, 255));
    // A pass that rebuilt the layout may have marked it stale again, by moving the page or by a
    // scrolling step, so a second pass draws the newer state into the same buffer before it is
    // shown.
    if (OnBufferedPaint(&mem))
        OnBufferedPaint(&mem);
}

BOOL CxTab::OnBufferedPaint(CxMemDC* pDC) {
    if (pDC == nullptr || !HasWindow())
        return FALSE;
    HDC hDC = *pDC;
    CRect rcClient;
    GetClientRect(&rcClient);
    const int nCurrent = (m_dwStyle & tcsNoCurrent) != 0 ? -1 : GetCurSel();
    const int nSaved = ::SaveDC(hDC);
    // Read after GetCurSel, which may have selected a tab and marked the layout stale by doing so.
    const bool bRebuild = m_pData == nullptr || m_pData->m_bValid == 0;
    CRect rcOldPage;
    if (bRebuild) {
        int nOffset = 0;
        if (m_pData != nullptr) {
            // An offset along a horizontal strip means nothing on another side, so it is carried
            // over only while the placement stays the same.
            if (m_pData->m_nPlace == GetPlace())
                nOffset = m_pData->m_nOffset;
            rcOldPage = m_pData->m_rcPage;
        }
        auto* pData = new DATA;
        pData->m_nOffset = nOffset;
        pData->m_nPlace = GetPlace();
        LOGFONT lf{};
        CFont* pAppFont = g_pThisAPP != nullptr ? g_pThisAPP->GetFont(0) : nullptr;
        if (pAppFont != nullptr)
            pAppFont->GetLogFont(&lf);
        else
            ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        lf.lfQuality = 5;
        if (!IsHorizontal() && (m_dwStyle & tcsHorzText) == 0) {
            // The angle is in tenths of a degree: text on the left side runs upwards, and on the
            // right side downwards.
            lf.lfEscapement = lf.lfOrientation = GetPlace() == 1 ? 900 : -900;
        }
        pData->m_fontNormal.CreateFontIndirect(&lf);
        lf.lfWeight = 700;
        pData->m_fontBold.CreateFontIndirect(&lf);
        // Must be set before BuildLayout, because LayoutIcon and GetClientArea work on m_pData.
        m_pData = pData;
        BuildLayout(hDC, rcClient, nCurrent, rcOldPage);
    }
    DrawStrip(hDC, nCurrent);
    ::RestoreDC(hDC, nSaved);
    m_bUserScrolled = 0;
    return bRebuild ? TRUE : FALSE;
}

// Works out the strip, the tabs, the buttons and the page area in that order, since each builds on
// the one before. A new page area also renews the window regions at the end.
void CxTab::BuildLayout(HDC hDC, const CRect& rcClient, int nCurrent, const CRect& rcOldPage) {
    DATA& d = *m_pData.m_pObj;
    const int nPlace = GetPlace();
    const bool bHorz = IsHorizontal();
    const bool bAcross = !bHorz && (m_dwStyle & tcsHorzText) != 0;
    const int nCount = GetItemCount();
    HFONT hNormal = reinterpret_cast<HFONT>(d.m_fontNormal.GetSafeHandle());
    HFONT hBold = reinterpret_cast<HFONT>(d.m_fontBold.GetSafeHandle());

    d.m_items.SetSize(nCount);
    auto hOld = ::SelectObject(hDC, hNormal);
    SIZE yy{};
    ::GetTextExtentPoint32(hDC, u"Yy", 2, &yy);
    ::SelectObject(hDC, hOld);
    // The size across one line of tabs: text 16 pixels high gives 28. Large icons need at least
    // 38, which is 32 and 3 on either side.
    int T = yy.cy + 12;
    if ((m_dwStyle & tcsLargeIcons) != 0)
        T = std::max(T, 38);
    int S = T;
    if (bAcross) {
        S = 0;
        for (int i = 0; i < nCount; ++i) {
            const TAB_WINDOWS* pTab = m_tabs[i];
            CString sText = ShortCaption(pTab->m_sCaption);
            // Measured in bold and with the star, so the strip doesn't change its width when a tab
            // is selected or its page becomes modified.
            int w = TextWidth(hDC, hBold, sText + u"*") + 6;
            if (CxIcon* pIcon = LayoutIcon(pTab->m_nIcon)) {
                CSize size;
                pIcon->GetSize(size);
                w += size.cy + 6;
            }
            if (pTab->m_bModified != 0)
                sText += u"*";
            d.m_items[i].sText = sText;
            S = std::max(S, w);
        }
        // Remembers the widest strip so far and doesn't go below it, so the page area doesn't jump
        // when a long caption goes away.
        if ((m_dwStyle & tcsKeepWidest) != 0) {
            S = std::max(S, m_nWidestStrip);
            m_nWidestStrip = S;
        }
    }
    d.m_nTab = T;
    d.m_nStrip = S;

    const CRect& C = rcClient;
    CRect& strip = d.m_rcStrip;
    switch (nPlace) {
    case 0:
        strip.SetRect(C.left, C.top, C.right, C.top + S);
        break;
    case 3:
        strip.SetRect(C.left, C.bottom - S, C.right, C.bottom);
        break;
    case 1:
        strip.SetRect(C.left, C.top, C.left + S, C.bottom);
        break;
    default:
        strip.SetRect(C.right - S, C.top, C.right, C.bottom);
        break;
    }
    // The tabs leave 3 pixels free at the outer edge of the strip and touch its page side.
    CRect R = strip;
    switch (nPlace) {
    case 0:
        R.top += 3;
        break;
    case 3:
        R.bottom -= 3;
        break;
    case 1:
        R.left += 3;
        break;
    default:
        R.right -= 3;
        break;
    }
    // A positive offset moves the tabs towards the start of the strip, and some may then lie
    // outside it.
    if (bHorz)
        R.left -= d.m_nOffset;
    else
        R.top -= d.m_nOffset;

    for (int i = 0; i < nCount; ++i) {
        const TAB_WINDOWS* pTab = m_tabs[i];
        if (pTab->m_bEnabled == 0) {
            // The empty rectangle is the sign of a hidden tab that hit testing and scrolling go
            // by. The entry stays, so items and tabs keep the same indexes.
            d.m_items[i].rect.SetRectEmpty();
            if (!bAcross)
                d.m_items[i].sText = pTab->m_sCaption;
            continue;
        }
        int nExtent = T;
        if (!bAcross) {
            CString sText = pTab->m_sCaption;
            if (pTab->m_bModified != 0)
                sText += u"*";
            d.m_items[i].sText = sText;
            // The current tab is measured in bold, as it is drawn. A text 80 wide with an icon of
            // 16 takes 80 + 6 + 16 + 6 = 108 pixels on a horizontal strip.
            nExtent = TextWidth(hDC, i == nCurrent ? hBold : hNormal, sText) + 6;
            if (CxIcon* pIcon = LayoutIcon(pTab->m_nIcon)) {
                CSize size;
                pIcon->GetSize(size);
                nExtent += (bHorz ? size.cx : size.cy) + 6;
            }
        }
        if (bHorz) {
            R.right = R.left + nExtent;
            d.m_items[i].rect = R;
            R.left += nExtent;
        } else {
            R.bottom = R.top + nExtent;
            d.m_items[i].rect = R;
            R.top += nExtent;
        }
    }

    // The three buttons at the end of the strip: menu, forward, back.
    CRect bs = strip;
    const bool bRow = bHorz || (m_dwStyle & tcsHorzText) != 0;
    if (bRow)
        bs.left = bs.right;
    else
        bs.top = bs.bottom;
    // With captions across a side strip, the buttons stand in a row at its foot, as high as one
    // tab.
    if (bAcross) {
        bs.bottom = strip.bottom - 3;
        bs.top = strip.bottom - T - 3;
    }
    for (const UINT key : {tabHitMenu, tabHitForward, tabHitBack}) {
        CRect b;
        if (bRow) {
            b.SetRect(bs.left - T, bs.top, bs.left, bs.bottom);
            b.DeflateRect(3, 3);
            // A button is T - 6 wide after the deflation and the step is T - 5, which leaves one
            // pixel between two buttons. With T at 28 they are 22 wide and 23 apart.
            bs.left -= T - 5;
        } else {
            b.SetRect(bs.left, bs.top - T, bs.right, bs.top);
            b.DeflateRect(3, 3);
            bs.top -= T - 5;
        }
        d.m_buttons[key] = b;
    }
    d.m_buttons[tabHitButtons] = bs;

    // Bring the current tab into view a step per paint.
    d.m_bValid = 1;
    const CRect* pCurrent = nCurrent >= 0 && nCurrent < nCount ? &d.m_items[nCurrent].rect : nullptr;
    // A hidden current tab has no place on the strip to move to.
    if (pCurrent != nullptr && !pCurrent->IsRectEmpty() && m_bUserScrolled == 0) {
        int off = bHorz ? CalcOffset(strip.left + 6, bs.left - 3, pCurrent->left, pCurrent->right)
                        : CalcOffset(strip.top + 6, bs.top - 3, pCurrent->top, pCurrent->bottom);
        if (off != 0) {
            // Half the distance is covered per layout, which makes the strip glide. From -6 the
            // steps are -3, then half of -3 cut to -1, then the last -2 in one go.
            if (std::abs(off) > 2)
                off /= 2;
            for (int i = 0; i < nCount; ++i) {
                CRect& r = d.m_items[i].rect;
                if (r.IsRectEmpty())
                    continue;
                if (bHorz)
                    r.OffsetRect(-off, 0);
                else
                    r.OffsetRect(0, -off);
            }
            // Marks the layout stale and asks for another paint, which takes the next step. When
            // the distance is 0 this is skipped and the movement ends.
            d.m_bValid = 0;
            CRect rcDirty = strip;
            rcDirty.InflateRect(1, 1);
            InvalidateRect(&rcDirty, FALSE);
        }
        d.m_nOffset += off;
    }
    // Records the offset the rectangles stand at. OnScrollTab changes m_nOffset before the next
    // layout and needs the difference.
    d.m_nItemsOffset = d.m_nOffset;

    ::SubtractRect(&d.m_rcFrame, &C, &strip);
    d.m_rcPage = d.m_rcFrame;
    // One pixel is left for the frame, and 3 on the side where the strip is.
    d.m_rcPage.left += nPlace == 1 ? 3 : 1;
    d.m_rcPage.top += nPlace == 0 ? 3 : 1;
    d.m_rcPage.right -= nPlace == 2 ? 3 : 1;
    d.m_rcPage.bottom -= nPlace == 3 ? 3 : 1;

    // ApplyRegions marks the layout stale again through OnClientAreaChanged. The comparison ends
    // that circle, as the next pass finds the same page area and doesn't call it.
    if (d.m_rcPage != rcOldPage || m_bRegionsReset != 0) {
        m_bRegionsReset = 0;
        ApplyRegions();
    }
}

// Cuts the page area out of the strip's window, so the page beneath shows and gets the mouse, and
// cuts the excluded controls out of both. Then it moves the page into place.
void CxTab::ApplyRegions() {
    CRect rcArea;
    GetClientArea(rcArea);
    if (rcArea.right < rcArea.left || rcArea.bottom < rcArea.top) {
        OnClientAreaChanged();
        return;
    }
    CRect rcClient;
    GetClientRect(&rcClient);
    HRGN hOwn = ::CreateRectRgnIndirect(&rcClient);
    // Without tabs there is no page to show, and the strip covers its whole client area.
    if (GetItemCount() > 0) {
        HRGN hArea = ::CreateRectRgnIndirect(&rcArea);
        ::CombineRgn(hOwn, hOwn, hArea, RGN_DIFF);
        ::DeleteObject(hArea);
    }
    CWnd* pPage = m_nCurrent != -1 ? PageWnd(m_nCurrent) : nullptr;
    if (!HasHandle(pPage))
        pPage = nullptr;
    CWnd* pParent = GetParent();
    if (pPage != nullptr) {
        // The page is moved over the area only below; its region is made for the size it gets there.
        CRect rcPage(0, 0, rcArea.Width(), rcArea.Height());
        HRGN hPage = ::CreateRectRgnIndirect(&rcPage);
        for (INT_PTR i = 0; i < m_excluded.GetSize(); ++i) {
            CWnd* pControl =
                pParent != nullptr ? pParent->GetDlgItem(static_cast<int>(m_excluded[i].nID)) : nullptr;
            if (pControl == nullptr)
                continue;
            CRect rc;
            pControl->GetWindowRect(&rc);
            CRect inPage = rc;
            ScreenToClient(&inPage);
            // A window region counts from the window's own corner, so the control's rectangle is
            // shifted to where the page's corner will be.
            inPage.OffsetRect(-rcArea.left, -rcArea.top);
            HRGN hCut = ::CreateRectRgnIndirect(&inPage);
            ::CombineRgn(hPage, hPage, hCut, RGN_DIFF);
            ::DeleteObject(hCut);
            CRect inOwn = rc;
            ScreenToClient(&inOwn);
            hCut = ::CreateRectRgnIndirect(&inOwn);
            ::CombineRgn(hOwn, hOwn, hCut, RGN_DIFF);
            ::DeleteObject(hCut);
        }
        // SetWindowRgn passes the region to the system, which frees it, so it is deleted here only
        // when it wasn't handed over. The same holds for hOwn below.
        if (m_excluded.GetSize() > 0)
            pPage->SetWindowRgn(hPage, TRUE);
        else
            ::DeleteObject(hPage);
    }
    SetWindowRgn(hOwn, TRUE);
    OnClientAreaChanged();
    if (pPage != nullptr)
        pPage->Invalidate(TRUE);
}

void CxTab::DrawStrip(HDC hDC, int nCurrent) {
    DATA& d = *m_pData.m_pObj;
    const bool bHorz = IsHorizontal();
    const bool bAcross = !bHorz && (m_dwStyle & tcsHorzText) != 0;
    const int nPlace = GetPlace();
    const int T = d.m_nTab;
    const int S = d.m_nStrip;
    const COLORREF crDialog = GetColor(kDialog);
    const TAB_WINDOWS* pCurrentTab = nCurrent >= 0 && nCurrent < GetItemCount() ? m_tabs[nCurrent] : nullptr;
    const COLORREF crPage = pCurrentTab == nullptr || pCurrentTab->m_crBackground == CLR_INVALID
                                ? crDialog
                                : ColorMix(crDialog, TabColor(pCurrentTab), 0.3);
    // Pen and brush are deleted at the very end, after stock objects have taken their place,
    // because an object still selected in the DC can't be deleted.
    HPEN hPen = ::CreatePen(PS_SOLID, 1, GetColor(kFrameDark));
    HBRUSH hBrush = ::CreateSolidBrush(crPage);
    HFONT hNormal = reinterpret_cast<HFONT>(d.m_fontNormal.GetSafeHandle());
    HFONT hBold = reinterpret_cast<HFONT>(d.m_fontBold.GetSafeHandle());
    ::SelectObject(hDC, hPen);
    ::SelectObject(hDC, hNormal);
    ::SetBkMode(hDC, TRANSPARENT);
    CDC* pDC = CDC::FromHandle(hDC);

    auto fill = [hDC](const CRect& r, COLORREF c) {
        HBRUSH h = ::CreateSolidBrush(c);
        ::FillRect(hDC, &r, h);
        ::DeleteObject(h);
    };
    // One pixel towards the page.
    auto towardsPage = [nPlace](CRect r) {
        switch (nPlace) {
        case 0:
            r.OffsetRect(0, 1);
            break;
        case 3:
            r.OffsetRect(0, -1);
            break;
        case 1:
            r.OffsetRect(1, 0);
            break;
        default:
            r.OffsetRect(-1, 0);
            break;
        }
        return r;
    };
    // Tabs are separated by a line just beyond their end. One more pixel makes a coloured or
    // current tab cover it.
    auto longer = [bHorz](CRect r) {
        if (bHorz)
            ++r.right;
        else
            ++r.bottom;
        return r;
    };

    if ((m_dwStyle & tcsNoFrame) == 0) {
        ::SelectObject(hDC, hBrush);
        ::Rectangle(hDC, d.m_rcFrame.left, d.m_rcFrame.top, d.m_rcFrame.right, d.m_rcFrame.bottom);
    }
    fill(d.m_rcStrip, GetColor(kDialogLight));

    const bool bFocus = ::GetFocus() == m_hWnd;
    // Bounded by both counts, because tabs may have been added or removed since the layout was
    // built.
    for (int i = 0; i < GetItemCount() && i < d.m_items.GetSize(); ++i) {
        const TAB_WINDOWS* pTab = m_tabs[i];
        if (pTab->m_bEnabled == 0)
            continue;
        const CRect I = d.m_items[i].rect;
        if (bHorz) {
            ::MoveToEx(hDC, I.right, I.top + 3, nullptr);
            ::LineTo(hDC, I.right, I.bottom - 3);
        } else {
            ::MoveToEx(hDC, I.left + 3, I.bottom, nullptr);
            ::LineTo(hDC, I.right - 3, I.bottom);
        }
        CRect rcText = I;
        if (bHorz)
            rcText.left += 3;
        else
            rcText.top += 3;
        const bool bCurrent = i == nCurrent;
        const bool bHover = d.m_nLastHit == tabHitTab && d.m_nHitTab == i && !bCurrent;
        if (bCurrent) {
            ::SelectObject(hDC, hBold);
            const CRect rcTab = longer(I);
            ::SelectObject(hDC, hBrush);
            ::Rectangle(hDC, rcTab.left, rcTab.top, rcTab.right, rcTab.bottom);
            CRect rcFill = rcTab;
            if (bHorz)
                rcFill.DeflateRect(1, 0);
            else
                rcFill.DeflateRect(0, 1);
            // Moved a pixel towards the page, the filling wipes out the line between the tab and
            // the page frame, so the current tab and its page look like one piece.
            rcFill = towardsPage(rcFill);
            fill(rcFill, crDialog);
            if (pTab->m_crBackground != CLR_INVALID) {
                CRect band = rcFill;
                band.DeflateRect(3, 3);
                if (bHorz) {
                    // The tab's own colour shows as a band on the side next to the page, a quarter
                    // of the inner height: 24 pixels give a band of 6.
                    const int h = band.Height() / 4;
                    if (nPlace == 0)
                        band.top = band.bottom - h;
                    else
                        band.bottom = band.top + h;
                } else {
                    // On a side strip the band is half the tab's inner height, but not wider than
                    // the tab itself.
                    const int w = std::min(band.Width(), band.Height() / 2);
                    if (nPlace == 1)
                        band.left = band.right - w;
                    else
                        band.right = band.left + w;
                }
                fill(band, ColorMix(crDialog, TabColor(pTab), 0.2));
            }
            if (bFocus) {
                CRect rcFocus = rcFill;
                rcFocus.DeflateRect(1, 1);
                ::DrawFocusRect(hDC, &rcFocus);
            }
        } else if (pTab->m_crBackground != CLR_INVALID) {
            CRect r = longer(I);
            if (bHorz)
                r.DeflateRect(3, 1);
            else
                r.DeflateRect(1, 3);
            fill(towardsPage(r), ColorMix(GetColor(kDialogLight), pTab->m_crBackground, 0.1));
        }
        if (bHover) {
            HPEN hHotPen = ::CreatePen(PS_SOLID, 1, GetColor(static_cast<DWORD>(clrCursorFrame)));
            HBRUSH hHotBrush = ::CreateSolidBrush(GetColor(static_cast<DWORD>(clrCursorWindow)));
            auto hOldPen = ::SelectObject(hDC, hHotPen);
            auto hOldBrush = ::SelectObject(hDC, hHotBrush);
            CRect r = rcText;
            if (bHorz)
                r.OffsetRect(-1, 0);
            else
                r.OffsetRect(0, -1);
            // Draws the hover frame one pixel short on the side next to the page, so that it keeps
            // off the page's frame.
            switch (nPlace) {
            case 0:
                --r.bottom;
                break;
            case 3:
                ++r.top;
                break;
            case 1:
                --r.right;
                break;
            default:
                ++r.left;
                break;
            }
            ::Rectangle(hDC, r.left, r.top, r.right, r.bottom);
            ::SelectObject(hDC, hOldPen);
            ::SelectObject(hDC, hOldBrush);
            ::DeleteObject(hHotPen);
            ::DeleteObject(hHotBrush);
        }
        if (CxIcon* pIcon = LayoutIcon(pTab->m_nIcon)) {
            CSize size;
            pIcon->GetSize(size);
            CRect rcIcon(rcText.TopLeft(), size);
            if (bAcross)
                rcIcon.OffsetRect(3, (T - size.cy - 3) / 2);
            else
                rcIcon.OffsetRect((S - size.cx) / 2, (T - size.cy) / 2);
            pIcon->DrawIcon(pDC, rcIcon, bHover ? 1 : 0);
            // The text starts after the icon in the reading direction: to the right of it for
            // upright text, below it for turned text.
            if (bHorz || bAcross)
                rcText.left += size.cx + 6;
            else
                rcText.top += size.cy + 6;
        }
        const CString& sText = d.m_items[i].sText;
        DrawTextRect(hDC, rcText, sText.GetString(), sText.GetLength(), 1);
        ::SelectObject(hDC, hNormal);
    }

    // Drawn after the tabs on purpose: those scrolled beneath the buttons are painted over here.
    fill(d.m_buttons[tabHitButtons], GetColor(kDialogLight));
    CDrawer* pDrawer = GetDrawer();
    for (const UINT key : {tabHitMenu, tabHitBack, tabHitForward}) {
        CRect r = d.m_buttons[key];
        if (r.IsRectEmpty() || pDrawer == nullptr)
            continue;
        // A button looks pressed only while the mouse is over it and held down. Both come from the
        // last HitTest and m_bPressed, not from the button itself.
        const MOSTATUS state = d.m_nLastHit == key ? (m_bPressed != 0 ? msPressed : msOver) : msNowhere;
        if (key == tabHitMenu)
            pDrawer->DrawMenuButton(pDC, r, state);
        else if (key == tabHitBack)
            pDrawer->DrawArrow(pDC, r, bHorz ? CDrawer::daLeft : CDrawer::daUp, state);
        else
            pDrawer->DrawArrow(pDC, r, bHorz ? CDrawer::daRight : CDrawer::daDown, state);
    }
    ::SelectObject(hDC, ::GetStockObject(BLACK_PEN));
    ::SelectObject(hDC, ::GetStockObject(WHITE_BRUSH));
    ::DeleteObject(hPen);
    ::DeleteObject(hBrush);
}
