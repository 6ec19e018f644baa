/*
 * Keeps a tab strip in step with the child windows of a frame's MDI client, each tab holding its
 * child's window handle as item data. Update compares the tabs with the client's children and is
 * where tabs are added and deleted, so it has to run after a child opens, closes or changes its
 * title. In the other direction, a tab or menu choice goes through BringToTop to the client. The
 * strip takes its room in OnSizeParent and hides there when there are too few tabs. With images
 * on, the image list is kept parallel to the tabs.
 */
#include "pelmarlib/app/CMDITabs.h"

#include <algorithm>
#include <vector>

#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/core/PopupMenus.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/CView.h"
#include "platform/win/mdi/Mdi.h"

namespace {

// The options of the documents panel; the defaults while the option groups do not exist.
bool AutoHide() {
    return cfgDocumentsPanel != nullptr ? cfgDocumentsPanel->AutoHide.Get() != 0 : true;
}
bool CloseTabOnDblClick() {
    return cfgDocumentsPanel != nullptr ? cfgDocumentsPanel->CloseTabOnDblClick.Get() != 0 : true;
}
UINT MaxWidth() {
    const int n = cfgDocumentsPanel != nullptr ? cfgDocumentsPanel->MaxWidth.Get() : 100;
    // The cast comes before the limit, so a negative setting turns into a huge number and ends up
    // as 250.
    return std::min(static_cast<UINT>(n), 250U);
}
bool PlaceBottom() {
    return cfgDocumentsPanel != nullptr ? cfgDocumentsPanel->PlaceBottom.Get() != 0 : true;
}

// TCS_FOCUSNEVER keeps a click on a tab from taking the input focus away from the document.
constexpr DWORD kStripStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_FOCUSNEVER | TCS_HOTTRACK |
                              TCS_FORCEICONLEFT | TCS_FLATBUTTONS;

// The first entry is the topmost child. The handles are copied, so the callers can reorder windows
// or erase entries without disturbing the walk.
std::vector<HWND> ChildrenInZOrder(HWND hClient) {
    std::vector<HWND> children;
    if (hClient == nullptr)
        return children;
    for (HWND h = ::GetWindow(hClient, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    return children;
}

HICON SmallClassIcon(HWND hWnd) {
    return reinterpret_cast<HICON>(::GetClassLongPtr(hWnd, GCLP_HICONSM));
}

CString WindowText(HWND hWnd) {
    char16_t buffer[257] = {};
    ::GetWindowText(hWnd, buffer, 256);
    // The count of 256 includes the terminating null, so at most 255 characters come back.
    return CString(buffer);
}

} // namespace

// The menu messages are handled here because the strip is the owner of the popup menu it shows,
// and Windows sends them to the owner.
BEGIN_MESSAGE_MAP(CMDITabs, CTabCtrl)
ON_NOTIFY_REFLECT(TCN_SELCHANGE, &CMDITabs::OnSelChange)
ON_WM_CONTEXTMENU()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(WM_SIZEPARENT, &CMDITabs::OnSizeParent)
ON_MESSAGE(WM_SETTINGSCHANGED, &CMDITabs::OnSettingsChanged)
ON_WM_INITMENUPOPUP()
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_MENUCHAR()
END_MESSAGE_MAP()

CMDITabs::CMDITabs() {
    InitCoWnd(this, kCoWndControl | kCoWndDefault);
    // Set before Create, which turns it into the strip's TCS_BOTTOM style.
    m_bTop = PlaceBottom() ? 0 : 1;
}

CMDITabs::~CMDITabs() {
    m_images.DeleteImageList();
}

// The limit counts characters, not pixels. With a limit of 100, a text of 150 characters keeps its
// first 99 and gets three dots; a limit of 2 or less leaves any text whole.
CString CMDITabs::ShortCaption(const CString& sText, UINT nMaxWidth) {
    if (nMaxWidth > 2 && static_cast<UINT>(sText.GetLength()) > nMaxWidth)
        return sText.Left(static_cast<int>(nMaxWidth) - 1) + u"...";
    return sText;
}

BOOL CMDITabs::Create(CFrameWnd* pFrame, DWORD dwStyle) {
    if (pFrame == nullptr)
        return FALSE;
    const DWORD style = kStripStyle | (m_bTop != 0 ? 0 : TCS_BOTTOM);
    if (!CTabCtrl::Create(style, CRect(0, 0, 1, 1), pFrame, kMDITabsId))
        return FALSE;
    ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), 0);

    m_hMDIClient = nullptr;
    for (HWND h = ::GetWindow(pFrame->m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        char16_t name[33] = {};
        ::GetClassName(h, name, 33);
        if (CString(name).Left(32).CompareNoCase(WC_MDICLIENT) == 0) {
            m_hMDIClient = h;
            break;
        }
    }
    ::SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The client goes directly below the strip, which was just put at the bottom. MFC lays out a
    // frame's children in z-order, so the bars above take their room first and the strip ends up
    // next to the client, drawn over its edge.
    if (m_hMDIClient != nullptr)
        ::SetWindowPos(m_hMDIClient, m_hWnd, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    m_bImages = (dwStyle & 2) != 0 ? 1 : 0;
    // The image list outlives the window when the strip is made again. It is emptied then, because
    // the new control's tabs number their images from 0.
    if (m_bImages != 0) {
        if (m_images.GetSafeHandle() != nullptr)
            m_images.SetImageCount(0);
        else
            m_images.Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1);
        SetImageList(&m_images);
    }
    return TRUE;
}

// Null for an index without a tab, -1 included; BringToTop ignores a null handle.
HWND CMDITabs::TabWindow(int nTab) const {
    TCITEM item{};
    item.mask = TCIF_PARAM;
    return GetItem(nTab, &item) ? reinterpret_cast<HWND>(item.lParam) : nullptr;
}

int CMDITabs::FindTab(HWND hChild) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        if (TabWindow(i) == hChild)
            return i;
    }
    return -1;
}

// Works in two passes: the first deletes tabs whose child is gone, refreshes the others and
// strikes their children off the list; the second adds a tab for each child still on it. The
// selection follows the topmost child. SetCurSel sends no TCN_SELCHANGE, so this does not call
// back into BringToTop.
void CMDITabs::Update() {
    if (m_hWnd == nullptr)
        return;
    // Read before redraw goes off, which clears WS_VISIBLE; a hidden strip is not drawn anyway, and
    // turning redraw back on would show it over the client that the layout gave it no room in.
    const bool bVisible = (GetStyle() & WS_VISIBLE) != 0;
    if (bVisible)
        SetRedraw(FALSE);
    std::vector<HWND> children = ChildrenInZOrder(m_hMDIClient);
    // Kept aside now, because the first pass erases entries from the list.
    const HWND hTop = children.empty() ? nullptr : children.front();
    const UINT nMax = MaxWidth();

    // Runs backwards, so that deleting a tab shifts only tabs already handled.
    for (int i = GetItemCount() - 1; i >= 0; --i) {
        const HWND hChild = TabWindow(i);
        auto it = std::find(children.begin(), children.end(), hChild);
        if (it == children.end()) {
            TCITEM gone{};
            // The image index is read before the tab goes. RemoveImage then lowers the indexes of
            // the tabs behind: with images 0, 1, 2, closing the middle tab leaves 0 and 1.
            gone.mask = TCIF_IMAGE;
            GetItem(i, &gone);
            DeleteItem(i);
            if (m_bImages != 0 && gone.iImage >= 0)
                RemoveImage(gone.iImage);
            continue;
        }
        CString sCaption = ShortCaption(WindowText(hChild), nMax);
        TCITEM item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        GetItem(i, &item);
        if (m_bImages != 0 && item.iImage >= 0) {
            if (HICON hIcon = SmallClassIcon(hChild))
                m_images.Replace(item.iImage, hIcon);
        }
        // Only the text is written back, which leaves the tab's image and window handle as they
        // are.
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPWSTR>(sCaption.GetString());
        SetItem(i, &item);
        if (hChild == hTop)
            SetCurSel(i);
        children.erase(it);
    }

    for (HWND hChild : children) {
        CString sCaption = ShortCaption(WindowText(hChild), nMax);
        const int nTab = GetItemCount();
        TCITEM item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(sCaption.GetString());
        // The tab count is also the index of the image added below, since each tab owns one image:
        // with three tabs the images are 0 to 2 and the new one becomes 3. That is why a missing
        // icon still has to add an image.
        item.iImage = nTab;
        item.lParam = reinterpret_cast<LPARAM>(hChild);
        InsertItem(nTab, &item);
        if (m_bImages != 0) {
            HICON hIcon = SmallClassIcon(hChild);
            // Without a small icon the tab gets an empty image.
            if (hIcon == nullptr || m_images.Add(hIcon) < 0)
                m_images.SetImageCount(static_cast<UINT>(m_images.GetImageCount() + 1));
        }
        if (hChild == hTop)
            SetCurSel(nTab);
    }

    if (bVisible)
        SetRedraw(TRUE);

    // Laid out with redraw on, so that the frame's layout can hide the strip.
    m_nMinViews = AutoHide() ? 2 : 1;
    const int nCount = GetItemCount();
    // The frame is laid out only when the strip has to appear or vanish. With auto-hide on, the
    // minimum is 2: a second child brings a hidden strip up, while going from 3 tabs to 2 changes
    // nothing.
    if ((nCount < m_nMinViews && bVisible) || (nCount >= m_nMinViews && !bVisible)) {
        if (CWnd* pFrame = m_hMDIClient != nullptr ? CWnd::FromHandle(::GetParent(m_hMDIClient)) : nullptr) {
            if (auto* frame = dynamic_cast<CFrameWnd*>(pFrame))
                frame->RecalcLayout(TRUE);
        }
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

void CMDITabs::ReCreateMDITabs() {
    if (m_hWnd == nullptr)
        return;
    // The parent has to be read while the window still exists.
    CWnd* pParent = GetParent();
    auto* frame = dynamic_cast<CFrameWnd*>(pParent);
    DestroyWindow();
    if (frame == nullptr)
        return;
    Create(frame, (m_bTop != 0 ? 1 : 0) | (m_bImages != 0 ? 2 : 0));
    Update();
    // Needed even after Update: the new strip is created visible at 1 by 1, and with enough tabs
    // Update sees nothing to show or hide and asks for no layout.
    frame->RecalcLayout(TRUE);
}

// The window is 2 pixels higher than the room it takes and overlaps the client by them. Without
// images at the bottom of a rectangle ending at 600, the rectangle shrinks to 574 and the strip
// covers 572 to 600. A hidden strip leaves the rectangle untouched.
LRESULT CMDITabs::OnSizeParent(WPARAM, LPARAM lParam) {
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    m_nMinViews = AutoHide() ? 2 : 1;
    if (GetItemCount() < m_nMinViews) {
        ShowWindow(SW_HIDE);
        return 0;
    }
    const int h = m_bImages != 0 ? 27 : 26;
    m_nHeight = h + 2;
    m_nWidth = layout->rect.right - layout->rect.left;
    int y = 0;
    if (m_bTop != 0) {
        y = layout->rect.top;
        layout->rect.top += h;
    } else {
        layout->rect.bottom -= h;
        y = layout->rect.bottom - 2;
    }
    ::SetWindowPos(m_hWnd, nullptr, layout->rect.left, y, m_nWidth, m_nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOWNA);
    return 0;
}

// The client's redraw is off during the switch, so the steps in between are not painted; the child
// is then invalidated to draw itself once.
void CMDITabs::BringToTop(HWND hChild) {
    if (hChild == nullptr || m_hMDIClient == nullptr)
        return;
    ::SendMessage(m_hMDIClient, WM_SETREDRAW, FALSE, 0);
    ::BringWindowToTop(hChild);
    // Brought to the top a shown child activates itself; a hidden one is activated here.
    ::SendMessage(m_hMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(hChild), 0);
    ::SendMessage(m_hMDIClient, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(hChild, nullptr, TRUE);
}

void CMDITabs::OnSelChange(NMHDR*, LRESULT* pResult) {
    // The notification comes after the change, so the current selection is already the new tab.
    BringToTop(TabWindow(GetCurSel()));
    *pResult = 0;
}

void CMDITabs::OnContextMenu(CWnd*, CPoint point) {
    CXMenu::SetXPLookNFeel(this);
    TCHITTESTINFO hit{};
    hit.pt = point;
    ScreenToClient(&hit.pt);
    const int nTab = HitTest(&hit);
    if (nTab < 0)
        return;
    SetCurSel(nTab);
    // SetCurSel sends no notification, so the child is brought up here. This has to precede
    // reading the children: the clicked child is then first, and the menu, starting at index 1,
    // lists the others.
    BringToTop(TabWindow(nTab));

    const std::vector<HWND> children = ChildrenInZOrder(m_hMDIClient);
    CMenu menu;
    menu.CreatePopupMenu();
    for (size_t i = 1; i < children.size(); ++i)
        menu.AppendMenu(MF_STRING, kMDITabsFirstCommand + (i - 1), WindowText(children[i]));
    const UINT nCmd = XTrackPopupMenu(&menu, this, point, 0);
    // Undoes the numbering above: with four children the commands are the first one plus 0 to 2,
    // for entries 1 to 3. The lower bound is tested first because the unsigned subtraction would
    // wrap for a smaller value.
    if (nCmd >= kMDITabsFirstCommand && nCmd - kMDITabsFirstCommand + 1 < children.size()) {
        const HWND hChosen = children[nCmd - kMDITabsFirstCommand + 1];
        const int nChosen = FindTab(hChosen);
        if (nChosen >= 0)
            SetCurSel(nChosen);
        BringToTop(hChosen);
    }
}

void CMDITabs::OnLButtonDblClk(UINT, CPoint) {
    if (!CloseTabOnDblClick())
        return;
    // The first click of the double click has already selected the tab, so no hit test is needed.
    const int nTab = GetCurSel();
    if (nTab < 0)
        return;
    // Only a child with a permanent frame object is closed; for a bare window handle the result is
    // null and nothing happens.
    auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(TabWindow(nTab)));
    if (frame == nullptr)
        return;
    // The frame takes the request, not the view: a view closed alone leaves its frame behind empty,
    // while the frame asks the document whether it may close and goes with its view.
    if (frame->GetActiveView() != nullptr)
        frame->PostMessage(WM_CLOSE);
}

LRESULT CMDITabs::OnSettingsChanged(WPARAM, LPARAM) {
    // The side is a creation style, so the strip is made anew; the other options are read again by
    // Update and the layout.
    m_bTop = PlaceBottom() ? 0 : 1;
    ReCreateMDITabs();
    return 0;
}

void CMDITabs::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    CTabCtrl::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    // Passes the strip's look setting on to each popup menu as it opens.
    if (pPopupMenu != nullptr)
        CXMenu::SetXPLookNFeel(this, pPopupMenu->m_hMenu, CXMenu::GetXPLookNFeel(this), FALSE);
}

void CMDITabs::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    // Items that CXMenu does not accept as its own go to the base class, here and in OnDrawItem.
    if (!CXMenu::OnMeasureItem(lpMeasureItemStruct))
        CTabCtrl::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
}

void CMDITabs::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (!CXMenu::OnDrawItem(lpDrawItemStruct, m_hWnd))
        CTabCtrl::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

LRESULT CMDITabs::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) {
    if (pMenu != nullptr && CXMenu::IsOwnerDrawn(pMenu->m_hMenu))
        return CXMenu::OnMenuChar(pMenu->m_hMenu, nChar, nFlags);
    return static_cast<LRESULT>(Default());
}
