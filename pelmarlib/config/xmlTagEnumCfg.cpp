/*
 * Turns ITEM tags into enumeration items and writes the items back as XML. Reading adds one item
 * per tag with its id, title and description, then copies the optional attributes into it. Writing
 * walks the same items and appends one element each to the caller's accumulator, leaving out
 * optional attributes that are zero or empty.
 */
#include "pelmarlib/config/xmlTagEnumCfg.h"

#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/crt/WideNumber.h"

namespace {

void AddNumber(CAccStringT& acc, LPCTSTR pszName, int nValue) {
    CString text;
    text.Format(u" %s=\"%d\"", pszName, nValue);
    acc.Append(text);
}

// Only the value is escaped. The name goes out as it stands, so callers must pass plain attribute
// names.
void AddText(CAccStringT& acc, LPCTSTR pszName, const CString& value) {
    acc.AppendChar(u' ');
    acc.Append(pszName);
    acc.Append(u"=\"");
    xml_detail::AppendSafeXMLData(acc, value);
    acc.AppendChar(u'"');
}

} // namespace

xmlTagCfgBase* xmlTagEnumCfg::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    if (CString(pszName).CompareNoCase(u"ITEM") != 0)
        return nullptr;
    CString id;
    // A tag without ID gets -1, while an ID that is not a number becomes 0 through _wtoi.
    const int nID = attr.GetMap().Lookup(u"ID", id) ? _wtoi(id.GetString()) : -1;
    CEnum::ELSTR* pItem = Add(nID, attr.GetAttr(u"TITLE"), attr.GetAttr(u"DESC"), u"");
    if (pItem == nullptr)
        return this;
    for (POSITION pos = attr.GetMap().GetStartPosition(); pos != nullptr;) {
        CString name;
        CString value;
        attr.GetMap().GetNextAssoc(pos, name, value);
        // REQ and NOSQLMAP count by their presence: their value is not read, so even "0" sets
        // them.
        if (name == u"GROUP")
            pItem->Group = _wtoi(value.GetString());
        else if (name == u"LINKID")
            pItem->LinkID = _wtoi(value.GetString());
        else if (name == u"PERIODGROUP")
            pItem->PeriodGroup = _wtoi(value.GetString());
        else if (name == u"REQ")
            pItem->SetFlag(xtfRequered, u"1");
        else if (name == u"NOSQLMAP")
            pItem->NoSQLMap = 1;
    }
    return this;
}

bool xmlTagEnumCfg::BuildXML(CAccStringT& acc) {
    for (POSITION pos = InitScan(); ScanNext(pos);) {
        auto* e = Current(pos);
        CEnum::ELSTR& item = e->value;
        CString start;
        start.Format(u"<Item id=\"%d\"", e->key);
        acc.Append(start);
        AddText(acc, u"Title", item.Title);
        if (item.Group != 0)
            AddNumber(acc, u"Group", item.Group);
        if (!item.Desc.IsEmpty())
            AddText(acc, u"Desc", item.Desc);
        if (item.LinkID != 0)
            AddNumber(acc, u"LinkID", item.LinkID);
        if (item.PeriodGroup != 0)
            AddNumber(acc, u"PeriodGroup", item.PeriodGroup);
        // An item without flags may have no flag object, so the pointer is tested before the
        // search goes through it.
        if (item.pFlags.m_pObj != nullptr && item.pFlags->FindStruct(xtfRequered) != nullptr)
            acc.Append(u" Req=\"1\"");
        if (item.NoSQLMap != 0)
            acc.Append(u" NoSQLMap=\"1\"");
        acc.Append(u"/>");
    }
    return true;
}
