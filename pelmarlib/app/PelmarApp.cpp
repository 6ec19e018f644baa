#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/app/CxAppQuery_WinApp.h"

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CvBaseClass.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/fs/FileApi.h"

#include <chrono>
#include <string>

CPelmarApp* g_pThisAPP = nullptr;

namespace {

// Core reaches the dictionary and the error collection through these, so it needs no include of
// the application.
CString TranslateForCore(LPCTSTR pszText, LPCTSTR pszKey, BOOL bAdd) {
    if (CPelmarApp* pApp = g_pThisAPP)
        return CString(pApp->TranslateString(pszText, pszKey, bAdd));
    return CString(pszText);
}

void CollectForCore(LPCTSTR pszText) {
    if (CPelmarApp* pApp = g_pThisAPP)
        pApp->AddErrorMessage(pszText, 0);
}

void TranslateAndCollectForCore(LPCTSTR pszText, LPCTSTR pszKey) {
    if (CPelmarApp* pApp = g_pThisAPP)
        pApp->AddErrorMessage(pApp->TranslateString(pszText, pszKey, TRUE), 0);
}

// The executable's file name without folder and extension.
CString ExeNameOfProgram() {
    std::u16string path(MAX_PATH, u'\0');
    for (;;) {
        const DWORD n = GetModuleFileName(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 0x8000) {
            path.clear();
            break;
        }
        path.assign(path.size() * 2, u'\0');
    }
    CString name(path);
    name = name.Mid(name.ReverseFind(u'\\') + 1);
    const int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

} // namespace

CPelmarApp::CPelmarApp() : m_sExeName(ExeNameOfProgram()), m_pErrors(std::make_unique<CAccStringT>()) {
    g_pThisAPP = this;
    // The run-time library's locale of the user's default: its English language and country names
    // and its ANSI code page ("Russian_Russia.1251"). Case mapping, number formatting and the date
    // functions read it. "" names exactly that locale in the layer; the thread locale and the
    // locale values themselves come with the layer's national-language functions.
    _tsetlocale(LC_ALL, u"");
    cxstring::SetAppHooks(&TranslateForCore, &CollectForCore);
    pelmar_detail::SetAppErrorSink(&TranslateAndCollectForCore);
    ResetCompatibilityFlags();
    // GetID starts at a clock reading, so numbers differ between runs.
    m_nNextID = static_cast<UINT>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Last: the own processor registers its verbs and itself.
    m_pAppQuery = std::make_unique<CxAppQuery_WinApp>();
}

CPelmarApp::~CPelmarApp() {
    m_pAppQuery.reset();
    if (g_pThisAPP == this) {
        cxstring::SetAppHooks(nullptr, nullptr);
        pelmar_detail::SetAppErrorSink(nullptr);
        g_pThisAPP = nullptr;
        CvSR_Registrator::ClearRegistrator();
    }
}

void* CPelmarApp::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == 20014 || nID == 20015)
        return this;
    return CBaseClass::GetBaseClass(nID, pszName);
}

CString CPelmarApp::GetAppString(UINT nIndex) {
    (void)nIndex;
    return CString();
}

CString CPelmarApp::GetToolTipText(LPCTSTR pszFirst, LPCTSTR pszSecond) {
    (void)pszFirst;
    (void)pszSecond;
    return CString();
}

void CPelmarApp::Lock() {
    m_lock.lock();
}

void CPelmarApp::Unlock() {
    m_lock.unlock();
}

void CPelmarApp::RegisterBgThread(CObject* pThread) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_bgThreads.insert(pThread);
}

void CPelmarApp::UnregisterBgThread(CObject* pThread) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_bgThreads.erase(pThread);
}

int CPelmarApp::GetBgThreadCount() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return static_cast<int>(m_bgThreads.size());
}
