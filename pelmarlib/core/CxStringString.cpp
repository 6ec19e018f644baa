/*
 * Keeps a key-to-value text table as a UTF-16LE file and edits records packed as Base64 in its
 * values. Loading reads the whole file before one parser adds the entries; saving escapes them in
 * chunks into a temporary file that then takes the target's place. AllocateDXRecord unpacks a
 * value and stamps the record with its key, and ApplyDXRecordAction packs the record back into the
 * table it reaches through GetBaseClass. The stamped key can differ from the Index field after an
 * edit; it tells which entry a change or removal acts on.
 */
#include "pelmarlib/core/CxStringString.h"

#include <bit>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Base64.h"
#include "pelmarlib/core/Escaping.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CMemFile.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/sys/LastError.h"
#include "pelmarlib/core/FolderMacros.h"

namespace {

// Does nothing without an application object, so tables also work before one exists. The parameter
// goes in after translation, and HTML-escaped, because the messages themselves carry markup.
void Report(LPCWSTR pszText, LPCWSTR pszKey, const CString& param, DWORD dwSysError = 0) {
    if (g_pThisAPP == nullptr) {
        return;
    }
    CString text = g_pThisAPP->TranslateString(pszText, pszKey, TRUE);
    text.Replace(u"%s", SafeHTML(param));
    g_pThisAPP->AddErrorMessage(text, dwSysError);
}

// The codes after "\;" that stand for characters the line format cannot hold as they are.
char16_t EscapeCode(char16_t ch) {
    switch (ch) {
    case u';':
        return u's';
    case u'\r':
        return u'r';
    case u'\n':
        return u'n';
    default:
        return 0;
    }
}

// The inverse of EscapeCode; a code added to one needs its partner in the other. 0 means the text
// is no escape and is read as it stands.
char16_t Unescaped(char16_t code) {
    switch (code) {
    case u's':
        return u';';
    case u'r':
        return u'\r';
    case u'n':
        return u'\n';
    default:
        return 0;
    }
}

// Only keys double the backslash and escape "=", since a value runs on past both. The value "a\;b"
// is written as "a\\;sb"; on reading, the first backslash is not followed by ";" and stays, and
// "\;s" gives back the semicolon.
void AppendEscaped(std::u16string& out, const CString& text, bool key) {
    for (char16_t ch : text.Str()) {
        if (const char16_t code = EscapeCode(ch)) {
            out += u"\\;";
            out += code;
        } else if (key && (ch == u'\\' || ch == u'=')) {
            out += u'\\';
            out += ch;
        } else {
            out += ch;
        }
    }
}

// "\;s", "\;r" or "\;n" at position i.
char16_t EscapeAt(std::u16string_view s, size_t i) {
    // All three units must be present, so a backslash near the end of the text is never read past.
    if (i + 2 < s.size() && s[i] == u'\\' && s[i + 1] == u';') {
        return Unescaped(s[i + 2]);
    }
    return 0;
}

// Works on the raw key that ParseCfgText collected with its escapes intact. "a\=b" becomes "a=b",
// while the backslash in "C:\dir" starts no known escape and stays.
CString UnescapeKey(std::u16string_view raw) {
    std::u16string key;
    key.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\\' && i + 1 < raw.size()) {
            if (raw[i + 1] == u'=' || raw[i + 1] == u'\\') {
                // The increment steps onto the escaped character and the loop steps past it, so
                // the second half of "\\" cannot start another escape.
                key += raw[++i];
                continue;
            }
            if (const char16_t ch = EscapeAt(raw, i)) {
                key += ch;
                i += 2;
                continue;
            }
        }
        key += raw[i];
    }
    return CString(std::move(key));
}

bool IsLineEnd(char16_t ch) {
    return ch == u'\r' || ch == u'\n';
}

// The text format's reader; see the header.
void ParseCfgText(std::u16string_view s, CxStringString& table) {
    size_t i = 0;
    // Files saved here have no byte-order mark, but one left by another editor would otherwise
    // become part of the first key.
    if (!s.empty() && s[0] == 0xFEFF) {
        i = 1;
    }
    const size_t n = s.size();
    while (i < n) {
        if (IsLineEnd(s[i])) {
            ++i; // an empty line
            continue;
        }
        std::u16string rawKey;
        std::u16string value;
        bool comment = false;
        bool hasValue = false;
        // The key ends at the first bare "=", ";" or line end. A line without "=" still makes an
        // entry, with an empty value.
        while (i < n) {
            const char16_t ch = s[i];
            if (ch == u'\\' && i + 1 < n) {
                // Hidden from the line-end, "=" and comment tests; unescaped below.
                rawKey += ch;
                // Both units are taken together, so the "=" in "\=" does not end the key and the
                // ";" in "\;s" does not start a comment.
                rawKey += s[i + 1];
                i += 2;
                continue;
            }
            if (IsLineEnd(ch)) {
                break;
            }
            if (ch == u';') {
                comment = true;
                break;
            }
            ++i;
            if (ch == u'=') {
                hasValue = true;
                break;
            }
            rawKey += ch;
        }
        while (hasValue && i < n) {
            const char16_t ch = s[i];
            if (IsLineEnd(ch)) {
                break;
            }
            // This test must come before the one for ";". In "x\;sy" the escape yields "x;y"; in
            // "x\;qy" the code is unknown, so the backslash is kept and the rest is a comment.
            if (const char16_t escaped = EscapeAt(s, i)) {
                value += escaped;
                i += 3;
                continue;
            }
            if (ch == u';') {
                comment = true;
                break;
            }
            value += ch;
            ++i;
        }
        if (comment) {
            // Skips only up to the line end, which the step below consumes; escapes have no
            // meaning inside a comment.
            while (i < n && !IsLineEnd(s[i])) {
                ++i;
            }
        }
        if (i < n) {
            ++i; // CR and LF each end a line; the empty line between them is skipped like any other
        }
        CString key = UnescapeKey(rawKey);
        // Trimming follows unescaping and touches the key alone; blanks around the value are part
        // of it. Comment lines and lines such as "=x" end up with an empty key and are dropped.
        key.Trim();
        if (key.IsEmpty()) {
            continue;
        }
        auto* pElement = table.AddElement(key);
        if (pElement == nullptr) {
            AfxThrowMemoryException();
        }
        pElement->value = CString(std::move(value));
    }
}

} // namespace

// ---- CxStringString

CxStringString::CxStringString(const CxStringString& other)
    : CBaseClass(), CRemovebleParent(), CxMap<CString, CString>(), CDXList() {
    // The bases start out empty and the entries are added one by one. The located key is not
    // copied.
    CopyFrom(other);
}

CxStringString& CxStringString::operator=(const CxStringString& other) {
    // Without this test, assigning a table to itself would empty it before the copy.
    if (this != &other) {
        RemoveAll();
        CopyFrom(other);
    }
    return *this;
}

CxStringString::~CxStringString() = default;

void CxStringString::CopyFrom(const CxStringString& other) {
    for (ELSTR* p = other.GetFirst(); p != nullptr; p = other.GetNext(p)) {
        ELSTR* pElement = AddElement(p->key);
        if (pElement == nullptr) {
            AfxThrowMemoryException();
        }
        pElement->value = p->value;
    }
}

int CxStringString::Find(LPCWSTR pszKey, CString& strValue) {
    // A null key is looked up as the empty key.
    ELSTR* pElement = FindStruct(CString(pszKey != nullptr ? pszKey : u""));
    if (pElement == nullptr) {
        return 0;
    }
    strValue = pElement->value;
    return 1;
}

CString CxStringString::FindString(LPCWSTR pszKey, LPCWSTR pszFallback) {
    CString value;
    if (Find(pszKey, value)) {
        return value;
    }
    return CString(pszFallback != nullptr ? pszFallback : u"");
}

// The file already exists, because GetTempFileName made it; modeCreate truncates it. The caller
// owns the returned object.
CFile* CxStringString::OpenSaveFile(const CString& strTempPath) {
    auto pFile = std::make_unique<CFile>();
    if (!pFile->Open(strTempPath, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) {
        return nullptr;
    }
    return pFile.release();
}

BOOL CxStringString::SaveAsCfg(const CString& strPath) {
    TCHAR full[MAX_PATH];
    LPTSTR pName = nullptr;
    const DWORD n = GetFullPathName(strPath, MAX_PATH, full, &pName);
    // A result of MAX_PATH or more means the buffer was too small, and a null name part means the
    // path ends in a folder, with no file to write.
    if (n == 0 || n >= MAX_PATH || pName == nullptr) {
        return FALSE;
    }
    const CString folder(full, static_cast<int>(pName - full));
    TCHAR temp[MAX_PATH];
    // The target's own folder is used so that the final move is a rename on the same volume. A
    // zero third argument makes the call pick a free name and create the file.
    if (GetTempFileName(folder, u"cfg", 0, temp) == 0) {
        return FALSE;
    }
    std::unique_ptr<CFile> pFile(OpenSaveFile(temp));
    BOOL bSaved = pFile != nullptr && SaveAsCfg(pFile.get());
    // The file object has to be gone before the move and the delete, since it is opened with
    // exclusive sharing.
    pFile.reset();
    if (bSaved && !MoveFileEx(temp, full, MOVEFILE_REPLACE_EXISTING)) {
        bSaved = FALSE;
    }
    if (!bSaved) {
        // DeleteFile may set an error of its own, so the one that describes the failed save is
        // kept across it for the caller.
        const DWORD dwError = GetLastError();
        DeleteFile(temp);
        SetLastError(dwError);
    }
    return bSaved;
}

BOOL CxStringString::SaveAsCfg(CFile* pFile) {
    if (pFile == nullptr) {
        return FALSE;
    }
    // Written in pieces, so a large table needs no second copy of itself in memory.
    constexpr size_t kChunk = 32768;
    std::u16string text;
    text.reserve(kChunk + 256);
    auto flush = [&]() {
        static_assert(sizeof(char16_t) == 2, "the file holds UTF-16 code units");
        std::vector<BYTE> bytes(text.size() * 2);
        for (size_t i = 0; i < text.size(); ++i) {
            // Low byte first whatever the machine's order: U+0410 goes out as 10 04.
            bytes[2 * i] = static_cast<BYTE>(text[i] & 0xFF);
            bytes[2 * i + 1] = static_cast<BYTE>(text[i] >> 8);
        }
        pFile->Write(bytes.data(), static_cast<UINT>(bytes.size()));
        text.clear();
    };
    try {
        for (ELSTR* p = GetFirst(); p != nullptr; p = GetNext(p)) {
            AppendEscaped(text, p->key, true);
            text += u'=';
            AppendEscaped(text, p->value, false);
            text += u"\r\n";
            // Tested after a whole entry, so a chunk can exceed 32768 units by the length of the
            // last one; the string then simply grows.
            if (text.size() >= kChunk) {
                flush();
            }
        }
        flush();
        // Closing stays inside the try block because it can throw too, when buffered data cannot
        // be written out.
        pFile->Close();
    } catch (CException* e) {
        e->Delete();
        pFile->Abort();
        return FALSE;
    }
    return TRUE;
}

BOOL CxStringString::LoadAsCfg(const CString& strPath, DWORD dwOpenFlags, BOOL bQuiet) {
    CFile file;
    if (!file.Open(strPath, dwOpenFlags)) {
        if (!bQuiet) {
            Report(u"<b>Ошибка открытия файла: %s</b>", u"CxStringString::LoadAsCfg",
                   NativePathText(strPath));
        }
        return FALSE;
    }
    const BOOL bLoaded = LoadAsCfg(&file);
    // Abort closes without throwing, and a file that was only read has nothing to flush.
    file.Abort();
    return bLoaded;
}

// Entries are added only after the complete file has been read, so a failed read leaves the table
// as it was.
BOOL CxStringString::LoadAsCfg(CFile* pFile) {
    if (pFile == nullptr) {
        return FALSE;
    }
    const CString name = NativePathText(pFile->GetFilePath());
    ULONGLONG nLength = 0;
    // The bytes go straight into the text's units and are put in order afterwards.
    std::u16string text;
    DWORD dwError = 0;
    try {
        nLength = pFile->GetLength();
        // The limit also keeps the later casts of the length to size_t and UINT from losing bits.
        if (nLength > maxCfgFileSize) {
            Report(u"<b>Ошибка открытия файла: %s - размер файла превышает максимальный</b>",
                   u"CxStringString::LoadAsCfg", name);
            return FALSE;
        }
        if (nLength == 0) {
            return TRUE;
        }
        const size_t nBytes = static_cast<size_t>(nLength);
        // Rounded up so that an odd last byte has room: 5 bytes need 3 units here, and the resize
        // after reading cuts them to 2.
        text.resize((nBytes + 1) / 2);
        BYTE* pBytes = reinterpret_cast<BYTE*>(text.data());
        size_t nRead = 0;
        while (nRead < nBytes) {
            // A read may deliver less than asked for, so the loop goes on until everything is in
            // or a read gives nothing.
            const UINT nGot = pFile->Read(pBytes + nRead, static_cast<UINT>(nBytes - nRead));
            if (nGot == 0) {
                break;
            }
            nRead += nGot;
        }
        if (nRead < nBytes) {
            dwError = ERROR_HANDLE_EOF; // the file ended early
        }
    } catch (CFileException* e) {
        // A missing system code is replaced, because zero would count as success in the test
        // below.
        dwError = e->m_lOsError > 0 ? static_cast<DWORD>(e->m_lOsError) : ERROR_READ_FAULT;
        e->Delete();
    } catch (CException* e) {
        dwError = ERROR_READ_FAULT;
        e->Delete();
    }
    if (dwError != 0) {
        Report(u"<b>Ошибка чтения файла: %s</b>", u"CxStringString::LoadAsCfg", name, dwError);
        return FALSE;
    }
    // UTF-16LE; an odd last byte is no character.
    text.resize(static_cast<size_t>(nLength) / 2);
    if constexpr (std::endian::native == std::endian::big) {
        for (char16_t& ch : text) {
            ch = static_cast<char16_t>((ch >> 8) | (ch << 8));
        }
    }
    ParseCfgText(text, *this);
    return TRUE;
}

CDXRecord* CxStringString::AllocateDXRecord(LPCWSTR pszKey) {
    auto pRecord = std::make_unique<CDXRecordStringString>();
    // Comes before the early return so that an empty record is set up for fields as well.
    pRecord->CheckInit();
    if (pszKey == nullptr || pszKey[0] == 0) {
        return pRecord.release();
    }
    const CString key(pszKey);
    ELSTR* pElement = FindStruct(key);
    if (pElement == nullptr) {
        Report(u"Невозможно загрузить запись <b>'%s'</b> ", u"CxStringString::AllocateDXRecord", key);
        return nullptr;
    }
    // A damaged record opened in an editor would be saved back cut short.
    if (!pRecord->UnpackData(pElement->value)) {
        Report(u"Запись <b>'%s'</b> повреждена и не может быть загружена",
               u"CxStringString::AllocateDXRecord", key);
        return nullptr;
    }
    // Stamped after unpacking, so the table's key overrides an Index field stored in the data, and
    // later changes find the entry the record came from.
    pRecord->SetDXIndex(key);
    return pRecord.release();
}

CDXRecordStringString* CxStringString::UnpackDXRecord(LPCWSTR pszText, CDXRecordStringString* pRecord) {
    std::unique_ptr<CDXRecordStringString> pNew;
    if (pRecord == nullptr) {
        pNew = std::make_unique<CDXRecordStringString>();
        pRecord = pNew.get();
    }
    // Unlike AllocateDXRecord, this sets no record key, as the text does not tell which entry it
    // belongs to.
    if (!pRecord->UnpackData(pszText)) {
        Report(u"Данные записи повреждены", u"CxStringString::UnpackDXRecord", CString());
        return nullptr;
    }
    // Hands a new record to the caller; when the caller passed its own, pNew is empty and this
    // does nothing.
    pNew.release();
    return pRecord;
}

BOOL CxStringString::LocateDXRecord(LPCWSTR pszKey) {
    const CString key(pszKey != nullptr ? pszKey : u"");
    if (FindStruct(key) == nullptr) {
        return FALSE;
    }
    // Set only on success, so a failed search keeps the key located before.
    m_strLocatedKey = key;
    return TRUE;
}

void* CxStringString::GetBaseClass(UINT nClassID, LPCWSTR pszName) {
    if (nClassID == classID) {
        // The pointer leaves as void*, so the caller must cast it back to exactly CxStringString*;
        // with several bases, a cast to another one could give a wrong address.
        return this;
    }
    return CDXList::GetBaseClass(nClassID, pszName);
}

// ---- CDXRecordStringString

CString CDXRecordStringString::PackData() {
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store, 4096);
        if (m_pCurrent != nullptr) {
            m_pCurrent->entries.Serialize(ar);
        } else {
            // Without a keeper an empty map is written, so the result still unpacks as a record
            // with no fields.
            CxMap<CString, ELSTR> empty;
            empty.Serialize(ar);
        }
        // Closing pushes the archive's buffer into the file; the length taken below would
        // otherwise miss the last bytes.
        ar.Close();
    }
    const ULONGLONG nLength = file.GetLength();
    // Detach passes the buffer to this function, and it is released with free, not delete.
    std::unique_ptr<BYTE, decltype(&std::free)> bytes(file.Detach(), &std::free);
    return Base64Encode(bytes.get(), static_cast<size_t>(nLength), BASE64_NOPAD | BASE64_NOCRLF);
}

BOOL CDXRecordStringString::UnpackData(LPCWSTR pszText) {
    // Must come first: m_pCurrent is used below without a test.
    CheckInit();
    // The Base64 alphabet is ASCII: the 8-bit copy loses nothing that decodes.
    const CStringA text(CString(pszText != nullptr ? pszText : u""));
    // An empty text counts as a record without data, not as a damaged one.
    if (text.IsEmpty()) {
        return TRUE;
    }
    std::vector<BYTE> bytes = Base64Decode(text.GetString(), static_cast<size_t>(text.GetLength()));
    CMemFile file(1024);
    try {
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load, 4096);
        m_pCurrent->entries.Serialize(ar);
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

CString CDXRecordStringString::SFieldValue(LPCWSTR pszName, LPCWSTR pszFallback, BOOL bFlag) {
    (void)bFlag;
    if (const ELSTR* pField = FindField(pszName)) {
        return pField->value;
    }
    return CString(pszFallback != nullptr ? pszFallback : u"");
}

CString CDXRecordStringString::GetDXIndex() {
    // The field wins over the record key, which is how an edited index shows up as a rename.
    if (const ELSTR* pField = FindField(u"Index")) {
        return pField->value;
    }
    return m_strRecordKey;
}

void CDXRecordStringString::SetDXIndex(LPCWSTR pszIndex) {
    m_strRecordKey = pszIndex != nullptr ? pszIndex : u"";
    SetFieldValue(u"Index", m_strRecordKey.GetString());
}

BOOL CDXRecordStringString::ApplyDXRecordAction(EditActions action, CDXList* pList) {
    CxStringString* pTable = pList != nullptr
                                 ? static_cast<CxStringString*>(pList->GetBaseClass(CxStringString::classID))
                                 : nullptr;
    if (pTable == nullptr) {
        return FALSE;
    }
    static const char16_t kKey[] = u"CDXRecordStringString::ApplyDXRecordAction";
    static const char16_t kExists[] = u"Запись '%s' уже существует в списке";
    static const char16_t kMissing[] = u"Запись '%s' не найдена в списке";
    // Copied up front, because write changes the record key and the messages need the index too.
    const CString index = GetDXIndex();
    auto write = [&]() {
        auto* pElement = pTable->AddElement(index);
        if (pElement == nullptr) {
            AfxThrowMemoryException();
        }
        pElement->value = PackData();
        m_strRecordKey = index;
    };
    switch (action) {
    case eaAddRecord:
        if (pTable->FindStruct(index) != nullptr) {
            Report(kExists, kKey, index);
            return FALSE;
        }
        write();
        return TRUE;
    case eaChangeRecord:
        // Looks for the old entry. For a record loaded as "A" whose Index is now "B", "A" must
        // exist and "B" must not; then "A" is removed and the record is written under "B".
        if (pTable->FindStruct(m_strRecordKey) == nullptr) {
            Report(kMissing, kKey, index);
            return FALSE;
        }
        // A rename must not overwrite another record.
        if (index != m_strRecordKey && pTable->FindStruct(index) != nullptr) {
            Report(kExists, kKey, index);
            return FALSE;
        }
        pTable->RemoveElement(m_strRecordKey);
        write();
        return TRUE;
    case eaRemoveRecord:
        // Removal goes by the record key, so an unsaved edit of Index does not redirect it to
        // another entry.
        if (pTable->RemoveElement(m_strRecordKey) == 0) {
            Report(kMissing, kKey, index);
            return FALSE;
        }
        return TRUE;
    case eaViewRecord:
        return TRUE;
    default:
        return FALSE;
    }
}
