/*
 * Checks the tab control through its messages: inserting, changing and deleting tabs, the
 * selection, clicks with their notifications, hit testing and images. Helpers wrap the item
 * messages, and CentreOf asks the control where a tab lies, so clicks do not depend on the font.
 * For clicks the parent's handler records the notification codes and gives the answer that allows
 * or refuses the change. That handler has to be installed before the click and removed before the
 * next case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/controls/TabStyles.h"
#include "platform/win/gdi/ImageList.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

class TabControlTest : public wintest::ControlTest {
protected:
    HWND MakeTabs() { return Make(u"SysTabControl32", 0, u"", 42, {0, 0, 300, 28}); }

    // Text, image and parameter are set together, and the control's answer, the index the tab got,
    // is returned. The cast is needed because pszText also serves as an output buffer; inserting
    // just reads it.
    static int Insert(HWND h, int at, const char16_t* text, int image = -1, LPARAM param = 0) {
        TCITEMW item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
        item.pszText = const_cast<LPWSTR>(text);
        item.iImage = image;
        item.lParam = param;
        return static_cast<int>(
            SendMessage(h, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item)));
    }
    // Gives a marker instead of a text when the control refuses the index, so a missing tab
    // differs from one with an empty text.
    static std::u16string Text(HWND h, int i) {
        char16_t buffer[64] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = 64;
        return SendMessage(h, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)) != 0
                   ? std::u16string(buffer)
                   : u"<none>";
    }
    // The result of the message is not looked at, and a refused index would read as image 0 from
    // the cleared item. Call it with a valid index.
    static int Image(HWND h, int i) {
        TCITEMW item{};
        item.mask = TCIF_IMAGE;
        SendMessage(h, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        return item.iImage;
    }
    static POINT CentreOf(HWND h, int i) {
        RECT r{};
        SendMessage(h, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The codes of the WM_NOTIFY messages the parent got, in order.
    std::vector<UINT> NotifyCodes;
    void RecordNotifications(LRESULT refuseChanging) {
        // The answer is captured by value because the handler outlives this call.
        handlers[parent] = [this, refuseChanging](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            if (m != WM_NOTIFY)
                return std::nullopt;
            // Each notification structure begins with NMHDR, so the code can be read before the
            // kind of notification is known.
            const UINT code = reinterpret_cast<NMHDR*>(l)->code;
            NotifyCodes.push_back(code);
            // A nonzero answer to TCN_SELCHANGING keeps the old selection; other notifications are
            // answered with 0.
            return code == TCN_SELCHANGING ? refuseChanging : 0;
        };
    }
};

TEST_F(TabControlTest, ItemsInsertDeleteAndKeepTheSelectionOnItsTab) {
    HWND h = MakeTabs();
    EXPECT_EQ(Insert(h, 0, u"B"), 0);
    // Inserting at 0 pushes B to index 1, so with C appended the order is A, B, C.
    EXPECT_EQ(Insert(h, 0, u"A"), 0);
    EXPECT_EQ(Insert(h, 99, u"C"), 2); // past the end appends
    EXPECT_EQ(SendMessage(h, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(Text(h, 0) + Text(h, 1) + Text(h, 2), u"ABC");
    // Inserting through messages selects nothing by itself.
    EXPECT_EQ(SendMessage(h, TCM_GETCURSEL, 0, 0), -1);

    // Returns the previous selection, and -1 says there was none. The selected tab is now C at
    // index 2.
    EXPECT_EQ(SendMessage(h, TCM_SETCURSEL, 2, 0), -1);
    // Removing a tab before the selected one moves the selection with its tab.
    EXPECT_TRUE(SendMessage(h, TCM_DELETEITEM, 0, 0));
    EXPECT_EQ(SendMessage(h, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Text(h, 1), u"C");
    // Removing the selected tab leaves none selected; bad indices are refused.
    EXPECT_TRUE(SendMessage(h, TCM_DELETEITEM, 1, 0));
    // The selection does not pass to a neighbour: B stays at index 0 unselected.
    EXPECT_EQ(SendMessage(h, TCM_GETCURSEL, 0, 0), -1);
    EXPECT_FALSE(SendMessage(h, TCM_DELETEITEM, 5, 0));
    EXPECT_EQ(SendMessage(h, TCM_SETCURSEL, 5, 0), -1);
    EXPECT_EQ(Text(h, 3), u"<none>");

    TCITEMW item{};
    item.mask = TCIF_PARAM;
    item.lParam = 77;
    EXPECT_TRUE(SendMessage(h, TCM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // Cleared so that the 77 checked below must come from the control and not from the value left
    // in the structure.
    item.lParam = 0;
    SendMessage(h, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(item.lParam, 77);
    EXPECT_EQ(Text(h, 0), u"B"); // the text was not part of the change
}

TEST_F(TabControlTest, TextIsCutToTheCallersBuffer) {
    HWND h = MakeTabs();
    Insert(h, 0, u"Document");
    // Filled with letters so that a missing terminator would show. Five places hold four letters
    // and the terminator, which gives "Docu".
    char16_t buffer[5] = {u'x', u'x', u'x', u'x', u'x'};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 5;
    SendMessage(h, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(std::u16string(buffer), u"Docu");
}

TEST_F(TabControlTest, AClickSelectsBetweenTheTwoNotificationsUnlessRefused) {
    // The answer to TCN_SELCHANGING, the tab selected after the click, and the codes expected.
    // With 0 the selection moves to tab 1 and both codes arrive; with 1 it stays on tab 0 and
    // TCN_SELCHANGE does not follow.
    struct Case {
        LRESULT refuse;
        int selected;
        std::vector<UINT> codes;
    } cases[] = {
        {0, 1, {TCN_SELCHANGING, TCN_SELCHANGE}},
        {1, 0, {TCN_SELCHANGING}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refuse);
        HWND h = MakeTabs();
        Insert(h, 0, u"First");
        Insert(h, 1, u"Second");
        SendMessage(h, TCM_SETCURSEL, 0, 0);
        NotifyCodes.clear();
        RecordNotifications(c.refuse);
        const POINT pt = CentreOf(h, 1);
        // Sent straight to the control, so its effects are complete when the call returns and no
        // message loop has to run.
        SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        EXPECT_EQ(SendMessage(h, TCM_GETCURSEL, 0, 0), c.selected);
        EXPECT_EQ(NotifyCodes, c.codes);
        // A click on the selected tab or beside the tabs tells nobody.
        NotifyCodes.clear();
        const POINT sel = CentreOf(h, c.selected);
        SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(sel.x, sel.y));
        // The point x = 295 is near the right end of the 300 pixel control, beyond the two short
        // tabs.
        SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(295, 5));
        EXPECT_TRUE(NotifyCodes.empty());
        // Without this the next case would still have the old answer in place while it sets up its
        // tabs.
        handlers.erase(parent);
        DestroyWindow(h);
    }
}

TEST_F(TabControlTest, HitTestFindsTheTabUnderThePoint) {
    HWND h = MakeTabs();
    Insert(h, 0, u"One");
    Insert(h, 1, u"Two two");
    RECT first{};
    RECT second{};
    SendMessage(h, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    SendMessage(h, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    // Tabs touch without a gap, so no point between them belongs to neither.
    EXPECT_EQ(first.right, second.left);
    EXPECT_GT(second.right - second.left, first.right - first.left); // the longer text is wider

    TCHITTESTINFO hit{};
    // The point is the input of the structure and the flags are its output; the index comes back
    // as the result of the message.
    hit.pt = CentreOf(h, 1);
    EXPECT_EQ(SendMessage(h, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    EXPECT_NE(hit.flags & TCHT_ONITEM, 0U);
    hit.pt = POINT{second.right + 5, 5};
    EXPECT_EQ(SendMessage(h, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, TCHT_NOWHERE);
}

TEST_F(TabControlTest, RemovingAnImageKeepsTheOtherTabsOnTheirImages) {
    HWND h = MakeTabs();
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1);
    // Gives the list three images without drawing them, since the test looks at indices alone.
    ImageList_SetImageCount(images, 3);
    EXPECT_EQ(SendMessage(h, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images)), 0);
    Insert(h, 0, u"A", 0);
    Insert(h, 1, u"B", 1);
    Insert(h, 2, u"C", 2);
    // The tab with image 0 goes first, so no remaining tab uses the image removed next.
    SendMessage(h, TCM_DELETEITEM, 0, 0);
    SendMessage(h, TCM_REMOVEIMAGE, 0, 0);
    EXPECT_EQ(ImageList_GetImageCount(images), 2);
    // With image 0 gone the images 1 and 2 become 0 and 1, and the tabs B and C have to follow
    // them.
    EXPECT_EQ(Image(h, 0), 0);
    EXPECT_EQ(Image(h, 1), 1);
    // The control goes before the list it draws from, and the list is destroyed here because the
    // control does not own it.
    DestroyWindow(h);
    ImageList_Destroy(images);
}

} // namespace
