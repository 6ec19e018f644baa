#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/controls/TreeStyles.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

class TreeViewTest : public wintest::ControlTest {
protected:
    HWND MakeTree(DWORD style = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT) {
        return Make(u"SysTreeView32", style, u"", 7, {0, 0, 240, 200});
    }

    static HTREEITEM Add(HWND h, const char16_t* text, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST, LPARAM param = 0) {
        TVINSERTSTRUCTW in{};
        in.hParent = parent;
        in.hInsertAfter = after;
        in.item.mask = TVIF_TEXT | TVIF_PARAM;
        in.item.pszText = const_cast<LPWSTR>(text);
        in.item.lParam = param;
        return reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    }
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
    static bool Expand(HWND h, HTREEITEM item, UINT code) {
        return SendMessage(h, TVM_EXPAND, code, reinterpret_cast<LPARAM>(item)) != 0;
    }
    static bool Select(HWND h, HTREEITEM item) {
        return SendMessage(h, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0;
    }
    static UINT State(HWND h, HTREEITEM item, UINT mask) {
        return static_cast<UINT>(SendMessage(h, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), mask));
    }
    static RECT ItemRect(HWND h, HTREEITEM item, bool label) {
        RECT r{};
        std::memcpy(&r, &item, sizeof item);
        if (SendMessage(h, TVM_GETITEMRECT, label ? 1 : 0, reinterpret_cast<LPARAM>(&r)) == 0)
            return RECT{-1, -1, -1, -1};
        return r;
    }
    static void Click(HWND h, POINT pt, UINT msg = WM_LBUTTONDOWN) {
        SendMessage(h, msg, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        if (msg == WM_LBUTTONDOWN)
            SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }
    static POINT LabelPoint(HWND h, HTREEITEM item) {
        const RECT r = ItemRect(h, item, true);
        return POINT{r.left + 3, (r.top + r.bottom) / 2};
    }

    struct Note {
        UINT code;
        HTREEITEM item;
        UINT action;
    };
    std::vector<Note> notes;
    // Records the tree's notifications; answers `refuse` to the code `refused`.
    void Record(UINT refused = 0, LRESULT refuse = 0) {
        handlers[parent] = [this, refused, refuse](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            if (m != WM_NOTIFY)
                return std::nullopt;
            const auto* hdr = reinterpret_cast<NMHDR*>(l);
            Note n{hdr->code, nullptr, 0};
            if (hdr->code <= TVN_FIRST && hdr->code > TVN_FIRST - 99 && hdr->code != TVN_KEYDOWN) {
                const auto* tv = reinterpret_cast<const NMTREEVIEWW*>(l);
                n.item = hdr->code == TVN_DELETEITEMW ? tv->itemOld.hItem : tv->itemNew.hItem;
                n.action = tv->action;
            }
            notes.push_back(n);
            return hdr->code == refused ? refuse : 0;
        };
    }
    int Count(UINT code) const {
        int n = 0;
        for (const Note& note : notes)
            n += note.code == code ? 1 : 0;
        return n;
    }
};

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
    Select(h, a1);
    Record();
    EXPECT_TRUE(SendMessage(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    EXPECT_EQ(Count(TVN_DELETEITEMW), 3);
    EXPECT_EQ(Next(h, TVGN_CARET), nullptr);
    EXPECT_EQ(Text(h, a1), u"<none>");
    EXPECT_FALSE(SendMessage(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a1)));
    EXPECT_FALSE(Select(h, a));
    EXPECT_EQ(Children(h, nullptr), u"b");
    notes.clear();
    DestroyWindow(h);
    ASSERT_EQ(Count(TVN_DELETEITEMW), 1);
    EXPECT_EQ(notes[0].item, b);
}

TEST_F(TreeViewTest, ExpandAndCollapseAskTheParentAndMoveAHiddenCaret) {
    HWND h = MakeTree();
    HTREEITEM a = Add(h, u"a");
    HTREEITEM a1 = Add(h, u"a1", a);
    HTREEITEM b = Add(h, u"b");
    Record(TVN_ITEMEXPANDINGW, 1);
    EXPECT_FALSE(Expand(h, a, TVE_EXPAND));
    EXPECT_EQ(State(h, a, TVIS_EXPANDED), 0u);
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
    EXPECT_EQ(ItemRect(h, b, false).top, 2 * SendMessage(h, TVM_GETITEMHEIGHT, 0, 0));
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
    Click(h, POINT{label.left - 10, (line.top + line.bottom) / 2});
    EXPECT_EQ(State(h, a, TVIS_EXPANDED), TVIS_EXPANDED);
    EXPECT_EQ(Next(h, TVGN_CARET), b);
}

TEST_F(TreeViewTest, DoubleClickTogglesUnlessTheParentTakesIt) {
    HWND h = MakeTree();
    HTREEITEM a = Add(h, u"a");
    Add(h, u"a1", a);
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
    EXPECT_EQ(State(h, a, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    UINT flags = 0;
    TVHITTESTINFO info{};
    const RECT label = ItemRect(h, a, true);
    info.pt = POINT{label.left - 8, (label.top + label.bottom) / 2};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(h, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info))),
              a);
    flags = info.flags;
    EXPECT_EQ(flags, TVHT_ONITEMSTATEICON);
    Click(h, info.pt);
    EXPECT_EQ(State(h, a, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    Click(h, info.pt);
    EXPECT_EQ(State(h, a, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
    Select(h, b);
    SendMessage(h, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(State(h, b, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
    // The checked box is drawn: some dark pixels inside its square.
    const RECT bLabel = ItemRect(h, b, true);
    const std::vector<COLORREF> px = ClientPixels(h);
    RECT client{};
    GetClientRect(h, &client);
    int dark = 0;
    for (int y = bLabel.top; y < bLabel.bottom; ++y) {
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
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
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
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(parent, (out / "TreeView.png").string().c_str()));
    EXPECT_GT(CountColor(h, GetSysColor(COLOR_3DFACE)) + CountColor(h, GetSysColor(COLOR_HIGHLIGHT)), 40);
}

} // namespace
