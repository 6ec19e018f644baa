#pragma once
// The data-exchange record: named field values held as text with a value type, in a stack of value
// keepers (the top one is current), and the list side that hands out records by key. Storage back
// ends derive from CDXRecord and implement its pure operations.

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/CxMap.h"
#include "platform/base/Types.h"
#include "platform/base/object/CObject.h"
#include "platform/base/string/CString.h"

class CArchive;
class CDXList;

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

    // ---- keepers

    int GetRecords() const { return static_cast<int>(m_keepers.GetSize()); }
    KV* GetCurrentKeeper() const { return m_pCurrent; }

    // The part of a field name after its last dot.
    static CString FieldNameFromFull(LPCWSTR pszName);

protected:
    ELSTR* FindField(LPCWSTR pszName) const;
    BOOL SetField(LPCWSTR pszName, const CString& value, ValuesType type);

    CxObjArray<KV*> m_keepers; // bottom first
    KV* m_pCurrent = nullptr;
};

// The list side of data exchange: creates records by key and finds them again.
class CDXList {
public:
    static constexpr UINT classID = 19162;

    CDXList() = default;
    virtual ~CDXList() = default;

    // A new record for the key, owned by the caller; null when none can be made.
    virtual CDXRecord* AllocateDXRecord(LPCWSTR pszKey) = 0;
    // TRUE when the list holds the key.
    virtual BOOL LocateDXRecord(LPCWSTR pszKey) = 0;

    // The interface query by class id: the matching part of the object, or null. The list answers
    // its own id; classes deriving from it answer theirs and pass the rest on.
    virtual void* GetBaseClass(UINT nClassID, LPCWSTR pszName = nullptr);
};
