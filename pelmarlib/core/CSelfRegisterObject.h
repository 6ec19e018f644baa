#pragma once
// Self-registration: static objects of every deliverable enter one process-wide registry when they
// are constructed and leave it in their destructor. Each object joins numbered groups; the
// application walks a group in registration order (start-up Init, parameterised SelfRegExec, the
// PreDestroy pass at exit). The registry lives in the base library, so objects of every library and
// of the program land in the same one.

#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxArray.h"
#include "platform/afx/collections/Position.h"
#include "platform/base/Types.h"
#include "platform/base/object/CObject.h"
#include "platform/base/string/CString.h"

class CMenu;
class CStringArrayX;

// Registration groups.
enum : UINT {
    srgAll = 18781,          // every CSelfRegisterObject (start-up pass, Init(1))
    srgAboutModules = 18782, // CModulesInfo
    srgAboutDevs = 18783,    // CDevsInfo
    srgAboutSupport = 18784, // CSupportInfo
    srgAccessClasses = 18785,
    srgWhatsNew = 18786,
    srgIconProviders = 18789,
    srgURLParsers = 18790,   // CURLParserSelfRegister
    srgSettingsTabs = 18791, // CSettingsSelfReg
    srgDocTypes = 18792,
    srgEnums = 18793,
    srgOptionPages = 18795,
    srgMainMenuExt = 18796, // CMainMenuExt
    srgSchemaUpdaters = 18799,
    srgTables = 18800,
    srgAfterDatabase = 18801,
    srgSQLEditForms = 18802,
    srgReportFields = 22046,
};

// Interface ids of the registration objects.
enum : UINT {
    idSelfRegisterBase = 19181,
    idSelfRegisterObject = 19182,
    idSelfRegisterAny = 19183,
};

class CGlobalRegisterObject {
public:
    struct ELSTR {
        int m_nParam = 0;
        CObject* m_pObject = nullptr; // not owned
        UINT m_nGroup = 0;
    };

    // Creates the registry on the first registration.
    static void RegisterObject(CObject* pObject, UINT nGroup, int nParam = 0);
    // Removes every entry of the object; the registry goes away with its last entry.
    static void UnregisterObject(CObject* pObject);

    void RegisterObjectNS(CObject* pObject, UINT nGroup, int nParam);
    // The next entry after pos (the 1-based index of the entry last returned; null starts at the
    // front) whose group is nGroup (0: any group); pos then names it. Null at the end, pos unchanged.
    ELSTR* GetNext(POSITION& pos, UINT nGroup);
    // The entry at a position GetNext gave; null for any other.
    ELSTR* GetAt(POSITION pos);
    int GetCount() const { return static_cast<int>(m_entries.GetSize()); }

private:
    CxObjArray<ELSTR*> m_entries;
};

// The process's registry, null while no object is registered.
extern CGlobalRegisterObject* s_pGlobalRegisterObject;
extern BOOL s_bGlobalRegisterObjectExists;

class CSelfRegisterObjectBase : public CObject, public CBaseClass {
    DECLARE_DYNAMIC(CSelfRegisterObjectBase)
public:
    // bFirstPass: 1 in the start-up pass over srgAll (join groups here), 0 in the pass of an own group.
    virtual void Init(int bFirstPass) = 0;
    virtual BOOL SelfRegExec(LONG nParam);
    virtual void PreDestroy();

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    CSelfRegisterObjectBase() = default;
    // Joins a group of its own (from Init(1)); an object already in the group is not entered twice,
    // so a repeated start-up pass does not double the group's members.
    void JoinGroup(UINT nGroup);
};

class CSelfRegisterObject : public CSelfRegisterObjectBase {
    DECLARE_DYNAMIC(CSelfRegisterObject)
public:
    CSelfRegisterObject();
    ~CSelfRegisterObject() override;

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
};

// ---- registration classes of the base library

// Adds its items to the main window's menu whenever a child frame finds that menu changed.
class CMainMenuExt : public CSelfRegisterObject {
    DECLARE_DYNAMIC(CMainMenuExt)
public:
    void Init(int bFirstPass) override;
    virtual int ExtendMainMenu(CMenu* pMenu) = 0;
};

// One row of the About box.
class CAboutSelfReg : public CSelfRegisterObject {
    DECLARE_DYNAMIC(CAboutSelfReg)
public:
    virtual CString GetAboutString() = 0;
};

class CModulesInfo : public CAboutSelfReg {
    DECLARE_DYNAMIC(CModulesInfo)
public:
    void Init(int bFirstPass) override;
    virtual CString GetModuleName() = 0;
};

class CDevsInfo : public CAboutSelfReg {
    DECLARE_DYNAMIC(CDevsInfo)
public:
    void Init(int bFirstPass) override;
};

// Its text is split into lines at each "~".
class CSupportInfo : public CAboutSelfReg {
    DECLARE_DYNAMIC(CSupportInfo)
public:
    void Init(int bFirstPass) override;
};

// A tab of the settings dialog; members join srgSettingsTabs in their Init(1).
class CSettingsSelfReg : public CSelfRegisterObject {
    DECLARE_DYNAMIC(CSettingsSelfReg)
public:
    void Init(int bFirstPass) override;
    virtual CString GetTabTitle() = 0;
    virtual CRuntimeClass* GetTabClass() = 0;
    virtual UINT GetTabIcon() = 0;
};

// A link parser; members join srgURLParsers in their Init(1). A member that handles parts of an
// "x:" link removes the parts it used.
class CURLParserSelfRegister : public CSelfRegisterObject {
    DECLARE_DYNAMIC(CURLParserSelfRegister)
public:
    virtual BOOL ParseURL(CString& sLink) = 0;
    virtual BOOL ParseURLEx(CStringArrayX& parts);
};
