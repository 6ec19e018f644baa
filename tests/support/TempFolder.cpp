/*
 * Keeps the native path as the only state: an empty path means that there is no folder, and the
 * Windows form is worked out from it on request. Making a folder first removes the one held
 * before.
 */
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/base/fs/PathMap.h"

namespace testsupport {

bool TempFolder::Make() {
    Remove();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/pelmar-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so the pattern is the real path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    m_native = pattern;
    return true;
}

void TempFolder::Remove() {
    if (m_native.empty()) {
        return;
    }
    // Tests take rights away; give them back so that everything goes.
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(m_native, fs::perms::owner_all, fs::perm_options::add, ec);
    // Rights are added to a folder before increment steps into it, or its entries could not be
    // listed. Clearing the error lets the walk go on past an entry that refuses.
    for (auto it = fs::recursive_directory_iterator(m_native, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        ec.clear();
    }
    fs::remove_all(m_native, ec);
    m_native.clear();
}

CString TempFolder::Dir() const {
    return CString(std::u16string_view(platform::FromNativePath(m_native)));
}

std::string TempFolder::Read(const std::string& name) const {
    std::ifstream in(Native(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempFolder::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Native(name), std::ios::binary) << bytes;
}

} // namespace testsupport
