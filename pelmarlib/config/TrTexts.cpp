/*
 * Converts program texts between their plain and escaped forms and moves them between message
 * files, the message base and the dictionary. PreLoadMessages gathers names through
 * ReadMessageFiles and MessageNames, saves them as the new base and loads it. Rows joins that base
 * with the dictionary for the grid, and FillDictionary writes the grid back. The base is keyed by
 * escaped names and the dictionary by plain ones, so KeyOf stands at each crossing and must be the
 * same in both directions.
 */
#include "pelmarlib/config/TrTexts.h"

#include <string>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/FindFile.h"
#include "platform/base/string/CodePage.h"

namespace trtext {

namespace {

bool IsOctal(char16_t c) {
    return c >= u'0' && c <= u'7';
}

// An empty text counts as blank as well; Rows and FillDictionary rely on that to leave out empty
// names and translations.
bool IsBlank(const CString& s) {
    for (int i = 0; i < s.GetLength(); ++i) {
        const char16_t c = s[i];
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\v' && c != u'\f')
            return false;
    }
    return true;
}

CString FromAnsi(const std::string& bytes) {
    if (bytes.empty())
        return CString();
    const int nLength =
        ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (nLength <= 0)
        return CString();
    std::u16string wide(static_cast<size_t>(nLength), u'\0');
    ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), nLength);
    return CString(wide.data(), nLength);
}

bool ReadBytes(const CString& sPath, std::string& bytes) {
    CFile file;
    if (!file.Open(sPath.GetString(), CFile::modeRead | CFile::shareDenyNone))
        return false;
    try {
        bytes.resize(static_cast<size_t>(file.GetLength()));
        size_t nDone = 0;
        // Read may return less than was asked for, so it is repeated until the size is reached or
        // nothing more comes; the buffer is then cut to what really arrived.
        while (nDone < bytes.size()) {
            const UINT nRead = file.Read(bytes.data() + nDone, static_cast<UINT>(bytes.size() - nDone));
            if (nRead == 0)
                break;
            nDone += nRead;
        }
        bytes.resize(nDone);
    } catch (CException* e) {
        // A CException caught by pointer belongs to the catcher and has to be deleted here.
        e->Delete();
        return false;
    }
    file.Close();
    return true;
}

} // namespace

// Turns "\101" into "A" (1*64 + 0*8 + 1 = 65). A doubled backslash has no special meaning here: in
// "\\101" the first one stays and the second still starts a code.
void PackIn(CString& sText) {
    if (sText.Find(u'\\') < 0)
        return;
    CString sOut;
    const int n = sText.GetLength();
    for (int i = 0; i < n; ++i) {
        const char16_t c = sText[i];
        if (c != u'\\' || i + 1 >= n || !IsOctal(sText[i + 1])) {
            sOut += c;
            continue;
        }
        int nCode = 0;
        int j = i + 1;
        // Stops after three digits, so "\0123" is a line feed followed by "3". The largest code,
        // "\777", is 511 and fits a character.
        for (; j < n && j <= i + 3 && IsOctal(sText[j]); ++j)
            nCode = nCode * 8 + (sText[j] - u'0');
        sOut += static_cast<char16_t>(nCode);
        // The loop's own ++i then lands on the first character after the code.
        i = j - 1;
    }
    sText = sOut;
}

void PackOut(CString& sText) {
    CString sOut;
    for (int i = 0; i < sText.GetLength(); ++i) {
        const char16_t c = sText[i];
        if (c <= 31) {
            CString sCode;
            // The fixed width keeps a following digit apart: a tab before "5" becomes "\0115",
            // which PackIn reads back as a tab and "5". Fewer digits, as in "\115", would read as
            // "M".
            sCode.Format(u"\\%03o", static_cast<unsigned>(c));
            sOut += sCode;
        } else {
            sOut += c;
        }
    }
    sText = sOut;
}

// Works character by character, so the backslashes it adds are not escaped again, as they could be
// with successive replacements. Unescape restores the text exactly.
CString Escape(const CString& sPlain) {
    CString sOut;
    for (int i = 0; i < sPlain.GetLength(); ++i) {
        switch (const char16_t c = sPlain[i]) {
        case u'\\':
            sOut += u"\\\\";
            break;
        case u'\t':
            sOut += u"\\t";
            break;
        case u'\n':
            sOut += u"\\n";
            break;
        case u'\r':
            sOut += u"\\r";
            break;
        default:
            sOut += c;
        }
    }
    return sOut;
}

CString Unescape(const CString& sEscaped) {
    CString sOut;
    const int n = sEscaped.GetLength();
    for (int i = 0; i < n; ++i) {
        const char16_t c = sEscaped[i];
        // Zero past the end, so a lone backslash in last place is kept as it is.
        const char16_t next = i + 1 < n ? sEscaped[i + 1] : 0;
        if (c == u'\\' && (next == u't' || next == u'n' || next == u'r' || next == u'\\')) {
            sOut += next == u't' ? u'\t' : next == u'n' ? u'\n' : next == u'r' ? u'\r' : u'\\';
            // Skips the second character of the pair, so that in "\\n" the second backslash cannot
            // join the "n" to make a line feed.
            ++i;
            continue;
        }
        sOut += c;
    }
    return sOut;
}

// Unescape leaves octal codes alone and PackIn resolves them afterwards, so "\t" and "\011" lead
// to the same key.
CString KeyOf(const CString& sEscaped) {
    CString sKey = Unescape(sEscaped);
    PackIn(sKey);
    return sKey;
}

std::vector<CString> MessageNames(const CString& sFileText) {
    std::vector<CString> names;
    int nStart = 0;
    const int n = sFileText.GetLength();
    // Text that ends in a line feed yields one more empty line, which is skipped; nStart then
    // becomes n + 1 and ends the loop.
    while (nStart <= n) {
        int nEnd = sFileText.Find(u'\n', nStart);
        if (nEnd < 0)
            nEnd = n;
        CString sLine = sFileText.Mid(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        sLine.Remove(u'\r');
        if (sLine.IsEmpty() || IsBlank(sLine))
            continue;
        // The round trip gives every spelling of a control character one form: a real tab, "\11"
        // and "\011" all end as "\011". Codes above 31 stay resolved, so "\101" becomes "A".
        PackIn(sLine);
        PackOut(sLine);
        sLine.Replace(u"\\\"", u"\"");
        // Repeated lines are kept, so the count that ReadMessageFiles returns includes duplicates.
        names.push_back(sLine);
    }
    return names;
}

int ReadMessageFiles(const CString& sFolder, CStringVars& base) {
    int nNames = 0;
    WIN32_FIND_DATA data{};
    HANDLE hFind = FindFirstFile(sFolder + u"*.txt", &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return 0;
    do {
        // In a do loop, continue goes on to the FindNextFile condition, so skipping an entry here
        // or below does not end the scan.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        const CString sPath = sFolder + data.cFileName;
        std::string bytes;
        // Also false when reading breaks off after a successful open; such a file is reported and
        // kept in the same way.
        if (!ReadBytes(sPath, bytes)) {
            if (g_pThisAPP != nullptr) {
                CString sError;
                sError.Format(
                    g_pThisAPP->TranslateString(u"Ошибка открытия файла %s", u"CTrForm::PreLoadMessages"),
                    NativePathText(sPath).GetString());
                g_pThisAPP->AddErrorMessage(sError.GetString());
            }
            continue;
        }
        for (const CString& sName : MessageNames(FromAnsi(bytes))) {
            base.SetVar(sName.GetString(), u"");
            ++nNames;
        }
        ::DeleteFile(sPath.GetString());
    } while (FindNextFile(hFind, &data));
    FindClose(hFind);
    return nNames;
}

CStringVars* PreLoadMessages(LPCTSTR pszFolder, LPCTSTR pszBase) {
    if (g_pThisAPP == nullptr)
        return nullptr;
    const CString sBase = ReplaceFolderNames(pszBase);
    CStringVars fresh;
    // Saved only when at least one name was read; otherwise an empty folder would replace the
    // existing base with an empty one.
    if (ReadMessageFiles(ReplaceFolderNames(pszFolder), fresh) > 0)
        g_pThisAPP->SaveObject(sBase.GetString(), &fresh, TRUE);
    auto* pBase = dynamic_cast<CStringVars*>(
        g_pThisAPP->LoadObject(sBase.GetString(), RUNTIME_CLASS(CStringVars), TRUE));
    // Reached when nothing was loaded and also when the loaded object is not a CStringVars, since
    // the cast gives null for both.
    if (pBase == nullptr) {
        CString sError =
            g_pThisAPP->TranslateString(u"(17257) Ошибка загрузки базы сообщений, обратитесь к разработчику",
                                        u"CTrForm::PreLoadMessages");
        sError += u"\n";
        sError += g_pThisAPP->TranslateString(u"Подробнее читайте на сайте", u"CTrForm::PreLoadMessages");
        g_pThisAPP->AddErrorMessage(sError.GetString());
    }
    return pBase;
}

std::vector<ROW> Rows(CStringVars& base, CStringVars& dictionary) {
    std::vector<ROW> rows;
    for (auto list = base.GetVarList(); list.ScanNext();) {
        const CString sName = list.Current()->key;
        if (IsBlank(sName))
            continue;
        const CString sKey = KeyOf(sName);
        // The dictionary holds plain text and the grid shows one line per row, so tabs and line
        // breaks are escaped here; FillDictionary undoes it.
        const CString sTranslation = Escape(dictionary.GetVar(sKey.GetString(), u""));
        rows.push_back(ROW{sName, sTranslation, sTranslation.IsEmpty() || sTranslation == sKey});
    }
    return rows;
}

void FillDictionary(const std::vector<ROW>& rows, CStringVars& dictionary) {
    // The rows must be the complete set: dictionary entries that have no row are lost with this
    // call.
    dictionary.Clear();
    for (const ROW& row : rows) {
        if (IsBlank(row.sTranslation))
            continue;
        dictionary.SetVar(KeyOf(row.sSource).GetString(), Unescape(row.sTranslation).GetString());
    }
}

} // namespace trtext
