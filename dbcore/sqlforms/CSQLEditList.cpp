/*
 * Turns a typed list of names into directory rows and stores them as links of an owner. Load only
 * writes text and marks it dirty; CheckList splits the text, resolves each token through Find and
 * fills m_items and m_sError. Typing starts a timer that ends in CheckList, and GetCount checks on
 * demand while m_bDirty is set. Save runs CheckList with adding allowed inside its own
 * transaction, then replaces the link rows from m_items. The fields must be set through Init
 * before Load or Save does any work.
 */
#include "dbcore/sqlforms/CSQLEditList.h"

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CAutoCompleteManager.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"

#include <map>

IMPLEMENT_DYNAMIC(CSQLEditList, CFlatEdit)

BEGIN_MESSAGE_MAP(CSQLEditList, CFlatEdit)
ON_WM_TIMER()
ON_CONTROL_REFLECT_EX(EN_CHANGE, &CSQLEditList::OnChange)
END_MESSAGE_MAP()

namespace {

constexpr LPCWSTR kAlias = u"{CSQLEditList}";

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

// The column name alone, fit to follow the join alias and to name a field of a record.
CString ColumnOf(CxField* pField) {
    return FieldNameFromFull(pField->GetUpdateSQLFieldName());
}

// The separator goes in only between entries, so a list starts without one.
void Join(CString& list, const CString& name, LPCWSTR pszSeparator) {
    if (!list.IsEmpty())
        list += pszSeparator;
    list += name;
}

} // namespace

void CSQLEditList::Init(CxField* pOwnerKeyField, CxField* pItemField, CxField* pNameField) {
    m_pOwnerField = pOwnerKeyField;
    m_pItemField = pItemField;
    // Without a name field the directory set earlier stays in use.
    if (pNameField != nullptr)
        SetDirKeyField(pNameField);
}

void CSQLEditList::SetDirKeyField(CxField* pNameField) {
    m_pNameField = pNameField;
    // The ids in m_items belong to the directory they were looked up in, so another directory
    // calls for a new check.
    m_bDirty = 1;
}

void CSQLEditList::SetEditDirty() {
    if (GetSafeHwnd() != nullptr) {
        // Each change restarts the delay, so the check runs once typing pauses: changes at 0 and
        // 600 ms give one check at about 1600 ms.
        KillTimer(kSQLEditListTimer);
        SetTimer(kSQLEditListTimer, kSQLEditListDelay, nullptr);
    }
    m_bDirty = 1;
}

BOOL CSQLEditList::OnChange() {
    OnEnChange();
    return FALSE; // the parent hears of the change too
}

void CSQLEditList::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kSQLEditListTimer) {
        // CheckList kills the timer first, which makes it fire once per pause. Adding is off here,
        // so half-typed names never reach the directory.
        CheckList(1, 0);
        return;
    }
    CFlatEdit::OnTimer(nIDEvent);
}

int CSQLEditList::GetCount() {
    if (m_bDirty)
        CheckList(0, 0);
    return static_cast<int>(m_items.GetCount());
}

int CSQLEditList::Load(LPCWSTR pszKey) {
    // The items are not filled here; the next check resolves the loaded text, even if the query
    // below is skipped.
    m_bDirty = 1;
    CString text;
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL != nullptr && m_pOwnerField != nullptr && m_pItemField != nullptr && m_pNameField != nullptr &&
        m_pOwnerField->GetTable() != nullptr && m_pNameField->GetTable() != nullptr) {
        CxExecuter ex(m_pOwnerField->GetTable());
        ex.AWhere(ex.RegisterField(m_pOwnerField) + u"=" + SafeSQL(pszKey != nullptr ? pszKey : u""), u"AND");
        // The link row holds the ROWID of its directory row. The alias keeps the directory's
        // columns apart from those of the link table.
        ex.ExtJoin(m_pNameField->GetTable(), kAlias,
                   CString(kAlias) + u".ROWID=" + m_pItemField->GetUpdateSQLFieldName(), 1);
        const CString name = CString(kAlias) + u"." + ColumnOf(m_pNameField);
        ex.AOrder(name);
        const CString column = ex.ASel(name, u"cListName");
        CxResult rows = pSQL->Query(ex.GetSelectSQL());
        CAutoCompleteManager* pManager = ACCGetAutoCompleteManager();
        const CString separator = pManager != nullptr ? CString(pManager->GetAutoAddString()) : CString();
        for (LONG r = 0; rows.FetchRow(r); ++r) {
            // A link whose name comes back empty adds nothing, so no doubled separator gets into
            // the text.
            const CString value = rows.SFieldValue(column);
            if (!value.IsEmpty())
                Join(text, value, separator);
        }
    }
    if (GetSafeHwnd() != nullptr)
        SetWindowText(text);
    return 1;
}

// Expects m_pNameField to be set, which the loop in CheckList ensures. Only the first matching row
// counts, and sStored is left alone when there is none.
long CSQLEditList::Find(const CString& sName, CString& sStored) {
    CxExecuter* ex = m_pNameField->FindRecordsWhere(sName);
    // A NULL folder mark counts as 0, so such a row is still accepted as an ordinary one.
    // Directories without a folder field skip the condition.
    if (CxField* pFolder = m_pNameField->GetTable()->FindField(static_cast<DWORD>(ftFolder)))
        ex->AWhere(u"NOT IFNULL(" + ex->RegisterField(pFolder) + u",0)", u"AND");
    // -1 stands for no group, and the whole directory is searched.
    if (m_nGroupID != -1)
        ex->AWhere(u"nGroupID=" + LongToString(static_cast<LONG>(m_nGroupID)), u"AND");
    const CString column = ex->ASel(m_pNameField);
    CxResult rows = ex->GetResult();
    if (!rows.FetchRow(0))
        return 0;
    sStored = rows.SFieldValue(column);
    return rows.LFieldValue(u"ROWID");
}

BOOL CSQLEditList::AddName(const CString& sName) {
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr)
        return FALSE;
    CDXRecordSQL record(pSQL, m_pNameField->GetTable());
    record.SetFieldValue(ColumnOf(m_pNameField), sName.GetString());
    // The new row gets the group that Find filters by; otherwise the second look in CheckList
    // would miss it.
    if (m_nGroupID != -1)
        record.SetFieldValue(u"nGroupID", static_cast<LONG>(m_nGroupID));
    return record.ApplyDXRecordAction(eaAddRecord, nullptr);
}

int CSQLEditList::CheckList(int, int bAdd) {
    // A check started by GetCount or Save makes a pending timed one needless.
    if (GetSafeHwnd() != nullptr)
        KillTimer(kSQLEditListTimer);
    // A disabled edit counts as correct without a look at its text; m_items, m_sError and m_bDirty
    // keep their values.
    if (GetSafeHwnd() != nullptr && !IsWindowEnabled())
        return 1;
    m_items.RemoveAll();
    // Cleared before the parent is told below, so a handler that calls GetCount reads these items
    // instead of starting another check.
    m_bDirty = 0;
    // Names that could still be added take the places -1, -2 and so on. They cannot collide with
    // row ids, which are above 0, yet GetCount includes them.
    int nNextPlace = -1;
    CString notFound;
    CString repeated;
    std::map<CString, long> seen; // exact texts of this check

    CString text;
    if (GetSafeHwnd() != nullptr)
        GetWindowText(text);
    const CString delimiters = ACCGetDelimiterString();
    int nStart = 0;
    const int nLength = text.GetLength();
    // With ";" as a delimiter, "A;B" has length 3: the tokens are 0 to 1 and 2 to 3, then nStart
    // is 4 and the loop ends. "A;" gives a last empty token, which is skipped, as is the single
    // one of an empty text.
    while (nStart <= nLength && m_pNameField != nullptr) {
        int nEnd = nStart;
        while (nEnd < nLength && delimiters.Find(text[nEnd]) < 0)
            ++nEnd;
        CString token = text.Mid(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        token.Trim();
        if (token.IsEmpty())
            continue;
        // Catches a text given twice, whether it was found or not, without another query.
        if (seen.count(token) != 0) {
            Join(repeated, token, u",  ");
            continue;
        }
        // At most two rounds: the first may insert the name, and the second reads back its id and
        // stored text.
        for (int nAttempt = 0;; ++nAttempt) {
            CString stored;
            const long nID = Find(token, stored);
            if (nID > 0) {
                CString already;
                // Two different texts can lead to the same row; the id shows the repeat that the
                // text comparison misses.
                if (m_items.Lookup(static_cast<int>(nID), already)) {
                    Join(repeated, token, u", ");
                } else {
                    m_items.SetAt(static_cast<int>(nID), stored);
                    seen[token] = nID;
                }
                break;
            }
            if (m_bAutoAdd && nAttempt == 0 && bAdd) {
                // A failed insert is found on no second look: the name is then not found.
                AddName(token);
                continue;
            }
            // While adding is only possible later, an unknown name is no error. It takes a place
            // and the check can still return 1.
            if (m_bAutoAdd && !bAdd) {
                m_items.SetAt(nNextPlace--, CString());
            } else {
                Join(notFound, token, u", ");
            }
            // Remembered as well, so a second unknown name of the same text is reported as
            // repeated.
            seen[token] = -1;
            break;
        }
    }

    int nResult = 1;
    m_sError.Empty();
    if (!notFound.IsEmpty() || !repeated.IsEmpty()) {
        nResult = 0;
        // The line feed is there even if one part is empty, so the two parts can always be told
        // apart.
        m_sError = notFound + u"\n" + repeated;
    }
    if (GetSafeHwnd() != nullptr) {
        // SendMessage returns only after the parent has handled it, so the items and the error
        // text must be complete by now.
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(WM_LISTCHECKED, 0, 0);
        SetDrawFlags(nResult ? 0 : 2, 2);
    }
    return nResult;
}

int CSQLEditList::Save(LPCWSTR pszKey, int bCheckEnabled) {
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr || m_pOwnerField == nullptr || m_pItemField == nullptr || m_pNameField == nullptr ||
        m_pOwnerField->GetTable() == nullptr)
        return 0;
    const CString key = pszKey != nullptr ? pszKey : u"";
    CxExecuter remove(m_pOwnerField->GetTable());
    remove.AWhere(remove.RegisterField(m_pOwnerField) + u"=" + SafeSQL(key), u"AND");

    // The links and the directory rows added go or stay together.
    if (!pSQL->StartTransaction())
        return 0;
    // Read before any change, since a disabled edit with bCheckEnabled takes the short path:
    // delete the links, commit, and leave the text unchecked.
    const bool bDisabled = GetSafeHwnd() != nullptr && !IsWindowEnabled();
    if (bCheckEnabled && bDisabled) {
        if (!remove.ExecDelete(pSQL)) {
            pSQL->Rollback();
            return 0;
        }
        return pSQL->Commit() ? 1 : 0;
    }
    // Runs inside the transaction because it may insert directory rows, which the rollback then
    // removes, and before the delete, so a faulty text leaves the old links in place.
    if (!CheckList(1, 1)) {
        pSQL->Rollback();
        SetCtrlFocus(this);
        ShowErrorTip(this, u"%s", Tr(u"Это поле содержит ошибку или незаполнено", u"CSQLEditList::Save"));
        return 0;
    }
    if (!remove.ExecDelete(pSQL)) {
        pSQL->Rollback();
        return 0;
    }
    BOOL bSaved = TRUE;
    {
        CDXRecordSQL record(pSQL, m_pOwnerField->GetTableName(), 0);
        record.CheckInit();
        POSITION pos = m_items.GetStartPosition();
        while (pos != nullptr) {
            int nID = 0;
            CString name;
            m_items.GetNextAssoc(pos, nID, name);
            if (nID <= 0)
                continue; // a name still to be added names no row
            // Each item becomes a pushed row with the owner key and the item's id; one action
            // after the loop inserts them. Items 5 and 9 under key "3" give the links 3-5 and 3-9.
            record.Push();
            record.SetFieldValue(ColumnOf(m_pOwnerField), key.GetString());
            record.SetFieldValue(ColumnOf(m_pItemField), static_cast<LONG>(nID));
        }
        // An empty list has nothing to insert, and the save then amounts to removing the old
        // links.
        if (record.HasData())
            bSaved = record.ApplyDXRecordAction(eaAddRecord, nullptr);
    }
    if (!bSaved) {
        pSQL->Rollback();
        return 0;
    }
    return pSQL->Commit() ? 1 : 0;
}
