// Named application pointers, command icons and the icon variables.
#include "pelmarlib/app/CIconSelfRegister.h"
#include "pelmarlib/app/CxMDIFrameWnd.h"
#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/kits/drawmanager/CPPDrawManager.h"
#include "platform/kits/themehelper/CThemeHelperST.h"
#include "platform/win/WinApi.h"
#include "platform/win/msg/Messages.h"

#include <mutex>

IMPLEMENT_DYNAMIC(CIconSelfRegister, CSelfRegisterObject)

void CIconSelfRegister::Init(int bFirstPass) {
    if (bFirstPass)
        JoinGroup(srgIconProviders);
}

namespace {

// A worker's status text waits here for the user-interface thread; only the last one counts.
std::mutex g_workerStatusLock;
CString g_workerStatus;
UINT_PTR g_workerStatusTimer = 0;

void CALLBACK ShowWorkerStatus(HWND, UINT, UINT_PTR nIDEvent, DWORD) {
    CString text;
    {
        std::lock_guard<std::mutex> hold(g_workerStatusLock);
        ::KillTimer(nullptr, nIDEvent);
        g_workerStatusTimer = 0;
        text = g_workerStatus;
    }
    if (g_pThisAPP != nullptr)
        g_pThisAPP->WriteStatusBar(text);
}

} // namespace

void* CPelmarApp::GetAppPointer(LPCWSTR pszName) {
    const CString sName(pszName);
    // The application's embedded drawing objects answer their names; no registration replaces them.
    if (sName == u"CDrawer")
        return m_pDrawer.get();
    // The drawing kit and the visual-styles wrapper keep no state, so one of each serves the process.
    if (sName == u"CPPDrawManager") {
        static CPPDrawManager s_drawManager;
        return &s_drawManager;
    }
    if (sName == u"CThemeHelperST") {
        static CThemeHelperST s_themeHelper;
        return &s_themeHelper;
    }
    auto it = m_appPointers.find(sName);
    return it == m_appPointers.end() ? nullptr : it->second.pPointer;
}

CBaseClass* CPelmarApp::RegisterAppPointer(LPCWSTR pszName, CBaseClass* pObject, BOOL bOwned) {
    AppPointer& entry = m_appPointers[CString(pszName)];
    // The entry is overwritten; an owned object it held is the caller's business no more than the
    // framework's, so it is deleted rather than leaked.
    if (entry.bOwned && entry.pObject != nullptr && entry.pObject != pObject)
        delete entry.pObject;
    entry.bOwned = bOwned;
    entry.pObject = pObject;
    entry.pPointer = pObject;
    return pObject;
}

void* CPelmarApp::RegisterAppPointer(LPCWSTR pszName, void* pPointer) {
    AppPointer& entry = m_appPointers[CString(pszName)];
    if (entry.bOwned && entry.pObject != nullptr)
        delete entry.pObject;
    entry = AppPointer{FALSE, nullptr, pPointer};
    return pPointer;
}

BOOL CPelmarApp::UnregisterAppPointer(LPCWSTR pszName) {
    auto it = m_appPointers.find(CString(pszName));
    if (it == m_appPointers.end())
        return FALSE;
    const AppPointer entry = it->second;
    m_appPointers.erase(it);
    if (entry.bOwned)
        delete entry.pObject;
    return TRUE;
}

void CPelmarApp::DeleteOwnedAppPointers() {
    for (auto& [sName, entry] : m_appPointers) {
        if (!entry.bOwned || entry.pObject == nullptr)
            continue;
        CBaseClass* pObject = entry.pObject;
        // The entry stays but no longer hands out the deleted object.
        entry.pObject = nullptr;
        entry.pPointer = nullptr;
        delete pObject;
    }
}

void CPelmarApp::RegisterCommandIcon(UINT nCommand, UINT nIcon) {
    m_commandIcons[nCommand] = nIcon;
}

UINT CPelmarApp::GetCommandIcon(UINT nCommand) {
    auto it = m_commandIcons.find(nCommand);
    return it == m_commandIcons.end() ? 0 : it->second;
}

void CPelmarApp::ResetIconMap() {
    m_commandIcons.clear();
}

UINT CPelmarApp::GetVarIcon(UINT nID) {
    if (!m_pIconVars)
        m_pIconVars = std::make_unique<CStringVars>();
    const CString sRecorded = m_pIconVars->GetVar(static_cast<LONG>(nID), u"");
    if (!sRecorded.IsEmpty())
        return static_cast<UINT>(m_pIconVars->GetVar(static_cast<LONG>(nID), static_cast<LONG>(0)));
    POSITION pos = StaticObjects_InitScan();
    while (StaticObjects_ScanNext(pos, srgIconProviders)) {
        auto* pProvider = dynamic_cast<CIconSelfRegister*>(StaticObjects_GetObject(pos));
        if (pProvider == nullptr || pProvider->GetVarIconID() != nID)
            continue;
        const UINT nIcon = pProvider->GetIconID();
        m_pIconVars->SetVar(static_cast<LONG>(nID), static_cast<LONG>(nIcon));
        return nIcon;
    }
    return nID;
}

BOOL CPelmarApp::LoadAcceleratorsW(UINT nIDResource) {
    HACCEL hAccel = ::LoadAccelerators(nullptr, MAKEINTRESOURCE(nIDResource));
    if (hAccel == nullptr)
        return FALSE;
    m_accelerators.push_back(hAccel);
    return TRUE;
}

namespace {

CString DescriptionKey(LPCWSTR pszFirst, LPCWSTR pszSecond) {
    CString sKey;
    sKey.Format(u"%s~%s", pszFirst != nullptr ? pszFirst : u"", pszSecond != nullptr ? pszSecond : u"");
    return sKey;
}

} // namespace

void CPelmarApp::AddControlDescription(LPCWSTR pszFirst, LPCWSTR pszSecond, LPCWSTR pszDescription) {
    m_controlDescriptions[DescriptionKey(pszFirst, pszSecond)] = CString(pszDescription);
}

CString CPelmarApp::GetControlDescription(LPCWSTR pszFirst, LPCWSTR pszSecond) {
    auto it = m_controlDescriptions.find(DescriptionKey(pszFirst, pszSecond));
    return it == m_controlDescriptions.end() ? CString() : it->second;
}

BOOL CPelmarApp::ActivateWindow(CWnd* pWnd) {
    CCoWnd* pCoWnd = GetCoWnd(pWnd);
    if (pCoWnd == nullptr)
        return FALSE;
    pCoWnd->CoActivateWindow(nullptr);
    return TRUE;
}

BOOL CPelmarApp::WriteStatusBar(LPCWSTR pszText) {
    if (!platform::IsUiThread()) {
        // Windows and the co-window registry belong to the user-interface thread; a thread timer
        // set by a worker fires there.
        std::lock_guard<std::mutex> hold(g_workerStatusLock);
        g_workerStatus = pszText != nullptr ? pszText : u"";
        g_workerStatusTimer = ::SetTimer(nullptr, g_workerStatusTimer, USER_TIMER_MINIMUM, ShowWorkerStatus);
        return TRUE;
    }
    CCoWnd* pCoWnd = GetCoWnd(m_pMainWnd);
    auto* pFrame =
        pCoWnd != nullptr ? static_cast<CxMDIFrameWnd*>(pCoWnd->GetBaseClass(idCxMDIFrameWnd)) : nullptr;
    if (pFrame == nullptr)
        return FALSE;
    // The frame shows the text on its timer and always answers 0; the caller learns that a frame
    // took it.
    pFrame->WriteStatusBar(pszText);
    return TRUE;
}

BOOL CPelmarApp::ActivateWindow(HWND hWnd) {
    return hWnd != nullptr ? ActivateWindow(CWnd::FromHandle(hWnd)) : FALSE;
}
