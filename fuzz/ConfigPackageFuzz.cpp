// A configuration package (".xcfg") from any UTF-8 text, read as the package dialog reads it: the
// register's document is parsed and its signature, version and application checked with the
// deployment's key. Accepted or refused, never a crash; what is accepted writes a document that,
// signed again, is accepted and writes the same text once more.
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CXMLSign.h"
#include "tandor2/shell/TNConfiguration.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

constexpr const char16_t* kKey = u"fuzz-signing-key";

// The application name and configuration version the documents are checked against.
class FuzzApp : public CPelmarApp {
public:
    CString GetAppString(UINT nIndex) override {
        if (nIndex == 2)
            return u"Tandor2";
        if (nIndex == 6)
            return u"100";
        return CPelmarApp::GetAppString(nIndex);
    }
};

// The checks of the base document, without the register's owner check and its wait window.
bool Read(xTNConfiguration& cfg, const CString& text) {
    return cfg.xConfiguration::ParseConfig(text, kKey) != FALSE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzApp app;
    const CString text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));

    xTNConfiguration cfg;
    if (Read(cfg, text)) {
        CXMLSign sign;
        cfg.m_XMLSign.m_Sign = sign.CalcSign(cfg.BuildText(), kKey);
        const CString once = cfg.BuildText();
        xTNConfiguration back;
        if (!Read(back, once) || back.BuildText() != once)
            std::abort();
    }
    cfg.GetErrorString();
    app.ClearErrors();
    return 0;
}
