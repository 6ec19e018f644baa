#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/app/CxAppQuery_WinApp.h"
#include "pelmarlib/config/CAutoCompleteManager.h"
#include "pelmarlib/config/CLangCache.h"
#include "pelmarlib/config/CSettingsDialog.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/controls/CSplashScreen.h"

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/CvBaseClass.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/win/sys/ToolkitLanguage.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/AfxMessageBox.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/file/CFile.h"
#include "platform/win/sys/Version.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/fs/FileApi.h"

#include <algorithm>
#include <atomic>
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

IMPLEMENT_DYNAMIC(CPelmarApp, CWinAppEx)

BEGIN_MESSAGE_MAP(CPelmarApp, CWinAppEx)
ON_COMMAND(5172, &CPelmarApp::OnSettings)
ON_COMMAND(5175, &CPelmarApp::OnLoadConfig)
END_MESSAGE_MAP()

CPelmarApp::CPelmarApp()
    : CWinAppEx(TRUE), m_sExeName(ExeNameOfProgram()), m_pErrors(std::make_unique<CAccStringT>()),
      m_pDrawer(std::make_unique<CDrawer>()) {
    m_pszExeName = m_sExeName.GetString();
    g_pThisAPP = this;
    // The run-time library's locale of the user's default: its English language and country names
    // and its ANSI code page ("Russian_Russia.1251"). Case mapping, number formatting and the date
    // functions read it. "" names exactly that locale in the layer; the thread locale and the
    // locale values themselves come with the layer's national-language functions.
    _tsetlocale(LC_ALL, u"");
    cxstring::SetAppHooks(&TranslateForCore, &CollectForCore);
    pelmar_detail::SetAppErrorSink(&TranslateAndCollectForCore);
    WatchDesktopFailures(TRUE);
    ResetCompatibilityFlags();
    // The system's kind, once.
    OSVERSIONINFO version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (::GetVersionEx(&version)) {
        const DWORD nMajor = version.dwMajorVersion;
        const DWORD nMinor = version.dwMinorVersion;
        m_bNT = version.dwPlatformId == 2;
        if (version.dwPlatformId == 1)
            m_eOs = nMajor == 4 && nMinor == 0 ? osOlderConsumer : osLaterConsumer;
        else if (version.dwPlatformId == 2)
            m_eOs = nMajor <= 4 ? osNT4 : nMajor == 5 ? (nMinor == 0 ? osWin2000 : osWinXP) : osVista;
    }
    // GetID starts at a clock reading, so numbers differ between runs.
    m_nNextID = static_cast<UINT>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Last: the own processor registers its verbs and itself.
    m_pAppQuery = std::make_unique<CxAppQuery_WinApp>();
}

CPelmarApp::~CPelmarApp() {
    // The dictionaries go while the application they report to still exists.
    m_pAcc.reset();
    m_pAppQuery.reset();
    ClearFontsList();
    // Owned pointers the exit pass did not reach (an application that never ran) go with the object.
    DeleteOwnedAppPointers();
    if (g_pThisAPP == this) {
        cxstring::SetAppHooks(nullptr, nullptr);
        pelmar_detail::SetAppErrorSink(nullptr);
        WatchDesktopFailures(FALSE);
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

namespace {

std::atomic<CPelmarApp::LockFreedHook>& TheLockFreedHook() {
    static std::atomic<CPelmarApp::LockFreedHook> hook{nullptr};
    return hook;
}

} // namespace

CPelmarApp::LockFreedHook CPelmarApp::SetLockFreedHook(LockFreedHook hook) {
    return TheLockFreedHook().exchange(hook);
}

void CPelmarApp::Lock() {
    m_lock.lock();
    ++m_nLockDepth;
}

void CPelmarApp::Unlock() {
    const bool bFreed = --m_nLockDepth == 0;
    m_lock.unlock();
    if (LockFreedHook hook = TheLockFreedHook().load(); bFreed && hook != nullptr)
        hook();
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

// ---- start-up, idle and shut-down

namespace {

// The decimal number at the start of the file, as atol reads it; 0 without the file or a number.
UINT ReadFullEditLevel() {
    CFile file;
    const CString path = ReplaceFolderNames(u"%ModulePath%\\fulleditlevel.cfg");
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return 0;
    char buffer[257] = {};
    const UINT n = file.Read(buffer, 256);
    file.Close();
    const char* p = buffer;
    const char* end = buffer + n;
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    long long value = 0;
    while (p < end && *p >= '0' && *p <= '9' && value < 0x80000000LL)
        value = value * 10 + (*p++ - '0');
    value = std::min(value, 0x7FFFFFFFLL);
    return static_cast<UINT>(static_cast<int>(negative ? -value : value));
}

} // namespace

BOOL CPelmarApp::OnLoadLanguage() {
    return TRUE;
}

BOOL CPelmarApp::OnApplicationInit() {
    return TRUE;
}

BOOL CPelmarApp::CreateMainWindow() {
    return FALSE;
}

void CPelmarApp::OnSettingsChanged() {}

UINT CPelmarApp::GetWindowIcon() {
    return 0;
}

void CPelmarApp::InitHelpSystem(LPCWSTR pszText) {
    (void)pszText;
}

void CPelmarApp::OnSettings() {
    CSettingsDialog dialog(m_pMainWnd);
    dialog.DoModal();
}

// A new configuration changes lists, languages and options everywhere: the program starts again.
void CPelmarApp::OnLoadConfig() {
    const CString question = TranslateString(
        u"Для продолжения необходимо закрыть все окна. Вне зависимости от результатов загрузки "
        u"конфигурации, программа будет перезапущена. Продолжить?",
        u"CPelmarApp::OnLoadConfig");
    if (YesNo(question, u"") != IDYES || !CloseAllWindows())
        return;
    OpenConfigLoadDialog();
    Message(TranslateString(u"Программа будет перезапущена", u"msgProgramWillRestart"));
    RunFile(ReplaceFolderNames(u"%ModulePath%\\%ModuleName%"), nullptr, u"open");
    if (m_pMainWnd != nullptr && ::IsWindow(m_pMainWnd->GetSafeHwnd()))
        m_pMainWnd->PostMessage(WM_CLOSE, 0, 0);
}

void CPelmarApp::MakeInfoBarFonts() {
    // The information bar's big and small fonts, turned 90 degrees, from the application's font 0.
    struct InfoBarFont {
        int nFont;
        int nColor;
        LPCWSTR pszFace;
    } const fonts[] = {{2, 4, u"Arial black"}, {3, 5, u"Arial narrow"}};
    for (const InfoBarFont& f : fonts) {
        LOGFONT lf{};
        GetFont(0)->GetLogFont(&lf);
        std::char_traits<char16_t>::copy(lf.lfFaceName, f.pszFace,
                                         std::char_traits<char16_t>::length(f.pszFace) + 1);
        if (f.nFont == 2) {
            lf.lfHeight = static_cast<LONG>(lf.lfHeight * 1.6);
            lf.lfWidth = static_cast<LONG>(lf.lfWidth * 1.6);
        } else {
            lf.lfHeight = -10;
            lf.lfWidth = 0;
        }
        lf.lfEscapement = 900;
        lf.lfQuality = 5;
        auto* pFont = new CFont;
        pFont->CreateFontIndirect(&lf);
        SetAppStyleObject(f.nFont, pFont, TRUE);
        SetAppStyleObject(f.nColor, static_cast<DWORD>(0xFFFFFF));
    }
}

BOOL CPelmarApp::InitInstance() {
    // The drawer's pictures before any window paints; the splash window joins with its class.
    m_pDrawer->Init();
    MakeInfoBarFonts();
    m_nFullEditLevel = ReadFullEditLevel();
    EnableTaskbarInteraction(TRUE);
    RegisterCommandIcon(5668, 5530);
    ReadSystemSettings();
    ShowStartupSplash();

    // The user's folder, when it is known: never a "%AppData%" folder where the program runs.
    BOOL bUserFolder = FALSE;
    const CString sUserFolder = ReplaceFolderNames(u"%AppData%", &bUserFolder);
    if (bUserFolder)
        CreatePath(sUserFolder);
    SetRegistryKey(GetAppString(0).GetString());

    // The compiled dictionary, so the first windows speak the user's language before the
    // configuration is reached; any language there is when the chosen one has no file.
    {
        CLangCache cache;
        if (!cache.LoadLanguage(static_cast<int>(GetLangID()), FALSE))
            cache.LoadLanguage(-1, FALSE);
    }
    // Qt's own windows (the print preview, the file chooser) in the same language.
    platform::UseToolkitLanguage(static_cast<LANGID>(GetLangID()));
    if (!OnLoadLanguage()) {
        m_pSplash.reset();
        AfxMessageBox(u"Startup error 20930", MB_OK);
        return FALSE;
    }
    // Message boxes carry the program's title in the user's language. The profile took its name
    // (the executable's) with the registry key above and keeps it: stored settings stay found.
    if (m_pszAppName == nullptr && m_pszProfileName != nullptr && !GetAppString(4).IsEmpty()) {
        m_strAppName = GetAppString(4);
        m_pszAppName = m_strAppName;
    }
    DisplaySplashScreenMessage(TranslateString(u"Инициализация программы", u"msgProgramInit"));

    InitStaticObjects(srgAll);
    CObject* pIcons = LoadObject(u"iconsmap", RUNTIME_CLASS(CStringVars));
    m_pIconVars.reset(dynamic_cast<CStringVars*>(pIcons));
    if (!m_pIconVars) {
        // Nothing stored (or not the variables): they start empty.
        delete pIcons;
        m_pIconVars = std::make_unique<CStringVars>();
    }
    InitHelpSystem(nullptr);

    if (!OnApplicationInit()) {
        m_pSplash.reset();
        return FALSE;
    }

    const BOOL bMainWindow = CreateMainWindow();
    if (bMainWindow) {
        if (auto* pFrame = dynamic_cast<CMDIFrameWnd*>(m_pMainWnd)) {
            CFrameWnd* pActive = pFrame->GetActiveFrame();
            if (pActive != nullptr && pActive->m_hWnd != nullptr)
                pActive->ShowWindow(SW_SHOWMAXIMIZED);
        }
    }
    InitStaticObjects(srgAccessClasses);
    HideSplashScreen();
    m_pSplash.reset();

    PostToAll(WM_SETTINGSCHANGED, 0, 0);
    CString sMessage;
    sMessage.Format(u"WM_%d", static_cast<int>(WM_SETTINGSCHANGED));
    SendForNotify(sMessage.GetString(), u"");

    // Kept by the framework's own registry functions, so it stays in the registry after the
    // database has taken the profile over.
    const CString sVersion = GetAppString(3);
    if (RegistryGetProfileString(u"State", u"LastAPPVersion", u"") != sVersion) {
        RegistryWriteProfileString(u"State", u"LastAPPVersion", sVersion.GetString());
        CString sQuery;
        sQuery.Format(u"appsendmessage:%d:%d:%d", 273, 57664, 0);
        AddAppQuery(sQuery.GetString(), 10);
    }
    return bMainWindow;
}

void CPelmarApp::ReadSystemSettings() {
    // The 500-byte record older systems know.
    m_ncm = NONCLIENTMETRICS{};
    m_ncm.cbSize = NONCLIENTMETRICS_V1_SIZE;
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, NONCLIENTMETRICS_V1_SIZE, &m_ncm, 0);
    m_bMenuAnimation = m_bKeyboardCues = m_bUIEffects = m_bMenuFade = m_bFlatMenu = FALSE;
    if (m_eOs == osLaterConsumer || m_eOs == osWin2000 || m_eOs == osWinXP)
        ::SystemParametersInfo(SPI_GETMENUANIMATION, 0, &m_bMenuAnimation, 0);
    if (m_eOs == osWin2000 || m_eOs == osWinXP) {
        ::SystemParametersInfo(SPI_GETKEYBOARDCUES, 0, &m_bKeyboardCues, 0);
        ::SystemParametersInfo(SPI_GETUIEFFECTS, 0, &m_bUIEffects, 0);
        ::SystemParametersInfo(SPI_GETMENUFADE, 0, &m_bMenuFade, 0);
    }
    if (m_eOs == osWinXP)
        ::SystemParametersInfo(SPI_GETFLATMENU, 0, &m_bFlatMenu, 0);
}

HINSTANCE CPelmarApp::GetSplashScreenInfo(UINT& nBitmapID, CRect& rcText, LOGFONTW& lf, CRect& rcMargins,
                                          DWORD& crText) {
    (void)nBitmapID;
    (void)rcText;
    (void)lf;
    (void)rcMargins;
    (void)crText;
    return AfxGetResourceHandle();
}

void CPelmarApp::ShowStartupSplash() {
    if (!m_bSplashEnabled)
        return;
    UINT nBitmapID = CSplashScreen::kTerminalBitmap;
    CRect rcText(10, 100, 200, 120);
    LOGFONTW lf{};
    if (auto* pFont = static_cast<CFont*>(GetAppStyleObject(asoInfobarSmallFont)))
        pFont->GetLogFont(&lf);
    CRect rcMargins(1, 1, 1, 1);
    DWORD crText = 0;
    HINSTANCE hInstance = GetSplashScreenInfo(nBitmapID, rcText, lf, rcMargins, crText);
    m_nSplashHidden = 0;
    m_pSplash = std::make_unique<CSplashScreen>();
    if (!m_pSplash->Create(hInstance, nBitmapID, rcText)) {
        m_pSplash.reset();
        return;
    }
    m_pSplash->SetTextColor(crText);
}

void CPelmarApp::HideSplashScreen() {
    if (m_nSplashHidden++ == 0 && m_pSplash != nullptr && m_pSplash->m_hWnd != nullptr)
        m_pSplash->ShowWindow(SW_HIDE);
}

void CPelmarApp::ShowSplashScreen() {
    if (m_nSplashHidden == 0)
        return;
    if (--m_nSplashHidden == 0 && m_pSplash != nullptr && m_pSplash->m_hWnd != nullptr) {
        m_pSplash->ShowWindow(SW_SHOW);
        m_pSplash->RedrawWindow(nullptr, nullptr,
                                RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

void CPelmarApp::DisplaySplashScreenMessage(LPCWSTR pszText) {
    AddAppQuery((u"infomessage:" + CxAppQuery::SafeString(pszText)).GetString(), 0);
}

int CPelmarApp::ExitInstance() {
    // Words learned during the run reach the files only here.
    GetAccLoader()->SaveAll();
    SendForNotify(u"SHUTDOWN", u"");
    const int nResult = CWinAppEx::ExitInstance();
    DeleteTemporaryFiles();
    DeleteOwnedAppPointers();
    PreDestroyStaticObjects();
    return nResult;
}

BOOL CPelmarApp::OnIdle(LONG lCount) {
    ShowErrorIfHas(nullptr, nullptr, nullptr);
    while (!m_postedCommands.empty()) {
        const POSTARRDATA command = m_postedCommands.front();
        m_postedCommands.erase(m_postedCommands.begin());
        if (m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr)
            ::PostMessage(m_pMainWnd->m_hWnd, WM_COMMAND, LOWORD(command.nID), command.lParam);
    }
    RunQueuedAppQueries();
    return CWinAppEx::OnIdle(lCount);
}

BOOL CPelmarApp::PreTranslateMessage(MSG* pMsg) {
    RelayToolTipEvent(pMsg);
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) {
        HWND hTop = pMsg->hwnd != nullptr ? ::GetAncestor(pMsg->hwnd, GA_ROOT) : nullptr;
        CCoWnd* pCoWnd = hTop != nullptr ? GetCoWnd(CWnd::FromHandlePermanent(hTop)) : nullptr;
        if (pCoWnd != nullptr && pCoWnd->CoTranslateAccelerator(hTop, pMsg))
            return TRUE;
    }
    return CWinThread::PreTranslateMessage(pMsg);
}

BOOL CPelmarApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (OnMapCmdToURL(nID, nCode, pHandlerInfo))
        return TRUE;
    return CWinAppEx::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CPelmarApp::PostAppCommand(UINT nID, LONG lParam) {
    m_postedCommands.push_back(POSTARRDATA{nID, lParam});
}

void CPelmarApp::PostToAll(UINT nMessage, WPARAM wParam, LPARAM lParam) {
    if (nMessage == WM_SETTINGSCHANGED)
        OnSettingsChanged();
    for (const auto& [pWnd, pCoWnd] : m_coWnds)
        if (pWnd != nullptr && pWnd->m_hWnd != nullptr)
            ::PostMessage(pWnd->m_hWnd, nMessage, wParam, lParam);
}
