#pragma once
// The abstract result set behind every query result, with its reference count. Handles (CxResult)
// take and release references; a set is deleted when its last reference goes. Column indexes count
// from 0.

#include "platform/base/Types.h"

class CString;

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
        if (m_raw.fields == 0)
            return false;
        values = m_raw.values;
        lengths = m_raw.lengths;
        return true;
    }

    // What a set of raw rows shows of itself, so the handles read its values without a call (a
    // reader calls them for every value of every row). fields is the current row's column count and
    // 0 while no row is current, so one unsigned compare both bounds an index and tells a current
    // row; values (null for NULL) and lengths are that row's, texts its UTF-16 texts once the set
    // made them (null before; a NULL's text is never read). shown is set for the set's life: its
    // next row needs no count, its isDataFetched tells fields != 0, and its own accessors answer as
    // the view reads. A set that shows nothing leaves it all empty.
    struct RawRow {
        char* const* values = nullptr;
        const unsigned long* lengths = nullptr;
        const CString* texts = nullptr;
        ULONG fields = 0;
        bool shown = false;
    };
    const RawRow& Raw() const { return m_raw; }
    // The view of no row, for handles without a set.
    static const RawRow kNoRow;

    // Counts the fetches made through the handles, so a reader can tell a new current row.
    int m_nFetchID = 0;

protected:
    LONG m_nRefCount = 0;
    RawRow m_raw;
};

inline const CxResultBase::RawRow CxResultBase::kNoRow{};
