#pragma once
// Typed enumeration tables: items derived from sEnum2 kept by id, found by name and by title, shown
// as titles and rendered in SQL. The built-in tables and the program's own lists are CEnum2Tpl
// instances; controls and the database model take any of them through CEnum2.

#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/core/EnumSQL.h"
#include "platform/afx/collections/CMap.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

struct sEnum2 {
    CString Name;
    LONG ID = 0;
    CString Title;
    CString Desc;
    LONG Group = 0;   // the owner's grouping; the table never reads it
    int NoSQLMap = 0; // 1 keeps the item out of GetSQL
    LONG Order = 0;   // place in the order of addition
};

class CEnum2 {
public:
    CEnum2(const CEnum2&) = delete;
    CEnum2& operator=(const CEnum2&) = delete;

    virtual POSITION InitScan_sEnum2() = 0;
    virtual BOOL ScanNext_sEnum2(POSITION& pos) = 0;
    virtual sEnum2* Current_sEnum2(POSITION& pos) = 0;
    virtual LONG Index_sEnum2(POSITION& pos) = 0;
    virtual int GetCount_sEnum2() = 0;
    virtual sEnum2* Lookup_sEnum2(LONG id) = 0;
    // Renders a stored value (one id in emNumber, else the titles of its set bits).
    virtual BOOL IDToString(DWORD value, CString& out, LPCTSTR pszDefault = nullptr) = 0;
    // The title, or the default itself on a miss. The last argument has no effect.
    virtual LPCTSTR IDToString(int id, LPCTSTR pszDefault = nullptr, int* pFound = nullptr, int = -1) = 0;
    virtual LPCTSTR IDToDesc(int id, LPCTSTR pszDefault = nullptr, int* pFound = nullptr) = 0;
    // The id of the item with the title, or -1. Here the search that ignores case (the flag gets 1
    // when nothing was found); CEnum2Tpl answers the exact search itself.
    virtual LONG FindString(LPCTSTR pszText, int bIgnoreCase = 0, int* pFlag = nullptr);

    ENUMMODE GetEnumMode() const { return m_mode; }
    void SetEnumMode(ENUMMODE mode) { m_mode = mode; }
    // A MySQL expression showing the stored column as text; see enum_detail::BuildSQL.
    CString GetSQL(LPCTSTR pszColumn, LPCTSTR pszDefault = u"");

protected:
    explicit CEnum2(ENUMMODE mode) : m_mode(mode) {}
    ~CEnum2() = default; // tables are deleted through CEnum2Tpl

    BOOL RenderValue(DWORD value, CString& out, LPCTSTR pszDefault);
    void DropTitleIndex() { m_pTitleIndex = nullptr; }

    ENUMMODE m_mode;
    // Lower-cased title -> item, built by the first search that ignores case.
    CxObj<CMap<CString, LPCTSTR, sEnum2*, sEnum2*>*> m_pTitleIndex;
};

template <class T> class CEnum2Tpl : public CEnum2 {
public:
    using Item = T;
    using Items = CxMap<LONG, T>;

    explicit CEnum2Tpl(ENUMMODE mode = emNumber) : CEnum2(mode) {
        m_titles.InitHashTable(1229);
        m_names.InitHashTable(1229);
    }
    virtual ~CEnum2Tpl() = default;

    // Adds the item, or overwrites the one with the id. nOrder -1 takes the next order.
    T* AddElement(LONG id, LPCTSTR pszName, LPCTSTR pszTitle, LPCTSTR pszDesc = u"", LONG nGroup = 0,
                  int nOrder = -1) {
        m_pOrdered = nullptr;
        typename Items::ELSTR* e = m_items.AddElement(id, 0);
        if (e == nullptr)
            AfxThrowMemoryException();
        T* item = &e->value;
        const CString name(pszName ? pszName : u""), title(pszTitle ? pszTitle : u"");
        // An overwritten item is no longer found by its old name or title.
        if (item->Name != name)
            ForgetKey(m_names, item->Name, id);
        if (item->Title != title)
            ForgetKey(m_titles, item->Title, id);
        item->ID = id;
        if (nOrder == -1)
            nOrder = static_cast<int>(m_nOrderCounter++);
        item->Order = nOrder;
        item->Name = name;
        item->Title = title;
        item->Desc = pszDesc ? pszDesc : u"";
        item->Group = nGroup;
        if (!name.IsEmpty())
            m_names[name] = item;
        if (!title.IsEmpty())
            m_titles[title] = item;
        DropTitleIndex();
        return item;
    }

    BOOL Remove(LONG id) {
        typename Items::ELSTR* e = m_items.FindStruct(id, 0);
        if (e == nullptr)
            return FALSE;
        m_pOrdered = nullptr;
        DropTitleIndex();
        ForgetKey(m_titles, e->value.Title, id);
        ForgetKey(m_names, e->value.Name, id);
        m_items.RemoveElement(e);
        return TRUE;
    }

    void RemoveAll() {
        m_pOrdered = nullptr;
        DropTitleIndex();
        m_items.RemoveAll();
        m_titles.RemoveAll();
        m_names.RemoveAll();
    }

    // Copies of the source's items (name, title, description, order; group and NoSQLMap not).
    void Copy(CEnum2Tpl& src) {
        RemoveAll();
        for (POSITION pos = src.InitScan(); src.ScanNext(pos);) {
            const T* s = src.Current(pos);
            AddElement(s->ID, s->Name, s->Title, s->Desc, 0, static_cast<int>(s->Order));
        }
        m_nOrderCounter = std::max(m_nOrderCounter, src.m_nOrderCounter);
    }

    // FALSE when the source lacks the id or this table has it already.
    BOOL CopyElement(CEnum2Tpl& src, LONG id) {
        const T* s = src.Lookup(id);
        if (s == nullptr || Lookup(id) != nullptr)
            return FALSE;
        CopyItem(*s);
        m_nOrderCounter = std::max(m_nOrderCounter, src.m_nOrderCounter);
        return TRUE;
    }

    // The ids after the source end with 0, so an item with id 0 cannot be named.
    void CopyElementsList(CEnum2Tpl* src, ...) {
        std::vector<LONG> ids;
        va_list args;
        va_start(args, src);
        for (LONG id = va_arg(args, LONG); id != 0; id = va_arg(args, LONG))
            ids.push_back(id);
        va_end(args);
        for (POSITION pos = src->InitScan(); src->ScanNext(pos);) {
            const T* s = src->Current(pos);
            if (std::find(ids.begin(), ids.end(), s->ID) != ids.end())
                CopyItem(*s);
        }
        m_nOrderCounter = std::max(m_nOrderCounter, src->m_nOrderCounter);
    }

    // The items in their order of addition (items with one order value by id); owned by the table
    // until the items change.
    CxArray<T*>* GetOriginalOrderedArray() {
        if (m_pOrdered == nullptr) {
            std::vector<T*> items;
            for (POSITION pos = InitScan(); ScanNext(pos);)
                items.push_back(Current(pos));
            std::stable_sort(items.begin(), items.end(),
                             [](const T* a, const T* b) { return a->Order < b->Order; });
            auto* array = new CxArray<T*>();
            for (T* item : items)
                array->Add(item);
            m_pOrdered = array;
        }
        return m_pOrdered;
    }

    POSITION InitScan() const { return nullptr; }
    BOOL ScanNext(POSITION& pos) const { return m_items.ScanNext(pos); }
    T* Current(POSITION& pos) const { return &m_items.Current(pos)->value; }
    LONG Index(POSITION& pos) const { return m_items.Current(pos)->key; }
    int GetCount() const { return m_items.GetCount(); }
    T* Lookup(LONG id) {
        typename Items::ELSTR* e = m_items.FindStruct(id, 0);
        return e ? &e->value : nullptr;
    }

    POSITION InitScan_sEnum2() override { return nullptr; }
    BOOL ScanNext_sEnum2(POSITION& pos) override { return ScanNext(pos); }
    sEnum2* Current_sEnum2(POSITION& pos) override { return Current(pos); }
    LONG Index_sEnum2(POSITION& pos) override { return Index(pos); }
    int GetCount_sEnum2() override { return GetCount(); }
    sEnum2* Lookup_sEnum2(LONG id) override { return Lookup(id); }

    LPCTSTR IDToName(int id, LPCTSTR pszDefault = nullptr, int* pFound = nullptr) {
        const T* item = Found(Lookup(id), pFound);
        return item ? item->Name.GetString() : pszDefault;
    }
    LPCTSTR IDToString(int id, LPCTSTR pszDefault = nullptr, int* pFound = nullptr, int = -1) override {
        const T* item = Found(Lookup(id), pFound);
        return item ? item->Title.GetString() : pszDefault;
    }
    BOOL IDToString(DWORD value, CString& out, LPCTSTR pszDefault = nullptr) override {
        return RenderValue(value, out, pszDefault);
    }
    LPCTSTR IDToDesc(int id, LPCTSTR pszDefault = nullptr, int* pFound = nullptr) override {
        const T* item = Found(Lookup(id), pFound);
        return item ? item->Desc.GetString() : pszDefault;
    }
    LONG NameToID(LPCTSTR pszName, int* pFound = nullptr) {
        const T* item = Found(ByName(pszName), pFound);
        return item ? item->ID : -1;
    }
    LPCTSTR NameToTitle(LPCTSTR pszName, LPCTSTR pszDefault = nullptr) {
        const T* item = ByName(pszName);
        return item ? item->Title.GetString() : pszDefault;
    }
    LPCTSTR NameToDesc(LPCTSTR pszName, LPCTSTR pszDefault = nullptr) {
        const T* item = ByName(pszName);
        return item ? item->Desc.GetString() : pszDefault;
    }

    // Exact search: the flag gets 1 when found. Ignoring case: see CEnum2::FindString.
    LONG FindString(LPCTSTR pszText, int bIgnoreCase = 0, int* pFlag = nullptr) override {
        if (bIgnoreCase)
            return CEnum2::FindString(pszText, bIgnoreCase, pFlag);
        T* item = nullptr;
        const BOOL found = pszText != nullptr && m_titles.Lookup(pszText, item);
        if (pFlag)
            *pFlag = found ? 1 : 0;
        return found ? item->ID : -1;
    }

private:
    using KeyMap = CMap<CString, LPCTSTR, T*, T*>;

    static T* Found(T* item, int* pFound) {
        if (pFound)
            *pFound = item ? 1 : 0;
        return item;
    }
    T* ByName(LPCTSTR pszName) {
        T* item = nullptr;
        return pszName != nullptr && m_names.Lookup(pszName, item) ? item : nullptr;
    }
    static void ForgetKey(KeyMap& map, const CString& key, LONG id) {
        T* item = nullptr;
        if (!key.IsEmpty() && map.Lookup(key, item) && item->ID == id)
            map.RemoveKey(key);
    }
    // Adds or overwrites the item from another table, every field its source's.
    void CopyItem(const T& s) {
        T* item = AddElement(s.ID, s.Name, s.Title, s.Desc, 0, -1);
        *item = s;
    }

    Items m_items;
    KeyMap m_titles{10};
    KeyMap m_names{10};
    LONG m_nOrderCounter = 0;
    CxObj<CxArray<T*>*> m_pOrdered;
};
