// The statement form over the statement tables: its tabs and sheet numbers, the header's last-used
// values, and the save in one transaction with the similar-statement question, removal and copy.

#include "tandor2/statements/CDDiary.h"

#include <cstdlib>
#include <filesystem>

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/shell/ProgramOptions.h"
#include "tandor2/statements/CDDiaryRedir.h"
#include "tandor2/statements/CDDiaryVisits.h"
#include "tests/tandor2/statements/StatementPagesFixture.h"

namespace {

using namespace pagestest;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// The open period of these tests: from 2020 to the end of 2030.
BOOL OpenPeriod(const COleDateTime& date) {
    return date.GetStatus() == COleDateTime::valid && date.GetYear() >= 2020 && date.GetYear() <= 2030 ? TRUE
                                                                                                       : FALSE;
}

class CDDiaryTest : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        if (HasFatalFailure() || !IsOpen())
            return;
        app.EmptyConfig();
        auto* config = dynamic_cast<xConfiguration*>(app.GetConfig());
        ASSERT_TRUE(config->GetParser()->ParseXML(
            u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' Codepage='1049'>"
            u"<PrjList><Item ID='7' Title='Основной'/><Item ID='8' Title='Второй'/></PrjList>"
            u"</Language></Configuration>",
            nullptr, FALSE))
            << config->GetErrorString().ToUtf8();
        Run(u"CREATE TABLE dailyreport (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dDate DATE NULL, "
            u"nWorkPlace INT NULL, nWorker1 INT NULL, nWorker2 INT NULL, nWorker3 INT NULL, nProject INT NULL, "
            u"cComment VARCHAR(255) NULL, nCrc INT NULL, bIsFolder TINYINT NOT NULL DEFAULT 0, nGroupID INT NOT "
            u"NULL DEFAULT 0, nRegionDataID INT NOT NULL DEFAULT 0) ENGINE=InnoDB");
        Run(u"ALTER TABLE clientdata ADD COLUMN dLastVisitDate DATE NULL");
        place = AddDir(u"Пункт", 0, 0, 0, 0, 1);
        worker = AddDir(u"Иванов", 0, 0, 0, 0, 2);
        syringe = AddDir(u"Шприц", 0x10001);
        anna = AddClient(u"abc0195m");
        boris = AddClient(u"xyz0280f");
        CDDiary::SetWorkPeriodCheck(&OpenPeriod);
        cfgTandorSettings.PreDestroy();
        cfgTandorSettings.Init(1);
        ASSERT_NE(cfgDiary, nullptr);
        for (auto* option : {&cfgDiary->LoadLastPlace, &cfgDiary->LoadLastWorker, &cfgDiary->LoadLastProject})
            option->Set(0);
    }
    void TearDown() override {
        CDDiary::SetWorkPeriodCheck(nullptr);
        platform::test::ClearModalScripts();
        cfgTandorSettings.PreDestroy();
        PagesFixture::TearDown();
    }

    int Statement(const char16_t* date, int nRegion = 0, int nGroup = 0) {
        CString sql;
        sql.Format(u"INSERT INTO dailyreport (dDate,nWorkPlace,nWorker1,nProject,nRegionDataID,nGroupID) VALUES "
                   u"('%s',%d,%d,7,%d,%d)",
                   date, place, worker, nRegion, nGroup);
        Run(sql);
        return std::stoi(Value(u"SELECT LAST_INSERT_ID()"));
    }
    void Visit(int nReport, int nVed, int nNPP, int nClient, int nCount, int nItem = 0) {
        const int item = nItem != 0 ? nItem : syringe;
        CString sql;
        sql.Format(u"INSERT INTO dailyvisits (nReportID,nVedID,NPP,nItem,nClientID,nCount) VALUES (%d,%d,%d,%d,%d,%d)",
                   nReport, nVed, nNPP, item, nClient, nCount);
        Run(sql);
        sql.Format(u"INSERT INTO dailyvisitssubhdr VALUES (%d,%d,%d,-1,80,1)", nReport, nVed, item);
        Run(sql);
    }
    void Redirect(int nReport, int nVed) {
        CString sql;
        sql.Format(u"INSERT INTO dailyredirects VALUES (%d,%d,%d,3,2)", nReport, nVed, syringe);
        Run(sql);
    }

    // The form for the action on the statement (-1 for a new one), opened as a list opens it.
    CDDiary* Open(EditActions action, int nID = -1) {
        CDXRecordSQL* record = AllocateSQLDXRecord(u"dailyreport", static_cast<ULONG>(nID), FALSE);
        EXPECT_NE(record, nullptr) << Errors();
        auto* form = new CDDiary;
        form->SetDXRecord(record, action, nullptr, FALSE);
        EXPECT_TRUE(form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 600), host, 2, nullptr));
        form->SendMessage(WM_INITIALUPDATE);
        platform::test::RunUntilIdle();
        return form;
    }
    template <class T> T* Control(CDDiary* form, UINT nID) { return dynamic_cast<T*>(form->GetDlgItem(nID)); }
    void FillHeader(CDDiary* form, int nYear) {
        Control<CDateTimeEditCtrl>(form, IDC_DIARY_DATE)->SetDate(CxOleDateTime(nYear, 3, 4, 0, 0, 0));
        Control<CxSqlComboList>(form, IDC_DIARY_PLACE)->Select(static_cast<long>(place));
        Control<CxSqlComboList>(form, IDC_DIARY_WORKER1)->Select(static_cast<long>(worker));
        Control<CxComboList>(form, IDC_DIARY_PROJECT)->Select(7L);
    }
    std::vector<std::string> Titles(CDDiary* form) {
        std::vector<std::string> out;
        for (int i = 0; i < form->GetTabs().GetItemCount(); ++i)
            out.push_back(CString(form->GetTabs().GetItemText(i)).ToUtf8());
        return out;
    }
    CDDiaryVisits* VisitsPage(CDDiary* form, int nTab) {
        form->GetTabs().SetCurSel(nTab);
        return dynamic_cast<CDDiaryVisits*>(form->GetTabs().GetTab(nTab));
    }
    void Type(CDDiaryVisits* page, int nRow, int nClient, const char16_t* count) {
        CxArray<int> ids;
        ids.Add(syringe);
        page->UpdateColumns(ids);
        page->GetGrid().LoadCell(nRow, page->FindColumn(CDDiaryVisits::kClientKey),
                                 CString::FromUtf8(std::to_string(nClient)), nullptr);
        page->GetGrid().LoadCell(nRow, page->FindColumn({syringe, -1}), count, nullptr);
    }
    // Every statement table as text, to compare before and after a refused save.
    std::vector<std::string> Tables() {
        std::vector<std::string> all;
        for (const char16_t* q :
             {u"SELECT ROWID,dDate,nWorkPlace,nCrc,nGroupID FROM dailyreport ORDER BY ROWID",
              u"SELECT nReportID,nVedID,NPP,nClientID,nCount FROM dailyvisits ORDER BY nReportID,nVedID,NPP",
              u"SELECT nReportID,nVedID FROM dailyvisitssubhdr ORDER BY nReportID,nVedID",
              u"SELECT nReportID,nVedID FROM dailyredirects ORDER BY nReportID,nVedID",
              u"SELECT ROWID,dLastVisitDate FROM clientdata ORDER BY ROWID"}) {
            all.push_back("--");
            for (auto& row : Rows(q))
                all.push_back(row);
        }
        return all;
    }
    void AnswerSimilar(INT_PTR answer, int* asked) {
        ScriptModal(platform::test::kModalMessageBox, [answer, asked](ModalContext& ctx) -> INT_PTR {
            ++*asked;
            EXPECT_NE(CString(ctx.text).Find(u"Похожая ведомость"), -1) << CString(ctx.text).ToUtf8();
            return answer;
        });
    }

    int place = 0, worker = 0, syringe = 0, anna = 0, boris = 0;
};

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
                  (std::vector<std::string>{"2024-03-04," + std::to_string(place) + "," + std::to_string(worker) +
                                            ",7,1"}));
        EXPECT_EQ(Rows(u"SELECT nReportID,nVedID,nClientID,nCount FROM dailyvisits"),
                  (std::vector<std::string>{id + ",0," + std::to_string(anna) + ",3"}));
        EXPECT_EQ(Value(u"SELECT dLastVisitDate FROM clientdata WHERE ROWID=" + CString::FromUtf8(std::to_string(anna))),
                  "2024-03-04");
    }
    struct Case {
        const char* name;
        int nYear;          // 0: no date
        bool bPlace;        // the service point chosen
        bool bFailingPage;  // a trigger makes the sheet's insert fail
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

TEST_F(CDDiaryTest, ASimilarStatementIsAskedAboutOnlyWhenBothHaveAChecksum) {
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
    // Another organisation's statement gets no checksum here and asks nothing.
    {
        const int other = Statement(u"2024-03-04", 5);
        Visit(other, 0, 0, anna, 3);
        CDDiary* form = Open(eaChangeRecord, other);
        EXPECT_EQ(form->Apply(), 1) << Errors();
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(Value(u"SELECT nCrc FROM dailyreport WHERE ROWID=" + CString::FromUtf8(std::to_string(other))),
                  "NULL");
    }
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(CDDiaryTest, OutsideTheOpenPeriodAStatementOpensReadOnly) {
    const int old = Statement(u"2019-12-31");
    CDDiary* form = Open(eaChangeRecord, old);
    EXPECT_TRUE(form->isReadOnly());
    EXPECT_NE(Errors().find("Дата выходит за рамки открытого периода"), std::string::npos);
    EXPECT_EQ(form->Apply(), 0);
}

TEST_F(CDDiaryTest, RemovalTakesTheSheetsAndCopyTakesEverySheet) {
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
    // The copy is saved with only its first page ever shown.
    {
        CDDiary* form = Open(eaCopyRecord, source);
        ASSERT_EQ(form->GetTabs().GetItemCount(), 3);
        int asked = 0;
        AnswerSimilar(IDYES, &asked);
        ASSERT_EQ(form->Apply(), 1) << Errors();
        EXPECT_EQ(asked, 1);
        const CString copy = form->GetStatementID();
        ASSERT_NE(copy, CString::FromUtf8(std::to_string(source)));
        EXPECT_EQ(Rows(u"SELECT nVedID,nClientID,nCount FROM dailyvisits WHERE nReportID=" + copy + u" ORDER BY nVedID"),
                  (std::vector<std::string>{"0," + std::to_string(anna) + ",2", "2," + std::to_string(boris) + ",4"}));
        EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyredirects WHERE nReportID=" + copy), "1");
        EXPECT_EQ(Value(u"SELECT nGroupID FROM dailyreport WHERE ROWID=" + copy), std::to_string(folder));
        EXPECT_EQ(Value(u"SELECT dLastVisitDate FROM clientdata WHERE ROWID=" + CString::FromUtf8(std::to_string(boris))),
                  "2024-02-02");
        // The copy goes again: boris keeps the source's date.
        CDDiary* removal = Open(eaRemoveRecord, _wtol(copy.GetString()));
        ASSERT_EQ(removal->Apply(), 1) << Errors();
        for (const char16_t* table : {u"dailyvisits", u"dailyvisitssubhdr", u"dailyredirects"})
            EXPECT_EQ(Value(CString(u"SELECT COUNT(*) FROM ") + table + u" WHERE nReportID=" + copy), "0") << CString(table).ToUtf8();
    }
    // The source goes: anna is left with the older statement, boris with no visit.
    CDDiary* removal = Open(eaRemoveRecord, source);
    ASSERT_EQ(removal->Apply(), 1) << Errors();
    EXPECT_EQ(Rows(u"SELECT ROWID,dLastVisitDate FROM clientdata ORDER BY ROWID"),
              (std::vector<std::string>{std::to_string(anna) + ",2022-01-01", std::to_string(boris) + ",NULL"}));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits WHERE nReportID=" + CString::FromUtf8(std::to_string(source))), "0");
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

TEST_F(CDDiaryTest, PicturesOfANewAndAReopenedStatement) {
    diary->ShowWindow(SW_HIDE);
    auto save = [this](const char* name) {
        platform::test::AdvanceClock(100);
        platform::test::RunUntilIdle();
        const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
        const std::filesystem::path out(dir != nullptr ? dir : "test-output");
        std::filesystem::create_directories(out);
        return platform::SaveTopLevelWindowPng(host->m_hWnd, (out / name).string().c_str());
    };
    CDDiary* fresh = Open(eaAddRecord);
    FillHeader(fresh, 2024);
    EXPECT_TRUE(save("statement-new.png"));
    fresh->ShowWindow(SW_HIDE);

    const int s = Statement(u"2024-05-06");
    Visit(s, 0, 0, anna, 1);
    Visit(s, 0, 1, boris, 3);
    Redirect(s, 1);
    Visit(s, 3, 0, boris, 2);
    Open(eaChangeRecord, s);
    EXPECT_TRUE(save("statement-three-tabs.png"));
}

} // namespace
