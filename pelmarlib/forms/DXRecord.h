#pragma once
// The data-exchange record: named field values held as text with a value type, in a stack of value
// keepers (the top one is current), and the list side that hands out records by key. Storage back
// ends derive from CDXRecord and implement its pure operations.

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/CxMap.h"
#include "platform/afx/collections/Position.h"
#include "platform/base/Types.h"
#include "platform/base/object/CObject.h"
#include "platform/base/string/CString.h"

class CArchive;
class CCoWnd;
class CDXForm;
class CDXList;
class COleDateTime;
class CStringArray;
class CxField;
class CxResult;

// The value types (ValuesType, vt...) and edit actions (EditActions, ea..., also the list commands
// ids) are the built-in tables'.

class CDXRecord : public CObject {
public:
    // One field value.
    struct ELSTR {
        CString value;
        ValuesType type = vtUndef;

        bool operator==(const ELSTR&) const = default;

        // The record's archive form of a value: the text (the framework's string form), then the
        // type as a 32-bit number. A type outside 1..6 read from outside is a damaged record.
        friend CArchive& operator<<(CArchive& ar, const ELSTR& e);
        friend CArchive& operator>>(CArchive& ar, ELSTR& e);
    };

    // One value set (a keeper): the fields by name and the keeper's key text.
    struct KV {
        KV() { entries.EnableFastIndexes(128); }
        KV(const KV&) = delete;
        KV& operator=(const KV&) = delete;

        CxMap<CString, ELSTR> entries;
        CString key;
    };

    CDXRecord() = default;
    ~CDXRecord() override;

    // Push when there is no current keeper.
    void CheckInit();

    // A date as "%Y-%m-%d" through the text setter; the schema-field forms use the field's update
    // column name.
    BOOL SetFieldValue(LPCWSTR pszName, const COleDateTime& date);
    BOOL SetFieldValue(const CxField* pField, LPCWSTR pszValue);
    BOOL SetFieldValue(const CxField* pField, LONG nValue);
    BOOL SetFieldValue(const CxField* pField, double dValue);
    BOOL SetFieldValue(const CxField* pField, const COleDateTime& date);
    BOOL SetFieldNull(const CxField* pField);

    // ---- virtual operations, in slot order after CObject's

    // Setters reduce the name to the part after its last dot ("table.field" and "field" are one
    // entry), find or add it in the current keeper (made when missing) and return TRUE.
    // A double is stored "%f" with a point, a long "%d", a null as empty text of type NULL.
    virtual BOOL SetFieldValue(LPCWSTR pszName, double dValue);
    virtual BOOL SetFieldValue(LPCWSTR pszName, LONG nValue);
    virtual BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue);
    virtual BOOL SetFieldNull(LPCWSTR pszName);
    // Empty without a current keeper; the entry's text; an absent "ROWID" (any case) is GetDXIndex;
    // otherwise the default (empty when null). The flag is for implementations.
    virtual CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE);
    // SFieldValue read as a leading decimal number (0 when none).
    virtual LONG LFieldValue(LPCWSTR pszName);
    // SFieldValue read as a number with "," or "." as the decimal point.
    virtual double DFieldValue(LPCWSTR pszName);
    // A new empty keeper on top, unless the current one is still empty.
    virtual void Push();
    // With fewer than two keepers: ClearKeeper and FALSE; otherwise drops the top one.
    virtual BOOL Pop();
    virtual void ClearKeeper();
    // The name as given (not reduced); vtUndef without a keeper or entry.
    virtual ValuesType FieldType(LPCWSTR pszName);
    virtual BOOL ApplyDXRecordAction(EditActions action, CDXList* pList) = 0;
    virtual CString GetDXIndex() = 0;
    virtual void SetDXIndex(LPCWSTR pszIndex) = 0;
    virtual void SetFolderFlag(int nFlag);
    virtual BOOL HasData();
    // The most characters the field's text column holds; 0 when unknown or not a text column.
    virtual int GetFieldTextLimit(LPCWSTR pszName);

    // ---- keepers

    int GetRecords() const { return static_cast<int>(m_keepers.GetSize()); }
    KV* GetCurrentKeeper() const { return m_pCurrent; }
    const CxObjArray<KV*>& GetKeepers() const { return m_keepers; }

    // GetDXIndex as a decimal number; 0 when it is none.
    LONG GetROWIDIndex();

    // A scan over the entries of the current keeper in the map's order; nothing without a keeper
    // (the name and value are then null and the type vtUndef).
    POSITION InitScanFields() const;
    BOOL ScanNextFields(POSITION& pos) const;
    LPCWSTR CurrentFieldName(POSITION pos) const;
    LPCWSTR CurrentFieldValue(POSITION pos) const;
    ValuesType CurrentFieldType(POSITION pos) const;
    // Appends the names of the current keeper's entries in scan order.
    void GetFields(CStringArray& names) const;

    // The current row of the result as text fields (a ROWID column becomes the index, not a field;
    // SQL NULL and a missing row give empty text).
    void Copy(CxResult* pResult);
    // Replaces every keeper by a copy of the other record's keepers; the bottom one becomes current.
    void Copy(CDXRecord* pOther);

    // The part of a field name after its last dot.
    static CString FieldNameFromFull(LPCWSTR pszName);

protected:
    ELSTR* FindField(LPCWSTR pszName) const;
    BOOL SetField(LPCWSTR pszName, const CString& value, ValuesType type);

    CxObjArray<KV*> m_keepers; // bottom first
    KV* m_pCurrent = nullptr;
};

// The editor a list installs: a new form for the key over the parent co-window (cls: the class to
// make; null the factory's own).
using DXEditorFactory = CDXForm* (*)(CCoWnd* pParent, LPCWSTR pszKey, CRuntimeClass* pClass);

// The list side of data exchange: creates records by key, finds them again and makes their editor.
// It stays registered with the application while it lives, so an editor that outlives its list
// never calls it.
class CDXList : public virtual CBaseClass, public virtual CRemovebleParent {
public:
    static constexpr UINT classID = 19162;

    CDXList() = default;
    CDXList(const CDXList& other)
        : CBaseClass(other), CRemovebleParent(), m_pEditorFactory(other.m_pEditorFactory) {}
    CDXList& operator=(const CDXList& other) {
        m_pEditorFactory = other.m_pEditorFactory;
        return *this;
    }
    ~CDXList() override = default;

    // A new record for the key, owned by the caller; null when none can be made.
    virtual CDXRecord* AllocateDXRecord(LPCWSTR pszKey) = 0;
    // TRUE when the list holds the key.
    virtual BOOL LocateDXRecord(LPCWSTR pszKey) = 0;
    virtual CCoWnd* GetDXCoWnd() = 0;
    virtual BOOL isAllowDXEdit() { return HasEditorClass(); }
    virtual void SetDXEditorClass(DXEditorFactory factory) { m_pEditorFactory = factory; }
    // The factory's form for the key over the list's co-window; null without a factory.
    virtual CDXForm* CreateDXEditor(LPCWSTR pszKey);

    BOOL HasEditorClass() const { return m_pEditorFactory != nullptr ? TRUE : FALSE; }

    // classID gives the list, idBaseClass its CBaseClass part; the rest goes to CRemovebleParent.
    void* GetBaseClass(UINT nClassID, LPCWSTR pszName = nullptr) override;

private:
    DXEditorFactory m_pEditorFactory = nullptr;
};
