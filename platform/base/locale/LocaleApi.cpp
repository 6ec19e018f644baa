/*
 * Answers the Win32 locale queries from the platform's locale table. GetLocaleInfoW finds the
 * table row for a locale id, strips the option bits from the requested type, has lookUp turn the
 * item into text and sometimes a number, and copies one of the two out under the usual size-query
 * convention. The user, system and interface defaults all come from platform::UserDefaultDateLcid,
 * so they agree with each other. No state is kept here; GetLocaleInfoW and EnumSystemLocalesW set
 * the last error for the bad arguments they reject, while IsValidLocale only returns FALSE.
 */
#include "platform/base/locale/LocaleApi.h"

#include "platform/base/locale/LocaleData.h"
#include "platform/base/sys/LastError.h"

#include <cstring>
#include <string>

namespace {

using platform::LocaleData;

// Decimal text, built from the last digit forwards: 1251 grows as "1", "51", "251", "1251". Zero
// needs its own case because the loop would leave the string empty.
std::u16string number(UINT n) {
    std::u16string t = n == 0 ? u"0" : u"";
    for (; n; n /= 10)
        t.insert(t.begin(), static_cast<char16_t>(u'0' + n % 10));
    return t;
}

// Four upper-case digits with leading zeros, filled from the right; 0x419 gives "0419". Bits above
// the low sixteen are dropped.
std::u16string hex4(UINT n) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string t(4, u'0');
    for (int i = 3; i >= 0; --i, n >>= 4)
        t[static_cast<size_t>(i)] = kDigits[n & 0xF];
    return t;
}

// Looks at the user's default language, not at the locale being queried, so a Russian user gets
// Russian names for every row.
bool russianInterface() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN;
}

// The item as text and, for numeric items, as a number. False for an unknown type.
bool lookUp(const LocaleData& l, LCTYPE type, std::u16string& text, DWORD& value, bool& numeric) {
    numeric = false;
    const platform::DateLocale& d = l.dates;
    // Sets text, value and flag together, so an item reads the same as decimal text or as a
    // number.
    auto setNumber = [&](DWORD v) {
        numeric = true;
        value = v;
        text = number(v);
    };
    // The four name ranges lie end to end (0x2A, 0x31, 0x38, 0x44), so each upper bound must stay
    // exclusive: 0x31 is already the first short day name.
    if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) {
        // The types count from Monday, hence the shift: Monday is offset 0 and index 1, Sunday is
        // offset 6 and index 7 % 7 = 0.
        text = d.days[(type - LOCALE_SDAYNAME1 + 1) % 7]; // the table starts on Sunday
        return true;
    }
    if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7) {
        text = d.daysShort[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7];
        return true;
    }
    // Unlike the days, the months need no shift, as types and table both start with January.
    if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) {
        text = d.months[type - LOCALE_SMONTHNAME1];
        return true;
    }
    if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12) {
        text = d.monthsShort[type - LOCALE_SABBREVMONTHNAME1];
        return true;
    }
    switch (type) {
    case LOCALE_ILANGUAGE:
        // Does not use setNumber, whose text is decimal: 0x0419 must read "0419" as text and 1049
        // as a number.
        text = hex4(d.language);
        numeric = true;
        value = d.language;
        return true;
    case LOCALE_SLANGUAGE:
        text = russianInterface() ? std::u16string(l.russianName) + u" (" + l.russianCountry + u")"
                                  : std::u16string(l.englishName) + u" (" + l.englishCountry + u")";
        return true;
    case LOCALE_SABBREVLANGNAME:
        text = l.abbreviation;
        return true;
    case LOCALE_SNATIVELANGNAME:
        text = l.nativeName;
        return true;
    case LOCALE_SCOUNTRY:
        text = russianInterface() ? l.russianCountry : l.englishCountry;
        return true;
    case LOCALE_SNATIVECTRYNAME:
        text = l.nativeCountry;
        return true;
    case LOCALE_SENGLANGUAGE:
        text = l.englishName;
        return true;
    case LOCALE_SENGCOUNTRY:
        text = l.englishCountry;
        return true;
    case LOCALE_SNAME:
        text = l.tag;
        return true;
    case LOCALE_IDEFAULTCODEPAGE:
        setNumber(l.oemCodePage);
        return true;
    case LOCALE_IDEFAULTANSICODEPAGE:
        setNumber(l.ansiCodePage);
        return true;
    case LOCALE_SLIST:
        text = l.listSeparator;
        return true;
    case LOCALE_SDECIMAL:
        text = std::u16string(1, l.decimalPoint);
        return true;
    case LOCALE_STHOUSAND:
        // A zero separator has to become an empty string; a string holding one NUL would count as
        // a character in the returned size.
        text = l.thousandsSeparator ? std::u16string(1, l.thousandsSeparator) : std::u16string();
        return true;
    case LOCALE_SGROUPING:
        // A group size of 3 gives "3;0". The item stays text only, so asking for it with
        // LOCALE_RETURN_NUMBER fails.
        text = number(static_cast<UINT>(l.grouping)) + u";0";
        return true;
    case LOCALE_ILZERO:
        setNumber(l.leadingZero ? 1 : 0);
        return true;
    case LOCALE_IFIRSTDAYOFWEEK:
        setNumber(static_cast<DWORD>(l.firstDayOfWeek));
        return true;
    case LOCALE_SSHORTDATE:
        text = d.shortDate;
        return true;
    case LOCALE_SDATE: {
        // The first character of the short date picture that is not part of a field.
        text.clear();
        // For "dd.MM.yyyy" the scan passes both d's and stops at the dot. A picture with nothing
        // but field letters leaves the text empty, and the item still counts as found.
        for (const char16_t* p = d.shortDate; *p != 0; ++p) {
            if (*p != u'd' && *p != u'M' && *p != u'y' && *p != u'g' && *p != u'\'') {
                text.assign(1, *p);
                break;
            }
        }
        return true;
    }
    case LOCALE_SLONGDATE:
        text = d.longDate;
        return true;
    case LOCALE_STIMEFORMAT:
        text = d.time;
        return true;
    case LOCALE_S1159:
        text = d.am;
        return true;
    case LOCALE_S2359:
        text = d.pm;
        return true;
    default:
        return false;
    }
}

} // namespace

int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData) {
    const LocaleData* l = platform::FindLocaleData(Locale);
    if (!l || cchData < 0 || (cchData > 0 && !lpLCData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool returnNumber = (LCType & LOCALE_RETURN_NUMBER) != 0;
    // lookUp compares bare type numbers, so the option bits must go first. Only
    // LOCALE_RETURN_NUMBER changes the result; the other two are accepted without effect.
    LCTYPE type = LCType & ~(LOCALE_RETURN_NUMBER | LOCALE_USE_CP_ACP | LOCALE_NOUSEROVERRIDE);
    std::u16string text;
    DWORD value = 0;
    bool numeric = false;
    // A known item that has no numeric form is refused with the same error as an unknown type.
    if (!lookUp(*l, type, text, value, numeric) || (returnNumber && !numeric)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (returnNumber) {
        // Sizes are counted in characters: the four-byte DWORD fills two WCHARs and takes no
        // terminator.
        if (cchData == 0)
            return 2;
        if (cchData < 2) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(lpLCData, &value, sizeof value);
        return 2;
    }
    // The terminator is included, so "Russian" needs 8.
    const int needed = static_cast<int>(text.size()) + 1;
    if (cchData == 0)
        return needed;
    // A buffer that is too small is left untouched; the text is never cut short.
    if (cchData < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpLCData, text.c_str(), static_cast<size_t>(needed) * sizeof(WCHAR));
    return needed;
}

LANGID GetUserDefaultLangID() {
    return LANGIDFROMLCID(platform::UserDefaultDateLcid());
}

LANGID GetSystemDefaultLangID() {
    return GetUserDefaultLangID();
}

LCID GetUserDefaultLCID() {
    return platform::UserDefaultDateLcid();
}

LCID GetSystemDefaultLCID() {
    return GetUserDefaultLCID();
}

LANGID GetUserDefaultUILanguage() {
    return GetUserDefaultLangID();
}

// Exactly one of the two flags must be given; both together (3) are refused. The high word must be
// zero, so 0x00010419 is invalid even though its language is 0x0419.
BOOL IsValidLocale(LCID Locale, DWORD dwFlags) {
    if (dwFlags != LCID_INSTALLED && dwFlags != LCID_SUPPORTED)
        return FALSE;
    return platform::FindLocaleDataExact(LANGIDFROMLCID(Locale)) != nullptr && (Locale >> 16) == 0;
}

BOOL EnumSystemLocalesW(LOCALE_ENUMPROCW lpLocaleEnumProc, DWORD dwFlags) {
    if (!lpLocaleEnumProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (dwFlags != LCID_INSTALLED && dwFlags != LCID_SUPPORTED) {
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    for (const LocaleData& l : platform::AllLocaleData()) {
        // The text lives for one round of the loop, so the callback must copy an id it wants to
        // keep.
        std::u16string id = u"0000" + hex4(l.dates.language);
        // Stopping early is the callback's choice and not an error, so the result is still TRUE.
        if (!lpLocaleEnumProc(id.data()))
            break;
    }
    return TRUE;
}
