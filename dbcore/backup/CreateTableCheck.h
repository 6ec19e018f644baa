#pragma once
// The table definition a backup file carries is run with the user's server rights, so only what a
// plain table needs gets through: one CREATE TABLE statement for exactly the table named, column
// definitions of the server's plain types, keys, comments, character sets and collations, and the
// table options ENGINE, AUTO_INCREMENT, DEFAULT CHARSET, COLLATE, ROW_FORMAT and COMMENT. Anything
// else (a second statement, SELECT, LIKE, DATA or INDEX DIRECTORY, CONNECTION, PARTITION, generated
// columns, comments, qualified names, a name that breaks IsPlainSQLName) refuses the text. The statement is
// written anew from its tokens: foreign keys left out (restored tables have none), the engine InnoDB (a
// scratch table's below), strings quoted again so that they end where the server ends them.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <string>
#include <string_view>

// The one rule for a name that comes from a file (a table, a column, an index): ASCII letters,
// digits and "_", not beginning with a digit, 1 to 64 characters.
bool IsPlainSQLName(std::string_view name);

// What the statement is written for: a table to keep (every key, InnoDB), or a scratch table that
// is loaded once, read whole and dropped (the primary key only, so loading maintains no other index,
// and MyISAM, which logs nothing for it; the updater that runs on scratch tables is told to keep
// their engine).
// A definition whose auto-increment column does not lead its primary key gets the ordinary form.
enum class CreateTableForm { Ordinary, Scratch };

// UTF-8 text. True with the statement to run in out; false with the reason in out.
bool CheckCreateTable(const std::string& text, const std::string& table, std::string& out,
                      CreateTableForm form = CreateTableForm::Ordinary);
BOOL CheckCreateTable(LPCTSTR pszText, LPCTSTR pszTable, CString& out,
                      CreateTableForm form = CreateTableForm::Ordinary);
