/*
 * Presents database variables as the fields of a form record. The typed setters and getters all go
 * through the text versions, which share the map m_values, and applying walks that map.
 */
#include "dbcore/sqlforms/CxSQLDBVariable.h"

#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/core/NumberFormat.h"
#include "platform/base/crt/WideNumber.h"

namespace {

std::u16string Key(LPCWSTR pszName) {
    return std::u16string(pszName != nullptr ? pszName : u"");
}

// The main updater's connection; the library's current one before it is registered.
CxSQL* VariablesSQL() {
    // Looked up on each call, so an updater registered later is picked up.
    CxSQLDBUpdater* pUpdater = GetDBUpdater();
    return pUpdater != nullptr ? pUpdater->GetSQL() : CurrentSQL();
}

} // namespace

CxSQLDBVariable::CxSQLDBVariable() : CDXForm(nullptr) {
    // The form serves as its own record, so its exchange ends in the overrides below.
    SetDXRecord(this, static_cast<EditActions>(0), nullptr, TRUE);
}

BOOL CxSQLDBVariable::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    m_values[Key(pszName)] = pszValue != nullptr ? pszValue : u"";
    return TRUE;
}

BOOL CxSQLDBVariable::SetFieldValue(LPCWSTR pszName, LONG nValue) {
    return SetFieldValue(pszName, LongToString(nValue).GetString());
}

BOOL CxSQLDBVariable::SetFieldValue(LPCWSTR pszName, double dValue) {
    return SetFieldValue(pszName, DoubleToString(dValue).GetString());
}

BOOL CxSQLDBVariable::SetFieldNull(LPCWSTR pszName) {
    return SetFieldValue(pszName, u"");
}

CString CxSQLDBVariable::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    (void)bFlag;
    const std::u16string key = Key(pszName);
    if (auto it = m_values.find(key); it != m_values.end())
        return it->second;
    const CString value = GetDBVariable(VariablesSQL(), key.c_str(), pszDefault);
    // A default is kept like a stored value: if a missing variable is read first with "5" and then
    // with "7", both reads give "5", and applying writes it.
    m_values[key] = value;
    return value;
}

LONG CxSQLDBVariable::LFieldValue(LPCWSTR pszName) {
    // Text that is no number gives 0.
    return _wtol(SFieldValue(pszName).GetString());
}

double CxSQLDBVariable::DFieldValue(LPCWSTR pszName) {
    return ExtStrToD(SFieldValue(pszName).GetString());
}

BOOL CxSQLDBVariable::ApplyDXRecordAction(EditActions action, CDXList* pList) {
    (void)action;
    (void)pList;
    BOOL bAll = TRUE;
    CxSQL* pSQL = VariablesSQL();
    // The map is not emptied, so applying again writes the same values again.
    for (const auto& [name, value] : m_values)
        if (!SetDBVariable(pSQL, name.c_str(), value))
            bAll = FALSE;
    return bAll;
}
