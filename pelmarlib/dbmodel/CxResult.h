#pragma once
// The handle on a result set: copied freely, sharing the set through its reference count. Reading
// through the handle turns a missing set, a missing row, a missing column and SQL NULL into empty
// texts, zeros or null pointers. A name with dots ("table.column") is looked up by its last part.

#include "platform/base/Types.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/string/CString.h"

class CxResultBase;

class CxResult {
public:
    CxResult(CxResultBase* pResult = nullptr);
    CxResult(const CxResult& other);
    CxResult& operator=(const CxResult& other);
    // Keeps the failed flag.
    CxResult& operator=(CxResultBase* pResult);
    virtual ~CxResult();

    // 0 without a set.
    virtual LONG AffectedRows();

    CxResultBase* GetResult() const { return m_pResult; }
    void SetError() { m_bFailed = 1; }
    // 1 unless the statement failed (with or without rows).
    int isValid() const { return !m_bFailed; }
    int isFetched() const;

    int FetchRow(LONG nRow = -1);
    // Changes with every fetch of the set (through any handle); 0 without a set.
    int GetFetchID() const;
    LONG RowsCount() const;
    LONG FieldsCount() const;
    LONG FieldPos(LPCTSTR pszName, int bQuiet = 0) const;
    LPCTSTR FieldName(LONG nIndex) const;

    CString SFieldValue(LONG nIndex) const;
    CString SFieldValue(LPCTSTR pszName) const;
    // Null where SFieldValue gives the empty text.
    LPCTSTR RSFieldValue(LONG nIndex) const;
    LPCTSTR RSFieldValue(LPCTSTR pszName) const;
    LONG LFieldValue(LONG nIndex) const;
    LONG LFieldValue(LPCTSTR pszName) const;
    // "," or "." as the decimal separator.
    double DFieldValue(LONG nIndex) const;
    double DFieldValue(LPCTSTR pszName) const;
    // Read in the user's default locale; an invalid date when the text is none.
    COleDateTime DTFieldValue(LONG nIndex) const;
    COleDateTime DTFieldValue(LPCTSTR pszName) const;
    // -1 (all bits) unless a row is current.
    ULONG FieldDataLen(LONG nIndex) const;
    ULONG FieldDataLen(LPCTSTR pszName) const;
    // The set's own answers; without a set 0, "" or null.
    LONG FieldValue_Long(LONG nIndex) const;
    LPCSTR FieldValue_String(LONG nIndex) const;
    void* VoidFieldValue(LONG nIndex) const;
    int VoidFieldSize(LONG nIndex) const;
    // The current row's raw values and lengths at once (CxResultBase::RowBytes); false without a
    // row or where the set gives them one by one only.
    bool RowBytes(char* const*& values, const unsigned long*& lengths) const;

    // The columns "ROWID" and "nGroupID" of the current row; -1 without one.
    LONG RowID() const;
    LONG NGROUPID() const;

    // A handle on an in-memory copy of the current row.
    CxResult MakeVirtualResult() const;

protected:
    CxResultBase* m_pResult = nullptr;
    int m_bFailed = 0;

private:
    bool HasColumn(LONG nIndex) const;
};
