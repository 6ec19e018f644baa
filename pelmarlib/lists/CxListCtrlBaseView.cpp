// Painting, keyboard, mouse, hover, focus, the context menu and the commands of the list.
#include <algorithm>

#include "pelmarlib/app/CxMDIFrameWnd.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/controls/ColorFunctions.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/core/TextUtils.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/lists/CxListCtrlBase.h"
#include "pelmarlib/lists/ListMenuLook.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/CView.h"
#include "platform/kits/ximage/CxImageA.h"

namespace {
// Turns window messages into the list's behaviour: WindowProc receives them and passes them to the
// handlers for painting, keys, mouse, scrolling, focus and menus. Painting and hit testing both
// take their geometry from GetItemRect, so what is drawn and what answers the mouse agree. Work on
// the layout is gathered as bits in m_dwPendingFlags or asked for through PostReloadData, and
// OnReloadData carries it out. OnDrawNC stores the place of the menu button, which GetMouseOver
// and OnContextMenu read later. Menu commands, fixed ones and the column items kept in m_dynMenu,
// go through CanProcessCommand, OnCmdMsg and ProcessCommand, which must agree on the ids.
constexpr int kSpacing = 2;
constexpr int kWheelStep = 40;
constexpr int kHLine = 20;
constexpr int kHKey = 50;

// Before the application object exists the text is used untranslated.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}
} // namespace

// ---- painting

void CxListCtrlBase::OnPaint() {
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    const CRect rcAbove(rcClient.left, rcClient.top, rcClient.right, m_nHeaderBottom + 1);
    // The header strip is cut out of the clip region first, so that the buffered picture of the
    // list does not cover the header.
    dc.ExcludeClipRect(&rcAbove);
    {
        // The inner block ends the buffer's life before the frame is painted. OnDrawCtrl also gets
        // the paint DC itself, because it cuts the in-place objects out of that DC's clip region
        // while it draws.
        CxMemDC mem(&dc, nullptr, RGB(255, 255, 255));
        OnDrawCtrl(&mem, &dc);
    }
    CWindowDC wdc(this);
    CxMemDC nc(&wdc, nullptr, GetColor(clrDialog));
    OnDrawNC(&nc, &wdc);
}

// Draws the rows from the first visible one down to the bottom of the list, then the column lines,
// then the waiting message on top. It also moves in-place objects to their rows, so painting is
// what places them after a scroll. A zero row height leaves at once: empty rows would not move
// down and the loop below would not end.
void CxListCtrlBase::OnDrawCtrl(CxMemDC* pDC, CPaintDC* pPaintDC) {
    if (m_nItemHeight == 0)
        return;
    const DWORD dwNoFocus = m_bFocus ? 0 : static_cast<DWORD>(clrmeNoFocus);
    const int nSaved = pDC->SaveDC();
    pDC->SetBkColor(GetColor(clrControlWindow));
    pDC->SetBkMode(TRANSPARENT);
    pDC->SelectObject(&m_font);
    CRect rcList;
    GetListRect(rcList);
    CRect rcPaint = pDC->GetRect();
    rcPaint.IntersectRect(&rcPaint, &rcList);

    // The header spans, read once.
    std::vector<CRect> spans;
    // The header gives its rectangles without the list's scrolling. A column at 120 to 200 with a
    // scroll position of 50 is drawn at 70 to 150.
    const int nHScroll = GetScrollPos(SB_HORZ);
    if (m_header.GetSafeHwnd() != nullptr) {
        const int nCount = m_header.GetItemCount();
        spans.resize(static_cast<size_t>(nCount));
        for (int i = 0; i < nCount; ++i) {
            m_header.GetItemRect(i, &spans[static_cast<size_t>(i)]);
            spans[static_cast<size_t>(i)].OffsetRect(-nHScroll, 0);
        }
    }
    const int nSelected = IMGetSelectedItem();
    int bAscending = 1;
    // With sorting off, -1 equals no column index, so no column gets the sort tint.
    const int nSortColumn = m_bSortingOff ? -1 : m_header.GetSortColumn(bAscending);
    // Set only after the early return above and cleared on the last line, so the flag does not
    // stay set after the method ends.
    m_bPainting = 1;

    const COLORREF crGrid = GetColor(clrCursorFrame | clrmeLight);
    const COLORREF crWindow = GetColor(clrControlWindow);
    const COLORREF crText = GetColor(clrControlText);
    const COLORREF crSelBack = GetColor(clrCursorWindow | dwNoFocus);
    const COLORREF crSelText = GetColor(clrCursorText | dwNoFocus);
    const COLORREF crLight = GetColor(clrCursorWindow | clrmeLight);
    CPen gridPen(PS_SOLID, 1, crGrid);
    CPen* pOldPen = pDC->SelectObject(&gridPen);
    const int nCount = IMGetItemCount();
    int nItem = std::max(0, GetFirstVisibleItem());
    // The loop has no count in its head: it goes on past the last item with empty rows and ends
    // only when a row starts below the list.
    for (;; ++nItem) {
        CRect rcRow = nItem < nCount ? GetItemRect(nItem, -1, gorItem) : CRect();
        if (nItem >= nCount) {
            // Past the last item: empty rows fill the area.
            const OFFSET_SIZE os = GetItemOffsetHeight(nItem);
            // The offset is measured in the whole scrolled content. With the list at 20, an offset
            // of 300 and a scroll position of 250 the row starts at 70.
            rcRow.top = rcList.top + os.nOffset - GetScrollPos(SB_VERT);
            rcRow.bottom = rcRow.top + m_nItemHeight;
        }
        if (rcRow.top >= rcList.bottom)
            break;
        rcRow.left = rcList.left;
        rcRow.right = rcList.right;
        // Rows outside the area to repaint are skipped, but the loop still has to go on to the
        // rows below them.
        if (rcRow.bottom <= rcPaint.top || rcRow.top >= rcPaint.bottom)
            continue;
        const bool bExists = nItem < nCount;
        const bool bSel = bExists && nItem == nSelected;
        const COLORREF crRowBack = bSel ? crSelBack : crWindow;
        pDC->SetTextColor(bSel ? crSelText : crText);
        pDC->FillSolidRect(&rcRow, crRowBack);
        for (size_t c = 0; c < spans.size(); ++c) {
            CRect rcCell(spans[c].left, rcRow.top, spans[c].right, rcRow.bottom);
            if (rcCell.right <= rcPaint.left || rcCell.left >= rcPaint.right)
                continue;
            const int nColumn = static_cast<int>(c);
            // Modes 0 and 1 share the column colours; mode 1 then calls OnOwnerDrawItem on top of
            // them. This comes before the bExists check, so the handler is also called for the
            // empty rows, with nItem at or above the item count, and must not read item data
            // there.
            if (m_nDrawMode == 0 || m_nDrawMode == 1) {
                const COLORREF crColumn = nColumn < GetVisibleCount() ? GetVisibleColumn(nColumn)->crColor
                                                                      : static_cast<COLORREF>(-1);
                // A column's own colour wins over the tint of the sorted column, and -1 means it
                // has none. In the selected row the colour is mixed with the selection's, so the
                // selection still shows through.
                if (crColumn != static_cast<COLORREF>(-1))
                    pDC->FillSolidRect(&rcCell, ColorMix(crColumn, bSel ? crSelBack : crLight, 0.9));
                else if (nColumn == nSortColumn)
                    pDC->FillSolidRect(&rcCell, bSel ? crSelBack : crLight);
                if (m_nDrawMode == 1)
                    OnOwnerDrawItem(pDC, rcCell, nItem, nColumn, odpCell);
            }
            if (!bExists)
                continue;
            // The text keeps to one row height at the top of the block, since an expanded item is
            // taller and holds its objects below.
            CRect rcText(rcCell.left + kSpacing, rcCell.top, rcCell.right - kSpacing,
                         rcCell.top + m_nItemHeight);
            // The picture's square, as wide as the text line is high, is reserved for the whole
            // column. A cell whose image index is out of range or whose image is null draws
            // nothing there, but its text still lines up with the others.
            if (nColumn < GetVisibleCount() && HasImages(nColumn)) {
                const CRect rcImage(rcText.left, rcText.top, rcText.left + rcText.Height(), rcText.bottom);
                const int nImage = IMGetItemImage(nItem, nColumn);
                if (nImage >= 0 && nImage < static_cast<int>(m_images.size()) &&
                    m_images[static_cast<size_t>(nImage)] != nullptr)
                    m_images[static_cast<size_t>(nImage)]->Draw(pDC->m_hDC, rcImage);
                rcText.left = rcImage.right + 1;
            }
            CxString sText;
            IMGetItemText(nItem, nColumn, sText);
            const CString sLine = SingleLineText(sText);
            CFont* pTextFont = nullptr;
            if (IsTrackMode() && nItem == m_nHoverItem) {
                // The underlined copy of m_font is made the first time a hovered item is drawn in
                // track mode, and kept for later paints.
                if (m_fontUnderline.m_hObject == nullptr) {
                    LOGFONT lf{};
                    m_font.GetLogFont(&lf);
                    lf.lfUnderline = 1;
                    m_fontUnderline.CreateFontIndirect(&lf);
                }
                pTextFont = pDC->SelectObject(&m_fontUnderline);
            }
            pDC->DrawText(sLine, &rcText, IMGetItemDrawStyle(nItem, nColumn));
            // pTextFont holds the font that was selected before, not the underlined one; putting
            // it back keeps the next cells plain.
            if (pTextFont != nullptr)
                pDC->SelectObject(pTextFont);
        }
        if (m_bDrawGrid) {
            pDC->MoveTo(rcList.left, rcRow.bottom - 1);
            pDC->LineTo(rcList.right, rcRow.bottom - 1);
        }
        if (bSel && m_bFocus) {
            // On the grid line above, not over the row's first pixels, where the accents over
            // capitals (the breve of "Й") rise above the font's ascent.
            CRect rcFocus = rcRow;
            rcFocus.top -= 1;
            pDC->DrawFocusRect(&rcFocus);
        }
        ELDATA* pEntry = bExists ? FindEntry(nItem) : nullptr;
        if (pEntry != nullptr) {
            // The pens here are local, so each has to be deselected before it goes out of scope:
            // GDI does not delete an object that is still selected into a DC.
            CPen signPen(PS_SOLID, 1, crText);
            CPen* pPrevPen = pDC->SelectObject(&signPen);
            const int nObjects = GetInplaceObjectCount(nItem);
            CFont* pPrevFont = nObjects > 0 ? pDC->SelectObject(&m_fontBold) : nullptr;
            // Bounded by both the number of named objects and the slots in the entry, as the two
            // may differ and the slots are indexed directly.
            for (int k = 0; k < nObjects && k < static_cast<int>(pEntry->objects.size()); ++k) {
                CxInplaceObject* pObject = pEntry->objects[static_cast<size_t>(k)];
                CRect rcSign = GetItemRect(nItem, k, gorObjectSign);
                // An empty slot is an object that is not open, so it gets the same sign as a
                // collapsed item in OnDrawNC and only its title is drawn.
                if (GetDrawer() != nullptr)
                    GetDrawer()->DrawSign(pDC, rcSign, pObject == nullptr);
                CRect rcTitle = GetItemRect(nItem, k, gorObjectTitle);
                LPCWSTR pszName = GetInplaceObjectName(nItem, k);
                pDC->DrawText(CString(pszName != nullptr ? pszName : u""), &rcTitle,
                              DT_SINGLELINE | DT_END_ELLIPSIS | DT_VCENTER);
                if (pObject != nullptr) {
                    CRect rcArea = GetItemRect(nItem, k, gorObject);
                    rcArea.bottom -= 2;
                    CRect rcNow;
                    pObject->IOGetNowRect(rcNow);
                    // Objects are moved only when their place really changed, so that an ordinary
                    // repaint moves nothing. The rectangle is read again after the move, because
                    // the clip below has to cover where the object is, not where it was asked to
                    // go.
                    if (rcNow != rcArea) {
                        pObject->IOSetObjectRect(rcArea);
                        UpdateRegions();
                        pObject->IOGetNowRect(rcNow);
                    }
                    // Keeps the buffered list picture from being painted over the object.
                    if (pPaintDC != nullptr)
                        pPaintDC->ExcludeClipRect(&rcNow);
                }
            }
            if (pPrevFont != nullptr)
                pDC->SelectObject(pPrevFont);
            pDC->SelectObject(pPrevPen);
        }
    }
    // The column lines come after all rows, since each row's background fill would wipe them out.
    if (m_bDrawGrid) {
        for (const CRect& span : spans) {
            pDC->MoveTo(span.right - 1, rcList.top);
            pDC->LineTo(span.right - 1, rcList.bottom);
        }
    }
    pDC->SelectObject(pOldPen);
    pDC->RestoreDC(nSaved);
    // The message is drawn after RestoreDC, so the font has to be selected again. It is measured
    // first and then centred: in a list 500 wide starting at 0, a text 200 wide starts at 150. The
    // box is 8 pixels larger on each side, and the text is given at most 300 pixels of width.
    if (!m_sWaitMessage.IsEmpty()) {
        pDC->SelectObject(&m_font);
        m_htmlDrawer.SetWindow(this);
        m_htmlDrawer.SetMaxWidth(std::min(static_cast<int>(rcList.Width()), 300));
        SIZE size{};
        m_htmlDrawer.PrepareOutput(pDC->m_hDC, m_sWaitMessage, &size);
        CRect rcText(CPoint(rcList.left + (rcList.Width() - size.cx) / 2,
                            rcList.top + (rcList.Height() - size.cy) / 2),
                     CSize(size));
        CRect rcBox = rcText;
        rcBox.InflateRect(4 * kSpacing, 4 * kSpacing);
        pDC->Rectangle(&rcBox);
        m_htmlDrawer.DrawPreparedOutput(pDC->m_hDC, &rcText);
    }
    m_bPainting = 0;
}

void CxListCtrlBase::OnDrawNC(CxMemDC* pDC, CDC* pWindowDC) {
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // A window DC has its origin at the window's corner, so the rectangle is moved from screen
    // coordinates to start at zero.
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
    // The client area and the scroll bars beside it are not ours to paint here.
    const CRect rcInner(m_nLeftArea + 1, m_nBorderY, rcWindow.right - m_nBorderX,
                        rcWindow.bottom - m_nBorderY);
    // These are the same insets that WM_NCCALCSIZE takes off the window; changing one without the
    // other leaves unpainted strips or paints over the client area.
    pWindowDC->ExcludeClipRect(&rcInner);
    const CRect rcLeft(m_nBorderX, m_nBorderY, m_nLeftArea + 1, rcWindow.bottom - m_nBorderY);
    pDC->FillSolidRect(&rcLeft, GetColor(clrDialog));
    CDrawer* pDrawer = GetDrawer();
    const int nCount = IMGetItemCount();
    if (m_nItemHeight > 0 && GetInplaceObjectCount(-1) >= 0) {
        CPen signPen(PS_SOLID, 1, GetColor(clrControlText));
        CPen* pOld = pDC->SelectObject(&signPen);
        for (int nItem = std::max(0, GetFirstVisibleItem()); nItem < nCount; ++nItem) {
            CRect rcSign = GetItemRect(nItem, -1, gorObjectSign);
            // The row geometry counts from the client area, which begins m_nBorderY below the
            // window's top.
            rcSign.OffsetRect(0, m_nBorderY);
            if (rcSign.top >= rcWindow.bottom)
                break;
            // Only items that have objects get a sign, and a sign that has scrolled up behind the
            // header strip is left out.
            if (GetInplaceObjectCount(nItem) > 0 && pDrawer != nullptr && rcSign.bottom > m_nHeaderBottom + 1)
                pDrawer->DrawSign(pDC, rcSign, !IsItemExpanded(nItem));
        }
        pDC->SelectObject(pOld);
    }
    CPen linePen(PS_SOLID, 1, GetColor(clrFrame | clrmeDark));
    CPen* pOldPen = pDC->SelectObject(&linePen);
    pDC->MoveTo(m_nLeftArea, 0);
    pDC->LineTo(m_nLeftArea, rcWindow.bottom);
    CRect rcButton(m_nBorderX, m_nBorderY, m_nLeftArea, m_nHeaderBottom + 1 + m_nBorderY);
    // Stored in client coordinates for the mouse code, so its x values are negative. With a left
    // area of 20 and a border of 1 the button is drawn from 1 to 20 and stored as -20 to -1.
    m_rcMenuButton = CRect(rcButton.left - m_nLeftArea - 1, rcButton.top - m_nBorderY,
                           rcButton.right - m_nLeftArea - 1, rcButton.bottom - m_nBorderY);
    pDC->FillSolidRect(&rcButton, GetColor(clrDialog | clrmeLight));
    if (pDrawer != nullptr && rcButton.Height() > 0) {
        const MOSTATUS nState = m_bOverMenuButton ? (m_bMouseDown ? msPressed : msOver) : msNowhere;
        pDrawer->DrawMenuButton(pDC, rcButton, nState);
    }
    // The hollow brush makes Rectangle draw only the outline; a filled one would cover the left
    // area and the button just painted.
    pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(&rcWindow);
    pDC->SelectObject(pOldPen);
}

// ---- keyboard

void CxListCtrlBase::OnKeyDown(UINT nChar) {
    CWnd* pParent = GetParent();
    // The parent's edit keys come first. A key taken there ends the handling, so neither the list
    // nor the default processing sees it.
    if (pParent != nullptr && TranslateEditKeys(nChar, pParent, CanProcessCommand(ID_LIST_SELECT) != nullptr))
        return;
    const int nCount = IMGetItemCount();
    const int nSel = IMGetSelectedItem();
    const bool bCtrl = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
    CRect rcList;
    GetListRect(rcList);
    // Keys that lead to the row already selected, such as End on the last row, send no
    // lnSelChanged.
    auto selectTo = [&](int nNew) {
        if (nNew == nSel)
            return;
        SelectItemByPos(nNew);
        EnsureVisible(nNew);
        SendNotify(lnSelChanged, -1);
    };
    // A page is the number of whole rows that fit: a height of 205 with rows of 20 gives 10. The
    // check avoids a division by zero before the row height is known.
    const int nPage = m_nItemHeight > 0 ? rcList.Height() / m_nItemHeight : 1;
    switch (nChar) {
    case VK_UP:
        MovePrev();
        break;
    case VK_DOWN:
        MoveNext();
        break;
    case VK_NEXT:
        if (nCount > 0) {
            // With Ctrl the page keys jump between expanded items instead. Without it the step is
            // held within the list: from row 95 of 100 a page of 10 ends at 99. With nothing
            // selected either key goes to the first row.
            if (bCtrl)
                SelectExpanded(TRUE);
            else
                selectTo(nSel < 0 ? 0 : std::min(nSel + nPage, nCount - 1));
        }
        break;
    case VK_PRIOR:
        if (nCount > 0) {
            if (bCtrl)
                SelectExpanded(FALSE);
            else
                selectTo(nSel < 0 ? 0 : std::max(nSel - nPage, 0));
        }
        break;
    case VK_HOME:
        if (nCount > 0 && nSel != 0) {
            SelectItemByPos(0);
            EnsureVisible(0);
            SendNotify(lnSelChanged, -1);
        }
        break;
    case VK_END:
        if (nCount > 0)
            selectTo(nCount - 1);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (nCount > 0) {
            CRect rcClient;
            GetClientRect(&rcClient);
            // Left and Right scroll the columns and do not touch the selection. The step is 50
            // pixels, or half the client width with Ctrl, cut at both ends: from 30 the Left key
            // goes to 0, not to -20.
            const int nStep = bCtrl ? rcClient.Width() / 2 : kHKey;
            const int nPos = GetScrollPos(SB_HORZ);
            const int nLimit = GetScrollLimit(SB_HORZ);
            const int nNew = nChar == VK_LEFT ? std::max(0, nPos - nStep) : std::min(nLimit, nPos + nStep);
            if (nNew != nPos) {
                SetScrollPos(SB_HORZ, nNew, TRUE);
                PostReloadData(rlfHScroll, 50);
            }
        }
        break;
    case VK_ADD:
    case VK_SUBTRACT:
        // The comparison lets plus work only on a collapsed item and minus only on an expanded
        // one, so a repeated key causes no further reload.
        if (nSel >= 0 && GetInplaceObjectCount(nSel) > 0 &&
            (IsItemExpanded(nSel) != 0) == (nChar == VK_SUBTRACT)) {
            ExpandItem(nSel, nChar == VK_ADD);
            PostReloadData(rlfItems, 50);
        }
        break;
    default:
        break;
    }
    // WindowProc does not call the base class for WM_KEYDOWN, so the default processing of the key
    // is done here.
    Default();
}

// ---- mouse

int CxListCtrlBase::GetMouseOver(CPoint point, int& nItem, int& nIndex) {
    // Takes a client point and returns what lies there: 5 for the menu button, 4 for an in-place
    // object's sign or title, 3 for the left area beside a row, 2 for the row itself, 0 for
    // nothing. nItem and nIndex stay -1 where they do not apply. It also changes m_bOverMenuButton
    // and m_rcHover, so a caller that needs the old hover values must copy them first.
    nItem = -1;
    nIndex = -1;
    m_bOverMenuButton = 0;
    // Tested before the rows, because the button also has negative x values, which the row test
    // would take for the left area.
    if (m_rcMenuButton.PtInRect(point)) {
        m_bOverMenuButton = 1;
        m_rcHover = m_rcMenuButton;
        return 5;
    }
    CRect rcList;
    GetListRect(rcList);
    const int nCount = IMGetItemCount();
    if (m_nItemHeight > 0) {
        for (int i = std::max(0, GetFirstVisibleItem()); i < nCount; ++i) {
            const CRect rcBlock = GetItemRect(i, -1, gorItem);
            // Rows follow one another downwards, so the first one below the list ends the search.
            if (rcBlock.top >= rcList.bottom)
                break;
            if (point.y < rcBlock.top || point.y >= rcBlock.bottom)
                continue;
            nItem = i;
            if (ELDATA* pEntry = FindEntry(i)) {
                // The objects are tried before the row, since their signs and titles lie inside
                // the row's own block.
                for (int k = 0; k < static_cast<int>(pEntry->objects.size()); ++k) {
                    const CRect rcSign = GetItemRect(i, k, gorObjectSign);
                    const CRect rcTitle = GetItemRect(i, k, gorObjectTitle);
                    if (rcSign.PtInRect(point) || rcTitle.PtInRect(point)) {
                        nIndex = k;
                        m_rcHover = rcTitle;
                        return 4;
                    }
                }
            }
            // The client area starts to the right of the left area, so a point over the left area
            // has a negative x.
            if (point.x < 0) {
                m_rcHover = GetItemRect(i, -1, gorLeftCell);
                return 3;
            }
            m_rcHover = rcBlock;
            return 2;
        }
    }
    m_rcHover.SetRectEmpty();
    return 0;
}

void CxListCtrlBase::OnLButtonDown(CPoint point) {
    SetFocus();
    // OnDrawNC shows the menu button as pressed while this is set and the pointer is over it.
    // Repainting the list is enough for that, as OnPaint draws the frame too.
    m_bMouseDown = 1;
    CRect rcList;
    GetListRect(rcList);
    InvalidateRect(&rcList, FALSE);
    int nItem = -1;
    int nIndex = -1;
    const int nHit = GetMouseOver(point, nItem, nIndex);
    switch (nHit) {
    case 2:
        if (nItem != IMGetSelectedItem())
            SelectItemByPos(nItem);
        EnsureVisible(nItem);
        // In track mode a single click also acts as a double click. It is posted, not called, so
        // that lnClick below goes out first.
        if (IsTrackMode())
            PostMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(point.x, point.y));
        break;
    case 3: {
        // The ID is taken before the item opens or closes, so the same item is selected afterwards
        // whatever its position is then.
        const long nID = IMGetItemID(nItem);
        ExpandItem(nItem, !IsItemExpanded(nItem));
        SelectItemByID(nID);
        break;
    }
    case 4:
        ToggleInplaceObject(nItem, nIndex);
        break;
    case 5:
        OnContextMenu(this, CPoint(-1, -1));
        break;
    default:
        // A click that hits nothing clears the selection.
        SelectItemByPos(-1);
        break;
    }
    // Sent for every kind of hit, but with a row number only when the row itself was clicked;
    // otherwise the receiver gets -1.
    SendNotify(lnClick, nHit == 2 ? nItem : -1);
}

void CxListCtrlBase::OnLButtonUp() {
    m_bMouseDown = 0;
    CRect rcList;
    GetListRect(rcList);
    InvalidateRect(&rcList, FALSE);
}

void CxListCtrlBase::OnLButtonDblClk() {
    CWnd* pParent = GetParent();
    // The parent is asked first, and synchronously, because its answer decides: a nonzero result
    // means it took the command, and zero passes it to the co-window that accepts ID_LIST_SELECT.
    const LRESULT handled = pParent != nullptr ? pParent->SendMessage(WM_COMMAND, ID_LIST_SELECT, 0) : 0;
    if (handled == 0) {
        CCoWnd* pProcessor = CanProcessCommand(ID_LIST_SELECT);
        if (pProcessor != nullptr)
            pProcessor->ProcessCommand(ID_LIST_SELECT);
    }
}

void CxListCtrlBase::OnRButtonDown(CPoint point) {
    SetFocus();
    int nItem = -1;
    int nIndex = -1;
    // Selects the row on the press, so that the context menu, which Windows asks for on release,
    // works on the row under the pointer. Elsewhere the selection stays as it was.
    if (GetMouseOver(point, nItem, nIndex) == 2 && nItem != IMGetSelectedItem()) {
        SelectItemByPos(nItem);
        EnsureVisible(nItem);
    }
}

void CxListCtrlBase::OnTimer(UINT_PTR nIDEvent) {
    switch (nIDEvent) {
    case kListReloadTimer:
        // Each timer here is stopped as soon as it fires, which makes it run once. The message
        // carries no flags of its own: OnReloadData works from those already gathered in
        // m_dwPendingFlags.
        KillTimer(kListReloadTimer);
        PostMessage(WM_RELOADDATA, 0, 0);
        return;
    case kListHoverTimer: {
        KillTimer(kListHoverTimer);
        CPoint pt;
        ::GetCursorPos(&pt);
        // A pointer that has not moved ends the polling; the next WM_NCHITTEST starts it again.
        if (pt == m_ptLastCursor)
            return;
        m_ptLastCursor = pt;
        ScreenToClient(&pt);
        // Copied before GetMouseOver, which overwrites m_rcHover.
        const CRect rcOldHover = m_rcHover;
        const int nOldHover = m_nHoverItem;
        int nItem = -1;
        int nIndex = -1;
        const int nHit = GetMouseOver(pt, nItem, nIndex);
        if (nHit != 0) {
            m_nHoverItem = nItem;
            // While the pointer is over something the check repeats every 100 ms, so that leaving
            // the list is noticed although no mouse message tells of it.
            SetTimer(kListHoverTimer, 100, nullptr);
        } else {
            m_nHoverItem = -1;
            m_bMouseDown = 0;
        }
        // Only track mode draws the hovered row differently, so only there are the old and the new
        // row repainted.
        if ((rcOldHover != m_rcHover || nOldHover != m_nHoverItem) && IsTrackMode()) {
            if (nOldHover >= 0) {
                const CRect rc = GetItemRect(nOldHover, -1, gorItem);
                InvalidateRect(&rc, FALSE);
            }
            if (m_nHoverItem >= 0) {
                const CRect rc = GetItemRect(m_nHoverItem, -1, gorItem);
                InvalidateRect(&rc, FALSE);
            }
        }
        return;
    }
    case kListTipTimer: {
        KillTimer(kListTipTimer);
        CPoint pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        CString sText;
        CRect rc;
        // The tip appears at the corner of the rectangle that GetTipText returns, turned into
        // screen coordinates, and not at the pointer.
        if (GetTipText(pt, sText, rc) && m_tooltip.GetSafeHwnd() != nullptr) {
            CPoint at = rc.TopLeft();
            ClientToScreen(&at);
            m_tooltip.ShowHelpTooltip(&at, sText);
        }
        return;
    }
    default:
        Default();
    }
}

// ---- scrolling messages

void CxListCtrlBase::OnVScroll(UINT nSBCode) {
    m_nFirstVisible = -1;
    CRect rcList;
    GetListRect(rcList);
    const int nPos = GetScrollPos(SB_VERT);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    // Only the scroll code is passed in, and the message itself holds just 16 bits of position, so
    // the full thumb position is read from the scroll bar.
    GetScrollInfo(SB_VERT, &si, SIF_ALL);
    switch (nSBCode) {
    case SB_LINEUP:
        ScrollVertTo(nPos - m_nItemHeight);
        break;
    case SB_LINEDOWN:
        ScrollVertTo(nPos + m_nItemHeight);
        break;
    case SB_PAGEUP:
        ScrollVertTo(nPos - rcList.Height());
        break;
    case SB_PAGEDOWN:
        ScrollVertTo(nPos + rcList.Height());
        break;
    case SB_THUMBPOSITION:
        ScrollVertTo(si.nTrackPos);
        break;
    case SB_THUMBTRACK:
        // During a drag the bar is not redrawn, as the user holds the thumb; the position is still
        // kept between 0 and the limit.
        SetScrollPos(SB_VERT, std::clamp(si.nTrackPos, 0, GetScrollLimit(SB_VERT)), FALSE);
        break;
    case SB_TOP:
        ScrollVertTo(0);
        break;
    case SB_BOTTOM:
        ScrollVertTo(GetScrollLimit(SB_VERT));
        break;
    // Codes not listed, such as the end of a scroll, change nothing and skip the repaint.
    default:
        return;
    }
    InvalidateRect(&rcList, FALSE);
    // Paints at once, because painting moves the in-place objects to their new places; the regions
    // are updated after that.
    UpdateWindow();
    UpdateRegions();
}

void CxListCtrlBase::OnHScroll(UINT nSBCode) {
    m_nFirstVisible = -1;
    CRect rcList;
    GetListRect(rcList);
    const int nPos = GetScrollPos(SB_HORZ);
    const int nLimit = GetScrollLimit(SB_HORZ);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    GetScrollInfo(SB_HORZ, &si, SIF_ALL);
    int nNew = nPos;
    switch (nSBCode) {
    case SB_LINELEFT:
        nNew = nPos - kHLine;
        break;
    case SB_LINERIGHT:
        nNew = nPos + kHLine;
        break;
    case SB_PAGELEFT:
        nNew = nPos - rcList.Width();
        break;
    case SB_PAGERIGHT:
        nNew = nPos + rcList.Width();
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        nNew = si.nTrackPos;
        break;
    default:
        return;
    }
    // The cases above may run past either end, and are cut here once: a line left from 10 gives
    // -10 and becomes 0.
    SetScrollPos(SB_HORZ, std::clamp(nNew, 0, nLimit), nSBCode != SB_THUMBTRACK);
    // The reload is run directly, not posted, so the columns follow the thumb while it is dragged.
    m_dwPendingFlags |= rlfHScroll;
    OnReloadData();
}

// The wheel comes to the list under the pointer, focused or not.
void CxListCtrlBase::OnMouseWheel(short zDelta) {
    m_nFirstVisible = -1;
    // Only the sign of the turn counts: each message scrolls 40 pixels, towards the end for a
    // negative delta and towards the start otherwise.
    ScrollVertTo(GetScrollPos(SB_VERT) + (zDelta < 0 ? kWheelStep : -kWheelStep));
    UpdateWindow();
    CRect rcList;
    GetListRect(rcList);
    InvalidateRect(&rcList, FALSE);
    UpdateRegions();
}

// ---- focus and status bar

void CxListCtrlBase::TellFocusGained(HWND hPrevious) {
    // Focus coming back from the list itself or from a window inside it is not news to the parent.
    if (hPrevious != nullptr && (hPrevious == m_hWnd || ::IsChild(m_hWnd, hPrevious)))
        return;
    // A drop-down's list is a pop-up: the window it names as parent is its owner, not a form.
    if ((GetStyle() & WS_CHILD) == 0)
        return;
    if (HWND hParent = ::GetParent(m_hWnd))
        ::SendMessage(hParent, WM_CHILDFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 1);
}

void CxListCtrlBase::OnUpdateStatusBarText() {
    // The status bar is shared by the whole main window, so only the list that has the focus may
    // write to it.
    if (!m_bFocus)
        return;
    CString sText;
    sText.Format(Tr(u"Таблица содержит: %d зап.", u"CxListCtrlBase::OnUpdateStatusBarText"),
                 IMGetItemCount());
    auto* pFrame = dynamic_cast<CxMDIFrameWnd*>(AfxGetMainWnd());
    if (pFrame != nullptr)
        pFrame->WriteStatusBar(sText);
}

// ---- context menu and commands

void CxListCtrlBase::OnContextMenu(CWnd* pWnd, CPoint point) {
    // Windows sends -1, -1 when the menu is called from the keyboard, and OnLButtonDown passes the
    // same for a click on the menu button; the menu then opens at the middle of that button. A
    // point of 0, 0 stands for the pointer's place.
    if (point.x == 0 && point.y == 0) {
        ::GetCursorPos(&point);
    } else if (point.x == -1 && point.y == -1) {
        point = m_rcMenuButton.CenterPoint();
        ClientToScreen(&point);
    }
    CMenu menu;
    menu.CreatePopupMenu();
    int nCount = 0;
    OnCreateContextMenuBefore(&menu, nCount, pWnd);
    // The separator is added only if the hook above put in items of its own and counted them.
    if (nCount > 0)
        menu.AppendMenu(MF_SEPARATOR);
    const LPCWSTR key = u"CxListCtrlBase::OnContextMenu";
    // A menu asked for over the list gets the full set, with the columns in a submenu. Over
    // another window, such as the header, the columns are put straight into the menu.
    if (pWnd == this || pWnd == nullptr) {
        const UINT nExpanded = m_expanded.empty() ? MF_GRAYED : 0;
        menu.AppendMenu(MF_STRING | nExpanded, ID_LIST_NEXT_EXPANDED,
                        Tr(u"Искать следующий раскрытый элемент\tCtrl-PgDn", key));
        menu.AppendMenu(MF_STRING | nExpanded, ID_LIST_PREV_EXPANDED,
                        Tr(u"Искать предыдущий раскрытый элемент\tCtrl-PgUp", key));
        menu.AppendMenu(MF_SEPARATOR);
        menu.AppendMenu(MF_STRING | (GetVisibleCount() > 0 ? 0 : MF_GRAYED), ID_LIST_EXPORT,
                        Tr(u"Передать список в MS Excel", key));
        menu.AppendMenu(MF_SEPARATOR);
        CMenu columns;
        columns.CreatePopupMenu();
        int nColumns = 0;
        OnHdrContextMenu(&columns, nColumns);
        // Detach gives the submenu's handle to the parent menu, which destroys it with itself.
        // Otherwise the local object would destroy it at the end of this block, before the menu is
        // shown.
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(columns.Detach()),
                        Tr(u"Показать/спрятать колонки", key));
        menu.AppendMenu(MF_STRING, ID_LIST_MINIMIZE_COLUMNS, Tr(u"Минимизировать размеры колонок", key));
        nCount += 6;
    } else {
        OnHdrContextMenu(&menu, nCount);
    }
    OnCreateContextMenuAfter(&menu, nCount, pWnd);
    const UINT nChosen = XTrackPopupMenu(&menu, this, point, 1);
    if (nChosen == 0)
        return;
    // A choice that the list does not process goes to the enclosing view, or to the parent if
    // there is none. It is posted, so it runs after this method has ended and the menu is gone.
    if (!OnProcessContextMenuCommand(nChosen, this)) {
        CWnd* pView = GetParentWindow(this, RUNTIME_CLASS(CView));
        if (pView == nullptr)
            pView = GetParent();
        if (pView != nullptr)
            pView->PostMessage(WM_COMMAND, nChosen, 0);
    }
}

void CxListCtrlBase::OnHdrContextMenu(CMenu* pMenu, int& nCount) {
    if (nCount != 0 && GetVisibleCount() > 0)
        pMenu->AppendMenu(MF_SEPARATOR);
    // The ids of the previous menu are dropped here, not when that menu closes, because the chosen
    // id is still looked up afterwards in OnProcessHdrContextMenu.
    m_dynMenu.UnregisterDynMenuItems();
    for (int i = 0; i < GetDeclaredCount(); ++i) {
        SColumnData* p = GetColumnData(i);
        // bHidden keeps a column out of the menu altogether, while bVisible is the user's own
        // choice and shows as the check mark.
        if (p->bHidden)
            continue;
        CString sKey;
        sKey.Format(u"%d", i);
        // The column's declared index is stored with the id, so the command finds its column even
        // though hidden ones were skipped.
        const UINT nID = m_dynMenu.RegisterDynMenuItem(sKey, static_cast<UINT>(i), this);
        pMenu->AppendMenu(MF_STRING | (p->bVisible ? MF_CHECKED : 0), nID, p->sCaption);
        ++nCount;
    }
}

int CxListCtrlBase::OnProcessHdrContextMenu(UINT nID) {
    if (!m_dynMenu.IsDynMenuItem(nID))
        return 0;
    const int nColumn = static_cast<int>(m_dynMenu.GetDynMenuItem(nID));
    // The id outlives the menu, so the index is checked against the columns there are now.
    // Returning 0 lets ProcessCommand pass the id on to CCoWnd.
    if (nColumn < 0 || nColumn >= GetDeclaredCount())
        return 0;
    SColumnData* p = GetColumnData(nColumn);
    p->bVisible = p->bVisible ? 0 : 1;
    // The order matters: the arrays are built from the visible flags and the header from the
    // arrays, and only then is the new order saved and the rows reloaded.
    RebuildArrays();
    ReloadHeader();
    SaveOrderArray();
    PostReloadData(rlfColumns, 50);
    return 1;
}

CCoWnd* CxListCtrlBase::CanProcessCommand(UINT nID) {
    if (m_dynMenu.IsDynMenuItem(nID) || nID == ID_LIST_EXPORT || nID == ID_LIST_MINIMIZE_COLUMNS ||
        nID == ID_LIST_NEXT_EXPANDED || nID == ID_LIST_PREV_EXPANDED)
        return this;
    return CCoWnd::CanProcessCommand(nID);
}

void CxListCtrlBase::ProcessCommand(UINT nID) {
    switch (nID) {
    case ID_LIST_EXPORT:
        OnExportToExcel();
        break;
    case ID_LIST_MINIMIZE_COLUMNS:
        RecalcColumnsSizes();
        break;
    case ID_LIST_NEXT_EXPANDED:
        SelectExpanded(TRUE);
        break;
    case ID_LIST_PREV_EXPANDED:
        SelectExpanded(FALSE);
        break;
    default:
        if (!OnProcessHdrContextMenu(nID))
            CCoWnd::ProcessCommand(nID);
        break;
    }
}

// Bit 2 means checked. OnCmdMsg reads it to set the check marks of the menu items, both the list's
// own and those of other handlers.
DWORD CxListCtrlBase::GetCoCommandState(UINT nID) {
    if (m_dynMenu.IsDynMenuItem(nID)) {
        const int nColumn = static_cast<int>(m_dynMenu.GetDynMenuItem(nID));
        if (nColumn >= 0 && nColumn < GetDeclaredCount() && GetColumnData(nColumn)->bVisible)
            return 2;
        return 0;
    }
    return CCoWnd::GetCoCommandState(nID);
}

BOOL CxListCtrlBase::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    const bool bOwn = nID == ID_LIST_EXPORT || nID == ID_LIST_MINIMIZE_COLUMNS ||
                      nID == ID_LIST_NEXT_EXPANDED || nID == ID_LIST_PREV_EXPANDED ||
                      m_dynMenu.IsDynMenuItem(nID);
    if (!bOwn) {
        // The items the list's forms add to its menu: offered while the co-window takes them, as
        // the chosen item is then processed.
        if (nCode == CN_UPDATE_COMMAND_UI && pExtra != nullptr) {
            if (CCoWnd* pHandler = CanProcessCommand(nID)) {
                auto* pUI = static_cast<CCmdUI*>(pExtra);
                pUI->Enable(TRUE);
                pUI->SetCheck((pHandler->GetCoCommandState(nID) & 2) != 0 ? 1 : 0);
                return TRUE;
            }
        }
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    if (nCode == CN_UPDATE_COMMAND_UI) {
        auto* pUI = static_cast<CCmdUI*>(pExtra);
        BOOL bEnable = TRUE;
        if (nID == ID_LIST_NEXT_EXPANDED || nID == ID_LIST_PREV_EXPANDED)
            bEnable = !m_expanded.empty();
        else if (nID == ID_LIST_EXPORT)
            bEnable = GetVisibleCount() > 0; // any list with columns can be handed over
        pUI->Enable(bEnable);
        if (m_dynMenu.IsDynMenuItem(nID))
            pUI->SetCheck(GetCoCommandState(nID) == 2 ? 1 : 0);
        return TRUE;
    }
    if (nCode == CN_COMMAND) {
        // A handler info pointer means that the framework only asks whether the command has a
        // handler, so the answer is TRUE and nothing is run.
        if (pHandlerInfo == nullptr)
            ProcessCommand(nID);
        return TRUE;
    }
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CxListCtrlBase::RecalcColumnsSizes() {
    // Drawing is off while the widths change one by one, so the user sees a single repaint.
    // Switching it on again does not repaint what was missed, hence the Invalidate. A best width
    // of -1 leaves the column as it is.
    SetRedraw(FALSE);
    for (int i = 0; i < GetVisibleCount(); ++i) {
        const int nWidth = GetBestColumnWidth(i);
        if (nWidth != -1)
            m_header.SetColumnWidth(i, nWidth);
    }
    SetRedraw(TRUE);
    Invalidate(FALSE);
    UpdateWindow();
}

LRESULT CxListCtrlBase::OnNotifyFromHeader(NMHDR* pNMHDR) {
    const UINT nCode = pNMHDR->code;
    if (nCode == HDN_ENDDRAG) {
        // The header moves the item after this notification; the order is read once it did.
        PostMessage(WM_HEADERORDERCHANGED, 0, 0);
        return 0;
    }
    if (nCode == HDN_ENDTRACKW || nCode == HDN_ENDTRACKA || nCode == HDN_ITEMCHANGEDW ||
        nCode == HDN_ITEMCHANGEDA || nCode == kHeaderHeightChanged) {
        // Width changes that the list makes itself, under the ignore flag or while nested, must
        // not be saved or start another reload from inside the first. Both the wide and the ANSI
        // codes are accepted above, since a header may send either.
        if (!m_bIgnoreHeaderChanges && m_nNesting == 0) {
            SaveOrderArray();
            m_dwPendingFlags |= rlfLayout | rlfHScroll;
            OnReloadData();
        }
        return 0;
    }
    if (nCode == HDN_DIVIDERDBLCLICKW || nCode == HDN_DIVIDERDBLCLICKA) {
        const int nItem = reinterpret_cast<NMHEADER*>(pNMHDR)->iItem;
        const int nWidth = GetBestColumnWidth(nItem);
        if (nWidth != -1)
            m_header.SetColumnWidth(nItem, nWidth);
        return 0;
    }
    return 0;
}

// ---- the window procedure

LRESULT CxListCtrlBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The menu look comes first and may finish a message by itself; its result is then returned
    // and nothing below runs.
    if (ListMenuLookMessage(this, message, wParam, lParam, &result))
        return result;
    switch (message) {
    case WM_CREATE:
        // The base class goes first, so the window is set up before the toolbar is made.
        result = CWnd::WindowProc(message, wParam, lParam);
        OnCreateToolbar();
        return result;
    case WM_DESTROY:
        // Stored before the base class handles the message, while the child windows still exist:
        // Windows destroys them after the parent has got WM_DESTROY.
        if (m_bCreatedHere)
            static_cast<CBaseClass*>(static_cast<CCoWnd*>(this))->StoreState();
        if (m_pToolbar != nullptr && m_pToolbar->GetSafeHwnd() != nullptr)
            m_pToolbar->DestroyWindow();
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_RECREATEWINDOW:
        OnRecreateWindow();
        return 0;
    case WM_RELOADDATA:
        // The flags sent are added to those already waiting, so one reload serves several
        // requests.
        m_dwPendingFlags |= static_cast<DWORD>(wParam);
        OnReloadData();
        return 0;
    case WM_SETTINGSCHANGED:
        PostReloadData(rlfAll, 50);
        return 0;
    case WM_HEADERORDERCHANGED:
        SaveOrderArray();
        PostReloadData(rlfLayout, 50);
        return 1;
    case WM_NOTIFY: {
        auto* pHdr = reinterpret_cast<NMHDR*>(lParam);
        if (pHdr != nullptr && pHdr->idFrom == kListHeaderID) {
            CWnd::WindowProc(message, wParam, lParam); // reflection to the header first
            return OnNotifyFromHeader(pHdr);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_SETFONT:
        SetListFont(reinterpret_cast<HFONT>(wParam));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_font.m_hObject);
    case WM_ERASEBKGND:
        // Tells Windows that the background is done. OnPaint fills the whole area from a buffer,
        // and erasing first would make the list flicker.
        return 1;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_NCPAINT: {
        // The default drawing takes care of the scroll bars; the list's own frame goes over it
        // afterwards.
        result = CWnd::WindowProc(message, wParam, lParam);
        CWindowDC wdc(this);
        CxMemDC nc(&wdc, nullptr, GetColor(clrDialog));
        OnDrawNC(&nc, &wdc);
        return result;
    }
    case WM_NCCALCSIZE: {
        auto* pRect = reinterpret_cast<RECT*>(lParam);
        // In both forms of this message lParam points to data that starts with the window
        // rectangle, so wParam need not be looked at. With a border of 1 and a left area of 20, a
        // window 300 wide keeps 21 to 299, less a scroll bar.
        if (pRect != nullptr) {
            // Our frame and the left area first; the scroll bars then take their part inside.
            pRect->left += m_nLeftArea + 1;
            pRect->top += m_nBorderY;
            pRect->right -= m_nBorderX;
            pRect->bottom -= m_nBorderY;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_NCHITTEST: {
        // Each hit test restarts the timer, so the hover check runs 10 ms after the pointer's last
        // move.
        SetTimer(kListHoverTimer, 10, nullptr);
        result = CWnd::WindowProc(message, wParam, lParam);
        // The frame and the left area would count as nowhere and get no clicks. Reported as client
        // area, they send ordinary mouse messages with the negative x values that GetMouseOver
        // expects.
        return result == 0 ? HTCLIENT : result;
    }
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        return TRUE;
    case WM_GETDLGCODE:
        // Without this a dialog would take the arrow keys to move between its controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(CPoint(lParam));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp();
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk();
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(CPoint(lParam));
        return 0;
    case WM_CONTEXTMENU:
        OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), CPoint(lParam));
        return 0;
    case WM_MOUSEMOVE:
        if (m_tooltip.GetSafeHwnd() != nullptr && m_tooltip.IsWindowVisible())
            m_tooltip.HideTooltip();
        // Setting a running timer again restarts it, so the tip comes only after the mouse has
        // rested for 100 ms.
        SetTimer(kListTipTimer, 100, nullptr);
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam));
        return 0;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam));
        return 0;
    case WM_MOUSEWHEEL: {
        // Compared after the scroll: an unchanged position means the list was already at its end,
        // or has nothing to scroll.
        const int pos = GetScrollPos(SB_VERT);
        OnMouseWheel(static_cast<short>(HIWORD(wParam)));
        // A list with nowhere to scroll hands the wheel on to the form it lies in.
        if (m_hWnd != nullptr && GetScrollPos(SB_VERT) == pos)
            return CWnd::WindowProc(message, wParam, lParam);
        return 0;
    }
    case WM_SETFOCUS:
        // Set before the status bar is written, because OnUpdateStatusBarText does nothing without
        // it. The repaint gives the selection its focused colours and frame.
        m_bFocus = 1;
        {
            CRect rcList;
            GetListRect(rcList);
            InvalidateRect(&rcList, FALSE);
        }
        OnUpdateStatusBarText();
        SendNotify(lnSetFocus, IMGetSelectedItem());
        TellFocusGained(reinterpret_cast<HWND>(wParam));
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_KILLFOCUS: {
        // Cleared before the repaint, so the selected row is drawn in its unfocused colours and
        // without the focus frame.
        m_bFocus = 0;
        auto* pFrame = dynamic_cast<CxMDIFrameWnd*>(AfxGetMainWnd());
        if (pFrame != nullptr)
            pFrame->WriteStatusBar(Tr(u"Готово", u"CxListCtrlBase::WindowProc"));
        CRect rcList;
        GetListRect(rcList);
        InvalidateRect(&rcList, FALSE);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_SIZE:
        result = CWnd::WindowProc(message, wParam, lParam);
        // The first size message can come while the window is being created, before there is a
        // header to lay out.
        if (m_header.GetSafeHwnd() != nullptr)
            UpdateSizes();
        return result;
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
