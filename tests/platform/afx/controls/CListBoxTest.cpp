/*
 * Covers the list box wrapper with sorted texts and with an owner-drawn list of plain numbers. In
 * the second case the control holds no text, so it has to ask NumberList for each item's height,
 * for the order of two items and for the release of each item's data. The recorded calls and the
 * resulting positions show that these requests reached the C++ object.
 */
#include "platform/afx/controls/CListBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CListBoxTest : public afxtest::AfxControlTest {};

// A list of numbers kept in the item data, ordered, measured and released by the list's own object.
class NumberList : public CListBox {
public:
    std::vector<UINT> measured;
    std::vector<ULONG_PTR> deleted;
    int compares = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        measured.push_back(mis->itemID);
        // The height depends on the item's data, so each item has its own: 5 gives 15 and 20 gives
        // 30.
        mis->itemHeight = static_cast<UINT>(10 + mis->itemData);
    }
    int CompareItem(LPCOMPAREITEMSTRUCT cis) override {
        ++compares;
        // The sign tells the control which item comes first. Comparing instead of subtracting
        // avoids wraparound with unsigned values.
        return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
    }
    void DeleteItem(LPDELETEITEMSTRUCT dis) override { deleted.push_back(dis->itemData); }
};

TEST_F(CListBoxTest, StringsSelectionAndDataRoundTrip) {
    CWnd parent;
    MakeParent(parent);
    CListBox list;
    ASSERT_TRUE(
        list.Create(WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, CRect(10, 10, 200, 150), &parent, 3));
    list.AddString(u"Яблоко");
    list.AddString(u"apple");
    list.AddString(u"Груша");
    ASSERT_EQ(list.GetCount(), 3);
    const int pear = list.FindStringExact(-1, u"груша"); // case does not count
    ASSERT_GE(pear, 0);
    CString text;
    list.GetText(pear, text);
    EXPECT_EQ(text, CString(u"Груша"));
    EXPECT_EQ(list.GetTextLen(pear), 5);
    // Index 7 is past the three items, so the text filled in above must be emptied.
    list.GetText(7, text);
    EXPECT_TRUE(text.IsEmpty());
    int value = 42;
    // The list stores only the address, so value has to outlive its use here.
    list.SetItemDataPtr(pear, &value);
    EXPECT_EQ(list.GetItemDataPtr(pear), &value);
    EXPECT_EQ(list.SelectString(-1, u"app"), list.FindString(-1, u"apple"));
    list.SetCurSel(pear);
    EXPECT_EQ(list.GetCurSel(), pear);
    // DeleteString returns the number of items left.
    EXPECT_EQ(list.DeleteString(static_cast<UINT>(pear)), 2);
    list.ResetContent();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCurSel(), LB_ERR);
}

TEST_F(CListBoxTest, OwnerDrawnListMeasuresOrdersAndReleasesInItsObject) {
    CWnd parent;
    MakeParent(parent);
    NumberList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_SORT, CRect(10, 10, 200, 150),
                            &parent, 4));
    // Without LBS_HASSTRINGS the pointer value is kept as item data, so these numbers are not read
    // as text.
    list.AddString(reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(20)));
    list.AddString(reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(5)));
    list.AddString(reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(12)));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.measured.size(), 3u);
    EXPECT_GT(list.compares, 0);
    // Added as 20, 5, 12, the items end up as 5, 12, 20 through CompareItem.
    EXPECT_EQ(list.GetItemData(0), 5u);
    EXPECT_EQ(list.GetItemData(2), 20u);
    EXPECT_EQ(list.GetItemHeight(0), 15);
    EXPECT_EQ(list.GetItemHeight(2), 30);
    list.ResetContent();
    // Sorted first, so the check does not depend on the order in which the control releases its
    // items.
    std::sort(list.deleted.begin(), list.deleted.end());
    EXPECT_EQ(list.deleted, (std::vector<ULONG_PTR>{5, 12, 20}));
}

} // namespace
