// The header control: items and their order, hit testing, clicks, width tracking live and at the
// release, dragging an item to another place, refusals by the parent, and divider double clicks.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/controls/HeaderStyles.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

// One notification as the parent got it. The fields are copied out because the record behind
// lParam belongs to the sender and is only good while the message is being handled.
struct Heard {
    UINT code;
    int item;
    int value; // the width or order the record carried, -1 without an item record
};

// The fixture lays out items 100 wide from x = 0, so the dividers stand at 100, 200 and 300. The
// mouse positions in the tests rest on these numbers, and changing a width here shifts what each
// press lands on.
class HeaderTest : public wintest::ControlTest {
protected:
    // The three items cover 0 to 300 of a control 400 wide, which leaves empty space at the right
    // for the hit test. Tests pass another style to switch off live tracking or dragging.
    HWND MakeHeader(DWORD style = HDS_FULLDRAG | HDS_DRAGDROP | HDS_BUTTONS) {
        HWND h = Make(WC_HEADERW, style, u"", 5470, {0, 0, 400, 24});
        // The current count is the insert position, so each item goes behind the last: 0, then 1,
        // then 2.
        for (const char16_t* text : {u"Код", u"Имя", u"Дата"})
            Insert(h, static_cast<int>(SendMessage(h, HDM_GETITEMCOUNT, 0, 0)), text, 100);
        return h;
    }
    // The cast is there because pszText is not const in HDITEMW, which serves for reading and
    // writing alike; an insert only reads the text. Returns the new item's index.
    static int Insert(HWND h, int at, const char16_t* text, int width) {
        HDITEMW item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        item.pszText = const_cast<LPWSTR>(text);
        item.cxy = width;
        item.fmt = HDF_STRING | HDF_CENTER;
        return static_cast<int>(
            SendMessage(h, HDM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item)));
    }
    static int Width(HWND h, int i) {
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        SendMessage(h, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        return item.cxy;
    }
    // The buffer starts zeroed, so an item that cannot be read gives an empty string. 64 units
    // include the terminator.
    static std::u16string Text(HWND h, int i) {
        char16_t buffer[64] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = buffer;
        item.cchTextMax = 64;
        SendMessage(h, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    // Reads the order as a list from left to right: the element at place p is the index of the
    // item shown there. The vector is sized by the item count before the control fills it.
    static std::vector<int> Order(HWND h) {
        std::vector<int> order(static_cast<size_t>(SendMessage(h, HDM_GETITEMCOUNT, 0, 0)));
        SendMessage(h, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
        return order;
    }
    static RECT ItemRect(HWND h, int i) {
        RECT r{};
        SendMessage(h, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    // Sends the message straight to the control, in client coordinates, so nothing has to be
    // pumped before checking. The default y of 10 lies inside the 24 pixel height. MAKELPARAM
    // keeps 16 bits of x, so -50 travels as 0xFFCE and has to be read back as a signed value.
    static void Mouse(HWND h, UINT msg, int x, int y = 10) {
        SendMessage(h, msg, MK_LBUTTON, MAKELPARAM(x, y));
    }

    std::vector<Heard> heard;
    // Replaces the parent's handler with one that stores each WM_NOTIFY in heard and answers 1 to
    // the code given in refuse, 0 to the others. Calling it again changes what is refused but
    // keeps what was already heard.
    void Record(UINT refuse = 0) {
        handlers[parent] = [this, refuse](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            if (m != WM_NOTIFY)
                return std::nullopt;
            const auto* nm = reinterpret_cast<NMHEADERW*>(l);
            int value = -1;
            // Not every notification comes with an item record, so the pointer is checked first.
            // The mask then picks the field: a drag carries an order, tracking carries a width.
            if (nm->pitem != nullptr)
                value = (nm->pitem->mask & HDI_ORDER) != 0 ? nm->pitem->iOrder : nm->pitem->cxy;
            heard.push_back({nm->hdr.code, nm->iItem, value});
            return nm->hdr.code == refuse ? 1 : 0;
        };
    }
    std::vector<UINT> Codes() const {
        std::vector<UINT> out;
        for (const Heard& h : heard)
            out.push_back(h.code);
        return out;
    }
};

TEST_F(HeaderTest, ItemsLieSideBySideInTheirOrder) {
    HWND h = MakeHeader();
    EXPECT_EQ(SendMessage(h, HDM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(Text(h, 1), u"Имя");
    EXPECT_EQ(ItemRect(h, 2).left, 200);
    // Read by place: item 2 comes first, then item 0, then item 1. With 100 pixels each, their
    // left edges are 0, 100 and 200.
    int order[] = {2, 0, 1};
    ASSERT_TRUE(SendMessage(h, HDM_SETORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
    EXPECT_EQ(ItemRect(h, 2).left, 0);
    EXPECT_EQ(ItemRect(h, 0).left, 100);
    EXPECT_EQ(SendMessage(h, HDM_ORDERTOINDEX, 0, 0), 2);
    // Not a permutation, or the wrong count: refused, the order stays.
    int bad[] = {0, 0, 1};
    EXPECT_FALSE(SendMessage(h, HDM_SETORDERARRAY, 3, reinterpret_cast<LPARAM>(bad)));
    EXPECT_FALSE(SendMessage(h, HDM_SETORDERARRAY, 2, reinterpret_cast<LPARAM>(order)));
    EXPECT_EQ(Order(h), (std::vector<int>{2, 0, 1}));
    // Deleting renumbers the items behind it in the order.
    EXPECT_TRUE(SendMessage(h, HDM_DELETEITEM, 0, 0));
    // Taking item 0 out of {2, 0, 1} leaves {2, 1}, and each index above 0 drops by one, which
    // gives {1, 0}.
    EXPECT_EQ(Order(h), (std::vector<int>{1, 0}));
    EXPECT_EQ(Text(h, 0), u"Имя");
    EXPECT_FALSE(SendMessage(h, HDM_DELETEITEM, 7, 0));
}

TEST_F(HeaderTest, HitTestTellsItemsFromDividers) {
    HWND h = MakeHeader();
    // The divider at 100 belongs to item 0 on both sides: x = 102 already lies in item 1's
    // rectangle but still reports item 0. y = 40 is below the control's 24 pixels.
    struct Case {
        POINT pt;
        int item;
        UINT flags;
    } cases[] = {
        {{50, 10}, 0, HHT_ONHEADER},  {{98, 10}, 0, HHT_ONDIVIDER}, {{102, 10}, 0, HHT_ONDIVIDER},
        {{150, 10}, 1, HHT_ONHEADER}, {{350, 10}, -1, HHT_NOWHERE}, {{50, 40}, -1, HHT_BELOW},
    };
    for (const Case& c : cases) {
        HDHITTESTINFO info{c.pt, 0, 0};
        EXPECT_EQ(SendMessage(h, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.item) << c.pt.x;
        EXPECT_EQ(info.flags, c.flags) << c.pt.x;
    }
}

TEST_F(HeaderTest, APressAndReleaseOnOneItemIsAClick) {
    HWND h = MakeHeader();
    Record();
    // 150 and 152 both lie in item 1, which spans 100 to 200, so a small movement between press
    // and release does not spoil the click.
    Mouse(h, WM_LBUTTONDOWN, 150);
    Mouse(h, WM_LBUTTONUP, 152);
    ASSERT_EQ(heard.size(), 1U);
    EXPECT_EQ(heard[0].code, HDN_ITEMCLICKW);
    EXPECT_EQ(heard[0].item, 1);
    // Released over another item: no click.
    heard.clear();
    // Press and release hit the same spot here; what cancels the click is the loss of capture
    // between them.
    Mouse(h, WM_LBUTTONDOWN, 150);
    SendMessage(h, WM_CAPTURECHANGED, 0, 0); // the capture is taken away
    Mouse(h, WM_LBUTTONUP, 150);
    EXPECT_TRUE(heard.empty());
}

TEST_F(HeaderTest, TrackingADividerChangesTheWidthLiveWithFullDrag) {
    HWND h = MakeHeader();
    Record();
    // The press takes hold of item 0's divider. The width follows the distance moved, so 130 gives
    // 100 + 30.
    Mouse(h, WM_LBUTTONDOWN, 100);
    Mouse(h, WM_MOUSEMOVE, 130);
    EXPECT_EQ(Width(h, 0), 130);
    Mouse(h, WM_LBUTTONUP, 140);
    EXPECT_EQ(Width(h, 0), 140);
    // The press sends the begin, the move sends the track and one pair of change notes, and the
    // release sends the end and a second pair, because it applies its own position, 140, without a
    // move before it.
    EXPECT_EQ(Codes(), (std::vector<UINT>{HDN_BEGINTRACKW, HDN_TRACKW, HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW,
                                          HDN_ENDTRACKW, HDN_ITEMCHANGINGW, HDN_ITEMCHANGEDW}));
    EXPECT_EQ(heard.back().value, 140);
    // A width never goes below 0.
    Mouse(h, WM_LBUTTONDOWN, 140);
    Mouse(h, WM_LBUTTONUP, -50);
    EXPECT_EQ(Width(h, 0), 0);
}

TEST_F(HeaderTest, WithoutFullDragTheWidthChangesAtTheRelease) {
    HWND h = MakeHeader(HDS_BUTTONS);
    Record();
    // 200 is item 1's divider. The move of 60 leaves the width at 100, and the release makes it
    // 160.
    Mouse(h, WM_LBUTTONDOWN, 200);
    Mouse(h, WM_MOUSEMOVE, 260);
    EXPECT_EQ(Width(h, 1), 100);
    Mouse(h, WM_LBUTTONUP, 260);
    EXPECT_EQ(Width(h, 1), 160);
}

TEST_F(HeaderTest, TheParentCanRefuseTrackingAndAWidthChange) {
    HWND h = MakeHeader();
    // With the begin refused no tracking starts, so the move and release that follow leave the
    // width alone.
    Record(HDN_BEGINTRACKW);
    Mouse(h, WM_LBUTTONDOWN, 100);
    Mouse(h, WM_MOUSEMOVE, 150);
    Mouse(h, WM_LBUTTONUP, 150);
    EXPECT_EQ(Width(h, 0), 100);
    // From here the refusal sits one step later, at the change itself, and it also holds for a
    // width set by message.
    Record(HDN_ITEMCHANGINGW);
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = 55;
    EXPECT_FALSE(SendMessage(h, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(Width(h, 0), 100);
}

TEST_F(HeaderTest, DraggingAnItemMovesItToThePlaceItIsDroppedOn) {
    HWND h = MakeHeader();
    Record();
    // The press is in the middle of item 0, away from both dividers, so the move starts a drag and
    // not tracking. The drop at 250 falls on the item at place 2, and {0, 1, 2} becomes {1, 2, 0}.
    Mouse(h, WM_LBUTTONDOWN, 50);
    Mouse(h, WM_MOUSEMOVE, 120);
    Mouse(h, WM_LBUTTONUP, 250);
    EXPECT_EQ(Codes(), (std::vector<UINT>{HDN_BEGINDRAG, HDN_ENDDRAG}));
    EXPECT_EQ(heard.back().value, 2);
    EXPECT_EQ(Order(h), (std::vector<int>{1, 2, 0}));
    // Refused at the end: the order stays.
    Record(HDN_ENDDRAG);
    Mouse(h, WM_LBUTTONDOWN, 50); // item 1 now
    Mouse(h, WM_MOUSEMOVE, 300);
    Mouse(h, WM_LBUTTONUP, 300);
    EXPECT_EQ(Order(h), (std::vector<int>{1, 2, 0}));
    // Without the drag style a sideways move is a press, and the release a click elsewhere: nothing.
    HWND plain = Make(WC_HEADERW, 0, u"", 5471, {0, 30, 400, 54});
    Insert(plain, 0, u"A", 100);
    Insert(plain, 1, u"B", 100);
    Mouse(plain, WM_LBUTTONDOWN, 50);
    Mouse(plain, WM_MOUSEMOVE, 150);
    Mouse(plain, WM_LBUTTONUP, 150);
    EXPECT_EQ(Order(plain), (std::vector<int>{0, 1}));
}

TEST_F(HeaderTest, DoubleClicksOnADividerAndOnAnItem) {
    HWND h = MakeHeader();
    Record();
    // 201 lies in item 2's rectangle but within reach of the divider at 200, so it counts as item
    // 1's divider.
    Mouse(h, WM_LBUTTONDBLCLK, 201);
    Mouse(h, WM_LBUTTONDBLCLK, 250);
    ASSERT_EQ(heard.size(), 2U);
    EXPECT_EQ(heard[0].code, HDN_DIVIDERDBLCLICKW);
    EXPECT_EQ(heard[0].item, 1);
    EXPECT_EQ(heard[1].code, HDN_ITEMDBLCLICKW);
    EXPECT_EQ(heard[1].item, 2);
}

TEST_F(HeaderTest, LayoutGivesTheFontsHeightAndTakesItFromTheRectangle) {
    HWND h = MakeHeader();
    RECT rc{0, 0, 300, 200};
    WINDOWPOS wp{};
    HDLAYOUT layout{&rc, &wp};
    ASSERT_TRUE(SendMessage(h, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
    // The exact height depends on the font, so only a lower bound is checked. The rectangle
    // started at top 0, so its new top equals the height taken.
    EXPECT_GT(wp.cy, 6);
    EXPECT_EQ(wp.cx, 300);
    EXPECT_EQ(rc.top, wp.cy);
}

// HDF_SORTUP and HDF_SORTDOWN draw the sort arrow at the item's right end, pointing its way; an item
// without them has none.
TEST_F(HeaderTest, SortBitsDrawTheArrowPointingTheirWay) {
    HWND h = MakeHeader();
    // The ASSERT inside leaves only this lambda when it fails; the test itself goes on.
    const auto setFormat = [h](int i, int fmt) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        item.fmt = fmt;
        ASSERT_TRUE(SendMessage(h, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)));
    };
    setFormat(0, HDF_STRING | HDF_SORTUP);
    setFormat(1, HDF_STRING | HDF_SORTDOWN);
    InvalidateRect(h, nullptr, TRUE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // Looks for the shadow colour in a strip from 20 to 4 pixels left of the item's right edge,
    // for item 0 that is x from 80 to 96.
    const auto arrow = [&](int i) {
        const RECT r = ItemRect(h, i);
        return ColorRows(h, RECT{r.right - 20, r.top + 3, r.right - 4, r.bottom - 3}, shadow);
    };
    const std::vector<int> up = arrow(0);
    const std::vector<int> down = arrow(1);
    // At least three rows are needed for a shape to be told, and this also keeps front and back
    // off an empty vector.
    ASSERT_GE(up.size(), 3u);
    EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
    // Equal rows would pass as sorted too, so the last one must be larger than the first. The
    // downward arrow has to be the same rows in reverse.
    EXPECT_LT(up.front(), up.back());
    std::vector<int> reversed(down.rbegin(), down.rend());
    EXPECT_EQ(reversed, up);
    EXPECT_TRUE(arrow(2).empty());
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    SendMessage(h, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.fmt, HDF_STRING | HDF_SORTDOWN);
}

} // namespace
