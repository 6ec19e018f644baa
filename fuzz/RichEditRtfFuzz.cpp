// The rich edit's RTF reader on any bytes: it must never crash, keep to its character bound, and what
// it read must survive being written and read again with the same text.
#include "platform/win/controls/RichEditRtf.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::controls;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    constexpr size_t kMaxChars = 4096;
    const rtf::Document doc = rtf::Read(bytes, kMaxChars);
    const std::u16string text = doc.PlainText();
    if (text.size() > kMaxChars || doc.paragraphs.empty()) {
        std::abort();
    }
    const rtf::Document again = rtf::Read(rtf::Write(doc, u"Tahoma"), kMaxChars);
    if (again.PlainText() != text) {
        std::abort();
    }
    return 0;
}
