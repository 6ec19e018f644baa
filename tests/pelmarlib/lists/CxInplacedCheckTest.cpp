/*
 * Tests the in-place check box and the in-place button in two settings. In the first, a helper
 * creates the object on the fixture's grid and the test calls it directly to load and save a
 * value, place it and make it read-only. In the second, the grid makes the object from a column's
 * runtime class, and the tests work through focus, keys and cell selection. There the value starts
 * in the cell, lives in the box while it is edited, and goes back when the selection moves away.
 */
#include "pelmarlib/lists/CxInplacedCheck.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/pelmarlib/lists/GridTestSupport.h"

// A check box that refuses its value while `refuse` is set.
class RefusingCheck : public CxInplacedCheck {
    // The grid makes this class itself from its runtime class, so the class must be creatable
    // without arguments.
    DECLARE_DYNCREATE(RefusingCheck)
public:
    // Static because the grid makes the object and the test has no instance to set beforehand. It
    // counts the saves still to refuse: with 1, the first save returns 4 and an empty text, and
    // the second reaches the base class.
    static int refuse;
    DX_RESULT SISSaveState(CxString& sOut) override {
        if (refuse > 0) {
            --refuse;
            sOut.Empty();
            return 4;
        }
        return CxInplacedCheck::SISSaveState(sOut);
    }
};
int RefusingCheck::refuse = 0;
IMPLEMENT_DYNCREATE(RefusingCheck, CxInplacedCheck)

namespace {

class CxInplacedCheckTest : public gridtest::GridFixture {
protected:
    template <class T> std::unique_ptr<T> Make() {
        auto p = std::make_unique<T>();
        EXPECT_TRUE(p->IOCreate(static_cast<CxListItemManagerBase*>(&grid)));
        return p;
    }
};

TEST_F(CxInplacedCheckTest, TheCheckBoxValueIsZeroOrOne) {
    auto check = Make<CxInplacedCheck>();
    // Text that reads as a number other than zero becomes 1, so "2" and "-1" both save as "1";
    // empty text and "abc" count as zero.
    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {{u"0", u"0"}, {u"", u"0"}, {u"abc", u"0"}, {u"1", u"1"}, {u"2", u"1"}, {u"-1", u"1"}};
    int index = 0;
    for (const Case& c : cases) {
        EXPECT_TRUE(check->SISLoadState(c.in));
        CxString out;
        EXPECT_EQ(check->SISSaveState(out), 1);
        EXPECT_EQ(out, CString(c.out)) << "case " << index++;
    }
    check->IODestroy();
    EXPECT_EQ(check->GetSafeHwnd(), nullptr);
}

TEST_F(CxInplacedCheckTest, TheCheckBoxIsASquareCentredInTheCellAndTheFullSizeButtonFillsIt) {
    auto check = Make<CxInplacedCheck>();
    // The cell is 80 wide and 20 high, so the square has a side of 20 and its left edge is 100 +
    // (80 - 20) / 2 = 130. The call writes the result back into the caller's rectangle.
    CRect rc(100, 40, 180, 60);
    check->IOSetObjectRect(rc);
    EXPECT_EQ(rc, CRect(130, 40, 150, 60));
    CRect now;
    check->IOGetNowRect(now);
    EXPECT_EQ(now, CRect(130, 40, 150, 60));

    auto button = Make<CxInplacedButton2>();
    CRect cell(100, 40, 180, 60);
    button->IOSetObjectRect(cell);
    EXPECT_EQ(cell, CRect(130, 40, 150, 60));
    button->SetFullSize(1);
    // The previous call narrowed the rectangle in place, so the full cell has to be set again.
    cell = CRect(100, 40, 180, 60);
    button->IOSetObjectRect(cell);
    EXPECT_EQ(cell, CRect(100, 40, 180, 60));
    button->IOGetNowRect(now);
    EXPECT_EQ(now, CRect(100, 40, 180, 60));
}

TEST_F(CxInplacedCheckTest, TheButtonKeepsItsCaptionAndStaysEnabled) {
    auto button = Make<CxInplacedButton2>();
    EXPECT_TRUE(button->SISLoadState(u"Выдать"));
    CxString out;
    button->SISSaveState(out);
    EXPECT_EQ(out, CString(u"Выдать"));
    button->IOSetReadonly(1);
    EXPECT_TRUE(button->IsWindowEnabled());
    auto check = Make<CxInplacedCheck>();
    check->IOSetReadonly(1);
    EXPECT_FALSE(check->IsWindowEnabled());
}

TEST_F(CxInplacedCheckTest, InterfacesAreFoundThroughTheApplication) {
    CObject* pObject = RUNTIME_CLASS(CxInplacedButton2)->CreateObject();
    ASSERT_NE(pObject, nullptr);
    CxInplaceObject* pInplace = FindInplaceInterface(pObject);
    ASSERT_NE(pInplace, nullptr);
    auto* pButton = static_cast<CxInplacedButton2*>(pObject);
    // With several bases, the parts of one object can have different addresses, so each answer is
    // compared with its own static_cast.
    EXPECT_EQ(pInplace->GetBaseClass(idInplacedButton), pButton);
    EXPECT_EQ(pInplace->GetBaseClass(idInplacedCheck), static_cast<CxInplacedCheck*>(pButton));
    EXPECT_EQ(pInplace->GetBaseClass(idStateInString), static_cast<CxStateInString*>(pButton));
    EXPECT_EQ(pInplace->GetBaseClass(12345), nullptr);
    delete pObject;
}

TEST_F(CxInplacedCheckTest, TheSpaceTypedOnTheGridPressesTheCheckBoxOnce) {
    Declare(3, [&] { grid.GetColumnDef(1)->SetRuntimeClass(RUNTIME_CLASS(CxInplacedCheck)); });
    grid.LoadCell(0, 1, u"0", nullptr);
    // SelectItem takes the column first, while LoadCell and ItemsMapGetItemData take the row
    // first.
    grid.SelectItem(1, 0);
    Focus();
    CItemData* pCell = grid.ItemsMapGetItemData(0, 1, 0);
    ASSERT_NE(pCell->GetInplacedObject(), nullptr);
    auto* pCheck = static_cast<CxInplacedCheck*>(pCell->GetInplacedObject()->GetBaseClass(idInplacedCheck));
    ASSERT_NE(pCheck, nullptr);
    ::SetFocus(grid.m_hWnd);
    platform::test::RunUntilIdle();
    // The focus is on the grid, so the key goes there first. The box must turn from 0 to 1 exactly
    // once: handling the key in both windows would turn it back to 0.
    platform::test::PressKey(VK_SPACE, u" ");
    platform::test::RunUntilIdle();
    EXPECT_EQ(::GetFocus(), pCheck->m_hWnd);
    CxString out;
    pCheck->SISSaveState(out);
    EXPECT_EQ(out, CString(u"1")) << "the space that started editing presses the box";
    EXPECT_FALSE(pCheck->IsBeginEdit());
    // Later keys are processed once, as the box itself takes them.
    platform::test::PressKey(VK_SPACE, u" ");
    platform::test::RunUntilIdle();
    pCheck->SISSaveState(out);
    EXPECT_EQ(out, CString(u"0"));
    // Leaving the cell keeps the value and, with remove inactive, lets the object go.
    grid.SelectItem(0, 0);
    EXPECT_EQ(pCell->GetInplacedObject(), nullptr);
    // Read from the cell, because the box has been let go and pCheck must not be used any more.
    EXPECT_EQ(pCell->GetState(), CString(u"0"));
}

TEST_F(CxInplacedCheckTest, FocusMakesItsCellCurrent) {
    Declare(3, [&] {
        // With SetRemoveInactive(0) the cell has its object without being selected, so the focus
        // can be given to it directly.
        grid.GetColumnDef(1)->SetRuntimeClass(RUNTIME_CLASS(CxInplacedCheck))->SetRemoveInactive(0);
    });
    grid.LoadCell(2, 1, u"1", nullptr);
    Settle();
    CxInplaceObject* pObject = grid.ItemsMapGetItemData(2, 1, 0)->GetInplacedObject();
    ASSERT_NE(pObject, nullptr);
    pObject->IOSetFocus();
    platform::test::RunUntilIdle();
    int row = -1, column = -1;
    grid.GetCurSel(row, column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);
}

TEST_F(CxInplacedCheckTest, ARefusedValueKeepsTheCellUnlessTheOwnerAsksToTryAgain) {
    Declare(3, [&] { grid.GetColumnDef(1)->SetRuntimeClass(RUNTIME_CLASS(RefusingCheck)); });
    grid.LoadCell(0, 1, u"1", nullptr);
    grid.SelectItem(1, 0);
    RefusingCheck::refuse = 1;
    // Leaving the cell saves it; the refusal makes SelectItem return 0 and column 1 stays current.
    EXPECT_EQ(grid.SelectItem(2, 0), 0);
    int row = -1, column = -1;
    grid.GetCurSel(row, column);
    EXPECT_EQ(column, 1);
    ASSERT_FALSE(host.notes.empty());
    EXPECT_EQ(host.notes.back().code, gnValueRefused);

    // The owner answers the refusal with "try again"; the second save succeeds.
    RefusingCheck::refuse = 1;
    // The first save uses up the one refusal, so the repeated save gets through and the move to
    // column 2 succeeds.
    host.retryAnswers = 1;
    EXPECT_EQ(grid.SelectItem(2, 0), 1);
    grid.GetCurSel(row, column);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(grid.ItemsMapGetItemData(0, 1, 0)->GetState(), CString(u"1"));
    // The counter outlives the test, so it is put back for whatever runs next.
    RefusingCheck::refuse = 0;
}

} // namespace
