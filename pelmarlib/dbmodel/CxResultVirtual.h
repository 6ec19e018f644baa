#pragma once
// One row held in memory as texts: the copy a handle makes of its current row. The row is always
// current; names compare without regard to case.

#include <vector>

#include "pelmarlib/dbmodel/CxResultBase.h"
#include "platform/base/string/CString.h"

class CxResult;

class CxResultVirtual : public CxResultBase {
public:
    CxResultVirtual() = default;
    ~CxResultVirtual() override = default;

    void SetFieldsCount(LONG nCount);
    void SetFieldName(LONG nIndex, LPCTSTR pszName);
    void SetFieldValue(LONG nIndex, LPCTSTR pszValue);
    // The handle's column names and current row (empty texts without one; SQL NULL as empty text).
    void CopyFromResult(const CxResult& source);

    int FetchRow(LONG nRow) override;
    LONG FieldsCount() override;
    LONG RowsCount() override;
    LPCTSTR FieldName(LONG nIndex) override;
    LONG FieldPos(LPCTSTR pszName, int bQuiet) override;
    int isDataFetched() override;
    LPCTSTR FieldValue(LONG nIndex) override;
    LPCTSTR RFieldValue(LONG nIndex) override;
    LONG FieldValue_Long(LONG nIndex) override;
    LPCSTR FieldValue_String(LONG nIndex) override;
    LONG AffectedRows() override;
    ULONG FieldDataLen(LONG nIndex) override;
    void* VoidFieldValue(LONG nIndex) override;
    int VoidFieldSize(LONG nIndex) override;

private:
    bool Valid(LONG nIndex) const { return nIndex >= 0 && nIndex < static_cast<LONG>(m_names.size()); }

    int m_bRow = 0;
    std::vector<CString> m_names;
    std::vector<CString> m_values;
};
