/*
 * Writes and reads an ordered list of item ids as XML tags. Writing goes from the root's tag
 * through its text to the Items tag and each item's ID attribute. Reading goes through
 * CreateTagObject, which returns the object that takes a tag, or null to refuse it. Tag and field
 * names are compared without regard to case.
 */
#include "pelmarlib/lists/cfgCxListSelOrder.h"

#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/crt/WideNumber.h"

namespace {

bool IsName(LPCTSTR pszName, LPCWSTR pszExpected) {
    return pszName != nullptr && CString(pszName).CompareNoCase(pszExpected) == 0;
}

LPCTSTR NameOr(LPCTSTR pszTagName, LPCTSTR pszDefault) {
    return pszTagName != nullptr && *pszTagName != 0 ? pszTagName : pszDefault;
}

// Text that does not begin with a number gives 0, "12abc" gives 12, and the separator's "-1" stays
// -1.
int ParseID(const CString& sText) {
    return static_cast<int>(_wtol(sText.GetString()));
}

} // namespace

// ---- cfgCxListSelOrder_Item

bool cfgCxListSelOrder_Item::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    return xmlTagRootCfg::BuildXML(acc, NameOr(pszTagName, u"Item"));
}

bool cfgCxListSelOrder_Item::BuildXMLAttr(CAccStringT& acc) {
    CString s;
    s.Format(u"  ID='%d'", m_nID);
    acc.Append(s);
    return true;
}

xmlTagCfgBase* cfgCxListSelOrder_Item::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) {
    return IsName(pszName, u"ITEM") ? this : nullptr;
}

CString cfgCxListSelOrder_Item::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    if (IsName(pszName, field_ID())) {
        CString s;
        s.Format(u"%d", m_nID);
        return s;
    }
    return xmlTagRootCfg::SFieldValue(pszName, pszDefault, bFlag);
}

BOOL cfgCxListSelOrder_Item::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    if (IsName(pszName, field_ID())) {
        m_nID = ParseID(CString(pszValue != nullptr ? pszValue : u""));
        return TRUE;
    }
    return xmlTagRootCfg::SetFieldValue(pszName, pszValue);
}

// ---- cfgCxListSelOrder::Items

xmlTagCfgBase* cfgCxListSelOrder::Items::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    if (!IsName(pszName, u"ITEM"))
        return nullptr;
    // Each ITEM tag appends a new entry, so reading into a filled list adds to it unless RemoveAll
    // is called first.
    return Add(ParseID(attr.GetAttr(u"ID", u"0")));
}

cfgCxListSelOrder_Item* cfgCxListSelOrder::Items::Add(int nID) {
    cfgCxListSelOrder_Item* pItem = AddNew();
    pItem->set_ID(nID);
    return pItem;
}

bool cfgCxListSelOrder::Items::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    LPCTSTR name = NameOr(pszTagName, u"Items");
    acc.AppendChar(u'<');
    acc.Append(name);
    acc.AppendChar(u'>');
    // The call is qualified because a plain one would come back to this override without end. The
    // name passed is that of each item, not of the list, so the surrounding tag is written by hand
    // here.
    const bool bOK = xmlObjectsArrayTag<cfgCxListSelOrder_Item>::BuildXML(acc, u"ITEM");
    acc.Append(u"</");
    acc.Append(name);
    acc.AppendChar(u'>');
    return bOK;
}

// ---- cfgCxListSelOrder

bool cfgCxListSelOrder::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    return xmlTagRootCfg::BuildXML(acc, NameOr(pszTagName, u"cfgCxListSelOrder"));
}

bool cfgCxListSelOrder::BuildXMLTags(CAccStringT& acc) {
    // The text goes out ahead of the items and passes through SafeXMLData because it stands as
    // element content.
    acc.Append(SafeXMLData(m_sText.GetString()));
    return m_Items.BuildXML(acc, u"Items");
}

xmlTagCfgBase* cfgCxListSelOrder::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) {
    if (IsName(pszName, u"CFGCXLISTSELORDER"))
        return this;
    if (IsName(pszName, u"ITEMS"))
        return &m_Items;
    return nullptr;
}
