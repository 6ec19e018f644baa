#pragma once
// The register's creation script (a new database starts at schema version 66 and the updater's
// steps bring it to the current one) and the checked database name it is made with.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

// The placeholder every statement of the creation script names the new database by.
inline constexpr const char16_t* kDatabaseNamePlaceholder = u"$$$DATABASENAME$$$";

// The creation script, statements separated by ";", the database named by the placeholder.
LPCTSTR RegisterCreationScript();

// A name the user may give a new database: 1 to 64 letters, digits, "_" and "$".
bool IsValidDatabaseName(const CString& name);

// The message for a name that fails the check.
CString InvalidDatabaseNameMessage(const CString& name);

// The creation script for the named database; false (and nothing to run) when the name fails the
// check.
bool CreationScriptFor(const CString& name, CString& script);

// "DROP DATABASE" of a checked name, quoted as an identifier; empty for a name that fails the check.
CString DropDatabaseStatement(const CString& name);

// Whole years from the birth date to the date, as SQL over the two expressions: the body of the stored
// function Age, written out where a statement computes it for many rows.
CString AgeSQL(const CString& birthDate, const CString& date);
