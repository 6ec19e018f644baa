#pragma once
// A bag of named text variables with named child bags and a free list of strings: the system's
// general-purpose parameter record (backup and object-store headers, translation editor objects,
// cross-table links). Names compare ordinally and case-sensitively; a number as a name is its
// "%09d" text. The bag owns its children.
//
// The archive record (Serialize) is written as version 6 and read in versions 1 to 6:
//   6: int32 6; int32 N, byte numeric, N x (name, text value); int32 M, byte numeric,
//      M x (name, child record); string list. A name is an int32 when the group's numeric byte is 1,
//      else a text. The byte is 1 only when every name of the group is the "%09d" text of a number
//      (so "5", " 7" and "" are written as texts and read back unchanged).
//   5: as 4, then the string list.          4: int32 N, N x (text, text); int32 M, M x (text, child).
//   3: as 2, then int32 M, M x (text, child). 2: int32 N, N x (text, string list: its first string).
//   1: int32 S sections, each a text (ignored), int32 N and N x (text, string list).
// Reading empties the bag first; counts are checked against the bytes left and children nest at
// most kMaxDepth deep (CArchiveException); an unknown version raises the user exception.

#include "pelmarlib/core/CxMap.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/Types.h"
#include "platform/base/object/CObject.h"
#include "platform/base/string/CString.h"

class CArchive;

class CStringVars : public CObject {
    DECLARE_SERIAL(CStringVars)
public:
    typedef CxMap<CString, CString> VARMAP;
    typedef CxObjMap<CString, CStringVars*> OBJMAP;

    // Merge and Copy flags.
    enum { mergeVars = 1, mergeObjects = 2 };
    static constexpr int kMaxDepth = 64;

    CStringVars();
    ~CStringVars() override;
    CStringVars(const CStringVars&) = delete;
    CStringVars& operator=(const CStringVars&) = delete;

    void Serialize(CArchive& ar) override;

    // Variables. A long value is stored as "%d", a double as DoubleToString with "%f".
    virtual CString SetVar(LONG nName, LPCTSTR pszValue);
    virtual CString SetVar(LPCTSTR pszName, LPCTSTR pszValue);
    virtual double SetVar(LONG nName, double dValue);
    virtual double SetVar(LPCTSTR pszName, double dValue);
    virtual LONG SetVar(LONG nName, LONG nValue);
    virtual LONG SetVar(LPCTSTR pszName, LONG nValue);
    virtual CString GetVar(LONG nName, LPCTSTR pszDefault) const;
    virtual CString GetVar(LPCTSTR pszName, LPCTSTR pszDefault) const;
    // The value read with ExtStrToD ("," or "." as the separator).
    virtual double GetVar(LONG nName, double dDefault) const;
    virtual double GetVar(LPCTSTR pszName, double dDefault) const;
    // The value read with _wtol (0 when it does not start with a number).
    virtual LONG GetVar(LONG nName, LONG nDefault) const;
    virtual LONG GetVar(LPCTSTR pszName, LONG nDefault) const;
    virtual void Clear();
    virtual BOOL IsVarExists(LPCTSTR pszName) const;
    // Variables only: children and strings do not count.
    virtual BOOL HasData() const;

    // Children. GetObjectW creates an empty child when there is none.
    virtual CStringVars* GetObjectW(LONG nName);
    virtual CStringVars* GetObjectW(LPCTSTR pszName);
    virtual void DeleteObject(LONG nName);
    virtual void DeleteObject(LPCTSTR pszName);
    // Takes ownership; a different child held under the name is deleted.
    virtual CStringVars* InsertObject(LONG nName, CStringVars* pObject);
    virtual CStringVars* InsertObject(LPCTSTR pszName, CStringVars* pObject);
    virtual VARMAP* GetInternal() { return &m_vars; }
    virtual OBJMAP* GetInternalObj() { return &m_objects; }
    virtual VARMAP::CElementsList GetVarList() { return m_vars.GetList(); }
    virtual OBJMAP::CElementsList GetObjList() { return m_objects.GetList(); }
    // The first child in name order whose variable pszName is exactly pszValue; its name goes to
    // *pName when given. Null when there is none (*pName unchanged).
    virtual CStringVars* FindObjectByVarValue(LPCTSTR pszName, LPCTSTR pszValue, CString* pName = nullptr);
    // Clear, then Merge.
    virtual void Copy(const CStringVars* pSource, DWORD dwFlags);
    // mergeVars: the source's variables are set here; mergeObjects: its children are merged into
    // children of the same names, to any depth. The source's strings are always appended.
    virtual void Merge(const CStringVars* pSource, DWORD dwFlags);

    void RemoveObject(LONG nName) { DeleteObject(nName); }
    void RemoveObject(LPCTSTR pszName) { DeleteObject(pszName); }
    CStringArray* GetArray() { return &m_strings; }
    const CStringArray* GetArray() const { return &m_strings; }

    // "%09d": 7 -> "000000007", -5 -> "-00000005".
    static CString LongConvert(LONG nValue);

    // Replaces every placeholder between two delimiters: "child.child.name|default" is the variable
    // of a child bag (children named on the way are created) or the default when it is absent. A
    // placeholder without its closing delimiter runs to the end of the text.
    CString& ReplaceVariables(CString& text, TCHAR cDelimiter);
    // "strvars:" + link name + ":" name "=" value for every variable in name order, escaped.
    CString MakeURL(LPCTSTR pszLinkName) const;
    // Sets the variables of a link made by MakeURL with the same link name. FALSE for another
    // prefix or a part that is not one name and one value; parts before it stay set.
    BOOL UnpackURL(LPCTSTR pszLink, LPCTSTR pszLinkName);

protected:
    VARMAP::ELSTR* GetVarData(LPCTSTR pszName) const;
    // "\" -> "\0", "=" -> "\1", ":" -> "\2", and back.
    static CString SafeURL(const CString& text);
    static CString UnsafeURL(const CString& text);

private:
    void Store(CArchive& ar) const;
    void Load(CArchive& ar, int nDepth);
    // nCount already checked against the bytes left.
    void LoadVariables(CArchive& ar, LONG nCount, BOOL bNumeric);
    void LoadObjects(CArchive& ar, LONG nCount, BOOL bNumeric, int nDepth);
    // Versions 1 to 3: a name and a string list whose first string is the value.
    void LoadListEntries(CArchive& ar);
    CStringVars* LoadChild(CArchive& ar, const CString& name, int nDepth);

    // Lookups move the maps' last-search cache, so const readers use them too.
    mutable VARMAP m_vars;
    mutable OBJMAP m_objects;
    CStringArray m_strings;
};
