/*
 * Holds the in-memory schema as lists of pointers: tables in order of registration, fields indexed
 * by ID, and links between pairs of fields. Lookups scan these lists and return the first match,
 * so registration order decides between equal candidates. Unregistering a table has to clear it
 * from all three lists and from the other tables' sub-table lists, since none of them owns what it
 * points to.
 */
#include "pelmarlib/dbmodel/CxDatabase.h"

#include <algorithm>

CxObj<CxDatabase*> g_pDatabase;
CString CxDatabase::m_cPrefix;

void CxFlagSet::SetFlagList(int nFirst, va_list args) {
    // With 3, 5, 0 the set receives 3 and 5. Without a closing value of 0 or below, va_arg would
    // read past the arguments.
    for (int flag = nFirst; flag > 0; flag = va_arg(args, int))
        m_flags.insert(flag);
}

CxDatabase::~CxDatabase() {
    if (g_pDatabase.m_pObj == this)
        g_pDatabase.m_pObj = nullptr;
}

// Both objects then point to the same tables and fields, and the target keeps the links it had
// before.
CxDatabase& CxDatabase::operator=(const CxDatabase& other) {
    if (this != &other) {
        m_nVirtualID = other.m_nVirtualID;
        m_tables = other.m_tables;
        m_fieldsByID = other.m_fieldsByID;
    }
    return *this;
}

void CxDatabase::RegisterTable(CxTable* pTable) {
    m_tables.push_back(pTable);
}

int CxDatabase::UnregisterTable(CxTable* pTable) {
    // This runs before the registration check, so sub-table lists are purged even of a table that
    // is not registered here.
    for (CxTable* table : m_tables)
        table->UnregisterSubTable(pTable);
    const auto it = std::find(m_tables.begin(), m_tables.end(), pTable);
    if (it == m_tables.end())
        return 0;
    m_tables.erase(it);
    // Its fields leave the index with it, so no one finds a deleted field.
    for (auto& entry : m_fieldsByID) {
        CxFieldsArray& fields = entry.second;
        // An array may become empty while its ID stays in the map, so FindFieldsArray can return
        // an array without fields.
        fields.erase(std::remove_if(fields.begin(), fields.end(),
                                    [pTable](CxField* f) { return f->GetTable() == pTable; }),
                     fields.end());
    }
    // GetTable is called on both ends of each link, so the table's fields must still exist when it
    // is unregistered.
    m_links.erase(std::remove_if(m_links.begin(), m_links.end(),
                                 [pTable](const SxLink& l) {
                                     return l.pFirst->GetTable() == pTable || l.pSecond->GetTable() == pTable;
                                 }),
                  m_links.end());
    return 1;
}

CxTable* CxDatabase::FindTable(LPCTSTR pszName, LPCTSTR pszInternalName) const {
    for (CxTable* table : m_tables) {
        if (pszName != nullptr && table->GetTableName().CompareNoCase(pszName) != 0)
            continue;
        if (pszInternalName != nullptr &&
            CString(table->GetTableInternalName()).CompareNoCase(pszInternalName) != 0)
            continue;
        return table;
    }
    return nullptr;
}

void CxDatabase::RegisterField(CxField* pField) {
    m_fieldsByID[pField->GetID()].push_back(pField);
}

const CxDatabase::CxFieldsArray* CxDatabase::FindFieldsArray(UINT nID) const {
    const auto it = m_fieldsByID.find(nID);
    return it == m_fieldsByID.end() ? nullptr : &it->second;
}

CxField* CxDatabase::CxFieldsArray::FindByType(DWORD type, int bAnyBit) const {
    for (CxField* field : *this) {
        // With bAnyBit, type 6 matches a field of type 2, because 6 & 2 is not zero. Type 0 can
        // only match exactly.
        if (field->GetType() == type || (bAnyBit && (field->GetType() & type) != 0))
            return field;
    }
    return nullptr;
}

void CxDatabase::LinkData(CxField* pFirst, CxField* pSecond, FKMODE mode) {
    if (pFirst == nullptr || pSecond == nullptr)
        return;
    // The mode recorded first stays when a pair is declared again. The reversed pair counts as a
    // separate link.
    for (const SxLink& link : m_links) {
        if (link.pFirst == pFirst && link.pSecond == pSecond)
            return;
    }
    m_links.push_back({pFirst, pSecond, mode});
}

int CxDatabase::GetLinkedTables(const CxField* pField, std::vector<CxField*>& linked) const {
    linked.clear();
    for (const SxLink& link : m_links) {
        // The two tests are independent, so a field linked to itself is listed twice.
        if (link.pFirst == pField)
            linked.push_back(link.pSecond);
        if (link.pSecond == pField)
            linked.push_back(link.pFirst);
    }
    return 1;
}

int CxDatabase::GetLinkedTables(LPCTSTR pszQualifiedName, std::vector<CxField*>& linked) const {
    linked.clear();
    for (const SxLink& link : m_links) {
        if (link.pFirst->GetUpdateSQLFieldName().CompareNoCase(pszQualifiedName) == 0)
            linked.push_back(link.pSecond);
        if (link.pSecond->GetUpdateSQLFieldName().CompareNoCase(pszQualifiedName) == 0)
            linked.push_back(link.pFirst);
    }
    return 1;
}

CString TableNameFromFull(LPCTSTR pszText) {
    CString text(pszText ? pszText : u"");
    const int last = text.ReverseFind(u'.');
    if (last < 0)
        return CString();
    // For "db.table.column" this leaves "db.table", and the next cut gives "table". For
    // "table.column" no second dot is found and "table" is returned as it is.
    text = text.Left(last);
    const int prev = text.ReverseFind(u'.');
    return prev < 0 ? text : text.Mid(prev + 1);
}

CString FieldNameFromFull(LPCTSTR pszText) {
    const CString text(pszText ? pszText : u"");
    const int last = text.ReverseFind(u'.');
    return last < 0 ? text : text.Mid(last + 1);
}
