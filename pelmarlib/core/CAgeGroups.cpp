/*
 * Turns a list of lower age bounds into numbered, titled groups and finds the group for a given
 * age. Loading adds all the bounds with their title patterns and only then fills the patterns in,
 * because an upper limit comes from the next bound. Both lookups go through GroupOf, which relies
 * on neighbouring map entries being in ascending order.
 */
#include "pelmarlib/core/CAgeGroups.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CEnum2.h"

namespace {

// "%d" in turn from the values, "%%" as "%", everything else as written. With fewer values than
// placeholders the rest stay as written.
CString FillPattern(const CString& pattern, const LONG* values, int count) {
    CString out;
    int used = 0;
    for (int i = 0; i < pattern.GetLength(); ++i) {
        const TCHAR c = pattern[i];
        if (c == u'%' && i + 1 < pattern.GetLength()) {
            const TCHAR next = pattern[i + 1];
            // Taking both characters at once makes "%%d" come out as the text "%d" without using
            // up a value.
            if (next == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (next == u'd' && used < count) {
                out.AppendFormat(u"%d", values[used++]);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

int CountPlaceholders(const CString& pattern) {
    int n = 0;
    for (int i = 0; i + 1 < pattern.GetLength(); ++i) {
        if (pattern[i] != u'%')
            continue;
        if (pattern[i + 1] == u'd')
            ++n;
        ++i; // "%%" and "%d" both take two characters
    }
    return n;
}

} // namespace

void CAgeGroups::Add(LONG nLowerBound, LPCTSTR pszTitle) {
    BOOL added = FALSE;
    auto* e = m_groups.AddElement(nLowerBound, &added);
    if (e == nullptr)
        AfxThrowMemoryException();
    // Re-adding a bound keeps its number, so no two groups share one.
    if (added)
        e->value.Number = m_groups.GetCount() + 1;
    e->value.Title = pszTitle ? pszTitle : u"";
}

void CAgeGroups::LoadFromEnum(CEnum2* pEnum) {
    if (pEnum == nullptr)
        return;
    for (POSITION pos = pEnum->InitScan_sEnum2(); pEnum->ScanNext_sEnum2(pos);) {
        const sEnum2* item = pEnum->Current_sEnum2(pos);
        Add(item->ID, item->Title.IsEmpty() ? u"%d-%d" : item->Title.GetString());
    }
    ReformatTitles();
}

void CAgeGroups::ReformatTitles() {
    for (auto* e = m_groups.GetFirst(); e != nullptr; e = e->pNext) {
        if (e->pNext != nullptr) {
            // Bounds 18 and 25 turn "%d-%d" into "18-24". The title replaces its pattern, so a
            // group added later does not change an upper limit already written.
            const LONG bounds[2] = {e->key, e->pNext->key - 1};
            e->value.Title = FillPattern(e->value.Title, bounds, 2);
            continue;
        }
        // The last group is open-ended: "25-0" would be read as a range.
        const LONG bound[1] = {e->key};
        // Two placeholders replace the whole pattern, while a single one is filled in place: "%d+"
        // with bound 65 becomes "65+".
        if (CountPlaceholders(e->value.Title) >= 2) {
            CString open = FillPattern(u"%d", bound, 1);
            open += u' ';
            open += g_pThisAPP ? g_pThisAPP->TranslateString(u"и старше", u"CAgeGroups::ReformatTitles", TRUE)
                               : u"и старше";
            e->value.Title = open;
        } else {
            e->value.Title = FillPattern(e->value.Title, bound, 1);
        }
    }
}

const CAgeGroups::AGD* CAgeGroups::GroupOf(LONG nAge) {
    if (m_groups.GetCount() == 0)
        return nullptr;
    auto* e = m_groups.FindStruct(nAge, 1);
    if (e == nullptr)
        e = m_groups.GetLast();
    // An age between bounds belongs to the group below: for age 20 with bounds 18 and 25, an entry
    // of 25 steps back to 18. An age below the first bound steps back to null and has no group.
    if (e->key > nAge)
        e = e->pPrev;
    return e ? &e->value : nullptr;
}

LONG CAgeGroups::GetAgeGroup(LONG nAge) {
    const AGD* group = GroupOf(nAge);
    // Add gives out positive numbers, so -1 cannot be mistaken for one of them.
    return group ? group->Number : -1;
}

CString CAgeGroups::GetGroupNameFromAge(LONG nAge) {
    const AGD* group = GroupOf(nAge);
    return group ? group->Title : CString();
}
