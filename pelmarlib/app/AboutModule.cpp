/*
 * Supplies the library's name and version text through one static object, built when the module's
 * static data is initialised.
 */
#include "pelmarlib/app/AboutModule.h"

#include "pelmarlib/app/PelmarApp.h"

IMPLEMENT_DYNAMIC(CAboutModule_pelmarlib, CModulesInfo)

namespace {
CAboutModule_pelmarlib s_aboutModule;
} // namespace

// Without an application object the text is used untranslated; the version suffix is appended
// after translation.
CString CAboutModule_pelmarlib::GetAboutString() {
    LPCWSTR pszText = u"Библиотека pelmarlib.dll";
    CString sText =
        g_pThisAPP != nullptr
            ? CString(g_pThisAPP->TranslateString(pszText, u"CAboutModule_pelmarlib::GetAboutString"))
            : CString(pszText);
    return sText + u" 1.0.0.17066 Release";
}

CString CAboutModule_pelmarlib::GetModuleName() {
    return u"pelmarlib";
}
