// The library tree: partial states derived from the children, the native cascade of a click, the
// tree's own check boxes and radio groups, item data, walking and finding items, the double click.
#include "pelmarlib/lists/CxTreeCtrl.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/html/ReportClone.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

// A form with one tree in it. Tests call MakeTree with the check box style they need, act through
// methods or real mouse and key messages, and compare the tree's state with what the form's
// handler recorded.
class CxTreeCtrlTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            form.CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 240), nullptr, 0));
        // Keyed by the window handle, so it can only be set after CreateEx. It returns no result
        // of its own: it records the message and leaves the handling to the form, which is why the
        // form can still become modified.
        handlers[form.m_hWnd] = [this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            if (m == WM_TREE_CHECKCHANGE)
                checkChanges.push_back(reinterpret_cast<HTREEITEM>(w));
            if (m == WM_COMMAND)
                commands.push_back(LOWORD(w));
            (void)l;
            return std::nullopt;
        };
    }
    void TearDown() override {
        // A test may end before its tree exists, for example when creating it fails.
        if (tree.m_hWnd != nullptr)
            tree.DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    // The style is added to the common ones: TVS_CHECKBOXES gives native check boxes, while 0
    // leaves room for EnableCheckBoxes, the tree's own.
    void MakeTree(DWORD style) {
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | style,
                                CRect(10, 10, 250, 220), &form, 31));
        tree.SetCoParent(&form);
    }
    // A click on the item's state icon.
    void ClickCheck(HTREEITEM h) {
        // TRUE asks for the rectangle of the text alone. The state icon stands directly left of
        // it, so 8 pixels to the left hits the icon. The item has to be visible, or there is no
        // rectangle to aim at.
        CRect label;
        tree.GetItemRect(h, &label, TRUE);
        const int x = label.left - 8;
        const int y = (label.top + label.bottom) / 2;
        tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }

    cowndtest::CCoTestWnd form{kCoWndDefault};
    CxTreeCtrl tree;
    // In order of arrival. A test that clicks twice clears it in between.
    std::vector<HTREEITEM> checkChanges;
    std::vector<UINT> commands;
};

TEST_F(CxTreeCtrlTest, ParentsTakeTheStateTheirChildrenGiveThem) {
    MakeTree(TVS_CHECKBOXES);
    tree.EnableTriState();
    HTREEITEM parent = tree.InsertItem(u"parent");
    HTREEITEM one = tree.InsertItem(u"one", parent);
    HTREEITEM two = tree.InsertItem(u"two", parent);
    HTREEITEM lone = tree.InsertItem(u"lone");
    tree.SetCheckEx(lone, 1);
    struct Case {
        // 0 is unchecked, 1 checked and 2 partial.
        int one, two, parent;
    };
    // All cases run on the same items, so the parent must also find its way back, from 2 to 1 and
    // then to 0, rather than only ever gain checks.
    for (const Case c : {Case{1, 0, 2}, Case{1, 1, 1}, Case{0, 0, 0}, Case{0, 1, 2}}) {
        tree.SetCheck(one, c.one);
        tree.SetCheck(two, c.two);
        // The parent's state is derived here from the children: one checked and one not gives 2,
        // two alike give their common state.
        tree.ScanChild(TVI_ROOT);
        EXPECT_EQ(tree.GetCheck(parent), c.parent) << c.one << c.two;
        // An item without children has nothing to derive from and must keep its own check.
        EXPECT_EQ(tree.GetCheck(lone), 1);
    }
}

TEST_F(CxTreeCtrlTest, AClickCascadesToEveryDescendantAndNeverLeavesAPartialItem) {
    MakeTree(TVS_CHECKBOXES);
    tree.EnableTriState();
    HTREEITEM top = tree.InsertItem(u"top");
    HTREEITEM mid = tree.InsertItem(u"mid", top);
    HTREEITEM leaf = tree.InsertItem(u"leaf", mid);
    HTREEITEM other = tree.InsertItem(u"other", top);
    // Only top is opened. mid stays closed, so leaf shows that the cascade also reaches items that
    // aren't displayed.
    tree.Expand(top, TVE_EXPAND);
    ClickCheck(top);
    // One message for each changed item, the clicked one first and then its descendants in
    // pre-order.
    EXPECT_EQ(checkChanges, (std::vector<HTREEITEM>{top, mid, leaf, other}));
    for (HTREEITEM h : {top, mid, leaf, other})
        EXPECT_EQ(tree.GetCheck(h), 1);
    EXPECT_TRUE(form.IsModified());
    // Partial: a click makes it unchecked, and its children with it.
    tree.SetCheckEx(top, 2);
    // Cleared after the state was set from code, so that the four messages counted below belong to
    // the click.
    checkChanges.clear();
    ClickCheck(top);
    EXPECT_EQ(tree.GetCheck(top), 0);
    EXPECT_EQ(tree.GetCheck(leaf), 0);
    EXPECT_EQ(checkChanges.size(), 4u);
}

TEST_F(CxTreeCtrlTest, OwnRadioButtonsExcludeEachOtherAndForgetDeletedItems) {
    MakeTree(0);
    tree.EnableCheckBoxes(1);
    // a and b share the value 3 and therefore exclude each other. box and plain have other values,
    // and checking box leaves b as it was.
    HTREEITEM a = tree.InsertItemEx(u"a", 3);
    HTREEITEM b = tree.InsertItemEx(u"b", 3);
    HTREEITEM box = tree.InsertItemEx(u"box", -1);
    HTREEITEM plain = tree.InsertItemEx(u"plain", 0);
    EXPECT_EQ(tree.SetCheck(a, 1), 1);
    EXPECT_EQ(tree.SetCheck(b, 1), 1);
    EXPECT_EQ(tree.GetCheck(a), 0);
    // Checking a radio button that is already on keeps it on; it doesn't toggle.
    EXPECT_EQ(tree.SetCheck(b, 1), 1);
    EXPECT_EQ(tree.GetCheck(b), 1);
    tree.SetCheck(box, 1);
    EXPECT_EQ(tree.GetCheck(b), 1);
    // The space key acts on the selected item, so the selection has to come first.
    tree.SelectItem(plain);
    tree.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(tree.GetCheck(plain), 1);
    tree.DeleteItem(b);
    // The deleted handle serves only as a lookup key. Its entry must be gone, otherwise checking a
    // would go on to uncheck an item that no longer exists.
    EXPECT_EQ(tree.GetTreeItemData(b, 0), nullptr);
    EXPECT_EQ(tree.SetCheck(a, 1), 1);
    // a and plain have both been ticked by now, so 1 means yes and isn't a count.
    EXPECT_EQ(tree.HasChecked(), 1);
}

TEST_F(CxTreeCtrlTest, WalksFindsAndKeepsItemData) {
    MakeTree(0);
    HTREEITEM a = tree.InsertItem(u"Адрес");
    HTREEITEM a1 = tree.InsertItem(u"a1", a);
    HTREEITEM a11 = tree.InsertItem(u"a11", a1);
    HTREEITEM b = tree.InsertItem(u"b");
    std::vector<HTREEITEM> order;
    for (HTREEITEM h = tree.FlatGetNextItem(nullptr); h != nullptr; h = tree.FlatGetNextItem(h))
        order.push_back(h);
    EXPECT_EQ(order, (std::vector<HTREEITEM>{a, a1, a11, b}));
    // The text must match in case: "адрес" doesn't find "Адрес", and 0 reports that nothing was
    // selected.
    EXPECT_EQ(tree.SelectItem(u"адрес"), 0);
    // Finds an item two levels down although its branch was never opened.
    EXPECT_EQ(tree.SelectItem(u"a11"), 1);
    EXPECT_EQ(tree.GetSelectedItem(), a11);
    auto* p = new CxPointer;
    EXPECT_EQ(tree.SetItemPointerData(b, p), 1);
    EXPECT_EQ(tree.GetItemPointerData(b), p);
    // Read a second time on purpose: reading must not detach the pointer from the item.
    EXPECT_EQ(tree.GetItemPointerData(b), p);
    EXPECT_EQ(tree.GetItemPointerData(a), nullptr);
    tree.OnReloadData();
    EXPECT_EQ(tree.GetCount(), 0u);
}

TEST_F(CxTreeCtrlTest, APostedReloadRunsOnceAfterItsDelay) {
    MakeTree(0);
    tree.InsertItem(u"a");
    // Two requests with different flags before the first is due. They must end in a single reload.
    tree.PostReloadData(4, 50);
    tree.PostReloadData(2, 50);
    // 40 of the 50 milliseconds have passed, so nothing may happen yet. The next step brings the
    // total to 60.
    platform::test::AdvanceClock(40);
    EXPECT_EQ(tree.GetCount(), 1u); // not yet
    platform::test::AdvanceClock(20);
    EXPECT_EQ(tree.GetCount(), 0u); // the base reload empties the tree
    EXPECT_EQ(tree.m_dwReloadFlags, 0u);
    // A fresh item makes a second reload visible: had one still been pending, the tree would be
    // empty again after the next 100 milliseconds.
    tree.InsertItem(u"b");
    platform::test::AdvanceClock(100);
    EXPECT_EQ(tree.GetCount(), 1u); // once only
}

TEST_F(CxTreeCtrlTest, ADoubleClickSelectsAndNeverExpands) {
    MakeTree(0);
    HTREEITEM a = tree.InsertItem(u"a");
    tree.InsertItem(u"a1", a);
    CRect label;
    tree.GetItemRect(a, &label, TRUE);
    // Three pixels inside the label, so the double click hits the text and not the expand button.
    tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(label.left + 3, label.top + 3));
    EXPECT_EQ(tree.GetItemState(a, TVIS_EXPANDED), 0u);
    // Exactly one command reaches the form for the double click.
    EXPECT_EQ(commands, (std::vector<UINT>{5619}));
}

TEST_F(CxTreeCtrlTest, PictureOfOwnCheckBoxesAndBands) {
    MakeTree(0);
    tree.EnableCheckBoxes(1);
    HTREEITEM group = tree.InsertItemEx(u"Пункты", 0, TVI_ROOT, TVI_LAST, 1);
    tree.InsertItemEx(u"Центральный", 2, group);
    HTREEITEM north = tree.InsertItemEx(u"Северный", 2, group);
    tree.InsertItemEx(u"Выезды", -1, group);
    tree.InsertItemEx(u"Отчёты", 0, TVI_ROOT, TVI_LAST, 3);
    tree.Expand(group, TVE_EXPAND);
    tree.SetCheck(north, 1);
    // Checked and selected at once, so the picture shows both markings on the same row.
    tree.SelectItem(north);
    platform::test::RunUntilIdle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    // getenv returns null when the variable isn't set, and a path can't be built from null; the
    // fallback is relative to the working directory.
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(form.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(form.m_hWnd, (out / "CxTreeCtrl.png").string().c_str()));
}

TEST_F(CxTreeCtrlTest, AReportsSecondWindowTakesTheChecksItemByItemWithoutBeingModified) {
    MakeTree(TVS_CHECKBOXES);
    HTREEITEM top = tree.InsertItem(u"top");
    tree.InsertItem(u"a", top);
    HTREEITEM b = tree.InsertItem(u"b", top);
    tree.InsertItem(u"last");
    tree.SetCheck(b, 1);

    // The second form and tree repeat the first ones, down to the control id 31, but lack the item
    // "last".
    cowndtest::CCoTestWnd copy{kCoWndDefault};
    ASSERT_TRUE(copy.CreateEx(0, kClass, u"copy", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 240), nullptr, 0));
    CxTreeCtrl other;
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES,
                             CRect(10, 10, 250, 220), &copy, 31));
    other.SetCoParent(&copy);
    HTREEITEM otherTop = other.InsertItem(u"top");
    other.InsertItem(u"a", otherTop);
    HTREEITEM otherB = other.InsertItem(u"b", otherTop);
    // One item fewer: the walk stops where either tree ends.
    other.SetModify(0);

    CloneReportWindow(&form, &copy);

    EXPECT_EQ(other.GetCheck(otherB), 1);
    // The item after otherTop is its first child, "a". It stays unchecked, so the check went to
    // the matching place and not to the whole branch.
    EXPECT_EQ(other.GetCheck(other.FlatGetNextItem(otherTop)), 0);
    // Taking over the checks must not count as an edit by the user, and noticing edits must still
    // be switched on afterwards.
    EXPECT_EQ(other.IsModified(), 0);
    EXPECT_EQ(other.IsModifyEnabled(), 1);
    // TearDown knows only form and tree, so this pair is taken down here, child before parent.
    other.DestroyWindow();
    copy.DestroyWindow();
}

} // namespace
