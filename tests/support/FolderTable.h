#pragma once
// A generated folder table for the list, tree and combo tests: N plain rows spread over folders three
// levels deep and the top level, two sortable columns with repeated values, a date, and a kind
// joined from a second table (NULL in some rows). The same seed gives the same rows.
//
// <name> (ROWID, cName, bFolder, nParent, cCode, nAmount, dDate, nKind); folders have ids 1..40 (4
// at the top with parent NULL, 12 below them, 24 below those), plain rows 41..40+N, a tenth of them
// at the top level with parent NULL or 0. <name>_kinds (ROWID 1..5, cTitle "Вид 1".."Вид 5").

#include "tests/support/TestDatabase.h"

#include <string>

namespace testsupport {

struct FolderTableSpec {
    std::string name = "items";
    int rows = 1000;
    unsigned seed = 1;
};

constexpr int kGeneratedFolders = 40;
constexpr int kFirstGeneratedRow = kGeneratedFolders + 1;

// Creates and fills the two tables (InnoDB, utf8mb4); a server error fails the test.
void MakeFolderTable(TestDatabase& db, const FolderTableSpec& spec = {});

} // namespace testsupport
