#pragma once
// The register's schema updater: brings the register's tables from the stored schema version to the
// current one, step by step, then makes the repairs the register makes at every start (directory
// order, current-row links of the dated client history, SQL functions, storage engine, leftover
// work tables, rows linked to -1) and starts the watcher that drops cache tables on a change.

#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CSQLDBUpdater : public CxSQLDBUpdater {
    DECLARE_DYNAMIC(CSQLDBUpdater)
public:
    CSQLDBUpdater();

    void OnUpdate() override;
    // Every executed step may have changed what a cache table was built from.
    void OnDataUpdated(int nVersion) override;

    // The last steps, split off as in every edition.
    void OnUpdate2();

    // Repairs the history table's dates and its current-row links (origin column: the client,
    // key column: the link, order column: the date), then the directory's missing parents. A table
    // outside the run's table set is left alone.
    void CheckMultiRecord(LPCTSTR pszTable, LPCTSTR pszOrigin, LPCTSTR pszKey, LPCTSTR pszOrder);
    // Deletes the rows whose link column holds -1.
    void RemoveIncorrect(LPCTSTR pszTable, LPCTSTR pszColumn);
    // "CHANGE n n INT NOT NULL DEFAULT 0" for each of the comma-separated names, joined by ",".
    static CString MakeIntNotNullChanges(LPCTSTR pszColumns);

    // The statement that copies the organisations' parameters into one row each, reading the
    // parameter numbers as the earlier step multiplied them by 100.
    static CString OrganisationFillStatement();

private:
    // Calls the steps numbered first to last of the step list.
    void RunSteps(int nFirst, int nLast);
    void CheckDirectoryOrder();
    void CheckCurrentRows(LPCTSTR pszTable, LPCTSTR pszOrigin, LPCTSTR pszKey, LPCTSTR pszOrder);
    void CheckStorageEngine();
    void DropWorkTables();
    void CheckPregnancies();
    // The senders' keys of earlier builds under the codes' one form, once (ConvertExchangeKeys);
    // never in a package's tables, whose keys are not merged.
    void ConvertSenderKeys();
};

// The register's one updater, made and handed to RegisterDBUpdater on the first call; the program's
// start-up calls it before its start-up pass, in which the updater joins the updaters' group.
CSQLDBUpdater& RegisterDBUpdaterInstance();

// What the end of the schema update starts: the application's watcher that drops every cache
// table when a watched table changes. Installed by the application; without one nothing starts.
using CacheTablesClearStarter = void (*)();
void SetCacheTablesClearStarter(CacheTablesClearStarter starter);
