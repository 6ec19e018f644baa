#pragma once
// Records kept outside the database, so a dialog can bind its controls with the binder to settings:
// a form that is its own record in a profile section (written at every set), a form that is its own
// record in a text map, a record written at apply to the profile or to a ".cfg" file of the user's
// local data, and a record over a variable bag its owner keeps.

#include "pelmarlib/core/CxStringString.h"
#include "pelmarlib/forms/DXForm.h"
#include "platform/afx/collections/CMapStringToString.h"

class CStringVars;

constexpr UINT idDXFormInStringString = 19165;

class CDXFormState : public CDXForm, public virtual CDXRecord {
public:
    explicit CDXFormState(LPCWSTR pszStateName);

    void Init(CCoWndEx* pCoWnd) { m_pCoWnd = pCoWnd; }
    const CString& GetStateName() const { return m_sStateName; }

    BOOL SetFieldValue(LPCWSTR pszName, double dValue) override;
    BOOL SetFieldValue(LPCWSTR pszName, LONG nValue) override;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    using CDXRecord::SetFieldValue;
    // The profile keeps no NULL: nothing is written, FALSE.
    BOOL SetFieldNull(LPCWSTR pszName) override;
    using CDXRecord::SetFieldNull;
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    LONG LFieldValue(LPCWSTR pszName) override;
    double DFieldValue(LPCWSTR pszName) override;
    // Every value was written when it was set.
    BOOL ApplyDXRecordAction(EditActions action, CDXList* pList) override;
    CString GetDXIndex() override { return CString(); }
    void SetDXIndex(LPCWSTR pszIndex) override { (void)pszIndex; }

    CCoWndEx* GetDXCoWndEx() override { return m_pCoWnd; }
    int DoDXForm() override { return 0; }
    void ReleaseDXForm() override {}

private:
    CString m_sStateName;
    CCoWndEx* m_pCoWnd = nullptr;
};

class CDXFormInStringString : public CDXForm, public virtual CDXRecord {
public:
    CDXFormInStringString();

    void Init(CCoWndEx* pCoWnd) { m_pCoWnd = pCoWnd; }
    CMapStringToString& GetValues() { return m_values; }

    BOOL SetFieldValue(LPCWSTR pszName, double dValue) override;
    BOOL SetFieldValue(LPCWSTR pszName, LONG nValue) override;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    using CDXRecord::SetFieldValue;
    BOOL SetFieldNull(LPCWSTR pszName) override;
    using CDXRecord::SetFieldNull;
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    LONG LFieldValue(LPCWSTR pszName) override;
    double DFieldValue(LPCWSTR pszName) override;
    BOOL ApplyDXRecordAction(EditActions action, CDXList* pList) override;
    CString GetDXIndex() override { return CString(); }
    void SetDXIndex(LPCWSTR pszIndex) override { (void)pszIndex; }

    CCoWndEx* GetDXCoWndEx() override { return m_pCoWnd; }
    int DoDXForm() override { return 0; }
    void ReleaseDXForm() override {}

    // 19165 the form, 19163 its record part; then the form's ids.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

private:
    CMapStringToString m_values{10};
    CCoWndEx* m_pCoWnd = nullptr;
};

// Where a CDXRecordCFG keeps its values.
enum STORE_MODE : int {
    smProfile = 0,       // the application's profile, section = store name
    smModuleProfile = 1, // the framework application's profile (the same application here)
    smLocalFile = 2,     // "%LocalAppData%\<store name>.cfg"
    smDefault = 3,       // as smProfile
};

class CDXRecordCFG : public CDXRecord {
public:
    CDXRecordCFG() = default;

    // Returns the previous mode.
    int SetStoreMode(int nMode, LPCWSTR pszStoreName);
    // The mode under "CofigPlaces"/store name in the profile (0 when missing or out of range).
    int SetAutoStoreMode(LPCWSTR pszStoreName);
    int GetStoreMode() const { return m_nMode; }

    BOOL SetFieldValue(LPCWSTR pszName, double dValue) override;
    BOOL SetFieldValue(LPCWSTR pszName, LONG nValue) override;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    using CDXRecord::SetFieldValue;
    BOOL SetFieldNull(LPCWSTR pszName) override;
    using CDXRecord::SetFieldNull;
    // Reads the store, so forms bound to the record show what it holds.
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    // Writes the values to the store; the file is merged with the entries it already holds and
    // replaced through a temporary file.
    BOOL ApplyDXRecordAction(EditActions action, CDXList* pList) override;
    CString GetDXIndex() override { return CString(u"1"); }
    void SetDXIndex(LPCWSTR pszIndex) override { (void)pszIndex; }

    const CxStringString& GetValues() const { return m_values; }

protected:
    // The expanded path of the file (its folder made when missing).
    CString GetLocalFileName();

private:
    BOOL ApplyToFile();
    void ReadFile();

    int m_nMode = smDefault;
    CString m_sStoreName;
    CxStringString m_values;
};

// A record over a variable bag held by its owner; it never applies (the owner saves the bag).
class CxConfig : public CDXRecord {
public:
    CxConfig() = default;

    void SetVariables(CStringVars* pVars) { m_pVars = pVars; }
    CStringVars* GetVariables() const { return m_pVars; }

    BOOL SetFieldValue(LPCWSTR pszName, double dValue) override;
    BOOL SetFieldValue(LPCWSTR pszName, LONG nValue) override;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    using CDXRecord::SetFieldValue;
    BOOL SetFieldNull(LPCWSTR pszName) override;
    using CDXRecord::SetFieldNull;
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    BOOL ApplyDXRecordAction(EditActions action, CDXList* pList) override;
    CString GetDXIndex() override { return CString(); }
    void SetDXIndex(LPCWSTR pszIndex) override { (void)pszIndex; }

private:
    CStringVars* m_pVars = nullptr;
};
