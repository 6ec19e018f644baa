/*
 * Turns profile reads and writes into SQL text on one connection and keeps the results of recent
 * reads, keyed by that text. Integers pass through as decimal strings, so the string methods do
 * the real work. A per-user read sends the shared section to dbsettings, past the cache, and
 * otherwise builds a SELECT for CachedRead. A write first compares with what a read finds and
 * sends a REPLACE only when the row is missing or differs.
 */
#include "dbcore/sqlaccess/CxSQLProfileManager.h"

#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/sys/Clock.h"

namespace {

constexpr ULONGLONG kCacheMilliseconds = 2000;
// Already a quoted SQL literal, because the statements join it in without calling SafeSQL.
constexpr LPCTSTR kAllUsers = u"'---'";

LPCTSTR Text(LPCTSTR psz) {
    return psz != nullptr ? psz : u"";
}

bool IsShared(LPCTSTR pszSection) {
    return CString(Text(pszSection)).CompareNoCase(u"appSharedSettings") == 0;
}

CString SharedVariable(LPCTSTR pszEntry) {
    return CString(u"Shared:") + Text(pszEntry);
}

// Section and entry are joined before quoting, so the separating backslash goes through SafeSQL
// with the rest of the path.
CString PathLiteral(LPCTSTR pszSection, LPCTSTR pszEntry) {
    return SafeSQL(CString(Text(pszSection)) + u"\\" + Text(pszEntry));
}

CString Decimal(int n) {
    CString text;
    text.Format(u"%d", n);
    return text;
}

std::u16string Key(const CString& text) {
    return std::u16string(text.GetString(), static_cast<size_t>(text.GetLength()));
}

} // namespace

CxSQLProfileManager::CxSQLProfileManager(CxSQL* pSQL, LPCTSTR pszTable, LPCTSTR pszUser)
    : m_pSQL(pSQL), m_sTable(QuoteSQLName(pszTable)), m_sUser(SafeSQL(Text(pszUser))) {}

CxSQLProfileManager::~CxSQLProfileManager() = default;

// The unique key over user and path is what lets REPLACE overwrite a setting's row instead of
// adding a second one.
int CxSQLProfileManager::CheckProfileTable() {
    return RunOnCurrent(
               u"CREATE TABLE IF NOT EXISTS `profiles` (`cUser` char(32) collate ucs2_unicode_ci default "
               u"NULL, `cPath` varchar(255) collate ucs2_unicode_ci default NULL, `cValue` mediumtext "
               u"collate ucs2_unicode_ci, UNIQUE KEY `cUser` (`cUser`,`cPath`)) ENGINE=InnoDB DEFAULT "
               u"CHARSET=ucs2 COLLATE=ucs2_unicode_ci")
                   .isValid()
               ? 1
               : 0;
}

BOOL CxSQLProfileManager::CachedRead(const CString& sql, CString& value) {
    const ULONGLONG now = platform::ClockTickMs();
    // The window slides, because m_nLastRead moves on hits too: reads at 0, 1500 and 3000 ms all
    // share one cache, and only a gap of more than 2000 ms empties it. A change made over another
    // connection can therefore stay unseen while reads keep coming.
    if (now - m_nLastRead > kCacheMilliseconds)
        ClearCache();
    m_nLastRead = now;
    auto it = m_cache.find(Key(sql));
    if (it == m_cache.end()) {
        if (m_pSQL == nullptr)
            return FALSE;
        CxResult result = m_pSQL->Query(sql);
        // A failed read (a missing table) is asked again next time rather than kept.
        if (!result.isValid())
            return FALSE;
        // The row is fetched before the handle is stored, so later hits read the field without
        // fetching again. A valid result without a row is stored too, which makes a missing
        // setting a cached answer.
        result.FetchRow(-1);
        it = m_cache.emplace(Key(sql), result).first;
    }
    const CxResult& result = it->second;
    if (!result.isFetched())
        return FALSE;
    value = result.SFieldValue(LONG{0});
    return TRUE;
}

CString CxSQLProfileManager::UserSelect(LPCTSTR pszSection, LPCTSTR pszEntry) const {
    return u"SELECT `cValue` FROM " + m_sTable + u" WHERE `cUser`=" + m_sUser + u" AND `cPath`=" +
           PathLiteral(pszSection, pszEntry);
}

CString CxSQLProfileManager::AllUsersSelect(LPCTSTR pszSection, LPCTSTR pszEntry) const {
    return u"SELECT `cValue` FROM " + m_sTable + u" WHERE `cUser`=" + kAllUsers + u" AND `cPath`=" +
           PathLiteral(pszSection, pszEntry);
}

BOOL CxSQLProfileManager::Replace(const CString& user, LPCTSTR pszSection, LPCTSTR pszEntry,
                                  const CString& literal) {
    // Emptied before the statement is sent, so no later read is answered with the old row. The
    // arguments user and literal must arrive as finished SQL literals, since they are joined in
    // unchanged.
    ClearCache();
    if (m_pSQL == nullptr)
        return FALSE;
    return m_pSQL->Query(u"REPLACE " + m_sTable + u" SET `cUser`=" + user + u", `cPath`=" +
                         PathLiteral(pszSection, pszEntry) + u", `cValue`=" + literal)
                   .isValid()
               ? TRUE
               : FALSE;
}

// The default travels as text and back: -1 becomes "-1", _wtoi returns -1 and the caller gets
// 4294967295. Stored text without a leading number yields 0, not the default.
UINT CxSQLProfileManager::GetProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nDefault) {
    return static_cast<UINT>(_wtoi(GetProfileString(pszSection, pszEntry, Decimal(nDefault))));
}

CString CxSQLProfileManager::GetProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault) {
    if (IsShared(pszSection))
        return GetDBVariable(m_pSQL, SharedVariable(pszEntry), Text(pszDefault));
    CString value;
    return CachedRead(UserSelect(pszSection, pszEntry), value) ? value : CString(Text(pszDefault));
}

BOOL CxSQLProfileManager::WriteProfileInt(LPCTSTR pszSection, LPCTSTR pszEntry, int nValue) {
    return WriteProfileString(pszSection, pszEntry, Decimal(nValue));
}

BOOL CxSQLProfileManager::WriteProfileString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue) {
    const CString value(Text(pszValue));
    CString stored;
    // Skipped only when a row already holds the value: a missing row is written even when the
    // value equals what a read would give by default.
    if (IsShared(pszSection)) {
        if (ReadDBVariable(m_pSQL, SharedVariable(pszEntry), stored) && stored == value)
            return TRUE;
        ClearCache();
        return SetDBVariable(m_pSQL, SharedVariable(pszEntry), value) ? TRUE : FALSE;
    }
    if (CachedRead(UserSelect(pszSection, pszEntry), stored) && stored == value)
        return TRUE;
    return Replace(m_sUser, pszSection, pszEntry, SafeSQL(value));
}

// Both outputs are cleared, so a caller that ignores the FALSE finds a null pointer and zero
// bytes.
BOOL CxSQLProfileManager::GetProfileBinary(LPCTSTR, LPCTSTR, LPBYTE* ppData, UINT* pBytes) {
    if (ppData != nullptr)
        *ppData = nullptr;
    if (pBytes != nullptr)
        *pBytes = 0;
    return FALSE;
}

BOOL CxSQLProfileManager::WriteProfileBinary(LPCTSTR pszSection, LPCTSTR pszEntry, LPBYTE, UINT) {
    ClearCache();
    if (CPelmarApp* pApp = g_pThisAPP) {
        CString text = SQLTranslate(u"Двоичное значение профиля «{path}» не сохраняется в базе данных",
                                    u"CxSQLProfileManager::WriteProfileBinary");
        // The path is put in after translation, so the text to translate stays the same for every
        // setting.
        text.Replace(u"{path}", CString(Text(pszSection)) + u"\\" + Text(pszEntry));
        pApp->AddErrorMessage(text);
    }
    return FALSE;
}

CString CxSQLProfileManager::GetAllUsersString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszDefault) {
    CString value;
    return CachedRead(AllUsersSelect(pszSection, pszEntry), value) ? value : CString(Text(pszDefault));
}

BOOL CxSQLProfileManager::WriteAllUsersString(LPCTSTR pszSection, LPCTSTR pszEntry, LPCTSTR pszValue) {
    const CString value(Text(pszValue));
    CString stored;
    if (CachedRead(AllUsersSelect(pszSection, pszEntry), stored) && stored == value)
        return TRUE;
    return Replace(kAllUsers, pszSection, pszEntry, SafeSQL(value));
}
