// The directory conversion file ("dir3converter.txt", passed between users and maintainers) from any
// bytes, read as UTF-16LE as the conversion reads it: never a crash; what was read, written back,
// reads the same map.
#include "tandor2/exchange/CSQLRestoreWizard_Converter_Tandor1.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::u16string Text(const uint8_t* data, size_t size) {
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto map = CSQLRestoreWizard_Converter_Tandor1::ReadConversionFile(Text(data, size));
    const std::string written = CSQLRestoreWizard_Converter_Tandor1::WriteConversionFile(map);
    const auto again = CSQLRestoreWizard_Converter_Tandor1::ReadConversionFile(
        Text(reinterpret_cast<const uint8_t*>(written.data()), written.size()));
    if (again != map)
        std::abort();
    return 0;
}
