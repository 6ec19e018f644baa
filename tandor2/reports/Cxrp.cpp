/*
 * Builds the columns of the visit reports and reads them back. Before the query a column's
 * AddToSelect puts its expressions, joins and groupings into the shared CSimpleSelect; some also
 * have temporary tables made through the run data. After the query Bind attaches the column to the
 * result, and the reading methods turn the current row into a cell text, a number or a grouping
 * key, looking fields up by the names AddToSelect gave them. AddToSelect has to come first,
 * because several columns also keep the run data or town maps from it for reading. The positions
 * and values already read are cached in the column until the next Bind.
 */
#include "tandor2/reports/Cxrp.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/core/NumberFormat.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tandor2/reportengine/CRepField.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reportengine/TandorAgeGroups.h"
#include "tandor2/reports/CRepVisitsBaseDoc.h"

#include <cmath>

namespace {

using reportconfig::Translate;

const CString kFast = u"_cache_fast";
const CString kClients = u"_cache_clients";

// The default name serves while the dictionary has no table object.
CString TableName(CxTable* pTable, LPCTSTR pszDefault) {
    return pTable != nullptr ? pTable->GetTableName() : CString(pszDefault);
}

CString Dir() {
    return TableName(g_pTableDir, u"dir");
}

// The code up to its last backquote when the run trims codes, as ClipClientCode cuts it.
CString Clipped(const CString& text, const CRepVisitsRunData* pData) {
    // Without run data the text is passed on with clipping off.
    return ClipClientCode(text, pData != nullptr && pData->m_bClipCodes);
}

CString EnumText(CEnum2* pEnum, int nValue, const CString& fallback) {
    return pEnum != nullptr ? CString(pEnum->IDToString(nValue, fallback.GetString())) : fallback;
}

// The per-client row of a history table valid at the end of the period: the latest one dated on
// or before it, else the earliest; of one date the higher ROWID, so a client has one row.
struct LatestRows {
    // Used when the table object handed to LatestTable is null.
    LPCTSTR pszDefault;
    // The list is used twice: with the table name before each column in the inner query, and bare
    // in the outer one. A column read through one of these tables has to be named here.
    LPCTSTR pszColumns; // bare names, comma-separated
};

const LatestRows kLatestSocial{u"socialstatus", u"nEducationLevel,nEploymentStatus,nPlaceOfLiving"};
const LatestRows kLatestDrugs{u"drugusedata", u"nBasicDrug,nUseFrequency"};

// Ranks each client's rows and keeps number 1. With a period end of 2020-06-30 and rows of
// 2020-03-01, 2020-05-10 and 2020-08-01, the first key puts the August row last, and the second,
// newest first, picks 2020-05-10. With rows of August and September only, the second key is NULL
// for both and the ascending date picks August. Returns the name of the table made; pData must not
// be null.
CString LatestTable(CRepVisitsRunData* pData, const LatestRows& rows, CxTable* pTable) {
    const CString h = TableName(pTable, rows.pszDefault);
    const CString end = pData->m_dtEnd.Format(u"%Y-%m-%d");
    CString qualified;
    const CString columns(rows.pszColumns);
    // Turns the bare list into qualified columns, each with a leading comma. For
    // "nBasicDrug,nUseFrequency" the comma is at 10, so the first piece is Mid(0,10) and the next
    // starts at 11; no further comma is found, the end becomes 24, and start 25 ends the loop.
    for (int start = 0; start < columns.GetLength();) {
        int comma = columns.Find(u',', start);
        if (comma < 0)
            comma = columns.GetLength();
        qualified += u"," + h + u"." + columns.Mid(start, comma - start);
        start = comma + 1;
    }
    // Stands in two sort keys below, so both split the rows at the same day; the end day itself
    // counts as inside. Rows without a client are left out further down, since the primary key
    // can't hold NULL, and nLatest=1 gives it one row per client.
    const CString onOrBefore = h + u".dDate<='" + end + u"'";
    // The key made with the table, as the rows are kept by it: the statements look every row's
    // client up in it.
    return pData->RunTable(u"!CREATE TEMPORARY TABLE $$$ (PRIMARY KEY (nClientID)) AS SELECT nClientID," +
                           columns + u" FROM (SELECT " + h + u".nClientID" + qualified +
                           u",ROW_NUMBER() OVER (PARTITION BY " + h + u".nClientID ORDER BY IF(" +
                           onOrBefore + u",0,1),IF(" + onOrBefore + u"," + h + u".dDate,NULL) DESC," + h +
                           u".dDate," + h + u".ROWID DESC) AS nLatest FROM " + h + u" WHERE " + h +
                           u".nClientID IS NOT NULL) AS t1 WHERE nLatest=1");
}

// Picks the list by the word given: "risk", "drug", and anything else, such as "mat", the material
// groups. With no current language the fallback is returned.
CString ConfigTitle(int nValue, const CString& fallback, LPCTSTR which) {
    reportconfig::Language* pLanguage = reportconfig::CurrentLanguage();
    if (pLanguage == nullptr)
        return fallback;
    const CString w(which);
    if (w == u"risk")
        return CString(pLanguage->m_RiskGroup.IDToString(nValue, fallback.GetString()));
    if (w == u"drug")
        return CString(pLanguage->m_DrugTypes.IDToString(nValue, fallback.GetString()));
    return CString(pLanguage->m_MatGroups.IDToString(nValue, fallback.GetString()));
}

} // namespace

// ---- reading

Cxrp::~Cxrp() = default;

// The default adds nothing to the statement; CxrpPOSH overrides it to select the client it
// compares between rows.
int Cxrp::OnPreQuery(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)bDetail;
    (void)select;
    (void)pData;
    return 1;
}

// The two caches are told apart by address only for the unbound case, where the first gives -1 and
// the second 0. Otherwise both work alike, each remembering one column name.
LONG Cxrp::Read(Cache& cache, LPCTSTR pszName) {
    if (m_pResult == nullptr)
        return &cache == &m_first ? -1 : 0;
    // Compared as it is: a text made for each read costs more than the read.
    if (!(cache.name == pszName)) {
        // The position and the value belong to the old name, so both are dropped with it; keeping
        // nRow would return the old column's value on the same row.
        cache.name = pszName;
        cache.nPos = -1;
        cache.nRow = -1;
    }
    // A missing column leaves nPos negative, so it is looked up again at each read and reads 0
    // each time.
    if (cache.nPos < 0) {
        cache.nPos = m_pResult->FieldPos(cache.name, 1);
        if (cache.nPos < 0)
            return 0;
    }
    // The fetch id identifies the row. Asking for the key, the value and the text of one row takes
    // the value from the result once, as long as the name stays the same.
    const int nRow = m_pResult->GetFetchID();
    if (cache.nRow != nRow) {
        cache.nRow = nRow;
        cache.nValue = m_pResult->LFieldValue(cache.nPos);
    }
    return cache.nValue;
}

void Cxrp::Bind(CxResult* pResult) {
    m_pResult = pResult;
    // Counted even when the same result is bound again, so CxrpPOSH notices a new pass over it.
    ++m_nBinding;
    m_first = Cache();
    m_second = Cache();
    // -2 means not looked up yet, while a negative position from FieldPos means absent. A missing
    // text column is therefore looked up once per binding, not once per row.
    m_nTextPos = -2;
}

// One slot holds one name: a column that reads two names in turn through it would look up the
// position at each call. ReadInt2 gives the second name a slot of its own.
LONG Cxrp::ReadInt(LPCTSTR pszName) {
    return Read(m_first, pszName);
}

LONG Cxrp::ReadInt2(LPCTSTR pszName) {
    return Read(m_second, pszName);
}

// Only the position is cached; the text itself is fetched at each call.
CString Cxrp::ReadText(LPCTSTR pszName) {
    if (m_pResult == nullptr)
        return CString();
    if (m_nTextPos == -2 || m_textName != pszName) {
        m_textName = pszName;
        m_nTextPos = m_pResult->FieldPos(pszName, 1);
    }
    return m_nTextPos < 0 ? CString() : m_pResult->SFieldValue(m_nTextPos);
}

// The bound of 1e15 keeps the cast well within the range of long long. Fractions such as 12.5,
// larger numbers, infinities and NaN fail the test and go to the general formatter.
CString CountText(double value) {
    // Counts are whole numbers, a cell of every month for every client: written straight, as the
    // general form would write them.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        if (value == 0)
            return u"&nbsp;";
        CString text;
        text.Format(u"%lld", static_cast<long long>(value));
        return text;
    }
    return DoubleToString(value, u"%f", DTS_TRIM_ZEROS | DTS_ZERO_TEXT, u"&nbsp;");
}

// ---- client attributes

CString CxrpRiscGroup::GetTitle() {
    return Translate(u"Уязвимая группа", u"msgRiskGroup");
}

// The group at the period end is the report data's state table of the client changes: a cache
// table, so it is built once for every run of the period, beside the run's own tables. It picks
// the row the latest-row tables would, and a missing group reads 0 in both.
std::function<void(CRepBaseData&)> CxrpRiscGroup::CacheTablesStep() {
    // The step captures nothing and takes the date from the data it is given, so it doesn't depend
    // on this column living on or on the run's connection.
    return [](CRepBaseData& data) { data.GetDatedStateTable(DatedClientTables().front(), data.m_dtEnd); };
}

int CxrpRiscGroup::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    // Has to ask for the same table and date as CacheTablesStep, otherwise the step prepares a
    // table this statement doesn't read.
    const CString t = pData->GetDatedStateTable(DatedClientTables().front(), pData->m_dtEnd);
    select.Select(t + u".nClientType");
    // LEFT keeps clients without a state row: their type is NULL, which ReadInt gives as 0.
    select.Join(u"LEFT", t, t + u".nClientID=_cache_clients.nClientID");
    // The detailed report has a row per client already; only the summary gathers clients by type.
    // The other attribute columns follow the same pattern.
    if (!bDetail)
        select.Group(t + u".nClientType");
    return 1;
}

CString CxrpRiscGroup::GetDetValue() {
    return ConfigTitle(ReadInt(u"nClientType"), Translate(u"Нет данных", u"msgNoData"), u"risk");
}

CString CxrpSex::GetTitle() {
    return Translate(u"Пол клиента", u"CxrpSex::GetTitle");
}

int CxrpSex::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)pData;
    select.Select(u"_cache_clients.nSex");
    if (!bDetail)
        select.Group(u"_cache_clients.nSex");
    return 1;
}

CString CxrpSex::GetDetValue() {
    return EnumText(g_pSex.Get(), ReadInt(u"nSex"), Translate(u"Ошибка", u"CxrpSex::GetDetValue"));
}

CString CxrpSex::GetSumTitle() {
    return EnumText(g_pSex.Get(), ReadInt(u"nSex"), Translate(u"Ошибка", u"CxrpSex::GetSumTitle"));
}

int _CxrpAgeBase::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    // Age needs the end of the period while the rows are read, so the run data has to outlive the
    // reading.
    m_pData = pData;
    select.Select(u"_cache_clients.nBirthYear");
    // The summary's groups are made from the birth year in the program.
    if (!bDetail)
        select.Group(u"_cache_clients.nBirthYear");
    return 1;
}

CString _CxrpAgeBase::GetComment() {
    return Translate(u"Возраст на конец периода", u"_CxrpAgeBase::GetComment");
}

// A difference of years, without regard to the birthday: for a period ending in June 2024 and a
// birth year of 1990 it is 34, also for someone born in December. A missing birth year reads 0 and
// gives 2024.
LONG _CxrpAgeBase::Age() {
    const LONG nYear = m_pData != nullptr ? m_pData->m_dtEnd.GetYear() : 0;
    m_nAge = nYear - ReadInt(u"nBirthYear");
    return m_nAge;
}

CString CxrpAge2::GetTitle() {
    return Translate(u"Возраст клиента (лет)", u"CxrpAge2::GetTitle");
}

CString CxrpAge2::GetDetValue() {
    const LONG nAge = Age();
    // Catches the unknown birth year, whose age is the year itself, and with it real ages from 100
    // up.
    if (nAge >= 100)
        return u"-";
    m_text.Format(u"%d", static_cast<int>(nAge));
    return m_text;
}

CString CxrpAge2::GetSumTitle() {
    // GetUsage gives the detailed bit alone, so this column has no summary title of its own.
    return Translate(u"Ошибка", u"CxrpAge2::GetSumTitle");
}

CString _CxrpAgeGroupBase::GetDetValue() {
    // A birth year of 0 gives an age past every real group: the unknown-age group.
    m_text = m_pGroups->GetGroupNameFromAge(Age());
    return m_text;
}

// The statement groups by birth year, not by age group, so several result rows may return the same
// key; their figures have to be added to get the group's.
int _CxrpAgeGroupBase::GetKey() {
    return static_cast<int>(m_pGroups->GetAgeGroup(Age()));
}

CxrpAgeGroup::CxrpAgeGroup() {
    m_pGroups = std::make_unique<CAgeGroups>();
    // The groups are read once, when the column is made; a later change of the configuration
    // doesn't reach this object.
    GetConfigAgeGroups(*m_pGroups);
}

CString CxrpAgeGroup::GetTitle() {
    return Translate(u"Возрастная группа", u"CxrpAgeGroup::GetTitle");
}

CxrpAgeGroup2::CxrpAgeGroup2() {
    m_pGroups = std::make_unique<CTandorAgeGroups2>();
}

CString CxrpAgeGroup2::GetTitle() {
    return Translate(u"Возрастная группа 2", u"CxrpAgeGroup2::GetTitle");
}

CString CxrpClientOLDID::GetTitle() {
    return Translate(u"Старый код клиента", u"msgOldClientCode");
}

int CxrpClientOLDID::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    m_pData = pData;
    // Joined in the summary too, though only the detailed report selects the code.
    select.Join(u"", kClients, u"_cache_clients.nClientID=_cache_fast.nClientID");
    if (bDetail)
        select.Select(u"_cache_clients.cOClientCode");
    return 1;
}

CString CxrpClientOLDID::GetDetValue() {
    return Clipped(ReadText(u"cOClientCode"), m_pData);
}

CString CxrpClients::GetTitle() {
    return Translate(u"Клиентов", u"msgClientsR");
}

int CxrpClients::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)bDetail;
    (void)pData;
    // A client may have many rows in _cache_fast, so distinct ids are counted, not rows.
    select.Select(u"COUNT(DISTINCT _cache_fast.nClientID ) AS nClients");
    return 1;
}

CString CxrpRegion::GetTitle() {
    return Translate(u"Организация, к которой привязан клиент", u"CxrpRegion::GetTitle");
}

int CxrpRegion::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)pData;
    if (!bDetail)
        select.Group(u"_cache_clients.nRegionDataID");
    const CString o = TableName(g_pTableOrgInf, u"orginf");
    select.Select(o + u".cOrgID AS cOrganization");
    select.Select(u"_cache_clients.nRegionDataID");
    // LEFT keeps clients whose organization isn't found: their title is empty, while the key is
    // still the id stored with the client.
    select.Join(u"LEFT", o, o + u".ROWID=_cache_clients.nRegionDataID");
    return 1;
}

CString CxrpVisits::GetTitle() {
    return Translate(u"Визитов", u"msgVisitsR");
}

int CxrpVisits::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)bDetail;
    // When the rows are visits they are simply counted. Otherwise a visit may take several rows,
    // and a visit is a distinct pair of client and statement: three rows of one client and one
    // statement count 1.
    select.Select(pData != nullptr && pData->m_bVisitRows
                      ? u"COUNT(*) AS nVisits"
                      : u"COUNT(DISTINCT _cache_fast.nClientID,_cache_fast.nReportID) AS nVisits");
    return 1;
}

CString CxrpSecondary::GetTitle() {
    return Translate(u"Клиент: Вторичного обмена", u"CxrpSecondary::GetTitle");
}

// The column bSecondary means different things in the two modes: the client's flag in the detailed
// report, the number of distinct clients in the summary. A summary group of 7 secondary clients
// reads 7, so GetValue gives 7 and GetKey 1; the other group reads 0 for both, however many
// clients it has.
int CxrpSecondary::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)pData;
    if (bDetail)
        select.Select(u"_cache_clients.bSecondary");
    else {
        select.Select(
            u"IF(_cache_clients.bSecondary, COUNT(DISTINCT _cache_fast.nClientID),0) AS bSecondary");
        select.Group(u"_cache_clients.bSecondary");
    }
    return 1;
}

CString CxrpSecondary::GetDetValue() {
    return ReadInt(u"bSecondary") != 0 ? Translate(u"Да", u"CxrpSecondary::GetDetValue") : CString();
}

CString CxrpSecondary::GetSumTitle() {
    return ReadInt(u"bSecondary") != 0 ? Translate(u"Вторичного обмена", u"CxrpSecondary::GetSumTitle")
                                       : Translate(u"Первичного обмена", u"CxrpSecondary::GetSumTitle");
}

CString CxrpPDI::GetTitle() {
    return Translate(u"Клиент PDI", u"CxrpPDI::GetTitle");
}

int CxrpPDI::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)pData;
    // Selected as a plain flag in both modes, so GetValue gives 0 or 1 here, unlike CxrpSecondary,
    // whose summary value is a count.
    select.Select(u"_cache_clients.bPDI");
    if (!bDetail)
        select.Group(u"_cache_clients.bPDI");
    return 1;
}

CString CxrpPDI::GetDetValue() {
    return ReadInt(u"bPDI") != 0 ? Translate(u"Да", u"CxrpPDI::GetDetValue") : CString();
}

CString CxrpPDI::GetSumTitle() {
    return ReadInt(u"bPDI") != 0 ? Translate(u"Клиент PDI", u"CxrpPDI::GetSumTitle")
                                 : Translate(u"Не PDI", u"CxrpPDI::GetSumTitle");
}

// ---- the first service point

CString CxrpFirstPOU::GetTitle() {
    return Translate(u"Первый ПОУ (за период): название маршрута", u"CxrpFirstPOU::GetTitle");
}

int CxrpFirstPOU::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    m_pData = pData;
    if (!bDetail)
        select.Group(u"_cache_clients.nWorkPlace");
    // Named apart from the point of the visit, which is _cache_fast.nWorkPlace.
    select.Select(u"_cache_clients.nWorkPlace AS nFirstWorkPlace");
    select.Select(u"WorkPlace.cString AS cWorkPlace");
    // The directory table may be joined several times in one statement, so each use needs its own
    // alias. CxrpFirstPOUType adds the same join under the same alias; change the two together.
    select.Join(u"LEFT", Dir() + u" AS WorkPlace", u"WorkPlace.ROWID=_cache_clients.nWorkPlace");
    return 1;
}

// Only the detailed cell is clipped; GetSumTitle returns the same column whole.
CString CxrpFirstPOU::GetDetValue() {
    return Clipped(ReadText(u"cWorkPlace"), m_pData);
}

CString CxrpFirstPOUType::GetTitle() {
    return Translate(u"Первый ПОУ (за период): тип маршрута", u"CxrpFirstPOUType::GetTitle");
}

int CxrpFirstPOUType::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)pData;
    // Groups by the type, so points of one type share a row, where CxrpFirstPOU keeps a row for
    // each point.
    if (!bDetail)
        select.Group(u"WorkPlace.nType");
    select.Select(u"WorkPlace.nType AS nWorkPlaceType");
    select.Join(u"LEFT", Dir() + u" AS WorkPlace", u"WorkPlace.ROWID=_cache_clients.nWorkPlace");
    return 1;
}

CString CxrpFirstPOUType::GetDetValue() {
    return EnumText(g_pNodeType.Get(), ReadInt(u"nWorkPlaceType"),
                    Translate(u"Ошибка", u"CxrpFirstPOUType::GetDetValue"));
}

CString CxrpFirstPOUType::GetSumTitle() {
    return EnumText(g_pNodeType.Get(), ReadInt(u"nWorkPlaceType"),
                    Translate(u"Ошибка", u"CxrpFirstPOUType::GetSumTitle"));
}

CString CxrpFirstVisitDate::GetTitle() {
    return Translate(u"Дата первого визита (за период)", u"CxrpFirstVisitDate::GetTitle");
}

int CxrpFirstVisitDate::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)bDetail;
    (void)pData;
    // Has no table name before it, so no other table joined into the statement may have a column
    // of this name.
    select.Select(u"dFirstDate");
    return 1;
}

CString CxrpFirstVisitDate::GetDetValue() {
    return ReformatDate(ReadText(u"dFirstDate"), Translate(u"Ошибка", u"CxrpFirstVisitDate::GetDetValue"));
}

CString CxrpComment::GetTitle() {
    return Translate(u"Комментарии из карточки клиента", u"msgCommentFromClientCard");
}

int CxrpComment::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)pData;
    // A comment belongs to one client, so the summary gets neither the column nor the join.
    if (!bDetail)
        return 1;
    const CString c = TableName(g_pTableClientData, u"clientdata");
    select.Select(c + u".cComment");
    select.Join(u"", c, c + u".ROWID=_cache_fast.nClientID");
    return 1;
}

// ---- drug use and social status at the end of the period

CString CxrpDrugType::GetTitle() {
    return Translate(u"Наркотик. Основной (тип на конец периода)", u"CxrpDrugType::GetTitle");
}

int CxrpDrugType::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    const CString t = LatestTable(pData, kLatestDrugs, g_pTableDrugUseData);
    const CString d = Dir();
    if (!bDetail)
        select.Group(d + u".nType");
    select.Select(d + u".nType AS nDrugType");
    // Has to stand before the directory's join, whose condition refers to this table.
    select.Join(u"LEFT", t, t + u".nClientID=_cache_fast.nClientID");
    // The directory type is tested in the join condition, not in a WHERE, so clients with no
    // matching drug stay in the report; their type is NULL and reads 0.
    select.Join(u"LEFT", d, d + u".ROWID=" + t + u".nBasicDrug AND " + d + u".nDirType=4");
    return 1;
}

CString CxrpDrugType::GetDetValue() {
    // A type without a name leaves the detailed cell empty; the summary shows a text instead,
    // since its group needs a title.
    return ConfigTitle(ReadInt(u"nDrugType"), CString(), u"drug");
}

CString CxrpDrugType::GetSumTitle() {
    return ConfigTitle(ReadInt(u"nDrugType"), Translate(u"Не заполнено", u"CxrpDrugType::GetSumTitle"),
                       u"drug");
}

CString CxrpDrugFreq::GetTitle() {
    return Translate(u"Наркотик. Частота употребления (тип на конец периода)", u"CxrpDrugFreq::GetTitle");
}

int CxrpDrugFreq::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    const CString t = LatestTable(pData, kLatestDrugs, g_pTableDrugUseData);
    if (!bDetail)
        select.Group(t + u".nUseFrequency");
    select.Select(t + u".nUseFrequency AS nDrugUseFreq");
    select.Join(u"LEFT", t, t + u".nClientID=_cache_fast.nClientID");
    return 1;
}

CString CxrpDrugFreq::GetDetValue() {
    return EnumText(g_pUseFreqEnum.Get(), ReadInt(u"nDrugUseFreq"), CString());
}

CString CxrpDrugFreq::GetSumTitle() {
    return EnumText(g_pUseFreqEnum.Get(), ReadInt(u"nDrugUseFreq"),
                    Translate(u"Не употребляют/нет данных", u"CxrpDrugFreq::GetSumTitle"));
}

// GetFieldName of the derived class serves as the selected column, the grouping and the name read
// back, so it has to be one of the columns in kLatestSocial.
int _CxrpSocialBase::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    const CString t = LatestTable(pData, kLatestSocial, g_pTableSocialStatus);
    if (!bDetail)
        select.Group(t + u"." + GetFieldName());
    select.Select(t + u"." + GetFieldName());
    select.Join(u"LEFT", t, t + u".nClientID=_cache_clients.nClientID");
    return 1;
}

CString _CxrpSocialBase::GetDetValue() {
    return EnumTitle(ReadInt(GetFieldName()), Translate(u"Нет данных", u"msgNoData"));
}

CString CxrpEploymentStatus::GetTitle() {
    return Translate(u"Трудоустройство", u"msgEploymentStatus");
}

CString CxrpEploymentStatus::EnumTitle(int nValue, LPCTSTR pszDefault) {
    return EnumText(g_pEployment.Get(), nValue, pszDefault);
}

CString CxrpEducationLevel::GetTitle() {
    return Translate(u"Образование", u"msgnEducationLevel");
}

CString CxrpEducationLevel::EnumTitle(int nValue, LPCTSTR pszDefault) {
    return EnumText(g_pEducationLevelEnum.Get(), nValue, pszDefault);
}

CString CxrpPlaceOfLiving::GetTitle() {
    return Translate(u"Место жительства", u"msgnLivingPlace");
}

CString CxrpPlaceOfLiving::EnumTitle(int nValue, LPCTSTR pszDefault) {
    return EnumText(g_pLivingPlaceEnum.Get(), nValue, pszDefault);
}

// ---- the service point of the visit

CString CxrpPOSH::GetTitle() {
    return Translate(u"Пункт оказания услуг*", u"msgPosh");
}

int CxrpPOSH::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)bDetail;
    (void)pData;
    select.Select(u"_cache_clients.cGClientCode");
    select.Select(u"Posh.cString AS cPoshName");
    select.Select(u"Posh.ROWID AS nPoshID");
    select.Join(u"LEFT", Dir() + u" AS Posh", u"Posh.ROWID=_cache_fast.nWorkPlace");
    // Grouped by the visit's point in both modes. The key is Posh.ROWID, so a point missing from
    // the directory gives NULL and key 0.
    select.Group(u"_cache_fast.nWorkPlace");
    return 1;
}

int CxrpPOSH::OnPreQuery(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)bDetail;
    (void)pData;
    // The client of each row, compared with the previous row's here: the order in which the
    // server assigns user variables is not promised.
    select.Select(u"_cache_fast.nClientID AS nPoshClientID");
    return 1;
}

// Compares neighbouring rows only: clients 5, 5, 8 give 0, 1, 0, but 5, 8, 5 give 0, 0, 0, so the
// rows must come ordered by client. The statement must hold nPoshClientID, which OnPreQuery adds.
// Asking again on the same row returns the stored answer.
int CxrpPOSH::IsRepeatedRow() {
    if (m_pResult == nullptr)
        return 0;
    const int nRow = m_pResult->GetFetchID();
    // A new binding may reuse fetch ids, and its first row must not be compared with the last
    // client of the result before.
    if (m_nBindingSeen != m_nBinding) {
        m_nBindingSeen = m_nBinding;
        m_nRowSeen = -1;
    }
    if (nRow != m_nRowSeen) {
        const LONG nClient = m_pResult->LFieldValue(u"nPoshClientID");
        // Worked out before the two fields below are overwritten, as it needs the previous row's
        // client. The first row of a binding is never a repeat.
        m_bRepeated = m_nRowSeen != -1 && nClient == m_nClient;
        m_nClient = nClient;
        m_nRowSeen = nRow;
    }
    return m_bRepeated ? 1 : 0;
}

CString CxrpTOWN::GetTitle() {
    return Translate(u"Город оказания услуг", u"msgPOUTown");
}

int CxrpTOWN::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)pData;
    // GetKey and GetSumTitle look towns up in this map, so they give no real town before
    // AddToSelect has run.
    FillLeafTownMap(m_towns);
    select.Select(u"VisitPlace.nTown AS nTownID");
    select.Join(u"LEFT", Dir() + u" AS VisitPlace", u"VisitPlace.ROWID=_cache_fast.nWorkPlace");
    // The summary counts distinct clients per town: per point, a client of two points of one town
    // would count twice.
    select.Group(bDetail ? u"_cache_fast.nWorkPlace" : u"VisitPlace.nTown");
    return 1;
}

int CxrpTOWN::GetKey() {
    const LONG nTown = ReadInt(u"nTownID");
    // Towns outside the map all share the key -1, as GetSumTitle gives them one common text.
    return m_towns.count(nTown) != 0 ? static_cast<int>(nTown) : -1;
}

CString CxrpTOWN::GetSumTitle() {
    const auto found = m_towns.find(ReadInt(u"nTownID"));
    return found != m_towns.end() ? found->second : Translate(u"Ошибка", u"CxrpTOWN::GetSumTitle");
}

CString CxrpOBL::GetTitle() {
    return Translate(u"Область оказания услуг", u"msgPOUObl");
}

int CxrpOBL::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    FillTownRegionMaps(m_townToRegion, m_regionNames);
    select.Select(u"VisitPlace.nTown AS nTownID");
    select.Join(u"LEFT", Dir() + u" AS VisitPlace", u"VisitPlace.ROWID=_cache_fast.nWorkPlace");
    // Groups by point when there is no need or no means to group by region. An empty map also has
    // to stop here, because the INSERT below would have no rows to list.
    if (bDetail || m_townToRegion.empty() || pData == nullptr) {
        select.Group(u"_cache_fast.nWorkPlace");
        return 1;
    }
    // The summary counts distinct clients per region, so the server needs the regions of the towns.
    CString script = u"!CREATE TEMPORARY TABLE $$$ (nTownID INT NOT NULL PRIMARY KEY,nRegionID INT NOT NULL)";
    CString values;
    // Towns 12 and 15 of region 1 give "(12,1),(15,1)". The map holds a town once, as the primary
    // key requires.
    for (const auto& [town, region] : m_townToRegion) {
        CString pair;
        pair.Format(u"(%d,%d)", static_cast<int>(town), static_cast<int>(region));
        values += (values.IsEmpty() ? u"" : u",") + pair;
    }
    // A second statement of the same script, filling the table the first one made under the same
    // placeholder.
    script += u"@\n!INSERT INTO $$$ VALUES " + values;
    const CString t = pData->RunTable(script);
    // LEFT keeps visits whose town has no region; they fall together into the NULL group. The row
    // still carries a town id, and GetKey finds the same region from whichever town of the group
    // it is.
    select.Join(u"LEFT", t + u" AS VisitRegion", u"VisitRegion.nTownID=VisitPlace.nTown");
    select.Group(u"VisitRegion.nRegionID");
    return 1;
}

int CxrpOBL::GetKey() {
    const auto found = m_townToRegion.find(ReadInt(u"nTownID"));
    return found != m_townToRegion.end() ? static_cast<int>(found->second) : -1;
}

CString CxrpOBL::GetSumTitle() {
    const auto region = m_townToRegion.find(ReadInt(u"nTownID"));
    // A town without a region is looked up as -1, the value GetKey returns for it, and gets the
    // error text unless the names hold -1.
    const auto name = m_regionNames.find(region != m_townToRegion.end() ? region->second : -1);
    return name != m_regionNames.end() ? name->second : Translate(u"Ошибка", u"CxrpOBL::GetSumTitle");
}

// ---- count columns

CxrpMat::CxrpMat(int nCode) : m_nCode(nCode) {
    m_sTitle = ConfigTitle(nCode, CString(), u"mat");
    // Code 12 gives "SUM_m12x". The name is both the alias in the statement and the one GetValue
    // reads.
    m_sColumn.Format(u"SUM_m%ux", static_cast<unsigned>(nCode));
}

int CxrpMat::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)bDetail;
    (void)pData;
    CString expr;
    // Adds up the quantities of the rows of this material: rows of types 3, 3 and 5 with counts
    // 10, 5 and 7 give 15 for code 3. Other rows add 0, so the sum isn't NULL for want of a match.
    expr.Format(u"SUM(IF(_cache_fast.nType=%d,nCount,0)) AS ", m_nCode);
    select.Select(expr + m_sColumn);
    return 1;
}

CxrpMonth::CxrpMonth(const CxOleDateTime& month) : m_month(month) {
    // March 2024 gives the title "3.2024" and the column "SUM_d3x_2024x"; the year keeps the same
    // month of two years apart.
    m_sTitle.Format(u"%d.%d", month.GetMonth(), month.GetYear());
    m_sColumn.Format(u"SUM_d%ux_%ux", static_cast<unsigned>(month.GetMonth()),
                     static_cast<unsigned>(month.GetYear()));
}

int CxrpMonth::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)bDetail;
    // The month as a range of days: one comparison of the date for each row, where its year and
    // month were taken apart for every month column.
    CxOleDateTime first, next;
    first.SetDate(m_month.GetYear(), m_month.GetMonth(), 1);
    // The first day of the next month, with December passing into January of the next year. One
    // day less is the last day of this month, whatever its length: for February 2024 it is 1 March
    // less one, 29 February.
    next.SetDate(m_month.GetMonth() == 12 ? m_month.GetYear() + 1 : m_month.GetYear(),
                 m_month.GetMonth() == 12 ? 1 : m_month.GetMonth() + 1, 1);
    // Both ends belong to the month. Outside it the IF gives NULL, which the counts below skip;
    // COUNT(DISTINCT) over two values leaves out a pair when either is NULL.
    const CString inMonth = u"_cache_fast.dDate BETWEEN DATE'" + first.Format(u"%Y-%m-%d") + u"' AND DATE'" +
                            CxOleDateTime(next.m_dt - 1).Format(u"%Y-%m-%d") + u"'";
    // The visits of the month: on rows of visits the rows of the month; on the lines, distinct
    // pairs of client and statement, counted as numbers (a text made of the two for each row costs
    // the server more than the count).
    if (pData != nullptr && pData->m_bVisitRows)
        select.Select(u"COUNT(IF(" + inMonth + u",1,NULL)) AS " + m_sColumn);
    else
        select.Select(u"COUNT(DISTINCT IF(" + inMonth +
                      u",_cache_fast.nClientID,NULL),_cache_fast.nReportID) AS " + m_sColumn);
    return 1;
}

CString CxrpMonth::GetComment() {
    return Translate(u"Количество визитов за месяц", u"msgVisitsCountPerMonth");
}

CString CxrpVisitYear::GetTitle() {
    return Translate(u"Год", u"msgYear");
}

int CxrpVisitYear::AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) {
    (void)bDetail;
    (void)pData;
    // Adds the value only, with no grouping of its own in either mode; a row for each year needs
    // the statement to be grouped by year elsewhere.
    select.Select(u"YEAR(_cache_fast.dDate) AS nYear");
    return 1;
}

CString CxrpVisitYear::GetSumTitle() {
    CString text;
    text.Format(u"%d", static_cast<int>(ReadInt(u"nYear")));
    return text;
}
