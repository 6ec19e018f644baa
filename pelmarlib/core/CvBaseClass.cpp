/*
 * Keeps a process-wide registry of service objects by group and counts the uses of container
 * objects. Constructing a service object enters it in vsrgObjects, and destroying it takes it out
 * of the groups again. CvSR_ObjectContainerGarbage walks a group, picks out the containers by
 * interface number and pairs each Use with a Release in its destructor. The registry and the use
 * counts take no lock.
 */
#include "pelmarlib/core/CvBaseClass.h"

#include "platform/base/except/Exception.h"

#include <new>

CvSR_Registrator* g_pSR_Registrator = nullptr;
BOOL g_bSR_RegistratorExists = FALSE;

void* CvBaseClass::GetvBaseClass(UINT nID) {
    return nID == vidBaseClass ? this : nullptr;
}

void* GetvBaseClass(CvBaseClass* pObject, UINT nID) {
    return pObject == nullptr ? nullptr : pObject->GetvBaseClass(nID);
}

// ---- CvSR_Object

CvSR_Object::CvSR_Object() {
    CvSR_Registrator::RegisterObject(this, vsrgObjects);
}

// The copy has its own address, so it registers itself; an implicit copy constructor would leave
// it out of the group.
CvSR_Object::CvSR_Object(const CvSR_Object& src) : CvBaseClass(src) {
    CvSR_Registrator::RegisterObject(this, vsrgObjects);
}

CvSR_Object::~CvSR_Object() {
    CvSR_Registrator::UnregisterObject(this);
}

void* CvSR_Object::GetvBaseClass(UINT nID) {
    if (nID == vidSRObject)
        return this;
    return CvBaseClass::GetvBaseClass(nID);
}

// ---- CvSR_ObjectContainer

CvSR_ObjectContainer::~CvSR_ObjectContainer() {
    delete m_pObject;
}

void* CvSR_ObjectContainer::GetvBaseClass(UINT nID) {
    if (nID == vidSRObjectContainer)
        return this;
    return CvSR_Object::GetvBaseClass(nID);
}

CvBaseClass* CvSR_ObjectContainer::Use() {
    if (m_pObject == nullptr) {
        // When creation yields null the count stays 0, and the next Use tries again.
        m_pObject = OnCreateContainer();
        m_nUseCount = m_pObject != nullptr ? 1 : 0;
    } else {
        ++m_nUseCount;
    }
    return m_pObject;
}

BOOL CvSR_ObjectContainer::Release() {
    if (m_pObject == nullptr)
        return FALSE;
    // After two Uses the first Release only lowers the count to 1; the second goes on to delete.
    if (--m_nUseCount > 0)
        return FALSE;
    OnDestroyContainer();
    CvBaseClass* pObject = m_pObject;
    // Cleared before the delete, so code reached from the object's destructor sees an empty
    // container: Get gives null and Release does nothing.
    m_pObject = nullptr;
    m_nUseCount = 0;
    delete pObject;
    return TRUE;
}

// ---- CvSR_Registrator

void CvSR_Registrator::RegisterObject(CvSR_Object* pObject, UINT nGroup) {
    // Created on first registration, so static service objects can register whatever order their
    // source files are initialized in.
    if (g_pSR_Registrator == nullptr) {
        g_pSR_Registrator = new (std::nothrow) CvSR_Registrator();
        if (g_pSR_Registrator == nullptr)
            AfxThrowMemoryException();
        g_bSR_RegistratorExists = TRUE;
    }
    Group*& pGroup = g_pSR_Registrator->m_groups[nGroup];
    if (pGroup == nullptr) {
        pGroup = new (std::nothrow) Group();
        if (pGroup == nullptr)
            AfxThrowMemoryException();
    }
    pGroup->Add(pObject);
}

CvSR_Registrator::Group* CvSR_Registrator::FindSRGroup(UINT nGroup) {
    if (g_pSR_Registrator == nullptr)
        return nullptr;
    auto it = g_pSR_Registrator->m_groups.find(nGroup);
    return it == g_pSR_Registrator->m_groups.end() ? nullptr : it->second;
}

void CvSR_Registrator::ClearRegistrator() {
    CvSR_Registrator* pRegistry = g_pSR_Registrator;
    if (pRegistry == nullptr)
        return;
    // Cleared first, so objects destroyed after this find no registry and return at once.
    g_pSR_Registrator = nullptr;
    g_bSR_RegistratorExists = FALSE;
    for (auto& [nGroup, pGroup] : pRegistry->m_groups)
        delete pGroup;
    delete pRegistry;
}

void CvSR_Registrator::UnregisterObject(CvSR_Object* pObject) {
    if (g_pSR_Registrator == nullptr)
        return;
    for (auto& [nGroup, pGroup] : g_pSR_Registrator->m_groups) {
        // Runs backwards because RemoveAt moves the later entries down; an object entered twice in
        // a group loses both entries.
        for (INT_PTR i = pGroup->GetSize() - 1; i >= 0; --i)
            if (pGroup->GetAt(i) == pObject)
                pGroup->RemoveAt(i);
    }
}

// ---- CvSR_ObjectContainerGarbage

CvSR_ObjectContainerGarbage::CvSR_ObjectContainerGarbage(UINT nGroup) {
    CvSR_Registrator::Group* pGroup = CvSR_Registrator::FindSRGroup(nGroup);
    if (pGroup == nullptr)
        return;
    const INT_PTR n = pGroup->GetSize();
    m_objects.SetSize(n);
    m_containers.SetSize(n);
    for (INT_PTR i = 0; i < n; ++i) {
        // An entry that is not a container leaves null at its index in both arrays, so the indexes
        // keep matching the group.
        auto* pContainer =
            static_cast<CvSR_ObjectContainer*>(GetvBaseClass(pGroup->GetAt(i), vidSRObjectContainer));
        m_containers[i] = pContainer;
        m_objects[i] = pContainer != nullptr ? pContainer->Use() : nullptr;
    }
}

CvSR_ObjectContainerGarbage::~CvSR_ObjectContainerGarbage() {
    // Works from the saved pointers, not the group, so the containers must outlive this object.
    for (INT_PTR i = 0; i < m_containers.GetSize(); ++i)
        if (m_containers[i] != nullptr)
            m_containers[i]->Release();
}
