// The list header: its height from the tallest caption (at most 100), the sort column and its
// direction, items by position, narrow captions, filter strings, and the notifications it sends.

#include "pelmarlib/lists/CxHeaderCtrl.h"

#include <gtest/gtest.h>

#include "pelmarlib/app/PelmarApp.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

// Notifications and posted messages are kept in separate lists, so a test can check the order of
// the header's own reports without counting the standard ones.
class HeaderParent : public CWnd {
public:
    std::vector<UINT> codes;
    std::vector<HEADERNMHDR> own;
    std::vector<std::pair<UINT, WPARAM>> posted;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
            codes.push_back(nm->code);
            // Codes 1 to 3 come with the larger HEADERNMHDR, so the cast is limited to them. The
            // structure is copied because the sender's pointer is good only during the call.
            if (nm->code >= 1 && nm->code <= 3)
                own.push_back(*reinterpret_cast<const HEADERNMHDR*>(lParam));
            // On to the reflection, which the header's own handlers hang on.
        }
        if (message == WM_RELOADDATA) {
            posted.emplace_back(message, wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CxHeaderCtrlTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            parent.CreateEx(0, kClass, u"parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 300), nullptr, 0));
        // The header starts one pixel high, so any layout that takes effect shows in its height.
        ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, CRect(0, 0, 500, 1), &parent, 5470));
        header.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*app.GetFont(0))), 0);
    }
    void TearDown() override {
        // The child window goes before its parent, and both go before the base fixture is torn
        // down.
        header.DestroyWindow();
        parent.DestroyWindow();
        AfxTest::TearDown();
    }
    void Add(const char16_t* text, int width) {
        HDITEM item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.pszText = const_cast<LPWSTR>(text);
        item.cxy = width;
        item.fmt = HDF_STRING | HDF_CENTER;
        header.InsertItem(header.GetItemCount(), &item);
    }
    // The height a caption lays out to in the header's font at the width.
    int Laid(const char16_t* html, int width) {
        CClientDC dc(&header);
        // The font must be the header's own, or the heights computed here couldn't be compared
        // with the control's. The old font returns to the DC before it is released.
        CFont* old = dc.SelectObject(header.GetFont());
        CPPHtmlDrawer drawer;
        drawer.SetMaxWidth(width);
        SIZE size{};
        drawer.PrepareOutput(dc.m_hDC, html, &size);
        dc.SelectObject(old);
        return size.cy;
    }
    int Height() {
        CRect rc;
        header.GetWindowRect(&rc);
        return rc.Height();
    }
    // Two items, laid out to their height.
    void AddTwo() {
        Add(u"Код", 80);
        Add(u"Имя", 80);
        // The header must have grown before a test clicks: at its initial height of 1 the clicks
        // at y 5 would miss it.
        header.RecalcSizes();
        ASSERT_GT(Height(), 10);
    }
    void ClickItem(int item) {
        CRect rc;
        header.GetItemRect(item, &rc);
        // Press and release at the same point make a click. The middle of the item keeps clear of
        // the dividers, where a press would start resizing.
        header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.CenterPoint().x, 5));
        header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rc.CenterPoint().x, 5));
    }

    CPelmarApp app;
    HeaderParent parent;
    CxHeaderCtrl header;
};

TEST_F(CxHeaderCtrlTest, TheHeightIsTheTallestCaptionUpTo100) {
    EXPECT_EQ(header.RecalcSizes(), 0); // no items: nothing moves
    EXPECT_EQ(Height(), 1);
    Add(u"Код", 80);
    Add(u"Дата<br>визита", 120);
    header.SetSortColumn(-1, 1); // lays the captions out
    // Captions are laid out 10 pixels narrower than their item, so 80 gives 70 and 120 gives 110.
    // The taller of the two plus 6 is the header's height.
    EXPECT_EQ(Height(), std::max(Laid(u"Код", 70), Laid(u"Дата<br>визита", 110)) + 6);
    EXPECT_EQ(std::count(parent.codes.begin(), parent.codes.end(), kHeaderHeightChanged), 1);
    EXPECT_EQ(header.RecalcSizes(), 0); // measured once; nothing changed
    Add(u"1<br>2<br>3<br>4<br>5<br>6<br>7<br>8<br>9<br>10", 100);
    // Captions are measured once and then remembered, so the stored states are cleared to have
    // them measured again. Ten lines exceed the limit and the height stops at 100.
    header.ClearStateArray();
    EXPECT_EQ(header.RecalcSizes(), 1);
    EXPECT_EQ(Height(), 100);
}

TEST_F(CxHeaderCtrlTest, ClickingTheSortColumnReversesItAndAnotherSortsAscending) {
    AddTwo();
    int ascending = 0;
    // Sorting starts with column 0 ascending, so the very first click on it already reverses the
    // direction.
    EXPECT_EQ(header.GetSortColumn(ascending), 0);
    EXPECT_EQ(ascending, 1);
    ClickItem(0);
    EXPECT_EQ(header.GetSortColumn(ascending), 0);
    EXPECT_EQ(ascending, 0);
    ClickItem(0);
    header.GetSortColumn(ascending);
    EXPECT_EQ(ascending, 1);
    // This third click leaves column 0 descending. The ascending result after the next click
    // therefore can't be carried over from column 0.
    ClickItem(0);
    ClickItem(1);
    EXPECT_EQ(header.GetSortColumn(ascending), 1);
    EXPECT_EQ(ascending, 1);
    // The reload requests are posted, not sent, so they reach the parent only when the message
    // queue is run: four clicks, four messages.
    platform::test::RunUntilIdle();
    ASSERT_EQ(parent.posted.size(), 4U);
    EXPECT_EQ(parent.posted[0].second, 128U);
    // The parent still hears the clicks themselves.
    EXPECT_EQ(std::count(parent.codes.begin(), parent.codes.end(), HDN_ITEMCLICKW), 4);
}

TEST_F(CxHeaderCtrlTest, MousePressesReleasesAndMovesAreReported) {
    AddTwo();
    // The items are 80 wide, so x 100 falls into item 1.
    header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 5));
    EXPECT_EQ(header.GetPressedItem(), 1); // the buttons style
    header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(110, 6));
    header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(120, 7));
    ASSERT_EQ(parent.own.size(), 3U);
    EXPECT_EQ(parent.own[0].code, 1U);
    EXPECT_EQ(parent.own[0].iItem, 1);
    // The press reports the item and the hit flags but leaves the point at 0; the move and the
    // release carry the mouse position.
    EXPECT_EQ(parent.own[0].pt.x, 0);
    EXPECT_NE(parent.own[0].flags & HHT_ONHEADER, 0U);
    EXPECT_EQ(parent.own[1].code, 3U);
    EXPECT_EQ(parent.own[1].pt.x, 110);
    EXPECT_EQ(parent.own[2].code, 2U);
    EXPECT_EQ(parent.own[2].pt.y, 7);
    EXPECT_EQ(header.GetPressedItem(), -1);
}

TEST_F(CxHeaderCtrlTest, ItemsByPositionIgnoreY) {
    Add(u"Код", 80);
    Add(u"Имя", 80);
    // The items cover x 0 to 79 and 80 to 159. The right edge belongs to the next item, and 160
    // and -1 lie outside both.
    struct Case {
        CPoint pt;
        int item;
    } cases[] = {{{0, 500}, 0}, {{79, -3}, 0}, {{80, 0}, 1}, {{159, 0}, 1}, {{160, 0}, -1}, {{-1, 0}, -1}};
    for (Case& c : cases)
        EXPECT_EQ(header.GetItemFromPosition(c.pt), c.item) << c.pt.x;
}

TEST_F(CxHeaderCtrlTest, NarrowCaptionsAreNotShown) {
    Add(u"Код", 24); // inner width 14
    Add(u"Имя", 25); // inner width 15
    header.SetSortColumn(-1, 1);
    header.RecalcSizes();
    ASSERT_EQ(header.GetStates().size(), 2U);
    // An inner width of 15 is the smallest that shows a caption: 24 - 10 gives 14 and is too
    // narrow, 25 - 10 gives 15.
    EXPECT_EQ(header.GetStates()[0].bShown, 0);
    EXPECT_EQ(header.GetStates()[1].bShown, 1);
}

TEST_F(CxHeaderCtrlTest, FilterStringsAreSafeSecondLinesAndOutliveAReset) {
    Add(u"Код", 100);
    header.SetSortColumn(-1, 1);
    header.RecalcSizes();
    const int one = Height();
    header.SetFilterString(0, u"<5");
    EXPECT_GT(Height(), one);
    // The filter text appears as a coloured second line with its less-than sign escaped, so that
    // it is shown as text and not read as markup. The width 90 is the item's 100 less 10.
    EXPECT_EQ(Height(), Laid(u"Код\n<font color=#CC0000>&lt;5</font>", 90) + 6);
    header.Reset();
    EXPECT_EQ(header.GetItemCount(), 0);
    Add(u"Код", 100);
    header.RecalcSizes();
    // No filter was set after the reset, yet the height has two lines again: the filter is kept
    // for item index 0 and applies to the newly added item.
    EXPECT_EQ(Height(), Laid(u"Код\n<font color=#CC0000>&lt;5</font>", 90) + 6);
}

} // namespace
