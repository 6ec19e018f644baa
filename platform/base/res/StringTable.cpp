/*
 * Stores string tables as Win32 string blocks of 16 texts in the resource registry and reads
 * single strings back out of them. RegisterStringTable collects the texts by module and block and
 * registers each changed block anew as RT_STRING; LoadString goes through FindStringResource to
 * the bytes of a block. For id 5530 the block is (5530 >> 4) + 1 = 346 and the slot is 5530 & 15 =
 * 10. Registration holds g_lock while it takes the registry's lock, so the two must not be taken
 * in the reverse order.
 */
#include "platform/base/res/StringTable.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/sys/LastError.h"

namespace {

constexpr int kMaxModules = 64;

// Guards Blocks(). Reading strings does not need it, as that uses the registered bytes alone.
std::mutex g_lock;
// The texts of each block, to rebuild a block when another table adds to it.
std::map<std::pair<DWORD, WORD>, std::map<WORD, std::u16string>>& Blocks() {
    static auto* blocks = new std::map<std::pair<DWORD, WORD>, std::map<WORD, std::u16string>>;
    return *blocks;
}

// Each of the 16 slots is a 16-bit length and then the text without a terminator. Missing ids
// still get a zero length, since readers count slots: a block holding just "Hi" takes 16 * 2 + 4 =
// 36 bytes.
std::vector<unsigned char> BuildBlock(WORD block, const std::map<WORD, std::u16string>& texts) {
    std::vector<unsigned char> bytes;
    for (WORD i = 0; i < 16; ++i) {
        const WORD id = static_cast<WORD>(((block - 1) << 4) | i);
        auto it = texts.find(id);
        const std::u16string empty;
        const std::u16string& text = it == texts.end() ? empty : it->second;
        const WORD length = static_cast<WORD>(text.size());
        const size_t at = bytes.size();
        bytes.resize(at + 2 + 2 * text.size());
        std::memcpy(bytes.data() + at, &length, 2);
        if (length)
            std::memcpy(bytes.data() + at + 2, text.data(), 2 * text.size());
    }
    return bytes;
}

// The string of a block's bytes, checked against the block's size.
std::u16string_view StringInBlock(const void* data, DWORD size, UINT id) {
    const auto* p = static_cast<const unsigned char*>(data);
    // The result is a view straight into the data as char16_t, so an odd address cannot be used.
    if (reinterpret_cast<uintptr_t>(p) % alignof(char16_t) != 0)
        return {};
    DWORD at = 0;
    for (UINT i = 0; i < 16; ++i) {
        if (at > size || size - at < 2)
            return {};
        WORD length = 0;
        std::memcpy(&length, p + at, 2);
        at += 2;
        // Dividing the bytes left, rather than doubling the length, keeps a bad length from
        // leading past the end.
        if (length > (size - at) / 2)
            return {};
        if (i == (id & 15))
            return std::u16string_view(reinterpret_cast<const char16_t*>(p + at), length);
        at += 2u * length;
    }
    return {};
}

std::u16string_view FindIn(HINSTANCE module, UINT id) {
    platform::ResourceData res{};
    const WORD block = static_cast<WORD>((id >> 4) + 1);
    if (!platform::FindResourceData(module, RT_STRING, MAKEINTRESOURCE(block), res))
        return {};
    return StringInBlock(res.data, res.size, id);
}

} // namespace

int LoadString(HINSTANCE hInstance, UINT uID, LPTSTR lpBuffer, int cchBufferMax) {
    if (!lpBuffer || cchBufferMax < 0)
        return 0;
    const std::u16string_view text = platform::FindStringResource(hInstance, uID);
    // In this mode lpBuffer is the address of a pointer, which is set to the stored text. That
    // text has no terminator; the returned length is its only bound.
    if (cchBufferMax == 0) {
        *reinterpret_cast<LPCTSTR*>(lpBuffer) = text.empty() ? nullptr : text.data();
        return static_cast<int>(text.size());
    }
    // One place is kept for the terminator: "Pelmar" with room for 5 gives "Pelm" and returns 4.
    const size_t n = std::min(text.size(), static_cast<size_t>(cchBufferMax - 1));
    if (n)
        std::memcpy(lpBuffer, text.data(), n * sizeof(TCHAR));
    lpBuffer[n] = 0;
    if (text.empty())
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return static_cast<int>(n);
}

namespace platform {

void RegisterStringTable(HINSTANCE module, const StringResource* items, size_t count) {
    std::lock_guard<std::mutex> g(g_lock);
    std::map<WORD, bool> touched;
    for (size_t i = 0; i < count; ++i) {
        const StringResource& s = items[i];
        if (s.id > 0xFFFF || !s.text)
            continue;
        const std::u16string text(s.text);
        if (text.size() > 0xFFFF)
            continue;
        const WORD block = static_cast<WORD>((s.id >> 4) + 1);
        auto& texts = Blocks()[{HandleValue(module), block}];
        // The first text of an id stays. A block that gains nothing is not rebuilt.
        if (texts.emplace(static_cast<WORD>(s.id), text).second)
            touched[block] = true;
    }
    for (const auto& [block, unused] : touched) {
        // Built from all texts collected for the block, not just the new ones, because the
        // registration below replaces the whole block.
        const std::vector<unsigned char> bytes = BuildBlock(block, Blocks()[{HandleValue(module), block}]);
        RegisterResourceCopy(module, RT_STRING, MAKEINTRESOURCE(block), bytes.data(),
                             static_cast<DWORD>(bytes.size()), true);
    }
}

std::u16string_view FindStringResource(HINSTANCE module, UINT id, HINSTANCE* found) {
    if (found)
        *found = nullptr;
    if (id > 0xFFFF)
        return {};
    if (module) {
        const std::u16string_view text = FindIn(module, id);
        if (found && !text.empty())
            *found = module;
        return text;
    }
    HINSTANCE chain[kMaxModules];
    // The search order may report more modules than the array holds.
    const int n = std::min(GetResourceSearchOrder(chain, kMaxModules), kMaxModules);
    for (int i = 0; i < n; ++i) {
        const std::u16string_view text = FindIn(chain[i], id);
        // A module can have the block without this string, so an empty result moves on to the next
        // module. An empty text therefore counts as missing.
        if (!text.empty()) {
            if (found)
                *found = chain[i];
            return text;
        }
    }
    return {};
}

StringTableRegistration::StringTableRegistration(const char16_t* module, ResourceModuleKind kind,
                                                 const StringResource* items, size_t count) {
    RegisterStringTable(RegisterResourceModule(module, kind), items, count);
}

} // namespace platform
