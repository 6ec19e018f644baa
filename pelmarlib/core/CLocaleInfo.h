#pragma once
// Locale settings and language names of one locale, read from the platform.

#include "pelmarlib/core/CxMap.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CLocaleInfo {
public:
    explicit CLocaleInfo(LCID locale = 0x0400) : m_lcid(locale) {}

    int FirstDayOfWeek();      // 0 Monday ... 6 Sunday
    BOOL IsLeadingZero();      // "0.5" rather than ".5"
    CString GetDecimalPoint(); // at most 3 characters
    // Empties the map and enters every installed locale with its localized language name. Callers
    // are serialised: the platform's callback reaches the map through a class-wide pointer.
    BOOL EnumLocales(CxMap<int, CString>& out);
    // "" when the name cannot be read.
    static CString GetLocalName(LCID locale);

    LCID m_lcid;
};
