#pragma once
// The road from the program's start-up to a working connection and back: the login loop
// (DoSQLConnect), handing the connection to the library (InitSQL), the end (ShutdownSQL), and the
// clean-up of what an interrupted restore or import left (RemoveTemporaryTables,
// SaveToTemporaryTables). Work tables are named "__temporary__..." and saved copies
// "__backup__<table>", both recognised by the prefix only.

#include "pelmarlib/core/CxObj.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <functional>

class CPelmarApp;
class CxSQL;
class SQLConnectXML;

// The main connection and the background connection (a clone used only by background queries).
// Assigning deletes the connection held before.
extern CxObj<CxSQL*> g_pBaseSQLConnection;
extern CxObj<CxSQL*> g_pBaseBGSQL;

// The login dialog as the login loop sees it: shown modally on the caller's configuration with the
// banner bitmap (0: none). It answers 1 when the user logs in (the configuration then holds the
// chosen configuration with the typed user name and password), 5615 to be shown again (the
// interface language changed) and anything else for cancel.
using LoginDialogFunction = std::function<int(SQLConnectXML& config, UINT nBannerID)>;
// Installs the login dialog and returns the one installed before; CConnectDlg (ShowLoginDialog) is
// installed from the start. Without one the login is cancelled at once.
LoginDialogFunction SetLoginDialog(LoginDialogFunction function);

// The login loop. The connection is a new, unconnected object made with new; on cancel it is
// deleted and the result is null. The script (null: databases cannot be created) makes an empty
// database; "`$$$DATABASENAME$$$`" in it, backquotes included, becomes the quoted database name.
CxSQL* DoSQLConnect(CxSQL* pSQL, CPelmarApp* pApp, SQLConnectXML* pConfig, UINT nBannerID, LPCTSTR pszScript);

// Hands the connected object to the library: main and background connection, the application
// pointer "CxSQL", the schema update (unless skipped) and the after-login objects. 1 when ready.
int InitSQL(CxSQL* pSQL, int bSkipUpdate);
// Deletes both connections, unregistering "CxSQL" first.
void ShutdownSQL();

// Drops work tables and restores saved copies. 1 when everything was cleaned up.
int RemoveTemporaryTables(CxSQL* pSQL, int bLock, int bQuiet);
// Renames every table but watchdog and syslog to "__backup__" + its name; the name of the first
// table that could not be renamed, or empty.
CString SaveToTemporaryTables(CxSQL* pSQL);

// No user name is tracked.
CString GetUserNameW();

// A database name the loop accepts: 1 to 64 letters, digits, "_", "$" or "-".
bool IsValidDatabaseName(LPCTSTR pszName);

namespace sql_connect_detail {
// The questions' "{server}" (the local machine's name when empty), "{port}" and "{dbname}" in one
// pass, each as typed and escaped for the HTML box. Without a port (empty or "0") the word before
// "{port}" goes with it.
CString Placeholders(const CString& text, SQLConnectXML& config);
} // namespace sql_connect_detail
