#pragma once
// Ages divided into consecutive groups for reports: each group starts at its lower bound and ends
// where the next one begins; the last one has no upper limit.

#include "pelmarlib/core/CxMap.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CEnum2;

class CAgeGroups {
public:
    struct AGD {
        CString Title;
        LONG Number = 0;
    };

    CAgeGroups() = default;
    CAgeGroups(const CAgeGroups&) = delete;
    CAgeGroups& operator=(const CAgeGroups&) = delete;

    // A new bound's group gets the group count after the addition plus one (2, 3, 4, ... for a
    // table built in order); an existing bound keeps its number and takes the new title.
    void Add(LONG nLowerBound, LPCTSTR pszTitle);
    // One group per item (id the bound, title the pattern, "%d-%d" when empty), then ReformatTitles.
    void LoadFromEnum(CEnum2* pEnum);
    // Patterns to titles: the first "%d" the lower bound, the second the upper one, "%%" one "%".
    // The last group has no upper bound: a pattern with a second "%d" reads "<bound> и старше".
    void ReformatTitles();

    LONG GetAgeGroup(LONG nAge);
    CString GetGroupNameFromAge(LONG nAge);

    POSITION InitScan() const { return nullptr; }
    BOOL ScanNext(POSITION& pos) const { return m_groups.ScanNext(pos); }
    AGD* Current(POSITION& pos) const { return &m_groups.Current(pos)->value; }

private:
    const AGD* GroupOf(LONG nAge);

    CxMap<LONG, AGD> m_groups;
};
