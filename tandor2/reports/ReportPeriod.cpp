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
    CRepBaseData data(nullptr, from, to);
    ForThePeriodReports(data);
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
        // Written here: the step on the other thread only sends it.
        const CString bare = u"CREATE TABLE " + lines + u" ENGINE=MyISAM SELECT " + t.R + u".nWorkPlace," +
                             t.R + u".nProject," + t.R + u".nWorker1," + t.V + u".nClientID," + t.V +
                             u".nItem," + t.V + u".nCount,YEAR(" + t.R + u".dDate) AS nYear FROM " + t.R +
                             u" JOIN " + t.V + u" ON " + t.V + u".nReportID=" + t.R + u".ROWID" + period;
        data.BuildInParallel({[](CRepBaseData& d) { d.GetClientsTable(); },
                              [&](CRepBaseData& d) { d.Build(lines, title, [&] { d.QueryThrow(bare); }); }});
        const CString L = data.GetClientsTable();
        // Each client of the period once: three lookups for every line, one in the register's
        // client table, were most of a year's statement. The four attributes together get one
        // number, for the reports to group on. A client the clients table lacks keeps their
        // vulnerable group (a column of its own) and counts nowhere else.
        CxSQLTempTable clients(CxSQL::GetAppConnection());
        clients.SetExists();
        const CString c = clients.GetName();
        data.QueryThrow(
            u"CREATE TEMPORARY TABLE " + c +
            u" (PRIMARY KEY(nClientID)) ENGINE=MyISAM SELECT t.*,DENSE_RANK() OVER (ORDER BY "
            u"nSex,nBirthYear,nClientType,bNew) AS nAttributes FROM (SELECT v.nClientID,cli.nSex,"
            u"cli.nBirthYear," +
            t.H + u".nClientType,IF(cli.nClientID IS NULL,NULL,cli.dFirstDate BETWEEN STR_TO_DATE('" +
            from.Format(u"%Y%m%d") + u"','%Y%m%d') AND STR_TO_DATE('" + to.Format(u"%Y%m%d") +
            u"','%Y%m%d')) AS bNew FROM (SELECT nClientID FROM " + lines +
            u" GROUP BY nClientID) AS v LEFT JOIN " + L + u" AS cli ON cli.nClientID=v.nClientID LEFT JOIN " +
            t.H + u" ON " + t.H + u".nLastLinkID=v.nClientID) AS t");
        data.QueryThrow(
            u"CREATE TABLE " + name +
            u" ENGINE=MyISAM SELECT l.*,c.nSex,c.nBirthYear,c.nClientType,c.bNew,c.nAttributes FROM " +
            lines + u" AS l JOIN " + c + u" AS c ON c.nClientID=l.nClientID");
    });
}

} // namespace
