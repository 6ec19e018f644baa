#pragma once
// The register's data dictionary: one definition per table or directory view, registered with the
// schema (g_pDatabase) by the one CSelfTablesTandor. Every part of the program reaches a table and
// its fields through the holders g_pTable<Name>. The field lists are in DataDictionaryFields.h.

#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "pelmarlib/core/CEnum2.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"
#include "tandor2/database/DataDictionaryFields.h"
#include "tandor2/database/RegisterEnums.h"

// The definitions in creation order: T(name, SQL table, caption, fixed filter, open link, notes).
// notes: tdFolderTree (its ROWID is linked to its nGroupID), tdNoExport (Report without
// Exportable), tdReportDefault.
// clang-format off
#define TANDOR_TABLES(T) \
    T(ClientData, u"clientdata", u"Клиенты", nullptr, u"opendoc:CJClients:%d:%d", tdFolderTree | tdReportDefault) \
    T(ClientDataChanges, u"clientdatachanges", u"Клиенты. Последние данные", nullptr, nullptr, 0) \
    T(RiskBehavior, u"riskbehavior", u"Рискованное поведение", nullptr, nullptr, 0) \
    T(DrugUseData, u"drugusedata", u"Информация о употреблении наркотиков", nullptr, nullptr, 0) \
    T(SocialStatus, u"socialstatus", u"Социальный статус", nullptr, nullptr, 0) \
    T(HealthStatus, u"healthstatus", u"Состояние здоровья", nullptr, nullptr, 0) \
    T(TrainingList, u"traininglist", u"Тренинги", nullptr, nullptr, tdFolderTree) \
    T(TrainingsSubData, u"trainingssubdata", u"Клиенты тренингов", nullptr, nullptr, 0) \
    T(DailyReport, u"dailyreport", u"Ежедневный отчет", nullptr, nullptr, tdFolderTree) \
    T(DailyVisitsSubHDR, u"dailyvisitssubhdr", u"Внутрення дополнительная таблица", nullptr, nullptr, 0) \
    T(DailyRedirects, u"dailyredirects", u"Консультации и перенаправления клиентов", nullptr, nullptr, 0) \
    T(DailyVisits, u"dailyvisits", u"Визиты клиентов", nullptr, nullptr, 0) \
    T(Dir, u"dir", u"Справочники", nullptr, nullptr, tdFolderTree) \
    T(WorkPlace, u"dir", u"Пункты предоставления услуг", u"{TABLE}.nDirType=1", u"opendoc:CJDirectories:CJDirectoriesTab_Posh:%d:%d", tdFolderTree) \
    T(Materials, u"dir", u"Раздаточные материалы", u"{TABLE}.nDirType=3", u"opendoc:CJDirectories:CJDirectoriesTab_Mat:%d:%d", tdFolderTree) \
    T(Workers, u"dir", u"Социальные работники", u"{TABLE}.nDirType=2", u"opendoc:CJDirectories:CJDirectoriesTab_Soc:%d:%d", tdFolderTree) \
    T(DrugList, u"dir", u"Наркотические вещества", u"{TABLE}.nDirType=4", u"opendoc:CJDirectories:CJDirectoriesTab_Drug:%d:%d", tdFolderTree) \
    T(Trainings, u"dir", u"Типы (тренинги, занятия)", u"{TABLE}.nDirType=7", u"opendoc:CJDirectories:CJDirectoriesTab_Training:%d:%d", tdFolderTree) \
    T(MatGroups, u"dir", u"Группы материалов", u"{TABLE}.nDirType=10", u"opendoc:CJDirectories:CJDirectoriesTab_MatGroup:%d:%d", tdFolderTree) \
    T(MatPack, u"dir", u"Пакет материалов и услуг", u"{TABLE}.nDirType=11", u"opendoc:CJDirectories:CJDirectoriesTab_MatPack:%d:%d", tdFolderTree) \
    T(Donors, u"dir", u"Источники финансирования", u"{TABLE}.nDirType=12", u"opendoc:CJDirectories:CJDirectoriesTab_Donors:%d:%d", tdFolderTree) \
    T(StrToID, u"strtoid", u"Преобразование строк в число", nullptr, nullptr, 0) \
    T(Towns, u"towns", u"Города", nullptr, nullptr, tdNoExport) \
    T(OrgInf, u"orginf", u"Ифн. об организации", nullptr, nullptr, 0) \
    T(Relat, u"relat", u"Близкое окружение", nullptr, nullptr, 0)

// The sub-tables of the client table, in order: S(sub-table, its link conditions in order).
#define TANDOR_CLIENT_SUBTABLES(S) \
    S(ClientDataChanges, u"{MAINTABLE}.ROWID={TABLE}.nLastLinkID", u"{MAINTABLE}.ROWID={TABLE}.nClientID") \
    S(RiskBehavior, u"{MAINTABLE}.ROWID={TABLE}.nLastLinkID", u"{MAINTABLE}.ROWID={TABLE}.nClientID") \
    S(DrugUseData, u"{MAINTABLE}.ROWID={TABLE}.nLastLinkID", u"{MAINTABLE}.ROWID={TABLE}.nClientID") \
    S(SocialStatus, u"{MAINTABLE}.ROWID={TABLE}.nLastLinkID", u"{MAINTABLE}.ROWID={TABLE}.nClientID") \
    S(HealthStatus, u"{MAINTABLE}.ROWID={TABLE}.nClientID") \
    S(Relat, u"{MAINTABLE}.ROWID={TABLE}.nMainID", u"{MAINTABLE}.ROWID={TABLE}.nSubID")

// The columns that hold the ROWID of another table's row, in order: L(target, referring table,
// referring member). The target is always the target definition's ROWID field.
#define TANDOR_TABLE_LINKS(L) \
    L(ClientData, ClientDataChanges, m_pnLastLinkID) \
    L(Workers, ClientData, m_pnSocRab) \
    L(OrgInf, ClientData, m_pnRegionDataID) \
    L(ClientData, ClientDataChanges, m_pnClientID) \
    L(ClientData, RiskBehavior, m_pnLastLinkID) \
    L(ClientData, RiskBehavior, m_pnClientID) \
    L(DrugList, DrugUseData, m_pnBasicDrug) \
    L(DrugList, DrugUseData, m_pnSecondaryDrug) \
    L(Donors, DrugUseData, m_pnDonorID) \
    L(ClientData, DrugUseData, m_pnLastLinkID) \
    L(ClientData, DrugUseData, m_pnClientID) \
    L(ClientData, SocialStatus, m_pnLastLinkID) \
    L(ClientData, SocialStatus, m_pnClientID) \
    L(ClientData, HealthStatus, m_pnClientID) \
    L(Donors, TrainingList, m_pnDonorID) \
    L(OrgInf, TrainingList, m_pnRegionDataID) \
    L(TrainingList, TrainingsSubData, m_pnTrainingID) \
    L(ClientData, TrainingsSubData, m_pnClientID) \
    L(Workers, TrainingsSubData, m_pnStuff) \
    L(StrToID, TrainingsSubData, m_pnOther) \
    L(Workers, DailyReport, m_pnWorker1) \
    L(Workers, DailyReport, m_pnWorker2) \
    L(Workers, DailyReport, m_pnWorker3) \
    L(WorkPlace, DailyReport, m_pnWorkPlace) \
    L(OrgInf, DailyReport, m_pnRegionDataID) \
    L(Materials, DailyVisitsSubHDR, m_pnKeyFirst) \
    L(Materials, DailyRedirects, m_pnItem) \
    L(DailyReport, DailyRedirects, m_pnReportID) \
    L(ClientData, DailyVisits, m_pnClientID) \
    L(Materials, DailyVisits, m_pnItem) \
    L(DailyReport, DailyVisits, m_pnReportID) \
    L(OrgInf, StrToID, m_pnRegionDataID) \
    L(ClientData, Relat, m_pnMainID) \
    L(ClientData, Relat, m_pnSubID)
// clang-format on

enum : int { tdFolderTree = 1, tdNoExport = 2, tdReportDefault = 4 };
enum : int { fdNoExport = 1, fdFolderName = 2 };

// The definitions by catalogue place.
enum class Tb {
#define TANDOR_TABLE_ID(N, ...) N,
    TANDOR_TABLES(TANDOR_TABLE_ID)
#undef TANDOR_TABLE_ID
        Count
};

// Where a field's values come from.
struct FieldValues {
    enum Kind { kNone, kEnum, kLanguage, kDir };
    Kind kind = kNone;
    CEnum2* pEnum = nullptr;  // kEnum and kLanguage
    LPCTSTR pszTag = nullptr; // kLanguage: the list's XML tag
    Tb dir = Tb::Count;       // kDir
};

struct FieldJoin {
    Tb table = Tb::Count;
    LPCTSTR pszAlias = nullptr;
    LPCTSTR pszOn = nullptr;
};

// One registration: what Init() hands to CxTable::RegisterField and then to the field.
struct FieldDecl {
    UINT nID;
    LPCTSTR pszColumn;
    LPCTSTR pszCaption;
    DWORD type;
    FieldValues values;
    int notes;
    FieldJoin joins[2];
};

// The lists of the configuration's current language by XML tag (RELIGION, RISKGROUP, ...). The
// configuration model installs the source; until it does, and for a tag it does not know, each tag
// gets an empty list of its own, so an enumeration field shows the empty text.
using LanguageListSource = CEnum2* (*)(LPCTSTR pszTag);
void SetLanguageListSource(LanguageListSource source);
CEnum2* LanguageList(LPCTSTR pszTag);

#define TANDOR_FIELD_MEMBER(member, ...) CxField* member = nullptr;

#define TANDOR_DECLARE_TABLE(N, table, caption, filter, link, notes)                                         \
    class CxTable_##N : public CxTable {                                                                     \
    public:                                                                                                  \
        CxTable_##N();                                                                                       \
        ~CxTable_##N() override = default;                                                                   \
        TableTypes GetTableType() override { return ttList; }                                                \
        void Init();                                                                                         \
        TANDOR_FIELDS_##N(TANDOR_FIELD_MEMBER)                                                               \
    };                                                                                                       \
    extern CxObj<CxTable_##N*> g_pTable##N;

TANDOR_TABLES(TANDOR_DECLARE_TABLE)

#undef TANDOR_DECLARE_TABLE
#undef TANDOR_FIELD_MEMBER

// The definition at a catalogue place; null before the creation pass.
CxTable* DictionaryTable(Tb table);

// The one object that puts the dictionary into the schema (a table registrar, group 18800).
class CSelfTablesTandor : public CxTableSelfRegBase {
public:
    // Creates every definition into its holder, sets table flags and the client table's
    // sub-tables, then runs every Init(). Creates the schema object when there is none.
    void CreateTables() override;
    // Declares the links between tables.
    void LinkTables() override;
};
extern CSelfTablesTandor g_SelfTablesTandor;
