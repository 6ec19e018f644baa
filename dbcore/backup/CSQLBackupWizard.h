#pragma once
// The backup wizard's base and its worker, shared with the export of exchange packages. The worker
// reads the whole database on a connection of its own inside one consistent snapshot, writes it
// under a temporary name in the backup folder and gives the file its name only when it is whole.

#include "dbcore/backup/BackupSettings.h"
#include "dbcore/backup/CBackupStdFile.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/forms/CWizardDlg.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class CStringVars;
class CxSQL;

enum BACKUPMODE : int { bmCompound = 0, bmSQLText = 1, bmXML = 2 };

class CSQLBackupBase : public CWizardDlg {
public:
    explicit CSQLBackupBase(CWnd* pParent = nullptr) : CWizardDlg(pParent) {}

    virtual CString GetBackupPath() = 0;
    virtual BACKUPMODE OnGetBackupMode() = 0;
    virtual CString OnGetFileName() = 0;
    virtual void OnSetHeader(CStringVars& header) = 0;
    virtual BackupSettings* GetBackupSettings() = 0;
};

class CSQLBackupWizard : public CSQLBackupBase {
public:
    explicit CSQLBackupWizard(CWnd* pParent = nullptr);

    CString GetWizardTitle() override;
    void OnInitPages() override;
    // What the run will do, for the summary page (the start page's part of it), its cells nWidth
    // pixels wide.
    CString MakeSummary(int nWidth);
    CString GetBackupPath() override;
    BACKUPMODE OnGetBackupMode() override;
    CString OnGetFileName() override;
    void OnSetHeader(CStringVars& header) override;
    BackupSettings* GetBackupSettings() override { return &m_settings; }

    // "%s\%s-%s." with the folder, the program's file-name word and the time "%Y%m%d-%H%M%S", and
    // the mode's extension.
    static CString MakeFileName(LPCTSTR pszFolder, const COleDateTime& when, BACKUPMODE mode);
    // The settings' folder with its folder names replaced, or the documents' "Backup" folder.
    static CString BackupFolderOf(const BackupSettings& settings);
    // Where backups go while the settings name no folder.
    static CString DefaultBackupFolder();

private:
    BackupSettings m_settings;
};

class CSQLBackupWizardProcessor : public CWizardPaneProcessor {
public:
    CSQLBackupWizardProcessor();
    ~CSQLBackupWizardProcessor() override;

    int Process() override;
    virtual void OnEndError();
    // 0 leaves the table out (a backup takes every table).
    virtual int IsProcessingTable(LPCTSTR pszTable);
    // The table's rows, streamed in one read on the given connection of the worker (called on the
    // thread that reads on it); the export gives its own column list.
    virtual CxResult QueryTable(CxSQL* pSQL, LPCTSTR pszTable);
    // Whether tables may be read on a second connection of the worker's, on a thread of its own,
    // while the worker reads others (a backup; the export's column lists ask its hooks).
    virtual bool CanReadSideBySide() const { return true; }
    virtual void OnBackupEnd();
    // The whole file under its temporary name, before it takes its own; 0 fails the run (the
    // export signs the package here).
    virtual int OnFileWritten(LPCTSTR pszTemporary) {
        (void)pszTemporary;
        return 1;
    }

    CSQLBackupBase* GetBackupWizard() const;
    BackupSettings* GetBackupSettings() const;
    // The worker's own connection while a run goes on.
    CxSQL* GetWorkerConnection() const { return m_pSQL; }
    // Every message of the last run, one a line (also shown on the page when it has a window).
    const CString& GetRunLog() const { return m_sLog; }

    // Keeps the newest nKeep files of the folder named like the program's backups (the file-name
    // word, "-", date, "-", time, extension) and removes the older ones; any other file stays.
    // Nothing for nKeep 0.
    static void RemoveOldCopies(LPCTSTR pszFolder, LPCTSTR pszWord, int nKeep);
    // The full paths of those files, newest first.
    static std::vector<CString> ListOwnCopies(LPCTSTR pszFolder, LPCTSTR pszWord);

protected:
    // The rows written, -1 on a failure. nRows below 0: the rows are counted as they are read.
    LONGLONG StoreTable(LPCTSTR pszTable, LONGLONG nRows);
    void Info(LPCWSTR pszText, int bNewLine = 1);
    void Warning(LPCWSTR pszText);

    std::unique_ptr<CBackupStdFile> m_pFile;

private:
    struct TableRead;
    class CSideReader;
    // The table's statement and rows into a hold of the file's, on pSQL; the rows are stepped on
    // the progress, or added to *pRowsRead on a reader's thread, which stops early once *pStop is
    // set.
    void ReadTable(CxSQL* pSQL, const CString& table, TableRead& read, std::atomic<LONGLONG>* pRowsRead,
                   const std::atomic<bool>* pStop);
    // Starts the worker's snapshot and, where it can be the same one, the side reader's.
    bool BeginSnapshots(CxSQL* pSQL);
    int Run(CxSQL* pSQL);
    int WriteHeader(LONGLONG nTotal);
    void Abandon(const CString& sTemporary);

    CxSQL* m_pSQL = nullptr;
    std::unique_ptr<CSideReader> m_pSide; // while a run reads side by side
    CString m_sLog;
    std::vector<std::pair<CString, LONGLONG>> m_tables;
    // The settings table when they are left out: not in the file, still in the header's totals.
    LONGLONG m_nLeftOutTables = 0, m_nLeftOutRows = 0;
    COleDateTime m_started;
};
