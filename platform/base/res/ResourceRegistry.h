#pragma once
// The process-wide resource registry. Each deliverable registers its resources at static
// initialisation under a module of its own: the build embeds its files (cmake/Resources.cmake
// generates the registration) and its C++ tables register themselves with the helpers below.
// Resources are typed and named as in Win32 (type and name each an id or a text).

#include <cstddef>

#include "platform/base/res/Resource.h"

namespace platform {

enum class ResourceModuleKind {
    Program, // searched before every library
    Library, // searched after the programs, the one registered last first
};

// The module of that name, made on first use; the kind of the first registration stays. Handles are
// never reused. A program registered after GetModuleHandle(null) had to make a stand-in program
// module takes over the stand-in's handle.
HINSTANCE RegisterResourceModule(const char16_t* name, ResourceModuleKind kind);
// Adds a resource; the data stays the caller's and must live as long as the module. A type and name
// already in the module keep their first data (false is returned).
bool RegisterResource(HINSTANCE module, LPCTSTR type, LPCTSTR name, const void* data, DWORD size);
// Registers a copy of the bytes, owned by the registry. With replace, a resource already there gets
// the new bytes (its handle stays; pointers to the old bytes stay valid until the module goes).
bool RegisterResourceCopy(HINSTANCE module, LPCTSTR type, LPCTSTR name, const void* data, DWORD size,
                          bool replace);
// For tests: removes a module with its resources; its handles become stale.
void UnregisterResourceModule(HINSTANCE module);

// The modules in search order (see Resource.h); returns how many there are, filling at most
// capacity handles.
int GetResourceSearchOrder(HINSTANCE* modules, int capacity);
// Null for an unknown module.
const char16_t* GetResourceModuleName(HINSTANCE module);

// A resource found with its module: FindResource, LoadResource, LockResource and SizeofResource at once.
struct ResourceData {
    HINSTANCE module;
    const void* data;
    DWORD size;
};
// A null module searches the chain.
bool FindResourceData(HINSTANCE module, LPCTSTR type, LPCTSTR name, ResourceData& out);

// One resource of a static table: an id (typeName/name null) or a text for the type and the name.
struct ResourceItem {
    WORD typeId;
    const char16_t* typeName;
    WORD nameId;
    const char16_t* name;
    const void* data;
    DWORD size;
};

// Registers a static table of resources when constructed (at static initialisation):
//   static const platform::ResourceItem kItems[] = {{5, nullptr, 5530, nullptr, &kDialog, sizeof kDialog}};
//   static platform::ResourceRegistration s_reg(u"pelmarlib", platform::ResourceModuleKind::Library, kItems);
class ResourceRegistration {
public:
    ResourceRegistration(const char16_t* module, ResourceModuleKind kind, const ResourceItem* items,
                         size_t count);
    template <size_t N>
    ResourceRegistration(const char16_t* module, ResourceModuleKind kind, const ResourceItem (&items)[N])
        : ResourceRegistration(module, kind, items, N) {}
    HINSTANCE Module() const { return m_module; }

private:
    HINSTANCE m_module;
};

} // namespace platform
