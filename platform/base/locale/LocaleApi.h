#pragma once
// The Win32 locale functions over the layer's locale table: GetLocaleInfo, the default language and
// locale ids, and the enumeration of installed locales.

#include "platform/base/Types.h"
#include "platform/base/datetime/DateLocale.h"

typedef DWORD LCTYPE;
typedef BOOL(CALLBACK* LOCALE_ENUMPROCW)(LPWSTR);

constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
constexpr LCTYPE LOCALE_SLANGUAGE = 0x0002; // the display name in the interface language
constexpr LCTYPE LOCALE_SLOCALIZEDDISPLAYNAME = 0x0002;
constexpr LCTYPE LOCALE_SABBREVLANGNAME = 0x0003;
constexpr LCTYPE LOCALE_SNATIVELANGNAME = 0x0004;
constexpr LCTYPE LOCALE_SCOUNTRY = 0x0006;
constexpr LCTYPE LOCALE_SNATIVECTRYNAME = 0x0008;
constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x000B;
constexpr LCTYPE LOCALE_SLIST = 0x000C;
constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
constexpr LCTYPE LOCALE_SGROUPING = 0x0010;
constexpr LCTYPE LOCALE_ILZERO = 0x0012;
constexpr LCTYPE LOCALE_SDATE = 0x001D; // the date separator, read from the short date picture
constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
constexpr LCTYPE LOCALE_S1159 = 0x0028;
constexpr LCTYPE LOCALE_S2359 = 0x0029;
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A; // Monday; 0x2B to 0x30 the days after it
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038; // January; 0x39 to 0x43 the months after it
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;
constexpr LCTYPE LOCALE_SNAME = 0x005C;
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;
constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;
constexpr LCTYPE LOCALE_USE_CP_ACP = 0x40000000;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;

constexpr DWORD LCID_INSTALLED = 0x01;
constexpr DWORD LCID_SUPPORTED = 0x02;

// Characters written including the terminator, or the size needed when cchData is 0. 0 on failure,
// with the last error ERROR_INVALID_PARAMETER (unknown locale, null buffer), ERROR_INVALID_FLAGS
// (unknown type) or ERROR_INSUFFICIENT_BUFFER. LOCALE_RETURN_NUMBER writes a DWORD in two characters.
int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
#define GetLocaleInfo GetLocaleInfoW

LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultUILanguage();
BOOL IsValidLocale(LCID Locale, DWORD dwFlags);

// Calls the procedure with each locale id as eight hexadecimal digits ("00000419") until it returns
// FALSE. Flags other than LCID_INSTALLED or LCID_SUPPORTED: FALSE and ERROR_INVALID_FLAGS.
BOOL EnumSystemLocalesW(LOCALE_ENUMPROCW lpLocaleEnumProc, DWORD dwFlags);
#define EnumSystemLocales EnumSystemLocalesW
