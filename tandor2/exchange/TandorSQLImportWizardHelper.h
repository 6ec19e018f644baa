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
    // Folder parents at the top stay 0; client codes and directory names get the organisation's
    // suffix "`" + region + "." + the row's key in the package.
    CString OnGetMergeField(LPCTSTR pszTable, LPCTSTR pszColumn, LPCTSTR pszDefault) override;
    // Before the dated client data is copied, the package's rows of missing clients go and marks
    // of a missing client are cleared; only a package's row 0 of orginf may be copied.
    int QueryInsert(LPCTSTR pszTable, LPCTSTR pszSource, LPCTSTR pszTarget, const CStringArray& expressions,
                    const CStringArray* pColumns = nullptr) override;
    // The organisation's row keeps the closing code this database gave it.
    int OnPrepareMerge() override;
    void OnCheckTablesList(CImportTablesList& tables) override;
    // Before the statements: the organisation's row gets the day of the load and the package's
    // latest statement date.
    int OnPreMergeTable(LPCTSTR pszTable) override;
    // One load row in cmp_loadids and the package's non-folder statements, visits, directory rows
    // and clients under it, with the keys they had in the package.
    IARESULT OnGenCompare(int nRegionID, CImportTablesList& tables) override;
    // "SCAppID": the program's code name.
    void OnSetHeader(CStringVars& header) override;
};
