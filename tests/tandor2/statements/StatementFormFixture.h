/*
 * Extends PagesFixture, whose SetUp makes the connection, the common tables and the host window.
 * SetUp here then swaps in a configuration with a project list, adds the statement header table
 * and stores the directory rows and clients whose ids the members keep. Tests either seed saved
 * statements with Statement, Visit and Redirect, or open a form with Open and fill it through
 * FillHeader, VisitsPage and Type. The period check, the modal scripts and cfgTandorSettings lie
 * outside the fixture object, so TearDown resets them before the base goes.
 */
#pragma once
// The statement form over the statement tables in a fresh database: a service point, a worker, a
// syringe and two clients, an open period from 2020 to 2030, the form opened as a list opens it,
// its header filled and its first sheet typed, and every statement table as text.

#include <cstdlib>
#include <string>
#include <vector>

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "platform/win/test/ModalScript.h"
#include "tandor2/shell/ProgramOptions.h"
#include "tandor2/statements/CDDiary.h"
#include "tandor2/statements/CDDiaryVisits.h"
#include "tests/tandor2/statements/StatementPagesFixture.h"

namespace pagestest {

// The open period of these tests: from 2020 to the end of 2030.
inline BOOL OpenPeriod(const COleDateTime& date) {
    // The status is tested first, so a null or invalid date is refused before its year is read.
    // Both years are inclusive: 31 December 2030 passes, 1 January 2031 does not.
    return date.GetStatus() == COleDateTime::valid && date.GetYear() >= 2020 && date.GetYear() <= 2030
               ? TRUE
               : FALSE;
}

class StatementFormFixture : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        // A fatal failure in the base only leaves the base's own SetUp, so it has to be checked
        // again here before any table is touched.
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
        // The base makes no dailyreport table, so statements can be stored only from this point
        // on.
        Run(u"CREATE TABLE dailyreport (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dDate DATE NULL, "
            u"nWorkPlace INT NULL, nWorker1 INT NULL, nWorker2 INT NULL, nWorker3 INT NULL, nProject INT "
            u"NULL, "
            u"cComment VARCHAR(255) NULL, nCrc INT NULL, bIsFolder TINYINT NOT NULL DEFAULT 0, nGroupID INT "
            u"NOT "
            u"NULL DEFAULT 0, nRegionDataID INT NOT NULL DEFAULT 0) ENGINE=InnoDB");
        Run(u"ALTER TABLE clientdata ADD COLUMN dLastVisitDate DATE NULL");
        // The last argument is nDirType: 1 for the place, 2 for the worker. The syringe keeps the
        // default 3 and is told apart by its nType.
        place = AddDir(u"Пункт", 0, 0, 0, 0, 1);
        worker = AddDir(u"Иванов", 0, 0, 0, 0, 2);
        syringe = AddDir(u"Шприц", 0x10001);
        anna = AddClient(u"abc0195m");
        boris = AddClient(u"xyz0280f");
        CDDiary::SetWorkPeriodCheck(&OpenPeriod);
        // The settings outlive a single test, so whatever is loaded is dropped before Init. The
        // loop below writes through cfgDiary, hence the assertion first.
        cfgTandorSettings.PreDestroy();
        cfgTandorSettings.Init(1);
        ASSERT_NE(cfgDiary, nullptr);
        for (auto* option : {&cfgDiary->LoadLastPlace, &cfgDiary->LoadLastWorker, &cfgDiary->LoadLastProject})
            option->Set(0);
    }
    // Runs even when SetUp stopped early. Unused modal answers are dropped so that the next test
    // cannot receive them, and the settings go while the connection is still open.
    void TearDown() override {
        CDDiary::SetWorkPeriodCheck(nullptr);
        platform::test::ClearModalScripts();
        cfgTandorSettings.PreDestroy();
        PagesFixture::TearDown();
    }

    // Leaves the other workers, the comment and nCrc NULL. Project 7 must stay in the
    // configuration's list above.
    int Statement(const char16_t* date, int nRegion = 0, int nGroup = 0) {
        CString sql;
        sql.Format(
            u"INSERT INTO dailyreport (dDate,nWorkPlace,nWorker1,nProject,nRegionDataID,nGroupID) VALUES "
            u"('%s',%d,%d,7,%d,%d)",
            date, place, worker, nRegion, nGroup);
        Run(sql);
        return std::stoi(Value(u"SELECT LAST_INSERT_ID()"));
    }
    void Visit(int nReport, int nVed, int nNPP, int nClient, int nCount, int nItem = 0) {
        // Zero stands for the syringe. Each call also adds a subheader row for the column (item,
        // -1), width 80, position 1; two visits of one item on one sheet therefore give two equal
        // subheader rows, and both show in Tables.
        const int item = nItem != 0 ? nItem : syringe;
        CString sql;
        sql.Format(u"INSERT INTO dailyvisits (nReportID,nVedID,NPP,nItem,nClientID,nCount) VALUES "
                   u"(%d,%d,%d,%d,%d,%d)",
                   nReport, nVed, nNPP, item, nClient, nCount);
        Run(sql);
        sql.Format(u"INSERT INTO dailyvisitssubhdr VALUES (%d,%d,%d,-1,80,1)", nReport, nVed, item);
        Run(sql);
    }
    void Redirect(int nReport, int nVed) {
        CString sql;
        // Count 3 under consult key 2. The table's unique key lets this succeed once for each
        // statement and sheet.
        sql.Format(u"INSERT INTO dailyredirects VALUES (%d,%d,%d,3,2)", nReport, nVed, syringe);
        Run(sql);
    }

    // The form for the action on the statement (-1 for a new one), opened as a list opens it.
    CDDiary* Open(EditActions action, int nID = -1) {
        CDXRecordSQL* record = AllocateSQLDXRecord(u"dailyreport", static_cast<ULONG>(nID), FALSE);
        EXPECT_NE(record, nullptr) << Errors();
        auto* form = new CDDiary;
        // The record and action are set before the window is created. Child id 2 keeps the form
        // apart from the base's diary, which is child 1 of the same host.
        form->SetDXRecord(record, action, nullptr, FALSE);
        EXPECT_TRUE(
            form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 600), host, 2, nullptr));
        // Sent by hand because the form is created directly; the queue is then drained so the test
        // gets a settled form.
        form->SendMessage(WM_INITIALUPDATE);
        platform::test::RunUntilIdle();
        return form;
    }
    template <class T> T* Control(CDDiary* form, UINT nID) { return dynamic_cast<T*>(form->GetDlgItem(nID)); }
    void FillHeader(CDDiary* form, int nYear) {
        // Sets 4 March of nYear: 2024 falls inside OpenPeriod, 2031 outside it.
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
        // The syringe's column must exist before FindColumn looks for it. Its key {syringe, -1} is
        // the pair Visit stores.
        page->UpdateColumns(ids);
        page->GetGrid().LoadCell(nRow, page->FindColumn(CDDiaryVisits::kClientKey),
                                 CString::FromUtf8(std::to_string(nClient)), nullptr);
        page->GetGrid().LoadCell(nRow, page->FindColumn({syringe, -1}), count, nullptr);
    }
    // Every statement table as text, to compare before and after a refused save.
    std::vector<std::string> Tables() {
        std::vector<std::string> all;
        // Sorting makes two snapshots comparable. Only the listed columns count: a changed
        // nWorker1 would not show.
        for (const char16_t* q :
             {u"SELECT ROWID,dDate,nWorkPlace,nCrc,nGroupID FROM dailyreport ORDER BY ROWID",
              u"SELECT nReportID,nVedID,NPP,nClientID,nCount FROM dailyvisits ORDER BY nReportID,nVedID,NPP",
              u"SELECT nReportID,nVedID FROM dailyvisitssubhdr ORDER BY nReportID,nVedID",
              u"SELECT nReportID,nVedID FROM dailyredirects ORDER BY nReportID,nVedID",
              u"SELECT ROWID,dLastVisitDate FROM clientdata ORDER BY ROWID"}) {
            // The marker precedes each table's rows, even when there are none, so a row cannot
            // pass for one of the next table.
            all.push_back("--");
            for (auto& row : Rows(q))
                all.push_back(row);
        }
        return all;
    }
    void AnswerSimilar(INT_PTR answer, int* asked) {
        platform::test::ScriptModal(
            platform::test::kModalMessageBox, [answer, asked](platform::test::ModalContext& ctx) -> INT_PTR {
                // The caller's counter is written when the box appears, so it must live until
                // then. Starting from 0, it stays 0 if the question never comes.
                ++*asked;
                EXPECT_NE(CString(ctx.text).Find(u"Похожая ведомость"), -1) << CString(ctx.text).ToUtf8();
                return answer;
            });
    }

    // Row ids, 0 until SetUp inserts the rows. Directory and client ids come from different tables
    // and may be equal numbers.
    int place = 0, worker = 0, syringe = 0, anna = 0, boris = 0;
};

} // namespace pagestest
