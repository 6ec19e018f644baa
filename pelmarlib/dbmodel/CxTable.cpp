/*
 * Describes a database table: its name, fields and sub tables. A table registers itself with
 * g_pDatabase when built; RegisterField then puts each field in one owning list and in two
 * lookups, by id and by column text, which the Find methods read. A table built from another one
 * is a copy that the database is not told of.
 */
#include "pelmarlib/dbmodel/CxDatabase.h"

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CEnum2.h"

#include <algorithm>

namespace {

bool IsPlainIdentifier(const CString& text) {
    if (text.IsEmpty() || (text[0] >= u'0' && text[0] <= u'9'))
        return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (!IsSQLNameChar(text[i]))
            return false;
    }
    return true;
}

} // namespace

CxTable::CxTable(LPCTSTR pszName, LPCTSTR pszTitle, LPCTSTR pszInternalName, LPCTSTR pszWhere)
    : m_sName(pszName), m_sWhere(pszWhere), m_sTitle(pszTitle), m_sInternalName(pszInternalName) {
    // The database object has to exist before the first table is built.
    if (g_pDatabase == nullptr)
        AfxThrowNotSupportedException();
    g_pDatabase->RegisterTable(this);
}

// Fields and sub tables are not carried over. m_bCopy keeps the destructor from unregistering what
// was never registered.
CxTable::CxTable(const CxTable* pSource)
    : CBaseClass(*pSource), m_sName(pSource->m_sName), m_sWhere(pSource->m_sWhere),
      m_sTitle(pSource->m_sTitle), m_sInternalName(pSource->m_sInternalName), m_bCopy(1) {}

CxTable::~CxTable() {
    if (!m_bCopy && g_pDatabase != nullptr)
        g_pDatabase->UnregisterTable(this);
}

// Both ids give the CBaseClass part, so a caller must cast the void pointer to CBaseClass first,
// not straight to CxTable.
void* CxTable::GetBaseClass(UINT nID, LPCWSTR) {
    return nID == idCxTable || nID == idBaseClass ? static_cast<CBaseClass*>(this) : nullptr;
}

CString CxTable::GetTableName() const {
    return CString(CxDatabase::GetPrefix()) + m_sName;
}

CString CxTable::PrepareColumn(LPCTSTR pszColumn) {
    const CString column(pszColumn ? pszColumn : u"");
    // "id" becomes "{TABLE}.id"; "2nd", which starts with a digit, stays as it is.
    return IsPlainIdentifier(column) ? CString(u"{TABLE}.") + column : column;
}

CxField* CxTable::RegisterField(UINT nID, LPCTSTR pszColumn, LPCTSTR pszTitle, DWORD type, CEnum2* pEnum) {
    auto owned = std::make_unique<CxField>(nID, PrepareColumn(pszColumn), pszTitle);
    CxField* field = owned.get();
    if (pEnum != nullptr && (type & static_cast<DWORD>(ftEnum)) != 0)
        field->m_sColumn = pEnum->GetSQL(field->m_sColumn);
    if (pEnum != nullptr)
        field->m_pDirData = pEnum;
    field->m_type = type;
    field->m_pTable = this;
    m_fieldsByID[nID].push_back(field);
    m_fields.push_back(std::move(owned));
    // Keyed after the enum step, which may replace the column text. A later field with the same
    // key takes this entry, while the id lookup keeps both and gives the first.
    m_fieldsByColumn[std::u16string(field->GetColumn())] = field;
    if ((type & static_cast<DWORD>(ftUpdateID)) != 0)
        m_pUpdateIDField = field;
    if (!m_bCopy && g_pDatabase != nullptr)
        g_pDatabase->RegisterField(field);
    return field;
}

CxField* CxTable::FindField(LPCTSTR pszColumn) const {
    const auto it = m_fieldsByColumn.find(std::u16string(PrepareColumn(pszColumn).GetString()));
    return it == m_fieldsByColumn.end() ? nullptr : it->second;
}

CxField* CxTable::FindField(DWORD type) const {
    for (const auto& field : m_fields) {
        // All the bits asked for must be set: for 6, a field of type 7 matches and one of type 2
        // does not.
        if ((field->GetType() & type) == type)
            return field.get();
    }
    return nullptr;
}

CxField* CxTable::FindFieldByID(UINT nID) const {
    const auto it = m_fieldsByID.find(nID);
    return it == m_fieldsByID.end() || it->second.empty() ? nullptr : it->second.front();
}

// Gives back the sub table, not this one, so a chained call works on the sub table.
CxTable* CxTable::RegisterSubTable(CxTable* pTable, LPCTSTR pszCondition) {
    auto entry = std::make_unique<SxSubTable>();
    entry->pTable = pTable;
    entry->sCondition = pszCondition;
    m_subTables.push_back(std::move(entry));
    return pTable;
}

int CxTable::UnregisterSubTable(CxTable* pTable) {
    if (m_bCopy)
        return 1;
    const auto before = m_subTables.size();
    // Takes out each entry of that table, whatever its condition.
    m_subTables.erase(
        std::remove_if(m_subTables.begin(), m_subTables.end(),
                       [pTable](const std::unique_ptr<SxSubTable>& e) { return e->pTable == pTable; }),
        m_subTables.end());
    return m_subTables.size() != before ? 1 : 0;
}

CxTable* CxTable::LinkData(CxField* pFirst, CxField* pSecond, FKMODE mode) {
    if (g_pDatabase != nullptr)
        g_pDatabase->LinkData(pFirst, pSecond, mode);
    return this;
}

CxTable* CxTable::SetFlags(int nFlag, ...) {
    va_list args;
    va_start(args, nFlag);
    m_flags.SetFlagList(nFlag, args);
    va_end(args);
    return this;
}
