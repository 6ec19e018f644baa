// The grid's painting, geometry, hit testing, scrolling of cells into view, tips and in-place windows.
#include <algorithm>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/ColorFunctions.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "pelmarlib/html/CPPHtmlDrawer.h"
#include "pelmarlib/lists/CGridCtrl.h"

namespace {
// The inset on the left and right of a cell's text; four times this value is the padding around
// the wait message.
constexpr int kSmallMargin = 2;
constexpr DWORD kCellFormat = 0x8840;   // end ellipsis, no prefix, expand tabs
constexpr DWORD kMeasureFormat = 0xC40; // calculate, no prefix, expand tabs
constexpr DWORD kNumberFormat = 0x866;  // no prefix, tabs, single line, centred, right
constexpr UINT kRowSizeCursor = 6239;

// Right and bottom edges are exclusive, as in GDI, so rectangles that merely touch do not meet: a
// row ending at y = 40 and a paint area starting at y = 40 give false.
bool Meets(const CRect& a, const CRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
} // namespace

// A pending wait message greys every colour just as a disabled window does, so the painting code
// needs no greyed branch of its own. The const_cast is there because the window queries are made
// through a non-const pointer.
COLORREF CGridCtrl::GetColor(DWORD nID) const {
    auto* self = const_cast<CGridCtrl*>(this);
    if ((self->GetSafeHwnd() != nullptr && !self->IsWindowEnabled()) || !m_sWaitMessage.IsEmpty())
        nID |= clrmGrayed;
    return CCoWnd::GetColor(nID);
}

// Selects a font only when the ID differs from m_nFontInDC, which describes a single DC at a time.
// Code that selects a font directly or moves to another DC must reset m_nFontInDC, or this returns
// early and the text is drawn in the wrong font.
void CGridCtrl::SetFont(CDC* pDC, UINT nFontID) {
    if (pDC == nullptr || nFontID == m_nFontInDC)
        return;
    CFont* pFont = nullptr;
    // An ID of -1 means the grid's own m_font. An ID for which the application returns no font
    // also falls back to m_font, yet the requested ID is still remembered, so the lookup is not
    // repeated for the next cell.
    if (nFontID != static_cast<UINT>(-1) && g_pThisAPP != nullptr)
        pFont = g_pThisAPP->GetFont(nFontID);
    pDC->SelectObject(pFont != nullptr ? pFont : &m_font);
    m_nFontInDC = nFontID;
}

// Takes a declared column, while the base class works with visible positions. The values -1 and
// 0x7FFFFFFE both ask for the whole row, and a column that is not visible yields an empty
// rectangle, which callers must be ready for.
CRect CGridCtrl::GetItemRect(int nItem, int nColumn, GOR nPart) {
    if (nColumn == -1 || nColumn == 0x7FFFFFFE)
        return CxListCtrlBase::GetItemRect(nItem, -1, nPart);
    const int nVisible = DeclaredToVisible(nColumn);
    if (nVisible < 0)
        return CRect();
    return CxListCtrlBase::GetItemRect(nItem, nVisible, nPart);
}

// Returns a row's top, measured from the top of the list's content, and its height. Tops are
// running sums kept in m_offsets and computed only as far as they have been asked for;
// m_nOffsetsValid is the last row filled in. Rows outside the data are extrapolated with the
// default height h, so painting and hit testing can run past the end.
OFFSET_SIZE CGridCtrl::GetItemOffsetHeight(int nItem) {
    const int h = m_nItemHeight;
    const int nCount = IMGetItemCount();
    OFFSET_SIZE os;
    if (nItem < 0) {
        os.nOffset = nItem * h;
        os.nHeight = h;
        return os;
    }
    if (nItem >= nCount) {
        if (nCount == 0) {
            os.nOffset = nItem * h;
        } else {
            const OFFSET_SIZE last = GetItemOffsetHeight(nCount - 1);
            // With three rows ending at 60 and h = 20, row 4 starts at 60 + (4 - 3) * 20 = 80. The
            // recursion is one level deep, because nCount - 1 is a real row.
            os.nOffset = last.nOffset + last.nHeight + (nItem - nCount) * h;
        }
        os.nHeight = h;
        return os;
    }
    if (nItem > m_nOffsetsValid) {
        const int nFill = std::min(nItem + 1, nCount);
        // The table grows in blocks of 500 so that scrolling down does not resize it for each row:
        // row 1234 needs 2 * 500 + 500 = 1500 entries.
        const size_t nNeed = static_cast<size_t>((nItem / 500) * 500 + 500);
        if (m_offsets.size() < nNeed)
            m_offsets.resize(nNeed);
        CTempDCUse use(m_tempDC);
        // Measuring uses a different DC from painting, so the remembered font no longer applies.
        // The value -2 differs from the default marker -1 and makes the next SetFont really select
        // a font.
        m_nFontInDC = static_cast<UINT>(-2);
        const int nVisible = GetVisibleCount();
        // Rows have to be filled in ascending order without gaps, since each top is the previous
        // row's top plus its height.
        for (int r = m_nOffsetsValid + 1; r < nFill; ++r) {
            int nHeight = -1;
            // A height stored for the row in m_heights wins over the cells' own heights. Otherwise
            // the tallest cell decides, and cells in columns that are not visible do not count.
            if (auto hi = m_heights.find(r); hi != m_heights.end()) {
                nHeight = hi->second;
            } else if (auto it = m_items.find(r); it != m_items.end()) {
                for (size_t c = 0; c < it->second.size(); ++c) {
                    CItemData* pCell = it->second[c].get();
                    if (pCell == nullptr || DeclaredToVisible(static_cast<int>(c)) < 0 ||
                        DeclaredToVisible(static_cast<int>(c)) >= nVisible)
                        continue;
                    nHeight = std::max(nHeight, pCell->GetItemHeight(this, static_cast<int>(c)));
                }
            }
            // Rows with no stored height and no measurable cell take the default height.
            if (nHeight < 0)
                nHeight = h;
            OFFSET_SIZE& e = m_offsets[static_cast<size_t>(r)];
            e.nOffset = r == 0 ? 0
                               : m_offsets[static_cast<size_t>(r - 1)].nOffset +
                                     m_offsets[static_cast<size_t>(r - 1)].nHeight;
            e.nHeight = nHeight;
        }
        m_nOffsetsValid = nFill - 1;
        // Reset again because painting may have called this midway: the cached ID now describes
        // the measuring DC, and the painter's next SetFont must select its font afresh.
        m_nFontInDC = static_cast<UINT>(-2);
    }
    return m_offsets[static_cast<size_t>(nItem)];
}

// Asking for the last row fills the offset table for the whole list, so the first call after the
// cache is cleared measures all the rows.
int CGridCtrl::CalcListScrollHeight() {
    const int nCount = IMGetItemCount();
    if (nCount <= 0)
        return 0;
    const OFFSET_SIZE os = GetItemOffsetHeight(nCount - 1);
    return os.nOffset + os.nHeight;
}

// Binary search over the row offsets for the row at the vertical scroll position. The result is
// kept in m_nFirstVisible, where a negative value means it has to be searched again.
int CGridCtrl::GetFirstVisibleItem() {
    if (m_nFirstVisible >= 0)
        return m_nFirstVisible;
    if (m_nItemHeight == 0)
        return 0;
    const int p = GetScrollPos(SB_VERT);
    int lo = 0;
    int hi = IMGetItemCount() - 1;
    int nMid = 0;
    while (lo <= hi) {
        nMid = (lo + hi) / 2;
        const OFFSET_SIZE os = GetItemOffsetHeight(nMid);
        // Both ends are inclusive, so a position exactly on a border matches two rows. With rows
        // of 20 and a position of 20, either row 0 or row 1 can come back, depending on where the
        // search lands; painting therefore skips rows that turn out to lie above the view.
        if (p >= os.nOffset && p <= os.nOffset + os.nHeight)
            break;
        if (p < os.nOffset + os.nHeight)
            hi = nMid - 1;
        else
            lo = nMid + 1;
    }
    // No row matched, for instance when the position is beyond the content. The clamp gives the
    // last row, or 0 for an empty list.
    if (lo > hi)
        nMid = std::max(0, std::min(lo, IMGetItemCount() - 1));
    m_nFirstVisible = nMid;
    return nMid;
}

// The strip of row numbers is as wide as the largest number on show, so a vertical scroll may
// change its width.
int CGridCtrl::SetScrollPos(int nBar, int nPos, int bRedraw) {
    const int nResult = CxListCtrlBase::SetScrollPos(nBar, nPos, bRedraw);
    if (nBar == SB_VERT)
        OnCalcLeftAreaWidth();
    return nResult;
}

// Sizes the strip for the largest row number in view. The loop stops at the first row below the
// client area, and that zero-based index equals the one-based number of the last row shown: if
// rows 95 to 104 are visible, nRow ends at 105 and "105" is measured.
int CGridCtrl::OnCalcLeftAreaWidth() {
    if (GetSafeHwnd() == nullptr)
        return m_nLeftArea;
    CRect rcClient;
    GetClientRect(&rcClient);
    const int nCount = IMGetItemCount();
    int nRow = std::max(0, GetFirstVisibleItem());
    while (nRow < nCount && m_nItemHeight > 0) {
        const CRect rc = CxListCtrlBase::GetItemRect(nRow, -1, gorItem);
        if (rc.top >= rcClient.bottom)
            break;
        ++nRow;
    }
    CString sNumber;
    // An empty list still gets room for one digit.
    sNumber.Format(u"%d", std::max(nRow, 1));
    int nWidth = 0;
    {
        CClientDC dc(this);
        CFont* pOld = dc.SelectObject(&m_font);
        nWidth = dc.GetTextExtent(sNumber).cx + 6;
        // The old font goes back before the DC is destroyed, so that m_font is not left selected
        // in it.
        dc.SelectObject(pOld);
    }
    // The frame and the layout are redone only when the width really changes. Scrolling among
    // numbers of equal width costs no new layout.
    if (nWidth != m_nLeftArea) {
        m_nLeftArea = nWidth;
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, 0x37);
        PostReloadData(rlfLayout, 50);
    }
    return m_nLeftArea;
}

// Prepares the cached heights for the base class's reload. The offset table and the heights kept
// in the cells depend on each other, so both are dropped before the base class lays anything out.
void CGridCtrl::OnReloadData() {
    if (m_nReloadLock != 0)
        return;
    // With redraw off the header counts as hidden, and laying it out then never settles; the
    // pending flags wait for the end of batch mode.
    if (m_bBatch) {
        if (GetSafeHwnd() != nullptr)
            PostReloadData(0, 50);
        return;
    }
    // Changed items can shift every row's offset, so the table is discarded even when no layout
    // flag is pending.
    if ((m_dwPendingFlags & rlfItems) != 0)
        ClearOffsetCache(-1);
    if ((m_dwPendingFlags & (rlfInplace | rlfLayout)) != 0) {
        for (auto& e : m_items) {
            for (auto& p : e.second) {
                if (!p)
                    continue;
                p->ForgetHeight();
                // When a cell with an HTML drawer turns up and rlfInplace is not pending, this
                // pass ends early and asks for another one with that flag. With rlfInplace set the
                // condition is false, so that pass goes through all the cells and reaches the base
                // class.
                if (p->GetHtmlDrawer() != nullptr && (m_dwPendingFlags & rlfInplace) == 0) {
                    ClearOffsetCache(-1);
                    PostReloadData(rlfInplace, 50);
                    return;
                }
            }
        }
        ClearOffsetCache(-1);
    }
    CxListCtrlBase::OnReloadData();
}

// Paints row by row into pDC: background, content and grid lines of each cell, then the focus
// rectangles, the frame of the current cell and the wait message on top. pPaintDC, which may be
// null, serves to test what needs painting and to cut out the areas owned by child windows.
// Painting also creates in-place objects, moves the editor and records whether texts fit, so it
// changes state beyond the screen.
void CGridCtrl::OnDrawCtrl(CxMemDC* pDC, CPaintDC* pPaintDC) {
    HWND hFocus = ::GetFocus();
    // The editor is a separate window, so focus inside it has to count as focus of the grid, or
    // the focus marks would vanish during editing.
    const bool bFocused = hFocus == m_hWnd || (m_pEditor != nullptr && hFocus == m_pEditor->GetSafeHwnd());
    // A countdown: each paint uses up one step and repaints the header as well, until it reaches
    // zero.
    if (m_nHeaderRepaint > 0) {
        --m_nHeaderRepaint;
        if (m_header.GetSafeHwnd() != nullptr)
            m_header.Invalidate(FALSE);
    }
    if (m_nItemHeight == 0)
        return;
    const int nSaved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetBkColor(GetColor(clrControlWindow));
    pDC->SelectObject(&m_font);
    m_nFontInDC = static_cast<UINT>(-1);
    CRect rcList;
    GetListRect(rcList);
    CRect rcPaint = pDC->GetRect();

    const int nVisible = GetVisibleCount();
    // Column edges are the same for all rows, so they are taken once from row 0. The index is the
    // visible position, and decl leads back to the declared column that the item calls expect.
    std::vector<int> lefts(static_cast<size_t>(nVisible));
    std::vector<int> rights(static_cast<size_t>(nVisible));
    std::vector<int> decl(static_cast<size_t>(nVisible));
    for (int v = 0; v < nVisible; ++v) {
        const int c = VisibleToDeclared(v);
        decl[static_cast<size_t>(v)] = c;
        const CRect rc = CxListCtrlBase::GetItemRect(0, v, gorItem);
        lefts[static_cast<size_t>(v)] = rc.left;
        rights[static_cast<size_t>(v)] = rc.right;
    }
    const COLORREF crWindow = GetColor(clrControlWindow);
    const COLORREF crText = GetColor(clrControlText);
    const COLORREF crCursor = GetColor(clrCursorWindow);
    const COLORREF crSelected = GetColor(clrCursorWindow | clrmeDark);
    CPen gridPen(PS_SOLID, 1, GetColor(clrCursorFrame | clrmeLight));
    CPen* pOldPen = pDC->SelectObject(&gridPen);

    const int nCount = IMGetItemCount();
    const int nScroll = GetScrollPos(SB_VERT);
    CRect rcCurRow;
    CRect rcCurColumn;
    CRect rcCurCell;
    bool bEditorPainted = false;
    std::vector<LONGLONG> painted;
    auto isPainted = [&](LONGLONG key) {
        return std::find(painted.begin(), painted.end(), key) != painted.end();
    };

    // There is deliberately no row limit in the loop: rows past the end get the default height and
    // are drawn as empty cells until the list area is full.
    for (int nRow = std::max(0, GetFirstVisibleItem());; ++nRow) {
        const OFFSET_SIZE os = GetItemOffsetHeight(nRow);
        // Content offset to screen: with the list's top at 25, an offset of 200 and a scroll
        // position of 150, the row starts at y = 75.
        CRect rcRow(rcList.left, rcList.top + os.nOffset - nScroll, rcList.right, 0);
        rcRow.bottom = rcRow.top + os.nHeight;
        if (rcRow.top >= rcList.bottom || os.nHeight <= 0)
            break;
        // Done for rows on show even if they lie outside the area being painted, hence before the
        // Meets test below.
        if (nRow < nCount) {
            for (int v = 0; v < nVisible; ++v)
                CheckOnShowCreate(nRow, decl[static_cast<size_t>(v)],
                                  ItemsMapGetItemData(nRow, decl[static_cast<size_t>(v)], 0));
        }
        // Recorded before the row can be skipped, so the focus rectangle is known even when this
        // paint does not touch the current row.
        if (nRow == m_nCurRow)
            rcCurRow = rcRow;
        if (!Meets(rcRow, rcPaint))
            continue;
        CItemDataBase* pRowDef = GetItemDef(nRow, 0);
        for (int v = 0; v < nVisible; ++v) {
            const int nColumn = decl[static_cast<size_t>(v)];
            CRect rcCell(lefts[static_cast<size_t>(v)], rcRow.top, rights[static_cast<size_t>(v)],
                         rcRow.bottom);
            if (rcCell.right <= rcList.left || rcCell.left >= rcList.right)
                continue;
            CItemData* pCell = nRow < nCount ? ItemsMapGetItemData(nRow, nColumn, 0) : nullptr;
            int nCellRow = nRow;
            int nCellColumn = nColumn;
            if (pCell != nullptr) {
                CSize span;
                const LONGLONG owner = pCell->IsGrouped();
                // A group owner covers its span up to the cell at row + cy - 1, column + cx - 1:
                // an owner at row 3, column 1 with cx = 2 and cy = 3 ends at row 5, column 2. Its
                // key holds the row in the upper 32 bits and the column in the lower 32, the same
                // form in which IsGrouped names the owner.
                if (pCell->IsGroupOwner(span)) {
                    const CRect rcEnd = GetItemRect(nRow + span.cy - 1, nColumn + span.cx - 1, gorItem);
                    rcCell.right = std::max(rcCell.right, rcEnd.right);
                    rcCell.bottom = std::max(rcCell.bottom, rcEnd.bottom);
                    painted.push_back((static_cast<LONGLONG>(nRow) << 32) | static_cast<ULONG>(nColumn));
                } else if (owner != -1) {
                    // The owner's picture already covers this cell; painting here would wipe part
                    // of it.
                    if (isPainted(owner))
                        continue;
                    // The owner has not been painted in this pass, for example because it is
                    // scrolled out above. The first member reached then paints the whole group
                    // from the owner's position, and the key recorded below keeps the other
                    // members from repeating it.
                    nCellRow = static_cast<int>(owner >> 32);
                    nCellColumn = static_cast<int>(owner & 0xFFFFFFFF);
                    CItemData* pOwner = ItemsMapGetItemData(nCellRow, nCellColumn, 0);
                    if (pOwner != nullptr && pOwner->IsGroupOwner(span)) {
                        const CRect rcStart = GetItemRect(nCellRow, nCellColumn, gorItem);
                        const CRect rcEnd =
                            GetItemRect(nCellRow + span.cy - 1, nCellColumn + span.cx - 1, gorItem);
                        rcCell = CRect(rcStart.left, rcStart.top, rcEnd.right, rcEnd.bottom);
                        pCell = pOwner;
                    } else {
                        nCellRow = nRow;
                        nCellColumn = nColumn;
                    }
                    painted.push_back(owner);
                }
                if (bFocused && nRow == m_nCurRow) {
                    const CRect rcPrev = rcCurRow;
                    rcCurRow.UnionRect(&rcPrev, &rcCell);
                }
            }
            if (nColumn == m_nCurColumn) {
                const CRect rcPrev = rcCurColumn;
                // The rectangle starts out empty, so the first cell is copied and later ones are
                // joined to it.
                if (rcPrev.IsRectEmpty())
                    rcCurColumn = rcCell;
                else
                    rcCurColumn.UnionRect(&rcPrev, &rcCell);
            }
            // Compared with the owner's position for a grouped cell, so the frame surrounds the
            // whole group and not the member it was painted from.
            if (nCellRow == m_nCurRow && nCellColumn == m_nCurColumn)
                rcCurCell = rcCell;
            // Cells outside the area being painted keep what the window shows (a move repaints only
            // the rows and columns it changes).
            const bool bEditorHere =
                m_pEditor != nullptr && nCellRow == m_nLastEditRow && nCellColumn == m_nLastEditColumn;
            // The editor's cell is let through even when nothing in it needs painting:
            // bEditorPainted has to be set for it, or the end of this method would shrink the
            // editor to nothing.
            if (!bEditorHere && pPaintDC != nullptr && !::RectVisible(pPaintDC->m_hDC, &rcCell))
                continue;
            // Colours.
            CItemDataBase* pColumnDef = m_columns[static_cast<size_t>(nCellColumn)].get();
            // The value -1 stands for no colour set. The cell's text colour comes first, then the
            // column's, then the default.
            COLORREF crCellText = crText;
            if (pCell != nullptr && pCell->GetTextColor() != static_cast<COLORREF>(-1))
                crCellText = pCell->GetTextColor();
            else if (pColumnDef->GetTextColor() != static_cast<COLORREF>(-1))
                crCellText = pColumnDef->GetTextColor();
            // For the background the row's definition comes before the column's, and the window
            // colour is last.
            COLORREF crBase = crWindow;
            if (pRowDef != nullptr && pRowDef->GetBkColor() != static_cast<COLORREF>(-1))
                crBase = pRowDef->GetBkColor();
            else if (pColumnDef->GetBkColor() != static_cast<COLORREF>(-1))
                crBase = pColumnDef->GetBkColor();
            COLORREF crBack = crBase;
            // Transparency is a percentage, so 25 becomes 0.25 in the mix of the cell's colour
            // with the base chosen above. The tints below work on this result in turn: first the
            // cross of current row and column, then the selection.
            if (pCell != nullptr && pCell->GetBkColor() != static_cast<COLORREF>(-1))
                crBack = ColorMix(pCell->GetBkColor(), crBase, pCell->GetTransparency() / 100.0);
            if (nRow == m_nCurRow || nColumn == m_nCurColumn)
                crBack = ColorMix(crBack, crCursor, 0.2);
            // The current cell is left out of the selection tint so that it stands out within a
            // selected range.
            if (IsItemSelected(nCellRow, nCellColumn) &&
                !(nCellRow == m_nCurRow && nCellColumn == m_nCurColumn))
                crBack = ColorMix(crBack, crSelected, 0.5);
            pDC->FillSolidRect(&rcCell, crBack);
            // Content.
            if (nRow < nCount && pCell != nullptr) {
                // In-place objects are created when their cell is first painted, so cells never
                // scrolled into view cost no window. Cells marked as remove-inactive are left to
                // be drawn as text, and batch mode puts creation off.
                if (!pCell->IsRemoveInactive() && pCell->GetRuntimeClass() != nullptr &&
                    pCell->m_pObject == nullptr && !m_bBatch)
                    CreateInplaceObject(nCellRow, nCellColumn, pCell);
                const bool bEditorCell =
                    m_pEditor != nullptr && nCellRow == m_nLastEditRow && nCellColumn == m_nLastEditColumn;
                if (bEditorCell) {
                    CRect rcEditor = rcCell;
                    rcEditor.InflateRect(1, 1);
                    CRect rcNow;
                    m_pEditor->GetWindowRect(&rcNow);
                    ScreenToClient(&rcNow);
                    // The editor is moved only when its place differs. An unconditional move with
                    // repaint on each paint would cause needless redrawing.
                    if (rcNow != rcEditor)
                        m_pEditor->MoveWindow(&rcEditor, TRUE);
                    bEditorPainted = true;
                    // Cutting the editor's area out of the window's DC keeps output through that
                    // DC from covering the child window. In-place objects below are treated the
                    // same way, using the rectangle they really occupy after being placed.
                    if (pPaintDC != nullptr)
                        pPaintDC->ExcludeClipRect(&rcEditor);
                } else if (pCell->m_pObject != nullptr) {
                    CRect rcObject = rcCell;
                    pCell->m_pObject->IOSetObjectRect(rcObject);
                    CRect rcNow;
                    pCell->m_pObject->IOGetNowRect(rcNow);
                    if (pPaintDC != nullptr)
                        pPaintDC->ExcludeClipRect(&rcNow);
                    // The object shows the content itself, so the cell counts as fitting and
                    // GetTipText offers no tip for it.
                    pCell->SetTextFit(1);
                } else {
                    CRect rcText = rcCell;
                    rcText.DeflateRect(kSmallMargin, 1);
                    SetFont(pDC, pCell->GetFont());
                    pDC->SetTextColor(crCellText);
                    const DWORD dwAlign = IMGetItemDrawStyle(nCellRow, nCellColumn);
                    // The fit is worked out here only while the cell has no measured height and no
                    // HTML drawer. The measuring rectangle starts with zero height and is enlarged
                    // by DrawText without drawing anything; the outcome decides later whether a
                    // tip appears.
                    if (!pCell->IsHeightMeasured() && pCell->GetHtmlDrawer() == nullptr) {
                        CRect rcMeasure(rcText.left, rcText.top, rcText.right, rcText.top);
                        pDC->DrawText(pCell->GetText(), &rcMeasure, dwAlign | kMeasureFormat);
                        pCell->SetTextFit(rcMeasure.Width() <= rcText.Width() &&
                                          rcMeasure.Height() <= rcText.Height());
                    }
                    if (CPPHtmlDrawer* pHtml = pCell->GetHtmlDrawer()) {
                        SIZE size{};
                        // A column narrower than its margins would give a negative width: 3 pixels
                        // less 2 * 2 is -1, which is raised to 1.
                        pHtml->SetMaxWidth(std::max(1, static_cast<int>(rcText.Width())));
                        // The preparing call must come first, since the drawing call only puts out
                        // what was prepared for this text and width.
                        pHtml->PrepareOutput(pDC->m_hDC, pCell->GetText(), &size);
                        pHtml->DrawPreparedOutput(pDC->m_hDC, &rcText);
                    } else {
                        // Clipped to the cell, not to the text's rectangle: the accents over capitals
                        // rise above the font's ascent.
                        const int nCellDC = pDC->SaveDC();
                        // The last pixel column and row stay outside the clip because the grid
                        // lines run there.
                        const CRect rcClip(rcCell.left, rcCell.top, rcCell.right - 1, rcCell.bottom - 1);
                        pDC->IntersectClipRect(&rcClip);
                        pDC->DrawText(pCell->GetText(), &rcText, dwAlign | kCellFormat | DT_NOCLIP);
                        pDC->RestoreDC(nCellDC);
                    }
                }
            }
            // Grid lines.
            pDC->MoveTo(rcCell.right - 1, rcCell.top);
            pDC->LineTo(rcCell.right - 1, rcCell.bottom - 1);
            pDC->LineTo(rcCell.left - 1, rcCell.bottom - 1);
        }
    }
    if (bFocused) {
        if (!rcCurRow.IsRectEmpty()) {
            CRect rc = rcCurRow;
            rc.top -= 1;
            pDC->DrawFocusRect(&rc);
        }
        if (!rcCurColumn.IsRectEmpty()) {
            CRect rc = rcCurColumn;
            rc.left += 1;
            pDC->DrawFocusRect(&rc);
        }
    }
    if (m_nCurRow >= 0 && m_nCurColumn >= 0 && !rcCurCell.IsRectEmpty()) {
        // Thick only over the grid lines and the margins beside the text: a row has no free pixel
        // above or below its text, whose accents (the breve of "Й") rise above the font's ascent.
        const CRect rc(rcCurCell.left - 1, rcCurCell.top - 1, rcCurCell.right, rcCurCell.bottom);
        CPen framePen(PS_SOLID, 1, crText);
        CPen* pPrev = pDC->SelectObject(&framePen);
        // With the null brush Rectangle draws just the outline and leaves the cell's content
        // standing.
        pDC->SelectStockObject(NULL_BRUSH);
        pDC->Rectangle(&rc);
        if (bFocused) {
            // For a cell from x = 100 to 180 the outline rectangle spans 99 to 180; the left bar
            // fills pixels 99 to 101 and the right bar 178 to 180.
            const CRect rcLeft(rc.left, rc.top, rc.left + 3, rc.bottom);
            const CRect rcRight(rc.right - 2, rc.top, rc.right + 1, rc.bottom);
            pDC->FillSolidRect(&rcLeft, crText);
            pDC->FillSolidRect(&rcRight, crText);
        }
        // The pen is a local object and has to leave the DC before it is destroyed.
        pDC->SelectObject(pPrev);
    }
    pDC->SelectObject(pOldPen);
    pDC->RestoreDC(nSaved);
    m_nFontInDC = static_cast<UINT>(-1);
    // Drawn last so that it lies over the cells. The text is at most 300 wide and is centred by
    // its prepared size: in a list 500 wide, a text of 200 starts 150 from the left.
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
        rcBox.InflateRect(4 * kSmallMargin, 4 * kSmallMargin);
        pDC->Rectangle(&rcBox);
        m_htmlDrawer.DrawPreparedOutput(pDC->m_hDC, &rcText);
    }
    // The editor's cell was not reached in this paint, for instance because it is scrolled away.
    // The window is reduced to zero size and not destroyed, so a later paint that reaches the cell
    // moves it back into place.
    if (m_pEditor != nullptr && !bEditorPainted)
        m_pEditor->MoveWindow(0, 0, 0, 0, FALSE);
}

// Keeps frame painting off the client area and off the strips beside and below it, up to one pixel
// from the window's edge.
void CGridCtrl::OnExcludeClipRect(CDC* pDC, CRect& rcClient, CRect& rcWindow) {
    CRect rcExtended = rcClient;
    rcExtended.right = rcWindow.right - 1;
    rcExtended.bottom = rcWindow.bottom - 1;
    // With strips on both sides, two overlapping rectangles are cut out instead of one, so the
    // corner square stays paintable. For a client area ending at 300, 200 in a window of 318 by
    // 218, the corner from 300, 200 to 317, 217 is left.
    if (rcClient.right != rcExtended.right && rcClient.bottom != rcExtended.bottom) {
        const CRect rcDown(rcClient.left, rcClient.top, rcClient.right, rcExtended.bottom);
        const CRect rcAcross(rcClient.left, rcClient.top, rcExtended.right, rcClient.bottom);
        pDC->ExcludeClipRect(&rcDown);
        pDC->ExcludeClipRect(&rcAcross);
    } else {
        pDC->ExcludeClipRect(&rcExtended);
    }
}

// Paints what surrounds the client area: the strip of row numbers, the menu button and the
// outline. Everything is in window coordinates with the origin at the window's corner, so client
// rectangles are converted first. The clip is set on pWindowDC while the drawing goes to pDC.
void CGridCtrl::OnDrawNC(CxMemDC* pDC, CDC* pWindowDC) {
    CFont* pOldFont = pDC->SelectObject(&m_font);
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
    CRect rcClient;
    GetClientRect(&rcClient);
    ClientToWindow(rcClient);
    OnExcludeClipRect(pWindowDC, rcClient, rcWindow);
    const int nTop = m_nBorderY;
    const CRect rcLeft(m_nBorderX, nTop, m_nLeftArea + m_nBorderX, rcWindow.bottom - nTop);
    pDC->FillSolidRect(&rcLeft, GetColor(clrDialog));
    CPen linePen(PS_SOLID, 1, GetColor(clrFrame | clrmeDark));
    CPen* pOldPen = pDC->SelectObject(&linePen);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(GetColor(clrControlText));
    const int nCount = IMGetItemCount();
    if (m_nItemHeight > 0) {
        for (int nRow = std::max(0, GetFirstVisibleItem()); nRow < nCount; ++nRow) {
            CRect rc = CxListCtrlBase::GetItemRect(nRow, -1, gorItem);
            // Item rectangles are relative to the client area; adding its top in the window lines
            // each number up with its row.
            rc.OffsetRect(0, rcClient.top);
            rc.left = rcLeft.left;
            rc.right = rcLeft.right - 2;
            if (rc.top >= rcLeft.bottom)
                break;
            // The first row from the search may lie wholly above the client area.
            if (rc.bottom <= rcClient.top)
                continue;
            CString sNumber;
            sNumber.Format(u"%d", nRow + 1);
            CRect rcText = rc;
            rcText.DeflateRect(0, 1);
            pDC->DrawText(sNumber, &rcText, kNumberFormat);
            pDC->MoveTo(rc.left - 2 + 2, rc.bottom - 2);
            pDC->LineTo(rc.left + m_nLeftArea - 2, rc.bottom - 2);
        }
    }
    pDC->MoveTo(m_nLeftArea, 0);
    pDC->LineTo(m_nLeftArea, rcWindow.bottom);
    CRect rcButton(m_nBorderX, m_nBorderY, m_nLeftArea, m_nHeaderBottom + 1 + m_nBorderY);
    // Kept relative to the client area, where the strip has negative x, as in GetMouseOver. With a
    // border of 1 and a strip of 30, the button's x range of 1 to 30 becomes -30 to -1.
    m_rcMenuButton = CRect(rcButton.left - m_nLeftArea - 1, rcButton.top - m_nBorderY,
                           rcButton.right - m_nLeftArea - 1, rcButton.bottom - m_nBorderY);
    pDC->FillSolidRect(&rcButton, GetColor(clrDialog | clrmeLight));
    if (CDrawer* pDrawer = GetDrawer(); pDrawer != nullptr && rcButton.Height() > 0) {
        // The pressed look needs both the mouse button down and the pointer over the menu button.
        const MOSTATUS nState = m_bOverMenuButton ? (m_bMouseDown ? msPressed : msOver) : msNowhere;
        pDrawer->DrawMenuButton(pDC, rcButton, nState);
    }
    pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(&rcWindow);
    pDC->SelectObject(pOldPen);
    pDC->SelectObject(pOldFont);
    m_nFontInDC = static_cast<UINT>(-1);
}

// Hit test that also chooses m_hCursor. Negative x lies in the strip of row numbers and is handled
// here: 6 means a border that can be dragged, with nRow the row above it, and 7 the strip itself.
// Other points go to the base class, whose result 3 is reported as 7. nColumn is a declared
// column, or -1.
int CGridCtrl::GetMouseOver(CPoint point, int& nRow, int& nColumn) {
    m_hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    nRow = -1;
    nColumn = -1;
    if (point.x < 0 && point.y > m_nHeaderBottom) {
        CRect rcClient;
        GetClientRect(&rcClient);
        const int nCount = IMGetItemCount();
        const int nDrag = 2 * ::GetSystemMetrics(SM_CYDOUBLECLK);
        int nPrevBottom = rcClient.top + m_nHeaderBottom + 1;
        int nPrevHeight = m_nItemHeight;
        for (int r = std::max(0, GetFirstVisibleItem()); m_nItemHeight > 0; ++r) {
            CRect rc = CxListCtrlBase::GetItemRect(r, -1, gorItem);
            // One step past the last row is taken on purpose: this imaginary row of default height
            // lets the last real row's lower border be grabbed.
            if (r >= nCount) {
                const CRect rcLast =
                    nCount > 0 ? CxListCtrlBase::GetItemRect(nCount - 1, -1, gorItem) : CRect();
                rc.top = nCount > 0 ? rcLast.bottom : rc.top;
                rc.bottom = rc.top + m_nItemHeight;
            }
            if (rc.top > rcClient.bottom)
                break;
            const int up = std::min(static_cast<int>(nPrevHeight / 2.5), nDrag);
            // The grab zone is 1/2.5 of the row's height, capped by nDrag, so part of a low row
            // still answers as the row itself: a row of 10 pixels gives 4.
            const int down = std::min(static_cast<int>(rc.Height() / 2.5), nDrag);
            // Dragging a border resizes the row above it, hence r > 0 and nRow = r - 1. This test
            // precedes the plain row test because the zone overlaps row r, which would otherwise
            // claim the point.
            if ((m_dwExStyle & gsRowSizing) != 0 && m_nTracking == 0 && r > 0 && point.y > nPrevBottom - up &&
                point.y < rc.top + down) {
                nRow = r - 1;
                nColumn = -1;
                HCURSOR hSize = ::LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(kRowSizeCursor));
                m_hCursor = hSize != nullptr ? hSize : ::LoadCursor(nullptr, IDC_SIZENS);
                return 6;
            }
            if (point.y >= rc.top && point.y < rc.bottom) {
                // Below the data the strip is still hit, but no row is named.
                nRow = r < nCount ? r : -1;
                return 7;
            }
            nPrevBottom = rc.bottom;
            nPrevHeight = rc.Height();
            if (r >= nCount)
                break;
        }
        return 7;
    }
    int nItem = -1;
    int nIndex = -1;
    const int nHit = CxListCtrlBase::GetMouseOver(point, nItem, nIndex);
    nRow = nItem;
    if (nHit == 2 || nHit == 0) {
        // Column edges do not depend on the row, so row 0 serves for the search even when the
        // point is below the last row.
        for (int v = 0; v < GetVisibleCount(); ++v) {
            const CRect rc = CxListCtrlBase::GetItemRect(0, v, gorItem);
            if (point.x >= rc.left && point.x < rc.right) {
                nColumn = VisibleToDeclared(v);
                break;
            }
        }
    }
    return nHit == 3 ? 7 : nHit;
}

// Repaints only the band of one row and the band of one column, which is all that a move of the
// current cell alters. Call it for both the old and the new position; a negative index leaves out
// its band.
void CGridCtrl::InvalidateCross(int nRow, int nColumn) {
    if (GetSafeHwnd() == nullptr)
        return;
    CRect rcList;
    GetListRect(rcList);
    // The current cell's frame reaches 2 pixels beyond the cell.
    if (nRow >= 0) {
        CRect rc = CxListCtrlBase::GetItemRect(nRow, -1, gorItem);
        rc.left = rcList.left;
        rc.right = rcList.right;
        rc.InflateRect(0, 3);
        InvalidateRect(&rc, FALSE);
    }
    if (nColumn >= 0) {
        CRect rc = GetItemRect(std::max(nRow, 0), nColumn, gorItem);
        rc.top = rcList.top;
        rc.bottom = rcList.bottom;
        rc.InflateRect(3, 0);
        InvalidateRect(&rc, FALSE);
    }
}

// Scrolls sideways just far enough to show the column and returns 1 if it had to scroll.
int CGridCtrl::EnsureVisibleCol(int nColumn) {
    if (nColumn < 0)
        return 0;
    CRect rcList;
    GetListRect(rcList);
    const CRect rc = GetItemRect(std::max(0, m_nCurRow), nColumn, gorItem);
    const int w = rcList.Width();
    if (rc.left >= 0 && rc.right <= w)
        return 0;
    // In a view 300 wide, a column from 280 to 360 shifts by min(280, 60) = 60. One from 50 to 400
    // is wider than the view and shifts by min(50, 100) = 50, so its left edge stays in sight. A
    // column starting at -40 shifts back by 40.
    const int nShift =
        rc.right > w ? std::min(static_cast<int>(rc.left), static_cast<int>(rc.right) - w) : rc.left;
    SetScrollPos(SB_HORZ, std::max(0, GetScrollPos(SB_HORZ) + nShift), TRUE);
    Invalidate(FALSE);
    // Must follow the scroll, because the windows' visibility and clipping are computed from the
    // new cell positions.
    UpdateRegions();
    PostReloadData(rlfHScroll, 50);
    OnReloadData();
    return 1;
}

int CGridCtrl::EnsureVisible(int nRow, int nColumn) {
    // Both calls are made before the results are joined; a short-circuiting || around the calls
    // would skip the column whenever the row had scrolled.
    const int a = nRow >= 0 ? CxListCtrlBase::EnsureVisible(nRow) : 0;
    const int b = EnsureVisibleCol(nColumn);
    return a || b;
}

// Child windows are not clipped by the grid's own painting, so those of cells outside the list
// area are hidden, and those partly above it get a region that removes their upper part. Otherwise
// they would cover the header.
void CGridCtrl::UpdateRegions() {
    if (GetSafeHwnd() == nullptr || !IsWindowVisible())
        return;
    CRect rcList;
    GetListRect(rcList);
    for (auto& e : m_items) {
        for (size_t c = 0; c < e.second.size(); ++c) {
            CItemData* pCell = e.second[c].get();
            if (pCell == nullptr || pCell->m_pObject == nullptr)
                continue;
            CWnd* pWnd = pCell->m_pObject->IOGetWnd();
            if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr)
                continue;
            const CRect rcCell = GetItemRect(e.first, static_cast<int>(c), gorItem);
            if (Meets(rcCell, rcList)) {
                if (!pWnd->IsWindowVisible())
                    pWnd->ShowWindow(SW_SHOWNA);
                // With the cell's top at 10 and the list's top at 25, the first 15 pixels are cut
                // off. The clamp gives 0 for a cell lying fully below the top edge.
                const int nSkip = std::clamp(static_cast<int>(rcList.top - rcCell.top), 0,
                                             static_cast<int>(rcCell.Height()));
                CRgn rgn;
                // Only the upper edge matters; the right and bottom limits are simply larger than
                // a cell is expected to be.
                rgn.CreateRectRgn(0, nSkip, 10000, 10000);
                pCell->m_pObject->IOSetWindowRgn(rgn);
            } else if (pWnd->IsWindowVisible()) {
                pWnd->ShowWindow(SW_HIDE);
            }
        }
    }
}

// Returns 1 when the tip has to change: either sText and rect are filled in, or rect is empty
// because the pointer has left the cells. Returns 0 when there is nothing new to show. The last
// cell visited is kept in m_nTipRow and m_nTipColumn.
int CGridCtrl::GetTipText(CPoint point, CString& sText, CRect& rect) {
    int nRow = -1;
    int nColumn = -1;
    if (GetMouseOver(point, nRow, nColumn) != 2 || nColumn < 0) {
        rect.SetRectEmpty();
        // Leaving the cells is reported once; after the reset further calls return 0.
        if (m_nTipRow != -1) {
            m_nTipRow = m_nTipColumn = -1;
            return 1;
        }
        return 0;
    }
    if ((nRow == m_nTipRow && nColumn == m_nTipColumn) || (nRow == m_nCurRow && nColumn == m_nCurColumn)) {
        m_nTipRow = nRow;
        m_nTipColumn = nColumn;
        return 0;
    }
    m_nTipRow = nRow;
    m_nTipColumn = nColumn;
    CItemData* pCell = ItemsMapGetItemData(nRow, nColumn, 0);
    // The fit flag is recorded by painting, so this relies on the cell having been drawn. A text
    // that is fully visible gets no tip.
    if (pCell == nullptr || pCell->IsTextFit())
        return 0;
    sText = pCell->GetText();
    rect = GetItemRect(nRow, nColumn, gorItem);
    return 1;
}

// Takes a visible position and returns the widest need among the stored cells of that column, or
// -1 if there are none. Rows may hold fewer cells than there are columns, hence the size check.
int CGridCtrl::GetBestColumnWidth(int nVisible) {
    const int nColumn = VisibleToDeclared(nVisible);
    int nBest = -1;
    for (auto& e : m_items) {
        if (nColumn < 0 || nColumn >= static_cast<int>(e.second.size()) ||
            !e.second[static_cast<size_t>(nColumn)])
            continue;
        nBest = std::max(nBest, e.second[static_cast<size_t>(nColumn)]->GetBestWidth(this, nColumn));
    }
    return nBest;
}

// Finds the neighbour by its position on screen, not by its index. With columns at x = 0, 80 and
// 200, going right from 80 gives the one at 200, and going left from 0 gives -1: there is no
// wrapping around.
int CGridCtrl::GetNextCol(int nColumn, int bLeft) {
    const int nVisible = DeclaredToVisible(nColumn);
    const int nCount = GetVisibleCount();
    if (nCount == 0)
        return -1;
    const CRect rcHere = nVisible >= 0 ? CxListCtrlBase::GetItemRect(0, nVisible, gorItem) : CRect();
    int nBest = -1;
    int nBestX = 0;
    for (int v = 0; v < nCount; ++v) {
        const CRect rc = CxListCtrlBase::GetItemRect(0, v, gorItem);
        // The starting column is not visible, so there is no place to move from: going left begins
        // at the rightmost column, going right at the leftmost.
        if (nVisible < 0) {
            if (nBest < 0 || (bLeft ? rc.left > nBestX : rc.left < nBestX)) {
                nBest = v;
                nBestX = rc.left;
            }
            continue;
        }
        if (v == nVisible)
            continue;
        const bool bSide = bLeft ? rc.left < rcHere.left : rc.left > rcHere.left;
        // Among the columns on the wanted side the nearest wins: the greatest left edge when going
        // left, the smallest when going right.
        if (bSide && (nBest < 0 || (bLeft ? rc.left > nBestX : rc.left < nBestX))) {
            nBest = v;
            nBestX = rc.left;
        }
    }
    return nBest < 0 ? -1 : VisibleToDeclared(nBest);
}
