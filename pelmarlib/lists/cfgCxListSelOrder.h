#pragma once
// A saved choice of the selection-order controls as XML: the ordered ids of the chosen items
// (-1 for a separator), written as
//   <cfgCxListSelOrder><Items><ITEM  ID='7'></ITEM>...</Items></cfgCxListSelOrder>
// and read back from that element, from the Items element alone, or from the element nested in a
// wrapping element of the same name.

#include "pelmarlib/config/xmlTagCfg.h"

class CAccStringT;

class cfgCxListSelOrder_Item : public xmlTagRootCfg {
public:
    int get_ID() const { return m_nID; }
    void set_ID(int nID) { m_nID = nID; }
    static LPCWSTR field_ID() { return u"ID"; }

    // An empty name writes "Item".
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;
    // " ID='n'", after the blank the element's writer puts before every attribute text.
    bool BuildXMLAttr(CAccStringT& acc) override;
    // "ITEM" is the item itself; anything else is refused.
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;

    // "ID" (any case) as decimal text; other names are the base record's.
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    using xmlTagRootCfg::SetFieldValue;

private:
    int m_nID = 0;
};

class cfgCxListSelOrder : public xmlTagRootCfg {
public:
    // The ordered items; each ITEM read appends one with its ID (0 when missing).
    class Items : public xmlObjectsArrayTag<cfgCxListSelOrder_Item> {
    public:
        xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
        // "<Items>", each item as "ITEM", "</Items>" (an empty name writes "Items").
        bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;
        void RemoveAll() { m_items.RemoveAll(); }
        cfgCxListSelOrder_Item* Add(int nID);
    };

    // An empty name writes "cfgCxListSelOrder".
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;
    bool BuildXMLTags(CAccStringT& acc) override;
    // The root element (also nested in itself) and its Items; anything else is refused.
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;

    Items m_Items;
};
