#pragma once
// The database as it stood at version 160 of the register (version 4 of the database library's
// own tables): the start of the conversion of a previous-version backup. From there the schema
// updater brings it to the current version at the next start.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

enum : UINT { idPreviousSchemaScript = 7958 };

// The script's statements, separated by ";" for CxSQL::MultiQuery; empty when the resource is missing.
CString PreviousSchemaScript();
