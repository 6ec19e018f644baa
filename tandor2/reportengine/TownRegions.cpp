/*
 * Reads the towns table into lookup maps held by the caller. The region map is made in two passes,
 * first collecting each town's parent and then climbing from every town to its top, so the order
 * of the rows does not matter. A map that is already filled is not read again, so later changes to
 * the table do not show in it.
 */
#include "tandor2/reportengine/TownRegions.h"

#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/database/DataDictionary.h"

namespace {

constexpr int kMaxRegionSteps = 10;

CString TownsTable() {
    return g_pTableTowns != nullptr ? g_pTableTowns->GetTableName() : CString(u"towns");
}

} // namespace

void FillTownRegionMaps(TownToRegionMap& townToRegion, TownNameMap& regionNames) {
    if (!townToRegion.empty())
        return;
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr)
        return;
    townToRegion.reserve(15000);
    regionNames.reserve(1000);
    const CString towns = TownsTable();
    CxResult rows = pSQL->Query(u"SELECT * FROM " + towns + u" ORDER BY " + towns + u".cShortName");
    std::unordered_map<LONG, LONG> parents;
    while (rows.FetchRow(-1)) {
        const LONG id = rows.LFieldValue(u"ROWID");
        const LONG parent = rows.LFieldValue(u"nGroupID");
        parents[id] = parent;
        if (parent == 0)
            regionNames[id] = rows.SFieldValue(u"cShortName");
    }
    for (const auto& [id, firstParent] : parents) {
        LONG town = id;
        LONG parent = firstParent;
        LONG region = 0;
        // With parents 5 to 3, 3 to 1 and 1 to 0, town 5 climbs to 3, then to 1, and gets region
        // 1. A top-level town is its own region. The step limit also ends the climb when parents
        // form a loop.
        for (int step = 0; step <= kMaxRegionSteps; ++step) {
            if (parent == 0) {
                region = town;
                break;
            }
            const auto up = parents.find(parent);
            if (up == parents.end())
                break;
            town = parent;
            parent = up->second;
        }
        townToRegion[id] = region;
    }
}

void FillLeafTownMap(TownNameMap& leafTowns) {
    if (!leafTowns.empty())
        return;
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr)
        return;
    const CString towns = TownsTable();
    // The join pairs each town with its sub-towns; a town without any comes back with an empty
    // right side, and just those rows are kept.
    CxResult rows = pSQL->Query(u"SELECT t1.* FROM " + towns + u" as t1 LEFT JOIN " + towns +
                                u" as t2 on t1.rowid=t2.ngroupid where isnull(t2.rowid)");
    // The lower limit of 10 also keeps a negative row count from turning into a huge size in the
    // cast.
    leafTowns.reserve(static_cast<size_t>(std::max<LONG>(rows.RowsCount(), 10)));
    while (rows.FetchRow(-1))
        leafTowns[rows.LFieldValue(u"ROWID")] = rows.SFieldValue(u"cShortName");
}
