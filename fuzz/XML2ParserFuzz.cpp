// The XML2 reader on any text: every element gets an object (but X and XML), objects log what they
// receive; the escapers must give back what they were given.
#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/config/XML2Parser.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace {

class Tag : public _XML2Tag {
public:
    explicit Tag(std::vector<std::unique_ptr<Tag>>& pool) : m_pool(pool) {}
    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData*) override {
        const CString name(pszName);
        if (name == u"X" || name == u"XML")
            return nullptr;
        if (name == u"SELF")
            return this;
        m_pool.push_back(std::make_unique<Tag>(m_pool));
        return m_pool.back().get();
    }
    bool OnOpenTag(LPCTSTR, _XMLData* pData) override {
        m_nAttrs += static_cast<int>(pData->Attr().GetMap().GetCount());
        return pData->Attr().GetAttr(u"FAIL", 1) != 0;
    }
    bool OnData(LPCTSTR pszText, _XMLData*) override {
        m_text += pszText;
        return true;
    }
    using _XML2Tag::OnData;

private:
    std::vector<std::unique_ptr<Tag>>& m_pool;
    CString m_text;
    int m_nAttrs = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CString text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<std::unique_ptr<Tag>> pool;
    Tag root(pool);
    XML2Parser parser(&root);
    parser.ParseXML(text, size % 2 ? &root : nullptr, FALSE);
    parser.GetErrorString(TRUE);

    // The escapers take C texts: up to the first zero.
    const CString ctext(text.GetString());
    if (UnsafeXMLData(SafeXMLData(ctext.GetString()).GetString()) != ctext)
        std::abort();
    return 0;
}
