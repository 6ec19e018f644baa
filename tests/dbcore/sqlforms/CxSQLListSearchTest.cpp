// The search dialog of the SQL list: Find and Find next walk the matches in list order, Find all
// lists every match of the table in the dialog, Filter filters the list itself, and one list has one
// dialog.

#include "dbcore/sqlforms/CxSQLListSearch.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "platform/win/controls/ListStyles.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/sqlforms/SQLListFixture.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/support/ControlLayout.h"

#include <string>
#include <vector>

namespace {

using namespace sqllisttest;

class ListSearchTest : public SQLListTest {
protected:
    void SetUp() override {
        SQLListTest::SetUp();
        Generate(600);
        // Three matches in list order (by name): rows 100, 300 and 500, in folders or at the top.
        for (int n : {100, 300, 500})
            Run(u"UPDATE items SET cName=CONCAT(cName, ' иголка') WHERE ROWID=" +
                CString(std::to_string(40 + n).c_str()));
    }
    CxSQLListSearch* Open(CxSQLListCtrl& l) {
        l.ProcessCommand(ID_SQLLIST_SEARCH);
        platform::test::RunUntilIdle();
        return dynamic_cast<CxSQLListSearch*>(l.FindWindowAttachedObject(RUNTIME_CLASS(CxSQLListSearch), 1));
    }
    void Click(CxSQLListSearch* dlg, UINT nID) {
        dlg->SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                         reinterpret_cast<LPARAM>(dlg->GetDlgItem(nID)->m_hWnd));
        platform::test::RunUntilIdle();
    }
    void Phrase(CxSQLListSearch* dlg, const char16_t* text, int field = 0) {
        dlg->SendDlgItemMessage(IDC_SQLLISTSEARCH_FIELD, CB_SETCURSEL, static_cast<WPARAM>(field), 0);
        dlg->SetDlgItemText(IDC_SQLLISTSEARCH_PHRASE, text);
        platform::test::RunUntilIdle();
    }
    std::string ButtonText(CxSQLListSearch* dlg, UINT nID) {
        CString text;
        dlg->GetDlgItemText(nID, text);
        return text.ToUtf8();
    }
    int IsDefault(CxSQLListSearch* dlg, UINT nID) {
        return (dlg->GetDlgItem(nID)->GetStyle() & BS_DEFPUSHBUTTON) != 0;
    }
};

TEST_F(ListSearchTest, FindAndFindNextWalkTheMatchesInListOrderAndStopAtTheLast) {
    TestList& l = MakeList(false);
    ASSERT_TRUE(Loaded());
    CxSQLListSearch* dlg = Open(l);
    ASSERT_NE(dlg, nullptr);
    Phrase(dlg, u"иголка");
    Click(dlg, IDC_SQLLISTSEARCH_FIND);
    EXPECT_TRUE(IsDefault(dlg, IDC_SQLLISTSEARCH_NEXT));
    EXPECT_FALSE(IsDefault(dlg, IDC_SQLLISTSEARCH_FIND));
    ASSERT_TRUE(Settle([&] { return l.IMGetSelectedID() == 140; }));
    Click(dlg, IDC_SQLLISTSEARCH_NEXT);
    ASSERT_TRUE(Settle([&] { return l.IMGetSelectedID() == 340; }));
    Click(dlg, IDC_SQLLISTSEARCH_NEXT);
    ASSERT_TRUE(Settle([&] { return l.IMGetSelectedID() == 540; }));
    // Past the last match nothing is found: of that Find next and a Find after it only the Find moves
    // the selection (the answers come in order).
    l.selections.clear();
    Click(dlg, IDC_SQLLISTSEARCH_NEXT);
    Click(dlg, IDC_SQLLISTSEARCH_FIND);
    ASSERT_TRUE(Settle([&] { return l.IMGetSelectedID() == 140; }));
    EXPECT_EQ(l.selections, std::vector<long>{140});
    // A chosen column searches only that column: no code holds the word, the names do.
    Phrase(dlg, u"иголка", 2);
    EXPECT_TRUE(IsDefault(dlg, IDC_SQLLISTSEARCH_FIND));
    ASSERT_TRUE(l.IMSelectItem(l.IMGetItemPos(340)));
    l.selections.clear();
    Click(dlg, IDC_SQLLISTSEARCH_FIND);
    Phrase(dlg, u"иголка", 1);
    Click(dlg, IDC_SQLLISTSEARCH_NEXT);
    ASSERT_TRUE(Settle([&] { return l.IMGetSelectedID() == 540; }));
    EXPECT_EQ(l.selections, std::vector<long>{540});
}

TEST_F(ListSearchTest, FindAllListsTheMatchesWithoutTheListsFiltersAndFolders) {
    TextFilter filter(u"{TABLE}.ROWID<200");
    TestList& l = *(list = std::make_unique<TestList>());
    ASSERT_TRUE(l.Create(&host, CRect(5, 5, 515, 325), kListID, kListStyle));
    l.Begin(items, u"TestList");
    for (CxField* f : {name, code, amount})
        l.RegisterField(f);
    l.EnableFolders(items);
    l.AddFilter(&filter, 0);
    l.End();
    ASSERT_TRUE(Loaded());
    CxSQLListSearch* dlg = Open(l);
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->IsExpanded());
    CRect compact;
    dlg->GetWindowRect(&compact);
    // Compact: the phrase, the field and the buttons, no results yet.
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg->m_hWnd, IDC_SQLLISTSEARCH_LIST)));
    ExpectDrawnWindowSound(dlg->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        dlg->m_hWnd, (statictest::PictureFolder() / "SQLListSearchCompact.png").string().c_str()));
    // "<Все поля>" and the three shown columns; the folder columns are hidden.
    EXPECT_EQ(dlg->SendDlgItemMessage(IDC_SQLLISTSEARCH_FIELD, CB_GETCOUNT, 0, 0), 4);
    Phrase(dlg, u"иголка");
    Click(dlg, IDC_SQLLISTSEARCH_ALL);
    EXPECT_TRUE(dlg->IsExpanded());
    CRect expanded;
    dlg->GetWindowRect(&expanded);
    EXPECT_GT(expanded.Height(), compact.Height());
    CxSQLListCtrl& results = dlg->GetResultList();
    ASSERT_TRUE(Settle([&] { return Ready(results) && results.IMGetItemCount() == 3; }));
    EXPECT_EQ(results.GetListName(), u"TestList_filter");
    EXPECT_EQ(results.IMGetItemID(0), 140);
    EXPECT_EQ(results.IMGetItemID(2), 540);
    CxString text;
    results.IMGetItemText(1, 0, text);
    EXPECT_EQ(text.ToUtf8(), "Строка 000300 иголка");
    results.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The three matches shown whole in the results below the buttons.
    EXPECT_TRUE(results.IsWindowVisible());
    ExpectDrawnWindowSound(dlg->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        dlg->m_hWnd, (statictest::PictureFolder() / "SQLListSearchResults.png").string().c_str()));
    l.RemoveFilter(&filter);
}

TEST_F(ListSearchTest, FilterGoesOnAndOffWithItsButtonAndAChangedPhraseOffersItAgain) {
    TestList& l = MakeList(false);
    ASSERT_TRUE(Loaded());
    CxSQLListSearch* dlg = Open(l);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(ButtonText(dlg, IDC_SQLLISTSEARCH_FILTER), "Фильтр");
    Phrase(dlg, u"иголка");
    Click(dlg, IDC_SQLLISTSEARCH_FILTER);
    EXPECT_EQ(ButtonText(dlg, IDC_SQLLISTSEARCH_FILTER), "Убрать фильтр");
    EXPECT_TRUE(dlg->IsFiltering());
    ASSERT_TRUE(Settle([&] { return Ready(l) && l.IMGetItemCount() == 3; }));
    // A new phrase: the button offers the filter again, the list keeps the old one until then.
    Phrase(dlg, u"000300");
    EXPECT_EQ(ButtonText(dlg, IDC_SQLLISTSEARCH_FILTER), "Фильтр");
    EXPECT_FALSE(dlg->IsFiltering());
    EXPECT_EQ(l.IMGetItemCount(), 3);
    Click(dlg, IDC_SQLLISTSEARCH_FILTER);
    ASSERT_TRUE(Settle([&] { return Ready(l) && l.IMGetItemCount() == 1; }));
    Click(dlg, IDC_SQLLISTSEARCH_FILTER);
    EXPECT_EQ(ButtonText(dlg, IDC_SQLLISTSEARCH_FILTER), "Фильтр");
    EXPECT_FALSE(dlg->IsFiltering());
    Settle([&] { return Ready(l) && l.IMGetItemCount() == 640; });
    ASSERT_EQ(l.IMGetItemCount(), 640) << Errors();
    // Closing the dialog with the filter on takes it off the list.
    Click(dlg, IDC_SQLLISTSEARCH_FILTER);
    ASSERT_TRUE(Settle([&] { return Ready(l) && l.IMGetItemCount() == 1; }));
    Click(dlg, IDCANCEL);
    ASSERT_TRUE(Settle([&] { return Ready(l) && l.IMGetItemCount() == 640; }));
    EXPECT_EQ(l.FindWindowAttachedObject(RUNTIME_CLASS(CxSQLListSearch), 1), nullptr);
}

TEST_F(ListSearchTest, AListHasOneSearchDialogThatRemembersThePhrase) {
    TestList& l = MakeList(false);
    ASSERT_TRUE(Loaded());
    CxSQLListSearch* first = Open(l);
    ASSERT_NE(first, nullptr);
    Phrase(first, u"иголка", 1);
    Click(first, IDC_SQLLISTSEARCH_FIND);
    first->ShowWindow(SW_HIDE);
    EXPECT_EQ(Open(l), first);
    EXPECT_TRUE(first->IsWindowVisible());
    Click(first, IDCANCEL);
    CxSQLListSearch* second = Open(l);
    ASSERT_NE(second, nullptr);
    CString phrase;
    second->GetDlgItemText(IDC_SQLLISTSEARCH_PHRASE, phrase);
    EXPECT_EQ(phrase, u"иголка");
    EXPECT_EQ(second->SendDlgItemMessage(IDC_SQLLISTSEARCH_FIELD, CB_GETCURSEL, 0, 0), 1);
}

} // namespace
