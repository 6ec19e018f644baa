#pragma once
// The emulated C run-time locale. The system sets it with a Windows locale name
// ("Russian_Russia.1251", "C", "" for the user's default); the layer's number reading and case
// rules read it. glibc's own locale stays "C".

#include "platform/base/Types.h"

#include <clocale>

// Returns the locale's name for the category (a pointer valid until the next call), or null when
// the name or the category is not known; a null locale only asks. LC_ALL answers with one name when
// every category agrees, else with MSVC's "LC_COLLATE=...;LC_CTYPE=...;..." list.
const char16_t* _wsetlocale(int category, const char16_t* locale);
#define _tsetlocale _wsetlocale

namespace platform {

struct CrtNumberForm {
    char16_t decimalPoint;
    char16_t thousandsSeparator; // 0: none
    int grouping;                // digits per group, 0: no grouping
};

// The number form of the current LC_NUMERIC locale.
CrtNumberForm GetCrtNumberForm();
char16_t GetCrtDecimalPoint();

// The locale that "" stands for; Russian by default.
void SetCrtUserDefaultLocale(const char16_t* name);

// Back to "C" in every category (tests).
void ResetCrtLocale();

} // namespace platform
