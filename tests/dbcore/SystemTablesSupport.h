#pragma once
// The database library's table definitions taken out again after a test made them.

#include "dbcore/sqlaccess/SystemTables.h"

inline void ReleaseSystemTables() {
    g__pAccessGroupsTable = nullptr;
    g__pDirTemplatesTable = nullptr;
    g__pProfilesTable = nullptr;
    g__pDBSettingsTable = nullptr;
    g__pWatchDogTable = nullptr;
    g__pTempTablesDataTable = nullptr;
}
