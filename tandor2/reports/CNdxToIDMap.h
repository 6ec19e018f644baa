#pragma once
// Composite keys of cross-table lines turned into the small sequential ids the cross-table wants:
// 1, 2, 3, ... in order of first request. Keys are pairs (xpair) or two or three numbers whose
// CRC-32 is cached in the key (TYPE2, TYPE3).

#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/core/CxMap.h"
#include "platform/afx/collections/CMap.h"

#include <memory>

template <class T> struct TYPE2 {
    T a{};
    T b{};
    mutable UINT crc = 0; // 0: not computed yet

    TYPE2() = default;
    TYPE2(T first, T second) : a(first), b(second) {}
    bool operator==(const TYPE2& other) const { return a == other.a && b == other.b; }
};

template <class T> struct TYPE3 {
    T a{};
    T b{};
    T c{};
    mutable UINT crc = 0; // 0: not computed yet

    TYPE3() = default;
    TYPE3(T first, T second, T third) : a(first), b(second), c(third) {}
    bool operator==(const TYPE3& other) const { return a == other.a && b == other.b && c == other.c; }
};

namespace ndxkeys {

// One step of the minimal standard generator, as the framework hashes numbers.
inline UINT ParkMiller(UINT n) {
    return HashKey<LONG>(static_cast<LONG>(n));
}

template <class Key> UINT HashNumbers(const Key& key, const LONG* numbers, DWORD nCount) {
    if (key.crc == 0)
        key.crc = CalcCrc(numbers, nCount * sizeof(LONG), 0xFFFFFFFFu);
    return ParkMiller(key.crc);
}

} // namespace ndxkeys

template <> inline UINT HashKey<const xpair<LONG, LONG>&>(const xpair<LONG, LONG>& key) {
    const UINT first = static_cast<UINT>(key.first);
    return ndxkeys::ParkMiller(static_cast<UINT>(key.second) ^ ((first << 16) | (first >> 16)));
}

template <> inline UINT HashKey<const TYPE2<LONG>&>(const TYPE2<LONG>& key) {
    const LONG numbers[2] = {key.a, key.b};
    return ndxkeys::HashNumbers(key, numbers, 2);
}

template <> inline UINT HashKey<const TYPE3<LONG>&>(const TYPE3<LONG>& key) {
    const LONG numbers[3] = {key.a, key.b, key.c};
    return ndxkeys::HashNumbers(key, numbers, 3);
}

template <class KEY> class CNdxToIDMap {
public:
    // Keeps the reverse map (id to key) when the argument is not null.
    explicit CNdxToIDMap(const void* pKeepReverse = nullptr) : m_map(10) {
        if (pKeepReverse != nullptr)
            m_pReverse = std::make_unique<CMap<LONG, LONG, KEY, const KEY&>>(10);
    }
    CNdxToIDMap(const CNdxToIDMap&) = delete;
    CNdxToIDMap& operator=(const CNdxToIDMap&) = delete;

    // Before the first id: the bucket count of the key table.
    void InitHashTable(UINT nBuckets) { m_map.InitHashTable(nBuckets); }

    // The key's id, a new one (the count of ids so far) for a new key; *pbNew 1 then, else 0.
    LONG GetID(const KEY& key, int* pbNew = nullptr) {
        LONG nID = 0;
        if (m_map.Lookup(key, nID)) {
            if (pbNew != nullptr)
                *pbNew = 0;
            return nID;
        }
        nID = ++m_nCount;
        m_map.SetAt(key, nID);
        if (m_pReverse)
            m_pReverse->SetAt(nID, key);
        if (pbNew != nullptr)
            *pbNew = 1;
        return nID;
    }

    // The key's id, -1 for a key never given one.
    LONG Lookup(const KEY& key) const {
        LONG nID = 0;
        return m_map.Lookup(key, nID) ? nID : -1;
    }

    // The key of an id; FALSE without a reverse map or for an unknown id.
    BOOL GetKey(LONG nID, KEY& key) const { return m_pReverse && m_pReverse->Lookup(nID, key); }

    LONG GetCount() const { return m_nCount; }

private:
    CMap<KEY, const KEY&, LONG, LONG> m_map;
    std::unique_ptr<CMap<LONG, LONG, KEY, const KEY&>> m_pReverse;
    LONG m_nCount = 0;
};
