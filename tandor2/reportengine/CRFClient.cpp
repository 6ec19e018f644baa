/*
 * Supplies the report fields that describe a client, from age and sex to drugs and health. Each
 * field starts from a catalogue entry built by Attribute, puts its term into the query in
 * AddToSelect where the plain column is not enough, and turns the value of a row into a group
 * number (m_nGroup) and a text (m_sText) in OnRow. The getters that use these members call Read
 * first, so that they speak of the current row. The factories at the end offer the fields to the
 * catalogue, and their order matters.
 */
#include "tandor2/reportengine/CRFClient.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/core/CAgeGroups.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reportengine/TandorAgeGroups.h"
#include "tandor2/shell/TNConfiguration.h"

namespace {

using reportconfig::Translate;

// A usage passed by a field replaces the whole default mask and is not added to it:
// CRF_ClientCode, with rfuDetailed | rfuGroup, does not have rfuSumRows.
CRFInfo Attribute(int nFieldID, LPCTSTR pszTitle, LPCTSTR pszKey, LPCTSTR pszColumn,
                  int nUsage = rfuSumRows | rfuDetailed, int nParentID = rfClientBaseInfo,
                  LPCTSTR pszClass = u"cent") {
    return {nFieldID, pszTitle, pszKey, pszColumn, nUsage, nParentID, pszClass};
}

CString Num(int n) {
    CString text;
    text.Format(u"%d", n);
    return text;
}

// Works on a copy, so one translated template can be filled again and again, as CRF_AgeGroup2 does
// for each age.
CString Replace(CString text, LPCTSTR pszWhat, const CString& with) {
    text.Replace(pszWhat, with);
    return text;
}

// The item of an id in a list of the configuration's current language, or null.
const sEnum2* ListItem(LPCTSTR pszTag, int nID) {
    // A list that the configuration lacks and an id that the list lacks both give null, and the
    // callers treat them alike.
    CEnum2* list = CurrentConfigList(pszTag);
    return list != nullptr ? list->Lookup_sEnum2(nID) : nullptr;
}

// The title of a non-zero id in a list of the configuration, "Ошибка: id" for an id it lacks;
// "Не заполнена" for 0.
CString ListText(LPCTSTR pszTag, int nValue, LPCTSTR pszErrorKey, CRFText& notFilled) {
    if (nValue == 0)
        return notFilled.Get();
    const sEnum2* item = ListItem(pszTag, nValue);
    if (item == nullptr)
        return Translate(u"Ошибка", pszErrorKey) + u": " + Num(nValue);
    // An item with an empty title reads as not filled, though its id is valid.
    return item->Title.IsEmpty() ? notFilled.Get() : item->Title;
}

CString Dir() {
    return g_pTableDir->GetTableName();
}

} // namespace

// ---- age groups

CRF_AgeGroup::CRF_AgeGroup()
    : CRF_AgeGroup(Attribute(20573, u"Возрастная группа", u"msgAgeGroup", u"nBirthYear")) {}

CRF_AgeGroup::CRF_AgeGroup(const CRFInfo& info) : CRF_Column(info) {}

// Defined here, where CAgeGroups is a complete type, as deleting it through the unique_ptr member
// requires.
CRF_AgeGroup::~CRF_AgeGroup() = default;

// AddToSelect and OnRow both call this; the groups are built at the first call and kept.
void CRF_AgeGroup::Prepare() {
    if (m_pGroups != nullptr)
        return;
    auto groups = std::make_unique<CAgeGroups>();
    GetConfigAgeGroups(*groups);
    SetGroups(std::move(groups));
}

// Numbers the groups 1, 2, 3 in scan order, because a group's Number need not follow that order.
// Numbers 5, 9, 2 met in the scan give the places 5 to 1, 9 to 2 and 2 to 3.
void CRF_AgeGroup::SetGroups(std::unique_ptr<CAgeGroups> groups) {
    m_pGroups = std::move(groups);
    m_places.clear();
    int place = 0;
    for (POSITION pos = m_pGroups->InitScan(); m_pGroups->ScanNext(pos);)
        m_places[m_pGroups->Current(pos)->Number] = ++place;
}

void CRF_AgeGroup::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    Prepare();
    // OnRow is not given the report's data, so the end of the period is kept here. AddToSelect
    // must therefore run before rows are read.
    m_dtEnd = data.m_dtEnd;
    CRF_Column::AddToSelect(select, data);
}

// The age is a difference of calendar years, whatever the birthday: an end in 2024 and birth year
// 1990 give 34. A missing birth year of 0 gives 2024. A group without a place becomes -1.
void CRF_AgeGroup::OnRow() {
    Prepare();
    const int year = m_dtEnd.GetStatus() == COleDateTime::valid ? m_dtEnd.GetYear() : -1;
    const LONG age = year - m_nValue;
    const auto place = m_places.find(m_pGroups->GetAgeGroup(age));
    m_nGroup = place != m_places.end() ? place->second : -1;
    m_sText = m_pGroups->GetGroupNameFromAge(age);
}

CRF_AgeGroup2::CRF_AgeGroup2()
    : CRF_AgeGroup(Attribute(21363, u"По возрасту (с шагом 1 год)", u"msgAnyGroup", u"nBirthYear")) {}

// Makes one group for each age from -1 to 69, one for 70 and over, and one for unknown ages. Age
// -1 is a birth year one after the year of the period's end.
void CRF_AgeGroup2::Prepare() {
    if (m_pGroups != nullptr)
        return;
    auto groups = std::make_unique<CAgeGroups>();
    const CString year = Translate(u"{from} год (лет)", u"msgAgeFromTo");
    for (int age = -1; age < 70; ++age)
        groups->Add(age, Replace(year, u"{from}", Num(age)));
    groups->Add(70, Replace(Translate(u"{from} и более лет", u"msgAgeFrom"), u"{from}", Num(70)));
    // As in the other age tables: no birth year makes the calendar year the age.
    groups->Add(kUnknownAgeBound, UnknownAgeTitle());
    SetGroups(std::move(groups));
}

// ---- numbers and codes

CRF_ChildCount::CRF_ChildCount()
    : CRF_Column(Attribute(20964, u"Количество детей", u"msgChildCount", u"nChildCount",
                           rfuDetailed | rfuSumCols, rfClientBaseInfo, u"num")) {}

// The count itself is the value to add up; OnRow makes no group of it.
double CRF_ChildCount::GetValue() {
    Read();
    return m_nValue;
}

// No children is shown as an empty cell, not as 0.
void CRF_ChildCount::OnRow() {
    m_nGroup = -1;
    m_sText = m_nValue != 0 ? Num(m_nValue) : CString();
}

CRF_OLDClientCode::CRF_OLDClientCode()
    : CRF_Column(Attribute(20567, u"Старый код клиента", u"msgOldClientCode", u"cOClientCode", rfuDetailed,
                           rfClientBaseInfo, u"cl")) {}

// The clipping choice is read once, when the field is made, so all codes of a report are shown the
// same way.
CRF_ClientCode::CRF_ClientCode()
    : CRF_OLDClientCode(Attribute(20437, u"Код клиента", u"msgClientCode", u"cGClientCode",
                                  rfuDetailed | rfuGroup, rfClientBaseInfo, u"cl")),
      m_bClip(ClipClientCodeOn()) {}

// Starts from the raw column text; the clipping affects only what is shown, since AddToGroupBy
// uses the full code.
CString CRF_ClientCode::GetDetValue() {
    return ClipClientCode(RawText(m_nColumn), m_bClip);
}

void CRF_ClientCode::AddToGroupBy(CSimpleSelect& select, CRepBaseData& data) {
    select.Group(data.JoinClientData(select) + u".cGClientCode");
}

// ---- sex, new and regular clients

CRF_Sex::CRF_Sex() : CRF_Column(Attribute(20439, u"Пол", u"msgSex", u"nSex")) {}

// An id outside the enumeration keeps its own group and only its text says "Ошибка".
void CRF_Sex::OnRow() {
    m_nGroup = m_nValue;
    LPCTSTR title = g_pSex.Get()->IDToString(m_nValue, nullptr);
    m_sText = title != nullptr ? CString(title) : Translate(u"Ошибка", u"msgError");
}

CRF_NewClient::CRF_NewClient()
    : CRF_Column(Attribute(20444, u"Новый клиент", u"msgNewClient", u"bNewClient")) {}

// BETWEEN includes both ends: for January to March 2024 a first date of 31 March gives 1, while 31
// December 2023 or NULL gives 0. The alias is the column name given in the constructor.
void CRF_NewClient::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    select.Select(u"IF(" + data.JoinClientColumn(select, u"dFirstDate") + u" BETWEEN STR_TO_DATE('" +
                  data.m_dtStart.Format(u"%Y%m%d") + u"','%Y%m%d') AND STR_TO_DATE('" +
                  data.m_dtEnd.Format(u"%Y%m%d") + u"','%Y%m%d'),1,0) AS bNewClient");
}

// Asks for the same dFirstDate column that AddToSelect reads, so the two must change together.
void CRF_NewClient::AddTableSteps(CRepBaseData&, ReportTableSteps& steps) {
    CRepBaseData::AddClientColumnStep(u"dFirstDate", steps);
}

// 1 for a new client and 0 otherwise, so a sum over rows counts the new ones.
double CRF_NewClient::GetValue() {
    Read();
    return m_nGroup;
}

void CRF_NewClient::OnRow() {
    m_nGroup = m_nValue != 0 ? 1 : 0;
    m_sText = m_nGroup ? m_new.Get() : m_old.Get();
}

CRF_RegClients::CRF_RegClients()
    : CRF_Column(Attribute(20560, u"Регулярный клиент", u"msgRegClientOne", u"nRegVis")) {}

// Selects the client's id when the client is in the table of regular clients, else NULL. The NULL
// test needs a join that keeps clients absent from that table.
void CRF_RegClients::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    const CString regular = data.GetRegularClientsTable(&select);
    select.Select(u"IF(ISNULL(" + regular + u".nClientID),NULL," + data.GetBaseTable() +
                  u".nClientID) AS nRegVis");
}

// This is the client's id, not a 0 or 1 as in CRF_NewClient, so adding the values up does not give
// a count.
double CRF_RegClients::GetValue() {
    Read();
    return m_nValue;
}

// The pointer leads into m_sSumTitle, which OnRow sets again, so copy the text if it is needed
// beyond the current row.
LPCTSTR CRF_RegClients::GetSumTitle() {
    Read();
    return m_sSumTitle;
}

void CRF_RegClients::OnRow() {
    m_nGroup = m_nValue != 0 ? 1 : 0;
    m_sText = m_nGroup ? m_yes.Get() : m_no.Get();
    m_sSumTitle = m_nGroup ? m_regular.Get() : m_nonRegular.Get();
}

// ---- drugs

CRF_DrugMain::CRF_DrugMain()
    : CRF_DrugMain(Attribute(20582, u"Основной наркотик", u"msgMainDrug", u"nMainDrug",
                             rfuSumRows | rfuDetailed, rfClientDrugAndZT),
                   u"drmain", u"nBasicDrug") {}

// The main and the secondary drug are looked up in the same directory table, so each needs an
// alias of its own: "drmain" and "dl2".
CRF_DrugMain::CRF_DrugMain(const CRFInfo& info, LPCTSTR pszAlias, LPCTSTR pszClientColumn)
    : CRF_Column(info), m_pszAlias(pszAlias), m_pszClientColumn(pszClientColumn) {}

// What is selected is the type of the drug, not the drug itself. The test nDirType=4 belongs to
// the join condition: in a WHERE it would drop the clients without a drug, which the LEFT join
// keeps.
void CRF_DrugMain::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    const CString client = data.JoinClientData(select);
    const CString alias(m_pszAlias);
    select.Join(u"LEFT", Dir() + u" AS " + alias,
                alias + u".ROWID=" + client + u"." + m_pszClientColumn + u" AND " + alias + u".nDirType=4");
    select.Select(alias + u".nType AS " + m_sColumn);
}

void CRF_DrugMain::OnRow() {
    // Zero and negative values all fall into group 0, shown as no data.
    m_nGroup = m_nValue < 1 ? 0 : m_nValue;
    if (m_nGroup == 0) {
        m_sText = m_noData.Get();
        return;
    }
    const sEnum2* item = ListItem(u"DRUGTYPES", m_nGroup);
    // A type that the list lacks keeps its own group: 12 is shown as "Ошибка: 12".
    if (item != nullptr)
        m_sText = item->Title;
    else
        m_sText.Format(u"%s: %d", Translate(u"Ошибка", u"CRF_DrugMain::GetDetValue").GetString(), m_nGroup);
}

CRF_DrugSec::CRF_DrugSec()
    : CRF_DrugMain(Attribute(20583, u"Вторичный наркотик", u"msgSecDrug", u"nSecDrug",
                             rfuSumRows | rfuDetailed, rfClientDrugAndZT),
                   u"dl2", u"nSecondaryDrug") {}

CRF_DrugFreq::CRF_DrugFreq()
    : CRF_Column(Attribute(20584, u"Частота употребления", u"msgDrugFreq", u"nUseFrequency",
                           rfuSumRows | rfuDetailed, rfClientDrugAndZT)) {}

// Unlike CRF_Sex, an unknown id is not an error here: it goes to group -1 with the no-data text.
void CRF_DrugFreq::OnRow() {
    LPCTSTR title = g_pUseFreqEnum.Get()->IDToString(m_nValue, nullptr);
    m_nGroup = title != nullptr ? m_nValue : -1;
    m_sText = title != nullptr ? CString(title) : m_noData.Get();
}

// ---- marital status, treatment, the AIDS centre, vulnerable groups

CRF_MaritalStatus::CRF_MaritalStatus()
    : CRF_Column(Attribute(20965, u"Семейное положение", u"msgMarital", u"nMarital")) {}

// An unfilled status is group 0, apart from the ids of the list.
void CRF_MaritalStatus::OnRow() {
    m_nGroup = m_nValue;
    m_sText = ListText(u"MARITAL", m_nValue, u"CRF_MaritalStatus::GetDetValue", m_notFilled);
}

CRF_ON_ART::CRF_ON_ART() : CRF_Column(Attribute(20963, u"На АРТ~On ART", u"msgOnART", u"bOnART")) {}

double CRF_ON_ART::GetValue() {
    Read();
    return m_nGroup;
}

void CRF_ON_ART::OnRow() {
    m_nGroup = m_nValue;
    m_sText = m_nValue != 0 ? m_on.Get() : m_off.Get();
}

CRF_RegWithAIDSCenter::CRF_RegWithAIDSCenter()
    : CRF_Column(Attribute(20966, u"На учете в СПИД-центре", u"msgRegWithAIDSCenter", u"bAIDSCenter")) {}

void CRF_RegWithAIDSCenter::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    const CString client = data.JoinClientData(select);
    const CString cards = g_pTableClientData->GetTableName();
    select.Join(u"", cards, cards + u".ROWID=" + client + u".nClientID");
    // The zero date sorts before real dates, so without the first test clients with no date would
    // count as registered. For an end of 2024-03-31, that day gives 1 and 2024-04-01 gives 0.
    select.Select(u"IF(" + cards + u".dAIDSCenterDate<>'0000-00-00' AND " + cards + u".dAIDSCenterDate<=" +
                  SafeSQL(data.m_dtEnd.Format(u"%Y-%m-%d")) + u",1,0) AS bAIDSCenter");
}

void CRF_RegWithAIDSCenter::OnRow() {
    m_nGroup = m_nValue;
    m_sText = m_nValue != 0 ? m_on.Get() : m_off.Get();
}

CRF_RiskGroup::CRF_RiskGroup()
    : CRF_Column(Attribute(20438, u"Основная уязвимая группа на конец периода", u"msgMainRiskGroup",
                           u"nClientType", rfuSumRows | rfuDetailed | rfuGroup)) {}

// Goes by m_sColumn, so the derived CRF_RiskGroup2 uses nClientType2 through the same code.
void CRF_RiskGroup::AddToGroupBy(CSimpleSelect& select, CRepBaseData& data) {
    select.Group(data.JoinClientData(select) + u"." + m_sColumn);
}

void CRF_RiskGroup::OnRow() {
    m_nGroup = m_nValue;
    m_sText = ListText(u"RISKGROUP", m_nValue, u"CRF_RiskGroup::GetDetValue", m_notFilled);
}

CRF_RiskGroup2::CRF_RiskGroup2()
    : CRF_RiskGroup(Attribute(20574, u"Дополнительная уязвимая группа на конец периода", u"msgSecRiskGroup",
                              u"nClientType2")) {}

// ---- health

CRF_HealthStatus::CRF_HealthStatus(const CRFInfo& info, int nDisease, const CString& alias)
    : CRF_Column(info), m_nDisease(nDisease) {
    // The alias takes the place of the entry's column name and must differ between the health
    // fields of one query.
    m_sColumn = alias;
}

// The table alias depends on the disease alone, so all fields of disease 2 ask for the same join
// "HS2" and differ only in Term. The LEFT join keeps clients with no row for the disease.
void CRF_HealthStatus::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    const CString table = u"HS" + Num(m_nDisease);
    const CString base = data.GetBaseTable();
    select.Join(u"LEFT", g_pTableHealthStatus->GetTableName() + u" AS " + table,
                table + u".nClientID=" + base + u".nClientID AND " + table + u".nDisease=" + Num(m_nDisease));
    select.Select(Term(table) + u" AS " + m_sColumn);
}

CRF_HealthStatusYear::CRF_HealthStatusYear()
    : CRF_HealthStatus(Attribute(rfHealth | 0x100, u"Год начала лечения", u"msgYearOfTreatmentStart", u"",
                                 rfuDetailed, rfHealthStatus),
                       1, u"HS1_Value") {}

CString CRF_HealthStatusYear::Term(const CString& table) {
    return table + u".nTreatmentStartDate";
}

// The low eight bits of the id hold the state and the bits above them the disease, so a state over
// 255 would run into the disease. CRF_HealthStatusYear uses 0x100, that is disease 1 with state 0,
// which no flag may take.
CRF_HealthStatusFlag::CRF_HealthStatusFlag(int nDisease, int nState)
    : CRF_HealthStatus(Attribute(rfHealth | (nDisease << 8) | nState, u"{disease}: {flag}",
                                 u"msgHealthStatFlag", u"", rfuDetailed, rfHealthStatus),
                       nDisease,
                       [&] {
                           CString alias;
                           // The state is in hexadecimal here but decimal in Term: disease 2 with
                           // state 16 gives "HS2_F_10" for the term "HS2.nStatus&16".
                           alias.Format(u"HS%d_F_%x", nDisease, static_cast<unsigned>(nState));
                           return alias;
                       }()),
      m_nState(nState) {}

CString CRF_HealthStatusFlag::GetFieldTitle() {
    const CString error = Translate(u"Ошибка", u"CRF_HealthStatusFlag::GetFieldTitle");
    // The template is translated before the names go in, so a translation may put disease and flag
    // in another order.
    CString title = Translate(m_info.pszTitle, m_info.pszKey);
    title.Replace(u"{disease}", g_pDiseases.Get()->IDToString(m_nDisease, error.GetString()));
    title.Replace(u"{flag}", g_pDiseaseStates.Get()->IDToString(m_nState, error.GetString()));
    return title;
}

// Yields the bit's own value, not 1: status 6 with state 4 gives 4. OnRow therefore tests for
// non-zero.
CString CRF_HealthStatusFlag::Term(const CString& table) {
    return table + u".nStatus&" + Num(m_nState);
}

void CRF_HealthStatusFlag::OnRow() {
    // The flags are for detailed output only, so they form no group.
    m_nGroup = -1;
    m_sText = m_nValue != 0 ? m_yes.Get() : m_no.Get();
}

// ---- factories, in the catalogue's order

DECLARE_CRF_FIELD_FACTORY(CRF_AgeGroup)
DECLARE_CRF_FIELD_FACTORY(CRF_AgeGroup2)
DECLARE_CRF_FIELD_FACTORY(CRF_ChildCount)
DECLARE_CRF_FIELD_FACTORY(CRF_ClientCode)
DECLARE_CRF_FIELD_FACTORY(CRF_Sex)
DECLARE_CRF_FIELD_FACTORY(CRF_OLDClientCode)
DECLARE_CRF_FIELD_FACTORY(CRF_RegClients)
DECLARE_CRF_FIELD_FACTORY(CRF_NewClient)
DECLARE_CRF_FIELD_FACTORY(CRF_DrugMain)
DECLARE_CRF_FIELD_FACTORY(CRF_DrugSec)
DECLARE_CRF_FIELD_FACTORY(CRF_DrugFreq)
DECLARE_CRF_FIELD_FACTORY(CRF_HealthStatusYear)

namespace {

// One field per disease and disease state, disease by disease, in the enumerations' id order.
class CDeclare_CRF_HealthStatusFlag : public CDeclare_CRF_Field {
public:
    CDeclare_CRF_HealthStatusFlag() : CDeclare_CRF_Field(u"CRF_HealthStatusFlag") {}
    // Builds the fields when the catalogue asks, not when this object is made: 3 diseases and 4
    // states would give 12 fields, the 4 of the first disease leading.
    void CreateFields(CRepFieldArray& fields) override {
        xDiseases& diseases = *g_pDiseases.Get();
        xDiseaseStates& states = *g_pDiseaseStates.Get();
        for (POSITION d = diseases.InitScan(); diseases.ScanNext(d);)
            for (POSITION s = states.InitScan(); states.ScanNext(s);)
                fields.Add(new CRF_HealthStatusFlag(static_cast<int>(diseases.Current(d)->ID),
                                                    static_cast<int>(states.Current(s)->ID)));
    }
};
// Its position between the factory lines is part of the order: static objects of one source file
// are constructed in the order of their definitions.
CDeclare_CRF_HealthStatusFlag s_declareCRF_HealthStatusFlag;

} // namespace

// These stay below the health flags so that their fields follow them in the catalogue.
DECLARE_CRF_FIELD_FACTORY(CRF_MaritalStatus)
DECLARE_CRF_FIELD_FACTORY(CRF_ON_ART)
DECLARE_CRF_FIELD_FACTORY(CRF_RegWithAIDSCenter)
DECLARE_CRF_FIELD_FACTORY(CRF_RiskGroup)
DECLARE_CRF_FIELD_FACTORY(CRF_RiskGroup2)
