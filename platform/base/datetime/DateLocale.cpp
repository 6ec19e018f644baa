/*
 * Finds the date conventions of a locale, by LCID or by the C run-time's LC_TIME name, and holds
 * the default LCID shared by the whole process. The lookups return a pointer into a locale data
 * entry, or null when none matches.
 */
#include "platform/base/datetime/DateLocale.h"

#include "platform/base/crt/Locale.h"
#include "platform/base/locale/LocaleData.h"
#include "platform/base/sys/LastError.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace platform {

namespace {

// Russian until SetUserDefaultDateLcid replaces it; atomic, so threads may read and set it without
// a lock.
std::atomic<LCID> g_userDefault{MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), 0)};

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameNameNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

} // namespace

const DateLocale* FindDateLocale(LCID lcid) {
    const LocaleData* data = FindLocaleData(lcid);
    return data ? &data->dates : nullptr;
}

const DateLocale* CrtTimeLocale() {
    // A null name only asks for the current setting and changes nothing.
    const char16_t* current = _wsetlocale(LC_TIME, nullptr);
    if (!current)
        return nullptr;
    std::u16string name(current);
    // Keeps the language alone: "Russian_Russia.1251" becomes "Russian". Without a separator the
    // search yields npos, and min keeps the full length.
    name.resize(std::min(name.size(), name.find_first_of(u"_.")));
    for (const LocaleData& l : AllLocaleData())
        if (SameNameNoCase(name, l.dates.name))
            return &l.dates;
    return nullptr;
}

LCID UserDefaultDateLcid() {
    return g_userDefault.load();
}

void SetUserDefaultDateLcid(LCID lcid) {
    g_userDefault.store(lcid);
}

} // namespace platform
