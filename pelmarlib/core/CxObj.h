#pragma once

#include "platform/base/Types.h"
#include "platform/base/except/Exception.h"
#include "pelmarlib/core/CxPointer.h"

#include <new>
#include <type_traits>

// Owning pointer over a pointer type T: deletes the held object when destroyed or reassigned while it
// owns it. Holders are never copied or assigned from one another.
template <class T> class CxObj : public CxPointer {
    static_assert(std::is_pointer_v<T>, "CxObj holds a pointer type");

public:
    T m_pObj = nullptr;
    BOOL m_bOwns = TRUE;

    CxObj() = default;
    ~CxObj() override {
        if (m_bOwns && m_pObj != nullptr)
            delete m_pObj;
    }
    CxObj(const CxObj&) = delete;
    CxObj& operator=(const CxObj&) = delete;

    T operator=(T p) {
        if (m_bOwns && m_pObj != nullptr && m_pObj != p)
            delete m_pObj;
        m_pObj = p;
        m_bOwns = TRUE;
        return p;
    }

    operator T() const { return m_pObj; }
    T operator->() const { return m_pObj; }
};

// A holder that allocates its record at construction; the owner fills it.
template <class T> class CxObj2 : public CxObj<T*> {
public:
    using CxObj<T*>::operator=;

    CxObj2() {
        T* p = new (std::nothrow) T();
        if (p == nullptr)
            AfxThrowMemoryException();
        this->m_pObj = p;
    }
};

// A holder that creates its object on first use: Get allocates it, holds it, then lets it initialise
// itself (OnCreateInit), so that a re-entrant Get during the initialisation finds the same object.
template <class T> class CxObjAutoAlloc : public CxObj<T*> {
public:
    using CxObj<T*>::operator=;

    T* Get() {
        if (this->m_pObj == nullptr) {
            T* p = new (std::nothrow) T();
            if (p == nullptr)
                AfxThrowMemoryException();
            this->m_pObj = p;
            this->m_bOwns = TRUE;
            p->OnCreateInit();
        }
        return this->m_pObj;
    }
    T* operator->() { return Get(); }
};
