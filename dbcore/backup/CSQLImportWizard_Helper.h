#pragma once
// The hook object of package export and import: what a register adds to the library's work on
// packages (how organisations are identified and registered, how columns are rewritten while rows
// move between databases, what else is recorded). The caller creates a subclass, hands the wizard
// a pointer to it and keeps it alive while the wizard runs.
//
// The merge reads a table's rows from the package's working copy and writes them into the live
// table: WorkingTable(T) and SavedTable(T) give the two names, so no hook builds them itself.

#include "platform/afx/collections/CMap.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CStringArray;
class CStringVars;
class CWizardPaneProcessor;
class CxField;
class CxResult;

// Answer of OnBeforeMergeTables and OnGenCompare.
enum IARESULT : int {
    iaContinue = 0,
    // The import fails and the database stays as it was.
    iaCancel = 1,
    // The merge ends at once: the import rolls back and reports that nothing was merged.
    iaFinish = 2,
};

// Sending and receiving packages are rights of their own, which the access groups can grant.
enum : int { accExchangePackages = 20381, accRightExportPackage = 1, accRightImportPackage = 2 };

// The package's tables by lower-case name, with their row counts.
using CImportTablesList = CMap<CString, LPCTSTR, int, int>;

class CSQLImportWizard_Helper {
public:
    CSQLImportWizard_Helper() = default;
    CSQLImportWizard_Helper(const CSQLImportWizard_Helper&) = default;
    CSQLImportWizard_Helper& operator=(const CSQLImportWizard_Helper&) = default;

    // ---- virtual operations, in slot order

    // The local organisation's code.
    virtual CString GetOwnOrgID() = 0;
    // The region number registered for the code, -1 when it is not registered. pszPrefix, when not
    // null, goes before the organisations table's name (a database qualifier such as "`db`.").
    virtual int FindRegionID(LPCTSTR pszOrgID, LPCTSTR pszPrefix) = 0;
    // The region number for the organisation, a new one when the code is not registered; below 1
    // is a failure.
    virtual int RegisterOrgID(LPCTSTR pszOrgID, LPCTSTR pszPrefix) = 0;
    // The select expression of a column in the merge copy. A shifted key's default expression is
    // left open; the import closes it after the call, so an answer keeps it open at the same place.
    virtual CString OnGetMergeField(LPCTSTR pszTable, LPCTSTR pszColumn, LPCTSTR pszDefault) = 0;
    // Copies the rows of pszSource into pszTarget with one INSERT ... SELECT over the expressions;
    // with pColumns the statement names the target's columns in the same order. The source is the
    // package's table, or a derived table of its merged rows with a condition. 1 when the server
    // took it.
    virtual int QueryInsert(LPCTSTR pszTable, LPCTSTR pszSource, LPCTSTR pszTarget,
                            const CStringArray& expressions, const CStringArray* pColumns = nullptr);
    // 0 refuses the merge.
    virtual int OnPrepareMerge() = 0;
    virtual void OnCheckTablesList(CImportTablesList& tables) { (void)tables; }
    // Before a table's rows are copied; 0 refuses the merge.
    virtual int OnPreMergeTable(LPCTSTR pszTable) {
        (void)pszTable;
        return 1;
    }
    // The select expression of the column nColumn of the exported table (pField the model's field
    // of the column, or null): its name when exportable, NULL when not, a folder's name only for
    // folders.
    virtual CString OnGetSelectField(CxResult& result, CxField* pField, int nColumn);
    // Parameters set here travel in the package's header.
    virtual void OnSetHeader(CStringVars& header) { (void)header; }
    virtual IARESULT OnBeforeMergeTables(CImportTablesList& tables) {
        (void)tables;
        return iaContinue;
    }
    // Records comparison data of the load; the library has none to record, so an import that asks
    // for it fails.
    virtual IARESULT OnGenCompare(int nRegionID, CImportTablesList& tables);

    virtual ~CSQLImportWizard_Helper() = default;

    // ---- state the import sets

    // Set right after RegisterOrgID.
    int GetRegionID() const { return m_nRegionID; }
    void SetRegionID(int nRegionID) { m_nRegionID = nRegionID; }
    // The import's execution page, for log lines and warnings; null outside an import.
    CWizardPaneProcessor* GetWorker() const { return m_pWorker; }
    void SetWorker(CWizardPaneProcessor* pWorker) { m_pWorker = pWorker; }
    // The database holding the package's tables while it is merged; empty: the current database.
    void SetWorkingDatabase(LPCTSTR pszDatabase) { m_sWorkingDatabase = pszDatabase; }
    const CString& GetWorkingDatabase() const { return m_sWorkingDatabase; }

    // The live table, as a statement names it.
    CString SavedTable(LPCTSTR pszTable) const;
    // The package's copy of the table, as a statement names it.
    CString WorkingTable(LPCTSTR pszTable) const;

protected:
    int m_nRegionID = 0;
    CWizardPaneProcessor* m_pWorker = nullptr;
    CString m_sWorkingDatabase;
};
