// The check-list combo: the mask saved from the ticked texts and the texts loaded from a mask, the
// drop-down of check boxes that takes its checks from the text, ticking by key and by mouse, and a
// picture of the open drop-down.
#include "pelmarlib/controls/CComboChecksCtrl.h"

#include <gtest/gtest.h>

#include "pelmarlib/core/CEnum.h"
#include "tests/pelmarlib/controls/ComboTestSupport.h"

namespace {

using combotest::U8;
using platform::test::RunUntilIdle;

class ChecksTest : public combotest::ComboTestT<CComboChecksCtrl> {
protected:
    void SetUp() override {
        ComboTestT::SetUp();
        flags.Add(1, u"A");
        flags.Add(2, u"B");
        flags.Add(4, u"C");
    }
    void MakeChecks(CEnum* pEnum) {
        MakeCombo();
        combo.SetEnum(pEnum);
    }
    CComboChecksCtrlList* Drop() { return combo.GetCheckList(); }
    std::vector<int> Checked() {
        std::vector<int> rows;
        for (int i = 0; Drop() != nullptr && i < Drop()->GetItemCount(); ++i)
            if (Drop()->GetItemCheck(i))
                rows.push_back(i);
        return rows;
    }
    CString Saved(DX_RESULT* pResult, LPCWSTR pszBefore = u"untouched") {
        CxString s(pszBefore);
        *pResult = combo.SISSaveState(s);
        return s;
    }

    CEnum flags;
};

TEST_F(ChecksTest, TheTextSavesAsTheMaskOfTheNamedItems) {
    MakeChecks(&flags);
    struct Case {
        const char16_t* text;
        DX_RESULT result;
        const char* saved;
    };
    const Case cases[] = {
        {u"A; C", 1, "5"}, {u"  a ;; c ;", 1, "5"}, // trimmed, case ignored, empty tokens skipped
        {u"B", 1, "2"},    {u"", 2, "0"},
        {u" ; ", 2, "0"},  {u"A; Д", 4, "untouched"}, // no such item: nothing is saved
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(CString(c.text)));
        combo.SetWindowText(c.text);
        DX_RESULT result = 0;
        EXPECT_EQ(U8(Saved(&result)), c.saved);
        EXPECT_EQ(result, c.result);
    }
    // Without an enumeration no name is known.
    combo.SetEnum(nullptr);
    combo.SetWindowText(u"A");
    DX_RESULT result = 0;
    EXPECT_EQ(U8(Saved(&result)), "untouched");
    EXPECT_EQ(result, 4);
}

TEST_F(ChecksTest, AMaskLoadsAsTheTextsOfEveryItemSharingABit) {
    flags.Add(3, u"AB");
    MakeChecks(&flags);
    struct Case {
        const char16_t* mask;
        const char* text;
    };
    const Case cases[] = {
        {u"6", "B; AB; C"}, {u"1", "A; AB"}, {u"2", "B; AB"}, {u"0", ""}, {u"7", "A; B; AB; C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(CString(c.mask)));
        EXPECT_EQ(combo.SISLoadState(c.mask), 1);
        CString s;
        combo.GetWindowText(s);
        // Items come in enumeration order: the order of their ids.
        EXPECT_EQ(U8(s), c.text);
    }
    // Loading neither opens the drop-down nor marks the form modified.
    EXPECT_EQ(combo.GetList(), nullptr);
    EXPECT_FALSE(form.IsModified());

    combo.SetEnum(nullptr);
    EXPECT_EQ(combo.SISLoadState(u"1"), 0);
    CString s;
    combo.GetWindowText(s);
    EXPECT_EQ(U8(s), "A; B; AB; C");
}

TEST_F(ChecksTest, ItIsACompleteControlThatIgnoresIds) {
    // Made by name, as a list makes its in-place editors.
    CRuntimeClass* pClass = CRuntimeClass::FromName(u"CComboChecksCtrl");
    ASSERT_EQ(pClass, RUNTIME_CLASS(CComboChecksCtrl));
    std::unique_ptr<CObject> pObject(pClass->CreateObject());
    auto* pMade = dynamic_cast<CComboChecksCtrl*>(pObject.get());
    ASSERT_NE(pMade, nullptr);
    EXPECT_STREQ(RUNTIME_CLASS(CComboChecksCtrl)->m_lpszClassName, "CComboChecksCtrl");
    EXPECT_EQ(pMade->GetBaseClass(idComboChecks), static_cast<void*>(pMade));
    EXPECT_NE(pMade->GetBaseClass(idComboWnd), nullptr);

    MakeChecks(&flags);
    combo.SetWindowText(u"A; C");
    int bNotFound = 7;
    EXPECT_EQ(combo.GetRowID(&bNotFound), -1);
    EXPECT_EQ(combo.Select(2L), -1);
    // A bound value arriving as an id leaves the text alone.
    combo.ConnectedItem_OnFieldChanged(nullptr, u"2");
    EXPECT_EQ(Text(), "A; C");
}

TEST_F(ChecksTest, TheDropDownTakesItsChecksFromTheTextEachTimeItOpens) {
    MakeChecks(&flags);
    combo.SetWindowText(u"C; a");
    combo.OnComboPressed();
    ASSERT_NE(Drop(), nullptr);
    // Below the combo, as wide, 100 pixels taller.
    CRect rcCombo;
    combo.GetWindowRect(&rcCombo);
    EXPECT_EQ(DropRect(),
              CRect(rcCombo.left, rcCombo.bottom, rcCombo.right, rcCombo.bottom + rcCombo.Height() + 100));
    ASSERT_EQ(Drop()->GetItemCount(), 3);
    EXPECT_EQ(U8(Drop()->GetItemText(0)), "A");
    EXPECT_EQ(Drop()->GetItemData(0), -1);
    EXPECT_EQ(Checked(), (std::vector<int>{0, 2}));
    EXPECT_EQ(::GetFocus(), combo.GetEditCtrl()->m_hWnd);
    Key(VK_ESCAPE);
    EXPECT_EQ(combo.GetList(), nullptr);

    // Edited by hand, with a name that is no item: exactly the named rows are ticked.
    combo.SetWindowText(u"b; Z;");
    combo.OnComboPressed();
    EXPECT_EQ(Checked(), (std::vector<int>{1}));
    combo.HideList();

    // Without an enumeration the drop-down is empty.
    MSG blank{combo.GetEditCtrl()->m_hWnd, WM_CHAR, VK_SPACE, 0, 0, {}, 0};
    EXPECT_FALSE(combo.PreTranslateMessage(&blank));
    combo.SetEnum(nullptr);
    combo.OnComboPressed();
    ASSERT_NE(Drop(), nullptr);
    EXPECT_EQ(Drop()->GetItemCount(), 0);
}

TEST_F(ChecksTest, SpaceAndTheMouseTickRowsAndTheTextFollowsInRowOrder) {
    MakeChecks(&flags);
    combo.SetWindowText(u"C");
    Key(VK_DOWN); // opens
    ASSERT_NE(Drop(), nullptr);
    Key(VK_DOWN); // the first row
    EXPECT_EQ(Drop()->GetSelectedItem(), 0);
    EXPECT_EQ(combo.GetList()->GetSelectedID(), 0);
    EXPECT_EQ(Text(), "C"); // moving the selection does not change the value
    combo.GetEditPart()->SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    combo.GetEditPart()->SendMessage(WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(Text(), "A; C");
    EXPECT_TRUE(form.IsModified());
    // The blank the key would type next is dropped while the drop-down is open, and only then.
    MSG blank{combo.GetEditCtrl()->m_hWnd, WM_CHAR, VK_SPACE, 0, 0, {}, 0};
    EXPECT_TRUE(combo.PreTranslateMessage(&blank));
    DX_RESULT result = 0;
    EXPECT_EQ(U8(Saved(&result)), "5");

    // A click on the second row's check box, once the rows are laid out by painting.
    Settle();
    const CRect rcDrop = DropRect();
    const int nRow = Drop()->GetTotalHeight() / Drop()->GetItemCount();
    platform::test::Click(CPoint(rcDrop.left + 1 + 9, rcDrop.top + 1 + nRow + nRow / 2));
    RunUntilIdle();
    ASSERT_NE(Drop(), nullptr);
    EXPECT_EQ(Text(), "A; B; C");
    // Unticking the first by key again.
    Drop()->SetSelectedItem(0);
    combo.GetEditPart()->SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(Text(), "B; C");
    EXPECT_EQ(U8(Saved(&result)), "6");
    // Typed text does not move the selection of the drop-down.
    Type(u"c");
    EXPECT_EQ(Drop()->GetSelectedItem(), 0);
    // Enter closes, choosing no id: the text stays as typed.
    Key(VK_RETURN);
    EXPECT_EQ(combo.GetList(), nullptr);
    EXPECT_EQ(Text(), "c");
}

TEST_F(ChecksTest, TypedTextSelectsTheFirstRowBeginningWithIt) {
    CEnum days;
    days.Add(1, u"Понедельник");
    days.Add(2, u"Вторник");
    days.Add(4, u"Среда");
    days.Add(8, u"Воскресенье");
    MakeChecks(&days);
    EXPECT_EQ(combo.Select(u"вт", 0), 0); // closed: nothing to select
    combo.OnComboPressed();
    struct Case {
        const char16_t* text;
        int result;
        int selected;
    };
    const Case cases[] = {{u"вт", 1, 1}, {u"В", 1, 1}, {u"ВОСК", 1, 3}, {u"Пятница", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(CString(c.text)));
        EXPECT_EQ(combo.Select(c.text, 0), c.result);
        EXPECT_EQ(Drop()->GetSelectedItem(), c.selected);
    }
}

TEST_F(ChecksTest, FocusLeavingForAnotherControlClosesTheDropDown) {
    MakeChecks(&flags);
    CWnd other;
    MakeChild(other, form, 301, {10, 200, 100, 220});
    combo.OnComboPressed();
    ASSERT_NE(Drop(), nullptr);
    // A click in the list takes the focus there: the drop-down stays.
    Drop()->SetFocus();
    EXPECT_NE(combo.GetList(), nullptr);
    other.SetFocus();
    EXPECT_EQ(combo.GetList(), nullptr);
    other.DestroyWindow();
}

TEST_F(ChecksTest, TheOwnEditPartTicksWithSpaceAndStepsOn) {
    MakeChecks(&flags);
    CComboChecksCtrlEdit edit(&combo);
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 200, 200, 220), &form, 302));
    auto key = [&edit](UINT vk) { edit.SendMessage(WM_KEYDOWN, vk, 0); };
    EXPECT_EQ(edit.SendMessage(WM_WANTKEY, VK_SPACE, 0), 0); // closed: the keys are not claimed
    key(VK_SPACE);                                           // opens
    ASSERT_NE(Drop(), nullptr);
    for (UINT vk : {0U, UINT(VK_RETURN), UINT(VK_ESCAPE), UINT(VK_SPACE), UINT(VK_PRIOR), UINT(VK_NEXT),
                    UINT(VK_UP), UINT(VK_DOWN)})
        EXPECT_EQ(edit.SendMessage(WM_WANTKEY, vk, 0), 1) << vk;
    key(VK_DOWN);
    EXPECT_EQ(Drop()->GetSelectedItem(), 0);
    key(VK_SPACE);
    EXPECT_EQ(Text(), "A");
    EXPECT_EQ(Drop()->GetSelectedItem(), 1);
    Drop()->SetSelectedItem(2);
    key(VK_SPACE); // the last row: the selection stays
    EXPECT_EQ(Text(), "A; C");
    EXPECT_EQ(Drop()->GetSelectedItem(), 2);
    // A typed blank is swallowed.
    edit.SendMessage(WM_CHAR, VK_SPACE, 0);
    CString sTyped;
    edit.GetWindowText(sTyped);
    EXPECT_EQ(U8(sTyped), "");
    key(VK_RETURN);
    EXPECT_EQ(combo.GetList(), nullptr);
    // Typing opens the drop-down, then moves its selection to a row beginning with the text.
    edit.SetWindowText(u"b");
    ASSERT_NE(Drop(), nullptr);
    edit.SetWindowText(u"c");
    EXPECT_EQ(Drop()->GetSelectedItem(), 2);
    edit.DestroyWindow();
}

// The check list hanging under its combo with every service in sight.
TEST_F(ChecksTest, PictureOfTheOpenCheckList) {
    CEnum services;
    services.Add(1, u"Шприцы");
    services.Add(2, u"Салфетки");
    services.Add(4, u"Презервативы");
    services.Add(8, u"Консультация");
    services.Add(16, u"Тестирование");
    form.MoveWindow(100, 100, 300, 200);
    MakeCombo(CRect(10, 10, 260, 31));
    combo.SetEnum(&services);
    combo.SISLoadState(u"5");
    combo.OnComboPressed();
    Drop()->SetSelectedItem(3);
    Settle();
    SavePicture("CComboChecksCtrl-open.png");
    ASSERT_NE(Drop(), nullptr);
    EXPECT_TRUE(combotest::HangsUnder(Drop()->m_hWnd, combo.m_hWnd));
    // Every service in sight, the saved ones ticked and named in the combo, the cursor on the fourth.
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    scroll.fMask = SIF_ALL;
    if (::GetScrollInfo(Drop()->m_hWnd, SB_VERT, &scroll)) {
        EXPECT_GE(static_cast<int>(scroll.nPage), scroll.nMax - scroll.nMin + 1) << "nothing to scroll to";
    }
    EXPECT_EQ(Checked(), (std::vector<int>{0, 2}));
    EXPECT_EQ(Text(), "Шприцы; Презервативы");
    EXPECT_EQ(Drop()->GetSelectedItem(), 3);
    combo.HideList();
}

} // namespace
