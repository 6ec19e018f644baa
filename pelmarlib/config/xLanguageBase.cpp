/*
 * Moves one language between XML and memory. While reading, the parser asks CreateTagObject for
 * the object behind each child: the language answers DIC with m_Dic, and that answers T with its
 * single m_T map, where OnOpenTag stores one pair per element. BuildXML runs the same chain the
 * other way and appends the text to one accumulator. BuildLangCache compiles the map as it stands,
 * so it needs the dictionary read first.
 */
#include "pelmarlib/config/xLanguageBase.h"

#include "pelmarlib/config/CLangCache.h"
#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/datetime/TimeFormat.h"

namespace {

// The two characters backslash and "t" stand for a tab in stored dictionaries.
CString WithTabs(CString text) {
    // Applied to source and translation alike, so the map's keys hold real tabs too and lookups
    // must use them.
    text.Replace(u"\\t", u"\t");
    return text;
}

} // namespace

namespace cfg_detail {

// The leading space lets calls follow the element name directly: Codepage with 1251 gives "
// Codepage='1251'". A null value is written as an empty one.
void AppendAttr(CAccStringT& acc, LPCTSTR pszName, LPCTSTR pszValue) {
    acc.AppendChar(u' ');
    acc.Append(pszName);
    acc.Append(u"='");
    xml_detail::AppendSafeXMLData(acc, pszValue != nullptr ? pszValue : u"");
    acc.AppendChar(u'\'');
}

COleDateTime ParseDate(LPCTSTR pszText) {
    COleDateTime date;
    // Only the date part counts. On failure the status is set explicitly, so callers must check it
    // before using the value.
    if (!date.ParseDateTime(pszText, VAR_DATEVALUEONLY))
        date.SetStatus(COleDateTime::invalid);
    return date;
}

} // namespace cfg_detail

bool xLanguageBase::xDic::xT::OnOpenTag(LPCTSTR, _XMLData* pData) {
    const xml2Attr& attr = pData->Attr();
    // SetAt overwrites, so of two T elements with the same O the later translation wins.
    SetAt(WithTabs(attr.GetAttr(u"O", u"", FALSE)), WithTabs(attr.GetAttr(u"S", u"", FALSE)));
    return true;
}

BXMLResult xLanguageBase::xDic::xT::BuildXML(CAccStringT& acc) {
    // Entries come out in the map's hash order, not the order in which they were read.
    for (POSITION pos = GetStartPosition(); pos != nullptr;) {
        CString source;
        CString translation;
        GetNextAssoc(pos, source, translation);
        acc.Append(u"<T O='");
        xml_detail::AppendSafeXMLData(acc, source);
        acc.Append(u"' S='");
        xml_detail::AppendSafeXMLData(acc, translation);
        acc.Append(u"'/>");
    }
    return BXML_CONTINUE;
}

_XML2Tag* xLanguageBase::xDic::CreateTagObject(LPCTSTR pszName, _XMLData*) {
    const CString name(pszName);
    if (name == u"T")
        return &m_T;
    // A DIC read as a document of its own (the profile value) arrives at this object too.
    if (name == u"DIC")
        return this;
    return nullptr;
}

bool xLanguageBase::xDic::OnOpenTag(LPCTSTR, _XMLData* pData) {
    // Only the date is replaced here; entries already in m_T stay, and the T elements that follow
    // are merged into them.
    m_CreateDate = pData->Attr().GetAttr(u"CREATEDATE", u"", FALSE);
    return true;
}

BXMLResult xLanguageBase::xDic::BuildXML(CAccStringT& acc) {
    acc.Append(u"<DIC");
    // Written in mixed case but read as CREATEDATE, so reading back depends on attribute names
    // being matched without regard to case.
    cfg_detail::AppendAttr(acc, u"CreateDate", m_CreateDate);
    acc.AppendChar(u'>');
    if (m_T.BuildXML(acc) == BXML_STOP)
        return BXML_STOP;
    acc.Append(u"</DIC>");
    return BXML_CONTINUE;
}

_XML2Tag* xLanguageBase::CreateTagObject(LPCTSTR pszName, _XMLData*) {
    return CString(pszName) == u"DIC" ? &m_Dic : nullptr;
}

bool xLanguageBase::OnOpenTag(LPCTSTR, _XMLData* pData) {
    const xml2Attr& attr = pData->Attr();
    m_Name = attr.GetAttr(u"NAME", u"", FALSE);
    m_Title = attr.GetAttr(u"TITLE", u"", FALSE);
    m_Codepage = attr.GetAttr(u"CODEPAGE", 0);
    m_Author = attr.GetAttr(u"AUTHOR", u"", FALSE);
    m_Desc = attr.GetAttr(u"DESC", u"", FALSE);
    return true;
}

BXMLResult xLanguageBase::BuildXML(CAccStringT& acc) {
    return m_Dic.BuildXML(acc);
}

void xLanguageBase::BuildXMLAttr(CAccStringT& acc) {
    CString codepage;
    codepage.Format(u"%d", m_Codepage);
    cfg_detail::AppendAttr(acc, u"Name", m_Name);
    cfg_detail::AppendAttr(acc, u"Title", m_Title);
    cfg_detail::AppendAttr(acc, u"Codepage", codepage);
    cfg_detail::AppendAttr(acc, u"Author", m_Author);
    cfg_detail::AppendAttr(acc, u"Desc", m_Desc);
}

BOOL xLanguageBase::BuildLangCache() {
    CLangCache cache;
    // Uses whatever m_T holds now, so call it before anything empties the dictionary. An
    // unreadable CreateDate reaches the cache as an invalid date.
    return cache.BuildCache(&m_Dic.m_T, m_Codepage, cfg_detail::ParseDate(m_Dic.m_CreateDate), FALSE);
}
