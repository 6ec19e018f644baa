/*
 * Runs the application's message loop with its idle passes and serves its settings, command line
 * and uncaught exceptions. Run alternates OnIdle with PumpMessage until WM_QUIT arrives, which
 * OnMainWindowGone posts once the application's main window is gone. The pump filter installed by
 * the thread object offers messages to PreTranslateMessage before they are dispatched. The free
 * functions find the current thread object through t_pThread and the application through g_pApp,
 * and some have a fallback for a thread without such an object. Profile access goes through
 * SyncProfile, so the settings name is settled before the first read or write.
 */
#include "platform/afx/CWinApp.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/afx/AfxMessageBox.h"
#include "platform/afx/CCommandLineInfo.h"
#include "platform/afx/CDocument.h"
#include "platform/base/except/Exception.h"
#include "platform/base/sys/CommandLine.h"
#include "platform/win/dialogs/PrintSetup.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)
IMPLEMENT_DYNAMIC(CWinAppEx, CWinApp)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
ON_COMMAND(ID_APP_EXIT, &CWinApp::OnAppExit)
END_MESSAGE_MAP()

namespace {

// Each thread sees its own pointer, holding the first CWinThread constructed on that thread; later
// ones do not replace it.
thread_local CWinThread* t_pThread = nullptr;
CWinApp* g_pApp = nullptr;

constexpr UINT kSysTimer = 0x0118; // the caret's blink timer
// MFC's rule gives every timer's tick an idle pass, which updates the commands of every window; the
// program's timers (the change watch's, every tip's animation) tick hundreds of times a second while
// nobody works. Ticks start idle processing at most this often.
constexpr ULONGLONG kTimerIdleIntervalMs = 100;

// TRUE means the message is used up and goes no further.
bool FrameworkPumpFilter(MSG* pMsg) {
    if (pMsg->message == WM_KICKIDLE) {
        return true; // a modal loop's private wake-up, never dispatched
    }
    return AfxPreTranslateMessage(pMsg) != FALSE;
}

// What an exception at a window procedure answers when no thread object takes it.
LRESULT DefaultWndProcException(CException* e, const MSG* pMsg) {
    if (pMsg->message == WM_PAINT) {
        ::ValidateRect(pMsg->hwnd, nullptr); // else WM_PAINT would come back at once
    }
    if (!e->IsKindOf(RUNTIME_CLASS(CUserException))) {
        // A user exception has been reported to the user already; others are reported here.
        TCHAR text[256] = {};
        // The class name is there for every exception; the message follows only when the exception
        // supplies one.
        std::string what = e->GetRuntimeClass()->m_lpszClassName;
        if (e->GetErrorMessage(text, 256)) {
            what += ": " + CString(text).ToUtf8();
        }
        char line[512];
        std::snprintf(line, sizeof line, "exception in the handler of message 0x%04X: %s", pMsg->message,
                      what.c_str());
        // In a test a message box that no script is waiting to answer would block the run, so the
        // failure is reported instead. With a script pending the box is shown.
        if (platform::test::IsTestMode() &&
            platform::test::PendingModalScripts(platform::test::kModalMessageBox) == 0) {
            platform::test::ReportFailure(line); // the failing test names the exception
        } else {
            if (!platform::test::IsTestMode()) {
                std::fprintf(stderr, "%s\n", line);
            }
            // An exception without a text of its own is shown as a general message with its class
            // name.
            CString shown(text);
            if (shown.IsEmpty()) {
                shown.Format(afx_detail::FrameworkText(u"Внутренняя ошибка программы (%s).",
                                                       u"An internal error occurred (%s)."),
                             CString(e->GetRuntimeClass()->m_lpszClassName).GetString());
            }
            AfxMessageBox(shown, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    // -1 for WM_CREATE and FALSE for WM_NCCREATE make the window's creation fail, so that no
    // half-built window stays behind. For other messages 0 is the usual "handled" answer.
    return pMsg->message == WM_CREATE ? -1 : pMsg->message == WM_NCCREATE ? FALSE : 0;
}

} // namespace

namespace afx_detail {

// Drops the thread's pointers to a window that is going, so GetMainWnd cannot return it later.
// Only the application's own main window ends the program; that of another thread object just
// clears the pointer.
void OnMainWindowGone(CWnd* pWnd) {
    CWinThread* pThread = AfxGetThread();
    if (pThread == nullptr) {
        return;
    }
    if (pThread->m_pActiveWnd == pWnd) {
        pThread->m_pActiveWnd = nullptr;
    }
    if (pThread->m_pMainWnd == pWnd) {
        pThread->m_pMainWnd = nullptr;
        if (pThread == AfxGetApp()) {
            ::PostQuitMessage(0); // the application ends with its main window
        }
    }
}

// Takes ownership of the exception: it is deleted here after the handler returns, so an override
// of ProcessWndProcException must neither delete nor keep it.
LRESULT ProcessBoundaryException(const MSG& msg, CException* e) {
    CWinThread* pThread = AfxGetThread();
    const LRESULT result =
        pThread != nullptr ? pThread->ProcessWndProcException(e, &msg) : DefaultWndProcException(e, &msg);
    e->Delete();
    return result;
}

} // namespace afx_detail

CWinThread::CWinThread() {
    afx_detail::InstallFramework();
    m_nThreadID = GetCurrentThreadId();
    if (t_pThread == nullptr) {
        t_pThread = this;
    }
    platform::SetPumpFilter(&FrameworkPumpFilter);
}

CWinThread::~CWinThread() {
    // An object that was never the registered one changes nothing here. The filter is removed only
    // if it is still the framework's, so one the application installed stays.
    if (t_pThread == this) {
        t_pThread = nullptr;
        if (platform::GetPumpFilter() == &FrameworkPumpFilter) {
            platform::SetPumpFilter(nullptr);
        }
    }
}

CWnd* CWinThread::GetMainWnd() {
    // While m_pActiveWnd is set it stands in for the main window, also for AfxGetMainWnd and the
    // pretranslation built on it.
    if (m_pActiveWnd != nullptr) {
        return m_pActiveWnd;
    }
    return m_pMainWnd;
}

BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::ExitInstance() {
    // The last message fetched is WM_QUIT, whose wParam is the exit code given to PostQuitMessage.
    return static_cast<int>(m_msgCur.wParam);
}

int CWinThread::Run() {
    // The layer's other pumps may have been reset meanwhile (tests): the loop needs a filter, but
    // one the application installed stays.
    if (platform::GetPumpFilter() == nullptr) {
        platform::SetPumpFilter(&FrameworkPumpFilter);
    }
    // Starting with idle work brings the commands up to date before the first message.
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    for (;;) {
        // The peek leaves the message in the queue, so idle work stops as soon as input waits and
        // PumpMessage fetches it.
        while (bIdle && !::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (lIdleCount == 0) {
                // IsIdleMessage measures timer ticks against this moment, the start of a round and
                // not of each pass.
                m_tickIdleStarted = ::GetTickCount64();
            }
            if (!OnIdle(lIdleCount++)) {
                bIdle = FALSE;
            }
        }
        // With an empty queue the thread sleeps inside PumpMessage. Messages already waiting are
        // drained before the next idle round, and one of them is enough to restart the count at 0.
        do {
            if (!PumpMessage()) {
                return ExitInstance();
            }
            if (IsIdleMessage(&m_msgCur)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessage(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage() {
    if (!::GetMessage(&m_msgCur, nullptr, 0, 0)) {
        return FALSE;
    }
    platform::TranslateAndDispatch(m_msgCur);
    return TRUE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    // Windows also sends mouse moves without movement, for instance when the windows under the
    // cursor change; counting them would start idle rounds for nothing.
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        // A mouse move to where the cursor already was is no input.
        if (m_ptCursorLast.x == pMsg->pt.x && m_ptCursorLast.y == pMsg->pt.y && pMsg->message == m_nMsgLast) {
            return FALSE;
        }
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    if (pMsg->message == WM_TIMER) {
        // With a round begun at 1000 ms, a tick at 1060 starts none and a tick at 1110 does.
        return ::GetTickCount64() - m_tickIdleStarted >= kTimerIdleIntervalMs;
    }
    return pMsg->message != WM_PAINT && pMsg->message != kSysTimer;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        // Menus and bars bring their commands' state up to date.
        CWnd* pMainWnd = m_pMainWnd;
        if (pMainWnd != nullptr && pMainWnd->m_hWnd != nullptr && pMainWnd->IsWindowVisible()) {
            // Sent at once rather than posted, first to the main window and then to its
            // descendants, so the update itself puts no message in the queue to wake the loop
            // again.
            AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    } else {
        // Frees the temporary objects CWnd::FromHandle makes for windows without one of their own,
        // so such a pointer must not be kept from one message to the next.
        CWnd::DeleteTempMap();
    }
    return lCount < 0;
}

// Looks up a message without a window in the thread's own message map. FALSE, for no entry, lets
// the pretranslation go on.
BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg) {
    const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), pMsg->message, 0, 0);
    if (e == nullptr) {
        return FALSE;
    }
    AFX_MSGCALL call;
    call.message = pMsg->message;
    call.wParam = pMsg->wParam;
    call.lParam = pMsg->lParam;
    return e->pfn(this, call);
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    // Messages from PostThreadMessage have no window, so dispatching would lose them; they are
    // handled here.
    if (pMsg->hwnd == nullptr && DispatchThreadMessageEx(pMsg)) {
        return TRUE;
    }
    CWnd* pMainWnd = AfxGetMainWnd();
    if (CWnd::WalkPreTranslateTree(AfxHwndOf(pMainWnd), pMsg)) {
        return TRUE;
    }
    // A modeless window outside the main window: the main window (its accelerators) gets a last chance.
    if (pMainWnd != nullptr && pMsg->hwnd != nullptr) {
        CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
        // Messages inside the main window have already passed it in the walk above and are not
        // offered twice.
        if (pWnd->GetTopLevelParent() != pMainWnd) {
            return pMainWnd->PreTranslateMessage(pMsg);
        }
    }
    return FALSE;
}

LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG* pMsg) {
    return DefaultWndProcException(e, pMsg);
}

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    if (lpszAppName != nullptr) {
        // m_pszAppName points into the object's own copy, so the caller's string may go away.
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    if (g_pApp == nullptr) {
        g_pApp = this;
    }
}

CWinApp::~CWinApp() {
    afx_detail::DeleteDocManager(m_pDocManager);
    if (g_pApp == this) {
        g_pApp = nullptr;
    }
}

void CWinApp::SyncProfile() {
    // A program may have set the profile name itself; else it is the application's name.
    if (m_pszProfileName == nullptr) {
        // The application name comes first, then the executable's. The choice is kept in
        // m_pszProfileName, so a later change of the application name has no effect on it.
        m_strProfileName = m_pszAppName != nullptr   ? m_pszAppName
                           : m_pszExeName != nullptr ? m_pszExeName
                                                     : u"";
        m_pszProfileName = m_strProfileName;
    }
    // Passed on with each call because the program may point m_pszProfileName elsewhere between
    // two calls.
    m_profile.SetProfileName(m_pszProfileName);
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    m_strRegistryKey = lpszRegistryKey;
    m_pszRegistryKey = m_strRegistryKey;
    m_profile.SetRegistryKey(lpszRegistryKey);
    SyncProfile();
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
    // The key is limited to 255 characters and the terminator.
    TCHAR key[256] = {};
    ::LoadString(nullptr, nIDRegistryKey, key, 256);
    SetRegistryKey(key);
}

// The result is unsigned: a default of -1 comes back as 0xFFFFFFFF and has to be cast to int.
UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
    SyncProfile();
    return m_profile.GetProfileInt(lpszSection, lpszEntry, nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    SyncProfile();
    return m_profile.WriteProfileInt(lpszSection, lpszEntry, nValue);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
    SyncProfile();
    return m_profile.GetProfileString(lpszSection, lpszEntry, lpszDefault);
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
    SyncProfile();
    return m_profile.WriteProfileString(lpszSection, lpszEntry, lpszValue);
}

BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes) {
    SyncProfile();
    return m_profile.GetProfileBinary(lpszSection, lpszEntry, ppData, pBytes);
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes) {
    SyncProfile();
    return m_profile.WriteProfileBinary(lpszSection, lpszEntry, pData, nBytes);
}

BOOL CWinApp::InitApplication() {
    return TRUE;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::Run() {
    return CWinThread::Run();
}

// Pass 0 updates the commands and asks for another; pass 1 clears the temporary windows and
// returns FALSE, which lets Run wait for a message. An override that returns TRUE for longer keeps
// getting passes with rising counts.
BOOL CWinApp::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        CWinThread::OnIdle(lCount);
        return TRUE;
    }
    if (lCount == 1) {
        CWinThread::OnIdle(lCount);
    }
    return lCount < 1;
}

int CWinApp::ExitInstance() {
    return static_cast<int>(m_msgCur.wParam);
}

CWinApp* AfxGetApp() {
    return g_pApp;
}

// Without a registered object the UI thread falls back to the application, and other threads get
// null. The application may be missing too, so callers check the result.
CWinThread* AfxGetThread() {
    if (t_pThread != nullptr) {
        return t_pThread;
    }
    return platform::IsUiThread() ? g_pApp : nullptr;
}

CWnd* AfxGetMainWnd() {
    CWinThread* pThread = AfxGetThread();
    return pThread != nullptr ? pThread->GetMainWnd() : nullptr;
}

void AfxPostQuitMessage(int nExitCode) {
    ::PostQuitMessage(nExitCode);
}

BOOL AfxPreTranslateMessage(MSG* pMsg) {
    if (CWinThread* pThread = AfxGetThread()) {
        return pThread->PreTranslateMessage(pMsg);
    }
    // With no thread object there is no main window to stop at, and the walk gets null in its
    // place.
    return CWnd::WalkPreTranslateTree(nullptr, pMsg);
}

BOOL AfxPumpMessage() {
    if (CWinThread* pThread = AfxGetThread()) {
        return pThread->PumpMessage();
    }
    MSG msg{};
    if (!::GetMessage(&msg, nullptr, 0, 0)) {
        return FALSE;
    }
    platform::TranslateAndDispatch(msg);
    return TRUE;
}

BOOL AfxIsIdleMessage(MSG* pMsg) {
    if (CWinThread* pThread = AfxGetThread()) {
        return pThread->IsIdleMessage(pMsg);
    }
    // No idle round is timed without a thread object, so timer ticks and repeated mouse moves
    // count as idle messages here.
    return pMsg->message != WM_PAINT && pMsg->message != kSysTimer;
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    const std::vector<std::u16string> arguments = platform::GetCommandLineArguments();
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::u16string& argument = arguments[i];
        // A lone "-" or "/" is an ordinary parameter. "/p" is passed on as "p" with the flag set.
        const BOOL bFlag = argument.size() > 1 && (argument[0] == u'/' || argument[0] == u'-') ? TRUE : FALSE;
        rCmdInfo.ParseParam(argument.c_str() + (bFlag ? 1 : 0), bFlag,
                            i + 1 == arguments.size() ? TRUE : FALSE);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // Sent as a command first, so that a handler the program has for ID_FILE_NEW takes it; the
        // framework's own version is the fallback. Success is judged by whether a main window
        // exists afterwards.
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr)) {
            OnFileNew();
        }
        return m_pMainWnd != nullptr ? TRUE : FALSE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr ? TRUE : FALSE;
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        if (rCmdInfo.m_nShellCommand == CCommandLineInfo::FilePrintTo) {
            // Reads the whole setup and writes it back with only the printer changed, keeping the
            // other settings.
            platform::PrinterSetup setup = platform::GetPrinterSetup();
            setup.printer = rCmdInfo.m_strPrinterName.GetString();
            platform::SetPrinterSetup(setup);
        }
        if (OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr && m_pMainWnd != nullptr) {
            // SendMessage returns after the command has been handled, so the FALSE below does not
            // overtake it.
            m_pMainWnd->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
        }
        return FALSE; // the program ends once the file is printed
    case CCommandLineInfo::AppRegister:
    case CCommandLineInfo::AppUnregister:
        return FALSE; // nothing is registered with this platform; the program only ends
    case CCommandLineInfo::FileDDE:
    case CCommandLineInfo::FileNothing:
        return TRUE;
    }
    return TRUE;
}

void CWinApp::OnAppExit() {
    if (m_pMainWnd != nullptr && m_pMainWnd->GetSafeHwnd() != nullptr) {
        // Closing the main window instead of quitting lets it refuse, for example over unsaved
        // changes. WM_QUIT follows from OnMainWindowGone once the window is really gone.
        m_pMainWnd->SendMessage(WM_CLOSE);
    }
}
