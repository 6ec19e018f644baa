/*
 * Writes a backup through one interface of tags, records and values in three forms: a compressed
 * compound file, XML text and an SQL script. The text forms collect their output in m_buffer and
 * flush it as it fills, with a write failure remembered in m_bWriteFailed. CNDXBackup writes to an
 * archive per section, either directly or through a single background thread, and must wait for
 * that thread before it touches the archive itself. Calls answer 0 on failure; a background
 * failure may show only in a later call, at the latest when the section ends.
 */
#include "dbcore/backup/CBackupStdFile.h"

#include "dbcore/backup/CreateTableCheck.h"
#include "dbcore/backup/PackageSignature.h"
#include "pelmarlib/core/COleCompressedStreamFile.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/string/CodePage.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Accepts at most 64 ASCII characters that also pass IsPlainSQLName. The cast to unsigned matters
// for char: a byte from 0x80 up would otherwise be negative where char is signed and slip past the
// test.
template <class Char> BOOL IsPlainName(const Char* pszName) {
    if (pszName == nullptr)
        return FALSE;
    std::string name;
    for (size_t n = 0; pszName[n] != 0; ++n) {
        const auto c = static_cast<std::make_unsigned_t<Char>>(pszName[n]);
        // Reached only for a character that exists, so a 64-character name passes and the 65th
        // character refuses it.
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

// A repeated source text replaces the earlier target in its old place, so the order in which the
// pairs are tried does not change.
CBackupStdFile_CxStringTrHelperA& CBackupStdFile_CxStringTrHelperA::Map(LPCSTR pszFrom, LPCSTR pszTo) {
    const std::string from(pszFrom ? pszFrom : ""), to(pszTo ? pszTo : "");
    // An empty source would match at every position without moving on, and StrTrAppend would never
    // end.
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

// At each position the first matching pair in Map order wins, not the longest. Output is not
// scanned again, so with the SafeXML table "a<#" becomes "a#1#3" and the new "#" signs are left
// alone.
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

// The pointer leads into m_result and holds only until the next StrTr call on this object.
LPCSTR CBackupStdFile_CxStringTrHelperA::StrTr(LPCSTR pszText) {
    m_result.clear();
    StrTrAppend(m_result, pszText);
    return m_result.c_str();
}

// These codes must stay in step with AppendXMLRecordValue and DecodeXMLRecordValue. Because "#"
// has a code itself, a "#" in the output always begins a code.
CBackupStdFile_CxStringTrHelperA_SafeXML::CBackupStdFile_CxStringTrHelperA_SafeXML() {
    Map("<", "#1").Map(">", "#2").Map("#", "#3").Map("\n", "#6").Map("\r", "#7").Map("\t", "#8");
    Map("'", "#9").Map("\"", "#0").Map("&", "#A");
}

// One table serves all callers; they use the const StrTrAppend, which writes to the caller's
// string and leaves m_result alone.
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

// Copies unescaped stretches whole and breaks them only at a character that needs a backslash. For
// it's, the quote at index 2 appends "it", then the backslash and the quote, and sets nStart to 3;
// the end appends "s", giving 'it\'s'.
void AppendSQLFileValue(std::string& out, LPCSTR pszValue, size_t nLength) {
    if (pszValue == nullptr) {
        out += "NULL";
        return;
    }
    out.reserve(out.size() + nLength + 2);
    out += '\'';
    size_t nStart = 0;
    for (size_t i = 0; i < nLength; ++i) {
        char escaped = pszValue[i];
        switch (escaped) {
        case '\\':
        case '"':
        case '\'':
            break;
        case '\0':
            escaped = '0';
            break;
        case '\r':
            // Only a carriage return right before a line feed is escaped; a lone one stays in the
            // stretch, as does the line feed.
            if (i + 1 < nLength && pszValue[i + 1] == '\n') {
                escaped = 'r';
                break;
            }
            // Continues the for loop, not the switch: the character stays part of the current
            // stretch.
            continue;
        default:
            continue;
        }
        out.append(pszValue + nStart, i - nStart);
        out += '\\';
        out += escaped;
        nStart = i + 1;
    }
    out.append(pszValue + nStart, nLength - nStart);
    out += '\'';
}

// Keeps any byte string recoverable from XML text: special characters get a two-character code,
// valid UTF-8 is copied whole, and other bytes become "#B" with their hex digits. The bytes 41 00
// 3C give "A#B00#1".
void AppendXMLRecordValue(std::string& out, const char* pData, size_t nLength) {
    const auto* p = reinterpret_cast<const unsigned char*>(pData);
    const std::string_view data(pData, nLength);
    for (size_t i = 0; i < nLength;) {
        const unsigned char c = p[i];
        const char* pszCode = nullptr;
        switch (c) {
        case '<':
            pszCode = "#1";
            break;
        case '>':
            pszCode = "#2";
            break;
        case '#':
            pszCode = "#3";
            break;
        case '\n':
            pszCode = "#6";
            break;
        case '\r':
            pszCode = "#7";
            break;
        case '\t':
            pszCode = "#8";
            break;
        case '\'':
            pszCode = "#9";
            break;
        case '"':
            pszCode = "#0";
            break;
        case '&':
            pszCode = "#A";
            break;
        default:
            break;
        }
        if (pszCode != nullptr) {
            out.append(pszCode, 2);
            ++i;
            continue;
        }
        // A zero byte is forced into the "#B" form, whatever Utf8SequenceAt would say of it.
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

// Works in place, which is possible because a code is longer than the byte it stands for, so j
// never passes i. Returns the new length and adds no terminator.
size_t DecodeXMLRecordValue(char* pText, size_t nLength) {
    size_t j = 0;
    for (size_t i = 0; i < nLength; ++i) {
        const char c = pText[i];
        char plain = 0;
        if (c == '#' && i + 1 < nLength) {
            switch (pText[i + 1]) {
            case '0':
                plain = '"';
                break;
            case '1':
                plain = '<';
                break;
            case '2':
                plain = '>';
                break;
            case '3':
                plain = '#';
                break;
            // Accepted when reading, though the encoders here write spaces as they are.
            case '4':
                plain = ' ';
                break;
            case '6':
                plain = '\n';
                break;
            case '7':
                plain = '\r';
                break;
            case '8':
                plain = '\t';
                break;
            case '9':
                plain = '\'';
                break;
            case 'A':
                plain = '&';
                break;
            case 'B': {
                std::string byte;
                // Stores the byte directly, because a decoded zero in plain would look like "no
                // code". With digits missing or invalid, the "#" is kept as text.
                if (i + 3 < nLength && FromHex(std::string(pText + i + 2, 2), byte)) {
                    pText[j++] = byte[0];
                    i += 3;
                    continue;
                }
                break;
            }
            default:
                break;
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
    // The flag makes a second Close do nothing, so derived classes can call it from both Close and
    // their destructors.
    if (m_bTextOpen) {
        m_bTextOpen = false;
        CExtFile::Close();
    }
}

// Measures up to the first zero byte; binary values have to go through AddRecordBytes with their
// length.
int CBackupStdFile::AddRecordData(LPCSTR pszValue) {
    return AddRecordBytes(pszValue, pszValue != nullptr ? std::strlen(pszValue) : 0);
}

// Puts the value into the buffer unescaped; CXMLFile and CSQLFile override this with their own
// treatment.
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

// Mode 1 reads an existing file, while another mode creates or empties it. The buffer and the
// failure mark start afresh, and m_bTextOpen is set last, so after a failed open Close has nothing
// to do.
int CBackupStdFile::OpenTextFile(LPCTSTR pszPath, int nMode) {
    Close();
    m_buffer.clear();
    m_bWriteFailed = false;
    if (nMode == 1) {
        if (!OpenEx(pszPath, modeRead | typeBinary | modeRegularOnly, EXTFILE_REPORTERROR))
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

// The first failed write is final: later calls answer 0 without trying again, so no text can land
// after a gap. An empty buffer counts as success.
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

// One thread that runs the data section's writes in the order given. Writes after a failed one
// are dropped. Held tables wait to be given while the memory parts of those given before would
// pass twice a hold's room: the writer may lag several small tables behind, or one large one.
class CNDXBackup::CWriter {
public:
    CWriter() : m_thread([this] { Loop(); }) {}
    // Writes not yet begun are dropped.
    ~CWriter() {
        // Declared outside the lock so that the dropped writes, and the memory they hold, are
        // freed after the lock is released. A write already running is still finished, as join
        // waits for it.
        std::deque<Item> dropped;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bStop = true;
            dropped.swap(m_queue);
        }
        m_ready.notify_all();
        m_thread.join();
    }
    // nHeldBytes: the memory the write holds until it is done.
    int Post(std::function<int()> write, size_t nHeldBytes = 0) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_done.wait(lock, [&] {
            // With nothing held, a write passes whatever its size, so one larger than the limit
            // cannot wait forever. With 1.5 holds' room in use, another full hold would make 2.5
            // and waits. A failure also wakes the caller.
            return m_nHeldBytes == 0 || m_nHeldBytes + nHeldBytes <= 2 * kHeldInMemory || m_bFailed;
        });
        if (m_bFailed)
            return 0;
        m_queue.push_back({std::move(write), nHeldBytes});
        m_nHeldBytes += nHeldBytes;
        m_ready.notify_all();
        return 1;
    }
    int Finish() {
        std::unique_lock<std::mutex> lock(m_lock);
        // The queue is already empty while the last write runs, so m_bBusy has to be tested too.
        m_done.wait(lock, [&] { return m_queue.empty() && !m_bBusy; });
        return !m_bFailed;
    }

private:
    struct Item {
        std::function<int()> write;
        size_t nHeldBytes = 0;
    };
    void Loop() {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_ready.wait(lock, [&] { return m_bStop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            Item item = std::move(m_queue.front());
            m_queue.pop_front();
            // After a failure the items are still taken out but not run, so the queue drains and
            // waiting callers get their answer.
            const bool bSkip = m_bFailed;
            m_bBusy = true;
            // The write runs without the lock, so the caller can go on posting meanwhile.
            lock.unlock();
            int bWritten = 0;
            if (!bSkip) {
                try {
                    bWritten = item.write();
                } catch (...) {
                    bWritten = 0;
                }
            }
            // The held values go before the caller hears that their memory is free.
            item.write = nullptr;
            lock.lock();
            m_bBusy = false;
            m_bFailed = m_bFailed || !bWritten;
            m_nHeldBytes -= item.nHeldBytes;
            m_done.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_ready, m_done;
    std::deque<Item> m_queue;
    size_t m_nHeldBytes = 0;
    bool m_bBusy = false;
    bool m_bFailed = false;
    bool m_bStop = false;
    std::thread m_thread; // last: it starts with the members above ready
};

// Takes the whole room at once, so adding values within it never moves the text.
CNDXBackup::Held::Held() {
    memory.reserve(kHeldInMemory);
}

CNDXBackup::Held::~Held() {
    // The file comes from tmpfile, so closing it also deletes it.
    if (pSpill != nullptr)
        std::fclose(pSpill);
}

CNDXBackup::CNDXBackup() = default;

CNDXBackup::~CNDXBackup() {
    // Stops the thread before the file goes, since its writes use m_pArchive.
    m_pWriter.reset();
    m_ndx.SafeClose();
}

int CNDXBackup::Open(LPCTSTR pszPath, int nMode) {
    // Joins a thread left from an earlier file before the members it uses are reset.
    m_pWriter.reset();
    m_nDepth = 0;
    m_pArchive = nullptr;
    m_bWriting = nMode == 0;
    m_bWriteFailed = false;
    m_nFileSize = 0;
    m_nDecoded = 0;
    if (!m_ndx.Open(pszPath, nMode == 1, TRUE))
        return 0;
    if (!m_bWriting) {
        CFile file;
        // The size feeds DecodedLimit. If this second open fails it stays 0, and the limit falls
        // to its minimum.
        if (file.Open(pszPath, CFile::modeRead | CFile::shareDenyNone | CFile::modeRegularOnly))
            m_nFileSize = file.GetLength();
    }
    if (m_bWriting) {
        platform::MakeFilePrivate(pszPath);
        // The data's blocks compress while the next rows are read; a failed write still fails the
        // section's end.
        m_ndx.SetBackgroundCompression(TRUE);
        // Without a writer, Run and WriteHeldRecords do their writes at once on the caller's
        // thread.
        if (COleCompressedStreamFile::IsBackgroundAllowed())
            m_pWriter = std::make_unique<CWriter>();
    }
    return 1;
}

// With a writer, the function runs later on another thread, so it has to own copies of the names
// and values it uses.
int CNDXBackup::Run(std::function<int()> write) {
    if (m_pWriter == nullptr)
        return write();
    return m_pWriter->Post(std::move(write));
}

// Waits until the archive is free for the caller's thread. It has to precede each direct use of
// m_pArchive while writing.
int CNDXBackup::Finish() {
    if (m_pWriter == nullptr || m_pWriter->Finish())
        return 1;
    m_bWriteFailed = true;
    return 0;
}

void CNDXBackup::Close() {
    Finish();
    m_pWriter.reset();
    // Skips the normal close while a block is still open; the destructor ends with SafeClose.
    if (m_ndx.IsBlockOpen())
        return;
    m_ndx.Close();
}

// Answers 0 when no section is open, and turns an archive exception into 0, as the other archive
// helpers do.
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

// Small files get the fixed minimum; beyond it the allowance grows with the size of the file on
// disk.
ULONGLONG CNDXBackup::DecodedLimit() const {
    return std::max(kMinDecodedLimit, m_nFileSize * kMaxDecodedRatio);
}

// Answers 1 for a text read, 0 for a failed read and -1 for a text over a limit. The length is
// checked before any memory is taken for it.
int CNDXBackup::ReadBounded(CString& text, ULONGLONG nMaxChars) {
    if (m_pArchive == nullptr)
        return 0;
    try {
        int nCharSize = 1;
        const ULONGLONG nLength = AfxReadStringLength(*m_pArchive, nCharSize);
        if (nLength > nMaxChars)
            return -1;
        // Adds up over the whole file, since only Open resets it: a text of 10 two-byte characters
        // counts 4 + 20 = 24.
        m_nDecoded += 4 + nLength * ULONGLONG(nCharSize);
        if (m_nDecoded > DecodedLimit())
            return -1;
        m_pArchive->CheckBytesLeft(nLength, ULONGLONG(nCharSize));
        if (nCharSize == 1) {
            std::string bytes(size_t(nLength), '\0');
            if (m_pArchive->Read(bytes.data(), UINT(nLength)) != UINT(nLength))
                return 0;
            text = CString::FromAnsi(bytes);
        } else {
            std::u16string units(size_t(nLength), u'\0');
            if (m_pArchive->Read(units.data(), UINT(nLength * 2)) != UINT(nLength * 2))
                return 0;
            // The archive keeps two-byte units in little-endian order, so a big-endian machine
            // swaps them.
            if constexpr (std::endian::native != std::endian::little) {
                for (char16_t& c : units)
                    c = char16_t((c >> 8) | (c << 8));
            }
            text = CString(std::u16string_view(units));
        }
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

// Copies the map, so that a queued write does not depend on the caller's map still being there. A
// null map gives an empty list.
CNDXBackup::Attributes CNDXBackup::AttributesOf(const CMapStringToString* pAttributes) {
    Attributes attributes;
    if (pAttributes != nullptr) {
        POSITION pos = pAttributes->GetStartPosition();
        while (pos != nullptr) {
            CString key, value;
            pAttributes->GetNextAssoc(pos, key, value);
            attributes.emplace_back(key, value);
        }
    }
    return attributes;
}

// The count goes before the pairs, so a reader knows how many keys and values follow; without
// attributes it is 0.
int CNDXBackup::WriteNestedBegin(const CString& name, const Attributes& attributes) {
    if (!Write(codeBeginTag) || !Write(name) || !Write(int(attributes.size())))
        return 0;
    for (const auto& [key, value] : attributes) {
        if (!Write(key) || !Write(value))
            return 0;
    }
    return 1;
}

// A top-level tag opens a new archive on the caller's thread, after pending writes are done and
// the previous archive is closed. A nested tag becomes a write in the current archive. m_nDepth is
// 1 inside a section and grows by one per nested tag.
int CNDXBackup::BeginTag(LPCTSTR pszName, const CMapStringToString* pAttributes, int bTopLevel, int nLevel) {
    if (bTopLevel) {
        if (!Finish())
            return 0;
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
    if (!Run([this, name = CString(pszName), attributes = AttributesOf(pAttributes)] {
            return WriteNestedBegin(name, attributes);
        }))
        return 0;
    ++m_nDepth;
    return 1;
}

int CNDXBackup::EndTag() {
    if (m_nDepth <= 0)
        return 0;
    // Tests the depth before lowering it: at 2 it writes an end code and leaves 1, while at 1 it
    // falls through to close the section.
    if (m_nDepth-- > 1)
        return Run([this] { return Write(codeEndTag); });
    // Failures of the section's background writes come out here, because Finish waits for the last
    // of them.
    if (!Finish() || !Write(codeSectionEnd)) {
        m_ndx.CloseArchive();
        m_pArchive = nullptr;
        return 0;
    }
    m_pArchive = nullptr;
    return m_ndx.CloseArchive();
}

// Goes through Run as a single write and ends its own tag, so m_nDepth stays as it was.
int CNDXBackup::SimpleTag(LPCTSTR pszName, const CMapStringToString* pAttributes, LPCTSTR pszValue) {
    return Run([this, name = CString(pszName), attributes = AttributesOf(pAttributes),
                value = CString(pszValue ? pszValue : u"")] {
        return WriteNestedBegin(name, attributes) && Write(codeValue) && Write(value) && Write(codeEndTag);
    });
}

// Encodes one value for either an archive or a hold, so held bytes can later be copied unchanged.
// Null is the single byte 0; "abc" is 01 03 00 00 00 61 62 63, passed on in one call. The first 5
// bytes leave room for values up to 59 bytes; longer ones take a second call.
template <class Put> int CNDXBackup::PutValue(LPCSTR pszValue, size_t n, Put&& put) {
    if (pszValue == nullptr) {
        const BYTE mark = 0;
        return put(&mark, 1);
    }
    // The mark, the length (32 bits, little-endian) and a short value go in one piece: most values
    // are a few bytes, and the archive's checks cost per call.
    BYTE piece[5 + 59];
    piece[0] = 1;
    for (int i = 0; i < 4; ++i)
        piece[1 + i] = BYTE(UINT(n) >> (8 * i));
    if (n <= sizeof(piece) - 5) {
        std::memcpy(piece + 5, pszValue, n);
        return put(piece, 5 + n);
    }
    return put(piece, 5) && put(pszValue, n);
}

int CNDXBackup::AddRecordBytes(LPCSTR pszValue, size_t n) {
    // Values go straight to the archive, once the writer's thread is done with it.
    if (m_pArchive == nullptr || n > 0x7FFFFFFF || !Finish())
        return 0;
    try {
        return PutValue(pszValue, n, [this](const void* pData, size_t nBytes) {
            m_pArchive->Write(pData, UINT(nBytes));
            return 1;
        });
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
}

int CNDXBackup::Held::Add(LPCSTR pszValue, size_t n) {
    if (bFailed || n > 0x7FFFFFFF)
        return 0;
    return PutValue(pszValue, n, [this](const void* pData, size_t nBytes) { return Put(pData, nBytes); });
}

int CNDXBackup::Held::Put(const void* pData, size_t nBytes) {
    // The memory part never grows past its room: what would not fit goes to the file first.
    if (memory.size() + nBytes > kHeldInMemory && !Spill())
        return 0;
    // The memory was spilled just above, so pSpill is open here. A value larger than the whole
    // room goes straight to the file, which keeps the order: what is in the file always comes
    // before what is in memory.
    if (nBytes > kHeldInMemory) {
        if (std::fwrite(pData, 1, nBytes, pSpill) == nBytes)
            return 1;
        bFailed = true;
        return 0;
    }
    memory.append(static_cast<const char*>(pData), nBytes);
    return 1;
}

// Gives the size the writer counts against its limit; the 1 is for the string's terminator.
size_t CNDXBackup::Held::Shrink() {
    // The room a spill emptied is given back too.
    memory.shrink_to_fit();
    return memory.capacity() + 1;
}

std::unique_ptr<CBackupStdFile::CHeldRecords> CNDXBackup::NewHold() {
    return std::make_unique<Held>();
}

// Appends the memory part to a temporary file made at first need. A failure marks the hold for
// good, and WriteHeldRecords then refuses it.
int CNDXBackup::Held::Spill() {
    if (pSpill == nullptr)
        pSpill = std::tmpfile();
    if (pSpill == nullptr || std::fwrite(memory.data(), 1, memory.size(), pSpill) != memory.size()) {
        bFailed = true;
        return 0;
    }
    memory.clear();
    return 1;
}

int CNDXBackup::WriteHeldRecords(std::unique_ptr<CHeldRecords> pHeld) {
    // The cast relies on the hold coming from NewHold. It becomes a shared_ptr because
    // std::function needs a copyable callable, and it is freed on every way out.
    std::shared_ptr<Held> held(static_cast<Held*>(pHeld.release()));
    if (held == nullptr || m_pArchive == nullptr || held->bFailed)
        return 0;
    auto write = [this, held] { return WriteHeld(*held); };
    if (m_pWriter == nullptr)
        return write();
    // While it waits, a hold keeps only what it holds.
    const size_t nBytes = held->Shrink();
    return m_pWriter->Post(std::move(write), nBytes);
}

// Copies the file part, then the memory part, which is the order in which the values were added.
int CNDXBackup::WriteHeld(Held& held) {
    int bWritten = 1;
    try {
        if (held.pSpill != nullptr) {
            std::rewind(held.pSpill);
            std::string chunk(1 << 20, '\0');
            for (size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), held.pSpill)) > 0;)
                m_pArchive->Write(chunk.data(), UINT(n));
            // A read of 0 bytes means either the end or an error; ferror tells them apart.
            bWritten = std::ferror(held.pSpill) == 0;
        }
        if (bWritten && !held.memory.empty())
            m_pArchive->Write(held.memory.data(), UINT(held.memory.size()));
    } catch (CException* e) {
        e->Delete();
        bWritten = 0;
    }
    return bWritten;
}

// ---- CXMLFile

CXMLFile::~CXMLFile() {
    // A virtual call from the base destructor would no longer reach this class's Close, so the
    // closing tag would be lost.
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
    // m_bWriting is cleared after the first pass, so a second Close adds no second end tag.
    if (m_bTextOpen && m_bWriting) {
        m_buffer += "</XML>";
        FlushBuffer();
        m_bWriting = false;
    }
    CBackupStdFile::Close();
}

// Only the attribute values are encoded, so tag names and keys must already be valid in XML.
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
    // Remembers the name for EndTag, which is given none.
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
    // The tag is only in the buffer so far; the answer tells whether an earlier flush failed.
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

// Null is written bare and values in quotes, so the text NULL stays distinct: NULL,'NULL'. A quote
// inside a value becomes "#9" and cannot end it.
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

// Writes nothing itself. The table's name stays in m_sTable until the next Table tag, so the
// records after it know their target; a Table without a NAME fails.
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

// Parameters become comment lines, one per attribute, with the attribute's value but not its key:
// value "5" with an attribute "A" gives "-- A 5". Create texts become statements, and other tags
// leave no trace in the script.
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

// Begins one INSERT per record. Without a column list, the values must come in the table's own
// column order.
int CSQLFile::BeginRecord() {
    m_buffer += "INSERT INTO " + QuoteSQLName(CString::FromUtf8(m_sTable)).ToUtf8() + " values(";
    m_bFirstValue = true;
    return int(!m_bWriteFailed);
}

int CSQLFile::EndRecord() {
    m_buffer += ");\r\n";
    return FlushIfFull();
}

// Values other than null are quoted, numbers included, so a record ends up as
// values('1',NULL,'text').
int CSQLFile::AddRecordBytes(LPCSTR pszValue, size_t nLength) {
    if (!m_bFirstValue)
        m_buffer += ',';
    m_bFirstValue = false;
    AppendSQLFileValue(m_buffer, pszValue, nLength);
    return int(!m_bWriteFailed);
}
