// A message text file (the translation editor's MSGIN folder) from any bytes, in the system's ANSI
// code page: its names carry no control character and no line break, each one's dictionary key is
// found, and the text forms of the editor turn back into the plain text they came from.
#include "pelmarlib/config/TrTexts.h"
#include "pelmarlib/core/CStringVars.h"
#include "platform/base/string/CodePage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

CString FromAnsi(const uint8_t* data, size_t size) {
    if (size == 0)
        return CString();
    const auto* p = reinterpret_cast<LPCSTR>(data);
    const int n = ::MultiByteToWideChar(CP_ACP, 0, p, static_cast<int>(size), nullptr, 0);
    if (n <= 0)
        return CString();
    std::u16string wide(static_cast<size_t>(n), u'\0');
    ::MultiByteToWideChar(CP_ACP, 0, p, static_cast<int>(size), wide.data(), n);
    return CString(wide.data(), n);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CString text = FromAnsi(data, size);

    CStringVars base;
    CStringVars dictionary;
    for (const CString& name : trtext::MessageNames(text)) {
        if (name.IsEmpty())
            std::abort();
        for (int i = 0; i < name.GetLength(); ++i) {
            if (name[i] <= 31)
                std::abort();
        }
        base.SetVar(name.GetString(), u"");
        // The bag takes names as C strings: a key that holds a NUL ("\000") is known by what stands
        // before it.
        const CString key(trtext::KeyOf(name).GetString());
        dictionary.SetVar(key.GetString(), (key + u"\t1").GetString());
    }
    const std::vector<trtext::ROW> rows = trtext::Rows(base, dictionary);
    CStringVars filled;
    trtext::FillDictionary(rows, filled);
    for (const trtext::ROW& row : rows) {
        const CString key(trtext::KeyOf(row.sSource).GetString());
        if (row.bUntranslated || filled.GetVar(key.GetString(), u"-") != key + u"\t1")
            std::abort();
    }

    // The grid's form reads back to the plain text.
    if (trtext::Unescape(trtext::Escape(text)) != text)
        std::abort();
    // The message base's octal codes read back to the plain text where it has no backslash of its own.
    if (text.Find(u'\\') < 0) {
        CString packed = text;
        trtext::PackOut(packed);
        trtext::PackIn(packed);
        if (packed != text)
            std::abort();
    }
    return 0;
}
