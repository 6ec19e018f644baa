#pragma once
// What every statement of a backup reader must be: one INSERT into a backquoted plain name whose
// rows hold exactly the table's column count, no longer than the statement limit the reader was
// given and without a raw zero byte; anything else aborts the fuzz run.
#include "dbcore/backup/CBackupStdFile.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

// Reads a statement as the script splitter would: the name between backquotes, then rows of values
// that are NULL or apostrophe-quoted with backslash escapes.
// The statement limit the fuzz receivers give the readers: small, so small inputs reach it.
inline constexpr ULONGLONG kFuzzStatementLimit = 4096;

inline void CheckInsertStatement(std::string_view sql, int nCols) {
    if (sql.size() > kFuzzStatementLimit || sql.find('\0') != std::string_view::npos)
        std::abort();
    const std::string_view head = "INSERT INTO `";
    if (sql.substr(0, head.size()) != head)
        std::abort();
    const size_t close = sql.find('`', head.size());
    if (close == std::string_view::npos)
        std::abort();
    const std::string name(sql.substr(head.size(), close - head.size()));
    if (!IsPlainTableName(name.c_str()))
        std::abort();
    size_t pos = close + 1;
    const std::string_view values = " values";
    if (sql.substr(pos, values.size()) != values)
        std::abort();
    pos += values.size();
    for (bool first = true; pos < sql.size(); first = false) {
        if (!first && sql[pos++] != ',')
            std::abort();
        if (pos >= sql.size() || sql[pos++] != '(')
            std::abort();
        for (int col = 0; col < nCols; ++col) {
            if (col != 0 && (pos >= sql.size() || sql[pos++] != ','))
                std::abort();
            if (sql.substr(pos, 4) == "NULL") {
                pos += 4;
                continue;
            }
            if (pos >= sql.size() || sql[pos++] != '\'')
                std::abort();
            while (pos < sql.size() && sql[pos] != '\'') {
                if (sql[pos] == '\\')
                    ++pos;
                ++pos;
            }
            if (pos >= sql.size())
                std::abort();
            ++pos;
        }
        if (pos >= sql.size() || sql[pos++] != ')')
            std::abort();
    }
}

} // namespace fuzz
