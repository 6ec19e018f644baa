#pragma once
// A folder of the benchmark's own under /tmp, its name a stem and a unique ending, removed with what
// it holds when it goes; the run ends when it cannot be made. A ProfileFolder is one the profile
// store keeps the program's settings in while it stands, so that no run reads another's.

#include "platform/base/profile/ProfileStore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class TempFolder {
public:
    explicit TempFolder(const std::string& stem) : m_path("/tmp/" + stem + "-XXXXXX") {
        if (::mkdtemp(m_path.data()) == nullptr) {
            std::fprintf(stderr, "the folder %s was not made\n", m_path.c_str());
            std::exit(1);
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

class ProfileFolder : public TempFolder {
public:
    explicit ProfileFolder(const std::string& stem) : TempFolder(stem) {
        platform::UseProfileStoreFolder(Path());
    }
    ~ProfileFolder() { platform::ResetProfileStore(); }
    ProfileFolder(const ProfileFolder&) = delete;
    ProfileFolder& operator=(const ProfileFolder&) = delete;
};

} // namespace bench
