// Statements saved by other processes on one database: a save killed at any statement leaves every
// statement whole or absent and the program starts on the database and lists them; workstations
// saving at once leave each statement whole and their own, and each sees the others' in its
// journal through the change watch. The workers and the program's start are this test program
// itself, run on the parent's database with the disabled tests below.

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <iterator>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dbcore/connect/SQLConnect.h"
#include "dbcore/connect/SQLConnectXML.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/config/CConfigLoadDialog.h"
#include "platform/base/profile/ProfileStore.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQLWatch.h"
#include "tandor2/database/StatementChecksum.h"
#include "tandor2/journals/CJDiaryMain.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tandor2/statements/CDDiaryRedir.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestInChild.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/mysql/KillingMySQL.h"
#include "tests/tandor2/statements/StatementFormFixture.h"

namespace {

using namespace pagestest;

constexpr int kClients = 50;
constexpr int kCount = 1; // what a workstation types: its number plus this
constexpr int kStations = 8;

CString N(long n) {
    return CString::FromUtf8(std::to_string(n));
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Timers, posted messages and background loads run until the condition holds (bounded).
bool Settle(const std::function<bool()>& done, int nSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    while (std::chrono::steady_clock::now() < until) {
        platform::test::AdvanceClock(60);
        platform::test::RunUntilIdle();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

class StatementWorkers : public StatementFormFixture {
protected:
    // A worker on the database: workstation nStation, for nSeconds (0: until its nKillAt-th
    // statement, where it dies by SIGKILL); nChange: the statement it changes instead of adding ones.
    // nKillCommit: it dies at its nKillCommit-th commit instead, nKillAt statements after it (0:
    // before the commit runs).
    pid_t Spawn(int nStation, int nSeconds, long nKillAt, int nChange = 0, int nKillCommit = 0) {
        return SpawnTest("StatementWorker.DISABLED_SavesStatementsOnTheGivenDatabase",
                         {"PELMAR_STATEMENT_WORKER_STATION=" + std::to_string(nStation),
                          "PELMAR_STATEMENT_WORKER_SECONDS=" + std::to_string(nSeconds),
                          "PELMAR_STATEMENT_WORKER_KILL_AT=" + std::to_string(nKillAt),
                          "PELMAR_STATEMENT_WORKER_KILL_COMMIT=" + std::to_string(nKillCommit),
                          "PELMAR_STATEMENT_WORKER_CHANGE=" + std::to_string(nChange),
                          "PELMAR_STATEMENT_WORKER_GATE=" + gate});
    }
    // A disabled test of this program run on the database (the fixture's, or the one named).
    pid_t SpawnTest(const std::string& test, std::vector<std::string> extra) {
        extra.push_back("PELMAR_STATEMENT_WORKER_DB=" + (database.empty() ? Name() : database));
        const pid_t pid = testsupport::SpawnChildTest(test, extra, {"PELMAR_STATEMENT_WORKER"}, -1, true);
        EXPECT_NE(pid, 0);
        return pid;
    }
    // The program started on the database by a user, in a process of its own; true when it
    // started cleanly and its statement journal listed the statements stored. bCreate: the
    // database is missing, and the start creates it with the program's configuration.
    bool StartProgram(bool bCreate) {
        bool bKilled = false;
        return Reap(SpawnTest("ProgramStart.DISABLED_StartsOnTheGivenDatabase",
                              {std::string("PELMAR_STATEMENT_WORKER_CREATE=") + (bCreate ? "1" : "0")}),
                    bKilled) &&
               !bKilled;
    }
    // The worker's end: killed by SIGKILL or exited with 0. The worker's own fresh database, which
    // a killed worker cannot drop, goes too.
    bool Reap(pid_t pid, bool& bKilled) {
        const testsupport::ChildEnd end = testsupport::WaitForChild(pid);
        bKilled = end.killed;
        for (const auto& row : Query("SHOW DATABASES LIKE 'pelmar\\_test\\_" + std::to_string(pid) + "\\_%'"))
            Exec("DROP DATABASE IF EXISTS `" + *row[0] + "`");
        return end.killed || end.passed;
    }
    // The 50 clients and the referral the workers count; the tables the journal and the change
    // watch read.
    void AddClients() {
        Run(u"CREATE TABLE watchdog (cTable VARCHAR(64) NULL, nChangeID INT NULL DEFAULT 0, UNIQUE KEY "
            u"cTable "
            u"(cTable)) ENGINE=InnoDB");
        Run(u"CREATE TABLE orginf (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, cOrgID VARCHAR(32) NULL, "
            u"cOrgName VARCHAR(255) NULL) ENGINE=InnoDB");
        AddDir(u"ВИЧ", 0x70001, 2);
        for (int i = 2; i < kClients; ++i)
            AddClient(CString::FromUtf8("cli" + std::to_string(i)).GetString());
    }

    // Every statement whole or absent: a full sheet of one workstation's counts, its layout and a
    // checksum equal to a fresh one; no row of a statement that is not there; each client's last
    // visit the latest statement holding it, NULL for none.
    void CheckWhole() {
        EXPECT_EQ(
            Rows(
                u"SELECT r.ROWID,r.cComment,COUNT(v.ROWID),COUNT(DISTINCT v.NPP),MIN(v.nCount),MAX(v.nCount) "
                u"FROM dailyreport r LEFT JOIN dailyvisits v ON v.nReportID=r.ROWID WHERE r.bIsFolder=0 "
                u"GROUP BY r.ROWID HAVING COUNT(v.ROWID)<>" +
                N(kClients) + u" OR COUNT(DISTINCT v.NPP)<>" + N(kClients) +
                u" OR MIN(v.nCount)<>MAX(v.nCount) OR MIN(v.nCount)<>SUBSTRING_INDEX(r.cComment,':',1)+" +
                N(kCount)),
            std::vector<std::string>{})
            << "statements not whole or holding another workstation's rows";
        EXPECT_EQ(Rows(u"SELECT r.ROWID FROM dailyreport r WHERE r.bIsFolder=0 AND (r.nCrc IS NULL OR "
                       u"(SELECT COUNT(*) FROM dailyvisitssubhdr h WHERE h.nReportID=r.ROWID)<2 OR "
                       u"(SELECT COUNT(*) FROM dailyredirects d WHERE d.nReportID=r.ROWID)<>1)"),
                  std::vector<std::string>{})
            << "statements without their layout, referrals or checksum";
        for (const char16_t* table : {u"dailyvisits", u"dailyvisitssubhdr", u"dailyredirects"})
            EXPECT_EQ(Value(CString(u"SELECT COUNT(*) FROM ") + table +
                            u" t LEFT JOIN dailyreport r ON r.ROWID=t.nReportID WHERE r.ROWID IS NULL"),
                      "0")
                << CString(table).ToUtf8() << " rows of no statement";
        EXPECT_EQ(
            Rows(u"SELECT nReportID,nVedID,NPP,nItem FROM dailyvisits GROUP BY 1,2,3,4 HAVING COUNT(*)>1"),
            std::vector<std::string>{})
            << "a row number twice";
        EXPECT_EQ(
            Rows(u"SELECT c.ROWID,c.dLastVisitDate FROM clientdata c WHERE NOT (c.dLastVisitDate <=> (SELECT "
                 u"MAX(r.dDate) FROM dailyreport r JOIN dailyvisits v ON v.nReportID=r.ROWID WHERE "
                 u"v.nClientID=c.ROWID))"),
            std::vector<std::string>{})
            << "last visit dates";
        const auto stored = Rows(u"SELECT ROWID,nCrc FROM dailyreport WHERE bIsFolder=0 ORDER BY ROWID");
        ASSERT_TRUE(SQL().StartTransaction());
        Run(u"UPDATE dailyreport SET nCrc=NULL");
        EXPECT_EQ(BuildCRC(nullptr, FALSE), 1);
        EXPECT_EQ(Rows(u"SELECT ROWID,nCrc FROM dailyreport WHERE bIsFolder=0 ORDER BY ROWID"), stored)
            << "a checksum that does not cover its statement";
        SQL().Rollback();
    }
    // The program goes on with the database: the newest statement opens with its sheet and saves.
    void CheckOpensAndSaves() {
        const std::string newest = Value(u"SELECT MAX(ROWID) FROM dailyreport WHERE bIsFolder=0");
        if (newest == "NULL")
            return;
        CDDiary* form = Open(eaChangeRecord, std::stoi(newest));
        ASSERT_EQ(form->GetTabs().GetItemCount(), 2);
        EXPECT_EQ(VisitsPage(form, 0)->GetGrid().GetItemCount(), kClients);
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [](platform::test::ModalContext&) -> INT_PTR { return IDYES; });
        EXPECT_EQ(form->Apply(), 1) << Errors();
        platform::test::ClearModalScripts();
        form->DestroyWindow();
    }

    void TearDown() override {
        if (!database.empty())
            Exec("DROP DATABASE IF EXISTS `" + database + "`");
        StatementFormFixture::TearDown();
    }

    std::string gate;
    // The program's own database when a test runs on one; the fixture's when empty.
    std::string database;
};

class StatementWorker : public StatementFormFixture {};

// The worker: saves statements of the database's first 50 clients in a loop on its own connection,
// as workstation N ("N:i" in the comment, N+1 in every cell, its own run of dates); every fourth
// round changes its latest statement and every fifth removes its oldest. With a statement to
// change it waits for the gate file, then changes that statement once.
TEST_F(StatementWorker, DISABLED_SavesStatementsOnTheGivenDatabase) {
    const std::string database = Env("PELMAR_STATEMENT_WORKER_DB");
    if (database.empty())
        GTEST_SKIP() << "run by the soak tests";
    const int nStation = std::atoi(Env("PELMAR_STATEMENT_WORKER_STATION").c_str());
    const int nSeconds = std::atoi(Env("PELMAR_STATEMENT_WORKER_SECONDS").c_str());
    const long nKillAt = std::atol(Env("PELMAR_STATEMENT_WORKER_KILL_AT").c_str());
    const int nChange = std::atoi(Env("PELMAR_STATEMENT_WORKER_CHANGE").c_str());
    const int nKillCommit = std::atoi(Env("PELMAR_STATEMENT_WORKER_KILL_COMMIT").c_str());
    long nStatements = 0;
    KillingMySQL sql(&nStatements, nKillCommit > 0 ? 0 : nKillAt);
    if (nKillCommit > 0)
        sql.KillAtCommit(nKillCommit, nKillAt);
    auto settings = Settings();
    settings->m_Database = CString::FromUtf8(database);
    // A workstation of the timed run keeps the statement journal open while it saves, on the list's
    // background connection, with the change watch on its own connection.
    const std::string gateFile = Env("PELMAR_STATEMENT_WORKER_GATE");
    const bool bJournal = nSeconds > 0 && nChange == 0 && !gateFile.empty();
    std::unique_ptr<CxMySQLWatch> watch;
    if (bJournal) {
        watch = std::make_unique<CxMySQLWatch>();
        sql.SetWatch(watch.get());
    }
    ASSERT_TRUE(sql.Connect(settings.get())) << sql.GetSqlErrorString().ToUtf8();
    CxSQL::SetAppConnection(&sql);
    std::unique_ptr<CxMySQL> background;
    std::unique_ptr<CJDiary> journal;
    const auto settle = [](const std::function<bool()>& done) { return Settle(done, 60); };
    if (bJournal) {
        sql.WatchTable(u"dailyreport");
        ASSERT_EQ(sql.StartWatch(), 1);
        background = std::make_unique<CxMySQL>();
        ASSERT_TRUE(background->Connect(settings.get())) << background->GetSqlErrorString().ToUtf8();
        SetBackgroundSQL(background.get());
        journal = std::make_unique<CJDiary>();
        ASSERT_TRUE(journal->CreateInplaceWindow(nullptr, host));
        journal->MoveWindow(0, 0, 800, 400);
        ASSERT_TRUE(
            settle([&] { return journal->IsSortTableReady() != 0 && journal->IMGetItemCount() >= 0; }));
    }
    auto first = [&sql](const CString& statement) {
        CxResult r = sql.Query(statement);
        return r.isValid() && r.FetchRow() ? static_cast<int>(r.LFieldValue(0)) : 0;
    };
    place = first(u"SELECT MIN(ROWID) FROM dir WHERE nDirType=1");
    worker = first(u"SELECT MIN(ROWID) FROM dir WHERE nDirType=2");
    syringe = first(u"SELECT MIN(ROWID) FROM dir WHERE nDirType=3");
    const int hiv = first(u"SELECT MIN(ROWID) FROM dir WHERE nType=458753");
    std::vector<int> clients;
    {
        CxResult r = sql.Query(u"SELECT ROWID FROM clientdata ORDER BY ROWID LIMIT 50");
        while (r.isValid() && r.FetchRow())
            clients.push_back(static_cast<int>(r.LFieldValue(0)));
    }
    ASSERT_EQ(clients.size(), static_cast<size_t>(kClients));
    const int nFirstRound = first(u"SELECT IFNULL(MAX(ROWID),0) FROM dailyreport");
    std::string refusal;
    CString count;
    count.Format(u"%d", nStation + kCount);
    // One statement form, filled and saved; false when the save was refused.
    auto save = [&](EditActions action, int nID, int nRound, bool bGate = false) {
        CDDiary* form = Open(action, nID);
        if (action != eaRemoveRecord) {
            if (action == eaAddRecord) {
                FillHeader(form, 2024);
                COleDateTime date(2021, 1, 1, 0, 0, 0);
                date += COleDateTimeSpan((nStation * 450 + nFirstRound + nRound) % 3600, 0, 0, 0);
                Control<CDateTimeEditCtrl>(form, IDC_DIARY_DATE)->SetDate(date);
                form->ProcessCommand(ID_DIARY_ADD_REDIR);
            }
            CString comment;
            comment.Format(u"%d:%d", nStation, nRound);
            form->GetDlgItem(IDC_DIARY_COMMENT)->SetWindowText(comment);
            CDDiaryVisits* page = VisitsPage(form, 0);
            CxArray<int> ids;
            ids.Add(syringe);
            page->UpdateColumns(ids);
            for (int j = 0; j < kClients; ++j) {
                page->GetGrid().LoadCell(j, page->FindColumn(CDDiaryVisits::kClientKey), N(clients[j]),
                                         nullptr);
                page->GetGrid().LoadCell(j, page->FindColumn({syringe, -1}), count, nullptr);
            }
            auto* redir = dynamic_cast<CDDiaryRedir*>(form->GetTabs().GetTab(1));
            form->GetTabs().SetCurSel(1);
            if (redir != nullptr)
                redir->GetGrid().SetItemText(redir->FindRow(hiv, 2), redir->GetCountColumn(), u"2");
        }
        if (bGate) {
            std::FILE* ready = std::fopen((gateFile + ".ready" + std::to_string(nStation)).c_str(), "w");
            if (ready != nullptr)
                std::fclose(ready);
            while (::access(gateFile.c_str(), F_OK) != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Dates come round again: a statement like another is saved all the same.
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [](platform::test::ModalContext&) -> INT_PTR { return IDYES; });
        const bool bSaved = form->Apply() == 1;
        platform::test::ClearModalScripts();
        form->DestroyWindow();
        refusal = bSaved ? "" : app.GetErrorMessage(TRUE).ToUtf8();
        if (!bSaved)
            std::printf("refused: %s\n", refusal.c_str());
        app.ClearErrors();
        return bSaved;
    };
    if (nChange != 0) {
        const bool bSaved = save(eaChangeRecord, nChange, 0, true);
        std::FILE* out = std::fopen(
            (Env("PELMAR_STATEMENT_WORKER_GATE") + ".result" + std::to_string(nStation)).c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fprintf(out, "%s", bSaved ? "saved" : refusal.c_str());
        std::fclose(out);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> own;
    int nSaved = 0;
    // A save the server keeps refusing for deadlocks is told to the user and leaves nothing;
    // the parent checks that.
    int nRefused = 0;
    for (int nRound = 0; nRound < 2000; ++nRound) {
        if (nSeconds > 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(nSeconds))
            break;
        if (nRound % 4 == 3 && !own.empty()) {
            nRefused += save(eaChangeRecord, own.back(), nRound) ? 0 : 1;
        } else if (nRound % 5 == 4 && own.size() > 1) {
            if (save(eaRemoveRecord, own.front(), nRound))
                own.erase(own.begin());
            else
                ++nRefused;
        } else {
            if (!save(eaAddRecord, -1, nRound)) {
                ++nRefused;
                continue;
            }
            own.push_back(
                first(u"SELECT MAX(ROWID) FROM dailyreport WHERE cComment LIKE '" + N(nStation) + u":%'"));
            ++nSaved;
        }
    }
    std::printf("saved %d statements, %d refused\n", nSaved, nRefused);
    EXPECT_GT(nSaved, 0);
    if (!gateFile.empty()) {
        std::FILE* counts = std::fopen((gateFile + ".counts" + std::to_string(nStation)).c_str(), "w");
        ASSERT_NE(counts, nullptr);
        std::fprintf(counts, "%d %d", nSaved, nRefused);
        std::fclose(counts);
    }
    if (bJournal) {
        // The own changes written and heard first: once every workstation has stopped, only the
        // watch's poll can bring the others' last statements into the open journal.
        for (int i = 0; i < CxMySQLWatch::kWriteTicks; ++i)
            watch->Tick();
        settle([&] { return journal->IsSortTableReady() != 0; });
        std::FILE* done = std::fopen((gateFile + ".done" + std::to_string(nStation)).c_str(), "w");
        ASSERT_NE(done, nullptr);
        std::fclose(done);
        for (int k = 0; k < kStations; ++k)
            for (int i = 0;
                 i < 30000 && ::access((gateFile + ".done" + std::to_string(k)).c_str(), F_OK) != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<long> stored, others;
        {
            CxResult r =
                sql.Query(u"SELECT ROWID,SUBSTRING_INDEX(cComment,':',1) FROM dailyreport WHERE bIsFolder=0");
            while (r.isValid() && r.FetchRow()) {
                stored.push_back(static_cast<long>(r.LFieldValue(0)));
                if (r.LFieldValue(1) != nStation)
                    others.push_back(stored.back());
            }
        }
        EXPECT_FALSE(others.empty()) << "no other workstation's statement";
        for (int i = 0; i < CxMySQLWatch::kPollTicks; ++i)
            watch->Tick();
        EXPECT_TRUE(settle([&] {
            return journal->IsSortTableReady() != 0 &&
                   journal->IMGetItemCount() == static_cast<int>(stored.size());
        })) << "the journal shows "
            << journal->IMGetItemCount() << " of " << stored.size() << " statements";
        for (long nID : others)
            EXPECT_GE(journal->IMGetItemPos(nID), 0)
                << "another workstation's statement " << nID << " not shown";
        journal->DestroyWindow();
        journal.reset();
        SetBackgroundSQL(nullptr);
        background.reset();
        sql.SetWatch(nullptr);
    }
    CxSQL::SetAppConnection(&SQL());
}

// The program's start on the database the parent names, as a user starts it: the login names the
// database; a missing one is created and given the program's configuration from a package. The
// start ends with the main window and nothing to tell, and the statement journal lists exactly
// the statements stored.
TEST(ProgramStart, DISABLED_StartsOnTheGivenDatabase) {
    const std::string database = Env("PELMAR_STATEMENT_WORKER_DB");
    if (database.empty())
        GTEST_SKIP() << "run by the soak tests";
    const bool bCreate = Env("PELMAR_STATEMENT_WORKER_CREATE") == "1";
    if (TestDatabase::SocketPath() != nullptr)
        setenv("MYSQL_UNIX_PORT", TestDatabase::SocketPath(), 1);
    platform::test::BeginTest([](const char* message) { ADD_FAILURE() << "window system: " << message; });
    testsupport::TempFolder profile;
    ASSERT_TRUE(profile.Make());
    platform::UseProfileStoreFolder(profile.Native());
    int nLogins = 0;
    SetLoginDialog([&](SQLConnectXML& config, UINT) {
        if (nLogins++ >= (bCreate ? 2 : 1))
            return 2;
        config.set_Server(u"localhost");
        config.set_User(u"root");
        config.set_Database(CString::FromUtf8(database.c_str()));
        return 1;
    });
    // The deployment's signing key, which the package below is signed with.
    setenv("TANDOR2_SIGN_KEY", "ключ-проверки-запуска", 1);
    std::vector<std::string> boxes;
    if (bCreate) {
        for (INT_PTR answer : {static_cast<INT_PTR>(IDYES), static_cast<INT_PTR>(IDOK)})
            platform::test::ScriptModal(platform::test::kModalMessageBox,
                                        [&boxes, answer](platform::test::ModalContext& c) -> INT_PTR {
                                            boxes.push_back(CString(c.text).ToUtf8());
                                            return answer;
                                        });
        xTNConfiguration source;
        ASSERT_TRUE(source.GetParser()->ParseXML(
            u"<Configuration AppName='tn2zembra' Version='19298' SCOwner='Служба'><Periods ClosePeriod='2'/>"
            u"<Language Name='ru' Codepage='1049'/></Configuration>",
            nullptr, FALSE));
        std::ofstream(profile.Native("register.xcfg"), std::ios::binary) << source.BuildSignedText().ToUtf8();
        platform::test::ScriptModal(
            platform::test::kModalDialog, [&profile](platform::test::ModalContext& c) -> INT_PTR {
                ::SetDlgItemText(c.hwnd, IDC_CFGLOAD_PATH, profile.Path(u"register.xcfg"));
                ::SendMessage(c.hwnd, WM_COMMAND, IDOK, 0);
                return 0;
            });
    }
    {
        CTandor2App app;
        app.EnableSpashScreen(FALSE);
        ASSERT_TRUE(app.InitInstance()) << app.GetErrorMessage(TRUE).ToUtf8();
        ASSERT_NE(app.m_pMainWnd, nullptr);
        EXPECT_EQ(nLogins, bCreate ? 2 : 1);
        if (!bCreate) {
            EXPECT_TRUE(boxes.empty());
        }
        EXPECT_EQ(app.GetErrorMessage(TRUE).ToUtf8(), "");
        app.m_pMainWnd->SendMessage(WM_COMMAND, 5179);
        const auto settle = [](const std::function<bool()>& done) { return Settle(done, 30); };
        CJDiary* page = nullptr;
        settle([&] {
            CxMultiDocTemplate* pTemplate = app.FindTemplate(RUNTIME_CLASS(CJDiaryMain));
            POSITION pos = pTemplate != nullptr ? pTemplate->GetFirstDocPosition() : nullptr;
            CDocument* pDoc = pos != nullptr ? pTemplate->GetNextDoc(pos) : nullptr;
            POSITION view = pDoc != nullptr ? pDoc->GetFirstViewPosition() : nullptr;
            auto* pView = view != nullptr ? dynamic_cast<CJDiaryMain*>(pDoc->GetNextView(view)) : nullptr;
            page = pView != nullptr && pView->GetTabCtrl().GetItemCount() > 0
                       ? dynamic_cast<CJDiary*>(pView->GetTabCtrl().GetTab(0))
                       : nullptr;
            return page != nullptr && page->GetSafeHwnd() != nullptr;
        });
        ASSERT_NE(page, nullptr) << "no statement journal";
        std::vector<long> stored;
        {
            CxResult r = CxSQL::Resolve(nullptr)->Query(u"SELECT ROWID FROM dailyreport WHERE bIsFolder=0");
            while (r.isValid() && r.FetchRow())
                stored.push_back(static_cast<long>(r.LFieldValue(0)));
        }
        EXPECT_TRUE(settle([&] {
            return page->IsSortTableReady() != 0 && page->IMGetItemCount() == static_cast<int>(stored.size());
        })) << "the journal shows "
            << page->IMGetItemCount() << " of " << stored.size() << " statements";
        for (long nID : stored)
            EXPECT_GE(page->IMGetItemPos(nID), 0) << "statement " << nID << " not shown";
        std::printf("the journal lists %zu statements\n", stored.size());
        app.m_pMainWnd->DestroyWindow();
        platform::test::RunUntilIdle();
        app.ExitInstance();
    }
    SetLoginDialog(nullptr);
    unsetenv("TANDOR2_SIGN_KEY");
    platform::ResetProfileStore();
    platform::test::ClearModalScripts();
    platform::test::EndTest();
}

// On the program's own database, which its first start creates: after every kill the statements
// are whole or absent, the program starts on the database and lists them, and the newest one
// opens in the form and saves.
TEST_F(StatementWorkers, AKilledSaveLeavesEveryStatementWholeOrAbsent) {
    database = Name() + "_program";
    ASSERT_TRUE(StartProgram(true)) << "the first start";
    ASSERT_TRUE(SQL().SelectDatabase(CString::FromUtf8(database)));
    AddDir(u"Пункт", 0, 0, 0, 0, 1);
    AddDir(u"Иванов", 0, 0, 0, 0, 2);
    AddDir(u"Шприц", 0x10001);
    AddDir(u"ВИЧ", 0x70001, 2);
    for (int i = 0; i < kClients; ++i)
        AddClient(CString::FromUtf8("cli" + std::to_string(i)).GetString());
    // A kill after each kind of save, once before its commit runs and once right after it: a part
    // of a save committed early, or left for after the commit, is caught there. The worker's saves
    // are three new statements, a change and a removal; each its own transaction.
    struct Kill {
        int nCommit;
        long nAfter;
    };
    std::vector<Kill> kills;
    for (int nCommit : {2, 4, 5})
        for (long nAfter : {0L, 1L})
            kills.push_back({nCommit, nAfter});
    // Kills at random statements too with PELMAR_STATEMENT_KILL_DRAWS (scripts/soak-statements kill
    // draws 100).
    const std::string draws = Env("PELMAR_STATEMENT_KILL_DRAWS");
    const int nDraws = draws.empty() ? 0 : std::atoi(draws.c_str());
    std::mt19937 random(20261218);
    std::uniform_int_distribution<long> pick(1, 600);
    for (int i = 0; i < nDraws; ++i)
        kills.push_back({0, pick(random)});
    for (const Kill& kill : kills) {
        SCOPED_TRACE(kill.nCommit > 0 ? "killed " + std::to_string(kill.nAfter) +
                                            " statements after commit " + std::to_string(kill.nCommit)
                                      : "killed at statement " + std::to_string(kill.nAfter));
        bool bKilled = false;
        EXPECT_TRUE(Reap(Spawn(0, 0, kill.nAfter, 0, kill.nCommit), bKilled));
        EXPECT_TRUE(bKilled);
        ASSERT_NO_FATAL_FAILURE(CheckWhole());
        EXPECT_TRUE(StartProgram(false)) << "the start after the kill";
        ASSERT_NO_FATAL_FAILURE(CheckOpensAndSaves());
        ASSERT_NO_FATAL_FAILURE(CheckWhole());
    }
    EXPECT_NE(Value(u"SELECT COUNT(*) FROM dailyreport"), "0") << "no save ever finished";
}

TEST_F(StatementWorkers, WorkstationsSavingAtOnceKeepEveryStatementWholeAndTheirOwn) {
    AddClients();
    const std::string seconds = Env("PELMAR_STATEMENT_WORKSTATION_SECONDS");
    const int nSeconds = seconds.empty() ? 10 : std::atoi(seconds.c_str());
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Make());
    gate = folder.Native("gate");
    const auto deadlocks = [this] {
        return std::stol(Value(u"SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE "
                               u"VARIABLE_NAME='INNODB_DEADLOCKS'"));
    };
    const long nDeadlocksBefore = deadlocks();
    std::vector<pid_t> pids;
    for (int k = 0; k < kStations; ++k)
        pids.push_back(Spawn(k, nSeconds, 0));
    for (pid_t pid : pids) {
        bool bKilled = false;
        EXPECT_TRUE(Reap(pid, bKilled));
        EXPECT_FALSE(bKilled);
    }
    // Every save a user makes goes through: a refusal, however worded, is a save lost to them.
    long nSaved = 0, nRefused = 0;
    for (int k = 0; k < kStations; ++k) {
        std::ifstream in(gate + ".counts" + std::to_string(k));
        long nOwnSaved = 0, nOwnRefused = 0;
        EXPECT_TRUE(in >> nOwnSaved >> nOwnRefused) << "workstation " << k << " told no counts";
        nSaved += nOwnSaved;
        nRefused += nOwnRefused;
    }
    // The server's count covers every database on it, so it is a bound for this run's.
    std::printf("workstations: %ld statements added, %ld saves refused, %ld deadlocks on the server\n",
                nSaved, nRefused, deadlocks() - nDeadlocksBefore);
    EXPECT_EQ(nRefused, 0) << "saves refused";
    CheckWhole();
    EXPECT_EQ(Value(u"SELECT COUNT(DISTINCT SUBSTRING_INDEX(cComment,':',1)) FROM dailyreport"),
              std::to_string(kStations))
        << "a workstation saved nothing";

    // One statement changed on two workstations at once: one save wins whole, the other is told.
    const std::string statement = Value(u"SELECT MAX(ROWID) FROM dailyreport");
    const int stations[] = {kStations, kStations + 1};
    std::vector<pid_t> both;
    for (int k : stations)
        both.push_back(Spawn(k, 0, 0, std::stoi(statement)));
    for (int k : stations)
        for (int i = 0; i < 3000 && ::access((gate + ".ready" + std::to_string(k)).c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::FILE* open = std::fopen(gate.c_str(), "w");
    ASSERT_NE(open, nullptr);
    std::fclose(open);
    for (pid_t pid : both) {
        bool bKilled = false;
        EXPECT_TRUE(Reap(pid, bKilled));
    }
    std::vector<std::string> results;
    for (int k : stations) {
        std::ifstream in(gate + ".result" + std::to_string(k));
        results.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_EQ(results.size(), 2u);
    const int nWinner = results[0] == "saved" ? 0 : 1;
    EXPECT_EQ(results[nWinner], "saved");
    EXPECT_NE(results[1 - nWinner].find("изменена на другом рабочем месте"), std::string::npos)
        << results[1 - nWinner];
    EXPECT_EQ(Value(u"SELECT SUBSTRING_INDEX(cComment,':',1) FROM dailyreport WHERE ROWID=" +
                    CString::FromUtf8(statement)),
              std::to_string(stations[nWinner]));
    CheckWhole();
}

} // namespace
