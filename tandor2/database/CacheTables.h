#pragma once
// Report cache tables ("_cache_" names): built on demand under the server lock by the first report
// run that needs them, reused by every later run on every workstation, dropped when the register's
// data change. Each built table carries in its comment the change counters of the register's
// tables it was built from, so a table built while the data changed is never taken for current.

#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

class CxSQL;
struct sEnum2;

class sqlTable {
public:
    // The period of the report run; the connection is the application's unless one is given.
    sqlTable(const CxOleDateTime& start, const CxOleDateTime& end, CxSQL* pSQL = nullptr);
    ~sqlTable();
    sqlTable(const sqlTable&) = delete;
    sqlTable& operator=(const sqlTable&) = delete;

    // The statement's result; a failing statement throws its text and the server's error as HTML.
    CxResult ExecThrow(LPCTSTR pszSQL);
    // True when the table was built in this run, or exists on the server and is current.
    bool IsTableReady(LPCTSTR pszName);
    // Takes the lock for the table; true when the caller must build it.
    bool BeginCacheTable(LPCTSTR pszName);
    // Keeps a built table (stamped with the counters it was built from) or drops a failed one, and
    // lets the lock go.
    void EndCacheTable(LPCTSTR pszName, bool bBuilt);
    // The number of a text in "_cache_strtoid" (texts over 250 characters keyed by their digests);
    // 0 when it cannot be given.
    int CacheStrToID(LPCTSTR pszText);
    // The builder protocol: a table this object has already found or built is returned at once;
    // otherwise it is built under its lock unless the server has it current. A failure drops it
    // and throws its name in front of the inner text.
    CString BuildCacheTable(const CString& name, const std::function<void()>& build);

    // Told of each table once its lock is held and once its table locks are let go, and of each
    // statement before and after it runs (a report shows its progress so); not owned.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void OnCacheTableLocked(const CString& name) = 0;
        virtual void OnCacheStatement(const CString& statement) = 0;
        virtual void OnCacheStatementDone() = 0;
        // Between the release of the table locks and of the server lock.
        virtual void OnCacheTableUnlocked() {}
    };
    void SetObserver(Observer* pObserver) { m_pObserver = pObserver; }
    // Validity periods as BuildDynamicPeriods gives them, into the table named (the columns are
    // plain column names of the source, copied as INT).
    CString BuildPeriodsTable(const CString& name, LPCTSTR pszSource, LPCTSTR pszColumns,
                              LPCTSTR pszCondition = nullptr);

    // The report's cache tables; each returns its table's name and throws (as HTML) the names of the
    // tables being built, outermost first, and the failing statement. A selection is a table whose
    // ROWID values are the chosen organisations.
    //
    // Validity periods of the source's dated rows per nClientID: each row from its date (the
    // oldest from 1800-01-01) to the day before the client's next row (the newest to 2998-12-31),
    // with the copied columns ("table.column, ...") alongside. A condition names the table by the
    // number.
    CString BuildDynamicPeriods(LPCTSTR pszSource, LPCTSTR pszColumns, LPCTSTR pszCondition = nullptr,
                                int nNumber = 0);
    CString BuildClientChangesPeriods();
    // The periods of the clients' dated rows with the state columns copied (kClientStateColumns):
    // the table the report data names for clientdatachanges, shared with the other reports.
    CString BuildClientStatePeriods();
    // One global identity per person across organisations: code before the back-quote in upper
    // case, sex and birth date.
    CString BuildGlobalClients();
    // One row per visit line and per training participation.
    CString BuildSvodnyi();
    // Per global client and client type the first day served in the selection: its date, the
    // person's sex and the close contacts of the card's dated row of that day (of several cards
    // served that day, the one whose contacts male, female, trans come first).
    CString BuildFirstDateWorkingRecords(LPCTSTR pszSelection);
    // Per global client, client type and consultation type or training topic in the selection the
    // first dates of each service flag (the other materials as one kind, type and group 0), each
    // row with its first day and that day's close contacts in one number (nFirst), so one MIN over
    // rows finds them. Read straight from the register's lines, grouped per card first.
    CString BuildFirstDateOfService(LPCTSTR pszSelection);
    // The new clients of the period in the selection by client type and sex, with their relatives.
    CxResult CountClientsBySexAndType(LPCTSTR pszSelection);

    // Risk groups and referral types of the configuration's current language.
    // The id of the risk group whose report name is the text in any letter case; -1 when none.
    int GetRiskIDByReportName(LPCTSTR pszReportName);
    static CString GetRiskNameByID(int nID);
    static CString GetConsultNameByID(int nID);

    // Where the lookups above read the current language's lists: the configuration model, a layer
    // above, installs it; without one every lookup misses.
    class GroupSource {
    public:
        virtual ~GroupSource() = default;
        // The risk group or referral type of the id; null when there is none.
        virtual const sEnum2* FindRiskGroup(LONG nID) = 0;
        virtual const sEnum2* FindReferralType(LONG nID) = 0;
        // Every risk group's report name, by id.
        virtual std::map<LONG, CString> RiskReportNames() = 0;
    };
    static void SetGroupSource(GroupSource* pSource);

    // The connection the tables are built on.
    CxSQL* Connection() const { return SQL(); }
    const CxOleDateTime& GetStart() const { return m_start; }
    const CxOleDateTime& GetEnd() const { return m_end; }

    // The change counters of the register's tables (outside the tables no cache depends on), as
    // the stamp a cache table is built from.
    static CString ChangeStamp(CxSQL* pSQL);

private:
    CxSQL* SQL() const;

    CxOleDateTime m_start, m_end;
    CxSQL* m_pSQL;
    Observer* m_pObserver = nullptr;
    std::unordered_set<std::u16string> m_built;
    // The stamps read when a build began, by table name.
    std::map<std::u16string, CString> m_pending;
    // Trimmed lower-case report names of the risk groups to their ids.
    std::unordered_map<std::u16string, int> m_riskByReportName;
};

// The columns of clientdatachanges the periods tables of the reports copy, in order.
inline constexpr const char16_t* kClientStateColumns =
    u"nClientType,nClientType2,nChildCount,nMarital,nRelC_Male,nRelC_Female,nRelC_Trans,bOnART";

// The name of the string-to-number cache table.
inline constexpr const char16_t* kCacheStrToIDTable = u"_cache_strtoid";
