#pragma once
// The age-group tables of the reports. Both end with the group "Возраст не определен": a client
// without a birth year has the calendar year itself as age, which must not swell the oldest group.

#include "pelmarlib/core/CAgeGroups.h"

// The lower bound of the unknown-age group of the fixed table.
constexpr LONG kUnknownAgeBound = 100;

// "Возраст не определен", translated.
CString UnknownAgeTitle();

// The fixed table: 0-9, 10-13, 14-17, 18-19, five-year groups to 49, 50-59, 60 and older, unknown.
class CTandorAgeGroups2 : public CAgeGroups {
public:
    CTandorAgeGroups2();
};

// The current configuration language's AGEGROUP list (bound the item's id, title its name or
// "%d-%d"), then the unknown-age group at 100 or above the last bound.
void GetConfigAgeGroups(CAgeGroups& groups);
