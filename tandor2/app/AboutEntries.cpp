/*
 * Supplies the About box with its texts, as translated strings and small HTML fragments. The four
 * file-level objects exist from static initialisation on, but a text is put together only when
 * GetAboutString is called. Each text goes through Tr, so the translation is looked up per call
 * and not at start-up.
 */
#include "tandor2/app/AboutEntries.h"

#include "pelmarlib/app/PelmarApp.h"

namespace {

CAboutModule_tandor2 s_aboutMain;
CAboutModule_Kestrane s_aboutKestrane;
CAboutDevelopers_devlist s_aboutDevelopers;
CSupporInfo_supinfo s_aboutSupport;

// Without an application object the built-in text is returned, so a call made before one exists
// still yields a readable string.
CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

// The developers table: the person (text, key) and the role (text, key).
struct Developer {
    LPCWSTR pszName;
    LPCWSTR pszNameKey;
    LPCWSTR pszRole;
    LPCWSTR pszRoleKey;
};
constexpr Developer kDevelopers[] = {
    {u"Координатор программы", u"msgDevCoordinator", u"Разработка тех. задания", u"msgRazrabTZ"},
    {u"Группа разработки", u"msgDevTeam", u"Разработка тех. задания\nПрограммирование\nТестирование",
     u"msgRazrabTZProgramming"},
    {u"Сотрудники пунктов", u"msgDevFieldStaff", u"Тестирование", u"msgTesting"},
};

} // namespace

CString CAboutModule_tandor2::GetAboutString() {
    // The version is appended outside Tr, so it stays the same in any translation.
    return Tr(u"Основной модуль", u"CAboutModule_tandor2::GetAboutString") + u" 2.0.1.18327 Release";
}

CString CAboutModule_Kestrane::GetAboutString() {
    return Tr(u"Библиотека Kestrane.dll", u"CAboutModule_Kestrane::GetAboutString");
}

// Emits one row per kDevelopers entry, with person and role translated under separate keys.
CString CAboutDevelopers_devlist::GetAboutString() {
    CString html = u"<table>";
    for (const Developer& d : kDevelopers)
        html += u"<tr><td><b>" + Tr(d.pszName, d.pszNameKey) + u"</b></td><td>" +
                Tr(d.pszRole, d.pszRoleKey) + u"</td></tr>";
    return html + u"</table>";
}

CString CSupporInfo_supinfo::GetAboutString() {
    return Tr(u"<p>По вопросам технической поддержки, адаптации программы, обучения работе с ней, а также с "
              u"предложениями пишите координатору программы в вашей организации.</p>",
              u"msgSupportInfo") +
           u"~";
}
