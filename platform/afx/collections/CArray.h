/*
 * Keeps a resizable sequence in one raw memory block: the first m_nSize slots hold constructed
 * elements, and the slots from there up to m_nMaxSize are unconstructed room. SetSize allocates
 * and frees that block; adding, inserting, copying and loading call it first and then assign into
 * slots it has constructed. Removal shifts the tail down and keeps the block. Growth can move the
 * block, so pointers and references to elements hold only until the next call that changes the
 * size.
 */
#pragma once

#include "platform/base/Types.h"
#include "platform/base/except/Exception.h"
#include "platform/base/object/CObject.h"
#include "platform/afx/collections/SerializeElements.h"

#include <new>
#include <utility>

// The framework's growable array. Elements are kept in one block that grows by the grow-by step (or,
// when that is 0, by an eighth of the size, at least 4 and at most 1024 elements). Every indexed
// access is bounds-checked and raises the invalid-argument exception.
template <class TYPE, class ARG_TYPE = const TYPE&> class CArray : public CObject {
public:
    CArray() = default;
    ~CArray() override { SetSize(0, -1); }

    INT_PTR GetSize() const { return m_nSize; }
    INT_PTR GetCount() const { return m_nSize; }
    BOOL IsEmpty() const { return m_nSize == 0; }
    INT_PTR GetUpperBound() const { return m_nSize - 1; }

    // A negative nGrowBy keeps the current step; zero or more replaces it, even when the size
    // stays the same.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
    void RemoveAll() { SetSize(0, -1); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_pData[CheckIndex(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_pData[CheckIndex(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_pData[CheckIndex(nIndex)] = newElement; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_pData[CheckIndex(nIndex)]; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_pData[CheckIndex(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return m_pData[CheckIndex(nIndex)]; }
    TYPE& operator[](INT_PTR nIndex) { return m_pData[CheckIndex(nIndex)]; }

    const TYPE* GetData() const { return m_pData; }
    TYPE* GetData() { return m_pData; }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement);
    INT_PTR Add(ARG_TYPE newElement) {
        INT_PTR nIndex = m_nSize;
        SetAtGrow(nIndex, newElement);
        return nIndex;
    }
    INT_PTR Append(const CArray& src);
    void Copy(const CArray& src);

    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1);
    void InsertAt(INT_PTR nStartIndex, CArray* pNewArray);
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);

    // The element count (WriteCount), then the elements (SerializeElements).
    void Serialize(CArchive& ar) override {
        CObject::Serialize(ar);
        if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD_PTR>(m_nSize));
        } else {
            // The count is checked against the bytes left before SetSize allocates for it. SetSize
            // then constructs the slots that SerializeElements reads into.
            DWORD_PTR nCount = ar.ReadCount();
            ar.CheckBytesLeft(nCount, SerializedElementMinSize<TYPE>());
            SetSize(static_cast<INT_PTR>(nCount), -1);
        }
        SerializeElements<TYPE>(ar, m_pData, m_nSize);
    }

protected:
    INT_PTR CheckIndex(INT_PTR nIndex) const {
        if (nIndex < 0 || nIndex >= m_nSize)
            AfxThrowInvalidArgException();
        return nIndex;
    }
    static TYPE* Allocate(INT_PTR nCount) {
        // Keeps the byte count of the multiplication below from overflowing. The nothrow form of
        // new lets a failed allocation raise the framework's memory exception.
        if (nCount > INT_PTR(0x7FFFFFFFFFFFFFFF / sizeof(TYPE)))
            AfxThrowMemoryException();
        void* p = ::operator new(static_cast<size_t>(nCount) * sizeof(TYPE), std::nothrow);
        if (p == nullptr)
            AfxThrowMemoryException();
        return static_cast<TYPE*>(p);
    }
    // TYPE() value-initialises, so slots of plain numbers and pointers start as zero.
    static void Construct(TYPE* p, INT_PTR nCount) {
        for (INT_PTR i = 0; i < nCount; ++i)
            ::new (static_cast<void*>(p + i)) TYPE();
    }
    static void Destroy(TYPE* p, INT_PTR nCount) {
        for (INT_PTR i = 0; i < nCount; ++i)
            p[i].~TYPE();
    }

    TYPE* m_pData = nullptr;
    INT_PTR m_nSize = 0;
    // Slots the block has room for, never fewer than m_nSize. It is 0 exactly when m_pData is
    // null.
    INT_PTR m_nMaxSize = 0;
    INT_PTR m_nGrowBy = 0;
};

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetSize(INT_PTR nNewSize, INT_PTR nGrowBy) {
    if (nNewSize < 0)
        AfxThrowInvalidArgException();
    if (nGrowBy >= 0)
        m_nGrowBy = nGrowBy;

    // Size zero releases the block as well as the elements, while m_nGrowBy survives for the next
    // allocation.
    if (nNewSize == 0) {
        if (m_pData != nullptr) {
            Destroy(m_pData, m_nSize);
            ::operator delete(m_pData);
            m_pData = nullptr;
        }
        m_nSize = m_nMaxSize = 0;
    } else if (m_pData == nullptr) {
        // The first block takes the larger of the size and the step: size 3 with step 16 allocates
        // 16 slots but constructs 3.
        INT_PTR nAllocSize = nNewSize > m_nGrowBy ? nNewSize : m_nGrowBy;
        m_pData = Allocate(nAllocSize);
        Construct(m_pData, nNewSize);
        m_nSize = nNewSize;
        m_nMaxSize = nAllocSize;
    } else if (nNewSize <= m_nMaxSize) {
        // The block is big enough, so only the difference is constructed or destroyed. Shrinking
        // leaves m_nMaxSize alone, and a later growth can reuse the room.
        if (nNewSize > m_nSize)
            Construct(m_pData + m_nSize, nNewSize - m_nSize);
        else if (m_nSize > nNewSize)
            Destroy(m_pData + nNewSize, m_nSize - nNewSize);
        m_nSize = nNewSize;
    } else {
        INT_PTR nStep = m_nGrowBy;
        if (nStep == 0) {
            // Grow in proportion to the size: fewer reallocations without wasting much.
            nStep = m_nSize / 8;
            // With 100 elements the step is 12, with 10 it is raised from 1 to 4, and with 16000
            // it is cut from 2000 to 1024.
            nStep = nStep < 4 ? 4 : (nStep > 1024 ? 1024 : nStep);
        }
        // Adding one element to a full block of 100 gives room for 112; asking for 500 at once
        // gives exactly 500.
        INT_PTR nNewMax = nNewSize < m_nMaxSize + nStep ? m_nMaxSize + nStep : nNewSize;
        TYPE* pNewData = Allocate(nNewMax);
        // The new slots are raw memory, so elements are move-constructed there, not assigned. The
        // old ones still need destroying after the move, before their block is freed.
        for (INT_PTR i = 0; i < m_nSize; ++i)
            ::new (static_cast<void*>(pNewData + i)) TYPE(std::move(m_pData[i]));
        Destroy(m_pData, m_nSize);
        ::operator delete(m_pData);
        Construct(pNewData + m_nSize, nNewSize - m_nSize);
        m_pData = pNewData;
        m_nSize = nNewSize;
        m_nMaxSize = nNewMax;
    }
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
    if (nIndex < 0)
        AfxThrowInvalidArgException();
    if (nIndex >= m_nSize) {
        // The argument may live in this array's block, which growing moves.
        TYPE copy(newElement);
        // Slots between the old size and nIndex are filled with TYPE(): setting index 5 in an
        // array of 2 makes the size 6 and leaves 2 to 4 at their default.
        SetSize(nIndex + 1, -1);
        m_pData[nIndex] = std::move(copy);
        return;
    }
    m_pData[nIndex] = newElement;
}

template <class TYPE, class ARG_TYPE> INT_PTR CArray<TYPE, ARG_TYPE>::Append(const CArray& src) {
    if (this == &src)
        AfxThrowInvalidArgException();
    INT_PTR nOldSize = m_nSize;
    // Because src is another array, resizing this one leaves src's elements and count in place for
    // the loop.
    SetSize(m_nSize + src.m_nSize, -1);
    for (INT_PTR i = 0; i < src.m_nSize; ++i)
        m_pData[nOldSize + i] = src.m_pData[i];
    return nOldSize;
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::Copy(const CArray& src) {
    if (this == &src)
        return;
    // Slots that remain are assigned over, and the block is reused when it is large enough. An
    // empty src frees it.
    SetSize(src.m_nSize, -1);
    for (INT_PTR i = 0; i < src.m_nSize; ++i)
        m_pData[i] = src.m_pData[i];
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount) {
    if (nIndex < 0 || nCount <= 0)
        AfxThrowInvalidArgException();
    // newElement may refer to an element of this array, which the resize or the shift below would
    // move.
    TYPE copy(newElement);
    if (nIndex >= m_nSize) {
        SetSize(nIndex + nCount, -1);
    } else {
        INT_PTR nOldSize = m_nSize;
        SetSize(m_nSize + nCount, -1);
        // Runs from the end so that no element is overwritten before it has moved. Inserting 2 at
        // index 1 of 4 moves 3 to 5, 2 to 4 and 1 to 3, which frees slots 1 and 2.
        for (INT_PTR i = nOldSize - 1; i >= nIndex; --i)
            m_pData[i + nCount] = std::move(m_pData[i]);
    }
    for (INT_PTR i = 0; i < nCount; ++i)
        m_pData[nIndex + i] = copy;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(INT_PTR nStartIndex, CArray* pNewArray) {
    if (pNewArray == nullptr || nStartIndex < 0)
        AfxThrowInvalidArgException();
    if (pNewArray->GetSize() == 0)
        return;
    // Opening the gap would change the source while it is being read, so an array inserted into
    // itself is copied first. The nested call sees a different array and goes no deeper.
    if (pNewArray == this) {
        CArray copy;
        copy.Copy(*this);
        InsertAt(nStartIndex, &copy);
        return;
    }
    // Opens the whole gap by inserting the first element as many times as the source has elements;
    // the loop then overwrites all but the first copy.
    InsertAt(nStartIndex, pNewArray->GetAt(0), pNewArray->GetSize());
    for (INT_PTR i = 1; i < pNewArray->GetSize(); ++i)
        m_pData[nStartIndex + i] = pNewArray->m_pData[i];
}

template <class TYPE, class ARG_TYPE> void CArray<TYPE, ARG_TYPE>::RemoveAt(INT_PTR nIndex, INT_PTR nCount) {
    INT_PTR nUpperBound = nIndex + nCount;
    if (nIndex < 0 || nCount < 0 || nUpperBound > m_nSize)
        AfxThrowInvalidArgException();
    for (INT_PTR i = nUpperBound; i < m_nSize; ++i)
        m_pData[i - nCount] = std::move(m_pData[i]);
    // After the shift the last nCount slots hold moved-from elements, which still need their
    // destructors. Removing 2 at index 1 of 5 moves 3 and 4 to 1 and 2, then destroys slots 3 and
    // 4.
    Destroy(m_pData + m_nSize - nCount, nCount);
    m_nSize -= nCount;
}
