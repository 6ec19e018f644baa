/*
 * A grid edits the rows of one table whose key column holds a given value. Begin, the
 * RegisterField calls and End must come in that order: registration builds the select list, and
 * End loads the rows by it. OnSave first checks all lines and collects them in two records, one
 * for new and one for changed rows, then writes them in one transaction. In replace mode the old
 * rows are deleted and all lines inserted again; otherwise m_loaded tracks each row by its ROWID,
 * so that rows no longer backed by a line are removed.
 */
#include "dbcore/sqlforms/CxSQLGridCtrl.h"

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/CxSQL.h"

#include <vector>

IMPLEMENT_DYNAMIC(CxSQLGridCtrl, CGridCtrl)

namespace {

// Falls back to the untranslated text when there is no application object.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

CString ColumnOf(CxField* pField) {
    return FieldNameFromFull(pField->GetUpdateSQLFieldName());
}

// Rolls back unless committed.
class Transaction {
public:
    // A transaction that failed to start is not open, so the destructor has nothing to roll back.
    // Callers must test IsOpen before writing.
    explicit Transaction(CxSQL* pSQL) : m_pSQL(pSQL), m_bOpen(pSQL->StartTransaction() != 0) {}
    ~Transaction() {
        if (m_bOpen)
            m_pSQL->Rollback();
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool IsOpen() const { return m_bOpen; }
    bool Commit() {
        // Cleared before the commit, so the destructor does not roll back afterwards, whatever the
        // commit returns.
        m_bOpen = false;
        return m_pSQL->Commit() != 0;
    }

private:
    CxSQL* m_pSQL;
    bool m_bOpen;
};

} // namespace

void* CxSQLGridCtrl::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == classID)
        return this;
    return CGridCtrl::GetBaseClass(nID, pszName);
}

// Starts a declaration. The select list and both maps are emptied, since they belong to the
// columns and rows of the previous one.
void CxSQLGridCtrl::Begin(CxTable* pTable) {
    m_pTable = pTable;
    m_sSelect.Empty();
    // A declaration again starts from no columns.
    if (GetDeclaredCount() > 0)
        Reset();
    m_notNull.RemoveAll();
    m_loaded.RemoveAll();
    CxListCtrlBase::Begin();
}

// A column without a field is not part of the statement, so it is neither loaded from the database
// nor saved to it.
CGridCtrl::CItemDataBase* CxSQLGridCtrl::RegisterField(CxField* pField, int bRequired, LPCWSTR pszCaption,
                                                       int* pIndex, UINT nFlags) {
    if (pField != nullptr)
        AddSelectField(pField);
    return CGridCtrl::RegisterField(pField, bRequired, pszCaption, pIndex, nFlags);
}

// Appends the field to a comma-separated list. Its order must match that of the columns with a
// field, because OnLoadLine reads the results by position.
void CxSQLGridCtrl::AddSelectField(CxField* pField) {
    if (!m_sSelect.IsEmpty())
        m_sSelect += u",";
    m_sSelect += pField->GetUpdateSQLFieldName();
}

// Marks a column whose empty value is saved as an empty text and not as NULL. The column is
// returned, so the call can wrap RegisterField.
CGridCtrl::CItemDataBase* CxSQLGridCtrl::SetFieldNotNull(CItemDataBase* pColumn, int bNotNull) {
    if (auto* p = m_notNull.AddElement(pColumn))
        p->value = bNotNull;
    return pColumn;
}

int CxSQLGridCtrl::End(long nKey, LPCWSTR pszKeyColumn) {
    CGridCtrl::End();
    // Batch mode covers the loading alone, and the previous setting is put back so that nested use
    // keeps working.
    const int bPrev = SetBatchMode(1);
    const int nResult = OnLoad(nKey, pszKeyColumn);
    SetBatchMode(bPrev);
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
    return nResult;
}

// Lines have no ROWID in replace mode, because the rows are inserted anew at each save.
long CxSQLGridCtrl::GetItemID(int nRow) {
    if (m_bReplaceMode)
        return -1;
    return static_cast<LONG>(GetItemData(nRow, 0));
}

// Fills m_scan with the current rows and sets the position to its start. The scan runs over this
// copy, and another InitScan replaces it, so two scans cannot run at once.
void CxSQLGridCtrl::InitScan(POSITION& pos) {
    m_scan.RemoveAll();
    GetRows(m_scan);
    m_scan.InitScan(pos);
}

int CxSQLGridCtrl::OnLoad(long nKey, LPCWSTR pszKeyColumn) {
    m_sKeyColumn = pszKeyColumn != nullptr ? pszKeyColumn : u"";
    // Gives a condition such as "ORDER_ID=42".
    m_sKeyCondition.Format(u"%s=%d", m_sKeyColumn.GetString(), static_cast<int>(nKey));
    // The hook runs when the condition is ready but the statement is not yet built, so changes it
    // makes to the condition or the order still take effect.
    OnPreExecQuery();
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr || m_pTable == nullptr)
        return FALSE;
    const CString table = m_pTable->GetTableName();
    CString sql;
    // Here the ROWID is selected ahead of the fields, as the link between a line and its row. It
    // also sets the order if none is given, so the lines come in a repeatable sequence.
    if (!m_bReplaceMode) {
        const CString order = m_sOrder.IsEmpty() ? table + u".ROWID" : m_sOrder;
        const CString select = m_sSelect.IsEmpty() ? CString() : u"," + m_sSelect;
        sql.Format(u"SELECT %s.ROWID%s FROM %s WHERE %s ORDER BY %s", table.GetString(), select.GetString(),
                   table.GetString(), m_sKeyCondition.GetString(), order.GetString());
    } else {
        const CString order = m_sOrder.IsEmpty() ? CString() : u" ORDER BY " + m_sOrder;
        sql.Format(u"SELECT %s FROM %s WHERE %s%s", m_sSelect.GetString(), table.GetString(),
                   m_sKeyCondition.GetString(), order.GetString());
    }
    CxResult rows = pSQL->Query(sql);
    // A failed query returns before anything is cleared, so the lines shown so far remain.
    if (!rows.isValid())
        return FALSE;

    const BOOL bWindow = GetSafeHwnd() != nullptr;
    if (bWindow)
        SetRedraw(FALSE);
    ItemsMapRemoveAll();
    m_loaded.RemoveAll();
    int nRow = 0;
    for (; rows.FetchRow(nRow); ++nRow) {
        if (nRow > kMaxRows) {
            // A row beyond the limit was there: the lines are cut.
            if (bWindow)
                SetRedraw(TRUE);
            if (g_pThisAPP != nullptr)
                g_pThisAPP->AddErrorMessage(
                    Tr(u"Превышен размер, который может быть загружен. Данные усечены",
                       u"CxSQLGridCtrl::OnLoad"));
            return TRUE;
        }
        OnLoadLine(nRow, rows);
        CxString empty;
        OnAfterEditFormat(nRow, -1, nullptr, empty);
        if (!m_bReplaceMode) {
            // The ROWID is kept in the item data of the line's first cell and as a key in
            // m_loaded. The value 0 there means that no line has saved the row yet.
            const LONG nROWID = rows.RSFieldValue(LONG{0}) != nullptr ? rows.LFieldValue(LONG{0}) : 0;
            SetItemData(nRow, static_cast<DWORD>(nROWID));
            if (auto* p = m_loaded.AddElement(static_cast<long>(nROWID)))
                p->value = 0;
        }
    }
    // One line more than was loaded, so three rows give four lines and the last is free for a new
    // entry.
    SetItemCount(nRow + 1);
    if (bWindow)
        SetRedraw(TRUE);
    return TRUE;
}

void CxSQLGridCtrl::OnLoadLine(int nRow, CxResult& row) {
    // Position 0 holds the ROWID unless in replace mode. Columns without a field do not advance
    // the index: with columns A, one without a field, and B, the positions read are 1 and 2.
    LONG nIndex = m_bReplaceMode ? 0 : 1;
    for (int c = 0; c < GetDeclaredCount(); ++c) {
        if (GetColumnData(c)->pField == nullptr)
            continue;
        LPCTSTR pszValue = row.RSFieldValue(nIndex++);
        LoadCell(nRow, c, pszValue != nullptr ? pszValue : u"", nullptr);
    }
}

void CxSQLGridCtrl::EndWait() {
    SetWaitMessage(u"");
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

// Wraps the save so that the wait message is removed on each of its outcomes. The window is
// painted at once, because no messages are handled while the save runs.
int CxSQLGridCtrl::OnSave(long nKey) {
    m_nLastSaved = 0;
    SetWaitMessage(Tr(u"Сохранение данных...", u"CxSQLGridCtrl::OnSave"));
    if (GetSafeHwnd() != nullptr)
        UpdateWindow();
    SelectItem(-1, -1);
    const int nResult = SaveInTransaction(nKey);
    EndWait();
    return nResult;
}

int CxSQLGridCtrl::SaveInTransaction(long nKey) {
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr || m_pTable == nullptr)
        return FALSE;
    CxMap<int, int> rows;
    GetRows(rows);
    // An earlier save may have stopped halfway and left marks behind, so all rows start as not
    // saved.
    if (!m_bReplaceMode)
        for (auto* p = m_loaded.GetFirst(); p != nullptr; p = p->pNext)
            p->value = 0;

    CDXRecordSQL added(pSQL, m_pTable);
    CDXRecordSQL changed(pSQL, m_pTable);
    added.CheckInit();
    changed.CheckInit();
    // Every line is checked before anything is written.
    for (auto* p = rows.GetFirst(); p != nullptr; p = p->pNext)
        if (!SaveLine(p->key, added, changed, nKey))
            return FALSE;

    // Created after the checks, so a line with an error never starts a transaction. From here each
    // return before the commit rolls back what was written.
    Transaction transaction(pSQL);
    if (!transaction.IsOpen())
        return FALSE;
    const CString table = m_pTable->GetTableName();
    if (m_bReplaceMode) {
        // The condition is built again with the key passed to the save, which may differ from the
        // one used for loading, for instance when the parent record has only now got its ID.
        m_sKeyCondition.Format(u"%s=%d", m_sKeyColumn.GetString(), static_cast<int>(nKey));
        OnPreExecQuery();
        if (!pSQL->Query(u"DELETE FROM " + table + u" WHERE " + m_sKeyCondition).isValid())
            return FALSE;
    } else {
        // A row still marked 0 has no line left to save it. If rows 5, 6 and 7 were loaded and
        // only the lines of 5 and 7 are saved, row 6 is removed. This happens before the
        // additions, so a new line can reuse a unique value of a removed row.
        for (auto* p = m_loaded.GetFirst(); p != nullptr; p = p->pNext) {
            if (p->value != 0)
                continue;
            CDXRecordSQL remove(pSQL, m_pTable);
            remove.SetDXIndex(static_cast<LONG>(p->key));
            if (!remove.ApplyDXRecordAction(eaRemoveRecord, nullptr, DXSQL_MAX_STATEMENT))
                return FALSE;
        }
    }
    if (added.HasData() && !added.ApplyDXRecordAction(eaAddRecord, nullptr, DXSQL_MAX_STATEMENT))
        return FALSE;
    if (changed.HasData() && !changed.ApplyDXRecordAction(eaChangeRecord, nullptr, DXSQL_MAX_STATEMENT))
        return FALSE;
    if (!transaction.Commit())
        return FALSE;
    // Removed rows are gone; the lines saved stay tracked.
    if (!m_bReplaceMode)
        for (auto* p = m_loaded.GetFirst(); p != nullptr;) {
            // The successor is taken first, because the element cannot be used once it is removed.
            auto* pNext = p->pNext;
            if (p->value == 0)
                m_loaded.RemoveElement(p);
            p = pNext;
        }
    return TRUE;
}

// Checks one line and adds it to one of the two records; nothing is written to the database here.
// TRUE also covers a line that is skipped, while FALSE stops the whole save.
int CxSQLGridCtrl::SaveLine(int nRow, CDXRecordSQL& added, CDXRecordSQL& changed, long nKey) {
    int nErrorColumn = -1;
    // A refusal without an error column skips the line silently. If the line was loaded from a
    // row, that row stays marked 0 and is removed. With an error column the line is reported as
    // wrong further down.
    if (!OnPreSaveLine(nRow, nErrorColumn) && nErrorColumn == -1)
        return TRUE;

    struct Value {
        CxString text;
        bool bNull = true;
    };
    const int nColumns = GetDeclaredCount();
    std::vector<Value> values(static_cast<size_t>(nColumns));
    // An error reported by the hook counts as data, as otherwise an empty line would be skipped
    // before the message is shown.
    bool bHasData = nErrorColumn != -1;
    if (nErrorColumn == -1) {
        for (int c = 0; c < nColumns; ++c) {
            Value& v = values[static_cast<size_t>(c)];
            CItemData* pCell = ItemsMapGetItemData(nRow, c, 0);
            DX_RESULT nResult = 2;
            if (pCell != nullptr) {
                nResult = SaveCell(nRow, c, v.text, pCell);
                if (!v.text.IsEmpty())
                    bHasData = true;
            }
            CItemDataBase* pDef = GetColumnDef(c);
            // Only the first faulty column is remembered, but the loop goes on, because a later
            // column decides whether the line has data at all. Result 2 is an error just for a
            // required column, result 4 for each column.
            if (nErrorColumn == -1 &&
                ((nResult == 2 && pDef != nullptr && pDef->IsRequired()) || nResult == 4))
                nErrorColumn = c;
            v.bNull = nResult == 2 && m_notNull.Find(pDef, 0) == 0;
            if (nResult == 2)
                v.text.Empty();
        }
    }
    // A line without text is ignored even if required columns are empty, which lets the free last
    // line pass. Clearing all cells of a loaded line therefore removes its row.
    if (!bHasData)
        return TRUE;
    if (nErrorColumn != -1) {
        CxField* pField = nErrorColumn < nColumns ? GetColumnData(nErrorColumn)->pField : nullptr;
        const CString name = pField != nullptr ? CString(pField->GetDescription()) : CString();
        CString text;
        text.Format(Tr(u"Пропущено значение <b>%s</b> или оно содержит ошибку", u"CxSQLGridCtrl::SaveLine"),
                    SafeHTML(name).GetString());
        ShowErrorTip(nRow, nErrorColumn, text, 1);
        return FALSE;
    }

    long nROWID = -1;
    if (!m_bReplaceMode) {
        const long nData = static_cast<LONG>(GetItemData(nRow, 0));
        // The item data counts as a ROWID only if the row was loaded by this grid. Otherwise the
        // ID stays -1 and the line is added as a new row.
        if (m_loaded.FindStruct(nData) != nullptr)
            nROWID = nData;
    }
    const int bNew = nROWID < 1;
    CDXRecordSQL& record = bNew ? added : changed;
    ++m_nLastSaved;
    // Starts a new entry in the shared record; the values set below belong to this line alone.
    record.Push();
    record.SetFieldValue(m_sKeyColumn, static_cast<LONG>(nKey));
    OnSetOtherFields(&record, bNew);
    if (!bNew && !m_bReplaceMode)
        record.SetDXIndex(static_cast<LONG>(nROWID));
    for (int c = 0; c < nColumns; ++c) {
        CxField* pField = GetColumnData(c)->pField;
        if (pField == nullptr)
            continue;
        const Value& v = values[static_cast<size_t>(c)];
        if (v.bNull)
            record.SetFieldNull(ColumnOf(pField));
        else
            record.SetFieldValue(ColumnOf(pField), v.text);
    }
    // The last hook sees the entry with all its values and can still stop the save by returning
    // FALSE. It gets -1 as the ID of a new line.
    if (!OnSaveLine(nRow, &record, m_bReplaceMode ? -1 : nROWID))
        return FALSE;
    // The mark keeps the row from being removed and leaves it tracked after the commit.
    if (!m_bReplaceMode && nROWID >= 1)
        if (auto* p = m_loaded.FindStruct(nROWID))
            p->value = 1;
    return TRUE;
}
