#pragma once
// The handle on a result set: copied freely, sharing the set through its reference count. Reading
// through the handle turns a missing set, a missing row, a missing column and SQL NULL into empty
// texts, zeros or null pointers. A name with dots ("table.column") is looked up by its last part.

#include "pelmarlib/dbmodel/CxResultBase.h"
#include "platform/base/Types.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/string/CString.h"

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
    void SetError() {
        m_bFailed = 1;
        m_pRaw = &CxResultBase::kNoRow;
    }
    // 1 unless the statement failed (with or without rows).
    int isValid() const { return !m_bFailed; }
    int isFetched() const;

    // Inline with the value readers below: a reader calls them for every row and value, and a set
    // of raw rows (CxResultBase::Raw) is read through the view the handle points at (an empty one
    // without a set or once failed), with no other check.
    int FetchRow(LONG nRow = -1) {
        // A set of raw rows counts 0 rows or more, so the next row needs no count.
        if (nRow == -1 && m_pRaw->shown) {
            const int bRow = m_pResult->FetchRow(-1);
            ++m_pResult->m_nFetchID;
            if (bRow == 0) [[unlikely]]
                return AfterLastRow();
            return bRow;
        }
        return FetchCountedRow(nRow);
    }
    // Changes with every fetch of the set (through any handle); 0 without a set.
    int GetFetchID() const;
    LONG RowsCount() const;
    LONG FieldsCount() const;
    LONG FieldPos(LPCTSTR pszName, int bQuiet = 0) const;
    LPCTSTR FieldName(LONG nIndex) const;

    CString SFieldValue(LONG nIndex) const;
    CString SFieldValue(LPCTSTR pszName) const;
    // Null where SFieldValue gives the empty text.
    LPCTSTR RSFieldValue(LONG nIndex) const {
        const CxResultBase::RawRow& raw = *m_pRaw;
        if (static_cast<ULONG>(nIndex) < raw.fields && raw.texts != nullptr)
            return raw.values[nIndex] != nullptr ? raw.texts[nIndex].GetString() : nullptr;
        return FieldValueOfSet(nIndex);
    }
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
    ULONG FieldDataLen(LONG nIndex) const {
        const CxResultBase::RawRow& raw = *m_pRaw;
        if (static_cast<ULONG>(nIndex) < raw.fields) [[likely]]
            return static_cast<ULONG>(raw.lengths[nIndex]);
        return FieldDataLenOfSet(nIndex);
    }
    ULONG FieldDataLen(LPCTSTR pszName) const;
    // The set's own answers; without a set 0, "" or null.
    LONG FieldValue_Long(LONG nIndex) const;
    LPCSTR FieldValue_String(LONG nIndex) const {
        const CxResultBase::RawRow& raw = *m_pRaw;
        if (static_cast<ULONG>(nIndex) < raw.fields) [[likely]] {
            const char* p = raw.values[nIndex];
            return p != nullptr ? p : "";
        }
        return FieldValueStringOfSet(nIndex);
    }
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
    // The set's view of its rows while the handle has not failed, else the view of no row.
    const CxResultBase::RawRow* m_pRaw = &CxResultBase::kNoRow;
    void PointAtRows() { m_pRaw = !m_bFailed && m_pResult ? &m_pResult->Raw() : &CxResultBase::kNoRow; }

    // The readers' ways past the view: numbered rows, sets without raw rows, the end of the rows,
    // failed handles. The raw readers' ways are cold, so a reader's loop keeps no state for them.
    int FetchCountedRow(LONG nRow);
    int AfterLastRow();
    bool HasColumn(LONG nIndex) const;
    LPCTSTR FieldValueOfSet(LONG nIndex) const;
    [[gnu::cold]] LPCSTR FieldValueStringOfSet(LONG nIndex) const;
    [[gnu::cold]] ULONG FieldDataLenOfSet(LONG nIndex) const;
};
