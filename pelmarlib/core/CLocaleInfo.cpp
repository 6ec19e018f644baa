/*
 * Reads locale settings through GetLocaleInfoW, with a fixed fallback where a setting cannot be
 * read. Enumeration goes through a C callback that has no context argument, so EnumLocales
 * publishes the caller's map in a global pointer for the length of the call, under a lock.
 */
#include "pelmarlib/core/CLocaleInfo.h"

#include "platform/base/locale/LocaleApi.h"
#include "platform/base/sys/LastError.h"

#include <mutex>

namespace {

std::mutex g_enumLock;
CxMap<int, CString>* g_pEnumMap = nullptr;

int NumberInfo(LCID lcid, LCTYPE type, int fallback) {
    DWORD value = 0;
    // LOCALE_RETURN_NUMBER stores a DWORD in the buffer, whose size is still given in WCHARs: 2 of
    // them are its 4 bytes, and 2 is also the success result.
    if (GetLocaleInfoW(lcid, type | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&value), 2) != 2)
        return fallback;
    return static_cast<int>(value);
}

// The platform passes locale identifiers as hexadecimal text: "00000419" gives 0x419. Parsing
// stops at the first other character.
LONG HexId(LPCWSTR text) {
    LONG id = 0;
    for (LPCWSTR p = text; *p; ++p) {
        const WCHAR c = *p;
        const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                   : -1;
        if (digit < 0)
            break;
        id = static_cast<LONG>((static_cast<DWORD>(id) << 4) | static_cast<DWORD>(digit));
    }
    return id;
}

BOOL CALLBACK EnumLocaleProc(LPWSTR pszId) {
    const LCID lcid = static_cast<LCID>(HexId(pszId));
    WCHAR name[256] = {};
    if (GetLocaleInfoW(lcid, LOCALE_SLANGUAGE, name, 256) == 0) {
        switch (GetLastError()) {
        case ERROR_INSUFFICIENT_BUFFER:
            return TRUE; // this locale is skipped
        case ERROR_INVALID_FLAGS:
        case ERROR_INVALID_PARAMETER:
            // FALSE ends the whole enumeration; the locales entered so far stay in the map.
            return FALSE;
        default:
            // After another error the locale is still entered, with an empty name.
            name[0] = 0;
        }
    }
    g_pEnumMap->AddElement(static_cast<int>(lcid), 0)->value = name;
    return TRUE;
}

} // namespace

int CLocaleInfo::FirstDayOfWeek() {
    return NumberInfo(m_lcid, LOCALE_IFIRSTDAYOFWEEK, 0);
}

BOOL CLocaleInfo::IsLeadingZero() {
    return NumberInfo(m_lcid, LOCALE_ILZERO, 1) != 0;
}

CString CLocaleInfo::GetDecimalPoint() {
    // Room for three characters and the terminator; a longer separator makes the call fail and
    // gives ".".
    WCHAR buffer[4] = {};
    if (GetLocaleInfoW(m_lcid, LOCALE_SDECIMAL, buffer, 4) == 0)
        return CString(u".");
    return CString(buffer);
}

BOOL CLocaleInfo::EnumLocales(CxMap<int, CString>& out) {
    std::lock_guard<std::mutex> lock(g_enumLock);
    out.RemoveAll();
    // Valid only while the lock is held, and the callback dereferences it without a test, so it
    // must be set before the enumeration starts.
    g_pEnumMap = &out;
    EnumSystemLocalesW(EnumLocaleProc, LCID_INSTALLED);
    g_pEnumMap = nullptr;
    return TRUE;
}

CString CLocaleInfo::GetLocalName(LCID locale) {
    WCHAR name[256] = {};
    if (GetLocaleInfoW(locale, LOCALE_SLANGUAGE, name, 256) == 0)
        return CString();
    return CString(name);
}
