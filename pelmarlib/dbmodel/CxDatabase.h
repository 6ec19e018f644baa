#pragma once
// The schema in memory: the database object knows every table, a table its fields, detail tables
// (sub-tables), flags and fixed condition, a field its column expression, type, title and the joins
// it needs when selected. Column texts use "{TABLE}" for the owning table and join aliases in
// braces; the statement builder replaces them.

#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxObj.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <cstdarg>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CEnum2;
class CFile;
class CStringArray;
class CxExecuter;
class CxSQL;
class CxTable;
class CxDatabase;

enum : UINT { idCxTable = 19159 };

// How a table's records are picked: from a flat list, or from a tree of its folders (the SQL
// combo opens its tree drop-down for the latter).
enum TableTypes { ttList = 0, ttTree = 1 };

// Field types are the bits of the FieldType enumeration (BuiltinEnums.h), held as DWORD.
// Link modes stored with LinkData: the program passes 0, the database library 1.
using FKMODE = int;

// Integers in a set, ended by the first value not above 0 in the variadic forms.
class CxFlagSet {
public:
    void SetFlag(int nFlag) { m_flags.insert(nFlag); }
    void SetFlagList(int nFirst, va_list args);
    int IsFlagSet(int nFlag) const { return m_flags.count(nFlag) ? 1 : 0; }

private:
    std::unordered_set<int> m_flags;
};

// The part of a code or name before its first backquote: the rest is the suffix that an import
// from another organisation adds to keep the stored value apart from the local ones.
CString GetCodeBeforeBackquote(const CString& code);
// What to store for a code or name edited as its part before the backquote: the stored value,
// suffix and all, while the typed text is that part; else the typed text.
CString CodeToStore(const CString& typed, const CString& stored);

class CxField {
public:
    // One join the field needs when selected.
    struct SxJ {
        CxTable* pTable = nullptr;
        CString sAlias; // a name in braces, such as "{CLIEXT}"
        CString sOn;    // may use "{TABLE}" for the field's table and the alias
        int bLeft = 1;
        DWORD dwFlags = 0; // bit 1: not a reference for the deletion check
        // "%s.%d.%s.%s" of the joined table's full name, the LEFT flag, the condition and the alias.
        CString GetKey() const;
    };

    CxField(UINT nID, LPCTSTR pszColumn, LPCTSTR pszTitle);
    CxField(const CxField&) = delete;
    CxField& operator=(const CxField&) = delete;

    CxTable* GetTable() const { return m_pTable; }
    UINT GetID() const { return m_nID; }
    LPCTSTR GetTitle() const { return m_sTitle; }
    // The description, or the title when there is none.
    LPCTSTR GetDescription() const;
    void SetDescription(LPCTSTR pszText) { m_sDescription = pszText; }
    DWORD GetType() const { return m_type; }
    DWORD GetFieldType() const;
    CString GetTableName() const;
    LPCTSTR GetColumn() const { return m_sColumn; }
    int HasJoins() const { return m_joins.empty() ? 0 : 1; }
    const std::vector<std::unique_ptr<SxJ>>& GetJoins() const { return m_joins; }
    void* GetDirData() const { return m_pDirData; }
    CxField* SetDirData(void* pData) {
        m_pDirData = pData;
        return this;
    }
    void SetACC(LPCTSTR pszKey) { m_sACC = pszKey; }
    LPCTSTR GetACC() const { return m_sACC; }
    void SetToolTip(LPCTSTR pszText) { m_sToolTip = pszText; }
    LPCTSTR GetToolTip() const { return m_sToolTip; }
    CxField* SetFlags(int nFlag, ...);
    CxField* SetFlag(int nFlag) {
        m_flags.SetFlag(nFlag);
        return this;
    }
    int IsFlagSet(int nFlag) const { return m_flags.IsFlagSet(nFlag); }

    // Appends a LEFT JOIN the field needs; returns the field so a definition reads as one chain.
    CxField* LeftJoin(CxTable* pTable, LPCTSTR pszAlias, LPCTSTR pszOn, DWORD dwFlags = 0);
    CxField* LinkData(CxField* pFirst, CxField* pSecond, FKMODE mode);

    // An unexecuted executer (made with new) selecting "*" where the field equals the value.
    CxExecuter* FindRecordsWhere(LONG nValue, CxSQL* pSQL = nullptr);
    CxExecuter* FindRecordsWhere(LPCTSTR pszValue, CxSQL* pSQL = nullptr);
    // The field in the row with the ROWID; the default or a message naming the row when none.
    CString FieldValueByROWID(LONG nRowID, LPCTSTR pszDefault = nullptr, CxSQL* pSQL = nullptr);

    // The column with "{TABLE}" made the owner's full name.
    CString GetUpdateSQLFieldName() const;
    // The column with "{TABLE}" made the given text; unchanged for null.
    CString GetSelectSQL(LPCTSTR pszTable = nullptr) const;
    // A plain column of its own table.
    int IsRealField() const;
    // What a user reads of a stored value of the field: a name or code (the folder-name field, or a
    // reference shown by the other row's name) without the suffix that an import gave it.
    CString ShownText(const CString& stored) const;
    // Type names split at blanks, "|", tabs and line feeds, or-ed; -1 when a word is no type name.
    static DWORD StringToType(LPCTSTR pszText);

private:
    friend class CxTable;

    CxTable* m_pTable = nullptr;
    CString m_sColumn;
    CString m_sTitle;
    CString m_sDescription;
    DWORD m_type = 0;
    std::vector<std::unique_ptr<SxJ>> m_joins;
    CxFlagSet m_flags;
    void* m_pDirData = nullptr;
    CString m_sACC;
    CString m_sToolTip;
    UINT m_nID = 0;
};

class CxTable : public CBaseClass {
public:
    struct SxSubTable {
        CxTable* pTable = nullptr;
        CString sCondition; // "{TABLE}" the detail table, "{MAINTABLE}" this one
    };

    // Registers the table with the schema object in g_pDatabase, which must exist.
    CxTable(LPCTSTR pszName, LPCTSTR pszTitle, LPCTSTR pszInternalName, LPCTSTR pszWhere = nullptr);
    // A copy of the texts only (no fields, sub-tables or open URL), not registered with the schema.
    explicit CxTable(const CxTable* pSource);
    ~CxTable() override;
    CxTable(const CxTable&) = delete;
    CxTable& operator=(const CxTable&) = delete;

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    virtual TableTypes GetTableType() = 0;

    // The schema prefix followed by the name.
    CString GetTableName() const;
    LPCTSTR GetTableInternalName() const { return m_sInternalName; }
    LPCTSTR GetWhere() const { return m_sWhere; }
    LPCTSTR GetTableDesc() const { return m_sTitle; }
    LPCTSTR GetOpenURL() const { return m_sOpenURL; }
    int IsCopy() const { return m_bCopy; }

    // With an enumeration and the Enum bit in the type the column becomes the enumeration's SQL
    // expression for it; the enumeration is kept as the field's editor data either way.
    CxField* RegisterField(UINT nID, LPCTSTR pszColumn, LPCTSTR pszTitle, DWORD type,
                           CEnum2* pEnum = nullptr);
    CxField* FindField(LPCTSTR pszColumn) const;
    // The first field whose type has every bit of the given type.
    CxField* FindField(DWORD type) const;
    CxField* FindFieldByID(UINT nID) const;
    const std::vector<std::unique_ptr<CxField>>& GetFields() const { return m_fields; }
    CxField* GetUpdateIDField() const { return m_pUpdateIDField; }

    CxTable* RegisterSubTable(CxTable* pTable, LPCTSTR pszCondition);
    int UnregisterSubTable(CxTable* pTable);
    const std::vector<std::unique_ptr<SxSubTable>>& GetSubTables() const { return m_subTables; }

    CxTable* LinkData(CxField* pFirst, CxField* pSecond, FKMODE mode);
    CxTable* SetFlags(int nFlag, ...);
    CxTable* SetFlag(int nFlag) {
        m_flags.SetFlag(nFlag);
        return this;
    }
    int IsFlagSet(int nFlag) const { return m_flags.IsFlagSet(nFlag); }

    CxExecuter* FindRecordsWhere(CxField* pField, LONG nValue, CxSQL* pSQL = nullptr);
    CxExecuter* FindRecordsWhere(CxField* pField, LPCTSTR pszValue, CxSQL* pSQL = nullptr);
    // The Select field in the row; the default when the table has no Select field.
    CString FieldValueByROWID(LONG nRowID, LPCTSTR pszDefault = nullptr, CxSQL* pSQL = nullptr);

    // A plain identifier becomes "{TABLE}." + the text; anything else stays as written.
    static CString PrepareColumn(LPCTSTR pszColumn);

protected:
    CString m_sName;
    CString m_sOpenURL;
    CString m_sWhere;
    CString m_sTitle;
    CString m_sInternalName;

private:
    std::map<UINT, std::vector<CxField*>> m_fieldsByID;
    std::vector<std::unique_ptr<CxField>> m_fields;
    CxField* m_pUpdateIDField = nullptr;
    std::unordered_map<std::u16string, CxField*> m_fieldsByColumn;
    std::vector<std::unique_ptr<SxSubTable>> m_subTables;
    CxFlagSet m_flags;
    int m_bCopy = 0;
};

class CxDatabase {
public:
    class CxFieldsArray : public std::vector<CxField*> {
    public:
        // The first field of exactly that type, or with bAnyBit one sharing a bit with it.
        CxField* FindByType(DWORD type, int bAnyBit = 0) const;
    };
    struct SxLink {
        CxField* pFirst;
        CxField* pSecond;
        FKMODE mode;
    };

    CxDatabase() = default;
    // Leaves g_pDatabase empty when it held this object, so tables that outlive it at the end of
    // the program do not reach a deleted schema.
    virtual ~CxDatabase();
    CxDatabase(const CxDatabase&) = delete;
    // Copies the virtual-id counter, the tables and the fields index; not the links.
    CxDatabase& operator=(const CxDatabase& other);

    void RegisterTable(CxTable* pTable);
    // Drops the table from every sub-table list too; 1 when it was registered.
    int UnregisterTable(CxTable* pTable);
    int IsInited() const { return m_tables.empty() ? 0 : 1; }
    const std::vector<CxTable*>& GetTables() const { return m_tables; }
    // Full name and internal name compared without regard to case; a null argument matches any.
    CxTable* FindTable(LPCTSTR pszName, LPCTSTR pszInternalName = nullptr) const;

    void RegisterField(CxField* pField);
    const CxFieldsArray* FindFieldsArray(UINT nID) const;

    // The first field refers to the second; a pair already recorded in that order is kept once.
    void LinkData(CxField* pFirst, CxField* pSecond, FKMODE mode);
    // The fields at the other end of every link of the field.
    int GetLinkedTables(const CxField* pField, std::vector<CxField*>& linked) const;
    int GetLinkedTables(LPCTSTR pszQualifiedName, std::vector<CxField*>& linked) const;
    const std::vector<SxLink>& GetLinks() const { return m_links; }

    // Whether no row refers to the record through a declared join (its own table's rows included;
    // a join with flag 1 is no reference). Referring rows and detail tables holding rows are
    // appended to the messages, or with a file written to it as an HTML report. A null connection is
    // the application connection.
    int IsSafeToDelete(CxSQL* pSQL, CxTable* pTable, LONG nRowID, CStringArray& messages,
                       CFile* pFile = nullptr);

    // -2, -3, -4, ...
    int GetNextVirtualID() { return --m_nVirtualID - 1; }

    static void SetPrefix(LPCTSTR pszPrefix) { m_cPrefix = pszPrefix; }
    static LPCTSTR GetPrefix() { return m_cPrefix; }

    static CString m_cPrefix;

private:
    int m_nVirtualID = 0;
    std::vector<SxLink> m_links;
    std::vector<CxTable*> m_tables;
    std::map<UINT, CxFieldsArray> m_fieldsByID;
};

// The schema object; table definitions register with it, so it is filled before they are made.
extern CxObj<CxDatabase*> g_pDatabase;

// ASCII letters, digits and the underscore: what a declared name is made of.
inline bool IsSQLNameChar(TCHAR c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// "db.table.column" gives "table"; empty without a dot.
CString TableNameFromFull(LPCTSTR pszText);
// The part after the last dot, or the whole text.
CString FieldNameFromFull(LPCTSTR pszText);
