#pragma once
// String tables: C++ tables of (id, text) registered per module, kept as Win32 keeps them (RT_STRING
// blocks of 16 counted strings, block (id >> 4) + 1), so FindResource on a block works as well.

#include <cstddef>
#include <string_view>

#include "platform/win/Handles.h"

struct StringResource {
    UINT id; // 0..65535
    const char16_t* text;
};

// Copies the text of the string into lpBuffer, cut to cchBufferMax - 1 characters and terminated,
// and returns the number of characters copied; 0 (and an empty buffer) when the module has no
// such string or its text is empty. With cchBufferMax 0, lpBuffer receives a read-only pointer to
// the text (not terminated) and the full length is returned. A null module searches the chain.
int LoadString(HINSTANCE hInstance, UINT uID, LPTSTR lpBuffer, int cchBufferMax);

namespace platform {

// Adds the strings to the module's table (texts are copied). An id the module already has keeps
// its first text; ids above 65535 and texts of 65536 characters or more are refused.
void RegisterStringTable(HINSTANCE module, const StringResource* items, size_t count);

// The text of a string: from the module, or with a null module from the first module of the search
// chain that has a non-empty text (MFC's rule). Empty when none; found receives the module.
std::u16string_view FindStringResource(HINSTANCE module, UINT id, HINSTANCE* found = nullptr);

// Registers a static table when constructed:
//   static const StringResource kStrings[] = {{5530, u"Готово"}, {5531, u"Открыть"}};
//   static platform::StringTableRegistration s_strings(u"pelmarlib", platform::ResourceModuleKind::Library,
//   kStrings);
enum class ResourceModuleKind;
class StringTableRegistration {
public:
    StringTableRegistration(const char16_t* module, ResourceModuleKind kind, const StringResource* items,
                            size_t count);
    template <size_t N>
    StringTableRegistration(const char16_t* module, ResourceModuleKind kind, const StringResource (&items)[N])
        : StringTableRegistration(module, kind, items, N) {}
};

} // namespace platform
