#pragma once
// A form record over the variables of dbsettings: every field name is a variable name. Reading a
// field fetches the variable once and keeps it, writing a field only changes the record, and
// applying the record writes back every variable it read or wrote.

#include "pelmarlib/forms/DXForm.h"
#include "pelmarlib/forms/DXRecord.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <map>
#include <string>

class CCoWndEx;

class CxSQLDBVariable : public CDXForm, public virtual CDXRecord {
public:
    CxSQLDBVariable();

    void Init(CCoWndEx* pCoWnd) { m_pCoWnd = pCoWnd; }

    BOOL SetFieldValue(LPCWSTR pszName, double dValue) override;
    BOOL SetFieldValue(LPCWSTR pszName, LONG nValue) override;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    using CDXRecord::SetFieldValue;
    // An empty text, not NULL.
    BOOL SetFieldNull(LPCWSTR pszName) override;
    using CDXRecord::SetFieldNull;
    // The record's value; otherwise the stored variable (empty for NULL), the default without a row,
    // "-1" without dbsettings, kept from now on. The binder's reads reach the variables too.
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    LONG LFieldValue(LPCWSTR pszName) override;
    double DFieldValue(LPCWSTR pszName) override;
    // Writes every kept variable; TRUE when every write succeeded (a failure does not stop the others).
    BOOL ApplyDXRecordAction(EditActions action, CDXList* pList) override;
    CString GetDXIndex() override { return CString(); }
    void SetDXIndex(LPCWSTR pszIndex) override { (void)pszIndex; }

    CCoWndEx* GetDXCoWndEx() override { return m_pCoWnd; }
    int DoDXForm() override { return 0; }
    void ReleaseDXForm() override {}

    const std::map<std::u16string, CString>& GetValues() const { return m_values; }

private:
    CCoWndEx* m_pCoWnd = nullptr; // not owned
    std::map<std::u16string, CString> m_values;
};
