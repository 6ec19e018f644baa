#pragma once
// Configuration records in XML: a data-exchange record that writes itself as an element, and the
// element classes configuration documents are made of (text elements, roots kept in files, named
// entries a later document can change or remove, arrays, string maps).

#include "pelmarlib/config/xmlTag.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/forms/DXRecord.h"
#include "platform/afx/collections/CMap.h"
#include "platform/afx/collections/CMapStringToString.h"

#include <memory>

class CAccStringT;

namespace xml_detail {
// Documents may hold hundreds of thousands of children: arrays grow by their size, not by the
// framework's fixed step, so appending stays linear.
template <class A> void GrowGeometric(A& array) {
    if (array.GetSize() >= 1024)
        array.SetSize(array.GetSize(), array.GetSize());
}
} // namespace xml_detail

// A record without fields of its own: derived classes map field names to their members.
class xmlTagCfgData : public CDXRecord {
public:
    BOOL SetFieldValue(LPCWSTR pszName, double dValue) override;
    BOOL SetFieldValue(LPCWSTR pszName, LONG nValue) override;
    // No such field: FALSE.
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    BOOL SetFieldNull(LPCWSTR pszName) override;
    // The default.
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    BOOL ApplyDXRecordAction(EditActions action, CDXList* pList) override;
    CString GetDXIndex() override { return m_sIndex; }
    void SetDXIndex(LPCWSTR pszIndex) override { m_sIndex = pszIndex != nullptr ? pszIndex : u""; }

    virtual bool BuildXMLAttr(CAccStringT& acc);
    virtual bool BuildXMLTags(CAccStringT& acc);
    // "<name", the attributes, ">", the content (only when the attributes were written), "</name>";
    // an empty name stands for "Table". The element is closed even after a failure.
    virtual bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName);

private:
    CString m_sIndex;
};

using xmlTagCfgBase = xmlTag<xmlTagCfgData>;
using xmlTagCfgAttr = xmlAttr<xmlTagCfgData>;

// An element that collects its text.
class xmlTagCfg : public xmlTagCfgBase {
public:
    xmlTagCfgBase* SetAttr(xmlTagCfgAttr& attr) override;
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool OnOpenTag(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool OnData(LPCTSTR pszText, xmlTagCfgAttr& attr) override;
    bool OnCloseTag(LPCTSTR pszName, xmlTagCfgAttr& attr) override;

    CxString m_sText;
};

// A document root kept in a UTF-8 file.
class xmlTagRootCfg : public xmlTagRoot<xmlTagCfgData> {
public:
    xmlTagCfgBase* SetAttr(xmlTagCfgAttr& attr) override;
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool OnOpenTag(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool OnData(LPCTSTR pszText, xmlTagCfgAttr& attr) override;
    bool OnCloseTag(LPCTSTR pszName, xmlTagCfgAttr& attr) override;

    // Reads the file and parses it into this root, reporting parse errors to the application.
    bool Load(LPCTSTR pszPath);
    // Writes the document as UTF-8 (no BOM, no declaration) through a temporary file that replaces
    // the old one, so a failed save leaves the old file whole. False when the document cannot be
    // built or the file cannot be written.
    bool Save(LPCTSTR pszPath);
    // Reads what the other root writes.
    bool Copy(xmlTagRootCfg& other);

    CString m_sText;
};

// Named child elements in insertion order; a later document changes ("XML:MAP:CHANGE") or removes
// ("XML:MAP:REMOVE") entries by name. Derived classes create the children for their item tag with
// AddItem.
class xmlTagMapCfg : public xmlTagCfg {
public:
    struct xmlData {
        CxObj<xmlTagCfg*> m_pElement;
        CString m_sName;
    };

    xmlTagMapCfg() = default;
    xmlTagMapCfg(const xmlTagMapCfg&) = delete;
    xmlTagMapCfg& operator=(const xmlTagMapCfg&) = delete;

    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    // The entries' elements in order, each with its own default name.
    virtual bool BuildXML(CAccStringT& acc);
    using xmlTagCfg::BuildXML;

    // With an old name that is present, that entry keeps its place and takes the new name and
    // element; otherwise an entry with the new name is replaced by one appended at the end. The map
    // owns the element; the result is the element.
    xmlTagCfg* Add(LPCTSTR pszName, xmlTagCfg* pElement, LPCTSTR pszOldName = nullptr);
    BOOL Remove(LPCTSTR pszName);
    void RemoveAll();
    xmlTagCfg* Lookup(LPCTSTR pszName) const;
    int InitScan() const { return -1; }
    BOOL ScanNext(int& nPosition) const;
    xmlTagCfg* GetElement(int nPosition) const { return m_entries.GetAt(nPosition)->m_pElement; }
    CString GetIndex(int nPosition) const { return m_entries.GetAt(nPosition)->m_sName; }
    BOOL IsEmpty() const { return m_entries.GetSize() == 0; }
    int GetCount() const { return static_cast<int>(m_entries.GetSize()); }

protected:
    // For a derived class's item tag: adds the child under the item's NAME (in place of the pending
    // change name, if any) and lets it read its attributes.
    xmlTagCfgBase* AddItem(xmlTagCfg* pChild, xmlTagCfgAttr& attr);

private:
    // While a document is read, an element that a control element or a repeated name drops may be
    // open further down; it is kept here until the map itself goes or is emptied.
    void Retire(xmlData* pEntry);

    CxObjArray<xmlData*> m_entries;
    CMap<CString, LPCTSTR, xmlData*, xmlData*> m_byName{10};
    std::unique_ptr<CString> m_pChangeName;
    bool m_bReading = false;
    CxObjArray<xmlTagCfg*> m_retired;
};

// Children of one class in document order; each occurrence of the element starts empty. Derived
// classes create the children for their item tag with AddNew and write their own element around
// BuildXML.
template <class C> class xmlObjectsArrayTag : public xmlTagCfg {
public:
    // The children held so far may still be open further down the document (an element nested in
    // one of them can reopen the array), so they are set aside rather than deleted.
    bool OnOpenTag(LPCTSTR, xmlTagCfgAttr&) override {
        for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
            m_retired.Add(m_items.DetachAt(static_cast<int>(i)));
        m_items.RemoveAll();
        return true;
    }
    // Each child with the same tag name; false at the first child that fails.
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override {
        for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
            if (!m_items.GetAt(i)->BuildXML(acc, pszTagName))
                return false;
        }
        return true;
    }

    C* AddNew() {
        xml_detail::GrowGeometric(m_items);
        return m_items.AddAndReturnValue(new C);
    }
    int GetCount() const { return static_cast<int>(m_items.GetSize()); }
    C* GetAt(int i) const { return m_items.GetAt(i); }

    CxObjArray<C*> m_items;

private:
    CxObjArray<C*> m_retired;
};

// Pairs read from <S S='key'>value</S> elements.
class xmlTagCfgMapStringString : public xmlTagCfg {
public:
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool OnOpenTag(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool OnData(LPCTSTR pszText, xmlTagCfgAttr& attr) override;
    bool OnCloseTag(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    // The pairs are reached through m_map; this record has no fields.
    CString SFieldValue(LPCWSTR pszKey, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    // The pairs in the map's order; the element around them is the owner's.
    virtual bool BuildXML(CAccStringT& acc);
    using xmlTagCfg::BuildXML;

    CMapStringToString m_map{10};

private:
    bool m_bInS = false;
};
