// Reading the binary and XML forms back. Everything a file claims is checked before it is used: a
// table name must be plain and is backquoted, the column count lies in 1..4096, a table holds
// exactly its row count of records, and lengths and counts are checked against the bytes left
// before anything is allocated. What the records decode to is bounded: no cell and no row longer
// than the server takes in one statement, and the compressed form's total bounded by its size.

#include "dbcore/backup/CBackupStdFile.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/string/CodePage.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The tree of a backup is three levels deep; a file nesting deeper is not one of ours.
constexpr int kMaxDepth = 32;
// The statement limits are batch sizes rather than hard bounds: BeginRow compares against them
// before it starts a row, so a statement may pass its limit by the length of its last row. The
// hard bound on a row comes from GetStreamStatementLimit.
constexpr size_t kBinaryStatementLimit = 921600;
constexpr size_t kXmlStatementLimit = 524288;

// Without an application object the text comes back untranslated, so a warning can still be given.
LPCWSTR Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

// The reference lets SetRowHook swap the one process-wide hook in place. It starts as null, which
// BeforeRow takes as nothing to call.
CBackupStdFile::RowHook& RowHookFunction() {
    static CBackupStdFile::RowHook hook = nullptr;
    return hook;
}

} // namespace

// Answers 1 for a valid result and 0 for a failed query or a connection that does not resolve. The
// readers stop at the first 0.
int CBackupStreamReceiver::OnStreamRead_Statement(const std::string& statement) {
    CxSQL* pSQL = CxSQL::Resolve(GetStreamConnection());
    if (pSQL == nullptr)
        return 0;
    return pSQL->QueryBytes(statement).isValid() ? 1 : 0;
}

// Three conditions must hold before the reserve: the text would outgrow its capacity, it would
// pass 1 MiB, and the capacity is still under nMost. Shorter texts keep the string's normal
// growth.
void ReserveForLong(std::string& text, size_t nMore, size_t nMost) {
    // A long text grows once to its most instead of doubling: the pieces it leaves behind at each
    // step stay with the process.
    if (text.size() + nMore > text.capacity() && text.size() + nMore > (size_t(1) << 20) &&
        text.capacity() < nMost)
        text.reserve(nMost);
}

// Appends one field in the LOAD DATA text form. A null pointer becomes \N while an empty value
// appends nothing, which keeps NULL and the empty string apart.
void AppendLoadDataValue(std::string& out, LPCSTR pszValue, size_t nLength) {
    if (pszValue == nullptr) {
        out += "\\N";
        return;
    }
    const char* p = pszValue;
    const char* const pEnd = pszValue + nLength;
    while (p < pEnd) {
        // Bytes that need no escape are appended as a whole run, not one by one.
        const char* pPlain = p;
        while (p < pEnd && *p != '\\' && *p != '\t' && *p != '\n' && *p != 0)
            ++p;
        out.append(pPlain, size_t(p - pPlain));
        if (p == pEnd)
            break;
        out += '\\';
        // The final branch can be reached just by a backslash, since the scan above stops at the
        // four special bytes alone.
        out += *p == '\t' ? 't' : *p == '\n' ? 'n' : *p == 0 ? '0' : '\\';
        ++p;
    }
}

// Gathers rows either as one multi-row INSERT or, where the receiver takes rows directly, as LOAD
// DATA text. The caller must have passed CheckTableClaims first: pSRD and its receiver are used
// here without a test, and the table name goes into the prefix. m_pSQL may be null, which Escape
// allows for.
CBackupRowStatements::CBackupRowStatements(const SRD* pSRD, size_t nBatch)
    : m_pSRD(pSRD), m_nBatch(nBatch), m_bRows(pSRD->pReceiver->CanStreamReadRows(pSRD)),
      m_prefix("INSERT INTO " + QuoteSQLName(pSRD->sTable).ToUtf8() + " values"),
      m_pSQL(CxSQL::Resolve(pSRD->pReceiver->GetStreamConnection())) {
    // The test comes before the subtraction so that the unsigned result cannot wrap. With a server
    // limit of 4096 and a prefix of 30 bytes, 4096 is above 2078 and the row limit is 4096 - 30 -
    // 1024 = 3042; a limit too small for that falls back to 1024.
    const ULONGLONG nLimit = pSRD->pReceiver->GetStreamStatementLimit();
    // Room for the packet's own header and the prefix.
    m_nLimit = nLimit > m_prefix.size() + 2048 ? size_t(nLimit - m_prefix.size() - 1024) : 1024;
    // The rows of a LOAD DATA go in pieces of any size: as many at a time as one statement could
    // hold, the fewest statements for memory that stays bounded.
    if (m_bRows) {
        // The row form has no statement text around it, so the prefix must be empty or it would
        // become part of the first field.
        m_prefix.clear();
        m_nBatch = m_nLimit;
    }
}

// Sends the gathered batch once it has passed m_nBatch, then opens a new row. Both sending paths
// empty m_statement, so after a flush the row starts again with the prefix. A failed send is
// reported as 0 and no row is opened.
int CBackupRowStatements::BeginRow() {
    if (m_statement.size() > m_nBatch && !Send())
        return 0;
    // The position is taken before the separator is written: 0 means the row is the first one,
    // otherwise it is the index of the comma. EndRow depends on both meanings.
    m_nRowStart = m_statement.size();
    if (!m_bRows)
        m_statement += m_statement.empty() ? m_prefix + "(" : ",(";
    m_bFirst = true;
    return 1;
}

// Appends one value held in memory. False means the row does not fit and may be left half written,
// so the caller has to give up the table rather than go on with the next column.
bool CBackupRowStatements::Add(const char* pData, size_t nLength) {
    // nLength is compared by itself first, which keeps the sum in the second test from wrapping on
    // a huge length.
    if (nLength > m_nLimit || RowLength() + nLength + 3 > m_nLimit)
        return false;
    // The reserve reckons with every byte needing an escape, which doubles the value.
    ReserveForLong(m_statement, 2 * nLength + 3, MostLength());
    Separate();
    if (m_bRows)
        AppendLoadDataValue(m_statement, pData, nLength);
    else
        AppendSQLValue(m_statement, pData, nLength, m_pSQL);
    // Escaping may have lengthened the value after the first check, so the row is measured again.
    return RowLength() <= m_nLimit;
}

namespace {

// The LOAD DATA escapes (AppendLoadDataValue) of the text from start on, made where it stands.
void EscapeLoadDataInPlace(std::string& text, size_t start) {
    auto special = [](char c) { return c == '\\' || c == '\t' || c == '\n' || c == 0; };
    // Counting first gives the exact final size, so the text is resized once and needs no second
    // buffer.
    const size_t nSpecial = size_t(std::count_if(text.begin() + ptrdiff_t(start), text.end(), special));
    if (nSpecial == 0)
        return;
    size_t from = text.size();
    text.resize(from + nSpecial);
    // Working from the back never overwrites an unread byte, because the gap between to and from
    // equals the escapes still to be made. For "a", tab, "b" the text grows from 3 to 4 bytes: b
    // moves to index 3, the tab becomes t at 2 and a backslash at 1, and a stays at 0.
    for (size_t to = text.size(); from > start;) {
        const char c = text[--from];
        if (!special(c)) {
            text[--to] = c;
            continue;
        }
        // The letter goes in before its backslash because the text is filled from right to left.
        text[--to] = c == '\t' ? 't' : c == '\n' ? 'n' : c == 0 ? '0' : '\\';
        text[--to] = '\\';
    }
}

} // namespace

// Makes room for nLength raw bytes at the end of the statement, lets read fill them there, then
// escapes them in place. The size is checked before the resize, so a false length claim costs no
// memory. After a false return the row is incomplete and must not be sent.
bool CBackupRowStatements::AddRead(size_t nLength, const std::function<bool(char*)>& read) {
    if (nLength > m_nLimit || RowLength() + nLength + 3 > m_nLimit)
        return false;
    ReserveForLong(m_statement, 2 * nLength + 3, MostLength());
    Separate();
    const size_t start = m_statement.size();
    m_statement.resize(start + nLength);
    // An empty value has nothing to read, so the callback is not called for it.
    if (nLength != 0 && !read(m_statement.data() + start))
        return false;
    return Escape(start);
}

// For a value whose length is unknown until it has been read: gather delivers raw pieces through
// put, decode then turns them into the value where they stand. decode returns the new length and
// must not need more room than the raw text had, since it gets just that buffer.
bool CBackupRowStatements::AddGathered(const std::function<bool(const PutPiece&)>& gather,
                                       size_t (*decode)(char*, size_t)) {
    // Taken before the separator and the raw text are added, so that the later check measures the
    // decoded value and not its longer coded form.
    const size_t nRowBefore = RowLength();
    Separate();
    const size_t start = m_statement.size();
    const size_t nMost = MostLength();
    // The row as gathered so far is bounded, not the value alone: a second long value of a row never
    // grows the statement past its room.
    auto put = [&](std::string_view piece) {
        if (RowLength() + piece.size() > m_nLimit)
            return false;
        ReserveForLong(m_statement, piece.size(), nMost);
        m_statement.append(piece);
        return true;
    };
    if (!gather(put))
        return false;
    // Decoding comes before escaping: the codes belong to the file, the escapes to the statement,
    // and the reverse order would leave decoded special bytes unescaped.
    const size_t nLength = decode(m_statement.data() + start, m_statement.size() - start);
    m_statement.resize(start + nLength);
    if (nRowBefore + nLength + 3 > m_nLimit)
        return false;
    return Escape(start);
}

// Escapes everything from start to the end of the statement, so the value must be the last thing
// in it. The connection does the escaping when there is one; otherwise the plain byte version is
// used. The row is measured afterwards because escapes lengthen it.
bool CBackupRowStatements::Escape(size_t start) {
    if (m_bRows)
        EscapeLoadDataInPlace(m_statement, start);
    else if (m_pSQL != nullptr)
        m_pSQL->EscapeInPlace(m_statement, start);
    else
        EscapeSQLBytesInPlace(m_statement, start);
    return RowLength() <= m_nLimit;
}

// Written bare and past Escape: in the row form an escaped \N would arrive as the two characters
// instead of NULL.
void CBackupRowStatements::AddNull() {
    Separate();
    m_statement += m_bRows ? "\\N" : "NULL";
}

// Closes the row. An INSERT that has become too long through this row is split: the earlier rows
// are sent at once and the new one stays behind as the start of the next statement.
int CBackupRowStatements::EndRow() {
    if (m_bRows) {
        m_statement += '\n';
        ++m_nGathered;
        return 1;
    }
    m_statement += ')';
    // A row that begins at 0 has no earlier rows to split off, so it stays whatever its length.
    if (m_statement.size() <= m_nLimit + m_prefix.size() || m_nRowStart == 0)
        return 1;
    // The row fits alone: the rows before it go first, taken out of the statement (they are at
    // most a batch), and the long row stays where it is.
    std::string before = m_statement.substr(0, m_nRowStart);
    if (!CBackupStdFile::RunStatementOf(m_pSRD, before))
        return 0;
    // The extra 1 removes the comma before the row. With P for the prefix, P(1),(2) has
    // m_nRowStart 4: P(1) is sent, the first 5 characters are replaced by P, and P(2) remains.
    m_statement.replace(0, m_nRowStart + 1, m_prefix);
    return 1;
}

// Sends what is left and counts an empty statement as success, so a table without rows needs no
// special case. The text is cleared even if the receiver fails, so a failed batch is not sent
// twice.
int CBackupRowStatements::Send() {
    if (!m_bRows)
        return CBackupStdFile::RunStatementOf(m_pSRD, m_statement);
    if (m_statement.empty())
        return 1;
    const int bDone = m_pSRD->pReceiver->OnStreamRead_Rows(m_pSRD, m_statement, m_nGathered);
    m_statement.clear();
    m_nGathered = 0;
    return bDone;
}

// BeginRow sets m_bFirst, so each value but the first of a row gets a separator in front of it.
void CBackupRowStatements::Separate() {
    if (!m_bFirst)
        m_statement += m_bRows ? '\t' : ',';
    m_bFirst = false;
}

// Asks the server once and keeps the answer for later calls.
ULONGLONG CBackupStreamReceiver::GetStreamStatementLimit() {
    if (m_nStatementLimit != 0)
        return m_nStatementLimit;
    // The default is stored before the query, so a failed or unusable answer leaves it in force
    // and the query is not repeated.
    m_nStatementLimit = kDefaultStatementLimit;
    if (CxSQL* pSQL = CxSQL::Resolve(GetStreamConnection())) {
        CxResult result = pSQL->QueryA("SELECT @@max_allowed_packet");
        if (result.isValid() && result.FetchRow(-1) && result.RSFieldValue(LONG(0)) != nullptr) {
            const ULONGLONG nServer =
                std::strtoull(result.SFieldValue(LONG(0)).ToUtf8().c_str(), nullptr, 10);
            // strtoull gives 0 for text that is not a number, so this test rejects that along with
            // limits too small to work with.
            if (nServer >= 4096)
                m_nStatementLimit = nServer;
        }
    }
    return m_nStatementLimit;
}

// Returns the previous hook, which lets a caller put it back later. Null removes the hook.
CBackupStdFile::RowHook CBackupStdFile::SetRowHook(RowHook hook) {
    std::swap(RowHookFunction(), hook);
    return hook;
}

void CBackupStdFile::BeforeRow() {
    if (RowHook hook = RowHookFunction())
        hook();
}

// Both StreamReadData methods call this before the claims are used. The pointers are tested first
// because the later terms read through them. A table of 0 rows is accepted, one of 0 columns is
// not.
bool CBackupStdFile::CheckTableClaims(const SRD* pSRD) {
    return pSRD != nullptr && pSRD->pReceiver != nullptr && IsPlainTableName(pSRD->sTable.GetString()) &&
           pSRD->nCols >= 1 && pSRD->nCols <= kMaxBackupColumns && pSRD->nRows >= 0;
}

// Does nothing without a receiver, so it can also report a failed CheckTableClaims, where pSRD
// itself may be null.
void CBackupStdFile::Warn(const SRD* pSRD, LPCWSTR pszText, LPCWSTR pszKey) {
    if (pSRD != nullptr && pSRD->pReceiver != nullptr)
        pSRD->pReceiver->OnStreamRead_Warning(Translate(pszText, pszKey));
}

// The statement is emptied whatever the outcome. BeginRow relies on that to tell that a new prefix
// is needed.
int CBackupStdFile::RunStatementOf(const SRD* pSRD, std::string& statement) {
    if (statement.empty())
        return 1;
    const int bDone = pSRD->pReceiver->OnStreamRead_Statement(statement);
    statement.clear();
    return bDone;
}

// ---- binary

int CNDXBackup::ReadCode(int& nCode) {
    // Holds at most one code. StreamReadData reads one ahead to check that the records have ended,
    // and this hands it to ReadElement as if it had not been read.
    if (m_bHavePushedCode) {
        m_bHavePushedCode = false;
        nCode = m_nPushedCode;
        return 1;
    }
    return Read(nCode);
}

// Opens the section's archive and reads elements until the section end code. Just that code gives
// 1; a read failure, a corrupt element or a stop by the receiver gives 0. It refuses to start
// while a block is open.
int CNDXBackup::StreamReadSection(LPCTSTR pszSection, SRD* pSRD) {
    if (pSRD == nullptr || pSRD->pReceiver == nullptr || m_ndx.IsBlockOpen())
        return 0;
    m_pArchive = m_ndx.OpenArchive(pszSection, TRUE, FALSE, 0);
    if (m_pArchive == nullptr)
        return 0;
    pSRD->pArchive = m_pArchive;
    // A code left over from a reading that broke off must not be taken for the first code of this
    // section.
    m_bHavePushedCode = false;
    // Closed on every way out, an exception of the receiver included.
    struct SectionEnd {
        CNDXBackup& file;
        SRD* pSRD;
        ~SectionEnd() {
            // After the normal close below, m_pArchive is null and the destructor has nothing to
            // do, so the archive is not closed twice.
            if (file.m_pArchive != nullptr) {
                file.m_ndx.CloseArchive();
                file.m_pArchive = nullptr;
                pSRD->pArchive = nullptr;
            }
        }
    } sectionEnd{*this, pSRD};
    int nResult = 0;
    bool bStopped = false;
    for (;;) {
        int nCode = 0;
        if (!ReadCode(nCode))
            break;
        if (nCode == codeSectionEnd) {
            nResult = 1;
            break;
        }
        if (nCode != codeBeginTag)
            break;
        const int nElement = ReadElement(pSRD, 1);
        if (nElement != 1) {
            // A negative result is the receiver's own decision to stop, which needs no warning
            // about the file.
            bStopped = nElement < 0;
            break;
        }
    }
    m_ndx.CloseArchive();
    m_pArchive = nullptr;
    pSRD->pArchive = nullptr;
    if (nResult == 0 && !bStopped)
        Warn(pSRD, u"Неожиданный конец файла", u"CNDXBackup::StreamReadSection");
    return nResult;
}

// Reads one element after its begin code: name, attribute count, key and value pairs, then
// children and values up to the end code. Returns 1 when the element is complete, 0 on failure and
// -1 when the receiver stops. Children are read by recursion, with kMaxDepth guarding the stack.
int CNDXBackup::ReadElement(SRD* pSRD, int nDepth) {
    auto corrupt = [pSRD] {
        Warn(pSRD, u"Файл испорчен", u"CNDXBackup::__StreamRead");
        return 0;
    };
    if (nDepth > kMaxDepth)
        return corrupt();
    // Every length is checked before its text is read: a name past what a name can be is no name.
    auto read = [&](CString& text, ULONGLONG nMaxChars) {
        // A negative answer from ReadBounded gives a warning here; a plain 0 is passed on, and
        // StreamReadSection reports it.
        const int nRead = ReadBounded(text, nMaxChars);
        return nRead < 0 ? corrupt() : nRead;
    };
    CString name;
    int nAttributes = 0;
    if (!read(name, kMaxBackupNameLength) || !Read(nAttributes))
        return 0;
    // The count comes from the file and drives the loop below, so it is bounded before the loop
    // starts.
    if (nAttributes < 0 || nAttributes > kMaxBackupAttributes)
        return corrupt();
    CMapStringToString attributes;
    for (int i = 0; i < nAttributes; ++i) {
        CString key, value;
        if (!read(key, kMaxBackupNameLength) || !read(value, kMaxBackupNameLength))
            return 0;
        // Keys are stored in upper case, so the receiver can look them up in one spelling. SetAt
        // replaces an existing entry, so the last of several equal keys counts.
        attributes.SetAt(key.MakeUpper(), value);
    }
    switch (pSRD->pReceiver->OnStreamRead_OpenTag(pSRD, name, &attributes)) {
    case srrContinue:
        break;
    // No more of the element is read here. An end code still waiting would be taken for the
    // parent's.
    case srrElementDone:
        return 1;
    case srrStop:
        return -1;
    default:
        return corrupt();
    }
    for (;;) {
        int nCode = 0;
        if (!ReadCode(nCode))
            return 0;
        if (nCode == codeBeginTag) {
            const int nChild = ReadElement(pSRD, nDepth + 1);
            // Both 0 and -1 go straight up through all levels, which keeps a stop distinct from a
            // failure.
            if (nChild != 1)
                return nChild;
        } else if (nCode == codeValue) {
            CString text;
            // While nState is 0 a value has the header bound; after that it may be as long as one
            // statement.
            if (!read(text,
                      pSRD->nState == 0 ? kMaxHeaderValueLength : pSRD->pReceiver->GetStreamStatementLimit()))
                return 0;
            const STREAM_READ_RESULT answer =
                pSRD->pReceiver->OnStreamRead_Data(pSRD, name, text, &attributes);
            if (answer == srrStop)
                return -1;
            if (answer != srrContinue)
                return corrupt();
        } else if (nCode == codeEndTag) {
            const STREAM_READ_RESULT answer = pSRD->pReceiver->OnStreamRead_CloseTag(pSRD, name, &attributes);
            if (answer == srrStop)
                return -1;
            if (answer != srrContinue && answer != srrElementDone)
                return corrupt();
            return 1;
        } else {
            return corrupt();
        }
    }
}

// Reads the records of a table while its section is open: each cell is a presence byte and, unless
// that is 0, a length and that many bytes. Full batches go to the receiver along the way, so a
// failure near the end does not take back rows already sent.
int CNDXBackup::StreamReadData(SRD* pSRD) {
    if (m_pArchive == nullptr || !CheckTableClaims(pSRD)) {
        Warn(pSRD, u"Файл испорчен", u"CNDXBackup::StreamReadData");
        return 0;
    }
    CBackupRowStatements rows(pSRD, kBinaryStatementLimit);
    const ULONGLONG nDecodedLimit = DecodedLimit();
    try {
        for (LONGLONG nRow = 0; nRow < pSRD->nRows; ++nRow) {
            pSRD->pReceiver->OnStreamRead_Step();
            BeforeRow();
            if (!rows.BeginRow())
                return 0;
            for (int nCol = 0; nCol < pSRD->nCols; ++nCol) {
                BYTE present = 0;
                *m_pArchive >> present;
                // The running total counts what a cell takes in the stream: 1 for a NULL, and 1 +
                // 4 + 10 = 15 for a cell of 10 bytes. It is a member and is not reset here, so it
                // carries on from one table to the next.
                ++m_nDecoded;
                if (present == 0) {
                    rows.AddNull();
                    continue;
                }
                LONG nLength = 0;
                *m_pArchive >> nLength;
                // Refused before anything is allocated: a stream may claim what it does not hold.
                m_nDecoded += 4 + ULONGLONG(std::max<LONG>(nLength, 0));
                // Negative lengths were added above as 0, which keeps the unsigned total from
                // wrapping; they are refused here together with presence bytes other than 0 and 1.
                if (present != 1 || nLength < 0 || ULONGLONG(nLength) > rows.Limit() ||
                    m_nDecoded > nDecodedLimit)
                    AfxThrowArchiveException(CArchiveException::badIndex);
                m_pArchive->CheckBytesLeft(ULONGLONG(nLength), 1);
                // Read straight into the statement: no copy of a long cell apart from it.
                auto read = [&](char* p) {
                    // A short read is thrown as an exception, so it ends in the same warning as
                    // the other defects.
                    if (m_pArchive->Read(p, UINT(nLength)) != UINT(nLength))
                        AfxThrowArchiveException(CArchiveException::endOfFile);
                    return true;
                };
                if (!rows.AddRead(size_t(nLength), read))
                    AfxThrowArchiveException(CArchiveException::badIndex);
            }
            if (!rows.EndRow())
                return 0;
        }
    } catch (CException* e) {
        // An exception caught by pointer belongs to the catcher and has to be deleted. The rows
        // still gathered are dropped unsent.
        e->Delete();
        Warn(pSRD, u"Файл испорчен", u"CNDXBackup::StreamReadData");
        return 0;
    }
    // More records than the table claims: the next code is not the end of its records.
    int nCode = 0;
    if (!Read(nCode) || nCode != codeEndTag) {
        Warn(pSRD, u"Файл испорчен", u"CNDXBackup::StreamReadData");
        return 0;
    }
    // The end code belongs to ReadElement, which still has to report the closing tag, so it is
    // handed back.
    m_bHavePushedCode = true;
    m_nPushedCode = nCode;
    return rows.Send();
}

// ---- XML

// The file's text as UTF-16, read in chunks of at most 200000 bytes that never end inside a
// character; only the unread part and one chunk are held.
class CXMLFile::Reader {
public:
    explicit Reader(CXMLFile& file) : m_file(file) {}

    // The character i places ahead, 0 at the end of the file.
    char16_t Peek(size_t i = 0) {
        // One Fill may not bring enough text, so it repeats until the character is there or the
        // file has ended.
        while (m_nPos + i >= m_text.size() && !m_bEnd)
            Fill();
        return m_nPos + i < m_text.size() ? m_text[m_nPos + i] : 0;
    }
    // Stops at the end of the loaded text, so callers first Peek at what they mean to skip.
    void Advance(size_t n = 1) { m_nPos = std::min(m_text.size(), m_nPos + n); }
    // Consumes the text on a full match alone. After a failed match the position is unchanged and
    // another form can be tried, as StreamReadData does with NULL and then a quote.
    bool Expect(std::u16string_view text) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (Peek(i) != text[i])
                return false;
        }
        Advance(text.size());
        return true;
    }
    static bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
    void SkipBlanks() {
        while (IsBlank(Peek()))
            Advance();
    }

private:
    void Fill() {
        // Dropping the text already read is what keeps memory bounded; m_nPos has to go back to 0
        // with it.
        m_text.erase(0, m_nPos);
        m_nPos = 0;
        // Left unfilled: the read says how much of it holds text.
        constexpr int kBuffer = 200000 + 10;
        const std::unique_ptr<BYTE[]> buffer(new BYTE[kBuffer]);
        UINT n = 0;
        try {
            n = m_file.UTF8Read(buffer.get(), kBuffer);
        } catch (CException* e) {
            // A failed read counts as the end of the file. The parser then meets the end too early
            // and fails in its usual way.
            e->Delete();
            n = 0;
        }
        if (n == 0) {
            m_bEnd = true;
            return;
        }
        const CString chunk =
            CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(buffer.get()), n));
        m_text.append(chunk.GetString(), size_t(chunk.GetLength()));
    }

    CXMLFile& m_file;
    std::u16string m_text;
    size_t m_nPos = 0;
    bool m_bEnd = false;
};

namespace {

bool IsLetterOrDigit(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool IsNameChar(char16_t c) {
    return IsLetterOrDigit(c) || c == u'-' || c == u'_' || c == u'.' || c == u':';
}

} // namespace

// Walks the file from the start with its own stack of open elements. Elements before the section
// are parsed but not reported; those within it go to the receiver. The result is 1 when the
// section's own element closes. A call made while another parse is running is refused, since
// m_pReader is shared.
int CXMLFile::StreamReadSection(LPCTSTR pszSection, SRD* pSRD) {
    if (pSRD == nullptr || pSRD->pReceiver == nullptr || !m_bTextOpen || m_bWriting || m_pReader != nullptr)
        return 0;
    try {
        // Each call starts at the beginning, so sections can be asked for in any order.
        SeekToBegin();
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    Reader reader(*this);
    // StreamReadData picks up the reader here and goes on from the same position, so a receiver
    // can read a table's records in the middle of this parse.
    m_pReader = &reader;
    // An exception of the receiver (an allocation failure) leaves no parse behind.
    struct ParseEnd {
        Reader*& pReader;
        ~ParseEnd() { pReader = nullptr; }
    } parseEnd{m_pReader};
    struct Open {
        CString name;
        std::unique_ptr<CMapStringToString> attributes;
    };
    std::vector<Open> stack;
    CString section(pszSection ? pszSection : u"");
    section.MakeUpper();
    ptrdiff_t nSection = -1; // index of the section element in the stack
    // The section element itself does not count as inside. With the section at index 1, a stack of
    // 2 is the section and a stack of 3 is its child.
    auto inside = [&] { return nSection >= 0 && ptrdiff_t(stack.size()) > nSection + 1; };
    // 1 the section ended, 0 failed, -1 go on.
    auto close = [&]() -> int {
        // The end of the section is a result for the caller and is not reported as a closing tag.
        if (nSection >= 0 && ptrdiff_t(stack.size()) == nSection + 1)
            return 1;
        if (inside() && pSRD->pReceiver->OnStreamRead_CloseTag(pSRD, stack.back().name,
                                                               stack.back().attributes.get()) == srrStop)
            return 0;
        stack.pop_back();
        return -1;
    };
    int nResult = 0;
    // Every name and text is refused at its bound, before more of it is read.
    const size_t nMaxText =
        size_t(pSRD->nState == 0 ? kMaxHeaderValueLength : pSRD->pReceiver->GetStreamStatementLimit());
    bool bTooLong = false;
    // Collects characters while accept agrees and leaves the first refused one unread. accept has
    // to refuse 0, which Peek gives at the end of the file; otherwise zeros would be added up to
    // the bound. bTooLong separates an excessive length from other malformed input.
    auto gather = [&](auto& out, auto accept, ULONGLONG nMax) {
        for (char16_t c = reader.Peek(); accept(c); c = reader.Peek()) {
            if (out.GetLength() >= int(nMax)) {
                bTooLong = true;
                return false;
            }
            out += c;
            reader.Advance();
        }
        return true;
    };
    for (;;) {
        std::u16string text;
        while (reader.Peek() != 0 && reader.Peek() != u'<') {
            if (text.size() >= nMaxText) {
                bTooLong = true;
                break;
            }
            text += reader.Peek();
            reader.Advance();
        }
        if (bTooLong || reader.Peek() == 0)
            break;
        // Text made up of blanks is layout between tags and is skipped. Other text outside the
        // root element ends the parse.
        if (text.find_first_not_of(u" \t\r\n") != std::u16string::npos) {
            if (stack.empty())
                break;
            if (inside() &&
                pSRD->pReceiver->OnStreamRead_Data(pSRD, stack.back().name, UnsafeXMLData(text.c_str()),
                                                   stack.back().attributes.get()) == srrStop)
                break;
        }
        reader.Advance(); // "<"
        if (reader.Peek() == u'/') {
            reader.Advance();
            CString name;
            if (!gather(name, IsLetterOrDigit, kMaxBackupNameLength))
                break;
            reader.SkipBlanks();
            // The name must be that of the innermost open element, so overlapping elements are
            // refused. Stored names are in upper case, hence the conversion.
            if (!reader.Expect(u">") || stack.empty() || name.MakeUpper() != stack.back().name)
                break;
            const int nClosed = close();
            if (nClosed >= 0) {
                nResult = nClosed;
                break;
            }
            continue;
        }
        Open element;
        if (!gather(element.name, IsNameChar, kMaxBackupNameLength) || element.name.IsEmpty())
            break;
        element.name.MakeUpper();
        element.attributes = std::make_unique<CMapStringToString>();
        bool bMalformed = false;
        for (;;) {
            reader.SkipBlanks();
            const char16_t c = reader.Peek();
            // The closing characters stay unread for the tests after the loop, which tell "/>"
            // from ">".
            if (c == u'>' || c == u'/' || c == 0)
                break;
            if ((!IsLetterOrDigit(c) && c != u'_') ||
                element.attributes->GetCount() >= kMaxBackupAttributes) {
                bMalformed = true;
                break;
            }
            CString key;
            if (!gather(key, IsNameChar, kMaxBackupNameLength)) {
                bMalformed = true;
                break;
            }
            reader.SkipBlanks();
            CString value;
            // An attribute without an equals sign is kept with an empty value.
            if (reader.Peek() == u'=') {
                reader.Advance();
                reader.SkipBlanks();
                const char16_t quote = reader.Peek();
                if (quote != u'\'' && quote != u'"') {
                    bMalformed = true;
                    break;
                }
                reader.Advance();
                if (!gather(
                        value, [quote](char16_t ch) { return ch != 0 && ch != quote; },
                        kMaxBackupNameLength) ||
                    !reader.Expect(std::u16string_view(&quote, 1))) {
                    bMalformed = true;
                    break;
                }
            }
            // The value is converted after its closing quote has been found, so what the
            // conversion yields cannot affect where the value ends.
            element.attributes->SetAt(key.MakeUpper(), UnsafeXMLData(value.GetString()));
        }
        const bool bSelfClosing = !bMalformed && reader.Expect(u"/>");
        if (bMalformed || (!bSelfClosing && !reader.Expect(u">")))
            break;
        // The element goes on the stack before it is reported, because inside() judges by the
        // stack size.
        stack.push_back(std::move(element));
        // The first match becomes the section; a deeper element of the same name is then treated
        // as ordinary content.
        if (nSection < 0 && stack.back().name == section) {
            nSection = ptrdiff_t(stack.size()) - 1;
        } else if (inside() && pSRD->pReceiver->OnStreamRead_OpenTag(
                                   pSRD, stack.back().name, stack.back().attributes.get()) == srrStop) {
            break;
        }
        // A self-closing element goes through the same close, so the receiver gets both calls for
        // it, and an empty section ends with 1.
        if (bSelfClosing) {
            const int nClosed = close();
            if (nClosed >= 0) {
                nResult = nClosed;
                break;
            }
        }
    }
    m_pReader = nullptr;
    if (bTooLong)
        Warn(pSRD, u"Файл испорчен", u"CXMLFile::StreamReadSection");
    return nResult;
}

// Reads records such as <REC>'a',NULL,'b'</REC> from the position where StreamReadSection stands.
// Without a running parse m_pReader is null and the call fails. No blanks are accepted within a
// record, only before one.
int CXMLFile::StreamReadData(SRD* pSRD) {
    auto corrupt = [pSRD] {
        Warn(pSRD, u"Файл испорчен", u"CXMLFile::StreamReadData");
        return 0;
    };
    if (m_pReader == nullptr || !CheckTableClaims(pSRD))
        return corrupt();
    Reader& reader = *m_pReader;
    CBackupRowStatements rows(pSRD, kXmlStatementLimit);
    std::u16string chunk;
    std::string piece;
    // The value's text as UTF-8, a piece at a time, so a value over the limit is refused while it
    // is read (a surrogate pair is never split), and put where the statement holds it.
    auto gather = [&](const CBackupRowStatements::PutPiece& put) {
        auto flush = [&] {
            Utf16ToUtf8(chunk, piece);
            chunk.clear();
            return put(piece);
        };
        chunk.clear();
        // A bare "<" or the end of the file also stops the loop; the Expect after it then fails,
        // so an unclosed value is refused.
        for (char16_t c = reader.Peek(); c != 0 && c != u'\'' && c != u'<'; c = reader.Peek()) {
            chunk += c;
            reader.Advance();
            // At 65536 units the chunk is passed on, unless it ends in a high surrogate (0xD800 to
            // 0xDBFF). Then one more unit is taken first, so both halves are converted together.
            if (chunk.size() >= 0x10000 && (chunk.back() < 0xD800 || chunk.back() > 0xDBFF) && !flush())
                return false;
        }
        return flush() && reader.Expect(u"'");
    };
    for (LONGLONG nRow = 0; nRow < pSRD->nRows; ++nRow) {
        pSRD->pReceiver->OnStreamRead_Step();
        BeforeRow();
        reader.SkipBlanks();
        if (!reader.Expect(u"<REC>"))
            return corrupt();
        if (!rows.BeginRow())
            return 0;
        for (int nCol = 0; nCol < pSRD->nCols; ++nCol) {
            if (nCol != 0 && !reader.Expect(u","))
                return corrupt();
            // NULL is recognised without quotes. The quoted text 'NULL' fails this match and is
            // read as a string of four letters.
            if (reader.Expect(u"NULL")) {
                rows.AddNull();
                continue;
            }
            if (!reader.Expect(u"'"))
                return corrupt();
            if (!rows.AddGathered(gather, DecodeXMLRecordValue))
                return corrupt();
        }
        if (!reader.Expect(u"</REC>"))
            return corrupt();
        if (!rows.EndRow())
            return 0;
    }
    // More records than the table claims: the records must end here.
    reader.SkipBlanks();
    // The closing tag is looked at but not consumed, since StreamReadSection has to match it
    // against its stack.
    if (reader.Peek() != u'<' || reader.Peek(1) != u'/')
        return corrupt();
    // The last batch goes out after the end of the records is confirmed.
    return rows.Send();
}
