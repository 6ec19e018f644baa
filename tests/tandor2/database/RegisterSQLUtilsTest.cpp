/*
 * Checks the register's lookups against a live connection and a small configuration parsed from
 * XML: risk groups and referral types, the material list, code splitting and the organisation's
 * own code. The fixture makes its connection the application's current one, which helpers taking
 * no connection of their own depend on, and the tests create the few tables they need by hand.
 * Failures are checked through the application's error message as well as the return value. The
 * last test needs no database and follows a worker thread through a refused stop, a late end and
 * the end of its holder.
 */
#include "tandor2/database/RegisterSQLUtils.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/database/CacheTables.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// The application with the register's configuration of risk groups and referral types.
class ConfigApp : public CPelmarApp {
public:
    xCfgBase2* OnCreateConfigObject() override { return new xTNConfiguration; }
};

class RegisterSQLUtilsTest : public TestConnection {
protected:
    void SetUp() override {
        TestConnection::SetUp();
        // A skipped or failed base set-up returns here on its own, so the check is repeated before
        // the connection is used.
        if (!IsOpen() || HasFatalFailure())
            return;
        CxSQL::SetAppConnection(&SQL());
        app.EmptyConfig();
        auto* config = dynamic_cast<xConfiguration*>(app.GetConfig());
        ASSERT_NE(config, nullptr);
        // The items cover the edge cases: 3 and 7 share a report name apart from case and spaces,
        // 5 has a Name beside its Title, and 8 has no report name.
        ASSERT_TRUE(config->GetParser()->ParseXML(
            u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' Codepage='1049'>"
            u"<RiskGroup><Item ID='3' Title='Потребители' ReportName=' IDU '/>"
            u"<Item ID='5' Name='sw' Title='Секс-работники' ReportName='SW'/>"
            u"<Item ID='7' Title='Ещё потребители' ReportName='idu'/><Item ID='8' Title='Без отчёта'/>"
            u"</RiskGroup><ReferralTypes><Item ID='2' "
            u"Title='ВИЧ'/></ReferralTypes></Language></Configuration>",
            nullptr, FALSE))
            << config->GetErrorString().ToUtf8();
        ASSERT_NE(config->GetCurrentConfigLanguage(), nullptr);
    }
    void TearDown() override {
        CxSQL::SetAppConnection(nullptr);
        TestConnection::TearDown();
    }
    ConfigApp app;
    DictionarySchema schema;
};

TEST_F(RegisterSQLUtilsTest, RiskGroupsAndReferralTypesByReportNameAndId) {
    sqlTable cache(CxOleDateTime(), CxOleDateTime(), &SQL());
    // Case is ignored and the configured name is trimmed, so ' IDU ' is found as idu. The argument
    // is not trimmed, so a leading space gives -1. An empty name gives -1 too and does not match
    // group 8.
    const struct {
        const char16_t* name;
        int id;
    } cases[] = {{u"idu", 3}, {u"IDU", 3}, {u"Sw", 5}, {u" idu", -1}, {u"msm", -1}, {u"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(cache.GetRiskIDByReportName(c.name), c.id) << CString(c.name).ToUtf8();
    // The duplicate "idu" of group 7 is reported once; group 3 keeps the name.
    EXPECT_EQ(app.GetErrorMessage(TRUE), CString(u"Ошибка в конфигурации"));

    // Group 3 has no Name and shows its Title, while group 5 shows its Name. An unknown ID gives
    // the error word, not an empty string.
    EXPECT_EQ(sqlTable::GetRiskNameByID(3), CString(u"Потребители"));
    EXPECT_EQ(sqlTable::GetRiskNameByID(5), CString(u"sw"));
    EXPECT_EQ(sqlTable::GetRiskNameByID(4), CString(u"Ошибка"));
    EXPECT_EQ(sqlTable::GetConsultNameByID(2), CString(u"ВИЧ"));
    EXPECT_EQ(sqlTable::GetConsultNameByID(3), CString(u"Ошибка"));
}

TEST_F(RegisterSQLUtilsTest, AMaterialThatCannotBeLoadedIsReportedWithItsCodeAndPosition) {
    // The position comes first and the material's code second, the reverse of their order in the
    // message.
    AddLoadMatError(18150, 456);
    EXPECT_EQ(app.GetErrorMessage(TRUE),
              CString(u"Ошибка загрузки материала с кодом 456\n(позиция ошибки 18150)"));
}

TEST_F(RegisterSQLUtilsTest, TheMaterialListOffersWhatMayBeChosenAndEndsWithTheChosen) {
    Run(u"CREATE TABLE dir (ROWID INT NOT NULL PRIMARY KEY, nDirType INT, bIsFolder INT, cString "
        u"VARCHAR(254), "
        u"nType INT, nSpecFlags INT, bHidden TINYINT NOT NULL DEFAULT 0)");
    // Row 2 has a NULL folder flag and must count as a plain item. Rows 5, 6 and 7 are hidden, a
    // folder and of another directory type, so none of them is offered unasked. Of the two
    // consultations only row 4, with flag 1, is.
    Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString,nType,nSpecFlags,bHidden) VALUES "
        u"(1,3,0,'Шприц',65537,0,0),(2,3,NULL,'Презерватив',65538,0,0),(3,3,0,'Консультация',458753,0,0),"
        u"(4,3,0,'Тест',458754,1,0),(5,3,0,'Буклет',65539,0,1),(6,3,1,'Папка',65537,0,0),"
        u"(7,2,0,'Работник',0,0,0),(17,3,0,'Антисептик',65540,0,0)");
    using Entry = std::tuple<std::string, UINT, int>;
    // Unchosen entries come first, sorted by title, and the chosen follow with the mark 1.
    // Choosing brings in even a hidden or otherwise unoffered item, such as 5 or 3, while the
    // unknown 99 is dropped silently.
    const struct {
        const char* what;
        std::vector<int> chosen;
        std::vector<Entry> entries;
    } cases[] = {
        {"nothing chosen",
         {},
         {{"Антисептик", 17, 0}, {"Презерватив", 2, 0}, {"Тест", 4, 0}, {"Шприц", 1, 0}}},
        {"17 then a hidden 5",
         {17, 5},
         {{"Презерватив", 2, 0}, {"Тест", 4, 0}, {"Шприц", 1, 0}, {"Антисептик", 17, 1}, {"Буклет", 5, 1}}},
        {"a plain consultation",
         {3},
         {{"Антисептик", 17, 0},
          {"Презерватив", 2, 0},
          {"Тест", 4, 0},
          {"Шприц", 1, 0},
          {"Консультация", 3, 1}}},
        {"a missing id",
         {99, 2},
         {{"Антисептик", 17, 0}, {"Тест", 4, 0}, {"Шприц", 1, 0}, {"Презерватив", 2, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CxArray<int> chosen;
        for (int id : c.chosen)
            chosen.Add(id);
        CxListSelOrderArray list;
        // An entry from an earlier use shows that the list is emptied before it is filled.
        list.Add(new CxListSelOrder_Struct(u"stale", 1000));
        ASSERT_TRUE(GetMaterialSelList(list, chosen));
        std::vector<Entry> entries;
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            entries.emplace_back(list[i]->m_sTitle.ToUtf8(), list[i]->m_nID, list[i]->m_bChosen);
        EXPECT_EQ(entries, c.entries);
    }
    // With the table gone the query fails. The call must return false and still clear the stale
    // entry.
    Run(u"DROP TABLE dir");
    CxListSelOrderArray list;
    list.Add(new CxListSelOrder_Struct(u"stale", 1000));
    EXPECT_FALSE(GetMaterialSelList(list, CxArray<int>()));
    EXPECT_EQ(list.GetSize(), 0);
}

TEST_F(RegisterSQLUtilsTest, CodesAndTheOwnOrganisation) {
    // The text is cut at the first backquote, so A`B`C gives A. A code without one comes back
    // whole.
    const struct {
        const char16_t* code;
        const char16_t* before;
    } cases[] = {{u"AB12`7", u"AB12"}, {u"`7", u""}, {u"AB12", u"AB12"}, {u"", u""}, {u"A`B`C", u"A"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetCodeBeforeBackquote(c.code), CString(c.before)) << CString(c.code).ToUtf8();

    Run(u"CREATE TABLE orginf (ROWID INT NOT NULL PRIMARY KEY, cOrgID VARCHAR(64) NOT NULL)");
    Run(u"INSERT INTO orginf VALUES (5,'OTHER')");
    // Only the row with ROWID 0 is the own organisation, so another organisation's row alone gives
    // an empty code.
    EXPECT_EQ(GetOwnOrgCode(), CString());
    Run(u"INSERT INTO orginf VALUES (0,'OWN-1')");
    EXPECT_EQ(GetOwnOrgCode(), CString(u"OWN-1"));
}

TEST(WorkerThreadHolderTest, AWorkerThatIgnoresTheStopIsReportedNotKilled) {
    CPelmarApp app;
    // Declared outside the block because the workers hold references to them and must not outlive
    // them.
    std::atomic<bool> release{false}, finished{false};
    {
        CWorkerThreadHolder holder;
        ASSERT_TRUE(holder.Start([&](const std::atomic<bool>&) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            finished = true;
        }));
        // The worker never looks at the stop flag, so the wait of 50 runs out. The holder reports
        // it and keeps the thread, which still uses this function's variables.
        EXPECT_FALSE(holder.Stop(50));
        EXPECT_NE(app.GetErrorMessage(TRUE).Find(u"50"), -1);
        EXPECT_TRUE(holder.IsHolding());
        EXPECT_FALSE(finished);
        // Still running: it ends its work once let go.
        release = true;
        // Stop may be called again after a failure. Once it succeeds the holder is free, which the
        // second Start below relies on.
        EXPECT_TRUE(holder.Stop(5000));
        EXPECT_TRUE(finished);
        EXPECT_FALSE(holder.IsHolding());

        // A worker that listens ends on the request, also at the holder's end.
        ASSERT_TRUE(holder.Start([&](const std::atomic<bool>& stop) {
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            finished = false;
        }));
    }
    // The second worker sets this to false only after seeing the stop request, so the holder's
    // destructor must have both asked and waited.
    EXPECT_FALSE(finished);
    EXPECT_EQ(app.GetErrorMessage(TRUE), CString());
}

} // namespace
