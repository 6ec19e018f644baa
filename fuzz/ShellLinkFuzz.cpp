// A shortcut file of any bytes is read or refused, never read outside its bytes; what reads once
// is written and read again to the same target.
#include "platform/win/shell/ShellLink.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::ShellLinkData link;
    if (FAILED(platform::ReadShellLink(std::string_view(reinterpret_cast<const char*>(data), size), link))) {
        return 0;
    }
    platform::ShellLinkData again;
    if (FAILED(platform::ReadShellLink(platform::WriteShellLink(link), again))) {
        std::abort();
    }
    if (!link.localPath.empty() && again.localPath != link.localPath &&
        link.localPath.find(u'\0') == std::u16string::npos) {
        std::abort();
    }
    return 0;
}
