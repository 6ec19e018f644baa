// The application's registry of auto-complete dictionaries and the loader that saves them at exit.

#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/config/CAutoCompleteManager.h"
#include "platform/base/object/CObject.h"

#include <memory>
#include <vector>

// Keeps named auto-complete managers in a list that owns them, beside one loader for dictionaries.
// Both ways of adding a manager search the list first and return the one already stored, so a name
// appears once. Adding a manager or asking for the loader creates the registry on first use, while
// the map, count and index queries leave it absent and report it as empty. Pointers handed out are
// borrowed.
struct CPelmarApp::AccRegistry {
    struct Entry {
        CString sName;
        std::unique_ptr<CAutoCompleteManager> pManager;
    };
    // Registration order, which the dictionary editor lists.
    std::vector<Entry> entries;
    // Declared after the entries, so it is destroyed before the managers are.
    CInMemoryAutoCompleteManagerLoader loader;
};

void CPelmarApp::AccRegistryDeleter::operator()(AccRegistry* p) const {
    delete p;
}

CPelmarApp::AccRegistry& CPelmarApp::Acc() {
    if (!m_pAcc)
        m_pAcc.reset(new AccRegistry);
    return *m_pAcc;
}

CAutoCompleteManager* CPelmarApp::AllocateACC(LPCWSTR pszName, CRuntimeClass* pClass,
                                              LPCWSTR pszDescription) {
    const CString name(pszName != nullptr ? pszName : u"");
    AccRegistry& acc = Acc();
    // An existing name wins: the class and description are then ignored and Init does not run
    // again.
    for (const AccRegistry::Entry& e : acc.entries)
        if (e.sName == name)
            return e.pManager.get();
    if (pClass == nullptr || !pClass->IsDerivedFrom(RUNTIME_CLASS(CAutoCompleteManager)))
        return nullptr;
    // Owned here until the cast succeeds, so an object of the wrong type is freed on return.
    std::unique_ptr<CObject> pObject(pClass->CreateObject());
    auto* pManager = dynamic_cast<CAutoCompleteManager*>(pObject.get());
    if (pManager == nullptr)
        return nullptr;
    pObject.release();
    // Stored before Init runs, so a lookup of this name from inside Init finds this manager. Later
    // growth of the vector moves only the owning pointer, not the manager.
    acc.entries.push_back({name, std::unique_ptr<CAutoCompleteManager>(pManager)});
    pManager->SetDescription(pszDescription != nullptr ? pszDescription : u"");
    pManager->Init(1);
    return pManager;
}

// Takes ownership of the manager even when the name is taken: a different duplicate is deleted, so
// callers must go on with the returned pointer.
CAutoCompleteManager* CPelmarApp::RegisterACC(LPCWSTR pszName, CAutoCompleteManager* pManager) {
    const CString name(pszName != nullptr ? pszName : u"");
    AccRegistry& acc = Acc();
    for (const AccRegistry::Entry& e : acc.entries) {
        if (e.sName == name) {
            if (pManager != e.pManager.get())
                delete pManager;
            return e.pManager.get();
        }
    }
    if (pManager != nullptr)
        acc.entries.push_back({name, std::unique_ptr<CAutoCompleteManager>(pManager)});
    return pManager;
}

// Sorted by name, unlike the registration order that GetAccAt follows.
std::map<CString, CAutoCompleteManager*> CPelmarApp::GetACCMap() const {
    std::map<CString, CAutoCompleteManager*> map;
    if (m_pAcc)
        for (const AccRegistry::Entry& e : m_pAcc->entries)
            map.emplace(e.sName, e.pManager.get());
    return map;
}

void CPelmarApp::LoadAccDic(LPCWSTR pszName, LPCWSTR pszDescription) {
    GetAccLoader()->Load(pszName, pszDescription, 0);
}

CInMemoryAutoCompleteManagerLoader* CPelmarApp::GetAccLoader() {
    return &Acc().loader;
}

int CPelmarApp::GetAccCount() const {
    return m_pAcc ? static_cast<int>(m_pAcc->entries.size()) : 0;
}

CAutoCompleteManager* CPelmarApp::GetAccAt(int i, CString* pName) const {
    // Without a registry the count is 0, so this check also keeps m_pAcc from being dereferenced
    // while null.
    if (i < 0 || i >= GetAccCount())
        return nullptr;
    const AccRegistry::Entry& e = m_pAcc->entries[static_cast<size_t>(i)];
    if (pName != nullptr)
        *pName = e.sName;
    return e.pManager.get();
}
