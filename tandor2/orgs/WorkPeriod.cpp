/*
 * Decides whether a document's date is open for editing, and keeps and builds the closing codes
 * that set the range. A code is reduced to its digits, the first eight of which are the period's
 * first day; StoreWorkPeriod saves them with a signature, and GetWorkPeriodStart accepts the saved
 * digits only when the signature matches. GetWorkPeriodEnd adds the configured length, and
 * IsDateInWorkPeriod puts these together. BuildCloseCode stands apart from the stored period: it
 * makes a code from the statements in the current database.
 */
#include "tandor2/orgs/WorkPeriod.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/xCfgBase2.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/core/Digest.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/shell/Configuration.h"

#include <cmath>

namespace {

// Used when the deployment sets no signing key. Codes themselves never depend on the key.
constexpr LPCTSTR kBuiltInSignText = u"Tk";
// Sets off the day, the owner and the application name in the checksum text: every installation
// must use the same one, or codes would not verify between them.
constexpr LPCTSTR kCodeTextSeparator = u"|";

// Covers all the digits, the checksum's as well as the day's. A change of the signing key makes an
// already stored period count as none until a code is stored again.
CString PeriodSignature(const CString& digits) {
    CString key = xCfgBase2::GetSigningKey();
    if (key.IsEmpty())
        key = kBuiltInSignText;
    return CalcSHA256HexOfText(digits + key);
}

xConfiguration* Configuration() {
    // The cast gives null for a configuration of another class, and GetWorkPeriodMonths then
    // answers 0.
    return g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
}

CxOleDateTime InvalidDate() {
    CxOleDateTime date;
    date.SetStatus(COleDateTime::invalid);
    return date;
}

// The calendar day of a date: documents carry days, and "now" carries a time of day.
CxOleDateTime DayOf(const COleDateTime& date) {
    // The whole part of a DATE is the day: 45292.75, 1 January 2024 at 18:00, becomes 45292.
    return CxOleDateTime(static_cast<DATE>(std::floor(static_cast<DATE>(date))));
}

} // namespace

int GetWorkPeriodMonths() {
    xConfiguration* pConfig = Configuration();
    return pConfig != nullptr ? pConfig->m_Periods.ClosePeriod : 0;
}

// "A-2024-0301-77" gives "2024030177". Null gives an empty text.
CString DigitsOnly(LPCTSTR pszText) {
    CString digits;
    for (LPCTSTR p = pszText; p != nullptr && *p != 0; ++p) {
        if (*p >= u'0' && *p <= u'9')
            digits += *p;
    }
    return digits;
}

// A null code means the stored period, but an empty one counts as given and simply holds no valid
// day.
CxOleDateTime GetWorkPeriodStart(LPCTSTR pszCode, CString* pSign) {
    CString text;
    if (pszCode != nullptr)
        text = pszCode;
    else if (g_pThisAPP != nullptr)
        text = g_pThisAPP->GetAllUsersString(u"Key", u"SCPeriod", u"");
    const CString digits = DigitsOnly(text);
    const CString sign = PeriodSignature(digits);
    // Set before the trust check, so the caller gets the signature even when the date returned is
    // invalid.
    if (pSign != nullptr)
        *pSign = sign;
    bool bTrusted = pszCode != nullptr;
    if (!bTrusted && g_pThisAPP != nullptr)
        bTrusted = g_pThisAPP->GetAllUsersString(u"Key", u"SCPeriodSign", u"") == sign;
    if (!bTrusted)
        return InvalidDate();
    // Digits "2024030177" give day "20240301" and then "2024-03-01"; the digits after the eighth
    // are signed but not read here.
    const CString day = digits.Left(8);
    const CString sql = day.Left(4) + u"-" + day.Mid(4, 2) + u"-" + day.Mid(6, 2);
    CxOleDateTime date = InvalidDate();
    if (!date.ParseSQLDateTime(sql) || date.GetStatus() != COleDateTime::valid)
        return InvalidDate();
    return date;
}

// The digits go in as a given code, so this checks the day and gets the signature in one call.
bool StoreWorkPeriod(const CString& digits) {
    CString sign;
    if (GetWorkPeriodStart(digits, &sign).GetStatus() != COleDateTime::valid || g_pThisAPP == nullptr)
        return false;
    // The signature is written first, and the digits only if that succeeded. Should the second
    // write fail, the new signature does not fit different digits still stored, and the period
    // reads as none.
    return g_pThisAPP->WriteAllUsersString(u"Key", u"SCPeriodSign", sign) &&
           g_pThisAPP->WriteAllUsersString(u"Key", u"SCPeriod", digits);
}

CxOleDateTime GetWorkPeriodEnd(const CxOleDateTime& firstDay) {
    if (firstDay.GetStatus() != COleDateTime::valid)
        return InvalidDate();
    // SetEndRange changes the date it is called on, hence the copy.
    CxOleDateTime last = firstDay;
    last.SetEndRange(GetWorkPeriodMonths());
    return last;
}

namespace {

// Why no date is taken for want of a period, and how a workstation gets one.
CString WorkPeriodMissingText() {
    CString text = SQLTranslate(u"Нет данных о рабочем периоде", u"msgWorkPeriodMissed");
    // StoreWorkPeriod refuses digits without a valid day, so a value that is stored and still
    // gives no period is put down to its signature.
    if (g_pThisAPP != nullptr && !g_pThisAPP->GetAllUsersString(u"Key", u"SCPeriod", u"").IsEmpty())
        text +=
            u"\n" + SQLTranslate(u"Сохраненный рабочий период не подтвержден подписью этого развёртывания: "
                                 u"он изменен вручную или пришел с резервной копией другого развёртывания.",
                                 u"msgWorkPeriodUnsigned");
    text +=
        u"\n" + SQLTranslate(u"Рабочий период подчиненной организации задает код закрытия периода от ее "
                             u"головной организации: введите очередной код в «Услуги» → «Закрытие периода». "
                             u"Развёртыванию без головной организации рабочий период не нужен: его "
                             u"конфигурация задает отрицательный ClosePeriod.",
                             u"msgWorkPeriodHowTo");
    return text;
}

} // namespace

BOOL IsDateInWorkPeriod(const COleDateTime& date) {
    const CxOleDateTime day(date);
    if (day.GetStatus() != COleDateTime::valid)
        return FALSE;
    // Stands before the test for a negative length, so future dates are refused even where no
    // period applies. The time of day counts: a moment later today is still in the future.
    if (COleDateTime::GetCurrentTime() < date)
        return FALSE;
    // Negative means no period is needed, 0 that no length is set, and a positive number is the
    // length in months.
    const int nMonths = GetWorkPeriodMonths();
    if (nMonths < 0)
        return TRUE;
    if (nMonths == 0) {
        // Every date would be refused: say why rather than leave the user guessing.
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(
                SQLTranslate(u"В конфигурации не задана продолжительность рабочего периода",
                             u"msgWorkPeriodLengthMissed"));
        return FALSE;
    }
    const CxOleDateTime first = GetWorkPeriodStart();
    if (first.GetStatus() != COleDateTime::valid) {
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(WorkPeriodMissingText());
        return FALSE;
    }
    // Judged by day, so a document of 18:00 on the last day is treated like one of midnight.
    return DayOf(date).Between(first, GetWorkPeriodEnd(first)) ? TRUE : FALSE;
}

// The checksum starts at 0xFFFFFFFF, takes in each statement's nCrc and then the day, owner and
// application name. With no earlier statements it covers that text alone, so a code still results.
CString BuildCloseCode(LONG nOrgID, const COleDateTime& firstDay) {
    const CxOleDateTime day(firstDay);
    CxSQL* pSQL = CurrentSQL();
    if (day.GetStatus() != COleDateTime::valid || pSQL == nullptr || g_pTableDailyReport == nullptr)
        return CString();
    const CString r = g_pTableDailyReport->GetTableName();
    CString sql = u"SELECT " + r + u".nCrc FROM " + r + u" WHERE " + r + u".dDate<'" + day.SQLDate() + u"'";
    if (nOrgID != -1) {
        CString org;
        org.Format(u" AND %s.nRegionDataID=%d", r.GetString(), static_cast<int>(nOrgID));
        sql += org;
    }
    // A running checksum depends on the order of its input, so the rows need a fixed one. Folder
    // rows are left out.
    sql += u" AND NOT " + r + u".bIsFolder ORDER BY " + r + u".ROWID";
    CxResult rows = pSQL->Query(sql);
    if (!rows.isValid())
        return CString();

    UINT nCrc = 0xFFFFFFFFu;
    while (rows.FetchRow(-1)) {
        const auto bits = static_cast<UINT>(rows.LFieldValue(LONG{0}));
        // Lowest byte first, spelled out so that the result does not depend on the machine's byte
        // order: 0x12345678 goes in as 78 56 34 12.
        const BYTE bytes[4] = {static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8),
                               static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 24)};
        nCrc = CalcCrc(bytes, sizeof bytes, nCrc);
    }
    CString owner, app;
    if (xCfgBase2* pConfig = g_pThisAPP != nullptr ? g_pThisAPP->GetConfig() : nullptr) {
        owner = pConfig->m_SCOwner;
        app = pConfig->m_AppName;
    }
    const CString text = day.SQLDate() + kCodeTextSeparator + owner + kCodeTextSeparator + app;
    nCrc = CalcCrc(text.GetString(), nCrc);

    CString code = day.Format(u"A-%Y-%m%d-");
    CString number;
    // Printed as unsigned, so the number has no minus sign, which DigitsOnly would drop. For 1
    // March 2024 and checksum 77 the code is "A-2024-0301-77".
    number.Format(u"%u", nCrc);
    return code + number;
}
