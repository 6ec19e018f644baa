#pragma once
// The thread and application objects: the message loop with MFC's idle processing (OnIdle with a
// count that starts at 0 and restarts after each input message), pre-translation along the parents
// of the message's window (installed as the layer's pump filter, so every pump of the layer uses it),
// and the answer to exceptions caught at the window-procedure boundary.

#include "platform/afx/CWnd.h"
#include "platform/afx/collections/Position.h"
#include "platform/base/profile/AppProfile.h"

class CCommandLineInfo;
class CDocManager;
class CDocTemplate;
class CDocument;
class CException;

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    ~CWinThread() override;

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    DWORD m_nThreadID = 0;
    MSG m_msgCur{};

    virtual CWnd* GetMainWnd();
    virtual BOOL InitInstance();
    // The message loop: returns ExitInstance's code once WM_QUIT arrives.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Retrieves one message and dispatches it through the pre-translation; FALSE on WM_QUIT.
    virtual BOOL PumpMessage();
    // TRUE while more idle work is wanted.
    virtual BOOL OnIdle(LONG lCount);
    // Whether the message restarts idle processing (not a repeated mouse move, WM_PAINT, the caret
    // timer, nor a timer's tick within 100 ms of the last idle processing).
    virtual BOOL IsIdleMessage(MSG* pMsg);
    virtual int ExitInstance();
    // An exception caught at a window procedure: the answer of the message. The exception is deleted
    // by the caller afterwards.
    virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);
    // Thread messages (no window) through the thread's own map (ON_THREAD_MESSAGE).
    BOOL DispatchThreadMessageEx(MSG* pMsg);

protected:
    POINT m_ptCursorLast{-1, -1};
    UINT m_nMsgLast = 0;
    ULONGLONG m_tickIdleStarted = 0; // when idle processing last began (the layer's clock)
};

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCTSTR m_pszAppName = nullptr;
    LPCTSTR m_pszRegistryKey = nullptr;
    LPCTSTR m_pszProfileName = nullptr;
    LPCTSTR m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;

    // The profile: with a registry key, "Software\<key>\<profile name>\<section>" of the current
    // user in the layer's profile store; without one, the initialisation-file form under the profile
    // name. The profile name is the application's name unless set before.
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    void SetRegistryKey(UINT nIDRegistryKey);
    virtual UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    virtual BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    virtual CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    virtual BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    // *ppData is allocated with new[] and freed by the caller with delete[].
    virtual BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    virtual BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData, UINT nBytes);

    // Documents: the templates (owned by the document manager) and what the application does with
    // all of them.
    CDocManager* m_pDocManager = nullptr;
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    virtual BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);
    int GetOpenDocumentCount();
    // The framework's new-document, open-document and print set-up commands, for an application's
    // message map: a new document of the first template; a file chosen with the templates'
    // filters opened by the template of its extension; the process's printer settings.
    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();

    // The command line's arguments (platform::GetCommandLineArguments) one by one to the record.
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    // Does what the command line asked: FALSE when it failed or when the program is to end after it
    // (printing, registering). A new document goes through the application's ID_FILE_NEW handler,
    // else OnFileNew; printing opens the file and sends ID_FILE_PRINT_DIRECT to the main window.
    virtual BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    // ID_APP_EXIT: the main window is asked to close, as its close box would.
    void OnAppExit();

    virtual BOOL InitApplication();
    BOOL InitInstance() override;
    int Run() override;
    BOOL OnIdle(LONG lCount) override;
    int ExitInstance() override;

protected:
    CString m_strAppName;
    CString m_strRegistryKey;
    CString m_strProfileName;
    platform::AppProfile m_profile;

private:
    void SyncProfile();

    DECLARE_MESSAGE_MAP()
};

namespace afx_detail {
void DeleteDocManager(CDocManager* pDocManager);
} // namespace afx_detail

// The extended application class: the classic one with the settings the extended framework adds.
// The layer has no task bar of its own, so the task-bar interaction is a setting only.
class CWinAppEx : public CWinApp {
    DECLARE_DYNAMIC(CWinAppEx)
public:
    explicit CWinAppEx(BOOL bResourceSmartUpdate = FALSE) : m_bResourceSmartUpdate(bResourceSmartUpdate) {}

    BOOL m_bResourceSmartUpdate;

    BOOL EnableTaskbarInteraction(BOOL bEnable = TRUE) {
        m_bTaskbarInteraction = bEnable;
        return TRUE;
    }
    BOOL IsTaskbarInteractionEnabled() const { return m_bTaskbarInteraction; }

private:
    BOOL m_bTaskbarInteraction = FALSE;
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
void AfxPostQuitMessage(int nExitCode);
