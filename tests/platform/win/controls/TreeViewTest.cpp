/*
 * Tests the SysTreeView32 control through its window messages and through simulated mouse,
 * keyboard and clock input. The fixture wraps the TVM_ messages in small helpers and puts a
 * handler on the parent window that logs WM_NOTIFY traffic into one shared list and can give a
 * chosen answer to one notification. A typical test builds a few items, starts recording, acts,
 * and then compares the tree's state with the logged codes. The list grows until a test clears it;
 * starting a new recording does not empty it. Messages sent directly have taken effect when the
 * call returns, whereas driver input is followed by a run of the message queue. A few tests also
 * save pictures of the window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/controls/TreeStyles.h"
#include "platform/win/gdi/ImageList.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/win/controls/ControlTestSupport.h"
#include "tests/support/ControlLayout.h"

namespace {

class TreeViewTest : public wintest::ControlTest {
protected:
    HWND MakeTree(DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT) {
        return Make(u"SysTreeView32", style, u"", 7, {0, 0, 240, 200});
    }

    // Appends at the top level unless told otherwise. The param value lands in the item's lParam,
    // and the result is null when the tree does not know the parent handle.
    static HTREEITEM Add(HWND h, const char16_t* text, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST, LPARAM param = 0) {
        TVINSERTSTRUCTW in{};
        in.hParent = parent;
        in.hInsertAfter = after;
        in.item.mask = TVIF_TEXT | TVIF_PARAM;
        // The same structure type also serves calls that write text back, so pszText is not const.
        // An insertion only reads it.
        in.item.pszText = const_cast<LPWSTR>(text);
        in.item.lParam = param;
        return reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    }
    // Without an item it serves the questions about the whole tree, such as TVGN_CARET or
    // TVGN_FIRSTVISIBLE. TVGN_CHILD with a null item gives the first top-level item, which is how
    // Children(h, nullptr) lists the roots.
    static HTREEITEM Next(HWND h, UINT code, HTREEITEM item = nullptr) {
        return reinterpret_cast<HTREEITEM>(
            SendMessage(h, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
    }
    static std::u16string Text(HWND h, HTREEITEM item) {
        char16_t buffer[64] = {};
        TVITEMW it{};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = buffer;
        it.cchTextMax = 64;
        return SendMessage(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)) != 0 ? std::u16string(buffer)
                                                                                   : u"<none>";
    }
    // The texts of the children of an item, in order.
    static std::u16string Children(HWND h, HTREEITEM parent) {
        std::u16string out;
        for (HTREEITEM c = Next(h, TVGN_CHILD, parent); c != nullptr; c = Next(h, TVGN_NEXT, c))
            out += (out.empty() ? u"" : u",") + Text(h, c);
        return out;
    }
    // Passes on the tree's own answer: false when the parent forbids the change, yet true for
    // expanding an item that is already expanded.
    static bool Expand(HWND h, HTREEITEM item, UINT code) {
        return SendMessage(h, TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)) != 0;
    }
    // Moves the caret, which asks the parent first and opens a collapsed ancestor of the item.
    // False means that the parent refused or the handle is dead.
    static bool Select(HWND h, HTREEITEM item) {
        return SendMessage(h, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0;
    }
    // Only the bits named in the mask come back, so a set flag compares equal to the mask itself
    // and a cleared one to 0.
    static UINT State(HWND h, HTREEITEM item, UINT mask) {
        return static_cast<UINT>(SendMessage(h, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
    }
    // With label set the rectangle covers the text alone, otherwise the whole line. A rectangle of
    // -1s marks an item that has none, because it is hidden under a collapsed parent or its handle
    // is dead.
    static RECT ItemRect(HWND h, HTREEITEM item, bool label) {
        RECT r{};
        // TVM_GETITEMRECT reads the item handle from the start of the same RECT that it then
        // fills, so the handle's bytes must be in place before the call. With 8-byte pointers they
        // cover both left and top.
        std::memcpy(&r, &item, sizeof item);
        if (SendMessage(h, TVM_GETITEMRECT, label ? 1 : 0, reinterpret_cast<LPARAM>(&r)) == 0)
            return RECT{-1, -1, -1, -1};
        return r;
    }
    // Takes client coordinates and sends straight to the tree, without the input queue. Only a
    // plain press gets a release after it; WM_LBUTTONDBLCLK is sent alone.
    static void Click(HWND h, POINT pt, UINT msg = WM_LBUTTONDOWN) {
        SendMessage(h, msg, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        if (msg == WM_LBUTTONDOWN)
            SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }
    // Stays 3 pixels from the label's left edge so that even a one-letter label is hit. The item
    // must be visible: the failure rectangle of ItemRect would give the point (2, -1), above the
    // client area.
    static POINT LabelPoint(HWND h, HTREEITEM item) {
        const RECT r = ItemRect(h, item, true);
        return POINT{r.left + 3, (r.top + r.bottom) / 2};
    }

    // Fields that a notification does not carry keep their empty defaults; an NM_CLICK entry, for
    // instance, has only its code.
    struct Note {
        UINT code;
        HTREEITEM item;
        UINT action;
        std::u16string text = {}; // the label edit's text; "<null>" for none
        POINT pt = {};
    };
    std::vector<Note> notes;
    // Records the tree's notifications; answers `refuse` to the code `refused`.
    void Record(UINT refused = 0, LRESULT refuse = 0) {
        // Replaces the parent's handler but leaves the notes alone, so a test that records twice
        // has to clear them itself where older entries would count. The two answers are captured
        // by value because the handler outlives this call.
        handlers[parent] = [this, refused, refuse](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            if (m != WM_NOTIFY)
                return std::nullopt;
            const auto* hdr = reinterpret_cast<NMHDR*>(l);
            Note n{hdr->code, nullptr, 0};
            if (hdr->code == TVN_BEGINLABELEDITW || hdr->code == TVN_ENDLABELEDITW) {
                const auto* di = reinterpret_cast<const NMTVDISPINFOW*>(l);
                n.item = di->item.hItem;
                n.text = di->item.pszText != nullptr ? std::u16string(di->item.pszText) : u"<null>";
            } else if (hdr->code <= TVN_FIRST && hdr->code > TVN_FIRST - 99 && hdr->code != TVN_KEYDOWN) {
                const auto* tv = reinterpret_cast<const NMTREEVIEWW*>(l);
                // A deletion names its item in itemOld; the other codes whose item the tests look
                // at name it in itemNew.
                n.item = hdr->code == TVN_DELETEITEMW ? tv->itemOld.hItem : tv->itemNew.hItem;
                n.action = tv->action;
                n.pt = tv->ptDrag;
            }
            notes.push_back(n);
            // For the "-ing" and begin notifications 0 means go ahead, but for TVN_ENDLABELEDITW
            // it rejects the new text. A test that wants an edit kept therefore passes that code
            // with 1, so the "refusal" is then an acceptance.
            return hdr->code == refused ? refuse : 0;
        };
    }
    // The codes recorded, in order, leaving out the ones in `skip`.
    std::vector<UINT> Codes(std::initializer_list<UINT> skip = {NM_CUSTOMDRAW, NM_SETFOCUS,
                                                                NM_KILLFOCUS}) const {
        // Custom draw comes with repaints and the focus codes with focus changes. With those left
        // out, the remaining sequence can be compared exactly.
        std::vector<UINT> out;
        for (const Note& note : notes) {
            if (std::find(skip.begin(), skip.end(), note.code) == skip.end())
                out.push_back(note.code);
        }
        return out;
    }
    // Searches from the end, so it finds the newest entry. The pointer leads into the notes and is
    // good only until another one is recorded or the list is cleared; it is null if the code was
    // not recorded.
    const Note* Last(UINT code) const {
        for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
            if (it->code == code)
                return &*it;
        }
        return nullptr;
    }
    static HWND Editor(HWND h) { return reinterpret_cast<HWND>(SendMessage(h, TVM_GETEDITCONTROL, 0, 0)); }
    // Gives the editor window, or null when the tree lacks TVS_EDITLABELS, the parent refuses, or
    // the handle is unknown.
    static HWND EditLabel(HWND h, HTREEITEM item) {
        return reinterpret_cast<HWND>(SendMessage(h, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item)));
    }
    // The driver's mouse works in screen coordinates, while item rectangles and label points are
    // in the tree's client coordinates.
    static POINT OnScreen(HWND h, POINT pt) {
        ClientToScreen(h, &pt);
        return pt;
    }
    int Count(UINT code) const {
        int n = 0;
        for (const Note& note : notes)
            n += note.code == code ? 1 : 0;
        return n;
    }
};

// The inserts give b, then b d, then a b d, then a b c d. TVI_SORT must then put C2 between c and
// d, which only an order that ignores case does: by character code the capital C would come before
// a.
TEST_F(TreeViewTest, InsertsInPlaceAndWalksTheTree) {
    HWND h = MakeTree();
    HTREEITEM b = Add(h, u"b");
    HTREEITEM d = Add(h, u"d");
    Add(h, u"a", TVI_ROOT, TVI_FIRST);
    Add(h, u"c", TVI_ROOT, b);
    Add(h, u"C2", TVI_ROOT, TVI_SORT);
    HTREEITEM child = Add(h, u"child", d);
    EXPECT_EQ(Children(h, nullptr), u"a,b,c,C2,d");
    EXPECT_EQ(Children(h, d), u"child");
    EXPECT_EQ(Next(h, TVGN_PARENT, child), d);
    EXPECT_EQ(Next(h, TVGN_PARENT, d), nullptr);
    EXPECT_EQ(Text(h, Next(h, TVGN_PREVIOUS, d)), u"C2");
    // Five top-level items and one child: the count includes items hidden under a collapsed
    // parent.
    EXPECT_EQ(SendMessage(h, TVM_GETCOUNT, 0, 0), 6);
    // A collapsed child is not visible.
    EXPECT_EQ(Next(h, TVGN_NEXTVISIBLE, d), nullptr);
    EXPECT_EQ(ItemRect(h, child, false).left, -1);
    // An unknown parent inserts nothing.
    EXPECT_EQ(Add(h, u"x", reinterpret_cast<HTREEITEM>(&notes)), nullptr);
}

TEST_F(TreeViewTest, DeletionTellsEveryItemAndRefusesStaleHandles) {
    HWND h = MakeTree();
    HTREEITEM a = Add(h, u"a", TVI_ROOT, TVI_LAST, 11);
    HTREEITEM a1 = Add(h, u"a1", a, TVI_LAST, 12);
    Add(h, u"a2", a, TVI_LAST, 13);
    HTREEITEM b = Add(h, u"b");
    // Puts the caret inside the branch that is about to go, so the deletion has to deal with it.
    // It comes before Record, which keeps the selection's own notifications out of the notes.
    Select(h, a1);
    Record();
    EXPECT_TRUE(SendMessage(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    // Deleting a takes a1 and a2 with it, and each of the three is reported.
    EXPECT_EQ(Count(TVN_DELETEITEMW), 3);
    EXPECT_EQ(Next(h, TVGN_CARET), nullptr);
    EXPECT_EQ(Text(h, a1), u"<none>");
    EXPECT_FALSE(SendMessage(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a1)));
    EXPECT_FALSE(Select(h, a));
    EXPECT_EQ(Children(h, nullptr), u"b");
    // With the list empty, notes[0] must be the deletion of b, so nothing may be logged ahead of
    // it while the window is destroyed.
    notes.clear();
    DestroyWindow(h);
    ASSERT_EQ(Count(TVN_DELETEITEMW), 1);
    EXPECT_EQ(notes[0].item, b);
}

// A new item often takes the memory a deleted one left; its handle must still be a new one.
TEST_F(TreeViewTest, AHandleOfADeletedItemNeverNamesALaterItem) {
    HWND h = MakeTree();
    HTREEITEM keep = Add(h, u"keep");
    std::vector<HTREEITEM> stale;
    // Each round leaves two dead handles, so 16 are collected in the end. The insertion right
    // after a deletion is the moment when reused memory would bring an old handle back.
    for (int round = 0; round < 8; ++round) {
        HTREEITEM old = Add(h, u"old", keep);
        ASSERT_NE(old, nullptr);
        ASSERT_TRUE(SendMessage(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(old)));
        stale.push_back(old);
        HTREEITEM fresh = Add(h, u"new", keep, TVI_LAST, 40 + round);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(std::count(stale.begin(), stale.end(), fresh), 0) << round;
        EXPECT_EQ(Text(h, fresh), u"new");
        ASSERT_TRUE(SendMessage(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(fresh)));
        stale.push_back(fresh);
    }
    // The value 99 differs from the 40 to 47 given in the loop, so reading it back at the end
    // proves that the data belongs to this item.
    HTREEITEM last = Add(h, u"last", keep, TVI_LAST, 99);
    // Every kind of access has to fail on an old handle: reading, writing, selecting, measuring,
    // walking, inserting below it and deleting. A rename that got through to the live item would
    // show when its text is compared with "last".
    for (HTREEITEM old : stale) {
        EXPECT_EQ(Text(h, old), u"<none>");
        TVITEMW set{};
        set.mask = TVIF_TEXT;
        set.hItem = old;
        set.pszText = const_cast<LPWSTR>(u"renamed");
        EXPECT_FALSE(SendMessage(h, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
        EXPECT_FALSE(Select(h, old));
        EXPECT_EQ(ItemRect(h, old, false).left, -1);
        EXPECT_EQ(Next(h, TVGN_NEXT, old), nullptr);
        EXPECT_EQ(Add(h, u"child", old), nullptr);
        EXPECT_FALSE(SendMessage(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(old)));
    }
    // The live item was touched by none of that.
    EXPECT_EQ(Children(h, keep), u"last");
    TVITEMW get{};
    get.mask = TVIF_PARAM;
    get.hItem = last;
    ASSERT_TRUE(SendMessage(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(get.lParam, 99);
    EXPECT_TRUE(Select(h, last));
    EXPECT_EQ(Next(h, TVGN_CARET), last);
}

TEST_F(TreeViewTest, ExpandAndCollapseAskTheParentAndMoveAHiddenCaret) {
    HWND h = MakeTree();
    HTREEITEM a = Add(h, u"a");
    HTREEITEM a1 = Add(h, u"a1", a);
    HTREEITEM b = Add(h, u"b");
    // Answering 1 to TVN_ITEMEXPANDINGW forbids the change, so the call must fail and the item
    // must stay collapsed.
    Record(TVN_ITEMEXPANDINGW, 1);
    EXPECT_FALSE(Expand(h, a, TVE_EXPAND));
    EXPECT_EQ(State(h, a, TVIS_EXPANDED), 0u);
    // The new handler allows everything, and clearing the notes drops the refused attempt, so the
    // counts below start at zero.
    Record();
    notes.clear();
    EXPECT_TRUE(Expand(h, a, TVE_TOGGLE));
    EXPECT_EQ(State(h, a, TVIS_EXPANDED), TVIS_EXPANDED);
    EXPECT_EQ(Next(h, TVGN_NEXTVISIBLE, a), a1);
    EXPECT_EQ(Next(h, TVGN_NEXTVISIBLE, a1), b);
    EXPECT_EQ(Count(TVN_ITEMEXPANDINGW), 1);
    EXPECT_EQ(Count(TVN_ITEMEXPANDEDW), 1);
    // Expanding an expanded item changes nothing and tells nobody.
    EXPECT_TRUE(Expand(h, a, TVE_EXPAND));
    EXPECT_EQ(Count(TVN_ITEMEXPANDEDW), 1);
    // With a open the lines are a, a1 and b, so b begins two item heights from the top.
    EXPECT_EQ(ItemRect(h, b, false).top, 2 * SendMessage(h, TVM_GETITEMHEIGHT, 0, 0));
    // Collapsing a would hide the selected a1, so both the caret and the selected state have to
    // move up to a.
    Select(h, a1);
    EXPECT_TRUE(Expand(h, a, TVE_COLLAPSE));
    EXPECT_EQ(Next(h, TVGN_CARET), a);
    EXPECT_EQ(State(h, a, TVIS_SELECTED), TVIS_SELECTED);
    EXPECT_EQ(State(h, a1, TVIS_SELECTED), 0u);
    // Selecting a hidden item shows it.
    EXPECT_TRUE(Select(h, a1));
    EXPECT_EQ(State(h, a, TVIS_EXPANDED), TVIS_EXPANDED);
}

TEST_F(TreeViewTest, SelectionAsksTheParentAndFollowsMouseAndKeys) {
    HWND h = MakeTree();
    HTREEITEM a = Add(h, u"a");
    HTREEITEM a1 = Add(h, u"a1", a);
    HTREEITEM b = Add(h, u"b");
    Record(TVN_SELCHANGINGW, 1);
    EXPECT_FALSE(Select(h, b));
    EXPECT_EQ(Next(h, TVGN_CARET), nullptr);
    // The notes are not cleared here. The refused attempt never got as far as TVN_SELCHANGEDW, so
    // the count of 1 below belongs to the click alone.
    Record();
    Click(h, LabelPoint(h, b));
    EXPECT_EQ(Next(h, TVGN_CARET), b);
    ASSERT_EQ(Count(TVN_SELCHANGEDW), 1);
    EXPECT_EQ(Count(NM_CLICK), 1);
    for (const Note& n : notes) {
        if (n.code == TVN_SELCHANGEDW) {
            EXPECT_EQ(n.item, b);
            EXPECT_EQ(n.action, TVC_BYMOUSE);
        }
    }
    struct Step {
        WPARAM key;
        HTREEITEM caret;
        bool aExpanded;
    };
    // Each step starts where the previous one ended, first with the caret on b and a collapsed. Up
    // reaches a, the first Right opens it and the second enters a1, Down goes on to b and Home
    // back to a. Left closes a, and End then lands on b, the last visible item.
    const Step steps[] = {
        {VK_UP, a, false},  {VK_RIGHT, a, true}, {VK_RIGHT, a1, true}, {VK_DOWN, b, true},
        {VK_HOME, a, true}, {VK_LEFT, a, false}, {VK_END, b, false},
    };
    for (const Step& st : steps) {
        SendMessage(h, WM_KEYDOWN, st.key, 0);
        EXPECT_EQ(Next(h, TVGN_CARET), st.caret) << "key " << st.key;
        EXPECT_EQ(State(h, a, TVIS_EXPANDED) != 0, st.aExpanded) << "key " << st.key;
    }
    // A click on the button expands without selecting.
    const RECT line = ItemRect(h, a, false);
    const RECT label = ItemRect(h, a, true);
    // Ten pixels left of the label is the button. The last key left the caret on b, so finding it
    // there afterwards shows that the click did not select a.
    Click(h, POINT{label.left - 10, (line.top + line.bottom) / 2});
    EXPECT_EQ(State(h, a, TVIS_EXPANDED), TVIS_EXPANDED);
    EXPECT_EQ(Next(h, TVGN_CARET), b);
}

TEST_F(TreeViewTest, DoubleClickTogglesUnlessTheParentTakesIt) {
    HWND h = MakeTree();
    HTREEITEM a = Add(h, u"a");
    Add(h, u"a1", a);
    // Answering 1 to NM_DBLCLK tells the tree that the parent has dealt with the double click, so
    // a stays closed. The same message answered with 0 opens it.
    Record(NM_DBLCLK, 1);
    Click(h, LabelPoint(h, a), WM_LBUTTONDBLCLK);
    EXPECT_EQ(State(h, a, TVIS_EXPANDED), 0u);
    Record();
    Click(h, LabelPoint(h, a), WM_LBUTTONDBLCLK);
    EXPECT_EQ(State(h, a, TVIS_EXPANDED), TVIS_EXPANDED);
}

TEST_F(TreeViewTest, CheckBoxesToggleByClickAndSpace) {
    HWND h = MakeTree(TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_LINESATROOT);
    HTREEITEM a = Add(h, u"a");
    HTREEITEM b = Add(h, u"b");
    // The state image index is kept in the bits of TVIS_STATEIMAGEMASK: 1 is the empty box and 2
    // the checked one. A new item starts at 1 without being given a state.
    EXPECT_EQ(State(h, a, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    UINT flags = 0;
    TVHITTESTINFO info{};
    const RECT label = ItemRect(h, a, true);
    // The box sits directly left of the label. The hit test confirms that the point is on it
    // before the same point is clicked.
    info.pt = POINT{label.left - 8, (label.top + label.bottom) / 2};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info))),
              a);
    flags = info.flags;
    EXPECT_EQ(flags, TVHT_ONITEMSTATEICON);
    Click(h, info.pt);
    EXPECT_EQ(State(h, a, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    Click(h, info.pt);
    EXPECT_EQ(State(h, a, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    // Space works on the caret item, so b has to be selected first.
    Select(h, b);
    SendMessage(h, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(State(h, b, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    // The checked box is drawn: some dark pixels inside its square.
    const RECT bLabel = ItemRect(h, b, true);
    // The pixels come row by row, client.right to a row, so the point (x, y) is at index y *
    // client.right + x.
    const std::vector<COLORREF> px = ClientPixels(h);
    RECT client{};
    GetClientRect(h, &client);
    int dark = 0;
    for (int y = bLabel.top; y < bLabel.bottom; ++y) {
        // Looks at the 11 columns from 14 to 4 pixels left of the label, which keeps the label's
        // own text out of the count.
        for (int x = bLabel.left - 14; x < bLabel.left - 3; ++x)
            dark += px[static_cast<size_t>(y * client.right + x)] == RGB(0, 0, 0) ? 1 : 0;
    }
    EXPECT_GT(dark, 5);
}

TEST_F(TreeViewTest, CustomDrawStagesReachTheParent) {
    HWND h = MakeTree();
    HTREEITEM a = Add(h, u"a");
    Add(h, u"b");
    std::vector<DWORD> stages;
    std::vector<DWORD_PTR> items;
    handlers[parent] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_NOTIFY || reinterpret_cast<NMHDR*>(l)->code != NM_CUSTOMDRAW)
            return std::nullopt;
        const auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(l);
        stages.push_back(cd->nmcd.dwDrawStage);
        // What the parent returns at one stage decides which stages follow. CDRF_NOTIFYITEMDRAW
        // asks for a call per item, CDRF_NOTIFYPOSTPAINT for a closing one, and CDRF_SKIPDEFAULT
        // below stops the tree from drawing that item. Two items therefore give one prepaint, two
        // item stages and one postpaint.
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            // For a tree, dwItemSpec holds the item's handle.
            items.push_back(cd->nmcd.dwItemSpec);
            return CDRF_SKIPDEFAULT;
        }
        return CDRF_DODEFAULT;
    };
    InvalidateRect(h, nullptr, TRUE);
    platform::test::RunUntilIdle();
    EXPECT_EQ(stages,
              (std::vector<DWORD>{CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT, CDDS_POSTPAINT}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], reinterpret_cast<DWORD_PTR>(a));
    // Skipped items leave no text.
    EXPECT_EQ(CountColor(h, GetSysColor(COLOR_WINDOWTEXT)), 0);
}

TEST_F(TreeViewTest, PictureOfATreeWithLinesButtonsAndSelection) {
    HWND h = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
    HTREEITEM points = Add(h, u"Пункты обмена");
    Add(h, u"Центральный", points);
    HTREEITEM north = Add(h, u"Северный", points);
    Add(h, u"Мобильный", points);
    Add(h, u"Отчёты");
    Expand(h, points, TVE_EXPAND);
    Select(h, north);
    platform::test::RunUntilIdle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    // Without the environment variable the picture goes to a directory under the current one. An
    // already existing directory is no error for create_directories.
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(parent);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(parent, (out / "TreeView.png").string().c_str()));
    // TVS_SHOWSELALWAYS keeps the selection visible without the focus, but in another colour.
    // Adding both counts makes the check hold in either state.
    EXPECT_GT(CountColor(h, GetSysColor(COLOR_3DFACE)) + CountColor(h, GetSysColor(COLOR_HIGHLIGHT)), 40);
}

TEST_F(TreeViewTest, LabelEditEndsAsTheUserAndTheParentDecide) {
    enum class End { Enter, Escape, FocusLoss, Message, MessageCancel };
    struct Case {
        const char* name;
        End end;
        LRESULT answer;       // to TVN_ENDLABELEDIT
        const char16_t* told; // the text the parent is given
        const char16_t* label;
        bool treeFocused; // afterwards
    };
    // The answer of 1 in the cancelling cases shows that even a willing parent cannot bring the
    // typed text back. The second case is the reverse: the parent is told the new text, answers 0,
    // and the old label stays.
    const Case cases[] = {
        {"Enter accepts", End::Enter, 1, u"Южный", u"Южный", true},
        {"a refused end keeps the label", End::Enter, 0, u"Южный", u"Северный", true},
        {"Escape cancels", End::Escape, 1, u"<null>", u"Северный", true},
        {"focus loss accepts", End::FocusLoss, 1, u"Южный", u"Южный", false},
        {"the message accepts", End::Message, 1, u"Южный", u"Южный", true},
        {"the message cancels", End::MessageCancel, 1, u"<null>", u"Северный", true},
    };
    // Each case builds its own tree and a second window that can take the focus, and destroys both
    // at the end, so no label or editor passes to the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = MakeTree(TVS_HASBUTTONS | TVS_EDITLABELS);
        HWND other = Make(u"EDIT", 0, u"", 8, {250, 10, 350, 34});
        Add(h, u"Центральный");
        HTREEITEM north = Add(h, u"Северный");
        Select(h, north);
        // From the second case on, the previous handler is still installed and logs the selection
        // just made. Clearing has to come after it, or the exact sequence checked below would have
        // extra codes in front.
        notes.clear();
        Record(TVN_ENDLABELEDITW, c.answer);
        HWND e = EditLabel(h, north);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(Editor(h), e);
        EXPECT_EQ(GetFocus(), e);
        EXPECT_EQ(Next(h, TVGN_CARET), north);
        EXPECT_EQ(TextOf(e), u"Северный");
        // The editor lies over the label.
        RECT er{};
        GetWindowRect(e, &er);
        // A null source window means screen coordinates. The RECT is converted as two points, so
        // that it can be compared with the client coordinates of ItemRect.
        MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&er), 2);
        const RECT label = ItemRect(h, north, true);
        EXPECT_EQ(er.left, label.left);
        EXPECT_LE(er.top, label.top + 2);
        platform::test::TypeText(u"Южный"); // the whole text was selected: typing replaces it
        // The typed characters must have reached the editor before the edit is ended, or the end
        // would be tested with other text than the case expects.
        platform::test::RunUntilIdle();
        ASSERT_EQ(TextOf(e), u"Южный");
        switch (c.end) {
        case End::Enter:
            platform::test::PressKey(VK_RETURN);
            break;
        case End::Escape:
            platform::test::PressKey(VK_ESCAPE);
            break;
        case End::FocusLoss:
            SetFocus(other);
            break;
        case End::Message:
        case End::MessageCancel:
            // A nonzero wParam cancels the edit and 0 keeps the text. The call succeeds only while
            // an editor is open.
            EXPECT_TRUE(SendMessage(h, TVM_ENDEDITLABELNOW, c.end == End::MessageCancel ? 1 : 0, 0));
            break;
        }
        platform::test::RunUntilIdle();
        EXPECT_FALSE(IsWindow(e));
        EXPECT_EQ(Editor(h), nullptr);
        EXPECT_EQ(Text(h, north), c.label);
        EXPECT_EQ(GetFocus(), c.treeFocused ? h : other);
        // One begin and one end, however the edit finished. Closing the editor also takes the
        // focus from it, and that loss must not report a second end.
        EXPECT_EQ(Codes({NM_CUSTOMDRAW, NM_SETFOCUS, NM_KILLFOCUS, NM_CLICK}),
                  (std::vector<UINT>{TVN_BEGINLABELEDITW, TVN_ENDLABELEDITW}));
        ASSERT_NE(Last(TVN_ENDLABELEDITW), nullptr);
        // A cancelled edit still sends its end notification, but with a null text, which is
        // recorded as "<null>".
        EXPECT_EQ(Last(TVN_ENDLABELEDITW)->text, c.told);
        EXPECT_EQ(Last(TVN_ENDLABELEDITW)->item, north);
        EXPECT_EQ(Last(TVN_BEGINLABELEDITW)->text, u"Северный");
        // Once ended, there is nothing to end.
        EXPECT_FALSE(SendMessage(h, TVM_ENDEDITLABELNOW, 0, 0));
        DestroyWindow(h);
        DestroyWindow(other);
    }
}

TEST_F(TreeViewTest, LabelEditIsRefusedOrCancelledWithItsItem) {
    HWND plain = MakeTree();
    HTREEITEM x = Add(plain, u"x");
    // Without the style no label is edited.
    EXPECT_EQ(EditLabel(plain, x), nullptr);
    DestroyWindow(plain);

    HWND h = MakeTree(TVS_HASBUTTONS | TVS_EDITLABELS);
    HTREEITEM a = Add(h, u"a");
    HTREEITEM a1 = Add(h, u"a1", a);
    Expand(h, a, TVE_EXPAND);
    // Answering 1 to TVN_BEGINLABELEDITW forbids the edit. No editor may be left behind, and since
    // nothing began, no end is reported.
    Record(TVN_BEGINLABELEDITW, 1);
    EXPECT_EQ(EditLabel(h, a1), nullptr);
    EXPECT_EQ(Editor(h), nullptr);
    EXPECT_EQ(Count(TVN_ENDLABELEDITW), 0);
    // The address of the notes is a handle that the tree never gave out. It has to be rejected
    // without being followed as a pointer.
    EXPECT_EQ(EditLabel(h, reinterpret_cast<HTREEITEM>(&notes)), nullptr);

    // Deleting the edited item's parent cancels the edit before the items go.
    Record();
    notes.clear();
    HWND e = EditLabel(h, a1);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(SendMessage(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    EXPECT_FALSE(IsWindow(e));
    // The end of the edit comes before both deletions, so the parent still hears of it while a1
    // exists. The two deletions are those of a and its child.
    EXPECT_EQ(Codes(),
              (std::vector<UINT>{TVN_BEGINLABELEDITW, TVN_ENDLABELEDITW, TVN_DELETEITEMW, TVN_DELETEITEMW}));
    EXPECT_EQ(Last(TVN_ENDLABELEDITW)->text, u"<null>");

    // Destroying the tree while editing ends the edit once: the focus leaves the editor first, which
    // keeps what was typed, as any other focus loss does.
    HTREEITEM b = Add(h, u"b");
    notes.clear();
    e = EditLabel(h, b);
    ASSERT_NE(e, nullptr);
    DestroyWindow(h);
    EXPECT_FALSE(IsWindow(e));
    EXPECT_EQ(Count(TVN_ENDLABELEDITW), 1);
    ASSERT_NE(Last(TVN_ENDLABELEDITW), nullptr);
    // Nothing was typed, so the text is still "b". Getting it instead of "<null>" tells an
    // accepted edit from a cancelled one.
    EXPECT_EQ(Last(TVN_ENDLABELEDITW)->text, u"b");
}

TEST_F(TreeViewTest, AClickOnTheSelectedLabelEditsAfterTheDoubleClickTime) {
    HWND h = MakeTree(TVS_HASBUTTONS | TVS_EDITLABELS);
    HTREEITEM a = Add(h, u"Центральный");
    HTREEITEM b = Add(h, u"Северный");
    SetFocus(h);
    Select(h, a);
    Record();
    const UINT wait = GetDoubleClickTime();
    // A click on another item only selects it.
    platform::test::Click(OnScreen(h, LabelPoint(h, b)));
    // Waits past the double click time to show that the click which selected b left no edit
    // pending.
    platform::test::AdvanceClock(wait + 10);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Next(h, TVGN_CARET), b);
    EXPECT_EQ(Editor(h), nullptr);
    // A second click on it, later than a double click, edits it once the time has passed.
    platform::test::AdvanceClock(wait + 10);
    platform::test::Click(OnScreen(h, LabelPoint(h, b)));
    platform::test::RunUntilIdle();
    // One short of the full wait, when the editor may not be open yet. The further step of 2
    // brings the total to wait + 1, just past the limit.
    platform::test::AdvanceClock(wait - 1);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Editor(h), nullptr);
    platform::test::AdvanceClock(2);
    platform::test::RunUntilIdle();
    HWND e = Editor(h);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(TextOf(e), u"Северный");
    // Closes the editor without changing the label, so the double click below starts from a
    // selected item with no edit open.
    platform::test::PressKey(VK_ESCAPE);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Editor(h), nullptr);
    // A double click on the selected label toggles instead of editing.
    platform::test::AdvanceClock(wait + 10);
    platform::test::Click(OnScreen(h, LabelPoint(h, b)));
    // The clock does not move between the two clicks, so they make a double click. The first alone
    // would have led to an edit, which the second has to call off; waiting out the time afterwards
    // proves that it did.
    platform::test::Click(OnScreen(h, LabelPoint(h, b)));
    platform::test::RunUntilIdle();
    EXPECT_EQ(Count(NM_DBLCLK), 1);
    platform::test::AdvanceClock(wait + 10);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Editor(h), nullptr);
}

TEST_F(TreeViewTest, DraggingAnItemOntoAnotherHighlightsTheTarget) {
    HWND h = MakeTree();
    HTREEITEM a = Add(h, u"Центральный");
    HTREEITEM b = Add(h, u"Северный");
    Add(h, u"Мобильный");
    // The parent drags as framework code does: the tree's drag image, the drop highlight under the
    // mouse, and the drop at the release.
    HIMAGELIST image = nullptr;
    HTREEITEM dropped = nullptr;
    std::vector<std::u16string> steps;
    Record();
    // The recording handler is copied first because the assignment below replaces it in the map.
    // The new handler passes on what it does not finish itself, so the notes go on filling during
    // the drag.
    auto record = handlers[parent];
    handlers[parent] = [&, record](HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == TVN_BEGINDRAGW) {
            const auto* tv = reinterpret_cast<NMTREEVIEWW*>(lp);
            // The image list made by TVM_CREATEDRAGIMAGE belongs to the caller, so the test
            // destroys it at its end.
            image = reinterpret_cast<HIMAGELIST>(
                SendMessage(h, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(tv->itemNew.hItem)));
            ImageList_BeginDrag(image, 0, 0, 0);
            ImageList_DragEnter(h, tv->ptDrag.x, tv->ptDrag.y);
            // From here on mouse moves and the release come to the parent instead of the tree. The
            // branches below test for this capture to tell the drag from ordinary mouse traffic.
            SetCapture(parent);
            steps.push_back(u"begin");
        } else if (m == WM_MOUSEMOVE && GetCapture() == parent) {
            POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            // Captured moves arrive in the parent's client coordinates, while both the hit test
            // and the drag image need the tree's.
            MapWindowPoints(parent, h, &pt, 1);
            TVHITTESTINFO info{};
            info.pt = pt;
            SendMessage(h, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
            // The drag image is hidden while the highlight changes beneath it and shown again
            // afterwards. Left on the screen, it would get in the way of the tree's repainting.
            ImageList_DragShowNolock(FALSE);
            // Away from any item a null handle is passed, which removes the highlight.
            SendMessage(h, TVM_SELECTITEM, TVGN_DROPHILITE,
                        reinterpret_cast<LPARAM>((info.flags & TVHT_ONITEM) != 0 ? info.hItem : nullptr));
            ImageList_DragShowNolock(TRUE);
            ImageList_DragMove(pt.x, pt.y);
            steps.push_back(u"over " + Text(h, info.hItem));
        } else if (m == WM_LBUTTONUP && GetCapture() == parent) {
            ImageList_DragLeave(h);
            ImageList_EndDrag();
            ReleaseCapture();
            // The target is whatever is highlighted at the release, so it has to be read before
            // the next line clears the highlight.
            dropped = Next(h, TVGN_DROPHILITE);
            SendMessage(h, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
            steps.push_back(u"drop");
            return 0;
        }
        return record(w, m, wp, lp);
    };
    const POINT start = LabelPoint(h, a);
    platform::test::MouseDown(OnScreen(h, start));
    // Within the drag distance the press stays a press.
    platform::test::MouseMove(OnScreen(h, POINT{start.x + 1, start.y + 1}));
    platform::test::RunUntilIdle();
    EXPECT_EQ(Count(TVN_BEGINDRAGW), 0);
    platform::test::MouseMove(OnScreen(h, POINT{start.x, start.y + 5}));
    platform::test::RunUntilIdle();
    ASSERT_EQ(Count(TVN_BEGINDRAGW), 1);
    EXPECT_EQ(Last(TVN_BEGINDRAGW)->item, a);
    // The drag reports where the button went down, not the point 5 pixels lower at which the
    // movement was recognised as a drag.
    EXPECT_EQ(Last(TVN_BEGINDRAGW)->pt.x, start.x);
    EXPECT_EQ(Last(TVN_BEGINDRAGW)->pt.y, start.y);
    ASSERT_NE(image, nullptr);
    const POINT over = LabelPoint(h, b);
    platform::test::MouseMove(OnScreen(h, over));
    platform::test::RunUntilIdle();
    EXPECT_EQ(Next(h, TVGN_DROPHILITE), b);
    EXPECT_EQ(State(h, b, TVIS_DROPHILITED), TVIS_DROPHILITED);
    // The highlight and the dragged image both show: the image's label text lies over the tree.
    EXPECT_GT(CountColor(h, GetSysColor(COLOR_HIGHLIGHT)), 40);
    POINT hot{};
    POINT pos{};
    EXPECT_EQ(ImageList_GetDragImage(&pos, &hot), ImageList_GetDragImage(nullptr, nullptr));
    // ImageList_DragEnter was given the tree's window, so the drag position is counted from the
    // tree and equals the label point without conversion.
    EXPECT_EQ(pos.x, over.x);
    {
        const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
        const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
        std::filesystem::create_directories(out);
        ExpectDrawnWindowSound(parent);
        EXPECT_TRUE(platform::SaveTopLevelWindowPng(parent, (out / "TreeViewDrag.png").string().c_str()));
    }
    platform::test::MouseUp(OnScreen(h, over));
    platform::test::RunUntilIdle();
    EXPECT_EQ(dropped, b);
    EXPECT_EQ(Next(h, TVGN_DROPHILITE), nullptr);
    EXPECT_EQ(State(h, b, TVIS_DROPHILITED), 0u);
    EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
    // The move that started the drag still went to the tree, since the parent took the capture
    // only while handling it. Only the move after it gives an "over" step.
    EXPECT_EQ(steps, (std::vector<std::u16string>{u"begin", u"over Северный", u"drop"}));
    // The press selected the item; the drag is no click.
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW, TVN_BEGINDRAGW}));
    ImageList_Destroy(image);
}

TEST_F(TreeViewTest, DragBeginsForEitherButtonUnlessDisabled) {
    struct Case {
        DWORD style;
        // 0 is the left button and 1 the right.
        int button;
        UINT begins; // 0: none, the press ends as a click
        // The click code due when no drag begins. If one does begin, this code must not come at
        // all.
        UINT click;
    };
    const Case cases[] = {
        {0, 0, TVN_BEGINDRAGW, NM_CLICK},
        {0, 1, TVN_BEGINRDRAGW, NM_RCLICK},
        {TVS_DISABLEDRAGDROP, 0, 0, NM_CLICK},
        {TVS_DISABLEDRAGDROP, 1, 0, NM_RCLICK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " button " << c.button);
        HWND h = MakeTree(TVS_HASBUTTONS | c.style);
        HTREEITEM a = Add(h, u"a");
        Add(h, u"b");
        Record(NM_RCLICK, 1); // no context menu
        notes.clear();
        const POINT start = LabelPoint(h, a);
        platform::test::MouseDown(OnScreen(h, start), c.button);
        // Twenty pixels each way is well past the drag distance, so this single move decides
        // between a drag and a click.
        platform::test::MouseMove(OnScreen(h, POINT{start.x + 20, start.y + 20}));
        platform::test::MouseUp(OnScreen(h, POINT{start.x + 20, start.y + 20}), c.button);
        platform::test::RunUntilIdle();
        EXPECT_EQ(Count(TVN_BEGINDRAGW) + Count(TVN_BEGINRDRAGW), c.begins != 0 ? 1 : 0);
        if (c.begins != 0) {
            EXPECT_EQ(Count(c.begins), 1);
            EXPECT_EQ(Last(c.begins)->item, a);
        }
        // The tree lets the mouse go once the press ends either way.
        EXPECT_EQ(GetCapture(), nullptr);
        // Drag and click exclude each other: one press gives either the begin notification or the
        // click.
        EXPECT_EQ(Count(c.click), c.begins != 0 ? 0 : 1);
        DestroyWindow(h);
    }
}

TEST_F(TreeViewTest, HitTestTellsWhereAPointLiesOutsideTheTree) {
    HWND h = MakeTree();
    Add(h, u"a");
    RECT client{};
    GetClientRect(h, &client);
    struct Case {
        POINT pt;
        UINT flags;
    };
    // The client area runs from 0 up to, but not including, right and bottom, so client.bottom
    // itself already counts as below. Past a corner two flags are combined. The last point is
    // inside the client area but under the only item, hence TVHT_NOWHERE.
    const Case cases[] = {
        {{-3, 5}, TVHT_TOLEFT},
        {{client.right + 2, 5}, TVHT_TORIGHT},
        {{5, -1}, TVHT_ABOVE},
        {{5, client.bottom}, TVHT_BELOW},
        {{-1, -1}, TVHT_ABOVE | TVHT_TOLEFT},
        {{client.right, client.bottom + 4}, TVHT_BELOW | TVHT_TORIGHT},
        {{5, client.bottom - 2}, TVHT_NOWHERE},
    };
    for (const Case& c : cases) {
        TVHITTESTINFO info{};
        info.pt = c.pt;
        EXPECT_EQ(SendMessage(h, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), 0)
            << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(info.flags, c.flags) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(info.hItem, nullptr);
    }
}

TEST_F(TreeViewTest, BoldItemsAreMeasuredAndDrawnBold) {
    HWND h = MakeTree(0);
    HTREEITEM plain = Add(h, u"Отчёты за год");
    HTREEITEM bold = Add(h, u"Отчёты за год");
    TVITEMW it{};
    it.mask = TVIF_STATE;
    it.hItem = bold;
    // The state member holds the new bits and stateMask names the ones to change, so the item's
    // other state bits stay as they are.
    it.state = TVIS_BOLD;
    it.stateMask = TVIS_BOLD;
    ASSERT_TRUE(SendMessage(h, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    const RECT p = ItemRect(h, plain, true);
    const RECT b = ItemRect(h, bold, true);
    // Both labels have the same text and start at the same place, so any difference in width comes
    // from the bold font alone.
    EXPECT_EQ(p.left, b.left);
    EXPECT_GT(b.right - b.left, p.right - p.left);
    // A point past the plain label's end is on the bold label.
    TVHITTESTINFO info{};
    info.pt = POINT{p.right + 1, (b.top + b.bottom) / 2};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info))),
              bold);
    EXPECT_EQ(info.flags, TVHT_ONITEMLABEL);
    // Drawn with thicker strokes: more text pixels on the bold line.
    const std::vector<COLORREF> px = ClientPixels(h);
    RECT client{};
    GetClientRect(h, &client);
    // Counts the pixels that have exactly the window text colour within a label's rectangle.
    auto ink = [&](const RECT& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x)
                n += px[static_cast<size_t>(y * client.right + x)] == GetSysColor(COLOR_WINDOWTEXT) ? 1 : 0;
        }
        return n;
    };
    // Asks for over a quarter more ink: if the plain label had 100 such pixels, the bold one would
    // need at least 126.
    EXPECT_GT(ink(b), ink(p) * 5 / 4);
    // Clearing the state measures it plain again.
    it.state = 0;
    // The mask still names TVIS_BOLD, so a state of 0 clears that bit.
    SendMessage(h, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    EXPECT_EQ(ItemRect(h, bold, true).right, p.right);
}

TEST_F(TreeViewTest, ScrollBarsComeAndGoAsTheItemsNeed) {
    // Created empty: the bar goes at once, and must come back when the items no longer fit.
    HWND h = Make(u"SysTreeView32", TVS_HASBUTTONS | WS_VSCROLL, u"", 7, {0, 0, 120, 60});
    // Refers to the variable h rather than a copy of the handle, so it reads the second tree once
    // h has been reassigned below.
    auto style = [&] { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); };
    EXPECT_EQ(style() & (WS_VSCROLL | WS_HSCROLL), 0u);
    std::vector<HTREEITEM> items;
    for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e", u"f"})
        items.push_back(Add(h, t));
    EXPECT_EQ(style() & (WS_VSCROLL | WS_HSCROLL), static_cast<DWORD>(WS_VSCROLL));
    SendMessage(h, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(Next(h, TVGN_LASTVISIBLE), items.back());
    EXPECT_GT(SendMessage(h, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0), 0);
    EXPECT_NE(Next(h, TVGN_FIRSTVISIBLE), items.front());
    // Deletes from the end while the tree is scrolled down. When one item is left the bar must be
    // gone and the scroll position back at the top, or the remaining item would stay out of sight.
    while (items.size() > 1) {
        SendMessage(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(items.back()));
        items.pop_back();
    }
    EXPECT_EQ(style() & WS_VSCROLL, 0u);
    EXPECT_EQ(Next(h, TVGN_FIRSTVISIBLE), items.front());
    DestroyWindow(h);
    // TVS_NOSCROLL keeps them away.
    h = Make(u"SysTreeView32", TVS_NOSCROLL, u"", 7, {0, 0, 40, 60});
    for (const char16_t* t : {u"a long label", u"b", u"c", u"d", u"e", u"f"})
        Add(h, t);
    // Six lines in the same height made the vertical bar appear above; here the style has to
    // suppress it.
    EXPECT_EQ(style() & (WS_VSCROLL | WS_HSCROLL), 0u);
}

TEST_F(TreeViewTest, TheWidestLabelInItsFontSetsTheHorizontalScroll) {
    HWND h = Make(u"SysTreeView32", TVS_HASBUTTONS | WS_HSCROLL, u"", 7, {0, 0, 90, 120});
    Add(h, u"a");
    HTREEITEM wide = Add(h, u"Годовой отчёт пунктов");
    // Asks the control anew on each call, so every check sees the range after the latest change.
    auto range = [&] {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        GetScrollInfo(h, SB_HORZ, &si);
        return si;
    };
    const RECT plain = ItemRect(h, wide, true);
    // nMax is the last position in the range, so the content's width is nMax + 1. Unscrolled, this
    // is the right edge of the widest label.
    EXPECT_EQ(range().nMax + 1, plain.right);
    TVITEMW it{};
    it.mask = TVIF_STATE;
    it.hItem = wide;
    it.state = TVIS_BOLD;
    it.stateMask = TVIS_BOLD;
    SendMessage(h, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    const RECT bold = ItemRect(h, wide, true);
    EXPECT_GT(bold.right, plain.right);
    EXPECT_EQ(range().nMax + 1, bold.right);
    RECT client{};
    GetClientRect(h, &client);
    EXPECT_EQ(static_cast<LONG>(range().nPage), client.right);
    // Scrolled to the end, the widest label ends at the client's right edge and is still hit there.
    SendMessage(h, WM_HSCROLL, SB_RIGHT, 0);
    // The farthest position is the content's width less the visible page: a width of 150 in a
    // client area of 90 would stop at 60.
    EXPECT_EQ(range().nPos, bold.right - client.right);
    const RECT scrolled = ItemRect(h, wide, true);
    EXPECT_EQ(scrolled.right, client.right);
    // Item rectangles are in client coordinates, so scrolling moves them left by the scroll
    // position.
    EXPECT_EQ(scrolled.left, bold.left - (bold.right - client.right));
    TVHITTESTINFO info{};
    info.pt = POINT{client.right - 3, (scrolled.top + scrolled.bottom) / 2};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info))),
              wide);
    EXPECT_EQ(info.flags, TVHT_ONITEMLABEL);
    // A shorter text pulls the scroll back within the range.
    it.mask = TVIF_TEXT;
    it.pszText = const_cast<LPWSTR>(u"b");
    // hItem still names the wide item, and the mask now covers only the text. The content
    // therefore shrinks until it fits, and the position must fall back to 0 with it.
    SendMessage(h, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    EXPECT_EQ(range().nPos, 0);
    EXPECT_EQ(ItemRect(h, wide, true).left, bold.left);
}

TEST_F(TreeViewTest, PictureOfABoldItemADropTargetAndALabelEditor) {
    HWND h = MakeTree(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS);
    HTREEITEM points = Add(h, u"Пункты обмена");
    Add(h, u"Центральный", points);
    HTREEITEM north = Add(h, u"Северный", points);
    HTREEITEM mobile = Add(h, u"Мобильный", points);
    HTREEITEM reports = Add(h, u"Отчёты");
    Expand(h, points, TVE_EXPAND);
    TVITEMW it{};
    it.mask = TVIF_STATE;
    it.hItem = points;
    it.state = TVIS_BOLD;
    it.stateMask = TVIS_BOLD;
    SendMessage(h, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    // The drop highlight is kept apart from the selection, so Отчёты can show it while another
    // item is being edited.
    SendMessage(h, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(reports));
    HWND e = EditLabel(h, north);
    ASSERT_NE(e, nullptr);
    // The editor opens with its whole text selected, so this replaces Северный instead of adding
    // to it.
    platform::test::TypeText(u"Северный-2");
    platform::test::RunUntilIdle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(parent);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(parent, (out / "TreeViewEditing.png").string().c_str()));
    // The drop target is highlighted though the tree has no focus (the editor has it).
    const RECT target = ItemRect(h, reports, true);
    // A pixel just inside the label's corner stands for its background colour.
    EXPECT_EQ(Pixel(h, target.left + 1, target.top + 1), GetSysColor(COLOR_HIGHLIGHT));
    // The editor shows the typed text in the window colours over the edited line.
    RECT er{};
    GetWindowRect(e, &er);
    MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&er), 2);
    // Мобильный is the line below the edited one, so an editor that covers the right line has to
    // start above it.
    EXPECT_LT(er.top, ItemRect(h, mobile, false).top);
    EXPECT_EQ(TextOf(e), u"Северный-2");
}

} // namespace
