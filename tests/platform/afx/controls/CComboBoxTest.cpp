/*
 * Covers the combo box wrapper twice: as a sorted list of texts with an edit field, and as an
 * owner-drawn list whose measuring and deleting callbacks must reach the C++ object. MeasuredCombo
 * records those callbacks so that the test can compare them with the items it added and removed.
 */
#include "platform/afx/controls/CComboBox.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/afx/controls/AfxControlTest.h"

namespace {

class CComboBoxTest : public afxtest::AfxControlTest {};

class MeasuredCombo : public CComboBox {
public:
    std::vector<int> measured;
    std::vector<ULONG_PTR> deleted;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        // The item ID is stored as a signed value because the control uses -1 when it asks for the
        // selection field instead of a list item.
        measured.push_back(static_cast<int>(mis->itemID));
        mis->itemHeight = 18;
    }
    void DeleteItem(LPDELETEITEMSTRUCT dis) override { deleted.push_back(dis->itemData); }
};

TEST_F(CComboBoxTest, ListEditAndDropDownRoundTrip) {
    CWnd parent;
    MakeParent(parent);
    CComboBox combo;
    ASSERT_TRUE(
        combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_SORT, CRect(10, 10, 200, 150), &parent, 6));
    combo.AddString(u"Москва");
    combo.AddString(u"Berlin");
    // Index -1 appends, so the new text gets index 2 after the two already present.
    EXPECT_EQ(combo.InsertString(-1, u"Anchorage"), 2); // inserting does not sort
    ASSERT_EQ(combo.GetCount(), 3);
    const int moscow = combo.FindStringExact(-1, u"москва");
    ASSERT_GE(moscow, 0);
    CString text;
    combo.GetLBText(moscow, text);
    EXPECT_EQ(text, CString(u"Москва"));
    EXPECT_EQ(combo.GetLBTextLen(moscow), 6);
    // Index 9 does not exist; the text must come back empty and not keep "Москва" from the earlier
    // call.
    combo.GetLBText(9, text);
    EXPECT_TRUE(text.IsEmpty());
    combo.SetItemData(moscow, 77);
    EXPECT_EQ(combo.GetItemData(moscow), 77u);
    EXPECT_EQ(combo.SetCurSel(moscow), moscow);
    combo.GetWindowText(text);
    EXPECT_EQ(text, CString(u"Москва"));
    EXPECT_TRUE(combo.SetEditSel(1, 3));
    // The selection is packed into one value, with the start in the low word and the end in the
    // high word.
    EXPECT_EQ(combo.GetEditSel(), static_cast<DWORD>(MAKELONG(1, 3)));
    combo.ShowDropDown();
    EXPECT_TRUE(combo.GetDroppedState());
    combo.ShowDropDown(FALSE);
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(combo.SelectString(-1, u"Ber"), combo.FindString(-1, u"Berlin"));
    EXPECT_TRUE(combo.IsKindOf(RUNTIME_CLASS(CComboBox)));
}

TEST_F(CComboBoxTest, OwnerDrawnComboMeasuresAndReleasesInItsObject) {
    CWnd parent;
    MakeParent(parent);
    MeasuredCombo combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE,
                             CRect(10, 10, 200, 150), &parent, 7));
    // Without CBS_HASSTRINGS the control keeps the pointer value itself as item data, so 3 is a
    // number in disguise and is not read as text.
    combo.AddString(reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(3)));
    combo.AddString(reinterpret_cast<LPCTSTR>(static_cast<ULONG_PTR>(4)));
    // A lower bound, because the control may measure its selection field in addition to the two
    // items.
    EXPECT_GE(combo.measured.size(), 2u);
    EXPECT_EQ(combo.GetItemHeight(1), 18);
    combo.DeleteString(0);
    // Only the first item has been deleted, so its data is the only value recorded.
    EXPECT_EQ(combo.deleted, (std::vector<ULONG_PTR>{3}));
}

} // namespace
