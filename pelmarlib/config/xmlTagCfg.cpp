/*
 * Supplies the default behaviour of configuration records and elements, and the named-entry and
 * string-pair containers. While a document is read, xmlTagRoot asks CreateTagObject for each
 * element's object, then calls its OnOpenTag, OnData and OnCloseTag; the BuildXML methods append
 * the text for writing. The root class ties both directions to files and to copying. In the map,
 * control elements and AddItem share a pending change name and a reading flag, which decides
 * whether dropped elements are kept alive.
 */
#include "pelmarlib/config/xmlTagCfg.h"

#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/base/except/Exception.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/sys/LastError.h"

// ---- xmlTagCfgData

BOOL xmlTagCfgData::SetFieldValue(LPCWSTR pszName, double dValue) {
    // Numbers and nulls all end in the text overload, so a derived class that overrides only that
    // one receives every kind of value.
    return SetFieldValue(pszName, DoubleToString(dValue, u"%f", 0, u"").GetString());
}

BOOL xmlTagCfgData::SetFieldValue(LPCWSTR pszName, LONG nValue) {
    return SetFieldValue(pszName, LongToString(nValue).GetString());
}

BOOL xmlTagCfgData::SetFieldValue(LPCWSTR, LPCWSTR) {
    return FALSE;
}

BOOL xmlTagCfgData::SetFieldNull(LPCWSTR pszName) {
    // A null is stored as empty text, so the two cannot be told apart afterwards.
    return SetFieldValue(pszName, u"");
}

CString xmlTagCfgData::SFieldValue(LPCWSTR, LPCWSTR pszDefault, BOOL) {
    return CString(pszDefault != nullptr ? pszDefault : u"");
}

BOOL xmlTagCfgData::ApplyDXRecordAction(EditActions, CDXList*) {
    return TRUE;
}

bool xmlTagCfgData::BuildXMLAttr(CAccStringT&) {
    return true;
}

bool xmlTagCfgData::BuildXMLTags(CAccStringT&) {
    return true;
}

bool xmlTagCfgData::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    LPCTSTR name = pszTagName != nullptr && *pszTagName ? pszTagName : u"Table";
    acc.AppendChar(u'<');
    acc.Append(name);
    const bool bAttr = BuildXMLAttr(acc);
    acc.AppendChar(u'>');
    // The content is skipped once the attributes have failed. With neither hook overridden and an
    // empty name the result is "<Table></Table>" and true.
    const bool bTags = bAttr && BuildXMLTags(acc);
    acc.Append(u"</");
    acc.Append(name);
    acc.AppendChar(u'>');
    return bAttr && bTags;
}

// ---- xmlTagCfg

xmlTagCfgBase* xmlTagCfg::SetAttr(xmlTagCfgAttr&) {
    return this;
}

xmlTagCfgBase* xmlTagCfg::CreateTagObject(LPCTSTR, xmlTagCfgAttr&) {
    // Null does not end the search: the reader asks each ancestor next and reports an unsupported
    // tag only when none of them answers.
    return nullptr;
}

bool xmlTagCfg::OnOpenTag(LPCTSTR, xmlTagCfgAttr&) {
    return true;
}

bool xmlTagCfg::OnData(LPCTSTR pszText, xmlTagCfgAttr&) {
    // Text is appended because it can arrive in several runs, with child elements between them.
    m_sText += pszText;
    return true;
}

bool xmlTagCfg::OnCloseTag(LPCTSTR, xmlTagCfgAttr&) {
    return true;
}

// ---- xmlTagRootCfg

xmlTagCfgBase* xmlTagRootCfg::SetAttr(xmlTagCfgAttr&) {
    return this;
}

xmlTagCfgBase* xmlTagRootCfg::CreateTagObject(LPCTSTR, xmlTagCfgAttr&) {
    return nullptr;
}

bool xmlTagRootCfg::OnOpenTag(LPCTSTR, xmlTagCfgAttr&) {
    return true;
}

bool xmlTagRootCfg::OnData(LPCTSTR pszText, xmlTagCfgAttr&) {
    m_sText += pszText;
    return true;
}

bool xmlTagRootCfg::OnCloseTag(LPCTSTR, xmlTagCfgAttr&) {
    return true;
}

bool xmlTagRootCfg::Load(LPCTSTR pszPath) {
    CString text;
    try {
        if (!LoadXML(pszPath, text))
            return false;
    } catch (CException* e) {
        // The framework throws exceptions by pointer, so the handler has to release this one. The
        // result is then false without any parse error being recorded.
        e->Delete();
        return false;
    }
    return ParseXML(text, nullptr, TRUE);
}

bool xmlTagRootCfg::Save(LPCTSTR pszPath) {
    CAccStringT acc;
    if (!BuildXML(acc, u""))
        return false;
    TCHAR full[MAX_PATH];
    LPTSTR pName = nullptr;
    const DWORD n = GetFullPathName(pszPath, MAX_PATH, full, &pName);
    // A result of MAX_PATH or more means the buffer was too small; a null pName means the path
    // names no file, as when it ends in a separator.
    if (n == 0 || n >= MAX_PATH || pName == nullptr)
        return false;
    // pName points into full, so the difference is the folder's length with its separator: for
    // "C:\cfg\a.xml" it is 7. The temporary file must be in the target's folder because
    // MoveFileEx, without the copy flag, cannot move a file to another volume.
    const CString folder(full, static_cast<int>(pName - full));
    TCHAR temp[MAX_PATH];
    if (GetTempFileName(folder, u"xml", 0, temp) == 0)
        return false;
    bool bSaved =
        file_put_contents(temp, acc.GetString(), TRUE) && MoveFileEx(temp, full, MOVEFILE_REPLACE_EXISTING);
    if (!bSaved) {
        // DeleteFile may change the last error, so the code of the failed write or move is kept
        // for the caller. The delete is needed because GetTempFileName has already created the
        // file.
        const DWORD dwError = GetLastError();
        DeleteFile(temp);
        SetLastError(dwError);
    }
    return bSaved;
}

bool xmlTagRootCfg::Copy(xmlTagRootCfg& other) {
    CAccStringT acc;
    if (!other.BuildXML(acc, u""))
        return false;
    // Nothing is cleared first: what this root already holds stays, and the elements' handlers
    // decide what the parse adds or overwrites.
    return ParseXML(acc.GetString(), nullptr, TRUE);
}

// ---- xmlTagMapCfg

xmlTagCfgBase* xmlTagMapCfg::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    const CString name(pszName);
    if (name.CompareNoCase(u"XML:MAP:REMOVE") == 0) {
        // A control element nested inside an entry also reaches this map through the ancestor
        // search, so the entry being removed may still be open. The flag makes Remove retire its
        // element instead of letting it go.
        m_bReading = true;
        Remove(attr.GetRequiredValue(u"NAME", this));
        m_bReading = false;
        return this;
    }
    if (name.CompareNoCase(u"XML:MAP:CHANGE") == 0) {
        // Only remembers the name; the next AddItem uses it, whether the item stands inside the
        // control element or after it, since the map answers for both.
        m_pChangeName = std::make_unique<CString>(attr.GetRequiredValue(u"NAME", this));
        return this;
    }
    return nullptr;
}

xmlTagCfgBase* xmlTagMapCfg::AddItem(xmlTagCfg* pChild, xmlTagCfgAttr& attr) {
    // Moving the name out clears the member, so one change request affects one item only.
    const std::unique_ptr<CString> pOldName = std::move(m_pChangeName);
    m_bReading = true;
    Add(attr.GetAttr(u"NAME"), pChild, pOldName ? pOldName->GetString() : nullptr);
    m_bReading = false;
    return pChild->SetAttr(attr);
}

bool xmlTagMapCfg::BuildXML(CAccStringT& acc) {
    // Writes the merged state: changes and removals already applied leave no control elements in
    // the output.
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        if (!m_entries.GetAt(i)->m_pElement->BuildXML(acc, u""))
            return false;
    }
    return true;
}

// With entries a, b, c, Add("c", e, "a") drops the old c and renames a in place, giving c, b.
// Add("a", e) without an old name removes a and appends it, giving b, c, a.
xmlTagCfg* xmlTagMapCfg::Add(LPCTSTR pszName, xmlTagCfg* pElement, LPCTSTR pszOldName) {
    const CString name(pszName != nullptr ? pszName : u"");
    xmlData* pEntry = nullptr;
    if (pszOldName != nullptr && m_byName.Lookup(pszOldName, pEntry)) {
        // A rename onto another entry's name replaces that entry, so names stay unique.
        if (name != pszOldName) {
            xmlData* pOther = nullptr;
            // The clash must go before the new key is set, because Remove finds its entry by name
            // and would otherwise hit pEntry itself.
            if (m_byName.Lookup(name, pOther))
                Remove(name);
            m_byName.RemoveKey(pszOldName);
            m_byName.SetAt(name, pEntry);
            pEntry->m_sName = name;
        }
        // Setting the same element again must not retire it, or the entry and m_retired would both
        // own it.
        if (m_bReading && pEntry->m_pElement.m_pObj != pElement)
            Retire(pEntry);
        pEntry->m_pElement = pElement;
        return pElement;
    }
    Remove(name);
    pEntry = new xmlData;
    pEntry->m_sName = name;
    pEntry->m_pElement = pElement;
    xml_detail::GrowGeometric(m_entries);
    m_entries.Add(pEntry);
    m_byName.SetAt(name, pEntry);
    return pElement;
}

BOOL xmlTagMapCfg::Remove(LPCTSTR pszName) {
    xmlData* pEntry = nullptr;
    if (pszName == nullptr || !m_byName.Lookup(pszName, pEntry))
        return FALSE;
    m_byName.RemoveKey(pszName);
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
        if (m_entries.GetAt(i) == pEntry) {
            // Ownership has to be handed over before the entry leaves the array. The scan compares
            // pointers and makes removal linear in the number of entries.
            if (m_bReading)
                Retire(pEntry);
            m_entries.RemoveAt(static_cast<int>(i));
            break;
        }
    }
    return TRUE;
}

void xmlTagMapCfg::Retire(xmlData* pEntry) {
    // The element gains its new owner and then the entry gives up its claim, so exactly one of
    // them owns it.
    m_retired.Add(pEntry->m_pElement.m_pObj);
    pEntry->m_pElement.m_bOwns = FALSE;
}

void xmlTagMapCfg::RemoveAll() {
    // The name index holds plain pointers to the entries, so it is emptied before they go. Do not
    // call this while a document is being read into the map, since retired elements may still be
    // open.
    m_byName.RemoveAll();
    m_entries.RemoveAll();
    m_retired.RemoveAll();
}

xmlTagCfg* xmlTagMapCfg::Lookup(LPCTSTR pszName) const {
    xmlData* pEntry = nullptr;
    if (pszName == nullptr || !m_byName.Lookup(pszName, pEntry))
        return nullptr;
    return pEntry->m_pElement;
}

BOOL xmlTagMapCfg::ScanNext(int& nPosition) const {
    // Starting from InitScan's -1, three entries give positions 0, 1 and 2; the fourth call
    // returns FALSE and leaves the position at 2.
    if (nPosition + 1 >= m_entries.GetSize())
        return FALSE;
    ++nPosition;
    return TRUE;
}

// ---- xmlTagCfgMapStringString

xmlTagCfgBase* xmlTagCfgMapStringString::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) {
    // The map answers for its own S children, so one object receives the events of both the
    // container and its items; m_bInS tells them apart.
    return CString(pszName).CompareNoCase(u"S") == 0 ? this : nullptr;
}

bool xmlTagCfgMapStringString::OnOpenTag(LPCTSTR pszName, xmlTagCfgAttr&) {
    m_bInS = CString(pszName).CompareNoCase(u"S") == 0;
    return true;
}

bool xmlTagCfgMapStringString::OnData(LPCTSTR pszText, xmlTagCfgAttr& attr) {
    // Text outside an S element, such as whitespace between items, is accepted and dropped. A
    // missing S attribute is recorded as an error and the value goes under the empty key.
    if (m_bInS)
        m_map.SetAt(attr.GetRequiredValue(u"S", this), pszText);
    return true;
}

bool xmlTagCfgMapStringString::OnCloseTag(LPCTSTR, xmlTagCfgAttr&) {
    m_bInS = false;
    return true;
}

CString xmlTagCfgMapStringString::SFieldValue(LPCWSTR, LPCWSTR, BOOL) {
    // Unlike the base record, this ignores the caller's default.
    return CString();
}

bool xmlTagCfgMapStringString::BuildXML(CAccStringT& acc) {
    POSITION pos = m_map.GetStartPosition();
    while (pos != nullptr) {
        CString key;
        CString value;
        m_map.GetNextAssoc(pos, key, value);
        acc.Append(u"<S S='");
        xml_detail::AppendSafeXMLData(acc, key);
        acc.Append(u"'>");
        xml_detail::AppendSafeXMLData(acc, value);
        acc.Append(u"</S>");
    }
    return true;
}
