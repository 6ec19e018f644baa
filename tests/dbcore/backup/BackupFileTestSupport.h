#pragma once
// Bytes of backup files for the format tests: the raw streams of a compound file and the archive
// forms built by hand from the byte layout.

#include "dbcore/backup/CBackupStdFile.h"
#include "pelmarlib/core/CSSFile.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/file/CFile.h"
#include "platform/base/storage/COleStreamFile.h"
#include "platform/base/string/CString.h"

#include <cstdint>
#include <map>
#include <string>

namespace backuptest {

// A stream of a compound file as it is stored (flag byte included); "" when it is not there.
inline std::string RawStream(const CString& path, LPCTSTR pszStream) {
    CSSFile file;
    if (!file.OpenSSFile(path, CFile::modeRead | CFile::shareExclusive))
        return {};
    COleStreamFile stream;
    if (!file.OpenStream(pszStream, stream, CFile::modeRead | CFile::shareExclusive))
        return {};
    std::string bytes;
    char buffer[65536];
    for (UINT n; (n = stream.Read(buffer, sizeof buffer)) != 0;)
        bytes.append(buffer, n);
    return bytes;
}

inline std::string Le32(uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
inline std::string Le16(uint16_t v) {
    return {char(v), char(v >> 8)};
}

// A string in the archive's UTF-16 form: Unicode tag, length form, UTF-16LE characters.
inline std::string ArchiveString(const std::u16string& text) {
    std::string out = "\xFF\xFE\xFF";
    const size_t n = text.size();
    if (n < 255)
        out += char(n);
    else if (n < 65534)
        out += "\xFF" + Le16(uint16_t(n));
    else
        out += "\xFF\xFF\xFF" + Le32(uint32_t(n));
    for (char16_t c : text)
        out += Le16(c);
    return out;
}

inline const std::string kBegin = "\x78\x56\x34\x12", kValue = "\x29\x71\x43\x56", kEnd = "\x21\x43\x65\x87",
                         kSectionEnd = "\x23\x19\x57\x43";

// Reads a file's header parameters and each table's INSERT statements.
class Collect : public CBackupStreamReceiver {
public:
    explicit Collect(CBackupStdFile& file) : m_file(file) {}
    STREAM_READ_RESULT OnStreamRead_OpenTag(SRD* pSRD, LPCTSTR pszTag,
                                            CMapStringToString* pAttributes) override {
        CString tag(pszTag), name, rows, cols;
        tag.MakeUpper();
        if (tag == u"TABLE") {
            pAttributes->Lookup(u"NAME", name);
            pAttributes->Lookup(u"ROWS", rows);
            pAttributes->Lookup(u"COLS", cols);
            m_table = name.ToUtf8();
            m_tables[m_table] = "";
            pSRD->sTable = name;
            pSRD->nRows = std::stoll(rows.ToUtf8());
            pSRD->nCols = std::stoi(cols.ToUtf8());
        } else if (tag == u"TDATA") {
            return m_file.StreamReadData(pSRD) ? srrContinue : srrStop;
        }
        return srrContinue;
    }
    STREAM_READ_RESULT OnStreamRead_Data(SRD*, LPCTSTR pszTag, LPCTSTR pszText,
                                         CMapStringToString* pAttr) override {
        CString name;
        if (CString(pszTag).CompareNoCase(u"Parameter") == 0 && pAttr->Lookup(u"NAME", name))
            m_header[name.ToUtf8()] = CString(pszText).ToUtf8();
        return srrContinue;
    }
    STREAM_READ_RESULT OnStreamRead_CloseTag(SRD*, LPCTSTR, CMapStringToString*) override {
        return srrContinue;
    }
    int OnStreamRead_Statement(const std::string& statement) override {
        m_tables[m_table] += statement;
        return 1;
    }
    // Opens the file and reads both sections; false when one cannot be read.
    bool ReadFile(const CString& path) {
        if (!m_file.Open(path, 1))
            return false;
        SRD srd;
        srd.pReceiver = this;
        bool bRead = m_file.StreamReadSection(u"Header", &srd) != 0;
        srd.nState = 1;
        bRead = bRead && m_file.StreamReadSection(u"Data", &srd) != 0;
        m_file.Close();
        return bRead;
    }

    std::map<std::string, std::string> m_header, m_tables; // table: its INSERT statements
    std::string m_table;

private:
    CBackupStdFile& m_file;
};

} // namespace backuptest
