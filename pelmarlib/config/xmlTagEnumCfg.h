#pragma once
// An enumeration whose items are read from and written to XML: <Item id="5" Title="..."/>, the one
// place where the library writes attribute values in double quotes.

#include "pelmarlib/config/xmlTagCfg.h"
#include "pelmarlib/core/CEnum.h"

class xmlTagEnumCfg : public xmlTagCfg, public CEnum {
public:
    // ITEM (any case) adds an item and answers with the enumeration, which collects its text.
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    // The items in ascending id order with every attribute the reader takes: id, Title, and when
    // set Group, Desc, LinkID, PeriodGroup, Req and NoSQLMap.
    virtual bool BuildXML(CAccStringT& acc);
    using xmlTagCfg::BuildXML;
};
