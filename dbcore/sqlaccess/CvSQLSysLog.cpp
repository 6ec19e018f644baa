/*
 * Turns log lines into rows of syslog, in batches. Open writes its row directly and measures how
 * far the server's clock is from this machine's; Log uses that offset to stamp its rows and queues
 * them in m_pending, and Flush sends them and removes what was stored. m_nPendingLength must equal
 * the summed length of the queued rows plus one for each, so code that adds or removes a row has
 * to adjust it too.
 */
#include "dbcore/sqlaccess/CvSQLSysLog.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/sys/Clock.h"

namespace {

constexpr LPCTSTR kInsert =
    u"INSERT INTO `syslog` (`nLogGroupID`,`nStatus`,`dDate`,`cTitle`,`cText`) VALUES ";

LPCTSTR Text(LPCTSTR psz) {
    return psz != nullptr ? psz : u"";
}

void Report(LPCTSTR pszText, LPCTSTR pszKey) {
    if (CPelmarApp* pApp = g_pThisAPP)
        pApp->AddErrorMessage(SQLTranslate(pszText, pszKey));
}

long long LocalSeconds() {
    return platform::ClockUnixTimeMs() / 1000;
}

} // namespace

CvSQLSysLog::CvSQLSysLog(size_t nBound) : m_nBound(nBound) {}

CvSQLSysLog::~CvSQLSysLog() {
    Flush();
}

int CvSQLSysLog::Open(LPCWSTR pszTitle, LPCWSTR pszText) {
    CxSQL* pSQL = CurrentSQL();
    if (pSQL == nullptr)
        return 0;
    // The result is not tested: if the table is missing afterwards, the INSERT below fails and is
    // reported.
    pSQL->Query(SysLogCreateStatement());
    CString lockSQL;
    lockSQL.Format(u"SELECT GET_LOCK('SYSLOG',%d)", m_nLockSeconds);
    CxResult lock = pSQL->Query(lockSQL);
    // GET_LOCK answers 1 only when the lock was obtained, 0 after the timeout and NULL on an
    // error.
    if (!lock.isValid() || !lock.FetchRow(-1) || lock.LFieldValue(LONG{0}) != 1) {
        Report(u"Журнал не открыт: блокировка журнала не получена", u"CvSQLSysLog::Open");
        return 0;
    }
    int nLog = 0;
    CxResult last = pSQL->Query(u"SELECT MAX(`nLogGroupID`), UNIX_TIMESTAMP() FROM `syslog`");
    if (last.isValid() && last.FetchRow(-1)) {
        // The lock covers both this read and the INSERT: with a maximum of 41, two programs
        // opening a log at once would otherwise both take 42.
        nLog = last.LFieldValue(LONG{0}) + 1;
        // With the server at 1000 and this machine at 990 the offset is 10, and a line logged here
        // at 995 is stamped 1005.
        m_nServerOffset = _wtoi64(last.SFieldValue(LONG{1})) - LocalSeconds();
    }
    // Numbers start at 1, because 0 stands for a log that is not open.
    if (nLog <= 0)
        nLog = 1;
    CString sql;
    sql.Format(u"%s(%d,0,NOW(),%s,%s)", kInsert, nLog, SafeSQL(Text(pszTitle)), SafeSQL(Text(pszText)));
    const bool bWritten = pSQL->Query(sql).isValid();
    // Released before the outcome is looked at, so a failed INSERT does not keep the lock.
    pSQL->Query(u"SELECT RELEASE_LOCK('SYSLOG')");
    if (!bWritten) {
        Report(u"Журнал не открыт: ошибка записи в журнал", u"CvSQLSysLog::Open");
        return 0;
    }
    return nLog;
}

void CvSQLSysLog::Log(int nHandle, LPCWSTR pszTitle, LPCWSTR pszText, int nStatus) {
    // A log that could not be opened has no number to file its lines under.
    if (nHandle <= 0)
        return;
    CString row;
    row.Format(u"(%d,%d,FROM_UNIXTIME(%I64d),%s,%s)", nHandle, nStatus, LocalSeconds() + m_nServerOffset,
               SafeSQL(Text(pszTitle)), SafeSQL(Text(pszText)));
    // The extra one stands for the comma between rows.
    m_nPendingLength += static_cast<size_t>(row.GetLength()) + 1;
    m_pending.push_back(row);
    // The newest line stays even if it alone exceeds the bound.
    while (m_nPendingLength > m_nBound && m_pending.size() > 1) {
        m_nPendingLength -= static_cast<size_t>(m_pending.front().GetLength()) + 1;
        m_pending.pop_front();
    }
    if (m_nPendingLength > kFlushLength)
        Flush();
}

BOOL CvSQLSysLog::Flush() {
    if (m_pending.empty())
        return TRUE;
    CxSQL* pSQL = CurrentSQL();
    // One statement of at most a little over the flush length.
    while (!m_pending.empty()) {
        CString sql(kInsert);
        size_t nRows = 0;
        size_t nLength = 0;
        for (const CString& row : m_pending) {
            // The first row is taken whatever its length, so an oversized row goes out alone and
            // the outer loop still advances.
            if (nRows > 0 && nLength + static_cast<size_t>(row.GetLength()) > kFlushLength)
                break;
            if (nRows > 0)
                sql += u",";
            sql += row;
            nLength += static_cast<size_t>(row.GetLength()) + 1;
            ++nRows;
        }
        if (pSQL == nullptr || !pSQL->Query(sql).isValid()) {
            if (!m_bFailureReported)
                Report(u"Строки журнала не записаны в базу данных; они будут записаны позже",
                       u"CvSQLSysLog::Flush");
            // Reported once per series of failures; the next successful INSERT allows a new
            // report.
            m_bFailureReported = true;
            return FALSE;
        }
        m_bFailureReported = false;
        // Rows leave the queue only after their INSERT succeeded.
        for (size_t i = 0; i < nRows; ++i) {
            m_nPendingLength -= static_cast<size_t>(m_pending.front().GetLength()) + 1;
            m_pending.pop_front();
        }
    }
    return TRUE;
}

CvSQLSysLog_Container::CvSQLSysLog_Container() {
    CvSR_Registrator::RegisterObject(this, vsrgLogProviders);
}

CvBaseClass* CvSQLSysLog_Container::OnCreateContainer() {
    return new CvSQLSysLog;
}
