#pragma once
// The restore wizard's own converter and its execution page: reads the library's backups (the
// compound file and the XML form) and the earlier "Database backup" containers (archive versions 3
// and 4). Nothing is loaded under the live names: the file goes into a scratch database, and only
// when every table was created by a checked definition and holds its row count does one RENAME
// TABLE swap it in (CBackupStaging). watchdog and syslog stay, and so does profiles when the file
// has none.

#include "dbcore/backup/CBackupStaging.h"
#include "dbcore/backup/CBackupStdFile.h"
#include "dbcore/backup/CSQLRestoreWizard_Converter.h"
#include "dbcore/backup/CreateTableCheck.h"
#include "dbcore/backup/SRD.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/forms/CWizardDlg.h"
#include "platform/afx/collections/CMapStringToString.h"

#include <map>
#include <vector>
#include <memory>

class CArchive;

// Text helpers the restore and the package import share for table names and header values.
namespace restoretext {
CString Lower(const CString& text);
// The decimal number at the start of the text; nDefault for an empty text.
LONGLONG Number(const CString& text, LONGLONG nDefault);
} // namespace restoretext
class CFile;
class CSQLRestoreWizard;
class CxSQL;

// The access object and right that replacing the database needs.
enum : int { accRestoreDatabase = 20380, accRightReplaceDatabase = 1 };

class CSQLRestoreWizardProcessor : public CWizardPaneProcessor,
                                   public CSQLRestoreWizard_Converter,
                                   public CBackupStreamReceiver {
    DECLARE_DYNCREATE(CSQLRestoreWizardProcessor)
public:
    CSQLRestoreWizardProcessor();
    ~CSQLRestoreWizardProcessor() override;

    int Process() override;
    // Reads the header of "filename" into the set; the reader of a current file stays held.
    virtual int ReadHeader(CStringVars* pVars);
    // Whether "filename" opens as a regular file, never waited for: 1 with its length, 0 when it
    // cannot be opened, -1 when it is no regular file (a FIFO, a device, a folder).
    int ProbeFile(ULONGLONG& nLength);
    virtual int Process4();
    virtual int ReadHeader4(CStringVars* pVars);
    STREAM_READ_RESULT OnStreamRead_OpenTag(SRD* pSRD, LPCTSTR pszTag,
                                            CMapStringToString* pAttributes) override;
    STREAM_READ_RESULT OnStreamRead_Data(SRD* pSRD, LPCTSTR pszTag, LPCTSTR pszText,
                                         CMapStringToString* pAttributes) override;
    STREAM_READ_RESULT OnStreamRead_CloseTag(SRD* pSRD, LPCTSTR pszTag,
                                             CMapStringToString* pAttributes) override;
    // Checks the definition and creates the table in the scratch database in the form TableForm
    // asks (the ordinary one where the server refuses that); 0 with the reason logged.
    virtual int CreateTable(SRD* pSRD, CString statement);
    // The restore's tables become the live ones: the ordinary form.
    virtual CreateTableForm TableForm() const { return CreateTableForm::Ordinary; }

    CString GetFileOpenExtraString() override;
    int IsValidFile() override;
    CString GetFileInfo() override;
    CWizardPaneProcessor* GetWizardProcessor() override { return this; }

    // The earlier containers: the tables of the data block, one string with its CRC-32, one table.
    int RestoreDB(CFile* pBlock, int nTables);
    int ReadData(CArchive& ar, CString& text);
    int RestoreTable3(CArchive& ar);
    int RestoreTable4(CArchive& ar);

    CxSQL* GetStreamConnection() override;
    // Keeps the server's error of a refused insert for the table's message.
    int OnStreamRead_Statement(const std::string& statement) override;
    void OnStreamRead_Step() override { Step(nullptr, 1); }
    void OnStreamRead_Warning(LPCWSTR pszText) override {
        if (!m_bReadingHeader)
            Error(pszText);
    }

    // Every message of the last run, one a line.
    const CString& GetRunLog() const { return m_sLog; }

protected:
    void Info(LPCWSTR pszText);
    void Warning(LPCWSTR pszText);
    void Error(LPCWSTR pszText);
    CSQLRestoreWizard* GetRestoreWizard() const;
    // The identity and version questions; 0 when the user did not go on.
    int AskHeaderQuestions(const CStringVars& header, LPCWSTR pszKey);
    // The common run around a load: access, lock, leftovers, scratch database, swap, log entry.
    int RunRestore(const CStringVars& header, LPCWSTR pszKey, int (CSQLRestoreWizardProcessor::*pLoad)());
    int LoadCurrent();
    int LoadEarlier();
    // The loaded table against what the file claimed: its column count.
    int CheckColumns(const CString& table, int nCols);
    int RestoreTable(CArchive& ar, int nVersion);
    // A statement of the load on the scratch connection; 1 when it ran.
    virtual int ExecScratch(LPCSTR pszStatement);
    // Reads a created table's records into it, keys disabled and unique checks and autocommit off
    // meanwhile; 1 when they were all stored (the server's refusal in m_sStatementError).
    virtual int LoadRecords(SRD* pSRD);

    std::map<CString, LONGLONG> m_restored; // lower-case name: rows
    int m_nArchiveVersion = 3;
    std::unique_ptr<CBackupStdFile> m_pReader;
    CMapStringToString* m_pTableAttributes = nullptr;
    std::unique_ptr<CBackupStaging> m_pStaging;
    CStringVars m_header;
    CString m_sLog;
    CString m_sStatementError;
    bool m_bReadingHeader = false;
    // While set, every warning begins with this name: in a batch of files it tells whose it is.
    CString m_sMessageFile;
};
