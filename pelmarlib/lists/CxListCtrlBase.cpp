// Creation, geometry, scrolling, in-place objects of expanded items and the reload cycle.
#include "pelmarlib/lists/CxListCtrlBase.h"

#include <algorithm>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/core/TextUtils.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/core/Yell.h"
#include "platform/base/except/Exception.h"
#include "platform/kits/ximage/CxImageA.h"

IMPLEMENT_DYNAMIC(CxListCtrlBase, CWnd)
IMPLEMENT_DYNAMIC(CxListCtrlBaseTopDialog, CxDialog)

namespace {

// The words of a caption, its markup left out; a word inside <b> is marked bold.
std::vector<std::pair<CString, bool>> SplitWords(const CString& sCaption) {
    std::vector<std::pair<CString, bool>> words;
    CString sWord;
    CString sTag;
    bool bInTag = false;
    bool bBold = false;
    bool bWordBold = false;
    // Runs one step past the end, where a space stands in for the missing character and flushes
    // the last word.
    for (int i = 0; i <= sCaption.GetLength(); ++i) {
        const char16_t c = i < sCaption.GetLength() ? sCaption[i] : u' ';
        // Inside a tag characters collect in sTag until '>'. A bold or br tag then falls through
        // to the flush below, so it also ends the word: "ab<b>cd</b>" gives "ab" plain and "cd"
        // bold, while "a<i>b" stays one word.
        if (bInTag) {
            bInTag = c != u'>';
            if (bInTag) {
                sTag += c;
                continue;
            }
            sTag.MakeLower();
            if (sTag == u"b" || sTag == u"strong")
                bBold = true;
            else if (sTag == u"/b" || sTag == u"/strong")
                bBold = false;
            else if (sTag != u"br" && sTag != u"br/")
                continue; // other markup leaves the word whole
        } else if (c == u'<') {
            bInTag = true;
            sTag.Empty();
            continue;
        } else if (c != u' ' && c != u'\n' && c != u'\r' && c != u'\t') {
            // The first letter decides whether the word is bold.
            if (sWord.IsEmpty())
                bWordBold = bBold;
            sWord += c;
            continue;
        }
        if (!sWord.IsEmpty())
            words.emplace_back(sWord, bWordBold);
        sWord.Empty();
    }
    return words;
}

constexpr DWORD kRecreateStyle = 0x50310000; // WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP
constexpr DWORD kHeaderStyle =
    0x140000C4;             // WS_VISIBLE | WS_CLIPSIBLINGS | hot track, drag and drop, full drag
constexpr int kSpacing = 2; // GetMetrics(gmCellSpacing)

int Spacing() {
    return kSpacing;
}
} // namespace

// ---- tool panel

CxListCtrlBaseTopDialog::CxListCtrlBaseTopDialog(UINT nIDTemplate) : CxDialog(nIDTemplate) {}

CxListCtrlBaseTopDialog::~CxListCtrlBaseTopDialog() = default;

// Focus goes to the list before the panel is hidden, so it does not stay behind in an invisible
// window. The reload asked for last lets UpdateHeaderSize, which counts the panel only while it is
// visible, give its room back to the rows.
void CxListCtrlBaseTopDialog::Hide() {
    CWnd* pList = GetParent();
    if (pList != nullptr)
        pList->SetFocus();
    ShowWindow(SW_HIDE);
    UpdateListSizes();
}

int CxListCtrlBaseTopDialog::CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pWnd) {
    SetCoParent(pCoParent);
    // An explicit window wins over the co-parent's own. With neither, or if the dialog cannot be
    // created, the result is 0.
    CWnd* pParent = pWnd != nullptr ? pWnd : (pCoParent != nullptr ? pCoParent->GetWnd() : nullptr);
    if (pParent == nullptr || !CDialog::Create(GetResourceID(), pParent))
        return 0;
    UpdateListSizes();
    return 1;
}

// Does nothing under a parent that is not a list. The reload is posted with a delay, so several
// size changes in a row end in one layout.
void CxListCtrlBaseTopDialog::UpdateListSizes() {
    CWnd* pParent = GetParent();
    auto* pList = dynamic_cast<CxListCtrlBase*>(pParent);
    if (pList != nullptr)
        pList->PostReloadData(rlfLayout, 50);
}

// The base class is not called, so confirming hides the panel and leaves its window alive to be
// shown again. OnCancel does the same.
void CxListCtrlBaseTopDialog::OnOK() {
    Hide();
}

void CxListCtrlBaseTopDialog::OnCancel() {
    Hide();
}

LRESULT CxListCtrlBaseTopDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The list invalidates its whole client area without erasing, and that reaches the panel: the
    // panel's background and its labels paint only on erasing, so such a repaint left them blank
    // (or showing what lies under the panel).
    if (message == WM_PAINT && GetSafeHwnd() != nullptr)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return CxDialog::WindowProc(message, wParam, lParam);
}

// ---- construction

CxListCtrlBase::CxListCtrlBase() {
    // The destructor takes this mapping back. The cast goes through CCoWnd, as in GetBaseClass, so
    // both hand out the same CBaseClass part of the object.
    if (g_pThisAPP != nullptr)
        g_pThisAPP->MapObj2Base(this, static_cast<CBaseClass*>(static_cast<CCoWnd*>(this)));
    SetStateVariableName(u"List");
    InitCoWnd(this, kCoWndControl | kCoWndDefault);
}

// The list owns what is freed here: the open in-place objects, the records made by
// AddInplaceObject for the whole list, the images and the panel. ELDATA holds plain pointers, so
// DropExpanded has to run on an entry before clear() discards it.
CxListCtrlBase::~CxListCtrlBase() {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->UnmapObj2Base(this);
    for (auto& entry : m_expanded)
        DropExpanded(entry.second);
    m_expanded.clear();
    for (CxInplaceObject::INPLACED* p : m_declarations)
        delete p;
    RemoveImages();
    delete m_pToolbar;
    if (m_tooltip.GetSafeHwnd() != nullptr)
        m_tooltip.DestroyWindow();
    m_dynMenu.UnregisterDynMenuItems();
}

// The result is a void pointer, and with several base classes their addresses can differ. Each
// case therefore casts to the exact type its caller casts back to: IOCreate asks for idOwnWindow
// and treats the answer as a CWnd*. A new id must follow the same rule.
void* CxListCtrlBase::GetBaseClass(UINT nID, LPCWSTR pszName) {
    switch (nID) {
    case idListCtrlBase:
        return this;
    case idCoWnd:
        return static_cast<CCoWnd*>(this);
    case idBaseClass:
        return static_cast<CBaseClass*>(static_cast<CCoWnd*>(this));
    case idOwnWindow:
        return static_cast<CWnd*>(this);
    case idInplaceObject:
        return static_cast<CxInplaceObject*>(this);
    case idListItemManager:
        return static_cast<CxListItemManagerBase*>(this);
    default:
        return CCoWnd::GetBaseClass(nID, pszName);
    }
}

int CxListCtrlBase::CreateEx(DWORD dwExStyle, CWnd* pParent, CRect rect, UINT nID, DWORD dwStyle) {
    // Has to be set before the window exists: PreSubclassWindow runs during creation and would
    // otherwise ask for the window to be made again.
    m_bCreatedHere = 1;
    LPCWSTR pszClass =
        PelmarRegisterWndClass(u"CxListCtrlBase", CS_DBLCLKS, nullptr,
                               reinterpret_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)), nullptr);
    if (!CWnd::CreateEx(dwExStyle, pszClass, u"CxListCtrlBase", dwStyle & ~WS_BORDER, rect, pParent, nID))
        return 0;
    if (m_tooltip.Create(this, FALSE))
        m_tooltip.AddTool(this, u"");
    m_nBorderX = ::GetSystemMetrics(SM_CXBORDER);
    m_nBorderY = ::GetSystemMetrics(SM_CYBORDER);
    CFont* pFont = g_pThisAPP != nullptr ? g_pThisAPP->GetFont(0) : nullptr;
    // Sent before OnCreateHeader, which hands m_font to the new header.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont != nullptr ? pFont->m_hObject : nullptr), 0);
    OnCreateHeader();
    m_nItemHeight = 0;
    // Both scroll bars start with an empty range; RecalcScrollSizes sets the real one during the
    // first reload.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    SetScrollInfo(SB_VERT, &si, FALSE);
    SetScrollInfo(SB_HORZ, &si, FALSE);
    ModifyStyle(0, WS_TABSTOP);
    IOOnObjectCreated();
    // -1 stands for no header height yet, which makes GetListRect start at 0. The first reload
    // compares against it and so notices that a shown header takes room.
    m_nHeaderBottom = -1;
    PostReloadData(rlfAll, 50);
    PostMessage(WM_LISTCREATED, 0, 0);
    return 1;
}

int CxListCtrlBase::Create(CWnd* pParent, CRect rect, UINT nID, DWORD dwStyle) {
    return CreateEx(0, pParent, rect, nID, dwStyle);
}

int CxListCtrlBase::OnCreateHeader() {
    // The one-pixel rectangle is a placeholder. UpdateHeaderSize moves the header to its place and
    // lets it find its height.
    if (!m_header.Create(kHeaderStyle, CRect(0, 0, 1, 1), this, kListHeaderID))
        return 0;
    m_header.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), 0);
    m_header.SetCoParent(this);
    return 1;
}

BOOL CxListCtrlBase::PreCreateWindow(CREATESTRUCT& cs) {
    cs.style |= WS_TABSTOP;
    return CWnd::PreCreateWindow(cs);
}

void CxListCtrlBase::PreSubclassWindow() {
    CWnd::PreSubclassWindow();
    // A window that did not come from CreateEx, such as a control from a dialog template, lacks
    // the class, header and styles set there. The replacement is posted, not done here, because
    // the window cannot be destroyed while it is still being attached.
    if (!m_bCreatedHere) {
        Yell();
        PostMessage(WM_RECREATEWINDOW, 0, 0);
    }
}

void CxListCtrlBase::OnRecreateWindow() {
    // A second message, arriving after the window was replaced, must not replace it again.
    if (m_bCreatedHere)
        return;
    CWnd* pParent = GetParent();
    CRect rc;
    GetWindowRect(&rc);
    // CreateEx places a child in its parent's client coordinates, while GetWindowRect answers in
    // screen coordinates.
    if (pParent != nullptr)
        pParent->ScreenToClient(&rc);
    const UINT nID = static_cast<UINT>(GetDlgCtrlID());
    // Order among siblings is also the tab order of a dialog, so the neighbour is noted while the
    // old window still has one.
    HWND hPrev = ::GetWindow(m_hWnd, GW_HWNDPREV);
    DestroyWindow();
    m_bCreatedHere = 1;
    if (!CreateEx(0, pParent, rc, nID, kRecreateStyle))
        return;
    ::SetWindowPos(m_hWnd, hPrev != nullptr ? hPrev : HWND_BOTTOM, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

int CxListCtrlBase::CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pWnd) {
    CWnd* pParent = pWnd != nullptr ? pWnd : (pCoParent != nullptr ? pCoParent->GetWnd() : nullptr);
    return Create(pParent, CRect(0, 0, 10, 10), static_cast<UINT>(-1), kRecreateStyle);
}

BOOL CxListCtrlBase::PreTranslateMessage(MSG* pMsg) {
    // The panel sees the message first; one it handles reaches neither the tooltip nor the base
    // class.
    if (m_pToolbar != nullptr && m_pToolbar->GetSafeHwnd() != nullptr &&
        m_pToolbar->OnPreProcessMessage(pMsg))
        return TRUE;
    if (m_tooltip.GetSafeHwnd() != nullptr)
        m_tooltip.RelayEvent(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

// Builds the list's own plain and bold fonts from a description of the given one, so the caller
// keeps its handle. A null or unreadable handle falls back to the GUI font of the system. The
// description is read before the old fonts are deleted, so even the handle of m_font itself may be
// passed in.
void CxListCtrlBase::SetListFont(HFONT hFont) {
    // The header's new height reaches the list at once, whose reload sets the font again.
    static thread_local bool s_bSetting = false;
    if (s_bSetting)
        return;
    LOGFONT lf{};
    if (hFont == nullptr || ::GetObject(reinterpret_cast<HGDIOBJ>(hFont), sizeof(lf), &lf) == 0)
        ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    m_font.DeleteObject();
    m_fontBold.DeleteObject();
    m_fontUnderline.DeleteObject();
    m_font.CreateFontIndirect(&lf);
    lf.lfWeight = 700;
    m_fontBold.CreateFontIndirect(&lf);
    // The header was given the font that just went: it would measure and draw its captions with none.
    if (m_header.GetSafeHwnd() != nullptr) {
        s_bSetting = true;
        m_header.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), 0);
        m_header.ClearStateArray();
        m_header.RecalcSizes();
        s_bSetting = false;
    }
}

// ---- items

CString CxListCtrlBase::GetItemText(int nItem, int nColumn) {
    CxString s;
    IMGetItemText(nItem, nColumn, s);
    return CString(s);
}

// Posts no reload of its own, unlike InsertItem and DeleteItem, so the caller sees to the repaint.
int CxListCtrlBase::SetItemText(int nItem, int nColumn, LPCWSTR pszText) {
    IMSetItemText(nItem, nColumn, pszText);
    return nItem;
}

int CxListCtrlBase::InsertItem(int nPos, LPCWSTR pszText, long* pID) {
    const int n = IMInsertItem(nPos, pszText, pID);
    // Each call restarts the 50 ms timer, so filling a list row by row ends in one reload after
    // the last insert.
    PostReloadData(rlfItems, 50);
    return n;
}

int CxListCtrlBase::DeleteItem(int nPos) {
    if (!IMDeleteItem(nPos))
        return 0;
    PostReloadData(rlfItems, 50);
    return 1;
}

// The list takes the image over and deletes it in RemoveImages, so a pointer may be added just
// once. The index returned stays good until then.
int CxListCtrlBase::AddImage(CxImageA* pImage) {
    m_images.push_back(pImage);
    return static_cast<int>(m_images.size()) - 1;
}

void CxListCtrlBase::RemoveImages() {
    for (CxImageA* p : m_images)
        delete p;
    m_images.clear();
}

// ---- header and columns

void CxListCtrlBase::HideHeader() {
    // Clears the window style that UpdateHeaderSize reads, so the rows move up at the next reload.
    if (m_header.GetSafeHwnd() != nullptr)
        m_header.ShowWindow(SW_HIDE);
}

void CxListCtrlBase::ShowColumn(int nDeclIndex, int bShow) {
    (void)bShow; // the column's flag is toggled, as the header menu does
    SColumnData* p = GetColumnData(nDeclIndex);
    p->bVisible = p->bVisible ? 0 : 1;
    // The order matters: SaveOrderArray reads the header only if it has as many items as there are
    // visible columns, so the arrays and then the header are rebuilt first.
    RebuildArrays();
    ReloadHeader();
    SaveOrderArray();
    PostReloadData(rlfColumns, 50);
}

int CxListCtrlBase::VisibleToScreenPos(int nVisible) {
    if (m_header.GetSafeHwnd() == nullptr)
        return -1;
    const int nCount = m_header.GetItemCount();
    if (nCount <= 0)
        return -1;
    std::vector<int> order(static_cast<size_t>(nCount));
    if (!m_header.GetOrderArray(order.data(), nCount))
        return -1;
    // The order array lists the column shown at each place, and this looks it up backwards. With
    // {2, 0, 1}, column 0 stands at place 1.
    for (int i = 0; i < nCount; ++i) {
        if (order[static_cast<size_t>(i)] == nVisible)
            return i;
    }
    return -1;
}

void CxListCtrlBase::ReloadHeader() {
    if (m_header.GetSafeHwnd() == nullptr)
        return;
    // While this is above zero UpdateSizes only invalidates, so size changes caused by filling the
    // header do not start a reload halfway.
    ++m_nNesting;
    SetRedraw(FALSE);
    const BOOL bHeaderVisible = m_header.IsWindowVisible();
    if (bHeaderVisible)
        m_header.SetRedraw(FALSE);
    int nSort = -1;
    int bAscending = 1;
    // The leading sort column is named by its visible index. With no sorting, or sorting switched
    // off, -1 is passed and no column is marked.
    if (!m_sortList.empty() && !m_bSortingOff) {
        nSort = m_sortList.front();
        bAscending = GetVisibleColumn(nSort)->bDescending ? 0 : 1;
    }
    m_header.SetSortColumn(nSort, bAscending);
    // Goes from the end, so the indexes still to be deleted do not shift.
    for (int i = m_header.GetItemCount(); i-- > 0;)
        m_header.DeleteItem(i);
    for (int i = 0; i < GetVisibleCount(); ++i) {
        SColumnData* p = GetVisibleColumn(i);
        HDITEM item{};
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
        item.cxy = p->nWidth;
        item.pszText = const_cast<LPWSTR>(p->sCaption.GetString());
        item.fmt = HDF_STRING | HDF_CENTER;
        m_header.InsertItem(i, &item);
    }
    // A saved order is applied only if it covers exactly the columns now in the header; one of
    // another length could not be matched to them.
    if (!m_orderArray.empty() && static_cast<int>(m_orderArray.size()) == m_header.GetItemCount()) {
        std::vector<int> order = m_orderArray;
        m_header.SetOrderArray(static_cast<int>(order.size()), order.data());
    }
    if (bHeaderVisible)
        m_header.SetRedraw(TRUE);
    SaveOrderArray();
    m_header.ClearStateArray();
    m_header.RecalcSizes();
    SetRedraw(TRUE);
    --m_nNesting;
}

void CxListCtrlBase::SaveOrderArray() {
    const int nVisible = GetVisibleCount();
    // A header that is missing or half built has other columns than the model, so its widths and
    // order are not taken over.
    if (m_header.GetSafeHwnd() != nullptr && m_header.GetItemCount() == nVisible) {
        for (int i = 0; i < nVisible; ++i) {
            HDITEM item{};
            item.mask = HDI_WIDTH;
            if (!m_header.GetItem(i, &item))
                continue;
            // A width other than the one the list gave is the user's: the list no longer fits it.
            SColumnData* p = GetVisibleColumn(i);
            if (p->nWidth != item.cxy)
                p->bFitWidth = kFitNone;
            p->nWidth = item.cxy;
        }
        if (nVisible > 0) {
            std::vector<int> order(static_cast<size_t>(nVisible));
            if (m_header.GetOrderArray(order.data(), nVisible)) {
                // The visible columns take the user's order over the same set of positions, so a
                // hidden column comes back at its old place.
                std::vector<int> positions;
                // Example: visible columns at positions 0, 2 and 5, with the header showing them
                // as {2, 0, 1}. Column 2 gets position 0, column 0 gets 2 and column 1 gets 5, and
                // hidden columns keep 1, 3 and 4.
                for (int i = 0; i < nVisible; ++i)
                    positions.push_back(GetVisibleColumn(i)->nPosition);
                std::sort(positions.begin(), positions.end());
                for (int k = 0; k < nVisible; ++k)
                    GetVisibleColumn(order[static_cast<size_t>(k)])->nPosition =
                        positions[static_cast<size_t>(k)];
            }
        }
    }
    // Comes after the loops because they address columns by visible index, which new positions may
    // change once the arrays are rebuilt.
    RebuildArrays();
}

// ---- geometry

namespace {

// The width the longest word of a caption needs, drawn in the fonts given.
int LongestWordWidth(CDC& dc, CFont* pFont, CFont* pBold, const CString& sCaption) {
    int nWidth = 0;
    for (const auto& [sWord, bBold] : SplitWords(sCaption)) {
        // Falls back to the plain font when no bold one exists. The earlier font is put back after
        // each word, so the DC is left as it came.
        CFont* pOld = dc.SelectObject(bBold && pBold->m_hObject != nullptr ? pBold : pFont);
        nWidth = std::max(nWidth, static_cast<int>(dc.GetTextExtent(sWord).cx));
        dc.SelectObject(pOld);
    }
    return nWidth;
}

// The header's padding and sort mark, the cell's spacing on both sides.
constexpr int kHeaderExtra = 2 * 5 + 12 + 2;

} // namespace

// Without a window there is no DC to measure with, and the answer is 0. Otherwise kHeaderExtra
// adds 24 pixels: a longest word of 60 needs 84.
int CxListCtrlBase::CaptionWordsWidth(const CString& sCaption) {
    if (GetSafeHwnd() == nullptr)
        return 0;
    CClientDC dc(this);
    return LongestWordWidth(dc, &m_font, &m_fontBold, sCaption) + kHeaderExtra;
}

int CxListCtrlBase::CellWordsWidth(const CString& sText) {
    if (GetSafeHwnd() == nullptr)
        return 0;
    CClientDC dc(this);
    // The margin is 2 * 2 + 2 = 6 pixels, so a longest word of 60 needs 66.
    return LongestWordWidth(dc, &m_font, &m_fontBold, sText) + 2 * kSpacing + 2;
}

void CxListCtrlBase::FitColumnWidths() {
    constexpr int kMinWidth = 40, kMaxWidth = 400;
    const int nVisible = GetVisibleCount();
    // Visible indexes are used for both the columns and the header items, so the two must agree in
    // number.
    if (m_header.GetSafeHwnd() == nullptr || m_header.GetItemCount() != nVisible)
        return;
    // A list without rows (empty, or still loading) widens its headers to their longest words now
    // and fits the rows when they come. The first rows fit the column exactly; rows that come later
    // (another filter, a search, an opened folder) only widen it, so it never jumps back and forth.
    const int nCount = IMGetItemCount();
    const bool bHeaderOnly = nCount <= 0;
    CRect rcList;
    GetListRect(rcList);
    // Measures the rows that fill one page from the top, plus one that may be cut: 200 pixels at
    // 18 per row give 11 + 1 = 12. Long lists thus cost no more than a page. Before a row height
    // is known all rows are measured.
    const int nPage =
        bHeaderOnly ? 0 : std::min(nCount, m_nItemHeight > 0 ? rcList.Height() / m_nItemHeight + 1 : nCount);
    struct Fit {
        int nColumn, nWanted;
        bool bGrowOnly;
    };
    std::vector<Fit> widths;
    {
        CClientDC dc(this);
        CFont* pOld = dc.SelectObject(&m_font);
        for (int nColumn = 0; nColumn < nVisible; ++nColumn) {
            SColumnData* p = GetVisibleColumn(nColumn);
            if (p->bFitWidth == kFitNone)
                continue;
            // Read before the flag changes below. The first pass with rows may therefore still
            // narrow the column, and later passes find kFitGrow and only widen it.
            const bool bGrowOnly = bHeaderOnly || p->bFitWidth == kFitGrow;
            if (!bHeaderOnly)
                p->bFitWidth = kFitGrow;
            // The header breaks its caption between words only: its longest word fits.
            int nWidth = LongestWordWidth(dc, &m_font, &m_fontBold, p->sCaption) + kHeaderExtra;
            // An image takes a square of the row's height and one pixel beside the text.
            const int nImage = HasImages(nColumn) ? m_nItemHeight + 1 : 0;
            for (int nItem = 0; nItem < nPage; ++nItem) {
                CxString sText;
                IMGetItemText(nItem, nColumn, sText);
                nWidth = std::max(nWidth, static_cast<int>(dc.GetTextExtent(SingleLineText(sText)).cx) +
                                              nImage + 2 * kSpacing + 2);
            }
            widths.push_back({nColumn, std::clamp(nWidth, kMinWidth, kMaxWidth), bGrowOnly});
        }
        dc.SelectObject(pOld);
    }
    // A new width reloads the list at once, which may give it its font again: set them after measuring.
    for (const Fit& fit : widths) {
        // A width set for an earlier column may have reloaded the list and changed its columns, so
        // the index is checked again.
        if (fit.nColumn >= GetVisibleCount())
            continue;
        SColumnData* p = GetVisibleColumn(fit.nColumn);
        const int nWidth = fit.bGrowOnly ? std::max(fit.nWanted, p->nWidth) : fit.nWanted;
        if (p->nWidth != nWidth) {
            // Stored before the header gets it: SaveOrderArray takes a header width that differs
            // from this one for the user's and would stop fitting the column.
            p->nWidth = nWidth;
            m_header.SetColumnWidth(fit.nColumn, nWidth);
        }
    }
}

void CxListCtrlBase::GetListRect(CRect& rect) {
    GetClientRect(&rect);
    // m_nHeaderBottom is the last pixel line of the header: 23 makes the rows start at 24, and -1
    // leaves them the whole client area.
    rect.top = m_nHeaderBottom + 1;
}

void CxListCtrlBase::OnCalcDefaultItemHeight() {
    CClientDC dc(this);
    CFont* pOld = dc.SelectObject(&m_font);
    const CSize size = dc.GetTextExtent(CString(u"Yy"));
    dc.SelectObject(pOld);
    // A text 15 pixels high gives rows of 17.
    m_nItemHeight = size.cy + Spacing();
}

int CxListCtrlBase::OnCalcLeftAreaWidth() {
    const int nWidth = m_nSignW + 2 * Spacing() - 1;
    // The reload posted here comes back to this method through OnReloadData. It finds the width
    // unchanged then, which ends the cycle.
    if (nWidth != m_nLeftArea) {
        m_nLeftArea = nWidth;
        if (GetSafeHwnd() != nullptr) {
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            PostReloadData(rlfSizes, 50);
        }
    }
    return m_nLeftArea;
}

// The pointer leads into m_expanded and is good until its entry is erased or the map is replaced
// in RemapExpandedItems.
CxListCtrlBase::ELDATA* CxListCtrlBase::FindEntry(int nItem) {
    auto it = m_expanded.find(nItem);
    return it != m_expanded.end() ? &it->second : nullptr;
}

// Sums the row itself, a title line for every in-place object, open or not, and the height of the
// open ones. With rows of 17 and two objects, of which one is open and 60 high, that is 17 + 17 +
// 60 + 17 = 111.
int CxListCtrlBase::IMGetHeight(int nItem, int nWidth, int bCompact, CDC* pDC) {
    int nHeight = m_nItemHeight;
    ELDATA* pEntry = FindEntry(nItem);
    const int nCount = GetInplaceObjectCount(nItem);
    for (int k = 0; k < nCount; ++k) {
        nHeight += m_nItemHeight;
        CxInplaceObject* pObject = pEntry != nullptr && k < static_cast<int>(pEntry->objects.size())
                                       ? pEntry->objects[static_cast<size_t>(k)]
                                       : nullptr;
        if (pObject != nullptr)
            nHeight += pObject->IOGetObjectHeight(nWidth - m_nSignW, bCompact, pDC);
    }
    return nHeight;
}

// Gives the place of a row in scroll coordinates, where 0 is the top of the first row. Only
// expanded rows differ in height, so the nearest expanded row before this one supplies the offset.
// Results for expanded rows stay in their ELDATA, with nHeight 0 meaning out of date.
OFFSET_SIZE CxListCtrlBase::GetItemOffsetHeight(int nItem) {
    const int h = m_nItemHeight;
    OFFSET_SIZE os;
    if (m_expanded.empty() || nItem < 0) {
        os.nOffset = nItem * h;
        os.nHeight = h;
        return os;
    }
    ELDATA* pOwn = FindEntry(nItem);
    if (pOwn != nullptr && pOwn->nHeight != 0) {
        os.nOffset = pOwn->nOffset;
        os.nHeight = pOwn->nHeight;
        return os;
    }
    // lower_bound finds the first expanded row at or after this one, so the entry before it is the
    // nearest one above.
    auto it = m_expanded.lower_bound(nItem);
    if (it != m_expanded.begin()) {
        --it;
        const int e = it->first;
        // Fills in the offset and height of that entry, which may in turn go back to the expanded
        // row before it.
        if (it->second.nHeight == 0)
            GetItemOffsetHeight(e);
        const ELDATA& prev = m_expanded.at(e);
        // With rows of 20 and row 3 expanded to 100 from offset 60, row 5 starts at 60 + 100 + (5
        // - 3 - 1) * 20 = 180.
        os.nOffset = prev.nOffset + prev.nHeight + (nItem - e - 1) * h;
    } else {
        os.nOffset = nItem * h;
    }
    if (pOwn == nullptr) {
        os.nHeight = h;
        return os;
    }
    CRect rcList;
    GetListRect(rcList);
    int nFirstWidth = 0;
    CRect rcFirst;
    if (m_header.GetSafeHwnd() != nullptr && m_header.GetItemCount() > 0 && m_header.GetItemRect(0, &rcFirst))
        nFirstWidth = rcFirst.Width();
    const int W = rcList.Width() - nFirstWidth;
    // The full height is used as far as a tenth of the list, but the row gets at least its compact
    // height. In a list 500 high, compact 40 and full 300 give 50; compact 80 gives 80.
    os.nHeight = std::max(IMGetHeight(nItem, W, 1, nullptr),
                          std::min(IMGetHeight(nItem, W, 0, nullptr), rcList.Height() / 10));
    // Whatever changes an object's height or the rows above must zero these again, as ExpandItem,
    // ToggleInplaceObject and OnReloadData do.
    pOwn->nOffset = os.nOffset;
    pOwn->nHeight = os.nHeight;
    return os;
}

int CxListCtrlBase::CalcListScrollHeight() {
    const int nCount = IMGetItemCount();
    if (nCount <= 0)
        return 0;
    // The end of the last row is the height of all of them, with expanded blocks included.
    const OFFSET_SIZE os = GetItemOffsetHeight(nCount - 1);
    return os.nOffset + os.nHeight;
}

// Answers in client coordinates, with the scroll positions taken off. nColumn is a column for
// gorItem, but for the object parts it is the index of the in-place object, and -1 with
// gorObjectSign means the sign of the row itself.
CRect CxListCtrlBase::GetItemRect(int nItem, int nColumn, GOR nPart) {
    CRect rcList;
    GetListRect(rcList);
    const int h = m_nItemHeight;
    const int s = m_nSignW;
    const int w = m_nLeftArea;
    OFFSET_SIZE os;
    // Painting asks for many parts of one row in turn, so the last offset is kept. It has to be
    // dropped when heights change, for which m_nCachedItem is set to -1.
    if (nItem == m_nCachedItem) {
        os = m_cachedOS;
    } else {
        os = GetItemOffsetHeight(nItem);
        m_nCachedItem = nItem;
        m_cachedOS = os;
    }
    const int nScroll = GetScrollPos(SB_VERT);
    const int nHScroll = GetScrollPos(SB_HORZ);
    CRect block;
    block.top = rcList.top + os.nOffset - nScroll;
    block.bottom = block.top + os.nHeight;
    if (nColumn >= 0 && m_header.GetSafeHwnd() != nullptr && nPart == gorItem) {
        CRect rcHdr;
        // Item rectangles are relative to the header, which UpdateHeaderSize shifts left by the
        // horizontal scroll position, so the same shift is applied here.
        m_header.GetItemRect(nColumn, &rcHdr);
        block.left = rcHdr.left - nHScroll;
        block.right = rcHdr.right - nHScroll;
    } else {
        CRect rcHeader;
        if (m_header.GetSafeHwnd() != nullptr) {
            m_header.GetWindowRect(&rcHeader);
            ScreenToClient(&rcHeader);
        }
        block.left = rcHeader.left;
        block.right = rcHeader.right;
    }
    switch (nPart) {
    case gorItem:
        return block;
    case gorObject:
    case gorObjectTitle: {
        if (nColumn < 0)
            return CRect();
        // Above object k lie the row, k + 1 title lines and the open objects before it. With rows
        // of 20, a block at 100 and object 0 open and 60 high, object 1 starts at 100 + 3 * 20 +
        // 60 = 220.
        CRect rc(block.left + w + s + Spacing(), block.top + (nColumn + 2) * h, rcList.right, 0);
        ELDATA* pEntry = FindEntry(nItem);
        for (int k = 0; k < nColumn && pEntry != nullptr && k < static_cast<int>(pEntry->objects.size());
             ++k) {
            if (pEntry->objects[static_cast<size_t>(k)] != nullptr)
                rc.top +=
                    pEntry->objects[static_cast<size_t>(k)]->IOGetObjectHeight(block.Width(), 1, nullptr);
        }
        CxInplaceObject* pObject = pEntry != nullptr && nColumn < static_cast<int>(pEntry->objects.size())
                                       ? pEntry->objects[static_cast<size_t>(nColumn)]
                                       : nullptr;
        // The title is the line just above the object's area, from 200 to 220 in that case.
        if (nPart == gorObjectTitle) {
            rc.bottom = rc.top;
            rc.top -= h;
            return rc;
        }
        // A closed object has an area of no height, so UpdateRegions finds nothing of it to show.
        rc.bottom = rc.top + (pObject != nullptr ? pObject->IOGetObjectHeight(block.Width(), 1, nullptr) : 0);
        return rc;
    }
    case gorObjectSign: {
        if (nColumn < 0) {
            // The sign of the row is centred in the first line of the left cell, not in the whole
            // block, so it stays beside the text when the row is expanded.
            CRect cell = GetItemRect(nItem, -1, gorLeftCell);
            const int top = cell.top + (h - m_nSignH) / 2;
            const int left = cell.left + (cell.Width() - s) / 2;
            return CRect(left, top, left + s, top + m_nSignH);
        }
        const CRect title = GetItemRect(nItem, nColumn, gorObjectTitle);
        const int left = block.left + 5 * Spacing() + (w - s) / 2;
        const int top = title.top + (h - m_nSignH) / 2;
        return CRect(left, top, left + s, top + m_nSignH);
    }
    case gorLeftCell:
        return CRect(Spacing() + m_nBorderX, block.top + Spacing(), w - Spacing() - m_nBorderX,
                     block.bottom + Spacing());
    default:
        return CRect();
    }
}

int CxListCtrlBase::GetFirstVisibleItem() {
    // Kept until a scroll, reload or expansion sets it back to -1.
    if (m_nFirstVisible >= 0)
        return m_nFirstVisible;
    // No reload has measured a row yet, and the divisions below need a height.
    if (m_nItemHeight == 0)
        return -1;
    const int p = GetScrollPos(SB_VERT);
    const int h = m_nItemHeight;
    int nFirst = p / h;
    if (!m_expanded.empty()) {
        int nLastEnd = 0;
        int nLast = -1;
        nFirst = -1;
        // Walks the expanded rows downwards until one contains the scroll position or starts after
        // it. nLast and nLastEnd then describe the last block that lies wholly above.
        for (auto& entry : m_expanded) {
            const OFFSET_SIZE os = GetItemOffsetHeight(entry.first);
            if (os.nOffset > p)
                break;
            if (p < os.nOffset + os.nHeight) {
                nFirst = entry.first;
                break;
            }
            nLast = entry.first;
            nLastEnd = os.nOffset + os.nHeight;
        }
        // Counts plain rows from the end of that block. With rows of 20 and row 3 ending at 160,
        // position 185 gives 3 + 1 + 25 / 20 = 5.
        if (nFirst < 0)
            nFirst = nLast < 0 ? p / h : nLast + 1 + (p - nLastEnd) / h;
    }
    m_nFirstVisible = nFirst;
    return nFirst;
}

// ---- scrolling

int CxListCtrlBase::SetScrollPos(int nBar, int nPos, int bRedraw) {
    // Positions have to be changed through this override; the one in CWnd would leave the first
    // visible row out of date.
    m_nFirstVisible = -1;
    m_nCachedItem = -1;
    return CWnd::SetScrollPos(nBar, nPos, bRedraw);
}

int CxListCtrlBase::GetScrollLimit(int nBar) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    GetScrollInfo(nBar, &si, SIF_ALL);
    // The last position at which a page is still full: a range up to 1000 with a page of 300 gives
    // 701. A list shorter than its page gives 0.
    return std::max(0, si.nMax - static_cast<int>(si.nPage) + 1);
}

void CxListCtrlBase::ScrollVertTo(int nPos) {
    nPos = std::clamp(nPos, 0, GetScrollLimit(SB_VERT));
    SetScrollPos(SB_VERT, nPos, TRUE);
}

void CxListCtrlBase::RecalcScrollSizes(int bForce) {
    CRect rcList;
    GetListRect(rcList);
    const int nHeight = IMGetItemCount() > 0 ? CalcListScrollHeight() : 0;
    int nWidth = 0;
    if (m_header.GetSafeHwnd() != nullptr) {
        const int nCount = m_header.GetItemCount();
        for (int i = 0; i < nCount; ++i) {
            CRect rc;
            m_header.GetItemRect(i, &rc);
            // Columns can be reordered, so the rightmost edge may belong to any item, not just the
            // last.
            nWidth = std::max(nWidth, static_cast<int>(rc.right));
        }
        nWidth += 2;
    }
    auto apply = [&](int nBar, int nMax, int nPage) {
        SCROLLINFO old{};
        old.cbSize = sizeof(old);
        GetScrollInfo(nBar, &old, SIF_ALL);
        // An unchanged range is left alone to save a repaint, unless the caller forces it after a
        // layout change.
        if (!bForce && old.nMin == 0 && old.nMax == nMax && static_cast<int>(old.nPage) == nPage)
            return;
        const BOOL bVisible = IsWindowVisible();
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        // SIF_POS is left out, so setting the range does not send the list back to the top.
        si.fMask = SIF_RANGE | SIF_PAGE;
        si.nMin = 0;
        si.nMax = nMax;
        si.nPage = static_cast<UINT>(std::max(0, nPage));
        SetScrollInfo(nBar, &si, bVisible);
        // The position stays, limited by the new range.
        const int nLimit = GetScrollLimit(nBar);
        if (GetScrollPos(nBar) > nLimit)
            SetScrollPos(nBar, nLimit, bVisible);
        if (bVisible)
            Invalidate(FALSE);
    };
    apply(SB_VERT, nHeight, rcList.Height());
    apply(SB_HORZ, nWidth, rcList.Width());
}

void CxListCtrlBase::ScrollOffset(short nWheelDelta) {
    if (GetSafeHwnd() == nullptr || nWheelDelta == 0)
        return;
    // One wheel notch is 120, so turning it forward by one gives -3 rows, which scrolls up. A
    // device that sends 40 at a time moves one row per message.
    const int nRows = -3 * nWheelDelta / WHEEL_DELTA;
    m_nFirstVisible = -1;
    ScrollVertTo(GetScrollPos(SB_VERT) + nRows * std::max(1, GetItemHeight()));
    CRect rcList;
    GetListRect(rcList);
    InvalidateRect(&rcList, FALSE);
}

// Returns 1 if the list had to scroll and 0 if the row was in full view or the position is
// negative.
int CxListCtrlBase::EnsureVisible(int nPos) {
    if (nPos < 0)
        return 0;
    return EnsureVisibleOffsetSize(GetItemOffsetHeight(nPos));
}

int CxListCtrlBase::EnsureVisibleOffsetSize(OFFSET_SIZE os) {
    CRect rcList;
    GetListRect(rcList);
    const int nScroll = GetScrollPos(SB_VERT);
    const int nSpan = rcList.Height();
    const int nBottom = os.nOffset + os.nHeight;
    if (os.nOffset >= nScroll && nBottom <= nScroll + nSpan)
        return 0;
    // Scrolls just far enough to show the bottom, but not past the top of the block. With 200
    // pixels in view from 0, a row at 300 of height 20 scrolls to 120, while a block 260 high
    // scrolls to its own top, 300.
    if (nBottom > nScroll + nSpan)
        ScrollVertTo(nScroll + std::min(os.nOffset - nScroll, nBottom - nSpan - nScroll));
    else
        ScrollVertTo(os.nOffset);
    InvalidateRect(&rcList, FALSE);
    // The windows of in-place objects have to be shown, hidden or cut again for the new position.
    UpdateRegions();
    return 1;
}

// Stacks the panel, the header and the rows from top to bottom and leaves the last header line in
// m_nHeaderBottom. GetListRect depends on that value, so this runs before anything that measures
// the rows.
void CxListCtrlBase::UpdateHeaderSize() {
    int nTop = 0;
    CRect rcClient;
    GetClientRect(&rcClient);
    if (m_pToolbar != nullptr && m_pToolbar->GetSafeHwnd() != nullptr && m_pToolbar->IsWindowVisible()) {
        CRect rcPanel;
        m_pToolbar->GetWindowRect(&rcPanel);
        m_pToolbar->MoveWindow(0, 0, rcClient.Width(), rcPanel.Height(), TRUE);
        nTop = rcPanel.Height();
    }
    if (m_header.GetSafeHwnd() == nullptr) {
        m_nHeaderBottom = nTop - 1;
        return;
    }
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    CRect rcOld;
    m_header.GetWindowRect(&rcOld);
    ScreenToClient(&rcOld);
    // The header's own style, not its visibility on screen: a list inside a hidden form (or with
    // redraw off) would otherwise shrink the header to nothing while the header grows it back.
    const bool bHeaderShown = (m_header.GetStyle() & WS_VISIBLE) != 0;
    const int nHeight = bHeaderShown ? rcOld.Height() : 0;
    // The left edge moves with the horizontal scroll position, which keeps the captions above
    // their columns.
    const CRect rcNew(-GetScrollPos(SB_HORZ), nTop, rcWindow.Width(), nTop + nHeight);
    if (rcNew != rcOld) {
        m_header.MoveWindow(&rcNew, TRUE);
        // A hidden header takes no room: asking it to measure itself would make it tall again and
        // bring the list back here without end.
        if (!bHeaderShown) {
            m_nHeaderBottom = nTop - 1;
            return;
        }
        m_nHeaderBottom = -1;
        // The header may change its own height on this message, so the bottom is worked out from
        // the rectangle read afterwards and not from nHeight.
        m_header.SendMessage(WM_RELOADDATA, 0, 0);
        CRect rcNow;
        m_header.GetWindowRect(&rcNow);
        ScreenToClient(&rcNow);
        m_nHeaderBottom = nTop + (bHeaderShown ? rcNow.Height() : 0) - 1;
        return;
    }
    m_nHeaderBottom = nTop + nHeight - 1;
}

void CxListCtrlBase::UpdateSizes() {
    Invalidate(FALSE);
    if (m_nNesting != 0)
        return;
    m_nHeaderBottom = -1;
    // Runs the reload at once instead of through the timer, so the new size does not show old
    // geometry for 50 ms.
    m_dwPendingFlags |= rlfSizes;
    OnReloadData();
    if (m_header.GetSafeHwnd() != nullptr)
        m_header.SendMessage(WM_RELOADDATA, 0, 0);
    // A list inside a row of another list changes that row's height, so the outer list is told.
    // The message is posted, which lets this reload finish first.
    if (m_pHost != nullptr) {
        auto* pHostWnd = static_cast<CWnd*>(m_pHost->GetBaseClass(idOwnWindow));
        if (pHostWnd != nullptr && pHostWnd->GetSafeHwnd() != nullptr)
            pHostWnd->PostMessage(WM_RELOADDATA, rlfInplace | rlfSizes, 0);
    }
}

// ---- in-place objects

CRuntimeClass* CxListCtrlBase::GetInplaceObjectRuntime(int nItem, int nIndex) {
    // Objects declared for the whole list come first, then those of the row. With two
    // declarations, index 3 means the row's own record 1. GetInplaceObjectName and
    // GetInplaceObjectCount use the same numbering.
    const int nLevel = static_cast<int>(m_declarations.size());
    if (nIndex < 0)
        AfxThrowInvalidArgException();
    if (nIndex < nLevel)
        return m_declarations[static_cast<size_t>(nIndex)]->pRuntime;
    INPLACED* p = IMGetInplaceObjectRuntime(nItem, nIndex - nLevel);
    return p != nullptr ? p->pRuntime : nullptr;
}

LPCWSTR CxListCtrlBase::GetInplaceObjectName(int nItem, int nIndex) {
    const int nLevel = static_cast<int>(m_declarations.size());
    if (nIndex < 0)
        AfxThrowInvalidArgException();
    if (nIndex < nLevel)
        return m_declarations[static_cast<size_t>(nIndex)]->sName.GetString();
    INPLACED* p = IMGetInplaceObjectRuntime(nItem, nIndex - nLevel);
    return p != nullptr ? p->sName.GetString() : nullptr;
}

int CxListCtrlBase::GetInplaceObjectCount(int nItem) {
    const int nLevel = static_cast<int>(m_declarations.size());
    // Position -1 stands for the list as a whole, here and in AddInplaceObject.
    if (nItem == -1)
        return nLevel;
    return nLevel + IMGetInplaceObjectRuntimeCount(nItem);
}

void CxListCtrlBase::AddInplaceObject(int nItem, LPCWSTR pszName, CRuntimeClass* pRuntime) {
    // A record for the whole list belongs to m_declarations and lives until the destructor. A row
    // already expanded keeps the number of slots it got in ExpandItem, so a later declaration gets
    // none there until the row is collapsed and expanded again.
    if (nItem == -1) {
        auto* p = new INPLACED;
        p->pRuntime = pRuntime;
        p->sName = pszName != nullptr ? pszName : u"";
        m_declarations.push_back(p);
        return;
    }
    IMAddInplaceObjectRuntime(nItem, pszName, pRuntime);
}

// Null means that the row is collapsed or the object closed. An index outside the slots of an
// expanded row throws.
CxInplaceObject* CxListCtrlBase::GetInplaceObject(int nItem, int nIndex) {
    ELDATA* pEntry = FindEntry(nItem);
    if (pEntry == nullptr)
        return nullptr;
    if (nIndex < 0 || nIndex >= static_cast<int>(pEntry->objects.size()))
        AfxThrowInvalidArgException();
    return pEntry->objects[static_cast<size_t>(nIndex)];
}

// Takes the object over and deletes the one it replaces, so the object already in the slot must
// not be passed again. For a collapsed row nothing is stored and the caller still owns the object.
void CxListCtrlBase::SetInplaceObject(int nItem, int nIndex, CxInplaceObject* pObject) {
    ELDATA* pEntry = FindEntry(nItem);
    if (pEntry == nullptr)
        return;
    if (nIndex < 0 || nIndex >= static_cast<int>(pEntry->objects.size()))
        AfxThrowInvalidArgException();
    CxInplaceObject*& place = pEntry->objects[static_cast<size_t>(nIndex)];
    if (place != nullptr) {
        m_ownerIds.erase(place);
        delete place;
    }
    place = pObject;
    // The id is stored because the position changes when rows are inserted or deleted above.
    if (pObject != nullptr)
        m_ownerIds[pObject] = IMGetItemID(nItem);
}

void CxListCtrlBase::DeleteInplaceObject(int nItem, int nIndex) {
    ELDATA* pEntry = FindEntry(nItem);
    if (pEntry == nullptr)
        return;
    if (nIndex < 0 || nIndex >= static_cast<int>(pEntry->objects.size()))
        AfxThrowInvalidArgException();
    CxInplaceObject*& place = pEntry->objects[static_cast<size_t>(nIndex)];
    if (place != nullptr) {
        m_ownerIds.erase(place);
        delete place;
        // The slot stays, empty, so the title line remains and the other objects keep their
        // indexes.
        place = nullptr;
    }
}

long CxListCtrlBase::GetInplaceObjectOwnerID(CxInplaceObject* pObject) {
    auto it = m_ownerIds.find(pObject);
    return it != m_ownerIds.end() ? it->second : -1;
}

int CxListCtrlBase::IsItemExpanded(int nItem) {
    return FindEntry(nItem) != nullptr ? 1 : 0;
}

// Frees the objects but leaves the entry itself, which the caller then erases or discards.
void CxListCtrlBase::DropExpanded(ELDATA& data) {
    for (CxInplaceObject*& p : data.objects) {
        if (p != nullptr) {
            m_ownerIds.erase(p);
            delete p;
            p = nullptr;
        }
    }
}

int CxListCtrlBase::ExpandItem(int nItem, int bExpand) {
    ELDATA* pEntry = FindEntry(nItem);
    if (bExpand) {
        if (pEntry != nullptr)
            return 0;
        ELDATA data;
        data.nID = IMGetItemID(nItem);
        // Expanding makes empty slots only. The objects are created one by one in
        // ToggleInplaceObject, so an expanded row first shows just their titles.
        data.objects.assign(static_cast<size_t>(std::max(0, GetInplaceObjectCount(nItem))), nullptr);
        m_expanded.emplace(nItem, std::move(data));
    } else {
        if (pEntry == nullptr)
            return 0;
        DropExpanded(*pEntry);
        m_expanded.erase(nItem);
    }
    // Blocks after the item move.
    for (auto& entry : m_expanded)
        entry.second.nOffset = entry.second.nHeight = 0;
    m_nFirstVisible = -1;
    m_nCachedItem = -1;
    PostReloadData(rlfInplace, 50);
    return 1;
}

void CxListCtrlBase::ToggleInplaceObject(int nItem, int nIndex) {
    // For an expanded row this also checks the index and throws if there is no such slot, so the
    // code below can rely on it.
    if (GetInplaceObject(nItem, nIndex) != nullptr) {
        DeleteInplaceObject(nItem, nIndex);
    } else if (FindEntry(nItem) != nullptr) {
        CRuntimeClass* pRuntime = GetInplaceObjectRuntime(nItem, nIndex);
        CObject* pCreated = pRuntime != nullptr ? pRuntime->CreateObject() : nullptr;
        CxInplaceObject* pObject = FindInplaceInterface(pCreated);
        if (pObject == nullptr) {
            // Either there was no class to create from, and deleting null does nothing, or the new
            // object offers no in-place interface and is of no use here.
            delete pCreated;
        } else {
            // Stored before its window is created, so GetInplaceObjectOwnerID already answers for
            // it during IOCreate.
            SetInplaceObject(nItem, nIndex, pObject);
            CWnd* pWnd = pObject->IOGetWnd();
            if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr)
                pObject->IOCreate(static_cast<CxListItemManagerBase*>(this));
            pWnd = pObject->IOGetWnd();
            if (pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr)
                ::SetWindowPos(pWnd->GetSafeHwnd(), HWND_BOTTOM, 0, 0, 0, 0,
                               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
    for (auto& entry : m_expanded)
        entry.second.nOffset = entry.second.nHeight = 0;
    m_nFirstVisible = -1;
    m_nCachedItem = -1;
    PostReloadData(rlfInplace, 50);
}

// m_expanded is keyed by position, which inserts and deletes shift, so every entry is looked up
// again by its row id. An entry at 4 moves to 5 after an insert at 0. The objects of a row that is
// gone are freed.
void CxListCtrlBase::RemapExpandedItems() {
    std::map<int, ELDATA> remapped;
    for (auto& entry : m_expanded) {
        const int nPos = IMGetItemPos(entry.second.nID);
        if (nPos < 0) {
            DropExpanded(entry.second);
            continue;
        }
        ELDATA data = std::move(entry.second);
        data.nOffset = data.nHeight = 0;
        remapped.emplace(nPos, std::move(data));
    }
    m_expanded = std::move(remapped);
}

// With rows 2 and 7 expanded, the next one from 2 is 7 and the previous one from 5 is 2. Past
// either end the answer is -1. A negative start means no selection and gives the first or the
// last.
int CxListCtrlBase::FindExpanded(int nFrom, int bNext) {
    if (m_expanded.empty())
        return -1;
    if (bNext) {
        auto it = nFrom < 0 ? m_expanded.begin() : m_expanded.upper_bound(nFrom);
        return it != m_expanded.end() ? it->first : -1;
    }
    if (nFrom < 0)
        return m_expanded.rbegin()->first;
    auto it = m_expanded.lower_bound(nFrom);
    if (it == m_expanded.begin())
        return -1;
    return std::prev(it)->first;
}

void CxListCtrlBase::SelectExpanded(int bNext) {
    const int nItem = FindExpanded(IMGetSelectedItem(), bNext);
    if (nItem < 0)
        return;
    SelectItemByPos(nItem);
    EnsureVisible(nItem);
    SendNotify(lnSelChanged, -1);
}

void CxListCtrlBase::UpdateRegions() {
    if (GetSafeHwnd() == nullptr || !IsWindowVisible())
        return;
    CRect rcList;
    GetListRect(rcList);
    for (auto& entry : m_expanded) {
        for (size_t k = 0; k < entry.second.objects.size(); ++k) {
            CxInplaceObject* pObject = entry.second.objects[k];
            CWnd* pWnd = pObject != nullptr ? pObject->IOGetWnd() : nullptr;
            if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr)
                continue;
            const CRect rcArea = GetItemRect(entry.first, static_cast<int>(k), gorObject);
            CRect rcCut;
            // Nothing of the object lies inside the list area, so its window is hidden and needs
            // no region.
            if (!rcCut.IntersectRect(&rcArea, &rcList)) {
                pWnd->ShowWindow(SW_HIDE);
                continue;
            }
            pWnd->ShowWindow(SW_SHOWNA);
            // The part scrolled under the header is cut off.
            CRgn rgn;
            // Regions are relative to the window itself: with the list area starting at 30 and the
            // object at 10, the top 20 lines are cut.
            rgn.CreateRectRgn(0, std::max(0, static_cast<int>(rcList.top - rcArea.top)), rcArea.Width(),
                              rcArea.Height());
            pObject->IOSetWindowRgn(rgn);
        }
    }
}

// ---- the list as an in-place object

int CxListCtrlBase::IOGetObjectHeight(int nWidth, int bCompact, CDC* pDC) {
    const int h = m_nItemHeight;
    int nHeight = m_nHeaderBottom + 2 * Spacing() + 2;
    const int nCount = IMGetItemCount();
    // A compact list shows 3 to 4 rows and a full one 5 to 10, so 7 rows count as 4 or 7. This is
    // only a limit: the loop adds rows that exist, and a single row is not padded to three.
    const int nRows = std::max(bCompact ? 3 : 5, std::min(nCount, bCompact ? 4 : 10));
    const int nLimit = nHeight + nRows * h;
    // Before the first reload GetFirstVisibleItem answers -1, which would be no row to start from.
    const int nFirst = std::max(0, GetFirstVisibleItem());
    for (int i = nFirst; i < nCount && nHeight < nLimit; ++i)
        nHeight += IMGetHeight(i, nWidth, bCompact, pDC);
    return nHeight;
}

void CxListCtrlBase::IOSetObjectRect(CRect& rect) {
    MoveWindow(&rect, TRUE);
}

int CxListCtrlBase::IOCreate(CxInplaceObject* pContainer) {
    // Set before the window is created, so the reloads that follow can tell the container about
    // the new size.
    m_pHost = pContainer;
    auto* pParent =
        pContainer != nullptr ? static_cast<CWnd*>(pContainer->GetBaseClass(idOwnWindow)) : nullptr;
    return Create(pParent, CRect(0, 0, 1, 1), static_cast<UINT>(-1), kRecreateStyle);
}

void CxListCtrlBase::IODestroy() {
    DestroyWindow();
    // The object must come from the heap, and neither the caller nor a slot that held it may use
    // the pointer afterwards.
    delete this;
}

// Converted to the parent's client coordinates, the same ones that IOSetObjectRect takes.
void CxListCtrlBase::IOGetNowRect(CRect& rect) {
    GetWindowRect(&rect);
    CWnd* pParent = GetParent();
    if (pParent != nullptr)
        pParent->ScreenToClient(&rect);
}

void CxListCtrlBase::IOGetText(CString& sText) {
    GetWindowText(sText);
}

void CxListCtrlBase::IOSetFocus() {
    SetFocus();
}

// ---- selection

int CxListCtrlBase::SelectItemByPos(int nPos) {
    // Read before the change, so OnSelectionChanged can be given both the new and the former
    // position.
    const int nOld = IMGetSelectedItem();
    if (!IMSelectItem(nPos))
        return 0;
    // A negative position clears the selection, and there is no row to scroll to.
    if (nPos >= 0)
        EnsureVisible(nPos);
    CRect rcList;
    GetListRect(rcList);
    InvalidateRect(&rcList, FALSE);
    OnSelectionChanged(nPos, nOld);
    return 1;
}

int CxListCtrlBase::SelectItemByID(long nID) {
    const int nOld = IMGetSelectedItem();
    if (!IMSelectItemID(nID))
        return 0;
    const int nPos = IMGetItemPos(nID);
    CRect rcList;
    GetListRect(rcList);
    InvalidateRect(&rcList, FALSE);
    OnSelectionChanged(nPos, nOld);
    EnsureVisible(nPos);
    return 1;
}

int CxListCtrlBase::MoveNext() {
    const int nCount = IMGetItemCount();
    if (nCount <= 0)
        return 0;
    // With nothing selected the first row is taken. On the last row the selection stays, yet the
    // notification is still sent and the result is 1; 0 means that there are no rows. MovePrev
    // mirrors this.
    const int nSel = IMGetSelectedItem();
    if (nSel < 0)
        IMSelectItem(0);
    else if (nSel < nCount - 1)
        IMSelectItem(nSel + 1);
    EnsureVisible(IMGetSelectedItem());
    CRect rcList;
    GetListRect(rcList);
    InvalidateRect(&rcList, FALSE);
    SendNotify(lnSelChanged, -1);
    return 1;
}

int CxListCtrlBase::MovePrev() {
    const int nCount = IMGetItemCount();
    if (nCount <= 0)
        return 0;
    const int nSel = IMGetSelectedItem();
    if (nSel < 0)
        IMSelectItem(0);
    else if (nSel > 0)
        IMSelectItem(nSel - 1);
    EnsureVisible(IMGetSelectedItem());
    CRect rcList;
    GetListRect(rcList);
    InvalidateRect(&rcList, FALSE);
    SendNotify(lnSelChanged, -1);
    return 1;
}

void CxListCtrlBase::SendNotify(UINT nCode, int nItem) {
    LISTNMHDR nm(this, nCode);
    nm.nItem = nItem;
    nm.NMHDREX::SendNotify();
}

// ---- reload cycle

void CxListCtrlBase::PostReloadData(DWORD dwFlags, int nDelay) {
    if (m_nReloadLock > 0) {
        m_dwLockedFlags = dwFlags;
        return;
    }
    // A request without a window is dropped; CreateEx asks for a full reload once there is one.
    if (GetSafeHwnd() == nullptr)
        return;
    // Restarting the timer while the flags add up merges a burst of requests: rlfItems and then
    // rlfLayout within 50 ms give one reload with both.
    KillTimer(kListReloadTimer);
    m_dwPendingFlags |= dwFlags;
    SetTimer(kListReloadTimer, static_cast<UINT>(nDelay), nullptr);
}

// Locks nest: as many calls that allow reloading are needed as there were calls that forbade it.
void CxListCtrlBase::SetReload(int bAllow) {
    if (!bAllow) {
        ++m_nReloadLock;
        if (GetSafeHwnd() != nullptr)
            KillTimer(kListReloadTimer);
    } else if (m_nReloadLock > 0) {
        --m_nReloadLock;
    }
    if (m_nReloadLock == 0) {
        const DWORD dwFlags = m_dwLockedFlags;
        m_dwLockedFlags = 0;
        // Needed even with no saved flags, because locking stopped the timer: this starts it again
        // for the flags still waiting in m_dwPendingFlags.
        PostReloadData(dwFlags, 50);
    }
}

// Opens a bracket that End must close. In between, reloads are locked, drawing is off and
// UpdateSizes does not reload, so columns and rows can be filled without the list being laid out
// for each.
void CxListCtrlBase::Begin() {
    if (m_pToolbar != nullptr)
        m_pToolbar->OnBeginList();
    SetReload(0);
    if (GetSafeHwnd() != nullptr)
        SetRedraw(FALSE);
    ++m_nNesting;
    CxColumns::Begin();
}

void CxListCtrlBase::End() {
    if (m_pToolbar != nullptr)
        m_pToolbar->OnEndList();
    if (GetSafeHwnd() != nullptr)
        SetRedraw(TRUE);
    static_cast<CBaseClass*>(static_cast<CCoWnd*>(this))->RestoreState();
    m_header.ClearStateArray();
    if (m_nNesting > 0)
        --m_nNesting;
    // Runs while reloads are still locked, so a reload that sorting asks for waits for the unlock
    // below. It also empties m_dwPendingFlags, which is why the layout reload is posted after it.
    PrepareSort();
    SetReload(1);
    PostReloadData(rlfLayout, 50);
}

void CxListCtrlBase::Reset() {
    m_header.Reset();
    CxColumns::Reset();
}

int CxListCtrlBase::PrepareSort() {
    int bAscending = 1;
    int nColumn = m_header.GetSortColumn(bAscending);
    // With no sort column marked in the header, the first visible column is used.
    if (nColumn < 0)
        nColumn = 0;
    if (nColumn >= GetVisibleCount())
        return 0;
    // The columns already sorted by move back one place, and the chosen one then takes 0. If A has
    // 0 and B has 1, choosing C gives C 0, A 1 and B 2, so the earlier order still settles ties.
    for (int nVisible : m_sortList)
        ++GetVisibleColumn(nVisible)->nSortPriority;
    SColumnData* p = GetVisibleColumn(nColumn);
    p->nSortPriority = 0;
    p->bDescending = bAscending ? 0 : 1;
    RebuildArrays();
    m_dwPendingFlags = 0;
    return OnSortChanged();
}

void CxListCtrlBase::OnReloadData() {
    // Returns before the flags are touched, so they are still there when the lock is released.
    if (m_nReloadLock > 0)
        return;
    if (GetSafeHwnd() == nullptr)
        return;
    KillTimer(kListReloadTimer);
    // Taken and cleared before any work, so a request made during this reload is kept for another
    // one.
    DWORD dwFlags = m_dwPendingFlags;
    m_dwPendingFlags = 0;
    // A sort that reports success ends this pass here, without laying anything out.
    if ((dwFlags & rlfSort) != 0 && PrepareSort())
        return;
    if (dwFlags == 0)
        return;
    const int nOldBottom = m_nHeaderBottom;
    // Comes first because the rows start below the header, and the heights, widths and scroll
    // ranges that follow depend on that.
    UpdateHeaderSize();
    const int bLayoutChanged = m_nHeaderBottom != nOldBottom;
    if (bLayoutChanged)
        dwFlags |= rlfLayout;
    m_bDrawGrid = cfgLists != nullptr ? cfgLists->DrawGrid.Get() : 1;
    m_nFirstVisible = -1;
    m_nCachedItem = -1;
    CFont* pFont = g_pThisAPP != nullptr ? g_pThisAPP->GetFont(11) : nullptr;
    // The font has to be set before the next call, which measures the row height with m_font.
    if (pFont != nullptr)
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont->m_hObject), 0);
    OnCalcDefaultItemHeight();
    // The expand sign is half a row high: 8 pixels for rows of 17.
    m_nSignW = m_nSignH = m_nItemHeight / 2;
    OnCalcLeftAreaWidth();
    FitColumnWidths();
    // Has to precede the scroll calculation, which looks up expanded rows by position.
    if ((dwFlags & (rlfInplace | rlfItems)) != 0)
        RemapExpandedItems();
    for (auto& entry : m_expanded)
        entry.second.nOffset = entry.second.nHeight = 0;
    RecalcScrollSizes(bLayoutChanged);
    // Brings the selected row back into view when rows changed, but only while m_bFocus is set, so
    // other lists keep the place they were scrolled to.
    if ((dwFlags & rlfItems) != 0 && m_bFocus && IMGetSelectedItem() >= 0)
        EnsureVisible(IMGetSelectedItem());
    CRect rcList;
    GetListRect(rcList);
    InvalidateRect(&rcList, FALSE);
    UpdateWindow();
    if (m_header.GetSafeHwnd() != nullptr && m_header.IsWindowVisible()) {
        m_header.Invalidate();
        m_header.UpdateWindow();
    }
    if (m_pHost != nullptr) {
        auto* pHostWnd = static_cast<CWnd*>(m_pHost->GetBaseClass(idOwnWindow));
        if (pHostWnd != nullptr && pHostWnd->GetSafeHwnd() != nullptr)
            pHostWnd->PostMessage(WM_RELOADDATA, 0, 0);
    }
    // Takes over widths and order that the header may have changed since the last pass.
    SaveOrderArray();
    // Follows the scroll and height changes above, since it places the cut from the final row
    // rectangles.
    UpdateRegions();
    OnUpdateStatusBarText();
}

void CxListCtrlBase::SetWaitMessage(LPCWSTR pszText) {
    const CString sText = pszText != nullptr ? pszText : u"";
    // Setting the same text again causes no repaint, so callers may repeat it freely. Null counts
    // as an empty text.
    if (sText == m_sWaitMessage)
        return;
    m_sWaitMessage = sText;
    if (GetSafeHwnd() != nullptr) {
        CRect rcList;
        GetListRect(rcList);
        InvalidateRect(&rcList, FALSE);
    }
}

// The list takes the panel over and destroys and deletes the one before, so the current panel must
// not be passed again. Null just removes it and answers 0. A panel without a window gets one here,
// as a child of this list.
int CxListCtrlBase::SetToolbar(CxListCtrlBaseTopDialog* pToolbar) {
    if (m_pToolbar != nullptr) {
        if (m_pToolbar->GetSafeHwnd() != nullptr)
            m_pToolbar->DestroyWindow();
        delete m_pToolbar;
    }
    m_pToolbar = pToolbar;
    if (pToolbar == nullptr)
        return 0;
    if (pToolbar->GetSafeHwnd() != nullptr)
        return 1;
    return pToolbar->CreateInplaceWindow(this, this);
}
