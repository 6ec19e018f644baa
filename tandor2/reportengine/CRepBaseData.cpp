#include "tandor2/reportengine/CRepBaseData.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/core/Digest.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/html/CRepDoc.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reportengine/ReportConfig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace {

constexpr const char16_t* kTypeGroupMask = u"268369920";
constexpr const char16_t* kConsultationGroup = u"458752";
constexpr const char16_t* kServiceType = u"266239";
constexpr int kServicesPerTable = 8;
// In-memory room for a session's groupings and window sorts. On disk they share one page cache:
// four period tables built side by side took eight times as long as one alone.
constexpr const char16_t* kRoomForGrouping =
    u"SET SESSION tmp_table_size=268435456,max_heap_table_size=268435456";

CString T(LPCTSTR pszText, LPCTSTR pszKey) {
    return reportconfig::Translate(pszText, pszKey);
}

CString Lower(CString text) {
    text.MakeLower();
    return text;
}

CString Num(LONG n) {
    CString text;
    text.Format(u"%d", static_cast<int>(n));
    return text;
}

CString Hex(LONG n) {
    CString text;
    text.Format(u"%x", static_cast<unsigned>(n));
    return text;
}

CString Replace(CString text, LPCTSTR pszWhat, const CString& with) {
    text.Replace(pszWhat, with);
    return text;
}

CString Visits() {
    return g_pTableDailyVisits->GetTableName();
}
CString Reports() {
    return g_pTableDailyReport->GetTableName();
}
CString Directory() {
    return g_pTableMaterials->GetTableName();
}
CString Clients() {
    return g_pTableClientData->GetTableName();
}

// The card's code before the back-quote, the person's code of the clients table.
constexpr const char16_t* kGlobalCode =
    u"UPPER(LEFT(cd.cClientCode,if(locate('`',cd.cClientCode),locate('`',cd.cClientCode)-1,255)))";

// The names of a comma-separated column list.
std::vector<CString> ColumnList(const CString& list) {
    std::vector<CString> columns;
    for (int start = 0; start < list.GetLength();) {
        int comma = list.Find(u',', start);
        if (comma < 0)
            comma = list.GetLength();
        columns.push_back(list.Mid(start, comma - start));
        start = comma + 1;
    }
    return columns;
}

// The "WHEN type THEN group " branches of the configured material groups, consultations or not.
CString GroupCases(bool bConsultations) {
    CString cases;
    for (const auto* item : reportconfig::Sorted(reportconfig::MatGroups())) {
        const bool bConsultation = (item->ID & mtGroupMask) == mtConsultationsGroup;
        if (item->Group != 0 && bConsultation == bConsultations)
            cases += u"WHEN " + Num(item->ID) + u" THEN " + Num(item->Group) + u" ";
    }
    return cases;
}

// Keys and mouse messages the user gives while tables are built are dropped, not queued: a click
// on the report's buttons must not start another run when this one ends.
void PumpDiscardingInput() {
    MSG msg;
    for (int i = 0; i < 100 && ::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
            (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
            (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK))
            return;
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

constexpr const char* kCardColumnsStep = "clients";
constexpr const char* kStateColumnsStep = "clients:state";

// The columns the clients table holds with the dynamic client table's values. Not the codes: the
// dynamic table keeps 64 characters of them.
bool IsCardColumn(const CString& column) {
    for (LPCTSTR name : {u"gROWID", u"nBirthYear", u"nSex", u"dFirstDate", u"nFirstWorkplace",
                         u"nFirstWorker1", u"nRegionDataID", u"bSecondary", u"bPDI"})
        if (column == CString(name))
            return true;
    return false;
}

} // namespace

const std::vector<DatedClientTable>& DatedClientTables() {
    static const std::vector<DatedClientTable> tables = {
        {u"clientdatachanges", kClientStateColumns, u"Подготовка таблицы: уязвимые группы",
         u"msgRiskGroupCreate"},
        {u"riskbehavior",
         u"nUseDirtySyr,nDesinfectionWay,nGivingUsed,nLastInjectWith,nUsingCondom,nLastSexualPart",
         u"Подготовка таблицы: рискованное поведение", u"msgRishBeh"},
        {u"drugusedata", u"nBasicDrug,nMainRoute,nSecondaryDrug,nUseFrequency,nParticipation,nDrugStartDate",
         u"Подготовка таблицы: употребление наркотиков", u"msgDrugUseData"},
        {u"socialstatus",
         u"nEploymentStatus,nPlaceOfLiving,nEducationLevel,nLegalProblem,bRegPolice,bNarcoDisp",
         u"Подготовка таблицы: социальный статус", u"msgSocStatus"},
    };
    return tables;
}

CRepBaseData::CRepBaseData(CRepView* pView, const CxOleDateTime& start, const CxOleDateTime& end, CxSQL* pSQL)
    : m_dtStart(start), m_dtEnd(end), m_pView(pView), m_cache(start, end, pSQL) {
    m_tables.InitHashTable(17);
    m_cache.SetObserver(this);
    m_templateFatal.LoadTemplate(7411);
    m_dtProjectStart.SetStatus(COleDateTime::invalid);
    // The preset is still empty here (the report copies it in later), so the configuration's
    // project start is the one that counts.
    const CString projectStart = reportconfig::ProjectStartDate();
    if (!projectStart.IsEmpty() && !m_dtProjectStart.ParseDateTime(projectStart, VAR_DATEVALUEONLY))
        m_dtProjectStart.SetStatus(COleDateTime::invalid);
}

CRepBaseData::~CRepBaseData() {
    m_cache.SetObserver(nullptr);
}

CxSQL* CRepBaseData::SQL() const {
    return m_cache.Connection();
}

// ---- footnotes and the state date

CxResult CRepBaseData::QueryStreamedThrow(const CString& statement) {
    CxSQL* pSQL = SQL();
    CxResult result = pSQL->QueryStreamed(statement);
    if (!result.isValid())
        throw CString(SafeHTML(statement) + u"<br/><b>" + SafeHTML(pSQL->GetSqlErrorString()) + u"</b>");
    return result;
}

CString CRepBaseData::GetFootnoteNumber(LPCTSTR pszText) {
    const CString text(pszText);
    INT_PTR index = 0;
    for (; index < GetSize(); ++index)
        if (GetAt(index) == text)
            break;
    if (index == GetSize())
        Add(text);
    return Num(static_cast<LONG>(index + 1));
}

CString CRepBaseData::GetFootnotesHTML() const {
    CString html;
    for (INT_PTR i = 0; i < GetSize(); ++i)
        html += u"<br><sup>" + Num(static_cast<LONG>(i + 1)) + u"</sup>" + GetAt(i);
    return html;
}

CString CRepBaseData::GetStateDateExpr() const {
    return m_stateDateExpr.IsEmpty() ? m_dtEnd.DateToSQL() : m_stateDateExpr;
}

// ---- progress

CString CRepBaseData::GetProgressHTML() const {
    return CString(m_progress.GetString()) + m_step;
}

void CRepBaseData::SetViewHTML(const CString& html) {
    if (m_pView != nullptr)
        m_pView->SetHTML(html);
}

void CRepBaseData::ShowStep(LPCTSTR pszTitle, LPCTSTR pszText) {
    m_progress.Append(pszTitle, u"<br/>");
    m_step = u"<div style='font-size:70%'>" + SafeHTML(pszText) + u"</div>";
    SetViewHTML(GetProgressHTML());
    PumpDiscardingInput();
}

void CRepBaseData::OnCacheTableLocked(const CString& name) {
    CString title;
    m_titles.Lookup(name, title);
    ShowStep(title, Replace(Title(u"Создание таблицы {table}", u"msgCreatingTable"), u"{table}", name));
}

// The window stays painted while the next table waits for the server lock.
void CRepBaseData::OnCacheTableUnlocked() {
    PumpDiscardingInput();
}

void CRepBaseData::OnCacheStatement(const CString& statement) {
    SetViewHTML(CString(m_progress.GetString()) + u"&diams;" + m_step + u"<div style='font-size:70%'>" +
                SafeHTML(statement) + u"</div>");
    if (m_pView == nullptr)
        return;
    PumpDiscardingInput();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    PumpDiscardingInput();
    if (HWND hWnd = m_pView->GetSafeHwnd())
        ::RedrawWindow(hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CRepBaseData::OnCacheStatementDone() {
    m_progress.AppendChar(u'.');
    SetViewHTML(GetProgressHTML());
}

CString CRepBaseData::Title(LPCTSTR pszText, LPCTSTR pszKey) const {
    return m_bWorker ? CString(pszText) : T(pszText, pszKey);
}

// ---- building side by side

RoomForGrouping::RoomForGrouping(CxSQL* pSQL) : m_pSQL(pSQL) {
    m_pSQL->Query(kRoomForGrouping);
}

RoomForGrouping::~RoomForGrouping() {
    m_pSQL->Query(u"SET SESSION tmp_table_size=DEFAULT,max_heap_table_size=DEFAULT");
}

void CRepBaseData::BuildInParallel(const std::vector<TableStep>& steps, const std::function<void()>& here,
                                   bool bShowStep) {
    struct Worker {
        std::unique_ptr<CxSQL> sql;
        std::unique_ptr<CRepBaseData> data;
        std::exception_ptr failure; // whatever the step threw, thrown again here
    };
    // The enumerations the builders read are made here, not on the workers.
    (void)g_pConsAndDir.Get();
    (void)g_pMaterialType.Get();
    std::vector<Worker> workers(steps.size());
    for (Worker& w : workers) {
        w.sql.reset(SQL()->CloneConnection(nullptr));
        if (w.sql == nullptr) {
            for (const TableStep& step : steps)
                step(*this);
            if (here)
                here();
            return;
        }
        w.sql->Query(kRoomForGrouping);
        w.data = std::make_unique<CRepBaseData>(nullptr, m_dtStart, m_dtEnd, w.sql.get());
        w.data->m_bWorker = true;
        w.data->m_nNewClientMode = m_nNewClientMode;
        w.data->m_cache.SetObserver(nullptr);
    }
    if (bShowStep)
        ShowStep(Title(u"Подготовка таблиц отчета", u"msgPrepareTables"), CString());
    std::atomic<size_t> running{steps.size()};
    std::vector<std::thread> threads;
    threads.reserve(steps.size());
    for (size_t i = 0; i < steps.size(); ++i)
        threads.emplace_back([&, i] {
            try {
                steps[i](*workers[i].data);
            } catch (...) {
                workers[i].failure = std::current_exception();
            }
            --running;
        });
    std::exception_ptr hereFailure;
    if (here) {
        try {
            here();
        } catch (...) {
            hereFailure = std::current_exception();
        }
    }
    // The window stays painted and deaf to input while the server works.
    while (running.load() > 0) {
        if (m_pView != nullptr)
            PumpDiscardingInput();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::thread& thread : threads)
        thread.join();
    if (hereFailure)
        std::rethrow_exception(hereFailure);
    for (const Worker& w : workers)
        if (w.failure)
            std::rethrow_exception(w.failure);
}

void CRepBaseData::PrepareBaseAndClients(const ReportTableSteps& more) {
    std::vector<TableStep> steps = {[](CRepBaseData& d) { d.GetBaseTable(); }};
    // The attributes at the period's end only when a field or the run reads them: the card's own
    // from the clients table alone left the state tables and the dynamic table's join, more than
    // half of a year's run from nothing, off its longest chain.
    if (more.count(kStateColumnsStep) != 0)
        for (const DatedClientTable& t : DatedClientTables())
            steps.push_back([&t](CRepBaseData& d) { d.GetDatedStateTable(t, d.m_dtEnd); });
    for (const auto& [key, step] : more)
        steps.push_back(step);
    BuildInParallel(steps);
}

// ---- the protocol

CString CRepBaseData::Build(const CString& name, const CString& title, const std::function<void()>& build) {
    CString found;
    if (m_tables.Lookup(name, found))
        return found;
    m_titles.SetAt(name, title);
    // A table built inside another's build shows its own step; once it is there the outer table's
    // statements go on, under the outer step again.
    struct Nesting {
        CRepBaseData& data;
        const CString step;
        const bool bNested;
        explicit Nesting(CRepBaseData& d) : data(d), step(d.m_step), bNested(d.m_nBuildDepth++ > 0) {}
        ~Nesting() {
            --data.m_nBuildDepth;
            if (bNested)
                data.m_step = step;
        }
    } nesting(*this);
    m_cache.BuildCacheTable(name, build);
    m_tables.SetAt(name, name);
    return name;
}

CString CRepBaseData::DatePart() const {
    return m_dtStart.Format(u"%Y%m%d") + m_dtEnd.Format(u"%Y%m%d");
}

int CRepBaseData::GetStringID(LPCTSTR pszText) {
    m_titles.SetAt(kCacheStrToIDTable,
                   Title(u"Анализ таблицы преобразования строка/число", u"msgCreatingStrToID"));
    return m_cache.CacheStrToID(pszText);
}

CString CRepBaseData::GetSelectedPOUTable() {
    CString found;
    if (m_tables.Lookup(u"POU", found))
        return found;
    // Named as the choice's filter table is, by the digest of its ids: a number from
    // "_cache_strtoid" starts again after the caches are dropped and could name another choice's
    // table built meanwhile on another workstation.
    CxMap<LONG, CString> none;
    CxMap<LONG, CString>* pChosen = GetSelectedPOSH();
    CxMap<LONG, CString>& chosen = pChosen != nullptr ? *pChosen : none;
    const CString name = u"_cache_pou_" + CalcMD5HexOfText(CPoshFilter::IdList(chosen));
    std::vector<LONG> ids;
    for (POSITION pos = chosen.InitScan(); chosen.ScanNext(pos);)
        ids.push_back(chosen.Current(pos)->key);
    bool bRowsFailed = false;
    m_titles.SetAt(name, Title(u"Подготовка списка выбранных ПОУ", u"msgSelectedPOU"));
    try {
        m_cache.BuildCacheTable(name, [&] {
            ExecCacheSQL(u"CREATE TABLE " + name +
                         u" (ROWID INT NOT NULL PRIMARY KEY)ENGINE=MyISAM DEFAULT CHARSET=utf8");
            if (ids.empty())
                return;
            CString rows;
            for (LONG id : ids)
                rows += (rows.IsEmpty() ? u"(" : u",(") + Num(id) + u")";
            if (!SQL()->Query(u"INSERT INTO " + name + u" (ROWID) VALUES " + rows).isValid()) {
                bRowsFailed = true;
                throw CString();
            }
        });
    } catch (const CString&) {
        if (bRowsFailed)
            return CString();
        throw;
    }
    m_tables.SetAt(u"POU", name);
    return name;
}

// ---- materials, consultations and the compact table

CString CRepBaseData::GetMatListTable() {
    const CString name = u"_cache_matlist";
    const CString cases = GroupCases(false);
    const CString dir = Directory();
    return Build(name, Title(u"Подготовка компактной таблицы материалов", u"msgMatList"), [&] {
        const CString from = u" FROM " + dir + u" WHERE dir.nDirType=3 AND NOT dir.bIsFolder AND (" +
                             kTypeGroupMask + u"&dir.nType)<>" + kConsultationGroup + u" HAVING nType";
        ExecCacheSQL(
            u"CREATE TABLE " + name +
            u" (`ROWID` int(11) NOT NULL DEFAULT '0', `nType` int(11) NOT NULL) ENGINE=MyISAM DEFAULT "
            u"CHARSET=utf8");
        if (!cases.IsEmpty())
            ExecCacheSQL(u"INSERT INTO " + name + u" SELECT ROWID,CASE nType " + cases +
                         u" ELSE 0 END AS nType" + from);
        ExecCacheSQL(u"INSERT INTO " + name + u" SELECT ROWID,dir.nType AS nType" + from);
        ExecCacheSQL(u"CREATE UNIQUE INDEX i3 ON " + name + u" (ROWID,nType)");
    });
}

CString CRepBaseData::GetConsListTable() {
    const CString name = u"_cache_conslist";
    const CString cases = GroupCases(true);
    const CString dir = Directory();
    return Build(name, Title(u"Подготовка компактной таблицы консультаций", u"msgConsList"), [&] {
        ExecCacheSQL(u"DROP TABLE IF EXISTS " + name);
        ExecCacheSQL(
            u"CREATE TABLE " + name +
            u" (`ROWID` int(11) NOT NULL DEFAULT '0',  `nType` int(11) not null) ENGINE=MyISAM DEFAULT "
            u"CHARSET=utf8");
        if (!cases.IsEmpty())
            ExecCacheSQL(u"INSERT INTO " + name + u" SELECT ROWID,CASE nType " + cases +
                         u" ELSE 0 END AS nType FROM " + dir +
                         u" WHERE dir.nDirType=3 AND NOT dir.bIsFolder AND (" + kTypeGroupMask +
                         u"&dir.nType)=" + kConsultationGroup + u" HAVING nType");
        ExecCacheSQL(u"INSERT INTO " + name + u" SELECT ROWID,-nConfigGroup AS nType FROM " + dir +
                     u" WHERE dir.nDirType=3 AND NOT dir.bIsFolder AND dir.nConfigGroup>0 AND (" +
                     kTypeGroupMask + u"&dir.nType)=" + kConsultationGroup);
        ExecCacheSQL(u"CREATE UNIQUE INDEX i3 ON " + name + u" (ROWID,nType)");
    });
}

CString CRepBaseData::CompactItems() {
    // The materials first, as the compact table asks for them.
    const CString matlist = GetMatListTable();
    const CString conslist = GetConsListTable();
    return u"(SELECT ROWID FROM " + matlist + u" UNION SELECT ROWID FROM " + conslist + u")";
}

CString CRepBaseData::GetCompactTable() {
    const CString name = u"_cache_compacttable";
    return Build(name, Title(u"Подготовка компактной таблицы отчетов", u"msgCompactDaily"), [&] {
        const CString visits = Visits();
        const CString reports = Reports();
        ExecCacheSQL(
            u"CREATE TABLE " + name +
            u" (nReportID INT NOT NULL, `nType` int(11) NOT NULL,nRegionDataID INT NOT NULL, `nClientID` "
            u"int(11) NOT NULL, `dDate` DATE NOT NULL, `nWorkplace` int(11) NOT NULL DEFAULT '-1', "
            u"`nWorker1` int(11) NOT NULL DEFAULT '-1', `nCount` int(11) NOT NULL, nProject INT NOT "
            u"NULL,INDEX i1 "
            u"(dDate,nClientID,nWorkPlace,nWorker1,nReportID)) ENGINE=MyISAM DEFAULT CHARSET=utf8");
        // One pass over the visit lines for materials and consultations alike (two passes took twice
        // as long): a material counts its quantity, a consultation one for treatment and one for
        // referral. Every line is read, so they are read in their own order and each finds its
        // statement by key; left to itself the server walks the statements and fetches their lines
        // through the secondary index, a random read of the whole table (three times slower on a
        // buffer pool smaller than the table). The watch and the profile store write while the
        // tables are locked, so they are locked too. The index comes with the table: the server
        // fills an empty MyISAM table's keys by one sort at the end, where an index made afterwards
        // copies the whole table again.
        const CString matlist = GetMatListTable();
        const CString conslist = GetConsListTable();
        ExecCacheSQL(u"LOCK TABLE watchdog write,profiles write," + name + u" write, " + matlist + u" read," +
                     conslist + u" read," + visits + u" as dv read, " + reports + u" as dr read");
        ExecCacheSQL(
            u"INSERT INTO " + name +
            u" SELECT dr.ROWID AS nReportID,t.nType,dr.nRegionDataID,dv.nClientID,dDate,nWorkplace,"
            u"nWorker1,IF(t.bCons,IF(nCount&32,1,0)+IF(nCount&2,1,0),nCount) AS nCount,nProject FROM " +
            visits + u" as dv straight_join " + reports +
            u" as dr on dv.nreportid=dr.rowid join (SELECT ROWID,nType,0 "
            u"AS bCons FROM " +
            matlist + u" UNION ALL SELECT ROWID,nType,1 FROM " + conslist + u") AS t on t.ROWID=dv.nItem");
        ExecCacheSQL(u"UNLOCK TABLES");
    });
}

// ---- clients

CString CRepBaseData::GetClientsTable() {
    const CString name = u"_cache_clidata";
    const CString title = Title(u"Расчитывается таблица клиентов", u"msgClientsTable");
    // The keys come with the table: each made afterwards copied it again. The transactional engine,
    // its rows held in the card's key (declared not null, so that key orders the rows): the
    // reports find a card here for every row of theirs, and a look-up in MyISAM's one key cache took
    // a fifth longer and kept two connections reading side by side waiting on each other.
    const CString indexes =
        u" (nClientID INT NOT NULL,INDEX i1 (gROWID),UNIQUE INDEX i2 (nClientID),INDEX i3 (cGClientCode))";
    Build(name, title, [&] {
        // The lines of the compact table's items, read from the register's own tables: filling the
        // compact table of every year first, two rows a line under a lock that held every other
        // builder's stamp look-up, was most of the clients table's time.
        const CString items = CompactItems();
        // Every line finds its statement's date and its item in copies held in memory, a hash
        // look-up each, not in the register's rows: they were most of the pass over every line. The
        // card's first statement is found there too.
        CxResult count = m_cache.ExecThrow(u"SELECT COUNT(*) FROM " + Reports());
        const bool bCopies = count.FetchRow(0) && count.LFieldValue(LONG{0}) <= s_nMaxPeriodCopies;
        CString statements = Reports(), lineItems = items;
        if (bCopies) {
            ExecCacheSQL(u"DROP TEMPORARY TABLE IF EXISTS _tmp_clistatements,_tmp_cliitems");
            ExecCacheSQL(
                u"CREATE TEMPORARY TABLE _tmp_clistatements (PRIMARY KEY (ROWID)) ENGINE=MEMORY SELECT "
                u"ROWID,dDate,nWorkplace,nWorker1 FROM " +
                Reports());
            ExecCacheSQL(u"CREATE TEMPORARY TABLE _tmp_cliitems (PRIMARY KEY (ROWID)) ENGINE=MEMORY SELECT "
                         u"ROWID FROM " +
                         items + u" AS i");
            statements = u"_tmp_clistatements";
            lineItems = u"_tmp_cliitems";
        }
        // Each card's first statement (the earliest date, then the lowest number) in one number, so
        // one grouping of the lines finds it: the grouping on the date and a second pass for the
        // statement, with the codes in a table of their own, took twice as long as this.
        // One number per person: a card in the order of code before the back-quote, birth year and
        // sex takes the number of the card before it when all three are equal. A card without a
        // code, birth year or sex matches none, so it is a person of its own: its number is ranked
        // with the card's own. A window function, as the order user variables are assigned in is
        // not promised by the server; one ranking, where a comparison with the card before and a
        // running sum of it sorted the cards twice.
        ExecCacheSQL(u"CREATE TABLE " + name + indexes +
                     u" ENGINE=InnoDB SELECT CAST(DENSE_RANK() OVER (ORDER BY "
                     u"cGClientCode,nBirthYear,nSex,IF(cGClientCode "
                     u"IS NULL OR nBirthYear IS NULL OR nSex IS NULL,nClientID,0)) AS SIGNED) AS gROWID,t0.* "
                     u"FROM (SELECT "
                     u"cd.nBirthYear,cd.nSex," +
                     CString(kGlobalCode) +
                     u" AS cGClientCode,cd.cOClientCode,f.nClientID,dr.nWorkplace AS nFirstWorkplace,"
                     u"dr.nWorker1 AS nFirstWorker1,dr.dDate AS "
                     u"dFirstDate,cd.nRegionDataID,cd.bSecondary,cd.bPDI FROM (SELECT "
                     u"dv.nClientID,MIN(TO_DAYS(r.dDate)*10000000000+r.ROWID) AS nFirst FROM " +
                     Visits() + u" AS dv STRAIGHT_JOIN " + statements +
                     u" AS r ON r.ROWID=dv.nReportID STRAIGHT_JOIN " + lineItems +
                     u" AS i ON i.ROWID=dv.nItem GROUP BY dv.nClientID) AS f STRAIGHT_JOIN " + statements +
                     u" AS dr ON dr.ROWID=f.nFirst MOD 10000000000 STRAIGHT_JOIN " + Clients() +
                     u" AS cd ON cd.ROWID=f.nClientID WHERE NOT cd.bIsFolder) AS t0");
        if (bCopies)
            ExecCacheSQL(u"DROP TEMPORARY TABLE _tmp_clistatements,_tmp_cliitems");
    });
    if (m_nNewClientMode != 2)
        return name;
    const CString nameUA = name + u"ua";
    return Build(nameUA, title, [&] {
        ExecCacheSQL(u"create table " + nameUA + indexes +
                     u" ENGINE=InnoDB SELECT t0.gROWID,t0.nBirthYear,t0.nSex,t0.cGClientCode,t0.cOClientCode,"
                     u"t0.nClientID,t0.nFirstWorkplace,t0.nFirstWorker1,t1.dFirstDate,t0.nRegionDataID,"
                     u"t0.bSecondary,t0.bPDI FROM " +
                     name + u" AS t0 JOIN (select min(dFirstDate) AS dFirstDate,gROWID FROM " + name +
                     u" group by gROWID) AS t1 ON t1.gROWID=t0.gROWID");
    });
}

bool CRepBaseData::ClientsTableReady() {
    return m_cache.IsTableReady(u"_cache_clidata") &&
           (m_nNewClientMode != 2 || m_cache.IsTableReady(u"_cache_clidataua"));
}

CString CRepBaseData::CardsWithoutFirst(const CString& clientIds, const CString& compactFlag) {
    const CString matlist = GetMatListTable();
    const CString conslist = GetConsListTable();
    // The clients table holds a card with a compact table's line of any year: one such line is
    // looked up by the client's key.
    const CString lineOfAnyYear =
        u"EXISTS (SELECT 1 FROM " + Visits() +
        u" AS dv WHERE dv.nClientID=f.nClientID AND (dv.nItem IN (SELECT ROWID FROM " + matlist +
        u") OR dv.nItem IN (SELECT ROWID FROM " + conslist + u")))";
    const bool bFlag = !compactFlag.IsEmpty();
    return u"(SELECT f.nClientID,cd.nBirthYear,cd.nSex," + CString(kGlobalCode) +
           u" AS cGClientCode,cd.cOClientCode,cd.nRegionDataID,cd.bSecondary,cd.bPDI FROM (SELECT " +
           (bFlag ? u"nClientID,MAX(" + compactFlag + u") AS bCompact FROM " + clientIds +
                        u" GROUP BY nClientID"
                  : u"DISTINCT nClientID FROM " + clientIds) +
           u") AS f STRAIGHT_JOIN " + Clients() +
           u" AS cd ON cd.ROWID=f.nClientID WHERE NOT cd.bIsFolder AND " +
           (bFlag ? u"(f.bCompact OR " + lineOfAnyYear + u")" : lineOfAnyYear) + u")";
}

CString CRepBaseData::GetDatedPeriodsTable(LPCTSTR pszTable, LPCTSTR pszColumns, LPCTSTR pszTitle,
                                           LPCTSTR pszCondition, int nID) {
    const bool bCondition = pszCondition != nullptr && *pszCondition != 0;
    const CString name = Lower(u"_cache_dp" + CString(pszTable) + (bCondition ? u"_" + Hex(nID) : CString()));
    CString found;
    if (m_tables.Lookup(name, found))
        return found;
    m_titles.SetAt(name, pszTitle);
    m_cache.BuildPeriodsTable(name, pszTable, pszColumns, pszCondition);
    m_tables.SetAt(name, name);
    return name;
}

CString CRepBaseData::GetRiskGroupPeriods() {
    // One table for both: the dynamic client table needs every column of clientdatachanges.
    const DatedClientTable& t = DatedClientTables().front();
    return GetDatedPeriodsTable(t.pszTable, t.pszColumns, Title(t.pszTitle, t.pszKey));
}

CString CRepBaseData::GetDatedStateTable(const DatedClientTable& t, const CxOleDateTime& date) {
    const CString name = Lower(u"_cache_ds" + CString(t.pszTable)) + date.Format(u"%Y%m%d");
    const CString at = SafeSQL(date.Format(u"%Y-%m-%d"));
    return Build(name, Title(t.pszTitle, t.pszKey), [&] {
        CString definitions;
        for (const CString& column : ColumnList(t.pszColumns))
            definitions += u"," + column + u" INT NULL";
        // One sort of the table's rows, not its periods table first: the periods of every date took
        // twice as long, and the dynamic client table reads one date. The row of the date is the
        // client's latest up to it, of one date the last entered; before a client's first date his
        // oldest row holds, as his oldest period reaches back. A value missing from that row stays
        // NULL, as the visit reports' latest row gives it; the dynamic client table writes it as 0.
        ExecCacheSQL(u"CREATE TABLE " + name + u" (nClientID INT NOT NULL" + definitions +
                     u",UNIQUE INDEX i1 (nClientID)) ENGINE=MyISAM DEFAULT CHARSET=utf8");
        ExecCacheSQL(
            u"INSERT INTO " + name + u" SELECT nClientID," + t.pszColumns + u" FROM (SELECT nClientID," +
            t.pszColumns + u",ROW_NUMBER() OVER (PARTITION BY nClientID ORDER BY dDate<=" + at +
            u" DESC,IF(dDate<=" + at + u",TO_DAYS(dDate),-TO_DAYS(dDate)) DESC,ROWID DESC) AS nRow FROM " +
            t.pszTable + u") AS t WHERE nRow=1");
    });
}

CString CRepBaseData::GetDynamicClientTable(const CxOleDateTime& date, CSimpleSelect* pSelect) {
    const CString name = u"_cache_dpd" + date.Format(u"%Y%m%d") + Num(m_nNewClientMode);
    const CString title = Replace(Title(u"Создание динамической таблицы на дату {todate}", u"msgDynOnDate"),
                                  u"{todate}", date.Format(VAR_DATEVALUEONLY));
    Build(name, title, [&] {
        const CString clients = GetClientsTable();
        CString definitions, selects, joins;
        for (const DatedClientTable& t : DatedClientTables()) {
            const CString ds = GetDatedStateTable(t, date);
            for (const CString& column : ColumnList(t.pszColumns)) {
                definitions += u"," + column + u" INT NOT NULL";
                selects += u",IFNULL(" + ds + u"." + column + u",0)";
            }
            joins += u" LEFT JOIN " + ds + u" ON " + ds + u".nClientID=" + clients + u".nClientID";
        }
        ExecCacheSQL(
            u"CREATE TABLE " + name +
            u" (nClientID INT NOT NULL,gROWID bigint(21) default NULL,`cGClientCode` char(64) character "
            u"set utf8 NOT NULL,`cOClientCode` char(64) character set utf8 NOT NULL,`nFirstWorkplace` "
            u"int(11) NOT NULL default '-1',`nFirstWorker1` int(11) NOT NULL default '-1',`dFirstDate` "
            u"date default '1900-01-01',`nRegionDataID` int(11) default '0',`nBirthYear` int(11) default "
            u"NULL,`nSex` int(11) default NULL,`bSecondary` tinyint(4) NOT NULL default '0',`bPDI` "
            u"tinyint(4) NOT NULL default '0'" +
            definitions + u",UNIQUE INDEX i1 (nClientID)) ENGINE=MyISAM DEFAULT CHARSET=utf8");
        ExecCacheSQL(u"INSERT INTO " + name + u" SELECT " + clients +
                     u".nClientID,gROWID,cGClientCode,cOClientCode,nFirstWorkplace,nFirstWorker1,dFirstDate,"
                     u"nRegionDataID,nBirthYear,nSex,bSecondary,bPDI" +
                     selects + u" FROM " + clients + joins);
    });
    if (pSelect != nullptr) {
        const CString base = GetBaseTable();
        pSelect->Join(u"", name, name + u".nClientID=" + base + u".nClientID");
    }
    return name;
}

CString CRepBaseData::JoinClientData(CSimpleSelect& select) {
    return GetDynamicClientTable(m_dtEnd, &select);
}

CString CRepBaseData::JoinClientColumn(CSimpleSelect& select, const CString& column) {
    if (!IsCardColumn(column))
        return JoinClientData(select) + u"." + column;
    // Its rows are the dynamic table's, so either joined leaves the same base rows.
    const CString clients = GetClientsTable();
    select.Join(u"", clients, clients + u".nClientID=" + GetBaseTable() + u".nClientID");
    return clients + u"." + column;
}

void CRepBaseData::AddClientColumnStep(const CString& column, ReportTableSteps& steps) {
    if (IsCardColumn(column))
        steps[kCardColumnsStep] = [](CRepBaseData& d) { d.GetClientsTable(); };
    else
        steps[kStateColumnsStep] = [](CRepBaseData& d) { d.GetDynamicClientTable(d.m_dtEnd); };
}

CString CRepBaseData::GetConsCompactTable() {
    const CString name = u"_cache_conscompact";
    return Build(name, Title(u"Итоги по консультациям", u"msgConsCompact"), [&] {
        CString definitions, sums;
        for (int flag : {1, 2, 4, 8, 16, 32}) {
            definitions += u",val" + Num(flag) + u" INT NOT NULL";
            sums += u",SUM(IF(nCount&" + Num(flag) + u",1,0))";
        }
        const CString dv = Visits(), dr = Reports(), dir = Directory();
        // MyISAM with its key from the start, the groups coming in its order: written by the
        // transactional engine and indexed afterwards, the table was copied again. Every line is
        // read in its stored order and its item and statement found by key: a tenth of the lines
        // are consultations, and led by the statements the server fetched every line through the
        // secondary index, which took half as long again.
        ExecCacheSQL(
            u"CREATE TABLE " + name +
            u" (nClientID INT NOT NULL,nItem INT NOT NULL,dDate DATE NOT NULL,nWorkPlace INT NOT NULL" +
            definitions +
            u", nProject INT NOT NULL,UNIQUE INDEX i1 (nClientID,nItem,dDate,nWorkPlace,nProject)) "
            u"ENGINE=MyISAM "
            u"DEFAULT CHARSET=utf8");
        ExecCacheSQL(u"INSERT INTO " + name + u" SELECT " + dv + u".nClientID," + dv + u".nItem," + dr +
                     u".dDate," + dr + u".nWorkPlace " + sums + u" ,nProject FROM " + dv +
                     u" STRAIGHT_JOIN " + dir + u" ON " + dir + u".ROWID=" + dv + u".nItem STRAIGHT_JOIN " +
                     dr + u" ON " + dr + u".ROWID=" + dv + u".nReportID WHERE " + dir + u".nType& " +
                     kTypeGroupMask + u" = " + kConsultationGroup + u" AND " + dir +
                     u".nDirType= 3 GROUP BY " + dv + u".nClientID," + dv + u".nItem," + dr + u".dDate," +
                     dr + u".nWorkPlace," + dr + u".nProject");
    });
}

CString CRepBaseData::GetRegularClientsTable(CSimpleSelect* pSelect) {
    CxOleDateTime windowStart = m_dtEnd;
    windowStart.SetMinusYearPlusOne();
    const CString from = windowStart.Format(u"%Y%m%d"), to = m_dtEnd.Format(u"%Y%m%d");
    const CString name = u"_cache_regc" + from + to;
    CString title = Title(u"Подготовка таблицы регулярных клиентов за период с {startdate} по {enddate}",
                          u"msgRegCliTbl");
    title = Replace(Replace(title, u"{startdate}", windowStart.Format(VAR_DATEVALUEONLY)), u"{enddate}",
                    m_dtEnd.Format(VAR_DATEVALUEONLY));
    Build(name, title, [&] {
        const CString tabs(u'\t', 7);
        ExecCacheSQL(u"CREATE TABLE " + name + u" (nClientID INT NOT NULL PRIMARY KEY) DEFAULT CHARSET=utf8");
        ExecCacheSQL(u"INSERT INTO " + name + u" (nClientID) " + tabs +
                     u" SELECT nClientID FROM (SELECT dv.nClientID,COUNT(DISTINCT "
                     u"dv.nClientID,SUBSTR(r.dDate,1,7)) AS "
                     u"nRegVis FROM " +
                     Reports() + u" AS r JOIN " + Visits() + u" AS dv ON dv.nReportID=r.ROWID JOIN " +
                     CompactItems() + u" AS i ON i.ROWID=dv.nItem WHERE r.dDate BETWEEN STR_TO_DATE('" +
                     from + u"','%Y%m%d') AND STR_TO_DATE('" + to + u"','%Y%m%d') GROUP BY dv.nClientID " +
                     tabs + u" HAVING nRegVis>11) AS t1");
    });
    if (pSelect != nullptr) {
        const CString base = GetBaseTable();
        pSelect->Join(u"LEFT", name, name + u".nClientID=" + base + u".nClientID");
    }
    return name;
}

// ---- the period's tables

CString CRepBaseData::PeriodCondition() const {
    return u"dr.dDate BETWEEN STR_TO_DATE('" + m_dtStart.Format(u"%Y%m%d") +
           u"','%Y%m%d') AND STR_TO_DATE('" + m_dtEnd.Format(u"%Y%m%d") + u"','%Y%m%d')";
}

CRepBaseData::PeriodLines CRepBaseData::GetPeriodLines() {
    if (m_nEveryLine < 0) {
        CxResult share =
            m_cache.ExecThrow(u"SELECT COUNT(IF(" + PeriodCondition() + u",1,NULL))*3>=COUNT(*),COUNT(IF(" +
                              PeriodCondition() + u",1,NULL)) FROM " + Reports() + u" AS dr");
        const bool bRead = share.FetchRow(0);
        m_nEveryLine = bRead && share.LFieldValue(LONG{0}) != 0 ? 1 : 0;
        // Each line read whole finds its statement and item in copies held in memory, a hash
        // look-up each, not in the register's tables (the statements' rows, and the directory's
        // with their long texts): a fifth of each builder's statement.
        m_bPeriodCopies = m_nEveryLine != 0 && bRead && share.LFieldValue(LONG{1}) <= s_nMaxPeriodCopies;
        if (m_bPeriodCopies) {
            ExecCacheSQL(u"DROP TEMPORARY TABLE IF EXISTS _tmp_periodstatements,_tmp_perioditems");
            ExecCacheSQL(
                u"CREATE TEMPORARY TABLE _tmp_periodstatements (PRIMARY KEY (ROWID)) ENGINE=MEMORY SELECT "
                u"ROWID,dDate,nWorker1,nWorkPlace,nProject FROM " +
                Reports() + u" AS dr WHERE " + PeriodCondition());
            ExecCacheSQL(
                u"CREATE TEMPORARY TABLE _tmp_perioditems (PRIMARY KEY (ROWID)) ENGINE=MEMORY SELECT "
                u"ROWID,nType,nConfigGroup FROM " +
                Directory());
        }
    }
    if (m_bPeriodCopies)
        return {Visits() + u" AS dv STRAIGHT_JOIN _tmp_periodstatements AS dr ON dr.ROWID=dv.nReportID",
                u" STRAIGHT_JOIN ", u"_tmp_perioditems"};
    if (m_nEveryLine != 0)
        return {Visits() + u" AS dv STRAIGHT_JOIN " + Reports() + u" AS dr ON dr.ROWID=dv.nReportID",
                u" STRAIGHT_JOIN ", Directory()};
    return {Reports() + u" AS dr JOIN " + Visits() + u" AS dv ON dv.nReportID=dr.ROWID", u" JOIN ",
            Directory()};
}

CString CRepBaseData::GetCompact2Table() {
    const CString name = u"_cache_compact2_" + DatePart();
    return Build(name, Title(u"Компактная таблица", u"msgCompact2"), [&] {
        // One row per line of the period, not per statement, client and item: every reader sums
        // the columns or counts statements distinct, so the grouping changed no figure, and a
        // year's lines are nearly all groups of one (469 304 lines, 466 972 groups) while the
        // grouping took a third of the statement.
        CString sums = u"IF(dir.nType&268369920=458752,0,nCount) AS nSum0";
        for (const auto* flag : reportconfig::Sorted(*g_pConsAndDir.Get()))
            if (flag->ID != 1)
                sums += u",IF((dir.nType&268369920=458752) AND (nCount&" + Num(flag->ID) + u"),1,0) AS nSum" +
                        Num(flag->ID);
        // Read whole by the base table and the sum tables: MyISAM, as the other large cache tables,
        // with its keys from the start (each made afterwards copied the table again).
        const PeriodLines lines = GetPeriodLines();
        ExecCacheSQL(
            u"CREATE TABLE " + name +
            u" (INDEX i1 (nReportID),INDEX i2 (nType)) ENGINE=MyISAM SELECT nReportID,nWorker1,nWorkPlace,"
            u"nProject,nConfigGroup,nType,dv.nClientID," +
            sums + u" FROM " + lines.from + lines.join + lines.items +
            u" AS dir on dir.rowid=dv.nItem WHERE " + PeriodCondition());
    });
}

CString CRepBaseData::GetBaseTable() {
    const CString name = u"_cache_base_" + DatePart();
    return Build(name, Title(u"Базовая таблица", u"msgBaseTable"), [&] {
        // MyISAM with its keys from the start: written by the server's transactional engine and
        // indexed afterwards, the table took three times as long as the aggregation of its rows. The
        // client is one per group, so its statements are counted alone (a pair per row cost more).
        // The groups are those of the compact table's rows, read from the register's lines of the
        // period as the compact table is, so beside it: after it, the two took half as long again.
        ExecCacheSQL(
            u"CREATE TABLE " + name +
            u"(ROWID INT NOT NULL PRIMARY KEY AUTO_INCREMENT,nWorker1 INT NOT NULL,nWorkPlace INT NOT "
            u"NULL,nProject INT NOT NULL, nClientID INT NOT NULL,nVisits INT NOT NULL,UNIQUE INDEX i1 "
            u"(nWorker1,nWorkPlace,nProject,nClientID),INDEX i2 (nClientID)) ENGINE=MyISAM DEFAULT "
            u"CHARSET=utf8");
        const PeriodLines lines = GetPeriodLines();
        ExecCacheSQL(
            u"INSERT INTO  " + name +
            u" (nWorker1,nWorkPlace,nProject,nClientID,nVisits) SELECT dr.nWorker1,dr.nWorkPlace,dr.nProject,"
            u"dv.nClientID,COUNT(DISTINCT dv.nReportID) AS nVisits FROM " +
            lines.from + lines.join + lines.items + u" AS dir ON dir.ROWID=dv.nItem WHERE " +
            PeriodCondition() + u" GROUP BY dr.nWorker1,dr.nWorkPlace,dr.nProject,dv.nClientID");
    });
}

// The sums are whole numbers (CAST ... AS SIGNED), not the decimals SUM gives: the reports add
// the columns up again in every row they read, which on decimals took a fifth of a year's
// coverage statement.
CString CRepBaseData::SumTable(const CString& name, const CString& title, const CString& columns,
                               LPCTSTR pszTail) {
    return Build(name, title, [&] {
        const CString compact2 = GetCompact2Table();
        const CString base = GetBaseTable();
        // One statement, its key with it: MyISAM, as the tables it is read with; read by its key
        // only, so its groups are not sorted.
        ExecCacheSQL(u"CREATE TABLE " + name +
                     u" (UNIQUE INDEX i1 (ROWID)) ENGINE=MyISAM SELECT base.ROWID," + columns + u" FROM " +
                     base + u" AS base JOIN " + compact2 +
                     u" AS comp ON base.nWorker1=comp.nWorker1 AND base.nWorkPlace=comp.nWorkPlace AND "
                     u"base.nProject=comp.nProject AND base.nClientID=comp.nClientID" +
                     pszTail + u" ORDER BY NULL");
    });
}

CString CRepBaseData::GetConsTable(int nGroup) {
    const LONG group = nGroup & ~7;
    CString columns, types;
    const auto flags = reportconfig::Sorted(*g_pConsAndDir.Get());
    for (const auto* type : reportconfig::Sorted(reportconfig::ReferralTypes())) {
        if ((type->ID & ~7) != group)
            continue;
        types += CString(types.IsEmpty() ? u"" : u",") + Num(type->ID);
        for (const auto* flag : flags)
            if (flag->ID != 1)
                columns += CString(columns.IsEmpty() ? u"" : u",") +
                           u"CAST(SUM(IF(nType&268369920=458752 AND nConfigGroup=" + Num(type->ID) +
                           u",nSum" + Num(flag->ID) + u",0)) AS SIGNED) AS nConsSum" + Hex(flag->ID) + u"_" +
                           Hex(type->ID);
    }
    // No referral type in the group: no columns, no table; its fields select 0.
    if (columns.IsEmpty())
        return CString();
    // Only the lines of the group's consultations are read: a base row without any has no row here,
    // which its fields' LEFT JOIN reads as nothing received.
    return SumTable(u"_cache_cons_" + Hex(group) + u"_" + DatePart(),
                    Title(u"Таблица материалов", u"msgMatTable"), columns,
                    u"  WHERE comp.nConfigGroup IN (" + types +
                        u") AND comp.nType&268369920=458752 GROUP BY ROWID");
}

CString CRepBaseData::GetMatTable(int nMaterialType) {
    xMaterialType* types = g_pMaterialType.Get();
    const auto* entry = types->Lookup(nMaterialType);
    if (entry == nullptr)
        return CString();
    const LONG group = entry->Group;
    CString columns, members;
    for (const auto* type : reportconfig::Sorted(*types))
        if ((type->ID & mtGroupMask) != type->ID && type->Group == group) {
            columns += CString(columns.IsEmpty() ? u"" : u",") + u"CAST(SUM(IF(nType=" + Num(type->ID) +
                       u",nSum0,0)) AS SIGNED) AS nMatSum" + Hex(type->ID);
            members += CString(members.IsEmpty() ? u"" : u",") + Num(type->ID);
        }
    if (columns.IsEmpty())
        return CString();
    // Only the lines of the group's types are read (by the index on nType), as for consultations.
    return SumTable(u"_cache_mat_" + Hex(group) + u"_" + DatePart(),
                    Title(u"Таблица материалов", u"msgMatTable"), columns,
                    u"  WHERE comp.nType IN (" + members + u") GROUP BY ROWID");
}

CString CRepBaseData::GetMatSumsTable() {
    CString columns, members;
    for (const auto* type : reportconfig::Sorted(*g_pMaterialType.Get()))
        if ((type->ID & mtGroupMask) != type->ID) {
            // Summed as doubles, exact for whole numbers far beyond any count: a decimal sum per
            // column took a third more of the statement. A consultation's line holds flags, not a
            // quantity, so a consultation type sums nothing, as in the compact table.
            const bool bConsultation = (type->ID & mtGroupMask) == mtConsultationsGroup;
            columns += u",CAST(SUM(IF(dir.nType=" + Num(type->ID) +
                       (bConsultation ? u",0e0" : u",nCount+0e0") + u",0e0)) AS SIGNED) AS nMatSum" +
                       Hex(type->ID);
            members += CString(members.IsEmpty() ? u"" : u",") + Num(type->ID);
        }
    if (columns.IsEmpty())
        return CString();
    const CString name = u"_cache_matsums_" + DatePart();
    return Build(name, Title(u"Таблица материалов", u"msgMatTable"), [&] {
        // One pass over the period's material lines instead of one per group, and
        // without the base table's row numbers, which only a join with it gives: the report
        // joins one table instead of a table per group (each cost a tenth of its statement), and
        // the base table is no longer on the way to it.
        // Its groups sorted, then summed in order (SQL_BIG_RESULT): kept in a temporary table, every
        // line rewrote its group's two dozen sums, which took half as long again.
        // Read from the register's lines of the period, as the compact table is, so beside it:
        // waiting for it put the two one after the other. Stored and keyed client first: the report
        // reads the base rows in client order, and looking them up here in the order of worker and
        // point took a fifth of its statement.
        const PeriodLines lines = GetPeriodLines();
        ExecCacheSQL(u"CREATE TABLE " + name +
                     u" (UNIQUE INDEX i1 (nClientID,nWorker1,nWorkPlace,nProject)) ENGINE=MyISAM SELECT "
                     u"SQL_BIG_RESULT dr.nWorker1,dr.nWorkPlace,dr.nProject,dv.nClientID" +
                     columns + u" FROM " + lines.from + lines.join + lines.items +
                     u" AS dir ON dir.ROWID=dv.nItem WHERE " + PeriodCondition() + u" AND dir.nType IN (" +
                     members +
                     u") GROUP BY dv.nClientID,dr.nWorker1,dr.nWorkPlace,dr.nProject ORDER BY NULL");
    });
}

CString CRepBaseData::JoinMatSums(CSimpleSelect& select) {
    const CString name = GetMatSumsTable();
    if (name.IsEmpty())
        return name;
    const CString base = GetBaseTable();
    CString on;
    for (LPCTSTR column : {u"nWorker1", u"nWorkPlace", u"nProject", u"nClientID"})
        on += CString(on.IsEmpty() ? u"" : u" AND ") + name + u"." + column + u"=" + base + u"." + column;
    select.Join(u"LEFT", name, on);
    return name;
}

const CxArray<int>& CRepBaseData::GetServiceOrder() {
    if (m_bServiceOrder)
        return m_serviceOrder;
    m_bServiceOrder = true;
    const auto services = reportconfig::Sorted(reportconfig::Services());
    std::map<LONG, std::vector<LONG>> children;
    for (const auto* item : services)
        children[item->Group].push_back(item->ID);
    std::set<LONG> placed;
    std::function<void(LONG)> walk = [&](LONG parent) {
        const auto it = children.find(parent);
        if (it == children.end())
            return;
        for (LONG id : it->second) {
            if (!placed.insert(id).second)
                continue;
            m_serviceOrder.Add(static_cast<int>(id));
            walk(id);
        }
    };
    walk(0);
    if (m_serviceOrder.GetSize() != static_cast<INT_PTR>(services.size()) && g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(Title(u"Ошибка в конфигурации, услуги", u"msgConfgServicesError"));
    return m_serviceOrder;
}

CString CRepBaseData::ServiceCondition(int nServiceID) {
    const auto services = reportconfig::Sorted(reportconfig::Services());
    std::map<LONG, LONG> parentOf;
    for (const auto* item : services)
        parentOf[item->ID] = item->Group;
    CString condition;
    int pieces = 0;
    for (const auto* item : services) {
        LONG id = item->ID;
        // Up the parents; a cycle in the configuration ends after as many steps as there are items.
        bool bBelow = false;
        for (size_t steps = 0; steps <= services.size() && id != 0; ++steps) {
            if (id == nServiceID) {
                bBelow = true;
                break;
            }
            const auto it = parentOf.find(id);
            id = it != parentOf.end() ? it->second : 0;
        }
        if (!bBelow)
            continue;
        condition += CString(pieces > 0 ? u" OR " : u"") + u"nConfigGroup=" + Num(item->ID);
        ++pieces;
    }
    return pieces > 1 ? u"(" + condition + u")" : condition;
}

CString CRepBaseData::GetServiceTable(int nServiceID) {
    const CxArray<int>& order = GetServiceOrder();
    INT_PTR position = -1;
    for (INT_PTR i = 0; i < order.GetSize(); ++i)
        if (order[i] == nServiceID)
            position = i;
    if (position < 0)
        throw SafeHTML(Replace(Title(u"Сервис с типом \"{type}\" не найден", u"msgSrvTypeIDNotFound"),
                               u"{type}", Num(nServiceID)));
    const INT_PTR block = position / kServicesPerTable;
    CString columns;
    for (INT_PTR i = block * kServicesPerTable;
         i < std::min(order.GetSize(), (block + 1) * kServicesPerTable); ++i)
        columns += CString(columns.IsEmpty() ? u"" : u",") + u"SUM(IF(nType=" + kServiceType + u" AND " +
                   ServiceCondition(order[i]) + u",nSum0,0)) AS nSrvSum" + Hex(order[i]);
    return SumTable(u"_cache_srv_" + Hex(static_cast<LONG>(block)) + u"_" + DatePart(),
                    Title(u"Таблица сервисов", u"msgServiceTable"), columns,
                    u"  WHERE nType=266239 GROUP BY ROWID");
}
