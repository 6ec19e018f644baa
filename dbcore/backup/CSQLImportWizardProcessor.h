#pragma once
// The import of exchange packages: another organisation's rows replace what it sent before. The
// package is loaded into a scratch database (only the tables the data model exports, and
// dbsettings, each through the definition check), brought to the current schema there, and merged
// into the live tables in one transaction of DELETE and INSERT ... SELECT, the package's keys
// shifted above those in use. A table keyed by one unique column of both copies, with another unique
// index in the live one, keeps the organisation's earlier rows until the merge (their delete and
// insert cost most there): rows the package brings again are updated in place
// (a row that did not change costs a look-up, not a delete and an insert), new ones inserted and
// the rest deleted, the package's rows read once into a keyed temporary table for the update, which
// walks the live table; when that meets a unique key on the way, the table goes back to its savepoint
// and is merged by DELETE and INSERT. The live tables are never renamed; a failure rolls back and drops
// the scratch database, so the database is as it was. What differs from register to register
// comes from the hook object (CSQLImportWizard_Helper).

#include "dbcore/backup/CSQLImportWizard_Helper.h"
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"
#include "dbcore/backup/PackageSignature.h"
#include "pelmarlib/core/CxAppQuery.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

struct DBUPDDATA;

class CSQLImportWizardProcessor : public CSQLRestoreWizardProcessor, public CxAppQuery {
public:
    explicit CSQLImportWizardProcessor(CSQLImportWizard_Helper* pHelper = nullptr);
    ~CSQLImportWizardProcessor() override;

    void SetHelper(CSQLImportWizard_Helper* pHelper) { m_pHelper = pHelper; }
    CSQLImportWizard_Helper* GetHelper() const { return m_pHelper; }

    // "OrgID" trimmed and not empty, a plain code, "DataType" "Export", and not the own
    // organisation's code in any spelling (OrgCodeKey, or the own row as the server compares).
    int OnCheckHeaders(CStringVars& header) override;
    // A file that FileRefusal has nothing against.
    int IsValidFile() override;
    // Why the file of "filename" is not taken, as the run's log says it: it cannot be opened, is no
    // regular file, is longer than its private copy may be, is damaged or no package (a backup), or
    // its header is refused (HeaderRefusal); empty when it is taken.
    CString FileRefusal();
    // Why OnCheckHeaders refuses a header: no code, a code that may not name an organisation, not a
    // package, the own organisation's package; empty when it takes it.
    CString HeaderRefusal(CStringVars& header);
    CString GetFileInfo() override;
    CString GetFileOpenExtraString() override;
    // Every file of "filename" (one file, or a folder pattern in batch mode), one after another.
    int Process() override;
    // One package; 1 when merged.
    virtual int SubProcess();
    // A table of the data model flagged Exportable; any other gets the warning and is skipped.
    virtual int IsProcessingTable(LPCTSTR pszTable);

    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED* pExtra) override;

    STREAM_READ_RESULT OnStreamRead_OpenTag(SRD* pSRD, LPCTSTR pszTag,
                                            CMapStringToString* pAttributes) override;
    STREAM_READ_RESULT OnStreamRead_Data(SRD* pSRD, LPCTSTR pszTag, LPCTSTR pszText,
                                         CMapStringToString* pAttributes) override;
    STREAM_READ_RESULT OnStreamRead_CloseTag(SRD* pSRD, LPCTSTR pszTag,
                                             CMapStringToString* pAttributes) override;
    int OnStreamRead_Statement(const std::string& statement) override;
    // A scratch table's records go as LOAD DATA rows where the scratch connection takes them and the
    // table has the columns the file claims (the INSERT form refuses a record of another width,
    // which LOAD DATA would fill up or cut).
    bool CanStreamReadRows(const SRD* pSRD) override;
    int OnStreamRead_Rows(const SRD* pSRD, std::string& rows, ULONGLONG nRows) override;
    // Tests: the records of every table as INSERT statements into tables of the ordinary form
    // (false), or as rows into scratch tables where they can be.
    static bool SetLoadRows(bool bLoad);
    // A scratch table of a package of the current schema is created in the check's scratch form
    // (its primary key only): the merge reads it whole, the live table's keys check what it writes,
    // and no updater looks for its keys. Older packages and the check on load, whose updaters and
    // checks work on the tables' keys, keep the ordinary form.
    CreateTableForm TableForm() const override;
    // With several scratch connections at hand, a table's rows load on one of them (CLoadLanes)
    // while the reader goes on; otherwise as the restore loads them.
    int LoadRecords(SRD* pSRD) override;

    const CString& GetOrgCode() const { return m_sOrgCode; }
    int GetRegionID() const { return m_nRegionID; }
    // The key shifts of the last merge: lower-case table, lower-case column, shift.
    const std::map<CString, std::map<CString, LONGLONG>>& GetKeyShifts() const { return m_shifts; }

    // The sender check before anything is changed: a bad signature refuses the package, and so
    // does, for a code whose key is trusted, anything but a signature of that key (unsigned
    // included); the first signed package of a code shows the key's fingerprint and goes on only
    // when the user confirms it (the key is then trusted, inside the merge's transaction); an
    // unsigned one of a code without a key only after the user confirms a red warning. In batch
    // mode nothing is asked: what is not verified by a trusted key is refused. The fingerprint
    // question names a new organisation only for a code that matches no orginf row; one announced so
    // is refused at the merge if a row matches by then.
    int CheckSender(const CString& path, const PackageSignatureCheck& check);
    // What the sender check will do with the package of a code, for the summary page: signed by the
    // organisation's key, not signed, or a signature that does not match, and whether it merges (in
    // a batch nothing is asked).
    CString SenderSummary(const CString& code, const PackageSignatureCheck& check, bool bBatch = false);
    // What the batch summary says of a file the header check takes, and whether the run merges it.
    struct BatchFile {
        bool bTaken = false;
        CString reason;  // why it is skipped
        CString details; // its organisation, its date and what the checks will do, one line each
    };
    // planned: the "Date" of the last package of each sender (by OrgCodeKey) that the batch merges
    // before this one; a file the batch takes updates it.
    BatchFile CheckBatchFile(const CString& path, std::map<CString, CString>& planned);
    // The private copy of the chosen file, made and verified when the file is chosen (the summary
    // page), and merged by the run if the same file is run; null when it could not be made.
    CPackageCopy* ChosenCopy(const CString& original);
    // The setting that holds the trusted key of a code (ExchangeKeyVariable).
    static CString TrustedKeyVariable(const CString& code);
    // The key trusted for a code (hex): 1 found, 0 none, -1 the settings could not be read.
    int TrustedKey(const CString& code, CString& key);

    // The loads taken from senders, oldest first: the setting "ExchangeLoads", a line per load of
    // the code and the package's "Date", separated by a tab (the same package again adds none).
    static constexpr LPCWSTR kLoadsVariable = u"ExchangeLoads";
    // The "Date" of the last package merged from the code's organisation (empty when it had none):
    // 1 found, 0 none listed, -1 the settings could not be read.
    static int LastLoad(CxSQL* pSQL, const CString& code, CString& date);
    // Forgets the loads of the code's organisation, whose data is removed; 0 when the server refused.
    static int ForgetLoads(CxSQL* pSQL, const CString& code);
    // Whether a package's "Date" is older than the last load's; dates of another form compare as
    // neither.
    static bool IsOlderPackage(const CString& date, const CString& last);

    // Tests interrupt the merge at a named point ("commit" refuses the COMMIT).
    using FaultFunction = std::function<bool(LPCWSTR pszPoint)>;
    static FaultFunction SetFaultFunction(FaultFunction function);

    // Whether a code may name a package's organisation (IsPlainOrgCode).
    static BOOL IsAcceptableOrgCode(const CString& code);

protected:
    // The steps under the lock; throws the framework's user exception with the warning given.
    void Merge(CxSQL* pSQL, bool& bInTransaction, bool& bNothingMerged);
    // The full database check on the loaded package ("testdb" set by the start page's box).
    void TestLoaded(CxSQL* pSQL);
    void Analyse(CxSQL* pSQL, const CString& table);
    void MergeTable(CxSQL* pSQL, const CString& table);
    // Whether the organisation's earlier rows of the table can be replaced in place by its key
    // column (lower case): one unique column in both copies, another unique index in the live table,
    // the same columns, nRegionDataID. Tables of the key alone load faster by DELETE and INSERT.
    bool CanReplaceInPlace(CxSQL* pSQL, const CString& table, const CString& key);
    // The in-place merge of a table; false when it went back to the savepoint, the earlier rows
    // deleted, for the ordinary copy.
    bool ReplaceInPlace(CxSQL* pSQL, const CString& table, const CString& key,
                        const CStringArray& expressions, const CStringArray& columns);
    [[noreturn]] void Fail(LPCWSTR pszText, bool bError);
    // A package created before the last one merged from its sender would replace newer rows: asked,
    // in a batch skipped.
    int CheckDate();
    // The package's organisation as the summary names it: red when the code is new here or not
    // acceptable.
    CString OrganisationText(const CString& code);
    // "Пакет создан раньше уже загруженного…" with the code and both dates.
    CString OlderText(const CString& date, const CString& last) const;
    // The load goes into the list, in the merge's transaction; 0 when the server refused.
    int RecordLoad(CxSQL* pSQL);
    // Reads the header of "filename" (the reader stays held), or says why the file is not read.
    CString ReadRefusal(CStringVars& header);
    // Why the private copy was not made: the original is longer than a copy may be, or the copy
    // could not be written.
    CString CopyRefusal(bool bTooLarge) const;
    // The code of a registered organisation as orginf holds it.
    CString RegionCode(int nRegion);
    // Keeps the server's error of the statement that just failed for the failure's message.
    void NoteError(CxSQL* pSQL);
    // A live table (in the live database) and the package's (in the scratch one), quoted.
    CString Live(const CString& table) const;
    CString Working(const CString& table) const;
    LONGLONG ReadNumber(CxSQL* pSQL, const CString& sql);
    CString Text(LPCWSTR pszText) const;
    // Why a load failed that the server did not refuse: it skipped rows.
    CString PartialLoadText() const;
    bool Fault(LPCWSTR pszPoint) const;

    CSQLImportWizard_Helper* m_pHelper = nullptr;
    CString m_sOrgCode;
    int m_nRegionID = 0;
    std::unique_ptr<DBUPDDATA> m_pUpdateData;
    std::map<CString, std::map<CString, LONGLONG>> m_shifts;
    std::map<CString, CString> m_inPlace; // lower-case table: its key column, earlier rows still there
    bool m_bSkipTable = false;
    std::vector<std::pair<CString, LONGLONG>> m_skipped; // tables read past, as named, with their rows
    bool m_bBatch = false;
    bool m_bBareTables = false; // scratch tables in the scratch form
    class CLoadLanes;
    std::unique_ptr<CLoadLanes> m_pLanes; // while the data section is read
    CString m_sNewKey;                    // hex of a first package's key, trusted when the merge commits
    CString m_sAcceptedLast;              // the later load the user let an older package replace
    int m_nAnnouncedRegion = -1;          // the region the sender check found for the code, -1 a new one
    CString m_sLastError;
    std::unique_ptr<CPackageCopy> m_pChosenCopy;
    bool m_bChosenTooLarge = false; // the chosen file's copy failed on its size
    CString m_sChosenOriginal;
    PackageSignatureCheck m_chosenCheck;
};
