/*
 * Maps keys to values through an array of singly linked chains, with each entry allocated on its
 * own. Lookups, insertions and removals hash the key, pick a chain and compare the stored hash
 * before the key. The bucket array is created by the first insertion or by InitHashTable, and the
 * number of buckets does not grow with the entries. Entries stay at their address until removed,
 * even when the table is resized, so value references survive other insertions.
 */
#pragma once

#include "platform/base/Types.h"
#include "platform/base/except/Exception.h"
#include "platform/base/object/CObject.h"
#include "platform/base/string/CString.h"
#include "platform/afx/collections/Position.h"
#include "platform/afx/collections/SerializeElements.h"

#include <cstring>
#include <new>
#include <type_traits>

// Hash values as the framework computes them: texts by 33 * hash + code unit over the UTF-16 code
// units; numbers and pointers (cut to 32 bits) by the minimal standard generator step. Other key
// types specialise HashKey.
inline UINT HashText(LPCTSTR key) {
    if (key == nullptr)
        AfxThrowInvalidArgException();
    UINT nHash = 0;
    // The shift and add make 33 * hash, wrapping as unsigned arithmetic does. For "ab" the hash
    // goes from 97 to 97 * 33 + 98 = 3299; an empty text gives 0.
    while (*key)
        nHash = (nHash << 5) + nHash + *key++;
    return nHash;
}

// The kind of key is chosen at compile time from ARG_KEY without const and reference. Text
// pointers are hashed by their characters, so they must be tested before the general pointer case,
// which hashes the address.
template <class ARG_KEY> UINT HashKey(ARG_KEY key) {
    using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
    if constexpr (std::is_same_v<K, CString>) {
        return HashText(key.GetString());
    } else if constexpr (std::is_convertible_v<K, LPCTSTR>) {
        return HashText(key);
    } else {
        int32_t n;
        if constexpr (std::is_pointer_v<K>)
            n = static_cast<int32_t>(reinterpret_cast<uintptr_t>(key));
        else
            n = static_cast<int32_t>(key);
        // Computes 16807 * n modulo 2147483647 without leaving 32 bits, by splitting n at 127773.
        // For n = 127773, quot is 1 and rem is 0, which gives -2836 and, after the correction,
        // 2147480811. Zero hashes to 0.
        int32_t quot = n / 127773;
        int32_t rem = n % 127773;
        rem = 16807 * rem - 2836 * quot;
        if (rem < 0)
            rem += 2147483647;
        return static_cast<UINT>(rem);
    }
}

// The framework's hash map. Entries sit in buckets chosen by HashKey modulo the table size (17 unless
// InitHashTable sets another); a new entry goes to the front of its bucket. Iteration and Serialize
// walk the buckets in order, so the order of entries is the table's, not the keys'.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap : public CObject {
public:
    struct CAssoc {
        CAssoc* pNext = nullptr;
        // The full hash, before the modulo. It lets chains skip most key comparisons and lets
        // InitHashTable and GetNextAssoc find the bucket without hashing the key again.
        UINT nHashValue = 0;
        KEY key{};
        VALUE value{};
    };

    explicit CMap(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }

    // When the key is absent, rValue is left as it was.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const {
        UINT nBucket, nHash;
        const CAssoc* pAssoc = GetAssocAt(key, nBucket, nHash);
        if (pAssoc == nullptr)
            return FALSE;
        rValue = pAssoc->value;
        return TRUE;
    }

    // Adds an entry with a default value when the key is absent, so even a read through it can
    // change the map. Lookup does not insert.
    VALUE& operator[](ARG_KEY key);
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key);
    void RemoveAll();

    // Returns a marker, not an entry; GetNextAssoc looks for the first entry when it receives it.
    POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const;

    // Sizes the table. Entries already in the map are moved into the new table, not lost.
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE);

    // The entry count (WriteCount), then key and value of every entry in table order.
    void Serialize(CArchive& ar) override;

protected:
    // Sets nBucket and nHash even when nothing is found, because operator[] uses them to link the
    // new entry.
    CAssoc* GetAssocAt(ARG_KEY key, UINT& nBucket, UINT& nHash) const;
    void AllocTable(UINT nHashSize);

    // Null until the table is needed and again after RemoveAll; m_nHashTableSize already holds the
    // size to allocate.
    CAssoc** m_pHashTable = nullptr;
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize; // kept for the callers; entries are allocated one by one
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::AllocTable(UINT nHashSize) {
    CAssoc** pTable = new (std::nothrow) CAssoc*[nHashSize];
    if (pTable == nullptr)
        AfxThrowMemoryException();
    // The new array's pointers are uninitialised, and each chain has to start as null.
    std::memset(pTable, 0, sizeof(CAssoc*) * nHashSize);
    m_pHashTable = pTable;
    m_nHashTableSize = nHashSize;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::InitHashTable(UINT nHashSize, BOOL bAllocNow) {
    // The size is the divisor that picks the bucket, so zero is refused.
    if (nHashSize == 0)
        AfxThrowInvalidArgException();
    CAssoc** pOld = m_pHashTable;
    UINT nOldSize = m_nHashTableSize;
    m_pHashTable = nullptr;
    // Existing entries need a table to move into, so bAllocNow can put off the allocation only
    // while the map is empty.
    if (bAllocNow || m_nCount != 0)
        AllocTable(nHashSize);
    m_nHashTableSize = nHashSize;
    if (pOld == nullptr)
        return;
    for (UINT nBucket = 0; nBucket < nOldSize; ++nBucket) {
        for (CAssoc* pAssoc = pOld[nBucket]; pAssoc != nullptr;) {
            // Relinking overwrites pNext, so the rest of the old chain is remembered first.
            CAssoc* pNext = pAssoc->pNext;
            // An entry with hash 40 sits in bucket 6 of 17 and moves to bucket 9 of 31.
            UINT nNewBucket = pAssoc->nHashValue % m_nHashTableSize;
            pAssoc->pNext = m_pHashTable[nNewBucket];
            m_pHashTable[nNewBucket] = pAssoc;
            pAssoc = pNext;
        }
    }
    // Frees only the old bucket array; the entries now belong to the new one.
    delete[] pOld;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
typename CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CAssoc*
CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetAssocAt(ARG_KEY key, UINT& nBucket, UINT& nHash) const {
    nHash = HashKey<ARG_KEY>(key);
    nBucket = nHash % m_nHashTableSize;
    if (m_pHashTable == nullptr)
        return nullptr;
    for (CAssoc* pAssoc = m_pHashTable[nBucket]; pAssoc != nullptr; pAssoc = pAssoc->pNext)
        if (pAssoc->nHashValue == nHash && pAssoc->key == key)
            return pAssoc;
    return nullptr;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE& CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::operator[](ARG_KEY key) {
    UINT nBucket, nHash;
    CAssoc* pAssoc = GetAssocAt(key, nBucket, nHash);
    if (pAssoc == nullptr) {
        // The table is allocated with the size GetAssocAt used for its modulo, so nBucket is still
        // right.
        if (m_pHashTable == nullptr)
            AllocTable(m_nHashTableSize);
        pAssoc = new (std::nothrow) CAssoc();
        if (pAssoc == nullptr)
            AfxThrowMemoryException();
        pAssoc->key = key;
        pAssoc->nHashValue = nHash;
        pAssoc->pNext = m_pHashTable[nBucket];
        m_pHashTable[nBucket] = pAssoc;
        ++m_nCount;
    }
    return pAssoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveKey(ARG_KEY key) {
    if (m_pHashTable == nullptr)
        return FALSE;
    UINT nHash = HashKey<ARG_KEY>(key);
    // ppPrev points to the link that leads to the current entry, either the bucket slot or the
    // previous entry's pNext. Removing the first entry of a chain therefore needs no special case.
    CAssoc** ppPrev = &m_pHashTable[nHash % m_nHashTableSize];
    for (CAssoc* pAssoc = *ppPrev; pAssoc != nullptr; pAssoc = pAssoc->pNext) {
        if (pAssoc->nHashValue == nHash && pAssoc->key == key) {
            *ppPrev = pAssoc->pNext;
            delete pAssoc;
            --m_nCount;
            return TRUE;
        }
        ppPrev = &pAssoc->pNext;
    }
    return FALSE;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveAll() {
    if (m_pHashTable != nullptr) {
        for (UINT nBucket = 0; nBucket < m_nHashTableSize; ++nBucket) {
            for (CAssoc* pAssoc = m_pHashTable[nBucket]; pAssoc != nullptr;) {
                CAssoc* pNext = pAssoc->pNext;
                delete pAssoc;
                pAssoc = pNext;
            }
        }
        delete[] m_pHashTable;
        // The table size is kept, so the next insertion allocates as many buckets as before.
        m_pHashTable = nullptr;
    }
    m_nCount = 0;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetNextAssoc(POSITION& rNextPosition, KEY& rKey,
                                                        VALUE& rValue) const {
    CAssoc* pAssoc = reinterpret_cast<CAssoc*>(rNextPosition);
    // The start marker is not an address, so it is replaced by the first entry of the first bucket
    // in use before anything is dereferenced.
    if (rNextPosition == BEFORE_START_POSITION) {
        pAssoc = nullptr;
        for (UINT nBucket = 0; m_pHashTable != nullptr && nBucket < m_nHashTableSize; ++nBucket)
            if ((pAssoc = m_pHashTable[nBucket]) != nullptr)
                break;
    }
    if (pAssoc == nullptr)
        AfxThrowInvalidArgException();
    CAssoc* pNext = pAssoc->pNext;
    // The rest of the chain comes first, then the later buckets: an entry with hash 40 in a table
    // of 17 is in bucket 6, so the search resumes at 7. If none holds an entry, the position
    // becomes null and the scan is over.
    for (UINT nBucket = pAssoc->nHashValue % m_nHashTableSize + 1;
         pNext == nullptr && nBucket < m_nHashTableSize; ++nBucket)
        pNext = m_pHashTable[nBucket];
    // The position already names the following entry, so the caller may remove the key just
    // returned and go on.
    rNextPosition = reinterpret_cast<POSITION>(pNext);
    rKey = pAssoc->key;
    rValue = pAssoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
        // An empty map may have no table to walk.
        if (m_nCount == 0)
            return;
        for (UINT nBucket = 0; nBucket < m_nHashTableSize; ++nBucket) {
            for (CAssoc* pAssoc = m_pHashTable[nBucket]; pAssoc != nullptr; pAssoc = pAssoc->pNext) {
                SerializeElements<KEY>(ar, &pAssoc->key, 1);
                SerializeElements<VALUE>(ar, &pAssoc->value, 1);
            }
        }
        return;
    }
    // Entries are made one at a time as they are read, so a false count ends at the end of the data.
    DWORD_PTR nCount = ar.ReadCount();
    // The smallest possible entry is the smallest key plus the smallest value.
    ar.CheckBytesLeft(nCount, SerializedElementMinSize<KEY>() + SerializedElementMinSize<VALUE>());
    while (nCount-- > 0) {
        KEY key{};
        VALUE value{};
        SerializeElements<KEY>(ar, &key, 1);
        SerializeElements<VALUE>(ar, &value, 1);
        // A key repeated in the data overwrites the earlier value, leaving fewer entries than the
        // count says. Entries already in the map are not cleared first.
        SetAt(key, value);
    }
}
