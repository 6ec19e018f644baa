/*
 * Drives the visits page of the diary statement through its grid and compares what it stores,
 * loads and shows with rows read straight from the database. The fixture fills the directory with
 * one plain item, one service and one item split into kinds, adds two clients, and addresses
 * columns by a pair of item and kind instead of by position. Tests put rows in the tables before
 * opening a page when loading matters, or type into cells and call Apply when saving matters. A
 * derived fixture at the end writes pictures of the visits page and of the redirections page.
 */
#include "tandor2/statements/CDDiaryVisits.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/reports/DialogReportViews.h"

#include <algorithm>
#include <filesystem>

#include "tandor2/shell/CxOldEditSQLAcc.h"
#include "platform/afx/CMenu.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/shell/ProgramOptions.h"
#include "tandor2/statements/CDDiaryRedir.h"
#include "tandor2/directories/CDDirMatPackArray.h"
#include "tests/support/ControlLayout.h"
#include "tests/tandor2/statements/StatementPagesFixture.h"

#include <cstdio>

namespace {

using namespace pagestest;

using Key = CDDiaryVisits::Key;

// Columns are named by Key, the item's id and a kind bit, with -1 as the second part for an item
// that has one plain column. A stored count of an item with kinds is the sum of its column values:
// 68 loads as "1" under kind 4 and as "64" under kind 64.
class CDDiaryVisitsTest : public PagesFixture {
protected:
    // A fatal failure in the base SetUp returns only from that function, so it has to be asked for
    // here, before the inserts below run without an open database.
    void SetUp() override {
        PagesFixture::SetUp();
        if (HasFatalFailure() || !IsOpen())
            return;
        // These ids are assigned anew for each test, so expected rows are built from the members
        // and not from literal numbers.
        syringe = AddDir(u"Шприц", 0x10001);
        service = AddDir(u"Услуга", 0x40001);
        // Counted per client: counselled, referred and the result.
        hiv = AddDir(u"ВИЧ", 0x70001, 1 | 2 | 4 | 64, 5);
        anna = AddClient(u"abc0195m");
        boris = AddClient(u"xyz0280f");
    }
    // Puts back the runner that was installed before the fixture was built, because several tests
    // install a lambda of their own and it would otherwise stay in force for later tests.
    void TearDown() override {
        CDDiaryVisits::SetSelectionRunner(previousRunner);
        PagesFixture::TearDown();
    }
    // Stores one visit row under report 10 behind the page's back. Call it before Open to have the
    // row loaded, or after Open to leave the page unaware of it.
    void Visit(int nVed, int nNPP, int nItem, int nClient, int nCount) {
        CString sql;
        sql.Format(u"INSERT INTO dailyvisits (nReportID,nVedID,NPP,nItem,nClientID,nCount) VALUES "
                   u"(10,%d,%d,%d,%d,%d)",
                   nVed, nNPP, nItem, nClient, nCount);
        Run(sql);
    }
    // The parameters put the position first for easy reading, but the table takes it last, after
    // the two key parts and the width. The INSERT names no columns, so the order of the arguments
    // in Format must follow the table.
    void Layout(int nVed, int nPos, int nFirst, int nSecond, int nWidth) {
        CString sql;
        sql.Format(u"INSERT INTO dailyvisitssubhdr VALUES (10,%d,%d,%d,%d,%d)", nVed, nFirst, nSecond, nWidth,
                   nPos);
        Run(sql);
    }
    // The captions of the grid's columns in their order.
    std::vector<std::string> Captions(CDDiaryVisits* page) {
        // The column map is ordered by key, not by place on the screen, so the captions are paired
        // with their position and sorted by it. Hidden columns are left out.
        std::vector<std::pair<int, std::string>> byColumn;
        for (const auto& [key, data] : page->GetColumnMap())
            if (data.bShown)
                byColumn.emplace_back(data.nPos, data.sCaption.ToUtf8());
        std::sort(byColumn.begin(), byColumn.end());
        std::vector<std::string> out;
        for (auto& c : byColumn)
            out.push_back(c.second);
        return out;
    }
    // Gives three outcomes apart from a value: "<no column>" when the key has no column, an empty
    // string when SaveCell reports 2, and "<invalid>" for a result other than 1 or 2. An expected
    // "" therefore cannot be met by a column that is missing.
    std::string Cell(CDDiaryVisits* page, int nRow, const Key& key) {
        const int nColumn = page->FindColumn(key);
        if (nColumn < 0)
            return "<no column>";
        CxString value;
        const int r = page->GetGrid().SaveCell(nRow, nColumn, value, nullptr);
        return r == 1 ? value.ToUtf8() : (r == 2 ? "" : "<invalid>");
    }
    // Does not check the column: FindColumn gives -1 for an unknown key, so the column must have
    // been created by UpdateColumns or by loading before text is put into it.
    void Type(CDDiaryVisits* page, int nRow, const Key& key, const char16_t* text) {
        page->GetGrid().LoadCell(nRow, page->FindColumn(key), text, nullptr);
    }
    // Reads the visits of all sheets, not just the one under test. A test that saves several
    // sheets has to delete the rows between its cases or the comparison picks up the earlier ones.
    std::vector<std::string> Stored() {
        return Rows(u"SELECT nVedID,NPP,nItem,nClientID,nCount FROM dailyvisits ORDER BY nVedID,NPP,nItem");
    }
    // Lets a test write the requested items as a braced list where UpdateColumns expects an array.
    struct Ids : CxArray<int> {
        Ids(std::initializer_list<int> ids) {
            for (int id : ids)
                Add(id);
        }
    };
    std::string S(int n) { return std::to_string(n); }
    static CString Id(int n) { return CString::FromUtf8(std::to_string(n)); }

    int syringe = 0, service = 0, hiv = 0, anna = 0, boris = 0;
    // Installing null returns the runner in force, so this one initializer both removes it for the
    // test and keeps it for TearDown.
    CDDiaryVisits::SelectionRunner previousRunner = CDDiaryVisits::SetSelectionRunner(nullptr);
};

// The service list is a choice for a sheet of clients alone: it is enabled while the client column
// stands by itself and disabled once an item column appears. The empty syringe column is gone
// after the second request, which does not name it.
TEST_F(CDDiaryVisitsTest, ANewSheetHasOnlyTheClientColumnAndTheServiceList) {
    CDDiaryVisits* page = Open<CDDiaryVisits>(0);
    EXPECT_EQ(Captions(page), (std::vector<std::string>{"Код клиента"}));
    EXPECT_TRUE(page->GetServiceList().IsWindowEnabled());
    page->UpdateColumns(Ids({syringe}));
    EXPECT_FALSE(page->GetServiceList().IsWindowEnabled());
    // Names from exchanged directories are shown as text in the HTML header.
    const int odd = AddDir(u"<b>&x", 0x10009);
    // Mask 1 | 8 yields a single kind column. Its caption shows which markup is the page's own:
    // the bold tags around the name stay tags, while the brackets inside the name are escaped.
    const int oddConsult = AddDir(u"<i>", 0x70009, 1 | 8);
    page->UpdateColumns(Ids({odd, oddConsult}));
    EXPECT_EQ(Captions(page), (std::vector<std::string>{"Код клиента", "&lt;b&gt;&amp;x",
                                                        "<b>&lt;i&gt;</b>\nПротестирован"}));
}

// The service field writes with the big edit font: lower than its line, it cuts the descenders.
TEST_F(CDDiaryVisitsTest, TheServiceFieldHoldsItsFontsLineAndNoControlLiesOverAnother) {
    CDDiaryVisits* page = Open<CDDiaryVisits>(0);
    page->ShowWindow(SW_SHOW);
    // A selected entry puts text into the edit field, so the check is made on the field as it is
    // in use.
    page->GetServiceList().Select(service);
    EXPECT_TRUE(testsupport::HoldsItsFontsLine(page->GetServiceList().GetEditCtrl()));
    EXPECT_EQ(testsupport::OverlappingControls(page), (std::vector<std::pair<int, int>>{}));
}

// A page lower than its layout, as a statement on a laptop's screen gets it: its grid shrinks, so
// no control lies over another (the grid's totals stay clear of the buttons under it) and every
// control stays inside the page.
TEST_F(CDDiaryVisitsTest, APageLowerThanItsLayoutShrinksItsGrid) {
    CDDiaryVisits* page = Open<CDDiaryVisits>(0);
    page->ShowWindow(SW_SHOW);
    // The two rectangles differ in meaning: content is the size the layout asks for, client is
    // what the window has now.
    CRect content, client;
    page->GetScrollRect(content);
    page->GetClientRect(&client);
    // Keeps the width and makes the page 120 units lower than its layout, so the height is the one
    // thing that can force controls together.
    page->SetWindowPos(nullptr, 0, 0, client.Width(), content.Height() - 120, SWP_NOMOVE | SWP_NOZORDER);
    platform::test::RunUntilIdle();
    EXPECT_EQ(testsupport::OverlappingControls(page), (std::vector<std::pair<int, int>>{}));
    // The client area is read again because the resize changed it, and is then turned into screen
    // coordinates, since GetWindowRect reports the children in those.
    page->GetClientRect(&client);
    page->ClientToScreen(&client);
    // Walks the direct children in window order. Hidden ones are skipped, as they may keep a place
    // outside the page without being seen.
    for (HWND h = ::GetWindow(page->m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        CRect r;
        ::GetWindowRect(h, &r);
        if (::IsWindowVisible(h)) {
            EXPECT_LE(r.bottom, client.bottom) << ::GetDlgCtrlID(h);
        }
    }
}

// Stores rows with a gap, a repeated client, a duplicate, an unknown item and an incomplete
// layout, and checks what the page makes of each. The layout decides order and width; the data
// decides which items have columns.
TEST_F(CDDiaryVisitsTest, LoadingDecodesTheCountsAndKeepsRowsAndLayout) {
    const int gone = 12345;
    Visit(1, 0, syringe, anna, 5);
    // 68 is 64 + 4: the kind 4 column shows "1" as a tick, and the kind 64 column shows 64, the
    // value of the result itself.
    Visit(1, 0, hiv, anna, 68);
    Visit(1, 1, syringe, anna, 2); // the same client on a second row
    Visit(1, 1, syringe, anna, 3); // the same client, row and item: the last wins
    // Row number 2 is skipped on purpose. Loading closes the gap, so this visit appears in grid
    // row 2 and the grid holds three rows, not four.
    Visit(1, 3, hiv, boris, 128);
    Visit(1, 3, service, boris, 1); // data, but no layout row
    Visit(1, 3, gone, boris, 1);    // a material no longer in the directory
    Layout(1, 0, -1, -1, 140);
    Layout(1, 1, hiv, 4, 60);
    Layout(1, 2, syringe, -1, 70);
    Layout(1, 3, AddDir(u"Без данных", 0x10002), -1, 80); // no data on the sheet: dropped
    CDDiaryVisits* page = Open<CDDiaryVisits>(1);
    // The unknown item must be reported by its id, as it has no name left to show. It gets no
    // column, yet the rest of the sheet loads.
    const std::string errors = Errors();
    EXPECT_NE(errors.find("12345"), std::string::npos) << errors;
    EXPECT_NE(errors.find("18151"), std::string::npos) << errors;
    // The columns with a layout row come first in their stored order. The remaining kinds of the
    // item follow, and then the service, whose data has no layout row.
    EXPECT_EQ(Captions(page),
              (std::vector<std::string>{"Код клиента", "<b>ВИЧ</b>\nПроконсультирован", "Шприц",
                                        "<b>ВИЧ</b>\nНаправлен", "<b>ВИЧ</b>\nРезультат", "Услуга"}));
    EXPECT_EQ(page->GetGrid().GetHeaderWidth(page->FindColumn(CDDiaryVisits::kClientKey)), 140);
    EXPECT_EQ(page->GetGrid().GetHeaderWidth(page->FindColumn({syringe, -1})), 70);
    ASSERT_EQ(page->GetGrid().GetItemCount(), 3);
    const struct {
        int row;
        Key key;
        std::string value;
    } cells[] = {
        {0, CDDiaryVisits::kClientKey, S(anna)},
        {0, {syringe, -1}, "5"},
        {0, {hiv, 4}, "1"},
        {0, {hiv, 64}, "64"},
        {1, CDDiaryVisits::kClientKey, S(anna)},
        {1, {syringe, -1}, "3"},
        {2, {hiv, 4}, ""},
        {2, {hiv, 64}, "128"},
        {2, {service, -1}, "1"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(Cell(page, c.row, c.key), c.value) << c.row << " " << c.key.first << "/" << c.key.second;
    // 5 from the first row and 3 from the second; the overwritten 2 does not count.
    EXPECT_EQ(page->GetGrid().GetTotal(page->FindColumn({syringe, -1})), 8);
    // A result column totals the rows that have a result, not their values: 64 and 128 give 2, not
    // 192.
    EXPECT_EQ(page->GetGrid().GetTotal(page->FindColumn({hiv, 64})), 2);
    EXPECT_EQ(diary->GetClients(), (std::set<int>{anna, boris}));
    // The return value tells whether the client was found and is not a row index: boris is in row
    // 2, yet the result is 1.
    EXPECT_EQ(page->SelectClientRow(boris), 1);
    EXPECT_EQ(page->SelectClientRow(999), 0);
}

// Del and the clearing command empty cells without a focus change: the totals band follows at once.
TEST_F(CDDiaryVisitsTest, ClearingCellsDropsTheirTotalsAtOnce) {
    Visit(1, 0, syringe, anna, 5);
    Visit(1, 1, syringe, boris, 3);
    Visit(1, 2, syringe, anna, 2);
    CDDiaryVisits* page = Open<CDDiaryVisits>(1);
    page->ShowWindow(SW_SHOW);
    auto& grid = page->GetGrid();
    const int column = page->FindColumn({syringe, -1});
    // 5 + 3 + 2, the starting point for the two removals below, which leave 5 and then 2.
    ASSERT_EQ(grid.GetTotal(column), 10);
    // Del on one cell: the cell is cleared and opened for editing.
    grid.SelectItem(column, 0);
    // The key press goes to the focused window, so the grid needs the focus, and the queue has to
    // be emptied before the key is sent.
    grid.SetFocus();
    platform::test::RunUntilIdle();
    platform::test::PressKey(VK_DELETE);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Cell(page, 0, {syringe, -1}), "");
    EXPECT_EQ(grid.GetTotal(column), 5);
    // Del left the cell open for editing. The editor is closed first so that the command below
    // works on the marked row and not on a cell being edited.
    if (grid.isEditActive())
        grid.OnCloseEdit(0);
    // A row marked in the left area and cleared by the grid's command.
    grid.RemoveSelection();
    // The rectangle holds columns from left to right and rows from top to bottom, with the bottom
    // excluded: 1 to 2 is row 1 alone, and the huge right edge covers whatever columns there are.
    grid.AddSelectedRect(CRect(0, 1, 0x7FFFFFFF, 2));
    grid.ProcessCommand(ID_GRID_CLEAR);
    EXPECT_EQ(Cell(page, 1, {syringe, -1}), "");
    EXPECT_EQ(grid.GetTotal(column), 2);
}

// The user removes a visit by clicking its row in the grid's left area (outside the grid's client)
// and pressing Del: the click marks the row, Del clears it and the totals follow.
TEST_F(CDDiaryVisitsTest, AClickInTheLeftAreaMarksTheRowThatDelClears) {
    Visit(1, 0, syringe, anna, 5);
    Visit(1, 1, syringe, boris, 3);
    CDDiaryVisits* page = Open<CDDiaryVisits>(1);
    page->ShowWindow(SW_SHOW);
    platform::test::RunUntilIdle();
    auto& grid = page->GetGrid();
    const int column = page->FindColumn({syringe, -1});
    ASSERT_EQ(grid.GetTotal(column), 8);
    CRect window;
    grid.GetWindowRect(&window);
    // The client origin in screen coordinates. The strip between the window's left edge and this
    // point is the left area, and more than 4 units are required so that its middle is not on a
    // border.
    CPoint origin(0, 0);
    grid.ClientToScreen(&origin);
    ASSERT_GT(origin.x - window.left, 4);
    const CRect cell = grid.GetCellRect(1, column);
    // Takes the middle of the strip across and the middle of row 1 down. GetCellRect is relative
    // to the client area, so the origin is added to reach screen coordinates.
    platform::test::Click(POINT{(window.left + origin.x) / 2, origin.y + cell.CenterPoint().y});
    platform::test::RunUntilIdle();
    // Checked before Del is pressed, so that a click that marks nothing fails here and not as a
    // puzzling total further down.
    ASSERT_EQ(grid.GetSelectedRectsCount(), 1);
    platform::test::PressKey(VK_DELETE);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Cell(page, 1, {syringe, -1}), "");
    EXPECT_EQ(Cell(page, 0, {syringe, -1}), "5");
    EXPECT_EQ(grid.GetTotal(column), 5);
}

// The directory entry allows kinds 2, 4 and 64, but the stored count 12 also holds 8. The page
// reports the item and still gives 8 a column, so saving writes 12 again and loses nothing the
// worker did not remove.
TEST_F(CDDiaryVisitsTest, AKindTheDirectoryNoLongerListsKeepsItsColumnAndValues) {
    Visit(1, 0, hiv, anna, 8 | 4);
    CDDiaryVisits* page = Open<CDDiaryVisits>(1);
    EXPECT_NE(Errors().find("ВИЧ"), std::string::npos);
    EXPECT_EQ(Cell(page, 0, {hiv, 8}), "1");
    ASSERT_EQ(page->Apply(), 1);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"1,0," + S(hiv) + "," + S(anna) + ",12"}));
    // Emptied, it goes at the next rebuild.
    Type(page, 0, {hiv, 8}, u"0");
    page->UpdateColumns(page->GetSelectedMaterials());
    EXPECT_EQ(page->FindColumn({hiv, 8}), -1);
}

// Runs the same series of rebuilds on an empty sheet, on one row and on 200 rows. Widths, screen
// order, cell values and the number of rows must survive each rebuild, whatever order the items
// are requested in.
TEST_F(CDDiaryVisitsTest, RebuildsOrderKindsByTheConfigurationAndKeepWidthsAndOrder) {
    const int hep = AddDir(u"Гепатит", 0x70002, 1 | 8 | 2, 6);
    for (int rows : {0, 1, 200}) {
        SCOPED_TRACE(rows);
        // The loop value plus one serves as the sheet number, giving sheets 1, 2 and 201, so that
        // no pass meets the page of another.
        CDDiaryVisits* page = Open<CDDiaryVisits>(rows + 1);
        for (int r = 0; r < rows; ++r)
            Type(page, r, CDDiaryVisits::kClientKey, Id(anna));
        page->UpdateColumns(Ids({hiv, hep, syringe}));
        // Kinds do not follow the size of their bits: 4 stands before 2 for the first item, and 8
        // before 2 for the second.
        EXPECT_EQ(Captions(page), (std::vector<std::string>{"Код клиента", "<b>ВИЧ</b>\nПроконсультирован",
                                                            "<b>ВИЧ</b>\nНаправлен", "<b>ВИЧ</b>\nРезультат",
                                                            "<b>Гепатит</b>\nПротестирован",
                                                            "<b>Гепатит</b>\nНаправлен", "Шприц"}));
        CDDiaryVisits::CDDiaryVisitsGrid& grid = page->GetGrid();
        // An empty new row the grid opened counts too.
        const int count = grid.GetItemCount();
        EXPECT_GE(count, rows);
        grid.SetHeaderWidth(page->FindColumn({syringe, -1}), 55);
        ASSERT_EQ(grid.GetHeaderWidth(page->FindColumn({syringe, -1})), 55);
        // One value in the last row is what keeps the syringe column when an empty list is
        // requested at the end.
        if (rows > 0)
            Type(page, rows - 1, {syringe, -1}, u"4");
        // Drops the second item and names the syringe first. Columns already present keep their
        // places, so the syringe still stands last.
        page->UpdateColumns(Ids({syringe, hiv}));
        EXPECT_EQ(grid.GetHeaderWidth(page->FindColumn({syringe, -1})), 55);
        page->UpdateColumns(Ids({syringe, hiv}));
        EXPECT_EQ(grid.GetHeaderWidth(page->FindColumn({syringe, -1})), 55);
        EXPECT_EQ(Captions(page),
                  (std::vector<std::string>{"Код клиента", "<b>ВИЧ</b>\nПроконсультирован",
                                            "<b>ВИЧ</b>\nНаправлен", "<b>ВИЧ</b>\nРезультат", "Шприц"}));
        // The worker drags the syringe column to the front: the rebuilds keep the screen order.
        const int n = grid.GetHeaderCtrl()->GetItemCount();
        ASSERT_EQ(n, 5);
        // Position to column index: the client is 0, the three kinds are 1 to 3 and the syringe is
        // 4, so a leading 4 moves the syringe to the front.
        std::vector<int> order{4, 0, 1, 2, 3};
        ASSERT_TRUE(grid.GetHeaderCtrl()->SetOrderArray(n, order.data()));
        page->UpdateColumns(Ids({syringe, hiv}));
        page->UpdateColumns(Ids({hiv, syringe}));
        EXPECT_EQ(Captions(page),
                  (std::vector<std::string>{"Шприц", "Код клиента", "<b>ВИЧ</b>\nПроконсультирован",
                                            "<b>ВИЧ</b>\nНаправлен", "<b>ВИЧ</b>\nРезультат"}));
        EXPECT_EQ(grid.GetHeaderWidth(page->FindColumn({syringe, -1})), 55);
        // An empty request keeps the client column and the columns with data.
        page->UpdateColumns(CxArray<int>());
        // With no rows the syringe column has no data and goes too. With rows it stays, and stays
        // in front of the client column where it was dragged.
        EXPECT_EQ(Captions(page), rows > 0 ? (std::vector<std::string>{"Шприц", "Код клиента"})
                                           : (std::vector<std::string>{"Код клиента"}));
        if (rows > 0) {
            EXPECT_EQ(Cell(page, rows - 1, {syringe, -1}), "4");
        }
        // Rebuilding columns must neither add nor lose rows, including the empty one the grid may
        // have opened.
        EXPECT_EQ(grid.GetItemCount(), count);
    }
}

TEST_F(CDDiaryVisitsTest, SavingWritesTheRowsOrRefusesAsATable) {
    // Each case on a sheet of its own.
    int sheet = 0;
    {
        // The page is opened first and the row stored afterwards, so the page is empty while the
        // table is not. Applying an empty page succeeds, removes the stored row and writes no
        // layout.
        CDDiaryVisits* p = Open<CDDiaryVisits>(++sheet);
        Visit(sheet, 0, syringe, anna, 1);
        EXPECT_EQ(p->Apply(), 1);
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits"), "0");
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisitssubhdr"), "0");
    }
    {
        CDDiaryVisits* p = Open<CDDiaryVisits>(++sheet);
        p->UpdateColumns(Ids({syringe}));
        // A count in a row with no client cannot be stored, so the whole apply is refused.
        Type(p, 0, {syringe, -1}, u"2");
        EXPECT_EQ(p->Apply(), 0);
    }
    {
        CDDiaryVisits* p = Open<CDDiaryVisits>(++sheet);
        p->UpdateColumns(Ids({syringe, hiv, service, AddDir(u"Пусто", 0x10003)}));
        Type(p, 0, CDDiaryVisits::kClientKey, Id(anna));
        Type(p, 0, {syringe, -1}, u"3");
        // Row 1 is left empty between two filled ones. The stored row number is the grid row, so
        // this client is saved under 2 and not moved up to 1.
        Type(p, 2, CDDiaryVisits::kClientKey, Id(boris));
        Type(p, 2, {hiv, 2}, u"1");
        Type(p, 2, {hiv, 64}, u"128");
        Type(p, 2, {service, -1}, u"5");
        ASSERT_EQ(p->Apply(), 1) << Errors();
        const std::string v = S(sheet);
        // The kinds of one item are joined into one row: 2 for the tick and 128 for the result
        // give 130. The service is stored as 1 although 5 was typed.
        EXPECT_EQ(Stored(), (std::vector<std::string>{v + ",0," + S(syringe) + "," + S(anna) + ",3",
                                                      v + ",2," + S(service) + "," + S(boris) + ",1",
                                                      v + ",2," + S(hiv) + "," + S(boris) + ",130"}));
        // The empty column gets no layout row; the client column always does.
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisitssubhdr WHERE nVedID=" + CString::FromUtf8(v)), "5");
        // Stored() reads the whole table, so this sheet's rows are removed before the next case
        // compares.
        Run(u"DELETE FROM dailyvisits");
        Run(u"DELETE FROM dailyvisitssubhdr");
    }
    {
        // Round trip: loading and saving again gives the same rows.
        CDDiaryVisits* p = Open<CDDiaryVisits>(++sheet);
        p->UpdateColumns(Ids({syringe, hiv, service}));
        Type(p, 0, CDDiaryVisits::kClientKey, Id(anna));
        Type(p, 0, {syringe, -1}, u"3");
        Type(p, 1, CDDiaryVisits::kClientKey, Id(boris));
        Type(p, 1, {hiv, 4}, u"1");
        Type(p, 1, {hiv, 64}, u"256");
        Type(p, 1, {service, -1}, u"5");
        Type(p, 2, CDDiaryVisits::kClientKey, Id(anna));
        Type(p, 2, {syringe, -1}, u"1");
        ASSERT_EQ(p->Apply(), 1) << Errors();
        const std::vector<std::string> before = Stored();
        // The layout is compared by key and width in order of position, so a change of column
        // order shows up as well.
        const std::vector<std::string> layoutBefore =
            Rows(u"SELECT nKeyFirst,nKeySecond,nWidth FROM dailyvisitssubhdr ORDER BY nPos");
        EXPECT_EQ(before.size(), 4u);
        // Row ids tell rows left alone from rows deleted and inserted again with the same content,
        // which the comparison of values cannot.
        const std::vector<std::string> ids = Rows(u"SELECT ROWID FROM dailyvisits ORDER BY ROWID");
        CDDiaryVisits* again = Open<CDDiaryVisits>(sheet);
        ASSERT_EQ(again->Apply(), 1) << Errors();
        EXPECT_EQ(Stored(), before);
        EXPECT_EQ(Rows(u"SELECT ROWID FROM dailyvisits ORDER BY ROWID"), ids)
            << "rows saved as they were stay";
        EXPECT_EQ(Rows(u"SELECT nKeyFirst,nKeySecond,nWidth FROM dailyvisitssubhdr ORDER BY nPos"),
                  layoutBefore);
        // A changed count, a cleared cell and a row stored twice end as the grid shows them.
        Run(u"INSERT INTO dailyvisits (nReportID,nVedID,NPP,nItem,nClientID,nCount) SELECT "
            u"nReportID,nVedID,NPP,"
            u"nItem,nClientID,nCount FROM dailyvisits WHERE nItem=" +
            CString::FromUtf8(S(service)));
        Type(again, 0, {syringe, -1}, u"4");
        Type(again, 2, {syringe, -1}, u"");
        ASSERT_EQ(again->Apply(), 1) << Errors();
        const std::string v = S(sheet);
        // Three rows remain: the count changed to 4, the service once and not twice, and the kinds
        // 4 and 256 joined as 260. Row 2 had nothing but the cleared count and is gone.
        EXPECT_EQ(Stored(), (std::vector<std::string>{v + ",0," + S(syringe) + "," + S(anna) + ",4",
                                                      v + ",1," + S(service) + "," + S(boris) + ",1",
                                                      v + ",1," + S(hiv) + "," + S(boris) + ",260"}));
        Run(u"DELETE FROM dailyvisits");
        Run(u"DELETE FROM dailyvisitssubhdr");
    }
    {
        // A typed code that names no client, in the client edit mode that types codes.
        CDDiaryVisits* p = Open<CDDiaryVisits>(++sheet);
        p->GetGrid().bOldEditMode = true;
        p->UpdateColumns(Ids({syringe}));
        Type(p, 0, CDDiaryVisits::kClientKey, Id(anna));
        Type(p, 0, {syringe, -1}, u"1");
        // The client was set by id through Type, so the cell itself holds a valid client. The
        // refusal below must therefore come from the text in the open editor.
        auto* cell = p->GetGrid().ItemsMapGetItemData(0, p->FindColumn(CDDiaryVisits::kClientKey), 0);
        ASSERT_NE(cell, nullptr);
        // The worker opens the cell's editor and types.
        const int clientColumn = p->FindColumn(CDDiaryVisits::kClientKey);
        // The cell may already have an editor; one is created if not. The cast gives null for an
        // editor of another class, which the next check catches.
        auto* editor = dynamic_cast<CxOldEditSQLAcc*>(
            cell->GetInplacedObject() != nullptr ? cell->GetInplacedObject()
                                                 : p->GetGrid().CreateInplaceObject(0, clientColumn, cell));
        ASSERT_NE(editor, nullptr);
        // The editor is given an id and shows the client's code, so what is typed over it is a
        // code too.
        editor->SISLoadState(Id(anna));
        EXPECT_EQ(editor->GetText().ToUtf8(), "abc0195m");
        editor->SetWindowText(u"nobody");
        EXPECT_EQ(p->Apply(), 0);
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits"), "0");
    }
    {
        // A column hidden in the header is written like the others.
        CDDiaryVisits* p = Open<CDDiaryVisits>(++sheet);
        p->UpdateColumns(Ids({syringe}));
        Type(p, 0, CDDiaryVisits::kClientKey, Id(anna));
        Type(p, 0, {syringe, -1}, u"9");
        // Captions() leaves hidden columns out, but FindColumn still finds them, and the apply
        // must not take hidden for removed.
        p->GetGrid().ShowColumn(p->FindColumn({syringe, -1}), 0);
        ASSERT_EQ(p->Apply(), 1);
        EXPECT_EQ(Stored(), (std::vector<std::string>{S(sheet) + ",0," + S(syringe) + "," + S(anna) + ",9"}));
        Run(u"DELETE FROM dailyvisits");
    }
    {
        // A DELETE that fails fails the apply.
        CDDiaryVisits* p = Open<CDDiaryVisits>(++sheet);
        // The trigger refuses deletions alone, so the visit below can still be inserted. The empty
        // page then has to delete it, which fails, and Apply must return 0.
        Run(u"CREATE TRIGGER refuse BEFORE DELETE ON dailyvisits FOR EACH ROW SIGNAL SQLSTATE '45000'");
        Visit(sheet, 0, syringe, anna, 1);
        EXPECT_EQ(p->Apply(), 0);
        Run(u"DROP TRIGGER refuse");
    }
}

// The page writes its visit rows as plain multi-row inserts: the rows stored are those the record
// set's inserts store (in another order of ROWID, which nothing reads), one statement or several
// past the statement limit.
TEST_F(CDDiaryVisitsTest, TheVisitInsertsStoreTheRowsTheRecordSetStores) {
    // Row i / 7 and item 1000 + i % 7 never give the same pair twice, so sorting by both yields
    // one fixed order. The counts mix a negative number, a plain one and ten-digit ones near the
    // top of int, which make the statements long.
    std::vector<CDDiaryVisits::AppliedVisit> rows;
    for (int i = 0; i < 35000; ++i)
        rows.push_back(
            {i / 7, 1000 + i % 7, 1 + i % 50, i % 3 == 0 ? -5 : (i % 3 == 1 ? 138 : 2147483647 - i)});
    // Leaves the report number out of the selected columns, so that the same visits stored under
    // two reports compare equal.
    const auto stored = [&](int nReport) {
        return Rows(u"SELECT nVedID,NPP,nItem,nClientID,nCount FROM dailyvisits WHERE nReportID=" +
                    CString::FromUtf8(std::to_string(nReport)) + u" ORDER BY NPP,nItem");
    };
    // One row, a few rows and 35000 rows, the last to go beyond a single statement.
    for (const size_t nRows : {size_t{1}, size_t{3}, rows.size()}) {
        SCOPED_TRACE(nRows);
        Run(u"DELETE FROM dailyvisits");
        const std::vector<CDDiaryVisits::AppliedVisit> some(rows.begin(),
                                                            rows.begin() + static_cast<long>(nRows));
        // Report 41 is written through the record set as the reference, report 42 by the page's
        // own inserts. Both hold the same visits of sheet 2.
        CDXRecordSQL record(&SQL(), u"dailyvisits");
        for (const auto& v : some) {
            record.Push();
            record.SetFieldValue(u"dailyvisits.nReportID", u"41");
            record.SetFieldValue(u"dailyvisits.nVedID", u"2");
            record.SetFieldValue(u"dailyvisits.NPP", static_cast<LONG>(v.nRow));
            record.SetFieldValue(u"dailyvisits.nItem", static_cast<LONG>(v.nItem));
            record.SetFieldValue(u"dailyvisits.nClientID", static_cast<LONG>(v.nClient));
            record.SetFieldValue(u"dailyvisits.nCount", static_cast<LONG>(v.nCount));
        }
        ASSERT_TRUE(record.ApplyDXRecordAction(eaAddRecord, nullptr));
        ASSERT_TRUE(CDDiaryVisits::InsertVisitRows(&SQL(), 42, 2, some));
        const auto expected = stored(41);
        // Without the count of rows, two empty results would also pass as equal.
        EXPECT_EQ(expected.size(), nRows);
        EXPECT_EQ(stored(42), expected);
        // Rows written over in place hold what a delete and a new insert leave.
        std::vector<CDDiaryVisits::AppliedVisit> changed;
        std::vector<CString> ids;
        // Takes the rows with an even item, so that changed rows lie among untouched ones and an
        // overwrite that hits a wrong row shows in the comparison.
        for (const auto& row :
             Rows(u"SELECT ROWID,NPP,nItem,nClientID,nCount FROM dailyvisits WHERE nReportID=42 "
                  u"AND MOD(nItem,2)=0 ORDER BY ROWID")) {
            int nID = 0, nRow = 0, nItem = 0, nClient = 0, nCount = 0;
            ASSERT_EQ(std::sscanf(row.c_str(), "%d,%d,%d,%d,%d", &nID, &nRow, &nItem, &nClient, &nCount), 5);
            // Halving before adding 7 keeps the largest counts within int: 138 becomes 76, and -5
            // becomes 5, as the division rounds towards zero.
            changed.push_back({nRow, nItem, nClient + 1, nCount / 2 + 7});
            // Filled in step with the changed rows: the id at an index belongs to the visit at the
            // same index.
            ids.push_back(CString::FromUtf8(std::to_string(nID)));
        }
        const auto before = Rows(u"SELECT ROWID FROM dailyvisits WHERE nReportID=42 ORDER BY ROWID");
        // With ids the call writes over the rows that have them, so the set of row ids must be the
        // same before and after.
        ASSERT_TRUE(CDDiaryVisits::InsertVisitRows(&SQL(), 42, 2, changed, &ids));
        EXPECT_EQ(Rows(u"SELECT ROWID FROM dailyvisits WHERE nReportID=42 ORDER BY ROWID"), before);
        // Report 41 gets the same change the plain way, by a delete and a new insert, and serves
        // again as the reference.
        Run(u"DELETE FROM dailyvisits WHERE nReportID=41 AND MOD(nItem,2)=0");
        ASSERT_TRUE(CDDiaryVisits::InsertVisitRows(&SQL(), 41, 2, changed));
        EXPECT_EQ(stored(42), stored(41));
    }
    // A refused statement is told.
    Run(u"CREATE TRIGGER refuse BEFORE INSERT ON dailyvisits FOR EACH ROW SIGNAL SQLSTATE '45000' "
        u"SET MESSAGE_TEXT='refused'");
    EXPECT_FALSE(CDDiaryVisits::InsertVisitRows(&SQL(), 43, 0, rows));
    Run(u"DROP TRIGGER refuse");
    app.ClearErrors();
}

// A sheet with clients and no item columns takes one service for all its clients. That works if
// the choice leads to a single count; with several kinds, or no choice, there is nothing definite
// to store and the apply is refused.
TEST_F(CDDiaryVisitsTest, TheSingleServiceOfAClientOnlyPage) {
    const int twoKinds = AddDir(u"Две", 0x70003, 1 | 2 | 4);
    const int oneKind = AddDir(u"Одна", 0x70004, 1 | 16);
    const int notByCode = AddDir(u"Не по коду", 0x70005, 2);
    const int carl = AddClient(u"klm0370m");
    // The service field is an index into the list below, or -1 for no choice. An entry with the
    // one kind 16 stores 16, and the plain service stores 1. With no clients the apply succeeds
    // and stores nothing.
    const struct {
        int service;
        int clients;
        int result;
        int count;
    } cases[] = {
        {0, 3, 1, 1}, {1, 3, 1, 16}, {2, 3, 0, 0}, {3, 3, 0, 0}, {-1, 3, 0, 0}, {-1, 0, 1, 0},
    };
    // The third entry is refused for its two kinds, 2 and 4. The fourth has the mask 2, without
    // the bit 1 the other two directory entries added here carry.
    const int services[] = {service, oneKind, twoKinds, notByCode};
    int sheet = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(sheet);
        CDDiaryVisits* p = Open<CDDiaryVisits>(++sheet);
        const int ids[] = {anna, boris, carl};
        for (int r = 0; r < c.clients; ++r)
            Type(p, r, CDDiaryVisits::kClientKey, Id(ids[r]));
        if (c.service >= 0)
            p->GetServiceList().Select(services[c.service]);
        EXPECT_EQ(p->Apply(), c.result);
        const std::string v = S(sheet);
        if (c.result == 1 && c.clients > 0) {
            EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits WHERE nVedID=" + CString::FromUtf8(v) +
                            u" AND nCount=" + CString::FromUtf8(S(c.count))),
                      "3");
            // The service has no column of its own on such a page, so the client column gives the
            // only layout row.
            EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisitssubhdr WHERE nVedID=" + CString::FromUtf8(v)),
                      "1");
        } else {
            EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits WHERE nVedID=" + CString::FromUtf8(v)), "0");
        }
    }
}

// The table holds one row for an item in a grid row. An item present both as kinds and as a plain
// column would need two, so the apply stops and reports the sheet as damaged.
TEST_F(CDDiaryVisitsTest, ASheetHoldingAnItemTwiceIsCorruptAndFailsTheApply) {
    CDDiaryVisits* p = Open<CDDiaryVisits>(1);
    p->UpdateColumns(Ids({hiv}));
    Type(p, 0, CDDiaryVisits::kClientKey, Id(anna));
    Type(p, 0, {hiv, 4}, u"1");
    // A plain column of the same item on the same row: only a damaged layout gives one.
    auto& columns = const_cast<std::map<Key, CDDiaryVisits::DOPDATA>&>(p->GetColumnMap());
    // The extra key points to the grid column of kind 2, so the value typed there stands under
    // both keys.
    columns[{hiv, -1}] = CDDiaryVisits::DOPDATA{p->FindColumn({hiv, 2}), 1, u"x"};
    Type(p, 0, {hiv, 2}, u"2");
    EXPECT_EQ(p->Apply(), 0);
    EXPECT_NE(Errors().find("Ведомость испорчена"), std::string::npos);
}

// Follows the message, the columns and the last used pack through each way a pack can be chosen:
// at start, through the dialog, directly, broken, missing from the directory, and from a control
// that offers no packs.
TEST_F(CDDiaryVisitsTest, PacksLoadDirectlyOrThroughTheDialog) {
    CDDirMatPackArray content;
    content.Add(syringe);
    content.Add(hiv);
    CString packed;
    content.Pack(packed);
    const int pack = AddDir(u"Набор", 0, 0, 0, 0, 11, packed);
    const int broken = AddDir(u"Битый", 0, 0, 0, 0, 11, u"");
    // The settings are taken down and set up again so that the diary's options exist, then they
    // are taken down at the end of the test.
    cfgTandorSettings.PreDestroy();
    cfgTandorSettings.Init(1);
    ASSERT_NE(cfgDiary, nullptr);
    cfgDiary->LoadLastSet.Set(1);
    SetLastUsedSet(pack);
    CDDiaryVisits* page = Open<CDDiaryVisits>(1);
    // The fixture has removed the selection runner, so both items arrive here without one being
    // asked.
    page->LoadLastUsedSet();
    EXPECT_EQ(page->GetSelectedMaterials().GetSize(), 2);
    EXPECT_NE(page->GetLastPackResult().Find(u"Загружен пакет 'Набор'"), -1);

    // Static, so that the lambda can use them without a capture.
    static int answer = 0;
    static CxArray<int> offered;
    CDDiaryVisits::SetSelectionRunner([](CWnd*, CxArray<int>& list) {
        // The list is copied before it is emptied. Emptying it and answering 0 shows that a
        // cancelled choice is not applied.
        offered = list;
        list.RemoveAll();
        return answer;
    });
    // Removes the two empty columns just loaded, so that columns appearing after the cancelled
    // choice would be noticed.
    page->UpdateColumns(CxArray<int>());
    answer = 0;
    page->OnSelectID(static_cast<WPARAM>(pack), IDC_DIARY_PACK);
    EXPECT_EQ(offered.GetSize(), 2);
    EXPECT_NE(page->GetLastPackResult().Find(u"Загрузка отменена"), -1);
    EXPECT_EQ(GetLastUsedSet(), pack);
    EXPECT_EQ(Captions(page), (std::vector<std::string>{"Код клиента"}));

    page->UpdateColumns(Ids({syringe}));
    // The direct control loads without the dialog. Unpacking fails, so the syringe column stays as
    // it was, though the pack is still remembered as the last used one.
    page->OnSelectID(static_cast<WPARAM>(broken), IDC_DIARY_PACK_DIRECT);
    EXPECT_NE(page->GetLastPackResult().Find(u"Ошибка распаковки пакета 'Битый'"), -1);
    EXPECT_EQ(Captions(page), (std::vector<std::string>{"Код клиента", "Шприц"}));
    EXPECT_EQ(GetLastUsedSet(), broken);
    // A pack no longer in the directory: the columns stay, the last used pack too.
    page->OnSelectID(static_cast<WPARAM>(99999), IDC_DIARY_PACK);
    EXPECT_NE(Errors().find("Ошибка загрузки пакета материлов"), std::string::npos);
    EXPECT_EQ(GetLastUsedSet(), broken);
    EXPECT_EQ(Captions(page), (std::vector<std::string>{"Код клиента", "Шприц"}));
    // Another control's choice is not a pack.
    page->OnSelectID(static_cast<WPARAM>(pack), IDC_DIARY_SERVICE);
    EXPECT_EQ(GetLastUsedSet(), broken);
    cfgDiary->LoadLastSet.Set(0);
    cfgTandorSettings.PreDestroy();
}

TEST_F(CDDiaryVisitsTest, TheContextMenuChoosesMaterials) {
    CDDiaryVisits* page = Open<CDDiaryVisits>(1);
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 100, u"Другое");
    int hasItems = 1;
    // The page appends to a menu that already has an entry: one item becomes three, with the
    // page's command at the end and the entry before it untouched.
    page->OnCreateContextMenuBefore(&menu, hasItems, nullptr);
    ASSERT_EQ(menu.GetMenuItemCount(), 3);
    EXPECT_EQ(menu.GetMenuItemID(2), IDC_DIARY_SELECT_MATERIALS);
    CString text;
    menu.GetMenuString(2, text, MF_BYPOSITION);
    EXPECT_EQ(text.ToUtf8(), "Выбрать материалы");

    static int runs = 0;
    CDDiaryVisits::SetSelectionRunner([](CWnd*, CxArray<int>& list) {
        ++runs;
        // An id the directory does not hold, accepted with 1. The error naming it proves that the
        // list edited by the runner is the one the page goes on to use.
        list.Add(12345678);
        return 1;
    });
    EXPECT_EQ(page->OnProcessContextMenuCommand(IDC_DIARY_SELECT_MATERIALS, nullptr), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_NE(Errors().find("12345678"), std::string::npos);
}

// Printing opens a document in a frame window, so the test builds a main frame and registers the
// form's template before the command is sent. The form is filled while messages and timers run,
// which is why settle() stands between a command and its checks.
TEST_F(CDDiaryVisitsTest, PrintOpensOneBlankFormUnderThePagesCaptions) {
    // Never deleted here: a frame window frees its own object once it is destroyed.
    auto* main = new CMDIFrameWnd;
    ASSERT_TRUE(main->Create(nullptr, u"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 600),
                             nullptr, nullptr));
    app.m_pMainWnd = main;
    app.RegisterDocTemplate(128, RUNTIME_CLASS(CRepPrintTemplate_View), RUNTIME_CLASS(CReportDoc),
                            RUNTIME_CLASS(CxMDIChildWnd));
    // Collects the first view of each open document of the template. A view of another class gives
    // null, which is checked before use.
    const auto forms = [this] {
        std::vector<CRepPrintTemplate_View*> out;
        CxMultiDocTemplate* pTemplate = app.FindTemplate(RUNTIME_CLASS(CRepPrintTemplate_View));
        for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr;) {
            CDocument* doc = pTemplate->GetNextDoc(pos);
            POSITION view = doc->GetFirstViewPosition();
            out.push_back(dynamic_cast<CRepPrintTemplate_View*>(doc->GetNextView(view)));
        }
        return out;
    };
    // Several short steps instead of one long one, so that a timer started by the work of one step
    // can still fire in the next.
    const auto settle = [] {
        for (int i = 0; i < 5; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
        }
    };
    CDDiaryVisits* page = Open<CDDiaryVisits>(1);
    const int odd = AddDir(u"<b>&x", 0x10009);
    page->UpdateColumns(Ids({syringe, odd}));
    settle();
    EXPECT_EQ(page->CanProcessCommand(57607), page);
    page->ProcessCommand(57607);
    settle();
    std::vector<CRepPrintTemplate_View*> shown = forms();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_NE(shown[0], nullptr);
    const std::string html = CString(shown[0]->m_html.GetString()).ToUtf8();
    // The page's captions after the client code, as the grid shows them: names escaped.
    const std::string cell =
        "<td style='border:1px solid black;width:10.500000cm;' align=center valign=middle>";
    // The two captions share 21 cm, hence 10.5 cm each. Closing the row right after the second
    // cell proves that no further column follows.
    EXPECT_NE(html.find(cell + "Шприц</td>" + cell + "&lt;b&gt;&amp;x</td></tr>"), std::string::npos) << html;
    EXPECT_EQ(html.find("<b>&x"), std::string::npos);
    // A second Print from another sheet reuses the form with that sheet's captions.
    CDDiaryVisits* other = Open<CDDiaryVisits>(2);
    other->UpdateColumns(Ids({service}));
    settle();
    other->ProcessCommand(57607);
    settle();
    shown = forms();
    ASSERT_EQ(shown.size(), 1u);
    // The reused form must drop the two columns of the first sheet. The one left takes the full 21
    // cm.
    EXPECT_EQ(shown[0]->GetDialog().m_arrColumns.GetSize(), 1);
    EXPECT_NE(CString(shown[0]->m_html.GetString())
                  .ToUtf8()
                  .find("width:21.000000cm;' align=center valign=middle>Услуга</td>"),
              std::string::npos);
    // The documents go first, while the main window still exists. The pointer is cleared last, as
    // the frame object is gone after DestroyWindow.
    app.CloseAllDocuments(TRUE);
    main->DestroyWindow();
    app.m_pMainWnd = nullptr;
}

} // namespace

namespace {

// Reuses the data and helpers of the tests above and adds the saving of the host window as a
// picture.
class PagePictures : public CDDiaryVisitsTest {
protected:
    bool Save(const char* name) {
        // The grid lays its header out on a timer.
        platform::test::AdvanceClock(100);
        platform::test::RunUntilIdle();
        // The output folder comes from the environment, with a relative folder as the fallback,
        // and is created if it is not there.
        const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
        const std::filesystem::path out(dir != nullptr ? dir : "test-output");
        std::filesystem::create_directories(out);
        ExpectDrawnWindowSound(host->m_hWnd);
        return platform::SaveTopLevelWindowPng(host->m_hWnd, (out / name).string().c_str());
    }
};

TEST_F(PagePictures, AVisitsPageWithItsTotalsAndARedirectionsPage) {
    const char16_t* codes[] = {u"abc0195m", u"xyz0280f", u"klm0370m", u"opq0488f", u"rst0599t"};
    std::vector<int> clients;
    for (const char16_t* code : codes)
        clients.push_back(AddClient(code));
    // The first two codes are those SetUp gave to anna and boris, so their ids take the first two
    // places.
    clients[0] = anna;
    clients[1] = boris;
    for (int r = 0; r < 5; ++r) {
        Visit(1, r, syringe, clients[static_cast<size_t>(r)], r + 1);
        if (r % 2 == 0)
            Visit(1, r, service, clients[static_cast<size_t>(r)], 1);
        // The last row gets 0, so it has neither tick nor result. Odd rows get 4 + 128 = 132 and
        // the other even ones 2 + 4 + 64 = 70, which puts two different results in the picture.
        Visit(1, r, hiv, clients[static_cast<size_t>(r)], r == 4 ? 0 : (r % 2 ? 4 | 128 : 2 | 4 | 64));
    }
    CDDiaryVisits* page = Open<CDDiaryVisits>(1);
    page->ShowWindow(SW_SHOW);
    // The syringe counts run from 1 to 5 and add up to 15.
    EXPECT_EQ(page->GetGrid().GetTotal(page->FindColumn({syringe, -1})), 15);
    EXPECT_TRUE(Save("visits-page.png"));
    // Both pages share the host window, so the first is hidden before the second is pictured.
    page->ShowWindow(SW_HIDE);

    AddDir(u"Консультация юриста", 0x70005, 2 | 4 | 32);
    AddDir(u"Тест на ВИЧ", 0x70006, 8 | 64 | 128 | 256);
    auto* redir = Open<CDDiaryRedir>(2);
    redir->ShowWindow(SW_SHOW);
    redir->GetGrid().SetItemText(0, redir->GetCountColumn(), u"3");
    // The first column holds its longest word, the kind "Проконсультирован" (and the bold names).
    {
        CClientDC dc(&redir->GetGrid());
        // The grid's font has to be selected for the measurement, or the width would be that of
        // the default font. The old font is put back before the device context is released.
        CFont* old = dc.SelectObject(redir->GetGrid().GetFont());
        const int word = dc.GetTextExtent(CString(u"Проконсультирован")).cx;
        dc.SelectObject(old);
        HDITEM item{};
        item.mask = HDI_WIDTH;
        ASSERT_TRUE(redir->GetGrid().GetHeaderCtrl()->GetItem(0, &item));
        // The column needs 5 units beyond the bare width of the text.
        EXPECT_GE(item.cxy, word + 5);
    }
    EXPECT_TRUE(Save("redirections-page.png"));
}

} // namespace
