#pragma once
// Rows kept in memory while a form edits them, with nested sub-tables: a vdbTable subclass per table
// level and a vdbRecord subclass per row kind, whose vdbField values are each shared by the controls
// bound to them and tied to a schema field. A record is saved with its sub-tables through
// CDXRecordSQL, all or nothing in one transaction (a savepoint inside an edit form's).

#include "pelmarlib/controls/CConnectedField.h"
#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/core/CxPointer.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/afx/collections/CArray.h"

#include <vector>

class CConnectedItemButton;
class CDataExchange;
class CDXRecord;
class CEnum2;
class CAutoCompleteManager;
struct CRuntimeClass;
class CWnd;
class CxField;
class CxTable;
class vdbRecord;
class vdbTable;

// The description of a bound control: its tip, kept as the control's item's extra data.
class vdbFieldData : public CxPointer {
public:
    explicit vdbFieldData(LPCWSTR pszText) : m_sText(pszText != nullptr ? pszText : u"") {}
    const CString& GetText() const { return m_sText; }

private:
    CString m_sText;
};

// A transfer between a record's fields and a query row or a CDXRecord.
class vdbExchange {
public:
    // Loads from a row.
    vdbExchange(vdbRecord* pRecord, CxResult row);
    // bLoad 1: into the fields; 0: out into the CDXRecord.
    vdbExchange(vdbRecord* pRecord, CDXRecord* pDXRecord, int bLoad);

    void SetCopyMode();
    int isCopyMode() const { return m_bCopyAll; }
    int isChanged() const { return m_bChanged; }
    int IsLoad() const { return m_bLoad; }
    int IsSkipKeys() const { return m_bSkipKeys; }
    void SetChanged() { m_bChanged = 1; }
    vdbRecord* GetRecord() const { return m_pRecord; }
    CDXRecord* GetDXRecord() const { return m_pDXRecord; }
    CxResult& GetRow() { return m_row; }

private:
    CxResult m_row;
    vdbRecord* m_pRecord;
    CDXRecord* m_pDXRecord = nullptr;
    int m_bLoad = 1;
    int m_bChanged = 0;
    int m_bCopyAll = 0;
    int m_bSkipKeys = 0;
};

class vdbField : public CConnectedField {
public:
    explicit vdbField(CxField* pField = nullptr) : m_pField(pField) {}
    vdbField(const vdbField& src) = default;
    ~vdbField() override = default;

    CxField* GetXField() const { return m_pField; }
    void SetXField(CxField* pField) { m_pField = pField; }

    vdbField& operator=(LPCWSTR pszValue);
    vdbField& operator=(LONG nValue);
    vdbField& operator=(const vdbField& src);
    operator LPCWSTR() const { return Get(); }
    // 0 for NULL.
    LONG GetLong() const;

    // Binds the dialog item; a newly attached control's connected item joins this field.
    CWnd* AttachElement(CDataExchange* pDX, UINT nID, CRuntimeClass* pClass);
    // An edit-type control.
    CConnectedItem* DX(CDataExchange* pDX, UINT nID, DWORD dwFlags, LPCWSTR pszDescription,
                       CAutoCompleteManager* pManager = nullptr, CRuntimeClass* pClass = nullptr);
    // A directory combo over the lookup field.
    CConnectedItem* DX(CDataExchange* pDX, UINT nID, CxField* pLookupField, DWORD dwFlags,
                       LPCWSTR pszDescription);
    // An enumeration combo.
    CConnectedItem* DX(CDataExchange* pDX, UINT nID, CEnum2* pEnum, DWORD dwFlags, LPCWSTR pszDescription,
                       CRuntimeClass* pClass = nullptr);
    CConnectedItemButton* DXButtonGroup(CDataExchange* pDX, DWORD dwFlags, DWORD dwConnectionID);
    CConnectedItemButton* DXCheck(CDataExchange* pDX, UINT nID, DWORD dwFlags, DWORD dwConnectionID,
                                  DWORD dwValue);
    static void CtrlFail(CDataExchange* pDX, CWnd* pControl, LPCWSTR pszText);
    static void CtrlFailRequired(CDataExchange* pDX, CWnd* pControl, LPCWSTR pszFieldTitle);
    CString GetFieldName() const;

    void Exchange(vdbExchange& ex);

    void ConnectedField_OnItemChanged(CConnectedItem* pItem) override;

private:
    // Steps 3 to 5 of the bindings: the description, the flags, the load or the save.
    CConnectedItem* Bind(CDataExchange* pDX, CWnd* pWnd, DWORD dwFlags, LPCWSTR pszDescription, bool bHidden,
                         bool bReadOnlyEdit, bool bRequired);

    CxField* m_pField;
};

// What the caller does around a save.
class vdbSaveExt {
public:
    virtual ~vdbSaveExt() = default;
    virtual BOOL OnAfterSaveRecord(vdbRecord* pRecord) = 0;
    virtual void OnSetRecordsByMap(vdbRecord* pRecord, long nValue, int nEditAction) = 0;
};

class vdbRecord {
public:
    vdbRecord(long nNDX, vdbTable* pTable);
    virtual ~vdbRecord() = default;
    vdbRecord(const vdbRecord&) = delete;
    vdbRecord& operator=(const vdbRecord&) = delete;

    // Passes the exchange to every field.
    virtual void DoExchange(vdbExchange& ex) = 0;
    virtual vdbField* FindField(CxField* pField) = 0;
    virtual BOOL OnSaveSubTables() { return TRUE; }

    long GetNDX() const { return m_nNDX; }
    void SetNDX(long nNDX) { m_nNDX = nNDX; }
    void SetRemoved(int bRemoved) { m_bRemoved = bRemoved; }
    int IsRemoved() const { return m_bRemoved; }
    int IsIndexReserved() const { return m_bIndexReserved; }
    vdbTable* GetTable() const { return m_pTable; }
    void SetEditMode(int nAction) { m_nEditMode = nAction; }
    int GetEditMode() const { return m_nEditMode; }
    std::vector<vdbField*>& GetFieldsArray() { return m_fields; }

    // The record and its sub-tables in one transaction.
    BOOL SaveChanges(vdbSaveExt* pExt);
    BOOL SaveRecord(vdbSaveExt* pExt);
    // Reserves the row id of a new record while controls load, so sub-records can refer to it. A
    // failure is reported and leaves the record without a reserved id.
    void PreGetIndex(CDataExchange* pDX);
    BOOL PreGetIndex();

protected:
    long m_nNDX;
    int m_bRemoved = 0;
    int m_bIndexReserved = 0;
    vdbTable* m_pTable;
    int m_nEditMode = 0;
    std::vector<vdbField*> m_fields; // not owned: the subclass's members
};

class vdbTable {
public:
    explicit vdbTable(vdbTable* pParent = nullptr, CxTable* pTable = nullptr)
        : m_pParent(pParent), m_pTable(pTable) {}
    virtual ~vdbTable();
    vdbTable(const vdbTable&) = delete;
    vdbTable& operator=(const vdbTable&) = delete;

    virtual BOOL LoadRecords(vdbRecord* pParent, int nAction) {
        (void)pParent, (void)nAction;
        return FALSE;
    }
    virtual BOOL SaveNestedRecords(vdbRecord* pParent) {
        (void)pParent;
        return TRUE;
    }
    virtual vdbRecord* AllocateRecord(long nNDX) {
        (void)nNDX;
        return nullptr;
    }

    CxTable* GetXTable() const { return m_pTable; }
    vdbTable* GetParentTable() const { return m_pParent; }
    int GetRecordsCount() const { return static_cast<int>(m_records.size()); }
    vdbRecord* GetRecord(int nIndex) const { return m_records[static_cast<size_t>(nIndex)]; }
    vdbTable* FindParentTable(CxTable* pTable);
    BOOL RemoveRecord(long nNDX) {
        (void)nNDX;
        return FALSE;
    }
    void MarkAllRemoved();
    // Makes the records match the map's keys in the field of the id: records of other values are
    // marked removed, values without a record get a new one.
    template <class V> BOOL SetRecordsByMap(CxMap<long, V>& wanted, UINT nFieldID, vdbSaveExt* pExt) {
        std::vector<long> values;
        for (auto* p = wanted.GetFirst(); p != nullptr; p = p->pNext)
            values.push_back(p->key);
        return SetRecordsByValues(values, nFieldID, pExt);
    }
    // map[field value] = the record's index.
    BOOL LoadMapFromRecords(CxMap<long, int>& map, UINT nFieldID);

protected:
    vdbRecord* _AddRecord();
    vdbRecord* _EditRecord(long nNDX);
    vdbRecord* _EditRecord(CxResult& row);
    vdbRecord* _EditRecord(CDXRecord* pRecord);
    vdbRecord* _GoEditRecord(CxResult& row, int nAction);
    // The position of the field with the schema id among a record's fields; -1 when none.
    int FieldPosition(UINT nFieldID);
    BOOL SetRecordsByValues(const std::vector<long>& values, UINT nFieldID, vdbSaveExt* pExt);

    vdbTable* m_pParent;
    CxTable* m_pTable;
    std::vector<vdbRecord*> m_records; // owned
};
