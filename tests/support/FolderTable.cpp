/*
 * Builds the generated folder tables with statements that run wholly on the server, drawing row
 * numbers from its seq_1_to_N sequence tables. The kinds come first, then forty folders with fixed
 * ids, then the plain rows. Each plain row is computed from its number and the seed, so nothing
 * random enters and a test may rely on exact values.
 */
#include "tests/support/FolderTable.h"

namespace testsupport {

void MakeFolderTable(TestDatabase& db, const FolderTableSpec& spec) {
    const std::string t = spec.name;
    const std::string k = spec.name + "_kinds";
    const std::string seed = std::to_string(spec.seed);
    db.Exec("CREATE TABLE " + k +
            " (ROWID INT PRIMARY KEY, cTitle VARCHAR(40)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    db.Exec("INSERT INTO " + k + " SELECT seq, CONCAT('Вид ', seq) FROM seq_1_to_5");
    db.Exec("CREATE TABLE " + t +
            " (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(60), bFolder TINYINT NOT NULL DEFAULT 0,"
            " nParent INT NULL, cCode VARCHAR(20), nAmount INT, dDate DATE, nKind INT NULL,"
            " KEY nParent (nParent)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    // Folders: 1-4 at the top, 5-16 three under each of them, 17-40 two under each of those.
    db.Exec(
        "INSERT INTO " + t +
        " (ROWID, cName, bFolder, nParent, cCode, nAmount, dDate, nKind)"
        " SELECT seq, CONCAT('Папка ', seq), 1,"
        " CASE WHEN seq <= 4 THEN NULL WHEN seq <= 16 THEN 1 + (seq - 5) DIV 3 ELSE 5 + (seq - 17) DIV 2 END,"
        " CONCAT('F', LPAD(seq, 3, '0')), 0, '2020-01-01', NULL FROM seq_1_to_40");
    // Kinds and folders are in place even when no plain rows are asked for.
    if (spec.rows <= 0)
        return;
    // h is a hash of the row number and the seed; the columns are read off its digits.
    const std::string h = "((seq * 2654435761 + " + seed + " * 40503) % 1000003)";
    // With seed 1, seq 1 gives h = 468302: row 41 under folder 31, code C72, amount 23, date
    // 2021-07-01, kind 3. A last digit of 0 puts the row at the top level, with parent NULL if h
    // divides by 20 and 0 otherwise.
    db.Exec("INSERT INTO " + t +
            " (ROWID, cName, bFolder, nParent, cCode, nAmount, dDate, nKind)"
            " SELECT 40 + seq, CONCAT('Строка ', LPAD(seq, 6, '0')), 0,"
            " CASE WHEN h % 10 = 0 THEN IF(h % 20 = 0, NULL, 0) ELSE 1 + (h DIV 10) % 40 END,"
            " CONCAT(CHAR(65 + (h DIV 7) % 26), LPAD((h DIV 11) % 100, 2, '0')),"
            " (h DIV 13) % 500,"
            " '2020-01-01' + INTERVAL (h DIV 17) % 1500 DAY,"
            " IF(h % 7 = 0, NULL, 1 + (h DIV 19) % 5)"
            " FROM (SELECT seq, " +
            h + " AS h FROM seq_1_to_" + std::to_string(spec.rows) + ") AS g");
}

} // namespace testsupport
