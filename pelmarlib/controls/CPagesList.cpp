/*
 * Keeps a heap record for each list row and moves the current page under the parent's control.
 * Clicks and keys look for an enterable page and go through SetCurPage, which asks the parent,
 * stores the page, notifies the parent and then selects the row. A selection made by the list box
 * itself is noticed in DrawItem, which either adopts it or redirects it. MeasureItem stores the
 * text height that DrawItem uses for its indents, and DeleteItem frees the records. The parameter
 * container at the end is independent of the list.
 */
#include "pelmarlib/controls/CPagesList.h"

#include <cstdlib>

#include "platform/base/crt/WideNumber.h"

#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/controls/CxMemDC.h"

IMPLEMENT_DYNAMIC(CPagesList, CListBox)

BEGIN_MESSAGE_MAP(CPagesList, CListBox)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR_REFLECT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
END_MESSAGE_MAP()

namespace {

constexpr UINT kSelectCode = 1;
// The gap between a page's text and the row's right edge.
constexpr int kRightGap = 5;

} // namespace

// The colours are read once here, and the cached background brush is made from them, so a later
// change of the colour scheme does not reach an existing list.
CPagesList::CPagesList()
    : m_crBack(GetColor(static_cast<DWORD>(clrMenuBG))),
      m_crCurBack(GetColor(static_cast<DWORD>(clrMenuBG) | static_cast<DWORD>(clrmeLight))),
      m_crText(GetColor(static_cast<DWORD>(clrMenuText))),
      m_crCurText(GetColor(static_cast<DWORD>(clrMenuText) | static_cast<DWORD>(clrmeLight))),
      m_crGrayText(GetColor(static_cast<DWORD>(clrMenuText) | static_cast<DWORD>(clrmGrayed))) {
    InitCoWnd(this, kCoWndDefault);
}

CPagesList::~CPagesList() {
    // The rows' records go with the window's items.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
    // Deleted after the window is gone, because the list box paints with this brush.
    if (m_hBackBrush != nullptr)
        ::DeleteObject(m_hBackBrush);
}

void* CPagesList::GetBaseClass(UINT nID, LPCWSTR pszName) {
    (void)pszName;
    switch (nID) {
    case idOwnWindow:
        return static_cast<CWnd*>(this);
    case idCoWnd:
        return static_cast<CCoWnd*>(this);
    case idBaseClass:
        return static_cast<CBaseClass*>(this);
    default:
        return nullptr;
    }
}

CPagesList::Page* CPagesList::PageAt(int nRow) const {
    if (m_hWnd == nullptr || nRow < 0 || nRow >= GetCount())
        return nullptr;
    void* p = GetItemDataPtr(nRow);
    // The list box reports an error as -1, which must not be taken for a record's address.
    return p == reinterpret_cast<void*>(-1) ? nullptr : static_cast<Page*>(p);
}

int CPagesList::AddPage(LPCWSTR pszTitle) {
    const CString sTitle(pszTitle != nullptr ? pszTitle : u"");
    if (GetCount() == 0 && !sTitle.IsEmpty()) {
        auto* pHeader = new Page{CString(), 0};
        if (AddString(reinterpret_cast<LPCTSTR>(pHeader)) < 0)
            delete pHeader;
    }
    auto* pPage = new Page{sTitle, 1};
    // The record's address travels in place of a string; an owner-drawn list box without
    // LBS_HASSTRINGS stores it as the item data. From then on DeleteItem frees it.
    const int nRow = AddString(reinterpret_cast<LPCTSTR>(pPage));
    if (nRow < 0) {
        // A row that was not added never reaches DeleteItem, so the record is freed here.
        delete pPage;
        return -1;
    }
    // With the header in row 0, the first page lands in row 1 and is returned as page 0.
    return nRow - 1;
}

void CPagesList::SetPageState(int nPage, int nState) {
    Page* p = PageAt(nPage + 1);
    if (p == nullptr || p->nState == nState)
        return;
    p->nState = nState;
    Invalidate(FALSE);
}

int CPagesList::GetPageState(int nPage) const {
    const Page* p = PageAt(nPage + 1);
    return p != nullptr ? p->nState : 0;
}

// Does not look at the page's state; the mouse and key handlers check that before calling. Asking
// for the page that is already current sends no messages and merely selects its row again.
int CPagesList::SetCurPage(int nPage) {
    if (nPage != m_nCurPage) {
        CWnd* pParent = GetParent();
        const UINT nID = static_cast<UINT>(GetDlgCtrlID());
        if (pParent != nullptr &&
            pParent->SendMessage(WM_XCOMMAND, MAKEWPARAM(nID, kSelectCode), static_cast<LPARAM>(nPage)) == 0)
            return 0;
        // Stored before the notification, so a parent that calls GetCurPage while handling it gets
        // the new page.
        m_nCurPage = nPage;
        // The parent may pump messages while it changes pages (a page's exchange does): a paint of
        // the old selection meanwhile must not take the current page back.
        ++m_nChanging;
        if (pParent != nullptr)
            pParent->SendMessage(WM_COMMAND, MAKEWPARAM(nID, kSelectCode), reinterpret_cast<LPARAM>(m_hWnd));
        // A counter rather than a flag: if the parent calls SetCurPage again from its handler, the
        // guard holds until the outermost call is done.
        --m_nChanging;
    }
    return SetCurSel(nPage + 1);
}

int CPagesList::FindEnterable(int nFrom, int nStep) const {
    // An empty list gives a count of -1, so the loop does not run and the answer is -1.
    const int nCount = GetPageCount();
    for (int i = nFrom; i >= 0 && i < nCount; i += nStep) {
        if (GetPageState(i) != 0)
            return i;
    }
    return -1;
}

void CPagesList::PreSubclassWindow() {
    // The list box takes the variable-height style only when it is set again.
    ModifyStyle(LBS_OWNERDRAWVARIABLE, 0);
    ModifyStyle(0, LBS_OWNERDRAWVARIABLE);
    CListBox::PreSubclassWindow();
}

BOOL CPagesList::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    HBRUSH hBrush = ::CreateSolidBrush(m_crBack);
    ::FillRect(pDC->GetSafeHdc(), &rc, hBrush);
    ::DeleteObject(hBrush);
    return TRUE;
}

HBRUSH CPagesList::CtlColor(CDC* pDC, UINT nCtlColor) {
    (void)pDC;
    (void)nCtlColor;
    if (m_hBackBrush == nullptr)
        m_hBackBrush = ::CreateSolidBrush(m_crBack);
    // The brush stays owned by the list, since the control goes on using it after this returns;
    // hence it is cached rather than made for each call.
    return m_hBackBrush;
}

void CPagesList::OnLButtonDown(UINT nFlags, CPoint point) {
    (void)nFlags;
    BOOL bOutside = TRUE;
    const int nRow = static_cast<int>(ItemFromPoint(point, bOutside));
    // ItemFromPoint names the nearest row even for a point beyond the items, so the outside flag
    // has to be checked too. Row 0 is the header and is never a target.
    if (!bOutside && nRow > 0 && nRow < GetCount() && GetPageState(nRow - 1) != 0)
        SetCurPage(nRow - 1);
    // The base handler is not called, so the list box neither selects nor tracks the mouse by
    // itself, and the focus has to be set by hand.
    SetFocus();
}

void CPagesList::OnLButtonUp(UINT nFlags, CPoint point) {
    (void)nFlags;
    (void)point;
}

void CPagesList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    (void)nRepCnt;
    (void)nFlags;
    int nPage = -1;
    switch (nChar) {
    case VK_PRIOR:
    case VK_HOME:
        nPage = FindEnterable(0, 1);
        break;
    case VK_NEXT:
    case VK_END:
        nPage = FindEnterable(GetPageCount() - 1, -1);
        break;
    case VK_UP:
        nPage = FindEnterable(m_nCurPage - 1, -1);
        break;
    case VK_DOWN:
        // With page states 1, 0, 1 and page 0 current, the search starts at 1, skips it and gives
        // 2. Before any page is current, m_nCurPage is -1 and the search starts at 0.
        nPage = FindEnterable(m_nCurPage + 1, 1);
        break;
    default:
        // Other keys stop here and do not reach the list box, so typing a letter does not move its
        // selection.
        return;
    }
    if (nPage >= 0)
        SetCurPage(nPage);
}

void CPagesList::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
    (void)nChar;
    (void)nRepCnt;
    (void)nFlags;
}

void CPagesList::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) {
    HDC hScreen = ::GetDC(nullptr);
    {
        // The inner block ends the memory DC's life before the screen DC it was made from is
        // released.
        const CRect rcOne(0, 0, 1, 1);
        CxMemDC dc(CDC::FromHandle(hScreen), &rcOne, 0);
        HFONT hFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
        HFONT hOld = hFont != nullptr ? ::SelectObject(dc, hFont) : nullptr;
        SIZE size{};
        ::GetTextExtentPoint32(dc, u"Ay", 2, &size);
        if (hOld != nullptr)
            ::SelectObject(dc, hOld);
        m_nTextHeight = size.cy;
    }
    ::ReleaseDC(nullptr, hScreen);
    // For a text height of 16, a page row is 40 high and the header 14, the fraction of 14.4 being
    // cut off.
    const double dFactor = lpMIS->itemID > 0 ? 2.5 : 0.9;
    lpMIS->itemHeight = static_cast<UINT>(m_nTextHeight * dFactor);
}

void CPagesList::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    // While a redirect is running, the draws caused by its own selection change return here, so
    // the redirect cannot start itself again.
    if (m_bRedirecting || lpDIS->itemData == 0)
        return;
    const int nRow = static_cast<int>(lpDIS->itemID);
    const Page* pPage = reinterpret_cast<const Page*>(lpDIS->itemData);
    const bool bSelected = (lpDIS->itemState & ODS_SELECTED) != 0;
    if (bSelected && GetPageCount() > 0 && m_nChanging == 0) {
        if (nRow > 0 && pPage->nState != 0) {
            // The list box moved to an enterable page by itself; the current page follows without
            // a message to the parent.
            m_nCurPage = nRow - 1;
        } else {
            // The list box chose a row that cannot be current: the nearest enterable page on that
            // side of the current one takes the selection instead.
            int nPage =
                nRow <= m_nCurPage + 1 ? FindEnterable(m_nCurPage - 1, -1) : FindEnterable(m_nCurPage + 1, 1);
            m_bRedirecting = 1;
            if (nPage < 0 && m_nCurPage < 0)
                SetCurSel(-1);
            else
                SetCurPage(nPage >= 0 ? nPage : m_nCurPage);
            m_bRedirecting = 0;
            return;
        }
    }
    if (nRow == 0)
        return;

    HDC hDC = lpDIS->hDC;
    // A title taller than its row is cut at the row.
    const int nSaved = ::SaveDC(hDC);
    ::IntersectClipRect(hDC, lpDIS->rcItem.left, lpDIS->rcItem.top, lpDIS->rcItem.right,
                        lpDIS->rcItem.bottom);
    const COLORREF crBack = bSelected ? m_crCurBack : m_crBack;
    const COLORREF crText = bSelected ? m_crCurText : (pPage->nState != 0 ? m_crText : m_crGrayText);

    HFONT hBold = nullptr;
    HFONT hOldFont = nullptr;
    if (bSelected) {
        HFONT hFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0));
        LOGFONT lf{};
        // The bold face is derived from a real font, so a list without one of its own borrows the
        // stock font.
        if (hFont == nullptr)
            hFont = reinterpret_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
        ::GetObject(hFont, sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        hBold = ::CreateFontIndirect(&lf);
        hOldFont = ::SelectObject(hDC, hBold);
    }
    const COLORREF crOldText = ::SetTextColor(hDC, crText);
    const COLORREF crOldBack = ::SetBkColor(hDC, crBack);
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);

    CRect rc(lpDIS->rcItem);
    // Fill and text are each indented by one text height: at a height of 16 the fill starts 16
    // from the row's left edge and the text 32.
    rc.left += m_nTextHeight;
    HBRUSH hBrush = ::CreateSolidBrush(crBack);
    ::FillRect(hDC, &rc, hBrush);
    ::DeleteObject(hBrush);

    CRect rcText(rc.left + m_nTextHeight, rc.top, rc.right - kRightGap, rc.bottom);
    // DT_CALCRECT overwrites the rectangle it is given, so the measuring is done on a copy.
    CRect rcCalc(rcText);
    ::DrawText(hDC, pPage->sTitle.GetString(), -1, &rcCalc, DT_CALCRECT | DT_WORDBREAK);
    // DT_VCENTER works only for single-line text, so wrapped titles are centred by shifting the
    // rectangle: 32 of text in a row of 40 moves down by 4. Taller text stays at the top.
    if (rcCalc.Height() < rc.Height())
        rcText.OffsetRect(0, (rc.Height() - rcCalc.Height()) / 2);
    ::DrawText(hDC, pPage->sTitle.GetString(), -1, &rcText, DT_END_ELLIPSIS | DT_WORDBREAK | DT_VCENTER);

    ::SetBkMode(hDC, nOldMode);
    ::SetBkColor(hDC, crOldBack);
    ::SetTextColor(hDC, crOldText);
    // The bold font must be out of the DC before it is deleted.
    if (hBold != nullptr) {
        ::SelectObject(hDC, hOldFont);
        ::DeleteObject(hBold);
    }
    ::RestoreDC(hDC, nSaved);
}

void CPagesList::DeleteItem(LPDELETEITEMSTRUCT lpDIS) {
    // The one place where the record of an added row is freed; the list box asks for it on
    // removing a row and when its window is destroyed.
    delete reinterpret_cast<Page*>(lpDIS->itemData);
    lpDIS->itemData = 0;
}

LPCWSTR CParametersContainer::GetParameter(LPCWSTR pszName, LPCWSTR pszDefault) {
    CString sValue;
    // Looked up first because the index operator would add a missing name to the map. The result
    // then comes from the map's own string, as sValue dies on return.
    if (!m_map.Lookup(pszName, sValue))
        return pszDefault;
    return m_map[pszName].GetString();
}

long CParametersContainer::GetParameterLong(LPCWSTR pszName, long nDefault) {
    CString sValue;
    if (!m_map.Lookup(pszName, sValue))
        return nDefault;
    // The default covers only a missing name; a stored text that does not begin with a number
    // gives 0.
    return _wtol(sValue.GetString());
}
