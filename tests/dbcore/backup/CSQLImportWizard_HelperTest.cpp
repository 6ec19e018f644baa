/*
 * Checks the import helper's default hooks by the SQL they produce and by what that SQL does on a
 * live server. The fixture holds the model tables and one helper whose working database each test
 * sets for itself. The export test joins the helper's column expressions into a SELECT and reads
 * the rows back, and the copy test runs QueryInsert between two real tables. The last test calls a
 * hook from inside a running wizard, because the hook's refusal is looked for in that wizard's
 * history.
 */
#include "dbcore/backup/CSQLImportWizard_Helper.h"

#include "dbcore/sqlaccess/CxDatabaseEx.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/forms/CWizardDlg.h"
#include "pelmarlib/resources/WizardDialogs.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/win/test/TestDriver.h"
#include "tests/dbcore/SQLFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class Table : public CxTable {
public:
    using CxTable::CxTable;
    // Just the type is fixed here. Each test registers its own fields, so the model can know fewer
    // columns than the table on the server has.
    TableTypes GetTableType() override { return ttTree; }
};

// The library's defaults, with the five operations it leaves to the register answered plainly.
class PlainHelper : public CSQLImportWizard_Helper {
public:
    CString GetOwnOrgID() override { return u"OWN"; }
    int FindRegionID(LPCTSTR, LPCTSTR) override { return -1; }
    int RegisterOrgID(LPCTSTR, LPCTSTR) override { return 1; }
    CString OnGetMergeField(LPCTSTR, LPCTSTR, LPCTSTR pszDefault) override { return pszDefault; }
    int OnPrepareMerge() override { return 1; }
};

class HelperTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        if (IsSkipped())
            return;
        CxDatabase::SetPrefix(u"");
        g_pDatabase = new CxDatabaseEx;
    }
    void TearDown() override {
        // The model tables go while g_pDatabase is still set, and the connection's own teardown
        // comes last.
        m_tables.clear();
        g_pDatabase = nullptr;
        SQLFixture::TearDown();
    }
    Table* AddTable(LPCTSTR name) {
        m_tables.push_back(std::make_unique<Table>(name, name, name));
        return m_tables.back().get();
    }
    // The export's column list of the table, as the default builds it, run over the table.
    std::vector<Row> Exported(CxTable* pTable, LPCTSTR name) {
        // This query serves for its column names alone. The list therefore follows the server's
        // column order and also takes in columns for which the model has no field.
        CxResult columns = SQL().Query(CString(u"SELECT * FROM ") + name + u" LIMIT 1");
        CString list;
        for (LONG i = 0; i < columns.FieldsCount(); ++i) {
            CxField* pField = pTable->FindField(columns.FieldName(i));
            list += CString(i != 0 ? u"," : u"") + m_helper.OnGetSelectField(columns, pField, int(i));
        }
        return Run(u"SELECT " + list + u" FROM " + name + u" ORDER BY ROWID");
    }

    std::vector<std::unique_ptr<Table>> m_tables;
    PlainHelper m_helper;
};

TEST_F(HelperTest, ExportSendsExportableColumnsFolderNamesOfFoldersAndNullForTheRest) {
    Run(u"CREATE TABLE items (ROWID INT PRIMARY KEY, bIsFolder INT, cName VARCHAR(20), cSecret VARCHAR(20), "
        u"cLater VARCHAR(20))");
    // The three rows cover a folder flag of 1, 0 and NULL, so the folder-name column is tried in
    // each state.
    Run(u"INSERT INTO items VALUES (1, 1, 'folder', 's1', 'x'), (2, 0, 'row', 's2', 'y'), (3, NULL, 'odd', "
        u"NULL, "
        u"NULL)");
    Table* pItems = AddTable(u"items");
    pItems->RegisterField(1, u"ROWID", u"Код", DWORD(ftROWID))->SetFlag(xtfExportable);
    pItems->RegisterField(2, u"bIsFolder", u"Папка", DWORD(ftFolder))->SetFlag(xtfExportable);
    pItems->RegisterField(3, u"cName", u"Название", DWORD(ftString))->SetFlag(xtfFolderName);
    // Registered without a flag, so its values must not leave the database: 's1' and 's2' are
    // expected as NULL.
    pItems->RegisterField(4, u"cSecret", u"Секрет", DWORD(ftString));
    // cLater is a column the model does not know: it travels as it is.
    const std::vector<Row> rows = Exported(pItems, u"items");
    ASSERT_EQ(rows.size(), 3u);
    // cName goes out for row 1 alone. Row 2 has the flag 0 and row 3 has NULL, which counts as no
    // folder, so 'row' and 'odd' are both held back.
    const std::vector<std::vector<std::string>> expected = {
        {"1", "1", "folder", "NULL", "x"},
        {"2", "0", "NULL", "NULL", "y"},
        {"3", "NULL", "NULL", "NULL", "NULL"},
    };
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < expected[r].size(); ++c)
            EXPECT_EQ(rows[r][c].value_or("NULL"), expected[r][c]) << r << "," << c;
    }
    EXPECT_EQ(Errors(), "");

    // A folder-name column in a table without a folder field: said once, and sent as NULL.
    Run(u"CREATE TABLE flat (ROWID INT PRIMARY KEY, cName VARCHAR(20))");
    Run(u"INSERT INTO flat VALUES (1, 'name')");
    Table* pFlat = AddTable(u"flat");
    pFlat->RegisterField(5, u"ROWID", u"Код", DWORD(ftROWID))->SetFlag(xtfExportable);
    pFlat->RegisterField(6, u"cName", u"Название", DWORD(ftString))->SetFlag(xtfFolderName);
    const std::vector<Row> flat = Exported(pFlat, u"flat");
    ASSERT_EQ(flat.size(), 1u);
    // The row itself still goes out; the name in it is what is withheld.
    EXPECT_FALSE(flat[0][1].has_value());
    EXPECT_NE(Errors().find("19113Внутренняя ошибка: названия папок могут быть искажены"), std::string::npos);
}

TEST_F(HelperTest, QueryInsertCopiesFromTheWorkingTableIntoTheSavedOne) {
    // The default of 7 shows how a row was inserted: 7 means the column was left out of the list,
    // any other value that an expression filled it.
    Run(u"CREATE TABLE dst (ROWID INT PRIMARY KEY, cName VARCHAR(20), nExtra INT DEFAULT 7)");
    // The columns stand in the opposite order to dst, so a copy that went by position would mix
    // them up.
    Run(u"CREATE TABLE src (cName VARCHAR(20), ROWID INT)");
    Run(u"INSERT INTO src VALUES ('a', 1), ('b', 2)");
    m_helper.SetWorkingDatabase(CString::FromUtf8(Value(u"SELECT DATABASE()")));
    const CString source = m_helper.WorkingTable(u"src");
    EXPECT_EQ(source, u"`" + CString::FromUtf8(Value(u"SELECT DATABASE()")) + u"`.`src`");
    EXPECT_EQ(m_helper.SavedTable(u"dst"), u"`dst`");

    // With the columns named, the order of the source's columns does not matter.
    CStringArray expressions, columns;
    expressions.Add(u"ROWID+10");
    expressions.Add(u"UPPER(cName)");
    columns.Add(u"ROWID");
    columns.Add(u"cName");
    // The result is a success flag and not a row count: two rows are copied and 1 comes back.
    EXPECT_EQ(m_helper.QueryInsert(u"dst", source, m_helper.SavedTable(u"dst"), expressions, &columns), 1);
    // Without them the expressions fill the target's columns in order.
    CStringArray all;
    // Three expressions for the three columns of dst, in its own order. The last writes 0 over the
    // default of nExtra.
    all.Add(u"ROWID+20");
    all.Add(u"cName");
    all.Add(u"0");
    EXPECT_EQ(m_helper.QueryInsert(u"dst", source, m_helper.SavedTable(u"dst"), all), 1);
    // Row ('a', 1) gives 11A7 by the first copy (1+10, upper case, default 7) and 21a0 by the
    // second (1+20, name as it is, explicit 0).
    EXPECT_EQ(Value(u"SELECT GROUP_CONCAT(CONCAT(ROWID,cName,nExtra) ORDER BY ROWID) FROM dst"),
              "11A7,12B7,21a0,22b0");

    // A refused statement, and a column list that does not match, copy nothing.
    CStringArray wrong;
    // One unknown column, which also falls short of the two named columns and of the three that
    // dst has.
    wrong.Add(u"nMissing");
    EXPECT_EQ(m_helper.QueryInsert(u"dst", source, m_helper.SavedTable(u"dst"), wrong, &columns), 0);
    EXPECT_EQ(m_helper.QueryInsert(u"dst", source, m_helper.SavedTable(u"dst"), wrong), 0);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dst"), "4");
    app.ClearErrors();

    // A name is quoted whatever it holds.
    EXPECT_EQ(m_helper.SavedTable(u"a`b"), u"`a``b`");
    m_helper.SetWorkingDatabase(u"");
    EXPECT_EQ(m_helper.WorkingTable(u"src"), u"`src`");
}

// A wizard whose run calls the hook as the import does, with the run's page as the hook's worker.
class HookRun : public CWizardPaneProcessor {
public:
    std::function<int(CWizardPaneProcessor*)> m_run;
    int Process() override { return m_run(this); }
};

class HookWizard : public CWizardDlg {
public:
    CString GetWizardTitle() override { return u"hooks"; }
    void OnInitPages() override {
        auto* pRun = new HookRun;
        // The function is copied when the pages are set up, so m_run of the wizard has to be
        // assigned before Create.
        pRun->m_run = m_run;
        pRun->SetParent(this);
        SetProcessorPage(pRun, TRUE);
    }
    std::function<int(CWizardPaneProcessor*)> m_run;
};

TEST_F(HelperTest, DefaultHooksLetTheMergeGoOnButRefuseComparisonData) {
    CImportTablesList tables;
    tables.SetAt(u"clients", 3);
    EXPECT_EQ(m_helper.OnBeforeMergeTables(tables), iaContinue);
    EXPECT_EQ(m_helper.OnPreMergeTable(u"clients"), 1);
    m_helper.OnCheckTablesList(tables);
    EXPECT_EQ(tables.GetCount(), 1);

    HookWizard wizard;
    // Starts as the opposite of the expected answer, so a run that did not happen would fail the
    // check below.
    IARESULT answer = iaContinue;
    wizard.m_run = [&](CWizardPaneProcessor* pWorker) {
        // The hook reports through its worker, so the worker has to be set before the hook is
        // called.
        m_helper.SetWorker(pWorker);
        answer = m_helper.OnGenCompare(5, tables);
        // Turns a refusal into the page result 0, which is then expected as the wizard's own
        // result.
        return answer == iaContinue ? 1 : 0;
    };
    ASSERT_TRUE(wizard.Create(IDD_WIZARD, nullptr));
    wizard.SendMessage(WM_COMMAND, IDOK, 0);
    // Pumps the messages until nothing is left to do, so that the answer and the history are
    // complete when they are read.
    platform::test::RunUntilIdle();
    EXPECT_EQ(answer, iaCancel);
    EXPECT_EQ(wizard.GetResult(), 0);
    const CString history = wizard.GetProcessor()->GetHistory();
    EXPECT_NE(history.Find(u"(!!!) Функция OnGenCompare не определена"), -1) << history.ToUtf8();
    wizard.DestroyWindow();
    // The helper belongs to the fixture and outlives the local wizard, so the pointer to its page
    // must not stay behind.
    m_helper.SetWorker(nullptr);

    // Copies keep the state the import set.
    m_helper.SetRegionID(7);
    m_helper.SetWorkingDatabase(u"scratch");
    PlainHelper copy(m_helper);
    EXPECT_EQ(copy.GetRegionID(), 7);
    EXPECT_EQ(copy.WorkingTable(u"t"), u"`scratch`.`t`");
}

} // namespace
