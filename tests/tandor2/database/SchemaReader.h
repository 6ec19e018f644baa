#pragma once
// The schema of a test database as the server reports it (information_schema), in the notation the
// register's table lists use: "nGroupID INT NOT NULL DEFAULT 0", "PRIMARY(ROWID)",
// "UNIQUE i1(nReportID,nVedID)".

#include "tests/support/TestDatabase.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct SchemaTable {
    std::string charset; // "utf8" or "ucs2"
    std::string engine;
    std::vector<std::string> columns;
    std::set<std::string> keys;
};

using SchemaMap = std::map<std::string, SchemaTable>;

// Every base table of the database, by lower-case name.
SchemaMap ReadSchema(TestDatabase& db, const std::string& database);
