// Signs a configuration package with the deployment's key (the signing-key setting that the
// program reads, TANDOR2_SIGN_KEY):
//   signconfig SOURCE PACKAGE
// SOURCE is the readable document; it must read as the program's configuration and name its
// owner. PACKAGE receives it as the program stores it, with its signature. Exit status: 0 signed,
// 1 the document was refused or the package not written, 2 wrong use or no key.

#include "pelmarlib/config/XML2Parser.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/PathMap.h"
#include "tandor2/shell/TNConfiguration.h"

#include <cstdio>

namespace {

CString WindowsPath(const char* native) {
    return CString(platform::FromNativePath(native).c_str());
}

int Refuse(const char* what, const CString& detail = CString()) {
    std::fprintf(stderr, "signconfig: %s%s%s\n", what, detail.IsEmpty() ? "" : ": ", detail.ToUtf8().c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: signconfig SOURCE PACKAGE\n");
        return 2;
    }
    if (xCfgBase2::GetSigningKey().IsEmpty()) {
        std::fprintf(stderr, "signconfig: no signing key is set (TANDOR2_SIGN_KEY)\n");
        return 2;
    }
    CString text;
    if (!LoadXML(WindowsPath(argv[1]), text))
        return Refuse("cannot read", CString::FromUtf8(argv[1]));
    xTNConfiguration config;
    if (!config.GetParser()->ParseXML(text, nullptr, FALSE))
        return Refuse("the document does not read as a configuration", config.GetErrorString());
    if (config.m_SCOwner.IsEmpty())
        return Refuse("the document names no owner (SCOwner), and the program refuses such a configuration");
    const CString signedText = config.BuildSignedText();
    if (signedText.IsEmpty())
        return Refuse("the document could not be signed");
    // Written beside the package and renamed over it, so a reader never sees half a package.
    const CString package = WindowsPath(argv[2]);
    const CString partial = package + u".tmp";
    if (!file_put_contents(partial, signedText, TRUE) ||
        !::MoveFileEx(partial, package, MOVEFILE_REPLACE_EXISTING))
        return Refuse("cannot write", CString::FromUtf8(argv[2]));
    return 0;
}
