#pragma once
// The towns as regions: every town's top-level town (its region) and the regions' short names,
// read once from the towns table; and the towns without sub-towns with their short names.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <unordered_map>

using TownToRegionMap = std::unordered_map<LONG, LONG>;
using TownNameMap = std::unordered_map<LONG, CString>;

// Does nothing when the first map holds anything. A town whose chain of parents breaks, loops or
// is longer than 10 steps has region 0.
void FillTownRegionMaps(TownToRegionMap& townToRegion, TownNameMap& regionNames);
// Does nothing when the map holds anything.
void FillLeafTownMap(TownNameMap& leafTowns);
