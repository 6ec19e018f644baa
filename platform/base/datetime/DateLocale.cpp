#include "platform/base/datetime/DateLocale.h"

#include "platform/base/crt/Locale.h"
#include "platform/base/sys/LastError.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace platform {

namespace {

constexpr DateLocale kLocales[] = {
    {MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA),
     u"Russian",
     u"dd.MM.yyyy",
     u"d MMMM yyyy 'г.'",
     u"H:mm:ss",
     u"",
     u"",
     {u"Январь", u"Февраль", u"Март", u"Апрель", u"Май", u"Июнь", u"Июль", u"Август", u"Сентябрь", u"Октябрь",
      u"Ноябрь", u"Декабрь"},
     {u"января", u"февраля", u"марта", u"апреля", u"мая", u"июня", u"июля", u"августа", u"сентября",
      u"октября", u"ноября", u"декабря"},
     {u"янв", u"фев", u"мар", u"апр", u"май", u"июн", u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"},
     {u"воскресенье", u"понедельник", u"вторник", u"среда", u"четверг", u"пятница", u"суббота"},
     {u"Вс", u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб"}},
    {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
     u"English",
     u"M/d/yyyy",
     u"dddd, MMMM dd, yyyy",
     u"h:mm:ss tt",
     u"AM",
     u"PM",
     {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September",
      u"October", u"November", u"December"},
     {u"January", u"February", u"March", u"April", u"May", u"June", u"July", u"August", u"September",
      u"October", u"November", u"December"},
     {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun", u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"},
     {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"},
     {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"}},
};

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
    LANGID lang = LANGIDFROMLCID(lcid);
    if (lang == LANG_USER_DEFAULT || lang == LANG_SYSTEM_DEFAULT || lang == 0)
        lang = LANGIDFROMLCID(UserDefaultDateLcid());
    for (const DateLocale& l : kLocales)
        if (l.language == lang)
            return &l;
    for (const DateLocale& l : kLocales)
        if (PRIMARYLANGID(l.language) == PRIMARYLANGID(lang))
            return &l;
    return nullptr;
}

const DateLocale* CrtTimeLocale() {
    const char16_t* current = _wsetlocale(LC_TIME, nullptr);
    if (!current)
        return nullptr;
    std::u16string name(current);
    name.resize(std::min(name.size(), name.find_first_of(u"_.")));
    for (const DateLocale& l : kLocales)
        if (SameNameNoCase(name, l.name))
            return &l;
    return nullptr;
}

LCID UserDefaultDateLcid() {
    return g_userDefault.load();
}

void SetUserDefaultDateLcid(LCID lcid) {
    g_userDefault.store(lcid);
}

} // namespace platform
