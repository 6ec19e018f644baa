/*
 * Runs the dictionary's column expressions, joins, list texts and removal check as real SQL on a
 * MySQL test server and compares the answers with literal results. The fixture makes the schema
 * object first, then walks g_pDatabase and creates one server table for each distinct table name
 * out of the plain columns its fields declare. Tests that need data insert a few rows with Run and
 * often read them back through Values, which selects one CxField over one CxTable with CxExecuter.
 * Others send hand-built SQL around an expression taken from the dictionary. The global table and
 * field pointers are used throughout, so the schema has to stay alive until the last query of a
 * test.
 */
#include "tandor2/database/DataDictionary.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/crt/Locale.h"
#include "platform/win/test/TestDriver.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The UTF-8 bytes are compared with the narrow Cyrillic literals below, so the tests count on
// those literals being compiled as UTF-8 too.
std::string U8(const CString& text) {
    return text.ToUtf8();
}

// The dictionary over tables made from its own plain columns: until the register's schema exists,
// this is what lets every expression, join and list text run on the server.
class DictionaryServerTest : public TestConnection {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TestConnection::SetUp();
        // A fatal assertion in TestConnection::SetUp returns only from that function, so the
        // failure has to be asked for here before going on.
        if (!IsOpen() || HasFatalFailure())
            return; // skipped without a test server
        schema = std::make_unique<DictionarySchema>();
        CreateTablesFromDictionary();
    }
    // Undoes SetUp in reverse. After an early return there the schema is still null, and resetting
    // a null unique_ptr does nothing, so no check is needed.
    void TearDown() override {
        schema.reset();
        TestConnection::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    // Static, so that its address is the plain function pointer handed to BeginTest. The failure
    // it adds is not fatal: the test goes on.
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    void CreateTablesFromDictionary() {
        std::map<std::string, std::map<std::string, std::string>> columns;
        std::vector<std::string> order;
        for (CxTable* table : g_pDatabase->GetTables()) {
            const std::string name = U8(table->GetTableName());
            // Several dictionary tables can name one server table, as the workers' view does with
            // dir. The name is queued once, at first sight, and their columns are gathered under
            // it.
            if (!columns.count(name))
                order.push_back(name);
            auto& own = columns[name];
            for (const auto& field : table->GetFields()) {
                const std::string column = U8(field->GetColumn());
                // Keeps a real field whose column text starts with the placeholder; rfind with
                // position 0 tests only the start. The prefix is 8 characters long, so
                // "{TABLE}.nType" gives "nType". Computed expressions have no column to create.
                if (column.rfind("{TABLE}.", 0) != 0 || !field->IsRealField())
                    continue;
                const std::string plain = column.substr(8);
                std::string type = "INT";
                switch (field->GetFieldType()) {
                case ftString:
                    type = "VARCHAR(255)";
                    break;
                case ftDouble:
                    type = "DOUBLE";
                    break;
                case ftDate:
                    type = "DATE";
                    break;
                default:
                    break;
                }
                // Decided by name after the switch, so it replaces whatever type the field gave.
                // AUTO_INCREMENT lets a test leave ROWID out: the first row of a new table gets 1.
                if (plain == "ROWID")
                    type = "INT NOT NULL AUTO_INCREMENT PRIMARY KEY";
                // emplace keeps an existing entry, so when two views of a table declare the same
                // column, the first type stands and the column is created once.
                own.emplace(plain, type);
            }
        }
        for (const std::string& name : order) {
            std::string sql = "CREATE TABLE " + name + " (";
            bool first = true;
            // The map yields the columns sorted by name, not as declared, so an insert has to list
            // its columns.
            for (const auto& [column, type] : columns[name]) {
                sql += (first ? "" : ", ") + column + " " + type;
                first = false;
            }
            Run(CString::FromUtf8(sql + ")"));
        }
    }

    // The first column of each row of the select over the field.
    std::vector<std::string> Values(CxTable* table, CxField* field, LPCTSTR where = nullptr) {
        CxExecuter e(table);
        e.ASel(field, u"v");
        // Without an order the server may return rows in any sequence; sorted by ROWID, the
        // expected vectors can follow the inserted rows.
        e.AOrder(table->FindField(static_cast<DWORD>(ftROWID)));
        if (where != nullptr)
            e.AWhere(where);
        std::vector<std::string> out;
        // A refused select is reported with its SQL and the server's error, and the empty result
        // then usually fails the caller's comparison as well.
        if (!e.ExecSelect(&SQL())) {
            ADD_FAILURE() << U8(e.GetSelectSQL()) << ": " << U8(SQL().GetSqlErrorString());
            return out;
        }
        while (e.FetchRow(-1))
            out.push_back(U8(e.SFieldValue(u"v")));
        return out;
    }

    CPelmarApp app;
    std::unique_ptr<DictionarySchema> schema;
};

TEST_F(DictionaryServerTest, EveryTableSelectsAllItsFieldsWithTheirJoins) {
    Run(u"INSERT INTO orginf (cOrgID, cOrgName) VALUES ('ORG1', 'Организация')");
    Run(u"INSERT INTO dir (nDirType, cString, cFlatCode, nType) VALUES (2, 'Иванов', '01', 0)");
    // nSocRab = 1 points at the dir row above, which got ROWID 1 as the first in its table.
    Run(u"INSERT INTO clientdata (cClientCode, nSex, nRegionDataID, nSocRab) VALUES ('K1', 2, 1, 1)");
    for (CxTable* table : g_pDatabase->GetTables()) {
        SCOPED_TRACE(U8(table->GetTableInternalName()));
        CxExecuter e(table);
        for (const auto& field : table->GetFields())
            e.ASel(field.get());
        // EXPECT rather than ASSERT, so one table's bad select does not hide the others; the trace
        // names the table.
        EXPECT_TRUE(e.ExecSelect(&SQL())) << U8(e.GetSelectSQL()) << ": " << U8(SQL().GetSqlErrorString());
    }
    EXPECT_EQ(Values(g_pTableClientData, g_pTableClientData->m_pnSexText),
              std::vector<std::string>{"Женский"});
    EXPECT_EQ(Values(g_pTableClientData, g_pTableClientData->m_pcOrgName),
              std::vector<std::string>{"Организация"});
    EXPECT_EQ(Values(g_pTableClientData, g_pTableClientData->m_pSocrabName),
              std::vector<std::string>{"Иванов"});
}

TEST_F(DictionaryServerTest, ListTextsRunOnTheServer) {
    struct Case {
        const char* list;
        CEnum2* values;
    } const cases[] = {
        {"Sex", g_pSex.Get()},
        {"MainRouteEnum", g_pMainRouteEnum.Get()},
        {"NodeType", g_pNodeType.Get()},
        {"MaterialType", g_pMaterialType.Get()},
        {"CondYesNoNosex", g_pCondYesNoNosex.Get()},
        {"DiseaseStates", g_pDiseaseStates.Get()},
        {"TrainingFor", g_pTrainingFor.Get()},
        {"YesNo", g_pYesNo.Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        CEnum2* list = c.values;
        const CString text = list->GetSQL(u"t.v");
        for (POSITION pos = list->InitScan_sEnum2(); list->ScanNext_sEnum2(pos);) {
            const sEnum2* item = list->Current_sEnum2(pos);
            CString sql;
            // The item's ID becomes the column v of a one-row derived table, so the list
            // expression runs without a stored row. The cast makes the variadic argument match
            // %ld.
            sql.Format(u"SELECT %s FROM (SELECT %ld AS v) t", text.GetString(), static_cast<long>(item->ID));
            const auto rows = Run(sql);
            ASSERT_EQ(rows.size(), 1u);
            // value_or tells SQL NULL from an empty text, which would otherwise look alike in a
            // failure.
            EXPECT_EQ(rows[0][0].value_or("NULL"), U8(item->Title)) << item->ID;
        }
    }
    // Two route bits read as both titles in item order; an unknown value reads as the empty text.
    CString sql;
    // 9 is 8 + 1, two bits at once; 16 is a single bit for which no title is expected.
    sql.Format(u"SELECT %s, %s, %s FROM (SELECT 9 AS v, 16 AS w, 7 AS s) t",
               g_pMainRouteEnum.Get()->GetSQL(u"t.v").GetString(),
               g_pMainRouteEnum.Get()->GetSQL(u"t.w").GetString(), g_pSex.Get()->GetSQL(u"t.s").GetString());
    const auto rows = Run(sql);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].value_or("NULL"), "Инъекции, Курение/вдыхание");
    EXPECT_EQ(rows[0][1].value_or("NULL"), "");
    EXPECT_EQ(rows[0][2].value_or("NULL"), "");
}

TEST_F(DictionaryServerTest, VisitLinesCountServicesAndReferrals) {
    // 1: a service subtype, 2: a consultation, then a line whose material is gone.
    Run(u"INSERT INTO dir (ROWID, nDirType, cString, nType) VALUES (1, 3, 'Услуга', 262149), "
        u"(2, 3, 'Консультация', 458753), (3, 3, 'Шприц', 65537)");
    Run(u"INSERT INTO dailyvisits (ROWID, nItem, nCount) VALUES (1, 1, 5), (2, 2, 0), (3, 2, 3), (4, 99, 7), "
        u"(5, 3, 4), (6, 1, 0)");
    CString kinds;
    // The consultation's count, 3, is read as an ID of this list, so the expected text is taken
    // from the list itself.
    g_pIndRefer.Get()->IDToString(static_cast<DWORD>(3), kinds);
    // A zero count shows "0" whatever the item. Otherwise a service shows "1" even with a count of
    // 5, a consultation shows its referral text, and a material or a missing item shows the plain
    // count, 4 and 7 here.
    EXPECT_EQ(Values(g_pTableDailyVisits, g_pTableDailyVisits->m_pCountOrService),
              (std::vector<std::string>{"1", "0", U8(kinds), "7", "4", "0"}));
    EXPECT_EQ(Values(g_pTableDailyVisits, g_pTableDailyVisits->m_pMaterialName),
              (std::vector<std::string>{"Услуга", "Консультация", "Консультация", "", "Шприц", "Услуга"}));
}

TEST_F(DictionaryServerTest, TrainingDurationInDaysIsRoundedToOneDecimal) {
    Run(u"INSERT INTO traininglist (ROWID, nTimeInHours) VALUES (1, 12), (2, 10), (3, 8)");
    // The hours are divided by 8: 12 gives 1.5, 10 gives 1.25 and rounds up to 1.3, and 8 keeps
    // its decimal as "1.0".
    EXPECT_EQ(Values(g_pTableTrainingList, g_pTableTrainingList->m_pDurationInDays),
              (std::vector<std::string>{"1.5", "1.3", "1.0"}));
}

TEST_F(DictionaryServerTest, ClientShowsItsCurrentHistoryRow) {
    Run(u"INSERT INTO clientdata (ROWID, cClientCode) VALUES (1, 'A'), (2, 'B')");
    // Client 1 has an old row and the current one; client 2 has none.
    Run(u"INSERT INTO clientdatachanges (ROWID, nClientID, nLastLinkID, nClientType, cAddress) VALUES "
        u"(1, 1, NULL, 3, 'old'), (2, 1, 1, 4, 'current')");
    // Two values for two clients also prove that the old row does not join: it would list client 1
    // twice. Client 2 stays, with an empty text.
    EXPECT_EQ(Values(g_pTableClientData, g_pTableClientData->m_pCliextClientType),
              (std::vector<std::string>{"4", ""}));
    // A history column taken into a query over clients joins the sub-table by its current row.
    EXPECT_EQ(Values(g_pTableClientData, g_pTableClientDataChanges->m_pcAddress),
              (std::vector<std::string>{"current", ""}));
}

TEST_F(DictionaryServerTest, DirectoryViewsReadOnlyTheirOwnRows) {
    Run(u"INSERT INTO dir (ROWID, nDirType, cString, cFlatCode) VALUES (1, 2, 'Работник', '01'), "
        u"(2, 3, 'Материал', '02')");
    // Client A points at a worker, B at a row of another nDirType, and C at ROWID 5, which does
    // not exist.
    Run(u"INSERT INTO clientdata (ROWID, cClientCode, nSocRab) VALUES (1, 'A', 1), (2, 'B', 2), (3, 'C', 5)");
    EXPECT_EQ(Values(g_pTableWorkers, g_pTableWorkers->m_pcString), std::vector<std::string>{"Работник"});
    // Joined as the client's worker, a row of another directory or a removed one shows nothing,
    // and the client keeps the number.
    EXPECT_EQ(Values(g_pTableClientData, g_pTableClientData->m_pSocrabName),
              (std::vector<std::string>{"Работник", "", ""}));
    EXPECT_EQ(Values(g_pTableClientData, g_pTableClientData->m_pSocrabFlatCode),
              (std::vector<std::string>{"01", "", ""}));
    EXPECT_EQ(Values(g_pTableClientData, g_pTableClientData->m_pnSocRab),
              (std::vector<std::string>{"1", "2", "5"}));
}

TEST_F(DictionaryServerTest, RemovalCheckFollowsTheDeclaredReferences) {
    Run(u"INSERT INTO dir (ROWID, nDirType, cString) VALUES (1, 1, 'Пункт'), (2, 1, 'Пункт 2')");
    Run(u"INSERT INTO dailyreport (ROWID, nWorkPlace, cComment) VALUES (1, 1, 'Ведомость')");
    CStringArray messages;
    EXPECT_FALSE(g_pDatabase->IsSafeToDelete(&SQL(), g_pTableWorkPlace, 1, messages));
    EXPECT_GT(messages.GetSize(), 0);
    // A fresh array, so the size printed on failure counts only the messages of this second check,
    // where no report refers to row 2.
    CStringArray none;
    EXPECT_TRUE(g_pDatabase->IsSafeToDelete(&SQL(), g_pTableWorkPlace, 2, none)) << none.GetSize();
}

TEST_F(DictionaryServerTest, AgeByBirthDateCountsFullYears) {
    const CString age = g_pTableClientData->m_pAgeByBirthDate->GetColumn();
    struct {
        const char16_t* today;
        const char16_t* born;
        const char* age;
    } const cases[] = {
        {u"2027-02-28", u"2000-02-29", "26"}, // a common year: the birthday counts from 1 March
        {u"2027-03-01", u"2000-02-29", "27"}, {u"2028-02-29", u"2000-02-29", "28"},
        {u"2027-06-14", u"2000-06-15", "26"}, {u"2027-06-15", u"2000-06-15", "27"},
    };
    for (const auto& c : cases) {
        CString sql = age;
        // Puts a fixed day in place of the server's. The replacement matches the exact text
        // CURDATE(); if the expression spelled it otherwise, the results would depend on the day
        // the test runs.
        sql.Replace(u"CURDATE()", CString(u"DATE('") + c.today + u"')");
        // The placeholder becomes t, the alias of the derived table below, whose only column has
        // to be named dBirthDate as in the expression.
        sql.Replace(u"{TABLE}", u"t");
        const auto rows =
            Run(u"SELECT " + sql + u" FROM (SELECT DATE('" + CString(c.born) + u"') AS dBirthDate) t");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][0].value_or("NULL"), c.age) << U8(CString(c.today));
    }
}

} // namespace
