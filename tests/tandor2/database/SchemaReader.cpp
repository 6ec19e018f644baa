/*
 * Reads a database's tables, columns and indexes with three queries and turns the rows into short
 * texts that can be compared as strings. The first query decides which tables are in the result.
 * The column and index passes only add to entries already there, so it has to run first.
 */
#include "tests/tandor2/database/SchemaReader.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace {

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "int(11)" is "INT", "tinyint(3) unsigned" is "TINYINT UNSIGNED"; lengths of texts and decimals stay.
std::string ColumnType(const std::string& type) {
    // Only integer types lose their width: bigint(20) becomes BIGINT, while varchar(40) becomes
    // VARCHAR(40). The anchor keeps the pattern off the same letters further in, as in an enum's
    // values.
    static const std::regex width(R"(^(tinyint|smallint|mediumint|int|bigint)\(\d+\))");
    return Upper(std::regex_replace(type, width, "$1"));
}

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

} // namespace

SchemaMap ReadSchema(TestDatabase& db, const std::string& database) {
    SchemaMap schema;
    const std::string where = " WHERE TABLE_SCHEMA=" + Quoted(database);
    for (const auto& row :
         db.Query("SELECT TABLE_NAME, TABLE_COLLATION, ENGINE FROM information_schema.TABLES" + where +
                  " AND TABLE_TYPE='BASE TABLE'")) {
        SchemaTable& table = schema[Lower(*row[0])];
        const std::string collation = row[1].value_or("");
        // utf8mb4 has to be tried before utf8, which is a prefix of it. A collation such as
        // latin1_swedish_ci matches none and is kept whole.
        table.charset = collation.rfind("ucs2", 0) == 0      ? "ucs2"
                        : collation.rfind("utf8mb4", 0) == 0 ? "utf8mb4"
                        : collation.rfind("utf8", 0) == 0    ? "utf8"
                                                             : collation;
        table.engine = row[2].value_or("");
    }
    for (const auto& row :
         db.Query("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, EXTRA "
                  "FROM information_schema.COLUMNS" +
                  where + " ORDER BY TABLE_NAME, ORDINAL_POSITION")) {
        // information_schema.COLUMNS lists the columns of views too; those have no entry from the
        // first query and are passed over.
        auto it = schema.find(Lower(*row[0]));
        if (it == schema.end())
            continue;
        std::string text = *row[1] + " " + ColumnType(*row[2]) + (*row[3] == "YES" ? " NULL" : " NOT NULL");
        // No default comes either as SQL NULL or as the text NULL; neither adds a DEFAULT part.
        if (row[4] && *row[4] != "NULL")
            text += " DEFAULT " + *row[4];
        if (row[5] && row[5]->find("auto_increment") != std::string::npos)
            text += " AUTO_INCREMENT";
        it->second.columns.push_back(text);
    }
    // STATISTICS has one row per indexed column, so an index is gathered here by table and index
    // name: the bool says unique, the string holds its columns.
    std::map<std::pair<std::string, std::string>, std::pair<bool, std::string>> keys;
    for (const auto& row : db.Query("SELECT TABLE_NAME, INDEX_NAME, NON_UNIQUE, COLUMN_NAME FROM "
                                    "information_schema.STATISTICS" +
                                    where + " ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX")) {
        auto& key = keys[{Lower(*row[0]), *row[1]}];
        key.first = *row[2] == "0";
        // Rows come in SEQ_IN_INDEX order, so nReportID followed by nVedID gives
        // "nReportID,nVedID".
        key.second += (key.second.empty() ? "" : ",") + *row[3];
    }
    for (const auto& [id, key] : keys) {
        auto it = schema.find(id.first);
        if (it == schema.end())
            continue;
        it->second.keys.insert(id.second == "PRIMARY" ? "PRIMARY(" + key.second + ")"
                                                      : std::string(key.first ? "UNIQUE " : "KEY ") +
                                                            id.second + "(" + key.second + ")");
    }
    return schema;
}
