// The statement form over the statement tables: its tabs and sheet numbers, the header's last-used
// values, the save in one transaction with the similar-statement question, removal and copy, and
// Escape in a combo cell of its grid.

#include "tandor2/statements/CDDiary.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/controls/CxComboBase.h"
#include "pelmarlib/controls/CSizer.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/database/StatementChecksum.h"
#include "tandor2/shell/ProgramOptions.h"
#include "tandor2/statements/CDDiaryRedir.h"
#include "tandor2/statements/CDDiaryVisits.h"
#include "tests/tandor2/statements/StatementFormFixture.h"
#include "pelmarlib/controls/CSizer.h"
#include "tests/support/ControlLayout.h"

namespace {

using namespace pagestest;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class CDDiaryTest : public StatementFormFixture {};

TEST_F(CDDiaryTest, NewPagesShareOneSheetCounterAndReopenedSheetsComeVisitsFirst) {
    CDDiary* form = Open(eaAddRecord);
    EXPECT_EQ(Titles(form), (std::vector<std::string>{"Визиты"}));
    EXPECT_EQ(form->GetTabs().GetCurrentIndex(), 0);
    form->ProcessCommand(ID_DIARY_ADD_VISITS);
    EXPECT_EQ(form->GetTabs().GetCurrentIndex(), 1);
    // The button's menu offers the referral page too; it does not become current.
    int menus = 0;
    ScriptModal(platform::test::kModalPopupMenu, [&menus](ModalContext&) -> INT_PTR {
        ++menus;
        return ID_DIARY_ADD_REDIR;
    });
    form->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DIARY_ADDPAGE, BN_CLICKED),
                      reinterpret_cast<LPARAM>(form->GetDlgItem(IDC_DIARY_ADDPAGE)->m_hWnd));
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(Titles(form), (std::vector<std::string>{"Визиты", "Визиты 2", "Переадресация 3"}));
    EXPECT_EQ(form->GetTabs().GetCurrentIndex(), 1);
    EXPECT_NE(dynamic_cast<CDDiaryRedir*>(form->GetTabs().GetTab(2)), nullptr);

    const int s = Statement(u"2024-05-06");
    Visit(s, 0, 0, anna, 1);
    Redirect(s, 1);
    Visit(s, 3, 0, boris, 2);
    CDDiary* reopened = Open(eaChangeRecord, s);
    EXPECT_EQ(Titles(reopened), (std::vector<std::string>{"Визиты", "Визиты 4", "Переадресация 2"}));
    EXPECT_EQ(reopened->TakeSheetNumber(), 4);

    // The client on the second visits page: its tab becomes current and its row is selected.
    reopened->SelectClient(boris);
    EXPECT_EQ(reopened->GetTabs().GetCurrentIndex(), 1);
    reopened->SelectClient(AddClient(u"nobody00m"));
    EXPECT_EQ(reopened->GetTabs().GetCurrentIndex(), 1) << "a client on no page selects nothing";
}

TEST_F(CDDiaryTest, HeaderChoicesAreRememberedAndPrefillANewStatementWhenAsked) {
    SetLastPlace(-1);
    SetLastWorker(-1);
    SetLastProject(-1);
    CDDiary* form = Open(eaAddRecord);
    FillHeader(form, 2024);
    // Cancelled or not, the choice is already written.
    form->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DIARY_PLACE, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(form->GetDlgItem(IDC_DIARY_PLACE)->m_hWnd));
    EXPECT_EQ(GetLastPlace(), place);
    EXPECT_EQ(GetLastWorker(), worker);
    EXPECT_EQ(GetLastProject(), 7);

    for (int bOn : {0, 1}) {
        SCOPED_TRACE(bOn);
        for (auto* option : {&cfgDiary->LoadLastPlace, &cfgDiary->LoadLastWorker, &cfgDiary->LoadLastProject})
            option->Set(bOn);
        CDDiary* fresh = Open(eaAddRecord);
        const long expected = bOn ? place : -1;
        EXPECT_EQ(Control<CxSqlComboList>(fresh, IDC_DIARY_PLACE)->GetRowID(nullptr), expected);
        EXPECT_EQ(Control<CxSqlComboList>(fresh, IDC_DIARY_WORKER1)->GetRowID(nullptr), bOn ? worker : -1);
        EXPECT_EQ(Control<CxComboList>(fresh, IDC_DIARY_PROJECT)->GetRowID(nullptr), bOn ? 7 : -1);
    }
}

TEST_F(CDDiaryTest, SavingWritesEverythingInOneTransactionOrNothing) {
    Run(u"UPDATE clientdata SET dLastVisitDate='2019-01-01'");
    // A new statement: header, sheet, checksum and the last visit date.
    {
        CDDiary* form = Open(eaAddRecord);
        FillHeader(form, 2024);
        Type(VisitsPage(form, 0), 0, anna, u"3");
        ASSERT_EQ(form->Apply(), 1) << Errors();
        const std::string id = form->GetStatementID().ToUtf8();
        EXPECT_EQ(Rows(u"SELECT dDate,nWorkPlace,nWorker1,nProject,nCrc IS NOT NULL FROM dailyreport"),
                  (std::vector<std::string>{"2024-03-04," + std::to_string(place) + "," +
                                            std::to_string(worker) + ",7,1"}));
        EXPECT_EQ(Rows(u"SELECT nReportID,nVedID,nClientID,nCount FROM dailyvisits"),
                  (std::vector<std::string>{id + ",0," + std::to_string(anna) + ",3"}));
        EXPECT_EQ(Value(u"SELECT dLastVisitDate FROM clientdata WHERE ROWID=" +
                        CString::FromUtf8(std::to_string(anna))),
                  "2024-03-04");
    }
    struct Case {
        const char* name;
        int nYear;         // 0: no date
        bool bPlace;       // the service point chosen
        bool bFailingPage; // a trigger makes the sheet's insert fail
    } const refused[] = {
        {"no service point", 2024, false, false},
        {"a date outside the open period", 2019, true, false},
        {"a sheet that cannot be written", 2024, true, true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        if (c.bFailingPage)
            Run(u"CREATE TRIGGER refuse BEFORE INSERT ON dailyvisits FOR EACH ROW SIGNAL SQLSTATE '45000' "
                u"SET MESSAGE_TEXT='refused'");
        const auto before = Tables();
        CDDiary* form = Open(eaAddRecord);
        FillHeader(form, c.nYear);
        if (!c.bPlace)
            Control<CxSqlComboList>(form, IDC_DIARY_PLACE)->SetWindowText(u"");
        Type(VisitsPage(form, 0), 0, boris, u"2");
        EXPECT_EQ(form->Apply(), 0);
        EXPECT_EQ(Tables(), before);
        EXPECT_EQ(form->GetStatementID(), u"-1") << "the next OK writes the statement anew";
        // The form keeps what was typed.
        auto* page = dynamic_cast<CDDiaryVisits*>(form->GetTabs().GetTab(0));
        CxString cell;
        page->GetGrid().SaveCell(0, page->FindColumn({syringe, -1}), cell, nullptr);
        EXPECT_EQ(cell.ToUtf8(), "2");
        if (c.bFailingPage)
            Run(u"DROP TRIGGER refuse");
        app.ClearErrors();
    }
}

// A save the server keeps refusing for locks (another workstation holding the client's row past
// the wait, or a deadlock every time it runs) stores nothing and is told in the program's words,
// not the server's; once the other workstation is done, the same OK saves.
TEST_F(CDDiaryTest, ASaveRefusedForLocksIsToldInTheProgramsWordsAndStoresNothing) {
    const CString a = CString::FromUtf8(std::to_string(anna));
    Run(u"SET SESSION innodb_lock_wait_timeout=1");
    struct Case {
        const char* name;
        bool bDeadlock; // a trigger answers as the server answers a deadlock's victim
    } const cases[] = {{"a lock held past the wait", false}, {"a deadlock at every attempt", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CxMySQL> other;
        if (c.bDeadlock) {
            Run(u"CREATE TRIGGER victim BEFORE UPDATE ON clientdata FOR EACH ROW SIGNAL SQLSTATE '40001' SET "
                u"MYSQL_ERRNO=1213, MESSAGE_TEXT='Deadlock found when trying to get lock'");
        } else {
            other = Connect();
            Run(*other, u"START TRANSACTION");
            Run(*other, u"SELECT ROWID FROM clientdata WHERE ROWID=" + a + u" FOR UPDATE");
        }
        const auto before = Tables();
        CDDiary* form = Open(eaAddRecord);
        FillHeader(form, 2024);
        Type(VisitsPage(form, 0), 0, anna, u"3");
        EXPECT_EQ(form->Apply(), 0);
        const std::string told = Errors();
        EXPECT_NE(
            told.find("Ведомость не сохранена: база данных занята сохранением на других рабочих местах"),
            std::string::npos)
            << told;
        EXPECT_EQ(told.find("Deadlock"), std::string::npos) << told;
        EXPECT_EQ(told.find("Lock wait"), std::string::npos) << told;
        EXPECT_EQ(Tables(), before);
        app.ClearErrors();
        if (c.bDeadlock)
            Run(u"DROP TRIGGER victim");
        else
            Run(*other, u"ROLLBACK");
        EXPECT_EQ(form->Apply(), 1) << Errors();
        EXPECT_EQ(Value(u"SELECT dLastVisitDate FROM clientdata WHERE ROWID=" + a), "2024-03-04");
        form->DestroyWindow();
        Run(u"DELETE FROM dailyreport");
        Run(u"DELETE FROM dailyvisits");
        Run(u"DELETE FROM dailyvisitssubhdr");
        Run(u"UPDATE clientdata SET dLastVisitDate=NULL");
    }
}

// The last visit dates a save writes after locking the clients equal those of the one joined
// update that other writers run: the latest statement holding each client, a date of none kept.
TEST_F(CDDiaryTest, TheLastVisitsOfASaveEqualThoseOfTheJoinedUpdate) {
    const int carl = AddClient(u"cde0377m");
    const int dora = AddClient(u"efg0466f");
    const int s1 = Statement(u"2023-05-01");
    const int s2 = Statement(u"2024-01-15");
    const int s3 = Statement(u"2022-07-07");
    Visit(s1, 0, 0, anna, 1);
    Visit(s2, 0, 0, anna, 2);
    Visit(s3, 1, 3, anna, 2);
    Visit(s3, 0, 0, boris, 5);
    Visit(s1, 0, 1, carl, 1);
    Run(u"UPDATE clientdata SET dLastVisitDate='2024-01-15' WHERE ROWID=" +
        CString::FromUtf8(std::to_string(anna)));
    Run(u"UPDATE clientdata SET dLastVisitDate='2021-02-02' WHERE ROWID IN (" +
        CString::FromUtf8(std::to_string(boris) + "," + std::to_string(dora)) + u")");
    const std::set<int> clients{anna, boris, carl, dora, 999999};
    const auto lastVisits = [&](bool bReadCommitted) {
        EXPECT_TRUE(bReadCommitted ? SQL().StartReadCommittedTransaction() : SQL().StartTransaction());
        EXPECT_EQ(SQL().ReadsCommitted(), bReadCommitted);
        EXPECT_TRUE(CDDiary::UpdateLastVisits(clients)) << Errors();
        auto rows = Rows(u"SELECT ROWID,dLastVisitDate FROM clientdata ORDER BY ROWID");
        SQL().Rollback();
        return rows;
    };
    const auto joined = lastVisits(false);
    EXPECT_EQ(joined, (std::vector<std::string>{
                          std::to_string(anna) + ",2024-01-15", std::to_string(boris) + ",2022-07-07",
                          std::to_string(carl) + ",2023-05-01", std::to_string(dora) + ",2021-02-02"}));
    EXPECT_EQ(lastVisits(true), joined);
    EXPECT_FALSE(SQL().ReadsCommitted());
}

// Two workstations change the same count of one statement: the first save writes the row over in
// place, and the second, opened before it, is refused and stores nothing.
TEST_F(CDDiaryTest, AStatementChangedOnAnotherWorkstationIsNotSavedOver) {
    const int stored = Statement(u"2024-03-04");
    Visit(stored, 0, 0, anna, 3);
    // Saved once by the form, so that its header is stored as the form writes it.
    CDDiary* once = Open(eaChangeRecord, stored);
    ASSERT_EQ(once->Apply(), 1) << Errors();
    once->DestroyWindow();
    const std::string id = Value(u"SELECT ROWID FROM dailyvisits");
    CDDiary* first = Open(eaChangeRecord, stored);
    CDDiary* second = Open(eaChangeRecord, stored);
    for (auto [form, count] : {std::pair{first, u"5"}, std::pair{second, u"6"}}) {
        CDDiaryVisits* page = VisitsPage(form, 0);
        page->GetGrid().LoadCell(0, page->FindColumn({syringe, -1}), count, nullptr);
    }
    ASSERT_EQ(first->Apply(), 1) << Errors();
    EXPECT_EQ(Rows(u"SELECT ROWID,nCount FROM dailyvisits"), std::vector<std::string>{id + ",5"});
    const auto before = Tables();
    EXPECT_EQ(second->Apply(), 0);
    EXPECT_NE(Errors().find("изменена на другом рабочем месте"), std::string::npos);
    EXPECT_EQ(Tables(), before);
    first->DestroyWindow();
    second->DestroyWindow();
}

// The checksum a save stores, computed from what its pages wrote where they hold every visit of
// the statement, is the one the server's rows give.
TEST_F(CDDiaryTest, TheStoredChecksumIsTheOneTheStoredRowsGive) {
    const int needle = AddDir(u"Игла", 0x20001);
    // Cells of one page: row, client, the syringe's and the needle's counts ("" for none).
    struct Cell {
        int nRow;
        bool bAnna;
        const char16_t* syringes;
        const char16_t* needles;
    };
    const auto type = [&](CDDiaryVisits* page, const std::vector<Cell>& cells) {
        CxArray<int> ids;
        ids.Add(syringe);
        ids.Add(needle);
        page->UpdateColumns(ids);
        for (const Cell& c : cells) {
            page->GetGrid().LoadCell(c.nRow, page->FindColumn(CDDiaryVisits::kClientKey),
                                     CString::FromUtf8(std::to_string(c.bAnna ? anna : boris)), nullptr);
            page->GetGrid().LoadCell(c.nRow, page->FindColumn({syringe, -1}), c.syringes, nullptr);
            page->GetGrid().LoadCell(c.nRow, page->FindColumn({needle, -1}), c.needles, nullptr);
        }
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Cell>> pages;
    } const cases[] = {
        {"one page, items across rows",
         {{{0, true, u"3", u"1"}, {1, false, u"", u"7"}, {2, true, u"2", u""}}}},
        {"no visits", {{}}},
        {"two pages apart", {{{0, true, u"3", u""}}, {{1, false, u"", u"4"}}}},
        {"two pages on one row and item", {{{0, true, u"3", u"5"}}, {{0, false, u"6", u""}}}},
    };
    int nDay = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDDiary* form = Open(eaAddRecord);
        FillHeader(form, 2024);
        Control<CDateTimeEditCtrl>(form, IDC_DIARY_DATE)->SetDate(CxOleDateTime(2024, 4, nDay++, 0, 0, 0));
        for (size_t i = 0; i < c.pages.size(); ++i) {
            if (i > 0)
                form->ProcessCommand(ID_DIARY_ADD_VISITS);
            type(VisitsPage(form, static_cast<int>(i)), c.pages[i]);
        }
        ASSERT_EQ(form->Apply(), 1) << Errors();
        const CString id = form->GetStatementID();
        const std::string stored = Value(u"SELECT nCrc FROM dailyreport WHERE ROWID=" + id);
        EXPECT_NE(stored, "NULL");
        Run(u"UPDATE dailyreport SET nCrc=NULL WHERE ROWID=" + id);
        ASSERT_EQ(BuildCRC(nullptr, FALSE), 1);
        EXPECT_EQ(Value(u"SELECT nCrc FROM dailyreport WHERE ROWID=" + id), stored);
        form->DestroyWindow();
    }
}

TEST_F(CDDiaryTest, ASimilarStatementIsAskedAboutByItsChecksumANullOneReadingAsZero) {
    const int stored = Statement(u"2024-03-04");
    Visit(stored, 0, 0, anna, 3);
    ASSERT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport"), "1");
    int asked = 0;
    // No: every table as it was, the form open with its values.
    {
        CDDiary* form = Open(eaAddRecord);
        FillHeader(form, 2024);
        Type(VisitsPage(form, 0), 0, anna, u"3");
        const auto before = Tables();
        AnswerSimilar(IDNO, &asked);
        EXPECT_EQ(form->Apply(), 0);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(Tables(), before);
        // Yes saves it.
        AnswerSimilar(IDYES, &asked);
        EXPECT_EQ(form->Apply(), 1) << Errors();
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport"), "2");
    }
    // A change whose checksum matches only itself asks nothing.
    {
        Run(u"DELETE FROM dailyreport WHERE ROWID<>" + CString::FromUtf8(std::to_string(stored)));
        CDDiary* form = Open(eaChangeRecord, stored);
        EXPECT_EQ(form->Apply(), 1) << Errors();
        EXPECT_EQ(asked, 2);
    }
    // Another organisation's statement gets no checksum here; its NULL reads as 0, which no other
    // statement has yet: nothing is asked.
    const int other = Statement(u"2024-03-04", 5);
    Visit(other, 0, 0, anna, 3);
    {
        CDDiary* form = Open(eaChangeRecord, other);
        EXPECT_EQ(form->Apply(), 1) << Errors();
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(
            Value(u"SELECT nCrc FROM dailyreport WHERE ROWID=" + CString::FromUtf8(std::to_string(other))),
            "NULL");
    }
    // Two loaded statements stored with checksum 0 are counted against it: the question comes, and
    // No stores nothing.
    for (const char16_t* date : {u"2023-01-01", u"2023-01-02"})
        Run(u"UPDATE dailyreport SET nCrc=0 WHERE ROWID=" +
            CString::FromUtf8(std::to_string(Statement(date, 6))));
    {
        CDDiary* form = Open(eaChangeRecord, other);
        Control<CxSqlComboList>(form, IDC_DIARY_WORKER2)->Select(static_cast<long>(worker));
        const auto before = Tables();
        AnswerSimilar(IDNO, &asked);
        EXPECT_EQ(form->Apply(), 0);
        EXPECT_EQ(asked, 3);
        EXPECT_EQ(Tables(), before);
    }
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(CDDiaryTest, OutsideTheOpenPeriodAStatementOpensReadOnly) {
    const int old = Statement(u"2019-12-31");
    Visit(old, 0, 0, anna, 4);
    Redirect(old, 1);
    CDDiary* form = Open(eaChangeRecord, old);
    EXPECT_TRUE(form->isReadOnly());
    // Shown at the form (which, with no main window here, holds the balloon), or still collected.
    const std::string said = app.GetToolTip()->GetShownText().ToUtf8() + Errors();
    EXPECT_NE(said.find("Дата выходит за рамки открытого периода"), std::string::npos) << said;
    // The pages take no edit: a typed digit, Del and the clearing command leave the cell alone.
    CDDiaryVisits* page = VisitsPage(form, 0);
    ASSERT_NE(page, nullptr);
    platform::test::RunUntilIdle();
    auto& grid = page->GetGrid();
    const int column = page->FindColumn({syringe, -1});
    ASSERT_GE(column, 0);
    auto cell = [&] {
        CxString text;
        grid.SaveCell(0, column, text, nullptr);
        return text.ToUtf8();
    };
    ASSERT_EQ(cell(), "4");
    grid.SelectItem(column, 0);
    grid.SetFocus();
    platform::test::RunUntilIdle();
    platform::test::TypeText(u"7");
    platform::test::PressKey(VK_DELETE);
    platform::test::RunUntilIdle();
    grid.ProcessCommand(ID_GRID_CLEAR);
    EXPECT_FALSE(grid.isEditActive());
    EXPECT_EQ(cell(), "4");
    EXPECT_EQ(form->IsModified(), 0);
    form->GetTabs().SetCurSel(1);
    auto* redirections = dynamic_cast<CDDiaryRedir*>(form->GetTabs().GetTab(1));
    ASSERT_NE(redirections, nullptr);
    EXPECT_TRUE(redirections->GetGrid().IsGridReadOnly());
    EXPECT_EQ(form->Apply(), 0);
}

// Escape in a combo cell of the visits grid goes to the cell: an open drop-down closes first, then
// the cell's editing ends with its stored value and the grid takes the focus; the statement stays.
// So also after Enter on a code found nowhere, which the cell refuses and keeps the focus for.
TEST_F(CDDiaryTest, EscapeInAComboCellClosesItsEditorNotTheStatement) {
    Run(u"DELETE FROM clientdata"); // no client the typed code could find
    CDDiary* form = Open(eaAddRecord);
    CDDiaryVisits* page = VisitsPage(form, 0);
    ASSERT_NE(page, nullptr);
    CxArray<int> ids;
    ids.Add(syringe);
    page->UpdateColumns(ids);
    platform::test::RunUntilIdle();
    auto& grid = page->GetGrid();
    const int client = page->FindColumn(CDDiaryVisits::kClientKey);
    ASSERT_GE(client, 0);
    grid.SelectItem(client, 0);
    grid.SetFocus();
    platform::test::RunUntilIdle();
    auto combo = [&]() -> CxComboBase* {
        CItemData* cell = grid.ItemsMapGetItemData(0, client, 0);
        return cell != nullptr ? dynamic_cast<CxComboBase*>(cell->GetInplacedObject()) : nullptr;
    };
    auto inCombo = [&] { return combo() != nullptr && ::IsChild(combo()->m_hWnd, ::GetFocus()); };
    auto comboText = [&] {
        CString text;
        combo()->GetWindowText(text);
        return text.ToUtf8();
    };
    auto key = [](int vk) {
        platform::test::PressKey(vk);
        platform::test::RunUntilIdle();
    };
    for (const bool bEnter : {false, true}) {
        SCOPED_TRACE(bEnter ? "after Enter" : "typed");
        ASSERT_NE(combo(), nullptr);
        combo()->SetFocus();
        platform::test::TypeText(u"q");
        platform::test::RunUntilIdle();
        ASSERT_NE(combo()->GetList(), nullptr);
        if (bEnter) {
            key(VK_RETURN);
            EXPECT_TRUE(inCombo());
        } else {
            key(VK_ESCAPE);
            EXPECT_EQ(combo()->GetList(), nullptr);
            EXPECT_TRUE(inCombo());
        }
        key(VK_ESCAPE);
        ASSERT_TRUE(::IsWindow(form->m_hWnd));
        EXPECT_EQ(::GetFocus(), grid.m_hWnd);
        ASSERT_NE(combo(), nullptr);
        EXPECT_EQ(comboText(), "");
    }
}

// A stored statement opened for change and gone through box by box without typing stays unchanged,
// so closing it asks nothing; a typed change still marks it.
TEST_F(CDDiaryTest, GoingThroughTheHeaderWithoutTypingLeavesAStoredStatementUnchanged) {
    const int s = Statement(u"2024-03-04");
    Visit(s, 0, 0, anna, 2);
    CDDiary* form = Open(eaChangeRecord, s);
    ASSERT_FALSE(form->isReadOnly()) << Errors();
    EXPECT_EQ(form->IsModified(), 0);
    for (UINT nID : {IDC_DIARY_DATE, IDC_DIARY_PLACE, IDC_DIARY_WORKER1, IDC_DIARY_WORKER2, IDC_DIARY_WORKER3,
                     IDC_DIARY_PROJECT, IDC_DIARY_COMMENT, IDC_DIARY_DATE}) {
        SCOPED_TRACE(nID);
        form->GetDlgItem(nID)->SetFocus();
        platform::test::RunUntilIdle();
        EXPECT_EQ(form->IsModified(), 0);
    }
    VisitsPage(form, 0)->GetGrid().SetFocus();
    platform::test::RunUntilIdle();
    EXPECT_EQ(form->IsModified(), 0);
    Control<CDateTimeEditCtrl>(form, IDC_DIARY_DATE)->SetDate(CxOleDateTime(2024, 3, 5, 0, 0, 0));
    platform::test::RunUntilIdle();
    EXPECT_NE(form->IsModified(), 0);
}

TEST_F(CDDiaryTest, RemovalTakesTheSheetsAndCopyTakesTheOpenedSheets) {
    const int older = Statement(u"2022-01-01");
    Visit(older, 0, 0, anna, 1);
    const int source = Statement(u"2024-02-02", 0, 0);
    Run(u"INSERT INTO dailyreport (bIsFolder,cComment) VALUES (1,'Папка')");
    const int folder = std::stoi(Value(u"SELECT LAST_INSERT_ID()"));
    Run(u"UPDATE dailyreport SET nGroupID=" + CString::FromUtf8(std::to_string(folder)) + u" WHERE ROWID=" +
        CString::FromUtf8(std::to_string(source)));
    Visit(source, 0, 0, anna, 2);
    Redirect(source, 1);
    // Another item: the checksum orders a statement's rows by item and row number only, which
    // two sheets share.
    Visit(source, 2, 0, boris, 4, AddDir(u"Игла", 0x20001));
    Run(u"UPDATE clientdata SET dLastVisitDate='2020-05-05'");
    // The copy is saved with only its first page ever shown: only that sheet is copied, and only
    // its client's last visit is taken again.
    {
        CDDiary* form = Open(eaCopyRecord, source);
        ASSERT_EQ(form->GetTabs().GetItemCount(), 3);
        ASSERT_EQ(form->GetTabs().GetCurrentIndex(), 0);
        int asked = 0;
        AnswerSimilar(IDYES, &asked);
        ASSERT_EQ(form->Apply(), 1) << Errors();
        EXPECT_EQ(asked, 0) << "the copy holds fewer rows than its source";
        const CString copy = form->GetStatementID();
        ASSERT_NE(copy, CString::FromUtf8(std::to_string(source)));
        EXPECT_EQ(Rows(u"SELECT nVedID,nClientID,nCount FROM dailyvisits WHERE nReportID=" + copy +
                       u" ORDER BY nVedID"),
                  (std::vector<std::string>{"0," + std::to_string(anna) + ",2"}));
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyredirects WHERE nReportID=" + copy), "0");
        EXPECT_EQ(Value(u"SELECT nGroupID FROM dailyreport WHERE ROWID=" + copy), std::to_string(folder));
        EXPECT_EQ(Rows(u"SELECT ROWID,dLastVisitDate FROM clientdata ORDER BY ROWID"),
                  (std::vector<std::string>{std::to_string(anna) + ",2024-02-02",
                                            std::to_string(boris) + ",2020-05-05"}));
        platform::test::ClearModalScripts();
        // The copy goes again: anna keeps the source's date.
        CDDiary* removal = Open(eaRemoveRecord, _wtol(copy.GetString()));
        ASSERT_EQ(removal->Apply(), 1) << Errors();
        for (const char16_t* table : {u"dailyvisits", u"dailyvisitssubhdr", u"dailyredirects"})
            EXPECT_EQ(Value(CString(u"SELECT COUNT(*) FROM ") + table + u" WHERE nReportID=" + copy), "0")
                << CString(table).ToUtf8();
    }
    // The source goes: anna is left with the older statement; boris has no visit left in any
    // statement and keeps the date he had.
    Run(u"UPDATE clientdata SET dLastVisitDate='2024-02-02'");
    CDDiary* removal = Open(eaRemoveRecord, source);
    ASSERT_EQ(removal->Apply(), 1) << Errors();
    EXPECT_EQ(Rows(u"SELECT ROWID,dLastVisitDate FROM clientdata ORDER BY ROWID"),
              (std::vector<std::string>{std::to_string(anna) + ",2022-01-01",
                                        std::to_string(boris) + ",2024-02-02"}));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits WHERE nReportID=" +
                    CString::FromUtf8(std::to_string(source))),
              "0");
}

TEST_F(CDDiaryTest, TheFormIsRegisteredForItsLinksAndTitledByTheDate) {
    app.InitStaticObjects(srgAll);
    CDXFormSelfReg* reg = CDXFormSelfReg::Find(u"CDDiary");
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(reg->GetFormTable(), u"dailyreport");
    EXPECT_EQ(CDXFormSelfReg::Find(reg->GetEditorClass(), u"dailyreport"), reg);
    app.PreDestroyStaticObjects();
    const int s = Statement(u"2024-05-06");
    CDDiary* form = Open(eaChangeRecord, s);
    EXPECT_EQ(form->GetDXRecord()->SFieldValue(u"dDate"), u"2024-05-06");
}

TEST_F(CDDiaryTest, TheHeaderLayoutTakesItsFrameAndLeavesEveryFieldInSight) {
    CDDiary* form = Open(eaAddRecord);
    // The frame belongs to the layout, which hides it: a frame left to the form's own controls
    // stays drawn over the comment.
    CWnd* frame = CWnd::FromHandlePermanent(form->GetDlgItem(IDC_DIARY_HEADER)->m_hWnd);
    EXPECT_NE(dynamic_cast<CSizer*>(frame), nullptr);
    EXPECT_FALSE(frame->IsWindowVisible());
    CRect client;
    form->GetClientRect(&client);
    for (UINT nID : {IDC_DIARY_DATE, IDC_DIARY_PLACE, IDC_DIARY_WORKER1, IDC_DIARY_WORKER2, IDC_DIARY_WORKER3,
                     IDC_DIARY_PROJECT, IDC_DIARY_COMMENT, 5190u}) {
        SCOPED_TRACE(nID);
        CWnd* field = form->GetDlgItem(nID);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->IsWindowVisible());
        CRect rc;
        field->GetWindowRect(&rc);
        form->ScreenToClient(&rc);
        EXPECT_GT(rc.Width(), 20);
        EXPECT_EQ(CRect().IntersectRect(&rc, &client), TRUE);
        for (CWnd* other = form->GetWindow(GW_CHILD); other != nullptr;
             other = other->GetWindow(GW_HWNDNEXT)) {
            if (other == field || !other->IsWindowVisible())
                continue;
            CRect orc, overlap;
            other->GetWindowRect(&orc);
            form->ScreenToClient(&orc);
            EXPECT_FALSE(overlap.IntersectRect(&rc, &orc)) << "covered by control " << other->GetDlgCtrlID();
        }
    }
}

TEST_F(CDDiaryTest, PicturesOfANewAndAReopenedStatement) {
    diary->ShowWindow(SW_HIDE);
    auto save = [this](const char* name) {
        platform::test::AdvanceClock(100);
        platform::test::RunUntilIdle();
        const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
        const std::filesystem::path out(dir != nullptr ? dir : "test-output");
        std::filesystem::create_directories(out);
        ExpectDrawnWindowSound(host->m_hWnd);
        return platform::SaveTopLevelWindowPng(host->m_hWnd, (out / name).string().c_str());
    };
    // The tabs the picture shows, by their captions.
    const auto tabs = [](CDDiary* form) {
        std::vector<std::string> out;
        for (int i = 0; i < form->GetTabs().GetItemCount(); ++i)
            out.push_back(CString(form->GetTabs().GetItemText(i)).ToUtf8());
        return out;
    };
    CDDiary* fresh = Open(eaAddRecord);
    FillHeader(fresh, 2024);
    // A new statement: its filled header over one empty visits page.
    EXPECT_EQ(tabs(fresh), std::vector<std::string>{"Визиты"});
    EXPECT_EQ(Control<CxSqlComboList>(fresh, IDC_DIARY_PLACE)->GetRowID(nullptr), place);
    EXPECT_TRUE(save("statement-new.png"));
    fresh->ShowWindow(SW_HIDE);

    const int s = Statement(u"2024-05-06");
    Visit(s, 0, 0, anna, 1);
    Visit(s, 0, 1, boris, 3);
    Redirect(s, 1);
    Visit(s, 3, 0, boris, 2);
    CDDiary* reopened = Open(eaChangeRecord, s);
    // Two visits pages and a redirections page, each named with its sheet; the first page's two clients.
    EXPECT_EQ(tabs(reopened), (std::vector<std::string>{"Визиты", "Визиты 4", "Переадресация 2"}));
    auto* first = dynamic_cast<CDDiaryVisits*>(reopened->GetTabs().GetTab(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetGrid().GetItemCount(), 2);
    EXPECT_TRUE(save("statement-three-tabs.png"));
}

} // namespace
