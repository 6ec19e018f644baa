#pragma once
// Backup and exchange-package files as a tree of named tags with attributes, simple tags carrying
// one text value, and table records of column values. Three forms write the same calls: a compound
// file with a compressed "Data" stream (CNDXBackup), UTF-8 XML-like text (CXMLFile) and SQL text
// for other programs (CSQLFile). Results are 1 for success and 0 for failure.
//
// Attribute maps hold upper-case names; the order a map yields its entries carries no meaning.

#include "dbcore/backup/SRD.h"
#include "pelmarlib/app/CxNdxFile.h"
#include "pelmarlib/core/CExtFile.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class CArchive;
class CMapStringToString;

// A table name read from a file that may go into a statement: 1 to 64 letters, digits, "_" or "$",
// and none of the names that a restore or an import gives the tables it keeps aside.
BOOL IsPlainTableName(LPCSTR pszName);
BOOL IsPlainTableName(LPCTSTR pszName);

// Ordered pairs of byte strings; StrTr replaces, left to right, the first pair in table order that
// matches at each position.
class CBackupStdFile_CxStringTrHelperA {
public:
    // A "from" already present gets the new "to" in its old place.
    CBackupStdFile_CxStringTrHelperA& Map(LPCSTR pszFrom, LPCSTR pszTo);
    // The result stays valid until the next call.
    LPCSTR StrTr(LPCSTR pszText);
    // Appends the translated text.
    void StrTrAppend(std::string& out, LPCSTR pszText) const;

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
    std::string m_result;
};

// The nine "#" codes of backup files ("<" to "#1", tab to "#8", ...).
class CBackupStdFile_CxStringTrHelperA_SafeXML : public CBackupStdFile_CxStringTrHelperA {
public:
    CBackupStdFile_CxStringTrHelperA_SafeXML();
    // The shared table.
    static CBackupStdFile_CxStringTrHelperA_SafeXML& Get();
};

// The value of a record as a SQL literal: backslash, double quote and apostrophe get a backslash,
// the whole between apostrophes; NULL for a null pointer.
void AppendSQLValue(std::string& out, LPCSTR pszValue, size_t nLength);

class CBackupStdFile : public CExtFile {
public:
    enum : int {
        codeBeginTag = 0x12345678,
        codeValue = 0x56437129,
        codeEndTag = int(0x87654321),
        codeSectionEnd = 0x43571923
    };

    ~CBackupStdFile() override = default;

    void Close() override;
    // nMode: 0 creates for writing, 1 opens for reading.
    virtual int Open(LPCTSTR pszPath, int nMode) = 0;
    virtual int BeginTag(LPCTSTR pszName, const CMapStringToString* pAttributes, int bTopLevel,
                         int nLevel) = 0;
    virtual int EndTag() = 0;
    virtual int SimpleTag(LPCTSTR pszName, const CMapStringToString* pAttributes, LPCTSTR pszValue);
    virtual int BeginRecord() = 0;
    virtual int EndRecord() = 0;
    // pszValue null: SQL NULL. The value ends at its first zero byte.
    virtual int AddRecordData(LPCSTR pszValue) = 0;
    virtual int StreamReadSection(LPCTSTR pszSection, SRD* pSRD);
    virtual int StreamReadData(SRD* pSRD);

    // Whether a write of the text forms failed (a full disk): the file is not a whole backup.
    bool HasWriteFailed() const { return m_bWriteFailed; }

    // A form whose header may follow its data and whose record values can be held back: a table's
    // rows are then counted while they are read, and its "ROWS" written before the held values.
    virtual bool CanHoldRecords() const { return false; }
    // From here on record values are kept back, in order, until WriteHeldRecords.
    virtual int HoldRecords() { return 0; }
    // The values kept back, into the current tag; holding ends.
    virtual int WriteHeldRecords() { return 0; }

protected:
    // The checks of a table's claims before its records are read: a plain name, 1 to 4096
    // columns, a row count that is not negative.
    static bool CheckTableClaims(const SRD* pSRD);
    static void Warn(const SRD* pSRD, LPCWSTR pszText, LPCWSTR pszKey);
    static int RunStatement(const SRD* pSRD, std::string& statement);

    // The file part: creates with mode 0600 (backups hold clients' data) or opens for reading.
    int OpenTextFile(LPCTSTR pszPath, int nMode);
    // Writes what is gathered; 0 when the write failed (the failure stays).
    int FlushBuffer();
    int FlushIfFull() { return m_buffer.size() > 10000 ? FlushBuffer() : int(!m_bWriteFailed); }

    std::string m_buffer;
    bool m_bWriteFailed = false;
    bool m_bTextOpen = false;
};

class CNDXBackup : public CBackupStdFile {
public:
    CNDXBackup() = default;
    ~CNDXBackup() override;

    void Close() override;
    int Open(LPCTSTR pszPath, int nMode) override;
    int BeginTag(LPCTSTR pszName, const CMapStringToString* pAttributes, int bTopLevel, int nLevel) override;
    int EndTag() override;
    int SimpleTag(LPCTSTR pszName, const CMapStringToString* pAttributes, LPCTSTR pszValue) override;
    int BeginRecord() override { return 1; }
    int EndRecord() override { return 1; }
    int AddRecordData(LPCSTR pszValue) override;
    int StreamReadSection(LPCTSTR pszSection, SRD* pSRD) override;
    int StreamReadData(SRD* pSRD) override;
    bool CanHoldRecords() const override { return true; }
    int HoldRecords() override;
    int WriteHeldRecords() override;

    // One string or int32 on the current archive; 0 when the archive raises an error.
    int Write(const CString& text);
    int Write(int nValue);
    int Read(CString& text);
    int Read(int& nValue);

private:
    int WriteNestedBegin(LPCTSTR pszName, const CMapStringToString* pAttributes);
    // 1 read, 0 failed ("Файл испорчен" given), -1 stopped by the receiver.
    int ReadElement(SRD* pSRD, int nDepth);
    int ReadCode(int& nCode);

    bool m_bHavePushedCode = false;
    int m_nPushedCode = 0;

    // The bytes of one value, as the archive takes them.
    int WriteValueBytes(const void* pData, size_t nBytes);
    // Held values beyond what memory keeps go to an unnamed private file.
    static constexpr size_t kHeldInMemory = size_t(8) << 20;
    int SpillHeld();
    void DropHeld();

    CxNdxFile m_ndx;
    CArchive* m_pArchive = nullptr;
    int m_nDepth = 0;
    bool m_bWriting = false;
    bool m_bHolding = false;
    bool m_bHeldFailed = false;
    std::string m_held;
    std::FILE* m_pSpill = nullptr;
};

class CXMLFile : public CBackupStdFile {
public:
    CXMLFile() = default;
    ~CXMLFile() override;

    void Close() override;
    int Open(LPCTSTR pszPath, int nMode) override;
    int BeginTag(LPCTSTR pszName, const CMapStringToString* pAttributes, int bTopLevel, int nLevel) override;
    int EndTag() override;
    int SimpleTag(LPCTSTR pszName, const CMapStringToString* pAttributes, LPCTSTR pszValue) override;
    int BeginRecord() override;
    int EndRecord() override;
    int AddRecordData(LPCSTR pszValue) override;
    int StreamReadSection(LPCTSTR pszSection, SRD* pSRD) override;
    int StreamReadData(SRD* pSRD) override;

private:
    class Reader;
    void AppendOpening(LPCTSTR pszName, const CMapStringToString* pAttributes);

    std::vector<CString> m_tags;
    bool m_bFirstValue = true;
    bool m_bWriting = false;
    Reader* m_pReader = nullptr; // the parse of StreamReadSection under way
};

class CSQLFile : public CBackupStdFile {
public:
    CSQLFile() = default;
    ~CSQLFile() override;

    void Close() override;
    int Open(LPCTSTR pszPath, int nMode) override;
    int BeginTag(LPCTSTR pszName, const CMapStringToString* pAttributes, int bTopLevel, int nLevel) override;
    int EndTag() override { return 1; }
    int SimpleTag(LPCTSTR pszName, const CMapStringToString* pAttributes, LPCTSTR pszValue) override;
    int BeginRecord() override;
    int EndRecord() override;
    int AddRecordData(LPCSTR pszValue) override;

private:
    CString m_sTag;
    std::string m_sTable;
    bool m_bFirstValue = true;
    bool m_bWriting = false;
};
