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
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CArchive;
class CMapStringToString;
class CxSQL;

// A table name read from a file that may go into a statement: a plain name (IsPlainSQLName) and none
// of the names that a restore or an import gives the tables it keeps aside.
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

// The value of a record as a SQL literal of its bytes, escaped by the connection's client library
// (AppendSQLBytes without one); NULL for a null pointer.
void AppendSQLValue(std::string& out, LPCSTR pszValue, size_t nLength, CxSQL* pSQL = nullptr);
// A record value in the SQL text form: NULL, or the bytes in apostrophes with a backslash before
// each backslash, double quote and apostrophe. A line feed, a tab and a lone carriage return stay
// as they are; the server's client refuses a zero byte and turns a carriage return before a line
// feed into a line feed, so those two are written "\0" and "\r".
void AppendSQLFileValue(std::string& out, LPCSTR pszValue, size_t nLength);

// Record values in the XML form: the "#" codes, and "#B" with two hex digits for a byte that cannot
// stand in the text (a zero byte, or one that is no part of a well-formed UTF-8 sequence), so any
// bytes come back as they were. Decoding is done in place and answers the bytes' length.
void AppendXMLRecordValue(std::string& out, const char* pData, size_t nLength);
size_t DecodeXMLRecordValue(char* pText, size_t nLength);

// A value in LOAD DATA's text form of tab-separated fields: a backslash, tab, newline and zero byte
// escaped with a backslash; "\N" for a null pointer.
void AppendLoadDataValue(std::string& out, LPCSTR pszValue, size_t nLength);

// A table's records as multi-row INSERT statements of up to a batch size, every value escaped by
// the receiver's connection, or, where the receiver takes them (CanStreamReadRows), as LOAD DATA
// rows of up to the statement limit at a time. A row longer than the server takes in one statement
// (the receiver's statement limit) is refused either way: Add answers false and the caller gives up
// the file.
// Room for a text that may grow long: at its first step past 1 MB it is given nMost at once.
void ReserveForLong(std::string& text, size_t nMore, size_t nMost);

class CBackupRowStatements {
public:
    CBackupRowStatements(const SRD* pSRD, size_t nBatch);
    // The longest a value, or a row, may be.
    size_t Limit() const { return m_nLimit; }
    // 0 when the statement gathered so far was refused by the server.
    int BeginRow();
    bool Add(const char* pData, size_t nLength);
    // A value of nLength bytes that read(p) puts in place at the statement's end, where it is
    // escaped: the statement holds the only copy of the value. False as Add, or when read did.
    bool AddRead(size_t nLength, const std::function<bool(char*)>& read);
    // A value of unknown length that gather hands over a piece at a time (put answers false past
    // the limit), decoded where it stands by decode (which answers the decoded length) and escaped
    // there: the statement holds the only copy. False as Add, or when gather did.
    using PutPiece = std::function<bool(std::string_view)>;
    bool AddGathered(const std::function<bool(const PutPiece&)>& gather, size_t (*decode)(char*, size_t));
    void AddNull();
    // 0 when the statement of the rows before it, sent first, was refused.
    int EndRow();
    // Sends what is gathered; 1 when there was nothing.
    int Send();

private:
    size_t RowLength() const { return m_statement.size() - m_nRowStart; }
    // What the statement may grow to: a batch and a row of the longest.
    size_t MostLength() const {
        return m_bRows ? m_nBatch + m_nLimit : m_nLimit + m_prefix.size() + 2 * m_nBatch;
    }
    void Separate();
    // The value from start on, as read, escaped where it stands for the statement's form; false
    // when the row is then longer than the limit.
    bool Escape(size_t start);

    const SRD* m_pSRD;
    size_t m_nBatch;
    bool m_bRows = false;      // LOAD DATA rows instead of INSERT statements
    ULONGLONG m_nGathered = 0; // rows in m_statement
    std::string m_prefix;
    CxSQL* m_pSQL;
    size_t m_nLimit = 0;
    std::string m_statement;
    size_t m_nRowStart = 0;
    bool m_bFirst = true;
};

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
    int AddRecordData(LPCSTR pszValue);
    // A value of nLength bytes, zero bytes included.
    virtual int AddRecordBytes(LPCSTR pszValue, size_t nLength) = 0;
    virtual int StreamReadSection(LPCTSTR pszSection, SRD* pSRD);
    virtual int StreamReadData(SRD* pSRD);

    // Runs what is gathered through the receiver and empties it; 1 when there was nothing.
    static int RunStatementOf(const SRD* pSRD, std::string& statement);
    // Tests: a function called before each record is read (an allocation failure thrown there
    // must leave no lock and no scratch database behind). Answers the one before.
    using RowHook = void (*)();
    static RowHook SetRowHook(RowHook hook);

    // Whether a write of the text forms failed (a full disk): the file is not a whole backup.
    bool HasWriteFailed() const { return m_bWriteFailed; }

    // A table's record values kept back apart from the file, in order; one thread fills a hold
    // while the file is written by others.
    class CHeldRecords {
    public:
        virtual ~CHeldRecords() = default;
        // As AddRecordBytes; 0 once the hold failed.
        virtual int Add(LPCSTR pszValue, size_t nLength) = 0;
        // Gives back the room not taken; the memory the hold keeps.
        virtual size_t Shrink() = 0;
    };
    // A form whose header may follow its data and whose record values can be held back: a table's
    // rows are then counted while they are read, and its "ROWS" written before the held values.
    virtual bool CanHoldRecords() const { return false; }
    // An empty hold; null when the form holds nothing back.
    virtual std::unique_ptr<CHeldRecords> NewHold() { return nullptr; }
    // The held values, into the current tag.
    virtual int WriteHeldRecords(std::unique_ptr<CHeldRecords> pHeld) {
        (void)pHeld;
        return 0;
    }

protected:
    // The checks of a table's claims before its records are read: a plain name, 1 to 4096
    // columns, a row count that is not negative.
    static bool CheckTableClaims(const SRD* pSRD);
    static void Warn(const SRD* pSRD, LPCWSTR pszText, LPCWSTR pszKey);
    static void BeforeRow();

    // The file part: creates with mode 0600 (backups hold clients' data) or opens for reading.
    int OpenTextFile(LPCTSTR pszPath, int nMode);
    // Writes what is gathered; 0 when the write failed (the failure stays).
    int FlushBuffer();
    int FlushIfFull() { return m_buffer.size() > 10000 ? FlushBuffer() : int(!m_bWriteFailed); }

    std::string m_buffer;
    bool m_bWriteFailed = false;
    bool m_bTextOpen = false;
};

// Writing, the data section's tags and held values go out on a thread of their own, in the order
// they were given, while the caller reads the next table's rows into a new hold; the bytes are
// those written in turn (with background work not allowed, COleCompressedStreamFile::
// IsBackgroundAllowed, everything is written on the caller's thread). A failure there fails the
// calls that follow it and the top-level EndTag, and marks the file as failed (HasWriteFailed).
class CNDXBackup : public CBackupStdFile {
public:
    CNDXBackup();
    ~CNDXBackup() override;

    void Close() override;
    int Open(LPCTSTR pszPath, int nMode) override;
    int BeginTag(LPCTSTR pszName, const CMapStringToString* pAttributes, int bTopLevel, int nLevel) override;
    int EndTag() override;
    int SimpleTag(LPCTSTR pszName, const CMapStringToString* pAttributes, LPCTSTR pszValue) override;
    int BeginRecord() override { return 1; }
    int EndRecord() override { return 1; }
    int AddRecordBytes(LPCSTR pszValue, size_t nLength) override;
    int StreamReadSection(LPCTSTR pszSection, SRD* pSRD) override;
    int StreamReadData(SRD* pSRD) override;
    bool CanHoldRecords() const override { return true; }
    std::unique_ptr<CHeldRecords> NewHold() override;
    // Hands the held values over to be written after the tags before them; it waits only while the
    // held values given before still take more memory than two holds' rooms together.
    int WriteHeldRecords(std::unique_ptr<CHeldRecords> pHeld) override;

    // One string or int32 on the current archive; 0 when the archive raises an error.
    int Write(const CString& text);
    int Write(int nValue);
    int Read(CString& text);
    int Read(int& nValue);
    // A string of at most nMaxChars characters, counted against the decoded bound: 1 read, 0 failed,
    // -1 longer than that or past the bound (refused at its length, before it is read).
    int ReadBounded(CString& text, ULONGLONG nMaxChars);

private:
    using Attributes = std::vector<std::pair<CString, CString>>;
    static Attributes AttributesOf(const CMapStringToString* pAttributes);
    int WriteNestedBegin(const CString& name, const Attributes& attributes);
    // 1 read, 0 failed ("Файл испорчен" given), -1 stopped by the receiver.
    int ReadElement(SRD* pSRD, int nDepth);
    int ReadCode(int& nCode);
    // What the file may decode to in all (names, values and records).
    ULONGLONG DecodedLimit() const;

    bool m_bHavePushedCode = false;
    int m_nPushedCode = 0;

    // A table's values held back: the first of them in memory, beyond that in an unnamed private
    // file (tmpfile: a killed run leaves nothing).
    struct Held : CHeldRecords {
        std::string memory;
        std::FILE* pSpill = nullptr;
        bool bFailed = false;
        Held();
        ~Held() override;
        int Add(LPCSTR pszValue, size_t nLength) override;
        size_t Shrink() override;
        int Put(const void* pData, size_t nBytes);
        int Spill();
    };
    static constexpr size_t kHeldInMemory = size_t(8) << 20;
    // One value as the archive keeps it, handed to put(pData, nBytes) in one or two pieces.
    template <class Put> static int PutValue(LPCSTR pszValue, size_t nLength, Put&& put);
    int WriteHeld(Held& held);

    // The writes of the data section, run on the writer's thread when there is one (each returns
    // 1 or 0), else at once; 0 once one of them failed.
    class CWriter;
    int Run(std::function<int()> write);
    // Waits until everything given to the writer is written; 0 when something failed.
    int Finish();

    CxNdxFile m_ndx;
    CArchive* m_pArchive = nullptr;
    // Read: the file's size and what its records decoded to so far, which that bounds.
    ULONGLONG m_nFileSize = 0;
    ULONGLONG m_nDecoded = 0;
    int m_nDepth = 0;
    bool m_bWriting = false;
    std::unique_ptr<CWriter> m_pWriter;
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
    int AddRecordBytes(LPCSTR pszValue, size_t nLength) override;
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
    int AddRecordBytes(LPCSTR pszValue, size_t nLength) override;

private:
    CString m_sTag;
    std::string m_sTable;
    bool m_bFirstValue = true;
    bool m_bWriting = false;
};
