// The check-box list on a form: ticking by code, by click and by space, what marks the form
// modified, the walk over the ticked rows, and its picture.

#include "tandor2/shell/CCheckBoxList.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

constexpr UINT kListID = 320;

class CCheckBoxListTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        m_app = std::make_unique<CPelmarApp>();
        ASSERT_NE(MakePopup(form, {100, 100, 400, 300}), nullptr);
        form.ShowWindow(SW_SHOW);
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_LIST | LVS_SINGLESEL,
                                CRect(10, 10, 290, 190), &form, kListID));
        list.SetCoParent(&form);
        list.InitList();
        for (const char16_t* row : {u"Потребители инъекционных наркотиков", u"Секс-работники", u"МСМ",
                                    u"Заключённые", u"Бездомные"})
            list.InsertItem(list.GetItemCount(), row, 0);
        form.SetModify(0);
        platform::test::RunUntilIdle();
    }
    void TearDown() override {
        list.DestroyWindow();
        form.DestroyWindow();
        m_app.reset();
        AfxTest::TearDown();
    }
    std::set<int> Checked() {
        std::set<int> rows;
        for (POSITION pos = list.GetFirstCheckedPosition(); pos != nullptr;)
            rows.insert(list.GetNextChecked(pos));
        return rows;
    }
    std::set<int> TickedImages() {
        std::set<int> rows;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemImage(i) == 1)
                rows.insert(i);
        return rows;
    }
    POINT RowCenter(int row) {
        CRect rc;
        EXPECT_TRUE(list.GetItemRect(row, &rc, LVIR_LABEL));
        POINT pt{rc.left + 4, (rc.top + rc.bottom) / 2};
        list.ClientToScreen(&pt);
        return pt;
    }
    void ClickAt(POINT screen) {
        platform::test::Click(screen);
        platform::test::RunUntilIdle();
    }
    void Space() {
        list.SetFocus();
        platform::test::PressKey(VK_SPACE, u" ");
        platform::test::RunUntilIdle();
    }

    std::unique_ptr<CPelmarApp> m_app;
    cowndtest::CCoTestForm form;
    CCheckBoxList list;
};

TEST_F(CCheckBoxListTest, SetCheckTicksTheRowAndAlwaysMarksTheForm) {
    EXPECT_EQ(list.GetBaseClass(21118), static_cast<void*>(&list));
    EXPECT_EQ(list.GetBaseClass(21119), static_cast<void*>(&list));
    EXPECT_EQ(list.GetBaseClass(20013), nullptr);
    EXPECT_TRUE(Checked().empty());

    list.SetCheck(1, TRUE);
    list.SetCheck(3, TRUE);
    EXPECT_EQ(Checked(), (std::set<int>{1, 3}));
    EXPECT_EQ(TickedImages(), (std::set<int>{1, 3}));
    EXPECT_TRUE(form.IsModified());

    // Ticking a ticked row keeps it and still marks the form.
    form.SetModify(0);
    list.SetCheck(3, TRUE);
    EXPECT_TRUE(form.IsModified());
    EXPECT_EQ(Checked(), (std::set<int>{1, 3}));

    // A position with no row is kept but changes no image.
    list.SetCheck(40, TRUE);
    EXPECT_EQ(Checked(), (std::set<int>{1, 3, 40}));
    EXPECT_EQ(TickedImages(), (std::set<int>{1, 3}));

    list.SetCheck(1, FALSE);
    EXPECT_EQ(Checked(), (std::set<int>{3, 40}));
    EXPECT_EQ(list.GetItemImage(1), 0);

    // InitList empties the set.
    list.InitList();
    EXPECT_TRUE(Checked().empty());
}

TEST_F(CCheckBoxListTest, ClicksToggleTheRowUnderThemAndNothingBeside) {
    ClickAt(RowCenter(2));
    EXPECT_EQ(Checked(), (std::set<int>{2}));
    EXPECT_EQ(TickedImages(), (std::set<int>{2}));
    EXPECT_TRUE(form.IsModified());

    // The second click clears it; the form stays modified.
    ClickAt(RowCenter(2));
    EXPECT_TRUE(Checked().empty());
    EXPECT_EQ(list.GetItemImage(2), 0);
    EXPECT_TRUE(form.IsModified());

    // Below the last row (the list's column is taller than its five rows).
    form.SetModify(0);
    POINT below = RowCenter(4);
    below.y += 60;
    ClickAt(below);
    EXPECT_TRUE(Checked().empty());
    EXPECT_FALSE(form.IsModified());
}

TEST_F(CCheckBoxListTest, SpaceTogglesTheFirstSelectedRowOnly) {
    // Nothing selected: nothing happens.
    Space();
    EXPECT_TRUE(Checked().empty());
    EXPECT_FALSE(form.IsModified());

    list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    Space();
    EXPECT_EQ(Checked(), (std::set<int>{3}));
    EXPECT_TRUE(form.IsModified());
    Space();
    EXPECT_TRUE(Checked().empty());

    // With two rows selected only the first one toggles.
    list.ModifyStyle(LVS_SINGLESEL, 0);
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    Space();
    EXPECT_EQ(Checked(), (std::set<int>{1}));
}

TEST_F(CCheckBoxListTest, ThePictureShowsTheTickedBoxes) {
    list.SetCheck(0, TRUE);
    list.SetCheck(2, TRUE);
    list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetFocus();
    platform::test::RunUntilIdle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(form.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(form.m_hWnd, (out / "CheckBoxList.png").string().c_str()));
    // The ticked box (image 1) differs from the empty one (image 0).
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL)->GetImageCount(), 6);
}

} // namespace
