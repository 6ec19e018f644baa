#pragma once
// The register's schema steps from version 0 to the current one, in the order the updater calls
// them; the creation script leaves a new database at 66.

#include "platform/base/Types.h"

#include <span>

// How the updater runs a step: the statement as it stands, a script of statements separated by
// ";", or a statement that names its table first between backquotes (skipped by a run restricted to
// other tables).
enum class SchemaStepKind { Plain, Multi, Table };

struct SchemaStep {
    int nStep;
    SchemaStepKind kind;
    // Empty for a step that only advances the version; "@" followed by a table name for the steps
    // whose statement the updater builds (the INT NOT NULL changes of that table).
    LPCTSTR pszSQL;
};

// Every step from 0 on, ascending; 423 and 424 come twice (the second time empty). 394 and 442,
// whose actions are the updater's own, are not in the list.
std::span<const SchemaStep> RegisterSchemaSteps();

// The schema version the register's steps lead to.
inline constexpr int kRegisterSchemaVersion = 511;
