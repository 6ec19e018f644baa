// The daily statement's visits page on a sheet of 200 clients by 60 columns, on the benchmarks'
// data set (its clients, its plain materials and as many consultations counted per client, one
// column per kind, as make up the 60): loading the sheet into the page to the grid drawn, the
// column rebuild after a pack is loaded, and the page's save; then the statement form's whole save
// (header, that sheet and a referrals page, checksum, last visit dates, commit), alone and with
// 1 000 statements waiting for their checksum, unchanged (nothing to write but the header) and with
// every plain count changed, as a user saves it; and the first save on a database none of whose
// statements has its checksum yet (a fresh data set), which computes them all.
// Each save is checked: the statement's sheet rows and a stored checksum, else the run fails. The
// form's first save runs untimed before the timed ones (it computes the checksums the data set's
// statements lack), except in BM_FirstSaveWithEveryChecksumMissing, which times exactly that.
// Google Benchmark names a run with its iterations: filter one with a trailing slash, as in
// --benchmark_filter='BM_SaveStatement/'.
//
// It needs a server. Start the test server and point the benchmark at its socket:
//   D=$(mktemp -d) && bash scripts/testdb start $D
//   QT_QPA_PLATFORM=offscreen PELMAR_BENCH_MYSQL_SOCKET=$D/mysqld.sock build/default/bin/DiaryPagesBench
//   bash scripts/testdb stop $D
// The data set lives in the database named by PELMAR_BENCH_DATABASE (default
// pelmar_benchdata_sqllist); when it does not hold the full set the benchmark makes it first. The
// sheet goes under a statement id the data set does not use, and is removed at the end.
#include "bench/TempFolder.h"
#include "bench/WindowBench.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/orgs/WorkPeriod.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tandor2/statements/CDDiary.h"
#include "tandor2/statements/CDDiaryVisits.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using benchdataset::DatabaseName;
using benchdataset::Must;
using benchdataset::Open;

constexpr int kClients = 200;
constexpr int kColumns = 60;
constexpr int kStatement = 999999901;
constexpr UINT kDiaryDlg = 9701;

const DLGTEMPLATE kDiaryTemplate{.style = WS_CHILD,
                                 .exStyle = 0,
                                 .x = 0,
                                 .y = 0,
                                 .cx = 600,
                                 .cy = 400,
                                 .caption = u"",
                                 .fontName = u"MS Shell Dlg",
                                 .pointSize = 8,
                                 .items = nullptr,
                                 .itemCount = 0};
const platform::DialogRegistration s_diary(u"DiaryPagesBench", platform::ResourceModuleKind::Program,
                                           kDiaryDlg, kDiaryTemplate);

class BenchDiary : public CDDiary {
public:
    BenchDiary() : CDDiary(kDiaryDlg) {}
};

// The stored working period goes into a folder of the run's own, not the machine's shared one.
class BenchFolders : public CFolderMacroSource {
public:
    CString common;
    CString GetShellFolder(int nFolder) override {
        return nFolder == CSIDL_COMMON_APPDATA ? common : CFolderMacroSource::GetShellFolder(nFolder);
    }
};

CxMySQL* g_main = nullptr;
BenchDiary* g_diary = nullptr;
CxArray<int> g_materials;
// The first this many of g_materials are plain materials, one column each.
INT_PTR g_plainMaterials = 0;

std::unique_ptr<CDDiaryVisits> OpenPage() {
    auto page = std::make_unique<CDDiaryVisits>();
    page->SetVedID(0);
    page->Create(page->GetResourceID(), g_diary);
    page->MoveWindow(CRect(0, 0, 1000, 640));
    page->ShowWindow(SW_SHOW);
    return page;
}

void Close(std::unique_ptr<CDDiaryVisits>& page) {
    page->DestroyWindow();
    page.reset();
}

void BM_LoadSheetToTheGridDrawn(benchmark::State& state) {
    for (auto _ : state) {
        auto page = OpenPage();
        page->GetGrid().RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        state.PauseTiming();
        if (page->GetGrid().GetItemCount() < kClients)
            state.SkipWithError("the sheet did not load");
        Close(page);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadSheetToTheGridDrawn)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_UpdateColumnsAfterAPack(benchmark::State& state) {
    auto page = OpenPage();
    for (auto _ : state)
        page->UpdateColumns(g_materials);
    state.counters["columns"] = page->GetGrid().GetAllColumnsCount();
    Close(page);
}
BENCHMARK(BM_UpdateColumnsAfterAPack)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ApplySheet(benchmark::State& state) {
    auto page = OpenPage();
    for (auto _ : state) {
        Must(*g_main, u"START TRANSACTION");
        if (page->Apply() != 1)
            state.SkipWithError("the sheet was not saved");
        Must(*g_main, u"COMMIT");
    }
    CxResult rows = g_main->QueryEx(u"SELECT COUNT(*) FROM dailyvisits WHERE nReportID=%d", kStatement);
    state.counters["rows"] = rows.FetchRow(0) ? rows.LFieldValue(static_cast<LONG>(0)) : 0;
    Close(page);
}
BENCHMARK(BM_ApplySheet)->Unit(benchmark::kMillisecond)->Iterations(10);

CDDiary* g_form = nullptr;

CFrameWnd* g_host = nullptr;

// Opened when the first save runs: the sheet's own benchmarks before it change the statement, and
// the form refuses to save over a statement changed since it read it.
void OpenForm() {
    if (g_form != nullptr)
        return;
    g_form = new CDDiary;
    g_form->SetDXRecord(AllocateSQLDXRecord(u"dailyreport", kStatement, FALSE), eaChangeRecord, nullptr,
                        FALSE);
    g_form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1010, 650), g_host, 2, nullptr);
    g_form->SendMessage(WM_INITIALUPDATE);
    g_form->GetTabs().SetCurSel(0);
    g_form->ProcessCommand(ID_DIARY_ADD_REDIR);
    g_form->GetTabs().CreateTabWindow(g_form->GetTabs().GetItemCount() - 1);
}

// The statement as stored after a save: its visit rows and whether its checksum is stored.
bool SavedAsExpected(benchmark::State& state) {
    CxResult stored = g_main->QueryEx(u"SELECT (SELECT COUNT(*) FROM dailyvisits WHERE nReportID=%d),"
                                      u"(SELECT nCrc IS NOT NULL FROM dailyreport WHERE ROWID=%d),"
                                      u"(SELECT COUNT(*) FROM dailyreport WHERE nCrc IS NULL AND "
                                      u"IFNULL(bIsFolder,0)=0 AND nRegionDataID=0)",
                                      kStatement, kStatement);
    if (!stored.isValid() || !stored.FetchRow(0)) {
        state.SkipWithError("the saved statement cannot be read");
        return false;
    }
    const long nRows = stored.LFieldValue(LONG{0});
    state.counters["rows"] = static_cast<double>(nRows);
    if (nRows != static_cast<long>(kClients) * g_materials.GetSize() || stored.LFieldValue(LONG{1}) != 1) {
        std::fprintf(stderr, "after the save: %ld visit rows (%ld expected), checksum stored %ld\n", nRows,
                     static_cast<long>(kClients) * static_cast<long>(g_materials.GetSize()),
                     static_cast<long>(stored.LFieldValue(LONG{1})));
        state.SkipWithError("the saved statement differs from the sheet");
        return false;
    }
    // The own organisation's statements left without a checksum (the save computes them).
    state.counters["checksums_missing_after"] = static_cast<double>(stored.LFieldValue(LONG{2}));
    return true;
}

bool Save(benchmark::State& state) {
    if (g_form->Apply() != 1) {
        std::fprintf(stderr, "%s\n", g_pThisAPP->GetErrorMessage(TRUE).ToUtf8().c_str());
        state.SkipWithError("the statement was not saved");
        return false;
    }
    return true;
}

// A timed save, then its untimed check.
bool SaveAndCheck(benchmark::State& state) {
    if (!Save(state))
        return false;
    state.PauseTiming();
    const bool ok = SavedAsExpected(state);
    state.ResumeTiming();
    return ok;
}

// The form opened and saved once untimed: the first save computes what the data set lacks.
bool OpenFormSaved(benchmark::State& state) {
    const bool bFirst = g_form == nullptr;
    OpenForm();
    return !bFirst || (Save(state) && SavedAsExpected(state));
}

void SaveStatement(benchmark::State& state, bool bWaitingChecksums) {
    if (!OpenFormSaved(state))
        return;
    for (auto _ : state) {
        if (bWaitingChecksums) {
            state.PauseTiming();
            Must(*g_main, u"UPDATE dailyreport SET nCrc=NULL WHERE nRegionDataID=0 AND IFNULL(bIsFolder,0)=0 "
                          u"ORDER BY ROWID LIMIT 1000");
            state.ResumeTiming();
        }
        if (!SaveAndCheck(state))
            return;
    }
}
void BM_SaveStatement(benchmark::State& state) {
    SaveStatement(state, false);
}
BENCHMARK(BM_SaveStatement)->Unit(benchmark::kMillisecond)->Iterations(10);

// The save a user makes: every count of the plain materials typed anew (outside the timing), so
// every such visit row is written again, under the working-period check the program runs.
void BM_SaveChangedStatement(benchmark::State& state) {
    if (!OpenFormSaved(state))
        return;
    CDDiary::SetWorkPeriodCheck(&IsDateInWorkPeriod);
    auto* page = dynamic_cast<CDDiaryVisits*>(g_form->GetTabs().GetTab(0));
    std::vector<int> columns;
    for (INT_PTR m = 0; m < g_plainMaterials; ++m)
        columns.push_back(page->FindColumn({g_materials[m], -1}));
    int nRound = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++nRound;
        for (int c = 0; c < kClients; ++c)
            for (size_t m = 0; m < columns.size(); ++m) {
                CString count;
                count.Format(u"%d", static_cast<int>(1 + (c + m + nRound) % 5));
                page->GetGrid().LoadCell(c, columns[m], count, nullptr);
            }
        state.ResumeTiming();
        if (!SaveAndCheck(state))
            break;
    }
    state.counters["rows_changed"] = static_cast<double>(kClients) * static_cast<double>(columns.size());
    CDDiary::SetWorkPeriodCheck(nullptr);
}
BENCHMARK(BM_SaveChangedStatement)->Unit(benchmark::kMillisecond)->Iterations(10);
void BM_SaveStatementWith1000ChecksumsWaiting(benchmark::State& state) {
    SaveStatement(state, true);
}
BENCHMARK(BM_SaveStatementWith1000ChecksumsWaiting)->Unit(benchmark::kMillisecond)->Iterations(10);

// The save on a data set as made, none of whose statements has its checksum: the save computes
// them all (the own organisation's, as the form's checksum pass reads them).
void BM_FirstSaveWithEveryChecksumMissing(benchmark::State& state) {
    if (!OpenFormSaved(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        Must(*g_main, u"UPDATE dailyreport SET nCrc=NULL");
        CxResult missing = g_main->Query(u"SELECT COUNT(*) FROM dailyreport WHERE nRegionDataID=0 AND "
                                         u"IFNULL(bIsFolder,0)=0");
        state.counters["checksums_missing"] =
            missing.isValid() && missing.FetchRow(0) ? static_cast<double>(missing.LFieldValue(LONG{0})) : 0;
        state.ResumeTiming();
        if (!SaveAndCheck(state))
            return;
    }
}
BENCHMARK(BM_FirstSaveWithEveryChecksumMissing)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    bench::DataSetProgram program("DiaryPagesBench.cpp", {.nClients = 100000, .bBackground = false});
    if (program.Status() != 0)
        return program.Status();
    CTandor2App& app = program.app;
    const auto& main = program.connections.main;
    g_main = main.get();

    // The sheet: 200 clients, each given every one of 60 plain materials, and its layout.
    CxResult items = main->Query(u"SELECT ROWID FROM dir WHERE nDirType=3 AND IFNULL(bIsFolder,0)=0 AND "
                                 u"nType&268369920<>458752 ORDER BY ROWID LIMIT 60");
    for (LONG i = 0; items.isValid() && i < items.RowsCount(); ++i) {
        items.FetchRow(i);
        g_materials.Add(items.LFieldValue(static_cast<LONG>(0)));
    }
    int nColumns = static_cast<int>(g_materials.GetSize());
    g_plainMaterials = g_materials.GetSize();
    std::map<int, int> consultValue;
    CxResult consults =
        main->Query(u"SELECT ROWID,nSpecFlags FROM dir WHERE nDirType=3 AND IFNULL(bIsFolder,0)=0 "
                    u"AND nType&268369920=458752 AND nSpecFlags&1 ORDER BY ROWID");
    for (LONG i = 0; consults.isValid() && i < consults.RowsCount() && nColumns < kColumns; ++i) {
        consults.FetchRow(i);
        const int nFlags = consults.LFieldValue(u"nSpecFlags");
        const int nID = consults.LFieldValue(u"ROWID");
        g_materials.Add(nID);
        consultValue[nID] = nFlags & ~(1 | 128 | 256);
        for (int bit = 2; bit <= 512; bit <<= 1)
            if ((nFlags & bit) != 0 && !((bit == 128 || bit == 256) && (nFlags & 64) != 0))
                ++nColumns;
    }
    std::fprintf(stderr, "the sheet: %d clients by %d columns of %d materials\n", kClients, nColumns,
                 static_cast<int>(g_materials.GetSize()));
    CString sql;
    sql.Format(u"DELETE FROM dailyvisits WHERE nReportID=%d", kStatement);
    Must(*main, sql);
    sql.Format(u"DELETE FROM dailyvisitssubhdr WHERE nReportID=%d", kStatement);
    Must(*main, sql);
    for (int c = 0; c < kClients; ++c) {
        CString values;
        for (INT_PTR m = 0; m < g_materials.GetSize(); ++m) {
            CString row;
            const auto consult = consultValue.find(g_materials[m]);
            const int nCount =
                consult != consultValue.end() ? consult->second : static_cast<int>(1 + (c + m) % 5);
            row.Format(u"%s(%d,0,%d,%d,%d,%d)", values.IsEmpty() ? u"" : u",", kStatement, c, g_materials[m],
                       c + 1, nCount);
            values += row;
        }
        Must(*main,
             u"INSERT INTO dailyvisits (nReportID,nVedID,NPP,nItem,nClientID,nCount) VALUES " + values);
    }
    CFrameWnd* host = new CFrameWnd;
    host->Create(nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1020, 660), nullptr, nullptr);
    g_diary = new BenchDiary;
    g_diary->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1010, 650), host, 1, nullptr);
    auto* record = new CDXRecordSQL(main.get(), u"dailyreport");
    sql.Format(u"%d", kStatement);
    record->SetDXIndex(sql);
    g_diary->SetDXRecord(record, eaChangeRecord, nullptr, TRUE);

    // The unchanged saves are measured without the period's test; the changed one with it, over a
    // stored period of a year that ends this month.
    CDDiary::SetWorkPeriodCheck(nullptr);
    // The statement form over the same sheet, with a referrals page as well.
    app.EmptyConfig();
    if (auto* config = dynamic_cast<xConfiguration*>(app.GetConfig()))
        config->GetParser()->ParseXML(u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' "
                                      u"Codepage='1049'><PrjList><Item ID='1' Title='Проект'/></PrjList>"
                                      u"</Language></Configuration>",
                                      nullptr, FALSE);
    if (auto* config = dynamic_cast<xConfiguration*>(app.GetConfig()))
        config->m_Periods.ClosePeriod = 12;
    const bench::TempFolder folder("DiaryPagesBench");
    BenchFolders folders;
    folders.common = CString(std::u16string_view(platform::FromNativePath(folder.Path())));
    CFolderMacroSource* previousFolders = pelmar_detail::SetFolderMacroSource(&folders);
    {
        COleDateTime first = COleDateTime::GetCurrentTime();
        int nYear = first.GetYear(), nMonth = first.GetMonth() - 11;
        if (nMonth < 1) {
            nMonth += 12;
            --nYear;
        }
        CString day, sign;
        day.Format(u"%04d%02d01", nYear, nMonth);
        GetWorkPeriodStart(day, &sign);
        app.WriteAllUsersString(u"Key", u"SCPeriodSign", sign);
        app.WriteAllUsersString(u"Key", u"SCPeriod", day);
    }
    CxResult header =
        main->Query(u"SELECT (SELECT MIN(ROWID) FROM dir WHERE nDirType=1),(SELECT MIN(ROWID) FROM "
                    u"dir WHERE nDirType=2)");
    header.FetchRow(0);
    // Dated on the program's today, which the period's test reads from the program's clock.
    const COleDateTime today = COleDateTime::GetCurrentTime();
    sql.Format(u"REPLACE INTO dailyreport (ROWID,dDate,nWorkPlace,nWorker1,nProject) VALUES "
               u"(%d,'%04d-%02d-%02d',%d,%d,1)",
               kStatement, today.GetYear(), today.GetMonth(), today.GetDay(),
               header.LFieldValue(static_cast<LONG>(0)), header.LFieldValue(static_cast<LONG>(1)));
    Must(*main, sql);
    g_host = host;

    const int benchStatus = bench::RunBenchmarks(argc, argv);

    sql.Format(u"DELETE FROM dailyvisits WHERE nReportID=%d", kStatement);
    Must(*main, sql);
    sql.Format(u"DELETE FROM dailyvisitssubhdr WHERE nReportID=%d", kStatement);
    Must(*main, sql);
    sql.Format(u"DELETE FROM dailyreport WHERE ROWID=%d", kStatement);
    Must(*main, sql);
    sql.Format(u"DELETE FROM dailyredirects WHERE nReportID=%d", kStatement);
    Must(*main, sql);
    host->DestroyWindow();
    pelmar_detail::SetFolderMacroSource(previousFolders);
    bench::DisconnectProgram();
    return benchStatus;
}
