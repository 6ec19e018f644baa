// The check of table definitions from backup files, on any text: whatever it accepts must be one
// statement (as the script splitter sees it) that begins with CREATE TABLE and the backquoted name,
// and outside names and strings holds none of the words a table of ours never needs.
#include "dbcore/backup/CreateTableCheck.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/afx/collections/CStringArray.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The text outside backquoted names and apostrophe strings, upper-cased; aborts on an unclosed one.
std::string Outside(const std::string& sql) {
    std::string out;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '`' || c == '\'') {
            for (++i;; ++i) {
                if (i >= sql.size())
                    std::abort();
                if (c == '\'' && sql[i] == '\\') {
                    ++i;
                    continue;
                }
                if (sql[i] == c) {
                    if (i + 1 < sql.size() && sql[i + 1] == c) {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            out += ' ';
            continue;
        }
        out += char(std::toupper(static_cast<unsigned char>(c)));
    }
    return " " + out + " ";
}

bool HasWord(const std::string& text, const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const auto edge = [](char c) { return !std::isalnum(static_cast<unsigned char>(c)) && c != '_'; };
        if (edge(text[at - 1]) && edge(text[at + word.size()]))
            return true;
    }
    return false;
}

} // namespace

namespace {

void CheckStatement(const std::string& out) {
    if (out.rfind("CREATE TABLE `t` (", 0) != 0)
        std::abort();
    CStringArray statements;
    SplitSQLScript(CString::FromUtf8(out), statements);
    if (statements.GetSize() != 1)
        std::abort();
    const std::string outside = Outside(out);
    for (const char* word : {"SELECT", "LIKE", "DIRECTORY", "CONNECTION", "PARTITION", "AS", "GENERATED",
                             "VIRTUAL", "PERSISTENT", "STORED", "REFERENCES", "CHECK", "UNION"}) {
        if (HasWord(outside, word))
            std::abort();
    }
    for (const char* mark : {";", "--", "/*", "#", "\""}) {
        if (outside.find(mark) != std::string::npos)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string out, scratch;
    const bool bOrdinary = CheckCreateTable(text, "t", out);
    // The scratch form takes exactly what the ordinary form takes.
    if (CheckCreateTable(text, "t", scratch, CreateTableForm::Scratch) != bOrdinary)
        std::abort();
    if (!bOrdinary)
        return 0;
    CheckStatement(out);
    CheckStatement(scratch);
    return 0;
}
