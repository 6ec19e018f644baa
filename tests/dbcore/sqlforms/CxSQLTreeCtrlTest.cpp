// The SQL tree over a small folder table in an offscreen window: levels loaded on expansion with their
// placeholders, reloads that keep the expanded folders and the selection, selecting by id over a cold
// tree and over broken parent links, the ownership walk, the by-name search, and the checked rows
// read from and written to a link table.

#include "dbcore/sqlforms/CxSQLTreeCtrl.h"

#include "dbcore/sqlforms/CxSQLFilter.h"

#include "pelmarlib/dbmodel/CxExecuter.h"
#include "platform/afx/CMenu.h"
#include "platform/win/controls/TreeStyles.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/sqlforms/SQLTreeFixture.h"
#include "tests/support/ControlLayout.h"

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

class SQLTreeTest : public SQLTreeFixture {
protected:
    HTREEITEM Item(CxSQLTreeCtrl& tree, long nID) { return tree.FindByROWID(nID); }
    // Expands the row's item and waits until its children are in.
    void Open(CxSQLTreeCtrl& tree, long nID) {
        HTREEITEM h = Item(tree, nID);
        ASSERT_NE(h, nullptr) << nID;
        tree.Expand(h, TVE_EXPAND);
        Quiet(tree);
    }
};

TEST_F(SQLTreeTest, TheTopLevelHoldsParentsNullAndZeroAndFoldersOnlyUnlessAllAreShown) {
    CxSQLTreeCtrl& folders = MakeTree();
    Quiet(folders);
    EXPECT_EQ(Children(folders, nullptr), (std::vector<std::string>{"Alpha", "Beta"}));

    CxOptionsSQLTree& all = MakeTree<CxOptionsSQLTree>();
    Quiet(all);
    EXPECT_EQ(Children(all, nullptr), (std::vector<std::string>{"Alpha", "Beta", "Zeta"}));
    // Records carry check boxes, folders their picture.
    const CxTreeCtrl::CTreeCtrlData* zeta = all.GetTreeItemData(Item(all, 6), 0);
    const CxTreeCtrl::CTreeCtrlData* alpha = all.GetTreeItemData(Item(all, 1), 0);
    ASSERT_NE(zeta, nullptr);
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(zeta->m_nKind, -1);
    EXPECT_EQ(alpha->m_nKind, 0);
    int image = 0;
    int selected = 0;
    all.GetItemImage(Item(all, 1), image, selected);
    EXPECT_NE(image, 0);
    all.GetItemImage(Item(all, 6), image, selected);
    EXPECT_EQ(image, 0);

    // Without a folder field every row is listed and none is a folder.
    CxSQLTreeCtrl& plain = MakeTree(false);
    Quiet(plain);
    EXPECT_EQ(Children(plain, nullptr), (std::vector<std::string>{"Alpha", "Beta", "Zeta"}));
    // Another top group: its children form the top level.
    plain.SetTopGroupID(1);
    Quiet(plain);
    EXPECT_EQ(Children(plain, nullptr), (std::vector<std::string>{"Delta", "Gamma"}));
    EXPECT_EQ(Errors(), "");
}

TEST_F(SQLTreeTest, PlaceholdersStandForChildrenUntilTheFolderIsOpened) {
    CxSQLTreeCtrl& tree = MakeTree();
    Quiet(tree);
    // Beta holds only a record: it counts as a child, so Beta shows the placeholder.
    EXPECT_EQ(Children(tree, Item(tree, 1)), (std::vector<std::string>{".."}));
    EXPECT_EQ(Children(tree, Item(tree, 2)), (std::vector<std::string>{".."}));
    // Opened, it lists no folder, and the placeholder stays with its expand button.
    Open(tree, 2);
    EXPECT_EQ(Children(tree, Item(tree, 2)), (std::vector<std::string>{".."}));
    Open(tree, 1);
    EXPECT_EQ(Children(tree, Item(tree, 1)), (std::vector<std::string>{"Gamma"}));
    EXPECT_EQ(Children(tree, Item(tree, 3)), (std::vector<std::string>{".."}));
    // A folder without children has no placeholder and is never asked for rows.
    Open(tree, 3);
    EXPECT_EQ(Children(tree, Item(tree, 3)), (std::vector<std::string>{"Eta"}));
    EXPECT_EQ(Children(tree, Item(tree, 7)), (std::vector<std::string>{}));
    // The row of an item comes from its parent's result.
    CxResult row;
    ASSERT_TRUE(tree.GetRecord(Item(tree, 3), row));
    EXPECT_EQ(row.RowID(), 3);
    ASSERT_TRUE(tree.GetRecord(Item(tree, 2), row));
    EXPECT_EQ(row.RowID(), 2);
    EXPECT_FALSE(tree.GetRecord(nullptr, row));
}

TEST_F(SQLTreeTest, AReloadAfterAChangeElsewhereKeepsTheOpenFoldersAndTheSelection) {
    CxSQLTreeCtrl& tree = MakeTree();
    Quiet(tree);
    Open(tree, 1);
    Open(tree, 3);
    tree.SelectItem(Item(tree, 7));
    ASSERT_EQ(SelectedText(tree), "Eta");

    // Another workstation adds a folder under Gamma; the change watch tells the table's name.
    auto other = Connect();
    ASSERT_TRUE(
        other->Query(u"INSERT INTO tree (ROWID, cName, bFolder, nParent) VALUES (8,'Theta',1,3)").isValid());
    app.SendForNotify(u"SQL", u"tree");
    ASSERT_TRUE(Settle([&] { return Item(tree, 8) != nullptr && tree.GetSelectedItem() != nullptr; }));
    Quiet(tree);
    EXPECT_TRUE(Expanded(tree, Item(tree, 1)));
    EXPECT_TRUE(Expanded(tree, Item(tree, 3)));
    EXPECT_FALSE(Expanded(tree, Item(tree, 2)));
    EXPECT_EQ(Children(tree, Item(tree, 3)), (std::vector<std::string>{"Eta", "Theta"}));
    EXPECT_EQ(SelectedText(tree), "Eta");

    // A folder closed before the reload stays closed, one opened again after a close stays open.
    tree.SelectItem(Item(tree, 1));
    tree.Expand(Item(tree, 3), TVE_COLLAPSE);
    tree.Expand(Item(tree, 1), TVE_COLLAPSE);
    tree.Expand(Item(tree, 1), TVE_EXPAND);
    tree.PostReloadData(kSQLTreeReloadRows, 50);
    Quiet(tree);
    EXPECT_TRUE(Expanded(tree, Item(tree, 1)));
    EXPECT_FALSE(Expanded(tree, Item(tree, 3)));
    EXPECT_EQ(SelectedText(tree), "Alpha");
    EXPECT_EQ(Errors(), "");
}

TEST_F(SQLTreeTest, AnAnswerOfAnEarlierReloadIsDropped) {
    class Slow : public CxSQLFilter {
    public:
        CString OnApplyFilter(CxExecuter*, int) override { return condition; }
        CString condition = u"ROWID<>2 AND SLEEP(0.2)=0";
    } filter;
    CxSQLTreeCtrl& tree = MakeTree();
    Quiet(tree);
    tree.AddFilter(&filter, 0);
    tree.SendMessage(WM_TREE_RELOAD, kSQLTreeReloadRows, 0);
    const auto running = [this] {
        return Value(
            u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE '%SLEEP(0.2)%' AND "
            u"ID<>CONNECTION_ID()");
    };
    ASSERT_TRUE(Settle([&] { return running() != "0"; })); // the slow query is running
    // The next query is slow as well, so the earlier answer comes while it runs.
    filter.condition = u"SLEEP(0.2)=0";
    tree.SendMessage(WM_TREE_RELOAD, kSQLTreeReloadRows, 0);
    Quiet(tree);
    ASSERT_TRUE(Settle([&] { return running() == "0"; })); // both answers are in
    Quiet(tree);
    EXPECT_EQ(Children(tree, nullptr), (std::vector<std::string>{"Alpha", "Beta"}));
    tree.RemoveFilter(&filter);
}

TEST_F(SQLTreeTest, SelectOnAColdTreeCompletesOverSeveralDataMessages) {
    CxSQLTreeCtrl& tree = MakeTree();
    EXPECT_FALSE(tree.Select(7, TRUE)); // nothing is in yet
    // How many pumps it takes depends on the worker's pace; what counts is that the walk down
    // through two unloaded levels ends on the row.
    ASSERT_TRUE(Settle([&] { return SelectedText(tree) == "Eta"; }));
    EXPECT_TRUE(Expanded(tree, Item(tree, 1)));
    EXPECT_TRUE(Expanded(tree, Item(tree, 3)));

    // On a loaded tree the row is selected at once (no data message would come to select it); a
    // later data message leaves the user's choice.
    EXPECT_TRUE(tree.Select(1, TRUE));
    EXPECT_EQ(SelectedText(tree), "Alpha");
    tree.SelectItem(Item(tree, 2));
    Open(tree, 2);
    EXPECT_EQ(SelectedText(tree), "Beta");
    EXPECT_EQ(Errors(), "");
}

TEST_F(SQLTreeTest, BrokenParentLinksAreReportedOnceAndNeverOwnNothing) {
    Run(u"INSERT INTO tree (ROWID, cName, bFolder, nParent) VALUES (8,'Loop A',1,9),(9,'Loop B',1,8)");
    CxSQLTreeCtrl& tree = MakeTree();
    Quiet(tree);
    EXPECT_FALSE(tree.Select(8, TRUE));
    Open(tree, 1); // further data messages retry the selection
    EXPECT_FALSE(tree.Select(8, TRUE));
    const std::string message = "Испорчена таблица взаимосвязей.\nВыполните тестирование базы данных";
    EXPECT_EQ(Occurrences(Errors(), message), 1);

    // The ownership walk ends on the cycle and answers what refuses a move.
    EXPECT_TRUE(tree.IsOwner(8, 1));
    EXPECT_EQ(Occurrences(Errors(), message), 1);

    struct Case {
        long id;
        long owner;
        BOOL owned;
    };
    const Case cases[] = {
        {3, 3, TRUE},   // itself
        {3, 1, TRUE},   // its parent
        {7, 1, TRUE},   // an ancestor further up
        {1, 3, FALSE},  // a child does not own its parent
        {4, 2, FALSE},  // another branch
        {99, 1, FALSE}, // no such row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id * 100 + c.owner);
        EXPECT_EQ(tree.IsOwner(c.id, c.owner), c.owned);
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(SQLTreeTest, SelectByFieldFindsTheFirstTopRowAtOrAfterTheTextOnly) {
    CxSQLTreeCtrl& tree = MakeTree();
    Quiet(tree);
    struct Case {
        const char16_t* text;
        BOOL found;
        const char* selected;
    };
    const Case cases[] = {
        {u"B", TRUE, "Beta"},
        {u"A", TRUE, "Alpha"},
        {u"Gamma", FALSE, "Alpha"}, // Gamma is below Alpha, not under the top group
        {u"Zz", FALSE, "Alpha"},
        {u"'; DROP TABLE tree; --", TRUE, "Alpha"}, // a text, sorted before every name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(tree.SelectByField(0, c.text), c.found);
        EXPECT_EQ(SelectedText(tree), c.selected);
    }
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM tree"), "7");
    EXPECT_EQ(Errors(), "");
}

TEST_F(SQLTreeTest, TheStatementsCountRecordsButListFoldersAndAddTheFilters) {
    class Only : public CxSQLFilter {
    public:
        CString OnApplyFilter(CxExecuter*, int nValue) override { return nValue == 1 ? u" ROWID<>3 " : u""; }
    } filter;
    CxSQLTreeCtrl& tree = MakeTree();
    tree.AddFilter(&filter, 1);
    CStringArray statements;
    tree.GetSQL(CxSQLTreeCtrl::sqlChildren, statements, 1);
    tree.GetSQL(CxSQLTreeCtrl::sqlCount, statements, 1);
    tree.GetSQL(CxSQLTreeCtrl::sqlCount, statements, 0);
    tree.GetSQL(CxSQLTreeCtrl::sqlNextAfter, statements, 0);
    ASSERT_EQ(statements.GetSize(), 3);
    const auto children = Run(statements.GetAt(0));
    EXPECT_EQ(children.size(), 0U);             // Gamma is filtered out and Delta is a record
    EXPECT_EQ(Value(statements.GetAt(1)), "1"); // Delta counts
    EXPECT_EQ(Value(statements.GetAt(2)), "3"); // Alpha, Beta and Zeta
    tree.RemoveFilter(&filter);
    statements.RemoveAll();
    tree.GetSQL(CxSQLTreeCtrl::sqlChildren, statements, 1);
    EXPECT_EQ(Run(statements.GetAt(0)).size(), 1U);

    // The counts of a level in one statement answer as one count statement per parent.
    const std::vector<long> parents{1, 2, 3, 4, 6, 7};
    std::map<long, std::string> grouped;
    for (const auto& row : Run(tree.GetChildCountsSQL(parents)))
        grouped[std::stol(row[0].value_or("0"))] = row[1].value_or("0");
    for (const long id : parents) {
        SCOPED_TRACE(id);
        statements.RemoveAll();
        tree.GetSQL(CxSQLTreeCtrl::sqlCount, statements, id);
        const std::string one = Value(statements.GetAt(0));
        EXPECT_EQ(grouped.count(id) != 0 ? grouped[id] : "0", one);
    }
    EXPECT_TRUE(tree.GetChildCountsSQL({}).IsEmpty());
}

TEST_F(SQLTreeTest, TheMenuOffersTheRecordCommandsAndInsertAndDeleteGoToTheParent) {
    CxSQLTreeCtrl& tree = MakeTree();
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 1, u"Своё");
    int bHasItems = 0;
    tree.OnCreateContextMenuBefore(&menu, bHasItems, &tree);
    EXPECT_EQ(bHasItems, 1);
    std::vector<UINT> ids;
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
        ids.push_back(menu.GetMenuItemID(i));
    EXPECT_EQ(ids,
              (std::vector<UINT>{1, 0, eaAddRecord, eaChangeRecord, 0, eaRemoveRecord, 0, kMoveCommand}));
    CString text;
    menu.GetMenuString(kMoveCommand, text, MF_BYCOMMAND);
    EXPECT_EQ(text, u"Переместить\tCtrl-M");
    // A menu for another window gets nothing.
    CMenu other;
    other.CreatePopupMenu();
    bHasItems = 0;
    tree.OnCreateContextMenuBefore(&other, bHasItems, &host);
    EXPECT_EQ(other.GetMenuItemCount(), 0);
    EXPECT_EQ(bHasItems, 0);

    tree.SendMessage(WM_KEYDOWN, VK_INSERT, 0);
    tree.SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    platform::test::RunUntilIdle();
    EXPECT_EQ(host.commands, (std::vector<WPARAM>{eaAddRecord, eaRemoveRecord}));
}

class SQLTreeLinksTest : public SQLTreeTest {
protected:
    void SetUp() override {
        SQLTreeTest::SetUp();
        owner = links->RegisterField(20, u"nOwner", u"Владелец", ftInteger);
        item = links->RegisterField(21, u"nItem", u"Элемент", ftInteger);
        Run(u"CREATE TABLE links (nOwner INT, nItem INT)");
        Run(u"INSERT INTO links VALUES (10,4),(10,6),(11,5)");
    }
    std::string Links(int nOwner) {
        const auto rows = Run(u"SELECT GROUP_CONCAT(nItem ORDER BY nItem) FROM links WHERE nOwner=" +
                              CString(std::to_string(nOwner).c_str()));
        return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0].value_or("NULL");
    }
    TestTable* links = schema.Table(u"links", u"Связи");
    CxField* owner = nullptr;
    CxField* item = nullptr;
};

TEST_F(SQLTreeLinksTest, LoadChecksTheLinkedRowsAndSaveWritesTheCheckedOnes) {
    CxOptionsSQLTree& tree = MakeTree<CxOptionsSQLTree>(true, true);
    ASSERT_TRUE(tree.Load(10, owner, item));
    Quiet(tree);
    // Zeta is shown and checked; Delta is checked though not shown yet, and checked when it comes.
    EXPECT_EQ(tree.GetCheck(Item(tree, 6)), 1);
    EXPECT_TRUE(tree.IsChecked(4));
    Open(tree, 1);
    EXPECT_EQ(tree.GetCheck(Item(tree, 4)), 1);

    tree.SetCheck(Item(tree, 6), 0);
    tree.SetCheck(5, TRUE); // a row never shown
    std::vector<long> scanned;
    POSITION pos = tree.InitScan();
    while (tree.ScanNext(pos))
        scanned.push_back(tree.Current(pos));
    EXPECT_EQ(scanned, (std::vector<long>{4, 5}));
    ASSERT_TRUE(tree.Save(10));
    EXPECT_EQ(Links(10), "4,5");
    EXPECT_EQ(Links(11), "5"); // another owner's links stay
    EXPECT_EQ(Errors(), "");
}

TEST_F(SQLTreeLinksTest, ASaveWhoseInsertFailsKeepsTheOldLinks) {
    Run(u"CREATE TRIGGER links_refuse BEFORE INSERT ON links FOR EACH ROW "
        u"BEGIN IF NEW.nItem=7 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='refused'; END IF; END");
    CxSQLTreeCtrl& tree = MakeTree();
    ASSERT_TRUE(tree.Load(10, owner, item));
    tree.SetCheck(7, TRUE);
    EXPECT_FALSE(tree.Save(10));
    EXPECT_EQ(Links(10), "4,6");
    app.ClearErrors();

    // A save before any load has no link table and writes nothing.
    CxSQLTreeCtrl& fresh = MakeTree();
    fresh.SetCheck(1, TRUE);
    EXPECT_FALSE(fresh.Save(10));
    EXPECT_EQ(Links(10), "4,6");
}

TEST_F(SQLTreeLinksTest, PictureOfATreeWithCheckBoxesAndFolders) {
    CxOptionsSQLTree& tree = MakeTree<CxOptionsSQLTree>(true, true);
    ASSERT_TRUE(tree.Load(10, owner, item));
    tree.ExpandAll();
    Quiet(tree);
    tree.ExpandAll();
    Quiet(tree);
    tree.ExpandAll();
    Quiet(tree);
    tree.SelectItem(Item(tree, 3));
    platform::test::RunUntilIdle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(host.GetSafeHwnd());
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(host.GetSafeHwnd(), (out / "SQLTree.png").string().c_str()));
}

} // namespace
