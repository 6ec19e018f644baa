#pragma once
// What the runs over other organisations' data share: the access object with a right for each run
// (merge, removal, period closing), the last-backup line their wizards show, the confirmation they
// ask for, and the walk over every table of the database. Merge and removal rewrite or delete rows
// of every register table and cannot be undone, so nothing runs without the right and a Yes.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"
#include "platform/afx/collections/CStringArray.h"

class CxSQL;
class CxResult;

enum : int {
    accOrgData = 20390,
    accRightMergeOrgs = 1,
    accRightRemoveOrg = 2,
    accRightClosePeriod = 3,
};

// Whether the current user holds the right on organisation data; a refusal is shown (the text
// names the run) and FALSE returned.
BOOL CheckOrgDataRight(int nRight, LPCWSTR pszRunName);

// "Последняя резервная копия: <date>" when the stored date is the day of the last backup, else
// that it is not known (with the days of work since the last one when counted).
CString LastBackupText();

// The question before an irreversible run, No by default: TRUE only for Yes.
BOOL ConfirmIrreversibleRun(const CString& sQuestion);

// The tables a run walks: every table of the database but the report's cache tables, which a
// rollback could not undo (the change watch drops them after the commit). FALSE when the list
// cannot be read.
BOOL GetRunTables(CxSQL* pSQL, CStringArray& tables);
// The first row of the table through its quoted name; the columns name what the table holds.
CxResult ReadFirstRow(CxSQL* pSQL, const CString& sTable);
// The result's columns whose name equals the given one in any letter case.
void MatchingColumns(CxResult& row, LPCWSTR pszColumn, CStringArray& columns);
