#pragma once
// The file that holds one key of the profile store: the key's name as first written and its values
// with their Win32 types, as UTF-8 lines. Texts keep every UTF-16 unit (lone surrogates and control
// characters are escaped), so what was written reads back exactly. The reader accepts only what the
// writer makes.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

namespace platform::profile_detail {

struct StoredValue {
    std::u16string name; // as first written; looked up without regard to case
    DWORD type = 0;      // REG_SZ, REG_DWORD, REG_BINARY, ...
    std::vector<BYTE> data;
};

struct KeyRecord {
    std::u16string name;
    std::vector<StoredValue> values; // in the order they were first written
};

std::string WriteKeyRecord(const KeyRecord& key);
// False (and out unchanged) for anything the writer does not make.
bool ReadKeyRecord(std::string_view bytes, KeyRecord& out);

// Line-safe text: "\\" and "\uXXXX" for control characters and lone surrogates, UTF-8 otherwise.
std::string EscapeText(std::u16string_view text);
bool UnescapeText(std::string_view text, std::u16string& out);

} // namespace platform::profile_detail
