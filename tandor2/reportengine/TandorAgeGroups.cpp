/*
 * Builds age-group tables from lower bounds and title patterns, one from constants and one from
 * the configuration, each closed by the group for unknown ages.
 */
#include "tandor2/reportengine/TandorAgeGroups.h"

#include "tandor2/reportengine/ReportConfig.h"

#include <algorithm>

namespace {

constexpr LPCTSTR kKey = u"CTandorAgeGroups2::CTandorAgeGroups2";

} // namespace

CString UnknownAgeTitle() {
    return reportconfig::Translate(u"Возраст не определен", kKey);
}

CTandorAgeGroups2::CTandorAgeGroups2() {
    static const LONG kRanges[] = {0, 10, 14, 18, 20, 25, 30, 35, 40, 45, 50};
    // Only lower bounds are given; a group ends just below the next bound, so 10 followed by 14
    // means 10-13.
    for (LONG nBound : kRanges)
        Add(nBound, reportconfig::Translate(u"%d-%d", kKey).GetString());
    Add(60, reportconfig::Translate(u"%d и старше", kKey).GetString());
    Add(kUnknownAgeBound, UnknownAgeTitle().GetString());
    ReformatTitles();
}

void GetConfigAgeGroups(CAgeGroups& groups) {
    LONG nUnknown = kUnknownAgeBound;
    for (const auto* item : reportconfig::Sorted(reportconfig::AgeGroups())) {
        groups.Add(item->ID, item->Name.IsEmpty() ? u"%d-%d" : item->Name.GetString());
        // Keeps the unknown group's bound above every configured one: a last id of 60 leaves it at
        // 100, a last id of 120 makes it 121.
        nUnknown = std::max(nUnknown, item->ID + 1);
    }
    groups.ReformatTitles();
    // Added after the titles are made, so the configuration's last group stays open-ended.
    groups.Add(nUnknown, UnknownAgeTitle().GetString());
}
