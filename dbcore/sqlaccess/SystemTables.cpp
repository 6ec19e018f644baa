/*
 * Describes the database library's own tables to the schema and brings them up to date on the
 * server. CreateTables builds the definitions and then has each register its fields through
 * CxSystemTable::Field, after which LinkTables can connect the fields it kept. The SQL steps in
 * OnUpdate are separate from those definitions, so a new column needs both a step and a Field
 * call. The rest fills the enumeration of connection errors, again on each configuration load, and
 * supplies the library's name and About text.
 */
#include "dbcore/sqlaccess/SystemTables.h"

#include "dbcore/sqlaccess/CxDatabaseEx.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/dbmodel/CxSQL.h"

IMPLEMENT_DYNAMIC(CSelfTablesdbcore, CxTableSelfRegBase)
IMPLEMENT_DYNAMIC(CSQLDBUpdater_dbcore, CxSQLDBUpdater)
IMPLEMENT_DYNAMIC(CAboutModule_dbcore, CModulesInfo)

CxObj<CxTable_AccessGroups*> g__pAccessGroupsTable;
CxObj<CxTable_DirTemplates*> g__pDirTemplatesTable;
CxObj<CxTable_Profiles*> g__pProfilesTable;
CxObj<CxTable_DBSettings*> g__pDBSettingsTable;
CxObj<CxTable_WatchDog*> g__pWatchDogTable;
CxObj<CxTable_TempTablesData*> g__pTempTablesDataTable;

CEnum* g_pSQLErrors = nullptr;

// Objects in one source file are constructed from top to bottom, so the table holders above
// already exist when the registrar is built.
CSelfTablesdbcore g_SelfTablesdbcore;
CSQLDBUpdater_dbcore g_SQLDBUpdater_dbcore;
CSQLErrors_Enum g_SQLErrorsEnum;

namespace {

CAboutModule_dbcore s_aboutDbcore;

// The enumerators are cast once here so that they can be combined with | and passed as the DWORD
// type of Field.
constexpr DWORD kROWID = static_cast<DWORD>(ftROWID);
constexpr DWORD kString = static_cast<DWORD>(ftString);
constexpr DWORD kInteger = static_cast<DWORD>(ftInteger);
constexpr DWORD kSelect = static_cast<DWORD>(ftSelect);
constexpr DWORD kEnum = static_cast<DWORD>(ftEnum);
constexpr DWORD kDir = static_cast<DWORD>(ftDir);

// Starts with a space because it is appended straight after the closing parenthesis of a CREATE
// TABLE.
constexpr LPCTSTR kUcs2 = u" ENGINE=InnoDB DEFAULT CHARSET=ucs2 COLLATE=ucs2_unicode_ci";

} // namespace

// ---- definitions

CxSystemTable::CxSystemTable(LPCTSTR pszName, LPCTSTR pszTitle, LPCTSTR pszInternalName)
    : CxTable(pszName, pszTitle, pszInternalName, nullptr) {}

// Call this from Init and not from a constructor: TitleKey is pure virtual and has no
// implementation until the derived object is complete. The title is translated once, at
// registration. One ID may be registered more than once, as 17864 is, and each registration adds
// its own entry to the list.
CxField* CxSystemTable::Field(UINT nID, LPCTSTR pszColumn, LPCTSTR pszTitle, DWORD type, CEnum2* pEnum) {
    CxField* pField = RegisterField(nID, pszColumn, SQLTranslate(pszTitle, TitleKey()), type, pEnum);
    pField->SetFlag(xtfReport);
    pField->SetFlag(xtfExportable);
    m_registered.push_back(pField);
    return pField;
}

CxTable_AccessGroups::CxTable_AccessGroups()
    : CxSystemTable(kAccessGroupsTable,
                    SQLTranslate(u"Группы доступа", u"CxTable_AccessGroups::CxTable_AccessGroups"),
                    u"AccessGroups") {}

void CxTable_AccessGroups::Init() {
    m_pROWID = Field(17862, u"ROWID", u"Код", kROWID);
    Field(17863, u"cGroupName", u"Название группы", kString | kSelect);
    // The same ID and column are registered twice, first as the raw integer and then as text taken
    // from the yes/no enumeration.
    Field(17864, u"bDisabled", u"Отключена", kInteger);
    Field(17864, u"bDisabled", u"Отключена", kString | kEnum, g_pYesNo.Get());
    // The integer form is the one kept, since LinkTables needs the stored key and not the name
    // shown by the next registration.
    m_pPrimaryGroup = Field(17865, u"nPrimaryGroup", u"Базируется на", kInteger);
    // The base group is a row of this same table, so the join needs an alias to tell the two
    // apart. A left join keeps groups that have no base.
    Field(17865, u"{BASEGRP}.cGroupName", u"Базируется на", kString | kDir)
        ->LeftJoin(this, u"{BASEGRP}", u"{BASEGRP}.ROWID={TABLE}.nPrimaryGroup", 0);
}

CxTable_DirTemplates::CxTable_DirTemplates()
    : CxSystemTable(kDirTemplatesTable,
                    SQLTranslate(u"Трафареты", u"CxTable_DirTemplates::CxTable_DirTemplates"),
                    u"DirTemplates") {}

// The cXML column is added by schema step 12; the other columns come from step 5.
void CxTable_DirTemplates::Init() {
    Field(18082, u"ROWID", u"Внутренний код", kROWID);
    Field(18083, u"cTitle", u"Название трафарета", kString | kSelect);
    Field(18084, u"cDescription", u"Комментарии", kString);
    Field(18085, u"cTemplate", u"Данные трафарета", kString);
    Field(18610, u"nTemplateGroup", u"Группа трафаретов", kInteger);
    // Declared as an integer, though the column holds text.
    Field(18817, u"cXML", u"Описание трафарета", kInteger);
}

CxTable_Profiles::CxTable_Profiles()
    : CxSystemTable(kProfilesTable, SQLTranslate(u"Профили", u"CxTable_Profiles::CxTable_Profiles"),
                    u"Profiles") {}

void CxTable_Profiles::Init() {
    Field(18746, u"cUser", u"Пользователь", kString);
}

CxTable_DBSettings::CxTable_DBSettings()
    : CxSystemTable(kDBSettingsTable,
                    SQLTranslate(u"Параметры базы данных", u"CxTable_DBSettings::CxTable_DBSettings"),
                    u"DBSettings") {}

void CxTable_DBSettings::Init() {
    Field(18747, u"cVariable", u"Переменная", kString);
    Field(18748, u"cValue", u"Значение", kString);
}

CxTable_WatchDog::CxTable_WatchDog()
    : CxSystemTable(kWatchDogTable, SQLTranslate(u"Следящая таблица", u"CxTable_WatchDog::CxTable_WatchDog"),
                    u"WatchDog") {}

// Step 8 puts a unique key on cTable, so a table name has one counter row, which starts at 0 by
// default.
void CxTable_WatchDog::Init() {
    Field(18753, u"cTable", u"Таблица", kString);
    Field(18754, u"nChangeID", u"Код изменения", kInteger);
}

CxTable_TempTablesData::CxTable_TempTablesData()
    : CxSystemTable(
          kTempTablesDataTable,
          SQLTranslate(u"Информация о временных таблицах", u"CxTable_TempTablesData::CxTable_TempTablesData"),
          u"TempTablesData") {}

void CxTable_TempTablesData::Init() {
    Field(18756, u"cName", u"Имя таблица", kString);
    Field(18757, u"cLiveData", u"Параметры определяющие устаревание таблицы (xml)", kString);
    Field(18758, u"dCreateDate", u"Параметры создания таблицы", kString);
    Field(18759, u"nAppVersion", u"Версия программы", kInteger);
}

// ---- the registrar

void CSelfTablesdbcore::CreateTables() {
    // An existing schema object is kept, so the tables join whatever has been registered there
    // before.
    if (g_pDatabase == nullptr)
        g_pDatabase = new CxDatabaseEx;
    // Every definition exists before any registers its fields, since a field may join another.
    g__pAccessGroupsTable = new CxTable_AccessGroups;
    g__pDirTemplatesTable = new CxTable_DirTemplates;
    g__pProfilesTable = new CxTable_Profiles;
    g__pDBSettingsTable = new CxTable_DBSettings;
    // Field flags single fields only; this marks the table itself as exportable.
    g__pDBSettingsTable->SetFlag(xtfExportable);
    g__pWatchDogTable = new CxTable_WatchDog;
    g__pTempTablesDataTable = new CxTable_TempTablesData;
    // The list type is spelled out because the holders have different types and a plain braced
    // list could not deduce a common one. Init runs only now, with every object complete, so its
    // virtual calls reach the derived classes.
    for (CxSystemTable* pTable : std::initializer_list<CxSystemTable*>{
             g__pAccessGroupsTable, g__pDirTemplatesTable, g__pProfilesTable, g__pDBSettingsTable,
             g__pWatchDogTable, g__pTempTablesDataTable})
        pTable->Init();
}

// Needs CreateTables to have run, as Init sets both fields. The link lets the deletion check find
// dependants: group 5 is refused while another group has 5 in nPrimaryGroup.
void CSelfTablesdbcore::LinkTables() {
    if (g_pDatabase != nullptr && g__pAccessGroupsTable != nullptr)
        g_pDatabase->LinkData(g__pAccessGroupsTable->m_pROWID, g__pAccessGroupsTable->m_pPrimaryGroup, 1);
}

// ---- the library's schema steps

CString SysLogCreateStatement() {
    // IF NOT EXISTS lets the statement run again over an existing table, but it does not change
    // that table's layout. A new column therefore needs a step of its own.
    return CString(u"CREATE TABLE IF NOT EXISTS `syslog` (`ROWID` INT NOT NULL PRIMARY KEY AUTO_INCREMENT, "
                   u"`nLogGroupID` INT NOT NULL, INDEX (`nLogGroupID`), `nStatus` INT, `dDate` DATETIME, "
                   u"`cTitle` varchar(255), `cText` TEXT)") +
           kUcs2;
}

// Steps are numbered from 0 to 18 without gaps, and later ones build on earlier ones: 2 and 3
// alter the table made by 1, and 10 renames a column made by 9. Add new steps at the end and leave
// existing numbers alone, because a database that has passed a number is recorded by it.
void CSQLDBUpdater_dbcore::OnUpdate() {
    const CString ucs2(kUcs2);
    UpdateOld(0, u"");
    UpdateOld(1,
              u"CREATE TABLE `accessgroups` (`ROWID` INT NOT NULL PRIMARY KEY AUTO_INCREMENT, `cGroupName` "
              u"varchar(64) collate ucs2_unicode_ci default NULL)" +
                  ucs2);
    UpdateOld(2, u"ALTER TABLE `accessgroups` ADD `bDisabled` TINYINT");
    UpdateOld(3, u"ALTER TABLE `accessgroups` ADD `nPrimaryGroup` INT");
    // Step 5 uses a plain CREATE TABLE, which fails if the table exists, so any old one is dropped
    // first together with its rows.
    UpdateOld(4, u"DROP TABLE IF EXISTS `dirtemplates`");
    UpdateOld(5,
              u"CREATE TABLE `dirtemplates` (`ROWID` int(11) NOT NULL auto_increment, `cTitle` varchar(254) "
              u"collate ucs2_unicode_ci default NULL, `cTemplate` mediumtext collate ucs2_unicode_ci, "
              u"`cDescription` mediumtext collate ucs2_unicode_ci, `nTemplateGroup` int(11) default NULL, "
              u"PRIMARY KEY (`ROWID`), UNIQUE KEY `cString` (`cTitle`), KEY `i1` (`nTemplateGroup`))" +
                  ucs2);
    UpdateOld(6, u"");
    UpdateOld(7, u"");
    Update(
        8,
        u"CREATE TABLE IF NOT EXISTS `watchdog` (`cTable` varchar(64) collate ucs2_unicode_ci default NULL, "
        u"`nChangeID` int(11) default '0', UNIQUE KEY `cTable` (`cTable`))" +
            ucs2);
    // In ucs2 a key of 255 characters takes 510 bytes, within the 767-byte limit for index columns
    // in InnoDB's older row formats.
    Update(
        9,
        u"CREATE TABLE `temptablesdata` (`cName` varchar(255) collate ucs2_unicode_ci default NULL, UNIQUE "
        u"INDEX (`cName`), `cLiveData` text collate ucs2_unicode_ci, `cCreateData` varchar(255) collate "
        u"ucs2_unicode_ci default NULL, UNIQUE INDEX (`cCreateData`), `dCreateData` DATE, `nAppVersion` "
        u"INT)" +
            ucs2);
    // CHANGE needs the full column definition again, so DATE is repeated although only the name
    // differs.
    Update(10, u"ALTER TABLE `temptablesdata` CHANGE `dCreateData` `dCreateDate` DATE");
    // Removes the unique key on cTitle from step 5; from here on two templates may have the same
    // title.
    Update(11, u"DROP INDEX `cString` ON `dirtemplates`");
    Update(12, u"ALTER TABLE `dirtemplates` ADD `cXML` text collate ucs2_unicode_ci");
    // CONVERT TO re-encodes the stored text as well as changing the default. No step here creates
    // dbsettings or profiles, so both must exist by steps 13 and 14.
    Update(13, u"ALTER TABLE `dbsettings` CONVERT TO CHARACTER SET utf8");
    Update(14, u"ALTER TABLE `profiles` CONVERT TO CHARACTER SET utf8");
    Update(15, u"");
    Update(16, SysLogCreateStatement());
    Update(17, u"");
    Update(18, u"");
}

// ---- connection error kinds

void CSQLErrors_Enum::Init(int nPass) {
    CEnum::Init(nPass);
    // Pass 0 only runs the base class; filling and registration wait for a later pass.
    if (nPass == 0)
        return;
    SetMode(emNumber);
    // Fills the list at once by calling the handler directly, so it is ready before the next
    // configuration load. The sender is ignored, so null will do.
    vProcessMessage(mqConfigLoaded, nullptr);
    // One registration, however often the start-up pass runs.
    g_MQ.UnregisterQueryProcessor(this, mqConfigLoaded);
    g_MQ.RegisterQueryProcessor(this, mqConfigLoaded, 100);
    g_pSQLErrors = this;
}

CvMessageQueryProcessor::RESULT CSQLErrors_Enum::vProcessMessage(UINT nMessage, CvBaseClass* pSender) {
    (void)pSender;
    if (nMessage != mqConfigLoaded)
        return rStop;
    static constexpr LPCTSTR kKey = u"CSQLErrors_Enum::vProcessMessage";
    static constexpr struct {
        int nID;
        LPCTSTR pszText;
        LPCTSTR pszCode;
    } kItems[] = {
        {sqleKeyDuplicate, u"Дублирование уникального ключа", u"KeyDuplicate"},
        {sqleServerNotFound, u"Сервер SQL не найден или недоступен", u"ServerNotFound"},
        {sqleDatabaseNotFound, u"База данных не существует", u"DatabaseNotFound"},
        {sqleUnknown, u"Неизвестная ошибка", u"Unknown"},
        {sqleConnectionCreateError, u"Ошибка установки подключения", u"ConnectionCreateError"},
        {sqleUknownHost, u"Неизвестный хост", u"UknownHost"},
        {sqleServerGone, u"Потеряно соединение с сервером", u"ServerGone"},
        {sqleVersionError, u"Ошибка версии сервера", u"VersionError"},
        {sqleOutOfMemory, u"Недостаточно памяти", u"OutOfMemory"},
    };
    // Empties the list first, otherwise each reload would add the nine kinds again.
    RemoveAll();
    SetEnumName(u"SQLErrors", SQLTranslate(u"", kKey));
    for (const auto& item : kItems) {
        // Only the text follows the interface language. The number and the code stay the same, so
        // they suit comparisons and the text suits display.
        const CString text = SQLTranslate(item.pszText, kKey);
        Add(item.nID, text, item.pszCode, text);
    }
    return rProcessed;
}

// ---- about row

CString CAboutModule_dbcore::GetAboutString() {
    // The version is joined on after translation, so it reads the same in every language.
    return SQLTranslate(u"Библиотека работы с базами данных SQL", u"msgDbcore") + u" 1.0.0.7403 Release";
}

CString CAboutModule_dbcore::GetModuleName() {
    return u"dbcore";
}
