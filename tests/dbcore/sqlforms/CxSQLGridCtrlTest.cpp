// The SQL grid over the doclines of a document table in an offscreen window: the load of one key's
// rows, the save that inserts, updates and deletes in one transaction, the checks that stop a save
// before anything is written, replace mode, empty cells as NULL or as empty texts, and the cut of
// too many rows.

#include "dbcore/sqlforms/CxSQLGridCtrl.h"

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"
#include "tests/support/ControlLayout.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

// Counts the hooks' calls; a test may set the hooks' answers.
class TestGrid : public CxSQLGridCtrl {
public:
    // While this is empty, OnPreSaveLine answers 1 and lets a line through. A test's function
    // leaves a line out by returning 0, or refuses it by setting the error column.
    std::function<int(int, int&)> preSave;
    int otherFields = 0;
    // Marks inserted rows with cNote 'new'. A row that is only updated keeps its NULL note, so
    // Rows and Names show which lines the save inserted and which it updated.
    void OnSetOtherFields(CDXRecordSQL* pRecord, int bNew) override {
        ++otherFields;
        if (bNew)
            pRecord->SetFieldValue(u"cNote", u"new");
    }
    int OnPreSaveLine(int nRow, int& nErrorColumn) override {
        return preSave ? preSave(nRow, nErrorColumn) : 1;
    }
    using CxSQLGridCtrl::m_bReplaceMode;
};

class SQLGridTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        table->RegisterField(1, u"ROWID", u"Код", ftROWID);
        doc = table->RegisterField(2, u"nDoc", u"Документ", ftInteger);
        name = table->RegisterField(3, u"cName", u"Название", ftString);
        name->SetDescription(u"Название <строки>");
        qty = table->RegisterField(4, u"nQty", u"Количество", ftInteger);
        // InnoDB matters here: the test of a failed statement relies on a rollback, which needs a
        // transactional engine.
        Run(u"CREATE TABLE doclines (ROWID INT AUTO_INCREMENT PRIMARY KEY, nDoc INT, cName VARCHAR(40), "
            u"nQty INT, cNote VARCHAR(20)) ENGINE=InnoDB");
        // Key 1 owns ROWIDs 1, 2 and 4, and key 2 owns 3, so a save that touched another key's
        // rows would show. By ROWID the names of key 1 run b, a, c and by name a, b, c, which
        // tells the two orders apart. The next inserted row gets ROWID 5.
        Run(u"INSERT INTO doclines (ROWID, nDoc, cName, nQty) VALUES (1,1,'b',2),(2,1,'a',1),(3,2,'x',9),"
            u"(4,1,'c',NULL)");
        const LPCWSTR cls = PelmarRegisterWndClass(u"SQLGridTestHost", 0, nullptr,
                                                   reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(host.CreateEx(0, cls, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 240), nullptr, 0));
        ASSERT_TRUE(grid.Create(&host, CRect(5, 5, 415, 235), 100, 0x50310000));
    }
    void TearDown() override {
        // The handle is null when SetUp stopped before the grid was created. The grid goes first
        // because it is a child of the host window.
        if (grid.GetSafeHwnd() != nullptr)
            grid.DestroyWindow();
        host.DestroyWindow();
        SQLFixture::TearDown();
    }
    // Columns name (required when asked) and quantity, loaded for the key.
    int Declare(long nKey, bool bRequiredName = false, const std::function<void()>& configure = {}) {
        grid.Begin(table);
        nameColumn = grid.RegisterField(name, bRequiredName ? 1 : 0);
        qtyColumn = grid.RegisterField(qty, 0);
        // Runs after the columns are registered and before End loads the rows, so an order or a
        // not-null setting made here already holds for that load.
        if (configure)
            configure();
        return grid.End(nKey, u"nDoc");
    }
    CString Cell(int row, int column) {
        CItemData* p = grid.ItemsMapGetItemData(row, column, 0);
        return p != nullptr ? p->GetText() : CString(u"<none>");
    }
    // The key's rows as "ROWID:name:qty:note", by ROWID.
    std::string Rows(int nDoc) {
        std::string out;
        for (const auto& r :
             Run(u"SELECT ROWID, IFNULL(cName,'NULL'), IFNULL(nQty,'NULL'), IFNULL(cNote,'NULL') "
                 u"FROM doclines WHERE nDoc=" +
                 LongToString(static_cast<LONG>(nDoc)) + u" ORDER BY ROWID"))
            out += (out.empty() ? "" : " ") + *r[0] + ":" + *r[1] + ":" + *r[2] + ":" + *r[3];
        return out;
    }
    // The key's rows as "name:qty:note", by name: the order of a multi-row insert is not fixed.
    std::string Names(int nDoc) {
        std::string out;
        for (const auto& r : Run(u"SELECT IFNULL(cName,'NULL'), IFNULL(nQty,'NULL'), IFNULL(cNote,'NULL') "
                                 u"FROM doclines WHERE nDoc=" +
                                 LongToString(static_cast<LONG>(nDoc)) + u" ORDER BY cName, ROWID"))
            out += (out.empty() ? "" : " ") + *r[0] + ":" + *r[1] + ":" + *r[2];
        return out;
    }
    // Moves the test clock on by 60 three times and handles the messages after each step, so that
    // work started by one round's timers can finish in the next.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
        }
    }

    // Must stay above table, whose initializer calls it: members are initialized in the order of
    // their declaration.
    SchemaFixture schema;
    TestTable* table = schema.Table(u"doclines", u"Строки");
    CxField* doc = nullptr;
    CxField* name = nullptr;
    CxField* qty = nullptr;
    CItemDataBase* nameColumn = nullptr;
    CItemDataBase* qtyColumn = nullptr;
    CWnd host;
    TestGrid grid;
};

TEST_F(SQLGridTest, LoadsTheKeysRowsAndSaveInsertsUpdatesAndDeletes) {
    // Ordered by name, grid rows 0, 1 and 2 hold ROWIDs 2, 1 and 4. The NULL quantity of ROWID 4
    // loads as an empty text.
    ASSERT_TRUE(Declare(1, false, [&] { grid.SetOrder(u"doclines.cName"); }));
    EXPECT_EQ(Cell(0, 0), CString(u"a"));
    EXPECT_EQ(Cell(1, 0), CString(u"b"));
    EXPECT_EQ(Cell(2, 0), CString(u"c"));
    EXPECT_EQ(Cell(2, 1), CString(u""));
    EXPECT_EQ(grid.GetItemID(0), 2);
    EXPECT_EQ(grid.GetItemID(2), 4);

    grid.SetItemText(0, 1, u"5"); // ROWID 2 changes
    // The rows below move up: ROWID 4 goes from row 2 to row 1, which is why the new line is
    // written at row 2 and the empty one at row 3.
    grid.ItemsMapRemoveRow(1);    // ROWID 1 goes
    grid.SetItemText(2, 0, u"d"); // a new line
    grid.SetItemText(2, 1, u"7");
    grid.SetItemText(3, 1, u""); // an empty line is neither inserted nor reported
    ASSERT_TRUE(grid.Save(1)) << Errors();
    // ROWID 1 is deleted, 2 is updated, 4 stays as it was, and the new line gets 5 with the note
    // from OnSetOtherFields.
    EXPECT_EQ(Rows(1), "2:a:5:NULL 4:c:NULL:NULL 5:d:7:new");
    EXPECT_EQ(Rows(2), "3:x:9:NULL");
    // Counts the lines a, c and d. The unchanged line c counts too, while the deleted row and the
    // empty line do not.
    EXPECT_EQ(grid.GetLastSavedCount(), 3);
}

TEST_F(SQLGridTest, ScanWalksTheRowsWithCellsInOrder) {
    ASSERT_TRUE(Declare(1));
    // Leaves rows 3 and 4 without cells, so the scan has to step from row 2 straight to row 5.
    grid.SetItemText(5, 0, u"z");
    std::vector<int> rows;
    POSITION pos;
    grid.InitScan(pos);
    while (grid.ScanNext(pos))
        rows.push_back(grid.Current(pos));
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 5}));
}

// Each case mixes a deletion, a change and a refused line in one save. The table must come out
// unchanged, which shows that the lines are checked before the first statement is run.
TEST_F(SQLGridTest, AMissingOrRefusedValueShowsTheTipAtItsCellAndWritesNothing) {
    struct Case {
        const char* what;
        std::function<int(int, int&)> hook;
        int row;
        int column;
    };
    const Case cases[] = {
        {"required name left empty", {}, 3, 0},
        {"the hook names a column",
         [](int nRow, int& nErr) {
             // Setting the error column is what refuses the line, even though the hook still
             // returns 1. Row 1 comes before the nameless row 3, so the current cell ends up at
             // 1,1 and not at 3,0.
             if (nRow == 1)
                 nErr = 1;
             return 1;
         },
         1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid.preSave = c.hook;
        ASSERT_TRUE(Declare(1, true));
        // After this ROWID 2 is row 0 and ROWID 4 is row 1. Row 2 stays without cells, and the
        // line without a name is row 3.
        grid.ItemsMapRemoveRow(0);    // would delete ROWID 1
        grid.SetItemText(0, 1, u"8"); // would change ROWID 2
        grid.SetItemText(3, 1, u"4"); // a line without its name
        EXPECT_FALSE(grid.Save(1));
        EXPECT_EQ(Rows(1), "1:b:2:NULL 2:a:1:NULL 4:c:NULL:NULL");
        // Starts from values no cell has, so the comparison cannot pass unless GetCurSel fills
        // them in.
        int row = -1, column = -1;
        grid.GetCurSel(row, column);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(column, c.column);
    }
    Settle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    // Drops the hook of the last case, which would otherwise stop the save at row 1 before the
    // missing name in row 3 is reached.
    grid.preSave = {};
    ASSERT_TRUE(Declare(1, true));
    grid.SetItemText(3, 1, u"4");
    EXPECT_FALSE(grid.Save(1));
    Settle();
    // The picture: the empty name of the line is the current cell (a host without a form's tooltip
    // shows no balloon).
    ExpectDrawnWindowSound(host.GetSafeHwnd());
    EXPECT_TRUE(
        platform::SaveTopLevelWindowPng(host.GetSafeHwnd(), (out / "SQLGridErrorTip.png").string().c_str()));
    int row = -1, column = -1;
    grid.GetCurSel(row, column);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(column, 0);
    // An empty cell may have no item at all or an item with an empty text; either is accepted.
    EXPECT_TRUE(grid.ItemsMapGetItemData(3, 0, 0) == nullptr ||
                grid.ItemsMapGetItemData(3, 0, 0)->GetText().IsEmpty());
}

TEST_F(SQLGridTest, AHookThatSkipsALineLeavesItOut) {
    // Returning 0 leaves row 0, the line of b, out of the save without making the save fail.
    grid.preSave = [](int nRow, int&) { return nRow == 0 ? 0 : 1; };
    ASSERT_TRUE(Declare(1));
    // Makes the grid forget the ROWIDs it loaded, so lines a and c are inserted a second time
    // beside the old rows. The skipped b appears once, and two lines count as saved.
    grid.ClearRowsList();
    ASSERT_TRUE(grid.Save(1));
    EXPECT_EQ(grid.GetLastSavedCount(), 2);
    EXPECT_EQ(Names(1), "a:1:NULL a:1:new b:2:NULL c:NULL:NULL c:NULL:new");
}

TEST_F(SQLGridTest, AFailedStatementUndoesTheSavesEarlierStatements) {
    // The trigger refuses only a quantity of 13, so the deletion and the insertion of the same
    // save are valid by themselves and can vanish only through the rollback.
    Run(u"CREATE TRIGGER lines_refuse BEFORE UPDATE ON doclines FOR EACH ROW "
        u"BEGIN IF NEW.nQty = 13 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END");
    ASSERT_TRUE(Declare(1));
    grid.ItemsMapRemoveRow(2);      // delete ROWID 4
    grid.SetItemText(3, 0, u"new"); // insert
    grid.SetItemText(0, 1, u"13");  // the refused update of ROWID 1
    EXPECT_FALSE(grid.Save(1));
    // ROWID 4 is back, the inserted line is gone and ROWID 1 keeps its quantity of 2.
    EXPECT_EQ(Rows(1), "1:b:2:NULL 2:a:1:NULL 4:c:NULL:NULL");
    app.ClearErrors();
}

TEST_F(SQLGridTest, ReplaceModeReplacesTheKeysRowsAndABadLineKeepsThem) {
    // Set before the load: in this mode the loaded lines carry no ROWID, so GetItemID gives -1 and
    // the save treats them all as new.
    grid.m_bReplaceMode = 1;
    ASSERT_TRUE(Declare(1, true));
    EXPECT_EQ(grid.GetItemID(0), -1);
    grid.SetItemText(3, 1, u"4"); // no name
    EXPECT_FALSE(grid.Save(1));
    // The old rows are still there, so the nameless line was found before the key's rows were
    // deleted.
    EXPECT_EQ(Rows(1), "1:b:2:NULL 2:a:1:NULL 4:c:NULL:NULL");

    grid.SetItemText(3, 0, u"d");
    ASSERT_TRUE(grid.Save(1)) << Errors();
    // All four lines carry the note of an insertion, including the three that were loaded. Names
    // is used because the rows get new ROWIDs in no fixed order.
    EXPECT_EQ(Names(1), "a:1:new b:2:new c:NULL:new d:4:new");
    EXPECT_EQ(Rows(2), "3:x:9:NULL");
}

TEST_F(SQLGridTest, AfterClearRowsListEveryLineIsNewAndNoRowIsDeleted) {
    ASSERT_TRUE(Declare(2));
    // Without this call, removing the lines would make the save delete ROWID 3. With the list of
    // loaded rows cleared, the save knows of no row to delete and only inserts y.
    grid.ClearRowsList();
    grid.ItemsMapRemoveAll();
    grid.SetItemText(0, 0, u"y");
    ASSERT_TRUE(grid.Save(2));
    EXPECT_EQ(Rows(2), "3:x:9:NULL 5:y:NULL:new");
}

TEST_F(SQLGridTest, ANotNullColumnSavesAnEmptyCellAsAnEmptyText) {
    for (const bool bNotNull : {false, true}) {
        SCOPED_TRACE(bNotNull);
        Run(u"DELETE FROM doclines WHERE nDoc=5");
        ASSERT_TRUE(Declare(5, false, [&] { grid.SetFieldNotNull(nameColumn, bNotNull ? 1 : 0); }));
        // Only the quantity is filled, so the line is not empty and is saved while its name has no
        // text. The setting of the name column then decides between NULL and ''.
        grid.SetItemText(0, 1, u"3");
        ASSERT_TRUE(grid.Save(5));
        EXPECT_EQ(Value(u"SELECT IFNULL(cName,'NULL') FROM doclines WHERE nDoc=5"), bNotNull ? "" : "NULL");
    }
}

TEST_F(SQLGridTest, OnlyRowsLeftOutOfTheLoadAreReportedAsCut) {
    // 65536 rows are the most a load takes. The first pass hits the limit exactly and must report
    // nothing; the second has one row more and must report the cut.
    for (const int nRows : {65536, 65537}) {
        SCOPED_TRACE(nRows);
        Run(u"DELETE FROM doclines WHERE nDoc=7");
        // The recursion gives n from 0 to 255, and joining it with itself gives 256*256 = 65536
        // rows. The quantities run from 0*256+0+1 = 1 to 255*256+255+1 = 65536 with no gaps, so in
        // this order grid row r holds r+1.
        Run(u"INSERT INTO doclines (nDoc, nQty) WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n+1 FROM s "
            u"WHERE n<255) SELECT 7, a.n*256+b.n+1 FROM s a, s b");
        if (nRows > 65536)
            Run(u"INSERT INTO doclines (nDoc, nQty) VALUES (7, 65537)");
        // Removes messages left by the previous pass, so that the text checked below comes from
        // this load alone.
        app.ClearErrors();
        ASSERT_TRUE(Declare(7, false, [&] { grid.SetOrder(u"doclines.nQty"); }));
        const std::string errors = Errors();
        EXPECT_EQ(errors.find("усечены") != std::string::npos, nRows > 65536) << errors;
        EXPECT_EQ(Cell(65535, 1), CString(u"65536"));
        EXPECT_EQ(grid.ItemsMapGetItemData(65536, 1, 0), nullptr);
    }
}

TEST_F(SQLGridTest, AFailedLoadKeepsWhatTheGridHad) {
    ASSERT_TRUE(Declare(1));
    // The unknown column makes the next SELECT fail. OnLoad is called directly, so the columns
    // declared for key 1 stay in use.
    grid.SetOrder(u"no_such_column");
    EXPECT_FALSE(grid.OnLoad(2, u"nDoc"));
    // The first row of key 1 is still shown; a load of key 2 would have put x here.
    EXPECT_EQ(Cell(0, 0), CString(u"b"));
    app.ClearErrors();
}

} // namespace
