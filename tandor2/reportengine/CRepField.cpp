/*
 * Builds the catalogue of report fields and turns the configured material, referral and service
 * fields into SQL terms, then into values read from the result. The CRFList constructor adds the
 * folders, then the fields of the registered factories, then those made from the configuration,
 * and GetPageNodes picks what an editor page shows. In a report run, AddTableSteps names the cache
 * tables to prepare, AddToSelect adds the term and remembers its alias, and Bind looks that alias
 * up in the result. AddToSelect must therefore run before Bind on the same object. The getters
 * then go through Read, which caches one row at a time with the help of IsNewRow.
 */
#include "tandor2/reportengine/CRepField.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/InternalErrorLog.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/CRFConfig.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/shell/ProgramOptions.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

using reportconfig::Translate;

// Serves twice in the materials loop: as a mask over a type's Group, and as a code of its own
// whose entry is skipped.
constexpr int kTypeMask = 0xFFF0000;
constexpr int kTrainings = 0xFF00000;
constexpr int kConfigErrorID = 20996;

CString Hex(int n) {
    CString text;
    text.Format(u"%x", static_cast<unsigned>(n));
    return text;
}

CString ClientsTitle() {
    return Translate(u"Количество клиентов получивших услугу", u"msgClientsX");
}

} // namespace

// ---- the base

CRepField::~CRepField() = default;

CString CRepField::GetFootnote(CStringArrayX&) {
    return CString();
}

// Stores a fetch number one below the current one, so the first IsNewRow after binding reports a
// new row: at fetch 5 it stores 4, then 5 differs from 4. With a null result both sides are -1, so
// no row ever counts as new and the result is not touched.
int CRepField::Bind(CxResult* pResult) {
    m_pResult = pResult;
    m_nFetchID = pResult != nullptr ? pResult->GetFetchID() - 1 : -1;
    return 1;
}

void CRepField::AddToGroupBy(CSimpleSelect&, CRepBaseData&) {}

// The call itself marks the row as seen, so a second call on the same row returns false. Whatever
// a field caches for a row must be read behind one call.
bool CRepField::IsNewRow() {
    const int fetch = m_pResult != nullptr ? m_pResult->GetFetchID() : -1;
    if (fetch == m_nFetchID)
        return false;
    m_nFetchID = fetch;
    return true;
}

// ---- factories and the catalogue

IMPLEMENT_DYNAMIC(CDeclare_CRF_Field, CSelfRegisterObject)

void CDeclare_CRF_Field::Init(int bFirstPass) {
    // Joins on the first pass alone, so a later call with 0 does not add the factory to the group
    // again.
    if (bFirstPass)
        JoinGroup(srgReportFields);
}

const std::vector<const char16_t*>& RegisteredFieldOrder() {
    // Built on the first call, so it does not depend on the order in which static objects are
    // constructed. The entries must match GetFieldClass exactly; a misspelt name sends its factory
    // behind all the listed ones.
    static const std::vector<const char16_t*> order = {
        u"CRF_AgeGroup",
        u"CRF_AgeGroup2",
        u"CRF_ChildCount",
        u"CRF_ClientCode",
        u"CRF_Sex",
        u"CRF_OLDClientCode",
        u"CRF_Clients",
        u"CRF_ClientsProc",
        u"CRF_ClientsWoman",
        u"CRF_ClientsTrans",
        u"CRF_ClientsMan",
        u"CRF_UniqClients",
        u"CRF_UniqClientsProc",
        u"CRF_RegClients",
        u"CRF_NewClient",
        u"CRF_DrugMain",
        u"CRF_DrugSec",
        u"CRF_DrugFreq",
        u"CRF_HealthStatusYear",
        u"CRF_HealthStatusFlag",
        u"CRF_MaritalStatus",
        u"CRF_ON_ART",
        u"CRF_POU",
        u"CRF_POUTYPE",
        u"CRF_Town",
        u"CRF_Obl",
        u"CRF_Org",
        u"CRF_FirstPOU",
        u"CRF_FirstPOUType",
        u"CRF_RegWithAIDSCenter",
        u"CRF_RiskGroup",
        u"CRF_RiskGroup2",
        u"CRF_Visits",
    };
    return order;
}

CRFList::CRFList() {
    static const struct {
        int id;
        const char16_t* title;
        const char16_t* key;
    } folders[] = {
        {rfClientBaseInfo, u"Базовая информация о клиенте", u"msgClientBaseInfo"},
        {rfClientSocGroup, u"Социальный статус клиента", u"msgClientSocGroup"},
        {rfClientSocRiskBeh, u"Рискованное поведение", u"msgClientSocRiskBeh"},
        {rfClientDrugAndZT, u"Наркотики и ЗТ", u"msgClientDrugAndZT"},
        {rfHealthStatus, u"Состояние здоровья", u"msgHealthStatus"},
        {rfPOIInfo, u"ПОУ, города и организации", u"msgREPPOIInfo"},
        {rfMaterials, u"Розданные материалы", u"msgRozdatka"},
        {rfMaterialClients, u"Клиенты, получившие материалы", u"msgRozdatkaKlientov"},
        {rfServices, u"Услуги", u"msgServices"},
        {rfServiceClients, u"Клиенты, получившие услуги", u"msgServicesKlientov"},
        {rfReferrals, u"Переадресация", u"msgConsult"},
        {rfReferralClients, u"Clients received referrals", u"msgConsultKlientov"},
    };
    // These folders have parent 0, which is where the upward walk in GetPageNodes ends.
    for (const auto& folder : folders)
        Add(new CRepField_Parent(folder.id, 0, Translate(folder.title, folder.key)));

    // The registered classes in the fixed order.
    std::vector<CDeclare_CRF_Field*> factories;
    // Without a registry the catalogue still gets its folders and the fields made from the
    // configuration.
    if (s_pGlobalRegisterObject != nullptr) {
        POSITION pos = nullptr;
        while (CGlobalRegisterObject::ELSTR* entry = s_pGlobalRegisterObject->GetNext(pos, srgReportFields))
            if (auto* factory = dynamic_cast<CDeclare_CRF_Field*>(entry->m_pObject))
                factories.push_back(factory);
    }
    const auto& order = RegisteredFieldOrder();
    // The rank is the position in the list: CRF_AgeGroup gets 0, CRF_ChildCount 2. An unlisted
    // class gets order.size(), one past the last position.
    const auto rank = [&](CDeclare_CRF_Field* factory) {
        const CString name(factory->GetFieldClass());
        for (size_t i = 0; i < order.size(); ++i)
            if (name == order[i])
                return i;
        return order.size();
    };
    // Unlisted factories all share one rank, so the sort has to be stable to keep them in
    // registration order.
    std::stable_sort(factories.begin(), factories.end(),
                     [&](CDeclare_CRF_Field* a, CDeclare_CRF_Field* b) { return rank(a) < rank(b); });
    for (CDeclare_CRF_Field* factory : factories)
        factory->CreateFields(*this);

    // Materials: the groups first, then their members under them.
    // In the enumeration's definition order.
    const CxArray<sMaterialType*>& types = *g_pMaterialType.Get()->GetOriginalOrderedArray();
    for (int pass = 0; pass < 2; ++pass) {
        for (INT_PTR i = 0; i < types.GetSize(); ++i) {
            const sMaterialType* type = types[i];
            const int code = static_cast<int>(type->ID), value = static_cast<int>(type->Group);
            // Service and referral fields come from their own loops below. The two skipped codes
            // are wider than the 24 bits an id leaves for the type, so they would overwrite the
            // bits that tell the field kinds apart.
            if (code == kTypeMask || code == kTrainings || (value & kTypeMask) == mtConsultationsGroup ||
                (value & kTypeMask) == mtServicesGroup)
                continue;
            // A type whose Group is its own ID is a group. With ID 7 and Group 7 it is added in
            // pass 0 and skipped in pass 1; ID 8 in Group 7 goes the other way round.
            if ((value == code) != (pass == 0))
                continue;
            // The high bits of the id give the kind and the low 24 bits the type, so code 0x12
            // becomes 0x4000012 here and 0x5000012 for the client count. AddToSelect takes the
            // type back out with the same 24-bit mask.
            Add(new CRF_Config(rfMaterialSum | code, type->Title, 0,
                               pass == 0 ? rfMaterials : rfMaterialSum | value));
            Add(new CRF_ConfigCC(rfMaterialCli | code, type->Title, 0,
                                 pass == 0 ? rfMaterialClients : rfMaterialCli | value));
        }
    }

    for (const auto* service : reportconfig::Sorted(reportconfig::Services())) {
        // A service without a parent (0) hangs under the folder, any other under its parent's
        // field of the same kind, so the sum tree and the client tree have the same shape.
        const int id = static_cast<int>(service->ID), parent = static_cast<int>(service->Group);
        Add(new CRF_Config_Services(rfServiceSum | id, service->Title, 0,
                                    parent != 0 ? rfServiceSum | parent : rfServices));
        Add(new CRF_Config_Services(rfServiceCli | id, service->Title + u". " + ClientsTitle(), 1,
                                    parent != 0 ? rfServiceCli | parent : rfServiceClients));
    }

    const auto flags = reportconfig::Sorted(*g_pConsAndDir.Get());
    for (const auto* type : reportconfig::Sorted(reportconfig::ReferralTypes())) {
        const int r = static_cast<int>(type->ID);
        Add(new CRepField_Parent(rfReferralFolder | r, rfReferrals, type->Title));
        Add(new CRepField_Parent(rfReferralCliFolder | r, rfReferralClients,
                                 type->Title + u". " + ClientsTitle()));
        for (const auto* flag : flags) {
            if (flag->ID == 1)
                continue;
            // Packs type and flag into one number: type 3 with flag 5 gives 3 * 2049 + 5 = 6152,
            // or 0x1808. The product is computed in 64 bits, so a large type id cannot overflow
            // before the range check below.
            const long long k = static_cast<long long>(r) * kReferralIDFactor + flag->ID;
            // The number has to fit into the low 24 bits of the id. Types up to 8187 fit with
            // every flag below 2049; beyond the limit the error is reported, this one pair is left
            // out and the loop goes on.
            if (k > 0xFFFFFF) {
                _InternalError(kConfigErrorID, Translate(u"Ошибка в конфигурации", u"msgConfigError"), 0);
                continue;
            }
            const CString title = type->Title + u", " + flag->Title;
            Add(new CRF_Config(rfReferralSum | static_cast<int>(k), title, 1, rfReferralFolder | r));
            Add(new CRF_ConfigCC(rfReferralCli | static_cast<int>(k), title, 1, rfReferralCliFolder | r));
        }
    }
}

// A linear search in which the first field with the id wins. The pointer is to the catalogue's own
// object, not to a copy.
CRepField* CRFList::FindField(int nFieldID) const {
    for (INT_PTR i = 0; i < GetSize(); ++i)
        if (GetAt(i)->GetFieldID() == nFieldID)
            return GetAt(i);
    return nullptr;
}

std::vector<CRepField*> CRFList::GetPageNodes(int nUsage) const {
    return ::GetPageNodes(*this, nUsage);
}

// Collects the ids whose usage shares a bit with nUsage, adds their ancestors, and then scans the
// fields once more, so the answer comes in catalogue order and not in id order. Skipping the
// ancestors depends on nUsage being exactly rfuGroup, not on that bit being set among others.
std::vector<CRepField*> GetPageNodes(const CRepFieldArray& fields, int nUsage) {
    std::set<int> taken;
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        if (fields.GetAt(i)->GetUsage() & nUsage)
            taken.insert(fields.GetAt(i)->GetFieldID());
    if (nUsage != rfuGroup) {
        std::map<int, int> parentOf;
        for (INT_PTR i = 0; i < fields.GetSize(); ++i)
            parentOf.emplace(fields.GetAt(i)->GetFieldID(), fields.GetAt(i)->GetParentID());
        // Up to the top from every node taken; a parent naming no node ends the walk.
        std::vector<int> pending(taken.begin(), taken.end());
        while (!pending.empty()) {
            const int id = pending.back();
            pending.pop_back();
            const auto it = parentOf.find(id);
            // Only a parent not taken before is queued, so shared parents are walked once and even
            // a cycle would end. A service 0x1000000C under 0x1000000A pulls in that parent, then
            // the folder 0x200000A, whose parent 0 stops the walk.
            if (it != parentOf.end() && it->second != 0 && taken.insert(it->second).second)
                pending.push_back(it->second);
        }
    }
    std::vector<CRepField*> nodes;
    // A parent id that names no field is in the set but matches nothing here, so it yields no
    // node.
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        if (taken.count(fields.GetAt(i)->GetFieldID()))
            nodes.push_back(fields.GetAt(i));
    return nodes;
}

CString ClipClientCode(const CString& code) {
    return ClipClientCode(code, ClipClientCodeOn());
}

// A missing parameter object counts as the option being off.
bool ClipClientCodeOn() {
    return cfgRepParam != nullptr && cfgRepParam->ClipClientCode.Get() != 0;
}

// Cuts at the last back-quote and drops the quote too: AB`1`2 becomes AB`1. A code without one is
// returned whole, and a code whose only back-quote comes first becomes empty.
CString ClipClientCode(const CString& code, bool bClip) {
    if (!bClip)
        return code;
    const int quote = code.ReverseFind(u'`');
    return quote >= 0 ? code.Left(quote) : code;
}

// ---- materials, referrals and services

std::vector<int> MaterialGroupMembers(int nGroup) {
    std::vector<int> members;
    xMaterialType* types = g_pMaterialType.Get();
    const auto* group = types->Lookup(nGroup);
    // An unknown id and a type that is itself a member of another group both give an empty list.
    if (group == nullptr || group->Group != nGroup)
        return members;
    for (POSITION pos = types->InitScan(); types->ScanNext(pos);) {
        const auto* type = types->Current(pos);
        // The group names itself as its Group, so it has to be kept out of its own members.
        if (type->Group == nGroup && type->ID != nGroup)
            members.push_back(static_cast<int>(type->ID));
    }
    return members;
}

// The alias is set by AddToSelect. When it is still empty the column stays at -1, and Read then
// yields 0.
int CRF_Config::Bind(CxResult* pResult) {
    m_nColumn = pResult != nullptr && !m_sAlias.IsEmpty() ? pResult->FieldPos(m_sAlias, 1) : -1;
    return CRepField::Bind(pResult);
}

void CRF_Config::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    const CString base = data.GetBaseTable();
    const int type = m_nFieldID & 0xFFFFFF;
    CString table;
    std::vector<CString> columns;
    if (m_nFlag == 1) {
        // Undoes the packing done in CRFList: 6152 gives type 3 and flag 5. Field 0x8001808 then
        // gets the alias cons_8001808 and the column nConsSum5_3.
        const int r = type / kReferralIDFactor, b = type % kReferralIDFactor;
        m_sAlias = (CountsClients() ? u"cli_" : u"cons_") + Hex(m_nFieldID);
        table = data.GetConsTable(r);
        columns.push_back(u"nConsSum" + Hex(b) + u"_" + Hex(r));
    } else {
        m_sAlias = (CountsClients() ? u"cli_" : u"sum_") + Hex(m_nFieldID);
        const auto* entry = g_pMaterialType.Get()->Lookup(type);
        if (entry != nullptr && entry->Group == type) {
            // A group sums its members; without members there is no sum table.
            for (int member : MaterialGroupMembers(type))
                columns.push_back(u"nMatSum" + Hex(member));
        } else if (entry != nullptr) {
            columns.push_back(u"nMatSum" + Hex(type));
        }
        // A field without columns must not pull the sums table into the statement; its table name
        // stays empty and the constant below is selected.
        if (!columns.empty())
            table = data.JoinMatSums(select);
    }
    // Nothing to sum (a group without members, a referral group without types): the field is 0.
    if (table.IsEmpty()) {
        select.Select(u"0 AS " + m_sAlias);
        return;
    }
    // JoinMatSums has already been given the statement, so only a referral table is joined here.
    // The left join keeps base rows that have no match in it.
    if (m_nFlag == 1)
        select.Join(u"LEFT", table, table + u".ROWID=" + base + u".ROWID");
    CString terms;
    // Members 8 and 9 give nMatSum8+nMatSum9 for a sum and nMatSum8 OR nMatSum9 for a client
    // count.
    for (const CString& column : columns)
        terms += (terms.IsEmpty() ? CString() : CString(CountsClients() ? u" OR " : u"+")) + column;
    // Yields the client's id when any row of the group has a nonzero term, so that clients can be
    // counted once each. The id stands outside the aggregate, so the term relies on a group
    // holding rows of one client.
    if (CountsClients())
        select.Select(u"IF(MAX(" + terms + u")," + base + u".nClientID,NULL) AS " + m_sAlias);
    else
        select.Select(u"SUM(" + terms + u") AS " + m_sAlias);
}

void CRF_Config::AddTableSteps(CRepBaseData&, ReportTableSteps& steps) {
    const int type = m_nFieldID & 0xFFFFFF;
    if (m_nFlag == 1) {
        const int r = type / kReferralIDFactor;
        // The type is captured by value because the step runs later, on another data object.
        // Outcomes of one referral type share this key, as all material fields share the one
        // below.
        steps["cons:" + std::to_string(r)] = [r](CRepBaseData& d) { d.GetConsTable(r); };
    } else {
        steps["mat"] = [](CRepBaseData& d) { d.GetMatSumsTable(); };
    }
}

// Fills the value and its text together, so the two getters may be called in either order. An
// unbound column reads as 0, and 0 is shown as an empty cell.
void CRF_Config::Read() {
    if (!IsNewRow())
        return;
    m_nValue = m_nColumn >= 0 ? static_cast<int>(m_pResult->FieldValue_Long(m_nColumn)) : 0;
    m_sDisplay = m_nValue != 0 ? DoubleToString(m_nValue, u"%f", DTS_TRIM_ZEROS) : CString();
}

double CRF_Config::GetValue() {
    Read();
    return m_nValue;
}

CString CRF_Config::GetDetValue() {
    Read();
    return m_sDisplay;
}

// CRFList passes the bare material or referral title, so the suffix is added here; the client
// fields of services get it when they are created.
CString CRF_ConfigCC::GetFieldTitle() {
    return m_sTitle + u". " + ClientsTitle();
}

void CRF_Config_Services::AddTableSteps(CRepBaseData& data, ReportTableSteps& steps) {
    const int service = m_nFieldID & 0xFFFFFF;
    // A service outside the order fails in AddToSelect, with the message in the user's language.
    const CxArray<int>& order = data.GetServiceOrder();
    for (INT_PTR i = 0; i < order.GetSize(); ++i)
        if (order[i] == service) {
            steps["srv:" + std::to_string(service)] = [service](CRepBaseData& d) {
                d.GetServiceTable(service);
            };
            return;
        }
}

// Here m_nFlag 1 selects the client count, whereas in CRF_Config it marks a referral field.
// Members are not expanded: a parent service reads its own nSrvSum column just as a child does.
// Field 0x11000012 gets the alias clisrv_11000012 over nSrvSum12.
void CRF_Config_Services::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    const CString base = data.GetBaseTable();
    const int service = m_nFieldID & 0xFFFFFF;
    const CString table = data.GetServiceTable(service);
    const CString column = table + u".nSrvSum" + Hex(service);
    select.Join(u"LEFT", table, table + u".ROWID=" + base + u".ROWID");
    if (m_nFlag == 1) {
        m_sAlias = u"clisrv_" + Hex(m_nFieldID);
        select.Select(u"IF(MAX(" + column + u")," + base + u".nClientID,NULL) AS " + m_sAlias);
    } else {
        m_sAlias = u"sum_" + Hex(m_nFieldID);
        select.Select(u"SUM(" + column + u") AS " + m_sAlias);
    }
}
