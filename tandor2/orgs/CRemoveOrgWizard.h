#pragma once
// The removal of one organisation's data: every row that came from it (nRegionDataID = its id) in
// every table of the database, its orginf row and the exchange key trusted for its code. The walk
// knows no schema: it deletes by column name. One transaction; it cannot be undone, so the wizard names the
// last backup and asks first.

#include "pelmarlib/forms/CWizardDlg.h"

class CxSQL;

class CRemoveOrgWizard : public CSimpleWizardDialog {
    DECLARE_DYNAMIC(CRemoveOrgWizard)
public:
    // The organisation's orginf ROWID and its code (cOrgID).
    CRemoveOrgWizard(LONG nOrgID, LPCWSTR pszOrgCode);

    CString GetSummary(CWizardPane* pPane) override;
    // The right and the user's Yes (the organisation named); neither, and nothing runs.
    int OnBeforeProcessStart() override;
    int Process() override;

    LONG GetOrgID() const { return m_nOrgID; }

private:
    // Deletes the organisation's rows table by table; FALSE at the first table that fails.
    BOOL RemoveAll(CxSQL* pSQL, const CStringArray& tables);
    // The key its packages were checked with, in every spelling it may be stored under.
    BOOL ForgetKey(CxSQL* pSQL, const CString& code);

    LONG m_nOrgID;
    CString m_sOrgCode;
};
