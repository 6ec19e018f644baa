#pragma once
// The database library's own tables (access groups, document templates, profiles, database
// variables, change counters, virtual-table records, the system log): their definitions in the
// schema, the library's schema steps, the enumeration of connection error kinds and the library's
// About row.

#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "pelmarlib/core/CEnum.h"
#include "pelmarlib/core/CvMessageQuery.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <vector>

// The names as the schema declares them; statements write them so, whatever the server's
// lower_case_table_names.
constexpr LPCTSTR kAccessGroupsTable = u"accessgroups";
constexpr LPCTSTR kDirTemplatesTable = u"dirtemplates";
constexpr LPCTSTR kProfilesTable = u"profiles";
constexpr LPCTSTR kDBSettingsTable = u"dbsettings";
constexpr LPCTSTR kWatchDogTable = u"watchdog";
constexpr LPCTSTR kTempTablesDataTable = u"temptablesdata";
constexpr LPCTSTR kSysLogTable = u"syslog";

// A system table's definition; it keeps its fields in registration order.
class CxSystemTable : public CxTable {
public:
    CxSystemTable(LPCTSTR pszName, LPCTSTR pszTitle, LPCTSTR pszInternalName);
    TableTypes GetTableType() override { return ttList; }
    // Registers the fields, each flagged Report and Exportable.
    virtual void Init() = 0;
    const std::vector<CxField*>& Fields() const { return m_registered; }

protected:
    CxField* Field(UINT nID, LPCTSTR pszColumn, LPCTSTR pszTitle, DWORD type, CEnum2* pEnum = nullptr);
    // The key of the field titles: the class name and "::Init".
    virtual LPCTSTR TitleKey() const = 0;

private:
    std::vector<CxField*> m_registered;
};

class CxTable_AccessGroups : public CxSystemTable {
public:
    CxTable_AccessGroups();
    void Init() override;
    CxField* m_pROWID = nullptr;
    CxField* m_pPrimaryGroup = nullptr; // nPrimaryGroup, the integer

protected:
    LPCTSTR TitleKey() const override { return u"CxTable_AccessGroups::Init"; }
};

class CxTable_DirTemplates : public CxSystemTable {
public:
    CxTable_DirTemplates();
    void Init() override;

protected:
    LPCTSTR TitleKey() const override { return u"CxTable_DirTemplates::Init"; }
};

class CxTable_Profiles : public CxSystemTable {
public:
    CxTable_Profiles();
    void Init() override;

protected:
    LPCTSTR TitleKey() const override { return u"CxTable_Profiles::Init"; }
};

class CxTable_DBSettings : public CxSystemTable {
public:
    CxTable_DBSettings();
    void Init() override;

protected:
    LPCTSTR TitleKey() const override { return u"CxTable_DBSettings::Init"; }
};

class CxTable_WatchDog : public CxSystemTable {
public:
    CxTable_WatchDog();
    void Init() override;

protected:
    LPCTSTR TitleKey() const override { return u"CxTable_WatchDog::Init"; }
};

class CxTable_TempTablesData : public CxSystemTable {
public:
    CxTable_TempTablesData();
    void Init() override;

protected:
    LPCTSTR TitleKey() const override { return u"CxTable_TempTablesData::Init"; }
};

// Empty until the registrar's CreateTables ran.
extern CxObj<CxTable_AccessGroups*> g__pAccessGroupsTable;
extern CxObj<CxTable_DirTemplates*> g__pDirTemplatesTable;
extern CxObj<CxTable_Profiles*> g__pProfilesTable;
extern CxObj<CxTable_DBSettings*> g__pDBSettingsTable;
extern CxObj<CxTable_WatchDog*> g__pWatchDogTable;
extern CxObj<CxTable_TempTablesData*> g__pTempTablesDataTable;

// The library's table registrar. CreateTables makes a CxDatabaseEx the schema object when there is none.
class CSelfTablesdbcore : public CxTableSelfRegBase {
    DECLARE_DYNAMIC(CSelfTablesdbcore)
public:
    void CreateTables() override;
    void LinkTables() override;
};
extern CSelfTablesdbcore g_SelfTablesdbcore;

// The library's schema steps, kept under "DatabaseVersion.dbcore"; they lead to version 19.
class CSQLDBUpdater_dbcore : public CxSQLDBUpdater {
    DECLARE_DYNAMIC(CSQLDBUpdater_dbcore)
public:
    CSQLDBUpdater_dbcore() : CxSQLDBUpdater(u"dbcore") {}
    void OnUpdate() override;
};
extern CSQLDBUpdater_dbcore g_SQLDBUpdater_dbcore;

// The enumeration "SQLErrors" of the kinds CxSQL::GetSqlError answers, refilled in the current
// language on every configuration load.
class CSQLErrors_Enum : public CEnum, public CvMessageQueryProcessor {
public:
    void Init(int nPass) override;
    RESULT vProcessMessage(UINT nMessage, CvBaseClass* pSender) override;
};
extern CSQLErrors_Enum g_SQLErrorsEnum;
// Null until the start-up pass ran.
extern CEnum* g_pSQLErrors;

class CAboutModule_dbcore : public CModulesInfo {
    DECLARE_DYNAMIC(CAboutModule_dbcore)
public:
    CString GetAboutString() override;
    CString GetModuleName() override;
    CString GetObjectName() override { return u"CAboutModule_dbcore"; }
};

// The statement that creates syslog when it is missing (the library's step and the system log).
CString SysLogCreateStatement();
