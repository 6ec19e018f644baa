// The drop-downs of the data-bound combo: where they open, the keys forwarded to them, a choice with
// the mouse in the list and in the tree, and pictures of both open under their combo.
#include "pelmarlib/controls/CxComboListPopups.h"

#include <gtest/gtest.h>

#include "pelmarlib/core/WindowFunctions.h"
#include "tests/pelmarlib/controls/ComboTestSupport.h"

namespace {

using combotest::ComboTest;
using combotest::U8;
using platform::test::RunUntilIdle;

// The point comes by value, so the conversion leaves the caller's copy alone. The simulated mouse
// works in screen coordinates, while item rectangles are in client ones.
CPoint ScreenPoint(CWnd* pWnd, CPoint client) {
    pWnd->ClientToScreen(&client);
    return client;
}

TEST_F(ComboTest, TheDropDownOpensBelowAtLeast250WideAndStaysOnTheMonitor) {
    const CRect rcWork(GetNearestMonitorRect(CRect(0, 0, 1, 1)));
    struct Case {
        const char* name;
        int nTop;   // of the form, in the work area
        int nWidth; // of the drop-down, 0 the combo's
        CRect expected;
    };
    const int nTop = rcWork.top + 50;
    const int nBottom = rcWork.bottom;
    // The combo is 120 by 21 at the form's top left; the drop-down is 21 + 100 high.
    const Case cases[] = {
        {"room below", nTop, 0, CRect(0, nTop + 21, 250, nTop + 142)},
        {"at the bottom", nBottom - 21, 0, CRect(0, nBottom - 121, 250, nBottom)},
        {"wide", nTop, 400, CRect(0, nTop + 21, 400, nTop + 142)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The form is exactly as high as the combo, so the top of the form decides how much room
        // is left below it.
        form.MoveWindow(rcWork.left, c.nTop, 300, 21);
        combo.SetWidth(c.nWidth);
        MakeCombo(CRect(0, 0, 120, 21));
        combo.OnComboPressed();
        ASSERT_NE(DropWnd(), nullptr);
        CRect expected = c.expected;
        // The tops in the table are already screen coordinates, but the left edges count from 0
        // and need the work area's left added.
        expected.OffsetRect(rcWork.left, 0);
        EXPECT_EQ(DropRect(), expected);
        combo.DestroyWindow();
    }
}

TEST_F(ComboTest, ArrowKeysMoveTheListSelectionAndTheTextFollows) {
    MakeCombo();
    Fill({{1, u"Аптека"}, {2, u"Больница"}, {3, u"Вокзал"}});
    combo.Select(2L);
    Key(VK_DOWN); // opens at the current value
    ASSERT_NE(combo.GetList(), nullptr);
    EXPECT_EQ(combo.GetList()->GetSelectedID(), 2);
    // The first press only opened the list and left the selection on 2. From here the keys move
    // it: down to 3, then twice up to 1.
    Key(VK_DOWN);
    EXPECT_EQ(Text(), "Вокзал");
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(Text(), "Аптека");
    EXPECT_TRUE(form.IsModified());
    Key(VK_ESCAPE);
    EXPECT_EQ(combo.GetList(), nullptr);
}

TEST_F(ComboTest, KeysPassOnlyNonZeroIdsAndEnterOnlyPositiveOnes) {
    MakeCombo();
    // In text order: "a" (1), "минус" (-5), "нет" (0).
    Fill({{0, u"нет"}, {-5, u"минус"}, {1, u"a"}});
    struct Case {
        const char* name;
        std::vector<UINT> keys; // from the first row, which opening an empty combo marks
        const char* afterArrow; // the text once the arrows moved there
        const char* afterEnter; // the text after clearing it and pressing Enter
    };
    // In the zero case the second arrow reaches "нет", but id 0 is not passed on, so the text
    // stays at "минус" from the row before.
    const Case cases[] = {{"positive", {VK_DOWN, VK_UP}, "a", "a"},
                          {"negative", {VK_DOWN}, "минус", ""},
                          {"zero", {VK_DOWN, VK_DOWN}, "минус", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        combo.SetWindowText(u"");
        combo.OnComboPressed();
        ASSERT_NE(combo.GetList(), nullptr);
        EXPECT_EQ(combo.GetList()->GetSelectedID(), 1);
        for (UINT vk : c.keys)
            Key(vk);
        EXPECT_EQ(Text(), c.afterArrow);
        // With the text emptied, whatever stands there after Enter was put there by Enter. For -5
        // and 0 it stays empty.
        combo.SetWindowText(u"");
        Key(VK_RETURN);
        EXPECT_EQ(Text(), c.afterEnter);
    }
    // The mouse can choose id 0.
    combo.OnComboPressed();
    // The choice is sent to the combo as a message with id 0 and no row is clicked. Unlike the
    // keys, this way accepts 0.
    combo.SendMessage(WM_COMBOSELECT, 0, 0);
    EXPECT_EQ(Text(), "нет");
    EXPECT_EQ(combo.GetList(), nullptr);
}

TEST_F(ComboTest, AClickOnARowChoosesItAndCloses) {
    MakeCombo();
    Fill({{1, u"Аптека"}, {2, u"Больница"}, {3, u"Вокзал"}});
    combo.OnComboPressed();
    Settle();
    // The cast is unchecked and holds because the popup mode was left at its default; in mode 1
    // the same call gives a tree.
    auto* pList = static_cast<CxComboListList*>(combo.GetList());
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetHeaderCtrl()->IsWindowVisible(), FALSE);
    // Rows count from 0, so row 2 is the third element, "Вокзал".
    const CRect rcRow = pList->GetItemRect(2, 0, gorItem);
    // The centre of an empty rectangle would send the click to some other place, and the failure
    // would then be hard to read.
    ASSERT_FALSE(rcRow.IsRectEmpty());
    notes.clear();
    platform::test::Click(ScreenPoint(pList, rcRow.CenterPoint()));
    RunUntilIdle();
    EXPECT_EQ(combo.GetList(), nullptr);
    EXPECT_EQ(Text(), "Вокзал");
    EXPECT_TRUE(form.IsModified());
    EXPECT_EQ(notes, (std::vector<UINT>{CBN_SELCHANGE, CBN_CLOSEUP}));
    // The click went to the list, yet the focus has to end in the edit part so that typing can go
    // on.
    EXPECT_EQ(::GetFocus(), combo.GetEditCtrl()->m_hWnd);
}

TEST_F(ComboTest, InTheTreeTheButtonExpandsAndTheLabelChooses) {
    MakeCombo();
    combo.SetPopupMode(1);
    Fill({{1, u"Области"}, {2, u"Тверь"}, {3, u"Курск"}});
    combo.OnComboPressed();
    auto* pTree = static_cast<CxComboListTree*>(combo.GetList());
    ASSERT_NE(pTree, nullptr);
    // Put Тверь under Области by hand: the combo's parents come from an enumeration.
    pTree->DeleteAllItems();
    // The parent is added before its child, since an item whose parent id is not found goes to the
    // root.
    pTree->AddItem(u"Области", 1, 0);
    pTree->AddItem(u"Тверь", 2, 1);
    pTree->AddItem(u"Курск", 3, 9); // an unknown parent: at the root
    HTREEITEM hRegion = pTree->GetItemByID(1);
    EXPECT_EQ(pTree->GetParentItem(pTree->GetItemByID(3)), nullptr);
    CRect rcLabel;
    ASSERT_TRUE(pTree->GetItemRect(hRegion, &rcLabel, TRUE));
    CPoint ptButton(-1, -1);
    // The place of the expand button depends on indent and theme, so it is searched for pixel by
    // pixel, from the left edge to the label at mid-height. If no pixel hits it, the x of -1 stops
    // the test below.
    for (int x = 0; x < rcLabel.left; ++x) {
        UINT nFlags = 0;
        pTree->HitTest(CPoint(x, rcLabel.CenterPoint().y), &nFlags);
        if ((nFlags & TVHT_ONITEMBUTTON) != 0) {
            ptButton = CPoint(x, rcLabel.CenterPoint().y);
            break;
        }
    }
    ASSERT_NE(ptButton.x, -1);
    platform::test::Click(ScreenPoint(pTree, ptButton));
    RunUntilIdle();
    // Expanding is not choosing: the list stays open and the text stays empty.
    ASSERT_NE(combo.GetList(), nullptr);
    EXPECT_NE(pTree->GetItemState(hRegion, TVIS_EXPANDED) & TVIS_EXPANDED, 0u);
    EXPECT_EQ(Text(), "");

    CRect rcChild;
    // A tree gives no rectangle for an item under a collapsed parent, so this works only after the
    // click on the button.
    ASSERT_TRUE(pTree->GetItemRect(pTree->GetItemByID(2), &rcChild, TRUE));
    platform::test::Click(ScreenPoint(pTree, rcChild.CenterPoint()));
    RunUntilIdle();
    EXPECT_EQ(combo.GetList(), nullptr);
    EXPECT_EQ(Text(), "Тверь");
}

TEST_F(ComboTest, TheTreeMarksTheCurrentValueAndTheKeysChooseThere) {
    MakeCombo();
    combo.SetPopupMode(1);
    Fill({{1, u"a"}, {2, u"b"}});
    combo.Select(2L);
    combo.OnComboPressed();
    ASSERT_NE(combo.GetList(), nullptr);
    EXPECT_EQ(combo.GetList()->GetSelectedID(), 2);
    // Moving the mark already changes the text, so Enter afterwards closes the tree and keeps "a".
    Key(VK_UP);
    EXPECT_EQ(combo.GetList()->GetSelectedID(), 1);
    EXPECT_EQ(Text(), "a");
    Key(VK_RETURN);
    EXPECT_EQ(combo.GetList(), nullptr);
    EXPECT_EQ(Text(), "a");
}

// The list and the tree hanging under their combo, the chosen row marked in each.
TEST_F(ComboTest, PicturesOfTheOpenDropDowns) {
    MakeCombo(CRect(10, 10, 230, 31));
    Fill({{1, u"Аптека"}, {2, u"Больница"}, {3, u"Вокзал"}, {4, u"Диспансер"}, {5, u"Поликлиника"}});
    combo.Select(2L);
    combo.OnComboPressed();
    Settle();
    SavePicture("CxComboList-list.png");
    ASSERT_NE(DropWnd(), nullptr);
    EXPECT_TRUE(combotest::HangsUnder(DropWnd()->m_hWnd, combo.m_hWnd));
    EXPECT_EQ(combo.GetList()->GetSelectedID(), 2);
    EXPECT_EQ(Text(), "Больница");
    // The list is closed before the elements and the popup mode change, so the next opening builds
    // a tree from the new ones.
    combo.HideList();

    CEnum2Tpl<sEnum2> places;
    places.AddElement(1, u"r", u"Области");
    // The last argument is the parent's id: Тверь and Курск go under Области, while Москва stays
    // at the root.
    places.AddElement(2, u"t", u"Тверь", u"", 1);
    places.AddElement(3, u"k", u"Курск", u"", 1);
    places.AddElement(4, u"m", u"Москва");
    combo.SetEnum(&places);
    combo.SetPopupMode(1);
    // The chosen element lies inside a folder, so the tree has to open Области for the marked row
    // to be seen.
    combo.Select(3L);
    combo.OnComboPressed();
    Settle();
    SavePicture("CxComboList-tree.png");
    ASSERT_NE(DropWnd(), nullptr);
    EXPECT_TRUE(combotest::HangsUnder(DropWnd()->m_hWnd, combo.m_hWnd));
    auto* pTree = static_cast<CxComboListTree*>(combo.GetList());
    const HTREEITEM chosen = pTree->GetSelectedItem();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(U8(pTree->GetItemText(chosen)), "Курск");
    EXPECT_TRUE(pTree->GetItemState(pTree->GetParentItem(chosen), TVIS_EXPANDED) & TVIS_EXPANDED)
        << "the chosen row's folder is open";
    combo.HideList();
}

} // namespace
