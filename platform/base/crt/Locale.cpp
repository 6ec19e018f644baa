/*
 * Keeps one setting per locale category, shared by the whole process behind a mutex, and answers
 * queries from it. A name given to _wsetlocale is first parsed against the language table, and the
 * settings change only when the parse succeeds. Number reading then takes its decimal point from
 * the LC_NUMERIC setting, or fixed "C" values when that setting has no language. The public
 * functions lock the mutex themselves and it is not recursive, so none of them may be called while
 * it is held.
 */
#include "platform/base/crt/Locale.h"

#include "platform/base/crt/WideCType.h"
#include "platform/base/locale/LocaleData.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>

namespace {

using Language = platform::LocaleData;

constexpr platform::CrtNumberForm kCNumbers = {u'.', 0, 0};

struct Category {
    int id;
    const char16_t* label;
};
// The position here is also the index into State::settings and the order of the names in the
// LC_ALL list, so reordering changes the text callers get.
constexpr std::array<Category, 5> kCategories = {{
    {LC_COLLATE, u"LC_COLLATE"},
    {LC_CTYPE, u"LC_CTYPE"},
    {LC_MONETARY, u"LC_MONETARY"},
    {LC_NUMERIC, u"LC_NUMERIC"},
    {LC_TIME, u"LC_TIME"},
}};

// The two fields belong together: parse sets both, and the defaults describe "C".
struct Setting {
    std::u16string name = u"C";
    const Language* language = nullptr; // null: "C"
};

struct State {
    std::mutex mutex;
    std::array<Setting, kCategories.size()> settings;
    // Kept as text and parsed again whenever "" or a bare code page needs it.
    std::u16string userDefault = u"Russian_Russia.1251";
};

State& state() {
    static State s;
    return s;
}

bool equalNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (towlower(a[i]) != towlower(b[i]))
            return false;
    return true;
}

// Accepts the language name, its abbreviation, the tag or the tag's first two characters, without
// regard to case. The first match wins, so table order decides between languages that share those
// two characters.
const Language* findLanguage(std::u16string_view name) {
    for (const Language& l : platform::AllLocaleData()) {
        const std::u16string_view tag(l.tag);
        if (equalNoCase(name, l.dates.name) || equalNoCase(name, l.abbreviation) || equalNoCase(name, tag) ||
            equalNoCase(name, tag.substr(0, 2)))
            return &l;
    }
    return nullptr;
}

// Puts each digit in front of the earlier ones: 1251 grows as "1", "51", "251", "1251". Zero never
// enters the loop and needs its own text.
std::u16string toText(UINT n) {
    std::u16string t = n == 0 ? u"0" : u"";
    for (; n; n /= 10)
        t.insert(t.begin(), static_cast<char16_t>(u'0' + n % 10));
    return t;
}

// Parses "Language[_Country][.CodePage]", ".CodePage", "C" or "" into a setting.
std::optional<Setting> parse(std::u16string_view text, const std::u16string& userDefault,
                             bool allowDefault = true) {
    if (text == u"C")
        return Setting{};
    if (text.empty()) {
        if (!allowDefault)
            return std::nullopt;
        // Passing false stops the recursion: a user default that is itself empty, or has no
        // language part, fails instead of asking for itself again.
        return parse(userDefault, userDefault, false);
    }
    std::u16string_view head = text, page;
    if (const size_t dot = text.find(u'.'); dot != std::u16string_view::npos) {
        head = text.substr(0, dot);
        page = text.substr(dot + 1);
    }
    std::u16string_view langName = head, country;
    if (const size_t us = head.find(u'_'); us != std::u16string_view::npos) {
        langName = head.substr(0, us);
        country = head.substr(us + 1);
    }
    const Language* lang = nullptr;
    if (langName.empty()) {
        if (!allowDefault)
            return std::nullopt;
        // For ".1251" the language comes from the user default. A default of "C" has no language
        // to lend, so the call fails.
        const std::optional<Setting> def = parse(userDefault, userDefault, false);
        if (!def || !def->language)
            return std::nullopt;
        lang = def->language;
    } else {
        lang = findLanguage(langName);
    }
    if (!lang)
        return std::nullopt;
    // A country may be left out, but one that is given must be the country of the language found.
    if (!country.empty() && !equalNoCase(country, lang->country))
        return std::nullopt;

    UINT cp = lang->ansiCodePage;
    if (!page.empty()) {
        if (equalNoCase(page, u"utf8") || equalNoCase(page, u"utf-8")) {
            cp = 65001;
        } else {
            cp = 0;
            for (char16_t c : page) {
                // The limit is tested before the multiplication, so cp stays at or below 1000009
                // and cannot wrap, however many digits follow.
                if (c < u'0' || c > u'9' || cp > 100000)
                    return std::nullopt;
                cp = cp * 10 + (c - u'0');
            }
        }
    }
    Setting s;
    s.language = lang;
    // The name is rebuilt from the table, so short or differently cased input yields the full
    // form; a page of "utf8" ends it in ".65001".
    s.name = std::u16string(lang->dates.name) + u"_" + lang->country + u"." + toText(cp);
    return s;
}

int indexOf(int category) {
    for (size_t i = 0; i < kCategories.size(); ++i)
        if (kCategories[i].id == category)
            return static_cast<int>(i);
    return -1;
}

std::u16string allName(const State& st) {
    bool same = true;
    for (const Setting& s : st.settings)
        same = same && s.name == st.settings[0].name;
    if (same)
        return st.settings[0].name;
    std::u16string t;
    for (size_t i = 0; i < kCategories.size(); ++i) {
        if (i)
            t += u';';
        t += kCategories[i].label;
        t += u'=';
        t += st.settings[i].name;
    }
    return t;
}

} // namespace

const char16_t* _wsetlocale(int category, const char16_t* locale) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    const int index = category == LC_ALL ? -1 : indexOf(category);
    // Past this check an index of -1 can only mean LC_ALL.
    if (category != LC_ALL && index < 0)
        return nullptr;
    if (locale) {
        // Parsed under the lock because it reads userDefault; a failure returns before any setting
        // is touched.
        const std::optional<Setting> s = parse(locale, st.userDefault);
        if (!s)
            return nullptr;
        if (index < 0)
            st.settings.fill(*s);
        else
            st.settings[static_cast<size_t>(index)] = *s;
    }
    // What the last call of this thread returned, as the CRT keeps it: a query on one thread must
    // not free the text another thread is still reading.
    thread_local std::array<std::u16string, kCategories.size() + 1> answers;
    // The last slot belongs to LC_ALL, so asking for one category leaves the text returned for
    // another intact on the same thread.
    std::u16string& answer = answers[index < 0 ? kCategories.size() : static_cast<size_t>(index)];
    answer = index < 0 ? allName(st) : st.settings[static_cast<size_t>(index)].name;
    return answer.c_str();
}

namespace platform {

CrtNumberForm GetCrtNumberForm() {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    const Language* lang = st.settings[static_cast<size_t>(indexOf(LC_NUMERIC))].language;
    return lang ? CrtNumberForm{lang->decimalPoint, lang->thousandsSeparator, lang->grouping} : kCNumbers;
}

char16_t GetCrtDecimalPoint() {
    return GetCrtNumberForm().decimalPoint;
}

// Takes effect at the next parse that needs the default; categories already set keep their locale.
// The name is not checked here, so a bad one shows up as a null from _wsetlocale.
void SetCrtUserDefaultLocale(const char16_t* name) {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.userDefault = name ? name : u"C";
}

void ResetCrtLocale() {
    State& st = state();
    std::lock_guard<std::mutex> lock(st.mutex);
    st.settings.fill(Setting{});
}

} // namespace platform
