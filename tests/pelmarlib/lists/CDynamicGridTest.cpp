/*
 * Row areas of a grid grow and shrink with their content here, and single cells are tied to
 * connected fields. An area whose last row has content gets an empty entry row behind it; typing
 * into that row adds the next, and leaving the area removes emptied rows. The tests move the
 * selection and send keys as a user would, then read the area's bounds back by its id. The
 * recording classes note what the grid passes outwards: the cells offered for saving, and the
 * values another control on the same field is told.
 */
#include "pelmarlib/lists/CDynamicGrid.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/pelmarlib/lists/GridTestSupport.h"

namespace {

class DynamicGrid : public gridtest::Recording<CDynamicGrid> {
public:
    int acceptSave = 0;
    std::vector<std::pair<int, int>> saved;
    int OnSaveArea(int nArea, int nRow, int nColumn, CItemData* pCell) override {
        (void)nArea, (void)pCell;
        // The cell is noted before the answer is given, so a refused cell is in the list too. The
        // default answer 0 refuses.
        saved.emplace_back(nRow, nColumn);
        return acceptSave;
    }
};

// A field that takes the value of the control the user changed, as the record fields do.
class EchoField : public CConnectedField {
public:
    void ConnectedField_OnItemChanged(CConnectedItem* pItem) override {
        auto* pState = static_cast<CxStateInString*>(pItem->GetBaseClass(idStateInString));
        // The new value is fetched from the changed control through its state string and set with
        // that control as the source. Setting it is what brings the value to the other listeners.
        CxString value;
        const DX_RESULT result = pState->SISSaveState(value);
        Set(value, pItem, 0, result);
    }
};

// Another control showing the field.
class OtherControl : public CConnectedListenerParent {
public:
    std::vector<CString> shown;
    BOOL ConnectedItem_OnFieldChanged(UINT, LPCWSTR pszValue, CConnectedItem*) override {
        // A null value gets a visible marker so that it can be told from an empty text.
        shown.push_back(pszValue != nullptr ? pszValue : u"<null>");
        return 1;
    }
    DX_RESULT SISSaveState(UINT, CxString& sValue) override {
        sValue = shown.empty() ? CString() : shown.back();
        return 1;
    }
    BOOL SISLoadState(UINT, LPCWSTR) override { return 1; }
};

class CDynamicGridTest : public gridtest::GridFixtureT<DynamicGrid> {
protected:
    void SetUp() override {
        GridFixtureT::SetUp();
        Declare();
    }
    std::pair<int, int> Area(int id) {
        // The bounds start at -1, so a lookup that writes nothing can't pass for a pair of rows.
        int first = -1, last = -1;
        grid.GetDynamicArea(id, first, last);
        return {first, last};
    }
};

TEST_F(CDynamicGridTest, AreasMayNotOverlapAndGetTheNextId) {
    // Both bounds belong to the area, so 2 to 4 and 4 to 6 collide in row 4. The refused area uses
    // up no id: the next one gets 2.
    EXPECT_EQ(grid.RegisterDynamicArea(2, 4, 0, -1), 1);
    EXPECT_EQ(grid.RegisterDynamicArea(4, 6, 0, -1), -1);
    EXPECT_EQ(grid.RegisterDynamicArea(5, 6, 0, -1), 2);
    EXPECT_EQ(grid.GetDynamicAreaIDFromRow(3), 1);
    EXPECT_EQ(grid.GetDynamicAreaIDFromRow(7), -1);
    int first = -1, last = -1;
    EXPECT_EQ(grid.GetDynamicAreaFromRow(6, first, last), 2);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(last, 6);
    EXPECT_EQ(grid.GetDynamicArea(3, first, last), 0);
}

TEST_F(CDynamicGridTest, ANewAreaWhoseLastRowHasContentGetsAnEntryRow) {
    // The text must be there before the registration, which looks at the last row: 2 to 3 becomes
    // 2 to 4, while the empty 6 to 7 stays as it is.
    grid.SetItemText(3, 0, u"filled", 0);
    EXPECT_EQ(grid.RegisterDynamicArea(2, 3, 0, -1), 1);
    EXPECT_EQ(Area(1), std::make_pair(2, 4));
    EXPECT_EQ(grid.RegisterDynamicArea(6, 7, 0, -1), 2);
    EXPECT_EQ(Area(2), std::make_pair(6, 7));
}

TEST_F(CDynamicGridTest, TypingIntoTheEntryRowAddsTheNextRowWithTheSameLook) {
    grid.SetItemText(0, 0, u"header", 0);
    ASSERT_EQ(grid.RegisterDynamicArea(1, 1, 0, -1), 1);
    grid.SetItemText(1, 2, u"", 0);
    grid.SetItemColor(1, 2, RGB(200, 230, 250), RGB(10, 20, 30), 0);
    grid.ItemsMapGetItemData(1, 2, 0)->SetAlign(DT_RIGHT);
    // SelectItem takes the column first and the row second, the reverse of SetItemText: this is
    // row 1, column 2, the cell given colours above.
    grid.SelectItem(2, 1);
    Focus();
    Type(u"5");
    EXPECT_EQ(Area(1), std::make_pair(1, 2)) << "the row grows as soon as the entry row is typed into";
    CItemData* pNew = grid.ItemsMapGetItemData(2, 2, 0);
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew->GetBkColor(), RGB(200, 230, 250));
    EXPECT_EQ(pNew->GetTextColor(), RGB(10, 20, 30));
    EXPECT_EQ(pNew->GetAlign(), static_cast<DWORD>(DT_RIGHT));
    // Return ends the edit; the cell's text is read only after that, although the area has grown
    // already.
    Press(VK_RETURN);
    EXPECT_EQ(Text(1, 2), CString(u"5"));
}

TEST_F(CDynamicGridTest, LeavingAnAreaRemovesItsEmptiedRowsAndMovesLaterAreasUp) {
    for (int r = 1; r <= 3; ++r)
        grid.SetItemText(r, 0, u"row", 0);
    ASSERT_EQ(grid.RegisterDynamicArea(1, 3, 0, -1), 1);
    ASSERT_EQ(Area(1), std::make_pair(1, 4));
    ASSERT_EQ(grid.RegisterDynamicArea(6, 6, 0, -1), 2);
    grid.SetItemText(6, 1, u"below", 0);
    // Row 2 loses its only text but stays while the selection is inside the area.
    grid.SetItemText(2, 0, u"", 1);
    grid.SelectItem(0, 2);
    // Another column of the same row neither clips nor grows.
    grid.SelectItem(1, 2);
    EXPECT_EQ(Area(1), std::make_pair(1, 4));
    // Row 7 lies outside the area, so now the emptied row 2 goes and old row 3 takes its place.
    // The area shrinks from 1 to 4 down to 1 to 3, and the second area moves with its text from
    // row 6 to row 5.
    grid.SelectItem(0, 7);
    EXPECT_EQ(Area(1), std::make_pair(1, 3));
    EXPECT_EQ(Text(2, 0), CString(u"row"));
    EXPECT_EQ(grid.GetDynamicAreaIDFromRow(5), 2);
    EXPECT_EQ(Text(5, 1), CString(u"below"));
}

TEST_F(CDynamicGridTest, AnAreaOfTwoEmptyRowsIsClippedToOne) {
    ASSERT_EQ(grid.RegisterDynamicArea(2, 3, 0, -1), 1);
    // Clipping keeps one empty row as the entry row. Unknown ids give 0 and change nothing that
    // the test can see.
    EXPECT_EQ(grid.ClipDynamicArea(1), 1);
    EXPECT_EQ(Area(1), std::make_pair(2, 2));
    EXPECT_EQ(grid.ClipDynamicArea(9), 0);
    EXPECT_EQ(grid.ExpandDynamicArea(9, 1), 0);
}

TEST_F(CDynamicGridTest, SaveAreaOffersEveryWritableCellUntilOneIsRefused) {
    grid.SetItemText(2, 0, u"a", 0);
    grid.SetItemText(2, 1, u"b", 0);
    grid.ItemsMapGetItemData(2, 1, 0)->SetReadOnly();
    ASSERT_EQ(grid.RegisterDynamicArea(2, 2, 0, 1), 1);
    EXPECT_EQ(grid.SaveArea(1), 0);
    // The first offer, row 2 column 0, is refused and ends the walk, so exactly one cell was
    // noted.
    ASSERT_EQ(grid.saved.size(), 1u);
    grid.saved.clear();
    grid.acceptSave = 1;
    EXPECT_EQ(grid.SaveArea(1), 1);
    // Columns 0 through 1 of rows 2 to 3; the entry row copied the read-only cell above it, and
    // read-only and missing cells are skipped.
    EXPECT_EQ(grid.saved, (std::vector<std::pair<int, int>>{{2, 0}, {3, 0}}));
    EXPECT_EQ(grid.SaveArea(5), 0);
}

TEST_F(CDynamicGridTest, ConnectedCellsFollowTheirFieldAndWriteBackToIt) {
    EchoField field;
    field.Set(u"начало", nullptr, 0, 1);
    OtherControl other;
    CConnectedListener otherListener;
    // The second listener is connected before the grid's cell, so the test can follow a value in
    // both directions.
    otherListener.Connect(&other, &field, 1, FALSE);

    const int id = grid.ConnectCellToField(1, 1, &field);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(Text(1, 1), CString(u"начало"));
    field.Set(u"извне", &otherListener, 0, 1);
    EXPECT_EQ(Text(1, 1), CString(u"извне"));

    const size_t loadsBefore = grid.changed.size();
    grid.SelectItem(1, 1);
    Focus();
    Type(u"своё");
    Press(VK_RETURN);
    ASSERT_NE(field.Get(), nullptr);
    // The typed text goes from the cell to the field's change handler, which reads it back and
    // sets it; from there it reaches the other control.
    EXPECT_EQ(CString(field.Get()), CString(u"своё"));
    ASSERT_FALSE(other.shown.empty());
    EXPECT_EQ(other.shown.back(), CString(u"своё"));
    EXPECT_EQ(Text(1, 1), CString(u"своё"));
    EXPECT_GT(grid.changed.size(), loadsBefore);

    grid.Reset();
    Declare();
    EXPECT_EQ(grid.ConnectCellToField(0, 0, &field), 2) << "ids are not reused after a reset";
}

} // namespace
