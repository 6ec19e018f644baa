/*
 * Keeps the process-wide list of run-time classes and uses it to find classes and create objects
 * by name. AFX_CLASSINIT objects enter a class when constructed and take it out when destroyed;
 * FromName searches the list, and the static CreateObject overloads build on it. One mutex guards
 * the list, while derivation checks follow the base pointers of the class records without it.
 */
#include "platform/base/object/CObject.h"

#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// One registry per process; it lives in the platform library, which every other library links.
// It is never destroyed, so classes of libraries torn down late can still unregister.
struct ClassRegistry {
    std::mutex lock;
    std::vector<CRuntimeClass*> classes;
};

// Built on first use, so static objects can register classes whatever order their source files are
// initialised in.
ClassRegistry& Registry() {
    static ClassRegistry* registry = new ClassRegistry;
    return *registry;
}

} // namespace

// The null base pointer ends the walk in IsDerivedFrom, and without a create function CreateObject
// returns null for this class.
CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
static const AFX_CLASSINIT afxClassInit_CObject(RUNTIME_CLASS(CObject));

// Stores the pointer, not a copy, and does not look for duplicates; the record must outlive its
// entry.
void AfxClassInit(CRuntimeClass* pNewClass) {
    if (pNewClass == nullptr)
        return;
    ClassRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.classes.push_back(pNewClass);
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) : m_pClass(pNewClass) {
    AfxClassInit(pNewClass);
}

// Searches from the end and removes a single entry, so if a class was registered twice the earlier
// entry stays.
AFX_CLASSINIT::~AFX_CLASSINIT() {
    ClassRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    for (auto it = registry.classes.end(); it != registry.classes.begin();) {
        --it;
        if (*it == m_pClass) {
            registry.classes.erase(it);
            break;
        }
    }
}

// The caller owns the new object. Only a failed allocation becomes null; other exceptions from the
// constructor pass through.
CObject* CRuntimeClass::CreateObject() const {
    if (m_pfnCreateObject == nullptr)
        return nullptr;
    try {
        return m_pfnCreateObject();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A class counts as derived from itself. Records are compared by address, so two classes with the
// same name stay distinct.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    if (pBaseClass == nullptr)
        return FALSE;
    for (const CRuntimeClass* pClass = this; pClass != nullptr; pClass = pClass->m_pBaseClass) {
        if (pClass == pBaseClass)
            return TRUE;
    }
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
    if (lpszClassName == nullptr || *lpszClassName == '\0')
        return nullptr;
    ClassRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // The latest registration of a name wins, as a program may replace a library's class.
    for (auto it = registry.classes.rbegin(); it != registry.classes.rend(); ++it) {
        if (std::strcmp((*it)->m_lpszClassName, lpszClassName) == 0)
            return *it;
    }
    return nullptr;
}

CRuntimeClass* CRuntimeClass::FromName(LPCWSTR lpszClassName) {
    if (lpszClassName == nullptr)
        return nullptr;
    // Class names are ASCII identifiers; a name with any other character names no class.
    char name[256];
    size_t length = 0;
    for (; lpszClassName[length] != 0; ++length) {
        // Leaves room for the terminator: 255 characters fit, a longer name finds nothing.
        if (length + 1 >= sizeof(name) || lpszClassName[length] > 0x7F)
            return nullptr;
        name[length] = char(lpszClassName[length]);
    }
    name[length] = '\0';
    return FromName(name);
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
    CRuntimeClass* pClass = FromName(lpszClassName);
    return pClass != nullptr ? pClass->CreateObject() : nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCWSTR lpszClassName) {
    CRuntimeClass* pClass = FromName(lpszClassName);
    return pClass != nullptr ? pClass->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetThisClass() {
    return RUNTIME_CLASS(CObject);
}

CRuntimeClass* CObject::GetRuntimeClass() const {
    return RUNTIME_CLASS(CObject);
}

CObject::~CObject() = default;

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    // The virtual call yields the object's actual class, provided that class declares its own
    // run-time class; otherwise the nearest base that does answers.
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const {
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

void CObject::Serialize(CArchive&) {}
