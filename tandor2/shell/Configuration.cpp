/*
 * Reads the configuration document into a tree of tag objects and writes that tree back as XML. On
 * reading, CreateTagObject chooses the object that takes an element, and OnOpenTag copies the
 * attributes into members. On writing, the root's BuildXML calls the periods and then the
 * languages, which in turn call their lists. Each level gathers its children in a separate buffer
 * before it closes its own tag. Attribute names are looked up in upper case but written in mixed
 * case, so a new attribute needs a matching pair of spellings in the reader and the writer.
 */
#include "tandor2/shell/Configuration.h"

#include <algorithm>

#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/TextUtils.h"
#include "platform/afx/collections/CMapStringToString.h"

namespace cfglist {

void WriteNumber(_XML2Tag& tag, CAccStringT& acc, LPCTSTR pszName, int nValue) {
    // Leaving out a 0 loses nothing, because the readers of these numbers take 0 for a missing
    // attribute. Negative numbers are written: -3 gives the text "-3".
    if (nValue == 0)
        return;
    CString text;
    text.Format(u"%d", nValue);
    tag.AddNotEmptyAttr(acc, pszName, text);
}

} // namespace cfglist

namespace {

// The text of a child element, or of nothing: an element that wrote nothing inside closes as "/>".
void CloseElement(CAccStringT& acc, LPCTSTR pszTag, const CAccStringT& inner) {
    // Expects acc to end in a start tag that is still open, with its attributes written but no
    // closing bracket. pszTag must be the name the caller opened, since the end tag is made from
    // it.
    if (inner.IsEmpty()) {
        acc.Append(u"/>");
        return;
    }
    acc.AppendChar(u'>');
    acc.AppendN(inner.GetString(), inner.GetLength());
    acc.Append(u"</");
    acc.Append(pszTag);
    acc.AppendChar(u'>');
}

void WriteNumberAttr(_XML2Tag& tag, CAccStringT& acc, LPCTSTR pszName, int nValue) {
    cfglist::WriteNumber(tag, acc, pszName, nValue);
}

} // namespace

// ---- the extras of the items

using Lang = xConfiguration::xLanguage;
using cfglist::ReadNumber;
using cfglist::ReadText;
using cfglist::WriteText;

// The list's ReadItem calls this after AddElement has stored the ID, the texts and the group, so
// only the additional attributes are read here. The same split holds for WriteExtras, which runs
// while the item's tag is still open.
void Lang::sAgeGroup::ReadExtras(const xml2Attr& attr) {
    StartAge = ReadNumber(attr, u"STARTAGE");
}
void Lang::sAgeGroup::WriteExtras(_XML2Tag& tag, CAccStringT& acc) const {
    WriteNumberAttr(tag, acc, u"StartAge", StartAge);
}

void Lang::sPrjList::ReadExtras(const xml2Attr& attr) {
    // The flag is normalised to 0 or 1, and a missing attribute is treated as NO. The writer emits
    // only YES, so an explicit NO in the document is not written back. The member itself is
    // inherited, not declared in sPrjList.
    NoSQLMap = IsTrue(attr.GetAttr(u"NOSQLMAP", u"NO", FALSE)) ? 1 : 0;
}
void Lang::sPrjList::WriteExtras(_XML2Tag& tag, CAccStringT& acc) const {
    if (NoSQLMap != 0)
        tag.AddNotEmptyAttr(acc, u"NoSQLMap", u"YES");
}

void Lang::sReferralTypes::ReadExtras(const xml2Attr& attr) {
    ReportName = ReadText(attr, u"REPORTNAME");
    Referrals = ReadNumber(attr, u"REFERRALS");
    Counselling = ReadNumber(attr, u"COUNSELLING");
    Testing = ReadNumber(attr, u"TESTING");
    Service = ReadNumber(attr, u"SERVICE");
    Result = ReadNumber(attr, u"RESULT");
    Treatment = ReadNumber(attr, u"TREATMENT");
    Order = ReadText(attr, u"ORDER");
}
void Lang::sReferralTypes::WriteExtras(_XML2Tag& tag, CAccStringT& acc) const {
    // The calls fix the order of the attributes in the output. An item with Testing 2 and the
    // other outcomes 0 writes only Testing, and reads back with the same six numbers.
    WriteText(tag, acc, u"ReportName", ReportName);
    WriteNumberAttr(tag, acc, u"Referrals", Referrals);
    WriteNumberAttr(tag, acc, u"Counselling", Counselling);
    WriteNumberAttr(tag, acc, u"Testing", Testing);
    WriteNumberAttr(tag, acc, u"Service", Service);
    WriteNumberAttr(tag, acc, u"Result", Result);
    WriteNumberAttr(tag, acc, u"Treatment", Treatment);
    WriteText(tag, acc, u"Order", Order);
}

void Lang::sTrainingCat::ReadExtras(const xml2Attr& attr) {
    ReportName = ReadText(attr, u"REPORTNAME");
    DefAudience = ReadNumber(attr, u"DEFAUDIENCE");
}
void Lang::sTrainingCat::WriteExtras(_XML2Tag& tag, CAccStringT& acc) const {
    WriteText(tag, acc, u"ReportName", ReportName);
    WriteNumberAttr(tag, acc, u"DefAudience", DefAudience);
}

void Lang::sTrainingType::ReadExtras(const xml2Attr& attr) {
    ReportName = ReadText(attr, u"REPORTNAME");
}
void Lang::sTrainingType::WriteExtras(_XML2Tag& tag, CAccStringT& acc) const {
    WriteText(tag, acc, u"ReportName", ReportName);
}

void Lang::sRiskGroup::ReadExtras(const xml2Attr& attr) {
    ReportName = ReadText(attr, u"REPORTNAME");
    Main = ReadNumber(attr, u"MAIN");
    Second = ReadNumber(attr, u"SECOND");
}
void Lang::sRiskGroup::WriteExtras(_XML2Tag& tag, CAccStringT& acc) const {
    WriteText(tag, acc, u"ReportName", ReportName);
    WriteNumberAttr(tag, acc, u"Main", Main);
    WriteNumberAttr(tag, acc, u"Second", Second);
}

void Lang::sInfoOrgList::ReadExtras(const xml2Attr& attr) {
    URL = ReadText(attr, u"URL");
}
void Lang::sInfoOrgList::WriteExtras(_XML2Tag& tag, CAccStringT& acc) const {
    WriteText(tag, acc, u"URL", URL);
}

// ---- Periods

_XML2Tag* xConfiguration::xPeriods::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    if (CString(pszName) == u"PERIODS")
        return this;
    return _XML2Tag::CreateTagObject(pszName, pData);
}

bool xConfiguration::xPeriods::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    const xml2Attr& attr = pData->Attr();
    // Every member is assigned, even when its attribute is absent, so opening the element again
    // leaves no value from an earlier read. pData must not be null here.
    BackupReminder = attr.GetAttr(u"BACKUPREMINDER", 0);
    ClosePeriod = attr.GetAttr(u"CLOSEPERIOD", 0);
    MinAge = attr.GetAttr(u"MINAGE", 0);
    MaxAge = attr.GetAttr(u"MAXAGE", 0);
    ProjectStartDate = attr.GetAttr(u"PROJECTSTARTDATE", u"", FALSE);
    return _XML2Tag::OnOpenTag(pszName, pData);
}

BXMLResult xConfiguration::xPeriods::BuildXML(CAccStringT& acc) {
    acc.Append(u"<Periods");
    WriteNumberAttr(*this, acc, u"BackupReminder", BackupReminder);
    WriteNumberAttr(*this, acc, u"ClosePeriod", ClosePeriod);
    WriteNumberAttr(*this, acc, u"MinAge", MinAge);
    WriteNumberAttr(*this, acc, u"MaxAge", MaxAge);
    AddNotEmptyAttr(acc, u"ProjectStartDate", ProjectStartDate);
    // The base's attributes have to be added before CloseElement, while the start tag is still
    // open.
    _XML2Tag::BuildXMLAttr(acc);
    CAccStringT inner;
    // On a stop, acc already holds the unfinished start tag. The caller has to pass the stop on
    // and not use the text.
    if (_XML2Tag::BuildXML(inner) == BXML_STOP)
        return BXML_STOP;
    CloseElement(acc, u"Periods", inner);
    return BXML_CONTINUE;
}

// ---- Language

xConfiguration::xLanguage::xLanguage() = default;
xConfiguration::xLanguage::~xLanguage() = default;

_XML2Tag* xConfiguration::xLanguage::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    const CString name(pszName);
// Expands to one comparison for each entry of TANDOR_CONFIG_LISTS, so a list added there is read,
// written and found without further code. The presets and the tool tips are not in that macro and
// are handled by hand. The pointers returned are to members, which the language keeps owning.
#define TANDOR_CONFIG_LIST_TAG(N, tag, member)                                                               \
    if (name == tag)                                                                                         \
        return &member;
    TANDOR_CONFIG_LISTS(TANDOR_CONFIG_LIST_TAG)
#undef TANDOR_CONFIG_LIST_TAG
    if (name == u"TNREPORTPRESETS")
        return &m_ReportPresets;
    if (name == u"TNREPORTPRESETS2")
        return &m_ReportPresets2;
    // Tool tips may lack an ID. The counter advances for items that have one too: no ID, ID 10, no
    // ID gives 1, 10 and 3.
    if (name == u"TOOLTIPS")
        return &m_ToolTips;
    if (name == u"LANGUAGE")
        return this;
    return xLanguageBase::CreateTagObject(pszName, pData);
}

bool xConfiguration::xLanguage::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    return xLanguageBase::OnOpenTag(pszName, pData);
}

BXMLResult xConfiguration::xLanguage::BuildXML(CAccStringT& acc) {
    acc.Append(u"<Language");
    xLanguageBase::BuildXMLAttr(acc);
    CAccStringT inner;
    // The inner buffer receives the base's children first, then the lists in macro order, the two
    // preset models and the tool tips.
    if (xLanguageBase::BuildXML(inner) == BXML_STOP)
        return BXML_STOP;
// A list writes its start and end tags even when it has no items, so inner is never empty and
// Language gets a separate end tag.
#define TANDOR_CONFIG_LIST_WRITE(N, tag, member)                                                             \
    if (member.BuildXML(inner) == BXML_STOP)                                                                 \
        return BXML_STOP;
    TANDOR_CONFIG_LISTS(TANDOR_CONFIG_LIST_WRITE)
#undef TANDOR_CONFIG_LIST_WRITE
    if (m_ReportPresets.BuildXML(inner) == BXML_STOP || m_ReportPresets2.BuildXML(inner) == BXML_STOP ||
        m_ToolTips.BuildXML(inner) == BXML_STOP)
        return BXML_STOP;
    CloseElement(acc, u"Language", inner);
    return BXML_CONTINUE;
}

// A null tag becomes an empty text, which matches no list and gives null. The comparison is
// case-sensitive: "TOWNS" is found, "Towns" is not. The report presets cannot be reached this way.
CEnum2* xConfiguration::xLanguage::FindList(LPCTSTR pszTag) {
    const CString tag(pszTag != nullptr ? pszTag : u"");
#define TANDOR_CONFIG_LIST_FIND(N, listTag, member)                                                          \
    if (tag == listTag)                                                                                      \
        return &member;
    TANDOR_CONFIG_LISTS(TANDOR_CONFIG_LIST_FIND)
#undef TANDOR_CONFIG_LIST_FIND
    if (tag == u"TOOLTIPS")
        return &m_ToolTips;
    return nullptr;
}

// ---- the document

xConfiguration::~xConfiguration() = default;

_XML2Tag* xConfiguration::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    const CString name(pszName);
    if (name == u"PERIODS")
        return &m_Periods;
    if (name == u"LANGUAGE") {
        // Each Language element gets a new object. Holding it by unique_ptr keeps its address
        // fixed when the vector grows, so the pointer returned stays valid while later languages
        // are added.
        m_Languages.push_back(std::make_unique<xLanguage>());
        return m_Languages.back().get();
    }
    if (name == u"CONFIGURATION")
        return this;
    return xCfgBase2::CreateTagObject(pszName, pData);
}

bool xConfiguration::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    const xml2Attr& attr = pData->Attr();
    UpdateURL = attr.GetAttr(u"UPDATEURL", u"", FALSE);
    PDIMode = attr.GetAttr(u"PDIMODE", 0);
    return xCfgBase2::OnOpenTag(pszName, pData);
}

BXMLResult xConfiguration::BuildXML(CAccStringT& acc) {
    acc.Append(u"<Configuration");
    AddNotEmptyAttr(acc, u"UpdateURL", UpdateURL);
    WriteNumberAttr(*this, acc, u"PDIMode", PDIMode);
    xCfgBase2::BuildXMLAttr(acc);
    CAccStringT inner;
    if (xCfgBase2::BuildXML(inner) == BXML_STOP)
        return BXML_STOP;
    // The periods write their element even when all their values are empty, so the root also
    // closes with a separate end tag.
    if (m_Periods.BuildXML(inner) == BXML_STOP)
        return BXML_STOP;
    // Vector order is reading order, so the languages keep their sequence through a read and a
    // write.
    for (auto& language : m_Languages) {
        if (language->BuildXML(inner) == BXML_STOP)
            return BXML_STOP;
    }
    CloseElement(acc, u"Configuration", inner);
    return BXML_CONTINUE;
}

xConfiguration::xLanguage* xConfiguration::GetCurrentConfigLanguage() {
    // The cast is unchecked: it relies on the base's current language being one that
    // CreateTagObject made as xLanguage. A null pointer stays null.
    return static_cast<xLanguage*>(GetCurrentLanguage());
}
