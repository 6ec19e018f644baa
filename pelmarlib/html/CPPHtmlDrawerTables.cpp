// The drawer's tables: finding their ends, counting rows and columns, cell attributes, column
// widths and row heights, and drawing rows and cells with borders and backgrounds.
#include "pelmarlib/html/CPPHtmlDrawer.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The attribute text of the opening tag at the start of a table, row or cell text, and the
// position after that tag.
CString OpeningTagProps(const CPPHtmlDrawer& d, const CString& text, int& nAfter) {
    // Reading starts at the first character, so the text must begin with the tag itself; the
    // callers cut their table, row and cell texts that way.
    nAfter = 0;
    CString body = d.GetTagBody(text, nAfter);
    return d.SplitTag(body);
}

// Entries past the end are ignored. The cap leaves headroom: two capped sums still add up within
// an int.
int Sum(const std::vector<int>& v, int from, int count) {
    long long s = 0;
    for (int i = from; i < from + count && i < static_cast<int>(v.size()); ++i) {
        s += v[i];
    }
    return static_cast<int>(std::min<long long>(s, 0x3FFFFFFF));
}

// The widths the columns may take out of room pixels: fixed columns and those within an even share
// keep theirs, the others share what is left evenly. Empty when no column can be narrowed.
std::vector<int> FitColumns(const std::vector<int>& width, const std::vector<BOOL>& fixed, int room) {
    std::vector<int> limit(width);
    std::vector<size_t> flexible;
    for (size_t c = 0; c < width.size(); ++c) {
        if (fixed[c]) {
            // Fixed columns take their width first; what remains is for the others.
            room -= width[c];
        } else {
            flexible.push_back(c);
        }
    }
    if (flexible.empty() || room <= 0) {
        return {};
    }
    // Narrowest first, so columns that need less than an even share are settled early and the part
    // they leave unused goes to the wider ones.
    std::stable_sort(flexible.begin(), flexible.end(),
                     [&](size_t a, size_t b) { return width[a] < width[b]; });
    size_t i = 0;
    for (; i < flexible.size(); ++i) {
        // With widths 50, 300 and 400 in 450 pixels, 50 is within 450 / 3 and leaves 400; 300
        // exceeds 400 / 2, so the last two are limited to 200 each.
        if (width[flexible[i]] > room / static_cast<int>(flexible.size() - i)) {
            break;
        }
        room -= width[flexible[i]];
    }
    if (i == flexible.size()) {
        return {};
    }
    for (size_t k = i; k < flexible.size(); ++k) {
        // Dividing by the columns still to come hands out the remainder too: 401 for two columns
        // gives 200 and 201. The lower bound of 1 matters because DrawHtmlTableCell takes a limit
        // of 0 as none.
        const int share = room / static_cast<int>(flexible.size() - k);
        limit[flexible[k]] = std::max(1, share);
        room -= share;
    }
    return limit;
}

} // namespace

// The ends below walk the tags once from where they start: a nested table is passed over whole,
// and a tag is never searched again from an earlier place.

void CPPHtmlDrawer::SearchEndOfTable(const CString& str, int& nIndex) const {
    const int n = str.GetLength();
    // The search begins behind the six characters that open the tag, and that tag is already
    // counted as depth 1.
    int depth = 1;
    int i = nIndex + 6;
    while (i < n) {
        const int which = SearchFirstTag(str, i, {u"/table", u"table"});
        if (which < 0) {
            break;
        }
        if (which == 1) {
            ++depth;
            i += 6;
            continue;
        }
        // The end tag that brings the depth to zero is this table's own. nIndex is left at its
        // start, not behind it.
        if (--depth == 0) {
            nIndex = i;
            return;
        }
        i += 7;
    }
    // A table that is not closed runs to the end of the text.
    nIndex = n;
}

// Works like SearchEndOfTable, but for a tr tag. A table inside a cell is passed over as a whole,
// so its rows are not mistaken for the end of this one.
void CPPHtmlDrawer::SearchEndOfRow(const CString& str, int& nIndex) const {
    const int n = str.GetLength();
    int depth = 1;
    int i = nIndex + 3;
    while (i < n) {
        const int which = SearchFirstTag(str, i, {u"tr", u"/tr", u"table"});
        if (which < 0) {
            break;
        }
        if (which == 2) {
            SearchEndOfTable(str, i);
            // SearchEndOfTable stops at the start of the end tag or at n. One step on is enough,
            // since a table's end tag is not among the tags searched for here.
            ++i;
            continue;
        }
        if (which == 0) {
            ++depth;
            i += 3;
            continue;
        }
        if (--depth == 0) {
            nIndex = i;
            return;
        }
        i += 4;
    }
    nIndex = n;
}

// No depth is counted for cells: with nested tables skipped, the first td end tag is taken as the
// cell's own. If there is none, the cell takes the rest of the text.
void CPPHtmlDrawer::SearchEndOfCell(const CString& str, int& nIndex) const {
    const int n = str.GetLength();
    int i = nIndex + 3;
    while (i < n) {
        const int which = SearchFirstTag(str, i, {u"/td", u"table"});
        if (which < 0) {
            break;
        }
        if (which == 1) {
            SearchEndOfTable(str, i);
            ++i;
            continue;
        }
        nIndex = i;
        return;
    }
    nIndex = n;
}

// Counts the grid that the measuring pass allocates: cx is the largest sum of colspans in a row,
// cy the number of rows. A row with a plain cell and one of colspan 3 counts 4 columns. Cells are
// jumped with SearchEndOfCell, so the rows of nested tables are not counted.
SIZE CPPHtmlDrawer::GetTableDimensions(const CString& sTable) {
    int cols = 0;
    int rows = 0;
    int pos = 0;
    const int n = sTable.GetLength();
    while (pos < n && SearchTag(sTable, pos, u"tr")) {
        ++rows;
        pos += 3;
        int count = 0;
        // The row's next "</tr>" at or after pos: found again only once pos has passed it, not for
        // every cell (the first one from pos is the same while pos stays before it).
        int endTr = -1;
        BOOL bEndTr = FALSE;
        while (pos < n) {
            if (endTr < pos) {
                endTr = pos;
                bEndTr = SearchTag(sTable, endTr, u"/tr");
            }
            int td = pos;
            // A cell that starts behind the row's end tag belongs to a later row.
            if (!SearchTag(sTable, td, u"td") || (bEndTr && td > endTr)) {
                break;
            }
            int after = td;
            CString body = GetTagBody(sTable, after);
            CString props = SplitTag(body);
            // AnalyseCellParam writes to the style it is given, so a copy is used and the current
            // style stays as it is.
            _STRUCT_CHANGESTYLE scratch = m_defStyle;
            const SIZE span = AnalyseCellParam(props, scratch, FALSE);
            count += std::clamp<int>(span.cx, 1, kMaxTableSide);
            SearchEndOfCell(sTable, td);
            pos = td;
            if (count > kMaxTableSide) {
                break;
            }
        }
        cols = std::max(cols, count);
        // Stops a huge table early. The result is then above a limit, and DrawHtmlTable, which
        // tests the same limits, gives the table no cells.
        if (rows > kMaxTableSide || cols > kMaxTableSide ||
            static_cast<long long>(rows) * cols > kMaxTableCells) {
            break;
        }
    }
    return SIZE{cols, rows};
}

// Reads the attributes of a table, row or cell into cs in the order written, and returns colspan
// in cx and rowspan in cy, 1 when not given. bTable decides whether padding, spacing and
// background image are understood or the two spans; the other names work either way.
SIZE CPPHtmlDrawer::AnalyseCellParam(CString& sProperties, _STRUCT_CHANGESTYLE& cs, BOOL bTable) {
    SIZE span{1, 1};
    int i = 0;
    while (i < sProperties.GetLength()) {
        CString name;
        CString value = GetNextProperty(sProperties, i, name);
        if (bTable && name == u"cellpadding") {
            cs.nCellPadding = std::clamp(GetLengthUnit(value, cs.nCellPadding), 0, kMaxPixels);
        } else if (bTable && name == u"cellspacing") {
            cs.nCellSpacing = std::clamp(GetLengthUnit(value, cs.nCellSpacing), 0, kMaxPixels);
        } else if (bTable && name == u"background") {
            cs.strBkImage = GetStyleString(value, cs.strBkImage);
        } else if (!bTable && name == u"rowspan") {
            // The lower bound turns a span of 0 into 1, so a cell takes up at least its own slot.
            span.cy = std::clamp(GetLengthUnit(value, 1), 1, kMaxTableSide);
        } else if (!bTable && name == u"colspan") {
            span.cx = std::clamp(GetLengthUnit(value, 1), 1, kMaxTableSide);
        } else if (name == u"border") {
            cs.nBorderWidth = std::clamp(GetLengthUnit(value, cs.nBorderWidth), 0, kMaxPixels);
            // Keeps width and style in step as ApplyTextStyle does, so a border of 2 on its own
            // gives a solid line.
            if (cs.nBorderWidth == 0) {
                cs.nBorderStyle = 0;
            } else if (cs.nBorderStyle == 0) {
                cs.nBorderStyle = CPPDrawManager::PEN_SOLID;
            }
        } else if (name == u"borderstyle") {
            cs.nBorderStyle = StyleBorder(value, cs.nBorderStyle);
            if (cs.nBorderStyle != 0 && cs.nBorderWidth == 0) {
                cs.nBorderWidth = 1;
            }
        } else if (name == u"bordercolor") {
            cs.crBorderLight = m_bIsEnable ? GetStyleColor(value, cs.crBorderLight) : 0;
            cs.crBorderDark = m_bIsEnable ? GetStyleColor(value, cs.crBorderDark) : 0;
        } else if (name == u"bordercolorlight") {
            cs.crBorderLight = m_bIsEnable ? GetStyleColor(value, cs.crBorderLight) : 0;
        } else if (name == u"bordercolordark") {
            cs.crBorderDark = m_bIsEnable ? GetStyleColor(value, cs.crBorderDark) : 0;
        } else if (name == u"bgcolor") {
            // Background colours are passed over in a disabled drawer, so bgcolor does not start a
            // fill there.
            if (m_bIsEnable) {
                cs.crBkgnd = GetStyleColor(value, cs.crBkgnd);
                // An effect of -1 means no fill. A colour alone therefore selects a solid one,
                // while an effect already chosen stays.
                if (cs.nBkEffect == -1) {
                    cs.nBkEffect = CPPDrawManager::EFFECT_SOLID;
                }
            }
        } else if (name == u"bgmidcolor") {
            if (m_bIsEnable) {
                cs.crMidBkgnd = GetStyleColor(value, cs.crMidBkgnd);
            }
        } else if (name == u"bgendcolor") {
            if (m_bIsEnable) {
                cs.crEndBkgnd = GetStyleColor(value, cs.crEndBkgnd);
            }
        } else if (name == u"bgeffect") {
            if (m_bIsEnable) {
                cs.nBkEffect = GetStyleBkgndEffect(value, cs.nBkEffect);
            }
        } else if (name == u"align") {
            cs.nHorzAlign = GetStyleHorzAlign(value, cs.nHorzAlign);
        } else if (name == u"valign") {
            cs.nVertAlign = GetStyleVertAlign(value, cs.nVertAlign);
        } else if (name == u"width") {
            cs.nWidth = std::clamp(GetLengthUnit(value, cs.nWidth), 0, kMaxPixels);
        } else if (name == u"height") {
            cs.nHeight = std::clamp(GetLengthUnit(value, cs.nHeight), 0, kMaxPixels);
        }
    }
    // Once the attributes are read, a border lacking either width or style is dropped, and a style
    // other than solid becomes one pixel wide. DrawHtmlTable counts on this: a double frame has
    // width 1, so its 6 * nBorderWidth matches the 3 pixels of nFrame on both sides.
    if (cs.nBorderStyle == 0 || cs.nBorderWidth == 0) {
        cs.nBorderStyle = 0;
        cs.nBorderWidth = 0;
    } else if (cs.nBorderStyle != CPPDrawManager::PEN_SOLID) {
        cs.nBorderWidth = 1;
    }
    // Rows and cells use a one-pixel line however wide the given or inherited border is, and the
    // inset in DrawHtmlTableCell builds on that.
    if (!bTable && cs.nBorderWidth != 0) {
        cs.nBorderWidth = 1;
    }
    return span;
}

// Works in two passes. Measuring appends a record to m_arrTables and fills in the sizes; drawing
// finds that record again by counting tables, so both passes must meet the same tables in the same
// order. Returns the size taken, or zero for a table without cells or one nested too deeply.
SIZE CPPHtmlDrawer::DrawHtmlTable(CString& sTable, LPCRECT lpRect) {
    SIZE size{0, 0};
    // Checked before the counter moves, in both passes alike, so the numbering of the other tables
    // holds.
    if (m_nTableDepth >= kMaxTableDepth) {
        return size;
    }
    ++m_nCurTable;
    if (m_bIsMeasuring) {
        const SIZE dims = GetTableDimensions(sTable);
        _STRUCT_TABLE st;
        // A table without cells or over the limits still gets a record, an empty one, so the
        // numbers of the tables after it do not shift.
        if (dims.cx > 0 && dims.cy > 0 && dims.cx <= kMaxTableSide && dims.cy <= kMaxTableSide &&
            static_cast<long long>(dims.cx) * dims.cy <= kMaxTableCells) {
            st.cells.assign(dims.cy, std::vector<_STRUCT_CELL>(dims.cx));
            st.width.assign(dims.cx, 0);
            st.height.assign(dims.cy, 0);
            st.fixed_width.assign(dims.cx, FALSE);
        }
        m_arrTables.push_back(std::move(st));
    }
    if (m_nCurTable >= static_cast<int>(m_arrTables.size())) {
        return size;
    }
    // Nested tables move m_nCurTable on, so this table has to remember its own number.
    const int nTable = m_nCurTable;
    // A copy, because nested tables append to m_arrTables and may move its elements. The drawing
    // pass does not write it back, so the widening of columns below lasts for that one drawing.
    _STRUCT_TABLE st = m_arrTables[nTable];
    const int cols = static_cast<int>(st.width.size());
    const int rows = static_cast<int>(st.height.size());
    // Leaves before the depth and the style stack are touched, so there is nothing to undo.
    if (cols == 0 || rows == 0) {
        return size;
    }
    ++m_nTableDepth;

    // The order counts: the tag name is set for the stack, the style is saved, then the table rule
    // is applied and after it the attributes, which therefore win over the rule.
    m_defStyle.strTag = u"table";
    StoreRestoreStyle(FALSE);
    SelectNewHtmlStyle(u"table", m_defStyle);
    int nAfterTag = 0;
    CString props = OpeningTagProps(*this, sTable, nAfterTag);
    AnalyseCellParam(props, m_defStyle, TRUE);
    UpdateContext();
    // Kept for the whole method, since rows and cells rewrite m_defStyle in the meantime.
    const _STRUCT_CHANGESTYLE cs = m_defStyle;
    const bool bDouble = cs.nBorderStyle == CPPDrawManager::PEN_DOUBLE;
    const int nFrame = bDouble ? 3 : cs.nBorderWidth;

    // Total size along one axis: the entries, a spacing before, between and after them, one extra
    // pixel between neighbours, and the border on both sides. Widths 50 and 70 with spacing 2 and
    // border 1 give 3 + 52 + 72 + 2 = 129. DrawHtmlTableRow places its cells by the same steps.
    auto extent = [&](const std::vector<int>& v) {
        long long s = cs.nCellSpacing + static_cast<long long>(v.size()) - 1;
        for (int x : v) {
            s += x + cs.nCellSpacing;
        }
        s += bDouble ? 6 * cs.nBorderWidth : 2 * cs.nBorderWidth;
        return static_cast<int>(std::min<long long>(s, 0x3FFFFFFF));
    };

    RECT rcTable = *lpRect;
    if (!m_bIsMeasuring) {
        int width = extent(st.width);
        const int height = extent(st.height);
        const int avail = lpRect->right - lpRect->left;
        // Columns without a width of their own share the spare room. Dividing by the columns still
        // to come spreads the remainder: 10 pixels over three columns go out as 3, 3 and 4.
        if (width < avail) {
            int free = 0;
            for (int c = 0; c < cols; ++c) {
                free += st.fixed_width[c] ? 0 : 1;
            }
            int diff = avail - width;
            for (int c = 0; c < cols && free > 0; ++c) {
                if (st.fixed_width[c]) {
                    continue;
                }
                const int share = diff / free;
                st.width[c] += share;
                width += share;
                diff -= share;
                --free;
            }
        }
        // Still true when no column was free to grow; the table then keeps its width and is placed
        // by its alignment.
        if (width < avail) {
            if (cs.nHorzAlign == 1) {
                rcTable.left += (avail - width) / 2;
            } else if (cs.nHorzAlign == 2) {
                rcTable.left += avail - width;
            }
        }
        rcTable.right = rcTable.left + width;
        rcTable.bottom = rcTable.top + height;
        // An effect takes precedence: the background image is drawn when no effect is set.
        if (cs.nBkEffect != -1) {
            m_drawManager.FillEffect(m_hDC, cs.nBkEffect, &rcTable, cs.crBkgnd, cs.crMidBkgnd, cs.crEndBkgnd,
                                     5, 0);
        } else if (!cs.strBkImage.IsEmpty()) {
            DrawBackgroundImage(m_hDC, rcTable.left, rcTable.top, width, height, cs.strBkImage);
        }
        if (cs.nBorderWidth > 0) {
            m_drawManager.DrawRectangle(m_hDC, &rcTable, m_bIsEnable ? cs.crBorderLight : m_crDisabled,
                                        m_bIsEnable ? cs.crBorderDark : m_crDisabled, cs.nBorderStyle,
                                        cs.nBorderWidth);
        }
    }
    RECT inner = rcTable;
    ::InflateRect(&inner, -nFrame, -nFrame);

    // Walks the table text row by row. SearchEndOfRow passes over nested tables, so the next tr
    // tag found is again one of this table's.
    auto layOutRows = [&] {
        int pos = nAfterTag;
        for (int r = 0; r < rows; ++r) {
            if (!SearchTag(sTable, pos, u"tr")) {
                break;
            }
            const int rowStart = pos;
            SearchEndOfRow(sTable, pos);
            CString row = sTable.Mid(rowStart, pos - rowStart);
            DrawHtmlTableRow(row, &inner, st, r);
        }
    };
    // Spans in increasing order, row by row within one span; a span past the edge counts only
    // what exists. The cells are sorted once: a pass over all cells per span would be quadratic.
    struct Spanned {
        int span;
        int row;
        int col;
    };
    std::vector<Spanned> spanned;
    auto spread = [&](bool bColumns) {
        const int count = bColumns ? cols : rows;
        std::vector<int>& sizes = bColumns ? st.width : st.height;
        spanned.clear();
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                const _STRUCT_CELL& cell = st.cells[r][c];
                const int raw = bColumns ? cell.nColSpan : cell.nRowSpan;
                // Slots covered by another cell's span are marked -1 by DrawHtmlTableRow and are
                // left out.
                if (raw > 0) {
                    spanned.push_back({std::min(raw, count - (bColumns ? c : r)), r, c});
                }
            }
        }
        // Cells of span 1 come first and set the base sizes, so a longer span adds just what its
        // columns or rows still lack.
        std::stable_sort(spanned.begin(), spanned.end(),
                         [](const Spanned& a, const Spanned& b) { return a.span < b.span; });
        for (const Spanned& sp : spanned) {
            const _STRUCT_CELL& cell = st.cells[sp.row][sp.col];
            const int at = bColumns ? sp.col : sp.row;
            const int span = sp.span;
            const int full = bColumns ? cell.nFullWidth : cell.nFullHeight;
            // A width given on a spanning cell fixes every column under it.
            if (bColumns && cell.bFixedWidth) {
                for (int k = at; k < at + span; ++k) {
                    st.fixed_width[k] = TRUE;
                }
            }
            const int have = Sum(sizes, at, span);
            if (have >= full) {
                continue;
            }
            // A cell of 100 over columns of 30 and 40 lacks 30, so each gets 15. A rest that does
            // not divide goes to the last column, or for heights to the first row.
            const int shortfall = full - have;
            for (int k = at; k < at + span; ++k) {
                sizes[k] += shortfall / span;
            }
            sizes[bColumns ? at + span - 1 : at] += shortfall % span;
        }
    };

    // What a second measuring of the rows must start from again.
    const int nLineAtStart = m_nCurLine;
    const size_t nLinesAtStart = m_arrHtmlLine.size();
    const _STRUCT_HTMLLINE hlineAtStart = m_hline;
    const BOOL bLineUsedAtStart = m_bLineUsed;
    const size_t nAniAtStart = m_arrAni.size();
    const int nAniIndexAtStart = m_nCurIndexAni;
    const int nLinkIndexAtStart = m_nCurIndexLink;
    const UINT nCtrlIDAtStart = m_nNextCtrlID;

    layOutRows();

    if (m_bIsMeasuring) {
        spread(true);
        spread(false);
        // Columns without a width of their own wrap their text when the table would be wider than
        // its place; the rows are measured again with those columns narrowed.
        const int avail = lpRect->right - lpRect->left;
        // Narrowing measures the rows a second time, nested tables included, so the work can
        // double with each level; kMaxShrinkDepth bounds that.
        if (m_nMaxWidth != 0 && avail > 0 && m_nTableDepth <= kMaxShrinkDepth && extent(st.width) > avail) {
            const std::vector<int> natural = st.width;
            const std::vector<int> limit =
                FitColumns(natural, st.fixed_width, avail - extent(std::vector<int>(cols, 0)));
            if (!limit.empty()) {
                // What the first measuring added is taken back from here on, or lines and counters
                // would include these rows twice.
                m_nCurLine = nLineAtStart;
                m_arrHtmlLine.resize(std::min(m_arrHtmlLine.size(), nLinesAtStart));
                m_hline = hlineAtStart;
                m_bLineUsed = bLineUsedAtStart;
                m_arrAni.resize(std::min(m_arrAni.size(), nAniAtStart));
                m_nCurIndexAni = nAniIndexAtStart;
                m_nCurIndexLink = nLinkIndexAtStart;
                m_nNextCtrlID = nCtrlIDAtStart;
                // The records of nested tables are dropped and the counter set back, so the second
                // measuring gives them the numbers that the drawing pass will count.
                m_arrTables.resize(nTable + 1);
                m_nCurTable = nTable;
                // Saved before it is cleared: the loop below needs to know which columns had a
                // width of their own.
                const std::vector<BOOL> fixed = st.fixed_width;
                st.cells.assign(rows, std::vector<_STRUCT_CELL>(cols));
                st.width.assign(cols, 0);
                st.height.assign(rows, 0);
                st.fixed_width.assign(cols, FALSE);
                // A filled limit is what makes DrawHtmlTableRow set nLimit on its cells.
                st.limit = limit;
                layOutRows();
                spread(true);
                spread(false);
                // A narrowed column keeps the width its text was wrapped at, so the drawing pass
                // breaks the lines where the measuring did.
                for (int c = 0; c < cols; ++c) {
                    if (!fixed[c] && limit[c] < natural[c]) {
                        // Content that came out wider than the limit keeps its measured width.
                        // Marking the column fixed also stops the drawing pass from giving it
                        // spare room.
                        st.width[c] = std::max(st.width[c], limit[c]);
                        st.fixed_width[c] = TRUE;
                    }
                }
            }
        }
        size.cx = extent(st.width);
        size.cy = extent(st.height);
        // Written back by index, as m_arrTables may have been reallocated since the copy was
        // taken.
        m_arrTables[nTable] = st;
    } else {
        size.cx = rcTable.right - rcTable.left;
        size.cy = rcTable.bottom - rcTable.top;
    }

    // The rows have left strTag empty, and StoreRestoreStyle compares names, so it must be set
    // again before the style can be popped. UpdateContext then brings the font and colours back.
    m_defStyle.strTag = u"table";
    StoreRestoreStyle(TRUE);
    UpdateContext();
    --m_nTableDepth;
    return size;
}

// Handles one row in either pass: it pairs td tags with free slots of the grid, works out the
// cell's rectangle when drawing, and hands the text to DrawHtmlTableCell. The style is pushed
// under "tr" and popped at the end, so row attributes reach the row's cells and go no further.
void CPPHtmlDrawer::DrawHtmlTableRow(CString& sRow, LPCRECT lpRect, _STRUCT_TABLE& st, int nRow) {
    const int cols = static_cast<int>(st.width.size());
    const int rows = static_cast<int>(st.height.size());
    if (nRow < 0 || nRow >= rows) {
        return;
    }
    m_defStyle.strTag = u"tr";
    StoreRestoreStyle(FALSE);
    SelectNewHtmlStyle(u"tr", m_defStyle);
    int pos = 0;
    CString props = OpeningTagProps(*this, sRow, pos);
    AnalyseCellParam(props, m_defStyle, FALSE);
    UpdateContext();
    const int spacing = m_defStyle.nCellSpacing;

    int col = 0;
    const int n = sRow.GetLength();
    while (pos < n && SearchTag(sRow, pos, u"td")) {
        // Slots taken by an earlier span are skipped: below a first cell with rowspan 2, the next
        // row's first td lands in column 1. Cells that find no slot left are not laid out.
        while (col < cols && st.cells[nRow][col].nColSpan == -1) {
            ++col;
        }
        if (col >= cols) {
            break;
        }
        const int cellStart = pos;
        SearchEndOfCell(sRow, pos);
        CString cellText = sRow.Mid(cellStart, pos - cellStart);
        // st is the caller's own copy, so this reference holds while nested tables append to
        // m_arrTables.
        _STRUCT_CELL& cell = st.cells[nRow][col];
        // Applies to the second, narrowed measuring: the cell's limit is the sum of its columns'
        // limits plus the gaps inside it, so 80 and 60 with spacing 2 give 140 + 3 = 143. The span
        // is parsed here because DrawHtmlTableCell has not stored it yet.
        if (m_bIsMeasuring && !st.limit.empty()) {
            int after = 0;
            CString cellProps = OpeningTagProps(*this, cellText, after);
            _STRUCT_CHANGESTYLE scratch = m_defStyle;
            const int span = std::clamp<int>(AnalyseCellParam(cellProps, scratch, FALSE).cx, 1, cols - col);
            cell.nLimit = Sum(st.limit, col, span) + (spacing + 1) * (span - 1);
        }
        RECT rcCell{};
        if (!m_bIsMeasuring) {
            const int cs = std::clamp(cell.nColSpan, 1, cols - col);
            const int rs = std::clamp(cell.nRowSpan, 1, rows - nRow);
            // Each column before this one takes its width, the spacing and one pixel, as in the
            // table's extent. The 64-bit sum is capped before it goes back into an int.
            long long left = lpRect->left + spacing;
            for (int c = 0; c < col; ++c) {
                left += st.width[c] + spacing + 1;
            }
            long long top = lpRect->top + spacing;
            for (int r = 0; r < nRow; ++r) {
                top += st.height[r] + spacing + 1;
            }
            rcCell.left = static_cast<int>(std::min<long long>(left, 0x3FFFFFFF));
            rcCell.top = static_cast<int>(std::min<long long>(top, 0x3FFFFFFF));
            // A spanning cell also covers the gaps between its columns, one fewer than there are
            // columns; the same goes for rows below.
            rcCell.right = rcCell.left + Sum(st.width, col, cs) + (spacing + 1) * (cs - 1);
            rcCell.bottom = rcCell.top + Sum(st.height, nRow, rs) + (spacing + 1) * (rs - 1);
        }
        DrawHtmlTableCell(cellText, &rcCell, cell);
        // Read after the call above, because the measuring pass fills in nColSpan there.
        const int cs = std::clamp(cell.nColSpan, 1, cols - col);
        if (m_bIsMeasuring) {
            // Marks the other slots under a spanning cell as taken, so later cells and rows skip
            // them; a cell of 2 by 2 marks three. Spans past the edge are cut to the grid.
            const int rs = std::clamp(cell.nRowSpan, 1, rows - nRow);
            for (int r = nRow; r < nRow + rs; ++r) {
                for (int c = col; c < col + cs; ++c) {
                    if (r != nRow || c != col) {
                        st.cells[r][c].nColSpan = -1;
                        st.cells[r][c].nRowSpan = -1;
                    }
                }
            }
        }
        col += cs;
    }
    m_defStyle.strTag = u"tr";
    StoreRestoreStyle(TRUE);
    UpdateContext();
}

// Measuring leaves the spans, the content size and the full size in sc; drawing needs them from
// that earlier pass to place the content. The content is laid out as blocks of text and nested
// tables, one below the other.
void CPPHtmlDrawer::DrawHtmlTableCell(CString& sCell, LPCRECT lpRect, _STRUCT_CELL& sc) {
    if (m_bIsMeasuring) {
        sc.nWidth = 0;
        sc.nHeight = 0;
    }
    m_defStyle.strTag = u"td";
    StoreRestoreStyle(FALSE);
    SelectNewHtmlStyle(u"td", m_defStyle);
    // Width and height belong to the table or row they were given on; without this reset a cell
    // would inherit them as its own.
    m_defStyle.nWidth = 0;
    m_defStyle.nHeight = 0;
    int pos = 0;
    CString props = OpeningTagProps(*this, sCell, pos);
    const SIZE span = AnalyseCellParam(props, m_defStyle, FALSE);
    UpdateContext();
    const _STRUCT_CHANGESTYLE cs = m_defStyle;
    const int inset = cs.nCellPadding + cs.nBorderWidth;

    RECT content{};
    if (m_bIsMeasuring) {
        sc.nColSpan = span.cx;
        sc.nRowSpan = span.cy;
        sc.nWidth = cs.nWidth;
        sc.bFixedWidth = cs.nWidth > 0;
        // The right edge is the cell's own width, or else its limit less the inset on both sides,
        // at least 1: a limit of 100 with an inset of 4 leaves 92. With neither it is 0.
        content =
            RECT{0, 0, cs.nWidth > 0 || sc.nLimit <= 0 ? cs.nWidth : std::max(1, sc.nLimit - 2 * inset), 0};
    } else {
        const RECT rcCell = *lpRect;
        if (cs.nBkEffect != -1) {
            m_drawManager.FillEffect(m_hDC, cs.nBkEffect, &rcCell, cs.crBkgnd, cs.crMidBkgnd, cs.crEndBkgnd,
                                     5, 0);
        }
        // Dark and light are passed in the opposite order to the table's frame, so with two
        // colours the cell edges are shaded the other way round.
        m_drawManager.DrawRectangle(m_hDC, &rcCell, m_bIsEnable ? cs.crBorderDark : m_crDisabled,
                                    m_bIsEnable ? cs.crBorderLight : m_crDisabled, cs.nBorderStyle, 1);
        content = rcCell;
        ::InflateRect(&content, -inset, -inset);
        const int h = content.bottom - content.top;
        // sc.nHeight is the measured content height without the inset: in 60 pixels, content of 20
        // starts 20 down when centred and 40 down at the bottom. Top and baseline need no shift.
        if (cs.nVertAlign == 1) {
            content.top += (h - sc.nHeight) / 2;
        } else if (cs.nVertAlign == 2) {
            content.top = content.bottom - sc.nHeight;
        }
    }

    const int n = sCell.GetLength();
    // Stacks a finished block: the next one starts below it. When measuring, the cell becomes as
    // wide as its widest block and as tall as their sum.
    auto block = [&](SIZE s) {
        content.top += s.cy;
        if (m_bIsMeasuring) {
            sc.nWidth = std::max<int>(sc.nWidth, s.cx);
            sc.nHeight =
                static_cast<int>(std::min<long long>(static_cast<long long>(sc.nHeight) + s.cy, 0x3FFFFFFF));
        }
    };
    // Both passes cut the text at the same places, which keeps the table numbering of measuring
    // and drawing in step.
    while (pos < n) {
        const int start = pos;
        if (!SearchTag(sCell, pos, u"table")) {
            CString text = sCell.Mid(start);
            block(DrawHtmlString(text, &content));
            break;
        }
        CString text = sCell.Mid(start, pos - start);
        block(DrawHtmlString(text, &content));
        const int tableStart = pos;
        SearchEndOfTable(sCell, pos);
        CString table = sCell.Mid(tableStart, pos - tableStart);
        block(DrawHtmlTable(table, &content));
    }

    if (m_bIsMeasuring) {
        // Padding and border are added outside the content, so a width of 100 with an inset of 4
        // asks for 108. DrawHtmlTable builds its columns and rows from these full sizes.
        sc.nFullWidth = std::max(sc.nWidth, cs.nWidth) + 2 * inset;
        sc.nFullHeight = std::max(sc.nHeight, cs.nHeight) + 2 * inset;
    }
    m_defStyle.strTag = u"td";
    StoreRestoreStyle(TRUE);
    UpdateContext();
}

// Works out a width from the first "width" attribute in str. The result is never below nMinWidth,
// which is also the answer when there is no such attribute.
int CPPHtmlDrawer::GetTableWidth(CString& str, int nClientWidth, int nMinWidth, BOOL bSet) {
    int pos = 0;
    const int n = str.GetLength();
    while (pos < n) {
        CString name = SearchPropertyOfTag(str, pos);
        if (name.IsEmpty()) {
            break;
        }
        CString value = GetParameterString(str, pos, u'=', u" ");
        name.MakeLower();
        if (name != u"width") {
            continue;
        }
        int result = nMinWidth;
        if (IsPercentableValue(value)) {
            CString digits = value;
            // The default of 100 makes the result the percent figure itself: 50% gives (5000 + 50)
            // / 100 = 50.
            const int p = GetLengthUnit(digits, 100);
            if (bSet) {
                // With bSet the sum runs backwards, to the total width of which nMinWidth is the
                // given share: 200 at 50% gives 400. Above 100 the minimum is scaled up instead,
                // 150% giving 300. The test for 0 avoids a division by zero.
                result = p > 100 ? nMinWidth * p / 100 : (p != 0 ? nMinWidth * 100 / p : nMinWidth);
            } else if (p < 100) {
                result = nClientWidth * p / 100;
            } else {
                // A share of 100% or more takes the client width and no more.
                result = nClientWidth;
            }
        } else {
            result = GetLengthUnit(value, nMinWidth);
        }
        return std::max(result, nMinWidth);
    }
    return nMinWidth;
}

// Returns the next name and leaves nIndex behind it, ready for GetParameterString to read the
// value. Letters, digits and dots belong to a name; anything else, such as "=" or a space, ends
// it. GetTableWidth stops on an empty result.
CString CPPHtmlDrawer::SearchPropertyOfTag(const CString& str, int& nIndex) const {
    if (!GetIndexNextAlphaNum(str, nIndex)) {
        return CString();
    }
    const int start = nIndex;
    const int n = str.GetLength();
    while (nIndex < n) {
        const TCHAR c = str[nIndex];
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
              c == u'.')) {
            break;
        }
        ++nIndex;
    }
    return str.Mid(start, nIndex - start);
}
