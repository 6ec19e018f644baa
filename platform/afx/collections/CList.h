/*
 * Stores each element in its own heap node, linked both ways, and hands out node addresses as
 * positions. Insertions go through Link and single removals through RemoveAt, which keep the head,
 * the tail and the count in step. Nodes never move, so a position or element reference stays good
 * until that node is removed. Scans start from a head or tail position and pass it to GetNext or
 * GetPrev until it becomes null.
 */
#pragma once

#include "platform/base/Types.h"
#include "platform/base/except/Exception.h"
#include "platform/base/object/CObject.h"
#include "platform/afx/collections/Position.h"

#include <new>

// The framework's doubly linked list. A position is a node; operations on a null position, or on the
// head or tail of an empty list, raise the invalid-argument exception.
template <class TYPE, class ARG_TYPE = const TYPE&> class CList : public CObject {
    struct CNode {
        CNode* pNext = nullptr;
        CNode* pPrev = nullptr;
        TYPE data{};
    };

public:
    explicit CList(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return Checked(m_pHead)->data; }
    const TYPE& GetHead() const { return Checked(m_pHead)->data; }
    TYPE& GetTail() { return Checked(m_pTail)->data; }
    const TYPE& GetTail() const { return Checked(m_pTail)->data; }

    // On an empty list the null head is passed on, InsertBefore finds no head either, and Link
    // makes the new node both head and tail.
    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(ToPosition(m_pHead), newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(ToPosition(m_pTail), newElement); }
    TYPE RemoveHead() {
        // The value is copied out first because RemoveAt deletes the node that holds it. Checked
        // raises on an empty list before anything changes.
        TYPE value = Checked(m_pHead)->data;
        RemoveAt(ToPosition(m_pHead));
        return value;
    }
    TYPE RemoveTail() {
        TYPE value = Checked(m_pTail)->data;
        RemoveAt(ToPosition(m_pTail));
        return value;
    }
    void RemoveAll() {
        for (CNode* pNode = m_pHead; pNode != nullptr;) {
            // The link has to be read before the node that holds it is deleted.
            CNode* pNext = pNode->pNext;
            delete pNode;
            pNode = pNext;
        }
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return ToPosition(m_pHead); }
    POSITION GetTailPosition() const { return ToPosition(m_pTail); }
    TYPE& GetNext(POSITION& rPosition) {
        CNode* pNode = Checked(rPosition);
        // The position moves on before the element is returned and becomes null after the last
        // node. The caller can therefore remove the node just returned, using a saved copy of its
        // position, and continue the scan.
        rPosition = ToPosition(pNode->pNext);
        return pNode->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const {
        CNode* pNode = Checked(rPosition);
        rPosition = ToPosition(pNode->pNext);
        return pNode->data;
    }
    TYPE& GetPrev(POSITION& rPosition) {
        CNode* pNode = Checked(rPosition);
        rPosition = ToPosition(pNode->pPrev);
        return pNode->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const {
        CNode* pNode = Checked(rPosition);
        rPosition = ToPosition(pNode->pPrev);
        return pNode->data;
    }

    TYPE& GetAt(POSITION position) { return Checked(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Checked(position)->data; }
    void SetAt(POSITION position, ARG_TYPE newElement) { Checked(position)->data = newElement; }
    // Each neighbour's link, or the list's own end pointer where there is no neighbour, is made to
    // skip the node. The position passed in is dead afterwards.
    void RemoveAt(POSITION position) {
        CNode* pNode = Checked(position);
        (pNode->pPrev != nullptr ? pNode->pPrev->pNext : m_pHead) = pNode->pNext;
        (pNode->pNext != nullptr ? pNode->pNext->pPrev : m_pTail) = pNode->pPrev;
        delete pNode;
        --m_nCount;
    }

    // A null position inserts at the head (InsertBefore) or at the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
        // A null position falls back to the head, which is itself null when the list is empty;
        // then there is no previous node to ask for.
        CNode* pNext = FromPosition(position) != nullptr ? FromPosition(position) : m_pHead;
        return Link(pNext != nullptr ? pNext->pPrev : nullptr, pNext, newElement);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
        CNode* pPrev = FromPosition(position) != nullptr ? FromPosition(position) : m_pTail;
        return Link(pPrev, pPrev != nullptr ? pPrev->pNext : nullptr, newElement);
    }

    // The search begins with the node after startAfter, so passing back the last result finds the
    // next match. It compares with ==, which TYPE has to support if Find is used.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
        CNode* pNode = startAfter != nullptr ? FromPosition(startAfter)->pNext : m_pHead;
        for (; pNode != nullptr; pNode = pNode->pNext)
            if (pNode->data == searchValue)
                return ToPosition(pNode);
        return nullptr;
    }
    // An index out of range gives null, not an exception. The walk starts at the head, so its cost
    // grows with nIndex.
    POSITION FindIndex(INT_PTR nIndex) const {
        if (nIndex < 0 || nIndex >= m_nCount)
            return nullptr;
        CNode* pNode = m_pHead;
        while (nIndex-- > 0)
            pNode = pNode->pNext;
        return ToPosition(pNode);
    }

private:
    static POSITION ToPosition(CNode* pNode) { return reinterpret_cast<POSITION>(pNode); }
    static CNode* FromPosition(POSITION position) { return reinterpret_cast<CNode*>(position); }
    // Rejects only null; a position whose node has been deleted is not detected.
    static CNode* Checked(POSITION position) { return Checked(FromPosition(position)); }
    static CNode* Checked(CNode* pNode) {
        if (pNode == nullptr)
            AfxThrowInvalidArgException();
        return pNode;
    }

    // The caller passes two adjacent nodes, with null for a missing side. Each conditional below
    // picks either the neighbour's link or the list's end pointer as the target: linking between
    // null and the old head sets m_pHead and the old head's pPrev.
    POSITION Link(CNode* pPrev, CNode* pNext, ARG_TYPE newElement) {
        CNode* pNode = new (std::nothrow) CNode();
        if (pNode == nullptr)
            AfxThrowMemoryException();
        pNode->data = newElement;
        pNode->pPrev = pPrev;
        pNode->pNext = pNext;
        (pPrev != nullptr ? pPrev->pNext : m_pHead) = pNode;
        (pNext != nullptr ? pNext->pPrev : m_pTail) = pNode;
        ++m_nCount;
        return ToPosition(pNode);
    }

    // Head and tail are both null when the list is empty, and both point to the same node when it
    // holds one element.
    CNode* m_pHead = nullptr;
    CNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize; // kept for the callers; nodes are allocated one by one
};
