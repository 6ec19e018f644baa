/*
 * Drives a static splitter that divides its parent's client area into rows and columns of panes.
 * Tests that need a filled grid call Make, which creates the parent, the splitter and the panes in
 * that order, as each is the parent of the next, and then sets sizes and lays out. Results are
 * read both from the splitter's own row and column figures and from the real window rectangles, so
 * the two must agree. Mouse and key messages are sent directly to the splitter, so a drag has
 * taken effect when each call returns.
 */
#include "platform/afx/CSplitterWnd.h"

#include "platform/afx/CEditView.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

class CSplitterWndTest : public afxtest::AfxTest {
protected:
    CWnd parent;
    CSplitterWnd splitter;
    // Make fills only the first nRows x nCols entries, so neither count may exceed 2.
    CWnd panes[2][2];

    // A 2 x 2 splitter over a 400 x 300 client area with plain windows in its panes.
    void Make(int nRows = 2, int nCols = 2) {
        ASSERT_TRUE(
            parent.CreateEx(0, kClass, u"parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        ASSERT_TRUE(splitter.CreateStatic(&parent, nRows, nCols));
        for (int r = 0; r < nRows; ++r) {
            // The id ties a window to its cell, so each pane must be created with the id computed
            // for its row and column.
            for (int c = 0; c < nCols; ++c)
                ASSERT_TRUE(panes[r][c].Create(kClass, u"pane", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10),
                                               &splitter, static_cast<UINT>(splitter.IdFromRowCol(r, c))));
        }
        // Only the first row and column get a size, with a minimum of 20. The calls record the
        // values; RecalcLayout then moves the panes.
        splitter.SetRowInfo(0, 120, 20);
        splitter.SetColumnInfo(0, 150, 20);
        splitter.RecalcLayout();
    }
    void TearDown() override {
        // Destroying the parent takes the splitter and panes with it, while their C++ objects
        // still exist as members.
        if (parent.m_hWnd != nullptr)
            parent.DestroyWindow();
        AfxTest::TearDown();
    }
    // Gives the size the row has at present, which can be below the ideal size when space is
    // short.
    int RowSize(int row) const {
        int cur = 0, min = 0;
        splitter.GetRowInfo(row, cur, min);
        return cur;
    }
    int ColumnSize(int col) const {
        int cur = 0, min = 0;
        splitter.GetColumnInfo(col, cur, min);
        return cur;
    }
    // Converted to the splitter's client coordinates, so it can be compared with sums of border,
    // sizes and gap.
    CRect PaneWindowRect(int r, int c) {
        CRect rc;
        ::GetWindowRect(panes[r][c].m_hWnd, &rc);
        splitter.ScreenToClient(&rc);
        return rc;
    }
    // A move carries no button flag, so a drag has to continue from the state set by the press.
    void Mouse(UINT msg, int x, int y) {
        splitter.SendMessage(msg, msg == WM_MOUSEMOVE ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
    }
};

TEST_F(CSplitterWndTest, CountsAndIdsAreChecked) {
    ASSERT_TRUE(parent.CreateEx(0, kClass, u"parent", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
    CSplitterWnd bad;
    EXPECT_FALSE(bad.CreateStatic(&parent, 0, 2));
    // Ids step by 16 from row to row, so a 17th column would get the id of the next row's first
    // pane.
    EXPECT_FALSE(bad.CreateStatic(&parent, 2, 17));
    EXPECT_FALSE(bad.CreateStatic(nullptr, 1, 1));
    ASSERT_TRUE(splitter.CreateStatic(&parent, 1, 3));
    EXPECT_EQ(splitter.GetDlgCtrlID(), static_cast<int>(AFX_IDW_PANE_FIRST));
    // The id is plain arithmetic, 1 * 16 + 2 = 18 past the first, and is given even though this
    // splitter has no row 1.
    EXPECT_EQ(splitter.IdFromRowCol(1, 2), static_cast<int>(AFX_IDW_PANE_FIRST) + 18);
    // Columns run from 0 to 2, so 3 is the first index past the end.
    EXPECT_EQ(splitter.GetPane(0, 3), nullptr);
    int row = -1, col = -1;
    EXPECT_FALSE(splitter.IsChildPane(&parent, &row, &col));
}

// Every row and column but the last keeps its ideal size; the last takes the rest.
TEST_F(CSplitterWndTest, PanesFollowTheSizesAndTheLastTakesTheRest) {
    Make();
    const int gap = splitter.GetSplitterGap();
    const int border = splitter.GetBorder();
    EXPECT_EQ(RowSize(0), 120);
    // The second row starts after the border, the first row and the gap, and ends one border short
    // of the bottom. With a border of 2 and a gap of 7 that would be 298 - 129 = 169.
    EXPECT_EQ(RowSize(1), 300 - border - (border + 120 + gap));
    EXPECT_EQ(ColumnSize(0), 150);
    EXPECT_EQ(ColumnSize(1), 400 - border - (border + 150 + gap));
    EXPECT_EQ(PaneWindowRect(0, 0), CRect(border, border, border + 150, border + 120));
    EXPECT_EQ(PaneWindowRect(1, 1).left, border + 150 + gap);
    EXPECT_EQ(PaneWindowRect(1, 1).bottom, 300 - border);
    int row = -1, col = -1;
    EXPECT_TRUE(splitter.IsChildPane(&panes[1][0], &row, &col));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 0);
    // Three pixels into the gap below row 0. The v bars lie between rows and move vertically; the
    // h bars lie between columns.
    EXPECT_EQ(splitter.HitTest(CPoint(10, border + 120 + 3)), CSplitterWnd::vSplitterBar1);
    EXPECT_EQ(splitter.HitTest(CPoint(border + 150 + 3, 10)), CSplitterWnd::hSplitterBar1);
    EXPECT_EQ(splitter.HitTest(CPoint(50, 50)), CSplitterWnd::noHit);
}

// A resize that squeezes a row leaves its ideal size alone, so growing back restores it.
TEST_F(CSplitterWndTest, IdealSizesSurviveAShrinkingResize) {
    Make();
    // The height of 100 cannot hold the ideal 120, so row 0 shrinks and row 1 gets nothing. The
    // resize itself triggers the layout.
    splitter.SetWindowPos(nullptr, 0, 0, 400, 100, SWP_NOZORDER);
    EXPECT_LT(RowSize(0), 120);
    EXPECT_EQ(RowSize(1), 0);
    splitter.SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOZORDER);
    EXPECT_EQ(RowSize(0), 120);
}

TEST_F(CSplitterWndTest, DraggingABarResizesLiveEscapeCancelsAndMinimumsHold) {
    Make();
    const int barY = splitter.GetBorder() + 120 + 3;
    // The cases share one splitter and depend on their order: 120 + 30 gives 150, the cancelled
    // drag returns to that 150, and a pull up by 400 stops at the minimum of 20.
    struct Case {
        const char* name;
        int moveTo;   // mouse y after the press
        bool cancel;  // Escape instead of release
        int expected; // row 0 afterwards
    } cases[] = {
        {"down by 30", barY + 30, false, 150},
        {"cancelled", barY + 60, true, 150},
        {"below the minimum", barY - 400, false, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bar has moved since the last case, so the press point is taken from the current row
        // size. The table's positions are relative to barY, and only their difference from it is
        // used: 30, 60 and -400.
        const int start = splitter.GetBorder() + RowSize(0) + 3;
        Mouse(WM_LBUTTONDOWN, 10, start);
        EXPECT_TRUE(splitter.IsTracking());
        Mouse(WM_MOUSEMOVE, 10, start + (c.moveTo - barY));
        if (c.cancel) {
            splitter.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        } else {
            Mouse(WM_LBUTTONUP, 10, start + (c.moveTo - barY));
        }
        EXPECT_FALSE(splitter.IsTracking());
        EXPECT_EQ(RowSize(0), c.expected);
        // The mouse stays over column 0, so this checks that the pane in the other column follows
        // too.
        EXPECT_EQ(PaneWindowRect(0, 1).Height(), c.expected);
    }
    // Tracking from code: a bar that does not exist tracks nothing, accepting still lays out.
    splitter.StartTracking(CSplitterWnd::vSplitterBar1 + 5);
    EXPECT_FALSE(splitter.IsTracking());
    // The row is still 20 high from the last case; the recorded 90 shows only once StopTracking
    // lays out.
    splitter.SetRowInfo(0, 90, 20);
    splitter.StopTracking(TRUE);
    EXPECT_EQ(RowSize(0), 90);
}

// A view made in a pane gets the pane's id and its initial size; a taken pane or a class that is no
// window makes nothing.
TEST_F(CSplitterWndTest, ViewsAreMadeInFreePanes) {
    ASSERT_TRUE(
        parent.CreateEx(0, kClass, u"parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    ASSERT_TRUE(splitter.CreateStatic(&parent, 2, 1));
    ASSERT_TRUE(splitter.CreateView(0, 0, RUNTIME_CLASS(CEditView), CSize(100, 90), nullptr));
    CWnd* pane = splitter.GetPane(0, 0);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->IsKindOf(RUNTIME_CLASS(CEditView)));
    // The height given to CreateView became the row's size. The width of 100 would not show, since
    // the only column is also the last and takes the rest.
    EXPECT_EQ(RowSize(0), 90);
    EXPECT_FALSE(splitter.CreateView(0, 0, RUNTIME_CLASS(CEditView), CSize(10, 10), nullptr));
    EXPECT_FALSE(splitter.CreateView(1, 0, RUNTIME_CLASS(CObject), CSize(10, 10), nullptr));
    // The refused class leaves the cell free.
    EXPECT_EQ(splitter.GetPane(1, 0), nullptr);
}

// The panes' commands and notifications go on to the splitter's parent.
TEST_F(CSplitterWndTest, PaneCommandsAndNotificationsReachTheParent) {
    Make();
    const UINT paneId = static_cast<UINT>(splitter.IdFromRowCol(0, 1));
    // Drops what creating the windows logged, so the counts below cover only the two messages sent
    // here.
    log.clear();
    splitter.SendMessage(WM_COMMAND, MAKEWPARAM(paneId, BN_CLICKED),
                         reinterpret_cast<LPARAM>(panes[0][1].m_hWnd));
    NMHDR header{panes[0][1].m_hWnd, paneId, static_cast<UINT>(NM_CLICK)};
    // The answer 7 differs from a default 0, so getting it back from the splitter proves that the
    // parent's result is passed on.
    handlers[parent.m_hWnd] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_NOTIFY)
            return 7;
        return std::nullopt;
    };
    EXPECT_EQ(splitter.SendMessage(WM_NOTIFY, paneId, reinterpret_cast<LPARAM>(&header)), 7);
    int commands = 0, notifies = 0;
    for (const wintest::Logged& l : log) {
        if (l.hwnd == parent.m_hWnd && l.msg == WM_COMMAND && LOWORD(l.wParam) == paneId)
            ++commands;
        if (l.hwnd == parent.m_hWnd && l.msg == WM_NOTIFY && l.wParam == paneId)
            ++notifies;
    }
    // Exactly one each: the splitter neither swallows a message nor forwards it twice.
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(notifies, 1);
}

} // namespace
