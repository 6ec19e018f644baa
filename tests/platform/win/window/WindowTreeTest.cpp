/*
 * Checks how windows are linked and found: the order child enumeration visits them in, parent
 * against owner links, moving a window to a new parent, and lookup by title, class or id. Every
 * test builds a small tree with the fixture's Top and Child and compares the handles the calls
 * return.
 */
#include "tests/platform/win/test/WinTestFixture.h"

using wintest::WinTest;

namespace {

class WindowTreeTest : public WinTest {};

BOOL CALLBACK Collect(HWND h, LPARAM l) {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
}

// A FALSE answer ends the enumeration and becomes its result: after the first window 1 < 2 goes
// on, after the second 2 < 2 stops it.
BOOL CALLBACK StopAtSecond(HWND h, LPARAM l) {
    auto* v = reinterpret_cast<std::vector<HWND>*>(l);
    v->push_back(h);
    return v->size() < 2;
}

TEST_F(WindowTreeTest, EnumChildWindowsIsDepthFirstInZOrder) {
    HWND top = Top(WS_POPUP);
    HWND a = Child(top, 1);
    HWND a1 = Child(a, 11);
    HWND a2 = Child(a, 12);
    HWND b = Child(top, 2);
    std::vector<HWND> seen;
    EXPECT_TRUE(EnumChildWindows(top, &Collect, reinterpret_cast<LPARAM>(&seen)));
    // A new child goes below its siblings, so creation order is Z order here; a's children come
    // before b, its next sibling.
    EXPECT_EQ(seen, (std::vector<HWND>{a, a1, a2, b}));
    seen.clear();
    EXPECT_FALSE(EnumChildWindows(top, &StopAtSecond, reinterpret_cast<LPARAM>(&seen)));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(WindowTreeTest, ParentOwnerAndAncestors) {
    HWND frame = Top();
    HWND child = Child(frame, 1);
    HWND grand = Child(child, 2);
    HWND popup = Top(WS_POPUP, {0, 0, 10, 10}, kClass, 0, grand); // owned by grand's top-level
    HWND owned = Top(WS_OVERLAPPED, {0, 0, 10, 10}, kClass, 0, frame);
    EXPECT_EQ(GetParent(grand), child);
    EXPECT_EQ(GetParent(popup), frame);   // a pop-up's parent is its owner
    EXPECT_EQ(GetParent(owned), nullptr); // other top-level windows have none
    EXPECT_EQ(GetWindow(owned, GW_OWNER), frame);
    EXPECT_EQ(GetAncestor(grand, GA_ROOT), frame);
    EXPECT_EQ(GetAncestor(grand, GA_PARENT), child);
    EXPECT_EQ(GetAncestor(frame, GA_PARENT), GetDesktopWindow());
    EXPECT_EQ(GetAncestor(popup, GA_ROOTOWNER), frame);
    EXPECT_TRUE(IsChild(frame, grand));
    // Owning is not containing: popup reaches frame through its owner link, which IsChild does not
    // follow.
    EXPECT_FALSE(IsChild(frame, popup));
    EXPECT_FALSE(IsChild(grand, frame));
}

TEST_F(WindowTreeTest, SetParentMovesTheWindowOnTopOfItsNewSiblings) {
    HWND p1 = Top(WS_POPUP);
    HWND p2 = Top(WS_POPUP);
    HWND existing = Child(p2, 5);
    HWND c = Child(p1, 1);
    // SetParent answers with the former parent, so p1 means success and null means failure.
    EXPECT_EQ(SetParent(c, p2), p1);
    EXPECT_EQ(GetParent(c), p2);
    EXPECT_EQ(GetWindow(p2, GW_CHILD), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), existing);
    EXPECT_EQ(GetWindow(p1, GW_CHILD), nullptr);
    // Depends on the move above: with c already under p2, this would close a loop.
    EXPECT_EQ(SetParent(p2, c), nullptr); // into its own descendant: refused
}

TEST_F(WindowTreeTest, FindWindowAndDlgItem) {
    HWND top = Top(WS_POPUP);
    SetWindowText(top, u"Main Frame");
    HWND c1 = Child(top, 100);
    HWND c2 = Child(top, 200);
    // Titles match without regard to case.
    EXPECT_EQ(FindWindow(kClass, u"main frame"), top);
    EXPECT_EQ(FindWindow(nullptr, u"Nothing"), nullptr);
    // The search begins after c1 in Z order, so c1 itself is skipped; a null title matches any.
    EXPECT_EQ(FindWindowEx(top, c1, kClass, nullptr), c2);
    EXPECT_EQ(GetDlgItem(top, 200), c2);
    EXPECT_EQ(GetDlgItem(top, 300), nullptr);
}

} // namespace
