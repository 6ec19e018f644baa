#pragma once
// The temporary table that maps each material of the directory to the number of its material
// group, from the current language's MATGROUPS list (the CSV export of visits needs it).

#include "pelmarlib/core/CEnum2.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

// The database library's temporary-table registry: creates the table from the script on first use
// in the run and gives its name; the same script gives the same table. Installed by that library.
using TemporaryTableRegistrar = CString (*)(LPCTSTR pszScript);
void SetTemporaryTableRegistrar(TemporaryTableRegistrar registrar);
// Any script through the installed registry; the empty text without one or when the script failed.
CString RegisterTemporaryTableScript(LPCTSTR pszScript);

// The creation script ("$$$" the table's name, " @" and a line feed between statements), or the
// empty text when no item of the list has a group.
CString MatGroupTableScript(CEnum2& matGroups);

// The name of the table, or the empty text when no item has a group (or no registry is installed).
CString BuildMatGroupTempTable();
