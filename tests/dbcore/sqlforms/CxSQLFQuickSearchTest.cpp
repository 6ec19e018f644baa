// The quick-search bar of the SQL list: typing into the list opens it with the typed key, the
// moving keys still move the list, Enter gives the focus back, the condition waits half a second
// after the last change, and what is typed matches literally, by parts in word order.

#include "dbcore/sqlforms/CxSQLFQuickSearch.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/sqlforms/SQLListFixture.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/support/ControlLayout.h"

#include <string>
#include <vector>

namespace {

using namespace sqllisttest;

class QuickSearchTest : public SQLListTest {
protected:
    CxSQLFQuickSearch* Bar() { return list->GetQuickSearch(); }
    std::string BarText() { return Bar()->GetSearchText().ToUtf8(); }
    HWND Focus() { return ::GetFocus(); }
    // The bar shows the text and its delay has run out; the list has reloaded.
    bool Search(const char16_t* text, int parts) {
        Bar()->ShowWindow(SW_SHOW);
        Bar()->CheckDlgButton(IDC_SQLQUICKSEARCH_PARTS, parts ? BST_CHECKED : BST_UNCHECKED);
        Bar()->SetDlgItemText(IDC_SQLQUICKSEARCH_TEXT, text);
        const CString before = list->GetSortTableName();
        platform::test::AdvanceClock(CxSQLFQuickSearch::kDelay + 10);
        return Settle(
            [&] { return list->GetSortTableName() != before && list->IsSortTableReady() && Counted(); });
    }
    // The count of the current sort table has come, and the list shows it.
    bool Counted() {
        list->IMGetItemCount();
        list->Lock();
        BOOL notFound = FALSE;
        const bool have = list->SQLBgGetResult(CxSQLListCtrl::kCount, notFound) != nullptr;
        list->Unlock();
        return have && list->CountShown();
    }
};

TEST_F(QuickSearchTest, ALetterTypedInTheListOpensTheBarAndTheListKeepsItsKeys) {
    Generate(3000);
    MakeList(false);
    ASSERT_TRUE(Loaded());
    ASSERT_NE(Bar(), nullptr);
    EXPECT_FALSE(Bar()->IsWindowVisible());
    list->SetFocus();
    platform::test::PressKey('S', u"с");
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Bar()->IsWindowVisible());
    EXPECT_EQ(BarText(), "с");
    EXPECT_EQ(Focus(), Bar()->GetDlgItem(IDC_SQLQUICKSEARCH_TEXT)->m_hWnd);
    // The moving keys go to the list while the bar keeps the focus.
    struct Move {
        int vk;
        int row;
    };
    for (const Move& m :
         {Move{VK_DOWN, 0}, Move{VK_DOWN, 1}, Move{VK_NEXT, -1}, Move{VK_UP, -2}, Move{VK_PRIOR, 0}}) {
        SCOPED_TRACE(m.vk);
        const int before = list->IMGetSelectedItem();
        platform::test::PressKey(m.vk);
        platform::test::RunUntilIdle();
        if (m.row >= 0) {
            EXPECT_EQ(list->IMGetSelectedItem(), m.row);
        } else if (m.row == -1) {
            EXPECT_GT(list->IMGetSelectedItem(), before + 1);
        } else {
            EXPECT_EQ(list->IMGetSelectedItem(), before - 1);
        }
        EXPECT_EQ(Focus(), Bar()->GetDlgItem(IDC_SQLQUICKSEARCH_TEXT)->m_hWnd);
    }
    EXPECT_EQ(BarText(), "с");
    platform::test::PressKey(VK_RETURN);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Focus(), list->m_hWnd);
    EXPECT_TRUE(Bar()->IsWindowVisible());
    // The list lays itself out under the bar, and the condition applies.
    const CString sort = list->GetSortTableName();
    platform::test::AdvanceClock(CxSQLFQuickSearch::kDelay + 10);
    ASSERT_TRUE(Settle([&] { return list->GetSortTableName() != sort && Ready(*list) && PageStored(0); }));
    Settle([&] { return list->GetWaitMessage().IsEmpty(); });
    list->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Bar()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The edit widens with the bar and the check box keeps to its right edge.
    CRect bar;
    CRect edit;
    CRect parts;
    Bar()->GetClientRect(&bar);
    Bar()->GetDlgItem(IDC_SQLQUICKSEARCH_TEXT)->GetWindowRect(&edit);
    Bar()->GetDlgItem(IDC_SQLQUICKSEARCH_PARTS)->GetWindowRect(&parts);
    Bar()->ScreenToClient(&edit);
    Bar()->ScreenToClient(&parts);
    EXPECT_LE(parts.right, bar.right);
    EXPECT_LT(edit.right, parts.left);
    EXPECT_GT(edit.Width(), 88 * 3 / 2);
    // The header and the rows start under the bar.
    CRect barOnScreen;
    CRect header;
    Bar()->GetWindowRect(&barOnScreen);
    list->GetDlgItem(5470)->GetWindowRect(&header);
    EXPECT_GE(header.top, barOnScreen.bottom);
    // The list repaints its whole client area without erasing, as its reloads and scrolls do: the
    // bar keeps its background and its label.
    list->Invalidate(FALSE);
    list->UpdateWindow();
    std::vector<COLORREF> pixels;
    SIZE size{};
    ASSERT_TRUE(platform::GrabTopLevelWindowPixels(host.m_hWnd, pixels, size));
    CRect hostRect;
    host.GetWindowRect(&hostRect);
    auto at = [&](int x, int y) {
        return pixels[static_cast<size_t>(y - hostRect.top) * static_cast<size_t>(size.cx) +
                      static_cast<size_t>(x - hostRect.left)];
    };
    CWnd* label = Bar()->GetWindow(GW_CHILD);
    ASSERT_NE(label, nullptr);
    ASSERT_EQ(label->GetDlgCtrlID(), 0xFFFF);
    CRect labelRect;
    label->GetWindowRect(&labelRect);
    int dark = 0;
    for (int y = labelRect.top; y < labelRect.bottom; ++y)
        for (int x = labelRect.left; x < labelRect.right; ++x)
            dark += GetRValue(at(x, y)) + GetGValue(at(x, y)) + GetBValue(at(x, y)) < 300 ? 1 : 0;
    EXPECT_GT(dark, 50) << "the label's text";
    // The bar's own background, between the controls, is the label's.
    EXPECT_EQ(at(barOnScreen.left + 1, barOnScreen.top + 1), at(labelRect.left, labelRect.top));
    // The edit's frame shows against both the bar and the field.
    CRect editOnScreen;
    Bar()->GetDlgItem(IDC_SQLQUICKSEARCH_TEXT)->GetWindowRect(&editOnScreen);
    const COLORREF frame = at(editOnScreen.left, editOnScreen.CenterPoint().y);
    EXPECT_NE(frame, at(barOnScreen.left + 1, barOnScreen.top + 1));
    EXPECT_NE(frame, at(editOnScreen.CenterPoint().x, editOnScreen.CenterPoint().y - 3));
    ExpectDrawnWindowSound(host.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        host.m_hWnd, (statictest::PictureFolder() / "SQLListQuickSearch.png").string().c_str()));
}

TEST_F(QuickSearchTest, TheConditionWaitsHalfASecondAfterTheLastChange) {
    Generate(3000);
    MakeList(false);
    ASSERT_TRUE(Loaded());
    ASSERT_EQ(list->IMGetItemCount(), 3040);
    list->SetFocus();
    platform::test::PressKey('0');
    platform::test::RunUntilIdle();
    platform::test::TypeText(u"0123");
    platform::test::RunUntilIdle();
    ASSERT_EQ(BarText(), "00123");
    const CString sort = list->GetSortTableName();
    platform::test::AdvanceClock(300);
    // Another change starts the delay again.
    platform::test::TypeText(u"4");
    platform::test::RunUntilIdle();
    platform::test::AdvanceClock(400);
    EXPECT_EQ(list->GetSortTableName(), sort);
    EXPECT_EQ(list->IMGetItemCount(), 3040);
    platform::test::AdvanceClock(150);
    // Only the name of row 1234 holds the text (codes are a letter and two digits, amounts below 500).
    ASSERT_TRUE(Settle([&] { return list->GetSortTableName() != sort && Ready(*list); }));
    EXPECT_EQ(list->IMGetItemCount(), 1);
    EXPECT_EQ(Text(0, 0), "Строка 001234");
    // Hiding the bar drops the condition.
    Bar()->Hide();
    ASSERT_TRUE(Settle([&] { return Ready(*list) && list->IMGetItemCount() == 3040; }));
}

// A search changes no data: neither the typed text nor the parts option marks the list (and so the
// journal around it) modified, and the search still runs after its delay.
TEST_F(QuickSearchTest, SearchingMarksNothingModified) {
    Generate(100);
    MakeList(false);
    ASSERT_TRUE(Loaded());
    list->SetModify(0);
    list->SetFocus();
    platform::test::PressKey('0');
    platform::test::RunUntilIdle();
    platform::test::TypeText(u"12");
    platform::test::RunUntilIdle();
    ASSERT_EQ(BarText(), "012");
    EXPECT_EQ(list->IsModified(), 0) << "typing";
    CRect parts;
    Bar()->GetDlgItem(IDC_SQLQUICKSEARCH_PARTS)->GetWindowRect(&parts);
    platform::test::Click(parts.CenterPoint());
    platform::test::RunUntilIdle();
    EXPECT_EQ(Bar()->IsSearchByParts(), 1);
    EXPECT_EQ(list->IsModified(), 0) << "the parts option";
    const CString sort = list->GetSortTableName();
    platform::test::AdvanceClock(CxSQLFQuickSearch::kDelay + 10);
    ASSERT_TRUE(Settle([&] { return list->GetSortTableName() != sort && Ready(*list); }));
    EXPECT_EQ(list->IsModified(), 0);
}

TEST_F(QuickSearchTest, WhatIsTypedMatchesLiterallyAndPartsInTheirOrder) {
    Generate(100);
    Run(u"UPDATE items SET cName='ab_cd' WHERE ROWID=41");
    Run(u"UPDATE items SET cName='ab%cd' WHERE ROWID=42");
    Run(u"UPDATE items SET cName='ab\\\\cd' WHERE ROWID=43");
    Run(u"UPDATE items SET cName='abXcd' WHERE ROWID=44");
    Run(u"UPDATE items SET cName='первое, потом второе' WHERE ROWID=45");
    Run(u"UPDATE items SET cName='второе, потом первое' WHERE ROWID=46");
    MakeList(false);
    ASSERT_TRUE(Loaded());
    struct Case {
        const char16_t* text;
        int parts;
        int count;
        const char* first;
    };
    const Case cases[] = {
        {u"ab_cd", 0, 1, "ab_cd"},    {u"ab%cd", 0, 1, "ab%cd"},
        {u"ab\\cd", 0, 1, "ab\\cd"},  {u"первое второе", 1, 1, "первое, потом второе"},
        {u"первое второе", 0, 0, ""}, {u"потом", 1, 2, "второе, потом первое"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8() + (c.parts ? " by parts" : ""));
        ASSERT_TRUE(Search(c.text, c.parts));
        EXPECT_EQ(list->IMGetItemCount(), c.count);
        if (c.count > 0) {
            EXPECT_EQ(Text(0, 0), c.first);
        }
    }
}

} // namespace
