#pragma once
// The text forms of the translation editor. A program text is plain (real tabs, line feeds and
// carriage returns); the grid and the message base show it escaped: "\\" for a backslash, "\t",
// "\n", "\r", and in the message base "\ooo" (three octal digits) for any other control character.

#include <string>
#include <vector>

#include "platform/base/string/CString.h"

class CStringVars;

namespace trtext {

// Every "\" followed by one to three octal digits becomes the character of that code; a backslash
// before anything else stays.
void PackIn(CString& sText);
// Every character of code 31 or less becomes "\" and its code in three octal digits.
void PackOut(CString& sText);
// Plain to the grid's form: the backslash first, then tab, line feed and carriage return.
CString Escape(const CString& sPlain);
// The grid's form back to plain, read left to right so that an escaped backslash before "n" stays a
// backslash and an "n".
CString Unescape(const CString& sEscaped);
// The dictionary key of a grid or message-base text: unescaped, then PackIn.
CString KeyOf(const CString& sEscaped);
// The message-base names of a message text file's bytes (already in text): one per non-blank line,
// carriage returns dropped, octal escapes normalised and a backslash before a double quote removed.
std::vector<CString> MessageNames(const CString& sFileText);

// Reads the message text files "*.txt" of the folder (a path ending in a backslash; the text in the
// system's ANSI code page) into the bag as names with empty values and deletes each file read. A
// file that cannot be opened is reported to the application's errors and stays. Returns the number
// of names read.
int ReadMessageFiles(const CString& sFolder, CStringVars& base);

// The message base: rebuilt from the message text files of the folder when it holds any (the new
// base holds only their names; the old file is kept as ".bak"), then loaded from the file. Null
// when it does not load, with error 17257 added to the application's errors. Folder macros are
// resolved in both paths.
CStringVars* PreLoadMessages(LPCTSTR pszFolder = u"%ModulePath%\\MSGIN\\",
                             LPCTSTR pszBase = u"%ModulePath%\\data\\msgin.dbx");

// One grid row: the message-base name, its translation in the grid's form, and whether it still
// wants translating (no translation, or one equal to the source).
struct ROW {
    CString sSource;
    CString sTranslation;
    bool bUntranslated = false;
};
// The rows of the message base in its key order, blank names left out, with their translations
// from the dictionary.
std::vector<ROW> Rows(CStringVars& base, CStringVars& dictionary);
// Puts the grid's rows into the emptied dictionary: the key of each source and its unescaped
// translation; rows whose translation is blank are left out.
void FillDictionary(const std::vector<ROW>& rows, CStringVars& dictionary);

} // namespace trtext
