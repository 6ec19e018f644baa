#pragma once
// A result set held in memory as texts: the caller adds field names and rows of values, then hands
// it out wherever a query result is read (through CxResult). Values are never SQL NULL. Indexes
// outside the names or the current row read as no name (null) and as the empty text; a row count
// per row is not checked.

#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/dbmodel/CxResultBase.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/string/CString.h"

class CxResultBaseString : public CxResultBase {
public:
    CxResultBaseString() = default;
    ~CxResultBaseString() override = default;

    // Removes the names and deletes the rows.
    void BeginFields();
    void AddField(LPCTSTR pszName);
    void EndFields() {}
    void BeginRow();
    // To the last row; a value before any BeginRow starts one.
    void AddValue(LPCTSTR pszText);
    void EndRow() {}

    // -1: the next row (the position may run one past the end); a row at or past the end: 0 and the
    // position stays; a row below -1: 0.
    int FetchRow(LONG nRow) override;
    LONG FieldsCount() override;
    LONG RowsCount() override;
    LPCTSTR FieldName(LONG nIndex) override;
    // Exact and case-sensitive; never reports.
    LONG FieldPos(LPCTSTR pszName, int bQuiet) override;
    int isDataFetched() override;
    LPCTSTR FieldValue(LONG nIndex) override;
    LPCTSTR RFieldValue(LONG nIndex) override;
    LONG FieldValue_Long(LONG nIndex) override;
    // In the ANSI code page; valid until the next call.
    LPCSTR FieldValue_String(LONG nIndex) override;
    LONG AffectedRows() override;
    ULONG FieldDataLen(LONG nIndex) override;
    void* VoidFieldValue(LONG nIndex) override;
    int VoidFieldSize(LONG nIndex) override;

    LONG GetFetchPosition() const { return m_nPosition; }

private:
    const CString* Value(LONG nIndex) const;

    CStringArray m_fields;
    CxObjArray<CStringArray*> m_rows;
    LONG m_nPosition = -1;
    CStringA m_narrow;
};
