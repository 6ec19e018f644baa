#include "dbcore/backup/CBackupStdFile.h"

#include "dbcore/backup/CreateTableCheck.h"
#include "dbcore/backup/PackageSignature.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/string/CodePage.h"

#include <cstring>

namespace {

template <class Char> BOOL IsPlainName(const Char* pszName) {
    if (pszName == nullptr)
        return FALSE;
    std::string name;
    for (size_t n = 0; pszName[n] != 0; ++n) {
        const auto c = static_cast<std::make_unsigned_t<Char>>(pszName[n]);
        if (n == 64 || c >= 0x80)
            return FALSE;
        name += char(c);
    }
    if (!IsPlainSQLName(name))
        return FALSE;
    // The names a restore or an import keeps the live tables under while it loads a file.
    for (const char* prefix : {"__backup__", "__temporary__"}) {
        if (name.compare(0, std::strlen(prefix), prefix) == 0)
            return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL IsPlainTableName(LPCSTR pszName) {
    return IsPlainName(pszName);
}

BOOL IsPlainTableName(LPCTSTR pszName) {
    return IsPlainName(pszName);
}

CBackupStdFile_CxStringTrHelperA& CBackupStdFile_CxStringTrHelperA::Map(LPCSTR pszFrom, LPCSTR pszTo) {
    const std::string from(pszFrom ? pszFrom : ""), to(pszTo ? pszTo : "");
    if (from.empty())
        return *this;
    for (auto& pair : m_pairs) {
        if (pair.first == from) {
            pair.second = to;
            return *this;
        }
    }
    m_pairs.emplace_back(from, to);
    return *this;
}

void CBackupStdFile_CxStringTrHelperA::StrTrAppend(std::string& out, LPCSTR pszText) const {
    if (pszText == nullptr)
        return;
    for (const char* p = pszText; *p != 0;) {
        bool bMatched = false;
        for (const auto& [from, to] : m_pairs) {
            if (std::strncmp(p, from.c_str(), from.size()) == 0) {
                out += to;
                p += from.size();
                bMatched = true;
                break;
            }
        }
        if (!bMatched)
            out += *p++;
    }
}

LPCSTR CBackupStdFile_CxStringTrHelperA::StrTr(LPCSTR pszText) {
    m_result.clear();
    StrTrAppend(m_result, pszText);
    return m_result.c_str();
}

CBackupStdFile_CxStringTrHelperA_SafeXML::CBackupStdFile_CxStringTrHelperA_SafeXML() {
    Map("<", "#1").Map(">", "#2").Map("#", "#3").Map("\n", "#6").Map("\r", "#7").Map("\t", "#8");
    Map("'", "#9").Map("\"", "#0").Map("&", "#A");
}

CBackupStdFile_CxStringTrHelperA_SafeXML& CBackupStdFile_CxStringTrHelperA_SafeXML::Get() {
    static CBackupStdFile_CxStringTrHelperA_SafeXML table;
    return table;
}

void AppendSQLValue(std::string& out, LPCSTR pszValue, size_t nLength, CxSQL* pSQL) {
    if (pszValue == nullptr)
        out += "NULL";
    else if (pSQL != nullptr)
        pSQL->AppendEscaped(out, pszValue, nLength);
    else
        AppendSQLBytes(out, pszValue, nLength);
}

void AppendXMLRecordValue(std::string& out, const char* pData, size_t nLength) {
    const auto* p = reinterpret_cast<const unsigned char*>(pData);
    const std::string_view data(pData, nLength);
    for (size_t i = 0; i < nLength;) {
        const unsigned char c = p[i];
        const char* pszCode = nullptr;
        switch (c) {
        case '<': pszCode = "#1"; break;
        case '>': pszCode = "#2"; break;
        case '#': pszCode = "#3"; break;
        case '\n': pszCode = "#6"; break;
        case '\r': pszCode = "#7"; break;
        case '\t': pszCode = "#8"; break;
        case '\'': pszCode = "#9"; break;
        case '"': pszCode = "#0"; break;
        case '&': pszCode = "#A"; break;
        default: break;
        }
        if (pszCode != nullptr) {
            out.append(pszCode, 2);
            ++i;
            continue;
        }
        const size_t n = c == 0 ? 0 : Utf8SequenceAt(data, i);
        if (n == 0) {
            out += "#B" + ToHex(std::string(1, char(c)));
            ++i;
            continue;
        }
        out.append(pData + i, n);
        i += n;
    }
}

size_t DecodeXMLRecordValue(char* pText, size_t nLength) {
    size_t j = 0;
    for (size_t i = 0; i < nLength; ++i) {
        const char c = pText[i];
        char plain = 0;
        if (c == '#' && i + 1 < nLength) {
            switch (pText[i + 1]) {
            case '0': plain = '"'; break;
            case '1': plain = '<'; break;
            case '2': plain = '>'; break;
            case '3': plain = '#'; break;
            case '4': plain = ' '; break;
            case '6': plain = '\n'; break;
            case '7': plain = '\r'; break;
            case '8': plain = '\t'; break;
            case '9': plain = '\''; break;
            case 'A': plain = '&'; break;
            case 'B': {
                std::string byte;
                if (i + 3 < nLength && FromHex(std::string(pText + i + 2, 2), byte)) {
                    pText[j++] = byte[0];
                    i += 3;
                    continue;
                }
                break;
            }
            default: break;
            }
        }
        if (plain == 0) {
            pText[j++] = c; // no code: a "#" stands as it is
            continue;
        }
        pText[j++] = plain;
        ++i;
    }
    return j;
}

// ---- CBackupStdFile

void CBackupStdFile::Close() {
    if (m_bTextOpen) {
        m_bTextOpen = false;
        CExtFile::Close();
    }
}

int CBackupStdFile::AddRecordData(LPCSTR pszValue) {
    return AddRecordBytes(pszValue, pszValue != nullptr ? std::strlen(pszValue) : 0);
}

int CBackupStdFile::SimpleTag(LPCTSTR pszName, const CMapStringToString* pAttributes, LPCTSTR pszValue) {
    if (!BeginTag(pszName, pAttributes, 0, -1))
        return 0;
    m_buffer += CString(pszValue ? pszValue : u"").ToUtf8();
    return EndTag();
}

int CBackupStdFile::StreamReadSection(LPCTSTR, SRD*) {
    return 0;
}

int CBackupStdFile::StreamReadData(SRD*) {
    return 0;
}

int CBackupStdFile::OpenTextFile(LPCTSTR pszPath, int nMode) {
    Close();
    m_buffer.clear();
    m_bWriteFailed = false;
    if (nMode == 1) {
        if (!OpenEx(pszPath, modeRead | typeBinary, EXTFILE_REPORTERROR))
            return 0;
    } else {
        if (!OpenEx(pszPath, modeCreate | modeWrite | typeBinary, EXTFILE_REPORTERROR))
            return 0;
        // Backups hold clients' health data.
        platform::MakeFilePrivate(pszPath);
    }
    m_bTextOpen = true;
    return 1;
}

int CBackupStdFile::FlushBuffer() {
    if (m_bWriteFailed)
        return 0;
    if (m_buffer.empty())
        return 1;
    try {
        CFile::Write(m_buffer.data(), UINT(m_buffer.size()));
    } catch (CException* e) {
        e->Delete();
        m_bWriteFailed = true;
        return 0;
    }
    m_buffer.clear();
    return 1;
}

// ---- CNDXBackup

CNDXBackup::~CNDXBackup() {
    DropHeld();
    m_ndx.SafeClose();
}

int CNDXBackup::Open(LPCTSTR pszPath, int nMode) {
    m_nDepth = 0;
    m_pArchive = nullptr;
    m_bWriting = nMode == 0;
    m_nFileSize = 0;
    m_nDecoded = 0;
    if (!m_ndx.Open(pszPath, nMode == 1, TRUE))
        return 0;
    if (!m_bWriting) {
        CFile file;
        if (file.Open(pszPath, CFile::modeRead | CFile::shareDenyNone))
            m_nFileSize = file.GetLength();
    }
    if (m_bWriting) {
        platform::MakeFilePrivate(pszPath);
        // The data's blocks compress while the next rows are read; a failed write still fails the
        // section's end.
        m_ndx.SetBackgroundCompression(TRUE);
    }
    return 1;
}

void CNDXBackup::Close() {
    if (m_ndx.IsBlockOpen())
        return;
    m_ndx.Close();
}

int CNDXBackup::Write(const CString& text) {
    if (m_pArchive == nullptr)
        return 0;
    try {
        *m_pArchive << text;
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    return 1;
}

int CNDXBackup::Write(int nValue) {
    if (m_pArchive == nullptr)
        return 0;
    try {
        *m_pArchive << LONG(nValue);
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    return 1;
}

int CNDXBackup::Read(CString& text) {
    if (m_pArchive == nullptr)
        return 0;
    try {
        *m_pArchive >> text;
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    return 1;
}

int CNDXBackup::Read(int& nValue) {
    if (m_pArchive == nullptr)
        return 0;
    try {
        LONG l = 0;
        *m_pArchive >> l;
        nValue = int(l);
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    return 1;
}

int CNDXBackup::WriteNestedBegin(LPCTSTR pszName, const CMapStringToString* pAttributes) {
    if (!Write(codeBeginTag) || !Write(CString(pszName)))
        return 0;
    if (!Write(pAttributes != nullptr ? int(pAttributes->GetCount()) : 0))
        return 0;
    if (pAttributes != nullptr) {
        POSITION pos = pAttributes->GetStartPosition();
        while (pos != nullptr) {
            CString key, value;
            pAttributes->GetNextAssoc(pos, key, value);
            if (!Write(key) || !Write(value))
                return 0;
        }
    }
    return 1;
}

int CNDXBackup::BeginTag(LPCTSTR pszName, const CMapStringToString* pAttributes, int bTopLevel, int nLevel) {
    if (bTopLevel) {
        if (m_pArchive != nullptr && !m_ndx.CloseArchive()) {
            m_pArchive = nullptr;
            return 0;
        }
        m_pArchive = m_ndx.OpenArchive(pszName, FALSE, nLevel != -1, nLevel);
        if (m_pArchive == nullptr)
            return 0;
        m_nDepth = 1;
        return 1;
    }
    if (!WriteNestedBegin(pszName, pAttributes))
        return 0;
    ++m_nDepth;
    return 1;
}

int CNDXBackup::EndTag() {
    if (m_nDepth <= 0)
        return 0;
    if (m_nDepth-- > 1)
        return Write(codeEndTag);
    if (!Write(codeSectionEnd)) {
        m_ndx.CloseArchive();
        m_pArchive = nullptr;
        return 0;
    }
    m_pArchive = nullptr;
    return m_ndx.CloseArchive();
}

int CNDXBackup::SimpleTag(LPCTSTR pszName, const CMapStringToString* pAttributes, LPCTSTR pszValue) {
    return WriteNestedBegin(pszName, pAttributes) && Write(codeValue) &&
           Write(CString(pszValue ? pszValue : u"")) && Write(codeEndTag);
}

int CNDXBackup::WriteValueBytes(const void* pData, size_t nBytes) {
    if (m_bHolding) {
        // The memory part never grows past its room: what would not fit goes to the file first.
        if (m_held.size() + nBytes > kHeldInMemory && !SpillHeld())
            return 0;
        if (nBytes > kHeldInMemory) {
            if (std::fwrite(pData, 1, nBytes, m_pSpill) == nBytes)
                return 1;
            m_bHeldFailed = true;
            return 0;
        }
        m_held.append(static_cast<const char*>(pData), nBytes);
        return 1;
    }
    m_pArchive->Write(pData, UINT(nBytes));
    return 1;
}

int CNDXBackup::AddRecordBytes(LPCSTR pszValue, size_t n) {
    if (m_pArchive == nullptr || m_bHeldFailed || n > 0x7FFFFFFF)
        return 0;
    try {
        if (pszValue == nullptr) {
            const BYTE mark = 0;
            return WriteValueBytes(&mark, 1);
        }
        // The mark, the length (32 bits, little-endian) and a short value go to the archive in
        // one piece: most values are a few bytes, and the archive's checks cost per call.
        BYTE piece[5 + 59];
        piece[0] = 1;
        for (int i = 0; i < 4; ++i)
            piece[1 + i] = BYTE(UINT(n) >> (8 * i));
        if (n <= sizeof(piece) - 5) {
            std::memcpy(piece + 5, pszValue, n);
            return WriteValueBytes(piece, 5 + n);
        }
        return WriteValueBytes(piece, 5) && WriteValueBytes(pszValue, n);
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
}

int CNDXBackup::HoldRecords() {
    if (m_pArchive == nullptr)
        return 0;
    DropHeld();
    m_held.reserve(kHeldInMemory);
    m_bHolding = true;
    return 1;
}

int CNDXBackup::SpillHeld() {
    // tmpfile's file has no name and is private to the process: a killed run leaves nothing.
    if (m_pSpill == nullptr)
        m_pSpill = std::tmpfile();
    if (m_pSpill == nullptr || std::fwrite(m_held.data(), 1, m_held.size(), m_pSpill) != m_held.size()) {
        m_bHeldFailed = true;
        return 0;
    }
    m_held.clear();
    return 1;
}

int CNDXBackup::WriteHeldRecords() {
    if (!m_bHolding || m_pArchive == nullptr || m_bHeldFailed) {
        DropHeld();
        return 0;
    }
    m_bHolding = false;
    int bWritten = 1;
    try {
        if (m_pSpill != nullptr) {
            std::rewind(m_pSpill);
            std::string chunk(1 << 20, '\0');
            for (size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), m_pSpill)) > 0;)
                m_pArchive->Write(chunk.data(), UINT(n));
            bWritten = std::ferror(m_pSpill) == 0;
        }
        if (bWritten && !m_held.empty())
            m_pArchive->Write(m_held.data(), UINT(m_held.size()));
    } catch (CException* e) {
        e->Delete();
        bWritten = 0;
    }
    DropHeld();
    return bWritten;
}

void CNDXBackup::DropHeld() {
    m_bHolding = false;
    m_bHeldFailed = false;
    m_held.clear();
    if (m_pSpill != nullptr)
        std::fclose(m_pSpill);
    m_pSpill = nullptr;
}

// ---- CXMLFile

CXMLFile::~CXMLFile() {
    Close();
}

int CXMLFile::Open(LPCTSTR pszPath, int nMode) {
    m_tags.clear();
    m_bWriting = nMode == 0;
    if (!OpenTextFile(pszPath, nMode))
        return 0;
    if (m_bWriting)
        m_buffer = "<XML>";
    return 1;
}

void CXMLFile::Close() {
    if (m_bTextOpen && m_bWriting) {
        m_buffer += "</XML>";
        FlushBuffer();
        m_bWriting = false;
    }
    CBackupStdFile::Close();
}

void CXMLFile::AppendOpening(LPCTSTR pszName, const CMapStringToString* pAttributes) {
    auto& safe = CBackupStdFile_CxStringTrHelperA_SafeXML::Get();
    m_buffer += '<';
    m_buffer += CString(pszName).ToUtf8();
    if (pAttributes != nullptr) {
        POSITION pos = pAttributes->GetStartPosition();
        while (pos != nullptr) {
            CString key, value;
            pAttributes->GetNextAssoc(pos, key, value);
            m_buffer += ' ';
            m_buffer += key.ToUtf8();
            m_buffer += "='";
            safe.StrTrAppend(m_buffer, value.ToUtf8().c_str());
            m_buffer += '\'';
        }
    }
    m_buffer += '>';
}

int CXMLFile::BeginTag(LPCTSTR pszName, const CMapStringToString* pAttributes, int, int) {
    if (!FlushIfFull())
        return 0;
    AppendOpening(pszName, pAttributes);
    m_tags.emplace_back(pszName);
    return 1;
}

int CXMLFile::EndTag() {
    if (m_tags.empty())
        return 0;
    m_buffer += "</";
    m_buffer += m_tags.back().ToUtf8();
    m_buffer += '>';
    m_tags.pop_back();
    return int(!m_bWriteFailed);
}

int CXMLFile::SimpleTag(LPCTSTR pszName, const CMapStringToString* pAttributes, LPCTSTR pszValue) {
    if (!BeginTag(pszName, pAttributes, 0, -1))
        return 0;
    CBackupStdFile_CxStringTrHelperA_SafeXML::Get().StrTrAppend(
        m_buffer, CString(pszValue ? pszValue : u"").ToUtf8().c_str());
    return EndTag();
}

int CXMLFile::BeginRecord() {
    m_buffer += "<REC>";
    m_bFirstValue = true;
    return int(!m_bWriteFailed);
}

int CXMLFile::EndRecord() {
    m_buffer += "</REC>";
    // Records reach the file as they are written: a table is never held whole.
    return FlushIfFull();
}

int CXMLFile::AddRecordBytes(LPCSTR pszValue, size_t nLength) {
    if (!m_bFirstValue)
        m_buffer += ',';
    m_bFirstValue = false;
    if (pszValue == nullptr) {
        m_buffer += "NULL";
    } else {
        m_buffer += '\'';
        AppendXMLRecordValue(m_buffer, pszValue, nLength);
        m_buffer += '\'';
    }
    return int(!m_bWriteFailed);
}

// ---- CSQLFile

CSQLFile::~CSQLFile() {
    Close();
}

int CSQLFile::Open(LPCTSTR pszPath, int nMode) {
    m_bWriting = nMode == 0;
    m_sTable.clear();
    return OpenTextFile(pszPath, nMode);
}

void CSQLFile::Close() {
    if (m_bTextOpen && m_bWriting) {
        FlushBuffer();
        m_bWriting = false;
    }
    CBackupStdFile::Close();
}

int CSQLFile::BeginTag(LPCTSTR pszName, const CMapStringToString* pAttributes, int, int) {
    if (!FlushIfFull())
        return 0;
    m_sTag = pszName;
    if (m_sTag == u"Table") {
        CString name;
        if (pAttributes == nullptr || !pAttributes->Lookup(u"NAME", name) || name.IsEmpty())
            return 0;
        m_sTable = name.ToUtf8();
    }
    return 1;
}

int CSQLFile::SimpleTag(LPCTSTR pszName, const CMapStringToString* pAttributes, LPCTSTR pszValue) {
    if (!BeginTag(pszName, pAttributes, 0, -1))
        return 0;
    const std::string value = CString(pszValue ? pszValue : u"").ToUtf8();
    if (m_sTag == u"Parameter") {
        if (pAttributes != nullptr) {
            POSITION pos = pAttributes->GetStartPosition();
            while (pos != nullptr) {
                CString key, attribute;
                pAttributes->GetNextAssoc(pos, key, attribute);
                m_buffer += "-- " + attribute.ToUtf8() + " " + value + "\r\n";
            }
        }
    } else if (m_sTag == u"Create") {
        m_buffer += value + ";\r\n";
    }
    return EndTag();
}

int CSQLFile::BeginRecord() {
    m_buffer += "INSERT INTO " + QuoteSQLName(CString::FromUtf8(m_sTable)).ToUtf8() + " values(";
    m_bFirstValue = true;
    return int(!m_bWriteFailed);
}

int CSQLFile::EndRecord() {
    m_buffer += ");\r\n";
    return FlushIfFull();
}

int CSQLFile::AddRecordBytes(LPCSTR pszValue, size_t nLength) {
    if (!m_bFirstValue)
        m_buffer += ',';
    m_bFirstValue = false;
    AppendSQLValue(m_buffer, pszValue, nLength);
    return int(!m_bWriteFailed);
}
