// The database checks run in key order inside their wizard and stop at the first failure; the
// optimisation reads what the server answered for every table.

#include "dbcore/sqlaccess/CvDBTest.h"

#include <functional>
#include <string>
#include <vector>

#include "pelmarlib/resources/WizardDialogs.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tests/dbcore/SQLFixture.h"

namespace {

// What the checks did, in order.
std::vector<std::string> g_trace;
// Counted in the constructor and destructor of CKeyedTest, so comparing the two shows whether the
// checks that were made were also destroyed.
int g_created = 0;
int g_deleted = 0;

// A check with a key and a body given by the test.
class CKeyedTest : public CvDBTest {
public:
    CKeyedTest(int key, std::function<int(CKeyedTest&)> body) : m_key(key), m_body(std::move(body)) {
        ++g_created;
    }
    ~CKeyedTest() override { ++g_deleted; }
    CString GetTestName() override { return u"проверка"; }
    // Modes 0 and 1 leave a fixed word in the trace instead of the key, which tells them apart
    // from a full test.
    int TestMode0() override {
        g_trace.push_back("mode0");
        return 1;
    }
    int TestMode1() override {
        g_trace.push_back("mode1");
        return 1;
    }
    int FullTest() override {
        // The key is recorded before the body runs, so a check that fails still appears in the
        // trace.
        g_trace.push_back(std::to_string(m_key));
        // A check without a body passes: 1 means success and 0 failure.
        return m_body ? m_body(*this) : 1;
    }
    int GetOrderKey() override { return m_key; }
    using CvDBTest::GetWizard;
    using CvDBTest::Query;

private:
    int m_key;
    std::function<int(CKeyedTest&)> m_body;
};

// Makes a CKeyedTest on request. The tests never hand a factory to the wizard: one that is alive
// while the wizard runs is found, and one already destroyed no longer counts.
class CKeyedFactory : public CvDBTest_Container {
public:
    CKeyedFactory(int key, std::function<int(CKeyedTest&)> body = nullptr)
        : m_key(key), m_body(std::move(body)) {}
    // The new check belongs to the caller, and the tests confirm its deletion through g_deleted.
    CvBaseClass* OnCreateContainer() override { return new CKeyedTest(m_key, m_body); }

private:
    int m_key;
    std::function<int(CKeyedTest&)> m_body;
};

class DBTestTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        platform::test::SetTestMode(true);
        g_trace.clear();
        // The trace and the counters are globals that outlive a test, so each test has to start
        // them afresh.
        g_created = g_deleted = 0;
    }
    // Runs the wizard that run() opens through Next and Close; the history and the finish text.
    template <class Wizard> void RunWizard(int (*run)(), CString& history, CString& button) {
        // The script is queued before run() is called, because it has to act while the modal
        // dialog is open.
        platform::test::ScriptModal(
            platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
                // The permanent handle map gives back the C++ object attached to the window, so
                // the cast can tell whether the expected kind of wizard was opened.
                auto* wizard = dynamic_cast<Wizard*>(CWnd::FromHandlePermanent(ctx.hwnd));
                if (wizard == nullptr) {
                    ADD_FAILURE() << "no wizard";
                    return 0;
                }
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                // The first IDOK starts the work and this lets it finish. The history and the
                // button text are read before the second IDOK, which closes the dialog.
                platform::test::RunUntilIdle();
                history = wizard->GetProcessor()->GetHistory();
                wizard->GetDlgItem(IDOK)->GetWindowText(button);
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                return 0;
            });
        EXPECT_EQ(run(), 1);
        // A script still pending would mean that no dialog appeared and that the checks inside it
        // never ran.
        EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    }
};

TEST_F(DBTestTest, ChecksRunInKeyOrderAndACheckRepairsWhatItFinds) {
    Run(u"CREATE TABLE visits (ROWID INT AUTO_INCREMENT PRIMARY KEY, nClientID INT NULL)");
    Run(u"INSERT INTO visits (nClientID) VALUES (5), (NULL), (7)");
    // Created in the order 3, 1, 2, so a trace of 1, 2, 3 can only come from sorting by key.
    CKeyedFactory third(3);
    CKeyedFactory first(1);
    bool logOffered = false;
    CKeyedFactory repair(2, [&](CKeyedTest& t) {
        // Looked up during the check, to record whether its owner offers a log at that moment.
        logOffered = ::GetvBaseClass(t.GetOwner(), vidLog) != nullptr;
        CxResult found = t.Query(u"SELECT COUNT(*) FROM visits WHERE nClientID IS NULL");
        found.FetchRow(-1);
        // One of the three visits has a null client, so n is 1 and the history line says 1.
        const LONG n = found.LFieldValue(LONG(0));
        CString s;
        s.Format(u"Визиты без клиента: %d, исправлено", static_cast<int>(n));
        t.GetWizard()->AddWarning(s, 1);
        // The validity of the UPDATE becomes the result of the check: a failed repair returns 0
        // and would stop the run.
        return t.Query(u"UPDATE visits SET nClientID = 0 WHERE nClientID IS NULL").isValid();
    });
    CString history, button;
    RunWizard<CSQLTestDB>(&TestDB, history, button);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_NE(
        history.Find(u"\r\n(***) Визиты без клиента: 1, исправлено\r\nТестирование успешно завершено\r\n"),
        -1)
        << history.ToUtf8();
    EXPECT_EQ(button, u"Выполнено");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM visits WHERE nClientID IS NULL"), "0");
    EXPECT_EQ(g_created, 3);
    EXPECT_EQ(g_deleted, 3);
}

TEST_F(DBTestTest, AFailingCheckStopsTheRunAndTheReportSaysSo) {
    struct Case {
        const char* name;
        bool fail;
        bool any;
        std::vector<std::string> trace;
        int result;
    };
    const Case cases[] = {
        {"second fails", true, true, {"1", "2"}, 0},
        {"all pass", false, true, {"1", "2", "3"}, 1},
        {"no check", false, false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_trace.clear();
        g_created = g_deleted = 0;
        // Declared inside the loop so that the factories die with their case. Otherwise the last
        // case would still find the checks of the one before it.
        std::vector<std::unique_ptr<CKeyedFactory>> factories;
        if (c.any) {
            factories.push_back(std::make_unique<CKeyedFactory>(1));
            factories.push_back(
                std::make_unique<CKeyedFactory>(2, [&](CKeyedTest&) { return c.fail ? 0 : 1; }));
            factories.push_back(std::make_unique<CKeyedFactory>(3));
        }
        CSQLTestDB wizard;
        // Created without a modal loop, so the test sends the button message itself and can still
        // query the wizard after the work is done.
        ASSERT_TRUE(wizard.Create(IDD_WIZARD, nullptr));
        wizard.SendMessage(WM_COMMAND, IDOK, 0);
        platform::test::RunUntilIdle();
        // A run with no checks at all counts as a success.
        EXPECT_EQ(wizard.GetResult(), c.result);
        // When check 2 fails, the trace ends at 2, though the counters below show that check 3 was
        // made and destroyed too.
        EXPECT_EQ(g_trace, c.trace);
        EXPECT_EQ(g_created, c.any ? 3 : 0); // every check was made, and every one went
        EXPECT_EQ(g_deleted, g_created);
        const CString history = wizard.GetProcessor()->GetHistory();
        EXPECT_NE(history.Find(c.result != 0 ? u"\r\nТестирование успешно завершено"
                                             : u"\r\n(!!!) Тестирование завершилось с ошибками"),
                  -1)
            << history.ToUtf8();
        wizard.DestroyWindow();
    }
}

TEST_F(DBTestTest, EachModeAsksItsOwnOperationOfEveryCheck) {
    CKeyedFactory one(1);
    CKeyedFactory two(2);
    CSQLTestDB wizard;
    ASSERT_TRUE(wizard.Create(IDD_WIZARD, nullptr));
    struct Case {
        int mode;
        std::vector<std::string> trace;
    };
    // Mode 7 matches none of the three operations: no check is called, yet Process still returns
    // 1.
    const Case cases[] = {
        {dbtMode0, {"mode0", "mode0"}}, {dbtMode1, {"mode1", "mode1"}}, {dbtFull, {"1", "2"}}, {7, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        g_trace.clear();
        EXPECT_EQ(CSQLTestDB::Process(&wizard, c.mode), 1);
        EXPECT_EQ(g_trace, c.trace);
    }
    // Without a wizard Process returns 0 instead of touching the checks.
    EXPECT_EQ(CSQLTestDB::Process(nullptr, dbtFull), 0);
    wizard.DestroyWindow();
}

TEST_F(DBTestTest, OptimisationReportsEveryTableAndATableThatFails) {
    // For InnoDB the server answers OPTIMIZE TABLE with a note before the status row, and that
    // note must not be taken for a failure.
    Run(u"CREATE TABLE clients (ROWID INT AUTO_INCREMENT PRIMARY KEY, cCode VARCHAR(20)) ENGINE=InnoDB");
    // The blank in the name makes the statement valid only if the name is quoted.
    Run(u"CREATE TABLE `odd name` (ROWID INT AUTO_INCREMENT PRIMARY KEY) ENGINE=MyISAM");
    CString history, button;
    RunWizard<CSQLOptimizeDB>(&OptimizeDB, history, button);
    EXPECT_NE(
        history.Find(u"\r\nАнализ базы данных\r\nОбработка\r\nОптимизация таблицы clients...\r\nОптимизация "
                     u"таблицы odd name...\r\nГотово"),
        -1)
        << history.ToUtf8();
    EXPECT_EQ(button, u"Выполнено");

    // A view is no table the server can optimise.
    Run(u"CREATE VIEW clients_view AS SELECT cCode FROM clients");
    RunWizard<CSQLOptimizeDB>(&OptimizeDB, history, button);
    EXPECT_NE(history.Find(u"\r\n(!!!) Таблица clients_view не оптимизирована: "), -1) << history.ToUtf8();
    // One failed table changes the ending: the error line replaces the word for done, and the
    // button offers to close instead of reporting completion.
    EXPECT_EQ(history.Find(u"Готово"), -1);
    EXPECT_NE(history.Find(u"(!!!) Выполнено с ошибками"), -1);
    EXPECT_EQ(button, u"Закрыть");
    app.ClearErrors();
}

TEST_F(DBTestTest, OptimisingADatabaseWithoutTablesEndsWithDone) {
    CSQLOptimizeDB wizard;
    ASSERT_TRUE(wizard.Create(IDD_WIZARD, nullptr));
    wizard.SendMessage(WM_COMMAND, IDOK, 0);
    platform::test::RunUntilIdle();
    EXPECT_EQ(wizard.GetResult(), 1);
    // With no tables the progress total is zero, and the run must still reach its final line.
    EXPECT_EQ(wizard.GetProgressTotal(), 0);
    EXPECT_NE(wizard.GetProcessor()->GetHistory().Find(u"\r\nАнализ базы данных\r\nОбработка\r\nГотово"), -1);
    wizard.DestroyWindow();
}

} // namespace
