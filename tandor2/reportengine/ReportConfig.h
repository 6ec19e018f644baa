#pragma once
// What the report engine reads of the configuration's current language, and its texts. Without a
// configuration every list is empty.

#include "pelmarlib/core/CEnum2.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"
#include "tandor2/shell/Configuration.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace reportconfig {

using Language = xConfiguration::xLanguage;

// The configuration's current language, or null.
Language* CurrentLanguage();

// The text through the application's dictionary (missing texts added to it).
CString Translate(LPCTSTR pszText, LPCTSTR pszKey);

const Language::xMatGroups& MatGroups();
const Language::xServices& Services();
const Language::xReferralTypes& ReferralTypes();
const Language::xAgeGroup& AgeGroups();
// The Periods element's ProjectStartDate; empty without one.
CString ProjectStartDate();

// The items of a list in ascending id order, whatever order the list keeps.
template <class List> auto Sorted(const List& list) {
    using Item = std::remove_pointer_t<decltype(list.Current(std::declval<POSITION&>()))>;
    std::vector<const Item*> items;
    for (POSITION pos = list.InitScan(); list.ScanNext(pos);)
        items.push_back(list.Current(pos));
    std::stable_sort(items.begin(), items.end(), [](const Item* a, const Item* b) { return a->ID < b->ID; });
    return items;
}

} // namespace reportconfig
