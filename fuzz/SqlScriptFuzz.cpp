// The SQL script splitter on any text: statements come out trimmed and non-empty, never more of them
// than semicolons allow. A database name of any text, put inside the backquotes of the creation
// script as the connection dialog puts it, can neither end a statement nor add one.
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CStringArray.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The name up to the first NUL, the script after it.
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t cut = all.find('\0');
    const CString name = CString::FromUtf8(all.substr(0, cut));
    const CString script = cut == std::string_view::npos ? CString() : CString::FromUtf8(all.substr(cut + 1));

    CStringArray statements;
    SplitSQLScript(script, statements);
    const std::u16string_view text(script.GetString(), size_t(script.GetLength()));
    const auto nSemicolons = std::count(text.begin(), text.end(), u';');
    if (statements.GetSize() > nSemicolons + 1)
        std::abort();
    for (INT_PTR i = 0; i < statements.GetSize(); ++i) {
        CString trimmed = statements[i];
        trimmed.Trim();
        if (statements[i].IsEmpty() || trimmed != statements[i])
            std::abort();
    }

    const CString quoted = QuoteSQLName(name);
    const CString creation = u"CREATE DATABASE " + quoted + u" DEFAULT CHARACTER SET ucs2;\nUSE " + quoted +
                             u";\n-- the tables\nCREATE TABLE `t` (`a` INT);\n";
    SplitSQLScript(creation, statements);
    if (statements.GetSize() != 3 || statements[0].Left(17) != u"CREATE DATABASE `" ||
        statements[1].Left(5) != u"USE `" || statements[2] != u"CREATE TABLE `t` (`a` INT)")
        std::abort();
    return 0;
}
