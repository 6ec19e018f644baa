/*
 * Turns report presets into XML text and back, and copies them. A concrete preset describes itself
 * once, through Fields for its attributes and ListAt for its id lists; reading, writing, copying
 * and access by name walk these two, and their order is the written order. Parsing goes down
 * through CreateTagObject, from the list to a preset to an id list to an item, and BuildXML goes
 * down the same way into one shared text. The absent flags set while reading decide which empty id
 * lists are written again.
 */
#include "tandor2/shell/ReportPresets.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/crt/WideNumber.h"
#include "tandor2/shell/TNConfiguration.h"

namespace presets {

namespace {

bool SameName(LPCTSTR pszUpper, LPCTSTR pszWritten) {
    return pszUpper != nullptr && CString(pszUpper).CompareNoCase(pszWritten) == 0;
}

// " Name='value'" for a value that is not empty once trimmed, "Name='n'" for a number not 0, in
// the written order.
void WriteAttrs(CAccStringT& acc, const std::vector<AttrField>& fields) {
    for (const AttrField& f : fields) {
        CString value;
        if (f.text != nullptr) {
            value = StoredTitle(*f.text);
        } else if (*f.number != 0) {
            value.Format(u"%d", *f.number);
        }
        if (value.IsEmpty())
            continue;
        acc.AppendChar(u' ');
        acc.Append(f.name);
        acc.Append(u"='");
        xml_detail::AppendSafeXMLData(acc, value, true);
        acc.AppendChar(u'\'');
    }
}

// Assigns every field in the table, so an attribute missing from the text resets its field to an
// empty text or 0 instead of leaving the old value.
void ReadAttrs(const xml2Attr& attr, const std::vector<AttrField>& fields) {
    for (const AttrField& f : fields) {
        CString upper(f.name);
        upper.MakeUpper();
        const CString value = attr.GetAttr(upper, u"", FALSE);
        if (f.text != nullptr)
            *f.text = value;
        else
            *f.number = _wtoi(value.GetString());
    }
}

const AttrField* FindField(const std::vector<AttrField>& fields, LPCWSTR pszName) {
    for (const AttrField& f : fields)
        if (pszName != nullptr && CString(f.name).CompareNoCase(pszName) == 0)
            return &f;
    return nullptr;
}

// The non-null pointer of the entry tells text from number. A null value empties a text and sets a
// number to 0; for a number, "12 months" gives 12 and "abc" gives 0.
BOOL SetField(const std::vector<AttrField>& fields, LPCWSTR pszName, LPCWSTR pszValue) {
    const AttrField* f = FindField(fields, pszName);
    if (f == nullptr)
        return FALSE;
    if (f->text != nullptr)
        *f->text = pszValue != nullptr ? pszValue : u"";
    else
        *f->number = pszValue != nullptr ? _wtoi(pszValue) : 0;
    return TRUE;
}

// Unlike in the written form, a number 0 comes back as "0" and a text untrimmed. An unknown name
// gives the same empty string as an empty text.
CString GetField(const std::vector<AttrField>& fields, LPCWSTR pszName) {
    const AttrField* f = FindField(fields, pszName);
    if (f == nullptr)
        return CString();
    if (f->text != nullptr)
        return *f->text;
    CString number;
    number.Format(u"%d", *f->number);
    return number;
}

CString Profile(LPCTSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetProfileString(kSection, pszKey, u"") : CString();
}

BOOL WriteProfile(LPCTSTR pszKey, const CString& text) {
    return g_pThisAPP != nullptr && g_pThisAPP->WriteProfileString(kSection, pszKey, text);
}

} // namespace

// ---- id lists

_XML2Tag* xIDList::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    if (SameName(pszName, u"Item")) {
        auto* pItem = new _xmlIDItem;
        m_Items.Add(pItem);
        return pItem;
    }
    if (SameName(pszName, m_pszName))
        return this;
    return _XML2Tag::CreateTagObject(pszName, pData);
}

// An absent list without ids writes nothing, a present but empty one writes its short element, and
// the ids 3 and 7 write two Item elements between an opening and a closing tag.
BXMLResult xIDList::BuildXML(CAccStringT& acc) {
    if (m_bAbsent && m_Items.GetSize() == 0)
        return BXML_CONTINUE;
    acc.AppendChar(u'<');
    acc.Append(m_pszName);
    if (m_Items.GetSize() == 0) {
        acc.Append(u"/>");
        return BXML_CONTINUE;
    }
    acc.AppendChar(u'>');
    for (INT_PTR i = 0; i < m_Items.GetSize(); ++i) {
        acc.Append(u"<Item");
        if (m_Items[i]->BuildXML(acc) == BXML_STOP)
            return BXML_STOP;
        acc.Append(u"/>");
    }
    acc.Append(u"</");
    acc.Append(m_pszName);
    acc.AppendChar(u'>');
    return BXML_CONTINUE;
}

// The guard matters because emptying the target first would also empty the source. The element
// name is not copied; the target keeps its own.
void xIDList::Copy(const xIDList& other) {
    if (this == &other)
        return;
    m_Items.RemoveAll();
    for (INT_PTR i = 0; i < other.m_Items.GetSize(); ++i)
        Add(other.m_Items[i]->m_nID);
    m_bAbsent = other.m_bAbsent;
}

void xIDList::Add(int nID) {
    auto* pItem = new _xmlIDItem;
    pItem->m_nID = nID;
    m_Items.Add(pItem);
}

// " Visits 2 \r\n" becomes "Visits 2"; blanks inside stay. WriteAttrs and FindTitle share this
// function, so a title still matches after it has been saved and read again.
CString StoredTitle(const CString& title) {
    CString stored(title);
    stored.Trim(u" \t\r\n");
    return stored;
}

// ---- what both generations' presets share

_XML2Tag* xPreset::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    for (int i = 0; xIDList* pList = ListAt(i); ++i)
        if (SameName(pszName, pList->m_pszName)) {
            pList->m_bAbsent = false;
            return pList;
        }
    if (SameName(pszName, m_pszTag))
        return this;
    return _XML2Tag::CreateTagObject(pszName, pData);
}

bool xPreset::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    ReadAttrs(pData->Attr(), Fields());
    return _XML2Tag::OnOpenTag(pszName, pData);
}

BXMLResult xPreset::BuildXML(CAccStringT& acc) {
    acc.AppendChar(u'<');
    acc.Append(m_pszTag);
    WriteAttrs(acc, Fields());
    // Only the read form can leave every list out; its element then closes short.
    bool bAnyList = false;
    // This test has to agree with the condition under which xIDList::BuildXML writes nothing. An
    // absent list that has since been given ids counts too, or its ids would be lost.
    for (int i = 0; xIDList* pList = ListAt(i); ++i)
        bAnyList = bAnyList || !pList->m_bAbsent || pList->GetCount() > 0;
    if (!bAnyList) {
        acc.Append(u"/>");
        return BXML_CONTINUE;
    }
    acc.AppendChar(u'>');
    for (int i = 0; xIDList* pList = ListAt(i); ++i)
        if (pList->BuildXML(acc) == BXML_STOP)
            return BXML_STOP;
    acc.Append(u"</");
    acc.Append(m_pszTag);
    acc.AppendChar(u'>');
    return BXML_CONTINUE;
}

BOOL xPreset::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    return presets::SetField(Fields(), pszName, pszValue);
}

CString xPreset::SFieldValue(LPCWSTR pszName, LPCWSTR, BOOL) {
    return presets::GetField(Fields(), pszName);
}

// Has to run before the preset's content is read, because CreateTagObject clears the flag of a
// list it meets. Run afterwards, it would drop the empty lists of the text on writing.
void xPreset::UseReadForm() {
    m_Form = WriteForm::AsRead;
    for (int i = 0; xIDList* pList = ListAt(i); ++i)
        pList->m_bAbsent = true;
}

void xPreset::UseOwnForm() {
    m_Form = WriteForm::Own;
    for (int i = 0; xIDList* pList = ListAt(i); ++i)
        pList->m_bAbsent = false;
}

// Pairs the two records by position, so both need the same Fields and ListAt order. The calls are
// virtual: a concrete preset can copy from its constructor body, but xPreset's own constructor
// could not, since they are still pure there.
void xPreset::CopyPreset(const xPreset& other) {
    if (this == &other)
        return;
    // Only read: the other record's fields and lists are named by the same calls.
    auto& from = const_cast<xPreset&>(other);
    m_Form = from.m_Form;
    const std::vector<AttrField> to = Fields();
    const std::vector<AttrField> source = from.Fields();
    for (size_t i = 0; i < to.size() && i < source.size(); ++i) {
        if (to[i].text != nullptr && source[i].text != nullptr)
            *to[i].text = *source[i].text;
        if (to[i].number != nullptr && source[i].number != nullptr)
            *to[i].number = *source[i].number;
    }
    for (int i = 0; xIDList* pList = ListAt(i); ++i) {
        if (const xIDList* pFrom = from.ListAt(i))
            pList->Copy(*pFrom);
    }
}

// ---- what both generations' lists share

template <class List> _XML2Tag* xPresetList<List>::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    if (SameName(pszName, List::Preset::kTag)) {
        auto& preset = Self().m_Presets.AddEmpty();
        if (m_Form == WriteForm::AsRead)
            preset.UseReadForm();
        return &preset;
    }
    if (SameName(pszName, List::kTag))
        return this;
    return _XML2Tag::CreateTagObject(pszName, pData);
}

// Notes that the text had the element, even an empty one, so that BuildXML can tell an empty list
// from a missing one.
template <class List> bool xPresetList<List>::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_bRead = true;
    return _XML2Tag::OnOpenTag(pszName, pData);
}

template <class List> BXMLResult xPresetList<List>::BuildXML(CAccStringT& acc) {
    auto& presets = Self().m_Presets;
    // In the read form, a list neither read nor filled leaves no element. An empty element that
    // was read, or an empty list in the own form, gets the short element below.
    if (m_Form == WriteForm::AsRead && !m_bRead && presets.GetSize() == 0)
        return BXML_CONTINUE;
    acc.AppendChar(u'<');
    acc.Append(List::kTag);
    if (presets.GetSize() == 0) {
        acc.Append(u"/>");
        return BXML_CONTINUE;
    }
    acc.AppendChar(u'>');
    for (INT_PTR i = 0; i < presets.GetSize(); ++i)
        if (presets[i].BuildXML(acc) == BXML_STOP)
            return BXML_STOP;
    acc.Append(u"</");
    acc.Append(List::kTag);
    acc.AppendChar(u'>');
    return BXML_CONTINUE;
}

template <class List> bool xPresetList<List>::ParseText(LPCTSTR pszText, BOOL bReport) {
    if (pszText == nullptr || *SkipInvisible(pszText) == 0)
        return true;
    XML2Parser parser(this);
    return parser.ParseXML(pszText, this, bReport);
}

template <class List> CString xPresetList<List>::BuildText() {
    CAccStringT acc;
    if (BuildXML(acc) == BXML_STOP)
        return CString();
    return CString(acc.GetString());
}

// Both titles are trimmed, then compared with regard to case: " Annual " finds "Annual" but not
// "annual".
template <class List> int xPresetList<List>::FindTitle(const CString& title) const {
    const auto& presets = Self().m_Presets;
    const CString wanted = StoredTitle(title);
    for (INT_PTR i = 0; i < presets.GetSize(); ++i)
        if (StoredTitle(presets[i].Title) == wanted)
            return static_cast<int>(i);
    return -1;
}

template <class List> bool xPresetList<List>::LoadProfile(LPCTSTR pszKey) {
    // Emptied first because ParseText appends; a second load would otherwise double the presets.
    Self().m_Presets.RemoveAll();
    return ParseText(Profile(pszKey), TRUE);
}

template <class List> BOOL xPresetList<List>::SaveProfile(LPCTSTR pszKey) {
    CAccStringT acc;
    // A stopped build returns before the write, so the stored list survives. BuildText would give
    // an empty string here, which loads as an empty list.
    if (BuildXML(acc) == BXML_STOP)
        return FALSE;
    return WriteProfile(pszKey, CString(acc.GetString()));
}

// The member templates are defined in this source file and merely declared in the header, so they
// are instantiated here for other files to link against. A further list type needs its own line.
template class xPresetList<xTNReportPresets2>;
template class xPresetList<xTNReportPresets>;

} // namespace presets

using presets::AttrField;

// ---- version 2

std::vector<AttrField> xTNReportPresets2::xTNRepPreset2::Fields() {
    // Each entry sets exactly one of its two pointers. They lead into this preset, so the table is
    // good as long as the preset lives. A member without an entry would be neither read, written
    // nor copied.
    return {{u"RepGrp", nullptr, &RepGrp},
            {u"PivotMode", nullptr, &PivotMode},
            {u"PeriodMode", nullptr, &PeriodMode},
            {u"Title", &Title, nullptr},
            {u"Comment", &Comment, nullptr},
            {u"RecordType", nullptr, &RecordType},
            {u"ClipCodes", nullptr, &ClipCodes},
            {u"DirOnly", nullptr, &DirOnly},
            {u"ProjectStartDate", &ProjectStartDate, nullptr}};
}

presets::xIDList* xTNReportPresets2::xTNRepPreset2::ListAt(int i) {
    presets::xIDList* lists[] = {&Detailed, &SumRows, &SumCols, &SumCols2, &SumGroup};
    // The null past the end stops the loops over ListAt, so the limit has to equal the array's
    // length: 4 gives SumGroup, 5 gives null.
    return i >= 0 && i < 5 ? lists[i] : nullptr;
}

void xTNReportPresets2::xTNRepPreset2::Copy(const xTNRepPreset2& other) {
    CopyPreset(other);
}

bool TNReportPresets2Ex::Load() {
    return LoadProfile(presets::kKey2);
}

BOOL TNReportPresets2Ex::Save() {
    return SaveProfile(presets::kKey2);
}

// ---- version 1

std::vector<AttrField> xTNReportPresets::xTNRepPreset::Fields() {
    return {{u"Title", &Title, nullptr},           {u"Comment", &Comment, nullptr},
            {u"RecordType", nullptr, &RecordType}, {u"ClipCodes", nullptr, &ClipCodes},
            {u"DirOnly", nullptr, &DirOnly},       {u"ProjectStartDate", &ProjectStartDate, nullptr}};
}

presets::xIDList* xTNReportPresets::xTNRepPreset::ListAt(int i) {
    presets::xIDList* lists[] = {&Detailed, &Summary};
    return i >= 0 && i < 2 ? lists[i] : nullptr;
}

void xTNReportPresets::xTNRepPreset::Copy(const xTNRepPreset& other) {
    CopyPreset(other);
}

bool TNReportPresetsEx::Load() {
    return LoadProfile(presets::kKey1);
}

BOOL TNReportPresetsEx::Save() {
    return SaveProfile(presets::kKey1);
}

// ---- the configuration's lists

namespace presets {

namespace {

// A copy of the language's presets, none without a language, in the engine's own form.
template <class Presets> void CopyPresets(Presets& out, const Presets* pSource) {
    out.m_Presets.RemoveAll();
    if (pSource != nullptr)
        out.m_Presets = pSource->m_Presets;
    // The copies bring along the absent flags of the source, so these are cleared after the
    // assignment. Otherwise an empty list missing from the configuration would be missing again
    // when the copy is written.
    for (INT_PTR i = 0; i < out.m_Presets.GetSize(); ++i)
        out.m_Presets[i].UseOwnForm();
}

} // namespace

void LoadConfigPresets2(xTNReportPresets2& out) {
    xConfiguration::xLanguage* pLanguage = CurrentConfigLanguage();
    CopyPresets(out, pLanguage != nullptr ? &pLanguage->m_ReportPresets2 : nullptr);
}

void LoadConfigPresets(xTNReportPresets& out) {
    xConfiguration::xLanguage* pLanguage = CurrentConfigLanguage();
    CopyPresets(out, pLanguage != nullptr ? &pLanguage->m_ReportPresets : nullptr);
}

} // namespace presets
