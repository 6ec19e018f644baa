// The xmlTag reader on any text, into the library's own element classes: a language with its
// dictionary, a document of maps, arrays, string maps and an enumeration, and the signature. What a
// language writes must read back to the same text.
#include "pelmarlib/config/CXMLSign.h"
#include "pelmarlib/config/XmlBoundClasses.h"
#include "pelmarlib/config/xmlTagEnumCfg.h"
#include "pelmarlib/core/CAccStringT.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

class Item : public xmlTagCfg {};

// Only ITEM adds a new element here; any other name is left to the library's map class.
class ItemMap : public xmlTagMapCfg {
public:
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override {
        if (CString(pszName) == u"ITEM")
            return AddItem(new Item, attr);
        return xmlTagMapCfg::CreateTagObject(pszName, attr);
    }
};

// E appends an element and fills it from the tag's attributes; any other name yields null.
class Entries : public xmlObjectsArrayTag<_DicData> {
public:
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override {
        return CString(pszName) == u"E" ? AddNew()->SetAttr(attr) : nullptr;
    }
};

// The containers are members, so a second MAP or LIST tag is handed the same object as the first.
class Doc : public xmlTagRootCfg {
public:
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) override {
        const CString name(pszName);
        if (name == u"DOC")
            return this;
        if (name == u"MAP")
            return &map;
        if (name == u"LIST")
            return &list;
        if (name == u"PAIRS")
            return &pairs;
        return name == u"ENUM" ? &items : nullptr;
    }
    ItemMap map;
    Entries list;
    xmlTagCfgMapStringString pairs;
    xmlTagEnumCfg items;
};

// The length is passed along, so the copy does not depend on where a zero character stands.
CString Written(_baseLanguage& lang) {
    CAccStringT acc;
    lang.BuildXML(acc, u"");
    return CString(acc.GetString(), acc.GetLength());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CString text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));

    _baseLanguage lang;
    // The first written text is compared with the second, not with the input, because one content
    // can be spelled in many ways. Text the language rejects is not held to this.
    if (lang.ParseXML(text, nullptr, FALSE)) {
        const CString once = Written(lang);
        _baseLanguage back;
        if (!back.ParseXML(once, nullptr, FALSE) || Written(back) != once)
            std::abort();
    }

    Doc doc;
    // The result is ignored on purpose of coverage: the writers below also run on containers that
    // a failed parse left empty or partly filled.
    doc.ParseXML(text, nullptr, FALSE);
    CAccStringT acc;
    doc.map.BuildXML(acc);
    doc.pairs.BuildXML(acc);
    doc.items.BuildXML(acc);
    doc.list.BuildXML(acc, u"E");

    CXMLSign sign;
    // The digest may be empty, but otherwise must have exactly 64 characters.
    const CString digest = sign.CalcSign(text, u"key");
    if (!digest.IsEmpty() && digest.GetLength() != 64)
        std::abort();
    return 0;
}
