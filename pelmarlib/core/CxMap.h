/*
 * Stores key and value pairs in a sorted list, with an array of element pointers beside it that
 * makes searches logarithmic. Insertions and removals update both, so slot i of the array and the
 * i-th list node are the same element. The list is the complete record: the array can be dropped,
 * for instance after a failed allocation, and rebuilt from it, and the methods then walk the list
 * instead. Positions are element pointers in another type and last only as long as their element.
 * Serialization writes the list in order, and the text form wraps that record in Base64.
 */
#pragma once

#include "platform/base/Types.h"
#include "platform/afx/collections/Position.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CMemFile.h"
#include "platform/base/string/CString.h"
#include "pelmarlib/core/Base64.h"
#include "pelmarlib/core/CxObj.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// A pair key: ordered by its first member, then by its second.
template <class T1, class T2> struct xpair {
    T1 first{};
    T2 second{};

    bool operator==(const xpair&) const = default;
};

namespace CxMapKeys {

// Lets Compare take the member-by-member branch for both xpair and std::pair.
template <class K> struct IsPair : std::false_type {};
template <class A, class B> struct IsPair<xpair<A, B>> : std::true_type {};
template <class A, class B> struct IsPair<std::pair<A, B>> : std::true_type {};

// Compares instead of subtracting, because a difference of two large numbers of opposite sign
// could overflow and give the wrong order.
template <class N> int CompareNumbers(N a, N b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Key order: texts ordinally by UTF-16 code unit (their own Compare), signed numbers and enumerations
// as signed, unsigned numbers and pointers as unsigned, pairs member by member.
template <class K> int Compare(const K& a, const K& b) {
    // The cast applies even when the underlying type is unsigned: a 32-bit enumerator of
    // 0xFFFFFFFF is compared as -1 and sorts before 0.
    if constexpr (std::is_enum_v<K>) {
        using S = std::make_signed_t<std::underlying_type_t<K>>;
        return CompareNumbers(static_cast<S>(a), static_cast<S>(b));
    } else if constexpr (std::is_pointer_v<K>) {
        return CompareNumbers(reinterpret_cast<uintptr_t>(a), reinterpret_cast<uintptr_t>(b));
    } else if constexpr (std::is_arithmetic_v<K>) {
        return CompareNumbers(a, b);
    } else if constexpr (std::is_same_v<K, CString>) {
        // The whole text, like the key's equality (a text may hold a NUL).
        int c = a.Str().compare(b.Str());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else if constexpr (IsPair<K>::value) {
        // The second members matter only when the first ones tie: (1, 9) comes before (2, 0), and
        // (2, 0) before (2, 5).
        int c = Compare(a.first, b.first);
        return c != 0 ? c : Compare(a.second, b.second);
    } else {
        int c = a.Compare(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
}

} // namespace CxMapKeys

// Ordered map with unique keys: a doubly linked list in ascending key order, an optional sorted array
// of the elements (the fast index) for binary search, and a one-entry cache of the last lookup.
template <class K, class V> class CxMap {
public:
    // One node of the list. Its address stays the same while the index grows or is rebuilt, since
    // the index holds pointers to nodes and not the nodes themselves. The key must not be changed
    // in place, or the sorted order that the searches rely on is lost.
    struct ELSTR {
        ELSTR* pPrev = nullptr;
        ELSTR* pNext = nullptr;
        K key{};
        V value{};

        ELSTR() = default;
        ELSTR(const ELSTR&) = delete;
        ELSTR& operator=(const ELSTR&) = delete;
        virtual ~ELSTR() = default;
    };

    // A cursor over a map, starting before its first element.
    class CElementsList {
    public:
        explicit CElementsList(CxMap* pMap) : m_pMap(pMap) {}

        // Reads the link of the current element, so step past an element before removing it. After
        // the end the position is null again, and a further call starts over at the head.
        BOOL ScanNext() { return m_pMap->ScanNext(m_pos); }
        ELSTR* Current() const { return reinterpret_cast<ELSTR*>(m_pos); }
        CxMap* GetMap() const { return m_pMap; }

        CxMap* m_pMap;
        POSITION m_pos = nullptr;
    };

    // An empty map already allocates 128 index slots. If that allocation fails, the map simply
    // works as a list.
    CxMap() { EnableFastIndexes(128); }
    CxMap(const CxMap&) = delete;
    CxMap& operator=(const CxMap&) = delete;

protected:
    virtual void Grow(int nIndex, ELSTR* pElement);
    virtual void Sort(int nFirst, int nLast);
    virtual void Fill();
    virtual int Compare(const K& a, const K& b) { return CxMapKeys::Compare(a, b); }
    virtual ELSTR* CreateElement() { return new (std::nothrow) ELSTR(); }

public:
    // The index goes first, so that RemoveAll finds no block size to restore and does not allocate
    // a new index for a map that is going away.
    virtual ~CxMap() {
        DisableFastIndexes();
        RemoveAll();
    }

    virtual ELSTR* AddElement(const K& key, int bZero = 0);
    virtual ELSTR* AddElement(const K* pKey) { return AddElement(*pKey, 0); }
    virtual int RemoveElement(ELSTR* pElement);
    virtual int RemoveElement(const K& key);
    virtual int RemoveElement(const K* pKey) { return RemoveElement(*pKey); }
    virtual void RemoveAll();
    virtual int EnableFastIndexes(int nBlockSize);
    virtual int DisableFastIndexes();

    ELSTR* AddElement(const K& key, BOOL* pAdded) {
        *pAdded = FALSE;
        // AddElement returns the element whether it was new or already there, so the change in the
        // count is what tells the two apart.
        int nBefore = m_nCount;
        ELSTR* pElement = AddElement(key, 0);
        *pAdded = m_nCount != nBefore;
        return pElement;
    }

    void DisableLastSearchResult(BOOL bDisable) { m_bUseLastSearch = !bDisable; }
    int GetCount() const { return m_nCount; }

    ELSTR* FindStruct(const K& key, int bNearest = 0);
    ELSTR* FindStruct(const K* pKey, int bNearest = 0) { return FindStruct(*pKey, bNearest); }
    POSITION Search(const K& key, int bNearest = 0) { return ToPosition(FindStruct(key, bNearest)); }

    BOOL Lookup(const K& key, ELSTR*& rElement) {
        ELSTR* pElement = FindStruct(key, 0);
        if (pElement == nullptr)
            return FALSE;
        rElement = pElement;
        return TRUE;
    }

    V Find(const K& key, V defaultValue) {
        ELSTR* pElement = FindStruct(key, 0);
        return pElement != nullptr ? pElement->value : defaultValue;
    }

    // An element that already exists keeps its value; the given one is stored only in a new
    // element. The result is null when no element could be created.
    ELSTR* ElementAtIndex(const K& key, V value) {
        ELSTR* pElement = FindStruct(key, 0);
        if (pElement != nullptr)
            return pElement;
        pElement = AddElement(key, 0);
        if (pElement != nullptr)
            pElement->value = std::move(value);
        return pElement;
    }

    // A walk over the values in key order, starting after the given position or at the head for
    // null. Passing each result back in visits all the elements with an equal value.
    POSITION SearchElement(const V& value, POSITION after) {
        ELSTR* pElement = after != nullptr ? FromPosition(after)->pNext : m_pHead;
        for (; pElement != nullptr; pElement = pElement->pNext)
            if (pElement->value == value)
                return ToPosition(pElement);
        return nullptr;
    }

    ELSTR* GetAt(int i) {
        if (i < 0 || i >= m_nCount)
            return nullptr;
        // With an index this is one array access; without one it takes i steps from the head, so a
        // loop over GetAt becomes quadratic there. ScanNext costs one step either way.
        if (m_nBlockSize != 0)
            return m_pIndex[i];
        ELSTR* pElement = m_pHead;
        while (i-- > 0)
            pElement = pElement->pNext;
        return pElement;
    }

    ELSTR* GetFirst() const { return m_pHead; }
    ELSTR* GetLast() const { return m_pTail; }
    ELSTR* GetNext(ELSTR* pElement) const { return pElement->pNext; }
    ELSTR* GetPrev(ELSTR* pElement) const { return pElement->pPrev; }

    void InitScan(POSITION& pos) const { pos = nullptr; }
    POSITION InitScan() const { return nullptr; }
    BOOL ScanNext(POSITION& pos) const {
        pos = ToPosition(pos == nullptr ? m_pHead : FromPosition(pos)->pNext);
        return pos != nullptr;
    }
    BOOL ReverseScanNext(POSITION& pos) const {
        pos = ToPosition(pos == nullptr ? m_pTail : FromPosition(pos)->pPrev);
        return pos != nullptr;
    }
    ELSTR* Current(POSITION& pos) const { return FromPosition(pos); }
    V* CurrentElement(POSITION& pos) const { return &FromPosition(pos)->value; }

    CElementsList GetList() { return CElementsList(this); }
    operator CElementsList() { return CElementsList(this); }

    // The map record: count, block size, then the pairs in key order. Reading merges the pairs into
    // the map; a damaged record raises CArchiveException and keeps the pairs read before it.
    void Serialize(CArchive& ar);
    // The map record as Base64 text (padded, CR LF after every 76 characters).
    void Pack(CString& text);
    // FALSE for an empty text; a text that does not hold a whole record raises CArchiveException.
    BOOL Unpack(const CString& text);

protected:
    int QuickSearch(const K& key, int nFirst, int nLast, int bExact);
    void Unlink(ELSTR* pElement);

    static POSITION ToPosition(ELSTR* pElement) { return reinterpret_cast<POSITION>(pElement); }
    static ELSTR* FromPosition(POSITION pos) { return reinterpret_cast<ELSTR*>(pos); }

    ELSTR* m_pHead = nullptr;
    ELSTR* m_pTail = nullptr;
    // While m_nBlockSize is not 0, this holds m_nCapacity slots, of which the first m_nCount are
    // in use and in list order. It is null when the block size is 0.
    ELSTR** m_pIndex = nullptr;
    int m_nCount = 0;
    int m_nBlockSize = 0;
    int m_nCapacity = 0;
    // Must be cleared before or when an element is deleted, since FindStruct reads the key through
    // it.
    ELSTR* m_pLastSearch = nullptr;
    BOOL m_bUseLastSearch = TRUE;
};

// The same map whose values own their objects: removing an element deletes the object it holds.
template <class K, class V> class CxObjMap : public CxMap<K, CxObj<V>> {
public:
    CxObjMap() = default;
    ~CxObjMap() override = default;
};

template <class K, class V> void CxMap<K, V>::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << static_cast<LONG>(m_nCount) << static_cast<LONG>(m_nBlockSize);
        for (ELSTR* pElement = m_pHead; pElement != nullptr; pElement = pElement->pNext) {
            ar << pElement->key;
            ar << pElement->value;
        }
        return;
    }
    LONG nCount = 0;
    LONG nBlockSize = 0;
    ar >> nCount >> nBlockSize;
    if (nCount < 0 || nBlockSize < 0)
        AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    // The block size only tunes the index; one from a file must not ask for gigabytes.
    const LONG nMaxBlockSize = 1 << 20;
    if (nBlockSize > nMaxBlockSize)
        nBlockSize = nMaxBlockSize;
    // Set before the pairs are read, so each of them is placed by binary search. The record's
    // block size replaces the one the map had, and 0 switches the index off.
    if (nBlockSize != 0)
        EnableFastIndexes(nBlockSize);
    else
        DisableFastIndexes();
    // Nothing is allocated by the count: a short record ends with the archive's end-of-file error.
    for (LONG i = 0; i < nCount; ++i) {
        K key{};
        V value{};
        ar >> key;
        ar >> value;
        // A key that is already in the map gives back its element, whose value is then overwritten
        // by the one from the record.
        ELSTR* pElement = AddElement(key, 0);
        if (pElement == nullptr)
            AfxThrowMemoryException();
        pElement->value = std::move(value);
    }
}

template <class K, class V> void CxMap<K, V>::Pack(CString& text) {
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store, 4096);
        Serialize(ar);
        // Closing writes the archive's buffered bytes to the memory file, so it has to happen
        // before the length is taken.
        ar.Close();
    }
    ULONGLONG nLength = file.GetLength();
    // Detach hands the buffer over to the caller; from here the pointer frees it, also when the
    // encoding throws.
    std::unique_ptr<BYTE, decltype(&std::free)> bytes(file.Detach(), &std::free);
    text = Base64Encode(bytes.get(), static_cast<size_t>(nLength));
}

template <class K, class V> BOOL CxMap<K, V>::Unpack(const CString& text) {
    if (text.IsEmpty())
        return FALSE;
    std::vector<BYTE> bytes = Base64Decode(text);
    CMemFile file(1024);
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing left the file position at the end, where the archive would find nothing to read.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load, 4096);
    Serialize(ar);
    ar.Close();
    return TRUE;
}

// Needs an index in key order. With keys 10, 20, 30 and key 25, the middle slot 1 holds 20, so the
// range shrinks to slot 2; 30 is larger, and the result is 2, or -1 in exact mode. Key 35 gives 3,
// which equals the count and is not a valid slot to read.
template <class K, class V> int CxMap<K, V>::QuickSearch(const K& key, int nFirst, int nLast, int bExact) {
    // The slot of the key; outside exact mode the insertion point when the key is absent.
    for (;;) {
        int nMid = (nFirst + nLast) / 2;
        // One slot or none is left. In an empty map the range is 0 to -1, the middle is 0 and
        // equals the count. A range can also end crossed, such as 2 to 1: the middle is then slot
        // 1, already known to be smaller than the key, and the answer is again slot 2.
        if (nLast - nFirst < 1) {
            if (nMid == m_nCount)
                return bExact ? -1 : nMid;
            ELSTR* pElement = m_pIndex[nMid];
            if (Compare(key, pElement->key) > 0)
                return bExact ? -1 : nMid + 1;
            if (key == pElement->key)
                return nMid;
            return bExact ? -1 : nMid;
        }
        ELSTR* pElement = m_pIndex[nMid];
        if (Compare(key, pElement->key) > 0)
            nFirst = nMid + 1;
        else if (key == pElement->key)
            return nMid;
        else
            nLast = nMid - 1;
    }
}

// With bNearest an absent key yields the first element with a larger key, or null when all keys
// are smaller: among 10, 20 and 30, key 25 finds 30 and key 35 finds nothing.
template <class K, class V> typename CxMap<K, V>::ELSTR* CxMap<K, V>::FindStruct(const K& key, int bNearest) {
    // The cached element may come from a nearest search for another key, so it counts as a hit
    // only if its own key equals the one asked for.
    if (m_bUseLastSearch && m_pLastSearch != nullptr && m_pLastSearch->key == key)
        return m_pLastSearch;
    if (m_nCount == 0) {
        m_pLastSearch = nullptr;
        return nullptr;
    }
    ELSTR* pResult = nullptr;
    if (m_nBlockSize != 0) {
        int nSlot = QuickSearch(key, 0, m_nCount - 1, bNearest == 0);
        // In nearest mode the insertion point may lie one past the last element, where the index
        // has no valid slot.
        if (nSlot != -1 && nSlot != m_nCount)
            pResult = m_pIndex[nSlot];
    } else {
        for (ELSTR* pElement = m_pHead; pElement != nullptr; pElement = pElement->pNext) {
            if (pElement->key == key) {
                pResult = pElement;
                break;
            }
            // The list ascends, so the first larger key proves that the wanted one is absent.
            if (Compare(pElement->key, key) > 0) {
                if (bNearest)
                    pResult = pElement;
                break;
            }
        }
    }
    m_pLastSearch = pResult;
    return pResult;
}

// Returns the existing element unchanged when the key is present, and null when no element could
// be created. The caller sets the value afterwards.
template <class K, class V> typename CxMap<K, V>::ELSTR* CxMap<K, V>::AddElement(const K& key, int bZero) {
    m_pLastSearch = nullptr;
    ELSTR* pPrev = nullptr;
    int nSlot = -1;
    if (m_nBlockSize != 0) {
        nSlot = QuickSearch(key, 0, m_nCount - 1, FALSE);
        if (nSlot >= 0 && nSlot < m_nCount && m_pIndex[nSlot]->key == key)
            return m_pIndex[nSlot];
        // The element in the slot before the insertion point becomes the list neighbour, so the
        // list need not be walked.
        if (nSlot >= 1)
            pPrev = m_pIndex[nSlot - 1];
    } else {
        for (ELSTR* pElement = m_pHead; pElement != nullptr; pElement = pElement->pNext) {
            if (pElement->key == key)
                return pElement;
            if (Compare(pElement->key, key) > 0)
                break;
            pPrev = pElement;
        }
    }

    ELSTR* pElement = CreateElement();
    if (pElement == nullptr)
        return nullptr;
    pElement->key = key;
    if constexpr (std::is_trivially_copyable_v<V>) {
        // An element from the default CreateElement has a value-initialised value already, so this
        // matters only to an override that leaves it otherwise.
        if (bZero)
            pElement->value = V{};
    }

    // Grow expects the count to include the new element, both for its capacity test and for the
    // number of slots it moves.
    ++m_nCount;
    if (m_nBlockSize != 0)
        Grow(nSlot, pElement);

    // The neighbour was found before Grow ran, so linking works the same if Grow had to give up
    // the index.
    pElement->pPrev = pPrev;
    pElement->pNext = pPrev != nullptr ? pPrev->pNext : m_pHead;
    if (pElement->pNext != nullptr)
        pElement->pNext->pPrev = pElement;
    else
        m_pTail = pElement;
    if (pPrev != nullptr)
        pPrev->pNext = pElement;
    else
        m_pHead = pElement;
    return pElement;
}

// Changes the list alone; the callers close the gap in the index, delete the element and lower the
// count.
template <class K, class V> void CxMap<K, V>::Unlink(ELSTR* pElement) {
    if (pElement->pPrev != nullptr)
        pElement->pPrev->pNext = pElement->pNext;
    else
        m_pHead = pElement->pNext;
    if (pElement->pNext != nullptr)
        pElement->pNext->pPrev = pElement->pPrev;
    else
        m_pTail = pElement->pPrev;
}

// The key may be a reference into the element itself, as when the pointer overload passes it on,
// so it must not be read once the element is deleted.
template <class K, class V> int CxMap<K, V>::RemoveElement(const K& key) {
    ELSTR* pElement = nullptr;
    if (m_nBlockSize != 0) {
        if (m_nCount == 0)
            return 0;
        int nSlot = QuickSearch(key, 0, m_nCount - 1, TRUE);
        if (nSlot == -1 || nSlot == m_nCount)
            return 0;
        pElement = m_pIndex[nSlot];
        // Closes the gap while the count is still the old one: with 5 elements and slot 1 removed,
        // 5 - 1 - 1 = 3 pointers move down.
        std::memmove(m_pIndex + nSlot, m_pIndex + nSlot + 1, sizeof(ELSTR*) * (m_nCount - 1 - nSlot));
    } else {
        pElement = FindStruct(key, 0);
        if (pElement == nullptr)
            return 0;
    }
    Unlink(pElement);
    delete pElement;
    --m_nCount;
    m_pLastSearch = nullptr;
    return 1;
}

template <class K, class V> int CxMap<K, V>::RemoveElement(ELSTR* pElement) {
    if (m_nCount == 0 || pElement == nullptr)
        return 0;
    // The index slot has to be found as well, and the search by key does that. Without an index
    // the node is unlinked directly. The element must belong to this map.
    if (m_nBlockSize != 0)
        return RemoveElement(pElement->key);
    Unlink(pElement);
    delete pElement;
    --m_nCount;
    m_pLastSearch = nullptr;
    return 1;
}

template <class K, class V> void CxMap<K, V>::RemoveAll() {
    m_pLastSearch = nullptr;
    // Without the index, no slots need upkeep while the elements go. The new one starts at a
    // single block again, so a map that had grown to 1024 slots returns to its block size of, say,
    // 128.
    int nBlockSize = DisableFastIndexes();
    for (ELSTR* pElement = m_pHead; pElement != nullptr;) {
        ELSTR* pNext = pElement->pNext;
        delete pElement;
        pElement = pNext;
    }
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
    if (nBlockSize != 0)
        EnableFastIndexes(nBlockSize);
}

template <class K, class V> int CxMap<K, V>::EnableFastIndexes(int nBlockSize) {
    if (m_nBlockSize != 0)
        DisableFastIndexes();
    // A negative block size would make the index shrink as it grows: it means "off".
    if (nBlockSize <= 0)
        return 0;
    // Room for all present elements at least: a block size of 128 with 300 elements gives 300
    // slots, and the next insertion grows that to 428.
    int nCapacity = nBlockSize > m_nCount ? nBlockSize : m_nCount;
    m_pIndex = static_cast<ELSTR**>(std::malloc(sizeof(ELSTR*) * static_cast<size_t>(nCapacity)));
    if (m_pIndex == nullptr)
        return 0;
    m_nBlockSize = nBlockSize;
    m_nCapacity = nCapacity;
    Fill();
    // A list already in key order passes through without any element changing its slot.
    Sort(0, m_nCount - 1);
    return 1;
}

// Returns the old block size, 0 if there was no index, so that a caller can restore it later. The
// elements stay in the list.
template <class K, class V> int CxMap<K, V>::DisableFastIndexes() {
    int nBlockSize = m_nBlockSize;
    if (nBlockSize != 0) {
        m_nBlockSize = 0;
        std::free(m_pIndex);
        m_pIndex = nullptr;
        m_nCapacity = 0;
    }
    return nBlockSize;
}

// Called after the count was raised. With a block size of 128, the 129th element takes the
// capacity from 128 to 256.
template <class K, class V> void CxMap<K, V>::Grow(int nIndex, ELSTR* pElement) {
    if (m_nCount > m_nCapacity) {
        // One block more. realloc lets the allocator extend or remap a large index in place instead
        // of copying it and touching fresh pages at every block.
        long long nCapacity = static_cast<long long>(m_nCapacity) + m_nBlockSize;
        // The sum is formed in 64 bits and refused above the int range. The result goes to a local
        // pointer because a failed realloc leaves the old block allocated, and DisableFastIndexes
        // still has to free it.
        ELSTR** pIndex = nCapacity <= 0x7FFFFFFF
                             ? static_cast<ELSTR**>(
                                   std::realloc(m_pIndex, sizeof(ELSTR*) * static_cast<size_t>(nCapacity)))
                             : nullptr;
        if (pIndex == nullptr) {
            // The map goes on as a sorted list.
            DisableFastIndexes();
            return;
        }
        m_pIndex = pIndex;
        m_nCapacity = static_cast<int>(nCapacity);
    }
    if (nIndex == -1) {
        m_pIndex[m_nCount - 1] = pElement;
    } else {
        // Opens the slot: for a new count of 4 and index 1, the 4 - 1 - 1 = 2 pointers in slots 1
        // and 2 move to 2 and 3.
        std::memmove(m_pIndex + nIndex + 1, m_pIndex + nIndex, sizeof(ELSTR*) * (m_nCount - 1 - nIndex));
        m_pIndex[nIndex] = pElement;
    }
}

// Writes one slot per list element, so the index must have at least m_nCount slots.
template <class K, class V> void CxMap<K, V>::Fill() {
    int i = 0;
    for (ELSTR* pElement = m_pHead; pElement != nullptr; pElement = pElement->pNext)
        m_pIndex[i++] = pElement;
}

// Quicksort by key over the index alone; the list links are not touched. For 30, 10, 20 the pivot
// is 10: slots 0 and 1 are swapped to give 10, 30, 20, then the part from slot 1 on is sorted to
// 20, 30.
template <class K, class V> void CxMap<K, V>::Sort(int nFirst, int nLast) {
    if (nLast < nFirst)
        return;
    // The pivot is kept as an element and not as a slot number, because the swaps may move it to
    // another slot.
    ELSTR* pPivot = m_pIndex[(nFirst + nLast) / 2];
    int i = nFirst;
    int j = nLast;
    do {
        while (Compare(pPivot->key, m_pIndex[i]->key) > 0)
            ++i;
        while (Compare(m_pIndex[j]->key, pPivot->key) > 0)
            --j;
        // Stepping both ends after a swap, even of a slot with itself, is what makes the loop end
        // when keys are equal.
        if (i <= j) {
            ELSTR* pSwap = m_pIndex[i];
            m_pIndex[i] = m_pIndex[j];
            m_pIndex[j] = pSwap;
            ++i;
            --j;
        }
    } while (i <= j);
    if (nFirst < j)
        Sort(nFirst, j);
    if (i < nLast)
        Sort(i, nLast);
}
