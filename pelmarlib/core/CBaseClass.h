#pragma once
// The roots of the object model. CBaseClass is the root of every window, form, control and
// registrable object: an interface query by number, a state name made of the enclosing co-window's
// state name and the object's own variable name, with typed save and load through the application
// profile or the application's in-memory state map, and a display name. CBaseClass is a virtual base
// of the mix-ins below (and of the co-window), so an object combining several of them has one
// CBaseClass part and one state name.

#include "pelmarlib/core/CxString.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

// Interface ids answered or asked by the roots; they share one numeric space with the system's
// message and group numbers.
enum : UINT {
    idBaseClass = 19147,
    idCoWnd = 19151,
    idStateInString = 19166,
    idRemovebleParent = 19179,
    idOwnWindow = 19230,
};

class CBaseClass;

// What the state path needs of the window side. The framework's co-windows and windows implement it
// and install it with SetStateWindowTree; without one, no object finds a co-window above it.
class IStateWindowTree {
public:
    virtual ~IStateWindowTree() = default;
    // The co-parent of the co-window an object answered for idCoWnd, as its CBaseClass part; null
    // when it has none.
    virtual CBaseClass* GetCoParent(void* pCoWnd) = 0;
    // The parent of the window an object answered for idOwnWindow; null at the top.
    virtual void* GetParentWindow(void* pWnd) = 0;
    // The co-window registered for the window (CPelmarApp::GetCoWnd), as its CBaseClass part; null
    // when the window has none.
    virtual CBaseClass* GetWindowCoWnd(void* pWnd) = 0;
};

// Installs the window side (null removes it); returns the one it replaces.
IStateWindowTree* SetStateWindowTree(IStateWindowTree* pTree);

class CBaseClass {
public:
    CBaseClass() = default;
    CBaseClass(const CBaseClass&) = default;
    CBaseClass& operator=(const CBaseClass&) = default;
    virtual ~CBaseClass();

    // idBaseClass gives this object's CBaseClass part; anything else null. The name is not looked at.
    virtual void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr);
    virtual int RestoreState();
    virtual int StoreState();
    virtual CString GetObjectName();

    // Sets the variable name and the in-memory flag and forgets the cached parent path.
    void SetStateVariableName(LPCWSTR pszName, int bInMemory = 0);
    LPCWSTR GetStateVariableName() const { return m_sStateVariableName.GetString(); }

    // The full state name with the variable name once more, every "\" made "_" (Diary\List gives
    // Diary_ListList). Stored auto-complete dictionaries are named after it, so the doubling stays.
    CString GetBaseName();

protected:
    // The parent path (cached once found) with bParentOnly, else the full state name.
    CString GetStateName(int bParentOnly = 0);

    // Values under an entry of the object's state name. Saves return the value given.
    int SaveBaseState(LPCWSTR pszEntry, int nValue);
    LPCWSTR SaveBaseState(LPCWSTR pszEntry, LPCWSTR pszValue);
    int LoadBaseState(LPCWSTR pszEntry, int nDefault);
    CString LoadBaseState(LPCWSTR pszEntry, LPCWSTR pszDefault);

    // The object's own value: the variable name as the entry of the parent path.
    int SaveBaseState(int nValue);
    LPCWSTR SaveBaseState(LPCWSTR pszValue);
    int LoadBaseState(int nDefault);
    CString LoadBaseState(LPCWSTR pszDefault);

private:
    int SaveInt(const CString& sSection, LPCWSTR pszEntry, int nValue);
    LPCWSTR SaveText(const CString& sSection, LPCWSTR pszEntry, LPCWSTR pszValue);
    int LoadInt(const CString& sSection, LPCWSTR pszEntry, int nDefault);
    CString LoadText(const CString& sSection, LPCWSTR pszEntry, LPCWSTR pszDefault);

    CString m_sParentPath;
    CString m_sStateVariableName;
    int m_bInMemory = 0;
};

// A bare polymorphic root.
class CDataBaseClass {
public:
    virtual ~CDataBaseClass() = default;
};

// An object the application can find by a numeric id while it lives.
class CRemovebleParent : public virtual CBaseClass {
public:
    // With bWithId the application hands out an id; else the id stays -1.
    explicit CRemovebleParent(int bWithId = 0);
    // A copy shares the id and registers nothing.
    CRemovebleParent(const CRemovebleParent& src);
    CRemovebleParent& operator=(const CRemovebleParent& src);
    ~CRemovebleParent() override;

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    LONG GetObjectID() const { return m_nObjectID; }

private:
    LONG m_nObjectID = -1;
};

// The result of a data-exchange step; 4 is the failure whose message is the control's last error.
using DX_RESULT = int;

class CxStateInString;

// Checks a control's value text; its result becomes the control's result.
class CxStateInString_Validator {
public:
    virtual ~CxStateInString_Validator() = default;
    virtual DX_RESULT ValidateStateInString(CxStateInString* pControl, UINT nDlgID, LPCWSTR pszValue) = 0;
};

// The mix-in of controls whose value is exchanged as text.
class CxStateInString : public virtual CBaseClass {
public:
    CxStateInString() = default;
    CxStateInString(const CxStateInString&) = default;
    CxStateInString& operator=(const CxStateInString&) = default;

    virtual DX_RESULT SISSaveState(CxString& sOut) = 0;
    virtual BOOL SISLoadState(LPCWSTR pszText) = 0;
    virtual void SetDXFlags(DWORD dwFlags) { m_dwDXFlags = dwFlags; }

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    DX_RESULT SISSetLastError(LPCWSTR pszText);
    DX_RESULT SISSetLastErrorRequiredField();
    LPCWSTR SISGetLastError() const { return m_sLastError.GetString(); }
    void SISSetValidator(CxStateInString_Validator* pValidator) { m_pValidator = pValidator; }
    CxStateInString_Validator* SISGetValidator() const { return m_pValidator; }
    DWORD GetDXFlags() const { return m_dwDXFlags; }
    int GetAutoGen() const { return m_bAutoGen; }
    void SetAutoGen(int bAutoGen) { m_bAutoGen = bAutoGen; }

private:
    CString m_sLastError;
    DWORD m_dwDXFlags = 0;
    int m_bAutoGen = 0;
    CxStateInString_Validator* m_pValidator = nullptr; // not owned
};
