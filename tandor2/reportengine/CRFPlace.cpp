/*
 * Turns place fields of a report into SQL terms and each fetched row into a group id and a display
 * text. AddToSelect joins the directory, client or organisation tables and selects the columns;
 * OnRow later converts the bound m_nValue into m_nGroup and m_sText. The town and region fields
 * also depend on name maps, which AddToSelect loads through the virtual Prepare before rows are
 * read.
 */
#include "tandor2/reportengine/CRFPlace.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tandor2/reportengine/ReportConfig.h"

namespace {

using reportconfig::Translate;

// The default usage leaves out rfuGroup; only the town and region fields pass it.
CRFInfo Place(int nFieldID, LPCTSTR pszTitle, LPCTSTR pszKey, LPCTSTR pszColumn, bool bNote,
              int nUsage = rfuSumRows | rfuDetailed, LPCTSTR pszClass = u"cent") {
    return {nFieldID, pszTitle, pszKey, pszColumn, nUsage, rfPOIInfo, pszClass, bNote};
}

CString Dir() {
    return g_pTableDir->GetTableName();
}

// The base row's service point as "Posh".
void JoinPoint(CSimpleSelect& select, const CString& base) {
    // LEFT keeps base rows whose nWorkplace matches no directory row. The point and its kind use
    // the same alias and condition, so their terms agree within one select.
    select.Join(u"LEFT", Dir() + u" AS Posh", u"Posh.ROWID=" + base + u".nWorkplace");
}

// The client's first service point as "FirstWorkplace"; the client table's name.
CString JoinFirstPoint(CSimpleSelect& select, CRepBaseData& data) {
    const CString client = data.JoinClientData(select);
    // The folder and directory type tests belong in the ON condition: a failing first point then
    // gives NULL columns, while in a WHERE they would drop the client's rows from the report.
    select.Join(u"LEFT", Dir() + u" AS FirstWorkplace",
                u"FirstWorkplace.ROWID=" + client +
                    u".nFirstWorkplace AND NOT FirstWorkplace.bIsFolder AND FirstWorkplace.nDirType=1");
    return client;
}

// A null title means the kind is not in g_pNodeType; the row then shows the error text under the
// caller's key.
CString KindText(int nKind, LPCTSTR pszErrorKey) {
    LPCTSTR title = g_pNodeType.Get()->IDToString(nKind, nullptr);
    return title != nullptr ? CString(title) : Translate(u"Ошибка", pszErrorKey);
}

} // namespace

// ---- id and name

CRF_NamedColumn::CRF_NamedColumn(const CRFInfo& info, LPCTSTR pszNameColumn)
    : CRF_Column(info), m_pszNameColumn(pszNameColumn) {}

// The base binds first, then the name column is looked up. The base's result is returned
// unchanged, so callers see the id column's outcome only.
int CRF_NamedColumn::Bind(CxResult* pResult) {
    const int bound = CRF_Column::Bind(pResult);
    m_nNameColumn = FindColumn(m_pszNameColumn);
    return bound;
}

// Grouping goes by id, so two places with the same name stay separate groups.
void CRF_NamedColumn::OnRow() {
    m_nGroup = m_nValue;
    m_sText = RawText(m_nNameColumn);
}

// ---- the base row's point

CRF_POU::CRF_POU()
    : CRF_NamedColumn(Place(20581, u"Пункт предоставления услуг", u"msgPOU", u"nWorkplace", true),
                      u"cPoshName"),
      m_bClip(ClipClientCodeOn()) {}

void CRF_POU::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    const CString base = data.GetBaseTable();
    select.Group(u"nWorkplace");
    select.Select(u"Posh.cString AS cPoshName");
    select.Select(base + u".nWorkplace");
    JoinPoint(select, base);
}

// The base must run first: it sets the full name that is then cut. The clip setting is read once,
// in the constructor.
void CRF_POU::OnRow() {
    CRF_NamedColumn::OnRow();
    m_sText = ClipClientCode(m_sText, m_bClip);
}

CRF_POUTYPE::CRF_POUTYPE()
    : CRF_Column(Place(20593, u"Тип пункта предоставления услуг", u"msgPOUType", u"nWorkplaceType", true)) {}

void CRF_POUTYPE::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    select.Group(u"nWorkplaceType");
    select.Select(u"Posh.nType AS nWorkplaceType");
    JoinPoint(select, data.GetBaseTable());
}

void CRF_POUTYPE::OnRow() {
    m_nGroup = m_nValue;
    m_sText = KindText(m_nValue, u"CRF_POUTYPE::GetDetValue");
}

// ---- towns and regions

CRF_Town::CRF_Town()
    : CRF_Town(Place(20579, u"Город оказания услуг", u"msgPOUTown", u"nTownID", true,
                     rfuSumRows | rfuDetailed | rfuGroup),
               u"CRF_Town::GetDetValue", u"CRF_Town::GetGroupID") {}

// The key starts as the detail key, so an error text has a valid key even before GetDetValue or
// GetGroupID chooses one.
CRF_Town::CRF_Town(const CRFInfo& info, LPCTSTR pszDetKey, LPCTSTR pszGroupKey)
    : CRF_Column(info), m_pszKey(pszDetKey), m_pszDetKey(pszDetKey), m_pszGroupKey(pszGroupKey) {}

void CRF_Town::Prepare() {
    FillLeafTownMap(m_names);
}

// Prepare is virtual, so the region field inherits this query and only loads different maps. The
// alias differs from "Posh", which lets a town field and a point field join the directory in one
// select.
void CRF_Town::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    Prepare();
    select.Group(u"nTownID");
    select.Select(u"WorkPlace.nTown AS nTownID");
    select.Join(u"LEFT", Dir() + u" AS WorkPlace",
                u"WorkPlace.ROWID=" + data.GetBaseTable() + u".nWorkplace");
}

void CRF_Town::AddToGroupBy(CSimpleSelect& select, CRepBaseData& data) {
    AddToSelect(select, data);
}

// The key is set before the base call because a row read during that call may need it in SetPlace.
CString CRF_Town::GetDetValue() {
    m_pszKey = m_pszDetKey;
    return CRF_Column::GetDetValue();
}

int CRF_Town::GetGroupID() {
    m_pszKey = m_pszGroupKey;
    return CRF_Column::GetGroupID();
}

void CRF_Town::OnRow() {
    SetPlace(m_nValue);
}

// Every id without a name falls into the one group -1 with the error text, so unknown towns are
// reported together and not one by one.
void CRF_Town::SetPlace(LONG nPlace) {
    const auto name = m_names.find(nPlace);
    if (name != m_names.end()) {
        m_nGroup = nPlace;
        m_sText = name->second;
    } else {
        m_nGroup = -1;
        m_sText = Translate(u"Ошибка", m_pszKey);
    }
}

CRF_Obl::CRF_Obl()
    : CRF_Town(Place(20580, u"Область оказания услуг", u"msgPOUReg", u"nTownID", true,
                     rfuSumRows | rfuDetailed | rfuGroup, u"d"),
               u"CRF_Obl::GetDetValue", u"CRF_Obl::GetGroupID") {}

// Here m_names holds region names, not town names, so SetPlace must be given a region id.
void CRF_Obl::Prepare() {
    FillTownRegionMaps(m_regions, m_names);
}

void CRF_Obl::OnRow() {
    // The SQL still groups by town; the region is found here for each row. If m_regions maps towns
    // 57 and 58 to 3, both rows get group 3 and its name. A town missing from the map is passed on
    // as -1.
    const auto region = m_regions.find(m_nValue);
    // Region 0 is a broken, looping or too long chain: no name holds it.
    SetPlace(region != m_regions.end() && region->second != 0 ? region->second : -1);
}

// ---- the client's organisation and first point

CRF_Org::CRF_Org()
    : CRF_NamedColumn(
          Place(20585, u"Организация к которой привязан клиент", u"msgOrgLinkName", u"nRegionDataID", false),
          u"cOrganization") {}

// JoinClientData comes first because it returns the client table's name, which the later terms are
// built from. The organisation is joined with LEFT, so a client without a matching one keeps his
// rows.
void CRF_Org::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    const CString client = data.JoinClientData(select);
    const CString orgs = g_pTableOrgInf->GetTableName();
    select.Select(orgs + u".cOrgID AS cOrganization");
    select.Select(client + u".nRegionDataID");
    select.Join(u"LEFT", orgs, orgs + u".ROWID=" + client + u".nRegionDataID");
}

CRF_FirstPOU::CRF_FirstPOU()
    : CRF_NamedColumn(
          Place(20588, u"Первый ПОУ, на который пришел клиент", u"msgFirstPOU", u"nFirstWorkplace", false),
          u"cFirstPOU") {}

// The id comes from the client table, not from the joined directory row, so a first point rejected
// by the join still has its own group id.
void CRF_FirstPOU::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    const CString client = JoinFirstPoint(select, data);
    select.Select(u"FirstWorkplace.cString AS cFirstPOU");
    select.Select(client + u".nFirstWorkplace");
}

CRF_FirstPOUType::CRF_FirstPOUType()
    : CRF_Column(Place(20776, u"Тип первого ПОУ, на который пришел клиент", u"msgFirstPOUType",
                       u"nFirstWorkplaceType", false)) {}

// The returned client table name is not needed, as the kind is read from the joined point itself.
void CRF_FirstPOUType::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    JoinFirstPoint(select, data);
    select.Select(u"FirstWorkplace.nType AS nFirstWorkplaceType");
}

void CRF_FirstPOUType::OnRow() {
    m_nGroup = m_nValue;
    m_sText = KindText(m_nValue, u"msgError");
}

DECLARE_CRF_FIELD_FACTORY(CRF_POU)
DECLARE_CRF_FIELD_FACTORY(CRF_POUTYPE)
DECLARE_CRF_FIELD_FACTORY(CRF_Town)
DECLARE_CRF_FIELD_FACTORY(CRF_Obl)
DECLARE_CRF_FIELD_FACTORY(CRF_Org)
DECLARE_CRF_FIELD_FACTORY(CRF_FirstPOU)
DECLARE_CRF_FIELD_FACTORY(CRF_FirstPOUType)
