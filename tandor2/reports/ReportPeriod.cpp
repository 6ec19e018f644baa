#include "tandor2/reports/ReportPeriod.h"

#include "dbcore/sqlaccess/CxSQLTempTable.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reports/PeriodReportLines.h"

namespace {

// The report data the period tables are built on: every statement since 1900 counts, and each
// card carries its person's first date over all of their cards.
void ForThePeriodReports(CRepBaseData& data) {
    data.m_dtProjectStart.SetDate(1900, 1, 1);
    data.m_nNewClientMode = 2;
}

CString VisitLinesTableForPeriod(const CxOleDateTime& from, const CxOleDateTime& to);

// The name kept under key, or the one make gives, kept.
template <class Make> CString Kept(CMapStringToString& names, LPCTSTR key, Make make) {
    CString name;
    if (!names.Lookup(key, name)) {
        name = make();
        names.SetAt(key, name);
    }
    return name;
}

} // namespace

CString CRepPeriodTables::GetClientsTable() {
    return Kept(m_strings, u"clients", [&] { return ClientsTableForPeriod(m_dtFrom, m_dtTo); });
}

CString CRepPeriodTables::GetVisitLinesTable() {
    return Kept(m_strings, u"lines", [&] { return VisitLinesTableForPeriod(m_dtFrom, m_dtTo); });
}

CString ClientsTableForPeriod(const CxOleDateTime& from, const CxOleDateTime& to) {
    CRepBaseData data(nullptr, from, to);
    ForThePeriodReports(data);
    return data.GetClientsTable();
}

namespace {

CString VisitLinesTableForPeriod(const CxOleDateTime& from, const CxOleDateTime& to) {
    // Over the cards' own clients table: the person's first date is taken here for the period's
    // clients alone. The table of every card with its person's date, built after the cards' one,
    // lay on the longest chain.
    CRepBaseData data(nullptr, from, to);
    const CString dates = from.Format(u"%Y%m%d") + to.Format(u"%Y%m%d");
    const CString name = u"_cache_visitlines_" + dates;
    const CString title =
        reportconfig::Translate(u"Подготовка таблицы строк отчетов за период", u"msgVisitLinesTable");
    const PeriodReportTables t;
    return data.Build(name, title, [&] {
        // The lines alone, beside the clients table (neither needs the other): one narrow row per
        // line, read whole (MyISAM, as the other large tables).
        const CString lines = u"_cache_periodlines_" + dates;
        const CString period = u" WHERE " + t.R + u".dDate BETWEEN STR_TO_DATE('" + from.Format(u"%Y%m%d") +
                               u"','%Y%m%d') AND STR_TO_DATE('" + to.Format(u"%Y%m%d") + u"','%Y%m%d')";
        const CString bare = u"CREATE TABLE " + lines + u" ENGINE=MyISAM SELECT " + t.R + u".nWorkPlace," +
                             t.R + u".nProject," + t.R + u".nWorker1," + t.V + u".nClientID," + t.V +
                             u".nItem," + t.V + u".nCount,YEAR(" + t.R + u".dDate) AS nYear FROM " + t.R +
                             u" JOIN " + t.V + u" ON " + t.V + u".nReportID=" + t.R + u".ROWID" + period;
        // The clients' tables are in memory: a look-up in a MyISAM table reads its file each time,
        // and the lines' look-ups of their clients took most of a year's statements.
        RoomForGrouping room(data.SQL());
        // Each client of the period once with their vulnerable group (NULL without a record), from
        // the lines while the clients table is built.
        CxSQLTempTable periodClients(data.SQL());
        periodClients.SetExists();
        const CString v = periodClients.GetName();
        data.BuildInParallel({[](CRepBaseData& d) { d.GetClientsTable(); }}, [&] {
            data.Build(lines, title, [&] { data.QueryThrow(bare); });
            data.QueryThrow(u"CREATE TEMPORARY TABLE " + v +
                            u" (PRIMARY KEY(nClientID)) ENGINE=MEMORY SELECT l.nClientID," + t.H +
                            u".nClientType FROM (SELECT nClientID FROM " + lines +
                            u" GROUP BY nClientID) AS l LEFT JOIN " + t.H + u" ON " + t.H +
                            u".nLastLinkID=l.nClientID");
        });
        const CString L = data.GetClientsTable();
        // Their sex, birth year and new flag from the clients table, read in its order (a look-up
        // per client took longer than the whole), each card with its person's first date over their
        // cards. The four attributes together get one number, for the reports to group on. A client
        // the clients table lacks keeps their vulnerable group and counts nowhere else.
        CxSQLTempTable clients(data.SQL());
        clients.SetExists();
        const CString c = clients.GetName();
        data.QueryThrow(
            u"CREATE TEMPORARY TABLE " + c +
            u" (PRIMARY KEY(nClientID)) ENGINE=MEMORY SELECT t.*,DENSE_RANK() OVER (ORDER BY "
            u"nSex,nBirthYear,nClientType,bNew) AS nAttributes FROM (SELECT v.nClientID,cli.nSex,"
            u"cli.nBirthYear,v.nClientType,IF(cli.nClientID IS NULL,NULL,cli.dFirstDate BETWEEN "
            u"STR_TO_DATE('" +
            from.Format(u"%Y%m%d") + u"','%Y%m%d') AND STR_TO_DATE('" + to.Format(u"%Y%m%d") +
            u"','%Y%m%d')) AS bNew FROM " + v +
            u" AS v LEFT JOIN (SELECT nClientID,nSex,nBirthYear,MIN(dFirstDate) OVER (PARTITION BY "
            u"gROWID) AS dFirstDate FROM " +
            L + u") AS cli ON cli.nClientID=v.nClientID) AS t");
        data.QueryThrow(
            u"CREATE TABLE " + name +
            u" ENGINE=MyISAM SELECT l.*,c.nSex,c.nBirthYear,c.nClientType,c.bNew,c.nAttributes FROM " +
            lines + u" AS l JOIN " + c + u" AS c ON c.nClientID=l.nClientID");
    });
}

} // namespace
