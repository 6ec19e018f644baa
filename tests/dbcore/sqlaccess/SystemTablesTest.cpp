/*
 * Checks the library's system tables twice: as the server holds them after the update steps, and
 * as the registrar declares them in memory. The database tests prepare a starting state, run
 * InitDatabase and compare the server's own description with one expected map. The version stored
 * in dbsettings decides where the steps begin, and the global g_pDBUpdateData can narrow them to a
 * set of tables. The remaining tests cover the registered fields and links, the error-kind
 * enumeration and the about texts.
 */
#include "dbcore/sqlaccess/SystemTables.h"

#include "dbcore/sqlaccess/CxDatabaseEx.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/dbcore/SystemTablesSupport.h"

#include <map>

namespace {

// The tables the main program's creation script makes before the library's steps run.
class SystemTablesTest : public SQLFixture {
protected:
    // Both tables start in ucs2, so the utf8 collation expected later shows that the conversion
    // steps really ran.
    void SetUp() override {
        SQLFixture::SetUp();
        Run(u"CREATE TABLE dbsettings (cVariable varchar(64) DEFAULT NULL, cValue mediumtext, UNIQUE KEY "
            u"cVariable (cVariable)) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci");
        Run(u"CREATE TABLE profiles (cUser char(32) collate ucs2_unicode_ci default NULL, cPath varchar(255) "
            u"collate "
            u"ucs2_unicode_ci default NULL, cValue mediumtext collate ucs2_unicode_ci, UNIQUE KEY cUser "
            u"(cUser,cPath)) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci");
    }
    void TearDown() override {
        // The prepared set is global and would otherwise restrict the updates of the next test.
        g_pDBUpdateData = nullptr;
        SQLFixture::TearDown();
    }
    // Per table: its collation, its columns with their types, and its keys with their columns
    // ("u" unique), as the server describes them.
    std::map<std::string, std::string> Described() {
        std::map<std::string, std::string> out;
        // This query has to come first: it assigns the entry that the next two append to. The
        // parts are divided by bars, so watchdog ends up as "ucs2_unicode_ci | cTable varchar(64),
        // nChangeID int(11) | cTable u(cTable)".
        for (const auto& row : Run(u"SELECT TABLE_NAME, TABLE_COLLATION FROM information_schema.TABLES WHERE "
                                   u"TABLE_SCHEMA=DATABASE()"))
            out[*row[0]] = *row[1] + " |";
        for (const auto& row : Run(u"SELECT TABLE_NAME, GROUP_CONCAT(CONCAT(COLUMN_NAME,' ',COLUMN_TYPE) "
                                   u"ORDER BY ORDINAL_POSITION "
                                   u"SEPARATOR ', ') FROM information_schema.COLUMNS WHERE "
                                   u"TABLE_SCHEMA=DATABASE() GROUP BY TABLE_NAME"))
            out[*row[0]] += " " + *row[1] + " |";
        // The inner query makes one text per index with its columns in key order. The outer one
        // sorts these texts, so the order in which indexes were created does not matter.
        for (const auto& row :
             Run(u"SELECT TABLE_NAME, GROUP_CONCAT(k ORDER BY k SEPARATOR ', ') FROM (SELECT TABLE_NAME, "
                 u"CONCAT(INDEX_NAME, IF(NON_UNIQUE=0,' u',''), '(', GROUP_CONCAT(COLUMN_NAME ORDER BY "
                 u"SEQ_IN_INDEX), "
                 u"')') AS k FROM information_schema.STATISTICS WHERE TABLE_SCHEMA=DATABASE() GROUP BY "
                 u"TABLE_NAME, "
                 u"INDEX_NAME, NON_UNIQUE) AS s GROUP BY TABLE_NAME"))
            out[*row[0]] += " " + *row[1];
        return out;
    }
};

// Holds the server's own spelling, including display widths such as int(11) and the name utf8mb3.
// A server that reports its types differently fails the comparison even when the schema is
// equivalent.
const std::map<std::string, std::string> kDeclared = {
    {"accessgroups",
     "ucs2_unicode_ci | ROWID int(11), cGroupName varchar(64), bDisabled tinyint(4), nPrimaryGroup "
     "int(11) | PRIMARY u(ROWID)"},
    {"dirtemplates",
     "ucs2_unicode_ci | ROWID int(11), cTitle varchar(254), cTemplate mediumtext, cDescription "
     "mediumtext, nTemplateGroup int(11), cXML text | i1(nTemplateGroup), PRIMARY u(ROWID)"},
    // The conversion to utf8 widens mediumtext to longtext, so that every stored text still fits.
    {"profiles",
     "utf8mb3_general_ci | cUser char(32), cPath varchar(255), cValue longtext | cUser u(cUser,cPath)"},
    {"dbsettings", "utf8mb3_general_ci | cVariable varchar(64), cValue longtext | cVariable u(cVariable)"},
    {"watchdog", "ucs2_unicode_ci | cTable varchar(64), nChangeID int(11) | cTable u(cTable)"},
    {"temptablesdata",
     "ucs2_unicode_ci | cName varchar(255), cLiveData text, cCreateData varchar(255), dCreateDate "
     "date, nAppVersion int(11) | cCreateData u(cCreateData), cName u(cName)"},
    {"syslog",
     "ucs2_unicode_ci | ROWID int(11), nLogGroupID int(11), nStatus int(11), dDate datetime, cTitle "
     "varchar(255), cText text | nLogGroupID(nLogGroupID), PRIMARY u(ROWID)"},
};

// Starts with no stored version, so the steps run from the beginning.
TEST_F(SystemTablesTest, TheLibrarysStepsBuildTheDeclaredTables) {
    EXPECT_EQ(g_SQLDBUpdater_dbcore.GetVersionVariable(), CString(u"DatabaseVersion.dbcore"));
    EXPECT_EQ(g_SQLDBUpdater_dbcore.InitDatabase(), 1);
    EXPECT_EQ(Value(u"SELECT cValue FROM dbsettings WHERE cVariable='DatabaseVersion.dbcore'"), "19");
    const auto described = Described();
    // Compared table by table so that a failure names the table. The size check after the loop
    // catches tables that nobody declared.
    for (const auto& [table, declared] : kDeclared) {
        ASSERT_TRUE(described.count(table)) << table;
        EXPECT_EQ(described.at(table), declared) << table;
    }
    EXPECT_EQ(described.size(), kDeclared.size());
    EXPECT_EQ(Errors(), "");
    // Nothing more to do at the next login.
    EXPECT_EQ(g_SQLDBUpdater_dbcore.InitDatabase(), 1);
    EXPECT_EQ(Errors(), "");
}

TEST_F(SystemTablesTest, ADatabaseOfTheCreationScriptRunsStepsFourOnAndKeepsALogMadeByOtherMeans) {
    Run(u"CREATE TABLE accessgroups (ROWID INT NOT NULL PRIMARY KEY AUTO_INCREMENT, cGroupName varchar(64), "
        u"bDisabled TINYINT, nPrimaryGroup INT) ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci");
    Run(u"INSERT INTO accessgroups (cGroupName) VALUES ('kept')");
    // Deliberately has the wrong columns and one row. The steps must replace it, which shows below
    // as an empty table with the declared layout.
    Run(u"CREATE TABLE dirtemplates (ROWID INT PRIMARY KEY, cTitle varchar(10))");
    Run(u"INSERT INTO dirtemplates VALUES (1, 'old')");
    Run(SysLogCreateStatement());
    Run(u"INSERT INTO syslog (nLogGroupID, cTitle) VALUES (1, 'earlier')");
    // The stored version stands in for the steps already done and has to be there before
    // InitDatabase reads it.
    Run(u"INSERT INTO dbsettings VALUES ('DatabaseVersion.dbcore', '4')");
    EXPECT_EQ(g_SQLDBUpdater_dbcore.InitDatabase(), 1);
    EXPECT_EQ(Value(u"SELECT cValue FROM dbsettings WHERE cVariable='DatabaseVersion.dbcore'"), "19");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dirtemplates"), "0");
    // Unlike dirtemplates, the group and log tables must come through with their rows.
    EXPECT_EQ(Value(u"SELECT cGroupName FROM accessgroups"), "kept");
    EXPECT_EQ(Value(u"SELECT cTitle FROM syslog"), "earlier");
    EXPECT_EQ(Described(), kDeclared);
}

// A skipped table must not hold the version back: it reaches 19 although watchdog is never
// created.
TEST_F(SystemTablesTest, TablesOutsideAPreparedSetOnlyAdvanceTheVersion) {
    Run(u"CREATE TABLE accessgroups (ROWID INT NOT NULL PRIMARY KEY AUTO_INCREMENT, cGroupName varchar(64), "
        u"bDisabled TINYINT, nPrimaryGroup INT)");
    Run(u"INSERT INTO dbsettings VALUES ('DatabaseVersion.dbcore', '4')");
    auto* pData = new DBUPDDATA;
    // With this at 0, only the tables added below belong to the set.
    pData->m_bAllTables = 0;
    for (LPCTSTR table : {u"temptablesdata", u"dirtemplates", u"syslog"})
        pData->AddTable(table);
    // Has to be in place before InitDatabase, which takes no argument for it.
    g_pDBUpdateData = pData;
    EXPECT_EQ(g_SQLDBUpdater_dbcore.InitDatabase(), 1);
    EXPECT_EQ(Value(u"SELECT cValue FROM dbsettings WHERE cVariable='DatabaseVersion.dbcore'"), "19");
    const auto described = Described();
    EXPECT_EQ(described.count("watchdog"), 0u);
    EXPECT_EQ(described.count("temptablesdata"), 1u);
    // The character-set steps were outside the set too.
    EXPECT_EQ(described.at("dbsettings").substr(0, 15), "ucs2_unicode_ci");
}

TEST(SystemTableDefinitions, TheRegistrarDeclaresTheTablesFieldsAndLink) {
    CxObj<CxDatabase*>& database = g_pDatabase;
    // Another test in the same process may already have set the global database. Only when there
    // was none does this test check the type of the new object and clear the pointer at the end.
    const bool bHadDatabase = database.m_pObj != nullptr;
    g_SelfTablesdbcore.CreateTables();
    ASSERT_NE(database.m_pObj, nullptr);
    if (!bHadDatabase) {
        EXPECT_NE(dynamic_cast<CxDatabaseEx*>(database.m_pObj), nullptr);
    }
    // Runs after CreateTables, because a link joins fields of tables that must already exist.
    g_SelfTablesdbcore.LinkTables();
    // Expected properties per table. The fields text ends each entry with a space, just as the
    // loop below builds it.
    const struct {
        CxSystemTable* table;
        const char* name;
        const char* internal;
        const char* fields; // id:column per field
        bool exportable;
    } cases[] = {
        {g__pAccessGroupsTable, "accessgroups", "AccessGroups",
         "17862:ROWID 17863:cGroupName 17864:bDisabled 17864:IF 17865:nPrimaryGroup "
         "17865:{BASEGRP}.cGroupName ",
         false},
        {g__pDirTemplatesTable, "dirtemplates", "DirTemplates",
         "18082:ROWID 18083:cTitle 18084:cDescription 18085:cTemplate 18610:nTemplateGroup 18817:cXML ",
         false},
        {g__pProfilesTable, "profiles", "Profiles", "18746:cUser ", false},
        {g__pDBSettingsTable, "dbsettings", "DBSettings", "18747:cVariable 18748:cValue ", true},
        {g__pWatchDogTable, "watchdog", "WatchDog", "18753:cTable 18754:nChangeID ", false},
        {g__pTempTablesDataTable, "temptablesdata", "TempTablesData",
         "18756:cName 18757:cLiveData 18758:dCreateDate 18759:nAppVersion ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.table, nullptr);
        EXPECT_EQ(c.table->GetTableInternalName(), CString::FromUtf8(c.internal));
        EXPECT_EQ(c.table->GetTableName(), CString::FromUtf8(c.name));
        EXPECT_EQ(c.table->IsFlagSet(xtfExportable) != 0, c.exportable);
        EXPECT_EQ(c.table->GetTableType(), ttList);
        std::string fields;
        // Builds the text in registration order: ID 17862 with column "{TABLE}.ROWID" becomes
        // "17862:ROWID ". An enumeration's expression is shortened to IF, so its exact wording is
        // not tested.
        for (CxField* pField : c.table->Fields()) {
            // Columns stand as the schema keeps them: "{TABLE}." in front, an enumeration's expression.
            CString column = pField->GetColumn();
            column.Replace(u"{TABLE}.", u"");
            fields += std::to_string(pField->GetID()) + ":" +
                      (column.Left(3) == u"IF(" ? std::string("IF") : column.ToUtf8()) + " ";
            EXPECT_TRUE(pField->IsFlagSet(xtfReport) && pField->IsFlagSet(xtfExportable));
        }
        EXPECT_EQ(fields, c.fields);
    }
    // Index 5 is the sixth registered field, the joined group name. The table is joined to itself,
    // so the alias is what tells the primary group's row from the row being read.
    CxField* pJoined = g__pAccessGroupsTable->Fields()[5];
    ASSERT_EQ(pJoined->GetJoins().size(), 1u);
    EXPECT_EQ(pJoined->GetJoins()[0]->pTable, g__pAccessGroupsTable.m_pObj);
    EXPECT_EQ(pJoined->GetJoins()[0]->sAlias, CString(u"{BASEGRP}"));
    // Index 3 is the IF expression over bDisabled, which takes its texts from the yes/no
    // enumeration.
    EXPECT_EQ(g__pAccessGroupsTable->Fields()[3]->GetDirData(), static_cast<void*>(g_pYesNo.Get()));
    ASSERT_FALSE(database->GetLinks().empty());
    // The database may already hold links from elsewhere, so the one just added is looked for at
    // the end.
    const auto& link = database->GetLinks().back();
    EXPECT_EQ(link.pFirst, g__pAccessGroupsTable->m_pROWID);
    EXPECT_EQ(link.pSecond, g__pAccessGroupsTable->m_pPrimaryGroup);
    EXPECT_EQ(link.mode, 1);
    EXPECT_EQ(g__pAccessGroupsTable->m_pPrimaryGroup->GetID(), 17865u);
    // Made again, the definitions replace the earlier ones.
    g_SelfTablesdbcore.CreateTables();
    // The profiles table has one field; two here would mean that the second call had added to the
    // old definition.
    EXPECT_EQ(g__pProfilesTable->Fields().size(), 1u);
    ReleaseSystemTables();
    if (!bHadDatabase)
        database = nullptr;
}

TEST(SQLErrorsEnum, KindsReadInTheCurrentLanguage) {
    CPelmarApp app;
    g_SQLErrorsEnum.Init(1);
    ASSERT_EQ(g_pSQLErrors, &g_SQLErrorsEnum);
    EXPECT_EQ(CEnum::FromName(u"SQLErrors"), g_pSQLErrors);
    EXPECT_EQ(g_pSQLErrors->GetCount(), 9);
    // IDToString gives the text for the user, IDToDesc the identifier. The identifier's spelling
    // is part of what is compared.
    EXPECT_EQ(CString(g_pSQLErrors->IDToString(sqleDatabaseNotFound)), CString(u"База данных не существует"));
    EXPECT_EQ(CString(g_pSQLErrors->IDToDesc(sqleUknownHost)), CString(u"UknownHost"));
    // No kind has the number 42, so the caller's fallback text comes back.
    EXPECT_EQ(CString(g_pSQLErrors->IDToString(42, u"other")), CString(u"other"));
    // Refilled whenever the configuration (and its language) is loaded again.
    g_pSQLErrors->RemoveAll();
    // The list was just emptied, so a count of 9 can only come from the handler of this message.
    g_MQ.vSendMessage(mqConfigLoaded, nullptr);
    EXPECT_EQ(g_pSQLErrors->GetCount(), 9);
}

TEST(LibraryAboutRows, NameTheLibraryAndTheSchemaVersion) {
    CAboutModule_dbcore library;
    EXPECT_EQ(library.GetModuleName(), CString(u"dbcore"));
    EXPECT_EQ(library.GetAboutString(), CString(u"Библиотека работы с базами данных SQL 1.0.0.7403 Release"));
    CAboutModule_dbversion version;
    EXPECT_EQ(version.GetModuleName(), CString(u"dbversion"));
    // The schema version is taken from the same function the program uses, so this check stays
    // valid when the version changes, while the library's text above is fixed.
    EXPECT_EQ(version.GetAboutString(), CString(u"Версия базы данных: ") + GetDBSchemaVersionText());
}

} // namespace
