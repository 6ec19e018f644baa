#pragma once

#include "platform/base/Types.h"
#include "platform/afx/collections/CArray.h"

#include <type_traits>

// The framework array with the helpers the library uses everywhere. A plain array never deletes what
// its elements point to.
template <class TYPE, class ARG_TYPE = const TYPE&> class CxArray : public CArray<TYPE, ARG_TYPE> {
    using Base = CArray<TYPE, ARG_TYPE>;

public:
    CxArray() = default;

    CxArray& operator=(const CxArray& src) {
        if (src.GetSize() == 0) {
            this->RemoveAll();
            return *this;
        }
        if (this != &src) {
            Base::SetSize(src.GetSize());
            for (INT_PTR i = 0; i < src.GetSize(); ++i)
                this->m_pData[i] = src.m_pData[i];
        }
        return *this;
    }

    TYPE& AddEmpty() {
        INT_PTR nIndex = this->GetSize();
        Base::SetSize(nIndex + 1);
        return this->m_pData[nIndex];
    }
    TYPE& GetFirst() { return this->ElementAt(0); }
    TYPE& GetLast() { return this->ElementAt(this->GetSize() - 1); }

    int Find(ARG_TYPE value) const {
        for (INT_PTR i = 0; i < this->GetSize(); ++i)
            if (this->m_pData[i] == value)
                return static_cast<int>(i);
        return -1;
    }

    // Removes the slots equal to the value (only the first one when bFirstOnly is set); the element
    // that moves into a removed slot is examined next. Returns the number of removed slots.
    int RemoveWhere(ARG_TYPE value, int bFirstOnly) {
        const TYPE wanted(value); // the argument may be one of the slots that move
        int nRemoved = 0;
        for (INT_PTR i = 0; i < this->GetSize();) {
            if (this->m_pData[i] == wanted) {
                Base::RemoveAt(i, 1);
                ++nRemoved;
                if (bFirstOnly)
                    break;
            } else {
                ++i;
            }
        }
        return nRemoved;
    }
};

// An array that owns the objects its elements point to: removing a slot or destroying the array
// deletes the object. Slots may be null (DetachAt, AddEmpty); those are skipped.
template <class T> class CxObjArray : public CxArray<T, const T&> {
    static_assert(std::is_pointer_v<T>, "CxObjArray holds pointers");
    using Base = CxArray<T, const T&>;

public:
    CxObjArray() = default;
    ~CxObjArray() override { RemoveAll(); }

    // Owning arrays are never copied into one another: each keeps its own objects.
    CxObjArray& operator=(const CxObjArray&) { return *this; }

    void RemoveAt(int nIndex, int nCount = 1) {
        // The whole range is checked before anything is deleted.
        if (nIndex < 0 || nCount < 0 || static_cast<INT_PTR>(nIndex) + nCount > this->GetSize())
            AfxThrowInvalidArgException();
        for (int i = nIndex; i < nIndex + nCount; ++i)
            DeleteSlot(i);
        CArray<T, const T&>::RemoveAt(nIndex, nCount);
    }

    void RemoveAll() {
        for (INT_PTR i = 0; i < this->GetSize(); ++i)
            DeleteSlot(i);
        CArray<T, const T&>::RemoveAll();
    }

    T DetachAt(int nIndex) {
        T& slot = this->ElementAt(nIndex);
        T p = slot;
        slot = nullptr;
        return p;
    }

    T AddAndReturnValue(T p) {
        this->Add(p);
        return p;
    }

private:
    void DeleteSlot(INT_PTR i) {
        // Cleared first, so an element's destructor that looks at the array never sees it again.
        T p = this->m_pData[i];
        this->m_pData[i] = nullptr;
        delete p;
    }
};
