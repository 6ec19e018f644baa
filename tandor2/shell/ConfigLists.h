#pragma once
// The lists a language of the configuration carries: each is an enumeration of the base library
// and the XML element that reads and writes its items (<TAG><Item ID='n' Title='..' .../></TAG>).
// The lists differ only in their tag and in the extra attributes their items hold.

#include "pelmarlib/config/XML2Parser.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CEnum2.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

namespace cfglist {

// The extras of an item: a number written only when not 0, a text only when not empty.
void WriteNumber(_XML2Tag& tag, CAccStringT& acc, LPCTSTR pszName, int nValue);
inline void WriteText(_XML2Tag& tag, CAccStringT& acc, LPCTSTR pszName, const CString& value) {
    tag.AddNotEmptyAttr(acc, pszName, value);
}
inline int ReadNumber(const xml2Attr& attr, LPCTSTR pszName) {
    return attr.GetAttr(pszName, 0);
}
inline CString ReadText(const xml2Attr& attr, LPCTSTR pszName) {
    return attr.GetAttr(pszName, u"", FALSE);
}

// An item with no extras.
struct sItem : public sEnum2 {
    void ReadExtras(const xml2Attr&) {}
    void WriteExtras(_XML2Tag&, CAccStringT&) const {}
};

// Every list: the enumeration in single-value mode and its element.
template <class T> class xListT : public CEnum2Tpl<T>, public _XML2Tag {
public:
    // pszTag: the element name, upper-case as the reader compares it. bCountedIDs: an item without
    // an ID takes its position among the items read (tool tips).
    explicit xListT(LPCTSTR pszTag, bool bCountedIDs = false)
        : CEnum2Tpl<T>(emNumber), m_sTag(pszTag), m_bCountedIDs(bCountedIDs) {}
    ~xListT() override = default;
    xListT(const xListT&) = delete;
    xListT& operator=(const xListT&) = delete;

    LPCTSTR GetTag() const { return m_sTag; }

    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override {
        const CString name(pszName);
        if (name == m_sTag)
            return this;
        if (name == u"ITEM" && pData != nullptr) {
            ReadItem(pData->Attr());
            return this;
        }
        return _XML2Tag::CreateTagObject(pszName, pData);
    }

    BXMLResult BuildXML(CAccStringT& acc) override {
        acc.AppendChar(u'<');
        acc.Append(m_sTag);
        acc.Append(u">\n");
        CString number;
        for (POSITION pos = this->InitScan(); this->ScanNext(pos);) {
            const T* item = this->Current(pos);
            number.Format(u"%d", static_cast<int>(item->ID));
            acc.Append(u"<Item ID='");
            acc.Append(number);
            acc.AppendChar(u'\'');
            AddNotEmptyAttr(acc, u"Title", item->Title);
            AddNotEmptyAttr(acc, u"Name", item->Name);
            AddNotEmptyAttr(acc, u"Desc", item->Desc);
            cfglist::WriteNumber(*this, acc, u"Group", static_cast<int>(item->Group));
            item->WriteExtras(*this, acc);
            acc.Append(u"/>");
        }
        acc.Append(u"</");
        acc.Append(m_sTag);
        acc.AppendChar(u'>');
        return BXML_CONTINUE;
    }

private:
    void ReadItem(const xml2Attr& attr) {
        int nDefaultID = 0;
        if (m_bCountedIDs)
            nDefaultID = ++m_nItemsRead;
        const LONG id = attr.GetAttr(u"ID", nDefaultID);
        T* item = this->AddElement(id, ReadText(attr, u"NAME"), ReadText(attr, u"TITLE"),
                                   ReadText(attr, u"DESC"), attr.GetAttr(u"GROUP", 0), -1);
        item->ReadExtras(attr);
    }

    CString m_sTag;
    bool m_bCountedIDs;
    int m_nItemsRead = 0;
};

} // namespace cfglist
