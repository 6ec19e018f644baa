#pragma once
// The register's hooks of package export and import: organisations are known by their code
// `cOrgID` in `orginf`, whose row 0 is the own organisation; the package's header names the
// program it came from.

#include "dbcore/backup/CSQLImportWizard_Helper.h"

class CTandorSQLImportWizard_Helper : public CSQLImportWizard_Helper {
public:
    CTandorSQLImportWizard_Helper() = default;

    // cOrgID of the orginf row 0; empty when there is none.
    CString GetOwnOrgID() override;
    int FindRegionID(LPCTSTR pszOrgID, LPCTSTR pszPrefix) override;
    int RegisterOrgID(LPCTSTR pszOrgID, LPCTSTR pszPrefix) override;
    CString OnGetMergeField(LPCTSTR pszTable, LPCTSTR pszColumn, LPCTSTR pszDefault) override;
    int OnPrepareMerge() override;
    // "SCAppID": the program's code name.
    void OnSetHeader(CStringVars& header) override;
};
