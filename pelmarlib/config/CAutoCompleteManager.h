#pragma once
// Named word dictionaries behind auto-complete edit controls. The application holds them by name
// (CPelmarApp::AllocateACC); a control hands its manager the typed text and asks it for
// suggestions on every change. The in-memory dictionary learns words with usage counts, caps their
// number and keeps them in a ".dic" compound file; the enumeration dictionary suggests the titles
// of an enumeration and learns nothing; the loader saves every dictionary it loaded at exit.

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/CxMap.h"
#include "platform/afx/AfxTypes.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CAutoCompleteControl;
class CEnum;

class CAutoCompleteManager : public CAboutSelfReg {
    DECLARE_DYNAMIC(CAutoCompleteManager)
public:
    CAutoCompleteManager() = default;

    void Init(int bFirstPass) override;
    BOOL SelfRegExec(LONG nParam) override;
    // "Словарь автозаполнения "<description>", версия <version>", translated.
    CString GetAboutString() override;

    // Lets a manager complete a chosen word itself; FALSE lets the control do it.
    virtual BOOL ACCManagerCompleteWord(CAutoCompleteControl* pControl, LPCWSTR pszWord);
    virtual void OnAddAutoCompleteWord(LPCWSTR pszWord) = 0;
    // End of a batch of learned words.
    virtual BOOL OnApplyAutoCompleteAdd() = 0;
    // Offers suggestions for the text to the control at the point.
    virtual BOOL OnEditBoxChange(CAutoCompleteControl* pControl, LPCWSTR pszText, CPoint pt) = 0;
    // Learns every token longer than 2 characters of the text cut at the delimiters.
    virtual BOOL SaveAutoCompleteString(LPCWSTR pszText, LPCWSTR pszDelimiters);
    // Returns the number of words held before; trims at once.
    virtual int SetMaxWordsCount(int nCount) = 0;
    // A control wants to detach; TRUE lets it go.
    virtual BOOL OnCloseAutoCompleControl(CAutoCompleteControl* pControl) = 0;
    virtual BOOL LoadDictionary(LPCWSTR pszName) = 0;
    virtual BOOL SaveDictionary(LPCWSTR pszName) = 0;
    // Every word as text.
    virtual BOOL LoadToString(CString& sOut) = 0;

    CAutoCompleteManager* SetAutoAddString(LPCWSTR pszText) {
        m_sAutoAdd = pszText;
        return this;
    }
    LPCWSTR GetAutoAddString() const { return m_sAutoAdd.GetString(); }
    void SetVersionInfo(LPCWSTR pszText) { m_sVersion = pszText; }
    void GetVersionInfo(CString& sOut) const { sOut = m_sVersion; }
    CString GetDescription() const { return m_sDescription; }
    void SetDescription(LPCWSTR pszText) { m_sDescription = pszText; }

protected:
    CString m_sAutoAdd;
    CString m_sVersion;
    CString m_sDescription;
};

class CInMemoryAutoCompleteManager : public CAutoCompleteManager {
    DECLARE_DYNCREATE(CInMemoryAutoCompleteManager)
public:
    struct STR {
        int nCount = 0;
        CString sWord; // the form learned last
    };
    using Words = CxMap<CString, STR>;

    enum : DWORD { flCapitalize = 0x1 };

    CInMemoryAutoCompleteManager();
    explicit CInMemoryAutoCompleteManager(int nMaxWords);

    void OnAddAutoCompleteWord(LPCWSTR pszWord) override;
    BOOL OnApplyAutoCompleteAdd() override;
    BOOL OnEditBoxChange(CAutoCompleteControl* pControl, LPCWSTR pszText, CPoint pt) override;
    int SetMaxWordsCount(int nCount) override;
    BOOL OnCloseAutoCompleControl(CAutoCompleteControl* pControl) override;
    BOOL LoadDictionary(LPCWSTR pszName) override;
    BOOL SaveDictionary(LPCWSTR pszName) override;
    BOOL LoadToString(CString& sOut) override;

    void SetFlags(DWORD dwFlags) { m_dwFlags = dwFlags; }
    DWORD GetFlags() const { return m_dwFlags; }
    void SetMaxShown(int nCount) { m_nMaxShown = nCount; }
    const Words& GetWords() const { return m_words; }
    int GetWordsCount() const;

    // The file a dictionary of the name is read from: the user's copy, else the program's; empty
    // when neither exists.
    static CString FindDictionaryFile(LPCWSTR pszName);
    // The file a dictionary of the name is saved to (the user's copy).
    static CString GetDictionaryFile(LPCWSTR pszName);

protected:
    // The key a word is held under: lower-cased when case is ignored.
    static CString MakeKey(LPCWSTR pszWord);
    // Removes the least used entries while more than the maximum are held.
    void Trim();
    BOOL InternalLoad(LPCWSTR pszPath);

    Words m_words;
    int m_nMaxWords;
    int m_nMaxShown = 10;
    DWORD m_dwFlags = 0;
};

// Suggests the titles of an enumeration; learns, loads and saves nothing.
class CEnumAutoComplete : public CInMemoryAutoCompleteManager {
    DECLARE_DYNCREATE(CEnumAutoComplete)
public:
    CEnumAutoComplete() = default;

    void SetEnum(CEnum* pEnum) { m_pEnum = pEnum; }
    CEnum* GetEnum() const { return m_pEnum; }

    BOOL OnEditBoxChange(CAutoCompleteControl* pControl, LPCWSTR pszText, CPoint pt) override;
    BOOL SaveAutoCompleteString(LPCWSTR pszText, LPCWSTR pszDelimiters) override;
    BOOL LoadDictionary(LPCWSTR pszName) override;
    BOOL SaveDictionary(LPCWSTR pszName) override;
    BOOL OnCloseAutoCompleControl(CAutoCompleteControl* pControl) override;

private:
    CEnum* m_pEnum = nullptr; // not owned
};

// Remembers the dictionaries loaded by name and saves them all at exit.
class CInMemoryAutoCompleteManagerLoader {
public:
    CInMemoryAutoCompleteManagerLoader() = default;
    CInMemoryAutoCompleteManagerLoader(const CInMemoryAutoCompleteManagerLoader&) = delete;
    CInMemoryAutoCompleteManagerLoader& operator=(const CInMemoryAutoCompleteManagerLoader&) = delete;

    // Finds or creates the named dictionary, loads its file and sets its flags; a name loaded
    // before does nothing.
    void Load(LPCWSTR pszName, LPCWSTR pszDescription, DWORD dwFlags);
    // Load for every item in ascending id order: description as name, title as description, the
    // low 16 bits of the id as flags.
    void LoadFromEnum(CEnum* pEnum);
    void SaveAll();

    const CStringArrayX& GetNames() const { return m_names; }

private:
    CStringArrayX m_names;
};
