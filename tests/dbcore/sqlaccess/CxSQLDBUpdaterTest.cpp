/*
 * Exercises a versioned schema updater against a live MySQL connection. Updaters built from small
 * step tables are prepared with Init(1), then the global UpdateDatabase() calls back into
 * OnUpdate, where each step is offered to the base class. The tests then read back which
 * statements ran, which version dbsettings holds and what the message box said. The stored version
 * is the number of the next step to run, so a module whose last step is 2 ends at 3. Expected
 * boxes have to be scripted before the run that shows them.
 */
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"

#include "dbcore/sqlaccess/CvSQLSysLog.h"

#include "tests/dbcore/SQLFixture.h"

#include "platform/win/test/ModalScript.h"

#include <algorithm>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace {

// A module whose steps are given as a table: step number, statement, and how it is applied.
class TableUpdater : public CxSQLDBUpdater {
public:
    // kIntToNull takes the column name from Step::sql and works on the table counts. kCheckAppName
    // uses neither the number nor the text of its step.
    enum Kind { kOld, kUpdate, kMulti, kIntToNull, kCheckAppName };
    // An entry with two fields gets kOld, so it goes through UpdateOld.
    struct Step {
        int nStep;
        CString sql;
        Kind kind = kOld;
    };

    TableUpdater(LPCTSTR pszModule, std::vector<Step> steps)
        : CxSQLDBUpdater(pszModule), m_steps(std::move(steps)) {}

    // The whole table is offered on each run without looking at the stored version; leaving out
    // steps already applied is up to the base class calls. The counter goes up even when no
    // statement is executed.
    void OnUpdate() override {
        ++m_nRuns;
        for (const Step& step : m_steps) {
            if (step.kind == kUpdate)
                Update(step.nStep, step.sql);
            else if (step.kind == kMulti)
                MultiUpdate(step.nStep, step.sql);
            else if (step.kind == kIntToNull)
                MakeFieldINT2NULL(step.nStep, u"counts", step.sql);
            else if (step.kind == kCheckAppName)
                OnCheckAppName();
            else
                UpdateOld(step.nStep, step.sql);
        }
    }
    // Receives the version reached, not the step number: finishing step 0 reports 1.
    void OnDataUpdated(int nVersion) override { m_versions.push_back(nVersion); }

    using CxSQLDBUpdater::DropForeignKeys;
    using CxSQLDBUpdater::FunctionCreate;
    using CxSQLDBUpdater::MakeFieldINT2NULL;

    std::vector<Step> m_steps;
    std::vector<int> m_versions;
    // Tells a module that was never entered (0) from one that was entered but had nothing left to
    // do.
    int m_nRuns = 0;
};

// Each step inserts its own number, so the contents of ran show both a step left out and a step
// run twice.
std::vector<TableUpdater::Step> ThreeSteps() {
    return {{0, u"INSERT INTO ran VALUES (0)"},
            {1, u"INSERT INTO ran VALUES (1)"},
            {2, u"INSERT INTO ran VALUES (2)"}};
}

class UpdaterTest : public SQLFixture {
protected:
    // The unique key on cVariable keeps one row per variable name, which the version rows and the
    // GetID counters depend on.
    void SetUp() override {
        SQLFixture::SetUp();
        Run(u"CREATE TABLE dbsettings (cVariable varchar(64) DEFAULT NULL, cValue mediumtext, UNIQUE KEY "
            u"cVariable (cVariable)) ENGINE=InnoDB");
        Run(u"CREATE TABLE ran (n INT)");
    }
    // The prepared data is global. Clearing it here keeps a table restriction set by one test from
    // reaching the next, even if that test stopped halfway.
    void TearDown() override {
        g_pDBUpdateData = nullptr;
        SQLFixture::TearDown();
    }
    // Each number is followed by a space, so three steps read "0 1 2 " and an empty table reads
    // "". Rows are sorted by value, so this does not show the order of execution.
    std::string Steps() {
        std::string out;
        for (const auto& row : Run(u"SELECT n FROM ran ORDER BY n"))
            out += row[0].value_or("NULL") + " ";
        return out;
    }
    std::string Version(const char* module) {
        return Value(CString(u"SELECT cValue FROM dbsettings WHERE cVariable='DatabaseVersion.") +
                     CString::FromUtf8(module) + u"'");
    }
    // Answers the next message box and keeps its text.
    void ExpectBox(std::string& text) {
        // The handler keeps a reference to the caller's string, so that string must outlive the
        // run. Calling this twice scripts two boxes, answered in the order of the calls.
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [&text](platform::test::ModalContext& context) {
                                        text = CString(context.text).ToUtf8();
                                        return INT_PTR(IDOK);
                                    });
    }
};

TEST_F(UpdaterTest, AFreshModuleRunsEveryStepOnceAndASecondRunNothing) {
    TableUpdater updater(u"t", ThreeSteps());
    updater.Init(1);
    EXPECT_EQ(updater.GetVersionVariable(), CString(u"DatabaseVersion.t"));
    EXPECT_EQ(UpdateDatabase(), 1);
    EXPECT_EQ(Steps(), "0 1 2 ");
    EXPECT_EQ(Version("t"), "3");
    // Steps 0, 1 and 2 report versions 1, 2 and 3, and the last of these is what the settings row
    // keeps.
    EXPECT_EQ(updater.m_versions, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(GetDBSchemaVersionText(), CString(u"3"));
    EXPECT_EQ(g_pDBUpdateData.m_pObj, nullptr);
    EXPECT_TRUE(updater.GetInfoMessages().IsEmpty());

    // The second run enters OnUpdate again, hence two runs, but the stored 3 is past every step:
    // nothing is inserted and no further version is reported.
    EXPECT_EQ(UpdateDatabase(), 1);
    EXPECT_EQ(Steps(), "0 1 2 ");
    EXPECT_EQ(updater.m_nRuns, 2);
    EXPECT_EQ(updater.m_versions.size(), 3u);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(UpdaterTest, AVersionTheStepsDoNotEndAtIsRefusedWithItsValues) {
    // dbsup is the version the steps lead to (last step plus one, or -1 without steps) and
    // dbcurrent the one the database is at. In the gap case steps 0 and 1 bring it to 2, the empty
    // statement of step 1 counting as applied. Step 3 would need version 3, so it does not run,
    // and the box reports 4 against 2.
    const struct {
        const char* name;
        const char16_t* stored; // null: no row
        std::vector<TableUpdater::Step> steps;
        int dbsup, dbcurrent;
        const char* ran;
    } cases[] = {
        {"newer database", u"7", ThreeSteps(), 3, 7, ""},
        {"no steps at all", nullptr, {}, -1, 0, ""},
        {"gap after step 1",
         nullptr,
         {{0, u"INSERT INTO ran VALUES (0)"}, {1, u""}, {3, u"INSERT INTO ran VALUES (3)"}},
         4,
         2,
         "0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use module m in the same database, so the version and the rows of the previous
        // case must go first.
        Run(u"DELETE FROM dbsettings");
        Run(u"DELETE FROM ran");
        // Without a row the module starts at version 0, so its step 0 is due.
        if (c.stored != nullptr)
            Run(CString(u"INSERT INTO dbsettings VALUES ('DatabaseVersion.m','") + c.stored + u"')");
        TableUpdater updater(u"m", c.steps);
        updater.Init(1);
        std::string text;
        ExpectBox(text);
        EXPECT_EQ(UpdateDatabase(), 0);
        CString expected;
        // The last line of the box names the full settings variable, not just the module.
        expected.Format(
            u"Версия базы данных не поддерживается в этой версии программы.\nДля корректной работы "
            u"необходимо обновить программу.\n\nПоддерживаемая версия базы данных: %d\nТекущая версия "
            u"базы данных: %d\nОшибка при работе с разделом базы данных: DatabaseVersion.m",
            c.dbsup, c.dbcurrent);
        EXPECT_EQ(text, expected.ToUtf8());
        EXPECT_EQ(Steps(), c.ran);
        // A script still pending would mean that the expected box never appeared.
        EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    }
}

TEST_F(UpdaterTest, AFailingStepKeepsTheLastGoodVersionSkipsLaterModulesAndTheNextRunResumes) {
    // Step 1 writes to a table that does not exist yet. Step 0 has already stored version 1, and
    // that is where the module must stay. Step 2 holds two statements in one text, which is why it
    // uses kMulti.
    TableUpdater first(
        u"a", {{0, u"INSERT INTO ran VALUES (0)"},
               {1, u"INSERT INTO `later` VALUES (1)", TableUpdater::kUpdate},
               {2, u"INSERT INTO ran VALUES (2); INSERT INTO ran VALUES (20)", TableUpdater::kMulti}});
    TableUpdater second(u"b", {{0, u"INSERT INTO ran VALUES (100)"}});
    first.Init(1);
    second.Init(1);
    std::string text;
    ExpectBox(text);
    EXPECT_EQ(UpdateDatabase(), 0);
    EXPECT_NE(text.find("later"), std::string::npos) << text;
    EXPECT_EQ(Version("a"), "1");
    EXPECT_EQ(Version("b"), "<none>");
    EXPECT_EQ(Steps(), "0 ");
    // The second module was not even entered: a failure in one module ends the run for those after
    // it.
    EXPECT_EQ(second.m_nRuns, 0);
    app.ClearErrors();

    // With the table in place the same updaters carry on: module a repeats step 1 and goes on to
    // step 2, then b gets its turn. Step 0 is not repeated, so ran holds a single 0.
    Run(u"CREATE TABLE later (n INT)");
    EXPECT_EQ(UpdateDatabase(), 1);
    EXPECT_EQ(Version("a"), "3");
    EXPECT_EQ(Version("b"), "1");
    EXPECT_EQ(Steps(), "0 2 20 100 ");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM later"), "1");
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(UpdaterTest, PreparedDataRestrictsUpdateStepsToItsTables) {
    Run(u"CREATE TABLE kept (n INT)");
    Run(u"CREATE TABLE other (n INT)");
    Run(u"CREATE TABLE tmpTableX (n INT)");
    // Steps 0 to 2 go through Update, which looks at the prepared set; step 3 goes through
    // UpdateOld, which does not. So other receives 3 but not 1, and tmpTableX is written although
    // it was never added to the set.
    TableUpdater updater(u"p", {{0, u"INSERT INTO `kept` VALUES (0)", TableUpdater::kUpdate},
                                {1, u"INSERT INTO `other` VALUES (1)", TableUpdater::kUpdate},
                                {2, u"INSERT INTO `tmpTableX` VALUES (2)", TableUpdater::kUpdate},
                                {3, u"INSERT INTO `other` VALUES (3)", TableUpdater::kOld}});
    updater.Init(1);
    auto* pData = new DBUPDDATA;
    // With this flag at 0 the added table names decide. They are compared without regard to case:
    // "Kept" also matches KEPT and the kept of step 0.
    pData->m_bAllTables = 0;
    pData->AddTable(u"Kept");
    EXPECT_TRUE(pData->IsTableInSet(u"KEPT"));
    EXPECT_FALSE(pData->IsTableInSet(u"other"));
    g_pDBUpdateData = pData;
    EXPECT_EQ(UpdateDatabase(), 1);
    // The skipped step 1 still moves the version on; otherwise steps 2 and 3 would never become
    // due.
    EXPECT_EQ(Version("p"), "4");
    EXPECT_EQ(Value(u"SELECT GROUP_CONCAT(n) FROM kept"), "0");
    EXPECT_EQ(Value(u"SELECT GROUP_CONCAT(n) FROM other"), "3");
    EXPECT_EQ(Value(u"SELECT GROUP_CONCAT(n) FROM tmpTableX"), "2");
}

TEST_F(UpdaterTest, WithoutTheSettingsTableNothingRunsAndTheFailureIsCollected) {
    Run(u"DROP TABLE dbsettings");
    TableUpdater updater(u"t", ThreeSteps());
    // An unreadable table gives "-1" instead of the caller's default, so it can be told from a
    // variable that is merely missing. GetDBVersion passes the same -1 on, and the run ends before
    // OnUpdate.
    EXPECT_EQ(updater.GetVariable(u"anything", u"d"), CString(u"-1"));
    EXPECT_EQ(updater.GetDBVersion(), -1);
    updater.Init(1);
    EXPECT_EQ(UpdateDatabase(), 0);
    EXPECT_NE(Errors().find("Ошибка обращения к таблице параметров базы данных"), std::string::npos);
    EXPECT_EQ(Steps(), "");
    EXPECT_EQ(updater.m_nRuns, 0);
}

TEST_F(UpdaterTest, VariablesReadDefaultsNullsAndQuotedTexts) {
    TableUpdater updater(u"t", {});
    EXPECT_EQ(updater.GetVariable(u"missing", u"dflt"), CString(u"dflt"));
    EXPECT_EQ(updater.GetVariable(u"missing", nullptr), CString(u""));
    // A row holding NULL counts as present: it reads as an empty text, and the default is not
    // used.
    Run(u"INSERT INTO dbsettings VALUES ('null', NULL)");
    EXPECT_EQ(updater.GetVariable(u"null", u"dflt"), CString(u""));
    // Quotes and a backslash in the value, and a quote in the name, must survive being put into
    // SQL text and read back unchanged.
    const CString odd = u"it's \"a\" \\ value";
    EXPECT_EQ(updater.SetVariable(u"o'dd", odd), 1);
    EXPECT_EQ(updater.GetVariable(u"o'dd", u""), odd);
    // Writing an existing name again replaces its value; the count below stays at one row.
    EXPECT_EQ(updater.SetVariable(u"o'dd", u"2"), 1);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dbsettings WHERE cVariable='o\\'dd'"), "1");
}

TEST_F(UpdaterTest, TwoWorkstationsRunTheStepsOnceAndCountWithoutSharingAnId) {
    Run(u"CREATE TABLE steps (n INT, c INT)");
    auto second = Connect();
    // The steps record the connection that ran them, and the sleep in step 1 keeps the first run
    // open long enough for the other to arrive in the middle of it.
    const std::vector<TableUpdater::Step> steps = {{0, u"INSERT INTO steps SELECT 0, CONNECTION_ID()"},
                                                   {1, u"DO SLEEP(0.3)"},
                                                   {2, u"INSERT INTO steps SELECT 2, CONNECTION_ID()"}};
    TableUpdater mine(u"w", steps), theirs(u"w", steps);
    // Each updater needs a connection of its own, because the two run on different threads at the
    // same time.
    mine.SetSQL(&SQL());
    theirs.SetSQL(second.get());
    // The progress line's verb gets its token before two threads ask for it.
    app.DisplaySplashScreenMessage(u"");
    int results[2] = {0, 0};
    std::thread other([&] { results[1] = theirs.InitDatabase(); });
    results[0] = mine.InitDatabase();
    other.join();
    EXPECT_EQ(results[0], 1);
    EXPECT_EQ(results[1], 1);
    // The one that waited found the version at 3 and ran nothing.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM steps"), "2");
    // A single distinct connection id means that one workstation ran both inserts; the steps were
    // not shared out between the two.
    EXPECT_EQ(Value(u"SELECT COUNT(DISTINCT c) FROM steps"), "1");
    EXPECT_EQ(Version("w"), "3");

    // The counters live in the database, so the second connection continues where the first
    // stopped. An empty name counts in the variable uid, while docs is a separate counter that
    // starts at 1 again.
    EXPECT_EQ(mine.GetID(u""), 1u);
    EXPECT_EQ(theirs.GetID(u""), 2u);
    EXPECT_EQ(mine.GetID(u"docs"), 1u);
    EXPECT_EQ(Value(u"SELECT cValue FROM dbsettings WHERE cVariable='uid'"), "2");
    std::vector<DWORD> ids[2];
    std::thread counter([&] {
        for (int i = 0; i < 40; ++i)
            ids[1].push_back(theirs.GetID(u"docs"));
    });
    for (int i = 0; i < 40; ++i)
        ids[0].push_back(mine.GetID(u"docs"));
    counter.join();
    std::vector<DWORD> all = ids[0];
    all.insert(all.end(), ids[1].begin(), ids[1].end());
    std::sort(all.begin(), all.end());
    // docs already stands at 1, so 80 further calls must hand out 2 to 81. Comparing the sorted
    // list with that range catches both an id given twice and one left out.
    std::vector<DWORD> expected(80);
    for (DWORD i = 0; i < 80; ++i)
        expected[i] = i + 2;
    EXPECT_EQ(all, expected);
    EXPECT_TRUE(std::is_sorted(ids[0].begin(), ids[0].end()));
}

TEST_F(UpdaterTest, DropForeignKeysRemovesConstraintsAndTheirIndexesOnly) {
    Run(u"CREATE TABLE parent (ROWID INT PRIMARY KEY) ENGINE=InnoDB");
    // The index fk_1_2 serves the constraint and is expected to go with it; fkx and i1 have names
    // of another form and must stay. InnoDB refuses to drop an index that a foreign key still
    // needs, so the constraint has to go first.
    Run(u"CREATE TABLE child (n INT, m INT, KEY fk_1_2 (n), KEY fkx (m), KEY i1 (m), CONSTRAINT c1 FOREIGN "
        u"KEY "
        u"(n) REFERENCES parent (ROWID)) ENGINE=InnoDB");
    // Backticks inside the table and constraint names check that names are quoted properly when
    // they are put into the ALTER statements.
    Run(u"CREATE TABLE `odd``name` (n INT, KEY fk_3_4 (n), CONSTRAINT `c``2` FOREIGN KEY (n) REFERENCES "
        u"parent "
        u"(ROWID)) ENGINE=InnoDB");
    TableUpdater updater(u"t", {});
    updater.DropForeignKeys();
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM information_schema.TABLE_CONSTRAINTS WHERE "
                    u"CONSTRAINT_SCHEMA=DATABASE() AND CONSTRAINT_TYPE='FOREIGN KEY'"),
              "0");
    // dbsettings is left out because of its own unique key. The table with the odd name is absent
    // from the result, as its only index was dropped.
    EXPECT_EQ(Value(u"SELECT GROUP_CONCAT(DISTINCT CONCAT(TABLE_NAME,'.',INDEX_NAME) ORDER BY TABLE_NAME, "
                    u"INDEX_NAME) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() AND "
                    u"TABLE_NAME<>'dbsettings'"),
              "child.fkx,child.i1,parent.PRIMARY");
    EXPECT_EQ(Errors(), "");
}

TEST_F(UpdaterTest, FunctionCreateRunsItsTextOnlyWhileTheFunctionIsMissing) {
    TableUpdater updater(u"t", {});
    updater.FunctionCreate(u"add_one",
                           u"CREATE FUNCTION add_one(x INT) RETURNS INT DETERMINISTIC RETURN x+1");
    EXPECT_EQ(Value(u"SELECT add_one(41)"), "42");
    // The name differs only in case, so the function counts as existing. The text would create a
    // table instead, and the missing marker proves that it was not run.
    updater.FunctionCreate(u"ADD_ONE", u"CREATE TABLE marker (n INT)");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND "
                    u"TABLE_NAME='marker'"),
              "0");
    EXPECT_EQ(Errors(), "");
}

TEST_F(UpdaterTest, TheMainUpdaterIsWhatWasRegistered) {
    EXPECT_EQ(GetDBUpdater(), nullptr);
    {
        // A null module name gives the plain variable name, without a dot and suffix. The inner
        // block makes the updater go out of scope before the last check.
        TableUpdater main(nullptr, {});
        EXPECT_EQ(main.GetVersionVariable(), CString(u"DatabaseVersion"));
        EXPECT_EQ(RegisterDBUpdater(&main), &main);
        EXPECT_EQ(GetDBUpdater(), &main);
    }
    // An updater that goes is no longer the main one.
    EXPECT_EQ(GetDBUpdater(), nullptr);
}

TEST_F(UpdaterTest, AnIntegerColumnBecomesNullableWithItsZerosNull) {
    Run(u"CREATE TABLE counts (n INT NOT NULL DEFAULT 0, m INT NOT NULL DEFAULT 0)");
    Run(u"INSERT INTO counts VALUES (0, 0), (5, 0)");
    // Step 0 converts n and stores version 1; step 1 names a column that does not exist, so the
    // run fails there and the version stays at 1.
    TableUpdater updater(u"t",
                         {{0, u"n", TableUpdater::kIntToNull}, {1, u"missing", TableUpdater::kIntToNull}});
    updater.Init(1);
    std::string text;
    ExpectBox(text);
    EXPECT_EQ(UpdateDatabase(), 0);
    EXPECT_NE(text.find("missing"), std::string::npos) << text;
    EXPECT_EQ(Version("t"), "1");
    // GROUP_CONCAT leaves out NULL values, so IFNULL makes them visible. MySQL sorts NULL first in
    // ascending order: the former 0 comes before the untouched 5.
    EXPECT_EQ(Value(u"SELECT GROUP_CONCAT(IFNULL(n,'NULL') ORDER BY n) FROM counts"), "NULL,5");
    EXPECT_EQ(Value(u"SELECT IS_NULLABLE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND "
                    u"TABLE_NAME='counts' AND COLUMN_NAME='n'"),
              "YES");
    // The other column keeps its zeros, as only the named one is converted.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM counts WHERE m=0"), "2");
}

TEST_F(UpdaterTest, ADatabaseOfAnotherApplicationIsRefused) {
    // A missing AppName row is refused just like a different name.
    for (const char16_t* stored : {u"OtherApp", static_cast<const char16_t*>(nullptr)}) {
        SCOPED_TRACE(stored != nullptr ? "another name" : "no name");
        Run(u"DELETE FROM dbsettings");
        if (stored != nullptr)
            Run(CString(u"INSERT INTO dbsettings VALUES ('AppName','") + stored + u"')");
        // The check stands before the insert, so a refusal must leave ran empty.
        TableUpdater updater(u"t",
                             {{0, u"", TableUpdater::kCheckAppName}, {0, u"INSERT INTO ran VALUES (0)"}});
        updater.Init(1);
        std::string text;
        ExpectBox(text);
        EXPECT_EQ(UpdateDatabase(), 0);
        const std::string dbapp = stored != nullptr ? "OtherApp" : "";
        EXPECT_EQ(
            text,
            "Вы подключаетесь к базе данных созданной в другом приложение.\nИдентификатор приложения: «" +
                dbapp + "»\n\n не поддерживает эту базу данных,\nтребуется база данных с идентификатором «»");
        EXPECT_EQ(Steps(), "");
    }
}

// The failure box is HTML: what the server quotes and what the database holds are shown as text.
TEST_F(UpdaterTest, OutsideTextsInTheFailureBoxAreShownAsText) {
    // The name `<b>&x` must appear as &lt;b&gt;&amp;x. The ampersand has to be replaced before the
    // angle brackets, or the result would contain &amp;lt; instead.
    const struct {
        const char* name;
        const char16_t* appName; // stored AppName, null for none
        std::vector<TableUpdater::Step> steps;
        const char* shown;
    } cases[] = {
        {"the server's error",
         nullptr,
         {{0, u"INSERT INTO `<b>&x` VALUES (1)", TableUpdater::kUpdate}},
         "&lt;b&gt;&amp;x"},
        {"the stored application name",
         u"<b>Other</b> & Co",
         {{0, u"", TableUpdater::kCheckAppName}},
         "«&lt;b&gt;Other&lt;/b&gt; &amp; Co»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(u"DELETE FROM dbsettings");
        if (c.appName != nullptr)
            Run(CString(u"INSERT INTO dbsettings VALUES ('AppName','") + c.appName + u"')");
        TableUpdater updater(u"h", c.steps);
        updater.Init(1);
        std::string text;
        ExpectBox(text);
        EXPECT_EQ(UpdateDatabase(), 0);
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        EXPECT_EQ(text.find("<b>"), std::string::npos) << text;
        app.ClearErrors();
    }
}

TEST_F(UpdaterTest, EveryAppliedStepIsLoggedWhenALogProviderExists) {
    // Nothing refers to this object again, but it must exist during the run for the log entries to
    // be written.
    CvSQLSysLog_Container factory;
    TableUpdater updater(u"t", {{0, u"INSERT INTO ran VALUES (0)"}, {1, u""}});
    updater.Init(1);
    EXPECT_EQ(UpdateDatabase(), 1);
    // One entry comes before the steps, then one per step with its number and text. The empty
    // statement of step 1 is logged as well.
    EXPECT_EQ(Value(u"SELECT GROUP_CONCAT(CONCAT(nLogGroupID,'/',cTitle,'/',IFNULL(cText,'')) ORDER BY ROWID "
                    u"SEPARATOR ' | ') FROM syslog"),
              "1/Тестирование базы/ | 1/DBUpdate/0: INSERT INTO ran VALUES (0) | 1/DBUpdate/1: ");
}

TEST_F(UpdaterTest, AStepVersionThatCannotBeStoredWarnsAndTheTableLockEndsWithTheRun) {
    Run(u"CREATE TABLE locked (n INT)");
    // The step table stays empty because OnUpdate is replaced: the lock has to be taken between
    // the start of the run and the step.
    struct LockingUpdater : TableUpdater {
        LockingUpdater() : TableUpdater(u"l", {}) {}
        void OnUpdate() override {
            LockTable(u"locked");
            UpdateOld(0, u"INSERT INTO `locked` VALUES (1)");
        }
    } updater;
    updater.Init(1);
    std::string warning, error;
    // Two boxes are expected, the warning first and the error second, so the scripts are queued in
    // that order.
    ExpectBox(warning);
    ExpectBox(error);
    EXPECT_EQ(UpdateDatabase(), 0);
    EXPECT_EQ(warning,
              "ВНИМАНИЕ! В процессе обновления произошла серьезная ошибка, которая может привести к "
              "нарушении структуры базы данных.\nРекомендуется восстановить базу данных из резервной копии");
    // Only the locked table may be used under the lock, so dbsettings refused the version.
    EXPECT_NE(error.find("dbsettings"), std::string::npos) << error;
    app.ClearErrors();
    // UNLOCK TABLES ran at the end: every table is usable again.
    EXPECT_EQ(Version("l"), "0");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM locked"), "1");
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

} // namespace
