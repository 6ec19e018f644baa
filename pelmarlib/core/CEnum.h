#pragma once
// Enumerations filled at run time (access rights, configurable lists, colour lists, the database
// library's tables): items by id with a title, description, name and flags; found by name through
// the registry of enumerations.

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CStringReformater.h"
#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/core/EnumSQL.h"
#include "platform/afx/collections/CMap.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CStringVars;

// Enumeration flag keys (the ids of xEnum2Flags).
constexpr int ENUMFLAG_NAME = 18777;
constexpr int ENUMFLAG_DESC = 18778;

// Every CEnum registers itself as a self-registering object; the start-up pass (Init(1)) makes it
// an enumeration that FromName finds.
class CEnum : public CSelfRegisterObject {
public:
    struct ELSTR {
        CString Title;
        int ID = 0;
        CString Desc;
        CString Name;
        int Group = 0;
        int LinkID = 0;
        int PeriodGroup = 0;
        int NoSQLMap = 0;
        CxObj<CxMap<int, CString>*> pFlags; // created by the first SetFlag

        ELSTR() = default;
        ELSTR(const ELSTR&) = delete;
        ELSTR& operator=(const ELSTR&) = delete;

        ELSTR* SetFlag(int key, LPCTSTR pszText);
    };
    using Items = CxMap<int, ELSTR>;

    CEnum();
    CEnum(const CEnum&) = delete;
    CEnum& operator=(const CEnum&) = delete;
    ~CEnum() override;

    // Joins the group of enumerations when nPass is not 0 (the application's start-up pass).
    void Init(int nPass) override;
    // Replaces a numeric text by its rendering; the direction is ignored.
    virtual BOOL ReformateString(CxString& text, REFPARAM form);

    void SetMode(ENUMMODE mode) { m_mode = mode; }
    ENUMMODE GetMode() const { return m_mode; }

    // Adds or overwrites the item; an empty title takes the description.
    ELSTR* Add(int id, LPCTSTR pszTitle, LPCTSTR pszDesc = u"", LPCTSTR pszName = u"");
    ELSTR* Find(int id);
    BOOL CheckID(UINT id);
    int GetCount() const { return m_items.GetCount(); }
    POSITION InitScan() const { return nullptr; }
    BOOL ScanNext(POSITION& pos) const { return m_items.ScanNext(pos); }
    Items::ELSTR* Current(POSITION& pos) const { return m_items.Current(pos); }
    BOOL Remove(int id);
    void RemoveAll();

    void SetEnumName(LPCTSTR pszName, LPCTSTR pszDesc);
    LPCTSTR GetEnumName();
    LPCTSTR GetEnumDesc();
    CEnum& SetFlag(int key, LPCTSTR pszText);
    LPCTSTR GetFlag(int key, LPCTSTR pszDefault = nullptr);
    // The registered enumeration with exactly that name, or null.
    static CEnum* FromName(LPCTSTR pszName);

    LPCTSTR IDToString(int id, LPCTSTR pszDefault = nullptr, int* pFound = nullptr, int = -1);
    BOOL IDToString(DWORD value, CString& out);
    LPCTSTR IDToDesc(int id, LPCTSTR pszDefault = nullptr, int* pFound = nullptr);
    // The id of the item with the title, or -1; the not-found argument gets 1 on a miss.
    int FindString(LPCTSTR pszText, int bIgnoreCase = 0, int* pNotFound = nullptr);
    CString GetSQL(LPCTSTR pszColumn, LPCTSTR pszDefault = u"");
    // Merges the source's items (title, description, group, flags) and takes its mode.
    void CopyFromEnum(CEnum* pSource);

    // Nothing of an enumeration is kept in a bag.
    BOOL Load(CStringVars*) { return TRUE; }
    BOOL Save(CStringVars*) { return TRUE; }

private:
    int m_nCaseMode = 1;
    Items m_items;
    // A stored value of a table nobody configured is one id; bits only when asked for.
    ENUMMODE m_mode = emNumber;
    CxObj<CMap<CString, LPCTSTR, int, int>*> m_pTextIndex;
    CxMap<int, CString> m_flags;
};
