// The register's consistency tests, run by the database-test wizard over one database seeded with
// a fault of every kind, then over the repaired and a healthy one; failing statements end the run.

#include "tandor2/database/ConsistencyTests.h"

#include "pelmarlib/resources/WizardDialogs.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/tandor2/database/ConsistencyTestsSupport.h"
#include "tests/tandor2/database/StatementTablesFixture.h"
#include "tests/support/ControlLayout.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

// Seeds the tables with rows of known ids, runs the wizard or single tests over them, and compares
// what is left in the tables with the entries collected in log. The ids in the expected texts and
// rows are those of the seeding methods, so a changed seed row has to be followed through the
// assertions.
class ConsistencyTestsTest : public StatementTablesFixture {
protected:
    void SetUp() override {
        StatementTablesFixture::SetUp();
        platform::test::SetTestMode(true);
        // Refills the group if it is empty; when the tests are still registered, the call changes
        // nothing.
        RegisterConsistencyTests();
    }
    // Service points 1, social worker 2 and its folder 3, materials 4 and 6, a drug 5.
    void SeedDirectories() {
        // The second column tells the kinds apart, so an id can exist and still be wrong: 3 is a
        // folder and 5 a drug, and neither may stand as a worker.
        Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString) VALUES (1,1,0,'Пункт'),(2,2,0,'Иванов'),"
            u"(3,2,1,'Папка'),(4,3,0,'Шприц'),(5,4,0,'Героин'),(6,3,0,'Салфетка')");
    }
    void SeedFaults() {
        // Comes first because the rows below refer to directory ids 1 to 6.
        SeedDirectories();
        // 10 names missing worker 99 twice; 11 a worker folder and a drug as workers; folder 12
        // holds 99 too; 13 a missing service point; 14 lies in a missing folder, 15 in folder 12.
        Run(u"INSERT INTO dailyreport (ROWID,dDate,nWorkPlace,nWorker1,nWorker2,nWorker3,nGroupID,bIsFolder) "
            u"VALUES "
            u"(10,'2012-05-17',1,99,99,2,0,0),(11,'2012-05-18',1,3,5,-1,0,0),(12,'2012-05-01',-1,99,-1,"
            u"-1,0,1),(13,'2012-05-19',88,2,-1,-1,0,0),(14,'2012-05-20',1,2,-1,-1,500,0),(15,'2012-05-21',1,"
            u"2,"
            u"-1,-1,12,0)");
        // Clients: codes in lower case and with a backquote suffix follow the coding rule, day 32
        // does not; 4 lies in a missing folder; 6 in folder 5; 7 belongs to organisation 5.
        Run(u"INSERT INTO clientdata (ROWID,cClientCode,nBirthYear,nSex,bIsFolder,nGroupID,nRegionDataID) "
            u"VALUES "
            u"(1,'ивп1585ч',1985,1,0,0,0),(2,'АБВ0190Ж`2',1990,2,0,0,0),(3,'АБВ3290Ж',1990,2,0,0,0),"
            u"(4,'ГДЕ0101Т',2001,3,0,900,0),(5,'Папка',NULL,NULL,1,0,0),(6,'ЖЗИ0202Ч',2002,1,0,5,0),"
            u"(7,'КЛМ0303Ч',2003,1,0,0,5)");
        // Both the missing client 999 and the NULL one count as faults in this table.
        Run(u"INSERT INTO clientdatachanges (ROWID,nClientID) VALUES (1,1),(2,999),(3,NULL)");
        Run(u"INSERT INTO drugusedata (ROWID,nClientID) VALUES (1,2),(2,998)");
        // Here only row 2 is a fault: unlike in clientdatachanges, a health row with a NULL client
        // is kept.
        Run(u"INSERT INTO healthstatus (ROWID,nClientID,nDisease) VALUES (1,1,1),(2,997,1),(3,NULL,1)");
        Run(u"INSERT INTO traininglist (ROWID,cName,nRegionDataID) VALUES (1,'Тренинг',0)");
        // Training 1 belongs to organisation 0, so only the first row is sound: the second names a
        // missing training, and the third names training 1 from organisation 5.
        Run(u"INSERT INTO trainingssubdata (nTrainingID,nClientID,nRegionDataID) VALUES "
            u"(1,1,0),(2,1,0),(1,2,5)");
        // Statement 10: sheet 0 shares position 1 between clients 1 and 2; sheet 1 is healthy.
        // Statement 11: a missing statement, client and material, and a client of organisation 5.
        Run(u"INSERT INTO dailyvisits (ROWID,nReportID,nVedID,NPP,nClientID,nItem,nCount) VALUES "
            u"(1,10,0,1,1,4,1),(2,10,0,1,2,4,1),(3,10,0,2,1,6,1),(4,10,1,5,1,4,1),(5,10,1,7,2,4,1),"
            u"(6,600,0,1,1,4,1),(7,11,0,1,996,4,1),(8,11,0,2,1,5,1),(9,11,0,3,7,4,1),(10,11,0,4,2,6,1)");
    }
    // Runs the wizard to its end; its result.
    int RunWizard(CSQLTestDB& wizard, const char* picture = nullptr) {
        EXPECT_TRUE(wizard.Create(IDD_WIZARD, nullptr));
        wizard.ShowWindow(SW_SHOW);
        // Stands for pressing the wizard's button; the run itself goes on while the messages are
        // pumped below.
        wizard.SendMessage(WM_COMMAND, IDOK, 0);
        platform::test::RunUntilIdle();
        // The picture is taken after the run and before the caller destroys the window, so it
        // shows the final state. Without PELMAR_TEST_OUTPUT it goes to test-output under the
        // working directory.
        if (picture != nullptr) {
            const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
            const std::filesystem::path out(dir != nullptr ? dir : "test-output");
            std::filesystem::create_directories(out);
            ExpectDrawnWindowSound(wizard.m_hWnd);
            EXPECT_TRUE(platform::SaveTopLevelWindowPng(wizard.m_hWnd, (out / picture).string().c_str()));
        }
        // 1 after a run that came to its end, 0 after one stopped by an error. The window is left
        // alive, because callers still read the history from its processor.
        return wizard.GetResult();
    }
    // First column only; a NULL comes back as the text NULL, so it can't be mistaken for an empty
    // value.
    std::vector<std::string> Column(const CString& statement) {
        std::vector<std::string> values;
        for (const Row& row : Run(statement))
            values.push_back(row.at(0).value_or("NULL"));
        return values;
    }
    // Compares the whole entry, title and text together, so a changed count or a trailing blank
    // makes it fail.
    bool Logged(const std::string& entry) const {
        return std::find(log.entries.begin(), log.entries.end(), entry) != log.entries.end();
    }
    size_t LoggedWithTitle(const std::string& title) const {
        // The separator belongs to the prefix, so a title that merely begins with the asked one is
        // not counted.
        return std::count_if(log.entries.begin(), log.entries.end(),
                             [&](const std::string& e) { return e.rfind(title + " | ", 0) == 0; });
    }
    RecordingLogProvider log;
};

TEST_F(ConsistencyTestsTest, TheThirteenTestsRegisterInTheirOrder) {
    CvSR_ObjectContainerGarbage scope(vsrgDatabaseChecks);
    CvArray<CvBaseClass*>& objects = scope;
    std::vector<std::string> seen;
    for (INT_PTR i = 0; i < objects.GetSize(); ++i) {
        auto* pTest = static_cast<CvDBTest*>(::GetvBaseClass(objects[i], vidDBTest));
        ASSERT_NE(pTest, nullptr);
        // The order key is put before the name, so one comparison checks both the registration
        // order and the key of each test.
        seen.push_back(
            std::to_string(static_cast<CvArrayExt*>(pTest->GetvBaseClass(vidDBTestOrder))->GetOrderKey()) +
            " " + pTest->GetTestName().ToUtf8());
        EXPECT_EQ(pTest->TestMode1(), 1);
    }
    // The list follows registration, not the keys, which go 2, 10000, 100, 1 here. The large key
    // of the checksum test is what puts it behind the repairs in a run, so a new repairing test
    // needs a smaller one.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "2 Клиенты: Проверка папок",
                        "2 Клиенты: измененеие уязвимой группы",
                        "2 Клиенты: употребление наркотиков",
                        "2 Клиенты: социальный статус",
                        "2 Клиенты: рискованное поведение",
                        "2 Клиенты: Состояние здоровья",
                        "10000 Проверка контрольных сумм",
                        "100 Тестирование тренингов",
                        "100 Проверка поля сортировки ведомостей",
                        "100 Тестирование связей таблицы DailyVisits",
                        "1 Ведомости: Проверка кодов социальных работников",
                        "1 Ведомости: Проверка кодов мест работы",
                        "1 Ведомости: Проверка папок",
                    }));
}

TEST_F(ConsistencyTestsTest, ARunRepairsEveryKindOfFaultAndLogsIt) {
    // On sheet 0 of statement 10, visits 1, 2 and 3 stand at positions 1, 1 and 2 and must come
    // out as 1, 2 and 3. Sheet 1 holds positions 5 and 7 and keeps them, since a gap is not a
    // fault.
    SeedFaults();
    // A leftover cache table, which the run has to remove as well.
    Run(u"CREATE TABLE _cache_visits (n INT)");
    {
        CSQLTestDB wizard;
        // Faults that could be repaired do not fail the run: the result is the same 1 as for a
        // healthy database.
        EXPECT_EQ(RunWizard(wizard, "DatabaseTestWizardFaults.png"), 1);
        const CString history = wizard.GetProcessor()->GetHistory();
        EXPECT_NE(history.Find(u"Тестирование успешно завершено"), -1) << history.ToUtf8();
        wizard.DestroyWindow();
    }

    // Worker codes: one entry per statement and missing code, both positions of 99 reset.
    EXPECT_TRUE(Logged("Удаление неверных ссылок в ведомостях | Всего будет затронуто 4 ведомостей "));
    // Statement 10 holds 99 in two positions, which makes one entry with two lines. Statement 11
    // has two different wrong codes and so gets two entries.
    EXPECT_TRUE(
        Logged("Ведомости: соцработники | Ведомость 10/2012-05-17\r\nСоциальный рабоник номер: 1, код: "
               "99\r\nСоциальный рабоник номер: 2, код: 99"));
    EXPECT_TRUE(
        Logged("Ведомости: соцработники | Ведомость 11/2012-05-18\r\nСоциальный рабоник номер: 1, код: 3"));
    EXPECT_TRUE(
        Logged("Ведомости: соцработники | Ведомость 11/2012-05-18\r\nСоциальный рабоник номер: 2, код: 5"));
    // The four are 10 with 99, 11 with 3, 11 with 5 and 12 with 99, the same number that the
    // summary entry announces.
    EXPECT_EQ(LoggedWithTitle("Ведомости: соцработники"), 4u); // the folder row holding 99 too
    // A wrong worker or service point becomes -1, a missing folder becomes 0. Sound values beside
    // them stay: worker 2 in statement 10, and folder 12 in statement 15.
    EXPECT_EQ(
        Run(u"SELECT ROWID,nWorker1,nWorker2,nWorker3,nWorkPlace,nGroupID FROM dailyreport ORDER BY ROWID"),
        (std::vector<Row>{{"10", "-1", "-1", "2", "1", "0"},
                          {"11", "-1", "-1", "-1", "1", "0"},
                          {"12", "-1", "-1", "-1", "-1", "0"},
                          {"13", "2", "-1", "-1", "-1", "0"},
                          {"14", "2", "-1", "-1", "1", "0"},
                          {"15", "2", "-1", "-1", "1", "12"}}));
    EXPECT_TRUE(Logged("Ведомости: место предоставления услуги | Ведомость 13/2012-05-19\r\nКод: 88"));
    EXPECT_TRUE(Logged("Восстановление ведомостей из удаленных папок | Всего будет затронуто 1 ведомостей "));
    EXPECT_TRUE(Logged("Ведомости: папка | Ведомость 14/2012-05-20\r\n"));

    // Clients: the folder, the coding rule, the dated rows (NULL client too), health rows.
    EXPECT_TRUE(Logged("Клиент: папка | Клиент 4/ГДЕ0101Т"));
    // Client 4 leaves the missing folder 900 for 0, while client 6 stays in the existing folder 5.
    // bNewCode is 1 where the code follows the rule, as with client 1: day 15, year 85, born in
    // 1985. Client 3 with day 32 and the folder row 5 get 0.
    EXPECT_EQ(Run(u"SELECT ROWID,nGroupID,bNewCode FROM clientdata ORDER BY ROWID"),
              (std::vector<Row>{{"1", "0", "1"},
                                {"2", "0", "1"},
                                {"3", "0", "0"},
                                {"4", "0", "1"},
                                {"5", "0", "0"},
                                {"6", "5", "1"},
                                {"7", "0", "1"}}));
    EXPECT_TRUE(
        Logged("удаление данных непривязанных к клиенту, таблица clientdatachanges | Всего будет затронуто "
               "2 записей "));
    EXPECT_TRUE(Logged("clientdatachanges | 999"));
    // The row with a NULL client is logged as 0.
    EXPECT_TRUE(Logged("clientdatachanges | 0"));
    EXPECT_EQ(Column(u"SELECT ROWID FROM clientdatachanges"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(Column(u"SELECT ROWID FROM drugusedata"), (std::vector<std::string>{"1"}));
    // One record only, the row of client 997; row 3 with its NULL client is neither counted nor
    // deleted, as the query below confirms.
    EXPECT_TRUE(Logged(
        "удаление данных непривязанных к клиенту, таблица healthstatus | Всего будет затронуто 1 записей "));
    EXPECT_EQ(Column(u"SELECT ROWID FROM healthstatus ORDER BY ROWID"), (std::vector<std::string>{"1", "3"}));

    // Trainings: rows without their training in their own organisation.
    EXPECT_EQ(Run(u"SELECT nTrainingID,nClientID,nRegionDataID FROM trainingssubdata"),
              (std::vector<Row>{{"1", "1", "0"}}));

    // Visits: the shared position renumbered on its sheet only; broken links deleted; the visit of
    // another organisation's client kept and logged.
    EXPECT_EQ(Run(u"SELECT ROWID,NPP FROM dailyvisits WHERE nReportID=10 ORDER BY ROWID"),
              (std::vector<Row>{{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "5"}, {"5", "7"}}));
    // Gone are visit 6 (statement 600), visit 7 (client 996) and visit 8, whose item 5 exists but
    // is a drug. Visit 9 stays although its client is of another organisation, and visit 10 was
    // sound from the start.
    EXPECT_EQ(Column(u"SELECT ROWID FROM dailyvisits WHERE nReportID<>10 ORDER BY ROWID"),
              (std::vector<std::string>{"9", "10"}));
    EXPECT_TRUE(
        Logged("Визиты: другая организация | Визит 9 организации 0: ведомость 11 (организация 0), клиент 7 "
               "(организация 5)"));
    // The backslashes make LIKE take the underscores literally; a bare underscore would match any
    // character.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND "
                    u"TABLE_NAME LIKE '\\_cache\\_%'"),
              "0");

    // Checksums last, over the repaired statements.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport WHERE IFNULL(nCrc,0)=0"), "0");

    // A second run finds nothing more to repair.
    log.entries.clear();
    // Taken after the first run, so the comparison at the end shows that a repeated run moves no
    // position and deletes no visit.
    const std::vector<Row> before = Run(u"SELECT ROWID,NPP,nClientID FROM dailyvisits ORDER BY ROWID");
    CSQLTestDB again;
    EXPECT_EQ(RunWizard(again), 1);
    again.DestroyWindow();
    // Two entries remain even on repaired data: the health check logs its count when it is 0, and
    // the visit of the other organisation's client is only reported, so it turns up again on each
    // run.
    EXPECT_EQ(
        log.entries,
        (std::vector<std::string>{
            "удаление данных непривязанных к клиенту, таблица healthstatus | Всего будет затронуто 0 "
            "записей ",
            "Визиты: другая организация | Визит 9 организации 0: ведомость 11 (организация 0), клиент 7 "
            "(организация 5)"}));
    EXPECT_EQ(Run(u"SELECT ROWID,NPP,nClientID FROM dailyvisits ORDER BY ROWID"), before);
}

TEST_F(ConsistencyTestsTest, AHealthyRegisterEndsEveryTestWithOk) {
    SeedDirectories();
    Run(u"INSERT INTO dailyreport (ROWID,dDate,nWorkPlace,nWorker1) VALUES (1,'2012-05-17',1,2)");
    // The code agrees with the other columns: day 01, year 90 for 1990, and the same last letter
    // as the other clients seeded with nSex 2.
    Run(u"INSERT INTO clientdata (ROWID,cClientCode,nBirthYear,nSex) VALUES (1,'АБВ0190Ж',1990,2)");
    Run(u"INSERT INTO dailyvisits (nReportID,nVedID,NPP,nClientID,nItem,nCount) VALUES (1,0,1,1,4,1)");
    CSQLTestDB wizard;
    EXPECT_EQ(RunWizard(wizard, "DatabaseTestWizardHealthy.png"), 1);
    const CString history = wizard.GetProcessor()->GetHistory();
    wizard.DestroyWindow();
    // The zero count of the health check is logged for a healthy database too, so an empty log
    // would be the wrong expectation.
    EXPECT_EQ(log.entries, (std::vector<std::string>{"удаление данных непривязанных к клиенту, таблица "
                                                     "healthstatus | Всего будет затронуто 0 записей "}));
    // A sample of the tests. The last title is the one shown in the history for the checksums and
    // differs from the name under which that test is registered.
    for (const char16_t* title : {u"Ведомости: Проверка кодов социальных работников",
                                  u"Клиенты: Проверка папок", u"Проверка поля сортировки ведомостей",
                                  u"Тестирование связей таблицы DailyVisits", u"Расчет контрольных сумм"}) {
        SCOPED_TRACE(CString(title).ToUtf8());
        EXPECT_NE(history.Find(CString(title) + u" Ok"), -1) << history.ToUtf8();
    }
    EXPECT_NE(history.Find(u"Тестирование успешно завершено"), -1);
}

TEST_F(ConsistencyTestsTest, AFailingFaultQueryEndsTheRunWithTheServersError) {
    SeedFaults();
    // Renaming the column breaks the statements that read NPP and leaves the rest of the data
    // alone, so the tests with smaller order keys still run first.
    Run(u"ALTER TABLE dailyvisits CHANGE NPP nPosition INT NOT NULL DEFAULT 0");
    CSQLTestDB wizard;
    EXPECT_EQ(RunWizard(wizard), 0);
    const CString history = wizard.GetProcessor()->GetHistory();
    wizard.DestroyWindow();
    // The server's text follows the test's title directly, in the place where a passed test has
    // Ok.
    EXPECT_NE(history.Find(u"Проверка поля сортировки ведомостей Unknown column"), -1) << history.ToUtf8();
    EXPECT_NE(history.Find(u"(!!!) Тестирование завершилось с ошибками"), -1) << history.ToUtf8();
    // An assertion that stops the test, because the next line reads the last entry and needs the
    // log not to be empty.
    ASSERT_EQ(LoggedWithTitle("Проверка поля сортировки ведомостей"), 1u);
    EXPECT_NE(log.entries.back().find("NPP"), std::string::npos) << log.entries.back();
    // The run stopped there: the checksums were not computed.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport WHERE nCrc IS NOT NULL"), "0");
    // Drops the errors that the provoked failure left with the application.
    app.ClearErrors();
}

TEST_F(ConsistencyTestsTest, ARepairThatFailsLeavesTheDataAsTheyWere) {
    SeedFaults();
    // The second of the worker repairs is refused, as is the deletion of the second broken visit.
    Run(u"CREATE TRIGGER refuse_worker2 BEFORE UPDATE ON dailyreport FOR EACH ROW BEGIN IF NEW.nWorker2=-1 "
        u"AND "
        u"OLD.nWorker2<>-1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='worker refused'; END IF; END");
    // The broken visits are 6, 7 and 8. If 6 is deleted before 7 is refused, only a rollback can
    // bring it back, which the comparison at the end would reveal.
    Run(u"CREATE TRIGGER refuse_visit BEFORE DELETE ON dailyvisits FOR EACH ROW BEGIN IF OLD.ROWID=7 THEN "
        u"SIGNAL "
        u"SQLSTATE '45000' SET MESSAGE_TEXT='visit refused'; END IF; END");
    // All columns are read, so a change outside the repaired ones would be noticed too.
    const std::vector<Row> reports = Run(u"SELECT * FROM dailyreport ORDER BY ROWID");
    const std::vector<Row> visits = Run(u"SELECT * FROM dailyvisits ORDER BY ROWID");
    struct Case {
        const char* name;
        std::unique_ptr<CvDBTest> test;
        const char* error;
    };
    // The tests are created and run directly, without the wizard or the registry; each is paired
    // with the trigger message that has to come through.
    Case cases[] = {
        {"workers", std::make_unique<CTNDBTest_Worker>(), "worker refused"},
        {"visit links", std::make_unique<CTNDBTest_ReportCliTest>(), "visit refused"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh log and progress for each case, so the last recorded call belongs to this test.
        // Both are declared before Init hands the progress over and outlive the run.
        CvLog runLog(u"Тестирование базы данных", nullptr);
        RecordingProgress progress;
        progress.pLog = &runLog;
        c.test->Init(&progress, &SQL());
        EXPECT_EQ(c.test->FullTest(), 0);
        // The last progress call must be the end of the test, with the server's message at its
        // very beginning.
        EXPECT_EQ(progress.calls.back().rfind(std::string("end:") + c.error, 0), 0u) << progress.calls.back();
        // Reading the last entry of an empty vector is undefined, so the test stops here if
        // nothing was logged.
        ASSERT_FALSE(log.entries.empty());
        EXPECT_NE(log.entries.back().find(c.error), std::string::npos) << log.entries.back();
        // Clears the first case's error, so that the second starts without it.
        app.ClearErrors();
    }
    // Compared after both cases, so each table is also shown to be untouched by the other test's
    // failed repair.
    EXPECT_EQ(Run(u"SELECT * FROM dailyreport ORDER BY ROWID"), reports);
    EXPECT_EQ(Run(u"SELECT * FROM dailyvisits ORDER BY ROWID"), visits);
}

} // namespace
