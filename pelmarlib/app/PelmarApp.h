#pragma once
// The application object of the base library. Exactly one exists per process (in practice the main
// program's class derived from it); every deliverable reaches it through g_pThisAPP, which the
// constructor sets and the destructor clears.
//
// The class carries the application's services, grouped as below. What is here now is the
// translation dictionary, the error collection, the in-memory state, the registries of objects,
// co-windows and dynamic menu items, the passes over the self-registered objects and the
// application queries; the splash screen, start-up, idle and shut-down, links, documents,
// notifications, configuration, profiles, the object store, fonts and temporary files join the
// class in their own files (PelmarApp<Service>.cpp) as their groups are built.

#include "pelmarlib/app/CxProfileManager.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CCriticalSectionX.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/CxString.h"
#include "platform/afx/CWinApp.h"
#include "platform/afx/collections/CMap.h"
#include "platform/afx/collections/Position.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/Types.h"
#include "platform/base/profile/Registry.h"
#include "platform/win/sys/SystemParameters.h"
#include "platform/base/string/CString.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CAccStringT;
class CCoWnd;
class CDrawer;
class CPPToolTip;
class CPoint;
struct MSG;
class CFile;
class CObject;
class CSelfRegisterObjectBase;
class CxNdxFile;
class CxNotifyProcessor;
class xCfgBase2;
class CStringVars;
struct CRuntimeClass;
class CWnd;
class CFrameWnd;
class CRect;
class CSplashScreen;
class CDocument;
class CView;
class CStringArrayX;
class CStringVars;
class CxMultiDocTemplate;
struct OpenDocumentData_;
class CFont;
struct LOGFONTW;
class CAutoCompleteManager;
class CInMemoryAutoCompleteManagerLoader;

// The framework's extended application first, the interface-query mix-in second.
class CPelmarApp : public CWinAppEx, public CBaseClass {
    DECLARE_DYNAMIC(CPelmarApp)
public:
    CPelmarApp();
    virtual ~CPelmarApp();
    CPelmarApp(const CPelmarApp&) = delete;
    CPelmarApp& operator=(const CPelmarApp&) = delete;

    // ---- own virtual operations, in slot order (the rest of the table joins with its services)

    // ==== appcore: start-up hooks
    // The language the start-up needs; FALSE ends the start-up with "Startup error 20930".
    virtual BOOL OnLoadLanguage();
    // The program's own initialisation; FALSE ends the start-up (the hook reports its failure).
    virtual BOOL OnApplicationInit();
    // Creates and shows the main window. The base has none to make (the main program's class
    // replaces it), so the start-up of the base class alone ends FALSE.
    virtual BOOL CreateMainWindow();
    // ==== end appcore

    // The application's texts by number (0 the registry key, 2 the short name, 3 the running
    // version, 4 the title, ...); the base has none, the main program answers them.
    virtual CString GetAppString(UINT nIndex);
    // Texts of information tips; the main program supplies them.
    virtual CString GetToolTipText(LPCTSTR pszFirst, LPCTSTR pszSecond);

    // ==== appcore: registries, links and documents
    virtual void OnSettingsChanged();
    // "CDrawer", "CThemeHelperST" and "CPPDrawManager" are the application's own; else a registered
    // name's pointer, else null.
    virtual void* GetAppPointer(LPCWSTR pszName);
    virtual UINT GetWindowIcon();
    // The icon registered for the command; 0 when none.
    virtual UINT GetCommandIcon(UINT nCommand);
    // The parts of an "x:" link; TRUE when handled (also when handling ended in a collected error).
    virtual BOOL OnProcessURLEx(CStringArrayX& parts);
    // The last resort for a link: the active document, else the "not handled" error.
    virtual BOOL OnProcessURL(LPCWSTR pszLink);
    // Lets the program open special documents itself; the base does not.
    virtual BOOL OnProcessOpenDoc(CRuntimeClass* pViewClass, CStringArrayX& parts);
    // A chosen command mapped to a query runs it; with pHandlerInfo only tells that it would.
    virtual BOOL OnMapCmdToURL(UINT nID, int nCode, AFX_CMDHANDLERINFO* pHandlerInfo);
    // Where the program starts its help; the base has none.
    virtual void InitHelpSystem(LPCWSTR pszText);
    // ==== end appcore

    // idBaseClass gives the CBaseClass part, 20014 and 20015 the application object.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // The program's file name without folder and extension (the framework's m_pszExeName).
    LPCTSTR GetExeName() const { return m_pszExeName != nullptr ? m_pszExeName : u""; }

    // ---- the application lock: guards the error collection; reentrant on one thread

    void Lock();
    void Unlock();
    // Tests: a function called on a thread right after it let the lock go from its outermost hold,
    // where another thread may take it. Answers the one before.
    using LockFreedHook = void (*)();
    static LockFreedHook SetLockFreedHook(LockFreedHook hook);

    // ---- live worker threads, kept under the application lock

    void RegisterBgThread(CObject* pThread);
    void UnregisterBgThread(CObject* pThread);
    int GetBgThreadCount();

    // ---- translation dictionary

    // The shown text for a source text; the key names the caller and takes no part in the lookup.
    // The result is the dictionary's value or pszText itself, valid while the entry (or the caller's
    // text) lives. With bAdd a missing text is entered: "text~context" as the part before the "~",
    // any other text as itself.
    LPCWSTR TranslateString(LPCWSTR pszText, LPCWSTR pszKey = nullptr, BOOL bAdd = TRUE);
    // An 8-bit text in the thread's ANSI code page; always added.
    LPCWSTR TranslateString(LPCSTR pszText, LPCWSTR pszKey = nullptr);
    // The translation with [bold], [underline], [red], [blue] and their closing forms made HTML. A
    // translation that comes from outside is escaped first, so only that markup becomes tags.
    CxString TranslateStringEx(LPCWSTR pszText, LPCWSTR pszKey = nullptr);
    // The text's translation; else the key's translation, which the text is then mapped to; else
    // the key.
    LPCWSTR TranslateStringKey(LPCWSTR pszText, LPCWSTR pszKey);
    void MapString(LPCWSTR pszText, LPCWSTR pszTranslation);
    // Empties pMap and copies every entry into it.
    void GetDictionary(CMapStringToString* pMap);
    CMapStringToString* GetDictionary();
    // Replaces the dictionary by a copy of the map, every value cut before its first "~".
    void SetDictionary(const CMapStringToString* pMap);
    void ClearDictionary();
    // Translates the backquoted parts of a text and drops the backquotes.
    CString PreTranslateXML(LPCWSTR pszText);

    // String resources from the module chain; empty when there is none.
    CString LoadStringW(UINT nID);
    CString LoadStringAndTranslate(UINT nID);

    // The interface language: "Interface"/"DefaultLanguage" in the registry (never through the
    // profile manager, so it is known before the database is reached), read once and cached.
    UINT GetLangID();
    void SetLangID(UINT nID);
    // The configuration's languages once one is loaded, else those with a compiled language file.
    void GetLangList(CxArray<int>& ids);

    // ---- temporary files and running files (PelmarAppFiles.cpp)

    // "t", the running number of GetID (at least four hexadecimal digits) and the processor clock in
    // hexadecimal; no folder, no extension.
    CString GetTempName();
    // Creates <folder>\<prefix>(<temp name>).<extension> (without a prefix <temp name>.<extension or
    // "tmp">) in the folder, the system's temporary folder for null, the current folder for "". The
    // path is remembered and deleted at program end. Null when the file cannot be made.
    virtual CFile* OpenTempFile(LPCTSTR pszPrefix = nullptr, LPCTSTR pszExtension = nullptr,
                                LPCTSTR pszFolder = nullptr);
    // Closes and deletes the file object. Without bDelete returns the file's full path; with it the
    // file is deleted (and forgotten once deleted) and the result is empty.
    virtual CString CloseTempFile(CFile* pFile, BOOL bDelete);
    // Opens the file through the shell with the verb, maximised, owned by the main window; "explore"
    // on a file shows it selected in the file manager. TRUE when the shell accepted it.
    BOOL RunFile(LPCTSTR pszFile, LPCTSTR pszParameters, LPCTSTR pszVerb);
    // Opens a folder, or a file with its handler; with bShowInFolder a file is shown selected in its
    // folder instead. When the desktop cannot (no handler, no file manager) the user is told, at once
    // or when the desktop gives up later. TRUE when the desktop accepted it.
    BOOL OpenOnDesktop(LPCTSTR pszPath, BOOL bShowInFolder);
    // The desktop's late refusals (an opener that gave up) are told to the user while the
    // application object exists, and to the watcher of that path.
    static void WatchDesktopFailures(BOOL bOn);
    // What the user is told when the desktop has no program for the path (its native form).
    static CString GetDesktopFailureText(LPCTSTR pszNativePath);
    // A window that said the desktop opened a path learns once when the desktop gives up on it
    // later; a new watch of the path replaces the old one. Forget before the window goes.
    void WatchDesktopOpen(const CString& sNativePath, std::function<void()> onFailure);
    void ForgetDesktopOpen(const CString& sNativePath);
    // Runs and forgets the watch of the path; FALSE when nobody watched it.
    BOOL TellDesktopWatcher(const CString& sNativePath);
    // ---- end of temporary files and running files

    // ---- error collection

    // Collects the message (with the system error's code and text on a second line when dwSysError
    // is not 0) unless the same message was collected since the last clearing; returns the message
    // as built. Once the collected text passes 1024 characters new messages are remembered but not
    // appended. Any thread may call it.
    CString AddErrorMessage(LPCWSTR pszText, DWORD dwSysError = 0);
    BOOL HasErrors();
    // With bClear the collection is emptied under the same hold of the lock as the copy.
    CString GetErrorMessage(BOOL bClear = FALSE);
    void ClearErrors();
    // Shows what was collected as one balloon and clears it: at the control (a dialog's or form
    // view's OK button, else the focused window) of the form's window, or of the main window without
    // a form. With no window or no balloon to show it the messages stay collected.
    void ShowErrorIfHas(CCoWnd* pForm = nullptr, CWnd* pControl = nullptr, LPCTSTR pszTitle = nullptr);

    // ---- balloon tips (PelmarAppErrors.cpp); user-interface thread only

    // The title (translated "Ошибка" when null) over the text, at the point or the window's centre.
    void ShowErrorTip(CWnd* pWnd, LPCTSTR pszText, CPoint* pPoint = nullptr, LPCTSTR pszTitle = nullptr);
    // The text alone at the window's centre.
    void ShowInfoTip(CWnd* pWnd, LPCTSTR pszText);
    // Made on first use; its window is (re)made under the main window whenever it does not exist.
    CPPToolTip* GetToolTip();
    // PreTranslateMessage hands every message here; nothing happens until the tool tip exists.
    BOOL RelayToolTipEvent(MSG* pMsg);

private:
    // Shows the prepared HTML at the point; FALSE when the tool tip has no window to show it in.
    BOOL ShowHelpTip(const CString& sText, POINT pt);
    struct ToolTipDeleter {
        void operator()(CPPToolTip* p) const;
    };
    std::unique_ptr<CPPToolTip, ToolTipDeleter> m_pToolTip;

public:
    // ---- end of balloon tips

    // ---- profile back end (PelmarAppProfile.cpp)
    // The framework's profile operations, each passed unchanged to the installed profile manager;
    // framework code that asks the application for its profile reaches the manager too.

    UINT GetProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nDefault) override;
    BOOL WriteProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nValue) override;
    CString GetProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault = nullptr) override;
    BOOL WriteProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue) override;
    // *ppData is allocated with new[]; the caller frees it with delete[].
    BOOL GetProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE* ppData, UINT* pBytes) override;
    BOOL WriteProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE pData, UINT nBytes) override;
    // Values that every user of the installation sees.
    virtual BOOL WriteAllUsersString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue);
    virtual CString GetAllUsersString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault);
    // Takes ownership of a newly made manager and deletes the one installed before (never pass the
    // installed one). Until a manager is installed the default one (the registry) serves.
    void SetProfileManager(CxProfileManager* pManager);

    // Session state beside the core's text and number forms below: "1" or "" for a flag; a number
    // read as a C decimal; the default only for an absent key.
    BOOL SesSaveStateBool(LPCWSTR pszKey, BOOL bValue);
    int SesLoadState(LPCWSTR pszKey, int nDefault);
    BOOL SesLoadStateBool(LPCWSTR pszKey, BOOL bDefault);
    void SesClearState(LPCWSTR pszKey);
    // ---- end of profile back end

    // ---- object store (PelmarAppObjects.cpp)
    // Object files are block containers (CxNdxFile) holding "dbxVersion" (the format, 2), "dbxName",
    // "dbxHeader" (a CStringVars, when given) and "dbxData" (the object, compressed).

    // Saves under %AppData%\data\<name>, or at the path itself with bFullPath (folder macros
    // expanded either way); an existing file becomes <path>.bak, replacing an older one.
    BOOL SaveObject(LPCTSTR pszName, CObject* pObject, BOOL bFullPath = FALSE,
                    CStringVars* pHeader = nullptr);
    // Finds <name> in %AppData%\data (where SaveObject writes), then in %AppData% itself, then in
    // %ModulePath%\data (the installed copies), or takes the path as given with bFullPath; null without a
    // message when there is no such file. With ppHeader the header of a format-2 file is handed to the caller
    // (who owns it); with bHeaderOnly too the result is *ppHeader and the object is not read. Null on any
    // failure, reported to the collected errors.
    CObject* LoadObject(LPCTSTR pszName, CRuntimeClass* pClass, BOOL bFullPath = FALSE,
                        CStringVars** ppHeader = nullptr, BOOL bHeaderOnly = FALSE);
    // The descriptive blocks of a container the caller opened. A stored name other than pszName is
    // reported but accepted; with pVars the header must be there and pVars gets a copy of it.
    BOOL LoadHeader(CxNdxFile* pFile, LPCTSTR pszName, CStringVars* pVars);
    BOOL SaveHeader(CxNdxFile* pFile, LPCTSTR pszName, LONG nVersion, CStringVars* pVars);
    // Maps each lower-cased file name matching the mask in %ModulePath%\data, then %AppData%\data
    // (which wins), to its full path; entries already in the map stay. Returns the map's count.
    int FindObjects(CMapStringToString& map, LPCTSTR pszMask);
    // ---- end of object store

    // ---- in-memory state: never written anywhere, gone with the application object

    int SesSaveState(LPCWSTR pszKey, int nValue);
    LPCWSTR SesSaveState(LPCWSTR pszKey, LPCWSTR pszValue);
    CString SesLoadState(LPCWSTR pszKey, LPCWSTR pszDefault);
    BOOL SesLookupState(LPCWSTR pszKey, CString& sValue);

    // ---- objects with ids

    // Records the object with its kind; with bWantID also under a new id (never -1, never one in
    // use), which is returned; else -1.
    LONG RegisterObject(CBaseClass* pObject, LPCWSTR pszKind, BOOL bWantID);
    // Removes the object and, unless nID is -1, the id. The kind is not used.
    void UnregisterObject(CBaseClass* pObject, LPCWSTR pszKind, LONG nID);
    CBaseClass* FindObject(LONG nID);
    BOOL IsObjectExists(CBaseClass* pObject, LPCWSTR pszKind);
    // Which interface object stands for a framework object.
    void MapObj2Base(CObject* pObject, CBaseClass* pBase);
    void UnmapObj2Base(CObject* pObject);
    using CBaseClass::GetBaseClass;
    CBaseClass* GetBaseClass(CObject* pObject);
    // A process-unique number.
    UINT GetID();

    // ---- co-windows

    void CoWndRegisterSelf(CWnd* pWnd, CCoWnd* pCoWnd);
    // Gives back the co-window's dynamic menu ids first; FALSE when the window was not registered.
    BOOL CoWndUnregisterSelf(CWnd* pWnd);
    CCoWnd* GetCoWnd(CWnd* pWnd);

    // ---- dynamic menu items

    // A known key gets its id back (its owner unchanged); else the oldest freed id, else a new one.
    UINT RegisterDynMenuItem(LPCWSTR pszKey, CCoWnd* pOwner);
    // The key of an id; empty for an unknown id.
    CString FindDymMenuItem(UINT nID);
    CCoWnd* GetDynMenuItemCoWnd(UINT nID);
    void UnregisterDynMenuItem(UINT nID);
    void UnregisterDynMenuCoWnd(CCoWnd* pOwner);

    // ---- static (self-registered) objects

    // Init on every member of the group in registration order: 1 for srgAll (also meant by 0 and
    // -1), 0 for any other group.
    void InitStaticObjects(UINT nGroup);
    // SelfRegExec on the members in order until one returns FALSE.
    void ExecStaticObjects(UINT nGroup, LONG nParam);
    POSITION StaticObjects_InitScan() { return nullptr; }
    // Moves to the next entry of the group (0: any); FALSE at the end.
    BOOL StaticObjects_ScanNext(POSITION& pos, UINT nGroup);
    // The object at a position ScanNext gave; any other position throws the invalid-argument
    // exception.
    CSelfRegisterObjectBase* StaticObjects_GetObject(POSITION pos);
    // The exit pass: PreDestroy on every entry in registration order (an object in two groups is
    // called twice).
    void PreDestroyStaticObjects();

    // ---- application queries

    // Tokens run 1, 2, 3, ... in the order verbs are first seen.
    UINT RegisterToken(LPCWSTR pszVerb);
    // (UINT)-1 for an unknown verb.
    UINT GetToken(LPCWSTR pszVerb);
    // Returns the registration number (never reused).
    UINT RegisterAppQueryProcessor(CxAppQuery* pProcessor, UINT nToken, int nPriority);
    // Takes the processor off every token; the number is not used.
    void UnregisterAppQueryProcessor(CxAppQuery* pProcessor, UINT nHandle);
    // Countdown 0 runs the query at once and returns OnAppQuery's result; else it is queued for that
    // many idle passes (without the extra data) and 0 is returned.
    int AddAppQuery(LPCWSTR pszQuery, int nCountdown = 0, CxAppQuery::AQED* pExtra = nullptr);
    // 1 when some processor handled the query, else 0.
    int OnAppQuery(LPCWSTR pszQuery, CxAppQuery::AQED* pExtra = nullptr);
    // The idle pass over the queue: every countdown goes down by one and the queries that reach 0
    // run, in queue order; one queued meanwhile is counted in the same pass.
    void RunQueuedAppQueries();

    // The application's own processor of its verbs.
    class CxAppQuery_WinApp;

    // ==== appcore: start-up, idle, shut-down, commands
    // Start-up: the passes over the static objects around the main window, the settings-changed
    // broadcast and the About box on the first run of a new version.
    BOOL InitInstance() override;
    // Shut-down: dictionaries saved, "SHUTDOWN" sent, the framework's exit, temporary files and owned
    // application pointers gone, then PreDestroy on every static object.
    int ExitInstance() override;
    // Collected errors shown, posted commands sent to the main window, queued queries counted down.
    BOOL OnIdle(LONG lCount) override;
    // The balloon tool tip sees every message first; key presses go to the accelerators of the
    // top-level co-window before the framework's.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // A command mapped to a query first, then the framework's routing.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // The next idle pass posts the command to the main window as WM_COMMAND.
    void PostAppCommand(UINT nID, LONG lParam);
    // The full-edit level from "%ModulePath%\fulleditlevel.cfg" (0 without the file).
    UINT IsFullEditMode() const { return m_nFullEditLevel; }
    // For message 32773 OnSettingsChanged first; then posted to every co-window's window.
    void PostToAll(UINT nMessage, WPARAM wParam, LPARAM lParam);

    // ---- links (PelmarAppLinks.cpp)
    // TRUE when the link was handled (also when handling ended in a collected error).
    BOOL ProcessURL(LPCWSTR pszLink);
    // An "http:" link through the desktop's handler; FALSE when it could not be started.
    BOOL ProcessHttpLink(const CString& sLink);
    // Maps a menu command to the query it runs; (UINT)-1 maps nothing.
    void RegisterCmdToURL(UINT nID, LPCWSTR pszQuery);
    // The default value of a registry key (at most 260 bytes); returns the result of opening it.
    LONG GetRegKey(HKEY hRoot, LPCWSTR pszSubKey, CString& sValue);

    // ---- documents (PelmarAppDocuments.cpp)
    // A multiple-document template for the view class, found later by the name of any of its three
    // classes; the framework's template list owns it.
    void RegisterDocTemplate(UINT nIDResource, CRuntimeClass* pViewClass, CRuntimeClass* pDocClass,
                             CRuntimeClass* pFrameClass);
    // Null (with a collected message) when the view class has no template.
    CxMultiDocTemplate* FindTemplate(CRuntimeClass* pViewClass);
    // The first step: an open document with the document string, or a new one in a new frame.
    CDocument* PreOpenDocument(LPCWSTR pszDocString, CRuntimeClass* pViewClass, OpenDocumentData_& request);
    // The second step: a new document initialised and shown, a found one activated.
    CDocument* OpenDocument(OpenDocumentData_& request);
    // Both steps; *pCreated tells whether the document is new.
    CDocument* OpenDocument(LPCWSTR pszDocString, CRuntimeClass* pViewClass, int* pCreated = nullptr);
    // A further frame for an open document; null when the view class has no template or it fails.
    CFrameWnd* CreateNewDocumentFrame(CDocument* pDoc, CFrameWnd* pOther, CRuntimeClass* pViewClass);

    // ---- named pointers, command icons, icon variables
    CBaseClass* RegisterAppPointer(LPCWSTR pszName, CBaseClass* pObject, BOOL bOwned);
    void* RegisterAppPointer(LPCWSTR pszName, void* pPointer);
    // FALSE when the name is not registered; an owned object is deleted.
    BOOL UnregisterAppPointer(LPCWSTR pszName);
    void RegisterCommandIcon(UINT nCommand, UINT nIcon);
    void ResetIconMap();
    // The icon recorded for a variable icon id; else the first icon provider's answer (then
    // recorded); else the id itself.
    UINT GetVarIcon(UINT nID);
    CStringVars* GetIconVars() { return m_pIconVars.get(); }
    // The accelerator table from the module chain, kept in load order; FALSE when there is none.
    BOOL LoadAcceleratorsW(UINT nIDResource);
    const std::vector<HACCEL>& GetAcceleratorTables() const { return m_accelerators; }
    // Descriptions kept under "first~second" (a form and its control).
    void AddControlDescription(LPCWSTR pszFirst, LPCWSTR pszSecond, LPCWSTR pszDescription);
    CString GetControlDescription(LPCWSTR pszFirst, LPCWSTR pszSecond);
    // The main frame (21099) writes the text into its status bar; FALSE without one. A worker
    // thread's text is handed to the user-interface thread, which writes it on a timer (TRUE).
    BOOL WriteStatusBar(LPCWSTR pszText);
    // FALSE when the window is no co-window; else the co-window activates itself.
    BOOL ActivateWindow(CWnd* pWnd);
    BOOL ActivateWindow(HWND hWnd);
    // The text goes to the splash window through the query "infomessage:".
    void DisplaySplashScreenMessage(LPCWSTR pszText);
    // What the start-up's splash window shows: the module holding the picture, the picture, the
    // progress line's rectangle, its font, margins and colour. The base gives the resource module
    // and changes none of the values.
    virtual HINSTANCE GetSplashScreenInfo(UINT& nBitmapID, CRect& rcText, LOGFONTW& lf, CRect& rcMargins,
                                          DWORD& crText);
    // Whether the start-up shows a splash window (it does unless turned off before).
    void EnableSpashScreen(BOOL bEnable) { m_bSplashEnabled = bEnable; }
    // Nested: the first call hides the splash window, later ones are only counted.
    void HideSplashScreen();
    // Undoes one HideSplashScreen; the last one shows the splash window again, repainted at once.
    void ShowSplashScreen();
    // The splash window while the start-up runs; null otherwise.
    CSplashScreen* GetSplashScreen() const { return m_pSplash.get(); }

    // ---- operating system, set once in the constructor from the system version
    enum EOs {
        osOlderConsumer = 0, // platform 1, version 4.0
        osLaterConsumer = 1, // platform 1, above 4.0
        osNT4 = 2,           // NT family up to version 4
        osWin2000 = 3,       // 5.0
        osWinXP = 4,         // 5.1 and 5.2
        osVista = 5,         // 6 or later
        osOther = 6,
    };
    EOs GetOs() const { return m_eOs; }
    BOOL IsWin50() const { return m_eOs == osLaterConsumer || m_eOs == osWin2000 || m_eOs == osWinXP; }
    BOOL IsWin2K() const { return m_eOs == osWin2000 || m_eOs == osWinXP; }
    BOOL IsWinXP() const { return m_eOs == osWinXP; }
    BOOL IsWinVista() const { return m_eOs == osVista; }
    // The menu and effect settings read at start-up (menu animation, keyboard cues, interface
    // effects, menu fade, flat menus); FALSE unless the system kind has them.
    BOOL m_bMenuAnimation = FALSE;
    BOOL m_bKeyboardCues = FALSE;
    BOOL m_bUIEffects = FALSE;
    BOOL m_bMenuFade = FALSE;
    BOOL m_bFlatMenu = FALSE;
    // ==== end appcore

    // ---- notification bus (PelmarAppNotify.cpp): keys are "first::second", upper-cased

    void RequestForNotify(CxNotifyProcessor* pProcessor, LPCWSTR pszFirst, LPCWSTR pszSecond);
    // A null second name makes the key the first name alone.
    void UnrequestForNotify(CxNotifyProcessor* pProcessor, LPCWSTR pszFirst, LPCWSTR pszSecond);
    void SendForNotify(LPCWSTR pszFirst, LPCWSTR pszSecond);

    // ---- fonts, colours and style objects (PelmarAppFonts.cpp)

    // Ids 0 to 16 are the built-in fonts, made from the default GUI font on first request (11 to 14
    // follow the "FontSize" options at every call); registered fonts have ids from RegisterFont.
    // Any other id gives font 0. Never null.
    virtual CFont* GetFont(UINT nID);
    // The colour of an xAppColors id, from the theme drawer.
    virtual COLORREF GetColor(UINT nColorID);
    // The id of the font for the whole record (all 92 bytes); an equal record gets the same id and
    // creates nothing. Ids are never below 17 and never 0xFFFFFFFF.
    UINT RegisterFont(LOGFONTW* pLogFont);
    // Uses of registered fonts; built-in, 0xFFFFFFFF and unknown ids are ignored. The release that
    // takes the count from 1 to 0 deletes the font.
    void UseFont(UINT nID);
    void ReleaseFont(UINT nID);

    // Style objects, indexed by AppStyleObjects. An entry holds a number, a text of its own or an
    // object (deleted by the entry when it owns it).
    struct ASO_STR {
        ASO_STR() = default;
        ASO_STR(const ASO_STR&) = delete;
        ASO_STR& operator=(const ASO_STR&) = delete;
        ~ASO_STR();
        void* pPayload = nullptr;
        int bOwnsObject = 0;
        int bIsText = 0;
    };
    void SetAppStyleObject(int nIndex, DWORD nValue);
    void SetAppStyleObject(int nIndex, LPCWSTR pszText);
    void SetAppStyleObject(int nIndex, CObject* pObject, BOOL bOwns);
    // Null at or beyond the end of the table and for an empty slot; a number comes back cast as
    // the pointer, a text as the pointer to its characters.
    CObject* GetAppStyleObject(int nIndex);

    // The application's one theme drawer, also its pointer "CDrawer"; never null.
    CDrawer* GetDrawer() const { return m_pDrawer.get(); }

protected:
    // Deletes every font of the table; the application's destruction calls it.
    void ClearFontsList();

public:
    // ---- end of fonts, colours and style objects

    // ---- configuration (PelmarAppConfig.cpp)

    // Parses the signed configuration of the profile ("appSharedSettings"/"Configuration") into a
    // new object from OnCreateConfigObject, installs the dictionary of the interface language
    // (read from "Lng.<id>"), rebuilds that language's compiled file and sends mqConfigLoaded. The
    // object becomes the application's configuration when it verified; otherwise there is none and
    // the errors are collected. Interactive: the splash shows the step, a failure keeps the
    // application's configuration and offers the package dialog until a configuration verifies or
    // the user cancels (FALSE). With no signing key at all nothing can be verified: interactive,
    // the configuration is taken only when the user answers Yes to a question that says so (No
    // ends with FALSE, without the dialog); otherwise it is not taken.
    BOOL LoadConfig(BOOL bInteractive = FALSE);
    // A new empty configuration object of the program's class in place of the current one.
    void EmptyConfig();
    // The package dialog, opened again after each change of language; FALSE when cancelled (with
    // the message "Конфигурация не загружена") or when it cannot be shown.
    BOOL OpenConfigLoadDialog();
    // A new configuration object of the program's class, owned by the caller; the base has none.
    virtual xCfgBase2* OnCreateConfigObject();
    // A configuration has become the application's; the base does nothing.
    virtual void OnConfigChanged();
    // The package of this deployment's own signed configuration (a path), which the package dialog
    // offers; empty when the deployment names none, as in the base.
    virtual CString GetDeploymentPackage();
    xCfgBase2* GetConfig() const { return m_pConfig.get(); }

    // The tips store: a tip text by name (help keys of form controls). An unknown name gives the
    // default unchanged.
    CString GetTip(LPCWSTR pszName, LPCWSTR pszDefault);
    void SetTip(LPCWSTR pszName, LPCWSTR pszText);

private:
    // 1 loaded, 0 not verified, -1 no configuration class, -2 unverifiable and refused by the user.
    int LoadStoredConfig(BOOL bInteractive);
    CMapStringToString m_tips;
    struct ConfigDeleter {
        void operator()(xCfgBase2* pConfig) const;
    };
    std::unique_ptr<xCfgBase2, ConfigDeleter> m_pConfig;
    // ---- end of configuration

public:
    // ---- auto-complete dictionaries (PelmarAppAutoComplete.cpp)

    // The dictionary registered under the name (exact comparison). A name not registered yet is
    // entered with a manager made from the class (which must derive from CAutoCompleteManager),
    // given the description and Init(1); with a null class, or a class that is no manager, null.
    // The application owns the managers until it is destroyed.
    CAutoCompleteManager* AllocateACC(LPCWSTR pszName, CRuntimeClass* pClass = nullptr,
                                      LPCWSTR pszDescription = nullptr);
    // The name's manager in use: a registered one is kept (pManager, when not the same, is deleted);
    // otherwise pManager is registered and owned.
    CAutoCompleteManager* RegisterACC(LPCWSTR pszName, CAutoCompleteManager* pManager);
    // The registered managers by name.
    std::map<CString, CAutoCompleteManager*> GetACCMap() const;
    // Loads the named dictionary once through the application's loader (flags 0).
    void LoadAccDic(LPCWSTR pszName, LPCWSTR pszDescription);
    // The loader whose dictionaries ExitInstance saves.
    CInMemoryAutoCompleteManagerLoader* GetAccLoader();
    // The registry in registration order: the name and the manager of entry i (null past the end).
    int GetAccCount() const;
    CAutoCompleteManager* GetAccAt(int i, CString* pName = nullptr) const;

private:
    struct AccRegistry;
    struct AccRegistryDeleter {
        void operator()(AccRegistry* p) const;
    };
    AccRegistry& Acc();
    std::unique_ptr<AccRegistry, AccRegistryDeleter> m_pAcc;
    // ---- end of auto-complete dictionaries

protected:
    // Style objects 2 to 5: the information bar's fonts and their colour (made by InitInstance).
    void MakeInfoBarFonts();

private:
    struct QueryProcessor {
        CxAppQuery* pProcessor;
        UINT nNumber;
    };
    // The processor with the registration number among those of the token, other than the
    // application's own; null when none.
    CxAppQuery* FindQueryProcessor(UINT nToken, UINT nNumber);
    bool IsQueryProcessorOf(UINT nToken, CxAppQuery* pProcessor);

    // The framework's map with a look-up that hands out the stored value itself, so a translation
    // is returned without a copy.
    class CDictionary : public CMapStringToString {
    public:
        const CString* PLookup(LPCTSTR key) const;
    };

    const CString& AddEntry(LPCWSTR pszText);

    // ---- profile back end: the framework's own profile functions (CWinApp's, never the overrides
    // above, which go to the manager): the default manager keeps per-user values through them, and
    // what the application keeps through them itself ("Interface"/"DefaultLanguage") stays in the
    // registry also after the database has taken the profile over.
    friend class CxProfileManager;
    UINT RegistryGetProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nDefault) {
        return CWinApp::GetProfileInt(pszSection, pszEntry, nDefault);
    }
    BOOL RegistryWriteProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nValue) {
        return CWinApp::WriteProfileInt(pszSection, pszEntry, nValue);
    }
    CString RegistryGetProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault) {
        return CWinApp::GetProfileString(pszSection, pszEntry, pszDefault);
    }
    BOOL RegistryWriteProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue) {
        return CWinApp::WriteProfileString(pszSection, pszEntry, pszValue);
    }
    BOOL RegistryGetProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE* ppData, UINT* pBytes) {
        return CWinApp::GetProfileBinary(pszSection, pszEntry, ppData, pBytes);
    }
    BOOL RegistryWriteProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE pData, UINT nBytes) {
        return CWinApp::WriteProfileBinary(pszSection, pszEntry, pData, nBytes);
    }
    CxProfileManager& ProfileManager();
    std::unique_ptr<CxProfileManager> m_pProfileManager;
    // ---- end of profile back end

    // Storage of m_pszExeName.
    CString m_sExeName;

    // ---- language
    UINT m_nLangID = static_cast<UINT>(-1);
    CDictionary m_dictionary;
    // Translation may run on any thread that collects an error with a code, so the dictionary's
    // table is guarded; the values handed out stay where they are.
    std::recursive_mutex m_dictionaryLock;

    // ---- errors
    std::unique_ptr<CAccStringT> m_pErrors;
    std::unordered_set<UINT> m_errorCrcs;

    // ---- registries
    CMapStringToString m_sessionState;
    std::unordered_map<CBaseClass*, CString> m_objects;
    std::unordered_map<LONG, CBaseClass*> m_objectIds;
    LONG m_nLastObjectID = 0;
    std::unordered_map<CObject*, CBaseClass*> m_obj2Base;
    UINT m_nNextID = 0;
    std::unordered_map<CWnd*, CCoWnd*> m_coWnds;
    UINT m_nNextDynMenuID = 40000;
    std::deque<UINT> m_freedDynMenuIDs;
    std::map<CString, UINT> m_dynMenuByKey;
    std::unordered_map<UINT, CString> m_dynMenuKeys;
    std::unordered_map<UINT, CCoWnd*> m_dynMenuOwners;

    // ---- queries
    std::map<CString, UINT> m_tokens;
    // token -> priority (ascending) -> processors in registration order
    std::map<UINT, std::map<int, std::vector<QueryProcessor>>> m_queryProcessors;
    UINT m_nLastQueryNumber = 0;
    struct QueuedQuery {
        CString sQuery;
        int nCountdown;
    };
    std::vector<QueuedQuery> m_queryQueue;
    CCriticalSectionX m_queryLock;
    std::unique_ptr<CxAppQuery_WinApp> m_pAppQuery;

    // ==== appcore
    DECLARE_MESSAGE_MAP()
    // Commands 5172 and 5175: the settings dialog and loading the configuration.
    void OnSettings();
    void OnLoadConfig();
    // Every file OpenTempFile made that is still listed, whether or not it still exists
    // (PelmarAppFiles.cpp).
    void DeleteTemporaryFiles();
    // Every named pointer registered as owned is deleted; the entries stay.
    void DeleteOwnedAppPointers();
    // The part-wise form of a link, with the parsers as the last resort.
    BOOL ProcessOpenDocLink(const CString& sLink, const CString& sRest);
    // The view's selection window (the current tab's, or the list's) starts select mode for the
    // requester with that id; a requester that is gone is collected with the place's number.
    void StartLinkSelectMode(CView* pView, const CString& sRequester, const CString& sValue, LPCWSTR pszPlace,
                             bool bCurrentTab);
    void CollectRequesterNotFound(LPCWSTR pszPlace);
    BOOL ProcessIdLink(const CString& sNumber);
    BOOL ProcessOpenFolderLink(const CString& sFolder);
    BOOL AskParsers(CString& sLink);
    BOOL AskParsersEx(CStringArrayX& parts);

    struct POSTARRDATA {
        UINT nID;
        LONG lParam;
    };
    std::vector<POSTARRDATA> m_postedCommands;
    UINT m_nFullEditLevel = 0;
    EOs m_eOs = osOther;
    BOOL m_bNT = FALSE;
    NONCLIENTMETRICS m_ncm{};
    std::vector<HACCEL> m_accelerators;
    std::unordered_map<CString, CString> m_controlDescriptions;
    // Reads the non-client metrics and the flags the system kind offers.
    void ReadSystemSettings();
    // The splash window of the start-up from what GetSplashScreenInfo gives, when it is enabled.
    void ShowStartupSplash();
    std::unordered_map<UINT, UINT> m_commandIcons;
    std::unordered_map<UINT, CString> m_commandQueries;
    std::unique_ptr<CStringVars> m_pIconVars;
    struct AppPointer {
        BOOL bOwned = FALSE;
        CBaseClass* pObject = nullptr; // set when owned may be deleted
        void* pPointer = nullptr;
    };
    std::map<CString, AppPointer> m_appPointers;
    // Class name (document, view or frame) to template; the framework's list owns the templates.
    std::map<CString, CxMultiDocTemplate*> m_templatesByName;
    // ==== end appcore
    // ---- fonts, colours and style objects (made on first use; PelmarAppFonts.cpp)
    struct DrawingTables;
    struct DrawingTablesDeleter {
        void operator()(DrawingTables* p) const;
    };
    DrawingTables& Drawing();
    std::unique_ptr<DrawingTables, DrawingTablesDeleter> m_pDrawing;
    std::unique_ptr<CDrawer> m_pDrawer;
    // ---- end of fonts, colours and style objects

    // ---- the application lock
    std::recursive_mutex m_lock;
    int m_nLockDepth = 0; // changed only by the thread that holds m_lock
    std::unordered_set<CObject*> m_bgThreads;

    // ---- splash window of the start-up
    std::unique_ptr<CSplashScreen> m_pSplash;
    BOOL m_bSplashEnabled = TRUE;
    int m_nSplashHidden = 0;

    // ---- temporary files (PelmarAppFiles.cpp)
    std::vector<CString> m_tempFiles;
    std::map<std::u16string, std::function<void()>> m_desktopWatchers;
    // ---- end of temporary files

    // ---- notification bus (PelmarAppNotify.cpp)
    // key -> processor -> removed mark; marked entries go when the outermost send ends.
    std::map<CString, std::map<CxNotifyProcessor*, BOOL>> m_notifyMap;
    int m_nNotifyDepth = 0;
    BOOL m_bNotifyRemovalPending = FALSE;
    std::recursive_mutex m_notifyLock;
    // ---- end of notification bus
};

// The one application object, null before its construction and after its destruction.
extern CPelmarApp* g_pThisAPP;
