#pragma once
// The abstract result set behind every query result, with its reference count. Handles (CxResult)
// take and release references; a set is deleted when its last reference goes. Column indexes count
// from 0.

#include "platform/base/Types.h"

class CxResultBase {
public:
    CxResultBase() = default;
    virtual ~CxResultBase() = default;
    CxResultBase(const CxResultBase&) = delete;
    CxResultBase& operator=(const CxResultBase&) = delete;

    CxResultBase* Use() {
        ++m_nRefCount;
        return this;
    }
    // Deletes the set with its last reference; a set nobody holds is deleted at once.
    void Release() {
        if (m_nRefCount == 0 || --m_nRefCount == 0)
            delete this;
    }

    // -1: the next row; 0 or more: that row. 1 when a row is current afterwards.
    virtual int FetchRow(LONG nRow) = 0;
    // 1 when a set read as it streams ended at an error (a lost connection), not at its last row.
    virtual int IsCut() { return 0; }
    // -1 when the statement gave no result set.
    virtual LONG FieldsCount() = 0;
    virtual LONG RowsCount() = 0;
    // Null for an index not below FieldsCount.
    virtual LPCTSTR FieldName(LONG nIndex) = 0;
    // -1 when no column has exactly that name; with bQuiet 0 a set may tell the user.
    virtual LONG FieldPos(LPCTSTR pszName, int bQuiet) = 0;
    virtual int isDataFetched() = 0;
    // Null for SQL NULL.
    virtual LPCTSTR FieldValue(LONG nIndex) = 0;
    virtual LPCTSTR RFieldValue(LONG nIndex) = 0;
    virtual LONG FieldValue_Long(LONG nIndex) = 0;
    virtual LPCSTR FieldValue_String(LONG nIndex) = 0;
    virtual LONG AffectedRows() = 0;
    virtual ULONG FieldDataLen(LONG nIndex) = 0;
    virtual void* VoidFieldValue(LONG nIndex) = 0;
    virtual int VoidFieldSize(LONG nIndex) = 0;
    // The current row's raw values (null for NULL) and their byte lengths at once, for reading
    // rows whole; false where the set gives its values one by one only.
    virtual bool RowBytes(char* const*& values, const unsigned long*& lengths) {
        if (m_raw.values == nullptr)
            return false;
        values = m_raw.values;
        lengths = m_raw.lengths;
        return true;
    }

    // What a set of raw rows shows of itself, so the handles read its values without a call (a
    // reader calls them for every value of every row): its column count, 0 for a set that shows
    // nothing, and the current row's values and byte lengths, null while no row is current. Such a
    // set's FieldsCount is that count, isDataFetched tells a current row, and its own accessors
    // answer as the view reads.
    struct RawRow {
        char* const* values = nullptr;
        const unsigned long* lengths = nullptr;
        ULONG fields = 0;
    };
    const RawRow& Raw() const { return m_raw; }

    // Counts the fetches made through the handles, so a reader can tell a new current row.
    int m_nFetchID = 0;

protected:
    LONG m_nRefCount = 0;
    RawRow m_raw;
};
