#pragma once
// Date and time forms of the locales the layer knows: the pictures of the regional settings
// ("dd.MM.yyyy", "H:mm:ss"), day and month names and the AM/PM designators. The OLE date texts read
// them by locale id, the C run-time's strftime by its LC_TIME locale.
//
// This is the dates' share of the layer's locale table (platform/base/locale/LocaleData.h).

#include "platform/base/Types.h"

// Locale ids: a language id in the low word, the sort id above it.
constexpr WORD LANG_USER_DEFAULT = 0x0400;
constexpr WORD LANG_SYSTEM_DEFAULT = 0x0800;
#ifndef LOCALE_USER_DEFAULT // the decimal header may have defined them as macros
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
#endif
constexpr DWORD LOCALE_NOUSEROVERRIDE = 0x80000000;
#ifndef MAKELCID
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
#endif
#ifndef LANGIDFROMLCID
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))
#endif

namespace platform {

struct DateLocale {
    LANGID language;           // Windows language id
    const char16_t* name;      // the C run-time's language name ("Russian")
    const char16_t* shortDate; // locale item 31
    const char16_t* longDate;
    const char16_t* time;
    const char16_t* am; // may be empty
    const char16_t* pm;
    const char16_t* months[12];         // nominative
    const char16_t* monthsGenitive[12]; // after a day number ("16 декабря")
    const char16_t* monthsShort[12];
    const char16_t* days[7]; // from Sunday
    const char16_t* daysShort[7];
};

// The forms of a locale id: LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT stand for the user's
// default locale; an unknown language falls back to its primary language. Null when the layer has
// no forms for the language.
const DateLocale* FindDateLocale(LCID lcid);
// The forms of the C run-time's LC_TIME locale; null for "C".
const DateLocale* CrtTimeLocale();

// The user's default locale (Russian unless changed; tests set it).
LCID UserDefaultDateLcid();
void SetUserDefaultDateLcid(LCID lcid);

} // namespace platform
