// A connection list ("connections.xml", per user or shared by all users of the computer) from any
// bytes, read as the file it is: the configurations are read or the reading stops, never a crash;
// what was read writes a list (passwords protected) that reads back to the same configurations,
// their values trimmed.
#include "dbcore/connect/PasswordProtection.h"
#include "dbcore/connect/SQLConnectXML.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;

// %AppData% (where the per-user key file goes) and the rest in a folder of the run's own.
class FuzzFolders : public CFolderMacroSource {
public:
    CString root;
    CString GetShellFolder(int) override { return root; }
    CString GetAppString(UINT nIndex) override {
        return nIndex == 0 ? u"Pelmar" : (nIndex == 2 ? u"Tandor2" : u"");
    }
    CString GetTempFolder() override { return root + u"\\"; }
    CString GetModuleFileName() override { return root + u"\\tandor2.exe"; }
};

void Setup() {
    const char* tmp = std::getenv("TMPDIR");
    g_folder = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/connlist-fuzz-XXXXXX";
    if (::mkdtemp(g_folder.data()) == nullptr)
        std::abort();
    static FuzzFolders folders;
    folders.root = CString(platform::FromNativePath(g_folder));
    pelmar_detail::SetFolderMacroSource(&folders);
    SetSecretKeyStore(nullptr);
    std::atexit([] { std::system(("rm -rf '" + g_folder + "'").c_str()); });
}

// The list writes its values without blanks, tabs and line breaks at either end; the password goes
// protected, so whole.
CString Trimmed(const CString& value) {
    CString text = value;
    text.Trim(u" \t\r\n");
    return text;
}

bool Same(const SQLConnectXML& read, const SQLConnectXML& back) {
    return Trimmed(read.get_Name()) == back.get_Name() && Trimmed(read.get_Server()) == back.get_Server() &&
           Trimmed(read.get_Database()) == back.get_Database() &&
           Trimmed(read.get_User()) == back.get_User() && Trimmed(read.get_Port()) == back.get_Port() &&
           read.get_Pass() == back.get_Pass() && read.get_All() == back.get_All();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    static const std::string native = g_folder + "/connections.xml";
    static const CString path(platform::FromNativePath(native));
    std::ofstream(native, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    SQLConnectDBListXML list;
    list.Load(path);

    CAccStringT acc;
    {
        CPasswordScope scope(PasswordScope::kMemory);
        if (!list.BuildXML(acc, u""))
            std::abort();
    }
    SQLConnectDBListXML back;
    if (!back.ParseXML(CString(acc.GetString(), acc.GetLength()), nullptr, TRUE) ||
        back.GetCount() != list.GetCount())
        std::abort();
    for (int i = 0; i < list.GetCount(); ++i) {
        if (!Same(*list.GetAt(i), *back.GetAt(i)))
            std::abort();
    }
    std::remove(native.c_str());
    return 0;
}
