#pragma once
// LibreOffice run headless on a file, with a profile and a home of its own in the test's folder;
// tests that need it are skipped where it is not installed.

#include <cstdlib>
#include <string>

namespace workbooktest {

inline bool HasLibreOffice() {
    return std::system("command -v soffice >/dev/null 2>&1") == 0;
}

// Converts the file into the folder "out" beside it with the filter ("csv:...", "xml:MS Excel 2003
// XML"); true when LibreOffice ended well.
inline bool ConvertWithLibreOffice(const std::string& folder, const std::string& file,
                                   const std::string& filter) {
    // Its home too: it makes folders there.
    const std::string command = "HOME='" + folder + "' timeout 180 soffice -env:UserInstallation=file://" +
                                folder + "/profile --headless --convert-to '" + filter + "' --outdir '" +
                                folder + "/out' '" + folder + "/" + file + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace workbooktest
