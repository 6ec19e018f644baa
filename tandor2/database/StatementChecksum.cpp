#include "tandor2/database/StatementChecksum.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/core/CvLog.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/datetime/DateParse.h"
#include "tandor2/database/DataDictionary.h"

#include <bit>
#include <cstdint>
#include <optional>

namespace {

void PutInt(BYTE* p, LONG value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(bits >> (8 * i));
}

void PutDouble(BYTE* p, double value) {
    const auto bits = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<BYTE>(bits >> (8 * i));
}

// Any locale the layer knows reads the server's form alike; one is named so the user's choice
// cannot matter.
constexpr LCID kSQLDateLocale = 0x0409;

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

bool StoreStatementChecksum(CxSQL* pSQL, LONG nRowID, UINT nCrc) {
    const CString sTable = g_pTableDailyReport->GetTableName();
    CString sql;
    sql.Format(u"UPDATE %s SET %s.nCrc=%d WHERE ROWID=%d", static_cast<LPCTSTR>(sTable),
               static_cast<LPCTSTR>(sTable), static_cast<int>(nCrc), static_cast<int>(nRowID));
    return pSQL->Query(sql).isValid() != 0;
}

double StatementDateValue(LPCTSTR pszDate) {
    // The parser reads a date whose first number has four digits as year-month-day in every
    // locale; anything else would be read in the user's order, so it is not taken.
    const CString s(pszDate != nullptr ? pszDate : u"");
    if (s.GetLength() < 10 || !IsDigit(s[0]) || !IsDigit(s[1]) || !IsDigit(s[2]) || !IsDigit(s[3]) ||
        s[4] != u'-')
        return 0.0;
    DATE value = 0.0;
    if (platform::ParseOleDate(s, 0, kSQLDateLocale, value) != platform::OleDateParse::ok)
        return 0.0;
    return value;
}

StatementCrc::StatementCrc(LONG nWorkPlace, LONG nWorker1, LONG nWorker2, LONG nWorker3, double date) {
    BYTE header[24] = {};
    PutInt(header + 0, nWorkPlace);
    PutInt(header + 4, nWorker1);
    PutInt(header + 8, nWorker2);
    PutInt(header + 12, nWorker3);
    PutDouble(header + 16, date);
    m_nCrc = CalcCrc(header, sizeof header, 0xFFFFFFFFu);
}

void StatementCrc::AddVisit(LONG nItem, LONG nClient, LONG nCount) {
    // Each block is seeded with the previous result as it is: stored checksums are chained so.
    BYTE visit[12] = {};
    PutInt(visit + 0, nItem);
    PutInt(visit + 4, nClient);
    PutInt(visit + 8, nCount);
    m_nCrc = CalcCrc(visit, sizeof visit, m_nCrc);
}

namespace {
// Up to this many statements waiting are named by their ids; more go by the condition.
constexpr LONG kIdListRows = 2000;
constexpr LPCWSTR kIdListLimit = u"2000";
} // namespace

int BuildCRC(CvBaseClass* pContext, BOOL bAllOrganisations) {
    auto* pProgress = static_cast<CvProgress*>(::GetvBaseClass(pContext, vidProgress));
    CxSQL* pSQL = CurrentSQL();
    const CString sReport = g_pTableDailyReport->GetTableName();
    const CString sVisits = g_pTableDailyVisits->GetTableName();
    if (pProgress != nullptr)
        pProgress->BeginProgress(SQLTranslate(u"Проверка контрольных сумм", u"BuildCRC"), -1);
    if (pSQL == nullptr) {
        if (pProgress != nullptr)
            pProgress->EndProgress(SQLTranslate(u"Нет подключения к базе данных", u"BuildCRC"));
        return 0;
    }

    const CString r = sReport, v = sVisits;
    CString waiting = u"IFNULL(" + r + u".nCrc,0)=0";
    if (!bAllOrganisations)
        waiting += u" AND " + r + u".nRegionDataID=0";
    // The statements waiting are found on their own first: a save leaves one or a few, and the
    // join over the whole table, sorted, costs many times the scan that finds them.
    CxResult ids = pSQL->Query(u"SELECT " + r + u".ROWID FROM " + r + u" WHERE " + waiting + u" ORDER BY " +
                               r + u".ROWID LIMIT " + CString(kIdListLimit));
    if (ids.isValid() && ids.RowsCount() < kIdListRows) {
        if (ids.RowsCount() == 0) {
            if (pProgress != nullptr)
                pProgress->EndProgress(u"Ok");
            return 1;
        }
        CString list;
        while (ids.FetchRow(-1)) {
            if (!list.IsEmpty())
                list += u",";
            list += ids.SFieldValue(0);
        }
        waiting = r + u".ROWID IN (" + list + u")";
    }
    CString sql = u"SELECT " + r + u".nWorkPlace," + r + u".nWorker1," + r + u".nWorker2," + r +
                  u".nWorker3," + r + u".dDate," + v + u".nItem," + v + u".nClientID," + v + u".nCount," + r +
                  u".ROWID FROM " + r + u" LEFT JOIN " + v + u" ON " + v + u".nReportID=" + r +
                  u".ROWID WHERE " + waiting + u" ORDER BY " + r + u".ROWID," + v + u".nItem," + v + u".NPP";

    CxResult rows = pSQL->Query(sql);
    bool bFailed = rows.isValid() == 0;
    if (!bFailed && pProgress != nullptr && rows.RowsCount() > 0)
        pProgress->SetRange(static_cast<int>(rows.RowsCount()),
                            SQLTranslate(u"Расчет контрольных сумм", u"BuildCRC"));

    const CString cRowID = r + u".ROWID", cWorkPlace = r + u".nWorkPlace", cWorker1 = r + u".nWorker1",
                  cWorker2 = r + u".nWorker2", cWorker3 = r + u".nWorker3", cDate = r + u".dDate",
                  cItem = v + u".nItem", cClient = v + u".nClientID", cCount = v + u".nCount";
    LONG nCurrent = -1;
    std::optional<StatementCrc> crc;
    while (!bFailed && rows.FetchRow(-1)) {
        if (pProgress != nullptr)
            pProgress->Step(nullptr, 1);
        const LONG nRowID = rows.LFieldValue(cRowID);
        if (nRowID != nCurrent) {
            if (nCurrent != -1 && !StoreStatementChecksum(pSQL, nCurrent, crc->Value())) {
                bFailed = true;
                break;
            }
            nCurrent = nRowID;
            crc.emplace(rows.LFieldValue(cWorkPlace), rows.LFieldValue(cWorker1), rows.LFieldValue(cWorker2),
                        rows.LFieldValue(cWorker3), StatementDateValue(rows.SFieldValue(cDate)));
        }
        crc->AddVisit(rows.LFieldValue(cItem), rows.LFieldValue(cClient), rows.LFieldValue(cCount));
    }
    if (!bFailed && nCurrent != -1)
        bFailed = !StoreStatementChecksum(pSQL, nCurrent, crc->Value());

    if (bFailed) {
        if (pProgress != nullptr)
            pProgress->EndProgress(pSQL->GetSqlErrorString());
        return 0;
    }
    if (pProgress != nullptr)
        pProgress->EndProgress(u"Ok");
    return 1;
}
