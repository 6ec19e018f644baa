/*
 * Holds the parts of the typed tables that do not depend on the item type, reaching the items only
 * through the virtual scan and lookup methods. The title index holds pointers to items, so the
 * table must drop it whenever items are added, overwritten or removed.
 */
#include "pelmarlib/core/CEnum2.h"

#include <algorithm>

LONG CEnum2::FindString(LPCTSTR pszText, int bIgnoreCase, int* pFlag) {
    if (m_pTitleIndex == nullptr) {
        auto* index = new CMap<CString, LPCTSTR, sEnum2*, sEnum2*>(10);
        index->InitHashTable(static_cast<UINT>(std::max(101, GetCount_sEnum2())));
        // Ascending ids: of equal lower-cased titles the greatest id wins.
        for (POSITION pos = InitScan_sEnum2(); ScanNext_sEnum2(pos);) {
            sEnum2* item = Current_sEnum2(pos);
            CString key(item->Title);
            (*index)[key.MakeLower()] = item;
        }
        m_pTitleIndex = index;
    }
    // Null text is searched as an empty title.
    CString key(pszText ? pszText : u"");
    sEnum2* item = nullptr;
    const BOOL found = m_pTitleIndex->Lookup(key.MakeLower(), item);
    if (pFlag)
        *pFlag = found ? 0 : 1;
    return found ? item->ID : -1;
}

CString CEnum2::GetSQL(LPCTSTR pszColumn, LPCTSTR pszDefault) {
    std::vector<enum_detail::SqlItem> items;
    for (POSITION pos = InitScan_sEnum2(); ScanNext_sEnum2(pos);) {
        const sEnum2* item = Current_sEnum2(pos);
        if (!item->NoSQLMap)
            items.push_back({item->ID, item->Title.GetString()});
    }
    // Emptiness is judged on all items, including those kept out of the list by NoSQLMap.
    return enum_detail::BuildSQL(m_mode, pszColumn, pszDefault, items, GetCount_sEnum2() == 0);
}

BOOL CEnum2::RenderValue(DWORD value, CString& out, LPCTSTR pszDefault) {
    if (m_mode == emNumber) {
        int found = 0;
        LPCTSTR title = IDToString(static_cast<int>(value), pszDefault, &found);
        // The flag decides, not the pointer: on a miss IDToString returns pszDefault, which would
        // otherwise pass for a title.
        if (!found)
            return FALSE;
        out = title;
        return TRUE;
    }
    return enum_detail::RenderBits(value, out, [&](LONG id) -> LPCTSTR {
        int found = 0;
        LPCTSTR title = IDToString(static_cast<int>(id), pszDefault, &found);
        return found ? title : nullptr;
    });
}
