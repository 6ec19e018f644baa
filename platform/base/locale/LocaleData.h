#pragma once
// The layer's one table of locale data, by Windows language id: names, code pages, number forms,
// the first day of the week and the date forms. The C run-time's emulated locale, the OLE date texts
// and GetLocaleInfo all read it. Language ids are stored in the profile, so they are Windows' own.

#include "platform/base/Types.h"
#include "platform/base/datetime/DateLocale.h"
#include "platform/base/sys/LastError.h"

#include <span>

constexpr WORD LANG_UKRAINIAN = 0x22;
constexpr WORD LANG_BELARUSIAN = 0x23;
constexpr WORD LANG_KAZAKH = 0x3F;
constexpr WORD SUBLANG_UKRAINIAN_UKRAINE = 0x01;
constexpr WORD SUBLANG_BELARUSIAN_BELARUS = 0x01;
constexpr WORD SUBLANG_KAZAKH_KAZAKHSTAN = 0x01;

namespace platform {

struct LocaleData {
    DateLocale dates;              // carries the language id and the C run-time's language name
    const char16_t* country;       // the C run-time's country name ("Russia")
    const char16_t* abbreviation;  // Windows' three-letter language code ("RUS")
    const char16_t* tag;           // BCP 47 ("ru-RU")
    const char16_t* nativeName;    // the language in itself ("русский")
    const char16_t* nativeCountry; // the country in the language ("Россия")
    const char16_t* englishName;   // "Russian"
    const char16_t* englishCountry;
    const char16_t* russianName; // the language's name in a Russian interface
    const char16_t* russianCountry;
    UINT ansiCodePage;
    UINT oemCodePage;
    char16_t decimalPoint;
    char16_t thousandsSeparator; // 0: none
    int grouping;                // digits per group, 0: no grouping
    bool leadingZero;            // "0.5" rather than ".5"
    int firstDayOfWeek;          // 0 Monday ... 6 Sunday
    const char16_t* listSeparator;
};

// Every locale the layer knows, Russian first.
std::span<const LocaleData> AllLocaleData();
// The data of a locale id: LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT and language 0 stand for the
// user's default locale; an unknown sub-language falls back to its primary language. Null when the
// layer has no data for the language.
const LocaleData* FindLocaleData(LCID lcid);
// The exact language only (no defaults, no fallback): what a Windows locale id names.
const LocaleData* FindLocaleDataExact(LANGID language);

} // namespace platform
