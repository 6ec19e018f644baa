#pragma once
// The state a backup reader shares with its receiver, and the receiver's side of the reading:
// tags are announced to it, and the records of a table come back to the reader through
// StreamReadData, which turns them into multi-row INSERT statements.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <string>

class CArchive;
class CMapStringToString;
class CStringVars;
class CxSQL;
struct SRD;

// Answers of the receiver's notifications.
enum STREAM_READ_RESULT : int {
    srrContinue = 0,
    srrElementDone = 1, // the binary reader reads nothing more of the element; the XML one goes on
    srrStop = 2,
};

class CBackupStreamReceiver {
public:
    virtual ~CBackupStreamReceiver() = default;

    virtual STREAM_READ_RESULT OnStreamRead_OpenTag(SRD* pSRD, LPCTSTR pszTag,
                                                    CMapStringToString* pAttributes) = 0;
    virtual STREAM_READ_RESULT OnStreamRead_Data(SRD* pSRD, LPCTSTR pszTag, LPCTSTR pszText,
                                                 CMapStringToString* pAttributes) = 0;
    virtual STREAM_READ_RESULT OnStreamRead_CloseTag(SRD* pSRD, LPCTSTR pszTag,
                                                     CMapStringToString* pAttributes) = 0;

    // One progress step, before each record.
    virtual void OnStreamRead_Step() {}
    // A warning of the reader for the run's log.
    virtual void OnStreamRead_Warning(LPCWSTR pszText) { (void)pszText; }
    // The connection the records go to (the restore and the import give a scratch one); null: the
    // application's.
    virtual CxSQL* GetStreamConnection() { return nullptr; }
    // Runs one INSERT; 0 when the server refused it. The base runs it on GetStreamConnection(),
    // with its length.
    virtual int OnStreamRead_Statement(const std::string& statement);
    // Whether the table's records come as rows in LOAD DATA's text form (OnStreamRead_Rows) instead
    // of INSERT statements; asked once a table, when its records begin.
    virtual bool CanStreamReadRows(const SRD* pSRD) {
        (void)pSRD;
        return false;
    }
    // Loads nRows rows of that form; 0 when they were not all stored. The receiver may take the rows
    // (move them away), so a long piece is never copied.
    virtual int OnStreamRead_Rows(const SRD* pSRD, std::string& rows, ULONGLONG nRows) {
        (void)pSRD;
        (void)rows;
        (void)nRows;
        return 0;
    }
    // The longest statement the server takes (its max_allowed_packet): no cell and no row may be
    // longer. The base asks GetStreamConnection() once.
    virtual ULONGLONG GetStreamStatementLimit();

private:
    ULONGLONG m_nStatementLimit = 0;
};

struct SRD {
    int nState = 0; // 0 while "Header" is read, 1 while "Data" is read
    CString sTable;
    int nCols = 0;
    LONGLONG nRows = 0;
    CBackupStreamReceiver* pReceiver = nullptr;
    CStringVars* pHeaderVars = nullptr;
    CArchive* pArchive = nullptr; // binary form: the archive on the section's stream
};

// The limits of what a table read from a file may claim.
inline constexpr int kMaxBackupColumns = 4096;
// The statement limit where the server does not tell its own (the server's default).
inline constexpr ULONGLONG kDefaultStatementLimit = ULONGLONG(16) << 20;
// What the records of a compressed file may decode to in all: this many times the file's size, and
// never less than the floor: a database's rows compress far less, a crafted stream much more.
inline constexpr ULONGLONG kMaxDecodedRatio = 250;
inline constexpr ULONGLONG kMinDecodedLimit = ULONGLONG(256) << 20;
// The longest a name of the file may be, refused at its length before it is read: a tag's or an
// attribute's name, and an attribute's value (a table's or a header variable's name, a count),
// as long as the server's names (64).
inline constexpr ULONGLONG kMaxBackupNameLength = 64;
// A header variable's value; the other values (a table's CREATE statement) go to the server whole
// and are bounded by its statement limit.
inline constexpr ULONGLONG kMaxHeaderValueLength = 4096;
// Attributes of one tag: the forms write three at most.
inline constexpr int kMaxBackupAttributes = 16;
