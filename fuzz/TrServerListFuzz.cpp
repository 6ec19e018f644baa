// The translation server's list reply from any bytes: it is refused or its lines are offered, and
// every offered line turns into a download request that adds only its percent-encoded file name and
// a local path that stays a file of the download folder. A list written again with its checksum
// reads back to the same lines.
#include "pelmarlib/config/TrServerExchange.h"
#include "pelmarlib/core/Crc32.h"
#include "platform/base/string/CodePage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string Ansi(const CString& text) {
    if (text.IsEmpty())
        return std::string();
    const int n =
        ::WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text.GetString(), text.GetLength(), bytes.data(), n, nullptr,
                              nullptr);
    return bytes;
}

bool Unreserved(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'.' || c == u'_' || c == u'~' || c == u'%';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    CStringArray lines;
    if (!trserver::ParseList(reply, lines)) {
        if (lines.GetSize() != 0)
            std::abort(); // a damaged list offers nothing
        return 0;
    }

    const CString address(u"https://tr.example/webtr.php?app=tandor2");
    const CString folder(u"C:\\Temp\\Tandor2");
    std::string joined;
    std::string rebuilt = "@webtr.1.0\n";
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        const CString& line = lines[i];
        const CString request = trserver::DownloadRequest(address, line);
        const CString head = address + u"&svc=download&file=";
        if (request.Left(head.GetLength()) != head)
            std::abort();
        for (int k = head.GetLength(); k < request.GetLength(); ++k) {
            if (!Unreserved(request[k]))
                std::abort();
        }
        const CString local = trserver::LocalDownloadPath(folder, u"tr1", line);
        const CString prefix = folder + u"\\tr1_";
        if (local.Left(prefix.GetLength()) != prefix)
            std::abort();
        const CString name = local.Mid(prefix.GetLength());
        if (name.FindOneOf(u"\\/:") >= 0)
            std::abort();
        const std::string ansi = Ansi(line);
        joined += ansi;
        rebuilt += ansi + "\n";
    }
    const UINT nCrc = ~CalcCrc(joined.data(), static_cast<DWORD>(joined.size()), 0xFFFFFFFFu);
    rebuilt += "@" + std::to_string(static_cast<int>(nCrc));
    CStringArray back;
    if (!trserver::ParseList(rebuilt, back) || back.GetSize() != lines.GetSize())
        std::abort();
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        if (back[i] != lines[i])
            std::abort();
    }
    return 0;
}
