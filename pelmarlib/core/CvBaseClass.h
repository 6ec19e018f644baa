#pragma once
// The service layer: deliverables offer services to each other without linking to each other's
// classes. A service object answers an interface query by number (GetvBaseClass); service objects
// register by group in CvSR_Registrator; a container creates its service object on first use and
// deletes it after the last release.

#include "platform/afx/collections/CArray.h"
#include "platform/base/Types.h"

#include <map>

// Service interface ids and registry groups.
enum : UINT {
    vidBaseClass = 20116,
    vsrgObjects = 20117, // every CvSR_Object
    vidSRObject = 20118,
    vidSRObjectContainer = 20120,
    vsrgDatabaseChecks = 20121,
    vidProgress = 20123,
    vsrgLogProviders = 20125, // containers whose object is a CvSysLog
    vidSysLog = 20126,
    vidLog = 20127,
};

class CvBaseClass {
public:
    CvBaseClass() = default;
    CvBaseClass(const CvBaseClass&) = default;
    CvBaseClass& operator=(const CvBaseClass&) = default;
    virtual ~CvBaseClass() = default;
    virtual void* GetvBaseClass(UINT nID);
};

// Null for a null object, else the object's answer.
void* GetvBaseClass(CvBaseClass* pObject, UINT nID);

// The array of the service layer.
template <class T> class CvArray : public CArray<T, T> {
public:
    CvArray() = default;
    ~CvArray() override = default;
};

// An order key; the database checks run in ascending order of it.
class CvArrayExt {
public:
    virtual int GetOrderKey() = 0;
    virtual ~CvArrayExt() = default;
};

// A registered service object; the constructor joins vsrgObjects.
class CvSR_Object : public CvBaseClass {
public:
    CvSR_Object();
    CvSR_Object(const CvSR_Object& src);
    CvSR_Object& operator=(const CvSR_Object&) = default;
    // Leaves every group, so the registry never keeps an object of an unloaded library.
    ~CvSR_Object() override;
    void* GetvBaseClass(UINT nID) override;
};

// Creates its object on the first Use and deletes it on the last Release.
class CvSR_ObjectContainer : public CvSR_Object {
public:
    CvSR_ObjectContainer() = default;
    // A copy starts without an object.
    CvSR_ObjectContainer(const CvSR_ObjectContainer& src) : CvSR_Object(src) {}
    CvSR_ObjectContainer& operator=(const CvSR_ObjectContainer&) = delete;
    ~CvSR_ObjectContainer() override;

    void* GetvBaseClass(UINT nID) override;
    virtual CvBaseClass* OnCreateContainer() = 0;
    virtual void OnDestroyContainer() {}

    CvBaseClass* Use();
    // TRUE when this call deleted the object.
    BOOL Release();
    CvBaseClass* Get() const { return m_pObject; }

private:
    CvBaseClass* m_pObject = nullptr; // owned
    int m_nUseCount = 0;
};

// Service objects by group. The registry holds pointers only; each object belongs to its deliverable.
class CvSR_Registrator {
public:
    using Group = CvArray<CvSR_Object*>;

    static void RegisterObject(CvSR_Object* pObject, UINT nGroup);
    // Null when there is no registry or no such group.
    static Group* FindSRGroup(UINT nGroup);
    // Drops the registry (the objects are left alone); the application calls it when it goes.
    static void ClearRegistrator();
    // Takes the object out of every group.
    static void UnregisterObject(CvSR_Object* pObject);

private:
    std::map<UINT, Group*> m_groups; // arrays owned
};

extern CvSR_Registrator* g_pSR_Registrator;
extern BOOL g_bSR_RegistratorExists;

// Uses every container of a group for its lifetime: the objects (and the containers they came from)
// in registration order; released again in the destructor.
class CvSR_ObjectContainerGarbage {
public:
    explicit CvSR_ObjectContainerGarbage(UINT nGroup);
    ~CvSR_ObjectContainerGarbage();
    CvSR_ObjectContainerGarbage(const CvSR_ObjectContainerGarbage&) = delete;
    CvSR_ObjectContainerGarbage& operator=(const CvSR_ObjectContainerGarbage&) = delete;

    CvArray<CvBaseClass*>* operator->() { return &m_objects; }
    operator CvArray<CvBaseClass*>&() { return m_objects; }

private:
    CvArray<CvBaseClass*> m_objects;
    CvArray<CvSR_ObjectContainer*> m_containers;
};
