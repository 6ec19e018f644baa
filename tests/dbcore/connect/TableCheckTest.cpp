/*
 * Runs InitTables against a real server and checks its return value, the foreign keys that SHOW
 * CREATE TABLE then reports, and the text of the message box it raises. The fixture creates the
 * server tables, then Schema builds matching definitions in memory and links them with a chosen
 * mode, so a test provokes a failure by changing one definition or one row. A box is answered by a
 * script queued beforehand, so ScriptModal has to come before the InitTables call that raises it.
 * The current schema, the compatibility value and the script queue are global, and TearDown resets
 * them between tests.
 */
#include "dbcore/connect/TableCheck.h"

#include "dbcore/sqlaccess/CxDatabaseEx.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/win/test/ModalScript.h"
#include "tests/dbcore/SQLFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class Table : public CxTable {
public:
    using CxTable::CxTable;
    TableTypes GetTableType() override { return ttList; }
};

constexpr DWORD kROWID = static_cast<DWORD>(ftROWID);
constexpr DWORD kInteger = static_cast<DWORD>(ftInteger);
constexpr DWORD kString = static_cast<DWORD>(ftString);

// Two definitions: parent (ROWID 1, cName) and child (ROWID 3, nParent 2, cNote), the child's
// nParent referring to the parent's ROWID.
class TableCheck : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        if (IsSkipped())
            return; // no test server: the base skipped the test
        // With an empty prefix the definitions' names are the same as those of the server tables
        // created below.
        CxDatabase::SetPrefix(u"");
        Run(u"CREATE TABLE parent (ROWID INT NOT NULL PRIMARY KEY, cName VARCHAR(20)) ENGINE=InnoDB");
        Run(u"CREATE TABLE child (ROWID INT NOT NULL PRIMARY KEY, nParent INT, nOther INT, cNote "
            u"VARCHAR(20), "
            u"KEY (nParent)) ENGINE=InnoDB");
    }
    // Definitions are destroyed while their schema is still current, and the schema is let go
    // after them. The compatibility value has to return to 0 here, or the 2 set by the mode test
    // would keep later tests from getting their keys.
    void TearDown() override {
        tables.clear();
        g_pDatabase = nullptr;
        FIX_MEKT41_PROBLEMS(0);
        platform::test::ClearModalScripts();
        SQLFixture::TearDown();
    }
    // Builds the definitions into a fresh schema object; the link's mode is given.
    CxDatabaseEx* Schema(int mode, LPCTSTR childNote = u"cNote", LPCTSTR childTitle = u"Дети") {
        auto* pSchema = new CxDatabaseEx;
        g_pDatabase = pSchema;
        tables.push_back(std::make_unique<Table>(u"parent", u"Родители", u"parent"));
        tables.push_back(std::make_unique<Table>(u"child", childTitle, u"child"));
        CxTable* parent = tables[0].get();
        CxTable* child = tables[1].get();
        // The field numbers 1 and 2 end up in the constraint's name: parent field 1 linked to
        // child field 2 gives fk_1_2.
        CxField* pParentID = parent->RegisterField(1, u"ROWID", u"Код", kROWID);
        parent->RegisterField(4, u"cName", u"Имя", kString);
        child->RegisterField(3, u"ROWID", u"Код", kROWID);
        CxField* pRef = child->RegisterField(2, u"nParent", u"Родитель", kInteger);
        child->RegisterField(5, childNote, u"Заметка", kString);
        pSchema->LinkData(pParentID, pRef, mode);
        return pSchema;
    }
    std::string CreateChild() {
        // The server answers with one row, the table name in column 0 and the statement in column
        // 1.
        const auto rows = Run(u"SHOW CREATE TABLE child");
        return rows.empty() ? std::string() : *rows[0][1];
    }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t n = 0;
        // The search resumes one character after a hit, so overlapping matches count too.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    std::vector<std::unique_ptr<Table>> tables;
};

TEST_F(TableCheck, AStructureMismatchNamesTheTableAndFails) {
    // The server's child table has no cMissing column, so a check that reads the defined columns
    // must fail.
    CxDatabaseEx* pSchema = Schema(1, u"cMissing");
    std::string text;
    // The script runs inside InitTables and writes through the reference, so text has to outlive
    // that call.
    ScriptModal(kModalMessageBox, [&text](ModalContext& ctx) -> INT_PTR {
        text = CString(ctx.text).ToUtf8();
        return IDOK;
    });
    // Second argument 0 asks for the full check. A structure failure returns 0 before the key
    // step, which is why no foreign key is found afterwards.
    EXPECT_EQ(InitTables(pSchema, 0), 0);
    EXPECT_NE(text.find("Ошибка в структуре таблицы:\n<b>Дети</b>"), std::string::npos) << text;
    EXPECT_NE(text.find("cMissing"), std::string::npos) << text; // the server's own words
    EXPECT_EQ(Count(CreateChild(), "FOREIGN KEY"), 0u);

    // The quick check does not read the tables and goes on to the keys.
    EXPECT_EQ(InitTables(pSchema, 1), 1);
    EXPECT_EQ(
        Count(CreateChild(), "CONSTRAINT `fk_1_2` FOREIGN KEY (`nParent`) REFERENCES `parent` (`ROWID`)"),
        1u);
}

TEST_F(TableCheck, AForeignKeyIsCreatedOnceEvenBesideALongerNameOfTheSameStart) {
    // fk_1_23 begins like fk_1_2 but is another key.
    Run(u"ALTER TABLE child ADD CONSTRAINT fk_1_23 FOREIGN KEY (nOther) REFERENCES parent (ROWID)");
    CxDatabaseEx* pSchema = Schema(2);
    EXPECT_EQ(g_pDatabase.m_pObj, pSchema);
    EXPECT_EQ(InitTables(pSchema, 0), 1);
    // The second run must find the key left by the first one and neither add it again nor fail.
    EXPECT_EQ(InitTables(pSchema, 0), 1);
    const std::string create = CreateChild();
    // The closing backtick and space keep this search from also matching fk_1_23.
    EXPECT_EQ(Count(create, "CONSTRAINT `fk_1_2` "), 1u) << create;
    // Mode 2 asks for the cascading form. fk_1_23 was added without ON clauses, so this text can
    // come from fk_1_2 alone.
    EXPECT_NE(create.find("ON DELETE CASCADE ON UPDATE CASCADE"), std::string::npos) << create;
    EXPECT_EQ(Count(create, "CONSTRAINT `fk_1_23` "), 1u);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

TEST_F(TableCheck, NoKeyForModeZeroOrWithTheCompatibilityBit) {
    EXPECT_EQ(InitTables(Schema(0), 0), 1);
    EXPECT_EQ(Count(CreateChild(), "FOREIGN KEY"), 0u);
    // Schema appends two tables but then works on tables[0] and tables[1], so without this the
    // second call would register its fields on the first pair.
    tables.clear();
    // Mode 1 does create a key in the first test, so its absence below is the effect of the value
    // 2.
    FIX_MEKT41_PROBLEMS(2);
    EXPECT_EQ(InitTables(Schema(1), 0), 1);
    EXPECT_EQ(Count(CreateChild(), "FOREIGN KEY"), 0u);
}

TEST_F(TableCheck, KeysThatCannotBeCreatedAreListedAndTheCheckStillSucceeds) {
    Run(u"INSERT INTO child VALUES (1, 99, NULL, '')"); // refers to no parent
    std::string text;
    ScriptModal(kModalMessageBox, [&text](ModalContext& ctx) -> INT_PTR {
        text = CString(ctx.text).ToUtf8();
        return IDOK;
    });
    // The columns match, so the structure check passes. The server then refuses the key because
    // parent has no ROWID 99, and that is reported in the box while the result stays 1.
    EXPECT_EQ(InitTables(Schema(1), 0), 1);
    EXPECT_NE(text.find("Ошибки при обработке следующих таблиц:\nДети.Родитель => Родители.Код"),
              std::string::npos)
        << text;
}

// Both boxes are HTML: a table title is shown as the text it is.
TEST_F(TableCheck, TableTitlesInTheBoxesAreShownAsText) {
    // cMissing stops at the structure check, while cNote passes it and fails at the key, so the
    // two cases reach the two different boxes.
    const struct {
        const char* name;
        LPCTSTR childNote;
        const char* shown;
    } cases[] = {
        {"structure error", u"cMissing", "Ошибка в структуре таблицы:\n<b>&lt;b&gt;Дети &amp; Co</b>"},
        {"keys not created", u"cNote", "&lt;b&gt;Дети &amp; Co.Родитель => Родители.Код"},
    };
    Run(u"INSERT INTO child VALUES (1, 99, NULL, '')"); // refers to no parent: the key is refused
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tables.clear();
        std::string text;
        ScriptModal(kModalMessageBox, [&text](ModalContext& ctx) -> INT_PTR {
            text = CString(ctx.text).ToUtf8();
            return IDOK;
        });
        // The result is not compared because it differs by case: 0 for the structure error, 1 for
        // the refused key.
        InitTables(Schema(1, c.childNote, u"<b>Дети & Co"), 0);
        EXPECT_NE(text.find(c.shown), std::string::npos) << text;
        // An unescaped title would put <b> right before Дети; escaped, that place holds &lt;b&gt;
        // instead.
        EXPECT_EQ(text.find("<b>Дети"), std::string::npos) << text;
    }
}

// Names go into the statements quoted: a table named like a keyword still gets its key.
TEST_F(TableCheck, KeysReachTablesNamedLikeKeywords) {
    Run(u"CREATE TABLE `order` (ROWID INT NOT NULL PRIMARY KEY) ENGINE=InnoDB");
    Run(u"CREATE TABLE `group` (ROWID INT NOT NULL PRIMARY KEY, `key` INT, KEY (`key`)) ENGINE=InnoDB");
    auto* pSchema = new CxDatabaseEx;
    g_pDatabase = pSchema;
    tables.push_back(std::make_unique<Table>(u"order", u"Заказы", u"order"));
    tables.push_back(std::make_unique<Table>(u"group", u"Группы", u"group"));
    CxField* pOrderID = tables[0]->RegisterField(1, u"ROWID", u"Код", kROWID);
    tables[1]->RegisterField(3, u"ROWID", u"Код", kROWID);
    CxField* pKey = tables[1]->RegisterField(2, u"key", u"Заказ", kInteger);
    // Field 1 of order and field 2 of group are linked, hence fk_1_2 again.
    pSchema->LinkData(pOrderID, pKey, 2);
    EXPECT_EQ(InitTables(pSchema, 1), 1);
    const auto rows = Run(u"SHOW CREATE TABLE `group`");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(Count(*rows[0][1], "CONSTRAINT `fk_1_2` FOREIGN KEY (`key`) REFERENCES `order` (`ROWID`)"), 1u)
        << *rows[0][1];
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

// A module's registrar that records its calls.
class Registrar : public CxTableSelfRegBase {
public:
    // The log is kept by reference and must outlive the registrar.
    explicit Registrar(std::string& log) : m_log(log) {}
    void CreateTables() override {
        m_log += "create;";
        table = std::make_unique<Table>(u"parent", u"Родители", u"parent");
        table->RegisterField(1, u"ROWID", u"Код", kROWID);
    }
    void LinkTables() override { m_log += "link;"; }
    std::unique_ptr<Table> table;

private:
    std::string& m_log;
};

TEST_F(TableCheck, WithoutASchemaTheRegistrarsBuildANewOne) {
    std::string log;
    Registrar registrar(log);
    registrar.Init(1);
    EXPECT_EQ(InitTables(nullptr, 1), 1);
    EXPECT_NE(dynamic_cast<CxDatabaseEx*>(g_pDatabase.m_pObj), nullptr);
    // A search instead of an equality check allows other entries in the log, but the tables must
    // be created directly before they are linked.
    EXPECT_NE(log.find("create;link;"), std::string::npos);
    EXPECT_NE(g_pDatabase->FindTable(u"parent"), nullptr);
    registrar.table.reset();
}

} // namespace
