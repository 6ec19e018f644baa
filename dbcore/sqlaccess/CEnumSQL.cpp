/*
 * Loads and stores enumerations in database tables, and builds the LIKE conditions and suggestion
 * lists for text typed by the user. An enumeration registers itself when constructed and reads its
 * rows in a later start-up pass; SQLSave rewrites its directory as a whole, while SQLReplaceData
 * writes only the entries whose rows are absent or differ. Descriptions double as data there, as
 * "column=value" lists that supply further columns. The completion manager turns the typed text
 * into a prefix query through LikePattern and hands the resulting words to the control.
 */
#include "dbcore/sqlaccess/CEnumSQL.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "dbcore/sqlforms/CxSQLFilter.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CAutoCompleteControl.h"
#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

using Assignments = std::vector<std::pair<CString, CString>>;

// "col=value,col=value": empty entries skipped, nothing trimmed.
Assignments ParseAssignments(const CString& desc) {
    // "a=1,,b=x=y,c" gives (a, 1) and (b, x=y): the first "=" splits an entry, and one without "="
    // is dropped. A value therefore cannot contain a comma. "=5" yields an empty column name,
    // which IsPlainColumnName refuses.
    Assignments out;
    int start = 0;
    while (start <= desc.GetLength()) {
        int end = desc.Find(u',', start);
        if (end < 0)
            end = desc.GetLength();
        const CString entry = desc.Mid(start, end - start);
        const int eq = entry.Find(u'=');
        if (!entry.IsEmpty() && eq >= 0)
            out.emplace_back(entry.Left(eq), entry.Mid(eq + 1));
        start = end + 1;
    }
    return out;
}

CString Decimal(int n) {
    CString text;
    text.Format(u"%d", n);
    return text;
}

// Letters, digits and "_" only: a name read from the table must not change the statement.
bool IsPlainColumnName(const CString& name) {
    if (name.IsEmpty())
        return false;
    for (int i = 0; i < name.GetLength(); ++i)
        if (!IsSQLNameChar(name[i]))
            return false;
    return true;
}

bool IsSingleBit(int id) {
    if (id <= 0)
        return false;
    // Subtracting one flips the lowest set bit and those below it: 8 & 7 is 0, but 6 & 5 is 4, so
    // 6 is refused.
    return (id & (id - 1)) == 0;
}

} // namespace

// ---- CEnumSQL

void CEnumSQL::CSelfRegisterObjectEnumSQL::Init(int bFirstPass) {
    // The first pass only joins the group; loading waits for a later pass and is skipped while the
    // directory type is -1.
    if (bFirstPass)
        JoinGroup(srgAfterDatabase);
    else if (m_pEnum != nullptr && m_pEnum->GetDirType() != -1)
        m_pEnum->SQLLoad();
}

CEnumSQL::CEnumSQL() : m_pRegistration(std::make_unique<CSelfRegisterObjectEnumSQL>(this)) {
    // Joined at once, so an enumeration made after the start-up pass still loads after login.
    m_pRegistration->Init(1);
}

CEnumSQL::~CEnumSQL() = default;

void CEnumSQL::SetMode(ENUMMODE mode, LPCTSTR pszTable, int nDirType) {
    m_nDirType = nDirType;
    m_sTable = pszTable != nullptr ? pszTable : u"";
    CEnum::SetMode(mode);
}

bool CEnumSQL::SQLLoad() {
    CxSQL* pSQL = CurrentSQL();
    // Having no connection counts as success and leaves the entries as they are, unlike in
    // SQLSave.
    if (pSQL == nullptr)
        return true;
    CxResult rows = pSQL->Query(u"SELECT * FROM " + QuoteSQLName(m_sTable) + u" WHERE nDirType=" +
                                Decimal(m_nDirType) + u" ORDER BY nID");
    if (!rows.isValid())
        return false; // a failed query is a failure, not an empty directory
    bool bRejected = false;
    for (LONG r = 0; rows.FetchRow(r); ++r) {
        const int id = rows.LFieldValue(u"nID");
        const CString name = rows.SFieldValue(u"cName");
        const CString desc = rows.SFieldValue(u"cDesc");
        if (GetMode() == emNumber) {
            // In number mode the table wins: an entry with the same key takes the row's title,
            // name and description, and a new key is added. Entries without a row stay.
            ELSTR* pItem = Find(id);
            if (pItem == nullptr)
                pItem = Add(id, name, desc, name);
            pItem->Title = name;
            pItem->Name = name;
            pItem->Desc = desc;
        } else if (GetMode() == emBit) {
            if (id == 0) {
                bRejected = true;
                continue;
            }
            // In bit mode an existing entry wins and the row is ignored without counting as
            // rejected.
            if (Find(id) != nullptr)
                continue;
            // After the first rejected row no further bits are added, though the loop runs on.
            // Entries added before it remain, and the caller gets false.
            if (bRejected)
                continue;
            // A new key must be one bit that no entry uses yet. With keys 1 and 2 present, 4 is
            // accepted and 6 is rejected.
            bool bClash = !IsSingleBit(id);
            for (POSITION pos = InitScan(); !bClash && ScanNext(pos);)
                bClash = (Current(pos)->key & id) != 0;
            if (bClash) {
                bRejected = true;
                continue;
            }
            Add(id, name, desc, name);
        }
    }
    return !bRejected;
}

bool CEnumSQL::SQLSave() {
    CxSQL* pSQL = CurrentSQL();
    if (pSQL == nullptr || !pSQL->StartTransaction())
        return false;
    // Delete and insert share one transaction, so a failure in either brings the old rows back.
    // Only rows of this directory type are removed, as other directories may share the table.
    if (!pSQL->Query(u"DELETE FROM " + QuoteSQLName(m_sTable) + u" WHERE nDirType=" + Decimal(m_nDirType))
             .isValid()) {
        pSQL->Rollback();
        return false;
    }
    bool ok = true;
    {
        CDXRecordSQL record(pSQL, m_sTable, 0);
        bool bAny = false;
        for (POSITION pos = InitScan(); ScanNext(pos);) {
            const auto* pEntry = Current(pos);
            // Each entry starts its own record with Push, and all of them are sent by the single
            // ApplyDXRecordAction call after the loop.
            record.Push();
            record.SetFieldValue(u"nID", static_cast<LONG>(pEntry->key));
            record.SetFieldValue(u"cName", pEntry->value.Title.GetString());
            record.SetFieldValue(u"cDesc", pEntry->value.Desc.GetString());
            record.SetFieldValue(u"nDirType", static_cast<LONG>(m_nDirType));
            bAny = true;
        }
        // An empty enumeration has nothing to insert; the delete alone is committed and leaves the
        // directory empty.
        if (bAny)
            ok = record.ApplyDXRecordAction(eaAddRecord, nullptr, DXSQL_MAX_STATEMENT) != FALSE;
    }
    if (ok && pSQL->Commit())
        return true;
    pSQL->Rollback();
    return false;
}

// Brings the rows keyed by pszKey in line with the entries, taking the title for pszName and the
// other columns from the descriptions. It runs in three steps: check the column names, read the
// existing rows, write what is absent or different. There is no transaction here, and one failed
// write does not stop the rest; it only turns the result to false.
bool CEnumSQL::SQLReplaceData(LPCTSTR pszKey, LPCTSTR pszName) {
    CxSQL* pSQL = CurrentSQL();
    if (pSQL == nullptr || GetCount() == 0)
        return pSQL != nullptr;
    const CString key(pszKey);
    const CString nameColumn(pszName);

    // Columns by lower-case name, keeping the letter case last met. The descriptions are data any
    // workstation may have written: one name that is not a plain column name stops everything.
    std::map<CString, CString> columns;
    CString condition;
    for (POSITION pos = InitScan(); ScanNext(pos);) {
        const auto* pEntry = Current(pos);
        for (const auto& [column, value] : ParseAssignments(pEntry->value.Desc)) {
            if (!IsPlainColumnName(column)) {
                if (CPelmarApp* pApp = g_pThisAPP) {
                    CString text = SQLTranslate(u"Недопустимое имя поля «{column}» в описании элемента "
                                                u"справочника таблицы {table}",
                                                u"msgEnumInvalidColumnName");
                    text.Replace(u"{column}", SafeXML(column));
                    text.Replace(u"{table}", SafeXML(m_sTable));
                    pApp->AddErrorMessage(text);
                }
                return false;
            }
            CString lower(column);
            lower.MakeLower();
            columns[lower] = column;
        }
        if (!condition.IsEmpty())
            condition += u" OR ";
        // Keys 1 and 2 give "key=1 OR key=2". The early return for an empty enumeration guarantees
        // at least one term, so the WHERE clause is never left blank.
        condition += QuoteSQLName(key) + u"=" + Decimal(pEntry->key);
    }
    CString select;
    for (const auto& [lower, column] : columns)
        select += QuoteSQLName(column) + u",";
    select += QuoteSQLName(key) + u"," + QuoteSQLName(nameColumn);

    // Writes one entry as a replace, with only the columns its own description names plus the key
    // and the title.
    auto write = [&](const ELSTR& item, int id) {
        CDXRecordSQL record(pSQL, m_sTable, 0);
        for (const auto& [column, value] : ParseAssignments(item.Desc))
            record.SetFieldValue(column, value.GetString());
        record.SetFieldValue(key, static_cast<LONG>(id));
        record.SetFieldValue(nameColumn, item.Title.GetString());
        return record.ApplyDXRecordAction(eaReplaceRecord, nullptr, DXSQL_MAX_STATEMENT) != FALSE;
    };

    bool ok = true;
    // Keys that came back from the query. Those left out are written in the last loop, which after
    // a failed query means all entries.
    std::set<int> seen;
    CxResult rows =
        pSQL->Query(u"SELECT " + select + u" FROM " + QuoteSQLName(m_sTable) + u" WHERE " + condition);
    for (LONG r = 0; rows.isValid() && rows.FetchRow(r); ++r) {
        const int id = rows.LFieldValue(key);
        seen.insert(id);
        ELSTR* pItem = Find(id);
        if (pItem == nullptr)
            continue;
        // A NULL column never equals a value, so such a row is written again.
        bool bCurrent =
            rows.RSFieldValue(nameColumn) != nullptr && rows.SFieldValue(nameColumn) == pItem->Title;
        // Values are compared as text, so a stored 1 against a described "01" counts as different
        // and the row is written.
        for (const auto& [column, value] : ParseAssignments(pItem->Desc)) {
            if (!bCurrent)
                break;
            bCurrent = rows.RSFieldValue(column) != nullptr && rows.SFieldValue(column) == value;
        }
        if (!bCurrent && !write(*pItem, id))
            ok = false;
    }
    for (POSITION pos = InitScan(); ScanNext(pos);) {
        const auto* pEntry = Current(pos);
        if (!seen.count(pEntry->key) && !write(pEntry->value, pEntry->key))
            ok = false;
    }
    return ok;
}

// ---- CSQLAutoComplete

IMPLEMENT_DYNAMIC(CSQLAutoComplete, CAutoCompleteManager)

namespace {

// Puts "!" before the LIKE wildcards and before "!" itself, so typed text matches literally: "a_b"
// becomes "a!_b". It relies on the ESCAPE '!' clause that LikePattern appends.
void AppendLiteral(CString& pattern, LPCTSTR pszText, int nLength) {
    for (int i = 0; i < nLength; ++i) {
        if (pszText[i] == u'!' || pszText[i] == u'%' || pszText[i] == u'_')
            pattern += u'!';
        pattern += pszText[i];
    }
}

} // namespace

// In the words form the words must occur in the given order with anything between them: "red  box"
// becomes "%red%box%", the doubled space adding nothing. The contains form gives "%red  box%" with
// its spaces kept, and the remaining form is a prefix match. Empty or null text ends up as a
// pattern of wildcards alone, which matches every non-null value.
CString LikePattern(LPCTSTR pszText, LikeForm form) {
    const CString text(pszText != nullptr ? pszText : u"");
    CString pattern;
    if (form == likeWords) {
        for (int start = 0; start < text.GetLength();) {
            int end = text.Find(u' ', start);
            if (end < 0)
                end = text.GetLength();
            if (end > start) {
                pattern += u'%';
                AppendLiteral(pattern, text.GetString() + start, end - start);
            }
            start = end + 1;
        }
    } else {
        if (form == likeContains)
            pattern += u'%';
        AppendLiteral(pattern, text.GetString(), text.GetLength());
    }
    return SafeSQL(pattern + u"%") + u" ESCAPE '!'";
}

// Finds rows by the text as displayed, where a field may hide a backtick and what follows it. For
// such a field "Bolt" matches both "Bolt" and "Bolt`17", and the added ordering puts the exact
// match first.
void WhereShownText(CxExecuter& ex, CxField* pField, const CString& text, LPCTSTR pszOperator) {
    const CString column = ex.RegisterField(pField);
    const CString exact = column + u"=" + SafeSQL(text);
    // Passing a lone backtick through ShownText tests whether the field hides anything. If it
    // comes back unchanged, or the text itself holds a backtick, only equality is used.
    if (pField == nullptr || pField->ShownText(u"`") == u"`" || text.Find(u'`') >= 0) {
        ex.AWhere(exact, pszOperator);
        return;
    }
    ex.AOrder(u"(" + exact + u") DESC");
    ex.AWhere(exact + u" OR " + column + u" LIKE " + LikePattern(text + u"`", likePrefix), pszOperator);
}

// Returns the previous filter so that a caller can put it back; the pointer is only stored here,
// not deleted.
CxSQLFilter* CSQLAutoComplete::SetSQLFilter(CxSQLFilter* pFilter) {
    return std::exchange(m_pFilter, pFilter);
}

BOOL CSQLAutoComplete::OnEditBoxChange(CAutoCompleteControl* pControl, LPCWSTR pszText, CPoint pt) {
    // Without a table there is nothing to query. Absent settings count as enabled.
    if (m_pTable == nullptr ||
        (cfgAutoCompleteParam != nullptr && !cfgAutoCompleteParam->EnablePopupMenu.Get()))
        return 0;
    CxExecuter executer(m_pTable);
    if (m_pFilter != nullptr) {
        const CString condition = m_pFilter->OnApplyFilter(&executer, 0);
        if (!condition.IsEmpty())
            executer.AWhere(condition, u"AND");
    }
    const DWORD kName = static_cast<DWORD>(ftSelect);
    const DWORD kFolder = static_cast<DWORD>(ftFolder);
    const CString name = executer.ASel(kName);
    executer.AWhere(executer.RegisterField(kName) + u" LIKE " + LikePattern(pszText, likePrefix), u"AND");
    // IFNULL turns a NULL folder flag into 0, so such rows are still offered; a bare NOT on NULL
    // would drop them.
    if (m_pTable->FindField(kFolder) != nullptr)
        executer.AWhere(u"NOT IFNULL(" + executer.RegisterField(kFolder) + u",0)", u"AND");
    // The limit counts rows, not words, so fewer than ten words may remain once repeats are
    // dropped.
    executer.SLimit(u"10");
    executer.AOrder(kName, CxExecuter::orderAsc);

    std::vector<CString> words;
    if (executer.ExecSelect(CxSQL::GetAppConnection())) {
        CxField* pName = m_pTable->FindField(kName);
        for (LONG r = 0; executer.FetchRow(r); ++r) {
            const CString stored = executer.SFieldValue(static_cast<LONG>(0));
            const CString word = pName != nullptr ? pName->ShownText(stored) : stored;
            // Different stored values can show the same text, such as "Bolt`1" and "Bolt`2".
            // Sorting by name brings them together, so comparing with the last word is enough
            // here.
            if (words.empty() || words.back() != word)
                words.push_back(word);
        }
    }
    // Each CRC is seeded with the running value, so the signature depends on the words and their
    // order. With no words it keeps its starting value.
    UINT signature = 0xFFFFFFFF;
    for (const CString& word : words)
        signature += CalcCrc(word.GetString(), signature);
    if (pControl == nullptr)
        return 0;
    // The words are passed on only if the control accepts the new list for this signature, but
    // ACCAddDone closes the sequence either way.
    if (pControl->ACCAddBegin(pt, signature)) {
        for (const CString& word : words)
            pControl->ACCAddWord(word);
    }
    pControl->ACCAddDone();
    return 0;
}
