/*
 * Keeps a run-time table of items by id and answers id to text, title to id, and the table as an
 * SQL expression. Title searches use an index that FindString builds on demand; the methods that
 * change the items drop it, and a new one must do so too. Init puts the object into the group that
 * FromName walks, so the name lookup depends on that start-up pass.
 */
#include "pelmarlib/core/CEnum.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/WideNumber.h"

#include <algorithm>
#include <vector>

CEnum::ELSTR* CEnum::ELSTR::SetFlag(int key, LPCTSTR pszText) {
    if (pFlags == nullptr)
        pFlags = new CxMap<int, CString>();
    pFlags->AddElement(key, 0)->value = pszText ? pszText : u"";
    return this;
}

CEnum::CEnum() = default;

CEnum::~CEnum() = default; // the base leaves every group

void CEnum::Init(int nPass) {
    if (nPass != 0)
        JoinGroup(srgEnums);
}

CEnum* CEnum::FromName(LPCTSTR pszName) {
    if (pszName == nullptr || g_pThisAPP == nullptr)
        return nullptr;
    // Group members that are not a CEnum or have no name set are passed over; the comparison is
    // case-sensitive and the first match wins.
    for (POSITION pos = g_pThisAPP->StaticObjects_InitScan();
         g_pThisAPP->StaticObjects_ScanNext(pos, srgEnums);) {
        auto* e = dynamic_cast<CEnum*>(g_pThisAPP->StaticObjects_GetObject(pos));
        LPCTSTR name = e != nullptr ? e->GetEnumName() : nullptr;
        if (name != nullptr && CString(name) == pszName)
            return e;
    }
    return nullptr;
}

// For an id already present the texts are replaced, while its group, flags and NoSQLMap stay as
// they were. With title "" and description "Open" the title becomes "Open".
CEnum::ELSTR* CEnum::Add(int id, LPCTSTR pszTitle, LPCTSTR pszDesc, LPCTSTR pszName) {
    Items::ELSTR* e = m_items.AddElement(id, 0);
    if (e == nullptr)
        AfxThrowMemoryException();
    ELSTR& item = e->value;
    item.Title = pszTitle && *pszTitle ? pszTitle : (pszDesc ? pszDesc : u"");
    item.Desc = pszDesc ? pszDesc : u"";
    item.Name = pszName ? pszName : u"";
    item.ID = id;
    m_pTextIndex = nullptr;
    return &item;
}

CEnum::ELSTR* CEnum::Find(int id) {
    Items::ELSTR* e = m_items.FindStruct(id, 0);
    return e ? &e->value : nullptr;
}

BOOL CEnum::CheckID(UINT id) {
    return Find(static_cast<int>(id)) != nullptr;
}

BOOL CEnum::Remove(int id) {
    if (m_items.FindStruct(id, 0) == nullptr)
        return FALSE;
    m_items.RemoveElement(id);
    m_pTextIndex = nullptr;
    return TRUE;
}

void CEnum::RemoveAll() {
    m_items.RemoveAll();
    m_pTextIndex = nullptr;
}

void CEnum::SetEnumName(LPCTSTR pszName, LPCTSTR pszDesc) {
    SetFlag(ENUMFLAG_NAME, pszName);
    SetFlag(ENUMFLAG_DESC, pszDesc);
}

LPCTSTR CEnum::GetEnumName() {
    return GetFlag(ENUMFLAG_NAME, nullptr);
}

LPCTSTR CEnum::GetEnumDesc() {
    return GetFlag(ENUMFLAG_DESC, nullptr);
}

CEnum& CEnum::SetFlag(int key, LPCTSTR pszText) {
    m_flags.AddElement(key, 0)->value = pszText ? pszText : u"";
    return *this;
}

// The returned pointer leads into the stored string, so it must not be kept past a change of that
// flag.
LPCTSTR CEnum::GetFlag(int key, LPCTSTR pszDefault) {
    const auto* e = m_flags.FindStruct(key, 0);
    return e ? e->value.GetString() : pszDefault;
}

LPCTSTR CEnum::IDToString(int id, LPCTSTR pszDefault, int* pFound, int) {
    const ELSTR* item = Find(id);
    if (pFound)
        *pFound = item ? 1 : 0;
    return item ? item->Title.GetString() : pszDefault;
}

BOOL CEnum::IDToString(DWORD value, CString& out) {
    if (m_mode == emNumber) {
        // The cast restores negative ids: 0xFFFFFFFF looks up item -1. On a miss the output text
        // is left alone.
        const ELSTR* item = Find(static_cast<int>(value));
        if (item == nullptr)
            return FALSE;
        out = item->Title;
        return TRUE;
    }
    return enum_detail::RenderBits(value, out, [&](LONG id) -> LPCTSTR {
        // The found flag separates a missing item, reported as null, from an item whose title is
        // empty.
        int found = 0;
        LPCTSTR title = IDToString(static_cast<int>(id), u"", &found);
        return found ? title : nullptr;
    });
}

LPCTSTR CEnum::IDToDesc(int id, LPCTSTR pszDefault, int* pFound) {
    const ELSTR* item = Find(id);
    if (pFound)
        *pFound = item ? 1 : 0;
    return item ? item->Desc.GetString() : pszDefault;
}

int CEnum::FindString(LPCTSTR pszText, int bIgnoreCase, int* pNotFound) {
    const int caseMode = bIgnoreCase ? 1 : 0;
    if (m_pTextIndex == nullptr)
        m_pTextIndex = new CMap<CString, LPCTSTR, int, int>(10);
    // One index serves both kinds of search, so a change of case mode forces a rebuild, and
    // callers that alternate pay for it each time. Of items with equal keys, the one scanned last
    // keeps the entry.
    if (m_pTextIndex->IsEmpty() || m_nCaseMode != caseMode) {
        m_pTextIndex->RemoveAll();
        m_nCaseMode = caseMode;
        for (POSITION pos = InitScan(); ScanNext(pos);) {
            const Items::ELSTR* e = Current(pos);
            CString key(e->value.Title);
            if (bIgnoreCase)
                key.MakeLower();
            (*m_pTextIndex)[key] = e->key;
        }
    }
    CString key(pszText ? pszText : u"");
    if (bIgnoreCase)
        key.MakeLower();
    int id = -1;
    const BOOL found = m_pTextIndex->Lookup(key, id);
    // An item may itself have the id -1, so only this flag tells a hit from a miss for certain.
    if (pNotFound)
        *pNotFound = found ? 0 : 1;
    return found ? id : -1;
}

CString CEnum::GetSQL(LPCTSTR pszColumn, LPCTSTR pszDefault) {
    std::vector<enum_detail::SqlItem> items;
    for (POSITION pos = InitScan(); ScanNext(pos);) {
        const Items::ELSTR* e = Current(pos);
        if (!e->value.NoSQLMap)
            items.push_back({e->key, e->value.Title.GetString()});
    }
    // The last argument looks at the whole table: if each item is marked NoSQLMap, the list is
    // empty but the table is not reported as empty.
    return enum_detail::BuildSQL(m_mode, pszColumn, pszDefault, items, GetCount() == 0);
}

// Items with ids the source lacks stay, and those with the same id are overwritten. The
// enumeration's own flags, its name among them, are not taken over.
void CEnum::CopyFromEnum(CEnum* pSource) {
    if (pSource == nullptr || pSource == this)
        return;
    for (POSITION pos = pSource->InitScan(); pSource->ScanNext(pos);) {
        const Items::ELSTR* s = pSource->Current(pos);
        Items::ELSTR* e = m_items.AddElement(s->key, 0);
        if (e == nullptr)
            AfxThrowMemoryException();
        ELSTR& item = e->value;
        item.Title = s->value.Title;
        item.Desc = s->value.Desc;
        item.ID = s->value.ID;
        item.Group = s->value.Group;
        // The flags go into a new map, so the two tables never share one. An item without flags in
        // the source leaves the target's existing flags in place.
        if (s->value.pFlags != nullptr) {
            auto* flags = new CxMap<int, CString>();
            for (POSITION f = s->value.pFlags->InitScan(); s->value.pFlags->ScanNext(f);) {
                const auto* flag = s->value.pFlags->Current(f);
                flags->AddElement(flag->key, 0)->value = flag->value;
            }
            item.pFlags = flags;
        }
    }
    m_mode = pSource->m_mode;
    m_pTextIndex = nullptr;
}

BOOL CEnum::ReformateString(CxString& text, REFPARAM) {
    // Text that does not start with a number counts as 0, and "12abc" as 12. The rendering starts
    // as a copy of the text, so in emNumber an unknown id leaves the text as it was.
    const LONG value = _wtol(text.GetString());
    CString rendered(text);
    const BOOL result = IDToString(static_cast<DWORD>(value), rendered);
    text = rendered;
    return result;
}
