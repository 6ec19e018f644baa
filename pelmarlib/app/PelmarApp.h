#pragma once
// The application object of the base library. Exactly one exists per process (in practice the main
// program's class derived from it); every deliverable reaches it through g_pThisAPP, which the
// constructor sets and the destructor clears.
//
// The class carries the application's services, grouped as below. What is here now is the
// translation dictionary and the error collection; the splash screen, start-up, idle and shut-down,
// queries, links, documents, registries, notifications, configuration, profiles, the object store,
// fonts and temporary files join the class in their own files (PelmarApp<Service>.cpp) as their
// groups are built.

#include "pelmarlib/core/CxString.h"
#include "platform/afx/collections/CMap.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <memory>
#include <mutex>
#include <unordered_set>

class CAccStringT;
class CCoWnd;
class CWnd;

// The bases come with the framework: class CPelmarApp : public CWinAppEx, public CBaseClass, with
// the run-time class CPelmarApp and the message map of the settings and configuration commands.
class CPelmarApp {
public:
    CPelmarApp();
    virtual ~CPelmarApp();
    CPelmarApp(const CPelmarApp&) = delete;
    CPelmarApp& operator=(const CPelmarApp&) = delete;

    // ---- own virtual operations, in slot order (the rest of the table joins with its services)

    // The application's texts by number (0 the registry key, 2 the short name, 3 the running
    // version, 4 the title, ...); the base has none, the main program answers them.
    virtual CString GetAppString(UINT nIndex);
    // Texts of information tips; the main program supplies them.
    virtual CString GetToolTipText(LPCTSTR pszFirst, LPCTSTR pszSecond);

    // The program's file name without folder and extension (the framework's m_pszExeName once
    // CWinApp is the base).
    LPCTSTR GetExeName() const { return m_sExeName.GetString(); }

    // ---- the application lock: guards the error collection; reentrant on one thread

    void Lock();
    void Unlock();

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

    // ---- running files

    // Opens the file through the shell with the verb; "explore" on a file shows it selected in the
    // file manager. TRUE when the shell accepted it.
    BOOL RunFile(LPCTSTR pszFile, LPCTSTR pszParameters, LPCTSTR pszVerb);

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
    // Shows what was collected as a balloon at the form (or the main window) and clears it. The
    // balloon needs the window side (tool tip, CxDialog, CxFormView), which the framework brings;
    // until then the messages stay collected.
    void ShowErrorIfHas(CCoWnd* pForm = nullptr, CWnd* pControl = nullptr, LPCTSTR pszTitle = nullptr);

private:
    // The framework's map with a look-up that hands out the stored value itself, so a translation
    // is returned without a copy.
    class CDictionary : public CMapStringToString {
    public:
        const CString* PLookup(LPCTSTR key) const;
    };

    const CString& AddEntry(LPCWSTR pszText);

    // The framework's own registry profile functions (CWinApp::GetProfileInt/WriteProfileInt, not
    // the profile manager's). Until CWinApp is the base they keep the values for this object only.
    UINT RegistryGetProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nDefault);
    BOOL RegistryWriteProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nValue);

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

    // ---- stand-in for the registry until the framework's profile functions exist
    CMap<CString, LPCTSTR, int, int> m_registryStandIn;

    // ---- the application lock
    std::recursive_mutex m_lock;
};

// The one application object, null before its construction and after its destruction.
extern CPelmarApp* g_pThisAPP;
