/*
 * Implements a self-painted list whose rows hold plain, single-line or HTML text, with optional
 * images and check boxes. NewItem measures an item and adds its height to a total, from which
 * UpdateList sets the scroll range. Painting stacks the rows from the scroll position and stores
 * their rectangles, which the mouse code then tests. Selections and checks made by the user go to
 * the parent as WM_NOTIFY and then to the list's own hooks. A click on an HTML row first repaints
 * it, then is replayed on the drawer which that paint left behind. A derived list keeps at most
 * one item checked when checks are set through it.
 */
#include "pelmarlib/html/CHTMLListCtrl.h"

#include <algorithm>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/afx/CMenu.h"
#include "platform/base/file/CFile.h"
#include "platform/kits/ximage/CxImageA.h"
#include "platform/win/gdi/ControlDrawing.h"

IMPLEMENT_DYNAMIC(CHTMLListCtrl, CWnd)

namespace {

constexpr UINT idHTMLList = 19226;
constexpr UINT idHTMLListWnd = 19230;
constexpr DWORD kListCoWndFlags = 0x10000000;
constexpr LPCWSTR kClassName = u"CHTMLListCtrl";
constexpr int kCheckSide = 16;
constexpr int kCheckHit = 15;
constexpr int kScrollStep = 50;
constexpr int kWheelStep = 40;
constexpr DWORD kInplaceStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP;

LPCWSTR ListClass() {
    return PelmarRegisterWndClass(kClassName, CS_DBLCLKS, nullptr,
                                  reinterpret_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)), nullptr);
}

// The picture of an image file; null when it cannot be read.
std::unique_ptr<CxImageA> LoadImageFile(const CString& path) {
    CFile file;
    if (!file.Open(path.GetString(), CFile::modeRead | CFile::shareDenyWrite)) {
        return nullptr;
    }
    const ULONGLONG len = file.GetLength();
    // Empty files and files over 64 MB (67108864 bytes) are refused before the buffer is made,
    // which also keeps the length within the UINT and DWORD casts below.
    if (len == 0 || len > 64u * 1024 * 1024) {
        return nullptr;
    }
    std::vector<BYTE> bytes(static_cast<size_t>(len));
    if (file.Read(bytes.data(), static_cast<UINT>(len)) != len) {
        return nullptr;
    }
    auto image = std::make_unique<CxImageA>();
    if (!image->Decode(bytes.data(), static_cast<DWORD>(len), -1)) {
        return nullptr;
    }
    return image;
}

} // namespace

// The item owns pObject; pPointerData is not deleted here and stays with whoever set it.
HTMLLIST_ITEM::~HTMLLIST_ITEM() {
    delete pObject;
}

CHTMLListCtrl::CHTMLListCtrl() {
    InitCoWnd(this, kListCoWndFlags);
}

CHTMLListCtrl::~CHTMLListCtrl() {
    m_pLinkDrawer.reset();
    m_pMeasureDrawer.reset();
    if (m_hMeasureDC != nullptr) {
        ::DeleteDC(m_hMeasureDC);
    }
    // The items go first, so messages sent while the window is destroyed find an empty list and
    // get null from GetInternalData. The window is destroyed while this class's WindowProc is
    // still in force, so that WM_DESTROY can release the font.
    m_items.clear();
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
}

void* CHTMLListCtrl::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idHTMLList || nID == idHTMLListWnd) {
        // Both ids give the address of the CHTMLListCtrl object as void*, so the caller must cast
        // it back to that very type; with several base classes another cast could give a wrong
        // address.
        return this;
    }
    return CCoWnd::GetBaseClass(nID, pszName);
}

BOOL CHTMLListCtrl::Create(CWnd* pParentWnd, const CRect& rect, UINT nID, DWORD dwStyle) {
    return CreateEx(0, pParentWnd, rect, nID, dwStyle) ? TRUE : FALSE;
}

BOOL CHTMLListCtrl::CreateEx(DWORD dwExStyle, CWnd* pParentWnd, const CRect& rect, UINT nID, DWORD dwStyle) {
    // Set before the window is made, because PreSubclassWindow runs during creation and would
    // otherwise hide it and post a re-creation. Reset when creation fails.
    m_bCreated = 1;
    const bool ex = dwExStyle != 0;
    if (!CWnd::CreateEx(ex ? (dwExStyle | WS_EX_CONTROLPARENT) : 0, ListClass(),
                        ex ? u"CHTMLListCtrl" : u"HTMLListCtrl", dwStyle, rect, pParentWnd, nID)) {
        m_bCreated = 0;
        return FALSE;
    }
    if (g_pThisAPP != nullptr) {
        if (CFont* font = g_pThisAPP->GetFont(0)) {
            SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->m_hObject), 0);
        }
    }
    m_nControlID = nID;
    CRect client;
    GetClientRect(&client);
    m_nWndWidth = client.Width();
    m_nWndHeight = client.Height();
    m_nTotalHeight = 0;
    // Items can be there before the window: NewItem works without one, and a re-creation keeps
    // them. Their heights are therefore summed anew for the scroll range.
    for (const auto& item : m_items) {
        m_nTotalHeight += item->nHeight;
    }
    ::SetScrollRange(m_hWnd, SB_VERT, 0, 0, TRUE);
    UpdateList();
    return TRUE;
}

int CHTMLListCtrl::CreateInplaceWindow(CCoWnd* pCoWnd, CWnd* pWnd) {
    CWnd* parent = pWnd != nullptr ? pWnd : (pCoWnd != nullptr ? pCoWnd->GetWnd() : nullptr);
    return Create(parent, CRect(1, 1, 2, 2), static_cast<UINT>(-1), kInplaceStyle) ? 1 : 0;
}

void CHTMLListCtrl::PreSubclassWindow() {
    CWnd::PreSubclassWindow();
    if (!m_bCreated) {
        ShowWindow(SW_HIDE);
        // Posted, because the window cannot be destroyed while it is being subclassed. CreateEx
        // sets m_bCreated beforehand, so only a placeholder control gets here.
        PostMessage(WM_RECREATEWINDOW, 0, 0);
    }
}

void CHTMLListCtrl::OnRecreateWindow() {
    CWnd* parent = GetParent();
    CRect rc;
    GetWindowRect(&rc);
    if (parent != nullptr) {
        parent->ScreenToClient(&rc);
    }
    const UINT id = static_cast<UINT>(GetDlgCtrlID());
    HWND after = ::GetWindow(m_hWnd, GW_HWNDPREV);
    // Everything taken from the old window has to be read before this line. The items are members
    // and survive; the font is deleted by WM_DESTROY, and CreateEx sets the application's font
    // again.
    DestroyWindow();
    if (!Create(parent, rc, id, kInplaceStyle)) {
        return;
    }
    ::SetWindowPos(m_hWnd, after != nullptr ? after : HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EnsureVisible(m_nSelectedItem);
}

void CHTMLListCtrl::MakeFlat() {
    ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
    ModifyStyle(0, WS_BORDER, SWP_FRAMECHANGED);
}

// ---- items

HTMLLIST_ITEM* CHTMLListCtrl::GetInternalData(int nPos) const {
    // The range check behind the item getters: a position may be passed unchecked, -1 included,
    // and null comes back.
    return nPos >= 0 && nPos < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(nPos)].get()
                                                                : nullptr;
}

// Takes ownership of pData and deletes the item it replaces, so pData must be a different object;
// when the call is refused, it stays with the caller. The total is corrected by the difference:
// 100, with an item of 20 replaced by one of 35, becomes 115.
void CHTMLListCtrl::SetInternalData(int nPos, HTMLLIST_ITEM* pData) {
    if (pData == nullptr || nPos < 0 || nPos >= static_cast<int>(m_items.size())) {
        return;
    }
    m_nTotalHeight += pData->nHeight - m_items[static_cast<size_t>(nPos)]->nHeight;
    m_items[static_cast<size_t>(nPos)].reset(pData);
    pData->nItemNo = nPos;
}

// The rectangle is the one stored by the last paint, in client coordinates; before the first paint
// it tells nothing about the row's place.
CRect CHTMLListCtrl::GetItemRect(int nPos) const {
    const HTMLLIST_ITEM* item = GetInternalData(nPos);
    return item != nullptr ? item->rcItem : CRect();
}

// Returns the height of a row whose text must fit in nWidth less the space for image and check
// box. With width 300, 16 pixel icons and check boxes the reserve is 26 + 5 + 19 = 50, so plain
// text wraps at 250 and HTML at 240. The text height gets 10 more pixels as margin. An unknown
// type gives 0.
int CHTMLListCtrl::CalculateItemHeight(CPPHtmlDrawer& drawer, HTMLLIST_ITEM* pItem, int nWidth) {
    int reserve = 0;
    if ((m_dwExtendedStyles & HTMLLIST_STYLE_IMAGES) != 0) {
        if (m_pImageList != nullptr) {
            int cx = 0;
            int cy = 0;
            if (m_pImageList->GetImageCount() > 0 &&
                ImageList_GetIconSize(m_pImageList->m_hImageList, &cx, &cy)) {
                reserve += cx + 10;
            }
        } else {
            reserve += m_nImageFileWidth + 10;
        }
    }
    reserve += 5;
    if ((m_dwExtendedStyles & HTMLLIST_STYLE_CHECKBOX) != 0) {
        reserve += 19;
    }
    if (m_hMeasureDC == nullptr) {
        HDC screen = ::GetDC(nullptr);
        m_hMeasureDC = ::CreateCompatibleDC(screen);
        ::ReleaseDC(nullptr, screen);
    }
    HDC dc = m_hMeasureDC;
    auto old = m_font.m_hObject != nullptr ? ::SelectObject(dc, m_font.m_hObject) : nullptr;
    int height = 0;
    const CString& text = pItem->sItemText;
    switch (pItem->nType) {
    case NORMAL_TEXT: {
        // At least 1 keeps the width positive while the list is narrower than the reserve or has
        // no size yet. DT_CALCRECT draws nothing and extends the bottom to fit the wrapped text.
        RECT r{0, 0, std::max(1, nWidth - reserve), 0};
        ::DrawText(dc, text.GetString(), text.GetLength(), &r,
                   DT_CALCRECT | DT_WORDBREAK | DT_EXTERNALLEADING);
        height = (r.bottom - r.top) + 10;
        break;
    }
    case HTML_TEXT: {
        drawer.SetMaxWidth(std::max(1, nWidth - reserve - 10));
        SIZE sz{0, 0};
        // The laid-out text stays in the drawer: DrawItem calls this method for that effect before
        // it draws the prepared output.
        drawer.PrepareOutput(dc, text.GetString(), &sz);
        height = sz.cy + 10;
        break;
    }
    case SINGLE_LINE_TEXT: {
        RECT r{0, 0, std::max(1, nWidth - reserve), 0};
        ::DrawText(dc, text.GetString(), text.GetLength(), &r, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
        height = (r.bottom - r.top) + 10;
        break;
    }
    default:
        break;
    }
    // The font must not stay selected in the measuring DC, because WM_SETFONT and WM_DESTROY
    // delete it, and a font selected in a DC must not be deleted.
    if (old != nullptr) {
        ::SelectObject(dc, old);
    }
    return height;
}

int CHTMLListCtrl::NewItem(int nPos, std::unique_ptr<HTMLLIST_ITEM> pItem, int nHeight) {
    // Height 0 asks for measuring. Any other height is fixed and marked, so that
    // ReArrangeWholeLayout keeps it at later size changes.
    if (nHeight != 0) {
        pItem->nHeight = nHeight;
        pItem->bHeightSpecified = 1;
    } else {
        // One drawer measures every new item: making one costs more than measuring a line.
        if (m_pMeasureDrawer == nullptr) {
            m_pMeasureDrawer = std::make_unique<CPPHtmlDrawer>();
        }
        pItem->nHeight = CalculateItemHeight(*m_pMeasureDrawer, pItem.get(), m_nWndWidth);
    }
    m_nTotalHeight += pItem->nHeight;
    ++m_nListItemCount;
    int index = 0;
    if (nPos < 0 || nPos >= static_cast<int>(m_items.size())) {
        index = static_cast<int>(m_items.size());
        pItem->nItemNo = index;
        m_items.push_back(std::move(pItem));
    } else {
        index = nPos;
        m_items.insert(m_items.begin() + nPos, std::move(pItem));
        if (nPos < m_nSelectedItem) {
            ++m_nSelectedItem;
            EnsureVisible(m_nSelectedItem);
        }
        ReArrangeItems();
    }
    // Runs for every item added; between SetRedraw(FALSE) and SetRedraw(TRUE) it returns at once,
    // and the range is set a single time at the end.
    UpdateList();
    return index;
}

int CHTMLListCtrl::AddItem(LPCTSTR sText, UINT uiImage, int nStyle, int nHeight) {
    auto item = std::make_unique<HTMLLIST_ITEM>();
    item->sItemText = sText != nullptr ? sText : u"";
    item->uiImage = uiImage;
    item->nType = nStyle;
    return NewItem(-1, std::move(item), nHeight);
}

int CHTMLListCtrl::AddItem(LPCTSTR sText, LPCTSTR sImageFile, int nStyle, int nHeight) {
    auto item = std::make_unique<HTMLLIST_ITEM>();
    item->sItemText = sText != nullptr ? sText : u"";
    item->uiImage = static_cast<UINT>(-1);
    item->sImageFile = sImageFile != nullptr ? sImageFile : u"";
    item->nType = nStyle;
    return NewItem(-1, std::move(item), nHeight);
}

int CHTMLListCtrl::InsertItem(int nPos, LPCTSTR sText, UINT uiImage, int nStyle, int nHeight) {
    if (nPos < 0 || nPos >= m_nListItemCount) {
        return AddItem(sText, uiImage, nStyle, nHeight);
    }
    auto item = std::make_unique<HTMLLIST_ITEM>();
    item->sItemText = sText != nullptr ? sText : u"";
    item->uiImage = uiImage;
    item->nType = nStyle;
    return NewItem(nPos, std::move(item), nHeight);
}

BOOL CHTMLListCtrl::DeleteItem(int nPos) {
    HTMLLIST_ITEM* item = GetInternalData(nPos);
    if (item == nullptr) {
        return FALSE;
    }
    m_nTotalHeight -= item->nHeight;
    m_items.erase(m_items.begin() + nPos);
    // The selection stays on its item: gone with it, one up when an item above it went.
    if (nPos == m_nSelectedItem) {
        m_nSelectedItem = -1;
    } else if (nPos < m_nSelectedItem) {
        --m_nSelectedItem;
    }
    --m_nListItemCount;
    ReArrangeItems();
    UpdateList();
    return TRUE;
}

void CHTMLListCtrl::DeleteAllItems() {
    m_pLinkDrawer.reset();
    m_items.clear();
    m_nListItemCount = 0;
    m_nTotalHeight = 0;
    m_nSelectedItem = -1;
}

void CHTMLListCtrl::ReArrangeItems() {
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->nItemNo = static_cast<int>(i);
    }
}

// Counts, numbers and measures all items anew, sparing those with a fixed height. It changes only
// the stored values, so the callers follow it with UpdateList to renew the scroll range and the
// picture.
void CHTMLListCtrl::ReArrangeWholeLayout() {
    m_nListItemCount = 0;
    m_nTotalHeight = 0;
    CPPHtmlDrawer drawer;
    for (size_t i = 0; i < m_items.size(); ++i) {
        HTMLLIST_ITEM* item = m_items[i].get();
        item->nItemNo = static_cast<int>(i);
        if (!item->bHeightSpecified) {
            item->nHeight = CalculateItemHeight(drawer, item, m_nWndWidth);
        }
        ++m_nListItemCount;
        m_nTotalHeight += item->nHeight;
    }
}

CString CHTMLListCtrl::GetItemText(int nPos) const {
    const HTMLLIST_ITEM* item = GetInternalData(nPos);
    return item != nullptr ? item->sItemText : CString();
}

void CHTMLListCtrl::SetItemText(int nPos, LPCTSTR sText, BOOL bCalculateHeight) {
    HTMLLIST_ITEM* item = GetInternalData(nPos);
    if (item == nullptr) {
        return;
    }
    item->sItemText = sText != nullptr ? sText : u"";
    if (bCalculateHeight) {
        // Asking for a new height also gives up a fixed one. The other branch keeps the height, so
        // repainting the row's own rectangle is enough.
        item->bHeightSpecified = 0;
        ReArrangeWholeLayout();
        UpdateList();
    } else if (m_hWnd != nullptr && m_nRedrawLock == 0) {
        InvalidateRect(&item->rcItem, FALSE);
    }
}

LPARAM CHTMLListCtrl::GetItemData(int nPos) const {
    const HTMLLIST_ITEM* item = GetInternalData(nPos);
    return item != nullptr ? item->lItemData : 0;
}

void CHTMLListCtrl::SetItemData(int nPos, LPARAM lData) {
    if (HTMLLIST_ITEM* item = GetInternalData(nPos)) {
        item->lItemData = lData;
    }
}

UINT CHTMLListCtrl::GetImage(int nPos) const {
    const HTMLLIST_ITEM* item = GetInternalData(nPos);
    return item != nullptr ? item->uiImage : 0;
}

void CHTMLListCtrl::SetImage(int nPos, UINT uiImage) {
    if (HTMLLIST_ITEM* item = GetInternalData(nPos)) {
        item->uiImage = uiImage;
    }
}

int CHTMLListCtrl::GetItemCheck(int nPos) const {
    const HTMLLIST_ITEM* item = GetInternalData(nPos);
    return item != nullptr ? item->bChecked : 0;
}

void CHTMLListCtrl::SetItemCheck(int nPos, int bChecked) {
    if (HTMLLIST_ITEM* item = GetInternalData(nPos)) {
        // Stored as 0 or 1 and repainted, but nobody is told: the keyboard code calls SetModify
        // and the notification itself.
        item->bChecked = bChecked != 0 ? 1 : 0;
        if (m_hWnd != nullptr && m_nRedrawLock == 0) {
            InvalidateRect(&item->rcItem, FALSE);
        }
    }
}

void CHTMLListCtrl::DisableCheckBox(int nPos) {
    if (HTMLLIST_ITEM* item = GetInternalData(nPos)) {
        item->bDisableCheckBox = 1;
    }
}

CObject* CHTMLListCtrl::GetItemObject(int nPos) const {
    const HTMLLIST_ITEM* item = GetInternalData(nPos);
    return item != nullptr ? item->pObject : nullptr;
}

void CHTMLListCtrl::SetItemObject(int nPos, CObject* pObject) {
    HTMLLIST_ITEM* item = GetInternalData(nPos);
    if (item == nullptr) {
        return;
    }
    // The item owns its object: a different one replaces and deletes the old, the same pointer
    // passed again is kept. At an invalid position the caller keeps ownership.
    if (item->pObject != pObject) {
        delete item->pObject;
    }
    item->pObject = pObject;
}

CxPointer* CHTMLListCtrl::GetItemPointerData(int nPos) const {
    const HTMLLIST_ITEM* item = GetInternalData(nPos);
    return item != nullptr ? static_cast<CxPointer*>(item->pPointerData) : nullptr;
}

void CHTMLListCtrl::SetItemPointerData(int nPos, CxPointer* pData) {
    if (HTMLLIST_ITEM* item = GetInternalData(nPos)) {
        item->pPointerData = pData;
    }
}

int CHTMLListCtrl::GetSelectedItem() const {
    // SetSelectedItem stores what it is given, so a number outside the list is answered here as no
    // selection.
    return m_nSelectedItem >= 0 && m_nSelectedItem < m_nListItemCount ? m_nSelectedItem : -1;
}

void CHTMLListCtrl::SetSelectedItem(int nPos) {
    m_nSelectedItem = nPos;
    if (nPos != -1) {
        EnsureVisible(nPos);
    }
    if (m_hWnd != nullptr && m_nRedrawLock == 0) {
        Invalidate(FALSE);
    }
}

int CHTMLListCtrl::ScrollPos() const {
    return m_hWnd != nullptr ? ::GetScrollPos(m_hWnd, SB_VERT) : 0;
}

void CHTMLListCtrl::ScrollTo(int nPos) {
    if (m_hWnd == nullptr) {
        return;
    }
    ::SetScrollPos(m_hWnd, SB_VERT, nPos, TRUE);
    Invalidate(TRUE);
    UpdateWindow();
}

void CHTMLListCtrl::EnsureVisible(int nPos) {
    if (m_hWnd == nullptr || nPos < 0 || nPos >= m_nListItemCount) {
        return;
    }
    // The tops are summed from the heights, because rcItem is valid only after a paint.
    int top = 0;
    for (int i = 0; i < nPos; ++i) {
        top += m_items[static_cast<size_t>(i)]->nHeight;
    }
    const int bottom = top + m_items[static_cast<size_t>(nPos)]->nHeight;
    const int pos = ScrollPos();
    // A row above the view is aligned with its top, one below with its bottom: in a window 100
    // high at position 0, a row from 120 to 150 scrolls to 50.
    if (top < pos) {
        ScrollTo(top);
    } else if (bottom > pos + m_nWndHeight) {
        ScrollTo(std::max(0, bottom - m_nWndHeight));
    }
}

void CHTMLListCtrl::SetExtendedStyle(DWORD dwStyle) {
    m_dwExtendedStyles = dwStyle;
    ReArrangeWholeLayout();
    UpdateList();
}

void CHTMLListCtrl::SetRedraw(BOOL bRedraw) {
    if (m_hWnd != nullptr) {
        SendMessage(WM_SETREDRAW, bRedraw, 0);
    }
    // The lock counts: two calls with FALSE need two with TRUE before the list is updated. A TRUE
    // without a lock updates nothing.
    if (!bRedraw) {
        ++m_nRedrawLock;
    } else if (m_nRedrawLock > 0 && --m_nRedrawLock == 0) {
        UpdateList();
    }
}

void CHTMLListCtrl::UpdateList() {
    if (m_nRedrawLock > 0 || m_hWnd == nullptr) {
        return;
    }
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    // The range is the total height in pixels and the page the window's height. When the page
    // covers the range, Windows removes the bar; the client area then widens and WM_SIZE brings
    // control back here through OnSize.
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMin = 0;
    si.nMax = m_nTotalHeight;
    si.nPage = static_cast<UINT>(std::max(0, m_nWndHeight));
    ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    Invalidate(FALSE);
}

BOOL CHTMLListCtrl::IsRectVisible(const CRect& rcClipBox, const CRect& rcItem) {
    return rcItem.bottom >= rcClipBox.top && rcClipBox.bottom >= rcItem.top ? TRUE : FALSE;
}

// ---- notifications

void CHTMLListCtrl::Notify(UINT nCode, int nPos, NM_HTMLLISTCTRL* pOut) {
    NM_HTMLLISTCTRL nm;
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = m_nControlID;
    nm.hdr.code = nCode;
    if (const HTMLLIST_ITEM* item = GetInternalData(nPos)) {
        nm.nItemNo = nPos;
        nm.sItemText = item->sItemText;
        nm.lItemData = item->lItemData;
        nm.bChecked = item->bChecked;
    }
    // Sent, not posted: nm lives on the stack, so a handler must copy what it wants to keep.
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(WM_NOTIFY, m_nControlID, reinterpret_cast<LPARAM>(&nm));
    }
    // Copied after the parent's handler ran, so a change it made in nm reaches the caller.
    if (pOut != nullptr) {
        *pOut = nm;
    }
}

void CHTMLListCtrl::SendSelectionChangeNotification(int nPos) {
    NM_HTMLLISTCTRL nm;
    Notify(HTMLLIST_SELECTIONCHANGED, nPos, &nm);
    OnSelectChanged(&nm);
}

void CHTMLListCtrl::SendCheckStateChangedNotification(int nPos) {
    Notify(HTMLLIST_ITEMCHECKED, nPos);
    OnCheck(nPos);
}

// ---- painting

void CHTMLListCtrl::DrawCheckBox(CDC* pDC, int x, int y, BOOL bChecked) {
    RECT box{x + 1, y + 1, x + kCheckSide - 2, y + kCheckSide - 2};
    ::DrawFrameControl(pDC->m_hDC, &box, DFC_BUTTON,
                       DFCS_BUTTONCHECK | DFCS_FLAT | (bChecked ? DFCS_CHECKED : 0));
}

void CHTMLListCtrl::OnPaint() {
    CPaintDC paint(this);
    CDC* pPaint = &paint;
    // A drawer may serve a click only when it comes from the paint that the click asked for, so an
    // older one is dropped.
    m_pLinkDrawer.reset();
    CRect client;
    GetClientRect(&client);
    {
        CxMemDC dc(pPaint, &client, RGB(255, 255, 255));
        CFont* oldFont = m_font.m_hObject != nullptr ? dc.SelectObject(&m_font) : nullptr;
        int y = client.top - ScrollPos();
        for (size_t i = 0; i < m_items.size(); ++i) {
            HTMLLIST_ITEM* item = m_items[i].get();
            CRect rc(client.left, y, client.right, y + item->nHeight);
            DrawItem(&dc, rc, item, static_cast<int>(i) == m_nSelectedItem);
            // Stored for every row, also those DrawItem skipped, because the hit test and the
            // partial repaints work with these rectangles.
            item->rcItem = rc;
            y += item->nHeight;
        }
        if (oldFont != nullptr) {
            dc.SelectObject(oldFont);
        }
    }
}

void CHTMLListCtrl::DrawItem(CDC* pDC, CRect rcItem, HTMLLIST_ITEM* pItem, BOOL bSelected) {
    RECT clip{};
    ::GetClipBox(pDC->m_hDC, &clip);
    // Rows outside the clip cost little: their HTML is not laid out and their image files are not
    // loaded until they come into view.
    if (!IsRectVisible(CRect(clip), rcItem)) {
        return;
    }
    HDC dc = pDC->m_hDC;
    HBRUSH back = ::CreateSolidBrush(bSelected ? m_clrSelection : RGB(255, 255, 255));
    ::FillRect(dc, &rcItem, back);
    ::DeleteObject(back);
    if ((m_dwExtendedStyles & HTMLLIST_STYLE_GRIDLINES) != 0) {
        RECT edge = rcItem;
        ::DrawEdge(dc, &edge, BDR_SUNKENINNER, BF_LEFT | BF_BOTTOM | BF_FLAT);
    }
    const bool checkStyle = (m_dwExtendedStyles & HTMLLIST_STYLE_CHECKBOX) != 0;
    int x = rcItem.left;
    if (checkStyle && !pItem->bDisableCheckBox) {
        // A 16 pixel box centred in the row: in a row 40 high it starts 12 below the top.
        // OnLButtonDown computes the same corner, so the two must change together.
        DrawCheckBox(pDC, rcItem.left + 3, rcItem.top + rcItem.Height() / 2 - 8, pItem->bChecked);
    }
    int imageShift = 0;
    if ((m_dwExtendedStyles & HTMLLIST_STYLE_IMAGES) != 0) {
        if (m_pImageList != nullptr) {
            int cx = 0;
            int cy = 0;
            ImageList_GetIconSize(m_pImageList->m_hImageList, &cx, &cy);
            ImageList_Draw(m_pImageList->m_hImageList, static_cast<int>(pItem->uiImage), dc, x + 5,
                           rcItem.top + (rcItem.Height() - cy) / 2, ILD_TRANSPARENT);
            imageShift = cx + 10;
        } else if (!pItem->sImageFile.IsEmpty()) {
            if (!pItem->bImageLoaded) {
                // Set before loading, so a file that cannot be read is tried once and not at every
                // paint.
                pItem->bImageLoaded = 1;
                pItem->pImage = LoadImageFile(pItem->sImageFile);
            }
            if (pItem->pImage != nullptr && pItem->pImage->GetHeight() > 0) {
                // The picture is scaled to the row's height: 200 by 100 in a row 50 high becomes
                // 100 wide, and the text moves right by 110.
                const int w = static_cast<int>(static_cast<double>(pItem->pImage->GetWidth()) *
                                               rcItem.Height() / pItem->pImage->GetHeight());
                pItem->pImage->Draw(dc, RECT{x + 5, rcItem.top, x + 5 + w, rcItem.bottom});
                imageShift = w + 10;
            }
        }
    }
    const COLORREF oldColor = ::SetTextColor(dc, RGB(0, 0, 0));
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    // An HTML row without its box moves left into the free space; the other types keep the indent
    // of 21, in line with rows that have a box.
    const bool boxShift = pItem->nType == HTML_TEXT ? checkStyle && !pItem->bDisableCheckBox : checkStyle;
    CRect rcText = rcItem;
    rcText.left += imageShift + (boxShift ? 21 : 5);
    if (pItem->nType != HTML_TEXT && !pItem->bHeightSpecified) {
        // Half of the 10 pixels added by the measuring; a row of fixed height got none. HTML rows
        // get theirs from OffsetRect below.
        rcText.top += 5;
    }
    switch (pItem->nType) {
    case NORMAL_TEXT:
        ::DrawText(dc, pItem->sItemText.GetString(), pItem->sItemText.GetLength(), &rcText,
                   DT_WORDBREAK | DT_EXTERNALLEADING);
        break;
    case HTML_TEXT: {
        auto drawer = std::make_unique<CPPHtmlDrawer>();
        CalculateItemHeight(*drawer, pItem, m_nWndWidth);
        CRect out = rcText;
        out.OffsetRect(5, 5);
        drawer->DrawPreparedOutput(dc, &out);
        // A pending point means that OnLButtonDown is waiting for this paint; the drawer then
        // outlives it, so that the click can be tried on its links. Otherwise it ends here.
        if (bSelected && m_ptPending.x != -1) {
            m_pLinkDrawer = std::move(drawer);
        }
        break;
    }
    case SINGLE_LINE_TEXT:
        // Any length: the shortening works on the whole text, not on a fixed path buffer.
        ::DrawText(dc, pItem->sItemText.GetString(), pItem->sItemText.GetLength(), &rcText,
                   DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS | DT_NOPREFIX);
        break;
    default:
        break;
    }
    ::SetBkMode(dc, oldMode);
    ::SetTextColor(dc, oldColor);
    if (m_bHasFocus && bSelected) {
        ::DrawFocusRect(dc, &rcItem);
    }
}

void CHTMLListCtrl::DrawBorder() {
    HDC dc = ::GetWindowDC(m_hWnd);
    CRect r;
    GetWindowRect(&r);
    r.OffsetRect(-r.left, -r.top);
    COLORREF color = ::GetSysColor(COLOR_BTNSHADOW);
    if (g_pThisAPP != nullptr && g_pThisAPP->GetDrawer() != nullptr) {
        color = g_pThisAPP->GetDrawer()->GetColor(0xB0000);
    }
    HBRUSH brush = ::CreateSolidBrush(color);
    ::FrameRect(dc, &r, brush);
    ::DeleteObject(brush);
    ::ReleaseDC(m_hWnd, dc);
}

// ---- input

void CHTMLListCtrl::OnLButtonDown(CPoint pt) {
    SetFocus();
    Notify(HTMLLIST_LBUTTONDOWN, -1);
    const int old = m_nSelectedItem;
    m_nSelectedItem = -1;
    for (size_t i = 0; i < m_items.size(); ++i) {
        HTMLLIST_ITEM* item = m_items[i].get();
        if (!item->rcItem.PtInRect(pt)) {
            continue;
        }
        const int pos = static_cast<int>(i);
        if ((m_dwExtendedStyles & HTMLLIST_STYLE_CHECKBOX) != 0 && !item->bDisableCheckBox) {
            const CRect box(item->rcItem.left + 3, item->rcItem.top + item->rcItem.Height() / 2 - 8,
                            item->rcItem.left + 3 + kCheckHit,
                            item->rcItem.top + item->rcItem.Height() / 2 - 8 + kCheckHit);
            if (box.PtInRect(pt)) {
                item->bChecked = item->bChecked ? 0 : 1;
                SetModify(1);
                SendCheckStateChangedNotification(pos);
            }
        }
        m_nSelectedItem = pos;
        m_ptPending = pt;
        SendSelectionChangeNotification(pos);
        Invalidate(FALSE);
        // Paints at once instead of waiting for the message queue: DrawItem sees the pending point
        // and, for an HTML row, leaves its drawer in m_pLinkDrawer, which is tested next. Without
        // the Invalidate before it there might be nothing to paint.
        UpdateWindow();
        if (m_pLinkDrawer != nullptr) {
            // Moved out of the member, because following a link may repaint the list and OnPaint
            // resets m_pLinkDrawer. The pending point is cleared before the click for the same
            // reason: such a repaint then keeps no new drawer.
            std::unique_ptr<CPPHtmlDrawer> drawer = std::move(m_pLinkDrawer);
            POINT click = m_ptPending;
            m_ptPending = CPoint(-1, -1);
            if (m_pUrlProcessor != nullptr) {
                drawer->SetUrlProcessor(m_pUrlProcessor);
            }
            drawer->OnLButtonDown(&click);
            drawer.reset();
            Invalidate(FALSE);
        }
        m_ptPending = CPoint(-1, -1);
        return;
    }
    SendSelectionChangeNotification(-1);
    if (HTMLLIST_ITEM* item = GetInternalData(old)) {
        InvalidateRect(&item->rcItem, FALSE);
    }
}

void CHTMLListCtrl::OnKeyDown(UINT nChar) {
    if (nChar == VK_UP || nChar == VK_DOWN) {
        if (m_nSelectedItem < 0 || m_nSelectedItem >= m_nListItemCount) {
            // Without a valid selection either arrow selects the first row, or -1 in an empty
            // list.
            m_nSelectedItem = m_nListItemCount > 0 ? 0 : -1;
        } else if (nChar == VK_UP && m_nSelectedItem > 0) {
            --m_nSelectedItem;
        } else if (nChar == VK_DOWN && m_nSelectedItem < m_nListItemCount - 1) {
            ++m_nSelectedItem;
        }
        EnsureVisible(m_nSelectedItem);
        Invalidate(FALSE);
        SendSelectionChangeNotification(m_nSelectedItem);
    } else if (nChar == VK_SPACE && (m_dwExtendedStyles & HTMLLIST_STYLE_CHECKBOX) != 0) {
        const int sel = GetSelectedItem();
        if (sel >= 0) {
            SetItemCheck(sel, GetItemCheck(sel) ? FALSE : TRUE);
            // A check changed by the user is a change of the form, by key as by mouse.
            SetModify(1);
            SendCheckStateChangedNotification(sel);
        }
    }
}

void CHTMLListCtrl::OnVScroll(UINT nCode, int nTrack) {
    const int pos = ScrollPos();
    // The furthest position shows the last row at the bottom: total 500 in a window of 200 gives
    // 300, and a step down from 280 is cut from 50 to 20.
    const int limit = std::max(0, m_nTotalHeight - m_nWndHeight);
    int target = pos;
    switch (nCode) {
    case SB_LINEUP:
    case SB_PAGEUP:
        target = pos - std::min(kScrollStep, pos);
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        target = pos + std::min(kScrollStep, std::max(0, limit - pos));
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        target = nTrack;
        break;
    default:
        return;
    }
    if (target == pos) {
        return;
    }
    ::SetScrollPos(m_hWnd, SB_VERT, target, nCode != SB_THUMBTRACK);
    Invalidate(TRUE);
    UpdateWindow();
}

void CHTMLListCtrl::OnSize() {
    CRect client;
    GetClientRect(&client);
    m_nWndWidth = client.Width();
    m_nWndHeight = client.Height();
    ReArrangeWholeLayout();
    UpdateList();
}

void CHTMLListCtrl::OnContextMenu(CPoint pt) {
    // -1, -1 is how Windows reports a menu asked for by keyboard; it then opens at the list's top
    // left corner.
    if (pt.x == -1 && pt.y == -1) {
        pt = CPoint(0, 0);
        ClientToScreen(&pt);
    }
    CMenu menu;
    menu.CreatePopupMenu();
    int count = 0;
    OnCreateContextMenuBefore(&menu, count, this);
    if (count != 0) {
        menu.AppendMenu(MF_SEPARATOR, 0, static_cast<LPCTSTR>(nullptr));
    }
    OnCreateContextMenuAfter(&menu, count, this);
    if (menu.GetMenuItemCount() == 0) {
        return;
    }
    const UINT cmd = XTrackPopupMenu(&menu, this, pt, 1);
    if (cmd != 0) {
        OnProcessContextMenuCommand(cmd, this);
    }
}

LRESULT CHTMLListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_ERASEBKGND:
        // 1 claims the erase as done; OnPaint fills the background through the memory DC, which
        // avoids flicker.
        return 1;
    case WM_NCPAINT: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        DrawBorder();
        return r;
    }
    case WM_LBUTTONDOWN:
        OnLButtonDown(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_LBUTTONDBLCLK:
        Notify(HTMLLIST_LBUTTONDBLCLICK, -1);
        return 0;
    case WM_RBUTTONDOWN:
        SetFocus();
        Notify(HTMLLIST_RBUTTONDOWN, -1);
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        break;
    case WM_GETDLGCODE:
        // Without DLGC_WANTARROWS a dialog would use the arrow keys to move the focus between its
        // controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
        return 0;
    case WM_MOUSEWHEEL: {
        const int delta = static_cast<short>(HIWORD(wParam));
        const int pos = ScrollPos();
        const int limit = std::max(0, m_nTotalHeight - m_nWndHeight);
        // A negative delta is a turn towards the user and scrolls down. The step is 40 pixels per
        // message, whatever the delta's size.
        const int target = delta < 0 ? std::min(limit, pos + kWheelStep) : std::max(0, pos - kWheelStep);
        // A list with nowhere to scroll hands the wheel on to the form it lies in.
        if (target == pos)
            break;
        ::SetScrollPos(m_hWnd, SB_VERT, target, TRUE);
        Invalidate(TRUE);
        UpdateWindow();
        return 0;
    }
    case WM_SIZE:
        OnSize();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        m_bHasFocus = message == WM_SETFOCUS ? 1 : 0;
        if (HTMLLIST_ITEM* item = GetInternalData(m_nSelectedItem)) {
            InvalidateRect(&item->rcItem, FALSE);
        }
        break;
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
    case WM_SETFONT: {
        LOGFONT lf{};
        if (wParam != 0 && ::GetObject(reinterpret_cast<HGDIOBJ>(wParam), sizeof(lf), &lf) != 0) {
            // The list keeps its own copy, so the sender's font may be deleted later. A null or
            // unreadable font leaves the present one.
            m_font.DeleteObject();
            m_font.CreateFontIndirect(&lf);
        }
        return 0;
    }
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_font.m_hObject);
    case WM_CONTEXTMENU:
        OnContextMenu(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_RECREATEWINDOW:
        // Posted by the subclassing and sent by the binding: the first one re-creates the window.
        if (!m_bCreated) {
            OnRecreateWindow();
        }
        return 0;
    case WM_DESTROY:
        m_font.DeleteObject();
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- one checked item

void CHTMLSingleCheckList::SetItemCheck(int nPos, int bChecked) {
    // The other checks are cleared through the base method, which changes just the item given.
    // Clearing an item skips this block, so the list may end with nothing checked.
    if (bChecked && nPos >= 0 && nPos < GetItemCount()) {
        for (int i = 0; i < GetItemCount(); ++i) {
            if (i != nPos && GetItemCheck(i)) {
                CHTMLListCtrl::SetItemCheck(i, FALSE);
            }
        }
        m_nChecked = nPos;
    }
    CHTMLListCtrl::SetItemCheck(nPos, bChecked);
}

void CHTMLSingleCheckList::OnSelectChanged(NM_HTMLLISTCTRL* pNotify) {
    // Selecting a row checks it. A click on a checked box first clears it in OnLButtonDown, and
    // the selection notice that follows sets it again here.
    if ((GetExtendedStyle() & HTMLLIST_STYLE_CHECKBOX) != 0 && pNotify != nullptr && pNotify->nItemNo >= 0) {
        SetItemCheck(pNotify->nItemNo, TRUE);
    }
}
