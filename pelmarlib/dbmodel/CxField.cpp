/*
 * Answers what a column's SQL text looks like in a given place, which joins it brings along and
 * what its type words mean. The column text may hold "{TABLE}", filled with the field's own table
 * for updates and with the caller's name for selects. Setup calls such as LeftJoin return the
 * field itself, so a schema definition can chain them.
 */
#include "pelmarlib/dbmodel/CxDatabase.h"

#include "pelmarlib/core/BuiltinEnums.h"

// A left join of Orders on "a=b" under alias o gives "Orders.1.a=b.o". The join flags stay out of
// the key, so joins differing only in flags count as the same.
CString CxField::SxJ::GetKey() const {
    CString key;
    key.Format(u"%s.%d.%s.%s", pTable ? pTable->GetTableName().GetString() : u"", bLeft ? 1 : 0,
               sOn.GetString(), sAlias.GetString());
    return key;
}

CxField::CxField(UINT nID, LPCTSTR pszColumn, LPCTSTR pszTitle)
    : m_sColumn(pszColumn), m_sTitle(pszTitle), m_nID(nID) {}

LPCTSTR CxField::GetDescription() const {
    return m_sDescription.IsEmpty() ? m_sTitle.GetString() : m_sDescription.GetString();
}

DWORD CxField::GetFieldType() const {
    return m_type & static_cast<DWORD>(ftBaseMask);
}

CString GetCodeBeforeBackquote(const CString& code) {
    const int quote = code.Find(u'`');
    return quote < 0 ? code : code.Left(quote);
}

// With "12`A" stored, typing "12" returns "12`A", so an unchanged code keeps its hidden tail;
// typing "13" returns "13".
CString CodeToStore(const CString& typed, const CString& stored) {
    return stored.Find(u'`') >= 0 && GetCodeBeforeBackquote(stored) == typed ? stored : typed;
}

CString CxField::ShownText(const CString& stored) const {
    if (IsFlagSet(xtfFolderName) || (m_type & static_cast<DWORD>(ftDir)) != 0)
        return GetCodeBeforeBackquote(stored);
    return stored;
}

CString CxField::GetTableName() const {
    return m_pTable ? m_pTable->GetTableName() : CString();
}

CxField* CxField::SetFlags(int nFlag, ...) {
    va_list args;
    va_start(args, nFlag);
    m_flags.SetFlagList(nFlag, args);
    va_end(args);
    return this;
}

CxField* CxField::LeftJoin(CxTable* pTable, LPCTSTR pszAlias, LPCTSTR pszOn, DWORD dwFlags) {
    auto join = std::make_unique<SxJ>();
    join->pTable = pTable;
    join->sAlias = pszAlias;
    join->sOn = pszOn;
    join->bLeft = 1;
    join->dwFlags = dwFlags;
    m_joins.push_back(std::move(join));
    return this;
}

CxField* CxField::LinkData(CxField* pFirst, CxField* pSecond, FKMODE mode) {
    if (g_pDatabase != nullptr)
        g_pDatabase->LinkData(pFirst, pSecond, mode);
    return this;
}

CString CxField::GetUpdateSQLFieldName() const {
    CString text(m_sColumn);
    text.Replace(u"{TABLE}", GetTableName());
    return text;
}

CString CxField::GetSelectSQL(LPCTSTR pszTable) const {
    CString text(m_sColumn);
    // A null name leaves "{TABLE}" in the text for a later replacement.
    if (pszTable != nullptr)
        text.Replace(u"{TABLE}", pszTable);
    return text;
}

// In table T, "{TABLE}.Name" becomes "T.Name" and passes, while another table's column, an empty
// text or a constant such as "5" gives 0.
int CxField::IsRealField() const {
    const CString text = GetUpdateSQLFieldName();
    if (text.Find(u'.') >= 0 && TableNameFromFull(text) != GetTableName())
        return 0;
    if (text.IsEmpty() || (text[0] >= u'0' && text[0] <= u'9'))
        return 0;
    int dots = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR c = text[i];
        if (c == u'.') {
            if (++dots > 1)
                return 0;
        } else if (!IsSQLNameChar(c)) {
            return 0;
        }
    }
    return 1;
}

DWORD CxField::StringToType(LPCTSTR pszText) {
    const CString text(pszText ? pszText : u"");
    DWORD result = 0;
    int i = 0;
    const int n = text.GetLength();
    while (i < n) {
        CString word;
        while (i < n && text[i] != u' ' && text[i] != u'|' && text[i] != u'\t' && text[i] != u'\n')
            word += text[i++];
        // Steps over the separator; at the end of the text it goes one past the length, which the
        // loop test accepts.
        ++i;
        word.Trim();
        if (word.IsEmpty())
            continue;
        const sFieldType* item = nullptr;
        for (POSITION pos = g_pFieldType->InitScan(); item == nullptr && g_pFieldType->ScanNext(pos);) {
            if (g_pFieldType->Current(pos)->Name.CompareNoCase(word) == 0)
                item = g_pFieldType->Current(pos);
        }
        // One unknown word rejects the whole text. Compare the result with this value before
        // testing bits, since it has every bit set; an empty or null text gives 0.
        if (item == nullptr)
            return static_cast<DWORD>(-1);
        result |= static_cast<DWORD>(item->ID);
    }
    return result;
}
