/*
 * Keeps the resources of all modules in one process-wide table and serves both the platform
 * registration calls and the Win32 and MFC lookup functions from it. A module owns its entries,
 * keyed by type and name; a second index leads from a resource handle straight to its entry.
 * Lookups by name go through Lookup, which takes either the given module or the search chain, and
 * the handle it yields is what LoadResource, LockResource and SizeofResource resolve. One mutex
 * guards it all: the exported functions take it, while the helpers that are passed the Registry
 * expect it to be held already.
 */
#include "platform/base/res/ResourceRegistry.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "platform/base/crt/WideCType.h"
#include "platform/base/sys/LastError.h"

namespace {

// A type or a name: an id or an upper-cased text.
struct Key {
    // Tells which of the two fields below counts; the other keeps its default.
    bool isId = true;
    WORD id = 0;
    std::u16string text;

    // Ids sort before texts, which gives the strict order std::map needs. Two keys are equal when
    // neither is less than the other, and HasType relies on that.
    bool operator<(const Key& o) const {
        if (isId != o.isId)
            return isId;
        return isId ? id < o.id : text < o.text;
    }
};

// A null pointer would pass for the id 0, so callers refuse null before coming here. Texts are
// upper-cased once at this point, so comparing keys needs no case handling.
Key MakeKey(LPCTSTR p) {
    Key k;
    if (IS_INTRESOURCE(p)) {
        k.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(p));
        return k;
    }
    // "#123" is the id 123, as Win32 reads it.
    if (p[0] == u'#' && p[1] != 0) {
        unsigned value = 0;
        const char16_t* q = p + 1;
        // Stopping above 0xFFFF keeps the number from overflowing on long digit strings. "#65535"
        // becomes an id, while "#65536" and "#12a" fail the check below and stay texts.
        while (*q >= u'0' && *q <= u'9' && value <= 0xFFFF)
            value = value * 10 + static_cast<unsigned>(*q++ - u'0');
        if (*q == 0 && value <= 0xFFFF) {
            k.id = static_cast<WORD>(value);
            return k;
        }
    }
    k.isId = false;
    for (; *p; ++p)
        k.text += towupper(*p);
    return k;
}

std::u16string Upper(std::u16string_view s) {
    std::u16string out;
    for (char16_t c : s)
        out += towupper(c);
    return out;
}

// One resource. Its address stays fixed while the module lives, because byHandle points at it;
// replacing a resource changes data and size in place.
struct Entry {
    DWORD handle;
    DWORD module;
    Key type;
    const void* data;
    DWORD size;
};

struct Module {
    DWORD handle;
    std::u16string name;
    std::u16string upperName;
    platform::ResourceModuleKind kind;
    unsigned long long seq;
    // Set on a program module that ProgramModule had to make before any program registered;
    // RegisterResourceModule clears it when a real program takes the module over.
    bool standIn = false;
    std::map<std::pair<Key, Key>, std::unique_ptr<Entry>> entries;
    // Buffers made by RegisterResourceCopy. Replaced ones stay here too, so pointers handed out
    // earlier hold until the module is removed.
    std::vector<std::unique_ptr<unsigned char[]>> owned;
};

struct Registry {
    std::mutex lock;
    std::vector<std::unique_ptr<Module>> modules; // in registration order
    // Does not own the entries: a module's handles must leave this index before the module is
    // destroyed.
    std::unordered_map<DWORD, Entry*> byHandle;
    DWORD nextModule = 0x00400000;
    DWORD nextResource = 1;
    unsigned long long seq = 0;
    DWORD current = 0; // AfxSetResourceHandle's module, 0 for the program's
};

Registry& Reg() {
    // The local static also makes the registry on first use, so registrations from static
    // initialisers work in whatever order they run.
    static Registry* r = new Registry; // never destroyed: static destructors may still look up
    return *r;
}

Module* FindModule(Registry& r, DWORD handle) {
    for (auto& m : r.modules)
        if (m->handle == handle)
            return m.get();
    return nullptr;
}

// With several programs registered, the earliest one is the program's module.
Module* FirstProgram(Registry& r) {
    for (auto& m : r.modules)
        if (m->kind == platform::ResourceModuleKind::Program)
            return m.get();
    return nullptr;
}

std::u16string ExecutableName() {
    char buf[4096];
    // readlink writes no terminator, so the text is built from the returned length. On failure
    // that is -1 and the name stays "program".
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    std::u16string name = u"program";
    if (n > 0) {
        std::string path(buf, static_cast<size_t>(n));
        const size_t slash = path.rfind('/');
        std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        if (!base.empty()) {
            // Executable names are ASCII in this project; anything else keeps the neutral name.
            std::u16string wide;
            bool ascii = true;
            for (char c : base) {
                ascii = ascii && static_cast<unsigned char>(c) < 0x80;
                wide += static_cast<char16_t>(static_cast<unsigned char>(c));
            }
            if (ascii)
                name = wide;
        }
    }
    return name;
}

Module* AddModule(Registry& r, std::u16string name, platform::ResourceModuleKind kind) {
    auto m = std::make_unique<Module>();
    m->handle = r.nextModule;
    // Handles run 0x00400000, 0x00410000, 0x00420000 and so on. The counter does not go back when
    // a module is removed, so a stale handle cannot name a later module.
    r.nextModule += 0x00010000;
    // Must come before the move on the next line, which empties name.
    m->upperName = Upper(name);
    m->name = std::move(name);
    m->kind = kind;
    m->seq = r.seq++;
    r.modules.push_back(std::move(m));
    return r.modules.back().get();
}

Module* ProgramModule(Registry& r) {
    if (Module* m = FirstProgram(r))
        return m;
    Module* m = AddModule(r, ExecutableName(), platform::ResourceModuleKind::Program);
    m->standIn = true;
    return m;
}

// The search chain: the current resource module, the programs, then the libraries newest first.
std::vector<Module*> Chain(Registry& r) {
    std::vector<Module*> order;
    if (Module* m = r.current ? FindModule(r, r.current) : nullptr)
        order.push_back(m);
    for (auto& m : r.modules)
        if (m->kind == platform::ResourceModuleKind::Program &&
            std::find(order.begin(), order.end(), m.get()) == order.end())
            order.push_back(m.get());
    for (auto it = r.modules.rbegin(); it != r.modules.rend(); ++it)
        if ((*it)->kind == platform::ResourceModuleKind::Library &&
            std::find(order.begin(), order.end(), it->get()) == order.end())
            order.push_back(it->get());
    return order;
}

Entry* FindIn(Module& m, const Key& type, const Key& name) {
    auto it = m.entries.find({type, name});
    return it == m.entries.end() ? nullptr : it->second.get();
}

// Walks all entries of the module. Lookup needs it just to choose the error code, when the name
// was not found there.
bool HasType(Module& m, const Key& type) {
    for (auto& [key, e] : m.entries)
        if (!(key.first < type) && !(type < key.first))
            return true;
    return false;
}

// Looks up with the lock held; sets the last error when nothing is found.
Entry* Lookup(Registry& r, HMODULE hModule, LPCTSTR lpType, LPCTSTR lpName, Module** where) {
    // MAKEINTRESOURCE(0) is a null pointer as well, so an id of 0 ends here as not found.
    if (!lpType || !lpName) {
        SetLastError(lpType ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    const Key type = MakeKey(lpType);
    const Key name = MakeKey(lpName);
    std::vector<Module*> modules;
    // A given module is searched alone, with no fallback to the chain.
    if (hModule) {
        Module* m = FindModule(r, HandleValue(hModule));
        if (!m) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        modules.push_back(m);
    } else {
        modules = Chain(r);
    }
    // Remembers whether a searched module has the type at all: if one does, the name is reported
    // missing, otherwise the type.
    bool typeSeen = false;
    for (Module* m : modules) {
        if (Entry* e = FindIn(*m, type, name)) {
            if (where)
                *where = m;
            return e;
        }
        typeSeen = typeSeen || HasType(*m, type);
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

Entry* ByHandle(Registry& r, DWORD handle) {
    auto it = r.byHandle.find(handle);
    return it == r.byHandle.end() ? nullptr : it->second;
}

// Resource handles (HRSRC and the HGLOBAL of LoadResource share the value) are 2 mod 16, so they
// never meet the layer's global memory handles or heap pointers.
DWORD NextResourceHandle(Registry& r) {
    // The counter fills the upper bits: the first resource gets 0x12, the second 0x22.
    return (r.nextResource++ << 4) | 0x2;
}

// The shared path of both registration calls. False means the type and name are taken and replace
// was not asked for; the module is then unchanged.
bool Add(Registry& r, Module& m, LPCTSTR type, LPCTSTR name, const void* data, DWORD size, bool replace) {
    const Key t = MakeKey(type);
    const Key n = MakeKey(name);
    if (Entry* e = FindIn(m, t, n)) {
        if (!replace)
            return false;
        // The entry itself stays, so handles already given out now lead to the new bytes.
        e->data = data;
        e->size = size;
        return true;
    }
    auto e = std::make_unique<Entry>(Entry{NextResourceHandle(r), m.handle, t, data, size});
    // The raw pointer is stored before the move below gives the entry to the module; moving the
    // unique_ptr does not change the entry's address.
    r.byHandle[e->handle] = e.get();
    m.entries[{t, n}] = std::move(e);
    return true;
}

// Upper-cased to match upperName. For "C:\bin\Tools.dll" the cut leaves "Tools.dll" and the result
// is "TOOLS". The size check leaves a bare ".dll" as it is.
std::u16string ModuleBaseName(LPCTSTR path) {
    std::u16string s(path);
    const size_t cut = s.find_last_of(u"\\/:");
    if (cut != std::u16string::npos)
        s = s.substr(cut + 1);
    const std::u16string upper = Upper(s);
    // Upper adds one unit for each it reads, so the length tested on the upper-cased copy also
    // fits s.
    if (upper.size() > 4 && (upper.ends_with(u".DLL") || upper.ends_with(u".EXE")))
        s.resize(s.size() - 4);
    return Upper(s);
}

} // namespace

namespace platform {

HINSTANCE RegisterResourceModule(const char16_t* name, ResourceModuleKind kind) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    const std::u16string upper = Upper(name ? name : u"");
    for (auto& m : r.modules)
        if (m->upperName == upper && !m->standIn)
            return HandleFromValue<HINSTANCE>(m->handle);
    if (kind == ResourceModuleKind::Program) {
        for (auto& m : r.modules)
            if (m->standIn) {
                m->standIn = false;
                m->name = name ? name : u"";
                m->upperName = upper;
                return HandleFromValue<HINSTANCE>(m->handle);
            }
    }
    return HandleFromValue<HINSTANCE>(AddModule(r, name ? name : u"", kind)->handle);
}

bool RegisterResource(HINSTANCE module, LPCTSTR type, LPCTSTR name, const void* data, DWORD size) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Module* m = FindModule(r, HandleValue(module));
    if (!m || !type || !name)
        return false;
    if (!Add(r, *m, type, name, data, size, false)) {
        // Two tables of one deliverable give the same resource: a build mistake worth seeing.
        std::fprintf(stderr, "resource registered twice in one module; the first is kept\n");
        return false;
    }
    return true;
}

bool RegisterResourceCopy(HINSTANCE module, LPCTSTR type, LPCTSTR name, const void* data, DWORD size,
                          bool replace) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Module* m = FindModule(r, HandleValue(module));
    if (!m || !type || !name || (size && !data))
        return false;
    // Two zero bytes after the copy, as after embedded files.
    auto bytes = std::make_unique<unsigned char[]>(size + 2);
    std::copy_n(static_cast<const unsigned char*>(data), size, bytes.get());
    bytes[size] = bytes[size + 1] = 0;
    // If Add refuses, the buffer is freed on return and no entry points to it. Once Add succeeds,
    // the module must take ownership below, because the entry holds a bare pointer.
    if (!Add(r, *m, type, name, bytes.get(), size, replace))
        return false;
    m->owned.push_back(std::move(bytes));
    return true;
}

// Erasing the module frees its entries and copied bytes, so the handle index and the current
// module are cleaned first.
void UnregisterResourceModule(HINSTANCE module) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = std::find_if(r.modules.begin(), r.modules.end(),
                           [&](const auto& m) { return m->handle == HandleValue(module); });
    if (it == r.modules.end())
        return;
    for (auto& [key, e] : (*it)->entries)
        r.byHandle.erase(e->handle);
    if (r.current == (*it)->handle)
        r.current = 0;
    r.modules.erase(it);
}

int GetResourceSearchOrder(HINSTANCE* modules, int capacity) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    const std::vector<Module*> chain = Chain(r);
    // The return value counts the whole chain and can exceed capacity; callers must limit their
    // loop to the smaller of the two.
    for (int i = 0; i < static_cast<int>(chain.size()) && i < capacity; ++i)
        modules[i] = HandleFromValue<HINSTANCE>(chain[static_cast<size_t>(i)]->handle);
    return static_cast<int>(chain.size());
}

const char16_t* GetResourceModuleName(HINSTANCE module) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Module* m = FindModule(r, HandleValue(module));
    return m ? m->name.c_str() : nullptr;
}

bool FindResourceData(HINSTANCE module, LPCTSTR type, LPCTSTR name, ResourceData& out) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Module* where = nullptr;
    Entry* e = Lookup(r, module, type, name, &where);
    if (!e)
        return false;
    // Lookup has set where whenever it returns an entry. The fields are copied while the lock is
    // still held.
    out = ResourceData{HandleFromValue<HINSTANCE>(where->handle), e->data, e->size};
    return true;
}

ResourceRegistration::ResourceRegistration(const char16_t* module, ResourceModuleKind kind,
                                           const ResourceItem* items, size_t count)
    : m_module(RegisterResourceModule(module, kind)) {
    // A refused item does not stop the rest of the table from being registered.
    for (size_t i = 0; i < count; ++i) {
        const ResourceItem& it = items[i];
        RegisterResource(m_module, it.typeName ? it.typeName : MAKEINTRESOURCE(it.typeId),
                         it.name ? it.name : MAKEINTRESOURCE(it.nameId), it.data, it.size);
    }
}

} // namespace platform

HRSRC FindResource(HMODULE hModule, LPCTSTR lpName, LPCTSTR lpType) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Entry* e = Lookup(r, hModule, lpType, lpName, nullptr);
    return e ? HandleFromValue<HRSRC>(e->handle) : nullptr;
}

HRSRC FindResourceEx(HMODULE hModule, LPCTSTR lpType, LPCTSTR lpName, WORD wLanguage) {
    // No lock here: FindResource takes the mutex, and locking it twice on one thread would hang.
    // It also wants name and type in the other order.
    return FindResource(hModule, lpName, lpType);
}

HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Entry* e = ByHandle(r, HandleValue(hResInfo));
    // A null module is accepted; any other must be the one the resource was registered in.
    if (!e || (hModule && HandleValue(hModule) != e->module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return HandleFromValue<HGLOBAL>(e->handle);
}

LPVOID LockResource(HGLOBAL hResData) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Entry* e = ByHandle(r, HandleValue(hResData));
    // An unknown handle gives null and leaves the last error alone, unlike LoadResource. The const
    // is dropped just for the Win32 signature: the bytes may lie in read-only memory.
    return e ? const_cast<void*>(e->data) : nullptr;
}

DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Entry* e = ByHandle(r, HandleValue(hResInfo));
    if (!e || (hModule && HandleValue(hModule) != e->module)) {
        SetLastError(ERROR_INVALID_HANDLE);
        // An empty resource has size 0 too, so the result alone does not show a failure.
        return 0;
    }
    return e->size;
}

BOOL FreeResource(HGLOBAL hResData) {
    return FALSE;
}

HMODULE GetModuleHandle(LPCTSTR lpModuleName) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    if (!lpModuleName)
        return HandleFromValue<HMODULE>(ProgramModule(r)->handle);
    // Only the requested name loses its folder and extension; registered names are compared whole,
    // without regard to case.
    const std::u16string wanted = ModuleBaseName(lpModuleName);
    for (auto& m : r.modules)
        if (m->upperName == wanted)
            return HandleFromValue<HMODULE>(m->handle);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
    return GetModuleHandle(nullptr);
}

HINSTANCE AfxGetResourceHandle() {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    // Calls ProgramModule directly, since AfxGetInstanceHandle would lock the mutex a second time.
    if (r.current && FindModule(r, r.current))
        return HandleFromValue<HINSTANCE>(r.current);
    return HandleFromValue<HINSTANCE>(ProgramModule(r)->handle);
}

void AfxSetResourceHandle(HINSTANCE hInstResource) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    // Null or an unknown handle goes back to the program's module.
    r.current = FindModule(r, HandleValue(hInstResource)) ? HandleValue(hInstResource) : 0;
}

HINSTANCE AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> g(r.lock);
    Module* where = nullptr;
    return Lookup(r, nullptr, lpszType, lpszName, &where) ? HandleFromValue<HINSTANCE>(where->handle)
                                                          : nullptr;
}
