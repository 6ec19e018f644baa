// The list base over the simple item list: the reload cycle and sorting, keys, clicks and double
// clicks, the context menus, in-place objects of expanded items, the saved column state, geometry
// and what the painting shows.

#include "pelmarlib/lists/CxListCtrlBase.h"

#include <gtest/gtest.h>

#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/controls/ColorFunctions.h"
#include "platform/afx/controls/CEdit.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/lists/ListTestSupport.h"
#include "tests/support/ControlLayout.h"

namespace listtest {

// An in-place editor: an edit window that answers the in-place protocol (outside the unnamed
// namespace, so that its runtime class is used in full).
class NoteEditor : public CEdit, public CxInplaceObject {
    DECLARE_DYNCREATE(NoteEditor)
public:
    // Goes up in the constructor and down in the destructor, so a test can tell that the list
    // really deleted an editor and did not merely forget it.
    static int s_alive;
    NoteEditor() {
        ++s_alive;
        // Registers the protocol side of the object under its window side, which is how the list
        // gets from a newly created CObject to the in-place calls. The inner cast picks the
        // CxInplaceObject part, whose address differs from that of the CEdit part.
        g_pThisAPP->MapObj2Base(this, static_cast<CBaseClass*>(static_cast<CxInplaceObject*>(this)));
    }
    ~NoteEditor() override {
        --s_alive;
        // Without this a later object at the same address could be taken for this one.
        g_pThisAPP->UnmapObj2Base(this);
        // Covers an editor deleted without IODestroy; the window has to go while this object still
        // exists to take its messages.
        if (GetSafeHwnd() != nullptr)
            DestroyWindow();
    }
    // The height depends on the compact flag alone: 30 when compact, 40 otherwise.
    int IOGetObjectHeight(int, int bCompact, CDC*) override { return bCompact ? 30 : 40; }
    void IOSetObjectRect(CRect& rect) override { MoveWindow(&rect, TRUE); }
    // The container is known here just by its protocol, so its window is asked for through
    // GetBaseClass. The 10 by 10 size is provisional: IOSetObjectRect gives the editor its real
    // place.
    int IOCreate(CxInplaceObject* pContainer) override {
        auto* pParent = static_cast<CWnd*>(pContainer->GetBaseClass(idOwnWindow));
        return Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 10, 10), pParent, 900);
    }
    void IODestroy() override { DestroyWindow(); }
    // Converted from screen to the parent's client coordinates, the ones in which the list gives
    // its item rectangles.
    void IOGetNowRect(CRect& rect) override {
        GetWindowRect(&rect);
        GetParent()->ScreenToClient(&rect);
    }
    CWnd* IOGetWnd() override { return this; }
    void IOGetText(CString& sText) override { GetWindowText(sText); }
    void IOSetFocus() override { SetFocus(); }
};
int NoteEditor::s_alive = 0;
IMPLEMENT_DYNCREATE(NoteEditor, CEdit)

} // namespace listtest

namespace {

using listtest::ListFixture;
using listtest::NoteEditor;

class CxListCtrlBaseTest : public ListFixture {};

// ---- reload cycle

// A form sets its font on its controls after they are made: the header must not keep the one
// the list let go, with which it measured and drew no caption.
TEST_F(CxListCtrlBaseTest, AFontSetAfterCreationReachesTheHeader) {
    Declare();
    CFont font;
    LOGFONT lf{};
    ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    list.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font.m_hObject), TRUE);
    Settle();
    CxHeaderCtrl* header = list.GetHeaderCtrl();
    const auto hHeaderFont = reinterpret_cast<HGDIOBJ>(header->SendMessage(WM_GETFONT));
    EXPECT_EQ(hHeaderFont, reinterpret_cast<HGDIOBJ>(list.SendMessage(WM_GETFONT)));
    LOGFONT got{};
    // GetObject returns 0 for a handle that is no longer valid, so equal handles alone would not
    // be enough: both windows could name the same deleted font.
    ASSERT_NE(::GetObject(hHeaderFont, sizeof(got), &got), 0) << "the header draws with a deleted font";
    CRect rc;
    header->GetWindowRect(&rc);
    EXPECT_GT(rc.Height(), 10) << "the captions were measured with a font";
}

TEST_F(CxListCtrlBaseTest, AHiddenHeaderTakesNoRoomAndTheReloadEnds) {
    list.HideHeader();
    Declare();
    Fill(3);
    EXPECT_FALSE(list.GetHeaderCtrl()->IsWindowVisible());
    CRect rcList;
    list.GetClientRect(&rcList);
    EXPECT_EQ(list.GetItemRect(0, 0, gorItem).top, rcList.top);
    // The header's bottom is its last pixel row, and the items start one below. With no header it
    // is therefore one above the client area, so the first row starts at the very top.
    EXPECT_EQ(list.GetHeaderBottom(), rcList.top - 1);
}

TEST_F(CxListCtrlBaseTest, CallsWithinTheDelayEndInOneReloadWithTheirFlags) {
    Declare();
    // Declaring the columns reloads the list as well, so the record is emptied before the calls
    // that matter.
    list.reloads.clear();
    list.PostReloadData(rlfInplace, 50);
    platform::test::AdvanceClock(20);
    list.PostReloadData(rlfItems, 50);
    platform::test::AdvanceClock(20);
    list.PostReloadData(rlfLayout, 50);
    platform::test::RunUntilIdle();
    // Only 40 of the first call's 50 milliseconds have passed, so no reload may have run yet.
    EXPECT_TRUE(list.reloads.empty());
    Settle();
    // One entry, with the flags of all three calls combined into 0x0B.
    EXPECT_EQ(list.reloads, (std::vector<DWORD>{0x0B}));
}

TEST_F(CxListCtrlBaseTest, WhileLockedOnlyTheLastFlagsWaitForTheUnlock) {
    Declare();
    list.reloads.clear();
    list.SetReload(0);
    list.PostReloadData(rlfItems, 50);
    // Under the lock a later call replaces the waiting flags, where the unlocked calls of the test
    // above add them up. That is why rlfItems is missing from the one reload after the unlock.
    list.PostReloadData(rlfSizes, 50);
    Settle();
    EXPECT_TRUE(list.reloads.empty());
    list.SetReload(1);
    Settle();
    EXPECT_EQ(list.reloads, (std::vector<DWORD>{rlfSizes}));
}

TEST_F(CxListCtrlBaseTest, EndShowsTheDeclaredColumnsSortedOnTheFirstAscending) {
    Declare();
    CxHeaderCtrl* header = list.GetHeaderCtrl();
    ASSERT_EQ(header->GetItemCount(), 3);
    CxString caption;
    header->GetItemText(1, caption);
    EXPECT_EQ(caption, CString(u"Клиент"));
    CRect rc;
    header->GetItemRect(2, &rc);
    EXPECT_EQ(rc.Width(), 80);
    int ascending = 0;
    // Returns the sorted column and hands the direction back through its argument.
    EXPECT_EQ(header->GetSortColumn(ascending), 0);
    EXPECT_EQ(ascending, 1);
    EXPECT_EQ(list.GetSortList().front(), 0);
    EXPECT_GT(list.GetItemHeight(), 0);
    EXPECT_GE(list.GetHeaderBottom(), 0);
}

// Columns declared without a width of their own (a field's) take their header's longest word and
// the first page's widest text; rows that come later only widen them (a search that finds longer
// names), and a width the user gives afterwards stays.
TEST_F(CxListCtrlBaseTest, AColumnWithoutAWidthOfItsOwnFitsItsFirstPageThenOnlyWidens) {
    list.Begin();
    list.RegisterColumn(u"Код", 100, DT_LEFT, 1, 1);
    list.RegisterColumn(u"Полное название организации", 100, DT_LEFT, 1, 2);
    list.RegisterColumn(u"Визиты", 100, DT_RIGHT, 1, 3);
    // Set between the declaration and End, so the first layout already knows which columns to fit.
    // The third column is left out and keeps its declared width.
    for (int i = 0; i < 2; ++i)
        list.GetColumnData(i)->bFitWidth = 1;
    list.End();
    Settle();
    const CString name = u"Общественная организация «Шаг навстречу»";
    for (int i = 0; i < 3; ++i) {
        const int pos = list.InsertItem(list.GetItemCount(), CString(u"7"));
        list.SetItemText(pos, 1, name);
    }
    Settle();
    CClientDC dc(&list);
    // The widths are measured in the list's own font; in the default font of the device context
    // they would not match what the list measures. The old font goes back before the context is
    // released.
    CFont* old = dc.SelectObject(list.GetFont());
    const int nameWidth = dc.GetTextExtent(name).cx;
    const int wordWidth = dc.GetTextExtent(CString(u"организации")).cx;
    const CString code = u"Код региона 000012345";
    const int codeWidth = dc.GetTextExtent(code).cx;
    dc.SelectObject(old);
    EXPECT_GE(list.GetVisibleColumn(1)->nWidth, nameWidth + 4);
    EXPECT_GE(list.GetVisibleColumn(0)->nWidth, 40);
    // Fitting may also narrow: the column was declared 100 wide, but "Код" and "7" need less.
    EXPECT_LT(list.GetVisibleColumn(0)->nWidth, 100);
    EXPECT_GT(list.GetVisibleColumn(0)->nWidth, 0);
    EXPECT_GE(list.GetVisibleColumn(1)->nWidth, wordWidth);
    EXPECT_EQ(list.GetVisibleColumn(2)->nWidth, 100); // its own width
    ExpectDrawnWindowSound(&host);

    const int fitted = list.GetVisibleColumn(0)->nWidth;
    // Makes sure the new text does not fit yet, or the widening below would prove nothing.
    ASSERT_GT(codeWidth + 4, fitted);
    list.InsertItem(0, code);
    Settle();
    EXPECT_GE(list.GetVisibleColumn(0)->nWidth, codeWidth + 4) << "a longer text that came later";
    const int widened = list.GetVisibleColumn(0)->nWidth;
    list.DeleteItem(0);
    list.InsertItem(0, CString(u"9"));
    Settle();
    EXPECT_EQ(list.GetVisibleColumn(0)->nWidth, widened) << "shorter rows never narrow it";
    ExpectDrawnWindowSound(&host);

    // Sets the width through the header, as a user's drag would. The longer name that follows
    // would widen a fitted column, but this one now stays at 90.
    list.GetHeaderCtrl()->SetColumnWidth(1, 90);
    list.InsertItem(list.GetItemCount(), CString(u"8"));
    list.SetItemText(0, 1, name + u" и партнёры");
    Settle();
    EXPECT_EQ(list.GetVisibleColumn(1)->nWidth, 90);
}

// An empty list (a new database's journal) shows its headers whole, broken between words only, and
// still fits its first rows when they come.
TEST_F(CxListCtrlBaseTest, AnEmptyListsHeadersTakeTheirLongestWordsAndItsRowsFitLater) {
    list.Begin();
    list.RegisterColumn(u"Код", 100, DT_LEFT, 1, 1);
    list.RegisterColumn(u"Достопримечательность района", 100, DT_LEFT, 1, 2);
    for (int i = 0; i < 2; ++i)
        list.GetColumnData(i)->bFitWidth = 1;
    list.End();
    Settle();
    CClientDC dc(&list);
    CFont* old = dc.SelectObject(list.GetFont());
    const int wordWidth = dc.GetTextExtent(CString(u"Достопримечательность")).cx;
    const CString text = u"Памятник основателям города";
    const int textWidth = dc.GetTextExtent(text).cx;
    dc.SelectObject(old);
    // The word must be wider than the declared 100, or the column would have no reason to grow and
    // the next check would pass by itself.
    ASSERT_GT(wordWidth, 100);
    EXPECT_GE(list.GetVisibleColumn(1)->nWidth, wordWidth);
    EXPECT_EQ(list.GetVisibleColumn(0)->nWidth, 100); // never narrowed before the rows
    ExpectDrawnWindowSound(&host);

    const int pos = list.InsertItem(0, CString(u"7"));
    list.SetItemText(pos, 1, text);
    Settle();
    // The fit was still waiting for the first row: the second column grows to the whole text, and
    // the first, kept at 100 while the list was empty, now shrinks.
    EXPECT_GE(list.GetVisibleColumn(1)->nWidth, textWidth + 4);
    EXPECT_LT(list.GetVisibleColumn(0)->nWidth, 100);
}

TEST_F(CxListCtrlBaseTest, AHeaderClickSortsAndASecondOneReverses) {
    Declare();
    Fill(5);
    list.sortChanges = 0;
    CxHeaderCtrl* header = list.GetHeaderCtrl();
    // Clicks the centre of the caption, away from the dividers at its edges, where a press would
    // start a resize instead of a sort.
    auto clickHeader = [&](int item) {
        CRect rc;
        header->GetItemRect(item, &rc);
        const CPoint pt = rc.CenterPoint();
        header->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        header->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        Settle();
    };
    // The first column is already sorted ascending since End, so the very first click on it
    // reverses the order; a click on another column starts ascending.
    clickHeader(0);
    EXPECT_EQ(list.sortChanges, 1);
    EXPECT_EQ(list.GetVisibleColumn(0)->bDescending, 1);
    clickHeader(1);
    EXPECT_EQ(list.sortChanges, 2);
    int ascending = 0;
    EXPECT_EQ(header->GetSortColumn(ascending), 1);
    EXPECT_EQ(ascending, 1);
    // The new sort column leads, the earlier ones follow in their order.
    EXPECT_EQ(list.GetSortList(), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(list.GetVisibleColumn(1)->bDescending, 0);
}

TEST_F(CxListCtrlBaseTest, TheCurrentRowStaysCurrentAndInViewAcrossAReload) {
    Declare();
    // Enough rows to put row 40 below the first page, so selecting it has to scroll.
    Fill(60);
    list.SetFocus();
    ASSERT_TRUE(list.SelectItemByPos(40));
    // The row is followed by its ID, because its position changes when rows are added above it.
    const long id = list.GetSelectedID();
    EXPECT_GT(list.GetScrollPos(SB_VERT), 0);
    CRect rcList;
    list.GetListRect(rcList);
    auto inView = [&](int item) {
        const CRect row = list.GetItemRect(item, 0, gorItem);
        return row.top >= rcList.top && row.bottom <= rcList.bottom;
    };
    ASSERT_TRUE(inView(40));
    // A row above pushes it down one place; the list follows it.
    list.InsertItem(0, u"новый");
    Settle();
    EXPECT_EQ(list.GetSelectedID(), id);
    EXPECT_EQ(list.GetSelectedItem(), 41);
    EXPECT_TRUE(inView(41));
    // A row going below moves neither the row nor the view.
    const int scroll = list.GetScrollPos(SB_VERT);
    // The list now has 61 rows and the current one is at 41, so row 59 lies below it and its
    // removal must not scroll the view.
    list.DeleteItem(59);
    Settle();
    EXPECT_EQ(list.GetSelectedID(), id);
    EXPECT_EQ(list.GetScrollPos(SB_VERT), scroll);
}

// ---- geometry

TEST_F(CxListCtrlBaseTest, GeometryFollowsTheItemHeight) {
    Declare();
    EXPECT_EQ(list.CalcListScrollHeight(), 0);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    list.GetScrollInfo(SB_VERT, &si, SIF_ALL);
    EXPECT_EQ(si.nMax, 0);
    Fill(30);
    const int h = list.GetItemHeight();
    EXPECT_EQ(list.CalcListScrollHeight(), 30 * h);
    // With nothing expanded the offset is the position times the item height, so row 7 starts 7
    // heights down.
    EXPECT_EQ(list.GetItemOffsetHeight(7).nOffset, 7 * h);
    const CRect row = list.GetItemRect(2, 1, gorItem);
    CRect listRect;
    list.GetListRect(listRect);
    EXPECT_EQ(row.top, listRect.top + 2 * h);
    EXPECT_EQ(row.left, 60);
    EXPECT_EQ(row.Width(), 140);
    // With an item height of 20 this is 10 + 4 - 1 = 13 pixels.
    EXPECT_EQ(list.GetLeftAreaWidth(), h / 2 + 2 * 2 - 1);
}

TEST_F(CxListCtrlBaseTest, AWheelStepScrolls40PixelsWithinTheLimit) {
    Declare();
    Fill(100);
    list.SetFocus();
    // A delta of -1 scrolls as far as one of -120 does: the sign gives the direction, and the step
    // is 40 pixels whatever the size.
    list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-1)), 0);
    EXPECT_EQ(list.GetScrollPos(SB_VERT), 40);
    list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(list.GetScrollPos(SB_VERT), 0);
    list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(list.GetScrollPos(SB_VERT), 0);
    for (int i = 0; i < 200; ++i)
        list.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    list.GetScrollInfo(SB_VERT, &si, SIF_ALL);
    // By the Windows scroll bar rule the last position is nMax - nPage + 1, at which the final
    // page just fits: a maximum of 1999 and a page of 300 give 1700. The 200 steps ask for 8000
    // pixels and stop there.
    EXPECT_EQ(list.GetScrollPos(SB_VERT), si.nMax - static_cast<int>(si.nPage) + 1);
}

TEST_F(CxListCtrlBaseTest, ShowColumnTwiceLeavesItAsItWas) {
    Declare();
    list.ShowColumn(1, 0);
    EXPECT_EQ(list.GetColumnsCount(), 2);
    EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);
    // The same call as before, so here ShowColumn works as a toggle: it hides a shown column and
    // brings back a hidden one. GetColumnsCount counts the shown columns.
    list.ShowColumn(1, 0);
    EXPECT_EQ(list.GetColumnsCount(), 3);
    EXPECT_EQ(list.GetColumnData(1)->nPosition, 1); // back at its old place
    EXPECT_EQ(list.VisibleToScreenPos(1), 1);
}

// ---- keyboard

TEST_F(CxListCtrlBaseTest, KeysMoveTheSelection) {
    Declare();
    Fill(100);
    CRect area;
    list.GetListRect(area);
    const int page = area.Height() / list.GetItemHeight();
    // Row 3 can reach row 0 by one page up only if a page holds at least three rows.
    ASSERT_GT(page, 2);
    // A start of -1 means that no row is selected; each of the four keys tried from there goes to
    // row 0, Up and Page Up included.
    struct Case {
        int from;
        int key;
        int to;
    } cases[] = {
        {-1, VK_DOWN, 0},         {99, VK_DOWN, 99}, {-1, VK_UP, 0},    {0, VK_UP, 0},
        {50, VK_HOME, 0},         {50, VK_END, 99},  {95, VK_NEXT, 99}, {3, VK_PRIOR, 0},
        {10, VK_NEXT, 10 + page}, {-1, VK_NEXT, 0},  {-1, VK_PRIOR, 0}, {40, VK_PRIOR, 40 - page},
    };
    for (const Case& c : cases) {
        list.SelectItemByPos(c.from);
        // Selecting the start row may notify the host too, so the record is emptied just before
        // the key.
        host.notes.clear();
        Key(c.key);
        EXPECT_EQ(list.GetSelectedItem(), c.to) << c.from << " key " << c.key;
        // Up and Down notify even at the ends of the list: Down on row 99 stays there and still
        // sends lnSelChanged.
        const bool moved = c.from != c.to || c.key == VK_UP || c.key == VK_DOWN;
        const bool told = !host.notes.empty() && host.notes.back().code == lnSelChanged;
        EXPECT_EQ(told, moved) << c.from << " key " << c.key;
        if (c.to >= 0) {
            const CRect rc = list.GetItemRect(c.to, -1, gorItem);
            EXPECT_GE(rc.top, area.top) << c.to;
            EXPECT_LE(rc.bottom, area.bottom) << c.to;
        }
    }
}

TEST_F(CxListCtrlBaseTest, KeysOnAnEmptyListDoNothing) {
    Declare();
    for (int key : {VK_UP, VK_DOWN, VK_NEXT, VK_PRIOR, VK_HOME, VK_END, VK_LEFT, VK_RIGHT}) {
        Key(key);
        EXPECT_EQ(list.GetSelectedItem(), -1) << key;
    }
    // Declaring the list may have left other notices, so just the last one is looked at.
    EXPECT_TRUE(host.notes.empty() || host.notes.back().code != lnSelChanged);
}

TEST_F(CxListCtrlBaseTest, EnterInsertAndDeleteBecomeCommandsToTheParent) {
    Declare();
    Fill(3);
    for (int key : {VK_RETURN, VK_INSERT, VK_DELETE})
        Key(key);
    // The commands reach the host through the message queue, so they are seen after it has run;
    // they keep the order of the keys.
    platform::test::RunUntilIdle();
    EXPECT_EQ(host.commands, (std::vector<UINT>{5615, 5616, 5617}));
}

// ---- mouse

TEST_F(CxListCtrlBaseTest, ClicksSelectRowsAndAClickBelowClearsTheSelection) {
    Declare();
    Fill(5);
    Click(RowPoint(3, 1));
    EXPECT_EQ(list.GetSelectedItem(), 3);
    ASSERT_FALSE(host.notes.empty());
    EXPECT_EQ(host.notes.back().code, lnClick);
    EXPECT_EQ(host.notes.back().item, 3);
    CRect area;
    list.GetListRect(area);
    // Five rows leave the lower part of the list empty, so a point 3 pixels above the bottom hits
    // no row.
    Click(CPoint(100, area.bottom - 3));
    EXPECT_EQ(list.GetSelectedItem(), -1);
    EXPECT_EQ(host.notes.back().code, lnClick);
    // The click is reported even when it hits nothing, with -1 as the item.
    EXPECT_EQ(host.notes.back().item, -1);
}

TEST_F(CxListCtrlBaseTest, ADoubleClickSendsTheSelectCommand) {
    Declare();
    Fill(5);
    const CPoint pt = RowPoint(1);
    list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    // Checked without running the queue: a double click sends its command at once.
    EXPECT_EQ(host.commands, (std::vector<UINT>{ID_LIST_SELECT}));
    // In track mode one click is a double click.
    host.commands.clear();
    list.SetTrackMode(1);
    Click(RowPoint(2));
    platform::test::RunUntilIdle();
    EXPECT_EQ(list.GetSelectedItem(), 2);
    EXPECT_EQ(host.commands, (std::vector<UINT>{ID_LIST_SELECT}));
}

TEST_F(CxListCtrlBaseTest, ARightClickSelectsTheRowBeforeTheMenuOpens) {
    Declare();
    Fill(5);
    const CPoint pt = RowPoint(4);
    // The press alone selects the row. No release follows, so no menu opens in this test.
    list.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(list.GetSelectedItem(), 4);
}

// ---- menus

struct MenuItemSeen {
    // Text and state are copied out, so that the test can look at them after the menu has closed.
    std::u16string text;
    UINT state;
};

// Reads the items by position, since separators and submenus have no command ID to ask by.
// Separators therefore take an index of their own.
std::vector<MenuItemSeen> ItemsOf(HMENU menu) {
    std::vector<MenuItemSeen> out;
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        char16_t buffer[128] = {};
        GetMenuString(menu, static_cast<UINT>(i), buffer, 128, MF_BYPOSITION);
        out.push_back({buffer, GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION)});
    }
    return out;
}

TEST_F(CxListCtrlBaseTest, TheColumnSubmenuHasOneItemPerColumnAndTogglesIt) {
    Declare();
    Fill(3);
    list.ShowColumn(2, 0); // hide "Визиты"
    Settle();
    list.reloads.clear();
    std::vector<MenuItemSeen> top;
    std::vector<MenuItemSeen> columns;
    // The script has to be in place before the message is sent: SendMessage does not return until
    // the menu's loop has ended, and the script runs inside that loop.
    platform::test::ScriptModal(
        platform::test::kModalPopupMenu, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            const platform::test::MenuLoopDetails* d = platform::test::MenuDetails(ctx);
            top = ItemsOf(d->menu);
            for (int i = 0; i < GetMenuItemCount(d->menu); ++i) {
                if (HMENU sub = GetSubMenu(d->menu, i))
                    columns = ItemsOf(sub);
            }
            return platform::test::ChooseMenuItemByText(u"Визиты")(ctx);
        });
    // The coordinates -1, -1 are how Windows announces a menu asked for from the keyboard.
    list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.m_hWnd),
                     MAKELPARAM(static_cast<WORD>(-1), static_cast<WORD>(-1)));
    ASSERT_EQ(columns.size(), 3U);
    EXPECT_EQ(columns[0].text, u"Код");
    EXPECT_NE(columns[0].state & MF_CHECKED, 0U);
    EXPECT_EQ(columns[2].text, u"Визиты");
    EXPECT_EQ(columns[2].state & MF_CHECKED, 0U);
    ASSERT_GE(top.size(), 7U);
    // Nothing expanded: the two searches are greyed; the export is there for any list with columns.
    EXPECT_NE(top[0].state & MF_GRAYED, 0U);
    EXPECT_NE(top[1].state & MF_GRAYED, 0U);
    EXPECT_EQ(top[3].state & MF_GRAYED, 0U);
    EXPECT_EQ(top[3].text, u"Передать список в MS Excel");
    // "Визиты" was hidden and unchecked, so choosing it brings the column back: 2 + 1 = 3.
    EXPECT_EQ(list.GetColumnsCount(), 3);
    Settle();
    ASSERT_FALSE(list.reloads.empty());
    // Toggling a column also asks for a reload that rebuilds the columns; the record was emptied
    // after the first toggle, so this entry comes from the menu.
    EXPECT_NE(list.reloads.back() & rlfColumns, 0U);
}

TEST_F(CxListCtrlBaseTest, TheHeadersMenuHoldsOnlyTheColumns) {
    Declare();
    std::vector<MenuItemSeen> seen;
    platform::test::ScriptModal(platform::test::kModalPopupMenu,
                                [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                    seen = ItemsOf(platform::test::MenuDetails(ctx)->menu);
                                    return platform::test::ChooseMenuItemByText(u"Код")(ctx);
                                });
    // The message goes to the list, but its wParam names the header, and that decides which menu
    // opens.
    list.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.GetHeaderCtrl()->m_hWnd),
                     MAKELPARAM(50, 50));
    ASSERT_EQ(seen.size(), 3U);
    EXPECT_EQ(seen[1].text, u"Клиент");
    // The column was shown, so choosing it hides it.
    EXPECT_EQ(list.IsColumnVisible(0), 0);
}

// ---- in-place objects

class CxListCtrlBaseInplaceTest : public ListFixture {
protected:
    // The counter is static and is reset for each test. The object is declared before the columns
    // and rows, and with -1 it is bound to no single row: the tests below expand rows 2, 3, 5 and
    // 6.
    void SetUp() override {
        ListFixture::SetUp();
        NoteEditor::s_alive = 0;
        list.AddInplaceObject(-1, u"Примечание", RUNTIME_CLASS(NoteEditor));
        Declare();
        Fill(8);
    }
};

TEST_F(CxListCtrlBaseInplaceTest, AnItemExpandsEditsAndSavesThroughTheProtocol) {
    const int h = list.GetItemHeight();
    EXPECT_EQ(list.GetInplaceObjectCount(3), 1);
    EXPECT_EQ(CString(list.GetInplaceObjectName(3, 0)), CString(u"Примечание"));
    list.SelectItemByPos(3);
    Key(VK_ADD);
    Settle();
    ASSERT_TRUE(list.IsItemExpanded(3));
    // Expanding only makes room. The editor itself is not created until its title is clicked.
    EXPECT_EQ(list.GetInplaceObject(3, 0), nullptr);
    // Item 4 moves down by the block of item 3 less one row.
    const OFFSET_SIZE block = list.GetItemOffsetHeight(3);
    EXPECT_EQ(block.nOffset, 3 * h);
    EXPECT_GE(block.nHeight, 2 * h);
    // With h = 20 and a block of 60, row 4 starts at 80 + 60 - 20 = 120, which is row 3's offset
    // of 60 plus its block.
    EXPECT_EQ(list.GetItemOffsetHeight(4).nOffset, 4 * h + block.nHeight - h);

    // A click on the object's title creates it in its area.
    Click(list.GetItemRect(3, 0, gorObjectTitle).CenterPoint());
    Settle();
    CxInplaceObject* editor = list.GetInplaceObject(3, 0);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(NoteEditor::s_alive, 1);
    // The owner is given as the row's ID, not its position, so it stays right when rows above come
    // or go.
    EXPECT_EQ(list.GetInplaceObjectOwnerID(editor), list.IMGetItemID(3));
    // Runs the pending paint first, so that the editor's place is read after the list has finished
    // laying it out.
    list.UpdateWindow();
    CRect now;
    editor->IOGetNowRect(now);
    CRect area = list.GetItemRect(3, 0, gorObject);
    // The list leaves the lowest two pixels of the object's area free.
    area.bottom -= 2;
    EXPECT_EQ(now, area);

    // Edit and save: begin, type, end, read the text back into the row.
    editor->IOBeginEdit();
    editor->IOGetWnd()->SetWindowText(u"Нужна консультация");
    ASSERT_EQ(editor->IOEndEdit(), 1);
    CString text;
    editor->IOGetText(text);
    // The test writes the text into the row itself; ending the edit is not taken to do it.
    list.SetItemText(3, 1, text);
    EXPECT_EQ(list.GetItemText(3, 1), CString(u"Нужна консультация"));

    // Collapsing deletes the object and puts item 4 back.
    Key(VK_SUBTRACT);
    Settle();
    EXPECT_FALSE(list.IsItemExpanded(3));
    EXPECT_EQ(NoteEditor::s_alive, 0);
    // The editor is deleted by now, and its address must no longer lead to any row.
    EXPECT_EQ(list.GetInplaceObjectOwnerID(editor), -1);
    EXPECT_EQ(list.GetItemOffsetHeight(4).nOffset, 4 * h);
}

// The form around the list scrolls it into view when the focus comes to it from outside, not when
// the focus only comes back from the list's own editor.
TEST_F(CxListCtrlBaseInplaceTest, TheFormIsToldOfAFocusThatCameFromOutside) {
    CWnd outside;
    ASSERT_NE(MakeChild(outside, host, 900, {0, 0, 5, 5}), nullptr);
    outside.SetFocus();
    list.SelectItemByPos(3);
    Key(VK_ADD);
    Settle();
    Click(list.GetItemRect(3, 0, gorObjectTitle).CenterPoint());
    Settle();
    CxInplaceObject* editor = list.GetInplaceObject(3, 0);
    ASSERT_NE(editor, nullptr);
    // Counts just the messages that name this list as the child and carry 1 in lParam, so other
    // focus traffic to the host does not disturb the result.
    auto told = [&] {
        size_t n = 0;
        for (const auto& m : Find(WM_CHILDFOCUS, host.m_hWnd))
            n += m.wParam == reinterpret_cast<WPARAM>(list.m_hWnd) && m.lParam == 1 ? 1 : 0;
        return n;
    };
    outside.SetFocus();
    // The log is emptied right before the focus change under test; the calls that prepare it cause
    // focus messages of their own.
    log.clear();
    list.SetFocus();
    EXPECT_EQ(told(), 1u);
    editor->IOGetWnd()->SetFocus();
    log.clear();
    list.SetFocus();
    EXPECT_EQ(told(), 0u);
}

TEST_F(CxListCtrlBaseInplaceTest, AnExpandedItemWhoseRowGoesIsDroppedAtTheReload) {
    ASSERT_TRUE(list.ExpandItem(5, 1));
    // ExpandItem tells whether it changed something, so a second call for an item that is already
    // expanded gives false.
    EXPECT_FALSE(list.ExpandItem(5, 1));
    Settle();
    Click(list.GetItemRect(5, 0, gorObjectTitle).CenterPoint());
    Settle();
    ASSERT_EQ(NoteEditor::s_alive, 1);
    // Rows before it move it; rows that go take it with them.
    list.DeleteItem(0);
    Settle();
    // The expanded state belongs to the row and not to its position: row 5 becomes row 4 and keeps
    // its editor.
    EXPECT_TRUE(list.IsItemExpanded(4));
    EXPECT_NE(list.GetInplaceObject(4, 0), nullptr);
    list.DeleteItem(4);
    Settle();
    // Another row has moved up to position 4, and it must not inherit the expanded state.
    EXPECT_FALSE(list.IsItemExpanded(4));
    EXPECT_EQ(NoteEditor::s_alive, 0);
    // An item has one declared object, so index 5 is out of range and raises the error. The &&
    // calls GetInplaceObject only if the expansion succeeded.
    EXPECT_TRUE(listtest::RaisesInvalidArg([&] { list.ExpandItem(2, 1) && list.GetInplaceObject(2, 5); }));
}

TEST_F(CxListCtrlBaseInplaceTest, ControlPageDownFindsTheNextExpandedItem) {
    list.ExpandItem(2, 1);
    list.ExpandItem(6, 1);
    Settle();
    list.SelectItemByPos(3);
    list.ProcessCommand(ID_LIST_NEXT_EXPANDED);
    EXPECT_EQ(list.GetSelectedItem(), 6);
    // There is no expanded row after 6, and the search does not wrap round to 2, so the selection
    // stays.
    list.ProcessCommand(ID_LIST_NEXT_EXPANDED);
    EXPECT_EQ(list.GetSelectedItem(), 6);
    list.ProcessCommand(ID_LIST_PREV_EXPANDED);
    EXPECT_EQ(list.GetSelectedItem(), 2);
    list.SelectItemByPos(-1);
    // Without a selection the backward search starts from the end of the list and finds row 6
    // first.
    list.ProcessCommand(ID_LIST_PREV_EXPANDED);
    EXPECT_EQ(list.GetSelectedItem(), 6);
}

TEST_F(CxListCtrlBaseTest, AListWithoutDeclarationsHasNoExpandSigns) {
    Declare();
    Fill(3);
    EXPECT_EQ(list.GetInplaceObjectCount(1), 0);
    list.SelectItemByPos(1);
    // This fixture declares no in-place object, so the key that expands a row elsewhere has
    // nothing to open.
    Key(VK_ADD);
    EXPECT_FALSE(list.IsItemExpanded(1));
}

TEST_F(CxListCtrlBaseTest, AsAnInPlaceObjectTheListWantsItsRows) {
    Declare();
    const int h = list.GetItemHeight();
    // What the list needs besides its rows: the header and 6 pixels more.
    const int base = list.GetHeaderBottom() + 2 * 2 + 2;
    Fill(2);
    EXPECT_EQ(list.IOGetObjectHeight(300, 1, nullptr), base + 2 * h);
    EXPECT_EQ(list.IOGetObjectHeight(300, 0, nullptr), base + 2 * h);
    Fill(18);
    // The height follows the rows up to a limit, 4 when compact and 10 otherwise. Two rows stay
    // under both limits; with h = 20, the longer list asks for base + 80 and base + 200.
    EXPECT_EQ(list.IOGetObjectHeight(300, 1, nullptr), base + 4 * h);
    EXPECT_EQ(list.IOGetObjectHeight(300, 0, nullptr), base + 10 * h);
}

// ---- saved state

TEST_F(CxListCtrlBaseTest, TheColumnStateIsStoredAndReadBackByTheNextList) {
    Declare();
    list.GetHeaderCtrl()->SetColumnWidth(1, 177);
    // Each place holds the index of the column shown there, so the third column comes first.
    int order[] = {2, 0, 1};
    list.GetHeaderCtrl()->SetOrderArray(3, order);
    // Takes the dragged order over from the header while it still has all three columns; hiding
    // one afterwards removes its header item.
    list.SaveOrderArray();
    list.ShowColumn(0, 0);
    const CString saved = list.GetState();
    list.DestroyWindow(); // a list made here stores its state as it goes
    listtest::RecordingList next;
    ASSERT_TRUE(next.Create(&host, CRect(10, 10, 450, 310), listtest::kListID, listtest::kListStyle));
    next.Begin();
    next.RegisterColumn(u"Код", 60, DT_LEFT, 1, 1);
    next.RegisterColumn(u"Клиент", 140, DT_LEFT, 1, 2);
    next.RegisterColumn(u"Визиты", 80, DT_RIGHT, 1, 3);
    next.End();
    Settle();
    EXPECT_EQ(next.GetState(), saved);
    // The column declared as shown comes back hidden, and the one declared 140 wide comes back
    // with 177, so the stored state wins over the declaration.
    EXPECT_EQ(next.IsColumnVisible(0), 0);
    EXPECT_EQ(next.GetColumnData(1)->nWidth, 177);
    // The header shows the dragged order: "Визиты" first.
    CxString first;
    // Asks for the item at the leftmost place, since a header item's index does not change when it
    // is dragged.
    next.GetHeaderCtrl()->GetItemText(next.GetHeaderCtrl()->OrderToIndex(0), first);
    EXPECT_EQ(first, CString(u"Визиты"));
    next.DestroyWindow();
}

TEST_F(CxListCtrlBaseTest, AStateNamingAGoneColumnRestoresTheEntriesBeforeIt) {
    Declare();
    list.GetHeaderCtrl()->SetColumnWidth(0, 90);
    list.GetHeaderCtrl()->SetColumnWidth(2, 95);
    list.SaveOrderArray();
    list.DestroyWindow();
    listtest::RecordingList next;
    ASSERT_TRUE(next.Create(&host, CRect(10, 10, 450, 310), listtest::kListID, listtest::kListStyle));
    next.Begin();
    next.RegisterColumn(u"Код", 60, DT_LEFT, 1, 1);
    next.RegisterColumn(u"Визиты", 80, DT_RIGHT, 1, 3); // the column with id 2 is gone
    next.End();
    Settle();
    EXPECT_EQ(next.GetColumnData(0)->nWidth, 90);
    // Reading stops at the entry for the missing ID 2. The width of 95 saved after it is not
    // applied and the column keeps its declared 80, while the entry before it gives the first
    // column its 90.
    EXPECT_EQ(next.GetColumnData(1)->nWidth, 80);
    EXPECT_EQ(next.GetHeaderCtrl()->GetItemCount(), 2);
    next.DestroyWindow();
}

// ---- painting

TEST_F(CxListCtrlBaseTest, ATintedColumnMixesItsColourWithTheLightCursorColour) {
    Declare();
    Fill(4);
    list.GetColumnData(1)->crColor = RGB(255, 0, 0);
    list.Invalidate();
    list.UpdateWindow();
    const statictest::ClientPicture p(host.m_hWnd, list.m_hWnd);
    // The point sampled lies near the right edge, where the left-aligned text does not reach, so
    // the background colour is read.
    const CRect cell = list.GetItemRect(2, 1, gorItem);
    // A list may have no drawer; the colour then comes from the plain theme, as it has to for the
    // picture to match in both cases.
    const COLORREF light =
        list.GetDrawer() != nullptr ? list.GetDrawer()->GetColor(0x50200) : PlainThemeColor(0x50200);
    EXPECT_EQ(p.At(cell.right - 4, cell.top + 3), ColorMix(RGB(255, 0, 0), light, 0.9));
    // The sort column without a colour takes the light cursor colour itself.
    const CRect sorted = list.GetItemRect(2, 0, gorItem);
    EXPECT_EQ(p.At(sorted.left + 3, sorted.top + 3), light);
}

TEST_F(CxListCtrlBaseTest, AnEmptyListWithGridLinesShowsEmptyRowsDownToTheBottom) {
    Declare();
    list.Invalidate();
    list.UpdateWindow();
    const statictest::ClientPicture p(host.m_hWnd, list.m_hWnd);
    CRect area;
    list.GetListRect(area);
    const COLORREF grid =
        list.GetDrawer() != nullptr ? list.GetDrawer()->GetColor(0x70200) : PlainThemeColor(0x70200);
    const int h = list.GetItemHeight();
    int lines = 0;
    // Walks down one pixel column near the right edge and counts the pixels in the grid colour. An
    // area 200 high with rows of 20 must give at least 200 / 20 - 1 = 9 lines, although there is
    // no row at all.
    for (int y = area.top; y < area.bottom; ++y)
        lines += p.At(area.right - 20, y) == grid ? 1 : 0;
    EXPECT_GE(lines, area.Height() / h - 1);
}

TEST_F(CxListCtrlBaseInplaceTest, ThePictureShowsHeaderSortSelectionAndAnOpenEditor) {
    host.MoveWindow(0, 0, 460, 320);
    // The point x = 100 lies in the second column, which runs from 60 to 200, so the picture shows
    // a sort other than the initial one.
    list.GetHeaderCtrl()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 5));
    list.GetHeaderCtrl()->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
    list.ExpandItem(2, 1);
    Settle();
    Click(list.GetItemRect(2, 0, gorObjectTitle).CenterPoint());
    Settle();
    ASSERT_NE(list.GetInplaceObject(2, 0), nullptr);
    list.GetInplaceObject(2, 0)->IOGetWnd()->SetWindowText(u"Нужна консультация");
    list.SelectItemByPos(5);
    list.SetFocus();
    Settle();
    // Repaints the frame and the children too, so the header and the open editor are up to date
    // before the picture is taken.
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ExpectDrawnWindowSound(host.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        host.m_hWnd, (statictest::PictureFolder() / "CxListCtrlBase.png").string().c_str()));
    const statictest::ClientPicture p(host.m_hWnd, list.m_hWnd);
    const CRect selected = list.GetItemRect(5, 2, gorItem);
    const COLORREF cursor =
        list.GetDrawer() != nullptr ? list.GetDrawer()->GetColor(0x50000) : PlainThemeColor(0x50000);
    // The point is 3 pixels inside the left edge of the right-aligned column, clear of its text,
    // so it shows the cursor colour itself.
    EXPECT_EQ(p.At(selected.left + 3, selected.top + 3), cursor);
}

} // namespace

namespace {

// Windows reports a child of a hidden parent as not visible even when the child itself is shown. A
// header height based on that answer would be lost here, so the bottom is checked both while the
// host is hidden and after it is shown.
TEST_F(CxListCtrlBaseTest, AListInAHiddenFormKeepsItsHeaderAndSettles) {
    host.ShowWindow(SW_HIDE);
    Declare();
    Fill(3);
    EXPECT_GT(list.GetHeaderBottom(), 0);
    host.ShowWindow(SW_SHOW);
    Settle();
    EXPECT_GT(list.GetHeaderBottom(), 0);
}

} // namespace

// The focus rectangle of the selected row lies on the grid line above the row, not over its first
// pixels, where the breve of "Й" rises above the font's ascent: the breve shows there as it does in
// a row without the focus, and "Й" does not read as "И".
TEST_F(CxListCtrlBaseTest, TheFocusedRowsBreveOfACapitalShows) {
    Declare();
    Fill(3);
    list.SelectItemByPos(1);
    list.SetFocus();
    Settle();
    // The dark pixels of the row's first pixel rows showing "Й", less those showing "И".
    auto breve = [&](int row) {
        // Counts the dark pixels in the first three pixel rows of the cell. The picture covers the
        // whole top-level window, so the cell goes from client to screen coordinates and then
        // relative to the host's corner. Two pixels at each side are left out.
        auto ink = [&](const char16_t* text) {
            list.SetItemText(row, 1, text);
            Settle();
            list.Invalidate();
            list.UpdateWindow();
            std::vector<COLORREF> pixels;
            SIZE size{};
            EXPECT_TRUE(platform::GrabTopLevelWindowPixels(host.m_hWnd, pixels, size));
            CRect rc = list.GetItemRect(row, 1, gorItem);
            CRect rcHost;
            host.GetWindowRect(&rcHost);
            list.ClientToScreen(&rc);
            rc.OffsetRect(-rcHost.left, -rcHost.top);
            int n = 0;
            for (int y = rc.top; y < rc.top + 3 && y < size.cy; ++y)
                for (int x = rc.left + 2; x < rc.right - 2 && x < size.cx; ++x) {
                    const COLORREF c = pixels[static_cast<size_t>(y) * static_cast<size_t>(size.cx) +
                                              static_cast<size_t>(x)];
                    // A pixel counts as dark when its three components add up to less than 384,
                    // about half of the 765 of white.
                    n += GetRValue(c) + GetGValue(c) + GetBValue(c) < 384 ? 1 : 0;
                }
            return n;
        };
        // The two texts differ in the first letter's breve alone, so the other strokes cancel out.
        return ink(u"ЙВА") - ink(u"ИВА");
    };
    const int nPlain = breve(2);
    // The breve must be visible at all in the plain row, or the comparison below could pass with 0
    // on both sides.
    EXPECT_GE(nPlain, 2);
    // Row 1 has the selection and the focus, so its breve is counted under the focus rectangle.
    EXPECT_EQ(breve(1), nPlain);
}
